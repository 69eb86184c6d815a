// Stored forms of the map records: one table per record.
#include "map_constructors.h"

// ---- Points and the parts of sides ----

constexpr stored_field world_point2d_fields[] = {
    STORED_INTEGER(world_point2d, x),
    STORED_INTEGER(world_point2d, y),
};
// The rows give the stored order, x then y, and the layout built from them is nested by larger
// records. Swapping the two rows would change the bytes of each record that holds a point, while
// everything still compiled.
STORED_LAYOUT(world_point2d);

// Three coordinates of two bytes each fill the 6 bytes of SIZEOF_world_coord3d, so a row added or
// removed here needs that constant changed with it.
constexpr stored_field world_coord3d_fields[] = {
    STORED_INTEGER(world_coord3d, x),
    STORED_INTEGER(world_coord3d, y),
    STORED_INTEGER(world_coord3d, z),
};
// No named pair of routines is generated for this record below: it is stored as a part of the
// records that nest it, such as map_object and object_data.
STORED_LAYOUT(world_coord3d);

// A side stores this record three times, for its primary, secondary and transparent texture, so
// one row more here lengthens a stored side by three fields.
constexpr stored_field side_texture_definition_fields[] = {
    STORED_INTEGER(side_texture_definition, x0),
    STORED_INTEGER(side_texture_definition, y0),
    STORED_INTEGER(side_texture_definition, texture),
};
STORED_LAYOUT(side_texture_definition);

// The corners are not interchangeable: clip_movement_against_walls projects a blocked body onto
// the edge e0 to e1 and takes e2 to e0 and e1 to e3 as the flanks. Rows in another order would
// read the corners into the wrong places.
constexpr stored_field side_exclusion_zone_fields[] = {
    STORED_RECORD(side_exclusion_zone, e0, world_point2d),
    STORED_RECORD(side_exclusion_zone, e1, world_point2d),
    STORED_RECORD(side_exclusion_zone, e2, world_point2d),
    STORED_RECORD(side_exclusion_zone, e3, world_point2d),
};
// This layout is used in two ways: nested in side_data, and directly by the two exclusion zone
// routines at the end, which handle a single zone at a caller's position.
STORED_LAYOUT(side_exclusion_zone);

// ---- Geometry ----

constexpr stored_field endpoint_data_fields[] = {
    STORED_INTEGER(endpoint_data, flags),
    STORED_INTEGER(endpoint_data, highest_adjacent_floor_height),
    STORED_INTEGER(endpoint_data, lowest_adjacent_ceiling_height),
    STORED_RECORD(endpoint_data, vertex, world_point2d),
    STORED_RECORD(endpoint_data, transformed, world_point2d),
    STORED_INTEGER(endpoint_data, supporting_polygon_index),
};
// Both positions are stored, so unpacking also overwrites transformed. The geometry queries read
// vertex, and movement clipping takes the two heights and supporting_polygon_index when a body
// comes near the point.
STORED_LAYOUT(endpoint_data);

// One integer row covers a whole array member: endpoint_indexes is read elsewhere as [0] and [1],
// and both elements travel through its single row.
constexpr stored_field line_data_fields[] = {
    STORED_INTEGER(line_data, endpoint_indexes),
    STORED_INTEGER(line_data, flags),
    STORED_INTEGER(line_data, length),
    STORED_INTEGER(line_data, highest_adjacent_floor),
    STORED_INTEGER(line_data, lowest_adjacent_ceiling),
    STORED_INTEGER(line_data, clockwise_polygon_side_index),
    STORED_INTEGER(line_data, counterclockwise_polygon_side_index),
    STORED_INTEGER(line_data, clockwise_polygon_owner),
    STORED_INTEGER(line_data, counterclockwise_polygon_owner),
    STORED_RESERVED(12),
};
// A side index or a polygon owner can be NONE, where a line has no side or nothing lies beyond it.
// The table stores that value like any other number, so readers of the record must test for it.
STORED_LAYOUT(line_data);

// The texture records come first and their transfer modes and light sources follow in separate
// rows, each group again in the order primary, secondary, transparent. Keep the three groups in
// step: type decides which of the three applies at a given height.
constexpr stored_field side_data_fields[] = {
    STORED_INTEGER(side_data, type),
    STORED_INTEGER(side_data, flags),
    STORED_RECORD(side_data, primary_texture, side_texture_definition),
    STORED_RECORD(side_data, secondary_texture, side_texture_definition),
    STORED_RECORD(side_data, transparent_texture, side_texture_definition),
    STORED_RECORD(side_data, exclusion_zone, side_exclusion_zone),
    STORED_INTEGER(side_data, control_panel_type),
    STORED_INTEGER(side_data, control_panel_permutation),
    STORED_INTEGER(side_data, primary_transfer_mode),
    STORED_INTEGER(side_data, secondary_transfer_mode),
    STORED_INTEGER(side_data, transparent_transfer_mode),
    STORED_INTEGER(side_data, polygon_index),
    STORED_INTEGER(side_data, line_index),
    STORED_INTEGER(side_data, primary_lightsource_index),
    STORED_INTEGER(side_data, secondary_lightsource_index),
    STORED_INTEGER(side_data, transparent_lightsource_index),
    STORED_INTEGER(side_data, ambient_delta),
    STORED_RESERVED(2),
};
STORED_LAYOUT(side_data);

// Stored records have a fixed size, so the index arrays travel at full length whatever
// vertex_count says. A triangle takes as many bytes as a polygon with more corners, and the
// elements past its count are carried along unread by the geometry loops.
constexpr stored_field polygon_data_fields[] = {
    STORED_INTEGER(polygon_data, type),
    STORED_INTEGER(polygon_data, flags),
    STORED_INTEGER(polygon_data, permutation),
    STORED_INTEGER(polygon_data, vertex_count),
    STORED_INTEGER(polygon_data, endpoint_indexes),
    STORED_INTEGER(polygon_data, line_indexes),
    STORED_INTEGER(polygon_data, floor_texture),
    STORED_INTEGER(polygon_data, ceiling_texture),
    STORED_INTEGER(polygon_data, floor_height),
    STORED_INTEGER(polygon_data, ceiling_height),
    STORED_INTEGER(polygon_data, floor_lightsource_index),
    STORED_INTEGER(polygon_data, ceiling_lightsource_index),
    STORED_INTEGER(polygon_data, area),
    STORED_INTEGER(polygon_data, first_object),
    STORED_INTEGER(polygon_data, first_exclusion_zone_index),
    STORED_INTEGER(polygon_data, line_exclusion_zone_count),
    STORED_INTEGER(polygon_data, point_exclusion_zone_count),
    STORED_INTEGER(polygon_data, floor_transfer_mode),
    STORED_INTEGER(polygon_data, ceiling_transfer_mode),
    STORED_INTEGER(polygon_data, adjacent_polygon_indexes),
    STORED_INTEGER(polygon_data, first_neighbor_index),
    STORED_INTEGER(polygon_data, neighbor_count),
    STORED_RECORD(polygon_data, center, world_point2d),
    STORED_INTEGER(polygon_data, side_indexes),
    STORED_RECORD(polygon_data, floor_origin, world_point2d),
    STORED_RECORD(polygon_data, ceiling_origin, world_point2d),
    STORED_INTEGER(polygon_data, media_index),
    STORED_INTEGER(polygon_data, media_lightsource_index),
    STORED_INTEGER(polygon_data, sound_source_indexes),
    STORED_INTEGER(polygon_data, ambient_sound_image_index),
    STORED_INTEGER(polygon_data, random_sound_image_index),
    STORED_RESERVED(2),
};
// The three exclusion zone fields belong together: they name a run in the map's index list, first
// the line entries, then the points. Clipping sets both counts to 0 when it gets no such run, so a
// polygon packed after that stores the zeros.
STORED_LAYOUT(polygon_data);

// ---- Placed objects, labels and the level's information ----

constexpr stored_field map_object_fields[] = {
    STORED_INTEGER(map_object, type),
    STORED_INTEGER(map_object, index),
    STORED_INTEGER(map_object, facing),
    STORED_INTEGER(map_object, polygon_index),
    STORED_RECORD(map_object, location, world_coord3d),
    STORED_INTEGER(map_object, flags),
};
// The location is a nested 3-D point, so its 6 bytes sit between polygon_index and flags, and
// flags moves if the point's table changes.
STORED_LAYOUT(map_object);

// Texts travel whole, whatever follows their terminating zero.
constexpr stored_field map_annotation_fields[] = {
    STORED_INTEGER(map_annotation, type),
    STORED_RECORD(map_annotation, location, world_point2d),
    STORED_INTEGER(map_annotation, polygon_index),
    STORED_CHARACTERS(map_annotation, text),
};
// Because the text has a fixed length, all annotations are equally long and record n starts at n
// times the record size; a text cut at its zero would break that.
STORED_LAYOUT(map_annotation);

// The reserved 8 bytes lie inside the record, not at its end. They hold level_name and
// entry_point_flags at their stored places, so dropping the row would read the name from 8 bytes
// too early.
constexpr stored_field static_data_fields[] = {
    STORED_INTEGER(static_data, environment_code),
    STORED_INTEGER(static_data, physics_model),
    STORED_INTEGER(static_data, landscape),
    STORED_INTEGER(static_data, mission_flags),
    STORED_INTEGER(static_data, environment_flags),
    STORED_RESERVED(8),
    STORED_CHARACTERS(static_data, level_name),
    STORED_INTEGER(static_data, entry_point_flags),
};
STORED_LAYOUT(static_data);

// The two unused fields are stored as integers, not as reserved bytes: their values are read into
// the record, where skipped bytes would be lost.
constexpr stored_field directory_data_fields[] = {
    STORED_INTEGER(directory_data, unused_0),
    STORED_INTEGER(directory_data, unused_1),
    STORED_INTEGER(directory_data, entry_point_flags),
    STORED_CHARACTERS(directory_data, level_name),
};
// The layout shares entry_point_flags and level_name with static_data, but in the opposite order,
// so the two tables cannot stand in for each other.
STORED_LAYOUT(directory_data);

// All rows are plain integers. The limits and the chance are copied as they stand, with no check
// here that minimum_count is below maximum_count.
constexpr stored_field object_frequency_definition_fields[] = {
    STORED_INTEGER(object_frequency_definition, flags),
    STORED_INTEGER(object_frequency_definition, initial_count),
    STORED_INTEGER(object_frequency_definition, minimum_count),
    STORED_INTEGER(object_frequency_definition, maximum_count),
    STORED_INTEGER(object_frequency_definition, random_count),
    STORED_INTEGER(object_frequency_definition, random_chance),
};
STORED_LAYOUT(object_frequency_definition);

// ---- Sound images ----

constexpr stored_field ambient_sound_image_data_fields[] = {
    STORED_INTEGER(ambient_sound_image_data, flags),
    STORED_INTEGER(ambient_sound_image_data, sound_index),
    STORED_INTEGER(ambient_sound_image_data, volume),
    STORED_RESERVED(10),
};
// The 10 reserved bytes count towards the record's size, so the next image in an array starts
// after them and not straight after volume.
STORED_LAYOUT(ambient_sound_image_data);

// Most values are followed by their delta, but period, direction and pitch come after the volume
// pair, and phase stands alone before the reserved bytes. Follow this order and not the order of
// the struct when adding a row.
constexpr stored_field random_sound_image_data_fields[] = {
    STORED_INTEGER(random_sound_image_data, flags),
    STORED_INTEGER(random_sound_image_data, sound_index),
    STORED_INTEGER(random_sound_image_data, volume),
    STORED_INTEGER(random_sound_image_data, delta_volume),
    STORED_INTEGER(random_sound_image_data, period),
    STORED_INTEGER(random_sound_image_data, delta_period),
    STORED_INTEGER(random_sound_image_data, direction),
    STORED_INTEGER(random_sound_image_data, delta_direction),
    STORED_INTEGER(random_sound_image_data, pitch),
    STORED_INTEGER(random_sound_image_data, delta_pitch),
    STORED_INTEGER(random_sound_image_data, phase),
    STORED_RESERVED(6),
};
STORED_LAYOUT(random_sound_image_data);

// ---- World objects and damage ----

constexpr stored_field object_data_fields[] = {
    STORED_RECORD(object_data, location, world_coord3d),
    STORED_INTEGER(object_data, polygon),
    STORED_INTEGER(object_data, facing),
    STORED_INTEGER(object_data, shape),
    STORED_INTEGER(object_data, sequence),
    STORED_INTEGER(object_data, flags),
    STORED_INTEGER(object_data, transfer_mode),
    STORED_INTEGER(object_data, transfer_period),
    STORED_INTEGER(object_data, transfer_phase),
    STORED_INTEGER(object_data, permutation),
    STORED_INTEGER(object_data, next_object),
    STORED_INTEGER(object_data, parasitic_object),
    STORED_INTEGER(object_data, sound_pitch),
};
// next_object and parasitic_object are stored as indexes of other objects, not as the objects
// themselves, so they keep their meaning only if the object array is restored in the same order.
STORED_LAYOUT(object_data);

// This record is also embedded in the records of other modules, so a changed row here alters their
// stored size as well.
constexpr stored_field damage_definition_fields[] = {
    STORED_INTEGER(damage_definition, type),
    STORED_INTEGER(damage_definition, flags),
    STORED_INTEGER(damage_definition, base),
    STORED_INTEGER(damage_definition, random),
    STORED_INTEGER(damage_definition, scale),
};
STORED_LAYOUT(damage_definition);

// ---- The running world ----

// The cheat flags are not stored: unpacking leaves them as they were.
constexpr stored_field game_setup_data_fields[] = {
    STORED_INTEGER(game_setup_data, game_time_remaining),
    STORED_INTEGER(game_setup_data, game_type),
    STORED_INTEGER(game_setup_data, game_options),
    STORED_INTEGER(game_setup_data, kill_limit),
    STORED_INTEGER(game_setup_data, initial_random_seed),
    STORED_INTEGER(game_setup_data, difficulty_level),
    STORED_INTEGER(game_setup_data, parameters),
};
// Since dynamic_data nests this layout, unpacking a whole dynamic_data also leaves the cheat flags
// as they were. Code that needs them carried over has copy_game_setup, which assigns the full
// struct.
STORED_LAYOUT(game_setup_data);

// The set-up is nested third, between the random seed and the player count. The two reserved bytes
// after speaking_player_index keep the long run of counts at its stored place.
constexpr stored_field dynamic_data_fields[] = {
    STORED_INTEGER(dynamic_data, tick_count),
    STORED_INTEGER(dynamic_data, random_seed),
    STORED_RECORD(dynamic_data, game_information, game_setup_data),
    STORED_INTEGER(dynamic_data, player_count),
    STORED_INTEGER(dynamic_data, speaking_player_index),
    STORED_RESERVED(2),
    STORED_INTEGER(dynamic_data, platform_count),
    STORED_INTEGER(dynamic_data, endpoint_count),
    STORED_INTEGER(dynamic_data, line_count),
    STORED_INTEGER(dynamic_data, side_count),
    STORED_INTEGER(dynamic_data, polygon_count),
    STORED_INTEGER(dynamic_data, spare_count_0),
    STORED_INTEGER(dynamic_data, map_index_count),
    STORED_INTEGER(dynamic_data, ambient_sound_image_count),
    STORED_INTEGER(dynamic_data, random_sound_image_count),
    STORED_INTEGER(dynamic_data, object_count),
    STORED_INTEGER(dynamic_data, monster_count),
    STORED_INTEGER(dynamic_data, projectile_count),
    STORED_INTEGER(dynamic_data, effect_count),
    STORED_INTEGER(dynamic_data, light_count),
    STORED_INTEGER(dynamic_data, annotation_count),
    STORED_INTEGER(dynamic_data, spare_count_1),
    STORED_INTEGER(dynamic_data, map_object_count),
    STORED_INTEGER(dynamic_data, garbage_object_count),
    STORED_INTEGER(dynamic_data, target_search_cursor),
    STORED_INTEGER(dynamic_data, path_build_cursor),
    STORED_INTEGER(dynamic_data, monster_demotion_counter),
    STORED_INTEGER(dynamic_data, monster_skip_counter),
    STORED_INTEGER(dynamic_data, civilians_killed_by_players),
    STORED_INTEGER(dynamic_data, random_monsters_left),
    STORED_INTEGER(dynamic_data, current_monster_count),
    STORED_INTEGER(dynamic_data, random_items_left),
    STORED_INTEGER(dynamic_data, current_item_count),
    STORED_INTEGER(dynamic_data, current_level_number),
    STORED_INTEGER(dynamic_data, level_counter_a),
    STORED_INTEGER(dynamic_data, level_counter_b),
    STORED_INTEGER(dynamic_data, total_level_counter_a),
    STORED_INTEGER(dynamic_data, total_level_counter_b),
    STORED_INTEGER(dynamic_data, game_rule_state),
};
// The counts unpacked here are the bounds that the geometry code tests indexes against, such as
// polygon_count, line_count and endpoint_count, so they have to agree with the arrays loaded
// beside them.
STORED_LAYOUT(dynamic_data);

// ---- The named routines ----

STORED_FORM_ROUTINES(world_point2d, vassert)
STORED_FORM_ROUTINES(endpoint_data, vassert)
STORED_FORM_ROUTINES(line_data, vassert)
STORED_FORM_ROUTINES(side_data, vassert)
STORED_FORM_ROUTINES(polygon_data, vassert)
STORED_FORM_ROUTINES(map_object, vassert)
STORED_FORM_ROUTINES(map_annotation, vassert)
STORED_FORM_ROUTINES(static_data, vassert)
STORED_FORM_ROUTINES(object_frequency_definition, vassert)
STORED_FORM_ROUTINES(ambient_sound_image_data, vassert)
STORED_FORM_ROUTINES(random_sound_image_data, vassert)
STORED_FORM_ROUTINES(object_data, vassert)
STORED_FORM_ROUTINES(damage_definition, vassert)
STORED_FORM_ROUTINES(dynamic_data, vassert)

uint8* unpack_damage_definition(uint8* Stream, damage_definition* Objects, size_t Count)
{
  // The cast selects the overload for const bytes. Without it the call would match this very
  // function and recurse without end.
  const uint8* end = unpack_damage_definition(static_cast<const uint8*>(Stream), Objects, Count);
  // The const overload returns a const position. Adding the distance covered to Stream gives the
  // same place as a writable pointer, without casting const away.
  return Stream + (end - Stream);
}

// S is a reference, so the caller's position moves on by one zone and the next field can be read
// straight after the call. The buffer must still hold a whole zone of four points.
void unpack_side_exclusion_zone(const uint8*& S, side_exclusion_zone& zone)
{
  // A count of 1 treats the single zone as an array of one record, and the returned position lies
  // just after it.
  S = unpack_records(side_exclusion_zone_layout, S, &zone, 1);
}

// The writing twin of the routine above: the room for a whole zone must exist at S, and S ends
// after the last corner written.
void pack_side_exclusion_zone(uint8*& S, const side_exclusion_zone& zone)
{
  S = pack_records(side_exclusion_zone_layout, S, &zone, 1);
}

void copy_game_setup(const game_setup_data* source, game_setup_data* destination)
{
  *destination = *source;
}
