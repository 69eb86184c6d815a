// Texture environments: the collections each environment loads, the
// landscape switch, and the "texture_loading" element with its refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XML_ElementParser.h"
#include "map.h"
#include "world_call_recorder.h"
#include "texture_environments.h"
#include "zml_fixtures.h"

namespace {

// Each test gets a fresh fixture and so a fresh root. Text goes in through parse, and the table is
// read back through loaded, which sees it only as the requests that marking makes.
class TextureEnvironments : public testing::Test {
protected:
  void SetUp() override
  {
    root.attach_child(texture_loading_parser_tree());
    allocate_world_records();
    // With landscape 2 the tests expect 29 as the landscape's collection, asked for after the
    // environment's own.
    static_world->landscape = 2;
  }
  void TearDown() override
  {
    // The landscape switch survives a reset, so it has to be turned on again by an element; the
    // reset after it undoes the changed slots.
    parse("<texture_loading landscapes=\"true\"/>");
    root.reset_descendant_values();
  }

  bool parse(const std::string& text)
  {
    // Cleared and then replaced, so a test sees the errors of its latest parse alone.
    errors.clear();
    RecordingDataBlock block;
    bool ok = parse_block(block, &root, text);
    errors = block.interpret_errors;
    return ok;
  }

  // The collections asked for when loading the environment.
  static std::vector<int16> loaded(int16 environment)
  {
    // The recorder has to exist before the marking call, as it is what hears the requests.
    world_call_recorder heard;
    mark_environment_collections(environment, true);
    std::vector<int16> codes;
    // A request is heard as two numbers: the collection, then 1 to load or 0 to release.
    for (const std::vector<int32>& r : heard.numbers_of(&world_services::request_collection)) {
      EXPECT_EQ(1, r.at(1)) << "loaded";
      codes.push_back(int16(r.at(0)));
    }
    return codes;
  }

  XML_ElementParser root{""};
  std::vector<std::string> errors;
};

TEST_F(TextureEnvironments, EachEnvironmentLoadsItsCollectionsAndTheLandscape)
{
  EXPECT_EQ(loaded(0), (std::vector<int16>{17, 22, 29}));
  EXPECT_EQ(loaded(4), (std::vector<int16>{21, 26, 29}));
  // The table has environments 0 to 4, so 5 is the first index past it.
  EXPECT_TRUE(loaded(5).empty()) << "not even the landscape";
  EXPECT_TRUE(loaded(-1).empty());

  world_call_recorder heard;
  mark_environment_collections(2, false);
  const std::vector<std::vector<int32>> asked = heard.numbers_of(&world_services::request_collection);
  // An assertion, since asked[2] below needs three entries.
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].at(0), 19);
  EXPECT_EQ(asked[2].at(1), 0) << "released";
}

TEST_F(TextureEnvironments, CollectionMembershipCountsModulo32)
{
  EXPECT_TRUE(collection_in_environment(22, 0));
  // 17 + 32 is 49, which leaves 17 modulo 32 and so belongs to environment 0; 33 leaves 1, which
  // does not.
  EXPECT_TRUE(collection_in_environment(17 + 32, 0));
  EXPECT_FALSE(collection_in_environment(33, 0)) << "collection 1";
  EXPECT_FALSE(collection_in_environment(22, 1));
  EXPECT_FALSE(collection_in_environment(22, 5));
  EXPECT_FALSE(collection_in_environment(17, -1));
  EXPECT_FALSE(collection_in_environment(-1, 0)) << "an empty slot matches nothing";
}

TEST_F(TextureEnvironments, ElementChangesOneSlotUntilTheReset)
{
  EXPECT_TRUE(parse("<texture_loading><texture_env index=\"0\" which=\"2\" coll=\"30\"/>"
                    "<texture_env index=\"1\" which=\"1\" coll=\"-1\"/></texture_loading>"));
  // Slots count from 0: environment 0 has 17 and 22 in slots 0 and 1, so 30 in slot 2 comes after
  // them and before the landscape. A collection of -1 empties slot 1 of environment 1, and 23 is
  // no longer asked for.
  EXPECT_EQ(loaded(0), (std::vector<int16>{17, 22, 30, 29}));
  EXPECT_EQ(loaded(1), (std::vector<int16>{18, 29}));
  EXPECT_TRUE(collection_in_environment(30, 0));

  root.reset_descendant_values();
  EXPECT_EQ(loaded(0), (std::vector<int16>{17, 22, 29}));
  EXPECT_EQ(loaded(1), (std::vector<int16>{18, 23, 29}));
  // The copy is taken again after a reset.
  EXPECT_TRUE(parse("<texture_loading><texture_env index=\"4\" which=\"0\" coll=\"3\"/></texture_loading>"));
  root.reset_descendant_values();
  EXPECT_EQ(loaded(4), (std::vector<int16>{21, 26, 29}));
}

TEST_F(TextureEnvironments, RefusedValuesLeaveTheTableAlone)
{
  struct row {
    const char* element;
    std::vector<std::string> reasons;
  };
  // A value that is refused also counts as not given, hence two reasons for one bad attribute. An
  // unknown attribute is reported too, but does not stop the three good values from being applied.
  const row rows[] = {
      {"<texture_env index=\"5\" which=\"2\" coll=\"30\"/>", {"out of range", "attributes missing"}},
      {"<texture_env index=\"0\" which=\"7\" coll=\"30\"/>", {"out of range", "attributes missing"}},
      {"<texture_env index=\"0\" which=\"2\" coll=\"32\"/>", {"out of range", "attributes missing"}},
      {"<texture_env index=\"0\" which=\"2\" coll=\"x\"/>", {"bad numerical value", "attributes missing"}},
      {"<texture_env index=\"0\" coll=\"30\"/>", {"attributes missing"}},
      {"<texture_env index=\"0\" which=\"2\" coll=\"30\" shape=\"1\"/>", {"unrecognized tag"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.element);
    EXPECT_FALSE(parse(std::string("<texture_loading>") + r.element + "</texture_loading>"));
    EXPECT_TRUE(reported_reasons(errors, r.reasons));
  }
  // Only the last row had its three values and changed slot 2.
  EXPECT_EQ(loaded(0), (std::vector<int16>{17, 22, 30, 29}));
  root.reset_descendant_values();
  EXPECT_EQ(loaded(0), (std::vector<int16>{17, 22, 29}));
}

TEST_F(TextureEnvironments, RepeatedOrOutOfRangeAttributesLeaveEveryEnvironmentAsItWas)
{
  struct row {
    const char* element;
    std::vector<std::string> reasons;
  };
  // Attribute names match whatever their case, so Index repeats index. The second row repeats the
  // very same value and is refused all the same.
  const row rows[] = {
      // A repeated name refuses the element.
      {"<texture_env index=\"0\" Index=\"5\" which=\"2\" coll=\"30\"/>", {"attribute multiply specified"}},
      {"<texture_env index=\"0\" INDEX=\"0\" which=\"2\" coll=\"30\"/>", {"attribute multiply specified"}},
      {"<texture_env index=\"0\" which=\"2\" WHICH=\"9\" coll=\"30\"/>", {"attribute multiply specified"}},
      {"<texture_env index=\"0\" which=\"2\" coll=\"30\" Coll=\"40\"/>", {"attribute multiply specified"}},
      // An index outside the table.
      {"<texture_env index=\"5\" which=\"2\" coll=\"30\"/>", {"out of range", "attributes missing"}},
      {"<texture_env index=\"-1\" which=\"2\" coll=\"30\"/>", {"out of range", "attributes missing"}},
      // A value outside its range.
      {"<texture_env index=\"0\" which=\"-1\" coll=\"30\"/>", {"out of range", "attributes missing"}},
      {"<texture_env index=\"0\" which=\"7\" coll=\"30\"/>", {"out of range", "attributes missing"}},
      {"<texture_env index=\"0\" which=\"2\" coll=\"-2\"/>", {"out of range", "attributes missing"}},
  };
  // Taken before the first row, so a change to any of the five environments shows, not just to the
  // one named.
  std::vector<std::vector<int16>> before;
  for (int16 e = 0; e < 5; ++e)
    before.push_back(loaded(e));
  for (const row& r : rows) {
    SCOPED_TRACE(r.element);
    EXPECT_FALSE(parse(std::string("<texture_loading>") + r.element + "</texture_loading>"));
    EXPECT_TRUE(reported_reasons(errors, r.reasons));
    for (int16 e = 0; e < 5; ++e)
      EXPECT_EQ(loaded(e), before[size_t(e)]) << e;
    // 30 is the collection most rows try to put into environment 0.
    EXPECT_FALSE(collection_in_environment(30, 0));
  }
}

TEST_F(TextureEnvironments, LandscapeSwitchOutlivesTheReset)
{
  EXPECT_TRUE(parse("<texture_loading landscapes=\"false\"/>"));
  EXPECT_EQ(loaded(3), (std::vector<int16>{20, 25}));
  root.reset_descendant_values();
  EXPECT_EQ(loaded(3), (std::vector<int16>{20, 25}));

  // Both attributes are reported, in the order they are written; one bad value does not end the
  // reading of the element.
  EXPECT_FALSE(parse("<texture_loading landscapes=\"maybe\" sky=\"1\"/>"));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("bad boolean value"), std::string::npos);
  EXPECT_NE(errors[1].find("unrecognized tag"), std::string::npos);
  // The name is accepted in capitals and "t" counts as true, which brings 29 back.
  EXPECT_TRUE(parse("<texture_loading LANDSCAPES=\"t\"/>"));
  EXPECT_EQ(loaded(3), (std::vector<int16>{20, 25, 29}));
}

} // namespace
