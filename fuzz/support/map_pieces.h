// Pieces of the hand-built maps of the world targets.
#ifndef CORVANE_FUZZ_MAP_PIECES_H
#define CORVANE_FUZZ_MAP_PIECES_H

#include <vector>

#include "map.h"
#include "wad.h"

namespace fuzz {

// A line between two endpoints with its owners and sides; without a
// counterclockwise owner it is a solid wall.
line_data map_line(int16 e0, int16 e1, int16 clockwise_owner, int16 clockwise_side, int16 counterclockwise_owner,
                   int16 counterclockwise_side);
// A side with no textures, of no polygon or line yet.
side_data blank_side();

// The records packed into one tag of the wad; no records, no tag.
template <typename T>
void put_records(loaded_wad* wad, uint32 tag, const std::vector<T>& records, size_t size,
                 uint8* (*pack)(uint8*, const T*, size_t))
{
  if (records.empty())
    return;
  std::vector<uint8> bytes(records.size() * size);
  pack(bytes.data(), records.data(), records.size());
  put_tag_in_wad(wad, tag, bytes.data(), int32(bytes.size()));
}

// A level's wad of the rooms, lit by one steady full light, with the
// information; nullptr without memory.  Targets add their own tags.
loaded_wad* room_wad(const std::vector<world_point2d>& points, const std::vector<line_data>& lines,
                     const std::vector<side_data>& sides, const std::vector<polygon_data>& polygons,
                     const static_data& information);

// The world of the tick targets as at program start, the generator at the
// seed: the records allocated once, the game and the loader reset, the
// built-in player physics, no monsters, no players.
void reset_tick_world(int16 seed);

} // namespace fuzz

#endif
