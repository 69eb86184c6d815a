// The gather dialog's logic against a scripted network layer: the list of
// waiting joiners, admission by hand and automatically within the eight
// places of a game, PLAY and CANCEL, chat routing, the callbacks it installs
// and removes, and the colours it hands out.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "csstrings.h"
#include "dialog_driver.h"
#include "fake_gather_network.h"
#include "network_dialogs_gather.h"
#include "network_private.h"
#include "preferences_fixture.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"
#include "w_list.h"
#include "w_room_lists.h"
#include "w_select_button.h"
#include "w_text_entry.h"

namespace {

// The widgets as the front end would make them; they outlive the dialog.
struct GatherWidgets {
  w_button cancel{"CANCEL", nullptr, nullptr};
  w_button play{"PLAY", nullptr, nullptr};
  w_toggle autogather{"Auto-Gather", false};
  w_items_in_room<prospective_joiner_info> joiners{nullptr, 200, 4};
  w_text_entry chat_entry{"Say", 64, ""};
  w_select_popup chat_choice{"Chat"};
  w_text_box chat_view{200, 6};
};

// Swaps the modal loop for a script. Run plays the script once and returns, so everything a test
// does to the open dialog happens inside that call, on one thread and without waiting for events.
class TestGatherDialog : public GatherDialog {
public:
  TestGatherDialog(GatherNetwork& network, ChatHistory& internet, GatherWidgets& w) : GatherDialog(network, internet)
  {
    // The wrappers only point at widgets that belong to GatherWidgets, so the widgets have to
    // exist before this constructor runs and stay until the dialog is gone.
    m_cancelWidget = new ButtonWidget(&w.cancel);
    m_startWidget = new ButtonWidget(&w.play);
    // The toggle is wrapped twice: ToggleWidget reaches the w_toggle, and AutogatherWidget gives
    // the dialog the meaning of it. The chat view below is layered in the same way.
    m_autogatherWidget = new AutogatherWidget(new ToggleWidget(&w.autogather));
    m_ungatheredWidget = new JoiningPlayerListWidget(&w.joiners);
    m_chatEntryWidget = new EditTextWidget(&w.chat_entry);
    m_chatChoiceWidget = new PopupSelectorWidget(&w.chat_choice);
    m_chatWidget = new HistoricTextboxWidget(new TextBoxWrapper(&w.chat_view));
  }

  // What happens while the modal dialog runs.
  std::function<void()> script;
  // One entry for each Stop call, in order. Tests compare the whole vector, so closing the dialog
  // twice would show up as well as closing it with the wrong answer.
  std::vector<bool> stops;

  ButtonWidget& play() { return *m_startWidget; }
  ButtonWidget& cancel() { return *m_cancelWidget; }
  JoiningPlayerListWidget& list() { return *m_ungatheredWidget; }
  EditTextWidget& entry() { return *m_chatEntryWidget; }
  SelectorWidget& choice() { return *m_chatChoiceWidget; }

protected:
  // The last Stop decides the answer. A script that never stops the dialog gives false, the same
  // as a cancel, which is why tests that ignore PLAY can expect false from run.
  bool Run() override
  {
    if (script)
      script();
    return !stops.empty() && stops.back();
  }
  void Stop(bool start) override { stops.push_back(start); }
};

class GatherLogic : public PreferencesTest {
protected:
  void SetUp() override
  {
    PreferencesTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(environment.reset(new dialogfx::dialog_environment()));
    // Set before the dialog is made, so that a preference left on cannot make the dialog admit
    // joiners a test merely wants listed.
    network_prefs->autogather = false;
    widgets.reset(new GatherWidgets());
    dialog.reset(new TestGatherDialog(network, internet, *widgets));
  }
  void TearDown() override
  {
    // The dialog goes first because its wrappers point into the widgets; the environment goes last
    // of the three.
    dialog.reset();
    widgets.reset();
    environment.reset();
    // This history is a global shared by all tests in the program, unlike the internet history,
    // which is a member and new for each test.
    players_chat_history.clear();
    PreferencesTest::TearDown();
  }

  // Runs the dialog with the script as its modal loop.
  bool run(std::function<void()> script)
  {
    // The script has to be stored before runGather, which reaches it through Run. The result is
    // what runGather makes of the recorded stops.
    dialog->script = script;
    return dialog->runGather();
  }
  void set_autogather(bool on) { widgets->autogather.set_selection(on ? 1 : 0); }
  // Reads the ids from the widget, that is, what the player sees. in_map reads the dialog's own
  // map instead, and a test that checks both shows that the two are kept in step.
  std::vector<int16> listed() const
  {
    std::vector<int16> ids;
    for (const prospective_joiner_info& j : widgets->joiners.get_items())
      ids.push_back(j.stream_id);
    return ids;
  }
  std::vector<int16> in_map() const
  {
    std::vector<int16> ids;
    for (const auto& entry : dialog->ungathered())
      ids.push_back(entry.first);
    return ids;
  }
  // Joiners shown one per pass with Auto-Gather off.
  void show_joiners(std::initializer_list<int16> streams)
  {
    for (int16 s : streams)
      network.arriving.push_back(joiner(s, "Joiner"));
    // All the joiners are queued first and each idle takes one of them, so as many passes are
    // needed as there are streams. With three streams the third joiner appears in the third pass.
    for (size_t i = 0; i < streams.size(); ++i)
      dialog->idle();
  }

  // Members are destroyed in reverse order, so the dialog, declared last, would go before the
  // widgets, the history and the network it refers to, even without the resets in TearDown.
  std::unique_ptr<dialogfx::dialog_environment> environment;
  FakeGatherNetwork network;
  ChatHistory internet;
  std::unique_ptr<GatherWidgets> widgets;
  std::unique_ptr<TestGatherDialog> dialog;
};

TEST_F(GatherLogic, PlayersOnlyWhenTheLobbyIsNotConnected)
{
  players_chat_history.append("old line");
  internet.append("old lobby line");
  // Noted inside the run and checked after it, because the callbacks are gone again by the time
  // run returns.
  bool callbacks_during_run = false;
  bool play_inactive = false;
  EXPECT_FALSE(run([&] {
    callbacks_during_run = network.gather == dialog.get() && network.chat == dialog.get();
    play_inactive = dialog->play().inactive;
  }));
  EXPECT_TRUE(callbacks_during_run);
  EXPECT_TRUE(play_inactive);
  EXPECT_EQ(widgets->chat_choice.get_labels(), (std::vector<std::string>{"with joiners", "with Internet players"}));
  EXPECT_TRUE(dialog->choice().inactive);
  EXPECT_EQ(dialog->choice().get_value(), kGatherChatWithJoiners);
  // Both histories were given an old line above; opening the dialog has to empty them so that chat
  // from an earlier game is not shown.
  EXPECT_TRUE(players_chat_history.get_lines().empty());
  EXPECT_TRUE(internet.get_lines().empty());
  EXPECT_EQ(network.adapter, nullptr);

  // The view shows the players' chat.
  network.chat = dialog.get();
  dialog->chat_line_received("Ann", "hello");
  EXPECT_EQ(widgets->chat_view.get_lines(), (std::vector<std::string>{"Ann: hello"}));
}

TEST_F(GatherLogic, WithTheLobbyConnectedTheInternetChatIsShown)
{
  network.lobby_connected = true;
  MetaserverClient::NotificationAdapter* adapter_during_run = nullptr;
  run([&] {
    // The pointer is copied here because the end of the dialog sets the network's adapter back to
    // null, as the last check of this test confirms.
    adapter_during_run = network.adapter;
    // The lobby's chat and broadcasts reach its history and the view.
    dialog->received_chat_message("Bo", 77, "anyone?");
    dialog->received_broadcast_message("Server going down");
    EXPECT_EQ(widgets->chat_view.get_lines(), (std::vector<std::string>{"Bo: anyone?", "Server going down"}));
    // Nothing is expected of these two notifications except that the dialog accepts them without
    // touching the histories checked below.
    dialog->players_in_room_changed();
    dialog->games_in_room_changed();
  });
  EXPECT_EQ(adapter_during_run, static_cast<MetaserverClient::NotificationAdapter*>(dialog.get()));
  EXPECT_FALSE(dialog->choice().inactive);
  EXPECT_EQ(dialog->choice().get_value(), kGatherChatWithInternet);
  EXPECT_EQ(internet.get_lines(), (std::vector<std::string>{"Bo: anyone?", "Server going down"}));
  EXPECT_EQ(network.adapter, nullptr);
}

TEST_F(GatherLogic, TheDialogsEndRemovesItsCallbacks)
{
  network.lobby_connected = true;
  run([] {});
  EXPECT_EQ(network.gather, nullptr);
  EXPECT_EQ(network.chat, nullptr);
  EXPECT_EQ(network.adapter, nullptr);
  // The loop's end takes the callbacks away but does not yet end the lobby connection's use; that
  // is counted when a dialog is destroyed, once for each of the two below.
  EXPECT_EQ(network.lobby_ends, 0);

  // Destroyed before its loop ended (the front end's loop threw, say): the
  // destructor removes them.
  std::unique_ptr<GatherWidgets> other(new GatherWidgets());
  {
    TestGatherDialog second(network, internet, *other);
    second.script = [&] { throw std::runtime_error("loop failed"); };
    EXPECT_THROW(second.runGather(), std::runtime_error);
    // The exception passed through runGather without any clean-up, so the callbacks still point at
    // the dialog. They are cleared when second leaves this block.
    EXPECT_EQ(network.gather, &second);
  }
  EXPECT_EQ(network.gather, nullptr);
  EXPECT_EQ(network.chat, nullptr);
  EXPECT_EQ(network.adapter, nullptr);
  EXPECT_EQ(network.lobby_ends, 1);

  // Destroyed early to see its own count; the reset in TearDown then finds an empty pointer and
  // does nothing.
  dialog.reset();
  EXPECT_EQ(network.lobby_ends, 2);
}

TEST_F(GatherLogic, JoinersAreListedInStreamOrderAndDropsRemoveThem)
{
  run([&] {
    // Arrival order differs from stream order on purpose: 9, 3, 5 arrive and 3, 5, 9 are listed.
    show_joiners({9, 3, 5});
    EXPECT_EQ(listed(), (std::vector<int16>{3, 5, 9}));
    // One pump of each kind for each pass, and show_joiners made three passes.
    EXPECT_EQ(network.service_pumps, 3);
    EXPECT_EQ(network.lobby_pumps, 3);

    // The same stream again replaces its record.
    prospective_joiner_info again = joiner(5, "Renamed");
    network.arriving.push_back(again);
    dialog->idle();
    ASSERT_EQ(widgets->joiners.get_items().size(), 3u);
    // The name is a Pascal string whose first byte is its length: 7 for "Renamed", where the
    // record it replaced had 6 for "Joiner". The list still holds three rows.
    EXPECT_EQ(widgets->joiners.get_items()[1].name[0], 7);

    network.report(&GatherCallbacks::onJoinerDropped, 3);
    EXPECT_EQ(listed(), (std::vector<int16>{5, 9}));
    // A stream that was never listed changes nothing.
    network.report(&GatherCallbacks::onJoinerDropped, 42);
    EXPECT_EQ(in_map(), (std::vector<int16>{5, 9}));
    EXPECT_EQ(listed(), (std::vector<int16>{5, 9}));
  });
  EXPECT_TRUE(network.admitted.empty());
}

TEST_F(GatherLogic, ARowClickAdmitsTheJoinerUntilTheGameIsFull)
{
  run([&] {
    show_joiners({4, 6, 8});
    // With six in the game there are two places left for the three joiners listed.
    network.players = 6;
    ASSERT_EQ(widgets->joiners.get_items().size(), 3u);
    dialog->list().item_clicked(widgets->joiners.get_items()[0]);
    EXPECT_EQ(network.admitted, (std::vector<int16>{4}));
    EXPECT_EQ(network.colors, &reassign_player_colors);
    EXPECT_EQ(listed(), (std::vector<int16>{6, 8}));

    // Six players and one admitted: one place is left, before any acceptance.
    EXPECT_TRUE(dialog->gatherJoiner(widgets->joiners.get_items()[0]));
    EXPECT_EQ(dialog->pending_admissions(), 2u);
    // A copy, not a reference: admissions and drops rebuild the list, and this record is used
    // again after the list has changed.
    const prospective_joiner_info last = widgets->joiners.get_items()[0];
    // Six players and two pending make eight, so the dialog refuses without asking the network;
    // the list of admitted streams stays at 4 and 6.
    EXPECT_FALSE(dialog->gatherJoiner(last));
    EXPECT_EQ(network.admitted, (std::vector<int16>{4, 6}));
    EXPECT_EQ(listed(), (std::vector<int16>{8}));

    // An admitted joiner that goes before accepting frees its place.
    network.report(&GatherCallbacks::onJoinerDropped, 6);
    // Stream 6 is no longer in the list when it drops, yet it still has to be taken out of the
    // pending count. Six and one make seven, which leaves room for 8.
    EXPECT_EQ(dialog->pending_admissions(), 1u);
    EXPECT_TRUE(dialog->gatherJoiner(last));
    EXPECT_EQ(network.admitted, (std::vector<int16>{4, 6, 8}));

    // Accepted ones are counted by the network layer instead.
    network.accept(4);
    network.accept(8);
    // Each acceptance moves one from the pending count to the network's count: 6 + 2 becomes 8 +
    // 0. The total must not change, or a place would be counted twice or lost.
    EXPECT_EQ(dialog->pending_admissions(), 0u);
    EXPECT_EQ(network.players, 8);
    network.arriving.push_back(joiner(10, "Late"));
    dialog->idle();
    // Nobody is pending now, but eight players are in, so the late joiner is refused and remains
    // in the list.
    EXPECT_FALSE(dialog->gatherJoiner(widgets->joiners.get_items()[0]));
    EXPECT_EQ(listed(), (std::vector<int16>{10}));
  });
}

TEST_F(GatherLogic, AnAdmissionTheNetworkRefusesLeavesTheJoinerListed)
{
  run([&] {
    show_joiners({2});
    // The refusal comes from the network layer here, not from a full game. A joiner must leave the
    // list and be counted as pending only after the network agreed, otherwise he would hold a
    // place nobody can use.
    network.admit_result = false;
    EXPECT_FALSE(dialog->gatherJoiner(widgets->joiners.get_items()[0]));
    EXPECT_EQ(listed(), (std::vector<int16>{2}));
    EXPECT_EQ(dialog->pending_admissions(), 0u);
  });
}

TEST_F(GatherLogic, AutoGatherFillsEightPlacesCountingThoseNotYetAccepted)
{
  run([&] {
    // Five players leave three places. Five joiners are waiting, so two of them must be left over.
    network.players = 5;
    show_joiners({30, 10, 20, 50, 40});
    EXPECT_TRUE(network.admitted.empty());

    set_autogather(true);
    dialog->idle();
    // Oldest connections first, and only as many as there are places.
    EXPECT_EQ(network.admitted, (std::vector<int16>{10, 20, 30}));
    EXPECT_EQ(listed(), (std::vector<int16>{40, 50}));

    // The acceptances have not come: the next pass admits nobody.
    dialog->idle();
    // The network still reports five players, and the three pending ones fill the rest: 5 + 3 = 8.
    // Without the pending count this pass would admit 40 and 50 too.
    EXPECT_EQ(network.admitted.size(), 3u);
    network.accept(10);
    network.accept(20);
    network.accept(30);
    dialog->idle();
    EXPECT_EQ(network.admitted.size(), 3u);
    EXPECT_EQ(listed(), (std::vector<int16>{40, 50}));

    // A gathered player who leaves frees a place for the lowest stream.
    --network.players;
    // The report only tells the dialog; the test lowered the count itself just before. Seven
    // players and nobody pending leave one place, which goes to 40.
    network.report(&GatherCallbacks::onGatheredPlayerDropped, 20);
    dialog->idle();
    EXPECT_EQ(network.admitted, (std::vector<int16>{10, 20, 30, 40}));
    EXPECT_EQ(listed(), (std::vector<int16>{50}));
  });
}

TEST_F(GatherLogic, AutoGatherAdmitsAJoinerInThePassThatShowsIt)
{
  // Switched on before the dialog opens, so the first pass both receives the joiner and admits
  // him, and he never remains in the list.
  set_autogather(true);
  run([&] {
    network.arriving.push_back(joiner(7, "Quick"));
    dialog->idle();
    EXPECT_EQ(network.admitted, (std::vector<int16>{7}));
    EXPECT_TRUE(listed().empty());
  });
}

TEST_F(GatherLogic, PlayIsActiveWhileMoreThanOnePlayerIsGathered)
{
  run([&] {
    show_joiners({1});
    dialog->gatherJoiner(widgets->joiners.get_items()[0]);
    // Admitting a joiner is not enough: he counts as a player from his acceptance on, and PLAY has
    // to wait for that.
    EXPECT_TRUE(dialog->play().inactive);
    network.accept(1);
    EXPECT_FALSE(dialog->play().inactive);
    network.report(&GatherCallbacks::onGatheredPlayerChanged, 1);
    EXPECT_FALSE(dialog->play().inactive);
    // Back to the gatherer alone. The button is worked out anew from the network's count when the
    // callback comes, so the count has to be set first.
    network.players = 1;
    network.report(&GatherCallbacks::onGatheredPlayerDropped, 1);
    EXPECT_TRUE(dialog->play().inactive);
  });
}

TEST_F(GatherLogic, PlayDropsTheJoinersStillWaitingAndStartsTheGame)
{
  const bool start = run([&] {
    show_joiners({12, 11});
    dialog->gatherJoiner(widgets->joiners.get_items()[0]); // 11
    network.accept(11);
    network.arriving.push_back(joiner(13, "Third"));
    dialog->idle();
    dialog->play().clicked();
  });
  EXPECT_TRUE(start);
  // Stream 11 has accepted and stays; 12 and 13 are merely waiting and are turned away in stream
  // order before the game starts.
  EXPECT_EQ(network.dropped, (std::vector<int16>{12, 13}));
  EXPECT_EQ(dialog->stops, (std::vector<bool>{true}));
}

TEST_F(GatherLogic, CancelClosesWithoutTheGame)
{
  const bool start = run([&] {
    show_joiners({3});
    dialog->cancel().clicked();
  });
  EXPECT_FALSE(start);
  EXPECT_EQ(dialog->stops, (std::vector<bool>{false}));
  // The dialog does not drop the waiting joiner itself on CANCEL; it only stops with false.
  EXPECT_TRUE(network.dropped.empty());
}

TEST_F(GatherLogic, HostileJoinerValuesAreBoundedBeforeTheyAreShown)
{
  run([&] {
    prospective_joiner_info hostile = joiner(5, "x");
    // The length byte claims 255 characters, more than the array holds, and the loop below leaves
    // no terminator either, so reading by either rule would run past the field.
    hostile.name[0] = 255;
    for (size_t i = 1; i < sizeof(hostile.name); ++i)
      hostile.name[i] = 'A';
    hostile.color = -4;
    hostile.team = 300;
    network.arriving.push_back(hostile);
    // A negative stream id is kept as it is and sorts before 5, which puts this joiner in row 0.
    // Colour 8 is the first value past the valid 0 to 7.
    prospective_joiner_info negative = joiner(-7, "Neg");
    negative.color = 8;
    negative.team = -1;
    network.arriving.push_back(negative);
    dialog->idle();
    dialog->idle();
    ASSERT_EQ(listed(), (std::vector<int16>{-7, 5}));
    const prospective_joiner_info& shown = widgets->joiners.get_items()[1];
    // The length is cut to what fits after the length byte itself, while bad colours and teams
    // fall back to 0.
    EXPECT_EQ(shown.name[0], sizeof(shown.name) - 1);
    EXPECT_EQ(shown.color, 0);
    EXPECT_EQ(shown.team, 0);
    EXPECT_EQ(widgets->joiners.get_items()[0].color, 0);
    EXPECT_EQ(widgets->joiners.get_items()[0].team, 0);
  });
}

TEST_F(GatherLogic, ChatGoesToTheTargetTheSelectorNames)
{
  network.lobby_connected = true;
  run([&] {
    widgets->chat_entry.set_text("to the lobby");
    dialog->entry().enter_pressed();
    EXPECT_EQ(network.lobby_sent, (std::vector<std::string>{"to the lobby"}));
    // A sent line empties the entry, so pressing enter again cannot send the same text twice.
    EXPECT_STREQ(widgets->chat_entry.get_text(), "");

    // Lobby chat while the joiners' chat is shown is kept, not shown.
    dialog->choice().set_value(kGatherChatWithJoiners);
    // The handler is called directly after the selector is set, since the dialog needs both: the
    // value for where to send and the change for which history to show.
    dialog->chatTargetChanged(kGatherChatWithJoiners);
    dialog->chat_line_received("Cy", "ready");
    dialog->received_chat_message("Di", 3, "hi all");
    EXPECT_EQ(widgets->chat_view.get_lines(), (std::vector<std::string>{"Cy: ready"}));
    widgets->chat_entry.set_text("to the players");
    dialog->chatEntryKey('a');
    EXPECT_TRUE(network.chat_sent.empty());
    // 13 is the carriage return; the letter before it left the line unsent and still in the entry.
    dialog->chatEntryKey(13);
    EXPECT_EQ(network.chat_sent, (std::vector<std::string>{"to the players"}));

    dialog->choice().set_value(kGatherChatWithInternet);
    dialog->chatTargetChanged(kGatherChatWithInternet);
    // Changing the target replaces the view with that history. The line sent to the lobby earlier
    // is not in it, so the dialog adds no copy of its own.
    EXPECT_EQ(widgets->chat_view.get_lines(), (std::vector<std::string>{"Di: hi all"}));
  });
  EXPECT_EQ(network.lobby_sent.size(), 1u);
}

// ---- Colours ----

struct ColourCase {
  const char* what;
  int16 options;
  std::vector<int16> wishes, teams;
  // The expected result, index by index with wishes. teams_after differs from teams where a team
  // is out of range or has to follow the colour.
  std::vector<int16> colors, teams_after;
};

TEST(GatherColours, EveryPlayerGetsAColourOfItsOwn)
{
  // Wishes are granted first, lower teams before higher and then in player order; the rest take
  // the lowest free colours. With wishes 4, 4, 0 and teams 1, 0, 0, player 1 gets 4, player 2 gets
  // 0, and player 0 is left with 1. Wishes 0, 0, 0, 1 give 0, 2, 3, 1, because the last player's
  // wish is settled before free colours are handed out. Teams 12 and -3 become 0 before the
  // ordering, so player 0 wins colour 6; sorted as they stand, -3 would have come first.
  const ColourCase cases[] = {
    {"distinct wishes kept", 0, {3, 1, 6}, {0, 0, 0}, {3, 1, 6}, {0, 0, 0}},
    {"a shared wish goes to the first; the other takes colour 0", 0, {2, 2}, {0, 0}, {2, 0}, {0, 0}},
    {"lower teams keep their wishes first", 0, {4, 4, 0}, {1, 0, 0}, {1, 4, 0}, {1, 0, 0}},
    {"free colours in order", 0, {0, 0, 0, 1}, {0, 0, 0, 0}, {0, 2, 3, 1}, {0, 0, 0, 0}},
    {"unique teams follow the colour", GATHER_FORCE_UNIQUE_TEAMS, {5, 5, 7}, {2, 2, 2}, {5, 0, 7}, {5, 0, 7}},
    {"wishes outside the colours are none", 0, {-1, 8, 300}, {0, 0, 0}, {0, 1, 2}, {0, 0, 0}},
    {"unique teams with bad wishes", GATHER_FORCE_UNIQUE_TEAMS, {-5, 1, 9}, {0, 0, 0}, {0, 1, 2}, {0, 1, 2}},
    {"teams outside the colours become team 0", 0, {6, 6, 2}, {12, -3, 0}, {6, 0, 2}, {0, 0, 0}},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.what);
    player_info players[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS] = {};
    const int16 count = int16(c.wishes.size());
    for (int16 i = 0; i < count; ++i) {
      players[i].desired_color = c.wishes[i];
      players[i].team = c.teams[i];
      // A value no case expects, so a player the function skipped is noticed.
      players[i].color = -99;
    }
    reassign_colors(players, count, c.options);
    std::vector<int16> colors, teams;
    for (int16 i = 0; i < count; ++i) {
      colors.push_back(players[i].color);
      teams.push_back(players[i].team);
    }
    EXPECT_EQ(colors, c.colors);
    EXPECT_EQ(teams, c.teams_after);
  }
}

TEST(GatherColours, EightPlayersWishingOneColourGetAllEight)
{
  for (int16 options : {int16(0), GATHER_FORCE_UNIQUE_TEAMS}) {
    player_info players[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS] = {};
    for (player_info& p : players)
      p.desired_color = 7;
    reassign_colors(players, MAXIMUM_NUMBER_OF_NETWORK_PLAYERS, options);
    std::vector<bool> seen(8, false);
    for (const player_info& p : players) {
      // These stop the test at once, because the colour is used as an index into seen just below.
      ASSERT_GE(p.color, 0);
      ASSERT_LT(p.color, 8);
      EXPECT_FALSE(seen[p.color]);
      seen[p.color] = true;
    }
    // All teams are 0, so player order decides and the first player gets the wish.
    EXPECT_EQ(players[0].color, 7);
  }
  // A count past the game's places stays within the eight.
  player_info players[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS] = {};
  // With all wishes 0, player 0 keeps 0 and the others take 1 to 7 in order. The array has eight
  // entries, so a count of 40 taken at its word would write far past it.
  reassign_colors(players, 40, 0);
  EXPECT_EQ(players[7].color, 7);
}

TEST(GatherColours, TheColourFunctionRecolorsTheTopologysPlayers)
{
  TopologyRecord record = {};
  record.player_count = 3;
  record.game_data.game_options = 0;
  const int16 wishes[] = {1, 1, 250};
  const int16 teams[] = {0, 40, 0};
  for (int16 i = 0; i < 3; ++i) {
    record.players[i].player_data.desired_color = wishes[i];
    record.players[i].player_data.team = teams[i];
  }
  // Stale data past the players is left alone.
  record.players[3].player_data.color = 99;

  // topology is a global and record lives on this stack, so the old pointer has to be put back
  // before the test returns. The checks below read record directly and come after that.
  TopologyRecord* const saved = topology;
  topology = &record;
  // A count past the topology's is the topology's.
  reassign_player_colors(0, 9);
  topology = nullptr;
  reassign_player_colors(0, 3); // no topology: nothing to do
  topology = saved;

  EXPECT_EQ(record.players[0].player_data.color, 1);
  EXPECT_EQ(record.players[1].player_data.color, 0);
  EXPECT_EQ(record.players[1].player_data.team, 0);
  // 250 is no colour, so player 2 counts as wishing nothing; 1 and 0 are taken and 2 is the lowest
  // left.
  EXPECT_EQ(record.players[2].player_data.color, 2);
  EXPECT_EQ(record.players[3].player_data.color, 99);
}

} // namespace
