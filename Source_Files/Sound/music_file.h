// Reading the head of an AIFF or WAVE music file: its sample format and
// where its sample data lie.
#ifndef CORVANE_MUSIC_FILE_H
#define CORVANE_MUSIC_FILE_H

#include "cstypes.h"

class FileStream;

struct music_file_format {
  bool stereo = false;
  bool sixteen_bit = false;
  bool signed_8bit = false;
  // WAVE's 16-bit samples are little-endian; the mixer reads big-endian.
  bool little_endian_16bit = false;
  int32 bytes_per_frame = 1;
  uint32 sample_rate = 0; // Hz
  int32 data_start = 0;   // file position of the first sample byte
  int32 data_length = 0;  // bytes, whole frames, all inside the file
  bool cut_short = false;  // the data chunk claims more than the file holds
};

// Walks the file's chunks. False when it is neither AIFF nor PCM WAVE or
// lacks its format or its data chunk.
bool read_music_file_format(FileStream& stream, music_file_format& format);

// The AIFF sample rate from the first 32 bits of its 80-bit extended value:
// 22050 or 44100 Hz, anything else 11025 Hz.
uint32 aiff_sample_rate(uint32 extended_head);

// Input frames per output frame in 16.16; false when the result does not
// fit in 32 bits or the output frequency is 0.
bool music_rate(uint32 sample_rate, uint32 output_frequency, uint32& rate);

#endif
