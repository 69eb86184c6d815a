// Fuzz target: physics models as a level brings them, then a player's body
// driven by them.  The input is a 'PXpx' tag and the ticks to run:
//
//   2 bytes   the tag's length L, big-endian (cut to what the input holds)
//   L bytes   the tag, put into a level of two rooms (the second one step
//             higher) and loaded as a fresh level: a table of the wrong
//             length or with too many records must be refused
//   5 bytes   per tick, at most 64 ticks: the action flags, big-endian, and
//             a control byte: bit 0 a predicted tick, bit 1 the body dies
//             or lives again, bit 2 an outside impulse, bit 3 the first
//             room's floor moves
//
// Whatever the models hold, no tick may trap, and the body must stay in the
// map.  Each input starts from the built-in models and an empty world.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "csalerts.h"
#include "fuzz_support.h"
#include "game_wad.h"
#include "lightsource.h"
#include "map.h"
#include "map_constructors.h"
#include "map_pieces.h"
#include "monsters.h"
#include "objects.h"
#include "physics.h"
#include "player.h"
#include "wad.h"
#include "world.h"

namespace {

const int MAXIMUM_TICKS = 64;
const shape_ref BODY_SHAPE = 0x0101;

[[noreturn]] void fail(const char* text)
{
  fprintf(stderr, "physics_tick: %s\n", text);
  abort();
}

world_point2d point(world_distance x, world_distance y) { return world_point2d{x, y}; }

line_data line(int16 e0, int16 e1, int16 clockwise_owner, int16 clockwise_side, int16 counterclockwise_owner,
               int16 counterclockwise_side)
{
  return fuzz::map_line(e0, e1, clockwise_owner, clockwise_side, counterclockwise_owner, counterclockwise_side);
}

side_data side() { return fuzz::blank_side(); }

polygon_data room(std::initializer_list<int16> lines, world_distance floor)
{
  polygon_data p = polygon_data();
  p.vertex_count = uint16(lines.size());
  int i = 0;
  for (int16 l : lines)
    p.line_indexes[i++] = l;
  for (int j = 0; j < MAXIMUM_VERTICES_PER_POLYGON; ++j)
    p.side_indexes[j] = p.adjacent_polygon_indexes[j] = NONE;
  p.floor_height = floor;
  p.ceiling_height = 2048;
  p.floor_texture = p.ceiling_texture = NONE_SHAPE;
  p.first_object = p.media_index = p.media_lightsource_index = NONE;
  p.ambient_sound_image_index = p.random_sound_image_index = p.sound_source_indexes = NONE;
  return p;
}

// Two rooms along +x, 2048 square, the second one step higher.
loaded_wad* two_rooms(const uint8_t* physics, size_t physics_length)
{
  const std::vector<world_point2d> points = {point(0, 0),       point(2048, 0), point(2048, 2048),
                                             point(0, 2048),    point(4096, 0), point(4096, 2048)};
  const std::vector<line_data> lines = {line(0, 1, 0, 0, NONE, NONE), line(1, 2, 0, 1, 1, 4),
                                        line(2, 3, 0, 2, NONE, NONE), line(3, 0, 0, 3, NONE, NONE),
                                        line(1, 4, 1, 5, NONE, NONE), line(4, 5, 1, 6, NONE, NONE),
                                        line(5, 2, 1, 7, NONE, NONE)};
  const std::vector<side_data> sides(8, side());
  const std::vector<polygon_data> polygons = {room({0, 1, 2, 3}, 0), room({4, 5, 6, 1}, MAXIMUM_PLAYER_STEP)};
  static_data information = static_data();
  information.entry_point_flags = 1;

  loaded_wad* wad = fuzz::room_wad(points, lines, sides, polygons, information);
  if (!wad)
    fail("no memory for a wad");
  if (physics_length > 0)
    put_tag_in_wad(wad, PHYSICS_PHYSICS_TAG, physics, int32(physics_length));
  return wad;
}

void reset_world() { fuzz::reset_tick_world(0x1234); }

// A player's body, legs and torso, in the first room.
void make_body()
{
  dynamic_world->player_count = 1;
  MARK_SLOT_AS_USED(&monsters[0]);
  monsters[0].type = 0;
  const int16 legs = new_object_in_polygon(world_coord3d{1024, 1024, 0}, 0, BODY_SHAPE, 0);
  if (legs == NONE)
    fail("no object for the body");
  object_data* object = get_object_data(legs);
  SET_OBJECT_OWNER(object, _object_is_monster);
  object->permutation = 0;
  attach_parasitic_object(legs, BODY_SHAPE, 0);
  monsters[0].object_index = legs;
  players[0].monster_index = 0;
  players[0].object_index = legs;
  initialize_player_physics_variables(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  reset_world();
  if (size < 2)
    return 0;
  size_t table_length = (size_t(data[0]) << 8) | data[1];
  if (table_length > size - 2)
    table_length = size - 2;
  const uint8_t* table = data + 2;
  const uint8_t* ticks = table + table_length;
  const size_t tick_bytes = size - 2 - table_length;

  const bool acceptable = physics_constants_table_fault(table, table_length) == nullptr;
  loaded_wad* wad = two_rooms(table, table_length);
  const bool loaded = unpack_level_wad(wad, false, SOLENARI_TWO_DATA_VERSION);
  release_wad(wad);
  if (loaded != acceptable)
    fail(loaded ? "a table the check refuses was loaded" : "a table the check accepts was refused");
  game_error_clear();
  if (!loaded)
    return 0;

  make_body();
  for (size_t t = 0; t < MAXIMUM_TICKS && (t + 1) * 5 <= tick_bytes; ++t) {
    const uint8_t* word = ticks + t * 5;
    const uint32 flags = (uint32(word[0]) << 24) | (uint32(word[1]) << 16) | (uint32(word[2]) << 8) | word[3];
    const uint8_t control = word[4];
    if (control & 0x02)
      players[0].flags ^= _player_is_dead;
    if (control & 0x04)
      accelerate_player(0, world_distance(int8_t(word[0])), angle(word[1]), world_distance(int8_t(word[2])));
    if (control & 0x08)
      change_polygon_height(0, world_distance(int8_t(word[3])), 2048, nullptr);
    update_player_physics(0, flags, (control & 0x01) != 0);
    player_forward_velocity_scale(0);

    const object_data* legs = get_object_data(players[0].object_index);
    if (uint16(legs->polygon) >= uint16(dynamic_world->polygon_count))
      fail("the body left the map");
    if (players[0].camera_polygon_index != legs->polygon)
      fail("the camera is not in the body's polygon");
  }
  monsters.zero_all();
  initialize_players();
  return 0;
}
