/* Stands in for trelloquin-video.exe beside the game in the window's test: writes how it was
   started (its arguments, its priority class) to video-maker.txt in the current folder, says
   on stderr why it made nothing, and ends with status 1.
     video-maker-stand-in.exe REPLAY VIDEO  */
#include <windows.h>
#include <stdio.h>

int wmain(int argc, wchar_t** argv) {
  FILE* out = _wfopen(L"video-maker.txt", L"wb");
  if (out == NULL) return 2;
  for (int i = 1; i < argc; ++i) {
    char text[4096];
    WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, text, sizeof text, NULL, NULL);
    fprintf(out, "argument %s\n", text);
  }
  fprintf(out, "priority %lx\n", (unsigned long)GetPriorityClass(GetCurrentProcess()));
  fclose(out);
  fputs("trelloquin-video: a stand-in makes no videos\n", stderr);
  return 1;
}
