// The lobby dialog run headless: against the stand-in lobby server
// (tests/network/lobby_server.py) on loopback, from the login to a chosen
// game, with chat both ways, Escape, CANCEL and a connection that drops; and
// over lists filled directly, for its layout, scrolling and cut names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "csmisc.h"
#include "dialog_driver.h"
#include "fake_machine_clock.h"
#include "lobby_fixture.h"
#include "metaserver_dialogs_sdl.h"
#include "preference_records.h"
#include "screen_drawing.h"
#include "sdl_fonts.h"
#include "sdl_widgets.h"
#include "w_room_lists.h"
#include "w_text_entry.h"

namespace {

// The games list is picked out by this exact template type, which sets it apart from the players
// list although both are room lists.
typedef GameListMessage::GameListEntry game_row;
typedef w_items_in_room<game_row> game_list;

// The result of a dialog whose script waited too long.
const int TIMED_OUT = -200;

// Walks the widgets in the order the dialog holds them and returns the first that casts to W, or
// null when none does. The result is the intended widget only while no other widget of that type
// stands before it.
template <class W>
W* first_of(const dialog& d)
{
  for (widget* w : d.get_widgets())
    if (W* found = dynamic_cast<W*>(w))
      return found;
  return nullptr;
}

// The lobby's widgets as the dialog holds them.
struct lobby_view {
  // Every construction searches the dialog afresh, so a stage can build a view whenever it needs
  // one. The pointers belong to the dialog and are null for a widget it lacks; the methods below
  // use them without a check.
  explicit lobby_view(const dialog& d)
      : players(first_of<w_players_in_room>(d)), games(first_of<game_list>(d)), chat(first_of<w_text_box>(d)),
        entry(first_of<w_text_entry>(d)), cancel(first_of<w_button>(d))
  {
  }

  // Names come in list order with duplicates kept, so comparing the result with a vector checks
  // order and repeats as well as presence.
  std::vector<std::string> player_names() const
  {
    std::vector<std::string> names;
    for (const MetaserverPlayerInfo& p : players->get_items())
      names.push_back(p.name);
    return names;
  }
  // Matches a whole line exactly, including any leading characters the chat keeps in its text,
  // such as the "|b" that sam_is_in expects.
  bool shows(const std::string& line) const
  {
    const std::vector<std::string>& lines = chat->get_lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  w_players_in_room* players;
  game_list* games;
  w_text_box* chat;
  w_text_entry* entry;
  w_button* cancel;
};

// Stages for the dialog driver: each waits, pass after pass, until its
// condition holds, then acts once.  A stage that waits past its deadline
// closes the dialog with TIMED_OUT and names what it waited for.
class staged_script {
public:
  typedef std::function<bool(dialog&)> condition;

  // The label is kept as a bare pointer, so it must outlive the script; string literals do. With
  // no action given, the stage only waits.
  staged_script& when(const char* what, condition ready, dialogfx::step act = [](dialog&) {})
  {
    stages.push_back({what, ready, act});
    return *this;
  }
  // The stage is ready at its first check, but that check comes one pass after the previous stage
  // acted, so input pushed by that stage can be handled in between.
  staged_script& then(dialogfx::step act)
  {
    return when("nothing", [](dialog&) { return true; }, act);
  }

  // The queued step holds this script and the driver by reference, so both must live until the
  // dialog has finished running.
  void install(dialogfx::dialog_driver& driver)
  {
    driver.then([this, &driver](dialog& d) { step(driver, d); });
    driver.install();
  }

  // What the stage that timed out waited for; empty when none did.
  const std::string& stuck_at() const { return stuck; }
  // True once the last stage has started its action, because the index moves on before the action
  // runs. A failed ASSERT inside an action returns from that lambda alone and does not make this
  // false.
  bool finished() const { return next == stages.size(); }

private:
  struct stage {
    const char* what;
    condition ready;
    dialogfx::step act;
  };

  // Deals with at most one stage per pass and queues itself again while stages remain. An action
  // that leads to the dialog closing therefore still leaves its successor queued, which lets a
  // test notice a pass that should not have come.
  void step(dialogfx::dialog_driver& driver, dialog& d)
  {
    if (next == stages.size())
      return;
    // The deadline runs from a stage's first check, so each stage has its own ten seconds however
    // long the earlier ones took.
    if (!waiting) {
      waiting = true;
      since = system_ticks_ms();
    }
    // The condition is called exactly once per pass, so it may count passes itself, as the dropped
    // connection test does.
    if (stages[next].ready(d)) {
      waiting = false;
      stages[next++].act(d);
    } else if (system_ticks_ms() - since > 10000) {
      // The label is stored before closing, so the test can report it after the dialog has
      // returned. The early return below keeps the step from being queued again.
      stuck = stages[next].what;
      d.close_with(TIMED_OUT);
      return;
    }
    if (next < stages.size())
      driver.then([this, &driver](dialog& d) { step(driver, d); });
  }

  std::vector<stage> stages;
  size_t next = 0;
  bool waiting = false;
  uint32 since = 0;
  std::string stuck;
};

// The pointer moved over a widget's row (or its middle) and pressed there.
void click(dialog& d, widget& w, int row = -1)
{
  // Starts at the widget's middle; a row counts only for the games list. There the press lands
  // half a row below the row's top: with rows 20 pixels high, row 2 is pressed 2 * 20 + 10 = 50
  // pixels below the first row's top. The dialog's own offset is added because the pointer works
  // in screen coordinates.
  int y = dialogfx::screen_y_of(d, w);
  if (game_list* list = dynamic_cast<game_list*>(&w))
    if (row >= 0)
      y = d.rect.y + w.rect.y + get_dialog_space(6) + row * list->get_row_height() + list->get_row_height() / 2;
  // The motion comes first because moving the pointer over a widget makes it the active one, and
  // the press then follows at the same point.
  dialogfx::push_mouse_motion(dialogfx::screen_x_of(d, w), y);
  dialogfx::push_mouse_down(dialogfx::screen_x_of(d, w), y);
}

// Focuses the chat entry and types the line, then Return.
void say(dialog& d, const std::string& line)
{
  // The motion makes the entry active, so the keys that follow go to it. The caller checks the
  // effect in a later stage, once the dialog has had a pass to handle them.
  lobby_view v(d);
  dialogfx::push_mouse_motion(dialogfx::screen_x_of(d, *v.entry), dialogfx::screen_y_of(d, *v.entry));
  // Each character serves as both key code and typed character. SDL key codes equal ASCII for
  // lower-case letters, digits and common punctuation, but there are none for capitals, so lines
  // are best kept to the former.
  for (char c : line)
    dialogfx::push_key(SDLKey(c), KMOD_NONE, uint16(c));
  dialogfx::push_key(SDLK_RETURN);
}

// Reads the host byte by byte in memory order, so the text is the same on machines of either byte
// order. The port is printed as the number stored, without swapping.
std::string address_text(const IPaddress& address)
{
  const uint8* host = reinterpret_cast<const uint8*>(&address.host);
  return std::to_string(host[0]) + "." + std::to_string(host[1]) + "." + std::to_string(host[2]) + "." +
         std::to_string(host[3]) + ":" + std::to_string(address.port);
}

game_info night_raid()
{
  // Starting from all zeros gives every field not set below a defined value.
  game_info info = {};
  info.net_game_type = 3;
  info.time_limit = 9000;
  info.game_options = 0x0400;
  info.difficulty_level = 2;
  std::strcpy(info.level_name, "Cistern Gate");
  return info;
}

class LobbyDialog : public LobbyTest {
protected:
  // A second machine, named Bo, announces its game from a client of its
  // own, which then stays in the room beside the shared one.
  std::unique_ptr<MetaserverClient> bo_announces()
  {
    // The shared client is set aside and the global cleared so that the announcer cannot pick it
    // up. If there was no shared client, null is put back in the same way.
    MetaserverClient* shared = metaserver_client;
    metaserver_client = nullptr;
    // The name has to change before the announcer is made, so that its login goes out as Bo. It is
    // set back to Sam below, so a later login is Sam's again.
    set_player_name("Bo");
    { InternetGameAnnouncer announcer(night_raid()); }
    // Takes ownership of the client the announcer left in the global before the global is
    // overwritten. The caller must keep the result for as long as Bo should stay in the room.
    std::unique_ptr<MetaserverClient> host(metaserver_client);
    metaserver_client = shared;
    set_player_name("Sam");
    return host;
  }
};

// The room as the stand-in first shows it to Sam.
bool sam_is_in(dialog& d)
{
  // The list and the two lines need not arrive in the same pass, so all three are required before
  // the stage acts. The list is compared whole, and an extra or repeated player keeps the stage
  // waiting.
  lobby_view v(d);
  return v.player_names() == std::vector<std::string>{"Ann", "Sam"} && v.shows("Welcome to the stand-in lobby") &&
         v.shows("|bAnn: hello there");
}

TEST_F(LobbyDialog, FromTheLoginToAChosenGame)
{
  LobbyServer server;
  ASSERT_TRUE(server.running());
  point_lobby_settings_at(server);
  // Declared outside the script so that Bo's client lives past the stage that creates it and is
  // still there when Sam picks the game.
  std::unique_ptr<MetaserverClient> host;
  dialogfx::text_recorder drawn;
  bool passed_after_click = false;

  staged_script script;
  script
      .when("the room", sam_is_in,
            [&](dialog& d) {
              // No game is listed yet, so the single row awaited later can only be Bo's.
              EXPECT_TRUE(lobby_view(d).games->get_items().empty());
              EXPECT_NE(drawn.last("LOCATE NETWORK GAMES"), nullptr);
              EXPECT_NE(drawn.last("Ann"), nullptr);
              EXPECT_NE(drawn.last("Welcome to the stand-in lobby"), nullptr);
              say(d, "hi all");
            })
      .when("Sam's line back from the lobby", [](dialog& d) { return lobby_view(d).shows("Sam: hi all"); },
            [&](dialog& d) {
              EXPECT_STREQ(lobby_view(d).entry->get_text(), "");
              // A count of exactly one shows that the line went out once and under Sam's name. Sam
              // is sender 1000 here, and Bo, who logs in second, is 1001.
              EXPECT_EQ(server.count("room 200 sender=1000 name=" + lobby_record_text("Sam") +
                                     " text=" + lobby_record_text("hi all")),
                        1u);
              // Runs inside a pass of Sam's open dialog. The global client is swapped only during
              // this call, so the dialog finds its own client again when the pass goes on.
              host = bo_announces();
              host->send_chat_message("found you");
            })
      .when("Bo, his game and his line",
            [](dialog& d) {
              lobby_view v(d);
              // The game, the player and the chat line are separate pieces of news, so the stage
              // waits for all of them. Three names are Ann, Sam and Bo.
              return v.games->get_items().size() == 1 && v.player_names().size() == 3 && v.shows("Bo: found you");
            },
            [&](dialog& d) {
              EXPECT_NE(drawn.last("Bo's Game"), nullptr);
              click(d, *lobby_view(d).games, 0);
            })
      .then([&](dialog&) { passed_after_click = true; });
  dialogfx::dialog_driver driver;
  script.install(driver);
  // Returns only when the dialog has closed, so the script has run by the time the checks below
  // are reached.
  const IPaddress address = choose_internet_game();

  EXPECT_EQ(script.stuck_at(), "");
  EXPECT_EQ(address_text(address), "127.0.0.1:4226");
  // The choice closed the dialog at once: no pass after the click.
  EXPECT_FALSE(passed_after_click);
  EXPECT_EQ(driver.dialogs_seen().size(), 1u);
  EXPECT_EQ(top_dialog, nullptr);
  ASSERT_NE(metaserver_client, nullptr);
  EXPECT_TRUE(metaserver_client->is_connected());
  // The dialog that received the client's news is gone while the client lives on, so an adapter
  // left set would point at a destroyed object.
  EXPECT_EQ(metaserver_client->notification_adapter(), nullptr);
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(server.recorded("room 200 sender=1001 name=" + lobby_record_text("Bo") +
                              " text=" + lobby_record_text("found you")));
}

TEST_F(LobbyDialog, EscapeAndCancelReturnNoAddress)
{
  LobbyServer server;
  ASSERT_TRUE(server.running());
  point_lobby_settings_at(server);
  // Bo is in the room before the first visit and stays through both, so each case opens on a list
  // that has a game to highlight.
  std::unique_ptr<MetaserverClient> host = bo_announces();

  // The last field tells the two ways out apart: after Escape the same client is still there and
  // connected, while after CANCEL the global holds a different client that is not connected.
  const struct {
    const char* what;
    dialogfx::step close;
    bool same_client;
  } cases[] = {
      {"Escape", dialogfx::key(SDLK_ESCAPE), true},
      {"CANCEL", [](dialog& d) { click(d, *lobby_view(d).cancel); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Makes sure a client exists to compare with. The pointer is only compared afterwards, never
    // followed, since CANCEL does not leave this client in place.
    MetaserverClient* before = &ensure_metaserver_client();
    // A pass after the close would overwrite this with the dialog's result. The value 1 differs
    // from the results seen in these tests, 0 for a choice, -1 for Escape and -200 for a timeout.
    int result = 1;
    staged_script script;
    // The middle stage waits until the games list is active before sending the closing input;
    // otherwise Escape or CANCEL could be tried with no game highlighted.
    script
        .when("the room with Bo's game",
              [](dialog& d) {
                lobby_view v(d);
                // Accepts more than three names on purpose: a player listed twice then reaches the
                // exact comparison below and fails there, instead of showing up as a timeout.
                return v.games->get_items().size() == 1 && v.player_names().size() >= 3;
              },
              [](dialog& d) {
                // A second visit on a client still in the room shows each
                // player once.
                lobby_view v(d);
                EXPECT_EQ(v.player_names(), (std::vector<std::string>{"Ann", "Bo", "Sam"}));
                // The game is highlighted, not chosen.
                dialogfx::push_mouse_motion(dialogfx::screen_x_of(d, *v.games),
                                            d.rect.y + v.games->rect.y + get_dialog_space(6) + 1);
              })
        .when("the highlight", [](dialog& d) { return d.get_active_widget() == lobby_view(d).games; }, c.close)
        .then([&](dialog& d) { result = d.get_result(); });
    dialogfx::dialog_driver driver;
    script.install(driver);
    const IPaddress address = choose_internet_game();

    EXPECT_EQ(script.stuck_at(), "");
    EXPECT_EQ(address.host, 0u);
    EXPECT_EQ(address.port, 0u);
    EXPECT_EQ(result, 1) << "the dialog closed before another pass";
    ASSERT_NE(metaserver_client, nullptr);
    EXPECT_EQ(metaserver_client == before, c.same_client);
    EXPECT_EQ(metaserver_client->is_connected(), c.same_client);
    EXPECT_EQ(metaserver_client->notification_adapter(), nullptr);
  }
}

TEST_F(LobbyDialog, ADroppedConnectionLeavesTheDialogOpenWithWhatItShows)
{
  // Held by pointer so that a stage can destroy the server while the dialog is still open.
  std::unique_ptr<LobbyServer> server(new LobbyServer());
  ASSERT_TRUE(server->running());
  point_lobby_settings_at(*server);

  std::vector<std::string> players_before, chat_before;
  // Raised by the waiting condition itself, once per check, so the last stage acts on the 31st
  // pass after the line was typed.
  int passes_after = 0;
  staged_script script;
  script
      .when("the room", sam_is_in,
            [&](dialog& d) {
              lobby_view v(d);
              // Both copies are taken before the server goes, so they hold what the room showed
              // while connected.
              players_before = v.player_names();
              chat_before = v.chat->get_lines();
              server.reset();
            })
      .when("the connection to drop", [](dialog&) { return !metaserver_client->is_connected(); },
            [](dialog& d) { say(d, "anyone?"); })
      .when("a while", [&](dialog&) { return ++passes_after > 30; },
            [&](dialog& d) {
              lobby_view v(d);
              EXPECT_FALSE(d.is_done());
              EXPECT_EQ(v.player_names(), players_before);
              // The typed line must not appear: a player's own words reach the chat only when the
              // lobby sends them back. The entry is emptied all the same.
              EXPECT_EQ(v.chat->get_lines(), chat_before);
              EXPECT_STREQ(v.entry->get_text(), "");
              dialogfx::push_key(SDLK_ESCAPE);
            });
  dialogfx::dialog_driver driver;
  script.install(driver);
  const IPaddress address = choose_internet_game();

  EXPECT_EQ(script.stuck_at(), "");
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(address.host, 0u);
  EXPECT_EQ(address.port, 0u);
}

// ---- Over lists filled directly ----

// The lobby dialog shown over given rows and chat lines, with the logic's
// choice of a game wired as a lobby visit wires it.
class listed_lobby : public SdlMetaserverClientUi {
public:
  listed_lobby(const std::vector<MetaserverPlayerInfo>& players, const std::vector<game_row>& games,
               const std::vector<std::string>& chat)
  {
    m_players_list->set_items(players);
    m_games_list->set_items(games);
    // Stands in for the wiring of a real visit; without it a chosen row would go nowhere, which
    // the last test checks.
    m_games_list->set_callback([this](game_row entry) { game_chosen(entry); });
    for (const std::string& line : chat)
      history.append(line);
    m_chat_display->attach_history(&history);
  }

  const IPaddress& address() const { return m_join_address; }
  dialog& the_dialog() { return m_dialog; }
  // As the room's news reaches the lists.
  void replace_games(const std::vector<game_row>& games) { m_games_list->set_items(games); }

private:
  ChatHistory history;
};

// Gives the row the address 10.0.0.last_byte, so the address a dialog returns tells which row was
// chosen.
game_row game_named(const std::string& name, uint8 last_byte)
{
  game_row row;
  row.host_address[0] = 10;
  row.host_address[3] = last_byte;
  row.port = 4226;
  row.game_info.name = name;
  return row;
}

// Numbers start at 1 and match the last address byte, so "Game 12" is 10.0.0.12. The last row of
// numbered_games(i) is game i, which the tests use to build expected names.
std::vector<game_row> numbered_games(int count)
{
  std::vector<game_row> games;
  for (int i = 1; i <= count; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "Game %02d", i);
    games.push_back(game_named(name, uint8(i)));
  }
  return games;
}

// The game names drawn since the recorder was cleared, in order, with the
// pixel each was drawn in.
std::vector<std::pair<std::string, uint32>> drawn_games(const dialogfx::text_recorder& drawn)
{
  // Keeps only text beginning with "Game ", which leaves out the title, players and chat. The
  // pixel is kept because it shows whether a row was drawn highlighted.
  std::vector<std::pair<std::string, uint32>> names;
  for (const dialogfx::drawn_text& t : drawn.texts())
    if (t.text.compare(0, 5, "Game ") == 0)
      names.push_back({t.text, t.pixel});
  return names;
}

TEST_F(LobbyDialog, TheWidgetsStandAsTheLobbyShowsThem)
{
  listed_lobby lobby({}, {}, {});
  dialog& d = lobby.the_dialog();
  staged_script script;
  script.then([&](dialog& shown) {
    EXPECT_EQ(&shown, &d);
    // The positions are part of what is checked: other tests activate the games list by its index,
    // 3, and would reach another widget if the order changed.
    const std::vector<widget*>& w = d.get_widgets();
    ASSERT_EQ(w.size(), 9u);
    w_static_text* title = dynamic_cast<w_static_text*>(w[0]);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->get_text(), "LOCATE NETWORK GAMES");
    for (size_t gap : {1, 4, 7}) {
      ASSERT_NE(dynamic_cast<w_spacer*>(w[gap]), nullptr) << gap;
      EXPECT_EQ(w[gap]->rect.h, get_dialog_space(4));
    }
    lobby_view v(d);
    ASSERT_EQ(v.players, w[2]);
    ASSERT_EQ(v.games, w[3]);
    ASSERT_EQ(v.chat, w[5]);
    ASSERT_EQ(v.entry, w[6]);
    ASSERT_EQ(v.cancel, w[8]);

    EXPECT_EQ(v.players->rect.w, 260);
    EXPECT_EQ(v.players->get_shown(), 8u);
    EXPECT_EQ(v.games->rect.w, 320);
    EXPECT_EQ(v.games->get_shown(), 8u);
    EXPECT_EQ(v.chat->rect.w, 600);
    EXPECT_EQ(v.chat->get_shown(), 12u);
    // The two lists share a line: players at the left, games at the right.
    EXPECT_EQ(v.games->rect.y, v.players->rect.y);
    EXPECT_LT(v.players->rect.x + v.players->rect.w, v.games->rect.x);
    EXPECT_EQ(v.players->rect.x, v.entry->rect.x);
    EXPECT_EQ(v.games->rect.x + v.games->rect.w, v.entry->rect.x + v.entry->rect.w);
    EXPECT_GT(w[4]->rect.y, v.games->rect.y);
    // The chat begins exactly where the spacer ends, so nothing else takes up height between them.
    EXPECT_EQ(v.chat->rect.y, w[4]->rect.y + w[4]->rect.h);
    EXPECT_STREQ(v.entry->get_text(), "");
  });
  dialogfx::dialog_driver driver;
  script.install(driver);
  lobby.run();
  // The layout checks sit inside the stage, so without this the test would pass even if the stage
  // never ran.
  EXPECT_TRUE(script.finished());

  // The entry keeps what its length allows of a long paste.
  const std::string long_line(300, 'x');
  // The dialog object outlives its run, so its widgets can still be used here. Of 300 characters,
  // 240 are kept.
  lobby_view(d).entry->set_text(long_line.c_str());
  EXPECT_EQ(std::strlen(lobby_view(d).entry->get_text()), 240u);
}

TEST_F(LobbyDialog, MoreThanEightGamesScrollAndOnlyEightAreShown)
{
  listed_lobby lobby({}, numbered_games(12), {});
  dialogfx::text_recorder drawn;
  const uint32 plain = get_dialog_color(6), highlighted = get_dialog_color(7);
  // Were the two colours equal, the highlight checks below could not tell a selected row from a
  // plain one.
  ASSERT_NE(plain, highlighted);
  staged_script script;
  script
      .then([&](dialog& d) {
        std::vector<std::pair<std::string, uint32>> expected;
        for (int i = 1; i <= 8; ++i)
          expected.push_back({numbered_games(i).back().game_info.name, plain});
        EXPECT_EQ(drawn_games(drawn), expected);
        EXPECT_EQ(lobby_view(d).games->get_top_item(), 0u);
        // Index 3 is the games list. The recorder is cleared after activating it, so the next
        // stage sees only what the End key caused to be drawn.
        d.activate_widget(3, true);
        drawn.clear();
        dialogfx::push_key(SDLK_END);
      })
      .then([&](dialog& d) {
        const std::vector<std::pair<std::string, uint32>> names = drawn_games(drawn);
        ASSERT_EQ(names.size(), 8u);
        // End selects the twelfth game and scrolls just far enough to show it: the top row is 12 -
        // 8 = 4, counted from zero, so games 5 to 12 are drawn.
        for (int i = 0; i < 8; ++i)
          EXPECT_EQ(names[size_t(i)].first, numbered_games(i + 5).back().game_info.name);
        EXPECT_EQ(names.back().second, highlighted);
        EXPECT_EQ(names.front().second, plain);
        EXPECT_EQ(lobby_view(d).games->get_top_item(), 4u);
        dialogfx::push_key(SDLK_RETURN);
      });
  dialogfx::dialog_driver driver;
  script.install(driver);
  lobby.run();

  EXPECT_TRUE(script.finished());
  EXPECT_EQ(lobby.the_dialog().get_result(), 0);
  // Return chose the highlighted last row, not the first or the top one shown.
  EXPECT_EQ(address_text(lobby.address()), "10.0.0.12:4226");
}

TEST_F(LobbyDialog, AListUpdateRedrawsAtOnceFromTheFirstRow)
{
  MetaserverPlayerInfo ann;
  ann.name = "Ann";
  listed_lobby lobby({ann}, numbered_games(12), {});
  dialogfx::text_recorder drawn;
  const uint32 plain = get_dialog_color(6), highlighted = get_dialog_color(7);
  bool open_after_player_click = false;
  staged_script script;
  script.then([](dialog& d) { click(d, *lobby_view(d).players, 0); })
      .then([&](dialog& d) {
        // Choosing a player does nothing.
        open_after_player_click = !d.is_done();
        d.activate_widget(3, true);
        dialogfx::push_key(SDLK_END);
      })
      .then([&](dialog& d) {
        // Selection counts from zero, so 11 is the twelfth game. Starting scrolled to the end is
        // what makes the later return to the first row visible.
        ASSERT_EQ(lobby_view(d).games->get_selection(), 11u);
        drawn.clear();
        std::vector<game_row> fewer = numbered_games(10);
        // Dropping the first game leaves nine, "Game 02" to "Game 10", so row 0 now holds a
        // different game and a stale list would show.
        fewer.erase(fewer.begin());
        lobby.replace_games(fewer);
        // Drawn before any further event.
        const std::vector<std::pair<std::string, uint32>> names = drawn_games(drawn);
        ASSERT_EQ(names.size(), 8u);
        EXPECT_EQ(names.front(), std::make_pair(std::string("Game 02"), highlighted));
        // Eight rows from the top end at "Game 09"; "Game 10" is in the list but below the visible
        // part.
        EXPECT_EQ(names.back(), std::make_pair(std::string("Game 09"), plain));
        EXPECT_EQ(lobby_view(d).games->get_selection(), 0u);
        EXPECT_EQ(lobby_view(d).games->get_top_item(), 0u);
        EXPECT_EQ(lobby_view(d).games->get_num_items(), 9u);
        dialogfx::push_key(SDLK_RETURN);
      });
  dialogfx::dialog_driver driver;
  script.install(driver);
  lobby.run();

  EXPECT_TRUE(script.finished());
  EXPECT_TRUE(open_after_player_click);
  // The address ends in 2, so Return chose from the new rows and not from those the list held
  // before.
  EXPECT_EQ(address_text(lobby.address()), "10.0.0.2:4226");
}

TEST_F(LobbyDialog, APressInAnEmptyGameListChoosesNothing)
{
  listed_lobby lobby({}, {}, {"a line"});
  bool open_after = false;
  staged_script script;
  script.then([](dialog& d) { click(d, *lobby_view(d).games, 0); })
      .then([](dialog& d) {
        lobby_view v(d);
        // The earlier press made the empty list active, so Return goes to it as well, and the next
        // stage shows that neither closed the dialog.
        dialogfx::push_key(SDLK_RETURN);
        EXPECT_EQ(d.get_active_widget(), v.games);
      })
      .then([&](dialog& d) {
        open_after = !d.is_done();
        dialogfx::push_key(SDLK_ESCAPE);
      });
  dialogfx::dialog_driver driver;
  script.install(driver);
  lobby.run();
  EXPECT_TRUE(open_after);
  EXPECT_EQ(lobby.the_dialog().get_result(), -1);
  EXPECT_EQ(lobby.address().host, 0u);
  EXPECT_EQ(lobby.address().port, 0u);
}

// The pixels of one value in columns [left, right) of rows [top, bottom) of
// the dialog surface.
int pixels_of(uint32 pixel, int left, int right, int top, int bottom)
{
  // Coordinates are those of the dialog surface, so callers pass widget positions without the
  // dialog's screen offset that click adds.
  SDL_Surface* s = dialog_surface;
  int count = 0;
  if (SDL_MUSTLOCK(s))
    SDL_LockSurface(s);
  // The ranges are clamped to the surface, so one reaching outside counts only its inside part and
  // an empty one gives 0.
  for (int y = std::max(0, top); y < std::min(bottom, int(s->h)); ++y)
    for (int x = std::max(0, left); x < std::min(right, int(s->w)); ++x) {
      // Rows are stepped by pitch, not by width times pixel size, because a surface may pad its
      // rows.
      const uint8* p = static_cast<const uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
      // Cleared for each pixel, so bytes that a pixel narrower than four bytes does not fill
      // cannot upset the comparison.
      uint32 value = 0;
      std::memcpy(&value, p, s->format->BytesPerPixel);
      count += value == pixel;
    }
  if (SDL_MUSTLOCK(s))
    SDL_UnlockSurface(s);
  return count;
}

TEST_F(LobbyDialog, ALongGameNameIsCutAtTheRowsRightEdge)
{
  const std::string long_name(120, 'W');
  listed_lobby lobby({}, {game_named(long_name, 1)}, {});
  staged_script script;
  script.then([&](dialog& d) {
    const game_list& games = *lobby_view(d).games;
    const int x = games.rect.x + get_dialog_space(7);
    // Text may run from x up to this column but not into it; the two ranges counted below meet
    // here.
    const int edge = games.rect.x + games.rect.w - get_dialog_space(8);
    const int top = games.rect.y + get_dialog_space(6);
    const int bottom = top + games.get_row_height();
    uint16 style = 0;
    const sdl_font_info* font = get_dialog_font(3, style);
    // Makes sure the name is really wider than the room it has; otherwise nothing would be cut and
    // the checks below would prove nothing.
    ASSERT_GT(text_pixel_width(long_name.c_str(), font, style), edge - x);
    const uint32 ink = get_dialog_color(6);
    // Looks at a band of eight columns rather than one, since the letter cut at the edge need not
    // have ink in the very last column.
    EXPECT_GT(pixels_of(ink, edge - 8, edge, top, bottom), 0) << "the name runs up to the edge";
    EXPECT_EQ(pixels_of(ink, edge, d.rect.w, top, bottom), 0) << "and no further";
  });
  dialogfx::dialog_driver driver;
  script.install(driver);
  lobby.run();
  EXPECT_TRUE(script.finished());
}

TEST_F(LobbyDialog, ARowChosenWithoutACallbackDoesNothing)
{
  // The list's rows reach the wrapper, which has no function yet.
  struct unwired_lobby : SdlMetaserverClientUi {
    // Fills the list but sets no callback, unlike listed_lobby, so the press below reaches a row
    // with nothing to call.
    unwired_lobby() { m_games_list->set_items({game_named("Lone Game", 9)}); }
    dialog& the_dialog() { return m_dialog; }
  } lobby;
  staged_script script;
  script.then([](dialog& d) { click(d, *lobby_view(d).games, 0); }).then([](dialog& d) {
    // The dialog is still open a pass after the press, and only the Escape pushed next ends it,
    // hence the result of -1.
    EXPECT_FALSE(d.is_done());
    dialogfx::push_key(SDLK_ESCAPE);
  });
  dialogfx::dialog_driver driver;
  script.install(driver);
  lobby.run();
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(lobby.the_dialog().get_result(), -1);
}

} // namespace
