/*
 * Points the global local data and recordings directories at a scratch directory for the length of
 * a scope, and starts one-player films there.
 */
#include "film_fixtures.h"

#include <sys/stat.h>

#include <cstdio>

#include "films.h"

namespace filmfx {

// Both globals are copied here because the body overwrites them.
film_directory::film_directory() : kept_local_data_dir(local_data_dir), kept_recordings_dir(recordings_dir)
{
  local_data_dir = FileSpecifier(scratch.path());
  recordings_dir = FileSpecifier(scratch.path());
}

film_directory::~film_directory()
{
  // The film ends while both globals still name the scratch directory; only then are the old ones
  // restored.
  if (film_is_replaying())
    stop_replay();
  else if (film_is_valid())
    finish_film();
  local_data_dir = kept_local_data_dir;
  recordings_dir = kept_recordings_dir;
}

long film_directory::film_size() const
{
  struct stat st;
  if (stat(film_path().c_str(), &st) != 0)
    return -1;
  return long(st.st_size);
}

bool start_one_player_recording(int16 level, uint32 map_checksum)
{
  player_start_data start = player_start_data();
  std::snprintf(start.name, sizeof start.name, "Recorder");
  game_setup_data setup = game_setup_data();
  set_recording_header_data(1, level, map_checksum, 0, &start, &setup);
  return start_recording();
}

} // namespace filmfx
