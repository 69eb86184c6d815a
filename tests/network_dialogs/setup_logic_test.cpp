// The network game's set-up as the setup dialog's logic does it, over fake
// controls: filling from the preferences and from a resumed game, the
// controls' reactions, the checks of OK and the records read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "TextStrings.h"
#include "csstrings.h"
#include "fake_setup_controls.h"
#include "fork_fixtures.h"
#include "game_wad.h"
#include "level_fixtures.h"
#include "map.h"
#include "network_dialogs.h"
#include "network_private.h"
#include "preferences_fixture.h"
#include "setup_preferences_fixture.h"

namespace {

// Levels of the map, with the entry flags of the types they suit: 4 every
// man for himself and tag, 2 cooperative, 8 flags and the ball, 16 the
// hill, 32 defense, 64 rugby.
const map_level map_levels[] = {
    {"Carnage Hall", 4 | 2}, {"Long Walk", 2}, {"Flag Yard", 8 | 4}, {"Hill Top", 32 | 16 | 4}, {"Rugby Field", 64},
};

// The bits found in every set of options these tests expect to read back; the toggles and the
// limit in force add theirs on top.
const uint16 BASE = 0x000E;

// A chooser that hands out one file, or none.
std::string chooser_answer;
// One entry for each time the chooser is asked, with the kind of file and the prompt, including
// the times it is cancelled.
std::vector<std::pair<int16, std::string>> chooser_asks;
// Stands in for the file dialog through choose_setup_file. The request is noted before the answer
// is looked at; an empty answer acts as a cancel, which returns false and leaves the file
// untouched.
bool test_chooser(FileSpecifier& file, int16 kind, const char* prompt)
{
  chooser_asks.push_back({kind, prompt});
  if (chooser_answer.empty())
    return false;
  file = FileSpecifier(chooser_answer);
  return true;
}

// Runs the logic without any dialog. A test fills the fake controls, changes their fields and
// calls the reaction that a real control would set off, then read() does what OK does. Since the
// controls are plain data, a test can also hold values that no real selector would give.
class SetupLogic : public SetupPreferencesTest {
protected:
  void SetUp() override
  {
    PreferencesTest::SetUp();
    set_up_map_and_preferences(map_levels, std::size(map_levels));
    // The hook is global, so the one in place is kept and put back in TearDown; otherwise later
    // tests would get the chooser of this fixture.
    saved_chooser = choose_setup_file;
    choose_setup_file = test_chooser;
    chooser_answer.clear();
    chooser_asks.clear();
  }

  void TearDown() override
  {
    choose_setup_file = saved_chooser;
    SetupPreferencesTest::TearDown();
  }

  // OK pressed: the records as the dialog reads them.
  struct read_back {
    player_info player;
    game_info game;
    bool advertise;
  };
  // Does more than return the records: read_setup_dialog() also stores the settings in
  // network_prefs and player_prefs and saves them. Tests look there afterwards, and a later fill
  // starts from what the last read() left. The records are zeroed first, so no field is left with
  // a random value.
  read_back read(bool resuming = false)
  {
    read_back r;
    memset(&r, 0, sizeof(r));
    testing::internal::CaptureStdout();
    read_setup_dialog(controls, &r.player, &r.game, false, resuming, r.advertise);
    testing::internal::GetCapturedStdout();
    return r;
  }

  // Setting a fake value sets nothing off, so the reaction has to be called by hand, after the
  // value is in place.
  void choose_limit(int entry)
  {
    controls[iSETUP_END_CONDITION].value = entry;
    limit_type_changed(controls);
  }
  void choose_game_type(int type)
  {
    controls[iSETUP_GAME_TYPE].value = type;
    game_type_changed(controls);
  }

  FakeSetupControls controls;
  setup_file_chooser saved_chooser = nullptr;
};

// Builds the expected level list from the same table the map was written from, in map order. One
// common bit is enough, so a mask of 0xff takes every level.
std::vector<std::string> names_of_levels(uint32 mask)
{
  std::vector<std::string> names;
  for (const map_level& level : map_levels)
    if (level.flags & mask)
      names.push_back(level.name);
  return names;
}

TEST_F(SetupLogic, EachGameTypeShowsItsLevelsTeamsAndLimit)
{
  // The mask picks the levels that suit the type. Teams are forced on for types 2, 5 and 6, while
  // only cooperative play, type 1, fixes the aliens and the dropped items.
  const struct {
    int16 type;
    uint32 mask;
    bool teams_free;
    bool drop_and_aliens_free;
    const char* limit;
    int end_condition;
  } cases[] = {
      {0, 4, true, true, "Kill Limit (kills)", 1},
      {1, 2, true, false, "Kill Limit (kills)", 0},
      {2, 8, false, true, "Capture Limit (flags)", 1},
      {3, 16, true, true, "Kill Limit (kills)", 1},
      {4, 8, true, true, "Kill Limit (kills)", 1},
      {5, 32, false, true, "Time On Hill: (minutes)", 1},
      {6, 64, false, true, "Point Limit (points)", 1},
      {7, 4, true, true, "Kill Limit (kills)", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Fresh controls for each type, so that a label or a disabled control left by the one before
    // can't pass for the result of this fill.
    controls = FakeSetupControls();
    network_prefs->game_type = c.type;
    // Cooperative play ignores the limit the preferences hold.
    network_prefs->game_is_untimed = c.type == 1;
    EXPECT_EQ(c.type, fill_setup_dialog(controls, false, false));
    EXPECT_EQ(names_of_levels(c.mask), controls[iSETUP_LEVEL].labels);
    EXPECT_EQ(c.type, controls[iSETUP_GAME_TYPE].value);
    EXPECT_EQ(8u, controls[iSETUP_GAME_TYPE].labels.size());
    EXPECT_EQ(c.teams_free, controls[iSETUP_TEAMS].active);
    if (!c.teams_free) {
      EXPECT_TRUE(controls[iSETUP_TEAMS].on);
    }
    EXPECT_EQ(c.drop_and_aliens_free, controls[iSETUP_ALIENS].active);
    EXPECT_EQ(c.drop_and_aliens_free, controls[iSETUP_DEAD_PLAYERS_DROP_ITEMS].active);
    EXPECT_EQ(c.limit, controls[iSETUP_SCORE_LIMIT].label);
    // The selector shows the name of the limit without its unit, so the text is cut at " (": "Kill
    // Limit (kills)" gives "Kill Limit", and "Time On Hill: (minutes)" gives "Time On Hill:" with
    // its colon.
    const std::string limit_name = std::string(c.limit).substr(0, std::string(c.limit).find(" ("));
    EXPECT_EQ((std::vector<std::string>{"No Limit (Alt+Q to quit)", "Time Limit", limit_name}),
              controls[iSETUP_END_CONDITION].labels);
    EXPECT_EQ(c.end_condition, controls[iSETUP_END_CONDITION].value);
    // The time field is live with a time limit; the score field also for
    // the hill's time.
    EXPECT_EQ(c.end_condition == 1, controls[iSETUP_TIME_LIMIT].active);
    // Type 5 counts minutes on the hill, and its two fields are live together whenever a limit is
    // in force; for the other types a time limit leaves the score field off.
    EXPECT_EQ(c.end_condition == 1 && c.type == 5, controls[iSETUP_SCORE_LIMIT].active);
  }
}

TEST_F(SetupLogic, FillShowsThePreferencesAndThePlayer)
{
  network_preferences_data& n = *network_prefs;
  n.game_type = 0;
  n.entry_point = 3;
  n.difficulty_level = 4;
  // One tick short of eight minutes: 14399 / 1800 is 7, as the rest is dropped and not rounded up.
  n.time_limit = 7 * 1800 + 1799; // whole minutes shown
  n.kill_limit = 25;
  n.allow_microphone = true;
  // 0x0080 and 0x0400 turn their toggles off, so dropped items and teams are expected off below,
  // while the other five bits turn theirs on.
  n.game_options = 0x0010 | 0x0020 | 0x0080 | 0x0100 | 0x0400 | 0x0800 | 0x1000;
  // 0x1 is the crosshairs and 0x4 the chase camera. 0x2, the zoom, is left out and must show as
  // off.
  n.cheat_flags = 0x1 | 0x4;
  n.advertise_on_metaserver = true;
  fill_setup_dialog(controls, false, false);

  EXPECT_EQ("Arena Map", controls[iSETUP_MAP_NAME].text);
  EXPECT_EQ("Tester", controls[iSETUP_NAME].text);
  EXPECT_EQ(3, controls[iSETUP_COLOR].value);
  EXPECT_EQ(5, controls[iSETUP_TEAM].value);
  EXPECT_EQ(8u, controls[iSETUP_COLOR].labels.size());
  EXPECT_EQ(4, controls[iSETUP_DIFFICULTY].value);
  EXPECT_EQ("Total Carnage", controls[iSETUP_DIFFICULTY].labels.at(4));
  // "Hill Top" is the third level of every man for himself.
  EXPECT_EQ(2, controls[iSETUP_LEVEL].value);
  EXPECT_EQ(7, controls[iSETUP_TIME_LIMIT].number);
  EXPECT_EQ(25, controls[iSETUP_SCORE_LIMIT].number);
  const struct {
    int16 item;
    bool on;
  } toggles[] = {
      {iSETUP_ALLOW_MICROPHONE, true}, {iSETUP_ALIENS, true},          {iSETUP_DISABLE_MOTION_SENSOR, true},
      {iSETUP_PENALIZE_DYING, true},   {iSETUP_PENALIZE_SUICIDE, true}, {iSETUP_TEAMS, false},
      {iSETUP_DEAD_PLAYERS_DROP_ITEMS, false}, {iSETUP_LIVE_CARNAGE, true}, {iSETUP_ALLOW_ZOOM, false},
      {iSETUP_ALLOW_CROSSHAIRS, true}, {iSETUP_ALLOW_CHASE_CAM, true}, {iSETUP_ADVERTISE, true},
      {iSETUP_USE_NETSCRIPT, false},
  };
  for (const auto& t : toggles)
    EXPECT_EQ(t.on, controls[t.item].on) << t.item;
  // Teams off: no team colour to choose; no netscript unless a front end
  // enables it.
  EXPECT_FALSE(controls[iSETUP_TEAM].active);
  EXPECT_FALSE(controls[iSETUP_USE_NETSCRIPT].active);
  EXPECT_EQ("", controls[iSETUP_NETSCRIPT_NAME].text);
  EXPECT_TRUE(controls[iSETUP_GAME_TYPE].active);
  EXPECT_TRUE(controls[iSETUP_CHOOSE_MAP].active);
}

TEST_F(SetupLogic, AMissingMapIsSaidSo)
{
  // A path in the scratch directory at which no file was written.
  copy_string_to_cstring(scratch.file("No Such Map"), environment_prefs->map_file);
  fill_setup_dialog(controls, false, false);
  EXPECT_EQ("Couldn't get map name", controls[iSETUP_MAP_NAME].text);
  EXPECT_FALSE(setup_map_file_found);
}

TEST_F(SetupLogic, OptionBitsFollowTheToggles)
{
  // The column "on" holds the state of the toggle that sets the bit. It is false for dropped items
  // and teams, whose bits mean that the feature is off.
  const struct {
    int16 item;
    bool on;
    uint16 bits;
  } cases[] = {
      {iSETUP_ALIENS, true, 0x0010},
      {iSETUP_DISABLE_MOTION_SENSOR, true, 0x0020},
      {iSETUP_DEAD_PLAYERS_DROP_ITEMS, false, 0x0080},
      {iSETUP_LIVE_CARNAGE, true, 0x0100},
      {iSETUP_TEAMS, false, 0x0400},
      {iSETUP_PENALIZE_DYING, true, 0x0800},
      {iSETUP_PENALIZE_SUICIDE, true, 0x1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    controls = FakeSetupControls();
    fill_setup_dialog(controls, false, false);
    // Everything off but the two whose off state sets a bit.
    for (const auto& other : cases)
      controls[other.item].on = other.item == iSETUP_TEAMS || other.item == iSETUP_DEAD_PLAYERS_DROP_ITEMS;
    // Checks the starting point first: with each toggle on the side that sets no bit, only the
    // fixed bits are left. Each read() also saves the preferences, so every toggle is set
    // explicitly instead of relying on what the fill shows.
    EXPECT_EQ(BASE, uint16(read().game.game_options));
    controls[c.item].on = c.on;
    const read_back r = read();
    EXPECT_EQ(BASE | c.bits, uint16(r.game.game_options));
    // The preferences must hold the very same bits as the game, or the next fill would show other
    // toggles than those just accepted.
    EXPECT_EQ(BASE | c.bits, network_prefs->game_options);
  }
}

TEST_F(SetupLogic, LimitsByGameTypeAndLimitType)
{
  // The largest int32 stands for a game without a time limit. A real limit that is too long is
  // therefore held to one less, 0x7ffffffe, so that it never reads as untimed.
  const int32 NONE_LEFT = 0x7fffffff;
  // time_limit and kill_limit are what the game gets, preferred_time what the preferences keep.
  // With no limit, 12 minutes still go to the preferences as 21600 ticks while the game gets
  // NONE_LEFT. 2000000 minutes would be 3600000000 ticks, more than an int32 holds. On the hill,
  // 600 minutes would be 36000 seconds, more than an int16 holds, so the limit stops at 546 whole
  // minutes, 32760.
  const struct {
    const char* what;
    int16 type;
    int end_condition;
    long minutes;
    long score;
    uint16 options;
    int32 time_limit;
    int16 kill_limit;
    int32 preferred_time;
    bool untimed;
  } cases[] = {
      {"no limit", 0, 0, 12, 5, BASE, NONE_LEFT, 5, 12 * 1800, true},
      {"a time limit", 0, 1, 12, 5, BASE, 12 * 1800, 5, 12 * 1800, false},
      {"a kill limit", 0, 2, 12, 5, BASE | 0x200, NONE_LEFT, 5, 12 * 1800, true},
      {"cooperative play", 1, 1, 3, 0, 0x004E, 3 * 1800, 0, 3 * 1800, false},
      {"capture limit", 2, 2, 0, 4, BASE | 0x200, NONE_LEFT, 4, 18000, true},
      {"the hill's time with a time limit", 5, 1, 20, 3, BASE | 0x200, 20 * 1800, 180, 20 * 1800, false},
      {"the hill's time with a score limit", 5, 2, 20, 3, BASE | 0x200, 20 * 1800, 180, 20 * 1800, false},
      {"the hill without a limit", 5, 0, 20, 3, BASE, NONE_LEFT, 180, 20 * 1800, true},
      {"no time: ten minutes kept", 0, 0, 0, 1, BASE, NONE_LEFT, 1, 18000, true},
      {"negative time: ten minutes kept", 0, 0, -4, 1, BASE, NONE_LEFT, 1, 18000, true},
      // Entries too large for the stored fields are held to the largest
      // that fits, never wrapped.
      {"a huge time", 0, 1, 2000000, 1, BASE, 0x7ffffffe, 1, 0x7ffffffe, false},
      {"a huge time for the hill", 5, 1, 1200000, 1, BASE | 0x200, 0x7ffffffe, 60, 0x7ffffffe, false},
      {"a huge kill limit", 0, 2, 1, 40000, BASE | 0x200, NONE_LEFT, 32767, 1800, true},
      {"a huge hill time", 5, 2, 1, 600, BASE | 0x200, 1800, 546 * 60, 1800, false},
      {"a negative kill limit", 0, 0, 1, -3, BASE, NONE_LEFT, 0, 1800, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    controls = FakeSetupControls();
    network_prefs->game_type = c.type;
    fill_setup_dialog(controls, false, false);
    // These four are put on the side that adds no bit, so the options column shows the effect of
    // the type and the limit alone.
    controls[iSETUP_ALIENS].on = false;
    controls[iSETUP_DEAD_PLAYERS_DROP_ITEMS].on = true;
    controls[iSETUP_TEAMS].on = true;
    controls[iSETUP_LIVE_CARNAGE].on = false;
    // The limit is chosen before the numbers are entered, so that they are the last thing written
    // to the fields before the read.
    choose_limit(c.end_condition);
    controls[iSETUP_TIME_LIMIT].number = c.minutes;
    controls[iSETUP_SCORE_LIMIT].number = c.score;
    const read_back r = read();
    EXPECT_EQ(c.type, r.game.net_game_type);
    // 0x200 marks a score limit in force. On the hill it is set with either limit, since both
    // count there, and the time is then kept as well instead of becoming NONE_LEFT.
    EXPECT_EQ(c.options, uint16(r.game.game_options));
    EXPECT_EQ(c.time_limit, r.game.time_limit);
    EXPECT_EQ(c.kill_limit, r.game.kill_limit);
    EXPECT_EQ(c.preferred_time, network_prefs->time_limit);
    EXPECT_EQ(c.untimed, network_prefs->game_is_untimed);
    EXPECT_EQ(c.kill_limit, network_prefs->kill_limit);
    EXPECT_EQ(c.type, network_prefs->game_type);
  }
}

// Guards the round trip between minutes and seconds: 3 is stored as 180 and has to come back as 3.
// A conversion missing on one side would show 180 minutes or store 3 seconds.
TEST_F(SetupLogic, TheHillsMinutesComeBackAsEntered)
{
  network_prefs->game_type = 5;
  fill_setup_dialog(controls, false, false);
  choose_limit(2);
  controls[iSETUP_SCORE_LIMIT].number = 3;
  controls[iSETUP_TIME_LIMIT].number = 15;
  EXPECT_EQ(180, read().game.kill_limit);
  EXPECT_EQ(180, network_prefs->kill_limit);
  EXPECT_EQ(0x200, network_prefs->game_options & 0x200);

  // New controls, filled from nothing but the preferences that read() has just written.
  FakeSetupControls again;
  fill_setup_dialog(again, false, false);
  EXPECT_EQ(3, again[iSETUP_SCORE_LIMIT].number);
  EXPECT_EQ(15, again[iSETUP_TIME_LIMIT].number);
  // The score limit was in force: its controls are shown.
  EXPECT_EQ(2, again[iSETUP_END_CONDITION].value);
  EXPECT_TRUE(again[iSETUP_SCORE_LIMIT].active);
  EXPECT_TRUE(again[iSETUP_TIME_LIMIT].active);
}

// The untimed flag alone decides here: the preferences still hold limits, but no limit is selected
// and both fields are off.
TEST_F(SetupLogic, UntimedPreferencesShowNoLimit)
{
  network_prefs->game_is_untimed = true;
  fill_setup_dialog(controls, false, false);
  EXPECT_EQ(0, controls[iSETUP_END_CONDITION].value);
  EXPECT_FALSE(controls[iSETUP_TIME_LIMIT].active);
  EXPECT_FALSE(controls[iSETUP_SCORE_LIMIT].active);
}

TEST_F(SetupLogic, TheLimitControlsFollowTheEndCondition)
{
  // For type 0 each limit opens its own field. For type 5 either limit opens both, and without a
  // limit both are closed whatever the type.
  const struct {
    int16 type;
    int end_condition;
    bool time_field;
    bool score_field;
  } cases[] = {
      {0, 0, false, false}, {0, 1, true, false}, {0, 2, false, true},
      {5, 0, false, false}, {5, 1, true, true},  {5, 2, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.end_condition);
    controls = FakeSetupControls();
    network_prefs->game_type = c.type;
    fill_setup_dialog(controls, false, false);
    choose_limit(c.end_condition);
    EXPECT_EQ(c.end_condition, controls[iSETUP_END_CONDITION].value);
    EXPECT_EQ(c.time_field, controls[iSETUP_TIME_LIMIT].active);
    // The label must go grey and come back together with its field.
    EXPECT_EQ(c.time_field, controls[iSETUP_TIME_LIMIT_LABEL].active);
    EXPECT_EQ(c.score_field, controls[iSETUP_SCORE_LIMIT].active);
    EXPECT_EQ(c.score_field, controls[iSETUP_SCORE_LIMIT_LABEL].active);
  }
}

TEST_F(SetupLogic, OkNeedsAPositiveActiveLimitAndAName)
{
  // A number is checked only when its limit is in force: -1 and -1 pass with no limit, and a score
  // of 0 passes under a time limit. The name is needed in every case.
  const struct {
    int end_condition;
    long minutes;
    long score;
    const char* name;
    bool valid;
  } cases[] = {
      {0, 0, 0, "Tester", true},   {0, -1, -1, "Tester", true}, {1, 0, 5, "Tester", false},
      {1, 1, 0, "Tester", true},   {2, 5, 0, "Tester", false},  {2, 0, 1, "Tester", true},
      {0, 5, 5, "", false},        {1, 5, 5, "", false},
  };
  // One fill is enough for all the cases, because each sets everything the check looks at.
  fill_setup_dialog(controls, false, false);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.end_condition << " " << c.minutes << " " << c.score << " " << c.name);
    choose_limit(c.end_condition);
    controls[iSETUP_TIME_LIMIT].number = c.minutes;
    controls[iSETUP_SCORE_LIMIT].number = c.score;
    controls[iSETUP_NAME].text = c.name;
    EXPECT_EQ(c.valid, setup_dialog_is_valid(controls));
  }
}

TEST_F(SetupLogic, ChangingTheGameTypeKeepsTheLevelWhereItCan)
{
  // What is kept is the level, not its position. Type 0 lists "Carnage Hall", "Flag Yard" and
  // "Hill Top", so "Hill Top" stands at 2; type 3 lists it alone, at 0. A level the new type
  // doesn't offer gives way to the first one that it does.
  const struct {
    int16 from;
    const char* level;
    int16 to;
    const char* kept;
  } cases[] = {
      {0, "Hill Top", 3, "Hill Top"},        // offered by both
      {0, "Flag Yard", 2, "Flag Yard"},
      {0, "Flag Yard", 3, "Hill Top"},       // not on the hill: the first
      {2, "Flag Yard", 6, "Rugby Field"},
      {1, "Long Walk", 0, "Carnage Hall"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.level << " " << c.to);
    controls = FakeSetupControls();
    network_prefs->game_type = c.from;
    fill_setup_dialog(controls, false, false);
    // A copy, because the change of type replaces the labels in the control.
    const std::vector<std::string> before = controls[iSETUP_LEVEL].labels;
    controls[iSETUP_LEVEL].value = int(std::find(before.begin(), before.end(), c.level) - before.begin());
    choose_game_type(c.to);
    const std::vector<std::string>& after = controls[iSETUP_LEVEL].labels;
    const int position = controls[iSETUP_LEVEL].value;
    // Stops the test before the list is indexed. The cast turns a negative position into a huge
    // one, so that is caught as well.
    ASSERT_LT(size_t(position), after.size());
    EXPECT_EQ(c.kept, after[size_t(position)]);
    // The controls follow the new type.
    const read_back r = read();
    EXPECT_EQ(c.to, r.game.net_game_type);
    EXPECT_STREQ(c.kept, r.game.level_name);
  }
}

TEST_F(SetupLogic, AllLevelsAreOfferedWhenAllowed)
{
  // On its own, type 6 would offer "Rugby Field" only. With all levels allowed, position and level
  // number are the same, so the preferred level 1 is selected although it doesn't suit the type.
  network_prefs->game_type = 6;
  network_prefs->entry_point = 1;
  fill_setup_dialog(controls, true, false);
  EXPECT_EQ(names_of_levels(0xff), controls[iSETUP_LEVEL].labels);
  EXPECT_EQ(1, controls[iSETUP_LEVEL].value);
  choose_game_type(3);
  EXPECT_EQ(names_of_levels(0xff), controls[iSETUP_LEVEL].labels);
  // A change to type 3 doesn't filter the list either, so the selection stays where it was.
  EXPECT_EQ(1, controls[iSETUP_LEVEL].value);
}

TEST_F(SetupLogic, ALongerGameTypeListNeverSelectsATypeThereIsNot)
{
  put_string_in_set(146, 8, "Last Man Standing");
  put_string_in_set(146, 9, "Hide and Seek");
  network_prefs->game_type = 2;
  fill_setup_dialog(controls, false, false);
  EXPECT_EQ(8u, controls[iSETUP_GAME_TYPE].labels.size());
  // The two added entries, then values far outside the list on either side. Each is refused by
  // putting the selector back on the type that is in force, so the labels that depend on the type
  // still match it.
  for (int choice : {8, 9, 65535, -1}) {
    SCOPED_TRACE(choice);
    choose_game_type(choice);
    EXPECT_EQ(2, controls[iSETUP_GAME_TYPE].value);
    EXPECT_EQ("Capture Limit (flags)", controls[iSETUP_SCORE_LIMIT].label);
  }
  // A choice the selector still holds when OK is read as the shown type.
  controls[iSETUP_GAME_TYPE].value = 9;
  // The value was set without calling the reaction, so reading has to make the check itself.
  const read_back r = read();
  EXPECT_EQ(2, r.game.net_game_type);
  EXPECT_EQ(2, network_prefs->game_type);
}

TEST_F(SetupLogic, ALongerLimitListNeverSelectsALimitThereIsNot)
{
  put_string_in_set(147, 3, "Sudden Death");
  fill_setup_dialog(controls, false, false);
  EXPECT_EQ(3u, controls[iSETUP_END_CONDITION].labels.size());
  choose_limit(3);
  // Unlike a wrong game type, which goes back to the one before, an unknown limit falls back to no
  // limit.
  EXPECT_EQ(0, controls[iSETUP_END_CONDITION].value);
  EXPECT_FALSE(controls[iSETUP_TIME_LIMIT].active);
  // Still there at OK: no limit.
  controls[iSETUP_END_CONDITION].value = 3;
  controls[iSETUP_TIME_LIMIT].number = 0;
  controls[iSETUP_SCORE_LIMIT].number = 0;
  // Both numbers are 0, which passes only if entry 3 counts as no limit at OK too.
  EXPECT_TRUE(setup_dialog_is_valid(controls));
  const read_back r = read();
  EXPECT_EQ(0x7fffffff, r.game.time_limit);
  EXPECT_EQ(0, r.game.game_options & 0x200);
}

TEST_F(SetupLogic, LongerColourAndDifficultyListsStayInTheTables)
{
  put_string_in_set(152, 8, "Mauve");
  put_string_in_set(145, 5, "Nightmare");
  fill_setup_dialog(controls, false, false);
  EXPECT_EQ(8u, controls[iSETUP_COLOR].labels.size());
  EXPECT_EQ(8u, controls[iSETUP_TEAM].labels.size());
  EXPECT_EQ(5u, controls[iSETUP_DIFFICULTY].labels.size());
  // Each of these is one past the end or further. Colours and teams outside 0 to 7 read as 0,
  // while a difficulty above the last is held to the last, 4.
  controls[iSETUP_COLOR].value = 8;
  controls[iSETUP_TEAM].value = 65535;
  controls[iSETUP_DIFFICULTY].value = 5;
  const read_back r = read();
  EXPECT_EQ(0, r.player.color);
  EXPECT_EQ(0, r.player.team);
  EXPECT_EQ(4, r.game.difficulty_level);
  // The corrected colour goes to the preferences as well, so the wrong one doesn't come back with
  // the next fill.
  EXPECT_EQ(0, player_prefs->color);
}

TEST_F(SetupLogic, TeamsOffGivesThePlayerATeamOfItsColour)
{
  fill_setup_dialog(controls, false, false);
  EXPECT_TRUE(controls[iSETUP_TEAM].active);
  controls[iSETUP_TEAMS].on = false;
  teams_toggled(controls);
  EXPECT_FALSE(controls[iSETUP_TEAM].active);
  controls[iSETUP_COLOR].value = 6;
  controls[iSETUP_TEAM].value = 1;
  // With teams off, the record gets the colour, 6, as the team, so that players of different
  // colours are on different sides. The chosen team 1 stays in the control and in the preferences.
  const read_back r = read();
  EXPECT_EQ(0x400, r.game.game_options & 0x400);
  EXPECT_EQ(6, r.player.color);
  EXPECT_EQ(6, r.player.team);
  // The preference keeps the team that was chosen.
  EXPECT_EQ(1, player_prefs->team);
  controls[iSETUP_TEAMS].on = true;
  teams_toggled(controls);
  EXPECT_TRUE(controls[iSETUP_TEAM].active);
  // Teams are on again, so the choice that was only set aside counts once more.
  EXPECT_EQ(1, read().player.team);
}

TEST_F(SetupLogic, ReadsThePlayerTheLevelAndTheRest)
{
  fill_setup_dialog(controls, false, false);
  controls[iSETUP_NAME].text = "A name far longer than thirty-two characters";
  controls[iSETUP_COLOR].value = 2;
  controls[iSETUP_TEAM].value = 7;
  // A position in the filtered list: 1 is "Flag Yard", which is level 2 of the map, and it is the
  // map's number that the game and the preferences get.
  controls[iSETUP_LEVEL].value = 1; // "Flag Yard"
  controls[iSETUP_DIFFICULTY].value = 3;
  controls[iSETUP_ALLOW_MICROPHONE].on = true;
  controls[iSETUP_ALLOW_ZOOM].on = true;
  controls[iSETUP_ALLOW_CROSSHAIRS].on = false;
  controls[iSETUP_ALLOW_CHASE_CAM].on = true;
  controls[iSETUP_ADVERTISE].on = true;
  const read_back r = read();
  // The name is a Pascal string, with its length in the first byte. It is cut to 32 characters, so
  // the byte and the text have to agree.
  EXPECT_EQ(32, r.player.name[0]);
  EXPECT_EQ("A name far longer than thirty-tw", pstring_to_std_string(r.player.name));
  EXPECT_EQ("A name far longer than thirty-tw", pstring_to_std_string(player_prefs->name));
  EXPECT_EQ(2, r.player.color);
  EXPECT_EQ(7, r.player.team);
  EXPECT_EQ(1, r.game.server_is_playing);
  EXPECT_EQ(2, r.game.level_number);
  EXPECT_STREQ("Flag Yard", r.game.level_name);
  EXPECT_EQ(3, r.game.difficulty_level);
  EXPECT_EQ(1, r.game.allow_mic);
  // Zoom is 0x2 and the chase camera 0x4; the crosshairs, 0x1, are off.
  EXPECT_EQ(0x2 | 0x4, r.game.cheat_flags);
  EXPECT_EQ(1, r.game.trailing_settings[0]);
  EXPECT_EQ(0, r.game.trailing_settings[1]);
  EXPECT_TRUE(r.advertise);
  EXPECT_EQ(2, network_prefs->entry_point);
  EXPECT_EQ(0x2 | 0x4, network_prefs->cheat_flags);
  EXPECT_TRUE(network_prefs->advertise_on_metaserver);
  EXPECT_TRUE(network_prefs->allow_microphone);
  // The preferences were saved.
  const std::string saved = read_preferences();
  EXPECT_NE(std::string::npos, saved.find("entry_point=\"2\"")) << saved;
}

TEST_F(SetupLogic, ALevelPastTheListReadsAsNone)
{
  fill_setup_dialog(controls, false, false);
  // The list holds three levels, so 9 points past its end. It reads as level 0 with an empty name.
  controls[iSETUP_LEVEL].value = 9;
  const read_back r = read();
  EXPECT_EQ(0, r.game.level_number);
  EXPECT_STREQ("", r.game.level_name);
}

TEST_F(SetupLogic, AResumedGameKeepsItsSettingsFixed)
{
  // The first case changes type, as a lone player of type 0 goes on as type 1, and reads 0x015E.
  // Time left is shown in minutes: 5 * 1800 gives 5. A week is 7 * 24 * 60 * 1800 = 18144000
  // ticks, so 18144001 counts as untimed and the field shows the 11 minutes of the preferences
  // instead.
  const struct {
    const char* what;
    int16 players;
    int16 type;
    int32 time_left;
    uint16 options;
    int16 shown_type;
    uint16 read_options;
    int end_condition;
    long minutes_shown;
  } cases[] = {
      // Cooperative play forces the aliens on and shows no limit.
      {"one player alone goes on as cooperative play with live carnage", 1, 0, 5 * 1800, 0x0004, 1,
       0x004E | 0x0110, 0, 5},
      {"two players keep their game", 2, 0, 5 * 1800, 0x0004, 0, BASE, 1, 5},
      {"a score limit stays in force", 2, 2, 6 * 1800, 0x0200, 2, BASE | 0x0200, 2, 6},
      {"more than a week left is untimed", 2, 3, 18144001, 0, 3, BASE, 0, 11},
      {"one player of another type keeps it", 1, 7, 1800, 0, 7, BASE, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    controls = FakeSetupControls();
    // Preferences unlike any of the saved games: no case has type 6 or 11 minutes left. A value
    // taken from the wrong source shows up, and so does a saved setting written over them.
    network_prefs->time_limit = 11 * 1800;
    network_prefs->game_type = 6;
    dynamic_world->player_count = c.players;
    dynamic_world->current_level_number = 1;
    dynamic_world->random_seed = 0xBEEF;
    game_setup_data& saved = dynamic_world->game_information;
    saved.game_type = c.type;
    saved.game_options = int16(c.options);
    saved.game_time_remaining = c.time_left;
    saved.kill_limit = 7;
    saved.difficulty_level = 1;

    EXPECT_EQ(c.shown_type, fill_setup_dialog(controls, false, true));
    // Every level of the map, the saved one selected.
    EXPECT_EQ(names_of_levels(0xff), controls[iSETUP_LEVEL].labels);
    EXPECT_EQ(1, controls[iSETUP_LEVEL].value);
    EXPECT_EQ(1, controls[iSETUP_DIFFICULTY].value);
    EXPECT_EQ(c.end_condition, controls[iSETUP_END_CONDITION].value);
    EXPECT_EQ(c.minutes_shown, controls[iSETUP_TIME_LIMIT].number);
    // Everything that defines the game in progress is locked, the map included.
    for (int16 item : {iSETUP_GAME_TYPE, iSETUP_LEVEL, iSETUP_SCORE_LIMIT, iSETUP_TIME_LIMIT, iSETUP_END_CONDITION,
           iSETUP_CHOOSE_MAP})
      EXPECT_FALSE(controls[item].active) << item;
    if (c.shown_type == 1) {
      EXPECT_TRUE(controls[iSETUP_LIVE_CARNAGE].on);
      EXPECT_FALSE(controls[iSETUP_ALIENS].active);
    }

    // Copied before the read, which is where the preferences could be overwritten.
    const network_preferences_data before = *network_prefs;
    const read_back r = read(true);
    EXPECT_EQ(c.shown_type, r.game.net_game_type);
    EXPECT_EQ(c.read_options, uint16(r.game.game_options));
    // The exact ticks go back, not the minutes in the field. Even the untimed case returns
    // 18144001 and not the mark for no limit.
    EXPECT_EQ(c.time_left, r.game.time_limit);
    EXPECT_EQ(7, r.game.kill_limit);
    // The random seed of the saved world is handed on, so the resumed game starts from the same
    // number.
    EXPECT_EQ(0xBEEF, r.game.initial_random_seed);
    EXPECT_EQ(1, r.game.level_number);
    // The game's settings do not become the preferences.
    EXPECT_EQ(before.game_type, network_prefs->game_type);
    EXPECT_EQ(before.time_limit, network_prefs->time_limit);
  }
}

TEST_F(SetupLogic, ChoosingAMapShowsItsLevels)
{
  const map_level other_levels[] = {{"Second Arena", 4}, {"Second Hill", 16}, {"Third Arena", 4 | 16}};
  const std::string other = write_map("Other Map", other_levels, std::size(other_levels));
  fill_setup_dialog(controls, false, false);
  // Position 2 exists in the old map's list but not in the new one, which has two fitting levels,
  // so the selection has to go back to 0.
  controls[iSETUP_LEVEL].value = 2;

  // A cancelled chooser changes nothing, but it is still noted, which is why two requests are
  // counted below.
  chooser_answer.clear();
  choose_map_pressed(controls);
  EXPECT_EQ("Arena Map", controls[iSETUP_MAP_NAME].text);

  chooser_answer = other;
  choose_map_pressed(controls);
  ASSERT_EQ(2u, chooser_asks.size());
  EXPECT_EQ(1, chooser_asks[1].first);
  EXPECT_EQ("Map Select", chooser_asks[1].second);
  EXPECT_EQ("Other Map", controls[iSETUP_MAP_NAME].text);
  EXPECT_EQ((std::vector<std::string>{"Second Arena", "Third Arena"}), controls[iSETUP_LEVEL].labels);
  EXPECT_EQ(0, controls[iSETUP_LEVEL].value);
  EXPECT_EQ(other, std::string(environment_prefs->map_file));
  FileSpecifier chosen(other);
  // The checksum has to change along with the path, so that the two describe the same file.
  EXPECT_EQ(wad_file_checksum(chosen), environment_prefs->map_checksum);
  // The map as it stood when the dialog was filled, for a cancel.
  EXPECT_EQ(map_path, setup_map_file.get_path_string());
}

TEST_F(SetupLogic, TheNetscriptIsChosenShownAndSent)
{
  const std::string script = scratch.file("Net Script");
  write_bytes(script, {'-', '-', ' ', 'h', 'i'});
  fill_setup_dialog(controls, false, false);

  // None chosen: the toggle goes off again.
  controls[iSETUP_USE_NETSCRIPT].on = true;
  use_netscript_toggled(controls);
  // A toggle left on with no file behind it would promise a script there is none of, so a
  // cancelled choice switches it off.
  EXPECT_FALSE(controls[iSETUP_USE_NETSCRIPT].on);
  EXPECT_EQ("", controls[iSETUP_NETSCRIPT_NAME].text);
  EXPECT_EQ(12, chooser_asks.back().first);
  EXPECT_EQ("Script Select", chooser_asks.back().second);

  chooser_answer = script;
  controls[iSETUP_USE_NETSCRIPT].on = true;
  use_netscript_toggled(controls);
  EXPECT_TRUE(controls[iSETUP_USE_NETSCRIPT].on);
  EXPECT_EQ("Net Script", controls[iSETUP_NETSCRIPT_NAME].text);
  read();
  // The choice takes effect when OK reads the controls, not when the file is picked.
  EXPECT_TRUE(net_uses_netscript());
  EXPECT_TRUE(network_prefs->use_netscript);
  EXPECT_EQ(script, std::string(network_prefs->netscript_file));

  // A file that is gone by OK is not sent and not kept on.
  chooser_answer = scratch.file("Gone Script");
  // The toggle is still on, so this asks the chooser again and replaces the script that was good.
  use_netscript_toggled(controls);
  // The missing file shows in the label at once; reading then turns the script off in the
  // preferences too.
  EXPECT_EQ("(invalid selection)", controls[iSETUP_NETSCRIPT_NAME].text);
  read();
  EXPECT_FALSE(net_uses_netscript());
  EXPECT_FALSE(network_prefs->use_netscript);

  // Off: nothing is sent whatever was chosen.
  chooser_answer = script;
  use_netscript_toggled(controls);
  controls[iSETUP_USE_NETSCRIPT].on = false;
  // Refreshes the label alone, without asking for a file. The script chosen last exists, so only
  // the toggle keeps it from being sent.
  update_netscript_label(controls);
  EXPECT_EQ("", controls[iSETUP_NETSCRIPT_NAME].text);
  read();
  EXPECT_FALSE(net_uses_netscript());
}

TEST_F(SetupLogic, ItemsTheDialogLacksAreLeftAlone)
{
  // The dialog carries no companion labels; the logic works without them.
  controls.missing = {iSETUP_SCORE_LIMIT_LABEL, iSETUP_TIME_LIMIT_LABEL};
  network_prefs->game_type = 5;
  fill_setup_dialog(controls, false, false);
  // On the hill a time limit switches both fields and their labels, so this one call reaches both
  // of the missing items.
  choose_limit(1);
  EXPECT_TRUE(controls[iSETUP_TIME_LIMIT].active);
  // No entry may appear for an item that the dialog lacks, while the time field itself has still
  // been switched on.
  EXPECT_EQ(0u, controls.items.count(iSETUP_SCORE_LIMIT_LABEL));
  EXPECT_EQ(0u, controls.items.count(iSETUP_TIME_LIMIT_LABEL));
}

} // namespace
