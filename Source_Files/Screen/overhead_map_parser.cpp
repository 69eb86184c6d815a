// ZML element "overhead_map": the map's colours, fonts, line widths, what
// it shows and the automap mode.
#include <algorithm>

#include "ColorParser.h"
#include "OverheadMapRenderer.h"
#include "XML_IndexedDefinitionParser.h"

namespace {

// Reads changes to the map's settings into the shared configuration, by two routes. Colours and
// fonts are copied out when the outer element starts, changed in the copies by the child parsers
// bound to them, and written back when it ends; the on/off switches wait in pending for the same
// moment. The attributes, the monster and collection kinds and the line widths go straight into
// the configuration or the automap mode as they are read.
const int NUMBER_OF_MAP_COLORS = 21;
// The extra one is the map name's font, which takes the last index.
const int NUMBER_OF_MAP_FONTS = NUMBER_OF_ANNOTATION_FONTS + 1;

// What the child elements asked for, stored when "overhead_map" ends.
struct pending_booleans {
  // Tells an element that was read from one that was absent; without it, a missing element would
  // switch its setting off.
  bool given[4] = {false, false, false, false};
  bool value[4] = {false, false, false, false};
} pending;

// The order must match the numbers 0 to 3 given to the boolean parsers in
// overhead_map_parser_tree.
bool* shown_setting(int which)
{
  OvhdMap_CfgDataStruct& c = overhead_map_configuration();
  bool* settings[4] = {&c.show_aliens, &c.show_items, &c.show_projectiles, &c.show_paths};
  return settings[which];
}

// The colours in their ZML order, to and from the configuration.
rgb_color* map_color_slot(OvhdMap_CfgDataStruct& c, int index)
{
  // Indexes 0 to 7 are polygon colours, 8 to 10 lines, 11 to 15 things, then annotations, map name
  // and paths. The last two polygon colours come at the end, so index 20 is polygon_colors[9].
  if (index < 8)
    return &c.polygon_colors[index];
  if (index < 11)
    return &c.line_definitions[index - 8].color;
  if (index < 16)
    return &c.thing_definitions[index - 11].color;
  if (index == 16)
    return &c.annotation_color;
  if (index == 17)
    return &c.map_name_color;
  if (index == 18)
    return &c.path_color;
  return &c.polygon_colors[8 + (index - 19)];
}

FontDescriptor* map_font_slot(OvhdMap_CfgDataStruct& c, int index)
{
  return index < NUMBER_OF_ANNOTATION_FONTS ? &c.annotation_fonts[index] : &c.map_name_font;
}

class XML_OvhdMapParser : public XML_ElementParser {
public:
  XML_OvhdMapParser() : XML_ElementParser("overhead_map") {}

  bool on_start() override
  {
    // Starting from the current values means that a colour or font no child element changes is
    // written back as it was.
    OvhdMap_CfgDataStruct& c = overhead_map_configuration();
    for (int i = 0; i < NUMBER_OF_MAP_COLORS; ++i)
      colors[i] = *map_color_slot(c, i);
    for (int i = 0; i < NUMBER_OF_MAP_FONTS; ++i)
      fonts[i] = *map_font_slot(c, i);
    // The arrays are members of a parser that lives on, so the binding stays valid while the child
    // elements are read.
    bind_color_parser(colors, NUMBER_OF_MAP_COLORS);
    bind_font_parser(fonts, NUMBER_OF_MAP_FONTS);
    // The parsers are static and pending is shared, so answers from an earlier element would
    // otherwise be stored again.
    pending = pending_booleans();
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    // Takes effect at once, without waiting for the element to end; the range is limited to the
    // known modes.
    if (xml_names_equal(tag, "mode"))
      return read_bounded_int16_value(value, overhead_map_automap_mode(), _automap_normal, _automap_set_all);
    if (xml_names_equal(tag, "title_offset"))
      return read_int16_value(value, overhead_map_configuration().map_name_offset);
    set_unrecognized_tag_error();
    return false;
  }

  bool on_end() override
  {
    OvhdMap_CfgDataStruct& c = overhead_map_configuration();
    for (int i = 0; i < NUMBER_OF_MAP_COLORS; ++i)
      *map_color_slot(c, i) = colors[i];
    for (int i = 0; i < NUMBER_OF_MAP_FONTS; ++i)
      *map_font_slot(c, i) = fonts[i];
    // Settings whose element did not appear keep their value.
    for (int i = 0; i < 4; ++i)
      if (pending.given[i])
        *shown_setting(i) = pending.value[i];
    return true;
  }

private:
  rgb_color colors[NUMBER_OF_MAP_COLORS];
  FontDescriptor fonts[NUMBER_OF_MAP_FONTS];
};

// "assign_live" and "assign_dead": one kind of a table that ZML alone
// changes. A refused value, which still counts as given, keeps the element
// from changing anything.
constexpr XML_RecordField<int16> assign_fields[] = {
    xml_required_int16_value<int16>("type", -1, 1),
};

template <size_t N>
class XML_AssignParser : public XML_IndexedDefinitionParser<int16, N> {
public:
  // Taking the table as a reference to an array of N makes the compiler reject one whose length
  // differs from the parser's.
  XML_AssignParser(const char* name, const char* index_name, int16 (&table)[N])
      : XML_IndexedDefinitionParser<int16, N>(name, table, assign_fields, XML_ResetRule::keeps_changes, index_name,
                                              XML_RefusalRule::drop_element)
  {
  }

protected:
  // this-> is needed because value_of comes from a base class that depends on N, where a plain
  // name would not be found.
  void store_values(int16& kind) override { kind = int16(this->value_of(0)); }
};

// "aliens", "items", "projectiles", "paths": what the enclosing element
// stores when it ends.
constexpr XML_RecordField<pending_booleans> boolean_fields[] = {
    xml_required_boolean_value<pending_booleans>("on"),
};

class XML_OvhdMapBooleanParser : public XML_RecordParser<pending_booleans> {
public:
  XML_OvhdMapBooleanParser(const char* name, int which)
      : XML_RecordParser(name, boolean_fields, XML_RefusalRule::drop_element), which(which)
  {
  }

protected:
  // The record is the shared pending, not the configuration, so the switch has no effect until the
  // outer element ends.
  pending_booleans* record_to_change() override { return &pending; }
  void store_values(pending_booleans& p) override
  {
    p.given[which] = true;
    p.value[which] = value_of(0) != 0;
  }

private:
  int which;
};

// "line": the width of one line type at one map scale.
enum { LINE_TYPE_FIELD, LINE_SCALE_FIELD, LINE_WIDTH_FIELD };
// In the order of the enum above, whose values index these fields. Scale counts from 0 here, so 0
// is the width drawn at map scale 1.
constexpr XML_RecordField<line_definition> line_fields[] = {
    xml_required_int16_value<line_definition>("type", 0, NUMBER_OF_MAP_LINE_TYPES - 1),
    xml_required_int16_value<line_definition>("scale", 0, OVERHEAD_MAP_SCALES - 1),
    xml_required_int16_value<line_definition>("width", INT16_MIN, INT16_MAX),
};

class XML_LineWidthParser : public XML_RecordParser<line_definition> {
public:
  XML_LineWidthParser() : XML_RecordParser("line", line_fields, XML_RefusalRule::drop_element) {}

protected:
  line_definition* record_to_change() override
  {
    // The attribute picks the record, and its limits in line_fields keep the index inside the
    // table.
    return &overhead_map_configuration().line_definitions[value_of(LINE_TYPE_FIELD)];
  }
  void store_values(line_definition& line) override
  {
    line.line_width[value_of(LINE_SCALE_FIELD)] = int16(value_of(LINE_WIDTH_FIELD));
  }
};

} // namespace

// Built on the first call and returned again later. The assign parsers hold references into the
// configuration, which is static and so outlives their use.
XML_ElementParser* overhead_map_parser_tree()
{
  OvhdMap_CfgDataStruct& c = overhead_map_configuration();
  static XML_OvhdMapParser map_parser;
  static XML_AssignParser<NUMBER_OF_MONSTER_TYPES_SHOWN> live_parser("assign_live", "monster", c.monster_displays);
  static XML_AssignParser<NUMBER_OF_COLLECTIONS_SHOWN> dead_parser("assign_dead", "coll", c.dead_monster_displays);
  static XML_OvhdMapBooleanParser aliens_parser("aliens", 0), items_parser("items", 1),
      projectiles_parser("projectiles", 2), paths_parser("paths", 3);
  static XML_LineWidthParser line_parser;
  static XML_ElementParser* const tree =
      xml_build_tree({{&map_parser,
                       {&live_parser, &dead_parser, &aliens_parser, &items_parser, &projectiles_parser,
                        &paths_parser, &line_parser, get_color_parser(), get_font_parser()}}});
  return tree;
}
