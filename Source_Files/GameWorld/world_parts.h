// The world's state, described once: every part of it with its name, its tag
// in a saved game and how it is packed there, how it is hashed, what the new
// game and new level resets do with it, and whether a predicted tick writes
// into it.  The world hash, the saved game's tags, the resets and the checks
// of the prediction's copies all walk this one list, so that a part cannot
// be saved without being hashed, or be cleared by one reset and forgotten by
// another, unless its entry says why.
//
// A saved game's tags are the parts that have one, in the list's order;
// stored files rely on that order.  Reading them back is the level loader's
// (game_wad.cpp): it stages and checks every tag of a level or saved game
// together before it installs any of them.
#ifndef CORVANE_WORLD_PARTS_H
#define CORVANE_WORLD_PARTS_H

#include <cstddef>

#include "cstypes.h"

struct world_part {
  const char* name;

  // The saved game: the tag (0: the part is not saved), the size of one
  // record, how many records the running game holds, and how that many are
  // packed into count * record_size bytes.
  uint32 tag;
  size_t record_size;
  size_t (*saved_count)();
  void (*pack)(uint8* bytes, size_t count);

  // The part's hash.  nullptr with why_not_hashed nullptr: the part is
  // hashed as it is saved (its count, then its packed bytes); nullptr with a
  // reason: not hashed, for that reason (a part neither saved nor hashed is
  // listed for its reason alone).
  uint64 (*hash)();
  const char* why_not_hashed;

  // The resets: what a new game and a new level do with it (nullptr:
  // nothing), and when neither does anything, what replaces it instead.
  void (*new_game_reset)();
  void (*new_level_reset)();
  const char* replaced_by;

  // A predicted tick writes into it; the prediction keeps copies and puts
  // them back before the next real tick.
  bool predicted;

  // What, beyond the two resets, makes it as at program start (nullptr:
  // nothing more), for a world that starts over from nothing.
  void (*empty)();
};

// The parts, in the order of the saved game's tags and of the hash.
const world_part* world_parts_begin();
const world_part* world_parts_end();
// The part of that name, nullptr for none.
const world_part* world_part_named(const char* name);

// Every part's new-game or new-level reset, in the list's order.
void reset_world_parts_for_new_game();
void reset_world_parts_for_new_level();
// A new game's and a new level's resets, then every part emptied: the world
// as at program start, but for the tables the configuration sets (the
// damage kicks, the weapon order).  For tests and fuzzers that run many
// worlds in one process.
void reset_world_parts_to_empty();

#endif
