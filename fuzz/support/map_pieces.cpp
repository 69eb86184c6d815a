/*
 * Builds small levels from records made in code and resets the world they run in. A target fills
 * its lines and sides with the helpers here, then room_wad packs them with the points, polygons
 * and level information into a new wad. reset_tick_world is separate: it puts the shared game
 * state back to a fixed start.
 */
#include "map_pieces.h"

#include <initializer_list>

#include "csalerts.h"
#include "fuzz_support.h"
#include "game_wad.h"
#include "lightsource.h"
#include "map_constructors.h"
#include "monsters.h"
#include "physics_models.h"
#include "player.h"
#include "preferences.h"
#include "world.h"

namespace fuzz {

line_data map_line(int16 e0, int16 e1, int16 clockwise_owner, int16 clockwise_side, int16 counterclockwise_owner,
                   int16 counterclockwise_side)
{
  line_data l = line_data();
  l.endpoint_indexes[0] = e0;
  l.endpoint_indexes[1] = e1;
  l.flags = counterclockwise_owner == NONE ? SOLID_LINE_BIT : 0;
  l.clockwise_polygon_owner = clockwise_owner;
  l.clockwise_polygon_side_index = clockwise_side;
  l.counterclockwise_polygon_owner = counterclockwise_owner;
  l.counterclockwise_polygon_side_index = counterclockwise_side;
  return l;
}

side_data blank_side()
{
  side_data s = side_data();
  s.primary_texture.texture = s.secondary_texture.texture = s.transparent_texture.texture = NONE_SHAPE;
  s.polygon_index = s.line_index = NONE;
  return s;
}

loaded_wad* room_wad(const std::vector<world_point2d>& points, const std::vector<line_data>& lines,
                     const std::vector<side_data>& sides, const std::vector<polygon_data>& polygons,
                     const static_data& information)
{
  static_light_data light = static_light_data();
  light.flags = _light_is_initially_active;
  // Each of the six phases gets the same constant function at full intensity, so the light stays
  // equally bright whether it is active, inactive or changing.
  for (lighting_function_specification* s : {&light.primary_active, &light.secondary_active, &light.becoming_active,
                                             &light.primary_inactive, &light.secondary_inactive,
                                             &light.becoming_inactive}) {
    s->function = _constant_lighting_function;
    s->period = 30;
    s->intensity = FIXED_ONE;
  }
  loaded_wad* wad = new_empty_wad();
  if (!wad)
    return nullptr;
  put_records(wad, POINT_TAG, points, SIZEOF_world_point2d, pack_world_point2d);
  put_records(wad, LINE_TAG, lines, SIZEOF_line_data, pack_line_data);
  put_records(wad, SIDE_TAG, sides, SIZEOF_side_data, pack_side_data);
  put_records(wad, POLYGON_TAG, polygons, SIZEOF_polygon_data, pack_polygon_data);
  // A single record, so index 0 is the only light put in here.
  put_records(wad, LIGHTSOURCE_TAG, std::vector<static_light_data>(1, light), SIZEOF_static_light_data,
              pack_static_light_data);
  put_records(wad, MAP_INFO_TAG, std::vector<static_data>(1, information), SIZEOF_static_data, pack_static_data);
  return wad;
}

void reset_tick_world(int16 seed)
{
  prepare_process();
  // The tables and records are made on the first call only; the resets below run on every call.
  static bool started = false;
  if (!started) {
    build_trig_tables();
    allocate_world_records();
    started = true;
  }
  reset_world_for_new_game();
  reset_level_loader_state();
  environment_prefs->non_vantro_warning = false;
  game_is_networked = false;
  game_error_clear();
  random_seed_store(seed);
  // Copied back on every reset, so that a change an earlier input made to physics_models does not
  // carry over into the next one.
  for (int i = 0; i < NUMBER_OF_PHYSICS_MODELS; ++i)
    physics_models[i] = builtin_physics_models[i];
  monsters.zero_all();
  initialize_players();
}

} // namespace fuzz
