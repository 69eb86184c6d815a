/*
 * Compiles lists of level plans and hands the results to the map writer. Both writers go through
 * compile_levels, which reports an unsound level by throwing; they catch that scenario_error and
 * turn it into a false return with the text in error. Exits are checked against the list being
 * compiled, so the sample levels and the exit pair must each be complete in themselves.
 */
#include "level_files.h"

#include "byte_file.h"
#include "map_writer.h"
#include "sample_levels.h"

namespace scenario {

std::vector<compiled_level> compile_levels(const std::vector<level>& levels)
{
  std::vector<compiled_level> compiled;
  for (size_t i = 0; i < levels.size(); ++i) {
    try {
      compiled.push_back(compile_level(levels[i]));
    } catch (const scenario_error& e) {
      // Rethrown with the level's index, counted from 0, and its name, since the caught text need
      // not say which level failed.
      throw scenario_error("level " + std::to_string(i) + " (" + levels[i].name + "): " + e.what());
    }
  }
  // An automatic exit names the level it leads to; one past the file's
  // levels would ask the loader for a level that is not there.
  for (size_t i = 0; i < levels.size(); ++i) {
    for (size_t r = 0; r < levels[i].rooms.size(); ++r) {
      const room_plan& room = levels[i].rooms[r];
      if (room.is_platform || room.type != _polygon_is_automatic_exit)
        continue;
      // The sign is tested before the cast, which would turn a negative number into a huge one.
      // With 3 levels, 0 to 2 pass and 3 is refused.
      if (room.permutation != END_OF_GAME && (room.permutation < 0 || size_t(room.permutation) >= levels.size()))
        throw scenario_error("level " + std::to_string(i) + " (" + levels[i].name + "): the exit in room " +
                             std::to_string(r) + (room.name.empty() ? "" : " (" + room.name + ")") +
                             " leads to level " + std::to_string(room.permutation) + ", which the file lacks");
    }
  }
  return compiled;
}

bool write_levels(const std::string& path, const std::vector<level>& levels, std::string& error)
{
  try {
    return write_map_file(path, compile_levels(levels), map_file_options(), error);
  } catch (const scenario_error& e) {
    error = e.what();
    return false;
  }
}

bool write_sample_map_files(const std::string& directory, std::string& error)
{
  if (!ensure_directory(directory, error))
    return false;

  std::vector<compiled_level> levels, exit_pair;
  try {
    // Both lists compile before the first file is written, so an unsound level leaves the map
    // files untouched.
    levels = compile_levels(sample_levels());
    exit_pair = compile_levels(exit_pair_levels());
  } catch (const scenario_error& e) {
    error = e.what();
    return false;
  }

  map_file_options current;
  current.wad_version = CURRENT_WADFILE_VERSION;
  map_file_options oldest;
  oldest.wad_version = WADFILE_HAS_DIRECTORY_ENTRY;
  return write_map_file(directory + "/" + SAMPLE_MAP_FILE_NAME, levels, current, error) &&
         write_map_file(directory + "/" + SAMPLE_MAP_VERSION_1_FILE_NAME, levels, oldest, error) &&
         write_map_file(directory + "/" + SAMPLE_EXIT_PAIR_FILE_NAME, exit_pair, current, error);
}

} // namespace scenario
