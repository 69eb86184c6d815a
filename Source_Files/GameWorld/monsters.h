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

// ---- The definition ----

const size_t SIZEOF_attack_definition = 16;

// One attack of a type; type NONE: the type has no such attack.
struct attack_definition {
  int16 type; // projectile type
  int16 repetitions;
  angle error;
  world_distance range;
  int16 attack_shape; // sequence in the monster's collection
  world_distance dx, dy, dz;
};

struct monster_definition {
  int16 collection; // collection in bits 0-4, colour table in bits 5-7
  int16 vitality;
  uint32 immunities; // bit n: damage type n has no effect
  uint32 weaknesses; // bit n: damage type n counts double
  uint32 flags;
  uint32 monster_class; // one class bit
  uint32 friends, enemies;
  _fixed sound_pitch;

  int16 activation_sound;
  int16 friendly_activation_sound;
  int16 blocked_shot_sound;
  int16 kill_sound;
  int16 apology_sound;
  int16 friendly_fire_sound;
  int16 flaming_sound;
  int16 random_sound;
  int16 random_sound_mask;

  int16 carried_item_type;
  world_distance radius, height;
  world_distance preferred_hover_height;
  world_distance minimum_ledge_delta, maximum_ledge_delta;
  _fixed external_velocity_scale;

  int16 impact_effect, melee_impact_effect, contrail_effect;

  angle half_visual_arc, half_vertical_visual_arc;
  world_distance visual_range, dark_visual_range;
  int16 intelligence;
  world_distance speed, gravity, terminal_velocity;
  int16 door_retry_mask;

  world_distance shrapnel_radius; // NONE: no shrapnel
  damage_definition shrapnel_damage;

  // Sequences of the collection, NONE_SHAPE for none.
  uint16 hit_shape;
  uint16 hard_dying_shape, soft_dying_shape;
  uint16 hard_dead_shape, soft_dead_shape;
  uint16 stationary_shape, moving_shape;
  uint16 teleport_in_shape, teleport_out_shape;

  int16 attack_frequency;
  attack_definition melee_attack;
  attack_definition ranged_attack;
};

// The definition of a type 0..46; any other type is fatal.
monster_definition* monster_definition_at(int16 type);

// The players' vision settings into the marine's definition: each value is
// stored when it or the stored one is positive.
void set_player_vision(angle half_visual_arc, angle half_vertical_visual_arc, world_distance visual_range,
                       world_distance dark_visual_range);

// ---- Creation, death and damage ----

struct object_location;

// A monster of the type at the location, dormant; its index, or NONE when
// no monster or object slot is free.
int16 create_monster(const object_location& location, int16 type);
// The monster has begun to die: targets, paths and the counts let it go.
void monster_died(int16 monster_index);
// Damage to every monster and player body within radius of the epicentre in
// the polygon and its neighbours; aggressor and projectile may be NONE.
void damage_monsters_in_radius(int16 aggressor_index, int16 aggressor_type, const world_coord3d& epicentre,
                               int16 epicentre_polygon_index, world_distance radius,
                               const damage_definition& damage, int16 projectile_index);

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

// The "damage_kicks" element for the configuration tree.
XML_ElementParser* damage_kicks_parser_tree();

#endif
