// ZML element "overhead_map": the map's colours, fonts, line widths, what
// it shows and the automap mode.
#include <algorithm>

#include "ColorParser.h"
#include "OverheadMapRenderer.h"
#include "XML_ElementParser.h"

namespace {

const int NUMBER_OF_MAP_COLORS = 21;
const int NUMBER_OF_MAP_FONTS = NUMBER_OF_ANNOTATION_FONTS + 1;

// What the child elements asked for, stored when "overhead_map" ends.
struct pending_booleans {
  bool given[4] = {false, false, false, false};
  bool value[4] = {false, false, false, false};
} pending;

bool* shown_setting(int which)
{
  OvhdMap_CfgDataStruct& c = overhead_map_configuration();
  bool* settings[4] = {&c.show_aliens, &c.show_items, &c.show_projectiles, &c.show_paths};
  return settings[which];
}

// The colours in their ZML order, to and from the configuration.
rgb_color* map_color_slot(OvhdMap_CfgDataStruct& c, int index)
{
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
    OvhdMap_CfgDataStruct& c = overhead_map_configuration();
    for (int i = 0; i < NUMBER_OF_MAP_COLORS; ++i)
      colors[i] = *map_color_slot(c, i);
    for (int i = 0; i < NUMBER_OF_MAP_FONTS; ++i)
      fonts[i] = *map_font_slot(c, i);
    bind_color_parser(colors, NUMBER_OF_MAP_COLORS);
    bind_font_parser(fonts, NUMBER_OF_MAP_FONTS);
    pending = pending_booleans();
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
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
    for (int i = 0; i < 4; ++i)
      if (pending.given[i])
        *shown_setting(i) = pending.value[i];
    return true;
  }

private:
  rgb_color colors[NUMBER_OF_MAP_COLORS];
  FontDescriptor fonts[NUMBER_OF_MAP_FONTS];
};

// An element of two required bounded attributes that sets one table entry.
class XML_AssignParser : public XML_ElementParser {
public:
  XML_AssignParser(const char* name, const char* index_name, int16 index_maximum, int16* table)
      : XML_ElementParser(name), index_name(index_name), index_maximum(index_maximum), table(table)
  {
  }

  bool on_start() override
  {
    index_given = type_given = refused = false;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, index_name))
      return accept(index_given, read_bounded_int16_value(value, index, 0, index_maximum));
    if (xml_names_equal(tag, "type"))
      return accept(type_given, read_bounded_int16_value(value, type, -1, 1));
    set_unrecognized_tag_error();
    return false;
  }

  bool on_attributes_done() override
  {
    if (!index_given || !type_given) {
      set_attributes_missing_error();
      return false;
    }
    if (!refused)
      table[index] = type;
    return true;
  }

private:
  const char* index_name;
  int16 index_maximum;
  int16* table;
  bool index_given = false, type_given = false, refused = false;
  int16 index = 0, type = 0;

  // An attribute that came counts as given; a bad value, already reported,
  // keeps the element from changing anything.
  bool accept(bool& given, bool read)
  {
    given = true;
    refused = refused || !read;
    return read;
  }
};

class XML_LiveAssignParser : public XML_AssignParser {
public:
  XML_LiveAssignParser()
      : XML_AssignParser("assign_live", "monster", NUMBER_OF_MONSTER_TYPES_SHOWN - 1,
                         overhead_map_configuration().monster_displays)
  {
  }
};

class XML_DeadAssignParser : public XML_AssignParser {
public:
  XML_DeadAssignParser()
      : XML_AssignParser("assign_dead", "coll", NUMBER_OF_COLLECTIONS_SHOWN - 1,
                         overhead_map_configuration().dead_monster_displays)
  {
  }
};

class XML_OvhdMapBooleanParser : public XML_ElementParser {
public:
  XML_OvhdMapBooleanParser(const char* name, int which) : XML_ElementParser(name), which(which) {}

  bool on_start() override
  {
    given = false;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "on")) {
      given = true;
      refused = !read_boolean_value(value, on);
      return !refused;
    }
    set_unrecognized_tag_error();
    return false;
  }

  bool on_attributes_done() override
  {
    if (!given) {
      set_attributes_missing_error();
      return false;
    }
    if (refused)
      return true;
    pending.given[which] = true;
    pending.value[which] = on;
    return true;
  }

private:
  int which;
  bool given = false, refused = false, on = false;
};

class XML_LineWidthParser : public XML_ElementParser {
public:
  XML_LineWidthParser() : XML_ElementParser("line") {}

  bool on_start() override
  {
    type_given = scale_given = width_given = refused = false;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "type"))
      return accept(type_given, read_bounded_int16_value(value, type, 0, NUMBER_OF_MAP_LINE_TYPES - 1));
    if (xml_names_equal(tag, "scale"))
      return accept(scale_given, read_bounded_int16_value(value, scale, 0, OVERHEAD_MAP_SCALES - 1));
    if (xml_names_equal(tag, "width"))
      return accept(width_given, read_int16_value(value, width));
    set_unrecognized_tag_error();
    return false;
  }

  bool on_attributes_done() override
  {
    if (!type_given || !scale_given || !width_given) {
      set_attributes_missing_error();
      return false;
    }
    if (!refused)
      overhead_map_configuration().line_definitions[type].line_width[scale] = width;
    return true;
  }

private:
  bool type_given = false, scale_given = false, width_given = false, refused = false;

  bool accept(bool& given, bool read)
  {
    given = true;
    refused = refused || !read;
    return read;
  }
  int16 type = 0, scale = 0, width = 0;
};

} // namespace

XML_ElementParser* overhead_map_parser_tree()
{
  static XML_OvhdMapParser map_parser;
  static XML_LiveAssignParser live_parser;
  static XML_DeadAssignParser dead_parser;
  static XML_OvhdMapBooleanParser aliens_parser("aliens", 0), items_parser("items", 1),
      projectiles_parser("projectiles", 2), paths_parser("paths", 3);
  static XML_LineWidthParser line_parser;
  static bool linked = false;
  if (!linked) {
    map_parser.attach_child(&live_parser);
    map_parser.attach_child(&dead_parser);
    map_parser.attach_child(&aliens_parser);
    map_parser.attach_child(&items_parser);
    map_parser.attach_child(&projectiles_parser);
    map_parser.attach_child(&paths_parser);
    map_parser.attach_child(&line_parser);
    map_parser.attach_child(get_color_parser());
    map_parser.attach_child(get_font_parser());
    linked = true;
  }
  return &map_parser;
}
