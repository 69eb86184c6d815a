// Fuzz target: a wad file (any layout version, bare or wrapped in AppleSingle
// or MacBinary II) read through every reader of the wad layer: the header,
// the directory and its application data, the wads in both forms, the flat
// form made from the file, and the header probes.
//
// Beside the sanitizers it checks what the readers promise one another: the
// read-only and the writable form of a wad hold the same tags, and the flat
// form made from a wad that loads gives those tags again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FileHandler.h"
#include "csalerts.h"
#include "fuzz_support.h"
#include "wad.h"

namespace {

// Wads looked at per input: enough for every path of the directory search.
const int16 WADS_TRIED = 6;

// Reads every byte of every tag, so that a tag pointing outside its buffer
// is seen at once.
uint32 touch_tags(const loaded_wad* wad)
{
  uint32 sum = 0;
  for (int16 i = 0; i < wad->tag_count; ++i) {
    const wad_tag& tag = wad->tag_data[i];
    if (tag.length < 0)
      fuzz::fail("tag %d has a negative length %d", int(i), int(tag.length));
    for (int32 b = 0; b < tag.length; ++b)
      sum = sum * 31 + tag.data[b];
  }
  return sum;
}

bool same_tags(const loaded_wad* a, const loaded_wad* b)
{
  if (a->tag_count != b->tag_count)
    return false;
  for (int16 i = 0; i < a->tag_count; ++i) {
    const wad_tag& x = a->tag_data[i];
    const wad_tag& y = b->tag_data[i];
    if (x.tag != y.tag || x.length != y.length || (x.length > 0 && memcmp(x.data, y.data, size_t(x.length)) != 0))
      return false;
  }
  return true;
}

void exercise_writable(loaded_wad* wad, const wad_header& header)
{
  if (wad->tag_count == 0)
    return;
  // The first tag found by its code is the first of that code.
  int32 length = 0;
  const uint32 code = wad->tag_data[0].tag;
  if (extract_tag_data(wad, code, &length) != wad->tag_data[0].data || length != wad->tag_data[0].length)
    fuzz::fail("extract_tag_data did not give the first tag of its code");
  wad_data_length(&header, wad);
  const uint8 marker[3] = {1, 2, 3};
  put_tag_in_wad(wad, code, marker, 3);
  remove_tag_from_wad(wad, code);
}

void exercise_directory(FileStream& stream, const wad_header& header)
{
  if (header.version < WADFILE_HAS_DIRECTORY_ENTRY)
    return;
  uint8* directory = load_wad_directory(stream, &header);
  if (!directory)
    return;
  const int16 count = header.wad_count < WADS_TRIED ? header.wad_count : WADS_TRIED;
  volatile uint8 sink = 0;
  for (int16 n = 0; n < count; ++n) {
    const uint8* app = directory_entry_app_data(&header, directory, n);
    for (int16 b = 0; b < header.application_specific_directory_data_size; ++b)
      sink = sink + app[b];
  }
  free(directory);
}

void exercise_wad(FileStream& stream, const wad_header& header, int16 index)
{
  directory_entry entry;
  find_directory_entry(stream, &header, index, &entry);
  int32 length = 0;
  if (indexed_wad_length(stream, &header, index, &length) && length > 0) {
    // A partial read of the first bytes, as a caller that peeks does.
    uint8 peek[64];
    int32 wanted = length < int32(sizeof(peek)) ? length : int32(sizeof(peek));
    read_indexed_wad_data(stream, &header, index, peek, &wanted);
  }

  loaded_wad* read_only = load_indexed_wad(stream, &header, index, true);
  loaded_wad* writable = load_indexed_wad(stream, &header, index, false);
  if (!read_only != !writable)
    fuzz::fail("wad %d loads in one form only (read-only %p, writable %p)", int(index),
               static_cast<void*>(read_only), static_cast<void*>(writable));
  if (read_only) {
    touch_tags(read_only);
    touch_tags(writable);
    if (!same_tags(read_only, writable))
      fuzz::fail("wad %d holds other tags in its writable form", int(index));
    exercise_writable(writable, header);
    release_wad(writable);
    release_wad(read_only);
  }
}

// The flat form of a wad that loads from the file gives its tags again.
void exercise_flat(FileSpecifier& file, FileStream& stream, const wad_header& header, int16 index)
{
  loaded_wad* loaded = load_indexed_wad(stream, &header, index, true);
  uint8* flat = wad_to_flat_data(file, false, index);
  if (loaded && !flat)
    fuzz::fail("wad %d loads but makes no flat form (error %d)", int(index), int(game_error_get()));
  if (flat) {
    wad_header flat_header;
    loaded_wad* received = wad_from_flat_data(flat, flat_wad_data_length(flat), &flat_header);
    if (!received)
      fuzz::fail("the flat form of wad %d is refused", int(index));
    if (!loaded || !same_tags(loaded, received))
      fuzz::fail("the flat form of wad %d holds other tags than the wad", int(index));
    release_wad(received);
  }
  if (loaded)
    release_wad(loaded);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::prepare_process();
  static const std::string path = fuzz::scratch_file("wad");
  fuzz::write_scratch_file(path, data, size);
  game_error_clear();

  FileSpecifier file(path);
  FileStream stream;
  if (!open_wad_for_reading(file, stream))
    return 0;
  wad_header header;
  if (load_wad_header(stream, &header)) {
    exercise_directory(stream, header);
    const int16 count = header.wad_count < WADS_TRIED ? header.wad_count : WADS_TRIED;
    for (int16 n = 0; n < count; ++n)
      exercise_wad(stream, header, n);
    // Numbers the directory may not hold.
    exercise_wad(stream, header, header.wad_count);
    exercise_wad(stream, header, -1);
    exercise_flat(file, stream, header, 0);
    if (header.wad_count > 1)
      exercise_flat(file, stream, header, 1);
  }
  close_wad_file(stream);

  wad_file_checksum(file);
  wad_file_parent_checksum(file);
  wad_file_has_checksum(file, 0);
  wad_file_has_parent_checksum(file, 0);
  wad_count_in_file(file);
  game_error_clear();
  return 0;
}
