// The frame driver: the view of the current frame and the renderer's
// per-level buffers.
#ifndef CORVANE_RENDER_H
#define CORVANE_RENDER_H

#include <vector>

#include "cstypes.h"
#include "world.h"

// The view of the current frame. One instance, made by the screen, lives as
// long as the program.
struct world_view_state {
  float field_of_view;        // degrees, horizontal
  float target_field_of_view; // what the field of view eases toward
  int16 reference_width;      // twice screen_height
  int16 screen_width, screen_height;
  int16 horizontal_scale, vertical_scale;
  int16 half_screen_width, half_screen_height;
  int16 world_to_screen_x, world_to_screen_y;
  int16 pitch_shift;
  angle cone_angle, vertical_cone_angle;
  world_point2d left_edge, right_edge;
  world_point2d left_edge_direction, right_edge_direction; // (cosine, sine)
  world_point2d top_edge, bottom_edge;
  int16 ticks_elapsed;
  uint32 tick_count;
  int16 origin_polygon_index;
  angle yaw, pitch;
  world_coord3d origin;
  _fixed carried_light_intensity;
  int16 shading_mode; // 0 normal, 1 infravision
  int16 effect;       // -1 none, 0 fold in, 1 fold out, 2 camera jolt
  int16 effect_phase;
  int16 normal_world_to_screen_x, normal_world_to_screen_y;
  bool overhead_map_active;
  int16 overhead_map_scale;
  bool under_liquid;
  int16 liquid_index;
  bool terminal_mode_active;
  bool weapons_in_hand_shown;
  bool tunnel_vision_active;
  angle landscape_yaw;
};

enum {
  _render_effect_none = -1,
  _render_effect_fold_in = 0,
  _render_effect_fold_out = 1,
  _render_effect_camera_jolt = 2
};

// Rasterizer transfer modes.
enum {
  _tinted_transfer = 0,
  _solid_transfer = 1, // not drawn
  _big_landscaped_transfer = 2,
  _textured_transfer = 3,
  _static_transfer = 5
};

extern world_view_state* world_view;

// One word per map index (endpoint, line, side and polygon share it), cleared
// every frame.
extern std::vector<uint16> render_flags;

struct textured_polygon;
struct textured_rectangle;
struct bitmap_record;

void prepare_view_frame(world_view_state* view);
// A frame of the world, in its steps.  The screen takes them one by one,
// since a terminal or the overhead map can take the world's place.
// First what every frame does to the view before anything is drawn: the
// field of view, the view effect, the edges, the camera off a vertex, the
// liquid at the camera and the render flags cleared.
void begin_world_view(world_view_state* view);
// Builds the visibility tree of a begun view; it marks on the automap what
// the view sees.
void build_world_visibility(world_view_state* view);
// Sorts, places the objects and rasterizes the built view, then the weapons
// in hand.
void rasterize_world_view(world_view_state* view, bitmap_record* destination);
// The three steps at once.
void draw_world_view(world_view_state* view, bitmap_record* destination);
void begin_view_effect(world_view_state* view, int16 effect);
void instantiate_rectangle_transfer_mode(const world_view_state* view, textured_rectangle* rectangle,
                                         int16 transfer_mode, _fixed transfer_phase);
void instantiate_polygon_transfer_mode(const world_view_state* view, textured_polygon* polygon,
                                       int16 transfer_mode, bool horizontal);

// Steps of the frame, open to tests.
// The effect's phase moved on by the ticks elapsed and the projection it gives.
void update_view_effect(world_view_state* view);
// The cone's edges and the pitch's shift of the horizon.
void update_view_edges(world_view_state* view);
// A camera standing on a vertex of its polygon moves one unit inside.
void nudge_camera_off_vertex(world_view_state* view);
// The two screen coordinates of one axis of a weapon in hand.
void position_sprite_axis(int16 scale, int16 extent, int16 mode, _fixed position, bool flip, int16 low, int16 high,
                          int16& low_out, int16& high_out);

// The texture mapper's scratch tables, once at start.
void allocate_texture_scratch();

// Sizes the per-level buffers from the counts of the map arrays just resized.
void size_render_buffers();

#endif
