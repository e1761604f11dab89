// Any bytes as a picture file, loaded and faded in and out as the line-up does, with the
// fades' pauses, in both displays. The machine is a slow one (600 clock readings a second,
// calibrated at start), so the pauses are real but short: what they wait does not depend on
// the picture. For every input the 256-colour fade-in ends on the file's colours and the
// fade-out on them less 63, each after its 64 or 63 pauses; in the two-colour display the
// fades do nothing and take no time.
#include <cstring>

#include "flow/main_loop.h"
#include "fuzz_support.h"
#include "graphics/modes.h"
#include "graphics/palette.h"
#include "graphics/picture.h"
#include "picture_layout.h"
#include "platform/pc.h"
#include "timing/delay.h"

namespace trelloquin::fuzz {

namespace {

constexpr std::uint32_t kSlowMachine = 600;  // clock readings a second
constexpr std::int16_t kLineupSpeed = 2;  // the line-up's fade speed

// The colours a fade should end on: the file's, less `less`, never below 0.
void expect_faded_to(std::string_view file, int less) {
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) {
      int expected = palette_component(file, i, c) - less;
      if (expected < 0) expected = 0;
      if (hardware_palette[i * 3 + c] != expected || pc_dac()[i * 3 + c] != (expected & 0x3F)) {
        broken("colour register " + std::to_string(i) + " did not fade to " + std::to_string(expected));
      }
    }
  }
}

void expect_pauses(EmuTime start, int steps, const char* what) {
  EmuTime waited = static_cast<EmuTime>(steps) * (delay_unit / kLineupSpeed) * kCyclesPerReading;
  expect(pc_now() - start == waited, what);
}

void fade_in_colour(std::string_view file) {
  set_colour_graphics();
  load_picture(kPictureName);
  EmuTime start = pc_now();
  fade_in(kLineupSpeed);
  expect_pauses(start, 64, "the fade-in did not pause 64 times");
  expect_faded_to(file, 0);
  start = pc_now();
  fade_out(kLineupSpeed);
  expect_pauses(start, 63, "the fade-out did not pause 63 times");
  expect_faded_to(file, 63);
}

void fade_in_mono() {
  mono_mode = 1;
  set_mono_graphics();
  load_picture(kPictureName);
  std::uint8_t registers[768];
  std::memcpy(registers, pc_dac(), sizeof registers);
  Palette loaded;
  std::memcpy(loaded, hardware_palette, sizeof loaded);
  EmuTime start = pc_now();
  fade_in(kLineupSpeed);
  fade_out(kLineupSpeed);
  expect(pc_now() == start, "a two-colour fade took time");
  expect(std::memcmp(registers, pc_dac(), sizeof registers) == 0, "a two-colour fade wrote a colour register");
  expect(std::memcmp(loaded, hardware_palette, sizeof loaded) == 0, "a two-colour fade changed hardware_palette");
  mono_mode = 0;
}

void check_picture_fades(std::string_view file) {
  write_file(scratch_dir() / kPictureName, file);
  PcConfig config;
  config.directory = scratch_dir();
  config.readings_per_second = kSlowMachine;
  pc_power_on(config);
  clear_palettes();
  mono_mode = 0;
  calibrate_delay();
  expect(delay_unit > 1, "the slow machine calibrated no pause");
  fade_in_colour(file);
  fade_in_mono();
}

}  // namespace

}  // namespace trelloquin::fuzz

TRELLOQUIN_FUZZ_TARGET(picture_fades, trelloquin::fuzz::check_picture_fades)
