/*
 * Maps six stored records to their in-memory structs, with one constexpr table per record that
 * lists the fields in the order their bytes appear in the shapes file. Each entry ties a run of
 * bytes to a struct member or marks it as reserved, and the closing STORED_LAYOUT goes with the
 * layout object the header declares. Position follows from order alone, so moving, dropping or
 * adding an entry shifts the fields after it. Such a change has to go together with the struct and
 * its SIZEOF constant.
 */
#include "shapes_records.h"

// Twelve reserved bytes close the record and have no struct member: 2 + 2 + 4 * 4 + 12 = 32, the
// size the header gives.
constexpr stored_field stored_collection_header_record_fields[] = {
    STORED_INTEGER(stored_collection_header_record, status),
    STORED_INTEGER(stored_collection_header_record, flags),
    STORED_INTEGER(stored_collection_header_record, offset),
    STORED_INTEGER(stored_collection_header_record, length),
    STORED_INTEGER(stored_collection_header_record, offset16),
    STORED_INTEGER(stored_collection_header_record, length16),
    STORED_RESERVED(12),
};
STORED_LAYOUT(stored_collection_header_record);

// The stored form puts 32-bit offsets directly behind 16-bit counts, color_table_offset at byte 10
// for one, where a compiler would usually pad. The 38 stored bytes therefore don't line up with
// the struct in memory.
constexpr stored_field stored_collection_definition_fields[] = {
    STORED_INTEGER(stored_collection_definition, version),
    STORED_INTEGER(stored_collection_definition, type),
    STORED_INTEGER(stored_collection_definition, flags),
    STORED_INTEGER(stored_collection_definition, color_count),
    STORED_INTEGER(stored_collection_definition, clut_count),
    STORED_INTEGER(stored_collection_definition, color_table_offset),
    STORED_INTEGER(stored_collection_definition, high_level_shape_count),
    STORED_INTEGER(stored_collection_definition, high_level_shape_offset_table_offset),
    STORED_INTEGER(stored_collection_definition, low_level_shape_count),
    STORED_INTEGER(stored_collection_definition, low_level_shape_offset_table_offset),
    STORED_INTEGER(stored_collection_definition, bitmap_count),
    STORED_INTEGER(stored_collection_definition, bitmap_offset_table_offset),
    STORED_INTEGER(stored_collection_definition, pixels_to_world),
    STORED_INTEGER(stored_collection_definition, size),
};
STORED_LAYOUT(stored_collection_definition);

constexpr stored_field stored_color_fields[] = {
    STORED_INTEGER(stored_color, flags_and_value),
    STORED_INTEGER(stored_color, red),
    STORED_INTEGER(stored_color, green),
    STORED_INTEGER(stored_color, blue),
};
STORED_LAYOUT(stored_color);

// The name takes 34 bytes, so number_of_views starts at byte 38; eleven 16-bit fields then reach
// byte 60, and the 28 reserved bytes bring the record to 88.
constexpr stored_field stored_sequence_fields[] = {
    STORED_INTEGER(stored_sequence, type),
    STORED_INTEGER(stored_sequence, flags),
    STORED_NAME(stored_sequence, name),
    STORED_INTEGER(stored_sequence, number_of_views),
    STORED_INTEGER(stored_sequence, frames_per_view),
    STORED_INTEGER(stored_sequence, ticks_per_frame),
    STORED_INTEGER(stored_sequence, key_frame),
    STORED_INTEGER(stored_sequence, transfer_mode),
    STORED_INTEGER(stored_sequence, transfer_mode_period),
    STORED_INTEGER(stored_sequence, first_frame_sound),
    STORED_INTEGER(stored_sequence, key_frame_sound),
    STORED_INTEGER(stored_sequence, last_frame_sound),
    STORED_INTEGER(stored_sequence, pixels_to_world),
    STORED_INTEGER(stored_sequence, loop_frame),
    STORED_RESERVED(28),
};
STORED_LAYOUT(stored_sequence);

// One 32-bit field at byte 2 and twelve 16-bit ones make 28 bytes, and the reserved 8 make 36.
constexpr stored_field stored_low_level_shape_fields[] = {
    STORED_INTEGER(stored_low_level_shape, flags),
    STORED_INTEGER(stored_low_level_shape, minimum_light_intensity),
    STORED_INTEGER(stored_low_level_shape, bitmap_index),
    STORED_INTEGER(stored_low_level_shape, origin_x),
    STORED_INTEGER(stored_low_level_shape, origin_y),
    STORED_INTEGER(stored_low_level_shape, key_x),
    STORED_INTEGER(stored_low_level_shape, key_y),
    STORED_INTEGER(stored_low_level_shape, world_left),
    STORED_INTEGER(stored_low_level_shape, world_right),
    STORED_INTEGER(stored_low_level_shape, world_top),
    STORED_INTEGER(stored_low_level_shape, world_bottom),
    STORED_INTEGER(stored_low_level_shape, world_x0),
    STORED_INTEGER(stored_low_level_shape, world_y0),
    STORED_RESERVED(8),
};
STORED_LAYOUT(stored_low_level_shape);

// Five 16-bit fields and 16 reserved bytes make 26. LOADED_BITMAP_HEADER_SIZE, 28, measures the
// loaded header and must not be used to step through stored data.
constexpr stored_field stored_bitmap_fields[] = {
    STORED_INTEGER(stored_bitmap, width),
    STORED_INTEGER(stored_bitmap, height),
    STORED_INTEGER(stored_bitmap, bytes_per_row),
    STORED_INTEGER(stored_bitmap, flags),
    STORED_INTEGER(stored_bitmap, bit_depth),
    STORED_RESERVED(16),
};
STORED_LAYOUT(stored_bitmap);
