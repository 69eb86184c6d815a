// The overhead map.
#ifndef CORVANE_OVERHEAD_MAP_H
#define CORVANE_OVERHEAD_MAP_H

#include "cstypes.h"
#include "world.h"

class XML_ElementParser;

// Drawing modes.
enum { _rendering_checkpoint_map = 1, _rendering_game_map = 2 };

const int16 OVERHEAD_MAP_MINIMUM_SCALE = 1;
const int16 OVERHEAD_MAP_MAXIMUM_SCALE = 4;

// A drawing request: the world point origin is shown at (half_width,
// half_height); endpoints within 0..width and 0..height count as on screen.
struct overhead_map_data {
  int16 mode;
  int16 scale;
  world_point2d origin;
  int16 origin_polygon_index; // the checkpoint's polygon
  int16 half_width, half_height;
  int16 width, height;
  int16 top, left; // not used
};

// Draws the map into the world surface (the drawing surface).
void render_overhead_map(const overhead_map_data* data);

// The "overhead_map" element for the configuration tree.
XML_ElementParser* overhead_map_parser_tree();

// Clears or sets every automap bit when the automap mode asks it; each frame.
void apply_automap_mode();

// Declared ahead of its module.
bool zoom_overhead_map_out();
bool zoom_overhead_map_in();

#endif
