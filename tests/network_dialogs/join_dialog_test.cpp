// The join dialog run headless over a scripted network layer: how each end
// of the join closes it, the switch to the players and the chat once
// connected, the preference-bound controls, the found gatherers and the
// target shown before JOIN, and FIND INTERNET GAME.
#include <gtest/gtest.h>

#include <SDL/SDL_endian.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "SSLP_limited.h"
#include "TextStrings.h"
#include "csstrings.h"
#include "dialog_driver.h"
#include "network_dialog_widgets.h"
#include "network_dialogs_join.h"
#include "network_games.h"
#include "preferences_fixture.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"
#include "w_list.h"

namespace {

// Drives a JoinDialog with pushed key and mouse input while a fake JoinNetwork feeds it join
// states and records what it asks for. A test presets the fake and the preferences, lines up steps
// on a dialog_driver and calls run, which stays in runJoin until the dialog closes. Steps get the
// live dialog, look at what the step before caused and push the next input, so the effect of a
// click or of typed text is checked one step later. The controls take the preferences when the
// dialog is created and write them back when it is destroyed, so stored values are checked after
// join.reset().
class ScriptedNetwork : public JoinNetwork {
public:
  bool connect_to_gatherer(const player_info& player, const char* host) override
  {
    // Both lists grow together, one entry a call and also for a refused connect, so an index into
    // hosts fits connects too. A null host, which is how a chosen gatherer is joined, is kept as
    // "(none)".
    connects.push_back(player);
    hosts.push_back(host ? host : "(none)");
    // Once the scripted statuses have run out, polls go on reporting netConnecting instead of -1.
    // A refused connect leaves the idle status as it was.
    if (connect_succeeds)
      idle_status = netConnecting;
    return connect_succeeds;
  }
  // The scripted statuses, then the idle one for every later pass.
  int16 poll_join_state() override
  {
    if (statuses.empty())
      return idle_status;
    const int16 status = statuses.front();
    statuses.pop_front();
    return status;
  }
  const game_info* game_data() override { return &game; }
  void change_colors(int16 color, int16 team) override { colours.push_back({color, team}); }
  void set_chat_callbacks(ChatCallbacks* callbacks) override { chat = callbacks; }
  void send_chat(const std::string& text) override { sent.push_back(text); }
  // The address arrives in network byte order and is swapped so that tests can compare it with
  // plain constants such as 0xC0000209. Null means that no gatherer is targeted.
  void retarget_join(const IPaddress* address) override { targets.push_back(address ? SDL_SwapBE32(address->host) : 0); }
  void start_locating() override {}
  void stop_locating() override {}
  void pump() override
  {
    if (on_pump)
      on_pump();
  }
  bool has_lobby() override { return lobby; }
  IPaddress choose_internet_game() override
  {
    // Counted before the throw, so a failed visit to the lobby is a run as well: the failing test
    // expects one run and one failure.
    lobby_runs++;
    if (lobby_fails)
      throw std::runtime_error("login failed");
    return lobby_choice;
  }
  void show_lobby_failure() override { lobby_failures++; }

  std::deque<int16> statuses;
  // What a poll returns while statuses is empty. With -1 no join has begun, and a cancel then
  // gives the join result 0 instead of 1.
  int16 idle_status = -1;
  bool connect_succeeds = true;
  game_info game = game_info();
  std::vector<player_info> connects;
  std::vector<std::string> hosts;
  std::vector<std::pair<int16, int16>> colours;
  // The dialog registers itself here; a test plays the gatherer's side of the chat by calling
  // through this pointer.
  ChatCallbacks* chat = nullptr;
  std::vector<std::string> sent;
  std::vector<uint32> targets; // host order; 0 for none
  std::function<void()> on_pump;
  bool lobby = false;
  bool lobby_fails = false;
  IPaddress lobby_choice = IPaddress();
  int lobby_runs = 0;
  int lobby_failures = 0;
};

// The dialog's own message text: index 0 is expected while the player still chooses, index 1 once
// the connection is under way.
std::string join_text(int index)
{
  char text[256];
  return get_cstring_copy(text, 136, int16(index));
}

// Writes a length byte and then the characters, with no terminator, so "Ann" becomes 3, 'A', 'n',
// 'n'. The field must have room for one byte more than the name.
void set_name(unsigned char* field, const std::string& name)
{
  field[0] = uint8(name.size());
  std::memcpy(field + 1, name.data(), name.size());
}

// Types into the focused entry as a keyboard does.
void type_text(const std::string& text)
{
  // SDL's key symbols for lower-case letters, digits and the full stop equal their ASCII codes,
  // which is why a character can be cast to one.
  for (char c : text)
    dialogfx::push_key(SDLKey(c), KMOD_NONE, uint16(c));
}

// Only pushes the press at the widget's place on the screen. The dialog handles it in its own
// loop, after the step that clicked has returned.
void click(dialog& d, const widget& w)
{
  dialogfx::push_mouse_down(dialogfx::screen_x_of(d, w), dialogfx::screen_y_of(d, w));
}

// The widget must be one of the dialog's own; for another the test is marked as failed, though it
// is not stopped here.
size_t index_of(const dialog& d, const widget* w)
{
  const std::vector<widget*>& widgets = d.get_widgets();
  const size_t i = size_t(std::find(widgets.begin(), widgets.end(), w) - widgets.begin());
  EXPECT_LT(i, widgets.size());
  return i;
}

bool shown(const dialog& d, const widget* w) { return d.widget_is_visible(index_of(d, w)); }

// Finds the box by its type, as the first w_text_box in the dialog's widget order. Another text
// box placed before it would be taken instead.
w_text_box* chat_box(const dialog& d)
{
  for (widget* w : d.get_widgets())
    if (w_text_box* box = dynamic_cast<w_text_box*>(w))
      return box;
  ADD_FAILURE() << "no chat box";
  return nullptr;
}

// Sets known preferences before a dialog can be created, since creation reads them. Tests that
// need other values change them before make or run.
class JoinDialogTest : public PreferencesTest {
protected:
  void SetUp() override
  {
    PreferencesTest::SetUp();
    install_builtin_string_sets();
    set_name(player_prefs->name, "Ann");
    player_prefs->color = 3;
    player_prefs->team = 5;
    network_prefs->join_by_address = false;
    std::strcpy(network_prefs->join_address, "192.0.2.7");
    ASSERT_NO_FATAL_FAILURE(environment.reset(new dialogfx::dialog_environment()));
  }

  void TearDown() override
  {
    // The dialog goes first because its destruction still writes to the preferences, which the
    // base class's teardown must not precede.
    join.reset();
    environment.reset();
    PreferencesTest::TearDown();
  }

  // Builds the dialog on the scripted network.
  JoinDialog& make()
  {
    join = JoinDialog::create(&network);
    return *join;
  }

  // Runs it with the steps; returns the join result. The dialog stays for
  // the test to look at.
  int run(dialogfx::dialog_driver& driver)
  {
    // A test that looks at the controls or replaces the network before running has called make
    // itself; for the others the dialog is built here.
    if (!join)
      make();
    driver.install();
    const int result = join->runJoin();
    EXPECT_FALSE(driver.dialogs_seen().empty());
    // The expectation above does not stop the function, so an empty list has to be handled before
    // front(). The first dialog seen is taken as the join dialog.
    shown_dialog = driver.dialogs_seen().empty() ? nullptr : driver.dialogs_seen().front();
    return result;
  }

  // The join-by-address switch on and the address typed into its entry.
  void type_address(dialog& d, const std::string& text)
  {
    // Selection 1 is the switch turned on.
    join->by_address_widget->wrapped->component->set_selection(1, true);
    // Keys go to the focused entry, so it is activated before typing, and the address from the
    // preferences is cleared, or the new text would be added to it.
    d.activate_widget(index_of(d, join->address_widget->wrapped->component), true);
    join->address_widget->wrapped->component->set_text("");
    type_text(text);
  }

  std::unique_ptr<dialogfx::dialog_environment> environment;
  ScriptedNetwork network;
  // Declared after network, whose address it is built with, so that it is destroyed before it.
  std::unique_ptr<JoinDialog> join;
  // Set by run and to be read before join is reset.
  dialog* shown_dialog = nullptr;
};

// The join result tells how far things got: 0 for leaving before a join, 1 for a join that ended
// without a game, 2 for a new game and 3 for a resumed one. The dialog itself closes with 0 when a
// game starts and with -1 otherwise.
TEST_F(JoinDialogTest, EachEndOfTheJoinClosesTheDialogWithItsResult)
{
  struct {
    const char* what;
    std::vector<int16> statuses;
    bool cancel; // CANCEL pressed after the statuses
    int join_result, dialog_result;
  } cases[] = {
      {"cancel before joining", {-1}, true, 0, -1},
      {"cancel while connecting", {netConnecting}, true, 1, -1},
      {"cancel once accepted", {netPlayerAdded}, true, 1, -1},
      {"the gatherer cancels", {netWaiting, netCancelled}, false, 1, -1},
      {"a join error", {netJoining, netJoinErrorOccurred}, false, 1, -1},
      {"a new game starts", {netWaiting, netStarting}, false, 2, 0},
      {"a saved game resumes", {netPlayerAdded, netStartingResumeGame}, false, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Assigned in place, which clears the records of the case before while the address given to
    // the dialog stays the same.
    network = ScriptedNetwork();
    network.statuses.assign(c.statuses.begin(), c.statuses.end());
    // The last status is repeated after the script, so an accepted join stays accepted until
    // CANCEL is handled. It needs at least one status in every case.
    network.idle_status = c.statuses.back();
    make();
    dialogfx::dialog_driver driver;
    // One idle pass for each status and one to spare: netWaiting followed by netCancelled gets
    // three.
    driver.idle(int(c.statuses.size()) + 1);
    if (c.cancel)
      driver.then([&](dialog& d) { click(d, *join->cancel_widget->component); }).idle(2);
    EXPECT_EQ(run(driver), c.join_result);
    ASSERT_NE(shown_dialog, nullptr);
    EXPECT_EQ(shown_dialog->get_result(), c.dialog_result);
    EXPECT_NE(shown_dialog->get_result(), dialogfx::SCRIPT_ENDED);
    // Without this, make would create the next dialog while the old one still exists, and the old
    // one would write its preferences after the new one had read them.
    join.reset();
  }
}

TEST_F(JoinDialogTest, ThePreferenceBoundControlsShowThePreferencesAndStoreThemAtTheEnd)
{
  network_prefs->join_by_address = true;
  make();
  // The expectations sit in a lambda that would pass unnoticed if it never ran; the flag proves
  // that it did.
  bool looked = false;
  dialogfx::dialog_driver driver;
  driver.then([&](dialog& d) {
    looked = true;
    EXPECT_STREQ(join->name_widget->wrapped->component->get_text(), "Ann");
    EXPECT_EQ(join->colour_widget->wrapped->get_value(), 3);
    EXPECT_EQ(join->team_widget->wrapped->get_value(), 5);
    EXPECT_STREQ(join->address_widget->wrapped->component->get_text(), "192.0.2.7");
    EXPECT_EQ(join->by_address_widget->wrapped->component->get_selection(), 1);
    EXPECT_EQ(d.get_current_tab(), 0);
    EXPECT_EQ(std::string(join->message_widget->get_text()), join_text(0));
    EXPECT_EQ(join->target_widget->get_text(), "Joins 192.0.2.7");
    EXPECT_TRUE(join->colour_widget->wrapped->wrapped_widget->enabled);
    // The name entry has the focus; the player changes the name.
    EXPECT_EQ(d.get_active_widget(), join->name_widget->wrapped->component);
    type_text("ie");
  });
  driver.then([&](dialog& d) { click(d, *join->cancel_widget->component); }).idle(2);
  EXPECT_EQ(run(driver), 0);
  EXPECT_TRUE(looked);
  // Destroying the dialog is what stores the controls, and it does so even after a cancel: "Ann"
  // with "ie" typed behind it is saved as "Annie".
  join.reset();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(player_prefs->name + 1), player_prefs->name[0]), "Annie");
  EXPECT_EQ(player_prefs->color, 3);
  EXPECT_EQ(player_prefs->team, 5);
  EXPECT_TRUE(network_prefs->join_by_address);
  EXPECT_STREQ(network_prefs->join_address, "192.0.2.7");
}

// Colours and teams from 0 to 7 are kept, and a value outside falls back to 0, not to the nearest
// end: colour 8 shows as 0 while team 7 stays 7. Creating and destroying the dialog is enough
// here, with no run between.
TEST_F(JoinDialogTest, HandEditedColoursAndALongNameAreCutToWhatTheControlsHold)
{
  const struct {
    int16 colour, team;
    int shown_colour, shown_team;
  } cases[] = {{99, -1, 0, 0}, {8, 7, 0, 7}, {-32768, 32767, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    player_prefs->color = c.colour;
    player_prefs->team = c.team;
    player_prefs->name[0] = 255; // longer than the field holds
    std::memset(player_prefs->name + 1, 'n', PREFERENCES_NAME_LENGTH);
    // With no terminator in the field, the entry's text has to be bounded by length; it ends up
    // with 64 characters.
    std::memset(network_prefs->join_address, 'a', sizeof network_prefs->join_address); // unterminated
    make();
    EXPECT_EQ(join->colour_widget->wrapped->get_value(), c.shown_colour);
    EXPECT_EQ(join->team_widget->wrapped->get_value(), c.shown_team);
    EXPECT_EQ(std::strlen(join->name_widget->wrapped->component->get_text()), 32u);
    EXPECT_EQ(std::strlen(join->address_widget->wrapped->component->get_text()), 64u);
    join.reset();
    EXPECT_EQ(player_prefs->color, c.shown_colour);
    EXPECT_EQ(player_prefs->team, c.shown_team);
    EXPECT_EQ(player_prefs->name[0], 32);
  }
}

TEST_F(JoinDialogTest, JoiningShowsThePlayersAndTheChatWithTheConnectionSound)
{
  // Set before the run, because the text shown on acceptance names the game type that game_data
  // reports.
  network.game.net_game_type = _game_of_king_of_the_hill;
  dialogfx::sound_recorder sounds;
  dialogfx::text_recorder drawn;
  size_t sounds_before_join = 0;
  dialogfx::dialog_driver driver;
  driver.then([&](dialog& d) {
    EXPECT_FALSE(shown(d, join->players_widget->component));
    EXPECT_FALSE(shown(d, join->chat_entry_widget->component));
    EXPECT_FALSE(shown(d, chat_box(d)));
    EXPECT_TRUE(shown(d, join->address_widget->wrapped->component));
    EXPECT_TRUE(shown(d, join->find_internet_game_widget->component));
    EXPECT_TRUE(shown(d, join->message_widget->component));
    type_address(d, "gatherer.example");
  });
  driver.then([&](dialog& d) {
    EXPECT_EQ(join->target_widget->get_text(), "Joins gatherer.example");
    EXPECT_TRUE(network.connects.empty());
    // Marks where the sounds of the join begin, so that those played while the dialog opened are
    // not counted.
    sounds_before_join = sounds.sounds().size();
    click(d, *join->join_widget->component);
  });
  driver.then([&](dialog& d) {
    // Stops the step if no connect was recorded, which keeps connects[0] below within bounds.
    ASSERT_EQ(network.hosts, std::vector<std::string>{"gatherer.example"});
    EXPECT_EQ(pstring_to_std_string(network.connects[0].name), "Ann");
    EXPECT_EQ(network.connects[0].desired_color, 3);
    EXPECT_EQ(network.connects[0].team, 5);
    ASSERT_GT(sounds.sounds().size(), sounds_before_join);
    EXPECT_EQ(sounds.sounds()[sounds_before_join], 16);
    EXPECT_EQ(d.get_current_tab(), 1);
    EXPECT_TRUE(shown(d, join->players_widget->component));
    EXPECT_TRUE(shown(d, join->chat_entry_widget->component));
    EXPECT_TRUE(shown(d, join->chat_target_widget->component));
    EXPECT_FALSE(shown(d, join->address_widget->wrapped->component));
    EXPECT_FALSE(shown(d, join->find_internet_game_widget->component));
    EXPECT_FALSE(shown(d, join->gatherers_widget->component));
    // The waiting text is read on the new page.
    EXPECT_TRUE(shown(d, join->message_widget->component));
    EXPECT_EQ(std::string(join->message_widget->get_text()), join_text(1));
    EXPECT_EQ(d.get_active_widget(), join->chat_entry_widget->component);
    ASSERT_EQ(network.chat, join.get());
    network.chat->chat_line_received("Bo", "welcome");
    // Reported by one poll only; after it the idle netConnecting returns, and the dialog must
    // still show the accepted text.
    network.statuses = {netPlayerAdded};
  });
  driver.then([&](dialog& d) {
    EXPECT_TRUE(shown(d, chat_box(d)));
    EXPECT_EQ(chat_box(d)->get_lines(), std::vector<std::string>{"Bo: welcome"});
    char expected[GAME_TEXT_SIZE];
    game_type_join_message(expected, _game_of_king_of_the_hill);
    EXPECT_EQ(std::string(join->message_widget->get_text()), expected);
    // Longer than the dialog is wide, it is shown whole on two lines.
    const SDL_Rect line = join->message_widget->component->rect;
    std::vector<std::string> lines;
    for (const dialogfx::drawn_text& t : drawn.texts())
      if (t.x == line.x && t.y > line.y && t.y <= line.y + line.h)
        lines.push_back(t.text);
    ASSERT_GE(lines.size(), 2u);
    // The recorder also holds earlier drawings of the same area, so only the last two texts are
    // kept, the two lines of the latest drawing.
    lines.erase(lines.begin(), lines.end() - 2);
    // A blank at the line break may belong to neither line, so both sides are compared without
    // blanks.
    auto without_blanks = [](std::string text) {
      text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
      return text;
    };
    EXPECT_EQ(without_blanks(lines[0] + lines[1]), without_blanks(expected));
    EXPECT_EQ(lines[0].substr(0, 13), "You have been");
    type_text("hi");
    dialogfx::push_key(SDLK_RETURN, KMOD_NONE, 13);
  });
  driver.then([&](dialog& d) {
    EXPECT_EQ(network.sent, std::vector<std::string>{"hi"});
    click(d, *join->cancel_widget->component);
  });
  driver.idle(2);
  EXPECT_EQ(run(driver), 1);
  // The dialog's own start sound is the same one: the join adds one.
  EXPECT_EQ(std::count(sounds.sounds().begin() + long(sounds_before_join), sounds.sounds().end(), int16(16)), 1);
}

TEST_F(JoinDialogTest, FoundGatherersAreShownAndOnlyTheChosenOneIsJoined)
{
  SSLP_ServiceInstance found = SSLP_ServiceInstance();
  std::strncpy(found.sslpsi_type, "Corvane Veilpass V1", sizeof found.sslpsi_type);
  std::strncpy(found.sslpsi_name, "Bo's game", sizeof found.sslpsi_name);
  found.sslpsi_address.host = SDL_SwapBE32(0xC0000209); // 192.0.2.9
  found.sslpsi_address.port = SDL_SwapBE16(4226);
  // The same service is reported again on every pass, and the list must still show it once.
  network.on_pump = [&] { gatherer_found(&found); };
  dialogfx::dialog_driver driver;
  driver.idle(2).then([&](dialog& d) {
    EXPECT_TRUE(shown(d, join->gatherers_widget->component));
    EXPECT_TRUE(shown(d, join->target_widget->component));
    w_select_popup* popup = dynamic_cast<w_select_popup*>(join->gatherers_widget->component);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->get_labels(), (std::vector<std::string>{"None", "Bo's game at 192.0.2.9"}));
    EXPECT_EQ(join->target_widget->get_text(), "Choose a gatherer to join");
    EXPECT_FALSE(join->join_widget->component->enabled);
    // Found is not chosen: a click on JOIN joins nothing.
    click(d, *join->join_widget->component);
  });
  driver.then([&](dialog& d) {
    EXPECT_TRUE(network.connects.empty());
    // One retarget so far, and without an address: finding a gatherer has not made it the target.
    EXPECT_EQ(network.targets, std::vector<uint32>{0});
    // The player opens the list and picks the gatherer.
    click(d, *join->gatherers_widget->component);
  });
  // Down moves from "None" to the gatherer below it and Return takes it.
  driver.then(dialogfx::key(SDLK_DOWN)).then(dialogfx::key(SDLK_RETURN));
  driver.then([&](dialog& d) {
    EXPECT_EQ(join->target_widget->get_text(), "Joins Bo's game at 192.0.2.9");
    EXPECT_EQ(network.targets.back(), 0xC0000209u);
    EXPECT_TRUE(join->join_widget->component->enabled);
    click(d, *join->join_widget->component);
  });
  driver.idle();
  driver.then([&](dialog& d) {
    // No host name is passed for a chosen gatherer; its address went to the network through
    // retarget_join.
    EXPECT_EQ(network.hosts, std::vector<std::string>{"(none)"});
    EXPECT_EQ(d.get_current_tab(), 1);
    click(d, *join->cancel_widget->component);
  });
  driver.idle(2);
  EXPECT_EQ(run(driver), 1);
}

// The lobby's choice is joined as a typed address would be: it is put into the address entry as
// dotted text, and the join-by-address switch, off in SetUp, is stored as on.
TEST_F(JoinDialogTest, FindInternetGameJoinsTheGameChosenInTheLobby)
{
  network.lobby = true;
  network.lobby_choice.host = SDL_SwapBE32(0xCB007105); // 203.0.113.5
  network.lobby_choice.port = SDL_SwapBE16(6000);
  dialogfx::dialog_driver driver;
  driver.then([&](dialog& d) {
    EXPECT_TRUE(join->find_internet_game_widget->component->enabled);
    click(d, *join->find_internet_game_widget->component);
  });
  driver.idle();
  driver.then([&](dialog& d) {
    EXPECT_EQ(network.lobby_runs, 1);
    EXPECT_EQ(network.hosts, std::vector<std::string>{"203.0.113.5"});
    EXPECT_STREQ(join->address_widget->wrapped->component->get_text(), "203.0.113.5");
    EXPECT_EQ(d.get_current_tab(), 1);
    // The focus left the hidden button.
    const widget* active = d.get_active_widget();
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(shown(d, active));
    click(d, *join->cancel_widget->component);
  });
  driver.idle(2);
  EXPECT_EQ(run(driver), 1);
  join.reset();
  EXPECT_TRUE(network_prefs->join_by_address);
  EXPECT_STREQ(network_prefs->join_address, "203.0.113.5");
}

// The exception must stay inside the dialog, which reports the failure once, connects to nothing
// and remains on its first page, so closing it gives 0.
TEST_F(JoinDialogTest, ALobbyThatFailsLeavesTheDialogChoosing)
{
  network.lobby = true;
  network.lobby_fails = true;
  dialogfx::dialog_driver driver;
  driver.then([&](dialog& d) { click(d, *join->find_internet_game_widget->component); });
  driver.then([&](dialog& d) {
    EXPECT_EQ(network.lobby_runs, 1);
    EXPECT_EQ(network.lobby_failures, 1);
    EXPECT_TRUE(network.connects.empty());
    EXPECT_EQ(d.get_current_tab(), 0);
    d.close_with(-1);
  });
  EXPECT_EQ(run(driver), 0);
}

TEST_F(JoinDialogTest, WithoutALobbyFindInternetGameCannotBePressed)
{
  dialogfx::dialog_driver driver;
  driver.then([&](dialog& d) {
    EXPECT_FALSE(join->find_internet_game_widget->component->enabled);
    // A press on the disabled button has to be ignored; the next step checks that the lobby was
    // not opened.
    click(d, *join->find_internet_game_widget->component);
  });
  driver.then([&](dialog& d) {
    EXPECT_EQ(network.lobby_runs, 0);
    d.close_with(-1);
  });
  run(driver);
}

} // namespace
