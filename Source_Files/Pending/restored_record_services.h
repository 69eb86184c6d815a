// Stand-ins for the saved forms of the world records whose modules are not
// built yet (players, monsters, projectiles, effects, weapons) and for the
// players' steps after a restore; each goes when its module arrives.
#ifndef CORVANE_PENDING_RESTORED_RECORD_SERVICES_H
#define CORVANE_PENDING_RESTORED_RECORD_SERVICES_H

#include <cstddef>

#include "cstypes.h"

struct player_data;
struct monster_data;
struct projectile_data;
struct effect_data;

const size_t SIZEOF_player_weapon_data = 472;

// Stand in for the owners' unpackers: Count records of the stored size.
const uint8* unpack_player_data(const uint8* Stream, player_data* Objects, size_t Count);
const uint8* unpack_monster_data(const uint8* Stream, monster_data* Objects, size_t Count);
const uint8* unpack_projectile_data(const uint8* Stream, projectile_data* Objects, size_t Count);
const uint8* unpack_effect_data(const uint8* Stream, effect_data* Objects, size_t Count);
const uint8* unpack_player_weapon_data(const uint8* Stream, size_t Count);

// Stands in for rebuilding the team statistics from the player records.
void recompute_team_statistics();
// Stands in for emptying every action queue.
void reset_all_action_queues();

#endif
