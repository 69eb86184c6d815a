// Stand-ins for the renderer: the overhead map's zoom and the transfer modes.
#include "Rasterizer.h"
#include "render.h"
#include "standin_hooks.h"

// Stand in for the overhead map's zoom.
bool zoom_overhead_map_out() { return standin_says("zoom_overhead_map_out"); }
bool zoom_overhead_map_in() { return standin_says("zoom_overhead_map_in"); }

// Stands in for the frame driver's transfer modes: every sprite textured.
void instantiate_rectangle_transfer_mode(const world_view_state*, textured_rectangle* rectangle, int16, _fixed)
{
  rectangle->transfer_mode = _textured_transfer;
}

// Stands in for the frame driver's transfer modes: every surface textured.
void instantiate_polygon_transfer_mode(const world_view_state*, textured_polygon* polygon, int16, bool)
{
  polygon->transfer_mode = _textured_transfer;
  polygon->transfer_data = 0;
}
