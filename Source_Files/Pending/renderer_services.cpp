// Stand-ins for the renderer: the texture mapper's tables, the overhead map's
// zoom and the sprites' transfer modes.
#include "Rasterizer.h"
#include "render.h"
#include "standin_hooks.h"

// Stands in for the texture mapper's scratch tables: nothing draws yet.
void allocate_texture_scratch() {}

// Stand in for the overhead map's zoom.
bool zoom_overhead_map_out() { return standin_says("zoom_overhead_map_out"); }
bool zoom_overhead_map_in() { return standin_says("zoom_overhead_map_in"); }

// Stands in for the frame driver's transfer modes: every sprite textured.
void instantiate_rectangle_transfer_mode(const world_view_state*, textured_rectangle* rectangle, int16, _fixed)
{
  rectangle->transfer_mode = _textured_transfer;
}
