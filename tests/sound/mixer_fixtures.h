// Sound headers and mixer runs for the mixer's tests.
#ifndef CORVANE_TESTS_MIXER_FIXTURES_H
#define CORVANE_TESTS_MIXER_FIXTURES_H

#include <string>
#include <vector>

#include "cstypes.h"
#include "mixer.h"

typedef std::vector<uint8> bytes;

const uint32 RATE_22050 = 22050u << 16;
const uint32 RATE_11025 = 11025u << 16;

// A standard header (encoding 0) of 8-bit unsigned mono samples; the length
// field is the samples' unless given.
bytes standard_header(const bytes& samples, uint32 rate = RATE_22050, uint32 loop_start = 0, uint32 loop_end = 0,
                      int64 length_field = -1);

// An extended (0xFF) or compressed (0xFE) header over raw sample bytes.
struct long_header {
  uint8 encoding = 0xFF;
  uint32 channels = 1;
  uint16 sample_size = 16;
  uint32 rate = RATE_22050;
  uint32 loop_start = 0;
  uint32 loop_end = 0;
  int64 frames = -1; // -1: as many as the samples hold
  std::string format = "twos";
  int16 compression = -1;
};
bytes extended_header(const bytes& samples, const long_header& h = long_header());

// Big-endian bytes of 16-bit samples.
bytes be16_samples(const std::vector<int16>& samples);

// Resets the mixer: every channel clear, 16-bit stereo output at 22050 Hz,
// master volume full.
void reset_mixer(bool sixteen_bit = true, bool stereo = true, int32 frequency = 22050);

// Starts channel i on a copy of the header, kept until the next reset, as
// the sound manager does; false when refused.
bool start_channel(int i, const bytes& header, _fixed pitch = FIXED_ONE, int16 left = 256, int16 right = 256);

// Runs the callback for that many output frames and returns the output's
// samples (16-bit output: int16 each; 8-bit: int8 each, widened).
std::vector<int32> run_mixer(int frames);
// Interleaved output as (left, right) of stereo output.
std::vector<int32> left_of(const std::vector<int32>& stereo);
std::vector<int32> right_of(const std::vector<int32>& stereo);

#endif
