// Joining in tests: the network entered on the test's own ports, a gatherer
// side that accepts the joiner over loopback TCP and sends and receives
// whole messages, the join driven to its waiting state, and the alerts read
// from standard error.
#ifndef CORVANE_TEST_JOIN_FIXTURE_H
#define CORVANE_TEST_JOIN_FIXTURE_H

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CommunicationsChannel.h"
#include "Message.h"
#include "csalerts.h"
#include "fake_machine_clock.h"
#include "network_fixture.h"
#include "network_messages.h"

// Without a screen the alerts go to standard error as "INFO: " lines; the
// tests read them from there.
inline std::vector<std::string> alerts;
inline bool capturing_alerts = false;

inline void capture_alerts()
{
  testing::internal::CaptureStderr();
  capturing_alerts = true;
}

inline void collect_alerts()
{
  if (!capturing_alerts)
    return;
  const std::string text = testing::internal::GetCapturedStderr();
  capturing_alerts = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.compare(0, 6, "INFO: ") == 0)
      alerts.push_back(line.substr(6));
    else if (!line.empty())
      fprintf(stderr, "%s\n", line.c_str());
    start = end + 1;
  }
  capture_alerts();
}

inline const std::vector<std::string>& seen_alerts()
{
  collect_alerts();
  return alerts;
}

inline void clear_alerts()
{
  collect_alerts();
  alerts.clear();
}

inline void stop_capturing_alerts()
{
  collect_alerts();
  if (capturing_alerts)
    testing::internal::GetCapturedStderr();
  capturing_alerts = false;
}

struct ChatRecorder : ChatCallbacks {
  void chat_line_received(const char* sender_name, const char* text) override
  {
    lines.push_back(std::string(sender_name) + ": " + text);
  }
  std::vector<std::string> lines;
};

// Installs a clock for the scope.
struct ClockInstalled {
  explicit ClockInstalled(machine_clock* clock) : kept(set_machine_clock(clock)) {}
  ~ClockInstalled() { set_machine_clock(kept); }
  machine_clock* kept;
};

inline std::string name_of(const unsigned char* pstring)
{
  return std::string(reinterpret_cast<const char*>(pstring + 1), pstring[0]);
}

// The gatherer's end: a listener on the test's port and the channel of the
// one joiner it accepts, which sends and receives whole messages.
class TestGatherer {
public:
  explicit TestGatherer(uint16 port) : listener(port) { teach_gathering_message_prototypes(&inflater); }

  bool listening() const { return listener.isListening(); }

  bool accept()
  {
    poll_until([&] { channel.reset(listener.accept_connection()); }, [&] { return channel != nullptr; });
    if (!channel || !channel->isConnected())
      return false;
    channel->set_message_inflater(&inflater);
    return true;
  }

  void send(const Message& message)
  {
    channel->enqueue_outgoing_message(message);
    channel->pump();
  }

  // The next message the joiner sent, while step runs the joiner; null when
  // none came.
  std::unique_ptr<Message> next(const std::function<void()>& step)
  {
    poll_until(
        [&] {
          step();
          channel->pump();
        },
        [&] { return channel->is_message_available() || !channel->isConnected(); });
    return std::unique_ptr<Message>(channel->receive_message(0, 0));
  }

  CommunicationsChannelListener listener;
  MessageInflater inflater;
  std::unique_ptr<CommunicationsChannel> channel;
};

class JoinTest : public NetworkTest {
protected:
  void SetUp() override
  {
    NetworkTest::SetUp();
    kept_player_prefs = *player_prefs;
    name_player("Joy");
    player_prefs->color = 2;
    player_prefs->team = 3;
    alerts.clear();
    capture_alerts();
    listen_as_gatherer();
    ASSERT_TRUE(gatherer && gatherer->listening());
    ASSERT_TRUE(net_enter_network());
  }
  void TearDown() override
  {
    net_set_chat_callbacks(nullptr);
    NetworkTest::TearDown();
    gatherer.reset();
    stop_capturing_alerts();
    *player_prefs = kept_player_prefs;
  }

  int16 poll() { return net_poll_join_state(); }
  // Sends what the joiner queued, outside the join's own polls.
  void connection_pump()
  {
    if (CommunicationsChannel* channel = net_connection_to_gatherer())
      channel->pump();
  }

  // Leaves and enters the network again, with a new gatherer on the port.
  void start_again()
  {
    net_leave_network();
    listen_as_gatherer();
    ASSERT_TRUE(gatherer && gatherer->listening());
    ASSERT_TRUE(net_enter_network());
  }

  // A gatherer on the game port, or, when another program took that port
  // meanwhile, on another one, which becomes the game port.  Outside the
  // network only.
  void listen_as_gatherer()
  {
    gatherer.reset();
    for (int attempt = 0; attempt < 20; ++attempt) {
      gatherer.reset(new TestGatherer(port));
      if (gatherer->listening())
        return;
      gatherer.reset();
      port = unused_loopback_port();
      set_net_game_port(port);
    }
  }

  // Polls the joiner until its status is no longer the one given.
  int16 poll_past(int16 status)
  {
    int16 result = status;
    poll_until([&] { result = poll(); }, [&] { return result != status; });
    return result;
  }

  // Connects, answers the hello and the capabilities, admits the joiner
  // under the identifier and returns its acceptance.
  std::unique_ptr<Message> join_as(int16 identifier)
  {
    const player_info me = named_player("Joy", 2, 3);
    EXPECT_TRUE(net_connect_to_gatherer(&me, sizeof(me), "127.0.0.1"));
    EXPECT_EQ(netState.load(), netConnecting);
    EXPECT_EQ(poll(), netJoining);
    EXPECT_EQ(netState.load(), netJoining);
    EXPECT_TRUE(gatherer->accept());
    gatherer->send(HelloMessage(net_protocol_identification()));
    std::unique_ptr<Message> info = gatherer->next([&] { EXPECT_EQ(poll(), netJoining); });
    EXPECT_NE(dynamic_cast<JoinerInfoMessage*>(info.get()), nullptr);
    Capabilities theirs;
    theirs["Gameworld"] = 1;
    gatherer->send(CapabilitiesMessage(&theirs));
    std::unique_ptr<Message> capabilities = gatherer->next([&] { EXPECT_EQ(poll(), netJoining); });
    EXPECT_NE(dynamic_cast<CapabilitiesMessage*>(capabilities.get()), nullptr);
    gatherer->send(JoinPlayerMessage(identifier));
    int16 status = netJoining;
    std::unique_ptr<Message> accept = gatherer->next([&] { status = poll(); });
    EXPECT_EQ(status, netWaiting);
    EXPECT_EQ(netState.load(), netWaiting);
    return accept;
  }

  // A topology of the gatherer (identifier 0) and the given players.
  TopologyRecord topology_with(int16 tag, const std::vector<TopologyPlayerRecord>& joiners)
  {
    TopologyRecord t = {};
    t.tag = tag;
    t.game_data.net_game_type = 2;
    t.game_data.level_number = 4;
    std::strcpy(t.game_data.level_name, "Lantern Reach");
    t.players[0].identifier = 0;
    t.players[0].player_data = named_player("Gus", 0, 0);
    t.players[0].udp_address.port = SDL_SwapBE16(4226);
    t.player_count = 1;
    for (const TopologyPlayerRecord& joiner : joiners)
      t.players[t.player_count++] = joiner;
    t.next_identifier = 9;
    return t;
  }

  void send_topology(int16 tag, const std::vector<TopologyPlayerRecord>& joiners)
  {
    const TopologyRecord t = topology_with(tag, joiners);
    gatherer->send(TopologyMessage(&t));
  }

  TopologyPlayerRecord other_player(int16 identifier, const char* name)
  {
    TopologyPlayerRecord p = {};
    p.identifier = identifier;
    p.stream_id = int16(identifier + 100);
    p.player_data = named_player(name, 4, 4);
    return p;
  }

  std::unique_ptr<TestGatherer> gatherer;
  player_preferences_data kept_player_prefs;
};

#endif
