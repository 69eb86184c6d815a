// The shared "color" element.
#include "ColorParser.h"

#include "XML_ElementParser.h"
#include "csalerts.h"

namespace {

class XML_ColorParser : public XML_ElementParser {
public:
  XML_ColorParser() : XML_ElementParser("color") {}

  // One parser object serves each color element in turn, so the marks of the last one must go. Its
  // old colour and index may stay, since all four marks are needed before they are used.
  bool on_start() override
  {
    for (bool& p : present) p = false;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    // Without a list length, "index" falls through to the unrecognized tag error.
    if (list_length > 0 && xml_names_equal(tag, "index")) {
      if (!read_bounded_int16_value(value, index, 0, int16(list_length - 1 > INT16_MAX ? INT16_MAX : list_length - 1)))
        return false;
      present[3] = true;
      return true;
    }
    static const char* const channel_names[3] = {"red", "green", "blue"};
    for (int c = 0; c < 3; ++c) {
      if (!xml_names_equal(tag, channel_names[c])) continue;
      float f;
      if (!read_float_value(value, f)) return false;
      // Rounds to the nearest step: 0.5 gives 32768, while 1.0 gives 65535.5, which the clamp
      // brings down to 65535 before the cast.
      double v = double(f) * 65535.0 + 0.5;
      uint16 channel = v < 0 ? 0 : (v > 65535.0 ? 65535 : uint16(v));
      if (c == 0) colour.red = channel;
      else if (c == 1) colour.green = channel;
      else colour.blue = channel;
      present[c] = true;
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }

  bool on_attributes_done() override
  {
    if (list_length <= 0) {
      present[3] = true;
      index = 0;
    }
    for (bool p : present) {
      if (!p) {
        set_attributes_missing_error();
        return false;
      }
    }
    vassert(ColorList);
    // Stored only once every attribute is in, so a refused element leaves its entry untouched.
    ColorList[index] = colour;
    return true;
  }

  rgb_color colour = {0, 0, 0};
  int16 index = 0;
  bool present[4] = {false, false, false, false}; // red, green, blue, index
  rgb_color* ColorList = nullptr;
  int32 list_length = 0;
};

XML_ColorParser ColorParser;

} // namespace

XML_ElementParser* get_color_parser()
{
  return &ColorParser;
}

// Only the pointer is kept, so the list must outlive the parsing that fills it.
void bind_color_parser(rgb_color* list, int32 list_length)
{
  ColorParser.ColorList = list;
  ColorParser.list_length = list_length;
}
