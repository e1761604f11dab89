// choose_picture_folder: the player's own pictures before the installed ones.
#include "frontend/picture_folder.h"

#include "frontend/path_text.h"
#include "frontend/system.h"
#include "platform/pc.h"

namespace trelloquin {

bool holds_pictures(const std::filesystem::path& folder) {
  std::filesystem::path found;
  return find_file(folder, "all.bmp", found) && find_file(folder, "screen.bmp", found);
}

PictureFolder choose_picture_folder(const char* named, const std::filesystem::path& current,
                                    const std::vector<std::filesystem::path>& installed) {
  if (named != nullptr && *named != '\0') {
    // the player asked for this folder: it is used even when it will not do, so that the
    // program says "cannot open" rather than quietly playing other pictures
    std::filesystem::path folder = path_from_text(named);
    std::error_code error;
    std::string problem;
    if (!std::filesystem::is_directory(folder, error)) {
      problem = std::string(kPicturesVariable) + " names no folder: " + named;
    } else if (!holds_pictures(folder)) {
      problem = std::string(kPicturesVariable) + " names a folder without all.bmp and screen.bmp: " + named;
    }
    return {folder, problem};
  }
  if (holds_pictures(current)) return {current, ""};
  for (const std::filesystem::path& folder : installed) {
    if (holds_pictures(folder)) return {folder, ""};
  }
  return {current, ""};  // nowhere: the program says "cannot open"
}

std::vector<std::filesystem::path> installed_picture_folders() {
  std::vector<std::filesystem::path> folders;
  std::filesystem::path self = executable_path();
#ifdef TRELLOQUIN_PICTURES_BESIDE_PROGRAM
  if (!self.empty()) folders.push_back(self.parent_path());  // unpacked from a zip
#endif
  if (!self.empty()) folders.push_back(self.parent_path().parent_path() / "share" / "trelloquin");
#ifdef TRELLOQUIN_INSTALLED_PICTURES
  folders.emplace_back(TRELLOQUIN_INSTALLED_PICTURES);
#endif
  return folders;
}

}  // namespace trelloquin
