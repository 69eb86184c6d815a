// Levels for the scripted games of the trace and walk tests, described with
// the scenario builder and written as map files.
//
// The walk level, from above (x to the right, y up), each room 1024 units
// a side unless shown wider:
//
//            +------+
//            |ledge |  floor 768: too high to step onto from the step
//   +--------+------+------+-------------+------+-------------+
//   |  hall  | step | lift |   gallery   | lava |    pool     |
//   | floor 0| 256  |256 to|  floor 1024 | 1024 |  floor 0,   |
//   |        |      | 1024 |             |      | water 1536  |
//   +--------+------+------+-------------+------+-------------+
//   0       2048   3072   4096          6144   7168          9216
//
// The hall is 2048 deep (y 0 to 2048) and so is every room of the row; the
// ledge lies on the step's far side (y 2048 to 3072).  The lift rises when
// a player walks onto it.  The lava room's floor hurts (a harmful floor,
// not a liquid); the pool's water stands well over a player's head.
// Player starts face along +x in the hall.
#ifndef CORVANE_TESTS_WORLD_TRACE_LEVELS_H
#define CORVANE_TESTS_WORLD_TRACE_LEVELS_H

#include <string>
#include <vector>

#include "scenario_model.h"

namespace tracefx {

// The rooms' indexes in the walk level.
enum walk_room : int16 { HALL, STEP, LEDGE, LIFT, GALLERY, LAVA, POOL, WALK_ROOM_COUNT };

const world_distance STEP_FLOOR = 256;
const world_distance LEDGE_FLOOR = 768;
const world_distance GALLERY_FLOOR = 1024;
const world_distance WATER_SURFACE = 1536;

// With that many starts in the hall (1 to 8), of teams 0, 1, ...; the
// first at (512, 1024).
scenario::level walk_level(int starts = 1);

// The fight levels: each one room 8192 by 4096 (x 0 to 8192, y 0 to 4096),
// the player starting at (512, 2048) facing +x.
//
// The arena: the player starts among every weapon, two of each ammunition
// and a triple energy powerup, facing the crew's enemies across the room: a
// fighter at (4096, 2048), a trooper at (5120, 1280), a drone 512 up at
// (5120, 2816), a compiler at (7168, 2048).
scenario::level arena_level();
// The courtyard: three vesk at x 4096 facing +x, three fighters at x 6656
// facing them, a row 1024 apart from y 1024, each side the other's enemy;
// the player stands behind the vesk.
scenario::level courtyard_level();

// The console room: one room 1024 a side and 1024 high, the player starting
// in its middle facing +x, a computer terminal (terminal 0, a page of text)
// on the wall ahead and a pattern buffer (permutation 3) on the wall behind.
scenario::level console_level();
const int16 CONSOLE_ROOM_SAVE_POINT = 3;

} // namespace tracefx

#endif
