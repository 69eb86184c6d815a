// Turns a level description into the level's records.
//
// The records hold everything the world has once the level is loaded: the
// lines, sides and owners worked out from the rooms' shared edges, and the
// data the world derives from the geometry (endpoint heights, line flags,
// polygon neighbours, exclusion zones, the map indexes), computed with the
// engine's own precomputation.  level_tags() then writes the tags of the
// level's form: a fresh level keeps only what a map maker draws.
#ifndef CORVANE_LEVEL_COMPILER_H
#define CORVANE_LEVEL_COMPILER_H

#include <vector>

#include "lightsource.h"
#include "map.h"
#include "media.h"
#include "platforms.h"
#include "scenario_model.h"
#include "wad_writer.h"

namespace scenario {

struct compiled_level {
  level_form form = level_form::fresh;
  static_data info;
  std::vector<endpoint_data> endpoints;
  std::vector<line_data> lines;
  std::vector<side_data> sides;
  std::vector<polygon_data> polygons;
  std::vector<static_light_data> lights;
  std::vector<media_data> liquids;
  std::vector<static_platform_data> platforms;
  std::vector<map_object> objects;
  std::vector<map_annotation> annotations;
  std::vector<object_frequency_definition> placement; // 128 rules
  std::vector<ambient_sound_image_data> ambient_sounds;
  std::vector<random_sound_image_data> random_sounds;
  std::vector<uint8> terminals; // packed terminal records
  std::vector<int16> map_indexes;
  std::vector<physics_constants> physics_models; // the level's own; empty: none
  std::vector<uint8> picture;                     // 'pict', as the description gives it
};

// Throws scenario_error naming what is wrong with the description.
compiled_level compile_level(const level& description);

// The records as a fresh level stores them: derived fields cleared.
void clear_derived_data(std::vector<endpoint_data>& endpoints, std::vector<line_data>& lines,
                        std::vector<side_data>& sides, std::vector<polygon_data>& polygons);

// The level's tags in the order the loader reads them, except that a level
// stored with whole endpoints puts its lines before them: the engine knows a
// map file by the first tag of its first level, 'PNTS', 'LINS' or 'SIDS'.
// Tags without records are left out.
std::vector<level_tag> level_tags(const compiled_level& level);

// The level's 74 bytes of directory data.
std::vector<uint8> level_directory_data(const compiled_level& level);

} // namespace scenario

#endif
