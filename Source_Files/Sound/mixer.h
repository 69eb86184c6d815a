// The mixer: fifteen channels of sample data summed in SDL's audio callback.
#ifndef CORVANE_MIXER_H
#define CORVANE_MIXER_H

#include "cstypes.h"

// Declared ahead of its module.
const int16 NUMBER_OF_MIXER_CHANNELS = 15;

struct mixer_channel {
  bool active;
  bool sixteen_bit;
  bool stereo;
  bool signed_8bit;
  int32 bytes_per_frame;
  const uint8* data;
  int32 length;
  const uint8* loop_data;
  int32 loop_length;
  uint32 rate;
  uint32 position;
  int16 left_volume, right_volume;
  const uint8* next_header; // queued to follow the current data, or null
  int32 next_header_length; // its bytes
  _fixed next_pitch;
};

mixer_channel* get_mixer_channel(int16 index);
// Fills the channel from a sound header of length bytes.
void parse_sound_header(mixer_channel* channel, const uint8* header, int32 length, _fixed pitch);
// Opens the device with the mixer's callback and unpauses it; false when
// SDL cannot open it.
bool open_mixer_output(int32 frequency, bool sixteen_bit, bool stereo, int16 frames);
void close_mixer_output();
void set_master_volume(int16 volume);
int16 get_master_volume();

#endif
