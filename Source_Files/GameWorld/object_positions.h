// Where the objects of the polygons' lists stand, for the neighbourhood
// queries of the projectiles' and the monsters' passes: a grid of cells half a world unit square
// over the map, each listed object filed in the cell of its location, and
// each object's place in its polygon's list, so that a query finds the
// objects near a point, and the order a walk of the lists would meet them
// in, without walking the lists.
//
// Derived state, never saved: a polygon's list is taken afresh at the first
// query of each pass that reaches it, and the list and movement operations
// of objects.cpp keep what was taken up to date while the pass runs.  Outside
// a pass nothing is kept and the queries walk the lists.
#ifndef CORVANE_OBJECT_POSITIONS_H
#define CORVANE_OBJECT_POSITIONS_H

#include <vector>

#include "map.h"

struct object_position_index {
  // The pass: a new serial for each, so that whatever was taken in an
  // earlier one counts as not taken.
  uint32 serial = 1;
  bool in_pass = false;
  size_t object_slots = 0;
  size_t polygon_slots = 0;

  // Per polygon: the serial its list was taken in, and its length.
  std::vector<uint32> polygon_serial;
  std::vector<int16> list_length;
  // Per object: the serial it was taken in, the polygon whose list holds it
  // and its place counted from the list's end (so that an object pushed at
  // the head moves no other); its cell and its neighbours there.
  std::vector<uint32> object_serial;
  std::vector<int16> listed_polygon;
  std::vector<int16> places_from_end;
  std::vector<int16> cell_of;
  std::vector<int16> cell_next;
  std::vector<int16> cell_previous;
  // Per cell, the first object filed there.
  std::vector<int16> cell_first;

  // A query's polygons: the query's serial on each it takes, and the
  // objects of the lists it took before that one.
  uint32 query_serial = 0;
  int32 query_objects = 0;
  std::vector<uint32> polygon_query;
  std::vector<int32> objects_before;
  // The polygons the query took, in order.
  std::vector<int16> query_polygons;

  // The largest radius of a monster or scenery in a list taken in the pass
  // (or made in it).
  int32 largest_radius = 0;
};

extern object_position_index object_positions;

const int OBJECT_CELL_SHIFT = 9;
const int OBJECT_CELLS_ACROSS = 1 << (16 - OBJECT_CELL_SHIFT);

// The cell column (or row) of a world coordinate.
inline int object_cell_of(int32 coordinate) { return (coordinate >> OBJECT_CELL_SHIFT) + OBJECT_CELLS_ACROSS / 2; }

// The arrays for the level's objects and polygons, made when a level is
// entered so that a pass allocates nothing.
void reserve_object_positions();
// A pass: the projectiles' moves and the monsters'.
void begin_object_position_pass();
void end_object_position_pass();
// A pass for as long as it lives, unless one runs already.
class ObjectPositionPass {
public:
  ObjectPositionPass() : began(!object_positions.in_pass)
  {
    if (began)
      begin_object_position_pass();
  }
  ~ObjectPositionPass()
  {
    if (began)
      end_object_position_pass();
  }
  ObjectPositionPass(const ObjectPositionPass&) = delete;
  ObjectPositionPass& operator=(const ObjectPositionPass&) = delete;

private:
  const bool began;
};

// Kept by the object list and movement operations.
void object_positions_pushed(int16 object_index, int16 polygon_index);
void object_positions_removing(int16 object_index, int16 polygon_index);
void object_positions_reordered(int16 polygon_index);
void object_positions_moved(int16 object_index);
void object_positions_forget_all();

// A query of the lists of some polygons, in their order: start, then take
// each polygon (one already taken by this query is passed over); false when
// its list cannot be indexed (a damaged list), and the caller walks the
// lists instead.
void begin_object_position_query();
bool take_object_positions_of(int16 polygon_index);
// Takes the lists of the polygon's neighbours that are in the map and not
// detached, in the neighbour order.
bool take_object_positions_around(int16 polygon_index);

// The place of an object filed in a list the query took, along the walk
// over the query's polygons; -1 for any other object.
inline int32 query_place_of(int16 object_index)
{
  const object_position_index& index = object_positions;
  const size_t at = size_t(uint16(object_index));
  if (index.object_serial[at] != index.serial)
    return -1;
  const int16 polygon = index.listed_polygon[at];
  if (polygon < 0 || index.polygon_query[size_t(polygon)] != index.query_serial)
    return -1;
  return index.objects_before[size_t(polygon)] + index.list_length[size_t(polygon)] - 1 - index.places_from_end[at];
}

// The largest radius (or negative radius) of any monster or scenery the
// taken lists hold, for bounding a query; a monster made during the pass is
// told (its object is pushed before it is a monster).
inline int32 largest_object_radius() { return object_positions.largest_radius; }
void object_positions_monster_made(int16 type);

// Calls f(object_index, place) for each object filed in a list the query
// took whose location lies in the box from (low_x, low_y) to (high_x,
// high_y), edges included.
template <typename F>
void for_each_object_within(int32 low_x, int32 low_y, int32 high_x, int32 high_y, F&& f)
{
  low_x = low_x < -32768 ? -32768 : low_x;
  low_y = low_y < -32768 ? -32768 : low_y;
  high_x = high_x > 32767 ? 32767 : high_x;
  high_y = high_y > 32767 ? 32767 : high_y;
  if (low_x > high_x || low_y > high_y)
    return;
  const object_position_index& index = object_positions;
  const int first_column = object_cell_of(low_x), last_column = object_cell_of(high_x);
  const int last_row = object_cell_of(high_y);
  const object_data* const first_object = objects.data();
  for (int row = object_cell_of(low_y); row <= last_row; ++row) {
    for (int column = first_column; column <= last_column; ++column) {
      for (int16 object_index = index.cell_first[size_t(row * OBJECT_CELLS_ACROSS + column)]; object_index != NONE;
           object_index = index.cell_next[size_t(object_index)]) {
        const object_data* object = first_object + object_index;
        if (object->location.x < low_x || object->location.x > high_x || object->location.y < low_y ||
            object->location.y > high_y)
          continue;
        const int32 place = query_place_of(object_index);
        if (place >= 0)
          f(object_index, place);
      }
    }
  }
}

// The same for the objects strictly within reach of (x, y) on both axes.
template <typename F>
void for_each_object_near(int32 x, int32 y, int32 reach, F&& f)
{
  if (reach > 0)
    for_each_object_within(x - reach + 1, y - reach + 1, x + reach - 1, y + reach - 1, f);
}

#endif
