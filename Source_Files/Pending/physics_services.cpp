// Stand-ins for the physics definitions and the physics-model file.
#include "effects.h"
#include "import_definitions.h"
#include "monsters.h"
#include "physics.h"
#include "projectiles.h"
#include "weapons.h"

#include "map.h"
#include "media.h"
#include "objects.h"
#include "player.h"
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

// Stands in for the table sizes the physics Parts give.
int16 get_number_of_physics_models() { return 2; }
int16 get_number_of_weapon_types() { return 10; }

// Stand in for the definition unpackers: the records are passed over.
const uint8* unpack_monster_definitions(const uint8* Stream, size_t Count)
{
  return record_unpack(standin_monster_definitions, Stream, Count, SIZEOF_monster_definition);
}
const uint8* unpack_effect_definitions(const uint8* Stream, size_t Count)
{
  return record_unpack(standin_effect_definitions, Stream, Count, SIZEOF_effect_definition);
}
const uint8* unpack_projectile_definitions(const uint8* Stream, size_t Count)
{
  return record_unpack(standin_projectile_definitions, Stream, Count, SIZEOF_projectile_definition);
}
const uint8* unpack_physics_constants(const uint8* Stream, size_t Count)
{
  return record_unpack(standin_physics_models, Stream, Count, SIZEOF_physics_constants);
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

namespace {
// A body's height and how far below its top the eye sits, in world units.
const world_distance STANDIN_BODY_HEIGHT = 52428 >> 6;
const world_distance STANDIN_CAMERA_DROP = 13107 >> 6;

// The liquid flags of the player's body where it stands.
uint16 standin_liquid_flags(const player_data* player)
{
  const object_data* object = get_object_data(player->object_index);
  const int16 media_index = polygon_data_at(object->polygon)->media_index;
  const media_data* media = media_index == NONE ? nullptr : media_data_at(size_t(uint16(media_index)));
  uint16 flags = 0;
  if (media && player->location.z < media->height)
    flags |= _feet_below_media;
  if (media && player->camera_location.z < media->height)
    flags |= _head_below_media;
  return flags;
}
} // namespace

// Stands in for a tick of player physics: nothing moves, the body stays at
// rest where it is, its liquid flags follow the liquid there.
void update_player_physics(int16 player_index, uint32 action_flags, bool predictive)
{
  player_data* player = player_data_at(size_t(player_index));
  physics_variables& v = player->variables;
  v.old_flags = v.flags;
  v.last_position = v.position;
  v.last_direction = v.direction;
  v.flags = uint16((v.flags & ~(_feet_below_media | _head_below_media | _step_completed)) |
                   standin_liquid_flags(player));
  report_standin_call("update_player_physics", {player_index, int32(action_flags), predictive});
}

// Stands in for the physics state of a new or moved body: at rest at its
// object, the eye below the top of the body.
void initialize_player_physics_variables(int16 player_index)
{
  player_data* player = player_data_at(size_t(player_index));
  const object_data* object = get_object_data(player->object_index);
  const polygon_data* polygon = polygon_data_at(object->polygon);
  physics_variables& v = player->variables;
  v = physics_variables();
  v.position.x = WORLD_TO_FIXED(object->location.x);
  v.position.y = WORLD_TO_FIXED(object->location.y);
  v.position.z = WORLD_TO_FIXED(object->location.z);
  v.last_position = v.position;
  v.direction = v.last_direction = INTEGER_TO_FIXED(object->facing);
  v.actor_height = WORLD_TO_FIXED(STANDIN_BODY_HEIGHT);
  v.floor_height = WORLD_TO_FIXED(polygon->floor_height);
  v.ceiling_height = WORLD_TO_FIXED(polygon->ceiling_height);
  player->location = object->location;
  player->camera_location = object->location;
  player->camera_location.z = world_distance(object->location.z + STANDIN_BODY_HEIGHT - STANDIN_CAMERA_DROP);
  player->camera_polygon_index = object->polygon;
  player->supporting_polygon_index = object->polygon;
  player->last_supporting_polygon_index = NONE;
  player->facing = object->facing;
  player->elevation = 0;
  v.flags = standin_liquid_flags(player);
  report_standin_call("initialize_player_physics_variables", {player_index});
}

// Stands in for an impulse on a player's body: nothing moves.
void accelerate_player(int16 monster_index, world_distance vertical_velocity, angle direction, world_distance velocity)
{
  report_standin_call("accelerate_player", {monster_index, vertical_velocity, direction, velocity});
}
