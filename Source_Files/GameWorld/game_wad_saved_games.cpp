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
#include "map.h"
#include "world.h"
#include "world_hash.h"
#include "world_parts.h"

#include "XML_LevelScript.h"
#include "game_states.h"
#include "world_services.h"

namespace {

const int16 ALERT_STRINGS = 128;
const int16 FILE_SYSTEM_ERROR_ENTRY = 7;
const int16 SCENARIO_NOT_FOUND_ENTRY = 29;

// The running game as one writable wad (release it): the saved parts of the
// world in their order; a tag with no bytes is left out.
loaded_wad* saved_game_wad()
{
  loaded_wad* wad = new_empty_wad();
  if (!wad)
    return nullptr;
  std::vector<uint8> bytes;
  for (const world_part* part = world_parts_begin(); part != world_parts_end(); ++part) {
    if (part->tag == 0)
      continue;
    const size_t count = part->saved_count();
    const size_t size = count * part->record_size;
    if (size == 0)
      continue;
    bytes.assign(size, 0);
    part->pack(bytes.data(), count);
    put_tag_in_wad(wad, part->tag, bytes.data(), int32(size));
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

bool flat_saved_game_to_level(uint8* data, int32 length, uint32* parent_checksum)
{
  wad_header header;
  if (!flat_wad_to_level(data, length, true, &header))
    return false;
  // As after a restore from the file: the generator runs on from the saved world.
  random_seed_store(dynamic_world->random_seed);
  if (parent_checksum)
    *parent_checksum = header.parent_checksum;
  return true;
}
