// Plain animations for games played without a shapes file's collections.  Without one no
// sequence has frames, so nothing animates: no monster's attack reaches its
// key frame, no dying monster falls and no effect ends.  While a
// plain_animations lives, every sequence of every collection animates alike
// in PLAIN_FRAMES frames of PLAIN_TICKS_PER_FRAME ticks, one view, its key
// frame PLAIN_KEY_FRAME, looping to the first, with no sounds.
//
//   trace::plain_animations animated;
//   ... play ...
//
// One at a time; the animations in place before come back once it ends.
#ifndef CORVANE_TRACE_PLAIN_ANIMATIONS_H
#define CORVANE_TRACE_PLAIN_ANIMATIONS_H

#include <memory>

#include "cstypes.h"
#include "shape_animation.h"

namespace trace {

const int16 PLAIN_FRAMES = 4;
const int16 PLAIN_TICKS_PER_FRAME = 2;
const int16 PLAIN_KEY_FRAME = 2;

// The record every sequence animates by.
shape_animation_data plain_animation_record();

class plain_animations {
public:
  plain_animations();
  ~plain_animations();
  plain_animations(const plain_animations&) = delete;
  plain_animations& operator=(const plain_animations&) = delete;

private:
  // What was in place before, put back at the end (the program's side:
  // tools/world_trace/shown or alone).
  struct kept_animations;
  std::unique_ptr<kept_animations> kept;
};

} // namespace trace

#endif
