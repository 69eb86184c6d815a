// Fuzz target: a picture's 'snd ' resource walked for its sound header
// (sound_resource_header_offset), as play_sound_resource walks it.
//
// What must hold: the header found lies inside the resource, and the walk
// reads nothing outside it (the input is copied to a block of its own size).
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "sound_resource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::prepare_process();
  if (size > size_t(INT32_MAX))
    return 0;
  std::vector<uint8_t> copy(data, data + size);
  const int32_t offset = sound_resource_header_offset(copy.data(), int32_t(size));
  if (offset < -1 || (offset >= 0 && size_t(offset) >= size))
    fuzz::fail("a header at %d of a resource of %zu bytes", offset, size);
  return 0;
}
