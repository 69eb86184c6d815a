// The sounds file and its definition table: every numbered sound, how it
// behaves and where its sample group lies in the file.
#ifndef CORVANE_SOUND_DEFINITIONS_H
#define CORVANE_SOUND_DEFINITIONS_H

#include "cstypes.h"
#include "stored_record.h"

class FileSpecifier;

const int32 SOUND_FILE_VERSION_LIMIT = 2; // files of this version or later are refused
const uint32 SOUND_FILE_TAG = 0x736E6432;  // 'snd2'
const int MAXIMUM_SOUND_SOURCES = 2;       // an 8-bit and a 16-bit one; later sources are not read
const int16 MAXIMUM_PERMUTATIONS_PER_SOUND = 5;

// The file's header, 260 bytes big-endian, 248 of them reserved.  A sound
// count of 0 is the old layout: the source count is then the number of sounds
// and there is one source.
struct sound_file_header {
  int32 version;
  uint32 tag;
  int16 source_count;
  int16 sound_count;
};
const size_t SIZEOF_sound_file_header = 260;
extern const stored_layout sound_file_header_layout;

// Definition flags.
const uint16 _sound_cannot_be_restarted = 0x0001;
const uint16 _sound_does_not_self_abort = 0x0002;
const uint16 _sound_cannot_be_obstructed = 0x0010;
const uint16 _sound_cannot_be_media_obstructed = 0x0020;
const uint16 _sound_is_ambient = 0x0040;

// Behaviours: how far a sound carries.
enum { _sound_is_quiet, _sound_is_normal, _sound_is_loud, NUMBER_OF_SOUND_BEHAVIOR_DEFINITIONS };

// One definition: 64 bytes in the file, the last 8 of which are not read.
// In memory they are the loaded sample group and its size.
struct sound_definition {
  int16 sound_code; // NONE: no sound, never loaded
  int16 behavior_index;
  uint16 flags;
  uint16 chance; // 0 always plays, else plays when chance < a random 0..65535
  _fixed low_pitch, high_pitch;
  int16 permutations;
  uint16 permutations_played; // a bit per permutation
  int32 group_offset;         // in the file
  int32 single_length;        // bytes of the group the first permutation needs
  int32 total_length;         // bytes of the whole group
  int32 sound_offsets[MAXIMUM_PERMUTATIONS_PER_SOUND]; // headers, from the group's start
  uint32 last_played; // SDL milliseconds
  uint8* ptr;         // the loaded group, or null
  int32 size;         // its size
};
const size_t SIZEOF_sound_definition = 64;
extern const stored_layout sound_definition_layout;

// The sound header each permutation's samples follow.  Its byte at 20 tells
// the encodings apart; here it is the high byte of encode_and_base, the base
// frequency (ignored) the low one.  The standard header has 8-bit unsigned
// mono samples, the extended one 8- or 16-bit samples, mono or stereo.
const uint8 _standard_sound_header = 0x00;
const uint8 _extended_sound_header = 0xFF;
const uint8 _compressed_sound_header = 0xFE;

struct standard_sound_header {
  uint32 sample_pointer; // ignored
  uint32 length;         // bytes
  uint32 sample_rate;    // 16.16 Hz
  uint32 loop_start, loop_end;
  uint16 encode_and_base;
};
const int32 SIZEOF_standard_sound_header = 22;
extern const stored_layout standard_sound_header_layout;

struct extended_sound_header {
  uint32 sample_pointer;
  uint32 channel_count; // 1 or 2
  uint32 sample_rate;
  uint32 loop_start, loop_end;
  uint16 encode_and_base;
  uint32 frame_count;
  uint16 sample_size; // 8 or 16
};
const int32 SIZEOF_extended_sound_header = 64;
extern const stored_layout extended_sound_header_layout;

// Reads a sounds file into the definition table (also declared with the
// sound manager, which calls it); false, with the file closed, when it is
// none.  Definitions whose sizes or offsets do not fit the file are refused
// with a warning and left without sound.  A file that is there but refused,
// or some of whose definitions are, is told to the player as damaged.
bool open_sound_file(FileSpecifier& file);
// Closes the sounds file; the table stays.
void close_sound_file();

// The definition of that sound in the current source, or null; with the
// second source selected, a sound it has no permutations for comes from the
// first.
sound_definition* get_sound_definition(int16 sound_index);
// The definition of the first source, or null.
sound_definition* get_first_source_sound_definition(int16 sound_index);
int16 number_of_sound_definitions();
int16 number_of_sound_sources(); // in the file, at most two

// Selects the second (16-bit) source, or the first; opening the file selects
// the second only when the file has one.
void select_sound_source(bool second);
bool second_sound_source_selected();

// Reads length bytes at offset of the open sounds file: 0, or the file's
// error number when the read fails, -1 when no file is open or the bytes lie
// outside it.
int16 read_sound_group(int32 offset, int32 length, uint8* buffer);
// Tells the player that the open sounds file holds samples that cannot be
// played (once per file).
void report_damaged_sound_group();

#endif
