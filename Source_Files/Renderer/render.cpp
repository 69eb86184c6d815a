// The frame driver: projection constants, view effects, transfer modes and
// the stages of one frame.
#include "render.h"

#include <cmath>

#include <algorithm>
#include <cstring>

#include "Rasterizer.h"
#include "ViewControl.h"
#include "csalerts.h"
#include "lightsource.h"
#include "map.h"
#include "map_geometry.h"
#include "media.h"
#include "render_buffers.h"
#include "render_counters.h"
#include "shapes.h"
#include "vertex_index.h"
#include "weapons.h"


// Turns the state of one view into a drawn frame. prepare_view_frame fills the view with
// projection constants, which are recomputed only when their inputs change. begin_world_view then
// applies the running effect, derives the cone's edges, settles the camera and clears the render
// flags. After that the visibility tree is built, and the shared stage objects sort it, place the
// objects and rasterize the result, with the weapons drawn last over the world. The stages pass
// data through the view and through those global objects, so each step relies on the earlier ones
// having run for the same view. The transfer mode functions adjust a single rectangle or polygon
// just before it is drawn.
world_view_state* world_view = nullptr;

namespace {

const double PI = 3.14159265358979323846;
const char* const SOURCE_NAME = "render";

// The mask wraps negative and oversized angles into the table, so callers can add or subtract
// angles freely. It works only while NUMBER_OF_ANGLES is a power of two.
inline int16 sine_of(int32 theta) { return sine_table[theta & (NUMBER_OF_ANGLES - 1)]; }
inline int16 cosine_of(int32 theta) { return cosine_table[theta & (NUMBER_OF_ANGLES - 1)]; }

int sign_of(int32 value) { return (value > 0) - (value < 0); }

} // namespace

namespace {

// The projection constants of a field of view and a view size.
struct view_projection {
  int16 half_screen_width, half_screen_height;
  angle cone_angle, vertical_cone_angle;
  int16 world_to_screen_x, world_to_screen_y;
};

// Reads nothing beyond the inputs held in projection_key. A new input used here must also be added
// to that key, or a stale projection would be reused.
view_projection projection_of(const world_view_state* view)
{
  view_projection p;
  // Counted: each arithmetic operation and library function on doubles.
  RENDER_COUNT(double_operations, 18);
  double half_angle = double(view->field_of_view) * PI / 180.0 * 0.5;
  // Unless the horizontal field of view is fixed, the angle belongs to the reference width and is
  // narrowed or widened to the real one through its sine. For 80 degrees, width 640 and reference
  // 960, s is 640 * 0.643 / 960 = 0.429, so the half angle goes from 40 to about 25.4 degrees.
  if (!fov_fixes_horizontal() && view->reference_width > 0) {
    RENDER_COUNT(double_operations, 4);
    double s = double(view->screen_width) * std::sin(half_angle) / double(view->reference_width);
    // A view much wider than the reference can push s above 1, where asin has no result, so it is
    // held at 1.
    half_angle = std::asin(s > 1.0 ? 1.0 : s);
  }
  p.half_screen_width = int16(view->screen_width / 2);
  p.half_screen_height = int16(view->screen_height / 2);
  // Adding 1 before the cast cuts the fraction off leaves the stored angle slightly wider than the
  // exact one, so rounding cannot trim the cone.
  p.cone_angle = angle(int32(half_angle * NUMBER_OF_ANGLES / PI + 1.0));

  // A field of view of 0 would project to infinity: the scale stops at what
  // 16 bits hold.
  const double tangent = std::tan(half_angle);
  // The scale is the distance at which half the view's width fills half the cone. A half width of
  // 320 at a half angle of 45 degrees gives 320, and a tangent of 0 skips the division and keeps
  // the limit.
  double d = 32767.0;
  if (tangent > 0.0 && p.half_screen_width / tangent < d)
    d = p.half_screen_width / tangent;
  // A scale of 0 counts as 1, which keeps the divisions below defined.
  const int16 horizontal_scale = view->horizontal_scale ? view->horizontal_scale : 1;
  const int16 vertical_scale = view->vertical_scale ? view->vertical_scale : 1;
  p.world_to_screen_x = int16(int32(d / horizontal_scale + 0.5));
  p.world_to_screen_y = int16(int32(d / vertical_scale + 0.5));
  // Works back from the same distance d, so the vertical angle follows from the horizontal one and
  // the view's height. It therefore has to come after d is settled.
  p.vertical_cone_angle =
      angle(int32(std::atan(double(p.half_screen_height) * vertical_scale / d) * NUMBER_OF_ANGLES / PI + 1.0));
  return p;
}

// What the projection was made from: the field of view by its bits, so that
// equal inputs give the same constants without a floating-point operation
// (the handheld has no FPU, and the view changes only while the field of
// view eases or the view is resized).
struct projection_key {
  uint32 field_of_view_bits;
  bool fixes_horizontal;
  int16 reference_width, screen_width, screen_height, horizontal_scale, vertical_scale;

  bool operator==(const projection_key& o) const
  {
    // Compared field by field because the struct may contain padding, whose bytes have no defined
    // value.
    return field_of_view_bits == o.field_of_view_bits && fixes_horizontal == o.fixes_horizontal &&
           reference_width == o.reference_width && screen_width == o.screen_width &&
           screen_height == o.screen_height && horizontal_scale == o.horizontal_scale &&
           vertical_scale == o.vertical_scale;
  }
};

projection_key key_of(const world_view_state* view)
{
  projection_key k;
  // Copies the float's bits without converting it, which needs field_of_view to be as wide as a
  // uint32.
  std::memcpy(&k.field_of_view_bits, &view->field_of_view, sizeof k.field_of_view_bits);
  k.fixes_horizontal = fov_fixes_horizontal();
  k.reference_width = view->reference_width;
  k.screen_width = view->screen_width;
  k.screen_height = view->screen_height;
  k.horizontal_scale = view->horizontal_scale;
  k.vertical_scale = view->vertical_scale;
  return k;
}

// Needed for the first call, when last_projection_key describes no real projection and must not be
// matched against. Only one projection is remembered, so views of different sizes drawn in turn
// would each be computed anew.
bool last_projection_made = false;
projection_key last_projection_key;
view_projection last_projection;

} // namespace

// The sizes, scales, field of view and yaw must be set in the view before this call. It also puts
// the normal scales back into world_to_screen_x and world_to_screen_y, so an effect has to be
// applied after it.
void prepare_view_frame(world_view_state* view)
{
  const projection_key key = key_of(view);
  if (!last_projection_made || !(key == last_projection_key)) {
    last_projection = projection_of(view);
    last_projection_key = key;
    last_projection_made = true;
  }
  const view_projection& p = last_projection;
  view->half_screen_width = p.half_screen_width;
  view->half_screen_height = p.half_screen_height;
  view->cone_angle = p.cone_angle;
  view->landscape_yaw = angle(view->yaw - view->cone_angle);
  view->world_to_screen_x = view->normal_world_to_screen_x = p.world_to_screen_x;
  view->world_to_screen_y = view->normal_world_to_screen_y = p.world_to_screen_y;
  view->vertical_cone_angle = p.vertical_cone_angle;

  // The y parts of these edges depend only on the width and are set here alone. update_view_edges
  // later rewrites the x parts, once an effect may have changed the scale.
  view->left_edge.x = view->world_to_screen_x;
  view->left_edge.y = int16(-view->half_screen_width);
  view->right_edge.x = int16(-view->world_to_screen_x);
  view->right_edge.y = int16(-view->half_screen_width);
}

void begin_view_effect(world_view_state* view, int16 effect)
{
  view->effect = effect;
  // A phase of -1 means not yet stepped: the first update turns it into 0 instead of adding the
  // elapsed ticks, so the effect starts from its beginning even after a long frame.
  view->effect_phase = -1;
}

namespace {

void restore_normal_projection(world_view_state* view)
{
  view->world_to_screen_x = view->normal_world_to_screen_x;
  view->world_to_screen_y = view->normal_world_to_screen_y;
}

void note_liquid_at_camera(world_view_state* view)
{
  // Cleared first, so each early return means dry. liquid_index keeps its old value on those
  // returns and is also set when the camera is above the surface, so it says nothing about being
  // submerged.
  view->under_liquid = false;
  const polygon_data* polygon = polygon_data_at(view->origin_polygon_index);
  if (!polygon || polygon->media_index == NONE)
    return;
  const media_data* liquid = media_data_at(size_t(uint16(polygon->media_index)));
  if (!liquid)
    return;
  view->under_liquid = view->origin.z <= liquid->height;
  view->liquid_index = polygon->media_index;
}

} // namespace

// Always starts from the normal scales and not from last frame's result, so the distortion does
// not build up from frame to frame. prepare_view_frame must have set those normal scales.
void update_view_effect(world_view_state* view)
{
  if (view->effect == _render_effect_none) {
    restore_normal_projection(view);
    return;
  }
  view->effect_phase = view->effect_phase == -1 ? 0 : int16(view->effect_phase + view->ticks_elapsed);
  int32 duration = 0;
  switch (view->effect) {
  case _render_effect_fold_in:
  case _render_effect_fold_out:
    duration = 15;
    break;
  case _render_effect_camera_jolt:
    duration = 30;
    break;
  default:
    assertion_failure(SOURCE_NAME, 586, "Assertion failed: false");
  }
  const int32 phase = view->effect_phase;
  // The phase equal to the duration is still drawn. The effect ends on the first update past it,
  // which restores the projection in that same frame.
  if (phase > duration) {
    view->effect = _render_effect_none;
    restore_normal_projection(view);
    return;
  }
  const int32 n = view->normal_world_to_screen_x;
  const int32 m = view->normal_world_to_screen_y;
  switch (view->effect) {
  case _render_effect_fold_in:
  case _render_effect_fold_out: {
    // k runs from 15 to 0 when folding in and from 0 to 15 when folding out, so one is the other
    // played backwards.
    const int32 k = view->effect == _render_effect_fold_in ? duration - phase : phase;
    RENDER_COUNT(divisions, 2);
    // At k = 15 the width scale is five times normal and the height scale a sixth of it. With n
    // and m both 320 that gives 1600 and 320 - 4800 / 18 = 54, a wide flat strip; at k = 0 both
    // are back at 320.
    view->world_to_screen_x = int16(n + (4 * k * n) / duration);
    view->world_to_screen_y = int16(m - (k * m) / (duration + duration / 4));
    break;
  }
  case _render_effect_camera_jolt: {
    // A jolt begun while a fold was running would otherwise keep the fold's stretched scales.
    restore_normal_projection(view);
    // The offset fades with the phase: a goes from 85 to 43 over 30 ticks, which moves each axis
    // by 42 units at first and 21 at the end. It is added to view->origin itself, so offsets add
    // up unless the origin is set anew for each frame.
    const int32 a = 85 - (42 * phase) / 30;
    world_coord3d moved = view->origin;
    moved.x = world_distance(moved.x + (a >> 1));
    moved.y = world_distance(moved.y + (a >> 1));
    moved.z = world_distance(moved.z + (a >> 1));
    const world_point2d from = {view->origin.x, view->origin.y};
    const world_point2d to = {moved.x, moved.y};
    // The shifted camera is kept only if the step crosses no line of its polygon, since
    // origin_polygon_index is not updated here and must still hold the camera.
    if (exit_line_of_polygon(view->origin_polygon_index, from, to) == NONE)
      view->origin = moved;
    break;
  }
  }
}

// Acts only on an exact match in x and y. The vectors to the two neighbouring vertices are added
// and only the signs of the sum are used: with the camera at (0, 0) and neighbours at (1024, 0)
// and (0, 1024) it moves to (1, 1).
void nudge_camera_off_vertex(world_view_state* view)
{
  const polygon_data* polygon = polygon_data_at(view->origin_polygon_index);
  if (!polygon)
    return;
  const int count = polygon_vertex_count(polygon);
  for (int i = 0; i < count; ++i) {
    const endpoint_data* vertex = endpoint_data_at(polygon->endpoint_indexes[i]);
    if (!vertex || vertex->vertex.x != view->origin.x || vertex->vertex.y != view->origin.y)
      continue;
    const endpoint_data* previous = endpoint_data_at(polygon->endpoint_indexes[previous_vertex(i, count)]);
    const endpoint_data* next = endpoint_data_at(polygon->endpoint_indexes[next_vertex(i, count)]);
    if (!previous || !next)
      return;
    const int32 dx = int32(previous->vertex.x - vertex->vertex.x) + int32(next->vertex.x - vertex->vertex.x);
    const int32 dy = int32(previous->vertex.y - vertex->vertex.y) + int32(next->vertex.y - vertex->vertex.y);
    view->origin.x = world_distance(view->origin.x + sign_of(dx));
    view->origin.y = world_distance(view->origin.y + sign_of(dy));
    return;
  }
}

// Must run after update_view_effect, because the edges and the pitch shift are taken from the
// scales that the effect may have changed.
void update_view_edges(world_view_state* view)
{
  view->left_edge.x = view->world_to_screen_x;
  view->right_edge.x = int16(-view->world_to_screen_x);
  const int16 cosine = cosine_of(view->pitch);
  // This is the vertical scale times the tangent of the pitch, in pixels: a scale of 320 at 45
  // degrees shifts by about 320. A cosine of 0 has no tangent, so the shift is then 0.
  view->pitch_shift = cosine ? int16(int32(view->world_to_screen_y) * sine_of(view->pitch) / cosine) : 0;
  RENDER_COUNT(divisions, cosine ? 1 : 0);
  const int32 left = view->yaw - view->cone_angle;
  const int32 right = view->yaw + view->cone_angle;
  view->left_edge_direction = {cosine_of(left), sine_of(left)};
  view->right_edge_direction = {cosine_of(right), sine_of(right)};
  // The shift moves both edges in opposite senses. With a half height of 240 and a shift of 40,
  // the y parts are -280 at the top and -200 at the bottom.
  view->top_edge = {int16(-view->world_to_screen_y), int16(-(view->half_screen_height + view->pitch_shift))};
  view->bottom_edge = {view->world_to_screen_y, int16(view->pitch_shift - view->half_screen_height)};
}

// Overwrites the rectangle's mode and, where the mode needs them, its data and shading tables. x0,
// x1 and xc must already be set, since modes 13 and 14 narrow the rectangle around xc.
void instantiate_rectangle_transfer_mode(const world_view_state* view, textured_rectangle* rectangle,
                                         int16 transfer_mode, _fixed transfer_phase)
{
  switch (transfer_mode) {
  case 2:
  case 3:
    if (view->shading_mode == 1) {
      rectangle->transfer_mode = _textured_transfer;
    } else {
      rectangle->transfer_mode = _tinted_transfer;
      // The tint replaces the shading tables the caller chose for the bitmap, so this call has to
      // come after they are stored.
      rectangle->shading_tables = global_shading_table();
      rectangle->transfer_data = transfer_mode == 2 ? 15 : 24;
    }
    break;
  case 7:
    rectangle->transfer_mode = _static_transfer;
    rectangle->transfer_data = 0;
    break;
  case 8:
    rectangle->transfer_mode = _static_transfer;
    rectangle->transfer_data = int16(0x8000);
    break;
  case 11:
    rectangle->transfer_mode = _static_transfer;
    rectangle->transfer_data = int16(transfer_phase);
    break;
  case 12:
    rectangle->transfer_mode = _static_transfer;
    rectangle->transfer_data = int16(int32(sine_of(transfer_phase >> 7)) * 24 + 0x8000);
    break;
  case 13:
  case 14: {
    // Mode 13 runs the phase backwards from 0x10000 and mode 14 runs it forwards, so the same code
    // closes a sprite or opens it.
    const uint32 phase = transfer_mode == 13 ? uint32(0x10000 - transfer_phase) : uint32(transfer_phase);
    if (!static_effect_setting()) {
      rectangle->transfer_mode = _textured_transfer;
      break;
    }
    const int32 centre = rectangle->xc;
    // Each side moves towards the centre by the phase's share of its distance less one pixel. With
    // x0 = 100, centre 200, x1 = 300 and phase 0x8000, both move by 99 / 2 = 49, giving 149 and
    // 251. At the full phase 0x10000 they stop at 199 and 201, one pixel short of the centre.
    rectangle->x0 = int16(rectangle->x0 + int32((uint32(centre - rectangle->x0 - 1) * phase) >> 16));
    rectangle->x1 = int16(rectangle->x1 - int32((uint32(rectangle->x1 - centre - 1) * phase) >> 16));
    rectangle->transfer_mode = _static_transfer;
    rectangle->transfer_data = int16(phase >> 1);
    break;
  }
  default:
    rectangle->transfer_mode = _textured_transfer;
    break;
  }
}

namespace {

// A triangle wave from -16 to 15.
int32 wobble_of(uint32 t)
{
  // One wave takes 64 steps: t = 0 gives -16, 31 gives 15, 32 gives 16 and 63 gives -15.
  const int32 w = int32(t % 64);
  return w > 31 ? 48 - w : w - 16;
}

} // namespace

// Animates a surface by shifting its texture origin or bending its vector, working from the tick
// count alone, so nothing is stored between frames. The polygon must arrive with fresh origin and
// vector values, because the changes are added to them.
void instantiate_polygon_transfer_mode(const world_view_state* view, textured_polygon* polygon, int16 transfer_mode,
                                       bool horizontal)
{
  uint32 t = uint16(view->tick_count);
  polygon->transfer_mode = _textured_transfer;
  const int32 vx = polygon->vector_x, vy = polygon->vector_y;
  int32 length = integer_sqrt(uint32(vx * vx + vy * vy));
  // A wall vector of length 0 would otherwise divide by zero below.
  if (length == 0)
    length = 1;
  switch (transfer_mode) {
  case 6:
    // Mode 6 is mode 5 run through its wave 15 times as fast.
    t = (15 * t) % 65536;
    [[fallthrough]];
  case 4:
  case 5: {
    const int32 w = wobble_of(t);
    if (horizontal) {
      polygon->origin_z += w;
    } else if (transfer_mode == 4) {
      RENDER_COUNT(divisions, 2);
      // Dividing by the length makes w a distance along the wall: with vector (300, 400), length
      // 500 and w = 10, the origin moves by (6, 8).
      polygon->origin_x += w * vx / length;
      polygon->origin_y += w * vy / length;
    } else {
      polygon->vector_x = int16(polygon->vector_x + w);
      polygon->vector_y = int16(polygon->vector_y + w);
    }
    break;
  }
  case 7:
    polygon->transfer_mode = _static_transfer;
    polygon->transfer_data = 0;
    break;
  case 10:
    polygon->transfer_mode = _solid_transfer;
    break;
  case 9:
    polygon->transfer_mode = _big_landscaped_transfer;
    break;
  case 15:
  case 16:
  case 17:
  case 18:
  case 19:
  case 20: {
    if (transfer_mode == 16 || transfer_mode == 18 || transfer_mode == 20)
      t *= 2;
    int32 dx = 0, dy = 0;
    if (transfer_mode == 15 || transfer_mode == 16) {
      // The slide goes 4 units a tick from 0 to 1020 and then restarts, so it repeats every 256
      // ticks, or every 128 in the doubled modes.
      dx = int32((4 * t) & 0x3FC);
    } else if (transfer_mode == 17 || transfer_mode == 18) {
      dy = int32((4 * t) & 0x3FC);
    } else {
      const int32 l = int32(t % 5120), r = int32(t % 3072);
      // A full wave and two half-strength ones, quartered, keep the drift within about half the
      // cosine table's peak.
      dx = (cosine_of(l) + (cosine_of(2 * l) >> 1) + (cosine_of(5 * l) >> 1)) >> 2;
      dy = (sine_of(r) + (sine_of(2 * r) >> 1) + (sine_of(3 * r) >> 1)) >> 2;
    }
    if (horizontal) {
      polygon->origin_x += dx;
      polygon->origin_y += dy;
    } else {
      RENDER_COUNT(divisions, 2);
      // On a wall, dx runs along the wall's own vector and dy becomes height, so the same motion
      // fits a wall facing any way.
      polygon->origin_x += dx * vx / length;
      polygon->origin_y += dx * vy / length;
      polygon->origin_z -= dy;
    }
    break;
  }
  default:
    break;
  }
}

// position is a 16.16 fraction and scale is the number of pixels for 1024 shape units. Mode 0
// slides the image in from the low side, mode 2 from the high side, and mode 1 puts the shape's
// origin at that fraction of extent. With scale 480, a shape from -100 to 100 and position 0x8000,
// mode 0 gives high 46 and low -47, so about half the image shows.
void position_sprite_axis(int16 scale, int16 extent, int16 mode, _fixed position, bool flip, int16 low, int16 high,
                          int16& low_out, int16& high_out)
{
  int32 lo = low, hi = high;
  // Mirroring negates both ends and swaps them, so low stays below high: -20 to 60 becomes -60 to
  // 20.
  if (flip) {
    const int32 swapped = lo;
    lo = -hi;
    hi = -swapped;
  }
  const int32 d = int16((position * (hi - lo)) >> 16);
  switch (mode) {
  case 0:
    high_out = int16((scale * d) >> 10);
    low_out = int16(high_out - ((scale * (hi - lo)) >> 10));
    break;
  case 1: {
    const int32 m = (int32(extent) * position) >> 16;
    low_out = int16(m + ((scale * lo) >> 10));
    high_out = int16(m + ((scale * hi) >> 10));
    break;
  }
  case 2:
    low_out = int16(extent - ((scale * d) >> 10));
    high_out = int16(low_out + ((scale * (hi - lo)) >> 10));
    break;
  default:
    assertion_failure(SOURCE_NAME, 960, "Assertion failed: false");
  }
}

namespace {

// One weapon or casing image over the view.
void draw_weapon_in_hand(world_view_state* view, RasterizerClass& rasterizer, const weapon_view_data& data)
{
  const low_level_shape_record* shape = low_level_shape_or_none(data.collection, data.frame);
  if (!shape)
    return;
  // The shape's own mirror bit and the requested flip cancel each other when both are set.
  const bool flip_horizontal = bool(data.flip_horizontal) != bool(shape->flags & _X_MIRRORED_BIT);
  const bool flip_vertical = bool(data.flip_vertical) != bool(shape->flags & _Y_MIRRORED_BIT);
  textured_rectangle rectangle = {};
  // The screen height is the scale for both axes, which keeps the image's proportions on a view of
  // any width.
  position_sprite_axis(view->screen_height, view->screen_width, data.horizontal_positioning_mode,
                       data.horizontal_position, flip_horizontal, shape->world_left, shape->world_right,
                       rectangle.x0, rectangle.x1);
  // World heights grow upwards and screen rows downwards, so top and bottom are negated to give an
  // ordered pair of rows.
  position_sprite_axis(view->screen_height, view->screen_height, data.vertical_positioning_mode,
                       data.vertical_position, flip_vertical, int16(-shape->world_top), int16(-shape->world_bottom),
                       rectangle.y0, rectangle.y1);
  bitmap_record* bitmap = nullptr;
  void* shading_tables = nullptr;
  shape_bitmap_and_shading(data.collection, data.frame, &bitmap, &shading_tables, view->shading_mode);
  if (!bitmap)
    return;
  rectangle.texture = bitmap;
  rectangle.shading_tables = shading_tables;
  rectangle.flags = view->shading_mode == _shading_infravision ? _SHADELESS_BIT : 0;
  rectangle.clip_left = 0;
  rectangle.clip_right = view->screen_width;
  rectangle.clip_top = 0;
  rectangle.clip_bottom = view->screen_height;
  rectangle.depth = 0;
  const polygon_data* origin_polygon = polygon_data_at(view->origin_polygon_index);
  const _fixed floor_light =
      origin_polygon ? current_light_intensity(size_t(uint16(origin_polygon->floor_lightsource_index))) : 0;
  // The weapon takes the light of the floor under the camera but never goes darker than its
  // shape's minimum.
  rectangle.ambient_shade = std::max(floor_light, shape->minimum_light_intensity);
  rectangle.flip_horizontal = flip_horizontal;
  rectangle.flip_vertical = flip_vertical;
  // Computed from the final edges and before the transfer mode, which may narrow the rectangle
  // around it.
  rectangle.xc = int16((rectangle.x0 + rectangle.x1) >> 1);
  instantiate_rectangle_transfer_mode(view, &rectangle, data.transfer_mode, data.transfer_phase);
  RENDER_COUNT(primitives, 1);
  rasterizer.draw_rectangle(rectangle);
}

} // namespace

// The order matters: the effect changes the scales that the edges read, and a jolt may move the
// camera onto a vertex, so the nudge follows it. The eased field of view only reaches the
// projection at the next prepare_view_frame.
void begin_world_view(world_view_state* view)
{
  adjust_field_of_view(view->field_of_view, view->target_field_of_view);
  update_view_effect(view);
  update_view_edges(view);
  nudge_camera_off_vertex(view);
  note_liquid_at_camera(view);
  std::fill(render_flags.begin(), render_flags.end(), uint16(0));
}

void build_world_visibility(world_view_state* view)
{
  render_visibility_tree.view = view;
  render_visibility_tree.build_visibility_tree();
}

void rasterize_world_view(world_view_state* view, bitmap_record* destination)
{
  // The stage objects are shared globals that keep the view of the last frame, so each is given
  // this one before it runs. Objects are placed after the sort because the placer works with the
  // sorter's result.
  render_polygon_sorter.view = view;
  render_polygon_sorter.sort_render_tree();
  render_object_placer.view = view;
  render_object_placer.place_visible_objects();

  RasterizerClass& rasterizer = software_rasterizer;
  rasterizer.destination = destination;
  rasterizer.attach_view(view);
  rasterizer.start_frame();
  render_node_rasterizer.view = view;
  render_node_rasterizer.RasPtr = &rasterizer;
  render_node_rasterizer.rasterize_sorted_nodes();
  RENDER_COUNT(nodes, render_visibility_tree.nodes.size());
  RENDER_COUNT(sorted_nodes, render_polygon_sorter.SortedNodes.size());
  RENDER_COUNT(windows, render_visibility_tree.clipping_windows.size());
  RENDER_COUNT(render_objects, render_object_placer.RenderObjects.size());

  if (view->weapons_in_hand_shown) {
    // Weapons follow the whole world pass and so cover it, but must be drawn before finish_frame.
    rasterizer.prepare_foreground();
    weapon_view_data data;
    int16 count = 0; // the world steps it past each image it hands over
    while (weapon_in_hand_view_data(count, data))
      draw_weapon_in_hand(view, rasterizer, data);
  }
  rasterizer.finish_frame();
}

// Does not prepare the projection, so prepare_view_frame has to be called for this view first.
void draw_world_view(world_view_state* view, bitmap_record* destination)
{
  begin_world_view(view);
  build_world_visibility(view);
  rasterize_world_view(view, destination);
}
