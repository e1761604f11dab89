// Helper programs on Windows: NAME.exe beside this executable (the zip is unpacked as one
// folder; PATH and the current folder are not searched), started with CreateProcessW, no
// shell and no console window, below normal priority, with its arguments quoted as the C
// runtime splits them again and only its three standard handles passed on.
#include <windows.h>

#include <cstdint>
#include <memory>

#include "frontend/helper_program.h"
#include "frontend/path_text.h"
#include "frontend/system.h"

namespace trelloquin {

namespace {

// One argument as CommandLineToArgvW and the C runtime read it back: in double quotes, a
// quote escaped, and the backslashes before a quote (or the closing one) doubled.
void append_quoted(std::wstring& line, const std::wstring& argument) {
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// Windows's words for an error code, as one line of UTF-8.
std::string system_message(DWORD code) {
  wchar_t* text = nullptr;
  DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = length > 0 && text != nullptr ? std::wstring(text, length) : L"";
  LocalFree(text);
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L'.')) words.pop_back();
  if (words.empty()) return "Windows error " + std::to_string(code);
  return path_text(std::filesystem::path(words));
}

struct HandleCloser {
  void operator()(void* handle) const {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

}  // namespace

std::filesystem::path find_helper_program(std::string_view name) {
  std::filesystem::path self = executable_path();
  if (self.empty()) return {};
  std::filesystem::path beside = self.parent_path() / path_from_text(std::string(name) + ".exe");
  std::error_code error;
  return std::filesystem::is_regular_file(beside, error) ? beside : std::filesystem::path();
}

HelperOutcome run_helper_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                 int niceness) {
  HelperOutcome outcome;
  std::wstring line;
  append_quoted(line, program.wstring());
  for (const std::string& argument : arguments) {
    line += L' ';
    append_quoted(line, path_from_text(argument).wstring());
  }

  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherited, 0)) {
    outcome.err = system_message(GetLastError());
    return outcome;
  }
  Handle err_read(read_end), err_write(write_end);
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);  // the game's end stays the game's
  Handle nowhere(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                             OPEN_EXISTING, 0, nullptr));
  if (nowhere.get() == INVALID_HANDLE_VALUE) {
    outcome.err = system_message(GetLastError());
    return outcome;
  }

  // only these handles reach the helper, whatever else the game has open
  HANDLE passed[] = {nowhere.get(), write_end};
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::unique_ptr<std::uint8_t[]> storage(new std::uint8_t[size]);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.get());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
    outcome.err = system_message(GetLastError());
    return outcome;
  }
  UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, passed, sizeof passed, nullptr, nullptr);
  STARTUPINFOEXW start{};
  start.StartupInfo.cb = sizeof start;
  start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  start.StartupInfo.hStdInput = nowhere.get();
  start.StartupInfo.hStdOutput = nowhere.get();
  start.StartupInfo.hStdError = write_end;
  // started suspended, its priority set before it runs (not every Windows takes it from the
  // creation flags alone)
  DWORD flags = CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED;
  if (niceness > 0) flags |= BELOW_NORMAL_PRIORITY_CLASS;
  PROCESS_INFORMATION process{};
  BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                                &start.StartupInfo, &process);
  DWORD code = GetLastError();
  DeleteProcThreadAttributeList(attributes);
  err_write.reset();  // the helper's copy is the only one left: its end is the pipe's end
  if (!started) {
    outcome.err = system_message(code);
    return outcome;
  }
  Handle child(process.hProcess), thread(process.hThread);
  if (niceness > 0) SetPriorityClass(process.hProcess, BELOW_NORMAL_PRIORITY_CLASS);
  ResumeThread(process.hThread);
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    for (DWORD i = 0; i < got; ++i) {
      if (buffer[i] != '\r') outcome.err += buffer[i];  // its lines as the game's: "\n" alone
    }
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  if (GetExitCodeProcess(process.hProcess, &status)) outcome.status = static_cast<int>(status);
  return outcome;
}

}  // namespace trelloquin
