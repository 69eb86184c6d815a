// Stand-ins for the preference dialogs and the start-level chooser.
#include "preferences_dialogs.h"
#include "game_flow.h"
#include "game_wad.h"
#include "standin_hooks.h"

// Stands in for the preference dialogs.
void preferences_dialog(void*) { standin_says("preferences_dialog"); }

// Stands in for the start-level chooser, which takes the first level.
int16 run_start_level_dialog(const std::vector<entry_point>& levels)
{
  return int16(report_standin_call("run_start_level_dialog", {int32(levels.size())}, levels.empty() ? -1 : 0));
}
