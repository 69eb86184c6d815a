// The mixer's inner loops: a run of output frames of one channel added into
// the callback's accumulators, and the accumulators written out.
#ifndef CORVANE_MIXER_LOOPS_H
#define CORVANE_MIXER_LOOPS_H

#include "cstypes.h"

// Adds n output frames (n >= 1) of one channel into acc: left and right of
// each frame for stereo output, their sum for mono output.  Output frame j
// plays the input frame at (position + j × rate) >> 16 from data on, and
// position + n × rate stays within 32 bits.  A 16-bit sample s adds
// (s × volume) >> 8 to a side.  An 8-bit byte b adds b × volume, b being the
// byte with its top bit flipped for signed samples, and the caller adds
// -128 × volume: (b - 128) × volume is exactly what the sample widened to
// 16 bits adds.
typedef void (*mixer_loop)(const uint8* data, uint32 position, uint32 rate, int32 left_volume, int32 right_volume,
                           int32* acc, int n);
mixer_loop mixer_loop_for(bool sixteen_bit, bool stereo, bool signed_8bit, bool stereo_output);

// Fills acc with words (rounded up to a multiple of four) of even, odd,
// even, odd...
void fill_accumulators(int32* acc, int words, int32 even, int32 odd);

// A sum s of the channels becomes (s × master) >> 8 as a 16-bit sample or
// (s × master) >> 16 as an 8-bit one when s - lowest, unsigned, is below span
// (master > 0, and then the product lies within 24 bits); otherwise the
// format's top value when s is above, its bottom value when below.
struct mixer_scale {
  int32 master;
  int32 lowest;
  uint32 span;
};

// Writes n frames (n >= 1) of output from the accumulators; mono output
// takes half the sum of each frame, rounded toward zero.
void write_mixer_output(const int32* acc, uint8* out, int n, const mixer_scale& scale, bool sixteen_bit,
                        bool stereo);

#endif
