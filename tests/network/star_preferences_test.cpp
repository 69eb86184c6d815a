// The "star_protocol" element of the preferences: the hub's eight and the
// spoke's six settings read, bad values refused with their warnings and the
// values before them kept, the n-th elements kept inside their windows, and
// the writer's exact lines read back to the same settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "StarGameProtocol.h"
#include "log_capture.h"
#include "preference_records.h"
#include "preferences_fixture.h"
#include "network_star.h"
#include "preferences_element_fixture.h"
#include "zml_fixtures.h"

namespace {

std::vector<int32> hub_in_force()
{
  const HubPreferences& h = sHubPreferences;
  return {h.mPregameTicksBeforeNetDeath, h.mInGameTicksBeforeNetDeath, h.mPregameWindowSize, h.mInGameWindowSize,
          h.mPregameNthElement,          h.mInGameNthElement,          h.mSendPeriod,        h.mRecoverySendPeriod};
}
std::vector<int32> spoke_in_force()
{
  const SpokePreferences& s = sSpokePreferences;
  return {s.mPregameTicksBeforeNetDeath, s.mInGameTicksBeforeNetDeath, s.mRecoverySendPeriod,
          s.mTimingWindowSize,           s.mTimingNthElement,          s.mAdjustTiming ? 1 : 0};
}

class StarPreferences : public PreferencesElementTest<star_default_preferences, star_configuration_parser, star_write_preferences> {
protected:
  static std::vector<int32> hub() { return hub_in_force(); }
  static std::vector<int32> spoke() { return spoke_in_force(); }
};

const std::vector<int32> HUB_DEFAULTS = {600, 90, 15, 150, 2, 75, 1, 15};
const std::vector<int32> SPOKE_DEFAULTS = {2700, 150, 15, 90, 45, 1};

// The lines of the defaults' comment, the same whatever is in force.
const char* const HUB_DEFAULTS_COMMENT =
    "    <!-- current hub defaults:\n"
    "      DO NOT EDIT THE FOLLOWING - they're FYI only.  Make settings in 'hub' tag above.\n"
    "      pregame_ticks_before_net_death=\"600\"\n"
    "      ingame_ticks_before_net_death=\"90\"\n"
    "      pregame_window_size=\"15\"\n"
    "      ingame_window_size=\"150\"\n"
    "      pregame_nth_element=\"2\"\n"
    "      ingame_nth_element=\"75\"\n"
    "      send_period=\"1\"\n"
    "      recovery_send_period=\"15\"\n"
    "    -->\n";

} // namespace

TEST_F(StarPreferences, TheDefaultsAreWrittenWithAnEmptyHubAndTheDefaultsComment)
{
  EXPECT_EQ(hub(), HUB_DEFAULTS);
  EXPECT_EQ(spoke(), SPOKE_DEFAULTS);
  EXPECT_EQ(written(), std::string("  <star_protocol>\n"
                                   "    <hub\n"
                                   "    />\n") +
                           HUB_DEFAULTS_COMMENT +
                           "    <spoke\n"
                           "      pregame_ticks_before_net_death=\"2700\"\n"
                           "      ingame_ticks_before_net_death=\"150\"\n"
                           "      recovery_send_period=\"15\"\n"
                           "      timing_window_size=\"90\"\n"
                           "      timing_nth_element=\"45\"\n"
                           "      adjust_timing=\"true\"\n"
                           "    />\n"
                           "  </star_protocol>\n");
  // The parser is the one element with its two children, attached once.
  XML_ElementParser* parser = star_configuration_parser();
  EXPECT_EQ(parser, star_configuration_parser());
  EXPECT_STREQ(parser->get_name(), "star_protocol");
  ASSERT_EQ(parser->get_children().size(), 2u);
  EXPECT_STREQ(parser->get_children()[0]->get_name(), "hub");
  EXPECT_STREQ(parser->get_children()[1]->get_name(), "spoke");
}

TEST_F(StarPreferences, EverySettingIsReadWrittenAndReadBack)
{
  LogCapture log;
  ASSERT_TRUE(parse("<star_protocol>"
                    "<hub pregame_ticks_before_net_death=\"601\" INGAME_TICKS_BEFORE_NET_DEATH=\"91\""
                    " pregame_window_size=\"16\" ingame_window_size=\"151\" pregame_nth_element=\"3\""
                    " ingame_nth_element=\"0\" send_period=\"2\" recovery_send_period=\"16\"/>"
                    "<spoke pregame_ticks_before_net_death=\"1\" ingame_ticks_before_net_death=\"151\""
                    " recovery_send_period=\"16\" timing_window_size=\"1\" timing_nth_element=\"0\""
                    " adjust_timing=\"false\"/>"
                    "</star_protocol>"))
      << (block.interpret_errors.empty() ? "" : block.interpret_errors[0]);
  EXPECT_EQ(hub(), std::vector<int32>({601, 91, 16, 151, 3, 0, 2, 16}));
  EXPECT_EQ(spoke(), std::vector<int32>({1, 151, 16, 1, 0, 0}));
  EXPECT_EQ(log.body().find("improper value"), std::string::npos) << log.body();
  const std::string lines = written();
  EXPECT_EQ(lines, std::string("  <star_protocol>\n"
                               "    <hub\n"
                               "      pregame_ticks_before_net_death=\"601\"\n"
                               "      ingame_ticks_before_net_death=\"91\"\n"
                               "      pregame_window_size=\"16\"\n"
                               "      ingame_window_size=\"151\"\n"
                               "      pregame_nth_element=\"3\"\n"
                               "      ingame_nth_element=\"0\"\n"
                               "      send_period=\"2\"\n"
                               "      recovery_send_period=\"16\"\n"
                               "    />\n") +
                       HUB_DEFAULTS_COMMENT +
                       "    <spoke\n"
                       "      pregame_ticks_before_net_death=\"1\"\n"
                       "      ingame_ticks_before_net_death=\"151\"\n"
                       "      recovery_send_period=\"16\"\n"
                       "      timing_window_size=\"1\"\n"
                       "      timing_nth_element=\"0\"\n"
                       "      adjust_timing=\"false\"\n"
                       "    />\n"
                       "  </star_protocol>\n");
  // The written element reads back to the same settings.
  star_default_preferences();
  EXPECT_EQ(hub(), HUB_DEFAULTS);
  ASSERT_TRUE(parse(lines));
  EXPECT_EQ(hub(), std::vector<int32>({601, 91, 16, 151, 3, 0, 2, 16}));
  EXPECT_EQ(spoke(), std::vector<int32>({1, 151, 16, 1, 0, 0}));
  EXPECT_EQ(written(), lines);

  // Only the hub's settings off their defaults are written.
  star_default_preferences();
  ASSERT_TRUE(parse("<star_protocol><hub send_period=\"3\"/></star_protocol>"));
  const std::string one = written();
  EXPECT_NE(one.find("    <hub\n      send_period=\"3\"\n    />\n    <!--"), std::string::npos) << one;
  star_default_preferences();
  ASSERT_TRUE(parse(one));
  EXPECT_EQ(hub(), std::vector<int32>({600, 90, 15, 150, 2, 75, 3, 15}));
}

TEST_F(StarPreferences, AnElementWithoutAttributesChangesNothing)
{
  ASSERT_TRUE(parse("<star_protocol><hub ingame_window_size=\"40\" ingame_nth_element=\"20\"/>"
                    "<spoke timing_window_size=\"30\" timing_nth_element=\"10\"/></star_protocol>"));
  const std::vector<int32> hub_before = hub(), spoke_before = spoke();
  LogCapture log;
  ASSERT_TRUE(parse("<star_protocol><hub/><spoke/></star_protocol>"));
  ASSERT_TRUE(parse("<star_protocol/>"));
  EXPECT_EQ(hub(), hub_before);
  EXPECT_EQ(spoke(), spoke_before);
  EXPECT_EQ(log.body(), "");
}

TEST_F(StarPreferences, HubValuesBelowTheirBoundsAreRefusedWithTheirWarnings)
{
  // Values in force that are not the defaults, so that "using default of"
  // shows which value is kept.
  ASSERT_TRUE(parse("<star_protocol><hub pregame_ticks_before_net_death=\"700\" ingame_ticks_before_net_death=\"80\""
                    " pregame_window_size=\"20\" ingame_window_size=\"100\" pregame_nth_element=\"4\""
                    " ingame_nth_element=\"50\" send_period=\"2\" recovery_send_period=\"10\"/></star_protocol>"));
  const std::vector<int32> kept = hub();
  struct refused_case {
    const char* attribute;
    const char* value;
    const char* warning;  // null: refused without one
  } cases[] = {
      {"pregame_ticks_before_net_death", "0",
       "improper value 0 for attribute pregame_ticks_before_net_death of <hub>; must be at least 1.  using default "
       "of 700"},
      {"ingame_ticks_before_net_death", "-3",
       "improper value -3 for attribute ingame_ticks_before_net_death of <hub>; must be at least 1.  using default "
       "of 80"},
      {"pregame_window_size", "0",
       "improper value 0 for attribute pregame_window_size of <hub>; must be at least 1.  using default of 20"},
      {"ingame_window_size", "-2147483648",
       "improper value -2147483648 for attribute ingame_window_size of <hub>; must be at least 1.  using default of "
       "100"},
      {"send_period", "0",
       "improper value 0 for attribute send_period of <hub>; must be at least 1.  using default of 2"},
      {"recovery_send_period", "0",
       "improper value 0 for attribute recovery_send_period of <hub>; must be at least 1.  using default of 10"},
      {"pregame_nth_element", "-1", nullptr},
      {"ingame_nth_element", "-75", nullptr},
  };
  for (const refused_case& c : cases) {
    SCOPED_TRACE(c.attribute);
    LogCapture log;
    // The element is still taken: a refused value only keeps the one before.
    EXPECT_TRUE(parse(std::string("<star_protocol><hub ") + c.attribute + "=\"" + c.value + "\"/></star_protocol>"));
    EXPECT_EQ(hub(), kept);
    if (c.warning)
      EXPECT_NE(log.body().find(c.warning), std::string::npos) << log.body();
    else
      EXPECT_EQ(log.body().find("improper value"), std::string::npos) << log.body();
  }
  // A refused value does not stop the valid ones beside it.
  LogCapture log;
  EXPECT_TRUE(parse("<star_protocol><hub send_period=\"0\" recovery_send_period=\"30\"/></star_protocol>"));
  EXPECT_EQ(sHubPreferences.mSendPeriod, 2);
  EXPECT_EQ(sHubPreferences.mRecoverySendPeriod, 30);
}

TEST_F(StarPreferences, TheHubsNthElementsAreKeptBelowTheirWindows)
{
  {
    // 20 with the default window of 15 becomes 14.
    LogCapture log;
    EXPECT_TRUE(parse("<star_protocol><hub pregame_nth_element=\"20\"/></star_protocol>"));
    EXPECT_EQ(sHubPreferences.mPregameNthElement, 14);
    EXPECT_NE(log.body().find("value for <hub> attribute pregame_nth_element (20) must be less than value for "
                              "pregame_window_size (15).  using 14"),
              std::string::npos)
        << log.body();
    EXPECT_EQ(log.body().find("ingame_nth_element"), std::string::npos) << log.body();
  }
  {
    // A smaller window pulls the n-th element in force below it.
    LogCapture log;
    EXPECT_TRUE(parse("<star_protocol><hub ingame_window_size=\"50\"/></star_protocol>"));
    EXPECT_EQ(sHubPreferences.mInGameWindowSize, 50);
    EXPECT_EQ(sHubPreferences.mInGameNthElement, 49);
    EXPECT_NE(log.body().find("value for <hub> attribute ingame_nth_element (75) must be less than value for "
                              "ingame_window_size (50).  using 49"),
              std::string::npos)
        << log.body();
  }
  {
    // Equal to its window is one too many; a window and an n-th element
    // given together are checked against each other.
    LogCapture log;
    EXPECT_TRUE(parse("<star_protocol><hub pregame_nth_element=\"7\" pregame_window_size=\"7\""
                      " ingame_nth_element=\"9\" ingame_window_size=\"10\"/></star_protocol>"));
    EXPECT_EQ(sHubPreferences.mPregameWindowSize, 7);
    EXPECT_EQ(sHubPreferences.mPregameNthElement, 6);
    EXPECT_EQ(sHubPreferences.mInGameWindowSize, 10);
    EXPECT_EQ(sHubPreferences.mInGameNthElement, 9);
    EXPECT_NE(log.body().find("pregame_nth_element (7) must be less than value for pregame_window_size (7).  "
                              "using 6"),
              std::string::npos)
        << log.body();
  }
  {
    // A window of 1 leaves only the 0th element.
    LogCapture log;
    EXPECT_TRUE(parse("<star_protocol><hub pregame_window_size=\"1\"/></star_protocol>"));
    EXPECT_EQ(sHubPreferences.mPregameNthElement, 0);
  }
}

TEST_F(StarPreferences, SpokeValuesAreRefusedWithTheirWarnings)
{
  struct refused_case {
    const char* attribute;
    const char* value;
    const char* warning;
  } cases[] = {
      {"pregame_ticks_before_net_death", "0",
       "improper value 0 for attribute pregame_ticks_before_net_death of <spoke>; must be at least 1.  using default "
       "of 2700"},
      {"ingame_ticks_before_net_death", "-1",
       "improper value -1 for attribute ingame_ticks_before_net_death of <spoke>; must be at least 1.  using default "
       "of 150"},
      {"recovery_send_period", "0",
       "improper value 0 for attribute recovery_send_period of <spoke>; must be at least 1.  using default of 15"},
      {"timing_window_size", "0",
       "improper value 0 for attribute timing_window_size of <spoke>; must be at least 1.  using default of 90"},
      {"timing_nth_element", "-1",
       "improper value -1 for attribute timing_nth_element of <spoke>; must be at least 0 but less than "
       "timing_window_size.  using default of 45"},
      {"timing_nth_element", "90",
       "improper value 90 for attribute timing_nth_element of <spoke>; must be at least 0 but less than "
       "timing_window_size.  using default of 45"},
  };
  for (const refused_case& c : cases) {
    SCOPED_TRACE(std::string(c.attribute) + "=" + c.value);
    LogCapture log;
    EXPECT_TRUE(parse(std::string("<star_protocol><spoke ") + c.attribute + "=\"" + c.value + "\"/></star_protocol>"));
    EXPECT_EQ(spoke(), SPOKE_DEFAULTS);
    EXPECT_NE(log.body().find(c.warning), std::string::npos) << log.body();
  }
  // 89 is the largest n-th element of the default window.
  EXPECT_TRUE(parse("<star_protocol><spoke timing_nth_element=\"89\"/></star_protocol>"));
  EXPECT_EQ(sSpokePreferences.mTimingNthElement, 89);
}

TEST_F(StarPreferences, TheSpokesNthElementIsCheckedAgainstTheWindowItComesWith)
{
  // Window 10 is taken, 12 is refused against it, and the 45 in force is
  // then pulled below the window.
  LogCapture log;
  EXPECT_TRUE(parse("<star_protocol><spoke timing_window_size=\"10\" timing_nth_element=\"12\"/></star_protocol>"));
  EXPECT_EQ(sSpokePreferences.mTimingWindowSize, 10);
  EXPECT_EQ(sSpokePreferences.mTimingNthElement, 9);
  const std::string body = log.body();
  const size_t refused = body.find("improper value 12 for attribute timing_nth_element of <spoke>; must be at least 0 "
                                   "but less than timing_window_size.  using default of 45");
  const size_t pulled = body.find("value for <spoke> attribute timing_nth_element (45) must be less than value for "
                                  "timing_window_size (10).  using 9");
  ASSERT_NE(refused, std::string::npos) << body;
  ASSERT_NE(pulled, std::string::npos) << body;
  EXPECT_LT(refused, pulled);

  // Given in the other order, the window is still read first.
  star_default_preferences();
  EXPECT_TRUE(parse("<star_protocol><spoke timing_nth_element=\"5\" timing_window_size=\"6\"/></star_protocol>"));
  EXPECT_EQ(sSpokePreferences.mTimingWindowSize, 6);
  EXPECT_EQ(sSpokePreferences.mTimingNthElement, 5);
  // A refused window leaves the n-th element checked against the old one.
  EXPECT_TRUE(parse("<star_protocol><spoke timing_window_size=\"0\" timing_nth_element=\"5\"/></star_protocol>"));
  EXPECT_EQ(sSpokePreferences.mTimingWindowSize, 6);
  EXPECT_EQ(sSpokePreferences.mTimingNthElement, 5);
}

TEST_F(StarPreferences, MalformedAttributesAreRefusedWithTheirReasons)
{
  struct malformed_case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"<star_protocol><hub send_period=\"x\"/></star_protocol>", "bad numerical value"},
      {"<star_protocol><hub send_period=\"\"/></star_protocol>", "bad numerical value"},
      {"<star_protocol><spoke timing_window_size=\"x5\"/></star_protocol>", "bad numerical value"},
      {"<star_protocol><hub ingame_window_size=\"2147483648\"/></star_protocol>", "out of range"},
      {"<star_protocol><spoke adjust_timing=\"maybe\"/></star_protocol>", "bad boolean value"},
      {"<star_protocol><hub send_period=\"2\" SEND_PERIOD=\"3\"/></star_protocol>", "attribute multiply specified"},
      {"<star_protocol><spoke adjust_timing=\"true\" Adjust_Timing=\"false\"/></star_protocol>",
       "attribute multiply specified"},
      {"<star_protocol><hub timing_window_size=\"5\"/></star_protocol>", "unrecognized tag"},
      {"<star_protocol><spoke send_period=\"5\"/></star_protocol>", "unrecognized tag"},
      {"<star_protocol><spoke adjust_timing_=\"true\"/></star_protocol>", "unrecognized tag"},
  };
  for (const malformed_case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(parse(c.text));
    ASSERT_FALSE(block.interpret_errors.empty());
    EXPECT_NE(block.interpret_errors[0].find(c.reason), std::string::npos) << block.interpret_errors[0];
  }
  // The next element counts its attributes afresh.
  ASSERT_TRUE(parse("<star_protocol><hub send_period=\"4\"/><hub send_period=\"5\"/>"
                    "<spoke adjust_timing=\"0\"/><spoke adjust_timing=\"1\"/></star_protocol>"));
  EXPECT_EQ(sHubPreferences.mSendPeriod, 5);
  EXPECT_TRUE(sSpokePreferences.mAdjustTiming);
}

// ---- In the whole preferences file ----

namespace {

class StarPreferencesFile : public PreferencesTest {
protected:
  void TearDown() override
  {
    star_default_preferences();
    PreferencesTest::TearDown();
  }
};

} // namespace

TEST_F(StarPreferencesFile, TheElementSurvivesARestartInsideTheNetworkElement)
{
  load();
  sHubPreferences.mInGameTicksBeforeNetDeath = 120;
  sHubPreferences.mSendPeriod = 2;
  sSpokePreferences.mTimingWindowSize = 60;
  sSpokePreferences.mTimingNthElement = 30;
  sSpokePreferences.mAdjustTiming = false;
  const std::vector<int32> hub_set = hub_in_force(), spoke_set = spoke_in_force();
  ASSERT_TRUE(save());
  const std::string text = read_preferences();
  // After the network element's attributes, before the ring's element.
  const size_t attributes_end = text.find("  advertise_on_metaserver=");
  const size_t star = text.find("  <star_protocol>\n    <hub\n      ingame_ticks_before_net_death=\"120\"\n"
                                "      send_period=\"2\"\n    />\n");
  const size_t ring = text.find("  <ring_protocol\n");
  const size_t network_end = text.find("</network>\n");
  ASSERT_NE(attributes_end, std::string::npos) << text;
  ASSERT_NE(star, std::string::npos) << text;
  EXPECT_LT(attributes_end, star);
  EXPECT_EQ(text.compare(star - 2, 2, ">\n"), 0);
  EXPECT_LT(star, ring);
  EXPECT_LT(ring, network_end);
  EXPECT_NE(text.find("      timing_window_size=\"60\"\n      timing_nth_element=\"30\"\n"
                      "      adjust_timing=\"false\"\n    />\n  </star_protocol>\n  <ring_protocol\n"),
            std::string::npos)
      << text;

  // A restart: the defaults first, then the file.
  set_preferences_defaults();
  EXPECT_EQ(hub_in_force(), HUB_DEFAULTS);
  EXPECT_EQ(spoke_in_force(), SPOKE_DEFAULTS);
  EXPECT_EQ(load(), "");
  EXPECT_EQ(hub_in_force(), hub_set);
  EXPECT_EQ(spoke_in_force(), spoke_set);
  ASSERT_TRUE(save());
  EXPECT_EQ(read_preferences(), text);
}

TEST_F(StarPreferencesFile, RefusedSettingsInTheFileKeepTheDefaultsWithoutAnAlert)
{
  write_preferences("<sole_prefs>\n<network game_protocol=\"star\">\n"
                    "<star_protocol><hub send_period=\"0\" pregame_nth_element=\"20\"/>"
                    "<spoke timing_window_size=\"10\" timing_nth_element=\"12\" adjust_timing=\"false\"/>"
                    "</star_protocol>\n</network>\n</sole_prefs>\n");
  LogCapture log;
  EXPECT_EQ(load(), "");
  EXPECT_EQ(hub_in_force(), std::vector<int32>({600, 90, 15, 150, 14, 75, 1, 15}));
  EXPECT_EQ(spoke_in_force(), std::vector<int32>({2700, 150, 15, 10, 9, 0}));
  const std::string body = log.body();
  EXPECT_NE(body.find("improper value 0 for attribute send_period of <hub>; must be at least 1.  using default of 1"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("value for <hub> attribute pregame_nth_element (20) must be less than value for "
                      "pregame_window_size (15).  using 14"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("value for <spoke> attribute timing_nth_element (45) must be less than value for "
                      "timing_window_size (10).  using 9"),
            std::string::npos)
      << body;
  // Reading the file again starts from the defaults again.
  write_preferences("<sole_prefs>\n<network/>\n</sole_prefs>\n");
  EXPECT_EQ(load(), "");
  EXPECT_EQ(hub_in_force(), HUB_DEFAULTS);
  EXPECT_EQ(spoke_in_force(), SPOKE_DEFAULTS);
}

TEST_F(StarPreferencesFile, ADefaultPreferencesFilePlaysTheStar)
{
  // No file yet: the defaults, written out and read back.
  EXPECT_EQ(load(), "");
  EXPECT_EQ(network_prefs->game_protocol, _network_game_protocol_star);
  ASSERT_TRUE(save());
  EXPECT_NE(read_preferences().find("  game_protocol=\"star\"\n"), std::string::npos);
  network_prefs->game_protocol = _network_game_protocol_ring;
  EXPECT_EQ(load(), "");
  EXPECT_EQ(network_prefs->game_protocol, _network_game_protocol_star);
  bool star = false;
  EXPECT_EQ(choose_game_protocol(network_prefs->game_protocol, &star), star_game_protocol());
  EXPECT_TRUE(star);
}
