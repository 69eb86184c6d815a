// World records and map arrays: the bounded accessors and their fatal texts,
// the null-returning look-ups, the bulk resets and the recount before saving.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "effects.h"
#include "lightsource.h"
#include "map.h"
#include "monsters.h"
#include "player.h"
#include "projectiles.h"

namespace {

// Checks the global world records and map arrays at their edges: what an accessor returns or stops
// with just outside its range, what the resets clear or keep, and how counts are found again from
// the used slots. The fixture builds a tiny level whose array lengths agree with the counts in
// dynamic_world; some tests then pull the two apart to show that both bound an access. The arrays
// outlive a test, so the tear-down empties them, and tests that resize the object array put its
// length back themselves.
void release_level_arrays()
{
  map_endpoints.release();
  map_lines.release();
  map_sides.release();
  map_polygons.release();
  map_indexes.release();
  ambient_sound_images.release();
  random_sound_images.release();
  map_annotations.release();
  lights.release();
}

// The geometry arrays are made for each test and released after it. The object, monster,
// projectile and effect arrays have lengths set by the dynamic limits, so they keep their storage
// and are only zeroed.
class MapArrays : public testing::Test {
protected:
  void SetUp() override
  {
    // In this style the death test's child process starts the test afresh instead of going on from
    // a fork. It has to be set before the first EXPECT_DEATH.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    allocate_world_records();
    // A small level: five of each geometry record, ten map indexes.
    map_endpoints.assign_zeroed(5);
    map_lines.assign_zeroed(5);
    map_sides.assign_zeroed(5);
    map_polygons.assign_zeroed(5);
    map_indexes.assign_zeroed(10);
    ambient_sound_images.assign_zeroed(3);
    random_sound_images.assign_zeroed(3);
    map_annotations.assign_zeroed(2);
    // One entry each is enough to see whether the reset for a new level clears them.
    automap_lines.assign_zeroed(1);
    automap_polygons.assign_zeroed(1);
    // The accessors check these counts as well as the array lengths, so both have to be set for an
    // index to be valid.
    dynamic_world->endpoint_count = 5;
    dynamic_world->line_count = 5;
    dynamic_world->side_count = 5;
    dynamic_world->polygon_count = 5;
    dynamic_world->map_index_count = 10;
    dynamic_world->ambient_sound_image_count = 3;
    dynamic_world->random_sound_image_count = 3;
    dynamic_world->annotation_count = 2;
  }
  void TearDown() override
  {
    release_level_arrays();
    objects.zero_all();
    monsters.zero_all();
    projectiles.zero_all();
    effects.zero_all();
  }
};

TEST_F(MapArrays, ObjectAccessorReturnsUsedSlots)
{
  // The first and the last of the 1024 slots; the accessor refuses a slot that is not marked as
  // used.
  MARK_SLOT_AS_USED(&objects[0]);
  MARK_SLOT_AS_USED(&objects[1023]);
  EXPECT_EQ(get_object_data(0), &objects[0]);
  EXPECT_EQ(get_object_data(1023), &objects[1023]);
}

// Tells the two fatal texts apart: an index outside the array, and one inside it whose slot is
// free.
TEST_F(MapArrays, ObjectAccessorStopsOnBadIndexes)
{
  EXPECT_DEATH(get_object_data(-1), "object index #-1 is out of range");
  EXPECT_DEATH(get_object_data(1024), "object index #1024 is out of range");
  // 40000 does not fit in an int16. The text must show it unchanged, so the index is not cut to 16
  // bits before the check, where it could turn into another number.
  EXPECT_DEATH(get_object_data(40000), "object index #40000 is out of range");
  EXPECT_DEATH(get_object_data(5), "object index #5 is unused");
}

// Lets one test run over all four kinds of geometry: access is the function under test, element
// reads the array directly for comparison, and the last two spoil the array or its count.
struct geometry_accessor {
  const char* name;
  std::function<void*(int32)> access;
  std::function<void*(int32)> element;
  std::function<void()> release;
  std::function<void(int16)> set_count;
};

// The order must match array_names in the test below. The results are plain void pointers so that
// four record types fit one signature.
std::vector<geometry_accessor> geometry_accessors()
{
  return {
      {"polygon", [](int32 i) -> void* { return polygon_data_at(i); },
       [](int32 i) -> void* { return &map_polygons[i]; }, [] { map_polygons.release(); },
       [](int16 n) { dynamic_world->polygon_count = n; }},
      {"line", [](int32 i) -> void* { return line_data_at(i); }, [](int32 i) -> void* { return &map_lines[i]; },
       [] { map_lines.release(); }, [](int16 n) { dynamic_world->line_count = n; }},
      {"side", [](int32 i) -> void* { return side_data_at(i); }, [](int32 i) -> void* { return &map_sides[i]; },
       [] { map_sides.release(); }, [](int16 n) { dynamic_world->side_count = n; }},
      {"endpoint", [](int32 i) -> void* { return endpoint_data_at(i); },
       [](int32 i) -> void* { return &map_endpoints[i]; }, [] { map_endpoints.release(); },
       [](int16 n) { dynamic_world->endpoint_count = n; }},
  };
}

TEST_F(MapArrays, GeometryAccessorsCheckPresenceAndRange)
{
  // Paired with geometry_accessors() by position through k; a kind added to one list needs its
  // place in the other.
  const char* array_names[] = {"map_polygons", "map_lines", "map_sides", "map_endpoints"};
  int k = 0;
  for (const geometry_accessor& a : geometry_accessors()) {
    SCOPED_TRACE(a.name);
    const std::string name = a.name;
    EXPECT_EQ(a.access(0), a.element(0));
    EXPECT_EQ(a.access(4), a.element(4));
    // Index 5 is the first one past the five records.
    EXPECT_DEATH(a.access(5), name + " index #5 is out of range");
    EXPECT_DEATH(a.access(-1), name + " index #-1 is out of range");
    // A count larger than the array (a saved world that disagrees with its
    // geometry) is bounded by the array.
    EXPECT_DEATH(
        {
          a.set_count(9);
          a.access(7);
        },
        name + " index #7 is out of range");
    // The release happens in the death test's child process, so this process still has its arrays
    // for the other kinds.
    EXPECT_DEATH(
        {
          a.release();
          a.access(0);
        },
        std::string("Assertion failed: ") + array_names[k]);
    ++k;
  }
}

// The arguments are a start and a length, and the whole range has to fit: 4 + 6 = 10 is accepted,
// 4 + 7 = 11 gives null.
TEST_F(MapArrays, MapIndexRanges)
{
  EXPECT_EQ(get_map_indexes(0, 10), map_indexes.data());
  EXPECT_EQ(get_map_indexes(4, 6), map_indexes.data() + 4);
  EXPECT_EQ(get_map_indexes(9, 1), map_indexes.data() + 9);
  EXPECT_EQ(get_map_indexes(4, 7), nullptr);
  EXPECT_EQ(get_map_indexes(10, 1), nullptr);
  EXPECT_EQ(get_map_indexes(-1, 1), nullptr);
  EXPECT_EQ(get_map_indexes(8, -3), nullptr); // would end inside, starts past
  EXPECT_EQ(get_map_indexes(12, -5), nullptr);
  // The sum of start and length does not fit in 32 bits here; a check on a wrapped, negative sum
  // would let the range through.
  EXPECT_EQ(get_map_indexes(0x7FFFFFFF, 2), nullptr);

  // The count in dynamic_world bounds, and so does the array's own length.
  dynamic_world->map_index_count = 6;
  EXPECT_EQ(get_map_indexes(4, 2), map_indexes.data() + 4);
  EXPECT_EQ(get_map_indexes(4, 3), nullptr);
  // The count now promises more than the ten indexes there are, so the array's length decides: 8 +
  // 2 fits, 8 + 3 does not.
  dynamic_world->map_index_count = 30;
  EXPECT_EQ(get_map_indexes(8, 2), map_indexes.data() + 8);
  EXPECT_EQ(get_map_indexes(8, 3), nullptr);

  // A bad range gives null, but a missing array is fatal.
  EXPECT_DEATH(
      {
        map_indexes.release();
        get_map_indexes(0, 1);
      },
      "Assertion failed: map_indexes");
}

TEST_F(MapArrays, SoundImagesAreNullOutOfRange)
{
  EXPECT_EQ(get_ambient_sound_image(2), &ambient_sound_images[2]);
  EXPECT_EQ(get_ambient_sound_image(3), nullptr);
  EXPECT_EQ(get_ambient_sound_image(-1), nullptr);
  EXPECT_EQ(get_random_sound_image(0), &random_sound_images[0]);
  EXPECT_EQ(get_random_sound_image(3), nullptr);
  EXPECT_EQ(get_random_sound_image(-2), nullptr);
  // A count far above the three records must not open up index 3.
  dynamic_world->random_sound_image_count = 50;
  EXPECT_EQ(get_random_sound_image(3), nullptr);
}

// The index is passed by reference: each call returns the record there and moves on by one. At the
// end, or from a negative start, it returns null and leaves the index as it was.
TEST_F(MapArrays, StepMapAnnotationsWalksToTheCount)
{
  int16 index = 0;
  EXPECT_EQ(step_map_annotations(index), &map_annotations[0]);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(step_map_annotations(index), &map_annotations[1]);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(step_map_annotations(index), nullptr);
  EXPECT_EQ(index, 2);
  index = -1;
  EXPECT_EQ(step_map_annotations(index), nullptr);
  EXPECT_EQ(index, -1);
}

TEST_F(MapArrays, RecountFindsTheHighestUsedSlot)
{
  // Ten slots make index 9 the last, so the cases can cover both ends of the array.
  objects.resize_records(10);
  struct recount_case {
    std::vector<int> used;
    int expected;
  };
  // The count is the highest used slot plus one, whatever gaps lie below: slots 1, 2 and 6 give 7,
  // and no used slot gives 0.
  const recount_case cases[] = {{{3}, 4}, {{}, 0}, {{9}, 10}, {{0}, 1}, {{1, 6, 2}, 7}, {{0, 9}, 10}};
  for (const recount_case& c : cases) {
    objects.zero_all();
    for (int i : c.used)
      MARK_SLOT_AS_USED(&objects[i]);
    recalculate_map_counts();
    EXPECT_EQ(dynamic_world->object_count, c.expected);
  }
  // Puts the object array back to the length of the dynamic limits, which later tests rely on when
  // they use slot 1023.
  resize_dynamic_limit_arrays();

  MARK_SLOT_AS_USED(&monsters[511]);
  MARK_SLOT_AS_USED(&projectiles[17]);
  MARK_SLOT_AS_USED(&effects[0]);
  lights.assign_zeroed(4);
  MARK_SLOT_AS_USED(&lights[2]);
  recalculate_map_counts();
  EXPECT_EQ(dynamic_world->monster_count, 512);
  EXPECT_EQ(dynamic_world->projectile_count, 18);
  EXPECT_EQ(dynamic_world->effect_count, 1);
  EXPECT_EQ(dynamic_world->light_count, 3);

  // An array with no slots at all must also give 0, with nothing read from it.
  lights.assign_zeroed(0);
  recalculate_map_counts();
  EXPECT_EQ(dynamic_world->light_count, 0);
}

TEST_F(MapArrays, NextUsedSlotWalksTheUsedSlotsInOrderWithinTheBound)
{
  // Eleven slots: the four-at-a-time pass ends on a part of four.
  objects.resize_records(11);
  struct walk_case {
    std::vector<size_t> used;
    size_t bound;
    std::vector<size_t> walked;
  };
  // The bound is exclusive and may lie below the array's length: with slots 5 and 9 used and a
  // bound of 9, only 5 is found.
  const walk_case cases[] = {
      {{}, 11, {}},
      {{0}, 11, {0}},
      {{10}, 11, {10}},
      {{3, 4}, 11, {3, 4}},
      {{1, 2, 7, 8, 9}, 11, {1, 2, 7, 8, 9}},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {{5, 9}, 9, {5}},
      {{2, 8}, 8, {2}},
      {{0}, 0, {}},
  };
  for (const walk_case& c : cases) {
    objects.zero_all();
    for (size_t i : c.used)
      MARK_SLOT_AS_USED(&objects[i]);
    std::vector<size_t> walked;
    // The search returns the bound itself when no used slot is left, which ends the walk; going on
    // from i + 1 keeps it from finding the same slot again.
    for (size_t i = next_used_slot(objects.data(), 0, c.bound); i < c.bound;
         i = next_used_slot(objects.data(), i + 1, c.bound))
      walked.push_back(i);
    EXPECT_EQ(c.walked, walked) << "bound " << c.bound;
    // Starting at the bound is allowed and finds nothing, as happens after a hit in the last slot.
    EXPECT_EQ(c.bound, next_used_slot(objects.data(), c.bound, c.bound));
  }
  resize_dynamic_limit_arrays();
}

// Fills every byte of a record with a pattern.
template <typename T>
void scribble(T& record, int value = 0x5A)
{
  memset(&record, value, sizeof(T));
}

// Looks at the raw bytes, padding included, so after scribble it holds only if the record was
// cleared as a whole and not field by field.
template <typename T>
bool all_zero(const T& record)
{
  const uint8* bytes = reinterpret_cast<const uint8*>(&record);
  for (size_t i = 0; i < sizeof(T); ++i)
    if (bytes[i])
      return false;
  return true;
}

TEST_F(MapArrays, NewLevelKeepsTheGameAndAddsUpTheLevelCounters)
{
  // The whole record is dirtied first, so a field that the reset forgets shows up as non-zero. The
  // fields meant to survive then get known values.
  scribble(*dynamic_world);
  dynamic_world->tick_count = 123456;
  dynamic_world->random_seed = 0xBEEF;
  dynamic_world->game_information.game_time_remaining = 54000;
  dynamic_world->game_information.cheat_flags = 0x7;
  dynamic_world->game_information.difficulty_level = 3;
  dynamic_world->player_count = 4;
  dynamic_world->level_counter_a = 3;
  dynamic_world->level_counter_b = 10;
  dynamic_world->total_level_counter_a = 5;
  dynamic_world->total_level_counter_b = 20;
  // Copied after the scribble, so the comparison also covers the fields that were not set by hand.
  const game_setup_data kept_setup = dynamic_world->game_information;
  scribble(*static_world);
  automap_lines[0] = 0xFF;
  automap_polygons[0] = 0x0F;
  scribble(objects[7]);
  scribble(monsters[3]);
  scribble(projectiles[127]);
  scribble(effects[64]);

  reset_world_for_new_level();

  EXPECT_EQ(dynamic_world->tick_count, 123456);
  EXPECT_EQ(dynamic_world->random_seed, 0xBEEF);
  EXPECT_EQ(memcmp(&dynamic_world->game_information, &kept_setup, sizeof(kept_setup)), 0);
  EXPECT_EQ(dynamic_world->player_count, 4);
  // The level's counters go into the totals before they are cleared: 5 + 3 = 8 and 20 + 10 = 30.
  EXPECT_EQ(dynamic_world->total_level_counter_a, 8);
  EXPECT_EQ(dynamic_world->total_level_counter_b, 30);
  EXPECT_EQ(dynamic_world->level_counter_a, 0);
  EXPECT_EQ(dynamic_world->level_counter_b, 0);
  // NONE and not zero, since 0 is itself a valid player index.
  EXPECT_EQ(dynamic_world->speaking_player_index, NONE);
  EXPECT_EQ(dynamic_world->garbage_object_count, 0);
  EXPECT_EQ(dynamic_world->polygon_count, 0);
  EXPECT_EQ(dynamic_world->object_count, 0);
  EXPECT_EQ(dynamic_world->current_level_number, 0);
  EXPECT_EQ(dynamic_world->random_monsters_left[10], 0);
  EXPECT_EQ(dynamic_world->game_rule_state[2], 0);
  EXPECT_TRUE(all_zero(*static_world));
  EXPECT_EQ(automap_lines[0], 0);
  EXPECT_EQ(automap_polygons[0], 0);
  EXPECT_TRUE(all_zero(objects[7]));
  EXPECT_TRUE(all_zero(monsters[3]));
  EXPECT_TRUE(all_zero(projectiles[127]));
  EXPECT_TRUE(all_zero(effects[64]));

  // A second level adds its own counters to the totals again.
  dynamic_world->level_counter_a = 1;
  dynamic_world->level_counter_b = 2;
  reset_world_for_new_level();
  // 8 + 1 = 9 and 30 + 2 = 32: the first level's counters were cleared, so they are not added a
  // second time.
  EXPECT_EQ(dynamic_world->total_level_counter_a, 9);
  EXPECT_EQ(dynamic_world->total_level_counter_b, 32);
  EXPECT_EQ(dynamic_world->tick_count, 123456);
}

TEST_F(MapArrays, NewGameClearsTheRunningGame)
{
  scribble(*dynamic_world);
  dynamic_world->player_count = 3;
  // A known seed lets the test draw the same numbers again below.
  random_seed_store(0x1357);
  reset_world_for_new_game();
  // Must be read before the seed is stored again; it shows how far the reset moved the generator.
  const uint16 seed_after = get_random_seed();

  // Only the monsters' rota cursors and their two counters, drawn in turn.
  random_seed_store(0x1357);
  // The order of these two lines matters: the demotion counter takes the first number and the skip
  // counter the second.
  EXPECT_EQ(int16(next_global_random()), dynamic_world->monster_demotion_counter);
  EXPECT_EQ(int16(next_global_random()), dynamic_world->monster_skip_counter);
  EXPECT_EQ(seed_after, get_random_seed()) << "two numbers drawn, no more";
  EXPECT_EQ(NONE, dynamic_world->target_search_cursor);
  EXPECT_EQ(NONE, dynamic_world->path_build_cursor);
  // The four fields checked above are cleared by hand so that the rest of the record can be tested
  // for zeros in one go, the old player count included.
  dynamic_world->monster_demotion_counter = dynamic_world->monster_skip_counter = 0;
  dynamic_world->target_search_cursor = dynamic_world->path_build_cursor = 0;
  EXPECT_TRUE(all_zero(*dynamic_world));
}

// A text that fills its field has no terminating zero, so reading must stop at the field's size:
// 64 characters for an annotation, 66 for a level name. A zero before that ends it earlier.
TEST(MapTexts, StoredTextsAreReadWithinTheirBound)
{
  map_annotation note;
  memset(note.text, 'A', sizeof(note.text)); // no terminating zero
  EXPECT_EQ(map_annotation_text(note), std::string(64, 'A'));
  strcpy(note.text, "lab");
  EXPECT_EQ(map_annotation_text(note), "lab");

  static_data level;
  memset(level.level_name, 'N', sizeof(level.level_name));
  EXPECT_EQ(level_name_text(level), std::string(66, 'N'));
  level.level_name[5] = 0;
  EXPECT_EQ(level_name_text(level), "NNNNN");
}

// A second call must keep the addresses, so that pointers taken earlier stay good, and yet clear
// the contents.
TEST(WorldRecords, AllocationMakesZeroedRecordsOnce)
{
  allocate_world_records();
  static_data* first_static = static_world;
  dynamic_data* first_dynamic = dynamic_world;
  ASSERT_NE(first_static, nullptr);
  ASSERT_NE(first_dynamic, nullptr);
  // Dirties the record, so that the zero below can only come from the second call.
  dynamic_world->tick_count = 99;
  allocate_world_records();
  EXPECT_EQ(static_world, first_static);
  EXPECT_EQ(dynamic_world, first_dynamic);
  EXPECT_EQ(dynamic_world->tick_count, 0);
  EXPECT_NE(players, nullptr);
}

} // namespace
