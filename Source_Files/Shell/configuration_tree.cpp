// The root elements of the configuration tree, in the order of lookup and of
// resetting.
#include "configuration_tree.h"

#include "Logging.h"
#include "TextStrings.h"
#include "ViewControl.h"
#include "XML_ParseTreeRoot.h"
#include "animated_textures.h"
#include "cheats.h"
#include "devices.h"
#include "dynamic_limits.h"
#include "fades.h"
#include "game_window.h"
#include "input_task.h"
#include "items.h"
#include "media.h"
#include "monsters.h"
#include "motion_sensor.h"
#include "overhead_map.h"
#include "platforms.h"
#include "player.h"
#include "player_name.h"
#include "scenery.h"
#include "sdl_dialogs.h"
#include "shapes.h"
#include "sound_manager.h"
#include "texture_environments.h"
#include "weapons.h"

// Gathers one root parser from each subsystem and attaches them in a single call. A new
// configurable subsystem joins by adding its parser to the array, at the place where it should be
// looked up and reset.
void setup_configuration_tree()
{
  // The array is local and ends with this function, so attach_configuration_roots must take the
  // parsers out of it before returning; a kept pointer to it would dangle.
  XML_ElementParser* const root_parsers[] = {
      get_string_sets_parser(),      interface_parser_tree(),       get_player_name_parser(),
      infravision_parser_tree(),     motion_sensor_parser_tree(),   overhead_map_parser_tree(),
      dynamic_limits_parser_tree(),  animated_textures_parser(),    player_parser_tree(),
      items_parser_tree(),           control_panels_parser_tree(),  liquids_parser_tree(),
      get_sounds_parser(),           platforms_parser_tree(),       scenery_parser_tree(),
      faders_parser_tree(),          get_view_parser(),             get_landscapes_parser(),
      weapons_parser_tree(),         get_cheats_parser(),           texture_loading_parser_tree(),
      get_keyboard_parser(),         damage_kicks_parser_tree(),    get_logging_parser(),
      build_theme_parser_tree(),
  };
  // The count comes from the array itself, 25 at present, so it follows when a root is added.
  attach_configuration_roots(root_parsers, sizeof(root_parsers) / sizeof(root_parsers[0]));
}
