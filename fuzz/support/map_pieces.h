// Pieces of the hand-built maps of the world targets.
#ifndef CORVANE_FUZZ_MAP_PIECES_H
#define CORVANE_FUZZ_MAP_PIECES_H

#include "map.h"

namespace fuzz {

// A line between two endpoints with its owners and sides; without a
// counterclockwise owner it is a solid wall.
line_data map_line(int16 e0, int16 e1, int16 clockwise_owner, int16 clockwise_side, int16 counterclockwise_owner,
                   int16 counterclockwise_side);
// A side with no textures, of no polygon or line yet.
side_data blank_side();

} // namespace fuzz

#endif
