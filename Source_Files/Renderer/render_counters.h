// Counts of what the renderer does in each frame, for the benchmarks.  They
// are compiled in only when the build is configured with
// CORVANE_RENDER_COUNTERS; otherwise counting is nothing at all.
#ifndef CORVANE_RENDER_COUNTERS_H
#define CORVANE_RENDER_COUNTERS_H

#include "cstypes.h"

struct render_frame_counters {
  // Pixels stored by the inner loops.
  uint64 floor_pixels;     // floors, ceilings and liquid surfaces
  uint64 wall_pixels;
  uint64 landscape_pixels;
  uint64 sprite_pixels;    // objects and weapons in hand
  uint64 primitives;       // polygons and rectangles handed to the rasterizer
  uint64 nodes;            // of the visibility tree
  uint64 sorted_nodes;     // polygons in drawing order
  uint64 windows;          // clipping windows, the objects' included
  uint64 render_objects;
  // In the renderer's own code: divisions by divisors the compiler does not
  // know (a quotient and its remainder count once), and arithmetic
  // operations and library functions on doubles.
  uint64 divisions;
  uint64 double_operations;
  uint64 heap_allocations; // counted by a program that replaces operator new
};

#ifdef CORVANE_RENDER_COUNTERS
constexpr bool render_counters_compiled = true;
// The counts of the frame being drawn.
extern render_frame_counters render_counters_now;
#define RENDER_COUNT(field, n) (void)(render_counters_now.field += uint64(n))
#else
constexpr bool render_counters_compiled = false;
#define RENDER_COUNT(field, n) ((void)0)
#endif

// The counts since the last call, which starts them again from zero (all
// zero without the counters).
render_frame_counters take_render_counters();
void add_render_counters(render_frame_counters& sum, const render_frame_counters& frame);

#endif
