// Fuzz target: a picture as the images file or a map file holds it.  The
// input is decoded as a PICT resource; it is also taken as a map file's
// wad picture record, with the last 1542 bytes as its colour table when the
// input is long enough, converted and decoded; every surface decoded is
// scaled and tiled as the terminals and the dialog theme do.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "images.h"
#include "picture_resources.h"
#include "resource_manager.h"

namespace {

void fill_block(ResourceBlock& block, const uint8_t* data, size_t size)
{
  void* copy = malloc(size ? size : 1);
  if (!copy)
    fuzz::fail("no memory for a %zu-byte input", size);
  if (size)
    memcpy(copy, data, size);
  block.set_data(copy, uint32(size));
}

void decode_and_resize(ResourceBlock& block)
{
  SDL_Surface* s = picture_resource_to_surface(block);
  if (!s)
    return;
  if (s->w < 1 || s->h < 1)
    fuzz::fail("a decoded surface of %dx%d", s->w, s->h);
  for (SDL_Surface* made :
       {scale_surface(s, 7, 5), scale_surface(s, std::min(s->w * 2, 999), 1), tile_surface_to_size(s, 9, 3)}) {
    if (!made)
      fuzz::fail("a surface of the picture's format could not be made");
    SDL_FreeSurface(made);
  }
  if (scale_surface(s, 0, 4) || tile_surface_to_size(s, 4, 0))
    fuzz::fail("a surface of no size was made");
  SDL_FreeSurface(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::prepare_process();
  ResourceBlock picture;
  fill_block(picture, data, size);
  decode_and_resize(picture);

  const bool with_clut = size >= size_t(SIZEOF_wad_clut) + 10;
  const size_t record = with_clut ? size - SIZEOF_wad_clut : size;
  ResourceBlock converted;
  if (wad_pict_to_resource(data, int32(record), with_clut ? data + record : nullptr,
                           with_clut ? SIZEOF_wad_clut : 0, converted)) {
    if (!converted.is_loaded())
      fuzz::fail("a converted picture without its data");
    decode_and_resize(converted);
  }
  return 0;
}
