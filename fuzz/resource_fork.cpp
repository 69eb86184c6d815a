// Fuzz target: a resource file in any of its three forms (a bare resource
// fork, AppleSingle, MacBinary II), opened as the resource manager opens
// images, fonts, sounds and themes: its map read at opening, then every
// resource of the kinds the program asks for looked up, counted, listed
// and loaded, from the file alone and from the open files, by id and by
// index; and the data fork that a wrapped file shows to ordinary opening.
// The file is opened twice so that the search over open files and
// the current file's moves see two files.
#include <cstdint>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "csalerts.h"
#include "fuzz_support.h"
#include "resource_manager.h"

namespace {

const uint32 TYPES[] = {
    FOUR_CHARS_TO_INT('P', 'I', 'C', 'T'), FOUR_CHARS_TO_INT('c', 'l', 'u', 't'),
    FOUR_CHARS_TO_INT('T', 'E', 'X', 'T'), FOUR_CHARS_TO_INT('F', 'O', 'N', 'D'),
    FOUR_CHARS_TO_INT('N', 'F', 'N', 'T'), FOUR_CHARS_TO_INT('s', 'n', 'd', ' '),
};

// Resources loaded per type: past a few, more of them add nothing new.
const size_t LOADS_PER_TYPE = 8;

void check_block(const ResourceBlock& block, bool loaded, const char* what)
{
  if (loaded != block.is_loaded())
    fuzz::fail("%s said %d but the block is %s", what, int(loaded), block.is_loaded() ? "loaded" : "empty");
}

// Reads every byte, so that a block shorter than its length is seen.
void touch(ResourceBlock& block)
{
  const uint8* bytes = static_cast<const uint8*>(block.get_pointer());
  volatile uint8 sink = 0;
  for (uint32 i = 0; i < block.get_length(); ++i)
    sink = sink + bytes[i];
}

void exercise_type(uint32 type, ResourceFileHandle& handle)
{
  std::vector<int16> ids;
  list_resource_ids_in_current_file(type, ids);
  if (ids.size() != count_resources_in_current_file(type))
    fuzz::fail("the current file lists %zu ids of a type it counts %zu of", ids.size(),
               count_resources_in_current_file(type));
  ResourceBlock block;
  for (size_t i = 0; i < ids.size() && i < LOADS_PER_TYPE; ++i) {
    if (!resource_exists_in_current_file(type, ids[i]))
      fuzz::fail("a listed id %d is not in the file", int(ids[i]));
    bool loaded = get_resource_from_current_file(type, ids[i], block);
    check_block(block, loaded, "get_resource_from_current_file");
    if (loaded)
      touch(block);
    loaded = handle.get_resource(type, ids[i], block);
    check_block(block, loaded, "ResourceFileHandle::get_resource");
    handle.has_resource(type, ids[i]);
    loaded = get_indexed_resource_from_current_file(type, int32(i + 1), block);
    check_block(block, loaded, "get_indexed_resource_from_current_file");
    if (loaded)
      touch(block);
  }
  get_indexed_resource_from_current_file(type, 0, block);
  get_indexed_resource_from_current_file(type, int32(ids.size() + 1), block);
  get_indexed_resource_in_open_files(type, 1, block);
  find_resource_in_open_files(type, ids.empty() ? 128 : ids[0], block);
  resource_exists_in_open_files(type, 128);
  count_resources_in_open_files(type);
  list_resource_ids_in_open_files(type, ids);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::prepare_process();
  static const std::string path = fuzz::scratch_file("Resources");
  fuzz::write_scratch_file(path, data, size);
  game_error_clear();

  FileSpecifier file(path);
  // The data fork of a wrapped file, as a wad or ZML file is opened.
  FileStream data_fork;
  if (file.open_file(data_fork)) {
    int32 length = 0;
    if (data_fork.get_length(length) && length > 0) {
      std::vector<uint8> bytes(static_cast<size_t>(length));
      data_fork.read(length, bytes.data());
    }
    data_fork.close();
  }

  ResourceFileHandle first, second;
  if (file.open_resource_file(first)) {
    if (!file.open_resource_file(second))
      fuzz::fail("a resource file opened once but not twice");
    make_resource_file_current(first.get_file());
    for (uint32 type : TYPES)
      exercise_type(type, second);
    make_resource_file_current(second.get_file());
    first.close();
    if (current_resource_file() != second.get_file())
      fuzz::fail("closing one of two files did not leave the other current");
  }
  second.close();
  first.close();
  game_error_clear();
  return 0;
}
