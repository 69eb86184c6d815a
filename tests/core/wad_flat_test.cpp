// The flat form: its prefix bytes, the round trip against the file's own
// wad, the errors wad_to_flat_data leaves, and received buffers refused.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "FileHandler.h"
#include "csalerts.h"
#include "wad.h"
#include "wad_fixtures.h"

using namespace wadfx;

namespace {

// Two wads differ in one place so that a mix-up shows: PNTS holds 40 bytes in wad 0 and 44 in wad
// 1. With 12-byte entry headers, wad 0 is 3 * 12 + 88 + 40 + 32 = 196 bytes long and wad 1 is 200.
layout two_level_map() {
  layout l;
  l.version = 1;
  l.data_version = 1;
  l.name = "Map";
  l.checksum = 0x0BADF00D;
  l.app_data_size = 74;
  for (int n = 0; n < 2; n++) {
    wad w;
    w.index = int16_t(n);
    w.entries = {{code("Minf"), pattern(88, uint32_t(n))}, {code("PNTS"), pattern(size_t(40 + n * 4), 7)},
                 {code("LINS"), pattern(32, 8)}};
    w.app_data = pattern(74, 3);
    l.wads.push_back(w);
  }
  return l;
}

// Takes its size from the prefix of the buffer itself, so it must be given a complete flat buffer.
// It returns a copy; the caller still has to free the buffer.
byte_vector flat_bytes(uint8* flat) {
  return byte_vector(flat, flat + flat_wad_data_length(flat));
}

} // namespace

TEST(WadFlat, PrefixHeaderAndRawWadAreLaidOutAsStored) {
  scratch_dir dir;
  const built b = build(two_level_map());
  write_file(dir.file("Map"), b.bytes);
  FileSpecifier file(dir.file("Map"));

  game_error_set(gameError, errUnknownWadVersion); // cleared by success
  uint8* flat = wad_to_flat_data(file, false, 1);
  ASSERT_NE(flat, nullptr);
  int16 type = -1;
  EXPECT_EQ(game_error_get(&type), 0);
  // A cleared error reads as code 0 with type systemError, so the gameError set above must be gone
  // in both parts.
  EXPECT_EQ(type, systemError);

  const int32 raw = b.wad_lengths[1];
  // 136 is the 8-byte prefix plus the 128-byte header. For wad 1 that makes 200 + 136 = 336, so
  // the stored length counts the prefix as well.
  EXPECT_EQ(flat_wad_data_length(flat), raw + 136);
  const byte_vector bytes = flat_bytes(flat);
  byte_vector expected;
  append_be32(expected, 0xDEADDEAD);
  append_be32(expected, uint32_t(raw + 136));
  // The header is the file's own first 128 bytes, unchanged, although the flat form carries one
  // wad and the header still gives the count for the whole file.
  expected.insert(expected.end(), b.bytes.begin(), b.bytes.begin() + 128);
  expected.insert(expected.end(), b.bytes.begin() + b.wad_offsets[1], b.bytes.begin() + b.wad_offsets[1] + raw);
  EXPECT_EQ(hex(bytes), hex(expected));
  free(flat);
}

TEST(WadFlat, RoundTripGivesTheTagsOfTheFilesWad) {
  scratch_dir dir;
  for (int16 version : {0, 1, 2, 4}) {
    SCOPED_TRACE(version);
    layout l = two_level_map();
    l.version = version;
    // A version 0 header that announces application data is refused, so without this the file
    // could not be read at all.
    if (version == 0) l.app_data_size = 0;
    write_file(dir.file("Map"), build(l).bytes);
    FileSpecifier file(dir.file("Map"));
    for (int16 n = 0; n < 2; n++) {
      uint8* flat = wad_to_flat_data(file, false, n);
      ASSERT_NE(flat, nullptr);
      const int32 length = flat_wad_data_length(flat);
      wad_header header;
      loaded_wad* received = wad_from_flat_data(flat, length, &header); // owns flat now
      ASSERT_NE(received, nullptr);
      // The received wad keeps the flat buffer as its read-only data instead of copying it.
      // release_wad below therefore gives the buffer back, and a free here would release it twice.
      EXPECT_EQ(received->read_only_data, flat);
      EXPECT_EQ(header.version, version);
      EXPECT_EQ(header.data_version, 1);
      EXPECT_EQ(header.checksum, 0x0BADF00Du);
      EXPECT_STREQ(header.file_name, "Map");

      opened_wad w(dir.file("Map"));
      // The same wad read straight from the file is the reference: the flat form has to yield the
      // same tags in the same order.
      loaded_wad* local = load_indexed_wad(w.stream, &w.header, n);
      ASSERT_NE(local, nullptr);
      ASSERT_EQ(received->tag_count, local->tag_count);
      for (int16 i = 0; i < local->tag_count; i++) {
        EXPECT_EQ(received->tag_data[i].tag, local->tag_data[i].tag);
        // The lengths must match before the memcmp, which would otherwise read past the shorter of
        // the two.
        ASSERT_EQ(received->tag_data[i].length, local->tag_data[i].length);
        EXPECT_EQ(0, memcmp(received->tag_data[i].data, local->tag_data[i].data, size_t(local->tag_data[i].length)));
      }
      release_wad(local);
      release_wad(received);
    }
  }
}

TEST(WadFlat, FailuresLeaveAPendingErrorThatSaysWhy) {
  scratch_dir dir;
  const built b = build(two_level_map());
  // A null change means that no file is written, so the path names a file that does not exist. The
  // offsets patched are the length field of the first directory entry (4 bytes into it) and the
  // next-offset field of the first entry header, which follows the 128-byte file header. Cutting
  // the file to 100 bytes leaves less than a header, which is a system error and not a game error.
  struct {
    const char* what;
    std::function<void(byte_vector&)> change;
    int16 index;
    int16 type;
    int16 code;
  } const cases[] = {
      {"no such file", nullptr, 0, systemError, ENOENT},
      {"no such wad", [](byte_vector&) {}, 2, gameError, errWadIndexOutOfRange},
      {"negative wad number", [](byte_vector&) {}, -1, gameError, errWadIndexOutOfRange},
      {"header not read", [](byte_vector& bytes) { bytes.resize(100); }, 0, systemError, 1},
      {"unknown version", [](byte_vector& bytes) { set_be16(bytes, 0, 3); }, 0, gameError, errUnknownWadVersion},
      {"zero-length wad",
       [&b](byte_vector& bytes) { set_be32(bytes, size_t(b.directory_offset) + 4, 0); }, 0, gameError,
       errUnknownWadVersion},
      {"wad past the end",
       [&b](byte_vector& bytes) { set_be32(bytes, size_t(b.directory_offset) + 4, 100000); }, 0, gameError,
       errUnknownWadVersion},
      {"broken chain", [](byte_vector& bytes) { set_be32(bytes, 128 + 4, 9999); }, 0, gameError,
       errUnknownWadVersion},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file(c.change ? "Map" : "absent");
    if (c.change) {
      // Each case damages a fresh copy, so that no earlier change can cause the refusal.
      byte_vector bytes = b.bytes;
      c.change(bytes);
      write_file(path, bytes);
    }
    FileSpecifier file(path);
    // Without the clear, the error left by the previous case could pass for this one's.
    game_error_clear();
    EXPECT_EQ(wad_to_flat_data(file, false, c.index), nullptr);
    int16 type = -1;
    EXPECT_EQ(game_error_get(&type), c.code);
    EXPECT_EQ(type, c.type);
    EXPECT_TRUE(game_error_pending());
  }
}

TEST(WadFlat, ReceivedBuffersThatDisagreeAreRefused) {
  scratch_dir dir;
  write_file(dir.file("Map"), build(two_level_map()).bytes);
  FileSpecifier file(dir.file("Map"));
  uint8* made = wad_to_flat_data(file, false, 0);
  ASSERT_NE(made, nullptr);
  const byte_vector sound = flat_bytes(made);
  free(made);
  // 196 for wad 0. It is checked against the sum of the parts at the end of the test.
  const int32 raw_length = int32(sound.size()) - 136;

  // Offsets in f: the cookie is at 0, the total length at 4, the file header at 8 and the first
  // entry header at 136. Within the wad, the entries start at 0, 100 (12 + 88) and 152 (100 + 12 +
  // 40). The looping case therefore writes 100 as the next offset of the last entry, which sends
  // the chain back to the second.
  struct {
    const char* what;
    std::function<void(byte_vector&)> change;
    int32 received_delta; // received length = the buffer's size + this
  } const cases[] = {
      {"no magic cookie", [](byte_vector& f) { set_be32(f, 0, 0xDEADBEEF); }, 0},
      {"prefix says more than arrived", [](byte_vector& f) { set_be32(f, 4, uint32_t(f.size() + 1)); }, 0},
      {"prefix says less than arrived", [](byte_vector& f) { set_be32(f, 4, uint32_t(f.size() - 1)); }, 0},
      {"negative prefix length", [](byte_vector& f) { set_be32(f, 4, uint32_t(-1)); }, 0},
      {"fewer bytes than the prefix", [](byte_vector& f) { f.resize(100); }, 0},
      {"prefix only", [](byte_vector& f) { f.resize(136); set_be32(f, 4, 136); }, 0},
      // The prefix and the chain agree, but more bytes arrived than either says.
      {"more bytes arrived than the prefix says", [](byte_vector& f) { f.resize(f.size() + 8, 0); }, 0},
      {"trailing bytes after the chain",
       [](byte_vector& f) {
         // The resize must come first, because the next line stores the grown size. Prefix and
         // received length then agree, and the 8 bytes left over after the chain are the one thing
         // wrong.
         f.resize(f.size() + 8, 0);
         set_be32(f, 4, uint32_t(f.size()));
       },
       0},
      {"chain past the buffer", [](byte_vector& f) { set_be32(f, 136 + 4, 5000); }, 0},
      {"chain looping", [](byte_vector& f) { set_be32(f, 136 + 152 + 4, 100); }, 0},
      {"entry longer than the buffer", [](byte_vector& f) { set_be32(f, 136 + 8, 0x7FFFFFFF); }, 0},
      {"header of version 3", [](byte_vector& f) { set_be16(f, 8, 3); }, 0},
      {"header of version 5", [](byte_vector& f) { set_be16(f, 8, 5); }, 0},
      {"header with entry headers of 4 bytes",
       [](byte_vector& f) {
         // The version is raised to 2 because version 1 ignores the stored entry header size.
         // Without this the 4 written at header offset 80 would have no effect.
         set_be16(f, 8, 2);
         set_be16(f, 8 + 80, 4);
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    byte_vector bytes = sound;
    c.change(bytes);
    // A heap copy of exactly the received size, so ASan sees any read past it.
    uint8* received = static_cast<uint8*>(malloc(bytes.size()));
    std::memcpy(received, bytes.data(), bytes.size());
    game_error_clear();
    wad_header header;
    EXPECT_EQ(wad_from_flat_data(received, int32(bytes.size()) + c.received_delta, &header), nullptr);
    int16 type = -1;
    EXPECT_EQ(game_error_get(&type), errUnknownWadVersion);
    EXPECT_EQ(type, gameError);
    free(received); // a refused buffer stays the caller's
  }

  // The sound buffer, and a length that disagrees with what arrived.
  uint8* received = static_cast<uint8*>(malloc(sound.size()));
  std::memcpy(received, sound.data(), sound.size());
  wad_header header;
  game_error_clear();
  // The refusal leaves the buffer with the caller, so the same pointer can be passed again below
  // with the right length. That second call succeeds and takes the buffer over, which is why
  // release_wad ends the test and no free follows.
  EXPECT_EQ(wad_from_flat_data(received, int32(sound.size()) - 1, &header), nullptr);
  EXPECT_EQ(game_error_get(), errUnknownWadVersion);
  loaded_wad* wad = wad_from_flat_data(received, int32(sound.size()), &header);
  ASSERT_NE(wad, nullptr);
  EXPECT_EQ(wad->tag_count, 3);
  EXPECT_EQ(raw_length, 3 * 12 + 88 + 40 + 32);
  release_wad(wad);
}
