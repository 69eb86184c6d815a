// Runs rounds of the ring protocol among eight machines over the in-process
// network, for counting the instructions of a round with callgrind
// (bench/instructions_per_ring_round.sh):
//   bench_ring_round_run WARM-UP-ROUNDS MEASURED-ROUNDS [LOSS-PERCENT]
// A round is the ring packet's way once round the ring, from the server back
// to it; the measured rounds all run inside run_measured_rounds, which the
// script has callgrind count alone.  The datagrams take 1 ms a hop, so that
// the rounds go as fast as the server's input lets them.
#include <cstdio>

#include "run_arguments.h"
#include "simulated_ring_network.h"

namespace {

// Not inlined, so that callgrind can tell its calls.
__attribute__((noinline)) bool run_measured_rounds(SimulatedRingNetwork& network, long count)
{
  const uint32 until = network.rounds() + uint32(count);
  return network.run_until([&] { return network.rounds() >= until; }, uint32(count) * 1000u);
}

} // namespace

int main(int argc, char** argv)
{
  long warm_up = 0, measured = 0, loss = 0;
  if (argc < 3 || argc > 4 || !read_count(argv[1], 0, 100000, warm_up) || !read_count(argv[2], 1, 100000, measured) ||
      (argc == 4 && !read_count(argv[3], 0, 50, loss))) {
    std::fprintf(stderr, "usage: bench_ring_round_run WARM-UP-ROUNDS MEASURED-ROUNDS [LOSS-PERCENT]\n");
    return 2;
  }
  ring_network_faults faults;
  faults.loss_percent = int(loss);
  // Room for every flag of the run, so that keeping them allocates nothing.
  const size_t flags = size_t(warm_up + measured + 100) * 4;
  SimulatedRingNetwork network(8, 1, faults, flags);
  if (!network.start_all()) {
    std::fprintf(stderr, "the ring did not start\n");
    return 1;
  }
  const uint32 warm_until = network.rounds() + uint32(warm_up);
  if (!network.run_until([&] { return network.rounds() >= warm_until; }, uint32(warm_up + 1) * 1000u) ||
      !run_measured_rounds(network, measured)) {
    std::fprintf(stderr, "the ring stopped going round\n");
    return 1;
  }
  std::printf("ring of 8 machines, %ld %% loss: %ld rounds\n", loss, measured);
  network.stop_all();
  return 0;
}
