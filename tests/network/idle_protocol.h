// Test stand-ins of the network's records: a game protocol that is opened
// and released and does nothing else, and a player built from a few fields.
#ifndef CORVANE_TEST_IDLE_PROTOCOL_H
#define CORVANE_TEST_IDLE_PROTOCOL_H

#include <atomic>
#include <cstring>

#include "network_private.h"

// No game is played: the protocol only has to open, as the test says.
class IdleProtocol : public NetworkGameProtocol {
public:
  bool open(std::atomic<int16>*) override { return open_answer; }
  void close_timers() override {}
  void release() override {}
  void distribute_lossy(int16, const uint8*, int16, bool) override {}
  bool start_game(TopologyRecord*, int32, int16, int16) override { return true; }
  bool stop_game(bool, int32) override { return true; }
  int32 net_time() override { return 0; }
  void handle_packet(DDPPacketBuffer*) override {}
  bool open_answer = true;
};

// A player of the given name (a Pascal string), colour and team.
inline player_info named_player(const char* name, int16 colour, int16 team)
{
  player_info player = {};
  player.name[0] = uint8(std::strlen(name));
  std::memcpy(player.name + 1, name, std::strlen(name));
  player.desired_color = colour;
  player.color = colour;
  player.team = team;
  return player;
}

#endif
