// Font descriptors, the interface fonts and the "font" element.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "XML_ElementParser.h"
#include "csalerts.h"
#include "screen_drawing_internal.h"
#include "sdl_fonts.h"

namespace {

FontDescriptor font_of(const char* name, int16 size, int16 style, const char* file)
{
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

void check_font_index(int16 font_index, long line, const char* message)
{
  if (!(font_index >= 0 && font_index < NUMBER_OF_INTERFACE_FONTS))
    assertion_failure("screen_drawing.cpp", line, message);
}

const char* const font_index_text = "Assertion failed: font_index>=0 && font_index<NUMBER_OF_INTERFACE_FONTS";

// The family id after "#": decimal, kept to 16 bits.
int16 family_id_of(const char* file)
{
  long id = strtol(file + 1, nullptr, 10);
  if (id > INT16_MAX)
    id = INT16_MAX;
  if (id < INT16_MIN)
    id = INT16_MIN;
  return int16(id);
}

// A text attribute into a 64-byte field.
void copy_field(char* field, const char* value)
{
  const size_t n = strnlen(value, 63);
  memcpy(field, value, n);
  field[n] = 0;
}

class XML_FontParser : public XML_ElementParser {
public:
  XML_FontParser() : XML_ElementParser("font") {}

  bool on_start() override
  {
    for (bool& p : present)
      p = false;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    if (count > 0 && xml_names_equal(tag, "index")) {
      int16 which;
      if (!read_bounded_int16_value(value, which, 0, int16(count - 1 > INT16_MAX ? INT16_MAX : count - 1)))
        return false;
      index = which;
      present[0] = true;
    } else if (xml_names_equal(tag, "name")) {
      copy_field(name, value);
      present[1] = true;
    } else if (xml_names_equal(tag, "size")) {
      if (!read_int16_value(value, size))
        return false;
      present[2] = true;
    } else if (xml_names_equal(tag, "style")) {
      if (!read_int16_value(value, style))
        return false;
      present[3] = true;
    } else if (xml_names_equal(tag, "file")) {
      copy_field(file, value);
      present[4] = true;
    } else {
      set_unrecognized_tag_error();
      return false;
    }
    return true;
  }

  bool on_attributes_done() override
  {
    if (count < 1) {
      index = 0;
      present[0] = true;
    }
    if (!present[0]) {
      set_attributes_missing_error();
      return false;
    }
    if (!FontList)
      assertion_failure("FontHandler.cpp", 733, "Assertion failed: FontList");
    FontDescriptor& font = FontList[index];
    if (present[1])
      memcpy(font.name, name, sizeof(name));
    if (present[2])
      font.size = size;
    if (present[3])
      font.style = style;
    if (present[4])
      memcpy(font.file, file, sizeof(file));
    if (present[1] || present[2] || present[3] || present[4])
      font_spec_update(font);
    return true;
  }

  FontDescriptor* FontList = nullptr;
  int count = 0;

private:
  int16 index = 0;
  char name[64] = {};
  int16 size = 0;
  int16 style = 0;
  char file[64] = {};
  bool present[5] = {false, false, false, false, false}; // index, name, size, style, file
};

XML_FontParser font_parser;

} // namespace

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
    font.height = int16(font.ascent + font.leading);
    font.line_height = int16(font.ascent + font.descent + font.leading);
    for (int c = 0; c < 256; ++c)
      font.widths[c] = int8(glyph_advance(uint8(c), font.info, uint16(font.style)));
  } else {
    font.ascent = font.descent = font.leading = font.height = font.line_height = 0;
    // A font that did not open measures nothing.
    memset(font.widths, 0, sizeof(font.widths));
  }
}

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
  for (const char* c = text; *c; ++c)
    width += font.widths[uint8(*c)];
  return width;
}

XML_ElementParser* get_font_parser() { return &font_parser; }

void bind_font_parser(FontDescriptor* list, int count)
{
  font_parser.FontList = list;
  font_parser.count = count;
}

void bind_interface_font_parser() { bind_font_parser(interface_fonts, NUMBER_OF_INTERFACE_FONTS); }
