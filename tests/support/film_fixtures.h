// Films for tests: the local data directory moved to a scratch directory of
// its own while a scope lives, so that "Corvane Recording" is the test's.
#ifndef CORVANE_TEST_FILM_FIXTURES_H
#define CORVANE_TEST_FILM_FIXTURES_H

#include <string>

#include "FileHandler.h"
#include "cstypes.h"
#include "wad_fixtures.h"

namespace filmfx {

class film_directory {
public:
  film_directory();
  // Ends any film still recorded or replayed and puts the directory back.
  ~film_directory();
  film_directory(const film_directory&) = delete;
  film_directory& operator=(const film_directory&) = delete;

  const wadfx::scratch_dir& dir() const { return scratch; }
  std::string film_path() const { return scratch.file("Corvane Recording"); }
  // The film file's size in bytes; -1 when it does not exist.
  long film_size() const;

private:
  wadfx::scratch_dir scratch;
  FileSpecifier kept_local_data_dir;
  FileSpecifier kept_recordings_dir;
};

// Starts recording a one-player film with this start.
bool start_one_player_recording(int16 level, uint32 map_checksum);

} // namespace filmfx

#endif
