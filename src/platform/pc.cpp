// The emulated PC behind pc.h. One machine per process, all of its state in `machine`.
// Time advances only in poll_key and read_clock_text; the host is called back when it
// passes the deadline the host asked for.
#include "platform/pc.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/font.h"
#include "platform/screen.h"

namespace trelloquin {

DisplayState display;

namespace {

constexpr std::uint32_t kMemorySize = 1u << 20;
constexpr std::uint32_t kRomStart = 0xF0000;  // pokes at or above this address are ignored
constexpr int kMaxFiles = 8;
constexpr std::uint8_t kConsoleColour13 = 255;  // console text on the 256-colour screen

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// A DOS file opened for reading without translation. Names on Windows are wide, so that a
// folder such as "Zoë" opens whatever the code page; elsewhere they are the bytes as they stand.
std::FILE* open_for_reading(const std::filesystem::path& path) {
#ifdef _WIN32
  return _wfopen(path.c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

struct Machine {
  std::uint8_t* memory = nullptr;  // the megabyte of real-mode memory, kept apart
  PcConfig config;
  EmuTime now = 0;
  EmuTime deadline = 0;
  std::uint64_t cycles_per_second = 1;
  PollHook poll_hook = nullptr;
  PortTrace port_trace = nullptr;
  // keyboard: a ring of 15 keys
  std::array<KeyStroke, kKeyBufferSize> keys{};
  int key_head = 0;
  int key_count = 0;
  // VGA colour registers
  std::array<std::uint8_t, 768> dac{};
  int dac_index = 0;  // register the next data write goes to
  int dac_component = 0;  // 0 red, 1 green, 2 blue
  std::uint8_t pixel_mask = 0xFF;
  // timer channel 2 and the speaker gate
  std::uint8_t port61 = 0x30;
  std::uint8_t timer_access = 3;  // 1 low byte, 2 high byte, 3 low then high
  bool timer_high_next = false;
  std::uint8_t timer_low = 0;
  std::uint32_t timer_count = 65536;
  bool speaker_on = false;
  std::uint32_t speaker_divisor = 0;
  // BIOS video
  int mode = 3;
  int cursor_row = 0;
  int cursor_column = 0;
  // DOS files
  std::array<std::unique_ptr<std::FILE, FileCloser>, kMaxFiles> files{};
  std::array<bool, kMaxFiles> at_end{};  // past the last byte: every read gives -1 without asking the file
  // what the display shows: a generation bumped at every change, and when each row changed
  std::uint64_t generation = 1;
  std::uint64_t all_rows_changed = 1;  // a change of every row at once (mode, colours, scrolling)
  std::uint64_t console_generation = 1;  // the generation while only the console's text changed it
  std::array<std::uint64_t, kPictureRows> row_changed{};
};

std::unique_ptr<std::uint8_t[]> memory_storage = std::make_unique<std::uint8_t[]>(kMemorySize);
Machine machine = [] {
  Machine fresh;
  fresh.memory = memory_storage.get();
  return fresh;
}();
Machine* m = &machine;

std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) {
  return ((static_cast<std::uint32_t>(segment) << 4) + offset) & (kMemorySize - 1);
}

// ---- change tracking: which picture rows a change touches ----

constexpr std::uint32_t kMode13Start = 0xA0000, kMode13Bytes = 64000;
constexpr std::uint32_t kB800Start = 0xB8000;
constexpr std::uint32_t kTextPageBytes = 80 * 25 * 2;
constexpr std::uint32_t kMode6Bank = 0x2000, kMode6BankBytes = 100 * 80;

void mark_all_rows() { m->all_rows_changed = ++m->generation; }

// Stamps picture rows first, first + step, ... up to last as changed.
void mark_rows(int first, int last, int step = 1) {
  ++m->generation;
  for (int row = std::max(first, 0); row <= last && row < kPictureRows; row += step)
    m->row_changed[row] = m->generation;
}

// Marks the rows that bytes [from, to) of a window's own offsets show, where a row is
// `row_bytes` bytes and stands for picture rows row * scale ... row * scale + span - 1.
void mark_window(std::uint32_t from, std::uint32_t to, std::uint32_t size, std::uint32_t row_bytes, int scale,
                 int offset_row, int span) {
  to = std::min(to, size);
  if (from >= to) return;
  int first = static_cast<int>(from / row_bytes) * scale + offset_row;
  int last = static_cast<int>((to - 1) / row_bytes) * scale + offset_row;
  if (span == 1) {
    mark_rows(first, last, scale);
  } else {
    mark_rows(first, last + span - 1);
  }
}

// Marks the picture rows that `count` bytes of memory at linear `address` show in the mode.
void mark_memory(std::uint32_t address, std::uint32_t count) {
  std::uint32_t end = address + count;
  if (m->mode == 0x13) {
    if (end <= kMode13Start || address >= kMode13Start + kMode13Bytes) return;
    std::uint32_t from = address > kMode13Start ? address - kMode13Start : 0;
    mark_window(from, end - kMode13Start, kMode13Bytes, 320, 1, 0, 1);
    return;
  }
  if (end <= kB800Start || address >= kB800Start + 0x4000) return;
  std::uint32_t from = address > kB800Start ? address - kB800Start : 0, to = end - kB800Start;
  if (m->mode == 6) {  // even rows in the first bank, odd rows in the second
    mark_window(from, to, kMode6BankBytes, 80, 2, 0, 1);
    if (to > kMode6Bank)
      mark_window(from > kMode6Bank ? from - kMode6Bank : 0, to - kMode6Bank, kMode6BankBytes, 80, 2, 1, 1);
  } else {
    mark_window(from, to, kTextPageBytes, 160, 8, 0, 8);  // a text row is eight picture rows
  }
}

// Watches the text cursor across a BIOS or DOS call: where it moved, both cells change.
class CursorWatch {
 public:
  CursorWatch() : row_(m->cursor_row), column_(m->cursor_column) {}
  ~CursorWatch() {
    if (row_ == m->cursor_row && column_ == m->cursor_column) return;
    if (m->mode == 6 || m->mode == 0x13) return;  // only the text modes show a cursor
    mark_rows(row_ * 8, row_ * 8 + 7);
    mark_rows(m->cursor_row * 8, m->cursor_row * 8 + 7);
  }
  CursorWatch(const CursorWatch&) = delete;
  CursorWatch& operator=(const CursorWatch&) = delete;

 private:
  int row_, column_;
};

// Advances the clock; the host runs when its deadline has come.
inline void advance(EmuTime cycles) {
  m->now += cycles;
  if (m->now >= m->deadline && m->config.host != nullptr) {
    m->deadline = m->config.host->on_time(m->now);
  }
}

bool regular_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

void close_all_files() {
  for (auto& file : m->files) file.reset();
}

// The colours a BIOS mode set loads: the sixteen text colours, a grey ramp, then black.
void load_default_dac() {
  m->dac.fill(0);
  for (int i = 0; i < 16; ++i) {
    std::uint8_t rgb[3];
    text_colour(i, rgb);
    for (int c = 0; c < 3; ++c) m->dac[i * 3 + c] = static_cast<std::uint8_t>(rgb[c] >> 2);  // eight bits to six
  }
  for (int i = 16; i < 32; ++i) {
    auto grey = static_cast<std::uint8_t>((i - 16) * 63 / 15);
    m->dac[i * 3 + 0] = m->dac[i * 3 + 1] = m->dac[i * 3 + 2] = grey;
  }
  m->pixel_mask = 0xFF;
}

int columns_of(int mode) { return mode == 0x13 ? 40 : 80; }

// Offset of framebuffer byte `column` on pixel row y of mode 6.
std::uint32_t mode6_offset(int y, int column) {
  return static_cast<std::uint32_t>((y & 1) * 8192 + (y >> 1) * 80 + column);
}

std::uint8_t* video(std::uint16_t segment, std::uint32_t offset) { return &m->memory[linear(segment, 0) + offset]; }

// Draws one character cell. In text mode a negative attribute keeps the cell's own.
void put_cell(int row, int column, std::uint8_t ch, int attribute) {
  if (text_mode(m->mode)) {
    std::uint8_t* cell = video(kColourTextSegment, static_cast<std::uint32_t>((row * 80 + column) * 2));
    cell[0] = ch;
    if (attribute >= 0) cell[1] = static_cast<std::uint8_t>(attribute);
    mark_rows(row * 8, row * 8 + 7);
    return;
  }
  mark_rows(row * 8, row * 8 + 7);
  const std::uint8_t* glyph = &m->memory[linear(kFontSegment, kFontOffset) + (ch & 0x7F) * 8u];
  for (int r = 0; r < 8; ++r) {
    int y = row * 8 + r;
    if (m->mode == 6) {
      *video(kColourTextSegment, mode6_offset(y, column)) = glyph[r];
    } else {
      auto colour = static_cast<std::uint8_t>(attribute >= 0 ? attribute : kConsoleColour13);
      std::uint8_t* pixel = video(kGraphicsSegment, static_cast<std::uint32_t>(y * 320 + column * 8));
      for (int j = 0; j < 8; ++j) pixel[j] = (glyph[r] & (0x80 >> j)) ? colour : 0;
    }
  }
}

void blank_cell(int row, int column, std::uint8_t attribute) {
  if (text_mode(m->mode)) {
    put_cell(row, column, ' ', attribute);
  } else if (m->mode == 6) {
    for (int r = 0; r < 8; ++r) *video(kColourTextSegment, mode6_offset(row * 8 + r, column)) = 0;
    mark_rows(row * 8, row * 8 + 7);
  } else {
    mark_rows(row * 8, row * 8 + 7);
    for (int r = 0; r < 8; ++r) {
      std::memset(video(kGraphicsSegment, static_cast<std::uint32_t>((row * 8 + r) * 320 + column * 8)), 0, 8);
    }
  }
}

// Moves the screen up one text row and blanks the bottom row.
void scroll_up() {
  mark_all_rows();
  if (text_mode(m->mode)) {
    std::uint8_t* cells = video(kColourTextSegment, 0);
    std::memmove(cells, cells + 160, 24 * 160);
  } else if (m->mode == 6) {
    for (int y = 0; y < 192; ++y) {
      std::memcpy(video(kColourTextSegment, mode6_offset(y, 0)), video(kColourTextSegment, mode6_offset(y + 8, 0)), 80);
    }
  } else {
    std::uint8_t* pixels = video(kGraphicsSegment, 0);
    std::memmove(pixels, pixels + 8 * 320, 192 * 320);
  }
  for (int column = 0; column < columns_of(m->mode); ++column) blank_cell(24, column, 7);
}

void next_row() {
  if (++m->cursor_row > 24) {
    scroll_up();
    m->cursor_row = 24;
  }
}

void advance_cursor() {
  if (++m->cursor_column >= columns_of(m->mode)) {
    m->cursor_column = 0;
    next_row();
  }
}

// The BIOS teletype: control characters move the cursor, others are drawn.
void teletype(std::uint8_t ch) {
  switch (ch) {
    case '\r': m->cursor_column = 0; return;
    case '\n': next_row(); return;
    case '\b':
      if (m->cursor_column > 0) --m->cursor_column;
      return;
    case '\a': return;
    default: put_cell(m->cursor_row, m->cursor_column, ch, -1); advance_cursor();
  }
}

void update_speaker() {
  bool on = (m->port61 & 3) == 3;
  std::uint32_t divisor = m->timer_count;
  if (on == m->speaker_on && (!on || divisor == m->speaker_divisor)) return;
  m->speaker_on = on;
  m->speaker_divisor = divisor;
  if (m->config.host != nullptr) m->config.host->on_speaker(m->now, on, divisor);
}

void timer_control(std::uint8_t value) {
  if ((value >> 6) != 2) return;  // only channel 2 is wired to anything here
  std::uint8_t access = (value >> 4) & 3;
  if (access == 0) return;  // a latch command: nothing to latch for
  m->timer_access = access;
  m->timer_high_next = access == 2;
}

void timer_data(std::uint8_t value) {
  auto load = [](std::uint32_t count) {
    m->timer_count = count == 0 ? 65536 : count;
    update_speaker();
  };
  switch (m->timer_access) {
    case 1: load(value); break;
    case 2: load(static_cast<std::uint32_t>(value) << 8); break;
    default:
      if (!m->timer_high_next) {
        m->timer_low = value;
        m->timer_high_next = true;
      } else {
        m->timer_high_next = false;
        load(static_cast<std::uint32_t>(value) << 8 | m->timer_low);
      }
  }
}

}  // namespace

// ---- the machine -----------------------------------------------------------

void pc_power_on(const PcConfig& config) {
  close_all_files();
  *m = Machine{};
  m->memory = memory_storage.get();
  std::memset(m->memory, 0, kMemorySize);
  m->config = config;
  if (m->config.readings_per_second == 0) m->config.readings_per_second = 1;
  m->config.clock_start_micros %= 1'000'000;
  m->cycles_per_second = static_cast<std::uint64_t>(m->config.readings_per_second) * kCyclesPerReading;
  std::memcpy(&m->memory[linear(kFontSegment, kFontOffset)], kRomFont, sizeof kRomFont);
  display = DisplayState{};
  display.text_rows = 25;
  m->mode = 3;
  std::uint8_t* cells = video(kColourTextSegment, 0);
  for (int i = 0; i < 0x4000; ++i) {
    cells[2 * i] = ' ';
    cells[2 * i + 1] = 7;
  }
  load_default_dac();
  mark_all_rows();
  m->console_generation = m->generation;  // the blank screen at power-on shows nothing yet
}

void pc_detach_host() { m->config.host = nullptr; }
EmuTime pc_now() { return m->now; }
std::uint64_t pc_cycles_per_second() { return m->cycles_per_second; }
// Both conversions split off whole seconds first, so that no product overflows.
std::uint64_t pc_milliseconds(EmuTime t) {
  std::uint64_t cps = m->cycles_per_second;
  return t / cps * 1000 + t % cps * 1000 / cps;
}

EmuTime pc_time_at_ms(std::uint64_t ms) {
  constexpr EmuTime kNever = std::numeric_limits<EmuTime>::max();
  std::uint64_t cps = m->cycles_per_second;
  if (ms / 1000 > (kNever - cps) / cps) return kNever;  // beyond the clock's reach
  return ms / 1000 * cps + (ms % 1000 * cps + 999) / 1000;
}

void pc_type_key(KeyStroke key) {
  if (m->key_count >= kKeyBufferSize) return;
  m->keys[(m->key_head + m->key_count) % kKeyBufferSize] = key;
  ++m->key_count;
}

int pc_keys_waiting() { return m->key_count; }
void pc_set_poll_hook(PollHook hook) { m->poll_hook = hook; }
void pc_set_port_trace(PortTrace trace) { m->port_trace = trace; }

bool find_file(const std::filesystem::path& directory, std::string_view name, std::filesystem::path& found) {
  if (name.empty() || name.find_first_of("/\\:") != std::string_view::npos || name == "." || name == "..") {
    return false;
  }
  found = directory / name;
  if (regular_file(found)) return true;
  // as DOS found names, whatever their letter case; of several, the first in byte order
  // (of the names as UTF-8, whatever the host's own encoding of names)
  std::error_code error;
  std::string best;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    std::u8string letters = entry.path().filename().u8string();
    std::string candidate(letters.begin(), letters.end());
    if (same_letters(candidate, name) && (best.empty() || candidate < best) && regular_file(entry.path())) {
      best = candidate;
      found = entry.path();
    }
  }
  return !best.empty();
}

// ---- memory ------------------------------------------------------------------

void poke_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  std::uint32_t address = linear(segment, offset);
  if (address >= kRomStart || m->memory[address] == value) return;
  m->memory[address] = value;
  if (address >= kMode13Start) mark_memory(address, 1);
}

void poke_bytes(std::uint16_t segment, std::uint16_t offset, const std::uint8_t* bytes, std::uint16_t count) {
  std::uint32_t to = linear(segment, offset);
  if (offset + count <= 0x10000u && to + count <= kRomStart) {
    if (std::memcmp(&m->memory[to], bytes, count) == 0) return;
    std::memcpy(&m->memory[to], bytes, count);
    if (to + count > kMode13Start) mark_memory(to, count);
    return;
  }
  for (std::uint32_t i = 0; i < count; ++i) poke_byte(segment, static_cast<std::uint16_t>(offset + i), bytes[i]);
}

std::uint8_t peek_byte(std::uint16_t segment, std::uint16_t offset) { return m->memory[linear(segment, offset)]; }

void copy_far_bytes(std::uint16_t count, FarPtr source, FarPtr destination) {
  std::uint32_t from = linear(source.segment, source.offset);
  std::uint32_t to = linear(destination.segment, destination.offset);
  bool in_bounds = source.offset + count <= 0x10000u && destination.offset + count <= 0x10000u &&
                   from + count <= kMemorySize && to + count <= kRomStart;
  if (in_bounds) {
    std::memmove(&m->memory[to], &m->memory[from], count);
    if (to + count > kMode13Start) mark_memory(to, count);
    return;
  }
  // Offsets wrap within their segments, byte by byte, as the processor would.
  bool backwards = from < to;
  for (std::uint32_t k = 0; k < count; ++k) {
    std::uint32_t i = backwards ? count - 1 - k : k;
    poke_byte(destination.segment, static_cast<std::uint16_t>(destination.offset + i),
              peek_byte(source.segment, static_cast<std::uint16_t>(source.offset + i)));
  }
}

std::uint16_t data_segment() { return kDataSegment; }
std::uint8_t* near_pointer(std::uint16_t offset) { return &m->memory[linear(kDataSegment, offset)]; }
std::uint16_t near_offset(const std::uint8_t* pointer) {
  return static_cast<std::uint16_t>(pointer - &m->memory[linear(kDataSegment, 0)]);
}
const std::uint8_t* pc_memory(std::uint16_t segment, std::uint16_t offset) {
  return &m->memory[linear(segment, offset)];
}

// ---- ports -------------------------------------------------------------------

void port_write(std::uint16_t port, std::uint8_t value) {
  if (m->port_trace != nullptr) m->port_trace(port, value);
  switch (port) {
    case 0x42: timer_data(value); break;
    case 0x43: timer_control(value); break;
    case 0x61:
      m->port61 = value;
      update_speaker();
      break;
    case 0x3C6:
      if (m->pixel_mask != value) mark_all_rows();
      m->pixel_mask = value;
      break;
    case 0x3C8:
      m->dac_index = value;
      m->dac_component = 0;
      break;
    case 0x3C9: {
      std::uint8_t& component = m->dac[m->dac_index * 3 + m->dac_component];
      if (component != (value & 0x3F)) mark_all_rows();
      component = value & 0x3F;
      if (++m->dac_component == 3) {
        m->dac_component = 0;
        m->dac_index = (m->dac_index + 1) & 0xFF;
      }
      break;
    }
    default: break;
  }
}

std::uint8_t port_read(std::uint16_t port) {
  switch (port) {
    case 0x42: return static_cast<std::uint8_t>(m->timer_count);
    case 0x61: return m->port61;
    case 0x3C6: return m->pixel_mask;
    case 0x3C8: return static_cast<std::uint8_t>(m->dac_index);
    default: return 0xFF;
  }
}

const std::uint8_t* pc_dac() { return m->dac.data(); }
std::uint8_t pc_pixel_mask() { return m->pixel_mask; }
bool pc_speaker_sounding() { return m->speaker_on; }
std::uint32_t pc_speaker_divisor() { return m->speaker_divisor; }

// ---- keyboard and clock --------------------------------------------------------

int poll_key() {
  advance(kCyclesPerPoll);
  if (m->poll_hook != nullptr) m->poll_hook(m->now);
  if (m->key_count == 0) return 0;
  KeyStroke key = m->keys[m->key_head];
  m->key_head = (m->key_head + 1) % kKeyBufferSize;
  --m->key_count;
  if (key.ascii != 0 && key.ascii != 0xE0) return key.ascii;
  switch (key.scan) {
    case scan::kUp: return 30;
    case scan::kDown: return 31;
    case scan::kLeft: return 29;
    case scan::kRight: return 28;
    case scan::kHome: return 200;
    case scan::kEnd: return 201;
    case scan::kPgUp: return 202;
    case scan::kPgDn: return 203;
    case scan::kCtrlHome: return 204;
    case scan::kCtrlEnd: return 205;
    case scan::kIns: return 206;
    case scan::kDel: return 207;
    case scan::kCtrlRight: return 208;
    case scan::kCtrlLeft: return 209;
    default:
      if (key.scan >= scan::kF1 && key.scan <= scan::kF10) return 210 + (key.scan - scan::kF1);
      return 255;
  }
}

void read_clock_text(char* buffer) {
  advance(kCyclesPerReading);
  // the microseconds passed since power-on, counted from the fraction of the first second
  std::uint64_t micros = m->config.clock_start_micros + m->now * 1'000'000 / m->cycles_per_second;
  std::uint64_t seconds = (m->config.clock_start_seconds + micros / 1'000'000) % 86400;
  auto hour = static_cast<int>(seconds / 3600);
  auto minute = static_cast<int>(seconds / 60 % 60);
  auto second = static_cast<int>(seconds % 60);
  buffer[0] = hour >= 10 ? static_cast<char>('0' + hour / 10) : ' ';
  buffer[1] = static_cast<char>('0' + hour % 10);
  buffer[2] = ':';
  buffer[3] = static_cast<char>('0' + minute / 10);
  buffer[4] = static_cast<char>('0' + minute % 10);
  buffer[5] = ':';
  buffer[6] = static_cast<char>('0' + second / 10);
  buffer[7] = static_cast<char>('0' + second % 10);
  buffer[8] = '\0';
}

// ---- BIOS video ----------------------------------------------------------------

void set_video_mode(int mode) {
  mode &= 0x7F;
  if (mode == 3) {
    std::uint8_t* cells = video(kColourTextSegment, 0);
    for (int i = 0; i < 0x4000; ++i) {
      cells[2 * i] = ' ';
      cells[2 * i + 1] = 7;
    }
  } else if (mode == 6) {
    std::memset(video(kColourTextSegment, 0), 0, 0x4000);
  } else if (mode == 0x13) {
    std::memset(video(kGraphicsSegment, 0), 0, 0x10000);
  } else {
    read_video_mode();  // an adapter that does not take the mode stays where it was
    return;
  }
  m->mode = mode;
  m->cursor_row = m->cursor_column = 0;
  load_default_dac();
  read_video_mode();
  mark_all_rows();
}

void read_video_mode() {
  display.video_mode = static_cast<std::uint8_t>(m->mode);
  display.text_columns = static_cast<std::int16_t>(columns_of(m->mode));
  display.display_page = 0;
  display.fill_attribute = text_mode(m->mode) ? 7 : 0;
}

void set_cursor(int row, int column) {
  CursorWatch watch;
  m->cursor_row = row < 0 ? 0 : (row > 24 ? 24 : row);
  int last = columns_of(m->mode) - 1;
  m->cursor_column = column < 0 ? 0 : (column > last ? last : column);
}

void clear_text_window() {
  int columns = display.text_columns > 0 ? display.text_columns : columns_of(m->mode);
  for (int row = 0; row < display.text_rows && row < 25; ++row) {
    for (int column = 0; column < columns && column < columns_of(m->mode); ++column) {
      blank_cell(row, column, display.fill_attribute);
    }
  }
}

void write_coloured(const char* text, std::uint8_t attribute) {
  CursorWatch watch;
  for (; *text != '\0'; ++text) {
    put_cell(m->cursor_row, m->cursor_column, static_cast<std::uint8_t>(*text), attribute);
    advance_cursor();
  }
}

int pc_video_mode() { return m->mode; }
std::uint64_t pc_display_generation() { return m->generation; }
bool pc_display_beyond_console() { return m->generation != m->console_generation; }
std::uint64_t pc_row_generation(int row) {
  return row >= 0 && row < kPictureRows ? std::max(m->row_changed[row], m->all_rows_changed) : m->generation;
}
int pc_cursor_row() { return m->cursor_row; }
int pc_cursor_column() { return m->cursor_column; }

// ---- DOS ---------------------------------------------------------------------

FileHandle open_file(const char* name) {
  std::filesystem::path path;
  if (!find_file(m->config.directory, name, path)) return -1;
  for (int i = 0; i < kMaxFiles; ++i) {
    if (m->files[i] == nullptr) {
      std::unique_ptr<std::FILE, FileCloser> file(open_for_reading(path));
      if (file == nullptr) return -1;
      m->files[i] = std::move(file);
      m->at_end[i] = false;
      return i;
    }
  }
  return -1;
}

int read_byte(FileHandle file) {
  if (file < 0 || file >= kMaxFiles || m->files[file] == nullptr || m->at_end[file]) return -1;
  int c = std::fgetc(m->files[file].get());  // a byte as 0 to 255
  if (c != EOF) return c;
  m->at_end[file] = true;
  return -1;
}

std::size_t read_bytes(FileHandle file, std::uint8_t* bytes, std::size_t count) {
  if (file < 0 || file >= kMaxFiles || m->files[file] == nullptr || m->at_end[file]) return 0;
  std::size_t read = std::fread(bytes, 1, count, m->files[file].get());
  if (read < count) m->at_end[file] = true;
  return read;
}

void close_file(FileHandle file) {
  if (file < 0 || file >= kMaxFiles || m->files[file] == nullptr) return;
  m->files[file].reset();
}

void write_console(const char* text) {
  bool console_only = m->generation == m->console_generation;
  std::string out;
  {
    CursorWatch watch;
    for (; *text != '\0'; ++text) {
      auto ch = static_cast<std::uint8_t>(*text);
      if (ch == '\n') {
        teletype('\r');
        out += '\r';
      }
      teletype(ch);
      out += static_cast<char>(ch);
    }
  }
  if (console_only) m->console_generation = m->generation;
  if (text_mode(m->mode) && m->config.host != nullptr && !out.empty()) m->config.host->on_stdout(out);
}

void print_formatted(const char* format, std::int16_t value) {
  std::string text;
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 'd') {
      text += std::to_string(value);
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      text += '%';
      ++p;
    } else {
      text += *p;
    }
  }
  write_console(text.c_str());
}

void end_program(int status) {
  close_all_files();
  throw ProgramEnd{status};
}

}  // namespace trelloquin
