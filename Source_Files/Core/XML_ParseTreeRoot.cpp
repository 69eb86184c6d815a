// The configuration tree rooted at "solenari".
#include "XML_ParseTreeRoot.h"

#include "Logging.h"
#include "TextStrings.h"
#include "XML_ElementParser.h"

// Root element parsers of the configurable subsystems, each built in its
// owner's module with the owner's children attached.
XML_ElementParser* interface_parser_tree();
XML_ElementParser* get_player_name_parser();
XML_ElementParser* infravision_parser_tree();
XML_ElementParser* motion_sensor_parser_tree();
XML_ElementParser* overhead_map_parser_tree();
XML_ElementParser* dynamic_limits_parser_tree();
XML_ElementParser* animated_textures_parser();
XML_ElementParser* player_parser_tree();
XML_ElementParser* items_parser_tree();
XML_ElementParser* control_panels_parser_tree();
XML_ElementParser* liquids_parser_tree();
XML_ElementParser* get_sounds_parser();
XML_ElementParser* platforms_parser_tree();
XML_ElementParser* scenery_parser_tree();
XML_ElementParser* faders_parser_tree();
XML_ElementParser* get_view_parser();
XML_ElementParser* get_landscapes_parser();
XML_ElementParser* weapons_parser_tree();
XML_ElementParser* get_cheats_parser();
XML_ElementParser* texture_loading_parser_tree();
XML_ElementParser* get_keyboard_parser();
XML_ElementParser* damage_kicks_parser_tree();
XML_ElementParser* build_theme_parser_tree();

static XML_ElementParser RootParser("");
static XML_ElementParser SolenariParser("solenari");

XML_ElementParser* get_configuration_tree_root()
{
  return &RootParser;
}

XML_ElementParser* get_solenari_parser()
{
  return &SolenariParser;
}

void setup_configuration_tree()
{
  RootParser.attach_child(&SolenariParser);

  // The order is the order of lookup and of resetting.
  XML_ElementParser* (*const root_parsers[])() = {
      get_string_sets_parser,      interface_parser_tree,       get_player_name_parser,
      infravision_parser_tree,     motion_sensor_parser_tree,   overhead_map_parser_tree,
      dynamic_limits_parser_tree,  animated_textures_parser,    player_parser_tree,
      items_parser_tree,           control_panels_parser_tree,  liquids_parser_tree,
      get_sounds_parser,           platforms_parser_tree,       scenery_parser_tree,
      faders_parser_tree,          get_view_parser,             get_landscapes_parser,
      weapons_parser_tree,         get_cheats_parser,           texture_loading_parser_tree,
      get_keyboard_parser,         damage_kicks_parser_tree,    get_logging_parser,
      build_theme_parser_tree,
  };
  for (XML_ElementParser* (*get_parser)() : root_parsers) SolenariParser.attach_child(get_parser());
}

void reset_configuration_values()
{
  SolenariParser.reset_descendant_values();
}
