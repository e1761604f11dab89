// The character line-up between the title screen and a game: the eight characters shown,
// captured into the SpriteBank with the blank image, then the playfield faded in.
#pragma once

namespace trelloquin {

void show_lineup();

}  // namespace trelloquin
