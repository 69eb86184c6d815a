// Pictures the sample levels' terminals show, as 'pict' records of a map
// file's level: bounds, depth 16, then rows of big-endian 1-5-5-5 pixels.
#ifndef CORVANE_TERMINAL_PICTURES_H
#define CORVANE_TERMINAL_PICTURES_H

#include <vector>

#include "cstypes.h"

namespace scenario {

// The record of a picture of that size whose pixels the painter gives
// (5-bit red, green and blue at each point).
struct picture_pixel {
  uint8 red, green, blue; // 0..31 each
};
std::vector<uint8> wad_picture_record(int16 width, int16 height, picture_pixel (*paint)(int x, int y));

// A plan of the Ember Works foundry: rooms, the lava trench, the walks.
std::vector<uint8> foundry_plan_picture();

} // namespace scenario

#endif
