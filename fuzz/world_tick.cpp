// Fuzz target: a level whose polygons carry types, permutations and sound
// images from the input, entered and run by the world tick with two players
// walking through it, the map sounds asked every tick.  The input:
//
//   3 x 6 bytes  per room: type and permutation (signed 16-bit, big-endian),
//                and whether it has the random and the ambient sound image
//                (bit 0 of a byte each; the loader refuses other indexes)
//   4 bytes      the random sound image: period and period variation
//                (signed 8-bit each), volume variation, direction variation
//   5 bytes      per call of the world tick, at most 64 calls: the local
//                player's action flags, big-endian, and a control byte: bit
//                0 a game in progress, bit 1 the other player's flag arrives
//                too, bit 2 it is the local one turned about
//
// The local player is a network player, so that real ticks run as far as
// both players' flags reach and the local flags beyond are predicted.
//
// Types, permutations and image indexes are the level's own: whatever they
// hold, no tick may trap and the bodies must stay in the map.  Each input
// starts from an empty world.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "ActionQueues.h"
#include "csalerts.h"
#include "fuzz_support.h"
#include "game_wad.h"
#include "input_task.h"
#include "interface.h"
#include "lightsource.h"
#include "map.h"
#include "map_constructors.h"
#include "map_pieces.h"
#include "map_sounds.h"
#include "monsters.h"
#include "objects.h"
#include "physics.h"
#include "player.h"
#include "preferences.h"
#include "solenari2.h"
#include "wad.h"
#include "world.h"

namespace {

const int ROOMS = 3;
const size_t ROOM_BYTES = 6;
const size_t IMAGE_BYTES = 4;
const int MAXIMUM_CALLS = 64;

[[noreturn]] void fail(const char* text)
{
  fprintf(stderr, "world_tick: %s\n", text);
  abort();
}

int16 read_16(const uint8_t* p) { return int16(uint16((uint16(p[0]) << 8) | p[1])); }

line_data line(int16 e0, int16 e1, int16 clockwise_owner, int16 clockwise_side, int16 counterclockwise_owner,
               int16 counterclockwise_side)
{
  return fuzz::map_line(e0, e1, clockwise_owner, clockwise_side, counterclockwise_owner, counterclockwise_side);
}

side_data side() { return fuzz::blank_side(); }

polygon_data room(std::initializer_list<int16> lines, const uint8_t* bytes)
{
  polygon_data p = polygon_data();
  p.vertex_count = uint16(lines.size());
  int i = 0;
  for (int16 l : lines)
    p.line_indexes[i++] = l;
  for (int j = 0; j < MAXIMUM_VERTICES_PER_POLYGON; ++j)
    p.side_indexes[j] = p.adjacent_polygon_indexes[j] = NONE;
  p.ceiling_height = 1024;
  p.floor_texture = p.ceiling_texture = NONE_SHAPE;
  p.first_object = p.media_index = p.media_lightsource_index = p.sound_source_indexes = NONE;
  p.type = read_16(bytes);
  p.permutation = read_16(bytes + 2);
  p.random_sound_image_index = (bytes[4] & 1) ? 0 : NONE;
  p.ambient_sound_image_index = (bytes[5] & 1) ? 0 : NONE;
  return p;
}

// Three rooms of 1024 along +x, joined in a row.
loaded_wad* three_rooms(const uint8_t* rooms, const uint8_t* image)
{
  const std::vector<world_point2d> points = {{0, 0},       {1024, 0},    {1024, 1024}, {0, 1024},
                                             {2048, 0},    {2048, 1024}, {3072, 0},    {3072, 1024}};
  const std::vector<line_data> lines = {
      line(0, 1, 0, 0, NONE, NONE), line(1, 2, 0, 1, 1, 4),       line(2, 3, 0, 2, NONE, NONE),
      line(3, 0, 0, 3, NONE, NONE), line(1, 4, 1, 5, NONE, NONE), line(4, 5, 1, 6, 2, 8),
      line(5, 2, 1, 7, NONE, NONE), line(4, 6, 2, 9, NONE, NONE), line(6, 7, 2, 10, NONE, NONE),
      line(7, 5, 2, 11, NONE, NONE)};
  const std::vector<side_data> sides(12, side());
  const std::vector<polygon_data> polygons = {room({0, 1, 2, 3}, rooms), room({4, 5, 6, 1}, rooms + ROOM_BYTES),
                                              room({7, 8, 9, 5}, rooms + 2 * ROOM_BYTES)};
  static_data information = static_data();
  information.entry_point_flags = 1;
  information.mission_flags = 0x1F;

  random_sound_image_data random = random_sound_image_data();
  random.sound_index = 5;
  random.volume = 100;
  random.period = int8_t(image[0]);
  random.delta_period = int8_t(image[1]);
  random.delta_volume = int8_t(image[2]);
  random.delta_direction = int8_t(image[3]);
  ambient_sound_image_data ambient = ambient_sound_image_data();
  ambient.sound_index = 6;
  ambient.volume = 128;

  loaded_wad* wad = fuzz::room_wad(points, lines, sides, polygons, information);
  if (!wad)
    fail("no memory for a wad");
  fuzz::put_records(wad, RANDOM_SOUND_TAG, std::vector<random_sound_image_data>(1, random),
                    SIZEOF_random_sound_image_data, pack_random_sound_image_data);
  fuzz::put_records(wad, AMBIENT_SOUND_TAG, std::vector<ambient_sound_image_data>(1, ambient),
                    SIZEOF_ambient_sound_image_data, pack_ambient_sound_image_data);
  return wad;
}

void reset_world()
{
  fuzz::prepare_process();
  static bool started = false;
  if (!started) {
    start_world_subsystems();
    started = true;
  }
  reset_world_for_new_game();
  reset_level_loader_state();
  environment_prefs->non_vantro_warning = false;
  game_is_networked = false;
  set_world_prediction(false);
  request_game_state(_game_in_progress);
  game_error_clear();
  random_seed_store(0x1234);
  monsters.zero_all();
  initialize_players();
  local_player_index = current_player_index = NONE;
  local_player = current_player = nullptr;
}

// A player made by the players' module, its body then moved to location.
void add_body(world_coord3d location, int16 polygon_index)
{
  const int16 index = player_create(0, 0, dynamic_world->player_count);
  if (index == NONE)
    fail("no player made");
  translate_object(players[index].object_index, location, polygon_index);
  initialize_player_physics_variables(index);
}

void count_source(void* data, world_location3d* source, world_location3d*, int16, int16)
{
  ++*static_cast<int*>(data);
  if (source && sound_obstruction_flags(source) > _sound_was_media_muffled)
    fail("an obstruction answer that means nothing");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  reset_world();
  if (size < ROOMS * ROOM_BYTES + IMAGE_BYTES)
    return 0;
  loaded_wad* wad = three_rooms(data, data + ROOMS * ROOM_BYTES);
  const bool loaded = unpack_level_wad(wad, false, SOLENARI_TWO_DATA_VERSION);
  release_wad(wad);
  game_error_clear();
  if (!loaded)
    return 0;

  add_body(world_coord3d{900, 512, 0}, 0);
  add_body(world_coord3d{1100, 512, 0}, 1);
  local_player_index = current_player_index = 0;
  local_player = current_player = &players[0];
  if (!enter_level(false))
    fail("a level refused to start outside a network game");
  set_world_prediction(true);

  const uint8_t* calls = data + ROOMS * ROOM_BYTES + IMAGE_BYTES;
  const size_t call_bytes = size - ROOMS * ROOM_BYTES - IMAGE_BYTES;
  for (size_t c = 0; c < MAXIMUM_CALLS && (c + 1) * 5 <= call_bytes; ++c) {
    const uint8_t* word = calls + c * 5;
    const uint32 flags = ((uint32(word[0]) << 24) | (uint32(word[1]) << 16) | (uint32(word[2]) << 8) | word[3]) &
                         0x7FFFFFFF; // bit 31 is the players' update's own
    const uint8_t control = word[4];
    request_game_state((control & 0x01) ? _game_in_progress : _display_main_menu);
    real_action_queues()->enqueue(0, &flags, 1);
    if (control & 0x02) {
      const uint32 other = (control & 0x04) ? flags ^ (_af_turn_left | _af_turn_right) : 0;
      real_action_queues()->enqueue(1, &other, 1);
    }
    world_tick();
    level_completion_state();
    int sources = 0;
    enumerate_ambient_sources(&sources, count_source);

    for (int16 p = 0; p < dynamic_world->player_count; ++p) {
      const object_data* legs = get_object_data(players[p].object_index);
      if (uint16(legs->polygon) >= uint16(dynamic_world->polygon_count))
        fail("a body left the map");
    }
  }
  leave_level();
  reset_all_action_queues();
  monsters.zero_all();
  initialize_players();
  return 0;
}
