// The inner loops of the software texture mapper, one template per loop over
// the pixel type of the world surface.
#include "texture_mapper.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render_counters.h"
namespace {

// Pixels and shading entries are aligned for their size (the callers check);
// the copies below compile to single loads and stores.
template <typename T>
inline T load_entry(const uint8* table, uint32 index)
{
  const uint8* aligned = static_cast<const uint8*>(__builtin_assume_aligned(table, sizeof(T)));
  T value;
  std::memcpy(&value, aligned + size_t(index) * sizeof(T), sizeof(T));
  return value;
}

template <typename T>
inline void store_pixel(uint8* row, int32 x, T value)
{
  uint8* aligned = static_cast<uint8*>(__builtin_assume_aligned(row, sizeof(T)));
  std::memcpy(aligned + size_t(x) * sizeof(T), &value, sizeof(T));
}

template <typename T>
inline T load_pixel(const uint8* row, int32 x)
{
  return load_entry<T>(row, uint32(x));
}

// ---- Rows ----

// Draws count pixels, from out up to end: the odd ones, then four a turn.
// pixel() draws one and moves out on.
template <typename Pixel>
inline void four_a_turn(uint8* const& out, const uint8* end, int32 count, const Pixel& pixel)
{
  for (int32 n = count & 3; n; --n)
    pixel();
  while (out != end) {
    pixel();
    pixel();
    pixel();
    pixel();
  }
}

#if defined(__arm__) && !defined(__thumb__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define CORVANE_FLOOR_ROW_ASSEMBLY 1
// The 16-bit floor row on ARM: the compiler spills the eleven values the row
// needs, so the loop is written out.  Thirty-two pixels a turn, each pair of
// them one word, four words a store: seven instructions a pixel for the
// texel and its shade, and less than one for the pairing, the stores and the
// turn together.  An odd first pixel aligns the words; the last 31 at most go
// sixteen, eight, four, two and one at a time.
static_assert(sizeof(void*) == 4 && offsetof(mapper_row, shading_table) == 16, "the assembly's offsets");
extern "C" void corvane_floor_row16(uint8* out, int32 count, const mapper_row* row, const uint8* texture);
asm(R"(
	.text
	.arm
	.align	2
	.hidden	corvane_floor_row16
	.global	corvane_floor_row16
	.type	corvane_floor_row16, %function
@ r0 the first pixel (halfword aligned), r1 the pixels (at least one), r2
@ the row, r3 the texture.  r2 texture, r3 shade, r4 u, r5 v, r6 du, r7 dv,
@ r8-r11 the words of a store, ip and lr the texels.
	.macro	corvane_floor_pair word
	mov	ip, r5, lsr #25
	add	ip, r2, ip, lsl #7
	ldrb	ip, [ip, r4, lsr #25]
	add	r4, r4, r6
	add	r5, r5, r7
	mov	lr, r5, lsr #25
	add	lr, r2, lr, lsl #7
	ldrb	lr, [lr, r4, lsr #25]
	add	r4, r4, r6
	add	r5, r5, r7
	mov	ip, ip, lsl #1
	ldrh	\word, [r3, ip]
	mov	lr, lr, lsl #1
	ldrh	lr, [r3, lr]
	orr	\word, \word, lr, lsl #16
	.endm
	.macro	corvane_floor_one
	mov	ip, r5, lsr #25
	add	ip, r2, ip, lsl #7
	ldrb	ip, [ip, r4, lsr #25]
	add	r4, r4, r6
	add	r5, r5, r7
	mov	ip, ip, lsl #1
	ldrh	ip, [r3, ip]
	strh	ip, [r0], #2
	.endm
corvane_floor_row16:
	push	{r4, r5, r6, r7, r8, r9, r10, r11, lr}
	ldm	r2, {r4, r5, r6, r7, r8}
	mov	r2, r3
	mov	r3, r8
	tst	r0, #2
	beq	1f
	corvane_floor_one
	sub	r1, r1, #1
1:
	subs	r1, r1, #32
	bmi	3f
2:
	corvane_floor_pair r8
	corvane_floor_pair r9
	corvane_floor_pair r10
	corvane_floor_pair r11
	stmia	r0!, {r8, r9, r10, r11}
	corvane_floor_pair r8
	corvane_floor_pair r9
	corvane_floor_pair r10
	corvane_floor_pair r11
	stmia	r0!, {r8, r9, r10, r11}
	corvane_floor_pair r8
	corvane_floor_pair r9
	corvane_floor_pair r10
	corvane_floor_pair r11
	stmia	r0!, {r8, r9, r10, r11}
	corvane_floor_pair r8
	corvane_floor_pair r9
	corvane_floor_pair r10
	corvane_floor_pair r11
	stmia	r0!, {r8, r9, r10, r11}
	subs	r1, r1, #32
	bpl	2b
3:
	tst	r1, #16
	beq	8f
	corvane_floor_pair r8
	corvane_floor_pair r9
	corvane_floor_pair r10
	corvane_floor_pair r11
	stmia	r0!, {r8, r9, r10, r11}
	corvane_floor_pair r8
	corvane_floor_pair r9
	corvane_floor_pair r10
	corvane_floor_pair r11
	stmia	r0!, {r8, r9, r10, r11}
8:
	tst	r1, #8
	beq	4f
	corvane_floor_pair r8
	corvane_floor_pair r9
	corvane_floor_pair r10
	corvane_floor_pair r11
	stmia	r0!, {r8, r9, r10, r11}
4:
	tst	r1, #4
	beq	5f
	corvane_floor_pair r8
	corvane_floor_pair r9
	stmia	r0!, {r8, r9}
5:
	tst	r1, #2
	beq	6f
	corvane_floor_pair r8
	str	r8, [r0], #4
6:
	tst	r1, #1
	beq	7f
	corvane_floor_one
7:
	pop	{r4, r5, r6, r7, r8, r9, r10, r11, lr}
	bx	lr
	.size	corvane_floor_row16, .-corvane_floor_row16
	.purgem	corvane_floor_pair
	.purgem	corvane_floor_one
)");

// The 32-bit and 8-bit rows likewise: six instructions a pixel for the texel
// and its shade; 32-bit pixels are stored four words at a time, 8-bit ones
// four to a word after as many single ones as align the words.
extern "C" void corvane_floor_row32(uint8* out, int32 count, const mapper_row* row, const uint8* texture);
extern "C" void corvane_floor_row8(uint8* out, int32 count, const mapper_row* row, const uint8* texture);
asm(R"(
	.text
	.arm
	.align	2
@ As the 16-bit row: r0 the first pixel, r1 the pixels (at least one), r2
@ the row, r3 the texture; then r2 texture, r3 shade, r4 u, r5 v, r6 du,
@ r7 dv, r8-r11 the words of a store, ip and lr the texels.
	.macro	corvane_floor_texel to
	mov	\to, r5, lsr #25
	add	\to, r2, \to, lsl #7
	ldrb	\to, [\to, r4, lsr #25]
	add	r4, r4, r6
	add	r5, r5, r7
	.endm
	.macro	corvane_floor_pixel32 word
	corvane_floor_texel ip
	ldr	\word, [r3, ip, lsl #2]
	.endm
	.macro	corvane_floor_four32
	corvane_floor_pixel32 r8
	corvane_floor_pixel32 r9
	corvane_floor_pixel32 r10
	corvane_floor_pixel32 r11
	stmia	r0!, {r8, r9, r10, r11}
	.endm
	.macro	corvane_floor_pixel8 byte
	corvane_floor_texel ip
	ldrb	\byte, [r3, ip]
	.endm
	.macro	corvane_floor_word8 word
	corvane_floor_pixel8 \word
	corvane_floor_pixel8 lr
	orr	\word, \word, lr, lsl #8
	corvane_floor_pixel8 lr
	orr	\word, \word, lr, lsl #16
	corvane_floor_pixel8 lr
	orr	\word, \word, lr, lsl #24
	.endm
	.macro	corvane_floor_one8
	corvane_floor_pixel8 ip
	strb	ip, [r0], #1
	.endm

	.hidden	corvane_floor_row32
	.global	corvane_floor_row32
	.type	corvane_floor_row32, %function
corvane_floor_row32:
	push	{r4, r5, r6, r7, r8, r9, r10, r11, lr}
	ldm	r2, {r4, r5, r6, r7, r8}
	mov	r2, r3
	mov	r3, r8
	subs	r1, r1, #16
	bmi	2f
1:
	corvane_floor_four32
	corvane_floor_four32
	corvane_floor_four32
	corvane_floor_four32
	subs	r1, r1, #16
	bpl	1b
2:
	tst	r1, #8
	beq	3f
	corvane_floor_four32
	corvane_floor_four32
3:
	tst	r1, #4
	beq	4f
	corvane_floor_four32
4:
	tst	r1, #2
	beq	5f
	corvane_floor_pixel32 r8
	corvane_floor_pixel32 r9
	stmia	r0!, {r8, r9}
5:
	tst	r1, #1
	beq	6f
	corvane_floor_pixel32 r8
	str	r8, [r0]
6:
	pop	{r4, r5, r6, r7, r8, r9, r10, r11, lr}
	bx	lr
	.size	corvane_floor_row32, .-corvane_floor_row32

	.hidden	corvane_floor_row8
	.global	corvane_floor_row8
	.type	corvane_floor_row8, %function
corvane_floor_row8:
	push	{r4, r5, r6, r7, r8, r9, r10, r11, lr}
	ldm	r2, {r4, r5, r6, r7, r8}
	mov	r2, r3
	mov	r3, r8
1:
	tst	r0, #3
	beq	2f
	corvane_floor_one8
	subs	r1, r1, #1
	bne	1b
	b	7f
2:
	subs	r1, r1, #16
	bmi	4f
3:
	corvane_floor_word8 r8
	corvane_floor_word8 r9
	corvane_floor_word8 r10
	corvane_floor_word8 r11
	stmia	r0!, {r8, r9, r10, r11}
	subs	r1, r1, #16
	bpl	3b
4:
	tst	r1, #8
	beq	5f
	corvane_floor_word8 r8
	corvane_floor_word8 r9
	stmia	r0!, {r8, r9}
5:
	tst	r1, #4
	beq	6f
	corvane_floor_word8 r8
	str	r8, [r0], #4
6:
	ands	r1, r1, #3
	beq	7f
8:
	corvane_floor_one8
	subs	r1, r1, #1
	bne	8b
7:
	pop	{r4, r5, r6, r7, r8, r9, r10, r11, lr}
	bx	lr
	.size	corvane_floor_row8, .-corvane_floor_row8
	.purgem	corvane_floor_texel
	.purgem	corvane_floor_pixel32
	.purgem	corvane_floor_four32
	.purgem	corvane_floor_pixel8
	.purgem	corvane_floor_word8
	.purgem	corvane_floor_one8
)");
#endif

template <typename T>
void texture_rows(const mapper_surface& s, const mapper_rows& r, const uint8* texture)
{
  for (int32 k = 0; k < r.row_count; ++k) {
    const int32 y = r.first_row + k;
    const int32 x0 = r.left[y], x1 = r.right[y];
    if (x1 <= x0)
      continue;
    RENDER_COUNT(floor_pixels, x1 - x0);
    const mapper_row& row = r.rows[k];
    uint32 u = row.u, v = row.v;
    const uint32 du = row.du, dv = row.dv;
    const uint8* shade = row.shading_table;
    uint8* out = s.row(y) + size_t(x0) * sizeof(T);
    int32 count = x1 - x0;
    // The texture line's address, then the texel off it by u: a shifted
    // register offset on ARM.
    const auto pixel = [&] {
      const uint8* line = texture + ((v >> 25) << 7);
      store_pixel<T>(out, 0, load_entry<T>(shade, line[u >> 25]));
      out += sizeof(T);
      u += du;
      v += dv;
    };
#ifdef CORVANE_FLOOR_ROW_ASSEMBLY
    (sizeof(T) == 1 ? corvane_floor_row8 : sizeof(T) == 2 ? corvane_floor_row16 : corvane_floor_row32)(
        out, count, &row, texture);
    continue;
#endif
    four_a_turn(out, out + size_t(count) * sizeof(T), count, pixel);
  }
}

template <typename T>
void landscape_rows(const mapper_surface& s, const mapper_rows& r, int16 texel_shift)
{
  for (int32 k = 0; k < r.row_count; ++k) {
    const int32 y = r.first_row + k;
    const int32 x0 = r.left[y], x1 = r.right[y];
    if (x1 <= x0)
      continue;
    RENDER_COUNT(landscape_pixels, x1 - x0);
    const mapper_row& row = r.rows[k];
    uint32 u = row.u;
    const uint32 du = row.du;
    const uint8* texels = row.texels;
    const uint8* shade = row.shading_table;
    uint8* out = s.row(y) + size_t(x0) * sizeof(T);
    uint8* const end = out + size_t(x1 - x0) * sizeof(T);
    if (texel_shift >= 32) {
      const T value = load_entry<T>(shade, texels[0]);
      for (; out != end; out += sizeof(T))
        store_pixel<T>(out, 0, value);
      continue;
    }
    const auto pixel = [&] {
      store_pixel<T>(out, 0, load_entry<T>(shade, texels[u >> texel_shift]));
      out += sizeof(T);
      u += du;
    };
    four_a_turn(out, end, x1 - x0, pixel);
  }
}

// ---- Columns ----

// Draws the columns four at a time where four adjacent columns starting at a
// multiple of 4 overlap: each alone down to the lowest of their tops, then the
// four together row by row down to the highest of their bottoms, then each
// alone to its own bottom.  Elsewhere one column at a time.
template <typename Op>
void walk_columns(const mapper_surface& s, const mapper_columns& c, Op& op)
{
  const int32 end = int32(c.first_column) + c.column_count;
  int32 x = c.first_column;
  while (x < end) {
    const int32 i = x - c.first_column;
    if (end - x >= 4 && (x & 3) == 0) {
      const int32 lowest_top = std::max(std::max(c.top[i], c.top[i + 1]), std::max(c.top[i + 2], c.top[i + 3]));
      const int32 highest_bottom =
          std::min(std::min(c.bottom[i], c.bottom[i + 1]), std::min(c.bottom[i + 2], c.bottom[i + 3]));
      if (lowest_top < highest_bottom) {
        for (int32 k = 0; k < 4; ++k)
          op.column(s, x + k, c.columns[i + k], c.top[i + k], lowest_top);
        for (int32 y = lowest_top; y < highest_bottom; ++y) {
          uint8* row = s.row(y);
          op.pixel(row, x, c.columns[i]);
          op.pixel(row, x + 1, c.columns[i + 1]);
          op.pixel(row, x + 2, c.columns[i + 2]);
          op.pixel(row, x + 3, c.columns[i + 3]);
        }
        for (int32 k = 0; k < 4; ++k)
          op.column(s, x + k, c.columns[i + k], highest_bottom, c.bottom[i + k]);
      } else {
        for (int32 k = 0; k < 4; ++k)
          op.column(s, x + k, c.columns[i + k], c.top[i + k], c.bottom[i + k]);
      }
      x += 4;
    } else {
      op.column(s, x, c.columns[i], c.top[i], c.bottom[i]);
      ++x;
    }
  }
}

// Walls and sprites on a surface whose rows lie a pitch apart: one column at
// a time, all its values in registers, a pointer stepping down the rows.
// Each pixel of a column depends only on its row, so the order in which the
// columns are drawn does not matter.  Returns the pixels written.
template <typename T, int downshift, bool transparent>
uint32 column_run(uint8* out, int32 pitch, int32 n, const uint8* texels, const uint8* shade, uint32 v, uint32 dv)
{
  uint32 written = 0;
  const auto pixel = [&] {
    const uint8 texel = texels[v >> downshift];
    v += dv;
    if (!transparent || texel) {
      store_pixel<T>(out, 0, load_entry<T>(shade, texel));
#ifdef CORVANE_RENDER_COUNTERS
      ++written;
#endif
    }
    out += pitch;
  };
  // Two pixels a turn after an odd one.
  if (n & 1)
    pixel();
  for (n >>= 1; n; --n) {
    pixel();
    pixel();
  }
  return written;
}

template <typename T, int downshift, bool transparent>
uint32 pitched_columns(const mapper_surface& s, const mapper_columns& c)
{
  uint32 written = 0;
  uint8* column = s.pixels + size_t(c.first_column) * sizeof(T);
  for (int32 i = 0; i < c.column_count; ++i, column += sizeof(T)) {
    const int32 y0 = c.top[i], y1 = c.bottom[i];
    if (y1 <= y0)
      continue;
    const mapper_column& col = c.columns[i];
    written += column_run<T, downshift, transparent>(column + s.row_offsets[y0], s.pitch, y1 - y0, col.texels,
                                                     col.shading_table, col.v, col.dv);
  }
  return written;
}

template <typename T>
uint32 pitched_columns_at(const mapper_surface& s, const mapper_columns& c, bool transparent)
{
  if (c.downshift == 25)
    return transparent ? pitched_columns<T, 25, true>(s, c) : pitched_columns<T, 25, false>(s, c);
  return transparent ? pitched_columns<T, 16, true>(s, c) : pitched_columns<T, 16, false>(s, c);
}

// The per-pixel work of one column loop, and its walk down one column.
template <typename Derived>
struct column_op {
  int16 downshift;
#ifdef CORVANE_RENDER_COUNTERS
  uint64 written = 0;
  void wrote() { ++written; }
#else
  void wrote() {}
#endif
  void column(const mapper_surface& s, int32 x, mapper_column& col, int32 y0, int32 y1)
  {
    for (int32 y = y0; y < y1; ++y)
      static_cast<Derived*>(this)->pixel(s.row(y), x, col);
  }
  uint8 next_texel(mapper_column& col)
  {
    const uint8 texel = col.texels[col.v >> downshift];
    col.v += col.dv;
    return texel;
  }
};

template <typename T>
struct opaque_op : column_op<opaque_op<T>> {
  void pixel(uint8* row, int32 x, mapper_column& col)
  {
    store_pixel<T>(row, x, load_entry<T>(col.shading_table, this->next_texel(col)));
    this->wrote();
  }
};

template <typename T>
struct transparent_op : column_op<transparent_op<T>> {
  void pixel(uint8* row, int32 x, mapper_column& col)
  {
    const uint8 texel = this->next_texel(col);
    if (texel) {
      store_pixel<T>(row, x, load_entry<T>(col.shading_table, texel));
      this->wrote();
    }
  }
};

template <typename T>
T tinted_pixel(T old, const uint8* block, const pixel_channels& ch);

template <>
uint8 tinted_pixel<uint8>(uint8 old, const uint8* block, const pixel_channels&)
{
  return block[old];
}

// 16 bits: three runs of 32 entries (red, green, blue) indexed by the top five
// bits of each 8-bit component.
template <>
uint16 tinted_pixel<uint16>(uint16 old, const uint8* block, const pixel_channels& ch)
{
  uint32 result = 0;
  for (int k = 0; k < 3; ++k) {
    const uint32 component = ((old & ch.mask[k]) >> ch.shift[k]) << ch.loss[k];
    result |= load_entry<uint16>(block, uint32(32 * k) + ((component >> 3) & 31));
  }
  return uint16(result);
}

// 32 bits: three runs of 256 entries indexed by the 8-bit components.
template <>
uint32 tinted_pixel<uint32>(uint32 old, const uint8* block, const pixel_channels& ch)
{
  uint32 result = 0;
  for (int k = 0; k < 3; ++k) {
    const uint32 component = ((old & ch.mask[k]) >> ch.shift[k]) << ch.loss[k];
    result |= load_entry<uint32>(block, uint32(256 * k) + (component & 255));
  }
  return result;
}

template <typename T>
struct tint_op : column_op<tint_op<T>> {
  const uint8* block;
  const pixel_channels* channels;
  void pixel(uint8* row, int32 x, mapper_column& col)
  {
    if (this->next_texel(col)) {
      store_pixel<T>(row, x, tinted_pixel<T>(load_pixel<T>(row, x), block, *channels));
      this->wrote();
    }
  }
};

template <typename T>
T static_pixel(uint16 state);
template <>
uint8 static_pixel<uint8>(uint16 state)
{
  return uint8(state);
}
template <>
uint16 static_pixel<uint16>(uint16 state)
{
  return state;
}
template <>
uint32 static_pixel<uint32>(uint16 state)
{
  return uint32(state) ^ (uint32(state) << 8);
}

template <typename T>
struct static_op : column_op<static_op<T>> {
  uint16 threshold;
  uint16 state;
  void pixel(uint8* row, int32 x, mapper_column& col)
  {
    if (this->next_texel(col)) {
      if (state >= threshold) {
        store_pixel<T>(row, x, static_pixel<T>(state));
        this->wrote();
      }
      state = next_static_noise(state);
    }
  }
};

// The tint block of tint index t: t x 256 entries at 8 bits, t x 384 bytes at
// 16, t x 24576 bytes at 32.
const uint8* tint_block(const uint8* tables, int16 bit_depth, int16 tint)
{
  switch (bit_depth) {
    case 8:
      return tables + size_t(tint) * 256;
    case 16:
      return tables + size_t(tint) * 384;
    default:
      return tables + size_t(tint) * 24576;
  }
}

} // namespace

void map_texture_rows(const mapper_surface& surface, const mapper_rows& rows, const uint8* texture)
{
  switch (surface.bit_depth) {
    case 8:
      texture_rows<uint8>(surface, rows, texture);
      break;
    case 16:
      texture_rows<uint16>(surface, rows, texture);
      break;
    case 32:
      texture_rows<uint32>(surface, rows, texture);
      break;
  }
}

void map_landscape_rows(const mapper_surface& surface, const mapper_rows& rows, int16 texel_shift)
{
  switch (surface.bit_depth) {
    case 8:
      landscape_rows<uint8>(surface, rows, texel_shift);
      break;
    case 16:
      landscape_rows<uint16>(surface, rows, texel_shift);
      break;
    case 32:
      landscape_rows<uint32>(surface, rows, texel_shift);
      break;
  }
}

namespace {
// Builds the loop's op for the surface's depth, lets setup fill it, walks the
// columns and hands the op to finish.
template <template <typename> class Op, typename Setup, typename Finish>
void walk_at_depth(const mapper_surface& surface, const mapper_columns& columns, Setup setup, Finish finish)
{
  auto run = [&](auto op) {
    op.downshift = columns.downshift;
    setup(op);
    walk_columns(surface, columns, op);
#ifdef CORVANE_RENDER_COUNTERS
    // Walls are mapped at 25 bits of v, sprites at 16.
    (columns.downshift == 25 ? render_counters_now.wall_pixels : render_counters_now.sprite_pixels) += op.written;
#endif
    finish(op);
  };
  switch (surface.bit_depth) {
    case 8:
      run(Op<uint8>{});
      break;
    case 16:
      run(Op<uint16>{});
      break;
    case 32:
      run(Op<uint32>{});
      break;
  }
}

auto nothing = [](auto&) {};
} // namespace

void map_texture_columns(const mapper_surface& surface, const mapper_columns& columns, bool transparent)
{
  if (surface.pitch > 0 && (columns.downshift == 25 || columns.downshift == 16)) {
    uint32 written = 0;
    switch (surface.bit_depth) {
      case 8:
        written = pitched_columns_at<uint8>(surface, columns, transparent);
        break;
      case 16:
        written = pitched_columns_at<uint16>(surface, columns, transparent);
        break;
      case 32:
        written = pitched_columns_at<uint32>(surface, columns, transparent);
        break;
    }
#ifdef CORVANE_RENDER_COUNTERS
    (columns.downshift == 25 ? render_counters_now.wall_pixels : render_counters_now.sprite_pixels) += written;
#else
    (void)written;
#endif
    return;
  }
  if (transparent)
    walk_at_depth<transparent_op>(surface, columns, nothing, nothing);
  else
    walk_at_depth<opaque_op>(surface, columns, nothing, nothing);
}

void map_tinted_columns(const mapper_surface& surface, const mapper_columns& columns, const uint8* tint_tables,
                        int16 tint, const pixel_channels& channels)
{
  const uint8* block = tint_block(tint_tables, surface.bit_depth, tint);
  walk_at_depth<tint_op>(
      surface, columns,
      [&](auto& op) {
        op.block = block;
        op.channels = &channels;
      },
      nothing);
}

uint16 map_static_columns(const mapper_surface& surface, const mapper_columns& columns, uint16 threshold,
                          uint16 state)
{
  uint16 after = state;
  walk_at_depth<static_op>(
      surface, columns,
      [&](auto& op) {
        op.threshold = threshold;
        op.state = state;
      },
      [&](auto& op) { after = op.state; });
  return after;
}
