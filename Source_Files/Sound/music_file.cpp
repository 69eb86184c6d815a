/*
 * Finds the sample format and the sample data of an AIFF or WAVE file. read_music_file_format
 * checks the container's head, walks the chunks and only afterwards derives frame size and data
 * length, so the format and data chunks may come in either order. Positions are computed in 64
 * bits, since chunk lengths come from the file and may be as large as 32 bits allow. music_rate
 * turns the sample rate into the mixer's step.
 */
#include "music_file.h"

#include "FileHandler.h"

namespace {

uint32 be32(const uint8* p) { return uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | p[3]; }
uint16 be16(const uint8* p) { return uint16(p[0] << 8 | p[1]); }
uint32 le32(const uint8* p) { return uint32(p[3]) << 24 | uint32(p[2]) << 16 | uint32(p[1]) << 8 | p[0]; }
uint16 le16(const uint8* p) { return uint16(p[1] << 8 | p[0]); }

// Packs a tag as be32 reads one, first character highest; tags are thus compared big-endian in
// WAVE files too, where only the numbers are little-endian.
constexpr uint32 code(const char (&c)[5])
{
  return uint32(uint8(c[0])) << 24 | uint32(uint8(c[1])) << 16 | uint32(uint8(c[2])) << 8 | uint8(c[3]);
}

enum class container { aiff, wave };

bool read_at(FileStream& stream, int64_t position, int32 count, uint8* buffer)
{
  return position >= 0 && position <= 0x7FFFFFFF && stream.set_position(int32(position)) &&
         stream.read(count, buffer);
}

} // namespace

// The first 16 bits hold the exponent, biased by 16383, the next 16 the top of the mantissa:
// 0x400D gives 14 and 0xAC44 is 44100, so 44100 / 2^15 × 2^14 = 22050.
uint32 aiff_sample_rate(uint32 extended_head)
{
  switch (extended_head) {
  case 0x400DAC44:
    return 22050;
  case 0x400EAC44:
    return 44100;
  default:
    return 11025;
  }
}

bool music_rate(uint32 sample_rate, uint32 output_frequency, uint32& rate)
{
  if (output_frequency == 0)
    return false;
  // 22050 Hz into 44100 Hz gives 0x8000, half an input frame per output frame; the shift needs 64
  // bits.
  const uint64_t r = (uint64_t(sample_rate) << 16) / output_frequency;
  if (r > 0xFFFFFFFFu)
    return false;
  rate = uint32(r);
  return true;
}

bool read_music_file_format(FileStream& stream, music_file_format& format)
{
  format = music_file_format();
  int32 file_length = 0;
  uint8 head[12];
  if (!stream.get_length(file_length) || !read_at(stream, 0, 12, head))
    return false;

  container kind;
  uint32 form_size;
  if (be32(head) == code("FORM") && be32(head + 8) == code("AIFF")) {
    kind = container::aiff;
    form_size = be32(head + 4);
  } else if (be32(head) == code("RIFF") && be32(head + 8) == code("WAVE")) {
    kind = container::wave;
    form_size = le32(head + 4);
  } else {
    return false;
  }

  bool have_format = false, have_data = false;
  uint32 bits = 8;
  int64_t position = 12;
  int64_t data_length = 0;
  // Ends at the size the header gives, at the end of the file, on a failed
  // read and when a chunk would not move the walk forward.
  while (position < int64_t(form_size) && position + 8 <= file_length) {
    uint8 chunk[8];
    if (!read_at(stream, position, 8, chunk))
      break;
    const uint32 id = be32(chunk);
    const uint32 length = kind == container::aiff ? be32(chunk + 4) : le32(chunk + 4);
    const int64_t body = position + 8;

    if (kind == container::aiff && id == code("COMM")) {
      uint8 comm[12];
      if (!read_at(stream, body, 12, comm))
        break;
      format.stereo = be16(comm) == 2;
      bits = be16(comm + 6);
      format.sample_rate = aiff_sample_rate(be32(comm + 8));
      format.signed_8bit = true;
      have_format = true;
    } else if (kind == container::aiff && id == code("SSND")) {
      // The samples follow two 32-bit fields at the start of the chunk, hence the 8 bytes taken
      // off.
      data_length = length >= 8 ? int64_t(length) - 8 : 0;
      // Held to the file's length, so the bytes available below never come out negative.
      format.data_start = int32(body + 8 <= file_length ? body + 8 : file_length);
      have_data = true;
    } else if (kind == container::wave && id == code("fmt ")) {
      uint8 fmt[16];
      if (!read_at(stream, body, 16, fmt))
        break;
      if (le16(fmt) != 1)
        return false;
      format.stereo = le16(fmt + 2) == 2;
      format.sample_rate = le32(fmt + 4);
      bits = le16(fmt + 14);
      format.signed_8bit = false;
      have_format = true;
    } else if (kind == container::wave && id == code("data")) {
      data_length = length;
      format.data_start = int32(body <= file_length ? body : file_length);
      have_data = true;
    }

    // Chunks are padded to an even size: a length of 5 moves on by 6.
    const int64_t next = body + ((int64_t(length) + 1) & ~int64_t(1));
    if (next <= position)
      break;
    position = next;
  }
  if (!have_format || !have_data)
    return false;

  format.sixteen_bit = bits == 16;
  format.little_endian_16bit = format.sixteen_bit && kind == container::wave;
  format.bytes_per_frame = 1 * (format.stereo ? 2 : 1) * (format.sixteen_bit ? 2 : 1);
  // Only the samples the file holds, in whole frames.
  const int64_t available = int64_t(file_length) - format.data_start;
  if (data_length > available) {
    data_length = available;
    format.cut_short = true;
  }
  // 1003 bytes of 4-byte frames become 1000.
  data_length -= data_length % format.bytes_per_frame;
  format.data_length = int32(data_length);
  // Leaves the stream at the first sample, where fill_music_buffer reads on.
  return stream.set_position(format.data_start);
}
