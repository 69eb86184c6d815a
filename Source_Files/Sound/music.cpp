/*
 * Streams one music file at a time through the mixer's music channel. Opening reads the format,
 * sets up the channel and leaves the stream at the first sample; starting playback fills the
 * single buffer and activates the channel, after which refills move on through the file. Once per
 * idle step music_idle turns a silent channel into the next song or another round of the intro,
 * and steps a fade. The stream, the bytes remaining, the buffer and the channel are shared with
 * the audio thread, so rewinding, starting and stopping take the audio lock.
 */
#include "music.h"

#include <cstdio>
#include <string>

#include <SDL_audio.h>

#include "FileHandler.h"
#include "XML_LevelScript.h"
#include "csalerts.h"
#include "csmisc.h"
#include "mixer.h"
#include "music_file.h"
#include "sound_manager.h"

namespace {

// A multiple of the largest frame, 4 bytes, so a full buffer never splits a frame.
const int32 MUSIC_BUFFER_SIZE = 262144;
const char* const MUSIC_FILE_KIND = "music file";

struct music_state {
  FileStream stream;
  music_file_format format;
  int32 bytes_remaining = 0;
  std::string current_path;
  FileSpecifier intro_file;
  bool file_open = false;
  bool intro_available = false;
  bool playing = false;
  bool level_music = false;
  bool start_pending = false;
  bool fading = false;
  uint32 fade_start = 0;
  int16 fade_duration = 0;
};

music_state music;
uint8 music_buffer[MUSIC_BUFFER_SIZE];

// Held for the scope: the audio thread neither mixes nor refills meanwhile.
class audio_lock {
public:
  audio_lock() { SDL_LockAudio(); }
  ~audio_lock() { SDL_UnlockAudio(); }
  audio_lock(const audio_lock&) = delete;
  audio_lock& operator=(const audio_lock&) = delete;
};

mixer_channel& music_channel() { return mixer_channels[MUSIC_MIXER_CHANNEL]; }

void rewind_music()
{
  // The audio thread may be refilling from the stream.
  audio_lock lock;
  music.stream.set_position(music.format.data_start);
  music.bytes_remaining = music.format.data_length;
}

bool open_music_file(FileSpecifier& file)
{
  // A song that cannot be opened is no game error.
  int16 error_type = 0;
  const int16 error_code = game_error_get(&error_type);
  const bool had_error = game_error_pending();
  const bool opened = file.open_file(music.stream);
  if (had_error)
    game_error_set(error_type, error_code);
  else
    game_error_clear();
  if (!opened) {
    std::printf("failed open music file 1\n");
    return false;
  }

  music_file_format format;
  uint32 rate = 0;
  if (!read_music_file_format(music.stream, format)) {
    music.stream.close();
    report_data_file_problem(MUSIC_FILE_KIND, file.get_path(), "is damaged", "playing on without it");
    return false;
  }
  if (!music_rate(format.sample_rate, uint32(mixer_output.frequency), rate)) {
    music.stream.close();
    // Without an output (no sound) there is no rate: that is not the file's fault.
    if (mixer_output.frequency > 0)
      report_data_file_problem(MUSIC_FILE_KIND, file.get_path(), "is damaged", "playing on without it");
    return false;
  }
  if (format.cut_short)
    report_data_file_problem(MUSIC_FILE_KIND, file.get_path(), "is cut short", "playing what is left of it");

  // The channel is inactive here: the previous file was stopped first.
  mixer_channel& channel = music_channel();
  channel.stereo = format.stereo;
  channel.sixteen_bit = format.sixteen_bit;
  channel.signed_8bit = format.signed_8bit;
  channel.bytes_per_frame = format.bytes_per_frame;
  channel.rate = rate;
  channel.loop_data = nullptr;
  channel.loop_length = 0;
  channel.next_header = nullptr;
  music.format = format;
  music.bytes_remaining = format.data_length;
  return true;
}

// Stops the channel before the stream closes, so no refill reads from a closed file; stop_music
// also ends a running fade.
void close_music_file()
{
  music.file_open = false;
  stop_music();
  audio_lock lock;
  music.stream.close();
  music.bytes_remaining = 0;
  music.current_path.clear();
}

// Opens the file as the current music, or only closes the current one when
// file is null. The file already open is rewound, not opened again.
void open_music(FileSpecifier* file)
{
  if (music.file_open) {
    if (file && file->get_path_string() == music.current_path) {
      rewind_music();
      return;
    }
    close_music_file();
  }
  if (!file)
    return;
  music.file_open = open_music_file(*file);
  if (music.file_open)
    music.current_path = file->get_path_string();
}

// Expects the stream at the first sample, where open_music leaves it. The first fill happens under
// the lock because fill_music_buffer takes none itself, and full volume is set again after an
// earlier fade.
void start_music_playback()
{
  if (!sound_device_is_open() || !music.file_open)
    return;
  audio_lock lock;
  if (fill_music_buffer()) {
    mixer_channel& channel = music_channel();
    channel.position = 0;
    channel.left_volume = 256;
    channel.right_volume = 256;
    channel.active = true;
  }
}

// Turns little-endian samples into the mixer's big-endian order: bytes 34 12 become 12 34.
void swap_sample_bytes(uint8* data, int32 length)
{
  for (int32 i = 0; i + 1 < length; i += 2) {
    const uint8 low = data[i];
    data[i] = data[i + 1];
    data[i + 1] = low;
  }
}

} // namespace

bool fill_music_buffer()
{
  // With 300000 bytes left the calls deliver 262144, then 37856, then return false.
  if (music.bytes_remaining <= 0)
    return false;
  const int32 count = music.bytes_remaining < MUSIC_BUFFER_SIZE ? music.bytes_remaining : MUSIC_BUFFER_SIZE;
  if (!music.stream.read(count, music_buffer)) {
    music.bytes_remaining = 0;
    return false;
  }
  music.bytes_remaining -= count;
  if (music.format.little_endian_16bit)
    swap_sample_bytes(music_buffer, count);
  mixer_channel& channel = music_channel();
  channel.data = music_buffer;
  channel.length = count;
  return true;
}

// Opening the file here is the test of whether there is an intro; it stays open, so
// play_intro_music needs only a rewind if no other song was opened since.
void set_intro_music_file(FileSpecifier& file)
{
  music.intro_file.assign_path(file);
  open_music(&music.intro_file);
  music.intro_available = music.file_open;
}

void play_intro_music()
{
  if (!music.intro_available)
    return;
  open_music(&music.intro_file);
  start_music_playback();
  music.playing = true;
}

namespace {

// The playlist's next song, opened (a copy: the playlist is emptied at a
// level start while the old song may still be fading).
void open_next_level_song()
{
  FileSpecifier song;
  open_music(next_song_in_playlist(song) ? &song : nullptr);
}

} // namespace

void start_level_music()
{
  open_next_level_song();
  if (music.file_open) {
    music.playing = true;
    music.level_music = true;
    music.start_pending = true;
  }
}

void music_idle()
{
  // Must come before the silence check below, which would otherwise take the waiting song for a
  // finished one and open the next.
  if (music.start_pending) {
    music.start_pending = false;
    start_music_playback();
  }

  if (!music_channel().active && music.playing) {
    if (music.level_music) {
      open_next_level_song();
      start_music_playback();
    } else if (music.intro_available) {
      open_music(&music.intro_file);
      start_music_playback();
    }
  }

  if (music.fading) {
    // The unsigned 32-bit difference stays right when the tick count wraps.
    const int64_t elapsed = int64_t(uint32(system_ticks_ms() - music.fade_start));
    // For a duration of 1000 ms, 500 ms give k = 128 and half volume; at 1000 ms k is 256 and the
    // channel stops. A duration of zero or less stops at once.
    const int64_t k = music.fade_duration > 0 ? elapsed * 256 / music.fade_duration : 256;
    if (256 - k <= 0) {
      stop_music();
    } else {
      // Volumes alone need no lock.
      mixer_channel& channel = music_channel();
      channel.left_volume = int16(256 - k);
      channel.right_volume = int16(256 - k);
    }
  }
}

void fade_out_music(int16 duration)
{
  if (!music.playing)
    return;
  // Cleared so that music_idle starts no new song when the channel falls silent; a second call
  // during the fade returns above and leaves its timing alone.
  music.playing = false;
  music.fading = true;
  music.fade_start = system_ticks_ms();
  music.fade_duration = duration;
}

bool music_is_playing() { return music_channel().active; }

// Leaves playing set: unless the caller clears it, the next music_idle looks for music to start
// again.
void stop_music()
{
  {
    audio_lock lock;
    music_channel().active = false;
  }
  music.fading = false;
}

void stop_and_close_music()
{
  music.playing = false;
  music.level_music = false;
  open_music(nullptr);
}
