// Liquids: the height following a light, the texture drift, the questions
// about a polygon's liquid, the checks on loaded data, the stored form and
// the "liquids" element.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XML_ElementParser.h"
#include "lightsource.h"
#include "media.h"
#include "world.h"
#include "zml_fixtures.h"

namespace {

// Checks liquids by running the world's shared light and liquid arrays through their functions and
// comparing the answers with worked numbers. Most tests use the fixture, which supplies empty
// light and liquid slots and a parser root: a test places a liquid with new_media, advances the
// world or sets the tick count, then queries the slot. The tests of the element feed text to the
// parser, which changes the shared type definitions, so the tear-down resets them before the next
// test. The stored form is checked apart, on records of its own.
lighting_function_specification lighting(int16 function, int16 period, _fixed intensity)
{
  // Value-initialised, so the fields that are not set below are zero and not whatever was on the
  // stack.
  lighting_function_specification s = lighting_function_specification();
  s.function = function;
  s.period = period;
  s.intensity = intensity;
  return s;
}

// Off at 0; switched on it climbs linearly to 1.0 over 4 ticks and stays.
static_light_data switchable_light()
{
  static_light_data d = static_light_data();
  // Four linear ticks give quarter steps of intensity, so the expected heights come out as whole
  // numbers.
  d.becoming_active = lighting(_linear_lighting_function, 4, FIXED_ONE);
  // The primary and secondary phases are alike, so the light holds its level whichever of them it
  // is in.
  d.primary_active = lighting(_constant_lighting_function, 100, FIXED_ONE);
  d.secondary_active = lighting(_constant_lighting_function, 100, FIXED_ONE);
  d.becoming_inactive = lighting(_linear_lighting_function, 4, 0);
  d.primary_inactive = lighting(_constant_lighting_function, 100, 0);
  d.secondary_inactive = lighting(_constant_lighting_function, 100, 0);
  return d;
}

// Builds a record that is not in any slot yet. With its light at intensity 0 the liquid stands at
// low, at 1.0 at high. The current stays zero, so a test that wants drift sets the direction and
// magnitude itself.
media_data liquid(int16 type, int16 light_index, world_distance low, world_distance high)
{
  media_data m = media_data();
  m.type = type;
  m.light_index = light_index;
  m.low = low;
  m.high = high;
  m.origin_x = 77; // a fresh liquid starts its drift at 0
  m.origin_y = 88;
  return m;
}

// The values are the indexes of the type definitions, the same numbers that the element's index
// attribute takes: index="1" changes LAVA. Reordering them would break the tests.
enum { WATER, LAVA, GOO, SEWAGE, FIFTH_LIQUID };

// Gives each test four free light slots, four free liquid slots and a parser root. The type
// definitions live outside the fixture and outlast a test, so changes parsed into them have to be
// undone.
class Liquids : public testing::Test {
protected:
  void SetUp() override
  {
    // The drift is worked out from the sine and cosine tables, so they must be filled before a
    // liquid with a current is updated.
    build_trig_tables();
    // Must come before any use of dynamic_world. It also clears the records when they exist
    // already, so the tick count starts at 0 in each test.
    allocate_world_records();
    // Zeroed flags mean free slots. With four of them, index 3 is the last valid one and 4 the
    // first outside.
    lights.assign_zeroed(4);
    medias.assign_zeroed(4);
    root.attach_child(liquids_parser_tree());
  }
  void TearDown() override
  {
    // Puts the built-in definitions back; without this, a texture or damage set by one test would
    // show in the next.
    root.reset_descendant_values();
    lights.release();
    medias.release();
  }

  // Advances the world by n ticks. The lights go first because a liquid's height is taken from its
  // light's present intensity; in the other order the heights would trail the light by one tick.
  static void tick(int n = 1)
  {
    for (int i = 0; i < n; ++i) {
      update_lights();
      update_media();
      ++dynamic_world->tick_count;
    }
  }

  // Parses the text as the content of one "liquids" element and returns whether it was accepted.
  // The messages of this run replace those of the run before, so a test must look at errors before
  // it parses again.
  bool parse(const std::string& text)
  {
    RecordingDataBlock block;
    bool ok = parse_block(block, &root, "<liquids>" + text + "</liquids>");
    errors = block.interpret_errors;
    return ok;
  }

  // Stands above the "liquids" element, which is attached as its child; that is why parse wraps
  // its text in that element.
  XML_ElementParser root{""};
  std::vector<std::string> errors;
};

// Follows one liquid up and down as its light is switched, after checking what new_media fills in
// at once, before any tick.
TEST_F(Liquids, HeightFollowsItsLightThroughTheTransition)
{
  // The light is made first and must land in slot 0, since the liquid names its light by that
  // index.
  ASSERT_EQ(new_light(switchable_light()), 0);
  ASSERT_EQ(new_media(liquid(WATER, 0, 100, 1100)), 0);
  const media_data* m = media_data_at(0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->height, 100) << "light off: the low height";
  // The record came in with 77 and 88 here, so the zeros show that new_media sets the origin
  // itself.
  EXPECT_EQ(m->origin_x, 0);
  EXPECT_EQ(m->origin_y, 0);
  // The collection is in the high byte and the frame in the low one: 17 * 256 + 19 = 4371.
  EXPECT_EQ(m->texture, (17 << 8) | 19);
  EXPECT_EQ(m->transfer_mode, 0);

  ASSERT_TRUE(switch_light(0, true));
  std::vector<world_distance> heights;
  // Four ticks cover the transition and two more show that the height then holds. The first step
  // is 100 + 1000 / 4 = 350.
  for (int i = 0; i < 6; ++i) {
    tick();
    heights.push_back(m->height);
  }
  // Linear in the intensity: 1/4, 1/2, 3/4 of the way, then all of it.
  EXPECT_EQ(heights, (std::vector<world_distance>{350, 600, 850, 1100, 1100, 1100}));

  ASSERT_TRUE(switch_light(0, false));
  // Two of the four ticks down leave the intensity at one half: 100 + 1000 / 2 = 600.
  tick(2);
  EXPECT_EQ(m->height, 600) << "draining back over the light's transition";
}

// Here low lies above high, so the range is negative: -2000 - 2000 = -4000.
TEST_F(Liquids, HeightIsLinearInTheIntensityWithNegativeRangesToo)
{
  // The slot is only marked as used, with no light functions set up. As update_lights is not
  // called, the intensities written by hand below stay as they are.
  lights[0].flags = SLOT_IS_USED_BIT;
  ASSERT_EQ(new_media(liquid(LAVA, 0, 2000, -2000)), 0);
  struct row {
    _fixed intensity;
    world_distance height;
  };
  // At 1/8 the height is 2000 - 500 = 1500. The last row fixes the rounding: -4000 * 3 / 65536 is
  // about -0.18, which goes down to -1 and gives 1999; cutting it towards zero would give 2000.
  const row rows[] = {{0, 2000}, {FIXED_ONE, -2000}, {FIXED_ONE / 2, 0}, {FIXED_ONE / 8, 1500}, {3, 1999}};
  for (const row& r : rows) {
    lights[0].intensity = r.intensity;
    // A height that no row expects, so an update that left the field alone would fail.
    medias[0].height = 12345;
    update_media();
    EXPECT_EQ(medias[0].height, r.height) << r.intensity;
  }
}

// Covers the two ways a liquid can lack something: a light index that leads to no used light
// counts as intensity 0, and a type outside the table leaves the record's height and texture
// untouched.
TEST_F(Liquids, WithoutItsLightALiquidSitsLowAndWithoutATypeItIsLeftAlone)
{
  ASSERT_EQ(new_media(liquid(WATER, 3, 64, 512)), 0) << "light 3 is an unused slot";
  EXPECT_EQ(medias[0].height, 64);
  // Here the index itself is outside the array, unlike the free slot above; the result is the same
  // low height.
  ASSERT_EQ(new_media(liquid(WATER, -1, 65, 512)), 1);
  EXPECT_EQ(medias[1].height, 65);

  media_data odd = liquid(7, NONE, 10, 20);
  // Marked values: if new_media worked out a height or texture for the unknown type, they would be
  // overwritten.
  odd.height = 999;
  odd.texture = 0x1234;
  ASSERT_EQ(new_media(odd), 2);
  EXPECT_EQ(medias[2].height, 999);
  EXPECT_EQ(medias[2].texture, 0x1234);
  // The slot is in use, but its type has no definition, so each query gives its "nothing" answer:
  // NONE, or a null pointer for the damage.
  EXPECT_EQ(get_media_sound(2, 0), NONE);
  EXPECT_EQ(get_media_submerged_fade_effect(2), NONE);
  EXPECT_EQ(get_media_damage(2, FIXED_ONE), nullptr);
}

// Checks the distance moved per tick in several directions and that both origins stay within 0 to
// 1023.
TEST_F(Liquids, TextureDriftsWithTheCurrentAndWrapsAt1024)
{
  // A full circle is 512 angle units, so 128 is a quarter turn. Four ticks of 300 make 1200, which
  // wraps to 176; one tick of -300 wraps to 724.
  struct row {
    angle direction;
    world_distance magnitude;
    int ticks;
    world_distance x, y;
  };
  // cosine[64] = sine[64] = 724: (724 * 300) >> 10 = 212 per tick.
  const row rows[] = {
      {0, 300, 4, 1200 & 1023, 0},
      {128, 300, 1, 0, 300},
      {256, 300, 1, (0 - 300) & 1023, 0},
      {384, 1024, 2, 0, (0 - 2048) & 1023},
      {64, 300, 5, (5 * 212) & 1023, (5 * 212) & 1023},
      {0, -100, 1, 924, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.direction);
    // Frees the slot of the row before, so that each liquid lands in slot 0 again.
    medias.zero_all();
    media_data m = liquid(WATER, NONE, 0, 0);
    m.current_direction = r.direction;
    m.current_magnitude = r.magnitude;
    ASSERT_EQ(new_media(m), 0);
    for (int i = 0; i < r.ticks; ++i)
      update_media();
    EXPECT_EQ(medias[0].origin_x, r.x);
    EXPECT_EQ(medias[0].origin_y, r.y);
  }
}

// Damage depends on the world's tick count, not on how often it is asked for: lava burns on
// multiples of 16, goo on multiples of 8, and water has no damage to give.
TEST_F(Liquids, DamageComesOnlyOnTheTicksItsFrequencyAllows)
{
  ASSERT_EQ(new_media(liquid(LAVA, NONE, 0, 0)), 0);
  ASSERT_EQ(new_media(liquid(WATER, NONE, 0, 0)), 1);
  ASSERT_EQ(new_media(liquid(GOO, NONE, 0, 0)), 2);
  std::vector<int32> lava_ticks, goo_ticks;
  for (int32 t = 0; t < 40; ++t) {
    dynamic_world->tick_count = t;
    if (get_media_damage(0, FIXED_ONE))
      lava_ticks.push_back(t);
    if (get_media_damage(2, FIXED_ONE))
      goo_ticks.push_back(t);
    EXPECT_EQ(get_media_damage(1, FIXED_ONE), nullptr) << "water is harmless";
  }
  EXPECT_EQ(lava_ticks, (std::vector<int32>{0, 16, 32}));
  EXPECT_EQ(goo_ticks, (std::vector<int32>{0, 8, 16, 24, 32}));

  // A multiple of 16, so lava gives damage again and its definition can be looked at.
  dynamic_world->tick_count = 48;
  damage_definition* d = get_media_damage(0, FIXED_ONE / 4);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->type, 17);
  EXPECT_EQ(d->flags, 1);
  EXPECT_EQ(d->base, 16);
  EXPECT_EQ(d->scale, FIXED_ONE / 4) << "the caller's scale goes into the shared definition";
  // This call writes 1.0 over the quarter set above. A caller that still needs the earlier scale
  // has to copy it before asking again.
  EXPECT_EQ(get_media_damage(0, FIXED_ONE)->scale, FIXED_ONE);
  EXPECT_EQ(get_media_damage(3, FIXED_ONE), nullptr) << "an unused slot";
  EXPECT_EQ(get_media_damage(-1, FIXED_ONE), nullptr);
}

// Goes through the look-ups by slot and by type, with valid arguments and with ones just outside
// their ranges.
TEST_F(Liquids, QuestionsAboutAPolygonsLiquid)
{
  ASSERT_EQ(new_media(liquid(LAVA, NONE, 0, 0)), 0);
  ASSERT_EQ(new_media(liquid(SEWAGE, NONE, 0, 0)), 1);

  EXPECT_EQ(get_media_sound(0, _media_sound_ambient_over), 2);
  EXPECT_EQ(get_media_sound(0, _media_sound_platform_leaving), 116);
  // Slot and sound kind are both valid here; sewage simply has no sound of this kind. The two
  // lines below get the same NONE for a kind outside the table.
  EXPECT_EQ(get_media_sound(1, _media_sound_splashing), NONE);
  EXPECT_EQ(get_media_sound(0, NUMBER_OF_MEDIA_SOUNDS), NONE);
  EXPECT_EQ(get_media_sound(0, -1), NONE);
  EXPECT_EQ(get_media_sound(2, 0), NONE);

  struct row {
    int16 media_index, kind, expected;
  };
  // The last four rows have a kind or a slot that is out of range or free. They expect 999, the
  // value put in beforehand, because the function then leaves the caller's variable alone.
  const row rows[] = {{0, 0, 38}, {0, 3, 41}, {1, 2, 44}, {0, -1, 999}, {0, 4, 999}, {2, 0, 999}, {-1, 0, 999}};
  for (const row& r : rows) {
    int16 effect = 999;
    get_media_detonation_effect(r.media_index, r.kind, effect);
    EXPECT_EQ(effect, r.expected) << r.media_index << " " << r.kind;
  }

  EXPECT_EQ(get_media_submerged_fade_effect(0), 1);
  EXPECT_EQ(get_media_submerged_fade_effect(1), 2);
  EXPECT_EQ(get_media_submerged_fade_effect(3), NONE);

  // Indexed by type: only lava and goo are dangerous.
  const bool dangerous[] = {false, true, true, false, false};
  for (int16 type = 0; type < NUMBER_OF_MEDIA_TYPES; ++type)
    EXPECT_EQ(media_type_is_dangerous(type), dangerous[type]) << type;
  EXPECT_FALSE(media_type_is_dangerous(5));
  EXPECT_FALSE(media_type_is_dangerous(-1));

  EXPECT_TRUE(media_type_in_environment(WATER, 0));
  EXPECT_FALSE(media_type_in_environment(LAVA, 0));
  EXPECT_TRUE(media_type_in_environment(LAVA, 1));
  EXPECT_TRUE(media_type_in_environment(GOO, 4));
  // A type outside the table belongs to no environment; the answer is false and not a failure.
  EXPECT_FALSE(media_type_in_environment(9, 0));
}

// Shows that new_media takes the lowest free slot, and that the count to save reaches up to the
// highest used one.
TEST_F(Liquids, SlotsAndTheCountToSave)
{
  EXPECT_EQ(media_count_to_save(), 0);
  ASSERT_EQ(new_media(liquid(WATER, NONE, 0, 0)), 0);
  // Marked by hand to leave a gap. Slots 0 and 3 are in use, so the count is 3 + 1 = 4 and not 2;
  // a count of 2 would lose slot 3 when saving.
  medias[3].flags = SLOT_IS_USED_BIT;
  EXPECT_EQ(media_count_to_save(), 4);
  EXPECT_EQ(new_media(liquid(GOO, NONE, 0, 0)), 1);
  EXPECT_EQ(new_media(liquid(GOO, NONE, 0, 0)), 2);
  // Slots 1 and 2 filled the gap, so the array is full and NONE comes back.
  EXPECT_EQ(new_media(liquid(GOO, NONE, 0, 0)), NONE);
  EXPECT_EQ(media_data_at(4), nullptr);
  // As a size_t, -1 becomes the largest value there is, so the upper bound alone refuses it.
  EXPECT_EQ(media_data_at(size_t(-1)), nullptr);
  MARK_SLOT_AS_FREE(&medias[1]);
  EXPECT_EQ(media_data_at(1), nullptr);
  EXPECT_EQ(new_media(liquid(GOO, NONE, 0, 0)), 1);
}

// The direction is an index into tables of 512 angles, so a loaded record is refused unless it
// lies in 0 to 511.
TEST_F(Liquids, LoadedLiquidsWithACurrentOutsideTheAngleTablesAreRefused)
{
  media_data m = liquid(WATER, 0, 0, 0);
  // The check applies to slots in use; with zero flags the bad directions would pass, as the free
  // slot below shows.
  m.flags = SLOT_IS_USED_BIT;
  const struct {
    angle direction;
    bool valid;
  } rows[] = {{0, true}, {511, true}, {512, false}, {-1, false}, {32767, false}};
  for (const auto& r : rows) {
    m.current_direction = r.direction;
    EXPECT_EQ(media_data_is_valid(m), r.valid) << r.direction;
  }
  m.flags = 0;
  EXPECT_TRUE(media_data_is_valid(m)) << "a free slot is never read";
  m.flags = SLOT_IS_USED_BIT;
  m.current_direction = 40;
  m.type = 99;
  m.light_index = 9999;
  EXPECT_TRUE(media_data_is_valid(m)) << "a bad type or light only makes the liquid inert";
}

// Fixes the byte layout of a record in both directions, using two records in a row so that a wrong
// step from one to the next shows too.
TEST(LiquidStoredForm, MatchesItsFieldTable)
{
  // The high byte comes first, and negative numbers are in two's complement: -100 is 0xFF9C. The
  // fixed-point 1.5 is 0x18000 in four bytes.
  const uint8 expected[] = {
      0x00, 0x02,             // type
      0x80, 0x00,             // flags
      0x00, 0x05,             // light index
      0x01, 0x80,             // current direction 384
      0xFF, 0x9C,             // current magnitude -100
      0xFC, 0x00,             // low -1024
      0x08, 0x00,             // high 2048
      0x03, 0xFF,             // origin x
      0x00, 0x11,             // origin y
      0x01, 0x23,             // height
      0x00, 0x01, 0x80, 0x00, // minimum light intensity 1.5
      0x15, 0x05,             // texture
      0x00, 0x04,             // transfer mode
      0x00, 0x00, 0x00, 0x00, // unused
  };
  static_assert(sizeof(expected) == SIZEOF_media_data, "one record");
  media_data m;
  m.type = 2;
  m.flags = 0x8000;
  m.light_index = 5;
  m.current_direction = 384;
  m.current_magnitude = -100;
  m.low = -1024;
  m.high = 2048;
  m.origin_x = 1023;
  m.origin_y = 17;
  m.height = 0x123;
  m.minimum_light_intensity = 0x18000;
  m.texture = 0x1505;
  m.transfer_mode = 4;
  const media_data records[2] = {m, m};
  // Filled with a non-zero pattern so that bytes the packer skips stand out; the four unused bytes
  // have to be written as zeros.
  std::vector<uint8> packed(2 * SIZEOF_media_data, 0xAA);
  // The packer returns the place just after what it wrote, here the end of the buffer, so calls
  // can be chained.
  EXPECT_EQ(pack_media_data(packed.data(), records, 2), packed.data() + packed.size());
  EXPECT_EQ(std::vector<uint8>(packed.begin(), packed.begin() + 32), std::vector<uint8>(expected, expected + 32));
  EXPECT_EQ(std::vector<uint8>(packed.begin() + 32, packed.end()), std::vector<uint8>(expected, expected + 32));

  media_data back[2];
  EXPECT_EQ(unpack_media_data(packed.data(), back, 2), packed.data() + packed.size());
  // The second record is looked at, as it comes out right only if unpacking moved on by a whole
  // record.
  EXPECT_EQ(back[1].type, 2);
  EXPECT_EQ(back[1].flags, 0x8000);
  EXPECT_EQ(back[1].light_index, 5);
  EXPECT_EQ(back[1].current_direction, 384);
  EXPECT_EQ(back[1].current_magnitude, -100);
  EXPECT_EQ(back[1].low, -1024);
  EXPECT_EQ(back[1].high, 2048);
  EXPECT_EQ(back[1].origin_x, 1023);
  EXPECT_EQ(back[1].origin_y, 17);
  EXPECT_EQ(back[1].height, 0x123);
  EXPECT_EQ(back[1].minimum_light_intensity, 0x18000);
  EXPECT_EQ(back[1].texture, 0x1505);
  EXPECT_EQ(back[1].transfer_mode, 4);
  // With a count of zero nothing is written and the start comes back.
  EXPECT_EQ(pack_media_data(packed.data(), records, 0), packed.data());
}

// ---- The "liquids" element ----

TEST_F(Liquids, LiquidElementReplacesTheGivenFieldsUntilTheReset)
{
  // Index 1 is lava. The element gives some fields and leaves out others, such as the damage
  // flags, which must keep their built-in values.
  EXPECT_TRUE(parse("<liquid index=\"1\" coll=\"5\" frame=\"7\" transfer=\"3\" damage_freq=\"1\" submerged=\"4\">"
                    "<sound type=\"7\" which=\"200\"/><effect type=\"0\" which=\"-1\"/><effect type=\"1\" which=\"72\"/>"
                    "<damage type=\"5\" base=\"3\"/></liquid>"));
  ASSERT_EQ(new_media(liquid(LAVA, NONE, 0, 0)), 0);
  EXPECT_EQ(medias[0].texture, (5 << 8) | 7);
  EXPECT_EQ(medias[0].transfer_mode, 3);
  EXPECT_EQ(get_media_sound(0, _media_sound_platform_entering), 200);
  EXPECT_EQ(get_media_sound(0, _media_sound_platform_leaving), 116) << "not given, kept";
  // Any value other than a real result will do: it has to survive the look-up, because the element
  // set this effect to -1.
  int16 effect = 5;
  get_media_detonation_effect(0, 0, effect);
  EXPECT_EQ(effect, 5) << "no effect of that kind now";
  get_media_detonation_effect(0, 1, effect);
  EXPECT_EQ(effect, 72);
  EXPECT_EQ(get_media_submerged_fade_effect(0), 4);
  dynamic_world->tick_count = 1;
  EXPECT_EQ(get_media_damage(0, FIXED_ONE), nullptr) << "damage_freq 1: odd ticks are spared";
  dynamic_world->tick_count = 2;
  ASSERT_NE(get_media_damage(0, FIXED_ONE), nullptr);
  EXPECT_EQ(get_media_damage(0, FIXED_ONE)->type, 5);
  EXPECT_EQ(get_media_damage(0, FIXED_ONE)->base, 3);
  EXPECT_EQ(get_media_damage(0, FIXED_ONE)->flags, 1) << "not given, kept";

  // Puts the definitions back while the liquid still exists.
  root.reset_descendant_values();
  // The texture is kept in the liquid's own slot, so it takes an update for the restored
  // definition to show there.
  update_media();
  EXPECT_EQ(medias[0].texture, (18 << 8) | 12);
  EXPECT_EQ(get_media_sound(0, _media_sound_platform_entering), 115);
  EXPECT_EQ(get_media_submerged_fade_effect(0), 1);
  // Lava's own frequency is back, so the tick must be a multiple of 16 again for damage to come.
  dynamic_world->tick_count = 16;
  ASSERT_NE(get_media_damage(0, FIXED_ONE), nullptr);
  EXPECT_EQ(get_media_damage(0, FIXED_ONE)->type, 17);
  // Only the liquid named was touched.
  ASSERT_EQ(new_media(liquid(WATER, NONE, 0, 0)), 1);
  EXPECT_EQ(medias[1].texture, (17 << 8) | 19);
}

TEST_F(Liquids, LiquidWithoutAValidIndexChangesNothingNotEvenThroughItsChildren)
{
  // The damage child of a liquid that is refused must not reach any table,
  // whatever the shared parser was bound to before.
  EXPECT_TRUE(parse("<liquid index=\"2\"/>"));
  // Two refused liquids: the first has no index, the second has one just past the five types.
  // Their attributes and children carry values that are looked for in the definitions below.
  EXPECT_FALSE(parse("<liquid coll=\"3\"><sound type=\"5\" which=\"9\"/><effect type=\"0\" which=\"1\"/>"
                     "<damage type=\"0\" base=\"99\"/></liquid>"
                     "<liquid index=\"5\" frame=\"1\"><damage base=\"98\"/></liquid>"));
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].find("attributes missing"), std::string::npos) << errors[0];
  // The index 5 gives two messages: it is out of range, and since it was refused the required
  // index then counts as missing.
  EXPECT_NE(errors[1].find("out of range"), std::string::npos) << errors[1];
  EXPECT_NE(errors[2].find("attributes missing"), std::string::npos) << errors[2];

  // Each type is looked at, since a stray write could have landed in any of them and not just in
  // the type accepted first.
  for (int16 type = 0; type < NUMBER_OF_MEDIA_TYPES; ++type) {
    medias.zero_all();
    ASSERT_EQ(new_media(liquid(type, NONE, 0, 0)), 0);
    SCOPED_TRACE(type);
    EXPECT_NE(get_media_sound(0, 5), 9);
    EXPECT_NE(medias[0].texture & 0xFF, 1);
    int16 effect = 999;
    get_media_detonation_effect(0, 0, effect);
    EXPECT_NE(effect, 1);
    dynamic_world->tick_count = 0;
    // Harmless types return null even on tick 0, so there is a base to compare only for the
    // others.
    if (damage_definition* d = get_media_damage(0, FIXED_ONE)) {
      EXPECT_NE(d->base, 99);
      EXPECT_NE(d->base, 98);
    }
  }
  EXPECT_FALSE(media_type_is_dangerous(WATER));
}

// Each row names the reasons expected, in order. A refused value in a required attribute gives
// two, "out of range" and then "attributes missing"; in an optional one such as coll it gives just
// the first.
TEST_F(Liquids, RefusedValuesAreReportedAndLeaveTheirFields)
{
  struct row {
    const char* element;
    std::vector<std::string> reasons;
  };
  const row rows[] = {
      {"<liquid index=\"0\" coll=\"32\"/>", {"out of range"}},
      {"<liquid index=\"0\" frame=\"256\"/>", {"out of range"}},
      {"<liquid index=\"0\" transfer=\"22\"/>", {"out of range"}},
      {"<liquid index=\"0\" submerged=\"5\"/>", {"out of range"}},
      {"<liquid index=\"0\" damage_freq=\"70000\"/>", {"out of range"}},
      {"<liquid index=\"0\" colour=\"1\"/>", {"unrecognized tag"}},
      {"<liquid index=\"0\"><sound type=\"9\" which=\"1\"/></liquid>", {"out of range", "attributes missing"}},
      {"<liquid index=\"0\"><sound type=\"5\"/></liquid>", {"attributes missing"}},
      {"<liquid index=\"0\"><sound type=\"5\" which=\"-2\"/></liquid>", {"out of range", "attributes missing"}},
      {"<liquid index=\"0\"><effect type=\"4\" which=\"1\"/></liquid>", {"out of range", "attributes missing"}},
      {"<liquid index=\"0\"><effect type=\"1\" which=\"73\"/></liquid>", {"out of range", "attributes missing"}},
      {"<liquid index=\"0\"><effect which=\"3\"/></liquid>", {"attributes missing"}},
      {"<liquid index=\"0\"><effect type=\"1\" which=\"3\" kind=\"2\"/></liquid>", {"unrecognized tag"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.element);
    EXPECT_FALSE(parse(r.element));
    EXPECT_TRUE(reported_reasons(errors, r.reasons));
  }
  // Looked at after all the rows, so a refused value that had been stored by one of them would
  // still show in water's definition.
  ASSERT_EQ(new_media(liquid(WATER, NONE, 0, 0)), 0);
  EXPECT_EQ(medias[0].texture, (17 << 8) | 19);
  EXPECT_EQ(get_media_submerged_fade_effect(0), 0);
  EXPECT_EQ(get_media_sound(0, 5), 0);
  int16 effect = NONE;
  get_media_detonation_effect(0, 1, effect);
  EXPECT_EQ(effect, 3) << "the last row's effect was complete";
}

// What the element can change of the five types, as the queries show it.
std::string liquid_types_text()
{
  std::string text;
  for (int16 type = 0; type < NUMBER_OF_MEDIA_TYPES; ++type) {
    // Frees the slot, so each type in turn is placed in slot 0 and queried there.
    medias.zero_all();
    EXPECT_EQ(new_media(liquid(type, NONE, 0, 0)), 0);
    text += std::to_string(medias[0].texture) + " " + std::to_string(medias[0].transfer_mode) + " " +
            std::to_string(get_media_submerged_fade_effect(0)) + " sounds";
    for (int16 kind = 0; kind < NUMBER_OF_MEDIA_SOUNDS; ++kind)
      text += " " + std::to_string(get_media_sound(0, kind));
    text += " effects";
    for (int16 kind = 0; kind < NUMBER_OF_MEDIA_DETONATION_TYPES; ++kind) {
      // Stays in the text as 999 where a type has no such effect.
      int16 effect = 999;
      get_media_detonation_effect(0, kind, effect);
      text += " " + std::to_string(effect);
    }
    // The damage on tick 0 and on each tick with one bit set, which shows the
    // damage frequency of a damaging type.
    text += " damage";
    // Bit -1 stands for tick 0. Lava, with a frequency of 16, shows "-" for ticks 1, 2, 4 and 8
    // and its damage from 16 on, so a changed frequency changes the text.
    for (int bit = -1; bit < 16; ++bit) {
      dynamic_world->tick_count = bit < 0 ? 0 : 1 << bit;
      const damage_definition* d = get_media_damage(0, FIXED_ONE);
      // The scale is left out, because it is the caller's argument and not part of what the
      // element sets.
      text += d ? " " + std::to_string(d->type) + "/" + std::to_string(d->flags) + "/" + std::to_string(d->base) +
                      "/" + std::to_string(d->random)
                : std::string(" -");
    }
    text += "; ";
  }
  // Leaves no liquid and tick 0 behind, so two calls give the same text unless a definition has
  // changed.
  medias.zero_all();
  dynamic_world->tick_count = 0;
  return text;
}

// Compares a text of all five types before and after each refused element, which also catches a
// write to a type the element did not name.
TEST_F(Liquids, RepeatedOrOutOfRangeAttributesLeaveEveryTypeAsItWas)
{
  struct row {
    const char* element;
    std::vector<std::string> reasons;
  };
  // Attribute names are compared without regard to case, so "index" and "Index" are the same name
  // given twice.
  const row rows[] = {
      // A repeated name refuses the element; its children write nowhere.
      {"<liquid index=\"1\" Index=\"5\" coll=\"3\"><sound type=\"0\" which=\"5\"/>"
       "<effect type=\"0\" which=\"5\"/><damage base=\"9\"/></liquid>",
       {"attribute multiply specified"}},
      {"<liquid index=\"1\" INDEX=\"1\" frame=\"3\"/>", {"attribute multiply specified"}},
      {"<liquid index=\"1\" coll=\"3\" COLL=\"40\"/>", {"attribute multiply specified"}},
      {"<liquid index=\"1\"><sound type=\"0\" TYPE=\"99\" which=\"5\"/></liquid>", {"attribute multiply specified"}},
      {"<liquid index=\"1\"><damage type=\"1\" TYPE=\"24\"/></liquid>", {"attribute multiply specified"}},
      // An index outside the table.
      {"<liquid index=\"5\" coll=\"3\"><sound type=\"0\" which=\"5\"/><damage base=\"9\"/></liquid>",
       {"out of range", "attributes missing"}},
      {"<liquid index=\"-1\" coll=\"3\"/>", {"out of range", "attributes missing"}},
      // A value outside its field's range.
      {"<liquid index=\"1\" submerged=\"5\"/>", {"out of range"}},
      {"<liquid index=\"1\" transfer=\"-1\"/>", {"out of range"}},
      {"<liquid index=\"1\"><sound type=\"9\" which=\"5\"/></liquid>", {"out of range", "attributes missing"}},
      {"<liquid index=\"1\"><effect type=\"1\" which=\"73\"/></liquid>", {"out of range", "attributes missing"}},
      {"<liquid index=\"1\"><damage type=\"24\"/></liquid>", {"out of range"}},
  };
  // Taken once, before the first row: a change made by any row would make that row's comparison
  // fail.
  const std::string before = liquid_types_text();
  for (const row& r : rows) {
    SCOPED_TRACE(r.element);
    // An accepted liquid first, so that bindings left from it would show.
    EXPECT_FALSE(parse(std::string("<liquid index=\"2\"/>") + r.element));
    EXPECT_TRUE(reported_reasons(errors, r.reasons));
    EXPECT_EQ(liquid_types_text(), before);
  }
}

} // namespace
