// Projectile records: everything that flies.
#ifndef CORVANE_PROJECTILES_H
#define CORVANE_PROJECTILES_H

#include "map.h"

const int NUMBER_OF_PROJECTILE_TYPES = 39;
const size_t SIZEOF_projectile_data = 32;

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

// An explosion of the projectile type at the place, without a flying
// projectile; owner and owner type may be NONE.
void detonate_projectile(const world_coord3d& origin, int16 polygon_index, int16 type, int16 owner_index,
                         int16 owner_type, _fixed damage_scale);
// A ball dropped at the place, carrying the ball's item type; its index, or
// NONE.
int16 new_ball_projectile(const world_coord3d& origin, int16 polygon_index, int16 owner_index, int16 owner_type,
                          int16 item_type);

// Count stored definitions into the first entries of the table.
const uint8* unpack_projectile_definitions(const uint8* Stream, size_t Count);
// Stored projectile records (a saved game's).
const uint8* unpack_projectile_data(const uint8* Stream, projectile_data* Objects, size_t Count);

#endif
