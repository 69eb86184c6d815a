/*
 * Turns a list of planned wads into one complete wad file. The plan is checked in full before the
 * disk is touched, so the writing steps can narrow sizes and indexes to int16 and int32 without
 * checking again. Each wad is then built in memory, written at a running offset and noted in an
 * in-memory directory, which follows the last wad. All output goes to the atomic writer's stream,
 * and the target path changes only on commit.
 */
#include "wad_writer.h"

#include <cstdlib>
#include <cstring>

#include "AtomicFileWriter.h"
#include "FileHandler.h"

namespace scenario {

uint32 tag_code(const char* four)
{
  // Each char passes through uint8 first, because a signed char above 127 would otherwise
  // sign-extend over the higher bytes. "ABCD" gives 0x41424344; four must have at least four
  // readable characters.
  return (uint32(uint8(four[0])) << 24) | (uint32(uint8(four[1])) << 16) | (uint32(uint8(four[2])) << 8) |
         uint32(uint8(four[3]));
}

namespace {

// What the options and wads break, or an empty text.
std::string plan_fault(const std::vector<wad_plan>& wads, const wad_file_options& options)
{
  if (wads.empty() || wads.size() > size_t(INT16_MAX))
    return "a wad file holds 1 to 32767 wads";
  // Version 0 is left out: it has no room for directory data.
  if (options.wad_version != WADFILE_HAS_DIRECTORY_ENTRY && options.wad_version != WADFILE_SUPPORTS_OVERLAYS &&
      options.wad_version != CURRENT_WADFILE_VERSION)
    return "wad version " + std::to_string(options.wad_version) + " cannot carry level directory data";
  if (options.data_version < 0 || options.data_version > MAXIMUM_WAD_DATA_VERSION)
    return "data version " + std::to_string(options.data_version) + " is not read";
  if (options.application_data_size < 0)
    return "a negative directory data size";
  // Summed in 64 bits so that an oversized plan is measured rather than wrapping before the
  // comparison with INT32_MAX.
  int64_t total = SIZEOF_wad_header;
  for (size_t i = 0; i < wads.size(); ++i) {
    const wad_plan& wad = wads[i];
    if (wad.tags.empty() || wad.tags.size() > size_t(INT16_MAX))
      return "wad " + std::to_string(i) + " holds no tags, or more than a wad counts";
    // Directory slots all have the same size, and write_wads copies this data into its slot
    // relying on the match.
    if (wad.application_data.size() != size_t(options.application_data_size))
      return "wad " + std::to_string(i) + "'s directory data is not " +
             std::to_string(options.application_data_size) + " bytes long";
    for (const level_tag& tag : wad.tags) {
      if (tag.data.empty())
        return "wad " + std::to_string(i) + " holds an empty tag";
      total += SIZEOF_entry_header + int64_t(tag.data.size());
    }
  }
  total += int64_t(wads.size()) * (SIZEOF_directory_entry + options.application_data_size);
  if (total > INT32_MAX)
    return "the file would pass what a wad's offsets reach";
  return "";
}

// A writable wad of the plan's tags, in their order.
loaded_wad* build_wad(const wad_plan& plan)
{
  // The caller owns the returned wad and must hand it to release_wad.
  loaded_wad* wad = new_empty_wad();
  if (!wad)
    return nullptr;
  for (const level_tag& tag : plan.tags)
    put_tag_in_wad(wad, tag.code, tag.data.data(), int32(tag.data.size()));
  return wad;
}

// Writes the wads into the stream of a fresh file whose header names
// final_path.
bool write_wads(FileStream& stream, const std::string& final_path, const std::vector<wad_plan>& wads,
                const wad_file_options& options, std::string& error)
{
  FileSpecifier named(final_path);
  wad_header header;
  default_wad_header(named, options.wad_version, options.data_version, int16(wads.size()),
                     options.application_data_size, &header);

  // The directory offset is not known yet, so the header is written again once the last wad is
  // out.
  bool ok = write_wad_header(stream, &header);
  const int32 block_length = directory_block_length(&header);
  uint8* directory = static_cast<uint8*>(calloc(size_t(block_length), 1));
  if (!directory) {
    error = "no memory for the directory";
    return false;
  }
  // With wads of 100 and 50 bytes and a header of H, the wads start at H and H + 100 and the
  // directory at H + 150.
  int32 offset = SIZEOF_wad_header;
  for (size_t i = 0; ok && i < wads.size(); ++i) {
    loaded_wad* wad = build_wad(wads[i]);
    if (!wad) {
      error = "no memory for a wad";
      ok = false;
      break;
    }
    const int32 length = wad_data_length(&header, wad);
    ok = write_wad_entries(stream, &header, wad, offset);
    release_wad(wad);
    set_wad_directory_entry(&header, directory, int16(i), offset, length, int16(i));
    if (!wads[i].application_data.empty())
      memcpy(directory_entry_app_data(&header, directory, int16(i)), wads[i].application_data.data(),
             wads[i].application_data.size());
    offset += length;
  }
  if (ok) {
    header.directory_offset = offset;
    ok = write_wad_header(stream, &header) && write_wad_directory(stream, &header, directory);
  }
  free(directory);
  // Comes last because the checksum covers the whole file; any later write would make it stale.
  if (ok && options.store_checksum && !store_wad_checksum(stream)) {
    error = "cannot store the checksum in " + final_path;
    ok = false;
  }
  return ok;
}

} // namespace

bool write_wad_file(const std::string& path, const std::vector<wad_plan>& wads, const wad_file_options& options,
                    std::string& error)
{
  error = plan_fault(wads, options);
  if (!error.empty())
    return false;
  FileSpecifier target(path);
  AtomicFileWriter writer(target);
  if (!writer.begin()) {
    error = "cannot write " + path + ": " + strerror(target.get_error());
    return false;
  }
  if (!write_wads(writer.stream(), path, wads, options, error)) {
    writer.abandon();
    // write_wads gives a reason only for memory and checksum failures; a failed stream write
    // leaves error empty.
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
