// The physics definitions from outside: the physics-model file, and the
// physics tags of any wad (the physics file's, a level's, a saved game's, or
// what a network game's host sends) imported into the definition tables of
// the monsters, effects, projectiles, physics models and weapons.
//
// A wad's physics tags are checked whole before any table changes: every
// tag whole records, no more than its table holds, and every record one the
// game can run (the owners' checks: types, collections, sounds, items and
// ammunition in range).  A wad that fails is refused whole: nothing of it is
// imported.
#ifndef CORVANE_IMPORT_DEFINITIONS_H
#define CORVANE_IMPORT_DEFINITIONS_H

#include <cstddef>

#include "cstypes.h"

class FileSpecifier;
struct loaded_wad;

// The five physics tags, in the order they are imported.
const size_t NUMBER_OF_PHYSICS_TAGS = 5;
extern const uint32 physics_tags_in_import_order[NUMBER_OF_PHYSICS_TAGS];

// The physics tags of a wad that passed the checks, ready to go in.  The
// records stay in the wad, which must outlive it.
struct staged_physics {
  struct tag {
    size_t kind; // index into physics_tags_in_import_order
    const uint8* records;
    size_t count;
  };
  tag tags[NUMBER_OF_PHYSICS_TAGS];
  size_t tag_count = 0;

  bool empty() const { return tag_count == 0; }
};

// Why the wad's physics tags cannot go in: the tag and the reason, in the
// words of the log.
struct physics_refusal {
  uint32 tag = 0;
  char reason[200] = {0};
};

// Checks every physics tag of the wad; true with the present tags staged, or
// false with the first fault in refusal (nothing staged).  Changes nothing.
// In play (a saved game's tags) the definitions are checked as a game holds
// them, with what level entry derived from the shapes.
bool stage_physics_tags(loaded_wad* wad, staged_physics& staged, physics_refusal& refusal, bool in_play = false);
// Puts staged tags into the tables: a tag of N records replaces the first N
// entries of its table.
void install_physics_tags(const staged_physics& staged);

// Imports the wad's physics tags.  False when the wad is refused: nothing
// changed, and the pending game error is (gameError, errUnknownWadVersion).
bool import_physics_wad(loaded_wad* wad);

// The tables as the program started them, before any physics came in.
void restore_builtin_physics_definitions();

// The physics-model file; the shell sets it from the environment
// preferences.
void select_physics_file(FileSpecifier& file);

// The definition tables become the built-in ones with the physics file's
// definitions over them.  A file that is missing, unreadable, not a wad or
// of data version 2 or above adds nothing and leaves no error pending; one
// whose physics are refused adds nothing and leaves the game error.  A file
// of data version 1 first shows a warning, once a run, while the
// environment preference asks for it.
void load_physics_file();

// Wad 0 of the physics file in the flat form (free() it) with its length,
// for the network host to send; nullptr with length 0 when there is none.
uint8* flat_physics_data(int32& length);
// Imports physics received in the flat form; takes over the buffer (from
// malloc) in every case.  False when no wad could be built over it or its
// physics were refused.
bool flat_physics_to_definitions(uint8* data, int32 length);

// Forgets that the warning about a physics file of data version 1 was
// given, as at program start.
void reset_physics_file_warning();

#endif
