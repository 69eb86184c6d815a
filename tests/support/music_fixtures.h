// Music files for tests: made by sox, or put together by hand for the
// damaged cases, and the samples sox reads out of them.
#ifndef CORVANE_TEST_MUSIC_FIXTURES_H
#define CORVANE_TEST_MUSIC_FIXTURES_H

#include <string>
#include <vector>

#include "cstypes.h"

class FileSpecifier;

namespace musicfx {

typedef std::vector<uint8> bytes;

// sox -n with these format words ("-r 22050 -b 16 -c 2 -t aiff") writing a
// tone of the given seconds; fails the test when sox fails.
bytes synthesised(const std::string& format_words, const std::string& seconds);
// The file's samples as sox decodes them: 16-bit big-endian signed, or
// 8-bit in the encoding given ("signed-integer" or "unsigned-integer").
bytes sox_samples(const std::string& path, int bits, const char* encoding = "signed-integer");
// soxi's answer for one option ("-r", "-c", "-b", "-e", "-t", "-s").
std::string soxi(const std::string& path, const char* option);

// The level playlist holds these songs, in order, played in that order.
void set_level_playlist(const std::vector<FileSpecifier>& songs);

// Pieces of hand-made files.
void put_be32(bytes& b, uint32 v);
void put_be16(bytes& b, uint16 v);
void put_le32(bytes& b, uint32 v);
void put_le16(bytes& b, uint16 v);
void put_code(bytes& b, const char* four);

// A chunk: id, length (big-endian for AIFF, little-endian for WAVE) and body
// padded to even. A length other than the body's size is written as given.
bytes aiff_chunk(const char* id, const bytes& body, int64_t length = -1);
bytes wave_chunk(const char* id, const bytes& body, int64_t length = -1);
// FORM/AIFF or RIFF/WAVE around the chunks, with their size unless given.
bytes aiff_file(const std::vector<bytes>& chunks, int64_t form_size = -1);
bytes wave_file(const std::vector<bytes>& chunks, int64_t riff_size = -1);
// A COMM body (channels, frames, sample size, the first 32 bits of the rate).
bytes comm_body(uint16 channels, uint32 frames, uint16 bits, uint32 rate_head);
// An SSND body: offset and block size 0, then the samples.
bytes ssnd_body(const bytes& samples);
// A 'fmt ' body.
bytes fmt_body(uint16 format, uint16 channels, uint32 rate, uint16 bits);

const uint32 AIFF_22050 = 0x400DAC44;
const uint32 AIFF_44100 = 0x400EAC44;

} // namespace musicfx

#endif
