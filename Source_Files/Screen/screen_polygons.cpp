// Filled polygons and lines with a pen width, clipped to the drawing limit.
#include <climits>
#include <cstdlib>
#include <vector>

#include <SDL.h>

#include "screen_drawing_internal.h"
#include "world.h"

namespace {

// Working storage, grown to the largest polygon and the tallest surface.
std::vector<world_point2d> clip_buffers[2];
// Indexed by the surface's row: 2 * y holds the x of an edge running down, 2 * y + 1 that of one
// running up.
std::vector<int32> spans; // two x values per row
// No real x can equal it, since an x taken from 16.16 fixed point is at least -32768.
const int32 NO_SPAN = INT32_MIN;

// The crossing of the edge from p toward v with a boundary on one axis,
// truncating toward zero.
int16 crossing(int32 along_p, int32 along_v, int32 other_p, int32 other_v, int32 boundary)
{
  // The product of two 16-bit differences can exceed 32 bits, hence int64_t. The ends must differ
  // along the axis, or this divides by zero. Truncation makes direction matter: from (0, 5) to
  // (10, 8) at 5 gives 6, while the reverse gives 7.
  return int16(other_p + int64_t(boundary - along_p) * (other_v - other_p) / (along_v - along_p));
}

// Boundaries are inclusive, so callers pass bottom - 1 and right - 1 for the upper limits.
enum clip_side { KEEP_Y_AT_LEAST, KEEP_Y_AT_MOST, KEEP_X_AT_LEAST, KEEP_X_AT_MOST };

bool inside(const world_point2d& p, clip_side side, int32 boundary)
{
  switch (side) {
    case KEEP_Y_AT_LEAST: return p.y >= boundary;
    case KEEP_Y_AT_MOST: return p.y <= boundary;
    case KEEP_X_AT_LEAST: return p.x >= boundary;
    default: return p.x <= boundary;
  }
}

// Called only for ends on opposite sides of the boundary, which keeps crossing's divisor from
// being zero. The boundary coordinate is set exactly rather than computed.
world_point2d cross_boundary(const world_point2d& p, const world_point2d& v, clip_side side, int32 boundary)
{
  world_point2d at;
  if (side == KEEP_Y_AT_LEAST || side == KEEP_Y_AT_MOST) {
    at.x = crossing(p.y, v.y, p.x, v.x, boundary);
    at.y = int16(boundary);
  } else {
    at.y = crossing(p.x, v.x, p.y, v.y, boundary);
    at.x = int16(boundary);
  }
  return at;
}

// One Sutherland-Hodgman stage.
void clip_stage(const std::vector<world_point2d>& in, std::vector<world_point2d>& out, clip_side side,
                int32 boundary)
{
  // The output is emptied before the input is read, so the two must be different vectors.
  out.clear();
  if (in.empty())
    return;
  // Starting from the last vertex includes the closing edge.
  world_point2d previous = in.back();
  bool previous_inside = inside(previous, side, boundary);
  for (const world_point2d& v : in) {
    const bool v_inside = inside(v, side, boundary);
    // Entering adds the crossing and then the vertex; leaving adds only the crossing. The triangle
    // (0,0), (10,0), (0,10) kept at x up to 5 becomes (0,0), (5,0), (5,5), (0,10).
    if (v_inside) {
      if (!previous_inside)
        out.push_back(cross_boundary(previous, v, side, boundary));
      out.push_back(v);
    } else if (previous_inside) {
      out.push_back(cross_boundary(previous, v, side, boundary));
    }
    previous = v;
    previous_inside = v_inside;
  }
}

// Expects y0 <= y1, both ends inside the surface and the surface locked if it needs it; nothing is
// checked here.
template <typename Pixel>
void plot_line(SDL_Surface* s, int x0, int y0, int x1, int y1, Pixel pixel)
{
  uint8* base = static_cast<uint8*>(s->pixels);
  const int dy = y1 - y0, dx = x1 - x0;
  const int adx = abs(dx);
  if (dy < adx) {
    const int step_x = dx > 0 ? 1 : -1;
    // Steps are 16.16 fixed point: dy 3 over 10 columns gives 19660 a column. The division
    // truncates, so the row never passes y1.
    const int32 step = int32(int64_t(dy) * 65536 / adx);
    int32 y = int32(y0) << 16;
    for (int x = x0;; x += step_x) {
      reinterpret_cast<Pixel*>(base + size_t(y >> 16) * s->pitch)[x] = pixel;
      // Tested after plotting, so the last column is drawn and the loop works in both directions.
      if (x == x1)
        break;
      y += step;
    }
  } else {
    // With dy 0 this branch means dx is 0 too: a single point, with no division.
    const int32 step = dy ? int32(int64_t(dx) * 65536 / dy) : 0;
    int32 x = int32(x0) << 16;
    for (int y = y0; y <= y1; ++y) {
      reinterpret_cast<Pixel*>(base + size_t(y) * s->pitch)[x >> 16] = pixel;
      x += step;
    }
  }
}

// Cohen-Sutherland codes against the clip area.
int out_code(int32 x, int32 y, const screen_rectangle& a)
{
  // One bit per side, 1 left, 2 right, 4 above, 8 below, so a bit common to both ends means the
  // line lies wholly beyond that side.
  int code = 0;
  if (x < a.left)
    code |= 1;
  else if (x > a.right - 1)
    code |= 2;
  if (y < a.top)
    code |= 4;
  else if (y > a.bottom - 1)
    code |= 8;
  return code;
}

void draw_thin_line(SDL_Surface* surface, world_point2d p, world_point2d q, uint32 pixel)
{
  screen_rectangle area;
  if (!clip_area_of(surface, area))
    return;
  // plot_line needs the upper end first, and the clipping below relies on it too.
  if (p.y > q.y)
    std::swap(p, q);
  int32 x0 = p.x, y0 = p.y, x1 = q.x, y1 = q.y;
  int code0 = out_code(x0, y0, area), code1 = out_code(x1, y1, area);
  // Each move puts one end on a boundary; a few rounds settle any line.
  for (int round = 0; code0 | code1; ++round) {
    if ((code0 & code1) || round == 8)
      return;
    if (code0) {
      if (code0 & 1) {
        y0 = crossing(x0, x1, y0, y1, area.left);
        x0 = area.left;
      } else if (code0 & 2) {
        y0 = crossing(x0, x1, y0, y1, area.right - 1);
        x0 = area.right - 1;
      } else {
        // Only the top can remain here: if the upper end were below the area, the lower end would
        // be as well and the shared bit would have ended the loop. The lower end's last case is
        // the bottom for the same reason.
        x0 = crossing(y0, y1, x0, x1, area.top);
        y0 = area.top;
      }
      code0 = out_code(x0, y0, area);
    } else {
      if (code1 & 1) {
        y1 = crossing(x1, x0, y1, y0, area.left);
        x1 = area.left;
      } else if (code1 & 2) {
        y1 = crossing(x1, x0, y1, y0, area.right - 1);
        x1 = area.right - 1;
      } else {
        x1 = crossing(y1, y0, x1, x0, area.bottom - 1);
        y1 = area.bottom - 1;
      }
      code1 = out_code(x1, y1, area);
    }
  }
  // Locked only after clipping, so the earlier returns have nothing to unlock.
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) < 0)
    return;
  switch (surface->format->BytesPerPixel) {
    case 1: plot_line<uint8>(surface, x0, y0, x1, y1, uint8(pixel)); break;
    case 2: plot_line<uint16>(surface, x0, y0, x1, y1, uint16(pixel)); break;
    case 4: plot_line<uint32>(surface, x0, y0, x1, y1, pixel); break;
    // Other pixel sizes, such as 3 bytes, draw nothing.
    default: break;
  }
  if (SDL_MUSTLOCK(surface))
    SDL_UnlockSurface(surface);
}

} // namespace

// Meant for convex polygons, since each row keeps a single span. Either winding works, because the
// two ends of a span are sorted before filling.
void fill_polygon(SDL_Surface* surface, const world_point2d* points, int count, uint32 pixel)
{
  if (!surface || !points || count <= 0)
    return;
  screen_rectangle area;
  if (!clip_area_of(surface, area))
    return;

  std::vector<world_point2d>& a = clip_buffers[0];
  std::vector<world_point2d>& b = clip_buffers[1];
  if (a.capacity() < size_t(2 * count)) {
    a.reserve(size_t(2 * count));
    b.reserve(size_t(2 * count));
  }
  a.assign(points, points + count);
  // The two buffers swap roles at each stage, and after four the result is back in a. Clipping
  // first also keeps each row inside the surface, which the indexing of spans depends on.
  clip_stage(a, b, KEEP_Y_AT_LEAST, area.top);
  clip_stage(b, a, KEEP_Y_AT_MOST, area.bottom - 1);
  clip_stage(a, b, KEEP_X_AT_LEAST, area.left);
  clip_stage(b, a, KEEP_X_AT_MOST, area.right - 1);
  if (a.empty())
    return;

  int32 top = a[0].y, bottom = a[0].y, left = a[0].x, right = a[0].x;
  for (const world_point2d& v : a) {
    top = v.y < top ? v.y : top;
    bottom = v.y > bottom ? v.y : bottom;
    left = v.x < left ? v.x : left;
    right = v.x > right ? v.x : right;
  }
  if (spans.size() < 2 * size_t(surface->h))
    spans.resize(2 * size_t(surface->h));
  // The storage is kept between calls, so the rows in use must be cleared of the last polygon's
  // values.
  for (int32 y = top; y <= bottom; ++y)
    spans[2 * y] = spans[2 * y + 1] = NO_SPAN;

  world_point2d previous = a.back();
  for (const world_point2d& v : a) {
    // Horizontal edges would divide by zero, and the edges next to them supply their ends.
    if (v.y != previous.y) {
      const bool down = v.y > previous.y;
      const world_point2d& upper = down ? previous : v;
      const world_point2d& lower = down ? v : previous;
      // From (10, 0) to (13, 4) the step is 49152, or 0.75, giving x 10, 10, 11, 12, 13. Going
      // from upper to lower makes an edge yield the same x values whichever way it runs.
      const int32 step = int32(int64_t(lower.x - upper.x) * 65536 / (lower.y - upper.y));
      int32 x = int32(upper.x) << 16;
      for (int32 y = upper.y; y <= lower.y; ++y) {
        spans[2 * y + (down ? 0 : 1)] = x >> 16;
        x += step;
      }
    }
    previous = v;
  }

  for (int32 y = top; y <= bottom; ++y) {
    const int32 x0 = spans[2 * y], x1 = spans[2 * y + 1];
    // A row lacking one side, or whose sides meet in one column, is left out, so a pointed tip is
    // not painted.
    if (x0 == NO_SPAN || x1 == NO_SPAN || x0 == x1)
      continue;
    const int32 from = x0 < x1 ? x0 : x1, to = x0 < x1 ? x1 : x0;
    // Both ends are included: 10 to 13 is 4 pixels wide.
    SDL_Rect row = {Sint16(from), Sint16(y), Uint16(to - from + 1), 1};
    SDL_FillRect(surface, &row, pixel);
  }
  update_drawn_area(surface, left, top, right - left + 1, bottom - top + 1);
}

void draw_line(SDL_Surface* surface, const world_point2d* first, const world_point2d* second, uint32 pixel,
               int pen_width)
{
  if (!surface || !first || !second)
    return;
  if (pen_width <= 1) {
    draw_thin_line(surface, *first, *second, pixel);
    return;
  }
  world_point2d p = *first, q = *second;
  if (p.y > q.y)
    std::swap(p, q);
  // The square starts h before the point: width 3 covers -1 to +1, width 4 covers -2 to +1.
  const int w = pen_width, h = pen_width / 2;
  auto at = [](int x, int y) { return world_point2d{int16(x), int16(y)}; };
  world_point2d corners[6];
  // The six corners outline both end squares and the area between them, and which corners lie
  // outside depends on the slant. Width 3 from (10,10) to (20,15) gives (9,9), (11,9), (21,14),
  // (21,16), (19,16), (9,11), a convex shape as fill_polygon needs.
  if (p.x <= q.x) {
    corners[0] = at(p.x - h, p.y - h);
    corners[1] = at(p.x - h + w - 1, p.y - h);
    corners[2] = at(q.x - h + w - 1, q.y - h);
    corners[3] = at(q.x - h + w - 1, q.y - h + w - 1);
    corners[4] = at(q.x - h, q.y - h + w - 1);
    corners[5] = at(p.x - h, p.y - h + w - 1);
  } else {
    corners[0] = at(p.x - h, p.y - h);
    corners[1] = at(p.x - h + w - 1, p.y - h);
    corners[2] = at(p.x - h + w - 1, p.y - h + w - 1);
    corners[3] = at(q.x - h + w - 1, q.y - h + w - 1);
    corners[4] = at(q.x - h, q.y - h + w - 1);
    corners[5] = at(q.x - h, q.y - h);
  }
  fill_polygon(surface, corners, 6, pixel);
}
