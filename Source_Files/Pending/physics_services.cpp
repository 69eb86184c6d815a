// Stand-ins for the physics definitions and the physics-model file.
#include "effects.h"
#include "import_definitions.h"
#include "projectiles.h"
#include "weapons.h"
#include "standin_hooks.h"

void (*standin_physics_read)(standin_physics_kind, const uint8*, size_t, size_t) = nullptr;

namespace {
const uint8* record_unpack(standin_physics_kind kind, const uint8* Stream, size_t Count, size_t size)
{
  if (standin_physics_read)
    standin_physics_read(kind, Stream, Count, size);
  return Stream + Count * size;
}
} // namespace

// Stands in for the weapons' table size.
int16 get_number_of_weapon_types() { return 10; }

// Stand in for the definition unpackers: the records are passed over.
const uint8* unpack_effect_definitions(const uint8* Stream, size_t Count)
{
  return record_unpack(standin_effect_definitions, Stream, Count, SIZEOF_effect_definition);
}
const uint8* unpack_projectile_definitions(const uint8* Stream, size_t Count)
{
  return record_unpack(standin_projectile_definitions, Stream, Count, SIZEOF_projectile_definition);
}
const uint8* unpack_weapon_definition(const uint8* Stream, size_t Count)
{
  return record_unpack(standin_weapon_definitions, Stream, Count, SIZEOF_weapon_definition);
}

// Stands in for reading the physics file again: nothing is read.
void load_physics_file()
{
  if (standin_physics_read)
    standin_physics_read(standin_physics_file, nullptr, 0, 0);
}
