// Writing wad files: the saved-game layout against bytes from Python's
// struct, each version's chain and directory against the hand-made layout,
// write failures reported, and the stored checksum against zlib.crc32.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "AtomicFileWriter.h"
#include "FileHandler.h"
#include "csalerts.h"
#include "wad.h"
#include "wad_fixtures.h"

using namespace wadfx;

namespace {

struct tag_spec {
  const char* code;
  byte_vector data;
};

// Writes a one-wad file in the order the saved-game writer follows; false
// when any step reported a failure. make_wad_file removes what is there, so
// a device is only opened.
bool write_one_wad_file(FileSpecifier& target, int16 version, int16 data_version, const std::vector<tag_spec>& tags,
                        uint32 parent_checksum, bool make_file = true) {
  wad_header header;
  default_wad_header(target, version, data_version, 1, 0, &header);
  if (make_file && !make_wad_file(target, _file_type_saved_game)) return false;
  FileStream stream;
  if (!open_wad_for_writing(target, stream)) return false;
  bool ok = write_wad_header(stream, &header);

  loaded_wad* wad = new_empty_wad();
  for (const tag_spec& t : tags) put_tag_in_wad(wad, code(t.code), t.data.data(), int32(t.data.size()));
  const int32 length = wad_data_length(&header, wad);
  uint8* directory = static_cast<uint8*>(calloc(1, size_t(directory_block_length(&header))));
  set_wad_directory_entry(&header, directory, 0, SIZEOF_wad_header, length, 0);
  ok = write_wad_entries(stream, &header, wad, SIZEOF_wad_header) && ok;
  header.directory_offset = SIZEOF_wad_header + length;
  header.parent_checksum = parent_checksum;
  ok = write_wad_header(stream, &header) && ok;
  ok = write_wad_directory(stream, &header, directory) && ok;
  free(directory);
  release_wad(wad);
  return close_wad_file(stream) && ok;
}

} // namespace

TEST(WadWriting, SavedGameLayoutMatchesPythonStruct) {
  scratch_dir dir;
  FileSpecifier target(dir.file("Game 1"));
  const std::vector<tag_spec> tags = {
      {"Minf", pattern(88, 1)}, {"plac", pattern(12, 2)}, {"dwol", pattern(3, 3)}};
  ASSERT_TRUE(write_one_wad_file(target, 4, 2, tags, 0xA1B2C3D4));

  const std::string expected_hex = python(
      "import struct, sys\n"
      "tags = [(t, bytes.fromhex(d)) for t, d in zip(sys.argv[1::2], sys.argv[2::2])]\n"
      "chain = b''\n"
      "for i, (t, d) in enumerate(tags):\n"
      "    nxt = 0 if i == len(tags) - 1 else len(chain) + 16 + len(d)\n"
      "    chain += struct.pack('>4siii', t.encode(), nxt, len(d), 0) + d\n"
      "header = struct.pack('>hh64sIihhhhI40s', 4, 2, b'Game 1', 0, 128 + len(chain), 1, 0, 16, 10,\n"
      "                     0xA1B2C3D4, b'')\n"
      "directory = struct.pack('>iih', 128, len(chain), 0)\n"
      "sys.stdout.write((header + chain + directory).hex())\n",
      {"Minf", hex(tags[0].data), "plac", hex(tags[1].data), "dwol", hex(tags[2].data)});
  const byte_vector written = read_file(dir.file("Game 1"));
  EXPECT_EQ(hex(written), expected_hex);

  // Read back through the engine: the same tags in the same order.
  opened_wad w(dir.file("Game 1"));
  ASSERT_TRUE(w.header_read);
  EXPECT_EQ(w.header.checksum, 0u);
  EXPECT_EQ(wad_file_parent_checksum(w.file), 0xA1B2C3D4u);
  loaded_wad* wad = load_indexed_wad(w.stream, &w.header, 0);
  ASSERT_NE(wad, nullptr);
  ASSERT_EQ(wad->tag_count, 3);
  for (int16 i = 0; i < 3; i++) {
    EXPECT_EQ(wad->tag_data[i].tag, code(tags[size_t(i)].code));
    EXPECT_EQ(hex(byte_vector(wad->tag_data[i].data, wad->tag_data[i].data + wad->tag_data[i].length)),
              hex(tags[size_t(i)].data));
  }
  release_wad(wad);
}

TEST(WadWriting, EachVersionWritesTheHandMadeLayout) {
  // The engine's writer and the fixture builder agree byte for byte, 12-byte
  // entry headers and 8-byte directory entries below version 2 included.
  scratch_dir dir;
  const std::vector<tag_spec> tags = {{"PNTS", pattern(17, 4)}, {"LINS", pattern(1, 5)}, {"SIDS", pattern(64, 6)}};
  for (int16 version : {1, 2, 4}) {
    SCOPED_TRACE(version);
    FileSpecifier target(dir.file("v"));
    ASSERT_TRUE(write_one_wad_file(target, version, 1, tags, 0));
    layout l;
    l.version = version;
    l.data_version = 1;
    l.name = "v";
    wad w;
    for (const tag_spec& t : tags) w.entries.push_back({code(t.code), t.data});
    l.wads.push_back(w);
    EXPECT_EQ(hex(read_file(dir.file("v"))), hex(build(l).bytes));
  }
}

TEST(WadWriting, NextFieldsChainTheEntriesAndTheLastIsZero) {
  scratch_dir dir;
  FileSpecifier target(dir.file("chain"));
  ASSERT_TRUE(write_one_wad_file(target, 4, 0, {{"aaaa", pattern(5, 1)}, {"bbbb", pattern(7, 2)}, {"cccc", pattern(1, 3)}},
                                 0));
  const byte_vector b = read_file(dir.file("chain"));
  EXPECT_EQ(get_be32(b, 128 + 4), 16 + 5);
  EXPECT_EQ(get_be32(b, 128 + 21 + 4), 21 + 16 + 7);
  EXPECT_EQ(get_be32(b, 128 + 44 + 4), 0);
  EXPECT_EQ(get_be32(b, 72), 128 + 44 + 17);
}

TEST(WadWriting, FailedWritesAreReported) {
  // /dev/full takes a file's open and then refuses every byte. It is never
  // handed to make_wad_file, which would remove it.
  struct stat st;
  if (stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full device here";
  FileSpecifier full("/dev/full");

  // The whole writer's sequence ends in a failure, though the small writes
  // only fail when the buffered bytes reach the device.
  FileStream stream;
  ASSERT_TRUE(open_wad_for_writing(full, stream));
  wad_header header;
  default_wad_header(full, 4, 2, 1, 0, &header);
  write_wad_header(stream, &header);
  EXPECT_FALSE(close_wad_file(stream));
  EXPECT_NE(stream.get_error(), 0);

  // A wad larger than the stream's buffer fails in write_wad_entries itself.
  ASSERT_TRUE(open_wad_for_writing(full, stream));
  loaded_wad* wad = new_empty_wad();
  const byte_vector big = pattern(1 << 17, 7);
  put_tag_in_wad(wad, code("big "), big.data(), int32(big.size()));
  EXPECT_FALSE(write_wad_entries(stream, &header, wad, SIZEOF_wad_header));
  EXPECT_FALSE(close_wad_file(stream));
  release_wad(wad);

  // A header write after buffered bytes failed: the seek flushes and fails.
  ASSERT_TRUE(open_wad_for_writing(full, stream));
  write_wad_header(stream, &header);
  EXPECT_FALSE(write_wad_header(stream, &header));
  EXPECT_FALSE(close_wad_file(stream));

  EXPECT_FALSE(write_one_wad_file(full, 4, 2, {{"Minf", pattern(88, 1)}}, 0, false));
}

TEST(WadChecksum, StoredChecksumIsZlibCrc32WithTheFieldZeroed) {
  scratch_dir dir;
  layout l = one_wad(4, {{code("Minf"), pattern(300, 9)}, {code("PNTS"), pattern(2000, 10)}});
  l.checksum = 0xDEADBEEF; // whatever was there before
  l.parent_checksum = 0x01020304;
  write_file(dir.file("map"), build(l).bytes);

  FileSpecifier file(dir.file("map"));
  FileStream stream;
  ASSERT_TRUE(file.open_file_for_update(stream));
  ASSERT_TRUE(store_wad_checksum(stream));
  ASSERT_TRUE(close_wad_file(stream));

  const std::string crc = python(
      "import sys, zlib\n"
      "data = bytearray(open(sys.argv[1], 'rb').read())\n"
      "stored = int.from_bytes(data[68:72], 'big')\n"
      "data[68:72] = bytes(4)\n"
      "sys.stdout.write('%08x %08x' % (zlib.crc32(bytes(data)) & 0xffffffff, stored))\n",
      {dir.file("map")});
  ASSERT_EQ(crc.size(), 17u) << crc;
  EXPECT_EQ(crc.substr(0, 8), crc.substr(9, 8)) << crc;
  EXPECT_NE(crc.substr(9, 8), "deadbeef");

  char expected[9];
  snprintf(expected, sizeof(expected), "%08x", wad_file_checksum(file));
  EXPECT_EQ(crc.substr(9, 8), expected);
  EXPECT_EQ(wad_file_parent_checksum(file), 0x01020304u);
}

// The map and saved-game writers store the checksum in the atomic writer's
// temporary before it takes the file's place.
TEST(WadChecksum, StoredInTheAtomicWritersStream) {
  scratch_dir dir;
  const built b = build(one_wad(4, {{code("Minf"), pattern(1500, 11)}}));
  write_file(dir.file("map"), byte_vector(20, 0xEE));
  FileSpecifier file(dir.file("map"));
  AtomicFileWriter writer(file);
  ASSERT_TRUE(writer.begin());
  ASSERT_TRUE(writer.stream().write(int32(b.bytes.size()), b.bytes.data()));
  ASSERT_TRUE(store_wad_checksum(writer.stream()));
  ASSERT_TRUE(writer.commit());

  const std::string crc = python(
      "import sys, zlib\n"
      "data = bytearray(open(sys.argv[1], 'rb').read())\n"
      "stored = int.from_bytes(data[68:72], 'big')\n"
      "data[68:72] = bytes(4)\n"
      "sys.stdout.write('%d' % (zlib.crc32(bytes(data)) == stored))\n",
      {dir.file("map")});
  EXPECT_EQ(crc, "1");
  const byte_vector written = read_file(dir.file("map"));
  ASSERT_EQ(written.size(), b.bytes.size());
  EXPECT_TRUE(std::equal(written.begin() + 72, written.end(), b.bytes.begin() + 72)) << "only the field changed";
  EXPECT_NE(wad_file_checksum(file), 0u);
}

TEST(WadChecksum, FailsOnAStreamThatCannotWrite) {
  scratch_dir dir;
  const built b = build(one_wad(4, {{code("Minf"), pattern(30, 9)}}));
  write_file(dir.file("map"), b.bytes);
  FileSpecifier file(dir.file("map"));
  FileStream stream;
  ASSERT_TRUE(open_wad_for_reading(file, stream));
  EXPECT_FALSE(store_wad_checksum(stream));
  close_wad_file(stream);
  EXPECT_EQ(hex(read_file(dir.file("map"))), hex(b.bytes)); // untouched
}
