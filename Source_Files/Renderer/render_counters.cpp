/*
 * Hands out the renderer's running counts and adds them up over frames. With the counters compiled
 * in, taking them empties one shared global; without them that global does not exist and every
 * count is zero.
 */
#include "render_counters.h"

#ifdef CORVANE_RENDER_COUNTERS
render_frame_counters render_counters_now = render_frame_counters();
#endif

render_frame_counters take_render_counters()
{
#ifdef CORVANE_RENDER_COUNTERS
  // Copied before the reset, which would otherwise lose the counts.
  const render_frame_counters counts = render_counters_now;
  render_counters_now = render_frame_counters();
  return counts;
#else
  return render_frame_counters();
#endif
}

void add_render_counters(render_frame_counters& sum, const render_frame_counters& frame)
{
  sum.floor_pixels += frame.floor_pixels;
  sum.wall_pixels += frame.wall_pixels;
  sum.landscape_pixels += frame.landscape_pixels;
  sum.sprite_pixels += frame.sprite_pixels;
  sum.primitives += frame.primitives;
  sum.nodes += frame.nodes;
  sum.sorted_nodes += frame.sorted_nodes;
  sum.windows += frame.windows;
  sum.render_objects += frame.render_objects;
  sum.divisions += frame.divisions;
  sum.double_operations += frame.double_operations;
  sum.heap_allocations += frame.heap_allocations;
}
