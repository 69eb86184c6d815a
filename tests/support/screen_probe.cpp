#include "screen_probe.h"

#include "render.h"
#include "screen.h"

namespace {
// Marks a frame can still be drawn with.
const float UNSET_FOV = SCREEN_PROBE_FOV;
} // namespace

std::vector<std::string> shown_screen_messages()
{
  std::vector<std::string> texts;
  for (int16 age = 6; age >= 0; --age)
    if (screen_message_countdown(age) > 0)
      texts.push_back(screen_message_text(age));
  return texts;
}

void reset_screen_probe()
{
  allocate_screen_records();
  // The messages' countdowns go to 0 with the rest of a game start's reset.
  reset_screen_state();
  world_view->field_of_view = world_view->target_field_of_view = UNSET_FOV;
  world_view->effect = _render_effect_none;
}

bool screen_fov_restored() { return world_view && world_view->field_of_view != UNSET_FOV; }
float screen_fov_target() { return world_view ? world_view->target_field_of_view : UNSET_FOV; }
int16 screen_view_effect() { return world_view ? world_view->effect : int16(_render_effect_none); }
