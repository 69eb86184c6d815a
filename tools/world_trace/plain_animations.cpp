#include "plain_animations.h"

#include "csalerts.h"
#include "standin_hooks.h"

namespace trace {

namespace {

bool live = false;

shape_animation_data plain_record()
{
  shape_animation_data data = shape_animation_data();
  data.number_of_views = 1;
  data.frames_per_view = PLAIN_FRAMES;
  data.ticks_per_frame = PLAIN_TICKS_PER_FRAME;
  data.key_frame = PLAIN_KEY_FRAME;
  data.first_frame_sound = data.key_frame_sound = data.last_frame_sound = NONE;
  data.loop_frame = 0;
  for (int16 frame = 0; frame < PLAIN_FRAMES; ++frame)
    data.low_level_shape_indexes.push_back(frame);
  return data;
}

shape_animation_data* plain_animation(uint16)
{
  // Handed out writable, as a loaded collection's records are.
  static shape_animation_data record = plain_record();
  return &record;
}

} // namespace

plain_animations::plain_animations() : kept(standin_sequence_animation)
{
  vassert_msg(!live, "one set of plain animations at a time");
  live = true;
  standin_sequence_animation = plain_animation;
}

plain_animations::~plain_animations()
{
  standin_sequence_animation = kept;
  live = false;
}

} // namespace trace
