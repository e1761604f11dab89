// The emulated display as every host shows it: the picture (320x200 or 640x200) stretched
// to a 4:3 frame with tall pixels, the largest that fits, centred. To keep every emulated
// pixel the same size with hard edges, the picture is first enlarged by whole factors to
// at least the frame's size, then reduced smoothly to the frame (the window's graphics
// processor, the page's canvas); the CPU scaler gets the same result in one pass. A
// screenshot is the picture enlarged by whole factors alone, at 4:3.
#pragma once

namespace trelloquin {

struct Frame {
  int x = 0, y = 0;  // from the area's top-left corner
  int width = 0, height = 0;
};

// The largest 4:3 frame centred in an area of width x height.
Frame frame_in(int width, int height);

constexpr int kMaxEnlargement = 16;

// The whole factor that enlarges `source` pixels to at least `target` (1 to kMaxEnlargement).
int enlargement(int source, int target);

struct ShotSize {
  int width = 0, height = 0;
};

// A screenshot's size: five times across, and as many times down as makes it 4:3
// (320x200 as 1600x1200, 640x200 as 3200x2400).
ShotSize screenshot_size(int width, int height);

}  // namespace trelloquin
