#include "map_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "FileHandler.h"
#include "Packing.h"
#include "crc.h"
#include "wad.h"

namespace scenario {

namespace {

const int CHECKSUM_OFFSET = 68;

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

// Writes to path a file whose header names final_path.
bool write_levels(const std::string& path, const std::string& final_path, const std::vector<compiled_level>& levels,
                  const map_file_options& options, std::string& error)
{
  FileSpecifier file(path);
  FileSpecifier named(final_path);
  wad_header header;
  default_wad_header(named, options.wad_version, options.data_version, int16(levels.size()),
                     int16(SIZEOF_directory_data), &header);
  if (!make_wad_file(file, _file_type_map)) {
    error = "cannot create " + path;
    return false;
  }
  FileStream stream;
  if (!open_wad_for_writing(file, stream)) {
    error = "cannot open " + path + " for writing";
    return false;
  }

  bool ok = write_wad_header(stream, &header);
  const int32 block_length = directory_block_length(&header);
  uint8* directory = static_cast<uint8*>(calloc(size_t(block_length), 1));
  if (!directory) {
    close_wad_file(stream);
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
  const bool closed = close_wad_file(stream);
  if (ok && !closed)
    ok = false;
  if (!ok && error.empty())
    error = "writing " + path + " failed";
  return ok;
}

// The CRC-32 of the whole file taken while the checksum field holds 0, put
// into that field.
bool store_checksum(const std::string& path, std::string& error)
{
  std::vector<uint8> bytes;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = "cannot read back " + path;
      return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (bytes.size() < size_t(SIZEOF_wad_header)) {
    error = path + " is shorter than a wad header";
    return false;
  }
  uint8* field = &bytes[CHECKSUM_OFFSET];
  pack_be_uint32(field, 0);
  const uint32 crc = crc32_of_buffer(bytes.data(), int32(bytes.size()));
  field = &bytes[CHECKSUM_OFFSET];
  pack_be_uint32(field, crc);
  std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(CHECKSUM_OFFSET);
  out.write(reinterpret_cast<const char*>(&bytes[CHECKSUM_OFFSET]), 4);
  out.close();
  if (!out) {
    error = "cannot store the checksum in " + path;
    return false;
  }
  return true;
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
  const std::string temporary = path + ".partial";
  if (!write_levels(temporary, path, levels, options, error) ||
      (options.store_checksum && !store_checksum(temporary, error))) {
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot move " + temporary + " to " + path + ": " + strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

} // namespace scenario
