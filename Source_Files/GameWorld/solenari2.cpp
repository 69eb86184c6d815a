// The world tick with its prediction, level entry and exit, and the game
// rules of polygons, damage and the mission.
#include "solenari2.h"

#include <cstring>

#include "ActionQueues.h"
#include "Logging.h"
#include "csalerts.h"
#include "devices.h"
#include "effects.h"
#include "game_wad.h"
#include "action_flags.h"
#include "game_states.h"
#include "items.h"
#include "lightsource.h"
#include "map.h"
#include "map_geometry.h"
#include "map_sounds.h"
#include "media.h"
#include "monsters.h"
#include "object_positions.h"
#include "objects.h"
#include "pathfinding.h"
#include "placement.h"
#include "platforms.h"
#include "player.h"
#include "projectiles.h"
#include "scenery.h"
#include "script_interpreter.h"
#include "texture_environments.h"
#include "weapons.h"
#include "world.h"
#include "world_services.h"

namespace {

const unsigned int WORLD_QUEUE_SIZE = 1024;
// A predicted tick holds one flag per player.
const unsigned int PREDICTION_QUEUE_SIZE = 2;

// Alert flags of the monster triggers.
const int16 VISIBLE_MONSTER_TRIGGER_ALERT = 0x78;
const int16 INVISIBLE_MONSTER_TRIGGER_ALERT = 0x7C;

// The world's own queues: between ticks at most one flag per player.
ActionQueues* world_action_queues = nullptr;
// The prediction's queues, made once rather than per call, so that a call
// allocates nothing; emptied before each round of prediction.
ActionQueues* prediction_action_queues = nullptr;
bool world_prediction_enabled = false;
action_flags last_real_flags[MAXIMUM_NUMBER_OF_PLAYERS];
uint32 predicted_tick_count = 0;

// The real state of the players and their bodies while a prediction is
// applied.
player_data sSavedPlayerData[MAXIMUM_NUMBER_OF_PLAYERS];
monster_data sSavedPlayerMonsterData[MAXIMUM_NUMBER_OF_PLAYERS];
object_data sSavedPlayerObjectData[MAXIMUM_NUMBER_OF_PLAYERS];
int16 saved_next_object[MAXIMUM_NUMBER_OF_PLAYERS];
object_data saved_parasitic_object_data[MAXIMUM_NUMBER_OF_PLAYERS];
int32 saved_tick_count = 0;
uint16 saved_random_seed = 0;

inline int16 player_count() { return dynamic_world->player_count > 0 ? dynamic_world->player_count : int16(0); }

inline int16 clamp_to_int16(int32 value)
{
  return value > INT16_MAX ? int16(INT16_MAX) : value < INT16_MIN ? int16(INT16_MIN) : int16(value);
}

// Indexes that polygons carry (types and permutations come from the level).
bool polygon_index_is_valid(int32 index)
{
  return index >= 0 && index < dynamic_world->polygon_count && size_t(index) < map_polygons.size();
}

bool platform_index_is_valid(int32 index)
{
  return index >= 0 && index < dynamic_world->platform_count && size_t(index) < platforms.size();
}

// ---- The flags ----

// Moves one flag per player from the game's queues into the world's, when
// every player has one; a flag the level script queued replaces the real
// one, which is consumed all the same.  True when the world's queues hold
// the next tick's flags.
bool supply_flags()
{
  const int16 count = player_count();
  if (count == 0) {
    // Nothing paces a world without players while prediction is on: no
    // flags, or the tick would never stop.
    return !world_prediction_enabled;
  }
  if (world_action_queues->count_available(0) > 0)
    return true;
  ActionQueues* real = real_action_queues();
  for (int16 i = 0; i < count; ++i) {
    if (real->count_available(i) == 0)
      return false;
  }
  ActionQueues* script = get_script_action_queues();
  for (int16 i = 0; i < count; ++i) {
    action_flags flags = real->dequeue(i);
    if (script && script->count_available(i) > 0)
      flags = script->dequeue(i);
    world_action_queues->enqueue(i, &flags, 1);
  }
  return true;
}

// ---- One tick ----

enum tick_outcome { _tick_continues, _tick_changed_level, _tick_ended_game };

tick_outcome run_one_tick()
{
  if (script_has_instructions())
    run_script_tick();
  services().script_hook_world_tick();
  services().net_process_messages_in_game();

  // A liquid's height follows its light, and platforms move after both.
  update_lights();
  update_media();
  update_platforms();
  update_control_panels();

  update_players(world_action_queues, false);
  {
    // One pass of the object positions for both: each list is taken once.
    const ObjectPositionPass positions;
    move_projectiles();
    move_monsters();
  }
  update_effects();
  recreate_objects();

  update_random_sound_image();
  animate_scenery();
  animate_items();
  services().step_all_animated_textures();
  services().chase_cam_tick();
  services().score_net_game_tick();

  if (services().advance_to_pending_level())
    return _tick_changed_level;
  if (services().net_game_over())
    return _tick_ended_game;
  dynamic_world->tick_count += 1;
  dynamic_world->game_information.game_time_remaining -= 1;
  return _tick_continues;
}

// ---- Prediction ----

void save_real_state()
{
  const int16 count = player_count();
  for (int16 i = 0; i < count; ++i) {
    const player_data* player = player_data_at(size_t(i));
    sSavedPlayerData[i] = *player;
    if (player->monster_index == NONE)
      continue;
    const monster_data* monster = get_monster_data(player->monster_index);
    sSavedPlayerMonsterData[i] = *monster;
    if (monster->object_index == NONE)
      continue;
    const object_data* object = get_object_data(monster->object_index);
    sSavedPlayerObjectData[i] = *object;
    saved_next_object[i] = object->next_object;
    if (object->parasitic_object != NONE)
      saved_parasitic_object_data[i] = *get_object_data(object->parasitic_object);
  }
  saved_tick_count = dynamic_world->tick_count;
  saved_random_seed = get_random_seed();
}

void undo_prediction()
{
  const int16 count = player_count();
  for (int16 i = 0; i < count; ++i) {
    player_data* player = player_data_at(size_t(i));
    vassert_msg(player->monster_index == sSavedPlayerData[i].monster_index,
                "Assertion failed: player->monster_index == sSavedPlayerData[i].monster_index");
    // The HUD changes the inventory display outside the simulation.
    const uint16 interface_flags = player->interface_flags;
    const int16 interface_decay = player->interface_decay;
    *player = sSavedPlayerData[i];
    player->interface_flags = interface_flags;
    player->interface_decay = interface_decay;

    const int16 monster_index = sSavedPlayerData[i].monster_index;
    if (monster_index == NONE)
      continue;
    monster_data* monster = get_monster_data(monster_index);
    vassert_msg(monster->object_index == sSavedPlayerMonsterData[i].object_index,
                "Assertion failed: get_monster_data(sSavedPlayerData[i].monster_index)->object_index == "
                "sSavedPlayerMonsterData[i].object_index");
    *monster = sSavedPlayerMonsterData[i];

    const int16 object_index = sSavedPlayerMonsterData[i].object_index;
    if (object_index == NONE)
      continue;
    object_data* object = get_object_data(object_index);
    vassert_msg(object->parasitic_object == sSavedPlayerObjectData[i].parasitic_object,
                "Assertion failed: get_object_data(sSavedPlayerMonsterData[i].object_index)->parasitic_object == "
                "sSavedPlayerObjectData[i].parasitic_object");
    unlink_object_from_polygon(object_index);
    *object = sSavedPlayerObjectData[i];
    // The body goes back to its place in its polygon's list once every body
    // that followed it is back too.
    defer_object_insertion(object_index, saved_next_object[i]);
    if (object->parasitic_object != NONE)
      *get_object_data(object->parasitic_object) = saved_parasitic_object_data[i];
  }
  perform_deferred_object_insertions();

  if (saved_tick_count != dynamic_world->tick_count)
    logWarning("saved tick count %d != dynamic_world->tick_count %d", int(saved_tick_count),
               int(dynamic_world->tick_count));
  if (saved_random_seed != get_random_seed())
    logWarning("saved random seed %d != get_random_seed() %d", int(saved_random_seed), int(get_random_seed()));
}

// Runs the players alone ahead of the real ticks, one predicted tick for
// every local flag beyond those already predicted: the local player by its
// own flags, the others by the flag each used last.  True when any ran.
bool predict_ahead()
{
  const int16 count = player_count();
  if (local_player_index < 0 || local_player_index >= count)
    return false;
  ActionQueues* real = real_action_queues();
  prediction_action_queues->reset_all();
  bool predicted = false;
  while (predicted_tick_count < real->count_available(local_player_index)) {
    if (predicted_tick_count == 0)
      save_real_state();
    for (int16 i = 0; i < count; ++i) {
      const action_flags flags =
          i == local_player_index ? real->peek(local_player_index, predicted_tick_count) : last_real_flags[i];
      prediction_action_queues->enqueue(i, &flags, 1);
    }
    update_players(prediction_action_queues, true);
    ++predicted_tick_count;
    predicted = true;
  }
  return predicted;
}

} // namespace

void start_world_subsystems()
{
  build_trig_tables();
  allocate_world_records();
  allocate_path_records();
  services().allocate_texture_scratch();
  allocate_player_weapons();
  services().init_game_interface();
  // The list of animated scenery makes its own room for 32 entries.
  fill_script_name_tables();
  if (!world_action_queues)
    world_action_queues = new ActionQueues(MAXIMUM_NUMBER_OF_PLAYERS, WORLD_QUEUE_SIZE, true);
  if (!prediction_action_queues)
    prediction_action_queues = new ActionQueues(MAXIMUM_NUMBER_OF_PLAYERS, PREDICTION_QUEUE_SIZE, true);
}

void reset_world_queues()
{
  if (world_action_queues)
    world_action_queues->reset_all();
  // Flags a script queued belong to the game that queued them.
  empty_script_action_queues();
  memset(last_real_flags, 0, sizeof(last_real_flags));
  predicted_tick_count = 0;
}

void set_world_prediction(bool enabled) { world_prediction_enabled = enabled; }

uint32 world_predicted_tick_count() { return predicted_tick_count; }

bool enter_level(bool restoring)
{
  invalidate_monster_paths();
  free_all_paths();

  mark_environment_collections(static_world->environment_code, true);
  mark_placed_monster_collections(true);
  mark_player_collections(true);
  // No sound may play from the sample data of collections about to change.
  services().stop_sounds(NONE, NONE);
  services().load_needed_collections(true);
  load_placed_monster_sounds();

  // Emptied before the protocol starts: from its start on it queues the
  // players' flags from its own threads, and a flag emptied away after that
  // would be missing on this machine alone.
  reset_all_action_queues();
  const bool started = game_is_networked ? services().net_start_protocol() : true;

  prepare_weapons_for_level();
  if (dynamic_world->player_count > 1 && !restoring)
    services().prepare_net_game_level();
  randomize_scenery_shapes();
  // Undoing a prediction and the neighbourhood queries inside a tick use
  // lists that must not grow there.
  reserve_deferred_object_insertions();
  reserve_nearby_monster_indexes();
  reserve_monster_movement_lists();
  reserve_monster_buffers();
  reserve_projectile_lists();

  run_script_level_events(restoring);
  services().script_hook_level_entered(services().clear_script_compass_overrides());

  services().set_in_game_chat_receiver(true);
  services().end_screen_fade();
  services().set_liquid_fade_effect(NONE);

  if (!started)
    leave_level();
  return started;
}

void leave_level()
{
  remove_all_projectiles();
  remove_ending_effects();

  mark_environment_collections(static_world->environment_code, false);
  mark_placed_monster_collections(false);
  mark_player_collections(false);

  services().script_hook_level_leaving();
  services().script_hook_level_cleanup();
  services().set_in_game_chat_receiver(false);
  services().stop_and_close_music();
  services().stop_sounds(NONE, NONE);
}

world_tick_result world_tick()
{
  vassert(world_action_queues && prediction_action_queues);
  int32 real_ticks = 0;
  // Whether the passes stopped for want of flags or of heartbeat, rather
  // than at a level change or the end of the game.
  bool stopped = false;
  for (;;) {
    const bool flags_available = supply_flags();
    if (!world_prediction_enabled) {
      const int32 heartbeat = game_is_networked ? services().net_get_net_time() : services().get_input_tick_count();
      if (heartbeat <= dynamic_world->tick_count) {
        stopped = true;
        break;
      }
    }
    if (!flags_available) {
      stopped = true;
      break;
    }

    if (predicted_tick_count != 0) {
      undo_prediction();
      predicted_tick_count = 0;
    }
    for (int16 i = 0; i < player_count(); ++i)
      last_real_flags[i] = world_action_queues->peek(i, 0);

    const tick_outcome outcome = run_one_tick();
    ++real_ticks;
    if (outcome == _tick_changed_level) {
      real_ticks = 0;
      break;
    }
    if (outcome == _tick_ended_game) {
      services().request_game_state(services().game_is_played_live() ? _returning_to_menu : _switch_demo);
      real_ticks = 0;
      break;
    }
  }

  // Never more than 16 bits can tell (a world without players can be paced
  // that far ahead).
  const int16 ticks = clamp_to_int16(real_ticks);
  if (stopped && ticks != 0) {
    services().update_hud(ticks);
    services().step_screen_fade();
  }

  services().service_film_queues();

  const bool predicted = stopped && world_prediction_enabled && predict_ahead();

  world_tick_result result;
  result.changed = predicted || ticks != 0;
  result.ticks = ticks;
  return result;
}

// ---- Game rules ----

void handle_polygon_entry(int16, int16 new_polygon_index, int16 player_index)
{
  if (!polygon_index_is_valid(new_polygon_index))
    return;
  polygon_data* polygon = polygon_data_at(new_polygon_index);
  const bool by_player = player_index != NONE;
  switch (polygon->type) {
  case _polygon_is_platform:
    if (platform_index_is_valid(polygon->permutation))
      platform_was_entered(polygon->permutation, by_player);
    break;
  case _polygon_is_light_on_trigger:
  case _polygon_is_light_off_trigger:
    switch_light(size_t(uint16(polygon->permutation)), polygon->type == _polygon_is_light_on_trigger);
    break;
  case _polygon_is_platform_on_trigger:
  case _polygon_is_platform_off_trigger:
    if (by_player && polygon_index_is_valid(polygon->permutation)) {
      const int16 platform_index = polygon_data_at(polygon->permutation)->permutation;
      if (platform_index_is_valid(platform_index))
        request_platform_state(platform_index, polygon->type == _polygon_is_platform_on_trigger);
    }
    break;
  case _polygon_is_visible_monster_trigger:
  case _polygon_is_invisible_monster_trigger:
  case _polygon_is_dual_monster_trigger:
    if (by_player) {
      const int16 body = player_data_at(size_t(player_index))->monster_index;
      alert_nearby_monsters(body, body,
                            polygon->type == _polygon_is_visible_monster_trigger ? VISIBLE_MONSTER_TRIGGER_ALERT
                                                                                 : INVISIBLE_MONSTER_TRIGGER_ALERT);
    }
    break;
  case _polygon_is_item_trigger:
    if (by_player)
      trigger_nearby_items(new_polygon_index);
    break;
  case _polygon_must_be_explored:
    if (by_player)
      polygon->type = _polygon_is_normal;
    break;
  default:
    break;
  }
}

int16 damage_amount(const damage_definition& definition)
{
  int32 random_part = 0;
  if (definition.random != 0)
    random_part = int32(next_global_random()) % int32(definition.random);
  // Wide and held to 16 bits at each step, so that a great hit never wraps
  // round into a heal.
  const int16 sum = clamp_to_int16(int32(definition.base) + random_part);
  int16 amount = clamp_to_int16(int32((int64(definition.scale) * sum) >> FIXED_FRACTIONAL_BITS));
  if (definition.flags & _alien_damage) {
    switch (dynamic_world->game_information.difficulty_level) {
    case 0:
      amount = int16(amount - (amount >> 1));
      break;
    case 1:
      amount = int16(amount - (amount >> 2));
      break;
    default:
      break;
    }
  }
  return amount;
}

void apply_polygon_damage(int16 polygon_index, int16 monster_index)
{
  if (!polygon_index_is_valid(polygon_index))
    return;
  const polygon_data* polygon = polygon_data_at(polygon_index);
  damage_definition damage;
  switch (polygon->type) {
  case _polygon_is_minor_ouch: {
    if (dynamic_world->tick_count & 15)
      return;
    const object_data* object = get_object_data(get_monster_data(monster_index)->object_index);
    if (object->location.z != polygon->floor_height)
      return;
    damage = {_damage_lava, _alien_damage, 15, 0, FIXED_ONE};
    break;
  }
  case _polygon_is_major_ouch:
    if (dynamic_world->tick_count & 7)
      return;
    damage = {_damage_goo, _alien_damage, 7, 0, FIXED_ONE};
    break;
  default:
    return;
  }
  monster_take_damage(monster_index, NONE, NONE, nullptr, &damage, NONE);
}

int16 level_completion_state()
{
  const int16 mission = static_world->mission_flags;
  bool complete = true;
  if ((mission & _mission_extermination) && living_alien_count_exceeded())
    complete = false;
  if (mission & _mission_exploration) {
    const size_t count = dynamic_world->polygon_count > 0 ? size_t(dynamic_world->polygon_count) : 0;
    for (size_t i = 0; i < count && i < map_polygons.size(); ++i) {
      if (map_polygons[i].type == _polygon_must_be_explored) {
        complete = false;
        break;
      }
    }
  }
  if ((mission & _mission_retrieval) && any_key_items_left())
    complete = false;
  if ((mission & _mission_repair) && untoggled_repair_switch_exists())
    return _level_unfinished;
  if (!complete)
    return _level_unfinished;
  if ((mission & _mission_level_counters) && dynamic_world->level_counter_a > dynamic_world->level_counter_b / 2)
    return _level_failed;
  return _level_finished;
}
