/*
 * Holds the table of sound definitions and the open sounds file that their samples are read from.
 * open_sound_file reads header and definitions into local buffers first, then stops the sounds,
 * replaces table and file together and swaps faulty entries for silent ones. Lookups go through
 * get_sound_definition, which prefers the second source when it is selected and has permutations.
 * Sample groups are read later by offset with read_sound_group, so the file stays open until
 * close_sound_file or the next successful open.
 */
#include "sound_definitions.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "Logging.h"
#include "csalerts.h"
#include "preference_records.h"
#include "sound_manager.h"

namespace {

constexpr stored_field sound_file_header_fields[] = {
    STORED_INTEGER(sound_file_header, version),
    STORED_INTEGER(sound_file_header, tag),
    STORED_INTEGER(sound_file_header, source_count),
    STORED_INTEGER(sound_file_header, sound_count),
    STORED_RESERVED(248),
};

constexpr stored_field sound_definition_fields[] = {
    STORED_INTEGER(sound_definition, sound_code),
    STORED_INTEGER(sound_definition, behavior_index),
    STORED_INTEGER(sound_definition, flags),
    STORED_INTEGER(sound_definition, chance),
    STORED_INTEGER(sound_definition, low_pitch),
    STORED_INTEGER(sound_definition, high_pitch),
    STORED_INTEGER(sound_definition, permutations),
    STORED_INTEGER(sound_definition, permutations_played),
    STORED_INTEGER(sound_definition, group_offset),
    STORED_INTEGER(sound_definition, single_length),
    STORED_INTEGER(sound_definition, total_length),
    STORED_INTEGER(sound_definition, sound_offsets),
    STORED_INTEGER(sound_definition, last_played),
    STORED_CLEARED(sound_definition, ptr),
    STORED_CLEARED(sound_definition, size),
    STORED_RESERVED(8),
};

constexpr stored_field standard_sound_header_fields[] = {
    STORED_INTEGER(standard_sound_header, sample_pointer), STORED_INTEGER(standard_sound_header, length),
    STORED_INTEGER(standard_sound_header, sample_rate),    STORED_INTEGER(standard_sound_header, loop_start),
    STORED_INTEGER(standard_sound_header, loop_end),       STORED_INTEGER(standard_sound_header, encode_and_base),
};

constexpr stored_field extended_sound_header_fields[] = {
    STORED_INTEGER(extended_sound_header, sample_pointer),
    STORED_INTEGER(extended_sound_header, channel_count),
    STORED_INTEGER(extended_sound_header, sample_rate),
    STORED_INTEGER(extended_sound_header, loop_start),
    STORED_INTEGER(extended_sound_header, loop_end),
    STORED_INTEGER(extended_sound_header, encode_and_base),
    STORED_INTEGER(extended_sound_header, frame_count),
    STORED_RESERVED(22),
    STORED_INTEGER(extended_sound_header, sample_size),
    STORED_RESERVED(14),
};

// The open sounds file, which the sample groups are read from later.
std::unique_ptr<FileStream> sound_file;
// The bound that definition_fault and read_sound_group check against; zero while no file is open.
int32 sound_file_length = 0;
std::string sound_file_path;

// Both sources' definitions, the first's then the second's.
std::vector<sound_definition> definitions;
// Entries per source, and so the distance between a sound's two entries in definitions.
int16 sound_count = 0;
int16 source_count = 0;
bool second_source = false;

// Leaves the definitions and counts in place: lookups go on working, while read_sound_group
// returns -1.
void close_open_file()
{
  if (sound_file)
    sound_file->close();
  sound_file.reset();
  sound_file_length = 0;
  sound_file_path.clear();
}

// Stands for a missing or refused sound. Its permutation count of zero also makes
// get_sound_definition fall back to the first source.
sound_definition no_sound()
{
  sound_definition d = {};
  d.sound_code = NONE;
  return d;
}

// What is wrong with a definition read from a file of that length, or null.
// The group must lie in the file, the first permutation's header in the part
// loaded for one permutation and every other one in the whole group.
const char* definition_fault(const sound_definition& d, int32 file_length)
{
  // An entry without sound is never loaded, but its permutation count still
  // decides which source's entry is played.
  if (d.permutations < 0 || d.permutations > MAXIMUM_PERMUTATIONS_PER_SOUND)
    return "its permutation count is out of range";
  if (d.sound_code == NONE)
    return nullptr;
  if (d.behavior_index < 0 || d.behavior_index >= NUMBER_OF_SOUND_BEHAVIOR_DEFINITIONS)
    return "its behaviour is unknown";
  if (d.permutations == 0)
    return nullptr;
  if (d.group_offset < 0 || d.single_length < 0 || d.total_length < d.single_length)
    return "its lengths are negative or out of order";
  if (int64_t(d.group_offset) + d.total_length > file_length)
    return "its sample group lies outside the file";
  for (int16 i = 0; i < d.permutations; ++i) {
    const int32 offset = d.sound_offsets[i];
    // With single_length 5000 and total_length 12000, the first header must end by byte 5000 of
    // the group, the others by byte 12000.
    const int32 limit = i == 0 ? d.single_length : d.total_length;
    if (offset < 0 || int64_t(offset) + SIZEOF_standard_sound_header > limit)
      return "a permutation's header lies outside its sample group";
  }
  return nullptr;
}

} // namespace

STORED_LAYOUT(sound_file_header);
STORED_LAYOUT(sound_definition);
STORED_LAYOUT(standard_sound_header);
STORED_LAYOUT(extended_sound_header);

namespace {

const char* const SOUNDS_FILE_KIND = "sounds file";
const char* const SOME_SOUNDS_SILENT = "some sounds will not play";

// A refused file is told to the player; the table in place, if any, stays.
bool refuse_sound_file(FileSpecifier& file, FileStream& stream, const char* problem)
{
  stream.close();
  report_data_file_problem(SOUNDS_FILE_KIND, file.get_path(), problem,
                           definitions.empty() ? "playing without sound" : "the sounds loaded before stay");
  return false;
}

} // namespace

bool open_sound_file(FileSpecifier& file)
{
  if (!sound_manager_records_allocated())
    return false;
  // The new file replaces the open one only once its definitions are read.
  auto stream = std::make_unique<FileStream>();
  int32 length = 0;
  if (!file.open_file(*stream))
    return false;
  const char* const damaged = "is damaged";
  uint8 header_bytes[SIZEOF_sound_file_header];
  if (!stream->get_length(length) || !stream->read(int32(sizeof(header_bytes)), header_bytes))
    return refuse_sound_file(file, *stream, damaged);
  sound_file_header header;
  const uint8* S = unpack_records(sound_file_header_layout, header_bytes, &header, 1);
  if ((S - header_bytes) != static_cast<ptrdiff_t>(SIZEOF_sound_file_header))
    assertion_failure(CS_FILE, __LINE__, "Assertion failed: (S - HeaderBuffer) == SIZEOF_sound_file_header");
  // Tested before the general check, so a newer file with the right tag is not reported as
  // damaged.
  if (header.tag == SOUND_FILE_TAG && header.version >= SOUND_FILE_VERSION_LIMIT)
    return refuse_sound_file(file, *stream, "is of a version this game cannot read");
  if (header.tag != SOUND_FILE_TAG || header.source_count < 0 || header.sound_count < 0)
    return refuse_sound_file(file, *stream, damaged);
  // A sound count of zero means that source_count holds the number of sounds of a single source:
  // 200 and 0 become 1 source of 200 sounds.
  if (header.sound_count == 0) {
    header.sound_count = header.source_count;
    header.source_count = 1;
  }

  // Only the sources used are read, and only when the file holds them all.
  const int16 sources = header.source_count < MAXIMUM_SOUND_SOURCES ? header.source_count : MAXIMUM_SOUND_SOURCES;
  const int64_t count = int64_t(sources) * header.sound_count;
  const int64_t definition_bytes = count * int64_t(SIZEOF_sound_definition);
  // Checked before the buffer is allocated: the counts cannot ask for more memory than the file is
  // long, and definition_bytes then fits the int32 passed to read.
  if (int64_t(SIZEOF_sound_file_header) + definition_bytes > length)
    return refuse_sound_file(file, *stream, damaged);
  std::vector<uint8> buffer(static_cast<size_t>(definition_bytes));
  if (!buffer.empty() && !stream->read(int32(definition_bytes), buffer.data()))
    return refuse_sound_file(file, *stream, damaged);

  // Whatever is loaded belongs to the old table: stop it and release it first.
  stop_all_sounds_and_unload();
  // Sized for MAXIMUM_SOUND_SOURCES even when the file has one source, so that the second source's
  // index still lies in the table; entries not read stay silent. Pointers handed out earlier by
  // the lookups are invalid from here on.
  definitions.assign(size_t(MAXIMUM_SOUND_SOURCES) * size_t(header.sound_count), no_sound());
  sound_count = header.sound_count;
  source_count = sources;
  if (count > 0) {
    S = unpack_records(sound_definition_layout, buffer.data(), definitions.data(), size_t(count));
    if ((S - buffer.data()) != static_cast<ptrdiff_t>(count * SIZEOF_sound_definition))
      assertion_failure(CS_FILE, __LINE__, "Assertion failed: (S - DefsBuffer) == Count*SIZEOF_sound_definition");
  }
  // Closing clears length and path as well, so the new file's values are set only after it.
  close_sound_file();
  sound_file = std::move(stream);
  sound_file_length = length;
  sound_file_path = file.get_path_string();
  size_t refused = 0;
  for (size_t i = 0; i < size_t(count); ++i) {
    // With 200 sounds per source, entry 250 is sound 50 of source 1.
    if (const char* fault = definition_fault(definitions[i], sound_file_length)) {
      logWarning("sound %d of source %d refused: %s", int(i % size_t(sound_count)), int(i / size_t(sound_count)),
                 fault);
      // Replaced in place, since removing it would shift the indexes of the sounds after it.
      definitions[i] = no_sound();
      ++refused;
    }
  }
  if (refused > 0)
    report_data_file_problem(SOUNDS_FILE_KIND, file.get_path(), damaged,
                             refused == size_t(count) ? "playing without sound" : SOME_SOUNDS_SILENT);

  // Chosen anew at each successful open, since the new file may lack the second source the old one
  // had.
  select_sound_source(sound_prefs && (sound_prefs->flags & _16bit_sound_flag) && source_count > 1);
  return true;
}

void close_sound_file() { close_open_file(); }

void select_sound_source(bool second) { second_source = second; }

bool second_sound_source_selected() { return second_source; }

sound_definition* get_first_source_sound_definition(int16 sound_index)
{
  // Also turns away every index before a file is loaded, while sound_count is zero.
  if (sound_index < 0 || sound_index >= sound_count)
    return nullptr;
  return &definitions[size_t(sound_index)];
}

// Falls back to the first source sound by sound: with 200 sounds and the second source selected,
// index 5 gives entry 205 if that has permutations, else entry 5. Null for an index out of range.
sound_definition* get_sound_definition(int16 sound_index)
{
  sound_definition* first = get_first_source_sound_definition(sound_index);
  if (!first || !second_source)
    return first;
  sound_definition* second = &definitions[size_t(sound_count) + size_t(sound_index)];
  return second->permutations > 0 ? second : first;
}

int16 number_of_sound_definitions() { return sound_count; }

int16 number_of_sound_sources() { return source_count; }

// Returns 0 on success, -1 for a range outside the file or no open file, otherwise the stream's
// error, or -1 if it reports none. The offset counts from the start of the file, as group_offset
// does.
int16 read_sound_group(int32 offset, int32 length, uint8* buffer)
{
  if (!sound_file || offset < 0 || length < 0 || int64_t(offset) + length > sound_file_length)
    return -1;
  if (sound_file->set_position(offset) && sound_file->read(length, buffer))
    return 0;
  // Fetched before it is cleared; clearing keeps this failure from being taken for one of a later
  // read.
  const int32 error = sound_file->get_error();
  sound_file->clear_error();
  return error ? int16(error) : int16(-1);
}

void report_damaged_sound_group()
{
  report_data_file_problem(SOUNDS_FILE_KIND, sound_file_path.c_str(), "is damaged", SOME_SOUNDS_SILENT);
}
