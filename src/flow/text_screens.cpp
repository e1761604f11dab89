// The title table, the greeting and the farewell report.
#include "flow/text_screens.h"

#include <cstring>

#include "flow/main_loop.h"
#include "platform/pc.h"

namespace trelloquin {

namespace {

// One line of the title screen: its text row, its string, and the attribute passed to
// write_coloured.
struct TitleRow {
  int row;
  const char* text;
  unsigned char attribute;
};

// Each row is centred on its own, so rows 6 to 10 form a ragged paragraph.
constexpr TitleRow kTitle[] = {
    {1, "* Trelloquin *", 3},
    {2, "(A mindless diversion by J. Hollowmere, 1995)", 5},
    {4, "What to do: Shoot the bad guys", 1},
    {6, "How to do it: On the next screen you will", 6},
    {7, "see the characters involved. Press a key when", 6},
    {8, "ready. You will now see 5 boxes numbered 1-5.", 6},
    {9, "Characters will appear in these boxes. To", 6},
    {10, "shoot, press the appropriate number key.", 6},
    {11, "Remember to shoot ONLY bad guys!", 2},
    {13, "This game is ???Ware. If you like it at all, send me something!", 7},
    {14, "Money, bridges, fame, dolphins, thank you cards, coca-cola! :)", 7},
    {16, "J. Hollowmere", 4},
    {21, "jhollowmere@example.org  -  http://www.example.com/~hollowmere/", 5},
    {23, "Press any key to view characters", 16},
};

// print_greeting prints these lines in order, each through print_formatted with 0 as its argument.
constexpr const char* kGreeting[] = {
    "\n\nVery short greet function, as I've nothing really new to say,\n",
    "I said it all in Mirrowbel. It's now 15 Dec 1995.\n",
    "This game was a lot more fun to make... it's fast and tough.\n",
    "Hope you enjoy it!\n",
    "Special 'hi' to.... ummm... well, everyone who I pictured in\n",
    "this game... Garth! What *is* Rosalind's last name????? :) \n",
    "[oh! Never mind.... I called and found out :) \n",
};

}  // namespace

void print_centered(int row, const char* text, unsigned char attribute) {
  // The column is (80 - length) / 2, rounded down by integer division. For example, "* Trelloquin
  // *" has 14 characters, which gives column 33.
  set_cursor(row, (80 - static_cast<int>(std::strlen(text))) / 2);
  write_coloured(text, attribute);
}

void show_title() {
  // Writes the rows in table order and clears nothing; program_main clears the screen before it
  // calls this.
  for (const TitleRow& row : kTitle) print_centered(row.row, row.text, row.attribute);
}

void print_greeting() {
  for (const char* line : kGreeting) print_formatted(line, 0);
}

void print_farewell() {
  // Reads the global score and high_score; quit_program raises high_score before calling this.
  print_formatted("\nLast score: %d\n\n", score);
  print_formatted("Session high score: %d\n", high_score);
  write_console("\nThanks for playing!!\n\n");
}

}  // namespace trelloquin
