// The list of the world's parts, and the packing, hashing and resetting
// rules of the parts that do not simply hash as they are saved.
#include "world_parts.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dynamic_limits.h"
#include "effects.h"
#include "game_wad.h"
#include "import_definitions.h"
#include "lightsource.h"
#include "map.h"
#include "map_constructors.h"
#include "media.h"
#include "monsters.h"
#include "pathfinding.h"
#include "physics.h"
#include "placement.h"
#include "platforms.h"
#include "player.h"
#include "projectiles.h"
#include "scenery.h"
#include "solenari2.h"
#include "weapons.h"
#include "world_hash.h"
#include "world_services.h"

namespace {

// ---- Counts ----

// A count of the world, no more than its array holds.
size_t bounded(int32 count, size_t available) { return count > 0 ? std::min(size_t(count), available) : 0; }

size_t player_count_now() { return players ? bounded(dynamic_world->player_count, MAXIMUM_NUMBER_OF_PLAYERS) : 0; }

// ---- Packing what has no packing routine of its own ----

void pack_map_indexes(uint8* bytes, size_t count)
{
  for (size_t i = 0; i < count; ++i) {
    const uint16 value = uint16(map_indexes[i]);
    bytes[2 * i] = uint8(value >> 8);
    bytes[2 * i + 1] = uint8(value);
  }
}

// The bit arrays as they are in memory; bytes past the array stay zero.
void pack_bits(uint8* bytes, size_t count, const std::vector<uint8>& bits)
{
  std::copy_n(bits.begin(), std::min(count, bits.size()), bytes);
}

// ---- Hashing rules ----

// count records (at most what the array holds) in their stored form.
template <typename T>
uint64 packed_hash(const std::vector<T>& records, size_t count, size_t size, uint8* (*pack)(uint8*, const T*, size_t))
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

// The endpoints as the world leaves them: the renderer writes each frame's
// view-space point and its high bits into them, which no tick reads.
uint64 hash_endpoints()
{
  std::vector<endpoint_data> endpoints = map_endpoints;
  for (endpoint_data& endpoint : endpoints) {
    endpoint.transformed = {0, 0};
    endpoint.flags &= 0x00FF;
  }
  return packed_hash(endpoints, bounded(dynamic_world->endpoint_count, endpoints.size()), SIZEOF_endpoint_data,
                     pack_endpoint_data);
}

// The random sound images without their phases: a phase counts down to the
// image's next sound from a throw of the local generator, which the sound
// manager throws too as it plays, so it differs between machines that run
// alike; no tick reads it but to play that sound.
uint64 hash_random_sound_images()
{
  std::vector<random_sound_image_data> images = random_sound_images;
  for (random_sound_image_data& image : images)
    image.phase = 0;
  return packed_hash(images, bounded(dynamic_world->random_sound_image_count, images.size()),
                     SIZEOF_random_sound_image_data, pack_random_sound_image_data);
}

// Every slot: a save keeps the lights up to the last one in use, and play
// turns lights on and off in any slot.
uint64 hash_lights() { return packed_hash(lights, lights.size(), SIZEOF_light_data, pack_light_data); }
uint64 hash_liquids() { return packed_hash(medias, medias.size(), SIZEOF_media_data, pack_media_data); }

// The reading state of the players that a save keeps, without the mark that
// the terminal needs drawing (the screen clears it as frames are drawn) and
// the keys last held at the terminal (the last field, 32 bits): the input
// keeps them for the local player as it reads the keyboard, outside the
// tick, and no tick reads them.
const size_t TERMINAL_LAST_KEYS_OFFSET = 16;

uint64 hash_terminal_states()
{
  const size_t count = player_count_now();
  world_state_hasher h;
  h.add_32(uint32(count));
  if (count > 0) {
    std::vector<uint8> bytes(count * SIZEOF_player_terminal_data);
    services().save_player_terminal_states(bytes.data(), int16(count));
    // flags is the first field, 16 bits big-endian.
    for (size_t i = 0; i < count; ++i) {
      uint8* flags = &bytes[i * SIZEOF_player_terminal_data];
      flags[0] &= uint8(~(_terminal_is_dirty >> 8));
      flags[1] &= uint8(~_terminal_is_dirty);
      std::fill_n(flags + TERMINAL_LAST_KEYS_OFFSET, 4, uint8(0));
    }
    h.add_bytes(bytes.data(), bytes.size());
  }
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

// The order changes with the configuration.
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

// The records in their stored form, with what the stored form leaves out
// (whether a machine left), and the team statistics.  The inventory screen
// shown, its timer and its redraw mark are the HUD's: the HUD clears the
// mark as often as it draws, and no tick decides anything by them.
uint64 hash_players()
{
  world_state_hasher h;
  const size_t count = player_count_now();
  h.add_32(uint32(count));
  if (count > 0) {
    std::vector<player_data> records(players, players + count);
    for (player_data& record : records) {
      record.interface_flags = 0;
      record.interface_decay = 0;
    }
    std::vector<uint8> bytes(count * SIZEOF_player_data);
    pack_player_data(bytes.data(), records.data(), count);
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

uint64 hash_objects() { return used_slots_hash(objects, SIZEOF_object_data, pack_object_data); }
uint64 hash_monsters() { return used_slots_hash(monsters, SIZEOF_monster_data, pack_monster_data); }

uint64 hash_effects()
{
  world_state_hasher h;
  h.add_32(uint32(effects.size()));
  for (const effect_data& e : effects) {
    // As with the objects, a free slot counts only as free.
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

uint64 hash_projectiles()
{
  world_state_hasher h;
  h.add_32(uint32(projectiles.size()));
  for (const projectile_data& p : projectiles) {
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

// The players' weapon states, without what the display moves at its own
// pace and the local generator throws (the triggers' sequence frames and
// the shell casings): those differ between machines that run alike.
uint64 hash_player_weapons()
{
  world_state_hasher h;
  const size_t count = player_count_now();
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

// While predicted ticks are applied the players' records are not the real
// ones.
uint64 hash_prediction()
{
  world_state_hasher h;
  h.add_32(world_predicted_tick_count());
  return h.value();
}

uint64 hash_random_seed()
{
  world_state_hasher h;
  h.add_16(get_random_seed());
  return h.value();
}

// ---- Resets ----

void new_game_dynamic_world()
{
  memset(dynamic_world, 0, sizeof(dynamic_data));
  reset_monster_counters();
}

// The game goes on: its time, generator, setup, players and the counters
// summed over its levels stay.
void new_level_dynamic_world()
{
  const int32 tick_count = dynamic_world->tick_count;
  const uint16 random_seed = dynamic_world->random_seed;
  const game_setup_data game_information = dynamic_world->game_information;
  const int16 player_count = dynamic_world->player_count;
  const int16 total_a = int16(dynamic_world->total_level_counter_a + dynamic_world->level_counter_a);
  const int16 total_b = int16(dynamic_world->total_level_counter_b + dynamic_world->level_counter_b);

  memset(dynamic_world, 0, sizeof(dynamic_data));
  dynamic_world->tick_count = tick_count;
  dynamic_world->random_seed = random_seed;
  dynamic_world->game_information = game_information;
  dynamic_world->player_count = player_count;
  dynamic_world->total_level_counter_a = total_a;
  dynamic_world->total_level_counter_b = total_b;
  dynamic_world->garbage_object_count = 0;
  dynamic_world->speaking_player_index = NONE;
}

void new_level_static_world() { memset(static_world, 0, sizeof(static_data)); }

void no_placement_rules()
{
  static const uint8 none[SIZEOF_PLACEMENT_TAG] = {0};
  placement_from_map(none + SIZEOF_PLACEMENT_TAG / 2, none);
}

// ---- The list ----

const char LEVEL_LOAD[] = "every level load (the level's own records, or a saved game's)";
const char PHYSICS_LOAD[] = "every level load (the level's physics, else the physics file's)";

// name, tag, record size, saved count, pack, hash, why not hashed, new game reset, new level reset, replaced by,
// predicted, empty.  A hash of nullptr without a reason hashes the part as it is saved.
const world_part parts[] = {
    {"endpoints", ENDPOINT_DATA_TAG, SIZEOF_endpoint_data,
     [] { return bounded(dynamic_world->endpoint_count, map_endpoints.size()); },
     [](uint8* b, size_t n) { pack_endpoint_data(b, map_endpoints.data(), n); }, hash_endpoints, nullptr, nullptr,
     nullptr, LEVEL_LOAD, false, [] { map_endpoints.assign_zeroed(0); }},
    {"lines", LINE_TAG, SIZEOF_line_data, [] { return bounded(dynamic_world->line_count, map_lines.size()); },
     [](uint8* b, size_t n) { pack_line_data(b, map_lines.data(), n); }, nullptr, nullptr, nullptr, nullptr,
     LEVEL_LOAD, false, [] { map_lines.assign_zeroed(0); }},
    {"sides", SIDE_TAG, SIZEOF_side_data, [] { return bounded(dynamic_world->side_count, map_sides.size()); },
     [](uint8* b, size_t n) { pack_side_data(b, map_sides.data(), n); }, nullptr, nullptr, nullptr, nullptr,
     LEVEL_LOAD, false, [] { map_sides.assign_zeroed(0); }},
    {"polygons", POLYGON_TAG, SIZEOF_polygon_data,
     [] { return bounded(dynamic_world->polygon_count, map_polygons.size()); },
     [](uint8* b, size_t n) { pack_polygon_data(b, map_polygons.data(), n); }, nullptr, nullptr, nullptr, nullptr,
     LEVEL_LOAD, false, [] { map_polygons.assign_zeroed(0); }},
    {"lights", LIGHTSOURCE_TAG, SIZEOF_light_data, [] { return bounded(dynamic_world->light_count, lights.size()); },
     [](uint8* b, size_t n) { pack_light_data(b, lights.data(), n); }, hash_lights, nullptr, nullptr, nullptr,
     LEVEL_LOAD, false, [] { lights.assign_zeroed(0); }},
    {"annotations", ANNOTATION_TAG, SIZEOF_map_annotation,
     [] { return bounded(dynamic_world->annotation_count, map_annotations.size()); },
     [](uint8* b, size_t n) { pack_map_annotation(b, map_annotations.data(), n); }, nullptr, nullptr, nullptr,
     nullptr, LEVEL_LOAD, false, [] { map_annotations.assign_zeroed(0); }},
    {"map objects", OBJECT_TAG, SIZEOF_map_object, [] { return map_objects.size(); },
     [](uint8* b, size_t n) { pack_map_object(b, map_objects.data(), n); }, nullptr, nullptr, nullptr, nullptr,
     LEVEL_LOAD, false, [] { map_objects.assign_zeroed(0); }},
    {"static world", MAP_INFO_TAG, SIZEOF_static_data, [] { return size_t(1); },
     [](uint8* b, size_t n) { pack_static_data(b, static_world, n); }, nullptr, nullptr, nullptr,
     new_level_static_world, nullptr, false, nullptr},
    {"placement rules", ITEM_PLACEMENT_STRUCTURE_TAG, SIZEOF_object_frequency_definition,
     [] { return size_t(2 * MAXIMUM_OBJECT_TYPES); },
     [](uint8* b, size_t n) { pack_object_frequency_definition(b, placement_table_data(), n); }, nullptr, nullptr,
     nullptr, nullptr, LEVEL_LOAD, false, no_placement_rules},
    {"liquids", MEDIA_TAG, SIZEOF_media_data, [] { return bounded(media_count_to_save(), medias.size()); },
     [](uint8* b, size_t n) { pack_media_data(b, medias.data(), n); }, hash_liquids, nullptr, nullptr, nullptr,
     LEVEL_LOAD, false, [] { medias.assign_zeroed(0); }},
    {"ambient sound images", AMBIENT_SOUND_TAG, SIZEOF_ambient_sound_image_data,
     [] { return bounded(dynamic_world->ambient_sound_image_count, ambient_sound_images.size()); },
     [](uint8* b, size_t n) { pack_ambient_sound_image_data(b, ambient_sound_images.data(), n); }, nullptr, nullptr,
     nullptr, nullptr, LEVEL_LOAD, false, [] { ambient_sound_images.assign_zeroed(0); }},
    {"random sound images", RANDOM_SOUND_TAG, SIZEOF_random_sound_image_data,
     [] { return bounded(dynamic_world->random_sound_image_count, random_sound_images.size()); },
     [](uint8* b, size_t n) { pack_random_sound_image_data(b, random_sound_images.data(), n); },
     hash_random_sound_images, nullptr,
     nullptr, nullptr, LEVEL_LOAD, false, [] { random_sound_images.assign_zeroed(0); }},
    // The texts decide what a terminal does (its teleports, its checks).
    {"terminal texts", TERMINAL_DATA_TAG, 1,
     [] { return bounded(services().packed_terminal_data_size(), INT32_MAX); },
     [](uint8* b, size_t n) { services().pack_terminal_records(b, int32(n)); }, nullptr, nullptr, nullptr, nullptr,
     LEVEL_LOAD, false, [] { services().unpack_terminal_records(nullptr, 0); }},
    {"monster definitions", MONSTER_PHYSICS_TAG, SIZEOF_monster_definition,
     [] { return size_t(NUMBER_OF_MONSTER_TYPES); }, [](uint8* b, size_t n) { pack_monster_definitions(b, n); },
     hash_monster_definitions, nullptr, nullptr, nullptr, PHYSICS_LOAD, false, restore_builtin_physics_definitions},
    // A detonation writes its damage scale into its type's definition.
    // The built-in physics replace all five tables.
    {"effect definitions", EFFECTS_PHYSICS_TAG, SIZEOF_effect_definition, [] { return size_t(NUMBER_OF_EFFECT_TYPES); },
     [](uint8* b, size_t n) { pack_effect_definitions(b, n); }, nullptr, nullptr, nullptr, nullptr, PHYSICS_LOAD,
     false, nullptr},
    {"projectile definitions", PROJECTILE_PHYSICS_TAG, SIZEOF_projectile_definition,
     [] { return size_t(NUMBER_OF_PROJECTILE_TYPES); }, [](uint8* b, size_t n) { pack_projectile_definitions(b, n); },
     nullptr, nullptr, nullptr, nullptr, PHYSICS_LOAD, false, nullptr},
    // The models change the future as much as the state does.
    {"physics models", PHYSICS_PHYSICS_TAG, SIZEOF_physics_constants,
     [] { return size_t(get_number_of_physics_models()); }, [](uint8* b, size_t n) { pack_physics_constants(b, n); },
     nullptr, nullptr, nullptr, nullptr, PHYSICS_LOAD, false, nullptr},
    {"weapon definitions", WEAPONS_PHYSICS_TAG, SIZEOF_weapon_definition,
     [] { return size_t(get_number_of_weapon_types()); }, [](uint8* b, size_t n) { pack_weapon_definition(b, n); },
     hash_weapon_definitions, nullptr, nullptr, nullptr, PHYSICS_LOAD, false, nullptr},
    {"map indexes", MAP_INDEXES_TAG, 2, [] { return bounded(dynamic_world->map_index_count, map_indexes.size()); },
     pack_map_indexes, nullptr, nullptr, nullptr, nullptr, LEVEL_LOAD, false, [] { map_indexes.assign_zeroed(0); }},
    {"players", PLAYER_STRUCTURE_TAG, SIZEOF_player_data, player_count_now,
     [](uint8* b, size_t n) { pack_player_data(b, players, n); }, hash_players, nullptr, initialize_players, nullptr,
     nullptr, true, nullptr},
    {"dynamic world", DYNAMIC_STRUCTURE_TAG, SIZEOF_dynamic_data, [] { return size_t(1); },
     [](uint8* b, size_t n) { pack_dynamic_data(b, dynamic_world, n); }, hash_dynamic_world, nullptr,
     new_game_dynamic_world, new_level_dynamic_world, nullptr, false, nullptr},
    // The players' bodies and what rides on them are objects and monsters.
    {"objects", OBJECT_STRUCTURE_TAG, SIZEOF_object_data,
     [] { return bounded(dynamic_world->object_count, objects.size()); },
     [](uint8* b, size_t n) { pack_object_data(b, objects.data(), n); }, hash_objects, nullptr, nullptr,
     [] { objects.zero_all(); }, nullptr, true, nullptr},
    // Indexes of objects, made at each level's entry.
    {"animated scenery", 0, 0, nullptr, nullptr, nullptr,
     "it is made at each level's entry from the scenery objects, which are hashed", nullptr,
     forget_animated_scenery, nullptr, false, nullptr},
    {"automap lines", AUTOMAP_LINES, 1, [] { return (bounded(dynamic_world->line_count, INT16_MAX) + 7) / 8; },
     [](uint8* b, size_t n) { pack_bits(b, n, automap_lines); }, nullptr,
     "the renderer marks what it draws, as often as frames are drawn, which differs between machines that run "
     "alike; no tick reads the marks",
     nullptr, [] { automap_lines.zero_all(); }, nullptr, false, [] { automap_lines.assign_zeroed(0); }},
    {"automap polygons", AUTOMAP_POLYGONS, 1, [] { return (bounded(dynamic_world->polygon_count, INT16_MAX) + 7) / 8; },
     [](uint8* b, size_t n) { pack_bits(b, n, automap_polygons); }, nullptr, "as the automap lines", nullptr,
     [] { automap_polygons.zero_all(); }, nullptr, false, [] { automap_polygons.assign_zeroed(0); }},
    {"monsters", MONSTERS_STRUCTURE_TAG, SIZEOF_monster_data,
     [] { return bounded(dynamic_world->monster_count, monsters.size()); },
     [](uint8* b, size_t n) { pack_monster_data(b, monsters.data(), n); }, hash_monsters, nullptr, nullptr,
     [] { monsters.zero_all(); }, nullptr, true, nullptr},
    {"effects", EFFECTS_STRUCTURE_TAG, SIZEOF_effect_data,
     [] { return bounded(dynamic_world->effect_count, effects.size()); },
     [](uint8* b, size_t n) { pack_effect_data(b, effects.data(), n); }, hash_effects, nullptr, nullptr,
     [] { effects.zero_all(); }, nullptr, false, nullptr},
    {"projectiles", PROJECTILES_STRUCTURE_TAG, SIZEOF_projectile_data,
     [] { return bounded(dynamic_world->projectile_count, projectiles.size()); },
     [](uint8* b, size_t n) { pack_projectile_data(b, projectiles.data(), n); }, hash_projectiles, nullptr, nullptr,
     [] { projectiles.zero_all(); }, nullptr, false, nullptr},
    {"platforms", PLATFORM_STRUCTURE_TAG, SIZEOF_platform_data,
     [] { return bounded(dynamic_world->platform_count, platforms.size()); },
     [](uint8* b, size_t n) { pack_platform_data(b, platforms.data(), n); }, nullptr, nullptr, nullptr, nullptr,
     LEVEL_LOAD, false, [] { platforms.assign_zeroed(0); }},
    {"player weapons", WEAPON_STATE_TAG, SIZEOF_player_weapon_data, player_count_now,
     [](uint8* b, size_t n) { pack_player_weapon_data(b, n); }, hash_player_weapons, nullptr, nullptr, nullptr,
     "the players' reset (initialize_players clears them), and each new body is armed anew", false, nullptr},
    {"terminal states", TERMINAL_STATE_TAG, SIZEOF_player_terminal_data, player_count_now,
     [](uint8* b, size_t n) { services().save_player_terminal_states(b, int16(n)); }, hash_terminal_states, nullptr,
     nullptr, nullptr, "each player's own when the player is given a body (it leaves any terminal)", false,
     [] { services().allocate_player_terminal_states(); }},

    // Not saved.
    {"prediction", 0, 0, nullptr, nullptr, hash_prediction, nullptr, nullptr, nullptr,
     "the action queues' reset (part of the players'), which forgets the prediction", false, nullptr},
    {"random seed", 0, 0, nullptr, nullptr, hash_random_seed, nullptr, nullptr, nullptr,
     "the game's setup (new_game seeds the generator), or a saved game's dynamic world", false, nullptr},
    {"monster paths", 0, 0, nullptr, nullptr, nullptr,
     "a saved game has no tag for them (stored files keep their format), and they are built from the map and the "
     "monsters' targets, which are hashed: machines that hash alike build alike paths, and a split in a path shows "
     "in its monster as soon as the monster moves on it",
     nullptr, nullptr, "the level's entry, which forgets every path", false, free_all_paths},
    {"action queues", 0, 0, nullptr, nullptr, nullptr,
     "the flags waiting for a tick are the world's input, not its state: films and network games carry them "
     "themselves, and a game saved or resumed starts with empty queues",
     nullptr, nullptr, "the players' reset, and the start of every game and level (reset_all_action_queues)", false,
     nullptr},
};

} // namespace

const world_part* world_parts_begin() { return std::begin(parts); }
const world_part* world_parts_end() { return std::end(parts); }

const world_part* world_part_named(const char* name)
{
  for (const world_part& part : parts)
    if (strcmp(part.name, name) == 0)
      return &part;
  return nullptr;
}

void reset_world_parts_for_new_game()
{
  for (const world_part& part : parts)
    if (part.new_game_reset)
      part.new_game_reset();
}

void reset_world_parts_for_new_level()
{
  for (const world_part& part : parts)
    if (part.new_level_reset)
      part.new_level_reset();
}

void reset_world_parts_to_empty()
{
  reset_world_for_new_game();
  reset_world_for_new_level();
  for (const world_part& part : parts)
    if (part.empty)
      part.empty();
}
