// The real window under a virtual X server: what a player sees, and the ways out.
// Needs Xvfb, xdotool and ImageMagick's import; skipped where they are missing.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frontend/headless/headless.h"
#include "frontend/png_image.h"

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

  void start_game(std::vector<std::string> env = {}) {
    env.push_back("DISPLAY=" + display_);
    env.push_back("WAYLAND_DISPLAY");
    env.push_back("SDL_VIDEODRIVER=x11");
    env.push_back("LSAN_OPTIONS=print_suppressions=0:suppressions=" TRELLOQUIN_LSAN_SUPPRESSIONS);
    if (std::none_of(env.begin(), env.end(), [](const std::string& e) { return e.rfind("SDL_AUDIODRIVER", 0) == 0; })) {
      env.push_back("SDL_AUDIODRIVER=dummy");
    }
    game_ = spawn({TRELLOQUIN_WINDOW}, env, dir_, dir_ / "stdout", dir_ / "stderr");
    auto give_up = std::chrono::steady_clock::now() + kPatience;
    while (window_.empty() && std::chrono::steady_clock::now() < give_up) {
      // only a window on screen: SDL may make and drop a hidden one while it sets up
      std::string found = x_command(display_, "xdotool search --onlyvisible --name '^Trelloquin$'");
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

  fs::path dir_;
  Child x_server_;
  Child game_;
  std::string display_;
  std::string window_;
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
  EXPECT_NE(slurp(dir_ / "stderr").find(saved.filename().string()), std::string::npos);
  EXPECT_TRUE(game_.pid > 0 && waitpid(game_.pid, nullptr, WNOHANG) == 0) << "F12 must not reach the program";
}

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
// one that shows nothing), and with the X driver asked for by name.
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
    EXPECT_EQ(slurp(dir_ / "stdout"), "") << driver;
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
// TRELLOQUIN_PICTURES names; a name that is no folder is "cannot open", status 5, and a
// line on stderr that says why.
TEST_F(WindowTest, PicturesComeFromTheFolderTheVariableNames) {
  if (!fs::exists(dir_ / "all.bmp")) GTEST_SKIP() << "no picture files";
  fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directories(elsewhere);
  for (const char* picture : {"all.bmp", "screen.bmp"}) fs::rename(dir_ / picture, elsewhere / picture);
  struct Case {
    std::string folder;
    int status;
    std::string output_end;
  };
  const Case cases[] = {{elsewhere.string(), 0, "Thanks for playing!!\r\n\r\n"}, {"/no/such/folder", 5, "cannot open"}};
  for (const Case& c : cases) {
    start_game({"TRELLOQUIN_PICTURES=" + c.folder});
    ASSERT_LT(wait_for_title(0, 0, 960, 720), 24);
    key("space");  // the line-up loads the pictures
    std::this_thread::sleep_for(2s);
    key("Escape");
    ASSERT_TRUE(game_.wait_for_exit(kPatience / 1s * 1s)) << c.folder;
    EXPECT_EQ(game_.status, c.status) << c.folder;
    std::string out = slurp(dir_ / "stdout"), err = slurp(dir_ / "stderr");
    EXPECT_TRUE(out.size() >= c.output_end.size() && out.ends_with(c.output_end)) << c.folder << ": " << out;
    EXPECT_EQ(err.find("TRELLOQUIN_PICTURES names no folder") != std::string::npos, c.status == 5) << err;
    window_.clear();
  }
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

}  // namespace
