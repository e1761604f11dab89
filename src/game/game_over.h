// The end of a game: the outlined GAME OVER banner bouncing over the playfield, and the
// seven credit pages behind "?".
#pragma once

namespace trelloquin {

void game_over();  // returns unless Esc ends the program
void show_credits();
void credits_pause();  // prompt, fade in, one key, fade out, clear

}  // namespace trelloquin
