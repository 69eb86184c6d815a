// The network state and the topology: entering and leaving the network with
// its protocol, socket and capabilities, the failures on the way in, the
// topology that build_topology makes and the local player found in it, the
// accessors' checks, and what a network game permits.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "Logging.h"
#include "StarGameProtocol.h"
#include "csalerts.h"
#include "log_capture.h"
#include "map.h"
#include "network_fixture.h"
#include "world_services.h"
#include "world_services_fill.h"

namespace {

// A UDP socket on every address at the port, or -1.
int occupy_udp_port(uint16 port)
{
  // No address reuse is requested, so the bind fails while another socket holds the port. That
  // failure is what udp_port_is_free relies on.
  const int descriptor = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  if (descriptor < 0 || bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    // Reached when either call failed; only a failed bind leaves a descriptor to close.
    if (descriptor >= 0)
      close(descriptor);
    return -1;
  }
  return descriptor;
}

// Probes by binding the port and closing it at once, so a port reported free is also left free for
// the code under test.
bool udp_port_is_free(uint16 port)
{
  const int descriptor = occupy_udp_port(port);
  if (descriptor < 0)
    return false;
  close(descriptor);
  return true;
}

game_info a_game()
{
  // Fields not set below stay zero. The tests compare the whole record byte for byte and read the
  // level name back.
  game_info game = {};
  game.initial_random_seed = 0xBEEF;
  game.net_game_type = 3;
  game.time_limit = 0x7FFFFFFF;
  game.kill_limit = 25;
  game.cheat_flags = 5;
  game.level_number = 2;
  std::strcpy(game.level_name, "Cistern Gate");
  return game;
}

std::vector<std::string> capability_keys()
{
  std::vector<std::string> keys;
  for (const auto& entry : net_local_capabilities()) {
    // Each capability must carry the value 1. A mismatch is reported with its name and the
    // collection goes on, so the caller still compares the full list, order included.
    EXPECT_EQ(entry.second, 1u) << entry.first;
    keys.push_back(entry.first);
  }
  return keys;
}

// Names the suite for this file; setting up and leaving the network come from the shared fixture.
typedef NetworkTest NetworkStateTest;

TEST_F(NetworkStateTest, EnteringOpensTheProtocolOnTheStateAndTheSocketOnTheGamePort)
{
  ASSERT_TRUE(net_enter_network());
  EXPECT_EQ(protocol.calls, std::vector<std::string>({"open"}));
  // The protocol gets the address of the state itself, not a copy, so it sees each later change.
  EXPECT_EQ(protocol.state, &netState);
  EXPECT_EQ(netState.load(), netDown);
  ASSERT_NE(topology, nullptr);
  // Entering only makes an empty topology; the local player is not in it until build_topology
  // runs.
  const TopologyRecord zero = {};
  EXPECT_EQ(std::memcmp(topology, &zero, sizeof(zero)), 0);
  EXPECT_FALSE(udp_port_is_free(port));
  EXPECT_EQ(net_game_protocol(), &protocol);

  // Datagrams to the port reach the protocol.
  const int sender = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  const uint8 datagram[4] = {1, 2, 3, 4};
  // Delivery is asynchronous and UDP may lose a datagram, so sending is repeated until the
  // protocol has counted one.
  EXPECT_TRUE(poll_until(
      [&] { sendto(sender, datagram, sizeof(datagram), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)); },
      [&] { return protocol.packets.load() > 0; }));
  close(sender);

  net_leave_network();
  // The order matters here: the timers are closed before the protocol is released.
  EXPECT_EQ(protocol.calls, std::vector<std::string>({"open", "close_timers", "release"}));
  EXPECT_EQ(netState.load(), netUninitialized);
  EXPECT_EQ(topology, nullptr);
  EXPECT_TRUE(udp_port_is_free(port));
}

TEST_F(NetworkStateTest, TheCapabilitiesNameTheProtocolThatPlays)
{
  ASSERT_TRUE(net_enter_network());
  // The fixture replaces the protocol object but sets the preference to the ring, and the
  // capability list follows that preference.
  EXPECT_EQ(capability_keys(), std::vector<std::string>({"Gameworld", "Gatherable", "Ring", "Speex"}));
  net_leave_network();

  // Without a replacement the preference picks: 1 the star, the default;
  // any other value the ring.  The capabilities name the one that plays.
  replace_game_protocols(nullptr);
  struct choice_case {
    int16 preference;
    bool star;
  } cases[] = {{_network_game_protocol_star, true}, {_network_game_protocol_ring, false}, {7, false}, {-1, false}};
  // Each round enters and leaves by itself, since entering twice is fatal. The values 7 and -1
  // stand for preferences that name no protocol and must end at the ring.
  for (const choice_case& c : cases) {
    SCOPED_TRACE(c.preference);
    network_prefs->game_protocol = c.preference;
    LogCapture log;
    ASSERT_TRUE(net_enter_network());
    EXPECT_EQ(net_game_protocol(), c.star ? star_game_protocol() : ring_game_protocol());
    EXPECT_EQ(net_open_game_protocol(), net_game_protocol());
    EXPECT_EQ(capability_keys(), c.star ? std::vector<std::string>({"Gameworld", "Gatherable", "Speex", "Star"})
                                        : std::vector<std::string>({"Gameworld", "Gatherable", "Ring", "Speex"}));
    // An unknown preference falls back silently: the log of this round must not mention a
    // protocol.
    EXPECT_EQ(log.body().find("protocol"), std::string::npos) << log.body();
    net_leave_network();
  }
}

TEST_F(NetworkStateTest, LeavingAndEnteringAgainKeepsTheSharedInflater)
{
  ASSERT_TRUE(net_enter_network());
  MessageInflater* inflater = net_message_inflater();
  ASSERT_NE(inflater, nullptr);
  net_leave_network();
  ASSERT_TRUE(net_enter_network());
  // The inflater outlives the network session, so the same pointer must come back, while the
  // protocol is opened a second time.
  EXPECT_EQ(net_message_inflater(), inflater);
  EXPECT_EQ(protocol.calls, std::vector<std::string>({"open", "close_timers", "release", "open"}));
}

TEST_F(NetworkStateTest, LeavingOutsideTheNetworkTouchesNoProtocolAndNoSocket)
{
  // Leaving when not entered must do nothing. The fixture depends on it, because its teardown
  // leaves again after tests that already left or never got in.
  net_leave_network();
  EXPECT_TRUE(protocol.calls.empty());
  EXPECT_EQ(netState.load(), netUninitialized);
}

TEST_F(NetworkStateTest, EnteringTwiceIsAFatalCheck)
{
  ASSERT_TRUE(net_enter_network());
  // The check dies in a child process; this process stays entered and the teardown leaves as
  // usual.
  EXPECT_DEATH(net_enter_network(), "Assertion failed: netState==netUninitialized");
}

TEST_F(NetworkStateTest, ASocketThatCannotOpenIsToldAndLeavesTheNetwork)
{
  // Takes the game port first so that opening the socket must fail; without the occupant the test
  // would prove nothing.
  const int occupant = occupy_udp_port(port);
  ASSERT_GE(occupant, 0);
  LogCapture log;
  // The count runs on across tests, so the check is that it grew by exactly one.
  const uint32 alerts = alerts_shown();
  EXPECT_FALSE(net_enter_network());
  close(occupant);
  EXPECT_EQ(alerts_shown(), alerts + 1);
  EXPECT_NE(log.body().find("unable to open socket"), std::string::npos);
  // The protocol was never opened, so it is never stopped or released.
  EXPECT_TRUE(protocol.calls.empty());
  EXPECT_EQ(netState.load(), netUninitialized);
  EXPECT_EQ(topology, nullptr);
}

TEST_F(NetworkStateTest, AProtocolThatCannotOpenIsToldAndNeverCalledAgain)
{
  protocol.open_answer = false;
  const uint32 alerts = alerts_shown();
  EXPECT_FALSE(net_enter_network());
  EXPECT_EQ(alerts_shown(), alerts + 1);
  // After the refusal neither close_timers nor release may follow, since the protocol never
  // opened.
  EXPECT_EQ(protocol.calls, std::vector<std::string>({"open"}));
  EXPECT_EQ(netState.load(), netUninitialized);
  EXPECT_EQ(topology, nullptr);
  // The socket is opened before the protocol is asked, so this failure has to close it again.
  EXPECT_TRUE(udp_port_is_free(port));
}

TEST_F(NetworkStateTest, BuildTopologyMakesTheLocalPlayerTheOnlyMember)
{
  ASSERT_TRUE(net_enter_network());
  // Stale values from an earlier game: build_topology must reset both to 0, the gatherer's slot
  // and identifier.
  localPlayerIndex = 5;
  localPlayerIdentifier = 5;
  const player_info me = named_player("Teodor", 3, 4);
  const game_info game = a_game();
  build_topology(&game, int16(sizeof(game)), &me, int16(sizeof(me)));

  EXPECT_EQ(localPlayerIndex, 0);
  EXPECT_EQ(localPlayerIdentifier, 0);
  EXPECT_EQ(topology->player_count, 1);
  // The gatherer took identifier 0, so the next player to join gets 1.
  EXPECT_EQ(topology->next_identifier, 1);
  const TopologyPlayerRecord& gatherer = topology->players[0];
  EXPECT_EQ(gatherer.identifier, 0);
  EXPECT_EQ(gatherer.stream_id, 0);
  EXPECT_EQ(gatherer.net_dead, 0);
  // 127.0.0.1 and 4226 in network byte order.
  const uint8* host = reinterpret_cast<const uint8*>(&gatherer.tcp_address.host);
  // Read as bytes because the field is in network order: 0x10 and 0x82 are 16 * 256 + 130 = 4226
  // whatever the byte order of the machine.
  const uint8* port_bytes = reinterpret_cast<const uint8*>(&gatherer.tcp_address.port);
  EXPECT_EQ(std::vector<uint8>(host, host + 4), std::vector<uint8>({0x7F, 0x00, 0x00, 0x01}));
  EXPECT_EQ(std::vector<uint8>(port_bytes, port_bytes + 2), std::vector<uint8>({0x10, 0x82}));
  EXPECT_EQ(gatherer.udp_address.host, gatherer.tcp_address.host);
  EXPECT_EQ(gatherer.udp_address.port, gatherer.tcp_address.port);
  EXPECT_EQ(std::memcmp(&gatherer.player_data, &me, sizeof(me)), 0);
  EXPECT_EQ(std::memcmp(&topology->game_data, &game, sizeof(game)), 0);
  // net_get_game_data refuses netDown, the state that entering leaves, so the test moves to
  // netGathering for this one call and back before the teardown.
  netState.store(netGathering);
  EXPECT_STREQ(net_get_game_data()->level_name, "Cistern Gate");
  netState.store(netDown);
}

TEST_F(NetworkStateTest, BuildTopologyRefusesDataPastItsBounds)
{
  ASSERT_TRUE(net_enter_network());
  uint8 bytes[300] = {};
  // The maximum itself is already too long: the bound is exclusive.
  EXPECT_DEATH(build_topology(bytes, 10, bytes, MAXIMUM_PLAYER_DATA_SIZE),
               "Assertion failed: player_data_size>=0&&player_data_size<MAXIMUM_PLAYER_DATA_SIZE");
  // Sizes are signed, so a negative one has to be caught by the lower bound.
  EXPECT_DEATH(build_topology(bytes, 10, bytes, -1), "Assertion failed: player_data_size>=0");
  EXPECT_DEATH(build_topology(bytes, MAXIMUM_GAME_DATA_SIZE, bytes, 10),
               "Assertion failed: game_data_size>=0&&game_data_size<MAXIMUM_GAME_DATA_SIZE");
  // Within the bounds but longer than the records: never copied past them.
  EXPECT_DEATH(build_topology(bytes, 10, bytes, int16(sizeof(player_info) + 1)), "Assertion failed");
  EXPECT_DEATH(build_topology(bytes, int16(sizeof(game_info) + 1), bytes, 10), "Assertion failed");
}

TEST_F(NetworkStateTest, TheLocalPlayerIsFoundByItsIdentifier)
{
  ASSERT_TRUE(net_enter_network());
  const player_info me = named_player("Ilse", 1, 1);
  build_topology(nullptr, 0, &me, int16(sizeof(me)));
  // The identifiers are now 0, 4 and 2. They need not ascend, so the local player has to be
  // searched for by identifier.
  topology->player_count = 3;
  topology->players[1].identifier = 4;
  topology->players[2].identifier = 2;

  localPlayerIdentifier = 2;
  find_local_player_index();
  EXPECT_EQ(localPlayerIndex, 2);
  EXPECT_TRUE(local_player_index_is_valid());

  // A machine the topology no longer holds: the index is the player count,
  // which names no player, and the log says so with its one 0xD5 byte.
  LogCapture log;
  localPlayerIdentifier = 7;
  find_local_player_index();
  EXPECT_EQ(localPlayerIndex, 3);
  EXPECT_FALSE(local_player_index_is_valid());
  char expected[64];
  // The escape ends at the t, which is no hexadecimal digit, so \xD5 is a single byte. The pointer
  // is formatted as the log does it, which ties the message to this topology.
  std::snprintf(expected, sizeof(expected), "couldn\xD5t find my identifier: %p", static_cast<void*>(topology));
  EXPECT_NE(log.body().find(expected), std::string::npos) << log.body();
}

TEST_F(NetworkStateTest, TheAccessorsCheckTheStateAndTheIndex)
{
  // Nothing is entered yet, so the state is netUninitialized. Each death check runs in a child
  // process and leaves the state here as it was.
  EXPECT_DEATH(net_get_game_data(),
               "Assertion failed: netState!=netUninitialized&&netState!=netDown&&netState!=netJoining");
  EXPECT_DEATH(net_get_player_data(0), "Assertion failed: netState!=netUninitialized &&netState!=netJoining");
  ASSERT_TRUE(net_enter_network());
  const player_info me = named_player("Ilse", 1, 1);
  build_topology(nullptr, 0, &me, int16(sizeof(me)));
  // Between levels the players are known, the game is not.
  EXPECT_EQ(net_get_player_data(0)->name[0], 4);
  EXPECT_DEATH(net_get_game_data(), "netState!=netDown");
  EXPECT_DEATH(net_get_player_identifier(0), "netState!=netDown");

  netState.store(netGathering);
  topology->player_count = 2;
  topology->players[1].identifier = 6;
  EXPECT_EQ(net_get_player_identifier(1), 6);
  // With two players only 0 and 1 are valid: -1 is below the range, 2 is the count itself and 8
  // lies well past it.
  for (int16 index : {int16(-1), int16(2), int16(8)}) {
    EXPECT_DEATH(net_get_player_identifier(index),
                 "Assertion failed: player_index>=0&&player_index<topology->player_count")
        << index;
    EXPECT_DEATH(net_get_player_data(index), "Assertion failed: player_index>=0&&player_index<topology->player_count")
        << index;
  }
  EXPECT_EQ(NetGetNumberOfPlayers(), 2);
  EXPECT_EQ(net_get_local_player_index(), 0);
  netState.store(netJoining);
  EXPECT_DEATH(net_get_player_data(0), "netState!=netJoining");
  EXPECT_DEATH(NetGetNumberOfPlayers(), "Assertion failed: netState!=netUninitialized &&netState!=netJoining");
  EXPECT_DEATH(net_get_local_player_index(),
               "Assertion failed: netState!=netUninitialized&&netState!=netDown&&netState!=netJoining");
  // In netDown the accessors part ways: the player count is still answered, the local index is
  // refused.
  netState.store(netDown);
  EXPECT_EQ(NetGetNumberOfPlayers(), 2);
  EXPECT_DEATH(net_get_local_player_index(), "netState!=netDown");
}

TEST_F(NetworkStateTest, TheWorldsTableAsksTheTopologyWhileTheNetworkIsEntered)
{
  // The table is fetched once, before entering, and used in and out of the network, so its
  // functions must look at the current state on each call.
  const world_services& table = presentation_world_services();
  ASSERT_TRUE(net_enter_network());
  build_topology(nullptr, 0, nullptr, 0);
  netState.store(netGathering);
  topology->player_count = 3;
  topology->players[1].identifier = 3;
  topology->players[2].identifier = 8;
  // Identifier 8 sits in slot 2, so the table must answer index 2.
  localPlayerIdentifier = 8;
  find_local_player_index();
  EXPECT_EQ(table.NetGetNumberOfPlayers(), 3);
  EXPECT_EQ(table.net_get_local_player_index(), 2);
  netState.store(netDown);
  net_leave_network();
  // Outside the network the table answers for a game of one, player 0, where there is no topology
  // to ask.
  EXPECT_EQ(table.NetGetNumberOfPlayers(), 1);
  EXPECT_EQ(table.net_get_local_player_index(), 0);
}

TEST(NetworkPermissions, OnePlayerMayDoAllElseTheCheatFlagsSay)
{
  dynamic_data* const kept_world = dynamic_world;
  // With no world at all everything is permitted, so the three functions must test the pointer
  // before reading through it.
  dynamic_world = nullptr;
  EXPECT_TRUE(net_allows_crosshair());
  EXPECT_TRUE(net_allows_zoom());
  EXPECT_TRUE(net_allows_chase_cam());
  dynamic_data world = {};
  dynamic_world = &world;
  // A count of 0 or 1 permits everything whatever the flags. From two players on each flag grants
  // only its own view: 0xFFF8 sets every bit but the lowest three and grants nothing, 7 sets just
  // those three and grants all.
  struct row {
    int16 players;
    int16 flags;
    bool crosshair, zoom, chase_cam;
  } rows[] = {
      {1, 0, true, true, true},
      {0, 0, true, true, true},
      {2, 0, false, false, false},
      {2, _allow_crosshair, true, false, false},
      {4, _allow_zoom, false, true, false},
      {8, _allow_behindview, false, false, true},
      {3, int16(0xFFF8), false, false, false},
      {2, 7, true, true, true},
  };
  for (const row& r : rows) {
    dynamic_world->player_count = r.players;
    dynamic_world->game_information.cheat_flags = r.flags;
    EXPECT_EQ(net_allows_crosshair(), r.crosshair) << r.players << " " << r.flags;
    EXPECT_EQ(net_allows_zoom(), r.zoom) << r.players << " " << r.flags;
    EXPECT_EQ(net_allows_chase_cam(), r.chase_cam) << r.players << " " << r.flags;
  }
  // The world above is a local variable, so the pointer must be restored before it goes out of
  // scope.
  dynamic_world = kept_world;
}

} // namespace
