// Cost of the screen's colour and picture work: one fade step over a full
// colour table for each effect procedure, and the decoding of the sample's
// pictures (a 640x480 intro picture in 8-bit PackBits rows, the HUD panel in
// 16-bit PackBits rows, a chapter picture in 32-bit planes).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "fades.h"
#include "images_writer.h"
#include "picture_resources.h"
#include "resource_manager.h"

namespace {

color_table ramp()
{
  color_table t = {};
  t.color_count = 256;
  for (int i = 0; i < 256; ++i)
    t.colors[i] = {uint16(i * 257), uint16(65535 - i * 257), uint16(i * 129), 0};
  return t;
}

void BM_fade_step(benchmark::State& state)
{
  allocate_fade_state();
  fade_definition* d = get_fade_definition(_fade_red);
  const fade_definition kept = *d;
  d->procedure = int16(state.range(0));
  color_table base = ramp(), animated = base;
  _fixed opacity = 0;
  for (auto _ : state) {
    apply_fade_and_show(_fade_red, opacity, &base, &animated);
    opacity = (opacity + 977) & 0xFFFF;
    benchmark::DoNotOptimize(animated);
  }
  *d = kept;
}
BENCHMARK(BM_fade_step)->DenseRange(_tint_color_table, _soft_tint_color_table);

void decode(benchmark::State& state, const std::vector<uint8>& bytes)
{
  ResourceBlock block;
  void* copy = malloc(bytes.size());
  memcpy(copy, bytes.data(), bytes.size());
  block.set_data(copy, uint32(bytes.size()));
  for (auto _ : state) {
    SDL_Surface* s = picture_resource_to_surface(block);
    benchmark::DoNotOptimize(s);
    SDL_FreeSurface(s);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_decode_intro_picture(benchmark::State& state)
{
  decode(state, scenario::pict_8bit_bytes(scenario::sample_intro_picture(0)));
}
BENCHMARK(BM_decode_intro_picture);

void BM_decode_hud_panel_16(benchmark::State& state)
{
  decode(state, scenario::pict_16bit_bytes(scenario::sample_hud_panel()));
}
BENCHMARK(BM_decode_hud_panel_16);

void BM_decode_chapter_picture_32(benchmark::State& state)
{
  decode(state, scenario::pict_32bit_bytes(scenario::sample_chapter_picture(1)));
}
BENCHMARK(BM_decode_chapter_picture_32);

} // namespace
