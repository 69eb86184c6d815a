// Dynamic limits: built-in values, the "dynamic_limits" element, refusals,
// the configuration reset, and values kept aside while records live.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "XML_ElementParser.h"
#include "dynamic_limits.h"
#include "effects.h"
#include "map.h"
#include "monsters.h"
#include "projectiles.h"
#include "zml_fixtures.h"

namespace {

// The values stand in the order of the limit indexes: objects, monsters, paths, projectiles,
// effects, rendered, local collision, global collision. The lists given to expect_limits follow
// the same order.
const uint16 BUILT_IN[NUMBER_OF_DYNAMIC_LIMITS] = {1024, 512, 128, 128, 128, 1024, 64, 256};

// Zeroing clears the used mark of each record, so a limit requested afterwards applies at once
// instead of staying pending. It empties the four arrays whose sizes expect_limits checks.
void clear_object_kind_arrays()
{
  objects.zero_all();
  monsters.zero_all();
  projectiles.zero_all();
  effects.zero_all();
}

class DynamicLimits : public testing::Test {
protected:
  void SetUp() override
  {
    allocate_world_records();
    // Records another test left in use would keep a new limit aside.
    clear_object_kind_arrays();
    // The reset comes before the request. It uses up whatever values an earlier change saved; run
    // after the request, it could put those values back over the built-in ones.
    dynamic_limits_parser_tree()->on_reset_values();
    request_dynamic_limits(BUILT_IN);
    // The two outer elements are members, built anew for each test, while the limits parser lives
    // outside the fixture. The tree is therefore joined again here every time.
    solenari.attach_child(dynamic_limits_parser_tree());
    root.attach_child(&solenari);
  }
  void TearDown() override
  {
    // Back to the built-in values, with nothing in use so that they apply.
    clear_object_kind_arrays();
    dynamic_limits_parser_tree()->on_reset_values();
    request_dynamic_limits(BUILT_IN);
  }

  // Parses <solenari>body</solenari>; the errors are kept in block.
  bool parse(const std::string& body)
  {
    // Errors from an earlier parse are dropped first, so a test that parses in a loop judges each
    // document by its own errors.
    block.interpret_errors.clear();
    block.parse_errors.clear();
    return parse_block(block, &root, "<solenari>" + body + "</solenari>");
  }
  bool error_reported(const std::string& text) const
  {
    // A part of the message is enough to match. Only the interpretation errors are searched, not
    // the parse errors.
    for (const std::string& e : block.interpret_errors)
      if (e.find(text) != std::string::npos)
        return true;
    return false;
  }
  static void expect_limits(const uint16 (&expected)[NUMBER_OF_DYNAMIC_LIMITS])
  {
    // All eight limits are compared by value. The four arrays below must also have taken the new
    // size, which shows that a limit was applied and not merely stored.
    for (int i = 0; i < NUMBER_OF_DYNAMIC_LIMITS; ++i)
      EXPECT_EQ(dynamic_limit_value(i), expected[i]) << "limit " << i;
    EXPECT_EQ(objects.size(), expected[_dynamic_limit_objects]);
    EXPECT_EQ(monsters.size(), expected[_dynamic_limit_monsters]);
    EXPECT_EQ(projectiles.size(), expected[_dynamic_limit_projectiles]);
    EXPECT_EQ(effects.size(), expected[_dynamic_limit_effects]);
  }

  XML_ElementParser root{""};
  XML_ElementParser solenari{"solenari"};
  RecordingDataBlock block;
};

TEST_F(DynamicLimits, BuiltInValuesSizeTheArrays)
{
  expect_limits(BUILT_IN);
  EXPECT_FALSE(dynamic_limits_pending());
}

TEST_F(DynamicLimits, ElementChangesOnlyTheLimitsItNames)
{
  // Monsters goes from 512 to 200 and the other seven values stay. The second document names those
  // seven and leaves out monsters, so the 200 must survive it.
  EXPECT_TRUE(parse("<dynamic_limits><monsters value=\"200\"/></dynamic_limits>"));
  EXPECT_TRUE(block.interpret_errors.empty());
  expect_limits({1024, 200, 128, 128, 128, 1024, 64, 256});

  EXPECT_TRUE(parse("<dynamic_limits>"
                    "<objects value=\"300\"/><paths value=\"20\"/><projectiles value=\"40\"/>"
                    "<effects value=\"50\"/><rendered value=\"60\"/><local_collision value=\"70\"/>"
                    "<global_collision value=\" 80 trailing\"/>"
                    "</dynamic_limits>"));
  // The value " 80 trailing" counts as 80 without an error: the leading space and the text after
  // the number are passed over.
  EXPECT_TRUE(block.interpret_errors.empty());
  expect_limits({300, 200, 20, 40, 50, 60, 70, 80});
}

TEST_F(DynamicLimits, AttributesOfTheElementItselfAreAccepted)
{
  EXPECT_TRUE(parse("<dynamic_limits anything=\"at all\"><effects value=\"7\"/></dynamic_limits>"));
  EXPECT_TRUE(block.interpret_errors.empty());
  EXPECT_EQ(dynamic_limit_value(_dynamic_limit_effects), 7);
  EXPECT_EQ(effects.size(), 7u);
}

// A refused value leaves two errors, one for the value itself and "attributes missing", because
// the element ends without an accepted value.
TEST_F(DynamicLimits, RefusedValuesAreNotApplied)
{
  struct refusal {
    const char* value;
    const char* error;
  };
  const refusal refusals[] = {
      {"-1", "out of range"},        // as an unsigned 16-bit number 65535
      {"32768", "out of range"},     // above the bound
      {"40000", "out of range"},
      {"abc", "bad numerical value"},
  };
  for (const refusal& r : refusals) {
    SCOPED_TRACE(r.value);
    parse(std::string("<dynamic_limits><monsters value=\"") + r.value + "\"/></dynamic_limits>");
    EXPECT_TRUE(error_reported(r.error));
    EXPECT_TRUE(error_reported("attributes missing"));
    expect_limits(BUILT_IN);
  }
}

// Below the least a game starts and runs on, a value is refused and the
// limit keeps the value it had: a body of legs and torso for each of eight
// players, and one of the rest.
TEST_F(DynamicLimits, ValuesBelowWhatAGameNeedsAreRefused)
{
  // The object minimum is two for each of eight players, 2 * 8 = 16, and the monster minimum is
  // one for each, 8.
  const struct {
    const char* element;
    size_t limit;
    uint16 least;
  } limits[] = {
      {"objects", _dynamic_limit_objects, 16},
      {"monsters", _dynamic_limit_monsters, 8},
      {"paths", _dynamic_limit_paths, 1},
      {"projectiles", _dynamic_limit_projectiles, 1},
      {"effects", _dynamic_limit_effects, 1},
      {"rendered", _dynamic_limit_rendered, 1},
      {"local_collision", _dynamic_limit_local_collision, 1},
      {"global_collision", _dynamic_limit_global_collision, 1},
  };
  for (const auto& l : limits) {
    SCOPED_TRACE(l.element);
    EXPECT_EQ(l.least, minimum_dynamic_limit_value(l.limit));
    // For objects this tries 0 and 15. Where the least is 1, both entries are 0 and the same case
    // runs twice.
    for (uint16 refused : {uint16(0), uint16(l.least - 1)}) {
      parse("<dynamic_limits><" + std::string(l.element) + " value=\"" + std::to_string(refused) +
            "\"/></dynamic_limits>");
      EXPECT_TRUE(error_reported("out of range"));
      EXPECT_TRUE(error_reported("attributes missing"));
      expect_limits(BUILT_IN);
    }
    parse("<dynamic_limits><" + std::string(l.element) + " value=\"" + std::to_string(l.least) +
          "\"/></dynamic_limits>");
    EXPECT_TRUE(block.interpret_errors.empty());
    EXPECT_EQ(l.least, dynamic_limit_value(l.limit));
    // The accepted minimum would otherwise still be in force when the next round expects the
    // built-in values.
    dynamic_limits_parser_tree()->on_reset_values();
    expect_limits(BUILT_IN);
  }
}

TEST_F(DynamicLimits, ChildWithoutValueOrWithAStrangeAttributeChangesNothing)
{
  parse("<dynamic_limits><monsters/></dynamic_limits>");
  EXPECT_TRUE(error_reported("attributes missing"));
  expect_limits(BUILT_IN);

  // An attribute of another name is reported as unrecognized, and its number is not taken for the
  // value.
  parse("<dynamic_limits><monsters size=\"5\"/></dynamic_limits>");
  EXPECT_TRUE(error_reported("unrecognized tag"));
  expect_limits(BUILT_IN);
}

TEST_F(DynamicLimits, ResetRestoresTheValuesBeforeTheFirstChange)
{
  // The first document changes monsters from 512 to 200 and the second from 200 to 300. The reset
  // must give 512, so the second change may not replace what the first one saved.
  parse("<dynamic_limits><monsters value=\"200\"/><objects value=\"20\"/></dynamic_limits>");
  parse("<dynamic_limits><monsters value=\"300\"/></dynamic_limits>");
  expect_limits({20, 300, 128, 128, 128, 1024, 64, 256});

  dynamic_limits_parser_tree()->on_reset_values();
  expect_limits(BUILT_IN);
  // A second reset has nothing saved and changes nothing.
  dynamic_limits_parser_tree()->on_reset_values();
  expect_limits(BUILT_IN);
}

TEST_F(DynamicLimits, ResizeKeepsTheFirstRecordsAndZeroFillsNewOnes)
{
  // Neither record is marked as used, so the resizes happen at once. Index 2 lies inside the cut
  // to 16 and keeps its 77; index 19 lies outside, so after growing to 30 it must read 0 and not
  // the old 88.
  objects[2].location.x = 77;
  objects[19].location.y = 88;
  parse("<dynamic_limits><objects value=\"16\"/></dynamic_limits>");
  ASSERT_EQ(objects.size(), 16u);
  EXPECT_EQ(objects[2].location.x, 77);
  parse("<dynamic_limits><objects value=\"30\"/></dynamic_limits>");
  ASSERT_EQ(objects.size(), 30u);
  EXPECT_EQ(objects[2].location.x, 77);
  EXPECT_EQ(objects[19].location.y, 0);
}

// A limit of 0, which only the program itself may ask for, leaves an empty
// array that every operation still handles.
TEST_F(DynamicLimits, ZeroLimitLeavesAnEmptyButUsableArray)
{
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  uint16 values[NUMBER_OF_DYNAMIC_LIMITS];
  std::copy(std::begin(BUILT_IN), std::end(BUILT_IN), values);
  values[_dynamic_limit_objects] = values[_dynamic_limit_effects] = 0;
  // The request goes straight to the limits, since the element refuses fewer than 16 objects or 1
  // effect.
  request_dynamic_limits(values);
  EXPECT_EQ(objects.size(), 0u);
  // The array tests as true even with no records in it, so this conversion cannot be used to ask
  // whether it is empty.
  EXPECT_TRUE(static_cast<bool>(objects));
  recalculate_map_counts();
  EXPECT_EQ(dynamic_world->object_count, 0);
  EXPECT_EQ(dynamic_world->effect_count, 0);
  reset_world_for_new_level();
  EXPECT_DEATH(get_object_data(0), "object index #0 is out of range");
}

// While a level's records live, new values wait for the next level's reset.
TEST_F(DynamicLimits, ValuesWaitWhileRecordsAreInUse)
{
  // One used record is enough to hold back the whole request, including the monster limit,
  // although no monster is in use.
  MARK_SLOT_AS_USED(&objects[5]);
  objects[5].location.x = 1234;
  parse("<dynamic_limits><monsters value=\"100\"/><objects value=\"30\"/></dynamic_limits>");
  EXPECT_TRUE(block.interpret_errors.empty());
  EXPECT_TRUE(dynamic_limits_pending());
  // The requested value and the value in force are separate: 100 monsters are asked for while 512
  // still apply.
  EXPECT_EQ(requested_dynamic_limit_value(_dynamic_limit_monsters), 100);
  expect_limits(BUILT_IN);
  EXPECT_TRUE(SLOT_IS_USED(&objects[5]));
  EXPECT_EQ(objects[5].location.x, 1234);
  // The array has not been moved or cut, so index 5 still leads to the same record.
  EXPECT_EQ(get_object_data(5), &objects[5]);

  // The level reset lets go of the live records and then puts the waiting limits into force, 30
  // objects and 100 monsters.
  reset_world_for_new_level();
  EXPECT_FALSE(dynamic_limits_pending());
  expect_limits({30, 100, 128, 128, 128, 1024, 64, 256});

  // A reset asked for while records live waits as well.
  MARK_SLOT_AS_USED(&monsters[1]);
  // This time a used monster holds back the reset. The limits stay at 30 and 100 until the next
  // level reset brings back the built-in values.
  dynamic_limits_parser_tree()->on_reset_values();
  EXPECT_TRUE(dynamic_limits_pending());
  expect_limits({30, 100, 128, 128, 128, 1024, 64, 256});
  reset_world_for_new_level();
  expect_limits(BUILT_IN);
}

} // namespace
