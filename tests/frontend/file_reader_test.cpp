// The one reader of the files that come from outside: what it reads, and what it refuses at
// once, in one line, without opening it.
#include "frontend/file_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "support.h"

namespace trelloquin {
namespace {

namespace fs = std::filesystem;

// Every case reads folder/keys with a 1024-byte bound: exactly 1024 bytes are read, and 1025 are
// refused. Each case checks the problem kind, the start of the reason, the time taken, and that
// text is empty on refusal.
TEST(FileReader, ReadsRegularFilesAndRefusesEverythingElseAtOnce) {
  fs::path dir = testing::scratch_dir("file-reader");
  using Problem = FileText::Problem;
  struct Case {
    const char* name;
    void (*make)(const fs::path&);
    Problem problem;
    const char* reason;
  };
  const Case cases[] = {
      {"text", [](const fs::path& p) { std::ofstream(p) << "2100 Space\n"; }, Problem::kNone, ""},
      {"empty", [](const fs::path& p) { std::ofstream(p).close(); }, Problem::kNone, ""},
      {"at the bound", [](const fs::path& p) { std::ofstream(p) << std::string(1024, 'x'); }, Problem::kNone, ""},
      {"missing", [](const fs::path&) {}, Problem::kMissing, "cannot read it: No such file or directory"},
      {"under a file", [](const fs::path& p) { std::ofstream(p.parent_path()) << "x"; }, Problem::kUnreadable,
       "cannot read it: Not a directory"},
      {"folder", [](const fs::path& p) { fs::create_directories(p); }, Problem::kFolder, "it is a folder, not a file"},
      {"fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, Problem::kNotRegular,
       "it is not a regular file"},
      {"device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, Problem::kNotRegular,
       "it is not a regular file"},
      {"link loop", [](const fs::path& p) { fs::create_symlink(p, p); }, Problem::kUnreadable, "cannot read it: "},
      {"one byte too many", [](const fs::path& p) { std::ofstream(p) << std::string(1025, 'x'); }, Problem::kTooLarge,
       "it is larger than 1 KiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path folder = dir / c.name;
    fs::create_directories(folder);
    // In this case the parent of the path is a regular file, so the lookup fails with "Not a
    // directory" and the result is kUnreadable rather than kMissing.
    fs::path path = std::string(c.name) == "under a file" ? folder / "file" / "keys" : folder / "keys";
    c.make(path);
    auto started = std::chrono::steady_clock::now();
    FileText read = read_outside_file(path, 1024);
    // A FIFO opened for reading would wait for a writer. Finishing within 5 s shows that such
    // files are refused without waiting.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(read.problem, c.problem);
    // rfind at position 0 tests whether the reason starts with the expected text. For the link
    // loop, only the "cannot read it: " prefix is fixed.
    EXPECT_EQ(read.reason.rfind(c.reason, 0), 0u) << read.reason;
    if (c.problem != Problem::kNone) {
      EXPECT_TRUE(read.text.empty());
    }
  }
  // An accepted file's text is returned whole, line end included.
  EXPECT_EQ(read_outside_file(dir / "text" / "keys", 1024).text, "2100 Space\n");
}

TEST(FileReader, BoundsAreSaidInWholeUnits) {
  // 16 << 20 is 16,777,216 bytes, shown as "16 MiB". 64 * 1024 is 65,536 bytes, shown as "64 KiB".
  EXPECT_EQ(size_in_words(16u << 20), "16 MiB");
  EXPECT_EQ(size_in_words(64 * 1024), "64 KiB");
}

}  // namespace
}  // namespace trelloquin
