// Map files: the per-level directory entries of a map file's wad directory,
// and level loading.
//
// A level is read in two passes.  The first takes every tag apart into
// records of its own and checks them: lengths, counts and every index the
// world will follow.  Only a level that passes reaches the world, and the
// second pass is built so that a level it still refuses leaves the world
// as it was (see there).
#include "game_wad.h"

#include <algorithm>
#include <initializer_list>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "Logging.h"
#include "Packing.h"
#include "csalerts.h"
#include "dynamic_limits.h"
#include "effects.h"
#include "flood_map.h"
#include "lightsource.h"
#include "map_constructors.h"
#include "map_geometry.h"
#include "map_precompute.h"
#include "media.h"
#include "monsters.h"
#include "objects.h"
#include "platforms.h"
#include "player.h"
#include "projectiles.h"
#include "scenery.h"

#include "import_definitions.h"
#include "game_states.h"
#include "physics.h"
#include "placement.h"
#include "weapons.h"
#include "world_services.h"

const uint8* unpack_directory_data(const uint8* Stream, directory_data* Objects)
{
  const uint8* S = unpack_records(directory_data_layout, Stream, Objects, 1);
  vassert_msg((S - Stream) == static_cast<ptrdiff_t>(SIZEOF_directory_data),
              "Assertion failed: (S - Stream) == SIZEOF_directory_data");
  return S;
}

namespace {

// ---- Loader state ----

bool map_has_physics = false;
bool non_preprocessed_warning_given = false;

const int16 CORRUPTED_MAP_STRINGS = 128;
const int16 CORRUPTED_MAP_ENTRY = 23;
const int16 NON_PREPROCESSED_MAP_ENTRY = 16;

// ---- Refusing a level ----

// The alert's error code for a damaged tag: two letters of its name, as the
// geometry tags are reported ("pt" for the points, and the polygons share
// the sides' "si").
int alert_code_for(uint32 tag)
{
  if (tag == POINT_TAG)
    return ('p' << 8) | 't';
  if (tag == POLYGON_TAG)
    return ('s' << 8) | 'i';
  const int a = std::tolower(int((tag >> 24) & 0xFF));
  const int b = std::tolower(int((tag >> 16) & 0xFF));
  return (a << 8) | b;
}

// Logs why, shows the corrupted-map alert and leaves the pending error;
// always false, so that checks read "return refuse(...)".
bool refuse(uint32 tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool refuse(uint32 tag, const char* format, ...)
{
  char text[256];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  logError("refusing a damaged level: %s", text);
  show_string_set_alert(infoError, CORRUPTED_MAP_STRINGS, CORRUPTED_MAP_ENTRY, alert_code_for(tag));
  game_error_set(gameError, errUnknownWadVersion);
  return false;
}

// A tag's code as text for the log; unprintable bytes become '?'.
struct tag_name {
  char text[5];
  explicit tag_name(uint32 tag)
  {
    for (int i = 0; i < 4; ++i) {
      const unsigned char c = (unsigned char)((tag >> (24 - 8 * i)) & 0xFF);
      text[i] = (c >= 32 && c < 127) ? char(c) : '?';
    }
    text[4] = 0;
  }
};

inline bool index_in(int32 index, size_t count) { return index >= 0 && size_t(index) < count; }
inline bool index_or_none(int32 index, size_t count) { return index == NONE || index_in(index, count); }

// ---- Tags ----

struct tag_block {
  const uint8* data = nullptr;
  int32 length = 0;
};

tag_block find_tag(loaded_wad* wad, uint32 tag)
{
  tag_block block;
  block.data = extract_tag_data(wad, tag, &block.length);
  if (!block.data || block.length < 0)
    block.length = 0;
  return block;
}

// The tag's records: its length must be a whole number of them and their
// number must fit the 16-bit counts.
bool count_records(uint32 tag, const tag_block& block, size_t size, size_t& count)
{
  if (size_t(block.length) % size != 0)
    return refuse(tag, "'%s' holds %ld bytes, not a whole number of %lu-byte records", tag_name(tag).text,
                  long(block.length), (unsigned long)size);
  count = size_t(block.length) / size;
  if (count > size_t(INT16_MAX))
    return refuse(tag, "'%s' holds %lu records, more than a level can count", tag_name(tag).text,
                  (unsigned long)count);
  return true;
}

template <typename T>
bool read_records(uint32 tag, const tag_block& block, size_t size,
                  const uint8* (*unpack)(const uint8*, T*, size_t), std::vector<T>& records)
{
  size_t count = 0;
  if (!count_records(tag, block, size, count))
    return false;
  records.assign(count, T());
  if (count > 0)
    unpack(block.data, records.data(), count);
  return true;
}

// ---- A level taken apart ----

struct staged_level {
  bool restoring = false;
  int16 version = 0;
  bool from_points = false;   // vertices from 'PNTS'
  bool derived_stored = false; // the derived data come with the level

  std::vector<endpoint_data> endpoints;
  std::vector<line_data> lines;
  std::vector<side_data> sides;
  std::vector<polygon_data> polygons;
  std::vector<static_light_data> light_descriptions; // fresh level
  std::vector<light_data> saved_lights;              // restoring
  std::vector<map_annotation> annotations;
  std::vector<map_object> placed_objects;
  static_data information = static_data();
  std::vector<uint8> placement;
  tag_block terminals;
  std::vector<media_data> medias;
  std::vector<ambient_sound_image_data> ambient_images;
  std::vector<random_sound_image_data> random_images;
  staged_physics physics;

  bool has_map_indexes = false;
  std::vector<int16> indexes;

  std::vector<static_platform_data> platform_descriptions; // 'plat'
  bool has_platform_descriptions = false;
  std::vector<platform_data> saved_platforms; // 'PLAT'
  bool use_saved_platforms = false;

  // Restoring only.
  tag_block players;
  size_t player_count = 0;
  std::vector<player_data> saved_players;
  dynamic_data world = dynamic_data(); // to check; installed from the tag
  tag_block world_record;
  std::vector<object_data> world_objects;
  tag_block automap_line_bits, automap_polygon_bits;
  tag_block monster_records, effect_records, projectile_records;
  size_t monster_count = 0, effect_count = 0, projectile_count = 0;
  tag_block weapon_states;
  size_t weapon_state_count = 0;
  tag_block terminal_states;

  // The lights and liquids the level's records may name.  A saved game's
  // are those up to the last one in use: as far as the game saves them
  // again, so that nothing it restores names what its next save drops.
  size_t light_count() const
  {
    return restoring ? size_t(highest_used_slot_count(saved_lights)) : light_descriptions.size();
  }
  size_t media_count() const { return restoring ? size_t(highest_used_slot_count(medias)) : medias.size(); }
};

// ---- The first pass: taking the tags apart ----

bool read_geometry(loaded_wad* wad, staged_level& level)
{
  const tag_block points = find_tag(wad, POINT_TAG);
  size_t point_count = 0;
  if (!count_records(POINT_TAG, points, SIZEOF_world_point2d, point_count))
    return false;
  if (point_count > 0) {
    std::vector<world_point2d> vertices(point_count);
    unpack_world_point2d(points.data, vertices.data(), point_count);
    level.endpoints.assign(point_count, endpoint_data());
    for (size_t i = 0; i < point_count; ++i)
      level.endpoints[i].vertex = vertices[i];
    level.from_points = true;
  } else if (!read_records(ENDPOINT_DATA_TAG, find_tag(wad, ENDPOINT_DATA_TAG), SIZEOF_endpoint_data,
                           unpack_endpoint_data, level.endpoints)) {
    return false;
  }

  if (!read_records(LINE_TAG, find_tag(wad, LINE_TAG), SIZEOF_line_data, unpack_line_data, level.lines) ||
      !read_records(SIDE_TAG, find_tag(wad, SIDE_TAG), SIZEOF_side_data, unpack_side_data, level.sides) ||
      !read_records(POLYGON_TAG, find_tag(wad, POLYGON_TAG), SIZEOF_polygon_data, unpack_polygon_data,
                    level.polygons))
    return false;

  if (!level.restoring && level.version == SOLENARI_ONE_DATA_VERSION) {
    for (side_data& side : level.sides) {
      side.transparent_texture.texture = NONE_SHAPE;
      side.ambient_delta = 0;
    }
    for (polygon_data& polygon : level.polygons) {
      polygon.media_index = NONE;
      polygon.floor_origin.x = polygon.floor_origin.y = 0;
      polygon.ceiling_origin.x = polygon.ceiling_origin.y = 0;
    }
  }
  return true;
}

bool read_lights(loaded_wad* wad, staged_level& level)
{
  const tag_block block = find_tag(wad, LIGHTSOURCE_TAG);
  if (level.restoring) {
    if (!read_records(LIGHTSOURCE_TAG, block, SIZEOF_light_data, unpack_light_data, level.saved_lights))
      return false;
    for (size_t i = 0; i < level.saved_lights.size(); ++i) {
      if (!light_data_is_valid(level.saved_lights[i]))
        return refuse(LIGHTSOURCE_TAG, "light #%lu cannot run as stored", (unsigned long)i);
    }
    return true;
  }

  if (level.version == SOLENARI_ONE_DATA_VERSION) {
    std::vector<old_light_data> old_lights;
    if (!read_records(LIGHTSOURCE_TAG, block, SIZEOF_old_light_data, unpack_old_light_data, old_lights))
      return false;
    level.light_descriptions.assign(old_lights.size(), static_light_data());
    for (size_t i = 0; i < old_lights.size(); ++i)
      convert_old_light_data(old_lights[i], level.light_descriptions[i]);
  } else if (!read_records(LIGHTSOURCE_TAG, block, SIZEOF_static_light_data, unpack_static_light_data,
                           level.light_descriptions)) {
    return false;
  }
  for (size_t i = 0; i < level.light_descriptions.size(); ++i) {
    if (!static_light_data_is_valid(level.light_descriptions[i]))
      return refuse(LIGHTSOURCE_TAG, "light #%lu has a period, phase or function that cannot run",
                    (unsigned long)i);
  }
  return true;
}

bool read_level_information(loaded_wad* wad, staged_level& level)
{
  const tag_block block = find_tag(wad, MAP_INFO_TAG);
  if (!block.data)
    return refuse(MAP_INFO_TAG, "the level has no 'Minf'");
  if (!unpack_level_information(block.data, block.length, &level.information)) {
    return refuse(MAP_INFO_TAG, "Assertion failed: static_cast<size_t>(SIZEOF_static_data)==data_length || "
                                "static_cast<size_t>(SIZEOF_static_data-2)==data_length");
  }
  // The players' physics halts on any other model.
  if (!physics_model_is_valid(level.information.physics_model))
    return refuse(MAP_INFO_TAG, "the level's physics model is %d, not 0 or 1", level.information.physics_model);

  const tag_block placement = find_tag(wad, ITEM_PLACEMENT_STRUCTURE_TAG);
  if (placement.length != 0 && placement.length != SIZEOF_PLACEMENT_TAG)
    return refuse(ITEM_PLACEMENT_STRUCTURE_TAG, "'plac' holds %ld bytes, not 0 or %ld", long(placement.length),
                  long(SIZEOF_PLACEMENT_TAG));
  level.placement.assign(size_t(SIZEOF_PLACEMENT_TAG), 0);
  if (placement.length > 0)
    memcpy(level.placement.data(), placement.data, size_t(placement.length));

  level.terminals = find_tag(wad, TERMINAL_DATA_TAG);
  return true;
}

bool read_media_and_sounds(loaded_wad* wad, staged_level& level)
{
  if (!read_records(MEDIA_TAG, find_tag(wad, MEDIA_TAG), SIZEOF_media_data, unpack_media_data, level.medias))
    return false;
  for (size_t i = 0; i < level.medias.size(); ++i) {
    media_data& media = level.medias[i];
    // A fresh level's records become liquids in use; check them as such.
    media_data as_used = media;
    MARK_SLOT_AS_USED(&as_used);
    if (!media_data_is_valid(level.restoring ? media : as_used))
      return refuse(MEDIA_TAG, "liquid #%lu has a current direction outside the circle", (unsigned long)i);
  }
  return read_records(AMBIENT_SOUND_TAG, find_tag(wad, AMBIENT_SOUND_TAG), SIZEOF_ambient_sound_image_data,
                      unpack_ambient_sound_image_data, level.ambient_images) &&
         read_records(RANDOM_SOUND_TAG, find_tag(wad, RANDOM_SOUND_TAG), SIZEOF_random_sound_image_data,
                      unpack_random_sound_image_data, level.random_images);
}

// Definitions replace their tables in place: a bad one refuses the level.
bool read_physics(loaded_wad* wad, staged_level& level)
{
  physics_refusal refusal;
  if (!stage_physics_tags(wad, level.physics, refusal, level.restoring))
    return refuse(refusal.tag, "%s", refusal.reason);
  return true;
}

bool read_map_indexes(loaded_wad* wad, staged_level& level)
{
  const tag_block block = find_tag(wad, MAP_INDEXES_TAG);
  if (block.length % 2 != 0)
    return refuse(MAP_INDEXES_TAG, "'iidx' holds an odd number of bytes (%ld)", long(block.length));
  const size_t count = size_t(block.length) / 2;
  if (count > size_t(INT16_MAX))
    return refuse(MAP_INDEXES_TAG, "'iidx' holds %lu entries, more than a level can count", (unsigned long)count);
  level.indexes.assign(count, 0);
  const uint8* S = block.data;
  for (size_t i = 0; i < count; ++i)
    unpack_be_int16(S, level.indexes[i]);
  level.has_map_indexes = count > 0;
  return true;
}

bool read_platforms(loaded_wad* wad, staged_level& level)
{
  const tag_block saved = find_tag(wad, PLATFORM_STRUCTURE_TAG);
  if (size_t(saved.length) % SIZEOF_platform_data != 0)
    return refuse(PLATFORM_STRUCTURE_TAG,
                  "Assertion failed: platform_structure_count*SIZEOF_platform_data==data_length (%ld bytes)",
                  long(saved.length));
  if (!level.restoring) {
    const tag_block descriptions = find_tag(wad, PLATFORM_STATIC_DATA_TAG);
    level.has_platform_descriptions = descriptions.data != nullptr;
    if (!read_records(PLATFORM_STATIC_DATA_TAG, descriptions, SIZEOF_static_platform_data,
                      unpack_static_platform_data, level.platform_descriptions))
      return false;
  }
  level.use_saved_platforms = level.restoring || (!level.has_platform_descriptions && saved.data != nullptr);
  if (level.use_saved_platforms &&
      !read_records(PLATFORM_STRUCTURE_TAG, saved, SIZEOF_platform_data, unpack_platform_data, level.saved_platforms))
    return false;
  return true;
}

// A restored record array: whole records, no more than the array holds.
bool read_limited(uint32 tag, const tag_block& block, size_t size, size_t limit, const char* what, size_t& count)
{
  if (!count_records(tag, block, size, count))
    return false;
  if (count > limit)
    return refuse(tag, "Number of %s %lu > limit %u", what, (unsigned long)count, unsigned(limit));
  return true;
}

bool read_saved_world(loaded_wad* wad, staged_level& level)
{
  level.players = find_tag(wad, PLAYER_STRUCTURE_TAG);
  if (!count_records(PLAYER_STRUCTURE_TAG, level.players, SIZEOF_player_data, level.player_count))
    return false;
  if (level.player_count > size_t(MAXIMUM_NUMBER_OF_PLAYERS))
    return refuse(PLAYER_STRUCTURE_TAG, "'plyr' holds %lu players", (unsigned long)level.player_count);
  level.saved_players.assign(level.player_count, player_data());
  if (level.player_count > 0)
    unpack_player_data(level.players.data, level.saved_players.data(), level.player_count);

  const tag_block world = find_tag(wad, DYNAMIC_STRUCTURE_TAG);
  if (world.length != int32(SIZEOF_dynamic_data))
    return refuse(DYNAMIC_STRUCTURE_TAG, "Assertion failed: SIZEOF_dynamic_data==data_length (%ld bytes)",
                  long(world.length));
  unpack_dynamic_data(world.data, &level.world, 1);
  level.world_record = world;

  size_t object_count = 0;
  if (!read_limited(OBJECT_STRUCTURE_TAG, find_tag(wad, OBJECT_STRUCTURE_TAG), SIZEOF_object_data,
                    requested_dynamic_limit_value(_dynamic_limit_objects), "map objects", object_count))
    return false;
  level.world_objects.assign(object_count, object_data());
  if (object_count > 0)
    unpack_object_data(find_tag(wad, OBJECT_STRUCTURE_TAG).data, level.world_objects.data(), object_count);

  level.automap_line_bits = find_tag(wad, AUTOMAP_LINES);
  level.automap_polygon_bits = find_tag(wad, AUTOMAP_POLYGONS);

  level.monster_records = find_tag(wad, MONSTERS_STRUCTURE_TAG);
  level.effect_records = find_tag(wad, EFFECTS_STRUCTURE_TAG);
  level.projectile_records = find_tag(wad, PROJECTILES_STRUCTURE_TAG);
  if (!read_limited(MONSTERS_STRUCTURE_TAG, level.monster_records, SIZEOF_monster_data,
                    requested_dynamic_limit_value(_dynamic_limit_monsters), "monsters", level.monster_count) ||
      !read_limited(EFFECTS_STRUCTURE_TAG, level.effect_records, SIZEOF_effect_data,
                    requested_dynamic_limit_value(_dynamic_limit_effects), "effects", level.effect_count) ||
      !read_limited(PROJECTILES_STRUCTURE_TAG, level.projectile_records, SIZEOF_projectile_data,
                    requested_dynamic_limit_value(_dynamic_limit_projectiles), "projectiles",
                    level.projectile_count))
    return false;

  level.weapon_states = find_tag(wad, WEAPON_STATE_TAG);
  if (!read_limited(WEAPON_STATE_TAG, level.weapon_states, SIZEOF_player_weapon_data,
                    size_t(MAXIMUM_NUMBER_OF_PLAYERS), "weapon states", level.weapon_state_count))
    return false;
  level.terminal_states = find_tag(wad, TERMINAL_STATE_TAG);
  return true;
}

bool take_level_apart(loaded_wad* wad, staged_level& level)
{
  if (!read_geometry(wad, level) || !read_lights(wad, level))
    return false;
  if (!read_records(ANNOTATION_TAG, find_tag(wad, ANNOTATION_TAG), SIZEOF_map_annotation, unpack_map_annotation,
                    level.annotations) ||
      !read_records(OBJECT_TAG, find_tag(wad, OBJECT_TAG), SIZEOF_map_object, unpack_map_object,
                    level.placed_objects))
    return false;
  if (!read_level_information(wad, level) || !read_media_and_sounds(wad, level) || !read_physics(wad, level))
    return false;

  if (level.restoring) {
    if (!read_map_indexes(wad, level) || !read_saved_world(wad, level) || !read_platforms(wad, level))
      return false;
    level.derived_stored = true;
    return true;
  }

  if (level.version != SOLENARI_ONE_DATA_VERSION && !read_map_indexes(wad, level))
    return false;
  const bool is_preprocessed_map = !level.from_points;
  if (is_preprocessed_map != level.has_map_indexes)
    return refuse(MAP_INDEXES_TAG, "Assertion failed: is_preprocessed_map&&map_index_count || "
                                   "!is_preprocessed_map&&!map_index_count");
  level.derived_stored = level.has_map_indexes;
  return read_platforms(wad, level);
}

// ---- The first pass: checking every index ----

bool check_lines_and_sides(const staged_level& level)
{
  const size_t endpoints = level.endpoints.size(), sides = level.sides.size(), polygons = level.polygons.size();
  const size_t lines = level.lines.size(), lights = level.light_count();

  if (level.derived_stored) {
    for (size_t i = 0; i < endpoints; ++i) {
      if (!index_or_none(level.endpoints[i].supporting_polygon_index, polygons))
        return refuse(level.from_points ? POINT_TAG : ENDPOINT_DATA_TAG,
                      "endpoint #%lu: supporting polygon #%d is out of range", (unsigned long)i,
                      int(level.endpoints[i].supporting_polygon_index));
    }
  }

  for (size_t i = 0; i < lines; ++i) {
    const line_data& line = level.lines[i];
    if (!index_in(line.endpoint_indexes[0], endpoints) || !index_in(line.endpoint_indexes[1], endpoints))
      return refuse(LINE_TAG, "line #%lu: endpoint index #%d or #%d is out of range", (unsigned long)i,
                    int(line.endpoint_indexes[0]), int(line.endpoint_indexes[1]));
    if (!index_or_none(line.clockwise_polygon_owner, polygons) ||
        !index_or_none(line.counterclockwise_polygon_owner, polygons))
      return refuse(LINE_TAG, "line #%lu: polygon owner #%d or #%d is out of range", (unsigned long)i,
                    int(line.clockwise_polygon_owner), int(line.counterclockwise_polygon_owner));
    if (line.clockwise_polygon_owner != NONE && line.clockwise_polygon_owner == line.counterclockwise_polygon_owner)
      return refuse(LINE_TAG, "line #%lu: polygon #%d is on both of its sides", (unsigned long)i,
                    int(line.clockwise_polygon_owner));
    if (!index_or_none(line.clockwise_polygon_side_index, sides) ||
        !index_or_none(line.counterclockwise_polygon_side_index, sides))
      return refuse(LINE_TAG, "line #%lu: side index #%d or #%d is out of range", (unsigned long)i,
                    int(line.clockwise_polygon_side_index), int(line.counterclockwise_polygon_side_index));
  }

  for (size_t i = 0; i < sides; ++i) {
    const side_data& side = level.sides[i];
    if (!index_or_none(side.polygon_index, polygons) || !index_or_none(side.line_index, lines))
      return refuse(SIDE_TAG, "side #%lu: polygon #%d or line #%d is out of range", (unsigned long)i,
                    int(side.polygon_index), int(side.line_index));
    if (!index_or_none(side.primary_lightsource_index, lights) ||
        !index_or_none(side.secondary_lightsource_index, lights) ||
        !index_or_none(side.transparent_lightsource_index, lights))
      return refuse(SIDE_TAG, "side #%lu: a light index is out of range", (unsigned long)i);
  }
  return true;
}

// A list of map indexes that a polygon names: inside the array.
bool list_in_range(int32 first, int32 count, size_t total)
{
  if (count < 0)
    return false;
  if (count == 0)
    return true;
  return first >= 0 && size_t(first) + size_t(count) <= total;
}

bool check_polygon_lists(const staged_level& level, size_t p)
{
  const polygon_data& polygon = level.polygons[p];
  const std::vector<int16>& indexes = level.indexes;
  const size_t total = indexes.size();
  const int32 zones = int32(polygon.line_exclusion_zone_count) + polygon.point_exclusion_zone_count;
  if (polygon.line_exclusion_zone_count < 0 || polygon.point_exclusion_zone_count < 0 ||
      !list_in_range(polygon.first_exclusion_zone_index, zones, total))
    return refuse(POLYGON_TAG, "polygon #%lu: its exclusion zones lie outside the map indexes", (unsigned long)p);
  for (int32 j = 0; j < zones; ++j) {
    const int16 entry = indexes[size_t(polygon.first_exclusion_zone_index + j)];
    const bool good = j < polygon.line_exclusion_zone_count
                          ? index_in(entry >= 0 ? entry : ~int32(entry), level.lines.size())
                          : index_in(entry, level.endpoints.size());
    if (!good)
      return refuse(MAP_INDEXES_TAG, "polygon #%lu: exclusion zone entry %d is out of range", (unsigned long)p,
                    int(entry));
  }
  if (!list_in_range(polygon.first_neighbor_index, polygon.neighbor_count, total))
    return refuse(POLYGON_TAG, "polygon #%lu: its neighbours lie outside the map indexes", (unsigned long)p);
  for (int32 j = 0; j < polygon.neighbor_count; ++j) {
    const int16 entry = indexes[size_t(polygon.first_neighbor_index + j)];
    if (!index_in(entry, level.polygons.size()))
      return refuse(MAP_INDEXES_TAG, "polygon #%lu: neighbour #%d is out of range", (unsigned long)p, int(entry));
  }
  if (polygon.sound_source_indexes != NONE) {
    if (!index_in(polygon.sound_source_indexes, total))
      return refuse(POLYGON_TAG, "polygon #%lu: its sound sources lie outside the map indexes", (unsigned long)p);
    size_t j = size_t(polygon.sound_source_indexes);
    for (; j < total && indexes[j] != NONE; ++j) {
      if (!index_in(indexes[j], level.placed_objects.size()))
        return refuse(MAP_INDEXES_TAG, "polygon #%lu: sound source #%d is out of range", (unsigned long)p,
                      int(indexes[j]));
    }
    if (j == total)
      return refuse(MAP_INDEXES_TAG, "polygon #%lu: its sound-source list does not end", (unsigned long)p);
  }
  return true;
}

bool check_polygons(const staged_level& level)
{
  const size_t polygons = level.polygons.size(), lights = level.light_count();
  for (size_t p = 0; p < polygons; ++p) {
    const polygon_data& polygon = level.polygons[p];
    if (polygon.vertex_count > MAXIMUM_VERTICES_PER_POLYGON)
      return refuse(POLYGON_TAG, "polygon #%lu has %u vertices", (unsigned long)p, unsigned(polygon.vertex_count));
    const bool detached = (polygon.flags & POLYGON_IS_DETACHED) != 0;
    const bool stored = level.derived_stored || detached;
    for (int i = 0; i < polygon.vertex_count; ++i) {
      if (!index_in(polygon.line_indexes[i], level.lines.size()))
        return refuse(POLYGON_TAG, "polygon #%lu: line #%d is out of range", (unsigned long)p,
                      int(polygon.line_indexes[i]));
      if (stored && (!index_in(polygon.endpoint_indexes[i], level.endpoints.size()) ||
                     !index_or_none(polygon.side_indexes[i], level.sides.size()) ||
                     !index_or_none(polygon.adjacent_polygon_indexes[i], polygons)))
        return refuse(POLYGON_TAG, "polygon #%lu: vertex %d names an endpoint, side or neighbour out of range",
                      (unsigned long)p, i);
    }
    if (!detached) {
      // Walks cross a polygon's lines to the lines' other owners, and the
      // side of a line is found by which owner asks: each line must border
      // the polygon, and a stored neighbour must be the one across it.
      for (int i = 0; i < polygon.vertex_count; ++i) {
        const line_data& line = level.lines[size_t(polygon.line_indexes[i])];
        if (line.clockwise_polygon_owner != int16(p) && line.counterclockwise_polygon_owner != int16(p))
          return refuse(POLYGON_TAG, "polygon #%lu: line #%d does not border it", (unsigned long)p,
                        int(polygon.line_indexes[i]));
        const int16 neighbour = line.clockwise_polygon_owner == int16(p) ? line.counterclockwise_polygon_owner
                                                                         : line.clockwise_polygon_owner;
        if (level.derived_stored && polygon.adjacent_polygon_indexes[i] != neighbour)
          return refuse(POLYGON_TAG, "polygon #%lu: neighbour #%d is not the polygon across line #%d",
                        (unsigned long)p, int(polygon.adjacent_polygon_indexes[i]), int(polygon.line_indexes[i]));
        if (neighbour != NONE && (level.polygons[size_t(neighbour)].flags & POLYGON_IS_DETACHED))
          return refuse(POLYGON_TAG, "polygon #%lu borders detached polygon #%d", (unsigned long)p, int(neighbour));
      }
    }
    if (!index_or_none(polygon.floor_lightsource_index, lights) ||
        !index_or_none(polygon.ceiling_lightsource_index, lights) ||
        !index_or_none(polygon.media_lightsource_index, lights))
      return refuse(POLYGON_TAG, "polygon #%lu: a light index is out of range", (unsigned long)p);
    if (!index_or_none(polygon.media_index, level.media_count()))
      return refuse(POLYGON_TAG, "polygon #%lu: liquid #%d is out of range", (unsigned long)p,
                    int(polygon.media_index));
    if (!index_or_none(polygon.ambient_sound_image_index, level.ambient_images.size()) ||
        !index_or_none(polygon.random_sound_image_index, level.random_images.size()))
      return refuse(POLYGON_TAG, "polygon #%lu: a sound image index is out of range", (unsigned long)p);
    if (level.use_saved_platforms && polygon.type == _polygon_is_platform &&
        !index_in(polygon.permutation, level.saved_platforms.size()))
      return refuse(POLYGON_TAG, "polygon #%lu: platform #%d is out of range", (unsigned long)p,
                    int(polygon.permutation));
    if (level.derived_stored && !check_polygon_lists(level, p))
      return false;
  }
  return true;
}

// Walks cross a line to its other owner and then look for the line they
// share among that polygon's own lines: a line must be listed by every
// polygon (not detached) it names as an owner.
bool check_line_owners(const staged_level& level)
{
  const size_t lines = level.lines.size();
  std::vector<bool> clockwise_listed(lines, false), counterclockwise_listed(lines, false);
  for (size_t p = 0; p < level.polygons.size(); ++p) {
    const polygon_data& polygon = level.polygons[p];
    for (int i = 0; i < polygon.vertex_count; ++i) {
      const size_t l = size_t(polygon.line_indexes[i]);
      if (level.lines[l].clockwise_polygon_owner == int16(p))
        clockwise_listed[l] = true;
      if (level.lines[l].counterclockwise_polygon_owner == int16(p))
        counterclockwise_listed[l] = true;
    }
  }
  for (size_t l = 0; l < lines; ++l) {
    const line_data& line = level.lines[l];
    const int16 owners[2] = {line.clockwise_polygon_owner, line.counterclockwise_polygon_owner};
    const bool listed[2] = {clockwise_listed[l], counterclockwise_listed[l]};
    for (int k = 0; k < 2; ++k) {
      if (owners[k] != NONE && !listed[k] && !(level.polygons[size_t(owners[k])].flags & POLYGON_IS_DETACHED))
        return refuse(LINE_TAG, "line #%lu: polygon #%d owns it but does not list it", (unsigned long)l,
                      int(owners[k]));
    }
  }
  return true;
}

bool check_placed_records(const staged_level& level)
{
  for (size_t i = 0; i < level.placed_objects.size(); ++i) {
    if (!index_in(level.placed_objects[i].polygon_index, level.polygons.size()))
      return refuse(OBJECT_TAG, "map object #%lu: polygon #%d is out of range", (unsigned long)i,
                    int(level.placed_objects[i].polygon_index));
  }
  for (size_t i = 0; i < level.annotations.size(); ++i) {
    if (!index_or_none(level.annotations[i].polygon_index, level.polygons.size()))
      return refuse(ANNOTATION_TAG, "annotation #%lu: polygon #%d is out of range", (unsigned long)i,
                    int(level.annotations[i].polygon_index));
  }
  for (size_t i = 0; i < level.medias.size(); ++i) {
    if (!index_or_none(level.medias[i].light_index, level.light_count()))
      return refuse(MEDIA_TAG, "liquid #%lu: light #%d is out of range", (unsigned long)i,
                    int(level.medias[i].light_index));
  }
  return true;
}

bool check_saved_platforms(const staged_level& level)
{
  const size_t count = level.saved_platforms.size();
  for (size_t i = 0; i < count; ++i) {
    const platform_data& platform = level.saved_platforms[i];
    if (!index_in(platform.polygon_index, level.polygons.size()) ||
        !index_or_none(platform.parent_platform_index, count))
      return refuse(PLATFORM_STRUCTURE_TAG, "platform #%lu: polygon #%d or parent #%d is out of range",
                    (unsigned long)i, int(platform.polygon_index), int(platform.parent_platform_index));
    // The lists of a level whose map indexes are yet to be computed are
    // checked once they are (platform_data_is_valid).
    if (!level.derived_stored)
      continue;
    const polygon_data& polygon = level.polygons[size_t(platform.polygon_index)];
    for (int v = 0; v < polygon.vertex_count; ++v) {
      const endpoint_owner_data& owner = platform.endpoint_owners[v];
      bool good = list_in_range(owner.first_polygon_index, owner.polygon_index_count, level.indexes.size()) &&
                  list_in_range(owner.first_line_index, owner.line_index_count, level.indexes.size());
      for (int16 j = 0; good && j < owner.polygon_index_count; ++j)
        good = index_in(level.indexes[size_t(owner.first_polygon_index + j)], level.polygons.size());
      for (int16 j = 0; good && j < owner.line_index_count; ++j)
        good = index_in(level.indexes[size_t(owner.first_line_index + j)], level.lines.size());
      if (!good)
        return refuse(PLATFORM_STRUCTURE_TAG, "platform #%lu: the lists at vertex %d are out of range",
                      (unsigned long)i, v);
    }
  }
  return true;
}

// The running world of a saved game: its counts must be those of its tags,
// and every object link must stay inside the objects and end.
bool check_saved_world(const staged_level& level)
{
  const dynamic_data& world = level.world;
  const bool counts_match =
      world.endpoint_count == int32(level.endpoints.size()) && world.line_count == int32(level.lines.size()) &&
      world.side_count == int32(level.sides.size()) && world.polygon_count == int32(level.polygons.size()) &&
      world.map_index_count == int32(level.indexes.size()) &&
      world.ambient_sound_image_count == int32(level.ambient_images.size()) &&
      world.random_sound_image_count == int32(level.random_images.size()) &&
      world.annotation_count == int32(level.annotations.size()) &&
      world.map_object_count == int32(level.placed_objects.size()) &&
      world.platform_count == int32(level.saved_platforms.size()) && index_in(world.light_count, level.light_count() + 1) &&
      index_in(world.object_count, level.world_objects.size() + 1) &&
      index_in(world.monster_count, level.monster_count + 1) && index_in(world.effect_count, level.effect_count + 1) &&
      index_in(world.projectile_count, level.projectile_count + 1) &&
      index_in(world.player_count, level.player_count + 1);
  if (!counts_match)
    return refuse(DYNAMIC_STRUCTURE_TAG, "the saved world's counts disagree with its records");
  if (!index_or_none(world.speaking_player_index, size_t(world.player_count)))
    return refuse(DYNAMIC_STRUCTURE_TAG, "speaking player #%d is out of range", int(world.speaking_player_index));
  // The network game's rules know the eight game types only.
  if (!index_in(world.game_information.game_type, 8))
    return refuse(DYNAMIC_STRUCTURE_TAG, "game type %d is not 0 to 7", int(world.game_information.game_type));
  if (level.terminal_states.length != int32(size_t(world.player_count) * SIZEOF_player_terminal_data))
    return refuse(TERMINAL_STATE_TAG, "'cint' holds %ld bytes for %d players", long(level.terminal_states.length),
                  int(world.player_count));

  const std::vector<object_data>& objects_stored = level.world_objects;
  const size_t count = objects_stored.size();
  for (size_t i = 0; i < count; ++i) {
    const object_data& object = objects_stored[i];
    if (SLOT_IS_FREE(&object))
      continue;
    // A parasite has no polygon of its own until its host first moves.
    bool good = index_or_none(object.polygon, level.polygons.size()) && index_or_none(object.next_object, count) &&
                index_or_none(object.parasitic_object, count);
    switch (GET_OBJECT_OWNER(&object)) {
    case _object_is_monster:
      good = good && index_in(object.permutation, level.monster_count);
      break;
    case _object_is_projectile:
      good = good && index_in(object.permutation, level.projectile_count);
      break;
    case _object_is_effect:
      good = good && index_in(object.permutation, level.effect_count);
      break;
    default:
      break;
    }
    if (!good)
      return refuse(OBJECT_STRUCTURE_TAG, "object #%lu names a polygon, object or owner out of range",
                    (unsigned long)i);
  }

  // Monsters and their objects name each other.
  std::vector<monster_data> stored_monsters(level.monster_count);
  if (level.monster_count > 0)
    unpack_monster_data(level.monster_records.data, stored_monsters.data(), level.monster_count);
  size_t bad_monster = 0;
  if (const char* fault = restored_monsters_fault(stored_monsters.data(), stored_monsters.size(),
                                                  objects_stored.data(), count, level.polygons.size(), &bad_monster))
    return refuse(MONSTERS_STRUCTURE_TAG, "monster #%lu: %s", (unsigned long)bad_monster, fault);

  // Projectiles and effects and their objects name each other too.
  std::vector<projectile_data> stored_projectiles(level.projectile_count);
  if (level.projectile_count > 0)
    unpack_projectile_data(level.projectile_records.data, stored_projectiles.data(), level.projectile_count);
  size_t bad_projectile = 0;
  if (const char* fault = restored_projectiles_fault(stored_projectiles.data(), stored_projectiles.size(),
                                                     objects_stored.data(), count, level.monster_count,
                                                     &bad_projectile))
    return refuse(PROJECTILES_STRUCTURE_TAG, "projectile #%lu: %s", (unsigned long)bad_projectile, fault);
  std::vector<effect_data> stored_effects(level.effect_count);
  if (level.effect_count > 0)
    unpack_effect_data(level.effect_records.data, stored_effects.data(), level.effect_count);
  size_t bad_effect = 0;
  if (const char* fault = restored_effects_fault(stored_effects.data(), stored_effects.size(), objects_stored.data(),
                                                 count, &bad_effect))
    return refuse(EFFECTS_STRUCTURE_TAG, "effect #%lu: %s", (unsigned long)bad_effect, fault);

  // Each object is in at most one polygon's list, that of its own polygon.
  std::vector<bool> listed(count, false);
  for (size_t p = 0; p < level.polygons.size(); ++p) {
    for (int16 o = level.polygons[p].first_object; o != NONE; o = objects_stored[size_t(o)].next_object) {
      if (!index_in(o, count) || SLOT_IS_FREE(&objects_stored[size_t(o)]) || listed[size_t(o)] ||
          objects_stored[size_t(o)].polygon != int16(p))
        return refuse(POLYGON_TAG, "polygon #%lu: its object list is broken at object #%d", (unsigned long)p, int(o));
      listed[size_t(o)] = true;
    }
  }
  // Parasites ride on a listed host, one behind the other (a body carries
  // its torso, which may carry more); each rides on one host only, and each
  // chain ends.  Walks start from the hosts alone, so a chain of parasites
  // with no host (a loop among them) is never carried.
  std::vector<bool> carried(count, false);
  for (size_t i = 0; i < count; ++i) {
    if (!listed[i])
      continue;
    for (int16 o = objects_stored[i].parasitic_object; o != NONE; o = objects_stored[size_t(o)].parasitic_object) {
      if (SLOT_IS_FREE(&objects_stored[size_t(o)]) || listed[size_t(o)] || carried[size_t(o)])
        return refuse(OBJECT_STRUCTURE_TAG, "object #%lu: its parasitic chain is broken at object #%d",
                      (unsigned long)i, int(o));
      carried[size_t(o)] = true;
    }
  }
  // Removing an object finds it in its polygon's list, and a rider goes with
  // its host: every object is in a list or carried.
  for (size_t i = 0; i < count; ++i) {
    if (!SLOT_IS_FREE(&objects_stored[i]) && !listed[i] && !carried[i])
      return refuse(OBJECT_STRUCTURE_TAG, "object #%lu is in no polygon's list and rides on no host", (unsigned long)i);
  }

  size_t bad_player = 0;
  if (const char* fault = restored_players_fault(level.saved_players.data(), size_t(world.player_count),
                                                 level.polygons.size(), level.sides.size(), stored_monsters.data(),
                                                 stored_monsters.size(), objects_stored.data(), count, &bad_player))
    return refuse(PLAYER_STRUCTURE_TAG, "player #%lu: %s", (unsigned long)bad_player, fault);
  size_t bad_weapons = 0;
  if (const char* fault = restored_player_weapons_fault(level.weapon_states.data, level.weapon_state_count,
                                                        &bad_weapons))
    return refuse(WEAPON_STATE_TAG, "the weapons of player #%lu: %s", (unsigned long)bad_weapons, fault);
  return true;
}

bool check_level(const staged_level& level)
{
  if (!check_lines_and_sides(level) || !check_polygons(level) || !check_line_owners(level) ||
      !check_placed_records(level))
    return false;
  if (level.use_saved_platforms && !check_saved_platforms(level))
    return false;
  return !level.restoring || check_saved_world(level);
}

// ---- The second pass: into the world ----
//
// A few faults show only once the level is in place: derived lists that
// need more map indexes than a 16-bit index reaches, platforms whose lists
// do not fit them, saved platforms whose lists a computed level does not
// have.  So the pass runs in two halves.  The first builds the geometry,
// lights, liquids, map indexes and platforms in the world's arrays, with the
// previous level's arrays set aside; a refusal there puts them back.  The
// second cannot fail: it resets the world for the level, fills the rest and
// only then hands the tables of other modules (placement, terminals,
// physics, players) what the level carries.

template <typename T>
void install_records(world_array<T>& array, std::vector<T>& records)
{
  array.resize_records(0);
  static_cast<std::vector<T>&>(array).swap(records);
}

// What the first half replaces: the arrays it fills are swapped out whole,
// the running world and the random generator (which the new lights draw
// from) are copied.
class world_aside {
public:
  world_aside() : dynamic(*dynamic_world), random_seed(get_random_seed()) { swap_arrays(); }
  // The world as it was before the level was tried.
  void put_back()
  {
    swap_arrays();
    *dynamic_world = dynamic;
    random_seed_store(random_seed);
    // The flood's buffers follow the polygons in place.
    allocate_flood_buffers();
  }
  const dynamic_data& previous_world() const { return dynamic; }

private:
  void swap_arrays()
  {
    std::swap(endpoints, map_endpoints);
    std::swap(lines, map_lines);
    std::swap(sides, map_sides);
    std::swap(polygons, map_polygons);
    std::swap(indexes, map_indexes);
    std::swap(placed_objects, map_objects);
    std::swap(light_records, lights);
    std::swap(media_records, medias);
    std::swap(platform_records, platforms);
  }

  const dynamic_data dynamic;
  const uint16 random_seed;
  world_array<endpoint_data> endpoints;
  world_array<line_data> lines;
  world_array<side_data> sides;
  world_array<polygon_data> polygons;
  world_array<int16> indexes;
  world_array<map_object> placed_objects;
  world_array<light_data> light_records;
  world_array<media_data> media_records;
  world_array<platform_data> platform_records;
};

void warn_about_non_preprocessed_map()
{
  if (non_preprocessed_warning_given)
    return;
  non_preprocessed_warning_given = true;
  if (!services().non_vantro_warning())
    return;
  if (game_is_networked && services().net_get_local_player_index() != 0)
    return;
  services().show_mouse_cursor();
  show_string_set_alert(infoError, CORRUPTED_MAP_STRINGS, NON_PREPROCESSED_MAP_ENTRY, -1);
  services().hide_mouse_cursor();
}

// The derived data of a level stored without them.
bool precompute_map()
{
  warn_about_non_preprocessed_map();
  return precompute_map_geometry();
}

// The counts of the geometry in place, which the accessors are bounded by.
void set_geometry_counts()
{
  dynamic_world->endpoint_count = int16(map_endpoints.size());
  dynamic_world->line_count = int16(map_lines.size());
  dynamic_world->side_count = int16(map_sides.size());
  dynamic_world->polygon_count = int16(map_polygons.size());
}

void install_geometry(staged_level& level)
{
  install_records(map_endpoints, level.endpoints);
  install_records(map_lines, level.lines);
  install_records(map_sides, level.sides);
  install_records(map_polygons, level.polygons);
  set_geometry_counts();
  map_indexes.assign_zeroed(0);
  map_indexes.reserve(32 * map_polygons.size() + 1024);
  dynamic_world->map_index_count = 0;
  dynamic_world->platform_count = 0;
  allocate_flood_buffers();
}

void install_lights(staged_level& level)
{
  if (level.restoring) {
    install_records(lights, level.saved_lights);
    return;
  }
  lights.assign_zeroed(level.light_descriptions.size());
  for (size_t loop = 0; loop < level.light_descriptions.size(); ++loop) {
    const int16 new_index = new_light(level.light_descriptions[loop]);
    vassert(new_index==int16(loop));
  }
  for (polygon_data& polygon : map_polygons)
    polygon.first_object = NONE;
}

void install_medias(staged_level& level)
{
  if (level.restoring) {
    install_records(medias, level.medias);
    return;
  }
  medias.assign_zeroed(level.medias.size());
  for (size_t ii = 0; ii < level.medias.size(); ++ii) {
    const int16 new_index = new_media(level.medias[ii]);
    vassert(new_index==int16(ii));
  }
}

bool install_map_indexes(staged_level& level)
{
  if (level.has_map_indexes || level.restoring) {
    install_records(map_indexes, level.indexes);
    dynamic_world->map_index_count = int16(map_indexes.size());
    return true;
  }
  if (!precompute_map())
    return refuse(MAP_INDEXES_TAG, "the level's derived lists need more than 32767 map indexes");
  return true;
}

bool install_platforms(staged_level& level)
{
  if (level.use_saved_platforms) {
    const size_t count = level.saved_platforms.size();
    install_records(platforms, level.saved_platforms);
    dynamic_world->platform_count = int16(count);
    return true;
  }

  // Room for every platform polygon: a level that describes none of them
  // still gets one platform each.
  size_t platform_polygons = 0;
  for (const polygon_data& polygon : map_polygons)
    if (polygon.type == _polygon_is_platform)
      ++platform_polygons;
  platforms.assign_zeroed(std::max(level.platform_descriptions.size(), platform_polygons));
  if (platform_polygons == 0)
    return true;

  // Each polygon's first description; the lists at the platforms' vertices
  // from one gathering (making platforms moves no endpoint).
  std::vector<const static_platform_data*> descriptions(size_t(std::max<int16>(dynamic_world->polygon_count, 0)),
                                                        nullptr);
  for (const static_platform_data& candidate : level.platform_descriptions) {
    if (index_in(candidate.polygon_index, descriptions.size()) && !descriptions[size_t(candidate.polygon_index)])
      descriptions[size_t(candidate.polygon_index)] = &candidate;
  }
  endpoint_adjacency adjacency;
  gather_endpoint_adjacency(adjacency);

  for (int16 p = 0; p < dynamic_world->polygon_count; ++p) {
    polygon_data* polygon = polygon_data_at(p);
    if (polygon->type != _polygon_is_platform)
      continue;
    const static_platform_data* description = descriptions[size_t(p)];
    if (!description) {
      polygon->permutation = 1;
      description = get_default_static_platform_data(1);
    }
    if (new_platform(*description, p, &adjacency) == NONE)
      return refuse(PLATFORM_STATIC_DATA_TAG,
                    "no platform could be made for polygon #%d: its lists do not fit the map indexes", int(p));
  }
  return true;
}

// The first half: every step that may still refuse the level.
bool build_level_in_place(staged_level& level)
{
  install_geometry(level);
  install_lights(level);
  // The sound sources are among them, for the derived lists.
  install_records(map_objects, level.placed_objects);
  // Before the platforms, which note where their floors meet the liquids.
  install_medias(level);
  if (!install_map_indexes(level) || !install_platforms(level))
    return false;
  // The platforms' own check, once their geometry is in place.
  for (int16 i = 0; i < dynamic_world->platform_count; ++i) {
    if (!platform_data_is_valid(platforms[size_t(i)]))
      return refuse(PLATFORM_STRUCTURE_TAG, "platform #%d does not fit the level", int(i));
  }
  return true;
}

void place_scenery()
{
  for (const map_object& placed : map_objects) {
    if (placed.type != _saved_object)
      continue;
    object_location location;
    location.location = placed.location;
    location.polygon_index = placed.polygon_index;
    location.yaw = placed.facing;
    location.pitch = 0;
    location.flags = placed.flags;
    new_scenery(location, placed.index);
  }
}

// The tables as the physics file gives them, whatever the file's own
// verdict: a damaged physics file is the file's fault, not the level's.
void reload_physics_file()
{
  const pending_game_error_kept error;
  load_physics_file();
  error.put_back();
}

void install_physics(const staged_level& level)
{
  // A map's own physics never outlive it: neither into a level without
  // physics nor under the part of the tables that the next level's physics
  // leave alone.
  if (map_has_physics)
    reload_physics_file();
  install_physics_tags(level.physics);
  map_has_physics = !level.physics.empty();
}

// Bit arrays sized by the geometry take what fits of the stored bits; a
// missing tag (no data at all) leaves them clear.
void copy_automap_bits(world_array<uint8>& bits, const tag_block& stored)
{
  const size_t count = std::min(bits.size(), size_t(stored.length));
  if (stored.data && count > 0)
    memcpy(bits.data(), stored.data, count);
}

void install_saved_world(staged_level& level)
{
  std::copy(level.saved_players.begin(), level.saved_players.end(), players);

  // Unpacked in place, so that the game's cheat flags stay.
  unpack_dynamic_data(level.world_record.data, dynamic_world, 1);
  // Over the saved game's players, now that their count is in place.  The
  // sums add to what the tables hold: those of the game being left must go
  // first, or every restore would count its players again.
  for (damage_record* table : {team_damage_given, team_damage_taken, team_monster_damage_given,
                               team_monster_damage_taken, team_friendly_fire})
    std::fill(table, table + NUMBER_OF_TEAM_COLORS, damage_record());
  recompute_team_statistics();

  for (size_t i = 0; i < level.world_objects.size(); ++i)
    objects[i] = level.world_objects[i];

  copy_automap_bits(automap_lines, level.automap_line_bits);
  copy_automap_bits(automap_polygons, level.automap_polygon_bits);

  if (level.monster_count > 0)
    unpack_monster_data(level.monster_records.data, monsters.data(), level.monster_count);
  if (level.effect_count > 0)
    unpack_effect_data(level.effect_records.data, effects.data(), level.effect_count);
  if (level.projectile_count > 0)
    unpack_projectile_data(level.projectile_records.data, projectiles.data(), level.projectile_count);

  if (level.weapon_state_count > 0)
    unpack_player_weapon_data(level.weapon_states.data, level.weapon_state_count);
  services().load_player_terminal_states(level.terminal_states.data, dynamic_world->player_count);

  reset_all_action_queues();
}

// The second half, which cannot fail: the level the first half built
// becomes the world's.
void finish_level(staged_level& level, const dynamic_data& previous_world)
{
  const int16 map_index_count = dynamic_world->map_index_count;
  const int16 platform_count = dynamic_world->platform_count;
  // The reset carries over what the level being left has counted.
  *dynamic_world = previous_world;
  reset_world_for_new_level();
  set_geometry_counts();
  dynamic_world->map_index_count = map_index_count;
  dynamic_world->platform_count = platform_count;
  dynamic_world->map_object_count = int16(map_objects.size());

  automap_lines.assign_zeroed((size_t(dynamic_world->line_count) + 7) / 8);
  automap_polygons.assign_zeroed((size_t(dynamic_world->polygon_count) + 7) / 8);
  services().size_render_buffers();

  dynamic_world->annotation_count = int16(level.annotations.size());
  install_records(map_annotations, level.annotations);
  *static_world = level.information;
  dynamic_world->ambient_sound_image_count = int16(level.ambient_images.size());
  install_records(ambient_sound_images, level.ambient_images);
  dynamic_world->random_sound_image_count = int16(level.random_images.size());
  install_records(random_sound_images, level.random_images);

  // Items come first in the tag.
  const uint8* item_rules = level.placement.data();
  const uint8* monster_rules = item_rules + MAXIMUM_OBJECT_TYPES * SIZEOF_object_frequency_definition;
  placement_from_map(monster_rules, item_rules);
  services().unpack_terminal_records(level.terminals.data, level.terminals.length);
  install_physics(level);
  // Scratch lists of the per-tick code, sized now for the limits this level
  // runs with, so that no tick allocates.
  reserve_deferred_object_insertions();
  reserve_nearby_monster_indexes();
  reserve_monster_movement_lists();
  reserve_monster_buffers();
  reserve_projectile_lists();

  if (level.restoring) {
    install_saved_world(level);
    return;
  }
  place_scenery();
  if (level.version == SOLENARI_ONE_DATA_VERSION) {
    for (int16 s = 0; s < dynamic_world->side_count; ++s)
      fix_old_side_lights(s);
  }
}

} // namespace

pending_game_error_kept::pending_game_error_kept() : pending(game_error_pending()), code(game_error_get(&type)) {}

void pending_game_error_kept::put_back() const
{
  game_error_clear();
  if (pending)
    game_error_set(type, code);
}

bool unpack_level_information(const uint8* data, int32 length, static_data* information)
{
  if (length == int32(SIZEOF_static_data)) {
    unpack_static_data(data, information, 1);
    return true;
  }
  if (length != int32(SIZEOF_static_data - 2))
    return false;
  // The short form ends in 16-bit entry point flags: they are the flags.
  uint8 whole[SIZEOF_static_data] = {0};
  memcpy(whole, data, SIZEOF_static_data - 2);
  unpack_static_data(whole, information, 1);
  const uint8* flags = data + SIZEOF_static_data - 4;
  uint16 short_flags = 0;
  unpack_be_uint16(flags, short_flags);
  information->entry_point_flags = short_flags;
  return true;
}

bool unpack_level_wad(loaded_wad* wad, bool restoring, int16 version)
{
  vassert(wad);
  if (version != SOLENARI_PERENNIS_DATA_VERSION && version != SOLENARI_TWO_DATA_VERSION &&
      version != SOLENARI_ONE_DATA_VERSION)
    return refuse(MAP_INFO_TAG, "Assertion failed: version==SOLENARI_PERENNIS_DATA_VERSION || "
                                "version==SOLENARI_TWO_DATA_VERSION || version==SOLENARI_ONE_DATA_VERSION (%d)",
                  int(version));

  staged_level level;
  level.restoring = restoring;
  level.version = version;
  if (!take_level_apart(wad, level) || !check_level(level))
    return false;
  world_aside aside;
  if (!build_level_in_place(level)) {
    aside.put_back();
    return false;
  }
  finish_level(level, aside.previous_world());
  return true;
}

bool load_level(int16 level_index)
{
  // A failure left over from before is not this load's.
  game_error_clear();
  if (!map_file_is_set()) {
    game_error_set(gameError, errMapFileNotSet);
    return !game_error_pending();
  }

  const bool restoring = level_index == NONE;
  const int16 wad_index = restoring ? 0 : level_index;
  FileStream stream;
  // Whether the map file itself is at fault, rather than the level asked for.
  bool damaged = false;
  if (open_wad_for_reading(current_map_file(), stream)) {
    wad_header header;
    if (!load_wad_header(stream, &header)) {
      damaged = true;
    } else if (wad_index < 0 || wad_index >= header.wad_count) {
      game_error_set(gameError, errWadIndexOutOfRange);
    } else {
      loaded_wad* wad = load_indexed_wad(stream, &header, wad_index, true);
      if (wad) {
        damaged = !unpack_level_wad(wad, restoring, header.data_version);
        release_wad(wad);
      } else {
        damaged = true;
        // The header promised the level, but the directory does not hold it.
        if (!game_error_pending())
          game_error_set(gameError, errWadIndexOutOfRange);
      }
    }
    close_wad_file(stream);
  }
  // A saved game's damage is its own to tell.
  if (damaged && !restoring)
    report_data_file_problem("map file", current_map_file().get_path(), "is damaged", "this level cannot be played");
  return !game_error_pending();
}

bool flat_wad_to_level(uint8* data, int32 length, bool restoring, wad_header* header)
{
  loaded_wad* wad = data ? wad_from_flat_data(data, length, header) : nullptr;
  if (!wad) {
    free(data);
    return false;
  }
  const bool loaded = unpack_level_wad(wad, restoring, header->data_version);
  release_wad(wad);
  return loaded;
}

bool flat_map_to_level(uint8* data, int32 length)
{
  wad_header header;
  return flat_wad_to_level(data, length, false, &header);
}

bool level_had_physics() { return map_has_physics; }

void reset_level_loader_state()
{
  map_has_physics = false;
  non_preprocessed_warning_given = false;
  reset_physics_file_warning();
}
