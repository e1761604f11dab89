// The window's settings: what a player chose and expects the window to remember (fullscreen,
// the window's size, the volume and mute, the pause while minimised), kept in a small INI
// file, $XDG_CONFIG_HOME/trelloquin/settings.ini (~/.config/trelloquin/settings.ini by
// default). The game's own command line is the program's, not these. No SDL here: the
// window keeps the settings, the tests and the fuzz target call the reader directly.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace trelloquin {

struct WindowSettings {
  static constexpr int kMinWidth = 320, kMinHeight = 240;  // the window's smallest size
  static constexpr int kMaxSide = 16384;  // no display is wider or taller
  static constexpr int kDefaultVolume = 70;  // the speaker at a moderate level
  static constexpr int kVolumeStep = 10;  // what one press of a volume key changes

  bool fullscreen = false;
  int width = 0;  // the window's size when it is not fullscreen; 0: the first size
  int height = 0;
  int volume = kDefaultVolume;  // 0-100
  bool mute = false;
  bool pause_when_minimised = true;  // emulated time stops while the window is out of sight

  bool operator==(const WindowSettings&) const = default;
};

// What a settings file's text says: every setting it could read, the defaults for the
// rest, and a short description of each thing it could not read.
struct SettingsRead {
  WindowSettings settings;
  std::vector<std::string> problems;
};

constexpr std::size_t kMaxSettingsBytes = 64 * 1024;  // a larger file is not read at all
constexpr std::size_t kMaxSettingsLine = 160;  // bytes; a longer line is not read (one problem)

// Reads the text of a settings file. Never fails: what cannot be read keeps its default.
SettingsRead parse_settings(std::string_view text);
// The text of a settings file that holds `settings`; parse_settings reads it back unchanged.
std::string format_settings(const WindowSettings& settings);

// The window's size as the settings file can hold it: each side within the sizes
// parse_settings reads (a window manager may make a window any size).
void fit_window_size(WindowSettings& settings);

// The speaker's gain for a volume of 0-100: 1 at the default volume, growing with the square
// of the volume (as loudness is heard), 0 for 0.
float volume_gain(int volume);

// The settings file's name in the user's config folder (config_folder in system.h).
constexpr const char* kSettingsFileName = "settings.ini";

// Reads the settings file. A missing file is the defaults, without a problem; a file that
// cannot be read, is a folder or another kind of file, is empty or is too large is the
// defaults with one problem. Never blocks on a FIFO or a device.
SettingsRead load_settings(const std::filesystem::path& path);

// Writes the settings file whole: a temporary file in the same folder, then renamed over it,
// so a reader (another game started at the same time) never sees half a file; a file there
// keeps its permissions, a new one follows the umask. Makes the folder when it is missing.
// On failure returns false and says why in *error.
bool save_settings(const std::filesystem::path& path, const WindowSettings& settings, std::string* error);

// One line for stderr about a settings file's problems (none for no problems).
std::string describe_settings_problems(const std::filesystem::path& path, const std::vector<std::string>& problems);

}  // namespace trelloquin
