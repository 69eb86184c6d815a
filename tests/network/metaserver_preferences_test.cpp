// The "metaserver" element of the preferences: the lobby's host, port, user
// and guest password read, refusals that keep the value before them, the
// defaults and the writer's exact lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "XML_ElementParser.h"
#include "metaserver_preferences.h"
#include "network_metaserver.h"
#include "preferences_element_fixture.h"
#include "zml_fixtures.h"

namespace {

using MetaserverPreferences = PreferencesElementTest<metaserver_default_preferences, metaserver_configuration_parser, metaserver_write_preferences>;

// Nothing is parsed first, so the text shows the starting values. The match is exact: attribute
// order, indentation and the closing line are as fixed as the values.
TEST_F(MetaserverPreferences, TheDefaultsAreWrittenLineByLine)
{
  EXPECT_EQ(written(), "  <metaserver\n"
                       "    host=\"lobby.corvane.invalid\"\n"
                       "    port=\"6321\"\n"
                       "    user=\"guest\"\n"
                       "    password=\"corvane-guest-16\"\n"
                       "  />\n");
}

TEST_F(MetaserverPreferences, EachAttributeIsReadAndWrittenBack)
{
  // Attribute names match in any case, as PORT shows, and entities are decoded on reading and
  // encoded again on writing: a&amp;b is held as the three characters a&b.
  ASSERT_TRUE(parse("<metaserver host=\"127.0.0.1\" PORT=\"7000\" user=\"a&amp;b\" password=\"p&quot;w\"/>"));
  const metaserver_settings& settings = current_metaserver_settings();
  EXPECT_EQ(settings.host, "127.0.0.1");
  EXPECT_EQ(settings.port, 7000);
  EXPECT_EQ(settings.user, "a&b");
  EXPECT_EQ(settings.password, "p\"w");
  EXPECT_EQ(written(), "  <metaserver\n"
                       "    host=\"127.0.0.1\"\n"
                       "    port=\"7000\"\n"
                       "    user=\"a&amp;b\"\n"
                       "    password=\"p&quot;w\"\n"
                       "  />\n");
  // The longest texts still taken: one character more, 17 for the password or 256 for the host, is
  // refused in the next test. The earlier reference is read again below, so it must keep naming
  // the live settings.
  ASSERT_TRUE(parse("<metaserver password=\"" + std::string(16, 'x') + "\" host=\"" + std::string(255, 'h') + "\"/>"));
  EXPECT_EQ(settings.password, std::string(16, 'x'));
  EXPECT_EQ(settings.host.size(), 255u);
}

TEST_F(MetaserverPreferences, RefusedValuesKeepTheOnesBefore)
{
  // Sets a known value for each attribute once, outside the loop, so a value changed by any
  // refused element also fails the cases after it.
  ASSERT_TRUE(parse("<metaserver host=\"lobby.example\" port=\"7000\" user=\"me\" password=\"secret\"/>"));
  const struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {"<metaserver port=\"0\"/>", "out of range"},
      {"<metaserver port=\"70000\"/>", "out of range"},
      {"<metaserver port=\"x\"/>", "bad numerical value"},
      {"<metaserver password=\"" + std::string(17, 'p') + "\"/>", "text too long"},
      {"<metaserver user=\"" + std::string(32, 'u') + "\"/>", "text too long"},
      // The report of this one ends before its reason.
      {"<metaserver host=\"" + std::string(256, 'h') + "\"/>", nullptr},
      {"<metaserver colour=\"red\"/>", "unrecognized tag"},
      {"<metaserver host=\"a\" HOST=\"b\"/>", "attribute multiply specified"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(parse(c.text));
    // Entry 0 is read next, so the list must not be empty. It must also start afresh with each
    // parse, or "bad numerical value" would be looked for in the first case's "out of range".
    ASSERT_FALSE(block.interpret_errors.empty());
    if (c.reason) {
      EXPECT_NE(block.interpret_errors[0].find(c.reason), std::string::npos) << block.interpret_errors[0];
    }
    // The last case is the strictest: host "a" would be valid alone, yet the repeated HOST must
    // keep it from being stored.
    const metaserver_settings& settings = current_metaserver_settings();
    EXPECT_EQ(settings.port, 7000);
    EXPECT_EQ(settings.user, "me");
    EXPECT_EQ(settings.password, "secret");
    EXPECT_EQ(settings.host, "lobby.example");
  }
}

} // namespace
