// Stand-ins for the renderer: the per-level buffers, the texture mapper's
// tables, the overhead map's zoom and the infravision element.
#include "render.h"
#include "shapes.h"
#include "standin_hooks.h"
#include "accept_any_parser.h"

void (*standin_render_buffers_sized)() = nullptr;

// Stands in for the renderer's per-level buffers: nothing to size yet.
void size_render_buffers()
{
  if (standin_render_buffers_sized)
    standin_render_buffers_sized();
}

// The infravision element accepts its content silently until it is built.
XML_ElementParser* infravision_parser_tree()
{
  static XML_AcceptAnyParser parser("infravision");
  return &parser;
}

// Stands in for the texture mapper's scratch tables: nothing draws yet.
void allocate_texture_scratch() {}

// Stand in for the overhead map's zoom.
bool zoom_overhead_map_out() { return standin_says("zoom_overhead_map_out"); }
bool zoom_overhead_map_in() { return standin_says("zoom_overhead_map_in"); }
