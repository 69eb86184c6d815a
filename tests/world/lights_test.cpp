// Lights: the six states with each lighting function, rephasing, switching,
// the conversion of old lights, the checks on loaded data and the stored
// forms.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lightsource.h"
#include "world.h"

namespace {

// The intensity comes before the delta period, unlike the order in which the fields are set and
// stored, so that both deltas can be left out. A delta of 0 adds nothing to the period or
// intensity.
lighting_function_specification lighting(int16 function, int16 period, _fixed intensity, int16 delta_period = 0,
                                     _fixed delta_intensity = 0)
{
  lighting_function_specification s;
  s.function = function;
  s.period = period;
  s.delta_period = delta_period;
  s.intensity = intensity;
  s.delta_intensity = delta_intensity;
  return s;
}

// Every state constant at its own level, with its own period, so that each
// state shows by its intensity.
static_light_data constant_description(bool active)
{
  // Value-initialising leaves the phase at 0, so a light made from this description starts at the
  // beginning of its first state, and the tag at 0, so tagged switching leaves it alone.
  static_light_data d = static_light_data();
  d.flags = active ? _light_is_initially_active : 0;
  // Each active state has the same period as its inactive counterpart but another level, so a
  // wrong branch shows in the intensity even where the timing agrees.
  d.becoming_active = lighting(_constant_lighting_function, 2, 0x1000);
  d.primary_active = lighting(_constant_lighting_function, 3, 0x2000);
  d.secondary_active = lighting(_constant_lighting_function, 4, 0x3000);
  d.becoming_inactive = lighting(_constant_lighting_function, 2, 0x4000);
  d.primary_inactive = lighting(_constant_lighting_function, 3, 0x5000);
  d.secondary_inactive = lighting(_constant_lighting_function, 4, 0x6000);
  return d;
}

// The draws the global generator will make from a seed.
std::vector<uint16> draws_from(uint16 seed, size_t count)
{
  // Seeding twice is the point: the first seed lets the draws be read ahead, the second rewinds
  // the generator so that the code under test makes the same draws. A draw made between this call
  // and the tested one would shift every expected value.
  random_seed_store(seed);
  std::vector<uint16> r;
  for (size_t i = 0; i < count; ++i)
    r.push_back(next_global_random());
  random_seed_store(seed);
  return r;
}

// Shared ground for the tests that run lights. The smooth and flicker functions read the cosine
// table, so it is built first; the fixed seed makes random parts repeatable; and the zeroed array
// gives eight free slots. The array is global, so it is released after each test.
class Lights : public testing::Test {
protected:
  void SetUp() override
  {
    build_trig_tables();
    random_seed_store(0x1234);
    lights.assign_zeroed(8);
  }
  void TearDown() override { lights.release(); }

  // One update_lights call moves each used light on by one tick; free slots stay as they are.
  static void tick(int n = 1)
  {
    for (int i = 0; i < n; ++i)
      update_lights();
  }
};

TEST_F(Lights, ConstantLightRunsItsActivePairThenItsInactiveCycleWhenSwitched)
{
  ASSERT_EQ(new_light(constant_description(true)), 0);
  // The pointer is into the slot itself, so later reads through it see what each tick changed.
  const light_data* light = get_light_data(0);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->state, _light_primary_active);
  EXPECT_EQ(light->intensity, 0x2000);
  EXPECT_TRUE(light_is_on(0));

  // primary (3 ticks) -> secondary (4 ticks) -> primary ...
  std::vector<int16> states;
  std::vector<_fixed> levels;
  // The light starts at phase 0 of a 3-tick state. Ticks 1 and 2 leave it there, tick 3 reaches
  // the period and enters the secondary state, and tick 7 (3 + 4) brings the primary state back.
  for (int i = 0; i < 8; ++i) {
    tick();
    states.push_back(light->state);
    levels.push_back(light->intensity);
  }
  EXPECT_EQ(states, (std::vector<int16>{1, 1, 2, 2, 2, 2, 1, 1}));
  EXPECT_EQ(levels, (std::vector<_fixed>{0x2000, 0x2000, 0x3000, 0x3000, 0x3000, 0x3000, 0x2000, 0x2000}));

  // Switching starts the new state at phase 0. The light was one tick into its primary state here;
  // had that phase been kept, the first tick below would already have ended the 2-tick transition
  // and shown state 4 instead of 3.
  EXPECT_TRUE(switch_light(0, false));
  EXPECT_EQ(light->state, _light_becoming_inactive);
  EXPECT_FALSE(light_is_on(0));
  states.clear();
  for (int i = 0; i < 12; ++i) {
    tick();
    states.push_back(light->state);
  }
  // becoming inactive (2 ticks) -> primary inactive (3) -> secondary
  // inactive (4) -> primary inactive ...
  EXPECT_EQ(states, (std::vector<int16>{3, 4, 4, 4, 5, 5, 5, 5, 4, 4, 4, 5}));
  EXPECT_EQ(light->intensity, 0x6000);

  // Switching on from the secondary inactive state goes through becoming active (2 ticks), then
  // primary active (3 ticks), so the six ticks give 0, 1, 1, 1, 2, 2.
  EXPECT_TRUE(switch_light(0, true));
  states.clear();
  for (int i = 0; i < 6; ++i) {
    tick();
    states.push_back(light->state);
  }
  EXPECT_EQ(states, (std::vector<int16>{0, 1, 1, 1, 2, 2}));
}

TEST_F(Lights, InitiallyInactiveLightStartsInItsPrimaryInactiveState)
{
  ASSERT_EQ(new_light(constant_description(false)), 0);
  EXPECT_EQ(get_light_data(0)->state, _light_primary_inactive);
  EXPECT_EQ(current_light_intensity(0), 0x5000);
  // It came from its secondary target.
  EXPECT_EQ(get_light_data(0)->initial_intensity, 0x6000);
  EXPECT_FALSE(light_is_on(0));
}

// Each of the four functions drives one transition; the values are worked
// out from the formulas with the table entries they use.
TEST_F(Lights, EachLightingFunctionMovesTheIntensityFromInitialToFinal)
{
  static_light_data d = constant_description(false);
  // The long constant state at 0 keeps the light dark until it is switched, so the linear rise
  // starts from exactly 0.
  d.primary_inactive = lighting(_constant_lighting_function, 100, 0);
  d.becoming_active = lighting(_linear_lighting_function, 4, 0x10000);
  d.primary_active = lighting(_smooth_lighting_function, 8, 0);
  d.secondary_active = lighting(_constant_lighting_function, 100, 0x8000);
  ASSERT_EQ(new_light(d), 0);
  light_data* light = get_light_data(0);
  EXPECT_EQ(light->intensity, 0);

  ASSERT_TRUE(switch_light(0, true));
  std::vector<_fixed> linear;
  // Linear shows initial + (final - initial) * phase / period: with 0x10000 over 4 ticks, phase 1
  // gives 0x4000, phase 2 0x8000 and phase 3 0xC000.
  for (int i = 0; i < 3; ++i) {
    tick();
    linear.push_back(light->intensity);
  }
  EXPECT_EQ(linear, (std::vector<_fixed>{0x4000, 0x8000, 0xC000}));

  // Linear never shows its final value: the next state starts from 0xC000,
  // going smoothly down to 0 over 8 ticks.
  tick();
  EXPECT_EQ(light->state, _light_primary_active);
  // A state starts from the intensity last shown, not from the level the previous state was aiming
  // at, so the light does not jump here.
  EXPECT_EQ(light->initial_intensity, 0xC000);
  EXPECT_EQ(light->intensity, 0xC000) << "phase 0 of smooth is the initial value";
  // Phase p weighs by cosine[32p + 256] + 1024 (cosine entries -945, -723,
  // -391, 0, 392, 724, 946): 0xC000 + ((weight * -0xC000) >> 11).
  const _fixed smooth[] = {0xB898, 0xA3C8, 0x84A8, 0x6000, 0x3B40, 0x1C20, 0x0750};
  // Worked for phase 1: the weight is -945 + 1024 = 79, and 79 * 0xC000 >> 11 = 0x768, which taken
  // from 0xC000 leaves 0xB898. At phase 4 the cosine is 0, so the weight is 1024, half of 2048,
  // and the level is 0x6000.
  for (int phase = 1; phase < 8; ++phase) {
    tick();
    EXPECT_EQ(light->intensity, smooth[phase - 1]) << phase;
  }
  // The eighth tick ends the smooth state before its final 0 is shown. A constant state shows its
  // own level from phase 0, hence the step straight to 0x8000.
  tick();
  EXPECT_EQ(light->state, _light_secondary_active);
  EXPECT_EQ(light->intensity, 0x8000);
}

TEST_F(Lights, SmoothReachesItsFinalValueOnlyWhenItsPeriodEnds)
{
  static_light_data d = constant_description(false);
  d.primary_inactive = lighting(_constant_lighting_function, 30, 0);
  d.becoming_active = lighting(_smooth_lighting_function, 30, 0x10000);
  // Holding the same level as the transition's target means that 0x10000 can first appear with the
  // change of state.
  d.primary_active = lighting(_constant_lighting_function, 30, 0x10000);
  ASSERT_EQ(new_light(d), 0);
  ASSERT_TRUE(switch_light(0, true));
  light_data* light = get_light_data(0);
  _fixed previous = 0;
  // Phases 1 to 29 lie inside the transition. Both comparisons are strict: the level has to rise
  // on each tick and still stay below its target on the last one.
  for (int phase = 1; phase < 30; ++phase) {
    tick();
    ASSERT_EQ(light->state, _light_becoming_active);
    EXPECT_LT(light->intensity, 0x10000) << phase;
    EXPECT_GT(light->intensity, previous) << phase;
    previous = light->intensity;
  }
  tick();
  EXPECT_EQ(light->state, _light_primary_active);
  EXPECT_EQ(light->intensity, 0x10000);
}

// Flicker adds r mod (final - v) to the smooth value; every draw of the
// global generator is accounted for: two per state entered, one per flicker
// step that has not reached its target.
TEST_F(Lights, FlickerDrawsFromTheGlobalGeneratorInAFixedOrder)
{
  static_light_data d = constant_description(true);
  d.primary_active = lighting(_flicker_lighting_function, 4, 0x10000);
  // The primary state takes its initial intensity from this one, so the flicker climbs from 0.
  d.secondary_active = lighting(_constant_lighting_function, 50, 0);
  // This has to come right before new_light, because it leaves the generator rewound to the seed.
  // The deltas here are all 0, yet entering a state still uses up its two draws, so they count in
  // the order below.
  const std::vector<uint16> r = draws_from(0x5A5A, 16);
  ASSERT_EQ(new_light(d), 0);
  const light_data* light = get_light_data(0);
  // new_light: two draws for the secondary state, two for the primary; then
  // the flicker at phase 0 is v = initial = 0 and draws one.
  size_t next = 4;
  // A draw has 16 bits, so the remainder by 0x10000 is the draw itself: at phase 0 the flicker can
  // show any level from 0 to 0xFFFF.
  _fixed expected = 0 + _fixed(r[next++] % 0x10000);
  EXPECT_EQ(light->intensity, expected);
  // The smooth values under the flicker at phases 1 to 3 (cosine entries
  // -723, 0, 724): (weight * 0x10000) >> 11.
  const _fixed smooth[] = {0x25A0, 0x8000, 0xDA80};
  // Phase 1 has the weight -723 + 1024 = 301, and 301 * 0x10000 >> 11 = 0x25A0. The room left for
  // the random part shrinks as the smooth value climbs: at phase 3 it is 0x10000 - 0xDA80 =
  // 0x2580.
  for (int phase = 1; phase < 4; ++phase) {
    tick();
    const _fixed v = smooth[phase - 1];
    expected = v + _fixed(r[next++] % (0x10000 - v));
    EXPECT_EQ(light->intensity, expected) << phase;
    EXPECT_GE(light->intensity, v);
    EXPECT_LT(light->intensity, 0x10000);
  }
  // The next random number is the one after those.
  EXPECT_EQ(next_global_random(), r[next]);
}

TEST_F(Lights, RandomPartsOfPeriodAndIntensityComeFromSuccessiveDraws)
{
  static_light_data d = constant_description(true);
  // The secondary state is rolled first, since its intensity is what the primary state starts
  // from. Its period takes draw 0 even though nothing in the new light shows it, so its intensity
  // comes from draw 1.
  d.secondary_active = lighting(_constant_lighting_function, 10, 0x1000, 6, 0x100);
  d.primary_active = lighting(_constant_lighting_function, 20, 0x2000, 3, 0x7F);
  const std::vector<uint16> r = draws_from(0x0101, 4);
  ASSERT_EQ(new_light(d), 0);
  const light_data* light = get_light_data(0);
  // Each random part is the draw modulo delta + 1, so the delta itself can be reached: a delta of
  // 0x100 adds 0 to 0x100, and a delta period of 3 gives 20 to 23 ticks. Within a state the period
  // is drawn before the intensity.
  EXPECT_EQ(light->initial_intensity, 0x1000 + r[1] % 0x101);
  EXPECT_EQ(light->period, 20 + r[2] % 4);
  EXPECT_EQ(light->final_intensity, 0x2000 + r[3] % 0x80);
}

TEST_F(Lights, LongPhaseCarriesThroughSeveralStatesKeepingTheRemainder)
{
  static_light_data d = constant_description(true);
  d.primary_active.period = 2;
  d.secondary_active.period = 3;
  // 2 + 3 + 2 = 7 ticks pass whole states; the 8th is one tick into the
  // secondary state.
  d.phase = 8;
  ASSERT_EQ(new_light(d), 0);
  const light_data* light = get_light_data(0);
  EXPECT_EQ(light->state, _light_secondary_active);
  // The leftover tick is kept as the phase. Dropping it at a change of state would make lights
  // that start with different phases drift together.
  EXPECT_EQ(light->phase, 1);
  EXPECT_EQ(light->intensity, 0x3000);

  // A period shorter than the carried phase inside the running update.
  lights[0].phase = 1;
  // The fields are set directly because no state in this description has a 1-tick period; the
  // update adds its tick first and then compares the phase with the period.
  lights[0].period = 1;
  lights[0].state = _light_becoming_inactive;
  tick();
  // Phase 2 passes the 1-tick state with 1 left over, less than the 3 ticks
  // of primary inactive.
  EXPECT_EQ(light->state, _light_primary_inactive);
  EXPECT_EQ(light->phase, 1);
}

TEST_F(Lights, StatelessLightRunsAllSixStatesAndIgnoresSwitching)
{
  ASSERT_EQ(new_light(constant_description(true)), 0);
  // The bit is added with OR so that the used bit survives; without that bit the slot would count
  // as free and the light would not run.
  lights[0].flags = uint16(lights[0].flags | _light_is_stateless);
  EXPECT_FALSE(switch_light(0, false));
  std::vector<int16> seen;
  // The periods add up to 3 + 4 + 2 + 3 + 4 + 2 = 18 ticks, starting from primary active.
  // Seventeen ticks therefore stop one short of the full round, in becoming active, so no state is
  // recorded twice.
  for (int i = 0; i < 17; ++i) {
    tick();
    if (seen.empty() || seen.back() != lights[0].state)
      seen.push_back(lights[0].state);
  }
  EXPECT_EQ(seen, (std::vector<int16>{1, 2, 3, 4, 5, 0}));
}

TEST_F(Lights, SwitchingRefusesWhatIsAlreadySoAndWhatDoesNotExist)
{
  ASSERT_EQ(new_light(constant_description(true)), 0);
  ASSERT_EQ(new_light(constant_description(false)), 1);
  EXPECT_FALSE(switch_light(0, true)) << "on already";
  EXPECT_EQ(lights[0].state, _light_primary_active);
  EXPECT_FALSE(switch_light(1, false)) << "off already";
  // Slot 5 lies within the eight allocated slots but holds no light, so the used bit has to be
  // checked as well as the range.
  EXPECT_FALSE(switch_light(5, true)) << "unused slot";
  EXPECT_FALSE(switch_light(99, true)) << "past the array";
  EXPECT_FALSE(switch_light(size_t(-1), true)) << "a negative index";
  // Reading a light that does not exist gives darkness and off rather than an error, while
  // get_light_data gives a null pointer that its callers have to check.
  EXPECT_EQ(current_light_intensity(5), 0);
  EXPECT_EQ(current_light_intensity(size_t(-1)), 0);
  EXPECT_FALSE(light_is_on(99));
  EXPECT_EQ(get_light_data(5), nullptr);

  // Becoming active counts as on.
  EXPECT_TRUE(switch_light(1, true));
  // No tick has passed, so the light is still in its transition. Refusing the second request keeps
  // that transition from starting again.
  EXPECT_FALSE(switch_light(1, true));
}

TEST_F(Lights, TaggedSwitchingChangesEveryLightOfTheTagAndTagZeroNothing)
{
  static_light_data d = constant_description(false);
  d.tag = 7;
  ASSERT_EQ(new_light(d), 0);
  ASSERT_EQ(new_light(d), 1);
  d.tag = 0;
  ASSERT_EQ(new_light(d), 2);
  d.tag = 8;
  ASSERT_EQ(new_light(d), 3);

  // Light 2 is off and has tag 0, so it could have been switched; the refusal shows that tag 0
  // means no tag rather than a group of its own.
  EXPECT_FALSE(switch_tagged_lights(0, true));
  EXPECT_FALSE(light_is_on(2));
  EXPECT_TRUE(switch_tagged_lights(7, true));
  EXPECT_TRUE(light_is_on(0));
  EXPECT_TRUE(light_is_on(1));
  EXPECT_FALSE(light_is_on(3));
  // The result tells whether some light changed, not whether the tag exists: lights 0 and 1 are
  // already becoming active.
  EXPECT_FALSE(switch_tagged_lights(7, true)) << "nothing left to change";
  EXPECT_FALSE(switch_tagged_lights(9, true));
}

TEST_F(Lights, NewLightTakesTheFirstFreeSlotAndNoneWhenFull)
{
  // This replaces the fixture's eight slots with two, so that the array can be filled with two
  // lights.
  lights.assign_zeroed(2);
  ASSERT_EQ(new_light(constant_description(true)), 0);
  ASSERT_EQ(new_light(constant_description(true)), 1);
  EXPECT_EQ(new_light(constant_description(true)), NONE);
  // Freeing the lower slot while slot 1 stays used shows that a new light fills the gap.
  MARK_SLOT_AS_FREE(&lights[0]);
  EXPECT_EQ(new_light(constant_description(false)), 0);
  EXPECT_EQ(lights[0].flags, SLOT_IS_USED_BIT) << "only the used bit, whatever the description's flags";
}

TEST_F(Lights, UnusedSlotsDoNotAdvance)
{
  ASSERT_EQ(new_light(constant_description(true)), 0);
  // Slot 1 is free while slot 0 is in use, so the update loop does run and has to pass over it. An
  // advance would show as a phase of 6.
  lights[1].phase = 5;
  lights[1].period = 0; // a free slot would divide by zero if it were run
  tick(3);
  EXPECT_EQ(lights[1].phase, 5);
}

TEST(LightsDeathTest, UnknownStateIsFatal)
{
  // The threadsafe style starts the test program again for each death check and runs this test
  // from its beginning, so the set-up has to live in the body and give the same result each time.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  build_trig_tables();
  lights.assign_zeroed(1);
  ASSERT_EQ(new_light(constant_description(true)), 0);
  lights[0].state = 9;
  EXPECT_DEATH(light_is_on(0), "what is light state #9\\?");
  // The death happened in a child process, so this process still holds the bad state. It is put
  // right so that the next death comes from the lighting function alone.
  lights[0].state = _light_primary_active;
  // Functions run from 0 to 3, so 4 is the first bad index. It is read from the light's own copy
  // of the description when the light is updated, so changing that copy is enough.
  lights[0].static_data.primary_active.function = 4;
  EXPECT_DEATH(update_lights(),
               "Assertion failed: function_index>=0 && function_index<NUMBER_OF_LIGHTING_FUNCTIONS");
  lights.release();
}

// ---- The oldest form ----

TEST_F(Lights, OldStrobeLightAlternatesFullAndHalfScaledIntoItsRange)
{
  old_light_data old = old_light_data();
  old.type = 3;
  old.mode = 1;
  old.minimum_intensity = 0x4000;
  old.maximum_intensity = 0xC000;
  old.period = 30;
  static_light_data d;
  convert_old_light_data(old, d);
  // Bit 0 follows the old mode and the 2 comes from the template: mode 1 gives 3, mode 0 gives 2
  // in the table of the next test.
  EXPECT_EQ(d.flags, 3);
  // Template periods are scaled by the old period over 30, so the template's 15 ticks stay 15
  // here.
  EXPECT_EQ(d.primary_active.period, 15);
  EXPECT_EQ(d.primary_active.intensity, 0xC000);
  // Template levels are fractions of the old range, added to its minimum: half of 0xC000 - 0x4000
  // is 0x4000, and 0x4000 above the minimum is 0x8000.
  EXPECT_EQ(d.secondary_active.intensity, 0x8000);
  EXPECT_EQ(d.becoming_active.function, _smooth_lighting_function);
  EXPECT_EQ(d.becoming_active.intensity, 0x8000);
  EXPECT_EQ(d.primary_inactive.intensity, 0x4000);
  ASSERT_TRUE(static_light_data_is_valid(d));

  ASSERT_EQ(new_light(d), 0);
  std::vector<_fixed> levels;
  // Both active states last 15 ticks, so each sample falls on the first tick of a state.
  for (int i = 0; i < 60; i += 15) {
    levels.push_back(current_light_intensity(0));
    tick(15);
  }
  EXPECT_EQ(levels, (std::vector<_fixed>{0xC000, 0x8000, 0xC000, 0x8000}));
}

TEST_F(Lights, OldLightConversionScalesPeriodsAndKeepsUnknownTypes)
{
  struct row {
    int16 type, mode, period;
    uint16 flags;
    int16 primary_period, becoming_period;
    _fixed primary_intensity;
  };
  // Template 0 has 30-tick periods at 1.0; template 1 15 ticks at 1.0 and a
  // 30-tick becoming state. The range is 0 .. 0x10000.
  const row rows[] = {
      {0, 1, 30, 3, 30, 30, 0x10000}, {7, 0, 60, 2, 60, 60, 0x10000}, {3, 1, 90, 3, 45, 90, 0x10000},
      {5, 0, 1, 2, 1, 1, 0x10000},    {1, 1, 1, 3, 1, 1, 0x10000},
  };
  // For type 3 with an old period of 90, the template's 15 ticks become 15 * 90 / 30 = 45 and its
  // 30-tick transition becomes 90. The full 0 to 0x10000 range leaves the template's intensity
  // unchanged.
  for (const row& r : rows) {
    SCOPED_TRACE(r.type);
    old_light_data old = old_light_data();
    old.type = r.type;
    old.mode = r.mode;
    old.period = r.period;
    old.maximum_intensity = 0x10000;
    static_light_data d;
    convert_old_light_data(old, d);
    EXPECT_EQ(d.flags, r.flags);
    EXPECT_EQ(d.primary_active.period, r.primary_period);
    EXPECT_EQ(d.becoming_active.period, r.becoming_period);
    EXPECT_EQ(d.primary_active.intensity, r.primary_intensity);
  }

  // An unknown type keeps what the description held, scaled the same way.
  old_light_data old = old_light_data();
  old.type = 9;
  old.mode = 1;
  old.phase = 4;
  old.period = 60;
  old.minimum_intensity = 0x1000;
  old.maximum_intensity = 0x3000;
  // With no template to copy, the description passed in is both input and output, so it has to
  // hold proper values before the call.
  static_light_data d = constant_description(false);
  d.flags = 0x10;
  convert_old_light_data(old, d);
  EXPECT_EQ(d.flags, 0x11);
  EXPECT_EQ(d.phase, 4);
  // The 3 ticks from constant_description become 3 * 60 / 30 = 6.
  EXPECT_EQ(d.primary_active.period, 6);
  // 0x2000 * 0x2000 / 0x10000 = 0x400 above the minimum.
  EXPECT_EQ(d.primary_active.intensity, 0x1400);
  EXPECT_EQ(d.becoming_active.function, _constant_lighting_function);
}

TEST_F(Lights, OldLightWithANegativePeriodConvertsToADescriptionThatIsRefused)
{
  old_light_data old = old_light_data();
  old.type = 0;
  old.period = -30;
  static_light_data d;
  convert_old_light_data(old, d);
  // The conversion scales the sign along with the rest, 30 * -30 / 30 = -30, and does not report
  // it. A converted description therefore has to pass static_light_data_is_valid before new_light
  // gets it.
  EXPECT_EQ(d.primary_active.period, -30);
  EXPECT_FALSE(static_light_data_is_valid(d));
}

// ---- Checks on loaded data ----

TEST_F(Lights, LoadedDescriptionsThatWouldDivideByZeroOrOverflowAreRefused)
{
  EXPECT_TRUE(static_light_data_is_valid(constant_description(true)));
  struct row {
    const char* what;
    int16 function, period, delta_period;
    _fixed delta_intensity;
    bool valid;
  };
  // A random part is a remainder by delta + 1. A delta of -1 would divide by 0, while -3 divides
  // by -2 and gives 0 or 1, so it is accepted. The longest possible period has to fit 16 signed
  // bits: 32000 + 767 = 32767 does, 32767 + 1 does not.
  const row rows[] = {
      {"flicker", 3, 1, 0, 0, true},
      {"function 4", 4, 10, 0, 0, false},
      {"function -1", -1, 10, 0, 0, false},
      {"period 0", 0, 0, 0, 0, false},
      {"period -5", 0, -5, 0, 0, false},
      {"delta period -1", 0, 10, -1, 0, false},
      {"delta intensity -1", 0, 10, 0, -1, false},
      {"delta period -3 adds 0..1", 0, 10, -3, 0, true},
      {"largest period", 0, 32767, 0, 0, true},
      {"period wraps with its random part", 0, 32767, 1, 0, false},
      {"random part fits", 0, 32000, 767, 0, true},
      {"largest random intensity", 0, 10, 0, INT32_MAX, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row is tried in each of the six states while the other five stay valid, so a check that
    // left out one state would be caught.
    for (int which = 0; which < NUMBER_OF_LIGHT_STATES; ++which) {
      static_light_data d = constant_description(true);
      lighting_function_specification* s[] = {&d.primary_active,   &d.secondary_active, &d.becoming_active,
                                              &d.primary_inactive, &d.secondary_inactive, &d.becoming_inactive};
      *s[which] = lighting(r.function, r.period, 0x8000, r.delta_period, r.delta_intensity);
      EXPECT_EQ(static_light_data_is_valid(d), r.valid) << which;
    }
  }
  static_light_data d = constant_description(true);
  d.phase = -1;
  EXPECT_FALSE(static_light_data_is_valid(d)) << "a negative phase reaches before the cosine table";
  // A large phase is fine in a description, unlike in a running light, because new_light carries
  // it through as many states as it covers.
  d.phase = 32767;
  EXPECT_TRUE(static_light_data_is_valid(d));
}

TEST_F(Lights, RestoredLightsAreCheckedForStatePhaseAndPeriod)
{
  ASSERT_EQ(new_light(constant_description(true)), 0);
  const light_data good = lights[0];
  EXPECT_TRUE(light_data_is_valid(good));
  EXPECT_TRUE(light_data_is_valid(light_data())) << "a free slot is never read";

  struct row {
    const char* what;
    int16 state, phase, period;
  };
  // Each row spoils one field of a good light. The rule is a state from 0 to 5 and 0 <= phase <
  // period; a phase equal to its period is refused because an update would already have moved on
  // to the next state.
  const row rows[] = {
      {"state 6", 6, 0, 3},    {"state -1", -1, 0, 3},    {"period 0", 1, 0, 0},
      {"phase negative", 1, -1, 3}, {"phase at its period", 1, 3, 3}, {"phase past it", 1, 32767, 3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    light_data l = good;
    l.state = r.state;
    l.phase = r.phase;
    l.period = r.period;
    EXPECT_FALSE(light_data_is_valid(l));
  }
  light_data l = good;
  // The light is in its primary active state, but the whole embedded description is checked, since
  // switching it off would bring it to this one later.
  l.static_data.secondary_inactive.period = 0;
  EXPECT_FALSE(light_data_is_valid(l));
}

// A light made from an accepted description runs without ever dividing by
// zero or leaving the tables, even at the extremes the checks allow.
TEST_F(Lights, ExtremeAcceptedDescriptionsRunSafely)
{
  static_light_data d = constant_description(true);
  // The target lies near the bottom of the 32-bit range and the state before it ends at the top,
  // so the difference between them can be too large for 32 signed bits.
  d.primary_active = lighting(_flicker_lighting_function, 1, INT32_MIN, 0, INT32_MAX);
  d.secondary_active = lighting(_smooth_lighting_function, 32767, INT32_MAX);
  d.becoming_active = lighting(_linear_lighting_function, 1, INT32_MIN, -2, 0);
  // The 1-tick primary state takes one tick of this, leaving 32766: the light starts on the last
  // phase of the secondary state, at the far end of the cosine range.
  d.phase = 32767;
  ASSERT_TRUE(static_light_data_is_valid(d));
  ASSERT_EQ(new_light(d), 0);
  // The first tick ends the secondary state, the second ends the 1-tick primary state, and the
  // other 98 run the secondary state again from phase 0.
  tick(100);
  EXPECT_TRUE(light_data_is_valid(lights[0]));
}

// ---- Stored forms ----

struct bytes_builder {
  std::vector<uint8> b;
  // Stored numbers have their high byte first. Spelling the bytes out here, apart from the packing
  // code, catches a mistake that packing and unpacking share and that a round trip would hide.
  void u16(uint32 v)
  {
    b.push_back(uint8(v >> 8));
    b.push_back(uint8(v));
  }
  void u32(uint32 v)
  {
    u16(v >> 16);
    u16(v & 0xFFFF);
  }
  void zeros(size_t n) { b.insert(b.end(), n, 0); }
};

// Writes one 100-byte description: 6 bytes of header, 6 * 14 = 84 of lighting functions, 2 of tag
// and 8 of zeros. The values have to stay in step with described(), which builds the same record
// in memory.
void put_description(bytes_builder& out, int16 base)
{
  out.u16(uint16(base));          // type
  out.u16(0x8001);                // flags
  out.u16(uint16(base + 1));      // phase
  for (int i = 0; i < 6; ++i) {   // six 14-byte lighting functions
    out.u16(uint16(i % 4));       // function
    out.u16(uint16(base + 10 + i)); // period
    out.u16(0xFFFE);              // delta period -2
    out.u32(0x00010000u + i);     // intensity
    out.u32(0xFFFFFFF0u);         // delta intensity
  }
  out.u16(uint16(base + 2)); // tag
  out.zeros(8);
}

static_light_data described(int16 base)
{
  static_light_data d = static_light_data();
  d.type = base;
  d.flags = 0x8001;
  d.phase = int16(base + 1);
  // Stored order, which differs from the state numbers: both settled active states come before
  // becoming active, though becoming active is state 0. Values that vary with i make swapped
  // functions show.
  lighting_function_specification* s[] = {&d.primary_active,   &d.secondary_active,   &d.becoming_active,
                                          &d.primary_inactive, &d.secondary_inactive, &d.becoming_inactive};
  for (int i = 0; i < 6; ++i)
    *s[i] = lighting(int16(i % 4), int16(base + 10 + i), 0x10000 + i, -2, -16);
  d.tag = int16(base + 2);
  return d;
}

// Comparing packed bytes avoids comparing padding inside the structures. It relies on the packing
// being right, which the tests check against hand-built bytes first.
bool same_description(const static_light_data& a, const static_light_data& b)
{
  std::vector<uint8> x(SIZEOF_static_light_data), y(SIZEOF_static_light_data);
  pack_static_light_data(x.data(), &a, 1);
  pack_static_light_data(y.data(), &b, 1);
  return x == y && a.type == b.type && a.tag == b.tag;
}

TEST(LightStoredForms, DescriptionsMatchTheirFieldTable)
{
  bytes_builder expected;
  put_description(expected, 3);
  put_description(expected, -7);
  ASSERT_EQ(expected.b.size(), 2 * SIZEOF_static_light_data);

  const static_light_data records[2] = {described(3), described(-7)};
  // The 0xAA filling exposes bytes that packing skips: the eight reserved ones have to be written
  // as zeros, not left alone.
  std::vector<uint8> packed(2 * SIZEOF_static_light_data, 0xAA);
  // Packing and unpacking return the position just past the last record, so that calls can be
  // chained through one buffer.
  EXPECT_EQ(pack_static_light_data(packed.data(), records, 2), packed.data() + packed.size());
  EXPECT_EQ(packed, expected.b);

  static_light_data back[2];
  EXPECT_EQ(unpack_static_light_data(expected.b.data(), back, 2), expected.b.data() + expected.b.size());
  EXPECT_EQ(back[1].primary_active.delta_period, -2);
  EXPECT_EQ(back[1].becoming_inactive.delta_intensity, -16);
  EXPECT_EQ(back[1].secondary_inactive.period, -7 + 10 + 4);
  EXPECT_TRUE(same_description(back[0], records[0]));
  EXPECT_TRUE(same_description(back[1], records[1]));

  // No records: nothing moves.
  EXPECT_EQ(pack_static_light_data(packed.data(), records, 0), packed.data());
  EXPECT_EQ(unpack_static_light_data(expected.b.data(), back, 0), expected.b.data());
}

TEST(LightStoredForms, RunningLightsMatchTheirFieldTable)
{
  bytes_builder expected;
  expected.u16(0x8004);     // flags
  expected.u16(2);          // state
  expected.u32(0x00012345); // intensity
  expected.u16(5);          // phase
  expected.u16(9);          // period
  expected.u32(0xFFFF0000); // initial intensity
  expected.u32(0x00020000); // final intensity
  expected.zeros(8);
  put_description(expected, 11);
  // The running fields and their 8 zeros take 28 bytes, and the 100 of the description follow, 128
  // in all.
  ASSERT_EQ(expected.b.size(), SIZEOF_light_data);

  light_data l = light_data();
  l.flags = 0x8004;
  l.state = 2;
  l.intensity = 0x12345;
  l.phase = 5;
  l.period = 9;
  l.initial_intensity = -0x10000;
  l.final_intensity = 0x20000;
  l.static_data = described(11);
  std::vector<uint8> packed(SIZEOF_light_data, 0xAA);
  EXPECT_EQ(pack_light_data(packed.data(), &l, 1), packed.data() + packed.size());
  EXPECT_EQ(packed, expected.b);

  light_data back;
  // The filling differs from the expected values, so a field that unpacking misses cannot pass by
  // chance.
  memset(&back, 0x55, sizeof(back));
  EXPECT_EQ(unpack_light_data(expected.b.data(), &back, 1), expected.b.data() + SIZEOF_light_data);
  EXPECT_EQ(back.flags, 0x8004);
  EXPECT_EQ(back.state, 2);
  EXPECT_EQ(back.intensity, 0x12345);
  EXPECT_EQ(back.phase, 5);
  EXPECT_EQ(back.period, 9);
  EXPECT_EQ(back.initial_intensity, -0x10000);
  EXPECT_EQ(back.final_intensity, 0x20000);
  EXPECT_TRUE(same_description(back.static_data, l.static_data));
}

TEST(LightStoredForms, OldLightsMatchTheirFieldTable)
{
  bytes_builder expected;
  // The two bytes differ, so a swapped byte order would show.
  expected.u16(0x0102);     // flags
  expected.u16(6);          // type
  expected.u16(1);          // mode
  expected.u16(0xFFFF);     // phase -1
  expected.u32(0x00004000); // minimum
  expected.u32(0x0000C000); // maximum
  expected.u16(45);         // period
  expected.u32(0x00008000); // intensity
  expected.zeros(10);
  ASSERT_EQ(expected.b.size(), SIZEOF_old_light_data);

  old_light_data o;
  o.flags = 0x0102;
  o.type = 6;
  o.mode = 1;
  o.phase = -1;
  o.minimum_intensity = 0x4000;
  o.maximum_intensity = 0xC000;
  o.period = 45;
  o.intensity = 0x8000;
  std::vector<uint8> packed(SIZEOF_old_light_data, 0xAA);
  EXPECT_EQ(pack_old_light_data(packed.data(), &o, 1), packed.data() + packed.size());
  EXPECT_EQ(packed, expected.b);

  // None of the expected values below is 0, so a field that unpacking leaves out stays 0 and fails
  // its check.
  old_light_data back = old_light_data();
  EXPECT_EQ(unpack_old_light_data(expected.b.data(), &back, 1), expected.b.data() + SIZEOF_old_light_data);
  EXPECT_EQ(back.flags, 0x0102);
  EXPECT_EQ(back.type, 6);
  EXPECT_EQ(back.mode, 1);
  EXPECT_EQ(back.phase, -1);
  EXPECT_EQ(back.minimum_intensity, 0x4000);
  EXPECT_EQ(back.maximum_intensity, 0xC000);
  EXPECT_EQ(back.period, 45);
  EXPECT_EQ(back.intensity, 0x8000);
}

} // namespace
