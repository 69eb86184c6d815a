// The software mixer: fifteen channels summed in SDL's audio callback.
#ifndef CORVANE_MIXER_H
#define CORVANE_MIXER_H

#include "cstypes.h"

// Declared ahead of its module.
// One mixer channel; 16-bit samples are signed big-endian.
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
  uint32 rate;     // 16.16 input frames per output frame
  uint32 position; // fraction of the current input frame
  int16 left_volume;
  int16 right_volume;
  const uint8* next_header;
  _fixed next_pitch;
};
const int16 NUMBER_OF_MIXER_CHANNELS = 15;
const int16 MUSIC_MIXER_CHANNEL = 12;
mixer_channel* get_mixer_channel(int16 index);
// The output frequency the device was opened with, in Hz.
uint32 mixer_output_frequency();

#endif
