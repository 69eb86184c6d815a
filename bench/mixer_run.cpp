// Seconds of audio through the mixer with all fifteen channels busy, for
// callgrind to count (bench/instructions_per_second_of_audio.sh):
//   bench_mixer_run SECONDS [8|16] [mono|stereo]
// The first second is a warm-up; run_measured_audio mixes the rest.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "busy_mixer.h"
#include "mixer.h"

namespace {

// Buffers of 256 frames at 22050 Hz: 86.13 a second.
int buffers_for(int seconds) { return int((int64(seconds) * 22050 + MIXER_BUFFER_FRAMES - 1) / MIXER_BUFFER_FRAMES); }

__attribute__((noinline)) uint32 run_measured_audio(int buffers, std::vector<uint8>& buffer)
{
  uint32 sum = 0;
  for (int i = 0; i < buffers; ++i) {
    mix_one_buffer(buffer.data());
    sum += buffer[size_t(i) % buffer.size()];
  }
  return sum;
}

} // namespace

int main(int argc, char** argv)
{
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const bool sixteen_bit = argc > 2 ? std::strcmp(argv[2], "8") != 0 : true;
  const bool stereo = argc > 3 ? std::strcmp(argv[3], "mono") != 0 : true;
  if (seconds < 1) {
    std::fprintf(stderr, "usage: %s SECONDS [8|16] [mono|stereo]\n", argv[0]);
    return 2;
  }
  start_busy_mixer(sixteen_bit, stereo);
  std::vector<uint8> buffer(static_cast<size_t>(busy_mixer_buffer_bytes()));
  for (int i = 0; i < buffers_for(1); ++i) // warm-up, not counted
    mix_one_buffer(buffer.data());
  int busy = 0;
  for (const mixer_channel& c : mixer_channels)
    busy += c.active ? 1 : 0;
  const uint32 sum = run_measured_audio(buffers_for(seconds), buffer);
  std::printf("%d-bit %s output, %d channels busy: %d seconds of audio, %d buffers (check %u)\n",
              sixteen_bit ? 16 : 8, stereo ? "stereo" : "mono", busy, seconds, buffers_for(seconds), sum);
  return busy == NUMBER_OF_MIXER_CHANNELS ? 0 : 1;
}
