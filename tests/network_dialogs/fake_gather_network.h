// The gather dialog's network layer and lobby client as a test scripts
// them: joiners that arrive, admissions, drops, chat and the callbacks the
// dialog installs.
#ifndef CORVANE_TESTS_FAKE_GATHER_NETWORK_H
#define CORVANE_TESTS_FAKE_GATHER_NETWORK_H

#include <deque>
#include <string>
#include <vector>

#include "csstrings.h"
#include "network_dialogs_gather.h"

// Plays the network layer and the lobby client for a gather dialog, recording what the dialog asks
// for and answering with values the test sets. A test queues joiners in arriving, which the dialog
// polls one at a time, and reads admissions, drops and chat lines from the vectors. The callback
// objects are kept as plain pointers that are not owned. Through them a test calls into the
// dialog, so accept and report need the dialog to have installed its gather callbacks.
inline prospective_joiner_info joiner(int16 stream, const char* name)
{
  prospective_joiner_info j = prospective_joiner_info();
  j.stream_id = stream;
  copy_string_to_pstring(name, j.name, MAX_NET_PLAYER_NAME_LENGTH - 1);
  return j;
}

// The network layer and lobby client as the test scripts them.
class FakeGatherNetwork : public GatherNetwork {
public:
  // Admitting a joiner leaves this unchanged; accept raises it, or the test sets it.
  int16 players = 1;
  std::deque<prospective_joiner_info> arriving;
  bool admit_result = true;
  bool lobby_connected = false;
  std::vector<int16> admitted, dropped;
  std::vector<std::string> chat_sent, lobby_sent;
  GatherCallbacks* gather = nullptr;
  ChatCallbacks* chat = nullptr;
  MetaserverClient::NotificationAdapter* adapter = nullptr;
  net_color_function colors = nullptr;
  int service_pumps = 0, lobby_pumps = 0, lobby_ends = 0;

  int16 number_of_players() override { return players; }
  void pump_service_location() override { ++service_pumps; }
  // Hands out one joiner a call in the order queued, and leaves the output untouched when none
  // waits.
  bool poll_new_joiner(prospective_joiner_info* joiner) override
  {
    if (arriving.empty())
      return false;
    *joiner = arriving.front();
    arriving.pop_front();
    return true;
  }
  // The colour function is kept even when the joiner is refused; the stream id only on success.
  bool admit_joiner(const prospective_joiner_info& joiner, net_color_function c) override
  {
    colors = c;
    if (admit_result)
      admitted.push_back(joiner.stream_id);
    return admit_result;
  }
  void drop_joiner(int16 stream_id) override { dropped.push_back(stream_id); }
  void set_gather_callbacks(GatherCallbacks* c) override { gather = c; }
  void set_chat_callbacks(ChatCallbacks* c) override { chat = c; }
  void send_chat(const std::string& line) override { chat_sent.push_back(line); }
  bool lobby_is_connected() override { return lobby_connected; }
  void pump_lobby() override { ++lobby_pumps; }
  void send_lobby_chat(const std::string& line) override { lobby_sent.push_back(line); }
  void set_lobby_adapter(MetaserverClient::NotificationAdapter* a) override { adapter = a; }
  void end_lobby() override { ++lobby_ends; }

  // The joiner's acceptance as the network layer reports it.
  void accept(int16 stream)
  {
    // Counted before the callback, so that a dialog asking for the number from within it sees the
    // new player.
    ++players;
    prospective_joiner_info p = prospective_joiner_info();
    p.stream_id = stream;
    gather->onJoinerAccepted(&p);
  }
  // The record has only its stream id set and lives just for the call.
  void report(void (GatherCallbacks::*operation)(prospective_joiner_info*), int16 stream)
  {
    prospective_joiner_info p = prospective_joiner_info();
    p.stream_id = stream;
    (gather->*operation)(&p);
  }
};

#endif
