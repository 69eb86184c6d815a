// The setup dialog run headless: its controls filled from the preferences,
// the player's changes read back on OK, the checks of OK, CANCEL, Return in
// the name field and the switch to the second page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TextStrings.h"
#include "csstrings.h"
#include "dialog_driver.h"
#include "fork_fixtures.h"
#include "game_wad.h"
#include "level_fixtures.h"
#include "map.h"
#include "network_dialogs.h"
#include "network_private.h"
#include "preferences_fixture.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"
#include "setup_preferences_fixture.h"

namespace {

// Levels with the entry flags of the types they suit: 4 every man for
// himself, 2 cooperative, 8 flags.
const map_level map_levels[] = {{"Carnage Hall", 4 | 2}, {"Long Walk", 2}, {"Flag Yard", 8 | 4}};

const int16 OK_ITEM = 1;
const int16 CANCEL_ITEM = 2;
// The popup that switches pages: selection 0 goes with tab 401 and selection 1 with tab 402, as
// the tests read them from get_current_tab().
const int16 SECTION_ITEM = 400;

// Runs the real dialog over a scratch map and known preferences. The order matters: the map and
// the preferences must be in place before run(), because the dialog fills its controls from them,
// and the steps of a driver do everything a player would while run() waits for the result.
class SetupDialogTest : public SetupPreferencesTest {
protected:
  void SetUp() override
  {
    PreferencesTest::SetUp();
    set_up_map_and_preferences(map_levels, std::size(map_levels));
    network_preferences_data& n = *network_prefs;
    // The bits 0x0080 and 0x0400 are left clear, and both work in reverse: clear means that dead
    // players drop items and that teams are on. The toggle table in the first test expects both on
    // for that reason.
    n.game_options = 0x0010 | 0x0800; // aliens, penalize dying
    n.entry_point = 2;
    n.allow_microphone = true;
    n.cheat_flags = _allow_zoom;

    // A fatal failure inside the constructor would only leave the constructor; the macro turns it
    // into a return from SetUp, so that no test body runs without its environment.
    ASSERT_NO_FATAL_FAILURE(environment.reset(new dialogfx::dialog_environment()));
    // A pattern that is neither zero nor a plausible setting. A field the dialog fails to write on
    // OK can't pass as a real 0, such as game type 0, and a field written on CANCEL shows in the
    // byte comparison.
    memset(&player, 0xA5, sizeof(player));
    memset(&game, 0xA5, sizeof(game));
  }

  void TearDown() override
  {
    // Taken down in the reverse order of SetUp: the dialog environment goes while the preferences
    // and the map it was built over still exist.
    environment.reset();
    SetupPreferencesTest::TearDown();
  }

  // Runs the dialog with the steps; each step sees the running dialog.
  bool run(dialogfx::dialog_driver& driver)
  {
    // The driver has to be in place first, since the next call returns only after the dialog has
    // closed and the steps run inside it.
    driver.install();
    // Whatever is printed during the run is thrown away. Google Test allows one capture of stdout
    // at a time, so each one must be ended before the next run() of the same test starts.
    testing::internal::CaptureStdout();
    const bool accepted = run_netgame_setup_dialog(&player, &game, false, advertise);
    testing::internal::GetCapturedStdout();
    return accepted;
  }

  // Held by pointer so that it can be made in the middle of SetUp and destroyed early in TearDown;
  // a plain member would be built with the fixture, before the preferences are ready.
  std::unique_ptr<dialogfx::dialog_environment> environment;
  player_info player;
  game_info game;
  bool advertise = false;
};

// Finds a control by id and checks its class in one go. An id that is absent, or that belongs to
// another class, gives null and records a failure naming the id; the failure is not fatal, so a
// caller that can't go on without the control must test the result.
template <class W>
W* item(dialog& d, int16 id)
{
  W* w = dynamic_cast<W*>(d.widget_by_id(id));
  EXPECT_NE(w, nullptr) << "item " << id;
  return w;
}

// Copies the labels into strings so that they can be compared with a plain vector. It serves
// w_player_color too, which passes the cast to w_select; a missing control gives an empty list
// besides the failure that item() records.
std::vector<std::string> select_labels(dialog& d, int16 id)
{
  std::vector<std::string> labels;
  if (w_select* s = item<w_select>(d, id))
    for (uint32 i = 0; i < s->get_num_labels(); ++i)
      labels.push_back(s->get_labels()[i]);
  return labels;
}

// Turns an id into the position in the widget list, which is what activate_widget() and
// widget_is_visible() take. An unknown id returns 0, a position like another, so the recorded
// failure is the only sign of it.
size_t index_of(dialog& d, int16 id)
{
  const std::vector<widget*>& widgets = d.get_widgets();
  for (size_t i = 0; i < widgets.size(); ++i)
    if (widgets[i]->identifier == id)
      return i;
  ADD_FAILURE() << "no item " << id;
  return 0;
}

// Presses the control directly, without focus or a visible page, so a step can change a control of
// the page that is not shown. An id that is not found is passed over silently.
void press(dialog& d, int16 id)
{
  if (widget* w = d.widget_by_id(id))
    w->press(0, 0);
}

// Types into the focused entry as a keyboard does.
void type_text(const std::string& text)
{
  // SDL 1.2 numbers its printable keys by their ASCII codes, so one character serves both as the
  // key and as the typed character. Capitals have no key of their own, so the text should be lower
  // case. The events are only queued here; the entry gets them when the dialog next handles its
  // events.
  for (char c : text)
    dialogfx::push_key(SDLKey(c), KMOD_NONE, uint16(c));
}

TEST_F(SetupDialogTest, TheControlsShowThePreferencesOnTheFirstPage)
{
  // Set by the step itself: the expectations inside it prove nothing if the dialog closes before
  // the step runs.
  bool looked = false;
  dialogfx::dialog_driver driver;
  driver.then([&](dialog& d) {
    looked = true;
    EXPECT_EQ(d.get_current_tab(), 401);
    EXPECT_EQ(item<w_select_popup>(d, SECTION_ITEM)->get_labels(), (std::vector<std::string>{"General", "More Stuff"}));
    EXPECT_EQ(item<w_select_popup>(d, SECTION_ITEM)->get_selection(), 0);
    EXPECT_STREQ(item<w_text_entry>(d, iSETUP_NAME)->get_text(), "Tester");
    EXPECT_EQ(item<w_player_color>(d, iSETUP_COLOR)->get_selection(), 3u);
    EXPECT_EQ(item<w_player_color>(d, iSETUP_TEAM)->get_selection(), 5u);
    EXPECT_STREQ(item<w_static_text>(d, iSETUP_MAP_NAME)->get_text(), "Arena Map");
    w_select_popup* level = item<w_select_popup>(d, iSETUP_LEVEL);
    // Game type 0 takes the levels with flag 4, so "Long Walk" is left out. The preferred level is
    // number 2 in the map but stands at position 1 here, and the popup has to convert between the
    // two.
    EXPECT_EQ(level->get_labels(), (std::vector<std::string>{"Carnage Hall", "Flag Yard"}));
    EXPECT_EQ(level->get_selection(), 1);
    w_select_popup* type = item<w_select_popup>(d, iSETUP_GAME_TYPE);
    EXPECT_EQ(type->get_labels(), string_vector_from_string_set(146));
    EXPECT_EQ(type->get_selection(), 0);
    EXPECT_EQ(select_labels(d, iSETUP_DIFFICULTY),
              (std::vector<std::string>{"Kindergarten", "Easy", "Normal", "Major Damage", "Total Carnage"}));
    EXPECT_EQ(item<w_select>(d, iSETUP_DIFFICULTY)->get_selection(), 2u);
    EXPECT_EQ(select_labels(d, iSETUP_END_CONDITION),
              (std::vector<std::string>{"No Limit (Alt+Q to quit)", "Time Limit", "Kill Limit"}));
    EXPECT_EQ(item<w_select>(d, iSETUP_END_CONDITION)->get_selection(), 1u);
    EXPECT_EQ(item<w_number_entry>(d, iSETUP_TIME_LIMIT)->get_number(), 10);
    EXPECT_TRUE(item<w_number_entry>(d, iSETUP_TIME_LIMIT)->enabled);
    EXPECT_EQ(item<w_number_entry>(d, iSETUP_SCORE_LIMIT)->get_number(), 10);
    // Only the field of the limit in force can be edited. With end condition 1 that is the time,
    // while the score keeps showing its 10.
    EXPECT_FALSE(item<w_number_entry>(d, iSETUP_SCORE_LIMIT)->enabled);
    const struct {
      int16 id;
      bool on;
    } toggles[] = {
        {iSETUP_ALIENS, true},           {iSETUP_TEAMS, true},         {iSETUP_DEAD_PLAYERS_DROP_ITEMS, true},
        {iSETUP_PENALIZE_DYING, true},   {iSETUP_PENALIZE_SUICIDE, false}, {iSETUP_ADVERTISE, false},
        {iSETUP_USE_NETSCRIPT, false},   {iSETUP_ALLOW_MICROPHONE, true}, {iSETUP_LIVE_CARNAGE, false},
        {iSETUP_DISABLE_MOTION_SENSOR, false}, {iSETUP_ALLOW_ZOOM, true}, {iSETUP_ALLOW_CROSSHAIRS, false},
        {iSETUP_ALLOW_CHASE_CAM, false},
    };
    for (const auto& t : toggles) {
      w_toggle* toggle = item<w_toggle>(d, t.id);
      ASSERT_NE(toggle, nullptr);
      EXPECT_EQ(toggle->get_selection() != 0, t.on) << "toggle " << t.id;
      EXPECT_EQ(2u, toggle->get_num_labels());
      EXPECT_STREQ(toggle->get_labels()[0], "Off");
      EXPECT_STREQ(toggle->get_labels()[1], "On");
    }
    // The existence test comes first, so that a missing toggle fails the expectation instead of
    // being dereferenced.
    EXPECT_TRUE(item<w_toggle>(d, iSETUP_USE_NETSCRIPT) && !item<w_toggle>(d, iSETUP_USE_NETSCRIPT)->enabled);
    EXPECT_TRUE(item<w_button>(d, OK_ITEM)->enabled);
    // Page 401's controls are shown, page 402's are not.
    EXPECT_TRUE(d.widget_is_visible(index_of(d, iSETUP_NAME)));
    EXPECT_FALSE(d.widget_is_visible(index_of(d, iSETUP_ALLOW_ZOOM)));
    press(d, CANCEL_ITEM);
  });
  EXPECT_FALSE(run(driver));
  EXPECT_TRUE(looked);
}

TEST_F(SetupDialogTest, CancelLeavesTheRecordsAsTheyWere)
{
  player_info kept_player = player;
  game_info kept_game = game;
  // The button and the Escape key must cancel alike. The aliens toggle is pressed first in both
  // rounds, so there is a change to throw away, and the preferences must still hold 0x0810
  // afterwards.
  for (bool by_key : {false, true}) {
    dialogfx::dialog_driver driver;
    driver.then([&](dialog& d) {
      press(d, iSETUP_ALIENS);
      if (by_key)
        dialogfx::push_key(SDLK_ESCAPE);
      else
        press(d, CANCEL_ITEM);
    });
    EXPECT_FALSE(run(driver)) << by_key;
    EXPECT_EQ(0, memcmp(&kept_player, &player, sizeof(player)));
    EXPECT_EQ(0, memcmp(&kept_game, &game, sizeof(game)));
    EXPECT_EQ(network_prefs->game_options, 0x0010 | 0x0800);
  }
}

TEST_F(SetupDialogTest, OkReadsTheControlsAsThePlayerLeftThem)
{
  dialogfx::dialog_driver driver;
  driver
      .then([](dialog& d) {
        // Backspace makes "Teste" of "Tester" and the next step types "rs", which gives "Testers".
        // The keys wait in the event queue, so idle passes follow before OK reads the field.
        d.activate_widget(index_of(d, iSETUP_NAME), true);
        dialogfx::push_key(SDLK_BACKSPACE);
      })
      .then([](dialog&) { type_text("rs"); })
      .idle(2)
      .then([](dialog& d) {
        // One press moves the selector on by one, from the preferred colour 3.
        press(d, iSETUP_COLOR);            // colour 4
        press(d, iSETUP_TEAMS);            // teams off: the team colour is disabled
        EXPECT_FALSE(item<w_player_color>(d, iSETUP_TEAM)->enabled);
        press(d, iSETUP_PENALIZE_SUICIDE); // on
        press(d, iSETUP_ADVERTISE);        // on
        press(d, iSETUP_ALLOW_CROSSHAIRS); // on, though on the other page
        item<w_number_entry>(d, iSETUP_TIME_LIMIT)->set_number(25);
        press(d, OK_ITEM);
      });
  ASSERT_TRUE(run(driver));
  EXPECT_EQ(pstring_to_std_string(player.name), "Testers");
  EXPECT_EQ(player.color, 4);
  EXPECT_EQ(player.team, 4); // unique teams: the player's colour
  EXPECT_EQ(game.net_game_type, 0);
  EXPECT_EQ(game.level_number, 2);
  EXPECT_STREQ(game.level_name, "Flag Yard");
  EXPECT_EQ(game.difficulty_level, 2);
  // Minutes are stored as ticks, 1800 to the minute, so 25 becomes 45000.
  EXPECT_EQ(game.time_limit, 25 * 1800);
  // 0x000E is there whatever the toggles say. Aliens add 0x0010, teams off 0x0400, penalize dying
  // 0x0800 and penalize suicide 0x1000, which makes 0x1C1E; dropped items are on and so add
  // nothing.
  EXPECT_EQ(uint16(game.game_options), 0x000E | 0x0010 | 0x0400 | 0x0800 | 0x1000);
  EXPECT_EQ(game.cheat_flags, _allow_zoom | _allow_crosshair);
  EXPECT_TRUE(game.allow_mic);
  EXPECT_TRUE(advertise);
  EXPECT_TRUE(network_prefs->advertise_on_metaserver);
  EXPECT_EQ(pstring_to_std_string(player_prefs->name), "Testers");
}

TEST_F(SetupDialogTest, OkWithoutAValidLimitOrNameOnlyBeeps)
{
  // Each case breaks one thing only. End condition 1 looks at the time and 2 at the score, so the
  // other number stays valid; the last case has both limits in order, which leaves the empty name
  // as the reason for the refusal.
  const struct {
    const char* name;
    int end_condition;
    int time_limit;
    int score_limit;
  } cases[] = {
      {"time limit of nothing", 1, 0, 10},
      {"score limit of nothing", 2, 10, 0},
      {"no name", 1, 10, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogfx::sound_recorder sounds;
    bool still_open = false;
    dialogfx::dialog_driver driver;
    driver
        .then([&](dialog& d) {
          w_select* ends = item<w_select>(d, iSETUP_END_CONDITION);
          ends->set_selection(size_t(c.end_condition), true);
          item<w_number_entry>(d, iSETUP_TIME_LIMIT)->set_number(c.time_limit);
          item<w_number_entry>(d, iSETUP_SCORE_LIMIT)->set_number(c.score_limit);
          if (std::string(c.name) == "no name")
            item<w_text_entry>(d, iSETUP_NAME)->set_text("");
          press(d, OK_ITEM);
        })
        .then([&](dialog& d) {
          // A refused OK leaves the dialog running, so this second step is reached and finds it
          // not done. CANCEL then ends it, which is why the run returns false.
          still_open = !d.is_done();
          press(d, CANCEL_ITEM);
        });
    EXPECT_FALSE(run(driver));
    EXPECT_TRUE(still_open);
    ASSERT_FALSE(sounds.sounds().empty());
    // Other sounds may be recorded during the run, so only sound 26 is counted: one refused OK
    // gives exactly one beep.
    EXPECT_EQ(1, std::count(sounds.sounds().begin(), sounds.sounds().end(), int16(26)));
  }
}

TEST_F(SetupDialogTest, ReturnInTheNameFieldPressesOk)
{
  dialogfx::dialog_driver driver;
  driver.then([](dialog& d) {
    d.activate_widget(index_of(d, iSETUP_NAME), true);
    // The field has the focus but is not edited, so the accepted record must hold the preferred
    // name unchanged.
    dialogfx::push_key(SDLK_RETURN);
  });
  ASSERT_TRUE(run(driver));
  EXPECT_EQ(pstring_to_std_string(player.name), "Tester");
  EXPECT_EQ(player.color, 3);
}

TEST_F(SetupDialogTest, MoreStuffShowsTheSecondPageAlone)
{
  std::vector<int> focused_tabs;
  dialogfx::text_recorder texts;
  dialogfx::dialog_driver driver;
  // The press opens the list of sections; the next two steps move down one row and choose it, by
  // keys alone.
  driver.then([](dialog& d) { press(d, SECTION_ITEM); })
      // The section's choices: the second row.
      .then(dialogfx::key(SDLK_DOWN))
      .then(dialogfx::key(SDLK_RETURN))
      .then([&](dialog& d) {
        EXPECT_EQ(d.get_current_tab(), 402);
        EXPECT_EQ(item<w_select_popup>(d, SECTION_ITEM)->get_selection(), 1);
        EXPECT_TRUE(d.widget_is_visible(index_of(d, iSETUP_ALLOW_ZOOM)));
        EXPECT_TRUE(d.widget_is_visible(index_of(d, OK_ITEM)));
        for (int16 id : {iSETUP_NAME, iSETUP_ALIENS, iSETUP_GAME_TYPE, iSETUP_TIME_LIMIT})
          EXPECT_FALSE(d.widget_is_visible(index_of(d, id))) << id;
        // Clears what was drawn while the first page was up. After the full redraw the recorder
        // holds the second page only, so a text of the first page found there would mean that a
        // hidden control was drawn.
        texts.clear();
        d.redraw_all();
        EXPECT_NE(texts.last("Allow Ravelle"), nullptr);
        EXPECT_NE(texts.last("SETUP NETWORK GAME"), nullptr);
        EXPECT_EQ(texts.last("Aliens"), nullptr);
        EXPECT_EQ(texts.last("Tester"), nullptr);
        // The focus keys go round the shown controls only.
        for (int i = 0; i < 30; ++i) {
          // Goes round the focus order thirty times and notes a 1 for a shown control and a 0 for
          // a hidden one.
          d.focus_next();
          const int at = dialogfx::focused_index(d);
          ASSERT_GE(at, 0);
          focused_tabs.push_back(d.widget_is_visible(size_t(at)) ? 1 : 0);
        }
        press(d, CANCEL_ITEM);
      });
  EXPECT_FALSE(run(driver));
  // Comparing with thirty ones also fails on an empty list, so it shows that the last step ran to
  // its end.
  EXPECT_EQ(std::vector<int>(30, 1), focused_tabs);
}

TEST_F(SetupDialogTest, AGameTypeWithCapturesRenamesTheScoreLimit)
{
  dialogfx::dialog_driver driver;
  driver
      .then([](dialog& d) {
        // Return on the focused popup opens its list at type 0; two steps down and another Return
        // choose type 2.
        d.activate_widget(index_of(d, iSETUP_GAME_TYPE), true);
        dialogfx::push_key(SDLK_RETURN);
      })
      .then(dialogfx::key(SDLK_DOWN))
      .then(dialogfx::key(SDLK_DOWN))
      .then(dialogfx::key(SDLK_RETURN))
      .then([](dialog& d) {
        EXPECT_EQ(item<w_select_popup>(d, iSETUP_GAME_TYPE)->get_selection(), 2);
        EXPECT_EQ(select_labels(d, iSETUP_END_CONDITION),
                  (std::vector<std::string>{"No Limit (Alt+Q to quit)", "Time Limit", "Capture Limit"}));
        // Capture the flag plays in teams.
        EXPECT_TRUE(item<w_toggle>(d, iSETUP_TEAMS)->get_selection() != 0);
        // The type settles the question of teams, so the toggle is on and can't be changed.
        EXPECT_FALSE(item<w_toggle>(d, iSETUP_TEAMS)->enabled);
        EXPECT_EQ(item<w_select_popup>(d, iSETUP_LEVEL)->get_labels(), std::vector<std::string>{"Flag Yard"});
        // The second argument makes the dialog react to the change as it would to a player, which
        // is what swaps the two fields checked next.
        item<w_select>(d, iSETUP_END_CONDITION)->set_selection(2, true);
        EXPECT_TRUE(item<w_number_entry>(d, iSETUP_SCORE_LIMIT)->enabled);
        EXPECT_FALSE(item<w_number_entry>(d, iSETUP_TIME_LIMIT)->enabled);
        item<w_number_entry>(d, iSETUP_SCORE_LIMIT)->set_number(3);
      })
      .idle(2)
      .then([](dialog& d) { press(d, OK_ITEM); });
  dialogfx::text_recorder texts;
  ASSERT_TRUE(run(driver));
  EXPECT_NE(texts.last("Capture Limit (flags)"), nullptr);
  EXPECT_EQ(game.net_game_type, 2);
  // A capture limit is stored as entered. Only the hill's time, game type 5, is turned from
  // minutes into seconds.
  EXPECT_EQ(game.kill_limit, 3);
  EXPECT_EQ(game.level_number, 2);
  // The bit that says the score limit is in force.
  EXPECT_EQ(uint16(game.game_options) & 0x0200, 0x0200);
}

TEST_F(SetupDialogTest, ListsThatZmlMadeLongerStopAtWhatExists)
{
  // Extra entries after the built-in ones, and preferences edited by hand
  // past the colours and levels of difficulty there are.
  put_string_in_set(146, 8, "Hide and Seek");
  // Entry 3 is a fourth one, behind the three limits the dialog knows.
  put_string_in_set(147, 3, "Frag Limit");
  put_string_in_set(152, 8, "Mauve");
  // Colours and teams run from 0 to 7 and difficulties from 0 to 4. Values outside those ranges,
  // on either side, must show as the first entry.
  player_prefs->color = 40;
  player_prefs->team = -3;
  network_prefs->difficulty_level = 9;
  dialogfx::dialog_driver driver;
  driver.then([](dialog& d) {
    EXPECT_EQ(item<w_select_popup>(d, iSETUP_GAME_TYPE)->get_labels().size(), 8u);
    EXPECT_EQ(select_labels(d, iSETUP_END_CONDITION).size(), 3u);
    EXPECT_EQ(select_labels(d, iSETUP_COLOR).size(), 8u);
    EXPECT_EQ(select_labels(d, iSETUP_TEAM).size(), 8u);
    EXPECT_EQ(item<w_player_color>(d, iSETUP_COLOR)->get_selection(), 0u);
    EXPECT_EQ(item<w_player_color>(d, iSETUP_TEAM)->get_selection(), 0u);
    EXPECT_EQ(item<w_select>(d, iSETUP_DIFFICULTY)->get_selection(), 0u);
    // Stepping round the end conditions never leaves the three.
    w_select* ends = item<w_select>(d, iSETUP_END_CONDITION);
    // Four presses of a selector with three entries pass its end wherever it starts, so the added
    // fourth entry would turn up if it were reachable.
    for (int i = 0; i < 4; ++i) {
      ends->press(0, 0);
      EXPECT_LT(ends->get_selection(), 3u);
    }
    press(d, OK_ITEM);
  });
  ASSERT_TRUE(run(driver));
  EXPECT_EQ(player.color, 0);
  EXPECT_EQ(game.difficulty_level, 0);
  EXPECT_LT(game.net_game_type, 8);
}

} // namespace
