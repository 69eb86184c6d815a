// Draws frames of one of the sample scenario's fixed scenes, for counting
// the instructions of a frame with callgrind (bench/instructions_per_frame.sh):
//   bench_frame_run SCENE WARM-UP-FRAMES MEASURED-FRAMES [WIDTHxHEIGHT]
//   bench_frame_run --list
// The measured frames all run inside run_measured_frames, which the script
// has callgrind count alone.  The first line printed names the scene and its
// view; a build with the renderer's counters prints the counts of the
// measured frames after it, per frame, and the heap allocations of a frame
// (counted by the allocation tests' operator new).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "counted_allocations.h"
#include "render_counters.h"
#include "run_arguments.h"
#include "sample_game.h"
#include "sample_scenes.h"
#include "scenario_writer.h"

namespace {

// Not inlined, so that callgrind can tell its calls.
__attribute__((noinline)) void run_measured_frames(render_view::scene_renderer& renderer, long count,
                                                   render_frame_counters& sum)
{
  for (long i = 0; i < count; ++i) {
    if (!render_counters_compiled) {
      renderer.draw_frame();
      continue;
    }
    allocation_count allocations;
    renderer.draw_frame();
    render_frame_counters frame = take_render_counters();
    frame.heap_allocations = allocations.count();
    add_render_counters(sum, frame);
  }
}

// The counts of the measured frames, per frame, on two lines.
void print_counters(const render_frame_counters& sum, long frames, long world_pixels)
{
  const double f = double(frames);
  const auto per_frame = [f](uint64 count) { return double(count) / f; };
  const uint64 written = sum.floor_pixels + sum.wall_pixels + sum.landscape_pixels + sum.sprite_pixels;
  std::printf("pixels %.0f (floors %.0f, walls %.0f, landscapes %.0f, sprites %.0f), overdraw %.2f\n",
              per_frame(written), per_frame(sum.floor_pixels), per_frame(sum.wall_pixels),
              per_frame(sum.landscape_pixels), per_frame(sum.sprite_pixels), per_frame(written) / double(world_pixels));
  std::printf("primitives %.1f, nodes %.1f (sorted %.1f), windows %.1f, render objects %.1f, divisions %.0f, "
              "double operations %.0f, heap allocations %.2f\n",
              per_frame(sum.primitives), per_frame(sum.nodes), per_frame(sum.sorted_nodes), per_frame(sum.windows),
              per_frame(sum.render_objects), per_frame(sum.divisions), per_frame(sum.double_operations),
              per_frame(sum.heap_allocations));
}

} // namespace

int main(int argc, char** argv)
{
  const std::string directory = bench::scratch_directory();
  std::string error;
  if (directory.empty() || !scenario::write_sample_scenario(directory + "/data", error)) {
    std::fprintf(stderr, "bench_frame_run: cannot write the sample scenario: %s\n",
                 directory.empty() ? "no scratch directory" : error.c_str());
    return 1;
  }
  if (argc == 2 && std::string(argv[1]) == "--list") {
    for (const render_view::named_scene& n : render_view::sample_scenes(directory + "/data"))
      std::printf("%s\n", n.name.c_str());
    return 0;
  }
  long warm_up = 0, measured = 0;
  render_view::scene s;
  long width = 0, height = 0;
  if (argc == 5) {
    // A view of another size than the scene's (640x320: the full-size view).
    const std::string size = argv[4];
    const size_t x = size.find('x');
    if (x == std::string::npos || !read_count(size.substr(0, x).c_str(), 16, 2048, width) ||
        !read_count(size.substr(x + 1).c_str(), 16, 2048, height))
      width = -1;
  }
  if ((argc != 4 && argc != 5) || width < 0 || !read_count(argv[2], 0, 1000000, warm_up) ||
      !read_count(argv[3], 1, 1000000, measured)) {
    std::fprintf(stderr, "usage: bench_frame_run SCENE WARM-UP-FRAMES MEASURED-FRAMES [WIDTHxHEIGHT]\n"
                         "       bench_frame_run --list\n");
    return 2;
  }
  if (!render_view::sample_scene(directory + "/data", argv[1], s)) {
    std::fprintf(stderr, "bench_frame_run: no scene named %s (--list names them)\n", argv[1]);
    return 2;
  }
  if (width > 0) {
    s.width = int16(width);
    s.height = int16(height);
  }
  render_view::scene_renderer renderer;
  if (!renderer.start(s, error)) {
    std::fprintf(stderr, "bench_frame_run: %s\n", error.c_str());
    return 1;
  }
  for (long i = 0; i < warm_up; ++i)
    renderer.draw_frame();
  take_render_counters();
  render_frame_counters sum = render_frame_counters();
  run_measured_frames(renderer, measured, sum);

  const long world_pixels = long(s.width) * s.height;
  std::printf("%s, %ld frames at %dx%d, %d bits (%ld world pixels)\n", argv[1], measured, int(s.width),
              int(s.height), int(s.depth), world_pixels);
  if (render_counters_compiled)
    print_counters(sum, measured, world_pixels);
  return 0;
}
