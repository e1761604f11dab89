// The emulated PC: memory, ports, keyboard, BIOS video, DOS clock, files and console.
// Everything above this header (flow, timing, graphics, game) talks to the machine only
// through these services, in hardware words. The frontends drive it through PcHost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace trelloquin {

// ---- constants -------------------------------------------------------------

constexpr std::uint16_t kGraphicsSegment = 0xA000;  // mode 0x13 pixels, a byte each
constexpr std::uint16_t kColourTextSegment = 0xB800;  // mode 3 cells and mode 6 bits
constexpr std::uint16_t kFontSegment = 0xF000;  // the 8x8 font lies at F000:FA6E
constexpr std::uint16_t kFontOffset = 0xFA6E;
constexpr std::uint16_t kDataSegment = 0x1000;  // the program's own globals and buffers
constexpr int kKeyBufferSize = 15;  // keys the BIOS buffer holds before it drops more
constexpr int kDefaultReadingsPerSecond = 40000;  // clock readings per emulated second
constexpr int kCyclesPerReading = 5;  // one clock reading costs five polls' worth of time
constexpr int kCyclesPerPoll = 1;
constexpr std::uint32_t kTimerHz = 1193182;  // the timer's input clock

// Emulated time counts machine cycles: a keyboard poll costs one, a clock reading five.
// At the default speed a cycle is 5 microseconds.
using EmuTime = std::uint64_t;

// A key as the BIOS keeps it: its character (0 for keys without one) and its scan code.
struct KeyStroke {
  std::uint8_t ascii;
  std::uint8_t scan;
};

// Scan codes of the keys that carry no character.
namespace scan {
constexpr std::uint8_t kEsc = 0x01, kBackspace = 0x0E, kTab = 0x0F, kEnter = 0x1C, kSpace = 0x39;
constexpr std::uint8_t kF1 = 0x3B, kF10 = 0x44, kF11 = 0x85, kF12 = 0x86;
constexpr std::uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D;
constexpr std::uint8_t kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kIns = 0x52, kDel = 0x53;
constexpr std::uint8_t kCtrlLeft = 0x73, kCtrlRight = 0x74, kCtrlEnd = 0x75, kCtrlHome = 0x77;
}  // namespace scan

// What a host (the window or the headless machine) gives the PC and hears from it.
class PcHost {
 public:
  virtual ~PcHost() = default;
  // Emulated time has reached the deadline the host last returned; it may type keys,
  // show the display, sleep or stop the program (by throwing). Returns the next deadline.
  virtual EmuTime on_time(EmuTime now) = 0;
  // Console text written while a text mode is shown: the program's standard output.
  virtual void on_stdout(std::string_view bytes) = 0;
  // The speaker started (divisor of the timer's clock), changed pitch, or stopped.
  virtual void on_speaker(EmuTime now, bool on, std::uint32_t divisor) = 0;
};

struct PcConfig {
  PcHost* host = nullptr;
  std::filesystem::path directory = ".";  // where open_file looks
  std::uint32_t readings_per_second = kDefaultReadingsPerSecond;
  std::uint32_t clock_start_seconds = 12 * 3600;  // time of day at power-on, whole seconds
  std::uint32_t clock_start_micros = 0;  // and the fraction of its second, 0-999999
};

// Thrown by end_program; caught where the program was started.
struct ProgramEnd {
  int status;
};
// Thrown by a host from on_time: the player closed the window or the process was told to
// stop. The program then leaves as on Esc, with its farewell report.
struct PlayerLeaves {};
// Thrown by a host from on_time to stop the machine at once with this exit status.
struct MachineHalt {
  int status;
};

// What the video services keep current about the display (the first five fields),
// and what the graphics routines keep about the framebuffer (the rest).
struct DisplayState {
  std::uint8_t video_mode;  // BIOS mode in force: 3, 6 or 0x13
  std::int16_t text_columns;  // character columns the BIOS reports
  std::int16_t text_rows;  // rows of the text window: 25, fixed
  std::uint8_t display_page;  // active page, 0 after every switch
  std::uint8_t fill_attribute;  // 7 in the text modes, 0 in graphics
  std::uint16_t framebuffer_segment;  // 0xB800 in mode 6, 0xA000 in 0x13, 0 before
  std::int16_t last_row;  // last row an image may reach: 199 after a graphics switch
  std::uint16_t row_table[200];  // framebuffer offset of each screen row
};
extern DisplayState display;

// ---- the machine -----------------------------------------------------------

void pc_power_on(const PcConfig& config);  // fresh machine: memory cleared, text mode 3
void pc_detach_host();  // the machine keeps its state but calls no host any more
EmuTime pc_now();
std::uint64_t pc_cycles_per_second();
std::uint64_t pc_milliseconds(EmuTime t);  // whole emulated milliseconds at t
EmuTime pc_time_at_ms(std::uint64_t ms);  // the first cycle at or after that millisecond
void pc_type_key(KeyStroke key);  // into the 15-key buffer; a full buffer drops it
int pc_keys_waiting();
// Called at every keyboard poll, before the buffer is read (harness instrumentation).
using PollHook = void (*)(EmuTime now);
void pc_set_poll_hook(PollHook hook);
// The file `name` in `directory`, found as DOS finds names, whatever their letter case:
// the exact name first, else of the names that differ only in case the first in byte order.
// Names with a path in them are never found.
bool find_file(const std::filesystem::path& directory, std::string_view name, std::filesystem::path& found);
// Called at every port write (test instrumentation).
using PortTrace = void (*)(std::uint16_t port, std::uint8_t value);
void pc_set_port_trace(PortTrace trace);

// ---- memory ------------------------------------------------------------------

struct FarPtr {
  std::uint16_t segment;
  std::uint16_t offset;
};
void poke_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
// `count` bytes poked at once, the offset wrapping within the segment as poke_byte's would.
void poke_bytes(std::uint16_t segment, std::uint16_t offset, const std::uint8_t* bytes, std::uint16_t count);
std::uint8_t peek_byte(std::uint16_t segment, std::uint16_t offset);
void copy_far_bytes(std::uint16_t count, FarPtr source, FarPtr destination);
std::uint16_t data_segment();
std::uint8_t* near_pointer(std::uint16_t offset);  // a place in the data segment
std::uint16_t near_offset(const std::uint8_t* pointer);
const std::uint8_t* pc_memory(std::uint16_t segment, std::uint16_t offset);  // read-only view

// ---- ports -------------------------------------------------------------------

void port_write(std::uint16_t port, std::uint8_t value);
std::uint8_t port_read(std::uint16_t port);
const std::uint8_t* pc_dac();  // 256 x (red, green, blue), 6 bits each, as last written
std::uint8_t pc_pixel_mask();
bool pc_speaker_sounding();
std::uint32_t pc_speaker_divisor();

// ---- keyboard and clock --------------------------------------------------------

int poll_key();  // 0, a character code, or the code of a key without one
void read_clock_text(char* buffer);  // "hh:mm:ss" and a zero byte; the hour's zero a blank

// ---- BIOS video ----------------------------------------------------------------

void set_video_mode(int mode);
void read_video_mode();
void set_cursor(int row, int column);
void clear_text_window();
void write_coloured(const char* text, std::uint8_t attribute);
int pc_video_mode();  // the mode the adapter shows
int pc_cursor_row();
int pc_cursor_column();

// ---- what the display shows: change tracking for the hosts ------------------
// Every change to what the display shows (video memory in view, the colour registers, the
// pixel mask, the mode, the text cursor's place) bumps a generation and stamps the picture
// rows it touched, so a host knows at no cost whether, and where, to draw again. The text
// cursor's blink is a matter of time alone: hosts follow its phase themselves.
constexpr int kPictureRows = 200;  // rows of the picture in every mode
std::uint64_t pc_display_generation();
// True once the display has shown more than the console's text written since power-on: a
// mode set, a picture, a character placed other than by write_console. Until then a host
// may leave its screen dark: what the program wrote is all on its standard output.
bool pc_display_beyond_console();
std::uint64_t pc_row_generation(int row);  // when picture row 0-199 last changed

// ---- DOS ---------------------------------------------------------------------

using FileHandle = int;  // -1: none
FileHandle open_file(const char* name);
int read_byte(FileHandle file);  // 0-255, or -1 at end
std::size_t read_bytes(FileHandle file, std::uint8_t* bytes, std::size_t count);  // how many: fewer at the end
void close_file(FileHandle file);
void write_console(const char* text);
void print_formatted(const char* format, std::int16_t value);
[[noreturn]] void end_program(int status);

}  // namespace trelloquin
