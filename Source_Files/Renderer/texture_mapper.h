// The software texture mapper's inner loops: rows of floors, ceilings and
// landscapes, columns of walls and sprites, at 8, 16 and 32 bits per pixel.
// The callers in Rasterizer_SW.cpp have checked every address these loops
// form: the loops themselves only look up, shade, step and store.
#ifndef CORVANE_TEXTURE_MAPPER_H
#define CORVANE_TEXTURE_MAPPER_H

#include "cstypes.h"

// Where the rows of the world surface lie: every row holds width pixels of
// bit_depth bits, aligned for their size.
struct mapper_surface {
  uint8* pixels;
  const uint32* row_offsets;
  int16 width, height;
  int16 bit_depth; // 8, 16 or 32
  // The bytes from each row to the next when every row lies that far past
  // the one before it, else 0: columns then step a pointer down the rows.
  int32 pitch = 0;
  uint8* row(int32 y) const { return pixels + row_offsets[y]; }
};

// The channels of the world surface's pixels: 8-bit component =
// ((pixel & mask) >> shift) << loss; red, green, blue.
struct pixel_channels {
  uint32 mask[3];
  uint8 shift[3];
  uint8 loss[3];
};

// One screen row of a floor, ceiling or landscape.
struct mapper_row {
  uint32 u, v;   // texture coordinates at the row's left end
  uint32 du, dv; // steps per pixel
  const uint8* shading_table;
  const uint8* texels; // landscapes: the texture column the row shows
};

// Rows first_row .. first_row + row_count - 1, each drawn from left[y] up to
// (not including) right[y]; rows[] is indexed from first_row.
struct mapper_rows {
  int16 first_row, row_count;
  const int16* left;
  const int16* right;
  const mapper_row* rows;
};

// One screen column of a wall or sprite.
struct mapper_column {
  const uint8* shading_table;
  const uint8* texels; // the first texel of the texture column
  uint32 v, dv;        // texel row = v >> downshift
};

// Columns first_column .. first_column + column_count - 1, each drawn from
// top[x] down to (not including) bottom[x]; the tables and columns[] are
// indexed from first_column.
struct mapper_columns {
  int16 downshift; // 25 for walls, 16 for sprites
  int16 first_column, column_count;
  const int16* top;
  const int16* bottom;
  mapper_column* columns; // v may advance as the columns are drawn
};

// Floors and ceilings: a 128x128 texture, texel (v >> 25) * 128 + (u >> 25).
void map_texture_rows(const mapper_surface& surface, const mapper_rows& rows, const uint8* texture);
// Landscapes: texel (u >> texel_shift) of each row's column; a shift of 32
// takes texel 0 everywhere.
void map_landscape_rows(const mapper_surface& surface, const mapper_rows& rows, int16 texel_shift);
// Walls and sprites; transparent: texel 0 leaves its pixel alone.
void map_texture_columns(const mapper_surface& surface, const mapper_columns& columns, bool transparent);
// Sprites tinted by tint block t of the tint tables (texel 0 transparent).
void map_tinted_columns(const mapper_surface& surface, const mapper_columns& columns, const uint8* tint_tables,
                        int16 tint, const pixel_channels& channels);
// Sprites as static: the noise state, stepped for every non-zero texel, is
// written where it is at least the threshold.  Returns the state after.
uint16 map_static_columns(const mapper_surface& surface, const mapper_columns& columns, uint16 threshold,
                          uint16 state);

// One step of the static noise.
inline uint16 next_static_noise(uint16 state)
{
  return uint16((state >> 1) ^ ((state & 1) ? 0xB400 : 0));
}

#endif
