// A hash of the world's state: every map array and world record with its
// count, the records of objects, monsters, projectiles, effects and players,
// and the global random generator.  Two worlds that will run alike hash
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

// The parts in a fixed order: dynamic world, static world, endpoints,
// lines, sides, polygons, map indexes, annotations, map objects, sound
// images, lights, liquids, platforms, objects, monsters, monster
// definitions (with the damage kicks), projectiles, effects, players, player
// weapons, weapon definitions (with the weapon order), physics models,
// placement rules, the predicted ticks applied, random seed.  What the
// renderer writes as it draws (the automap bits, the endpoints' view-space
// points) is left out: frames are drawn as time allows, not once per tick.
std::vector<world_hash_part> world_state_hash_parts();
// All the parts in one value.
uint64 world_state_hash();
// The names of the parts that differ between two lists of parts (for test
// messages).
std::string differing_world_hash_parts(const std::vector<world_hash_part>& a, const std::vector<world_hash_part>& b);

#endif
