// The monster definition table and the shapes numbering its built-in values
// follow, which the shapes file's builder writes to match.
#ifndef CORVANE_MONSTER_DEFINITIONS_H
#define CORVANE_MONSTER_DEFINITIONS_H

#include "monsters.h"

// One definition per type: the built-in values until physics data replaces
// them in place.
extern monster_definition monster_definitions[NUMBER_OF_MONSTER_TYPES];

// The shapes collections of the monsters' bodies.  Collection 0 is the
// interface's, 1 the weapons in hand's, 4 the effects' and projectiles' (its
// sequences 7 and 8 are the dead and dying shapes of a death in flames), 7
// the items', 17 to 21 the walls', 22 to 26 the scenery's and 27 to 31 the
// landscapes'.  Minor and major types of a family share a collection and
// differ by colour table.
enum {
  _collection_fighter = 2, // with the tiny Vhuul
  _collection_compiler = 3,
  _collection_cyborg = 5,
  _collection_marine = 6, // the players' bodies
  _collection_hunter = 8,
  _collection_trooper = 9,
  _collection_enforcer = 10,
  _collection_drone = 11,
  _collection_vesk = 12, // with the explodavesk and the tiny vesk
  _collection_vacvesk = 13,
  _collection_yeti = 14,
  _collection_tick = 15,
  _collection_defender = 16 // with the juggernaut
};

// The sequences of one body in its collection, from the body's first
// sequence.  A body takes a block of 16: the sequences past these are its
// projectiles' and splashes'.
enum {
  _body_stationary,
  _body_moving,
  _body_being_hit,
  _body_dying_hard,
  _body_dying_soft,
  _body_dead_hard,
  _body_dead_soft,
  _body_melee_attack,
  _body_ranged_attack,
  _body_teleporting_in,
  _body_teleporting_out,
  SEQUENCES_PER_BODY = 16
};

// The first sequence of the juggernaut's body in the defenders' collection;
// every other body starts at sequence 0.
const int JUGGERNAUT_BODY = 16;

#endif
