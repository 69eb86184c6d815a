// The sounds file's definitions: how each numbered sound behaves and where
// its sample group lies in the file.
#ifndef CORVANE_SOUND_DEFINITIONS_H
#define CORVANE_SOUND_DEFINITIONS_H

#include "cstypes.h"

// Declared ahead of its module.
const int16 MAXIMUM_PERMUTATIONS_PER_SOUND = 5;

// Definition flags.
const uint16 _sound_cannot_be_restarted = 0x0001;
const uint16 _sound_does_not_self_abort = 0x0002;
const uint16 _sound_cannot_be_obstructed = 0x0010;
const uint16 _sound_cannot_be_media_obstructed = 0x0020;
const uint16 _sound_is_ambient = 0x0040;

struct sound_definition {
  int16 sound_code;
  int16 behavior_index;
  uint16 flags;
  uint16 chance;
  _fixed low_pitch, high_pitch;
  int16 permutations;
  uint16 permutations_played;
  int32 group_offset, single_length, total_length;
  int32 sound_offsets[MAXIMUM_PERMUTATIONS_PER_SOUND];
  uint32 last_played;
  uint8* ptr;  // the loaded sample group, or null
  int32 size;  // its bytes
};

// Null unless 0 <= index < the number of sounds; the current source's entry,
// or source 0's when the second source's entry has no permutations.
sound_definition* get_sound_definition(int16 index);
int16 number_of_sound_definitions();
// Selects the second (16-bit) source when asked and the file has one.
void select_sound_source(bool sixteen_bit);
// Reads length bytes at offset of the open sounds file; 0, or the error.
int16 read_sound_group(int32 offset, int32 length, uint8* buffer);
void close_sound_file();

#endif
