// The join dialog over the real network layer: it joins a gatherer of the
// test's own by the address its preferences hold, over loopback TCP on a
// port of the test's own, is accepted, chats and starts. Sockets take the
// time they take, so the dialogs run on the real clock.
#include <gtest/gtest.h>

#include <SDL/SDL_net.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CommunicationsChannel.h"
#include "Message.h"
#include "../network/free_ports.h"
#include "../network/idle_protocol.h"
#include "dialog_driver.h"
#include "fake_machine_clock.h"
#include "mytm.h"
#include "network_dialogs_join.h"
#include "network_messages.h"
#include "network_private.h"
#include "preferences.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"

namespace {

// The gatherer's end, one step a pass of the join dialog: it accepts the
// joiner, greets it, admits it beside another player, says hello in the
// chat, and starts the game once the test has looked at the dialog.
class Gatherer {
public:
  explicit Gatherer(uint16 port) : listener(port) { teach_gathering_message_prototypes(&inflater); }

  void step()
  {
    if (!channel) {
      channel.reset(listener.accept_connection());
      if (!channel)
        return;
      channel->set_message_inflater(&inflater);
      send(HelloMessage(net_protocol_identification()));
      return;
    }
    channel->pump();
    std::unique_ptr<Message> message(channel->is_message_available() ? channel->receive_message(0, 0) : nullptr);
    if (dynamic_cast<JoinerInfoMessage*>(message.get())) {
      Capabilities theirs;
      theirs["Gameworld"] = 1;
      send(CapabilitiesMessage(&theirs));
    } else if (dynamic_cast<CapabilitiesMessage*>(message.get())) {
      send(JoinPlayerMessage(5));
    } else if (auto* accept = dynamic_cast<AcceptJoinMessage*>(message.get())) {
      joiner = *accept->player();
      send_topology(TOPOLOGY_TAG_PLAYER_ADDED);
      ClientChatInfo gus = {"Gus", 0, 0};
      send(ClientInfoMessage(0, &gus, ClientInfoMessage::kAdd));
      send(NetworkChatMessage("welcome, Joy", 0, NetworkChatMessage::kTargetClients, -1));
    }
    if (start_now && !started) {
      started = true;
      send_topology(TOPOLOGY_TAG_START_GAME);
    }
  }

  void send(const Message& message)
  {
    channel->enqueue_outgoing_message(message);
    channel->pump();
  }

  void send_topology(int16 tag)
  {
    TopologyRecord t = {};
    t.tag = tag;
    t.game_data.net_game_type = 2; // capture the flag
    t.players[0].identifier = 0;
    t.players[0].player_data = named_player("Gus", 0, 0);
    t.players[0].udp_address.port = SDL_SwapBE16(4226);
    t.players[1].identifier = 6;
    t.players[1].stream_id = 106;
    t.players[1].player_data = named_player("Ivy", 4, 4);
    t.players[2] = joiner;
    t.player_count = 3;
    t.next_identifier = 9;
    send(TopologyMessage(&t));
  }

  CommunicationsChannelListener listener;
  MessageInflater inflater;
  std::unique_ptr<CommunicationsChannel> channel;
  TopologyPlayerRecord joiner = {};
  bool start_now = false;
  bool started = false;
};

// The real join network, with the gatherer's step in every pass of the
// dialog; service location is left out.
class LoopbackNetwork : public JoinNetwork {
public:
  explicit LoopbackNetwork(Gatherer& gatherer) : gatherer(gatherer) {}
  void start_locating() override {}
  void stop_locating() override {}
  void pump() override
  {
    gatherer.step();
    if (on_pump)
      on_pump();
  }
  Gatherer& gatherer;
  std::function<void()> on_pump;
};

class JoinDialogLoopbackTest : public testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_EQ(SDLNet_Init(), 0);
    mytm_initialize();
    kept_network = *network_prefs;
    kept_player = *player_prefs;
    network_prefs->game_protocol = _network_game_protocol_ring;
    network_prefs->join_by_address = true;
    std::strcpy(network_prefs->join_address, "127.0.0.1");
    player_prefs->name[0] = 3;
    std::memcpy(player_prefs->name + 1, "Joy", 3);
    player_prefs->color = 2;
    player_prefs->team = 3;
    for (int attempt = 0; attempt < 20 && !(gatherer && gatherer->listener.isListening()); ++attempt) {
      set_net_game_port(free_loopback_port(SOCK_STREAM));
      gatherer.reset(new Gatherer(net_game_port()));
    }
    ASSERT_TRUE(gatherer && gatherer->listener.isListening());
    // The screen first: starting SDL restarts its clock, and the join's
    // first attempt is timed from entering the network.
    ASSERT_NO_FATAL_FAILURE(environment.reset(new dialogfx::dialog_environment()));
    install_function_clock(nullptr);
    replace_game_protocols(&protocol);
    ASSERT_TRUE(net_enter_network());
  }

  void TearDown() override
  {
    environment.reset();
    net_leave_network();
    replace_game_protocols(nullptr);
    set_net_game_port(DEFAULT_GAME_PORT);
    gatherer.reset();
    *network_prefs = kept_network;
    *player_prefs = kept_player;
  }

  IdleProtocol protocol;
  std::unique_ptr<Gatherer> gatherer;
  std::unique_ptr<dialogfx::dialog_environment> environment;
  network_preferences_data kept_network;
  player_preferences_data kept_player;
};

TEST_F(JoinDialogLoopbackTest, JoinsByTheAddressOfThePreferencesAndStartsWhenTheGathererDoes)
{
  LoopbackNetwork network(*gatherer);
  std::unique_ptr<JoinDialog> join = JoinDialog::create(&network);
  dialog* shown = nullptr;
  int page_when_accepted = -1;
  std::string message_when_accepted;
  bool players_shown = false;
  std::vector<std::string> chat_when_accepted;
  network.on_pump = [&] {
    if (gatherer->start_now || !join->is_accepted() || join->players_chat().get_lines().empty())
      return;
    page_when_accepted = shown->get_current_tab();
    message_when_accepted = join->message_widget->get_text();
    const std::vector<widget*>& widgets = shown->get_widgets();
    for (size_t i = 0; i < widgets.size(); ++i)
      if (widgets[i] == join->players_widget->wrapped_widget)
        players_shown = shown->widget_is_visible(i);
    chat_when_accepted = join->players_chat().get_lines();
    gatherer->start_now = true;
  };

  dialogfx::dialog_driver driver;
  driver.then([&](dialog& d) {
    shown = &d;
    EXPECT_EQ(join->target_widget->get_text(), "Joins 127.0.0.1");
    EXPECT_TRUE(join->join_widget->component->enabled);
    dialogfx::push_mouse_down(dialogfx::screen_x_of(d, *join->join_widget->component),
                              dialogfx::screen_y_of(d, *join->join_widget->component));
  });
  // Passes enough for loopback, each of them a pass of the dialog's loop;
  // the start closes the dialog long before they are used up.
  driver.idle(3000);
  driver.install();
  const int result = join->runJoin();

  EXPECT_EQ(result, 2);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->get_result(), 0);
  EXPECT_GT(driver.steps_left(), 0u);
  EXPECT_EQ(page_when_accepted, 1);
  EXPECT_TRUE(players_shown);
  EXPECT_EQ(message_when_accepted,
            "You have been accepted into a game of 'Capture the Flag'.  Now waiting for the server to add the "
            "remaining players...");
  EXPECT_EQ(chat_when_accepted, std::vector<std::string>{"Gus: welcome, Joy"});
  EXPECT_EQ(netState.load(), netStarting);
  ASSERT_NE(topology, nullptr);
  EXPECT_EQ(topology->player_count, 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(topology->players[2].player_data.name + 1),
                        topology->players[2].player_data.name[0]),
            "Joy");
  EXPECT_EQ(topology->players[2].player_data.desired_color, 2);
  EXPECT_EQ(topology->players[2].player_data.team, 3);
}

} // namespace
