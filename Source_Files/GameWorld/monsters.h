// Monster records: every creature of the world, the players' bodies included.
#ifndef CORVANE_MONSTERS_H
#define CORVANE_MONSTERS_H

#include <vector>

#include "map.h"

class XML_ElementParser;

const int NUMBER_OF_MONSTER_TYPES = 47;
const size_t SIZEOF_monster_data = 64;

// Type 0 is a player's body.
#define MONSTER_IS_PLAYER(m) ((m)->type == 0)

// Monster flags.
const uint16 _monster_needs_path = 0x4000;
const uint16 _monster_cleared_at_activation = 0x2000;
const uint16 MONSTER_IS_ACTIVE_BIT = 0x1000;
const uint16 _monster_was_blocked = 0x0800;
const uint16 _monster_is_berserk = 0x0400;
const uint16 _monster_target_hurt_it = 0x0200;
const uint16 _monster_teleports_out_when_deactivated = 0x0020;
const uint16 _monster_is_deaf = 0x0010;
const uint16 _monster_is_blind = 0x0008;
const uint16 _monster_never_activated = 0x0004;
const uint16 _monster_was_demoted = 0x0002;
const uint16 _monster_was_promoted = 0x0001;
#define MONSTER_IS_ACTIVE(m) (((m)->flags & MONSTER_IS_ACTIVE_BIT) != 0)

enum {
  _monster_is_stationary,
  _monster_is_waiting_to_attack_again,
  _monster_is_moving,
  _monster_is_attacking_close,
  _monster_is_attacking_far,
  _monster_is_being_hit,
  _monster_is_dying_hard,
  _monster_is_dying_soft,
  _monster_is_dying_flaming,
  _monster_is_teleporting,
  _monster_is_teleporting_in,
  _monster_is_teleporting_out
};

enum {
  _monster_locked,
  _monster_losing_lock,
  _monster_lost_lock,
  _monster_unlocked,
  _monster_running
};

struct monster_data {
  int16 type;
  int16 vitality;
  uint16 flags;
  int16 path;
  world_distance waypoint_distance;
  world_distance desired_height;
  int16 mode;
  int16 action;
  int16 target_index;
  world_distance external_velocity;
  world_distance vertical_velocity;
  int16 ticks_since_attack;
  int16 attack_repetitions;
  int16 unseen_target_moves;
  int16 shot_elevation;
  int16 object_index;
  int32 last_alert_tick;
  int16 activation_mode;
  int16 goal_polygon_index;
  world_coord3d sound_location;
  int16 sound_polygon_index;
  world_distance random_flight_height;
};

// Sized by the dynamic limits.
extern world_array<monster_data> monsters;

// Resets the monsters' counters for a new game.
void reset_monster_counters();

// The record of a used slot; an index out of range or an unused slot is fatal.
monster_data* get_monster_data(int16 monster_index);

// The radius and height of the monster's type.
void get_monster_dimensions(int16 monster_index, world_distance* radius, world_distance* height);

// A new, inactive monster of the type at the location; NONE when none.
struct object_location;
int16 create_monster(const object_location& location, int16 type);
void monster_set_active(int16 monster_index);

// Ask for (or release) a type's shapes, and load its sounds; NONE is
// ignored.
void mark_monster_collections(int16 type, bool load);
void load_monster_sounds(int16 type);

const size_t SIZEOF_monster_definition = 156;

// Count stored definitions into the first entries of the table.
const uint8* unpack_monster_definitions(const uint8* Stream, size_t Count);
// Stored monster records (a saved game's).
const uint8* unpack_monster_data(const uint8* Stream, monster_data* Objects, size_t Count);

// Whether every monster in the polygon still fits between the new floor and
// ceiling; those that do not are hurt by the crushing damage (none: spared).
bool platform_fits_monsters(int16 polygon_index, world_distance new_floor_height, world_distance new_ceiling_height,
                            const damage_definition* crushing_damage);
// A platform moved the floor under the monster.
void monster_floor_moved(int16 monster_index, int16 polygon_index, world_distance new_floor_height);
// Gathers the objects of the monsters and players around the polygon (and
// of solid scenery when asked), at most maximum_count; true when any.
bool gather_nearby_monsters(std::vector<int16>* list, size_t maximum_count, int16 polygon_index,
                            bool with_solid_scenery);

// A player's body moving to location runs into a monster or solid scenery:
// its object index, or NONE; height is raised to the top of what the body
// would stand on.
int16 find_monster_above(int16 monster_index, const world_coord3d& location, world_distance& height);
// A player's body ran into the monster.
void monster_bumped(int16 body_monster_index, int16 monster_index);
// The monster's object changed polygon.
void monster_target_moved(int16 monster_index, int16 old_polygon_index);

// The "damage_kicks" element for the configuration tree.
XML_ElementParser* damage_kicks_parser_tree();

#endif
