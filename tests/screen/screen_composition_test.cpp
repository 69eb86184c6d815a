// Where a frame lies on the screen, pixel doubling and shading, without a
// display.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <vector>

#include "screen_composition.h"

namespace {

// One row per kind of view: the arguments for compose_frame_geometry and the frame expected from
// it. A negative destination is a legal answer, meaning the view begins off the surface. The HUD
// width has no field, because every row expects 640.
struct geometry_case {
  const char* what;
  int16 size;
  bool terminal, overhead, high;
  int16 world_w, world_h, dest_x, dest_y, view_w, view_h, hud_x, hud_y;
  bool doubled;
};

TEST(FrameGeometry, EachKindOfViewAtTheHandheldsSurface)
{
  // Destinations come from centring. Size 0 has a 320 by 160 view in the 320 lines above its HUD,
  // so x is (640 - 320) / 2 = 160 and y is (320 - 160) / 2 = 80. For the view 800 wide x is (640 -
  // 800) / 2 = -80, and it must not be raised to zero, or the picture would lose its centre.
  const geometry_case cases[] = {
      {"default: size 2, low resolution", 2, false, false, false, 320, 160, 0, 0, 640, 320, 0, 320, true},
      {"size 2 at high resolution", 2, false, false, true, 640, 320, 0, 0, 640, 320, 0, 320, false},
      {"size 0", 0, false, false, false, 160, 80, 160, 80, 320, 160, 0, 320, true},
      {"size 1", 1, false, false, false, 240, 120, 80, 40, 480, 240, 0, 320, true},
      {"size 3 has no HUD", 3, false, false, false, 320, 240, 0, 0, 640, 480, 0, 480, true},
      {"terminal with the HUD", 2, true, false, false, 320, 240, 160, 40, 320, 240, 0, 320, false},
      {"terminal without the HUD", 3, true, false, false, 320, 240, 160, 120, 320, 240, 0, 480, false},
      {"overhead map", 0, false, true, false, 640, 320, 0, 0, 640, 320, 0, 320, false},
      {"the handheld's own size", 24, false, false, false, 160, 120, 160, 120, 320, 240, 0, 360, true},
      {"800x600 runs past the surface", 4, false, false, false, 400, 200, -80, -40, 800, 400, 0, 380, true},
      {"1280x1024 without the HUD", 9, false, false, true, 1280, 1024, -320, -272, 1280, 1024, 0, 752, false},
  };
  // The checks are EXPECT and print the row's name, so one wrong row does not hide the results of
  // those after it.
  for (const geometry_case& c : cases) {
    const frame_geometry g = compose_frame_geometry(c.size, 640, 480, c.terminal, c.overhead, c.high);
    EXPECT_EQ(c.world_w, g.world_width) << c.what;
    EXPECT_EQ(c.world_h, g.world_height) << c.what;
    EXPECT_EQ(c.dest_x, g.destination_x) << c.what;
    EXPECT_EQ(c.dest_y, g.destination_y) << c.what;
    EXPECT_EQ(c.view_w, g.view_width) << c.what;
    EXPECT_EQ(c.view_h, g.view_height) << c.what;
    EXPECT_EQ(c.hud_x, g.hud_x) << c.what;
    EXPECT_EQ(c.hud_y, g.hud_y) << c.what;
    EXPECT_EQ(640, g.hud_width) << c.what;
    // Doubling is the opposite of high_resolution in the result, not in the request: the terminal
    // and the overhead map ask for low resolution here and still must come out undoubled.
    EXPECT_EQ(c.doubled, !g.high_resolution) << c.what;
  }
}

TEST(FrameGeometry, TheTableKeepsItsTwoOddRows)
{
  // Row 17 shows the HUD although its view fills its screen; row 19 does
  // not although its view is 200 lines short.
  EXPECT_TRUE(view_sizes[17].flags & _view_show_hud);
  EXPECT_EQ(view_sizes[17].screen_height, view_sizes[17].view_height);
  EXPECT_FALSE(view_sizes[19].flags & _view_show_hud);
  EXPECT_EQ(200, view_sizes[19].screen_height - view_sizes[19].view_height);
  // with_hud and without_hud are themselves indexes into this table, so a value of
  // NUMBER_OF_VIEW_SIZES or more would send a lookup past its end.
  for (int16 i = 0; i < NUMBER_OF_VIEW_SIZES; ++i) {
    EXPECT_LT(view_sizes[i].with_hud, NUMBER_OF_VIEW_SIZES);
    EXPECT_LT(view_sizes[i].without_hud, NUMBER_OF_VIEW_SIZES);
    EXPECT_LE(view_sizes[i].view_height, 1200) << "the bitmap header's rows";
  }
}

// A plane of its own memory with a pitch wider than its row.
struct plane_buffer {
  // Each row gets 8 spare bytes that belong to no pixel, so a write past the width shows up: 5
  // pixels of 2 bytes give a pitch of 18. The plane points into this object's own vector, so a
  // copied plane_buffer would still point at the memory of the one it was copied from.
  plane_buffer(int32 w, int32 h, int16 bytes, uint8 fill)
      : memory(size_t(h) * size_t(w * bytes + 8), fill), plane{memory.data(), w * bytes + 8, w, h}
  {
  }
  uint32 at(int32 x, int32 y, int16 bytes) const
  {
    // Only the first bytes of the value are filled, so the rest must start at zero. Comparing 1
    // and 2 byte pixels with plain numbers this way relies on a little-endian machine. The memcpy
    // allows any address, aligned or not.
    uint32 value = 0;
    memcpy(&value, memory.data() + size_t(y) * size_t(plane.pitch) + size_t(x) * size_t(bytes), size_t(bytes));
    return value;
  }
  // Stores the low bytes of the value on a little-endian machine and drops the rest. Coordinates
  // are not checked, so they must lie inside the plane.
  void set(int32 x, int32 y, int16 bytes, uint32 value)
  {
    memcpy(memory.data() + size_t(y) * size_t(plane.pitch) + size_t(x) * size_t(bytes), &value, size_t(bytes));
  }
  // Must stay declared before plane: members are initialised in this order, and plane takes
  // memory.data().
  std::vector<uint8> memory;
  pixel_plane plane;
};

TEST(PixelDoubling, EveryWorldPixelBecomesATwoByTwoBlockClippedToTheScreen)
{
  struct offset_case {
    int32 x, y;
  };
  // Inside, at the edges, odd offsets that cut blocks, and wholly outside.
  const offset_case offsets[] = {{0, 0}, {3, 2}, {-1, -1}, {-4, -3}, {10, 6}, {11, 7}, {-9, 0}, {0, 30}, {40, 0}};
  // The 5 by 4 world doubles to 10 by 8 on a 16 by 12 screen. Offset (10, 6) therefore fits in
  // width only as far as 6 of its 10 columns, and (-9, 0) leaves just the last doubled column, at
  // screen column 0.
  for (int16 bytes : {int16(1), int16(2), int16(4)}) {
    plane_buffer world(5, 4, bytes, 0);
    // The values run from 1 to 35, all different, so a pixel taken from the wrong place is
    // noticed. They fit in one byte and never equal the 0xEE fill.
    for (int32 y = 0; y < 4; ++y)
      for (int32 x = 0; x < 5; ++x)
        world.set(x, y, bytes, uint32(1 + x + 10 * y));
    for (const offset_case& o : offsets) {
      plane_buffer screen(16, 12, bytes, 0xEE);
      // The bytes past each row's width belong to nobody: they must stay.
      double_pixels(world.plane, screen.plane, o.x, o.y, bytes);
      for (int32 y = 0; y < 12; ++y)
        for (int32 x = 0; x < 16; ++x) {
          // Position within the doubled picture. At offset (3, 2) the screen pixel (6, 5) gives sx
          // = 3 and sy = 3, so it shows world pixel (1, 1), whose value is 1 + 1 + 10 = 12.
          const int32 sx = x - o.x, sy = y - o.y;
          // This has to be decided before halving: -1 / 2 is 0 in C++, so a pixel just left of the
          // picture would otherwise seem to belong to column 0.
          const bool covered = sx >= 0 && sy >= 0 && sx < 10 && sy < 8;
          const uint32 untouched = bytes == 1 ? 0xEEu : bytes == 2 ? 0xEEEEu : 0xEEEEEEEEu;
          const uint32 expected = covered ? uint32(1 + sx / 2 + 10 * (sy / 2)) : untouched;
          ASSERT_EQ(expected, screen.at(x, y, bytes)) << bytes << " bytes, offset " << o.x << "," << o.y
                                                      << " at " << x << "," << y;
        }
      for (int32 y = 0; y < 12; ++y)
        for (int32 k = 16 * bytes; k < screen.plane.pitch; ++k)
          ASSERT_EQ(0xEE, screen.memory[size_t(y * screen.plane.pitch + k)]);
    }
  }
}

// Rows long enough for the whole-word stores, with the screen's rows
// starting at every byte of a word and the world's at odd bytes, against
// the doubling written out pixel by pixel, the top or bottom blocks cut;
// every other byte stays.
TEST(PixelDoubling, LongRowsAtEveryAlignmentMatchThePixelByPixelDoubling)
{
  // Even and odd widths, so that rows end both on a whole group of pixels and with one left over.
  const int32 widths[] = {8, 9, 17, 40};
  const int32 x_offsets[] = {-3, 0, 1, 2, 5};
  // A fixed seed gives the same bytes on every run, so a failure can be repeated. The byte is
  // taken from bits 16 to 23 because the low bits of such a generator repeat after very few steps.
  uint32 seed = 7;
  const auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return uint8(seed >> 16);
  };
  // The shift moves the screen's rows by whole pixels within a word: 0 to 3 for one byte, 0 and 2
  // for two bytes, and only 0 for four.
  for (int16 bytes : {int16(1), int16(2), int16(4)})
    for (int32 width : widths)
      for (int32 shift = 0; shift < 4; shift += bytes == 1 ? 1 : bytes)
        for (int32 x : x_offsets)
          for (int32 y : {-1, 0, 1}) {
            // Seven spare columns let even the offset 5 fit, since 5 + 2 * width is below 2 *
            // width + 7, so columns are cut on the left only. The height has no spare rows, so -1
            // and 1 each cut one.
            const int32 height = 3, screen_width = 2 * width + 7, screen_height = 2 * height;
            // Both pitches are wider than their rows, and the 8 bytes added to each vector leave
            // room for the shifted start.
            const int32 source_pitch = width * bytes + 5 * bytes, screen_pitch = screen_width * bytes + 12;
            std::vector<uint8> world(size_t(source_pitch * height + 8));
            std::vector<uint8> screen(size_t(screen_pitch * screen_height + 8));
            for (uint8& b : world)
              b = next();
            for (uint8& b : screen)
              b = next();
            // Starting from the screen's own random bytes means that comparing the whole vectors
            // also checks the shifted lead, the row padding and the uncovered pixels.
            std::vector<uint8> expected = screen;
            // Only one-byte pixels may start at an odd address; shifting wider ones would misalign
            // them.
            const int32 world_shift = bytes == 1 ? shift : 0;
            const pixel_plane source = {world.data() + world_shift, source_pitch, width, height};
            const pixel_plane target = {screen.data() + shift, screen_pitch, screen_width, screen_height};
            for (int32 row = 0; row < screen_height; ++row)
              for (int32 column = 0; column < screen_width; ++column) {
                const int32 sx = column - x, sy = row - y;
                if (sx >= 0 && sy >= 0 && sx < 2 * width && sy < 2 * height)
                  memcpy(&expected[size_t(shift + row * screen_pitch + column * bytes)],
                         source.pixels + (sy / 2) * source_pitch + (sx / 2) * bytes, size_t(bytes));
              }
            double_pixels(source, target, x, y, bytes);
            ASSERT_EQ(expected, screen) << bytes << " bytes, width " << width << ", screen at byte " << shift
                                        << ", offset " << x << "," << y;
          }
}

TEST(PixelDoubling, AnUnknownPixelSizeWritesNothing)
{
  plane_buffer world(2, 2, 3, 1);
  plane_buffer screen(4, 4, 3, 0xEE);
  double_pixels(world.plane, screen.plane, 0, 0, 3);
  // Goes over the raw memory, so the padding is checked along with the pixels.
  for (uint8 b : screen.memory)
    ASSERT_EQ(0xEE, b);
}

TEST(ViewShading, EveryOtherPixelOfTheAreaTurnsBlackInsideTheSurfaceOnly)
{
  for (int16 bytes : {int16(1), int16(2), int16(4)}) {
    plane_buffer screen(8, 6, bytes, 0x11);
    const uint32 grey = bytes == 1 ? 0x11u : bytes == 2 ? 0x1111u : 0x11111111u;
    // An area larger than the surface, as the large view sizes give.
    const pixel_rect shaded = shade_pixels(screen.plane, {0, 0, 800, 4}, bytes, 0);
    // The returned rectangle is the part really shaded: the width of 800 is cut to the surface's
    // 8, while the height of 4 already fits in 6.
    EXPECT_EQ(0, shaded.x);
    EXPECT_EQ(8, shaded.width);
    EXPECT_EQ(4, shaded.height);
    for (int32 y = 0; y < 6; ++y)
      for (int32 x = 0; x < 8; ++x) {
        // Black falls where column and row are both even or both odd, as at (0, 0) and (1, 1),
        // which gives a chequered pattern rather than stripes.
        const bool black = y < 4 && (x % 2) == (y % 2);
        ASSERT_EQ(black ? 0u : grey, screen.at(x, y, bytes)) << bytes << " bytes at " << x << "," << y;
      }
  }
  // An area starting left of and above the surface keeps its own parity.
  plane_buffer screen(4, 4, 1, 0x11);
  shade_pixels(screen.plane, {-3, -1, 10, 10}, 1, 0);
  EXPECT_EQ(0u, screen.at(0, 0, 1)) << "row 1 of the area, column 3";
  EXPECT_EQ(0x11u, screen.at(1, 0, 1));
  EXPECT_EQ(0x11u, screen.at(0, 1, 1)) << "row 2 of the area, column 3";
  EXPECT_EQ(0u, screen.at(1, 1, 1));
  // An area wholly outside must come back with no width, so a caller can tell that nothing was
  // touched.
  const pixel_rect none = shade_pixels(screen.plane, {10, 10, 5, 5}, 1, 0);
  EXPECT_EQ(0, none.width);
}

TEST(ViewShading, ClippingARectangle)
{
  pixel_rect r = {-5, 10, 20, 600};
  EXPECT_TRUE(clip_to_surface(r, 640, 480));
  EXPECT_EQ(0, r.x);
  EXPECT_EQ(15, r.width);
  EXPECT_EQ(470, r.height);
  // Column 640 is the first one past the surface, so a rectangle that only touches the edge counts
  // as outside.
  pixel_rect outside = {640, 0, 10, 10};
  EXPECT_FALSE(clip_to_surface(outside, 640, 480));
}

// The screen's blits of the HUD and of the world at full size copy rows
// themselves: the same pixels as SDL's blit between surfaces of one format,
// with the same clipping, for rectangles inside, across every edge and
// outside, rows starting at every place in a word.
TEST(FrameBlits, RowCopiesMatchSdlsBlitOfOneFormat)
{
  struct blit_case {
    int from_x, from_y, from_w, from_h, to_x, to_y;
  };
  // The source is 90 by 7 and the target 97 by 13. A source corner cut off also moves the
  // destination: {-4, -2, 50, 6, 10, 1} loses 4 columns and 2 rows and becomes 46 by 4 at (14, 3).
  const blit_case cases[] = {
      {0, 0, 90, 7, 0, 0},     {3, 1, 61, 5, 5, 2},    {1, 0, 90, 7, 0, 3},   {-4, -2, 50, 6, 10, 1},
      {10, 2, 200, 9, -7, -3}, {0, 0, 90, 7, 80, 10},  {5, 5, 40, 1, 33, 11}, {0, 0, 90, 7, 200, 0},
      {0, 0, 90, 7, -100, 0},  {88, 6, 10, 10, 1, 1},  {0, 0, 0, 7, 0, 0},    {2, 3, 77, 2, 1, 0},
  };
  uint32 seed = 11;
  const auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return uint8(seed >> 16);
  };
  for (int bytes : {2, 4}) {
    const Uint32 r = bytes == 2 ? 0xF800 : 0xFF0000, g = bytes == 2 ? 0x07E0 : 0x00FF00, b = bytes == 2 ? 0x001F : 0xFF;
    SDL_Surface* source = SDL_CreateRGBSurface(SDL_SWSURFACE, 90, 7, bytes * 8, r, g, b, 0);
    // As the HUD buffer made by SDL_DisplayFormat: an alpha flag, opaque.
    if (bytes == 4 && source)
      SDL_SetAlpha(source, SDL_SRCALPHA, SDL_ALPHA_OPAQUE);
    SDL_Surface* by_sdl = SDL_CreateRGBSurface(SDL_SWSURFACE, 97, 13, bytes * 8, r, g, b, 0);
    SDL_Surface* by_rows = SDL_CreateRGBSurface(SDL_SWSURFACE, 97, 13, bytes * 8, r, g, b, 0);
    ASSERT_TRUE(source && by_sdl && by_rows);
    uint8* source_pixels = static_cast<uint8*>(source->pixels);
    for (int i = 0; i < source->pitch * source->h; ++i)
      source_pixels[i] = next();
    for (const blit_case& c : cases) {
      // Fresh noise for each case, so pixels left by an earlier blit cannot pass for the right
      // result. Both targets then start alike, which makes the final memcmp cover padding and
      // untouched pixels too.
      uint8* sdl_pixels = static_cast<uint8*>(by_sdl->pixels);
      for (int i = 0; i < by_sdl->pitch * by_sdl->h; ++i)
        sdl_pixels[i] = next();
      memcpy(by_rows->pixels, by_sdl->pixels, size_t(by_sdl->pitch * by_sdl->h));
      SDL_Rect from = {Sint16(c.from_x), Sint16(c.from_y), Uint16(c.from_w), Uint16(c.from_h)};
      // The size is left at zero because SDL ignores it on input. The blit writes the clipped
      // rectangle back into it, and an empty one when nothing overlaps.
      SDL_Rect to = {Sint16(c.to_x), Sint16(c.to_y), 0, 0};
      SDL_BlitSurface(source, &from, by_sdl, &to);

      pixel_rect rect = {c.from_x, c.from_y, c.from_w, c.from_h};
      int32 x = c.to_x, y = c.to_y;
      // Clips rect, x and y in place and tells whether anything is left. The copy does its work
      // with these clipped values, so the order of the two calls matters.
      const bool left = clip_blit(rect, x, y, source->w, source->h, {0, 0, by_rows->w, by_rows->h});
      EXPECT_EQ(left, to.w > 0 && to.h > 0) << bytes << " bytes, case at " << c.to_x << "," << c.to_y;
      if (left) {
        EXPECT_EQ(to.x, x);
        EXPECT_EQ(to.y, y);
        EXPECT_EQ(to.w, rect.width);
        EXPECT_EQ(to.h, rect.height);
        const pixel_plane in = {source_pixels, source->pitch, source->w, source->h};
        const pixel_plane out = {static_cast<uint8*>(by_rows->pixels), by_rows->pitch, by_rows->w, by_rows->h};
        copy_pixels(in, rect, out, x, y, int16(bytes));
      }
      // Runs for the empty cases as well, where both targets must still hold the same noise.
      EXPECT_EQ(0, memcmp(by_sdl->pixels, by_rows->pixels, size_t(by_sdl->pitch * by_sdl->h)))
          << bytes << " bytes, from " << c.from_x << "," << c.from_y << " to " << c.to_x << "," << c.to_y;
    }
    SDL_FreeSurface(by_rows);
    SDL_FreeSurface(by_sdl);
    SDL_FreeSurface(source);
  }
}

} // namespace
