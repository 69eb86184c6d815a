// The world's records and arrays, their bounded accessors and the bulk resets.
#include "map.h"

#include <new>

#include "csalerts.h"
#include "csstrings.h"
#include "dynamic_limits.h"
#include "effects.h"
#include "lightsource.h"
#include "media.h"
#include "monsters.h"
#include "pathfinding.h"
#include "platforms.h"
#include "player.h"
#include "projectiles.h"
#include "world_parts.h"

// Both pointers stay null until allocate_world_records runs. Most accessors below read their
// bounds through dynamic_world, so that call must come before them.
static_data* static_world = nullptr;
dynamic_data* dynamic_world = nullptr;

// The arrays down to medias start empty and not present. Their bool test becomes true only after
// they are given a size, which is what the vassert checks on the geometry arrays rely on.
world_array<endpoint_data> map_endpoints;
world_array<line_data> map_lines;
world_array<side_data> map_sides;
world_array<polygon_data> map_polygons;
world_array<int16> map_indexes;
world_array<ambient_sound_image_data> ambient_sound_images;
world_array<random_sound_image_data> random_sound_images;
world_array<map_annotation> map_annotations;
world_array<map_object> map_objects;
world_array<uint8> automap_lines;
world_array<uint8> automap_polygons;
world_array<platform_data> platforms;
world_array<light_data> lights;
world_array<media_data> medias;

// The object-kind arrays exist from program start with the built-in limits.
world_array<object_data> objects(dynamic_limit_value(_dynamic_limit_objects));
world_array<monster_data> monsters(dynamic_limit_value(_dynamic_limit_monsters));
world_array<projectile_data> projectiles(dynamic_limit_value(_dynamic_limit_projectiles));
world_array<effect_data> effects(dynamic_limit_value(_dynamic_limit_effects));

namespace {

// A count from dynamic_world as an array bound; a negative count bounds
// nothing.
inline size_t count_bound(int16 count)
{
  return count > 0 ? size_t(count) : 0;
}

// Indexes are compared as unsigned numbers, so negative ones fail as too large.
inline size_t unsigned_index(int32 index)
{
  // The index -1 becomes 4294967295, above any int16 count, so one upper-bound test also rejects
  // negative indexes.
  return size_t(uint32(index));
}

} // namespace

// May be called again: records that exist are kept and cleared in place, so pointers to them stay
// valid while their contents are lost.
void allocate_world_records()
{
  if (!static_world)
    static_world = new (std::nothrow) static_data;
  if (!dynamic_world)
    dynamic_world = new (std::nothrow) dynamic_data;
  // The nothrow form of new gives null on failure, so this test has to stand before the memset
  // calls that write through both pointers.
  vassert(static_world&&dynamic_world);
  memset(static_world, 0, sizeof(static_data));
  memset(dynamic_world, 0, sizeof(dynamic_data));
  allocate_player_memory();
}

void reset_world_for_new_game() { reset_world_parts_for_new_game(); }

void reset_world_for_new_level()
{
  // The old level's objects go now, so limits kept aside can take effect.
  apply_pending_dynamic_limits();
  reset_world_parts_for_new_level();
}

// Each count is the highest used slot plus one, not the number of used slots: with only slots 0
// and 5 in use the count is 6. Loops up to a count must therefore still skip free slots.
void recalculate_map_counts()
{
  dynamic_world->object_count = highest_used_slot_count(objects);
  dynamic_world->monster_count = highest_used_slot_count(monsters);
  dynamic_world->projectile_count = highest_used_slot_count(projectiles);
  dynamic_world->effect_count = highest_used_slot_count(effects);
  dynamic_world->light_count = highest_used_slot_count(lights);
}

// Shrinking drops the records at the end and growing may move the storage, so record pointers
// taken earlier must not be used afterwards.
void resize_dynamic_limit_arrays()
{
  effects.resize_records(dynamic_limit_value(_dynamic_limit_effects));
  objects.resize_records(dynamic_limit_value(_dynamic_limit_objects));
  monsters.resize_records(dynamic_limit_value(_dynamic_limit_monsters));
  projectiles.resize_records(dynamic_limit_value(_dynamic_limit_projectiles));
  allocate_path_records();
}

namespace {
template <typename T>
bool any_slot_used(const std::vector<T>& records)
{
  for (const T& record : records)
    if (SLOT_IS_USED(&record))
      return true;
  return false;
}
} // namespace

// Reads the slot flags themselves, so the answer holds even when the counts in dynamic_world are
// out of date. Lights are left out because they are sized per level, not by the dynamic limits.
bool world_has_live_records()
{
  return any_slot_used(objects) || any_slot_used(monsters) || any_slot_used(projectiles) || any_slot_used(effects);
}

// The slow path of get_object_data, reached when its quick test fails. The bound is the whole
// array, not object_count, so a slot above the last count can still be reached.
object_data* checked_object_data(int32 object_index)
{
  object_data* object = objects.element_or_null(unsigned_index(object_index), objects.size());
  vassert_msg(object, format_into_buffer(shared_text_buffer, "object index #%d is out of range", int(object_index)));
  // Has to follow the range check, since the macro reads the flags through the pointer.
  vassert_msg(SLOT_IS_USED(object),
              format_into_buffer(shared_text_buffer, "object index #%d is unused", int(object_index)));
  return object;
}

// Reports why polygon_data_at found no record. An absent array fails first, apart from a bad
// index; with a polygon_count of 10, indexes -1 and 10 both fail the range check.
polygon_data* checked_polygon_data(int32 polygon_index)
{
  vassert(map_polygons);
  polygon_data* polygon =
      map_polygons.element_or_null(unsigned_index(polygon_index), count_bound(dynamic_world->polygon_count));
  vassert_msg(polygon,
              format_into_buffer(shared_text_buffer, "polygon index #%d is out of range", int(polygon_index)));
  return polygon;
}

line_data* checked_line_data(int32 line_index)
{
  vassert(map_lines);
  line_data* line = map_lines.element_or_null(unsigned_index(line_index), count_bound(dynamic_world->line_count));
  vassert_msg(line, format_into_buffer(shared_text_buffer, "line index #%d is out of range", int(line_index)));
  return line;
}

// A negative side index is fatal here, unlike in the sound image getters, which return null.
side_data* checked_side_data(int32 side_index)
{
  vassert(map_sides);
  side_data* side = map_sides.element_or_null(unsigned_index(side_index), count_bound(dynamic_world->side_count));
  vassert_msg(side, format_into_buffer(shared_text_buffer, "side index #%d is out of range", int(side_index)));
  return side;
}

endpoint_data* checked_endpoint_data(int32 endpoint_index)
{
  vassert(map_endpoints);
  endpoint_data* endpoint =
      map_endpoints.element_or_null(unsigned_index(endpoint_index), count_bound(dynamic_world->endpoint_count));
  vassert_msg(endpoint,
              format_into_buffer(shared_text_buffer, "endpoint index #%d is out of range", int(endpoint_index)));
  return endpoint;
}

int16* get_map_indexes(int32 index, int32 count)
{
  vassert(map_indexes);
  // The indexes come from map data: a negative count or a range past the
  // array's own end gives null as well.
  int64 end = int64(index) + int64(count);
  // The limit becomes the smaller of the recorded count and the real array length, so a count that
  // is too large cannot lead past the storage.
  int64 limit = int64(count_bound(dynamic_world->map_index_count));
  if (int64(map_indexes.size()) < limit)
    limit = int64(map_indexes.size());
  // With a limit of 100, index 98 and count 2 end at 100 and pass, while count 3 ends at 101 and
  // gives null. A count of 0 at index 100 passes too, with a pointer that must not be read.
  if (index < 0 || count < 0 || end > limit)
    return nullptr;
  return map_indexes.data() + index;
}

// Needs no presence check: an array without a size has length 0, so every index gives null.
ambient_sound_image_data* get_ambient_sound_image(int32 ambient_sound_image_index)
{
  return ambient_sound_images.element_or_null(unsigned_index(ambient_sound_image_index),
                                              count_bound(dynamic_world->ambient_sound_image_count));
}

random_sound_image_data* get_random_sound_image(int32 random_sound_image_index)
{
  return random_sound_images.element_or_null(unsigned_index(random_sound_image_index),
                                             count_bound(dynamic_world->random_sound_image_count));
}

// To visit every annotation, start index at 0 and call until null. A null result leaves index
// unchanged.
map_annotation* step_map_annotations(int16& index)
{
  map_annotation* note =
      map_annotations.element_or_null(unsigned_index(index), count_bound(dynamic_world->annotation_count));
  if (note)
    index = int16(index + 1);
  return note;
}

std::string bounded_text(const char* field, size_t capacity)
{
  // The length stops at the first zero or at capacity, so a 64-byte field without a zero gives all
  // 64 characters and nothing beyond it is read.
  return std::string(field, strnlen(field, capacity));
}
