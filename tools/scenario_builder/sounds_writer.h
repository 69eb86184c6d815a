// Sounds files written from definitions described in memory, and the sample
// scenario's sounds, synthesised by sox.
#ifndef CORVANE_SCENARIO_SOUNDS_WRITER_H
#define CORVANE_SCENARIO_SOUNDS_WRITER_H

#include <string>
#include <vector>

#include "cstypes.h"

namespace scenario {

// One sound of one source: how it behaves and its permutations, each a whole
// sound header with its samples.  No permutations: the entry has no sound.
struct sound_entry {
  int16 behavior = 1;
  uint16 flags = 0;
  uint16 chance = 0;
  std::vector<std::vector<uint8>> permutations;
};

// A sounds file of version 1 with the sources given (each the same number of
// sounds); permutations equal byte for byte share their place in the file.
std::vector<uint8> sounds_file_bytes(const std::vector<std::vector<sound_entry>>& sources);

// Sound headers around samples: 8-bit unsigned mono in the standard header,
// 16-bit signed big-endian mono in the extended one; rates in Hz.
std::vector<uint8> standard_sound_header_bytes(const std::vector<uint8>& samples, uint32 rate);
std::vector<uint8> extended_sound_header_bytes(const std::vector<uint8>& samples, uint32 rate);

// The sample scenario's sounds: SAMPLE_SOUND_COUNT sounds, every one with a
// tone sox synthesises, some with SAMPLE_PERMUTATIONS_OF_SOME variants; the
// first source 8-bit, the second 16-bit.
const int16 SAMPLE_SOUND_COUNT = 256;
const int16 SAMPLE_PERMUTATIONS_OF_SOME = 3;
const uint32 SAMPLE_SOUND_RATE = 22050;
int16 sample_sound_permutations(int16 sound_index);
// The sox arguments (after "sox") that synthesise that sound's permutation
// as raw samples of 8 or 16 bits on standard output.
std::vector<std::string> sample_sound_sox_arguments(int16 sound_index, int16 permutation, int bits);
// The two sources; false, with the reason in error, when sox failed.
bool sample_sound_sources(std::vector<std::vector<sound_entry>>& sources, std::string& error);

// Runs a program with those arguments and collects its standard output;
// false when it could not be run or did not end with status 0.
bool run_and_collect(const std::vector<std::string>& arguments, std::vector<uint8>& output);

} // namespace scenario

#endif
