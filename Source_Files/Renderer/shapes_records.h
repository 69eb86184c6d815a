// The stored forms of the shapes file, big-endian, each a table of fields.
#ifndef CORVANE_SHAPES_RECORDS_H
#define CORVANE_SHAPES_RECORDS_H

#include "cstypes.h"
#include "stored_record.h"

struct stored_collection_header_record {
  int16 status;
  uint16 flags;
  int32 offset, length;
  int32 offset16, length16;
};
const size_t SIZEOF_stored_collection_header_record = 32;
extern const stored_layout stored_collection_header_record_layout;

struct stored_collection_definition {
  int16 version;
  int16 type;
  uint16 flags;
  int16 color_count;
  int16 clut_count;
  int32 color_table_offset;
  int16 high_level_shape_count;
  int32 high_level_shape_offset_table_offset;
  int16 low_level_shape_count;
  int32 low_level_shape_offset_table_offset;
  int16 bitmap_count;
  int32 bitmap_offset_table_offset;
  int16 pixels_to_world;
  int32 size;
};
const size_t SIZEOF_stored_collection_definition = 38;
extern const stored_layout stored_collection_definition_layout;

// The flags and value bytes travel as one 16-bit word, flags high.
struct stored_color {
  uint16 flags_and_value;
  uint16 red, green, blue;
};
const size_t SIZEOF_stored_color = 8;
extern const stored_layout stored_color_layout;

// A sequence up to its low-level shape indexes.
struct stored_sequence {
  int16 type;
  uint16 flags;
  char name[34];
  int16 number_of_views;
  int16 frames_per_view;
  int16 ticks_per_frame;
  int16 key_frame;
  int16 transfer_mode;
  int16 transfer_mode_period;
  int16 first_frame_sound;
  int16 key_frame_sound;
  int16 last_frame_sound;
  int16 pixels_to_world;
  int16 loop_frame;
};
const size_t SIZEOF_stored_sequence = 88;
extern const stored_layout stored_sequence_layout;

struct stored_low_level_shape {
  uint16 flags;
  int32 minimum_light_intensity;
  int16 bitmap_index;
  int16 origin_x, origin_y;
  int16 key_x, key_y;
  int16 world_left, world_right, world_top, world_bottom;
  int16 world_x0, world_y0;
};
const size_t SIZEOF_stored_low_level_shape = 36;
extern const stored_layout stored_low_level_shape_layout;

// A bitmap up to its address placeholders.
struct stored_bitmap {
  int16 width, height;
  int16 bytes_per_row;
  uint16 flags;
  int16 bit_depth;
};
const size_t SIZEOF_stored_bitmap = 26;
extern const stored_layout stored_bitmap_layout;

// What the loaded block gives each part, on top of its stored bytes.
const int32 COLLECTION_HEADER_AREA = 544;
const int32 COLLECTION_EXTRA_PER_BITMAP = 2048;
const int32 COLLECTION_EXTRA_PER_LOW_LEVEL_SHAPE = 4;
const int32 COLLECTION_EXTRA_PER_SEQUENCE = 4;
const int32 COLLECTION_EXTRA = 1024;
// The loaded sizes of a low-level shape and of a bitmap's header.
const int32 LOADED_LOW_LEVEL_SHAPE_SIZE = 40;
const int32 LOADED_BITMAP_HEADER_SIZE = 28;

#endif
