/*
 * Builds sound headers byte by byte and runs the real mixer on them, so that tests can check exact
 * output samples. A header goes from a builder to start_channel, which keeps a copy and has the
 * mixer parse it into a channel; run_mixer then calls the callback and widens what it wrote. The
 * copies and the mixer's channels and output settings are global, so a test calls reset_mixer
 * before starting channels.
 */
#include "mixer_fixtures.h"

#include <cstring>
#include <list>

namespace {

// The headers the channels play, kept until the mixer is reset.
std::list<bytes> playing_headers;

void put_be16(bytes& b, size_t at, uint16 v)
{
  b[at] = uint8(v >> 8);
  b[at + 1] = uint8(v);
}
void put_be32(bytes& b, size_t at, uint32 v)
{
  for (int i = 0; i < 4; ++i)
    b[at + i] = uint8(v >> (24 - 8 * i));
}

} // namespace

bytes standard_header(const bytes& samples, uint32 rate, uint32 loop_start, uint32 loop_end, int64 length_field)
{
  bytes b(22, 0);
  // A length_field of zero or more is written as given, even when it disagrees with the samples,
  // which is how tests make damaged headers.
  put_be32(b, 4, length_field < 0 ? uint32(samples.size()) : uint32(length_field));
  put_be32(b, 8, rate);
  put_be32(b, 12, loop_start);
  put_be32(b, 16, loop_end);
  b[20] = 0x00;
  b[21] = 0x3C;
  b.insert(b.end(), samples.begin(), samples.end());
  return b;
}

bytes extended_header(const bytes& samples, const long_header& h)
{
  bytes b(64, 0);
  put_be32(b, 4, h.channels);
  put_be32(b, 8, h.rate);
  put_be32(b, 12, h.loop_start);
  put_be32(b, 16, h.loop_end);
  b[20] = h.encoding;
  b[21] = 0x3C;
  // The count field holds frames, not bytes: 40 bytes of 16-bit stereo make frames of 4 bytes and
  // a count of 10.
  const uint32 frame = (h.channels == 2 ? 2 : 1) * (h.sample_size == 16 ? 2 : 1);
  put_be32(b, 22, h.frames < 0 ? uint32(samples.size() / frame) : uint32(h.frames));
  for (size_t i = 0; i < 4 && i < h.format.size(); ++i)
    b[40 + i] = uint8(h.format[i]);
  if (h.encoding == 0xFF) {
    put_be16(b, 48, h.sample_size);
  } else {
    put_be16(b, 56, uint16(h.compression));
    put_be16(b, 62, h.sample_size);
  }
  b.insert(b.end(), samples.begin(), samples.end());
  return b;
}

bytes be16_samples(const std::vector<int16>& samples)
{
  bytes b(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i)
    put_be16(b, 2 * i, uint16(samples[i]));
  return b;
}

void reset_mixer(bool sixteen_bit, bool stereo, int32 frequency)
{
  clear_mixer_channels();
  for (mixer_channel& c : mixer_channels)
    c.ended_buffer_count = nullptr;
  mixer_output.frequency = frequency;
  mixer_output.sixteen_bit = sixteen_bit;
  mixer_output.stereo = stereo;
  mixer_master_volume = MIXER_FULL_VOLUME;
  // Dropped only after the channels are cleared, because a parsed channel points into these bytes.
  playing_headers.clear();
}

bool start_channel(int i, const bytes& header, _fixed pitch, int16 left, int16 right)
{
  mixer_channel& c = mixer_channels[i];
  // A list never moves its elements, so channels started earlier keep valid pointers as more
  // headers are added.
  playing_headers.push_back(header);
  const bytes& kept = playing_headers.back();
  if (!parse_sound_header(&c, kept.data(), int32(kept.size()), pitch))
    return false;
  c.left_volume = left;
  c.right_volume = right;
  c.active = true;
  return true;
}

std::vector<int32> run_mixer(int frames)
{
  const int channels = mixer_output.stereo ? 2 : 1;
  const int width = mixer_output.sixteen_bit ? 2 : 1;
  // The non-zero fill makes output bytes the callback fails to write show up where silence is
  // expected.
  bytes out(size_t(frames * channels * width), 0xA5);
  mixer_callback(nullptr, out.data(), int(out.size()));
  std::vector<int32> samples;
  for (size_t i = 0; i < out.size(); i += size_t(width)) {
    if (width == 2) {
      int16 v;
      std::memcpy(&v, &out[i], 2);
      samples.push_back(v);
    } else {
      samples.push_back(int8(out[i]));
    }
  }
  return samples;
}

std::vector<int32> left_of(const std::vector<int32>& stereo)
{
  std::vector<int32> side;
  for (size_t i = 0; i < stereo.size(); i += 2)
    side.push_back(stereo[i]);
  return side;
}
std::vector<int32> right_of(const std::vector<int32>& stereo)
{
  std::vector<int32> side;
  for (size_t i = 1; i < stereo.size(); i += 2)
    side.push_back(stereo[i]);
  return side;
}
