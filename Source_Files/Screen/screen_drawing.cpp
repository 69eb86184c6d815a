// The interface tables, the drawing surface, rectangles and shapes.
#include "screen_drawing.h"

#include <cstdint>
#include <cstdlib>

#include <SDL.h>

#include "XML_IndexedDefinitionParser.h"
#include "csalerts.h"
#include "game_window.h"
#include "screen.h"
#include "screen_composition.h"
#include "screen_drawing_internal.h"
#include "shapes.h"

namespace {

// Each entry is top, left, bottom, right, so {326, 300, 338, 473} is 173 wide and 12 high. The
// fourth entry has right and bottom below left and top; its width of -17 and height of -338 are
// turned into 0 by sdl_rect_of. The table is not const because the "rect" parser writes to it.
screen_rectangle interface_rects[NUMBER_OF_INTERFACE_RECTANGLES] = {
    {326, 300, 338, 473}, {464, 398, 475, 578}, {464, 181, 475, 361}, {338, 17, 0, 0},
    {0, 0, 0, 0},         {352, 204, 454, 384}, {352, 384, 454, 596}, {179, 101, 210, 268},
    {221, 25, 253, 238},  {263, 11, 294, 223},  {301, 38, 333, 236},  {304, 421, 331, 563},
    {386, 231, 413, 406}, {345, 363, 372, 516}, {344, 83, 374, 271},  {206, 246, 347, 382},
    {263, 500, 294, 585}, {0, 0, 0, 0},         {0, 0, 0, 0},
};

// Each colour's flags word is 0 and read by nobody; only the components are kept.
rgb_color interface_colors[NumInterfaceColors] = {
    {0, 65535, 0},         {0, 5140, 0},       {0, 0, 0},          {0, 65535, 0},         {0, 12956, 0},
    {0, 5100, 0},          {9216, 24320, 41728}, {65535, 0, 0},    {45056, 0, 24064},     {65535, 65535, 0},
    {60000, 60000, 60000}, {62976, 22528, 0},  {3072, 0, 65535},   {0, 65535, 0},         {65535, 65535, 65535},
    {0, 5140, 0},          {10000, 0, 0},      {65535, 0, 0},      {0, 65535, 0},         {65535, 65535, 65535},
    {65535, 0, 0},         {0, 40000, 0},      {0, 45232, 51657},  {65535, 59367, 0},     {45000, 0, 0},
    {3084, 0, 65535},
};

// Where drawing goes: the video surface, whichever it is at the time, or
// another surface.
struct drawing_target {
  // When true, surface is ignored and current_drawing_surface asks SDL at each use, so a video
  // surface replaced by a mode change is picked up.
  bool video;
  SDL_Surface* surface;
};
drawing_target draw_surface = {true, nullptr};
drawing_target old_draw_surface = {true, nullptr};
// A separate flag is needed because a saved target of {true, nullptr} looks just like the empty
// value.
bool drawing_redirected = false; // old_draw_surface holds a surface

// Holds a meaningful limit only while draw_clip_rect_active is true; removing the limit leaves the
// old numbers here.
screen_rectangle draw_clip_rect = {0, 0, 0, 0};
bool draw_clip_rect_active = false;

// There is one slot for the outer target, so a second redirect before restore_drawing_surface
// would overwrite it and lose the way back. The line argument only serves the assertion's message.
void redirect_drawing_to(drawing_target target, long line)
{
  if (drawing_redirected)
    assertion_failure("screen_drawing_sdl.h", line, "Assertion failed: old_draw_surface == NULL");
  old_draw_surface = draw_surface;
  drawing_redirected = true;
  draw_surface = target;
}

// The value returned is in this surface's pixel format and must not be used on a surface of
// another format.
uint32 interface_pixel(SDL_Surface* surface, int16 color_index)
{
  SDL_Color color;
  interface_color_to_sdl(color_index, color);
  return SDL_MapRGB(surface->format, color.r, color.g, color.b);
}

// SDL_Rect sizes are unsigned 16-bit, so a width of -17 would turn into 65519; negative sizes
// become 0 instead. The order also changes, from top and left to x and y.
SDL_Rect sdl_rect_of(const screen_rectangle* r)
{
  SDL_Rect rect = {r->left, r->top, Uint16(RECTANGLE_WIDTH(r) < 0 ? 0 : RECTANGLE_WIDTH(r)),
                   Uint16(RECTANGLE_HEIGHT(r) < 0 ? 0 : RECTANGLE_HEIGHT(r))};
  return rect;
}

// "rect": all four sides of the rectangle "index" names; the interface
// tables are changed only by ZML and never put back by a reset.
constexpr XML_RecordField<screen_rectangle> rect_fields[] = {
    xml_required(xml_int16_field("top", &screen_rectangle::top)),
    xml_required(xml_int16_field("left", &screen_rectangle::left)),
    xml_required(xml_int16_field("bottom", &screen_rectangle::bottom)),
    xml_required(xml_int16_field("right", &screen_rectangle::right)),
};

XML_IndexedDefinitionParser<screen_rectangle, NUMBER_OF_INTERFACE_RECTANGLES> rect_parser("rect", interface_rects,
                                                                                         rect_fields,
                                                                                         XML_ResetRule::keeps_changes);

} // namespace

// ---- Tables ----

screen_rectangle* interface_rectangle_at(int16 index)
{
  // Valid indexes are 0 to 18. The pointer leads into the table itself, so a write through it
  // changes the rectangle for later users, and a later "rect" element shows through it.
  if (!(index >= 0 && index < NUMBER_OF_INTERFACE_RECTANGLES))
    assertion_failure("screen_drawing.cpp", 184,
                      "Assertion failed: index>=0 && index<NUMBER_OF_INTERFACE_RECTANGLES");
  return &interface_rects[index];
}

void interface_color_to_sdl(int16 color_index, SDL_Color& color)
{
  if (!(color_index >= 0 && color_index < NumInterfaceColors))
    assertion_failure(CS_FILE, __LINE__, "Assertion failed: color_index>=0 && color_index<NumInterfaceColors");
  const rgb_color& c = interface_colors[color_index];
  // Keeps the high byte of each 16-bit component: 65535 becomes 255, 24320 becomes 95 and 5140
  // becomes 20.
  color.r = uint8(c.red >> 8);
  color.g = uint8(c.green >> 8);
  color.b = uint8(c.blue >> 8);
  color.unused = 0;
}

void player_color_rgb(int16 index, rgb_color& color)
{
  if (!(index >= 0 && index < NUMBER_OF_PLAYER_COLORS))
    assertion_failure(CS_FILE, __LINE__, "Assertion failed: color_index>=0 && color_index<NUMBER_OF_PLAYER_COLORS");
  // Copies the full 16-bit components, unlike interface_color_to_sdl. Index 1 gives entry 7,
  // {65535, 0, 0}.
  color = interface_colors[6 + index];
}

// Gives out the live table of NumInterfaceColors entries without any range check; the caller keeps
// its index inside.
rgb_color* interface_color_list() { return interface_colors; }

// The parser is a static object of this module, so the caller must not delete it.
XML_ElementParser* get_interface_rect_parser() { return &rect_parser; }

// The "font" element is shared between descriptor lists, so this has to run before the interface's
// own elements are parsed.
void bind_interface_color_and_font_parsers()
{
  bind_color_parser(interface_colors, NumInterfaceColors);
  bind_interface_font_parser();
}

// ---- The drawing surface ----

SDL_Surface* current_drawing_surface() { return draw_surface.video ? SDL_GetVideoSurface() : draw_surface.surface; }

void redirect_drawing_to_screen() { redirect_drawing_to({true, nullptr}, 59); }
// The surface is looked up once, at the redirect, and the pointer is kept. The surface must
// therefore stay alive until restore_drawing_surface; only the video target is looked up afresh.
void redirect_drawing_to_world() { redirect_drawing_to({false, world_surface()}, 66); }
void redirect_drawing_to_hud() { redirect_drawing_to({false, hud_buffer_surface()}, 73); }
void redirect_drawing_to_surface(SDL_Surface* surface) { redirect_drawing_to({false, surface}, 73); }

void restore_drawing_surface()
{
  // Puts the outer target back and frees nothing, since redirected surfaces belong to others.
  // Without a redirect in force the saved target is {true, nullptr}, so drawing goes to the video
  // surface.
  draw_surface = old_draw_surface;
  old_draw_surface = {true, nullptr};
  drawing_redirected = false;
}

void limit_drawing_to_rect(int16 top, int16 left, int16 bottom, int16 right)
{
  // Bit 15 is the sign of an int16, so a negative top such as -1 removes the limit and the other
  // three arguments are ignored.
  if (uint16(top) & 0x8000) {
    draw_clip_rect_active = false;
    return;
  }
  // Stored as given; clip_area_of cuts it to the surface at each use. The limit is global:
  // redirecting or restoring the drawing surface leaves it in force.
  draw_clip_rect = {top, left, bottom, right};
  draw_clip_rect_active = true;
}

// Points at the shared limit, so the next limit_drawing_to_rect changes what the caller sees.
const screen_rectangle* drawing_clip_rect() { return draw_clip_rect_active ? &draw_clip_rect : nullptr; }

bool clip_area_of(SDL_Surface* surface, screen_rectangle& area)
{
  // Right and bottom are exclusive, so the surface's width and height serve unchanged. On a
  // 640x480 surface the limit {100, 50, 500, 300} leaves {100, 50, 480, 300}.
  area = {0, 0, int16(surface->h), int16(surface->w)};
  if (draw_clip_rect_active) {
    // The limit never reaches past the surface.
    if (draw_clip_rect.top > area.top)
      area.top = draw_clip_rect.top;
    if (draw_clip_rect.left > area.left)
      area.left = draw_clip_rect.left;
    if (draw_clip_rect.bottom < area.bottom)
      area.bottom = draw_clip_rect.bottom;
    if (draw_clip_rect.right < area.right)
      area.right = draw_clip_rect.right;
  }
  // A limit wholly outside the surface leaves crossed or touching sides, which counts as empty.
  // The area is written even then, so callers must test the result first.
  return area.top < area.bottom && area.left < area.right;
}

void update_drawn_area(SDL_Surface* surface, int x, int y, int w, int h)
{
  // Other surfaces are not on display and need no refresh; a null surface is ignored as well.
  if (!surface || surface != SDL_GetVideoSurface())
    return;
  // The far edges are taken before x and y are clamped, so clamping shortens the rectangle rather
  // than shifting it: x -10 with width 30 becomes x 0 with width 20.
  int right = x + w, bottom = y + h;
  if (x < 0)
    x = 0;
  if (y < 0)
    y = 0;
  if (right > surface->w)
    right = surface->w;
  if (bottom > surface->h)
    bottom = surface->h;
  // SDL_UpdateRect expects a rectangle inside the screen and takes four zeros as the whole screen,
  // so an empty rectangle must not reach it.
  if (right > x && bottom > y)
    SDL_UpdateRect(surface, x, y, Uint32(right - x), Uint32(bottom - y));
}

// ---- Rectangles and shapes ----

namespace {

// One row of 8-bit pixels into 16-bit ones through a table of the
// palette's colours (each in a word's low half).
void convert_row(const uint8* in, uint16* out, int width, const uint32* colors)
{
  int x = 0;
  // The block store below writes whole words and wants a 4-byte boundary. The output is already on
  // a 2-byte boundary, so one single pixel is enough to reach it.
  if (width > 0 && (reinterpret_cast<uintptr_t>(out) & 3)) {
    out[0] = uint16(colors[in[0]]);
    x = 1;
  }
#if defined(__arm__) && !defined(__thumb__) && defined(__ARMEL__)
  // Eight pixels a step, stored as four words with one instruction.
  if (int steps = (width - x) / 8) {
    const uint8* from = in + x;
    uint16* to = out + x;
    // Moved on here, because the assembly advances only its own copies of the pointers; the plain
    // loop then starts behind the last block.
    x += 8 * steps;
    // Each pair of pixels becomes one word, with the second shifted into the high half, which is
    // the later address on a little-endian machine. The table's entries must have a zero high
    // half, or the first colour of a pair would spoil the second.
    asm volatile("1:\n\t"
                 "ldrb r0, [%0]\n\t"
                 "ldrb r1, [%0, #1]\n\t"
                 "ldrb r2, [%0, #2]\n\t"
                 "ldrb r3, [%0, #3]\n\t"
                 "ldrb r4, [%0, #4]\n\t"
                 "ldrb r5, [%0, #5]\n\t"
                 "ldrb r6, [%0, #6]\n\t"
                 "ldrb r7, [%0, #7]\n\t"
                 "add %0, %0, #8\n\t"
                 "ldr r0, [%3, r0, lsl #2]\n\t"
                 "ldr r1, [%3, r1, lsl #2]\n\t"
                 "ldr r2, [%3, r2, lsl #2]\n\t"
                 "ldr r3, [%3, r3, lsl #2]\n\t"
                 "ldr r4, [%3, r4, lsl #2]\n\t"
                 "ldr r5, [%3, r5, lsl #2]\n\t"
                 "ldr r6, [%3, r6, lsl #2]\n\t"
                 "ldr r7, [%3, r7, lsl #2]\n\t"
                 "orr r0, r0, r1, lsl #16\n\t"
                 "orr r2, r2, r3, lsl #16\n\t"
                 "orr r4, r4, r5, lsl #16\n\t"
                 "orr r6, r6, r7, lsl #16\n\t"
                 "stmia %1!, {r0, r2, r4, r6}\n\t"
                 "subs %2, %2, #1\n\t"
                 "bne 1b"
                 : "+r"(from), "+r"(to), "+r"(steps)
                 : "r"(colors)
                 : "r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "cc", "memory");
  }
#endif
  // Finishes what the blocks left over, or does the whole row where the assembly is not built.
  for (; x < width; ++x)
    out[x] = uint16(colors[in[x]]);
}

// An 8-bit picture with neither a colour key nor alpha onto a 16-bit
// surface without an alpha channel: the pixels SDL's blit writes (the
// palette's colours packed into the target's format as SDL packs them, the
// rectangles clipped as SDL clips them), SDL's pixel at a time made eight
// at a time.  False for other surfaces, which SDL blits.
bool blit_indexed_picture(SDL_Surface* picture, const SDL_Rect* from, SDL_Surface* target, SDL_Rect* to)
{
  const SDL_PixelFormat& f = *target->format;
  const SDL_Palette* palette = picture->format->palette;
  // A refusal comes before anything is written to the destination rectangle, so SDL_BlitSurface
  // still gets it as the caller passed it. Surfaces that need locking are left to SDL because the
  // pixels are accessed directly here.
  if (picture->format->BitsPerPixel != 8 || !palette || (picture->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA)) ||
      f.BytesPerPixel != 2 || f.Amask || SDL_MUSTLOCK(picture) || SDL_MUSTLOCK(target) || picture->locked ||
      target->locked)
    return false;
  pixel_rect r = from ? pixel_rect{from->x, from->y, from->w, from->h} : pixel_rect{0, 0, picture->w, picture->h};
  int32 x = to->x, y = to->y;
  const pixel_rect clip = {target->clip_rect.x, target->clip_rect.y, target->clip_rect.w, target->clip_rect.h};
  if (!clip_blit(r, x, y, picture->w, picture->h, clip)) {
    // Nothing visible is still a finished blit: the size is set to 0 and true keeps the caller
    // from blitting again.
    to->w = to->h = 0;
    return true;
  }
  // The caller's rectangle receives the clipped corner and size, as SDL_BlitSurface would leave
  // it.
  to->x = Sint16(x);
  to->y = Sint16(y);
  to->w = Uint16(r.width);
  to->h = Uint16(r.height);
  // Entries past the palette's length stay 0, so every 8-bit index has a defined value.
  uint32 colors[256] = {};
  const int count = palette->ncolors < 256 ? palette->ncolors : 256;
  for (int i = 0; i < count; ++i) {
    const SDL_Color& c = palette->colors[i];
    // The loss drops the low bits the target cannot hold, and the shift puts the rest in place. In
    // a 5-6-5 format with red on top, (200, 100, 50) becomes 25, 25 and 6, packed as 0xCB26.
    colors[i] = uint32(c.r >> f.Rloss) << f.Rshift | uint32(c.g >> f.Gloss) << f.Gshift |
                uint32(c.b >> f.Bloss) << f.Bshift;
  }
  // Pitches count bytes and may include padding, so rows are stepped by pitch rather than width. A
  // column is one byte in the picture and two in the target.
  const uint8* in = static_cast<const uint8*>(picture->pixels) + r.y * picture->pitch + r.x;
  uint8* out = static_cast<uint8*>(target->pixels) + y * target->pitch + 2 * x;
  for (int32 row = 0; row < r.height; ++row, in += picture->pitch, out += target->pitch)
    convert_row(in, reinterpret_cast<uint16*>(out), r.width, colors);
  return true;
}

} // namespace

// Either path may change the destination rectangle, so callers pass a local copy.
void blit_picture(SDL_Surface* picture, SDL_Rect* from, SDL_Surface* target, SDL_Rect* to)
{
  if (!blit_indexed_picture(picture, from, target, to))
    SDL_BlitSurface(picture, from, target, to);
}

void draw_shape_in_rect(uint16 shape, const screen_rectangle* destination, const screen_rectangle* source)
{
  SDL_Surface* target = current_drawing_surface();
  if (!target || !destination)
    return;
  // The shape's storage is freed after its surface, whose pixels may lie in it, and also when no
  // surface came back; free accepts null.
  uint8* storage = nullptr;
  SDL_Surface* picture = get_shape_surface(shape, -1, &storage, -1.0f, false);
  if (!picture) {
    free(storage);
    return;
  }
  SDL_Rect from = source ? sdl_rect_of(source) : SDL_Rect{0, 0, Uint16(picture->w), Uint16(picture->h)};
  // Only the corner places the blit; the size does not scale the picture.
  SDL_Rect to = sdl_rect_of(destination);
  blit_picture(picture, &from, target, &to);
  SDL_FreeSurface(picture);
  free(storage);
  update_drawn_area(target, destination->left, destination->top, RECTANGLE_WIDTH(destination),
                    RECTANGLE_HEIGHT(destination));
}

void draw_shape_at(uint16 shape, int16 x, int16 y)
{
  SDL_Surface* target = current_drawing_surface();
  if (!target)
    return;
  uint8* storage = nullptr;
  SDL_Surface* picture = get_shape_surface(shape, -1, &storage, -1.0f, false);
  if (!picture) {
    free(storage);
    return;
  }
  SDL_Rect to = {x, y, Uint16(picture->w), Uint16(picture->h)};
  // The size is copied because the picture is freed before the update, and the blit may shrink the
  // size in the rectangle.
  const int w = picture->w, h = picture->h;
  blit_picture(picture, nullptr, target, &to);
  SDL_FreeSurface(picture);
  free(storage);
  update_drawn_area(target, x, y, w, h);
}

void fill_rect_with_interface_color(const screen_rectangle* rectangle, int16 color_index)
{
  SDL_Surface* target = current_drawing_surface();
  if (!target)
    return;
  const uint32 pixel = interface_pixel(target, color_index);
  if (rectangle) {
    // SDL_FillRect clips the rectangle it is given in place, so it gets a copy and the caller's
    // table entry stays intact.
    SDL_Rect rect = sdl_rect_of(rectangle);
    SDL_FillRect(target, &rect, pixel);
    update_drawn_area(target, rectangle->left, rectangle->top, RECTANGLE_WIDTH(rectangle),
                      RECTANGLE_HEIGHT(rectangle));
  } else {
    // A null rectangle makes SDL fill the surface's own clip rectangle; the limit from
    // limit_drawing_to_rect plays no part in fills.
    SDL_FillRect(target, nullptr, pixel);
    update_drawn_area(target, 0, 0, target->w, target->h);
  }
}

void fill_surface_with_color(int16 color_index) { fill_rect_with_interface_color(nullptr, color_index); }

void frame_interface_rect(const screen_rectangle* rectangle, int16 color_index)
{
  SDL_Surface* target = current_drawing_surface();
  if (!target || !rectangle)
    return;
  frame_sdl_rect(target, rectangle->left, rectangle->top, RECTANGLE_WIDTH(rectangle), RECTANGLE_HEIGHT(rectangle),
                 interface_pixel(target, color_index));
  update_drawn_area(target, rectangle->left, rectangle->top, RECTANGLE_WIDTH(rectangle),
                    RECTANGLE_HEIGHT(rectangle));
}

void frame_sdl_rect(SDL_Surface* surface, int x, int y, int w, int h, uint32 pixel)
{
  if (!surface || w <= 0 || h <= 0)
    return;
  // The frame lies inside the rectangle: with x 10 and w 5 the right side is column 14. Corners
  // are painted twice, which does not show in a solid colour.
  SDL_Rect sides[4] = {
      {Sint16(x), Sint16(y), Uint16(w), 1},
      {Sint16(x), Sint16(y + h - 1), Uint16(w), 1},
      {Sint16(x), Sint16(y), 1, Uint16(h)},
      {Sint16(x + w - 1), Sint16(y), 1, Uint16(h)},
  };
  for (SDL_Rect& side : sides)
    SDL_FillRect(surface, &side, pixel);
}
