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
// One at a time; the collections installed before come back once it ends.
#ifndef CORVANE_TRACE_PLAIN_ANIMATIONS_H
#define CORVANE_TRACE_PLAIN_ANIMATIONS_H

#include "cstypes.h"
#include "shapes.h"

namespace trace {

const int16 PLAIN_FRAMES = 4;
const int16 PLAIN_TICKS_PER_FRAME = 2;
const int16 PLAIN_KEY_FRAME = 2;

class plain_animations {
public:
  plain_animations();
  ~plain_animations();
  plain_animations(const plain_animations&) = delete;
  plain_animations& operator=(const plain_animations&) = delete;

private:
  // The collections installed before, put back at the end.
  shape_collection* kept[MAXIMUM_COLLECTIONS];
};

} // namespace trace

#endif
