// The level data of a network game: the joiner takes the set the gatherer
// sends (physics, map, network script, the end of data) over loopback TCP
// and enters the level from it, refusing damaged data with a clear failure;
// the gatherer sends every live joiner its set, skips the clients it no
// longer has, and plays the level from the same bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game_wad.h"
#include "import_definitions.h"
#include "join_fixture.h"
#include "level_fixtures.h"
#include "log_capture.h"
#include "map.h"
#include "network_private.h"
#include "progress_watch.h"
#include "standin_records.h"
#include "wad.h"
#include "wad_fixtures.h"
#include "world.h"

namespace {

byte_list bytes_of(const BigChunkOfDataMessage& chunk) { return byte_list(chunk.buffer(), chunk.buffer() + chunk.length()); }

// A joiner's end of one of the gatherer's clients.
struct ClientPair {
  std::unique_ptr<CommunicationsChannel> joiner_end;
};

// What one joiner's end received, as "type:hex" lines, until the end of data
// or a closed channel.
std::vector<std::string> received_set(CommunicationsChannel& channel)
{
  std::vector<std::string> set;
  for (;;) {
    std::unique_ptr<Message> message;
    poll_until([&] { channel.pump(); }, [&] { return channel.is_message_available() || !channel.isConnected(); });
    message.reset(channel.receive_message(0, 0));
    if (!message)
      return set;
    std::string line = std::to_string(message->type());
    if (auto* chunk = dynamic_cast<BigChunkOfDataMessage*>(message.get()))
      line += ":" + hex_of(bytes_of(*chunk));
    set.push_back(line);
    if (message->type() == kEND_GAME_DATA_MESSAGE)
      return set;
  }
}

// A listener for the gatherer's client channels, on a port nobody else took.
std::unique_ptr<CommunicationsChannelListener> client_listener(uint16& port)
{
  std::unique_ptr<CommunicationsChannelListener> listener;
  for (int attempt = 0; attempt < 20 && !(listener && listener->isListening()); ++attempt) {
    port = unused_loopback_port();
    listener.reset(new CommunicationsChannelListener(port));
  }
  return listener;
}

class LevelDataTest : public JoinTest {
protected:
  void SetUp() override
  {
    JoinTest::SetUp();
    build_trig_tables();
    allocate_world_records();
    reset_world_for_new_game();
    reset_level_loader_state();
    unset_map_file();
    game_error_clear();
    clear_interface_and_screen_records();
    // The fixture levels are not made with the map tools; the warning of
    // that is not the level data's.
    kept_map_warning = environment_prefs->non_vantro_warning;
    environment_prefs->non_vantro_warning = false;
  }
  void TearDown() override
  {
    client_map.clear();
    client_end.reset();
    net_set_use_netscript(false);
    net_set_netscript(nullptr, 0);
    unset_map_file();
    game_error_clear();
    environment_prefs->non_vantro_warning = kept_map_warning;
    JoinTest::TearDown();
  }

  bool kept_map_warning = true;

  // The gatherer alone in a new topology, and a listener for its clients'
  // channels.
  uint16 client_port = 0;
  std::unique_ptr<CommunicationsChannelListener> client_end;
  void gather_alone()
  {
    client_end = client_listener(client_port);
    ASSERT_TRUE(client_end && client_end->isListening());
    game_info game = {};
    const player_info me = named_player("Gus", 0, 0);
    build_topology(&game, sizeof(game), &me, sizeof(me));
  }

  // Joined and started: the joiner is player 1, waiting for the level.
  void join_and_start()
  {
    std::unique_ptr<Message> accept = join_as(5);
    ASSERT_NE(dynamic_cast<AcceptJoinMessage*>(accept.get()), nullptr);
    send_topology(TOPOLOGY_TAG_START_GAME, {*dynamic_cast<AcceptJoinMessage*>(accept.get())->player()});
    ASSERT_EQ(poll_past(netWaiting), netStarting);
    ASSERT_EQ(localPlayerIndex, 1);
  }

  // A map file of two levels, current; the flat form of its level 1.
  byte_list current_map_file(wadfx::scratch_dir& dir)
  {
    const std::string path = dir.file("Map");
    std::string why;
    EXPECT_TRUE(write_map_file(path, {three_room_level(), single_room_level()}, 4, SOLENARI_TWO_DATA_VERSION, &why))
        << why;
    FileSpecifier file(path);
    select_map_file(file);
    uint8* flat = wad_to_flat_data(file, false, 1);
    EXPECT_NE(flat, nullptr);
    if (!flat)
      return {};
    byte_list bytes(flat, flat + flat_wad_data_length(flat));
    free(flat);
    return bytes;
  }

  // The gatherer's client of the stream id, connected to the pair's joiner
  // end.
  void add_client(int16 stream_id, ClientPair& pair, CommunicationsChannelListener& listener, uint16 listener_port)
  {
    CommunicationsChannel* gatherer_end = new CommunicationsChannel;
    client_map[stream_id].reset(new Client(gatherer_end, stream_id));
    IPaddress address;
    address.host = SDL_SwapBE32(0x7F000001);
    address.port = SDL_SwapBE16(listener_port);
    gatherer_end->connect(address);
    ASSERT_TRUE(gatherer_end->isConnected());
    poll_until([&] { pair.joiner_end.reset(listener.accept_connection()); }, [&] { return pair.joiner_end != nullptr; });
    ASSERT_NE(pair.joiner_end, nullptr);
    pair.joiner_end->set_message_inflater(&gatherer->inflater);
  }
};

bool has_local_physics()
{
  int32 length = 0;
  uint8* physics = flat_physics_data(length);
  free(physics);
  return physics != nullptr;
}

} // namespace

TEST_F(LevelDataTest, TheJoinerTakesTheSetAtItsEnd)
{
  join_and_start();
  progress_watch watch;
  gatherer->send(PhysicsMessage(reinterpret_cast<const uint8*>("phys"), 4));
  gatherer->send(MapMessage(reinterpret_cast<const uint8*>("old map"), 7));
  gatherer->send(MapMessage(reinterpret_cast<const uint8*>("new map"), 7)); // replaces the older
  gatherer->send(LuaMessage(reinterpret_cast<const uint8*>("script"), 6));
  gatherer->send(EndGameDataMessage());

  // A resumed game's wait: the physics stay stored, unloaded.
  int32 length = -1;
  uint8* data = net_await_game_data(false, &length);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size_t(length)), "new map");
  free(data);
  EXPECT_TRUE(net_uses_netscript());
  EXPECT_EQ(watch.messages(), std::vector<std::string>({"Waiting for server to send map."}));
  EXPECT_EQ(watch.dialogs_seen(), 1);
  EXPECT_FALSE(watch.dialog_open());
  EXPECT_TRUE(seen_alerts().empty());

  // The next set without a script clears the flag; the stored physics are
  // loaded now, and being no physics they are refused: no level is entered.
  gatherer->send(MapMessage(reinterpret_cast<const uint8*>("map"), 3));
  gatherer->send(EndGameDataMessage());
  netState = netDown; // between levels
  data = net_await_game_data(true, &length);
  EXPECT_EQ(data, nullptr);
  EXPECT_FALSE(net_uses_netscript());
  EXPECT_TRUE(seen_alerts().empty());

  // An empty map leaves no buffer.
  gatherer->send(MapMessage());
  gatherer->send(EndGameDataMessage());
  EXPECT_EQ(net_await_game_data(true, &length), nullptr);
  EXPECT_EQ(length, 0);
}

// A joiner enters the level the gatherer read from its map file, and only
// that: damaged data from a peer is refused with a clear failure.
TEST_F(LevelDataTest, TheJoinerEntersTheLevelSentAndRefusesDamagedOnes)
{
  wadfx::scratch_dir dir;
  const byte_list level = current_map_file(dir);
  ASSERT_FALSE(level.empty());
  unset_map_file(); // the joiner reads nothing of its own
  join_and_start();

  gatherer->send(MapMessage(level.data(), uint32(level.size())));
  gatherer->send(EndGameDataMessage());
  ASSERT_TRUE(net_load_next_level(1));
  EXPECT_EQ(dynamic_world->polygon_count, 1); // the single room
  EXPECT_TRUE(seen_alerts().empty());

  struct damaged_case {
    const char* what;
    byte_list physics;
    byte_list map;
  } cases[] = {
      {"a map cut short", {}, byte_list(level.begin(), level.begin() + level.size() / 2)},
      {"a map of one byte", {}, {0x01}},
      {"a map of noise", {}, byte_list(3000, 0xEE)},
      {"a map whose length field lies", {}, [&] {
         byte_list lying = level;
         for (size_t i = 0; i < 4 && i < lying.size(); ++i)
           lying[i] = 0x7F;
         return lying;
       }()},
      {"physics of noise", byte_list(500, 0x5A), level},
      {"physics cut to a header", byte_list(level.begin(), level.begin() + 40), level},
  };
  for (const damaged_case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_alerts();
    netState = netDown;
    if (!c.physics.empty())
      gatherer->send(PhysicsMessage(c.physics.data(), uint32(c.physics.size())));
    gatherer->send(MapMessage(c.map.data(), uint32(c.map.size())));
    gatherer->send(EndGameDataMessage());
    EXPECT_FALSE(net_load_next_level(1));
    if (!c.physics.empty()) {
      ASSERT_EQ(seen_alerts().size(), 1u);
      EXPECT_EQ(seen_alerts()[0], "An error occurred receiving the map from the server. Game over. (error 0)");
    }
    game_error_clear();
  }
}

TEST_F(LevelDataTest, DataOutsideTheStartOrBetweenLevelsIsDropped)
{
  LogCapture log;
  std::unique_ptr<Message> accept = join_as(5);
  ASSERT_NE(accept, nullptr);
  gatherer->send(MapMessage(reinterpret_cast<const uint8*>("early"), 5));
  gatherer->send(PhysicsMessage(reinterpret_cast<const uint8*>("early"), 5));
  gatherer->send(LuaMessage(reinterpret_cast<const uint8*>("early"), 5));
  send_topology(TOPOLOGY_TAG_START_GAME, {*dynamic_cast<AcceptJoinMessage*>(accept.get())->player()});
  EXPECT_EQ(poll_past(netWaiting), netStarting);
  const std::string body = log.body();
  EXPECT_NE(body.find("unexpected map message received (netState is 4)"), std::string::npos);
  EXPECT_NE(body.find("unexpected physics message received (netState is 4)"), std::string::npos);
  EXPECT_NE(body.find("unexpected lua message received (netState is 4)"), std::string::npos);

  gatherer->send(EndGameDataMessage());
  int32 length = -1;
  EXPECT_EQ(net_await_game_data(false, &length), nullptr);
  EXPECT_FALSE(net_uses_netscript());
  EXPECT_TRUE(seen_alerts().empty());
}

TEST_F(LevelDataTest, AWaitWithoutTheEndFailsAndForgetsWhatCame)
{
  join_and_start();
  gatherer->send(MapMessage(reinterpret_cast<const uint8*>("part"), 4));
  FakeMachineClock clock(200000);
  {
    ClockInstalled installed(&clock);
    int32 length = -1;
    EXPECT_EQ(net_await_game_data(false, &length), nullptr);
  }
  ASSERT_EQ(seen_alerts().size(), 1u);
  EXPECT_EQ(seen_alerts()[0], "The map was not received in its entirety, so the game has been canceled. (error 1)");

  // What came before the failure is gone: the next set is taken whole.
  gatherer->send(EndGameDataMessage());
  int32 length = -1;
  EXPECT_EQ(net_await_game_data(false, &length), nullptr);

  // A lost connection ends the wait at once.
  clear_alerts();
  gatherer->channel.reset();
  EXPECT_FALSE(net_load_next_level(1));
  ASSERT_EQ(seen_alerts().size(), 2u);
  EXPECT_EQ(seen_alerts()[0], "The map was not received in its entirety, so the game has been canceled. (error 1)");
  EXPECT_EQ(seen_alerts()[1], "An error occurred receiving the map from the server. Game over. (error 0)");
}

TEST_F(LevelDataTest, TheGathererSendsEveryLiveJoinerItsSet)
{
  progress_watch watch;
  // The gatherer and five more: live, gone, without an identifier, dropped
  // from the table of clients, live.
  ASSERT_NO_FATAL_FAILURE(gather_alone());
  CommunicationsChannelListener& listener = *client_end;
  struct player_case {
    int16 identifier;
    int16 stream_id;
    uint8 net_dead;
    bool has_client;
  } players[] = {{1, 1, 0, true}, {2, 2, 1, true}, {-1, 3, 0, true}, {4, 4, 0, false}, {5, 5, 0, true}};
  ClientPair pairs[5];
  for (int i = 0; i < 5; ++i) {
    TopologyPlayerRecord& player = topology->players[1 + i];
    player.identifier = players[i].identifier;
    player.stream_id = players[i].stream_id;
    player.net_dead = players[i].net_dead;
    player.player_data = named_player("J", 1, 1);
    if (players[i].has_client)
      add_client(players[i].stream_id, pairs[i], listener, client_port);
  }
  topology->player_count = 6;
  net_set_netscript(new uint8[2]{'n', 's'}, 2);
  net_set_use_netscript(true);

  const byte_list level = {1, 2, 3, 4, 5};
  EXPECT_FALSE(send_level_data(level.data(), int32(level.size()), false));
  const std::vector<std::string> expected = {"706:0102030405", "708:6e73", "711"};
  EXPECT_EQ(received_set(*pairs[0].joiner_end), expected);
  EXPECT_EQ(received_set(*pairs[4].joiner_end), expected);
  for (int i : {1, 2}) {
    pairs[i].joiner_end->pump();
    EXPECT_FALSE(pairs[i].joiner_end->is_message_available()) << i;
  }
  // Every client still there is in the game now, those that got nothing too.
  for (int16 stream_id : {1, 2, 3, 5}) {
    ASSERT_NE(client_for_stream(stream_id), nullptr);
    EXPECT_EQ(client_for_stream(stream_id)->state, Client::_ingame) << stream_id;
  }
  // Several joiners: the plural texts, each joiner's environment and map.
  const std::string environment = "Sending environment information to the other players.";
  const std::string map = "Sending map to remote players.";
  EXPECT_EQ(watch.messages(), std::vector<std::string>({environment, map, environment, map}));
  EXPECT_EQ(watch.dialogs_seen(), 1);
  EXPECT_FALSE(watch.dialog_open());

  // One joiner: the singular texts; the physics go first when there are any.
  watch.clear();
  topology->player_count = 2;
  net_set_use_netscript(false);
  EXPECT_FALSE(send_level_data(level.data(), int32(level.size()), true));
  const std::vector<std::string> set = received_set(*pairs[0].joiner_end);
  if (has_local_physics()) {
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(set[0].substr(0, 4), "707:");
    EXPECT_EQ(set[1], "706:0102030405");
  } else {
    EXPECT_EQ(set, std::vector<std::string>({"706:0102030405", "711"}));
  }
  EXPECT_EQ(watch.messages(), std::vector<std::string>({"Sending environment information to the other player.",
                                                         "Sending map to remote player."}));
  EXPECT_FALSE(watch.dialog_open());
  EXPECT_TRUE(seen_alerts().empty());
}

TEST_F(LevelDataTest, TheGathererPlaysTheLevelItSent)
{
  ASSERT_NO_FATAL_FAILURE(gather_alone());
  CommunicationsChannelListener& listener = *client_end;
  topology->players[1].identifier = 1;
  topology->players[1].stream_id = 1;
  topology->player_count = 2;
  ClientPair pair;
  add_client(1, pair, listener, client_port);

  // Without a map file nothing is read, sent or entered, and nothing stops.
  EXPECT_FALSE(net_load_next_level(1));
  pair.joiner_end->pump();
  EXPECT_FALSE(pair.joiner_end->is_message_available());
  game_error_clear();

  wadfx::scratch_dir dir;
  const byte_list level = current_map_file(dir);
  ASSERT_FALSE(level.empty());
  ASSERT_TRUE(net_load_next_level(1));
  EXPECT_EQ(dynamic_world->polygon_count, 1);
  const std::vector<std::string> set = received_set(*pair.joiner_end);
  ASSERT_GE(set.size(), 2u);
  EXPECT_EQ(set[set.size() - 2], "706:" + hex_of(level));
  EXPECT_EQ(set.back(), "711");
}
