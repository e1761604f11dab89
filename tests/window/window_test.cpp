// The real window under a virtual X server: what a player sees, and the ways out.
// Needs Xvfb, xdotool and ImageMagick's import; skipped where they are missing.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frontend/file_writer.h"
#include "frontend/headless/headless.h"
#include "frontend/png_image.h"
#include "frontend/replay.h"
#include "frontend/settings.h"

namespace fs = std::filesystem;
using namespace trelloquin;
using namespace std::chrono_literals;

namespace {

const auto kPatience = 40s;  // how long a step may take before the test gives up

bool on_path(const char* tool) {
  std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// A started process with its output in files.
struct Child {
  pid_t pid = -1;
  int status = -1;
  bool wait_for_exit(std::chrono::seconds patience) {
    auto give_up = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < give_up) {
      int raw = 0;
      if (waitpid(pid, &raw, WNOHANG) == pid) {
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        pid = -1;
        return true;
      }
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  void kill_now() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
  }
};

Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& dir,
            const fs::path& out, const fs::path& err) {
  Child child;
  child.pid = fork();
  if (child.pid == 0) {
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    for (const std::string& setting : env) {
      std::size_t eq = setting.find('=');
      if (eq == std::string::npos) {
        unsetenv(setting.c_str());
      } else {
        setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
      }
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return child;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a shell command with DISPLAY set; its stdout, and in *ok whether it succeeded. An
// X tool that stops answering is killed after 10 s, so a step can only fail, never hang
// the test.
std::string x_command(const std::string& display, const std::string& command, bool* ok = nullptr) {
  std::string full = "DISPLAY=" + display + " timeout -k 2 10 " + command + " 2>/dev/null";
  std::string out;
  int status = -1;
  if (FILE* pipe = popen(full.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    status = pclose(pipe);
  }
  if (ok != nullptr) *ok = status == 0;
  return out;
}

// The mean colour of the part of a picture between fractions (x0, y0) and (x1, y1).
std::array<double, 3> mean_colour(const Picture& p, double x0, double y0, double x1, double y1) {
  int left = static_cast<int>(x0 * p.width), right = std::max(left + 1, static_cast<int>(x1 * p.width));
  int top = static_cast<int>(y0 * p.height), bottom = std::max(top + 1, static_cast<int>(y1 * p.height));
  std::array<double, 3> sum{};
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      for (int c = 0; c < 3; ++c) sum[c] += p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3 + c];
    }
  }
  for (double& s : sum) s /= static_cast<double>((right - left) * (bottom - top));
  return sum;
}

// Compares `shown` (a capture, cut to its frame) with `expected` cell by cell; the worst
// difference of a cell's mean colour, 0-255.
double worst_cell_difference(const Picture& shown, const Picture& expected) {
  constexpr int kAcross = 32, kDown = 25;  // cells of 20x8 or 10x8 emulated pixels
  double worst = 0;
  for (int cy = 0; cy < kDown; ++cy) {
    for (int cx = 0; cx < kAcross; ++cx) {
      double x0 = static_cast<double>(cx) / kAcross, x1 = static_cast<double>(cx + 1) / kAcross;
      double y0 = static_cast<double>(cy) / kDown, y1 = static_cast<double>(cy + 1) / kDown;
      auto a = mean_colour(shown, x0, y0, x1, y1), b = mean_colour(expected, x0, y0, x1, y1);
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a[c] - b[c]));
    }
  }
  return worst;
}

Picture crop(const Picture& p, int x, int y, int w, int h) {
  Picture out;
  out.width = w;
  out.height = h;
  out.rgb.resize(static_cast<std::size_t>(w) * h * 3);
  for (int row = 0; row < h; ++row) {
    std::memcpy(&out.rgb[static_cast<std::size_t>(row) * w * 3], &p.rgb[(static_cast<std::size_t>(y + row) * p.width + x) * 3],
                static_cast<std::size_t>(w) * 3);
  }
  return out;
}

// The title screen and the program's output for Esc there, from the headless machine.
struct Expected {
  Picture title;
  std::string farewell_output;
};
const Expected& expected() {
  static const Expected value = [] {
    HeadlessConfig config;
    config.shot_times_ms = {3000};
    config.keys = {{3000, KeyStroke{27, 0x01}}};
    HeadlessResult result = run_headless(config);
    return Expected{result.shots[0].picture, result.stdout_bytes};
  }();
  return value;
}

class WindowTest : public ::testing::Test {
 public:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
      if (!on_path(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');  // a parameterised test's name has one
    dir_ = fs::temp_directory_path() / ("trelloquin-window-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* picture : {"all.bmp", "screen.bmp"}) {
      fs::path source = fs::path(TRELLOQUIN_WINDOW).parent_path() / picture;
      if (fs::exists(source)) fs::copy_file(source, dir_ / picture);
    }
    start_x_server();
  }

  void TearDown() override {
    game_.kill_now();
    if (x_server_.pid > 0) {
      ::kill(x_server_.pid, SIGTERM);
      x_server_.wait_for_exit(10s);
      x_server_.kill_now();
    }
    if (!HasFailure()) fs::remove_all(dir_);
  }

  // Xvfb picks a free display number itself and writes it to a pipe.
  void start_x_server() {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    x_server_.pid = fork();
    if (x_server_.pid == 0) {
      close(fds[0]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset", nullptr);
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd waiting{fds[0], POLLIN, 0};
    char ch;
    while (poll(&waiting, 1, 20000) > 0 && read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display_ = ":" + number;
  }

  // Starts the game (or, given its command line, another window executable) in the test's
  // folder, and waits for its window.
  void start_game(std::vector<std::string> env = {}, std::vector<std::string> argv = {TRELLOQUIN_WINDOW}) {
    env.push_back("DISPLAY=" + display_);
    env.push_back("WAYLAND_DISPLAY");
    env.push_back("SDL_VIDEODRIVER=x11");
    env.push_back("LSAN_OPTIONS=print_suppressions=0:suppressions=" TRELLOQUIN_LSAN_SUPPRESSIONS);
    if (std::none_of(env.begin(), env.end(), [](const std::string& e) { return e.rfind("SDL_AUDIODRIVER", 0) == 0; })) {
      env.push_back("SDL_AUDIODRIVER=dummy");
    }
    // the window's settings in the test's own folder, never the player's
    if (std::none_of(env.begin(), env.end(), [](const std::string& e) { return e.rfind("XDG_CONFIG_HOME", 0) == 0; })) {
      env.push_back("XDG_CONFIG_HOME=" + (dir_ / "config").string());
    }
    if (std::none_of(env.begin(), env.end(), [](const std::string& e) { return e.rfind("XDG_STATE_HOME", 0) == 0; })) {
      env.push_back("XDG_STATE_HOME=" + (dir_ / "state").string());
    }
    window_.clear();
    // A game that ended on a key's press can take its window away before the key tool
    // releases the key; the X server would then repeat the key into the next game.
    x_command(display_, "xdotool keyup Escape space");
    fs::path out = stdout_to_.empty() ? dir_ / ("stdout" + output_suffix_) : stdout_to_;
    game_ = spawn(argv, env, dir_, out, dir_ / ("stderr" + output_suffix_));
    auto give_up = std::chrono::steady_clock::now() + kPatience;
    while (window_.empty() && std::chrono::steady_clock::now() < give_up) {
      // only a window on screen (SDL may make and drop a hidden one while it sets up), and
      // this game's: the last game's may linger a moment after it has ended
      std::string found = x_command(display_, "xdotool search --all --onlyvisible --pid " + std::to_string(game_.pid) +
                                                  " --name '^Trelloquin$'");
      if (!found.empty()) window_ = found.substr(0, found.find('\n'));
      std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(window_.empty()) << "no window; stderr: " << slurp(dir_ / "stderr");
  }

  Picture capture() {
    fs::path file = dir_ / "capture.png";
    fs::remove(file);
    x_command(display_, "import -window " + window_ + " " + file.string());
    Picture picture;
    std::string error;
    if (!read_png(file, picture, &error)) picture = Picture{};
    return picture;
  }

  // Waits until the window's 4:3 frame (x, y, w, h) shows the title screen; the worst
  // cell difference of the last look.
  double wait_for_title(int x, int y, int w, int h, Picture* last = nullptr) {
    double worst = 255;
    auto give_up = std::chrono::steady_clock::now() + kPatience;
    while (worst > 24 && std::chrono::steady_clock::now() < give_up) {
      Picture shot = capture();
      if (shot.width >= x + w && shot.height >= y + h) {
        worst = worst_cell_difference(crop(shot, x, y, w, h), expected().title);
        if (last != nullptr) *last = shot;
      }
      if (worst > 24) std::this_thread::sleep_for(100ms);
    }
    return worst;
  }

  // Something done to the window by an X tool; a try that the tool itself failed is
  // made once more.
  void x_action(const std::string& command) {
    bool ok = false;
    for (int attempt = 0; attempt < 2 && !ok; ++attempt) x_command(display_, command, &ok);
  }
  void key(const std::string& name) { x_action("xdotool key --window " + window_ + " " + name); }

  fs::path settings_path() const { return dir_ / "config" / "trelloquin" / "settings.ini"; }
  void write_settings(const std::string& text) {
    fs::create_directories(settings_path().parent_path());
    std::ofstream(settings_path()) << text;
  }
  // Waits until the settings file holds `line`.
  bool settings_say(const std::string& line) {
    auto give_up = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < give_up) {
      if (slurp(settings_path()).find(line + "\n") != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  // Esc at the title: the farewell on stdout and status 0.
  void leave_from_the_title() {
    key("Escape");
    ASSERT_TRUE(game_.wait_for_exit(kPatience / 1s * 1s)) << "still running; stderr: " << slurp(dir_ / "stderr");
    EXPECT_EQ(game_.status, 0) << slurp(dir_ / "stderr");
    EXPECT_EQ(slurp(dir_ / "stdout"), expected().farewell_output);
  }

  fs::path last_replay() const { return dir_ / "state" / "trelloquin" / "last.replay"; }

  // The F12 screenshots that stderr names, with the emulated millisecond of each.
  std::vector<std::pair<fs::path, std::uint64_t>> screenshots() {
    std::vector<std::pair<fs::path, std::uint64_t>> shots;
    std::istringstream err(slurp(dir_ / "stderr"));
    const std::string saved = "screenshot saved as ", at = "(the display at emulated millisecond ";
    for (std::string line; std::getline(err, line);) {
      std::size_t name = line.find(saved), ms = line.find(at);
      if (name == std::string::npos || ms == std::string::npos) continue;
      name += saved.size();
      shots.emplace_back(dir_ / line.substr(name, line.find(' ', name) - name), std::stoull(line.substr(ms + at.size())));
    }
    return shots;
  }

  // Runs the replay on the headless machine: its stdout must be the window's, byte for byte,
  // and every F12 screenshot the headless machine's display at the same emulated moment.
  void expect_headless_replay_matches(const fs::path& replay_file) {
    Replay replay;
    std::string error;
    ASSERT_TRUE(parse_replay(slurp(replay_file), replay, &error)) << error;
    HeadlessConfig config;
    config.directory = dir_;
    static_cast<MachineStart&>(config) = replay;
    config.keys = replay.keys;
    config.until_ms = replay.end_ms;
    auto shots = screenshots();
    for (const auto& shot : shots) config.shot_times_ms.push_back(shot.second);
    HeadlessResult result = run_headless(config);
    EXPECT_EQ(result.stdout_bytes, slurp(dir_ / "stdout"));
    EXPECT_EQ(result.status, game_.status);
    for (std::size_t i = 0; i < shots.size(); ++i) {
      Picture png;
      ASSERT_TRUE(read_png(shots[i].first, png, &error)) << error;
      const Picture& expected = result.shots[i].picture;
      ASSERT_GT(expected.width, 0);
      // the screenshot is the display blown up by whole factors: one pixel of each block
      Picture sampled = scale_picture(png, expected.width, expected.height);
      EXPECT_TRUE(sampled.rgb == expected.rgb) << shots[i].first << " differs from the display at " << shots[i].second
                                               << " ms";
    }
  }

  // Waits until the game's stderr holds `part`: a file's line comes a moment after the file
  // has its name.
  bool stderr_says(const std::string& part) {
    auto give_up = std::chrono::steady_clock::now() + kPatience;
    while (slurp(dir_ / "stderr").find(part) == std::string::npos) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }
  // The lines on stderr of the last game started.
  std::vector<std::string> stderr_lines() {
    std::istringstream err(slurp(dir_ / ("stderr" + output_suffix_)));
    std::vector<std::string> lines;
    for (std::string line; std::getline(err, line);) lines.push_back(line);
    return lines;
  }
  // The file that a line on stderr names after `saying` (up to the next space).
  fs::path named_after(const std::string& saying) {
    for (const std::string& line : stderr_lines()) {
      std::size_t at = line.find(saying);
      if (at != std::string::npos) {
        at += saying.size();
        return dir_ / line.substr(at, line.find(' ', at) - at);  // dir_ / an absolute path is that path
      }
    }
    return {};
  }

  fs::path dir_;
  Child x_server_;
  Child game_;
  std::string display_;
  std::string window_;
  fs::path stdout_to_;  // the game's stdout; dir_/stdout when empty
  std::string output_suffix_;  // after the names of the files of the game's stdout and stderr
};

TEST_F(WindowTest, TitleScreenFillsAFourByThreeFrameAndKeepsItWhenResized) {
  start_game();
  std::string geometry = x_command(display_, "xdotool getwindowgeometry " + window_);
  EXPECT_NE(geometry.find("960x720"), std::string::npos) << geometry;
  EXPECT_LT(wait_for_title(0, 0, 960, 720), 24);

  // a wide window: the picture 4:3 in the middle, black bars at the sides
  x_command(display_, "xdotool windowsize " + window_ + " 1000 500");
  Picture shot;
  EXPECT_LT(wait_for_title(167, 0, 666, 500, &shot), 24);
  ASSERT_EQ(shot.width, 1000);
  for (int x : {0, 100, 160, 840, 999}) {
    auto bar = mean_colour(shot, x / 1000.0, 0, (x + 1) / 1000.0, 1);
    EXPECT_EQ(bar[0] + bar[1] + bar[2], 0) << "column " << x;
  }

  // F12 saves the display at 4:3 and names the file; the program does not see the key
  key("F12");
  auto give_up = std::chrono::steady_clock::now() + kPatience;
  fs::path saved;
  while (saved.empty() && std::chrono::steady_clock::now() < give_up) {
    for (const auto& entry : fs::directory_iterator(dir_)) {
      std::string name = entry.path().filename().string();
      if (name.rfind("trelloquin-", 0) == 0 && entry.path().extension() == ".png") saved = entry.path();
    }
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(saved.empty());
  Picture png;
  std::string error;
  ASSERT_TRUE(read_png(saved, png, &error)) << error;
  EXPECT_EQ(png.width * 3, png.height * 4);
  EXPECT_LT(worst_cell_difference(png, expected().title), 24);
  EXPECT_TRUE(stderr_says(saved.filename().string())) << slurp(dir_ / "stderr");
  EXPECT_TRUE(game_.pid > 0 && waitpid(game_.pid, nullptr, WNOHANG) == 0) << "F12 must not reach the program";
}

// The window opens at the size the settings remember. F10 turns the volume up: a note of it
// shows over the picture for a second, never in a screenshot, and the settings file says so
// a moment later; F8 mutes. The game never sees these keys.
TEST_F(WindowTest, TheWindowRemembersThePlayersSettings) {
  write_settings("# by hand\nwidth = 800\nheight = 600\nvolume = 40\n");
  start_game();
  std::string geometry = x_command(display_, "xdotool getwindowgeometry " + window_);
  EXPECT_NE(geometry.find("800x600"), std::string::npos) << geometry;
  ASSERT_LT(wait_for_title(0, 0, 800, 600), 24);

  key("F10");
  std::this_thread::sleep_for(300ms);
  Picture noted = capture();
  key("F12");
  ASSERT_EQ(noted.width, 800);
  // the note's white letters over the title's blank top left corner, three pixels to a dot
  auto corner = mean_colour(noted, 12 / 800.0, 12 / 600.0, 276 / 800.0, 60 / 600.0);
  EXPECT_GT(corner[0] + corner[1] + corner[2], 60) << "no note over the picture";
  EXPECT_TRUE(settings_say("volume = 50")) << slurp(settings_path());

  fs::path saved;
  for (auto give_up = std::chrono::steady_clock::now() + kPatience; saved.empty() && std::chrono::steady_clock::now() < give_up;) {
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().filename().string().rfind("trelloquin-", 0) == 0) saved = entry.path();
    }
    std::this_thread::sleep_for(50ms);
  }
  Picture png;
  std::string error;
  ASSERT_TRUE(read_png(saved, png, &error)) << error;
  EXPECT_LT(worst_cell_difference(png, expected().title), 24) << "the note is in the screenshot";

  key("F8");
  EXPECT_TRUE(settings_say("mute = yes")) << slurp(settings_path());
  std::this_thread::sleep_for(1500ms);  // the note has gone
  EXPECT_LT(wait_for_title(0, 0, 800, 600), 24);
  EXPECT_EQ(slurp(settings_path()).find("by hand"), std::string::npos) << "written whole by the game";
  leave_from_the_title();
}

// A settings file the game cannot read, or a folder it cannot write: a line on stderr, the
// defaults, and the game plays on.
TEST_F(WindowTest, BadSettingsAreALineAndTheDefaults) {
  struct Case {
    const char* name;
    std::function<void()> make;
    std::vector<std::string> lines;  // what the lines on stderr begin with, in order
  };
  const Case cases[] = {
      {"garbage", [&] { write_settings(std::string("\x01\x02\xff garbage\n[[[\nvolume = 1e30\nwidth = 100000\nheight = 0\n")); },
       {"trelloquin: settings file "}},
      {"a folder", [&] { fs::create_directories(settings_path()); },
       {"trelloquin: settings file ", "trelloquin: cannot save the settings: "}},
      {"a file for the folder", [&] { std::ofstream(dir_ / "config") << "not a folder"; },
       {"trelloquin: settings file ", "trelloquin: cannot save the settings: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "config");
    c.make();
    start_game();
    std::string geometry = x_command(display_, "xdotool getwindowgeometry " + window_);
    EXPECT_NE(geometry.find("960x720"), std::string::npos) << geometry;
    ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
    key("F10");  // a change to save
    std::this_thread::sleep_for(1500ms);
    leave_from_the_title();
    std::istringstream err(slurp(dir_ / "stderr"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(err, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), c.lines.size()) << slurp(dir_ / "stderr");
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0u) << lines[i];
    window_.clear();
  }
}

// Minimised during a game (without a window manager: the window unmapped, as a window
// manager does it), emulated time stands still and goes on where it stood when the window
// comes back; unless the settings say otherwise.
class WindowMinimisedTest : public WindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WindowMinimisedTest, EmulatedTimeStopsWhileMinimised) {
  bool pauses = GetParam();
  if (!pauses) write_settings("pause_when_minimised = no\n");
  fs::path trace = dir_ / "trace";
  start_game({"TRELLOQUIN_TRACE=" + trace.string()});
  ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
  key("space");  // the line-up
  std::this_thread::sleep_for(2500ms);
  key("space");  // the game
  std::this_thread::sleep_for(1500ms);
  x_action("xdotool windowunmap --sync " + window_);
  std::this_thread::sleep_for(3s);
  x_action("xdotool windowmap --sync " + window_);
  std::this_thread::sleep_for(300ms);
  Picture after = capture();
  std::this_thread::sleep_for(1s);
  ::kill(game_.pid, SIGTERM);
  ASSERT_TRUE(game_.wait_for_exit(kPatience / 1s * 1s));
  EXPECT_EQ(game_.status, 0);

  // real time (s) against emulated time (s), every 100 emulated ms, and when the window went
  std::vector<std::pair<double, double>> paces;
  double hidden = -1, shown = -1;
  std::istringstream lines(slurp(trace));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string kind;
    long long real = 0, emulated = 0;
    words >> kind >> real >> emulated;
    if (kind == "pace") paces.emplace_back(real / 1e6, emulated / 1e6);
    if (kind == "paused") hidden = real / 1e6;
    if (kind == "resumed") shown = real / 1e6;
  }
  auto emulated_at = [&](double real) {  // the last pace line at or before `real`
    double emulated = 0;
    for (const auto& [r, e] : paces) {
      if (r <= real) emulated = e;
    }
    return emulated;
  };
  ASSERT_FALSE(paces.empty());
  if (!pauses) {
    EXPECT_LT(hidden, 0) << "paused although the settings say not to";
    double went = emulated_at(paces.back().first) - emulated_at(paces.back().first - 3.5);
    EXPECT_GT(went, 3.0) << "emulated time stood still";
    return;
  }
  ASSERT_GT(hidden, 0) << "never paused";
  ASSERT_GT(shown, hidden) << "never resumed";
  EXPECT_GT(shown - hidden, 2.5);
  // while hidden emulated time stood: no more than the program's lead went by
  EXPECT_LT(emulated_at(shown) - emulated_at(hidden), 0.3);
  // and afterwards it goes on at the pace of real time
  double later = paces.back().first;
  EXPECT_NEAR(emulated_at(later) - emulated_at(shown + 0.2), later - (shown + 0.2), 0.3);
  // and the window shows the game again, not the black of a window mapped anew
  ASSERT_EQ(after.width, 960);
  auto colour = mean_colour(after, 0, 0, 1, 1);
  EXPECT_GT(colour[0] + colour[1] + colour[2], 60);
}

INSTANTIATE_TEST_SUITE_P(PauseSetting, WindowMinimisedTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return std::string(info.param ? "Pauses" : "RunsOn"); });

// Esc at the title, closing the window, SIGTERM, and the window or the display taken away
// from outside all end the program as the player leaving: the farewell report on stdout,
// byte for byte as the headless machine gives it. One test each, so each way has its own
// time limit and its own report.
enum class WayOut { kEsc, kCloseWindow, kSigterm, kWindowDestroyed, kClientKilled, kDisplayLost };

const char* way_name(WayOut way) {
  switch (way) {
    case WayOut::kEsc: return "Esc";
    case WayOut::kCloseWindow: return "CloseWindow";
    case WayOut::kSigterm: return "Sigterm";
    case WayOut::kWindowDestroyed: return "WindowDestroyed";
    case WayOut::kClientKilled: return "ClientKilled";
    case WayOut::kDisplayLost: return "DisplayLost";
  }
  return "Unknown";
}
void PrintTo(WayOut way, std::ostream* out) { *out << way_name(way); }

class WindowWayOutTest : public WindowTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(WindowWayOutTest, GivesTheFarewellAndStatusZero) {
  start_game();
  ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
  switch (GetParam()) {
    case WayOut::kEsc:
      key("Escape");
      break;
    case WayOut::kCloseWindow:
      x_action(std::string(TRELLOQUIN_CLOSE_WINDOW) + " " + window_);
      break;
    case WayOut::kSigterm:
      ::kill(game_.pid, SIGTERM);
      break;
    case WayOut::kWindowDestroyed:
      x_action(std::string(TRELLOQUIN_CLOSE_WINDOW) + " --destroy " + window_);
      break;
    case WayOut::kClientKilled:  // the X server drops the game's connection
      x_action("xdotool windowkill " + window_);
      break;
    case WayOut::kDisplayLost:
      ::kill(x_server_.pid, SIGTERM);
      break;
  }
  ASSERT_TRUE(game_.wait_for_exit(kPatience / 1s * 1s)) << "still running; stderr: " << slurp(dir_ / "stderr");
  EXPECT_EQ(game_.status, 0) << slurp(dir_ / "stderr");
  EXPECT_EQ(slurp(dir_ / "stdout"), expected().farewell_output);
  EXPECT_EQ(slurp(dir_ / "stderr").find("X Error"), std::string::npos) << slurp(dir_ / "stderr");
}

INSTANTIATE_TEST_SUITE_P(EveryWay, WindowWayOutTest,
                         ::testing::Values(WayOut::kEsc, WayOut::kCloseWindow, WayOut::kSigterm, WayOut::kWindowDestroyed,
                                           WayOut::kClientKilled, WayOut::kDisplayLost),
                         [](const ::testing::TestParamInfo<WayOut>& info) { return std::string(way_name(info.param)); });

// No display at all, as a player meets it (no video driver chosen: SDL would fall back to
// one that shows nothing), and with the X driver asked for by name. The program runs until it
// first shows something (its start-up lines are standard output), then the game ends.
TEST_F(WindowTest, NoDisplayIsStatus69WithOneLine) {
  for (const char* driver : {"SDL_VIDEODRIVER", "SDL_VIDEODRIVER=x11"}) {
    game_ = spawn({TRELLOQUIN_WINDOW},
                  {"DISPLAY", "WAYLAND_DISPLAY", driver, "XDG_RUNTIME_DIR", "LSAN_OPTIONS=print_suppressions=0:suppressions=" TRELLOQUIN_LSAN_SUPPRESSIONS},
                  dir_, dir_ / "stdout", dir_ / "stderr");
    ASSERT_TRUE(game_.wait_for_exit(kPatience / 1s * 1s)) << driver;
    EXPECT_EQ(game_.status, 69) << driver;
    std::string err = slurp(dir_ / "stderr");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << driver << ": " << err;
    EXPECT_EQ(err.rfind("trelloquin: no display", 0), 0u) << driver << ": " << err;
    EXPECT_EQ(slurp(dir_ / "stdout"), "\r\nInitializing...\r\n") << driver;
    EXPECT_FALSE(fs::exists(dir_ / "state" / "trelloquin" / "last.replay")) << driver;  // no session to keep
  }
}

// The greeting is text alone: it needs no window, so it prints and ends with status 0 where
// no display can be opened at all, even with the X driver asked for by name.
TEST_F(WindowTest, TheGreetingNeedsNoDisplay) {
  for (const char* driver : {"SDL_VIDEODRIVER", "SDL_VIDEODRIVER=x11"}) {
    game_ = spawn({TRELLOQUIN_WINDOW, "-greet"},
                  {"DISPLAY=:9999", "WAYLAND_DISPLAY", driver, "XDG_RUNTIME_DIR", "XDG_STATE_HOME=" + (dir_ / "state").string(),
                   "LSAN_OPTIONS=print_suppressions=0:suppressions=" TRELLOQUIN_LSAN_SUPPRESSIONS},
                  dir_, dir_ / "stdout", dir_ / "stderr");
    ASSERT_TRUE(game_.wait_for_exit(kPatience / 1s * 1s)) << driver;
    EXPECT_EQ(game_.status, 0) << driver << ": " << slurp(dir_ / "stderr");
    EXPECT_EQ(slurp(dir_ / "stderr"), "") << driver;
    EXPECT_NE(slurp(dir_ / "stdout").find("Very short greet function"), std::string::npos) << driver;
  }
}

// Without a sound card the audio libraries have plenty to say; the player hears only the
// game's own line (or nothing, where the machine has a sound server after all).
TEST_F(WindowTest, NoSoundCardIsTheGamesOwnLineAlone) {
  start_game({"SDL_AUDIODRIVER", "AUDIODEV=hw:99", "XDG_RUNTIME_DIR"});
  ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
  key("Escape");
  ASSERT_TRUE(game_.wait_for_exit(kPatience / 1s * 1s));
  EXPECT_EQ(game_.status, 0);
  std::istringstream err(slurp(dir_ / "stderr"));
  for (std::string line; std::getline(err, line);) EXPECT_EQ(line.rfind("trelloquin: no sound (", 0), 0u) << line;
}

// Started in a folder without pictures, the game plays with those of the folder that
// TRELLOQUIN_PICTURES names. A folder named there that is missing, or lacks the pictures, is
// a set-up error: one line on stderr that says why, and status 5, before any window opens
// (the greeting too: the player named the folder on purpose).
TEST_F(WindowTest, PicturesComeFromTheFolderTheVariableNames) {
  if (!fs::exists(dir_ / "all.bmp")) GTEST_SKIP() << "no picture files";
  fs::path elsewhere = dir_ / "elsewhere", empty = dir_ / "empty";
  fs::create_directories(elsewhere);
  fs::create_directories(empty);
  for (const char* picture : {"all.bmp", "screen.bmp"}) fs::rename(dir_ / picture, elsewhere / picture);
  start_game({"TRELLOQUIN_PICTURES=" + elsewhere.string()});
  ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
  key("space");  // the line-up loads the pictures
  std::this_thread::sleep_for(2s);
  key("Escape");
  ASSERT_TRUE(game_.wait_for_exit(kPatience / 1s * 1s));
  EXPECT_EQ(game_.status, 0);
  EXPECT_TRUE(slurp(dir_ / "stdout").ends_with("Thanks for playing!!\r\n\r\n")) << slurp(dir_ / "stdout");
  struct Case {
    std::string folder;
    std::vector<std::string> arguments;
    std::string complaint;
  };
  const Case cases[] = {
      {"/no/such/folder", {}, "trelloquin: TRELLOQUIN_PICTURES names no folder: /no/such/folder\n"},
      {empty.string(), {}, "trelloquin: TRELLOQUIN_PICTURES names a folder without all.bmp and screen.bmp: " + empty.string() + "\n"},
      {"/no/such/folder", {"-greet"}, "trelloquin: TRELLOQUIN_PICTURES names no folder: /no/such/folder\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{TRELLOQUIN_WINDOW};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    game_ = spawn(argv, {"DISPLAY=" + display_, "TRELLOQUIN_PICTURES=" + c.folder, "SDL_AUDIODRIVER=dummy",
                         "XDG_STATE_HOME=" + (dir_ / "bad-state").string(),
                         "LSAN_OPTIONS=print_suppressions=0:suppressions=" TRELLOQUIN_LSAN_SUPPRESSIONS},
                  dir_, dir_ / "stdout", dir_ / "stderr");
    ASSERT_TRUE(game_.wait_for_exit(kPatience / 1s * 1s)) << c.folder;
    EXPECT_EQ(game_.status, 5) << c.folder;
    EXPECT_EQ(slurp(dir_ / "stdout"), "") << c.folder;
    EXPECT_EQ(slurp(dir_ / "stderr"), c.complaint);
    EXPECT_FALSE(fs::exists(dir_ / "bad-state")) << c.folder;  // the program never ran
  }
}

// A game played in the window as a person would, keys at human moments: the line-up, a few
// shots, the misses until game over, the credits, Esc. Its replay, run on the headless
// machine, prints the same stdout and shows the same screens as the F12 screenshots.
TEST_F(WindowTest, AGameInTheWindowReplaysExactlyOnTheHeadlessMachine) {
  if (!fs::exists(dir_ / "all.bmp")) GTEST_SKIP() << "no picture files";
  start_game();
  ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
  key("F12");
  key("space");  // the line-up
  std::this_thread::sleep_for(2700ms);
  key("F12");
  key("space");  // the game
  std::this_thread::sleep_for(1500ms);
  for (const char* box : {"1", "3", "2", "5", "4", "3", "1"}) {
    key(box);
    std::this_thread::sleep_for(std::chrono::milliseconds(300 + 97 * box[0] % 400));
  }
  key("F12");
  std::this_thread::sleep_for(22s);  // the villains left alone reach the top: game over
  key("F12");
  key("question");  // the credits
  std::this_thread::sleep_for(1500ms);
  key("F12");
  key("Escape");  // a page on; then the credits go on to the title
  std::this_thread::sleep_for(1s);
  for (int page = 0; page < 8; ++page) {
    key("space");
    std::this_thread::sleep_for(900ms);
  }
  bool ended = false;
  for (int tries = 0; tries < 4 && !(ended = game_.wait_for_exit(1s)); ++tries) key("Escape");  // out, from wherever it is
  ASSERT_TRUE(ended || game_.wait_for_exit(kPatience / 1s * 1s)) << slurp(dir_ / "stderr");
  EXPECT_EQ(game_.status, 0);
  EXPECT_NE(slurp(dir_ / "stdout").find("Thanks for playing!!"), std::string::npos);
  EXPECT_GE(screenshots().size(), 4u) << slurp(dir_ / "stderr");
  ASSERT_TRUE(fs::exists(last_replay()));
  expect_headless_replay_matches(last_replay());
}

// F6 saves the session so far as a video beside the screenshots, made in the background by
// trelloquin-video and named on stderr when it is done; the game plays on, never sees the
// key and does not record it. Without trelloquin-video, F6 says so in one line.
TEST_F(WindowTest, F6SavesTheSessionSoFarAsAVideo) {
#ifndef TRELLOQUIN_VIDEO_MAKER
  GTEST_SKIP() << "trelloquin-video is not built";
#else
  if (!fs::exists(dir_ / "all.bmp")) GTEST_SKIP() << "no picture files";
  start_game();
  ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
  std::this_thread::sleep_for(1500ms);
  key("F6");
  const std::string saved = "trelloquin: video saved as ";
  std::string err;
  for (auto give_up = std::chrono::steady_clock::now() + 4 * kPatience;
       err.find(saved) == std::string::npos && std::chrono::steady_clock::now() < give_up;) {
    std::this_thread::sleep_for(200ms);
    err = slurp(dir_ / "stderr");
  }
  std::size_t at = err.find(saved);
  ASSERT_NE(at, std::string::npos) << err;
  std::string name = err.substr(at + saved.size(), err.find('\n', at) - at - saved.size());
  EXPECT_EQ(name.rfind("trelloquin-", 0), 0u) << name;
  EXPECT_EQ(fs::path(name).extension(), ".mp4");
  ASSERT_TRUE(fs::exists(dir_ / name)) << name;
  // the session so far: some seconds of video, and its sound
  std::string probe = x_command(display_, "ffprobe -v error -show_entries stream=codec_name:format=duration -of csv=p=0 " +
                                              (dir_ / name).string());
  EXPECT_NE(probe.find("h264"), std::string::npos) << probe;
  EXPECT_NE(probe.find("aac"), std::string::npos) << probe;
  EXPECT_GT(std::atof(probe.substr(probe.rfind("\n", probe.size() - 2) + 1).c_str()), 2.0) << probe;
  EXPECT_TRUE(game_.pid > 0 && waitpid(game_.pid, nullptr, WNOHANG) == 0) << "F6 must not reach the program";
  leave_from_the_title();
  Replay replay;
  std::string error;
  ASSERT_TRUE(parse_replay(slurp(last_replay()), replay, &error)) << error;
  for (const ScriptedKey& recorded : replay.keys) EXPECT_NE(recorded.key.scan, 0x40) << "F6 recorded";

  // a game whose folder has no trelloquin-video beside it, and none on PATH
  fs::path alone = dir_ / "alone";
  fs::create_directories(alone);
  fs::copy_file(TRELLOQUIN_WINDOW, alone / "trelloquin");
  start_game({"PATH=/nonexistent"}, {(alone / "trelloquin").string()});
  ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
  key("F6");
  const std::string missing = "trelloquin: cannot save a video: trelloquin-video is not installed\n";
  for (auto give_up = std::chrono::steady_clock::now() + kPatience;
       slurp(dir_ / "stderr").find(missing) == std::string::npos && std::chrono::steady_clock::now() < give_up;) {
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_NE(slurp(dir_ / "stderr").find(missing), std::string::npos) << slurp(dir_ / "stderr");
  leave_from_the_title();
#endif
}

// A pad plays as the keyboard does: Start is Space, the shoulders and face buttons shoot
// into the boxes, Back is Esc. It may be unplugged and plugged in again at any time; its
// buttons are recorded as the keys they give, and the replay plays exactly.
TEST_F(WindowTest, APadPlaysAndItsButtonsAreRecordedAsKeys) {
  if (!fs::exists(dir_ / "all.bmp")) GTEST_SKIP() << "no picture files";
  fs::path steps = dir_ / "pad";
  ASSERT_EQ(mkfifo(steps.c_str(), 0600), 0);
  signal(SIGPIPE, SIG_IGN);  // a step written as the game leaves goes nowhere
  // SDL's virtual pad, unplugged and plugged again by the driver's own thread, leaves a few
  // bytes of SDL's behind at the end; the game's own leaks are looked for in every other test
  start_game({"ASAN_OPTIONS=detect_leaks=0"}, {TRELLOQUIN_PAD_WINDOW, steps.string()});
  std::ofstream pad(steps);  // once the game reads it
  auto step = [&](const std::string& what, std::chrono::milliseconds then) {
    pad << what << std::endl;
    std::this_thread::sleep_for(then);
  };
  auto press = [&](int button, std::chrono::milliseconds then) { step("press " + std::to_string(button), then); };
  ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
  step("plug", 1000ms);  // a moment for the window to open the pad before its first press
  press(SDL_CONTROLLER_BUTTON_START, 2700ms);  // the line-up
  press(SDL_CONTROLLER_BUTTON_START, 1500ms);  // the game
  press(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 300ms);
  press(SDL_CONTROLLER_BUTTON_Y, 300ms);  // nothing
  step("unplug", 300ms);
  step("plug", 1000ms);  // a busy window may take a moment to open it again
  press(SDL_CONTROLLER_BUTTON_A, 300ms);
  press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 300ms);
  press(SDL_CONTROLLER_BUTTON_BACK, 1500ms);  // the game ends
  bool ended = false;
  for (int tries = 0; tries < 4 && !(ended = game_.wait_for_exit(1s)); ++tries) press(SDL_CONTROLLER_BUTTON_BACK, 0ms);
  ASSERT_TRUE(ended || game_.wait_for_exit(kPatience / 1s * 1s)) << slurp(dir_ / "stderr");
  EXPECT_EQ(game_.status, 0) << slurp(dir_ / "stderr");
  Replay replay;
  std::string error;
  ASSERT_TRUE(parse_replay(slurp(last_replay()), replay, &error)) << error;
  std::string keys;
  for (const ScriptedKey& key : replay.keys) keys += (keys.empty() ? "" : " ") + key_name(key);
  EXPECT_EQ(keys.substr(0, 22), "Space Space 1 3 5 Esc ") << keys;  // then Esc until the program leaves
  EXPECT_EQ(keys.find_first_not_of("Esc ", 22), std::string::npos) << keys;
  expect_headless_replay_matches(last_replay());
}

// Started a moment before the clock's seconds change, the calibration is at its shortest;
// the replay keeps the start to the microsecond and plays it back the same.
TEST_F(WindowTest, AReplayStartedJustBeforeASecondChangesIsExact) {
  const char* faketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";
  if (!fs::exists(faketime) || !fs::exists(dir_ / "all.bmp")) GTEST_SKIP() << "no libfaketime or no pictures";
  start_game({std::string("LD_PRELOAD=") + faketime, "FAKETIME=@2026-12-12 11:59:59.97", "FAKETIME_DONT_FAKE_MONOTONIC=1",
              "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
  ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
  key("F12");
  key("Escape");
  ASSERT_TRUE(game_.wait_for_exit(kPatience / 1s * 1s));
  EXPECT_EQ(game_.status, 0);
  Replay replay;
  std::string error;
  ASSERT_TRUE(parse_replay(slurp(last_replay()), replay, &error)) << error;
  EXPECT_EQ(replay.clock_start_seconds, 11u * 3600 + 59 * 60 + 59);
  EXPECT_GE(replay.clock_start_micros, 970'000u);
  expect_headless_replay_matches(last_replay());
}

// The replay window plays a replay at its pace: the viewer's game keys play no part, the
// window's own keys work, and at the replay's Leave the program leaves as it did. Esc ends
// a playback early.
TEST_F(WindowTest, TheReplayWindowShowsAReplayAsItWasPlayed) {
  if (!fs::exists(dir_ / "all.bmp")) GTEST_SKIP() << "no picture files";
  fs::path file = dir_ / "game.replay";
  std::ofstream(file) << "trelloquin replay 1\narguments\nspeed 40000\nclock 08:30:00.500000\n"
                         "3500 Space\n6100 Space\n7300 3\n7900 1\n8800 Leave\nend 8801\n";
  start_game({}, {TRELLOQUIN_REPLAY, file.string()});
  ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
  key("F12");
  key("x");  // the viewer's keys do not reach the program
  std::this_thread::sleep_for(3s);  // the line-up
  key("F12");
  key("2");
  ASSERT_TRUE(game_.wait_for_exit(kPatience / 1s * 1s)) << slurp(dir_ / "stderr");
  EXPECT_EQ(game_.status, 0);
  EXPECT_EQ(screenshots().size(), 2u) << slurp(dir_ / "stderr");
  expect_headless_replay_matches(file);
  EXPECT_FALSE(fs::exists(last_replay())) << "a playback is not a session of its own";

  start_game({}, {TRELLOQUIN_REPLAY, file.string()});
  std::this_thread::sleep_for(1s);
  key("Escape");
  ASSERT_TRUE(game_.wait_for_exit(kPatience / 1s * 1s));
  EXPECT_EQ(game_.status, 0);
  EXPECT_EQ(slurp(dir_ / "stdout"), "\r\nInitializing...\r\n");  // ended before any farewell
}

// F7 saves the replay so far and names it; a folder that cannot be written is one line on
// stderr, and the game plays on.
TEST_F(WindowTest, SavingAReplaySaysWhereOrWhyNot) {
  start_game();
  ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
  key("F7");
  fs::path saved;
  for (auto give_up = std::chrono::steady_clock::now() + kPatience; saved.empty() && std::chrono::steady_clock::now() < give_up;) {
    std::error_code none_yet;
    for (const auto& entry : fs::directory_iterator(dir_ / "state" / "trelloquin", none_yet)) {
      if (entry.path().extension() == ".replay") saved = entry.path();
    }
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(saved.empty());
  EXPECT_TRUE(stderr_says("replay saved as " + saved.string())) << slurp(dir_ / "stderr");
  leave_from_the_title();

  std::ofstream(dir_ / "not-a-folder") << "x";
  start_game({"XDG_STATE_HOME=" + (dir_ / "not-a-folder").string()});
  ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
  key("F7");
  leave_from_the_title();
  std::string err = slurp(dir_ / "stderr");
  EXPECT_NE(err.find("trelloquin: cannot save the replay: "), std::string::npos) << err;
  EXPECT_NE(err.find("trelloquin: cannot keep the replay: "), std::string::npos) << err;
}

// A replay that cannot be read is one line on stderr that names the line at fault, and
// status 2; the window never opens.
TEST(ReplayWindow, RefusesABadReplayInOneLine) {
  fs::path dir = fs::temp_directory_path() / ("trelloquin-bad-replay-" + std::to_string(getpid()));
  fs::create_directories(dir);
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"trelloquin replay 1\n2100 Space\n", "line 2: the replay stops before its end line"},
      {"trelloquin replay 7\nend 5\n", "line 1: replay format version '7' is not known"},
      {"trelloquin replay 1\nspeed 0\nend 5\n", "line 2: speed '0' is not a machine speed"},
  };
  for (const Case& c : cases) {
    std::ofstream(dir / "bad.replay") << c.text;
    Child child = spawn({TRELLOQUIN_REPLAY, (dir / "bad.replay").string()}, {"DISPLAY"}, dir, dir / "out", dir / "err");
    ASSERT_TRUE(child.wait_for_exit(kPatience / 1s * 1s));
    EXPECT_EQ(child.status, 2);
    std::string err = slurp(dir / "err");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
  }
  fs::remove_all(dir);
}

// The whole game's sound through SDL's file audio driver: tones at the pitches the
// headless machine logs for a game, at a moderate level.
TEST_F(WindowTest, GameSoundReachesTheAudioDevice) {
  if (!fs::exists(dir_ / "all.bmp") || !fs::exists(dir_ / "screen.bmp")) GTEST_SKIP() << "no picture files";
  fs::path audio = dir_ / "audio.raw";
  start_game({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio.string()});
  ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
  key("space");  // the line-up
  std::this_thread::sleep_for(3s);
  key("space");  // the game: characters rise with a rising tone
  std::this_thread::sleep_for(6s);
  ::kill(game_.pid, SIGTERM);  // the player leaves
  ASSERT_TRUE(game_.wait_for_exit(kPatience / 1s * 1s));
  EXPECT_EQ(game_.status, 0);

  std::string bytes = slurp(audio);
  std::vector<float> s(bytes.size() / sizeof(float));
  std::memcpy(s.data(), bytes.data(), s.size() * sizeof(float));
  ASSERT_GT(s.size(), 48000u * 5) << "the device got less than the run's length";
  float peak = 0;
  for (float x : s) peak = std::max(peak, std::abs(x));
  EXPECT_GT(peak, 0.1f);
  EXPECT_LT(peak, 0.4f);  // well below full scale, steps' overshoot included

  // the pitch of each 20 ms stretch of steady tone, against the game's own pitches
  HeadlessConfig config;
  config.directory = dir_;
  config.keys = {{3000, KeyStroke{' ', 0x39}}, {6000, KeyStroke{' ', 0x39}}};
  config.until_ms = 30000;
  config.autoplay_ms = 400;
  std::vector<double> pitches;
  for (const std::string& line : run_headless(config).sound_log) {
    if (line.find(" on ") != std::string::npos) pitches.push_back(std::stod(line.substr(line.find(" on ") + 4)));
  }
  ASSERT_FALSE(pitches.empty());
  int stretches = 0, matching = 0;
  for (std::size_t at = 0; at + 960 <= s.size(); at += 960) {
    double first = -1, last = -1;
    int crossings = 0;
    bool steady = true;
    for (std::size_t i = at + 1; i < at + 960; ++i) {
      if (std::abs(s[i]) < 0.01f && std::abs(s[i - 1]) < 0.01f) steady = false;
      if (s[i - 1] < 0 && s[i] >= 0) {
        double t = static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
        if (first < 0) first = t;
        last = t;
        ++crossings;
      }
    }
    if (!steady || crossings < 4) continue;
    double hz = (crossings - 1) * 48000.0 / (last - first);
    ++stretches;
    if (std::any_of(pitches.begin(), pitches.end(), [&](double p) { return std::abs(hz - p) < p * 0.02; })) ++matching;
  }
  ASSERT_GT(stretches, 5);
  EXPECT_GT(matching, stretches * 8 / 10) << matching << " of " << stretches;
}


// The volume the settings remember sets the speaker's level (35 of 100: a quarter of the
// default's), and F8 silences it at once.
TEST_F(WindowTest, VolumeAndMuteReachTheSound) {
  if (!fs::exists(dir_ / "all.bmp") || !fs::exists(dir_ / "screen.bmp")) GTEST_SKIP() << "no picture files";
  write_settings("volume = 35\n");
  fs::path audio = dir_ / "audio.raw";
  start_game({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio.string()});
  ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
  key("space");
  std::this_thread::sleep_for(3s);
  key("space");  // the game: tones as the characters rise
  std::this_thread::sleep_for(5s);
  key("F8");
  std::this_thread::sleep_for(2s);
  ::kill(game_.pid, SIGTERM);
  ASSERT_TRUE(game_.wait_for_exit(kPatience / 1s * 1s));
  EXPECT_EQ(game_.status, 0);

  std::string bytes = slurp(audio);
  std::vector<float> s(bytes.size() / sizeof(float));
  std::memcpy(s.data(), bytes.data(), s.size() * sizeof(float));
  ASSERT_GT(s.size(), 48000u * 8);
  float loud = 0, muted = 0;
  for (std::size_t i = 0; i < s.size() - 48000; ++i) loud = std::max(loud, std::abs(s[i]));
  for (std::size_t i = s.size() - 48000; i < s.size(); ++i) muted = std::max(muted, std::abs(s[i]));
  EXPECT_GT(loud, 0.025f);  // the default's peak, about 0.2, times 0.25
  EXPECT_LT(loud, 0.1f);
  EXPECT_LT(muted, 1e-4f) << "sound after F8";
}

// ---- the window's files and signals, as an attacker or a careless user meets them ----

const char* const kFaketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";

// The clock stopped at 2026-12-13 12:00:00: every file a game dates is dated that second.
std::vector<std::string> stopped_clock() {
  return {std::string("LD_PRELOAD=") + kFaketime, "FAKETIME=2026-12-13 12:00:00", "FAKETIME_DONT_FAKE_MONOTONIC=1",
          "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
}

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// Links planted at the names the game writes, pointing outside, and a second game in the same
// folders saving in the same second: no link's target changes, and each game names the file
// it wrote, which holds its own picture or replay.
TEST_F(WindowTest, PlantedLinksAndASecondGameInTheSameSecondTakeNothing) {
  if (!fs::exists(kFaketime) || !fs::exists(dir_ / "all.bmp")) GTEST_SKIP() << "no libfaketime or no pictures";
  fs::path precious = dir_ / "elsewhere" / "precious";
  fs::create_directories(precious.parent_path());
  std::ofstream(precious) << "precious\n";
  fs::path state = dir_ / "state" / "trelloquin", config = dir_ / "config" / "trelloquin";
  fs::create_directories(state);
  fs::create_directories(config);
  const fs::path links[] = {dir_ / "trelloquin-20261213-120000.png", dir_ / ".trelloquin-20261213-120000.png.part",
                            dir_ / ".trelloquin-20261213-120000-2.png.part", state / "trelloquin-20261213-120000.replay",
                            state / "last.replay", config / "settings.ini"};
  for (const fs::path& link : links) fs::create_symlink(precious, link);

  start_game(stopped_clock());
  ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
  Child first = game_;
  std::string first_window = window_;
  struct Ender {
    Child& child;
    ~Ender() { child.kill_now(); }
  } ender{first};
  output_suffix_ = "-second";
  start_game(stopped_clock());  // over the first one, which stays at its title
  ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
  key("space");  // the second game goes on to the line-up
  std::this_thread::sleep_for(2500ms);
  std::string second_window = window_;
  for (const char* name : {"F12", "F7"}) {
    for (const std::string& w : {first_window, second_window}) {
      window_ = w;
      key(name);
    }
  }
  window_ = first_window;
  key("F10");  // a setting to save
  std::this_thread::sleep_for(1s);
  for (const std::string& w : {first_window, second_window}) {
    window_ = w;
    key("Escape");
  }
  ASSERT_TRUE(game_.wait_for_exit(kPatience / 1s * 1s));
  ASSERT_TRUE(first.wait_for_exit(kPatience / 1s * 1s));

  EXPECT_EQ(slurp(precious), "precious\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(precious.parent_path()), fs::directory_iterator{}), 1);
  EXPECT_TRUE(fs::is_symlink(links[0]) && fs::is_symlink(links[3])) << "a dated name taken by a link is passed over";
  for (const fs::path& replaced : {state / "last.replay", config / "settings.ini"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(replaced))) << replaced;
  }
  fs::path shots[2], replays[2];
  for (int game = 0; game < 2; ++game) {
    output_suffix_ = game == 0 ? "" : "-second";
    shots[game] = named_after("screenshot saved as ");
    replays[game] = named_after("replay saved as ");
    ASSERT_FALSE(shots[game].empty() || replays[game].empty()) << slurp(dir_ / ("stderr" + output_suffix_));
  }
  EXPECT_NE(shots[0], shots[1]);
  EXPECT_NE(replays[0], replays[1]);
  Picture first_shot, second_shot;
  std::string error;
  ASSERT_TRUE(read_png(shots[0], first_shot, &error)) << error;
  ASSERT_TRUE(read_png(shots[1], second_shot, &error)) << error;
  EXPECT_LT(worst_cell_difference(first_shot, expected().title), 24) << "the first game's title";
  EXPECT_GT(worst_cell_difference(second_shot, expected().title), 24) << "the second game's line-up";
  Replay first_replay, second_replay;
  ASSERT_TRUE(parse_replay(slurp(replays[0]), first_replay, &error)) << error;
  ASSERT_TRUE(parse_replay(slurp(replays[1]), second_replay, &error)) << error;
  EXPECT_TRUE(first_replay.keys.empty());
  EXPECT_FALSE(second_replay.keys.empty()) << "the second game's Space";
}

// stdout a closed pipe or a full disk, or the terminal hanging up: the session ends as the
// player leaving does, with its replay and a setting changed a moment before kept. Output
// that could not be written is one line on stderr, and status 74.
TEST_F(WindowTest, AClosedOutputOrAHangUpLosesNothing) {
  int unread[2];
  ASSERT_EQ(pipe(unread), 0);
  close(unread[0]);  // a pipe nobody reads: `trelloquin | true`
  struct Case {
    const char* name;
    fs::path stdout_to;
    int signal;  // sent instead of Esc; 0 for none
    int status;
    const char* last_line;  // how stderr ends; null for no line
  };
  const Case cases[] = {
      {"a closed pipe", "/dev/fd/" + std::to_string(unread[1]), 0, 74,
       "trelloquin: the program's output could not be written: Broken pipe"},
      {"a full disk", "/dev/full", 0, 74, "trelloquin: the program's output could not be written: No space left on device"},
      {"a hang-up", "", SIGHUP, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "config");
    fs::remove_all(dir_ / "state");
    stdout_to_ = c.stdout_to;
    start_game();
    ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
    key("F10");  // volume 80, saved half a second later: the session ends before
    if (c.signal != 0) {
      ::kill(game_.pid, c.signal);
    } else {
      key("Escape");
    }
    ASSERT_TRUE(game_.wait_for_exit(kPatience / 1s * 1s));
    EXPECT_EQ(game_.status, c.status) << slurp(dir_ / "stderr");
    std::vector<std::string> lines = stderr_lines();
    if (c.last_line == nullptr) {
      EXPECT_TRUE(lines.empty()) << slurp(dir_ / "stderr");
      EXPECT_EQ(slurp(dir_ / "stdout"), expected().farewell_output);
    } else {
      ASSERT_EQ(lines.size(), 1u) << slurp(dir_ / "stderr");
      EXPECT_EQ(lines.back(), c.last_line);
    }
    EXPECT_NE(slurp(settings_path()).find("volume = 80\n"), std::string::npos) << slurp(settings_path());
    Replay replay;
    std::string error;
    EXPECT_TRUE(parse_replay(slurp(last_replay()), replay, &error)) << error;
    window_.clear();
  }
  close(unread[1]);
}

// The settings folder full when a setting changes: one line on stderr, the game plays on, and
// the setting is saved once there is room again, at the next change or at the end.
TEST_F(WindowTest, ASettingThatCouldNotBeSavedIsSavedOnceThereIsRoom) {
  fs::path config = dir_ / "config";
  fs::create_directories(config);
  std::string mount = "mount -t tmpfs -o size=64k tmpfs " + config.string() + " >/dev/null 2>&1";
  if (geteuid() != 0 || std::system(mount.c_str()) != 0) GTEST_SKIP() << "no small file system can be mounted here";
  struct Unmounter {
    fs::path at;
    ~Unmounter() { std::system(("umount " + at.string()).c_str()); }
  } unmounter{config};
  for (bool another_change : {true, false}) {
    SCOPED_TRACE(another_change ? "saved at the next change" : "saved at the end");
    fs::remove_all(config / "trelloquin");
    fs::create_directories(config / "trelloquin");
    {
      std::ofstream filler(config / "filler", std::ios::binary);
      std::string block(4096, 'f');
      while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
      }
    }
    start_game();
    ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
    key("F10");  // volume 80: no room for it
    bool said = false;
    for (auto give_up = std::chrono::steady_clock::now() + kPatience; !said && std::chrono::steady_clock::now() < give_up;) {
      said = slurp(dir_ / "stderr").find("trelloquin: cannot save the settings: ") != std::string::npos;
      std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(said) << slurp(dir_ / "stderr");
    EXPECT_NE(slurp(dir_ / "stderr").find("No space left on device"), std::string::npos) << slurp(dir_ / "stderr");
    fs::remove(config / "filler");
    if (another_change) {
      key("F10");
      EXPECT_TRUE(settings_say("volume = 90")) << slurp(dir_ / "stderr");
    }
    leave_from_the_title();
    EXPECT_TRUE(settings_say(another_change ? "volume = 90" : "volume = 80")) << slurp(dir_ / "stderr");
    EXPECT_EQ(stderr_lines().size(), 1u) << slurp(dir_ / "stderr");
    window_.clear();
  }
}

// A window made smaller or larger than the game ever makes it (by something that ignores its
// size hints): the settings keep a size the game reads back; a window larger than any display
// is asked back to the desktop's size, and the picture comes back.
TEST_F(WindowTest, AWindowResizedPastTheLimitsSavesASizeItReads) {
  start_game();
  ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
  x_command(display_, "xdotool windowsize " + window_ + " 100 50");
  EXPECT_TRUE(settings_say("width = 320") && settings_say("height = 240")) << slurp(settings_path());
  x_command(display_, "xdotool windowsize " + window_ + " 20000 20000");
  EXPECT_TRUE(settings_say("width = 1280") && settings_say("height = 1024")) << slurp(settings_path());
  std::string geometry = x_command(display_, "xdotool getwindowgeometry " + window_);
  EXPECT_NE(geometry.find("1280x1024"), std::string::npos) << geometry;
  x_command(display_, "xdotool windowmove " + window_ + " 0 0");  // all of it on the screen
  EXPECT_LT(wait_for_title(0, 32, 1280, 960), 24);
  leave_from_the_title();
  SettingsRead read = load_settings(settings_path());
  EXPECT_TRUE(read.problems.empty()) << read.problems.front();
  EXPECT_EQ(read.settings.width, 1280);
}

// What a game killed while it wrote left behind is removed at the next start, in every folder
// the game writes to, once it is a few minutes old; nothing else is.
TEST_F(WindowTest, StaleTemporaryFilesAreRemovedAtStart) {
  fs::path precious = dir_ / "precious";
  std::ofstream(precious) << "precious\n";
  const fs::path folders[] = {dir_, dir_ / "state" / "trelloquin", dir_ / "config" / "trelloquin"};
  struct Plant {
    const char* name;
    bool old;
    bool link;
    bool removed;
  };
  const Plant plants[] = {
      {".trelloquin-Ab3dE6gH9j.part", true, false, true},     {".settings.ini.a1B2c3", true, false, true},
      {".last.replay.Zz09yY", true, false, true},             {".trelloquin-20261213-115959.png.part", true, false, true},
      {".trelloquin-Ab3dE6gH9k.part", false, false, false},   {".trelloquin-Ab3dE6gH9l.part", true, true, false},
      {"trelloquin-20261213-115959.png", true, false, false},
  };
  for (const fs::path& folder : folders) {
    fs::create_directories(folder);
    for (const Plant& p : plants) {
      fs::path path = folder / p.name;
      if (p.link) {
        fs::create_symlink(precious, path);
      } else {
        std::ofstream(path) << "x";
      }
      if (p.old) {
        timespec times[2] = {{time(nullptr) - 600, 0}, {time(nullptr) - 600, 0}};
        utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
      }
    }
  }
  start_game();
  ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
  leave_from_the_title();
  for (const fs::path& folder : folders) {
    for (const Plant& p : plants) EXPECT_EQ(fs::exists(fs::symlink_status(folder / p.name)), !p.removed) << folder / p.name;
  }
  EXPECT_EQ(slurp(precious), "precious\n");
}

// New files follow the umask; a settings file or last replay that the player made private
// stays so when the game writes it anew.
TEST_F(WindowTest, FilesFollowTheUmaskAndKeepThePlayersPermissions) {
  struct Case {
    mode_t umask_value;
    int settings_before, replay_before;  // -1: none
    mode_t settings_after, replay_after, new_files;
  };
  const Case cases[] = {{077, -1, -1, 0600, 0600, 0600}, {022, 0600, 0640, 0600, 0640, 0644}};
  for (const Case& c : cases) {
    SCOPED_TRACE("umask " + std::to_string(c.umask_value));
    fs::remove_all(dir_ / "config");
    fs::remove_all(dir_ / "state");
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().extension() == ".png") fs::remove(entry.path());
    }
    if (c.settings_before >= 0) {
      write_settings("volume = 30\n");
      fs::permissions(settings_path(), static_cast<fs::perms>(c.settings_before));
    }
    if (c.replay_before >= 0) {
      fs::create_directories(last_replay().parent_path());
      std::ofstream(last_replay()) << "old";
      fs::permissions(last_replay(), static_cast<fs::perms>(c.replay_before));
    }
    mode_t old_umask = umask(c.umask_value);
    start_game();
    umask(old_umask);
    ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
    key("F10");
    key("F12");
    key("F7");
    std::this_thread::sleep_for(1s);
    leave_from_the_title();
    EXPECT_EQ(mode_of(settings_path()), c.settings_after);
    EXPECT_EQ(mode_of(last_replay()), c.replay_after);
    EXPECT_EQ(mode_of(named_after("screenshot saved as ")), c.new_files);
    EXPECT_EQ(mode_of(named_after("replay saved as ")), c.new_files);
    window_.clear();
  }
}

// A game killed a moment after F12, again and again: every screenshot it left is whole, what
// else it left is one of its temporary files, and the next game removes those once they are
// a few minutes old.
TEST_F(WindowTest, AGameKilledWhileItSavesLeavesNoHalfFile) {
  // killed from before the picture is made to after it is kept (which takes a while on a busy
  // machine)
  for (int delay_ms : {50, 250, 450, 700, 1000, 1500}) {
    start_game();
    ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
    key("F12");
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    game_.kill_now();
    window_.clear();
  }
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("trelloquin-", 0) == 0) {
      Picture png;
      std::string error;
      EXPECT_TRUE(read_png(entry.path(), png, &error)) << name << ": " << error;
      EXPECT_EQ(png.width * 3, png.height * 4) << name;
    } else if (name[0] == '.') {
      EXPECT_TRUE(is_temporary_name(name)) << name;
      timespec times[2] = {{time(nullptr) - 600, 0}, {time(nullptr) - 600, 0}};
      utimensat(AT_FDCWD, entry.path().c_str(), times, 0);
      left.push_back(entry.path());
    }
  }
  start_game();
  ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
  leave_from_the_title();
  for (const fs::path& path : left) EXPECT_FALSE(fs::exists(path)) << path;
}

}  // namespace
