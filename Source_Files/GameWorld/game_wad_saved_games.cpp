// Saved games: the running level and world written as a one-wad file, and
// read back as the level in play.
#include "game_wad.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "AtomicFileWriter.h"
#include "FileHandler.h"
#include "Logging.h"
#include "csalerts.h"
#include "effects.h"
#include "lightsource.h"
#include "map_constructors.h"
#include "media.h"
#include "monsters.h"
#include "physics.h"
#include "placement.h"
#include "platforms.h"
#include "player.h"
#include "projectiles.h"
#include "weapons.h"
#include "world_hash.h"

#include "XML_LevelScript.h"
#include "game_states.h"
#include "world_services.h"

namespace {

const int16 ALERT_STRINGS = 128;
const int16 FILE_SYSTEM_ERROR_ENTRY = 7;
const int16 SCENARIO_NOT_FOUND_ENTRY = 29;

// ---- What a saved game holds ----

// One tag: its record size and how many records the running game has,
// and how they are packed (count records into bytes of count * size).
struct save_array {
  uint32 tag;
  size_t record_size;
  size_t (*count)();
  void (*pack)(uint8* bytes, size_t count);
};

// A count of the world, no more than its array holds.
size_t bounded(int32 count, size_t available)
{
  return count > 0 ? std::min(size_t(count), available) : 0;
}

size_t player_count_now() { return players ? bounded(dynamic_world->player_count, MAXIMUM_NUMBER_OF_PLAYERS) : 0; }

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

// In the order of the file.
const save_array save_arrays[] = {
    {ENDPOINT_DATA_TAG, SIZEOF_endpoint_data, [] { return bounded(dynamic_world->endpoint_count, map_endpoints.size()); },
     [](uint8* b, size_t n) { pack_endpoint_data(b, map_endpoints.data(), n); }},
    {LINE_TAG, SIZEOF_line_data, [] { return bounded(dynamic_world->line_count, map_lines.size()); },
     [](uint8* b, size_t n) { pack_line_data(b, map_lines.data(), n); }},
    {SIDE_TAG, SIZEOF_side_data, [] { return bounded(dynamic_world->side_count, map_sides.size()); },
     [](uint8* b, size_t n) { pack_side_data(b, map_sides.data(), n); }},
    {POLYGON_TAG, SIZEOF_polygon_data, [] { return bounded(dynamic_world->polygon_count, map_polygons.size()); },
     [](uint8* b, size_t n) { pack_polygon_data(b, map_polygons.data(), n); }},
    {LIGHTSOURCE_TAG, SIZEOF_light_data, [] { return bounded(dynamic_world->light_count, lights.size()); },
     [](uint8* b, size_t n) { pack_light_data(b, lights.data(), n); }},
    {ANNOTATION_TAG, SIZEOF_map_annotation,
     [] { return bounded(dynamic_world->annotation_count, map_annotations.size()); },
     [](uint8* b, size_t n) { pack_map_annotation(b, map_annotations.data(), n); }},
    {OBJECT_TAG, SIZEOF_map_object, [] { return map_objects.size(); },
     [](uint8* b, size_t n) { pack_map_object(b, map_objects.data(), n); }},
    {MAP_INFO_TAG, SIZEOF_static_data, [] { return size_t(1); },
     [](uint8* b, size_t n) { pack_static_data(b, static_world, n); }},
    {ITEM_PLACEMENT_STRUCTURE_TAG, SIZEOF_object_frequency_definition,
     [] { return size_t(2 * MAXIMUM_OBJECT_TYPES); },
     [](uint8* b, size_t n) { pack_object_frequency_definition(b, placement_table_data(), n); }},
    {MEDIA_TAG, SIZEOF_media_data, [] { return bounded(media_count_to_save(), medias.size()); },
     [](uint8* b, size_t n) { pack_media_data(b, medias.data(), n); }},
    {AMBIENT_SOUND_TAG, SIZEOF_ambient_sound_image_data,
     [] { return bounded(dynamic_world->ambient_sound_image_count, ambient_sound_images.size()); },
     [](uint8* b, size_t n) { pack_ambient_sound_image_data(b, ambient_sound_images.data(), n); }},
    {RANDOM_SOUND_TAG, SIZEOF_random_sound_image_data,
     [] { return bounded(dynamic_world->random_sound_image_count, random_sound_images.size()); },
     [](uint8* b, size_t n) { pack_random_sound_image_data(b, random_sound_images.data(), n); }},
    {TERMINAL_DATA_TAG, 1, [] { return bounded(services().packed_terminal_data_size(), INT32_MAX); },
     [](uint8* b, size_t n) { services().pack_terminal_records(b, int32(n)); }},
    {MONSTER_PHYSICS_TAG, SIZEOF_monster_definition, [] { return size_t(NUMBER_OF_MONSTER_TYPES); },
     [](uint8* b, size_t n) { pack_monster_definitions(b, n); }},
    {EFFECTS_PHYSICS_TAG, SIZEOF_effect_definition, [] { return size_t(NUMBER_OF_EFFECT_TYPES); },
     [](uint8* b, size_t n) { pack_effect_definitions(b, n); }},
    {PROJECTILE_PHYSICS_TAG, SIZEOF_projectile_definition, [] { return size_t(NUMBER_OF_PROJECTILE_TYPES); },
     [](uint8* b, size_t n) { pack_projectile_definitions(b, n); }},
    {PHYSICS_PHYSICS_TAG, SIZEOF_physics_constants, [] { return size_t(get_number_of_physics_models()); },
     [](uint8* b, size_t n) { pack_physics_constants(b, n); }},
    {WEAPONS_PHYSICS_TAG, SIZEOF_weapon_definition, [] { return size_t(get_number_of_weapon_types()); },
     [](uint8* b, size_t n) { pack_weapon_definition(b, n); }},
    {MAP_INDEXES_TAG, 2, [] { return bounded(dynamic_world->map_index_count, map_indexes.size()); },
     pack_map_indexes},
    {PLAYER_STRUCTURE_TAG, SIZEOF_player_data, player_count_now,
     [](uint8* b, size_t n) { pack_player_data(b, players, n); }},
    {DYNAMIC_STRUCTURE_TAG, SIZEOF_dynamic_data, [] { return size_t(1); },
     [](uint8* b, size_t n) { pack_dynamic_data(b, dynamic_world, n); }},
    {OBJECT_STRUCTURE_TAG, SIZEOF_object_data, [] { return bounded(dynamic_world->object_count, objects.size()); },
     [](uint8* b, size_t n) { pack_object_data(b, objects.data(), n); }},
    {AUTOMAP_LINES, 1, [] { return (bounded(dynamic_world->line_count, INT16_MAX) + 7) / 8; },
     [](uint8* b, size_t n) { pack_bits(b, n, automap_lines); }},
    {AUTOMAP_POLYGONS, 1, [] { return (bounded(dynamic_world->polygon_count, INT16_MAX) + 7) / 8; },
     [](uint8* b, size_t n) { pack_bits(b, n, automap_polygons); }},
    {MONSTERS_STRUCTURE_TAG, SIZEOF_monster_data, [] { return bounded(dynamic_world->monster_count, monsters.size()); },
     [](uint8* b, size_t n) { pack_monster_data(b, monsters.data(), n); }},
    {EFFECTS_STRUCTURE_TAG, SIZEOF_effect_data, [] { return bounded(dynamic_world->effect_count, effects.size()); },
     [](uint8* b, size_t n) { pack_effect_data(b, effects.data(), n); }},
    {PROJECTILES_STRUCTURE_TAG, SIZEOF_projectile_data,
     [] { return bounded(dynamic_world->projectile_count, projectiles.size()); },
     [](uint8* b, size_t n) { pack_projectile_data(b, projectiles.data(), n); }},
    {PLATFORM_STRUCTURE_TAG, SIZEOF_platform_data,
     [] { return bounded(dynamic_world->platform_count, platforms.size()); },
     [](uint8* b, size_t n) { pack_platform_data(b, platforms.data(), n); }},
    {WEAPON_STATE_TAG, SIZEOF_player_weapon_data, player_count_now,
     [](uint8* b, size_t n) { pack_player_weapon_data(b, n); }},
    {TERMINAL_STATE_TAG, SIZEOF_player_terminal_data, player_count_now,
     [](uint8* b, size_t n) { services().save_player_terminal_states(b, int16(n)); }},
};
static_assert(sizeof(save_arrays) / sizeof(save_arrays[0]) == 30, "a saved game holds 30 kinds of records");

// The running game as one writable wad (release it); a tag with no bytes is
// left out.
loaded_wad* saved_game_wad()
{
  loaded_wad* wad = new_empty_wad();
  if (!wad)
    return nullptr;
  std::vector<uint8> bytes;
  for (const save_array& array : save_arrays) {
    const size_t count = array.count();
    const size_t size = count * array.record_size;
    if (size == 0)
      continue;
    bytes.assign(size, 0);
    array.pack(bytes.data(), count);
    put_tag_in_wad(wad, array.tag, bytes.data(), int32(size));
  }
  return wad;
}

// Header, the wad at offset 128, the header again with the directory's place
// and the directory of one entry.
bool write_saved_game_file(FileStream& stream, wad_header& header, const loaded_wad* wad)
{
  if (!write_wad_header(stream, &header))
    return false;
  const int32 length = wad_data_length(&header, wad);
  if (!write_wad_entries(stream, &header, wad, SIZEOF_wad_header))
    return false;
  std::vector<uint8> directory(size_t(directory_block_length(&header)), 0);
  set_wad_directory_entry(&header, directory.data(), 0, SIZEOF_wad_header, length, 0);
  header.directory_offset = SIZEOF_wad_header + length;
  return write_wad_header(stream, &header) && write_wad_directory(stream, &header, directory.data());
}

// The game's place in the log, so that a saved game and its loading can be
// matched: the file's name, the level, the tick and the world's hash.
void log_saved_game(const char* done, const FileSpecifier& file)
{
  std::string directory, name;
  file.split_into_directory_and_leaf(directory, name);
  logNote("%s game '%s': level %d, tick %ld, world hash %016llx", done, name.c_str(),
          int(dynamic_world->current_level_number), long(dynamic_world->tick_count),
          (unsigned long long)world_state_hash());
}

} // namespace

bool write_saved_game(FileSpecifier& target)
{
  dynamic_world->random_seed = get_random_seed();
  // The arrays are written up to their last used slot.
  recalculate_map_counts();

  wad_header header;
  default_wad_header(target, CURRENT_WADFILE_VERSION, SOLENARI_PERENNIS_DATA_VERSION, 1, 0, &header);
  header.parent_checksum = map_file_checksum();

  loaded_wad* wad = saved_game_wad();
  bool saved = false;
  if (wad) {
    saved = write_file_atomically(target,
                                  [&header, wad](FileStream& stream) { return write_saved_game_file(stream, header, wad); });
    release_wad(wad);
  } else {
    game_error_set(systemError, ENOMEM);
  }
  if (saved) {
    set_revert_to_saved_game(target);
    log_saved_game("Saved", target);
    return true;
  }

  int16 type = 0;
  const int error = target.get_error() ? int(target.get_error()) : int(game_error_get(&type));
  logError("could not save the game as \"%s\" (error %d)", target.get_path(), error);
  show_string_set_alert(infoError, ALERT_STRINGS, FILE_SYSTEM_ERROR_ENTRY, error);
  game_error_clear();
  return false;
}

bool restore_saved_game(FileSpecifier& file)
{
  const bool map_was_set = map_file_is_set();
  FileSpecifier previous_map = current_map_file();
  FileSpecifier saved_game = file;
  // Read before the file becomes the level: the map it was played on.
  const uint32 parent_checksum = wad_file_parent_checksum(saved_game);

  select_map_file(saved_game);
  if (!load_level(NONE)) {
    // The loader's verdict is what the shell shows.
    const pending_game_error_kept error;
    if (map_was_set)
      select_map_file(previous_map);
    else
      unset_map_file();
    error.put_back();
    return false;
  }
  set_revert_to_saved_game(saved_game);
  // The generator runs on from where the saved world left it.
  random_seed_store(dynamic_world->random_seed);

  if (select_map_by_checksum(parent_checksum)) {
    // The scripts may set or clear the error; the level's is what counts.
    const pending_game_error_kept error;
    start_level_scripts(dynamic_world->current_level_number);
    error.put_back();
  } else {
    show_string_set_alert(infoError, ALERT_STRINGS, SCENARIO_NOT_FOUND_ENTRY, 0);
    services().hide_mouse_cursor();
    select_default_map();
  }
  log_saved_game("Loaded", file);
  return true;
}
