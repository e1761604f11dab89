// Test support: see support.h.
#include "support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "frontend/png_image.h"

namespace trelloquin::testing {

// TRELLOQUIN_SOURCE_DIR comes from the build; data_dir and both golden folders are found under it.
std::filesystem::path source_dir() { return TRELLOQUIN_SOURCE_DIR; }
std::filesystem::path data_dir() { return source_dir() / "data"; }

std::filesystem::path scratch_dir(const std::string& name) {
  // The pid in the folder name keeps concurrent test processes apart, and clearing out whatever an
  // earlier call left under the same name means every call returns an empty directory.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("trelloquin-test-" + std::to_string(::getpid())) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::vector<ScriptedKey> keys(const std::vector<std::pair<std::uint64_t, std::string>>& script) {
  std::vector<ScriptedKey> out;
  for (const auto& [ms, name] : script) {
    auto key = key_from_name(name);
    // An unknown name fails the test and shows the name, but it is only skipped, so the rest of
    // the script is still returned.
    EXPECT_TRUE(key.has_value()) << name;
    if (key) out.push_back({ms, *key});
  }
  return out;
}

void expect_golden(const Picture& picture, const std::string& name) {
  std::filesystem::path golden = source_dir() / "tests" / "golden" / (name + ".png");
  const char* regold = std::getenv("TRELLOQUIN_REGOLD");
  // Only the exact value "1" rewrites the golden; any other value compares against it.
  if (regold != nullptr && std::string(regold) == "1") {
    std::filesystem::create_directories(golden.parent_path());
    std::string error;
    ASSERT_TRUE(write_png(golden, picture, &error)) << error;
    return;
  }
  Picture expected;
  std::string error;
  ASSERT_TRUE(read_png(golden, expected, &error)) << golden << ": " << error
                                                  << " (TRELLOQUIN_REGOLD=1 writes it)";
  // The width and height are checked as well, because the same bytes could form a picture of a
  // different shape.
  bool same = expected.width == picture.width && expected.height == picture.height && expected.rgb == picture.rgb;
  if (!same) {
    // The differing picture goes to the current working directory, next to where the test runs.
    std::filesystem::path actual = std::filesystem::current_path() / (name + ".actual.png");
    write_png(actual, picture, &error);
    ADD_FAILURE() << "picture differs from " << golden << "; the actual one is " << actual;
  }
}

std::uint32_t pixel(const Picture& picture, int x, int y) {
  // Pixels are stored row by row at three bytes each, so x and y must lie inside the picture; for
  // example, (2, 1) in a 320-wide picture starts at byte (1*320+2)*3 = 966.
  const std::uint8_t* p = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
  // The bytes 0x12, 0x34 and 0x56 pack to 0x123456.
  return static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
}

std::vector<std::uint8_t> bmp_bytes(const Bmp& bmp) {
  // These are the 14-byte file header and the 40-byte info header; any field not set below stays
  // zero.
  std::vector<std::uint8_t> out(54, 0);
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  // The file size is 54 + 256*4 palette bytes + 320*200 pixels = 65078, and the pixel offset is 54
  // + 1024 = 1078.
  put32(2, 65078);
  put32(10, 1078);
  put32(14, 40);
  put32(18, 320);
  put32(22, 200);
  out[26] = 1;
  out[28] = 8;
  put32(34, 64000);
  put32(46, 256);
  // Each palette entry is stored as blue, green, red and a zero pad byte.
  for (const auto& colour : bmp.palette) {
    out.push_back(colour[2]);
    out.push_back(colour[1]);
    out.push_back(colour[0]);
    out.push_back(0);
  }
  // A positive height in the header means the rows run bottom-up; 320 is a multiple of 4, so the
  // rows need no padding.
  for (int y = 199; y >= 0; --y) out.insert(out.end(), bmp.pixels[y], bmp.pixels[y] + 320);
  return out;
}

void write_bmp(const std::filesystem::path& path, const Bmp& bmp) {
  std::vector<std::uint8_t> bytes = bmp_bytes(bmp);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

ProcessResult run_harness(const std::vector<std::string>& arguments) {
  std::filesystem::path err_file = scratch_dir("harness-stderr") / "err.txt";
  std::string command = std::string("'") + TRELLOQUIN_HARNESS + "'";
  for (const std::string& argument : arguments) {
    std::string quoted = "'";
    // An embedded quote becomes '\'' so it survives the shell; it's turns into 'it'\''s'.
    for (char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += " " + quoted + "'";
  }
  // Reading stdin from /dev/null keeps the harness from waiting on the terminal.
  command += " 2>'" + err_file.string() + "' </dev/null";
  ProcessResult result{};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, "", "popen failed"};
  std::array<char, 4096> buffer{};
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.out.append(buffer.data(), n);
  int raw = ::pclose(pipe);
  // A child ended by a signal reports status -1.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // The stderr file is read only after pclose, once the child has finished writing it.
  std::ifstream err(err_file);
  result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return result;
}

}  // namespace trelloquin::testing

namespace trelloquin::testing {

void expect_golden_lines(const std::vector<std::string>& lines, const std::string& name) {
  std::filesystem::path golden = source_dir() / "tests" / "golden" / (name + ".txt");
  std::string text;
  // Every line ends in a newline, the last one included; an empty vector gives empty text.
  for (const std::string& line : lines) text += line + "\n";
  const char* regold = std::getenv("TRELLOQUIN_REGOLD");
  if (regold != nullptr && std::string(regold) == "1") {
    std::ofstream(golden, std::ios::binary) << text;
    return;
  }
  std::ifstream in(golden, std::ios::binary);
  ASSERT_TRUE(in.good()) << golden << " is missing (TRELLOQUIN_REGOLD=1 writes it)";
  // The extra parentheses keep this a variable rather than a function declaration.
  std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (expected != text) {
    std::filesystem::path actual = std::filesystem::current_path() / (name + ".actual.txt");
    std::ofstream(actual, std::ios::binary) << text;
    ADD_FAILURE() << "lines differ from " << golden << "; the actual ones are in " << actual;
  }
}

}  // namespace trelloquin::testing
