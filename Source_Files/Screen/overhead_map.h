// The overhead map.
#ifndef CORVANE_OVERHEAD_MAP_H
#define CORVANE_OVERHEAD_MAP_H

class XML_ElementParser;

// The "overhead_map" element for the configuration tree.
XML_ElementParser* overhead_map_parser_tree();

// Declared ahead of its module.
#include "world.h"
enum { _rendering_checkpoint_map = 1, _rendering_game_map = 2 };
// What to draw: the mode, the scale (1..4), the world point at the centre
// and where it lies on the drawing area.
struct overhead_map_data {
  int16 mode;
  int16 scale;
  world_point2d origin;
  int16 origin_polygon_index;
  int16 half_width, half_height;
  int16 width, height;
  int16 top, left;
};
void render_overhead_map(overhead_map_data* data);
// Clears or sets every automap bit when the automap mode asks it; each frame.
void apply_automap_mode();

#endif
