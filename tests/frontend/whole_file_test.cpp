// The one reader of the files that come from outside (key scripts, replays, the settings):
// what it reads, and what it refuses at once, in one line, without waiting on it.
#include "frontend/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "support.h"

namespace trelloquin {
namespace {

namespace fs = std::filesystem;

// Each case builds one kind of path in its own folder and reads it with a 1024-byte bound,
// expecting success only when the case gives no reason; the five-second limit catches a read that
// waits, such as opening a fifo with no writer.
TEST(WholeFile, ReadsRegularFilesAndRefusesEverythingElseAtOnce) {
  fs::path dir = testing::scratch_dir("whole-file-read");
  struct Case {
    const char* name;
    void (*make)(const fs::path&);
    const char* reason;  // what the refusal begins with; null: read
  };
  const Case cases[] = {
      {"text", [](const fs::path& p) { std::ofstream(p) << "2100 Space\n"; }, nullptr},
      {"empty", [](const fs::path& p) { std::ofstream(p).close(); }, nullptr},
      {"at the bound", [](const fs::path& p) { std::ofstream(p) << std::string(1024, 'x'); }, nullptr},
      {"missing", [](const fs::path&) {}, "cannot read it: No such file or directory"},
      {"under a file", [](const fs::path& p) { std::ofstream(p.parent_path()) << "x"; }, "cannot read it: Not a directory"},
      {"folder", [](const fs::path& p) { fs::create_directories(p); }, "it is a folder, not a file"},
      {"fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "it is not a regular file"},
      {"device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "it is not a regular file"},
      {"link loop", [](const fs::path& p) { fs::create_symlink(p, p); }, "cannot read it: "},
      {"one byte too many", [](const fs::path& p) { std::ofstream(p) << std::string(1025, 'x'); },
       "it is larger than 1 KiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path folder = dir / c.name;
    fs::create_directories(folder);
    // Here the path sits below folder/file, which that case's make writes as a regular file, so
    // looking the path up fails with "Not a directory".
    fs::path path = std::string(c.name) == "under a file" ? folder / "file" / "keys" : folder / "keys";
    c.make(path);
    auto started = std::chrono::steady_clock::now();
    std::string text = "left over", error;
    bool read = read_whole_file(path, 1024, &text, &error);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(read, c.reason == nullptr) << error;
    if (c.reason != nullptr) {
      // Searching only at position 0 makes this a prefix test, so the link loop case accepts
      // whatever system message follows "cannot read it: ".
      EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
    }
  }
  std::string text, error;
  // The text case is read again so that its bytes are checked, not only its success.
  ASSERT_TRUE(read_whole_file(dir / "text" / "keys", 1024, &text, &error));
  EXPECT_EQ(text, "2100 Space\n");
}

TEST(WholeFile, BoundsAreSaidInWholeUnits) {
  // 16u << 20 is 16 × 1048576 = 16777216 bytes, said as "16 MiB"; 64 × 1024 = 65536 is said as "64
  // KiB".
  EXPECT_EQ(size_words(16u << 20), "16 MiB");
  EXPECT_EQ(size_words(64 * 1024), "64 KiB");
}

}  // namespace
}  // namespace trelloquin
