// Steps round the n vertices of a polygon or clipped piece without dividing
// (the handheld has no divide instruction).
#ifndef CORVANE_VERTEX_INDEX_H
#define CORVANE_VERTEX_INDEX_H

#include "cstypes.h"

// i in [0, n).
inline int32 next_vertex(int32 i, int32 n) { return i + 1 == n ? 0 : i + 1; }
inline int32 previous_vertex(int32 i, int32 n) { return i == 0 ? n - 1 : i - 1; }
// x in [0, 2n), brought into [0, n).
inline int32 wrap_vertex(int32 x, int32 n) { return x >= n ? x - n : x; }

#endif
