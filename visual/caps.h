// The colour-rhythm scene's caps: a short line over each of the 25 bars,
// pushed up by its bar, held for 8 frames, then falling 2 rows a frame back
// to the base line.
#pragma once

#include "frame_buffer.h"
#include "palette.h"

#include <vector>

namespace kelvari::visual {

struct THLine {
    int len = 0;                        // not used
    int X = 0;                          // the bar's left edge, set every frame
    int Y = 0;                          // the row the cap is drawn on
    int R = 0, G = 0, B = 0, Speed = 0; // not used: the fall is 2 rows a frame
    int Count = 0;                      // frames still held before the fall
    int sleep = 8;                      // the hold a push gives
};

// The 25 caps of start-up, on row height / 2 - 11.
std::vector<THLine> MakeHLine(int height);

// Moves every cap one frame on (held, or falling but never below row
// height / 2, 257 for one on an odd row) and draws it: 15 pixels from X + 2
// on its row, in the palette entry of its height, Y - 20 within 0..260.
void DrawHL(std::vector<THLine>& HLine, FrameBuffer& bmp, const RgbTable& rgb_table);

} // namespace kelvari::visual
