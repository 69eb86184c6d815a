// Projectile records: everything that flies.
#ifndef CORVANE_PROJECTILES_H
#define CORVANE_PROJECTILES_H

#include "damage_definition.h"
#include "map.h"
#include "stored_record.h"

const int NUMBER_OF_PROJECTILE_TYPES = 39;
const size_t SIZEOF_projectile_data = 32;

// Projectile types, the names the level scripts give them.
enum {
  _projectile_rocket,
  _projectile_grenade,
  _projectile_pistol_bullet,
  _projectile_rifle_bullet,
  _projectile_shotgun_bullet,
  _projectile_staff,
  _projectile_staff_bolt,
  _projectile_flamethrower_burst,
  _projectile_compiler_bolt_minor,
  _projectile_compiler_bolt_major,
  _projectile_alien_weapon,
  _projectile_fusion_bolt_minor,
  _projectile_fusion_bolt_major,
  _projectile_hunter,
  _projectile_fist,
  _projectile_armageddon_sphere,
  _projectile_armageddon_electricity,
  _projectile_juggernaut_rocket,
  _projectile_trooper_bullet,
  _projectile_trooper_grenade,
  _projectile_minor_defender,
  _projectile_major_defender,
  _projectile_juggernaut_missile,
  _projectile_minor_energy_drain,
  _projectile_major_energy_drain,
  _projectile_oxygen_drain,
  _projectile_minor_hummer,
  _projectile_major_hummer,
  _projectile_orvastel_hummer,
  _projectile_minor_cyborg_ball,
  _projectile_major_cyborg_ball,
  _projectile_ball,
  _projectile_minor_fusion_dispersal,
  _projectile_major_fusion_dispersal,
  _projectile_overloaded_fusion_dispersal,
  _projectile_yeti,
  _projectile_sewage_yeti,
  _projectile_lava_yeti,
  _projectile_smg_bullet,
  PROJECTILE_TYPE_COUNT
};
static_assert(PROJECTILE_TYPE_COUNT == NUMBER_OF_PROJECTILE_TYPES, "one name per projectile type");

// Record flags besides the used bit.
const uint16 _projectile_flyby_played = 0x4000;
const uint16 _projectile_has_made_contact = 0x2000; // a persistent one does no more damage

struct projectile_data {
  int16 type;
  int16 object_index;
  int16 target_index; // monster it homes in on, NONE
  angle elevation;
  int16 owner_index; // monster that fired it, NONE
  int16 owner_type;  // that monster's type, NONE
  uint16 flags;
  int16 ticks_since_last_contrail;
  int16 contrail_count;
  world_distance distance_travelled; // counted only for types with a maximum range
  world_distance gravity;            // vertical speed gathered from gravity
  _fixed damage_scale;
  int16 permutation; // the item type a ball carries
};

// Sized by the dynamic limits.
extern world_array<projectile_data> projectiles;

// ---- The definition ----

const size_t SIZEOF_projectile_definition = 48;

// Definition flags.
const uint32 _projectile_is_guided = 0x000001; // turns towards its target every other tick
const uint32 _projectile_ends_with_animation = 0x000002;
const uint32 _projectile_is_persistent = 0x000004; // survives its first hit, harmless from then on
const uint32 _projectile_speed_follows_difficulty = 0x000008;
const uint32 _projectile_feels_gravity = 0x000010;
const uint32 _projectile_has_no_horizontal_error = 0x000020;
const uint32 _projectile_has_no_vertical_error = 0x000040;
const uint32 _projectile_works_control_panels = 0x000080;
const uint32 _projectile_error_only_raises = 0x000100;
const uint32 _projectile_shows_melee_impact = 0x000200;
const uint32 _projectile_passes_through_monsters = 0x000400; // the monster hit becomes its owner
const uint32 _projectile_usually_passes_transparent_sides = 0x000800; // three times in four
const uint32 _projectile_sometimes_passes_transparent_sides = 0x001000; // once in four
const uint32 _projectile_feels_double_gravity = 0x002000;
const uint32 _projectile_rebounds_from_floors = 0x004000;
const uint32 _projectile_ignores_liquids = 0x008000;
const uint32 _projectile_becomes_item = 0x010000; // the ball
const uint32 _projectile_shows_monster_impact = 0x020000;
const uint32 _projectile_wanders_sideways = 0x040000;
const uint32 _projectile_wanders_vertically = 0x080000;
const uint32 _projectile_feels_half_gravity = 0x100000; // on odd ticks
const uint32 _projectile_crosses_liquid_surfaces = 0x200000;

struct projectile_definition {
  int16 collection; // with colour table bits; NONE: invisible
  int16 shape;      // sequence in the collection
  int16 detonation_effect;       // NONE
  int16 media_detonation_effect; // detonation kind 0..3 asked of a liquid hit, NONE
  int16 contrail_effect;         // NONE
  int16 ticks_between_contrails;
  int16 maximum_contrails; // NONE: without limit
  int16 media_projectile_promotion; // type fired from below a liquid surface, NONE
  world_distance radius;
  world_distance area_of_effect; // 0: only the monster hit
  damage_definition damage;
  uint32 flags;
  world_distance speed; // per tick
  world_distance maximum_range; // NONE: without limit
  _fixed sound_pitch;
  int16 flyby_sound;
  int16 rebound_sound;
};

extern const stored_layout projectile_data_layout;
extern const stored_layout projectile_definition_layout;

// Sweep results of translate_projectile.
const uint16 _flyby_of_current_player = 0x01;
const uint16 _projectile_hit = 0x02;
const uint16 _projectile_hit_monster = 0x04; // the obstruction is the monster's object
const uint16 _projectile_hit_floor = 0x08;
const uint16 _projectile_hit_media = 0x10;
const uint16 _projectile_hit_landscape = 0x20; // the sky: no detonation effect
const uint16 _projectile_hit_scenery = 0x40;

// ---- Accessors ----

// The definition of a type 0..38; any other type is fatal.
projectile_definition* projectile_definition_at(int16 type);
// The record of a used slot; any other index is fatal.
projectile_data* get_projectile_data(int16 projectile_index);
bool projectile_is_guided(int16 type);

// ---- Flight ----

// A projectile of the type (or its promotion, fired from below a liquid
// surface) leaving origin along vector, its aim spread by error; its index,
// or NONE when no slot or object is free.
int16 new_projectile(const world_coord3d& origin, int16 polygon_index, const world_coord3d& vector, angle error,
                     int16 type, int16 owner_index, int16 owner_type, int16 target_index, _fixed damage_scale);
// A ball dropped at the place, carrying the ball's item type; its index, or
// NONE.
int16 new_ball_projectile(const world_coord3d& origin, int16 polygon_index, int16 owner_index, int16 owner_type,
                          int16 item_type);
// Whether a shot of the type from origin could reach destination; the
// monster in the way (NONE) in obstruction_index.  Draws no random numbers
// and works no control panels.
bool preflight_projectile(const world_coord3d& origin, int16 origin_polygon_index,
                          const world_coord3d& destination, angle error, int16 type, int16 owner_index,
                          int16 owner_type, int16* obstruction_index);
// The sweep from old_location towards new_location, which is pulled back to
// what it meets; the sweep flags above.  Without new_polygon_index it is a
// preflight.  obstruction_index gets the polygon of a floor, ceiling or
// liquid contact, the object of an object contact, NONE otherwise.
uint16 translate_projectile(int16 type, const world_coord3d& old_location, int16 old_polygon_index,
                            world_coord3d& new_location, int16* new_polygon_index, int16 owner_index,
                            int16* obstruction_index);
// One world tick of every projectile.
void move_projectiles();
// An explosion of the projectile type at the place, without a flying
// projectile; owner and owner type may be NONE.
void detonate_projectile(const world_coord3d& origin, int16 polygon_index, int16 type, int16 owner_index,
                         int16 owner_type, _fixed damage_scale);

void remove_projectile(int16 projectile_index);
// At level exit.
void remove_all_projectiles();
// Every slot, used or not, whose owner or target is the monster forgets it.
void projectiles_forget_monster(int16 monster_index);
// Room for the sweep's list of nearby objects, made when a level is entered,
// so that no tick allocates.
void reserve_projectile_lists();

// Requests (load) or releases the type's collections and those of its
// effects, and loads its sounds; NONE is ignored.
void mark_projectile_collections(int16 type, bool load);
void load_projectile_sounds(int16 type);

// ---- Stored forms ----

// 'PRpx' of the physics data: Count stored definitions to or from the first
// entries of the table.
const uint8* unpack_projectile_definitions(const uint8* Stream, size_t Count);
uint8* pack_projectile_definitions(uint8* Stream, size_t Count);
// What is wrong with a definition that came from outside (an index it
// feeds out of range), or nullptr.
const char* projectile_definition_fault(const projectile_definition& definition);
// Whether Count stored definitions may replace the first entries of the
// table (no more than it holds, every one sound); nothing is copied.  On a
// refusal *bad_type (when given) is the first bad entry, or -1 for a bad
// count, and *reason (when given) says what is wrong with it.
bool projectile_definitions_are_valid(const uint8* Stream, size_t Count, int16* bad_type = nullptr,
                                      const char** reason = nullptr);
// 'bang' of saved games.
const uint8* unpack_projectile_data(const uint8* Stream, projectile_data* Objects, size_t Count);
uint8* pack_projectile_data(uint8* Stream, const projectile_data* Objects, size_t Count);
// What is wrong with the count restored records of a saved game, which holds
// object_count stored objects and monster_count monsters, or nullptr; then
// *bad_index (when given) is the first bad record.  A used record names a
// type in range, an object that is a projectile naming it back, and owner
// and target monsters in range or none; every projectile object a used
// record naming it.
const char* restored_projectiles_fault(const projectile_data* records, size_t count,
                                       const object_data* stored_objects, size_t object_count,
                                       size_t monster_count, size_t* bad_index = nullptr);

#endif
