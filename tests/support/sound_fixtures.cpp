#include "sound_fixtures.h"

#include <SDL.h>

#include <vector>

#include "FileHandler.h"
#include "fork_fixtures.h"
#include "preferences.h"
#include "sound_manager.h"

void start_sound_manager(sound_preferences_data& preferences)
{
  stop_sound_manager();
  ScratchFolder folder;
  write_bytes(folder.file("Sounds"), std::vector<uint8>(16, 0));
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
