// Effects: creation, delays, the per-tick update and its endings, the
// teleport shimmers, removal at level exit, the stored forms and the checks
// of definitions and restored records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "definition_checks.h"
#include "dynamic_limits.h"
#include "effect_definitions.h"
#include "effects.h"
#include "objects.h"
#include "shapes.h"
#include "sound_manager.h"
#include "standin_records.h"
#include "world_call_recorder.h"
#include "world_fixtures.h"

namespace {

// With one tick per frame, the sequence lasts as many updates as it has frames. Sounds, key frame
// and transfer mode are all NONE, so a test sets just the field it is about.
shape_animation_data animation(int16 frames, int16 period = 0)
{
  shape_animation_data data{};
  data.number_of_views = 1;
  data.frames_per_view = frames;
  data.ticks_per_frame = 1;
  data.key_frame = NONE;
  data.transfer_mode = NONE;
  data.transfer_mode_period = period;
  data.first_frame_sound = NONE;
  data.key_frame_sound = NONE;
  data.last_frame_sound = NONE;
  return data;
}

// The collection goes into the high byte and the shape into the low one: collection 7 with shape 0
// gives 0x0700. Animations must be installed under this value to be found for the definition.
shape_ref shape_of(const effect_definition& d) { return shape_ref(uint16(d.shape) | uint16(d.collection << 8)); }

// One room, floor 0 and ceiling 1024; the table is put back after each test.
class Effects : public testing::Test {
protected:
  void SetUp() override
  {
    allocate_world_records();
    // Tests write to the global definition table, so a copy of all of it is taken before any of
    // them can change an entry.
    std::memcpy(kept, effect_definitions, sizeof(kept));
    effects.zero_all();
    builder.add_rectangle(0, 0, 1024, 1024);
    builder.install();
    // A fixed seed makes the random delays the same on every run.
    random_seed_store(0x1357);
    clear_shape_animations();
    // Clearing comes last, so calls made while the world was set up do not count as the test's
    // own.
    heard.clear();
  }
  void TearDown() override
  {
    std::memcpy(effect_definitions, kept, sizeof(kept));
    effects.zero_all();
    clear_shape_animations();
  }
  // The place lies inside the single room, polygon 0. The result is NONE when no effect record was
  // made, which some tests expect.
  static int16 make(int16 type, angle facing = 0)
  {
    const world_coord3d at = point3d(300, 400, 100);
    return new_effect(&at, 0, type, facing);
  }
  // Comparing this count before and after a refused creation shows that no object was left behind
  // without an effect.
  static size_t used_objects()
  {
    return size_t(std::count_if(objects.begin(), objects.end(), [](const object_data& o) { return SLOT_IS_USED(&o); }));
  }

  world_map_builder builder;
  effect_definition kept[NUMBER_OF_EFFECT_TYPES];
  // The sounds the world played since the last take or clear.
  std::vector<int16> take_sounds_played() { return heard.take_sounds_played(); }
  // What the world calls through its table during the test.
  world_call_recorder heard;
};

// Googletest runs suites whose names end in DeathTest before the others, so the death tests get a
// suite name of their own on the same fixture.
typedef Effects EffectsDeathTest;

TEST_F(Effects, ANewEffectIsAnEffectObjectAtThePlaceAndNothingForAnUnknownTypeOrPlace)
{
  const int16 effect = make(_effect_rocket_explosion, 77);
  ASSERT_NE(NONE, effect);
  const effect_data* record = get_effect_data(effect);
  EXPECT_EQ(_effect_rocket_explosion, record->type);
  EXPECT_EQ(0, record->data);
  EXPECT_EQ(0, record->delay);
  const object_data* object = get_object_data(record->object_index);
  EXPECT_EQ(_object_is_effect, GET_OBJECT_OWNER(object));
  // The link runs both ways: the effect holds its object's index, and the object holds the
  // effect's index in permutation.
  EXPECT_EQ(effect, object->permutation);
  EXPECT_EQ(77, object->facing);
  EXPECT_EQ(300, object->location.x);
  EXPECT_EQ(100, object->location.z);
  EXPECT_EQ(shape_of(effect_definitions[_effect_rocket_explosion]), object->shape);
  EXPECT_FALSE(OBJECT_IS_INVISIBLE(object));
  // Drawing as liquid depends on the type: the explosion's object lacks the flag, while the splash
  // made next has it.
  EXPECT_FALSE(object->flags & _object_is_drawn_as_liquid);
  EXPECT_TRUE(get_object_data(get_effect_data(make(_effect_small_water_splash))->object_index)->flags &
              _object_is_drawn_as_liquid);

  const size_t before = used_objects();
  const world_coord3d at = point3d(300, 400, 100);
  // The types tried are NONE, the first value past the table and the lowest 16-bit number, so both
  // ends of the range are covered.
  for (int16 type : {int16(NONE), int16(NUMBER_OF_EFFECT_TYPES), int16(INT16_MIN)})
    EXPECT_EQ(NONE, new_effect(&at, 0, type, 0)) << type;
  EXPECT_EQ(NONE, new_effect(&at, NONE, _effect_rocket_explosion, 0));
  EXPECT_EQ(before, used_objects());

  // No slot left: none.
  for (effect_data& e : effects)
    MARK_SLOT_AS_USED(&e);
  EXPECT_EQ(NONE, make(_effect_rocket_explosion));
  // With every effect slot taken, creation fails without leaving an object in use.
  EXPECT_EQ(before, used_objects());
}

TEST_F(Effects, ASoundOnlyEffectPlaysItsSequencesFirstSoundAndMakesNoObject)
{
  const effect_definition& clang = effect_definitions[_effect_metallic_clang];
  shape_animation_data sound = animation(1);
  sound.first_frame_sound = 22;
  // The sound comes from the animation data of the definition's shape, so the sequence is
  // installed under exactly that shape.
  install_shape_animation(shape_of(clang), sound);
  const size_t before = used_objects();
  EXPECT_EQ(NONE, make(_effect_metallic_clang));
  EXPECT_EQ(before, used_objects());
  EXPECT_EQ(std::vector<int16>{22}, take_sounds_played());
  // Without animation data there is nothing to play.
  clear_shape_animations();
  EXPECT_EQ(NONE, make(_effect_metallic_clang));
  EXPECT_TRUE(take_sounds_played().empty());
}

TEST_F(Effects, ADelayedEffectDrawsOnceShowsAfterItsDelayWithItsSoundAndOnlyThenAnimates)
{
  effect_definition& d = effect_definitions[_effect_teleport_object_in];
  ASSERT_EQ(30, d.delay);
  for (uint16 seed : {1, 2, 3, 500}) {
    SCOPED_TRACE(seed);
    effects.zero_all();
    random_seed_store(seed);
    // The draw is foretold: take the next number, note the seed after it, then rewind the seed so
    // that the creation draws the same number. An equal seed afterwards shows that the creation
    // advanced the generator by just one draw.
    const uint16 draw = next_global_random();
    const uint16 after = get_random_seed();
    random_seed_store(seed);
    const int16 effect = make(_effect_teleport_object_in);
    EXPECT_EQ(after, get_random_seed());
    // The remainder lies between 0 and 29. A draw of 61 gives a delay of 1 and a hidden object; a
    // draw of 60 gives 0, and the object is visible from the start.
    const int16 delay = int16(draw % 30);
    EXPECT_EQ(delay, get_effect_data(effect)->delay);
    EXPECT_EQ(delay != 0, OBJECT_IS_INVISIBLE(get_object_data(get_effect_data(effect)->object_index)));
  }
  // Shown on the tick its delay reaches zero, with the delay sound.
  effects.zero_all();
  const int16 effect = make(_effect_teleport_object_in);
  effect_data* record = get_effect_data(effect);
  // Delay and invisibility are set by hand, so the countdown does not depend on the random draw.
  // The first update takes the delay from 2 to 1 and the object stays hidden; the second takes it
  // to 0, shows the object and plays the sound.
  record->delay = 2;
  SET_OBJECT_INVISIBILITY(get_object_data(record->object_index), true);
  heard.clear();
  update_effects();
  EXPECT_EQ(1, record->delay);
  EXPECT_TRUE(OBJECT_IS_INVISIBLE(get_object_data(record->object_index)));
  update_effects();
  EXPECT_EQ(0, record->delay);
  EXPECT_FALSE(OBJECT_IS_INVISIBLE(get_object_data(record->object_index)));
  EXPECT_EQ(std::vector<int16>{d.delay_sound}, take_sounds_played());
}

TEST_F(Effects, AnEffectEndsWithItsAnimationOrItsTransferCycleAsItsDefinitionSays)
{
  const effect_definition& blast = effect_definitions[_effect_rocket_explosion];
  // Three frames of one tick each let the effect live through two updates and end on the third.
  // Its object is freed along with it.
  install_shape_animation(shape_of(blast), animation(3));
  const int16 effect = make(_effect_rocket_explosion);
  const int16 object = get_effect_data(effect)->object_index;
  update_effects();
  update_effects();
  EXPECT_TRUE(SLOT_IS_USED(&effects[size_t(effect)]));
  update_effects();
  EXPECT_TRUE(SLOT_IS_FREE(&effects[size_t(effect)])) << "the last frame was shown";
  EXPECT_TRUE(SLOT_IS_FREE(&objects[size_t(object)]));

  // The same animation under a definition that ends with neither goes on.
  effect_definitions[_effect_rocket_explosion].flags = 0;
  const int16 lasting = make(_effect_rocket_explosion);
  for (int t = 0; t < 10; ++t)
    update_effects();
  EXPECT_TRUE(SLOT_IS_USED(&effects[size_t(lasting)]));
  remove_ending_effects();
  EXPECT_TRUE(SLOT_IS_USED(&effects[size_t(lasting)])) << "a level exit leaves what never ends";
  // The flag is changed after the effect was made, and the removal still obeys it. The ending rule
  // is thus read from the table each time and not kept in the record.
  effect_definitions[_effect_rocket_explosion].flags = _effect_ends_with_animation;
  remove_ending_effects();
  EXPECT_TRUE(SLOT_IS_FREE(&effects[size_t(lasting)]));
}

TEST_F(Effects, ArrivingShowsTheObjectWhenTheShimmerEndsAndIsAskedForOnlyOnce)
{
  const int16 item = new_object_in_polygon(point3d(500, 500, 0), 0, shape_ref(0x0703), 12);
  object_data* o = get_object_data(item);
  // This is one of the display bits, which the shimmer must take over from the object it stands
  // for.
  o->flags |= 0x0100;
  SET_OBJECT_INVISIBILITY(o, true);
  install_shape_animation(shape_ref(0x0703), animation(1));
  // Without a delay the shimmer starts on the first update, so the ticks below can be counted
  // exactly.
  effect_definitions[_effect_teleport_object_in].delay = 0;

  teleport_object_in(item);
  std::vector<int16> shimmers;
  // The record is found by looking through the used slots. The fixture emptied the array, so the
  // one used slot is the shimmer.
  for (size_t i = 0; i < effects.size(); ++i)
    if (SLOT_IS_USED(&effects[i]))
      shimmers.push_back(int16(i));
  ASSERT_EQ(1u, shimmers.size());
  const effect_data* shimmer = get_effect_data(shimmers[0]);
  // The shimmer keeps the index of the arriving object in data, which tells it what to show when
  // it ends.
  EXPECT_EQ(item, shimmer->data);
  const object_data* s = get_object_data(shimmer->object_index);
  EXPECT_EQ(13, s->transfer_mode);
  EXPECT_EQ(15, s->transfer_period);
  EXPECT_EQ(0, s->transfer_phase);
  EXPECT_EQ(shape_ref(0x0703), s->shape);
  EXPECT_EQ(0x0100, s->flags & _object_display_bits);
  EXPECT_EQ(12, s->facing);

  teleport_object_in(item);
  EXPECT_EQ(1, std::count_if(effects.begin(), effects.end(), [](const effect_data& e) { return SLOT_IS_USED(&e); }))
      << "an arrival already under way changes nothing";

  // The phase starts at 0 with a period of 15. Fourteen updates bring it to 14 with the object
  // still hidden; the fifteenth wraps it, shows the object and frees the shimmer.
  for (int t = 0; t < 14; ++t)
    update_effects();
  EXPECT_TRUE(OBJECT_IS_INVISIBLE(o));
  update_effects();
  EXPECT_FALSE(OBJECT_IS_INVISIBLE(o)) << "shown when the cycle of 15 wrapped";
  EXPECT_TRUE(SLOT_IS_FREE(&effects[size_t(shimmers[0])]));
}

TEST_F(Effects, AnArrivalWithNoRoomForItsShimmerShowsTheObjectAtOnce)
{
  const int16 item = new_object_in_polygon(point3d(500, 500, 0), 0, shape_ref(0x0703), 12);
  object_data* o = get_object_data(item);
  SET_OBJECT_INVISIBILITY(o, true);
  // The condition does the work: explosions are made until no further effect can be created.
  while (make(_effect_rocket_explosion) != NONE) {
  }
  teleport_object_in(item);
  EXPECT_FALSE(OBJECT_IS_INVISIBLE(o)) << "else nothing would ever show it";
}

TEST_F(Effects, LeavingHidesTheObjectAtOnceBehindAShimmerOfItsLookAndSound)
{
  const int16 body = new_object_in_polygon(point3d(500, 500, 0), 0, shape_ref(0x0604), 40);
  object_data* o = get_object_data(body);
  // The shimmer has to copy this sequence, along with the shape and display bits, so that it looks
  // like the body at the moment it vanished. Its own definition would give shape 0 of collection 7
  // instead.
  o->sequence = BUILD_SEQUENCE(2, 1);
  o->flags |= 0x0200;
  // Only sounds from the departure itself should be in the list compared below.
  heard.clear();
  teleport_object_out(body);
  EXPECT_TRUE(OBJECT_IS_INVISIBLE(o));
  int16 found = NONE;
  for (size_t i = 0; i < effects.size(); ++i)
    if (SLOT_IS_USED(&effects[i]))
      found = int16(i);
  ASSERT_NE(NONE, found);
  const object_data* s = get_object_data(get_effect_data(found)->object_index);
  EXPECT_EQ(_effect_teleport_object_out, get_effect_data(found)->type);
  // Leaving uses transfer mode 14 where arriving uses 13; the period is 15 for both.
  EXPECT_EQ(14, s->transfer_mode);
  EXPECT_EQ(15, s->transfer_period);
  EXPECT_EQ(shape_ref(0x0604), s->shape);
  EXPECT_EQ(BUILD_SEQUENCE(2, 1), s->sequence);
  EXPECT_EQ(0x0200, s->flags & _object_display_bits);
  // The shimmer takes the body's display bits but not its invisibility, or nothing would be seen
  // leaving.
  EXPECT_FALSE(OBJECT_IS_INVISIBLE(s));
  EXPECT_EQ(std::vector<int16>{teleport_out_sound()}, take_sounds_played());

  // A hidden object has nothing to show leaving.
  teleport_object_out(body);
  // The count stays at one: the first shimmer is still running and the second call added none.
  EXPECT_EQ(1, std::count_if(effects.begin(), effects.end(), [](const effect_data& e) { return SLOT_IS_USED(&e); }));
}

TEST_F(Effects, ATypesCollectionIsAskedForAndNoneOrAnUnknownTypeIsIgnored)
{
  // NONE and the first number past the table must both return without asking for a collection, so
  // no table entry is read for them.
  mark_effect_collections(NONE, true);
  mark_effect_collections(NUMBER_OF_EFFECT_TYPES, true);
  EXPECT_TRUE(heard.calls_of(&world_services::request_collection).empty());
  mark_effect_collections(_effect_teleport_object_out, false);
  // Exactly one request is expected, with the collection and then the flag, where false is
  // recorded as 0.
  EXPECT_EQ((std::vector<std::vector<int32>>{{TELEPORT_COLLECTION, 0}}),
            heard.numbers_of(&world_services::request_collection));
}

TEST_F(EffectsDeathTest, TheRecordAccessorRefusesIndexesOutsideItsRangeAndUnusedSlots)
{
  // In this style googletest starts the test program again for each death check instead of going
  // on in a forked copy.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  const int16 limit = int16(dynamic_limit_value(_dynamic_limit_effects));
  EXPECT_DEATH(get_effect_data(-1), "effect index #-1 is out of range");
  EXPECT_DEATH(get_effect_data(limit), "effect index #" + std::to_string(limit) + " is out of range");
  // The fixture zeroed the effects, so slot 0 is within range but unused. This is a check apart
  // from the range, with its own message; the pattern accepts any text inside the parentheses.
  EXPECT_DEATH(get_effect_data(0), "effect index #0 \\(.+\\) is unused");
  // The definition lookup answers an unknown type with a null pointer and does not stop the
  // program, so its callers have to test the result.
  EXPECT_EQ(nullptr, effect_definition_at(NUMBER_OF_EFFECT_TYPES));
  EXPECT_EQ(nullptr, effect_definition_at(NONE));
}

// ---- The table and stored forms ----

TEST(EffectTables, TheTeleportShimmersHaveTheValuesTheirOperationsRelyOn)
{
  // The delay test draws its remainder from this 30, and the arriving flags differ from the
  // leaving ones by the bit 0x08. Leaving has no delay, so its shimmer begins at once.
  const effect_definition& in = effect_definitions[_effect_teleport_object_in];
  EXPECT_EQ(7, in.collection);
  EXPECT_EQ(0, in.shape);
  EXPECT_EQ(0x0A, in.flags);
  EXPECT_EQ(30, in.delay);
  EXPECT_EQ(1, in.delay_sound);
  const effect_definition& out = effect_definitions[_effect_teleport_object_out];
  EXPECT_EQ(7, out.collection);
  EXPECT_EQ(0, out.shape);
  EXPECT_EQ(0x02, out.flags);
  EXPECT_EQ(0, out.delay);
  // A null pointer means that no fault was found; otherwise the checker returns the reason as
  // text.
  for (int16 type = 0; type < NUMBER_OF_EFFECT_TYPES; ++type)
    EXPECT_EQ(nullptr, effect_definition_fault(effect_definitions[type])) << type;
}

TEST(EffectTables, StoredFormsFollowTheirFieldTablesByteForByte)
{
  effect_data record = effect_data();
  // Most bytes differ from one another, so swapped fields or a wrong byte order would show. The
  // high byte is stored first: 0x0102 becomes 01 02, and -1 becomes FF FF.
  record.type = 0x0102;
  record.object_index = 0x0304;
  record.flags = 0x8000;
  record.data = -1;
  record.delay = 0x0506;
  uint8 expected_record[SIZEOF_effect_data] = {0x01, 0x02, 0x03, 0x04, 0x80, 0x00, 0xFF, 0xFF, 0x05, 0x06};
  uint8 bytes[SIZEOF_effect_data];
  // The filler 0xEE does not occur in the expected bytes, so a byte that packing skipped would be
  // noticed.
  std::memset(bytes, 0xEE, sizeof(bytes));
  // Packing and unpacking return the position just after the last byte they handled, so calls can
  // be chained through one buffer.
  EXPECT_EQ(bytes + sizeof(bytes), pack_effect_data(bytes, &record, 1));
  EXPECT_EQ(0, std::memcmp(expected_record, bytes, sizeof(bytes)));
  effect_data back;
  EXPECT_EQ(bytes + sizeof(bytes), unpack_effect_data(bytes, &back, 1));
  EXPECT_EQ(-1, back.data);
  EXPECT_EQ(0x0506, back.delay);

  // These functions work on the global table itself, and this test has no fixture to restore it,
  // so entry 0 is kept here and put back by hand.
  const effect_definition kept = effect_definitions[0];
  effect_definitions[0] = effect_definition{0x0102, 0x0304, 0x05060708, 0x090A, 0x0B0C, -2};
  const uint8 expected_definition[SIZEOF_effect_definition] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                                              0x08, 0x09, 0x0A, 0x0B, 0x0C, 0xFF, 0xFE};
  uint8 stored[SIZEOF_effect_definition];
  EXPECT_EQ(stored + sizeof(stored), pack_effect_definitions(stored, 1));
  // With the real entry back in place before unpacking, the pitch 0x05060708 read below can only
  // have come from the stored bytes.
  effect_definitions[0] = kept;
  EXPECT_EQ(0, std::memcmp(expected_definition, stored, sizeof(stored)));
  EXPECT_EQ(stored + sizeof(stored), unpack_effect_definitions(stored, 1));
  EXPECT_EQ(0x05060708, effect_definitions[0].sound_pitch);
  effect_definitions[0] = kept;
}

TEST(EffectTables, DefinitionsFromOutsideAreRefusedForEveryValueThatFeedsAnIndexOrADivisor)
{
  // Each case spoils one field of an otherwise valid definition, so the reason reported must
  // belong to that field. The sequence 300, for example, is too large for the low byte of a shape
  // reference.
  const struct {
    const char* what;
    void (*spoil)(effect_definition&);
    const char* reason;
  } cases[] = {
      {"collection", [](effect_definition& d) { d.collection = -1; }, "its collection is out of range"},
      {"sequence", [](effect_definition& d) { d.shape = 300; }, "its sequence is out of range"},
      {"delay", [](effect_definition& d) { d.delay = -3; }, "its delay is negative"},
      {"sound", [](effect_definition& d) { d.delay_sound = -2; }, "its delay sound is out of range"},
  };
  std::vector<uint8> table(NUMBER_OF_EFFECT_TYPES * SIZEOF_effect_definition);
  pack_effect_definitions(table.data(), NUMBER_OF_EFFECT_TYPES);
  EXPECT_TRUE(effect_definitions_are_valid(table.data(), NUMBER_OF_EFFECT_TYPES));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy of entry 40 is spoiled and packed over that entry's bytes in a copy of the stored
    // table. The global table and the good bytes stay as they were for the next case.
    effect_definition d = effect_definitions[40];
    c.spoil(d);
    std::vector<uint8> spoiled = table;
    pack_records(effect_definition_layout, spoiled.data() + 40 * SIZEOF_effect_definition, &d, 1);
    EXPECT_TRUE(judged_with_one_changed(effect_definitions_are_valid, spoiled, NUMBER_OF_EFFECT_TYPES, 40, c.reason));
  }
  // A count larger than the table is refused even though the records themselves are valid.
  EXPECT_FALSE(effect_definitions_are_valid(table.data(), NUMBER_OF_EFFECT_TYPES + 1));
}

TEST(EffectTables, RestoredRecordsMustNameTheirObjectsBack)
{
  // Object 0 is unused, and object 1 is a used effect object whose zeroed permutation names effect
  // 0. Together with the record below they form a pair that points at each other.
  object_data stored_objects[2] = {};
  stored_objects[1].flags = SLOT_IS_USED_BIT | _object_is_effect;
  effect_data good = effect_data();
  good.flags = SLOT_IS_USED_BIT;
  good.type = _effect_teleport_object_in;
  good.object_index = 1;
  // For this type data is the index of the teleported object. With two objects 0 is within range,
  // and the 2 tried below is the first index outside it.
  good.data = 0;
  EXPECT_EQ(nullptr, restored_effects_fault(&good, 1, stored_objects, 2));
  // The object case points the effect at object 0, which is not an effect object, so the index is
  // in range but the link still fails.
  const struct {
    const char* what;
    void (*spoil)(effect_data&);
  } cases[] = {
      {"type", [](effect_data& e) { e.type = NUMBER_OF_EFFECT_TYPES; }},
      {"object", [](effect_data& e) { e.object_index = 0; }},
      {"teleported object", [](effect_data& e) { e.data = 2; }},
      {"delay", [](effect_data& e) { e.delay = -1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    effect_data bad = good;
    c.spoil(bad);
    EXPECT_NE(nullptr, restored_effects_fault(&bad, 1, stored_objects, 2));
  }
  effect_data unused = good;
  // Here the effect itself has nothing wrong with it, being unused. The fault is found from the
  // other side, since object 1 still claims to belong to an effect.
  unused.flags = 0;
  EXPECT_NE(nullptr, restored_effects_fault(&unused, 1, stored_objects, 2)) << "an effect object nobody names";
}

} // namespace
