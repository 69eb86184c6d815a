// The pieces the shading tables are built from: the colour list that the
// collections' colours merge into, the table builders of each depth, and the
// tint data that the "infravision" element edits.
#ifndef CORVANE_SHAPES_SHADING_H
#define CORVANE_SHAPES_SHADING_H

#include "ColorParser.h"
#include "shapes.h"

// The colour list: entry 0 is white, and at most 256 entries.
const int16 MAXIMUM_LIST_COLORS = 256;
// Where a colour that darkens past its run, or a tint past its range, goes at 8 bits.
const uint8 SHADING_OVERFLOW_INDEX = 18;

// Starts a list: its one white entry.
void reset_color_list(collection_color* list, int16& count);
// A run is a maximal stretch of entries none brighter (red + green + blue)
// than the one before.  Advances start by the previous length and measures
// the next run; false when start reaches the count.  Start with both 0.
bool next_color_run(const collection_color* list, int16 count, int16& start, int16& length);
// The entry of the colour's components from 1 on (which takes the colour's
// flags), else the colour appended while there is room, else the nearest
// entry from 1 on (the first of equally near ones).
int16 find_or_add_color(const collection_color& color, collection_color* list, int16& count);
// A 256-entry colour table of the list's components, black past its count,
// handed to the installer (none: nothing).
void install_color_list(color_table_installer installer, const collection_color* list, int16 count);

// One shading set of the current shading parameters over the list: the
// display pixels of every list colour at every level (self-luminous colours
// at least half bright); with remap, entry i shows list colour remap[i].
void build_shading_tables16(const collection_color* list, int16 count, uint16* set, const uint8* remap);
void build_shading_tables32(const collection_color* list, int16 count, uint32* set, const uint8* remap);
// The 8-bit set of colour table 0: palette indexes that darken along each
// colour's run, and the overflow index past it.
void build_shading_tables8(const collection_color* list, int16 count, uint8* set);
// The tint table of a tint colour: display pixels of the list colours' grey
// levels in that colour, or at 8 bits indexes into its palette range.
void build_tint_table_pixels(const collection_color* list, int16 count, void* table, int16 tint_color);
void build_tint_table8(const collection_color* list, int16 count, uint8* table, int16 tint_color);

// Sets the shading parameters of a depth: fatal for one other than 8, 16, 32.
void set_shading_parameters(int16 bit_depth);

// The tint data.
const int16 NUMBER_OF_TINT_COLORS = 4;
extern rgb_color tint_colors[NUMBER_OF_TINT_COLORS];
// Per collection the tint colour, NONE: the tint table is left unwritten.
extern int16 collection_tint_color[MAXIMUM_COLLECTIONS];
struct tint_color_range {
  int16 first, count;
};
// The palette range of each tint colour at 8 bits.
extern const tint_color_range tint_color_ranges8[NUMBER_OF_TINT_COLORS];

#endif
