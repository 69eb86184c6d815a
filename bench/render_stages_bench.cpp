// The renderer's first three stages (visibility tree, polygon sort, object
// placement) once per frame, seen from the player of the sample scenario's
// largest level, a little way in, turning on the spot.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "map.h"
#include "player.h"
#include "render.h"
#include "render_buffers.h"
#include "sample_game.h"

namespace {

// A 320x160 view with a field of view of 90 degrees, at the player's camera.
world_view_state camera_view(const player_data& player)
{
  world_view_state v = world_view_state();
  v.screen_width = 320;
  v.screen_height = 160;
  v.half_screen_width = 160;
  v.half_screen_height = 80;
  v.world_to_screen_x = v.world_to_screen_y = 160;
  v.cone_angle = 65;
  v.left_edge = {160, -160};
  v.right_edge = {-160, -160};
  v.top_edge = {-160, -80};
  v.bottom_edge = {160, -80};
  v.origin = player.camera_location;
  v.origin_polygon_index = player.camera_polygon_index;
  v.yaw = player.facing;
  const angle left = angle(NORMALIZE_ANGLE(v.yaw - v.cone_angle)), right = angle(NORMALIZE_ANGLE(v.yaw + v.cone_angle));
  v.left_edge_direction = {cosine_table[left], sine_table[left]};
  v.right_edge_direction = {cosine_table[right], sine_table[right]};
  return v;
}

void BM_render_stages(benchmark::State& state)
{
  bench::sample_game game;
  std::string error;
  if (!game.start(1, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // A little way into the level, then turning on the spot a step a frame.
  for (int i = 0; i < 90; ++i)
    if (!game.tick(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  world_view_state view = camera_view(*player_data_at(0));
  size_t polygons_seen = 0, frames = 0;
  for (auto _ : state) {
    view.yaw = angle(NORMALIZE_ANGLE(view.yaw + 8));
    const angle left = angle(NORMALIZE_ANGLE(view.yaw - view.cone_angle));
    const angle right = angle(NORMALIZE_ANGLE(view.yaw + view.cone_angle));
    view.left_edge_direction = {cosine_table[left], sine_table[left]};
    view.right_edge_direction = {cosine_table[right], sine_table[right]};
    std::fill(render_flags.begin(), render_flags.end(), uint16(0));
    render_visibility_tree.view = render_polygon_sorter.view = render_object_placer.view = &view;

    render_visibility_tree.build_visibility_tree();
    render_polygon_sorter.sort_render_tree();
    render_object_placer.place_visible_objects();
    polygons_seen += render_polygon_sorter.SortedNodes.size();
    ++frames;
  }
  state.counters["polygons_per_frame"] = frames ? double(polygons_seen) / double(frames) : 0.0;
  state.SetLabel(game.level_name() + ", " + std::to_string(game.polygon_count()) + " polygons");
}
BENCHMARK(BM_render_stages);

} // namespace
