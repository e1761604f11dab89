// The window's settings file: what it reads from good and bad text, where it lives, and how
// it is written so that no reader ever sees half of it.
#include "frontend/settings.h"
#include "frontend/system_posix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <string_view>

#include "support.h"

namespace trelloquin {
namespace {

namespace fs = std::filesystem;
using namespace std::literals;

// Binary mode writes the CR LF and zero bytes of the cases unchanged.
void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// This matches a fragment of any problem, so the tests hold while the wording around that fragment
// grows.
bool mentions(const std::vector<std::string>& problems, const std::string& part) {
  for (const std::string& problem : problems) {
    if (problem.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST(Settings, ReadsWhatItWrites) {
  WindowSettings chosen;
  chosen.fullscreen = true;
  chosen.width = 1234;
  chosen.height = 567;
  // A volume of 0 together with mute checks that both extremes survive the round trip.
  chosen.volume = 0;
  chosen.mute = true;
  chosen.pause_when_minimised = false;
  for (const WindowSettings& settings : {WindowSettings{}, chosen}) {
    SettingsRead read = parse_settings(format_settings(settings));
    // gtest builds the message only when the check fails, so front() is reached only when there
    // are problems.
    EXPECT_TRUE(read.problems.empty()) << read.problems.front();
    EXPECT_TRUE(read.settings == settings) << format_settings(settings);
  }
}

// Each line of bad text costs only its own setting, and says why.
TEST(Settings, BadValuesKeepTheirDefaultsAndSaySo) {
  struct Case {
    std::string_view text;
    const char* problem;  // part of the one problem expected; null for none
    WindowSettings expected;
  };
  // The case starts from the defaults and applies the change, so each case names only what
  // differs.
  auto with = [](auto change) {
    WindowSettings s;
    change(s);
    return s;
  };
  // lines longer than the parser's buffer: each one problem, never read in parts
  const std::string long_comment = "# " + std::string(197, 'x') + "width = 500\nheight = 400\n";
  // The value would read as 30, but the whole line is refused for its length.
  const std::string long_value = "volume = " + std::string(300, '0') + "30\n";
  // "volume = " is 9 characters, plus kMaxSettingsLine − 11 zeros, plus "30", makes exactly
  // kMaxSettingsLine before the CR LF. The longest allowed line is therefore read, leading zeros
  // and all.
  const std::string longest = "volume = " + std::string(kMaxSettingsLine - 11, '0') + "30\r\n";
  // After the BOM, "# " and kMaxSettingsLine − 1 characters make one more than the longest
  // allowed.
  const std::string one_too_long = "\xEF\xBB\xBF# " + std::string(kMaxSettingsLine - 1, 'x') + "\nthis is not a setting\n";
  // Upper-case YES, "on" and a missing space around '=' are all accepted. A section header stops
  // the settings under it from being applied, and control characters in a name are shown as '?'.
  const Case cases[] = {
      {"", nullptr, {}},
      {"# only a comment\n\n; and another\n", nullptr, {}},
      {"volume = 35\nmute = YES\nfullscreen=on\n", nullptr, with([](WindowSettings& s) { s.volume = 35; s.mute = true; s.fullscreen = true; })},
      {"\xEF\xBB\xBFvolume = 20\r\n", nullptr, with([](WindowSettings& s) { s.volume = 20; })},  // a BOM, CR LF
      {"width = 800\nheight = 600\n", nullptr, with([](WindowSettings& s) { s.width = 800; s.height = 600; })},
      {"volume = -5\n", "volume is '-5'", {}},
      {"volume = 1e30\n", "volume is '1e30'", {}},
      {"volume = 101\n", "from 0 to 100", {}},
      {"volume = 99999999999999999999\n", "volume is", {}},
      {"volume = 50.5\n", "volume is", {}},
      {"volume =\n", "volume is ''", {}},
      {"width = 0\nheight = 0\n", "width is '0'", {}},
      {"width = 100000\nheight = 100000\n", "width is '100000'", {}},
      {"width = 800\nheight = 100000\n", "height is '100000'", {}},  // a size needs both sides
      {"width = 800\n", nullptr, {}},
      {"mute = maybe\n", "mute is 'maybe', not yes or no", {}},
      {"colour = red\n", "unknown setting 'colour'", {}},
      {"[window]\nvolume = 10\n", "in section 'window'", {}},
      {"[\x1b[31m]\nvolume = 10\n", "in section '?[31m'", {}},  // no terminal escapes on stderr
      {"this is not a setting\nvolume = 10\n", "line 1 is not", with([](WindowSettings& s) { s.volume = 10; })},
      {"volume = 10\0volume = 90\n"sv, "zero byte", with([](WindowSettings& s) { s.volume = 10; })},
      {long_comment, "line 1 is longer than 160 characters", {}},
      {long_value, "line 1 is longer than 160 characters", {}},
      {longest, nullptr, with([](WindowSettings& s) { s.volume = 30; })},
      {one_too_long, "line 1 is longer than 160 characters", {}},
      {one_too_long, "line 2 is not 'name = value'", {}},  // the lines keep their numbers
  };
  // The last two cases share one text and check different problems from it.
  for (const Case& c : cases) {
    SettingsRead read = parse_settings(c.text);
    if (c.problem == nullptr) {
      EXPECT_TRUE(read.problems.empty()) << c.text << ": " << read.problems.front();
    } else {
      EXPECT_FALSE(read.problems.empty()) << c.text;
      EXPECT_TRUE(mentions(read.problems, c.problem)) << c.text << ": " << (read.problems.empty() ? "" : read.problems.front());
    }
    // Even with problems, every setting a bad line did not touch keeps its read or default value.
    EXPECT_TRUE(read.settings == c.expected) << c.text << " read as\n" << format_settings(read.settings);
  }
}

TEST(Settings, GarbageIsReadToTheEndWithTheProblemsCounted) {
  std::string garbage;
  // 7919 is odd, so each run of 256 values of i gives every byte value once, zeros and newlines
  // included.
  for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 7919 + 13) % 256);
  garbage += "\nvolume = 30\n";
  // A hundred unknown settings make far more problems than the cap allows.
  for (int i = 0; i < 100; ++i) garbage += "nonsense" + std::to_string(i) + " = 1\n";
  SettingsRead read = parse_settings(garbage);
  EXPECT_FALSE(read.problems.empty());
  // The list holds the first problems and then one count of the rest, at most 22 entries.
  EXPECT_LE(read.problems.size(), 22u);  // the first ones, then a count of the rest
  // The problems are joined into a single line under 400 characters, prefixed with the file's
  // path.
  std::string line = describe_settings_problems("/x/settings.ini", read.problems);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_LT(line.size(), 400u);
  EXPECT_EQ(line.rfind("trelloquin: settings file /x/settings.ini: ", 0), 0u) << line;
  // With no problems the result is empty, so nothing is printed.
  EXPECT_EQ(describe_settings_problems("/x/settings.ini", {}), "");
}

TEST(Settings, VolumeGainGrowsWithTheSquareAndIsOneAtTheDefault) {
  EXPECT_EQ(volume_gain(0), 0.0f);
  EXPECT_FLOAT_EQ(volume_gain(WindowSettings::kDefaultVolume), 1.0f);
  EXPECT_NEAR(volume_gain(35), 0.25f, 1e-6);
  // The gain is (volume / 70)², so the default of 70 gives 1 and 35 gives (35/70)² = 0.25.
  EXPECT_NEAR(volume_gain(100), 100.0f * 100 / (70 * 70), 1e-5);
  // A negative volume gives no sound rather than a negative gain.
  EXPECT_EQ(volume_gain(-5), 0.0f);
  for (int v = 1; v <= 100; ++v) EXPECT_GT(volume_gain(v), volume_gain(v - 1));
}

TEST(Settings, TheFileLivesUnderTheXdgConfigFolder) {
  // An empty result from xdg_folder means there is no place for the file, and no file name is
  // added to it.
  auto settings_file = [](const char* config_home, const char* home) {
    fs::path folder = xdg_folder(config_home, home, ".config");
    return folder.empty() ? folder : folder / kSettingsFileName;
  };
  EXPECT_EQ(settings_file("/cfg", "/home/p"), fs::path("/cfg/trelloquin/settings.ini"));
  EXPECT_EQ(settings_file(nullptr, "/home/p"), fs::path("/home/p/.config/trelloquin/settings.ini"));
  EXPECT_EQ(settings_file("", "/home/p"), fs::path("/home/p/.config/trelloquin/settings.ini"));
  // Only an absolute XDG_CONFIG_HOME is used. A missing, empty or relative one falls back to
  // home/.config, and without an absolute home there is no place at all.
  EXPECT_EQ(settings_file("relative/cfg", "/home/p"), fs::path("/home/p/.config/trelloquin/settings.ini"));
  EXPECT_EQ(settings_file(nullptr, nullptr), fs::path());
  EXPECT_EQ(settings_file(nullptr, "relative"), fs::path());
}

// What is in the settings file's place: each gives the defaults, with one problem or none.
TEST(Settings, LoadingWhatIsThereNeverFailsNorWaits) {
  fs::path dir = testing::scratch_dir("settings-load");
  struct Case {
    const char* name;
    void (*make)(const fs::path&);
    const char* problem;  // null: none
  };
  const Case cases[] = {
      {"missing", [](const fs::path&) {}, nullptr},
      {"empty", [](const fs::path& p) { write_file(p, ""); }, "it is empty"},
      {"folder", [](const fs::path& p) { fs::create_directories(p); }, "it is a folder"},
      {"fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
      {"symlink loop", [](const fs::path& p) { fs::create_symlink(p, p); }, "cannot read it"},
      {"huge", [](const fs::path& p) { write_file(p, std::string(kMaxSettingsBytes + 1, '#')); }, "larger than"},
      {"absurd", [](const fs::path& p) { write_file(p, "width = 0\nheight = 0\nvolume = 1e30\n"); }, "width is"},
  };
  for (const Case& c : cases) {
    // Each case gets its own folder, so no case sees another's file.
    fs::path path = dir / c.name / "settings.ini";
    fs::create_directories(path.parent_path());
    c.make(path);
    auto started = std::chrono::steady_clock::now();
    SettingsRead read = load_settings(path);
    // The time check catches a load that blocks, as opening a fifo for reading would while no
    // writer comes.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.name;
    EXPECT_EQ(read.settings.volume, WindowSettings::kDefaultVolume) << c.name;
    // A width of 0 is the default: no saved window size.
    EXPECT_EQ(read.settings.width, 0) << c.name;
    if (c.problem == nullptr) {
      EXPECT_TRUE(read.problems.empty()) << c.name;
    } else {
      EXPECT_TRUE(mentions(read.problems, c.problem)) << c.name << ": " << (read.problems.empty() ? "" : read.problems.front());
    }
  }
}

TEST(Settings, SavingMakesTheFolderAndLeavesNoTemporaryFile) {
  fs::path dir = testing::scratch_dir("settings-save");
  fs::path path = dir / "deep" / "trelloquin" / "settings.ini";
  WindowSettings settings;
  settings.volume = 40;
  std::string error;
  ASSERT_TRUE(save_settings(path, settings, &error)) << error;
  settings.mute = true;
  // The second save replaces the first.
  ASSERT_TRUE(save_settings(path, settings, &error)) << error;  // over the first
  SettingsRead read = load_settings(path);
  EXPECT_TRUE(read.problems.empty());
  EXPECT_TRUE(read.settings == settings);
  // One entry in the folder means the file written on the way to the final one has gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator{}), 1);
}

// A folder that cannot be made or written, or a folder where the file should be: false and
// a reason, nothing left behind.
TEST(Settings, SavingWhereItCannotSaysWhy) {
  fs::path dir = testing::scratch_dir("settings-unwritable");
  // A plain file stands where a folder must be made.
  write_file(dir / "a-file", "");
  // A folder takes the settings file's own name.
  fs::create_directories(dir / "taken" / "settings.ini");
  const fs::path places[] = {dir / "a-file" / "trelloquin" / "settings.ini", dir / "taken" / "settings.ini"};
  for (const fs::path& path : places) {
    std::string error;
    EXPECT_FALSE(save_settings(path, WindowSettings{}, &error)) << path;
    EXPECT_FALSE(error.empty()) << path;
  }
  // The failed save left nothing in the folder beside the blocking one.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "taken"), fs::directory_iterator{}), 1);
  if (geteuid() != 0) {  // the superuser writes anywhere
    fs::create_directories(dir / "read-only");
    fs::permissions(dir / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
    std::string error;
    EXPECT_FALSE(save_settings(dir / "read-only" / "settings.ini", WindowSettings{}, &error));
    // The reason carries the system's own error text.
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    // Full rights are restored so the scratch folder can be removed afterwards.
    fs::permissions(dir / "read-only", fs::perms::owner_all);
  }
}

// Two games saving at the same time, over and over, while a third reads: every read finds
// one game's whole file, never a mix or a part.
TEST(Settings, TwoGamesSavingAtOnceNeverLeaveHalfAFile) {
  fs::path path = testing::scratch_dir("settings-race") / "settings.ini";
  WindowSettings one, two;
  one.volume = 10;
  one.width = 640;
  one.height = 480;
  two.volume = 90;
  two.fullscreen = true;
  // The file exists before the writers start, so the first read already finds a whole file; a null
  // error pointer is allowed.
  ASSERT_TRUE(save_settings(path, one, nullptr));
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = fork();
    if (writers[w] == 0) {
      for (int i = 0; i < 300; ++i) save_settings(path, w == 0 ? one : two, nullptr);
      // _exit ends the child at once, without running the test framework's exit handlers a second
      // time.
      _exit(0);
    }
  }
  int reads = 0;
  for (bool running = true; running; ++reads) {
    SettingsRead read = load_settings(path);
    ASSERT_TRUE(read.problems.empty()) << read.problems.front();
    ASSERT_TRUE(read.settings == one || read.settings == two) << format_settings(read.settings);
    running = false;
    // waitpid with WNOHANG returns 0 while the writer still runs, so reading goes on until both
    // have finished.
    for (pid_t writer : writers) running = running || waitpid(writer, nullptr, WNOHANG) == 0;
  }
  for (pid_t writer : writers) waitpid(writer, nullptr, 0);
  // More than ten reads shows the reads overlapped the writing.
  EXPECT_GT(reads, 10);
  // After 600 saves racing each other, only the settings file remains in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator{}), 1);
}

}  // namespace
}  // namespace trelloquin
