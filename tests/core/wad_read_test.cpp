// Reading wads from files of every version: directory look-up (positional and
// by stored index), the read-only and writable forms, wrapped files and the
// header probes.
#include <gtest/gtest.h>

#include <cstring>

#include "FileHandler.h"
#include "csalerts.h"
#include "log_capture.h"
#include "wad.h"
#include "wad_fixtures.h"

using namespace wadfx;

namespace {

// Three wads whose tags tell them apart; wad n holds n + 1 tags.
layout three_wads(int16 version) {
  layout l;
  l.version = version;
  for (int n = 0; n < 3; n++) {
    wad w;
    w.index = int16_t(n);
    for (int t = 0; t <= n; t++) {
      char name[5] = {'T', 'G', char('0' + n), char('a' + t), 0};
      w.entries.push_back({code(name), pattern(size_t(5 + 7 * t + n), uint32_t(n * 10 + t))});
    }
    l.wads.push_back(w);
  }
  return l;
}

void expect_wad_holds(loaded_wad* got, const wad& expected) {
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(got->tag_count, int16(expected.entries.size()));
  for (size_t i = 0; i < expected.entries.size(); i++) {
    SCOPED_TRACE(i);
    const wad_tag& t = got->tag_data[i];
    EXPECT_EQ(t.tag, expected.entries[i].tag);
    EXPECT_EQ(t.offset, 0);
    ASSERT_EQ(t.length, int32(expected.entries[i].data.size()));
    EXPECT_EQ(hex(byte_vector(t.data, t.data + t.length)), hex(expected.entries[i].data));
  }
}

} // namespace

TEST(WadReading, EveryVersionFindsEveryWadInBothForms) {
  scratch_dir dir;
  for (int16 version : {0, 1, 2, 4}) {
    for (bool directory_first : {false, true}) {
      SCOPED_TRACE(testing::Message() << "version " << version << " directory first " << directory_first);
      layout l = three_wads(version);
      l.directory_first = directory_first;
      const built b = build(l);
      write_file(dir.file("wads"), b.bytes);
      game_error_clear();
      opened_wad w(dir.file("wads"));
      ASSERT_TRUE(w.header_read);
      EXPECT_EQ(wad_count_in_file(w.file), 3);
      for (int16 n = 0; n < 3; n++) {
        SCOPED_TRACE(n);
        directory_entry e;
        ASSERT_TRUE(find_directory_entry(w.stream, &w.header, n, &e));
        EXPECT_EQ(e.offset, b.wad_offsets[size_t(n)]);
        EXPECT_EQ(e.length, b.wad_lengths[size_t(n)]);
        int32 length = -1;
        ASSERT_TRUE(indexed_wad_length(w.stream, &w.header, n, &length));
        EXPECT_EQ(length, b.wad_lengths[size_t(n)]);

        for (bool read_only : {true, false}) {
          loaded_wad* got = load_indexed_wad(w.stream, &w.header, n, read_only);
          expect_wad_holds(got, l.wads[size_t(n)]);
          if (!got) continue;
          EXPECT_EQ(got->read_only_data != nullptr, read_only);
          EXPECT_EQ(raw_wad_length(&w.header, b.bytes.data() + e.offset, e.length), e.length);
          EXPECT_EQ(count_raw_tags(&w.header, b.bytes.data() + e.offset, e.length), n + 1);
          release_wad(got);
        }
        // Raw bytes exactly as in the file.
        byte_vector raw(size_t(b.wad_lengths[size_t(n)]));
        int32 in_out = int32(raw.size());
        ASSERT_TRUE(read_indexed_wad_data(w.stream, &w.header, n, raw.data(), &in_out));
        EXPECT_EQ(in_out, int32(raw.size()));
        EXPECT_EQ(hex(raw), hex(byte_vector(b.bytes.begin() + e.offset, b.bytes.begin() + e.offset + e.length)));
      }
      EXPECT_EQ(game_error_get(), 0);
    }
  }
}

TEST(WadReading, VersionOneDirectoryWithApplicationDataIsPositional) {
  // A map file's directory: 74 bytes of application data after each 8-byte
  // entry, entry N at the directory offset + 82 N. Stored indexes play no part.
  scratch_dir dir;
  layout l = three_wads(1);
  l.app_data_size = 74;
  for (auto& w : l.wads) {
    w.index = 99;
    w.app_data = pattern(74, uint32_t(w.entries.size()));
  }
  const built b = build(l);
  write_file(dir.file("map"), b.bytes);
  opened_wad w(dir.file("map"));
  ASSERT_TRUE(w.header_read);
  EXPECT_EQ(directory_entry_offset(&w.header, 2), b.directory_offset + 164);

  for (int16 n = 0; n < 3; n++) {
    loaded_wad* got = load_indexed_wad(w.stream, &w.header, n);
    expect_wad_holds(got, l.wads[size_t(n)]);
    if (got) release_wad(got);
  }

  uint8* block = load_wad_directory(w.stream, &w.header);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(hex(byte_vector(block, block + 246)),
            hex(byte_vector(b.bytes.begin() + b.directory_offset, b.bytes.begin() + b.directory_offset + 246)));
  uint8* app = directory_entry_app_data(&w.header, block, 1);
  EXPECT_EQ(hex(byte_vector(app, app + 74)), hex(l.wads[1].app_data));
  free(block);

  // Numbers outside 0 .. wad_count - 1 are not in the directory: no error.
  for (int16 n : {int16(3), int16(-1), int16(32767)}) {
    game_error_clear();
    directory_entry e;
    EXPECT_FALSE(find_directory_entry(w.stream, &w.header, n, &e)) << n;
    EXPECT_EQ(load_indexed_wad(w.stream, &w.header, n), nullptr) << n;
    EXPECT_EQ(game_error_get(), 0) << n;
  }
}

TEST(WadReading, OutOfOrderDirectoryIsSearchedByIndexFromItsPosition) {
  // Seven wads, indexes 10..16 stored so that position p holds wad order[p].
  scratch_dir dir;
  layout l;
  l.version = 2;
  for (int n = 0; n < 7; n++) {
    wad w;
    w.index = int16_t(n == 5 ? 5 : 10 + n);
    w.entries.push_back({code("WADn"), pattern(size_t(3 + n), uint32_t(n))});
    l.wads.push_back(w);
  }
  l.directory_order = {0, 5, 2, 3, 4, 1, 6}; // index 5 sits at position 1
  const built b = build(l);
  write_file(dir.file("v2"), b.bytes);
  opened_wad w(dir.file("v2"));
  ASSERT_TRUE(w.header_read);

  // Wad 5 starts at position 5, wraps past the last position and finds its
  // entry at position 1.
  directory_entry e;
  ASSERT_TRUE(find_directory_entry(w.stream, &w.header, 5, &e));
  EXPECT_EQ(e.index, 5);
  EXPECT_EQ(e.offset, b.wad_offsets[5]);

  // Index 12 (layout wad 2) sits at position 2: the search starts at
  // 12 mod 7 = 5 and wraps to it.
  ASSERT_TRUE(find_directory_entry(w.stream, &w.header, 12, &e));
  EXPECT_EQ(e.offset, b.wad_offsets[2]);
  loaded_wad* got = load_indexed_wad(w.stream, &w.header, 12);
  expect_wad_holds(got, l.wads[2]);
  if (got) release_wad(got);

  // No entry has index 3 or -4: the search gives up after seven entries.
  for (int16 n : {int16(3), int16(-4)}) {
    game_error_clear();
    EXPECT_FALSE(find_directory_entry(w.stream, &w.header, n, &e)) << n;
    int32 length = 0;
    EXPECT_FALSE(indexed_wad_length(w.stream, &w.header, n, &length)) << n;
    EXPECT_EQ(load_indexed_wad(w.stream, &w.header, n), nullptr) << n;
    EXPECT_EQ(game_error_get(), 0) << n;
  }
}

TEST(WadReading, IndexMatchingStartsAtTheWadsOwnPosition) {
  // Two entries carry index 1; the search from position 1 takes the one
  // there, not the earlier one.
  scratch_dir dir;
  layout l;
  l.version = 4;
  for (int n = 0; n < 3; n++) {
    wad w;
    w.index = 1;
    w.entries.push_back({code("dupl"), pattern(8, uint32_t(n))});
    l.wads.push_back(w);
  }
  const built b = build(l);
  write_file(dir.file("dup"), b.bytes);
  opened_wad w(dir.file("dup"));
  directory_entry e;
  ASSERT_TRUE(find_directory_entry(w.stream, &w.header, 1, &e));
  EXPECT_EQ(e.offset, b.wad_offsets[1]);
}

TEST(WadReading, EightByteEntriesFromVersionTwoOnArePositional) {
  scratch_dir dir;
  layout l = three_wads(2);
  l.base_entry_size = 8;
  const built b = build(l);
  write_file(dir.file("v2old"), b.bytes);
  opened_wad w(dir.file("v2old"));
  ASSERT_TRUE(w.header_read);
  for (int16 n = 0; n < 3; n++) {
    loaded_wad* got = load_indexed_wad(w.stream, &w.header, n);
    expect_wad_holds(got, l.wads[size_t(n)]);
    if (got) release_wad(got);
  }
  directory_entry e;
  EXPECT_FALSE(find_directory_entry(w.stream, &w.header, 3, &e));
}

TEST(WadReading, TwelveByteEntryHeadersFromVersionTwoOnHaveNoOffsetField) {
  // The first data bytes of each entry are not taken for an offset field.
  scratch_dir dir;
  layout l = one_wad(4, {{code("aaaa"), text_bytes("\xff\xff\xff\xff" "data")}, {code("bbbb"), text_bytes("xy")}});
  l.entry_header_size = 12;
  write_file(dir.file("v4short"), build(l).bytes);
  opened_wad w(dir.file("v4short"));
  ASSERT_TRUE(w.header_read);
  loaded_wad* got = load_indexed_wad(w.stream, &w.header, 0);
  expect_wad_holds(got, l.wads[0]);
  if (got) release_wad(got);
}

TEST(WadReading, ReadOnlyTagsPointIntoOneBufferAndWritableOnesOwnCopies) {
  scratch_dir dir;
  const layout l = one_wad(4, {{code("PNTS"), pattern(40, 1)}, {code("LINS"), pattern(64, 2)}});
  write_file(dir.file("w"), build(l).bytes);
  opened_wad w(dir.file("w"));

  loaded_wad* ro = load_indexed_wad(w.stream, &w.header, 0, true);
  ASSERT_NE(ro, nullptr);
  ASSERT_NE(ro->read_only_data, nullptr);
  EXPECT_EQ(ro->tag_data[0].data, ro->read_only_data + 16);
  EXPECT_EQ(ro->tag_data[1].data, ro->read_only_data + 16 + 40 + 16);

  loaded_wad* rw = load_indexed_wad(w.stream, &w.header, 0, false);
  ASSERT_NE(rw, nullptr);
  EXPECT_EQ(rw->read_only_data, nullptr);
  // A writable wad takes changes; the read-only one is untouched by them.
  const byte_vector replacement = pattern(9, 3);
  put_tag_in_wad(rw, code("PNTS"), replacement.data(), 9);
  int32 length = 0;
  uint8* data = extract_tag_data(rw, code("PNTS"), &length);
  EXPECT_EQ(length, 9);
  EXPECT_EQ(hex(byte_vector(data, data + 9)), hex(replacement));
  data = extract_tag_data(ro, code("PNTS"), &length);
  EXPECT_EQ(length, 40);
  EXPECT_EQ(hex(byte_vector(data, data + 40)), hex(pattern(40, 1)));
  release_wad(rw);
  release_wad(ro);

  // The default form is read-only, with or without the purge allocation.
  EXPECT_TRUE(wad_purge_allocation());
  set_wad_purge_allocation(false);
  EXPECT_FALSE(wad_purge_allocation());
  loaded_wad* plain = load_indexed_wad(w.stream, &w.header, 0);
  set_wad_purge_allocation(true);
  ASSERT_NE(plain, nullptr);
  EXPECT_NE(plain->read_only_data, nullptr);
  release_wad(plain);
}

size_t purging_allocations = 0;
void* counting_allocator(size_t size)
{
  ++purging_allocations;
  return std::malloc(size);
}

TEST(WadReading, WadBuffersComeFromTheInstalledPurgingAllocator) {
  scratch_dir dir;
  write_file(dir.file("w"), build(one_wad(4, {{code("PNTS"), pattern(40, 1)}})).bytes);
  opened_wad w(dir.file("w"));
  ASSERT_TRUE(w.header_read);
  const wad_allocator previous = set_wad_purging_allocator(counting_allocator);
  purging_allocations = 0;
  loaded_wad* wad = load_indexed_wad(w.stream, &w.header, 0);
  ASSERT_NE(wad, nullptr);
  release_wad(wad);
  EXPECT_EQ(purging_allocations, 1u);
  // With the purge allocation off, malloc serves.
  set_wad_purge_allocation(false);
  wad = load_indexed_wad(w.stream, &w.header, 0);
  set_wad_purge_allocation(true);
  ASSERT_NE(wad, nullptr);
  release_wad(wad);
  EXPECT_EQ(purging_allocations, 1u);
  EXPECT_EQ(set_wad_purging_allocator(previous), counting_allocator);
}

TEST(WadReading, WadInsideAnAppleSingleWrapperIsReadFromItsDataFork) {
  // AppleSingle: 26-byte header, one entry (data fork, offset 38), then the wad.
  scratch_dir dir;
  const layout l = one_wad(4, {{code("MNpx"), pattern(30, 4)}});
  const built b = build(l);
  byte_vector file;
  append_be32(file, 0x00051600);
  append_be32(file, 0x00020000);
  file.resize(24, 0);
  append_be16(file, 1);
  append_be32(file, 1);
  append_be32(file, 38);
  append_be32(file, uint32_t(b.bytes.size()));
  file.insert(file.end(), b.bytes.begin(), b.bytes.end());
  write_file(dir.file("wrapped"), file);

  opened_wad w(dir.file("wrapped"));
  ASSERT_TRUE(w.header_read);
  loaded_wad* got = load_indexed_wad(w.stream, &w.header, 0);
  expect_wad_holds(got, l.wads[0]);
  if (got) release_wad(got);
}

TEST(WadProbes, ChecksumsCountsAndTheirFailures) {
  scratch_dir dir;
  layout l = three_wads(4);
  l.checksum = 0x12345678;
  l.parent_checksum = 0x9ABCDEF0;
  write_file(dir.file("map"), build(l).bytes);
  FileSpecifier map(dir.file("map"));
  LogCapture log; // the log is open before the count: refusals write to it
  const int descriptors = open_descriptor_count();

  EXPECT_EQ(wad_file_checksum(map), 0x12345678u);
  EXPECT_EQ(wad_file_parent_checksum(map), 0x9ABCDEF0u);
  EXPECT_TRUE(wad_file_has_checksum(map, 0x12345678));
  EXPECT_FALSE(wad_file_has_checksum(map, 0x12345679));
  EXPECT_TRUE(wad_file_has_parent_checksum(map, 0x9ABCDEF0));
  EXPECT_FALSE(wad_file_has_parent_checksum(map, 0));
  EXPECT_EQ(wad_count_in_file(map), 3);
  EXPECT_EQ(open_descriptor_count(), descriptors) << "a probe left its file open";

  // A file that cannot be opened, or is no wad, has no checksum at all: it
  // does not match the checksum 0 that every file of ours carries.
  FileSpecifier missing(dir.file("missing"));
  game_error_clear();
  EXPECT_EQ(wad_file_checksum(missing), 0u);
  int16 type = -1;
  EXPECT_EQ(game_error_get(&type), 2); // ENOENT from the open
  EXPECT_EQ(type, systemError);
  EXPECT_FALSE(wad_file_has_checksum(missing, 0));
  EXPECT_FALSE(wad_file_has_parent_checksum(missing, 0));
  EXPECT_EQ(wad_file_parent_checksum(missing), 0u);
  EXPECT_EQ(wad_count_in_file(missing), -1);

  byte_vector bad = build(l).bytes;
  set_be16(bad, 0, 3);
  write_file(dir.file("bad"), bad);
  FileSpecifier bad_file(dir.file("bad"));
  EXPECT_EQ(wad_file_checksum(bad_file), 0u);
  EXPECT_FALSE(wad_file_has_checksum(bad_file, 0));
  EXPECT_EQ(wad_count_in_file(bad_file), -1);
  EXPECT_EQ(open_descriptor_count(), descriptors) << "a failed probe left its file open";
}
