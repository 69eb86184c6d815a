// The world's records and arrays: the level's geometry, the single records
// static_world and dynamic_world, the arrays of objects, monsters,
// projectiles and effects, and the bounded accessors through which the other
// modules reach them.
#ifndef CORVANE_MAP_H
#define CORVANE_MAP_H

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "cstypes.h"
#include "damage_definition.h"
#include "world.h"

// A reference to one frame of a shapes collection: bits 0-7 frame, 8-12
// collection, 13-15 colour table; 0xFFFF is none.
typedef uint16 shape_ref;
const shape_ref NONE_SHAPE = 0xFFFF;

// Bit 15 of a record's flags word marks a used slot of a world array.
const uint16 SLOT_IS_USED_BIT = 0x8000;
#define SLOT_IS_USED(o) (((o)->flags & SLOT_IS_USED_BIT) != 0)
#define SLOT_IS_FREE(o) (!SLOT_IS_USED(o))
#define MARK_SLOT_AS_USED(o) ((o)->flags = uint16((o)->flags | SLOT_IS_USED_BIT))
#define MARK_SLOT_AS_FREE(o) ((o)->flags = uint16((o)->flags & ~SLOT_IS_USED_BIT))

const int MAXIMUM_VERTICES_PER_POLYGON = 8;
const int LEVEL_NAME_LENGTH = 66;
const int MAP_ANNOTATION_TEXT_LENGTH = 64;

// Stored sizes.
const size_t SIZEOF_world_point2d = 4;
const size_t SIZEOF_endpoint_data = 16;
const size_t SIZEOF_line_data = 32;
const size_t SIZEOF_side_data = 64;
const size_t SIZEOF_side_texture_definition = 6;
const size_t SIZEOF_side_exclusion_zone = 16;
const size_t SIZEOF_polygon_data = 128;
const size_t SIZEOF_map_object = 16;
const size_t SIZEOF_map_annotation = 72;
const size_t SIZEOF_static_data = 88;
const size_t SIZEOF_object_frequency_definition = 12;
const size_t SIZEOF_ambient_sound_image_data = 16;
const size_t SIZEOF_random_sound_image_data = 32;
const size_t SIZEOF_object_data = 32;
const size_t SIZEOF_dynamic_data = 604;
const size_t SIZEOF_directory_data = 74;
const size_t SIZEOF_game_setup_data = 18; // stored; the cheat flags are not

// ---- Geometry ----

// Endpoint flags.
const uint16 _endpoint_is_solid = 0x0001;
const uint16 _endpoint_is_elevation = 0x0002;
const uint16 _endpoint_is_transparent = 0x0004;

struct endpoint_data {
  uint16 flags;
  world_distance highest_adjacent_floor_height;
  world_distance lowest_adjacent_ceiling_height;
  world_point2d vertex;
  world_point2d transformed; // drawing coordinates, written by the renderer
  int16 supporting_polygon_index;
};

// Line flags.
const uint16 SOLID_LINE_BIT = 0x4000;
const uint16 TRANSPARENT_LINE_BIT = 0x2000;
const uint16 LANDSCAPE_LINE_BIT = 0x1000;
const uint16 ELEVATION_LINE_BIT = 0x0800;
const uint16 VARIABLE_ELEVATION_LINE_BIT = 0x0400;
const uint16 LINE_HAS_TRANSPARENT_SIDE_BIT = 0x0200;

struct line_data {
  int16 endpoint_indexes[2];
  uint16 flags;
  world_distance length;
  world_distance highest_adjacent_floor;
  world_distance lowest_adjacent_ceiling;
  // The side at index 0 faces the clockwise owner, the other the
  // counterclockwise one.
  int16 clockwise_polygon_side_index;
  int16 counterclockwise_polygon_side_index;
  int16 clockwise_polygon_owner;
  int16 counterclockwise_polygon_owner;
};

struct side_texture_definition {
  world_distance x0, y0;
  shape_ref texture;
};

struct side_exclusion_zone {
  world_point2d e0, e1, e2, e3;
};

// Side flags.
const uint16 _control_panel_status = 0x0001;
const uint16 _side_is_control_panel = 0x0002;

struct side_data {
  int16 type;
  uint16 flags;
  side_texture_definition primary_texture;
  side_texture_definition secondary_texture;
  side_texture_definition transparent_texture;
  side_exclusion_zone exclusion_zone;
  int16 control_panel_type;
  int16 control_panel_permutation;
  int16 primary_transfer_mode;
  int16 secondary_transfer_mode;
  int16 transparent_transfer_mode;
  int16 polygon_index;
  int16 line_index;
  int16 primary_lightsource_index;
  int16 secondary_lightsource_index;
  int16 transparent_lightsource_index;
  int32 ambient_delta;
};

// Polygon types, as stored in a polygon's type field.
enum {
  _polygon_is_normal,                  // 0
  _polygon_is_item_impassable,
  _polygon_is_monster_impassable,
  _polygon_is_hill,
  _polygon_is_base,
  _polygon_is_platform,                // 5
  _polygon_is_light_on_trigger,
  _polygon_is_platform_on_trigger,
  _polygon_is_light_off_trigger,
  _polygon_is_platform_off_trigger,
  _polygon_is_teleporter,              // 10
  _polygon_is_zone_border,
  _polygon_is_goal,
  _polygon_is_visible_monster_trigger,
  _polygon_is_invisible_monster_trigger,
  _polygon_is_dual_monster_trigger,    // 15
  _polygon_is_item_trigger,
  _polygon_must_be_explored,
  _polygon_is_automatic_exit,
  _polygon_is_minor_ouch,
  _polygon_is_major_ouch,              // 20
  _polygon_is_glue,
  _polygon_is_glue_trigger,
  _polygon_is_superglue,
  NUMBER_OF_POLYGON_TYPES              // 24
};

const uint16 POLYGON_IS_DETACHED = 0x4000;

struct polygon_data {
  int16 type;
  uint16 flags;
  int16 permutation;
  uint16 vertex_count;
  int16 endpoint_indexes[MAXIMUM_VERTICES_PER_POLYGON];
  int16 line_indexes[MAXIMUM_VERTICES_PER_POLYGON];
  shape_ref floor_texture;
  shape_ref ceiling_texture;
  world_distance floor_height;
  world_distance ceiling_height;
  int16 floor_lightsource_index;
  int16 ceiling_lightsource_index;
  int32 area;
  int16 first_object;
  int16 first_exclusion_zone_index;
  int16 line_exclusion_zone_count;
  int16 point_exclusion_zone_count;
  int16 floor_transfer_mode;
  int16 ceiling_transfer_mode;
  int16 adjacent_polygon_indexes[MAXIMUM_VERTICES_PER_POLYGON];
  int16 first_neighbor_index;
  int16 neighbor_count;
  world_point2d center;
  int16 side_indexes[MAXIMUM_VERTICES_PER_POLYGON];
  world_point2d floor_origin;
  world_point2d ceiling_origin;
  int16 media_index;
  int16 media_lightsource_index;
  int16 sound_source_indexes;
  int16 ambient_sound_image_index;
  int16 random_sound_image_index;
};

// The vertex arrays hold 8 entries whatever a record claims.
inline int polygon_vertex_count(const polygon_data* polygon)
{
  return polygon->vertex_count > MAXIMUM_VERTICES_PER_POLYGON ? MAXIMUM_VERTICES_PER_POLYGON
                                                              : int(polygon->vertex_count);
}

// ---- Placed objects and labels ----

enum {
  _saved_monster = 0,
  _saved_object = 1, // scenery
  _saved_item = 2,
  _saved_player = 3,
  _saved_goal = 4,
  _saved_sound_source = 5
};

const uint16 _map_object_is_invisible = 0x0001;
const uint16 _map_object_hanging_from_ceiling = 0x0002;

struct map_object {
  int16 type;
  int16 index;
  int16 facing;
  int16 polygon_index;
  world_coord3d location;
  uint16 flags;
};

// The text is kept exactly as stored, so that it is written back unchanged;
// it need not end in a zero: read it with map_annotation_text().
struct map_annotation {
  int16 type;
  world_point2d location;
  int16 polygon_index;
  char text[MAP_ANNOTATION_TEXT_LENGTH];
};

// ---- The level's static information ----

// Mission flags.
const int16 _mission_extermination = 0x0001;
const int16 _mission_exploration = 0x0002;
const int16 _mission_retrieval = 0x0004;
const int16 _mission_repair = 0x0008;
const int16 _mission_level_counters = 0x0010;

// Environment flags.
const int16 _environment_vacuum = 0x0001;
const int16 _environment_sensor_mode = 0x0002;
const int16 _environment_stripped = 0x0004;
const int16 _environment_low_gravity = 0x0008;

// The level name, like the annotation text, is kept as stored and read only
// with a bound (level_name_text()).
struct static_data {
  int16 environment_code;
  int16 physics_model;
  int16 landscape;
  int16 mission_flags;
  int16 environment_flags;
  char level_name[LEVEL_NAME_LENGTH];
  uint32 entry_point_flags;
};

// One level's entry in a map file's wad directory.
struct directory_data {
  int16 unused_0;
  int16 unused_1;
  uint32 entry_point_flags;
  char level_name[LEVEL_NAME_LENGTH];
};

// Placement rule of one monster or item type.
const uint16 _reappears_in_random_location = 0x0001;

struct object_frequency_definition {
  uint16 flags;
  int16 initial_count;
  int16 minimum_count;
  int16 maximum_count;
  int16 random_count;
  uint16 random_chance;
};

const int MAXIMUM_OBJECT_TYPES = 64;

// ---- Sound images ----

struct ambient_sound_image_data {
  uint16 flags;
  int16 sound_index;
  int16 volume;
};

const uint16 _sound_image_is_non_directional = 0x0001;

struct random_sound_image_data {
  uint16 flags;
  int16 sound_index;
  int16 volume;
  int16 delta_volume;
  int16 period;
  int16 delta_period;
  angle direction;
  angle delta_direction;
  _fixed pitch;
  _fixed delta_pitch;
  int16 phase;
};

// ---- World objects ----

// Owner kinds, bits 0-2 of an object's flags.
enum {
  _object_is_normal = 0,
  _object_is_scenery = 1,
  _object_is_monster = 2,
  _object_is_projectile = 3,
  _object_is_effect = 4,
  _object_is_item = 5,
  _object_is_garbage = 7
};
#define GET_OBJECT_OWNER(o) ((o)->flags & 7)
#define SET_OBJECT_OWNER(o, owner) ((o)->flags = uint16(((o)->flags & ~7) | ((owner) & 7)))

struct object_data {
  world_coord3d location;
  int16 polygon;
  angle facing;
  shape_ref shape;
  uint16 sequence; // bits 12-15 the frame, 0-11 the ticks within it
  uint16 flags;
  int16 transfer_mode;
  int16 transfer_period;
  int16 transfer_phase;
  int16 permutation;
  int16 next_object;
  int16 parasitic_object;
  _fixed sound_pitch;
};

// A damage_definition flag, kept inside monster and projectile definitions.
const int16 _alien_damage = 0x0001;

// ---- The running game ----

// Game option: monsters are placed and replaced.
const int16 _monsters_replenish = 0x0010;

struct game_setup_data {
  int32 game_time_remaining;
  int16 game_type;
  int16 game_options;
  uint16 cheat_flags; // not stored
  int16 kill_limit;
  int16 initial_random_seed;
  int16 difficulty_level;
  int16 parameters[2];
};

const uint16 _allow_crosshair = 0x0001;
const uint16 _allow_zoom = 0x0002;
const uint16 _allow_behindview = 0x0004;

struct dynamic_data {
  int32 tick_count;
  uint16 random_seed;
  game_setup_data game_information;
  int16 player_count;
  int16 speaking_player_index;
  int16 platform_count;
  int16 endpoint_count;
  int16 line_count;
  int16 side_count;
  int16 polygon_count;
  int16 spare_count_0; // stored and restored unchanged
  int16 map_index_count;
  int16 ambient_sound_image_count;
  int16 random_sound_image_count;
  int16 object_count;
  int16 monster_count;
  int16 projectile_count;
  int16 effect_count;
  int16 light_count;
  int16 annotation_count;
  int16 spare_count_1; // stored and restored unchanged
  int16 map_object_count;
  int16 garbage_object_count;
  int16 target_search_cursor;
  int16 path_build_cursor;
  int16 monster_demotion_counter;
  int16 monster_skip_counter;
  int16 civilians_killed_by_players;
  int16 random_monsters_left[MAXIMUM_OBJECT_TYPES];
  int16 current_monster_count[MAXIMUM_OBJECT_TYPES];
  int16 random_items_left[MAXIMUM_OBJECT_TYPES];
  int16 current_item_count[MAXIMUM_OBJECT_TYPES];
  int16 current_level_number;
  int16 level_counter_a;
  int16 level_counter_b;
  int16 total_level_counter_a;
  int16 total_level_counter_b;
  int16 game_rule_state[3];
};

// ---- Arrays ----

// A world array: zero-filled records, growing and shrinking as a whole; it
// counts as present once it was given a size, even a size of 0.
template <typename T>
class world_array : public std::vector<T> {
public:
  world_array() = default;
  explicit world_array(size_t count) : std::vector<T>(count), present(true) {}

  // Keeps the first records, drops or zero-fills the rest.
  void resize_records(size_t count)
  {
    this->resize(count);
    present = true;
  }
  // count zero-filled records.
  void assign_zeroed(size_t count)
  {
    this->assign(count, T());
    zero_bytes();
    present = true;
  }
  void zero_all()
  {
    this->assign(this->size(), T());
    zero_bytes();
  }

private:
  // A copy of T() need not copy its padding: plain records are cleared byte
  // by byte, so that a cleared array holds no byte of what it held before.
  void zero_bytes()
  {
    if constexpr (std::is_trivially_default_constructible<T>::value && std::is_trivially_copyable<T>::value) {
      if (!this->empty())
        std::memset(static_cast<void*>(this->data()), 0, this->size() * sizeof(T));
    }
  }

public:
  void release()
  {
    std::vector<T>().swap(*this);
    present = false;
  }
  explicit operator bool() const { return present; }

  // The element, or null when index is not below the given bound or the
  // array's own length.
  T* element_or_null(size_t index, size_t bound)
  {
    return (index < bound && index < this->size()) ? &(*this)[index] : nullptr;
  }

private:
  bool present = false;
};

extern static_data* static_world;
extern dynamic_data* dynamic_world;

// Per level.
extern world_array<endpoint_data> map_endpoints;
extern world_array<line_data> map_lines;
extern world_array<side_data> map_sides;
extern world_array<polygon_data> map_polygons;
extern world_array<int16> map_indexes;
extern world_array<ambient_sound_image_data> ambient_sound_images;
extern world_array<random_sound_image_data> random_sound_images;
extern world_array<map_annotation> map_annotations;
extern world_array<map_object> map_objects;
extern world_array<uint8> automap_lines;    // bit i % 8 of byte i / 8 per line
extern world_array<uint8> automap_polygons; // the same per polygon

// Sized by the dynamic limits.
extern world_array<object_data> objects;

// ---- Operations ----

void allocate_world_records();
void reset_world_for_new_game();
void reset_world_for_new_level();
void recalculate_map_counts();

// Resizes the objects, monsters, projectiles and effects arrays to the
// current dynamic limits and makes the paths anew.
void resize_dynamic_limit_arrays();

// True while any slot of the objects, monsters, projectiles or effects arrays
// is in use: those arrays must then keep their size until the next level's
// reset discards the records.
bool world_has_live_records();

// Highest used slot plus one, 0 when no slot is in use.
template <typename T>
int16 highest_used_slot_count(const std::vector<T>& records)
{
  size_t n = records.size();
  if (n == 0)
    return 0;
  if (SLOT_IS_USED(&records[n - 1]))
    return int16(n);
  for (size_t i = n - 1; i-- > 0;) {
    if (SLOT_IS_USED(&records[i]))
      return int16(i + 1);
  }
  return 0;
}

// The index of the first used slot of records[from, count), or count.  Most
// slots are free in play: four of them are passed over at a time.
template <typename T>
inline size_t next_used_slot(const T* records, size_t from, size_t count)
{
  while (from + 4 <= count &&
         !((records[from].flags | records[from + 1].flags | records[from + 2].flags | records[from + 3].flags) &
           SLOT_IS_USED_BIT))
    from += 4;
  while (from < count && SLOT_IS_FREE(records + from))
    ++from;
  return from;
}

// Bounded accessors: an index that is out of range (negative ones included)
// or, for objects, unused, is fatal.  Inline, for the world's inner loops;
// the checked_ forms report the fault.
object_data* checked_object_data(int32 object_index);
polygon_data* checked_polygon_data(int32 polygon_index);
line_data* checked_line_data(int32 line_index);
side_data* checked_side_data(int32 side_index);
endpoint_data* checked_endpoint_data(int32 endpoint_index);

namespace map_detail {
// The record at index when the array is present and index (compared as
// unsigned, so negative ones fail too) lies below the count that
// dynamic_world keeps for it and the array's own length.
template <typename T>
inline T* counted_record(world_array<T>& records, int32 index, int16 dynamic_data::*count_field)
{
  if (!records)
    return nullptr;
  const int16 count = dynamic_world->*count_field;
  const uint32 at = uint32(index);
  return count > 0 && at < uint32(count) && at < records.size() ? records.data() + at : nullptr;
}
} // namespace map_detail

inline object_data* get_object_data(int32 object_index)
{
  const uint32 at = uint32(object_index);
  if (at < objects.size() && SLOT_IS_USED(objects.data() + at))
    return objects.data() + at;
  return checked_object_data(object_index);
}
inline polygon_data* polygon_data_at(int32 polygon_index)
{
  polygon_data* polygon = map_detail::counted_record(map_polygons, polygon_index, &dynamic_data::polygon_count);
  return polygon ? polygon : checked_polygon_data(polygon_index);
}
inline line_data* line_data_at(int32 line_index)
{
  line_data* line = map_detail::counted_record(map_lines, line_index, &dynamic_data::line_count);
  return line ? line : checked_line_data(line_index);
}
inline side_data* side_data_at(int32 side_index)
{
  side_data* side = map_detail::counted_record(map_sides, side_index, &dynamic_data::side_count);
  return side ? side : checked_side_data(side_index);
}
inline endpoint_data* endpoint_data_at(int32 endpoint_index)
{
  endpoint_data* endpoint = map_detail::counted_record(map_endpoints, endpoint_index, &dynamic_data::endpoint_count);
  return endpoint ? endpoint : checked_endpoint_data(endpoint_index);
}

// Null unless index >= 0 and index + count lies within the map indexes.
int16* get_map_indexes(int32 index, int32 count);
ambient_sound_image_data* get_ambient_sound_image(int32 ambient_sound_image_index);
random_sound_image_data* get_random_sound_image(int32 random_sound_image_index);
// The annotation at index, and index moves on; null once index reaches the
// annotation count.
map_annotation* step_map_annotations(int16& index);

// Stored texts read with their bound.
std::string bounded_text(const char* field, size_t capacity);
inline std::string map_annotation_text(const map_annotation& note)
{
  return bounded_text(note.text, sizeof(note.text));
}
inline std::string level_name_text(const static_data& data)
{
  return bounded_text(data.level_name, sizeof(data.level_name));
}
inline std::string level_name_text(const directory_data& data)
{
  return bounded_text(data.level_name, sizeof(data.level_name));
}

#endif
