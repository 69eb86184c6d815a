// Platform records: polygons whose floor, ceiling or both move.
#ifndef CORVANE_PLATFORMS_H
#define CORVANE_PLATFORMS_H

#include "map.h"

const int NUMBER_OF_PLATFORM_TYPES = 9;
const size_t SIZEOF_static_platform_data = 32;
const size_t SIZEOF_platform_data = 140;
const size_t SIZEOF_endpoint_owner_data = 8;

// Static flags.
const uint32 _platform_is_initially_active = 0x1;
const uint32 _platform_is_initially_extended = 0x2;
const uint32 _platform_deactivates_at_each_level = 0x4;
const uint32 _platform_deactivates_at_initial_level = 0x8;
const uint32 _platform_activates_adjacent_platforms_when_deactivating = 0x10;
const uint32 _platform_extends_floor_to_ceiling = 0x20;
const uint32 _platform_comes_from_floor = 0x40;
const uint32 _platform_comes_from_ceiling = 0x80;
const uint32 _platform_causes_damage = 0x100;
const uint32 _platform_does_not_activate_parent = 0x200;
const uint32 _platform_activates_only_once = 0x400;
const uint32 _platform_activates_light = 0x800;
const uint32 _platform_deactivates_light = 0x1000;
const uint32 _platform_is_player_controllable = 0x2000;
const uint32 _platform_is_monster_controllable = 0x4000;
const uint32 _platform_reverses_direction_when_obstructed = 0x8000;
const uint32 _platform_cannot_be_externally_deactivated = 0x10000;
const uint32 _platform_uses_native_polygon_heights = 0x20000;
const uint32 _platform_delays_before_activation = 0x40000;
const uint32 _platform_activates_adjacent_platforms_when_activating = 0x80000;
const uint32 _platform_deactivates_adjacent_platforms_when_activating = 0x100000;
const uint32 _platform_deactivates_adjacent_platforms_when_deactivating = 0x200000;
const uint32 _platform_contracts_slower = 0x400000;
const uint32 _platform_activates_adjacent_platforms_at_each_level = 0x800000;
const uint32 _platform_is_door = 0x4000000;

// Dynamic flags.
const uint16 _platform_is_active = 0x1;
const uint16 _platform_is_extending = 0x2;
const uint16 _platform_is_moving = 0x4;
const uint16 _platform_has_been_activated = 0x8;
const uint16 _platform_was_moving = 0x10;
const uint16 _platform_is_fully_extended = 0x20;
const uint16 _platform_is_fully_contracted = 0x40;
const uint16 _platform_was_just_activated_or_deactivated = 0x80;
const uint16 _platform_floor_below_media = 0x100;
const uint16 _platform_ceiling_below_media = 0x200;

struct static_platform_data {
  int16 type;
  int16 speed;
  int16 delay;
  world_distance maximum_height;
  world_distance minimum_height;
  uint32 static_flags;
  int16 polygon_index;
  int16 tag;
};

// Ranges of map_indexes listing the polygons and lines at one vertex.
struct endpoint_owner_data {
  int16 first_polygon_index;
  int16 polygon_index_count;
  int16 first_line_index;
  int16 line_index_count;
};

struct platform_data {
  int16 type;
  uint32 static_flags;
  int16 speed;
  int16 delay;
  world_distance minimum_floor_height;
  world_distance maximum_floor_height;
  world_distance minimum_ceiling_height;
  world_distance maximum_ceiling_height;
  int16 polygon_index;
  uint16 dynamic_flags;
  world_distance floor_height;
  world_distance ceiling_height;
  int16 ticks_until_restart;
  endpoint_owner_data endpoint_owners[MAXIMUM_VERTICES_PER_POLYGON];
  int16 parent_platform_index;
  int16 tag;
};

// Sized per level; counted by dynamic_world->platform_count.
extern world_array<platform_data> platforms;

#endif
