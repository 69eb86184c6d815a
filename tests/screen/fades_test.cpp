// Colour fades: the effect procedures' arithmetic, gamma correction, the
// fades' phases, priorities and timing on a clock of the test's own, the
// liquid tints, and the faders' ZML.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XML_ParseTreeRoot.h"
#include "configuration_tree.h"
#include "csmisc.h"
#include "fades.h"
#include "fake_machine_clock.h"
#include "screen.h"
#include "zml_fixtures.h"

namespace {

// Entries past the given ones stay 0. There is no bounds check, so the list must fit the table's
// fixed array.
color_table table_of(const std::vector<rgb_entry>& entries)
{
  color_table t = {};
  t.color_count = int16(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    t.colors[i] = entries[i];
  return t;
}

// Every entry of the first count: red, green, blue.
std::vector<std::vector<uint16>> colors_of(const color_table& t)
{
  // The flags are left out, so tables compared through this agree or differ by colour alone.
  std::vector<std::vector<uint16>> out;
  for (int i = 0; i < t.color_count; ++i)
    out.push_back({t.colors[i].red, t.colors[i].green, t.colors[i].blue});
  return out;
}

// A reading moves the clock on by step milliseconds, so that a fade run to
// its end finishes at once.
class SteppingClock : public machine_clock {
public:
  uint32 ticks_ms() override { return now += step; }
  void delay_ms(uint32 ms) override { now += ms; }
  uint32 now = 1000, step = 10;
};

class Fades : public testing::Test {
protected:
  void SetUp() override
  {
    // Starts the fades and the static generator over, so that no test depends on the one before
    // it.
    allocate_fade_state();
    allocate_screen_records();
    kept_world = world_color_table;
    kept_visible = visible_color_table;
    // Black and white show the ends of the range, and the third colour has three unequal
    // components. Both globals point at the fixture's own tables, so tests can read and spoil them
    // directly.
    world = table_of({{0, 0, 0, 0}, {65535, 65535, 65535, 0}, {1000, 30000, 60000, 0}});
    visible = world;
    world_color_table = &world;
    visible_color_table = &visible;
  }
  void TearDown() override
  {
    // A running fade goes on writing to the tables it was given, and those die with the test. The
    // state is therefore started over before the fixture goes.
    allocate_fade_state();
    world_color_table = kept_world;
    visible_color_table = kept_visible;
  }

  // One procedure on one colour: the resulting red, green and blue.
  static std::vector<uint16> run_once(int16 procedure, rgb_entry base, rgb_color color, _fixed opacity)
  {
    // Borrows the red fade's live record, puts in the procedure and colour under test, and applies
    // it once at the given opacity without starting a fade. The record is shared with the other
    // tests and is copied back afterwards.
    fade_definition* d = get_fade_definition(_fade_red);
    const fade_definition kept = *d;
    d->procedure = procedure;
    d->color = color;
    // The source has flags 0 and the target 0x1234, so a procedure that copied whole entries would
    // be noticed.
    color_table from = table_of({base}), to = table_of({{0, 0, 0, 0x1234}});
    apply_fade_and_show(_fade_red, opacity, &from, &to);
    *d = kept;
    EXPECT_EQ(0x1234, to.colors[0].flags) << "the flags words stay";
    return {to.colors[0].red, to.colors[0].green, to.colors[0].blue};
  }

  // Declared before the scope that installs it, so the clock exists before it is put in place and
  // is destroyed after the scope has ended.
  FakeMachineClock clock;
  ScopedMachineClock scoped{clock};
  color_table world = {}, visible = {};
  color_table* kept_world = nullptr;
  color_table* kept_visible = nullptr;
};

// The static generator as it steps from 1.
std::vector<uint16> static_generator(size_t steps)
{
  // A 16-bit shift register with feedback: the bit shifted out decides whether 0xB400 is mixed in.
  // From 1 the first values are 0xB400, 0x5A00 and 0x2D00.
  std::vector<uint16> out;
  uint16 s = 1;
  for (size_t i = 0; i < steps; ++i) {
    // The low bit must be read before the shift drops it.
    const bool low = s & 1;
    s = uint16(s >> 1);
    if (low)
      s ^= 0xB400;
    out.push_back(s);
  }
  return out;
}

} // namespace

TEST_F(Fades, ProceduresComputeEachComponentByTheirRules)
{
  const _fixed HALF = FIXED_ONE / 2;
  // Opacity is fixed point with 65536 as 1.0. Half way from 0 to 65535 is 32767.5, cut to 32767;
  // the other way -32767.5 goes down to -32768, and 65535 less that is 32767 as well. In the first
  // soft tint row red ends near 50000, the brightest component of the base, and not near its own
  // 10000.
  const struct {
    const char* what;
    int16 procedure;
    rgb_entry base;
    rgb_color color;
    _fixed opacity;
    std::vector<uint16> expected;
  } rows[] = {
      {"tint at 1.0 is the colour", _tint_color_table, {100, 40000, 65535, 0}, {65535, 0, 12345}, FIXED_ONE,
       {65535, 0, 12345}},
      {"tint at 0 is the base", _tint_color_table, {100, 40000, 65535, 0}, {65535, 0, 12345}, 0, {100, 40000, 65535}},
      {"tint half way, shifts rounding down", _tint_color_table, {0, 65535, 1000, 0}, {65535, 0, 1000}, HALF,
       {32767, 32767, 1000}},
      {"tint below 0 pushes away", _tint_color_table, {1000, 1000, 1000, 0}, {0, 0, 0}, -HALF, {1500, 1500, 1500}},
      {"negate at 1.0 with white inverts", _negate_color_table, {0, 65535, 1000, 0}, {65535, 65535, 65535},
       FIXED_ONE, {65535, 0, 64535}},
      {"negate at 0 leaves", _negate_color_table, {0, 65535, 1000, 0}, {65535, 65535, 65535}, 0, {0, 65535, 1000}},
      // 65535 x 65535 passes 2^31: -2 after the shift; a negative result
      // keeps its low 16 bits.
      {"dodge with bright components", _dodge_color_table, {65535, 65535, 0, 0}, {0, 65535, 0}, FIXED_ONE,
       {1, 65535, 65535}},
      {"burn with bright components", _burn_color_table, {65535, 40000, 65535, 0}, {65535, 65535, 0}, 0,
       {65534, 39999, 65535}},
      {"soft tint by the brightest component", _soft_tint_color_table, {10000, 50000, 0, 0}, {65535, 0, 32768},
       FIXED_ONE, {49919, 0, 24960}},
      {"soft tint reads a negative opacity as large", _soft_tint_color_table, {1000, 1000, 1000, 0}, {0, 0, 0},
       -HALF, {7644, 7644, 7644}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.expected, run_once(row.procedure, row.base, row.color, row.opacity));
  }
}

TEST_F(Fades, RandomizeAddsTheStaticGeneratorUnderItsMaskAndStepsItEvenWithoutOne)
{
  // Three runs of one colour take three steps each, one per component, so nine values are needed.
  // The first run shows none of its steps; the second must therefore begin at the fourth value,
  // s[3].
  const std::vector<uint16> s = static_generator(9);
  // At 0 the colours stay while three steps pass.
  EXPECT_EQ((std::vector<uint16>{100, 200, 300}), run_once(_randomize_color_table, {100, 200, 300, 0}, {}, 0));
  // At 1.0 the mask is 0xFFFF and the sums wrap.
  EXPECT_EQ((std::vector<uint16>{uint16(65535 + s[3]), uint16(1 + s[4]), uint16(2 + s[5])}),
            run_once(_randomize_color_table, {65535, 1, 2, 0}, {}, FIXED_ONE));
  // 100 takes the mask 127.
  EXPECT_EQ((std::vector<uint16>{uint16(s[6] & 127), uint16(s[7] & 127), uint16(s[8] & 127)}),
            run_once(_randomize_color_table, {0, 0, 0, 0}, {}, 100));
}

TEST_F(Fades, GammaLevelsAsTables)
{
  // Each component through single precision to the level's power, times
  // 65535, truncated (Python's struct and float arithmetic give these).
  const std::vector<uint16> inputs = {0, 1, 4096, 32768, 65535};
  // One row per gamma level and one column per input; a new level needs a new row, since the loop
  // below indexes by level. The ends 0 and 65535 stay put at every level, the rows before the
  // third darken the middle values, and those after it brighten them.
  const std::vector<std::vector<uint16>> expected = {
      {0, 0, 1782, 26616, 65535},  {0, 0, 2702, 29532, 65535},  {0, 0, 4095, 32767, 65535},
      {0, 1, 4705, 33923, 65535},  {0, 3, 5404, 35119, 65535},  {0, 5, 6208, 36358, 65535},
      {0, 12, 7750, 38431, 65535}, {0, 27, 9410, 40341, 65535},
  };
  color_table source = {};
  source.color_count = int16(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i)
    source.colors[i] = {inputs[i], inputs[i], inputs[i], 7};
  for (int16 level = 0; level < NUMBER_OF_GAMMA_LEVELS; ++level) {
    SCOPED_TRACE(level);
    color_table corrected = {};
    gamma_correct_color_table(&source, &corrected, level);
    ASSERT_EQ(source.color_count, corrected.color_count);
    for (size_t i = 0; i < inputs.size(); ++i) {
      EXPECT_EQ(expected[size_t(level)][i], corrected.colors[i].red);
      EXPECT_EQ(expected[size_t(level)][i], corrected.colors[i].blue);
      EXPECT_EQ(0, corrected.colors[i].flags) << "flags are not copied";
    }
  }
}

TEST_F(Fades, AFadeRunsThroughItsPhasesOnTheClock)
{
  color_table animated = world;
  // This fade takes 500 ms from black to the world's colours. At 250 ms white stands at half of
  // 65535, cut to 32767.
  begin_screen_fade(_fade_cinematic_fade_in, &world, &animated);
  EXPECT_EQ((std::vector<std::vector<uint16>>(3, {0, 0, 0})), colors_of(animated)) << "black at the start";
  EXPECT_EQ(_fade_cinematic_fade_in, running_screen_fade_type());

  clock.advance(250);
  EXPECT_TRUE(step_screen_fade());
  EXPECT_EQ((std::vector<uint16>{32767, 32767, 32767}), colors_of(animated)[1]) << "half way to white";

  clock.advance(249);
  EXPECT_TRUE(step_screen_fade());
  // At exactly 500 ms the step answers that the fade is over, but it has still written the final
  // colours. A caller that stops on false thus has the finished table.
  clock.advance(1);
  EXPECT_FALSE(step_screen_fade()) << "the period is over";
  EXPECT_EQ(colors_of(world), colors_of(animated));
  EXPECT_TRUE(screen_fade_done());
  EXPECT_FALSE(step_screen_fade());
}

TEST_F(Fades, OneShotFadesApplyAtOnceAndLeaveNothingRunning)
{
  // Neither fade here needs a step: the colours are in the table when the call returns, and
  // nothing is left for the clock to run.
  color_table animated = world;
  begin_screen_fade(_fade_start_cinematic_fade_in, &world, &animated);
  EXPECT_EQ((std::vector<std::vector<uint16>>(3, {0, 0, 0})), colors_of(animated));
  EXPECT_TRUE(screen_fade_done());
  begin_screen_fade(_fade_end_cinematic_fade_out, &world, &animated);
  EXPECT_EQ(colors_of(world), colors_of(animated));
  EXPECT_TRUE(screen_fade_done());
  // An undefined type does nothing.
  animated = table_of({{1, 2, 3, 0}});
  begin_screen_fade(NUMBER_OF_FADE_TYPES, &world, &animated);
  begin_screen_fade(NONE, &world, &animated);
  EXPECT_EQ((std::vector<uint16>{1, 2, 3}), colors_of(animated)[0]);
  EXPECT_EQ(nullptr, get_fade_definition(NUMBER_OF_FADE_TYPES));
  EXPECT_EQ(nullptr, get_fade_definition(-1));
}

TEST_F(Fades, PrioritiesAndTheHalfSecondOfTheSameTypeDecideWhichFadeRuns)
{
  // The clock stands still through this part, so priority alone decides between the two.
  start_world_fade(_fade_long_bright);
  start_world_fade(_fade_bright);
  EXPECT_EQ(_fade_long_bright, running_screen_fade_type()) << "a lower priority is refused";
  end_screen_fade();
  EXPECT_EQ(colors_of(world), colors_of(visible)) << "ended at its final opacity";
  EXPECT_TRUE(screen_fade_done());

  // The same type again within 500 ms keeps the first: it ends 750 ms after
  // its own start.
  start_world_fade(_fade_big_red);
  // The second request comes 300 ms after the first. At 750 ms the first fade is over; had the
  // request restarted it, it would be 450 ms old and still running.
  clock.advance(300);
  start_world_fade(_fade_big_red);
  clock.advance(450);
  EXPECT_FALSE(step_screen_fade());

  // After 500 ms it starts again.
  start_world_fade(_fade_big_red);
  // Now the second request comes after 600 ms and is taken. At 750 ms from the first start the new
  // fade is only 150 ms old, so the step still reports it running.
  clock.advance(600);
  start_world_fade(_fade_big_red);
  clock.advance(150);
  EXPECT_TRUE(step_screen_fade());
  // An equal priority replaces.
  start_world_fade(_fade_red);
  EXPECT_EQ(_fade_red, running_screen_fade_type());
}

TEST_F(Fades, TheFlickerJittersItsOpacityUpward)
{
  // A tint of 256 towards black makes the red component the opacity's
  // bits 8 to 23.
  fade_definition* d = get_fade_definition(_fade_flicker_negative);
  const fade_definition kept = *d;
  d->procedure = _tint_color_table;
  d->color = {256, 0, 0};
  // The base is black, so the red component holds the tint alone and can be read as the opacity
  // shifted right by 8.
  color_table base = table_of({{0, 0, 0, 0}}), animated = base;
  begin_screen_fade(_fade_flicker_negative, &base, &animated);
  std::vector<int> seen;
  for (int step = 1; step <= 4; ++step) {
    clock.advance(100);
    ASSERT_TRUE(step_screen_fade());
    // The plain opacity falls from 1.0 to 0 in 500 ms. At step 1 it is 65536 - 13107 = 52429,
    // which is 204 after the shift. The jitter may raise that up to double, and the 1 more allows
    // for the bits cut off: 409 at most.
    const int interpolated = (FIXED_ONE - FIXED_ONE * 100 * step / 500) >> 8;
    const int a = animated.colors[0].red;
    EXPECT_GE(a, interpolated) << step;
    EXPECT_LE(a, 2 * interpolated + 1) << step;
    seen.push_back(a - interpolated);
  }
  *d = kept;
  // Four differences of 0 would mean that no jitter was applied at all; a single step without any
  // is allowed.
  EXPECT_NE(std::vector<int>(4, 0), seen) << "the generator moved it";
}

TEST_F(Fades, AnElapsedTimePast32767MillisecondsWrapsNegative)
{
  fade_definition* d = get_fade_definition(_fade_long_orange);
  const fade_definition kept = *d;
  d->period = 32767;
  start_world_fade(_fade_long_orange);
  // As a signed 16-bit number 40000 is 40000 - 65536 = -25536, which is below the period of 32767,
  // so the fade counts as unfinished.
  clock.advance(40000);
  EXPECT_TRUE(step_screen_fade()) << "still within its period as 16 bits see it";
  *d = kept;
}

TEST_F(Fades, ANegativePeriodFromZmlDividesWithoutTrapping)
{
  // 1.0 times an elapsed -32768 is -2^31; divided by -1 it would trap.
  fade_definition* d = get_fade_definition(_fade_long_orange);
  const fade_definition kept = *d;
  // With these ends the opacity difference is exactly 1.0, which gives the extreme product named
  // above.
  d->initial_opacity = 0;
  d->final_opacity = FIXED_ONE;
  d->period = -1;
  start_world_fade(_fade_long_orange);
  // An elapsed 32768 reads as -32768, which is less than the period of -1, so the step goes on to
  // the division. One millisecond later it is -32767, and that product divided by -1 is
  // 2147418112, which fits in 32 bits.
  clock.advance(32768);
  EXPECT_TRUE(step_screen_fade());
  clock.advance(1);
  EXPECT_TRUE(step_screen_fade());
  *d = kept;
}

TEST_F(Fades, RunningAFadeToItsEndWaitsForNobody)
{
  SteppingClock stepping;
  // Replaces the fixture's clock until the test ends, so the run to the end needs no call to
  // advance.
  ScopedMachineClock moving(stepping);
  color_table t = world;
  run_screen_fade_to_end(_fade_cinematic_fade_out, &t);
  EXPECT_TRUE(screen_fade_done());
  EXPECT_EQ(colors_of(world), colors_of(t)) << "the base table is not changed";

  // A refused fade runs the one that ran to its end instead.
  start_world_fade(_fade_long_bright);
  run_screen_fade_to_end(_fade_cinematic_fade_out, &t);
  EXPECT_TRUE(screen_fade_done());
  EXPECT_EQ(colors_of(world), colors_of(visible)) << "the bright flash ran out";
}

TEST_F(Fades, LiquidTintsLieUnderTheFadesAndApplyWhenTheyChangeOrAreForced)
{
  // White at 0.75 keeps a quarter of its red and green: 65535 / 4 is 16383 after rounding down.
  // Black stays black, because the soft tint is scaled by the brightest component of the base.
  const std::vector<std::vector<uint16>> tinted = {{0, 0, 0}, {16383, 16383, 65343}};
  set_liquid_fade_effect(0); // soft blue at 0.75
  EXPECT_EQ(0, current_liquid_fade_effect());
  EXPECT_EQ(tinted[1], colors_of(visible)[1]);
  EXPECT_EQ(tinted[0], colors_of(visible)[0]);

  // Spoils one visible colour as a mark. If the mark survives a call, nothing was applied; if the
  // tint returns, the table was written again.
  visible.colors[1] = {1, 2, 3, 0};
  set_liquid_fade_effect(0);
  EXPECT_EQ((std::vector<uint16>{1, 2, 3}), colors_of(visible)[1]) << "unchanged: nothing applied";
  // The argument counts how many settings of an unchanged effect are applied anyway. One is asked
  // for, so the next call applies and the one after it does not.
  force_liquid_fade_updates(1);
  set_liquid_fade_effect(0);
  EXPECT_EQ(tinted[1], colors_of(visible)[1]) << "forced";
  visible.colors[1] = {1, 2, 3, 0};
  set_liquid_fade_effect(0);
  EXPECT_EQ((std::vector<uint16>{1, 2, 3}), colors_of(visible)[1]) << "the forced count is used up";

  // A fade lies over the tint; white at 1.0 covers it.
  start_world_fade(_fade_big_white);
  EXPECT_EQ((std::vector<std::vector<uint16>>(3, {65535, 65535, 65535})), colors_of(visible));
  // While a fade runs a new effect waits for its next step.
  visible.colors[0] = {4, 5, 6, 0};
  // With a fade running the effect is only remembered. Ending the fade writes the table once more
  // and brings the new tint in.
  set_liquid_fade_effect(1);
  EXPECT_EQ((std::vector<uint16>{4, 5, 6}), colors_of(visible)[0]);
  end_screen_fade();
  EXPECT_NE(colors_of(world), colors_of(visible)) << "the orange tint under the ended fade";
}

TEST_F(Fades, ALiquidEffectOutsideTheTableLaysNoTintAndTheFadesStillShow)
{
  // The first value is one past the last effect and the second is negative, so both ends of the
  // range check are met.
  for (int16 effect : {int16(NUMBER_OF_FADE_EFFECT_TYPES), int16(-7)}) {
    SCOPED_TRACE(effect);
    // Forgets the effect and the white fade of the turn before; a fade still running would hold
    // back the new effect.
    allocate_fade_state();
    // Starts from colours that differ from the world's, so that equality below proves the table
    // was written.
    visible = table_of({{9, 9, 9, 0}, {9, 9, 9, 0}, {9, 9, 9, 0}});
    set_liquid_fade_effect(effect);
    EXPECT_EQ(colors_of(world), colors_of(visible)) << "the world's colours, untinted";
    start_world_fade(_fade_big_white);
    EXPECT_EQ((std::vector<std::vector<uint16>>(3, {65535, 65535, 65535})), colors_of(visible));
  }
}

// ---- ZML ----

class FadersZml : public Fades {
protected:
  void SetUp() override
  {
    Fades::SetUp();
    // Hooks the program's own parser tree for faders under the test's elements, so parsing changes
    // the live fade records.
    solenari.attach_child(faders_parser_tree());
    root.attach_child(&solenari);
  }
  void TearDown() override
  {
    // The fade records are shared by the whole program. Resetting here keeps one test's values out
    // of the next, also when the test stopped early.
    faders_parser_tree()->reset_descendant_values();
    Fades::TearDown();
  }
  bool parse(const std::string& body)
  {
    // Errors of an earlier parse are dropped, so reported() speaks of the latest body alone.
    block.interpret_errors.clear();
    return parse_block(block, &root, "<solenari><faders>" + body + "</faders></solenari>");
  }
  bool reported(const std::string& text) const
  {
    for (const std::string& e : block.interpret_errors)
      if (e.find(text) != std::string::npos)
        return true;
    return false;
  }

  XML_ElementParser root{""};
  XML_ElementParser solenari{"solenari"};
  RecordingDataBlock block;
};

TEST_F(FadersZml, AFaderReplacesTheFieldsItGivesAndAResetRestoresThem)
{
  // Copied by value: the pointer leads to the live record, which the parse below overwrites. Index
  // 5 is the red fade.
  const fade_definition before = *get_fade_definition(_fade_red);
  ASSERT_TRUE(parse("<fader index=\"5\" type=\"2\" initial_opacity=\"0.5\" final_opacity=\"-1.25\" period=\"900\" "
                    "flags=\"2\" priority=\"3\"><color red=\"0\" green=\"0.5\" blue=\"1\"/></fader>"));
  const fade_definition* d = get_fade_definition(_fade_red);
  EXPECT_EQ(_negate_color_table, d->procedure);
  EXPECT_EQ(32768, d->initial_opacity);
  // -1.25 * 65536 is -81920; with the half it is -81919.5, and dropping the fraction gives -81919.
  EXPECT_EQ(-81919, d->final_opacity) << "times 65536 plus a half, truncated toward zero";
  EXPECT_EQ(900, d->period);
  EXPECT_EQ(2, d->flags);
  EXPECT_EQ(3, d->priority);
  EXPECT_EQ(0, d->color.red);
  EXPECT_EQ(32768, d->color.green);
  EXPECT_EQ(65535, d->color.blue);

  // Gives the period alone. The priority of 3 set by the first body must remain, so a fader builds
  // on the current record and not on the original one.
  ASSERT_TRUE(parse("<fader index=\"5\" period=\"10\"/>"));
  EXPECT_EQ(10, get_fade_definition(_fade_red)->period);
  EXPECT_EQ(3, get_fade_definition(_fade_red)->priority) << "fields not given stay";

  faders_parser_tree()->reset_descendant_values();
  d = get_fade_definition(_fade_red);
  EXPECT_EQ(before.period, d->period);
  EXPECT_EQ(before.initial_opacity, d->initial_opacity);
  EXPECT_EQ(before.color.red, d->color.red);
  EXPECT_EQ(before.procedure, d->procedure);
}

TEST_F(FadersZml, ALiquidRecordChangesAndAFaderOfNoneTintsNothing)
{
  // -1 is NONE: the effect remains in the table but names no fade, so setting it shows the world's
  // colours as they are, even with an opacity of 0.5.
  ASSERT_TRUE(parse("<liquid index=\"0\" fader=\"-1\" opacity=\"0.5\"/>"));
  EXPECT_EQ(NONE, get_fade_effect_definition(0)->fade_type);
  EXPECT_EQ(32768, get_fade_effect_definition(0)->opacity);
  set_liquid_fade_effect(0);
  EXPECT_EQ(colors_of(world), colors_of(visible));
  faders_parser_tree()->reset_descendant_values();
  EXPECT_EQ(_fade_tint_blue, get_fade_effect_definition(0)->fade_type);
  EXPECT_EQ(3 * FIXED_ONE / 4, get_fade_effect_definition(0)->opacity);
}

TEST_F(FadersZml, BadFadersAreRefusedAndChangeNothing)
{
  const struct {
    const char* body;
    const char* error;
  } rows[] = {
      {"<fader type=\"1\"/>", "attributes missing"},
      {"<fader index=\"33\"/>", "out of range"},
      {"<fader index=\"5\" type=\"6\"/>", "out of range"},
      {"<fader index=\"5\" initial_opacity=\"40000\"/>", "out of range"},
      {"<fader index=\"5\" final_opacity=\"dim\"/>", "bad numerical value"},
      {"<fader index=\"5\" colour=\"1\"/>", "unrecognized tag"},
      {"<liquid index=\"5\"/>", "out of range"},
      {"<liquid index=\"1\" fader=\"33\"/>", "out of range"},
      {"<liquid fader=\"2\"/>", "attributes missing"},
      {"<fader index=\"5\"><color red=\"1\" green=\"1\"/></fader>", "attributes missing"},
  };
  // Values kept for comparison, taken before the first row. The rows aim at fader 5, the red one,
  // and at liquid 1, which are the records checked after each refusal.
  const fade_definition red = *get_fade_definition(_fade_red);
  const fade_effect_definition liquid = *get_fade_effect_definition(1);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.body);
    // A refused body must leave no partial change. The last row tests this hardest: its fader tag
    // is complete and the fault lies in the colour inside it.
    EXPECT_FALSE(parse(row.body));
    EXPECT_TRUE(reported(row.error));
    EXPECT_EQ(red.procedure, get_fade_definition(_fade_red)->procedure);
    EXPECT_EQ(red.initial_opacity, get_fade_definition(_fade_red)->initial_opacity);
    EXPECT_EQ(red.color.green, get_fade_definition(_fade_red)->color.green);
    EXPECT_EQ(liquid.fade_type, get_fade_effect_definition(1)->fade_type);
  }
}
