#include "map_writer.h"

#include "wad_writer.h"

namespace scenario {

bool tag_marks_a_map_file(uint32 code)
{
  return code == tag_code("PNTS") || code == tag_code("LINS") || code == tag_code("SIDS");
}

bool write_map_file(const std::string& path, const std::vector<compiled_level>& levels,
                    const map_file_options& options, std::string& error)
{
  error.clear();
  if (levels.empty() || levels.size() > size_t(INT16_MAX)) {
    error = "a map file holds 1 to 32767 levels";
    return false;
  }
  std::vector<wad_plan> wads(levels.size());
  for (size_t i = 0; i < levels.size(); ++i) {
    wads[i].tags = level_tags(levels[i]);
    wads[i].application_data = level_directory_data(levels[i]);
  }
  // Without this the file finders never offer the file as a map, and a
  // saved game or film cannot find its map by checksum.
  if (wads[0].tags.empty() || !tag_marks_a_map_file(wads[0].tags[0].code)) {
    error = "the first level does not begin with 'PNTS', 'LINS' or 'SIDS': the file would not be known as a map";
    return false;
  }
  wad_file_options file;
  file.wad_version = options.wad_version;
  file.data_version = options.data_version;
  file.application_data_size = int16(SIZEOF_directory_data);
  file.store_checksum = options.store_checksum;
  return write_wad_file(path, wads, file, error);
}

} // namespace scenario
