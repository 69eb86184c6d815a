// The mixer's callback for one buffer of 256 frames with all fifteen
// channels busy, in each output format.
#include <benchmark/benchmark.h>

#include <vector>

#include "busy_mixer.h"

namespace {

void BM_MixerBuffer(benchmark::State& state)
{
  start_busy_mixer(state.range(0) != 0, state.range(1) != 0);
  std::vector<uint8> buffer(static_cast<size_t>(busy_mixer_buffer_bytes()));
  for (auto _ : state) {
    mix_one_buffer(buffer.data());
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_MixerBuffer)->ArgNames({"sixteen_bit", "stereo"})->Args({1, 1})->Args({1, 0})->Args({0, 1})->Args({0, 0});

} // namespace
