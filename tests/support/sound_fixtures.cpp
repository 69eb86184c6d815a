/*
 * Starts the sound manager on a placeholder sounds file written to a scratch folder, and stops it
 * again. Each start stops any earlier one first, and the class ties the pair to an object's
 * lifetime. The data search path is shared state: it names only the scratch folder while
 * initialisation runs, then gets its former entries back.
 */
#include "sound_fixtures.h"

#include <SDL.h>

#include <vector>

#include "FileHandler.h"
#include "fork_fixtures.h"
#include "preferences.h"
#include "sound_manager.h"
#include "sounds_writer.h"

std::vector<uint8> placeholder_sounds_file(int16 count)
{
  std::vector<scenario::sound_entry> entries(static_cast<size_t>(count));
  // 0x80 is the midpoint of unsigned 8-bit samples, hence silence.
  for (scenario::sound_entry& entry : entries)
    entry.permutations.push_back(scenario::standard_sound_header_bytes(std::vector<uint8>(4, 0x80), 22050));
  return scenario::sounds_file_bytes({entries});
}

void start_sound_manager(sound_preferences_data& preferences)
{
  stop_sound_manager();
  ScratchFolder folder;
  write_bytes(folder.file("Sounds"), placeholder_sounds_file(256));
  const std::vector<FileSpecifier> kept = data_search_path;
  data_search_path.assign(1, FileSpecifier(folder.path()));
  initialize_sound_manager(&preferences);
  data_search_path = kept;
  if (sound_device_is_open())
    SDL_PauseAudio(1);
}

void stop_sound_manager()
{
  stop_all_sounds_and_unload();
  set_sound_active(false);
}

started_sound_manager::started_sound_manager()
{
  sound_preferences_data preferences;
  default_sound_parameters(&preferences);
  start_sound_manager(preferences);
}

started_sound_manager::~started_sound_manager() { stop_sound_manager(); }
