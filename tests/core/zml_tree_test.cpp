// The configuration tree: its 25 root elements in order, whole ZML files
// through it, and resetting it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextStrings.h"
#include "XML_DataBlock.h"
#include "XML_ParseTreeRoot.h"
#include "configuration_tree.h"
#include "network.h"
#include "zml_fixtures.h"

namespace {

// The order matters as well as the names: the test below compares them by position.
const char* const ROOT_ELEMENTS[] = {
    "stringset",     "interface", "player_name",     "infravision",       "motion_sensor",
    "overhead_map",  "dynamic_limits", "animated_textures", "player",     "items",
    "control_panels", "liquids",  "sounds",          "platforms",         "scenery",
    "faders",        "view",      "landscapes",      "weapons",           "cheats",
    "texture_loading", "keyboard", "damage_kicks",   "logging",           "theme",
};

TEST(ZmlTree, RootElementsInOrder)
{
  // Other tests in this file call this too, so the tree may already exist at this point, and the
  // call must be harmless then.
  setup_configuration_tree();
  XML_ElementParser* root = get_configuration_tree_root();
  EXPECT_STREQ(root->get_name(), "");
  ASSERT_EQ(root->get_children().size(), 1u);
  XML_ElementParser* solenari = root->get_children()[0];
  EXPECT_EQ(solenari, get_solenari_parser());
  EXPECT_STREQ(solenari->get_name(), "solenari");

  const std::vector<XML_ElementParser*>& children = solenari->get_children();
  // At least 25, not exactly 25, because other tests in this file hang further parsers under the
  // same "solenari" element. Those must come after the built-in ones for the comparison by
  // position to hold.
  ASSERT_GE(children.size(), 25u);
  for (size_t i = 0; i < 25; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(children[i]->get_name(), ROOT_ELEMENTS[i]);
  }
  EXPECT_EQ(children[0], get_string_sets_parser());

  // Building it again attaches nothing new.
  size_t count = children.size();
  setup_configuration_tree();
  // The children are reached through a reference to the live list, so the earlier size is kept in
  // count for this comparison.
  EXPECT_EQ(solenari->get_children().size(), count);
  EXPECT_EQ(root->get_children().size(), 1u);
}

TEST(ZmlTree, FilesReachTheRootElements)
{
  setup_configuration_tree();
  RecordingDataBlock block;
  std::string text =
      "<solenari>\n"
      "<stringset index=\"7201\"><string index=\"0\">from the tree</string></stringset>\n"
      "<logging><logging_domain domain=\"global\"/></logging>\n"
      "<SOLENARI/>\n"
      "</solenari>\n";
  // The result is false because of the one refused element, while the string set before it still
  // takes effect.
  EXPECT_FALSE(parse_block(block, get_configuration_tree_root(), text));
  // Everything but the nested "solenari" was taken.
  ASSERT_EQ(block.interpret_errors.size(), 1u);
  EXPECT_EQ(block.interpret_errors[0], "Error at line 4: element of type solenari has no child of type SOLENARI");
  EXPECT_STREQ(get_cstring_from_set(7201, 0), "from the tree");
  delete_string_set(7201);

  block.interpret_errors.clear();
  // The tree has "weapons" but no "weapon": a name must match in full.
  EXPECT_FALSE(parse_block(block, get_configuration_tree_root(), "<solenari><weapon/></solenari>"));
  ASSERT_EQ(block.interpret_errors.size(), 1u);
  EXPECT_EQ(block.interpret_errors[0], "Error at line 1: element of type solenari has no child of type weapon");
  // Under the unnamed root only "solenari" is known.
  block.interpret_errors.clear();
  EXPECT_FALSE(parse_block(block, get_configuration_tree_root(), "<stringset index=\"7201\"/>"));
  ASSERT_EQ(block.interpret_errors.size(), 1u);
  // The two spaces in a row are right, as the root's empty name stands between them.
  EXPECT_EQ(block.interpret_errors[0], "Error at line 1: element of type  has no child of type stringset");
  delete_string_set(7201);
}

// Nested elements of new names, each inside the one before.
std::string nested_elements(const std::string& prefix, int count)
{
  // Closing tags are put in front of the earlier ones, so they come out in reverse order. The
  // prefix "a" and the count 2 give "<a0><a1></a1></a0>".
  std::string open, close;
  for (int i = 0; i < count; ++i) {
    const std::string name = prefix + std::to_string(i);
    open += "<" + name + ">";
    close = "</" + name + ">" + close;
  }
  return open + close;
}

TEST(ZmlTree, TheNetworkProtocolsElementsKnowOnlyTheirOwnChildren)
{
  setup_configuration_tree();
  // Hung here to be reached; in the program they live in the preferences.
  get_solenari_parser()->attach_child(star_configuration_parser());
  // These parsers stay attached to the shared "solenari" element after the test ends.
  get_solenari_parser()->attach_child(ring_configuration_parser());
  RecordingDataBlock block;
  // No element of a new name is taken, however deep the chain.
  EXPECT_FALSE(parse_block(block, get_configuration_tree_root(),
                           "<solenari><star_protocol>" + nested_elements("zml_bound_", 50) +
                               "</star_protocol></solenari>"));
  // The list must not be empty before its first error is read. Just the first error is compared,
  // the one for the outermost unknown element, so the test does not fix how many more the nested
  // ones cause.
  ASSERT_FALSE(block.interpret_errors.empty());
  EXPECT_EQ(block.interpret_errors[0],
            "Error at line 1: element of type star_protocol has no child of type zml_bound_0");
  block.interpret_errors.clear();
  EXPECT_FALSE(parse_block(block, get_configuration_tree_root(),
                           "<solenari><ring_protocol>" + nested_elements("zml_more_", 10) +
                               "</ring_protocol></solenari>"));
  ASSERT_FALSE(block.interpret_errors.empty());
  EXPECT_EQ(block.interpret_errors[0], "Error at line 1: element of type ring_protocol has no child of type zml_more_0");
  // The star's own two children are known.
  block.interpret_errors.clear();
  EXPECT_TRUE(parse_block(block, get_configuration_tree_root(),
                          "<solenari><star_protocol><hub/><spoke/></star_protocol></solenari>"));
  EXPECT_TRUE(block.interpret_errors.empty());
  // The same name was refused above. It must still be refused after that and after a successful
  // parse, so meeting an unknown name does not make it known.
  EXPECT_FALSE(parse_block(block, get_configuration_tree_root(),
                           "<solenari><star_protocol><zml_bound_0/></star_protocol></solenari>"));
}

TEST(ZmlTree, ResetReachesEveryParserOfTheTree)
{
  setup_configuration_tree();
  // The tree goes on holding pointers to these parsers when the test is over, and they write into
  // this list, so all three must be static.
  static std::vector<std::string> events;
  static RecordingParser extra("zml_tree_extra", events);
  static RecordingParser inner("inner", events);
  extra.attach_child(&inner);
  get_solenari_parser()->attach_child(&extra);
  // Drops whatever was recorded before the reset, so that the comparison sees the reset alone.
  events.clear();
  reset_configuration_values();
  // The parent is reset before its child, and each of them once. The inner parser hangs one level
  // deeper, which shows that the reset goes down through the children.
  EXPECT_EQ(events, (std::vector<std::string>{"reset zml_tree_extra", "reset inner"}));
}

} // namespace
