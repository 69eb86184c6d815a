/*
 * Builds the shared animation record: one view of 4 frames at 2 ticks each, 8 ticks from first
 * frame to last, with all three sounds set to NONE.
 */
#include "plain_animations.h"

namespace trace {

shape_animation_data plain_animation_record()
{
  shape_animation_data data = shape_animation_data();
  data.number_of_views = 1;
  data.frames_per_view = PLAIN_FRAMES;
  data.ticks_per_frame = PLAIN_TICKS_PER_FRAME;
  data.key_frame = PLAIN_KEY_FRAME;
  data.first_frame_sound = data.key_frame_sound = data.last_frame_sound = NONE;
  data.loop_frame = 0;
  // One view needs just one index for each frame, here 0 to 3.
  for (int16 frame = 0; frame < PLAIN_FRAMES; ++frame)
    data.low_level_shape_indexes.push_back(frame);
  return data;
}

} // namespace trace
