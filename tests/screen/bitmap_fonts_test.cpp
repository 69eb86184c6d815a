// Bitmap fonts opened from Fonts files: sharing by family and size, the
// strike unpacked to bytes, the advances, and damaged resources refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "Packing.h"
#include "csalerts.h"
#include "font_fixtures.h"
#include "font_records.h"
#include "fonts_writer.h"
#include "sdl_fonts.h"
#include "wad_writer.h"

using scenario::resource_plan;

namespace {

typedef std::vector<uint8> bytes;

// The number serves twice: as the resource's own ID and as the family ID written inside its data.
// A test of a family therefore opens fonts by the same number it passes here.
resource_plan family_resource(int16 id, const std::vector<int16>& sizes)
{
  return {scenario::tag_code("FOND"), id, scenario::font_family_bytes(id, sizes)};
}

// The resource ID is worked out from family and size, and the loader has to arrive at the same
// one; a message checked below shows 30312 for family 303 at size 12. Passing "FONT" as the type
// stores the strike under the older type instead.
resource_plan strike_resource(int16 family, int16 size, const bytes& data, const char* type = "NFNT")
{
  return {scenario::tag_code(type), scenario::font_strike_id(family, size), data};
}

// Overwrites two bytes in place, high byte first. The value is cut to 16 bits, so a negative one
// goes in as two's complement: -9 becomes FFF7 in hex. Both bytes must already exist in the
// vector.
void set16(bytes& b, size_t at, int value)
{
  uint8* p = &b[at];
  pack_be_uint16(p, uint16(value));
}

// Where the parts of the sample strike of that size lie.
font_strike_extent extent_of(const bytes& strike)
{
  stored_font_strike_header header;
  unpack_records(stored_font_strike_header_layout, strike.data(), &header, 1);
  font_strike_extent extent;
  // The function returns a value, so gtest's ASSERT macros, which return from the function, cannot
  // be used here. A failure is recorded and the caller goes on.
  EXPECT_TRUE(font_strike_extent_of(header, extent));
  return extent;
}

} // namespace

TEST(BitmapFonts, OneRecordPerFamilyAndSizeWhateverTheStyle)
{
  fontfx::fonts_directory fonts({family_resource(300, {9, 12}), strike_resource(300, 9, scenario::font_strike_bytes(9)),
                                 strike_resource(300, 12, scenario::font_strike_bytes(12))});
  // The cache is shared by the whole program and may hold fonts of other tests, so the counts
  // below are compared with this starting value, not with 0.
  const size_t before = loaded_bitmap_font_count();
  sdl_font_info* plain = open_bitmap_font({300, styleNormal, 9});
  ASSERT_NE(plain, nullptr);
  // Style is no part of the key: bold italic gets the very record opened as plain, with one more
  // reference. Size is part of it, so 12 below gets a record of its own.
  sdl_font_info* bold = open_bitmap_font({300, styleBold | styleItalic, 9});
  EXPECT_EQ(plain, bold);
  EXPECT_EQ(2, plain->reference_count);
  sdl_font_info* bigger = open_bitmap_font({300, styleNormal, 12});
  ASSERT_NE(bigger, nullptr);
  EXPECT_NE(plain, bigger);
  EXPECT_EQ(before + 2, loaded_bitmap_font_count());

  // Both pointers name one record, so this release takes its count from 2 to 1 and the record
  // stays cached. After the second release the pointer is not read again; only the number of
  // loaded fonts is looked at.
  release_bitmap_font(bold);
  EXPECT_EQ(1, plain->reference_count) << "one holder left";
  EXPECT_EQ(before + 2, loaded_bitmap_font_count());
  release_bitmap_font(plain);
  release_bitmap_font(bigger);
  EXPECT_EQ(before, loaded_bitmap_font_count());

  // Opened again after the last release: a new record with one holder.
  sdl_font_info* again = open_bitmap_font({300, styleNormal, 9});
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(1, again->reference_count);
  release_bitmap_font(again);

  // A record the cache never held is left alone.
  sdl_font_info stranger;
  // A release that merely counted down would leave 0 here. The 1 that stays shows that the record
  // is first looked for in the cache.
  stranger.reference_count = 1;
  release_bitmap_font(&stranger);
  EXPECT_EQ(1, stranger.reference_count);
}

TEST(BitmapFonts, TheStrikeIsUnpackedOneBytePerPixel)
{
  fontfx::fonts_directory fonts({family_resource(301, {9}), strike_resource(301, 9, scenario::font_strike_bytes(9))});
  sdl_font_info* font = open_bitmap_font({301, styleNormal, 9});
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(32, font->first_character);
  EXPECT_EQ(126, font->last_character);
  EXPECT_EQ(9, font->rectangle_height);
  EXPECT_EQ(7, font->ascent);
  EXPECT_EQ(2, font->descent);
  EXPECT_EQ(1, font->leading);
  // 95 glyphs and the missing glyph, 5 columns each, in 30 row words.
  EXPECT_EQ(30 * 16, font->bytes_per_row);
  // 96 glyphs of 5 columns make 480 columns, which 30 words of 16 bits hold exactly. Unpacked, a
  // row is 480 bytes and 9 rows are 4320. This has to stop the test on failure, because the row
  // reader below indexes into these pixels.
  ASSERT_EQ(size_t(9 * 30 * 16), font->pixels.size());
  // 97 locations: the characters, the missing glyph and the end.
  EXPECT_EQ(0, font->location_table[0]);
  // A location is the column where a glyph starts: 'A' is code 65, entry 33, so column 165. Entry
  // 96 closes the table at column 480, the end of the row.
  EXPECT_EQ(5 * ('A' - 32), font->location_table['A' - 32]);
  EXPECT_EQ(5 * 96, font->location_table[96]);

  // 'A': a rounded top, a bar across its fifth row, nothing below the baseline.
  const int a = font->location_table['A' - 32];
  // Reads five bytes of one row from the column of 'A'. For row 4 these are bytes 4 * 480 + 165 =
  // 2085 to 2089. A pixel must be 0 or 255, so a strike bit copied as 1 would fail here too.
  auto row = [&](int r) {
    std::string text;
    for (int c = 0; c < 5; ++c) {
      const uint8 p = font->pixels[size_t(r) * size_t(font->bytes_per_row) + size_t(a + c)];
      EXPECT_TRUE(p == 0 || p == 255);
      text += p ? '#' : '.';
    }
    return text;
  };
  EXPECT_EQ(".###.", row(0));
  EXPECT_EQ("#...#", row(1));
  EXPECT_EQ("#####", row(4));
  EXPECT_EQ("#...#", row(6));
  // With an ascent of 7, rows 0 to 6 lie above the baseline and row 7 is the first of the two
  // descent rows.
  EXPECT_EQ(".....", row(7));
  release_bitmap_font(font);
}

TEST(BitmapFonts, AdvancesWithBoldAndTheMissingCharacter)
{
  // '#' (code 35) is marked missing: it takes the missing glyph's advance.
  bytes strike = scenario::font_strike_bytes(9);
  // The offsets come from the header, which the two changes below leave alone, so they stay right
  // for the altered strike.
  const font_strike_extent extent = extent_of(strike);
  // A character has two bytes in the width table and its advance is the second of them. '#' is
  // entry 3, so the byte changed is 7 past the table's start; the missing glyph, entry 95, has its
  // advance at 191.
  strike[extent.width_offset + 2 * ('#' - 32) + 1] = 255;
  strike[extent.width_offset + 2 * 95 + 1] = 4; // the missing glyph's width
  fontfx::fonts_directory fonts({family_resource(302, {9}), strike_resource(302, 9, strike)});
  sdl_font_info* font = open_bitmap_font({302, styleNormal, 9});
  ASSERT_NE(font, nullptr);

  // Bold adds one pixel to the advance, while italic and underline add none. '#' falls back to the
  // 4 given to the missing glyph. Codes outside 32 to 126 do not fall back: they advance by 0, and
  // bold does not turn that into 1, as 127 shows.
  const struct {
    uint8 character;
    uint16 style;
    int advance;
  } cases[] = {
      {'A', styleNormal, 6}, {'A', styleBold, 7}, {'A', styleItalic | styleUnderline, 6},
      {'#', styleNormal, 4}, {' ', styleNormal, 6}, {'~', styleNormal, 6},
      {31, styleNormal, 0},  {127, styleBold, 0},   {200, styleNormal, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.advance, glyph_advance(c.character, font, c.style)) << int(c.character) << " style " << c.style;
  EXPECT_EQ(0, glyph_advance('A', nullptr, styleNormal));
  release_bitmap_font(font);
}

TEST(BitmapFonts, AMissingFamilySizeOrStrikeGivesNoFont)
{
  fontfx::fonts_directory fonts({family_resource(303, {9, 12}), strike_resource(303, 9, scenario::font_strike_bytes(9)),
                                 family_resource(304, {9}),
                                 strike_resource(304, 9, scenario::font_strike_bytes(9), "FONT")});
  // One capture spans all three failed opens, so the two messages are searched for in the joined
  // text, whatever else was printed between them.
  testing::internal::CaptureStderr();
  EXPECT_EQ(nullptr, open_bitmap_font({399, styleNormal, 9}));
  EXPECT_EQ(nullptr, open_bitmap_font({303, styleNormal, 10})) << "no nearest size is taken";
  EXPECT_EQ(nullptr, open_bitmap_font({303, styleNormal, 12})) << "the family names a strike that is not there";
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Font family resource for font ID 399 not found\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Bitmap font resource ID 30312 not found\n"), std::string::npos) << err;

  // The older strike type serves when there is no 'NFNT'.
  sdl_font_info* font = open_bitmap_font({304, styleNormal, 9});
  // Family 304 has its strike stored as "FONT" alone, so a font here can come from no "NFNT" of
  // that ID.
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(7, font->ascent);
  release_bitmap_font(font);
}

// Each damage is refused at load, with a message, and never read past.
// Resources in an open resource file of another name (a theme's fonts, say):
// a Fonts file with damaged fonts is refused whole as it opens, so the checks
// of each font are met through such files.
struct other_resource_file {
  // The file stays open through the handle for as long as the object lives, and the font loader
  // finds its resources without a call to open_fonts_file.
  explicit other_resource_file(const std::vector<resource_plan>& resources)
  {
    std::string error;
    EXPECT_TRUE(scenario::write_resource_file(dir.file("resources"), resources, error)) << error;
    FileSpecifier file(dir.file("resources"));
    EXPECT_TRUE(file.open_resource_file(handle));
  }
  // Declared before the handle, so it is destroyed after it: the handle goes while the directory
  // still exists.
  wadfx::scratch_dir dir;
  ResourceFileHandle handle;
};

TEST(BitmapFonts, DamagedStrikesAndFamiliesAreRefused)
{
  const bytes good = scenario::font_strike_bytes(9);
  const font_strike_extent extent = extent_of(good);
  // Header fields are hit by byte offset: 2 first character, 4 last, 14 height, 24 row words.
  // Entry 9 of the locations is 45, so a 3 in entry 10 goes backwards; 481 is one past the 480
  // columns. Advances are read as signed bytes: 200 is -56, and 127 is good until bold makes it
  // 128, which is -128.
  const struct {
    const char* what;
    std::function<void(bytes&)> damage;
  } strikes[] = {
      {"no header", [](bytes& b) { b.resize(20); }},
      {"cut in the image", [&](bytes& b) { b.resize(extent.location_offset - 1); }},
      {"cut in the locations", [&](bytes& b) { b.resize(extent.width_offset - 1); }},
      {"cut before the missing glyph's width", [&](bytes& b) { b.resize(extent.length - 1); }},
      {"last below first", [](bytes& b) { set16(b, 4, 31); }},
      {"first below 0", [](bytes& b) { set16(b, 2, -1); }},
      {"last above 255", [](bytes& b) { set16(b, 4, 300); }},
      {"negative height", [](bytes& b) { set16(b, 14, -9); }},
      {"negative row words", [](bytes& b) { set16(b, 24, -30); }},
      {"more row words than data", [](bytes& b) { set16(b, 24, 3000); }},
      {"a location going back", [&](bytes& b) { set16(b, extent.location_offset + 2 * 10, 3); }},
      {"a location past the strike", [&](bytes& b) { set16(b, extent.location_offset + 2 * 96, 30 * 16 + 1); }},
      {"a negative advance", [&](bytes& b) { b[extent.width_offset + 2 * 40 + 1] = 200; }},
      {"an advance negative in bold", [&](bytes& b) { b[extent.width_offset + 2 * 40 + 1] = 127; }},
      {"a negative missing glyph's advance", [&](bytes& b) { b[extent.width_offset + 2 * 95 + 1] = 128; }},
      {"a missing missing glyph", [&](bytes& b) { b[extent.width_offset + 2 * 95 + 1] = 255; }},
  };
  // Cached fonts are found by family and size, so each case takes a new family number; no case can
  // be answered by a record loaded for another.
  int16 family = 310;
  for (const auto& s : strikes) {
    bytes damaged = good;
    s.damage(damaged);
    // Lives for one turn of the loop, so the resources of one case are closed before the next case
    // opens its own.
    other_resource_file fonts({family_resource(family, {9}), strike_resource(family, 9, damaged)});
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, open_bitmap_font({family, styleNormal, 9})) << s.what;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("is damaged"), std::string::npos) << s.what << ": " << err;
    ++family;
  }

  // The good strike itself opens, so the cases above fail for their damage.
  {
    // Built just like the cases above, with the untouched strike and the next free family number.
    other_resource_file fonts({family_resource(family, {9}), strike_resource(family, 9, good)});
    sdl_font_info* font = open_bitmap_font({family, styleNormal, 9});
    EXPECT_NE(nullptr, font);
    release_bitmap_font(font);
    ++family;
  }

  // Families whose association list runs past their data, or has no entry.
  const struct {
    const char* what;
    std::function<void(bytes&)> damage;
  } families[] = {
      {"shorter than its header", [](bytes& b) { b.resize(40); }},
      {"more entries than data", [](bytes& b) { set16(b, 52, 5); }},
      {"no entries", [](bytes& b) { set16(b, 52, -1); }},
      {"a negative count", [](bytes& b) { set16(b, 52, -300); }},
  };
  for (const auto& f : families) {
    // The bytes are spoiled after the plan is built, and the strike beside it is good, so a
    // refusal has to come from the family.
    resource_plan plan = family_resource(family, {9});
    f.damage(plan.data);
    other_resource_file fonts({plan, strike_resource(family, 9, good)});
    EXPECT_EQ(nullptr, open_bitmap_font({family, styleNormal, 9})) << f.what;
    ++family;
  }
}

TEST(BitmapFonts, FontsOpenFromEveryDataDirectoryThatHasThem)
{
  // Two data directories: the first without fonts, the second with them.
  wadfx::scratch_dir empty, full;
  std::string error;
  ASSERT_TRUE(scenario::write_resource_file(full.file("Fonts"),
                                            {family_resource(320, {9}), strike_resource(320, 9, scenario::font_strike_bytes(9))},
                                            error))
      << error;
  // The search path is global. It is changed only after the file was written, so a failed ASSERT
  // above leaves it alone, and it is put back before the results are checked.
  const std::vector<FileSpecifier> kept = data_search_path;
  data_search_path = {FileSpecifier(empty.path()), FileSpecifier(full.path())};
  // Errors left by earlier work are cleared, so that the check after the open sees only what the
  // open itself raised.
  game_error_clear();
  open_fonts_file();
  data_search_path = kept;
  EXPECT_FALSE(game_error_pending()) << "a directory without fonts is no game error";
  sdl_font_info* font = open_bitmap_font({320, styleNormal, 9});
  EXPECT_NE(nullptr, font);
  release_bitmap_font(font);
}

TEST(BitmapFontsDeathTest, NoFontsFileInAnyDataDirectoryEndsTheProgramAndSaysSo)
{
  wadfx::scratch_dir empty;
  const std::vector<FileSpecifier> kept = data_search_path;
  data_search_path = {FileSpecifier(empty.path())};
  // The statement runs in a child process, so its exit does not end the test run. The pattern is
  // matched against the child's error output and is anchored at both ends.
  EXPECT_EXIT(open_fonts_file(), testing::ExitedWithCode(1),
              "^The fonts file \".*/Fonts\" cannot be found; Corvane cannot start without it\\.\n$");
  data_search_path = kept;
}

// A Fonts file that is no resource file, or whose fonts are damaged, is
// named before the program ends; beside a sound one it is only left out.
TEST(BitmapFontsDeathTest, ADamagedFontsFileIsNamedAndRefusedWhole)
{
  const bytes good = scenario::font_strike_bytes(9);
  bytes spoiled = good;
  set16(spoiled, 24, 3000); // more row words than data
  // The family has data for one entry while its count now claims six. The plan below is written
  // out by hand because family_resource would build sound bytes again.
  bytes spoiled_family = scenario::font_family_bytes(326, {9});
  set16(spoiled_family, 52, 5); // more entries than data
  const struct {
    const char* what;
    std::vector<resource_plan> resources; // none: no resource file at all
  } cases[] = {{"not a resource file", {}},
               {"a damaged strike", {family_resource(326, {9}), strike_resource(326, 9, spoiled)}},
               {"a damaged family", {{scenario::tag_code("FOND"), 326, spoiled_family}, strike_resource(326, 9, good)}}};
  const std::vector<FileSpecifier> kept = data_search_path;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    wadfx::scratch_dir damaged, sound;
    std::string error;
    // An empty list stands for a file of 300 equal bytes, written without the resource writer, so
    // it has no resource structure to read.
    if (c.resources.empty())
      wadfx::write_file(damaged.file("Fonts"), wadfx::byte_vector(300, 0x41));
    else
      ASSERT_TRUE(scenario::write_resource_file(damaged.file("Fonts"), c.resources, error)) << error;
    data_search_path = {FileSpecifier(damaged.path())};
    EXPECT_EXIT(open_fonts_file(), testing::ExitedWithCode(1),
                "^The fonts file \"" + damaged.file("Fonts") + "\" is damaged; Corvane cannot start without it\\.\n$");

    ASSERT_TRUE(scenario::write_resource_file(sound.file("Fonts"),
                                              {family_resource(327, {9}), strike_resource(327, 9, good)}, error))
        << error;
    // The damaged directory comes first, so the search must go on past it to reach the sound one.
    // This time the open runs in the test's own process and has to return.
    data_search_path = {FileSpecifier(damaged.path()), FileSpecifier(sound.path())};
    testing::internal::CaptureStderr();
    open_fonts_file();
    // The whole of the error output is compared, so a second message would fail the test as well.
    EXPECT_EQ("The fonts file \"" + damaged.file("Fonts") + "\" is damaged; its fonts are left out.\n",
              testing::internal::GetCapturedStderr());
    // The sound file holds family 327 and the damaged ones 326, so this font can have come from
    // the sound file alone.
    sdl_font_info* font = open_bitmap_font({327, styleNormal, 9});
    EXPECT_NE(nullptr, font) << "the sound file's fonts";
    release_bitmap_font(font);
  }
  data_search_path = kept;
}
