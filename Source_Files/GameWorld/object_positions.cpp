// Where the objects of the polygons' lists stand, for the projectiles' and
// the monsters' passes.
#include "object_positions.h"

#include <algorithm>
#include <cstdlib>

#include "monsters.h"
#include "scenery.h"

// Indexes the polygons' object lists on demand: a pass starts with a new serial, a query takes the
// lists it needs through take_object_positions_of, and the list and movement operations patch what
// was taken. Data is current only where its stored serial equals index.serial, so one increment
// discards everything without clearing arrays. Cell chains outlive a serial, and query_place_of
// passes over the objects in them whose serial is old. A change that cannot be patched sets the
// polygon's serial to 0, and the next query that needs the list walks it again.
object_position_index object_positions;

namespace {

// 128 by 128 cells make 16384, so the highest cell number, 16383, still fits the int16 entries of
// cell_of.
const size_t CELL_COUNT = size_t(OBJECT_CELLS_ACROSS) * OBJECT_CELLS_ACROSS;

// The row comes from y and the column from x, as for_each_object_within expects. At (1000, -600)
// the column is 1 + 64 = 65 and the row -2 + 64 = 62, so the cell is 62 * 128 + 65 = 8001.
inline size_t cell_at(const object_data* object)
{
  return size_t(object_cell_of(object->location.y) * OBJECT_CELLS_ACROSS + object_cell_of(object->location.x));
}

// Cuts the object out of its cell's doubly linked chain. One filed nowhere is left alone, so
// callers need not check; cell_next and cell_previous mean something only while cell_of is set.
void unfile(object_position_index& index, size_t at)
{
  const int16 cell = index.cell_of[at];
  if (cell == NONE)
    return;
  const int16 next = index.cell_next[at], previous = index.cell_previous[at];
  if (previous == NONE)
    index.cell_first[size_t(cell)] = next;
  else
    index.cell_next[size_t(previous)] = next;
  if (next != NONE)
    index.cell_previous[size_t(next)] = previous;
  index.cell_of[at] = NONE;
}

// Files the object in the cell of its location, unless it is there already.
void file(object_position_index& index, size_t at)
{
  const size_t cell = cell_at(objects.data() + at);
  if (index.cell_of[at] == int16(cell))
    return;
  // The old chain must be closed before the links below are overwritten, since unfile reads them.
  unfile(index, at);
  const int16 first = index.cell_first[cell];
  index.cell_of[at] = int16(cell);
  index.cell_previous[at] = NONE;
  index.cell_next[at] = first;
  if (first != NONE)
    index.cell_previous[size_t(first)] = int16(at);
  index.cell_first[cell] = int16(at);
}

// The arrays for the objects and polygons there are, emptied when either
// count has changed.
void fit_arrays(object_position_index& index)
{
  const size_t object_slots = objects.size();
  const size_t polygon_slots = size_t(std::max<int16>(dynamic_world->polygon_count, 0));
  // The test of cell_first makes the first call build the grid even when both counts are zero.
  if (object_slots == index.object_slots && polygon_slots == index.polygon_slots && !index.cell_first.empty())
    return;
  index.object_slots = object_slots;
  index.polygon_slots = polygon_slots;
  // Zero never equals the current serial, which starts at 1 and skips 0, so everything begins as
  // not taken.
  index.polygon_serial.assign(polygon_slots, 0);
  index.list_length.assign(polygon_slots, 0);
  index.polygon_query.assign(polygon_slots, 0);
  index.objects_before.assign(polygon_slots, 0);
  index.query_polygons.clear();
  index.query_polygons.reserve(polygon_slots);
  index.object_serial.assign(object_slots, 0);
  index.listed_polygon.assign(object_slots, NONE);
  index.places_from_end.assign(object_slots, 0);
  index.cell_of.assign(object_slots, NONE);
  index.cell_next.assign(object_slots, NONE);
  index.cell_previous.assign(object_slots, NONE);
  index.cell_first.assign(CELL_COUNT, NONE);
  index.query_serial = 0;
}

// A new serial for the pass; on wrapping round every serial kept is cleared.
void next_serial(object_position_index& index)
{
  if (++index.serial == 0) {
    std::fill(index.polygon_serial.begin(), index.polygon_serial.end(), 0);
    std::fill(index.object_serial.begin(), index.object_serial.end(), 0);
    index.serial = 1;
  }
}

// The largest radius raised to the object's, when it is a monster or scenery.
void raise_largest_radius(object_position_index& index, const object_data* object)
{
  int32 radius = 0;
  switch (GET_OBJECT_OWNER(object)) {
  case _object_is_monster: {
    // An object can be pushed before its monster slot is in use; it then adds nothing here, and
    // object_positions_monster_made supplies the radius.
    const monster_data* monster = monster_slot_at(object->permutation);
    if (monster && SLOT_IS_USED(monster))
      radius = monster_definition_at(monster->type)->radius;
    break;
  }
  case _object_is_scenery: {
    const scenery_definition* definition = scenery_definition_at(object->permutation);
    radius = definition ? definition->radius : 0;
    break;
  }
  default:
    return;
  }
  radius = radius < 0 ? -radius : radius;
  if (radius > index.largest_radius)
    index.largest_radius = radius;
}

// The list walked with the used objects it holds; false when it is longer
// than the objects array (a loop) or names a slot out of range or unused.
bool take_list(object_position_index& index, int16 polygon_index)
{
  // The first walk only checks, so a damaged list is refused before anything is written to the
  // index.
  const size_t slots = index.object_slots;
  int16 length = 0;
  int16 object_index = polygon_data_at(polygon_index)->first_object;
  for (; object_index != NONE; ++length) {
    // As uint16 a negative index becomes a large one (-2 is 65534), so one comparison covers both
    // ends of the range.
    const size_t at = size_t(uint16(object_index));
    if (at >= slots || size_t(length) >= slots || SLOT_IS_FREE(objects.data() + at))
      return false;
    object_index = objects[at].next_object;
  }
  // Places run down to 0 at the last object: a list of three gets 2, 1, 0 from its head.
  int16 place = length;
  for (object_index = polygon_data_at(polygon_index)->first_object; object_index != NONE;) {
    const size_t at = size_t(object_index);
    index.object_serial[at] = index.serial;
    index.listed_polygon[at] = polygon_index;
    index.places_from_end[at] = --place;
    file(index, at);
    raise_largest_radius(index, objects.data() + at);
    object_index = objects[at].next_object;
  }
  index.list_length[size_t(polygon_index)] = length;
  index.polygon_serial[size_t(polygon_index)] = index.serial;
  return true;
}

inline bool taken(const object_position_index& index, int16 polygon_index)
{
  return size_t(uint16(polygon_index)) < index.polygon_slots &&
         index.polygon_serial[size_t(polygon_index)] == index.serial;
}

} // namespace

void reserve_object_positions() { fit_arrays(object_positions); }

void begin_object_position_pass()
{
  object_position_index& index = object_positions;
  fit_arrays(index);
  next_serial(index);
  index.largest_radius = 0;
  index.in_pass = true;
}

void end_object_position_pass() { object_positions.in_pass = false; }

// Expects the object to stand at the head of the list already. Its location may still be the old
// one, as in translate_object, where object_positions_moved files it again afterwards.
void object_positions_pushed(int16 object_index, int16 polygon_index)
{
  object_position_index& index = object_positions;
  const size_t at = size_t(uint16(object_index));
  if (!index.in_pass || at >= index.object_slots)
    return;
  if (!taken(index, polygon_index)) {
    // Its list is taken afresh when a query needs it.
    if (index.object_serial[at] == index.serial) {
      index.object_serial[at] = 0;
      unfile(index, at);
    }
    return;
  }
  int16& length = index.list_length[size_t(polygon_index)];
  index.object_serial[at] = index.serial;
  index.listed_polygon[at] = polygon_index;
  // The new head takes the old length as its place: pushed before places 2, 1, 0 it gets 3.
  index.places_from_end[at] = length;
  length = int16(length + 1);
  file(index, at);
  raise_largest_radius(index, objects.data() + at);
}

// Must be called while the object is still linked, because those ahead of it are found by walking
// the list.
void object_positions_removing(int16 object_index, int16 polygon_index)
{
  object_position_index& index = object_positions;
  if (!index.in_pass)
    return;
  const size_t at = size_t(uint16(object_index));
  if (at >= index.object_slots)
    return;
  // Whatever the list's state, the object no longer claims a place in it.
  const bool placed = index.object_serial[at] == index.serial && index.listed_polygon[at] == polygon_index;
  if (placed) {
    index.object_serial[at] = 0;
    index.listed_polygon[at] = NONE;
    unfile(index, at);
  }
  if (!taken(index, polygon_index))
    return;
  // The list was taken without this object in it, so index and list disagree and the list has to
  // be taken again.
  if (!placed) {
    index.polygon_serial[size_t(polygon_index)] = 0;
    return;
  }
  // Those ahead of it in the list move one place nearer the end.
  int16 other = polygon_data_at(polygon_index)->first_object;
  // Taking B from A, B, C turns A's place from 2 to 1 and leaves C at 0. The step count ends the
  // walk on a looped list.
  for (size_t steps = index.object_slots; steps > 0 && other != NONE && other != object_index; --steps) {
    index.places_from_end[size_t(other)] = int16(index.places_from_end[size_t(other)] - 1);
    other = objects[size_t(other)].next_object;
  }
  if (other != object_index)
    index.polygon_serial[size_t(polygon_index)] = 0;
  else
    index.list_length[size_t(polygon_index)] = int16(index.list_length[size_t(polygon_index)] - 1);
}

void object_positions_reordered(int16 polygon_index)
{
  object_position_index& index = object_positions;
  if (size_t(uint16(polygon_index)) < index.polygon_slots)
    index.polygon_serial[size_t(polygon_index)] = 0;
}

// Call it after the new location is stored, since the cell is worked out from that. Objects not
// taken yet are ignored; take_list files them when their list is needed.
void object_positions_moved(int16 object_index)
{
  object_position_index& index = object_positions;
  const size_t at = size_t(uint16(object_index));
  if (index.in_pass && at < index.object_slots && index.object_serial[at] == index.serial)
    file(index, at);
}

// With no grid made yet there is nothing to forget. The largest radius is kept, which at worst
// makes a query's bounds wider than needed.
void object_positions_forget_all()
{
  object_position_index& index = object_positions;
  if (!index.cell_first.empty())
    next_serial(index);
}

// Must come before any take: it sets the count of objects back to 0 and makes every polygon
// untaken for the new query.
void begin_object_position_query()
{
  object_position_index& index = object_positions;
  if (++index.query_serial == 0) {
    std::fill(index.polygon_query.begin(), index.polygon_query.end(), 0);
    index.query_serial = 1;
  }
  index.query_objects = 0;
  index.query_polygons.clear();
}

bool take_object_positions_of(int16 polygon_index)
{
  object_position_index& index = object_positions;
  const size_t at = size_t(uint16(polygon_index));
  if (at >= index.polygon_slots)
    return false;
  if (index.polygon_query[at] == index.query_serial)
    return true;
  if (index.polygon_serial[at] != index.serial && !take_list(index, polygon_index))
    return false;
  index.polygon_query[at] = index.query_serial;
  // With lists of 3 and 2 objects taken in turn, the second has 3 before it, and its head gets
  // place 3 + 2 - 1 - 1 = 3.
  index.objects_before[at] = index.query_objects;
  index.query_objects += index.list_length[at];
  index.query_polygons.push_back(polygon_index);
  return true;
}

void object_positions_monster_made(int16 type)
{
  object_position_index& index = object_positions;
  if (index.in_pass)
    index.largest_radius =
        std::max<int32>(index.largest_radius, std::abs(int32(monster_definition_at(type)->radius)));
}

bool take_object_positions_around(int16 polygon_index)
{
  const polygon_data* polygon = polygon_data_at(polygon_index);
  const int16* neighbours = get_map_indexes(polygon->first_neighbor_index, polygon->neighbor_count);
  if (!neighbours)
    return true;
  for (int16 n = 0; n < polygon->neighbor_count; ++n) {
    const int16 neighbour = neighbours[n];
    if (neighbour < 0 || neighbour >= dynamic_world->polygon_count ||
        (polygon_data_at(neighbour)->flags & POLYGON_IS_DETACHED))
      continue;
    if (!take_object_positions_of(neighbour))
      return false;
  }
  return true;
}
