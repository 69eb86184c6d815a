// Fuzz target: the level-script document a map file carries (its text
// resource 128), read as a map file is chosen, then run at level starts, a
// change of map, and the movie and end-screen lookups.  The input is the map
// file's resource fork's text 128, and its texts 0 to 31 and 129 to 255 are
// the same bytes, so that the ZML blocks and Vhuultran scripts its commands
// name are the input too.
//
// Whatever the text, nothing may trap; the end screens keep a count from 0
// to 32767; every song and movie found lies inside the data directory.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "XML_LevelScript.h"
#include "fuzz_support.h"
#include "level_harness.h"
#include "script_interpreter.h"
#include "script_state.h"
#include "world_services.h"

namespace {

void put_be(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
  for (int i = bytes - 1; i >= 0; --i)
    out.push_back(uint8_t(value >> (8 * i)));
}

// A bare resource fork whose 'TEXT' resources of those ids all refer to one
// copy of the data.
std::vector<uint8_t> text_fork(const uint8_t* data, size_t size, const std::vector<int16>& ids)
{
  const uint32_t data_length = uint32_t(4 + size);
  std::vector<uint8_t> map;
  map.resize(24, 0);            // header copy, handle, file reference, attributes
  put_be(map, 28, 2);           // the type list, from the map's start
  put_be(map, 0, 2);            // no names
  put_be(map, 0, 2);            // one type
  put_be(map, 0x54455854, 4);   // 'TEXT'
  put_be(map, uint32_t(ids.size() - 1), 2);
  put_be(map, 10, 2);           // its references, from the type list
  for (int16 id : ids) {
    put_be(map, uint16_t(id), 2);
    put_be(map, 0xFFFF, 2);     // no name
    put_be(map, 0, 4);          // attributes 0, the data at 0
    put_be(map, 0, 4);
  }
  std::vector<uint8_t> fork;
  put_be(fork, 256, 4);
  put_be(fork, 256 + data_length, 4);
  put_be(fork, data_length, 4);
  put_be(fork, uint32_t(map.size()), 4);
  fork.resize(256, 0);
  put_be(fork, uint32_t(size), 4);
  fork.insert(fork.end(), data, data + size);
  fork.insert(fork.end(), map.begin(), map.end());
  return fork;
}

const std::vector<int16>& text_ids()
{
  static const std::vector<int16> ids = [] {
    std::vector<int16> all;
    for (int16 id = 0; id < 32; ++id)
      all.push_back(id);
    for (int16 id = 128; id < 256; ++id)
      all.push_back(id);
    return all;
  }();
  return ids;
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
  static const world_services table = [] {
    fuzz::prepare_process();
    return empty_world_services();
  }();
  fuzz::reset_world();
  fill_script_name_tables();
  set_world_services(&table);
  data_search_path = {FileSpecifier(data_directory())};
  static const std::string map_path = fuzz::scratch_file("Map");
  const std::vector<uint8_t> fork = text_fork(data, size, text_ids());
  fuzz::write_scratch_file(map_path, fork.data(), fork.size());

  FileSpecifier map(map_path);
  run_map_script(map);
  for (const int16 level : {int16(0), int16(1), int16(7), int16(32767)}) {
    start_level_scripts(level);
    check_lookups(level);
  }
  select_end_movie();
  // The next map file: this one's default and restore scripts first.
  run_restore_level_scripts();
  FileSpecifier none;
  run_map_script(none);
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
