// Monster tables kept aside and put back, and stored definitions built from
// the table, for the tests that change them.
#ifndef CORVANE_TEST_MONSTER_FIXTURES_H
#define CORVANE_TEST_MONSTER_FIXTURES_H

#include <vector>

#include "monsters.h"

// The monster definitions as they were when it was made, put back when it
// goes.
class MonsterDefinitionsKept {
public:
  MonsterDefinitionsKept();
  ~MonsterDefinitionsKept();
  MonsterDefinitionsKept(const MonsterDefinitionsKept&) = delete;
  MonsterDefinitionsKept& operator=(const MonsterDefinitionsKept&) = delete;

private:
  std::vector<monster_definition> kept;
};

// The shapes a plain definition's monster takes, by index in its collection.
enum plain_monster_shape {
  _plain_stationary, _plain_moving, _plain_hit, _plain_hard_dying, _plain_soft_dying, _plain_hard_dead,
  _plain_soft_dead, _plain_teleport_in, _plain_teleport_out, _plain_melee
};
// A definition with nothing special: no flags, sounds, effects or attacks,
// its shapes those above in the collection.
void plain_monster_definition(monster_definition& d, int16 collection);

// The stored form ('MNpx') of the first count definitions of the table.
std::vector<uint8> stored_monster_definitions(size_t count);
// The stored form of one definition.
std::vector<uint8> stored_monster_definition(const monster_definition& definition);

#endif
