/*
 * Gives each mixer channel a generated one-second sound and drives the mixer's callback directly,
 * with no audio device. start_busy_mixer sets the shared mixer_output first, then parses one
 * header per channel and marks it active. busy_mixer_buffer_bytes derives its size from
 * mixer_output, so ask for it only after the start.
 */
#include "busy_mixer.h"

#include <vector>

#include "mixer.h"

namespace {

std::vector<uint8> headers[NUMBER_OF_MIXER_CHANNELS];

void put_be32(std::vector<uint8>& b, size_t at, uint32 v)
{
  for (int i = 0; i < 4; ++i)
    b[at + i] = uint8(v >> (24 - 8 * i));
}

// A looping extended header over a second of a sawtooth.
std::vector<uint8> looping_sound(uint32 rate, bool sixteen_bit, bool stereo)
{
  const uint32 frames = rate;
  const uint32 frame = (sixteen_bit ? 2 : 1) * (stereo ? 2 : 1);
  // For 16-bit stereo at 22050 Hz this is 64 + 22050 * 4 = 88264 bytes.
  std::vector<uint8> b(64 + frames * frame, 0);
  put_be32(b, 4, stereo ? 2 : 1);
  put_be32(b, 8, rate << 16);
  put_be32(b, 12, 0);
  // The loop's end is in bytes, while the length at offset 22 is in frames.
  put_be32(b, 16, frames * frame);
  b[20] = 0xFF;
  put_be32(b, 22, frames);
  b[48] = 0;
  b[49] = sixteen_bit ? 16 : 8;
  for (uint32 i = 0; i < frames * frame; ++i)
    b[64 + i] = uint8(i * 7);
  return b;
}

} // namespace

void start_busy_mixer(bool sixteen_bit, bool stereo)
{
  clear_mixer_channels();
  mixer_output.frequency = 22050;
  mixer_output.sixteen_bit = sixteen_bit;
  mixer_output.stereo = stereo;
  mixer_master_volume = 256;
  for (int i = 0; i < NUMBER_OF_MIXER_CHANNELS; ++i) {
    _fixed pitch = FIXED_ONE;
    if (i == MUSIC_MIXER_CHANNEL) {
      headers[i] = looping_sound(22050, true, true);
    } else if (i == RESOURCE_MIXER_CHANNEL || i == NETWORK_AUDIO_MIXER_CHANNEL) {
      headers[i] = looping_sound(11025, false, false);
    } else {
      // Sounds of both sample sizes at pitches around 1.0.
      headers[i] = looping_sound(i % 3 ? 22050 : 11025, i % 2 == 0, false);
      // At i = 5 the pitch is 0x100 below FIXED_ONE, at i = 6 it is 0x200 above.
      pitch = FIXED_ONE - 0x1000 + i * 0x300;
    }
    mixer_channel& c = mixer_channels[i];
    parse_sound_header(&c, headers[i].data(), int32(headers[i].size()), pitch);
    c.left_volume = int16(128 + 8 * i);
    c.right_volume = int16(256 - 8 * i);
    c.active = true;
  }
}

int busy_mixer_buffer_bytes()
{
  return MIXER_BUFFER_FRAMES * (mixer_output.sixteen_bit ? 2 : 1) * (mixer_output.stereo ? 2 : 1);
}

void mix_one_buffer(uint8* buffer) { mixer_callback(nullptr, buffer, busy_mixer_buffer_bytes()); }
