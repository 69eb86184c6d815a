// The world's per-tick code allocates nothing once a level is loaded: the
// lists it grows are given their room when the level comes in.
#include <gtest/gtest.h>

#include "counted_allocations.h"

#include "ActionQueues.h"
#include "game_wad.h"
#include "input_task.h"
#include "interface.h"
#include "level_fixtures.h"
#include "lightsource.h"
#include "map.h"
#include "devices.h"
#include "effects.h"
#include "items.h"
#include "map_constructors.h"
#include "map_geometry.h"
#include "media.h"
#include "monster_fixtures.h"
#include "monsters.h"
#include "pathfinding.h"
#include "objects.h"
#include "physics.h"
#include "placement.h"
#include "player.h"
#include "projectiles.h"
#include "platforms.h"
#include "preferences.h"
#include "shapes.h"
#include "solenari2.h"
#include "sound_manager.h"
#include "standin_records.h"
#include "world_call_recorder.h"
#include "world.h"
#include "world_fixtures.h"
#include "weapons.h"
#include "world_hash.h"

namespace {

const shape_ref WALKER = 0x0301;

// The world as before a level loads, the generator at the seed.
void reset_for_a_level(int16 seed)
{
  build_trig_tables();
  allocate_world_records();
  reset_world_for_new_game();
  reset_level_loader_state();
  environment_prefs->non_vantro_warning = false;
  game_is_networked = false;
  random_seed_store(seed);
}

// The three rooms of the level fixtures loaded as a fresh level.
bool load_three_rooms(int16 seed)
{
  reset_for_a_level(seed);
  loaded_wad* wad = level_wad(three_room_level());
  const bool loaded = unpack_level_wad(wad, false, 1);
  release_wad(wad);
  return loaded;
}

TEST(TickAllocations, LightsLiquidsPlatformsAndObjectMovesAllocateNothingAfterALevelLoads)
{
  reset_for_a_level(0x1357);

  // Lights that change state, so that their periods are drawn anew.
  level_records level = three_room_level();
  for (static_light_data& light : level.lights) {
    light.primary_active.function = _linear_lighting_function;
    light.primary_active.period = 7;
    light.primary_active.delta_period = 5;
    light.secondary_active.period = 3;
    light.primary_inactive.period = 4;
  }
  loaded_wad* wad = level_wad(level);
  ASSERT_TRUE(unpack_level_wad(wad, false, 1));
  release_wad(wad);

  // A walking body with a torso in room 0, and the lift of room 2 on its way.
  shape_animation_data walk{};
  walk.number_of_views = 1;
  walk.frames_per_view = 3;
  walk.ticks_per_frame = 2;
  walk.key_frame = 1;
  walk.transfer_mode = NONE;
  walk.first_frame_sound = walk.key_frame_sound = walk.last_frame_sound = NONE;
  install_shape_animation(WALKER, walk);
  const int16 body = new_object_in_polygon(point3d(512, 512, 0), 0, WALKER, 0);
  ASSERT_NE(NONE, body);
  attach_parasitic_object(body, WALKER, 0);
  ASSERT_TRUE(set_platform_state(0, true, NONE));
  // The test's sound recorder keeps every sound in a list: give it its room
  // now (the program itself records nothing).
  for (int i = 0; i < 256; ++i)
    play_sound(1, nullptr, NONE, FIXED_ONE);
  clear_sound_manager_requests();

  allocation_count counted;
  for (int tick = 0; tick < 150; ++tick) {
    update_lights();
    update_media();
    update_platforms();

    world_coord3d to = point3d(tick % 2 ? 512 : 1536, 512, 0);
    translate_object(body, to, NONE);
    animate_object(body);
    int32 distance = 0;
    nearest_monster_distance(get_object_data(body)->polygon, point2d(to.x, to.y), distance);

    // Undoing a prediction: the body leaves its list and is put back.
    const int16 next = get_object_data(body)->next_object;
    unlink_object_from_polygon(body);
    get_object_data(body)->polygon = int16(tick % 2 ? 0 : 1);
    defer_object_insertion(body, next);
    perform_deferred_object_insertions();
  }
  EXPECT_EQ(0u, counted.count());

  // The ticks did what they should have: the lift went up and came down.
  EXPECT_FALSE(sound_manager_requests().empty());
  EXPECT_TRUE(platform_is_active(0));
  clear_sound_manager_requests();
  clear_shape_animations();
}

TEST(TickAllocations, PlayerPhysicsAllocatesNothing)
{
  // Two rooms joined by a ledge at step height, a player's body in the first.
  world_map_builder map;
  map.add_rectangle(0, 0, 2048, 2048, 0, 2048);
  polygon_options ledge;
  ledge.floor_height = MAXIMUM_PLAYER_STEP;
  ledge.ceiling_height = 2048;
  ledge.type = _polygon_must_be_explored;
  map.add_rectangle(2048, 0, 4096, 2048, ledge);
  map.install();
  static_world->physics_model = 0;
  static_world->environment_flags = 0;
  monsters.zero_all();
  initialize_players();
  dynamic_world->player_count = 1;
  MARK_SLOT_AS_USED(&monsters[0]);
  monsters[0].type = 0;
  const int16 legs = new_object_in_polygon(point3d(1024, 1024, 0), 0, WALKER, 0);
  ASSERT_NE(NONE, legs);
  SET_OBJECT_OWNER(get_object_data(legs), _object_is_monster);
  attach_parasitic_object(legs, WALKER, 0);
  monsters[0].object_index = legs;
  players[0].monster_index = 0;
  players[0].object_index = legs;
  initialize_player_physics_variables(0);
  // The obstacle search gathers into a list that level entry sizes.
  reserve_monster_movement_lists();

  allocation_count counted;
  for (int tick = 0; tick < 150; ++tick) {
    const uint32 flags = (tick < 100 ? _af_move_forward : _af_move_backward) | (tick % 9 < 3 ? _af_turn_left : 0) |
                         (tick % 20 == 0 ? _af_look_ahead : 0);
    update_player_physics(0, flags, tick % 3 == 2);
    if (tick == 60)
      accelerate_player(0, 20, 0, 10);
    if (tick == 120)
      players[0].flags |= _player_is_dead;
  }
  EXPECT_EQ(0u, counted.count());

  // The ticks did what they should have: the body climbed onto the ledge.
  EXPECT_EQ(_polygon_is_normal, polygon_data_at(1)->type);
  monsters.zero_all();
  initialize_players();
}

TEST(TickAllocations, MonsterLookupsAndTheAlienCountAllocateNothing)
{
  allocate_world_records();
  monsters.zero_all();
  objects.zero_all();
  for (int16 i = 0; i < 12; ++i) {
    monster_data& m = monsters[size_t(2 * i)];
    m.type = i == 0 ? int16(0) : int16(i);
    m.flags = SLOT_IS_USED_BIT | MONSTER_IS_ACTIVE_BIT;
    m.object_index = i;
    objects[size_t(i)].flags = SLOT_IS_USED_BIT | _object_is_monster;
    objects[size_t(i)].permutation = int16(2 * i);
  }

  allocation_count counted;
  int32 sum = 0;
  for (int tick = 0; tick < 30; ++tick) {
    for (int16 i = 0; i < 24; i += 2) {
      world_distance radius = 0, height = 0;
      get_monster_dimensions(i, &radius, &height);
      sum += radius + height + get_monster_impact_effect(i) + get_monster_melee_impact_effect(i);
      sum += monster_definition_at(get_monster_data(i)->type)->speed;
      sum += monster_slot_at(int16(i + 1))->flags;
    }
    sum += living_alien_count_exceeded() ? 1 : 0;
    sum += damage_kick_for(int16(tick % 24))->base;
    invalidate_monster_paths();
  }
  EXPECT_EQ(0u, counted.count());
  EXPECT_NE(0, sum);
  monsters.zero_all();
  objects.zero_all();
}

TEST(TickAllocations, PlayersLivingDyingAndRisingAllocateNothing)
{
  ASSERT_TRUE(load_three_rooms(0x2468));
  static_world->environment_flags = _environment_vacuum;
  ASSERT_EQ(0, player_create(0, 0, 0));
  ASSERT_EQ(1, player_create(1, 1, 1));
  select_local_player(0);
  select_viewed_player(0);
  ActionQueues queues(MAXIMUM_NUMBER_OF_PLAYERS, 4, true);
  damage_definition blast = damage_definition();
  blast.type = 0;
  blast.base = 500;
  blast.scale = FIXED_ONE;
  // The test's sound recorder keeps a growing list: it is given its room
  // now.
  for (int i = 0; i < 256; ++i)
    play_sound(1, nullptr, NONE, FIXED_ONE);
  clear_sound_manager_requests();

  allocation_count counted;
  for (int tick = 0; tick < 200; ++tick) {
    if (tick == 20)
      player_take_damage(players[1].monster_index, players[0].monster_index, 0, blast, NONE);
    if (tick == 25)
      players[1].flags |= _player_is_totally_dead;
    const action_flags flags[2] = {tick % 2 ? 0x04020000u : 0u, tick % 7 ? 0u : 0x04000000u};
    for (int16 i = 0; i < 2; ++i)
      queues.enqueue(i, &flags[i], 1);
    update_players(&queues, tick % 3 == 0);
    dynamic_world->tick_count += 1;
  }
  const size_t allocated = counted.count();
  EXPECT_EQ(0u, allocated);

  // The ticks did what they should have: player 1 died and rose again, and
  // the vacuum took air.
  EXPECT_FALSE(PLAYER_IS_DEAD(&players[1]));
  EXPECT_LT(players[0].suit_oxygen, 10800);
  static_world->environment_flags = 0;
  initialize_players();
}

TEST(TickAllocations, MonstersHuntingWalkingAndAlertingAllocateNothing)
{
  MonsterDefinitionsKept kept;
  world_map_builder map;
  map.add_corridor(3, 0, 0, 1024, 1024);
  map.install();
  static_world->physics_model = 0;
  static_world->environment_flags = 0;
  for (int16 i = 0; i < dynamic_world->line_count; ++i)
    if (line_data_at(i)->clockwise_polygon_owner != NONE && line_data_at(i)->counterclockwise_polygon_owner != NONE)
      line_data_at(i)->flags |= TRANSPARENT_LINE_BIT;
  reserve_monster_movement_lists();
  monsters.zero_all();
  initialize_players();
  dynamic_world->player_count = 1;
  dynamic_world->tick_count = 1000;

  // The player's body in room 2, an invader hunting it from room 0, and
  // crew that the invader's alerts wake.
  auto add = [](int16 index, int16 type, world_coord3d at, int16 polygon, bool active) {
    monster_data& m = monsters[size_t(index)];
    m = monster_data();
    m.type = type;
    m.flags = uint16(SLOT_IS_USED_BIT | (active ? MONSTER_IS_ACTIVE_BIT : 0));
    m.path = NONE;
    m.target_index = NONE;
    m.goal_polygon_index = NONE;
    m.mode = _monster_unlocked;
    const int16 object_index = new_object_in_polygon(at, polygon, WALKER, 0);
    object_data* object = get_object_data(object_index);
    SET_OBJECT_OWNER(object, _object_is_monster);
    object->flags |= 0x0010;
    object->permutation = index;
    m.object_index = object_index;
  };
  add(0, _monster_marine, point3d(2500, 500, 0), 2, false);
  players[0].monster_index = 0;
  players[0].object_index = monsters[0].object_index;
  add(1, _monster_minor_fighter, point3d(300, 500, 0), 0, true);
  for (int16 i = 2; i < 6; ++i)
    add(i, _monster_green_vesk, point3d(int16(1100 + 150 * i), 800, 0), 1, false);
  monster_definition* hunter = monster_definition_at(_monster_minor_fighter);
  hunter->enemies |= monster_class_bit(_class_player);
  hunter->half_visual_arc = FULL_CIRCLE;
  monster_pathfinding_data path_data = {hunter, true};
  // The test's sound recorder keeps a growing list: it is given its room
  // now.
  for (int i = 0; i < 256; ++i)
    play_sound(1, nullptr, NONE, FIXED_ONE);
  clear_sound_manager_requests();

  allocation_count counted;
  for (int tick = 0; tick < 120; ++tick) {
    dynamic_world->tick_count += 1;
    monster_data& m = monsters[1];
    if (m.mode != _monster_locked)
      monster_retarget(1, find_monster_target(1, true));
    if (m.path == NONE && m.target_index != NONE) {
      const object_data* target = get_object_data(monsters[size_t(m.target_index)].object_index);
      m.path = build_path(point2d(get_object_data(m.object_index)->location.x, get_object_data(m.object_index)->location.y),
                          get_object_data(m.object_index)->polygon, point2d(target->location.x, target->location.y),
                          target->polygon, 300, monster_path_cost, &path_data);
      if (m.path != NONE)
        monster_follow_path(1);
    }
    if (m.action == _monster_is_moving || m.action == _monster_is_stationary)
      monster_walk(1);
    if (tick % 10 == 0)
      alert_nearby_monsters(0, 1, 0x41);
    if (tick == 60) {
      m.external_velocity = 80;
      apply_external_velocity(1);
    }
  }
  const size_t allocated = counted.count();
  EXPECT_EQ(0u, allocated);

  // The ticks did what they should have: the hunter walked towards the body
  // and woke the crew.
  EXPECT_GT(get_object_data(monsters[1].object_index)->location.x, 1024);
  EXPECT_TRUE(MONSTER_IS_ACTIVE(&monsters[2]));
  monsters.zero_all();
  initialize_players();
}

TEST(TickAllocations, WeaponsFiringReloadingSwitchingAndInHandAllocateNothing)
{
  ASSERT_TRUE(load_three_rooms(0x1357));
  ASSERT_EQ(0, player_create(0, 0, 0));
  select_local_player(0);
  select_viewed_player(0);
  players[0].items[_item_shotgun] = 2;
  players[0].items[_item_shotgun_magazine] = 2;
  weapons_on_item_gained(0, _item_shotgun);
  ActionQueues queues(MAXIMUM_NUMBER_OF_PLAYERS, 4, true);
  for (int i = 0; i < 2048; ++i)
    play_sound(1, nullptr, NONE, FIXED_ONE);
  clear_sound_manager_requests();

  allocation_count counted;
  int16 images = 0;
  for (int tick = 0; tick < 400; ++tick) {
    // Fire with both buttons, now and then switch weapons.
    action_flags flags = tick % 3 ? _af_trigger | _af_second_trigger : 0;
    if (tick % 97 == 50)
      flags |= _af_next_weapon;
    if (tick % 131 == 60)
      flags |= _af_previous_weapon;
    queues.enqueue(0, &flags, 1);
    // The shots fly, hit and leave their effects as in the world's tick.
    update_players(&queues, false);
    move_projectiles();
    update_effects();
    dynamic_world->tick_count += 1;
    weapon_view_data view = weapon_view_data();
    for (int16 count = 0; weapon_in_hand_view_data(count, view);)
      ++images;
  }
  const size_t allocated = counted.count();
  EXPECT_EQ(0u, allocated);

  // The ticks did what they should have: shots were fired and magazines
  // loaded.
  int32 shots = 0;
  for (int16 w = 0; w < NUMBER_OF_WEAPONS; ++w)
    for (int16 t = 0; t < NUMBER_OF_TRIGGERS; ++t)
      shots += get_trigger(0, w, t)->shots_fired;
  EXPECT_GT(shots, 20);
  EXPECT_LT(players[0].items[_item_magnum_magazine], 3);
  clear_sound_manager_requests();
  initialize_players();
}

TEST(TickAllocations, ItemsPanelsAndPlacementAllocateNothing)
{
  // Room 2 lies round a corner, out of the player's sight.
  world_map_builder map;
  map.add_rectangle(0, 0, 1024, 1024);
  map.add_rectangle(1024, 0, 2048, 1024);
  map.add_rectangle(1024, 1024, 2048, 2048);
  map.install();
  static_world->physics_model = 0;
  monsters.zero_all();
  initialize_players();
  lights.assign_zeroed(2);
  ASSERT_EQ(new_light(steady_light(FIXED_ONE)), 0);
  dynamic_world->player_count = 1;
  MARK_SLOT_AS_USED(&monsters[0]);
  const int16 legs = new_object_in_polygon(point3d(300, 700, 0), 0, WALKER, 0);
  ASSERT_NE(NONE, legs);
  SET_OBJECT_OWNER(get_object_data(legs), _object_is_monster);
  attach_parasitic_object(legs, WALKER, 0);
  monsters[0].object_index = legs;
  players[0].monster_index = 0;
  players[0].object_index = legs;
  for (int16& item : players[0].items)
    item = NONE;
  players[0].control_panel_side_index = NONE;
  players[0].suit_energy = 100;
  initialize_player_physics_variables(0);
  current_player_index = 0;

  // A recharger on the wall the player faces, and powerups that come back.
  const int16 side = adjacent_side_of_line(0, map.line_between(point2d(1024, 0), point2d(1024, 1024)));
  side_data_at(side)->flags = _side_is_control_panel;
  side_data_at(side)->control_panel_type = 1;
  object_frequency_definition rules[2 * MAXIMUM_OBJECT_TYPES] = {};
  rules[_item_energy_powerup].minimum_count = 1;
  rules[_item_energy_powerup].maximum_count = 3;
  rules[_item_energy_powerup].random_count = NONE;
  rules[_item_energy_powerup].random_chance = 40000;
  rules[_item_energy_powerup].flags = _reappears_in_random_location;
  std::vector<uint8> bytes(2 * MAXIMUM_OBJECT_TYPES * SIZEOF_object_frequency_definition);
  pack_object_frequency_definition(bytes.data(), rules, 2 * MAXIMUM_OBJECT_TYPES);
  placement_from_map(bytes.data() + MAXIMUM_OBJECT_TYPES * SIZEOF_object_frequency_definition, bytes.data());
  place_initial_objects();
  object_location near = object_location();
  near.location = point3d(400, 700, 0);
  new_item(near, _item_energy_powerup);
  // The test's sound recorder keeps what it is told: it is given its room
  // now.
  for (int i = 0; i < 4096; ++i)
    play_sound(1, nullptr, NONE, FIXED_ONE);
  clear_sound_manager_requests();
  clear_interface_and_screen_records();

  allocation_count counted;
  for (int32 tick = 1; tick <= 1400; ++tick) {
    dynamic_world->tick_count = tick;
    update_control_panels();
    if (tick % 40 == 0) {
      players[0].suit_energy = 100;
      update_action_key(0, true);
    }
    swipe_nearby_items(0);
    recreate_objects();
    animate_items();
    if (tick % 100 == 0)
      trigger_nearby_items(0);
  }
  const size_t allocated = counted.count();
  EXPECT_EQ(0u, allocated);

  // The ticks did what they should have: the powerup at hand was taken,
  // others appeared where the player could not see them, and the recharger
  // ran.
  EXPECT_GT(dynamic_world->current_item_count[_item_energy_powerup], 0);
  bool powerup_taken = false, recharged = false;
  for (const sound_manager_request& call : sound_manager_requests()) {
    powerup_taken = powerup_taken || call.sound_index == 19;
    recharged = recharged || call.sound_index == 9;
  }
  EXPECT_TRUE(powerup_taken);
  EXPECT_TRUE(recharged);
  std::fill(bytes.begin(), bytes.end(), 0);
  placement_from_map(bytes.data(), bytes.data());
  clear_sound_manager_requests();
  clear_interface_and_screen_records();
  lights.release();
  current_player_index = NONE;
  monsters.zero_all();
  initialize_players();
}

// A player made by the players' module, its body then moved to location.
void add_body(world_coord3d location, int16 polygon_index)
{
  const int16 index = player_create(0, 0, dynamic_world->player_count);
  ASSERT_NE(NONE, index);
  translate_object(players[index].object_index, location, polygon_index);
  initialize_player_physics_variables(index);
}

TEST(TickAllocations, TheWorldTickWithPredictionAndUndoAllocatesNothingOnceALevelIsEntered)
{
  start_world_subsystems();
  reset_world_for_new_game();
  reset_level_loader_state();
  environment_prefs->non_vantro_warning = false;
  game_is_networked = true;
  // A network game without a time limit.
  dynamic_world->game_information.game_time_remaining = 0x7FFFFFFF;
  random_seed_store(0x1357);
  level_records level = three_room_level();
  loaded_wad* wad = level_wad(level);
  ASSERT_TRUE(unpack_level_wad(wad, false, 1));
  release_wad(wad);
  static_world->physics_model = 0;
  initialize_players();
  // Far enough apart that neither body's walk runs into the other.
  add_body(point3d(900, 150, 0), 0);
  add_body(point3d(1100, 700, 128), 1);
  local_player_index = current_player_index = 0;
  local_player = current_player = &players[0];
  set_pending_game_state(_game_in_progress);
  ASSERT_TRUE(enter_level(false));
  ASSERT_TRUE(set_platform_state(0, true, NONE));

  // The network's clock is the test's, through the world's table.
  world_call_recorder network;
  // The local flags run two ticks ahead of the other player's: every call
  // undoes a prediction, runs a real tick and predicts two anew.  Then the
  // same without prediction, paced by the net time.
  int tick = 0;
  auto play = [&tick, &network](int calls, bool predict) {
    set_world_prediction(predict);
    for (int call = 0; call < calls; ++call, ++tick) {
      const uint32 local = _af_move_forward | (tick % 9 < 3 ? _af_turn_left : 0) | (tick % 20 == 0 ? _af_run_swim : 0);
      const uint32 other = _af_move_backward | (tick % 7 < 2 ? _af_sidestep_right : 0);
      real_action_queues()->enqueue(0, &local, 1);
      if (!predict || tick >= 2)
        real_action_queues()->enqueue(1, &other, 1);
      network.answer(&world_services::net_get_net_time, dynamic_world->tick_count + 1);
      world_tick();
    }
  };
  // The test's recorders keep what they are told: the same calls once
  // before counting give the sounds' their room.
  play(100, true);
  play(50, false);
  clear_interface_and_screen_records();
  clear_sound_manager_requests();
  const uint64 before = world_state_hash();
  const fixed_point3d local_before = players[0].variables.position;
  const fixed_point3d other_before = players[1].variables.position;
  network.set_keeping(false);

  allocation_count counted;
  play(100, true);
  play(50, false);
  const size_t allocated = counted.count();
  EXPECT_EQ(0u, allocated);

  // The ticks did what they should have: real ticks ran, predicted ones
  // were undone, and the players moved.
  EXPECT_NE(before, world_state_hash());
  EXPECT_EQ(0u, world_predicted_tick_count());
  EXPECT_GE(dynamic_world->tick_count, 290);
  EXPECT_TRUE(local_before.x != players[0].variables.position.x || local_before.y != players[0].variables.position.y);
  EXPECT_TRUE(other_before.x != players[1].variables.position.x || other_before.y != players[1].variables.position.y);

  set_world_prediction(false);
  game_is_networked = false;
  local_player_index = current_player_index = NONE;
  local_player = current_player = nullptr;
  reset_all_action_queues();
  clear_interface_and_screen_records();
  clear_sound_manager_requests();
  monsters.zero_all();
  initialize_players();
}

TEST(TickAllocations, MonstersLivingFightingAndDyingAllocateNothing)
{
  ASSERT_TRUE(load_three_rooms(0x2468));
  dynamic_world->game_information.difficulty_level = 2;

  // A flying type that fires in pairs and bursts into shrapnel when it dies,
  // every sequence of it walking.
  MonsterDefinitionsKept kept;
  monster_definition& d = *monster_definition_at(_monster_minor_fighter);
  d.collection = WALKER >> 8;
  d.flags = _monster_flies | _monster_fires_in_pairs;
  for (uint16* sequence : {&d.hit_shape, &d.hard_dying_shape, &d.soft_dying_shape, &d.hard_dead_shape,
                           &d.soft_dead_shape, &d.stationary_shape, &d.moving_shape, &d.teleport_in_shape,
                           &d.teleport_out_shape})
    *sequence = WALKER & 0xFF;
  d.melee_attack.attack_shape = d.ranged_attack.attack_shape = WALKER & 0xFF;
  d.shrapnel_radius = 2048;
  d.shrapnel_damage = {_damage_explosion, 0, 3, 2, FIXED_ONE};
  shape_animation_data walk{};
  walk.number_of_views = 1;
  walk.frames_per_view = 3;
  walk.ticks_per_frame = 2;
  walk.key_frame = 1;
  walk.transfer_mode = NONE;
  walk.first_frame_sound = walk.key_frame_sound = walk.last_frame_sound = NONE;
  install_shape_animation(WALKER, walk);

  std::vector<int16> fighters;
  for (int i = 0; i < 6; ++i) {
    object_location place = object_location();
    place.location = point3d(world_distance(200 + 300 * i), 500, 0);
    place.polygon_index = int16(place.location.x / 1024);
    const int16 index = create_monster(place, _monster_minor_fighter);
    ASSERT_NE(NONE, index);
    monster_set_active(index);
    fighters.push_back(index);
  }
  for (size_t i = 0; i + 1 < fighters.size(); i += 2)
    monster_change_mode(fighters[i], _monster_locked, fighters[i + 1]);

  // Nor the test's own record of the sounds, which hears them once a game
  // started by an earlier test left the presentation's table in place.
  const sound_request_listener* sounds = set_sound_request_listener(nullptr);
  allocation_count counted;
  const damage_definition blast = {_damage_explosion, 0, 20, 10, FIXED_ONE};
  for (int tick = 0; tick < 200; ++tick) {
    dynamic_world->tick_count = tick;
    if (tick % 10 == 0 && SLOT_IS_USED(&monsters[size_t(fighters[0])]))
      try_monster_attack(fighters[0]);
    if (tick % 25 == 0)
      damage_monsters_in_radius(NONE, NONE, point3d(1000, 500, 0), 0, 1500, blast, NONE);
    move_monsters();
  }
  const size_t allocated = counted.count();
  set_sound_request_listener(sounds);
  EXPECT_EQ(0u, allocated);

  // The ticks did what they should have: the blasts and shrapnel killed
  // them all, and the dead were cleared away.
  for (int16 index : fighters)
    EXPECT_FALSE(SLOT_IS_USED(&monsters[size_t(index)])) << index;
  clear_shape_animations();
  clear_interface_and_screen_records();
  monsters.zero_all();
}

TEST(TickAllocations, ProjectilesAndEffectsAllocateNothingOnceTheLevelIsEntered)
{
  allocate_world_records();
  projectiles.zero_all();
  effects.zero_all();
  monsters.zero_all();
  world_map_builder map;
  map.add_rectangle(0, 0, 1024, 1024);
  map.add_rectangle(1024, 0, 2048, 1024);
  map.install();
  // What entering a level gives the sweep and the monsters it hits.
  reserve_projectile_lists();
  reserve_nearby_monster_indexes();
  reserve_monster_movement_lists();
  reserve_monster_buffers();
  random_seed_store(0x4321);
  dynamic_world->tick_count = 0;
  dynamic_world->game_information.difficulty_level = 2;
  // Explosions and ricochets that end after a few frames.
  shape_animation_data burst{};
  burst.number_of_views = 1;
  burst.frames_per_view = 3;
  burst.ticks_per_frame = 1;
  burst.key_frame = NONE;
  burst.transfer_mode = NONE;
  burst.first_frame_sound = burst.key_frame_sound = burst.last_frame_sound = NONE;
  for (int16 type : {_effect_bullet_ricochet, _effect_rocket_explosion, _effect_rocket_contrail,
                     _effect_grenade_explosion, _effect_grenade_contrail})
    install_shape_animation(shape_ref(uint16(effect_definition_at(type)->shape) |
                                      uint16(effect_definition_at(type)->collection << 8)),
                            burst);
  // And flames that burn out.
  const projectile_definition* flame = projectile_definition_at(_projectile_flamethrower_burst);
  install_shape_animation(shape_ref(uint16(flame->shape) | uint16(flame->collection << 8)), burst);
  // A monster in the way of some of the shots, guided ones among them.
  object_location place = object_location();
  place.location = point3d(1500, 512, 0);
  place.polygon_index = 1;
  const int16 fighter = create_monster(place, _monster_minor_fighter);
  ASSERT_NE(NONE, fighter);
  // The tests' recorders keep what they are told in lists: they stay out of
  // the count (the program itself records nothing).
  const auto sound_recorder = set_sound_request_listener(nullptr);

  const int16 kinds[] = {_projectile_pistol_bullet, _projectile_rocket, _projectile_grenade,
                         _projectile_major_defender, _projectile_flamethrower_burst};
  size_t fired = 0;
  allocation_count counted;
  for (int tick = 0; tick < 300; ++tick) {
    if (tick % 4 == 0) {
      const int16 type = kinds[(tick / 4) % 5];
      const world_distance y = world_distance(300 + (tick % 3) * 200);
      if (new_projectile(point3d(100, y, 300), 0, point3d(1, 0, 0), 8, type, NONE, NONE, fighter, FIXED_ONE) != NONE)
        ++fired;
    }
    move_projectiles();
    update_effects();
    dynamic_world->tick_count += 1;
  }
  const size_t allocated = counted.count();
  set_sound_request_listener(sound_recorder);
  EXPECT_EQ(0u, allocated);

  // The ticks did what they should have: shots flew and ended, effects
  // came and went.
  EXPECT_EQ(75u, fired);
  size_t flying = 0, showing = 0;
  for (const projectile_data& p : projectiles)
    flying += SLOT_IS_USED(&p) ? 1 : 0;
  for (const effect_data& e : effects)
    showing += SLOT_IS_USED(&e) ? 1 : 0;
  EXPECT_LT(flying, 10u);
  EXPECT_LT(showing, 40u);

  remove_all_projectiles();
  effects.zero_all();
  monsters.zero_all();
  clear_shape_animations();
  clear_interface_and_screen_records();
}

} // namespace
