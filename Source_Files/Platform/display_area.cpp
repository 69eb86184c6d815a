#include "display_area.h"

#include <SDL.h>

#include <cstring>
#include <vector>

namespace {

display_area shown = {0, 0, 640, 480};

bool lock(SDL_Surface* s) { return !SDL_MUSTLOCK(s) || SDL_LockSurface(s) == 0; }
void unlock(SDL_Surface* s)
{
  if (SDL_MUSTLOCK(s))
    SDL_UnlockSurface(s);
}

// Source coordinate of each destination pixel along one axis, -1 outside.
void sample_positions(int start, int length, int limit, int count, std::vector<int>& out)
{
  out.resize(count);
  for (int i = 0; i < count; ++i) {
    const int p = start + i * length / count;
    out[i] = p >= 0 && p < limit ? p : -1;
  }
}

#if defined(__arm__) && !defined(__thumb__) && SDL_BYTEORDER == SDL_LIL_ENDIAN
// Eight pairs of 16-bit pixels a turn become their eight first pixels:
// eight words in, four out, two instructions a pixel.
void halve_row(const uint32* pairs, uint16* out, int turns)
{
  const uint32* const end = pairs + 8 * turns;
  asm volatile("1:\n\t"
               "ldmia %0!, {r0-r7}\n\t"
               "mov r0, r0, lsl #16\n\t"
               "mov r0, r0, lsr #16\n\t"
               "orr r0, r0, r1, lsl #16\n\t"
               "mov r2, r2, lsl #16\n\t"
               "mov r2, r2, lsr #16\n\t"
               "orr r1, r2, r3, lsl #16\n\t"
               "mov r4, r4, lsl #16\n\t"
               "mov r4, r4, lsr #16\n\t"
               "orr r2, r4, r5, lsl #16\n\t"
               "mov r6, r6, lsl #16\n\t"
               "mov r6, r6, lsr #16\n\t"
               "orr r3, r6, r7, lsl #16\n\t"
               "stmia %1!, {r0-r3}\n\t"
               "cmp %0, %2\n\t"
               "bne 1b"
               : "+r"(pairs), "+r"(out)
               : "r"(end)
               : "r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "cc", "memory");
}
#endif

void scale_rows(SDL_Surface* from, const display_area& area, SDL_Surface* to, int first_row, int end_row)
{
  const int bytes = to->format->BytesPerPixel;
  const Uint8* source = static_cast<const Uint8*>(from->pixels);
  Uint8* target = static_cast<Uint8*>(to->pixels);
  const bool inside = area.x >= 0 && area.y >= 0 && area.x + area.width <= from->w &&
                      area.y + area.height <= from->h;

  if (inside && area.width == to->w && area.height == to->h) {
    for (int y = first_row; y < end_row; ++y)
      std::memcpy(target + y * to->pitch, source + (area.y + y) * from->pitch + area.x * bytes,
                  static_cast<size_t>(to->w) * bytes);
    return;
  }
  if (inside && bytes == 2 && area.width == 2 * to->w && area.height == 2 * to->h &&
      (area.x & 1) == 0 && (from->pitch & 3) == 0 &&
      (reinterpret_cast<uintptr_t>(from->pixels) & 3) == 0) {
    // Every other pixel of every other row: the first of each pair of
    // 16-bit pixels, read as one 32-bit word.
    for (int y = first_row; y < end_row; ++y) {
      const uint32* pairs =
          reinterpret_cast<const uint32*>(source + (area.y + 2 * y) * from->pitch + area.x * 2);
      uint16* out = reinterpret_cast<uint16*>(target + y * to->pitch);
#if defined(__arm__) && !defined(__thumb__) && SDL_BYTEORDER == SDL_LIL_ENDIAN
      if (to->w > 0 && (to->w & 7) == 0 && (reinterpret_cast<uintptr_t>(out) & 3) == 0) {
        halve_row(pairs, out, to->w / 8);
        continue;
      }
#endif
      for (int x = 0; x < to->w; ++x) {
        uint32 pair = pairs[x];
        if (SDL_BYTEORDER == SDL_BIG_ENDIAN)
          pair >>= 16;
        out[x] = static_cast<uint16>(pair);
      }
    }
    return;
  }

  static std::vector<int> columns, rows;
  sample_positions(area.x, area.width, from->w, to->w, columns);
  sample_positions(area.y, area.height, from->h, to->h, rows);
  for (int y = first_row; y < end_row; ++y) {
    Uint8* out = target + y * to->pitch;
    if (rows[y] < 0) {
      std::memset(out, 0, static_cast<size_t>(to->w) * bytes);
      continue;
    }
    const Uint8* row = source + rows[y] * from->pitch;
    for (int x = 0; x < to->w; ++x) {
      if (columns[x] < 0)
        std::memset(out + x * bytes, 0, bytes);
      else
        std::memcpy(out + x * bytes, row + columns[x] * bytes, bytes);
    }
  }
}

}  // namespace

void lcd_rows_showing(const display_area& area, int lcd_height, int top, int bottom, int& first_row, int& end_row)
{
  const int area_bottom = area.y + area.height;
  if (top < area.y)
    top = area.y;
  if (bottom > area_bottom)
    bottom = area_bottom;
  if (area.height <= 0 || bottom <= top) {
    first_row = end_row = 0;
    return;
  }
  // LCD row j shows source row area.y + j * area.height / lcd_height.
  first_row = (top - area.y) * lcd_height / area.height;
  end_row = ((bottom - area.y) * lcd_height + area.height - 1) / area.height + 1;
  if (end_row > lcd_height)
    end_row = lcd_height;
}

bool show_display_area(SDL_Surface* from, const display_area& area, SDL_Surface* to, int first_row, int end_row)
{
  if (!from || !to || area.width <= 0 || area.height <= 0 ||
      from->format->BytesPerPixel != to->format->BytesPerPixel)
    return false;
  if (!lock(from))
    return false;
  if (!lock(to)) {
    unlock(from);
    return false;
  }
  scale_rows(from, area, to, first_row < 0 ? 0 : first_row, end_row < 0 || end_row > to->h ? to->h : end_row);
  unlock(to);
  unlock(from);
  return true;
}

display_area current_display_area() { return shown; }

#if defined(CORVANE_GP2X)

// The handheld's SDL port shows any rectangle of the program's screen surface
// on the LCD through the hardware scaler. The SDL this builds against has no
// such call, so the program's video calls are wrapped at link time
// (-Wl,--wrap, see CMakeLists.txt): the program draws into a surface of the
// size it asked for, the video surface is the LCD's 320x240, and every update
// of the program's surface shows its display area there, scaled to fill it.
// Calls on any other surface (SDL's own among them) pass through.
extern "C" {
SDL_Surface* __real_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags);
SDL_Surface* __real_SDL_GetVideoSurface();
void __real_SDL_UpdateRect(SDL_Surface* s, Sint32 x, Sint32 y, Uint32 w, Uint32 h);
void __real_SDL_UpdateRects(SDL_Surface* s, int count, SDL_Rect* rects);
int __real_SDL_Flip(SDL_Surface* s);
int __real_SDL_SetColors(SDL_Surface* s, SDL_Color* colors, int first, int count);
int __real_SDL_SetPalette(SDL_Surface* s, int flags, SDL_Color* colors, int first, int count);
}

namespace {

SDL_Surface* lcd = nullptr;     // SDL's video surface
SDL_Surface* drawn = nullptr;   // the surface the program draws into
bool double_buffered = false;

// The program's surface, while SDL's video surface is still the LCD it was
// made for (SDL_Quit or a failed mode change ends it).
SDL_Surface* program_surface()
{
  if (drawn && __real_SDL_GetVideoSurface() != lcd) {
    SDL_FreeSurface(drawn);
    drawn = nullptr;
    lcd = nullptr;
  }
  return drawn;
}

// Shows the LCD rows that show the program surface's rows [top, bottom).
void show_on_lcd(int top = 0, int bottom = 1 << 30)
{
  if (!program_surface())
    return;
  int first_row, end_row;
  lcd_rows_showing(shown, lcd->h, top, bottom, first_row, end_row);
  if (first_row >= end_row)
    return;
  show_display_area(drawn, shown, lcd, first_row, end_row);
  if (double_buffered)
    __real_SDL_Flip(lcd);
  else
    __real_SDL_UpdateRect(lcd, 0, 0, 0, 0);
}

}  // namespace

extern "C" SDL_Surface* __wrap_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
  if (program_surface()) {
    SDL_FreeSurface(drawn);
    drawn = nullptr;
  }
  lcd = __real_SDL_SetVideoMode(LCD_WIDTH, LCD_HEIGHT, bpp, flags);
  if (!lcd)
    return nullptr;
  const SDL_PixelFormat* f = lcd->format;
  drawn = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, f->BitsPerPixel, f->Rmask, f->Gmask,
                               f->Bmask, f->Amask);
  if (!drawn) {
    lcd = nullptr;
    return nullptr;
  }
  if (f->palette && drawn->format->palette)
    __real_SDL_SetColors(drawn, f->palette->colors, 0, f->palette->ncolors);
  double_buffered = (lcd->flags & SDL_DOUBLEBUF) != 0;
  return drawn;
}

extern "C" SDL_Surface* __wrap_SDL_GetVideoSurface()
{
  SDL_Surface* s = program_surface();
  return s ? s : __real_SDL_GetVideoSurface();
}

extern "C" void __wrap_SDL_UpdateRect(SDL_Surface* s, Sint32 x, Sint32 y, Uint32 w, Uint32 h)
{
  if (s && s == program_surface()) {
    if (x == 0 && y == 0 && w == 0 && h == 0)
      show_on_lcd();
    else
      show_on_lcd(y, y + Sint32(h));
  } else {
    __real_SDL_UpdateRect(s, x, y, w, h);
  }
}

extern "C" void __wrap_SDL_UpdateRects(SDL_Surface* s, int count, SDL_Rect* rects)
{
  if (s && s == program_surface()) {
    for (int i = 0; i < count; ++i)
      show_on_lcd(rects[i].y, rects[i].y + rects[i].h);
  } else {
    __real_SDL_UpdateRects(s, count, rects);
  }
}

extern "C" int __wrap_SDL_Flip(SDL_Surface* s)
{
  if (s && s == program_surface()) {
    show_on_lcd();
    return 0;
  }
  return __real_SDL_Flip(s);
}

extern "C" int __wrap_SDL_SetColors(SDL_Surface* s, SDL_Color* colors, int first, int count)
{
  if (s && s == program_surface()) {
    __real_SDL_SetColors(drawn, colors, first, count);
    return __real_SDL_SetColors(lcd, colors, first, count);
  }
  return __real_SDL_SetColors(s, colors, first, count);
}

extern "C" int __wrap_SDL_SetPalette(SDL_Surface* s, int flags, SDL_Color* colors, int first, int count)
{
  if (s && s == program_surface()) {
    __real_SDL_SetPalette(drawn, flags, colors, first, count);
    return __real_SDL_SetPalette(lcd, flags, colors, first, count);
  }
  return __real_SDL_SetPalette(s, flags, colors, first, count);
}

void gp2x_set_display_area(int16 x, int16 y, int16 width, int16 height)
{
  shown = {x, y, width, height};
  show_on_lcd();
}

SDL_Surface* lcd_surface()
{
  program_surface();
  return __real_SDL_GetVideoSurface();
}

#else

void gp2x_set_display_area(int16 x, int16 y, int16 width, int16 height)
{
  // A desktop window shows the whole surface; the area is kept for whoever
  // asks which one is meant.
  shown = {x, y, width, height};
}

SDL_Surface* lcd_surface() { return SDL_GetVideoSurface(); }

#endif
