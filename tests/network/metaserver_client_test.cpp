// The lobby client against the stand-in lobby server (lobby_server.py) on
// loopback: the login step by step, the room's lists, chat, keep-alives and
// announcements, and every way the login can fail ending with its error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Logging.h"
#include "csmisc.h"
#include "datagram_bytes.h"
#include "log_capture.h"
#include "lobby_server_child.h"
#include "network_metaserver.h"

namespace {

const char* const kPassword = kLobbyPassword;

std::string hex_text(const std::string& text) { return lobby_record_text(text); }

// Records what the client tells its observer.
class RecordingAdapter : public MetaserverClient::NotificationAdapter {
public:
  // List changes are only counted here; a test that needs the rows reads them from the client
  // itself.
  void players_in_room_changed() override { ++players_changes; }
  void games_in_room_changed() override { ++games_changes; }
  void received_chat_message(const std::string& sender_name, uint32 sender_id, const std::string& text) override
  {
    // Sender, identifier and text are joined by slashes so that one string comparison checks all
    // three, as in "Pat/1000/see you there".
    chat.push_back(sender_name + "/" + std::to_string(sender_id) + "/" + text);
  }
  void received_broadcast_message(const std::string& text) override { broadcasts.push_back(text); }

  int players_changes = 0;
  int games_changes = 0;
  std::vector<std::string> chat;
  std::vector<std::string> broadcasts;
};

// Pumps the client until the condition holds or a bounded time passes.
template <typename Condition>
bool pump_until(MetaserverClient& client, Condition condition)
{
  const uint32 start = system_ticks_ms();
  while (system_ticks_ms() - start < 10000) {
    // The client is pumped before the condition is tested, so messages that are already waiting
    // count on the first pass.
    client.pump();
    if (condition())
      return true;
    // With no descriptors to watch, poll is a plain sleep of 10 ms; it keeps the loop from
    // spinning while the server process works.
    poll(nullptr, 0, 10);
  }
  // Reached once about ten seconds have gone by. Callers wrap the result in ASSERT_TRUE, so a
  // silent server fails the test instead of hanging it.
  return false;
}

// The names are set before connect because the login messages carry them. The whole login runs
// inside connect: when this returns, the caller can check the result without pumping, and a login
// that fails throws out of here.
void log_in(MetaserverClient& client, const LobbyServer& server, const std::string& player = "Pat",
            const std::string& password = kPassword)
{
  client.set_player_name(player);
  client.set_player_team_name("Reds");
  client.connect("127.0.0.1", server.lobby(), "guest", password);
}

TEST(MetaserverClientLogin, LogsInStepByStepAndEntersTheFirstRoom)
{
  LobbyServer server;
  ASSERT_TRUE(server.running());
  MetaserverClient client;
  RecordingAdapter adapter;
  client.set_notification_adapter(&adapter);
  log_in(client, server);
  EXPECT_TRUE(client.is_connected());
  // Each server child numbers its logins from 1000, so a second login on the same server gets
  // 1001, as the tests below rely on.
  EXPECT_EQ(client.player_id(), 1000u);
  ASSERT_EQ(client.rooms().size(), 2u);
  EXPECT_EQ(client.rooms()[1].room_id, 5);

  // What the server was told, in order: the login header and player data,
  // the password block, the localization, then on the room's port the token
  // and the names.
  ASSERT_TRUE(server.recorded("lobby closed"));
  std::vector<std::string> lobby, room;
  // Lines that begin with the six characters "lobby " go to one list and the others to the room's
  // list. The order is then checked for each port by itself, however the two were mixed in the
  // record.
  for (const std::string& line : server.record())
    (line.compare(0, 6, "lobby ") == 0 ? lobby : room).push_back(line);
  ASSERT_EQ(lobby.size(), 5u);
  EXPECT_EQ(lobby[0], "lobby connect");
  // The length 47 is 38 fixed bytes of player data, then "Pat" and "Reds" with their closing
  // zeros: 38 + 4 + 5.
  EXPECT_EQ(lobby[1], "lobby 100 login=" + hex_text("guest") + " player=" + hex_text("Pat") +
                          " team=" + hex_text("Reds") + " product=CORVANE block=47 length=47 head=1,0,0,1");
  EXPECT_EQ(lobby[2], "lobby 109 password=ok");
  EXPECT_EQ(lobby[3], "lobby 115 body=00000001000000020000000300000000");
  EXPECT_EQ(lobby[4], "lobby closed");
  // The room connection is still open and may have recorded more by now, so only a lower bound can
  // be asked for, unlike the lobby's exact five.
  ASSERT_GE(room.size(), 3u);
  EXPECT_EQ(room[0], "room connect");
  EXPECT_EQ(room[1], "room 101 token=ok login=" + hex_text("guest"));
  EXPECT_EQ(room[2], "room 103 player=" + hex_text("Pat") + " team=" + hex_text("Reds") + " id=1000");

  // The room's welcome: the players (the other one's style marker gone),
  // an empty game list, a broadcast, a chat line and a keep-alive.
  ASSERT_TRUE(pump_until(client, [&] { return adapter.chat.size() == 1 && client.players_in_room().size() == 2; }));
  // Rows are keyed by player identifier: 7 is the player who was already in the room, 1000 the
  // client itself.
  EXPECT_EQ(client.players_in_room().rows().at(7).name, "Ann");
  EXPECT_EQ(client.players_in_room().rows().at(7).team_name, "Reds");
  EXPECT_EQ(client.players_in_room().rows().at(1000).name, "Pat");
  // The two players arrived in a single list, so the observer hears of one change, not of one for
  // each row.
  EXPECT_EQ(adapter.players_changes, 1);
  // A game list without entries is reported as a change too.
  EXPECT_EQ(adapter.games_changes, 1);
  EXPECT_EQ(client.games_in_room().size(), 0u);
  EXPECT_EQ(adapter.broadcasts, std::vector<std::string>{"Welcome to the stand-in lobby"});
  // The chat line keeps the marker in its sender's name, although the player row for the same
  // identifier reads plain "Ann".
  EXPECT_EQ(adapter.chat, std::vector<std::string>{"|bAnn/7/hello there"});
  ASSERT_TRUE(server.recorded("room 202", [&] { client.pump(); }));
  // The extra pumps give a second answer the chance to appear; one keep-alive from the server must
  // be answered exactly once.
  for (int i = 0; i < 20; ++i)
    client.pump();
  EXPECT_EQ(server.count("room 202"), 1u);
}

TEST(MetaserverClientLogin, AnnouncedGamesAndChatReachASecondClient)
{
  LobbyServer server;
  ASSERT_TRUE(server.running());
  MetaserverClient host;
  log_in(host, server, "Pat");
  MetaserverGameInfo game;
  game.name = "Night Raid";
  game.map_name = "Cistern Gate";
  game.game_type = 3;
  host.announce_game(4226, game);
  ASSERT_TRUE(server.recorded("room 104 port=4226 name=" + hex_text("Night Raid"), [&] { host.pump(); }));
  // The size adds up the port field with 4 bytes, the 568 fixed bytes of the description, "Night
  // Raid" with its zero (11) and "Cistern Gate" with its zero (13), 596 in all.
  EXPECT_EQ(server.count("room 104 port=4226 name=" + hex_text("Night Raid") + " map=" + hex_text("Cistern Gate") +
                         " size=" + std::to_string(4 + 568 + 11 + 13)),
            1u);

  MetaserverClient joiner;
  RecordingAdapter adapter;
  joiner.set_notification_adapter(&adapter);
  log_in(joiner, server, "Sam");
  EXPECT_EQ(joiner.player_id(), 1001u);
  ASSERT_TRUE(pump_until(joiner, [&] { return joiner.games_in_room().size() == 1; }));
  const GameListMessage::GameListEntry& entry = joiner.games_in_room().rows().begin()->second;
  EXPECT_EQ(entry.game_info.name, "Night Raid");
  EXPECT_EQ(entry.game_info.map_name, "Cistern Gate");
  EXPECT_EQ(entry.game_info.game_type, 3);
  EXPECT_EQ(hex_of(entry.host_address, 4), "7f000001");
  EXPECT_EQ(entry.port, 4226);

  // The host learns of the joiner; a chat line of the host reaches both.
  ASSERT_TRUE(pump_until(host, [&] { return host.players_in_room().rows().count(1001) == 1; }));
  host.send_chat_message("see you |pthere");
  // Both clients have to be pumped in the same loop, the host so that its line goes out and the
  // joiner so that it comes in. The count of 2 is the welcome line plus this one.
  ASSERT_TRUE(pump_until(joiner, [&] {
    host.pump();
    return adapter.chat.size() == 2;
  }));
  // The "|p" the host typed is gone by the time the observer is told, so the two halves of the
  // text meet.
  EXPECT_EQ(adapter.chat[1], "Pat/1000/see you there");
}

TEST(MetaserverClientLogin, ASecondLoginOnAConnectedClientDisconnectsFirst)
{
  LobbyServer server;
  ASSERT_TRUE(server.running());
  MetaserverClient client;
  log_in(client, server);
  ASSERT_TRUE(client.is_connected());
  // There is no disconnect call between the two logins: connect has to end the old session itself.
  // The new identifier and the "room closed" line below show that it did.
  log_in(client, server);
  EXPECT_TRUE(client.is_connected());
  EXPECT_EQ(client.player_id(), 1001u);
  ASSERT_TRUE(server.recorded("room closed"));
  EXPECT_EQ(server.count("room 101 token=ok"), 2u);
}

// The member reaches_room tells whether the login got as far as the room's port. That takes a
// usable room list, so failures up to and including the list must leave the room without a
// connection.
struct failure_case {
  std::vector<std::string> options;
  const char* why;
  bool reaches_room;
};

TEST(MetaserverClientLogin, EveryWaitEndsTheLoginWithItsErrorWhenTheServerFails)
{
  // The options make the server fall silent at a message, close the connection there, leave a
  // message out, or send two in the wrong order. A swapped pair must fail like a missing message,
  // since each step accepts just the answer it waits for and an early one is not kept for later.
  const failure_case cases[] = {
      {{"--stop-at", "salt"}, "no salt", false},
      {{"--stop-at", "accepted"}, "no acceptance", false},
      {{"--stop-at", "login_successful"}, "no login answer", false},
      {{"--stop-at", "set_player_data"}, "no player data", false},
      {{"--stop-at", "room_list"}, "no room list", false},
      {{"--stop-at", "id_and_limit"}, "no identifier", true},
      {{"--stop-at", "denial"}, "no last step", true},
      {{"--close-at", "salt"}, "closed before the salt", false},
      {{"--close-at", "room_list"}, "closed before the room list", false},
      {{"--close-at", "denial"}, "room closed before the last step", true},
      {{"--omit", "login_successful"}, "login answer left out", false},
      {{"--omit", "set_player_data"}, "player data left out", false},
      {{"--omit", "id_and_limit"}, "identifier left out", true},
      {{"--swap", "salt,accepted"}, "acceptance before the salt", false},
      {{"--swap", "login_successful,room_list"}, "room list before the login answer", false},
      {{"--swap", "id_and_limit,denial"}, "the room's answers swapped", true},
      {{"--empty-room-list"}, "no room offered", false},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.why);
    LobbyServer server(c.options);
    ASSERT_TRUE(server.running());
    MetaserverClient client;
    // The waits have to be set before the login, which is what they bound; they keep the cases
    // with a silent server short.
    client.set_login_waits(3000, 500);
    EXPECT_THROW(log_in(client, server), CommunicationsChannel::FailedToReceiveSpecificMessageException);
    EXPECT_EQ(server.count("room connect"), c.reaches_room ? 1u : 0u);
    // A client left as far as its login got logs in again afresh.
    client.disconnect();
    // A pump after the disconnect must not throw, nor may player rows of the broken login remain.
    client.pump();
    EXPECT_TRUE(client.players_in_room().rows().empty());
  }
}

TEST(MetaserverClientLogin, AWrongPasswordOrNoServerEndsTheLogin)
{
  LobbyServer server;
  ASSERT_TRUE(server.running());
  MetaserverClient client;
  client.set_login_waits(3000, 500);
  EXPECT_THROW(log_in(client, server, "Pat", "open-sesame-1235"),
               CommunicationsChannel::FailedToReceiveSpecificMessageException);
  // The server did receive a password and judged it wrong, so the exception comes from the missing
  // acceptance and not from a refusal inside the client.
  EXPECT_EQ(server.count("lobby 109 password=wrong"), 1u);

  // Only the first 16 characters count; the rest are never sent.
  MetaserverClient longer;
  log_in(longer, server, "Pat", std::string(kPassword) + "and more");
  EXPECT_TRUE(longer.is_connected());

  // A port with no server: the first wait ends at once.
  MetaserverClient nowhere;
  nowhere.set_login_waits(3000, 500);
  nowhere.set_player_name("Pat");
  EXPECT_THROW(nowhere.connect("127.0.0.1", 1, "guest", kPassword),
               CommunicationsChannel::FailedToReceiveSpecificMessageException);
  EXPECT_FALSE(nowhere.is_connected());
}

TEST(MetaserverClientLogin, ARoomAddressThatIsNoPlaceIsRefusedAndLogged)
{
  // Port 0, the broadcast address and the all-zero address cannot name a room server. The redirect
  // option makes the server offer such an address in place of its own room.
  const struct {
    const char* redirect;
    const char* logged;
  } cases[] = {{"127.0.0.1:0", "127.0.0.1:0"},
               {"255.255.255.255:6321", "255.255.255.255:6321"},
               {"0.0.0.0:6321", "0.0.0.0:6321"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.redirect);
    LobbyServer server({"--redirect", c.redirect});
    ASSERT_TRUE(server.running());
    LogCapture log;
    MetaserverClient client;
    client.set_login_waits(3000, 500);
    EXPECT_THROW(log_in(client, server), CommunicationsChannel::FailedToReceiveSpecificMessageException);
    // The lobby's part of the login had gone through up to the room list, yet the client must not
    // count as connected after the refusal.
    EXPECT_FALSE(client.is_connected());
    EXPECT_NE(log.body().find(std::string("Metaserver refused to connect to room server ") + c.logged + " ("),
              std::string::npos)
        << log.body();
    // The refusal has to come before a connection is tried, so the room's port sees nothing.
    EXPECT_EQ(server.count("room connect"), 0u);
  }
}

TEST(MetaserverClientLogin, MessagesDuringTheLoginAreLoggedAndTheWaitGoesOn)
{
  // Each case slips one message in among the login's own. A salt that is too short to decode is
  // logged under the ID 65535, and the real salt that follows must still be taken.
  const struct {
    const char* interject;
    const char* logged;
  } cases[] = {{"broadcast", "Metaserver received message ID 10 ("},
               {"keep_alive", "Metaserver received message ID 202 ("},
               {"short_salt", "Metaserver received message ID 65535 ("}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interject);
    LobbyServer server({"--interject", c.interject});
    ASSERT_TRUE(server.running());
    LogCapture log;
    MetaserverClient client;
    RecordingAdapter adapter;
    client.set_notification_adapter(&adapter);
    log_in(client, server);
    EXPECT_TRUE(client.is_connected());
    EXPECT_NE(log.body().find(c.logged), std::string::npos) << log.body();
    // Only the room's own keep-alive is answered; the broadcast came before
    // any handler listened.
    ASSERT_TRUE(server.recorded("room 202", [&] { client.pump(); }));
    EXPECT_EQ(server.count("lobby 202"), 0u);
    EXPECT_EQ(adapter.broadcasts, std::vector<std::string>{"Welcome to the stand-in lobby"});
  }
  LobbyServer server({"--interject", "short_salt"});
  LogCapture log;
  MetaserverClient client;
  log_in(client, server);
  // For a body that does not decode, the log also gives the ID and length of what came in. A salt
  // needs 18 bytes, 2 for its number and 16 for the salt itself, and this one has 3.
  EXPECT_NE(log.body().find("-- internal ID 6, length 3 ("), std::string::npos) << log.body();
}

TEST(MetaserverClientLogin, NeitherTheTokenNorThePasswordReachesTheLog)
{
  LogCapture log;
  // Every level is written while the logins run, and the settings are put
  // back however the test ends.
  struct every_level {
    every_level() { set_log_threshold(logDomain, 1000); }
    ~every_level() { reset_log_settings(); }
  } all_levels;
  {
    // The inner block ends both clients and both servers before the log is read, so lines written
    // while they shut down are searched as well.
    LobbyServer server;
    ASSERT_TRUE(server.running());
    MetaserverClient client;
    log_in(client, server);
    client.pump();
    // This login breaks off at the last step, when the token has already gone to the room, so the
    // log of a failing login is covered too.
    LobbyServer failing({"--stop-at", "denial"});
    MetaserverClient late;
    late.set_login_waits(2000, 300);
    EXPECT_THROW(log_in(late, failing), CommunicationsChannel::FailedToReceiveSpecificMessageException);
  }
  const std::string text = log.text();
  // Token and password are looked for as plain text and in hex, the form in which a dump of a
  // message body would show them.
  for (const std::string& secret : {std::string(kStandInToken), hex_text(kStandInToken), std::string(kPassword),
                                    hex_text(kPassword), std::string("sesame")})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

TEST(MetaserverClientSends, AnUnconnectedClientSendsNothingAndReportsNothing)
{
  LogCapture log;
  MetaserverClient client;
  client.send_chat_message("anyone?");
  client.announce_game(4226, MetaserverGameInfo());
  client.announce_game_started(1);
  client.send_dataless_105();
  client.send_dataless_110();
  client.send_dataless_113();
  // The static pump has to cope with a client that exists but never connected.
  MetaserverClient::pump_all();
  EXPECT_FALSE(client.is_connected());
  // Sends without a connection are dropped without a log line, so callers get no sign of it.
  EXPECT_EQ(log.body(), "");
}

TEST(MetaserverClientSends, ATextTooLongForOneMessageIsNotSentAndTheProgramGoesOn)
{
  LobbyServer server;
  ASSERT_TRUE(server.running());
  MetaserverClient client;
  log_in(client, server);
  LogCapture log;
  client.send_chat_message(std::string(5000, 'x'));
  MetaserverGameInfo game;
  // A name of 4000 is enough here: 4 + 568 + 4001 + 16 for the default map name makes 4589 bytes,
  // while a chat body of 4027 bytes still fits.
  game.name = std::string(4000, 'n');
  client.announce_game(4226, game);
  // The short line shows that the connection outlived both refusals. As it is the one chat message
  // the server counts, the long one was not sent in part either.
  client.send_chat_message("short");
  ASSERT_TRUE(server.recorded("room 200", [&] { client.pump(); }));
  EXPECT_EQ(server.count("room 200"), 1u);
  EXPECT_EQ(server.count("room 104"), 0u);
  EXPECT_NE(log.body().find("Metaserver message 200 too long to send"), std::string::npos);
  EXPECT_NE(log.body().find("Metaserver message 104 too long to send"), std::string::npos);
}

TEST(MetaserverClientSettings, TheStandardLoginStartsAtTheDefaults)
{
  metaserver_settings settings;
  default_metaserver_settings(settings);
  EXPECT_EQ(settings.port, 6321);
  EXPECT_EQ(settings.user, "guest");
  EXPECT_EQ(settings.password.size(), size_t(metaserver_settings::kPasswordLength));
  // The host's name is not pinned, only that there is one.
  EXPECT_FALSE(settings.host.empty());
  EXPECT_EQ(current_metaserver_settings().port, 6321);
}

// Sets the verb, the identifier and a name; the name is what lets a test tell an old row from the
// one that replaced it.
MetaserverPlayerInfo player_row(uint16 verb, uint32 id, const std::string& name)
{
  MetaserverPlayerInfo row;
  row.verb = verb;
  row.player_id = id;
  row.name = name;
  return row;
}

TEST(MetaserverLists, VerbsAddDeleteAndRefreshRowsInIdentifierOrder)
{
  LogCapture log;
  MaintainedList<MetaserverPlayerInfo> list;
  // Identifiers must sort as unsigned numbers, since 0xFFFFFFFF would come first if it were read
  // as -1. The verb 0x0100 has to add its row just as 0 does, without a log line.
  list.process_updates({player_row(0, 0xFFFFFFFFu, "last"), player_row(0, 1, "first"), player_row(0x0100, 5, "x")});
  std::vector<uint32> order;
  for (const auto& row : list.rows())
    order.push_back(row.first);
  EXPECT_EQ(order, (std::vector<uint32>{1, 5, 0xFFFFFFFFu}));
  EXPECT_EQ(log.body(), "");

  // The cases run in order on one list, so each size builds on the last. From 3 rows, the repeated
  // add and the unknown delete leave 3, the refresh of 43 makes 4, verb 3 changes nothing,
  // deleting 5 gives 3, and the second refresh of 43 replaces its row.
  const struct {
    MetaserverPlayerInfo row;
    size_t size_after;
    const char* note;
  } cases[] = {
      {player_row(0, 1, "again"), 3, "received instruction to add item with same ID (1) as known item; using the new "
                                     "one only"},
      {player_row(1, 42, ""), 3, "received instruction to delete unknown item (ID 42)"},
      {player_row(2, 43, "new"), 4, "received instruction to refresh unknown item (ID 43); treating it as an add"},
      {player_row(3, 44, "odd"), 4, "unknown list item verb 3 - ignored"},
      {player_row(1, 5, ""), 3, nullptr},
      {player_row(2, 43, "newer"), 3, nullptr},
  };
  for (const auto& c : cases) {
    const size_t before = log.lines().size();
    list.process_updates({c.row});
    EXPECT_EQ(list.size(), c.size_after) << c.row.player_id;
    const std::vector<std::string> lines = log.lines();
    // A note stands for exactly one new log line; a null note means the update must pass silently.
    if (c.note) {
      ASSERT_EQ(lines.size(), before + 1);
      EXPECT_NE(lines.back().find(c.note), std::string::npos) << lines.back();
    } else {
      EXPECT_EQ(lines.size(), before);
    }
  }
  EXPECT_EQ(list.rows().at(1).name, "again");
  EXPECT_EQ(list.rows().at(43).name, "newer");
  EXPECT_EQ(list.rows().count(44), 0u);

  // The same list template over game entries: a refresh of an unknown game adds it with its verb
  // stored, and a delete empties the list again.
  MaintainedList<GameListMessage::GameListEntry> games;
  GameListMessage::GameListEntry entry;
  entry.game_id = 9;
  entry.verb = 2;
  games.process_updates({entry});
  EXPECT_EQ(games.rows().at(9).verb, 2);
  entry.verb = 1;
  games.process_updates({entry});
  EXPECT_EQ(games.size(), 0u);
}

} // namespace
