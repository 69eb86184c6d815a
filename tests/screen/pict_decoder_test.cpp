// The PICT decoder and the wad picture conversions: pictures the builder
// writes and pictures ImageMagick writes decode to their pixels, ImageMagick
// reads the builder's, the wad forms convert to the bytes laid down, and
// damaged pictures end the decoding without reading or writing out of bounds.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "fork_fixtures.h"
#include "images_writer.h"
#include "picture_resources.h"
#include "resource_manager.h"

// Colours compare and print for the checks.
namespace scenario {
// Both operators live in the colour's own namespace, because that is where the test library's
// templates find them by argument lookup.
bool operator==(const rgb8& a, const rgb8& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }
std::ostream& operator<<(std::ostream& out, const rgb8& c)
{
  // Without the casts the components would print as characters.
  return out << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ")";
}
} // namespace scenario

namespace {

using scenario::indexed_picture;
using scenario::rgb8;

// Gives the block a malloc copy of the bytes and does not free it, so ownership passes to the
// block. An empty input still allocates one byte, because malloc(0) may return null and the block
// would then have no data pointer at all.
void fill_block(ResourceBlock& block, const std::vector<uint8>& data)
{
  void* copy = malloc(data.empty() ? 1 : data.size());
  if (!data.empty())
    memcpy(copy, data.data(), data.size());
  block.set_data(copy, uint32(data.size()));
}

// The decoded picture, owned.
struct decoded {
  // The block lives only for the constructor, so the surface must not depend on its bytes. The
  // surface is null when decoding fails, and tests have to check that before using it.
  explicit decoded(const std::vector<uint8>& data)
  {
    ResourceBlock block;
    fill_block(block, data);
    surface = picture_resource_to_surface(block);
  }
  ~decoded()
  {
    if (surface)
      SDL_FreeSurface(surface);
  }
  // A copy would free the same surface twice.
  decoded(const decoded&) = delete;
  decoded& operator=(const decoded&) = delete;
  SDL_Surface* surface = nullptr;
};

// The stored value of a pixel before any palette or mask is applied. Rows are found by pitch,
// which may exceed the width in bytes. Sizes other than one or two bytes are read as four.
uint32 raw_pixel(SDL_Surface* s, int x, int y)
{
  const uint8* row = static_cast<const uint8*>(s->pixels) + size_t(y) * s->pitch;
  switch (s->format->BytesPerPixel) {
  case 1:
    return row[x];
  case 2: {
    uint16 v;
    // Copied rather than read through a cast pointer, which keeps clear of alignment and aliasing
    // rules.
    memcpy(&v, row + 2 * x, 2);
    return v;
  }
  default: {
    uint32 v;
    memcpy(&v, row + 4 * x, 4);
    return v;
  }
  }
}

rgb8 color_at(SDL_Surface* s, int x, int y)
{
  rgb8 c;
  // On an 8-bit surface this goes through the palette, on deeper ones through the masks, so one
  // comparison serves all depths.
  SDL_GetRGB(raw_pixel(s, x, y), s->format, &c.red, &c.green, &c.blue);
  return c;
}


// 5 bits of a component, as a 1-5-5-5 pixel keeps it, widened again.
rgb8 through_555(const rgb8& c, SDL_PixelFormat* format)
{
  // A red of 200 keeps 200 >> 3 = 25 and loses its low three bits. SDL widens the value with the
  // surface's own format, so the expected colour is rounded just as the one read from the surface.
  const uint32 v = ((c.red >> 3) << 10) | ((c.green >> 3) << 5) | (c.blue >> 3);
  rgb8 out;
  SDL_GetRGB(v, format, &out.red, &out.green, &out.blue);
  return out;
}

// A picture of bands and a diagonal, with runs and single pixels both.
indexed_picture test_picture(int16 width, int16 height)
{
  // Makes a picture whose pixels are indexes into its own palette of 40 colours, so that the same
  // picture can be written at 8, 16 and 32 bits.
  indexed_picture p;
  p.width = width;
  p.height = height;
  // The components stay in range without wrapping: entry 39 has red 234 and green 60, and only
  // blue is masked.
  for (int i = 0; i < 40; ++i)
    p.palette.push_back({uint8(i * 6), uint8(255 - i * 5), uint8((i * 37) & 255)});
  // Bands are 7 pixels wide and 3 rows high, which gives packing its runs. Their colours end at
  // 38, so entry 39 is found only on the diagonal, where it breaks the runs.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.pixels.push_back(uint8(x == y ? 39 : (x / 7 + y / 3) % 39));
  return p;
}

// Compares size and pixels. Its assertions leave only this helper and not the test that calls it,
// so callers check the surface for null again before they touch it.
void expect_pixels(const indexed_picture& p, SDL_Surface* s, bool five_bits)
{
  ASSERT_NE(nullptr, s);
  ASSERT_EQ(p.width, s->w);
  ASSERT_EQ(p.height, s->h);
  // Only the first three wrong pixels are printed, while the count covers the whole picture.
  int wrong = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const rgb8 want = p.palette[p.pixels[size_t(y) * p.width + x]];
      const rgb8 seen = color_at(s, x, y);
      if (!(seen == (five_bits ? through_555(want, s->format) : want)) && ++wrong < 4)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << seen << " for " << want;
    }
  EXPECT_EQ(0, wrong);
}

// A PICT file is the resource behind 512 bytes of its own.
std::vector<uint8> as_file(const std::vector<uint8>& resource)
{
  // The 512 bytes are zero; what matters to a reader of the file is that they are there.
  std::vector<uint8> file(512, 0);
  file.insert(file.end(), resource.begin(), resource.end());
  return file;
}
std::vector<uint8> as_resource(const std::vector<uint8>& file)
{
  // The reverse of as_file. A file with nothing behind the 512 bytes gives an empty resource,
  // which then fails to decode and does not upset the iterators.
  return file.size() > 512 ? std::vector<uint8>(file.begin() + 512, file.end()) : std::vector<uint8>();
}

const char* const IMAGEMAGICK = "/usr/bin/convert";
bool have_imagemagick() { return path_exists(IMAGEMAGICK); }

// Zero means that the command ran and succeeded.
int run(const std::string& command) { return system(command.c_str()); }

// ---- Pictures of the test's own making ----

// Big-endian bytes.
struct be {
  // Each call returns the object itself, so a record can be written as one chain in the order of
  // its fields.
  std::vector<uint8> b;
  // Keeps the low 16 bits, so a negative height such as -4 is written as 0xFFFC.
  be& u16(uint32 v)
  {
    b.push_back(uint8(v >> 8));
    b.push_back(uint8(v));
    return *this;
  }
  be& u32(uint32 v) { return u16(v >> 16).u16(v); }
  be& bytes(const std::vector<uint8>& more)
  {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  be& zeros(size_t n)
  {
    b.insert(b.end(), n, 0);
    return *this;
  }
};

// The fields of one pixel opcode, with defaults for a picture 8 wide and 2 high at 8 bits. Nothing
// checks that they agree, which lets the damaged cases claim sizes and packings that their rows do
// not bear out.
struct pixmap_plan {
  uint16 opcode = 0x0098;
  // When false the record is a plain bitmap of 1-bit pixels, without the pixel map's fields or a
  // colour table.
  bool pixel_map = true;
  uint16 row_bytes = 8;
  int16 width = 8, height = 2;
  uint16 packing = 1;
  uint16 pixel_size = 8;
  uint16 table_flags = 0;
  std::vector<std::vector<uint16>> table; // value, red, green, blue
  std::vector<uint8> rows;               // as stored, packed or not
};

// The picture header, one pixel opcode and the data the plan gives.
std::vector<uint8> pixel_opcode(const pixmap_plan& p)
{
  // Writes the fields in the order the PICT format has them. Optional parts depend on the opcode:
  // 0x0098 and 0x0099 carry a colour table, 0x009A and 0x009B a base address, and the two odd ones
  // a region.
  be out;
  out.u16(p.opcode);
  if (p.opcode == 0x009A || p.opcode == 0x009B)
    out.u32(0xFF);
  // The top bit of the row bytes marks a pixel map: 8 is written as 0x8008, and a bitmap's 2 as
  // 0x0002.
  out.u16(uint32(p.row_bytes) | (p.pixel_map ? 0x8000u : 0u));
  // Bounds are top, left, bottom, right, so with a zero corner the last two are height and width.
  out.u16(0).u16(0).u16(uint32(p.height)).u16(uint32(p.width));
  if (p.pixel_map) {
    // The runs of zeros stand for fields that the tests leave blank; their lengths must stay as
    // they are, or each later field would be read from the wrong place.
    out.u16(0).u16(p.packing).zeros(12).u16(0).u16(p.pixel_size).zeros(16);
    if (p.opcode == 0x0098 || p.opcode == 0x0099) {
      // The table stores its number of entries less one, so four entries are written as 3.
      out.u32(0).u16(p.table_flags).u16(uint32(p.table.size()) - 1);
      for (const auto& e : p.table)
        out.u16(e[0]).u16(e[1]).u16(e[2]).u16(e[3]);
    }
  }
  // Two rectangles of 8 bytes and the transfer mode of 2.
  out.zeros(18);
  // The smallest region: its length of 10 counts the length word itself and a rectangle of 8
  // bytes.
  if (p.opcode == 0x0099 || p.opcode == 0x009B)
    out.u16(10).zeros(8);
  out.bytes(p.rows);
  // Opcodes of a version 2 picture start at even offsets. Without the pad the next one would be
  // read a byte out of step.
  if (out.b.size() & 1)
    out.zeros(1);
  return out.b;
}

std::vector<uint8> picture_of(const std::vector<std::vector<uint8>>& opcodes, bool end = true)
{
  // Puts a 40-byte header before the opcodes. The frame stays 8 by 2 whatever the opcodes' own
  // bounds say, so a test that expects another size relies on the pixel data's bounds.
  be out;
  out.u16(0).u16(0).u16(0).u16(2).u16(8);
  out.u16(0x0011).u16(0x02FF).u16(0x0C00).zeros(24);
  for (const auto& op : opcodes)
    out.bytes(op);
  // Left out by the test that lets the picture run into an opcode the decoder does not know.
  if (end)
    out.u16(0x00FF);
  return out.b;
}

pixmap_plan grey_pixmap()
{
  pixmap_plan p;
  // Entry i has the grey i * 0x4000. The high byte becomes the 8-bit component, so entry 2,
  // 0x8000, is seen as 0x80.
  for (uint16 i = 0; i < 4; ++i)
    p.table.push_back({i, uint16(i * 0x4000), uint16(i * 0x4000), uint16(i * 0x4000)});
  // Two rows of 8 stored as they are, which suits the plan's packing of 1.
  p.rows = {0, 1, 2, 3, 0, 1, 2, 3, 3, 3, 3, 3, 2, 2, 2, 2};
  return p;
}

} // namespace

TEST(PictDecoder, TheBuildersPicturesDecodeToTheirPixelsAtEachDepth)
{
  // Rows of fewer than 8 bytes are stored unpacked.
  for (int16 width : {int16(1), int16(3), int16(8), int16(37), int16(300)}) {
    SCOPED_TRACE(width);
    // The widths cover rows below 8 bytes, odd rows, and 300, where an 8-bit row is longer than a
    // one-byte count can tell.
    const indexed_picture p = test_picture(width, 13);
    {
      decoded d(scenario::pict_8bit_bytes(p));
      expect_pixels(p, d.surface, false);
      ASSERT_NE(nullptr, d.surface);
      EXPECT_EQ(8, d.surface->format->BitsPerPixel);
    }
    {
      decoded d(scenario::pict_16bit_bytes(p));
      // At 16 bits the low three bits of each component are gone, so the picture is compared after
      // the same loss.
      expect_pixels(p, d.surface, true);
      ASSERT_NE(nullptr, d.surface);
      // This mask shows that the surface keeps the 1-5-5-5 layout and was not converted to
      // another.
      EXPECT_EQ(0x7C00u, d.surface->format->Rmask);
    }
    {
      decoded d(scenario::pict_32bit_bytes(p));
      expect_pixels(p, d.surface, false);
      ASSERT_NE(nullptr, d.surface);
      EXPECT_EQ(32, d.surface->format->BitsPerPixel);
    }
  }
}

TEST(PictDecoder, ImageMagickReadsTheBuildersPictures)
{
  if (!have_imagemagick())
    GTEST_SKIP() << "ImageMagick's convert is not installed (tools/install-deps.sh installs it)";
  ScratchFolder dir;
  // Narrow pictures have unpacked rows.
  for (int16 width : {int16(41), int16(3), int16(1)}) {
    SCOPED_TRACE(width);
    const indexed_picture p = test_picture(width, 9);
    const struct {
      const char* name;
      std::vector<uint8> bytes;
      bool five_bits;
    } rows[] = {{"8 bits", scenario::pict_8bit_bytes(p), false},
                {"16 bits", scenario::pict_16bit_bytes(p), true},
                {"32 bits", scenario::pict_32bit_bytes(p), false}};
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      // ImageMagick takes the one unpacked 32-bit pixel of a 4-byte row for
      // three components; our decoder reads it as its pixel.
      if (width == 1 && std::string(row.name) == "32 bits")
        continue;
      // ImageMagick reads PICT files, not bare resources, so the 512 bytes have to go in front.
      write_bytes(dir.file("in.pict"), as_file(row.bytes));
      // Asks for raw output of three bytes a pixel, without a header, so that pixel i starts at
      // byte 3 * i.
      ASSERT_EQ(0, run(std::string(IMAGEMAGICK) + " '" + dir.file("in.pict") + "' -depth 8 'rgb:" +
                       dir.file("out.rgb") + "'"));
      const bytes rgb = read_bytes(dir.file("out.rgb"));
      // Checked before the loop, which reads up to the last of these bytes.
      ASSERT_EQ(size_t(p.width) * p.height * 3, rgb.size());
      int wrong = 0;
      for (size_t i = 0; i < p.pixels.size(); ++i) {
        const rgb8 want = p.palette[p.pixels[i]];
        const rgb8 seen = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
        // ImageMagick widens 5-bit components its own way: within one step.
        const bool close = !row.five_bits ? seen == want
                                          : std::abs(seen.red - (want.red & 0xF8)) < 8 &&
                                                std::abs(seen.green - (want.green & 0xF8)) < 8 &&
                                                std::abs(seen.blue - (want.blue & 0xF8)) < 8;
        // For 5-bit pictures a component may differ by less than 8 from its value with the low
        // three bits cleared, so 203 accepts 193 to 207. At the other depths only equality will
        // do.
        if (!close && ++wrong < 4)
          ADD_FAILURE() << "pixel " << i << ": " << seen << " for " << want;
      }
      EXPECT_EQ(0, wrong);
    }
  }
}

TEST(PictDecoder, PicturesImageMagickWritesDecodeToItsPixels)
{
  if (!have_imagemagick())
    GTEST_SKIP() << "ImageMagick's convert is not installed (tools/install-deps.sh installs it)";
  ScratchFolder dir;
  // A PPM of its own: bands, a gradient and single pixels.
  const int width = 70, height = 11;
  std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  std::vector<rgb8> pixels;
  // There are 156 different colours here: 14 pairs of red and green in each of 11 rows, and two
  // more on the diagonal. That is below 256, so the palette form can hold them without loss and an
  // exact comparison is fair.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels.push_back({uint8(x < 30 ? 200 : 10), uint8((x * 3) & 0xF0), uint8(x == y ? 255 : 40 + y * 4)});
  for (const rgb8& c : pixels)
    ppm += std::string{char(c.red), char(c.green), char(c.blue)};
  write_bytes(dir.file("in.ppm"), bytes(ppm.begin(), ppm.end()));
  // The two types make ImageMagick write both an indexed picture and one with direct colours.
  for (const char* type : {"Palette", "TrueColor"}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(0, run(std::string(IMAGEMAGICK) + " '" + dir.file("in.ppm") + "' -type " + type + " '" +
                     dir.file("out.pict") + "'"));
    // The file's first 512 bytes are not part of the resource and have to come off before
    // decoding.
    decoded d(as_resource(read_bytes(dir.file("out.pict"))));
    ASSERT_NE(nullptr, d.surface);
    ASSERT_EQ(width, d.surface->w);
    ASSERT_EQ(height, d.surface->h);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (!(color_at(d.surface, x, y) == pixels[size_t(y) * width + x]) && ++wrong < 4)
          ADD_FAILURE() << x << "," << y << ": " << color_at(d.surface, x, y) << " for "
                        << pixels[size_t(y) * width + x];
    EXPECT_EQ(0, wrong);
  }
}

TEST(PictDecoder, PixelMapsAndBitmapsOfEveryKindDecode)
{
  {
    SCOPED_TRACE("row bytes below 8 are read unpacked whatever the packing");
    pixmap_plan p = grey_pixmap();
    p.width = 4;
    p.row_bytes = 4;
    // Packing 0 stands for PackBits in wider rows; here the row of 4 bytes must win over it.
    p.packing = 0;
    p.rows = {0, 1, 2, 3, 3, 2, 1, 0};
    decoded d(picture_of({pixel_opcode(p)}));
    ASSERT_NE(nullptr, d.surface);
    // The second row is the first one reversed, so a row read from the wrong offset would show.
    EXPECT_EQ(3u, raw_pixel(d.surface, 3, 0));
    EXPECT_EQ(3u, raw_pixel(d.surface, 0, 1));
    EXPECT_EQ((rgb8{0x80, 0x80, 0x80}), color_at(d.surface, 2, 0));
  }
  {
    SCOPED_TRACE("colour entries by position when the flags have bit 15");
    pixmap_plan p = grey_pixmap();
    // With this bit the value field is ignored. The four entries share the value 9, so reading
    // them by value would leave index 0 unset.
    p.table_flags = 0x8000;
    p.table = {{9, 0xFF00, 0, 0}, {9, 0, 0xFF00, 0}, {9, 0, 0, 0xFF00}, {9, 0x1200, 0x3400, 0x5600}};
    decoded d(picture_of({pixel_opcode(p)}));
    ASSERT_NE(nullptr, d.surface);
    EXPECT_EQ((rgb8{0xFF, 0, 0}), color_at(d.surface, 0, 0));
    EXPECT_EQ((rgb8{0x12, 0x34, 0x56}), color_at(d.surface, 3, 0));
  }
  {
    SCOPED_TRACE("colour entries by value otherwise");
    pixmap_plan p = grey_pixmap();
    // The entries set indexes 3 and 2, the latter from 0x102 by its low byte. Their positions in
    // the table, 0 and 1, must play no part.
    p.table = {{3, 0xFF00, 0, 0}, {0x102, 0, 0xFF00, 0}};
    decoded d(picture_of({pixel_opcode(p)}));
    ASSERT_NE(nullptr, d.surface);
    EXPECT_EQ((rgb8{0xFF, 0, 0}), color_at(d.surface, 3, 0));
    EXPECT_EQ((rgb8{0, 0xFF, 0}), color_at(d.surface, 2, 0)) << "the value's low byte";
    EXPECT_EQ((rgb8{0, 0, 0}), color_at(d.surface, 1, 0)) << "an entry no colour sets is black";
  }
  {
    SCOPED_TRACE("a bitmap of 1-bit pixels");
    pixmap_plan p;
    // The opcode is still 0x0098; only the clear top bit of the row bytes tells the decoder that
    // this is a bitmap.
    p.pixel_map = false;
    p.width = 16;
    p.height = 2;
    p.row_bytes = 2;
    p.rows = {0xA5, 0x0F, 0xFF, 0x00};
    decoded d(picture_of({pixel_opcode(p)}));
    ASSERT_NE(nullptr, d.surface);
    // 0xA5 is 10100101 and 0x0F is 00001111, leftmost pixel in the highest bit.
    const std::vector<uint32> first = {1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1};
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(first[size_t(x)], raw_pixel(d.surface, x, 0)) << x;
      EXPECT_EQ(x < 8 ? 1u : 0u, raw_pixel(d.surface, x, 1)) << x;
    }
  }
  {
    SCOPED_TRACE("4-bit pixels, high nibble first, in PackBits rows");
    pixmap_plan p = grey_pixmap();
    p.pixel_size = 4;
    p.packing = 0;
    p.width = 16;
    p.row_bytes = 8;
    // One row: a literal of two bytes, then 0x12 six times.
    p.rows = {5, 1, 0x30, 0x21, 0xFB, 0x12, 5, 1, 0x03, 0x03, 0xFB, 0x00};
    // Each row starts with its packed length, 5. The byte 1 copies two bytes, 0x30 and 0x21, and
    // 0xFB, which is -5, repeats the next byte 1 + 5 = 6 times. That makes the 8 bytes of the row,
    // or 16 pixels.
    decoded d(picture_of({pixel_opcode(p)}));
    ASSERT_NE(nullptr, d.surface);
    const std::vector<uint32> first = {3, 0, 2, 1, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2};
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(first[size_t(x)], raw_pixel(d.surface, x, 0)) << x;
    EXPECT_EQ(3u, raw_pixel(d.surface, 1, 1));
  }
  {
    SCOPED_TRACE("a 32-bit row below 8 bytes, unpacked, is big-endian too");
    pixmap_plan p;
    p.opcode = 0x009A;
    p.pixel_size = 32;
    p.packing = 4;
    p.width = 1;
    p.height = 2;
    p.row_bytes = 4;
    // One pixel for each row: an unused byte, then red, green and blue.
    p.rows = {0, 0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66};
    decoded d(picture_of({pixel_opcode(p)}));
    ASSERT_NE(nullptr, d.surface);
    // The raw value is checked, so bytes left in file order on a little-endian machine would fail
    // here.
    EXPECT_EQ(0x112233u, raw_pixel(d.surface, 0, 0));
    EXPECT_EQ(0x445566u, raw_pixel(d.surface, 0, 1));
  }
  {
    SCOPED_TRACE("32-bit rows stored unpacked, big-endian");
    pixmap_plan p;
    // This opcode also carries a region before its rows; skipping it wrongly would shift both
    // pixels.
    p.opcode = 0x009B;
    p.pixel_size = 32;
    p.width = 2;
    p.height = 1;
    p.row_bytes = 8;
    p.rows = {0, 0x11, 0x22, 0x33, 0, 0xAA, 0xBB, 0xCC};
    decoded d(picture_of({pixel_opcode(p)}));
    ASSERT_NE(nullptr, d.surface);
    EXPECT_EQ(0x112233u, raw_pixel(d.surface, 0, 0));
    EXPECT_EQ(0xAABBCCu, raw_pixel(d.surface, 1, 0));
  }
}

TEST(PictDecoder, TheFirstImageIsKeptAndAnUnknownOpcodeAfterItStillGivesIt)
{
  pixmap_plan first = grey_pixmap(), second = grey_pixmap();
  // A different width tells the two images apart when only the surface's size is looked at.
  second.width = 4;
  second.row_bytes = 4;
  second.rows.resize(8);
  testing::internal::CaptureStderr();
  // Decoding has to happen between the start and end of the capture. The last opcode, 0x0013,
  // takes the place of the end opcode, so the decoder is bound to meet it after both images.
  decoded d(picture_of({pixel_opcode(first), pixel_opcode(second), {0x00, 0x13}}, false));
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(nullptr, d.surface);
  EXPECT_EQ(8, d.surface->w) << "the first picture";
  EXPECT_NE(std::string::npos, err.find("Unimplemented opcode 0013 in PICT resource\n")) << err;
}

TEST(PictDecoder, DamagedPicturesEndTheDecodingWithinTheirBytes)
{
  // Decodes with standard error captured and returns whether a surface came out together with the
  // text. The flag is taken while the surface still exists, since it is freed when the lambda
  // returns.
  const auto message_of = [](const std::vector<uint8>& data) {
    testing::internal::CaptureStderr();
    decoded d(data);
    const bool decoded_one = d.surface != nullptr;
    return std::make_pair(decoded_one, testing::internal::GetCapturedStderr());
  };
  {
    SCOPED_TRACE("an unsupported pixel size");
    pixmap_plan p = grey_pixmap();
    p.pixel_size = 3;
    const auto seen = message_of(picture_of({pixel_opcode(p)}));
    EXPECT_FALSE(seen.first);
    EXPECT_NE(std::string::npos, seen.second.find("Unsupported PICT depth 3\n")) << seen.second;
  }
  {
    SCOPED_TRACE("a packing type of no kind at 16 bits");
    pixmap_plan p;
    p.opcode = 0x009A;
    p.pixel_size = 16;
    p.packing = 2;
    // 32 bytes are more than two rows of 8 row bytes need, so the refusal comes from the packing
    // and not from missing data.
    p.rows.assign(32, 0);
    const auto seen = message_of(picture_of({pixel_opcode(p)}));
    EXPECT_FALSE(seen.first);
    EXPECT_NE(std::string::npos, seen.second.find("Unimplemented packing type 2 (depth 16) in PICT resource\n"))
        << seen.second;
  }
  {
    SCOPED_TRACE("component planes in 16-bit pixels");
    pixmap_plan p;
    p.opcode = 0x009A;
    p.pixel_size = 16;
    p.packing = 4;
    p.rows.assign(32, 0);
    EXPECT_FALSE(message_of(picture_of({pixel_opcode(p)})).first);
  }
  {
    SCOPED_TRACE("a PackBits run past its row is cut at the row's end");
    pixmap_plan p = grey_pixmap();
    p.packing = 0;
    p.width = 8;
    p.row_bytes = 8;
    // Row 0 repeats 3 129 times; row 1 copies 100 bytes it does not have.
    p.rows = {2, 0x80, 3, 4, 99, 1, 2, 1};
    // The first row has length 2: 0x80 is -128 and asks for 1 + 128 = 129 repeats in a row of 8.
    // The second has length 4: 99 asks for 100 bytes to be copied, but only three follow.
    decoded d(picture_of({pixel_opcode(p)}));
    ASSERT_NE(nullptr, d.surface);
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(3u, raw_pixel(d.surface, x, 0)) << x;
    EXPECT_EQ(0u, raw_pixel(d.surface, 0, 1)) << "the short copy writes nothing";
  }
  {
    SCOPED_TRACE("bounds that ask for more rows than there are bytes");
    pixmap_plan p = grey_pixmap();
    p.width = 30000;
    p.height = 30000;
    // 30000 rows of 16383 bytes would be some 491 million bytes, while the plan holds 16.
    p.row_bytes = 0x3FFF;
    EXPECT_FALSE(message_of(picture_of({pixel_opcode(p)})).first);
    p.height = -4;
    EXPECT_FALSE(message_of(picture_of({pixel_opcode(p)})).first);
  }
  {
    SCOPED_TRACE("a row wider than a surface's pitch holds");
    pixmap_plan p;
    p.opcode = 0x009A;
    p.pixel_size = 16;
    p.packing = 1;
    p.width = 32767;
    p.height = 1;
    p.row_bytes = 0x3FFF;
    p.rows.assign(0x3FFF, 0);
    EXPECT_FALSE(message_of(picture_of({pixel_opcode(p)})).first);
    // 32767 pixels of two bytes need 65534 bytes a row and are refused; 16383 pixels need 32766
    // and go through. The refusal above is thus due to the width and not to the opcode or packing.
    p.width = 32766 / 2;
    EXPECT_TRUE(message_of(picture_of({pixel_opcode(p)})).first) << "one that fits is made";
  }
  {
    SCOPED_TRACE("an empty picture");
    EXPECT_FALSE(message_of({}).first);
  }
  // Every cut of real pictures, at every depth, stops inside its bytes.
  const indexed_picture picture = test_picture(260, 3);
  // At 260 pixels even the 8-bit rows are longer than 250 bytes, where the format gives packed
  // rows a two-byte length. Cuts can therefore fall inside a length as well.
  for (const std::vector<uint8>& whole : {scenario::pict_8bit_bytes(picture), scenario::pict_16bit_bytes(picture),
                                          scenario::pict_32bit_bytes(picture)}) {
    // Steps by one byte up to length 50 and by more later: from 1000 on by 21. The headers are
    // thus cut at each early byte, while long pixel data does not make the test slow.
    for (size_t length = 0; length < whole.size(); length += 1 + length / 50) {
      testing::internal::CaptureStderr();
      decoded d(std::vector<uint8>(whole.begin(), whole.begin() + long(length)));
      testing::internal::GetCapturedStderr();
      // Either result is allowed for a cut picture, but a surface that does come out must have the
      // full size the header gave.
      if (d.surface) {
        EXPECT_EQ(260, d.surface->w);
        EXPECT_EQ(3, d.surface->h);
      }
    }
  }
}

// ---- The wad forms ----

TEST(WadPictures, AColourTableBecomesAClutResourceByteForByte)
{
  std::vector<uint8> wad(SIZEOF_wad_clut);
  // Steps of 7 repeat only after 256 bytes, so a field copied from a few bytes off would not match
  // by chance.
  for (size_t i = 0; i < wad.size(); ++i)
    wad[i] = uint8(i * 7 + 3);
  ResourceBlock block;
  ASSERT_TRUE(wad_clut_to_resource(wad.data(), int32(wad.size()), block));
  ASSERT_EQ(uint32(SIZEOF_clut_resource), block.get_length());
  const uint8* r = static_cast<const uint8*>(block.get_pointer());
  EXPECT_EQ(std::vector<uint8>(6, 0), std::vector<uint8>(r, r + 6)) << "seed and flags";
  // The first two bytes of the wad form go into the word that follows the seed and flags.
  EXPECT_EQ(wad[0], r[6]);
  EXPECT_EQ(wad[1], r[7]);
  for (int i : {0, 1, 128, 255}) {
    // Entries grow from 6 bytes to 8, because the resource puts the entry's number before the
    // colour. Entry 255 is taken from offset 6 + 1530 = 1536 and lands at 8 + 2040 = 2048.
    const uint8* entry = r + 8 + 8 * i;
    EXPECT_EQ(0, entry[0]);
    EXPECT_EQ(i, entry[1]);
    EXPECT_EQ(std::vector<uint8>(wad.begin() + 6 + 6 * i, wad.begin() + 12 + 6 * i),
              std::vector<uint8>(entry + 2, entry + 8));
  }
  ResourceBlock refused;
  // One byte short is enough for a refusal, and the block must stay unloaded.
  EXPECT_FALSE(wad_clut_to_resource(wad.data(), SIZEOF_wad_clut - 1, refused));
  EXPECT_FALSE(refused.is_loaded());
}

TEST(WadPictures, APictureRecordBecomesAVersion2PictWithTheHeaderLaidDown)
{
  const indexed_picture p = test_picture(10, 3);
  const std::vector<uint8> record = scenario::wad_pict_bytes(p, 8), clut = scenario::wad_clut_bytes(p.palette);
  ResourceBlock block;
  ASSERT_TRUE(wad_pict_to_resource(record.data(), int32(record.size()), clut.data(), int32(clut.size()), block));
  const uint8* r = static_cast<const uint8*>(block.get_pointer());
  // Read words in big-endian order at a byte offset, whatever the machine's own order is.
  const auto u16 = [r](size_t at) { return uint32((r[at] << 8) | r[at + 1]); };
  const auto u32 = [&](size_t at) { return (u16(at) << 16) | u16(at + 2); };
  // 2162 bytes come before the pixels: 40 of header, 2 of opcode, 46 of pixel map, 8 and 256 * 8 =
  // 2048 of colour table, and 18 of rectangles and mode. The 30 pixels and the end opcode's 2
  // bytes follow.
  ASSERT_EQ(uint32(2162 + 30 + 2), block.get_length());
  EXPECT_EQ(2162u + 30 + 2, u16(0));
  // The record starts with its bounds, which are used as the picture's frame here and again in the
  // header below.
  EXPECT_EQ(std::vector<uint8>(record.begin(), record.begin() + 8), std::vector<uint8>(r + 2, r + 10));
  EXPECT_EQ(0x0011u, u16(10));
  EXPECT_EQ(0x02FFu, u16(12));
  EXPECT_EQ(0x0C00u, u16(14));
  EXPECT_EQ(0xFFFEu, u16(16));
  // 72 dots to the inch as a 16.16 fixed number.
  EXPECT_EQ(0x00480000u, u32(20));
  EXPECT_EQ(0x00480000u, u32(24));
  EXPECT_EQ(std::vector<uint8>(record.begin(), record.begin() + 8), std::vector<uint8>(r + 28, r + 36));
  EXPECT_EQ(0x0098u, u16(40));
  // Start of the pixel map, just after the opcode word; the offsets below are counted from here.
  const size_t P = 42;
  EXPECT_EQ(0x8000u | 10, u16(P));
  EXPECT_EQ(0u, u16(P + 10)) << "version";
  EXPECT_EQ(1u, u16(P + 12)) << "unpacked rows";
  EXPECT_EQ(0x00480000u, u32(P + 18));
  EXPECT_EQ(0x00480000u, u32(P + 22));
  EXPECT_EQ(0u, u16(P + 26));
  EXPECT_EQ(8u, u16(P + 28));
  EXPECT_EQ(1u, u16(P + 30));
  EXPECT_EQ(8u, u16(P + 32));
  // 256 entries, stored less one, although the picture uses only 40 colours.
  EXPECT_EQ(255u, u16(P + 46 + 6)) << "the colour table's size";
  EXPECT_EQ(39u, u16(P + 46 + 8 + 8 * 39)) << "entry 39's value";
  // Multiplying by 257 repeats a byte in both halves of the word: 234 becomes 0xEAEA.
  EXPECT_EQ(p.palette[39].red * 257u, u16(P + 46 + 8 + 8 * 39 + 2));
  EXPECT_EQ(0x00FFu, u16(block.get_length() - 2));

  // The fields above were checked one by one; decoding the result shows that they also work
  // together.
  decoded d(std::vector<uint8>(r, r + block.get_length()));
  expect_pixels(p, d.surface, false);
}

TEST(WadPictures, SixteenBitRecordsAndOddRowsConvertAndDecode)
{
  {
    SCOPED_TRACE("16 bits need no colour table; their pixels are big-endian");
    const indexed_picture p = test_picture(9, 4);
    const std::vector<uint8> record = scenario::wad_pict_bytes(p, 16);
    ResourceBlock block;
    ASSERT_TRUE(wad_pict_to_resource(record.data(), int32(record.size()), nullptr, 0, block));
    // Without a colour table 110 bytes come first: 40 of header, 2 of opcode, 4 of base address,
    // 46 of pixel map and 18 of rectangles and mode. The 9 * 4 pixels take 72 bytes.
    EXPECT_EQ(uint32(110 + 72 + 2), block.get_length());
    const uint8* r = static_cast<const uint8*>(block.get_pointer());
    EXPECT_EQ(0x009A, (r[40] << 8) | r[41]);
    decoded d(std::vector<uint8>(r, r + block.get_length()));
    expect_pixels(p, d.surface, true);
  }
  {
    SCOPED_TRACE("an odd number of pixel bytes gets a pad before the end");
    const indexed_picture p = test_picture(3, 3);
    const std::vector<uint8> record = scenario::wad_pict_bytes(p, 8), clut = scenario::wad_clut_bytes(p.palette);
    ResourceBlock block;
    ASSERT_TRUE(wad_pict_to_resource(record.data(), int32(record.size()), clut.data(), int32(clut.size()), block));
    // 2162 + 9 = 2171 is odd, so one byte is added to bring the end opcode to the even offset
    // 2172.
    EXPECT_EQ(uint32(2162 + 9 + 1 + 2), block.get_length());
    const uint8* r = static_cast<const uint8*>(block.get_pointer());
    testing::internal::CaptureStderr();
    decoded d(std::vector<uint8>(r, r + block.get_length()));
    // An end opcode looked for one byte off would be read as some other opcode and reported.
    EXPECT_EQ("", testing::internal::GetCapturedStderr()) << "the end opcode is found where it lies";
    expect_pixels(p, d.surface, false);
  }
}

TEST(WadPictures, RecordsThatCannotBePicturesAreRefused)
{
  const indexed_picture p = test_picture(10, 3);
  const std::vector<uint8> record = scenario::wad_pict_bytes(p, 8), clut = scenario::wad_clut_bytes(p.palette);
  // Takes the record by value and returns the changed copy, so the good record stays as it was for
  // the next row. In the record, offset 4 holds the bottom, 6 the right edge and 8 the depth.
  auto with = [&](std::vector<uint8> r, size_t at, uint16 v) {
    r[at] = uint8(v >> 8);
    r[at + 1] = uint8(v);
    return r;
  };
  // Each row spoils one thing in a record that otherwise converts. A width of 0x4000 at 8 bits
  // needs 16384 row bytes, one more than 14 bits can hold; its height of 1 keeps the rest of the
  // picture small.
  const struct {
    const char* what;
    std::vector<uint8> record;
    bool clut;
  } rows[] = {
      {"no colour table at depth 8", record, false},
      {"rows the record does not hold", std::vector<uint8>(record.begin(), record.end() - 1), true},
      {"a depth of 12", with(record, 8, 12), true},
      {"no rows", with(record, 4, 0), true},
      {"a negative width", with(record, 6, 0xFFF0), true},
      {"row bytes past 14 bits", with(with(record, 6, 0x4000), 4, 1), true},
      {"nothing but bounds", std::vector<uint8>(record.begin(), record.begin() + 9), true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ResourceBlock block;
    EXPECT_FALSE(wad_pict_to_resource(row.record.data(), int32(row.record.size()), row.clut ? clut.data() : nullptr,
                                      row.clut ? int32(clut.size()) : 0, block));
    // A refusal must not leave a half-built resource in the block.
    EXPECT_FALSE(block.is_loaded());
  }
}
