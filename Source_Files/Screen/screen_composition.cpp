/*
 * Works out where the view and the HUD lie for a view size, and doubles, shades, clips and copies
 * pixels in plain memory planes. compose_frame_geometry turns a row of the size table into offsets
 * and a world size; at low resolution the world is half the view each way, the size that
 * double_pixels enlarges to fill it. double_pixels and shade_pixels clip to their destination
 * themselves, while copy_pixels does not and needs a rectangle already cut by clip_blit. On 32-bit
 * ARM, rows with suitable alignment go through assembly loops, and the plain loops take the rest
 * with the same result.
 */
#include "screen_composition.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// The row number is the view size itself, so inserting or reordering rows changes the meaning of
// sizes that callers hold. The first two columns are the screen area, the next two the view inside
// it.
const view_size_entry view_sizes[NUMBER_OF_VIEW_SIZES] = {
  {640, 480, 320, 160, 0, 3, _view_show_hud},
  {640, 480, 480, 240, 1, 3, _view_show_hud},
  {640, 480, 640, 320, 2, 3, _view_show_hud},
  {640, 480, 640, 480, 2, 3, 0},
  {800, 600, 800, 400, 4, 5, _view_show_hud},
  {800, 600, 800, 600, 4, 5, 0},
  {1024, 768, 1024, 512, 6, 7, _view_show_hud},
  {1024, 768, 1024, 768, 6, 7, 0},
  {1280, 1024, 1280, 640, 8, 9, _view_show_hud},
  {1280, 1024, 1280, 1024, 8, 9, 0},
  {1600, 1200, 1600, 800, 10, 11, _view_show_hud},
  {1600, 1200, 1600, 1200, 10, 11, 0},
  {1024, 640, 1024, 440, 12, 13, _view_show_hud},
  {1024, 640, 1024, 640, 12, 13, 0},
  {1280, 800, 1280, 600, 14, 15, _view_show_hud},
  {1280, 800, 1280, 800, 14, 15, 0},
  {1280, 854, 1280, 654, 16, 17, _view_show_hud},
  {1280, 854, 1280, 854, 16, 17, _view_show_hud},
  {1440, 900, 1440, 700, 18, 19, _view_show_hud},
  {1440, 900, 1440, 700, 18, 19, 0},
  {1680, 1050, 1680, 840, 20, 21, _view_show_hud},
  {1680, 1050, 1680, 1050, 20, 21, 0},
  {1920, 1200, 1920, 950, 22, 23, _view_show_hud},
  {1920, 1200, 1920, 1200, 22, 23, 0},
  {320, 240, 320, 240, 24, 24, 0},
};

// The row's screen area is centred on the surface and the view is centred in the part above the
// HUD. Size 1 on a surface 800 wide gives origin_x (800 - 640) / 2 = 80 and view_x_offset (640 -
// 480) / 2 = 80, so destination_x is 160. The size must be a valid row number. A surface smaller
// than the row gives a negative origin.
frame_geometry compose_frame_geometry(int16 size, int16 surface_width, int16 surface_height, bool terminal,
                                      bool overhead_map, bool high_resolution)
{
  const view_size_entry& row = view_sizes[size];
  const int16 hud = (row.flags & _view_show_hud) ? HUD_HEIGHT : 0;
  frame_geometry g = {};
  g.origin_x = int16((surface_width - row.screen_width) / 2);
  g.origin_y = int16((surface_height - row.screen_height) / 2);
  g.hud_x = int16(g.origin_x + (row.screen_width - 640) / 2);
  // Without a HUD the height is 0 and this is the bottom edge of the screen area, so the HUD
  // rectangle is empty.
  g.hud_y = int16(g.origin_y + row.screen_height - hud);
  g.hud_width = 640;
  g.hud_height = hud;
  // A terminal wins when both flags are set. It has a fixed 320x240 area drawn one to one, so the
  // caller's resolution is overridden.
  if (terminal) {
    g.view_width = 320;
    g.view_height = 240;
    g.view_x_offset = int16((row.screen_width - 320) / 2);
    g.view_y_offset = int16((row.screen_height - hud - 240) / 2);
    g.high_resolution = true;
  } else if (overhead_map) {
    // The map takes the whole area above the HUD; its offsets stay at the zero set by the
    // initialiser.
    g.view_width = row.screen_width;
    g.view_height = int16(row.screen_height - hud);
    g.high_resolution = true;
  } else {
    g.view_width = row.view_width;
    g.view_height = row.view_height;
    g.view_x_offset = int16((row.screen_width - row.view_width) / 2);
    g.view_y_offset = int16((row.screen_height - hud - row.view_height) / 2);
    g.high_resolution = high_resolution;
  }
  g.world_width = g.high_resolution ? g.view_width : int16(g.view_width / 2);
  g.world_height = g.high_resolution ? g.view_height : int16(g.view_height / 2);
  g.destination_x = int16(g.origin_x + g.view_x_offset);
  g.destination_y = int16(g.origin_y + g.view_y_offset);
  return g;
}

// Cuts the rectangle in place: x -10 with width 100 becomes x 0 with width 90. A rectangle that is
// empty or wholly outside becomes all zeros, and the result is false.
bool clip_to_surface(pixel_rect& rect, int32 surface_width, int32 surface_height)
{
  const int32 left = std::max<int32>(rect.x, 0);
  const int32 top = std::max<int32>(rect.y, 0);
  const int32 right = std::min<int32>(rect.x + rect.width, surface_width);
  const int32 bottom = std::min<int32>(rect.y + rect.height, surface_height);
  if (right <= left || bottom <= top) {
    rect = {0, 0, 0, 0};
    return false;
  }
  rect = {left, top, right - left, bottom - top};
  return true;
}

namespace {

// The plain form: one source pixel at a time into one row, or two.
template <typename Pixel>
inline void double_span_plain(const Pixel* __restrict source, Pixel* __restrict a, Pixel* __restrict b,
                              int32 pairs)
{
  for (int32 i = 0; i < pairs; ++i) {
    const Pixel p = source[i];
    a[2 * i] = p;
    a[2 * i + 1] = p;
    b[2 * i] = p;
    b[2 * i + 1] = p;
  }
}

// The one-row form is needed because __restrict promises that a and b do not overlap, a promise
// that passing the same row twice would break.
template <typename Pixel>
inline void double_span_plain(const Pixel* __restrict source, Pixel* __restrict a, int32 pairs)
{
  for (int32 i = 0; i < pairs; ++i) {
    const Pixel p = source[i];
    a[2 * i] = p;
    a[2 * i + 1] = p;
  }
}

#if defined(__arm__) && !defined(__thumb__) && defined(__ARMEL__)
// The loops use ARM instructions, and the byte form packs different pixels into one word in
// little-endian order, hence the conditions above.
#define CORVANE_DOUBLING_IN_WORDS 1

// The handheld's processor has no vector unit, and the compiler stores a
// doubled pixel at a time: these loops take eight source pixels a step
// (steps at least 1) and store each row's words with one instruction.  Both
// rows are word aligned.
typedef uint32 pixel_word;

inline bool word_aligned(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 3) == 0; }

// Eight halfword loads, eight orrs and one store of eight words a row.
inline void double_eights(const uint16*& s, pixel_word*& a, pixel_word*& b, int32 steps)
{
  // The loop tests for the end only after a step, and by equality, so zero steps would run past
  // it.
  const uint16* const end = s + 8 * steps;
  // The shifted orr copies the low half upward: 0x1234 becomes 0x12341234. The three pointers are
  // updated in place, so the caller can go on from where the loop stopped.
  asm volatile("1:\n\t"
               "ldrh r0, [%0]\n\t"
               "ldrh r1, [%0, #2]\n\t"
               "ldrh r2, [%0, #4]\n\t"
               "ldrh r3, [%0, #6]\n\t"
               "ldrh r4, [%0, #8]\n\t"
               "ldrh r5, [%0, #10]\n\t"
               "ldrh r6, [%0, #12]\n\t"
               "ldrh r7, [%0, #14]\n\t"
               "add %0, %0, #16\n\t"
               "orr r0, r0, r0, lsl #16\n\t"
               "orr r1, r1, r1, lsl #16\n\t"
               "orr r2, r2, r2, lsl #16\n\t"
               "orr r3, r3, r3, lsl #16\n\t"
               "orr r4, r4, r4, lsl #16\n\t"
               "orr r5, r5, r5, lsl #16\n\t"
               "orr r6, r6, r6, lsl #16\n\t"
               "orr r7, r7, r7, lsl #16\n\t"
               "stmia %1!, {r0-r7}\n\t"
               "stmia %2!, {r0-r7}\n\t"
               "cmp %0, %3\n\t"
               "bne 1b"
               : "+r"(s), "+r"(a), "+r"(b)
               : "r"(end)
               : "r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "cc", "memory");
}

// Pairs of bytes p, q become the words p p q q.
inline void double_eights(const uint8*& s, pixel_word*& a, pixel_word*& b, int32 steps)
{
  const uint8* const end = s + 8 * steps;
  // With p 0x11 and q 0x22 the first orr makes 0x00220011 and the second 0x22221111, which
  // little-endian memory holds as 11 11 22 22.
  asm volatile("1:\n\t"
               "ldrb r0, [%0]\n\t"
               "ldrb r4, [%0, #1]\n\t"
               "ldrb r1, [%0, #2]\n\t"
               "ldrb r5, [%0, #3]\n\t"
               "ldrb r2, [%0, #4]\n\t"
               "ldrb r6, [%0, #5]\n\t"
               "ldrb r3, [%0, #6]\n\t"
               "ldrb r7, [%0, #7]\n\t"
               "add %0, %0, #8\n\t"
               "orr r0, r0, r4, lsl #16\n\t"
               "orr r1, r1, r5, lsl #16\n\t"
               "orr r2, r2, r6, lsl #16\n\t"
               "orr r3, r3, r7, lsl #16\n\t"
               "orr r0, r0, r0, lsl #8\n\t"
               "orr r1, r1, r1, lsl #8\n\t"
               "orr r2, r2, r2, lsl #8\n\t"
               "orr r3, r3, r3, lsl #8\n\t"
               "stmia %1!, {r0-r3}\n\t"
               "stmia %2!, {r0-r3}\n\t"
               "cmp %0, %3\n\t"
               "bne 1b"
               : "+r"(s), "+r"(a), "+r"(b)
               : "r"(end)
               : "r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "cc", "memory");
}

// Each pixel twice in ascending registers, four pixels at a time.
inline void double_eights(const uint32*& s, pixel_word*& a, pixel_word*& b, int32 steps)
{
  const uint32* const end = s + 8 * steps;
  // The moves run from r7 down so that a loaded pixel is overwritten only after both its copies
  // are made: r3 goes to r7 and r6 before it takes r1.
  asm volatile("1:\n\t"
               "ldmia %0!, {r0-r3}\n\t"
               "mov r7, r3\n\t"
               "mov r6, r3\n\t"
               "mov r5, r2\n\t"
               "mov r4, r2\n\t"
               "mov r3, r1\n\t"
               "mov r2, r1\n\t"
               "mov r1, r0\n\t"
               "stmia %1!, {r0-r7}\n\t"
               "stmia %2!, {r0-r7}\n\t"
               "cmp %0, %3\n\t"
               "bne 1b"
               : "+r"(s), "+r"(a), "+r"(b)
               : "r"(end)
               : "r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "cc", "memory");
}
#endif

// The blocks of `pairs` source pixels into the rows a and b (the same row
// where an edge cuts the blocks).
template <typename Pixel>
inline void double_span(const Pixel* source, Pixel* a, Pixel* b, int32 pairs)
{
  if (a == b) {
    double_span_plain(source, a, pairs);
    return;
  }
#ifdef CORVANE_DOUBLING_IN_WORDS
  // An 8-bit row two bytes past a word boundary is aligned after one block.
  if (sizeof(Pixel) == 1 && pairs > 0 && !word_aligned(a) && word_aligned(a + 2)) {
    // Of 20 pairs that start two bytes off, one is written here, 16 go through the word loop and
    // the last 3 through the plain one.
    const Pixel p = *source++;
    a[0] = a[1] = b[0] = b[1] = p;
    a += 2;
    b += 2;
    --pairs;
  }
  // The multiple-register stores need word-aligned addresses. Row b is tested separately because
  // the pitch between the rows may not be a multiple of four.
  if (pairs >= 8 && word_aligned(a) && word_aligned(b)) {
    pixel_word* wa = reinterpret_cast<pixel_word*>(a);
    pixel_word* wb = reinterpret_cast<pixel_word*>(b);
    double_eights(source, wa, wb, pairs / 8);
    a = reinterpret_cast<Pixel*>(wa);
    b = reinterpret_cast<Pixel*>(wb);
    pairs %= 8;
  }
#endif
  double_span_plain(source, a, b, pairs);
}

// Source rows are read once: each pixel goes to both rows of its block.
template <typename Pixel>
void double_rows(const pixel_plane& source, const pixel_plane& destination, int32 x, int32 y)
{
  // The rectangle is in destination pixels, so after clipping its edges may fall in the middle of
  // a 2x2 block.
  pixel_rect visible = {x, y, 2 * source.width, 2 * source.height};
  if (!clip_to_surface(visible, destination.width, destination.height))
    return;
  const int32 x0 = visible.x, x1 = visible.x + visible.width;
  const int32 y0 = visible.y, y1 = visible.y + visible.height;
  // Every row has the same columns: a block cut by the left edge, whole
  // blocks, a block cut by the right edge.
  const bool lead = ((x0 - x) & 1) != 0;
  // With x -3, a source 10 wide and a destination 12 wide, columns 0 to 11 are visible. Source
  // pixel 1 fills column 0 as the lead, pixels 2 to 6 fill columns 1 to 10 as five pairs, and
  // pixel 7 fills column 11 as the tail.
  const int32 lead_source = (x0 - x) / 2;
  const int32 start = lead ? x0 + 1 : x0;
  const int32 first_source = (start - x) / 2;
  const int32 pairs = (x1 - start) / 2;
  const int32 tail_column = start + 2 * pairs;
  const bool tail = tail_column < x1;
  const auto blocks = [&](const Pixel* in, Pixel* a, Pixel* b) {
    if (lead) {
      const Pixel p = in[lead_source];
      a[x0] = p;
      b[x0] = p;
    }
    double_span(in + first_source, a + start, b + start, pairs);
    if (tail) {
      const Pixel p = in[first_source + pairs];
      a[tail_column] = p;
      b[tail_column] = p;
    }
  };
  const size_t source_pitch = size_t(source.pitch), screen_pitch = size_t(destination.pitch);
#ifdef CORVANE_DOUBLING_IN_WORDS
  // The usual frame: every row whole and of whole steps of eight blocks,
  // the screen's rows word aligned; the rows go straight to the word loop.
  uint8* const first_row = destination.pixels + size_t(y0) * screen_pitch + size_t(start) * sizeof(Pixel);
  // An aligned first row and a pitch that is a multiple of four keep all later rows aligned, so
  // one test serves the whole frame.
  if (!lead && !tail && pairs >= 8 && pairs % 8 == 0 && y == y0 && y1 == y + 2 * source.height &&
      screen_pitch % 4 == 0 && word_aligned(first_row)) {
    const uint8* in = source.pixels + size_t(first_source) * sizeof(Pixel);
    uint8* out = first_row;
    for (int32 rows = source.height; rows > 0; --rows, in += source_pitch, out += 2 * screen_pitch) {
      const Pixel* from = reinterpret_cast<const Pixel*>(in);
      pixel_word* a = reinterpret_cast<pixel_word*>(out);
      pixel_word* b = reinterpret_cast<pixel_word*>(out + screen_pitch);
      double_eights(from, a, b, pairs / 8);
    }
    return;
  }
#endif
  // The rows follow the same scheme as the columns. With y -3, a source 10 high and a destination
  // 12 high, source row 1 gives only row 0, rows 2 to 6 give pairs from row 1 on, and row 7 gives
  // only row 11.
  int32 sy = (y0 - y) / 2;
  const int32 last = (y1 - 1 - y) / 2;
  const uint8* in = source.pixels + size_t(sy) * source_pitch;
  // A block cut by the top edge has its lower row on the screen.
  if (y + 2 * sy < y0) {
    Pixel* b = reinterpret_cast<Pixel*>(destination.pixels + size_t(y0) * screen_pitch);
    blocks(reinterpret_cast<const Pixel*>(in), b, b);
    ++sy;
    in += source_pitch;
  }
  uint8* out = destination.pixels + size_t(y + 2 * sy) * screen_pitch;
  for (; sy <= last; ++sy, in += source_pitch, out += 2 * screen_pitch) {
    Pixel* a = reinterpret_cast<Pixel*>(out);
    // A block cut by the bottom edge has its upper row on the screen.
    Pixel* b = y + 2 * sy + 1 < y1 ? reinterpret_cast<Pixel*>(out + screen_pitch) : a;
    blocks(reinterpret_cast<const Pixel*>(in), a, b);
  }
}

// One row of bytes; rows at the same place within a word go a word at a
// time, on ARM 64 bytes an iteration through eight registers.
void copy_row(const uint8* from, uint8* to, size_t bytes)
{
#if defined(__arm__) && !defined(__thumb__)
  const uintptr_t phase = reinterpret_cast<uintptr_t>(from) & 3;
  // Both addresses must be equally far from a word boundary, since one lead then aligns them
  // together. For 100 bytes at phase 1, 3 go first, 64 through the loop and 33 through the final
  // memcpy.
  if (bytes >= 64 && phase == (reinterpret_cast<uintptr_t>(to) & 3)) {
    const size_t lead = (4 - phase) & 3;
    if (lead) {
      memcpy(to, from, lead);
      from += lead;
      to += lead;
      bytes -= lead;
    }
    const size_t blocks = bytes / 64;
    // After the lead fewer than 64 bytes may be left. The loop decrements before it tests, so a
    // count of zero would wrap round.
    if (blocks) {
      size_t count = blocks;
      asm volatile("1:\n\t"
                   "ldmia %0!, {r0-r7}\n\t"
                   "stmia %1!, {r0-r7}\n\t"
                   "ldmia %0!, {r0-r7}\n\t"
                   "stmia %1!, {r0-r7}\n\t"
                   "subs %2, %2, #1\n\t"
                   "bne 1b"
                   : "+r"(from), "+r"(to), "+r"(count)
                   :
                   : "r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "cc", "memory");
      bytes -= blocks * 64;
    }
  }
#endif
  if (bytes)
    memcpy(to, from, bytes);
}

// The pattern is anchored to the unclipped area, so clipping does not shift which pixels turn
// black; that is why both rectangles are passed.
template <typename Pixel>
void shade_rows(const pixel_plane& plane, const pixel_rect& area, const pixel_rect& visible, Pixel black)
{
  for (int32 row = visible.y; row < visible.y + visible.height; ++row) {
    Pixel* out = reinterpret_cast<Pixel*>(plane.pixels + size_t(row) * size_t(plane.pitch));
    // Columns area.x + (i mod 2) + 2k, i counted from the area's top.
    int32 column = area.x + ((row - area.y) & 1);
    // Moves to the first visible column in steps of two, rounding up to keep the parity: from -3
    // with visible.x 0 it adds 4 and starts at column 1.
    if (column < visible.x)
      column += ((visible.x - column + 1) / 2) * 2;
    for (; column < visible.x + visible.width; column += 2)
      out[column] = black;
  }
}

} // namespace

// x and y place the source's top left corner in the destination and may be negative. Pixel sizes
// other than 1, 2 and 4 bytes draw nothing.
void double_pixels(const pixel_plane& source, const pixel_plane& destination, int32 x, int32 y,
                   int16 bytes_per_pixel)
{
  switch (bytes_per_pixel) {
  case 1: double_rows<uint8>(source, destination, x, y); break;
  case 2: double_rows<uint16>(source, destination, x, y); break;
  case 4: double_rows<uint32>(source, destination, x, y); break;
  default: break;
  }
}

// Returns the part that was shaded, or an empty rectangle if it was clipped away or the pixel size
// is not handled. black is a pixel value in the plane's own format, cut to the pixel size.
pixel_rect shade_pixels(const pixel_plane& plane, pixel_rect area, int16 bytes_per_pixel, uint32 black)
{
  pixel_rect visible = area;
  if (!clip_to_surface(visible, plane.width, plane.height))
    return visible;
  switch (bytes_per_pixel) {
  case 1: shade_rows<uint8>(plane, area, visible, uint8(black)); break;
  case 2: shade_rows<uint16>(plane, area, visible, uint16(black)); break;
  case 4: shade_rows<uint32>(plane, area, visible, black); break;
  default: return {0, 0, 0, 0};
  }
  return visible;
}

// Trims from and moves x and y along with it, first to the source's bounds and then to clip. With
// from.x -2, width 10, x 5 and a clip of columns 8 to 11, the result is from.x 1, width 4, x 8. On
// false the values may be partly changed or negative and must not be used for a copy.
bool clip_blit(pixel_rect& from, int32& x, int32& y, int32 source_width, int32 source_height, const pixel_rect& clip)
{
  if (from.x < 0) {
    from.width += from.x;
    x -= from.x;
    from.x = 0;
  }
  from.width = std::min(from.width, source_width - from.x);
  if (from.y < 0) {
    from.height += from.y;
    y -= from.y;
    from.y = 0;
  }
  from.height = std::min(from.height, source_height - from.y);
  int32 d = clip.x - x;
  if (d > 0) {
    from.width -= d;
    x += d;
    from.x += d;
  }
  // Too much on the right or at the bottom only shortens the rectangle; the starting points stay
  // put.
  d = x + from.width - clip.x - clip.width;
  if (d > 0)
    from.width -= d;
  d = clip.y - y;
  if (d > 0) {
    from.height -= d;
    y += d;
    from.y += d;
  }
  d = y + from.height - clip.y - clip.height;
  if (d > 0)
    from.height -= d;
  return from.width > 0 && from.height > 0;
}

// The rectangle must lie inside both planes, because negative values would turn into huge offsets
// in the size_t arithmetic. Rows are copied with memcpy or the word loop, so source and
// destination must not overlap.
void copy_pixels(const pixel_plane& source, const pixel_rect& from, const pixel_plane& destination, int32 x, int32 y,
                 int16 bytes_per_pixel)
{
  const size_t row_bytes = size_t(from.width) * size_t(bytes_per_pixel);
  const uint8* in = source.pixels + size_t(from.y) * size_t(source.pitch) + size_t(from.x) * size_t(bytes_per_pixel);
  uint8* out = destination.pixels + size_t(y) * size_t(destination.pitch) + size_t(x) * size_t(bytes_per_pixel);
  // Each plane advances by its own pitch in bytes, which may be larger than the bytes copied per
  // row.
  for (int32 row = 0; row < from.height; ++row, in += source.pitch, out += destination.pitch)
    copy_row(in, out, row_bytes);
}
