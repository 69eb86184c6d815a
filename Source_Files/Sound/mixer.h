// The software mixer: fifteen channels of raw samples mixed in SDL's audio
// callback.
//
// Main-thread code that hands sample data to a channel, or stops the music,
// the sound resource or network audio, does so between SDL_LockAudio and
// SDL_UnlockAudio.  Stopping a sound only clears its active flag and volume
// changes only store the two volumes; both are atomic stores, made without
// the lock.
#ifndef CORVANE_MIXER_H
#define CORVANE_MIXER_H

#include <atomic>

#include "cstypes.h"

enum {
  NUMBER_OF_MIXER_CHANNELS = 15,
  NUMBER_OF_SOUND_MIXER_CHANNELS = 12, // 0-11 carry the sound manager's channels
  MUSIC_MIXER_CHANNEL = 12,
  RESOURCE_MIXER_CHANNEL = 13,
  NETWORK_AUDIO_MIXER_CHANNEL = 14
};

// Volumes: 256 is full, 0 silent.
const int16 MIXER_FULL_VOLUME = 256;
// Sample frames in one callback buffer.
const int16 MIXER_BUFFER_FRAMES = 256;
// Bytes of the largest sound header (extended and compressed).
const int32 SOUND_HEADER_BYTES = 64;

struct mixer_channel {
  std::atomic<bool> active{false};
  bool sixteen_bit = false; // signed big-endian 16-bit samples; else 8-bit
  bool stereo = false;      // a frame is left then right
  bool signed_8bit = false; // else unsigned, offset 128
  int32 bytes_per_frame = 1;

  const uint8* data = nullptr; // the next frame
  int32 length = 0;            // bytes left from data
  const uint8* loop_data = nullptr;
  int32 loop_length = 0; // 0: no loop

  uint32 rate = 0;     // 16.16 input frames per output frame
  uint32 position = 0; // fraction of the current input frame

  std::atomic<int16> left_volume{MIXER_FULL_VOLUME};
  std::atomic<int16> right_volume{MIXER_FULL_VOLUME};

  // A sound queued to follow the current data (sound channels only), with
  // the bytes that lie behind its header.
  const uint8* next_header = nullptr;
  int32 next_header_bytes = 0;
  _fixed next_pitch = 0;

  // The owning sound channel's count of buffers that ended (sound channels
  // only; null counts nothing).  The callback increments it on the audio
  // thread, so the main thread reads and decrements it under the audio lock.
  int16* ended_buffer_count = nullptr;
};

extern mixer_channel mixer_channels[NUMBER_OF_MIXER_CHANNELS];

// The output format the device was opened with.
struct mixer_output_format {
  int32 frequency = 22050; // Hz
  bool sixteen_bit = true; // signed 16-bit native order; else signed 8-bit
  bool stereo = true;
  int16 buffer_frames = MIXER_BUFFER_FRAMES;
};
extern mixer_output_format mixer_output;

// 64 × the volume preference (0..8); 256 until the sound manager sets it.
extern std::atomic<int16> mixer_master_volume;

// The output frequency for a pitch preference: its integer part × 22050 Hz,
// at least 22050 Hz so that no rate ever divides by zero.
int32 mixer_frequency_for_pitch(_fixed pitch);

// Every channel inactive, volumes full, nothing queued; the counters stay tied.
void clear_mixer_channels();

// Sets the output format, clears the channels and opens SDL's audio device
// with the mixer's callback (paused, as SDL leaves it); false when SDL fails.
bool open_mixer(_fixed pitch, bool sixteen_bit, bool stereo);
void close_mixer();

// The audio callback: fills length bytes of output in the output format.
void mixer_callback(void* userdata, uint8* stream, int length);

// Fills a channel from a sound header with `available` bytes from the
// header's start on (the header and its samples), computes its rate from the
// pitch and clears the position.  Lengths and loop points are clamped to the
// available samples and cut to whole frames.  False, with the channel made
// inactive, for an encoding it cannot play or a header without one frame of
// samples.  The caller holds the audio lock or owns an inactive channel.
bool parse_sound_header(mixer_channel* channel, const uint8* header, int32 available, _fixed pitch);

// Starts the network speaker's next block on channel 14 unless it plays.
void start_network_audio_channel();
// Stops channel 14 and hands its block back when it is to be released.
void stop_network_audio_channel();

#endif
