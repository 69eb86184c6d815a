// The sample scenario's scripted levels played headless, as the shell plays
// them: the Cistern Gate's fly-in and the key's alarm, the Ember Works'
// terminals and furnace lamps, the arena's wide view, and the level song
// every level queues.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "XML_LevelScript.h"
#include "ViewControl.h"
#include "configuration_tree.h"
#include "devices.h"
#include "golden_traces.h"
#include "items.h"
#include "lightsource.h"
#include "map.h"
#include "monsters.h"
#include "music_writer.h"
#include "platforms.h"
#include "player.h"
#include "render.h"
#include "sample_level_scripts.h"
#include "sample_levels.h"
#include "scenario_writer.h"
#include "screen.h"
#include "script_cameras.h"
#include "script_interpreter.h"
#include "trace_game.h"
#include "trace_script.h"
#include "wad_fixtures.h"
#include "world_services.h"

using namespace scenario;

namespace {

// Rooms, lights and terminals of the levels (sample_levels.cpp).
const int16 HALL = 0, STEP = 1, HIGH_LEDGE = 2, GALLERY = 4, WALKWAY = 7;
const int16 CRAWL_DOOR = 3, SWITCH_NICHE = 5, FURNACE_LAMPS = 2, CRAWL_DOOR_LAMP = 4, FURNACE_LAMPS_TAG = 1;

class SampleScriptedLevels : public testing::Test {
protected:
  static void SetUpTestSuite()
  {
    // As start-up builds it: the tree the ZML blocks are read into.
    setup_configuration_tree();
    folder = new wadfx::scratch_dir;
    std::string error;
    ASSERT_TRUE(write_sample_scenario(folder->path(), error)) << error;
  }
  static void TearDownTestSuite()
  {
    delete folder;
    folder = nullptr;
  }
  void TearDown() override { game.reset(); }

  // A new game on the level as the playthroughs play it: monsters placed,
  // Normal, the shapes file's animations.
  void start(int16 level)
  {
    game.reset(new trace::scripted_game);
    trace::game_start start;
    start.map_path = folder->file(SAMPLE_MAP_FILE_NAME);
    start.shapes_path = folder->file("Shapes");
    start.level = level;
    start.game_options = _monsters_replenish;
    std::string error;
    ASSERT_TRUE(game->start(start, error)) << error;
  }
  void play(int ticks, action_flags flags = 0)
  {
    std::string error;
    for (int t = 0; t < ticks; ++t)
      ASSERT_TRUE(game->tick({flags}, error)) << error;
  }
  void play(const std::string& script_text)
  {
    trace::flag_script script;
    std::string error;
    ASSERT_TRUE(trace::parse_flag_script(script_text, 1, script, error)) << error;
    for (size_t t = 0; t < script.length(); ++t)
      ASSERT_TRUE(game->tick({script.at(0, t)}, error)) << error;
  }
  // Whether the newest on-screen message is the text.
  static bool newest_message_is(const char* text)
  {
    return screen_message_countdown(0) > 0 && std::string(screen_message_text(0)) == text;
  }
  // How many of the ring's lines, still to show, are the text (a line stays
  // until frames have shown it, and no frame is drawn here).
  static int messages_shown(const char* text)
  {
    int count = 0;
    for (int16 age = 0; age < 7; ++age)
      count += screen_message_countdown(age) > 0 && std::string(screen_message_text(age)) == text;
    return count;
  }
  static std::vector<int16> monsters_of_type(int16 type)
  {
    std::vector<int16> found;
    for (size_t i = 0; i < monster_slot_count(); ++i) {
      const monster_data* m = monster_slot_at(int16(i));
      if (m && SLOT_IS_USED(m) && m->type == type)
        found.push_back(int16(i));
    }
    return found;
  }

  static inline wadfx::scratch_dir* folder = nullptr;
  std::unique_ptr<trace::scripted_game> game;
};

// The Cistern Gate begins with a flight from the gallery over the step into
// the hall, a frame a step as the screen draws them, which ends by giving the
// view back to the player.
TEST_F(SampleScriptedLevels, CisternGateFliesInFromTheGalleryAndHandsTheViewBack)
{
  start(0);
  std::vector<int16> polygons;
  int shown = 0;
  scripted_view first = {}, last = {};
  for (int frame = 0; frame < 150; ++frame) {
    play(1);
    scripted_view view = {};
    if (!advance_script_camera(view))
      break;
    if (shown++ == 0)
      first = view;
    last = view;
    if (polygons.empty() || polygons.back() != view.polygon_index)
      polygons.push_back(view.polygon_index);
  }
  // Two segments of 40 frames, from point 0 to point 2.
  EXPECT_EQ(80, shown);
  EXPECT_EQ(0, selected_script_camera()) << "the player's view again";
  EXPECT_FALSE(script_camera_active());
  ASSERT_FALSE(polygons.empty());
  EXPECT_EQ(GALLERY, polygons.front());
  EXPECT_EQ(HALL, polygons.back());
  EXPECT_NE(polygons.end(), std::find(polygons.begin(), polygons.end(), STEP)) << "over the step";
  EXPECT_NEAR(9.5 * WORLD_ONE, first.location.x, WORLD_ONE / 4);
  EXPECT_NEAR(2.75 * WORLD_ONE, last.location.x, WORLD_ONE / 8);
  EXPECT_NEAR(2 * WORLD_ONE, last.location.y, WORLD_ONE / 8);
  EXPECT_EQ(256, first.yaw) << "looking west";
}

// Where no frame is drawn the flight never moves, but the world's clock
// still hands the view back three seconds in.
TEST_F(SampleScriptedLevels, CisternGateHandsTheViewBackInWorldTimeWithoutFrames)
{
  start(0);
  play(30);
  scripted_view view = {};
  EXPECT_TRUE(advance_script_camera(view)) << "still flying a second in";
  play(70);
  EXPECT_FALSE(advance_script_camera(view)) << "handed back after three seconds";
  EXPECT_EQ(0, selected_script_camera());
}

// The key on the high ledge: the alarm's message, a fighter made in the hall
// and one on the walkway, each sent up to the ledge, and the player taken
// back a few steps by the script while his own input holds nothing.
TEST_F(SampleScriptedLevels, TheKeysAlarmSendsTwoFightersAndStaggersThePlayer)
{
  start(0);
  const std::vector<int16> fighters_before = monsters_of_type(_monster_minor_fighter);
  // To the key, as the alarm's golden script goes.
  play("2 yaw-47\n1 yaw-48\n1 yaw+0\n38 forward\n8\n1 yaw+50\n1 yaw+49\n1 yaw+0\n42 forward\n");
  ASSERT_EQ(1, local_player->items[_item_qeth_door_key]) << "the key taken";

  // The script's procedure runs an instruction a tick, the player's own
  // input holding nothing all the while.
  const double facing = local_player->facing * 2 * M_PI / 512;
  std::vector<int16> made, made_in;
  std::vector<double> along;
  std::vector<bool> sent; // given a path by the script
  bool shown = false;
  for (int t = 0; t < 40; ++t) {
    play(1);
    along.push_back(local_player->location.x * std::cos(facing) + local_player->location.y * std::sin(facing));
    shown = shown || newest_message_is(SAMPLE_SCRIPT_MESSAGE_TEXTS[MESSAGE_KEY_ALARM]);
    for (int16 m : monsters_of_type(_monster_minor_fighter)) {
      if (std::find(fighters_before.begin(), fighters_before.end(), m) != fighters_before.end() ||
          std::find(made.begin(), made.end(), m) != made.end())
        continue;
      made.push_back(m);
      made_in.push_back(get_object_data(get_monster_data(m)->object_index)->polygon);
    }
    for (size_t i = 0; i < made.size(); ++i)
      sent.resize(made.size()), sent[i] = sent[i] || get_monster_data(made[i])->path != NONE;
  }
  EXPECT_TRUE(shown) << "the alarm's message";
  EXPECT_EQ((std::vector<int16>{HALL, WALKWAY}), made_in) << "where the fighters are made";
  EXPECT_EQ(std::vector<bool>(2, true), sent) << "each sent on its way to the ledge";

  // The stagger: backward, against the way the player faces, by more than
  // his stop after the walk took him on.
  const double furthest_forward = *std::max_element(along.begin(), along.begin() + 10);
  EXPECT_LT(along.back() - furthest_forward, -WORLD_ONE / 8) << "the player staggered back";
}

// Each of the Ember Works' terminals greets whoever opens it.
TEST_F(SampleScriptedLevels, EmberWorksTerminalsGreetWhoeverOpensThem)
{
  start(1);
  const int relays = messages_shown(SAMPLE_SCRIPT_MESSAGE_TEXTS[MESSAGE_RELAY]);
  // Into the console's niche and onto the console, as the playthroughs go.
  play("4 yaw-51\n1 yaw-52\n1 yaw+0\n26 forward\n8\n1 action\n5\n");
  EXPECT_TRUE(newest_message_is(SAMPLE_SCRIPT_MESSAGE_TEXTS[MESSAGE_CONSOLE]));
  EXPECT_LE(messages_shown(SAMPLE_SCRIPT_MESSAGE_TEXTS[MESSAGE_RELAY]), relays) << "no greeting of the relay";
  // The relay on the west walk, as its panel tells the script.
  raise_terminal_enter_event(1);
  play(5);
  EXPECT_TRUE(newest_message_is(SAMPLE_SCRIPT_MESSAGE_TEXTS[MESSAGE_RELAY]));
}

// The furnace lamps' tag switch, thrown by the player in its niche (the
// Normal playthrough's way there): the lamps light, the crawl door's lamp goes
// out, and a second later it comes back as the crawl door opens.
TEST_F(SampleScriptedLevels, TheFurnaceLampsSwitchSetsOffTheCrawlDoorsSequence)
{
  start(1);
  trace::flag_script script;
  std::string error;
  ASSERT_TRUE(trace::parse_flag_script(golden::read_text(golden::trace_directory() + "playthrough_ember_works_2.script"),
                                       1, script, error))
      << error;
  const int16 door = polygon_data_at(CRAWL_DOOR)->permutation;
  size_t tick = 0;
  bool thrown = false;
  for (; tick < script.length() && !thrown; ++tick) {
    ASSERT_TRUE(game->tick({script.at(0, tick)}, error)) << error;
    for (const std::string& event : game->take_events())
      thrown = thrown || event.find("uses the tag switch of tag 1") != std::string::npos;
    if (!thrown) {
      ASSERT_TRUE(light_is_on(CRAWL_DOOR_LAMP)) << "tick " << tick;
    }
  }
  ASSERT_TRUE(thrown);
  EXPECT_EQ(SWITCH_NICHE, local_player->supporting_polygon_index);
  EXPECT_TRUE(light_is_on(FURNACE_LAMPS)) << "the lamps are lit";
  ASSERT_FALSE(platform_is_active(door));

  int went_out = -1, came_back = -1, opened = -1;
  bool told = false;
  for (int t = 1; t <= 60; ++t, ++tick) {
    ASSERT_TRUE(game->tick({script.at(0, tick)}, error)) << error;
    told = told || newest_message_is(SAMPLE_SCRIPT_MESSAGE_TEXTS[MESSAGE_FURNACE_LIT]);
    if (went_out < 0 && !light_is_on(CRAWL_DOOR_LAMP))
      went_out = t;
    if (went_out >= 0 && came_back < 0 && light_is_on(CRAWL_DOOR_LAMP))
      came_back = t;
    if (opened < 0 && platform_is_active(door))
      opened = t;
  }
  EXPECT_GT(went_out, 0) << "the crawl door's lamp goes out";
  EXPECT_GE(came_back - went_out, 30) << "a second later";
  EXPECT_LE(came_back - went_out, 32);
  EXPECT_EQ(came_back + 1, opened) << "the door opens as the lamp comes back";
  EXPECT_TRUE(told);
}

// A shot that flips the switch while the player is elsewhere sets nothing
// going.
TEST_F(SampleScriptedLevels, TheFurnaceLampsSwitchFlippedFromAfarChangesNothingElse)
{
  start(1);
  play(10);
  int16 lamp_switch = NONE;
  for (size_t s = 0; s < map_sides.size(); ++s)
    if ((map_sides[s].flags & _side_is_control_panel) && map_sides[s].polygon_index == SWITCH_NICHE &&
        map_sides[s].control_panel_permutation == FURNACE_LAMPS_TAG)
      lamp_switch = int16(s);
  ASSERT_NE(NONE, lamp_switch);
  const int16 door = polygon_data_at(CRAWL_DOOR)->permutation;
  change_panel_state(0, lamp_switch);
  for (int t = 0; t < 60; ++t) {
    play(1);
    ASSERT_TRUE(light_is_on(CRAWL_DOOR_LAMP)) << t;
    ASSERT_FALSE(platform_is_active(door)) << t;
  }
}

// The arena's ZML block widens the view while the arena is played, and the
// next level start puts the view back; every level queues the level song.
TEST_F(SampleScriptedLevels, TheArenaIsSeenWideAndEveryLevelPlaysTheSong)
{
  const float normal = normal_fov_setting();
  for (int16 level = 0; level < 3; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    start(level);
    EXPECT_EQ(level == 2 ? SAMPLE_ARENA_FIELD_OF_VIEW : normal, normal_fov_setting());
    FileSpecifier song;
    ASSERT_TRUE(next_song_in_playlist(song));
    char leaf[256];
    song.get_leaf_name(leaf, sizeof leaf);
    EXPECT_STREQ(SAMPLE_LEVEL_MUSIC_FILE_NAME, leaf);
  }
  start(0);
  EXPECT_EQ(normal, normal_fov_setting());
}

} // namespace
