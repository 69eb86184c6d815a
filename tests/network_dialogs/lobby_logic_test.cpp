// The lobby's logic against the stand-in lobby server (tests/network/
// lobby_server.py) on loopback: a lobby visit with its lists, chat, a chosen
// game, CANCEL and the dialog's own cancel; the game announcer; logins that
// fail; and a client that outlives the interface it reported to.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "csmisc.h"
#include "dialog_driver.h"
#include "fake_machine_clock.h"
#include "lobby_fixture.h"
#include "log_capture.h"
#include "metaserver_dialogs.h"
#include "preference_records.h"
#include "sdl_widgets.h"
#include "w_room_lists.h"
#include "w_text_entry.h"

namespace {

const char* const kPassword = kLobbyPassword;

// Spells a text the way the server's records hold it, so an expected record can be built from a
// name with a space or quote, such as "Bo's Game".
std::string hex_text(const std::string& text) { return lobby_record_text(text); }

// Pumps every client until the condition holds, a bounded time.
template <typename Condition>
bool pump_until(Condition condition)
{
  // The unsigned difference of two tick counts bounds the wait at 10000 ticks. The bound is only
  // as good as the installed clock, which is why the fixtures put the real one back before a
  // server is used.
  const uint32 start = system_ticks_ms();
  while (system_ticks_ms() - start < 10000) {
    // Pumping comes before the test of the condition, so even a condition that already holds is
    // judged on fresh news.
    MetaserverClient::pump_all();
    if (condition())
      return true;
    // With no descriptors to watch, poll is a plain 10 ms sleep, which leaves the server's process
    // time to answer.
    poll(nullptr, 0, 10);
  }
  return false;
}

// The widgets of a lobby interface; a base of the fake so that they outlive
// the wrappers the interface holds.
struct LobbyWidgets {
  LobbyWidgets()
      : players(new w_players_in_room(nullptr, 200, 4)),
        games(new w_items_in_room<GameListMessage::GameListEntry>(nullptr, 200, 4)),
        chat_entry(new w_text_entry("Chat", 64, "")), chat_box(new w_text_box(2000, 6)),
        cancel(new w_button("CANCEL", nullptr, nullptr))
  {
  }

  // These pointers own the widgets. The interface is handed wrappers around the bare pointers, so
  // the widgets must not be reset while it lives.
  std::unique_ptr<w_players_in_room> players;
  std::unique_ptr<w_items_in_room<GameListMessage::GameListEntry>> games;
  std::unique_ptr<w_text_entry> chat_entry;
  std::unique_ptr<w_text_box> chat_box;
  std::unique_ptr<w_button> cancel;
};

// A lobby interface whose run plays a script against the real client: the
// script drives the widgets as a user would; when it returns without the
// lobby having stopped, the lobby closes by its own cancel.
class ScriptedLobby : private LobbyWidgets, public MetaserverClientUi {
public:
  typedef std::function<void(ScriptedLobby&)> script_type;

  // LobbyWidgets is the first base, so the widgets exist by the time the wrappers for
  // MetaserverClientUi are built from them. Swapping the two bases would pass pointers out of
  // members not yet constructed.
  explicit ScriptedLobby(script_type script)
      : MetaserverClientUi(new PlayersInRoomWidget(players.get()), new GameListWidget(games.get()),
                           new EditTextWidget(chat_entry.get()),
                           new HistoricTextboxWidget(new TextBoxWrapper(chat_box.get())),
                           new ButtonWidget(cancel.get())),
        script(script)
  {
  }
  ~ScriptedLobby() override { ++destroyed; }

  void run() override
  {
    ++runs;
    // The shared client is noted before the script starts, because a CANCEL inside the script puts
    // another client in its place.
    client_while_running = metaserver_client;
    script(*this);
  }
  // Only counts. The script is not interrupted when the lobby is stopped, so it can go on to read
  // the count and copy out what the test needs.
  void stop() override { ++stops; }

  // What the user does.
  void choose_row(size_t row) { m_games_list->item_chosen(games->get_items().at(row)); }
  // Puts the whole line in the entry and then acts as Return does, so the text takes the same way
  // out as a typed line.
  void type_line(const char* text)
  {
    chat_entry->set_text(text);
    m_chat_entry->enter_pressed();
  }
  // Hands the key code straight to the entry's callback and leaves the text alone. An unset
  // callback is passed over, since calling an empty one would fail.
  void press_key(char code)
  {
    if (m_chat_entry->enter_callback)
      m_chat_entry->enter_callback(code);
  }
  void press_cancel() { m_cancel_button->clicked(); }

  const std::vector<MetaserverPlayerInfo>& player_rows() const { return players->get_items(); }
  const std::vector<GameListMessage::GameListEntry>& game_rows() const { return games->get_items(); }
  const w_items_in_room<GameListMessage::GameListEntry>& game_list() const { return *games; }
  const std::vector<std::string>& shown_chat() const { return chat_box->get_lines(); }
  const char* entry_text() const { return chat_entry->get_text(); }
  // Compares whole lines, style codes included: "|bAnn: hello there" is found, "Ann: hello there"
  // would not be.
  bool shows(const std::string& line) const
  {
    return std::find(shown_chat().begin(), shown_chat().end(), line) != shown_chat().end();
  }

  // The counters are static so that they can be read after the interface is gone, which it is by
  // the time choose_internet_game returns.
  static int destroyed;
  static int made;
  int runs = 0;
  int stops = 0;
  MetaserverClient* client_while_running = nullptr;

private:
  script_type script;
};

int ScriptedLobby::destroyed = 0;
int ScriptedLobby::made = 0;

// The interface maker takes no arguments, so the script reaches the new lobby through this
// variable. Set it before the visit; the lobby keeps its own copy.
ScriptedLobby::script_type next_script;

std::unique_ptr<MetaserverClientUi> make_scripted_lobby()
{
  ++ScriptedLobby::made;
  return std::unique_ptr<MetaserverClientUi>(new ScriptedLobby(next_script));
}

class LobbyLogic : public LobbyTest {
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(LobbyTest::SetUp());
    // The logins wait on a real server: its answers take real time, which the
    // dialogs' counting clock would run out of at once under load.
    install_function_clock(nullptr);
    // Statics carry over from one test to the next, so the counts start again here.
    ScriptedLobby::made = ScriptedLobby::destroyed = 0;
    set_lobby_interface_maker(make_scripted_lobby);
  }

  void TearDown() override
  {
    set_lobby_interface_maker(nullptr);
    // The scripts capture locals of the test by reference, and those are gone by now, so the
    // script is dropped before anything could run it.
    next_script = nullptr;
    LobbyTest::TearDown();
  }

  // Announces a game from a client of its own, which then stays in the room
  // aside from the shared one.
  std::unique_ptr<MetaserverClient> host_announces(const game_info& info)
  {
    { InternetGameAnnouncer announcer(info); }
    // The announcer has already ended at its closing brace, and the client it logged in is still
    // the shared one. Ownership moves to the caller, and the shared pointer is cleared so that the
    // next visit gets a client of its own and TearDown does not delete this one a second time.
    std::unique_ptr<MetaserverClient> host(metaserver_client);
    metaserver_client = nullptr;
    return host;
  }
};

// Fields not set here are zero. The options word is the caller's because it decides the teams: the
// tests expect no teams for 0x0400 and teams for 0.
game_info night_raid(int16 options)
{
  game_info info = {};
  info.net_game_type = 3;
  info.time_limit = 9000;
  info.kill_limit = 10;
  info.game_options = options;
  info.difficulty_level = 2;
  std::strcpy(info.level_name, "Cistern Gate");
  return info;
}

TEST_F(LobbyLogic, AnAnnouncedGameIsListedAndChosenFromASecondClient)
{
  LobbyServer server;
  ASSERT_TRUE(server.running());
  point_lobby_settings_at(server);
  LogCapture log;

  set_player_name("Bo");
  std::unique_ptr<MetaserverClient> host = host_announces(night_raid(0x0400));
  // Waiting for the server's record settles the order: the game is announced before Sam's visit
  // begins. The port in it, 4226, is the one the chosen address must carry at the end.
  ASSERT_TRUE(server.recorded("room 104 port=4226 name=" + hex_text("Bo's Game") + " map=" +
                              hex_text("Cistern Gate"), MetaserverClient::pump_all));

  set_player_name("Sam");
  GameListMessage::GameListEntry seen;
  next_script = [&](ScriptedLobby& lobby) {
    // The two lists arrive in their own time, so both are awaited together. The three players are
    // Ann, whom the server itself puts in the room, Bo's host client and Sam.
    ASSERT_TRUE(pump_until([&] { return lobby.game_rows().size() == 1 && lobby.player_rows().size() == 3; }));
    EXPECT_EQ(lobby.game_list().get_selection(), 0u);
    EXPECT_EQ(lobby.game_list().get_num_items(), 1u);
    std::vector<std::string> names;
    for (const MetaserverPlayerInfo& player : lobby.player_rows())
      names.push_back(player.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bo", "Sam"}));
    // The row is copied out, because the interface and its lists are destroyed before the checks
    // after the visit.
    seen = lobby.game_rows()[0];
    lobby.choose_row(0);
  };
  // Runs the whole visit: the maker builds the lobby, the script plays in run, and the chosen
  // game's address comes back after the lobby is destroyed.
  const IPaddress address = choose_internet_game();

  EXPECT_EQ(lobby_record_text(std::string(reinterpret_cast<const char*>(&address.host), 4)), "7f000001");
  EXPECT_EQ(address.port, 4226);
  EXPECT_EQ(seen.game_info.name, "Bo's Game");
  EXPECT_EQ(seen.game_info.map_name, "Cistern Gate");
  EXPECT_EQ(seen.game_info.game_type, 3);
  EXPECT_EQ(seen.game_info.time_limit, 9000u);
  EXPECT_EQ(seen.game_info.aux_number, 0);
  EXPECT_EQ(seen.game_info.difficulty, 2);
  EXPECT_EQ(seen.game_info.max_players, 8);
  EXPECT_FALSE(seen.game_info.has_teams);
  EXPECT_FALSE(seen.game_info.closed);
  EXPECT_FALSE(seen.game_info.running);
  EXPECT_EQ(seen.game_info.player_count, 1);
  EXPECT_EQ(ScriptedLobby::made, 1);
  EXPECT_EQ(ScriptedLobby::destroyed, 1);

  // The chooser's client stays logged in and no longer names the interface,
  // which is gone: further room news reaches no one.
  ASSERT_NE(metaserver_client, nullptr);
  EXPECT_TRUE(metaserver_client->is_connected());
  EXPECT_EQ(metaserver_client->notification_adapter(), nullptr);
  // Bo's client was kept for this: it makes news in the room after Sam's interface has been
  // destroyed. A client still holding the old adapter would call into freed memory here.
  host->send_chat_message("still here");
  ASSERT_TRUE(server.recorded("room 200 sender=1000 name=" + hex_text("Bo") + " text=" + hex_text("still here"),
                              MetaserverClient::pump_all));
  // The server having the message does not mean Sam's client has read it, so a few more rounds
  // give it the chance to arrive.
  for (int i = 0; i < 20; ++i)
    MetaserverClient::pump_all();
  EXPECT_EQ(metaserver_client->players_in_room().size(), 3u);

  const std::string text = log.text();
  // The captured log spans both the host's and the chooser's login, and neither the password nor
  // the token may show up in it.
  EXPECT_EQ(text.find(kPassword), std::string::npos);
  EXPECT_EQ(text.find(kStandInToken), std::string::npos);
}

TEST_F(LobbyLogic, TheHostsTeamsOptionDecidesWhetherTheGameHasTeams)
{
  LobbyServer server;
  ASSERT_TRUE(server.running());
  point_lobby_settings_at(server);
  set_player_name("Bo");
  std::unique_ptr<MetaserverClient> host = host_announces(night_raid(0));
  EXPECT_TRUE(host->is_connected());
  EXPECT_EQ(host->player_name(), "Bo");

  // The script returns without choosing a row, so the visit ends by the lobby's own cancel and the
  // address is all zero.
  next_script = [&](ScriptedLobby& lobby) {
    ASSERT_TRUE(pump_until([&] { return lobby.game_rows().size() == 1; }));
    EXPECT_TRUE(lobby.game_rows()[0].game_info.has_teams);
  };
  const IPaddress address = choose_internet_game();
  EXPECT_EQ(address.host, 0u);
  EXPECT_EQ(address.port, 0u);
}

TEST_F(LobbyLogic, ChatIsRelayedAndEachVisitStartsWithAnEmptyDisplay)
{
  LobbyServer server;
  ASSERT_TRUE(server.running());
  point_lobby_settings_at(server);
  // An old line is planted so that an empty display at the start of the visit proves clearing, not
  // just a history that had nothing in it.
  internet_chat_history.append("from before");

  next_script = [&](ScriptedLobby& lobby) {
    EXPECT_TRUE(lobby.shown_chat().empty());
    ASSERT_TRUE(pump_until([&] { return lobby.shows("|bAnn: hello there"); }));
    EXPECT_TRUE(lobby.shows("Welcome to the stand-in lobby"));

    // The style code is there to tell the two sides apart: the server must record "good |bgame" as
    // typed, while the display shows "Sam: good game" without it.
    lobby.type_line("good |bgame");
    EXPECT_STREQ(lobby.entry_text(), "");
    // The player's own line is not echoed at once. It appears after the server has relayed it
    // back, hence the check before pumping and the wait after it.
    EXPECT_FALSE(lobby.shows("Sam: good game"));
    ASSERT_TRUE(pump_until([&] { return lobby.shows("Sam: good game"); }));
    EXPECT_TRUE(server.recorded("room 200 sender=1000 name=" + hex_text("Sam") + " text=" + hex_text("good |bgame"),
                                MetaserverClient::pump_all));

    // Return in an empty entry sends an empty line; other keys send nothing.
    lobby.press_key('a');
    // A line feed counts as one of the other keys: were it taken for Return, the count of chat
    // records below would come to more than 2.
    lobby.press_key(10);
    lobby.type_line("");
    ASSERT_TRUE(server.recorded("room 200 sender=1000 name=" + hex_text("Sam") + " text=-",
                                MetaserverClient::pump_all));
    // Two records in all: "good |bgame" and the empty line, which the server writes as "-".
    EXPECT_EQ(server.count("room 200"), 2u);
  };
  IPaddress address = choose_internet_game();
  EXPECT_EQ(address.host, 0u);
  EXPECT_EQ(address.port, 0u);
  // The dialog's own cancel leaves the client logged in.
  ASSERT_NE(metaserver_client, nullptr);
  // Kept to show that the second visit uses the same client object and does not make a new one.
  MetaserverClient* first = metaserver_client;
  EXPECT_TRUE(first->is_connected());
  const std::vector<std::string> first_lines = internet_chat_history.get_lines();
  EXPECT_EQ(std::count(first_lines.begin(), first_lines.end(), "from before"), 0);

  // A second visit on the connected client logs in again and shows only
  // what arrives in it.
  next_script = [&](ScriptedLobby& lobby) {
    EXPECT_TRUE(lobby.shown_chat().empty());
    // Ann's greeting is awaited first, so the absence of the old line is judged on a display that
    // has already received this visit's chat.
    ASSERT_TRUE(pump_until([&] { return lobby.shows("|bAnn: hello there"); }));
    EXPECT_FALSE(lobby.shows("Sam: good game"));
  };
  address = choose_internet_game();
  EXPECT_EQ(metaserver_client, first);
  EXPECT_EQ(ScriptedLobby::made, 2);
  EXPECT_EQ(ScriptedLobby::destroyed, 2);
}

TEST_F(LobbyLogic, CancelReplacesTheClientWithAnUnconnectedOne)
{
  LobbyServer server;
  ASSERT_TRUE(server.running());
  point_lobby_settings_at(server);
  // Starts at a value no count can have, so the check for 1 fails if the script never got as far
  // as reading it.
  int stops = -1;
  MetaserverClient* during = nullptr;
  next_script = [&](ScriptedLobby& lobby) {
    ASSERT_TRUE(pump_until([&] { return lobby.player_rows().size() == 2; }));
    lobby.press_cancel();
    stops = lobby.stops;
    during = lobby.client_while_running;
  };
  const IPaddress address = choose_internet_game();
  EXPECT_EQ(address.host, 0u);
  EXPECT_EQ(address.port, 0u);
  EXPECT_EQ(stops, 1);
  ASSERT_NE(metaserver_client, nullptr);
  EXPECT_NE(metaserver_client, during);
  EXPECT_FALSE(metaserver_client->is_connected());
  EXPECT_EQ(metaserver_client->notification_adapter(), nullptr);
  // The client that CANCEL replaced must also let go of its connection, which the server notes
  // when the room is closed.
  ASSERT_TRUE(server.recorded("room closed", MetaserverClient::pump_all));
}

TEST_F(LobbyLogic, AFailedLoginPassesItsErrorOutAndShowsNoLobby)
{
  const struct {
    std::vector<std::string> options;
    const char* what;
  } cases[] = {
      {{"--stop-at", "salt"}, "no answer at all"},
      {{"--stop-at", "denial"}, "no answer in the room"},
      {{"--empty-room-list"}, "no room"},
      {{"--redirect", "0.0.0.0:0"}, "no place to go"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LobbyServer server(c.options);
    ASSERT_TRUE(server.running());
    point_lobby_settings_at(server);
    LogCapture log;

    // The loop runs inside one test, so SetUp does not reset the counts between the cases.
    ScriptedLobby::made = ScriptedLobby::destroyed = 0;
    bool ran = false;
    next_script = [&](ScriptedLobby&) { ran = true; };
    // The waits belong to the client object, so the client is made here ahead of the visit.
    // Without them the cases with no answer would sit out the client's own waits.
    ensure_metaserver_client().set_login_waits(2000, 300);
    EXPECT_THROW(choose_internet_game(), CommunicationsChannel::FailedToReceiveSpecificMessageException);
    EXPECT_FALSE(ran);
    // The interface is made before the login is tried. A failure must therefore destroy it unrun
    // and take it off the client, though the exception skips the normal way out.
    EXPECT_EQ(ScriptedLobby::made, 1);
    EXPECT_EQ(ScriptedLobby::destroyed, 1);
    EXPECT_EQ(metaserver_client->notification_adapter(), nullptr);

    metaserver_client->set_login_waits(2000, 300);
    EXPECT_THROW(InternetGameAnnouncer announcer(night_raid(0)),
                 CommunicationsChannel::FailedToReceiveSpecificMessageException);
    // An announcement shows up at the server as a "room 104" record, so none may exist when the
    // login under it failed.
    EXPECT_EQ(server.count("room 104"), 0u);

    const std::string text = log.text();
    EXPECT_EQ(text.find(kPassword), std::string::npos);
    EXPECT_EQ(text.find(kStandInToken), std::string::npos);
    // The next case has another server and must start from a new client. The pointer is cleared
    // too, since TearDown deletes whatever it holds.
    delete metaserver_client;
    metaserver_client = nullptr;
  }
}

TEST_F(LobbyLogic, AnInterfaceRunsOnlyOnce)
{
  LobbyServer server;
  ASSERT_TRUE(server.running());
  point_lobby_settings_at(server);
  next_script = [](ScriptedLobby&) {};
  ScriptedLobby lobby([](ScriptedLobby&) {});
  lobby.GetJoinAddressByRunning();
  EXPECT_EQ(lobby.runs, 1);
  // The death test runs the second call in a child process, so the abort does not end this one,
  // and looks for the failed condition's text in what the child prints.
  EXPECT_DEATH(lobby.GetJoinAddressByRunning(), "!m_used");
}

} // namespace
