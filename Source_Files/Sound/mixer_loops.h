// The mixer's inner loops: a run of output frames of one channel added into
// the callback's accumulators.
#ifndef CORVANE_MIXER_LOOPS_H
#define CORVANE_MIXER_LOOPS_H

#include "cstypes.h"

// One channel's samples over a run of output frames: output frame j plays
// the input frame at (position + j × rate) >> 16 from data on.
struct mixer_run {
  const uint8* data;
  uint32 position; // 16.16; position + n × rate stays within 32 bits
  uint32 rate;
  int32 left_volume, right_volume;
  bool sixteen_bit; // signed big-endian 16-bit samples; else 8-bit
  bool stereo;
  bool signed_8bit; // else unsigned, offset 128
};

// Adds n frames (n >= 1) into acc: left and right of each frame for stereo
// output, their sum for mono output.  A 16-bit sample s adds
// (s × volume) >> 8 to a side; an 8-bit byte b adds b × volume, and the
// caller adds -128 × volume to each frame (for signed bytes, b is the byte
// with its top bit flipped): (b - 128) × volume is exactly what the sample
// widened to 16 bits adds.
void mix_run_frames(const mixer_run& run, bool stereo_output, int32* acc, int n);

#endif
