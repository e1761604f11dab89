// The start-up and main: command line, calibration, then title, line-up and game for ever.
#include "flow/main_loop.h"

#include <cstring>

#include "flow/lineup.h"
#include "flow/text_screens.h"
#include "game/game_loop.h"
#include "graphics/modes.h"
#include "graphics/palette.h"
#include "graphics/sprites.h"
#include "platform/pc.h"
#include "platform/random.h"
#include "timing/delay.h"
#include "timing/speaker.h"

namespace trelloquin {

std::int16_t mono_mode;
std::int16_t score;
std::int16_t high_score;

namespace {

// The start-up clears every global of the program; initialised data takes its value.
void clear_program_globals() {
  mono_mode = 0;
  score = 0;
  high_score = 0;
  delay_unit = 0;
  random_state = kRandomStart;
  clear_palettes();
  clear_game_state();
}

[[noreturn]] void program_main(const std::vector<std::string>& arguments) {
  print_formatted("\nInitializing...\n", 0);
  const char* first = arguments.empty() ? nullptr : arguments[0].c_str();
  if (first != nullptr && first[0] == 'c') {
    print_formatted("CGA Mode!\n", 0);
    mono_mode = 1;
  }
  if (first != nullptr && std::strcmp(first, "-greet") == 0) show_greeting();
  calibrate_delay();
  score = 0;
  high_score = 0;
  for (;;) {
    set_text_mode();
    clear_screen();
    speaker_off();
    while (poll_key() != 0) {}
    show_title();
    if (score > high_score) high_score = score;
    int key;
    while ((key = poll_key()) == 0) next_random();
    if (key == 27) quit_program();
    if (mono_mode) {
      set_mono_graphics();
    } else {
      set_colour_graphics();
    }
    show_lineup();
    play_game();
  }
}

}  // namespace

std::vector<std::string> split_command_tail(const std::string& tail) {
  std::vector<std::string> words;
  std::string word;
  for (char ch : tail) {
    if (ch == '\r' || ch == '\n') break;
    if (ch == ' ' || ch == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += ch;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

int run_program(const std::vector<std::string>& words) {
  std::string tail;
  for (const std::string& word : words) tail += (tail.empty() ? "" : " ") + word;
  clear_program_globals();
  try {
    try {
      program_main(split_command_tail(tail));
    } catch (const PlayerLeaves&) {
      quit_program();  // closing the window is the player leaving
    }
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const MachineHalt& halt) {
    return halt.status;
  }
}

void quit_program() {
  set_text_mode();
  speaker_off();
  if (score > high_score) high_score = score;
  print_farewell();
  end_program(0);
}

void show_greeting() {
  print_greeting();
  end_program(0);
}

void exit_with_error(const char* message) {
  // Back to the text display first, so the message reaches the player's terminal
  // instead of vanishing with a graphics screen.
  set_text_mode();
  speaker_off();
  write_console(message);
  end_program(5);
}

}  // namespace trelloquin
