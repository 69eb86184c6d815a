// Fuzz target: a wad in the flat form, as a network peer sends a level: the
// prefix, the header it carries and the raw wad, read into a wad and then
// loaded as a fresh level.  Each input starts from an empty world; a
// refused level must leave the world as it was (level_harness).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "csalerts.h"
#include "fuzz_support.h"
#include "level_harness.h"
#include "wad.h"

namespace {

// The buffer as the network layer hands it over: from malloc, exactly the
// bytes that arrived.
uint8_t* received_copy(const uint8_t* data, size_t size)
{
  uint8_t* copy = static_cast<uint8_t*>(malloc(size ? size : 1));
  if (!copy)
    fuzz::fail("no memory for a %zu-byte input", size);
  if (size)
    memcpy(copy, data, size);
  return copy;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::reset_world();
  if (size > size_t(INT32_MAX))
    return 0;
  const int32 length = int32(size);

  uint8_t* buffer = received_copy(data, size);
  wad_header header;
  loaded_wad* wad = wad_from_flat_data(buffer, length, &header);
  if (wad) {
    if (flat_wad_data_length(buffer) != length)
      fuzz::fail("a flat wad was taken whose length field is not its length");
    volatile uint8 sink = 0;
    for (int16 i = 0; i < wad->tag_count; ++i)
      for (int32 b = 0; b < wad->tag_data[i].length; ++b)
        sink = sink + wad->tag_data[i].data[b];
    release_wad(wad);
  } else {
    free(buffer);
  }
  game_error_clear();

  fuzz::flat_level_checked(received_copy(data, size), length);
  return 0;
}
