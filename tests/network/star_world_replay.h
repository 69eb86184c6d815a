// Each machine of a network game runs its own world from the flags its
// queues hold; the tests replay them one machine after the other in the
// process's one world and compare the world's hash tick by tick.
#ifndef CORVANE_TESTS_STAR_WORLD_REPLAY_H
#define CORVANE_TESTS_STAR_WORLD_REPLAY_H

#include <vector>

#include "cstypes.h"

// The world's hash after each tick of a small level played from the flags,
// one row a player (every row as long as the shortest).  The words are
// taken to movement keys, so that equal words move alike; the net-dead word
// stays itself.
std::vector<uint64> replayed_world_hashes(const std::vector<std::vector<uint32>>& flags);

#endif
