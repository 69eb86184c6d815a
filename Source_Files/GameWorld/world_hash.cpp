// The world state hash.
#include "world_hash.h"

#include <algorithm>
#include <cstring>

#include "effects.h"
#include "lightsource.h"
#include "map.h"
#include "map_constructors.h"
#include "media.h"
#include "monsters.h"
#include "physics.h"
#include "placement.h"
#include "platforms.h"
#include "player.h"
#include "projectiles.h"
#include "solenari2.h"
#include "weapons.h"

void world_state_hasher::add_bytes(const uint8* bytes, size_t count)
{
  for (size_t i = 0; i < count; ++i) {
    state ^= bytes[i];
    state *= 0x100000001b3ULL;
  }
}

void world_state_hasher::add_16(uint16 value)
{
  const uint8 bytes[2] = {uint8(value >> 8), uint8(value)};
  add_bytes(bytes, 2);
}

void world_state_hasher::add_32(uint32 value)
{
  const uint8 bytes[4] = {uint8(value >> 24), uint8(value >> 16), uint8(value >> 8), uint8(value)};
  add_bytes(bytes, 4);
}

namespace {

// count records (at most what the array holds) in their stored form.
template <typename T>
uint64 packed_hash(const std::vector<T>& records, size_t count, size_t size,
                   uint8* (*pack)(uint8*, const T*, size_t))
{
  if (count > records.size())
    count = records.size();
  world_state_hasher h;
  h.add_32(uint32(count));
  if (count > 0) {
    std::vector<uint8> bytes(count * size);
    pack(bytes.data(), records.data(), count);
    h.add_bytes(bytes.data(), bytes.size());
  }
  return h.value();
}

// Every slot of a slot array in stored form, a free slot counting only as
// free: its leftovers are never read before a new record is made in it, and
// a saved game does not keep those past the last slot in use.
template <typename T>
uint64 used_slots_hash(const std::vector<T>& records, size_t size, uint8* (*pack)(uint8*, const T*, size_t))
{
  world_state_hasher h;
  h.add_32(uint32(records.size()));
  std::vector<uint8> bytes(size);
  for (const T& record : records) {
    if (SLOT_IS_FREE(&record)) {
      h.add_16(0);
      continue;
    }
    pack(bytes.data(), &record, 1);
    h.add_bytes(bytes.data(), bytes.size());
  }
  return h.value();
}

inline size_t bound(int16 count) { return count > 0 ? size_t(count) : 0; }

uint64 hash_map_indexes()
{
  world_state_hasher h;
  const size_t count = std::min(bound(dynamic_world->map_index_count), map_indexes.size());
  h.add_32(uint32(count));
  for (size_t i = 0; i < count; ++i)
    h.add_16(uint16(map_indexes[i]));
  return h.value();
}

void add_damage(world_state_hasher& h, const damage_record& d)
{
  h.add_32(uint32(d.damage));
  h.add_16(uint16(d.kills));
}

// The definitions change with every physics load and with the few writes the
// monster code makes into them; the kicks with the configuration.
uint64 hash_monster_definitions()
{
  uint8 bytes[NUMBER_OF_MONSTER_TYPES * SIZEOF_monster_definition];
  pack_monster_definitions(bytes, NUMBER_OF_MONSTER_TYPES);
  world_state_hasher h;
  h.add_bytes(bytes, sizeof(bytes));
  for (int16 type = 0; type < NUMBER_OF_DAMAGE_TYPES; ++type) {
    const damage_kick_definition* kick = damage_kick_for(type);
    uint32 mult_bits;
    static_assert(sizeof(mult_bits) == sizeof(kick->mult), "a kick's factor is a 32-bit float");
    memcpy(&mult_bits, &kick->mult, sizeof(mult_bits));
    h.add_16(uint16(kick->base));
    h.add_32(mult_bits);
    h.add_u8(kick->vertical ? 1 : 0);
  }
  return h.value();
}

uint64 hash_projectiles()
{
  world_state_hasher h;
  h.add_32(uint32(projectiles.size()));
  for (const projectile_data& p : projectiles) {
    // A free slot's leftovers are never read again (a new projectile
    // overwrites the whole record) and a saved game does not keep those past
    // the last slot in use: only whether the slot is free counts.
    if (SLOT_IS_FREE(&p)) {
      h.add_16(0);
      continue;
    }
    const int16 words[] = {p.type, p.object_index, p.target_index, p.elevation, p.owner_index, p.owner_type,
                           int16(p.flags), p.ticks_since_last_contrail, p.contrail_count, p.distance_travelled,
                           p.gravity, p.permutation};
    for (int16 w : words)
      h.add_16(uint16(w));
    h.add_32(uint32(p.damage_scale));
  }
  return h.value();
}

// A detonation writes its damage scale into its type's definition, and
// physics loads replace the tables.
uint64 hash_projectile_and_effect_definitions()
{
  uint8 projectile_bytes[NUMBER_OF_PROJECTILE_TYPES * SIZEOF_projectile_definition];
  uint8 effect_bytes[NUMBER_OF_EFFECT_TYPES * SIZEOF_effect_definition];
  pack_projectile_definitions(projectile_bytes, NUMBER_OF_PROJECTILE_TYPES);
  pack_effect_definitions(effect_bytes, NUMBER_OF_EFFECT_TYPES);
  world_state_hasher h;
  h.add_bytes(projectile_bytes, sizeof(projectile_bytes));
  h.add_bytes(effect_bytes, sizeof(effect_bytes));
  return h.value();
}

uint64 hash_effects()
{
  world_state_hasher h;
  h.add_32(uint32(effects.size()));
  for (const effect_data& e : effects) {
    // As with projectiles, a free slot counts only as free.
    if (SLOT_IS_FREE(&e)) {
      h.add_16(0);
      continue;
    }
    const int16 words[] = {e.type, e.object_index, int16(e.flags), e.data, e.delay};
    for (int16 w : words)
      h.add_16(uint16(w));
  }
  return h.value();
}

// The records in their stored form, with what the stored form leaves out
// (whether a machine left), and the team statistics.
uint64 hash_players()
{
  world_state_hasher h;
  const size_t count = players ? std::min(bound(dynamic_world->player_count), size_t(MAXIMUM_NUMBER_OF_PLAYERS)) : 0;
  h.add_32(uint32(count));
  if (count > 0) {
    std::vector<uint8> bytes(count * SIZEOF_player_data);
    pack_player_data(bytes.data(), players, count);
    h.add_bytes(bytes.data(), bytes.size());
    for (size_t i = 0; i < count; ++i)
      h.add_u8(players[i].netdead);
  }
  for (const damage_record* table : {team_damage_given, team_damage_taken, team_monster_damage_given,
                                     team_monster_damage_taken, team_friendly_fire}) {
    for (int team = 0; team < NUMBER_OF_TEAM_COLORS; ++team)
      add_damage(h, table[team]);
  }
  return h.value();
}

// The players' weapon states, without what the display moves at its own
// pace and the local generator throws (the triggers' sequence frames and
// the shell casings): those differ between machines that run alike.
uint64 hash_player_weapons()
{
  world_state_hasher h;
  const size_t count = players ? std::min(bound(dynamic_world->player_count), size_t(MAXIMUM_NUMBER_OF_PLAYERS)) : 0;
  h.add_32(uint32(count));
  for (size_t i = 0; i < count; ++i) {
    const player_weapon_data* data = get_player_weapon_data(int16(i));
    h.add_16(uint16(data->current_weapon));
    h.add_16(uint16(data->desired_weapon));
    for (const weapon_data& weapon : data->weapons) {
      h.add_16(uint16(weapon.weapon_type));
      h.add_16(weapon.flags);
      h.add_16(weapon.unused);
      for (const trigger_data& t : weapon.triggers) {
        const int16 words[] = {t.state,     t.phase,     t.rounds_loaded, t.shots_fired,
                               t.shots_hit, t.ticks_since_last_shot, t.ticks_firing};
        for (int16 w : words)
          h.add_16(uint16(w));
      }
    }
  }
  return h.value();
}

// The definitions change with physics and the level's preparation; the
// order with the configuration.
uint64 hash_weapon_definitions()
{
  uint8 bytes[NUMBER_OF_WEAPONS * SIZEOF_weapon_definition];
  pack_weapon_definition(bytes, NUMBER_OF_WEAPONS);
  world_state_hasher h;
  h.add_bytes(bytes, sizeof(bytes));
  for (int16 weapon : weapon_ordering_array)
    h.add_16(uint16(weapon));
  return h.value();
}

uint64 hash_dynamic_world()
{
  // A save stores the generator's seed and the highest used slots of five
  // arrays in the record, which play leaves as they were: the seed is left
  // out (the generator is hashed on its own) and the counts are hashed as a
  // save would store them, so that a game that was saved and one that was
  // not hash alike.
  dynamic_data record = *dynamic_world;
  record.random_seed = 0;
  record.object_count = highest_used_slot_count(objects);
  record.monster_count = highest_used_slot_count(monsters);
  record.projectile_count = highest_used_slot_count(projectiles);
  record.effect_count = highest_used_slot_count(effects);
  record.light_count = highest_used_slot_count(lights);
  uint8 bytes[SIZEOF_dynamic_data];
  pack_dynamic_data(bytes, &record, 1);
  world_state_hasher h;
  h.add_bytes(bytes, sizeof(bytes));
  // Not stored, but they change what the game allows.
  h.add_16(dynamic_world->game_information.cheat_flags);
  return h.value();
}

uint64 hash_static_world()
{
  uint8 bytes[SIZEOF_static_data];
  pack_static_data(bytes, static_world, 1);
  world_state_hasher h;
  h.add_bytes(bytes, sizeof(bytes));
  return h.value();
}

// The models change the future as much as the state does: a level's or a
// saved game's own replace them.
uint64 hash_physics_models()
{
  uint8 bytes[NUMBER_OF_PHYSICS_MODELS * SIZEOF_physics_constants];
  pack_physics_constants(bytes, NUMBER_OF_PHYSICS_MODELS);
  world_state_hasher h;
  h.add_bytes(bytes, sizeof(bytes));
  return h.value();
}

// The level's placement rules decide what appears later; saved games keep
// them.
uint64 hash_placement_rules()
{
  uint8 bytes[2 * MAXIMUM_OBJECT_TYPES * SIZEOF_object_frequency_definition];
  pack_object_frequency_definition(bytes, placement_table_data(), 2 * MAXIMUM_OBJECT_TYPES);
  world_state_hasher h;
  h.add_bytes(bytes, sizeof(bytes));
  return h.value();
}

// While predicted ticks are applied the players' records are not the real
// ones.
uint64 hash_prediction()
{
  world_state_hasher h;
  h.add_32(world_predicted_tick_count());
  return h.value();
}

// The endpoints as the world leaves them: the renderer writes each frame's
// view-space point and its high bits into them, which no tick reads.
std::vector<endpoint_data> endpoints_without_drawing()
{
  std::vector<endpoint_data> endpoints = map_endpoints;
  for (endpoint_data& endpoint : endpoints) {
    endpoint.transformed = {0, 0};
    endpoint.flags &= 0x00FF;
  }
  return endpoints;
}

uint64 hash_random_seed()
{
  world_state_hasher h;
  h.add_16(get_random_seed());
  return h.value();
}

} // namespace

std::vector<world_hash_part> world_state_hash_parts()
{
  const dynamic_data& w = *dynamic_world;
  std::vector<world_hash_part> parts;
  parts.push_back({"dynamic world", hash_dynamic_world()});
  parts.push_back({"static world", hash_static_world()});
  parts.push_back({"endpoints", packed_hash(endpoints_without_drawing(), bound(w.endpoint_count),
                                            SIZEOF_endpoint_data, pack_endpoint_data)});
  parts.push_back({"lines", packed_hash(map_lines, bound(w.line_count), SIZEOF_line_data, pack_line_data)});
  parts.push_back({"sides", packed_hash(map_sides, bound(w.side_count), SIZEOF_side_data, pack_side_data)});
  parts.push_back({"polygons", packed_hash(map_polygons, bound(w.polygon_count), SIZEOF_polygon_data,
                                           pack_polygon_data)});
  parts.push_back({"map indexes", hash_map_indexes()});
  parts.push_back({"annotations", packed_hash(map_annotations, bound(w.annotation_count), SIZEOF_map_annotation,
                                              pack_map_annotation)});
  parts.push_back({"map objects", packed_hash(map_objects, map_objects.size(), SIZEOF_map_object, pack_map_object)});
  parts.push_back({"ambient sound images",
                   packed_hash(ambient_sound_images, bound(w.ambient_sound_image_count),
                               SIZEOF_ambient_sound_image_data, pack_ambient_sound_image_data)});
  parts.push_back({"random sound images",
                   packed_hash(random_sound_images, bound(w.random_sound_image_count), SIZEOF_random_sound_image_data,
                               pack_random_sound_image_data)});
  parts.push_back({"lights", packed_hash(lights, lights.size(), SIZEOF_light_data, pack_light_data)});
  parts.push_back({"liquids", packed_hash(medias, medias.size(), SIZEOF_media_data, pack_media_data)});
  parts.push_back({"platforms", packed_hash(platforms, bound(w.platform_count), SIZEOF_platform_data,
                                            pack_platform_data)});
  parts.push_back({"objects", used_slots_hash(objects, SIZEOF_object_data, pack_object_data)});
  parts.push_back({"monsters", used_slots_hash(monsters, SIZEOF_monster_data, pack_monster_data)});
  parts.push_back({"monster definitions", hash_monster_definitions()});
  parts.push_back({"projectiles", hash_projectiles()});
  parts.push_back({"effects", hash_effects()});
  parts.push_back({"projectile and effect definitions", hash_projectile_and_effect_definitions()});
  parts.push_back({"players", hash_players()});
  parts.push_back({"player weapons", hash_player_weapons()});
  parts.push_back({"weapon definitions", hash_weapon_definitions()});
  parts.push_back({"physics models", hash_physics_models()});
  parts.push_back({"placement rules", hash_placement_rules()});
  parts.push_back({"prediction", hash_prediction()});
  parts.push_back({"random seed", hash_random_seed()});
  return parts;
}

uint64 world_state_hash()
{
  world_state_hasher h;
  for (const world_hash_part& part : world_state_hash_parts()) {
    for (int shift = 56; shift >= 0; shift -= 8)
      h.add_u8(uint8(part.hash >> shift));
  }
  return h.value();
}

std::string differing_world_hash_parts(const std::vector<world_hash_part>& a, const std::vector<world_hash_part>& b)
{
  std::string names;
  const size_t count = std::max(a.size(), b.size());
  for (size_t i = 0; i < count; ++i) {
    const bool same = i < a.size() && i < b.size() && a[i].name == b[i].name && a[i].hash == b[i].hash;
    if (same)
      continue;
    if (!names.empty())
      names += ", ";
    names += i < a.size() ? a[i].name : b[i].name;
  }
  return names;
}
