/*
 * Turns collection descriptions into the bytes of a shapes file. Each version of a collection is
 * built in a growing byte vector: space for its header comes first, then colour tables, sequences,
 * frames and bitmaps, and the header is packed last, when counts and offsets are known. Offset
 * tables are reserved as zeros and patched as each record's position is reached. Offsets inside a
 * version count from its own start, so shapes_file_bytes can place it anywhere behind the file's
 * table of collection headers.
 */
#include "shapes_writer.h"

#include <cstring>

#include "csalerts.h"
#include "shapes.h"
#include "shapes_records.h"

namespace scenario {

namespace {

// Grows the vector by the stored size and packs into the new space. The data pointer is taken
// after the resize, which may move the buffer. The layout must be the one that describes T.
template <typename T>
void append_record(std::vector<uint8>& out, const stored_layout& layout, const T& record)
{
  const size_t at = out.size();
  out.resize(at + layout.stored_size);
  pack_records(layout, out.data() + at, &record, 1);
}

// High byte first; only the low 16 bits are kept, so -1 becomes FF FF.
void append16(std::vector<uint8>& out, int32 value)
{
  out.push_back(uint8(value >> 8));
  out.push_back(uint8(value));
}

// Overwrites four bytes that must already exist, high byte first: 0x1234 is stored as 00 00 12 34.
void put32(std::vector<uint8>& out, size_t at, int32 value)
{
  out[at] = uint8(uint32(value) >> 24);
  out[at + 1] = uint8(uint32(value) >> 16);
  out[at + 2] = uint8(uint32(value) >> 8);
  out[at + 3] = uint8(value);
}

// Room for an offset table of count entries; its position.
size_t reserve_table(std::vector<uint8>& out, size_t count)
{
  const size_t at = out.size();
  out.resize(at + 4 * count, 0);
  return at;
}

// Writes the header, a block of four-byte slots, then the lines. A line is a column in column
// order, else a row, while the description's pixels are row after row in both cases. For a 2 x 3
// bitmap in column order there are 2 lines of 3 pixels, and pixel(1, 2) reads index 2 * 2 + 1 = 5.
void append_bitmap(std::vector<uint8>& out, const shape_bitmap& b)
{
  vassert(b.pixels.size() == size_t(b.width) * size_t(b.height));
  // A packed bitmap has lines of varying length, so -1 takes the place of the bytes per line.
  stored_bitmap header = {b.width, b.height, int16(b.packed ? -1 : (b.column_order ? b.height : b.width)),
                          uint16((b.column_order ? 0x8000 : 0) | (b.transparent ? 0x4000 : 0)), 8};
  append_record(out, stored_bitmap_layout, header);
  const int n = b.column_order ? b.width : b.height;
  const int along = b.column_order ? b.height : b.width;
  // One slot for each line and one more. Unlike the offset tables, these stay zero.
  out.resize(out.size() + 4 * size_t(n + 1), 0);
  auto pixel = [&](int line, int k) {
    return b.column_order ? b.pixels[size_t(k) * size_t(b.width) + size_t(line)]
                          : b.pixels[size_t(line) * size_t(b.width) + size_t(k)];
  };
  for (int line = 0; line < n; ++line) {
    if (!b.packed) {
      for (int k = 0; k < along; ++k)
        out.push_back(pixel(line, k));
      continue;
    }
    int first = 0, last = 0;
    for (int k = 0; k < along; ++k)
      if (pixel(line, k)) {
        if (last == 0)
          first = k;
        last = k + 1;
      }
    append16(out, first);
    append16(out, last);
    for (int k = first; k < last; ++k)
      out.push_back(pixel(line, k));
  }
}

} // namespace

std::vector<uint8> collection_version_bytes(const shape_collection_description& c)
{
  std::vector<uint8> out(SIZEOF_stored_collection_definition, 0);
  stored_collection_definition d = {};
  d.version = c.version;
  d.type = c.type;
  d.flags = c.flags;
  d.color_count = c.color_count;
  d.clut_count = int16(c.color_tables.size());
  d.pixels_to_world = c.pixels_to_world;

  d.color_table_offset = int32(out.size());
  for (const std::vector<shape_color>& table : c.color_tables) {
    // The tables lie end to end with no offsets of their own, so each must have exactly
    // color_count entries for the next to be found.
    vassert(table.size() == size_t(c.color_count));
    for (const shape_color& color : table)
      append_record(out, stored_color_layout,
                    stored_color{uint16((color.flags << 8) | color.value), color.red, color.green, color.blue});
  }

  d.high_level_shape_count = int16(c.sequences.size());
  d.high_level_shape_offset_table_offset = int32(reserve_table(out, c.sequences.size()));
  for (size_t i = 0; i < c.sequences.size(); ++i) {
    const shape_sequence& s = c.sequences[i];
    // Must come before the record is appended, while the vector's size is still the position where
    // the record will start.
    put32(out, size_t(d.high_level_shape_offset_table_offset) + 4 * i, int32(out.size()));
    stored_sequence r = {};
    r.type = s.type;
    r.flags = s.flags;
    // Copies at most one byte less than the field; as r starts zeroed, a longer name is cut and
    // still ends in a zero.
    strncpy(r.name, s.name.c_str(), sizeof r.name - 1);
    r.number_of_views = s.number_of_views;
    r.frames_per_view = s.frames_per_view;
    r.ticks_per_frame = s.ticks_per_frame;
    r.key_frame = s.key_frame;
    r.transfer_mode = s.transfer_mode;
    r.transfer_mode_period = s.transfer_mode_period;
    r.first_frame_sound = s.first_frame_sound;
    r.key_frame_sound = s.key_frame_sound;
    r.last_frame_sound = s.last_frame_sound;
    r.pixels_to_world = s.pixels_to_world;
    r.loop_frame = s.loop_frame;
    append_record(out, stored_sequence_layout, r);
    // The frame indexes follow the record directly, one for each frame of each view.
    // number_of_views is a code that actual_view_count turns into the real number of views.
    vassert(s.frames.size() == size_t(actual_view_count(s.number_of_views)) * size_t(s.frames_per_view));
    for (int16 frame : s.frames)
      append16(out, frame);
  }

  d.low_level_shape_count = int16(c.frames.size());
  d.low_level_shape_offset_table_offset = int32(reserve_table(out, c.frames.size()));
  for (size_t i = 0; i < c.frames.size(); ++i) {
    const shape_frame& f = c.frames[i];
    put32(out, size_t(d.low_level_shape_offset_table_offset) + 4 * i, int32(out.size()));
    append_record(out, stored_low_level_shape_layout,
                  stored_low_level_shape{f.flags, f.minimum_light_intensity, f.bitmap_index, f.origin_x, f.origin_y,
                                         f.key_x, f.key_y, f.world_left, f.world_right, f.world_top, f.world_bottom,
                                         f.world_x0, f.world_y0});
  }

  d.bitmap_count = int16(c.bitmaps.size());
  d.bitmap_offset_table_offset = int32(reserve_table(out, c.bitmaps.size()));
  for (size_t i = 0; i < c.bitmaps.size(); ++i) {
    // Bitmaps differ in length, so this table is what locates each one.
    put32(out, size_t(d.bitmap_offset_table_offset) + 4 * i, int32(out.size()));
    append_bitmap(out, c.bitmaps[i]);
  }

  // Taken once everything is appended, so the size covers the whole version; the header then
  // replaces the zeros at the front.
  d.size = int32(out.size());
  pack_records(stored_collection_definition_layout, out.data(), &d, 1);
  return out;
}

// A collection's place in the list is its number in the file. The header table has its full length
// even when fewer collections are given.
std::vector<uint8> shapes_file_bytes(const std::vector<shapes_file_versions>& collections)
{
  vassert(collections.size() <= size_t(MAXIMUM_COLLECTIONS));
  std::vector<uint8> out(size_t(MAXIMUM_COLLECTIONS) * SIZEOF_stored_collection_header_record, 0);
  for (int16 i = 0; i < MAXIMUM_COLLECTIONS; ++i) {
    // Offset -1 with length 0 marks a version that is absent, which also fills the entries past
    // the end of the list.
    stored_collection_header_record h = {0, 0, -1, 0, -1, 0};
    if (size_t(i) < collections.size()) {
      const shapes_file_versions& v = collections[size_t(i)];
      if (!v.eight.empty()) {
        // Read before the insert, so it is the version's start counted from the beginning of the
        // file. If the 8-bit version starts at P and has 100 bytes, the 16-bit one starts at P +
        // 100.
        h.offset = int32(out.size());
        h.length = int32(v.eight.size());
        out.insert(out.end(), v.eight.begin(), v.eight.end());
      }
      if (!v.sixteen.empty()) {
        h.offset16 = int32(out.size());
        h.length16 = int32(v.sixteen.size());
        out.insert(out.end(), v.sixteen.begin(), v.sixteen.end());
      }
    }
    pack_records(stored_collection_header_record_layout, out.data() + size_t(i) * SIZEOF_stored_collection_header_record,
                 &h, 1);
  }
  return out;
}

} // namespace scenario
