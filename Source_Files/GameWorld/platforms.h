// Platform records: polygons whose floor, ceiling or both move.
#ifndef CORVANE_PLATFORMS_H
#define CORVANE_PLATFORMS_H

#include "map.h"

class XML_ElementParser;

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

// A platform type's sounds, the item a player must give up to use it, the
// description used for platform polygons the level leaves undescribed, and
// the damage it does when it crushes.
struct platform_definition {
  int16 start_extend_sound;
  int16 start_contract_sound;
  int16 stop_extend_sound;
  int16 stop_contract_sound;
  int16 obstructed_sound;
  int16 uncontrollable_sound;
  int16 moving_sound;
  int16 key_item; // NONE: none needed
  static_platform_data defaults;
  damage_definition damage;
};

// Sound kinds of play_platform_sound.
enum {
  _stopping_sound,
  _starting_sound,
  _obstructed_sound,
  _uncontrollable_sound
};

// What a monster may do at a platform's edge.
enum {
  _exit_is_illegal = 4,
  _exit_will_be_legal = 5,
  _exit_is_legal = 7
};
enum {
  _entry_is_illegal = 0,
  _entry_will_be_legal = 1,
  _entry_is_legal = 3
};

// ---- Records ----

// Fatal for an index not below the platform count.
platform_data* platform_data_at(int32 platform_index);
// Null for a type outside 0..8.
platform_definition* get_platform_definition(int16 type);
// The type's defaults; type 0's for a type outside 0..8.
static_platform_data* get_default_static_platform_data(int16 type);

// Level load: a platform for the polygon, which becomes a platform polygon
// whose permutation is the new index; NONE (nothing changed) when the array
// is full or the map indexes cannot hold the lists at its vertices.  Those
// lists come from the adjacency when one gathered from the map is given.
struct endpoint_adjacency;
int16 new_platform(const static_platform_data& data, int16 polygon_index,
                   const endpoint_adjacency* adjacency = nullptr);

// Checks a platform restored from a saved game, once the level's geometry
// is in place: its polygon and every polygon and line its endpoint owners
// list must exist. False for a record that must be refused.
bool platform_data_is_valid(const platform_data& platform);

// ---- Per tick and on request ----

void update_platforms();
// Returns the activity that results; a platform changes state at most once
// per tick.
bool set_platform_state(int16 platform_index, bool active, int16 parent_platform_index);
// Whether the platform is now in the asked state.
bool request_platform_state(int16 platform_index, bool active);
// Whether any platform with the tag is now in the asked state; tag 0 matches
// nothing.
bool request_tagged_platforms_state(int16 tag, bool active);
void platform_was_entered(int16 platform_index, bool by_player);
// The action key on a platform.
void player_use_platform(int16 player_index, int16 platform_index);
void play_platform_sound(int16 platform_index, int16 sound_kind);

// ---- Questions ----

bool platform_is_active(int16 platform_index);
bool platform_switch_usable(int16 platform_index);
bool platform_is_player_door(int16 platform_index);
int16 platform_moving_sound(int16 platform_index);
// Whether a monster of the height, standing in the polygon and able to drop
// lo and climb hi, may step off the platform into it (_exit_*), or onto it
// from it (_entry_*).
int16 platform_allows_monster_exit(int16 platform_index, int16 polygon_index, world_distance height,
                                   world_distance minimum_ledge_delta, world_distance maximum_ledge_delta);
int16 platform_allows_monster_entry(int16 platform_index, int16 polygon_index, world_distance height,
                                    world_distance minimum_ledge_delta, world_distance maximum_ledge_delta);

// ---- Stored forms; the buffer holds exactly Count records ----

struct stored_layout;
extern const stored_layout static_platform_data_layout;
extern const stored_layout endpoint_owner_data_layout;
extern const stored_layout platform_data_layout;

const uint8* unpack_static_platform_data(const uint8* Stream, static_platform_data* Objects, size_t Count);
uint8* pack_static_platform_data(uint8* Stream, const static_platform_data* Objects, size_t Count);
const uint8* unpack_platform_data(const uint8* Stream, platform_data* Objects, size_t Count);
uint8* pack_platform_data(uint8* Stream, const platform_data* Objects, size_t Count);

// The "platforms" element with its "platform" child.
XML_ElementParser* platforms_parser_tree();

#endif
