// Frame surfaces: packed bitmaps unpacked, mirrored and halved, other
// bitmaps shown over their own pixels, and the palettes unlit and lit.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "shapes.h"
#include "shapes_bytes.h"

using namespace shapesfx;

namespace {

// Asks get_shape_surface for surfaces from one small collection and reads back their size, pixels,
// flags and palettes. The fixture decodes a fresh collection for each test, installs it in slot 7
// and keeps a pointer in c, so a test can alter frames and bitmaps in place before asking.
// surface_of makes the call and releases the results. Lit surfaces also need
// build_collection_color_tables first, run after the world's pixel format is set.
const int16 SLOT = 7;

shape_collection* reference()
{
  std::string reason;
  const byte_vector bytes = reference_collection();
  shape_collection* c = decode_collection(bytes.data(), int32(bytes.size()), reason);
  EXPECT_NE(nullptr, c) << reason;
  return c;
}

// A surface and the pixel storage handed out with it, freed together.
struct surface_of {
  surface_of(uint16 shape, int16 code, float illumination, bool shrink, bool with_storage = true)
  {
    surface = get_shape_surface(shape, code, with_storage ? &storage : nullptr, illumination, shrink);
  }
  // The surface goes first because its pixels may lie in the storage; SDL leaves pixels it did not
  // allocate to their owner.
  ~surface_of()
  {
    if (surface)
      SDL_FreeSurface(surface);
    // Storage still holding its own address was never set, as when with_storage is false, and must
    // not be freed. Null is harmless to free.
    if (storage != unset())
      free(storage);
  }
  // What the storage holds until a call sets it.
  uint8* unset() { return reinterpret_cast<uint8*>(&storage); }
  uint8 at(int x, int y) const { return static_cast<const uint8*>(surface->pixels)[y * surface->pitch + x]; }
  SDL_Surface* surface = nullptr;
  uint8* storage = reinterpret_cast<uint8*>(&storage); // set by every call
};

class ShapeSurfaces : public ::testing::Test {
protected:
  void SetUp() override
  {
    set_world_pixel_format(16, 16);
    c = reference();
    // install_collection hands back what the slot held before, for the caller to delete. TearDown
    // frees c this way by installing null, so a test must not delete c itself.
    delete install_collection(SLOT, c);
  }
  void TearDown() override { delete install_collection(SLOT, nullptr); }
  // Colour table from bit 13, collection from bit 8, frame below: shape(1) is 7 << 8 | 1 = 0x701.
  static uint16 shape(int16 frame, int16 clut = 0) { return uint16(clut << 13 | SLOT << 8 | frame); }
  shape_collection* c = nullptr;
};

TEST_F(ShapeSurfaces, APackedBitmapUnpacksMirroredWithItsFirstColumnAtTheRightEdge)
{
  // Frame 0: the 2 x 3 packed bitmap, mirrored horizontally; its column 0
  // holds pixels 5 and 6 in rows 1 and 2.
  surface_of s(shape(0), NONE, -1.0f, false);
  ASSERT_NE(nullptr, s.surface);
  EXPECT_EQ(2, s.surface->w);
  EXPECT_EQ(3, s.surface->h);
  ASSERT_NE(nullptr, s.storage);
  EXPECT_EQ(s.storage, s.surface->pixels);
  const uint8 expected[3][2] = {{0, 0}, {0, 5}, {0, 6}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x)
      EXPECT_EQ(expected[y][x], s.at(x, y)) << x << "," << y;
  EXPECT_TRUE(s.surface->flags & SDL_SRCCOLORKEY);
  EXPECT_EQ(0u, s.surface->format->colorkey);
  // The unlit palette: the colours from index 3 at the entries their values name.
  const SDL_Color& p = s.surface->format->palette->colors[13];
  EXPECT_EQ(0x44, p.r);
  EXPECT_EQ(0x44, p.g);
  EXPECT_EQ(0x44, p.b);
  EXPECT_EQ(0, s.surface->format->palette->colors[12].r) << "colours 0 to 2 are not used";
}

TEST_F(ShapeSurfaces, MirroringBothWaysAndShrinking)
{
  // Column 0 goes to x = 1 and row 2 to y = 0, so its pixels 0, 5, 6 read 6, 5, 0 downwards.
  c->low_level_shapes[0].flags = _X_MIRRORED_BIT | _Y_MIRRORED_BIT;
  {
    surface_of s(shape(0), NONE, -1.0f, false);
    ASSERT_NE(nullptr, s.surface);
    EXPECT_EQ(6, s.at(1, 0));
    EXPECT_EQ(5, s.at(1, 1));
    EXPECT_EQ(0, s.at(1, 2));
  }
  c->low_level_shapes[0].flags = 0;
  // Halving keeps the even rows and columns: 2 x 3 becomes 1 x 2, taken from rows 0 and 2, and the
  // 5 in row 1 is dropped.
  surface_of s(shape(0), NONE, -1.0f, true);
  ASSERT_NE(nullptr, s.surface);
  EXPECT_EQ(1, s.surface->w) << "sizes rounded up";
  EXPECT_EQ(2, s.surface->h);
  EXPECT_EQ(0, s.at(0, 0));
  EXPECT_EQ(6, s.at(0, 1)) << "row 2, column 0";
}

TEST_F(ShapeSurfaces, AnUnpackedBitmapIsShownOverItsOwnPixels)
{
  // Frame 1: the 128 x 128 texture; the collection code picks the frame by number.
  surface_of s(1, int16(SLOT), -1.0f, false);
  ASSERT_NE(nullptr, s.surface);
  EXPECT_EQ(nullptr, s.storage) << "no storage handed out";
  EXPECT_EQ(c->bitmaps[2].pixels.data(), s.surface->pixels);
  EXPECT_EQ(128, s.surface->w);
  EXPECT_EQ(128, s.surface->h);
  EXPECT_EQ(128, s.surface->pitch);
  EXPECT_FALSE(s.surface->flags & SDL_SRCCOLORKEY);
  surface_of without(1, int16(SLOT), -1.0f, false, false);
  EXPECT_NE(nullptr, without.surface) << "the storage may be left out";

  // Columns of 8 bytes, 4 of them: the surface keeps to the 32 bytes there are.
  bitmap_record& b = c->bitmaps[2];
  // Eight rows at a pitch of 8 would read 64 bytes. Only 32 / 8 = 4 rows fit, so the height
  // expected below is 4, not the bitmap's 8.
  b.width = 4;
  b.height = 8;
  b.bytes_per_row = 8;
  // Shrinking a vector does not move its buffer, so the earlier surfaces over these pixels still
  // point into it.
  b.pixels.resize(32);
  b.row_offsets = {0, 8, 16, 24, 32};
  surface_of narrow(1, int16(SLOT), -1.0f, false);
  ASSERT_NE(nullptr, narrow.surface);
  EXPECT_EQ(4, narrow.surface->w);
  EXPECT_EQ(4, narrow.surface->h);
}

TEST_F(ShapeSurfaces, FramesThatDoNotExistGiveNone)
{
  EXPECT_EQ(nullptr, surface_of(shape(2), NONE, -1.0f, false).surface);
  EXPECT_EQ(nullptr, surface_of(uint16(9 << 8), NONE, -1.0f, false).surface) << "not loaded";
  c->low_level_shapes[1].bitmap_index = 3;
  EXPECT_EQ(nullptr, surface_of(shape(1), NONE, -1.0f, false).surface) << "no such bitmap";
  EXPECT_EQ(nullptr, surface_of(shape(1), NONE, 0.5f, false).surface) << "lit without tables";
}

TEST_F(ShapeSurfaces, LitPalettesComeFromTheShadingTables)
{
  build_collection_color_tables();
  const uint16* set = static_cast<const uint16*>(collection_shading_tables(SLOT, 0));
  ASSERT_NE(nullptr, set);
  for (float light : {1.0f, 0.5f, 0.0f}) {
    SCOPED_TRACE(light);
    surface_of s(shape(1), NONE, light, false);
    ASSERT_NE(nullptr, s.surface);
    // The fraction is cut off: 0.5 gives int(31.5) = 31, so entry i is read at 31 * 256 + i = 7936
    // + i.
    const int level = int(light * 63);
    for (int i : {0, 1, 2}) {
      const uint16 p = set[level * 256 + i];
      const SDL_Color& got = s.surface->format->palette->colors[i];
      const int r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
      // Repeating the top bits in the low ones keeps full scale full: 31 becomes 248 | 7 = 255,
      // and green 63 becomes 252 | 3 = 255.
      EXPECT_EQ(r << 3 | r >> 2, got.r) << i;
      EXPECT_EQ(g << 2 | g >> 4, got.g) << i;
      EXPECT_EQ(b << 3 | b >> 2, got.b) << i;
    }
  }
  EXPECT_DEATH(surface_of(shape(1), NONE, 1.5f, false), "Assertion failed: inIllumination <= 1.0f");
  // Frame 0 is packed and has to be unpacked into storage, so leaving the storage out is fatal
  // here, unlike for the unpacked frame 1.
  EXPECT_DEATH(surface_of(shape(0), NONE, -1.0f, false, false), "Assertion failed: outPointerToPixelData != NULL");
}

TEST_F(ShapeSurfaces, AtEightBitsTheLitPaletteIsTheWorldsColours)
{
  set_world_pixel_format(8, 8);
  build_collection_color_tables();
  surface_of s(shape(1), NONE, 1.0f, false);
  ASSERT_NE(nullptr, s.surface);
  const uint8* set = static_cast<const uint8*>(collection_shading_tables(SLOT, 0));
  const color_table& world = installed_world_colors();
  for (int i : {0, 1, 2}) {
    // At 8 bits a table entry is an index into the world's colours, not a colour. Full light reads
    // table 31, which starts at 31 * 256 = 7936.
    const rgb_entry& e = world.colors[set[31 * 256 + i]];
    EXPECT_EQ(e.red >> 8, s.surface->format->palette->colors[i].r) << i;
    EXPECT_EQ(e.blue >> 8, s.surface->format->palette->colors[i].b) << i;
  }
  set_world_pixel_format(16, 16);
}

} // namespace
