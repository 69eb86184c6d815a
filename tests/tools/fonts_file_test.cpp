// The builder's fonts: a strike and a family against their layouts written
// out by hand, and every strike as fondu reads it against the font the
// engine loads from the same file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "font_fixtures.h"
#include "fonts_writer.h"
#include "sdl_fonts.h"
#include "wad_fixtures.h"

using namespace scenario;

namespace {

typedef std::vector<uint8> byte_list;

void put(byte_list& b, std::initializer_list<int> values)
{
  for (int v : values) {
    b.push_back(uint8(v >> 8));
    b.push_back(uint8(v));
  }
}

// A glyph as a BDF file gives it.
struct bdf_glyph {
  int advance = 0;
  int width = 0, height = 0, x_offset = 0, y_offset = 0;
  std::vector<unsigned> rows;
};

struct bdf_font {
  int ascent = 0, descent = 0;
  std::map<int, bdf_glyph> glyphs; // by encoding
};

bool read_bdf(const std::string& path, bdf_font& font)
{
  std::ifstream in(path);
  if (!in)
    return false;
  std::string line;
  bdf_glyph glyph;
  int encoding = -1;
  bool in_bitmap = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (in_bitmap && key != "ENDCHAR") {
      glyph.rows.push_back(unsigned(std::stoul(key, nullptr, 16)));
    } else if (key == "FONT_ASCENT") {
      words >> font.ascent;
    } else if (key == "FONT_DESCENT") {
      words >> font.descent;
    } else if (key == "ENCODING") {
      words >> encoding;
      glyph = bdf_glyph();
    } else if (key == "DWIDTH") {
      words >> glyph.advance;
    } else if (key == "BBX") {
      words >> glyph.width >> glyph.height >> glyph.x_offset >> glyph.y_offset;
    } else if (key == "BITMAP") {
      in_bitmap = true;
    } else if (key == "ENDCHAR") {
      in_bitmap = false;
      font.glyphs[encoding] = glyph;
    }
  }
  return true;
}

} // namespace

// Size 9: 95 glyphs and the missing glyph, 5 columns each, 480 columns in
// 30 row words, 9 rows; locations at 26 + 540, the offset/width table at
// 566 + 97 * 2 = 760, which lies (760 - 16) / 2 = 372 words from its field.
TEST(FontsFile, AStrikeIsItsLayoutWrittenOutByHand)
{
  const byte_list strike = font_strike_bytes(9);
  byte_list header;
  put(header, {0x9000, 32, 126, 6, 0, -2, 5, 9, 372, 7, 2, 1, 30});
  ASSERT_EQ(size_t(760 + 96 * 2 + 2), strike.size());
  EXPECT_EQ(header, byte_list(strike.begin(), strike.begin() + 26));

  // 'A' (glyph 33) starts at column 165; its top row is .###.
  const size_t a_row0 = 26 + 165 / 8;
  EXPECT_EQ(0x03, strike[a_row0] & 0x07) << "columns 166 and 167";
  EXPECT_EQ(0x80, strike[a_row0 + 1] & 0xC0) << "column 168, not 169";

  byte_list locations;
  put(locations, {0, 5, 10});
  EXPECT_EQ(locations, byte_list(strike.begin() + 566, strike.begin() + 572));
  byte_list end;
  put(end, {480});
  EXPECT_EQ(end, byte_list(strike.begin() + 566 + 96 * 2, strike.begin() + 566 + 97 * 2));
  byte_list widths;
  put(widths, {6, 6});
  EXPECT_EQ(widths, byte_list(strike.begin() + 760, strike.begin() + 764));
  byte_list last;
  put(last, {6, 0xFFFF}); // the missing glyph, then the table's end
  EXPECT_EQ(last, byte_list(strike.end() - 4, strike.end()));
}

TEST(FontsFile, AFamilyIsItsLayoutWrittenOutByHand)
{
  byte_list family;
  put(family, {0, 4, 32, 126});
  family.resize(52, 0);
  put(family, {3, 5, 0, 405, 9, 0, 409, 12, 0, 412, 18, 0, 418});
  EXPECT_EQ(family, font_family_bytes(4, {5, 9, 12, 18}));
  EXPECT_EQ(int16(2214), font_strike_id(22, 14));
}

// fondu names its BDF files after the strikes in the file's order:
// "Untitled<n>-<size>.bdf".  Every glyph's advance and pixels, and each
// font's ascent and descent, agree with the engine's font of that family
// and size.
TEST(FontsFile, FonduAndTheEngineReadTheSameGlyphs)
{
  wadfx::scratch_dir work;
  std::string error;
  ASSERT_TRUE(write_fonts_file(work.file("Fonts"), error)) << error;
  ASSERT_EQ(0, std::system(("cd '" + work.path() + "' && fondu -force Fonts >/dev/null 2>&1").c_str()))
      << "fondu (Debian package fondu) must be installed";
  fontfx::fonts_directory fonts;

  int n = 0;
  for (const font_family_plan& family : sample_font_families()) {
    for (int16 size : family.sizes) {
      ++n;
      const std::string name = "Untitled" + std::to_string(n) + "-" + std::to_string(size) + ".bdf";
      bdf_font bdf;
      ASSERT_TRUE(read_bdf(work.file(name), bdf)) << name;
      sdl_font_info* font = open_bitmap_font({family.id, styleNormal, size});
      ASSERT_NE(nullptr, font) << name;
      EXPECT_EQ(bdf.ascent, font->ascent) << name;
      EXPECT_EQ(bdf.descent, font->descent) << name;
      EXPECT_EQ(size_t(FONT_LAST_CHARACTER - FONT_FIRST_CHARACTER + 1), bdf.glyphs.size()) << name;
      for (const auto& entry : bdf.glyphs) {
        const int code = entry.first;
        const bdf_glyph& g = entry.second;
        ASSERT_GE(code, font->first_character);
        ASSERT_LE(code, font->last_character);
        EXPECT_EQ(g.advance, glyph_advance(uint8(code), font, styleNormal)) << name << " " << code;
        // The engine's glyph cell, as rows of '#' and '.', against fondu's
        // bitmap placed by its bounding box.
        const int start = font->location_table[code - font->first_character];
        const int columns = font->location_table[code - font->first_character + 1] - start;
        std::vector<std::string> ours(size_t(font->rectangle_height), std::string(size_t(columns), '.'));
        std::vector<std::string> theirs = ours;
        for (int r = 0; r < font->rectangle_height; ++r)
          for (int c = 0; c < columns; ++c)
            if (font->pixels[size_t(r) * size_t(font->bytes_per_row) + size_t(start + c)])
              ours[size_t(r)][size_t(c)] = '#';
        const int bits = (g.width + 7) / 8 * 8;
        for (int r = 0; r < int(g.rows.size()); ++r) {
          const int row = font->ascent - (g.height + g.y_offset) + r;
          for (int c = 0; c < g.width; ++c) {
            if (!(g.rows[size_t(r)] & (1u << (bits - 1 - c))))
              continue;
            const int column = g.x_offset + c;
            ASSERT_TRUE(row >= 0 && row < font->rectangle_height && column >= 0 && column < columns)
                << name << " " << code;
            theirs[size_t(row)][size_t(column)] = '#';
          }
        }
        EXPECT_EQ(theirs, ours) << name << " character " << code;
      }
      release_bitmap_font(font);
    }
  }
}
