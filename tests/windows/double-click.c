/* Starts a program as Explorer does on a double-click: no console, and no standard input,
   output or error at all. Waits for it and ends with its exit status.
     double-click.exe PROGRAM [ARGUMENTS]  */
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR command_line, int show) {
  (void)instance;
  (void)previous;
  (void)show;
  STARTUPINFOW start = {sizeof start};
  start.dwFlags = STARTF_USESTDHANDLES; /* all three left empty */
  PROCESS_INFORMATION process;
  if (!CreateProcessW(NULL, command_line, NULL, NULL, FALSE, 0, NULL, NULL, &start, &process)) return 126;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  return (int)status;
}
