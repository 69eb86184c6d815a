// The script's cameras and paths.  They live in fixed storage, so that the
// instructions that build them allocate nothing inside a world tick; a
// count past its room is cut to it, a negative one is refused.
#include "script_cameras.h"

#include <cstdlib>

#include "Logging.h"
#include "map.h"
#include "map_geometry.h"
#include "script_interpreter.h"
#include "script_state.h"
#include "world_services.h"

namespace {

// The instruction numbers under which install_camera_instructions registers the handlers below.
enum camera_opcode {
  _camera_move = 1,
  _camera_look = 2,
  _init_cameras = 33,
  _select_camera = 34,
  _set_camera_poly = 35,
  _set_camera_pos = 36,
  _set_camera_yp = 37,
  _activate_camera = 38,
  _use_camera = 39,
  _init_paths = 40,
  _new_path = 41,
  _dispose_path = 42,
  _select_path = 43,
  _set_path_move_speed = 44,
  _select_point = 45,
  _set_point_poly = 46,
  _set_point_pos = 47,
  _set_point_yp = 48,
  _start_camera_on_path = 49,
  _set_path_roll_speed = 50,
  _wait_for_path = 51
};

// Camera 0 holds the player's view as it was when the cameras were made, and selecting it means
// that no scripted camera is shown. A camera following a path keeps its own location; the moving
// view is path_view.
struct script_camera {
  world_coord3d location;
  int16 polygon;
  int16 yaw, pitch;
  int16 path;  // -1 none
  int16 point; // the point it heads for
};

struct path_point {
  world_coord3d location;
  int16 polygon;
  int16 yaw, pitch;
};

struct camera_path {
  path_point points[MAXIMUM_PATH_POINTS];
  int16 point_count; // 0: none (never made, or disposed)
  int16 move_speed;  // ticks per segment for the position
  int16 roll_speed;  // ticks per segment for the angles
  int16 last_point;
};

// Entries at or past the count are stale and must be reached through camera_at or path_at, which
// check it.
script_camera cameras[MAXIMUM_SCRIPT_CAMERAS];
int16 camera_count = 0; // 0: no camera array
camera_path paths[MAXIMUM_SCRIPT_PATHS];
int16 path_count = 0;
bool paths_exist = false;

int16 selected_camera = 0;
int16 selected_path = -1;
// Shared by two users: the instructions that edit a path's points, and the playback, which
// compares it with the camera's point to see whether a segment is over.
int16 selected_point = 0;

// The playback of the selected camera along its path, stepped by the ticks
// (the counts left are ticks).
bool camera_active = false;
// The moving view between two points, filled from point 0 when a path begins.
path_point path_view = {};
int16 move_frames_left = 0;
int16 roll_frames_left = 0;
// Sizes without a sign; step_towards picks the direction each tick.
int32 position_step[3] = {0, 0, 0};
float pitch_step = 0.0f;

// What the frames show until the next tick.
bool camera_shown = false;
scripted_view shown_view = {};

// ---- Operands ----

// Modes 0 and 1: the number, or the variable it names; any other mode 0.
float plain_or_variable(int16 mode, float value)
{
  if (mode == 0)
    return value;
  // The operand is itself a number that names the variable, so its fraction is dropped first.
  if (mode == 1)
    return get_script_variable(script_truncate(value));
  return 0.0f;
}

// Angles: modes 1 to 3 read through variables by their bits, any other
// mode takes the numbers.
int16 angle_mode(int16 mode) { return mode >= 1 && mode <= 3 ? mode : 0; }

// Degrees to the 512 units of a turn, kept to 9 bits.
int16 script_angle(float degrees) { return int16(script_truncate(degrees / 0.703125f) & 0x1FF); }

// World units to internal ones, kept to 16 bits.
world_distance script_distance(float units) { return world_distance(uint16(uint32(script_truncate(units * 1024.0f)))); }

world_coord3d script_location(int16 mode, float x, float y, float z)
{
  // The operand's position, 0 to 2, goes with the mode, so that each coordinate can be a number or
  // a variable. A value of 1.5 becomes 1536, and 64 wraps round to 0.
  return {script_distance(script_operand(mode, 0, x)), script_distance(script_operand(mode, 1, y)),
          script_distance(script_operand(mode, 2, z))};
}

// Holds a value at the limits instead of wrapping it: 70000 becomes 32767, so a large polygon
// number cannot turn into a small valid one.
int16 held_in_int16(int32 value) { return int16(value < INT16_MIN ? INT16_MIN : value > INT16_MAX ? INT16_MAX : value); }

// ---- What exists ----

script_camera* camera_at(int32 index) { return index >= 0 && index < camera_count ? &cameras[index] : nullptr; }

// Null for -1, the "none" value, as well as for an index past the count. A path returned may still
// have no points, so callers that play it check point_count.
camera_path* path_at(int32 index) { return paths_exist && index >= 0 && index < path_count ? &paths[index] : nullptr; }

// Looked up afresh on each use, because the path may have been disposed of, or made again with
// fewer points, since the point was selected.
path_point* selected_path_point()
{
  camera_path* path = path_at(selected_path);
  return path && selected_point >= 0 && selected_point < path->point_count ? &path->points[selected_point] : nullptr;
}

void refused_count(const char* instruction, int32 count)
{
  logNote("the script's %s with a count of %d is refused", instruction, int(count));
}

int32 capped_count(const char* instruction, int32 count, int32 room)
{
  if (count > room) {
    logNote("the script's %s with a count of %d is cut to %d", instruction, int(count), int(room));
    return room;
  }
  return count;
}

// ---- The instructions ----

void do_nothing(int32, int16, float, float, float) {}

void init_cameras(int32, int16 mode, float op1, float, float)
{
  // A second call does nothing until discard_script_cameras has set the count back to 0.
  if (camera_count > 0)
    return;
  const int32 n = script_round_down(plain_or_variable(mode, op1));
  if (n < 0) {
    refused_count("Init_Cameras", n);
    return;
  }
  // One more than asked for, as camera 0 is the player's view: a count of 3 makes cameras 0 to 3.
  // The cap leaves room for that one, so the sum stays within the array.
  camera_count = int16(capped_count("Init_Cameras", n, MAXIMUM_SCRIPT_CAMERAS - 1) + 1);
  for (int16 i = 0; i < camera_count; ++i)
    cameras[i] = script_camera();
  // Camera 0 takes the world's view at this moment and is not updated as the player moves.
  scripted_view now;
  services().read_world_view(now);
  cameras[0].location = now.location;
  cameras[0].polygon = now.polygon_index;
  cameras[0].yaw = now.yaw;
  cameras[0].pitch = now.pitch;
  cameras[0].path = -1;
  selected_camera = 0;
}

void select_camera(int32, int16 mode, float op1, float, float)
{
  const int32 index = script_round_down(plain_or_variable(mode, op1));
  if (script_camera* camera = camera_at(index)) {
    selected_camera = int16(index);
    // A fresh camera has path 0, which is a real path index, so it is set to none here. Selecting
    // a camera again also takes it off the path it was following.
    camera->path = -1;
  }
}

void set_camera_poly(int32, int16 mode, float op1, float, float)
{
  if (script_camera* camera = camera_at(selected_camera))
    camera->polygon = held_in_int16(script_round_down(plain_or_variable(mode, op1)));
}

void set_camera_pos(int32, int16 mode, float op1, float op2, float op3)
{
  if (script_camera* camera = camera_at(selected_camera))
    camera->location = script_location(mode, op1, op2, op3);
}

void set_camera_yp(int32, int16 mode, float op1, float op2, float)
{
  const int16 m = angle_mode(mode);
  if (script_camera* camera = camera_at(selected_camera)) {
    // A turn is 512 units, so 90 degrees becomes 128, and -90 becomes -128, which the 9-bit mask
    // turns into 384.
    camera->yaw = script_angle(script_operand(m, 0, op1));
    camera->pitch = script_angle(script_operand(m, 1, op2));
  }
}

// The flag holds until the next tick, when step_script_camera sets it again from what is selected.
void activate_camera(int32, int16, float, float, float) { camera_active = true; }

void use_camera(int32 opcode, int16 mode, float op1, float op2, float op3)
{
  select_camera(opcode, mode, op1, op2, op3);
  activate_camera(opcode, mode, op1, op2, op3);
}

void init_paths(int32, int16 mode, float op1, float, float)
{
  if (paths_exist)
    return;
  const int32 m = script_round_down(plain_or_variable(mode, op1));
  if (m < 0) {
    refused_count("Init_Paths", m);
    return;
  }
  path_count = int16(capped_count("Init_Paths", m, MAXIMUM_SCRIPT_PATHS));
  // The points themselves are not cleared here; new_path does that for those it brings into use.
  for (int16 i = 0; i < path_count; ++i) {
    paths[i].point_count = 0;
    paths[i].move_speed = 0;
    paths[i].roll_speed = 0;
    paths[i].last_point = 0;
  }
  // Set even for a count of 0, so a later Init_Paths is still ignored.
  paths_exist = true;
  selected_path = -1;
  selected_point = 0;
}

void new_path(int32, int16 mode, float op1, float op2, float)
{
  float p = 0.0f, k = 0.0f;
  // Any other mode leaves both numbers 0, which gives path index -1 and so no path.
  if (mode >= 0 && mode <= 3) {
    p = script_operand(mode, 0, op1);
    k = script_operand(mode, 1, op2);
  }
  // Scripts number paths from 1, the array from 0: path 1 is index 0.
  camera_path* path = path_at(script_round_down(p) - 1);
  // A path that has points must be disposed of before it can be made again, so its points are not
  // wiped by mistake.
  if (!path || path->point_count > 0)
    return;
  const int32 count = script_round_down(k);
  if (count <= 0) {
    if (count < 0)
      refused_count("New_Path", count);
    return;
  }
  path->point_count = int16(capped_count("New_Path", count, MAXIMUM_PATH_POINTS));
  for (int16 i = 0; i < path->point_count; ++i)
    path->points[i] = path_point();
  path->last_point = int16(path->point_count - 1);
}

void dispose_path(int32, int16 mode, float op1, float, float)
{
  // The speeds stay, so a path made again in this place keeps them. A camera still following it is
  // released by the next step_script_camera.
  if (camera_path* path = path_at(script_round_down(plain_or_variable(mode, op1)) - 1))
    path->point_count = 0;
}

void select_path(int32, int16 mode, float op1, float, float)
{
  const int32 index = script_round_down(plain_or_variable(mode, op1)) - 1;
  if (path_at(index))
    selected_path = int16(index);
}

// Ticks per segment; a negative count would keep a segment from ever
// ending, so it is refused.
void set_path_speed(int32 opcode, int16 mode, float op1, float, float)
{
  camera_path* path = path_at(selected_path);
  if (!path)
    return;
  const int32 ticks = script_truncate(plain_or_variable(mode, op1));
  if (ticks < 0) {
    logNote("the script's path speed of %d ticks is refused", int(ticks));
    return;
  }
  // Larger values are held at 32767, the most the tick counters can carry.
  const int16 held = int16(ticks > INT16_MAX ? INT16_MAX : ticks);
  // One handler serves both instructions, and the opcode tells which speed is meant.
  if (opcode == _set_path_move_speed)
    path->move_speed = held;
  else
    path->roll_speed = held;
}

void select_point(int32, int16 mode, float op1, float, float)
{
  const int32 index = script_round_down(plain_or_variable(mode, op1));
  camera_path* path = path_at(selected_path);
  // Checked against the selected path as it is now, so a path has to be made and selected before
  // its points.
  if (path && index >= 0 && index < path->point_count)
    selected_point = int16(index);
}

void set_point_poly(int32, int16 mode, float op1, float, float)
{
  if (path_point* point = selected_path_point())
    point->polygon = held_in_int16(script_round_down(plain_or_variable(mode, op1)));
}

void set_point_pos(int32, int16 mode, float op1, float op2, float op3)
{
  if (path_point* point = selected_path_point())
    point->location = script_location(mode, op1, op2, op3);
}

void set_point_yp(int32, int16 mode, float op1, float op2, float)
{
  const int16 m = angle_mode(mode);
  if (path_point* point = selected_path_point()) {
    point->yaw = script_angle(script_operand(m, 0, op1));
    point->pitch = script_angle(script_operand(m, 1, op2));
  }
}

void start_camera_on_path(int32, int16 mode, float op1, float, float)
{
  const int32 index = script_round_down(plain_or_variable(mode, op1)) - 1;
  script_camera* camera = camera_at(selected_camera);
  if (!camera || !path_at(index))
    return;
  camera->path = int16(index);
  // Both points are set to 0 because their being equal makes the next step begin a new segment,
  // whatever tick counts an earlier path left behind.
  camera->point = 0;
  selected_point = 0;
  camera_active = true;
}

void wait_for_path(int32, int16, float, float, float)
{
  if (script_exclusive_run())
    return;
  const script_camera* camera = camera_at(selected_camera);
  // Moving the pointer back by one makes the interpreter meet this instruction again, so the
  // script waits here. The wait ends when end_path clears the path and selects camera 0.
  if (camera && camera->path != -1)
    set_script_instruction_pointer(script_instruction_pointer() - 1);
}

// ---- The playback ----

bool polygon_exists(int16 polygon_index)
{
  return dynamic_world && polygon_index >= 0 && polygon_index < dynamic_world->polygon_count;
}

// The path is over, or has no points: the view goes back to the player.
void end_path(script_camera& camera)
{
  // Selecting camera 0 is what gives the view back, since chosen_camera then finds none; clearing
  // the path also lets a waiting script go on.
  selected_point = 0;
  camera_active = false;
  camera.path = -1;
  camera.point = 0;
  selected_camera = 0;
}

// Worked out in 32 bits, as the gap between -32768 and 32767 is 65535 and does not fit in 16.
int32 distance_between(world_distance a, world_distance b) { return std::abs(int32(a) - int32(b)); }

void start_segment(const camera_path& path, const path_point& target)
{
  move_frames_left = path.move_speed;
  roll_frames_left = path.roll_speed;
  // Measured from where the view is, not from the point just passed. The steps are whole numbers,
  // so 1000 units in 30 ticks gives 33 a tick and stops 10 short; starting here avoids a jump and
  // lets the next segment make up the rest.
  const world_distance from[3] = {path_view.location.x, path_view.location.y, path_view.location.z};
  const world_distance to[3] = {target.location.x, target.location.y, target.location.z};
  for (int i = 0; i < 3; ++i)
    position_step[i] = path.move_speed > 0 ? distance_between(to[i], from[i]) / path.move_speed : 0;
  pitch_step = 0.0f;
  // With a speed of 0 there are no ticks for the angles and the division is avoided.
  if (path.roll_speed > 0) {
    const float d = float(distance_between(target.pitch, path_view.pitch));
    pitch_step = d / float(path.roll_speed);
    // A step below 1 is replaced by the squared distance over the ticks: 10 units in 30 ticks
    // gives 0.33, which becomes 100 / 30 = 3.33.
    if (pitch_step < 1.0f)
      pitch_step = d * d / float(path.roll_speed);
  }
}

world_distance step_towards(world_distance value, world_distance target, int32 step)
{
  // Added up in 32 bits and then held to the 16-bit range, so a step near the edge of the world
  // cannot wrap to the other side. A value already at the target stays there.
  int32 v = value;
  if (v < target)
    v += step;
  if (v > target)
    v -= step;
  return world_distance(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}

// The polygon the segment from -> to ends in, walked from the polygon the
// view was in; when the walk stays there, the polygon holding the new point.
int16 polygon_after_move(int16 polygon_index, const world_coord3d& from, const world_coord3d& to)
{
  if (!dynamic_world || dynamic_world->polygon_count <= 0)
    return polygon_index;
  // The walk is flat: height plays no part in which polygon is reached.
  const world_point2d p0 = {from.x, from.y}, p1 = {to.x, to.y};
  int16 reached = polygon_index;
  if (polygon_exists(polygon_index)) {
    polygon_walk walk(polygon_index, p0, p1);
    // Crosses one line after another until the segment ends inside a polygon, or a line cannot be
    // crossed and the walk stops before it.
    for (int16 line; (line = walk.exit_line()) != NONE;)
      if (!walk.cross(line))
        break;
    reached = walk.polygon_index();
  }
  if (reached == polygon_index) {
    const int16 holding = locate_point_polygon(p1);
    // With no polygon at the new point, the one from before is kept.
    if (holding != NONE)
      reached = holding;
  }
  return reached;
}

void step_path_view(const path_point& target)
{
  // Saved before the move, because the polygon walk at the end needs both ends of this tick's
  // step.
  const world_coord3d from = path_view.location;
  if (move_frames_left != 0) {
    path_view.location.x = step_towards(path_view.location.x, target.location.x, position_step[0]);
    path_view.location.y = step_towards(path_view.location.y, target.location.y, position_step[1]);
    path_view.location.z = step_towards(path_view.location.z, target.location.z, position_step[2]);
  }
  if (roll_frames_left != 0) {
    const int32 yaw = path_view.yaw & 0x1FF, target_yaw = target.yaw & 0x1FF;
    if (yaw != target_yaw) {
      // One unit a tick, the shorter way round.
      bool up = target_yaw > yaw;
      // From 500 to 10 the difference is 490, so the yaw goes up through 511 to 0 and arrives in
      // 22 ticks. At exactly 256 both ways are equal and the plain direction is kept.
      if (std::abs(target_yaw - yaw) > 256)
        up = !up;
      path_view.yaw = int16((yaw + (up ? 1 : -1)) & 0x1FF);
    }
    // Unlike the yaw, the pitch moves by pitch_step and takes the straight way between the two
    // numbers. The result is cut to a whole unit each tick.
    if ((path_view.pitch & 0x1FF) < (target.pitch & 0x1FF))
      path_view.pitch = int16(script_truncate(float(path_view.pitch) + pitch_step) & 0x1FF);
    if ((target.pitch & 0x1FF) < (path_view.pitch & 0x1FF))
      path_view.pitch = int16(script_truncate(float(path_view.pitch) - pitch_step) & 0x1FF);
  }
  path_view.polygon = polygon_after_move(path_view.polygon, from, path_view.location);
}

void show(const world_coord3d& location, int16 polygon_index, int16 yaw, int16 pitch)
{
  // A polygon the map does not have cannot be drawn from: the player's
  // view stays.
  camera_shown = polygon_exists(polygon_index);
  if (!camera_shown)
    return;
  // Copied, so instructions that change the camera later do not alter what the frames show before
  // the next tick.
  shown_view.location = location;
  shown_view.polygon_index = polygon_index;
  shown_view.yaw = yaw;
  shown_view.pitch = pitch;
}

// The selected camera, when one other than the player's view is chosen.
script_camera* chosen_camera()
{
  // Camera 0 counts as no choice, as it stands for the player's view.
  if (!script_has_instructions() || camera_count == 0 || selected_camera == 0)
    return nullptr;
  return camera_at(selected_camera);
}

} // namespace

void install_camera_instructions()
{
  // These two instructions are accepted and have no effect.
  set_script_handler(_camera_move, do_nothing);
  set_script_handler(_camera_look, do_nothing);
  set_script_handler(_init_cameras, init_cameras);
  set_script_handler(_select_camera, select_camera);
  set_script_handler(_set_camera_poly, set_camera_poly);
  set_script_handler(_set_camera_pos, set_camera_pos);
  set_script_handler(_set_camera_yp, set_camera_yp);
  set_script_handler(_activate_camera, activate_camera);
  set_script_handler(_use_camera, use_camera);
  set_script_handler(_init_paths, init_paths);
  set_script_handler(_new_path, new_path);
  set_script_handler(_dispose_path, dispose_path);
  set_script_handler(_select_path, select_path);
  set_script_handler(_set_path_move_speed, set_path_speed);
  set_script_handler(_set_path_roll_speed, set_path_speed);
  set_script_handler(_select_point, select_point);
  set_script_handler(_set_point_poly, set_point_poly);
  set_script_handler(_set_point_pos, set_point_pos);
  set_script_handler(_set_point_yp, set_point_yp);
  set_script_handler(_start_camera_on_path, start_camera_on_path);
  set_script_handler(_wait_for_path, wait_for_path);
}

void discard_script_cameras()
{
  // Setting the counts to 0 is enough to drop the arrays, as the instructions that make cameras,
  // paths and points reset the entries they use. It also lets Init_Cameras and Init_Paths work
  // again.
  camera_count = 0;
  path_count = 0;
  paths_exist = false;
  selected_camera = 0;
  selected_path = -1;
  selected_point = 0;
  camera_active = false;
  move_frames_left = 0;
  roll_frames_left = 0;
  camera_shown = false;
}

void clear_script_camera_active()
{
  // The cameras, paths and selection are kept, so the next step_script_camera turns the flag back
  // on if a camera is still chosen.
  camera_active = false;
  camera_shown = false;
}

bool script_camera_active() { return camera_active; }

int16 selected_script_camera() { return selected_camera; }

bool advance_script_camera(scripted_view& view)
{
  // Moves nothing, so it can be called for many frames in one tick. When it returns false the
  // caller's view is untouched.
  if (!camera_shown || !script_has_instructions())
    return false;
  view = shown_view;
  return true;
}

void show_script_camera_at_entry()
{
  camera_shown = false;
  const script_camera* camera = chosen_camera();
  // A camera on a path is left out, because path_view is not filled until the path's first step.
  if (camera && camera->path == -1)
    show(camera->location, camera->polygon, camera->yaw, camera->pitch);
}

void step_script_camera()
{
  // Cleared first, so that every return below without a call to show leaves the player's view on
  // screen.
  camera_shown = false;
  script_camera* chosen = chosen_camera();
  if (!chosen) {
    camera_active = false;
    return;
  }
  camera_active = true;
  script_camera& camera = *chosen;
  if (camera.path == -1) {
    show(camera.location, camera.polygon, camera.yaw, camera.pitch);
    return;
  }

  const camera_path* path = path_at(camera.path);
  // Catches a path disposed of while the camera was following it.
  if (!path || path->point_count == 0) {
    end_path(camera);
    return;
  }
  // A segment is over when both counts have run out, so it lasts as long as the slower of position
  // and angles. Making the two points equal triggers the test below.
  if (move_frames_left == 0 && roll_frames_left == 0)
    selected_point = camera.point;
  if (camera.point == selected_point) {
    // A new segment.
    ++camera.point;
    // With three points, a move speed of 30 and a roll speed of 20, the segments take steps 1 to
    // 30 and 31 to 60, and step 61 ends the path. A path of one point ends on its first step.
    if (camera.point > path->point_count - 1) {
      end_path(camera);
      return;
    }
    // Loaded from the path for the first segment alone; later ones go on from where the view has
    // come to.
    if (camera.point == 1)
      path_view = path->points[0];
    start_segment(*path, path->points[camera.point]);
  }
  // The path may have been disposed of and made again with fewer points in the middle of a
  // segment, which leaves the camera's point past the end.
  if (camera.point < 0 || camera.point >= path->point_count) {
    end_path(camera);
    return;
  }
  step_path_view(path->points[camera.point]);
  // Counted down after the step, which tests for a count other than 0, so a speed of 30 gives
  // exactly 30 moves.
  if (move_frames_left > 0)
    --move_frames_left;
  if (roll_frames_left > 0)
    --roll_frames_left;
  show(path_view.location, path_view.polygon, path_view.yaw, path_view.pitch);
}
