// The page bridge: each call is a line of JavaScript handing over to page.js.
#include "frontend/web/page_bridge.h"

#include <emscripten.h>

namespace {

// clang-format off
EM_JS(double, js_now_ms, (), { return performance.now(); });
// Module.nextFrame is supplied by the page and returns the time of the browser's next frame on the
// page's clock.
EM_JS(double, js_next_frame_ms, (), { return Module.nextFrame(); });
// An async import: the program's call stack is put aside while the page's promise settles, then
// taken up again. Booleans cross as 0 or 1 both ways, hence the at_frame ? 1 : 0 and the != 0 in
// sleep.
EM_ASYNC_JS(int, js_sleep, (double ms, int at_frame), { return await Module.pageSleep(ms, at_frame !== 0); });
// The whole width x height x 4 picture is passed as a view into the module's memory, not a copy;
// first_row and rows say which rows changed.
EM_JS(void, js_present, (const std::uint8_t* rgba, int width, int height, int first_row, int rows, double emu_ms, int shot), {
  Module.onPresent(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, first_row, rows, emu_ms, shot !== 0);
});
// slice copies the bytes, so the page may keep them after the buffer is reused; `size` bounds
// them, so no terminator is needed.
EM_JS(void, js_stdout, (const char* bytes, int size), { Module.onStdout(HEAPU8.slice(bytes, bytes + size)); });
// UTF8ToString reads up to a NUL, so `log_line` must be NUL-terminated.
EM_JS(void, js_speaker, (double due_ms, int on, double frequency_hz, const char* log_line), {
  Module.onSpeaker(due_ms, on !== 0, frequency_hz, UTF8ToString(log_line));
});
EM_JS(void, js_typed, (double emu_ms, int ascii, int scan), { Module.onTyped(emu_ms, ascii, scan); });
// clang-format on

}  // namespace

namespace trelloquin::page {

double now_ms() { return js_now_ms(); }
double next_frame_ms() { return js_next_frame_ms(); }
bool sleep(double ms, bool at_frame) { return js_sleep(ms, at_frame ? 1 : 0) != 0; }
void present(const std::uint8_t* rgba, int width, int height, int first_row, int rows, double emu_ms, bool shot) {
  js_present(rgba, width, height, first_row, rows, emu_ms, shot ? 1 : 0);
}
void write_stdout(const char* bytes, int size) { js_stdout(bytes, size); }
void speaker(double due_ms, bool on, double frequency_hz, const char* log_line) {
  js_speaker(due_ms, on ? 1 : 0, frequency_hz, log_line);
}
void typed(double emu_ms, int ascii, int scan) { js_typed(emu_ms, ascii, scan); }

}  // namespace trelloquin::page
