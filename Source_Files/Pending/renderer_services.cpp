// Stand-ins for the renderer: the overhead map's zoom, the infravision
// element, the transfer modes and the frames' bitmaps.
#include "Rasterizer.h"
#include "render.h"
#include "shapes.h"
#include "standin_hooks.h"
#include "accept_any_parser.h"

// The infravision element accepts its content silently until it is built.
XML_ElementParser* infravision_parser_tree()
{
  static XML_AcceptAnyParser parser("infravision");
  return &parser;
}

// Stand in for the overhead map's zoom.
bool zoom_overhead_map_out() { return standin_says("zoom_overhead_map_out"); }
bool zoom_overhead_map_in() { return standin_says("zoom_overhead_map_in"); }

// Stands in for the frame driver's transfer modes: every sprite textured.
void instantiate_rectangle_transfer_mode(const world_view_state*, textured_rectangle* rectangle, int16, _fixed)
{
  rectangle->transfer_mode = _textured_transfer;
}

// Stands in for the shapes file's look-up of a frame's bitmap and shading
// tables: the frame's bitmap, no tables.
void shape_bitmap_and_shading(int16 collection_code, int16 low_level_shape_index, bitmap_record** bitmap,
                              void** shading_tables, int16)
{
  const low_level_shape_record* shape = low_level_shape_or_none(collection_code, low_level_shape_index);
  *bitmap = shape ? collection_bitmap(int16(collection_code & 0x1F), shape->bitmap_index) : nullptr;
  if (shading_tables)
    *shading_tables = nullptr;
}

// Stands in for the frame driver's transfer modes: every surface textured.
void instantiate_polygon_transfer_mode(const world_view_state*, textured_polygon* polygon, int16, bool)
{
  polygon->transfer_mode = _textured_transfer;
  polygon->transfer_data = 0;
}

