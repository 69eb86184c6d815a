// Shapes collections: the sprites and textures of the shapes file, loaded per
// level as the level's objects need them, and their look-ups.
#ifndef CORVANE_SHAPES_H
#define CORVANE_SHAPES_H

#include <string>
#include <vector>

#include "cscluts.h"
#include "cstypes.h"
#include "shape_animation.h"

class XML_ElementParser;
class FileSpecifier;
struct SDL_Surface;
struct SDL_PixelFormat;

const int16 MAXIMUM_COLLECTIONS = 32;
const int16 MAXIMUM_CLUTS_PER_COLLECTION = 8;
const int16 MAXIMUM_SHAPES_PER_COLLECTION = 256;

// A shape reference: bits 0-7 the frame (or sequence), 8-12 the collection,
// 13-15 the colour table; a collection code is its bits 8-15.
inline int16 shape_frame_of(uint16 shape) { return int16(shape & 0xFF); }
inline int16 shape_collection_of(uint16 shape) { return int16((shape >> 8) & 0x1F); }
inline int16 shape_clut_of(uint16 shape) { return int16((shape >> 13) & 0x7); }
inline int16 shape_collection_code_of(uint16 shape) { return int16((shape >> 8) & 0xFF); }
inline int16 collection_code_collection(int16 code) { return int16(code & 0x1F); }
inline int16 collection_code_clut(int16 code) { return int16((code >> 5) & 0x7); }

// Collection status bits: the requests gathered until the next load.
enum {
  _collection_load_bit = 0x1,
  _collection_unload_bit = 0x2,
  _collection_strip_bit = 0x4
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
  std::vector<uint32> row_offsets; // n + 1 slots, offsets from pixel_base()
  std::vector<uint8> pixels;
  // Pixels held elsewhere, external_length bytes of them (a surface's memory,
  // as the world surface's record has); null: the pixels above.
  uint8* external_pixels = nullptr;
  int32 external_length = 0;

  uint8* pixel_base() { return external_pixels ? external_pixels : pixels.data(); }
  const uint8* pixel_base() const { return external_pixels ? external_pixels : pixels.data(); }
  size_t pixel_length() const { return external_pixels ? size_t(external_length) : pixels.size(); }
  // Row k's first byte (column k's in column order; a packed run's header).
  uint8* row_address(int16 k) { return pixel_base() + row_offsets[size_t(k)]; }
};

// Rows or columns that have a slot: the width in column order, else the height.
int16 bitmap_slot_count(const bitmap_record& bitmap);
// Where the first pixel byte lies: offset 0 of the pixel base.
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

// The shading block of a loaded collection: one shading set per colour
// table, in table order, then the tint table, each as big as the depth it
// was built at gives (see the shading parameters below).
struct collection_shading {
  std::vector<uint32> block; // empty until built
  int16 bit_depth = 0;       // the world depth it was built at
  int16 set_depth = 0;       // the depth of its sets' entries: 8 for type 3 collections
  int32 set_size = 0, table_bytes = 0;
  // The colour list the tables were built from: an 8-bit entry is an index into it.
  std::vector<collection_color> colors;
};

// A collection's header: the file's six fields and what is loaded.
struct collection_header {
  int16 status = 0; // _collection_*_bit
  uint16 flags = 0;
  int32 offset = -1, length = 0;          // of the 8-bit version, offset -1 none
  int32 offset16 = -1, length16 = 0;      // of the 16-bit version, offset -1 none
  shape_collection* collection = nullptr; // null while not loaded
  bool installed = false;                 // collection built in memory, kept by loads and releases
  collection_shading shading;
};

// Decodes one version of a collection (its bytes from the definition on).
// Null when any count, offset, view code or run is out of its bounds, when
// it has bitmaps but no colours or more colour tables than a shape can name,
// or the block would outgrow its allowance; reason then says what.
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
// release, then builds the shading tables of every loaded collection (see
// build_collection_color_tables).  A collection whose version is damaged
// stays unloaded, with a warning and the pending game error; one the file
// lacks stays unloaded with a warning, and draws nothing.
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

// The world surface and the shading tables.

// The world surface's pixels: the world's bit depth (8, 16 or 32), the
// interface's, and above 8 bits how a pixel holds its components, as SDL
// describes a pixel format.
struct world_pixel_format {
  int16 bit_depth;
  int16 interface_bit_depth;
  uint32 red_mask, green_mask, blue_mask, alpha_mask;
  uint8 red_shift, green_shift, blue_shift;
  uint8 red_loss, green_loss, blue_loss;
};
// Sets the depths and the world's pixel layout: the display's format, or with
// null 5-6-5 at 16 bits and 8-8-8 at 32.  The screen calls it when it opens
// the display; until then the world is 16 bits 5-6-5.  The shading parameters
// follow at once, and collections already loaded get their tables built again
// when the depth or the layout changed.  A depth other than 8, 16 or 32 is
// the caller's fault and fatal.
void set_world_pixel_format(int16 world_bit_depth, int16 interface_bit_depth,
                            const SDL_PixelFormat* display = nullptr);
const world_pixel_format& current_world_pixel_format();
// A display pixel of 8-bit components, as SDL_MapRGB would make it.
uint32 world_pixel_value(uint8 red, uint8 green, uint8 blue);

// The shading parameters of the world depth: 8 bits 32 tables (shift 5) of
// 256 bytes; 16 bits 64 tables (shift 6) of 256 16-bit pixels; 32 bits 256
// tables (shift 8) of 256 32-bit pixels.  Table 0 of a set is the darkest,
// table count - 1 full brightness.  Read only outside this module.
extern int16 shading_table_count;
extern int16 shading_shift;
extern int32 shading_table_bytes;
extern int32 shading_table_set_size; // count x bytes

// Shading modes.
enum { _shading_normal = 0, _shading_infravision = 1 };

// The bitmap of a frame and, where shading_tables is given, its shading
// tables for the mode: normal gives the set of the code's colour table (one
// beyond the collection's count falls back to table 0), infravision the
// collection's tint table.  Both none (null) when the collection is not
// loaded, the frame or its bitmap does not exist, or the tables are not
// built.  Any other mode, and the code and index of a none shape (255, 255),
// are fatal.
void shape_bitmap_and_shading(int16 collection_code, int16 low_level_shape_index, bitmap_record** bitmap,
                              void** shading_tables, int16 shading_mode);
// A colour table's shading set; the tint table n (0 the collection's own).
// None where the tables are not built or the table does not exist.
void* collection_shading_tables(int16 collection_index, int16 clut_index);
void* collection_tint_table(int16 collection_index, int16 tint_index);
// For shading pixels that are no collection's indexes: at 16 and 32 bits
// the component tables (per level 32 or 256 values for red, then green, then
// blue, 16- or 32-bit); at 8 bits the first shading set of the highest
// loaded collection, none when no collection has its tables.
void* global_shading_table();

// Where the colour tables go: the world's (the merged palette at 8 bits) and
// the interface's (at an interface depth of 8 with a deeper world).  The
// screen sets them; until then the tables are only kept.
typedef void (*color_table_installer)(color_table* table);
void set_color_table_installers(color_table_installer world, color_table_installer interface);
// The world colour table installed last.
const color_table& installed_world_colors();

// Remaps the pixels of every loaded collection to the colour list, builds
// its shading and tint tables at the world depth and installs the colour
// tables.  Loads run it; tests and tools run it after installing collections.
void build_collection_color_tables();

// An 8-bit SDL surface of a frame: with collection code -1 the collection,
// colour table and frame come from shape, else the collection and colour
// table from the code and the frame from shape.  With illumination below 0
// the palette holds the colour table's colours; 0 to 1 (more is fatal)
// picks the shading table of that light level.  A column-packed bitmap is
// unpacked (mirrored as the frame says, halved with shrink) into a buffer
// handed out through pixel_storage, which must then be given, and which the
// caller frees with free() after freeing the surface; the colour key is 0.
// Any other bitmap's surface lies over the bitmap's own pixels (pixel_storage
// set to null where given).  None when there is no such frame.
SDL_Surface* get_shape_surface(uint16 shape, int16 collection_code, uint8** pixel_storage, float illumination,
                               bool shrink);

// The "infravision" element for the configuration tree.
XML_ElementParser* infravision_parser_tree();

// Tests and tools: puts a collection built in memory in a slot, where it
// stays, whatever is requested or released, until the next install there;
// null empties the slot.  Returns the slot's earlier collection, which the
// caller then owns (null when none, or when it was loaded from the file and
// is released here).
shape_collection* install_collection(int16 collection_index, shape_collection* collection);
// Tests and tools: back to no shapes file, as before start-up; the
// collections loaded from the file are released, installed ones stay.
void forget_shapes_file();

// Who hears the requests and the loads as they are made: one entry for each,
// any of them left null.  A request carries the whole code (the colour
// table in its high bits).
struct shapes_request_listener {
  void (*collection_requested)(int16 collection_code, bool load);
  void (*collection_strip_requested)(int16 collection_code);
  void (*needed_collections_loaded)(bool with_progress);
  void (*collection_headers_read)(const char* path);
  void (*all_collections_unloaded)();
};
// Installs the listener (the caller keeps it alive; null, none); returns the
// one it replaces.
const shapes_request_listener* set_shapes_request_listener(const shapes_request_listener* listener);

#endif
