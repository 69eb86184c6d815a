// The "player_name" element through the configuration tree: the default
// set with the tree, the text decoded and cut to 255 characters.
#include <gtest/gtest.h>

#include <string>

#include "XML_ParseTreeRoot.h"
#include "configuration_tree.h"
#include "player_name.h"
#include "zml_fixtures.h"

namespace {

std::string parsed_name(const std::string& inside)
{
  setup_configuration_tree();
  RecordingDataBlock block;
  EXPECT_TRUE(parse_block(block, get_configuration_tree_root(),
                          "<solenari><player_name>" + inside + "</player_name></solenari>"));
  EXPECT_TRUE(block.interpret_errors.empty());
  return stored_player_name();
}

TEST(PlayerName, TheTreeSetsTheDefault)
{
  parsed_name("Somebody");
  setup_configuration_tree();
  EXPECT_EQ("Solenari Player", stored_player_name());
  get_player_name_parser();
  EXPECT_EQ("Solenari Player", stored_player_name());
}

TEST(PlayerName, TheElementsTextBecomesTheName)
{
  struct name_case {
    std::string inside, stored;
  } cases[] = {
      {"Vesper", "Vesper"},
      {"\xC3\xA9l\xC3\xA8ve", "\xE9l\xE8ve"},       // decoded to 8 bits
      {"a\tb", "a$b"},                                // control characters become '$'
      {"Ann &amp; Bo", " Bo"},                        // the last piece stays
      {std::string(300, 'n'), std::string(255, 'n')}, // cut
      {"", "Solenari Player"},                        // no text, no change
  };
  for (const name_case& c : cases)
    EXPECT_EQ(c.stored, parsed_name(c.inside)) << c.inside;
}

TEST(PlayerName, AttributesAreIgnored)
{
  setup_configuration_tree();
  RecordingDataBlock block;
  EXPECT_TRUE(parse_block(block, get_configuration_tree_root(),
                          "<solenari><player_name size=\"3\">Ash</player_name></solenari>"));
  EXPECT_EQ("Ash", stored_player_name());
}

} // namespace
