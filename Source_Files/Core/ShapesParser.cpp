// The shared "shape" element.
#include "ShapesParser.h"

#include "XML_ElementParser.h"
#include "csalerts.h"

namespace {

class XML_ShapesParser : public XML_ElementParser {
public:
  XML_ShapesParser() : XML_ElementParser("shape") {}

  bool on_start() override
  {
    colour_table = 0;
    collection_present = frame_present = false;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    // "coll" and "seq"/"frame" read into a local: "seq" and "frame" name the
    // same field, and a refused one must not replace the accepted other.
    uint16 v;
    if (xml_names_equal(tag, "coll")) {
      if (!read_bounded_uint16_value(value, v, 0, 31)) return false;
      collection = v;
      collection_present = true;
      return true;
    }
    if (xml_names_equal(tag, "clut")) {
      // A refused value stays and its low 3 bits still count.
      return read_bounded_uint16_value(value, colour_table, 0, 7);
    }
    if (xml_names_equal(tag, "seq") || xml_names_equal(tag, "frame")) {
      if (!read_bounded_uint16_value(value, v, 0, 255)) return false;
      frame = v;
      frame_present = true;
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }

  bool on_attributes_done() override
  {
    vassert(DescPtr);
    if (collection_present && frame_present) {
      *DescPtr = uint16((frame & 0xFF) | ((collection & 0x1F) << 8) | ((colour_table & 0x7) << 13));
      return true;
    }
    if (!collection_present && !frame_present && none_allowed) {
      *DescPtr = 0xFFFF;
      return true;
    }
    set_attributes_missing_error();
    return false;
  }

  bool collection_present = false;
  bool frame_present = false;
  uint16 collection = 0;
  uint16 colour_table = 0;
  uint16 frame = 0;
  uint16* DescPtr = nullptr;
  bool none_allowed = true;
};

XML_ShapesParser ShapesParser;

} // namespace

XML_ElementParser* get_shape_parser()
{
  return &ShapesParser;
}

void bind_shape_parser(uint16* target, bool none_allowed)
{
  ShapesParser.DescPtr = target;
  ShapesParser.none_allowed = none_allowed;
}
