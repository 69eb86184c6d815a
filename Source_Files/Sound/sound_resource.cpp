/*
 * Finds the sound header inside a 'snd ' resource and starts it on the mixer channel set aside for
 * resources. sound_resource_header_offset walks the command list through a bounds-checked reader,
 * and play_sound_resource passes the bytes from that offset to parse_sound_header. A closed
 * device, an unloaded resource or a missing header ends the call before the channel is touched.
 */
#include "sound_resource.h"

#include <SDL.h>

#include <cstdio>

#include "mixer.h"
#include "resource_manager.h"
#include "sound_manager.h"

namespace {

const uint16 BUFFER_COMMAND_WITH_OFFSET = 0x8051;
const int32 SIZEOF_sound_command = 8; // command, param1, param2
const int32 SIZEOF_data_format = 6;

// A big-endian reader that refuses to read past the end.
struct resource_reader {
  const uint8* data;
  int32 length;
  int32 at = 0;

  bool skip(int64_t n)
  {
    // The sum is made in 64 bits, so a large n cannot wrap around and pass the check.
    if (n < 0 || at + n > length)
      return false;
    at += int32(n);
    return true;
  }
  bool read16(uint16& v)
  {
    if (at + 2 > length)
      return false;
    // High byte first: the bytes 0x80 0x51 read as 0x8051.
    v = uint16(data[at] << 8 | data[at + 1]);
    at += 2;
    return true;
  }
  bool read32(uint32& v)
  {
    uint16 high, low;
    if (!read16(high) || !read16(low))
      return false;
    v = uint32(high) << 16 | low;
    return true;
  }
};

} // namespace

int32 sound_resource_header_offset(const uint8* data, int32 length)
{
  resource_reader r{data, length};
  uint16 format = 0;
  if (!r.read16(format))
    return -1;
  if (format == 1) {
    uint16 formats = 0;
    if (!r.read16(formats) || !r.skip(int64_t(formats) * SIZEOF_data_format))
      return -1;
  } else if (format == 2) {
    if (!r.skip(2))
      return -1;
  } else {
    fprintf(stderr, "Unknown sound resource format %d\n", format);
    return -1;
  }
  uint16 stored_count = 0;
  if (!r.read16(stored_count))
    return -1;
  // Taken as signed, so a stored count of 0x8000 or more turns negative, the loop does not run and
  // the result is -1.
  const int16 count = int16(stored_count);
  int32 offset = -1;
  // The condition leaves room for a whole 8-byte command, which is why the three reads below go
  // unchecked.
  for (int16 i = 0; i < count && r.at + SIZEOF_sound_command <= length; ++i) {
    uint16 command = 0, param1 = 0;
    uint32 param2 = 0;
    r.read16(command);
    r.read16(param1);
    r.read32(param2);
    // A header that starts past the end is no header.
    if (command == BUFFER_COMMAND_WITH_OFFSET && param2 < uint32(length))
      offset = int32(param2);
  }
  return offset;
}

void play_sound_resource(ResourceBlock& resource)
{
  if (!sound_device_is_open() || !resource.is_loaded())
    return;
  const uint8* data = static_cast<const uint8*>(resource.get_pointer());
  const int32 length = resource.get_length() > uint32(INT32_MAX) ? INT32_MAX : int32(resource.get_length());
  const int32 offset = sound_resource_header_offset(data, length);
  if (offset < 0)
    return;
  mixer_channel* channel = &mixer_channels[RESOURCE_MIXER_CHANNEL];
  // Keeps the audio callback from running while the channel is half set up.
  SDL_LockAudio();
  channel->active = true;
  if (parse_sound_header(channel, data + offset, length - offset, FIXED_ONE)) {
    channel->left_volume = MIXER_FULL_VOLUME;
    channel->right_volume = MIXER_FULL_VOLUME;
  }
  SDL_UnlockAudio();
}
