// Filled polygons and lines: scan conversion, clipping to the surface and
// to the drawing limit, and pen widths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing_pictures.h"
#include "screen_drawing.h"
#include "world.h"

using drawfx::picture_of;
using drawfx::scratch_surface;
typedef std::vector<std::string> rows;

namespace {

class PolygonDrawing : public testing::Test {
protected:
  void TearDown() override { limit_drawing_to_rect(-1, -1, -1, -1); }

  rows fill(std::vector<world_point2d> points, int w = 8, int h = 6)
  {
    scratch_surface s(w, h);
    fill_polygon(s.surface, points.data(), int(points.size()), 1);
    return picture_of(s.surface);
  }
  rows line(world_point2d a, world_point2d b, int pen = 1, int w = 8, int h = 6, int depth = 8, uint32 ink = 1)
  {
    scratch_surface s(w, h, depth);
    draw_line(s.surface, &a, &b, ink, pen);
    return picture_of(s.surface, ink);
  }
  static int count(const rows& picture)
  {
    int n = 0;
    for (const std::string& r : picture)
      for (char c : r)
        n += c == '#';
    return n;
  }
};

} // namespace

TEST_F(PolygonDrawing, SpansFromTheLeftEdgeToTheRightBothInclusive)
{
  const rows square = {
      "........", "..####..", "..####..", "..####..", "........", "........",
  };
  EXPECT_EQ(square, fill({{2, 1}, {5, 1}, {5, 3}, {2, 3}}));
  EXPECT_EQ(square, fill({{2, 3}, {5, 3}, {5, 1}, {2, 1}})) << "either winding";

  // Row 0 meets both edges at one x: no span.
  const rows triangle = {
      "........", "##......", "###.....", "####....", "#####...", "........",
  };
  EXPECT_EQ(triangle, fill({{0, 0}, {4, 4}, {0, 4}}));

  // A single point, a vertical line and a horizontal line have no span
  // that differs; nothing is drawn.
  const rows empty(6, "........");
  EXPECT_EQ(empty, fill({{3, 3}}));
  EXPECT_EQ(empty, fill({{3, 0}, {3, 5}, {3, 2}}));
  EXPECT_EQ(empty, fill({{0, 2}, {7, 2}}));
  EXPECT_EQ(empty, fill({}));
}

TEST_F(PolygonDrawing, PolygonsAreClippedToTheSurfaceAndTheLimit)
{
  const rows empty(6, "........");
  EXPECT_EQ(empty, fill({{-10, -10}, {-2, -10}, {-2, -1}})) << "wholly outside";
  EXPECT_EQ(empty, fill({{20, 0}, {30, 0}, {30, 5}, {20, 5}})) << "wholly outside";

  // Half outside on every side: what remains fills the surface.
  const rows full(6, "########");
  EXPECT_EQ(full, fill({{-20, -20}, {30000, -20}, {30000, 30000}, {-20, 30000}}));
  EXPECT_EQ(full, fill({{-32768, -32768}, {32767, -32768}, {32767, 32767}, {-32768, 32767}}));

  // Inside the limit, its right and bottom outside.
  limit_drawing_to_rect(1, 2, 4, 6);
  const rows limited = {
      "........", "..####..", "..####..", "..####..", "........", "........",
  };
  EXPECT_EQ(limited, fill({{-20, -20}, {30000, -20}, {30000, 30000}, {-20, 30000}}));
  // A limit past the surface is held to the surface.
  limit_drawing_to_rect(-10, -10, 3000, 3000);
  EXPECT_EQ(full, fill({{-20, -20}, {30000, -20}, {30000, 30000}, {-20, 30000}}));
}

TEST_F(PolygonDrawing, StorageFromABiggerPolygonDoesNotLeakIntoTheNext)
{
  // Many vertices on a tall surface, then a smaller polygon on a short one:
  // the working storage only grows, and what it held before does not leak
  // into a new polygon.
  std::vector<world_point2d> many;
  for (int i = 0; i < 64; ++i)
    many.push_back({int16(i < 32 ? i : 63 - i), int16(i < 32 ? 0 : 99)});
  scratch_surface tall(40, 100);
  fill_polygon(tall.surface, many.data(), int(many.size()), 1);
  const rows square = {
      "........", "..####..", "..####..", "..####..", "........", "........",
  };
  EXPECT_EQ(square, fill({{2, 1}, {5, 1}, {5, 3}, {2, 3}}));
}

TEST_F(PolygonDrawing, OnePixelLines)
{
  rows point(6, "........");
  point[5][5] = '#';
  EXPECT_EQ(point, line({5, 5}, {5, 5})) << "one point, one pixel";

  const rows flat = {"........", ".######.", "........", "........", "........", "........"};
  EXPECT_EQ(flat, line({1, 1}, {6, 1}));
  EXPECT_EQ(flat, line({6, 1}, {1, 1}));
  const rows upright = {"........", "...#....", "...#....", "...#....", "...#....", "........"};
  EXPECT_EQ(upright, line({3, 4}, {3, 1}));

  // x-major: one pixel a column; y-major: one pixel a row; both end points
  // drawn, in each direction and at each depth.
  const rows diagonal = {"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#.."};
  const struct {
    int depth;
    uint32 ink;
  } depths[] = {{8, 3}, {16, 0x07E0}, {32, 0x123456}};
  for (const auto& d : depths) {
    EXPECT_EQ(diagonal, line({0, 0}, {5, 5}, 1, 8, 6, d.depth, d.ink)) << d.depth;
    EXPECT_EQ(diagonal, line({5, 5}, {0, 0}, 1, 8, 6, d.depth, d.ink)) << d.depth;
  }
  const rows shallow = {"##......", "..##....", "....##..", "......#.", "........", "........"};
  EXPECT_EQ(shallow, line({0, 0}, {6, 3}));
  EXPECT_EQ(shallow, line({6, 3}, {0, 0}));
  const rows back = {"......##", "....##..", "..##....", ".#......", "........", "........"};
  EXPECT_EQ(back, line({7, 0}, {1, 3}));
  const rows steep = {"#.......", "#.......", ".#......", ".#......", "..#.....", "........"};
  EXPECT_EQ(steep, line({0, 0}, {2, 4}));
  EXPECT_EQ(5, count(steep));
  // The step truncates: a slope that does not divide evenly falls short of
  // the far end's row by the last fraction.
  const rows uneven = {"###.....", "...##...", ".....###", "........", "........", "........"};
  EXPECT_EQ(uneven, line({0, 0}, {7, 3}));
}

TEST_F(PolygonDrawing, LinesAreCutAtTheLimit)
{
  const rows empty(6, "........");
  limit_drawing_to_rect(1, 2, 5, 6);
  EXPECT_EQ(empty, line({0, 0}, {1, 5})) << "both ends left of the limit";
  EXPECT_EQ(empty, line({-100, 2}, {-3, 4}));
  EXPECT_EQ(empty, line({3, 5}, {5, 5})) << "on the limit's bottom, which lies outside";

  // Across the whole limit: only columns 2 to 5 of row 2.
  const rows across = {"........", "........", "..####..", "........", "........", "........"};
  EXPECT_EQ(across, line({-100, 2}, {100, 2}));
  const rows down = {"........", "...#....", "...#....", "...#....", "...#....", "........"};
  EXPECT_EQ(down, line({3, -50}, {3, 50}));

  // Far ends everywhere: nothing leaves the limit.
  limit_drawing_to_rect(-1, 0, 0, 0);
  const world_point2d far[] = {{-32768, -32768}, {32767, 32767}, {-32768, 32767}, {32767, -32768}, {4, 3}, {0, 0}};
  for (const world_point2d& a : far)
    for (const world_point2d& b : far) {
      for (int pen : {1, 3}) {
        scratch_surface s(8, 6);
        draw_line(s.surface, &a, &b, 1, pen);
      }
    }
}

TEST_F(PolygonDrawing, WidePensSweepASquare)
{
  // Width 2, h = 1: the square of each end reaches one pixel up and left
  // and none down and right.
  const rows dot = {"........", "........", "..##....", "..##....", "........", "........"};
  EXPECT_EQ(dot, line({3, 3}, {3, 3}, 2));
  const rows bar = {"........", "........", "..######", "..######", "........", "........"};
  EXPECT_EQ(bar, line({3, 3}, {7, 3}, 2));
  EXPECT_EQ(bar, line({7, 3}, {3, 3}, 2));

  // Width 3 along a diagonal, both ways round: the swept hexagon.
  const rows wide = {"###.....", "####....", "#####...", ".#####..", "..####..", "...###.."};
  EXPECT_EQ(wide, line({1, 1}, {4, 4}, 3));
  EXPECT_EQ(wide, line({4, 4}, {1, 1}, 3));
  const rows other = {".....###", "....####", "...#####", "..#####.", "..####..", "..###..."};
  EXPECT_EQ(other, line({6, 1}, {3, 4}, 3));
}
