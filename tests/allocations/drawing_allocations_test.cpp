// 2-D drawing allocates nothing per call: the polygon filler keeps its
// storage, and text is drawn straight into the surface.
#include <gtest/gtest.h>

#include <SDL.h>

#include "counted_allocations.h"
#include "font_fixtures.h"
#include "screen_drawing.h"
#include "sdl_fonts.h"
#include "world.h"

// The overhead map's polygons and lines, and text, allocate nothing once
// the filler's storage has grown to the largest polygon and the tallest
// surface.
TEST(DrawingAllocations, PolygonsLinesAndTextAllocateNothingOnceGrown)
{
  fontfx::fonts_directory fonts;
  sdl_font_info* font = open_bitmap_font({4, styleBold, 12});
  ASSERT_NE(nullptr, font);
  SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 160, 16, 0xF800, 0x07E0, 0x001F, 0);
  ASSERT_NE(nullptr, surface);
  const world_point2d octagon[8] = {{100, 10}, {140, 10}, {170, 40}, {170, 80},
                                    {140, 110}, {100, 110}, {70, 80}, {-70, 40}};
  const world_point2d a = {-50, 5}, b = {400, 150};
  fill_polygon(surface, octagon, 8, 0x1234);
  draw_line(surface, &a, &b, 0x4321, 3);

  allocation_count counted;
  for (int i = 0; i < 10; ++i) {
    fill_polygon(surface, octagon, 8 - i % 3, 0x1234);
    fill_polygon(surface, octagon + 2, 3, 0x1234);
    draw_line(surface, &a, &b, 0x4321, 1 + i % 4);
    draw_text_string(surface, "Level 3: Courtyard", 18, 20, 30, 0xFFFF, font, uint16(styleBold | (i % 2 ? styleOutline : 0)));
  }
  EXPECT_EQ(0u, counted.count());
  SDL_FreeSurface(surface);
  release_bitmap_font(font);
}
