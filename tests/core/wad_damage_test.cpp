// Damaged wad files: each is refused with game error 4 by every reader, in
// both forms, without reading outside what the file holds.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>

#include "FileHandler.h"
#include "csalerts.h"
#include "wad.h"
#include "wad_fixtures.h"

using namespace wadfx;

namespace {

// Version 4, one wad at 128 with entries of 10, 0 and 20 data bytes:
// entry 0 at wad offset 0, entry 1 at 26, entry 2 at 42; 78 bytes in all;
// the directory follows at 206.
layout sound_layout(int16 version = 4) {
  return one_wad(version, {{code("Minf"), pattern(10, 1)}, {code("NOTE"), {}}, {code("PNTS"), pattern(20, 2)}});
}

struct damage {
  const char* what;
  std::function<void(byte_vector&, const built&)> apply;
};

void expect_refused_everywhere(scratch_dir& dir, const byte_vector& bytes, int16 index = 0) {
  const std::string path = dir.file("damaged");
  write_file(path, bytes);

  for (bool read_only : {true, false}) {
    game_error_clear();
    opened_wad w(path);
    ASSERT_TRUE(w.header_read);
    EXPECT_EQ(load_indexed_wad(w.stream, &w.header, index, read_only), nullptr) << "read only " << read_only;
    int16 type = -1;
    EXPECT_EQ(game_error_get(&type), errUnknownWadVersion) << "read only " << read_only;
    EXPECT_EQ(type, gameError);
  }

  game_error_clear();
  FileSpecifier file(path);
  EXPECT_EQ(wad_to_flat_data(file, false, index), nullptr);
  int16 type = -1;
  EXPECT_EQ(game_error_get(&type), errUnknownWadVersion);
  EXPECT_EQ(type, gameError);
}

} // namespace

TEST(WadDamage, EveryDamagedFileIsRefusedWithGameErrorFour) {
  const damage damages[] = {
      {"directory past the end", [](byte_vector& b, const built&) { set_be32(b, 72, uint32_t(b.size())); }},
      {"directory straddling the end", [](byte_vector& b, const built&) { set_be32(b, 72, uint32_t(b.size() - 5)); }},
      {"negative directory offset", [](byte_vector& b, const built&) { set_be32(b, 72, uint32_t(-10)); }},
      {"negative wad offset", [](byte_vector& b, const built& f) { set_be32(b, size_t(f.directory_offset), uint32_t(-4)); }},
      {"wad past the end",
       [](byte_vector& b, const built& f) { set_be32(b, size_t(f.directory_offset) + 4, uint32_t(b.size())); }},
      {"wad offset and length wrapping",
       [](byte_vector& b, const built& f) {
         set_be32(b, size_t(f.directory_offset), 0x7FFFFFF0);
         set_be32(b, size_t(f.directory_offset) + 4, 0x7FFFFFF0);
       }},
      {"negative wad length", [](byte_vector& b, const built& f) { set_be32(b, size_t(f.directory_offset) + 4, uint32_t(-1)); }},
      {"zero wad length", [](byte_vector& b, const built& f) { set_be32(b, size_t(f.directory_offset) + 4, 0); }},
      {"wad length short of the chain",
       [](byte_vector& b, const built& f) { set_be32(b, size_t(f.directory_offset) + 4, 77); }},
      {"wad length past the chain",
       [](byte_vector& b, const built& f) { set_be32(b, size_t(f.directory_offset) + 4, 86); }},
      {"wad shorter than one entry header",
       [](byte_vector& b, const built& f) { set_be32(b, size_t(f.directory_offset) + 4, 15); }},
      {"next past the wad", [](byte_vector& b, const built&) { set_be32(b, 128 + 4, 5000); }},
      {"negative next", [](byte_vector& b, const built&) { set_be32(b, 128 + 4, uint32_t(-16)); }},
      {"next header straddling the end", [](byte_vector& b, const built&) { set_be32(b, 128 + 4, 70); }},
      {"entry pointing at itself", [](byte_vector& b, const built&) { set_be32(b, 128 + 26 + 4, 26); }},
      {"last entry looping back", [](byte_vector& b, const built&) { set_be32(b, 128 + 42 + 4, 26); }},
      {"entry data past the wad", [](byte_vector& b, const built&) { set_be32(b, 128 + 42 + 8, 21); }},
      {"huge entry length", [](byte_vector& b, const built&) { set_be32(b, 128 + 8, 0x7FFFFFFF); }},
      {"negative entry length", [](byte_vector& b, const built&) { set_be32(b, 128 + 26 + 8, uint32_t(-1)); }},
      {"nonzero offset field", [](byte_vector& b, const built&) { set_be32(b, 128 + 26 + 12, 1); }},
  };
  scratch_dir dir;
  const built base = build(sound_layout());
  ASSERT_EQ(base.directory_offset, 206);
  for (const damage& d : damages) {
    SCOPED_TRACE(d.what);
    byte_vector bytes = base.bytes;
    d.apply(bytes, base);
    expect_refused_everywhere(dir, bytes);
  }
}

TEST(WadDamage, OldVersionsAreWalkedWithTwelveByteHeaders) {
  // Version 1: entries at 0, 22 and 34 of a 66-byte wad.
  const damage damages[] = {
      {"next past the wad", [](byte_vector& b, const built&) { set_be32(b, 128 + 4, 67); }},
      {"entry pointing at itself", [](byte_vector& b, const built&) { set_be32(b, 128 + 22 + 4, 22); }},
      {"entry data past the wad", [](byte_vector& b, const built&) { set_be32(b, 128 + 34 + 8, 21); }},
      {"wad past the end",
       [](byte_vector& b, const built& f) { set_be32(b, size_t(f.directory_offset) + 4, uint32_t(b.size())); }},
  };
  scratch_dir dir;
  const built base = build(sound_layout(1));
  ASSERT_EQ(base.wad_lengths[0], 66);
  for (const damage& d : damages) {
    SCOPED_TRACE(d.what);
    byte_vector bytes = base.bytes;
    d.apply(bytes, base);
    expect_refused_everywhere(dir, bytes);
  }

  // Below version 2 the bytes after a 12-byte header are data, never an
  // offset field: a nonzero value there is fine.
  layout l = sound_layout(1);
  l.wads[0].entries[0].data = text_bytes("\x01\x02\x03\x04rest..");
  write_file(dir.file("v1"), build(l).bytes);
  opened_wad w(dir.file("v1"));
  loaded_wad* got = load_indexed_wad(w.stream, &w.header, 0);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->tag_count, 3);
  release_wad(got);
}

TEST(WadDamage, WadCountPastTheDirectory) {
  // 40 wads, of which the directory holds one: reaching a position past the
  // file's end breaks the format, positional or searched.
  scratch_dir dir;
  for (int16 version : {1, 4}) {
    SCOPED_TRACE(version);
    byte_vector bytes = build(sound_layout(version)).bytes;
    set_be16(bytes, 76, 40);
    expect_refused_everywhere(dir, bytes, 30);
  }
}

TEST(WadDamage, DirectoryBlockOutsideTheFileIsRefusedBeforeAllocating) {
  scratch_dir dir;
  const built base = build(sound_layout());
  struct {
    const char* what;
    int wad_count;
    int app_size;
    uint32_t directory_offset;
  } const cases[] = {
      {"largest block", 32767, 32767, 206},
      {"past the end", 1, 0, 300},
      {"negative offset", 1, 0, uint32_t(-1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    byte_vector bytes = base.bytes;
    set_be16(bytes, 76, c.wad_count);
    set_be16(bytes, 78, c.app_size);
    set_be32(bytes, 72, c.directory_offset);
    write_file(dir.file("dir"), bytes);
    game_error_clear();
    opened_wad w(dir.file("dir"));
    ASSERT_TRUE(w.header_read);
    EXPECT_EQ(load_wad_directory(w.stream, &w.header), nullptr);
    EXPECT_EQ(game_error_get(), errUnknownWadVersion);
  }

  // The sound directory itself reads.
  write_file(dir.file("dir"), base.bytes);
  opened_wad w(dir.file("dir"));
  uint8* block = load_wad_directory(w.stream, &w.header);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(hex(byte_vector(block, block + 10)), "00000080000000" "4e0000");
  free(block);
}

TEST(WadDamage, TagCountIsBoundedBySixteenBits) {
  // 32767 empty entries make a wad; one more is more than a wad can count.
  scratch_dir dir;
  for (int count : {32767, 32768}) {
    SCOPED_TRACE(count);
    layout l = one_wad(4, {});
    for (int i = 0; i < count; i++) l.wads[0].entries.push_back({code("zero"), {}});
    write_file(dir.file("many"), build(l).bytes);
    game_error_clear();
    opened_wad w(dir.file("many"));
    loaded_wad* got = load_indexed_wad(w.stream, &w.header, 0);
    if (count == 32767) {
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(got->tag_count, 32767);
      release_wad(got);
    } else {
      EXPECT_EQ(got, nullptr);
      EXPECT_EQ(game_error_get(), errUnknownWadVersion);
    }
  }
}

TEST(WadDamage, ChainWalkersStayInsideTheBytesGiven) {
  // A raw chain whose first header claims more than the bytes handed over.
  const layout l = sound_layout();
  byte_vector raw = raw_chain(l.wads[0], 16);
  wad_header h;
  FileSpecifier file("x");
  default_wad_header(file, 4, 0, 1, 0, &h);
  EXPECT_EQ(raw_wad_length(&h, raw.data(), int32(raw.size())), 78);
  EXPECT_EQ(count_raw_tags(&h, raw.data(), int32(raw.size())), 3);
  // Each shorter view is refused, never read past (ASan watches the copies).
  for (size_t cut = 0; cut < raw.size(); cut++) {
    byte_vector view(raw.begin(), raw.begin() + long(cut));
    EXPECT_EQ(raw_wad_length(&h, view.data(), int32(cut)), -1) << cut;
    EXPECT_EQ(count_raw_tags(&h, view.data(), int32(cut)), -1) << cut;
  }

  // wad_from_raw_data refuses a chain that does not add up and leaves the
  // buffer with the caller.
  uint8* buffer = static_cast<uint8*>(malloc(raw.size()));
  std::copy(raw.begin(), raw.end(), buffer);
  game_error_clear();
  EXPECT_EQ(wad_from_raw_data(&h, buffer, 0, 60), nullptr);
  EXPECT_EQ(game_error_get(), errUnknownWadVersion);
  loaded_wad* got = wad_from_raw_data(&h, buffer, 0, 78);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->read_only_data, buffer);
  release_wad(got); // frees the buffer

  // A raw length of 0 gives an empty wad that leaves the buffer alone.
  uint8 unused[4] = {};
  loaded_wad* empty = wad_from_raw_data(&h, unused, 0, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->tag_count, 0);
  EXPECT_EQ(empty->read_only_data, nullptr);
  release_wad(empty);
}
