// Shapes collections: the sprites and textures of the shapes file, loaded per
// level as the level's objects need them, and their look-ups.
#ifndef CORVANE_SHAPES_H
#define CORVANE_SHAPES_H

#include <string>
#include <vector>

#include "cstypes.h"

class XML_ElementParser;
class FileSpecifier;

const int16 MAXIMUM_COLLECTIONS = 32;
const int16 MAXIMUM_CLUTS_PER_COLLECTION = 8;
const int16 MAXIMUM_SHAPES_PER_COLLECTION = 256;

// Collection status bits: the requests gathered until the next load.
enum {
  _collection_load_bit = 0x1,
  _collection_unload_bit = 0x2,
  _collection_strip_bit = 0x4
};

// The animation part of one sequence of a shapes collection.
struct shape_animation_data {
  int16 number_of_views; // the view code: 1, 10 one view; 3, 4 four; 2, 5, 8 eight; 9, 11 five; else itself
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
  // Views x frames per view low-level shape indexes, view after view.
  std::vector<int16> low_level_shape_indexes;
};

// The number of views a view code stands for.
int16 actual_view_count(int16 view_code);

// A sequence (high-level shape).
struct sequence_record {
  int16 type;
  uint16 flags;
  char name[34]; // terminated
  shape_animation_data animation;
};

// A frame (low-level shape).
enum {
  _X_MIRRORED_BIT = 0x8000,
  _Y_MIRRORED_BIT = 0x4000
};
struct low_level_shape_record {
  uint16 flags;
  _fixed minimum_light_intensity;
  int16 bitmap_index;
  int16 origin_x, origin_y;
  int16 key_x, key_y;
  int16 world_left, world_right, world_top, world_bottom;
  int16 world_x0, world_y0;
};

// A colour of a colour table.
enum { SELF_LUMINESCENT_COLOR_FLAG = 0x80 };
struct collection_color {
  uint8 flags;
  uint8 value; // the palette index the colour stands for in the pixels
  uint16 red, green, blue;
};

// A bitmap: its header, and its pixel bytes with one 32-bit offset into them
// per row (per column in column order) plus a spare slot.  Column-packed
// bitmaps (bytes per row -1) keep each run's first and last row as two
// big-endian 16-bit values in front of its pixels, and the slot points at
// that run header.
enum {
  _COLUMN_ORDER_BIT = 0x8000,
  _TRANSPARENT_BIT = 0x4000
};
// What a bitmap may be drawn as, decided when it loads: walls, floors and
// ceilings take only 128x128 column-ordered unpacked bitmaps; sprites only
// column-ordered ones.  The renderer skips a bitmap for a use it lacks.
enum {
  _bitmap_draws_as_texture = 0x1,
  _bitmap_draws_as_sprite = 0x2
};
struct bitmap_record {
  int16 width, height;
  int16 bytes_per_row; // -1: column-packed runs
  uint16 flags;
  int16 bit_depth;
  uint16 uses; // _bitmap_draws_as_*
  std::vector<uint32> row_offsets; // n + 1 slots
  std::vector<uint8> pixels;
};

// Rows or columns that have a slot: the width in column order, else the height.
int16 bitmap_slot_count(const bitmap_record& bitmap);
// Where the first pixel byte lies: offset 0 of the pixels.
uint8* bitmap_pixel_origin(bitmap_record& bitmap);
// Fills the n slots from the first one (slot 0 must be set): runs are walked
// by their headers, other bitmaps step bytes per row.  False when a run
// would lie past the pixels.
bool fill_bitmap_row_addresses(bitmap_record& bitmap);
// Replaces every byte b by table[b].
void remap_bytes(uint8* bytes, int32 count, const uint8* table);
// Remaps a bitmap's pixels, not its run headers.
void remap_bitmap_pixels(bitmap_record& bitmap, const uint8* table);

// A loaded collection.
struct shape_collection {
  int16 version;
  int16 type;
  uint16 flags;
  int16 color_count;
  int16 clut_count;
  int16 pixels_to_world;
  int32 size; // bytes the collection's block takes: never more than its allowance
  std::vector<collection_color> colors; // clut_count x color_count, table after table
  std::vector<sequence_record> sequences;
  std::vector<low_level_shape_record> low_level_shapes;
  std::vector<bitmap_record> bitmaps;
};

// A collection's header: the file's six fields and what is loaded.
struct collection_header {
  int16 status; // _collection_*_bit
  uint16 flags;
  int32 offset, length;         // of the 8-bit version, offset -1 none
  int32 offset16, length16;     // of the 16-bit version, offset -1 none
  shape_collection* collection; // null while not loaded
  bool installed;                // collection built in memory, kept by loads and releases
};

// Decodes one version of a collection (its bytes from the definition on).
// Null when any count, offset, view code or run is out of its bounds, or the
// block would outgrow its allowance; reason then says what.
shape_collection* decode_collection(const uint8* bytes, int32 length, std::string& reason);

// Start-up: the default shapes file's headers; a fatal alert when there is no
// such file or it cannot be opened.
void open_shapes_collection_file();
// Opens the file and reads its 32 headers; the collections loaded from an
// earlier file are released.  False (the headers all absent) when the file
// cannot be read.
bool read_collection_headers(FileSpecifier& file);

// Marks a collection (its low 5 bits; NONE is ignored) to be loaded or
// released at the next collection load.
void request_collection(int16 collection_code, bool load);
// Marks a collection to be loaded in its stripped form; no such form exists,
// and the collection loads whole.
void request_collection_strip(int16 collection_code);

// Loads every collection marked for loading and releases those marked for
// release.  A collection whose version is damaged or absent stays unloaded,
// with a warning and the pending game error.
void load_needed_collections(bool with_progress);
void release_all_collections();
void unload_all_collections();
void initialize_shape_handler();

// Look-ups: none (null, or 0 for the count) for a collection not loaded or an
// index out of range.  A collection index of 32 or more is fatal.
collection_header* collection_header_at(int16 collection_index);
shape_collection* collection_definition(int16 collection_index);
sequence_record* collection_sequence(int16 collection_index, int16 sequence_index);
// The animation record of the shape's sequence (collection in bits 8-12,
// sequence in bits 0-7).
shape_animation_data* sequence_animation_info(uint16 shape);
// Calls function with the first-frame, key-frame and last-frame sound of
// every sequence of a loaded collection, in sequence order.
void for_each_sequence_sound(int16 collection_code, void (*function)(int16 sound_index));
low_level_shape_record* collection_low_level_shape(int16 collection_index, int16 low_level_shape_index);
// None when bit 15 of the index is set.
low_level_shape_record* low_level_shape_or_none(int16 collection_code, int16 low_level_shape_index);
int16 collection_low_level_count(int16 collection_index);
bitmap_record* collection_bitmap(int16 collection_index, int16 bitmap_index);
// The colour table's colour_count colours; none for a table out of range.
collection_color* collection_colors(int16 collection_index, int16 clut_index);
// The colour table a frame is drawn with: one beyond the collection's count
// falls back to table 0.
int16 effective_clut_index(int16 collection_index, int16 clut_index);

// The "infravision" element for the configuration tree.
XML_ElementParser* infravision_parser_tree();

// Tests and tools: puts a collection built in memory in a slot, where it
// stays, whatever is requested or released, until the next install there;
// null empties the slot.  Returns the slot's earlier collection, which the
// caller then owns (null when none, or when it was loaded from the file and
// is released here).
shape_collection* install_collection(int16 collection_index, shape_collection* collection);

// Tests: an observer that hears the requests and the loads as they are made,
// by name ("request_collection" with the whole code and the load flag,
// "request_collection_strip", "load_needed_collections",
// "read_collection_headers" with the file's path, "unload_all_collections");
// returns the observer it replaces.
typedef void (*shapes_call_observer)(const char* name, int32 argument, int32 flag, const char* text);
shapes_call_observer set_shapes_call_observer(shapes_call_observer observer);

#endif
