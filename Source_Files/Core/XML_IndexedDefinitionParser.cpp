// Reading the fields of field-table elements, and building parser trees.
#include "XML_IndexedDefinitionParser.h"

bool xml_read_field_value(XML_ElementParser& parser, XML_FieldReader reader, const char* text, int32 minimum,
                          int32 maximum, int32& value, XML_CustomFieldReader custom)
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
  case XML_FieldReader::boolean: {
    bool v = false;
    if (!parser.read_boolean_value(text, v))
      return false;
    value = v ? 1 : 0;
    return true;
  }
  case XML_FieldReader::text:
    // Texts are no numbers: the field-table parser keeps them itself.
    vassert(false);
    return false;
  case XML_FieldReader::ignored:
    value = 0;
    return true;
  case XML_FieldReader::custom: {
    vassert(custom);
    int32 v = 0;
    if (!custom(parser, text, v))
      return false;
    value = v;
    return true;
  }
  }
  vassert(false);
  return false;
}

XML_ElementParser* xml_build_tree(std::initializer_list<XML_TreeBranch> branches)
{
  vassert(branches.size() > 0);
  for (const XML_TreeBranch& branch : branches)
    for (XML_ElementParser* child : branch.children)
      branch.parent->attach_child(child);
  return branches.begin()->parent;
}
