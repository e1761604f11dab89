// The file writer under attack and accident: links planted at the names it uses, two games
// writing in the same second, a full folder, the umask and a player's permissions, and the
// temporary files a killed game leaves behind.
#include "frontend/file_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace trelloquin {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return {names.begin(), names.end()};
}

constexpr const char* kBase = "trelloquin-20261213-123456";  // the same second for every writer

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(FileWriter, DatedNamesCountFromTwo) {
  EXPECT_EQ(dated_name(kBase, 1, ".png"), "trelloquin-20261213-123456.png");
  EXPECT_EQ(dated_name(kBase, 2, ".png"), "trelloquin-20261213-123456-2.png");
  EXPECT_EQ(dated_name(kBase, 12, ".replay"), "trelloquin-20261213-123456-12.replay");
}

// Links planted at the names a file could take, and at the names older versions wrote
// through: no link's target changes, a replaced name becomes the file itself, and a dated
// name taken by a link is passed over.
TEST(FileWriter, APlantedLinkIsNeverWrittenThrough) {
  fs::path dir = testing::scratch_dir("writer-links");
  fs::path outside = dir / "outside";
  fs::create_directories(outside);
  fs::path target = outside / "precious";
  write_file(target, "precious");
  fs::path folder = dir / "folder";
  fs::create_directories(folder);
  const std::string planted[] = {"settings.ini", "trelloquin-20261213-123456.png", ".settings.ini.XXXXXX",
                                 ".trelloquin-20261213-123456.png.part", ".trelloquin-20261213-123456-2.png.part",
                                 "dangling"};
  for (const std::string& name : planted) fs::create_symlink(name == "dangling" ? outside / "nothing" : target, folder / name);

  std::string error;
  ASSERT_TRUE(write_file_replacing(folder / "settings.ini", "volume = 10\n", &error)) << error;
  fs::path written;
  ASSERT_TRUE(write_dated_file(folder, kBase, ".png", "picture", &written, &error)) << error;
  EXPECT_EQ(written, folder / "trelloquin-20261213-123456-2.png");
  ASSERT_TRUE(write_file_replacing(folder / "dangling", "new", &error)) << error;

  EXPECT_EQ(slurp(target), "precious");
  EXPECT_FALSE(fs::exists(outside / "nothing"));
  EXPECT_EQ(names_in(outside), std::vector<std::string>{"precious"});
  EXPECT_FALSE(fs::is_symlink(folder / "settings.ini"));
  EXPECT_EQ(slurp(folder / "settings.ini"), "volume = 10\n");
  EXPECT_TRUE(fs::is_symlink(folder / "trelloquin-20261213-123456.png"));
  EXPECT_EQ(slurp(written), "picture");
  EXPECT_FALSE(fs::is_symlink(folder / "dangling"));
}

// Games writing dated files in the same second, all at once and over files already there:
// each keeps its own bytes under its own name, and names the file it wrote.
TEST(FileWriter, WritersInTheSameSecondEachKeepTheirOwnFile) {
  fs::path folder = testing::scratch_dir("writer-same-second");
  write_file(folder / "trelloquin-20261213-123456-3.replay", "already there");
  constexpr int kWriters = 6;
  int pipes[kWriters][2];
  pid_t writers[kWriters];
  for (int w = 0; w < kWriters; ++w) {
    ASSERT_EQ(pipe(pipes[w]), 0);
    writers[w] = fork();
    if (writers[w] == 0) {
      fs::path written;
      std::string bytes = "game " + std::to_string(w) + std::string(100000, 'x');
      bool kept = write_dated_file(folder, kBase, ".replay", bytes, &written, nullptr);
      std::string said = kept ? written.string() : "failed";
      if (::write(pipes[w][1], said.data(), said.size()) < 0) _exit(2);
      _exit(0);
    }
    close(pipes[w][1]);
  }
  std::set<std::string> names;
  for (int w = 0; w < kWriters; ++w) {
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = read(pipes[w][0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(got));
    close(pipes[w][0]);
    waitpid(writers[w], nullptr, 0);
    ASSERT_NE(said, "failed");
    EXPECT_EQ(slurp(said), "game " + std::to_string(w) + std::string(100000, 'x')) << said;
    names.insert(fs::path(said).filename().string());
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kWriters));
  EXPECT_EQ(names.count("trelloquin-20261213-123456-3.replay"), 0u);
  EXPECT_EQ(slurp(folder / "trelloquin-20261213-123456-3.replay"), "already there");
  EXPECT_EQ(names_in(folder).size(), static_cast<std::size_t>(kWriters + 1)) << "a temporary file left";
}

// New files follow the umask; a file replaced keeps the permissions its owner gave it.
TEST(FileWriter, NewFilesFollowTheUmaskAndReplacedOnesKeepTheirMode) {
  fs::path folder = testing::scratch_dir("writer-modes");
  struct Case {
    mode_t umask_value;
    int existing_mode;  // -1: no file there before
    mode_t expected;
  };
  const Case cases[] = {{022, -1, 0644}, {077, -1, 0600}, {002, -1, 0664}, {022, 0600, 0600}, {077, 0640, 0640}, {022, 0444, 0444}};
  for (const Case& c : cases) {
    fs::path path = folder / "settings.ini";
    fs::remove(path);
    if (c.existing_mode >= 0) {
      write_file(path, "old");
      chmod(path.c_str(), static_cast<mode_t>(c.existing_mode));
    }
    mode_t old_umask = umask(c.umask_value);
    std::string error;
    EXPECT_TRUE(write_file_replacing(path, "new", &error)) << error;
    fs::path dated;
    EXPECT_TRUE(write_dated_file(folder, kBase, ".replay", "new", &dated, &error)) << error;
    umask(old_umask);
    EXPECT_EQ(mode_of(path), c.expected) << "umask " << std::oct << c.umask_value << ", before " << c.existing_mode;
    EXPECT_EQ(mode_of(dated), 0666 & ~c.umask_value) << "umask " << std::oct << c.umask_value;
    EXPECT_EQ(slurp(path), "new");
    fs::remove(dated);
  }
}

// A folder that runs out of room (here: the largest file a process may write) while a file
// is written: the old file stays whole, no temporary file is left, and once there is room
// again the same write succeeds.
TEST(FileWriter, AFullFolderKeepsTheOldFileAndLeavesNothing) {
  fs::path folder = testing::scratch_dir("writer-full");
  fs::path path = folder / "last.replay";
  write_file(path, "the old replay");
  pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    bool kept = write_file_replacing(path, std::string(10000, 'r'), &error);
    bool said = error.find("File too large") != std::string::npos && error.find(folder.string()) != std::string::npos;
    fs::path dated;
    bool kept_dated = write_dated_file(folder, kBase, ".replay", std::string(10000, 'r'), &dated, &error);
    _exit(!kept && said && !kept_dated ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(slurp(path), "the old replay");
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"last.replay"});
  std::string error;
  EXPECT_TRUE(write_file_replacing(path, std::string(10000, 'r'), &error)) << error;
  EXPECT_EQ(slurp(path), std::string(10000, 'r'));
}

// A file written in parts, with a step back to mend what came first (as a video's container
// does); one given up leaves nothing; a name taken is refused where replacing is not asked.
TEST(FileWriter, WritesInPartsAndLeavesNothingWhenGivenUp) {
  fs::path folder = testing::scratch_dir("writer-parts");
  {
    FileWriter file(folder);
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_TRUE(file.write("hello world"));
    EXPECT_TRUE(file.seek(0));
    EXPECT_TRUE(file.write("J"));
    EXPECT_EQ(file.size(), 11u);
    EXPECT_EQ(names_in(folder).size(), 1u);
    EXPECT_TRUE(is_temporary_name(names_in(folder).front())) << names_in(folder).front();
    ASSERT_TRUE(file.keep("greeting", FileWriter::Existing::kNew)) << file.error();
    EXPECT_EQ(file.path(), folder / "greeting");
  }
  EXPECT_EQ(slurp(folder / "greeting"), "Jello world");
  {
    FileWriter file(folder);
    EXPECT_TRUE(file.write("other"));
    EXPECT_FALSE(file.keep("greeting", FileWriter::Existing::kNew));
    EXPECT_NE(file.error().find("File exists"), std::string::npos) << file.error();
  }
  { FileWriter abandoned(folder); }
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"greeting"});
  EXPECT_EQ(slurp(folder / "greeting"), "Jello world");
  FileWriter nowhere(folder / "greeting" / "below");
  EXPECT_FALSE(nowhere.ok());
  EXPECT_NE(nowhere.error().find("cannot make the folder"), std::string::npos) << nowhere.error();
}

// What the start's clean-up removes: this game's temporary files (of this version and older
// ones) that nobody has touched for a while, and nothing else.
TEST(FileWriter, StaleTemporaryFilesAreRemovedAndNothingElse) {
  fs::path dir = testing::scratch_dir("writer-stale");
  fs::path folder = dir / "folder";
  fs::create_directories(folder);
  write_file(dir / "precious", "precious");
  enum Kind { kFile, kLink, kFolder, kOtherOwner };
  struct Case {
    std::string name;
    Kind kind;
    bool old;
    bool removed;
  };
  const Case cases[] = {
      {".trelloquin-Ab3dE6gH9j.part", kFile, true, true},
      {".settings.ini.a1B2c3", kFile, true, true},
      {".last.replay.Zz09yY", kFile, true, true},
      {".trelloquin-20261213-123456.replay.q1w2e3", kFile, true, true},
      {".trelloquin-20261213-123456-2.png.part", kFile, true, true},
      {".trelloquin-Ab3dE6gH9k.part", kFile, false, false},  // perhaps being written now
      {".trelloquin-Ab3dE6gH9l.part", kLink, true, false},
      {".trelloquin-Ab3dE6gH9m.part", kFolder, true, false},
      {".trelloquin-Ab3dE6gH9n.part", kOtherOwner, true, false},
      {".trelloquin-short.part", kFile, true, false},
      {"settings.ini", kFile, true, false},
      {"trelloquin-20261213-123456.png", kFile, true, false},
      {".settings.ini.a1B2c3.bak", kFile, true, false},
      {".trelloquin-20261213-123456.png.part.mine", kFile, true, false},
  };
  for (const Case& c : cases) {
    fs::path path = folder / c.name;
    if (c.kind == kLink) fs::create_symlink(dir / "precious", path);
    if (c.kind == kFolder) fs::create_directories(path);
    if (c.kind == kFile || c.kind == kOtherOwner) write_file(path, "x");
    if (c.kind == kOtherOwner && (geteuid() != 0 || chown(path.c_str(), 4321, 4321) != 0)) fs::remove(path);
    if (c.old) {
      timespec times[2] = {{time(nullptr) - 400, 0}, {time(nullptr) - 400, 0}};
      utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
  }
  int expected = 0;
  for (const Case& c : cases) expected += c.removed ? 1 : 0;
  EXPECT_EQ(remove_stale_temporary_files(folder), expected);
  for (const Case& c : cases) {
    if (c.kind == kOtherOwner && !fs::exists(folder / c.name)) continue;  // only the superuser gives a file away
    EXPECT_EQ(fs::exists(fs::symlink_status(folder / c.name)), !c.removed) << c.name;
  }
  EXPECT_EQ(slurp(dir / "precious"), "precious");
  EXPECT_EQ(remove_stale_temporary_files(dir / "no such folder"), 0);
}

}  // namespace
}  // namespace trelloquin
