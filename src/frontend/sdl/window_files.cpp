// save_screenshot and save_replay_copy: a free dated name, then the file written whole.
#include "frontend/sdl/window_files.h"

#include <cstdio>
#include <string>

#include "frontend/png_image.h"
#include "frontend/system.h"
#include "frontend/whole_file.h"

namespace trelloquin {

namespace {

// A name in `folder` that is not taken yet: trelloquin-YYYYMMDD-HHMMSS[-N]`extension`.
std::filesystem::path dated_path(const std::filesystem::path& folder, const std::string& extension) {
  std::string stem = "trelloquin-";  // appended: gcc 12 warns wrongly of overlap for "literal" + string
  stem.append(date_stamp(local_time()));
  std::filesystem::path path = folder / (stem + extension);
  for (int n = 2; std::filesystem::exists(path); ++n) path = folder / (stem + "-" + std::to_string(n) + extension);
  return path;
}

}  // namespace

void save_screenshot(const Picture& picture, std::uint64_t ms) {
  if (picture.width == 0) return;
  // 4:3 with whole factors: 320x200 five times across and six down, 640x200 five and twelve
  int across = 5, down = picture.width == 320 ? 6 : 12;
  Picture shot = scale_picture(picture, picture.width * across, picture.height * down);
  std::string name = dated_path("", ".png").string();
  std::string part = "." + name + ".part";  // written aside, then renamed: never seen half done
  std::string error;
  std::error_code renamed;
  if (write_png(part, shot, &error)) {
    std::filesystem::rename(part, name, renamed);
    if (!renamed) {
      std::fprintf(stderr, "trelloquin: screenshot saved as %s (the display at emulated millisecond %llu)\n", name.c_str(),
                   static_cast<unsigned long long>(ms));
      return;
    }
    error = renamed.message();
  }
  std::filesystem::remove(part, renamed);
  std::fprintf(stderr, "trelloquin: cannot save a screenshot: %s\n", error.c_str());
}

void save_replay_copy(const Replay& replay, const std::filesystem::path& folder) {
  if (folder.empty()) {
    std::fprintf(stderr, "trelloquin: no home folder to keep a replay in\n");
    return;
  }
  std::filesystem::path path = dated_path(folder, ".replay");
  std::string error;
  if (write_whole_file(path, format_replay(replay), &error)) {
    std::fprintf(stderr, "trelloquin: replay saved as %s\n", path.string().c_str());
  } else {
    std::fprintf(stderr, "trelloquin: cannot save the replay: %s\n", error.c_str());
  }
}

}  // namespace trelloquin
