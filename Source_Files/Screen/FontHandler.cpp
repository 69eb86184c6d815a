// Font descriptors, the interface fonts and the "font" element.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "XML_IndexedDefinitionParser.h"
#include "csalerts.h"
#include "screen_drawing_internal.h"
#include "sdl_fonts.h"

namespace {

// Builds the descriptor of a font that is not open yet: the name, size, style and file say what to
// open, and open_interface_fonts does the opening later.
FontDescriptor font_of(const char* name, int16 size, int16 style, const char* file)
{
  // strncpy below never writes the last byte of either text field, so the value-initialised
  // descriptor supplies the terminator of a text that fills its field.
  FontDescriptor font = FontDescriptor();
  strncpy(font.name, name, sizeof(font.name) - 1);
  font.size = size;
  font.style = style;
  strncpy(font.file, file, sizeof(font.file) - 1);
  return font;
}

FontDescriptor interface_fonts[NUMBER_OF_INTERFACE_FONTS] = {
    font_of("Monaco", 9, styleBold, "#4"),     font_of("Monaco", 9, styleBold, "#4"),
    font_of("Monaco", 9, styleBold, "#4"),     font_of("Monaco", 9, styleNormal, "#4"),
    font_of("Courier", 12, styleNormal, "#22"), font_of("Courier", 14, styleBold, "#22"),
    font_of("Monaco", 9, styleNormal, "#4"),
};

// The functions taking a font index call this before they touch interface_fonts. Valid indexes run
// from 0 to NUMBER_OF_INTERFACE_FONTS - 1, and each caller passes its own line and text for the
// report.
void check_font_index(int16 font_index, long line, const char* message)
{
  if (!(font_index >= 0 && font_index < NUMBER_OF_INTERFACE_FONTS))
    assertion_failure("screen_drawing.cpp", line, message);
}

const char* const font_index_text = "Assertion failed: font_index>=0 && font_index<NUMBER_OF_INTERFACE_FONTS";

// The family id after "#": decimal, kept to 16 bits.
int16 family_id_of(const char* file)
{
  // Skips the "#", so "#22" gives 22; a text with no digits after it gives 0. The clamps below
  // turn "#40000" into 32767 instead of letting the cast wrap it to a negative id.
  long id = strtol(file + 1, nullptr, 10);
  if (id > INT16_MAX)
    id = INT16_MAX;
  if (id < INT16_MIN)
    id = INT16_MIN;
  return int16(id);
}

// Bound to a list, the element names its descriptor by "index"; bound to
// one descriptor, it takes no index.
enum { FONT_INDEX_FIELD, FONT_NAME_FIELD, FONT_SIZE_FIELD, FONT_STYLE_FIELD, FONT_FILE_FIELD };

// Declared ahead because the field table names it, while its body needs XML_FontParser, which is
// itself built on that table.
bool read_font_index(XML_ElementParser& parser, const char* text, int32& value);

// The entries must stay in the order of the FONT_..._FIELD enumerators, which serve as their
// positions. A limit of 63 characters leaves room for the terminator in a 64-byte field.
constexpr XML_RecordField<FontDescriptor> font_fields[] = {
    xml_custom_value<FontDescriptor>("index", read_font_index),
    xml_text_value<FontDescriptor>("name", 63),
    xml_int16_field("size", &FontDescriptor::size),
    xml_int16_field("style", &FontDescriptor::style),
    xml_text_value<FontDescriptor>("file", 63),
};

// A kept text into a 64-byte field.
void copy_field(char (&field)[64], const std::string& text)
{
  // Clearing the whole field first terminates the new text and removes the tail of a longer old
  // one.
  memset(field, 0, sizeof(field));
  memcpy(field, text.data(), std::min(text.size(), sizeof(field) - 1));
}

// Changes one descriptor per element. bind_font_parser has to set FontList and count before an
// element is read, since the overrides below depend on both.
class XML_FontParser : public XML_RecordParser<FontDescriptor> {
public:
  XML_FontParser() : XML_RecordParser("font", font_fields) {}

  bool on_attribute(const char* tag, const char* value) override
  {
    // A count of 0 means a single descriptor is bound, so an index is refused here, before
    // read_font_index could be asked to check it against an upper bound of -1.
    if (count < 1 && xml_names_equal(tag, "index")) {
      set_unrecognized_tag_error();
      return false;
    }
    return XML_RecordParser::on_attribute(tag, value);
  }

  FontDescriptor* FontList = nullptr;
  int count = 0;

protected:
  FontDescriptor* record_to_change() override
  {
    // With a list bound, an element without an index does not say which font it changes, so it is
    // an error and no record is handed out.
    if (count > 0 && !was_given(FONT_INDEX_FIELD)) {
      set_attributes_missing_error();
      return nullptr;
    }
    if (!FontList)
      assertion_failure("FontHandler.cpp", 733, "Assertion failed: FontList");
    return &FontList[count > 0 ? value_of(FONT_INDEX_FIELD) : 0];
  }

  void store_values(FontDescriptor& font) override
  {
    if (was_given(FONT_NAME_FIELD))
      copy_field(font.name, text_of(FONT_NAME_FIELD));
    if (was_given(FONT_FILE_FIELD))
      copy_field(font.file, text_of(FONT_FILE_FIELD));
    // The font is reopened once, after the changes, so that its metrics match the new description.
    // An element giving nothing but an index leaves the open font as it is.
    if (was_given(FONT_NAME_FIELD) || was_given(FONT_SIZE_FIELD) || was_given(FONT_STYLE_FIELD) ||
        was_given(FONT_FILE_FIELD))
      font_spec_update(font);
  }
};

XML_FontParser font_parser;

bool read_font_index(XML_ElementParser& parser, const char* text, int32& value)
{
  const int count = static_cast<XML_FontParser&>(parser).count;
  int16 which;
  // The reader takes 16-bit bounds, so the last index is capped before the cast: a list of 40000
  // fonts would accept 0 to 32767.
  if (!parser.read_bounded_int16_value(text, which, 0, int16(count - 1 > INT16_MAX ? INT16_MAX : count - 1)))
    return false;
  value = which;
  return true;
}

} // namespace

// Expects closed fonts: font_spec_first_open overwrites info without releasing it, so
// close_interface_fonts has to come between two calls.
void open_interface_fonts()
{
  for (FontDescriptor& font : interface_fonts)
    font_spec_first_open(font);
}

void close_interface_fonts()
{
  for (FontDescriptor& font : interface_fonts) {
    if (font.info)
      release_bitmap_font(font.info);
    // A null info keeps a second close from releasing the font again, and the zeroed metrics make
    // a closed font measure nothing.
    font.info = nullptr;
    font.ascent = font.descent = font.leading = font.height = font.line_height = 0;
    memset(font.widths, 0, sizeof(font.widths));
  }
}

sdl_font_info* interface_font_info(int16 font_index)
{
  check_font_index(font_index, __LINE__, font_index_text);
  return interface_fonts[font_index].info;
}

uint16 interface_font_style(int16 font_index)
{
  check_font_index(font_index, __LINE__, font_index_text);
  return uint16(interface_fonts[font_index].style);
}

int16 interface_font_line_height(int16 font_index)
{
  check_font_index(font_index, __LINE__, font_index_text);
  return interface_fonts[font_index].line_height;
}

int interface_text_width(int16 font_index, const char* text)
{
  check_font_index(font_index, __LINE__, "Assertion failed: font_id >= 0 && font_id < NUMBER_OF_INTERFACE_FONTS");
  const FontDescriptor& font = interface_fonts[font_index];
  return font.info ? text_pixel_width(text, font.info, uint16(font.style)) : 0;
}

void font_spec_first_open(FontDescriptor& font)
{
  // Clears info first because font_spec_update releases whatever non-null pointer it finds there.
  font.info = nullptr;
  font_spec_update(font);
}

void font_spec_update(FontDescriptor& font)
{
  if (font.info) {
    release_bitmap_font(font.info);
    font.info = nullptr;
  }
  if (font.file[0] != '#') {
    fprintf(stderr, "WARNING: Font file names not (yet) supported\n");
    return;
  }
  font.info = open_bitmap_font({family_id_of(font.file), font.style, font.size});
  if (font.info) {
    font.ascent = font.info->ascent;
    font.descent = font.info->descent;
    font.leading = font.info->leading;
    // height leaves out the descent and line_height includes it: an ascent of 9, descent of 2 and
    // leading of 1 give 10 and 12.
    font.height = int16(font.ascent + font.leading);
    font.line_height = int16(font.ascent + font.descent + font.leading);
    // Caches the advance of each byte value in the font's own style, so string_pixel_width can add
    // up table entries without asking for glyphs.
    for (int c = 0; c < 256; ++c)
      font.widths[c] = int8(glyph_advance(uint8(c), font.info, uint16(font.style)));
  } else {
    font.ascent = font.descent = font.leading = font.height = font.line_height = 0;
    // A font that did not open measures nothing.
    memset(font.widths, 0, sizeof(font.widths));
  }
}

// Copies the description only. The destination keeps its old info, metrics and widths until
// font_spec_update is called on it.
void copy_font_spec(FontDescriptor& destination, const FontDescriptor& source)
{
  memcpy(destination.name, source.name, sizeof(destination.name));
  destination.size = source.size;
  destination.style = source.style;
  memcpy(destination.file, source.file, sizeof(destination.file));
}

int string_pixel_width(const FontDescriptor& font, const char* text)
{
  int width = 0;
  // The cast to uint8 keeps characters above 127 from becoming negative indexes where char is
  // signed.
  for (const char* c = text; *c; ++c)
    width += font.widths[uint8(*c)];
  return width;
}

XML_ElementParser* get_font_parser() { return &font_parser; }

// Pass a count of 0 to bind one descriptor instead of a list. The pointer is kept, not the fonts,
// so they must outlive the parsing.
void bind_font_parser(FontDescriptor* list, int count)
{
  font_parser.FontList = list;
  font_parser.count = count;
}

void bind_interface_font_parser() { bind_font_parser(interface_fonts, NUMBER_OF_INTERFACE_FONTS); }
