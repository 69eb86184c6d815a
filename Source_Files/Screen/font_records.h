// The stored forms of font resources, big-endian: a family ('FOND') lists
// the sizes that exist, a strike ('NFNT' or 'FONT') holds one size.
#ifndef CORVANE_FONT_RECORDS_H
#define CORVANE_FONT_RECORDS_H

#include "cstypes.h"
#include "stored_record.h"

// The family's header: 52 bytes the loader skips, then the number of
// size associations less one.
struct stored_font_family_header {
  int16 flags;
  int16 family_id;
  int16 first_character;
  int16 last_character;
  int16 ascent;
  int16 descent;
  int16 leading;
  int16 maximum_width;
  int32 width_table_offset;
  int32 kerning_table_offset;
  int32 style_table_offset;
  int16 properties[9];
  int16 international[2];
  int16 version;
  int16 association_count_less_one;
};
const size_t SIZEOF_stored_font_family_header = 54;
extern const stored_layout stored_font_family_header_layout;

// One size of the family and the strike that holds it.
struct stored_font_association {
  int16 size;
  int16 style;
  int16 strike_id;
};
const size_t SIZEOF_stored_font_association = 6;
extern const stored_layout stored_font_association_layout;

// The strike's header; the bit image, the location table and the
// offset/width table follow it.
struct stored_font_strike_header {
  int16 font_type;
  int16 first_character;
  int16 last_character;
  int16 maximum_width;
  int16 maximum_kerning;
  int16 negated_descent;
  int16 rectangle_width;
  int16 rectangle_height;
  int16 width_table_location; // words from this field to the offset/width table
  int16 ascent;
  int16 descent;
  int16 leading;
  int16 row_words;
};
const size_t SIZEOF_stored_font_strike_header = 26;
extern const stored_layout stored_font_strike_header_layout;

// Where the strike's parts begin, and how long it is, for a header's
// character range and image size; false when the header cannot describe a
// strike (a range from last below first, a negative image size).
struct font_strike_extent {
  size_t image_offset;
  size_t location_offset;
  size_t width_offset;
  size_t length; // through the missing-character glyph's offset/width entry
  int entries;   // location entries: one per character, the missing glyph's and the end
};
bool font_strike_extent_of(const stored_font_strike_header& header, font_strike_extent& extent);

#endif
