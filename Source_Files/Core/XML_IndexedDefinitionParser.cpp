// Reading the fields of indexed definition elements.
#include "XML_IndexedDefinitionParser.h"

bool xml_read_field_value(XML_ElementParser& parser, XML_FieldReader reader, const char* text, int32 minimum,
                          int32 maximum, int32& value)
{
  // The bounded readers keep a refused number in their target; these locals
  // are that target, so a refusal never reaches value.
  switch (reader) {
  case XML_FieldReader::int16_number: {
    vassert(minimum >= INT16_MIN && maximum <= INT16_MAX);
    int16 v = 0;
    if (!parser.read_bounded_int16_value(text, v, int16(minimum), int16(maximum)))
      return false;
    value = v;
    return true;
  }
  case XML_FieldReader::uint16_number: {
    vassert(minimum >= 0 && maximum <= int32(UINT16_MAX));
    uint16 v = 0;
    if (!parser.read_bounded_uint16_value(text, v, uint16(minimum), uint16(maximum)))
      return false;
    value = v;
    return true;
  }
  }
  vassert(false);
  return false;
}
