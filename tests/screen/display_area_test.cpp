// The LCD's view of the screen surface: a display area scaled to fill the
// 320x240 LCD, and on the handheld's build the program's video calls
// drawing into its own surface while the LCD shows the area of it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "button_registers.h"
#include "display_area.h"

namespace {

SDL_Surface* surface_of(int width, int height, int bytes)
{
  // With all masks 0, SDL chooses its default ones for the depth. The tests compare raw pixel
  // values, so the channel layout does not matter to them.
  return SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, bytes * 8, 0, 0, 0, 0);
}

// Puts the pixel together from single bytes, lowest first, which serves every depth used here
// without an aligned read. On a little-endian machine the result equals SDL's own pixel value, as
// the comparisons with SDL_FillRect need.
uint32 pixel_at(SDL_Surface* s, int x, int y)
{
  const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
  uint32 v = 0;
  for (int i = 0; i < s->format->BytesPerPixel; ++i)
    v |= static_cast<uint32>(p[i]) << (8 * i);
  return v;
}

// The inverse of pixel_at: bits above the pixel's width are dropped, and 0x1234 in two bytes is
// stored as 34, 12. There is no clipping, so x and y must lie on the surface.
void put_pixel(SDL_Surface* s, int x, int y, uint32 v)
{
  Uint8* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
  for (int i = 0; i < s->format->BytesPerPixel; ++i)
    p[i] = static_cast<Uint8>(v >> (8 * i));
}

// Four bytes are answered apart because shifting a 32-bit 1 by 32 is undefined. Two bytes give
// 0xFFFF.
uint32 pixel_mask(int bytes) { return bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1; }

// A different value at nearly every place, none of them 0.
uint32 pattern(int x, int y, int bytes)
{
  const uint32 v = (static_cast<uint32>(x) * 2654435761u + static_cast<uint32>(y) * 40503u) & pixel_mask(bytes);
  // 0 is kept for places outside the surface, so a pattern pixel must not have it; the pixel at
  // (0, 0) would, and becomes 1.
  return v ? v : 1;
}

void fill_pattern(SDL_Surface* s)
{
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x)
      put_pixel(s, x, y, pattern(x, y, s->format->BytesPerPixel));
}

// The first LCD pixel that is not the area's nearest source pixel (0 outside
// the surface), or "" when all are.
std::string first_wrong_pixel(SDL_Surface* from, const display_area& a, SDL_Surface* lcd)
{
  for (int j = 0; j < lcd->h; ++j)
    for (int i = 0; i < lcd->w; ++i) {
      // The integer divisions round down. Across the whole 640 columns LCD column 10 shows column
      // 20. For the area that starts at column 400, LCD column 240 falls on 640, just off the
      // surface, and must be 0.
      const int x = a.x + i * a.width / lcd->w, y = a.y + j * a.height / lcd->h;
      const bool inside = x >= 0 && y >= 0 && x < from->w && y < from->h;
      const uint32 want = inside ? pixel_at(from, x, y) : 0;
      if (pixel_at(lcd, i, j) != want)
        return "LCD (" + std::to_string(i) + ", " + std::to_string(j) + ") is " +
               std::to_string(pixel_at(lcd, i, j)) + ", not " + std::to_string(want);
    }
  return "";
}

struct area_case {
  const char* what;
  display_area area;
};

// The last area is squeezed in one direction only: 640 columns are halved while 240 rows map one
// to one.
const area_case areas[] = {
    {"the whole surface, in play", {0, 0, 640, 480}},
    {"the menus", {160, 0, 320, 240}},
    {"the list for saving", {220, 0, 320, 240}},
    {"a terminal", {160, 40, 320, 240}},
    {"the control-scheme screen", {0, 0, 320, 240}},
    {"the whole surface from an odd column", {1, 0, 640, 480}},
    {"an area partly off the surface", {400, 300, 320, 240}},
    {"an area wider than it is tall", {0, 100, 640, 240}},
};

TEST(DisplayArea, TheAreaFillsTheLcdAtEveryDepth)
{
  for (int bytes : {1, 2, 4}) {
    SDL_Surface* from = surface_of(640, 480, bytes);
    SDL_Surface* lcd = surface_of(LCD_WIDTH, LCD_HEIGHT, bytes);
    ASSERT_TRUE(from && lcd);
    fill_pattern(from);
    for (const area_case& c : areas) {
      // A fill that differs from 0 makes undrawn pixels show, also where the area runs off the
      // surface and the LCD has to be cleared.
      SDL_FillRect(lcd, nullptr, 0x5A5A5A5A & pixel_mask(bytes));
      ASSERT_TRUE(show_display_area(from, c.area, lcd)) << c.what;
      EXPECT_EQ(first_wrong_pixel(from, c.area, lcd), "") << c.what << " at " << bytes << " bytes a pixel";
    }
    SDL_FreeSurface(lcd);
    SDL_FreeSurface(from);
  }
}

TEST(DisplayArea, NothingIsDrawnForAnEmptyAreaOrSurfacesOfTwoDepths)
{
  SDL_Surface* from = surface_of(640, 480, 2);
  SDL_Surface* lcd = surface_of(LCD_WIDTH, LCD_HEIGHT, 2);
  SDL_Surface* deeper = surface_of(LCD_WIDTH, LCD_HEIGHT, 4);
  fill_pattern(from);
  SDL_FillRect(lcd, nullptr, 7);
  SDL_FillRect(deeper, nullptr, 7);
  // Zero width, negative height, unequal depths and a null source are each refused by the return
  // value. The 7 filled in beforehand shows that the sampled pixels were not touched.
  EXPECT_FALSE(show_display_area(from, {0, 0, 0, 240}, lcd));
  EXPECT_FALSE(show_display_area(from, {0, 0, 320, -1}, lcd));
  EXPECT_FALSE(show_display_area(from, {0, 0, 640, 480}, deeper));
  EXPECT_FALSE(show_display_area(nullptr, {0, 0, 640, 480}, lcd));
  EXPECT_EQ(pixel_at(lcd, 100, 100), 7u);
  EXPECT_EQ(pixel_at(deeper, 100, 100), 7u);
  SDL_FreeSurface(deeper);
  SDL_FreeSurface(lcd);
  SDL_FreeSurface(from);
}

TEST(DisplayArea, OnlyTheRowsAskedForAreDrawn)
{
  SDL_Surface* from = surface_of(640, 480, 2);
  SDL_Surface* lcd = surface_of(LCD_WIDTH, LCD_HEIGHT, 2);
  SDL_Surface* whole = surface_of(LCD_WIDTH, LCD_HEIGHT, 2);
  fill_pattern(from);
  for (const area_case& c : areas) {
    SDL_FillRect(lcd, nullptr, 7);
    // The row range is half open: LCD rows 50 to 89 are drawn and 90 is not. The full drawing made
    // next supplies the expected pixels for those rows.
    ASSERT_TRUE(show_display_area(from, c.area, lcd, 50, 90)) << c.what;
    ASSERT_TRUE(show_display_area(from, c.area, whole)) << c.what;
    for (int j = 0; j < LCD_HEIGHT; ++j)
      for (int i = 0; i < LCD_WIDTH; i += 37) {
        const uint32 want = j >= 50 && j < 90 ? pixel_at(whole, i, j) : 7u;
        ASSERT_EQ(pixel_at(lcd, i, j), want) << c.what << ", LCD (" << i << ", " << j << ")";
      }
  }
  SDL_FreeSurface(whole);
  SDL_FreeSurface(lcd);
  SDL_FreeSurface(from);
}

// An update of some rows of the surface redraws every LCD row that shows
// one of them, and hardly more.
TEST(DisplayArea, TheLcdRowsOfUpdatedRowsCoverEveryRowShowingThem)
{
  for (const area_case& c : areas) {
    const display_area& a = c.area;
    // The ranges start above the surface and run past its end, and the first of each top is empty,
    // so clipping and empty updates are covered too.
    for (int top = -20; top < 500; top += 7)
      for (int bottom = top; bottom < top + 200; bottom += 13) {
        int first = 0, end = 0;
        lcd_rows_showing(a, LCD_HEIGHT, top, bottom, first, end);
        int shown = 0;
        for (int j = 0; j < LCD_HEIGHT; ++j) {
          const int y = a.y + j * a.height / LCD_HEIGHT;
          if (y >= top && y < bottom) {
            ++shown;
            ASSERT_TRUE(j >= first && j < end)
                << c.what << ": rows " << top << " to " << bottom << " miss LCD row " << j;
          }
        }
        // Two spare rows are allowed. With the whole surface shown, rows 1 to 13 hold the even
        // rows 2 to 12, seen on LCD rows 1 to 6; the answer may then span 8 rows but not 9.
        ASSERT_LE(end - first, shown + 2) << c.what << ": rows " << top << " to " << bottom;
      }
  }
}

class ProgramScreen : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError(); }
  void TearDown() override
  {
    // The display area outlives a test, so it is set back to the whole surface for the next one
    // before video ends.
    gp2x_set_display_area(0, 0, 640, 480);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

// The program draws into the 640x480 surface it asked for; on the handheld's
// build the LCD is a 320x240 surface behind it that each update, flip or new
// area shows the display area on.
TEST_F(ProgramScreen, UpdatesShowTheDisplayAreaOnTheLcd)
{
  SDL_Surface* screen = SDL_SetVideoMode(640, 480, 16, SDL_SWSURFACE);
  ASSERT_TRUE(screen) << SDL_GetError();
  EXPECT_EQ(SDL_GetVideoSurface(), screen);
  EXPECT_EQ(screen->w, 640);
  EXPECT_EQ(screen->h, 480);
  // Without button registers there is no separate LCD: both names give the program's surface, and
  // the rest of the test does not apply.
  if (!platform_has_button_registers()) {
    EXPECT_EQ(lcd_surface(), screen);
    return;
  }
  SDL_Surface* lcd = lcd_surface();
  ASSERT_TRUE(lcd);
  ASSERT_NE(lcd, screen);
  EXPECT_EQ(lcd->w, LCD_WIDTH);
  EXPECT_EQ(lcd->h, LCD_HEIGHT);
  EXPECT_EQ(lcd->format->BytesPerPixel, screen->format->BytesPerPixel);
  fill_pattern(screen);

  gp2x_set_display_area(160, 0, 320, 240);
  EXPECT_EQ(first_wrong_pixel(screen, {160, 0, 320, 240}, lcd), "") << "a new area shows at once";
  // The area starts at column 160, so surface pixel (170, 10) is LCD pixel (10, 10). Later, with
  // the whole surface shown at half size, the same LCD pixel shows (20, 20).
  put_pixel(screen, 170, 10, 0x1234);
  SDL_UpdateRect(screen, 170, 10, 1, 1);
  EXPECT_EQ(pixel_at(lcd, 10, 10), 0x1234u) << "an update";
  gp2x_set_display_area(0, 0, 640, 480);
  put_pixel(screen, 20, 20, 0x4321);
  SDL_Flip(screen);
  EXPECT_EQ(pixel_at(lcd, 10, 10), 0x4321u) << "a flip";
  SDL_Rect rect = {0, 0, 640, 480};
  put_pixel(screen, 20, 20, 0x5678);
  SDL_UpdateRects(screen, 1, &rect);
  EXPECT_EQ(first_wrong_pixel(screen, {0, 0, 640, 480}, lcd), "") << "an update of rectangles";

  // An update of the world's rows redraws the LCD's rows of the world, not
  // those of the HUD below it.
  put_pixel(screen, 20, 20, 0x1111);
  put_pixel(screen, 20, 400, 0x2222);
  // Surface rows 0 to 319 are LCD rows 0 to 159. Row 400 shows on LCD row 200, so its new pixel
  // must wait for the update of the HUD's rows that follows.
  SDL_UpdateRect(screen, 0, 0, 640, 320);
  EXPECT_EQ(pixel_at(lcd, 10, 10), 0x1111u);
  EXPECT_NE(pixel_at(lcd, 10, 200), 0x2222u);
  SDL_Rect hud = {0, 320, 640, 160};
  SDL_UpdateRects(screen, 1, &hud);
  EXPECT_EQ(pixel_at(lcd, 10, 200), 0x2222u);

  // A new mode gives a new surface of the size asked for.
  SDL_Surface* again = SDL_SetVideoMode(640, 480, 16, SDL_SWSURFACE);
  // The earlier surface and LCD pointers are not used from here on; both are asked for again.
  ASSERT_TRUE(again);
  EXPECT_EQ(SDL_GetVideoSurface(), again);
  EXPECT_EQ(again->w, 640);
  EXPECT_EQ(lcd_surface()->w, LCD_WIDTH);
}

TEST_F(ProgramScreen, ColoursOfAnEightBitScreenReachTheLcd)
{
  SDL_Surface* screen = SDL_SetVideoMode(640, 480, 8, SDL_SWSURFACE | SDL_HWPALETTE);
  ASSERT_TRUE(screen) << SDL_GetError();
  ASSERT_TRUE(screen->format->palette);
  SDL_Color colours[2] = {{10, 20, 30, 0}, {200, 100, 50, 0}};
  // The arguments are first index and count: the two colours land in entries 5 and 6, and the
  // single one set next lands in 7. The loop then looks for them in the palettes of both surfaces.
  SDL_SetColors(screen, colours, 5, 2);
  SDL_Color more[1] = {{1, 2, 3, 0}};
  SDL_SetPalette(screen, SDL_LOGPAL | SDL_PHYSPAL, more, 7, 1);
  SDL_Surface* lcd = lcd_surface();
  ASSERT_TRUE(lcd->format->palette);
  for (SDL_Surface* s : {screen, lcd}) {
    const SDL_Color* c = s->format->palette->colors;
    EXPECT_EQ(c[6].r, 200);
    EXPECT_EQ(c[6].g, 100);
    EXPECT_EQ(c[7].b, 3);
  }
}

TEST_F(ProgramScreen, NoSurfaceIsLeftOnceVideoEnds)
{
  ASSERT_TRUE(SDL_SetVideoMode(640, 480, 16, SDL_SWSURFACE));
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  EXPECT_EQ(SDL_GetVideoSurface(), nullptr);
  gp2x_set_display_area(160, 0, 320, 240);  // shows nothing, harms nothing
  // Video is started again to show that a new mode still works, and so that TearDown has a
  // subsystem to quit.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  SDL_Surface* screen = SDL_SetVideoMode(640, 480, 16, SDL_SWSURFACE);
  ASSERT_TRUE(screen);
  EXPECT_EQ(SDL_GetVideoSurface(), screen);
}

}  // namespace
