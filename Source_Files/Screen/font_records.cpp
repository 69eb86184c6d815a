/*
 * Describes the stored font records field by field and works out, from a strike's header alone,
 * where the parts behind that header begin. Each field table names a struct's members in the order
 * they are stored, and the struct, its table and its SIZEOF constant in the header must change
 * together. The extent function takes a header already held as a struct and adds up the sizes that
 * the header implies, so a reader can learn the length of a strike before touching its tables.
 */
#include "font_records.h"

constexpr stored_field stored_font_family_header_fields[] = {
    STORED_INTEGER(stored_font_family_header, flags),
    STORED_INTEGER(stored_font_family_header, family_id),
    STORED_INTEGER(stored_font_family_header, first_character),
    STORED_INTEGER(stored_font_family_header, last_character),
    STORED_INTEGER(stored_font_family_header, ascent),
    STORED_INTEGER(stored_font_family_header, descent),
    STORED_INTEGER(stored_font_family_header, leading),
    STORED_INTEGER(stored_font_family_header, maximum_width),
    STORED_INTEGER(stored_font_family_header, width_table_offset),
    STORED_INTEGER(stored_font_family_header, kerning_table_offset),
    STORED_INTEGER(stored_font_family_header, style_table_offset),
    STORED_INTEGER(stored_font_family_header, properties),
    STORED_INTEGER(stored_font_family_header, international),
    STORED_INTEGER(stored_font_family_header, version),
    STORED_INTEGER(stored_font_family_header, association_count_less_one),
};
STORED_LAYOUT(stored_font_family_header);

constexpr stored_field stored_font_association_fields[] = {
    STORED_INTEGER(stored_font_association, size),
    STORED_INTEGER(stored_font_association, style),
    STORED_INTEGER(stored_font_association, strike_id),
};
STORED_LAYOUT(stored_font_association);

constexpr stored_field stored_font_strike_header_fields[] = {
    STORED_INTEGER(stored_font_strike_header, font_type),
    STORED_INTEGER(stored_font_strike_header, first_character),
    STORED_INTEGER(stored_font_strike_header, last_character),
    STORED_INTEGER(stored_font_strike_header, maximum_width),
    STORED_INTEGER(stored_font_strike_header, maximum_kerning),
    STORED_INTEGER(stored_font_strike_header, negated_descent),
    STORED_INTEGER(stored_font_strike_header, rectangle_width),
    STORED_INTEGER(stored_font_strike_header, rectangle_height),
    STORED_INTEGER(stored_font_strike_header, width_table_location),
    STORED_INTEGER(stored_font_strike_header, ascent),
    STORED_INTEGER(stored_font_strike_header, descent),
    STORED_INTEGER(stored_font_strike_header, leading),
    STORED_INTEGER(stored_font_strike_header, row_words),
};
STORED_LAYOUT(stored_font_strike_header);

// Each offset is the sum of the parts before it; the header's own width_table_location is not
// consulted. When the answer is false, extent is left as it was.
bool font_strike_extent_of(const stored_font_strike_header& header, font_strike_extent& extent)
{
  // Character codes are bytes; the stored fields are wider.
  if (header.first_character < 0 || header.last_character > 255 || header.last_character < header.first_character)
    return false;
  // Zero passes: the image is then empty and the location table starts right behind the header, at
  // 26.
  if (header.row_words < 0 || header.rectangle_height < 0)
    return false;
  // Characters 32 to 126 with 40 row words and a height of 12 give 95 glyphs and 97 location
  // entries: locations at 26 + 960 = 986, widths at 986 + 194 = 1180, length 1180 + 192 = 1372.
  const int glyphs = header.last_character - header.first_character + 1;
  extent.entries = glyphs + 2;
  extent.image_offset = SIZEOF_stored_font_strike_header;
  extent.location_offset = extent.image_offset + 2 * size_t(header.row_words) * size_t(header.rectangle_height);
  extent.width_offset = extent.location_offset + 2 * size_t(extent.entries);
  extent.length = extent.width_offset + 2 * size_t(glyphs + 1);
  return true;
}
