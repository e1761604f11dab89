// The texts outside the graphics: the coloured title screen, the greeting and the farewell report.
#pragma once

namespace trelloquin {

void print_centered(int row, const char* text, unsigned char attribute);
void show_title();
void print_greeting();
void print_farewell();  // the report of score and high_score, on the text screen just set

}  // namespace trelloquin
