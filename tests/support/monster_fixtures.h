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

// The stored form ('MNpx') of the first count definitions of the table.
std::vector<uint8> stored_monster_definitions(size_t count);
// The stored form of one definition.
std::vector<uint8> stored_monster_definition(const monster_definition& definition);

#endif
