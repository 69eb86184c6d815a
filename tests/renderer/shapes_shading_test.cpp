// Shading and tint tables: the colour list, each depth's builders against
// entry-by-entry formulas written here, the tables of loaded collections and
// the look-ups the renderer makes, the merged palette, and the
// "infravision" element.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <memory>
#include <string>

#include "XML_ElementParser.h"
#include "shapes.h"
#include "shapes_shading.h"
#include "zml_fixtures.h"

namespace {

// Flag 0x80 marks a self-luminous colour. The value is the number by which pixels name the colour
// until the tables are built.
collection_color color(uint8 flags, uint8 value, uint16 red, uint16 green, uint16 blue)
{
  return collection_color{flags, value, red, green, blue};
}

// A row-order bitmap of one row holding the given pixels.
bitmap_record row_bitmap(const std::vector<uint8>& pixels)
{
  bitmap_record b = bitmap_record();
  b.width = int16(pixels.size());
  b.height = 1;
  b.bytes_per_row = b.width;
  b.bit_depth = 8;
  b.pixels = pixels;
  // There is one more offset than there are rows: the row starts at 0 and ends at the pixel count.
  b.row_offsets = {0, uint32(pixels.size())};
  return b;
}

// A collection of the given colour tables, one bitmap of the given pixels
// and one frame over it.
shape_collection* collection_of(const std::vector<std::vector<collection_color>>& tables,
                                const std::vector<uint8>& pixels, int16 type = 0)
{
  // The caller owns the result until it hands it to install().
  shape_collection* c = new shape_collection();
  c->version = 3;
  c->type = type;
  c->clut_count = int16(tables.size());
  // The count comes from the first table alone, so all the tables must have the same length. They
  // are stored end to end: with 6 colours each, colour 3 of table 1 is colors[6 + 3].
  c->color_count = tables.empty() ? 0 : int16(tables[0].size());
  for (const auto& table : tables)
    c->colors.insert(c->colors.end(), table.begin(), table.end());
  c->bitmaps.push_back(row_bitmap(pixels));
  low_level_shape_record frame = low_level_shape_record();
  frame.bitmap_index = 0;
  c->low_level_shapes.push_back(frame);
  return c;
}

// Three unused colours and then the given ones.
std::vector<collection_color> table_of(const std::vector<collection_color>& colors)
{
  // The given colours therefore start at index 3 of their table, and the three before them must
  // not reach the colour list.
  std::vector<collection_color> t(3, color(0, 0, 1, 2, 3));
  t.insert(t.end(), colors.begin(), colors.end());
  return t;
}

// Keeps the high byte of each 16-bit component and then its top 5, 6 or 5 bits. For 0xF000,
// 0x1000, 0x1000 that is 30 << 11 | 4 << 5 | 2 = 0xF082.
uint16 pixel565(int32 red, int32 green, int32 blue)
{
  return uint16(((red >> 8) >> 3) << 11 | ((green >> 8) >> 2) << 5 | ((blue >> 8) >> 3));
}
uint32 pixel888(int32 red, int32 green, int32 blue)
{
  return uint32((red >> 8) << 16 | (green >> 8) << 8 | (blue >> 8));
}

// The runs of a list, worked out here: (start, length) pairs.
std::vector<std::pair<int, int>> runs_of(const collection_color* list, int count)
{
  // A run starts wherever the component sum rises above that of the entry before; an equal or
  // lower sum extends the current run. Entry 0 must always start one, since runs.back() needs a
  // run to exist. The sums are 32-bit because three components can reach 196605.
  std::vector<std::pair<int, int>> runs;
  for (int i = 0; i < count; ++i) {
    const int32 b = int32(list[i].red) + list[i].green + list[i].blue;
    const int32 before = i ? int32(list[i - 1].red) + list[i - 1].green + list[i - 1].blue : 0;
    if (i == 0 || b > before)
      runs.push_back({i, 1});
    else
      ++runs.back().second;
  }
  return runs;
}

// The two recorders keep a copy of each installed table, in call order, so a test can check both
// how often a table was installed and what was in it.
std::vector<color_table> world_installs, interface_installs;
void record_world(color_table* t) { world_installs.push_back(*t); }
void record_interface(color_table* t) { interface_installs.push_back(*t); }

// Each test starts at 16 bits with no collections loaded and no installs recorded. Collections,
// pixel format and installers are global to the program, so TearDown has to put them all back.
class Shading : public ::testing::Test {
protected:
  void SetUp() override
  {
    set_world_pixel_format(16, 16);
    world_installs.clear();
    interface_installs.clear();
    set_color_table_installers(record_world, record_interface);
  }
  void TearDown() override
  {
    // Installing null empties a slot and hands back what was there; deleting a null result does
    // nothing. The slots are emptied before the format is set again, because a change of format
    // builds the tables of whatever is still loaded.
    for (int16 i = 0; i < MAXIMUM_COLLECTIONS; ++i)
      delete install_collection(i, nullptr);
    set_color_table_installers(nullptr, nullptr);
    set_world_pixel_format(16, 16);
  }
  // The slot takes ownership of c, and the collection it held before is deleted. Pointers into
  // that earlier collection are dead afterwards.
  void install(int16 slot, shape_collection* c) { delete install_collection(slot, c); }

  // A list of white and the given colours.
  int16 list_of(collection_color* list, const std::vector<collection_color>& colors)
  {
    // Resetting leaves white as entry 0 and a count of 1, so colors[i] lands at list[i + 1]. The
    // colours are stored directly instead of through find_or_add_color, so equal ones would not be
    // merged.
    int16 count = 0;
    reset_color_list(list, count);
    for (const collection_color& c : colors)
      list[count++] = c;
    return count;
  }
};

// Behind white these become entries 1 to 6 and form the runs (0, 3), (3, 1) and (4, 3).
// Self-luminous colours are entry 3, a run by itself, and entry 5, in the middle of a run, so the
// 8-bit formula meets both cases.
const std::vector<collection_color> SAMPLE = {
    color(0, 0, 0xFF00, 0x8000, 0x0000), color(0, 0, 0x8000, 0x4000, 0x1000), color(0x80, 0, 0x7000, 0x7000, 0x7000),
    color(0, 0, 0xFFFF, 0xFFFF, 0x0000), color(0x80, 0, 0x1234, 0xABCD, 0x5678), color(0, 0, 0x0100, 0x0200, 0x0300)};

TEST_F(Shading, ParametersOfEachDepth)
{
  // In each row the count is 1 << shift and a table is 256 entries of the pixel size, for example
  // 256 * 2 = 512 bytes at 16 bits.
  const struct {
    int16 depth, count, shift;
    int32 bytes;
  } cases[] = {{8, 32, 5, 256}, {16, 64, 6, 512}, {32, 256, 8, 1024}};
  for (const auto& k : cases) {
    set_world_pixel_format(k.depth, k.depth);
    EXPECT_EQ(k.count, shading_table_count) << k.depth;
    EXPECT_EQ(k.shift, shading_shift) << k.depth;
    EXPECT_EQ(k.bytes, shading_table_bytes) << k.depth;
    EXPECT_EQ(k.count * k.bytes, shading_table_set_size) << k.depth;
    EXPECT_EQ(k.depth, current_world_pixel_format().bit_depth);
  }
  EXPECT_DEATH(set_world_pixel_format(24, 24), "Assertion failed");
}

TEST_F(Shading, TheColourList)
{
  collection_color list[MAXIMUM_LIST_COLORS];
  int16 count = 0;
  reset_color_list(list, count);
  ASSERT_EQ(1, count);
  EXPECT_EQ(0xFFFF, list[0].red);
  EXPECT_EQ(0xFFFF, list[0].blue);

  // The search passes over entry 0, so a collection's own white gets an entry of its own.
  EXPECT_EQ(1, find_or_add_color(color(0, 7, 0xFFFF, 0xFFFF, 0xFFFF), list, count)) << "white is added past entry 0";
  EXPECT_EQ(2, find_or_add_color(color(0, 8, 10, 20, 30), list, count));
  EXPECT_EQ(3, count);
  // Equality looks at the three components only. The entry's flags are replaced by the newcomer's
  // while its value, 8, stays.
  EXPECT_EQ(2, find_or_add_color(color(0x80, 9, 10, 20, 30), list, count)) << "an equal colour is not added again";
  EXPECT_EQ(3, count);
  EXPECT_EQ(0x80, list[2].flags) << "the entry takes the colour's flags";
  EXPECT_EQ(8, list[2].value);

  // A full list gives the nearest entry, the first of equally near ones.
  while (count < MAXIMUM_LIST_COLORS)
    find_or_add_color(color(0, 0, uint16(200 * count), 0, 0), list, count);
  EXPECT_EQ(MAXIMUM_LIST_COLORS, count);
  EXPECT_EQ(50, find_or_add_color(color(0, 0, 10099, 0, 0), list, count));
  EXPECT_EQ(50, find_or_add_color(color(0, 0, 10100, 0, 0), list, count)) << "between 50 and 51: the first";
  EXPECT_EQ(51, find_or_add_color(color(0, 0, 10101, 0, 0), list, count));
  EXPECT_EQ(MAXIMUM_LIST_COLORS, count);
}

TEST_F(Shading, RunsOfColoursThatDoNotBrighten)
{
  collection_color list[MAXIMUM_LIST_COLORS];
  // With white in front the sums are 196605, 100, 50, 200, 200, 10, 11. Only 200 after 50 and 11
  // after 10 are rises, so new runs start at 3 and 6.
  const int16 count = list_of(list, {color(0, 0, 100, 0, 0), color(0, 0, 50, 0, 0), color(0, 0, 200, 0, 0),
                                     color(0, 0, 0, 200, 0), color(0, 0, 10, 0, 0), color(0, 0, 11, 0, 0)});
  std::vector<std::pair<int, int>> runs;
  // Start and length carry the position from one call to the next, and zero in both begins the
  // walk.
  int16 start = 0, length = 0;
  while (next_color_run(list, count, start, length))
    runs.push_back({start, length});
  EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 3}, {3, 3}, {6, 1}}), runs) << "an equal brightness goes on a run";
  EXPECT_EQ(runs_of(list, count), runs);
}

TEST_F(Shading, SixteenAndThirtyTwoBitSetsAgainstTheFormula)
{
  collection_color list[MAXIMUM_LIST_COLORS];
  const int16 count = list_of(list, SAMPLE);
  uint8 remap[256];
  for (int i = 0; i < 256; ++i)
    remap[i] = uint8(i);
  // Each of these two crosses between the kinds of colour: entry 1 is normal and goes to
  // self-luminous entry 5, while self-luminous entry 3 goes to normal entry 2. The test fails if a
  // builder takes the components from the remapped entry but the flag from the original one.
  remap[1] = 5;
  remap[3] = 2;
  for (int16 depth : {16, 32}) {
    set_world_pixel_format(depth, depth);
    const int32 n = shading_table_count;
    // Words of 32 bits give storage that suits both depths; the 16-bit set is read through a cast.
    // The filler makes entries that were never written visible.
    std::vector<uint32> set(size_t(shading_table_set_size) / 4, 0xDEADBEEF);
    for (bool remapped : {false, true}) {
      SCOPED_TRACE(testing::Message() << depth << (remapped ? " remapped" : ""));
      if (depth == 16)
        build_shading_tables16(list, count, reinterpret_cast<uint16*>(set.data()), remapped ? remap : nullptr);
      else
        build_shading_tables32(list, count, set.data(), remapped ? remap : nullptr);
      for (int32 k = 0; k < n; ++k)
        for (int16 i = 0; i < count; ++i) {
          const collection_color& e = list[remapped ? remap[i] : i];
          // A normal colour runs from black to full over the levels. A self-luminous one covers
          // only the upper half: with n = 64, level 0 gives 32 and level 63 gives 32 + 31 = 63, so
          // both kinds end at full brightness.
          const int32 l = (e.flags & 0x80) ? n / 2 + k / 2 : k;
          const int32 r = e.red * l / (n - 1), g = e.green * l / (n - 1), b = e.blue * l / (n - 1);
          const uint32 got = depth == 16 ? reinterpret_cast<uint16*>(set.data())[k * 256 + i] : set[size_t(k * 256 + i)];
          ASSERT_EQ(depth == 16 ? uint32(pixel565(r, g, b)) : pixel888(r, g, b), got) << "level " << k << " entry " << i;
        }
      const uint32 first_unused =
          depth == 16 ? reinterpret_cast<uint16*>(set.data())[count] : set[size_t(count)];
      EXPECT_EQ(0u, first_unused) << "the first table is cleared";
    }
    // The darkest table: black for a normal colour, half bright for a self-luminous one.
    if (depth == 16) {
      // The loop above ended with the remapped set, so the plain one is built again. Entry 3 is
      // SAMPLE[2], self-luminous: 0x7000 * 32 / 63 is 14563, which gives the pixel 0x39C7.
      build_shading_tables16(list, count, reinterpret_cast<uint16*>(set.data()), nullptr);
      const uint16* t = reinterpret_cast<uint16*>(set.data());
      EXPECT_EQ(0, t[1]);
      EXPECT_EQ(pixel565(0x7000 * 32 / 63, 0x7000 * 32 / 63, 0x7000 * 32 / 63), t[3]);
      EXPECT_NE(0, t[3]);
    }
  }
}

TEST_F(Shading, EightBitSetsAndTintsAgainstTheFormula)
{
  set_world_pixel_format(8, 8);
  collection_color list[MAXIMUM_LIST_COLORS];
  const int16 count = list_of(list, SAMPLE);
  const int32 n = shading_table_count;
  std::vector<uint8> set(size_t(shading_table_set_size), 0xAA);
  build_shading_tables8(list, count, set.data());
  // At 8 bits a table entry is a list index, and a colour is darkened by moving it further along
  // its run. Here k counts the darkening, so k = 0 is the last table of the set and k = n - 1 the
  // first. In run (4, 3) at k = 16, entry 4 moves (3 + 1 - 0) * 16 / 31 = 2 places to entry 6; at
  // k = 24 it moves 3, past the end of the run, and becomes 18.
  for (const auto& run : runs_of(list, count))
    for (int i = 0; i < run.second; ++i) {
      const int s = run.first, length = run.second;
      const bool luminous = (list[s + i].flags & 0x80) != 0;
      for (int32 k = 0; k < n; ++k) {
        // Half the steps for a self-luminous colour: entry 5 moves at most (3 + 1 - 1) * 15 / 31 =
        // 1 place, to entry 6, and so stays in its run even in the darkest table.
        const int32 l = luminous ? k / 2 : k;
        const int32 v = (length + (s != 0 ? 1 : 0) - i) * l / (n - 1);
        const int expected = i + v < length ? s + i + v : 18;
        ASSERT_EQ(expected, set[size_t((n - 1 - k) * 256 + s + i)]) << "level " << k << " entry " << s + i;
      }
    }
  for (int16 i = 0; i < count; ++i) {
    if (!(list[i].flags & 0x80)) {
      EXPECT_EQ(18, set[size_t(i)]) << "the darkest table sends colour " << i << " to 18";
    }
  }
  EXPECT_EQ(18, set[size_t(count)]) << "the first table starts at 18";

  for (int16 tint = 0; tint < NUMBER_OF_TINT_COLORS; ++tint) {
    uint8 table[256];
    memset(table, 0xAA, sizeof table);
    build_tint_table8(list, count, table, tint);
    const tint_color_range& range = tint_color_ranges8[tint];
    for (const auto& run : runs_of(list, count))
      for (int i = 0; i < run.second; ++i) {
        // Each run is spread over the tint's range. The first run is spread over one step more, so
        // only there can v reach range.count and give 18; in the others i < length keeps v below
        // it.
        const int v = (range.count + (run.first == 0 ? 1 : 0)) * i / run.second;
        EXPECT_EQ(v < range.count ? range.first + v : 18, table[run.first + i]) << tint << " " << run.first + i;
      }
    // The builder writes only the entries of the list; what follows keeps the filler.
    EXPECT_EQ(0xAA, table[count]);
  }
}

TEST_F(Shading, TintTablesOfDisplayPixels)
{
  collection_color list[MAXIMUM_LIST_COLORS];
  const int16 count = list_of(list, SAMPLE);
  for (int16 depth : {16, 32}) {
    set_world_pixel_format(depth, depth);
    for (int16 tint = 0; tint < NUMBER_OF_TINT_COLORS; ++tint) {
      uint32 table[256];
      memset(table, 0xAA, sizeof table);
      build_tint_table_pixels(list, count, table, tint);
      const rgb_color& t = tint_colors[tint];
      for (int16 k = 0; k < count; ++k) {
        // The sum and the products are 64-bit, since 65535 * 65535 does not fit in 32 bits. White
        // has grey 65535 and so becomes the tint colour itself.
        const int64_t grey = (int64_t(list[k].red) + list[k].green + list[k].blue) / 3;
        const int32 r = int32(grey * t.red / 65535), g = int32(grey * t.green / 65535), b = int32(grey * t.blue / 65535);
        const uint32 got = depth == 16 ? reinterpret_cast<uint16*>(table)[k] : table[k];
        EXPECT_EQ(depth == 16 ? uint32(pixel565(r, g, b)) : pixel888(r, g, b), got) << depth << " " << tint << " " << k;
      }
    }
  }
}

TEST_F(Shading, ComponentTablesOfEachDepth)
{
  set_world_pixel_format(16, 16);
  const uint16* t16 = static_cast<const uint16*>(global_shading_table());
  ASSERT_NE(nullptr, t16);
  for (int32 k : {0, 1, 31, 63})
    for (int32 j : {0, 1, 17, 31}) {
      // A level holds 96 entries, 32 for each component, already shifted into place. Green is a
      // 5-bit value in a 6-bit field, hence the shift by 6 where blue starts at bit 0. For j = 31
      // at level 31, v is 961 / 63 = 15.
      const int32 v = j * k / 63;
      EXPECT_EQ(v << 11, t16[k * 96 + j]) << "red " << k << " " << j;
      EXPECT_EQ(v << 6, t16[k * 96 + 32 + j]) << "green " << k << " " << j;
      EXPECT_EQ(v, t16[k * 96 + 64 + j]) << "blue " << k << " " << j;
    }
  set_world_pixel_format(32, 32);
  const uint32* t32 = static_cast<const uint32*>(global_shading_table());
  ASSERT_NE(nullptr, t32);
  for (int32 k : {0, 1, 128, 255})
    for (int32 j : {0, 1, 200, 255}) {
      // The same layout with 256 entries a component, 768 a level.
      const uint32 v = uint32(j * k / 255);
      EXPECT_EQ(v << 16, t32[k * 768 + j]);
      EXPECT_EQ(v << 8, t32[k * 768 + 256 + j]);
      EXPECT_EQ(v, t32[k * 768 + 512 + j]);
    }

  // At 8 bits, the first set of the highest collection with tables.
  set_world_pixel_format(8, 8);
  EXPECT_EQ(nullptr, global_shading_table()) << "no collection has tables";
  install(3, collection_of({table_of({SAMPLE[0]})}, {3}));
  install(9, collection_of({table_of({SAMPLE[1]})}, {3}));
  // Slot 12 is the highest one loaded but gets no tables, so the choice has to pass it over and
  // fall on slot 9.
  install(12, new shape_collection()); // no bitmaps: no tables
  build_collection_color_tables();
  EXPECT_EQ(collection_shading_tables(9, 0), global_shading_table());
}

TEST_F(Shading, CollectionTablesAtSixteenBits)
{
  // Slot 2 tints red; two colour tables; pixels name colours 3..5 by their
  // values 40..42, and 99 names none.
  const std::vector<collection_color> primary = table_of({color(0, 40, 0xF000, 0x1000, 0x1000),
                                                          color(0, 41, 0x1000, 0xF000, 0x1000),
                                                          color(0x80, 42, 0x1000, 0x1000, 0xF000)});
  const std::vector<collection_color> alternate = table_of({color(0, 40, 0x2000, 0x2000, 0x2000),
                                                            color(0, 41, 0x3000, 0x3000, 0x3000),
                                                            color(0, 42, 0x4000, 0x4000, 0x4000)});
  // The list becomes white and then the three named colours, so the values 40, 41, 42 turn into
  // indexes 1, 2, 3. Pixel 99 matches no colour and turns into 0.
  install(2, collection_of({primary, alternate}, {40, 41, 42, 99}));
  install(0, collection_of({table_of({color(0, 50, 0x8000, 0x8000, 0x8000)})}, {50}));
  build_collection_color_tables();

  shape_collection* c = collection_definition(2);
  EXPECT_EQ((std::vector<uint8>{1, 2, 3, 0}), c->bitmaps[0].pixels) << "pixels become list indexes";
  EXPECT_EQ(1, c->colors[3].value);
  EXPECT_EQ(3, c->colors[5].value);
  EXPECT_EQ(40, c->colors[6 + 3].value) << "the alternate table's values stay";

  uint8* set0 = static_cast<uint8*>(collection_shading_tables(2, 0));
  uint8* set1 = static_cast<uint8*>(collection_shading_tables(2, 1));
  uint8* tint = static_cast<uint8*>(collection_tint_table(2, 0));
  ASSERT_NE(nullptr, set0);
  // A collection's tables lie in one block: a shading set for each colour table in order, then the
  // tint table. A set number past the colour tables gives null rather than the tint table behind
  // them.
  EXPECT_EQ(set0 + shading_table_set_size, set1);
  EXPECT_EQ(set0 + 2 * shading_table_set_size, tint);
  EXPECT_EQ(nullptr, collection_shading_tables(2, 2));
  EXPECT_EQ(nullptr, collection_tint_table(2, 1));

  // The last of the 64 tables is the brightest. The offset counts 16-bit pixels, not bytes.
  const uint16* bright0 = reinterpret_cast<uint16*>(set0) + 63 * 256;
  const uint16* bright1 = reinterpret_cast<uint16*>(set1) + 63 * 256;
  EXPECT_EQ(pixel565(0xF000, 0x1000, 0x1000), bright0[1]);
  // Pixels carry indexes made from table 0, so the second set is looked up with the same indexes
  // and leads each to the colour at the same place in table 1.
  EXPECT_EQ(pixel565(0x2000, 0x2000, 0x2000), bright1[1]) << "the alternate set shows table 1's colour";
  EXPECT_EQ(pixel565(0x4000, 0x4000, 0x4000), bright1[3]);
  EXPECT_NE(0, reinterpret_cast<uint16*>(set0)[3]) << "self-luminous in table 0";
  EXPECT_EQ(0, reinterpret_cast<uint16*>(set1)[3]) << "the colour shown is not self-luminous";
  const uint16* red = reinterpret_cast<uint16*>(tint);
  // The grey is 23210. The red tint keeps it as the red component and brings green and blue to 0.
  const int32 grey = (0x1000 + 0xF000 + 0x1000) / 3;
  EXPECT_EQ(pixel565(grey, 0, 0), red[2]);

  // Slot 0's tint colour is none: its tint table stays unwritten.
  const uint8* none = static_cast<uint8*>(collection_tint_table(0, 0));
  ASSERT_NE(nullptr, none);
  for (int32 i = 0; i < shading_table_bytes; ++i)
    ASSERT_EQ(0, none[i]) << i;

  // Each collection has its own list at 16 bits.
  EXPECT_EQ(1, collection_definition(0)->colors[3].value);
  EXPECT_EQ(1, collection_definition(0)->bitmaps[0].pixels[0]);
  // One build installs the world's table once, however many collections are loaded.
  ASSERT_EQ(1u, world_installs.size());
  EXPECT_TRUE(interface_installs.empty()) << "the interface is 16 bits too";
}

TEST_F(Shading, TablesAreBuiltAgainFromTheCurrentPixels)
{
  install(2, collection_of({table_of({color(0, 40, 0xF000, 0x1000, 0x1000), color(0, 41, 0x1000, 0xF000, 0x1000)})},
                           {41, 40}));
  build_collection_color_tables();
  // The first build turned the pixels into list indexes and the values of table 0 with them. If
  // the values had stayed 40 and 41, this second build would find no colour for pixels 2 and 1.
  build_collection_color_tables();
  EXPECT_EQ((std::vector<uint8>{2, 1}), collection_definition(2)->bitmaps[0].pixels) << "pixels and values agree";
  // A change of layout builds the tables of what is loaded again.
  SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 16, 0x7C00, 0x03E0, 0x001F, 0);
  ASSERT_NE(nullptr, s);
  set_world_pixel_format(16, 16, s->format);
  SDL_FreeSurface(s);
  // The set is fetched after the change of format, because the tables have been built again by
  // then.
  const uint16* bright = static_cast<uint16*>(collection_shading_tables(2, 0)) + 63 * 256;
  EXPECT_EQ(0x7FFF, bright[0]) << "white in 5-5-5";
  EXPECT_EQ((0xF0 >> 3) << 10 | (0x10 >> 3) << 5 | (0x10 >> 3), bright[1]);
  EXPECT_EQ((std::vector<uint8>{2, 1}), collection_definition(2)->bitmaps[0].pixels);
}

TEST_F(Shading, TypeThreeCollectionsGetEightBitSets)
{
  // The world is still at 16 bits here, but a collection of type 3 gets one byte an entry. Its set
  // has the 64 levels of the current depth, not the 32 of an 8-bit world.
  install(4, collection_of({table_of({color(0, 40, 0xF000, 0x1000, 0x1000)})}, {40}, 3));
  build_collection_color_tables();
  const uint8* set = static_cast<uint8*>(collection_shading_tables(4, 0));
  ASSERT_NE(nullptr, set);
  collection_color list[MAXIMUM_LIST_COLORS];
  const int16 count = list_of(list, {color(0, 1, 0xF000, 0x1000, 0x1000)});
  std::vector<uint8> expected(size_t(shading_table_count) * 256);
  build_shading_tables8(list, count, expected.data());
  for (int32 k = 0; k < shading_table_count; ++k)
    for (int16 i = 0; i < count; ++i)
      ASSERT_EQ(expected[size_t(k * 256 + i)], set[k * 256 + i]) << k << " " << i;
  EXPECT_EQ(18, set[count]);
}

TEST_F(Shading, EightBitCollectionsShareOnePalette)
{
  set_world_pixel_format(8, 8);
  // Slots 1 and 6 name this grey by different values, 60 and 71. Its components are equal, so it
  // must take a single place in the shared list: white 0, red 1, grey 2, green 3.
  const collection_color shared = color(0, 60, 0x8000, 0x8000, 0x8000);
  install(1, collection_of({table_of({color(0, 40, 0xF000, 0, 0), shared})}, {40, 60}));
  install(6, collection_of({table_of({color(0, 70, 0, 0xF000, 0), color(0, 71, 0x8000, 0x8000, 0x8000)})},
                           {71, 70}));
  build_collection_color_tables();
  ASSERT_EQ(1u, world_installs.size());
  // This refers into world_installs. The next build adds another table there and may move the
  // vector's contents, so the checks on palette come before it.
  const color_table& palette = world_installs[0];
  EXPECT_EQ(256, palette.color_count);
  EXPECT_EQ(0xFFFF, palette.colors[0].red);
  EXPECT_EQ(0xF000, palette.colors[1].red);
  EXPECT_EQ(0x8000, palette.colors[2].red);
  EXPECT_EQ(0xF000, palette.colors[3].green) << "the second collection's new colour follows";
  EXPECT_EQ(0, palette.colors[4].red + palette.colors[4].green + palette.colors[4].blue) << "black past the list";
  EXPECT_EQ((std::vector<uint8>{1, 2}), collection_definition(1)->bitmaps[0].pixels);
  EXPECT_EQ((std::vector<uint8>{2, 3}), collection_definition(6)->bitmaps[0].pixels) << "the shared colour's index";
  EXPECT_EQ(0, memcmp(&palette, &installed_world_colors(), sizeof palette));

  // Colour table 1 at 8 bits: table 0's set through the remap.
  install(6, collection_of({table_of({color(0, 70, 0, 0xF000, 0)}), table_of({color(0, 70, 0, 0, 0xF000)})}, {70}));
  build_collection_color_tables();
  const uint8* set0 = static_cast<uint8*>(collection_shading_tables(6, 0));
  const uint8* set1 = static_cast<uint8*>(collection_shading_tables(6, 1));
  ASSERT_NE(nullptr, set1);
  const uint8 green = collection_definition(6)->colors[3].value;
  const uint8 blue = uint8(green + 1);
  EXPECT_EQ(green, set0[31 * 256 + green]);
  EXPECT_EQ(blue, set1[31 * 256 + green]) << "the brightest level shows the alternate colour";
}

TEST_F(Shading, TheInterfaceGetsTheFirstCollectionsColoursAtEightBits)
{
  // The world is at 16 bits and the interface at 8. Only the interface needs a palette from the
  // collections here, and it starts with white, so the red of slot 0 is its entry 1.
  set_world_pixel_format(16, 8);
  install(0, collection_of({table_of({color(0, 40, 0xF000, 0, 0)})}, {40}));
  build_collection_color_tables();
  ASSERT_EQ(1u, interface_installs.size());
  EXPECT_EQ(0xF000, interface_installs[0].colors[1].red);
  EXPECT_EQ(1u, world_installs.size());
}

TEST_F(Shading, TheRenderersLookUp)
{
  shape_collection* c = collection_of({table_of({SAMPLE[0]}), table_of({SAMPLE[1]})}, {3});
  low_level_shape_record missing_bitmap = low_level_shape_record();
  missing_bitmap.bitmap_index = 7;
  c->low_level_shapes.push_back(missing_bitmap);
  install(5, c);
  bitmap_record* bitmap = nullptr;
  // A pointer that is not null to begin with shows that the look-up writes null itself.
  void* tables = reinterpret_cast<void*>(1);
  shape_bitmap_and_shading(5, 0, &bitmap, &tables, _shading_normal);
  EXPECT_EQ(nullptr, bitmap) << "no tables built yet";
  EXPECT_EQ(nullptr, tables);

  build_collection_color_tables();
  const struct {
    int16 code, frame, mode;
    bool found;
    void* tables;
  } cases[] = {
      {5, 0, _shading_normal, true, collection_shading_tables(5, 0)},
      {5 | 1 << 5, 0, _shading_normal, true, collection_shading_tables(5, 1)},
      {5 | 5 << 5, 0, _shading_normal, true, collection_shading_tables(5, 0)}, // beyond the count: table 0
      {5 | 1 << 5, 0, _shading_infravision, true, collection_tint_table(5, 0)},
      {5, 1, _shading_normal, false, nullptr}, // its bitmap does not exist
      {5, 2, _shading_normal, false, nullptr}, // no such frame
      {5, -1, _shading_normal, false, nullptr},
      {6, 0, _shading_normal, false, nullptr}, // not loaded
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.code << " " << k.frame << " " << k.mode);
    shape_bitmap_and_shading(k.code, k.frame, &bitmap, &tables, k.mode);
    EXPECT_EQ(k.found ? &c->bitmaps[0] : nullptr, bitmap);
    EXPECT_EQ(k.tables, tables);
  }
  // If set 1 were null, the second row would compare null with null and prove nothing.
  ASSERT_NE(nullptr, collection_shading_tables(5, 1));
  bitmap = nullptr;
  shape_bitmap_and_shading(5, 0, &bitmap, nullptr, _shading_normal);
  EXPECT_EQ(&c->bitmaps[0], bitmap) << "the tables may be left out";
  EXPECT_DEATH(shape_bitmap_and_shading(5, 0, &bitmap, &tables, 2), "Assertion failed: false");
  // The code 255 splits into collection 31 and colour table 7.
  EXPECT_DEATH(shape_bitmap_and_shading(255, 255, &bitmap, &tables, 0), "Assertion failed: !\\(clut_index");
}

// The "infravision" element.
class Infravision : public ::testing::Test {
protected:
  void SetUp() override { root.attach_child(infravision_parser_tree()); }
  // The parser writes to global tables that the shading tests also read, so each test must leave
  // the defaults behind.
  void TearDown() override { root.reset_descendant_values(); }
  // Parses with a fresh block and keeps its interpretation errors in place of those of the call
  // before. The result is true only if parsing succeeded without any such error.
  bool parse(const std::string& text)
  {
    RecordingDataBlock block;
    const bool ok = parse_block(block, &root, text);
    errors = block.interpret_errors;
    return ok && errors.empty();
  }
  XML_ElementParser root{""};
  std::vector<std::string> errors;
};

TEST_F(Infravision, ColoursAndAssignmentsAndTheirReset)
{
  EXPECT_TRUE(parse("<infravision><color index=\"2\" red=\"1\" green=\"0.5\" blue=\"0\"/>"
                    "<assign coll=\"5\" color=\"3\"/><assign coll=\"31\" color=\"1\"/></infravision>"));
  EXPECT_EQ(65535, tint_colors[2].red);
  // 0.5 * 65535 is 32767.5, which is rounded up.
  EXPECT_EQ(32768, tint_colors[2].green);
  EXPECT_EQ(0, tint_colors[2].blue);
  EXPECT_EQ(3, collection_tint_color[5]);
  EXPECT_EQ(1, collection_tint_color[31]);
  // A later element overrides an earlier assignment without a reset in between.
  EXPECT_TRUE(parse("<infravision><assign coll=\"5\" color=\"1\"/></infravision>"));
  EXPECT_EQ(1, collection_tint_color[5]);

  const char* refused[] = {
      "<infravision index=\"1\"/>",
      "<infravision><assign coll=\"5\"/></infravision>",
      "<infravision><assign color=\"1\"/></infravision>",
      "<infravision><assign coll=\"32\" color=\"1\"/></infravision>",
      "<infravision><assign coll=\"-1\" color=\"1\"/></infravision>",
      "<infravision><assign coll=\"3\" color=\"4\"/></infravision>",
      "<infravision><color index=\"4\" red=\"1\" green=\"1\" blue=\"1\"/></infravision>",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    parse(text);
    EXPECT_FALSE(errors.empty());
  }
  // A refused value counts as not given, so a bad attribute yields two errors: its own and then
  // the one for the missing attribute.
  const struct {
    const char* text;
    std::vector<std::string> reasons;
  } assign_rows[] = {
      {"<infravision><assign coll=\"5\"/></infravision>", {"attributes missing"}},
      {"<infravision><assign coll=\"32\" color=\"1\"/></infravision>", {"out of range", "attributes missing"}},
      {"<infravision><assign coll=\"x\" color=\"1\"/></infravision>", {"bad numerical value", "attributes missing"}},
      {"<infravision><assign coll=\"5\" color=\"4\"/></infravision>", {"out of range", "attributes missing"}},
  };
  for (const auto& row : assign_rows) {
    SCOPED_TRACE(row.text);
    parse(row.text);
    std::vector<std::string> reasons;
    for (const std::string& error : errors)
      reasons.push_back(error.substr(error.rfind(": ") + 2));
    EXPECT_EQ(row.reasons, reasons);
  }
  // Collection 5 still has the 1 from the second parse, and collection 3 its default of 0.
  EXPECT_EQ(1, collection_tint_color[5]) << "refusals change nothing";
  EXPECT_EQ(0, collection_tint_color[3]);
  // An unknown attribute is reported; the assignment it goes with stands.
  parse("<infravision><assign coll=\"3\" color=\"1\" tint=\"2\"/></infravision>");
  EXPECT_EQ(1u, errors.size());
  EXPECT_EQ(1, collection_tint_color[3]);

  root.reset_descendant_values();
  EXPECT_EQ(0, tint_colors[2].red);
  EXPECT_EQ(65535, tint_colors[2].blue);
  EXPECT_EQ(3, collection_tint_color[1]);
  EXPECT_EQ(0, collection_tint_color[5]);
  EXPECT_EQ(0, collection_tint_color[31]);
  // A tint colour of -1 means none, which is why the tint table of slot 0 stays unwritten.
  EXPECT_EQ(-1, collection_tint_color[0]);
}

} // namespace
