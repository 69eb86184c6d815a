/*
 * Paints the sample pictures as canvases of one-byte colour indices. Drawing calls name a hue and
 * a shade; ink turns the pair into an index, canvas::put stores it, and palette_table lists
 * colours in the same order, so a change to one of the two needs the same change in the other. The
 * small drawing helpers serve the textures, landscapes and sprites alike. Variation comes from
 * hash rather than a random generator, so equal arguments give equal pixels. A creature goes from
 * creature through paint to the painter for its body, and dying or dead figures are then squashed
 * by fallen.
 */
#include "sample_shapes_art.h"

#include <algorithm>
#include <cstdlib>

namespace scenario {
namespace art {

// Pixels are stored row after row from the top. Both sizes must be non-negative, because the casts
// to size_t would turn a negative one into a huge allocation.
canvas::canvas(int width, int height, uint8 fill)
    : width(width), height(height), pixels(size_t(width) * size_t(height), fill)
{
}

void canvas::put(int x, int y, uint8 value)
{
  // Clipping here lets the painters run past an edge without checks of their own: flashes, sparks
  // and claws near the border simply lose their outer pixels.
  if (x >= 0 && y >= 0 && x < width && y < height)
    pixels[size_t(y) * size_t(width) + size_t(x)] = value;
}

uint8 canvas::at(int x, int y) const
{
  // Reads outside give 0. No ink has that value, since ink starts at 3, so fallen and the teleport
  // pose can take 0 to mean that nothing was drawn there.
  if (x < 0 || y < 0 || x >= width || y >= height)
    return 0;
  return pixels[size_t(y) * size_t(width) + size_t(x)];
}

// Shade 0 is the brightest and higher shades are darker. The hue is not checked: the result must
// fit in a byte, so 3 + hue * SHADES + SHADES - 1 may not pass 255.
uint8 ink(int hue, int shade)
{
  // Clamping the shade keeps sums such as face - 2 or a lit ellipse's offset within their own hue.
  // Without it, shade -1 of hue 1 would land on the darkest shade of hue 0.
  return uint8(3 + hue * SHADES + std::min(SHADES - 1, std::max(0, shade)));
}

// Entry n of the table is the colour of index n: three black entries, then SHADES entries for each
// hue. The hues must therefore come in the order of the hue numbers given to ink.
std::vector<shape_color> palette_table(const std::vector<rgb>& hues, bool eight_bit)
{
  std::vector<shape_color> table;
  for (uint8 i = 0; i < 3; ++i)
    table.push_back(shape_color{0, i, 0, 0, 0});
  for (size_t h = 0; h < hues.size(); ++h)
    for (int s = 0; s < SHADES; ++s) {
      // Full brightness down to a fifth of it.
      const int32 scale = 256 - s * 26;
      int32 c[3] = {hues[h].red * scale / 256, hues[h].green * scale / 256, hues[h].blue * scale / 256};
      // Rounds each channel to the nearest of six levels, 0x3333 apart. For example 0x4000 is
      // 16384; adding 6553 gives 22937, which holds one step of 13107, so it becomes 0x3333. Full
      // 0xFFFF stays 0xFFFF, so the cast to uint16 loses nothing.
      if (eight_bit)
        for (int32& v : c)
          v = (v + 0x1999) / 0x3333 * 0x3333;
      // Taken before the push, so the value equals the entry's own index and matches what ink
      // returns for this hue and shade.
      const uint8 value = uint8(table.size());
      table.push_back(shape_color{uint8(hues[h].luminous ? 0x80 : 0), value, uint16(c[0]), uint16(c[1]), uint16(c[2])});
    }
  return table;
}

// Each argument has its own multiplier, so hash(a, b) and hash(b, a) generally differ; callers
// swap arguments to get a second, unrelated number from the same pair. The arithmetic is unsigned,
// where overflow wraps by definition.
uint32 hash(uint32 a, uint32 b, uint32 c)
{
  uint32 h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  // The shifts fold high bits into the low ones, which matters because callers keep only a small
  // remainder such as % 3 or % 32.
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// A full turn is 256 units and the result runs from -64 to 64: wave(0) and wave(128) are 0,
// wave(64) is 64 and wave(192) is -64. Adding 64 to the angle gives the matching cosine, which the
// flash spokes and the effect sparks use.
int wave(int angle)
{
  // A parabola per half turn: close enough to a sine for ripples.
  const int a = angle & 255;
  // The position within the half turn; the parabola peaks at 64 * 64 / 64 = 64, and the second
  // half turn reuses it with the sign flipped.
  const int half = a & 127; // 0..127
  const int v = half * (128 - half) / 64; // 0..64
  return a < 128 ? v : -v;
}

// x1 and y1 are excluded, so rectangles that share a border value meet without overlap, and an
// empty or reversed range draws nothing.
void fill_rect(canvas& c, int x0, int y0, int x1, int y1, int hue, int shade)
{
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      c.put(x, y, ink(hue, shade));
}

void fill_ellipse(canvas& c, int cx, int cy, int rx, int ry, int hue, int shade, bool lit)
{
  // Sprite sizes are divided down to get radii, which can reach 0. Raising them to 1 keeps a small
  // detail visible and avoids a division by zero in the lighting below.
  if (rx < 1)
    rx = 1;
  if (ry < 1)
    ry = 1;
  for (int y = cy - ry; y <= cy + ry; ++y)
    for (int x = cx - rx; x <= cx + rx; ++x) {
      const int dx = x - cx, dy = y - cy;
      // Inside when (dx/rx)^2 + (dy/ry)^2 <= 1, in integers.
      const int64_t inside = int64_t(dx) * dx * ry * ry + int64_t(dy) * dy * rx * rx;
      // Both sides are the ellipse equation multiplied by rx * rx * ry * ry, which avoids
      // fractions; 64-bit products leave room for the fourth powers.
      if (inside > int64_t(rx) * rx * ry * ry)
        continue;
      int s = shade;
      // Light comes from the upper left. With both radii 12, the point (-8, -8) gets (-2 - 2) / 2
      // = -2 and is two shades brighter, while (8, 8) is two shades darker.
      if (lit)
        s += (dx * 3 / rx + dy * 3 / ry) / 2;
      c.put(x, y, ink(hue, s));
    }
}

// Stamps a disc at every step from one end to the other, both ends included. A radius of 0 gives a
// line one pixel wide.
void thick_line(canvas& c, int x0, int y0, int x1, int y1, int radius, int hue, int shade)
{
  // Stepping along the longer axis moves the centre by at most one pixel each way, so the line has
  // no gaps. Equal end points give 0 steps and a single disc; the tests on steps below avoid
  // dividing by it.
  const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= steps; ++i) {
    const int x = steps ? x0 + (x1 - x0) * i / steps : x0;
    const int y = steps ? y0 + (y1 - y0) * i / steps : y0;
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx)
        if (dx * dx + dy * dy <= radius * radius)
          c.put(x + dx, y + dy, ink(hue, shade));
  }
}

namespace {

const int T = TEXTURE_SIZE;

// A shade varied by noise: base plus -1, 0 or +1.
int grain(int base, uint32 seed, int x, int y) { return base + int(hash(seed, uint32(x), uint32(y)) % 3) - 1; }

// A raised panel lit from the upper left, with two-pixel edges. The dark bottom and right edges
// are painted last, so they own the top right and bottom left corners.
void plate(canvas& c, int x0, int y0, int x1, int y1, int hue, int face)
{
  fill_rect(c, x0, y0, x1, y1, hue, face);
  fill_rect(c, x0, y0, x1, y0 + 2, hue, face - 2);
  fill_rect(c, x0, y0, x0 + 2, y1, hue, face - 2);
  fill_rect(c, x0, y1 - 2, x1, y1, hue, face + 3);
  fill_rect(c, x1 - 2, y0, x1, y1, hue, face + 3);
}

void rivet(canvas& c, int x, int y, int hue)
{
  fill_ellipse(c, x, y, 2, 2, hue, 1);
}

// Ripples made by bending one wave with another. The seed moves only the flecks; the ripple
// pattern is the same for every seed.
void wavy(canvas& c, int hue, uint32 seed, int ripples, int highlight_hue)
{
  for (int y = 0; y < T; ++y)
    for (int x = 0; x < T; ++x) {
      // Each multiplier of x and y gives whole turns over a 128-pixel tile (x * 2 is one turn, x *
      // 6 is three), so at that size the ripples meet across the tile's edges.
      const int w = wave(x * 2 + wave(y * 4) / 2) + wave(y * 2 + wave(x * 6 + 40) / 2);
      // w lies between -128 and 128, so the shade stays between 0 and 6.
      int s = 3 + w / 40;
      c.put(x, y, ink(hue, s));
      // A larger ripples value lowers the threshold and widens the highlights: 12 gives 121 and 8
      // gives 122, close to the peak of 128.
      if (w > 124 - ripples / 4)
        c.put(x, y, ink(highlight_hue, 0));
    }
  // A few flecks that catch the light.
  for (int k = 0; k < 24; ++k) {
    const int x = int(hash(seed, uint32(k), 1) % T), y = int(hash(seed, uint32(k), 2) % T);
    c.put(x, y, ink(highlight_hue, 0));
    c.put(x + 1, y, ink(highlight_hue, 1));
  }
}

// Both states share the frame and differ only in the button's hue, its shade and the off-centre
// highlight, so a change from one to the other leaves the plate itself still.
void switch_plate(canvas& c, int light_hue, bool lit)
{
  plate(c, 0, 0, T, T, H_METAL, 3);
  plate(c, 32, 24, 96, 104, H_METAL, 4);
  fill_ellipse(c, 64, 64, 22, 22, H_METAL, 6, false);
  fill_ellipse(c, 64, 64, 18, 18, light_hue, lit ? 0 : 4);
  if (lit)
    fill_ellipse(c, 58, 58, 6, 6, H_CLOUD, 0, false);
  for (int x : {40, 88})
    for (int y : {32, 96})
      rivet(c, x, y, H_METAL);
}

} // namespace

// The seed only steers hash, so a kind and seed pair always gives the same picture. Kinds that
// share a case differ in the details their inner tests add.
canvas texture(texture_kind kind, uint32 seed)
{
  // The starting fill is part of the stone texture: the pixels its blocks leave alone stay at this
  // shade and form the joints.
  canvas c(T, T, ink(H_STONE, 4));
  switch (kind) {
    case texture_kind::switch_on:
      switch_plate(c, H_GREEN, true);
      break;
    case texture_kind::switch_off:
      switch_plate(c, H_RED, false);
      break;
    case texture_kind::recharger_on:
    case texture_kind::recharger_off: {
      const bool on = kind == texture_kind::recharger_on;
      plate(c, 0, 0, T, T, H_METAL, 4);
      for (int bar = 0; bar < 5; ++bar) {
        const int x0 = 20 + bar * 18;
        fill_rect(c, x0, 20, x0 + 12, 108, H_METAL, 7);
        // When on, the shade runs through 0, 1 and 2 in bands six pixels high, and adding bar
        // staggers the bands from one bar to the next. When off, every bar is flat and dark.
        for (int y = 24; y < 104; ++y)
          for (int x = x0 + 2; x < x0 + 10; ++x)
            c.put(x, y, ink(H_LAMP, on ? (y / 6 + bar) % 3 : 6));
      }
      break;
    }
    case texture_kind::terminal:
      plate(c, 0, 0, T, T, H_METAL, 3);
      fill_rect(c, 14, 14, 114, 96, H_METAL, 7);
      for (int line = 0; line < 8; ++line) {
        // Lengths run from 20 to 89, so a line ends at x = 109 at the latest, inside the screen's
        // right edge at 114.
        const int length = 20 + int(hash(seed, uint32(line)) % 70);
        fill_rect(c, 20, 20 + line * 9, 20 + length, 25 + line * 9, H_GREEN, 1);
      }
      for (int k = 0; k < 6; ++k)
        fill_rect(c, 20 + k * 16, 104, 32 + k * 16, 116, k % 2 ? H_RED : H_LAMP, 2);
      break;
    case texture_kind::stone:
      for (int row = 0; row < 4; ++row) {
        // Each row of blocks slides sideways by its own 0 to 31 pixels, so the upright joints do
        // not line up.
        const int shift = int(hash(seed, uint32(row)) % 32);
        for (int col = -1; col < 4; ++col) {
          const int x0 = col * 32 + shift, y0 = row * 32;
          const int face = 2 + int(hash(seed, uint32(row), uint32(col + 8)) % 3);
          for (int y = y0 + 2; y < y0 + 31; ++y)
            for (int x = x0 + 2; x < x0 + 31; ++x)
              c.put((x + T) % T, y, ink(H_STONE, grain(face, seed, x, y)));
        }
      }
      break;
    case texture_kind::bricks:
      fill_rect(c, 0, 0, T, T, H_STONE, 5);
      for (int row = 0; row < 8; ++row)
        for (int col = -1; col < 4; ++col) {
          // Odd rows move by half a brick. Each brick covers 29 by 13 pixels of its 32 by 16 cell,
          // which leaves three pixels of mortar from the fill above.
          const int x0 = col * 32 + (row % 2) * 16, y0 = row * 16;
          const int face = 1 + int(hash(seed, uint32(row), uint32(col + 8)) % 4);
          for (int y = y0 + 1; y < y0 + 14; ++y)
            for (int x = x0 + 1; x < x0 + 30; ++x)
              c.put((x + T) % T, y, ink(H_BRICK, grain(face, seed, x, y)));
        }
      break;
    case texture_kind::panels:
      for (int py = 0; py < 2; ++py)
        for (int px = 0; px < 2; ++px) {
          plate(c, px * 64, py * 64, px * 64 + 64, py * 64 + 64, H_METAL, 3 + (px + py) % 2);
          for (int x : {6, 58})
            for (int y : {6, 58})
              rivet(c, px * 64 + x, py * 64 + y, H_METAL);
        }
      break;
    case texture_kind::door:
    case texture_kind::heavy_door:
      for (int x = 0; x < T; ++x)
        for (int y = 0; y < T; ++y)
          c.put(x, y, ink(H_WOOD, (x % 16 == 0) ? 6 : grain(2 + (x / 16) % 2, seed, x, y / 4)));
      if (kind == texture_kind::heavy_door) {
        fill_rect(c, 0, 56, T, 72, H_METAL, 3);
        for (int x = 8; x < T; x += 16)
          rivet(c, x, 64, H_METAL);
      }
      // Hazard stripes along the bottom.
      for (int y = 108; y < T; ++y)
        for (int x = 0; x < T; ++x)
          c.put(x, y, ((x + y) / 8) % 2 ? ink(H_LAMP, 1) : ink(H_METAL, 6));
      break;
    case texture_kind::grate:
      fill_rect(c, 0, 0, T, T, H_METAL, 7);
      for (int k = 0; k < T; k += 16) {
        fill_rect(c, k, 0, k + 4, T, H_METAL, 2);
        fill_rect(c, 0, k, T, k + 4, H_METAL, 3);
      }
      // The crossings are painted after both sets of bars, otherwise the horizontal bars would
      // cover the vertical ones there and the grid would look flat.
      for (int k = 0; k < T; k += 16)
        for (int j = 0; j < T; j += 16)
          fill_rect(c, k, j, k + 4, j + 4, H_METAL, 1);
      break;
    case texture_kind::deck:
    case texture_kind::lift:
      fill_rect(c, 0, 0, T, T, H_METAL, 4);
      for (int y = 0; y < T; y += 8)
        for (int x = (y / 8) % 2 * 4; x < T; x += 8) {
          c.put(x, y + 1, ink(H_METAL, 1));
          c.put(x + 1, y, ink(H_METAL, 1));
          c.put(x + 1, y + 1, ink(H_METAL, 2));
        }
      fill_rect(c, 0, 62, T, 66, H_METAL, 7);
      fill_rect(c, 62, 0, 66, T, H_METAL, 7);
      for (int x : {8, 56, 72, 120})
        for (int y : {8, 56, 72, 120})
          rivet(c, x, y, H_METAL);
      // The border goes on last, over the ends of the seams and part of the outer rivets.
      if (kind == texture_kind::lift)
        // A lift's plate: hazard stripes round its edge.
        for (int y = 0; y < T; ++y)
          for (int x = 0; x < T; ++x)
            if (x < 8 || y < 8 || x >= T - 8 || y >= T - 8)
              c.put(x, y, ((x + y) / 8) % 2 ? ink(H_LAMP, 1) : ink(H_METAL, 6));
      break;
    case texture_kind::wall_tiles:
      for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
          // u and v are the position within a 32-pixel tile: 0 and 1 are the joint, 2 and 3 a
          // bright bevel along the top and left, and the rest the face, whose shade is chosen once
          // per tile.
          const int u = x % 32, v = y % 32;
          const int face = 2 + int(hash(seed, uint32(x / 32), uint32(y / 32)) % 2);
          c.put(x, y, u < 2 || v < 2 ? ink(H_STONE, 6) : u < 4 || v < 4 ? ink(H_TILE, 0) : ink(H_TILE, face));
        }
      break;
    case texture_kind::tiles:
    case texture_kind::mosaic: {
      const int size = kind == texture_kind::tiles ? 16 : 8;
      for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
          const bool grout = x % size == 0 || y % size == 0;
          const int cell = (x / size + y / size) % 2;
          // The hash takes the cell and not the pixel, so a whole mosaic cell changes hue
          // together, about one in five.
          const int hue = kind == texture_kind::mosaic && (hash(seed, uint32(x / size), uint32(y / size)) % 5 == 0)
                              ? H_WATER
                              : H_TILE;
          c.put(x, y, grout ? ink(H_STONE, 6) : ink(hue, 1 + cell * 2));
        }
      break;
    }
    case texture_kind::flagstone:
      fill_rect(c, 0, 0, T, T, H_STONE, 6);
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
          // Each flag is shifted by up to five pixels, yet a joint always remains: a flag at
          // column 0 shifted by 5 ends at pixel 44, and one at column 1 with no shift starts at
          // pixel 46.
          const int x0 = col * 43 + int(hash(seed, uint32(row), uint32(col)) % 6);
          const int y0 = row * 43 + int(hash(seed, uint32(col), uint32(row) + 9) % 6);
          const int face = 1 + int(hash(seed, uint32(row * 3 + col)) % 3);
          for (int y = y0 + 3; y < y0 + 40 && y < T; ++y)
            for (int x = x0 + 3; x < x0 + 40 && x < T; ++x)
              c.put(x, y, ink(H_TILE, grain(face, seed, x, y)));
        }
      break;
    case texture_kind::beams:
      fill_rect(c, 0, 0, T, T, H_WOOD, 7);
      for (int k = 0; k < 4; ++k)
        for (int y = k * 32 + 4; y < k * 32 + 28; ++y)
          for (int x = 0; x < T; ++x)
            c.put(x, y, ink(H_WOOD, (y == k * 32 + 4) ? 1 : grain(3, seed, x / 8, y)));
      // Dividing x by 8 draws the noise out into grain along the beam, and the single bright row
      // at its top reads as a lit edge. The eight rows between beams keep the dark fill.
      break;
    case texture_kind::lights:
      fill_rect(c, 0, 0, T, T, H_METAL, 5);
      for (int x : {16, 80})
        for (int y : {16, 80}) {
          fill_rect(c, x - 2, y - 2, x + 34, y + 34, H_METAL, 7);
          fill_rect(c, x, y, x + 32, y + 32, H_LAMP, 0);
          fill_rect(c, x + 4, y + 4, x + 28, y + 28, H_CLOUD, 0);
        }
      break;
    case texture_kind::vault:
      for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x)
          c.put(x, y, ink(H_STONE, grain(3, seed, x, y)));
      // Ribs: both diagonals and a ring.
      for (int k = 0; k < T; ++k)
        for (int w = -2; w <= 2; ++w) {
          c.put(k + w, k, ink(H_STONE, 1));
          c.put(T - 1 - k + w, k, ink(H_STONE, 1));
        }
      for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
          const int d = (x - 64) * (x - 64) + (y - 64) * (y - 64);
          // Comparing squared distances avoids a square root. The ring lies between radii 40 and
          // 44 and, being painted after the ribs, crosses over them.
          if (d > 40 * 40 && d < 44 * 44)
            c.put(x, y, ink(H_STONE, 6));
        }
      break;
    case texture_kind::water:
      wavy(c, H_WATER, seed, 12, H_CLOUD);
      break;
    case texture_kind::lava:
      for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
          const int w = wave(x * 2 + wave(y * 2) / 2) + wave(y * 3 + wave(x * 4 + 17));
          // Crests above 70 glow; below that the shade falls from 7 in the deepest troughs to 1
          // just under the glow, so the crust darkens away from the bright veins.
          c.put(x, y, w > 70 ? ink(H_LAMP, 0) : ink(H_LAVA, 3 - w / 30));
        }
      break;
    case texture_kind::sewage:
      wavy(c, H_SLIME, seed, 8, H_TILE);
      for (int k = 0; k < 10; ++k)
        fill_ellipse(c, int(hash(seed, uint32(k), 3) % T), int(hash(seed, uint32(k), 4) % T), 3, 3, H_SLIME, 1, false);
      break;
    case texture_kind::sky:
      // Column order makes x the bitmap's columns: the sky darkens upward.
      for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x)
          c.put(x, y, ink(H_SKY, 5 - y * 5 / T));
      for (int k = 0; k < 7; ++k) {
        const int cx = int(hash(seed, uint32(k), 5) % T), cy = 20 + int(hash(seed, uint32(k), 6) % 80);
        // Three overlapping puffs nine pixels apart, the middle one four pixels higher, make one
        // cloud.
        for (int part = 0; part < 3; ++part)
          fill_ellipse(c, cx + part * 9 - 9, cy - (part == 1 ? 4 : 0), 10, 6, H_CLOUD, 1);
      }
      break;
  }
  return c;
}

// Painted from back to front: sky, sparks, sun or moons, far ridge, near ridge. Each layer covers
// what lies behind it, so the order cannot change.
canvas landscape(int which)
{
  const int W = LANDSCAPE_WIDTH, H = LANDSCAPE_HEIGHT;
  canvas c(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      c.put(x, y, y < H / 2 ? ink(L_SKY_HIGH, 6 - y * 6 / (H / 2)) : ink(L_SKY_LOW, (y - H / 2) * 4 / (H / 2)));
  const uint32 seed = uint32(which) * 77 + 5;
  // Stars or sparks high up.
  for (int k = 0; k < 40; ++k)
    c.put(int(hash(seed, uint32(k), 1) % W), int(hash(seed, uint32(k), 2) % (H / 2)), ink(L_SPARK, 0));
  // The sun or moons.
  fill_ellipse(c, 60 + which * 50, 30, 12, 12, L_SUN, 0);
  if (which == 2)
    fill_ellipse(c, 200, 20, 6, 6, L_SUN, 1);
  // Far and near ridges, wrapping around.
  for (int x = 0; x < W; ++x) {
    // The far crest lies between rows 48 and 92 and the near one between 71 and 116. The near
    // ridge can thus rise above the far one, and hides it there because it is painted second.
    const int far = 70 + wave(x * 3 + which * 40) / 4 + wave(x * 7) / 10;
    const int near = 92 + wave(x * 2 + 90) / 3 + int(hash(seed, uint32(x / 4)) % 4);
    for (int y = far; y < H; ++y)
      c.put(x, y, ink(L_FAR, 2 + (y - far) / 12));
    for (int y = near; y < H; ++y)
      c.put(x, y, ink(L_NEAR, 3 + (y - near) / 10));
  }
  return c;
}

namespace {

// The creature painter works in a box of the look's size, with the feet at
// the bottom.  Views 1 to 3 turn the figure: side shows one eye and the
// arms before and behind; the back shows no face.
struct figure {
  // Only references are kept, so the canvas and the look must outlive the figure. The figure is
  // passed on to the painters, which draw straight into that canvas.
  canvas& c;
  const creature_look& look;
  int view;
  int w() const { return look.width; }
  int h() const { return look.height; }
  bool front() const { return view <= 1; }
  bool back() const { return view >= 3; }
  // Horizontal offset of features turned away: 0 front, w/5 at the side.
  int turn() const { return (view == 0 || view == 4) ? 0 : (view == 2 ? w() / 5 : w() / 9); }
};

// The side view shows one eye moved by the full turn. Other views show a pair, 4 * r apart, moved
// by half of it.
void eyes(figure& f, int cx, int cy, int r)
{
  if (f.back())
    return;
  if (f.view == 2) {
    fill_ellipse(f.c, cx + f.turn(), cy, r, r, S_GLOW, 0, false);
    return;
  }
  fill_ellipse(f.c, cx - r * 2 + f.turn() / 2, cy, r, r, S_GLOW, 0, false);
  fill_ellipse(f.c, cx + r * 2 + f.turn() / 2, cy, r, r, S_GLOW, 0, false);
}

// Two discs and eight spokes 32 units, or an eighth of a turn, apart. wave peaks at 64, so r * 2 /
// 64 makes the spokes along the axes 2 * r long, well outside the disc.
void muzzle_flash(canvas& c, int x, int y, int r)
{
  fill_ellipse(c, x, y, r, r, S_FLASH, 1, false);
  fill_ellipse(c, x, y, r / 2, r / 2, S_FLASH, 0, false);
  for (int k = 0; k < 8; ++k)
    thick_line(c, x, y, x + wave(k * 32 + 64) * r * 2 / 64, y + wave(k * 32) * r * 2 / 64, 0, S_FLASH, 0);
}

// A humanoid standing in its box: legs apart by the step, arms by the pose.
void humanoid(figure& f, pose p, int stage)
{
  canvas& c = f.c;
  const int w = f.w(), h = f.h(), cx = w / 2;
  const int hip = h * 55 / 100, shoulder = h * 28 / 100, head_r = w / 7;
  const int stride = p == pose::step_a ? w / 6 : p == pose::step_b ? -w / 6 : 0;
  const bool draw_legs = p != pose::torso && p != pose::torso_firing;
  const bool draw_body = p != pose::legs;
  if (draw_legs) {
    // For the legs pose the stage sets the stride instead of the pose. With w = 48, stages 0 to 3
    // give 0, 8, 0 and -8.
    const int legs_stride = p == pose::legs ? (stage % 4 == 1 ? w / 6 : stage % 4 == 3 ? -w / 6 : 0) : stride;
    // Only the side view shows the stride; seen from elsewhere the feet stay w / 8 to each side.
    const int spread = f.view == 2 ? legs_stride : w / 8;
    thick_line(c, cx - spread / 2 - (f.view == 2 ? 0 : w / 16), hip, cx - spread, h - 3, w / 12, S_TRIM, 3);
    thick_line(c, cx + spread / 2 + (f.view == 2 ? 0 : w / 16), hip, cx + spread, h - 3, w / 12, S_TRIM, 4);
    fill_rect(c, cx - spread - w / 8, h - 4, cx - spread + w / 10, h, S_DARK, 3);
    fill_rect(c, cx + spread - w / 10, h - 4, cx + spread + w / 8, h, S_DARK, 4);
    fill_ellipse(c, cx, hip, w / 5, h / 14, S_TRIM, 2);
  }
  if (!draw_body)
    return;
  // Torso and head.
  fill_ellipse(c, cx, (shoulder + hip) / 2, f.view == 2 ? w / 5 : w / 4, (hip - shoulder) / 2 + 2, S_BODY, 2);
  fill_ellipse(c, cx + f.turn() / 3, shoulder - head_r, head_r, head_r + 1, S_BODY, 1);
  eyes(f, cx + f.turn() / 3, shoulder - head_r, std::max(1, head_r / 4));
  // Arms: the weapon arm forward when attacking.
  const bool attacking = p == pose::melee || p == pose::ranged || p == pose::torso_firing;
  // An attack pushes the hands further out and lifts them from the hip to just below the shoulder.
  // The weapon, flash and slashes are all placed from hand_x and hand_y, so they follow.
  const int reach = attacking ? w * 2 / 5 : w / 4;
  const int hand_y = attacking ? shoulder + h / 12 : hip;
  thick_line(c, cx - w / 4, shoulder + 3, cx - reach + f.turn(), hand_y, w / 16, S_BODY, 3);
  thick_line(c, cx + w / 4, shoulder + 3, cx + reach + f.turn(), hand_y, w / 16, S_BODY, 3);
  const int hand_x = cx + reach + f.turn();
  // A gun is hidden from behind, while a staff is drawn in all views. In the torso poses an odd
  // stage gives the gun the glowing hue and an even one the dark hue.
  if (f.look.armed && !f.back()) {
    const int gun_hue = p == pose::torso || p == pose::torso_firing ? (stage % 2 ? S_GLOW : S_DARK) : S_DARK;
    fill_rect(c, hand_x - w / 10, hand_y - h / 30, hand_x + w / 10, hand_y + h / 30 + 1, gun_hue, 2);
    if (p == pose::ranged || p == pose::torso_firing)
      muzzle_flash(c, hand_x + w / 10, hand_y, w / 8);
  } else if (f.look.staff) {
    thick_line(c, hand_x, hand_y - h / 4, hand_x, hand_y + h / 4, 1, S_TRIM, 1);
    if (p == pose::ranged)
      muzzle_flash(c, hand_x, hand_y - h / 4, w / 8);
  }
  if (p == pose::melee)
    for (int k = 0; k < 3; ++k)
      thick_line(c, hand_x - 2 + k * 3, hand_y - 6, hand_x + 4 + k * 3, hand_y + 6, 0, S_FLASH, 0);
}

// Hangs in the upper part of the box, its centre at two fifths of the height, with three fins that
// spread towards the bottom. The eye is left out from behind.
void floater(figure& f, pose p)
{
  canvas& c = f.c;
  const int w = f.w(), h = f.h(), cx = w / 2, cy = h * 2 / 5;
  fill_ellipse(c, cx, cy, w * 2 / 5, h / 3, S_BODY, 2);
  fill_ellipse(c, cx, cy + h / 4, w / 4, h / 10, S_TRIM, 3);
  // Fins below.
  for (int k = -1; k <= 1; ++k)
    thick_line(c, cx + k * w / 6, cy + h / 3, cx + k * w / 4, h - 4, 1, S_TRIM, 4);
  if (!f.back())
    fill_ellipse(c, cx + f.turn(), cy - h / 12, w / 8, w / 8, S_GLOW, 0, false);
  if (p == pose::ranged || p == pose::melee)
    muzzle_flash(c, cx + f.turn(), cy + h / 8, w / 6);
}

void cloaked(figure& f, pose p)
{
  canvas& c = f.c;
  const int w = f.w(), h = f.h(), cx = w / 2;
  // A robe widening down to a ragged hem.
  for (int y = h / 5; y < h - 2; ++y) {
    // The robe starts w / 6 wide on each side and grows downward. In a box 60 by 100, half is 10
    // at row 20 and 10 + 77 * 60 / 300 = 25 at row 97.
    const int half = w / 6 + (y - h / 5) * w / (3 * h);
    for (int x = cx - half; x <= cx + half; ++x)
      if (y < h - 8 || (x + y) % 5 != 0)
        c.put(x, y, ink(S_BODY, 2 + (x - cx) * 3 / (half + 1)));
  }
  fill_ellipse(c, cx + f.turn() / 2, h / 6, w / 7, h / 9, S_TRIM, 4);
  eyes(f, cx + f.turn() / 2, h / 6, 1);
  if (p == pose::ranged || p == pose::melee)
    muzzle_flash(c, cx + w / 3, h / 3, w / 6);
}

void robot(figure& f, pose p)
{
  canvas& c = f.c;
  const int w = f.w(), h = f.h(), cx = w / 2;
  // Treads, a box body and a dome.
  fill_rect(c, cx - w * 2 / 5, h - h / 6, cx + w * 2 / 5, h, S_DARK, 4);
  for (int x = cx - w * 2 / 5; x < cx + w * 2 / 5; x += 4)
    fill_rect(c, x, h - h / 6, x + 2, h, S_DARK, 6);
  fill_rect(c, cx - w / 3, h / 3, cx + w / 3, h - h / 6, S_BODY, 3);
  fill_rect(c, cx - w / 3, h / 3, cx + w / 3, h / 3 + 3, S_BODY, 1);
  fill_ellipse(c, cx, h / 3, w / 4, h / 7, S_TRIM, 2);
  if (!f.back())
    fill_rect(c, cx - w / 6 + f.turn(), h / 3 - 3, cx + w / 6 + f.turn(), h / 3 + 1, S_GLOW, 0);
  // For a ranged attack the arm's end rises by h / 10, to the height where the flash is drawn.
  thick_line(c, cx + w / 3, h / 2, cx + w / 2 - 1, h / 2 - (p == pose::ranged ? h / 10 : 0), 2, S_DARK, 2);
  if (p == pose::ranged || p == pose::melee)
    muzzle_flash(c, w - 4, h / 2 - h / 10, w / 8);
}

void beast(figure& f, pose p)
{
  canvas& c = f.c;
  const int w = f.w(), h = f.h(), cx = w / 2;
  // The stride is multiplied by side below, so the feet move apart in step_a and together in
  // step_b. With w = 64 they stand 24 and 8 pixels from the centre, against 16 at rest.
  const int stride = p == pose::step_a ? w / 8 : p == pose::step_b ? -w / 8 : 0;
  for (int side : {-1, 1})
    thick_line(c, cx + side * w / 5, h * 3 / 5, cx + side * w / 4 + stride * side, h - 3, w / 10, S_TRIM, 4);
  // A hunched back and a big low head.
  fill_ellipse(c, cx, h / 2, w * 2 / 5, h / 4, S_BODY, 2);
  fill_ellipse(c, cx + f.turn(), h * 3 / 10, w / 4, h / 6, S_BODY, 1);
  eyes(f, cx + f.turn(), h * 3 / 10, std::max(1, w / 20));
  const int reach = p == pose::melee ? w / 2 - 2 : w * 2 / 5;
  for (int side : {-1, 1}) {
    thick_line(c, cx + side * w / 3, h * 2 / 5, cx + side * reach, h * 13 / 20, w / 14, S_BODY, 3);
    for (int k = -1; k <= 1; ++k)
      thick_line(c, cx + side * reach, h * 13 / 20, cx + side * (reach + 3), h * 13 / 20 + 5 + k, 0, S_FLASH, 1);
  }
  if (p == pose::ranged)
    muzzle_flash(c, cx + f.turn(), h * 2 / 5, w / 7);
}

void spider(figure& f, pose p)
{
  canvas& c = f.c;
  const int w = f.w(), h = f.h(), cx = w / 2, cy = h / 2;
  const int step = p == pose::step_a ? 2 : p == pose::step_b ? -2 : 0;
  for (int k = 0; k < 3; ++k)
    for (int side : {-1, 1}) {
      const int kx = cx + side * (w / 5 + k * w / 10);
      // The middle pair of legs moves against the outer two pairs. The body is painted afterwards
      // and covers the point where all legs meet.
      thick_line(c, cx, cy, kx, cy - h / 4 + (k % 2 ? step : -step), 1, S_TRIM, 3);
      thick_line(c, kx, cy - h / 4, kx + side * 3, h - 2, 1, S_TRIM, 4);
    }
  fill_ellipse(c, cx, cy, w / 4, h / 4, S_BODY, 2);
  if (!f.back())
    fill_ellipse(c, cx + f.turn() / 2, cy - 1, 2, 2, S_GLOW, 0, false);
  if (p == pose::melee || p == pose::ranged)
    muzzle_flash(c, cx, cy, w / 8);
}

void tank(figure& f, pose p)
{
  canvas& c = f.c;
  const int w = f.w(), h = f.h(), cx = w / 2;
  fill_ellipse(c, cx, h / 2, w * 9 / 20, h / 3, S_BODY, 3);
  fill_rect(c, cx - w * 2 / 5, h / 2, cx + w * 2 / 5, h / 2 + h / 8, S_DARK, 3);
  for (int side : {-1, 1})
    fill_rect(c, cx + side * w / 3 - w / 12, h / 4, cx + side * w / 3 + w / 12, h / 2, S_TRIM, 2);
  if (!f.back())
    fill_rect(c, cx - w / 8 + f.turn(), h * 3 / 8, cx + w / 8 + f.turn(), h * 3 / 8 + 3, S_GLOW, 0);
  // Jets below.
  for (int side : {-1, 1})
    fill_ellipse(c, cx + side * w / 4, h - h / 8, w / 12, h / 12, S_FLASH, 2);
  if (p == pose::ranged || p == pose::melee)
    for (int side : {-1, 1})
      muzzle_flash(c, cx + side * w / 3, h / 4, w / 10);
}

// Only the humanoid uses the stage. No painter treats pose::hit or pose::stand specially, so both
// give the plain standing figure.
void paint(figure& f, pose p, int stage)
{
  switch (f.look.body) {
    case body_kind::humanoid:
      humanoid(f, p, stage);
      break;
    case body_kind::floater:
      floater(f, p);
      break;
    case body_kind::cloaked:
      cloaked(f, p);
      break;
    case body_kind::robot:
      robot(f, p);
      break;
    case body_kind::beast:
      beast(f, p);
      break;
    case body_kind::spider:
      spider(f, p);
      break;
    case body_kind::tank:
      tank(f, p);
      break;
  }
}

// The standing figure squashed toward the floor: stage of stages.
canvas fallen(const canvas& standing, int stage, int stages)
{
  canvas out(standing.width, standing.height);
  const int h = standing.height;
  // At the last stage about a quarter of the height remains: h = 64 keeps 16 rows at stage 5 of 5,
  // and 64 - 48 / 5 = 55 at stage 1. The floor of 2 keeps the divisions by keep valid.
  const int keep = std::max(2, h - (h * 3 / 4) * stage / std::max(1, stages));
  const int lean = standing.width / 3 * stage / std::max(1, stages);
  for (int y = 0; y < keep; ++y)
    for (int x = 0; x < standing.width; ++x) {
      const uint8 v = standing.at(x, y * h / keep);
      // Copying only drawn pixels leaves the background of the new canvas alone. The sideways
      // shift is greatest at the top row and shrinks to nearly nothing at the feet, so the figure
      // leans over while its base stays on the floor.
      if (v)
        out.put(x + lean * (keep - y) / keep, h - keep + y, v);
    }
  return out;
}

} // namespace

// Dying and dead figures are always painted from view 0, whatever view is asked for; the other
// poses honour it.
canvas creature(const creature_look& look, int view, pose p, int stage)
{
  canvas c(look.width, look.height);
  figure f{c, look, view};
  switch (p) {
    case pose::dying: {
      canvas standing(look.width, look.height);
      figure s{standing, look, 0};
      paint(s, pose::hit, 0);
      // Stages count from 0, so stage 4 is squashed exactly as far as the dead pose and the last
      // frame leads into the corpse without a jump.
      c = fallen(standing, stage + 1, 5);
      // Blood or sparks spreading.
      for (int k = 0; k < 4 + stage * 3; ++k)
        fill_ellipse(c, int(hash(uint32(stage), uint32(k)) % uint32(look.width)),
                     look.height - 1 - int(hash(uint32(k), uint32(stage), 7) % uint32(look.height / 3 + 1)), 1, 1,
                     S_BLOOD, 1, false);
      return c;
    }
    case pose::dead: {
      canvas standing(look.width, look.height);
      figure s{standing, look, 0};
      paint(s, pose::stand, 0);
      c = fallen(standing, 5, 5);
      fill_ellipse(c, look.width / 2, look.height - 3, look.width * 2 / 5, 2, S_BLOOD, 3, false);
      return c;
    }
    case pose::hit:
      paint(f, pose::stand, 0);
      // The blots gather within four pixels of the chest in both directions. The view feeds the
      // hash, so each view has its own pattern.
      for (int k = 0; k < 10; ++k)
        fill_ellipse(c, look.width / 2 + int(hash(uint32(view), uint32(k)) % 9) - 4,
                     look.height / 3 + int(hash(uint32(k), uint32(view), 3) % 9) - 4, 2, 2, S_BLOOD, 0, false);
      return c;
    case pose::teleport: {
      // The figure dissolving into bright bands.
      paint(f, pose::stand, 0);
      for (int y = 0; y < look.height; ++y)
        if ((y + stage * 3) % (6 - std::min(stage, 4)) == 0)
          for (int x = 0; x < look.width; ++x)
            if (c.at(x, y))
              c.put(x, y, ink(S_FLASH, 0));
      return c;
    }
    default:
      paint(f, p, stage);
      return c;
  }
}

canvas item(int kind, int variant)
{
  canvas c(32, 32);
  // Five hues are cycled, so items of one kind whose variants differ by 5 look alike.
  const int hue = variant % 5 == 0 ? S_BODY : variant % 5 == 1 ? S_TRIM : variant % 5 == 2 ? S_GLOW : variant % 5 == 3 ? S_BLOOD : S_DARK;
  switch (kind) {
    case 0: // a weapon lying down
      fill_rect(c, 4, 14, 26, 20, S_DARK, 2);
      fill_rect(c, 8, 20, 13, 28, S_DARK, 3);
      fill_rect(c, 18, 12, 28, 15, hue, 1);
      break;
    case 1: // ammunition: a box with a band
      fill_rect(c, 7, 12, 25, 29, hue, 2);
      fill_rect(c, 7, 12, 25, 14, hue, 0);
      fill_rect(c, 7, 19, 25, 22, S_FLASH, 2);
      break;
    case 2: // a powerup: a glowing orb
      fill_ellipse(c, 16, 16, 11, 11, S_GLOW, 1);
      fill_ellipse(c, 16, 16, 6, 6, hue, 0);
      break;
    case 4: // a ball
      fill_ellipse(c, 16, 22, 8, 8, hue, 1);
      break;
    default: // a key, chip or other thing
      fill_rect(c, 9, 10, 23, 28, S_TRIM, 2);
      for (int k = 0; k < 4; ++k)
        fill_rect(c, 11 + k * 3, 13, 12 + k * 3, 25, hue, 0);
      break;
  }
  return c;
}

canvas projectile(int variant, int frame)
{
  canvas c(16, 16);
  const int hue = variant % 4 == 0 ? S_FLASH : variant % 4 == 1 ? S_GLOW : variant % 4 == 2 ? S_TRIM : S_BODY;
  // The radius alternates between 5 and 6 from frame to frame, which makes the projectile pulse.
  fill_ellipse(c, 8, 8, 5 + frame % 2, 5 + frame % 2, hue, 2);
  fill_ellipse(c, 8, 8, 2, 2, S_FLASH, 0, false);
  return c;
}

canvas effect(int variant, int frame, int frames)
{
  canvas c(48, 48);
  const int hue = variant % 6 == 0 ? S_BODY : variant % 6 == 1 ? S_TRIM : variant % 6 == 2 ? S_GLOW
                : variant % 6 == 3 ? S_FLASH : variant % 6 == 4 ? S_BLOOD : S_DARK;
  // Keeps the divisions below valid when frames is 0.
  const int n = std::max(1, frames);
  // A ragged cloud that grows and fades, white hot at first.
  const int r = 5 + frame * 17 / n;
  const int fade = frame * 5 / n;
  for (int y = 24 - r; y <= 24 + r; ++y)
    for (int x = 24 - r; x <= 24 + r; ++x) {
      const int d2 = (x - 24) * (x - 24) + (y - 24) * (y - 24);
      if (d2 > r * r)
        continue;
      const int edge = d2 * 100 / (r * r); // 0 at the centre, 100 at the rim
      // Rows are below 48, so frame * 64 gives each frame its own noise and the ragged edge
      // changes as the cloud grows.
      const int noise = int(hash(uint32(variant), uint32(x), uint32(y + frame * 64)) % 100);
      // The cloud is solid while edge is 35 or less and thins outward; at the rim, where edge is
      // 100, about 65 pixels in 100 are dropped.
      if (noise < edge - 35)
        continue;
      const int core = frame < n / 2 && edge < 20 ? S_FLASH : hue;
      c.put(x, y, ink(core, fade + edge / 30));
    }
  // Sparks thrown out beyond it.
  for (int k = 0; k < 10; ++k) {
    // The angle does not depend on the frame, so each spark keeps its direction and flies straight
    // out as r grows. The farthest may leave the canvas and are clipped.
    const int a = int(hash(uint32(variant), uint32(k)) % 256);
    const int d = r + 2 + int(hash(uint32(k), uint32(variant), 5) % 4);
    c.put(24 + wave(a + 64) * d / 64, 24 + wave(a) * d / 64, ink(hue, fade));
  }
  return c;
}

// The flags are tested in order: broken wins over hanging, and hanging over solid. The variant
// chooses among shapes only for solid and free-standing pieces.
canvas scenery(int variant, bool hanging, bool solid, bool broken)
{
  canvas c(32, 64);
  const int hue = variant % 3 == 0 ? S_BODY : variant % 3 == 1 ? S_TRIM : S_GLOW;
  if (broken) {
    for (int k = 0; k < 6; ++k)
      fill_rect(c, 4 + k * 4, 56 - int(hash(uint32(variant), uint32(k)) % 6), 8 + k * 4, 64, S_DARK, 2 + k % 3);
    return c;
  }
  if (hanging) {
    // A lamp on a chain from the top.
    thick_line(c, 16, 0, 16, 30, 0, S_DARK, 2);
    fill_ellipse(c, 16, 36, 10, 7, S_DARK, 2);
    fill_ellipse(c, 16, 42, 6, 4, S_FLASH, 0, false);
    return c;
  }
  if (solid) {
    if (variant % 2) {
      // A column.
      fill_rect(c, 8, 4, 24, 60, hue, 2);
      fill_rect(c, 4, 0, 28, 6, hue, 1);
      fill_rect(c, 4, 58, 28, 64, hue, 4);
    } else {
      // A crate.
      fill_rect(c, 2, 32, 30, 64, S_TRIM, 3);
      thick_line(c, 2, 32, 29, 63, 0, S_TRIM, 6);
      thick_line(c, 29, 32, 2, 63, 0, S_TRIM, 6);
    }
    return c;
  }
  switch (variant % 4) {
    case 0: // a plant
      for (int k = 0; k < 5; ++k)
        thick_line(c, 16, 63, 4 + k * 6, 30 + int(hash(uint32(variant), uint32(k)) % 16), 1, S_GLOW, 2 + k % 2);
      break;
    case 1: // a standing lamp
      fill_rect(c, 14, 20, 18, 64, S_DARK, 3);
      fill_ellipse(c, 16, 16, 8, 8, S_FLASH, 0);
      break;
    case 2: // rubble
      for (int k = 0; k < 5; ++k)
        fill_ellipse(c, 6 + k * 5, 58 - k % 2 * 3, 5, 4, S_DARK, 2 + k % 3);
      break;
    default: // a pipe stub with a glowing top
      fill_rect(c, 10, 36, 22, 64, hue, 3);
      fill_ellipse(c, 16, 36, 6, 3, S_GLOW, 0);
      break;
  }
  return c;
}

canvas shell_casing(int frame)
{
  canvas c(8, 8);
  // The casing lies flat in odd frames and stands upright in even ones, so playing them in turn
  // makes it tumble.
  if (frame % 2)
    fill_rect(c, 2, 3, 7, 5, S_FLASH, 2);
  else
    fill_rect(c, 3, 1, 5, 7, S_FLASH, 2);
  return c;
}

canvas shimmer(int frame)
{
  canvas c(32, 48);
  for (int k = 0; k < 30; ++k) {
    // The frame feeds both hashes, so the thirty glints jump to new places in every frame.
    const int x = int(hash(uint32(frame), uint32(k)) % 32), y = int(hash(uint32(k), uint32(frame), 1) % 48);
    c.put(x, y, ink(S_FLASH, 0));
    c.put(x, y + 1, ink(S_GLOW, 1));
  }
  return c;
}

// State 1 adds the flash, state 2 lowers the weapon and state 3 adds a pulsing glow; other states
// show it at rest.
canvas weapon_in_hand(int weapon, int state, int frame)
{
  canvas c(96, 72);
  // Lowered while reloading.
  const int drop = state == 2 ? (frame == 0 || frame == 3 ? 12 : 30) : 0;
  const int hue = weapon % 3 == 0 ? S_DARK : weapon % 3 == 1 ? S_TRIM : S_BODY;
  // A hand and a barrel pointing up the screen.
  fill_ellipse(c, 60, 62 + drop, 14, 10, S_BODY, 2);
  fill_rect(c, 40, 24 + drop, 56 + weapon % 4 * 2, 68 + drop, hue, 2);
  fill_rect(c, 44, 8 + drop, 52, 26 + drop, hue, 1);
  fill_rect(c, 40, 24 + drop, 56, 27 + drop, hue, 0);
  if (state == 3)
    fill_ellipse(c, 48, 40 + drop, 6, 6, S_GLOW, frame % 2);
  // The flash sits at the top of the barrel and shrinks from radius 8 to 5 over the first two
  // frames. Its position needs no drop, which is 0 in this state.
  if (state == 1 && frame < 2)
    muzzle_flash(c, 48, 8, 8 - frame * 3);
  return c;
}

} // namespace art
} // namespace scenario
