// Stored forms of the map records.
#include "map_constructors.h"

#include <cstring>

#include "Packing.h"

namespace {

// Readers and writers over the moving position, named by width.
inline void get(const uint8*& S, int16& value) { unpack_be_int16(S, value); }
inline void get(const uint8*& S, uint16& value) { unpack_be_uint16(S, value); }
inline void get(const uint8*& S, int32& value) { unpack_be_int32(S, value); }
inline void get(const uint8*& S, uint32& value) { unpack_be_uint32(S, value); }
inline void put(uint8*& S, int16 value) { pack_be_int16(S, value); }
inline void put(uint8*& S, uint16 value) { pack_be_uint16(S, value); }
inline void put(uint8*& S, int32 value) { pack_be_int32(S, value); }
inline void put(uint8*& S, uint32 value) { pack_be_uint32(S, value); }

template <typename T, size_t N>
inline void get_array(const uint8*& S, T (&values)[N])
{
  for (size_t i = 0; i < N; ++i)
    get(S, values[i]);
}
template <typename T, size_t N>
inline void put_array(uint8*& S, const T (&values)[N])
{
  for (size_t i = 0; i < N; ++i)
    put(S, values[i]);
}

inline void get_point(const uint8*& S, world_point2d& point)
{
  get(S, point.x);
  get(S, point.y);
}
inline void put_point(uint8*& S, const world_point2d& point)
{
  put(S, point.x);
  put(S, point.y);
}
inline void get_point(const uint8*& S, world_coord3d& point)
{
  get(S, point.x);
  get(S, point.y);
  get(S, point.z);
}
inline void put_point(uint8*& S, const world_coord3d& point)
{
  put(S, point.x);
  put(S, point.y);
  put(S, point.z);
}

// Character fields move whole, whatever follows their terminating zero.
inline void get_bytes(const uint8*& S, char* field, size_t size)
{
  memcpy(field, S, size);
  S += size;
}
inline void put_bytes(uint8*& S, const char* field, size_t size)
{
  memcpy(S, field, size);
  S += size;
}

inline void skip(const uint8*& S, size_t size) { S += size; }
inline void put_reserved(uint8*& S, size_t size)
{
  memset(S, 0, size);
  S += size;
}

void get_texture(const uint8*& S, side_texture_definition& texture)
{
  get(S, texture.x0);
  get(S, texture.y0);
  get(S, texture.texture);
}
void put_texture(uint8*& S, const side_texture_definition& texture)
{
  put(S, texture.x0);
  put(S, texture.y0);
  put(S, texture.texture);
}

// game_information: the set-up without its cheat flags, which stay as they were.
void get_game_setup(const uint8*& S, game_setup_data& setup)
{
  get(S, setup.game_time_remaining);
  get(S, setup.game_type);
  get(S, setup.game_options);
  get(S, setup.kill_limit);
  get(S, setup.initial_random_seed);
  get(S, setup.difficulty_level);
  get_array(S, setup.parameters);
}
void put_game_setup(uint8*& S, const game_setup_data& setup)
{
  put(S, setup.game_time_remaining);
  put(S, setup.game_type);
  put(S, setup.game_options);
  put(S, setup.kill_limit);
  put(S, setup.initial_random_seed);
  put(S, setup.difficulty_level);
  put_array(S, setup.parameters);
}

void get_damage(const uint8*& S, damage_definition& damage)
{
  get(S, damage.type);
  get(S, damage.flags);
  get(S, damage.base);
  get(S, damage.random);
  get(S, damage.scale);
}

} // namespace

const uint8* unpack_world_point2d(const uint8* Stream, world_point2d* Objects, size_t Count)
{
  const uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i)
    get_point(S, Objects[i]);
  CHECK_STORED_LENGTH(world_point2d);
  return S;
}

uint8* pack_world_point2d(uint8* Stream, const world_point2d* Objects, size_t Count)
{
  uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i)
    put_point(S, Objects[i]);
  CHECK_STORED_LENGTH(world_point2d);
  return S;
}

const uint8* unpack_endpoint_data(const uint8* Stream, endpoint_data* Objects, size_t Count)
{
  const uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    endpoint_data& e = Objects[i];
    get(S, e.flags);
    get(S, e.highest_adjacent_floor_height);
    get(S, e.lowest_adjacent_ceiling_height);
    get_point(S, e.vertex);
    get_point(S, e.transformed);
    get(S, e.supporting_polygon_index);
  }
  CHECK_STORED_LENGTH(endpoint_data);
  return S;
}

uint8* pack_endpoint_data(uint8* Stream, const endpoint_data* Objects, size_t Count)
{
  uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    const endpoint_data& e = Objects[i];
    put(S, e.flags);
    put(S, e.highest_adjacent_floor_height);
    put(S, e.lowest_adjacent_ceiling_height);
    put_point(S, e.vertex);
    put_point(S, e.transformed);
    put(S, e.supporting_polygon_index);
  }
  CHECK_STORED_LENGTH(endpoint_data);
  return S;
}

const uint8* unpack_line_data(const uint8* Stream, line_data* Objects, size_t Count)
{
  const uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    line_data& l = Objects[i];
    get_array(S, l.endpoint_indexes);
    get(S, l.flags);
    get(S, l.length);
    get(S, l.highest_adjacent_floor);
    get(S, l.lowest_adjacent_ceiling);
    get(S, l.clockwise_polygon_side_index);
    get(S, l.counterclockwise_polygon_side_index);
    get(S, l.clockwise_polygon_owner);
    get(S, l.counterclockwise_polygon_owner);
    skip(S, 12);
  }
  CHECK_STORED_LENGTH(line_data);
  return S;
}

uint8* pack_line_data(uint8* Stream, const line_data* Objects, size_t Count)
{
  uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    const line_data& l = Objects[i];
    put_array(S, l.endpoint_indexes);
    put(S, l.flags);
    put(S, l.length);
    put(S, l.highest_adjacent_floor);
    put(S, l.lowest_adjacent_ceiling);
    put(S, l.clockwise_polygon_side_index);
    put(S, l.counterclockwise_polygon_side_index);
    put(S, l.clockwise_polygon_owner);
    put(S, l.counterclockwise_polygon_owner);
    put_reserved(S, 12);
  }
  CHECK_STORED_LENGTH(line_data);
  return S;
}

void unpack_side_exclusion_zone(const uint8*& S, side_exclusion_zone& zone)
{
  get_point(S, zone.e0);
  get_point(S, zone.e1);
  get_point(S, zone.e2);
  get_point(S, zone.e3);
}

void pack_side_exclusion_zone(uint8*& S, const side_exclusion_zone& zone)
{
  put_point(S, zone.e0);
  put_point(S, zone.e1);
  put_point(S, zone.e2);
  put_point(S, zone.e3);
}

const uint8* unpack_side_data(const uint8* Stream, side_data* Objects, size_t Count)
{
  const uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    side_data& s = Objects[i];
    get(S, s.type);
    get(S, s.flags);
    get_texture(S, s.primary_texture);
    get_texture(S, s.secondary_texture);
    get_texture(S, s.transparent_texture);
    unpack_side_exclusion_zone(S, s.exclusion_zone);
    get(S, s.control_panel_type);
    get(S, s.control_panel_permutation);
    get(S, s.primary_transfer_mode);
    get(S, s.secondary_transfer_mode);
    get(S, s.transparent_transfer_mode);
    get(S, s.polygon_index);
    get(S, s.line_index);
    get(S, s.primary_lightsource_index);
    get(S, s.secondary_lightsource_index);
    get(S, s.transparent_lightsource_index);
    get(S, s.ambient_delta);
    skip(S, 2);
  }
  CHECK_STORED_LENGTH(side_data);
  return S;
}

uint8* pack_side_data(uint8* Stream, const side_data* Objects, size_t Count)
{
  uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    const side_data& s = Objects[i];
    put(S, s.type);
    put(S, s.flags);
    put_texture(S, s.primary_texture);
    put_texture(S, s.secondary_texture);
    put_texture(S, s.transparent_texture);
    pack_side_exclusion_zone(S, s.exclusion_zone);
    put(S, s.control_panel_type);
    put(S, s.control_panel_permutation);
    put(S, s.primary_transfer_mode);
    put(S, s.secondary_transfer_mode);
    put(S, s.transparent_transfer_mode);
    put(S, s.polygon_index);
    put(S, s.line_index);
    put(S, s.primary_lightsource_index);
    put(S, s.secondary_lightsource_index);
    put(S, s.transparent_lightsource_index);
    put(S, s.ambient_delta);
    put_reserved(S, 2);
  }
  CHECK_STORED_LENGTH(side_data);
  return S;
}

const uint8* unpack_polygon_data(const uint8* Stream, polygon_data* Objects, size_t Count)
{
  const uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    polygon_data& p = Objects[i];
    get(S, p.type);
    get(S, p.flags);
    get(S, p.permutation);
    get(S, p.vertex_count);
    get_array(S, p.endpoint_indexes);
    get_array(S, p.line_indexes);
    get(S, p.floor_texture);
    get(S, p.ceiling_texture);
    get(S, p.floor_height);
    get(S, p.ceiling_height);
    get(S, p.floor_lightsource_index);
    get(S, p.ceiling_lightsource_index);
    get(S, p.area);
    get(S, p.first_object);
    get(S, p.first_exclusion_zone_index);
    get(S, p.line_exclusion_zone_count);
    get(S, p.point_exclusion_zone_count);
    get(S, p.floor_transfer_mode);
    get(S, p.ceiling_transfer_mode);
    get_array(S, p.adjacent_polygon_indexes);
    get(S, p.first_neighbor_index);
    get(S, p.neighbor_count);
    get_point(S, p.center);
    get_array(S, p.side_indexes);
    get_point(S, p.floor_origin);
    get_point(S, p.ceiling_origin);
    get(S, p.media_index);
    get(S, p.media_lightsource_index);
    get(S, p.sound_source_indexes);
    get(S, p.ambient_sound_image_index);
    get(S, p.random_sound_image_index);
    skip(S, 2);
  }
  CHECK_STORED_LENGTH(polygon_data);
  return S;
}

uint8* pack_polygon_data(uint8* Stream, const polygon_data* Objects, size_t Count)
{
  uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    const polygon_data& p = Objects[i];
    put(S, p.type);
    put(S, p.flags);
    put(S, p.permutation);
    put(S, p.vertex_count);
    put_array(S, p.endpoint_indexes);
    put_array(S, p.line_indexes);
    put(S, p.floor_texture);
    put(S, p.ceiling_texture);
    put(S, p.floor_height);
    put(S, p.ceiling_height);
    put(S, p.floor_lightsource_index);
    put(S, p.ceiling_lightsource_index);
    put(S, p.area);
    put(S, p.first_object);
    put(S, p.first_exclusion_zone_index);
    put(S, p.line_exclusion_zone_count);
    put(S, p.point_exclusion_zone_count);
    put(S, p.floor_transfer_mode);
    put(S, p.ceiling_transfer_mode);
    put_array(S, p.adjacent_polygon_indexes);
    put(S, p.first_neighbor_index);
    put(S, p.neighbor_count);
    put_point(S, p.center);
    put_array(S, p.side_indexes);
    put_point(S, p.floor_origin);
    put_point(S, p.ceiling_origin);
    put(S, p.media_index);
    put(S, p.media_lightsource_index);
    put(S, p.sound_source_indexes);
    put(S, p.ambient_sound_image_index);
    put(S, p.random_sound_image_index);
    put_reserved(S, 2);
  }
  CHECK_STORED_LENGTH(polygon_data);
  return S;
}

const uint8* unpack_map_object(const uint8* Stream, map_object* Objects, size_t Count)
{
  const uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    map_object& o = Objects[i];
    get(S, o.type);
    get(S, o.index);
    get(S, o.facing);
    get(S, o.polygon_index);
    get_point(S, o.location);
    get(S, o.flags);
  }
  CHECK_STORED_LENGTH(map_object);
  return S;
}

uint8* pack_map_object(uint8* Stream, const map_object* Objects, size_t Count)
{
  uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    const map_object& o = Objects[i];
    put(S, o.type);
    put(S, o.index);
    put(S, o.facing);
    put(S, o.polygon_index);
    put_point(S, o.location);
    put(S, o.flags);
  }
  CHECK_STORED_LENGTH(map_object);
  return S;
}

const uint8* unpack_map_annotation(const uint8* Stream, map_annotation* Objects, size_t Count)
{
  const uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    map_annotation& n = Objects[i];
    get(S, n.type);
    get_point(S, n.location);
    get(S, n.polygon_index);
    get_bytes(S, n.text, sizeof(n.text));
  }
  CHECK_STORED_LENGTH(map_annotation);
  return S;
}

uint8* pack_map_annotation(uint8* Stream, const map_annotation* Objects, size_t Count)
{
  uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    const map_annotation& n = Objects[i];
    put(S, n.type);
    put_point(S, n.location);
    put(S, n.polygon_index);
    put_bytes(S, n.text, sizeof(n.text));
  }
  CHECK_STORED_LENGTH(map_annotation);
  return S;
}

const uint8* unpack_static_data(const uint8* Stream, static_data* Objects, size_t Count)
{
  const uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    static_data& d = Objects[i];
    get(S, d.environment_code);
    get(S, d.physics_model);
    get(S, d.landscape);
    get(S, d.mission_flags);
    get(S, d.environment_flags);
    skip(S, 8);
    get_bytes(S, d.level_name, sizeof(d.level_name));
    get(S, d.entry_point_flags);
  }
  CHECK_STORED_LENGTH(static_data);
  return S;
}

uint8* pack_static_data(uint8* Stream, const static_data* Objects, size_t Count)
{
  uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    const static_data& d = Objects[i];
    put(S, d.environment_code);
    put(S, d.physics_model);
    put(S, d.landscape);
    put(S, d.mission_flags);
    put(S, d.environment_flags);
    put_reserved(S, 8);
    put_bytes(S, d.level_name, sizeof(d.level_name));
    put(S, d.entry_point_flags);
  }
  CHECK_STORED_LENGTH(static_data);
  return S;
}

const uint8* unpack_object_frequency_definition(const uint8* Stream, object_frequency_definition* Objects,
                                                size_t Count)
{
  const uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    object_frequency_definition& f = Objects[i];
    get(S, f.flags);
    get(S, f.initial_count);
    get(S, f.minimum_count);
    get(S, f.maximum_count);
    get(S, f.random_count);
    get(S, f.random_chance);
  }
  CHECK_STORED_LENGTH(object_frequency_definition);
  return S;
}

uint8* pack_object_frequency_definition(uint8* Stream, const object_frequency_definition* Objects, size_t Count)
{
  uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    const object_frequency_definition& f = Objects[i];
    put(S, f.flags);
    put(S, f.initial_count);
    put(S, f.minimum_count);
    put(S, f.maximum_count);
    put(S, f.random_count);
    put(S, f.random_chance);
  }
  CHECK_STORED_LENGTH(object_frequency_definition);
  return S;
}

const uint8* unpack_ambient_sound_image_data(const uint8* Stream, ambient_sound_image_data* Objects, size_t Count)
{
  const uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    ambient_sound_image_data& a = Objects[i];
    get(S, a.flags);
    get(S, a.sound_index);
    get(S, a.volume);
    skip(S, 10);
  }
  CHECK_STORED_LENGTH(ambient_sound_image_data);
  return S;
}

uint8* pack_ambient_sound_image_data(uint8* Stream, const ambient_sound_image_data* Objects, size_t Count)
{
  uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    const ambient_sound_image_data& a = Objects[i];
    put(S, a.flags);
    put(S, a.sound_index);
    put(S, a.volume);
    put_reserved(S, 10);
  }
  CHECK_STORED_LENGTH(ambient_sound_image_data);
  return S;
}

const uint8* unpack_random_sound_image_data(const uint8* Stream, random_sound_image_data* Objects, size_t Count)
{
  const uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    random_sound_image_data& r = Objects[i];
    get(S, r.flags);
    get(S, r.sound_index);
    get(S, r.volume);
    get(S, r.delta_volume);
    get(S, r.period);
    get(S, r.delta_period);
    get(S, r.direction);
    get(S, r.delta_direction);
    get(S, r.pitch);
    get(S, r.delta_pitch);
    get(S, r.phase);
    skip(S, 6);
  }
  CHECK_STORED_LENGTH(random_sound_image_data);
  return S;
}

uint8* pack_random_sound_image_data(uint8* Stream, const random_sound_image_data* Objects, size_t Count)
{
  uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    const random_sound_image_data& r = Objects[i];
    put(S, r.flags);
    put(S, r.sound_index);
    put(S, r.volume);
    put(S, r.delta_volume);
    put(S, r.period);
    put(S, r.delta_period);
    put(S, r.direction);
    put(S, r.delta_direction);
    put(S, r.pitch);
    put(S, r.delta_pitch);
    put(S, r.phase);
    put_reserved(S, 6);
  }
  CHECK_STORED_LENGTH(random_sound_image_data);
  return S;
}

const uint8* unpack_object_data(const uint8* Stream, object_data* Objects, size_t Count)
{
  const uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    object_data& o = Objects[i];
    get_point(S, o.location);
    get(S, o.polygon);
    get(S, o.facing);
    get(S, o.shape);
    get(S, o.sequence);
    get(S, o.flags);
    get(S, o.transfer_mode);
    get(S, o.transfer_period);
    get(S, o.transfer_phase);
    get(S, o.permutation);
    get(S, o.next_object);
    get(S, o.parasitic_object);
    get(S, o.sound_pitch);
  }
  CHECK_STORED_LENGTH(object_data);
  return S;
}

uint8* pack_object_data(uint8* Stream, const object_data* Objects, size_t Count)
{
  uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    const object_data& o = Objects[i];
    put_point(S, o.location);
    put(S, o.polygon);
    put(S, o.facing);
    put(S, o.shape);
    put(S, o.sequence);
    put(S, o.flags);
    put(S, o.transfer_mode);
    put(S, o.transfer_period);
    put(S, o.transfer_phase);
    put(S, o.permutation);
    put(S, o.next_object);
    put(S, o.parasitic_object);
    put(S, o.sound_pitch);
  }
  CHECK_STORED_LENGTH(object_data);
  return S;
}

const uint8* unpack_damage_definition(const uint8* Stream, damage_definition* Objects, size_t Count)
{
  const uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i)
    get_damage(S, Objects[i]);
  CHECK_STORED_LENGTH(damage_definition);
  return S;
}

uint8* unpack_damage_definition(uint8* Stream, damage_definition* Objects, size_t Count)
{
  const uint8* end = unpack_damage_definition(static_cast<const uint8*>(Stream), Objects, Count);
  return Stream + (end - Stream);
}

uint8* pack_damage_definition(uint8* Stream, const damage_definition* Objects, size_t Count)
{
  uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    const damage_definition& d = Objects[i];
    put(S, d.type);
    put(S, d.flags);
    put(S, d.base);
    put(S, d.random);
    put(S, d.scale);
  }
  CHECK_STORED_LENGTH(damage_definition);
  return S;
}

const uint8* unpack_dynamic_data(const uint8* Stream, dynamic_data* Objects, size_t Count)
{
  const uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    dynamic_data& d = Objects[i];
    get(S, d.tick_count);
    get(S, d.random_seed);
    get_game_setup(S, d.game_information);
    get(S, d.player_count);
    get(S, d.speaking_player_index);
    skip(S, 2);
    get(S, d.platform_count);
    get(S, d.endpoint_count);
    get(S, d.line_count);
    get(S, d.side_count);
    get(S, d.polygon_count);
    get(S, d.spare_count_0);
    get(S, d.map_index_count);
    get(S, d.ambient_sound_image_count);
    get(S, d.random_sound_image_count);
    get(S, d.object_count);
    get(S, d.monster_count);
    get(S, d.projectile_count);
    get(S, d.effect_count);
    get(S, d.light_count);
    get(S, d.annotation_count);
    get(S, d.spare_count_1);
    get(S, d.map_object_count);
    get(S, d.garbage_object_count);
    get(S, d.target_search_cursor);
    get(S, d.path_build_cursor);
    get(S, d.monster_demotion_counter);
    get(S, d.monster_skip_counter);
    get(S, d.civilians_killed_by_players);
    get_array(S, d.random_monsters_left);
    get_array(S, d.current_monster_count);
    get_array(S, d.random_items_left);
    get_array(S, d.current_item_count);
    get(S, d.current_level_number);
    get(S, d.level_counter_a);
    get(S, d.level_counter_b);
    get(S, d.total_level_counter_a);
    get(S, d.total_level_counter_b);
    get_array(S, d.game_rule_state);
  }
  CHECK_STORED_LENGTH(dynamic_data);
  return S;
}

uint8* pack_dynamic_data(uint8* Stream, const dynamic_data* Objects, size_t Count)
{
  uint8* S = Stream;
  for (size_t i = 0; i < Count; ++i) {
    const dynamic_data& d = Objects[i];
    put(S, d.tick_count);
    put(S, d.random_seed);
    put_game_setup(S, d.game_information);
    put(S, d.player_count);
    put(S, d.speaking_player_index);
    put_reserved(S, 2);
    put(S, d.platform_count);
    put(S, d.endpoint_count);
    put(S, d.line_count);
    put(S, d.side_count);
    put(S, d.polygon_count);
    put(S, d.spare_count_0);
    put(S, d.map_index_count);
    put(S, d.ambient_sound_image_count);
    put(S, d.random_sound_image_count);
    put(S, d.object_count);
    put(S, d.monster_count);
    put(S, d.projectile_count);
    put(S, d.effect_count);
    put(S, d.light_count);
    put(S, d.annotation_count);
    put(S, d.spare_count_1);
    put(S, d.map_object_count);
    put(S, d.garbage_object_count);
    put(S, d.target_search_cursor);
    put(S, d.path_build_cursor);
    put(S, d.monster_demotion_counter);
    put(S, d.monster_skip_counter);
    put(S, d.civilians_killed_by_players);
    put_array(S, d.random_monsters_left);
    put_array(S, d.current_monster_count);
    put_array(S, d.random_items_left);
    put_array(S, d.current_item_count);
    put(S, d.current_level_number);
    put(S, d.level_counter_a);
    put(S, d.level_counter_b);
    put(S, d.total_level_counter_a);
    put(S, d.total_level_counter_b);
    put_array(S, d.game_rule_state);
  }
  CHECK_STORED_LENGTH(dynamic_data);
  return S;
}

void copy_game_setup(const game_setup_data* source, game_setup_data* destination)
{
  *destination = *source;
}
