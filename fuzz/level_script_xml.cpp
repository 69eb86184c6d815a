// Fuzz target: the level-script document a map file carries (its text
// resource 128), read as a map file is chosen, then run at level starts, a
// change of map, and the movie and end-screen lookups.  Every other text
// resource its commands name answers the same bytes, so that its ZML blocks
// and Vhuultran scripts are the input too.
//
// Whatever the text, nothing may trap; the end screens keep a count from 0
// to 32767; every song and movie found lies inside the data directory.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FileHandler.h"
#include "XML_LevelScript.h"
#include "fuzz_support.h"
#include "level_harness.h"
#include "resource_manager.h"
#include "script_interpreter.h"
#include "script_state.h"
#include "world_services.h"

namespace {

const uint8_t* input = nullptr;
size_t input_size = 0;

bool input_text(int16, ResourceBlock& block)
{
  void* data = std::malloc(input_size ? input_size : 1);
  if (!data)
    return false;
  if (input_size)
    std::memcpy(data, input, input_size);
  block.set_data(data, uint32(input_size));
  return true;
}

// The data directory (the scratch directory), with a song and a movie.
const std::string& data_directory()
{
  static const std::string directory = [] {
    const uint8_t bytes[4] = {1, 2, 3, 4};
    std::string song = fuzz::scratch_file("a.wav");
    fuzz::write_scratch_file(song, bytes, sizeof(bytes));
    fuzz::write_scratch_file(fuzz::scratch_file("b.mov"), bytes, sizeof(bytes));
    return song.substr(0, song.rfind('/'));
  }();
  return directory;
}

void check_inside(const FileSpecifier& file, const char* what)
{
  const std::string path = file.get_path_string();
  const std::string& inside = data_directory();
  if (path.compare(0, inside.size() + 1, inside + "/") != 0 || path.find("/..") != std::string::npos)
    fuzz::fail("a %s outside the data directory: %s", what, path.c_str());
}

void check_lookups(int16 level)
{
  for (int i = 0; i < 8; ++i) {
    FileSpecifier song;
    if (next_song_in_playlist(song))
      check_inside(song, "song");
  }
  select_level_movie(level);
  FileSpecifier movie;
  float size = -1.0f;
  if (get_level_movie(movie, &size))
    check_inside(movie, "movie");
  int16 first = 0, count = 0;
  select_end_screens(&first, &count);
  if (count < 0)
    fuzz::fail("an end-screen count of %d", count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static world_services table = [] {
    fuzz::prepare_process();
    world_services t = empty_world_services();
    t.scenario_text_resource = &input_text;
    return t;
  }();
  fuzz::reset_world();
  fill_script_name_tables();
  set_world_services(&table);
  data_search_path = {FileSpecifier(data_directory())};
  input = data;
  input_size = size;

  FileSpecifier map;
  run_map_script(map);
  for (const int16 level : {int16(0), int16(1), int16(7), int16(32767)}) {
    start_level_scripts(level);
    check_lookups(level);
  }
  select_end_movie();
  // The next map file: this one's default and restore scripts first.
  run_restore_level_scripts();
  input_size = 0;
  run_map_script(map);
  int16 first = 0, count = 0;
  select_end_screens(&first, &count);
  if (first != 99 || count != 1)
    fuzz::fail("a map without scripts has end screens %d and %d", first, count);
  start_level_scripts(0);
  if (script_has_instructions())
    fuzz::fail("a level without script commands kept a script");

  set_world_services(nullptr);
  data_search_path.clear();
  return 0;
}
