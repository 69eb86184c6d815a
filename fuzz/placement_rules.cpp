// Fuzz target: a level's placement rules ('plac') and its saved locations,
// loaded as a fresh level, then the initial population and the periodic
// passes.  The input:
//
//   1 byte    bit 0 monsters in play, bit 1 one player with a body (so that
//             random places are checked against the player's view), bits
//             2-3 the second room's polygon type among normal, item- and
//             monster-impassable and teleporter, bit 4 the tag given at its
//             stored length (a 'plac' of another length must be refused)
//   1 byte    the number of saved locations (at most 32), then 4 bytes each:
//             kind, type, x and y within the two rooms
//   the rest  the 'plac' tag: 128 rules of 12 bytes, cut or padded; the
//             initial and minimum counts keep only their low byte (as a
//             signed number), so that an input places at most what a tick
//             can run through
//
// Whatever the rules, nothing may trap, an item's count may not go below 0
// and every object placed must lie in the map.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "csalerts.h"
#include "fuzz_support.h"
#include "game_wad.h"
#include "items.h"
#include "lightsource.h"
#include "map.h"
#include "map_constructors.h"
#include "map_pieces.h"
#include "monsters.h"
#include "objects.h"
#include "physics.h"
#include "placement.h"
#include "player.h"
#include "wad.h"
#include "world.h"

namespace {

const int MAXIMUM_SAVED_LOCATIONS = 32;
const int PASSES = 6;
const int16 MONSTERS_IN_PLAY = 0x10;
const int16 SECOND_ROOM_TYPES[4] = {_polygon_is_normal, _polygon_is_item_impassable, _polygon_is_monster_impassable,
                                    _polygon_is_teleporter};

[[noreturn]] void fail(const char* text)
{
  fprintf(stderr, "placement_rules: %s\n", text);
  abort();
}

line_data line(int16 e0, int16 e1, int16 clockwise_owner, int16 clockwise_side, int16 counterclockwise_owner,
               int16 counterclockwise_side)
{
  return fuzz::map_line(e0, e1, clockwise_owner, clockwise_side, counterclockwise_owner, counterclockwise_side);
}

side_data side() { return fuzz::blank_side(); }

polygon_data room(std::initializer_list<int16> lines, int16 type)
{
  polygon_data p = polygon_data();
  p.type = type;
  p.vertex_count = uint16(lines.size());
  int i = 0;
  for (int16 l : lines)
    p.line_indexes[i++] = l;
  for (int j = 0; j < MAXIMUM_VERTICES_PER_POLYGON; ++j)
    p.side_indexes[j] = p.adjacent_polygon_indexes[j] = NONE;
  p.ceiling_height = 2048;
  p.floor_texture = p.ceiling_texture = NONE_SHAPE;
  p.first_object = p.media_index = p.media_lightsource_index = NONE;
  p.ambient_sound_image_index = p.random_sound_image_index = p.sound_source_indexes = NONE;
  return p;
}

// Two rooms along +x, 2048 square.
loaded_wad* two_rooms(int16 second_type, const std::vector<map_object>& saved, const std::vector<uint8>& rules)
{
  const std::vector<world_point2d> points = {{0, 0}, {2048, 0}, {2048, 2048}, {0, 2048}, {4096, 0}, {4096, 2048}};
  const std::vector<line_data> lines = {line(0, 1, 0, 0, NONE, NONE), line(1, 2, 0, 1, 1, 4),
                                        line(2, 3, 0, 2, NONE, NONE), line(3, 0, 0, 3, NONE, NONE),
                                        line(1, 4, 1, 5, NONE, NONE), line(4, 5, 1, 6, NONE, NONE),
                                        line(5, 2, 1, 7, NONE, NONE)};
  const std::vector<side_data> sides(8, side());
  const std::vector<polygon_data> polygons = {room({0, 1, 2, 3}, _polygon_is_normal), room({4, 5, 6, 1}, second_type)};
  static_data information = static_data();
  information.entry_point_flags = 1;

  loaded_wad* wad = fuzz::room_wad(points, lines, sides, polygons, information);
  if (!wad)
    fail("no memory for a wad");
  fuzz::put_records(wad, OBJECT_TAG, saved, SIZEOF_map_object, pack_map_object);
  if (!rules.empty())
    put_tag_in_wad(wad, ITEM_PLACEMENT_STRUCTURE_TAG, rules.data(), int32(rules.size()));
  return wad;
}

void reset_world() { fuzz::reset_tick_world(0x4321); }

void make_body()
{
  dynamic_world->player_count = 1;
  MARK_SLOT_AS_USED(&monsters[0]);
  const int16 legs = new_object_in_polygon(world_coord3d{1024, 1024, 0}, 0, 0x0101, 0);
  if (legs == NONE)
    fail("no object for the body");
  SET_OBJECT_OWNER(get_object_data(legs), _object_is_monster);
  attach_parasitic_object(legs, 0x0101, 0);
  monsters[0].object_index = legs;
  players[0].monster_index = 0;
  players[0].object_index = legs;
  initialize_player_physics_variables(0);
}

void check_world()
{
  for (int16 type = 0; type < MAXIMUM_OBJECT_TYPES; ++type) {
    if (dynamic_world->current_item_count[type] < 0)
      fail("an item count below 0");
  }
  for (const object_data& object : objects) {
    if (SLOT_IS_USED(&object) && object.polygon != NONE &&
        (object.polygon < 0 || object.polygon >= dynamic_world->polygon_count))
      fail("an object outside the map");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  reset_world();
  if (size < 2)
    return 0;
  const uint8_t control = data[0];
  size_t at = 1;
  const size_t saved_count = data[at++] % (MAXIMUM_SAVED_LOCATIONS + 1);
  std::vector<map_object> saved;
  for (size_t i = 0; i < saved_count && at + 4 <= size; ++i, at += 4) {
    map_object o = map_object();
    o.type = int16(data[at] % 6);
    o.index = int16(int8_t(data[at + 1]));
    o.location.x = world_distance(data[at + 2] * 16);
    o.location.y = world_distance(data[at + 3] * 8);
    o.polygon_index = o.location.x < 2048 ? 0 : 1;
    saved.push_back(o);
  }

  const size_t given = size - at;
  const size_t stored = size_t(SIZEOF_PLACEMENT_TAG);
  std::vector<uint8> rules(data + at, data + size);
  const bool exact = !(control & 0x10);
  if (exact)
    rules.resize(stored, 0);
  for (size_t r = 0; r + SIZEOF_object_frequency_definition <= rules.size(); r += SIZEOF_object_frequency_definition) {
    // Initial and minimum counts: the low byte as a signed number.
    for (size_t field : {size_t(2), size_t(4)}) {
      const int16 small = int8_t(rules[r + field + 1]);
      rules[r + field] = uint8(uint16(small) >> 8);
      rules[r + field + 1] = uint8(small);
    }
  }

  loaded_wad* wad = two_rooms(SECOND_ROOM_TYPES[(control >> 2) & 3], saved, rules);
  const bool loaded = unpack_level_wad(wad, false, SOLENARI_TWO_DATA_VERSION);
  release_wad(wad);
  const bool acceptable = rules.empty() || rules.size() == stored;
  if (loaded != acceptable)
    fail(loaded ? "a 'plac' of the wrong length was loaded" : "a level with a good 'plac' was refused");
  game_error_clear();
  (void)given;
  if (!loaded)
    return 0;

  dynamic_world->game_information.game_options = (control & 0x01) ? MONSTERS_IN_PLAY : 0;
  if (control & 0x02)
    make_body();
  place_initial_objects();
  check_world();
  for (int pass = 1; pass <= PASSES; ++pass) {
    dynamic_world->tick_count = PLACEMENT_PERIOD * pass;
    recreate_objects();
    const int16 type = int16(pass * 7 % NUMBER_OF_DEFINED_ITEMS);
    object_was_removed(_object_is_item, type);
    object_was_removed(_object_is_monster, int16(1 + pass));
    check_world();
  }
  object_location start = object_location();
  choose_player_start(dynamic_world->player_count, NONE, &start);
  choose_player_start(dynamic_world->player_count, 0, &start);
  mark_placed_monster_collections(true);
  load_placed_monster_sounds();
  monsters.zero_all();
  initialize_players();
  return 0;
}
