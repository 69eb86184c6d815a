// Text in bitmap fonts, straight into a surface's pixels.
#include <cstring>

#include <SDL.h>

#include "csalerts.h"
#include "screen_drawing_internal.h"
#include "sdl_fonts.h"

namespace {

// While set, this hears of a text before draw_text_string checks the font and the surface, so it
// is also told of text that then isn't drawn. Null switches it off.
text_drawing_observer drawing_observer = nullptr;

// Sets every pixel of the glyph's strike columns that is set in the strike,
// with the glyph's top row at top; italic rows lean right from the top.
template <typename Pixel>
void draw_glyph(SDL_Surface* s, const screen_rectangle& clip, const sdl_font_info* font, int strike_column,
                int columns, int left, int top, bool italic, Pixel pixel)
{
  if (columns <= 0)
    return;
  // With an ascent of 12 the lean starts at 5: rows 0 and 1 move right by 5, rows 2 and 3 by 4,
  // and rows 10 and 11 by 0.
  int shift = italic ? font->ascent / 2 - 1 : 0;
  for (int row = 0; row < font->rectangle_height; ++row) {
    // This must come before the clip test below, because rows cut off by the clip still have to
    // take their step of the lean.
    if (italic && row > 0 && row % 2 == 0)
      --shift;
    const int y = top + row;
    if (y < clip.top || y >= clip.bottom)
      continue;
    const uint8* strike = font->pixels.data() + size_t(row) * size_t(font->bytes_per_row) + size_t(strike_column);
    // The pitch counts bytes, not pixels, so the row is found through a byte pointer and only then
    // cast to Pixel.
    Pixel* line = reinterpret_cast<Pixel*>(static_cast<uint8*>(s->pixels) + size_t(y) * s->pitch);
    const int x0 = left + shift;
    // Clipping narrows the column range once per row instead of testing each pixel. With clip.left
    // at 10 and x0 at 7, drawing starts at column 3; clip.right itself is outside.
    int first = clip.left - x0 > 0 ? clip.left - x0 : 0;
    int last = clip.right - x0 < columns ? clip.right - x0 : columns;
    for (int c = first; c < last; ++c)
      if (strike[c])
        line[x0 + c] = pixel;
  }
}

// Walks the text with a pen that starts at x, with y as the baseline row. Characters outside the
// font's range are skipped without moving the pen. The result is the sum of the advances, which
// draw_text_string reports as the drawn width.
template <typename Pixel>
int draw_string(SDL_Surface* s, const screen_rectangle& clip, const char* text, size_t length, int x, int y,
                Pixel pixel, const sdl_font_info* font, uint16 style)
{
  const bool bold = style & styleBold, italic = style & styleItalic;
  const bool underline = style & styleUnderline, outline = style & styleOutline;
  int pen = x;
  int total = 0;
  for (size_t i = 0; i < length; ++i) {
    const uint8 ch = uint8(text[i]);
    if (ch < font->first_character || ch > font->last_character)
      continue;
    const int glyph = ch - font->first_character;
    const int strike_column = font->location_table[glyph];
    // Neighbouring entries bound a glyph, so a blank glyph has 0 columns and draw_glyph returns at
    // once while the pen still advances.
    const int columns = font->location_table[glyph + 1] - strike_column;
    const int left = pen + font->maximum_kerning + font->width_table[2 * glyph];
    const int top = y - font->ascent;
    const int reach = outline ? 1 : 0;
    // Outline stamps the glyph nine times, at offsets -1 to 1 both ways and in the same pixel
    // value. Bold adds a second stamp one pixel to the right of each.
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dx = -reach; dx <= reach; ++dx) {
        draw_glyph(s, clip, font, strike_column, columns, left + dx, top + dy, italic, pixel);
        if (bold)
          draw_glyph(s, clip, font, strike_column, columns, left + dx + 1, top + dy, italic, pixel);
      }
    const int advance = int8(font->width_table[2 * glyph + 1]) + (bold ? 1 : 0);
    // The underline lies on the baseline row and spans the advance rather than the glyph's
    // columns, so it runs unbroken through spaces.
    if (underline && y >= clip.top && y < clip.bottom) {
      Pixel* line = reinterpret_cast<Pixel*>(static_cast<uint8*>(s->pixels) + size_t(y) * s->pitch);
      for (int c = pen; c < pen + advance; ++c)
        if (c >= clip.left && c < clip.right)
          line[c] = pixel;
    }
    pen += advance;
    total += advance;
  }
  return total;
}

} // namespace

// Stops at length or at a zero byte, whichever comes first. A null font measures 0, since
// glyph_advance then gives 0 for each character.
int text_pixel_width_n(const char* text, size_t length, const sdl_font_info* font, uint16 style)
{
  int width = 0;
  for (size_t i = 0; i < length && text[i]; ++i)
    width += glyph_advance(uint8(text[i]), font, style);
  if (!(0 <= width))
    assertion_failure(CS_FILE, __LINE__, "Assertion failed: 0 <= width");
  // The width has to fit 16 unsigned bits: a sum of 70000 would come back from the cast as 4464
  // and fail here.
  if (!(width == static_cast<int>(static_cast<uint16>(width))))
    assertion_failure(CS_FILE, __LINE__,
                      "Assertion failed: width == static_cast<int>(static_cast<uint16>(width))");
  return width;
}

int text_pixel_width(const char* text, const sdl_font_info* font, uint16 style)
{
  return text_pixel_width_n(text, strlen(text), font, style);
}

// Counts the leading characters whose advances add up to at most width. Three characters of 6
// pixels in a width of 15 give sums of 6, 12 and 18, so the result is 2.
size_t chars_fitting_width(const char* text, int width, const sdl_font_info* font, uint16 style)
{
  int running = 0;
  size_t n = 0;
  for (; text[n]; ++n) {
    running += glyph_advance(uint8(text[n]), font, style);
    if (running > width)
      break;
  }
  return n;
}

int draw_text_string(SDL_Surface* surface, const char* text, size_t length, int16 x, int16 y, uint32 pixel,
                     const sdl_font_info* font, uint16 style)
{
  if (drawing_observer && text)
    drawing_observer(text, length, x, y, pixel);
  if (!font || !font->location_table || !font->width_table || !surface || !text)
    return 0;
  screen_rectangle clip;
  if (!clip_area_of(surface, clip))
    return 0;
  // Surfaces that need locking have no usable pixel pointer until locked; the matching unlock
  // below runs for every pixel size, including those that draw nothing.
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) < 0)
    return 0;
  int total = 0;
  switch (surface->format->BytesPerPixel) {
    case 1:
      total = draw_string<uint8>(surface, clip, text, length, x, y, uint8(pixel), font, style);
      break;
    case 2:
      total = draw_string<uint16>(surface, clip, text, length, x, y, uint16(pixel), font, style);
      break;
    case 4:
      total = draw_string<uint32>(surface, clip, text, length, x, y, pixel, font, style);
      break;
    default:
      break;
  }
  if (SDL_MUSTLOCK(surface))
    SDL_UnlockSurface(surface);
  // The advances drawn, not the text's measure: no check on them stops the
  // program over a long text.
  update_drawn_area(surface, x, y - font->ascent, total, font->rectangle_height);
  return total;
}

// Returns the previous observer so that a caller can put it back afterwards.
text_drawing_observer set_text_drawing_observer(text_drawing_observer observer)
{
  text_drawing_observer old = drawing_observer;
  drawing_observer = observer;
  return old;
}

// Draws one line itself and hands the rest of a wrapped text to a recursive call on a lowered
// rectangle. At most 255 characters are used.
void draw_text_in_rect(const char* text, const screen_rectangle* rectangle, int16 flags, int16 font_index,
                       int16 color_index)
{
  if (!(font_index >= 0 && font_index < NUMBER_OF_INTERFACE_FONTS))
    assertion_failure("screen_drawing.cpp", 365,
                      "Assertion failed: font_index>=0 && font_index<NUMBER_OF_INTERFACE_FONTS");
  const sdl_font_info* font = interface_font_info(font_index);
  SDL_Surface* surface = current_drawing_surface();
  if (!font || !surface || !text || !rectangle)
    return;
  const uint16 style = interface_font_style(font_index);
  const int width = RECTANGLE_WIDTH(rectangle);

  char line[256];
  const size_t n = strnlen(text, sizeof(line) - 1);
  memcpy(line, text, n);
  line[n] = 0;

  if (flags & _wrap_text) {
    int running = 0;
    int last_space = -1;
    size_t count = 0;
    while (count < n && running < width) {
      running += glyph_advance(uint8(line[count]), font, style);
      if (line[count] == ' ')
        last_space = int(count);
      ++count;
    }
    if (count != n) {
      // A wrapped text cannot be centred vertically: every line sits at
      // its top.
      flags = int16((flags & ~_center_vertical) | _top_justified);
      // A word longer than the line breaks where the line is full (at least
      // one character on each line) instead of losing a character a line.
      const size_t cut = last_space >= 0 ? size_t(last_space) : (count > 1 ? count - 1 : 1);
      // A space at the break is dropped, a character inside a word is kept. With 8 pixel
      // characters in a width of 20 and no space, the loop stops at count 3, so two stay and the
      // third opens the next line. The rest is shorter each time, which ends the recursion.
      const size_t rest = last_space >= 0 ? cut + 1 : cut;
      screen_rectangle below = *rectangle;
      below.top = int16(below.top + interface_font_line_height(font_index));
      draw_text_in_rect(line + rest, &below, flags, font_index, color_index);
      // This has to follow the recursive call: in a broken word the rest begins at this very
      // character, and ending the line first would leave it empty.
      line[cut] = 0;
    }
  }

  int text_width = text_pixel_width(line, font, style);
  // What is still too wide loses characters from its end, and is measured again because the
  // alignment below needs the final width.
  if (text_width > width) {
    line[chars_fitting_width(line, width, font, style)] = 0;
    text_width = text_pixel_width(line, font, style);
  }

  int x;
  if (flags & _center_horizontal)
    x = rectangle->left + (width - text_width) / 2;
  else if (flags & _right_justified)
    x = rectangle->right - text_width;
  else
    x = rectangle->left;

  const int h = RECTANGLE_HEIGHT(rectangle);
  const int a = font->ascent + font->leading;
  int y;
  // y is a baseline. For a rectangle from 100 to 120 and an ascent plus leading of 12, centring
  // gives 120 - 0 - 4 - 1 = 115, and top justification gives 112.
  if (flags & _center_vertical)
    y = h < a ? rectangle->top : rectangle->bottom - ((h - a) % 2) - (h - a) / 2 - 1;
  else if (flags & _top_justified)
    y = h < a ? rectangle->bottom : rectangle->top + a;
  else
    y = rectangle->bottom;

  SDL_Color color;
  interface_color_to_sdl(color_index, color);
  draw_text_string(surface, line, strlen(line), int16(x), int16(y),
                   SDL_MapRGB(surface->format, color.r, color.g, color.b), font, style);
}
