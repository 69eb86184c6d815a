// All fifteen mixer channels busy with looping sounds of the formats they
// carry in a game, for the mixer's benchmarks.
#ifndef CORVANE_BENCH_BUSY_MIXER_H
#define CORVANE_BENCH_BUSY_MIXER_H

#include "cstypes.h"

// Opens no device: sets a 22050 Hz output of 16-bit stereo (or the given
// format) and starts every channel on a looping sound.
void start_busy_mixer(bool sixteen_bit = true, bool stereo = true);

// One callback buffer of 256 frames, as SDL asks for it; the buffer's bytes.
int busy_mixer_buffer_bytes();
void mix_one_buffer(uint8* buffer);

#endif
