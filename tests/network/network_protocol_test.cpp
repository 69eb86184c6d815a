// The calls through which the program drives the game protocol, and the
// registry of distribution types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map.h"
#include "network_fixture.h"

namespace {

// The handlers are plain functions with no object to write to, so they share this list; the number
// pushed tells which one ran.
std::vector<int> heard;
void heard_one(const uint8*, int16, int16) { heard.push_back(1); }
void heard_two(const uint8*, int16, int16) { heard.push_back(2); }

TEST(DistributionTypes, TheLaterHandlerOfATypeIsKeptAndUnregisteringRemovesIt)
{
  // The list and the registry both outlive a test, so the list is emptied here and both types are
  // unregistered by the end.
  heard.clear();
  EXPECT_EQ(find_distribution_type(5), nullptr);
  net_register_distribution_handler(5, heard_one, true);
  net_register_distribution_handler(5, heard_two, true);
  net_register_distribution_handler(6, heard_one, true);
  const NetDistributionInfo* info = find_distribution_type(5);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->lossy);
  // Called through the entry found: only 2 is heard, so the second registration replaced the first
  // and was not chained after it.
  info->distribution_proc(nullptr, 0, 0);
  EXPECT_EQ(heard, std::vector<int>({2}));
  net_unregister_distribution_handler(5);
  EXPECT_EQ(find_distribution_type(5), nullptr);
  ASSERT_NE(find_distribution_type(6), nullptr);
  net_unregister_distribution_handler(6);
  // Removing a type that is already gone must do nothing.
  net_unregister_distribution_handler(6);
  EXPECT_EQ(find_distribution_type(6), nullptr);
}

TEST(DistributionTypes, OnlyLossyTypesAreRegistered)
{
  // The death check runs the call in a child process, so this process's registry is not touched.
  EXPECT_DEATH(net_register_distribution_handler(3, heard_one, false), "Assertion failed: inLossy");
}

// Gives these tests a suite name of their own on the shared fixture.
typedef NetworkTest GameProtocolBridge;

TEST_F(GameProtocolBridge, StoppingAsksAGracefulStopAtTheWorldsTick)
{
  // Outside the network nothing runs, so nothing fails to stop.
  EXPECT_TRUE(net_stop_protocol());
  EXPECT_TRUE(protocol.calls.empty());

  ASSERT_TRUE(net_enter_network());
  dynamic_data* const kept_world = dynamic_world;
  dynamic_data world = {};
  // The world is a local variable, so the kept pointer must be put back before the test returns.
  // The checks in between are EXPECTs, which do not return early and skip that.
  dynamic_world = &world;
  world.tick_count = 4321;
  // The protocol's refusal must come back as the result of net_stop_protocol.
  protocol.stop_answer = false;
  EXPECT_FALSE(net_stop_protocol());
  dynamic_world = kept_world;
  EXPECT_EQ(protocol.calls.back(), "stop_game");
  EXPECT_TRUE(protocol.stopped_gracefully);
  EXPECT_EQ(protocol.stopped_tick, 4321);
}

TEST_F(GameProtocolBridge, StartingHandsTheTopologyTheTickAndTheLocalPlayer)
{
  ASSERT_TRUE(net_enter_network());
  build_topology(nullptr, 0, nullptr, 0);
  // build_topology gave slot 0 the identifier 0; slots 1 and 2 are filled by hand. Local
  // identifier 9 is thus found at index 2, and the index, not the identifier, is what start_game
  // receives.
  topology->player_count = 3;
  topology->players[1].identifier = 4;
  topology->players[2].identifier = 9;
  localPlayerIdentifier = 9;
  find_local_player_index();
  dynamic_data* const kept_world = dynamic_world;
  dynamic_data world = {};
  dynamic_world = &world;
  world.tick_count = 77;
  protocol.time = 81;

  EXPECT_TRUE(net_start_protocol());
  EXPECT_EQ(protocol.started_topology, topology);
  EXPECT_EQ(protocol.started_tick, 77);
  EXPECT_EQ(protocol.started_local, 2);
  EXPECT_EQ(protocol.started_server, 0);
  // The network's time is the protocol's 81, not the world's tick of 77.
  EXPECT_EQ(net_get_net_time(), 81);
  protocol.start_answer = false;
  EXPECT_FALSE(net_start_protocol());

  // A machine the topology no longer holds starts no protocol.
  const size_t calls = protocol.calls.size();
  // The protocol would agree again, so the refusal below can only come from the local index:
  // identifier 5 is not among 0, 4 and 9.
  protocol.start_answer = true;
  localPlayerIdentifier = 5;
  find_local_player_index();
  EXPECT_FALSE(net_start_protocol());
  EXPECT_EQ(protocol.calls.size(), calls);
  dynamic_world = kept_world;
}

TEST_F(GameProtocolBridge, TheInGamePumpWithoutClientsDoesNothing)
{
  ASSERT_TRUE(net_enter_network());
  net_process_messages_in_game();
  EXPECT_TRUE(client_map.empty());
  EXPECT_EQ(protocol.calls, std::vector<std::string>({"open"}));
  // Outside the network the clock stands.
  net_leave_network();
  EXPECT_EQ(net_get_net_time(), 0);
}

TEST_F(GameProtocolBridge, DistributionGoesToTheOpenProtocolOnly)
{
  const uint8 bytes[3] = {1, 2, 3};
  // Before the network is entered the data is dropped without a call to the protocol, although the
  // fixture has already installed it.
  net_distribute_lossy(1, bytes, 3, false);
  EXPECT_TRUE(protocol.calls.empty());
  ASSERT_TRUE(net_enter_network());
  net_distribute_lossy(1, bytes, 3, true);
  EXPECT_EQ(protocol.calls.back(), "distribute_lossy");
}

TEST_F(GameProtocolBridge, APacketReachesNoProtocolThatDidNotOpen)
{
  DDPPacketBuffer packet = {};
  net_udp_packet_handler(&packet);
  EXPECT_EQ(protocol.packets.load(), 0);
  // A protocol that was asked to open and refused gets no packets either; only the successful
  // entry further down lets one through.
  protocol.open_answer = false;
  EXPECT_FALSE(net_enter_network());
  net_udp_packet_handler(&packet);
  EXPECT_EQ(protocol.packets.load(), 0);
  protocol.open_answer = true;
  ASSERT_TRUE(net_enter_network());
  net_udp_packet_handler(&packet);
  EXPECT_EQ(protocol.packets.load(), 1);
}

} // namespace
