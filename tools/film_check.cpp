// film_check FILM: reads a film file on its own, without the engine's reader,
// and prints its header, its blocks and its end, or says what is wrong.
//
// The file: a 352-byte header (big-endian: int32 length, int16 players,
// int16 level, uint32 map checksum, int16 version, 8 player starts of 40
// bytes, an 18-byte game setup whose game type is 0 to 7), then blocks in
// passes of one block per player. A block is pairs {int16 count, uint32
// word}: a full block's counts add up to 256; a final block holds fewer
// words and ends with {257, 0}.
//
// Exit status 0 for a sound film, 1 for a damaged one, 2 for bad usage.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const size_t HEADER_SIZE = 352;
const size_t START_SIZE = 40;
const size_t NAME_SIZE = 34;
const int CHUNK = 256;
const int END_COUNT = 257;

uint32_t be32(const std::vector<unsigned char>& b, size_t at)
{
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | uint32_t(b[at + 3]);
}
int be16s(const std::vector<unsigned char>& b, size_t at)
{
  const unsigned v = (unsigned(b[at]) << 8) | unsigned(b[at + 1]);
  return v >= 0x8000 ? int(v) - 0x10000 : int(v);
}

int damaged(const std::string& why)
{
  std::printf("damaged: %s\n", why.c_str());
  return 1;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: film_check FILM\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "film_check: cannot open %s\n", argv[1]);
    return 2;
  }
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::printf("size %zu\n", bytes.size());
  if (bytes.size() < HEADER_SIZE)
    return damaged("shorter than the header");

  const int32_t length = int32_t(be32(bytes, 0));
  const int players = be16s(bytes, 4);
  std::printf("length %d\nplayers %d\nlevel %d\nmap checksum 0x%08X\nversion %d\n", int(length), players,
              be16s(bytes, 6), unsigned(be32(bytes, 8)), be16s(bytes, 12));
  if (players < 1 || players > 8)
    return damaged("the number of players is not 1 to 8");
  if (be16s(bytes, 6) < 0)
    return damaged("the level number is negative");
  for (int p = 0; p < players; ++p) {
    const size_t at = 14 + START_SIZE * size_t(p);
    std::string name;
    bool terminated = false;
    for (size_t i = 0; i < NAME_SIZE; ++i) {
      const unsigned char c = bytes[at + 6 + i];
      if (c == 0) {
        terminated = true;
        break;
      }
      name += char(c);
    }
    std::printf("player %d team %d identifier %d colour %d name \"%s\"\n", p, be16s(bytes, at), be16s(bytes, at + 2),
                be16s(bytes, at + 4), name.c_str());
    if (!terminated)
      return damaged("the name of player " + std::to_string(p) + " has no terminator");
  }
  const size_t s = 334;
  std::printf("setup time %d type %d options %d kill limit %d seed %d difficulty %d parameters %d %d\n",
              int(int32_t(be32(bytes, s))), be16s(bytes, s + 4), be16s(bytes, s + 6), be16s(bytes, s + 8),
              be16s(bytes, s + 10), be16s(bytes, s + 12), be16s(bytes, s + 14), be16s(bytes, s + 16));
  if (be16s(bytes, s + 4) < 0 || be16s(bytes, s + 4) > 7)
    return damaged("the game type is not 0 to 7");
  if (length < int32_t(HEADER_SIZE))
    return damaged("the length field is shorter than the header");
  if (size_t(length) != bytes.size())
    return damaged("the length field says " + std::to_string(length) + " bytes, the file holds " +
                   std::to_string(bytes.size()));

  size_t at = HEADER_SIZE;
  std::vector<long> words(size_t(players), 0);
  int block = 0;
  bool ended = false;
  while (!ended) {
    int finals = 0;
    for (int p = 0; p < players; ++p) {
      int in_block = 0;
      int pairs = 0;
      bool final_block = false;
      while (in_block < CHUNK) {
        if (at + 6 > bytes.size())
          return damaged("block " + std::to_string(block) + " of player " + std::to_string(p) +
                         " ends inside a pair or before its end");
        const int count = be16s(bytes, at);
        const uint32_t word = be32(bytes, at + 2);
        at += 6;
        if (count == END_COUNT) {
          if (word != 0)
            return damaged("an end pair with a word");
          final_block = true;
          break;
        }
        if (count <= 0)
          return damaged("a pair with count " + std::to_string(count) + " in block " + std::to_string(block));
        if (in_block + count > CHUNK)
          return damaged("a pair of " + std::to_string(count) + " words takes block " + std::to_string(block) +
                         " past 256 words");
        in_block += count;
        ++pairs;
      }
      words[size_t(p)] += in_block;
      std::printf("block %d player %d words %d pairs %d%s\n", block, p, in_block, pairs, final_block ? " end" : "");
      ++block;
      if (final_block)
        ++finals;
    }
    if (finals != 0 && finals != players)
      return damaged("the players' final blocks are not in one pass");
    ended = finals == players;
  }
  if (at != bytes.size())
    return damaged(std::to_string(bytes.size() - at) + " bytes after the final blocks");
  for (int p = 0; p < players; ++p)
    std::printf("player %d words %ld\n", p, words[size_t(p)]);
  std::printf("sound\n");
  return 0;
}
