// Projectile records: everything that flies.
#ifndef CORVANE_PROJECTILES_H
#define CORVANE_PROJECTILES_H

#include "map.h"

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

// Projectile flags.
const uint16 _projectile_flyby_played = 0x4000;
const uint16 _projectile_has_made_contact = 0x2000;

struct projectile_data {
  int16 type;
  int16 object_index;
  int16 target_index;
  angle elevation;
  int16 owner_index;
  int16 owner_type;
  uint16 flags;
  int16 ticks_since_last_contrail;
  int16 contrail_count;
  world_distance distance_travelled;
  world_distance gravity;
  _fixed damage_scale;
  int16 permutation;
};

// Sized by the dynamic limits.
extern world_array<projectile_data> projectiles;

const size_t SIZEOF_projectile_definition = 48;

// One world tick of every projectile.
void move_projectiles();
// At level exit.
void remove_all_projectiles();

// Requests (load) or releases the type's collections and those of its
// effects, and loads its sounds; NONE is ignored.
void mark_projectile_collections(int16 type, bool load);
void load_projectile_sounds(int16 type);
// An explosion of the projectile type at the place, without a flying
// projectile; owner and owner type may be NONE.
void detonate_projectile(const world_coord3d& origin, int16 polygon_index, int16 type, int16 owner_index,
                         int16 owner_type, _fixed damage_scale);
// A projectile of the type fired from the origin along the vector with the
// angular error, owned by the monster (NONE: none) and aimed at the target
// (NONE: none); its index, or NONE when none is made.
int16 new_projectile(const world_coord3d& origin, int16 polygon_index, const world_coord3d& vector, angle error,
                     int16 type, int16 owner_index, int16 owner_type, int16 target_index, _fixed damage_scale);
// Whether projectiles of the type turn towards their target.
bool projectile_is_guided(int16 type);
// A ball dropped at the place, carrying the ball's item type; its index, or
// NONE.
int16 new_ball_projectile(const world_coord3d& origin, int16 polygon_index, int16 owner_index, int16 owner_type,
                          int16 item_type);

// Count stored definitions into the first entries of the table, or the
// first Count entries packed.
const uint8* unpack_projectile_definitions(const uint8* Stream, size_t Count);
uint8* pack_projectile_definitions(uint8* Stream, size_t Count);
// Whether Count stored definitions may replace the first entries of the
// table (no more than it holds, every one sound); nothing is copied.  On a
// refusal *bad_type (when given) is the first bad entry, or -1 for a bad
// count, and *reason (when given) says what is wrong with it.
bool projectile_definitions_are_valid(const uint8* Stream, size_t Count, int16* bad_type = nullptr,
                                      const char** reason = nullptr);
// Stored projectile records (a saved game's).
const uint8* unpack_projectile_data(const uint8* Stream, projectile_data* Objects, size_t Count);
uint8* pack_projectile_data(uint8* Stream, const projectile_data* Objects, size_t Count);

#endif
