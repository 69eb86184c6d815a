// Levels for loader tests: records laid out by hand, packed into tags with
// the engine's own pack routines, gathered into a wad in memory or written
// as a map file through the engine's wad writer.
//
//   level_records level = three_room_level();      // fresh form ('PNTS')
//   loaded_wad* wad = level_wad(level);              // release_wad() it
//   unpack_level_wad(wad, false, 1);
//
// three_room_level() is three rooms in a row along +x, each 1024 square:
// room 0 (floor 0), room 1 (floor 128) and room 2, a platform polygon
// (ceiling 512); lines 1 and 5 join them, every other line is solid.  It has
// two lights, a liquid in room 0, two sound images, an annotation, a player
// start, a scenery piece, an item and a sound source, placement rules, a
// platform description for room 2 and a few terminal bytes.
#ifndef CORVANE_TEST_LEVEL_FIXTURES_H
#define CORVANE_TEST_LEVEL_FIXTURES_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "lightsource.h"
#include "map.h"
#include "media.h"
#include "platforms.h"
#include "wad.h"

struct level_records {
  // 'PNTS' when not empty, else 'EPNT'.
  std::vector<world_point2d> points;
  std::vector<endpoint_data> endpoints;
  std::vector<line_data> lines;
  std::vector<side_data> sides;
  std::vector<polygon_data> polygons;
  // 'LITE' in one of three forms: whichever is not empty.
  std::vector<static_light_data> lights;
  std::vector<old_light_data> old_lights;
  std::vector<light_data> saved_lights;
  std::vector<map_annotation> annotations;
  std::vector<map_object> objects;
  static_data info = static_data();
  std::vector<object_frequency_definition> placement; // 128 rules, or none
  std::vector<uint8> terminals;
  std::vector<media_data> medias;
  std::vector<ambient_sound_image_data> ambient;
  std::vector<random_sound_image_data> random;
  std::vector<int16> map_indexes; // 'iidx' when not empty
  std::vector<static_platform_data> platform_descriptions; // 'plat' when not empty
  std::vector<platform_data> platforms;                    // 'PLAT' when not empty
  // Raw tags added after the others, replacing a packed tag of that code.
  std::map<uint32, std::vector<uint8>> raw_tags;
  std::set<uint32> omitted_tags;
  // For the map file's directory data.
  uint32 entry_point_flags = 1;
};

// Polygon index and side index of the three rooms' records.
level_records three_room_level();
// One room with four solid walls and no neighbour.
level_records single_room_level();

// The level's tags in the order a map file holds them; the first is 'PNTS'
// or 'LINS', as the kind test of map files asks.
std::vector<std::pair<uint32, std::vector<uint8>>> level_tags(const level_records& level);
// A writable wad of the tags; release it with release_wad.
loaded_wad* level_wad(const level_records& level);

// The records of the level now in the world, in the preprocessed form
// ('EPNT', 'iidx', 'PLAT' from the platforms made): loading them again
// gives the same world.  Lights are the descriptions the level was made
// with; liquids are taken as they are now.
level_records preprocessed_from_world(const level_records& fresh);

// Writes the levels as one map file through the wad writer: wad version and
// data version as given, 74 bytes of directory data per level (entry point
// flags and the level name).  False with a reason when a step failed.
bool write_map_file(const std::string& path, const std::vector<level_records>& levels, int16 version,
                    int16 data_version, std::string* error = nullptr);

// Level information with the name copied into the 66-byte field (a name of
// 66 characters leaves no terminating zero).
static_data level_information(const char* name, uint32 entry_point_flags);

// A light description that runs: constant functions, period 30.
static_light_data steady_light(_fixed intensity, bool active = true);

#endif
