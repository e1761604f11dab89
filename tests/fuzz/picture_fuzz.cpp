// libFuzzer target: any bytes as a picture file, loaded in both displays. A picture file
// is read by its fixed layout and never checked, so nothing it holds may crash the loader,
// read outside a buffer or hang it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "flow/main_loop.h"
#include "graphics/modes.h"
#include "graphics/palette.h"
#include "graphics/picture.h"
#include "platform/pc.h"

using namespace trelloquin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path dir = [] {
    std::filesystem::path d = std::filesystem::temp_directory_path() / ("trelloquin-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  std::FILE* file = std::fopen((dir / "pic.bmp").c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  for (int mono : {0, 1}) {
    PcConfig config;
    config.directory = dir;
    pc_power_on(config);
    clear_palettes();
    mono_mode = static_cast<std::int16_t>(mono);
    if (mono) {
      set_mono_graphics();
    } else {
      set_colour_graphics();
    }
    load_picture("pic.bmp");
    fade_in(1);  // what the line-up does next with the palette it read
  }
  mono_mode = 0;
  return 0;
}
