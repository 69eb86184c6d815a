// The pictures and colour tables of wad files, rewritten as the resources
// the picture decoder and the colour-table builder read.
#include "picture_resources.h"

#include <cstdlib>
#include <cstring>

#include "Packing.h"
#include "resource_manager.h"

namespace {

const int32 WAD_PICT_HEADER = 10; // bounds (8), depth (2)
// The bytes ahead of the pixels, which must agree with the offsets written below. At depth 8 they
// are 42 + 46 + 8 + 256 * 8 + 18 = 2162, at depth 16 they are 46 + 46 + 18 = 110.
const int32 PICT_HEADER_8 = 2162, PICT_HEADER_16 = 110;
const int32 COLOR_ENTRIES = 256;
const int32 WAD_CLUT_ENTRIES_OFFSET = 6;
const int32 WAD_CLUT_ENTRY = 6;
const uint16 MAXIMUM_ROW_BYTES = 0x3FFF;
const uint32 DEFAULT_RESOLUTION = 0x00480000; // 72 dpi in 16.16

uint8* put16(uint8* p, uint16 v)
{
  pack_be_uint16(p, v);
  return p;
}
uint8* put32(uint8* p, uint32 v)
{
  pack_be_uint32(p, v);
  return p;
}

} // namespace

// Widens each 6-byte colour to 8 bytes by putting its index in front: entry 1, read at offset 12,
// is written at offset 16. The header bytes not written here stay zero from calloc.
bool wad_clut_to_resource(const uint8* data, int32 length, ResourceBlock& resource)
{
  if (!data || length != SIZEOF_wad_clut)
    return false;
  uint8* out = static_cast<uint8*>(calloc(1, SIZEOF_clut_resource));
  if (!out)
    return false;
  memcpy(out + 6, data, 2);
  for (int32 i = 0; i < COLOR_ENTRIES; ++i) {
    uint8* entry = out + 8 + 8 * i;
    put16(entry, uint16(i));
    memcpy(entry + 2, data + WAD_CLUT_ENTRIES_OFFSET + WAD_CLUT_ENTRY * i, WAD_CLUT_ENTRY);
  }
  resource.set_data(out, SIZEOF_clut_resource);
  return true;
}

bool wad_pict_to_resource(const uint8* pict, int32 pict_length, const uint8* clut, int32 clut_length,
                          ResourceBlock& resource)
{
  if (!pict || pict_length < WAD_PICT_HEADER)
    return false;
  const uint8* in = pict;
  int16 top, left, bottom, right, depth;
  unpack_be_int16(in, top);
  unpack_be_int16(in, left);
  unpack_be_int16(in, bottom);
  unpack_be_int16(in, right);
  unpack_be_int16(in, depth);
  (void)top;
  (void)left;
  if (depth != 8 && depth != 16)
    return false;
  if (depth == 8 && (!clut || clut_length != SIZEOF_wad_clut))
    return false;
  // The image starts at (0, 0): rows = bottom, width = right. Its rows must
  // be there, and its row bytes must fit the 14 bits a pixel map gives them.
  if (bottom <= 0 || right <= 0)
    return false;
  const int32 row_bytes = depth == 8 ? right : 2 * right;
  if (row_bytes > MAXIMUM_ROW_BYTES)
    return false;
  // Fits an int32: 32767 rows of at most 16383 bytes make 536821761.
  const int32 pixel_bytes = int32(bottom) * row_bytes;
  if (pixel_bytes > pict_length - WAD_PICT_HEADER)
    return false;

  // The end opcode lies on an even offset, where the decoder looks for it.
  const int32 pad = pixel_bytes & 1;
  const int32 header = depth == 8 ? PICT_HEADER_8 : PICT_HEADER_16;
  // A 3 by 3 picture at depth 8 takes 2162 + 9 + 1 + 2 = 2174 bytes, the last 2 for the end
  // opcode.
  const int32 size = header + pixel_bytes + pad + 2;
  uint8* out = static_cast<uint8*>(calloc(1, size_t(size)));
  if (!out)
    return false;

  // This field keeps the low 16 bits of the size: 640 by 480 at depth 8 takes 309364 bytes and is
  // stored as 47220.
  put16(out, uint16(size));
  memcpy(out + 2, pict, 8);
  put16(out + 10, 0x0011);
  put16(out + 12, 0x02FF);
  put16(out + 14, 0x0C00);
  put16(out + 16, 0xFFFE);
  put32(out + 20, DEFAULT_RESOLUTION);
  put32(out + 24, DEFAULT_RESOLUTION);
  memcpy(out + 28, pict, 8);
  put16(out + 40, depth == 8 ? 0x0098 : 0x009A);
  // At depth 16 the record starts four bytes later, and the four bytes skipped stay zero.
  const int32 P = depth == 8 ? 42 : 46;
  // The limit on row bytes keeps the two top bits free, so setting the highest leaves the width
  // intact: 640 becomes 0x8280.
  put16(out + P, uint16(row_bytes | 0x8000));
  memcpy(out + P + 2, pict, 8);
  put16(out + P + 12, 1); // unpacked rows
  put32(out + P + 18, DEFAULT_RESOLUTION);
  put32(out + P + 22, DEFAULT_RESOLUTION);
  put16(out + P + 26, depth == 8 ? 0 : 16);
  put16(out + P + 28, uint16(depth));
  put16(out + P + 30, depth == 8 ? 1 : 3);
  put16(out + P + 32, depth == 8 ? 8 : 5);
  uint8* p = out + P + 46;
  if (depth == 8) {
    put16(p + 6, COLOR_ENTRIES - 1);
    p += 8;
    for (int32 i = 0; i < COLOR_ENTRIES; ++i, p += 8) {
      put16(p, uint16(i));
      memcpy(p + 2, clut + WAD_CLUT_ENTRIES_OFFSET + WAD_CLUT_ENTRY * i, WAD_CLUT_ENTRY);
    }
  }
  // The bounds twice and two bytes left zero make the 18 bytes between the header and the pixels.
  memcpy(p, pict, 8);
  memcpy(p + 8, pict, 8);
  p += 18;
  memcpy(p, pict + WAD_PICT_HEADER, size_t(pixel_bytes));
  p += pixel_bytes + pad;
  put16(p, 0x00FF);
  resource.set_data(out, uint32(size));
  return true;
}
