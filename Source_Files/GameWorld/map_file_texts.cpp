// A map file's text resources, looked up where the scenario's pictures are:
// the resource fork beside the file (or the file itself as one) first, then
// the file's wads.
#include "map_file_texts.h"

#include <cstdlib>
#include <cstring>

#include "FileHandler.h"
#include "game_wad.h"
#include "resource_manager.h"
#include "wad.h"

namespace {

const uint32 TEXT_RESOURCE = FOUR_CHARS_TO_INT('T', 'E', 'X', 'T');
const uint32 TEXT_TAG = FOUR_CHARS_TO_INT('t', 'e', 'x', 't');

// The fork's resource, when the fork lists it (its data bounded by the fork).
bool fork_text(FileSpecifier& file, int16 id, ResourceBlock& block, bool& listed)
{
  listed = false;
  ResourceFileHandle fork;
  if (!file.open_resource_file(fork) || !fork.has_resource(TEXT_RESOURCE, id))
    return false;
  listed = true;
  return fork.get_resource(TEXT_RESOURCE, id, block) && block.get_length() > 0;
}

// A copy of the wad's tag (its length bounded by the wad it lies in).
bool wad_text(FileSpecifier& file, int16 id, ResourceBlock& block)
{
  FileStream stream;
  wad_header header;
  bool found = false;
  if (open_wad_for_reading(file, stream) && load_wad_header(stream, &header)) {
    if (loaded_wad* wad = load_indexed_wad(stream, &header, id)) {
      int32 length = 0;
      const uint8* data = extract_tag_data(wad, TEXT_TAG, &length);
      if (data && length > 0) {
        if (void* copy = malloc(size_t(length))) {
          memcpy(copy, data, size_t(length));
          block.set_data(copy, uint32(length));
          found = true;
        }
      }
      release_wad(wad);
    }
  }
  close_wad_file(stream);
  return found;
}

} // namespace

bool map_file_text_resource(const FileSpecifier& map_file, int16 id, ResourceBlock& block)
{
  block.unload();
  FileSpecifier file = map_file;
  if (file.get_path_string().empty())
    return false;
  // Whatever the probes of the file's two parts refuse is not the caller's.
  const pending_game_error_kept error;
  bool listed = false;
  bool found = fork_text(file, id, block, listed);
  if (!listed)
    found = wad_text(file, id, block);
  if (!found)
    block.unload();
  error.put_back();
  return found;
}
