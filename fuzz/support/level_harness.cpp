// The world for the level-loading targets.
#include "level_harness.h"

#include <cstring>
#include <string>
#include <vector>

#include "csalerts.h"
#include "flood_map.h"
#include "fuzz_support.h"
#include "game_wad.h"
#include "import_definitions.h"
#include "lightsource.h"
#include "map.h"
#include "map_geometry.h"
#include "media.h"
#include "pathfinding.h"
#include "placement.h"
#include "platforms.h"
#include "scenery.h"
#include "world.h"
#include "world_hash.h"
#include "world_parts.h"

namespace fuzz {

namespace {

const uint16 SEED = 0x2468;

void allocate_once()
{
  static bool allocated = false;
  if (allocated)
    return;
  allocated = true;
  build_trig_tables();
  allocate_world_records();
  resize_dynamic_limit_arrays();
}

// The world's hash is most of a target's time, so it is taken only when
// the world may have changed: once for the empty world, and again after a
// level loads.
struct known_world {
  std::vector<world_hash_part> parts;
  bool valid = false;
};

known_world& empty_world()
{
  static known_world world;
  return world;
}

known_world& current_world()
{
  static known_world world;
  return world;
}

// Whether a level loaded since the last reset.
bool& level_loaded()
{
  static bool loaded = false;
  return loaded;
}

const std::vector<world_hash_part>& world_before_load()
{
  known_world& world = current_world();
  if (!world.valid) {
    world.parts = world_state_hash_parts();
    world.valid = true;
  }
  return world.parts;
}

// A refused level must leave every part of the world as it was; a level
// that loads changes it.
void check_load(bool loaded, const char* what)
{
  known_world& world = current_world();
  if (loaded) {
    world.valid = false;
    level_loaded() = true;
    return;
  }
  const std::vector<world_hash_part> after = world_state_hash_parts();
  if (after.size() != world.parts.size())
    fail("%s: the world hash changed its parts", what);
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i].hash != world.parts[i].hash)
      fail("%s was refused but changed the world: %s", what,
           differing_world_hash_parts(world.parts, after).c_str());
  }
}

// Objects whose sight lines are walked: past a few, more add nothing new.
const size_t SIGHT_LINES = 32;

// A level that loads must run: what the loader let in is what the world
// follows every tick.  The lights, liquids, platforms and scenery move for
// a second, sight lines are walked from the objects, and a path is built
// across the level (the flood over its polygons).
void run_level()
{
  randomize_scenery_shapes();
  for (int tick = 0; tick < WORLD_TICK_RATE; ++tick) {
    update_lights();
    update_media();
    update_platforms();
    animate_scenery();
  }
  const int16 polygons = dynamic_world->polygon_count;
  // The flood's cost grows with the square of the polygons.
  if (polygons <= 0 || polygons > 1024)
    return;
  // Monsters walk only polygons that are not detached.
  int16 first = NONE, last = NONE;
  for (int16 p = 0; p < polygons; ++p) {
    if (polygon_data_at(p)->flags & POLYGON_IS_DETACHED)
      continue;
    if (first == NONE)
      first = p;
    last = p;
  }
  if (first == NONE)
    return;
  const world_point2d target = polygon_data_at(first)->center;
  size_t walked = 0;
  for (size_t i = 0; i < objects.size() && walked < SIGHT_LINES; ++i) {
    const object_data& object = objects[i];
    if (SLOT_IS_FREE(&object) || object.polygon == NONE)
      continue;
    const world_point2d from = {object.location.x, object.location.y};
    line_is_obstructed(object.polygon, from, first, target);
    ++walked;
  }
  const int16 path =
      build_path(polygon_data_at(first)->center, first, polygon_data_at(last)->center, last, 0, nullptr, nullptr);
  if (path != NONE) {
    world_point2d point;
    for (int step = 0; step < 10000 && !next_path_point(path, point); ++step) {
    }
  }
  free_all_paths();
}

} // namespace

void reset_world()
{
  prepare_process();
  allocate_once();
  // The tables a level hands to other modules outlive the level too (its
  // rules, physics and terminals): the world's list empties them all.
  reset_world_parts_to_empty();
  allocate_flood_buffers();
  reset_level_loader_state();
  game_is_networked = false;
  game_error_clear();
  random_seed_store(SEED);
  // Every reset gives the same world.  After a level loaded that is checked:
  // what the reset misses would otherwise be blamed on the next input's
  // refused level.
  known_world& empty = empty_world();
  if (!empty.valid) {
    empty.parts = world_state_hash_parts();
    empty.valid = true;
  } else if (level_loaded()) {
    const std::string left = differing_world_hash_parts(empty.parts, world_state_hash_parts());
    if (!left.empty())
      fail("the reset kept what an earlier input's level left: %s", left.c_str());
  }
  level_loaded() = false;
  current_world() = empty;
}

bool load_level_checked(int16 level_index)
{
  world_before_load();
  const bool loaded = load_level(level_index);
  if (loaded == game_error_pending())
    fail("level %d: load_level said %d with error %d pending", int(level_index), int(loaded),
         int(game_error_get()));
  check_load(loaded, "the level");
  if (loaded)
    run_level();
  return loaded;
}

bool flat_level_checked(uint8_t* data, int32 length)
{
  world_before_load();
  game_error_clear();
  const bool loaded = flat_map_to_level(data, length);
  if (loaded && game_error_pending())
    fail("the flat level loaded with error %d pending", int(game_error_get()));
  check_load(loaded, "the flat level");
  if (loaded)
    run_level();
  return loaded;
}

} // namespace fuzz
