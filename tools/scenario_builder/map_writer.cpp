#include "map_writer.h"

#include <cstdlib>
#include <cstring>

#include "AtomicFileWriter.h"
#include "FileHandler.h"
#include "wad.h"

namespace scenario {

namespace {

// The wad of one level, writable, with its tags in the loader's order.
loaded_wad* level_wad(const compiled_level& level)
{
  loaded_wad* wad = new_empty_wad();
  if (!wad)
    return nullptr;
  for (const level_tag& tag : level_tags(level))
    put_tag_in_wad(wad, tag.code, tag.data.data(), int32(tag.data.size()));
  return wad;
}

// Writes the levels into the stream of a fresh file whose header names
// final_path.
bool write_levels(FileStream& stream, const std::string& final_path, const std::vector<compiled_level>& levels,
                  const map_file_options& options, std::string& error)
{
  FileSpecifier named(final_path);
  wad_header header;
  default_wad_header(named, options.wad_version, options.data_version, int16(levels.size()),
                     int16(SIZEOF_directory_data), &header);

  bool ok = write_wad_header(stream, &header);
  const int32 block_length = directory_block_length(&header);
  uint8* directory = static_cast<uint8*>(calloc(size_t(block_length), 1));
  if (!directory) {
    error = "no memory for the directory";
    return false;
  }
  int32 offset = SIZEOF_wad_header;
  for (size_t i = 0; ok && i < levels.size(); ++i) {
    loaded_wad* wad = level_wad(levels[i]);
    if (!wad) {
      error = "no memory for a level";
      ok = false;
      break;
    }
    const int32 length = wad_data_length(&header, wad);
    ok = write_wad_entries(stream, &header, wad, offset);
    release_wad(wad);
    set_wad_directory_entry(&header, directory, int16(i), offset, length, int16(i));
    const std::vector<uint8> app = level_directory_data(levels[i]);
    memcpy(directory_entry_app_data(&header, directory, int16(i)), app.data(), app.size());
    offset += length;
  }
  if (ok) {
    header.directory_offset = offset;
    ok = write_wad_header(stream, &header) && write_wad_directory(stream, &header, directory);
  }
  free(directory);
  if (ok && options.store_checksum && !store_wad_checksum(stream)) {
    error = "cannot store the checksum in " + final_path;
    ok = false;
  }
  return ok;
}

} // namespace

bool write_map_file(const std::string& path, const std::vector<compiled_level>& levels,
                    const map_file_options& options, std::string& error)
{
  error.clear();
  if (levels.empty() || levels.size() > size_t(INT16_MAX)) {
    error = "a map file holds 1 to 32767 levels";
    return false;
  }
  if (options.wad_version != 1 && options.wad_version != 2 && options.wad_version != CURRENT_WADFILE_VERSION) {
    error = "wad version " + std::to_string(options.wad_version) + " cannot carry level directory data";
    return false;
  }
  FileSpecifier target(path);
  AtomicFileWriter writer(target);
  if (!writer.begin()) {
    error = "cannot write " + path + ": " + strerror(target.get_error());
    return false;
  }
  if (!write_levels(writer.stream(), path, levels, options, error)) {
    writer.abandon();
    if (error.empty())
      error = "writing " + path + " failed";
    return false;
  }
  if (!writer.commit()) {
    error = "writing " + path + " failed: " + strerror(target.get_error());
    return false;
  }
  return true;
}

} // namespace scenario
