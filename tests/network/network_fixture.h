// The network layer in tests: a game protocol that records what the network
// asks of it, and a fixture that enters the network on ports of the test's
// own with that protocol and leaves it afterwards.
#ifndef CORVANE_TEST_NETWORK_FIXTURE_H
#define CORVANE_TEST_NETWORK_FIXTURE_H

#include <gtest/gtest.h>

#include <SDL/SDL_net.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "idle_protocol.h"
#include "loopback_peer.h"
#include "mytm.h"
#include "network_private.h"
#include "preference_records.h"

// Gives the player in the preferences the name (a Pascal string there).
inline void name_player(const char* name)
{
  player_prefs->name[0] = uint8(std::strlen(name));
  std::memcpy(player_prefs->name + 1, name, std::strlen(name));
}

// Records every call; answers what the test sets.
class RecordingProtocol : public NetworkGameProtocol {
public:
  std::vector<std::string> calls;
  std::atomic<int16>* state = nullptr;
  bool open_answer = true;
  bool start_answer = true;
  bool stop_answer = true;
  int32 time = 0;
  // start_game's arguments.
  TopologyRecord* started_topology = nullptr;
  int32 started_tick = -1;
  int16 started_local = -1;
  int16 started_server = -1;
  // stop_game's arguments.
  bool stopped_gracefully = false;
  int32 stopped_tick = -1;
  std::atomic<int> packets{0};

  bool open(std::atomic<int16>* net_state) override
  {
    calls.push_back("open");
    state = net_state;
    return open_answer;
  }
  void close_timers() override { calls.push_back("close_timers"); }
  void release() override { calls.push_back("release"); }
  void distribute_lossy(int16, const uint8*, int16, bool) override { calls.push_back("distribute_lossy"); }
  bool start_game(TopologyRecord* topology, int32 tick, int16 local, int16 server) override
  {
    calls.push_back("start_game");
    started_topology = topology;
    started_tick = tick;
    started_local = local;
    started_server = server;
    return start_answer;
  }
  bool stop_game(bool graceful, int32 tick) override
  {
    calls.push_back("stop_game");
    stopped_gracefully = graceful;
    stopped_tick = tick;
    return stop_answer;
  }
  int32 net_time() override { return time; }
  void handle_packet(DDPPacketBuffer*) override { ++packets; }
};

class NetworkTest : public testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_EQ(SDLNet_Init(), 0);
    mytm_initialize();
    kept_prefs = *network_prefs;
    network_prefs->game_protocol = _network_game_protocol_ring;
    port = unused_loopback_port();
    set_net_game_port(port);
    replace_game_protocols(&protocol);
  }
  void TearDown() override
  {
    net_leave_network();
    replace_game_protocols(nullptr);
    set_net_game_port(DEFAULT_GAME_PORT);
    *network_prefs = kept_prefs;
  }

  RecordingProtocol protocol;
  uint16 port = 0;
  network_preferences_data kept_prefs;
};

#endif
