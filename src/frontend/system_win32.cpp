// The system seam on Windows. Every name goes through the wide-character calls, so that a
// user called "Zoë" or a folder "My Games" are what they are.
#include <windows.h>
#include <shlobj.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "frontend/path_text.h"
#include "frontend/system.h"

namespace trelloquin {

namespace {

std::atomic<bool> stop_asked{false};

// Once the session is asked to end from outside, the process is ended soon after the
// handler that heard it returns; it waits there until the farewell and the replay are
// written (the process's own end ends the wait), at most this long.
constexpr DWORD kHoldForTheFarewellMs = 10000;

// Ctrl+C, Ctrl+Break, the console closed, the user logging off, Windows shutting down: the
// player leaves as on Esc. The handler runs on a thread of its own.
BOOL WINAPI on_console_event(DWORD event) {
  stop_asked.store(true);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    Sleep(kHoldForTheFarewellMs);
  }
  return TRUE;
}

// Windows ending the session (shutting down, restarting, the user logging off) tells every
// top-level window, a console or not: first whether it may (it may), then that it does.
LRESULT CALLBACK on_session_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_QUERYENDSESSION) return TRUE;
  if (message == WM_ENDSESSION) {
    if (wparam != FALSE) {  // it does end
      stop_asked.store(true);
      Sleep(kHoldForTheFarewellMs);
    }
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// A hidden top-level window of its own, on a thread of its own, hears the session's end
// whether the game's window is open yet, busy or gone.
void watch_session_end() {
  std::thread([] {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW type{};
    type.lpfnWndProc = on_session_message;
    type.hInstance = instance;
    type.lpszClassName = L"TrelloquinSessionEnd";
    if (RegisterClassW(&type) == 0) return;
    HWND window =
        CreateWindowExW(0, type.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  }).detach();
}

// A known folder of the user's with "Trelloquin" below it (Windows names its folders so);
// empty when Windows does not say.
std::filesystem::path known_folder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path != nullptr && path[0] != L'\0') {
    folder = std::filesystem::path(path) / L"Trelloquin";
  }
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

// Settings in %APPDATA%\Trelloquin (they roam with the user), replays in
// %LOCALAPPDATA%\Trelloquin (they stay on the machine).
std::filesystem::path config_folder() { return known_folder(FOLDERID_RoamingAppData); }

std::filesystem::path state_folder() { return known_folder(FOLDERID_LocalAppData); }

std::optional<std::string> environment_variable(const char* name) {
  std::wstring wide_name(name, name + std::strlen(name));  // the game's names are ASCII
  const wchar_t* value = _wgetenv(wide_name.c_str());
  if (value == nullptr) return std::nullopt;
  return path_text(std::filesystem::path(value));
}

std::filesystem::path executable_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);  // cut short: a longer buffer
  }
}

void catch_stop_requests() {
  SetConsoleCtrlHandler(on_console_event, TRUE);
  watch_session_end();
}

void request_stop() { stop_asked.store(true); }

bool stop_requested() { return stop_asked.load(); }

QuietStderr::QuietStderr() {
  std::fflush(stderr);
  saved_ = _dup(_fileno(stderr));
  int null = _open("NUL", _O_WRONLY);
  if (saved_ >= 0 && null >= 0) _dup2(null, _fileno(stderr));
  if (null >= 0) _close(null);
}

QuietStderr::~QuietStderr() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  _dup2(saved_, _fileno(stderr));
  _close(saved_);
}

LocalTime local_time() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  LocalTime time;
  time.year = now.wYear;
  time.month = now.wMonth;
  time.day = now.wDay;
  time.hour = now.wHour;
  time.minute = now.wMinute;
  time.second = now.wSecond;
  time.micros = static_cast<std::uint32_t>(now.wMilliseconds) * 1000;
  return time;
}

}  // namespace trelloquin
