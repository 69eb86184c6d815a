// The fades the world starts and the liquid tint it sets, as the screen's
// fade state shows them.
#ifndef CORVANE_TEST_FADE_WATCH_H
#define CORVANE_TEST_FADE_WATCH_H

#include <vector>

#include "fades.h"

// No fade runs and no liquid tint is set.
inline void forget_screen_fades() { allocate_fade_state(); }

// The type of the fade running since the last forget_screen_fades, if any.
inline std::vector<int32> started_world_fades()
{
  const int16 type = running_screen_fade_type();
  return type == NONE ? std::vector<int32>{} : std::vector<int32>{type};
}

#endif
