// Fuzz target: a ZML file read through the configuration tree, as start-up
// and every level start read the files of the data directories: Expat, the
// driver's element and error handling, and every element parser under
// "solenari" (string sets, dynamic limits, liquids, platforms, scenery,
// texture loading, logging, the view and landscape settings, the animated
// textures, the HUD's weapon displays and motion sensor, the dialog theme,
// the player name, and the stand-ins that accept the rest).
//
// Configuration files can be big: run it with a large -max_len.  Between
// inputs the tree's reset restores the built-in values and the string sets
// are built anew; the reset must put the dynamic limits and the field of
// view, the weapon displays and the motion sensor's settings back.  Animated textures outlive resets by design: a "clear" through
// the tree empties them, so that inputs do not pile sequences up.
#include <cstdint>
#include <string>

#include <algorithm>
#include <cstring>

#include "FileHandler.h"
#include "HUDRenderer.h"
#include "Logging.h"
#include "TextStrings.h"
#include "ViewControl.h"
#include "XML_DataBlock.h"
#include "XML_Loader_SDL.h"
#include "XML_ParseTreeRoot.h"
#include "configuration_tree.h"
#include "csalerts.h"
#include "dynamic_limits.h"
#include "fuzz_support.h"
#include "motion_sensor.h"

namespace {

uint16 builtin_limits[NUMBER_OF_DYNAMIC_LIMITS];
float builtin_fov[3];
weapon_interface_data builtin_weapon_displays[MAXIMUM_WEAPON_INTERFACE_DEFINITIONS];
motion_sensor_settings builtin_sensor;
int16 builtin_sensor_kinds[NUMBER_OF_MONSTER_DISPLAY_TYPES];

// Field by field: the records have padding.
bool same_ammo_display(const weapon_interface_ammo_data& a, const weapon_interface_ammo_data& b)
{
  return a.type == b.type && a.screen_left == b.screen_left && a.screen_top == b.screen_top &&
         a.ammo_across == b.ammo_across && a.ammo_down == b.ammo_down && a.delta_x == b.delta_x &&
         a.delta_y == b.delta_y && a.bullet_shape == b.bullet_shape && a.empty_shape == b.empty_shape &&
         a.right_to_left == b.right_to_left;
}
bool same_weapon_display(const weapon_interface_data& a, const weapon_interface_data& b)
{
  return a.item_id == b.item_id && a.weapon_panel_shape == b.weapon_panel_shape &&
         a.weapon_name_start_y == b.weapon_name_start_y && a.weapon_name_end_y == b.weapon_name_end_y &&
         a.weapon_name_start_x == b.weapon_name_start_x && a.weapon_name_end_x == b.weapon_name_end_x &&
         a.standard_weapon_panel_top == b.standard_weapon_panel_top &&
         a.standard_weapon_panel_left == b.standard_weapon_panel_left && a.multi_weapon == b.multi_weapon &&
         same_ammo_display(a.ammo_data[0], b.ammo_data[0]) && same_ammo_display(a.ammo_data[1], b.ammo_data[1]);
}

void prepare_tree()
{
  static bool prepared = false;
  if (prepared)
    return;
  prepared = true;
  setup_configuration_tree();
  for (size_t i = 0; i < NUMBER_OF_DYNAMIC_LIMITS; ++i)
    builtin_limits[i] = requested_dynamic_limit_value(i);
  builtin_fov[0] = normal_fov_setting();
  builtin_fov[1] = extra_fov_setting();
  builtin_fov[2] = tunnel_fov_setting();
  std::copy(std::begin(weapon_interface_definitions), std::end(weapon_interface_definitions),
            builtin_weapon_displays);
  builtin_sensor = get_motion_sensor_settings();
  std::copy(std::begin(monster_display_types), std::end(monster_display_types), builtin_sensor_kinds);
}

void clear_animated_textures()
{
  static const char text[] = "<solenari><animated_textures><clear/></animated_textures></solenari>";
  XML_DataBlock block;
  block.set_source_name("[clear]");
  block.CurrentElement = get_configuration_tree_root();
  block.Buffer = text;
  block.BufLen = int32(sizeof(text) - 1);
  if (!block.parse())
    fuzz::fail("clearing the animated textures failed");
}

// The configuration as at start-up, before any file.
void reset_configuration()
{
  reset_configuration_values();
  for (size_t i = 0; i < NUMBER_OF_DYNAMIC_LIMITS; ++i) {
    if (requested_dynamic_limit_value(i) != builtin_limits[i])
      fuzz::fail("the reset left dynamic limit %zu at %u, not %u", i, unsigned(requested_dynamic_limit_value(i)),
                 unsigned(builtin_limits[i]));
  }
  const float fov[3] = {normal_fov_setting(), extra_fov_setting(), tunnel_fov_setting()};
  for (int i = 0; i < 3; ++i)
    if (fov[i] != builtin_fov[i])
      fuzz::fail("the reset left field of view %d at %g, not %g", i, double(fov[i]), double(builtin_fov[i]));
  for (int16 i = 0; i < MAXIMUM_WEAPON_INTERFACE_DEFINITIONS; ++i)
    if (!same_weapon_display(weapon_interface_definitions[i], builtin_weapon_displays[i]))
      fuzz::fail("the reset left weapon display %d changed", i);
  const motion_sensor_settings& sensor = get_motion_sensor_settings();
  if (sensor.update_frequency != builtin_sensor.update_frequency ||
      sensor.rescan_frequency != builtin_sensor.rescan_frequency || sensor.range != builtin_sensor.range ||
      sensor.scale != builtin_sensor.scale)
    fuzz::fail("the reset left the motion sensor's settings changed");
  if (!std::equal(std::begin(monster_display_types), std::end(monster_display_types), builtin_sensor_kinds))
    fuzz::fail("the reset left the motion sensor's kinds changed");
  clear_animated_textures();
  delete_all_string_sets();
  install_builtin_string_sets();
  set_log_threshold(logDomain, logDebugLevel);
  set_log_show_locations(logDomain, true);
  set_log_flush(logDomain, false);
  game_error_clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::prepare_process();
  prepare_tree();
  static const std::string path = fuzz::scratch_file("Input.zml");
  fuzz::write_scratch_file(path, data, size);

  static XML_Loader_SDL loader;
  // A syntax error leaves the loader inside the element where it struck;
  // every file starts again at the root.
  loader.CurrentElement = get_configuration_tree_root();
  FileSpecifier file(path);
  if (!loader.read_and_parse_file(file))
    fuzz::fail("the loader could not open its input file");
  reset_configuration();
  return 0;
}
