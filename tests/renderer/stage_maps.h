// Small hand-made maps for the renderer's stage tests, each installed in the
// world with its joined lines see-through (view_fixtures.h).  The answers
// the tests expect are worked out from the coordinates given here with the
// projection of view_fixtures.h.
#ifndef CORVANE_TESTS_RENDERER_STAGE_MAPS_H
#define CORVANE_TESTS_RENDERER_STAGE_MAPS_H

#include "view_fixtures.h"

namespace viewfx {

// A closed room: the square 0..1024 with four solid walls.
int16 install_closed_room(world_map_builder& map);

// Room A (0..1024 square, its far wall bent out to x = 1040 between y = 384
// and 640), a door B (x 1040..1536, y 384..640) and room C beyond it
// (x 1536..2560, y 0..1024, its near wall bent in the same way), and room D
// behind A (x -1024..0).  Floors 0, ceilings 1024 unless given.
struct door_map {
  int16 a, b, c, d;
};
door_map install_door_map(world_map_builder& map, world_distance door_floor = 0, world_distance door_ceiling = 1024,
                          bool install = true);

// Room A (0..1024 square, its far wall bent out to x = 1036..1040 between
// y = 256 and 768) with two doors about 240 long, B1 (y 256..384) and B2
// (y 640..768), into room C (x about 1280..2304, y 0..1024, its near wall
// bent in the same way); the walls of A and C between the doors are solid.
// B1's floor is given, every other floor is 0 and every ceiling 1024.
struct two_door_map {
  int16 a, b1, b2, c;
};
two_door_map install_two_door_map(world_map_builder& map, world_distance b1_floor = 0);

} // namespace viewfx

#endif
