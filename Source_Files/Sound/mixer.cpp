// The software mixer in SDL's audio callback.
//
// The callback sums the channels, one after another, into one accumulator
// per output sample: left and right of each frame for stereo output, their
// sum for mono output (all that mono output needs).  A channel adds
// (sample × volume) >> 8 to a side with 16-bit samples; with 8-bit samples
// that is (byte - 128) × volume exactly, so the loops add byte × volume and
// the accumulators start from the constant parts of the 8-bit channels.
// Integer sums do not depend on the order.
#include "mixer.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "Packing.h"
#include "mixer_loops.h"
#include "music.h"
#include "network.h"
#include "sound_manager.h"

mixer_channel mixer_channels[NUMBER_OF_MIXER_CHANNELS];
mixer_output_format mixer_output;
std::atomic<int16> mixer_master_volume{MIXER_FULL_VOLUME};

namespace {

const uint32 WHOLE_FRAME = 0x10000;
const int32 NETWORK_AUDIO_RATE = 11025;

// The network block channel 14 plays, kept to hand it back.
network_audio_block network_block;
bool network_block_held = false;

int32 frame_bytes(const mixer_channel& c) { return (c.sixteen_bit ? 2 : 1) * (c.stereo ? 2 : 1); }

void set_sample_format(mixer_channel& c, bool sixteen_bit, bool stereo, bool signed_8bit)
{
  c.sixteen_bit = sixteen_bit;
  c.stereo = stereo;
  c.signed_8bit = signed_8bit;
  c.bytes_per_frame = frame_bytes(c);
}

// Cuts the channel's data to whole frames; a channel left without one stops.
void keep_whole_frames(mixer_channel& c)
{
  const int32 frame = frame_bytes(c);
  c.bytes_per_frame = frame;
  if (c.length < frame || !c.data) {
    c.length = 0;
    c.active.store(false, std::memory_order_relaxed);
  } else {
    c.length -= c.length % frame;
  }
}

void release_network_block()
{
  if (network_block_held && (network_block.flags & NETWORK_AUDIO_BLOCK_RELEASE))
    release_network_speaker_buffer(network_block.data);
  network_block_held = false;
}

// Takes the speaker's next block onto channel 14; false when there is none.
bool take_network_block(mixer_channel& c)
{
  for (;;) {
    network_audio_block block;
    if (!dequeue_network_speaker_block(&block))
      return false;
    network_block = block;
    network_block_held = true;
    if (block.data && block.length > 0) {
      c.data = block.data;
      c.length = block.length;
      return true;
    }
    release_network_block(); // an empty block plays nothing
  }
}

// The channel's data ran out: loop, refill, chain or stop.
void end_of_data(int index, mixer_channel& c)
{
  if (c.loop_length != 0) {
    c.data = c.loop_data;
    c.length = c.loop_length;
    return;
  }
  switch (index) {
    case MUSIC_MIXER_CHANNEL:
      if (fill_music_buffer())
        keep_whole_frames(c);
      else
        c.active.store(false, std::memory_order_relaxed);
      break;
    case RESOURCE_MIXER_CHANNEL:
      c.active.store(false, std::memory_order_relaxed);
      break;
    case NETWORK_AUDIO_MIXER_CHANNEL:
      release_network_block();
      if (take_network_block(c))
        keep_whole_frames(c);
      else
        c.active.store(false, std::memory_order_relaxed);
      break;
    default:
      if (c.ended_buffer_count)
        ++*c.ended_buffer_count;
      if (c.next_header) {
        const uint32 position = c.position;
        if (parse_sound_header(&c, c.next_header, c.next_header_bytes, c.next_pitch))
          c.position = position;
      } else {
        c.active.store(false, std::memory_order_relaxed);
      }
      break;
  }
}

inline int32 big_endian_sample(const uint8* p) { return int32(int8(p[0])) * 256 + p[1]; }

// Rates up to this many input frames per output frame take the fast path:
// a buffer's positions then never pass 32 bits.
const uint32 FAST_RATE_LIMIT = 0x007FFFFF;

// A channel's volumes for one buffer, and whether the constant part of its
// 8-bit samples over the whole buffer was put in the accumulators before
// mixing (and whether a run over the whole buffer used it).
struct buffer_channel {
  int32 left_volume, right_volume;
  bool biased, bias_used;
};

// Adds the constant parts of one side each to output frames [first, end).
void add_to_frames(int32* acc, bool stereo_output, int first, int end, int32 left, int32 right)
{
  if (stereo_output) {
    for (int f = first; f < end; ++f) {
      acc[2 * f] += left;
      acc[2 * f + 1] += right;
    }
  } else {
    for (int f = first; f < end; ++f)
      acc[f] += left + right;
  }
}

// A channel's contributions to output frames [first, count) frame by frame,
// for positions and rates past the fast path's; returns the frame after the
// last one mixed.  The data moves on only while a whole frame is left, so
// every read lies inside it.
int mix_run_stepwise(int index, mixer_channel& c, int32* acc, int first, int count, bool stereo_output,
                     const buffer_channel& volumes)
{
  const int32 FRAME = frame_bytes(c);
  const int32 left_volume = volumes.left_volume, right_volume = volumes.right_volume;
  const uint8 sign_flip = c.signed_8bit ? 0 : 0x80;
  const uint32 rate = c.rate;
  const uint8* data = c.data;
  int32 length = c.length;
  uint32 position = c.position;

  for (int f = first; f < count; ++f) {
    int32 l, r;
    if (c.sixteen_bit) {
      l = big_endian_sample(data);
      r = c.stereo ? big_endian_sample(data + 2) : l;
    } else {
      l = int32(int8(data[0] ^ sign_flip)) * 256;
      r = c.stereo ? int32(int8(data[1] ^ sign_flip)) * 256 : l;
    }
    if (stereo_output) {
      acc[2 * f] += (l * left_volume) >> 8;
      acc[2 * f + 1] += (r * right_volume) >> 8;
    } else {
      acc[f] += ((l * left_volume) >> 8) + ((r * right_volume) >> 8);
    }

    position += rate;
    if (position >= WHOLE_FRAME) {
      const int32 advance = int32(position >> 16) * FRAME;
      position &= 0xFFFF;
      if (advance <= length - FRAME) { // a partial frame at the end is not read
        data += advance;
        length -= advance;
      } else {
        c.data = data;
        c.length = 0;
        c.position = position;
        end_of_data(index, c);
        return f + 1;
      }
    }
  }
  c.data = data;
  c.length = length;
  c.position = position;
  return count;
}

// Mixes output frames [first, count) of one channel until they are done or
// its data ends; returns the frame after the last one mixed.  Frame j of the
// run plays the input frame at position + j × rate; the data ends after the
// frame whose next position lies past its last whole frame.
int mix_run(int index, mixer_channel& c, int32* acc, int first, int count, bool stereo_output,
            buffer_channel& volumes)
{
  const uint32 rate = c.rate;
  const uint32 position = c.position;
  if (position >= WHOLE_FRAME || rate > FAST_RATE_LIMIT)
    return mix_run_stepwise(index, c, acc, first, count, stereo_output, volumes);

  const int32 shift = (c.sixteen_bit ? 1 : 0) + (c.stereo ? 1 : 0);
  const uint32 frames = uint32(c.length) >> shift; // whole frames, at least one
  int n = count - first;
  bool ends = false;
  if (((position + uint32(n) * rate) >> 16) >= frames) {
    // Here frames < 65536 and rate > 0: the frames whose positions lie before
    // the end are n = ceil((frames × 65536 - position) / rate).
    n = int(((frames << 16) - position - 1) / rate) + 1;
    ends = true;
  }

  const mixer_loop loop = mixer_loop_for(c.sixteen_bit, c.stereo, c.signed_8bit, stereo_output);
  loop(c.data, position, rate, volumes.left_volume, volumes.right_volume, acc + (stereo_output ? 2 * first : first), n);
  if (!c.sixteen_bit) {
    if (volumes.biased && !volumes.bias_used && n == count)
      volumes.bias_used = true;
    else
      add_to_frames(acc, stereo_output, first, first + n, -128 * volumes.left_volume, -128 * volumes.right_volume);
  }

  const uint32 next = position + uint32(n) * rate;
  if (!ends) {
    const int32 advance = int32((next >> 16) << shift);
    c.data += advance;
    c.length -= advance;
    c.position = next & 0xFFFF;
    return count;
  }
  c.data += ((next - rate) >> 16) << shift; // the last frame read
  c.length = 0;
  c.position = next & 0xFFFF;
  end_of_data(index, c);
  return first + n;
}

void mix_channel(int index, mixer_channel& c, int32* acc, int count, bool stereo_output, buffer_channel& volumes)
{
  int f = 0;
  while (f < count && c.active.load(std::memory_order_relaxed)) {
    if (c.length < frame_bytes(c) || !c.data) { // started without a whole frame
      c.active.store(false, std::memory_order_relaxed);
      break;
    }
    f = mix_run(index, c, acc, f, count, stereo_output, volumes);
  }
  if (volumes.biased && !volumes.bias_used) // put in for a run over the whole buffer that did not come
    add_to_frames(acc, stereo_output, 0, count, 128 * volumes.left_volume, 128 * volumes.right_volume);
}

inline int16 clamp_16(int64 value)
{
  return int16(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
}

// The 8-bit output byte for p = accumulator × master volume.
inline int8 clamp_8(int64 p)
{
  const int64 scaled = p >> 8;
  if (scaled >= 32768)
    return 127;
  if (scaled < -32768)
    return -128;
  return int8(p >> 16);
}

// Master volumes below zero (never set by the game) take the products in 64
// bits.
void write_frames_wide(uint8* out, const int32* acc, int count, int64 master)
{
  const bool stereo = mixer_output.stereo;
  for (int i = 0; i < (stereo ? 2 * count : count); ++i) {
    const int64 sum = stereo ? acc[i] : acc[i] / 2;
    if (mixer_output.sixteen_bit)
      reinterpret_cast<int16*>(out)[i] = clamp_16((sum * master) >> 8);
    else
      reinterpret_cast<int8*>(out)[i] = clamp_8(sum * master);
  }
}

// An output sample is (s × master) >> 8 for a sum s of the channels, clamped
// to 16 bits (an 8-bit sample is the high byte of that).  For a master volume
// m > 0 the sums that do not clamp are lowest <= s < highest, and for those
// s × m lies within 24 bits.
void write_frames(uint8* out, const int32* acc, int count, int32 master)
{
  if (master == 0) {
    const int output_frame = (mixer_output.sixteen_bit ? 2 : 1) * (mixer_output.stereo ? 2 : 1);
    std::memset(out, 0, size_t(count * output_frame));
  } else if (master < 0) {
    write_frames_wide(out, acc, count, master);
  } else {
    const int32 highest = (0x800000 + master - 1) / master;
    const int32 lowest = -(0x800000 / master);
    const mixer_scale scale = {master, lowest, uint32(highest - lowest)};
    write_mixer_output(acc, out, count, scale, mixer_output.sixteen_bit, mixer_output.stereo);
  }
}

} // namespace

int32 mixer_frequency_for_pitch(_fixed pitch)
{
  const int32 whole = pitch >> 16;
  return (whole < 1 ? 1 : whole) * 22050;
}

void clear_mixer_channels()
{
  for (mixer_channel& c : mixer_channels) {
    c.active.store(false, std::memory_order_relaxed);
    c.data = c.loop_data = nullptr;
    c.length = c.loop_length = 0;
    c.position = 0;
    c.left_volume.store(MIXER_FULL_VOLUME, std::memory_order_relaxed);
    c.right_volume.store(MIXER_FULL_VOLUME, std::memory_order_relaxed);
    c.next_header = nullptr;
    c.next_header_bytes = 0;
  }
  network_block_held = false;
}

bool open_mixer(_fixed pitch, bool sixteen_bit, bool stereo)
{
  mixer_output.frequency = mixer_frequency_for_pitch(pitch);
  mixer_output.sixteen_bit = sixteen_bit;
  mixer_output.stereo = stereo;
  mixer_output.buffer_frames = MIXER_BUFFER_FRAMES;
  clear_mixer_channels();

  SDL_AudioSpec desired = {};
  desired.freq = mixer_output.frequency;
  desired.format = sixteen_bit ? AUDIO_S16SYS : AUDIO_S8;
  desired.channels = stereo ? 2 : 1;
  desired.samples = uint16(MIXER_BUFFER_FRAMES);
  desired.callback = mixer_callback;
  // Without an obtained record SDL converts to the device's own format.
  return SDL_OpenAudio(&desired, nullptr) == 0;
}

void close_mixer() { SDL_CloseAudio(); }

void mixer_callback(void*, uint8* stream, int length)
{
  const int output_frame = (mixer_output.sixteen_bit ? 2 : 1) * (mixer_output.stereo ? 2 : 1);
  int frames = length / output_frame;
  const int32 master = mixer_master_volume.load(std::memory_order_relaxed);
  const bool stereo = mixer_output.stereo;
  int32 acc[2 * MIXER_BUFFER_FRAMES];
  buffer_channel volumes[NUMBER_OF_MIXER_CHANNELS];

  while (frames > 0) {
    const int count = frames < MIXER_BUFFER_FRAMES ? frames : MIXER_BUFFER_FRAMES;
    // The accumulators start from the constant parts of the 8-bit channels.
    int32 left = 0, right = 0;
    for (int i = 0; i < NUMBER_OF_MIXER_CHANNELS; ++i) {
      const mixer_channel& c = mixer_channels[i];
      buffer_channel& v = volumes[i];
      v.left_volume = c.left_volume.load(std::memory_order_relaxed);
      v.right_volume = c.right_volume.load(std::memory_order_relaxed);
      v.biased = c.active.load(std::memory_order_relaxed) && !c.sixteen_bit;
      v.bias_used = false;
      if (v.biased) {
        left -= 128 * v.left_volume;
        right -= 128 * v.right_volume;
      }
    }
    if (stereo)
      fill_accumulators(acc, 2 * count, left, right);
    else
      fill_accumulators(acc, count, left + right, left + right);
    for (int i = 0; i < NUMBER_OF_MIXER_CHANNELS; ++i)
      mix_channel(i, mixer_channels[i], acc, count, stereo, volumes[i]);
    write_frames(stream, acc, count, master);
    stream += count * output_frame;
    frames -= count;
  }
}

bool parse_sound_header(mixer_channel* channel, const uint8* header, int32 available, _fixed pitch)
{
  mixer_channel& c = *channel;
  c.next_header = nullptr; // a stale queued sound never follows new data
  c.next_header_bytes = 0;
  c.position = 0;
  const auto refuse = [&c]() {
    c.active.store(false, std::memory_order_relaxed);
    c.length = c.loop_length = 0;
    return false;
  };
  using packing_detail::load_be16;
  using packing_detail::load_be32;

  if (!header || available < 21) {
    std::fprintf(stderr, "Sound header cut short (%d bytes)\n", int(available < 0 ? 0 : available));
    return refuse();
  }
  set_sample_format(c, false, false, false);
  const uint8 encoding = header[20];
  int32 header_bytes;
  uint64 length;
  if (encoding == 0x00) {
    header_bytes = 22;
    length = load_be32(header + 4);
  } else if (encoding == 0xFF || encoding == 0xFE) {
    header_bytes = SOUND_HEADER_BYTES;
    if (available < header_bytes) {
      std::fprintf(stderr, "Sound header cut short (%d bytes)\n", int(available));
      return refuse();
    }
    uint16 sample_size;
    if (encoding == 0xFF) {
      sample_size = load_be16(header + 48);
    } else {
      const uint8* format = header + 40;
      const int16 compression = int16(load_be16(header + 56));
      if (format[0] != 't' || format[1] != 'w' || format[2] != 'o' || format[3] != 's' || compression != -1) {
        std::fprintf(stderr, "Unsupported compressed sound header format '%c%c%c%c', ID %d\n", format[0],
                     format[1], format[2], format[3], int(compression));
        return refuse();
      }
      sample_size = load_be16(header + 62);
    }
    set_sample_format(c, sample_size == 16, load_be32(header + 4) == 2, false);
    length = uint64(load_be32(header + 22)) * uint64(c.bytes_per_frame);
  } else {
    std::fprintf(stderr, "Unknown sound header type %02x\n", unsigned(encoding));
    return refuse();
  }
  if (available < header_bytes) {
    std::fprintf(stderr, "Sound header cut short (%d bytes)\n", int(available));
    return refuse();
  }

  // Whole frames of the samples that lie inside the available bytes.
  const uint32 frame = uint32(c.bytes_per_frame);
  const uint64 samples_available = uint64(available - header_bytes);
  if (length > samples_available)
    length = samples_available;
  length -= length % frame;
  if (length < frame)
    return refuse();
  c.data = header + header_bytes;
  c.length = int32(length);

  const int32 frequency = mixer_output.frequency;
  if (frequency <= 0)
    return refuse();
  const uint32 sample_rate = load_be32(header + 8);
  c.rate = ((sample_rate >> 8) / uint32(frequency)) * (uint32(pitch) >> 8);

  // The loop lies on whole frames inside the samples.
  uint32 loop_start = load_be32(header + 12);
  uint32 loop_end = load_be32(header + 16);
  if (loop_start > length)
    loop_start = uint32(length);
  if (loop_end > length)
    loop_end = uint32(length);
  loop_start -= loop_start % frame;
  loop_end -= loop_end % frame;
  const int32 loop_length = loop_end > loop_start ? int32(loop_end - loop_start) : 0;
  c.loop_data = c.data + loop_start;
  c.loop_length = loop_length < 4 ? 0 : loop_length;
  return true;
}

void start_network_audio_channel()
{
  mixer_channel& c = mixer_channels[NETWORK_AUDIO_MIXER_CHANNEL];
  if (c.active.load(std::memory_order_relaxed))
    return;
  SDL_LockAudio();
  release_network_block();
  if (take_network_block(c)) {
    set_sample_format(c, false, false, false);
    c.loop_data = nullptr;
    c.loop_length = 0;
    c.rate = uint32((uint64(NETWORK_AUDIO_RATE) << 16) / uint64(mixer_output.frequency));
    c.position = 0;
    c.left_volume.store(MIXER_FULL_VOLUME, std::memory_order_relaxed);
    c.right_volume.store(MIXER_FULL_VOLUME, std::memory_order_relaxed);
    c.active.store(true, std::memory_order_relaxed);
  }
  SDL_UnlockAudio();
}

void stop_network_audio_channel()
{
  SDL_LockAudio();
  mixer_channels[NETWORK_AUDIO_MIXER_CHANNEL].active.store(false, std::memory_order_relaxed);
  release_network_block();
  SDL_UnlockAudio();
}

void stop_sound_resource()
{
  SDL_LockAudio();
  mixer_channels[RESOURCE_MIXER_CHANNEL].active.store(false, std::memory_order_relaxed);
  SDL_UnlockAudio();
}
