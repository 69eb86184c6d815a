// Shapes files written from collections described in memory: each
// collection's version in its big-endian stored form, and the file of 32
// headers followed by the versions they point to.
#ifndef CORVANE_SCENARIO_SHAPES_WRITER_H
#define CORVANE_SCENARIO_SHAPES_WRITER_H

#include <string>
#include <vector>

#include "cstypes.h"

namespace scenario {

struct shape_color {
  uint8 flags; // 0x80 self-luminous
  uint8 value; // the pixel value it stands for
  uint16 red, green, blue;
};

struct shape_sequence {
  int16 type = 0;
  uint16 flags = 0;
  std::string name;
  int16 number_of_views = 1; // the view code
  int16 frames_per_view = 1;
  int16 ticks_per_frame = 1;
  int16 key_frame = 0;
  int16 transfer_mode = 0;
  int16 transfer_mode_period = 1;
  int16 first_frame_sound = NONE;
  int16 key_frame_sound = NONE;
  int16 last_frame_sound = NONE;
  int16 pixels_to_world = 0;
  int16 loop_frame = 0;
  // Views x frames per view low-level shape indexes (the views the code stands for).
  std::vector<int16> frames;
};

struct shape_frame {
  uint16 flags = 0; // 0x8000 mirrored horizontally, 0x4000 vertically
  int32 minimum_light_intensity = 0;
  int16 bitmap_index = 0;
  int16 origin_x = 0, origin_y = 0;
  int16 key_x = 0, key_y = 0;
  int16 world_left = 0, world_right = 0, world_top = 0, world_bottom = 0;
  int16 world_x0 = 0, world_y0 = 0;
};

// A bitmap's pixels, width x height, row after row as seen.  Column-ordered
// bitmaps are stored column after column; packed ones as runs from each
// column's first to its last non-zero pixel.
struct shape_bitmap {
  int16 width = 0, height = 0;
  bool column_order = true;
  bool packed = false;
  bool transparent = false;
  std::vector<uint8> pixels;
};

struct shape_collection_description {
  int16 version = 3;
  int16 type = 0;
  uint16 flags = 0;
  int16 color_count = 0;
  std::vector<std::vector<shape_color>> color_tables; // each color_count colours
  std::vector<shape_sequence> sequences;
  std::vector<shape_frame> frames;
  std::vector<shape_bitmap> bitmaps;
  int16 pixels_to_world = 0;
};

// One version's bytes, from the collection definition on.
std::vector<uint8> collection_version_bytes(const shape_collection_description& collection);

// A shapes file: for each of the 32 collections, its 8-bit and 16-bit
// versions' bytes, empty where the file lacks that version.
struct shapes_file_versions {
  std::vector<uint8> eight, sixteen;
};
std::vector<uint8> shapes_file_bytes(const std::vector<shapes_file_versions>& collections);

} // namespace scenario

#endif
