/*
 * Writes the shapes, sounds, images, fonts and music files into one directory. The contents come
 * from the sample makers, except for the sounds file, whose header alone is packed here from a
 * stored-field table. The writes run in a fixed order and stop at the first failure, whose reason
 * stays in error; files written before it remain.
 */
#include "media_files.h"

#include "byte_file.h"
#include "images_writer.h"
#include "music_writer.h"
#include "fonts_writer.h"
#include "resource_fork_writer.h"
#include "sample_shapes.h"
#include "stored_record.h"
#include "wad_writer.h"

namespace scenario {

const char* const SAMPLE_SHAPES_FILE_NAME = "Shapes";
const char* const SAMPLE_SOUNDS_FILE_NAME = "Sounds";
const char* const SAMPLE_IMAGES_FILE_NAME = "Images";
const char* const SAMPLE_FONTS_FILE_NAME = "Fonts";

namespace {

// The fields stand in file order: 4 + 4 + 2 + 2 bytes and 248 reserved make the 260 of
// SIZEOF_stored_sound_file_header, which sizes the buffer below.
constexpr stored_field stored_sound_file_header_fields[] = {
    STORED_INTEGER(stored_sound_file_header, version),
    STORED_INTEGER(stored_sound_file_header, tag),
    STORED_INTEGER(stored_sound_file_header, source_count),
    STORED_INTEGER(stored_sound_file_header, sound_count),
    STORED_RESERVED(248),
};
STORED_LAYOUT(stored_sound_file_header);

} // namespace

std::vector<uint8> empty_sounds_file_bytes()
{
  const stored_sound_file_header header = {1, tag_code("snd2"), 0, 0};
  std::vector<uint8> bytes(SIZEOF_stored_sound_file_header);
  pack_records(stored_sound_file_header_layout, bytes.data(), &header, 1);
  return bytes;
}

bool write_media_files(const std::string& directory, std::string& error)
{
  const std::string at = directory + "/";
  return write_byte_file(at + SAMPLE_SHAPES_FILE_NAME, sample_shapes_file_bytes(), error) &&
         write_byte_file(at + SAMPLE_SOUNDS_FILE_NAME, empty_sounds_file_bytes(), error) &&
         write_resource_file(at + SAMPLE_IMAGES_FILE_NAME, sample_images_resources(), error) &&
         write_fonts_file(at + SAMPLE_FONTS_FILE_NAME, error) && write_music_files(directory, error);
}

} // namespace scenario
