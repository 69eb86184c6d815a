// The animation record of a shapes sequence: the renderer loads it with the
// collection, the world steps objects and weapons through it.
#ifndef CORVANE_SHAPE_ANIMATION_H
#define CORVANE_SHAPE_ANIMATION_H

#include <vector>

#include "cstypes.h"

// The animation part of one sequence of a shapes collection.
struct shape_animation_data {
  int16 number_of_views; // the view code: 1, 10 one view; 3, 4 four; 2, 5, 8 eight; 9, 11 five; else itself
  int16 frames_per_view;
  int16 ticks_per_frame;
  int16 key_frame;
  int16 transfer_mode;
  int16 transfer_mode_period;
  int16 first_frame_sound;
  int16 key_frame_sound;
  int16 last_frame_sound;
  int16 pixels_to_world;
  int16 loop_frame;
  // Views x frames per view low-level shape indexes, view after view.
  std::vector<int16> low_level_shape_indexes;
};

#endif
