// The mixer's inner loops.  On ARM the common formats run in hand-arranged
// loops: the handheld's ARM9 has few registers and no load of a big-endian
// halfword, and these keep every value of a loop in a register, read and
// write a frame's two accumulators with one load and one store multiple, and
// test the count once for four frames.  Elsewhere, and for signed 8-bit
// samples, the loops are plain C++; both compute exactly the same values.
#include "mixer_loops.h"

#if defined(__arm__) && !defined(__thumb__)
// The loops behind this switch use shifted register offsets and conditional instructions of the
// 32-bit ARM instruction set, so the processor alone does not decide it: the unit must also be
// compiled to ARM state.
#define CORVANE_MIXER_ARM_LOOPS 1
#else
// A Thumb build on an ARM processor lands here too. The tables at the end then hold the C++
// templates, so callers notice no difference but speed.
#define CORVANE_MIXER_ARM_LOOPS 0
#endif

namespace {

// The high byte carries the sign and the low byte is added unsigned: FF 38 gives -1 × 256 + 56 =
// -200. Reading single bytes lets p have any alignment and gives the same value in either host
// byte order.
inline int32 big_endian_sample(const uint8* p) { return int32(int8(p[0])) * 256 + p[1]; }

// Plays n output frames by picking, for each, the input frame its position falls in, without
// interpolation. data stays put and the high half of pos indexes from it, so the caller must keep
// pos + n × rate within 32 bits and choose n so that no index passes the last whole frame; mix_run
// does both. The format is fixed by the template arguments, so each instance keeps just its own
// branches.
template <bool SIXTEEN_BIT, bool STEREO, bool SIGNED_8BIT, bool STEREO_OUTPUT>
void cpp_loop(const uint8* data, uint32 pos, uint32 rate, int32 left_volume, int32 right_volume, int32* acc, int n)
{
  const int32 FRAME = (SIXTEEN_BIT ? 2 : 1) * (STEREO ? 2 : 1);
  // Flipping the top bit of a signed byte adds 128 to it: -1 (FF) becomes 127 (7F). Signed samples
  // thus arrive offset like unsigned ones, and the caller's constant part of -128 × volume serves
  // both formats.
  const uint8 flip = SIGNED_8BIT ? 0x80 : 0;
  for (int k = 0; k < n; ++k) {
    // With pos 0x8000 and a rate of 0x18000 (1.5 frames) the positions are 0x8000, 0x20000,
    // 0x38000 and 0x50000, which play input frames 0, 2, 3 and 5.
    const uint8* p = data + (pos >> 16) * FRAME;
    // The step after the last frame may carry pos beyond the data; that is harmless because the
    // loop ends before using it as an index.
    pos += rate;
    int32 l, r;
    if (SIXTEEN_BIT) {
      // Each side is shifted by itself, before any summing, and the shift rounds down. For mono
      // output this matters: sample 1 at volumes 128 and 128 gives 0 + 0, while one shift of the
      // summed product 256 would give 1.
      l = (big_endian_sample(p) * left_volume) >> 8;
      r = ((STEREO ? big_endian_sample(p + 2) : big_endian_sample(p)) * right_volume) >> 8;
    } else {
      // No shift here: the 8 bits a 16-bit product drops were never put in. Silence, byte 128, at
      // volume 256 adds 32768, which the constant part of -32768 already in the accumulator
      // cancels.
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

// Turns n frames of accumulators into output samples, with one unsigned comparison per sample to
// find whether it clamps. The bounds in scale must belong to its master volume, as write_frames
// derives them for volumes above zero.
template <bool SIXTEEN_BIT, bool STEREO>
void cpp_output(const int32* acc, uint8* out, int n, const mixer_scale& scale)
{
  // The largest sample; its complement is the smallest, so 0x7FFF ^ -1 is -32768 and 0x7F ^ -1 is
  // -128. The clamp below uses this to get both limits from one constant.
  const int32 top = SIXTEEN_BIT ? 0x7FFF : 0x7F;
  for (int i = 0; i < (STEREO ? 2 * n : n); ++i) {
    // A mono accumulator holds left plus right, so it is halved. The division goes toward zero (-3
    // gives -1), and the ARM writers must round the same way, where a bare shift would give -2.
    const int32 sum = STEREO ? acc[i] : acc[i] / 2;
    // A sum below lowest wraps to a huge unsigned value, so the one test against span catches both
    // ends. At master 256 lowest is -32768 and span 65536: sum 40000 gives 72768, too large, and
    // sum -40000 gives -7232, which as unsigned is too large as well.
    const uint32 from_lowest = uint32(sum) - uint32(scale.lowest);
    // When the test fails, the sign of the difference tells which end was passed: 40000 leaves a
    // clear top bit and yields top, -40000 a set one and yields its complement. This needs sums
    // whose distance from lowest stays below 2^31. The 8-bit shift of 16 keeps the high byte of
    // the 16-bit result: 1000 × 256 >> 16 is 3.
    const int32 v = from_lowest < scale.span ? int32(uint32(sum) * uint32(scale.master)) >> (SIXTEEN_BIT ? 8 : 16)
                                             : top ^ (int32(from_lowest) >> 31);
    if (SIXTEEN_BIT)
      reinterpret_cast<int16*>(out)[i] = int16(v);
    else
      out[i] = uint8(v);
  }
}

#if CORVANE_MIXER_ARM_LOOPS

// Runs BODY n times: once for an odd n, twice more for n's second bit, then
// four times a turn.
#define MIXER_REPEAT(BODY)                                                                                           \
  "movs %[n], %[n], lsr #1\n\t"                                                                                      \
  "bcc 1f\n\t" BODY "1:\n\t"                                                                                         \
  "movs %[n], %[n], lsr #1\n\t"                                                                                      \
  "bcc 2f\n\t" BODY BODY "2:\n\t"                                                                                    \
  "cmp %[n], #0\n\t"                                                                                                 \
  "beq 4f\n"                                                                                                         \
  "3:\n\t" BODY BODY BODY BODY "subs %[n], %[n], #1\n\t"                                                             \
  "bne 3b\n"                                                                                                         \
  "4:\n\t"

// The sample of a 16-bit mono frame into s (t is scratch), and the position on.
#define MIXER_LOAD_16_MONO                                                                                           \
  "mov %[t], %[pos], lsr #16\n\t"                                                                                    \
  "add %[t], %[data], %[t], lsl #1\n\t"                                                                              \
  "ldrsb %[s], [%[t]]\n\t"                                                                                           \
  "ldrb %[t], [%[t], #1]\n\t"                                                                                        \
  "add %[pos], %[pos], %[rate]\n\t"                                                                                  \
  "orr %[s], %[t], %[s], lsl #8\n\t"

// The samples of a 16-bit stereo frame into s and u.
#define MIXER_LOAD_16_STEREO                                                                                         \
  "mov %[t], %[pos], lsr #16\n\t"                                                                                    \
  "add %[t], %[data], %[t], lsl #2\n\t"                                                                              \
  "ldrsb %[s], [%[t]]\n\t"                                                                                           \
  "ldrb %[u], [%[t], #1]\n\t"                                                                                        \
  "add %[pos], %[pos], %[rate]\n\t"                                                                                  \
  "orr %[s], %[u], %[s], lsl #8\n\t"                                                                                 \
  "ldrsb %[u], [%[t], #2]\n\t"                                                                                       \
  "ldrb %[t], [%[t], #3]\n\t"                                                                                        \
  "orr %[u], %[t], %[u], lsl #8\n\t"

// The bytes of an 8-bit stereo frame into s and u.
#define MIXER_LOAD_8_STEREO                                                                                          \
  "mov %[t], %[pos], lsr #16\n\t"                                                                                    \
  "add %[t], %[data], %[t], lsl #1\n\t"                                                                              \
  "ldrb %[s], [%[t]]\n\t"                                                                                            \
  "ldrb %[u], [%[t], #1]\n\t"                                                                                        \
  "add %[pos], %[pos], %[rate]\n\t"

// A frame's two accumulators lie in two registers in ascending order, as a
// load and store multiple take them.
#define MIXER_SIDES                                                                                                  \
  register int32 left asm("r4");                                                                                     \
  register int32 right asm("r5")

// Operands the loops read on every turn and must leave unchanged. The functions using this have to
// name their parameters data, rate, lv and rv, since the macro picks them up by name.
#define MIXER_INPUTS [data] "r"(data), [rate] "r"(rate), [lv] "r"(lv), [rv] "r"(rv)

// One byte per frame means that pos >> 16 is itself the byte offset, so a single load with a
// shifted index fetches the sample; wider frames need the address worked out first. MIXER_REPEAT
// splits the count, so that 7 frames run as 1, then 2, then one turn of 4, and a count of 0 runs
// nothing.
void arm_8_mono_to_stereo(const uint8* data, uint32 pos, uint32 rate, int32 lv, int32 rv, int32* acc, int n)
{
  MIXER_SIDES;
  int32 s;
  // The early-clobber marks (=&r) keep the scratch registers apart from the inputs, which later
  // turns read again. The memory clobber is needed because the samples and accumulators are
  // reached through pointers and do not appear as operands; cc covers the flags the counting
  // changes.
  asm volatile(MIXER_REPEAT("ldrb %[s], [%[data], %[pos], lsr #16]\n\t"
                           "add %[pos], %[pos], %[rate]\n\t"
                           "ldmia %[acc], {%[l], %[r]}\n\t"
                           "mla %[l], %[s], %[lv], %[l]\n\t"
                           "mla %[r], %[s], %[rv], %[r]\n\t"
                           "stmia %[acc]!, {%[l], %[r]}\n\t")
               : [pos] "+r"(pos), [acc] "+r"(acc), [n] "+r"(n), [s] "=&r"(s), [l] "=&r"(left), [r] "=&r"(right)
               : MIXER_INPUTS
               : "cc", "memory");
}

// Same arithmetic as the unsigned 8-bit stereo case of cpp_loop: the left byte times lv and the
// right byte times rv, multiplied and added in one instruction each, as nothing has to be shifted.
void arm_8_stereo_to_stereo(const uint8* data, uint32 pos, uint32 rate, int32 lv, int32 rv, int32* acc, int n)
{
  MIXER_SIDES;
  // t carries the frame's address just until both bytes are loaded; s and u then hold left and
  // right.
  int32 s, t, u;
  asm volatile(MIXER_REPEAT(MIXER_LOAD_8_STEREO "ldmia %[acc], {%[l], %[r]}\n\t"
                                               "mla %[l], %[s], %[lv], %[l]\n\t"
                                               "mla %[r], %[u], %[rv], %[r]\n\t"
                                               "stmia %[acc]!, {%[l], %[r]}\n\t")
               : [pos] "+r"(pos), [acc] "+r"(acc), [n] "+r"(n), [s] "=&r"(s), [t] "=&r"(t), [u] "=&r"(u),
                 [l] "=&r"(left), [r] "=&r"(right)
               : MIXER_INPUTS
               : "cc", "memory");
}

// The product is formed in t and added with a shift instead of using multiply-accumulate: the >> 8
// must apply to this channel's product alone, not to the sum already in the accumulator.
void arm_16_mono_to_stereo(const uint8* data, uint32 pos, uint32 rate, int32 lv, int32 rv, int32* acc, int n)
{
  MIXER_SIDES;
  // t serves in turn as frame address, low byte and product, so s must be complete before the
  // first multiplication overwrites t.
  int32 s, t;
  asm volatile(MIXER_REPEAT(MIXER_LOAD_16_MONO "ldmia %[acc], {%[l], %[r]}\n\t"
                                              "mul %[t], %[s], %[lv]\n\t"
                                              "add %[l], %[l], %[t], asr #8\n\t"
                                              "mul %[t], %[s], %[rv]\n\t"
                                              "add %[r], %[r], %[t], asr #8\n\t"
                                              "stmia %[acc]!, {%[l], %[r]}\n\t")
               : [pos] "+r"(pos), [acc] "+r"(acc), [n] "+r"(n), [s] "=&r"(s), [t] "=&r"(t), [l] "=&r"(left),
                 [r] "=&r"(right)
               : MIXER_INPUTS
               : "cc", "memory");
}

// Works like the mono version, but with a sample for each side. Changes to the rounding here must
// also be made in cpp_loop, or the two builds would no longer produce equal sums.
void arm_16_stereo_to_stereo(const uint8* data, uint32 pos, uint32 rate, int32 lv, int32 rv, int32* acc, int n)
{
  MIXER_SIDES;
  // u first holds the left sample's low byte and then the right sample. t stays the address up to
  // the very last byte load, which overwrites it, and is free for products after that.
  int32 s, t, u;
  asm volatile(MIXER_REPEAT(MIXER_LOAD_16_STEREO "ldmia %[acc], {%[l], %[r]}\n\t"
                                                "mul %[t], %[s], %[lv]\n\t"
                                                "add %[l], %[l], %[t], asr #8\n\t"
                                                "mul %[t], %[u], %[rv]\n\t"
                                                "add %[r], %[r], %[t], asr #8\n\t"
                                                "stmia %[acc]!, {%[l], %[r]}\n\t")
               : [pos] "+r"(pos), [acc] "+r"(acc), [n] "+r"(n), [s] "=&r"(s), [t] "=&r"(t), [u] "=&r"(u),
                 [l] "=&r"(left), [r] "=&r"(right)
               : MIXER_INPUTS
               : "cc", "memory");
}

// Mono output: one accumulator a frame, both sides added into it.
void arm_8_mono_to_mono(const uint8* data, uint32 pos, uint32 rate, int32 lv, int32 rv, int32* acc, int n)
{
  // Without a shift the two products add up exactly, so one multiplication does for both sides:
  // byte 200 at volumes 256 and 128 gives 200 × 384 = 76800 = 51200 + 25600.
  const int32 both = lv + rv;
  int32 s, a;
  // The store moves acc on by 4 bytes after writing, one accumulator per frame, so the load before
  // it must use the address unchanged.
  asm volatile(MIXER_REPEAT("ldrb %[s], [%[data], %[pos], lsr #16]\n\t"
                           "add %[pos], %[pos], %[rate]\n\t"
                           "ldr %[a], [%[acc]]\n\t"
                           "mla %[a], %[s], %[both], %[a]\n\t"
                           "str %[a], [%[acc]], #4\n\t")
               : [pos] "+r"(pos), [acc] "+r"(acc), [n] "+r"(n), [s] "=&r"(s), [a] "=&r"(a)
               : [data] "r"(data), [rate] "r"(rate), [both] "r"(both)
               : "cc", "memory");
}

// Two different samples cannot share one multiplication, so each byte is multiplied by its own
// volume and both go into the same accumulator.
void arm_8_stereo_to_mono(const uint8* data, uint32 pos, uint32 rate, int32 lv, int32 rv, int32* acc, int n)
{
  int32 s, t, u, a;
  asm volatile(MIXER_REPEAT(MIXER_LOAD_8_STEREO "ldr %[a], [%[acc]]\n\t"
                                               "mla %[a], %[s], %[lv], %[a]\n\t"
                                               "mla %[a], %[u], %[rv], %[a]\n\t"
                                               "str %[a], [%[acc]], #4\n\t")
               : [pos] "+r"(pos), [acc] "+r"(acc), [n] "+r"(n), [s] "=&r"(s), [t] "=&r"(t), [u] "=&r"(u),
                 [a] "=&r"(a)
               : MIXER_INPUTS
               : "cc", "memory");
}

// Unlike the 8-bit version this cannot add the volumes first: each product loses its low 8 bits
// separately, and one multiplication by the summed volume could come out 1 higher than cpp_loop.
void arm_16_mono_to_mono(const uint8* data, uint32 pos, uint32 rate, int32 lv, int32 rv, int32* acc, int n)
{
  int32 s, t, a;
  asm volatile(MIXER_REPEAT(MIXER_LOAD_16_MONO "ldr %[a], [%[acc]]\n\t"
                                              "mul %[t], %[s], %[lv]\n\t"
                                              "add %[a], %[a], %[t], asr #8\n\t"
                                              "mul %[t], %[s], %[rv]\n\t"
                                              "add %[a], %[a], %[t], asr #8\n\t"
                                              "str %[a], [%[acc]], #4\n\t")
               : [pos] "+r"(pos), [acc] "+r"(acc), [n] "+r"(n), [s] "=&r"(s), [t] "=&r"(t), [a] "=&r"(a)
               : MIXER_INPUTS
               : "cc", "memory");
}

// Left and right are each multiplied and shifted before they join the accumulator, as in cpp_loop,
// so the rounding of one side does not depend on the other.
void arm_16_stereo_to_mono(const uint8* data, uint32 pos, uint32 rate, int32 lv, int32 rv, int32* acc, int n)
{
  int32 s, t, u, a;
  asm volatile(MIXER_REPEAT(MIXER_LOAD_16_STEREO "ldr %[a], [%[acc]]\n\t"
                                                "mul %[t], %[s], %[lv]\n\t"
                                                "add %[a], %[a], %[t], asr #8\n\t"
                                                "mul %[t], %[u], %[rv]\n\t"
                                                "add %[a], %[a], %[t], asr #8\n\t"
                                                "str %[a], [%[acc]], #4\n\t")
               : [pos] "+r"(pos), [acc] "+r"(acc), [n] "+r"(n), [s] "=&r"(s), [t] "=&r"(t), [u] "=&r"(u),
                 [a] "=&r"(a)
               : MIXER_INPUTS
               : "cc", "memory");
}

// One output sample from the accumulator X: t is scratch, o the sample.
#define MIXER_OUTPUT_SAMPLE(X, SHIFT, STORE)                                                                        \
  "sub %[t], %[" X "], %[lowest]\n\t"                                                                                \
  "cmp %[t], %[span]\n\t"                                                                                            \
  "mul %[o], %[" X "], %[master]\n\t"                                                                                \
  "mov %[o], %[o], asr #" SHIFT "\n\t"                                                                               \
  "eorhs %[o], %[top], %[t], asr #31\n\t" STORE "\n\t"

// Copies of the scale's fields in registers, so the loop does not reload them for each sample. The
// function using this must declare a local called top with the limit for its sample size.
#define MIXER_OUTPUT_INPUTS                                                                                          \
  [master] "r"(scale.master), [lowest] "r"(scale.lowest), [span] "r"(scale.span), [top] "r"(top)

// The ARM form of cpp_output without a branch per sample. The product is computed even for sums
// that clamp, and eorhs then replaces it when the difference is at or above span. The
// multiplication and shift between cmp and eorhs must not set the flags, or the clamp would test
// the wrong result. n counts frames, so each repeat stores two samples.
void arm_output_16_stereo(const int32* acc, uint8* out, int n, const mixer_scale& scale)
{
  MIXER_SIDES;
  int32 t, o;
  // Held in a register because the exclusive-or takes the shifted difference as its other operand,
  // leaving no place for a constant.
  const int32 top = 0x7FFF;
  asm volatile(MIXER_REPEAT("ldmia %[acc]!, {%[l], %[r]}\n\t" MIXER_OUTPUT_SAMPLE(
                   "l", "8", "strh %[o], [%[out]], #2") MIXER_OUTPUT_SAMPLE("r", "8", "strh %[o], [%[out]], #2"))
               : [acc] "+r"(acc), [out] "+r"(out), [n] "+r"(n), [t] "=&r"(t), [o] "=&r"(o), [l] "=&r"(left),
                 [r] "=&r"(right)
               : MIXER_OUTPUT_INPUTS
               : "cc", "memory");
}

// Differs from the 16-bit writer in the shift of 16 and the byte stores. Clamping happens before
// the store, so the byte written holds the whole value, from -128 to 127.
void arm_output_8_stereo(const int32* acc, uint8* out, int n, const mixer_scale& scale)
{
  MIXER_SIDES;
  int32 t, o;
  const int32 top = 0x7F;
  asm volatile(MIXER_REPEAT("ldmia %[acc]!, {%[l], %[r]}\n\t" MIXER_OUTPUT_SAMPLE(
                   "l", "16", "strb %[o], [%[out]], #1") MIXER_OUTPUT_SAMPLE("r", "16", "strb %[o], [%[out]], #1"))
               : [acc] "+r"(acc), [out] "+r"(out), [n] "+r"(n), [t] "=&r"(t), [o] "=&r"(o), [l] "=&r"(left),
                 [r] "=&r"(right)
               : MIXER_OUTPUT_INPUTS
               : "cc", "memory");
}

// Mono output: half the sum, toward zero.
#define MIXER_HALF_SUM                                                                                               \
  "ldr %[l], [%[acc]], #4\n\t"                                                                                       \
  "add %[l], %[l], %[l], lsr #31\n\t"                                                                                \
  "mov %[l], %[l], asr #1\n\t"

// MIXER_HALF_SUM adds the sign bit before shifting, which gives the division toward zero that
// cpp_output uses: -3 becomes -2 and then -1, while 3 stays 3 and becomes 1.
void arm_output_16_mono(const int32* acc, uint8* out, int n, const mixer_scale& scale)
{
  // sum is bound to the operand name l, the name MIXER_HALF_SUM writes. It needs no fixed register
  // as there is no load multiple here.
  int32 t, o, sum;
  const int32 top = 0x7FFF;
  asm volatile(MIXER_REPEAT(MIXER_HALF_SUM MIXER_OUTPUT_SAMPLE("l", "8", "strh %[o], [%[out]], #2"))
               : [acc] "+r"(acc), [out] "+r"(out), [n] "+r"(n), [t] "=&r"(t), [o] "=&r"(o), [l] "=&r"(sum)
               : MIXER_OUTPUT_INPUTS
               : "cc", "memory");
}

// Halves first and clamps afterwards, so two loud sides that together exceed the range are judged
// by their average, as in the C++ version.
void arm_output_8_mono(const int32* acc, uint8* out, int n, const mixer_scale& scale)
{
  int32 t, o, sum;
  const int32 top = 0x7F;
  asm volatile(MIXER_REPEAT(MIXER_HALF_SUM MIXER_OUTPUT_SAMPLE("l", "16", "strb %[o], [%[out]], #1"))
               : [acc] "+r"(acc), [out] "+r"(out), [n] "+r"(n), [t] "=&r"(t), [o] "=&r"(o), [l] "=&r"(sum)
               : MIXER_OUTPUT_INPUTS
               : "cc", "memory");
}

// Stores the pattern four words at a time.
void arm_fill(int32* acc, int n, int32 even, int32 odd)
{
  // A store multiple writes its registers in ascending order of number, whatever order they are
  // listed in. Fixing r4 to r7 with alternating values is what puts even, odd, even, odd into
  // memory.
  register int32 a0 asm("r4") = even;
  register int32 a1 asm("r5") = odd;
  register int32 a2 asm("r6") = even;
  register int32 a3 asm("r7") = odd;
  // Here n counts groups of four words, not words or frames, so one full turn of the repeat fills
  // sixteen accumulators.
  asm volatile(MIXER_REPEAT("stmia %[acc]!, {%[a0], %[a1], %[a2], %[a3]}\n\t")
               : [acc] "+r"(acc), [n] "+r"(n)
               : [a0] "r"(a0), [a1] "r"(a1), [a2] "r"(a2), [a3] "r"(a3)
               : "cc", "memory");
}

#endif

} // namespace

// Gives mix_run the loop for a channel's format. Both builds fill the table in the same layout, so
// a new loop must go into the same place in each half.
mixer_loop mixer_loop_for(bool sixteen_bit, bool stereo, bool signed_8bit, bool stereo_output)
{
  // [stereo output][format: 8-bit, signed 8-bit, 16-bit][stereo]
  static const mixer_loop loops[2][3][2] = {
#if CORVANE_MIXER_ARM_LOOPS
      {{arm_8_mono_to_mono, arm_8_stereo_to_mono},
       {cpp_loop<false, false, true, false>, cpp_loop<false, true, true, false>},
       {arm_16_mono_to_mono, arm_16_stereo_to_mono}},
      {{arm_8_mono_to_stereo, arm_8_stereo_to_stereo},
       {cpp_loop<false, false, true, true>, cpp_loop<false, true, true, true>},
       {arm_16_mono_to_stereo, arm_16_stereo_to_stereo}},
#else
      {{cpp_loop<false, false, false, false>, cpp_loop<false, true, false, false>},
       {cpp_loop<false, false, true, false>, cpp_loop<false, true, true, false>},
       {cpp_loop<true, false, false, false>, cpp_loop<true, true, false, false>}},
      {{cpp_loop<false, false, false, true>, cpp_loop<false, true, false, true>},
       {cpp_loop<false, false, true, true>, cpp_loop<false, true, true, true>},
       {cpp_loop<true, false, false, true>, cpp_loop<true, true, false, true>}},
#endif
  };
  // The 16-bit test comes first, so signed_8bit has no effect on 16-bit data. The bools index as 0
  // or 1.
  return loops[stereo_output][sixteen_bit ? 2 : signed_8bit ? 1 : 0][stereo];
}

// Sets the starting value of every accumulator: even words for left and odd words for right in
// stereo. In mono neighbouring words are successive frames, so the caller passes the same value
// twice.
void fill_accumulators(int32* acc, int words, int32 even, int32 odd)
{
  // Rounds up to whole groups of four, so up to three words past the requested number are written:
  // 5 words fill 8. The buffer needs that room; the callback's 512 words, a multiple of four, have
  // it for its largest request.
  const int quads = (words + 3) / 4;
#if CORVANE_MIXER_ARM_LOOPS
  if (quads > 0)
    arm_fill(acc, quads, even, odd);
#else
  // Steps by pairs to keep the even and odd values in their places, and covers the same rounded-up
  // length as the ARM store.
  for (int i = 0; i < 4 * quads; i += 2) {
    acc[i] = even;
    acc[i + 1] = odd;
  }
#endif
}

// Converts n frames, not samples, through the writer for the output format. It expects a scale
// made for a master volume above zero; write_frames deals with zero and negative volumes itself.
void write_mixer_output(const int32* acc, uint8* out, int n, const mixer_scale& scale, bool sixteen_bit, bool stereo)
{
  typedef void (*writer)(const int32*, uint8*, int, const mixer_scale&);
  // [16-bit][stereo]
  static const writer writers[2][2] = {
#if CORVANE_MIXER_ARM_LOOPS
      {arm_output_8_mono, arm_output_8_stereo},
      {arm_output_16_mono, arm_output_16_stereo},
#else
      {cpp_output<false, false>, cpp_output<false, true>},
      {cpp_output<true, false>, cpp_output<true, true>},
#endif
  };
  // Both bools serve as indexes, so the rows must stay in the order 8-bit, 16-bit and the columns
  // mono, stereo.
  writers[sixteen_bit][stereo](acc, out, n, scale);
}
