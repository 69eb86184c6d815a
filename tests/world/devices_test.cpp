// Control panels: the built-in definitions, each class used through the
// action key with its sound and effect, what the aim finds (reach, doors,
// panels on the way), usability (light, projectiles only, destroyable),
// rechargers and pattern buffers per tick, projectile hits, switches
// following their lights and platforms, level start, the mission's repair
// switches and the "control_panels" element.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "XML_ElementParser.h"
#include "devices.h"
#include "game_wad.h"
#include "interface.h"
#include "items.h"
#include "level_fixtures.h"
#include "lightsource.h"
#include "map_geometry.h"
#include "monsters.h"
#include "objects.h"
#include "physics.h"
#include "platforms.h"
#include "player.h"
#include "screen_probe.h"
#include "standin_records.h"
#include "terminal_fixtures.h"
#include "terminals.h"
#include "wad_fixtures.h"
#include "script_state.h"
#include "script_watch.h"
#include "world_call_recorder.h"
#include "world_fixtures.h"
#include "zml_fixtures.h"

namespace {

// Builds small maps, makes wall sides into control panels, uses them and checks the side's flags
// and texture, the sounds, the script events and the screen messages. A test adds its rooms to the
// builder, calls install for the lights and players, and then makes its panels, in that order.
// Presses, ticks and projectile hits act on the panels, while the recorder and the script trap
// collect what follows. Recorded sounds pile up until taken, so a test takes them before the step
// it wants to judge. Settings parsed from an element are put back through root.
const shape_ref BODY_SHAPE = 0x0101;

// Panel types of the built-in table (collection 17).
enum {
  OXYGEN = 0,
  SINGLE_SHIELD = 1,
  DOUBLE_SHIELD = 2,
  CHIP_SWITCH = 3,
  LIGHT_SWITCH = 4,
  PLATFORM_SWITCH = 5,
  TAG_SWITCH = 6,
  PATTERN_BUFFER = 7,
  TERMINAL = 8,
  DESTROYABLE_SWITCH = 9,
  TRIPLE_SHIELD = 12 // collection 18's
};

// A door (platform type 0) closed at creation and controlled by players.
const uint32 DOOR_FLAGS = 0x400E0AA;

// A tag switch finds the door by this tag; the tests with other switches leave it at 0.
static_platform_data door(int16 tag = 0) { return platform_description(0, DOOR_FLAGS, 100, 30, NONE, NONE, tag); }

// What the named saves said on the screen so far, in order.
std::vector<std::string> save_messages()
{
  std::vector<std::string> texts;
  // Other screen messages are left out, such as the notice that another player has saved, so a
  // test can check both apart. Nothing is cleared here, and the list grows through a test.
  for (const std::string& text : shown_screen_messages())
    if (text.find("saved game '") != std::string::npos || text.find("Unable to save game") == 0)
      texts.push_back(text);
  return texts;
}
// The world of these tests has no level name: a save point's file is an
// automatic save.
const std::string CREATED = "Created new saved game 'Automatic Save'";
const std::string REPLACED = "Replaced existing saved game 'Automatic Save'";
const std::string FAILED = "Unable to save game as 'Automatic Save'";

// The value of the event the level script's trap was armed by since the
// last look, none when it was not.
std::vector<int32> told(int16 trap) { return take_script_event(trap); }

class Panels : public testing::Test {
protected:
  void SetUp() override
  {
    heard.clear();
    clear_interface_and_screen_records();
    set_pending_game_state(_game_in_progress, true);
    saved_games_dir = FileSpecifier(saves.path());
    reset_saved_game_file();
    game_is_networked = false;
    load_script_watch();
  }
  // These globals outlive the fixture, so they are put back here, which happens even after a
  // failed ASSERT has ended the test early. Resetting root also undoes panel settings a test
  // parsed.
  void TearDown() override
  {
    load_script_text(nullptr, 0);
    root.reset_descendant_values();
    set_pending_game_state(_game_in_progress, true);
    saved_games_dir = FileSpecifier();
    game_is_networked = false;
    monsters.zero_all();
    platforms.release();
    lights.release();
    initialize_players();
    local_player_index = current_player_index = NONE;
    local_player = current_player = nullptr;
  }

  // The rooms the builder holds, lights 0 (on) and 1 (dim), and the players
  // in room 0 facing +x.
  void install(int16 player_count = 1, world_coord3d location = point3d(512, 512, 0), angle facing = 0)
  {
    // May run more than once in a test, as in the reach table: the arrays are zeroed again, so the
    // two lights get indexes 0 and 1 each time. A failed ASSERT in here ends this helper and not
    // the test that called it.
    builder.install();
    static_world->physics_model = 0;
    monsters.zero_all();
    initialize_players();
    platforms.assign_zeroed(4);
    lights.assign_zeroed(4);
    ASSERT_EQ(new_light(steady_light(FIXED_ONE)), 0);
    ASSERT_EQ(new_light(steady_light(FIXED_ONE / 2)), 1);
    dynamic_world->player_count = player_count;
    for (int16 p = 0; p < player_count; ++p)
      make_body(p, location, facing);
    local_player_index = current_player_index = 0;
    local_player = current_player = &players[0];
    dynamic_world->tick_count = 1000;
  }

  static void make_body(int16 player_index, world_coord3d location, angle facing)
  {
    monster_data& monster = monsters[size_t(player_index)];
    MARK_SLOT_AS_USED(&monster);
    monster.type = 0;
    const int16 legs = new_object_in_polygon(location, 0, BODY_SHAPE, facing);
    ASSERT_NE(legs, NONE);
    SET_OBJECT_OWNER(get_object_data(legs), _object_is_monster);
    get_object_data(legs)->permutation = player_index;
    attach_parasitic_object(legs, BODY_SHAPE, facing);
    monster.object_index = legs;
    player_data& player = players[player_index];
    player.monster_index = player_index;
    player.object_index = legs;
    player.control_panel_side_index = NONE;
    // 150 is the level a single recharger fills to, so such a recharger finds this player full;
    // 10800 is likewise the mark at which oxygen recharging ends.
    player.suit_energy = 150;
    player.suit_oxygen = 10800;
    for (int16& item : player.items)
      item = NONE;
    initialize_player_physics_variables(player_index);
  }

  // Room 0's side of the line between a and b made a panel.
  int16 panel_on(world_point2d a, world_point2d b, int16 type, int16 permutation, uint16 flags = 0,
                 int16 polygon_index = 0)
  {
    const int16 line_index = builder.line_between(a, b);
    EXPECT_NE(line_index, NONE);
    const int16 side_index = adjacent_side_of_line(polygon_index, line_index);
    side_data* side = side_data_at(side_index);
    // Replaces the flags whole, so a side used again in a loop starts inactive and without the
    // last use's marks.
    side->flags = uint16(_side_is_control_panel | flags);
    side->control_panel_type = type;
    // Its meaning goes by the class: a light index, a platform's polygon, a tag, or a terminal's
    // number.
    side->control_panel_permutation = permutation;
    side->primary_lightsource_index = 0;
    return side_index;
  }
  // The panel on the east wall of room 0, which the player faces.
  int16 east_panel(int16 type, int16 permutation, uint16 flags = 0)
  {
    return panel_on(point2d(1024, 0), point2d(1024, 1024), type, permutation, flags);
  }

  static bool active(int16 side_index) { return (side_data_at(side_index)->flags & _control_panel_status) != 0; }
  // The expected values are the collection times 256 plus the shape: type 0 at rest is collection
  // 17, shape 3, so 0x1103, and type 12 in collection 18 gives 0x1203.
  static shape_ref texture(int16 side_index) { return side_data_at(side_index)->primary_texture.texture; }
  static void press(int16 player_index = 0) { update_action_key(player_index, true); }
  static void tick(int n = 1)
  {
    for (int i = 0; i < n; ++i) {
      // The update sees the clock before it is raised, so the first tick after install runs at
      // 1000 and leaves 1001.
      update_control_panels();
      ++dynamic_world->tick_count;
    }
  }

  bool parse(const std::string& text)
  {
    // The caller must have attached the control panel parsers to root first. The errors are kept
    // whether or not the text is accepted.
    RecordingDataBlock block;
    const bool ok = parse_block(block, &root, text);
    errors = block.interpret_errors;
    return ok;
  }

  // The sounds the world played since the last take or clear, in order (a
  // sound of none plays nothing); what was heard is cleared.
  std::vector<int16> take_sounds_played()
  {
    std::vector<int16> played;
    for (const world_call& call : sounds_heard())
      played.push_back(int16(call.numbers[0]));
    heard.clear();
    return played;
  }
  std::vector<world_call> sounds_heard() const
  {
    std::vector<world_call> sounds;
    for (const world_call& call : heard.calls_of(&world_services::play_sound))
      if (call.numbers.at(0) != NONE)
        sounds.push_back(call);
    return sounds;
  }

  wadfx::scratch_dir saves;
  world_map_builder builder;
  XML_ElementParser root{""};
  std::vector<std::string> errors;
  // What the world calls through its table during the test.
  world_call_recorder heard;
};

// ---- Definitions ----

TEST(PanelDefinitions, BuiltInRowsAsTheGameDefinesThem)
{
  // Pitches are 16.16 fixed point: 0x12000 is 1.125 and 0x14000 is 1.25, for the double and triple
  // rechargers. Types 9 and 53 have their two shapes the other way round from the other switches
  // listed.
  struct row {
    int16 type, panel_class, collection, active, inactive, sounds[3];
    _fixed pitch;
    int16 item;
  } rows[] = {
      {0, _panel_is_oxygen_refuel, 17, 2, 3, {10, NONE, NONE}, FIXED_ONE, NONE},
      {2, _panel_is_double_shield_refuel, 17, 2, 3, {9, NONE, NONE}, 0x12000, NONE},
      {3, _panel_is_tag_switch, 17, 0, 1, {15, NONE, NONE}, FIXED_ONE, _item_uplink_chip},
      {4, _panel_is_light_switch, 17, 0, 1, {12, 13, 11}, FIXED_ONE, NONE},
      {7, _panel_is_pattern_buffer, 17, 4, 4, {16, NONE, NONE}, FIXED_ONE, NONE},
      {9, _panel_is_tag_switch, 17, 1, 0, {17, NONE, NONE}, FIXED_ONE, NONE},
      {10, _panel_is_shield_refuel, 18, 2, 3, {9, NONE, NONE}, FIXED_ONE, NONE},
      {12, _panel_is_triple_shield_refuel, 18, 2, 3, {9, NONE, NONE}, 0x14000, NONE},
      {18, _panel_is_oxygen_refuel, 18, 2, 3, {10, NONE, NONE}, FIXED_ONE, NONE},
      {26, _panel_is_tag_switch, 19, 0, 1, {12, 13, 11}, FIXED_ONE, NONE},
      {35, _panel_is_light_switch, 21, 0, 1, {195, 194, 11}, FIXED_ONE, NONE},
      {37, _panel_is_tag_switch, 21, 0, 1, {195, 194, 11}, FIXED_ONE, NONE},
      {39, _panel_is_computer_terminal, 21, 4, 4, {NONE, NONE, NONE}, FIXED_ONE, NONE},
      {41, _panel_is_tag_switch, 21, 0, 1, {15, NONE, NONE}, FIXED_ONE, _item_uplink_chip},
      {47, _panel_is_platform_switch, 20, 0, 1, {12, 13, 11}, FIXED_ONE, NONE},
      {48, _panel_is_tag_switch, 20, 0, 1, {12, 13, 11}, FIXED_ONE, NONE},
      {53, _panel_is_tag_switch, 20, 1, 0, {17, NONE, NONE}, FIXED_ONE, NONE},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.type);
    const control_panel_definition* d = control_panel_definition_at(r.type);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->panel_class, r.panel_class);
    EXPECT_EQ(d->collection, r.collection);
    EXPECT_EQ(d->active_shape, r.active);
    EXPECT_EQ(d->inactive_shape, r.inactive);
    for (int s = 0; s < 3; ++s)
      EXPECT_EQ(d->sounds[s], r.sounds[s]) << s;
    EXPECT_EQ(d->sound_pitch, r.pitch);
    EXPECT_EQ(d->item, r.item);
  }
  // One below and one past the table: both are answered with null instead of a row.
  EXPECT_EQ(control_panel_definition_at(-1), nullptr);
  EXPECT_EQ(control_panel_definition_at(NUMBER_OF_CONTROL_PANEL_DEFINITIONS), nullptr);
  const control_panel_settings_definition& s = control_panel_settings();
  EXPECT_EQ(s.reach, 1536);
  EXPECT_EQ(s.horiz, 2);
  EXPECT_EQ(s.single_energy, 150);
  EXPECT_EQ(s.double_energy_rate, 2);
  EXPECT_EQ(s.triple_energy, 450);
}

// ---- Each class through the action key ----

TEST_F(Panels, LightSwitchTurnsItsLightWithSoundEventAndTexture)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install();
  // Permutation 0 names light 0, which install made full on, so the switch starts active.
  const int16 side = east_panel(LIGHT_SWITCH, 0);
  initialize_control_panels();
  ASSERT_TRUE(active(side));
  EXPECT_EQ(texture(side), 0x1100);
  take_sounds_played();

  press();
  EXPECT_FALSE(light_is_on(0));
  EXPECT_FALSE(active(side));
  EXPECT_EQ(texture(side), 0x1101);
  // Once as the switch follows its light, once for the player's use.
  EXPECT_EQ(take_sounds_played(), (std::vector<int16>{13, 13}));
  EXPECT_EQ(told(_trap_light_switch), std::vector<int32>{0});

  press();
  EXPECT_TRUE(light_is_on(0));
  EXPECT_TRUE(active(side));
  EXPECT_EQ(take_sounds_played(), (std::vector<int16>{12, 12}));
}

TEST_F(Panels, PanelSoundsComeFromTheMiddleOfTheirLine)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install();
  const int16 side = east_panel(DOUBLE_SHIELD, 0);
  play_control_panel_sound(side, _activating_sound);
  play_control_panel_sound(side, _unusable_sound); // none for a recharger
  // The definition holds sounds 0 to 2, so 3 and -1 fall outside and play nothing.
  play_control_panel_sound(side, 3);
  play_control_panel_sound(side, -1);
  const std::vector<world_call> calls = sounds_heard();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].numbers.at(0), 9);
  ASSERT_TRUE(calls[0].has_location);
  // The wall runs from (1024, 0) to (1024, 1024), hence a middle of (1024, 512).
  EXPECT_EQ(calls[0].location.point.x, 1024);
  EXPECT_EQ(calls[0].location.point.y, 512);
  EXPECT_EQ(calls[0].location.point.z, 512);
  EXPECT_EQ(calls[0].location.polygon_index, 0);
  EXPECT_EQ(calls[0].numbers.at(2), 0x12000);
}

TEST_F(Panels, PlatformSwitchAsksItsPlatformAndFollowsIt)
{
  builder.add_corridor(3, 0, 0, 1024, 1024);
  install();
  ASSERT_EQ(new_platform(door(), 2), 0);
  // The switch names its platform by polygon 2, while the platform itself has index 0; the event
  // below reports the polygon.
  const int16 side = panel_on(point2d(0, 0), point2d(1024, 0), PLATFORM_SWITCH, 2);
  initialize_control_panels();
  ASSERT_FALSE(active(side));
  // Face the south wall (-y).
  players[0].facing = 384;
  take_sounds_played();

  press();
  EXPECT_TRUE(platform_is_active(0));
  EXPECT_TRUE(active(side));
  EXPECT_EQ(texture(side), 0x1100);
  EXPECT_EQ(told(_trap_platform_switch), std::vector<int32>{2});
  const std::vector<int16> sounds = take_sounds_played();
  // Counted instead of compared whole, so that sounds from the door itself do not matter.
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), int16(12)), 2) << "follows, and was used";

  // A switch naming no platform polygon asks nothing and stays.
  side_data_at(side)->control_panel_permutation = 1;
  press();
  EXPECT_TRUE(active(side));
  EXPECT_TRUE(take_sounds_played().empty());
}

TEST_F(Panels, TagSwitchTurnsItsLightsAndPlatforms)
{
  builder.add_corridor(3, 0, 0, 1024, 1024);
  install();
  static_light_data tagged = steady_light(FIXED_ONE, false);
  tagged.tag = 5;
  ASSERT_EQ(new_light(tagged), 2);
  ASSERT_EQ(new_platform(door(5), 2), 0);
  const int16 side = panel_on(point2d(0, 0), point2d(1024, 0), TAG_SWITCH, 5);
  // A full turn is 512: 0 faces +x, 256 faces -x and 384, three quarters round, faces -y.
  players[0].facing = 384;

  press();
  EXPECT_TRUE(light_is_on(2));
  EXPECT_TRUE(platform_is_active(0));
  EXPECT_TRUE(active(side));
  EXPECT_EQ(texture(side), 0x1100);
  EXPECT_EQ(told(_trap_tag_switch), std::vector<int32>{5});
  const std::vector<int16> sounds = take_sounds_played();
  // One sound and not two: a light or platform switch also sounds as it follows its target, and a
  // tag switch has no such step.
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), int16(12)), 1);

  // A tag nothing answers to leaves the switch as it is; tag 0 always turns.
  side_data_at(side)->control_panel_permutation = 6;
  // Tag 6 matches neither the light nor the door, both tagged 5. This press plays nothing, so the
  // take at the end finds just the one sound of the tag 0 press.
  press();
  EXPECT_TRUE(active(side));
  side_data_at(side)->control_panel_permutation = 0;
  press();
  EXPECT_FALSE(active(side));
  EXPECT_EQ(take_sounds_played(), std::vector<int16>{13});
}

TEST_F(Panels, AChipSwitchTakesTheChipOnceAndStaysOn)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install();
  const int16 side = east_panel(CHIP_SWITCH, 0);
  press();
  EXPECT_FALSE(active(side)) << "no chip carried";
  EXPECT_TRUE(take_sounds_played().empty());
  EXPECT_TRUE(told(_trap_tag_switch).empty());

  // Two chips, so that a second press taking another would show as 0.
  players[0].items[_item_uplink_chip] = 2;
  press();
  EXPECT_TRUE(active(side));
  EXPECT_EQ(players[0].items[_item_uplink_chip], 1);
  EXPECT_EQ(take_sounds_played(), std::vector<int16>{15});
  // A chip is still carried, so it is the switch being on, and not a lack of chips, that stops
  // this use.
  press();
  EXPECT_TRUE(active(side));
  EXPECT_EQ(players[0].items[_item_uplink_chip], 1);
}

TEST_F(Panels, ADestroyableSwitchWorksOnceThenIsAWall)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install();
  const int16 side = east_panel(DESTROYABLE_SWITCH, 0, _side_switch_can_be_destroyed);
  press();
  EXPECT_TRUE(active(side));
  EXPECT_EQ(texture(side), 0x1101);
  EXPECT_EQ(take_sounds_played(), std::vector<int16>{17});
  // The use takes the panel flag off but leaves the status bit, so the side keeps its look and the
  // next press finds a bare wall.
  EXPECT_EQ(side_data_at(side)->flags & _side_is_control_panel, 0);
  EXPECT_EQ(told(_trap_tag_switch).size(), 1u);
  press();
  EXPECT_TRUE(active(side));
  EXPECT_TRUE(take_sounds_played().empty());
  EXPECT_TRUE(told(_trap_tag_switch).empty()) << "it worked once";
}

TEST_F(Panels, ALightedSwitchWorksOnlyInTheLight)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install();
  const int16 side = east_panel(TAG_SWITCH, 0, _side_is_lighted_switch);
  side_data_at(side)->primary_lightsource_index = 1; // at one half
  press();
  EXPECT_FALSE(active(side));
  EXPECT_EQ(take_sounds_played(), std::vector<int16>{11});

  // The limit is strict: with 1.0 as 65536, 49152 is refused and 49153 is enough.
  lights[1].intensity = 3 * FIXED_ONE / 4;
  press();
  EXPECT_FALSE(active(side)) << "three quarters are not enough";
  lights[1].intensity = 3 * FIXED_ONE / 4 + 1;
  press();
  EXPECT_TRUE(active(side));
  EXPECT_EQ(take_sounds_played(), (std::vector<int16>{11, 12}));
}

TEST_F(Panels, ProjectilesAloneToggleSomeSwitchesAndNeverThoseTakingItems)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install();
  const int16 line = builder.line_between(point2d(1024, 0), point2d(1024, 1024));
  const int16 side = east_panel(TAG_SWITCH, 0, _side_switch_can_only_be_hit_by_projectiles);
  press();
  EXPECT_FALSE(active(side));
  EXPECT_EQ(take_sounds_played(), std::vector<int16>{11});
  hit_control_panel_with_projectile(0, line);
  EXPECT_TRUE(active(side));
  EXPECT_EQ(take_sounds_played(), std::vector<int16>{12});
  hit_control_panel_with_projectile(0, line);
  EXPECT_FALSE(active(side));
  EXPECT_EQ(take_sounds_played(), std::vector<int16>{13});

  // Changed in place: the side keeps its flags, projectile bit included, but this type wants an
  // item, which a projectile cannot give.
  side_data_at(side)->control_panel_type = CHIP_SWITCH;
  hit_control_panel_with_projectile(0, line);
  EXPECT_FALSE(active(side));
  EXPECT_TRUE(take_sounds_played().empty()) << "a projectile hears nothing";

  side_data_at(side)->control_panel_type = SINGLE_SHIELD;
  side_data_at(side)->flags = _side_is_control_panel;
  hit_control_panel_with_projectile(0, line);
  EXPECT_EQ(players[0].control_panel_side_index, NONE) << "rechargers ignore hits";
}

TEST_F(Panels, PatternBufferSavesByNameAtMostOnceInSixtyTicks)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install();
  const int16 side = east_panel(PATTERN_BUFFER, 44);
  players[0].ticks_at_last_successful_save = 0;

  press();
  EXPECT_EQ(save_messages(), std::vector<std::string>{CREATED});
  EXPECT_EQ(wadfx::file_names(saves.path()), std::vector<std::string>{"Automatic Save"});
  EXPECT_EQ(take_sounds_played(), std::vector<int16>{16});
  EXPECT_EQ(told(_trap_pattern_buffer), std::vector<int32>{44});
  EXPECT_EQ(players[0].ticks_at_last_successful_save, 1000);

  // 1060 - 1000 is 60, which is still too soon; 61 ticks are enough, as the press at 1061 shows.
  dynamic_world->tick_count = 1060;
  press();
  EXPECT_EQ(save_messages(), std::vector<std::string>{CREATED}) << "within 60 ticks";
  // A later use replaces the file the first one made.
  dynamic_world->tick_count = 1061;
  press();
  EXPECT_EQ(save_messages(), (std::vector<std::string>{CREATED, REPLACED}));
  EXPECT_EQ(wadfx::file_names(saves.path()), std::vector<std::string>{"Automatic Save"});
  EXPECT_EQ(players[0].ticks_at_last_successful_save, 1061);

  // A save into a directory that is not there fails.
  dynamic_world->tick_count = 1122;
  // The clock moved on by 61 ticks first, so the wait is not what stops this save.
  saved_games_dir = FileSpecifier(saves.file("not there"));
  reset_saved_game_file();
  press();
  EXPECT_EQ(save_messages(), (std::vector<std::string>{CREATED, REPLACED, FAILED}));
  // A failure resets the stamp to 0 instead of leaving 1061, which is what lifts the wait for the
  // next try.
  EXPECT_EQ(players[0].ticks_at_last_successful_save, 0) << "a failed save may be tried again at once";

  // Not in a film, and not while the local player is locked out.
  set_pending_game_state(_game_in_progress, false);
  // With the stamp at 0 the wait cannot hold back this press or the lockout one; each is refused
  // for its own reason, and no fourth message appears.
  press();
  set_pending_game_state(_game_in_progress, true);
  players[0].flags |= _player_panel_lockout;
  press();
  EXPECT_EQ(save_messages().size(), 3u);
  EXPECT_EQ(players[0].control_panel_side_index, NONE);
  (void)side;
}

TEST_F(Panels, NetworkPatternBuffersSaveAfterADelayOrOnASecondUse)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install(2);
  game_is_networked = true;
  strcpy(players[1].name, "Teodora");
  const int16 side = east_panel(PATTERN_BUFFER, 3);

  // In a network game the first use just takes hold of the panel and stamps the tick; there is no
  // file, sound or message yet.
  press(1);
  EXPECT_EQ(players[1].control_panel_side_index, side);
  EXPECT_EQ(players[1].ticks_at_last_successful_save, 1000);
  EXPECT_TRUE(take_sounds_played().empty());
  tick(11); // ticks 1000 .. 1010
  EXPECT_EQ(players[1].control_panel_side_index, side);
  // The save needs more than 10 ticks: 1010 - 1000 is 10 and holds on, 1011 - 1000 is 11 and
  // finishes.
  tick(); // 1011
  EXPECT_EQ(players[1].control_panel_side_index, NONE);
  EXPECT_EQ(players[1].ticks_at_last_successful_save, 1011);
  EXPECT_EQ(take_sounds_played(), std::vector<int16>{16});
  EXPECT_EQ(shown_screen_messages(), std::vector<std::string>{"Teodora has saved the game"});
  EXPECT_TRUE(save_messages().empty()) << "another machine's player";
  EXPECT_TRUE(wadfx::file_names(saves.path()).empty());

  // The local player's second use finishes at once, and this machine saves.
  press(0);
  ASSERT_EQ(players[0].control_panel_side_index, side);
  // No tick comes between the two presses, so the delay plays no part in this one.
  press(0);
  EXPECT_EQ(players[0].control_panel_side_index, NONE);
  EXPECT_EQ(save_messages(), std::vector<std::string>{CREATED});
  EXPECT_EQ(wadfx::file_names(saves.path()), std::vector<std::string>{"Automatic Save"});
}

TEST_F(Panels, TerminalsOpenForPlayersInAGameOnly)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install();
  // The permutation is the terminal number, and comes back both as the terminal's id and as the
  // event's value.
  east_panel(TERMINAL, 17);
  load_test_terminals(18);
  press();
  ASSERT_TRUE(player_at_terminal(0));
  EXPECT_EQ(17, get_player_terminal_data(0)->terminal_id);
  EXPECT_EQ(told(_trap_terminal_enter), std::vector<int32>{17});
  // The player has to be away from the terminal again, or the checks below would see the old
  // visit.
  leave_terminal(0);

  for (uint16 flag : {_player_panel_lockout, _player_shows_overhead_map}) {
    players[0].flags = flag;
    press();
    EXPECT_FALSE(player_at_terminal(0)) << flag;
  }
  players[0].flags = 0;
  set_pending_game_state(_game_in_progress + 2, true);
  press();
  EXPECT_FALSE(player_at_terminal(0));
  reset_terminal_states();
}

TEST_F(Panels, ShieldRechargersChargeAStillPlayerUpToTheirLevel)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install();
  // Rates are 1, 2 and 3 energy a tick, cut off at 150, 300 and 450. The double row goes 295, 297,
  // 299, 300 and not 301; the triple one 445, 448, 450 and not 451. The last row starts full, so
  // its use ends on the first tick with nothing added.
  struct row {
    int16 type;
    int16 from;
    std::vector<int16> energies;
    shape_ref idle_texture;
  } rows[] = {
      {SINGLE_SHIELD, 145, {146, 147, 148, 149, 150}, 0x1103},
      {DOUBLE_SHIELD, 295, {297, 299, 300}, 0x1103},
      {TRIPLE_SHIELD, 445, {448, 450}, 0x1203},
      {DOUBLE_SHIELD, 300, {}, 0x1103},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.type);
    const int16 side = east_panel(r.type, 0);
    players[0].suit_energy = r.from;
    press();
    ASSERT_EQ(players[0].control_panel_side_index, side);
    EXPECT_TRUE(active(side));
    clear_interface_and_screen_records();
    // Done after the press, so that the stop call found below belongs to the end of the use.
    take_sounds_played();
    std::vector<int16> energies;
    // The bound of 10 keeps a use that does not end from looping for good. The tick that ends the
    // use records no energy, so a row with five energies takes six ticks.
    for (int i = 0; i < 10 && players[0].control_panel_side_index != NONE; ++i) {
      tick();
      if (players[0].control_panel_side_index != NONE)
        energies.push_back(players[0].suit_energy);
    }
    EXPECT_EQ(energies, r.energies);
    EXPECT_EQ(players[0].control_panel_side_index, NONE);
    EXPECT_FALSE(active(side));
    EXPECT_EQ(texture(side), r.idle_texture);
    EXPECT_EQ(heard.numbers_of(&world_services::stop_sounds), (std::vector<std::vector<int32>>{{NONE, 9}}))
        << "the recharging sound, whatever plays it";
    EXPECT_EQ(take_sounds_played(), std::vector<int16>(r.energies.size(), 9));
  }
}

TEST_F(Panels, OxygenRechargerMayPassSixMinutesAndMovingEndsTheUse)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install();
  const int16 side = east_panel(OXYGEN, 0);
  // Below 10800 by 1, so a tick still gives its 30: 10799 + 30 is 10829. The limit is tested
  // before adding and the sum is not cut, unlike shield energy. At 10829 the next tick ends the
  // use.
  players[0].suit_oxygen = 10799;
  press();
  tick();
  EXPECT_EQ(players[0].suit_oxygen, 10829);
  tick();
  EXPECT_EQ(players[0].control_panel_side_index, NONE);

  players[0].suit_oxygen = 100;
  press();
  tick();
  EXPECT_EQ(players[0].suit_oxygen, 130);
  // A move of a single unit is enough, and the tick that notices it gives no oxygen.
  players[0].variables.position.x += 1;
  tick();
  EXPECT_EQ(players[0].suit_oxygen, 130);
  EXPECT_EQ(players[0].control_panel_side_index, NONE);
  EXPECT_FALSE(active(side));

  // Pressing again while in use stops it too.
  press();
  players[0].variables.last_position = players[0].variables.position;
  EXPECT_EQ(players[0].control_panel_side_index, side);
  // No tick has run since the last press, so neither movement nor a full tank can have ended the
  // use.
  press();
  EXPECT_EQ(players[0].control_panel_side_index, NONE);
}

TEST_F(Panels, ARechargerWithoutASoundStopsNothingElse)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install();
  root.attach_child(control_panels_parser_tree());
  ASSERT_TRUE(parse("<control_panels><panel index=\"1\"><sound type=\"0\" which=\"-1\"/></panel></control_panels>"));
  east_panel(SINGLE_SHIELD, 0);
  // Energy is already at 150, the level of this recharger, so the use ends on the first tick.
  press();
  tick();
  EXPECT_EQ(players[0].control_panel_side_index, NONE);
  // With no sound of its own to stop, the end of the use makes no stop call at all.
  EXPECT_TRUE(heard.calls_of(&world_services::stop_sounds).empty());
}

TEST_F(Panels, ARestoredUseOfAnythingButARechargerOrBufferEnds)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install();
  const int16 side = east_panel(LIGHT_SWITCH, 0);
  // The use is written straight into the player, the way a restored game would bring it back.
  players[0].control_panel_side_index = side;
  tick();
  EXPECT_EQ(players[0].control_panel_side_index, NONE);
  EXPECT_TRUE(light_is_on(0));
  players[0].control_panel_side_index = 999;
  tick();
  EXPECT_EQ(players[0].control_panel_side_index, 999) << "no such side: skipped";
}

// ---- What the aim finds ----

TEST_F(Panels, ThePanelMustBeWithinReachWithHeightWeighted)
{
  builder.add_rectangle(0, 0, 2048, 1024);
  // The panel is at x 2048 and height 512, the reach is 1536, and horiz multiplies the height
  // difference of 409 - 512 = -103. With horiz 20 that is -2060, and with dx 1500 the distance is
  // about 2548, so out of reach. With horiz 2 it is -206, and a player at x 1500 is about 585
  // away.
  struct row {
    const char* what;
    world_distance x;
    int16 horiz;
    bool used;
  } rows[] = {
      {"close by", 1500, 2, true},
      {"just within 1536", 2048 - 1500, 0, true},
      {"beyond", 2048 - 1540, 2, false},
      {"height weighs in", 2048 - 1500, 20, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    install(1, point3d(r.x, 512, 0));
    root.attach_child(control_panels_parser_tree());
    ASSERT_TRUE(parse("<control_panels horiz=\"" + std::to_string(r.horiz) + "\"/>"));
    const int16 side = panel_on(point2d(2048, 0), point2d(2048, 1024), TAG_SWITCH, 0);
    press();
    EXPECT_EQ(active(side), r.used);
    root.reset_descendant_values();
  }
}

TEST_F(Panels, ReachSumsDoNotOverflowWithTheLargestSettings)
{
  builder.add_rectangle(0, 0, 2048, 1024);
  install(1, point3d(600, 512, 0));
  root.attach_child(control_panels_parser_tree());
  // Reach is read in world units and stored times 1024, here 33,553,408, so the weighted distance
  // below is still within it. horiz is taken as it stands.
  ASSERT_TRUE(parse("<control_panels reach=\"32767\" horiz=\"32767\"/>"));
  const int16 line = builder.line_between(point2d(2048, 0), point2d(2048, 1024));
  // dx 1448 and dz (0 + 409 - 512) × 32767 = -3,375,001: its square alone
  // passes 32 bits, and the distance is just over 3,375,001.
  EXPECT_TRUE(switch_within_reach(0, line, control_panel_settings().reach));
  // Strictly less: the distance is about 3,375,001.3, so 3375001 refuses and 3375002 accepts.
  EXPECT_FALSE(switch_within_reach(0, line, 3375001));
  EXPECT_TRUE(switch_within_reach(0, line, 3375002));
  EXPECT_FALSE(switch_within_reach(0, line, 0));
}

TEST_F(Panels, DoorsAheadAreUsedAndAPanelOnTheSameLineWins)
{
  // Three rooms in a row along +x: 0 holds the player, 1 is the door and 2 lies behind it.
  builder.add_rectangle(0, 0, 1024, 1024);
  builder.add_rectangle(1024, 0, 1536, 1024);
  builder.add_rectangle(1536, 0, 2560, 1024);
  install(1, point3d(700, 512, 0));
  ASSERT_EQ(new_platform(door(), 1), 0);

  press();
  EXPECT_TRUE(platform_is_active(0)) << "the door ahead opens";
  // Takes the door back to inactive, or the next check could not tell whether the press used it.
  platforms[0].dynamic_flags = 0;

  const int16 side = east_panel(TAG_SWITCH, 0);
  press();
  EXPECT_TRUE(active(side));
  EXPECT_FALSE(platform_is_active(0)) << "the panel wins";

  // An unusable panel there stops the search with nothing used.
  side_data_at(side)->flags |= _side_switch_can_only_be_hit_by_projectiles;
  // The panel keeps its active state from the press before, and the door stays inactive: a refused
  // panel does not let the search pass to the door.
  press();
  EXPECT_FALSE(platform_is_active(0));
  EXPECT_TRUE(active(side));

  // Past an open line the search goes on to the next wall's panel.
  side_data_at(side)->flags = 0;
  // On room 1's own side of its far wall, 836 units from the player at x 700.
  const int16 far = panel_on(point2d(1536, 0), point2d(1536, 1024), TAG_SWITCH, 0, 0, 1);
  platform_data_at(0)->static_flags = 0; // no longer a door
  press();
  EXPECT_TRUE(active(far));
  press(0);
  // Nothing ahead, nothing happens.
  players[0].facing = 256;
  take_sounds_played();
  press();
  EXPECT_TRUE(take_sounds_played().empty());
  update_action_key(0, false);
}

TEST_F(Panels, ALineItsPolygonDoesNotOwnHoldsNoPanelForIt)
{
  builder.add_rectangle(0, 0, 1024, 1024);
  install();
  const int16 side = east_panel(TAG_SWITCH, 0);
  const int16 line = builder.line_between(point2d(1024, 0), point2d(1024, 1024));
  int16 found = NONE;
  ASSERT_TRUE(line_side_has_control_panel(line, 0, &found));
  EXPECT_EQ(found, side);
  // A damaged map: the wall names another owner.
  line_data_at(line)->clockwise_polygon_owner = 7;
  // Reset first, to show that a refusal leaves the caller's value alone.
  found = NONE;
  EXPECT_FALSE(line_side_has_control_panel(line, 0, &found));
  EXPECT_EQ(found, NONE);
  // The owner is right again but there is no side on it, which must be refused just the same.
  line_data_at(line)->clockwise_polygon_owner = 0;
  line_data_at(line)->clockwise_polygon_side_index = NONE;
  EXPECT_FALSE(line_side_has_control_panel(line, 0, &found));
  press();
  EXPECT_FALSE(active(side));
}

// ---- Switches following what they control ----

TEST_F(Panels, SwitchesFollowTheirLightsAndPlatformsAndStartFromThem)
{
  builder.add_corridor(3, 0, 0, 1024, 1024);
  install();
  ASSERT_EQ(new_platform(door(), 2), 0);
  // Light 1 is at half strength and still counts as on, so this switch starts active.
  const int16 light_switch = east_panel(LIGHT_SWITCH, 1);
  const int16 platform_switch = panel_on(point2d(0, 0), point2d(1024, 0), PLATFORM_SWITCH, 2);
  const int16 tag_switch = panel_on(point2d(0, 1024), point2d(0, 0), TAG_SWITCH, 4, _control_panel_status);
  // Set active on purpose: the start of a level turns a recharger off, while the tag switch keeps
  // the state it was given.
  const int16 recharger = panel_on(point2d(1024, 1024), point2d(0, 1024), OXYGEN, 0, _control_panel_status);
  initialize_control_panels();
  EXPECT_TRUE(active(light_switch));
  EXPECT_FALSE(active(platform_switch));
  EXPECT_TRUE(active(tag_switch));
  EXPECT_FALSE(active(recharger));
  EXPECT_EQ(texture(recharger), 0x1103);
  EXPECT_EQ(texture(tag_switch), 0x1100);

  take_sounds_played();
  // The light is turned by the world and not by a press, so the switch sounds once, for following
  // it.
  ASSERT_TRUE(switch_light(1, false));
  EXPECT_FALSE(active(light_switch));
  EXPECT_EQ(texture(light_switch), 0x1101);
  EXPECT_EQ(take_sounds_played(), std::vector<int16>{13});
  ASSERT_TRUE(request_platform_state(0, true));
  EXPECT_TRUE(active(platform_switch));
  update_panels_for_target(_panel_is_light_switch, 2, true);
  EXPECT_FALSE(active(light_switch)) << "another light";

  // A side whose type has no definition stops being a panel.
  side_data_at(tag_switch)->control_panel_type = NUMBER_OF_CONTROL_PANEL_DEFINITIONS;
  initialize_control_panels();
  EXPECT_EQ(side_data_at(tag_switch)->flags & _side_is_control_panel, 0);
}

TEST_F(Panels, RepairSwitchesLeftForTheMission)
{
  builder.add_corridor(3, 0, 0, 1024, 1024);
  install();
  ASSERT_EQ(new_platform(door(), 2), 0);
  EXPECT_FALSE(untoggled_repair_switch_exists());
  const int16 light_switch = east_panel(LIGHT_SWITCH, 0, _side_is_repair_switch);
  initialize_control_panels();
  EXPECT_FALSE(untoggled_repair_switch_exists()) << "its light is on";
  // Cleared by hand, so the switch counts as untoggled although its light is on: the bit on the
  // side decides, not the light.
  side_data_at(light_switch)->flags &= uint16(~_control_panel_status);
  EXPECT_TRUE(untoggled_repair_switch_exists());
  side_data_at(light_switch)->flags |= _control_panel_status;

  panel_on(point2d(0, 0), point2d(1024, 0), PLATFORM_SWITCH, 2, _side_is_repair_switch);
  // An inactive platform switch counts as left exactly when it can be used, so the expected value
  // is asked for instead of written down.
  EXPECT_EQ(untoggled_repair_switch_exists(), platform_switch_usable(0));
}

// ---- The "control_panels" element ----

TEST_F(Panels, ElementSetsTheSettingsAndPanelsWithinTheirBoundsAndResets)
{
  root.attach_child(control_panels_parser_tree());
  // 2.0004 times 1024 is 2048.4, kept as 2048. Pitch 1.5 times 65536 is 98304. Pitch 32768 gives
  // 2147483648, one more than a signed 32-bit number holds, and is held to the largest value
  // instead of refused.
  ASSERT_TRUE(parse("<control_panels reach=\"2.0004\" horiz=\"-3\" single_energy=\"200\" single_energy_rate=\"4\">"
                    "<panel index=\"4\" type=\"0\" coll=\"31\" active_frame=\"255\" pitch=\"1.5\" item=\"-1\">"
                    "<sound type=\"1\" which=\"77\"/></panel>"
                    "<panel index=\"53\" pitch=\"32768\"/></control_panels>"))
      << (errors.empty() ? "" : errors[0]);
  const control_panel_settings_definition& s = control_panel_settings();
  EXPECT_EQ(s.reach, 2048);
  EXPECT_EQ(s.horiz, -3);
  EXPECT_EQ(s.single_energy, 200);
  EXPECT_EQ(s.single_energy_rate, 4);
  EXPECT_EQ(s.double_energy, 300);
  // This pointer is read again after the reset: values are put back in the same rows.
  const control_panel_definition* d = control_panel_definition_at(4);
  EXPECT_EQ(d->panel_class, _panel_is_oxygen_refuel);
  EXPECT_EQ(d->collection, 31);
  EXPECT_EQ(d->active_shape, 255);
  EXPECT_EQ(d->inactive_shape, 1);
  EXPECT_EQ(d->sound_pitch, 98304);
  EXPECT_EQ(d->sounds[1], 77);
  EXPECT_EQ(d->sounds[0], 12);
  EXPECT_EQ(control_panel_definition_at(53)->sound_pitch, INT32_MAX) << "held to 16.16's largest";

  // Several rows sit one past an edge: collection 32 where 31 was accepted above, index 54 where
  // 53 was, and sound type 3 where a panel has sounds 0 to 2. Pitch 32768.5 is refused although
  // 32768 is held.
  struct row {
    const char* text;
    const char* error;
  } refusals[] = {
      {"<control_panels reach=\"-0.5\"/>", "out of range"},
      {"<control_panels reach=\"32768\"/>", "out of range"},
      {"<control_panels reach=\"far\"/>", "bad numerical value"},
      {"<control_panels reach=\"nan\"/>", "bad numerical value"},
      {"<control_panels double_energy_rate=\"-1\"/>", "out of range"},
      {"<control_panels colour=\"1\"/>", "unrecognized tag"},
      {"<control_panels><panel index=\"2\" type=\"9\"/></control_panels>", "out of range"},
      {"<control_panels><panel index=\"2\" coll=\"32\"/></control_panels>", "out of range"},
      {"<control_panels><panel index=\"2\" item=\"36\"/></control_panels>", "out of range"},
      {"<control_panels><panel index=\"2\" pitch=\"-0.25\"/></control_panels>", "out of range"},
      {"<control_panels><panel index=\"2\" pitch=\"32768.5\"/></control_panels>", "out of range"},
      {"<control_panels><panel index=\"54\" type=\"1\"/></control_panels>", "out of range"},
      {"<control_panels><panel type=\"1\"/></control_panels>", "attributes missing"},
      {"<control_panels><panel index=\"2\"><sound type=\"3\" which=\"1\"/></panel></control_panels>",
       "out of range"},
      {"<control_panels><panel index=\"2\"><sound type=\"1\"/></panel></control_panels>", "attributes missing"},
      {"<control_panels><panel index=\"2\"><sound which=\"1\"/></panel></control_panels>", "attributes missing"},
  };
  for (const row& r : refusals) {
    SCOPED_TRACE(r.text);
    EXPECT_FALSE(parse(r.text));
    EXPECT_TRUE(reported_reasons(errors, {r.error}, zml_errors_named::first_ones));
  }
  // The refused elements left no trace in what is checked: reach keeps 2048 from the first
  // element, and panel 2 below shows its built-in values.
  EXPECT_EQ(s.reach, 2048);
  EXPECT_EQ(s.double_energy_rate, 2);
  const control_panel_definition* two = control_panel_definition_at(2);
  EXPECT_EQ(two->panel_class, _panel_is_double_shield_refuel);
  EXPECT_EQ(two->collection, 17);
  EXPECT_EQ(two->item, NONE);
  EXPECT_EQ(two->sound_pitch, 0x12000);
  EXPECT_EQ(two->sounds[1], NONE);

  // A sound of a panel whose element was refused lands nowhere.
  EXPECT_FALSE(parse("<control_panels><panel index=\"99\"><sound type=\"0\" which=\"5\"/></panel></control_panels>"));
  // The built-in rows hold no first sound of 5, so a 5 found here would be the stray one.
  for (int16 t = 0; t < NUMBER_OF_CONTROL_PANEL_DEFINITIONS; ++t)
    EXPECT_NE(control_panel_definition_at(t)->sounds[0], 5) << t;

  // Undoes the first element, which set the values that s, d and panel 53 still show.
  root.reset_descendant_values();
  EXPECT_EQ(s.reach, 1536);
  EXPECT_EQ(s.horiz, 2);
  EXPECT_EQ(s.single_energy, 150);
  EXPECT_EQ(d->panel_class, _panel_is_light_switch);
  EXPECT_EQ(d->sounds[1], 13);
  EXPECT_EQ(control_panel_definition_at(53)->sound_pitch, FIXED_ONE);
}

} // namespace
