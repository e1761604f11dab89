// How every Windows program of the game starts, around its own main (renamed trelloquin_main
// when built for Windows): its arguments in UTF-8, read from the wide-character command line
// (the C runtime's own would be in the code page, losing letters), and its output in binary,
// so that its "\r\n" stays as it is and the bytes are those of the Linux build.
//
// The window programs (built with TRELLOQUIN_WINDOW_PROGRAM) are Windows programs without a
// console of their own: double-clicked, they open none. Started from cmd or PowerShell they
// write their report into that console; with their output taken elsewhere (a pipe, a file)
// they keep it. Double-clicked, nobody can see what they write, so a failure that ends them
// (pictures that cannot be opened, no window) is shown in a message box as well, as the one
// line they would have written last.
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#undef main  // the program's own is trelloquin_main; this is the one Windows starts
int trelloquin_main(int argc, char** argv);

namespace {

std::string utf8(const wchar_t* text) {
  int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
  out.pop_back();  // the terminating zero
  return out;
}

// The arguments as Windows keeps them, in UTF-8; the runtime's own should Windows not say.
std::vector<std::string> utf8_arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

#ifdef TRELLOQUIN_WINDOW_PROGRAM

bool has_output(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// Points `stream` (stdout or stderr, descriptor `fd`) at `path`. A program started without
// standard handles (double-clicked) has both streams unopened, and some C runtimes (Wine's)
// will not reopen a stream that was never open; so the descriptor is set first and the
// stream given it as the runtime gives its own at the start.
bool point_at(std::FILE* stream, int fd, DWORD which, const wchar_t* path) {
  int file = _wopen(path, _O_WRONLY | _O_BINARY);
  if (file < 0) return false;
  bool moved = _dup2(file, fd) == 0;
  _close(file);
  if (!moved) return false;
  SetStdHandle(which, reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
  stream->_file = fd;
  stream->_flag = _IOWRT;
  stream->_ptr = stream->_base = nullptr;
  stream->_cnt = 0;
  if (stream == stderr) std::setvbuf(stream, nullptr, _IONBF, 0);
  return true;
}

// stdout or stderr into a temporary file, to be read at the end; its path, empty if it failed.
std::wstring capture(std::FILE* stream, int fd, DWORD which) {
  wchar_t folder[MAX_PATH + 1], path[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"tq", 0, path) == 0) return {};
  if (!point_at(stream, fd, which, path)) {
    DeleteFileW(path);
    return {};
  }
  return path;
}

// The last line of a captured file that has any letters, and the file removed.
std::string last_line(const std::wstring& path) {
  std::string last;
  if (path.empty()) return last;
  if (std::FILE* file = _wfopen(path.c_str(), L"rb")) {
    std::string line;
    for (int c; (c = std::fgetc(file)) != EOF;) {
      if (c == '\n' || c == '\r') {
        if (line.find_first_not_of(' ') != std::string::npos) last = line;
        line.clear();
      } else {
        line += static_cast<char>(c);
      }
    }
    if (line.find_first_not_of(' ') != std::string::npos) last = line;
    std::fclose(file);
  }
  DeleteFileW(path.c_str());
  return last;
}

// The line is UTF-8, as everything the program writes.
void show_failure(const std::string& line) {
  int length = MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, text.data(), length);
  MessageBoxW(nullptr, text.c_str(), L"Trelloquin", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// The statuses that end a session before a player has played: what the player should be told.
bool is_failure(int status) { return status == 2 || status == 5 || status == 69 || status == 70; }

#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef TRELLOQUIN_WINDOW_PROGRAM
  std::wstring out_file, error_file;
  if (!has_output(STD_OUTPUT_HANDLE) && !has_output(STD_ERROR_HANDLE)) {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
      point_at(stdout, 1, STD_OUTPUT_HANDLE, L"CONOUT$");
      point_at(stderr, 2, STD_ERROR_HANDLE, L"CONOUT$");
    } else {
      out_file = capture(stdout, 1, STD_OUTPUT_HANDLE);
      error_file = capture(stderr, 2, STD_ERROR_HANDLE);
    }
  }
#endif
  _setmode(_fileno(stdout), _O_BINARY);
  std::vector<std::string> arguments = utf8_arguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  int status = trelloquin_main(static_cast<int>(arguments.size()), pointers.data());
#ifdef TRELLOQUIN_WINDOW_PROGRAM
  std::fflush(stdout);
  std::fflush(stderr);
  if (!out_file.empty() || !error_file.empty()) {
    std::fclose(stdout);
    std::fclose(stderr);
    // pictures that cannot be opened are the program's own line ("cannot open"); the rest
    // are the window's, on stderr
    std::string error_line = last_line(error_file), out_line = last_line(out_file);
    std::string line = status == 5 ? out_line : error_line;
    if (line.empty()) line = status == 5 ? error_line : out_line;
    if (is_failure(status) && !line.empty()) show_failure(line);
  }
#endif
  return status;
}
