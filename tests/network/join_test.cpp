// Joining as a state machine: the join driven message by message from a
// gatherer side written in the test, over loopback TCP on a port of the
// test's own, through every join status, with the hostile topologies and the
// failures that end a join.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "join_fixture.h"
#include "log_capture.h"

// Drives the join one poll at a time against a TestGatherer run from the same test thread,
// checking the returned status, netState, the topology and the alerts after the steps that matter.
// Because both ends share the thread, an answer comes only if the joiner is polled while the
// gatherer waits, so gatherer->next takes a step that polls. The order is connect, poll, accept,
// hello, capabilities, admission, then topologies; join_as runs it up to netWaiting for tests that
// begin there. start_again gives a further join a new listener and a newly entered network, while
// alerts pile up until clear_alerts.
TEST_F(JoinTest, FollowsTheGathererFromHelloToTheStart)
{
  const player_info me = named_player("Joy", 2, 3);
  ASSERT_TRUE(net_connect_to_gatherer(&me, sizeof(me), "127.0.0.1"));
  // Before any gatherer has answered, the topology already holds one player, so later checks for a
  // count of 1 mean that no sent topology was taken.
  EXPECT_EQ(topology->player_count, 1);
  EXPECT_EQ(poll(), netJoining);
  ASSERT_TRUE(gatherer->accept());

  // The hello answered with the preferences' name, colour and team.
  gatherer->send(HelloMessage("Corvane Veilpass V1"));
  std::unique_ptr<Message> message = gatherer->next([&] { EXPECT_EQ(poll(), netJoining); });
  auto* info = dynamic_cast<JoinerInfoMessage*>(message.get());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(name_of(info->info()->name), "Joy");
  EXPECT_EQ(info->info()->color, 2);
  EXPECT_EQ(info->info()->team, 3);
  EXPECT_EQ(info->version(), "Corvane Veilpass V1");

  // The gatherer's capabilities answered with this machine's own.
  Capabilities theirs;
  theirs["Star"] = 1;
  gatherer->send(CapabilitiesMessage(&theirs));
  message = gatherer->next([&] { EXPECT_EQ(poll(), netJoining); });
  auto* capabilities = dynamic_cast<CapabilitiesMessage*>(message.get());
  ASSERT_NE(capabilities, nullptr);
  EXPECT_EQ(*capabilities->capabilities(), net_local_capabilities());

  // The admission accepted with the local record under the new identifier.
  gatherer->send(JoinPlayerMessage(5));
  // The step overwrites status at each poll, so after next returns it holds the answer of the last
  // poll made before the acceptance arrived. It starts as netJoining, so the check for netWaiting
  // fails if no poll moved the join on.
  int16 status = netJoining;
  message = gatherer->next([&] { status = poll(); });
  EXPECT_EQ(status, netWaiting);
  EXPECT_EQ(netState.load(), netWaiting);
  auto* accept = dynamic_cast<AcceptJoinMessage*>(message.get());
  ASSERT_NE(accept, nullptr);
  EXPECT_TRUE(accept->accepted());
  EXPECT_EQ(accept->player()->identifier, 5);
  EXPECT_EQ(name_of(accept->player()->player_data.name), "Joy");
  EXPECT_EQ(localPlayerIdentifier, 5);

  // Nothing new: the status is waiting.
  EXPECT_EQ(poll(), netWaiting);

  // Each topology change reaches the dialog as its own status, one a poll,
  // even when they arrive together.
  TopologyPlayerRecord mine = *accept->player();
  // The gatherer sends back the very record the joiner accepted with, since a topology without the
  // local identifier would end the join. topology_with puts the gatherer at index 0 and mine after
  // it, hence a count of 2 and a local index of 1.
  send_topology(TOPOLOGY_TAG_PLAYER_ADDED, {mine});
  // The change is told only by the value poll returns; netState stays netWaiting, so the join goes
  // on waiting for more topologies.
  EXPECT_EQ(poll_past(netWaiting), netPlayerAdded);
  EXPECT_EQ(netState.load(), netWaiting);
  EXPECT_EQ(topology->player_count, 2);
  EXPECT_EQ(localPlayerIndex, 1);
  EXPECT_STREQ(topology->game_data.level_name, "Lantern Reach");
  // The gatherer's addresses are the ones this machine sees; its UDP port stays.
  EXPECT_EQ(topology->players[0].tcp_address.host, SDL_SwapBE32(0x7F000001));
  // topology_with leaves the gatherer's TCP address zero and sets only UDP port 4226, so the host
  // and TCP port found here were filled in by the joiner from its own connection.
  EXPECT_EQ(SDL_SwapBE16(topology->players[0].tcp_address.port), port);
  EXPECT_EQ(topology->players[0].udp_address.host, SDL_SwapBE32(0x7F000001));
  EXPECT_EQ(SDL_SwapBE16(topology->players[0].udp_address.port), 4226);

  const TopologyPlayerRecord other = other_player(6, "Ivy");
  // Here the other player comes before mine, so the local index must move from 1 to 2, and back to
  // 1 once the drop leaves the gatherer and mine. All three are sent before the next poll: a
  // joiner that took them in one go would report only the last status.
  send_topology(TOPOLOGY_TAG_PLAYER_ADDED, {other, mine});
  send_topology(TOPOLOGY_TAG_PLAYER_CHANGED, {other, mine});
  send_topology(TOPOLOGY_TAG_PLAYER_DROPPED, {mine});
  EXPECT_EQ(poll_past(netWaiting), netPlayerAdded);
  EXPECT_EQ(localPlayerIndex, 2);
  EXPECT_EQ(poll_past(netWaiting), netPlayerChanged);
  EXPECT_EQ(poll_past(netWaiting), netPlayerDropped);
  EXPECT_EQ(localPlayerIndex, 1);
  EXPECT_EQ(netState.load(), netWaiting);

  // An unknown tag is logged and the status stays waiting.
  {
    LogCapture log;
    send_topology(42, {mine});
    // The statuses are thrown away and the wait is for the stored tag, which also shows that a
    // topology with an unknown tag is still taken over; only its tag has no status of its own.
    poll_until([&] { poll(); }, [&] { return topology->tag == 42; });
    EXPECT_EQ(poll(), netWaiting);
    EXPECT_NE(log.body().find("topology message received with unknown tag 42; ignoring"), std::string::npos);
  }

  send_topology(TOPOLOGY_TAG_START_GAME, {mine});
  // Unlike the player changes, a start moves netState as well as the returned status.
  EXPECT_EQ(poll_past(netWaiting), netStarting);
  EXPECT_EQ(netState.load(), netStarting);
  EXPECT_FALSE(net_resuming_game());
  EXPECT_TRUE(seen_alerts().empty());
}

TEST_F(JoinTest, ResumeAndCancelTopologiesEndTheWait)
{
  std::unique_ptr<Message> accept = join_as(3);
  ASSERT_NE(dynamic_cast<AcceptJoinMessage*>(accept.get()), nullptr);
  // The record is copied out of the message, because accept is given a new message by the second
  // join below.
  const TopologyPlayerRecord mine = *dynamic_cast<AcceptJoinMessage*>(accept.get())->player();
  send_topology(TOPOLOGY_TAG_RESUME_GAME, {mine});
  EXPECT_EQ(poll_past(netWaiting), netStartingResumeGame);
  EXPECT_EQ(netState.load(), netStarting);
  EXPECT_TRUE(net_resuming_game());
  // The resume topology has set this flag, so it is cleared by hand before the next join begins.
  net_set_resuming_game(false);

  // A new join after leaving, cancelled by the gatherer.
  start_again();
  accept = join_as(4);
  ASSERT_NE(dynamic_cast<AcceptJoinMessage*>(accept.get()), nullptr);
  const TopologyPlayerRecord again = *dynamic_cast<AcceptJoinMessage*>(accept.get())->player();
  send_topology(TOPOLOGY_TAG_CANCELLED, {again});
  EXPECT_EQ(poll_past(netWaiting), netCancelled);
  EXPECT_EQ(netState.load(), netCancelled);
  // seen_alerts adds newly captured lines to a list and returns the whole list, so the count and
  // the text can be read by separate calls without losing the alert.
  ASSERT_EQ(seen_alerts().size(), 1u);
  EXPECT_EQ(seen_alerts()[0], "Sorry, the gathering computer has cancelled the game (you should all gang up on him next "
                       "game). (error 0)");
  net_cancel_join();
}

// A topology the joiner cannot take ends the join with its error status,
// leaving its own topology as it was; so does one that no longer holds it.
TEST_F(JoinTest, HostileTopologiesEndTheJoin)
{
  // Each spoil changes one thing in a topology that is otherwise good, made of the gatherer at
  // index 0 and the joiner, admitted as 7, at index 1. Writing 8 into players[1].identifier
  // therefore leaves nobody with the local identifier, and copying that field to players[0] gives
  // two players the identifier 7.
  struct hostile_case {
    const char* what;
    void (*spoil)(TopologyRecord&);
  } cases[] = {
      {"nine players", [](TopologyRecord& t) { t.player_count = 9; }},
      {"no players", [](TopologyRecord& t) { t.player_count = 0; }},
      {"a count far past the players", [](TopologyRecord& t) { t.player_count = 30000; }},
      {"no gatherer", [](TopologyRecord& t) { t.players[0].identifier = 12; }},
      {"a shared identifier", [](TopologyRecord& t) { t.players[0].identifier = t.players[1].identifier; }},
      {"game type 9", [](TopologyRecord& t) { t.game_data.net_game_type = 9; }},
      {"a colour of 200", [](TopologyRecord& t) { t.players[1].player_data.color = 200; }},
      {"a team of -1", [](TopologyRecord& t) { t.players[0].player_data.team = -1; }},
      {"without the local player", [](TopologyRecord& t) { t.players[1].identifier = 8; }},
  };
  for (const hostile_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so that the count of 1 below belongs to this case alone and not to
    // the ones before it.
    clear_alerts();
    start_again();
    std::unique_ptr<Message> accept = join_as(7);
    ASSERT_NE(dynamic_cast<AcceptJoinMessage*>(accept.get()), nullptr);
    const TopologyPlayerRecord mine = *dynamic_cast<AcceptJoinMessage*>(accept.get())->player();
    TopologyRecord t = topology_with(TOPOLOGY_TAG_PLAYER_ADDED, {mine});
    c.spoil(t);
    // Sent directly, because send_topology would build a fresh, unspoiled record.
    gatherer->send(TopologyMessage(&t));
    EXPECT_EQ(poll_past(netWaiting), netJoinErrorOccurred);
    EXPECT_EQ(netState.load(), netJoinErrorOccurred);
    EXPECT_EQ(seen_alerts().size(), 1u);
    // The counts sent run from 0 to 30000; a value from 1 to 8 here shows that the bad count was
    // not taken over.
    EXPECT_TRUE(topology->player_count >= 1 && topology->player_count <= 8);
    // Later polls answer without touching a player.
    EXPECT_EQ(poll(), -1);
    net_cancel_join();
  }
}

TEST_F(JoinTest, AWrongHelloOrAnotherFirstMessageEndsTheJoin)
{
  // The three cases fail in different ways, by a wrong text, a wrong message type and a body that
  // does not decode, yet the joiner must report the same status and the same alert for each.
  struct first_case {
    const char* what;
    std::function<void(TestGatherer&)> send;
  } cases[] = {
      {"another version", [](TestGatherer& g) { g.send(HelloMessage("Corvane Veilpass V0")); }},
      {"a message no joiner takes first", [](TestGatherer& g) { g.send(ChangeColorsMessage(1, 1)); }},
      {"a hello cut short",
       [](TestGatherer& g) {
         // The identification without its zero byte stays raw.
         UninflatedMessage hello(kHELLO_MESSAGE, 7);
         std::memcpy(hello.buffer(), "Corvane", 7);
         g.send(hello);
       }},
  };
  for (const first_case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_alerts();
    start_again();
    const player_info me = named_player("Joy", 2, 3);
    ASSERT_TRUE(net_connect_to_gatherer(&me, sizeof(me), "127.0.0.1"));
    EXPECT_EQ(poll(), netJoining);
    ASSERT_TRUE(gatherer->accept());
    c.send(*gatherer);
    // poll_past is needed because the message may not have arrived at the first poll, which would
    // still answer netJoining.
    EXPECT_EQ(poll_past(netJoining), netJoinErrorOccurred);
    EXPECT_EQ(netState.load(), netJoinErrorOccurred);
    ASSERT_EQ(seen_alerts().size(), 1u);
    EXPECT_EQ(seen_alerts()[0],
              "An error occurred while trying to join a game (the gatherer is using an incompatible version). (error 0)");
    net_cancel_join();
  }
}

TEST_F(JoinTest, ALostConnectionEndsTheJoinWhileJoiningAndWaiting)
{
  const player_info me = named_player("Joy", 2, 3);
  ASSERT_TRUE(net_connect_to_gatherer(&me, sizeof(me), "127.0.0.1"));
  EXPECT_EQ(poll(), netJoining);
  ASSERT_TRUE(gatherer->accept());
  // Destroying the gatherer's channel closes its end of the connection. The listener stays open,
  // so what the joiner notices is the loss of this connection and not a missing gatherer.
  gatherer->channel.reset();
  EXPECT_EQ(poll_past(netJoining), netJoinErrorOccurred);
  ASSERT_EQ(seen_alerts().size(), 1u);
  EXPECT_EQ(seen_alerts()[0], "The connection to the gatherer was lost. (error 0)");

  clear_alerts();
  start_again();
  // This time the join runs through to netWaiting before the channel is dropped, so the loss is
  // met in the second of the two states.
  ASSERT_NE(join_as(2), nullptr);
  gatherer->channel.reset();
  EXPECT_EQ(poll_past(netWaiting), netJoinErrorOccurred);
  EXPECT_EQ(netState.load(), netJoinErrorOccurred);
  EXPECT_EQ(seen_alerts().size(), 1u);
}

TEST_F(JoinTest, ConnectsOnlyToAKnownTargetAndRetriesEveryFiveSeconds)
{
  // Declared outside both blocks because it must outlive each ClockInstalled, and because its time
  // carries on: the second block starts at 105000, where the first one ended.
  FakeMachineClock clock(100000);
  {
    ClockInstalled installed(&clock);
    // No host and no gatherer found: no attempt, the status stays connecting.
    net_retarget_join(nullptr);
    net_reset_join_state();
    const player_info me = named_player("Joy", 2, 3);
    // A null host is no error: the call succeeds and the join waits in netConnecting until
    // net_retarget_join names a gatherer.
    ASSERT_TRUE(net_connect_to_gatherer(&me, sizeof(me), nullptr));
    EXPECT_EQ(poll(), netConnecting);
    EXPECT_EQ(netState.load(), netConnecting);
    // The status alone could hide a failed attempt; a listener with nobody to accept shows that no
    // connection was made.
    std::unique_ptr<CommunicationsChannel> none(gatherer->listener.accept_connection());
    EXPECT_EQ(none, nullptr);

    // A gatherer found by service location: its host on the game port, tried
    // when the next attempt is due, 5000 ms after the last.
    IPaddress found;
    found.host = SDL_SwapBE32(0x7F000001);
    found.port = SDL_SwapBE16(9); // the service's own port is not the game's
    net_retarget_join(&found);
    // The first poll was made at 100000. At 104999 the next attempt is one millisecond short of
    // due, and at 105000 it is made, so the limit itself counts as due.
    clock.advance(4999);
    EXPECT_EQ(poll(), netConnecting);
    clock.advance(1);
    EXPECT_EQ(poll(), netJoining);
  }
  // The listener is on the game port, so an accepted connection proves that the joiner kept the
  // found host but not port 9.
  EXPECT_TRUE(gatherer->accept());
  net_retarget_join(nullptr);
  net_cancel_join();

  // A refused connection is retried 5000 ms later, as long as the dialog polls.
  net_leave_network();
  // Closes the listener so that nothing answers on the port and the next attempt is refused. A new
  // one is opened on the same port below, before the retry at 110000.
  gatherer.reset();
  ASSERT_TRUE(net_enter_network());
  {
    ClockInstalled installed(&clock);
    net_reset_join_state();
    const player_info me = named_player("Joy", 2, 3);
    ASSERT_TRUE(net_connect_to_gatherer(&me, sizeof(me), "127.0.0.1"));
    EXPECT_EQ(poll(), netConnecting); // refused at once
    gatherer.reset(new TestGatherer(port));
    ASSERT_TRUE(gatherer->listening());
    clock.advance(4999);
    EXPECT_EQ(poll(), netConnecting);
    clock.advance(1);
    EXPECT_EQ(poll(), netJoining);
  }
  EXPECT_TRUE(gatherer->accept());
  // Refused attempts are retried silently; the player sees no alert for them.
  EXPECT_TRUE(seen_alerts().empty());
}

TEST_F(JoinTest, AnUnresolvableHostIsAnAlert)
{
  const player_info me = named_player("Joy", 2, 3);
  // Names under .invalid are reserved never to resolve, so the lookup fails on any machine. The
  // failure is reported by the connect call itself, without a poll, and netState is netDown
  // afterwards.
  EXPECT_FALSE(net_connect_to_gatherer(&me, sizeof(me), "no-such-host.invalid"));
  ASSERT_EQ(seen_alerts().size(), 1u);
  // Only the start of the text is compared, with the match required at position 0, so the error
  // number may be any.
  EXPECT_EQ(seen_alerts()[0].find("Unable to look up the gatherer. Maybe you typed the address in wrong. (error "), 0u);
  EXPECT_EQ(netState.load(), netDown);
}

TEST_F(JoinTest, MessagesInTheWrongStateAreLoggedAndIgnored)
{
  LogCapture log;
  std::unique_ptr<Message> accept = join_as(5);
  ASSERT_NE(accept, nullptr);
  // Waiting: a second hello, capabilities and admission get no answer.
  gatherer->send(HelloMessage(net_protocol_identification()));
  gatherer->send(CapabilitiesMessage(&net_local_capabilities()));
  gatherer->send(JoinPlayerMessage(6));
  ClientChatInfo chat = {"Kit", 1, 1};
  gatherer->send(ClientInfoMessage(44, &chat, ClientInfoMessage::kAdd)); // a marker after them
  // TCP keeps the order, so once client 44 is known the three messages sent before it have been
  // handled. Without such a marker, the checks below could pass merely because nothing had arrived
  // yet.
  poll_until([&] { poll(); }, [&] { return client_chat_info.count(44) == 1; });
  // The second admission offered 6; keeping 5 shows that it changed nothing.
  EXPECT_EQ(localPlayerIdentifier, 5);
  gatherer->channel->pump();
  EXPECT_FALSE(gatherer->channel->is_message_available());
  const std::string body = log.body();
  EXPECT_NE(body.find("unexpected hello message received (netState is 4)"), std::string::npos);
  EXPECT_NE(body.find("unexpected capabilities message received (netState is 4)"), std::string::npos);
  EXPECT_NE(body.find("unexpected join player message received (netState is 4)"), std::string::npos);

  // A topology before the admission is answered is not taken.
  start_again();
  const player_info me = named_player("Joy", 2, 3);
  ASSERT_TRUE(net_connect_to_gatherer(&me, sizeof(me), "127.0.0.1"));
  EXPECT_EQ(poll(), netJoining);
  ASSERT_TRUE(gatherer->accept());
  gatherer->send(HelloMessage(net_protocol_identification()));
  // Only the hello is answered here; the gatherer sends neither capabilities nor an admission, so
  // the joiner stays in netJoining, the state logged as 3.
  ASSERT_NE(gatherer->next([&] { poll(); }), nullptr);
  TopologyRecord t = topology_with(TOPOLOGY_TAG_START_GAME, {other_player(1, "Lu")});
  gatherer->send(TopologyMessage(&t));
  // A new identifier, 45, so that an entry left from the first half cannot satisfy the wait.
  gatherer->send(ClientInfoMessage(45, &chat, ClientInfoMessage::kAdd));
  poll_until([&] { poll(); }, [&] { return client_chat_info.count(45) == 1; });
  EXPECT_EQ(topology->player_count, 1);
  EXPECT_EQ(netState.load(), netJoining);
  EXPECT_NE(log.body().find("unexpected topology message received (netState is 3)"), std::string::npos);
  EXPECT_TRUE(seen_alerts().empty());
}

TEST_F(JoinTest, ChatIdentitiesChatAndWarnings)
{
  ChatRecorder chat;
  net_set_chat_callbacks(&chat);
  std::unique_ptr<Message> accept = join_as(5);
  ASSERT_NE(accept, nullptr);
  LogCapture log;

  // The fields are name, colour and team. Followed through the messages below, 10 is Ann and then
  // Anna, 11 is Bo, then Ann, then removed, and 12 never exists, so one client, Anna with colour 3
  // and team 4, is left.
  ClientChatInfo ann = {"Ann", 1, 2}, ann2 = {"Anna", 3, 4}, bo = {"Bo", 0, 0};
  gatherer->send(ClientInfoMessage(10, &ann, ClientInfoMessage::kAdd));
  gatherer->send(ClientInfoMessage(11, &bo, ClientInfoMessage::kAdd));
  gatherer->send(NetworkChatMessage("hello there", 10, NetworkChatMessage::kTargetClients, -1));
  gatherer->send(ClientInfoMessage(10, &ann2, ClientInfoMessage::kAdd)); // replaces
  gatherer->send(ClientInfoMessage(11, &ann, ClientInfoMessage::kUpdate));
  gatherer->send(ClientInfoMessage(12, &ann, ClientInfoMessage::kUpdate)); // nobody: nothing
  gatherer->send(NetworkChatMessage("who?", 12, NetworkChatMessage::kTargetClients, -1));
  gatherer->send(ClientInfoMessage(11, &ann, ClientInfoMessage::kRemove));
  gatherer->send(ClientInfoMessage(10, &ann, 7));
  gatherer->send(ServerWarningMessage("You lack what this game needs.", ServerWarningMessage::kJoinerUngatherable));
  // The warning was sent last, so its alert tells that everything before it has been handled.
  poll_until([&] { poll(); }, [&] { return !seen_alerts().empty(); });

  ASSERT_EQ(client_chat_info.size(), 1u);
  ASSERT_EQ(client_chat_info.count(10), 1u);
  EXPECT_EQ(client_chat_info[10]->name, "Anna");
  EXPECT_EQ(client_chat_info[10]->color, 3);
  EXPECT_EQ(client_chat_info[10]->team, 4);
  // The sender's name is looked up when the line is handled, so it reads Ann although 10 is
  // replaced by Anna right after. The line from the unknown 12 reaches the log but not the
  // callbacks.
  EXPECT_EQ(chat.lines, std::vector<std::string>({"Ann: hello there"}));
  ASSERT_EQ(seen_alerts().size(), 1u);
  EXPECT_EQ(seen_alerts()[0], "You lack what this game needs.");
  const std::string body = log.body();
  EXPECT_NE(body.find("add message for client that already exists (10)"), std::string::npos);
  EXPECT_NE(body.find("chat message from 12, player not found"), std::string::npos);
  EXPECT_NE(body.find("unknown client info message action 7"), std::string::npos);
  EXPECT_EQ(netState.load(), netWaiting);

  // The joiner's own chat and colour change go to the gatherer.
  SendChatMessage(std::string(1500, 'z'));
  std::unique_ptr<Message> sent = gatherer->next([&] { poll(); });
  auto* line = dynamic_cast<NetworkChatMessage*>(sent.get());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(std::string(line->chat_text()), std::string(1023, 'z'));
  // The joiner sends 0 as the sender although its own identifier is 5.
  EXPECT_EQ(line->sender_id(), 0);
  EXPECT_EQ(line->target_type(), 3);
  EXPECT_EQ(line->target_id(), -1);
  // This only asks the gatherer; the local record keeps colour 2 until a topology brings the
  // change.
  net_change_colors(6, 1);
  sent = gatherer->next([&] { poll(); });
  auto* change = dynamic_cast<ChangeColorsMessage*>(sent.get());
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(change->color(), 6);
  EXPECT_EQ(change->team(), 1);
  EXPECT_EQ(topology->players[localPlayerIndex].player_data.desired_color, 2); // until the gatherer says

  // In the game, chat goes to every player.
  netState = netActive;
  SendChatMessage("gg");
  sent = gatherer->next([&] { connection_pump(); });
  line = dynamic_cast<NetworkChatMessage*>(sent.get());
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line->chat_text(), "gg");
  EXPECT_EQ(line->target_type(), 0);
  EXPECT_EQ(line->target_id(), -1);
  netState = netWaiting;
}

TEST_F(JoinTest, PreferencesOutsideTheEightGoAsZero)
{
  // Colours and teams run from 0 to 7. Both sources are spoiled: the preferences, which answer the
  // hello, with 12 and -4, and the record given to the connect call, which goes into the
  // acceptance, with 9 and 8, the latter just past the end.
  player_prefs->color = 12;
  player_prefs->team = -4;
  std::memset(player_prefs->name + 1, 'p', 32);
  player_prefs->name[0] = 32;
  const player_info me = named_player("Joy", 9, 8);
  ASSERT_TRUE(net_connect_to_gatherer(&me, sizeof(me), "127.0.0.1"));
  EXPECT_EQ(poll(), netJoining);
  ASSERT_TRUE(gatherer->accept());
  gatherer->send(HelloMessage(net_protocol_identification()));
  std::unique_ptr<Message> message = gatherer->next([&] { poll(); });
  auto* info = dynamic_cast<JoinerInfoMessage*>(message.get());
  ASSERT_NE(info, nullptr) << "the gatherer decodes what a joiner sends";
  // The name was set to 32 characters and arrives with 31.
  EXPECT_EQ(name_of(info->info()->name), std::string(31, 'p'));
  EXPECT_EQ(info->info()->color, 0);
  EXPECT_EQ(info->info()->team, 0);
  gatherer->send(CapabilitiesMessage(&net_local_capabilities()));
  ASSERT_NE(gatherer->next([&] { poll(); }), nullptr);
  gatherer->send(JoinPlayerMessage(1));
  message = gatherer->next([&] { poll(); });
  auto* accept = dynamic_cast<AcceptJoinMessage*>(message.get());
  ASSERT_NE(accept, nullptr) << "the gatherer decodes what a joiner sends";
  EXPECT_EQ(accept->player()->player_data.desired_color, 0);
  EXPECT_EQ(accept->player()->player_data.team, 0);
}

TEST_F(JoinTest, CancellingOutsideAJoinIsAFatalCheck)
{
  EXPECT_EQ(netState.load(), netDown);
  stop_capturing_alerts(); // the death test reads standard error itself
  // In this style the child process runs the test program anew up to the death statement instead
  // of going on from a fork of a process with several threads.
  testing::FLAGS_gtest_death_test_style = "threadsafe"; // the UDP receive thread runs
  // The text is a regular expression, so the bars are escaped. The call dies in the child process
  // only, which is why this process can go on to poll and find its state still netDown.
  EXPECT_DEATH(net_cancel_join(), "Assertion failed: netState==netConnecting\\|\\|netState==netJoining");
  EXPECT_EQ(poll(), -1);
  EXPECT_EQ(netState.load(), netDown);
  net_game_setting_stub(1, 0);
}
