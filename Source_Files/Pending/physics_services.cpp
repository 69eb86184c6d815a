// Stand-ins for the weapon definition table.
#include "weapons.h"
#include "standin_hooks.h"

#include <cstring>

void (*standin_weapon_definitions_read)(const uint8*, size_t) = nullptr;

namespace {
const int16 WEAPON_TYPES = 10;

// The stored bytes last unpacked into the table, so that what is packed
// again (a saved game's physics) is what came in; zero at start.
uint8 weapon_table[WEAPON_TYPES * SIZEOF_weapon_definition];
} // namespace

// Stands in for the weapons' table size until the weapons are built.
int16 get_number_of_weapon_types() { return WEAPON_TYPES; }

// Stand in for the weapon definition table until the weapons are built: the
// stored bytes are kept as they came.
const uint8* unpack_weapon_definition(const uint8* Stream, size_t Count)
{
  if (Count > 0)
    memcpy(weapon_table, Stream, Count * SIZEOF_weapon_definition);
  if (standin_weapon_definitions_read)
    standin_weapon_definitions_read(Stream, Count);
  return Stream + Count * SIZEOF_weapon_definition;
}
uint8* pack_weapon_definition(uint8* Stream, size_t Count)
{
  if (Count > 0)
    memcpy(Stream, weapon_table, Count * SIZEOF_weapon_definition);
  return Stream + Count * SIZEOF_weapon_definition;
}

// Stands in for the weapon definitions' check until the weapons are built:
// any record within the table's size is accepted.
bool weapon_definitions_are_valid(const uint8*, size_t Count, int16* bad_type, const char** reason)
{
  if (bad_type)
    *bad_type = NONE;
  if (Count <= size_t(WEAPON_TYPES))
    return true;
  if (reason)
    *reason = "more definitions than the table holds";
  return false;
}
