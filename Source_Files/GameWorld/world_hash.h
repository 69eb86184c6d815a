// A hash of the world's state: every map array and world record with its
// count, the records of objects, monsters, projectiles, effects, players and
// their terminals, the definitions, and the global random generator.  Two worlds that will run alike hash
// alike; films and network games rely on that, and tests compare hashes to
// show it.
//
// Records are hashed by their stored form or field by field, never by their
// bytes in memory, so that padding cannot make equal worlds differ.
#ifndef CORVANE_WORLD_HASH_H
#define CORVANE_WORLD_HASH_H

#include <string>
#include <vector>

#include "cstypes.h"

// FNV-1a, 64 bits, fed big-endian values.
class world_state_hasher {
public:
  void add_bytes(const uint8* bytes, size_t count);
  void add_u8(uint8 value) { add_bytes(&value, 1); }
  void add_16(uint16 value);
  void add_32(uint32 value);
  uint64 value() const { return state; }

private:
  uint64 state = 0xcbf29ce484222325ULL;
};

// One part of the world and its hash.
struct world_hash_part {
  std::string name;
  uint64 hash;
};

// The hashed parts of the world's list of parts (world_parts.h), in its
// order: every part a saved game keeps, but for those whose entry says why
// not, and what a saved game does not keep but the future depends on (the
// predicted ticks applied, the random seed).
std::vector<world_hash_part> world_state_hash_parts();
// All the parts in one value.
uint64 world_state_hash();
// The names of the parts that differ between two lists of parts (for test
// messages).
std::string differing_world_hash_parts(const std::vector<world_hash_part>& a, const std::vector<world_hash_part>& b);

#endif
