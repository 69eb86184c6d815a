// Colour tables and their building from stored colour lookup tables.
#ifndef CORVANE_CSCLUTS_H
#define CORVANE_CSCLUTS_H

#include "cstypes.h"

class ResourceBlock;

const int MAXIMUM_COLORS_PER_TABLE = 256;

struct rgb_entry {
  uint16 red;
  uint16 green;
  uint16 blue;
  uint16 flags;
};

// Only the first color_count entries are meaningful.
struct color_table {
  int16 color_count;
  rgb_entry colors[MAXIMUM_COLORS_PER_TABLE];
};

// Fills the count and the red, green and blue of the first entries from
// stored CLUT data. Data that ends early ends the table there: the count is
// what was read, and the entries beyond it are left as they were.
void build_color_table(color_table* table, ResourceBlock& clut);

#endif
