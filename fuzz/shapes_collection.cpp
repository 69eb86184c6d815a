// Fuzz target: one version of a shapes collection, as the loader takes it
// from the shapes file (decode_collection), then put to use: its shading and
// tint tables built at 8 and at 16 bits, every frame's bitmap and tables
// looked up as the renderer does, and every frame's surface made, unlit and
// lit.
//
// What must hold: a refused version gives its reason; an accepted one keeps
// within its allowance, every slot of every bitmap lies inside its pixels,
// and a frame has a bitmap exactly when its bitmap index names one.
#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "shapes.h"
#include "shapes_records.h"

namespace {

const int16 SLOT = 9;

void use_collection(shape_collection* c)
{
  delete install_collection(SLOT, c);
  for (int16 depth : {8, 16}) {
    set_world_pixel_format(depth, depth);
    build_collection_color_tables();
    for (size_t i = 0; i < c->low_level_shapes.size() && i < 64; ++i) {
      const int16 frame = int16(i);
      for (int16 clut = 0; clut < MAXIMUM_CLUTS_PER_COLLECTION; ++clut)
        for (int16 mode : {_shading_normal, _shading_infravision}) {
          bitmap_record* bitmap = nullptr;
          void* tables = nullptr;
          shape_bitmap_and_shading(int16(SLOT | clut << 5), frame, &bitmap, &tables, mode);
          const int16 b = c->low_level_shapes[i].bitmap_index;
          const bool exists = b >= 0 && size_t(b) < c->bitmaps.size();
          if (exists != (bitmap != nullptr))
            fuzz::fail("frame %d: bitmap %d %s", int(i), int(b), exists ? "not found" : "found");
          if (bitmap && !tables)
            fuzz::fail("frame %d has a bitmap without tables", int(i));
        }
      for (float light : {-1.0f, 0.0f, 1.0f}) {
        uint8* storage = nullptr;
        SDL_Surface* s = get_shape_surface(uint16(frame), SLOT, &storage, light, (i & 1) != 0);
        if (s)
          SDL_FreeSurface(s);
        free(storage);
      }
    }
  }
  void* global = global_shading_table();
  (void)global;
  delete install_collection(SLOT, nullptr);
  set_world_pixel_format(16, 16);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static bool prepared = false;
  if (!prepared) {
    fuzz::prepare_process();
    prepared = true;
  }
  if (size > size_t(INT32_MAX))
    return 0;
  std::string reason;
  shape_collection* c = decode_collection(data, int32(size), reason);
  if (!c) {
    if (reason.empty())
      fuzz::fail("a refusal without a reason");
    return 0;
  }
  const int64_t allowance = int64_t(size) + int64_t(c->bitmaps.size()) * COLLECTION_EXTRA_PER_BITMAP +
                            int64_t(c->low_level_shapes.size()) * COLLECTION_EXTRA_PER_LOW_LEVEL_SHAPE +
                            int64_t(c->sequences.size()) * COLLECTION_EXTRA_PER_SEQUENCE + COLLECTION_EXTRA;
  if (c->size > allowance)
    fuzz::fail("a block of %d bytes beyond its allowance of %lld", int(c->size), (long long)allowance);
  for (size_t i = 0; i < c->bitmaps.size(); ++i) {
    const bitmap_record& b = c->bitmaps[i];
    if (b.row_offsets.size() != size_t(bitmap_slot_count(b)) + 1)
      fuzz::fail("bitmap %d has %d slots", int(i), int(b.row_offsets.size()));
    for (uint32 offset : b.row_offsets)
      if (offset > b.pixels.size())
        fuzz::fail("bitmap %d has a slot past its pixels", int(i));
  }
  use_collection(c);
  return 0;
}
