// Fuzz target: a sound header with its samples, as a sounds file's
// permutation or a picture's sound resource hands it to the mixer.  The
// first byte picks the output format, the pitch and whether the sound is
// also queued behind itself; the rest, copied to a block of its own size, is
// the header.  The channel is mixed until it stops or for a few seconds.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "mixer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::prepare_process();
  if (size < 1)
    return 0;
  const uint8_t choice = data[0];
  const size_t header_size = size - 1;
  uint8_t* header = static_cast<uint8_t*>(malloc(header_size ? header_size : 1));
  if (!header)
    fuzz::fail("no memory for a %zu-byte input", size);
  if (header_size)
    memcpy(header, data + 1, header_size);

  clear_mixer_channels();
  mixer_output.frequency = (choice & 0x10) ? 44100 : 22050;
  mixer_output.sixteen_bit = (choice & 1) != 0;
  mixer_output.stereo = (choice & 2) != 0;
  mixer_master_volume = int16((choice & 4) ? 512 : 256);
  const _fixed pitch = (choice & 8) ? 0x28000 : 0x8000;

  mixer_channel& c = mixer_channels[0];
  int16 ended = 0;
  c.ended_buffer_count = &ended;
  if (parse_sound_header(&c, header, int32(header_size), pitch)) {
    if (c.length < c.bytes_per_frame || c.length % c.bytes_per_frame)
      fuzz::fail("a channel of %d bytes in frames of %d", int(c.length), int(c.bytes_per_frame));
    c.active = true;
    if (choice & 0x20) {
      c.next_header = header;
      c.next_header_bytes = int32(header_size);
      c.next_pitch = pitch;
    }
    alignas(4) uint8_t out[MIXER_BUFFER_FRAMES * 4]; // SDL hands over aligned buffers
    for (int i = 0; i < 200 && c.active; ++i)
      mixer_callback(nullptr, out, int(sizeof out));
  }
  c.active = false;
  c.ended_buffer_count = nullptr;
  free(header);
  return 0;
}
