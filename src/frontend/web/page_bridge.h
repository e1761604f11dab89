// The page's side of the web host: the few calls into the page's JavaScript (page.js
// supplies them on the Module object). Only the web host calls these.
#pragma once

#include <cstdint>

namespace trelloquin::page {

double now_ms();  // the page's clock: performance.now(), in milliseconds
double next_frame_ms();  // when the browser draws its next frame, on the page's clock
// Yields to the browser for `ms` milliseconds (at once for 0), or until the animation frame
// nearest that with `at_frame`; less when a key or tap arrives. Returns true when the page
// was hidden meanwhile (emulated time stood still).
bool sleep(double ms, bool at_frame);
// Rows first_row .. first_row + rows - 1 of the width x height picture (4 bytes a pixel)
// changed; `shot` asks the page to keep a copy for a scripted run.
void present(const std::uint8_t* rgba, int width, int height, int first_row, int rows, double emu_ms, bool shot);
void write_stdout(const char* bytes, int size);
// The speaker changes at `due_ms` on the page's clock (negative: a scripted run, no sound);
// `log_line` is the change as the headless machine logs it.
void speaker(double due_ms, bool on, double frequency_hz, const char* log_line);
// A key from the page reached the program at emulated millisecond `emu_ms`.
void typed(double emu_ms, int ascii, int scan);

}  // namespace trelloquin::page
