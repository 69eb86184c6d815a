#include "physics_writer.h"

#include "monsters.h"
#include "physics.h"
#include "physics_models.h"
#include "stored_record.h"

namespace scenario {

std::vector<level_tag> physics_file_tags()
{
  std::vector<level_tag> tags(2);
  tags[0].code = tag_code("MNpx");
  tags[0].data.resize(size_t(NUMBER_OF_MONSTER_TYPES) * SIZEOF_monster_definition);
  pack_monster_definitions(tags[0].data.data(), size_t(NUMBER_OF_MONSTER_TYPES));
  // The built-in models, not the live table: a level with its own physics
  // may have replaced those in this process.
  tags[1].code = tag_code("PXpx");
  tags[1].data.resize(size_t(NUMBER_OF_PHYSICS_MODELS) * SIZEOF_physics_constants);
  pack_records(physics_constants_layout, tags[1].data.data(), builtin_physics_models,
               size_t(NUMBER_OF_PHYSICS_MODELS));
  return tags;
}

bool write_physics_file(const std::string& path, std::string& error)
{
  wad_plan wad;
  wad.tags = physics_file_tags();
  wad_file_options options;
  options.wad_version = CURRENT_WADFILE_VERSION;
  // Data version 1 would mark the file as an outside physics model, which
  // the engine warns about before it loads one.
  options.data_version = 0;
  return write_wad_file(path, {wad}, options, error);
}

} // namespace scenario
