#include "scenario_writer.h"

#include "byte_file.h"
#include "images_writer.h"
#include "level_files.h"
#include "media_files.h"
#include "physics_writer.h"
#include "sample_level_scripts.h"
#include "sample_levels.h"
#include "theme_writer.h"

namespace scenario {

bool write_sample_scenario(const std::string& directory, std::string& error)
{
  // The map's chapter, end and terminal pictures and its level scripts lie
  // in a resource fork beside it.
  std::vector<resource_plan> resources = sample_scenario_picture_resources(sample_levels().size());
  for (resource_plan& text : sample_level_script_resources())
    resources.push_back(std::move(text));
  return write_sample_map_files(directory, error) &&
         write_resource_file(directory + "/" + SAMPLE_MAP_FILE_NAME + ".resources", resources, error) &&
         write_physics_file(directory + "/" + SAMPLE_PHYSICS_FILE_NAME, error) && write_media_files(directory, error) &&
         write_theme_directories(directory, error);
}

} // namespace scenario
