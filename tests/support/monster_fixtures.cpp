// Monster tables kept aside, and stored definitions.
#include "monster_fixtures.h"

#include "monster_definitions.h"

MonsterDefinitionsKept::MonsterDefinitionsKept()
    : kept(monster_definitions, monster_definitions + NUMBER_OF_MONSTER_TYPES)
{
}

MonsterDefinitionsKept::~MonsterDefinitionsKept()
{
  for (size_t i = 0; i < kept.size(); ++i)
    monster_definitions[i] = kept[i];
}

std::vector<uint8> stored_monster_definitions(size_t count)
{
  std::vector<uint8> bytes(count * SIZEOF_monster_definition);
  pack_monster_definitions(bytes.data(), count);
  return bytes;
}

std::vector<uint8> stored_monster_definition(const monster_definition& definition)
{
  std::vector<uint8> bytes(SIZEOF_monster_definition);
  pack_records(monster_definition_layout, bytes.data(), &definition, 1);
  return bytes;
}
