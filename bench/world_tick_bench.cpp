// Ticks of the world per second in a game of one and of eight players on
// the sample scenario's largest level.
#include <benchmark/benchmark.h>

#include <string>

#include "sample_game.h"

namespace {

void BM_world_tick(benchmark::State& state)
{
  bench::sample_game game;
  std::string error;
  if (!game.start(int16(state.range(0)), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    if (!game.tick(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.counters["ticks_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(game.level_name() + ", " + std::to_string(game.polygon_count()) + " polygons");
}
BENCHMARK(BM_world_tick)->ArgName("players")->Arg(1)->Arg(8);

} // namespace
