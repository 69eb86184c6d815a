#include "media_files.h"

#include "byte_file.h"
#include "images_writer.h"
#include "music_writer.h"
#include "fonts_writer.h"
#include "resource_fork_writer.h"
#include "sample_shapes.h"
#include "sounds_writer.h"
#include "wad_writer.h"

namespace scenario {

const char* const SAMPLE_SHAPES_FILE_NAME = "Shapes";
const char* const SAMPLE_SOUNDS_FILE_NAME = "Sounds";
const char* const SAMPLE_IMAGES_FILE_NAME = "Images";
const char* const SAMPLE_FONTS_FILE_NAME = "Fonts";

bool write_media_files(const std::string& directory, std::string& error)
{
  const std::string at = directory + "/";
  std::vector<std::vector<sound_entry>> sounds;
  return sample_sound_sources(sounds, error) &&
         write_byte_file(at + SAMPLE_SHAPES_FILE_NAME, sample_shapes_file_bytes(), error) &&
         write_byte_file(at + SAMPLE_SOUNDS_FILE_NAME, sounds_file_bytes(sounds), error) &&
         write_resource_file(at + SAMPLE_IMAGES_FILE_NAME, sample_images_resources(), error) &&
         write_fonts_file(at + SAMPLE_FONTS_FILE_NAME, error) && write_music_files(directory, error);
}

} // namespace scenario
