// Paths built from a flood: one point on each line crossed, followed by the
// monsters point after point.
#include "pathfinding.h"

#include <cstring>
#include <new>

#include "csalerts.h"
#include "csstrings.h"
#include "dynamic_limits.h"
#include "map_geometry.h"

namespace {

// Turns a flood over the polygons into a list of points that a monster walks one by one. The
// records form a fixed pool in which a step_count of NONE marks a free one, so
// allocate_path_records has to run before a path can be built. build_path takes the first free
// record, runs the flood and walks it back to fill in the points. next_path_point then hands them
// out and frees the record itself at the end, while free_path gives up a path before that.
path_definition* paths = nullptr;
int16 path_record_count = 0;

// The records in use are the ones allocated at the "paths" limit.
#define MAXIMUM_PATHS path_record_count

// A point on the line that polygons e and f share, kept clear of the ends
// that stand at an elevation.
void point_on_shared_line(int16 e, int16 f, world_distance minimum_separation, world_point2d& point)
{
  int16 shared_line_index = find_shared_line(e, f);
  vassert(shared_line_index!=NONE);
  line_data* line = line_data_at(shared_line_index);
  endpoint_data* a = endpoint_data_at(line->endpoint_indexes[0]);
  endpoint_data* b = endpoint_data_at(line->endpoint_indexes[1]);
  // With length 1024, a separation of 256 and both ends elevated, usable is 512 and offset 256; a
  // draw of 32768 gives t = 256 + 256 = 512, the middle of the line.
  const int32 length = line->length;
  int32 usable = length;
  int32 offset = 0;
  if (a->flags & _endpoint_is_elevation) {
    usable -= minimum_separation;
    offset = minimum_separation;
  }
  if (b->flags & _endpoint_is_elevation)
    usable -= minimum_separation;

  const int64 dx = int64(b->vertex.x) - a->vertex.x, dy = int64(b->vertex.y) - a->vertex.y;
  // When the margins use up the whole line, the midpoint serves instead; the length test also
  // keeps the division from a zero divisor.
  if (usable > 0 && length > 0) {
    int64 t = offset + ((int64(usable) * next_global_random()) >> 16);
    point.x = world_distance(a->vertex.x + (dx * t) / length);
    point.y = world_distance(a->vertex.y + (dy * t) / length);
  } else {
    point.x = world_distance(a->vertex.x + dx / 2);
    point.y = world_distance(a->vertex.y + dy / 2);
  }
}

// The step check shared by next_path_point and free_path.
void check_current_step(const path_definition* path)
{
  // current_step may equal step_count: every point has been given, but the record is not yet
  // freed.
  vassert_msg(path->current_step >= 0 && path->current_step <= path->step_count,
              format_into_buffer(shared_text_buffer, "invalid current path step: #%d/#%d", int(path->current_step),
                                 int(path->step_count)));
}

} // namespace

void allocate_path_records()
{
  delete[] paths;
  const uint16 limit = dynamic_limit_value(_dynamic_limit_paths);
  const int16 count = int16(limit > uint16(INT16_MAX) ? INT16_MAX : limit);
  paths = new (std::nothrow) path_definition[size_t(count)];
  vassert(paths);
  path_record_count = count;
  // The new records hold no set step_count, and the loop runs to path_record_count, so this comes
  // after the count is stored.
  free_all_paths();
}

void free_all_paths()
{
  for (int16 i = 0; i < path_record_count; ++i)
    paths[i].step_count = NONE;
}

int16 build_path(const world_point2d& /*source_point*/, int16 source_polygon_index, const world_point2d& destination,
                 int16 destination_polygon_index, world_distance minimum_separation, cost_proc_ptr cost,
                 void* caller_data)
{
  int16 path_index = NONE;
  // The search only finds the record; it is claimed when step_count is set, so the early return
  // below leaves it free.
  for (int16 i = 0; i < path_record_count; ++i) {
    if (paths[i].step_count == NONE) {
      path_index = i;
      break;
    }
  }
  if (path_index == NONE)
    return NONE;

  bool reached = false;
  // Passing the source polygon starts the flood; the later calls pass NONE to continue it.
  int16 polygon_index = flood_step(source_polygon_index, NO_FLOOD_COST_LIMIT, cost, _breadth_first, caller_data);
  if (destination_polygon_index != NONE) {
    while (polygon_index != NONE && polygon_index != destination_polygon_index)
      polygon_index = flood_step(NONE, NO_FLOOD_COST_LIMIT, cost, _breadth_first, caller_data);
    reached = polygon_index == destination_polygon_index;
  } else {
    while (polygon_index != NONE)
      polygon_index = flood_step(NONE, NO_FLOOD_COST_LIMIT, cost, _breadth_first, caller_data);
    pick_random_expanded_node(&destination);
  }

  const int32 depth = expanded_node_depth();
  // Three crossings to a reached destination make four points, the destination in points[3].
  // Without reaching it, the path ends at the last crossing.
  const int32 n = depth + (reached ? 1 : 0);
  if (n <= 0)
    return NONE;

  path_definition* path = &paths[path_index];
  // The fill covers the whole record, so both counters must be set after it.
  memset(path, 0x80, sizeof(*path));
  path->step_count = int16(n < MAXIMUM_POINTS_PER_PATH ? n : MAXIMUM_POINTS_PER_PATH);
  path->current_step = 0;
  if (reached && n - 1 < MAXIMUM_POINTS_PER_PATH)
    path->points[n - 1] = destination;

  // The walk back names the polygons from the last one to the start; each
  // crossing gets its point, and only the 63 nearest the source are kept.
  int32 step_count = depth;
  int16 e = flood_step_back();
  for (int16 f = flood_step_back(); f != NONE; f = flood_step_back()) {
    // Points are filled from the back: a depth of 3 writes 2, 1, 0. With a depth of 70, crossings
    // 69 to 63 are counted but not stored.
    step_count -= 1;
    if (step_count < MAXIMUM_POINTS_PER_PATH)
      point_on_shared_line(e, f, minimum_separation, path->points[step_count]);
    e = f;
  }
  vassert(!step_count);
  return path_index;
}

bool next_path_point(int16 path_index, world_point2d& point)
{
  vassert(path_index>=0&&path_index<MAXIMUM_PATHS);
  path_definition* path = &paths[path_index];
  vassert(path->step_count!=NONE);
  check_current_step(path);
  // A path of n points returns false n times; the call after that leaves point untouched, and the
  // index must not be used again.
  if (path->current_step == path->step_count) {
    path->step_count = NONE;
    return true;
  }
  point = path->points[path->current_step];
  path->current_step = int16(path->current_step + 1);
  return false;
}

void free_path(int16 path_index)
{
  vassert(path_index>=0&&path_index<MAXIMUM_PATHS);
  vassert(paths[path_index].step_count!=NONE);
  check_current_step(&paths[path_index]);
  paths[path_index].step_count = NONE;
}

world_point2d* path_points(int16 path_index, int16& count)
{
  if (path_index < 0 || path_index >= path_record_count || paths[path_index].step_count == NONE)
    return nullptr;
  // This is the full number of points, including those already handed out.
  count = paths[path_index].step_count;
  return paths[path_index].points;
}

int16 path_slot_limit()
{
  return int16(dynamic_limit_value(_dynamic_limit_paths));
}
