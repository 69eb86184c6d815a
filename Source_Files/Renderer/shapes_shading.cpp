// Shading and tint tables of the loaded collections, the world's pixel
// layout they are built for, and the "infravision" element.
#include "shapes_shading.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "XML_IndexedDefinitionParser.h"
#include "XML_TableBackup.h"
#include "csalerts.h"

// These four change together in set_shading_parameters: the count is 1 << shading_shift, a table
// has 256 entries of the world's pixel size, and a set is count * bytes. The starting values are
// those for 16 bits.
int16 shading_table_count = 64;
int16 shading_shift = 6;
int32 shading_table_bytes = 512;
int32 shading_table_set_size = 64 * 512;

// Read when tint tables are built, so a changed colour shows only after the next
// build_collection_color_tables.
rgb_color tint_colors[NUMBER_OF_TINT_COLORS] = {
    {65535, 0, 0}, {0, 65535, 0}, {0, 0, 65535}, {65535, 65535, 0}};

// Indexes tint_colors by collection. A negative entry, as for collection 0, means no tint: that
// collection's tint table stays all zero.
int16 collection_tint_color[MAXIMUM_COLLECTIONS] = {-1, 3, 0, 0, 3, 0, 3, 1, 0, 0, 0, 0, 3, 3, 0, 0,
                                                    2,  2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0};

// For 8-bit worlds: the first palette index and the number of entries of the ramp that stands in
// for each tint colour.
const tint_color_range tint_color_ranges8[NUMBER_OF_TINT_COLORS] = {{45, 13}, {32, 13}, {96, 13}, {83, 13}};

namespace {

// Alert strings: out of memory.
const int16 ALERT_STRINGS = 128;
const int16 OUT_OF_MEMORY_ENTRY = 14;

// Gives 5-6-5 at 16 bits and 8-8-8 at 32 bits. A loss is the number of low bits dropped from an
// 8-bit component, a shift is where the rest lands in the pixel. At 8 bits the masks, shifts and
// losses stay zero.
world_pixel_format default_format(int16 depth, int16 interface_depth)
{
  world_pixel_format f = {depth, interface_depth, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  if (depth == 16) {
    f.red_mask = 0xF800;
    f.green_mask = 0x07E0;
    f.blue_mask = 0x001F;
    f.red_shift = 11;
    f.green_shift = 5;
    f.red_loss = 3;
    f.green_loss = 2;
    f.blue_loss = 3;
  } else if (depth == 32) {
    f.red_mask = 0x00FF0000;
    f.green_mask = 0x0000FF00;
    f.blue_mask = 0x000000FF;
    f.red_shift = 16;
    f.green_shift = 8;
  }
  return f;
}

world_pixel_format format = default_format(16, 16);

// Has to compare every field that affects a pixel's value; one left out would let tables built for
// an older layout pass as current.
bool same_format(const world_pixel_format& a, const world_pixel_format& b)
{
  return a.bit_depth == b.bit_depth && a.interface_bit_depth == b.interface_bit_depth && a.red_mask == b.red_mask &&
         a.green_mask == b.green_mask && a.blue_mask == b.blue_mask && a.alpha_mask == b.alpha_mask &&
         a.red_shift == b.red_shift && a.green_shift == b.green_shift && a.blue_shift == b.blue_shift &&
         a.red_loss == b.red_loss && a.green_loss == b.green_loss && a.blue_loss == b.blue_loss;
}

color_table_installer world_installer = nullptr;
color_table_installer interface_installer = nullptr;
color_table world_colors = {0, {}};

int32 brightness(const collection_color& c) { return int32(c.red) + int32(c.green) + int32(c.blue); }

// The component tables, built for the layout they were asked for last.
std::vector<uint16> component_tables16;
std::vector<uint32> component_tables32;
// The layout of whichever component table was built last, 16 or 32 bits. All zero at first, so it
// matches no 16-bit or 32-bit format and the first request builds.
world_pixel_format component_format = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Shifts left by a count that a strange layout may make negative.
uint32 shifted(uint32 value, int32 by) { return by >= 0 ? value << by : value >> -by; }

uint8* block_bytes(collection_shading& s) { return reinterpret_cast<uint8*>(s.block.data()); }

[[noreturn]] void out_of_memory()
{
  show_string_set_alert(fatalError, ALERT_STRINGS, OUT_OF_MEMORY_ENTRY, 0);
  abort();
}

} // namespace

// The world's pixel layout.

void set_shading_parameters(int16 bit_depth)
{
  switch (bit_depth) {
    case 8:
      shading_table_count = 32;
      shading_shift = 5;
      shading_table_bytes = 256;
      break;
    case 16:
      shading_table_count = 64;
      shading_shift = 6;
      shading_table_bytes = 512;
      break;
    case 32:
      shading_table_count = 256;
      shading_shift = 8;
      shading_table_bytes = 1024;
      break;
    default:
      vassert(false);
  }
  shading_table_set_size = int32(shading_table_count) * shading_table_bytes;
}

// The display's own masks, shifts and losses replace the defaults, except at 8 bits, where pixels
// are palette indexes. Tables already built hold pixels of the old layout, so a real change
// rebuilds them.
void set_world_pixel_format(int16 world_bit_depth, int16 interface_bit_depth, const SDL_PixelFormat* display)
{
  vassert(world_bit_depth == 8 || world_bit_depth == 16 || world_bit_depth == 32);
  world_pixel_format f = default_format(world_bit_depth, interface_bit_depth);
  if (display && world_bit_depth != 8) {
    f.red_mask = display->Rmask;
    f.green_mask = display->Gmask;
    f.blue_mask = display->Bmask;
    f.alpha_mask = display->Amask;
    f.red_shift = display->Rshift;
    f.green_shift = display->Gshift;
    f.blue_shift = display->Bshift;
    f.red_loss = display->Rloss;
    f.green_loss = display->Gloss;
    f.blue_loss = display->Bloss;
  }
  // Must be taken before format is overwritten, or no change would ever be seen.
  const bool changed = !same_format(f, format);
  format = f;
  set_shading_parameters(world_bit_depth);
  if (!changed)
    return;
  for (int16 i = 0; i < MAXIMUM_COLLECTIONS; ++i)
    if (!collection_header_at(i)->shading.block.empty()) {
      // One call rebuilds all collections, so finding a single built block is enough.
      build_collection_color_tables();
      return;
    }
}

const world_pixel_format& current_world_pixel_format() { return format; }

// Sets all alpha bits, so the pixel is opaque where the layout has alpha. With 5-6-5, (255, 128,
// 0) gives 31 << 11 | 32 << 5 = 0xFC00.
uint32 world_pixel_value(uint8 red, uint8 green, uint8 blue)
{
  return (uint32(red >> format.red_loss) << format.red_shift) | (uint32(green >> format.green_loss) << format.green_shift) |
         (uint32(blue >> format.blue_loss) << format.blue_shift) | format.alpha_mask;
}

// The colour list.

void reset_color_list(collection_color* list, int16& count)
{
  // Entry 0 is a fixed white that find_or_add_color never matches or returns; a white from a
  // collection gets its own entry.
  list[0] = collection_color{0, 0, 0xFFFF, 0xFFFF, 0xFFFF};
  count = 1;
}

// Steps through the list in runs whose brightness never rises. Start with both start and length at
// 0 and pass them back unchanged, since the next run begins at start + length. Brightnesses 9, 5,
// 5, 7, 2 give the runs (0, 3) and (3, 2), then false. The runs cover every entry once.
bool next_color_run(const collection_color* list, int16 count, int16& start, int16& length)
{
  start = int16(start + length);
  if (start >= count)
    return false;
  length = 1;
  while (start + length < count && brightness(list[start + length]) <= brightness(list[start + length - 1]))
    ++length;
  return true;
}

// Returns the list index for a colour: an exact match, a new entry while there is room, or else
// the nearest existing entry.
int16 find_or_add_color(const collection_color& color, collection_color* list, int16& count)
{
  for (int16 i = 1; i < count; ++i)
    if (list[i].red == color.red && list[i].green == color.green && list[i].blue == color.blue) {
      // Flags take no part in the match, so the latest caller decides whether the shared entry is
      // self-luminescent.
      list[i].flags = color.flags;
      return i;
    }
  if (count < MAXIMUM_LIST_COLORS) {
    list[count] = color;
    return count++;
  }
  // Larger than the greatest possible squared distance, 3 * 65535 * 65535, so the first candidate
  // is always taken. Doubles are used because such sums overflow 32 bits.
  double best = 3.0 * 65536.0 * 65536.0;
  int16 nearest = 1;
  for (int16 i = 1; i < count; ++i) {
    const double dr = double(list[i].red) - double(color.red);
    const double dg = double(list[i].green) - double(color.green);
    const double db = double(list[i].blue) - double(color.blue);
    const double d = dr * dr + dg * dg + db * db;
    if (d < best) {
      best = d;
      nearest = i;
    }
  }
  return nearest;
}

namespace {

// Always writes a full table and fills the places past count with black, so no stale colour is
// left in it.
void fill_color_table(color_table& table, const collection_color* list, int16 count)
{
  table.color_count = MAXIMUM_COLORS_PER_TABLE;
  for (int16 i = 0; i < MAXIMUM_COLORS_PER_TABLE; ++i) {
    rgb_entry& e = table.colors[i];
    e.flags = 0;
    if (i < count) {
      e.red = list[i].red;
      e.green = list[i].green;
      e.blue = list[i].blue;
    } else {
      e.red = e.green = e.blue = 0;
    }
  }
}

} // namespace

void install_color_list(color_table_installer installer, const collection_color* list, int16 count)
{
  color_table table;
  fill_color_table(table, list, count);
  if (installer)
    installer(&table);
}

// The builders.

namespace {

// Fills a set with shading_table_count tables of 256 pixels, from black in table 0 to full colour
// in the last. With a remap, the colour and its flags come from the remapped entry but are stored
// under the original index, so bitmaps keep their pixel values while the table changes their
// colours.
template <typename T>
void build_shading_tables(const collection_color* list, int16 count, T* set, const uint8* remap)
{
  const int32 n = shading_table_count;
  // Clears table 0 only; in later tables, indexes past count keep what the buffer held, which is
  // zero in a freshly assigned block.
  std::fill(set, set + 256, T(0));
  int16 start = 0, length = 0;
  while (next_color_run(list, count, start, length))
    for (int16 i = 0; i < length; ++i) {
      const int16 index = int16(start + i);
      const collection_color& e = list[remap ? remap[index] : index];
      for (int32 k = 0; k < n; ++k) {
        // Self-luminescent colours use only the upper half of the scale: with 64 tables, l runs
        // from 32 to 63, so at k = 0 they still show about half their brightness.
        const int32 l = (e.flags & SELF_LUMINESCENT_COLOR_FLAG) ? n / 2 + k / 2 : k;
        const int32 red = int32(e.red) * l / (n - 1), green = int32(e.green) * l / (n - 1),
                    blue = int32(e.blue) * l / (n - 1);
        set[k * 256 + index] = T(world_pixel_value(uint8(red >> 8), uint8(green >> 8), uint8(blue >> 8)));
      }
    }
}

} // namespace

void build_shading_tables16(const collection_color* list, int16 count, uint16* set, const uint8* remap)
{
  build_shading_tables(list, count, set, remap);
}

void build_shading_tables32(const collection_color* list, int16 count, uint32* set, const uint8* remap)
{
  build_shading_tables(list, count, set, remap);
}

// An 8-bit table can hold only palette indexes, so a colour is darkened by moving further down its
// own run, where entries are no brighter. Steps past the end of the run become
// SHADING_OVERFLOW_INDEX.
void build_shading_tables8(const collection_color* list, int16 count, uint8* set)
{
  const int32 n_tables = shading_table_count;
  std::fill(set, set + 256, SHADING_OVERFLOW_INDEX);
  int16 start = 0, length = 0;
  while (next_color_run(list, count, start, length))
    for (int32 i = 0; i < length; ++i) {
      const bool luminous = (list[start + i].flags & SELF_LUMINESCENT_COLOR_FLAG) != 0;
      for (int32 k = 0; k < n_tables; ++k) {
        // Here k counts darkness, so halving it lets luminous colours go only half as far down the
        // run.
        const int32 l = luminous ? k / 2 : k;
        // For a run at 10 of length 8, entry i = 2, 32 tables: k = 15 gives v = 7 * 15 / 31 = 3,
        // so table 16 holds index 15. At k = 31, v is 7 and 2 + 7 passes the run, so table 0 holds
        // the overflow index. If luminous, l is 15 there and table 0 keeps index 15.
        const int32 v = (length + (start != 0 ? 1 : 0) - i) * l / (n_tables - 1);
        set[(n_tables - 1 - k) * 256 + start + i] = i + v < length ? uint8(start + i + v) : SHADING_OVERFLOW_INDEX;
      }
    }
}

// Turns each colour into the grey of its mean and scales the tint by it: (60000, 30000, 30000) has
// grey 40000, so a yellow tint gives red and green 156 and blue 0. The world's depth decides the
// element size, so table must have room for count pixels of that size; 8-bit worlds use
// build_tint_table8.
void build_tint_table_pixels(const collection_color* list, int16 count, void* table, int16 tint_color)
{
  vassert(tint_color >= 0 && tint_color < NUMBER_OF_TINT_COLORS);
  const rgb_color& tint = tint_colors[tint_color];
  for (int16 k = 0; k < count; ++k) {
    // At most 65535, so grey times a tint component still fits in 32 unsigned bits.
    const uint32 grey = (uint32(list[k].red) + list[k].green + list[k].blue) / 3;
    const uint32 pixel = world_pixel_value(uint8(grey * tint.red / 65535 >> 8), uint8(grey * tint.green / 65535 >> 8),
                                           uint8(grey * tint.blue / 65535 >> 8));
    if (format.bit_depth == 16)
      static_cast<uint16*>(table)[k] = uint16(pixel);
    else
      static_cast<uint32*>(table)[k] = pixel;
  }
}

void build_tint_table8(const collection_color* list, int16 count, uint8* table, int16 tint_color)
{
  vassert(tint_color >= 0 && tint_color < NUMBER_OF_TINT_COLORS);
  const tint_color_range& range = tint_color_ranges8[tint_color];
  int16 start = 0, length = 0;
  while (next_color_run(list, count, start, length))
    for (int32 i = 0; i < length; ++i) {
      // Spreads the run over the ramp, brightest first. With 13 ramp entries, i = 13 of a run of
      // 26 gives v = 13 * 13 / 26 = 6. Only the run at 0 counts one step more, so its darkest
      // entries can reach 13 and become the overflow index.
      const int32 v = (range.count + (start == 0 ? 1 : 0)) * i / length;
      table[start + i] = v < range.count ? uint8(range.first + v) : SHADING_OVERFLOW_INDEX;
    }
}

// The tables of the loaded collections.

void set_color_table_installers(color_table_installer world, color_table_installer interface)
{
  world_installer = world;
  interface_installer = interface;
}

const color_table& installed_world_colors() { return world_colors; }

// Rebuilds everything for each collection in turn: merges its colours into the list, rewrites its
// bitmaps' pixels to list indexes, then builds one shading set per clut and a tint table in a
// single block. At 8 bits the list grows across all collections, as they share one palette; at
// other depths each starts afresh. The old blocks are replaced, so table pointers handed out
// earlier no longer hold.
void build_collection_color_tables()
{
  collection_color list[MAXIMUM_LIST_COLORS];
  int16 count = 0;
  reset_color_list(list, count);
  // Entries set for one collection stay for the next.
  uint8 map[256] = {};
  const int16 depth = format.bit_depth;
  set_shading_parameters(depth);
  for (int16 index = 0; index < MAXIMUM_COLLECTIONS; ++index) {
    collection_header* h = collection_header_at(index);
    shape_collection* c = h->collection;
    collection_shading& shading = h->shading;
    if (c && !c->bitmaps.empty()) {
      vassert_msg(c->clut_count > 0 && c->color_count > 0 &&
                      c->colors.size() >= size_t(c->clut_count) * size_t(c->color_count),
                  "Assertion failed: primary_colors");
      collection_color* primary = &c->colors[0];
      // The first three colours of a clut go into neither the list nor the map, here and in the
      // alternate cluts below.
      for (int16 j = 3; j < c->color_count; ++j) {
        const int16 at = find_or_add_color(primary[j], list, count);
        // The map is keyed by the value the pixels hold now, so it must be written before value is
        // replaced. Storing the new index in value is what lets a later rebuild translate the
        // already rewritten pixels.
        map[primary[j].value] = uint8(at);
        primary[j].value = uint8(at);
      }
      for (bitmap_record& bitmap : c->bitmaps) {
        if (bitmap.row_offsets.empty())
          continue;
        bitmap.row_offsets[0] = 0;
        if (fill_bitmap_row_addresses(bitmap))
          remap_bitmap_pixels(bitmap, map);
      }

      // Type 3 collections get palette-index sets at any world depth. Their tint table still
      // follows the world's depth.
      const int16 set_depth = c->type == 3 ? int16(8) : depth;
      shading.bit_depth = depth;
      shading.set_depth = set_depth;
      // Kept per collection because lookups must use the sizes this block was built with, whatever
      // the globals hold by then.
      shading.set_size = shading_table_set_size;
      shading.table_bytes = shading_table_bytes;
      // One set per clut, then the tint table. At 16 bits with two cluts that is 2 * 32768 + 512 =
      // 66048 bytes.
      const size_t bytes = size_t(c->clut_count) * size_t(shading_table_set_size) + size_t(shading_table_bytes);
      try {
        shading.block.assign((bytes + 3) / 4, 0);
      } catch (const std::bad_alloc&) {
        out_of_memory();
      }
      uint8* block = block_bytes(shading);
      const size_t set8_bytes = size_t(shading_table_count) * 256;
      for (int16 t = 0; t < c->clut_count; ++t) {
        uint8* set = block + size_t(t) * size_t(shading_table_set_size);
        uint8 remap[256];
        const uint8* with = nullptr;
        // Alternate cluts leave the bitmaps alone. The remap starts as identity and sends each
        // primary colour's index to that of the alternate colour in the same place, which may add
        // entries to the list.
        if (t > 0) {
          for (int i = 0; i < 256; ++i)
            remap[i] = uint8(i);
          const collection_color* alternate = &c->colors[size_t(t) * size_t(c->color_count)];
          for (int16 j = 3; j < c->color_count; ++j) {
            const int16 from = find_or_add_color(primary[j], list, count);
            remap[from] = uint8(find_or_add_color(alternate[j], list, count));
          }
          with = remap;
        }
        switch (set_depth) {
          case 8:
            if (t == 0) {
              build_shading_tables8(list, count, set);
            } else {
              // Shades were chosen along the primary colours' runs, so the finished first set is
              // copied and its indexes are remapped, rather than shading the alternate colours
              // along their own runs.
              memcpy(set, block, set8_bytes);
              remap_bytes(set, int32(set8_bytes), remap);
            }
            break;
          case 16:
            build_shading_tables16(list, count, reinterpret_cast<uint16*>(set), with);
            break;
          case 32:
            build_shading_tables32(list, count, reinterpret_cast<uint32*>(set), with);
            break;
          default:
            vassert(false);
        }
      }
      const int16 tint = collection_tint_color[index];
      if (tint >= 0 && tint < NUMBER_OF_TINT_COLORS) {
        uint8* table = block + size_t(c->clut_count) * size_t(shading_table_set_size);
        if (depth == 8)
          build_tint_table8(list, count, table, tint);
        else
          build_tint_table_pixels(list, count, table, tint);
      }
      shading.colors.assign(list, list + MAXIMUM_LIST_COLORS);
    } else {
      shading = collection_shading();
    }
    // Must come before the reset below, while the list still holds the colours of collection 0.
    if (index == 0 && format.interface_bit_depth == 8 && depth != 8)
      install_color_list(interface_installer, list, count);
    // The list isn't reset after the last collection, because world_colors is filled from it
    // below.
    if (depth != 8 && index + 1 < MAXIMUM_COLLECTIONS)
      reset_color_list(list, count);
  }
  // At 8 bits every collection shares the palette as it ended.
  if (depth == 8)
    for (int16 index = 0; index < MAXIMUM_COLLECTIONS; ++index) {
      collection_shading& shading = collection_header_at(index)->shading;
      if (!shading.block.empty())
        shading.colors.assign(list, list + MAXIMUM_LIST_COLORS);
    }
  fill_color_table(world_colors, list, count);
  if (world_installer) {
    // The installer gets a copy, so nothing it changes reaches world_colors.
    color_table table = world_colors;
    world_installer(&table);
  }
}

// Returns null for a collection without data or tables and for a clut out of range. The pointer
// leads into the collection's own block, so the caller must not free it.
void* collection_shading_tables(int16 collection_index, int16 clut_index)
{
  collection_header* h = collection_header_at(collection_index);
  if (!h->collection || h->shading.block.empty() || clut_index < 0 || clut_index >= h->collection->clut_count)
    return nullptr;
  return block_bytes(h->shading) + size_t(clut_index) * size_t(h->shading.set_size);
}

// The table lies behind the last clut's set; there is one per collection, so any index but 0 gives
// null.
void* collection_tint_table(int16 collection_index, int16 tint_index)
{
  collection_header* h = collection_header_at(collection_index);
  if (!h->collection || h->shading.block.empty() || tint_index != 0)
    return nullptr;
  return block_bytes(h->shading) + size_t(h->collection->clut_count) * size_t(h->shading.set_size) +
         size_t(tint_index) * size_t(h->shading.table_bytes);
}

// Fills bitmap last, so a caller that asks for tables gets both results or two nulls. With a null
// shading_tables it gets the bitmap alone. Infravision uses the tint table and ignores the clut.
void shape_bitmap_and_shading(int16 collection_code, int16 low_level_shape_index, bitmap_record** bitmap,
                              void** shading_tables, int16 shading_mode)
{
  const int16 collection = collection_code_collection(collection_code);
  const int16 clut = collection_code_clut(collection_code);
  vassert_msg(!(clut + 1 == MAXIMUM_CLUTS_PER_COLLECTION && collection + 1 == MAXIMUM_COLLECTIONS &&
                low_level_shape_index + 1 == MAXIMUM_SHAPES_PER_COLLECTION),
              "Assertion failed: !(clut_index+1 == MAXIMUM_CLUTS_PER_COLLECTION && collection_index+1 == "
              "MAXIMUM_COLLECTIONS && low_level_shape_index+1 == MAXIMUM_SHAPES_PER_COLLECTION)");
  vassert_msg(shading_mode == _shading_normal || shading_mode == _shading_infravision, "Assertion failed: false");
  *bitmap = nullptr;
  if (shading_tables)
    *shading_tables = nullptr;
  low_level_shape_record* frame = collection_low_level_shape(collection, low_level_shape_index);
  if (!frame)
    return;
  bitmap_record* b = collection_bitmap(collection, frame->bitmap_index);
  if (!b)
    return;
  if (shading_tables) {
    void* tables = shading_mode == _shading_normal
                       ? collection_shading_tables(collection, effective_clut_index(collection, clut))
                       : collection_tint_table(collection, 0);
    if (!tables)
      return;
    *shading_tables = tables;
  }
  *bitmap = b;
}

// At 16 and 32 bits, returns tables that give a component's scaled value already shifted to its
// place in the pixel, ordered by brightness, then component, then value. They are built on demand
// and kept until the layout changes, when the returned pointer goes stale.
void* global_shading_table()
{
  const int16 depth = format.bit_depth;
  if (depth == 8) {
    // Searched from the end because the shared list only grows, so the last built collection's
    // tables cover the most colours. Null if none is built.
    for (int16 index = MAXIMUM_COLLECTIONS - 1; index >= 0; --index) {
      collection_header* h = collection_header_at(index);
      if (h->collection && !h->shading.block.empty())
        return collection_shading_tables(index, 0);
    }
    return nullptr;
  }
  vassert(depth == 16 || depth == 32);
  const int32 n = shading_table_count;
  const bool current = same_format(component_format, format);
  const int32 shifts[3] = {format.red_shift - format.red_loss, format.green_shift - format.green_loss,
                           format.blue_shift - format.blue_loss};
  if (depth == 16) {
    if (!current || component_tables16.empty()) {
      // Each brightness has 3 * 32 entries, indexed by five-bit values. Adding 3 to the shift
      // brings those to eight-bit scale before the loss is taken off: 5-6-5 gives shifts of 11, 6
      // and 0.
      component_tables16.assign(size_t(n) * 96, 0);
      for (int32 k = 0; k < n; ++k)
        for (int32 c = 0; c < 3; ++c)
          for (int32 j = 0; j < 32; ++j)
            component_tables16[size_t(k * 96 + c * 32 + j)] = uint16(shifted(uint32(j * k / (n - 1)), shifts[c] + 3));
      component_format = format;
    }
    return component_tables16.data();
  }
  if (!current || component_tables32.empty()) {
    // Here the index is the full eight-bit component, so each brightness has 3 * 256 entries and
    // the shift needs no correction.
    component_tables32.assign(size_t(n) * 768, 0);
    for (int32 k = 0; k < n; ++k)
      for (int32 c = 0; c < 3; ++c)
        for (int32 j = 0; j < 256; ++j)
          component_tables32[size_t(k * 768 + c * 256 + j)] = shifted(uint32(j * k / (n - 1)), shifts[c]);
    component_format = format;
  }
  return component_tables32.data();
}

// The "infravision" element.

namespace {

// "assign": the tint colour of the collection "coll" names.
constexpr XML_RecordField<int16> infravision_assign_fields[] = {
    xml_required_int16_value<int16>("color", 0, int16(NUMBER_OF_TINT_COLORS - 1)),
};

// Writes the "color" value into the collection_tint_color entry chosen by "coll". The bounds keep
// it a valid index of tint_colors, so "no tint" can't be set from here.
class XML_InfravisionAssignParser : public XML_IndexedDefinitionParser<int16, MAXIMUM_COLLECTIONS> {
public:
  XML_InfravisionAssignParser()
      : XML_IndexedDefinitionParser("assign", collection_tint_color, infravision_assign_fields,
                                    XML_ResetRule::restores_built_in, "coll")
  {
  }

protected:
  void store_values(int16& color) override { color = int16(value_of(0)); }
};

class XML_InfravisionParser : public XML_ElementParser {
public:
  XML_InfravisionParser() : XML_ElementParser("infravision"), backup(tint_colors) {}

  bool on_start() override
  {
    // The backup must be taken before the colour parser is pointed at tint_colors, since nested
    // colour elements then write into the live table.
    backup.keep_original();
    bind_color_parser(tint_colors, NUMBER_OF_TINT_COLORS);
    return true;
  }
  // The element takes no attributes of its own, so any that appears is an error.
  bool on_attribute(const char*, const char*) override
  {
    set_unrecognized_tag_error();
    return false;
  }
  bool on_reset_values() override
  {
    backup.restore_original();
    return true;
  }

private:
  XML_TableBackup<rgb_color, NUMBER_OF_TINT_COLORS> backup;
};

} // namespace

XML_ElementParser* infravision_parser_tree()
{
  // The parsers are static because the tree refers to them by address; it is put together on the
  // first call, and later calls return the same one.
  static XML_InfravisionParser infravision;
  static XML_InfravisionAssignParser assign;
  static XML_ElementParser* const tree = xml_build_tree({{&infravision, {&assign, get_color_parser()}}});
  return tree;
}
