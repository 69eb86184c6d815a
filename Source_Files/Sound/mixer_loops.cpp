// The mixer's inner loops, one for each sample format and output.
#include "mixer_loops.h"

namespace {

inline int32 big_endian_sample(const uint8* p) { return int32(int8(p[0])) * 256 + p[1]; }

template <bool SIXTEEN_BIT, bool STEREO, bool SIGNED_8BIT, bool STEREO_OUTPUT>
void mix_frames(const mixer_run& run, int32* acc, int n)
{
  const int32 FRAME = (SIXTEEN_BIT ? 2 : 1) * (STEREO ? 2 : 1);
  const uint8 flip = SIGNED_8BIT ? 0x80 : 0;
  const uint8* const data = run.data;
  const uint32 rate = run.rate;
  const int32 left_volume = run.left_volume, right_volume = run.right_volume;
  uint32 pos = run.position;
  for (int k = 0; k < n; ++k) {
    const uint8* p = data + (pos >> 16) * FRAME;
    pos += rate;
    int32 l, r;
    if (SIXTEEN_BIT) {
      l = (big_endian_sample(p) * left_volume) >> 8;
      r = ((STEREO ? big_endian_sample(p + 2) : big_endian_sample(p)) * right_volume) >> 8;
    } else {
      l = (p[0] ^ flip) * left_volume;
      r = (p[STEREO ? 1 : 0] ^ flip) * right_volume;
    }
    if (STEREO_OUTPUT) {
      acc[0] += l;
      acc[1] += r;
      acc += 2;
    } else {
      *acc++ += l + r;
    }
  }
}

template <bool STEREO_OUTPUT>
void mix_frames_of(const mixer_run& run, int32* acc, int n)
{
  if (run.sixteen_bit) {
    if (run.stereo)
      mix_frames<true, true, false, STEREO_OUTPUT>(run, acc, n);
    else
      mix_frames<true, false, false, STEREO_OUTPUT>(run, acc, n);
  } else if (run.signed_8bit) {
    if (run.stereo)
      mix_frames<false, true, true, STEREO_OUTPUT>(run, acc, n);
    else
      mix_frames<false, false, true, STEREO_OUTPUT>(run, acc, n);
  } else {
    if (run.stereo)
      mix_frames<false, true, false, STEREO_OUTPUT>(run, acc, n);
    else
      mix_frames<false, false, false, STEREO_OUTPUT>(run, acc, n);
  }
}

} // namespace

void mix_run_frames(const mixer_run& run, bool stereo_output, int32* acc, int n)
{
  if (stereo_output)
    mix_frames_of<true>(run, acc, n);
  else
    mix_frames_of<false>(run, acc, n);
}
