// Monster records: every creature of the world, the players' bodies
// included.  A monster is a monster_data record in the world's monster array,
// tied to one world object, and governed by the monster_definition of its
// type.  This module holds both records, their stored forms, the bounded
// accessors, the definition table, the damage kick table with its "kick"
// element, and the small operations the other world modules call.
#ifndef CORVANE_MONSTERS_H
#define CORVANE_MONSTERS_H

#include <vector>

#include "dynamic_limits.h"
#include "map.h"
#include "stored_record.h"

class XML_ElementParser;

// ---- Types and classes ----

const int NUMBER_OF_MONSTER_TYPES = 47;

// Type 0 is a player's body; a minor type is followed directly by its major
// type, which promotion and demotion rely on.
enum {
  _monster_marine,
  _monster_minor_tick,
  _monster_major_tick,
  _monster_kamikaze_tick,
  _monster_minor_compiler,
  _monster_major_compiler,
  _monster_minor_invisible_compiler,
  _monster_major_invisible_compiler,
  _monster_minor_fighter,
  _monster_major_fighter,
  _monster_minor_projectile_fighter,
  _monster_major_projectile_fighter,
  _monster_green_vesk,
  _monster_blue_vesk,
  _monster_security_vesk,
  _monster_explodavesk,
  _monster_minor_drone,
  _monster_major_drone,
  _monster_big_minor_drone,
  _monster_big_major_drone,
  _monster_possessed_drone,
  _monster_minor_cyborg,
  _monster_major_cyborg,
  _monster_minor_flame_cyborg,
  _monster_major_flame_cyborg,
  _monster_minor_enforcer,
  _monster_major_enforcer,
  _monster_minor_hunter,
  _monster_major_hunter,
  _monster_minor_trooper,
  _monster_major_trooper,
  _monster_mega_cyborg,
  _monster_mega_hunter,
  _monster_sewage_yeti,
  _monster_water_yeti,
  _monster_lava_yeti,
  _monster_minor_defender,
  _monster_major_defender,
  _monster_minor_juggernaut,
  _monster_major_juggernaut,
  _monster_tiny_vhuul,
  _monster_tiny_vesk,
  _monster_tiny_yeti,
  _monster_green_vacvesk,
  _monster_blue_vacvesk,
  _monster_security_vacvesk,
  _monster_explodavacvesk,
  MONSTER_TYPE_COUNT
};
static_assert(MONSTER_TYPE_COUNT == NUMBER_OF_MONSTER_TYPES, "one name per monster type");

// Classes: bit numbers of a definition's monster_class, friends and enemies.
enum {
  _class_player,
  _class_vesk, // the crew: they turn on players who kill three of them or more
  _class_madd,
  _class_possessed_drone,
  _class_defender,
  _class_fighter,
  _class_trooper,
  _class_hunter,
  _class_enforcer,
  _class_juggernaut,
  _class_drone,
  _class_compiler,
  _class_cyborg,
  _class_explodavesk,
  _class_tick,
  _class_yeti,
  NUMBER_OF_MONSTER_CLASSES
};
constexpr uint32 monster_class_bit(int monster_class) { return uint32(1) << monster_class; }

#define MONSTER_IS_PLAYER(m) ((m)->type == _monster_marine)

// ---- The monster record ----

const size_t SIZEOF_monster_data = 64;

// Record flags.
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

// Actions; 6 to 8 are the dying ones.  Nothing sets 9.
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
  _monster_is_teleporting_out,
  NUMBER_OF_MONSTER_ACTIONS
};
#define MONSTER_IS_DYING(m) \
  ((m)->action == _monster_is_dying_hard || (m)->action == _monster_is_dying_soft || \
   (m)->action == _monster_is_dying_flaming)

// Targeting modes; nothing may change to running.
enum {
  _monster_locked,
  _monster_losing_lock,
  _monster_lost_lock,
  _monster_unlocked,
  _monster_running
};

struct monster_data {
  int16 type;
  int16 vitality; // -1 until the first activation fills it in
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
  // Where the monster's sounds come from, refreshed every tick.
  world_coord3d sound_location;
  int16 sound_polygon_index;
  world_distance random_flight_height;
  // The polygon in which the level script last picked the monster, NONE
  // before; the script's own working state, neither stored nor hashed.
  int16 selection_mark;
};

// Sized by the dynamic limits.
extern world_array<monster_data> monsters;

// ---- The definition ----

const size_t SIZEOF_attack_definition = 16;
const size_t SIZEOF_monster_definition = 156;

// One attack of a type; type NONE: the type has no such attack.
struct attack_definition {
  int16 type; // projectile type
  int16 repetitions;
  angle error;
  world_distance range;
  int16 attack_shape; // sequence in the monster's collection
  world_distance dx, dy, dz;
};

// Definition flags.
const uint32 _monster_sees_without_looking = 0x00000001;
const uint32 _monster_flies = 0x00000002;
const uint32 _monster_is_alien = 0x00000004;
const uint32 _monster_may_be_demoted = 0x00000008;
const uint32 _monster_may_be_promoted = 0x00000010;
const uint32 _monster_is_never_skipped = 0x00000020;
const uint32 _monster_floats = 0x00000040;
const uint32 _monster_runs_from_target = 0x00000080;
const uint32 _monster_keeps_its_height = 0x00000100;
const uint32 _monster_is_invisible = 0x00000200;
const uint32 _monster_is_subtly_invisible = 0x00000400;
const uint32 _monster_explodes_on_contact = 0x00000800;
const uint32 _monster_goes_berserk = 0x00001000;
const uint32 _monster_is_enlarged = 0x00002000;
const uint32 _monster_falls_when_dying = 0x00004000;
const uint32 _monster_fires_in_pairs = 0x00008000;
const uint32 _monster_dies_in_a_blast = 0x00010000;
const uint32 _monster_holds_fire_behind_it = 0x00020000;
const uint32 _monster_can_die_in_flames = 0x00040000;
const uint32 _monster_waits_after_attacking = 0x00080000;
const uint32 _monster_is_half_size = 0x00100000;
const uint32 _monster_waits_before_first_attack = 0x00200000;
const uint32 _monster_enters_water = 0x00400000;
const uint32 _monster_enters_sewage = 0x00800000;
const uint32 _monster_enters_lava = 0x01000000;
const uint32 _monster_enters_goo = 0x02000000;
const uint32 _monster_wakes_under_liquids = 0x04000000;
const uint32 _monster_tries_ranged_first = 0x08000000;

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

extern const stored_layout attack_definition_layout;
extern const stored_layout monster_data_layout;
extern const stored_layout monster_definition_layout;

// ---- Damage kicks ----

// The push of a hit of one damage type: base + mult × the damage, upward
// too when vertical.
struct damage_kick_definition {
  int16 base;
  float mult;
  bool vertical;
};

// The kick entry of a damage type 0..23; null for any other type.
const damage_kick_definition* damage_kick_for(int16 damage_type);

// The "damage_kicks" element, with its "kick" child, for the configuration
// tree.
XML_ElementParser* damage_kicks_parser_tree();

// ---- Accessors ----

// The slots below the dynamic limit that the array holds.
inline size_t monster_slot_count()
{
  const size_t limit = dynamic_limit_value(_dynamic_limit_monsters);
  return limit < monsters.size() ? limit : monsters.size();
}
// The slot below the dynamic limit, used or not; null beyond it.  A
// negative index is compared as unsigned, so it lies beyond the limit too.
inline monster_data* monster_slot_at(int16 monster_index)
{
  const size_t at = uint16(monster_index);
  return at < monster_slot_count() ? monsters.data() + at : nullptr;
}
// Reports the fault of an index that names no used slot.
monster_data* checked_monster_data(int16 monster_index);
// The record of a used slot; any other index is fatal.
inline monster_data* get_monster_data(int16 monster_index)
{
  monster_data* monster = monster_slot_at(monster_index);
  return monster && SLOT_IS_USED(monster) ? monster : checked_monster_data(monster_index);
}
// The definition of a type 0..46; any other type is fatal.
monster_definition* monster_definition_at(int16 type);
// The same, for the players and the level scripts.
monster_definition* monster_definition_lookup(int16 type);

void get_monster_dimensions(int16 monster_index, world_distance* radius, world_distance* height);
// The effect where a projectile hits the monster (none on the body of an
// invincible player) and where a melee projectile hits it.
int16 get_monster_impact_effect(int16 monster_index);
int16 get_monster_melee_impact_effect(int16 monster_index);

// ---- Stored forms ----

// 'mOns' of saved games: Count records of 64 bytes.
const uint8* unpack_monster_data(const uint8* Stream, monster_data* Objects, size_t Count);
uint8* pack_monster_data(uint8* Stream, const monster_data* Objects, size_t Count);

// 'MNpx' of the physics data: Count stored definitions to or from the first
// entries of the table; Count is at most NUMBER_OF_MONSTER_TYPES.
const uint8* unpack_monster_definitions(const uint8* Stream, size_t Count);
uint8* pack_monster_definitions(uint8* Stream, size_t Count);

// What is wrong with a definition that came from outside (a type, collection,
// sequence, sound, item, effect, projectile or damage type index out of
// range), or nullptr.
const char* monster_definition_fault(const monster_definition& definition);
// Whether Count stored definitions may replace the first entries of the
// table: no more than the table holds, and every one sound.  Nothing is
// copied; importers ask first and refuse a bad table whole.  On a refusal
// *bad_type (when given) is the first bad entry, or -1 for a bad count, and
// *reason (when given) says what is wrong with it.
bool monster_definitions_are_valid(const uint8* Stream, size_t Count, int16* bad_type = nullptr,
                                   const char** reason = nullptr);

// What is wrong with the count restored records of a saved game, which holds
// object_count stored objects and polygon_count polygons, or nullptr; then
// *bad_index (when given) is the first bad record.  A used record must name a
// type and polygons in range and an object that is a monster naming it back
// (a player's body may be the plain object a dead player leaves), and every
// monster object a used record naming it; an active monster that
// is no player's body also an action, a mode and a target (a used record, or
// none) that its update can serve.  A dormant record keeps the fill it was
// created with in the fields its activation sets.
const char* restored_monsters_fault(const monster_data* records, size_t count, const object_data* stored_objects,
                                    size_t object_count, size_t polygon_count, size_t* bad_index = nullptr);

// ---- Operations ----

// Requests (load) or releases the type's collection and its attacks'
// projectile collections; NONE is ignored.
void mark_monster_collections(int16 type, bool load);
// Loads the sounds of the type's sequences, of its attacks' projectiles and
// of its own sound fields; NONE is ignored.
void load_monster_sounds(int16 type);

// The running world is initialised for a new map: the rota cursors and the
// civilian count are cleared, the demotion and skip counters drawn afresh.
void reset_monster_counters();
// Level entry: paths are not saved, so every active monster asks for one.
void invalidate_monster_paths();
// More than 8 living aliens (more than none while the level strips its
// players, when every non-player monster counts).
bool living_alien_count_exceeded();
// The players' vision settings into the marine's definition: each value is
// stored when it or the stored one is positive.
void set_player_vision(angle half_visual_arc, angle half_vertical_visual_arc, world_distance visual_range,
                       world_distance dark_visual_range);

// ---- Creation, activation and the per-tick update ----

struct object_location;

// A monster of the type at the location, dormant; its index, or NONE when
// the difficulty skips it or no monster or object slot is free.  The type
// may come out one lower (demoted) or higher (promoted) by difficulty.
int16 create_monster(const object_location& location, int16 type);
// Wakes a dormant monster that is no player's body; one hidden under a
// liquid it cannot wake under stays dormant.
void monster_set_active(int16 monster_index);
// Puts an active monster back to sleep, unless it is still moving; one that
// teleports out when deactivated starts to teleport out instead.
void monster_set_inactive(int16 monster_index);
// The action with its sequence; an action whose sequence is none leaves the
// monster as it was.
void monster_change_action(int16 monster_index, int16 action);
void monster_change_mode(int16 monster_index, int16 mode, int16 target_index);
// The monster asks for a new path; with stop its old path goes at once and
// a moving monster stands still.
void monster_needs_path(int16 monster_index, bool stop);
// One world tick of every monster.
void move_monsters();
// Room for the lists the per-tick code gathers, made when a level is entered
// at the limits it runs with.
void reserve_monster_buffers();

// ---- Attacks and damage ----

// Starts an attack on the monster's target when one can go: true when it
// started or was only blocked, false when none was possible.
bool try_monster_attack(int16 monster_index);
// Where a shot of the attack leaves from and its direction; with a target,
// target_point gets where it is aimed and the monster's shot elevation is
// set from it; without, the vector follows facing and the shot elevation.
// Returns the polygon of the origin (NONE when off the map).
int16 aim_monster_attack(int16 monster_index, int16 target_index, const attack_definition& attack,
                         world_coord3d& origin, world_coord3d* target_point, world_coord3d& vector, angle facing);
// The shot (or pair of shots) of the attack action at its key frame.
void fire_monster_attack(int16 monster_index);
// The monster suffers the damage; aggressor index and type NONE when nothing
// living caused it, no epicentre, projectile NONE when none carried it.  A
// player's body is handed to the players' damage.  The hit throws the
// monster back from the epicentre.
void monster_take_damage(int16 monster_index, int16 aggressor_index, int16 aggressor_type,
                         const world_coord3d* epicenter, const damage_definition* damage, int16 projectile_index);
// An impulse: horizontal push along direction, vertical push upward.
void push_monster(int16 monster_index, world_distance vertical_push, angle direction, world_distance push);
// Damage to every monster and player body within radius of the epicentre in
// the polygon and its neighbours; aggressor and projectile may be NONE.
void damage_monsters_in_radius(int16 aggressor_index, int16 aggressor_type, const world_coord3d& epicentre,
                               int16 epicentre_polygon_index, world_distance radius,
                               const damage_definition& damage, int16 projectile_index);
// The monster's shrapnel goes off around it, when its type has any.
void detonate_monster_shrapnel(int16 monster_index);
// The most a kick's damage multiplier may be, either way: base + mult ×
// the largest damage a hit can carry stays within 32 bits.
const float MAXIMUM_KICK_MULTIPLIER = 16384.0f;

// ---- Targeting and movement ----

// The monster has begun to die: targets, paths and the counts let it go.
void monster_died(int16 monster_index);
// The monsters around the caller learn of the target.
void alert_nearby_monsters(int16 target_index, int16 caller_index, int16 flags);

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
// Whether a gathering takes the object (a visible living monster, or solid
// scenery when asked).
bool gathering_takes_object(const object_data* object, bool with_solid_scenery);
// For a gathering of at most limit objects from the lists the object
// position query took (in the order taken): the place along them past the
// last object it takes, so that it takes an object at a place below; known
// only up to up_to, and INT32_MAX when the gathering reaches no further.
int32 gathering_cut(int32 limit, int32 up_to, bool with_solid_scenery);

// A player's body moving to location runs into a monster or solid scenery:
// its object index, or NONE; height is raised to the top of what the body
// would stand on.
int16 find_monster_above(int16 monster_index, const world_coord3d& location, world_distance& height);
// A player's body ran into the monster.
void monster_bumped(int16 body_monster_index, int16 monster_index);
// The monster's object changed polygon; every monster locked on it asks
// whether it still sees it.
void monster_target_moved(int16 monster_index, int16 old_polygon_index);

// ---- Attitudes, sight, alerts and paths ----

// A monster's attitude to another.
enum {
  _monster_is_neutral = 0,
  _monster_is_friend = 1,
  _monster_is_hostile = 2
};
int16 monster_relation(int16 monster_index, int16 other_index);
// Whether the viewer sees the target: within its arcs (unless full_circle),
// its range, and through transparent lines only.
bool monster_can_see(int16 viewer_index, int16 target_index, bool full_circle);
// The nearest hostile monster or player's body the monster sees; NONE.
int16 find_monster_target(int16 monster_index, bool full_circle);
// Locks the monster on the target (waking it), or with NONE lets it go.
void monster_retarget(int16 monster_index, int16 target_index);
// The monster meets other: hurt by it when hurt is not 0, else alerted to it.
// True when it now fights other.
bool monster_react_to(int16 monster_index, int16 other_index, int16 hurt);

// Alert flags: what the flood of an alert may cross and whom it reaches.
const int32 _alert_crosses_zone_border = 0x01;
const int32 _alert_beyond_zone_border = 0x02; // set by the flood itself
const int32 _alert_reaches_hidden = 0x04;
const int32 _alert_reaches_deaf = 0x08;
const int32 _alert_passes_solid_lines = 0x10;
const int32 _alert_only_activates = 0x20;
const int32 _alert_ignores_delay = 0x40;

// What a path's cost function is handed.
struct monster_pathfinding_data {
  const monster_definition* definition;
  bool has_destination_polygon;
};
// The cost of a monster crossing the line from source into destination;
// -1 when it may not.  caller_data is a monster_pathfinding_data.
int32 monster_path_cost(int16 source_polygon_index, int16 line_index, int16 destination_polygon_index,
                        void* caller_data);
// Heads for the next point of the path (or the target in the same polygon).
void monster_follow_path(int16 monster_index);
// One tick of a stationary, waiting or moving monster.
void monster_walk(int16 monster_index);
// One tick of the knock-back of a hit.
void apply_external_velocity(int16 monster_index);
// The object in the way of the monster moving along facing to location, or
// NONE.
int16 find_blocking_object(int16 monster_index, angle facing, const world_coord3d& location);
// Room for the lists the movement gathers into, made when a level is
// entered, so that no tick allocates.
void reserve_monster_movement_lists();

#endif
