// What a shot or a miss does to a box: the complementary-colour flash of every shot, and
// the flashing MISS! and NO! animations that count a miss and end the game at the third.
#pragma once

namespace trelloquin {

void invert_box(int b);
void show_miss(int b);  // a villain reached the top of box b unshot
void show_wrong_target(int b);  // the bystander in box b was shot

}  // namespace trelloquin
