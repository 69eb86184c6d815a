// The join dialog's logic against a scripted network layer and service
// location: joining by address or a chosen found gatherer, the reaction to
// every join status, the colours sent once accepted, and the chat.
#include <gtest/gtest.h>

#include <SDL/SDL_endian.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "SSLP_limited.h"
#include "TextStrings.h"
#include "csalerts.h"
#include "csstrings.h"
#include "dialog_driver.h"
#include "fake_machine_clock.h"
#include "lobby_fixture.h"
#include "metaserver_dialogs.h"
#include "network_dialogs.h"
#include "network_dialogs_gather.h"
#include "network_dialogs_join.h"
#include "network_games.h"
#include "preferences_fixture.h"
#include "sdl_widgets.h"
#include "w_select.h"
#include "w_text_entry.h"

namespace {

// Holds labels and value in plain fields, because the base gets no widget to work on. Assigning
// value or calling set_value is silent; choose also runs the callback, so tests can tell a state
// that was merely set from a player's pick.
class FakeSelector : public SelectorWidget {
public:
  FakeSelector() : SelectorWidget(nullptr) {}
  void set_labels(const std::vector<std::string>& new_labels) override { labels = new_labels; }
  int get_value() override { return value; }
  void set_value(int new_value) override { value = new_value; }
  // The player picks an entry.
  void choose(int new_value)
  {
    // The value is stored before the callback runs, so a handler that asks get_value sees the new
    // choice.
    value = new_value;
    if (callback) callback(value);
  }

  std::vector<std::string> labels;
  int value = 0;
};

// Stands in for the network layer: calls from the dialog are recorded in the public fields, and
// the answers come from fields the test sets beforehand. Statuses are consumed from the front, one
// per poll.
class FakeNetwork : public JoinNetwork {
public:
  bool connect_to_gatherer(const player_info& player, const char* host) override
  {
    // Recorded before the result is returned, so a refused attempt counts in connects as well.
    connects.push_back(player);
    // A null host is what the dialog passes when a listed gatherer was chosen instead of an
    // address. It gets a visible marker because a std::string cannot be built from null.
    hosts.push_back(host ? host : "(none)");
    return connect_succeeds;
  }
  int16 poll_join_state() override
  {
    // An exhausted script reports -1, the status that neither changes the join result nor ends the
    // dialog, so tests may call gathererSearch more often than they scripted statuses.
    if (statuses.empty()) return -1;
    const int16 status = statuses.front();
    statuses.pop_front();
    return status;
  }
  const game_info* game_data() override { return has_game ? &game : nullptr; }
  void change_colors(int16 color, int16 team) override { colours.push_back({color, team}); }
  void set_chat_callbacks(ChatCallbacks* callbacks) override
  {
    chat = callbacks;
    chat_installs++;
  }
  void send_chat(const std::string& text) override { sent.push_back(text); }
  void retarget_join(const IPaddress* address) override
  {
    // The address holds its host in big-endian order. Swapping it lets tests compare with plain
    // constants such as kHostA.
    targets.push_back(address ? SDL_SwapBE32(address->host) : 0);
  }
  // Start and stop move one counter, so 1 means locating is on and 0 means the calls are balanced;
  // a second start or a missing stop would show up as another number.
  void start_locating() override { locating++; }
  void stop_locating() override { locating--; }
  void pump() override
  {
    pumps++;
    // The hook runs before the same pass polls its status, so in it join_result still gives the
    // outcome of the pass before.
    if (on_pump) on_pump();
  }

  bool has_lobby() override { return lobby; }
  IPaddress choose_internet_game() override
  {
    // Counted ahead of the throw, so a failed login still shows as a lobby run.
    lobby_runs++;
    if (lobby_fails) throw std::runtime_error("login failed");
    return lobby_choice;
  }
  void show_lobby_failure() override { lobby_failures++; }
  // Unless real_lobby is set, the lobby client is scripted too.
  bool lobby_is_connected() override { return real_lobby ? JoinNetwork::lobby_is_connected() : lobby_connected; }
  void pump_lobby() override
  {
    lobby_pumps++;
    if (real_lobby) JoinNetwork::pump_lobby();
  }
  void send_lobby_chat(const std::string& text) override
  {
    // The line is recorded whether or not it is passed on, so lobby_sent can be checked with the
    // scripted and the real client alike.
    lobby_sent.push_back(text);
    if (real_lobby) JoinNetwork::send_lobby_chat(text);
  }
  void set_lobby_adapter(MetaserverClient::NotificationAdapter* adapter) override
  {
    lobby_adapters.push_back(adapter);
    if (real_lobby) JoinNetwork::set_lobby_adapter(adapter);
  }

  bool lobby = false;
  bool lobby_fails = false;
  // Zeroed by default, so its port is 0, which the dialog takes as no game chosen.
  IPaddress lobby_choice = IPaddress();
  int lobby_runs = 0;
  int lobby_failures = 0;
  bool real_lobby = false;
  bool lobby_connected = false;
  int lobby_pumps = 0;
  std::vector<std::string> lobby_sent;
  std::vector<MetaserverClient::NotificationAdapter*> lobby_adapters;
  bool connect_succeeds = true;
  std::deque<int16> statuses;
  // When false, game_data returns null, which lets a test accept the player while no game
  // description is available.
  bool has_game = true;
  game_info game = game_info();
  std::vector<player_info> connects;
  std::vector<std::string> hosts;
  std::vector<std::pair<int16, int16>> colours;
  ChatCallbacks* chat = nullptr;
  int chat_installs = 0;
  std::vector<std::string> sent;
  std::vector<uint32> targets; // host order; 0 for none
  int locating = 0;
  int pumps = 0;
  std::function<void()> on_pump;
};

// Runs passes until the dialog stops or the script is done.
class ScriptedJoinDialog : public JoinDialog {
public:
  explicit ScriptedJoinDialog(FakeNetwork* network) : JoinDialog(network), fake(network) {}
  int passes = 0;
  bool stopped = false;
  int stops = 0;

protected:
  // Replaces the event loop with direct calls of gathererSearch. The before_run flag grants one
  // pass even when the script is empty, so run({}) polls once and gets -1, while two statuses give
  // exactly two passes. The limit of 100 stops a script that would otherwise go on too long.
  // Neither passes nor before_run is reset, so both carry over if the same dialog runs again.
  void Run() override
  {
    while (!stopped && passes < 100 && !(fake->statuses.empty() && !before_run)) {
      before_run = false;
      gathererSearch();
      passes++;
    }
  }
  // Ends nothing by itself: Run looks at the flag after the current pass. The counter lets a test
  // catch a dialog that stops twice.
  void Stop() override
  {
    stopped = true;
    stops++;
  }

private:
  FakeNetwork* fake;
  bool before_run = true;
};

// Builds a service instance as the locator would report it. The struct is zeroed first and the
// names are copied with strncpy, so a name shorter than its field ends in zeros, while one that
// fills the field has no terminator.
SSLP_ServiceInstance instance(const char* name, uint32 host, uint16 port = 4226)
{
  SSLP_ServiceInstance i = SSLP_ServiceInstance();
  std::strncpy(i.sslpsi_type, "Corvane Veilpass V1", sizeof i.sslpsi_type);
  std::strncpy(i.sslpsi_name, name, sizeof i.sslpsi_name);
  // Host and port are stored big-endian, so the host-order arguments are swapped on little-endian
  // machines.
  i.sslpsi_address.host = SDL_SwapBE32(host);
  i.sslpsi_address.port = SDL_SwapBE16(port);
  return i;
}

const uint32 kHostA = 0xC0000207; // 192.0.2.7
const uint32 kHostB = 0xC0000209; // 192.0.2.9

// Fetches a message from string set 136, so tests compare with the text by index instead of
// repeating its wording. Index 0 is shown before connecting and index 1 after it.
std::string join_text(int index)
{
  char text[256];
  return get_cstring_copy(text, 136, int16(index));
}

// The fixture owns the real widgets and the scripted network, and the dialog works on them through
// wrappers. Member order matters: the dialog is declared last, so it would go first even without
// TearDown, while the widgets and network it points to still exist.
class JoinLogic : public PreferencesTest {
protected:
  void SetUp() override
  {
    PreferencesTest::SetUp();
    // Must come before the dialog runs, since the messages it shows and those join_text reads come
    // from these string sets.
    install_builtin_string_sets();
    // The constructor already acts: it starts locating, clears the join target once and makes the
    // shared lobby client if there is none. That is why tests find one entry in targets before
    // they do anything.
    dialog.reset(new ScriptedJoinDialog(&network));
    dialog->cancel_widget = new ButtonWidget(&cancel);
    dialog->join_widget = new ButtonWidget(&join);
    dialog->find_internet_game_widget = new ButtonWidget(&find_internet_game);
    dialog->address_widget = new JoinAddressWidget(new EditTextWidget(&address));
    dialog->by_address_widget = new JoinByAddressWidget(new ToggleWidget(&by_address));
    dialog->name_widget = new NameWidget(new EditTextWidget(&name));
    // The assignment inside the argument keeps a direct pointer to the fake, so a test can set
    // values, pick entries and read labels behind the dialog's wrapper.
    dialog->colour_widget = new ColourWidget(colour = new FakeSelector);
    dialog->team_widget = new TeamWidget(team = new FakeSelector);
    dialog->message_widget = new StaticTextWidget(&message);
    dialog->gatherers_widget = gatherers = new FakeSelector;
    dialog->target_widget = new StaticTextWidget(&target);
    dialog->chat_entry_widget = chat_entry_wrapper = new EditTextWidget(&chat_entry);
    dialog->chat_target_widget = chat_target = new FakeSelector;
    dialog->chat_view_widget = chat_view_wrapper = new HistoricTextboxWidget(new TextBoxWrapper(&chat_view));
  }

  void TearDown() override
  {
    // The dialog goes before the lobby client, because its destructor works on that client and
    // leaves a fresh one behind. Deleting the client first would let the new one reach the next
    // test.
    dialog.reset();
    delete metaserver_client;
    metaserver_client = nullptr;
    // This history is a global, so lines left in it would appear in the next test's lobby chat.
    internet_chat_history.clear();
    PreferencesTest::TearDown();
  }

  // Sets the address and the toggle, then calls update_join_target itself, so the target line and
  // the join button match the new text without any widget event.
  void type_address(const std::string& text, bool by_address_on = true)
  {
    address.set_text(text.c_str());
    by_address.set_selection(by_address_on ? 1 : 0, false);
    dialog->update_join_target();
  }

  // Runs the dialog with the statuses; returns the join result.
  int run(std::initializer_list<int16> statuses)
  {
    network.statuses.assign(statuses.begin(), statuses.end());
    return dialog->runJoin();
  }

  // The widgets need the dialog environment from their construction on.
  std::unique_ptr<dialogfx::dialog_environment> environment{new dialogfx::dialog_environment()};
  // Declared before the dialog so that it outlives it: the dialog's destructor still calls
  // stop_locating and, after a connection, takes back its chat callbacks.
  FakeNetwork network;
  w_button cancel{"CANCEL", nullptr, nullptr};
  w_button join{"JOIN", nullptr, nullptr};
  w_button find_internet_game{"FIND INTERNET GAME", nullptr, nullptr};
  w_text_entry address{"Address", 400, ""};
  w_toggle by_address{"Join by address", false};
  w_text_entry name{"Name", 64, ""};
  w_static_text message{"", 4, 8};
  w_static_text target{"", 4, 8};
  w_text_entry chat_entry{"Chat", 200, ""};
  EditTextWidget* chat_entry_wrapper = nullptr;
  w_text_box chat_view{600, 6};
  HistoricTextboxWidget* chat_view_wrapper = nullptr;
  FakeSelector* colour = nullptr;
  FakeSelector* team = nullptr;
  FakeSelector* gatherers = nullptr;
  FakeSelector* chat_target = nullptr;
  std::unique_ptr<ScriptedJoinDialog> dialog;
};

TEST_F(JoinLogic, PreparesTheDialogAndLocatesWhileItExists)
{
  EXPECT_EQ(network.locating, 1);
  ASSERT_EQ(network.targets, std::vector<uint32>{0}); // nothing to join yet
  // One pass with status -1 leaves the result at 0, the value for a join that has not begun.
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(chat_target->labels, (std::vector<std::string>{"with joiners/gatherer", "with Internet players"}));
  EXPECT_EQ(colour->labels,
            (std::vector<std::string>{"Slate", "Red", "Violet", "Yellow", "White", "Orange", "Blue", "Green"}));
  EXPECT_EQ(team->labels, colour->labels);
  EXPECT_EQ(chat_target->value, 0);
  EXPECT_TRUE(chat_target->inactive);
  EXPECT_TRUE(chat_entry_wrapper->inactive);
  EXPECT_EQ(std::string(message.get_text()),
            "Click 'Join' to wait for an invitation into a network game of Corvane.");
  EXPECT_EQ(gatherers->labels, std::vector<std::string>{"None"});
  EXPECT_EQ(std::string(target.get_text()), "Choose a gatherer to join");
  EXPECT_TRUE(dialog->join_widget->inactive);

  dialog.reset();
  EXPECT_EQ(network.locating, 0);
  // No connection was made, so there were no callbacks to install and none to withdraw on
  // destruction.
  EXPECT_EQ(network.chat_installs, 0);
}

TEST_F(JoinLogic, JoinsTheTypedAddressShowingItFirst)
{
  name.set_text("Ann");
  colour->value = 3;
  team->value = 5;
  type_address("gatherer.example");
  EXPECT_EQ(std::string(target.get_text()), "Joins gatherer.example");
  EXPECT_FALSE(dialog->join_widget->inactive);

  // With an empty script this makes one pass and returns. The dialog stays prepared, so the
  // presses that follow act on it as if it were still open.
  dialog->runJoin();
  dialog->join_widget->clicked();
  ASSERT_EQ(network.connects.size(), 1u);
  EXPECT_EQ(network.hosts[0], "gatherer.example");
  const player_info& player = network.connects[0];
  EXPECT_EQ(pstring_to_std_string(player.name), "Ann");
  EXPECT_EQ(player.desired_color, 3);
  EXPECT_EQ(player.team, 5);
  // The player's wish travels in desired_color; color stays 0 in the request.
  EXPECT_EQ(player.color, 0);
  // Pressing join also stores the typed name in the preferences.
  EXPECT_EQ(pstring_to_std_string(player_prefs->name), "Ann");

  EXPECT_TRUE(dialog->is_connected());
  EXPECT_EQ(std::string(message.get_text()), join_text(1));
  EXPECT_TRUE(dialog->name_widget->wrapped->inactive);
  EXPECT_TRUE(colour->inactive);
  EXPECT_TRUE(team->inactive);
  EXPECT_TRUE(dialog->address_widget->wrapped->inactive);
  EXPECT_TRUE(dialog->by_address_widget->wrapped->inactive);
  EXPECT_TRUE(dialog->join_widget->inactive);
  EXPECT_TRUE(gatherers->inactive);
  EXPECT_FALSE(chat_entry_wrapper->inactive);
  EXPECT_FALSE(dialog->cancel_widget->inactive);
  // The dialog itself is the callback object, hence the comparison with its own address.
  EXPECT_EQ(network.chat, dialog.get());

  // A second press does not connect again.
  dialog->joinPressed();
  EXPECT_EQ(network.connects.size(), 1u);

  dialog.reset();
  // The destructor withdraws the callbacks; otherwise the network would keep a pointer to a dialog
  // that is gone.
  EXPECT_EQ(network.chat, nullptr);
}

TEST_F(JoinLogic, CutsTheAddressAndTheNameAndClampsColours)
{
  const std::string long_address(300, 'a');
  const std::string long_name(40, 'n');
  name.set_text(long_name.c_str());
  type_address(long_address);
  EXPECT_EQ(std::string(target.get_text()), "Joins " + long_address.substr(0, 255));

  // Colours and teams run from 0 to 7, and a value outside that becomes 0. The two are judged
  // separately: {65535, 2} sends 0 and 2, {8, 9} sends 0 and 0.
  struct {
    int colour, team;
    int16 sent_colour, sent_team;
  } cases[] = {{7, 0, 7, 0}, {8, 9, 0, 0}, {-1, 65535, 0, 0}, {65535, 2, 0, 2}, {1 << 20, 6, 0, 6}};
  for (const auto& c : cases) {
    colour->value = c.colour;
    team->value = c.team;
    network.connect_succeeds = false; // each press tries again
    dialog->joinPressed();
    SCOPED_TRACE(c.colour);
    const player_info& player = network.connects.back();
    EXPECT_EQ(player.desired_color, c.sent_colour);
    EXPECT_EQ(player.team, c.sent_team);
    // The first byte of a Pascal string is its length, so the 40 typed characters were cut to 32.
    EXPECT_EQ(player.name[0], 32);
    EXPECT_EQ(network.hosts.back(), long_address.substr(0, 255));
  }
}

// A refused connection must change nothing the player sees: the message stays at index 0, the
// widgets stay usable and no chat callbacks are installed, so a later press can still succeed.
TEST_F(JoinLogic, AFailedConnectionLeavesThePlayerChoosing)
{
  network.connect_succeeds = false;
  name.set_text("Ann");
  type_address("nowhere");
  dialog->runJoin();
  dialog->joinPressed();
  EXPECT_EQ(network.connects.size(), 1u);
  EXPECT_FALSE(dialog->is_connected());
  EXPECT_EQ(std::string(message.get_text()), join_text(0));
  EXPECT_FALSE(dialog->name_widget->wrapped->inactive);
  EXPECT_FALSE(dialog->join_widget->inactive);
  EXPECT_TRUE(chat_entry_wrapper->inactive);
  EXPECT_EQ(network.chat_installs, 0);

  network.connect_succeeds = true;
  dialog->joinPressed();
  EXPECT_TRUE(dialog->is_connected());
}

TEST_F(JoinLogic, AnEmptyAddressIsNotJoined)
{
  type_address("");
  EXPECT_TRUE(dialog->join_widget->inactive);
  EXPECT_EQ(std::string(target.get_text()), "Type the gatherer's address");
  // Called directly, past the inactive button, to show that joinPressed checks the target itself.
  dialog->joinPressed();
  EXPECT_TRUE(network.connects.empty());
}

// Result 0 means nothing has begun, 1 a join under way or ended without a game, 2 a new game
// starting and 3 a resumed one. Statuses a joiner does not expect, unknown numbers included, give
// 1 and end the dialog.
TEST_F(JoinLogic, EachStatusSetsTheResultAndEndsTheDialogWhereItShould)
{
  struct {
    int16 status;
    int result;
    bool ends;
  } cases[] = {
      {-1, 0, false},         {netConnecting, 1, false},     {netJoining, 1, false},
      {netWaiting, 1, false}, {netStarting, 2, true},        {netCancelled, 1, true},
      {netPlayerAdded, 1, false}, {netPlayerDropped, 1, false}, {netPlayerChanged, 1, false},
      {netJoinErrorOccurred, 1, true}, {netStartingResumeGame, 3, true},
      // Not a joiner's status: the join ends rather than going on.
      {netUninitialized, 1, true}, {netGathering, 1, true}, {netActive, 1, true},
      {netStopping, 1, true},  {netDown, 1, true},           {14, 1, true},
      {netAwaitingHello, 1, true}, {-2, 1, true},            {32767, 1, true},
      {-32768, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    FakeNetwork net;
    // This dialog has no widgets assigned, so runJoin and the status handling must also work
    // without them. A new one per case keeps results from carrying over.
    ScriptedJoinDialog d(&net);
    net.statuses = {c.status};
    EXPECT_EQ(d.runJoin(), c.result);
    EXPECT_EQ(d.stopped, c.ends);
    // Exactly one stop is expected where the status ends the dialog, not merely at least one.
    EXPECT_EQ(d.stops, c.ends ? 1 : 0);
  }
}

TEST_F(JoinLogic, TheResultFollowsTheLastPass)
{
  type_address("gatherer.example");
  // Filled with -9, which is no join result, so an entry the hook did not reach would fail its
  // check.
  int results[4] = {-9, -9, -9, -9};
  int pass = 0;
  // At pass n the hook stores the result of pass n-1. The third status, netConnecting, therefore
  // shows up in results[2] as 1, and the final 2 from netStarting is seen through the return
  // value, since no further pass follows. The join is pressed in the second pass.
  network.on_pump = [&] {
    if (pass > 0) results[pass - 1] = dialog->join_result();
    if (pass == 1) dialog->joinPressed();
    pass++;
  };
  EXPECT_EQ(run({-1, -1, netConnecting, netWaiting, netStarting}), 2);
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 0);
  EXPECT_EQ(results[2], 1);
  EXPECT_EQ(results[3], 1);
  EXPECT_EQ(dialog->passes, 5);
}

TEST_F(JoinLogic, AcceptanceShowsTheGameTypeAndSendsColourChanges)
{
  network.game.net_game_type = _game_of_king_of_the_hill;
  type_address("gatherer.example");
  dialog->runJoin();
  dialog->joinPressed();
  ASSERT_TRUE(colour->inactive);
  colour->choose(2); // not sent while waiting
  EXPECT_TRUE(network.colours.empty());

  // The first netPlayerAdded after connecting is the acceptance: it puts the game type in the
  // message and gives back the colour and team selectors, whose changes are now sent at once.
  network.statuses = {netPlayerAdded};
  dialog->gathererSearch();
  char expected[GAME_TEXT_SIZE];
  game_type_join_message(expected, _game_of_king_of_the_hill);
  EXPECT_EQ(std::string(message.get_text()), expected);
  EXPECT_TRUE(dialog->is_accepted());
  EXPECT_FALSE(colour->inactive);
  EXPECT_FALSE(team->inactive);

  colour->choose(4);
  // Set without a callback and then overwritten by the pick of 6, so 99 is not sent.
  team->value = 99;
  team->choose(6);
  colour->choose(8);
  // Each change sends colour and team together. Picking 4 sends {4, 0}, team 6 sends {4, 6}, and
  // colour 8, out of range, becomes 0 and sends {0, 6}.
  EXPECT_EQ(network.colours, (std::vector<std::pair<int16, int16>>{{4, 0}, {4, 6}, {0, 6}}));

  // Later players leave the message alone.
  message.set_text("unchanged");
  network.statuses = {netPlayerChanged, netPlayerDropped, netPlayerAdded};
  // One status is consumed per call, so three calls handle all three.
  for (int i = 0; i < 3; i++) dialog->gathererSearch();
  EXPECT_EQ(std::string(message.get_text()), "unchanged");
  EXPECT_EQ(dialog->join_result(), 1);
}

TEST_F(JoinLogic, AcceptanceIntoAnUnknownGameTypeKeepsTheWaitingMessage)
{
  // NUMBER_OF_GAME_TYPES is the first value past the valid ones; the others cover a negative and
  // the largest int16.
  const int16 types[] = {NUMBER_OF_GAME_TYPES, -1, 32767};
  for (int16 type : types) {
    SCOPED_TRACE(type);
    FakeNetwork net;
    net.game.net_game_type = type;
    ScriptedJoinDialog d(&net);
    w_static_text line("", 4, 8);
    d.message_widget = new StaticTextWidget(&line);
    d.runJoin();
    // Set after runJoin, which writes the opening message, so a change made by the acceptance
    // itself would be noticed.
    line.set_text("waiting");
    net.statuses = {netPlayerAdded, netStarting};
    d.gathererSearch();
    EXPECT_EQ(std::string(line.get_text()), "waiting");
    EXPECT_TRUE(d.is_accepted());
    d.gathererSearch();
    EXPECT_EQ(d.join_result(), 2);
    // The text widget is declared after the dialog and so is destroyed before it. Removing the
    // wrapper and clearing the pointer keeps the dialog's destructor away from it.
    delete d.message_widget;
    d.message_widget = nullptr;
  }
  FakeNetwork net;
  // Without game data there is no type to show, yet the acceptance still has to count.
  net.has_game = false;
  ScriptedJoinDialog d(&net);
  net.statuses = {netPlayerAdded};
  d.gathererSearch();
  EXPECT_TRUE(d.is_accepted());
}

// Row 0 is "None", so row n stands for the gatherer at index n-1. Finding a gatherer changes the
// list but not the target; the target moves when a row is picked or the chosen gatherer is lost.
TEST_F(JoinLogic, FoundGatherersAreListedAndJoinedOnlyWhenChosen)
{
  dialog->runJoin();
  SSLP_ServiceInstance a = instance("Ann's game", kHostA);
  SSLP_ServiceInstance b = instance("Bo's game", kHostB, 5000);
  gatherer_found(&a);
  gatherer_found(&b);
  EXPECT_EQ(gatherers->labels,
            (std::vector<std::string>{"None", "Ann's game at 192.0.2.7", "Bo's game at 192.0.2.9"}));
  EXPECT_EQ(network.targets, std::vector<uint32>{0}); // found is not chosen
  EXPECT_TRUE(dialog->join_widget->inactive);
  dialog->joinPressed();
  EXPECT_TRUE(network.connects.empty());

  gatherers->choose(2);
  EXPECT_EQ(network.targets.back(), kHostB);
  EXPECT_EQ(std::string(target.get_text()), "Joins Bo's game at 192.0.2.9");
  EXPECT_FALSE(dialog->join_widget->inactive);

  // Renamed: the same gatherer, still chosen.
  SSLP_ServiceInstance b2 = instance("Bo's second game", kHostB, 5000);
  // The report has a new name but the same address, so it updates the existing row instead of
  // adding one, and the target line is rewritten too.
  gatherer_found(&b2);
  EXPECT_EQ(gatherers->labels[2], "Bo's second game at 192.0.2.9");
  EXPECT_EQ(std::string(target.get_text()), "Joins Bo's second game at 192.0.2.9");

  // Another one lost: the choice follows its gatherer to its new row.
  gatherer_lost(&a);
  EXPECT_EQ(gatherers->labels, (std::vector<std::string>{"None", "Bo's second game at 192.0.2.9"}));
  EXPECT_EQ(gatherers->value, 1);
  EXPECT_EQ(network.targets.back(), kHostB);

  // The chosen one lost: nothing to join.
  gatherer_lost(&b2);
  EXPECT_EQ(gatherers->labels, std::vector<std::string>{"None"});
  EXPECT_EQ(gatherers->value, 0);
  EXPECT_EQ(network.targets.back(), 0u);
  EXPECT_TRUE(dialog->join_widget->inactive);
  dialog->joinPressed();
  EXPECT_TRUE(network.connects.empty());
}

TEST_F(JoinLogic, JoinsTheChosenGathererWithoutAnAddress)
{
  dialog->runJoin();
  SSLP_ServiceInstance a = instance("Ann's game", kHostA);
  gatherer_found(&a);
  gatherers->choose(1);
  dialog->join_widget->clicked();
  // No host string is passed, because the chosen gatherer's address already went to the network
  // through retarget_join.
  ASSERT_EQ(network.hosts, std::vector<std::string>{"(none)"});
  EXPECT_EQ(network.targets.back(), kHostA);
  EXPECT_TRUE(dialog->is_connected());

  // Once connected, a lost gatherer does not move the join.
  const size_t retargets = network.targets.size();
  gatherer_lost(&a);
  // Neither the loss nor a pick of "None" may add an entry to targets now, as the network is
  // already using the address it was given.
  gatherers->choose(0);
  EXPECT_EQ(network.targets.size(), retargets);
}

TEST_F(JoinLogic, ChoosingNoneClearsTheTarget)
{
  dialog->runJoin();
  SSLP_ServiceInstance a = instance("Ann's game", kHostA);
  gatherer_found(&a);
  gatherers->choose(1);
  gatherers->choose(0);
  EXPECT_EQ(network.targets.back(), 0u);
  gatherers->choose(7); // no such row
  // A row beyond the list counts as no choice, so the button stays off and the direct press does
  // not connect.
  EXPECT_TRUE(dialog->join_widget->inactive);
  dialog->joinPressed();
  EXPECT_TRUE(network.connects.empty());
}

TEST_F(JoinLogic, HostileServiceInstancesAreShownSafely)
{
  dialog->runJoin();
  SSLP_ServiceInstance full = instance("", kHostA);
  // The name fills the whole field with no zero at the end, so reading it must stop at the field's
  // size.
  std::memset(full.sslpsi_name, 'x', sizeof full.sslpsi_name); // no terminator
  full.sslpsi_name[3] = '\n';
  full.sslpsi_name[4] = char(0xff);
  gatherer_found(&full);
  ASSERT_EQ(dialog->found_gatherers().size(), 1u);
  // The 32 bytes become three x's, two question marks for the newline and the byte 0xff, and the
  // 27 x's that remain.
  EXPECT_EQ(dialog->found_gatherers()[0].name, "xxx??" + std::string(27, 'x'));

  gatherer_found(nullptr);
  gatherer_lost(nullptr);
  // Losing a gatherer that was not listed must leave the existing entry alone, as must a null
  // report.
  SSLP_ServiceInstance unknown = instance("never found", kHostB);
  gatherer_lost(&unknown);
  EXPECT_EQ(dialog->found_gatherers().size(), 1u);

  // A flood of gatherers: the list stays bounded.
  for (uint32 i = 0; i < 100; i++) {
    // Adding i to the host gives 100 different addresses, so none is taken for an update of an
    // earlier one and the limit is really reached.
    SSLP_ServiceInstance many = instance("many", 0x7f000001 + i);
    gatherer_found(&many);
  }
  EXPECT_EQ(dialog->found_gatherers().size(), size_t(SSLP_MAX_FOUND_INSTANCES));
  // One label more than the limit, for the "None" row.
  EXPECT_EQ(gatherers->labels.size(), size_t(SSLP_MAX_FOUND_INSTANCES) + 1);
}

TEST_F(JoinLogic, ReportsReachOnlyTheLivingDialog)
{
  // The found and lost reports are free functions that reach whichever dialog is alive, so
  // destruction has to unregister it or they would use a dead object.
  dialog.reset();
  SSLP_ServiceInstance a = instance("Ann's game", kHostA);
  gatherer_found(&a); // no dialog: nothing happens
  gatherer_lost(&a);
}

TEST_F(JoinLogic, ChatOpensOnceConnected)
{
  dialog->runJoin();
  // No callbacks are installed before the connection.
  EXPECT_EQ(network.chat, nullptr);
  type_address("gatherer.example");
  dialog->joinPressed();
  ASSERT_EQ(network.chat, dialog.get());
  network.chat->chat_line_received("Bo", "hello");
  network.chat->chat_line_received("", "");
  // A line is shown as name, colon, space and text, even when the name and text are both empty.
  EXPECT_EQ(dialog->players_chat().get_lines(), (std::vector<std::string>{"Bo: hello", ": "}));

  chat_entry.set_text("hi all");
  dialog->chatEntryKey('a'); // only Return sends
  EXPECT_TRUE(network.sent.empty());
  chat_entry_wrapper->enter_pressed();
  EXPECT_EQ(network.sent, std::vector<std::string>{"hi all"});
  // The entry is cleared after sending, which also makes the next sendChatLine find an empty line.
  EXPECT_STREQ(chat_entry.get_text(), "");
  dialog->sendChatLine(); // an empty line is not sent
  EXPECT_EQ(network.sent.size(), 1u);
}

TEST_F(JoinLogic, WithoutALobbyLoginTheChatIsWithThePlayersOnly)
{
  players_chat_history.append("from an earlier game");
  run({netWaiting, netWaiting});
  EXPECT_EQ(network.lobby_pumps, dialog->passes); // every pass pumps the lobby client too
  type_address("gatherer.example");
  dialog->joinPressed();
  EXPECT_TRUE(chat_target->inactive);
  EXPECT_EQ(chat_target->value, kJoinChatWithPlayers);
  EXPECT_TRUE(network.lobby_adapters.empty());
  EXPECT_EQ(chat_view_wrapper->get_history(), &players_chat_history);
  // Connecting empties the players' history, so a line from an earlier game does not appear in
  // this one.
  EXPECT_TRUE(players_chat_history.get_lines().empty());

  chat_target->value = kJoinChatWithInternet; // not a choice here, but never sent to a lobby that is gone
  chat_entry.set_text("hello");
  chat_entry_wrapper->enter_pressed();
  EXPECT_TRUE(network.lobby_sent.empty());
  EXPECT_EQ(network.sent, std::vector<std::string>{"hello"});

  dialog.reset();
  EXPECT_TRUE(network.lobby_adapters.empty());
}

TEST_F(JoinLogic, LoggedIntoTheLobbyTheChatStartsWithTheInternetPlayers)
{
  network.lobby_connected = true;
  dialog->runJoin();
  EXPECT_TRUE(chat_target->inactive);
  EXPECT_TRUE(network.lobby_adapters.empty()); // not before the connection
  // Added before the connection, to show that joining keeps the lobby history although it clears
  // the players' one.
  internet_chat_history.append("Ann: earlier in the lobby");
  type_address("gatherer.example");
  dialog->joinPressed();
  EXPECT_FALSE(chat_target->inactive);
  EXPECT_EQ(chat_target->value, kJoinChatWithInternet);
  ASSERT_EQ(network.lobby_adapters, std::vector<MetaserverClient::NotificationAdapter*>{dialog.get()});
  EXPECT_EQ(chat_view_wrapper->get_history(), &internet_chat_history);
  // The lobby chat so far stays in view.
  EXPECT_EQ(chat_view.get_lines(), std::vector<std::string>{"Ann: earlier in the lobby"});

  // The lobby's notifications, as the client makes them while pumped.
  MetaserverClient::NotificationAdapter* adapter = network.lobby_adapters[0];
  // These two notifications must add nothing to the chat, which the four expected lines below
  // confirm.
  adapter->players_in_room_changed();
  adapter->games_in_room_changed();
  adapter->received_chat_message("Bo", 1001, "anyone for a game?");
  adapter->received_chat_message("", 0, "");
  adapter->received_broadcast_message("The lobby closes at midnight");
  EXPECT_EQ(internet_chat_history.get_lines(),
            (std::vector<std::string>{"Ann: earlier in the lobby", "Bo: anyone for a game?", ": ",
                                      "The lobby closes at midnight"}));
  EXPECT_EQ(chat_view.get_lines(), internet_chat_history.get_lines());
  // A gatherer's line goes to the players' history even while the view shows the lobby, so the two
  // conversations do not mix.
  network.chat->chat_line_received("Cy", "from the gatherer");
  EXPECT_EQ(players_chat_history.get_lines(), std::vector<std::string>{"Cy: from the gatherer"});
  EXPECT_EQ(internet_chat_history.get_lines().size(), 4u);

  // Lines go where the target points, and the view follows it.
  chat_entry.set_text("to the lobby");
  chat_entry_wrapper->enter_pressed();
  chat_target->choose(kJoinChatWithPlayers);
  EXPECT_EQ(chat_view_wrapper->get_history(), &players_chat_history);
  chat_entry.set_text("to the players");
  chat_entry_wrapper->enter_pressed();
  chat_target->choose(kJoinChatWithInternet);
  EXPECT_EQ(chat_view_wrapper->get_history(), &internet_chat_history);
  EXPECT_EQ(network.lobby_sent, std::vector<std::string>{"to the lobby"});
  EXPECT_EQ(network.sent, std::vector<std::string>{"to the players"});

  // The lobby dropped the client meanwhile: the line goes to the players.
  network.lobby_connected = false;
  chat_entry.set_text("still here");
  chat_entry_wrapper->enter_pressed();
  EXPECT_EQ(network.lobby_sent.size(), 1u);
  EXPECT_EQ(network.sent.back(), "still here");

  dialog.reset();
  // The last adapter set is null, so the shared client does not keep a pointer to the destroyed
  // dialog.
  EXPECT_EQ(network.lobby_adapters.back(), nullptr);
}

TEST_F(JoinLogic, TheSharedLobbyClientIsMadeWithTheDialogAndLeftFreshAfterIt)
{
  // SetUp made the dialog while there was no client.
  ASSERT_NE(metaserver_client, nullptr);
  EXPECT_FALSE(metaserver_client->is_connected());
  // Ending the dialog still leaves a client in the global, but one without a login or an adapter.
  dialog.reset();
  ASSERT_NE(metaserver_client, nullptr);
  EXPECT_FALSE(metaserver_client->is_connected());
  EXPECT_EQ(metaserver_client->notification_adapter(), nullptr);

  // A client already there is the one the dialog uses.
  MetaserverClient* existing = metaserver_client;
  {
    // The fixture's dialog is already gone here, so this second one alone shares the client and
    // must not replace it on construction.
    ScriptedJoinDialog again(&network);
    EXPECT_EQ(metaserver_client, existing);
  }
  ASSERT_NE(metaserver_client, nullptr);
  EXPECT_FALSE(metaserver_client->is_connected());
}

// The shared client logged into the stand-in lobby on loopback: the lobby
// chat runs through the dialog's pumping once connected, and the login ends
// with the dialog.
TEST_F(JoinLogic, TheLobbyChatOfALoggedInClientRunsThroughTheDialogUntilItEnds)
{
  LobbyServer server;
  ASSERT_TRUE(server.running());
  point_lobby_settings_at(server);
  // The preferences hold the name as a Pascal string: the length byte first, then the characters.
  // The login uses it, and the echoed line below begins with it.
  player_prefs->name[0] = 3;
  std::memcpy(player_prefs->name + 1, "Sam", 3);
  ASSERT_NE(metaserver_client, nullptr); // made with the dialog
  // The login has to come before joinPressed, which looks at the lobby connection when it picks
  // the starting chat target and installs the adapter.
  default_metaserver_login(*metaserver_client);
  ASSERT_TRUE(metaserver_client->is_connected());

  network.real_lobby = true;
  dialog->runJoin();
  EXPECT_EQ(metaserver_client->notification_adapter(), nullptr);
  type_address("gatherer.example");
  dialog->joinPressed();
  EXPECT_EQ(chat_target->value, kJoinChatWithInternet);
  EXPECT_EQ(metaserver_client->notification_adapter(), dialog.get());

  chat_entry.set_text("hi from the join dialog");
  chat_entry_wrapper->enter_pressed();
  EXPECT_TRUE(network.sent.empty());
  // The typed line appears in the history when the server sends it back, prefixed with the
  // player's name, so the test has to wait for it.
  const std::string echo = "Sam: hi from the join dialog";
  auto echoed = [&] {
    const std::vector<std::string>& lines = internet_chat_history.get_lines();
    return std::find(lines.begin(), lines.end(), echo) != lines.end();
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // gathererSearch pumps the lobby client, which is how the echo arrives; the deadline keeps a
  // missing echo from hanging the test.
  while (!echoed() && std::chrono::steady_clock::now() < deadline)
    dialog->gathererSearch();
  EXPECT_TRUE(echoed());
  EXPECT_EQ(chat_view.get_lines(), internet_chat_history.get_lines());

  dialog.reset();
  ASSERT_NE(metaserver_client, nullptr);
  EXPECT_FALSE(metaserver_client->is_connected());
  EXPECT_EQ(metaserver_client->notification_adapter(), nullptr);
  EXPECT_TRUE(server.recorded("room closed"));
  // point_lobby_settings_at changed global settings, so the defaults are put back for later tests.
  default_metaserver_settings(current_metaserver_settings());
}

TEST_F(JoinLogic, WithoutALobbyFindInternetGameDoesNothing)
{
  dialog->runJoin();
  EXPECT_TRUE(dialog->find_internet_game_widget->inactive);
  dialog->find_internet_game_widget->clicked();
  EXPECT_EQ(network.lobby_runs, 0);
  EXPECT_TRUE(network.connects.empty());
}

TEST_F(JoinLogic, AGameChosenInTheLobbyIsJoinedByItsDottedAddress)
{
  network.lobby = true;
  network.lobby_choice.host = SDL_SwapBE32(0xCB007105); // 203.0.113.5
  network.lobby_choice.port = SDL_SwapBE16(6000);
  name.set_text("Ann");
  colour->value = 4;
  team->value = 2;
  dialog->runJoin();
  EXPECT_FALSE(dialog->find_internet_game_widget->inactive);
  dialog->find_internet_game_widget->clicked();
  EXPECT_EQ(network.lobby_runs, 1);
  // Going to the lobby stores the chosen colour and team in the preferences.
  EXPECT_EQ(player_prefs->color, 4);
  EXPECT_EQ(player_prefs->team, 2);
  // The chosen game is filled in as if typed: the toggle is switched on and the dotted address
  // entered, and the ordinary join by address does the rest. The port is not part of that text.
  EXPECT_EQ(by_address.get_selection(), 1);
  EXPECT_STREQ(address.get_text(), "203.0.113.5");
  ASSERT_EQ(network.hosts, std::vector<std::string>{"203.0.113.5"});
  EXPECT_TRUE(dialog->is_connected());
  EXPECT_TRUE(dialog->find_internet_game_widget->inactive);
}

TEST_F(JoinLogic, ALobbyWithoutAChoiceOrALoginJoinsNothing)
{
  network.lobby = true;
  dialog->runJoin();
  dialog->findInternetGame(); // port 0: none chosen
  EXPECT_EQ(network.lobby_failures, 0);
  network.lobby_fails = true;
  dialog->findInternetGame();
  // Both calls reached the lobby; the second threw, and the dialog caught it and showed the
  // failure alert instead of letting it out.
  EXPECT_EQ(network.lobby_runs, 2);
  EXPECT_EQ(network.lobby_failures, 1);
  EXPECT_TRUE(network.connects.empty());
  EXPECT_EQ(by_address.get_selection(), 0);
  EXPECT_FALSE(dialog->is_connected());
}

TEST_F(JoinLogic, CancelEndsTheDialog)
{
  dialog->runJoin();
  dialog->cancel_widget->clicked();
  EXPECT_TRUE(dialog->stopped);
  // No status has arrived, so cancelling leaves the result at 0.
  EXPECT_EQ(dialog->join_result(), 0);
}

} // namespace

namespace {

// The program's layer runs the lobby dialog; a lobby that does not answer
// ends it with the login's exception.
TEST(JoinNetworkDefaults, TheLobbyFailureIsTheNetworkErrorAlert)
{
  JoinNetwork real;
  EXPECT_TRUE(real.has_lobby());
  {
    dialogfx::dialog_environment environment;
    // The server's silence is waited for on the real clock.
    install_function_clock(nullptr);
    LobbyServer silent({"--stop-at", "salt"});
    ASSERT_TRUE(silent.running());
    metaserver_settings& settings = current_metaserver_settings();
    settings.host = "127.0.0.1";
    settings.port = silent.lobby();
    // The waits are set before the lobby runs, on the shared client that the lobby dialog then
    // uses; the call makes one if there is none.
    ensure_metaserver_client().set_login_waits(300, 300);
    EXPECT_THROW(real.choose_internet_game(), CommunicationsChannel::FailedToReceiveSpecificMessageException);
    // This test has no fixture to tidy up, so it deletes the client and clears the pointer itself,
    // then restores the default settings.
    delete metaserver_client;
    metaserver_client = nullptr;
    default_metaserver_settings(current_metaserver_settings());
  }
  // The alert counter may already have moved in earlier tests, so its growth is checked rather
  // than its value.
  const uint32 before = alerts_shown();
  // The alert's text is written to stderr, so capturing must begin before the call that shows it.
  testing::internal::CaptureStderr();
  real.show_lobby_failure();
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_EQ(alerts_shown(), before + 1);
  EXPECT_NE(shown.find("There was a problem connecting to the server that tracks Internet games."), std::string::npos)
      << shown;
}

} // namespace
