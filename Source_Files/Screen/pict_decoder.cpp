// The PICT decoder: the opcodes of a version-2 picture are walked through a
// reader that never leaves the picture's bytes; the first pixel map or
// bitmap becomes an SDL surface.
#include "picture_resources.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "resource_manager.h"

namespace {

// Reads big-endian values from a span of bytes. A read or skip past the end
// moves nothing and marks the reader failed; a failed reader reads zeros.
class pict_reader {
public:
  pict_reader(const uint8* data, size_t length) : p(data), end(data + length) {}

  bool failed() const { return broken; }
  size_t remaining() const { return size_t(end - p); }
  const uint8* here() const { return p; }

  bool skip(size_t n)
  {
    if (broken || n > remaining()) {
      broken = true;
      return false;
    }
    p += n;
    return true;
  }
  uint8 u8()
  {
    const uint8* at = p;
    return skip(1) ? at[0] : 0;
  }
  uint16 u16()
  {
    const uint8* at = p;
    return skip(2) ? uint16((at[0] << 8) | at[1]) : 0;
  }
  int16 s16() { return int16(u16()); }
  // The next n bytes, or none when fewer are left.
  const uint8* take(size_t n)
  {
    const uint8* at = p;
    return skip(n) ? at : nullptr;
  }

private:
  const uint8* p;
  const uint8* end;
  bool broken = false;
};

// Writes of a decoded row: never past its capacity.
struct row_output {
  uint8* row;
  size_t capacity;
};

// One PackBits row of bytes: f >= 0 copies f + 1 bytes, f < 0 repeats the
// next byte 1 - f times. Runs are cut at the row's end.
void unpack_bits_row(pict_reader& packed, row_output out)
{
  size_t at = 0;
  while (!packed.failed() && packed.remaining() > 0) {
    const int flag = int8(packed.u8());
    if (flag >= 0) {
      const size_t n = size_t(flag) + 1;
      const uint8* run = packed.take(n);
      if (!run)
        return;
      const size_t fit = std::min(n, out.capacity - std::min(at, out.capacity));
      if (fit > 0)
        memcpy(out.row + at, run, fit);
      at += fit;
    } else {
      const uint8 value = packed.u8();
      if (packed.failed())
        return;
      const size_t n = size_t(1 - flag);
      const size_t fit = std::min(n, out.capacity - std::min(at, out.capacity));
      if (fit > 0)
        memset(out.row + at, value, fit);
      at += fit;
    }
  }
}

// The same with big-endian 16-bit pixels, written in the machine's order.
void unpack_bits_row_16(pict_reader& packed, row_output out)
{
  const size_t pixels = out.capacity / 2;
  uint16* row = reinterpret_cast<uint16*>(out.row);
  size_t at = 0;
  while (!packed.failed() && packed.remaining() > 0) {
    const int flag = int8(packed.u8());
    if (flag >= 0) {
      for (int i = 0; i <= flag; ++i) {
        const uint16 value = packed.u16();
        if (packed.failed())
          return;
        if (at < pixels)
          row[at++] = value;
      }
    } else {
      const uint16 value = packed.u16();
      if (packed.failed())
        return;
      for (int i = 0; i < 1 - flag && at < pixels; ++i)
        row[at++] = value;
    }
  }
}

// The bytes of one packed row: its length in one byte up to 250 row bytes,
// in two beyond. None when the data ends first.
bool packed_row(pict_reader& in, uint16 row_bytes, pict_reader& row)
{
  const size_t length = row_bytes > 250 ? in.u16() : in.u8();
  const uint8* bytes = in.take(length);
  if (!bytes)
    return false;
  row = pict_reader(bytes, length);
  return true;
}

void swap_row_to_machine_order(uint8* row, size_t bytes, int pixel_size)
{
  if (pixel_size == 16) {
    for (size_t i = 0; i + 1 < bytes; i += 2) {
      const uint16 v = uint16((row[i] << 8) | row[i + 1]);
      memcpy(row + i, &v, 2);
    }
  } else if (pixel_size == 32) {
    for (size_t i = 0; i + 3 < bytes; i += 4) {
      const uint32 v = (uint32(row[i]) << 24) | (uint32(row[i + 1]) << 16) | (uint32(row[i + 2]) << 8) | row[i + 3];
      memcpy(row + i, &v, 4);
    }
  }
}

// Red, green and blue planes of a row's first three quarters into 32-bit
// pixels.
void interleave_planes(const std::vector<uint8>& planes, uint8* row, int width, size_t pitch)
{
  const size_t quarter = planes.size() / 4;
  const size_t pixels = std::min({size_t(width), quarter, pitch / 4});
  uint32* out = reinterpret_cast<uint32*>(row);
  for (size_t x = 0; x < pixels; ++x)
    out[x] = (uint32(planes[x]) << 16) | (uint32(planes[x + quarter]) << 8) | planes[x + 2 * quarter];
}

// Pixels of 1, 2 or 4 bits into one byte each, high bits first.
void expand_row(const uint8* packed, size_t row_bytes, int pixel_size, uint8* row, size_t pitch)
{
  const size_t per_byte = size_t(8 / pixel_size);
  const size_t n = std::min(row_bytes, pitch / per_byte);
  const uint8 mask = uint8((1 << pixel_size) - 1);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < per_byte; ++j)
      row[i * per_byte + j] = uint8((packed[i] >> (8 - pixel_size * (j + 1))) & mask);
}

// No larger surface is made from a picture, so that a damaged size cannot
// ask for more memory than a real picture would.
const size_t MAXIMUM_PICTURE_BYTES = size_t(64) << 20;
const size_t MAXIMUM_SURFACE_PITCH = 0xFFFC;

// The pixel data after one of the four pixel opcodes; none when it stops.
SDL_Surface* decode_pixel_data(pict_reader& in, uint16 opcode)
{
  const uint8* start = in.here();
  const bool direct = opcode == 0x009A || opcode == 0x009B;
  const bool region = opcode == 0x0099 || opcode == 0x009B;
  if (direct)
    in.skip(4);
  uint16 row_bytes = in.u16();
  const bool pixel_map = row_bytes & 0x8000;
  row_bytes &= 0x3FFF;
  const int16 top = in.s16(), left = in.s16(), bottom = in.s16(), right = in.s16();
  const int width = int16(right - left), height = int16(bottom - top);
  int packing = 0, pixel_size = 1;
  if (pixel_map) {
    in.skip(2);
    packing = in.u16();
    in.skip(14);
    pixel_size = in.u16();
    in.skip(16);
  }
  if (in.failed())
    return nullptr;

  int depth;
  uint32 red = 0, green = 0, blue = 0;
  switch (pixel_size) {
  case 1:
  case 2:
  case 4:
  case 8:
    depth = 8;
    break;
  case 16:
    depth = 16;
    red = 0x7C00, green = 0x03E0, blue = 0x001F;
    break;
  case 32:
    depth = 32;
    red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
    break;
  default:
    fprintf(stderr, "Unsupported PICT depth %d\n", pixel_size);
    return nullptr;
  }
  if (pixel_size == 16 && packing == 4) {
    fprintf(stderr, "Unimplemented packing type %d (depth %d) in PICT resource\n", packing, pixel_size);
    return nullptr;
  }
  // Every row takes at least one byte of the data, and a surface's row
  // must fit its 16-bit pitch.
  if (width <= 0 || height <= 0 || size_t(height) > in.remaining() ||
      size_t(width) * size_t(depth / 8) > MAXIMUM_SURFACE_PITCH ||
      size_t(width) * size_t(height) * size_t(depth / 8) > MAXIMUM_PICTURE_BYTES) {
    fprintf(stderr, "Bad PICT bounds %dx%d\n", width, height);
    return nullptr;
  }

  SDL_Color palette[256];
  memset(palette, 0, sizeof(palette));
  if (!direct && pixel_map) {
    in.skip(4);
    const uint16 flags = in.u16();
    const uint32 entries = uint32(in.u16()) + 1;
    for (uint32 i = 0; i < entries && !in.failed(); ++i) {
      const uint16 value = in.u16();
      const uint8 r = uint8(in.u16() >> 8), g = uint8(in.u16() >> 8), b = uint8(in.u16() >> 8);
      SDL_Color& c = palette[(flags & 0x8000) ? (i & 0xFF) : (value & 0xFF)];
      c.r = r, c.g = g, c.b = b;
    }
  }
  in.skip(18);
  if (region) {
    const uint16 size = in.u16();
    if (size < 2)
      return nullptr;
    in.skip(size - 2);
  }
  if (in.failed())
    return nullptr;

  SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, depth, red, green, blue, 0);
  if (!s)
    return nullptr;
  if (depth == 8)
    SDL_SetColors(s, palette, 0, 256);
  // Rows the data does not reach stay black.
  memset(s->pixels, 0, size_t(s->h) * s->pitch);

  const bool expand = pixel_size < 8;
  std::vector<uint8> scratch;
  if (expand)
    scratch.resize(size_t(height) * row_bytes);
  const bool unpacked = row_bytes < 8 || packing == 1;
  const bool planes = pixel_size == 32 && (packing == 0 || packing == 4);
  const bool packed_16 = pixel_size > 8 && (packing == 3 || (packing == 0 && pixel_size == 16));
  if (!unpacked && pixel_size > 8 && !planes && !packed_16) {
    fprintf(stderr, "Unimplemented packing type %d (depth %d) in PICT resource\n", packing, pixel_size);
    SDL_FreeSurface(s);
    return nullptr;
  }

  std::vector<uint8> plane_row(planes ? row_bytes : 0);
  uint8* const pixels = static_cast<uint8*>(s->pixels);
  for (int y = 0; y < height && !in.failed(); ++y) {
    const row_output out = expand ? row_output{scratch.data() + size_t(y) * row_bytes, row_bytes}
                                  : row_output{pixels + size_t(y) * s->pitch, size_t(s->pitch)};
    if (unpacked) {
      const uint8* row = in.take(row_bytes);
      if (!row)
        break;
      const size_t n = std::min<size_t>(out.capacity, row_bytes);
      if (n > 0)
        memcpy(out.row, row, n);
      if (pixel_size > 8)
        swap_row_to_machine_order(out.row, n, pixel_size);
      continue;
    }
    pict_reader row(nullptr, 0);
    if (!packed_row(in, row_bytes, row))
      break;
    if (planes) {
      std::fill(plane_row.begin(), plane_row.end(), 0);
      unpack_bits_row(row, {plane_row.data(), plane_row.size()});
      interleave_planes(plane_row, out.row, width, out.capacity);
    } else if (packed_16) {
      unpack_bits_row_16(row, out);
    } else {
      unpack_bits_row(row, out);
    }
  }
  if (expand)
    for (int y = 0; y < height; ++y)
      expand_row(scratch.data() + size_t(y) * row_bytes, row_bytes, pixel_size, pixels + size_t(y) * s->pitch,
                 size_t(s->pitch));

  if ((in.here() - start) & 1)
    in.skip(1);
  return s;
}

} // namespace

SDL_Surface* picture_resource_to_surface(ResourceBlock& picture)
{
  if (!picture.is_loaded() || picture.get_length() == 0)
    return nullptr;
  pict_reader in(static_cast<const uint8*>(picture.get_pointer()), picture.get_length());
  in.skip(6);
  in.u16();
  in.u16();

  SDL_Surface* result = nullptr;
  bool done = false;
  while (!done && !in.failed()) {
    const uint16 opcode = in.u16();
    if (in.failed())
      break;
    switch (opcode) {
    case 0x0000:
    case 0x0011:
    case 0x001C:
    case 0x001E:
    case 0x0038:
    case 0x0039:
    case 0x003A:
    case 0x003B:
    case 0x003C:
    case 0x02FF:
      break;
    case 0x0001: {
      uint16 size = in.u16();
      if (size & 1)
        ++size;
      if (size < 2)
        done = true;
      else
        in.skip(size - 2u);
      break;
    }
    case 0x0002:
    case 0x0009:
    case 0x000A:
    case 0x0010:
    case 0x0020:
    case 0x0030:
    case 0x0031:
    case 0x0032:
    case 0x0033:
    case 0x0034:
      in.skip(8);
      break;
    case 0x0003:
    case 0x0004:
    case 0x0005:
    case 0x0008:
    case 0x000D:
    case 0x0015:
    case 0x0016:
    case 0x0023:
    case 0x00A0:
      in.skip(2);
      break;
    case 0x0006:
    case 0x0007:
    case 0x000B:
    case 0x000C:
    case 0x000E:
    case 0x000F:
    case 0x0021:
      in.skip(4);
      break;
    case 0x001A:
    case 0x001B:
    case 0x001D:
    case 0x001F:
    case 0x0022:
      in.skip(6);
      break;
    case 0x0098:
    case 0x0099:
    case 0x009A:
    case 0x009B: {
      SDL_Surface* s = decode_pixel_data(in, opcode);
      if (!s)
        done = true;
      else if (!result)
        result = s;
      else
        SDL_FreeSurface(s);
      break;
    }
    case 0x00A1: {
      in.skip(2);
      const uint16 length = in.u16();
      in.skip(size_t(length) + (length & 1));
      break;
    }
    case 0x00FF:
      done = true;
      break;
    case 0x0C00:
      in.skip(24);
      break;
    default:
      if (opcode >= 0x8000 && opcode <= 0x80FF) {
      } else if (opcode >= 0x0300 && opcode <= 0x7FFF) {
        in.skip(size_t(opcode >> 8) * 2);
      } else {
        fprintf(stderr, "Unimplemented opcode %04x in PICT resource\n", opcode);
        done = true;
      }
    }
  }
  return result;
}
