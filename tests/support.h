// Shared pieces of the tests: scripted runs on the headless machine, golden pictures,
// small picture files made on the spot, and the harness run as a separate process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "frontend/headless/headless.h"

namespace trelloquin::testing {

std::filesystem::path source_dir();
std::filesystem::path data_dir();  // the game's own pictures
// A fresh empty directory for one test.
std::filesystem::path scratch_dir(const std::string& name);

// Keys as (ms, name) pairs, names as the key script takes them.
std::vector<ScriptedKey> keys(const std::vector<std::pair<std::uint64_t, std::string>>& script);

// Compares a picture with tests/golden/NAME.png. TRELLOQUIN_REGOLD=1 rewrites the golden;
// a mismatch writes NAME.actual.png into the build folder and fails.
void expect_golden(const Picture& picture, const std::string& name);

// The colour of one pixel as 0xRRGGBB.
std::uint32_t pixel(const Picture& picture, int x, int y);

// A 320x200 256-colour BMP: 54-byte header, palette as (r, g, b) in 8 bits, rows bottom first.
struct Bmp {
  std::uint8_t palette[256][3] = {};
  std::uint8_t pixels[200][320] = {};  // [y][x], y from the top
};
void write_bmp(const std::filesystem::path& path, const Bmp& bmp);
std::vector<std::uint8_t> bmp_bytes(const Bmp& bmp);

// Runs build/trelloquin-headless with arguments; returns its status, output and errors.
struct ProcessResult {
  int status;
  std::string out;
  std::string err;
};
ProcessResult run_harness(const std::vector<std::string>& arguments);

// Emulated milliseconds from program start to the title screen's key wait.
constexpr std::uint64_t kTitleMs = 2100;

}  // namespace trelloquin::testing

namespace trelloquin::testing {
// Compares lines with tests/golden/NAME.txt, as expect_golden does pictures.
void expect_golden_lines(const std::vector<std::string>& lines, const std::string& name);
}  // namespace trelloquin::testing
