// World objects and the polygons' object lists.
#include "objects.h"

#include <utility>
#include <vector>

#include "csalerts.h"
#include "lightsource.h"
#include "map_geometry.h"
#include "monsters.h"
#include "object_positions.h"
#include "world_services.h"

namespace {

// (object, the object it stood in front of) pairs waiting to be put back.
std::vector<std::pair<int16, int16>> deferred_insertions;

// Never negative: the setter holds it at 0 or more, and it is lowered only while above 0.
int16 bodies_with_room_kept = 0;
// The slots held back for each body: with 3 bodies kept, allocate_object refuses once 6 or fewer
// slots are free.
const size_t OBJECTS_PER_BODY = 2;

// Chains and lists link objects by index: none can be longer than the array.
inline size_t link_limit() { return objects.size(); }

// The frame number has four bits and the tick count twelve: shape data that
// asks for more is held to what the sequence word can carry.
const int MAXIMUM_SEQUENCE_FRAMES = 16;
const int MAXIMUM_SEQUENCE_TICKS = 0x0FFF;

// Shapes of this kind hold alternative stills: randomize_object_sequence picks a frame,
// animate_one_object never advances it, and view_for_direction draws it from view 0.
const int16 _view_kind_random_still = 10;

// How the animation of a shape's record may be used.
struct animation_bounds {
  int frames;          // usable frames per view, 0 .. 16
  int ticks_per_frame; // 1 .. 4095
  int loop_frame;      // a usable frame
};

// Works on a copy and leaves the record alone. A record with 20 frames, 0 ticks and loop frame 18
// gives 16, 1 and 0. With no frames loop_frame is 0 all the same, so callers deal with an empty
// shape themselves.
animation_bounds bounds_of(const shape_animation_data* record)
{
  animation_bounds b;
  b.frames = record->frames_per_view < 0 ? 0 : record->frames_per_view;
  if (b.frames > MAXIMUM_SEQUENCE_FRAMES)
    b.frames = MAXIMUM_SEQUENCE_FRAMES;
  b.ticks_per_frame = record->ticks_per_frame < 1 ? 1 : record->ticks_per_frame;
  if (b.ticks_per_frame > MAXIMUM_SEQUENCE_TICKS)
    b.ticks_per_frame = MAXIMUM_SEQUENCE_TICKS;
  b.loop_frame = (record->loop_frame >= 0 && record->loop_frame < b.frames) ? record->loop_frame : 0;
  return b;
}

// The transfer mode and period in force: the shape's own when it has a
// transfer mode or the object has none.
inline bool shape_transfer_rules(const shape_animation_data* record, const object_data* object)
{
  return record->transfer_mode != NONE || object->transfer_mode == NONE;
}

inline polygon_data* polygon_of(const object_data* object) { return polygon_data_at(object->polygon); }

// Holds only for a pointer into the objects array, as the index is the distance from its start.
inline int16 object_index_of(const object_data* object) { return int16(object - objects.data()); }

// The link (the polygon's head or an object's next_object) that holds
// object_index in the polygon's list; null when the list ends first.
int16* find_link_to(int16 object_index, int16 polygon_index)
{
  // Handing back the link itself lets a caller cut the object out with one assignment, whether it
  // is the head or further down.
  int16* link = &polygon_data_at(polygon_index)->first_object;
  // The step count ends the search on a list that loops, which then gives null like a list without
  // the object.
  for (size_t steps = link_limit(); steps > 0 && *link != NONE; --steps) {
    if (*link == object_index)
      return link;
    link = &get_object_data(*link)->next_object;
  }
  return nullptr;
}

// Links the object in as the new head. It must be in no other list, since its next_object is
// overwritten here.
void push_onto_polygon(int16 object_index, int16 polygon_index)
{
  object_data* object = get_object_data(object_index);
  polygon_data* polygon = polygon_data_at(polygon_index);
  object->polygon = polygon_index;
  object->next_object = polygon->first_object;
  polygon->first_object = object_index;
  // Told last, because the index gives the object the head's place in the polygon's list.
  object_positions_pushed(object_index, polygon_index);
}

// Frees every object of the chain that starts at parasite_index.
void free_parasitic_chain(int16 parasite_index)
{
  for (size_t steps = link_limit(); steps > 0 && parasite_index != NONE; --steps) {
    object_data* parasite = get_object_data(parasite_index);
    // The next index is read before the link is cut, or the rest of the chain would be lost.
    parasite_index = parasite->parasitic_object;
    parasite->parasitic_object = NONE;
    MARK_SLOT_AS_FREE(parasite);
  }
}

void play_animation_sound(int16 object_index, int16 sound_index)
{
  if (sound_index != NONE)
    sound_at_object(object_index, sound_index);
}

// One tick of one object; false when its shape has no animation record.
bool animate_one_object(int16 object_index)
{
  object_data* object = get_object_data(object_index);
  shape_animation_data* record = services().sequence_animation_info(object->shape);
  if (!record)
    return false;

  // Gathers what happens in this tick alone; it replaces the object's earlier animation bits at
  // the end.
  uint16 flags = 0;
  if (record->frames_per_view >= 1 && record->number_of_views != _view_kind_random_still) {
    // A permanent repair of the shape's own record.
    if (record->ticks_per_frame < 1)
      record->ticks_per_frame = 1;
    const animation_bounds b = bounds_of(record);
    int frame = GET_SEQUENCE_FRAME(object->sequence);
    int ticks = GET_SEQUENCE_TICKS(object->sequence);

    // A full tick count on frame 0 means the animation came back to it on the last tick; a count
    // of 0 means it has not started. Both are the moment for the first frame's sound.
    if (frame == 0 && (ticks == 0 || ticks >= b.ticks_per_frame))
      play_animation_sound(object_index, record->first_frame_sound);
    // A frame is stored with a full count on the tick it appears. With 3 ticks per frame the
    // stored counts run 3, 1, 2 and then 3 again with the next frame, so each frame lasts 3 ticks.
    if (ticks >= b.ticks_per_frame)
      ticks -= b.ticks_per_frame;
    ticks += 1;
    if (ticks >= b.ticks_per_frame) {
      if (frame + 1 < b.frames) {
        frame += 1;
        flags = _object_changed_frame;
      } else {
        // Plays as the last frame's time runs out, before the jump to the loop frame.
        play_animation_sound(object_index, record->last_frame_sound);
        frame = b.loop_frame;
        flags = _object_changed_frame | _object_animation_wrapped;
      }
      // Tested only when the frame changes, so the key frame is reported once for each arrival. A
      // key frame may also be given one view further on: with 6 frames per view, key frame 8 is
      // reached on frame 2.
      if (frame == record->key_frame || record->key_frame == record->frames_per_view + frame) {
        flags |= _object_reached_key_frame;
        play_animation_sound(object_index, record->key_frame_sound);
      }
    }
    object->sequence = BUILD_SEQUENCE(frame, ticks);
  }

  // Zero means no period at all. With period 4 the phase runs 1, 2, 3 and then returns to 0 with
  // the period-ended bit set.
  const int16 period = shape_transfer_rules(record, object) ? record->transfer_mode_period : object->transfer_period;
  if (period != 0) {
    object->transfer_phase = int16(object->transfer_phase + 1);
    if (object->transfer_phase >= period) {
      object->transfer_phase = 0;
      flags |= _object_transfer_period_ended;
    }
  }
  object->flags = uint16((object->flags & ~_object_animation_bits) | flags);
  return true;
}

// The view of a shape of this kind seen from direction d (0 .. 511, the
// viewer's bearing relative to the object's facing); NONE for kinds that are
// never drawn.
int view_for_direction(int16 view_kind, int d)
{
  switch (view_kind) {
  case 1:
  case 10:
    return 0;
  case 3:
  case 4: {
    static const int views[4] = {3, 0, 1, 2};
    // Four sectors of 128, turned by 64 so that each is centred on a main direction. For d from 64
    // to 191 the index is 0 and the view 3; for d = 0 it is 448 >> 7 = 3 and the view 2.
    return views[((d - 64) & (NUMBER_OF_ANGLES - 1)) >> 7];
  }
  case 2:
  case 5:
  case 8: {
    static const int views[8] = {3, 2, 1, 0, 7, 6, 5, 4};
    // Eight sectors of 64, turned by half a sector: d = 0 becomes 480, index 7, view 4, and d =
    // 128 becomes 96, index 1, view 2.
    return views[((d - 32) & (NUMBER_OF_ANGLES - 1)) >> 6];
  }
  case 9:
  case 11: {
    static const int views[5] = {4, 3, 2, 1, 0};
    // 512 does not divide by five, so four sectors span 103 and the last one 100, and the index
    // stays within 0 to 4. For d = 0 it is 205 / 103 = 1, which is view 3.
    return views[((d + 205) & (NUMBER_OF_ANGLES - 1)) / 103];
  }
  default:
    return NONE;
  }
}

bool garbage_limit_doubled() { return services().double_corpse_limit(); }

} // namespace

// ---- Creation and removal ----

size_t free_object_slot_count()
{
  size_t count = 0;
  for (const object_data& object : objects)
    if (SLOT_IS_FREE(&object))
      ++count;
  return count;
}

void keep_room_for_player_bodies(int16 bodies) { bodies_with_room_kept = bodies > 0 ? bodies : int16(0); }

// Call it before allocating for the body, so that its own share is released. With 3 bodies kept
// and 6 slots free an allocation is refused; after this call the threshold is 4 and it goes
// through.
void take_room_for_player_body()
{
  if (bodies_with_room_kept > 0)
    --bodies_with_room_kept;
}

int16 player_bodies_with_room_kept() { return bodies_with_room_kept; }

// Gives NONE when no slot is free or only the kept ones are. The new object is in no list and its
// location is not set; both are left to the caller.
int16 allocate_object(shape_ref shape, angle facing)
{
  // The free slots are counted only while room is kept, since the count walks the whole array.
  if (bodies_with_room_kept > 0 && free_object_slot_count() <= OBJECTS_PER_BODY * size_t(bodies_with_room_kept))
    return NONE;
  for (size_t i = 0; i < objects.size(); ++i) {
    object_data* object = &objects[i];
    if (SLOT_IS_USED(object))
      continue;
    // A plain assignment, so no flag of the slot's former user survives.
    object->flags = SLOT_IS_USED_BIT;
    if (shape == NONE_SHAPE)
      object->flags |= _object_is_invisible;
    object->shape = shape;
    object->facing = facing;
    object->polygon = NONE;
    object->transfer_mode = NONE;
    object->transfer_phase = 0;
    object->sequence = 0;
    object->permutation = 0;
    object->next_object = NONE;
    object->parasitic_object = NONE;
    object->sound_pitch = FIXED_ONE;
    return int16(i);
  }
  return NONE;
}

int16 new_object_in_polygon(const world_coord3d& location, int16 polygon_index, shape_ref shape, angle facing)
{
  int16 object_index = allocate_object(shape, facing);
  if (object_index == NONE)
    return NONE;
  // The location goes in before the push, because the position index files a pushed object by it.
  get_object_data(object_index)->location = location;
  push_onto_polygon(object_index, polygon_index);
  return object_index;
}

int16 new_object_on_floor(const world_point2d& location, int16 polygon_index, shape_ref shape, angle facing)
{
  world_coord3d at = {location.x, location.y, polygon_data_at(polygon_index)->floor_height};
  return new_object_in_polygon(at, polygon_index, shape, facing);
}

int16 new_object_at_location(const object_location& location, shape_ref shape)
{
  polygon_data* polygon = polygon_data_at(location.polygon_index);
  world_coord3d at = location.location;
  // The given height is relative to the floor or the ceiling: -100 from a ceiling at 1024 gives
  // 924, and 0 from a floor at 256 gives 256.
  at.z = world_distance(at.z + ((location.flags & _object_location_from_ceiling) ? polygon->ceiling_height
                                                                                 : polygon->floor_height));
  int16 object_index = new_object_in_polygon(at, location.polygon_index, shape, location.yaw);
  if (object_index != NONE && (location.flags & _object_location_is_invisible))
    SET_OBJECT_INVISIBILITY(get_object_data(object_index), true);
  return object_index;
}

int16 attach_parasitic_object(int16 host_index, shape_ref shape, angle facing)
{
  object_data* last = get_object_data(host_index);
  // A new parasite goes at the end of the chain, so those already riding on the host keep their
  // order.
  for (size_t steps = link_limit(); steps > 0 && last->parasitic_object != NONE; --steps)
    last = get_object_data(last->parasitic_object);

  int16 parasite_index = allocate_object(shape, facing);
  // Having no slot is fatal here, unlike in new_object_in_polygon, so room must be certain before
  // the call.
  vassert(parasite_index!=NONE);
  object_data* parasite = get_object_data(parasite_index);
  last->parasitic_object = parasite_index;
  // The parasite enters no polygon's list; from here on translate_object brings its location and
  // polygon along with the host's.
  parasite->location = last->location;
  parasite->flags = uint16(parasite->flags | (last->flags & _object_display_bits));
  return parasite_index;
}

// Expects a host that has a parasite. The slot behind the returned pointer is already free, so
// read it before another allocation can take it over.
object_data* remove_parasitic_object(int16 host_index)
{
  object_data* host = get_object_data(host_index);
  object_data* parasite = get_object_data(host->parasitic_object);
  host->parasitic_object = NONE;
  // The whole chain goes: a parasite's own parasites have nothing else to
  // ride on and would keep their slots for ever.
  free_parasitic_chain(object_index_of(parasite));
  return parasite;
}

void remove_object(int16 object_index)
{
  object_data* object = get_object_data(object_index);
  // Looked up before anything is freed, so an object missing from its list stops the program with
  // its data still whole.
  int16* link = find_link_to(object_index, object->polygon);
  vassert_msg(link, "Assertion failed: *next_object != NONE");
  free_parasitic_chain(object->parasitic_object);
  object->parasitic_object = NONE;
  services().detach_sounds_from_object(object_index);
  // The position index has to hear of it while the object is still linked, as it walks the list to
  // move the places of those ahead.
  object_positions_removing(object_index, object->polygon);
  *link = object->next_object;
  MARK_SLOT_AS_FREE(object);
}

// Takes the object out but keeps its slot and parasites. Its next_object is left as it was and
// means nothing until the object is pushed again.
void remove_object_from_polygon_list(int16 object_index, int16 polygon_index)
{
  object_data* object = get_object_data(object_index);
  int16* link = find_link_to(object_index, polygon_index);
  vassert_msg(link, "Assertion failed: *next_object != NONE");
  object_positions_removing(object_index, polygon_index);
  *link = object->next_object;
  object->polygon = NONE;
}

void unlink_object_from_polygon(int16 object_index)
{
  remove_object_from_polygon_list(object_index, get_object_data(object_index)->polygon);
}

void rebuild_polygon_object_lists()
{
  // Comes first, so that the pushes below find no polygon taken and do not extend records of the
  // old lists.
  object_positions_forget_all();
  for (int16 i = 0; i < dynamic_world->polygon_count; ++i)
    polygon_data_at(i)->first_object = NONE;

  // Parasites ride on their hosts and belong to no list.
  std::vector<bool> is_parasite(objects.size(), false);
  // Parasites are marked in a walk of their own, because one may sit in a lower slot than its
  // host: with a host in slot 7 and its parasite in slot 2, a single walk would list the parasite
  // first.
  for (size_t i = 0; i < objects.size(); ++i) {
    if (SLOT_IS_FREE(&objects[i]))
      continue;
    int16 next = objects[i].parasitic_object;
    // The links are range-checked here, and a parasite already marked ends the chain, which also
    // stops a loop.
    for (size_t steps = link_limit(); steps > 0 && next >= 0 && size_t(next) < objects.size() && !is_parasite[size_t(next)];
         --steps) {
      is_parasite[size_t(next)] = true;
      next = objects[size_t(next)].parasitic_object;
    }
  }

  // Each push goes to the head, so the lists end up in falling slot order: slots 2, 5 and 9 give
  // 9, 5, 2.
  for (size_t i = 0; i < objects.size(); ++i) {
    object_data* object = &objects[i];
    if (SLOT_IS_FREE(object) || is_parasite[i])
      continue;
    // An object with a polygon outside the map keeps its slot but goes into no list.
    if (object->polygon < 0 || object->polygon >= dynamic_world->polygon_count)
      continue;
    push_onto_polygon(int16(i), object->polygon);
  }
}

void turn_object_into_garbage(int16 object_index)
{
  object_data* object = get_object_data(object_index);
  const bool doubled = garbage_limit_doubled();
  const int per_polygon = doubled ? 2 * MAXIMUM_GARBAGE_OBJECTS_PER_POLYGON : MAXIMUM_GARBAGE_OBJECTS_PER_POLYGON;
  const int per_map = doubled ? 2 * MAXIMUM_GARBAGE_OBJECTS_PER_MAP : MAXIMUM_GARBAGE_OBJECTS_PER_MAP;

  // The object itself is never the one given up, even when it already is
  // garbage.
  int count = 0;
  // Ends up as the garbage nearest the end of the list; as pushes go to the head, that tends to be
  // the oldest.
  int16 last_garbage = NONE;
  int16 next = polygon_of(object)->first_object;
  for (size_t steps = link_limit(); steps > 0 && next != NONE; --steps) {
    object_data* other = get_object_data(next);
    if (next != object_index && GET_OBJECT_OWNER(other) == _object_is_garbage) {
      ++count;
      last_garbage = next;
    }
    next = other->next_object;
  }

  // The count leaves this object out, so with a limit of 10 an eleventh piece still fits, and
  // after that each new one replaces another.
  if (count > per_polygon) {
    remove_object(last_garbage);
  } else if (dynamic_world->garbage_object_count < per_map) {
    // Only here does the map's count rise; in the other branches one piece goes as another comes,
    // so it stands.
    dynamic_world->garbage_object_count = int16(dynamic_world->garbage_object_count + 1);
  } else {
    const size_t n = objects.size();
    // The search starts at the next slot and wraps: from slot 6 of 8 it goes 7, 0, 1 up to 5. As k
    // stays below n, it never comes back to the object itself.
    for (size_t k = 1; k < n; ++k) {
      size_t i = (size_t(object_index) + k) % n;
      object_data* other = &objects[i];
      if (SLOT_IS_USED(other) && GET_OBJECT_OWNER(other) == _object_is_garbage) {
        remove_object(int16(i));
        break;
      }
    }
  }
  SET_OBJECT_OWNER(object, _object_is_garbage);
}

// ---- Movement ----

bool translate_object(int16 object_index, world_coord3d& location, int16 polygon_index)
{
  object_data* object = get_object_data(object_index);
  const int16 old_polygon_index = object->polygon;
  bool changed = false;

  // With no polygon given, the way is followed from the old location, so object->location must not
  // be changed before this.
  if (polygon_index == NONE) {
    const world_point2d from = {object->location.x, object->location.y};
    const world_point2d to = {location.x, location.y};
    polygon_index = find_destination_polygon(from, to, old_polygon_index);
    if (polygon_index == NONE) {
      // No way there (or round a loop of bad links): stay in the old polygon,
      // at its centre.
      polygon_index = old_polygon_index;
      // Only x and y are replaced; the height stays as the caller gave it. The caller sees the
      // change through the reference and the true result.
      const world_point2d& center = polygon_data_at(old_polygon_index)->center;
      location.x = center.x;
      location.y = center.y;
      changed = true;
    }
  }

  if (polygon_index != old_polygon_index) {
    // Both list changes happen while the object still has its old location.
    remove_object_from_polygon_list(object_index, old_polygon_index);
    push_onto_polygon(object_index, polygon_index);
    changed = true;
  }

  object->location = location;
  // Follows the assignment, since the index takes the cell from the stored location.
  object_positions_moved(object_index);
  int16 parasite_index = object->parasitic_object;
  for (size_t steps = link_limit(); steps > 0 && parasite_index != NONE; --steps) {
    object_data* parasite = get_object_data(parasite_index);
    // Parasites are in no list, so setting their polygon directly needs no relinking.
    parasite->polygon = polygon_index;
    parasite->location = location;
    parasite_index = parasite->parasitic_object;
  }
  return changed;
}

bool change_polygon_height(int16 polygon_index, world_distance new_floor_height, world_distance new_ceiling_height,
                           const damage_definition* damage)
{
  // A refusal leaves the polygon's heights and its other objects as they were.
  if (!platform_fits_monsters(polygon_index, new_floor_height, new_ceiling_height, damage))
    return false;

  polygon_data* polygon = polygon_data_at(polygon_index);
  int16 next = polygon->first_object;
  for (size_t steps = link_limit(); steps > 0 && next != NONE; --steps) {
    object_data* object = get_object_data(next);
    if (OBJECT_IS_VISIBLE(object)) {
      if (GET_OBJECT_OWNER(object) == _object_is_monster)
        monster_floor_moved(object->permutation, polygon_index, new_floor_height);
      else if (object->location.z == polygon->floor_height)
        object->location.z = new_floor_height;
    }
    next = object->next_object;
  }
  // Set after the walk, which compares the objects with the old floor height.
  polygon->ceiling_height = new_ceiling_height;
  polygon->floor_height = new_floor_height;
  return true;
}

// ---- Animation and display ----

void animate_object(int16 object_index)
{
  for (size_t steps = link_limit(); steps > 0 && object_index != NONE; --steps) {
    object_data* object = get_object_data(object_index);
    // An invisible object is skipped but its parasites still animate; a visible one with no
    // animation record ends the whole chain.
    if (OBJECT_IS_VISIBLE(object) && !animate_one_object(object_index))
      return;
    object_index = object->parasitic_object;
  }
}

void set_object_shape_and_transfer_mode(int16 object_index, shape_ref shape, int16 transfer_mode)
{
  object_data* object = get_object_data(object_index);
  // Asking for the shape already shown does not restart its animation.
  if (shape != object->shape) {
    shape_animation_data* record = services().sequence_animation_info(shape);
    // An unknown shape leaves the object untouched, and the transfer mode is not changed either.
    if (!record)
      return;
    object->shape = shape;
    // Starts at one tick because the first frame's sound is played here; with 0 the next
    // animate_one_object would play it again.
    object->sequence = BUILD_SEQUENCE(0, 1);
    object->flags = uint16(object->flags & ~_object_animation_bits);
    if (shape_transfer_rules(record, object))
      object->transfer_phase = 0;
    play_animation_sound(object_index, record->first_frame_sound);
  }
  // NONE keeps the present mode, and repeating the present mode does not restart its phase.
  if (transfer_mode != NONE && transfer_mode != object->transfer_mode) {
    object->transfer_mode = transfer_mode;
    object->transfer_phase = 0;
  }
}

bool randomize_object_sequence(int16 object_index, shape_ref shape)
{
  object_data* object = get_object_data(object_index);
  shape_animation_data* record = services().sequence_animation_info(shape);
  if (!record || record->number_of_views != _view_kind_random_still)
    return false;
  int frames = bounds_of(record).frames;
  // Keeps the remainder below from dividing by zero when the record has no frames.
  if (frames < 1)
    frames = 1;
  object->shape = shape;
  // The random number is drawn only once the shape is known to be of this kind, so a refused call
  // leaves the global sequence where it was.
  object->sequence = BUILD_SEQUENCE(next_global_random() % frames, 0);
  return true;
}

void object_view_shape(const world_point2d& viewer, int16 object_index, shape_and_transfer_mode& data)
{
  object_data* object = get_object_data(object_index);
  // This is the answer for nothing to draw. On the early returns below the other fields are not
  // filled in, so callers must look at this one first.
  data.collection_code = NONE;
  shape_animation_data* record = services().sequence_animation_info(object->shape);
  if (!record || record->frames_per_view < 1)
    return;

  const animation_bounds b = bounds_of(record);
  const int frame = GET_SEQUENCE_FRAME(object->sequence);
  const int ticks = GET_SEQUENCE_TICKS(object->sequence);
  angle bearing = angle_of_vector(int32(object->location.x) - viewer.x, int32(object->location.y) - viewer.y);
  // The mask brings the difference into 0 to 511: bearing 10 with facing 500 gives -490, which
  // becomes 22.
  int d = int(uint16(bearing - object->facing)) & (NUMBER_OF_ANGLES - 1);
  int view = view_for_direction(record->number_of_views, d);
  if (view == NONE)
    return;
  // A frame the shape does not have (a saved sequence, a changed shape) or
  // a table shorter than its views and frames draws nothing.
  size_t slot = size_t(view) * size_t(record->frames_per_view) + size_t(frame);
  if (frame >= b.frames || slot >= record->low_level_shape_indexes.size())
    return;

  data.collection_code = int16(object->shape >> 8);
  // The table runs view by view: with 6 frames per view, view 2 and frame 3 read entry 15.
  data.low_level_shape_index = record->low_level_shape_indexes[slot];
  int16 period;
  if (shape_transfer_rules(record, object)) {
    data.transfer_mode = record->transfer_mode;
    period = record->transfer_mode_period;
  } else {
    data.transfer_mode = object->transfer_mode;
    period = object->transfer_period;
  }
  // The phase as a fraction of its period: 3 of 12 gives a quarter of FIXED_ONE. A period of 0
  // gives 0 and avoids the division.
  data.transfer_phase = period ? _fixed(INTEGER_TO_FIXED(int32(object->transfer_phase)) / period) : 0;
  data.frame = int16(frame);
  data.next_frame = int16(frame + 1 < b.frames ? frame + 1 : b.loop_frame);
  // A full count marks the tick on which the frame changed, so with 3 ticks per frame the stored
  // 3, 1, 2 become 0, 1, 2.
  data.ticks_since_last_update = int16(ticks >= b.ticks_per_frame ? ticks - b.ticks_per_frame : ticks);
  data.ticks_per_frame = int16(b.ticks_per_frame);
}

namespace {

world_location3d sound_location_of(const object_data* object)
{
  world_location3d source;
  source.point = object->location;
  source.polygon_index = object->polygon;
  // A monster is heard from its own sound location. The index is checked because monsters is read
  // directly; one out of range falls back to the object's place.
  if (GET_OBJECT_OWNER(object) == _object_is_monster && object->permutation >= 0 &&
      size_t(object->permutation) < monsters.size()) {
    const monster_data& monster = monsters[size_t(object->permutation)];
    source.point = monster.sound_location;
    source.polygon_index = monster.sound_polygon_index;
  }
  return source;
}

} // namespace

void sound_at_object(int16 object_index, int16 sound_index)
{
  object_data* object = get_object_data(object_index);
  const world_location3d source = sound_location_of(object);
  services().play_sound(sound_index, &source, object_index, object->sound_pitch);
}

bool get_object_sound_location(int16 object_index, world_location3d& location)
{
  // Takes any index, even one whose object is gone by now; the location is written only on
  // success.
  if (object_index < 0 || size_t(object_index) >= objects.size() || !SLOT_IS_USED(&objects[size_t(object_index)]))
    return false;
  location = sound_location_of(&objects[size_t(object_index)]);
  return true;
}

_fixed object_light_intensity(int16 object_index)
{
  int16 light_index = polygon_of(get_object_data(object_index))->floor_lightsource_index;
  // A negative index means the floor has no light, and the intensity is then 0.
  return light_index < 0 ? 0 : current_light_intensity(size_t(light_index));
}

// ---- Undoing a prediction ----

void defer_object_insertion(int16 object_index, int16 next_object)
{
  deferred_insertions.emplace_back(object_index, next_object);
}

void perform_deferred_object_insertions()
{
  // Passes repeat because an object may wait for another that is itself waiting. With A before B,
  // B before C and only C in the list, the first pass places B and the second A.
  while (!deferred_insertions.empty()) {
    bool something_changed = false;
    for (size_t k = 0; k < deferred_insertions.size();) {
      const int16 object_index = deferred_insertions[k].first;
      const int16 next = deferred_insertions[k].second;
      object_data* object = get_object_data(object_index);
      int16* link = &polygon_of(object)->first_object;
      bool placed = false;
      // A list of n objects has n + 1 links, and the last one must be tried too.
      for (size_t steps = link_limit() + 1; steps > 0; --steps) {
        // Compared before the test for the end, so a pair whose second is NONE goes to the end of
        // the list, or into an empty one.
        if (*link == next) {
          object->next_object = next;
          *link = object_index;
          // The object may land anywhere in the list, which the index cannot patch as it does a
          // push at the head.
          object_positions_reordered(object->polygon);
          placed = true;
          break;
        }
        if (*link == NONE)
          break;
        link = &get_object_data(*link)->next_object;
      }
      if (placed) {
        // The next pair slides into position k, so k is not advanced.
        deferred_insertions.erase(deferred_insertions.begin() + ptrdiff_t(k));
        something_changed = true;
      } else {
        ++k;
      }
    }
    // A pass that places nothing would repeat for ever, as the lists would be the same next time.
    vassert(something_changed);
  }
}

size_t deferred_object_insertion_count() { return deferred_insertions.size(); }

// Room for one pair per object, so that deferring up to that many allocates nothing.
void reserve_deferred_object_insertions() { deferred_insertions.reserve(objects.size()); }
