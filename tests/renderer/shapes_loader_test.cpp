// Collections decoded from their stored bytes, the look-ups over them, the
// damaged versions that are refused, and the loads and releases on request
// from a shapes file.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FileHandler.h"
#include "csalerts.h"
#include "shapes.h"
#include "progress_watch.h"
#include "shapes_bytes.h"
#include "standin_records.h"
#include "wad_fixtures.h"

using namespace shapesfx;

namespace {

// Takes ownership of what decode_collection returns, which is null when the bytes are refused. The
// reason overwrites the caller's string on success as well, so a string used for two decodes does
// not keep the text of the first.
std::unique_ptr<shape_collection> decode(const byte_vector& bytes, std::string* why = nullptr)
{
  std::string reason;
  std::unique_ptr<shape_collection> c(decode_collection(bytes.data(), int32(bytes.size()), reason));
  if (why)
    *why = reason;
  return c;
}

// Overwrites two bytes in place, high byte first. The size stays the same, so the REF_ offsets of
// everything behind the field still hold. The caller must keep at + 1 inside the vector, since
// operator[] checks nothing.
void set16(byte_vector& b, size_t at, int32 v)
{
  b[at] = uint8(v >> 8);
  b[at + 1] = uint8(v);
}
// Works like set16 over four bytes. The shift is done on the unsigned value, so -1 is stored as
// four 0xFF bytes.
void set32(byte_vector& b, size_t at, int32 v)
{
  for (int i = 0; i < 4; ++i)
    b[at + size_t(i)] = uint8(uint32(v) >> (24 - 8 * i));
}

// In a shape descriptor the collection sits above the low byte, so sequence 0 of this slot is 5 <<
// 8 = 0x0500. In a collection code the slot takes the low five bits and the colour table the three
// above them.
const int16 SLOT = 5;

// A collection installed for a test, released at its end.
struct installed_slot {
  // Takes ownership of c. install_collection hands back a pointer that the caller must delete,
  // both here and in the destructor, where installing null empties the slot for the next test.
  explicit installed_slot(shape_collection* c) { delete install_collection(SLOT, c); }
  ~installed_slot() { delete install_collection(SLOT, nullptr); }
};

} // namespace

TEST(ShapesDecode, EveryPartOfTheReferenceCollection)
{
  std::string why;
  std::unique_ptr<shape_collection> c = decode(reference_collection(), &why);
  // An assertion rather than an expectation, because each check below dereferences c.
  ASSERT_TRUE(c) << why;
  EXPECT_EQ(3, c->version);
  EXPECT_EQ(2, c->type);
  EXPECT_EQ(0x0102, c->flags);
  EXPECT_EQ(4, c->color_count);
  EXPECT_EQ(1, c->clut_count);
  EXPECT_EQ(512, c->pixels_to_world);
  ASSERT_EQ(4u, c->colors.size());
  EXPECT_EQ(0x80, c->colors[3].flags);
  EXPECT_EQ(13, c->colors[3].value);
  // Colour 3 has 0x1100 * (3 + 1) = 0x4400 and its two successors, so components read in the wrong
  // order would show.
  EXPECT_EQ(0x4400, c->colors[3].red);
  EXPECT_EQ(0x4401, c->colors[3].green);
  EXPECT_EQ(0x4402, c->colors[3].blue);
  EXPECT_EQ(0, c->colors[0].flags);

  ASSERT_EQ(2u, c->sequences.size());
  const sequence_record& walk = c->sequences[0];
  EXPECT_STREQ("walk", walk.name);
  EXPECT_EQ(10, walk.animation.number_of_views) << "the field keeps the code";
  // View code 10 means one view, so two frames per view need just two indexes. Reading the code as
  // a count would ask for 20.
  EXPECT_EQ((std::vector<int16>{1, 0}), walk.animation.low_level_shape_indexes);
  EXPECT_EQ(4, walk.animation.first_frame_sound);
  EXPECT_EQ(5, walk.animation.key_frame_sound);
  EXPECT_EQ(6, walk.animation.last_frame_sound);
  EXPECT_EQ(3, walk.animation.ticks_per_frame);
  EXPECT_EQ(512, walk.animation.pixels_to_world);
  EXPECT_EQ((std::vector<int16>{0, 1, 2, 3, 4}), c->sequences[1].animation.low_level_shape_indexes)
      << "view code 9: five views";

  ASSERT_EQ(2u, c->low_level_shapes.size());
  const low_level_shape_record& f = c->low_level_shapes[0];
  EXPECT_EQ(0x8000, f.flags);
  // Stored as a 32-bit value, so it has to come out positive; the same bits in a signed 16-bit
  // field would be negative.
  EXPECT_EQ(0x8000, f.minimum_light_intensity);
  EXPECT_EQ(0, f.bitmap_index);
  // The ten words of shape 0 run 10, 20 and so on to 100, so the first, second and tenth together
  // show whether the fields are read in step. Shape 1 adds its bitmap index, 2, to each, which
  // gives 102 for the last.
  EXPECT_EQ(10, f.origin_x);
  EXPECT_EQ(20, f.origin_y);
  EXPECT_EQ(100, f.world_y0);
  EXPECT_EQ(2, c->low_level_shapes[1].bitmap_index);
  EXPECT_EQ(102, c->low_level_shapes[1].world_y0);

  ASSERT_EQ(3u, c->bitmaps.size());
  const bitmap_record& packed = c->bitmaps[0];
  EXPECT_EQ(-1, packed.bytes_per_row);
  // Runs keep their headers; slots are offsets, the spare one past the end.
  EXPECT_EQ((byte_vector{0, 1, 0, 3, 5, 6, 0, 0, 0, 0}), packed.pixels);
  // Column 0 takes a four-byte run header and two pixels, so column 1 starts at 6. Its empty run
  // is a header alone and ends at 10.
  EXPECT_EQ((std::vector<uint32>{0, 6, 10}), packed.row_offsets);
  const bitmap_record& rows = c->bitmaps[1];
  EXPECT_EQ((std::vector<uint32>{0, 4, 8}), rows.row_offsets) << "one slot per row in row order";
  EXPECT_EQ(27, rows.pixels[7]);
  EXPECT_EQ(129u, c->bitmaps[2].row_offsets.size());
  EXPECT_EQ(128u * 128u, c->bitmaps[2].pixels.size());
  // An upper bound and not an exact size, so the block may be laid out differently as long as it
  // stays near the stored length.
  EXPECT_LE(c->size, int32(REF_LENGTH) + 3 * 2048 + 2 * 4 + 2 * 4 + 1024);
}

// Several codes share a view count: 2, 5 and 8 all give eight views, and 9 and 11 both give five.
// Codes without a special meaning, here 0, 6 and 7, stand for themselves.
TEST(ShapesDecode, ViewCodesGiveTheirViewCounts)
{
  const struct {
    int16 code, views;
  } cases[] = {{1, 1}, {10, 1}, {2, 8}, {5, 8}, {8, 8}, {3, 4}, {4, 4}, {9, 5}, {11, 5}, {6, 6}, {0, 0}, {7, 7}};
  for (const auto& k : cases)
    EXPECT_EQ(k.views, actual_view_count(k.code)) << k.code;
}

TEST(ShapesDecode, BitmapsAreClassifiedForWhatTheyMayDrawAs)
{
  std::unique_ptr<shape_collection> c = decode(reference_collection());
  ASSERT_TRUE(c);
  EXPECT_EQ(_bitmap_draws_as_sprite, c->bitmaps[0].uses) << "packed columns: sprites only";
  EXPECT_EQ(0, c->bitmaps[1].uses) << "row order: neither";
  EXPECT_EQ(_bitmap_draws_as_sprite | _bitmap_draws_as_texture, c->bitmaps[2].uses);

  // The same unpacked columns at 64 x 128 texture nothing.
  byte_vector b = reference_collection();
  // The first word of a bitmap is its width. The bitmap stays unpacked and in column order, so it
  // loses only the texture use. Its 65 slots now end earlier and its pixels begin among the old
  // slots, which does not matter here because only the uses are checked.
  set16(b, REF_BITMAP_TEXTURE, 64);
  c = decode(b);
  ASSERT_TRUE(c);
  EXPECT_EQ(_bitmap_draws_as_sprite, c->bitmaps[2].uses);
}

// Each case changes one field of a fresh reference collection, so a refusal can be put down to
// that field. Plain numbers are offsets into the 38-byte header: counts at 6, 8, 14, 20 and 26,
// table offsets at 10, 16 and 22. Some values sit just over a limit, such as a run ending at 4 in
// a column of 3 rows, or 9 colour tables where three bits can name 8. Others, such as 0x7FFFFFF0,
// would overflow a 32-bit sum of offset and size.
TEST(ShapesDecode, DamagedVersionsAreRefused)
{
  const struct {
    const char* what;
    size_t at;
    int width; // 2 or 4
    int32 value;
  } cases[] = {
      {"negative colour count", 6, 2, -1},
      {"negative colour-table count", 8, 2, -4},
      {"colour table past the end", 10, 4, REF_LENGTH - 8},
      {"negative colour-table offset", 10, 4, -8},
      {"negative sequence count", 14, 2, -1},
      {"sequence table past the end", 16, 4, REF_LENGTH - 4},
      {"negative low-level count", 20, 2, -2},
      {"low-level table at a huge offset", 22, 4, 0x7FFFFFF0},
      {"negative bitmap count", 26, 2, -3},
      {"bitmap count beyond its table", 26, 2, 30000},
      {"sequence offset past the end", REF_SEQUENCE_TABLE, 4, REF_LENGTH},
      {"sequence offset negative", REF_SEQUENCE_TABLE + 4, 4, -88},
      {"negative view code", REF_SEQUENCE_0 + 38, 2, -1},
      {"view code too large for the bytes", REF_SEQUENCE_0 + 38, 2, 30000},
      {"negative frames per view", REF_SEQUENCE_1 + 40, 2, -1},
      {"low-level shape past the end", REF_LOW_LEVEL_TABLE + 4, 4, REF_LENGTH - 10},
      {"bitmap offset past the end", REF_BITMAP_TABLE + 8, 4, REF_LENGTH - 20},
      {"negative bitmap width", REF_BITMAP_PACKED, 2, -2},
      {"negative run start", REF_BITMAP_PACKED + 38, 2, -1},
      {"run's first row after its last", REF_BITMAP_PACKED + 38, 2, 3},
      {"run past its column", REF_BITMAP_PACKED + 40, 2, 4},
      {"run longer than the bytes", REF_BITMAP_PACKED + 40, 2, 0x7FFF},
      {"rows shorter than the bitmap", REF_BITMAP_ROWS + 4, 2, 2},
      {"rows past the end", REF_BITMAP_ROWS + 4, 2, 0x7FFF},
      {"negative bytes per row other than -1", REF_BITMAP_ROWS + 4, 2, -2},
      {"texture taller than its bytes", REF_BITMAP_TEXTURE + 2, 2, 129},
      {"more colour tables than a shape can name", 8, 2, 9},
      {"bitmaps without colours", 6, 2, 0},
      {"bitmaps without colour tables", 8, 2, 0},
  };
  for (const auto& k : cases) {
    byte_vector b = reference_collection();
    if (k.width == 2)
      set16(b, k.at, k.value);
    else
      set32(b, k.at, k.value);
    std::string why;
    // A refusal must return null and also give a reason. The wording is left open here, so
    // messages can change without touching the table.
    EXPECT_FALSE(decode(b, &why)) << k.what;
    EXPECT_FALSE(why.empty()) << k.what;
  }
}

// A cut may fall in the middle of any table, record or pixel run, and the decoder has to notice
// before it reads past the end. At length 0 the vector is empty and data() may be null.
TEST(ShapesDecode, EveryTruncationIsRefusedSafely)
{
  const byte_vector whole = reference_collection();
  // Goes byte by byte through the first 600 lengths, which take in the header, the tables, the
  // first two bitmaps and the start of the third. Beyond that there are only slots and plain
  // pixels, so steps of 97 do. The full length of 17380 is left out, as it would decode.
  for (size_t length = 0; length < whole.size(); length += (length < 600 ? 1 : 97)) {
    byte_vector cut(whole.begin(), whole.begin() + std::ptrdiff_t(length));
    EXPECT_FALSE(decode(cut)) << length;
  }
}

TEST(ShapesDecode, ABlockBeyondItsAllowanceIsRefused)
{
  // 300 sequence slots all pointing at one long sequence: small bytes, a huge block.
  bytes_out out;
  // The header takes 38 bytes and the 300 slots 1200, so the shared sequence starts at 1238. View
  // code 8 gives eight views of 1000 frames, or 8000 two-byte indexes.
  const int32 table = 38, sequence = table + 300 * 4, frames = 8 * 1000;
  out.be16(3).be16(0).be16(0).be16(0).be16(0).be32(38);
  out.be16(300).be32(table).be16(0).be32(38).be16(0).be32(38).be16(0).be32(0);
  for (int i = 0; i < 300; ++i)
    out.be32(sequence);
  // The same 88-byte record that the reference collection uses, with an empty name.
  out.be16(0).be16(0).zeros(34).be16(8).be16(1000).zeros(18).zeros(28);
  out.zeros(size_t(frames) * 2);
  std::string why;
  // The stored data is about 17 KB, but a separate copy of the 16000 index bytes for each slot
  // would come to 4.8 MB. Every offset is in range, so bounds checks alone would let this through.
  EXPECT_FALSE(decode(out.bytes, &why));
  EXPECT_EQ("a collection larger than its allowance", why);
  // One slot fits.
  set16(out.bytes, 14, 1);
  // With the count at 1 the first slot still points at 1238, and the other 299 are merely unread
  // bytes. This shows that the size caused the refusal and not some other field. Zero colours and
  // colour tables are accepted here because there are no bitmaps.
  EXPECT_TRUE(decode(out.bytes, &why)) << why;
}

// Checks each look-up at its limits: the last valid index answers, while the count itself and
// negative indexes give null.
TEST(ShapesLookups, AnswerForAnInstalledCollectionAndNoneOutside)
{
  EXPECT_EQ(nullptr, sequence_animation_info(uint16(SLOT << 8))) << "not loaded";
  EXPECT_EQ(0, collection_low_level_count(SLOT));
  // release passes ownership to the slot, which empties itself when the test ends.
  installed_slot slot(decode(reference_collection()).release());
  ASSERT_NE(nullptr, collection_definition(SLOT));
  // 0xE000 sets all three colour table bits above the collection number. They must be masked off
  // before the slot is looked up.
  shape_animation_data* walk = sequence_animation_info(uint16(0xE000 | (SLOT << 8) | 0));
  ASSERT_NE(nullptr, walk) << "the colour table bits do not matter";
  EXPECT_EQ(2, walk->frames_per_view);
  EXPECT_EQ(nullptr, sequence_animation_info(uint16((SLOT << 8) | 2)));
  EXPECT_EQ(nullptr, collection_sequence(SLOT, -1));
  EXPECT_NE(nullptr, collection_sequence(SLOT, 1));
  EXPECT_EQ(2, collection_low_level_count(SLOT));
  EXPECT_NE(nullptr, collection_low_level_shape(SLOT, 1));
  EXPECT_EQ(nullptr, collection_low_level_shape(SLOT, 2));
  EXPECT_EQ(nullptr, low_level_shape_or_none(int16(0x20 | SLOT), int16(0x8001))) << "bit 15 set: none";
  EXPECT_NE(nullptr, low_level_shape_or_none(int16(0x20 | SLOT), 1)) << "the code's colour table aside";
  EXPECT_NE(nullptr, collection_bitmap(SLOT, 2));
  EXPECT_EQ(nullptr, collection_bitmap(SLOT, 3));
  EXPECT_EQ(nullptr, collection_bitmap(SLOT, -1));
  ASSERT_NE(nullptr, collection_colors(SLOT, 0));
  // Table 0 starts at colour 0, whose value is 10 + 0.
  EXPECT_EQ(10, collection_colors(SLOT, 0)[0].value);
  EXPECT_EQ(nullptr, collection_colors(SLOT, 1));
  EXPECT_EQ(nullptr, collection_colors(SLOT, -1));
  EXPECT_EQ(0, effective_clut_index(SLOT, 5)) << "a table beyond the count falls back to table 0";
  EXPECT_EQ(0, effective_clut_index(SLOT, 0));

  // Static so that the captureless lambdas below can name it. It therefore outlives the test body,
  // hence the clear before use.
  static std::vector<int16> heard;
  heard.clear();
  for_each_sequence_sound(int16(0x40 | SLOT), [](int16 sound) { heard.push_back(sound); });
  // Both sequences report first, key and last sound in turn. The silent "turn" still passes on its
  // three -1 values, so a callback must expect them.
  EXPECT_EQ((std::vector<int16>{4, 5, 6, -1, -1, -1}), heard);
  heard.clear();
  for_each_sequence_sound(NONE, [](int16 sound) { heard.push_back(sound); });
  EXPECT_TRUE(heard.empty());
}

TEST(ShapesBitmaps, RowAddressesAndRemapping)
{
  std::unique_ptr<shape_collection> c = decode(reference_collection());
  ASSERT_TRUE(c);
  // A copy, so that clearing its slots and remapping its pixels leaves the collection untouched.
  bitmap_record packed = c->bitmaps[0];
  packed.row_offsets.assign(packed.row_offsets.size(), 0);
  ASSERT_TRUE(fill_bitmap_row_addresses(packed));
  // Two columns fill two slots. The spare one keeps the 0 assigned above, unlike after a decode,
  // where it holds the end offset 10.
  EXPECT_EQ((std::vector<uint32>{0, 6, 0}), packed.row_offsets) << "n slots filled, the spare one left";
  bitmap_record rows = c->bitmaps[1];
  rows.row_offsets.assign(rows.row_offsets.size(), 0);
  ASSERT_TRUE(fill_bitmap_row_addresses(rows));
  EXPECT_EQ((std::vector<uint32>{0, 4, 0}), rows.row_offsets);
  EXPECT_EQ(rows.pixels.data(), bitmap_pixel_origin(rows));

  uint8 table[256];
  for (int i = 0; i < 256; ++i)
    table[i] = uint8(255 - i);
  remap_bitmap_pixels(packed, table);
  // 5 becomes 250 and 6 becomes 249. The header bytes 0, 1, 0, 3 must not go through the table, or
  // the runs could no longer be walked.
  EXPECT_EQ((byte_vector{0, 1, 0, 3, 250, 249, 0, 0, 0, 0}), packed.pixels) << "run headers stay";
  remap_bitmap_pixels(rows, table);
  // Rows are three pixels wide but four bytes long, so bytes 3 and 7, holding 23 and 27, are
  // padding and are skipped.
  EXPECT_EQ((byte_vector{235, 234, 233, 23, 231, 230, 229, 27}), rows.pixels) << "the row padding stays";

  // A damaged run header stops the walk.
  packed.pixels[7] = 9;
  // Byte 7 is the low half of column 1's run start, so that run now claims to begin at row 9 and
  // end at row 0.
  EXPECT_FALSE(fill_bitmap_row_addresses(packed));
}

// Loading from a shapes file.
class ShapesFile : public ::testing::Test {
protected:
  // Starts each test at 8 bits with no pending error, as the pixel format and the error are global
  // and outlast a test.
  void SetUp() override
  {
    depth(8);
    game_error_clear();
  }
  void TearDown() override
  {
    forget_shapes_file();
    set_world_pixel_format(16, 16);
    game_error_clear();
  }
  // 32 headers of 32 bytes each, so the first version appended lands at 1024. The words at 4 and
  // 12 are the offsets of the eight-bit and sixteen-bit versions, and -1 there marks a version as
  // absent.
  static byte_vector headers_without_collections()
  {
    byte_vector b(32 * 32, 0);
    for (int i = 0; i < 32; ++i) {
      set32(b, size_t(i) * 32 + 4, -1);
      set32(b, size_t(i) * 32 + 12, -1);
    }
    return b;
  }
  void depth(int16 bits) { set_world_pixel_format(bits, bits); }

  // A version of the reference collection whose first colour's red tells it.
  static byte_vector marked(int16 red)
  {
    byte_vector b = reference_collection();
    set16(b, REF_COLORS + 2, red);
    return b;
  }
  // The file of the given versions of collection SLOT (empty: absent); the
  // headers read.
  void write(const byte_vector& eight, const byte_vector& sixteen)
  {
    bytes_out out;
    out.bytes = headers_without_collections();
    if (!eight.empty()) {
      set32(out.bytes, SLOT * 32 + 4, int32(out.size()));
      set32(out.bytes, SLOT * 32 + 8, int32(eight.size()));
      out.bytes.insert(out.bytes.end(), eight.begin(), eight.end());
    }
    if (!sixteen.empty()) {
      set32(out.bytes, SLOT * 32 + 12, int32(out.size()));
      set32(out.bytes, SLOT * 32 + 16, int32(sixteen.size()));
      out.bytes.insert(out.bytes.end(), sixteen.begin(), sixteen.end());
    }
    file_bytes = out.bytes;
    reread();
  }
  // Writes file_bytes to disk again and reads the headers from it. A failed assertion here leaves
  // only this function, not the calling test.
  void reread()
  {
    wadfx::write_file(scratch.file("Shapes"), file_bytes);
    FileSpecifier file(scratch.file("Shapes"));
    ASSERT_TRUE(read_collection_headers(file));
  }
  // Makes one request, to load or to unload, and carries it out at once without a progress dialog.
  void load(bool on = true)
  {
    request_collection(SLOT, on);
    load_needed_collections(false);
  }
  // Gives -1 when no colours are loaded, which none of the marks used here can equal.
  int loaded_red() const
  {
    collection_color* c = collection_colors(SLOT, 0);
    return c ? c->red : -1;
  }

  wadfx::scratch_dir scratch;
  byte_vector file_bytes;
};

TEST_F(ShapesFile, TheDepthChoosesTheVersion)
{
  write(marked(0x0808), marked(0x1616));
  load();
  EXPECT_EQ(0x0808, loaded_red());
  // Releasing first makes the next load read from the file, so the second mark cannot be missed
  // because the first version was still there.
  release_all_collections();
  EXPECT_EQ(nullptr, collection_definition(SLOT));
  depth(16);
  load();
  EXPECT_EQ(0x1616, loaded_red());
  release_all_collections();
  depth(32);
  load();
  EXPECT_EQ(0x1616, loaded_red());
  EXPECT_FALSE(game_error_pending());
}

TEST_F(ShapesFile, WithoutASixteenBitVersionTheEightBitOneLoadsAtAnyDepth)
{
  write(marked(0x0808), {});
  depth(16);
  load();
  EXPECT_EQ(0x0808, loaded_red());
}

// The fallback works in one direction only: at 8 bits the sixteen-bit version is not used instead,
// and the slot stays empty.
TEST_F(ShapesFile, AMissingEightBitVersionLoadsNothing)
{
  write({}, marked(0x1616));
  load();
  EXPECT_EQ(nullptr, collection_definition(SLOT));
}

TEST_F(ShapesFile, RequestsAccumulateUntilTheLoad)
{
  write(marked(0x0808), {});
  request_collection(SLOT, true);
  request_collection(SLOT, false);
  load_needed_collections(false);
  EXPECT_NE(nullptr, collection_definition(SLOT)) << "load wins over an unload before the same load";
  EXPECT_EQ(0, collection_header_at(SLOT)->status) << "status cleared after the pass";
  load_needed_collections(false);
  EXPECT_NE(nullptr, collection_definition(SLOT)) << "no request: stays";
  load(false);
  EXPECT_EQ(nullptr, collection_definition(SLOT));
  EXPECT_EQ(nullptr, sequence_animation_info(uint16(SLOT << 8)));
  // A request for NONE has to be harmless. The next code, 0xE5, has all three colour table bits
  // set and still means collection 5.
  request_collection(NONE, true);
  request_collection(int16(0xE0 | SLOT), true);
  load_needed_collections(false);
  EXPECT_NE(nullptr, collection_definition(SLOT)) << "only the low five bits name the collection";
}

TEST_F(ShapesFile, ALoadShowsItsProgressAndBuildsTheTables)
{
  write(marked(0x0808), {});
  progress_watch watch;
  clear_sound_manager_requests();
  request_collection(SLOT, true);
  load_needed_collections(true);
  // The sounds are the level loader's to stop, not the collections'.
  EXPECT_EQ(std::vector<std::string>{"Loading collections."}, watch.messages());
  EXPECT_EQ(1, watch.dialogs_seen());
  EXPECT_FALSE(watch.dialog_open());
  EXPECT_TRUE(sound_manager_requests_of(sound_manager_request::stopped).empty());
  EXPECT_TRUE(sound_manager_requests_of(sound_manager_request::all_stopped_and_unloaded).empty());
  // The load builds these as well as the collection, so drawing code finds them ready without a
  // further call.
  EXPECT_NE(nullptr, collection_shading_tables(SLOT, 0));
  EXPECT_NE(nullptr, collection_tint_table(SLOT, 0));

  watch.clear();
  // No request is pending by now, and the pass has to stay silent.
  load_needed_collections(false);
  EXPECT_EQ(0, watch.dialogs_seen()) << "no dialog without progress";
  EXPECT_TRUE(sound_manager_requests_of(sound_manager_request::stopped).empty());
  release_all_collections();
  EXPECT_EQ(nullptr, collection_shading_tables(SLOT, 0)) << "the tables go with the collection";
}

TEST_F(ShapesFile, AStripRequestLoadsTheWholeCollection)
{
  write(marked(0x0808), {});
  request_collection_strip(SLOT);
  load();
  ASSERT_NE(nullptr, collection_definition(SLOT));
  EXPECT_EQ(2u, collection_definition(SLOT)->sequences.size());
}

// A damaged shapes file ends the program with the alert of a missing one,
// after naming the file.
TEST_F(ShapesFile, ADamagedVersionEndsTheProgramAsAMissingFileDoes)
{
  byte_vector bad = reference_collection();
  set16(bad, REF_BITMAP_PACKED + 40, 9); // a run past its column
  // The headers are still valid, so write succeeds. The bad run is found only when the version is
  // decoded during the load.
  write(bad, {});
  // The load runs in a child process, since it ends the program. The text is a regular expression,
  // so its literal full stops and brackets are escaped, and .* stands for the scratch directory.
  EXPECT_EXIT(load(), testing::ExitedWithCode(1),
              "The shapes file \".*/Shapes\" is damaged; Corvane cannot go on without it\\.\n"
              "FATAL: Please be sure the files 'Map', 'Shapes', 'Images' and 'Sounds' are correctly installed and "
              "try again\\. \\(error -1\\)");
}

// Headers that place a version outside the file, or a file too short for
// its headers, are refused as they are read: the headers in use stay, and
// the player is told once.
TEST_F(ShapesFile, HeadersOutsideTheFileAreRefusedAndTheHeadersInUseStay)
{
  write(marked(0x0808), {});
  const byte_vector good = file_bytes;
  // A cut of 0 keeps the whole file. The limits are tight in places: 20 bytes cannot hold the
  // 38-byte definition, 1000 bytes cannot hold the 1024 of headers, and the last case lacks a
  // single byte. The huge length added to 1024 would overflow 32 bits.
  const struct {
    const char* what;
    int32 offset, length;
    size_t cut;
  } cases[] = {{"past the end", int32(good.size()) - 10, 100, 0},
               {"negative offset", -5, 100, 0},
               {"negative length", 1024, -1, 0},
               {"huge length", 1024, 0x7FFFFFFF, 0},
               {"length short of the definition", 1024, 20, 0},
               {"a short header block", 1024, int32(good.size()) - 1024, 1000},
               {"cut inside the version", 1024, int32(good.size()) - 1024, good.size() - 1}};
  int n = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    byte_vector damaged = good;
    set32(damaged, SLOT * 32 + 4, k.offset);
    set32(damaged, SLOT * 32 + 8, k.length);
    if (k.cut)
      damaged.resize(k.cut);
    // Each case writes a file with its own name, so the message has to name the one just read, and
    // the good "Shapes" file is never overwritten.
    const std::string name = "Damaged " + std::to_string(n++);
    wadfx::write_file(scratch.file(name), damaged);
    FileSpecifier file(scratch.file(name));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(read_collection_headers(file));
    // The second read is refused too but must print nothing, because the captured text is compared
    // with a single message.
    EXPECT_FALSE(read_collection_headers(file));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ("The shapes file \"" + scratch.file(name) + "\" is damaged; the shapes in use stay.\n", said);
    EXPECT_EQ(1024, collection_header_at(SLOT)->offset) << "the good file's headers";
    // Loading still works from the good file. The release afterwards empties the slot, so the mark
    // seen in the next round cannot be left over from this one.
    load();
    EXPECT_EQ(0x0808, loaded_red());
    release_all_collections();
  }
}

TEST_F(ShapesFile, InstalledCollectionsOutlastLoadsAndReleases)
{
  write(marked(0x0808), {});
  // The installed mark, 0x4242, differs from the file's 0x0808, so the red tells which of the two
  // is in the slot.
  installed_slot slot(decode(marked(0x4242)).release());
  load();
  EXPECT_EQ(0x4242, loaded_red());
  // Neither an unload request nor a general release may remove an installed collection; that is
  // left to the destructor of slot.
  load(false);
  release_all_collections();
  EXPECT_EQ(0x4242, loaded_red());
}
