// Stored forms of wad files: header, entry headers and directory entries
// against bytes from Python's struct, header defaults, directory geometry of
// each version and the header test.
#include <gtest/gtest.h>

#include <cstring>

#include "FileHandler.h"
#include "csalerts.h"
#include "wad.h"
#include "wad_fixtures.h"

using namespace wadfx;

namespace {

// Runs the expression in Python and brings the bytes back as hex, so the expected values come from
// an encoder that shares no code with the pack functions.
byte_vector struct_pack(const std::string& expression) {
  return from_hex(python("import struct, sys\nsys.stdout.write((" + expression + ").hex())\n"));
}

// The memset matters: whole records are compared byte for byte, so the rest of the name field and
// the reserved words must be zero. Values such as 0x01020304 have four different bytes, which
// makes a wrong byte order visible, and both checksums have the top bit set to show that they stay
// unsigned.
wad_header sample_header() {
  wad_header h;
  std::memset(&h, 0, sizeof(h));
  h.version = 4;
  h.data_version = 2;
  std::strcpy(h.file_name, "Lower Deck");
  h.checksum = 0x89ABCDEF;
  h.directory_offset = 0x01020304;
  h.wad_count = 3;
  h.application_specific_directory_data_size = 74;
  h.entry_header_size = 16;
  h.directory_entry_base_size = 10;
  h.parent_checksum = 0xFEDCBA98;
  return h;
}

} // namespace

TEST(WadStoredForms, HeaderPacksAsTheFieldTableSays) {
  const wad_header h = sample_header();
  byte_vector packed(SIZEOF_wad_header);
  // The pack functions return the position just past what they wrote, so calls can be chained
  // through one buffer.
  EXPECT_EQ(pack_wad_header(packed.data(), &h), packed.data() + 128);
  // The '>' gives big-endian fields without padding. Adding up the sizes puts the name at 4, the
  // checksum at 68, the directory offset at 72, the four 16-bit counts and sizes at 76 to 82, the
  // parent checksum at 84 and the reserved bytes at 88.
  const byte_vector expected = struct_pack(
      "struct.pack('>hh64sIihhhhI40s', 4, 2, b'Lower Deck', 0x89ABCDEF, 0x01020304, 3, 74, 16, 10, 0xFEDCBA98, b'')");
  ASSERT_EQ(expected.size(), 128u);
  EXPECT_EQ(hex(packed), hex(expected));

  wad_header back;
  // Unpacks Python's bytes and not the packed ones, so that a mistake made the same way in both
  // directions cannot cancel out.
  unpack_wad_header(expected.data(), &back);
  EXPECT_EQ(back.version, 4);
  EXPECT_EQ(back.data_version, 2);
  EXPECT_STREQ(back.file_name, "Lower Deck");
  EXPECT_EQ(back.checksum, 0x89ABCDEFu);
  EXPECT_EQ(back.directory_offset, 0x01020304);
  EXPECT_EQ(back.wad_count, 3);
  EXPECT_EQ(back.application_specific_directory_data_size, 74);
  EXPECT_EQ(back.entry_header_size, 16);
  EXPECT_EQ(back.directory_entry_base_size, 10);
  EXPECT_EQ(back.parent_checksum, 0xFEDCBA98u);
}

TEST(WadStoredForms, SignedFieldsAndOutsideBytesUnpackSafely) {
  // Negative values read as two's complement; a name without a terminator
  // is cut at 63 characters; reserved bytes never reach memory.
  byte_vector bytes = struct_pack(
      "struct.pack('>hh64sIihhhhI40s', -2, -1, b'N' * 64, 1, -5, -3, -4, 12, 8, 2, b'\\xff' * 40)");
  wad_header h;
  // The fill shows that unpacking itself sets the reserved words to zero: they would read 0x5555
  // if left alone and -1 if copied from the stored 0xFF bytes.
  std::memset(&h, 0x55, sizeof(h));
  unpack_wad_header(bytes.data(), &h);
  EXPECT_EQ(h.version, -2);
  EXPECT_EQ(h.data_version, -1);
  EXPECT_EQ(h.directory_offset, -5);
  EXPECT_EQ(h.wad_count, -3);
  EXPECT_EQ(h.application_specific_directory_data_size, -4);
  // The stored name fills all 64 bytes with N. The last one gives way to the terminator, which
  // leaves 63.
  EXPECT_EQ(std::strlen(h.file_name), 63u);
  for (int16 word : h.unused) EXPECT_EQ(word, 0);

  // Packing it again writes zeros into the reserved bytes.
  byte_vector again(128, 0xEE);
  pack_wad_header(again.data(), &h);
  EXPECT_EQ(hex(byte_vector(again.begin() + 88, again.end())), hex(byte_vector(40, 0)));
}

TEST(WadStoredForms, EntryHeadersAndDirectoryEntriesOfBothSizes) {
  // The fields are tag, next offset, length and offset. The 12-byte form is the same record
  // without the last field.
  const entry_header e = {code("PNTS"), 0x1C, -7, 0x01020304};
  byte_vector packed(16);
  EXPECT_EQ(pack_entry_header(packed.data(), &e), packed.data() + 16);
  EXPECT_EQ(hex(packed), hex(struct_pack("struct.pack('>4siii', b'PNTS', 0x1C, -7, 0x01020304)")));

  byte_vector old_packed(12);
  EXPECT_EQ(pack_old_entry_header(old_packed.data(), &e), old_packed.data() + 12);
  EXPECT_EQ(hex(old_packed), hex(struct_pack("struct.pack('>4sii', b'PNTS', 0x1C, -7)")));

  // The fields are offset, length and index. The 8-byte form drops the index, so a reader of that
  // form has to find a wad by its position.
  const directory_entry d = {128, 0x7FFFFFFF, -2};
  byte_vector dir(10);
  EXPECT_EQ(pack_directory_entry(dir.data(), &d), dir.data() + 10);
  EXPECT_EQ(hex(dir), hex(struct_pack("struct.pack('>iih', 128, 0x7FFFFFFF, -2)")));

  byte_vector old_dir(8);
  EXPECT_EQ(pack_old_directory_entry(old_dir.data(), &d), old_dir.data() + 8);
  EXPECT_EQ(hex(old_dir), hex(struct_pack("struct.pack('>ii', 128, 0x7FFFFFFF)")));

  // Two records in a row move the pointer by twice the size.
  const directory_entry pair[2] = {{1, 2, 3}, {4, 5, 6}};
  byte_vector two(20);
  EXPECT_EQ(pack_directory_entry(two.data(), pair, 2), two.data() + 20);
  directory_entry back[2];
  EXPECT_EQ(unpack_directory_entry(two.data(), back, 2), two.data() + 20);
  EXPECT_EQ(back[1].offset, 4);
  EXPECT_EQ(back[1].length, 5);
  EXPECT_EQ(back[1].index, 6);

  entry_header old_back;
  unpack_old_entry_header(old_packed.data(), &old_back);
  EXPECT_EQ(old_back.tag, code("PNTS"));
  EXPECT_EQ(old_back.next_offset, 0x1C);
  EXPECT_EQ(old_back.length, -7);
  // old_back starts uninitialised, so this zero is written by the unpack function for the field
  // that the old form lacks.
  EXPECT_EQ(old_back.offset, 0);
}

TEST(WadHeaderDefaults, SizesByVersionAndTheLeafNameCut) {
  // The step lies at version 2: below it the sizes are 12 and 8, from it on 16 and 10.
  struct {
    int16 version;
    int16 entry_size;
    int16 base_size;
  } const cases[] = {{0, 12, 8}, {1, 12, 8}, {2, 16, 10}, {4, 16, 10}};
  for (const auto& c : cases) {
    FileSpecifier file("/somewhere/Saved Games/Game 1");
    wad_header h;
    // Filled with a nonzero pattern so that the zeros checked below must come from
    // default_wad_header. The caller does not have to clear the header first.
    std::memset(&h, 0x77, sizeof(h));
    default_wad_header(file, c.version, 2, 5, 6, &h);
    SCOPED_TRACE(c.version);
    EXPECT_EQ(h.version, c.version);
    EXPECT_EQ(h.data_version, 2);
    EXPECT_EQ(h.wad_count, 5);
    EXPECT_EQ(h.application_specific_directory_data_size, 6);
    EXPECT_EQ(h.entry_header_size, c.entry_size);
    EXPECT_EQ(h.directory_entry_base_size, c.base_size);
    EXPECT_STREQ(h.file_name, "Game 1");
    EXPECT_EQ(h.checksum, 0u);
    // The defaults leave the directory offset at zero; whoever lays out the file has to set it.
    EXPECT_EQ(h.directory_offset, 0);
    EXPECT_EQ(h.parent_checksum, 0u);
    for (int16 word : h.unused) EXPECT_EQ(word, 0);
    EXPECT_EQ(entry_header_length(&h), c.entry_size);
    EXPECT_EQ(directory_base_entry_length(&h), c.base_size);
  }

  FileSpecifier long_name("/tmp/" + std::string(100, 'x'));
  wad_header h;
  default_wad_header(long_name, 4, 0, 1, 0, &h);
  // The name field holds 64 bytes including the terminator, so 100 characters are cut to 63.
  EXPECT_EQ(std::string(h.file_name), std::string(63, 'x'));
}

TEST(WadHeaderDefaults, OldVersionsIgnoreTheStoredSizes) {
  // Below version 2 the sizes come from the version, whatever the header holds.
  wad_header h;
  std::memset(&h, 0, sizeof(h));
  h.version = 1;
  h.wad_count = 3;
  h.entry_header_size = 16;
  h.directory_entry_base_size = 10;
  h.application_specific_directory_data_size = 74;
  h.directory_offset = 1000;
  EXPECT_EQ(entry_header_length(&h), 12);
  EXPECT_EQ(directory_base_entry_length(&h), 8);
  // Each entry takes 8 base bytes plus 74 of application data, a stride of 82. Had the stored base
  // size of 10 been used, the stride would be 84.
  EXPECT_EQ(directory_block_length(&h), 3 * 82);
  EXPECT_EQ(directory_entry_offset(&h, 2), 1000 + 2 * 82);

  h.version = 2;
  // From version 2 on the stored size counts, even when it is not one of the defaults. The stride
  // becomes 12 + 0, so entry 2 lies at 1000 + 24 = 1024.
  h.directory_entry_base_size = 12;
  h.application_specific_directory_data_size = 0;
  EXPECT_EQ(directory_base_entry_length(&h), 12);
  EXPECT_EQ(directory_entry_offset(&h, 2), 1024);

  // A stored directory offset near the top puts later entries past any file
  // offset.
  h.directory_offset = 0x7FFFFFF0;
  EXPECT_EQ(directory_entry_offset(&h, 1), 0x7FFFFFFC);
  // Entry 1 still fits a signed 32-bit offset: 0x7FFFFFF0 + 12 = 0x7FFFFFFC. Entry 2 would need
  // 0x80000008, so the function returns -1 and not a wrapped value. Callers have to check for it.
  EXPECT_EQ(directory_entry_offset(&h, 2), -1);
  h.directory_offset = -100;
  EXPECT_EQ(directory_entry_offset(&h, 0), -1);
}

// The block is the directory in memory and starts with entry 0, so the directory offset of 500
// plays no part in the pointers below. The stride is 10 + 4 = 14 bytes, 42 for the three entries.
TEST(WadDirectoryBlock, EntriesAndApplicationDataShareEachStride) {
  FileSpecifier file("map");
  wad_header h;
  default_wad_header(file, 4, 1, 3, 4, &h);
  h.directory_offset = 500;
  ASSERT_EQ(directory_block_length(&h), 3 * 14);
  byte_vector block(size_t(directory_block_length(&h)), 0xAA);

  // The arguments after the block are the position in the directory, then the wad's offset, length
  // and index. Position and index are separate values: here entry 1 describes index 7.
  set_wad_directory_entry(&h, block.data(), 1, 0x200, 0x30, 7);
  uint8* app = directory_entry_app_data(&h, block.data(), 1);
  EXPECT_EQ(app, block.data() + 14 + 10);
  // The base entry is packed; its application data and the other entries stay.
  EXPECT_EQ(hex(byte_vector(block.begin() + 14, block.begin() + 28)), "00000200000000300007aaaaaaaa");
  // Bytes 13 and 28 are the last of entry 0 and the first of entry 2, the direct neighbours of the
  // entry written.
  EXPECT_EQ(block[13], 0xAA);
  EXPECT_EQ(block[28], 0xAA);

  // Version 1: 8-byte base entries without an index.
  wad_header old;
  default_wad_header(file, 1, 0, 2, 74, &old);
  byte_vector old_block(size_t(directory_block_length(&old)), 0);
  ASSERT_EQ(old_block.size(), 164u);
  // The index 9 is dropped because the 8-byte entry has no room for it. Entry 1 starts at 82, and
  // its application data at 90.
  set_wad_directory_entry(&old, old_block.data(), 1, 0x11223344, 0x55, 9);
  EXPECT_EQ(hex(byte_vector(old_block.begin() + 82, old_block.begin() + 90)), "1122334400000055");
  EXPECT_EQ(directory_entry_app_data(&old, old_block.data(), 1), old_block.data() + 82 + 8);
}

TEST(WadDirectoryBlockDeathTest, ContractBreaksStopTheProgram) {
  // In this style gtest starts the test program afresh for each death check, instead of carrying
  // on in a plain fork. Each checked statement runs in a child process, so the test itself goes on
  // after every expected stop.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  FileSpecifier file("map");
  wad_header v0;
  default_wad_header(file, 0, 0, 2, 0, &v0);
  byte_vector block(64, 0);
  EXPECT_DEATH(directory_entry_app_data(&v0, block.data(), 0),
               "wad:[0-9]+: Assertion failed: header->version>=WADFILE_HAS_DIRECTORY_ENTRY");
  EXPECT_DEATH(set_wad_directory_entry(&v0, block.data(), 0, 1, 2, 3),
               "Assertion failed: header->version>=WADFILE_HAS_DIRECTORY_ENTRY");

  wad_header v4;
  default_wad_header(file, 4, 0, 2, 0, &v4);
  // With two wads the valid positions are 0 and 1, so 2 and -1 are the nearest values outside on
  // either side.
  EXPECT_DEATH(directory_entry_app_data(&v4, block.data(), 2), "Assertion failed: index>=0 && index<header->wad_count");
  EXPECT_DEATH(directory_entry_app_data(&v4, block.data(), -1), "Assertion failed: index>=0 && index<header->wad_count");

  wad_header v3 = v4;
  // The header test refuses version 3 when a file is read, but a header built in memory does not
  // pass that test. The size look-up then stops the program instead of choosing a size.
  v3.version = 3;
  EXPECT_DEATH(directory_base_entry_length(&v3), "what is version 3\\?");
}

// The header test: every case is one field changed in a sound version-4 header.
TEST(WadHeaderTest, RefusesWhatNoLayoutReads) {
  scratch_dir dir;
  // at is the byte offset of the changed field: 0 version, 2 data version, 76 wad count, 78
  // application data size, 80 entry header size, 82 base entry size. An expected systemError with
  // code 0 is the cleared state and means that the header is accepted.
  struct header_case {
    const char* what;
    size_t at;
    int value; // 16-bit field
    int16 error_type;
    int16 error_code;
  } const cases[] = {
      {"sound header", 0, 4, systemError, 0},
      {"version 0", 0, 0, systemError, 0},
      {"version 1", 0, 1, systemError, 0},
      {"version 2", 0, 2, systemError, 0},
      {"version 3", 0, 3, gameError, errUnknownWadVersion},
      {"version 5", 0, 5, gameError, errUnknownWadVersion},
      {"version -1", 0, -1, gameError, errUnknownWadVersion},
      {"data version 3", 2, 3, gameError, errUnknownWadVersion},
      {"data version 2", 2, 2, systemError, 0},
      {"wad count 0", 76, 0, gameError, errUnknownWadVersion},
      {"wad count -1", 76, -1, gameError, errUnknownWadVersion},
      {"negative application data", 78, -1, gameError, errUnknownWadVersion},
      {"entry header size 8", 80, 8, gameError, errUnknownWadVersion},
      {"entry header size 20", 80, 20, gameError, errUnknownWadVersion},
      {"entry header size 12", 80, 12, systemError, 0},
      {"base entry size 9", 82, 9, gameError, errUnknownWadVersion},
      {"base entry size 0", 82, 0, gameError, errUnknownWadVersion},
      {"base entry size -10", 82, -10, gameError, errUnknownWadVersion},
      {"base entry size 8", 82, 8, systemError, 0},
      {"base entry size 12, read as 10", 82, 12, systemError, 0},
  };
  const built base = build(one_wad(4, {{code("Minf"), pattern(20, 1)}}));
  for (const header_case& c : cases) {
    SCOPED_TRACE(c.what);
    byte_vector bytes = base.bytes;
    // Negative values are stored as two's complement, so -1 becomes FF FF in the file and has to
    // be read back as signed to be refused.
    set_be16(bytes, c.at, c.value);
    const std::string path = dir.file("header");
    write_file(path, bytes);
    game_error_clear();
    opened_wad w(path);
    ASSERT_TRUE(w.opened);
    // Only the pair systemError and 0 counts as readable, since a failed read also reports
    // systemError, with a nonzero code.
    const bool readable = c.error_type == systemError && c.error_code == 0;
    EXPECT_EQ(w.header_read, readable);
    int16 type = -1;
    EXPECT_EQ(game_error_get(&type), c.error_code);
    EXPECT_EQ(type, c.error_type);
  }

  // Version 0 may not carry application data; version 1 may.
  for (int16 version : {0, 1}) {
    layout l = one_wad(version, {{code("Minf"), pattern(20, 1)}});
    l.app_data_size = 4;
    write_file(dir.file("app"), build(l).bytes);
    game_error_clear();
    opened_wad w(dir.file("app"));
    EXPECT_EQ(w.header_read, version == 1) << version;
    EXPECT_EQ(game_error_get(), version == 1 ? 0 : errUnknownWadVersion);
  }
}

TEST(WadHeaderTest, ShortFileIsASystemErrorOne) {
  scratch_dir dir;
  const built base = build(one_wad(4, {{code("Minf"), pattern(20, 1)}}));
  // 127 is one byte short of a whole header. Opening succeeds for all three sizes, even the empty
  // file; it is the header read that fails.
  for (size_t size : {size_t(0), size_t(1), size_t(127)}) {
    write_file(dir.file("short"), byte_vector(base.bytes.begin(), base.bytes.begin() + long(size)));
    game_error_clear();
    opened_wad w(dir.file("short"));
    ASSERT_TRUE(w.opened);
    EXPECT_FALSE(w.header_read) << size;
    int16 type = -1;
    EXPECT_EQ(game_error_get(&type), 1) << size;
    EXPECT_EQ(type, systemError);
  }
}
