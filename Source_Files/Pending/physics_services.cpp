// Stand-ins for the effect and projectile definition tables.
#include "effects.h"
#include "projectiles.h"
#include "standin_hooks.h"

#include <cstring>

void (*standin_physics_read)(standin_physics_kind, const uint8*, size_t, size_t) = nullptr;

namespace {
// The stored bytes last unpacked into each table, so that what is packed
// again (a saved game's physics) is what came in; zero at start.
uint8 effect_table[NUMBER_OF_EFFECT_TYPES * SIZEOF_effect_definition];
uint8 projectile_table[NUMBER_OF_PROJECTILE_TYPES * SIZEOF_projectile_definition];

const uint8* record_unpack(standin_physics_kind kind, uint8* table, const uint8* Stream, size_t Count, size_t size)
{
  if (Count > 0)
    memcpy(table, Stream, Count * size);
  if (standin_physics_read)
    standin_physics_read(kind, Stream, Count, size);
  return Stream + Count * size;
}

uint8* record_pack(const uint8* table, uint8* Stream, size_t Count, size_t size)
{
  if (Count > 0)
    memcpy(Stream, table, Count * size);
  return Stream + Count * size;
}

bool count_is_valid(size_t Count, size_t table_size, int16* bad_type, const char** reason)
{
  if (bad_type)
    *bad_type = NONE;
  if (Count <= table_size)
    return true;
  if (reason)
    *reason = "more definitions than the table holds";
  return false;
}
} // namespace

// Stand in for the definition tables until effects and projectiles are
// built: the stored bytes are kept as they came.
const uint8* unpack_effect_definitions(const uint8* Stream, size_t Count)
{
  return record_unpack(standin_effect_definitions, effect_table, Stream, Count, SIZEOF_effect_definition);
}
const uint8* unpack_projectile_definitions(const uint8* Stream, size_t Count)
{
  return record_unpack(standin_projectile_definitions, projectile_table, Stream, Count,
                       SIZEOF_projectile_definition);
}
uint8* pack_effect_definitions(uint8* Stream, size_t Count)
{
  return record_pack(effect_table, Stream, Count, SIZEOF_effect_definition);
}
uint8* pack_projectile_definitions(uint8* Stream, size_t Count)
{
  return record_pack(projectile_table, Stream, Count, SIZEOF_projectile_definition);
}

// Stand in for the definitions' checks until effects and projectiles are
// built: any record within the table's size is accepted.
bool effect_definitions_are_valid(const uint8*, size_t Count, int16* bad_type, const char** reason)
{
  return count_is_valid(Count, NUMBER_OF_EFFECT_TYPES, bad_type, reason);
}
bool projectile_definitions_are_valid(const uint8*, size_t Count, int16* bad_type, const char** reason)
{
  return count_is_valid(Count, NUMBER_OF_PROJECTILE_TYPES, bad_type, reason);
}
