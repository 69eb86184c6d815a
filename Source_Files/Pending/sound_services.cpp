// Stand-ins for the sounds file: its definitions and sample groups, and a
// picture's sound.
#include <cstring>
#include <vector>

#include "sound_definitions.h"
#include "sound_manager.h"
#include "FileHandler.h"
#include "resource_manager.h"
#include "standin_hooks.h"

std::vector<sound_definition>* standin_sound_definitions = nullptr;
const std::vector<uint8>* standin_sound_group_bytes = nullptr;

// Stands in for the definition table: the test's table, or none.
sound_definition* get_sound_definition(int16 index)
{
  if (!standin_sound_definitions || index < 0 || size_t(index) >= standin_sound_definitions->size())
    return nullptr;
  return &(*standin_sound_definitions)[size_t(index)];
}
int16 number_of_sound_definitions()
{
  return standin_sound_definitions ? int16(standin_sound_definitions->size()) : int16(0);
}
// Stands in for choosing the file's source: there is one.
void select_sound_source(bool) {}
// Stands in for reading a sample group: from the test's bytes.
int16 read_sound_group(int32 offset, int32 length, uint8* buffer)
{
  const std::vector<uint8>* bytes = standin_sound_group_bytes;
  if (!bytes || offset < 0 || length < 0 || size_t(offset) + size_t(length) > bytes->size())
    return 1;
  std::memcpy(buffer, bytes->data() + offset, size_t(length));
  return 0;
}
// Stands in for closing the sounds file.
void close_sound_file() {}

// Stands in for reading a sounds file: it is reported, nothing is read.
bool open_sound_file(FileSpecifier& file)
{
  return report_standin_call("open_sound_file", {}, 1, file.get_path()) != 0;
}

// Stand in for a picture's sound: reported, nothing plays.
void play_sound_resource(ResourceBlock& resource)
{
  report_standin_call("play_sound_resource", {int32(resource.get_length())});
}
