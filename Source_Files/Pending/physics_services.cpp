// Stand-ins for the physics definitions and the physics-model file.
#include "effects.h"
#include "import_definitions.h"
#include "monsters.h"
#include "physics.h"
#include "projectiles.h"
#include "weapons.h"
#include "standin_records.h"

namespace {
std::vector<pending_physics_call> calls;

const uint8* record_unpack(pending_physics_call::kind_type kind, const uint8* Stream, size_t Count, size_t size)
{
  pending_physics_call call;
  call.kind = kind;
  call.count = Count;
  if (Count > 0)
    call.first_record.assign(Stream, Stream + size);
  calls.push_back(call);
  return Stream + Count * size;
}
} // namespace

// Stands in for the table sizes the physics Parts give.
int16 get_number_of_physics_models() { return 2; }
int16 get_number_of_weapon_types() { return 10; }

// Stand in for the definition unpackers: the records are only noted.
const uint8* unpack_monster_definitions(const uint8* Stream, size_t Count)
{
  return record_unpack(pending_physics_call::monsters, Stream, Count, SIZEOF_monster_definition);
}
const uint8* unpack_effect_definitions(const uint8* Stream, size_t Count)
{
  return record_unpack(pending_physics_call::effects, Stream, Count, SIZEOF_effect_definition);
}
const uint8* unpack_projectile_definitions(const uint8* Stream, size_t Count)
{
  return record_unpack(pending_physics_call::projectiles, Stream, Count, SIZEOF_projectile_definition);
}
const uint8* unpack_physics_constants(const uint8* Stream, size_t Count)
{
  return record_unpack(pending_physics_call::physics_models, Stream, Count, SIZEOF_physics_constants);
}
const uint8* unpack_weapon_definition(const uint8* Stream, size_t Count)
{
  return record_unpack(pending_physics_call::weapons, Stream, Count, SIZEOF_weapon_definition);
}

// Stands in for reading the physics file again: only noted.
void load_physics_file()
{
  pending_physics_call call;
  call.kind = pending_physics_call::physics_file;
  call.count = 0;
  calls.push_back(call);
}

const std::vector<pending_physics_call>& pending_physics_calls() { return calls; }
void clear_pending_physics_calls() { calls.clear(); }
