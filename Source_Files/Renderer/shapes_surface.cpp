// SDL surfaces of single frames, for the HUD, the dialogs and the player figure.
#include "shapes.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "csalerts.h"

namespace {

// Light levels held by one shading set at a depth; the brightest is this count minus one, so 63 at
// 16 bits.
int16 table_count_of_depth(int16 depth) { return depth == 8 ? 32 : depth == 16 ? 64 : 256; }

// A component of a 16-bit pixel widened to 8 bits, as SDL widens it.
uint8 widen(uint32 pixel, uint32 mask, uint8 shift, uint8 loss)
{
  const uint32 v = (pixel & mask) >> shift;
  // With 5 bits the loss is 3 and spare 2, so 31 gives 248 + 7 = 255. An empty mask with a loss of
  // 8 makes spare negative, which must not reach the shift.
  const int spare = 8 - (loss << 1);
  return uint8((v << loss) + (spare >= 0 && spare < 32 ? v >> spare : 0));
}

// The palette of light level illumination (0 to 1) of a colour table's set:
// each index through its table, back into red, green and blue.
bool lit_palette(int16 collection, int16 clut, float illumination, SDL_Color* palette)
{
  const collection_shading& shading = collection_header_at(collection)->shading;
  const uint8* set = static_cast<const uint8*>(collection_shading_tables(collection, clut));
  if (!set)
    return false;
  // The fraction is cut off: 0.5 at 16 bits is 31.5, hence level 31. The level count follows
  // bit_depth, while the size of an entry follows set_depth.
  const int32 level = int32(illumination * float(table_count_of_depth(shading.bit_depth) - 1));
  const world_pixel_format& f = current_world_pixel_format();
  for (int i = 0; i < 256; ++i) {
    SDL_Color& c = palette[i];
    switch (shading.set_depth) {
      case 8: {
        // An 8-bit entry is an index into the shading colours, whose 16-bit components keep their
        // high byte.
        const collection_color& e = shading.colors[set[level * 256 + i]];
        c.r = uint8(e.red >> 8);
        c.g = uint8(e.green >> 8);
        c.b = uint8(e.blue >> 8);
        break;
      }
      case 16: {
        // The cast comes before the indexing, since level * 256 + i counts entries, not bytes.
        const uint32 p = reinterpret_cast<const uint16*>(set)[level * 256 + i];
        c.r = widen(p, f.red_mask, f.red_shift, f.red_loss);
        c.g = widen(p, f.green_mask, f.green_shift, f.green_loss);
        c.b = widen(p, f.blue_mask, f.blue_shift, f.blue_loss);
        break;
      }
      default: {
        const uint32 p = reinterpret_cast<const uint32*>(set)[level * 256 + i];
        c.r = uint8(p >> 16);
        c.g = uint8(p >> 8);
        c.b = uint8(p);
        break;
      }
    }
    c.unused = 0;
  }
  return true;
}

// The frame's runs written into a zero-filled width x height buffer, mirrored
// as the frame says.
uint8* unpack_runs(bitmap_record& bitmap, const low_level_shape_record& frame)
{
  const int32 width = bitmap.width, height = bitmap.height;
  const size_t bytes = size_t(width) * size_t(height);
  // At least one byte is asked for, so null means only that memory ran out. Pixels outside the
  // runs stay 0, the index that get_shape_surface keys out. The caller frees the buffer.
  uint8* pixels = static_cast<uint8*>(calloc(bytes ? bytes : 1, 1));
  if (!pixels)
    return nullptr;
  const bool columns = (bitmap.flags & _COLUMN_ORDER_BIT) != 0;
  const bool flip_x = (frame.flags & _X_MIRRORED_BIT) != 0, flip_y = (frame.flags & _Y_MIRRORED_BIT) != 0;
  const int16 n = bitmap_slot_count(bitmap);
  for (int16 line = 0; line < n; ++line) {
    const uint8* run = bitmap.row_address(line);
    // Each line starts with two big-endian 16-bit numbers, the first position and the one past the
    // last, then the texels. Bytes 0 5 0 9 put run[4] to run[7] at positions 5 to 8.
    const int32 first = int16(uint16((run[0] << 8) | run[1]));
    const int32 last = int16(uint16((run[2] << 8) | run[3]));
    for (int32 at = first; at < last; ++at) {
      int32 x = columns ? line : at, y = columns ? at : line;
      if (flip_x)
        x = width - 1 - x;
      if (flip_y)
        y = height - 1 - y;
      const int64_t where = int64_t(y) * width + x;
      // x and y are checked apart from the offset, because an x past the width could still land
      // inside the buffer, on the next row.
      vassert_msg(x >= 0 && y >= 0 && where >= 0, "Assertion failed: theUnpackedPixelData >= pixel_storage");
      vassert_msg(x < width && y < height && where < int64_t(bytes),
                  "Assertion failed: theUnpackedPixelData < (pixel_storage + theNumberOfStorageBytes)");
      pixels[where] = run[4 + at - first];
    }
  }
  return pixels;
}

} // namespace

// With a collection code of NONE, shape packs collection, colour table and frame; otherwise it is
// the bare frame index. A negative illumination takes the unlit colours. On a null return
// *pixel_storage is not written.
SDL_Surface* get_shape_surface(uint16 shape, int16 collection_code, uint8** pixel_storage, float illumination,
                               bool shrink)
{
  int16 collection, clut, frame_index;
  if (collection_code == NONE) {
    collection = shape_collection_of(shape);
    clut = shape_clut_of(shape);
    frame_index = shape_frame_of(shape);
  } else {
    collection = collection_code_collection(collection_code);
    clut = collection_code_clut(collection_code);
    frame_index = int16(shape);
  }
  low_level_shape_record* frame = collection_low_level_shape(collection, frame_index);
  if (!frame)
    return nullptr;
  bitmap_record* bitmap = collection_bitmap(collection, frame->bitmap_index);
  if (!bitmap)
    return nullptr;
  clut = effective_clut_index(collection, clut);

  SDL_Color palette[256];
  memset(palette, 0, sizeof palette);
  if (illumination < 0) {
    const shape_collection* c = collection_definition(collection);
    const collection_color* colors = collection_colors(collection, clut);
    // The first three entries are skipped; palette slots that no later entry names stay black.
    for (int16 j = 3; colors && j < c->color_count; ++j) {
      SDL_Color& e = palette[colors[j].value];
      e.r = uint8(colors[j].red >> 8);
      e.g = uint8(colors[j].green >> 8);
      e.b = uint8(colors[j].blue >> 8);
    }
  } else {
    // A larger value would index past the last level of the set.
    vassert_msg(illumination <= 1.0f, "Assertion failed: inIllumination <= 1.0f");
    if (!lit_palette(collection, clut, illumination, palette))
      return nullptr;
  }

  SDL_Surface* surface = nullptr;
  // A row size of -1 marks run-coded lines, which have to be unpacked first.
  if (bitmap->bytes_per_row == -1) {
    vassert_msg(pixel_storage != nullptr, "Assertion failed: outPointerToPixelData != NULL");
    uint8* pixels = unpack_runs(*bitmap, *frame);
    if (!pixels)
      return nullptr;
    int32 width = bitmap->width, height = bitmap->height;
    if (shrink) {
      // Halves round up, so width 5 gives 3 columns, read from 0, 2 and 4. Shrinking in place
      // works because a pixel's target never lies beyond its source.
      const int32 half_width = (width + 1) / 2, half_height = (height + 1) / 2;
      for (int32 y = 0; y < half_height; ++y)
        for (int32 x = 0; x < half_width; ++x)
          pixels[y * half_width + x] = pixels[(2 * y) * width + 2 * x];
      width = half_width;
      height = half_height;
    }
    // SDL does not copy the pixels, so the caller must keep the buffer until the surface is freed,
    // then free it.
    surface = SDL_CreateRGBSurfaceFrom(pixels, width, height, 8, width, 0, 0, 0, 0);
    if (!surface) {
      free(pixels);
      return nullptr;
    }
    SDL_SetColorKey(surface, SDL_SRCCOLORKEY, 0);
    *pixel_storage = pixels;
  } else {
    // The rows the pixels hold, each no wider than a row's bytes: a
    // column-ordered bitmap has as many rows of bytes as it is wide.
    const int32 pitch = bitmap->bytes_per_row;
    const int32 width = bitmap->width < pitch ? bitmap->width : pitch;
    const int32 rows = bitmap_slot_count(*bitmap);
    const int32 height = bitmap->height < rows ? bitmap->height : rows;
    // This surface shares the collection's own pixels and is usable only while they stay loaded;
    // shrink has no effect here.
    surface = SDL_CreateRGBSurfaceFrom(bitmap->pixel_base(), width, height, 8, pitch, 0, 0, 0, 0);
    if (!surface)
      return nullptr;
    // Null tells the caller there is no buffer to free.
    if (pixel_storage)
      *pixel_storage = nullptr;
  }
  SDL_SetColors(surface, palette, 0, 256);
  return surface;
}
