// The "ring_protocol" element of the preferences: its three attributes read,
// a hold below 2 refused with its warning and the value before it kept, an
// attribute given twice refused, the defaults, and the writer's exact lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "RingGameProtocol.h"
#include "log_capture.h"
#include "preferences_element_fixture.h"
#include "zml_fixtures.h"

namespace {

using RingPreferences = PreferencesElementTest<ring_default_preferences, ring_configuration_parser, ring_write_preferences>;

} // namespace

TEST_F(RingPreferences, TheDefaultsAreWrittenLineByLine)
{
  // SetUp has already run ring_default_preferences, so the values are read here without a parse
  // before them.
  const ring_preferences& p = current_ring_preferences();
  EXPECT_FALSE(p.accept_packets_from_anyone);
  EXPECT_TRUE(p.adapt_to_latency);
  EXPECT_EQ(p.latency_hold_ticks, 60);
  // The whole text is compared, so the indentation, the order of the attributes and the lower-case
  // booleans are fixed too.
  EXPECT_EQ(written(), "  <ring_protocol\n"
                       "    accept_packets_from_anyone=\"false\"\n"
                       "    adapt_to_latency=\"true\"\n"
                       "    latency_hold_ticks=\"60\"\n"
                       "  />\n");
}

TEST_F(RingPreferences, EveryAttributeIsReadAndWrittenBack)
{
  // Each value differs from its default, so an attribute the parser passed over would show. "TRUE"
  // and "0" cover two spellings of a boolean, and 2 is the lowest hold that is accepted.
  ASSERT_TRUE(parse("<ring_protocol accept_packets_from_anyone=\"TRUE\" adapt_to_latency=\"0\""
                    " latency_hold_ticks=\"2\"/>"));
  const ring_preferences& p = current_ring_preferences();
  EXPECT_TRUE(p.accept_packets_from_anyone);
  EXPECT_FALSE(p.adapt_to_latency);
  EXPECT_EQ(p.latency_hold_ticks, 2);
  EXPECT_EQ(written(), "  <ring_protocol\n"
                       "    accept_packets_from_anyone=\"true\"\n"
                       "    adapt_to_latency=\"false\"\n"
                       "    latency_hold_ticks=\"2\"\n"
                       "  />\n");
  // What is written reads back the same.
  const std::string again = written();
  // Without the defaults put back first, a parse that changed nothing would still write the same
  // lines and pass.
  ring_default_preferences();
  ASSERT_TRUE(parse(again));
  EXPECT_EQ(written(), again);
  ring_default_preferences();
  EXPECT_EQ(current_ring_preferences().latency_hold_ticks, 60);
}

TEST_F(RingPreferences, RefusedSettingsKeepTheValuesBeforeThem)
{
  // 90 is neither the default of 60 nor a number in the refused cases, so a fallback to the
  // default or a half-applied element would be seen.
  ASSERT_TRUE(parse("<ring_protocol latency_hold_ticks=\"90\"/>"));
  LogCapture log;
  // In the case with two holds the names differ only in letter case and still count as one
  // attribute. The 30 read first is not kept either: the hold stays at 90.
  struct refused_case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"<ring_protocol latency_hold_ticks=\"1\"/>", "bad numerical value"},
      {"<ring_protocol latency_hold_ticks=\"-5\"/>", "bad numerical value"},
      {"<ring_protocol latency_hold_ticks=\"x\"/>", "bad numerical value"},
      {"<ring_protocol latency_hold_ticks=\"40000\"/>", "out of range"},
      {"<ring_protocol latency_hold_ticks=\"30\" LATENCY_HOLD_TICKS=\"40\"/>", "attribute multiply specified"},
      {"<ring_protocol adapt_to_latency=\"maybe\"/>", "bad boolean value"},
  };
  // The values are not reset between cases, so each case also relies on the one before it having
  // left 90 in force.
  for (const refused_case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(parse(c.text));
    ASSERT_FALSE(block.interpret_errors.empty());
    EXPECT_NE(block.interpret_errors[0].find(c.reason), std::string::npos) << block.interpret_errors[0];
    EXPECT_EQ(current_ring_preferences().latency_hold_ticks, 90);
    EXPECT_TRUE(current_ring_preferences().adapt_to_latency);
  }
  // What the message calls the default is the value in force before the parse, 90, and not the 60
  // of ring_default_preferences.
  EXPECT_NE(log.body().find("improper value 1 for attribute latency_hold_ticks of <ring_protocol>; must be at "
                            "least 2.  using default of 90"),
            std::string::npos)
      << log.body();
}

TEST(RingGameProtocolObject, TheProgramHasOneRingProtocolOnItsOwnMachine)
{
  NetworkGameProtocol* protocol = ring_game_protocol();
  ASSERT_NE(protocol, nullptr);
  EXPECT_EQ(ring_game_protocol(), protocol);
  // Comparing addresses shows that ring_machine() is the machine inside the protocol object and
  // not a second one.
  EXPECT_EQ(&static_cast<RingGameProtocol*>(protocol)->machine, &ring_machine());
  // Opened and released as the network is entered and left, with no game.
  std::atomic<int16> state{netDown};
  ASSERT_TRUE(protocol->open(&state));
  EXPECT_TRUE(ring_machine().is_open());
  // A machine missing from the topology does not start.
  TopologyRecord topology;
  std::memset(&topology, 0, sizeof topology);
  // With two players the indices 0 and 1 exist. The third argument is tried with 2 and -1, then
  // the fourth with 2 while the third is good.
  topology.player_count = 2;
  EXPECT_FALSE(protocol->start_game(&topology, 0, 2, 0));
  EXPECT_FALSE(protocol->start_game(&topology, 0, -1, 0));
  EXPECT_FALSE(protocol->start_game(&topology, 0, 1, 2));
  EXPECT_EQ(state.load(), netDown);
  protocol->close_timers();
  protocol->release();
  EXPECT_FALSE(ring_machine().is_open());
}
