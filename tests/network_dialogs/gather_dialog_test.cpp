// The gather dialog run headless over a scripted network layer: its widgets,
// how it closes, the joiner list's rows and clicks, PLAY with admitted
// joiners, Auto-Gather, the chat, and what its end leaves behind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "fake_gather_network.h"
#include "metaserver_dialogs.h"
#include "network_dialog_widgets.h"
#include "network_dialogs_sdl_gather.h"
#include "preferences_fixture.h"
#include "sdl_dialogs.h"
#include "sdl_fonts.h"
#include "sdl_widgets.h"
#include "w_list.h"
#include "w_room_lists.h"
#include "w_select_button.h"
#include "w_text_entry.h"

namespace {

// Runs the whole gather dialog over a FakeGatherNetwork, with a dialog_driver feeding it a script
// of steps, one a pass. Input events and queued joiners take effect after the step that pushed
// them returns, so their results are read in a later step or after the run. Calls through the
// network's callbacks act at once and can be checked in the same step. The dialog is built in
// SetUp, so a test that needs another Auto-Gather preference has to build it anew.
typedef w_items_in_room<prospective_joiner_info> joiner_list;

// The widgets' places in the dialog.
enum {
  // The places count every widget, so the spacers at 1 and 4 use up a number without having a
  // name. A widget added to the dialog shifts those after it, and the numbers here must follow.
  TITLE = 0,
  JOINERS = 2,
  AUTOGATHER = 3,
  PLAYERS = 5,
  PLAY = 6,
  CANCEL = 7,
  CHAT_TARGET = 8,
  CHAT_BOX = 9,
  CHAT_ENTRY = 10,
  WIDGET_COUNT = 11
};

// A wrong place or type is reported as a failure and gives null, without reading past the end. The
// checks are EXPECT because ASSERT returns without a value, which a function with a result does
// not allow.
template <class W>
W* at(dialog& d, size_t index)
{
  EXPECT_LT(index, d.get_widgets().size());
  W* w = index < d.get_widgets().size() ? dynamic_cast<W*>(d.get_widgets()[index]) : nullptr;
  EXPECT_NE(w, nullptr) << "widget " << index;
  return w;
}

// The dialog with its stop reachable, as a button or the network would reach it.
class StoppableGatherDialog : public SdlGatherDialog {
public:
  using SdlGatherDialog::SdlGatherDialog;
  using SdlGatherDialog::Stop;
};

class GatherDialogTest : public PreferencesTest {
protected:
  void SetUp() override
  {
    PreferencesTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(environment.reset(new dialogfx::dialog_environment()));
    // Set before the dialog is built, since its Auto-Gather toggle starts from this preference.
    network_prefs->autogather = false;
    gather.reset(new StoppableGatherDialog(network, internet));
  }
  void TearDown() override
  {
    // The dialog goes first: it stores its Auto-Gather choice as it is destroyed, so the
    // preferences must still be in place, and its widgets were made within the environment.
    gather.reset();
    environment.reset();
    // This history belongs to no fixture, so lines left in it could show in the chat box of a
    // later test.
    players_chat_history.clear();
    PreferencesTest::TearDown();
  }

  // Blocks until the dialog closes and tells whether the game is to start. A script that runs out
  // without closing the dialog still ends the run, with false.
  bool run(dialogfx::dialog_driver& driver)
  {
    driver.install();
    return gather->runGather();
  }

  // The stream ids in row order, read from the list widget itself. This also works after a run,
  // because the dialog object outlives it.
  std::vector<int16> listed()
  {
    std::vector<int16> ids;
    for (const prospective_joiner_info& j : at<joiner_list>(gather->get_dialog(), JOINERS)->get_items())
      ids.push_back(j.stream_id);
    return ids;
  }

  // Moves the pointer over a row of the joiner list and clicks it.
  static void click_row(dialog& d, size_t row)
  {
    joiner_list* list = at<joiner_list>(d, JOINERS);
    // The point lies past the list's left and top insets, then ten pixels into the row and one
    // below its upper edge. With rows 12 pixels high, row 2 is clicked 25 pixels below the top of
    // the first row. Rows are counted from the top of the list as shown, so the number is the
    // joiner's index only while the list is not scrolled.
    const int x = d.rect.x + list->rect.x + get_dialog_space(7) + 10;
    const int y = d.rect.y + list->rect.y + get_dialog_space(6) + int(row) * list->get_row_height() + 1;
    dialogfx::push_mouse_motion(x, y);
    dialogfx::push_mouse_down(x, y);
  }
  static void click(dialog& d, size_t index)
  {
    widget* w = d.get_widgets()[index];
    dialogfx::push_mouse_down(dialogfx::screen_x_of(d, *w), dialogfx::screen_y_of(d, *w));
  }
  // Joiners that arrive one a pass, Auto-Gather off.
  dialogfx::dialog_driver& arriving(dialogfx::dialog_driver& driver, const std::vector<prospective_joiner_info>& joiners)
  {
    // The joiners are captured by value: the step runs later, when the caller's temporary vector
    // is gone.
    driver.then([this, joiners](dialog&) {
      for (const prospective_joiner_info& j : joiners)
        network.arriving.push_back(j);
    });
    // A pass polls one joiner, so three joiners need three idle passes before the next step can
    // count on all the rows.
    return driver.idle(int(joiners.size()));
  }

  std::unique_ptr<dialogfx::dialog_environment> environment;
  // Declared before the dialog that is given them, so the network and the history are destroyed
  // after it.
  FakeGatherNetwork network;
  ChatHistory internet;
  std::unique_ptr<StoppableGatherDialog> gather;
};

TEST_F(GatherDialogTest, ItShowsItsWidgetsInOrder)
{
  // Shows that the step ran; without it a script that was never called would pass with nothing
  // checked.
  bool looked = false;
  dialogfx::dialog_driver driver;
  driver.then([&](dialog& d) {
    looked = true;
    EXPECT_EQ(&d, &gather->get_dialog());
    ASSERT_EQ(d.get_widgets().size(), size_t(WIDGET_COUNT));
    EXPECT_STREQ(at<w_static_text>(d, TITLE)->get_text(), "GATHER NETWORK GAME");
    EXPECT_NE(at<w_spacer>(d, 1), nullptr);
    joiner_list* list = at<joiner_list>(d, JOINERS);
    EXPECT_EQ(list->get_shown(), 3u);
    EXPECT_EQ(list->get_num_items(), 0u);
    w_toggle* autogather = at<w_toggle>(d, AUTOGATHER);
    ASSERT_EQ(autogather->get_num_labels(), 2u);
    EXPECT_STREQ(autogather->get_labels()[0], "Off");
    EXPECT_STREQ(autogather->get_labels()[1], "On");
    EXPECT_EQ(autogather->get_selection(), 0u);
    EXPECT_NE(at<w_spacer>(d, 4), nullptr);
    EXPECT_FALSE(at<w_players_in_game2>(d, PLAYERS)->postgame);
    // PLAY waits for a second player.
    EXPECT_NE(at<w_left_button>(d, PLAY), nullptr);
    EXPECT_FALSE(d.get_widgets()[PLAY]->enabled);
    EXPECT_TRUE(at<w_right_button>(d, CANCEL)->enabled);
    w_select_popup* target = at<w_select_popup>(d, CHAT_TARGET);
    EXPECT_EQ(target->get_labels(), (std::vector<std::string>{"with joiners", "with Internet players"}));
    // Without the lobby the chat is the players' only.
    EXPECT_EQ(target->get_selection(), 0);
    EXPECT_FALSE(target->enabled);
    EXPECT_EQ(at<w_text_box>(d, CHAT_BOX)->get_shown(), 6u);
    w_text_entry* entry = at<w_text_entry>(d, CHAT_ENTRY);
    EXPECT_STREQ(entry->get_text(), "");
    EXPECT_TRUE(entry->full_width);
    EXPECT_EQ(entry->alignment, WIDGET_ALIGN_LEFT);
    // The network layer reaches the dialog while it runs.
    EXPECT_EQ(network.gather, gather.get());
    EXPECT_EQ(network.chat, gather.get());
  });
  EXPECT_FALSE(run(driver));
  EXPECT_TRUE(looked);
  // The callbacks are taken back as the run ends, although the dialog object lives on.
  EXPECT_EQ(network.gather, nullptr);
  EXPECT_EQ(network.chat, nullptr);
}

TEST_F(GatherDialogTest, OnlyAStartOrAResultOfZeroStartsTheGame)
{
  const struct {
    const char* what;
    dialogfx::step close;
    // The result and the start are listed apart because a positive result is no start: 1 gives
    // false and 0 gives true. Stop translates its flag into the same numbers, -1 without a start
    // and 0 with one.
    int result;
    bool start;
  } cases[] = {
      {"CANCEL", [](dialog& d) { click(d, CANCEL); }, -1, false},
      {"Escape", dialogfx::key(SDLK_ESCAPE), -1, false},
      {"closed with 1", dialogfx::close_with(1), 1, false},
      {"closed with -1", dialogfx::close_with(-1), -1, false},
      {"closed with 0", dialogfx::close_with(0), 0, true},
      {"stopped without a start", [this](dialog&) { gather->Stop(false); }, -1, false},
      {"stopped with a start", [this](dialog&) { gather->Stop(true); }, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied in a step of its own, because reset with a new dialog would build that one while the
    // old one still existed.
    gather.reset();
    gather.reset(new StoppableGatherDialog(network, internet));
    dialogfx::dialog_driver driver;
    // The idle steps are there to be left over. A dialog that stayed open would use them up, so
    // finding both unused shows that it closed in the pass of the closing step.
    driver.then(c.close).idle(2);
    EXPECT_EQ(run(driver), c.start);
    EXPECT_EQ(gather->get_dialog().get_result(), c.result);
    EXPECT_EQ(driver.steps_left(), 2u) << "closed in the pass of the step";
    EXPECT_EQ(network.gather, nullptr);
  }
}

TEST_F(GatherDialogTest, PlayStartsTheGameWithTheAdmittedJoiners)
{
  std::vector<int16> dropped_before_play;
  bool play_enabled_after_accept = false;
  dialogfx::dialog_driver driver;
  arriving(driver, {joiner(21, "Ann"), joiner(22, "Bo"), joiner(23, "Cy")});
  // Row 1 is stream 22. The click is handled only after this step, so the next one looks at the
  // admission.
  driver.then([](dialog& d) { click_row(d, 1); })
      .then([&](dialog& d) {
        EXPECT_EQ(network.admitted, (std::vector<int16>{22}));
        EXPECT_EQ(listed(), (std::vector<int16>{21, 23}));
        EXPECT_FALSE(d.get_widgets()[PLAY]->enabled) << "not before the acceptance";
        // The admission alone did not count as a player. The acceptance raises the number from 1
        // to 2, and the dialog enables PLAY within the callback, so the button can be read right
        // after it.
        network.accept(22);
        play_enabled_after_accept = d.get_widgets()[PLAY]->enabled;
        // Copied at this moment, since the list goes on growing: once PLAY is handled it holds 21
        // and 23.
        dropped_before_play = network.dropped;
        click(d, PLAY);
      })
      .idle(2);
  EXPECT_TRUE(run(driver));
  EXPECT_TRUE(play_enabled_after_accept);
  EXPECT_TRUE(dropped_before_play.empty());
  // Those still waiting are let go as the game starts.
  EXPECT_EQ(network.dropped, (std::vector<int16>{21, 23}));
}

TEST_F(GatherDialogTest, ARowClickAdmitsThatJoinerWhileThereIsRoom)
{
  std::vector<int16> after_first, after_full;
  dialogfx::dialog_driver driver;
  arriving(driver, {joiner(5, "Ann"), joiner(6, "Bo"), joiner(7, "Cy")});
  // Row 2 is stream 7, the last to arrive, so the rows of the other two do not move when it leaves
  // the list.
  driver.then([](dialog& d) { click_row(d, 2); })
      .then([&](dialog& d) {
        after_first = network.admitted;
        // Seven gathered and one admitted: the game is full.
        network.players = 7;
        // Row 0 is stream 5. The admitted joiner has not been accepted and so is not among the 7,
        // but it already takes a place: 7 and 1 leave no room, and the click is ignored.
        click_row(d, 0);
      })
      .then([&](dialog&) { after_full = network.admitted; })
      .then(dialogfx::key(SDLK_ESCAPE));
  EXPECT_FALSE(run(driver));
  EXPECT_EQ(after_first, (std::vector<int16>{7}));
  EXPECT_EQ(after_full, (std::vector<int16>{7}));
  // The joiner whose click was ignored keeps its row.
  EXPECT_EQ(listed(), (std::vector<int16>{5, 6}));
  EXPECT_EQ(network.colors, &reassign_player_colors);
}

TEST_F(GatherDialogTest, ReturnOnTheListAdmitsTheSelectedJoiner)
{
  std::vector<int16> admitted_by_keys;
  dialogfx::dialog_driver driver;
  arriving(driver, {joiner(11, "Ann"), joiner(12, "Bo")});
  // From the first row one step down reaches Bo, stream 12, whom Return then admits.
  driver.then([](dialog& d) {
    d.activate_widget(JOINERS, false);
    dialogfx::push_key(SDLK_DOWN);
    dialogfx::push_key(SDLK_RETURN);
  });
  // One pass for each of the two keys before the admissions are read.
  driver.idle(2).then([&](dialog&) { admitted_by_keys = network.admitted; }).then(dialogfx::key(SDLK_ESCAPE));
  EXPECT_FALSE(run(driver));
  EXPECT_EQ(admitted_by_keys, (std::vector<int16>{12}));
  EXPECT_EQ(listed(), (std::vector<int16>{11}));
}

TEST_F(GatherDialogTest, TheJoinerListDrawsNothingWithoutRowsAndScrollsPastThree)
{
  // Records each text drawn with its place and colour, which lets the test see rows without
  // looking at pixels.
  dialogfx::text_recorder drawn;
  const std::vector<std::string> names = {"Ann", "Bo", "Cy", "Dagny", "Ed"};
  std::vector<std::string> shown_empty, shown_first, shown_scrolled;
  size_t top_scrolled = 0;
  int16 first_row_y = 0, row_height = 0, list_top = 0;
  uint32 selected_pixel = 0, other_pixel = 0;

  // The names drawn inside the list's rectangle since the last look.
  auto names_in_list = [&](dialog& d) {
    joiner_list* list = at<joiner_list>(d, JOINERS);
    std::vector<std::string> in_list;
    for (const dialogfx::drawn_text& t : drawn.texts())
      if (t.y >= list->rect.y && t.y < list->rect.y + list->rect.h)
        in_list.push_back(t.text);
    drawn.clear();
    return in_list;
  };

  dialogfx::dialog_driver driver;
  driver.then([&](dialog& d) {
    // Forces a drawing of the empty list. Without one, finding no names would prove nothing.
    at<joiner_list>(d, JOINERS)->dirty = true;
    d.draw_dirty_widgets();
    shown_empty = names_in_list(d);
    for (size_t i = 0; i < names.size(); ++i)
      network.arriving.push_back(joiner(int16(40 + i), names[i].c_str()));
  });
  driver.idle(int(names.size()));
  driver.then([&](dialog& d) {
    joiner_list* list = at<joiner_list>(d, JOINERS);
    // Makes the list the active widget, so that its selected row, Ann's, is drawn in the colour of
    // a selection and Bo's is not.
    d.activate_widget(JOINERS, false);
    list->dirty = true;
    d.draw_dirty_widgets();
    // Only the last drawing counts: the list was redrawn with every new row.
    drawn.clear();
    list->dirty = true;
    d.draw_dirty_widgets();
    const dialogfx::drawn_text* ann = drawn.last("Ann");
    const dialogfx::drawn_text* bo = drawn.last("Bo");
    // If a name was not drawn, nothing is dereferenced here and the comparison of shown_first
    // fails instead.
    if (ann && bo) {
      first_row_y = int16(ann->y);
      selected_pixel = ann->pixel;
      other_pixel = bo->pixel;
    }
    row_height = int16(list->get_row_height());
    // Text is placed by its baseline, so the first row is expected at the list's top plus the
    // inset plus the font's ascent. Drawing uses the dialog's own coordinates, so d.rect is not
    // added as it is for clicks.
    list_top = int16(list->rect.y + get_dialog_space(6) + (list->font ? list->font->ascent : 0));
    shown_first = names_in_list(d);
    // Four steps from Ann, index 0, reach Ed, index 4. With three rows shown, the list has to
    // scroll until row 4 is the lowest, which puts row 2, Cy, at the top.
    for (int i = 0; i < 4; ++i)
      dialogfx::push_key(SDLK_DOWN);
  });
  driver.idle(4).then([&](dialog& d) {
    joiner_list* list = at<joiner_list>(d, JOINERS);
    top_scrolled = list->get_top_item();
    drawn.clear();
    list->dirty = true;
    d.draw_dirty_widgets();
    shown_scrolled = names_in_list(d);
  });
  driver.then(dialogfx::key(SDLK_ESCAPE));
  run(driver);

  EXPECT_TRUE(shown_empty.empty());
  EXPECT_EQ(shown_first, (std::vector<std::string>{"Ann", "Bo", "Cy"}));
  EXPECT_EQ(first_row_y, list_top);
  EXPECT_GT(row_height, 0);
  EXPECT_EQ(selected_pixel, get_dialog_color(7));
  EXPECT_EQ(other_pixel, get_dialog_color(6));
  EXPECT_EQ(top_scrolled, 2u);
  EXPECT_EQ(shown_scrolled, (std::vector<std::string>{"Cy", "Dagny", "Ed"}));
  EXPECT_TRUE(network.admitted.empty()) << "moving through the rows admits nobody";
}

TEST_F(GatherDialogTest, WhatThePassBringsIsDrawnWithoutWaitingForInput)
{
  dialogfx::text_recorder drawn;
  bool name_drawn = false, line_drawn = false, play_drawn_enabled = false;
  dialogfx::dialog_driver driver;
  driver.idle(2).then([&](dialog&) {
    // Each step empties the record and brings one kind of news, and the next step looks for its
    // trace. No step draws by hand or pushes input before Escape, so what is found was drawn by
    // the dialog's own passes.
    drawn.clear();
    network.arriving.push_back(joiner(8, "Newcomer"));
  });
  driver.then([&](dialog& d) {
    name_drawn = drawn.last("Newcomer") != nullptr;
    drawn.clear();
    network.chat->chat_line_received("Ann", "hello there");
    d.get_widgets()[PLAY]->dirty = false;
    network.accept(8);
  });
  driver.then([&](dialog& d) {
    line_drawn = drawn.last("Ann: hello there") != nullptr;
    // A dirty button would still be waiting for its redraw, so it has to be enabled and no longer
    // dirty.
    play_drawn_enabled = d.get_widgets()[PLAY]->enabled && !d.get_widgets()[PLAY]->dirty;
  });
  driver.then(dialogfx::key(SDLK_ESCAPE));
  run(driver);
  EXPECT_TRUE(name_drawn);
  EXPECT_TRUE(line_drawn);
  EXPECT_TRUE(play_drawn_enabled);
}

TEST_F(GatherDialogTest, AutoGatherAdmitsArrivalsAndIsKeptInThePreferences)
{
  // The dialog of SetUp stores its Off as it goes.
  gather.reset();
  network_prefs->autogather = true;
  gather.reset(new StoppableGatherDialog(network, internet));
  std::vector<int16> admitted_on;
  dialogfx::dialog_driver driver;
  driver.then([&](dialog& d) {
    EXPECT_EQ(at<w_toggle>(d, AUTOGATHER)->get_selection(), 1u);
    network.arriving.push_back(joiner(3, "Quick"));
  });
  driver.then([&](dialog& d) {
    admitted_on = network.admitted;
    // Switched off before Slow is queued, so the poll that brings stream 4 finds Auto-Gather off
    // and only lists him.
    at<w_toggle>(d, AUTOGATHER)->set_selection(0, true);
    network.arriving.push_back(joiner(4, "Slow"));
  });
  driver.idle().then(dialogfx::key(SDLK_ESCAPE));
  EXPECT_FALSE(run(driver));
  EXPECT_EQ(admitted_on, (std::vector<int16>{3}));
  EXPECT_EQ(network.admitted, (std::vector<int16>{3}));
  EXPECT_EQ(listed(), (std::vector<int16>{4}));
  EXPECT_TRUE(network_prefs->autogather) << "stored as the dialog goes";
  // The preference changes when the dialog object is destroyed, not when its run ends.
  gather.reset();
  EXPECT_FALSE(network_prefs->autogather);
}

TEST_F(GatherDialogTest, ChatTypedIsSentAndChatReceivedIsShown)
{
  std::vector<std::string> box_lines;
  dialogfx::dialog_driver driver;
  driver.then([&](dialog& d) {
    d.activate_widget(CHAT_ENTRY, false);
    // The events carry the character besides the key code; Return carries 13, the carriage return.
    for (char c : std::string("gg"))
      dialogfx::push_key(SDLKey(c), KMOD_NONE, uint16(c));
    dialogfx::push_key(SDLK_RETURN, KMOD_NONE, 13);
  });
  // Three keys were pushed, two letters and Return, hence three passes. The emptied entry shows
  // that the line was taken.
  driver.idle(3).then([&](dialog& d) {
    EXPECT_STREQ(at<w_text_entry>(d, CHAT_ENTRY)->get_text(), "");
    network.chat->chat_line_received("Bo", "ready?");
    box_lines = at<w_text_box>(d, CHAT_BOX)->get_lines();
  });
  driver.then(dialogfx::key(SDLK_ESCAPE));
  EXPECT_FALSE(run(driver));
  EXPECT_EQ(network.chat_sent, (std::vector<std::string>{"gg"}));
  // Only the line that came in through the callback is in the box; the typed one was sent but not
  // shown by the dialog itself.
  EXPECT_EQ(box_lines, (std::vector<std::string>{"Bo: ready?"}));
}

TEST_F(GatherDialogTest, WithTheLobbyConnectedTheChatStartsWithTheInternetPlayers)
{
  // Setting this after the dialog was built is early enough, because the chat's target is chosen
  // when the run starts.
  network.lobby_connected = true;
  int selection = -1;
  bool enabled = false;
  dialogfx::dialog_driver driver;
  driver.then([&](dialog& d) {
    w_select_popup* target = at<w_select_popup>(d, CHAT_TARGET);
    selection = target->get_selection();
    enabled = target->enabled;
    // The dialog has several callback interfaces as bases, and the cast picks the address of the
    // one the lobby is given.
    EXPECT_EQ(network.adapter, static_cast<MetaserverClient::NotificationAdapter*>(gather.get()));
  });
  driver.then(dialogfx::key(SDLK_ESCAPE));
  run(driver);
  EXPECT_EQ(selection, 1);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(network.adapter, nullptr);
}

// A lobby notification receiver that only tells whether it was installed.
class MarkerAdapter : public MetaserverClient::NotificationAdapter {
public:
  void players_in_room_changed() override {}
  void games_in_room_changed() override {}
  void received_chat_message(const std::string&, uint32, const std::string&) override {}
  void received_broadcast_message(const std::string&) override {}
};

TEST_F(GatherDialogTest, TheFactoryMakesTheSdlDialogWhoseEndLeavesAFreshLobbyClient)
{
  MarkerAdapter marker;
  // The marker makes the client recognisable: as long as it is found there, the client has not
  // been replaced or taken over.
  ensure_metaserver_client().set_notification_adapter(&marker);
  {
    std::unique_ptr<GatherDialog> made = GatherDialog::create();
    SdlGatherDialog* sdl = dynamic_cast<SdlGatherDialog*>(made.get());
    ASSERT_NE(sdl, nullptr);
    EXPECT_STREQ(at<w_static_text>(sdl->get_dialog(), TITLE)->get_text(), "GATHER NETWORK GAME");
    // Making the dialog without running it leaves the lobby's receiver alone; the change comes at
    // the closing brace, with the dialog's end.
    EXPECT_EQ(metaserver_client->notification_adapter(), &marker);
  }
  ASSERT_NE(metaserver_client, nullptr);
  // A client that was merely kept would still hold the marker. The marker is a local of this test,
  // so no client may point to it afterwards.
  EXPECT_EQ(metaserver_client->notification_adapter(), nullptr);
  EXPECT_FALSE(metaserver_client->is_connected());
}

} // namespace
