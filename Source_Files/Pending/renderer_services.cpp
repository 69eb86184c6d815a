// Stand-ins for the renderer: the per-level buffers, the view font,
// the chase camera, the crosshair and the root element parsers.
#include "ChaseCam.h"
#include "animated_textures.h"
#include "render.h"
#include "ViewControl.h"
#include "standin_hooks.h"
#include "accept_any_parser.h"
#include "FileHandler.h"
#include "standin_font.h"

void (*standin_render_buffers_sized)() = nullptr;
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

// Stands in for the renderer's per-level buffers: nothing to size yet.
void size_render_buffers()
{
  if (standin_render_buffers_sized)
    standin_render_buffers_sized();
}

// The renderer's root element parsers accept their content silently until they are built.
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

// Stands in for the view font: one of fixed-width glyphs.
const sdl_font_info* get_view_font(uint16& style)
{
  static const sdl_font_info font = {32, 126, 7};
  style = 0;
  return &font;
}
