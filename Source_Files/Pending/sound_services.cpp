// Stand-ins for the sounds file, the mixer and the music player: nothing plays.
#include <cstring>
#include <vector>

#include "mixer.h"
#include "music.h"
#include "sound_definitions.h"
#include "sound_manager.h"
#include "resource_manager.h"
#include "standin_hooks.h"
#include "game_wad.h"
#include "preferences.h"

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

// Stands in for the mixer's channels: kept, never mixed.
mixer_channel* get_mixer_channel(int16 index)
{
  static mixer_channel channels[NUMBER_OF_MIXER_CHANNELS];
  return index >= 0 && index < NUMBER_OF_MIXER_CHANNELS ? &channels[index] : nullptr;
}
// Stands in for reading a sound header: the bytes are the data.
void parse_sound_header(mixer_channel* channel, const uint8* header, int32 length, _fixed pitch)
{
  channel->data = header;
  channel->length = length;
  channel->rate = uint32(pitch);
  channel->position = 0;
}
// Stands in for opening the audio device: opened unless a test says no.
bool standin_mixer_opens = true;
standin_output_format standin_mixer_output = {0, false, false, 0};
bool open_mixer_output(int32 frequency, bool sixteen_bit, bool stereo, int16 frames)
{
  standin_mixer_output = {frequency, sixteen_bit, stereo, frames};
  return standin_mixer_opens;
}
void close_mixer_output() {}
static int16 standin_master_volume = 256;
void set_master_volume(int16 volume) { standin_master_volume = volume; }
int16 get_master_volume() { return standin_master_volume; }

// Stands in for the music player: no music plays.
void stop_and_close_music() { report_standin_call("stop_and_close_music", {}); }

// Stand in for the music player: no music plays.
void start_intro_music() { standin_says("start_intro_music"); }
void music_idle_proc() {}
void fade_out_music(int16 duration) { standin_says("fade_out_music", {duration}); }
bool music_playing() { return false; }
void stop_music() { standin_says("stop_music"); }
void set_intro_music_file(FileSpecifier&) { standin_says("set_intro_music_file"); }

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
void stop_sound_resource() { report_standin_call("stop_sound_resource", {}); }
