#include "terminal_pictures.h"

namespace scenario {

std::vector<uint8> wad_picture_record(int16 width, int16 height, picture_pixel (*paint)(int x, int y))
{
  std::vector<uint8> out;
  const int16 head[5] = {0, 0, height, width, 16};
  for (int16 value : head) {
    out.push_back(uint8(uint16(value) >> 8));
    out.push_back(uint8(value));
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const picture_pixel p = paint(x, y);
      const uint16 pixel = uint16(((p.red & 31) << 10) | ((p.green & 31) << 5) | (p.blue & 31));
      out.push_back(uint8(pixel >> 8));
      out.push_back(uint8(pixel));
    }
  return out;
}

namespace {

// Twelve by six cells of the level's grid, twenty pixels a cell.
picture_pixel foundry_plan(int x, int y)
{
  const int cell_x = x / 20, cell_y = y / 20;
  const bool grid = x % 20 == 0 || y % 20 == 0;
  const bool border = x < 2 || y < 2 || x >= 238 || y >= 118;
  if (border)
    return {0, 31, 0};
  // The lava trench at cells 2..4 across, 4..6 down; the hot plates beside.
  if (cell_y >= 4 && cell_x >= 2 && cell_x < 4)
    return grid ? picture_pixel{31, 12, 0} : picture_pixel{24, 6, 0};
  if (cell_y >= 4 && cell_x >= 4 && cell_x < 6)
    return grid ? picture_pixel{20, 20, 0} : picture_pixel{12, 10, 0};
  // The foundry (0..8 across), the courtyard beyond, a wall between.
  if (cell_x == 8 && x % 20 < 3 && cell_y != 2)
    return {0, 28, 0};
  if (grid)
    return {0, 12, 0};
  return cell_x < 8 ? picture_pixel{0, 4, 2} : picture_pixel{2, 6, 4};
}

} // namespace

std::vector<uint8> foundry_plan_picture() { return wad_picture_record(240, 120, foundry_plan); }

} // namespace scenario
