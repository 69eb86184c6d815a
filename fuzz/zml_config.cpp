// Fuzz target: a ZML file read through the configuration tree, as start-up
// and every level start read the files of the data directories: Expat, the
// driver's element and error handling, and every element parser under
// "solenari" (string sets, dynamic limits, liquids, platforms, scenery,
// texture loading, logging, the view and landscape settings, the animated
// textures and the stand-ins that accept the rest).
//
// Configuration files can be big: run it with a large -max_len.  Between
// inputs the tree's reset restores the built-in values and the string sets
// are built anew; the reset must put the dynamic limits and the field of
// view back.  Animated textures outlive resets by design: a "clear" through
// the tree empties them, so that inputs do not pile sequences up.
#include <cstdint>
#include <string>

#include "FileHandler.h"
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

namespace {

uint16 builtin_limits[NUMBER_OF_DYNAMIC_LIMITS];
float builtin_fov[3];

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
