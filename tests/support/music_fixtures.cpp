/*
 * Produces music data in two ways: by running sox, and by assembling AIFF and WAVE bytes piece by
 * piece. For the second way the put functions append numbers in a fixed byte order, the body
 * functions build chunk contents from them, and the chunk and file functions wrap those with codes
 * and lengths. Lengths can be overridden at both levels, which is how damaged files are made. The
 * remaining helpers ask sox and soxi about a file, giving tests an independent answer to compare
 * with.
 */
#include "music_fixtures.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "FileHandler.h"
#include "XML_LevelScript.h"
#include "music_writer.h"

namespace musicfx {

namespace {

std::string command_output(const std::string& command)
{
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return out;
  char block[4096];
  size_t n;
  while ((n = fread(block, 1, sizeof(block), pipe)) > 0)
    out.append(block, n);
  // The output is read to its end before closing, so the command can finish writing. A non-zero
  // status fails the test but the text gathered is still returned.
  const int status = pclose(pipe);
  EXPECT_EQ(0, status) << command;
  return out;
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

std::vector<std::string> words(const std::string& text)
{
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find(' ', at);
    const std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Runs of spaces give empty words, which are dropped so that sox never receives an empty
    // argument.
    if (!word.empty())
      out.push_back(word);
    if (end == std::string::npos)
      break;
    at = end + 1;
  }
  return out;
}

} // namespace

void set_level_playlist(const std::vector<FileSpecifier>& songs)
{
  empty_level_playlist();
  set_playlist_random_order(false);
  for (const FileSpecifier& song : songs)
    append_to_level_playlist(song);
}

bytes synthesised(const std::string& format_words, const std::string& seconds)
{
  // The format words must come between -n, the empty input, and "-", standard output, since sox
  // applies them to the file that follows. "-t aiff" with "2" gives: -n -t aiff - synth 2 sine 300
  // sine 450 vol 0.5.
  std::vector<std::string> arguments = {"-n"};
  for (const std::string& w : words(format_words))
    arguments.push_back(w);
  for (const std::string& w : {std::string("-"), std::string("synth"), seconds})
    arguments.push_back(w);
  for (const char* w : {"sine", "300", "sine", "450", "vol", "0.5"})
    arguments.push_back(w);
  bytes out;
  std::string error;
  EXPECT_TRUE(scenario::sox_output(arguments, out, error)) << error;
  return out;
}

bytes sox_samples(const std::string& path, int bits, const char* encoding)
{
  // Byte order matters only for 16-bit samples, so -B is left out for 8-bit ones.
  const std::string raw = command_output("sox " + quoted(path) + " -t raw -e " + encoding + " -b " +
                                         std::to_string(bits) + (bits == 16 ? " -B" : "") + " -");
  return bytes(raw.begin(), raw.end());
}

std::string soxi(const std::string& path, const char* option)
{
  std::string out = command_output(std::string("soxi ") + option + " " + quoted(path));
  while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
    out.pop_back();
  return out;
}

void put_be32(bytes& b, uint32 v)
{
  for (int s = 24; s >= 0; s -= 8)
    b.push_back(uint8(v >> s));
}
void put_be16(bytes& b, uint16 v)
{
  b.push_back(uint8(v >> 8));
  b.push_back(uint8(v));
}
void put_le32(bytes& b, uint32 v)
{
  for (int s = 0; s <= 24; s += 8)
    b.push_back(uint8(v >> s));
}
void put_le16(bytes& b, uint16 v)
{
  b.push_back(uint8(v));
  b.push_back(uint8(v >> 8));
}
void put_code(bytes& b, const char* four) { b.insert(b.end(), four, four + 4); }

namespace {

bytes chunk(const char* id, const bytes& body, int64_t length, bool big_endian)
{
  bytes b;
  put_code(b, id);
  // Any negative length means the body's real size; zero is written as zero. The padding byte is
  // not counted: a 3-byte body gets length 3 and takes 12 bytes in all.
  const uint32 n = length < 0 ? uint32(body.size()) : uint32(length);
  big_endian ? put_be32(b, n) : put_le32(b, n);
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() % 2)
    b.push_back(0);
  return b;
}

bytes container(const char* outer, const char* kind, const std::vector<bytes>& chunks, int64_t size,
                bool big_endian)
{
  bytes inside;
  put_code(inside, kind);
  for (const bytes& c : chunks)
    inside.insert(inside.end(), c.begin(), c.end());
  bytes b;
  put_code(b, outer);
  // The size covers the kind code and the chunks but not the eight bytes before them: one 12-byte
  // chunk gives 16 in a 24-byte file.
  const uint32 n = size < 0 ? uint32(inside.size()) : uint32(size);
  big_endian ? put_be32(b, n) : put_le32(b, n);
  b.insert(b.end(), inside.begin(), inside.end());
  return b;
}

} // namespace

bytes aiff_chunk(const char* id, const bytes& body, int64_t length) { return chunk(id, body, length, true); }
bytes wave_chunk(const char* id, const bytes& body, int64_t length) { return chunk(id, body, length, false); }
bytes aiff_file(const std::vector<bytes>& chunks, int64_t size) { return container("FORM", "AIFF", chunks, size, true); }
bytes wave_file(const std::vector<bytes>& chunks, int64_t size) { return container("RIFF", "WAVE", chunks, size, false); }

bytes comm_body(uint16 channels, uint32 frames, uint16 bits, uint32 rate_head)
{
  // The rate is a ten-byte extended float, of which rate_head holds the sign, exponent and top 16
  // mantissa bits; the rest is zero. In 0x400DAC44 the exponent is 14 and the mantissa
  // 44100/32768, giving 22050.
  bytes b;
  put_be16(b, channels);
  put_be32(b, frames);
  put_be16(b, bits);
  put_be32(b, rate_head);
  put_be32(b, 0);
  put_be16(b, 0);
  return b;
}

bytes ssnd_body(const bytes& samples)
{
  bytes b;
  put_be32(b, 0);
  put_be32(b, 0);
  b.insert(b.end(), samples.begin(), samples.end());
  return b;
}

bytes fmt_body(uint16 format, uint16 channels, uint32 rate, uint16 bits)
{
  bytes b;
  put_le16(b, format);
  put_le16(b, channels);
  put_le32(b, rate);
  // Bytes per second, then bytes per frame: 22050 Hz, two channels and 16 bits give 88200 and 4.
  put_le32(b, rate * channels * (bits / 8));
  put_le16(b, uint16(channels * (bits / 8)));
  put_le16(b, bits);
  return b;
}

} // namespace musicfx
