// Stand-ins for the renderer: the shapes file and its collections' animation
// records, the collection requests, the per-level buffers, the view font,
// the chase camera, the crosshair and the root element parsers.
#include "ChaseCam.h"
#include "animated_textures.h"
#include "render.h"
#include "shapes.h"
#include "ViewControl.h"
#include "standin_hooks.h"
#include "accept_any_parser.h"
#include "FileHandler.h"
#include "standin_font.h"

shape_animation_data* (*standin_sequence_animation)(uint16) = nullptr;
void (*standin_collection_requested)(int16, bool) = nullptr;
void (*standin_render_buffers_sized)() = nullptr;
void (*standin_sequence_sounds)(int16, void (*)(int16)) = nullptr;
bool standin_chase_cam_active = false;

// Stands in for the chase camera: off unless a test turns it on.
bool chase_cam_on() { return standin_chase_cam_active; }

// Stands in for the chase-camera preference: not allowed unless a test says.
bool chase_cam_allowed() { return report_standin_call("chase_cam_allowed", {}, false) != 0; }

// Stands in for placing the chase camera afresh.
void chase_cam_request_reset() { report_standin_call("chase_cam_request_reset", {}); }

// Stands in for the chase camera's start of a game until it is built.
void chase_cam_start_level() { report_standin_call("chase_cam_start_level", {}); }

// Stands in for the field of view.
void set_fov_target_extra(bool extra) { report_standin_call("set_fov_target_extra", {extra}); }
void restore_default_fov() { report_standin_call("restore_default_fov", {}); }

// Stands in for the stripped form of a collection.
void request_collection_strip(int16 collection_code)
{
  report_standin_call("request_collection_strip", {collection_code});
}

// Stands in for the shapes' sequence look-up: no collection is loaded.
shape_animation_data* sequence_animation_info(uint16 shape)
{
  return standin_sequence_animation ? standin_sequence_animation(shape) : nullptr;
}

// Stands in for the renderer's collection requests: nothing loads.
void request_collection(int16 collection_code, bool load)
{
  if (collection_code != NONE && standin_collection_requested)
    standin_collection_requested(collection_code, load);
}

// Stands in for walking a collection's sequence sounds: none is loaded.
void for_each_sequence_sound(int16 collection_code, void (*function)(int16 sound_index))
{
  if (standin_sequence_sounds)
    standin_sequence_sounds(collection_code, function);
}

// Stands in for the renderer's per-level buffers: nothing to size yet.
void size_render_buffers()
{
  if (standin_render_buffers_sized)
    standin_render_buffers_sized();
}

// The renderer's root element parsers accept their content silently until they are built.
XML_ElementParser* infravision_parser_tree()
{
  static XML_AcceptAnyParser parser("infravision");
  return &parser;
}

XML_ElementParser* animated_textures_parser()
{
  static XML_AcceptAnyParser parser("animated_textures");
  return &parser;
}

XML_ElementParser* get_view_parser()
{
  static XML_AcceptAnyParser parser("view");
  return &parser;
}

XML_ElementParser* get_landscapes_parser()
{
  static XML_AcceptAnyParser parser("landscapes");
  return &parser;
}

// Stands in for the texture mapper's scratch tables: nothing draws yet.
void allocate_texture_scratch() {}

// Stands in for loading the marked collections: there is no shapes file yet.
void load_needed_collections(bool) { report_standin_call("load_needed_collections", {}); }

// Stands in for the animated textures' tick: there are none yet.
void step_all_animated_textures() { report_standin_call("step_all_animated_textures", {}); }

// Stands in for the chase camera's tick.
void chase_cam_tick() { report_standin_call("chase_cam_tick", {}); }

// Stand in for the overhead map's zoom, the chase camera and the crosshair.
bool zoom_overhead_map_out() { return standin_says("zoom_overhead_map_out"); }
bool zoom_overhead_map_in() { return standin_says("zoom_overhead_map_in"); }
void chase_cam_switch_sides() { standin_says("chase_cam_switch_sides"); }
void chase_cam_set_active(bool on) { standin_says("chase_cam_set_active", {on}); }
void crosshair_set_active(bool on) { standin_says("crosshair_set_active", {on}); }
bool crosshair_active() { return false; }

// Stand in for the shapes file: nothing is loaded.
void unload_all_collections() { standin_says("unload_all_collections"); }

// Stand in for the start-up of this subsystem until it is built.
void initialize_shape_handler() { standin_says("initialize_shape_handler"); }

// Stands in for the view font: one of fixed-width glyphs.
const sdl_font_info* get_view_font(uint16& style)
{
  static const sdl_font_info font = {32, 126, 7};
  style = 0;
  return &font;
}

// Stands in for the shapes file's headers: reported, nothing is read.
void read_collection_headers(FileSpecifier& file) { report_standin_call("read_collection_headers", {}, 0, file.get_path()); }
