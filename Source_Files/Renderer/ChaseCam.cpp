// The chase camera.
#include "ChaseCam.h"

#include <cmath>

#include "map.h"
#include "map_geometry.h"
#include "network.h"
#include "player.h"
#include "preference_records.h"

namespace {

// What the camera carries from one tick to the next. The spring has no stored velocity: it works
// from previous and second_previous, the places of the last two ticks.
struct chase_cam_state_data {
  world_coord3d position;
  int16 polygon_index;
  angle yaw, pitch;
  world_coord3d previous, second_previous;
  bool reset_requested;
  bool active;
};

// Starts with a reset pending, so the first tick that runs places the camera directly instead of
// springing from the map's origin.
chase_cam_state_data chase_cam_state = {{0, 0, 0}, NONE, 0, 0, {0, 0, 0}, {0, 0, 0}, true, false};

bool permitted() { return net_allows_chase_cam(); }

bool valid_polygon(int16 polygon_index)
{
  return dynamic_world && polygon_index >= 0 && polygon_index < dynamic_world->polygon_count;
}

world_point2d flat(const world_coord3d& p)
{
  world_point2d q = {p.x, p.y};
  return q;
}

// Across the 16-bit wrap the ideal point lands on the map's edge instead of
// its far side.
void unwrap_coordinate(world_distance eye, world_distance& point)
{
  // For example, an eye at 32000 with a point 1000 further on gives 33000, which wraps to -32536;
  // that is below -16384, so the point becomes 32767.
  if (eye > 16382 && point < -16384)
    point = 32767;
  else if (eye < -16384 && point > 16382)
    point = -32768;
}

// Walks from the eye towards the point through the polygons.  Where a floor,
// a ceiling, a solid wall or an opening too low or too high stops it, the
// point becomes the stop when clipping; polygon_index ends as the last
// polygon reached.
void chase_cam_trace(bool clip, const world_coord3d& eye, world_coord3d& point, int16& polygon_index)
{
  // Without a valid starting polygon there is nothing to walk through, so the point and the index
  // stay as they came.
  if (!valid_polygon(polygon_index))
    return;
  unwrap_coordinate(eye.x, point.x);
  unwrap_coordinate(eye.y, point.y);

  world_coord3d stop = eye;
  bool stopped = false;
  polygon_walk walk(polygon_index, flat(eye), flat(point));
  for (;;) {
    const polygon_data* polygon = polygon_data_at(walk.polygon_index());
    world_coord3d at_height;
    // The sight line may dip below this floor only after it has left the polygon. The stop counts
    // only if the place where it meets the floor's height lies within this polygon (no exit line
    // on the way there); otherwise the walk goes on to the next line.
    if (point.z <= polygon->floor_height) {
      intersect_segment_with_height(polygon->floor_height, eye, point, at_height);
      if (exit_line_of_polygon(walk.polygon_index(), flat(eye), flat(at_height)) == NONE) {
        stop = at_height;
        stopped = true;
        break;
      }
    }
    if (point.z >= polygon->ceiling_height) {
      intersect_segment_with_height(polygon->ceiling_height, eye, point, at_height);
      if (exit_line_of_polygon(walk.polygon_index(), flat(eye), flat(at_height)) == NONE) {
        stop = at_height;
        stopped = true;
        break;
      }
    }
    const int16 line_index = walk.exit_line();
    if (line_index == NONE) {
      // A walk cut short by its bound ends as at a wall, at the last
      // crossing.
      stopped = walk.bounded();
      break;
    }
    const line_data* line = line_data_at(line_index);
    const world_point2d& e0 = endpoint_data_at(line->endpoint_indexes[0])->vertex;
    const world_point2d& e1 = endpoint_data_at(line->endpoint_indexes[1])->vertex;
    world_coord3d crossing;
    // Gives the height at which the sight line passes over this line, which the opening test below
    // needs. It is also kept as the stop in case the walk ends here.
    intersect_segment_with_line(e0, e1, eye, point, crossing);
    stop = crossing;
    const int16 across = polygon_across_line(walk.polygon_index(), line_index);
    if (across == NONE) {
      stopped = true;
      break;
    }
    const polygon_data* beyond = polygon_data_at(across);
    // Touching the floor or ceiling beyond exactly counts as blocked. The cross() call comes last
    // so that the walk stays in the near polygon when the opening is too low or too high.
    if (!(crossing.z > beyond->floor_height && crossing.z < beyond->ceiling_height) || !walk.cross(line_index)) {
      stopped = true;
      break;
    }
  }
  if (stopped && clip)
    point = stop;
  // Updated even without clipping, so an unclipped point beyond a wall gets the last polygon the
  // walk reached, not one that contains it.
  polygon_index = walk.polygon_index();
}

} // namespace

bool chase_cam_allowed() { return (get_chase_cam_settings()->flags & CHASE_CAM_FORBIDDEN) == 0; }

bool chase_cam_on() { return permitted() && chase_cam_allowed() && chase_cam_state.active; }

bool chase_cam_set_on(bool on)
{
  if (!permitted() || !chase_cam_allowed())
    return false;
  chase_cam_state.active = on;
  return on;
}

bool chase_cam_request_reset()
{
  if (!chase_cam_allowed() || !chase_cam_on())
    return false;
  chase_cam_state.reset_requested = true;
  return true;
}

void chase_cam_start_level()
{
  if (!chase_cam_allowed())
    return;
  chase_cam_request_reset();
  chase_cam_set_on((get_chase_cam_settings()->flags & CHASE_CAM_ON_AT_START) != 0);
}

// Negates the sideways offset in the settings and asks for no reset, so the spring carries the
// camera across over the following ticks.
void chase_cam_swap_side()
{
  if (!chase_cam_allowed() || !chase_cam_on())
    return;
  chase_cam_data* settings = get_chase_cam_settings();
  settings->rightward = int16(-settings->rightward);
}

bool chase_cam_where(world_coord3d& position, int16& polygon_index, angle& yaw, angle& pitch)
{
  if (!chase_cam_allowed() || !chase_cam_on())
    return false;
  position = chase_cam_state.position;
  polygon_index = chase_cam_state.polygon_index;
  yaw = chase_cam_state.yaw;
  pitch = chase_cam_state.pitch;
  return true;
}

// Works on offsets from the ideal: twice the damping times the previous offset, less (damping
// squared plus spring) times the older one. With damping 0.5, spring 0, ideal 100 and both earlier
// values 0, the result is 100 - 100 + 25 = 25; the next tick gives 100 - 75 + 25 = 50. With both
// factors 0 it lands on the ideal at once.
int16 chase_cam_spring(float damping, float spring, int16 ideal, int16 previous, int16 second_previous)
{
  const float x0 = float(ideal), x1 = float(previous), x2 = float(second_previous);
  const float v = x0 + 2.0f * damping * (x1 - x0) - (damping * damping + spring) * (x2 - x0);
  // The factors come from the preferences file: a value that is no number or
  // leaves 16 bits is held at the ideal or at the edge instead of reaching
  // an undefined conversion.
  if (std::isnan(v))
    return ideal;
  if (v >= 32767.0f)
    return 32767;
  if (v <= -32768.0f)
    return -32768;
  return int16(std::round(v));
}

void chase_cam_tick()
{
  if (!chase_cam_allowed() || !chase_cam_on() || !current_player)
    return;
  chase_cam_state_data& state = chase_cam_state;
  const chase_cam_data* settings = get_chase_cam_settings();
  const bool reset = state.reset_requested;
  const bool free = (settings->flags & CHASE_CAM_FREE) != 0;

  // The older value must be shifted first, or the previous one would overwrite it. A reset skips
  // this because it rewrites both at the end.
  if (!reset) {
    state.second_previous = state.previous;
    state.previous = state.position;
  }

  const world_coord3d eye = current_player->camera_location;
  const int16 eye_polygon = current_player->camera_polygon_index;
  state.yaw = current_player->facing;
  state.pitch = current_player->elevation;

  world_coord3d ideal = eye;
  // The negative distance moves the point backwards along the view direction, so looking up lowers
  // the camera and looking down raises it, before the upward offset is added.
  move_point3d(ideal, world_distance(-settings->behind), state.yaw, state.pitch);
  ideal.z = world_distance(ideal.z + settings->upward);
  world_point2d sideways = flat(ideal);
  move_point2d(sideways, settings->rightward, angle(NORMALIZE_ANGLE(state.yaw + QUARTER_CIRCLE)));
  ideal.x = sideways.x;
  ideal.y = sideways.y;

  if (!reset) {
    if (!free) {
      // A copy, because the trace overwrites the index it is given and the second trace must start
      // from the eye's polygon again. Clipping the ideal first keeps the spring from pulling
      // towards a place behind a wall.
      int16 polygon_index = eye_polygon;
      chase_cam_trace(true, eye, ideal, polygon_index);
    }
    state.position.x = chase_cam_spring(settings->damping, settings->spring, ideal.x, state.previous.x,
                                        state.second_previous.x);
    state.position.y = chase_cam_spring(settings->damping, settings->spring, ideal.y, state.previous.y,
                                        state.second_previous.y);
    state.position.z = chase_cam_spring(settings->damping, settings->spring, ideal.z, state.previous.z,
                                        state.second_previous.z);
  } else {
    state.position = ideal;
  }

  state.polygon_index = eye_polygon;
  // The spring can overshoot past a wall even when its ideal was clipped, so the result is traced
  // again from the eye. A free camera is traced too, without being moved, to find its polygon.
  chase_cam_trace(!free, eye, state.position, state.polygon_index);

  if (reset) {
    // Done after the clipping so that both earlier places equal the final one and the next tick's
    // spring starts at rest.
    state.previous = state.second_previous = state.position;
    state.reset_requested = false;
  }
}
