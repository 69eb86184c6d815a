// A small world for the players' tests: three rooms of 1024 in a row along
// +x (room 0 holds the level's one start, of team 0), players made
// through the module's own player_create, and one tick of the players'
// update with a flag word per player.  The settings tables are put back
// after each test.
#ifndef CORVANE_TESTS_PLAYER_FIXTURE_H
#define CORVANE_TESTS_PLAYER_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ActionQueues.h"
#include "ChaseCam.h"
#include "items.h"
#include "map.h"
#include "map_geometry.h"
#include "media.h"
#include "monsters.h"
#include "objects.h"
#include "physics.h"
#include "player.h"
#include "projectiles.h"
#include "weapons.h"
#include "screen_probe.h"
#include "ViewControl.h"
#include "render.h"
#include "screen_probe.h"
#include "standin_records.h"
#include "terminal_fixtures.h"
#include "terminals.h"
#include "world.h"
#include "fade_watch.h"
#include "world_fixtures.h"
#include "world_call_recorder.h"

class PlayerWorld : public ::testing::Test {
protected:
  void SetUp() override
  {
    saved_settings = player_settings;
    std::copy(std::begin(player_initial_items), std::end(player_initial_items), saved_items);
    std::copy(std::begin(damage_response_definitions), std::end(damage_response_definitions), saved_responses);
    saved_durations = player_powerup_durations;
    saved_powerups = player_powerups;
    saved_shapes = player_shapes;

    allocate_world_records();
    map = world_map_builder();
    rooms = map.add_corridor(3, 0, 0, 1024, 1024);
    map.install();
    monsters.zero_all();
    medias.release();
    // One start: with more, the start chooser draws where each player goes.
    map_objects.assign_zeroed(1);
    map_objects[0] = start(0, 0, 512, 512);
    dynamic_world->speaking_player_index = NONE;
    random_seed_store(1234);
    initialize_players();
    heard.clear();
    clear_interface_and_screen_records();
    clear_sound_manager_requests();
    chase_cam_set_on(false);
    reset_terminal_states();
    // The projectiles made are counted from the start of each test, not
    // from the last clear of an earlier one.
    projectiles_at_clear().clear();
  }

  void TearDown() override
  {
    reset_terminal_states();
    initialize_players();
    clear_shape_animations();
    medias.release();
    static_world->environment_flags = 0;
    player_settings = saved_settings;
    std::copy(std::begin(saved_items), std::end(saved_items), player_initial_items);
    std::copy(std::begin(saved_responses), std::end(saved_responses), damage_response_definitions);
    player_powerup_durations = saved_durations;
    player_powerups = saved_powerups;
    player_shapes = saved_shapes;
  }

  static map_object start(int16 team, int16 polygon, world_distance x, world_distance y)
  {
    map_object o = map_object();
    o.type = _saved_player;
    o.index = team;
    o.polygon_index = polygon;
    o.location = {x, y, 0};
    return o;
  }

  // A player, selected as local and viewed when it is the first.
  int16 add_player(int16 team = 0, int16 color = 0, int16 identifier = 0)
  {
    const int16 index = player_create(team, color, identifier);
    EXPECT_NE(NONE, index);
    if (index == 0) {
      select_local_player(0);
      select_viewed_player(0);
    }
    return index;
  }

  // One tick: flags[i] for player i (0 for the rest).
  void tick(std::vector<uint32> flags = {}, bool predictive = false)
  {
    ActionQueues queues(MAXIMUM_NUMBER_OF_PLAYERS, 4, true);
    for (int16 i = 0; i < dynamic_world->player_count; ++i) {
      const action_flags word = size_t(i) < flags.size() ? flags[size_t(i)] : 0;
      queues.enqueue(i, &word, 1);
    }
    update_players(&queues, predictive);
  }

  static player_data* player(int16 index) { return player_data_at(size_t(index)); }
  static monster_data* body(int16 index) { return get_monster_data(player(index)->monster_index); }
  static object_data* body_object(int16 index) { return get_object_data(player(index)->object_index); }
  static object_data* torso(int16 index) { return get_object_data(body_object(index)->parasitic_object); }

  // The body moved to the location, its movement state taken afresh from
  // there, at rest.
  static void move_body(int16 index, world_coord3d location)
  {
    translate_object(player(index)->object_index, location, NONE);
    initialize_player_physics_variables(index);
  }
  // The body back on the floor where it stands, at rest.
  static void come_to_rest(int16 index)
  {
    const object_data* legs = body_object(index);
    move_body(index, point3d(legs->location.x, legs->location.y, polygon_data_at(legs->polygon)->floor_height));
  }

  // The player dead and totally dead, its body left to settle: the movement
  // step sinks a dead body until the eyes are at the floor, and only a body
  // at rest may rise again.  Ticks with no flags until it lies still.
  void lay_dead(int16 index)
  {
    player(index)->flags |= _player_is_dead | _player_is_totally_dead;
    for (int i = 0; i < 90; ++i) {
      tick();
      const physics_variables& v = player(index)->variables;
      if (v.action == _player_stationary && v.position.x == v.last_position.x &&
          v.position.y == v.last_position.y && v.position.z == v.last_position.z)
        return;
    }
    ADD_FAILURE() << "the dead body of player " << index << " never came to rest";
  }

  // The player's weapons made to look in use: the plasma pistol up with its
  // second trigger charged and 3 shots fired, another light (for a player in
  // play); reset_player_weapons puts them back.
  static void use_weapons(int16 index)
  {
    player_weapon_data* w = get_player_weapon_data(index);
    w->current_weapon = w->desired_weapon = _weapon_plasma_pistol;
    weapon_data& plasma = w->weapons[_weapon_plasma_pistol];
    plasma.flags = _primary_weapon_is_valid | _secondary_weapon_is_valid;
    plasma.triggers[1].state = _weapon_charged;
    plasma.triggers[1].phase = 100;
    plasma.triggers[0].rounds_loaded = plasma.triggers[1].rounds_loaded = 20;
    plasma.triggers[1].shots_fired = 3;
    if (index < dynamic_world->player_count)
      player(index)->weapon_intensity = 3 * FIXED_ONE;
  }
  // Put back, with shots fired counted.
  static bool weapons_were_reset(int16 index, int16 shots_fired = 3)
  {
    const player_weapon_data* w = get_player_weapon_data(index);
    const weapon_data& plasma = w->weapons[_weapon_plasma_pistol];
    const trigger_data& t = plasma.triggers[1];
    return w->current_weapon == NONE && w->desired_weapon == NONE && plasma.flags == 0 && t.state == _weapon_idle &&
           t.rounds_loaded == 0 && t.shots_fired == shots_fired &&
           player(index)->weapon_intensity == player_settings.PlayerSelfLuminosity;
  }
  // The projectiles made since the calls were last cleared, in the order
  // they were made (nothing here moves or removes them, so each takes the
  // first slot free).
  static std::vector<int16> made_projectiles()
  {
    std::vector<int16> made;
    for (size_t i = 0; i < projectiles.size(); ++i)
      if (SLOT_IS_USED(&projectiles[i]) && (i >= projectiles_at_clear().size() || !projectiles_at_clear()[i]))
        made.push_back(int16(i));
    return made;
  }
  // The shots of charged triggers: major fusion bolts of player 0's body.
  static size_t discharged_shots()
  {
    size_t count = 0;
    for (int16 p : made_projectiles()) {
      const projectile_data* made = get_projectile_data(p);
      count += made->type == _projectile_fusion_bolt_major && made->owner_index == player(0)->monster_index ? 1 : 0;
    }
    return count;
  }
  // The weapon in the player's hand (NONE: none) with its triggers in the
  // states; both hands up and two of it held when it is a pair.
  static void hold_weapon(int16 index, int16 weapon, int16 state0, int16 state1)
  {
    player_weapon_data* w = get_player_weapon_data(index);
    w->current_weapon = w->desired_weapon = weapon;
    if (weapon == NONE)
      return;
    weapon_data& held = w->weapons[weapon];
    held.flags = _primary_weapon_is_valid | _secondary_weapon_is_valid;
    held.triggers[0].state = state0;
    held.triggers[1].state = state1;
    player(index)->items[get_weapon_definition(weapon)->item_type] = 2;
  }
  // The magnum in the player's hand, idle with a full magazine.
  static void magnum_in_hand(int16 index)
  {
    player_weapon_data* w = get_player_weapon_data(index);
    w->current_weapon = w->desired_weapon = _weapon_magnum;
    w->weapons[_weapon_magnum].flags = _primary_weapon_is_valid;
    w->weapons[_weapon_magnum].triggers[0] = {_weapon_idle, 1000, 8, 0, 0, 100, 0, 0};
  }

  // The world's calls of one entry of its table, and one argument of each.
  template <typename Entry>
  size_t calls(Entry world_services::*entry) const
  {
    return heard.calls_of(entry).size();
  }
  template <typename Entry>
  std::vector<int32> arguments(Entry world_services::*entry, size_t which) const
  {
    std::vector<int32> values;
    for (const std::vector<int32>& numbers : heard.numbers_of(entry))
      values.push_back(which < numbers.size() ? numbers[which] : -99999);
    return values;
  }
  // The collections the world asks for, in order, and whether to load.
  std::vector<std::pair<int16, bool>> collections_asked() const
  {
    std::vector<std::pair<int16, bool>> asked;
    for (const std::vector<int32>& numbers : heard.numbers_of(&world_services::request_collection))
      asked.push_back({int16(numbers.at(0)), numbers.at(1) != 0});
    return asked;
  }
  static std::vector<std::string> messages() { return shown_screen_messages(); }
  // The sounds the world played (a sound of none plays nothing).
  std::vector<int16> sounds() const
  {
    std::vector<int16> played;
    for (const std::vector<int32>& numbers : heard.numbers_of(&world_services::play_sound))
      if (numbers.at(0) != NONE)
        played.push_back(int16(numbers[0]));
    return played;
  }
  void clear_calls()
  {
    heard.clear();
    clear_interface_and_screen_records();
    clear_sound_manager_requests();
    forget_screen_fades();
    std::vector<bool>& used = projectiles_at_clear();
    used.assign(projectiles.size(), false);
    for (size_t i = 0; i < projectiles.size(); ++i)
      used[i] = SLOT_IS_USED(&projectiles[i]);
  }
  static std::vector<bool>& projectiles_at_clear()
  {
    static std::vector<bool> used;
    return used;
  }

  // A liquid of the type under polygon 0, its surface at height.
  static void flood_room(int16 type, world_distance height, angle direction = 0, world_distance magnitude = 0)
  {
    medias.assign_zeroed(1);
    media_data& media = medias[0];
    media.type = type;
    media.flags = SLOT_IS_USED_BIT;
    media.light_index = NONE;
    media.height = height;
    media.low = media.high = height;
    media.current_direction = direction;
    media.current_magnitude = magnitude;
    polygon_data_at(0)->media_index = 0;
  }

  // Room 0's side of its wall from (0, 1024) to (1024, 1024) made a tag
  // switch (definition 6) of tag 0, off; the player's body turned to face
  // it from where it stands, 512 away.
  int16 tag_switch_ahead(int16 index)
  {
    const int16 side_index = adjacent_side_of_line(0, map.line_between(point2d(0, 1024), point2d(1024, 1024)));
    side_data* side = side_data_at(side_index);
    side->flags = _side_is_control_panel;
    side->control_panel_type = 6;
    side->control_panel_permutation = 0;
    body_object(index)->facing = QUARTER_CIRCLE;
    initialize_player_physics_variables(index);
    return side_index;
  }
  static bool switched_on(int16 side_index) { return (side_data_at(side_index)->flags & _control_panel_status) != 0; }

  // An item object of the type at the place in room 0; the item objects of
  // the type in the world.
  static int16 item_at(int16 type, world_distance x, world_distance y)
  {
    object_location location = object_location();
    location.location = point3d(x, y, 0);
    location.polygon_index = 0;
    return new_item(location, type);
  }
  static int items_lying(int16 type)
  {
    int count = 0;
    for (const object_data& o : objects)
      count += SLOT_IS_USED(&o) && GET_OBJECT_OWNER(&o) == _object_is_item && o.permutation == type ? 1 : 0;
    return count;
  }

  world_map_builder map;
  std::vector<int16> rooms;
  // What the world calls through its table during the test.
  world_call_recorder heard;

private:
  player_settings_definition saved_settings;
  player_initial_item saved_items[NUMBER_OF_PLAYER_INITIAL_ITEMS];
  damage_response_definition saved_responses[NUMBER_OF_DAMAGE_RESPONSE_DEFINITIONS];
  player_powerup_durations_definition saved_durations;
  player_powerup_definition saved_powerups;
  player_shape_definitions saved_shapes;
};

#endif
