// Runs a star game of eight machines over the in-process network, for
// counting the instructions of the hub's and the spokes' ticks with
// callgrind (bench/instructions_per_star_tick.sh):
//   bench_star_tick_run WARM-UP-TICKS MEASURED-TICKS [LOSS-PERCENT]
// The warm-up ticks are the game's, the measured ones the hub's; the
// measured ones all run inside run_measured_ticks, which the script has
// callgrind count alone.  The second line gives the hub's and the spokes'
// ticks measured and the heap allocations made meanwhile (counted by the
// allocation tests' operator new).
#include <cstdio>

#include "counted_allocations.h"
#include "run_arguments.h"
#include "simulated_star_network.h"

namespace {

uint32 spoke_ticks(const SimulatedStarNetwork& network)
{
  uint32 ticks = 0;
  for (int m = 0; m < network.machine_count(); ++m)
    ticks += network.record(m).spoke_ticks;
  return ticks;
}

// Not inlined, so that callgrind can tell its calls.
__attribute__((noinline)) bool run_measured_ticks(SimulatedStarNetwork& network, long count)
{
  const uint32 until = network.record(0).hub_ticks + uint32(count);
  return network.run_until([&] { return network.record(0).hub_ticks >= until; }, uint32(count) * 100u);
}

} // namespace

int main(int argc, char** argv)
{
  long warm_up = 0, measured = 0, loss = 0;
  if (argc < 3 || argc > 4 || !read_count(argv[1], 0, 100000, warm_up) || !read_count(argv[2], 1, 100000, measured) ||
      (argc == 4 && !read_count(argv[3], 0, 50, loss))) {
    std::fprintf(stderr, "usage: bench_star_tick_run WARM-UP-TICKS MEASURED-TICKS [LOSS-PERCENT]\n");
    return 2;
  }
  simulated_faults faults;
  faults.loss_percent = int(loss);
  // Room for every tick of the run, so that keeping them allocates nothing.
  const int32 queue_ticks = int32(warm_up + measured) + 200;
  SimulatedStarNetwork network(8, 1, faults, queue_ticks);
  network.start_all(0);
  // Past the pregame, so that every tick measured is one of the game: the
  // warm-up counts the game's ticks on every machine.
  const bool warm = network.run_until(
      [&] {
        for (int m = 0; m < network.machine_count(); ++m)
          if (network.record(m).world_ticks < int32(warm_up))
            return false;
        return true;
      },
      uint32(warm_up) * 100u + 60000u);
  if (!warm) {
    std::fprintf(stderr, "the game did not start\n");
    return 1;
  }
  const uint32 hub_before = network.record(0).hub_ticks;
  const uint32 spokes_before = spoke_ticks(network);
  const int32 game_before = network.record(0).world_ticks;
  allocation_count allocations;
  const bool ran = run_measured_ticks(network, measured);
  const size_t allocated = allocations.count();
  if (!ran) {
    std::fprintf(stderr, "the hub's task stopped\n");
    return 1;
  }
  if (network.record(0).world_ticks - game_before < int32(measured) * 9 / 10) {
    std::fprintf(stderr, "the game did not keep up: %d world ticks in %ld hub ticks\n",
                 int(network.record(0).world_ticks - game_before), measured);
    return 1;
  }
  std::printf("star of 8 machines, %ld %% loss: %ld hub ticks\n", loss, measured);
  std::printf("hub ticks %u, spoke ticks %u, heap allocations %zu\n", unsigned(network.record(0).hub_ticks - hub_before),
              unsigned(spoke_ticks(network) - spokes_before), allocated);
  network.stop_all(false, 0);
  return allocated == 0 ? 0 : 1;
}
