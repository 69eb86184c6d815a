#include "plain_animations.h"

#include "csalerts.h"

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

// Every sequence a shape reference can name, alike.
shape_collection* plain_collection()
{
  shape_collection* c = new shape_collection();
  sequence_record sequence = sequence_record();
  sequence.animation = plain_record();
  c->sequences.assign(MAXIMUM_SHAPES_PER_COLLECTION, sequence);
  return c;
}

} // namespace

plain_animations::plain_animations()
{
  vassert_msg(!live, "one set of plain animations at a time");
  live = true;
  for (int16 i = 0; i < MAXIMUM_COLLECTIONS; ++i)
    kept[i] = install_collection(i, plain_collection());
}

plain_animations::~plain_animations()
{
  for (int16 i = 0; i < MAXIMUM_COLLECTIONS; ++i)
    delete install_collection(i, kept[i]);
  live = false;
}

} // namespace trace
