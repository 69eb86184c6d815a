// The players' tick: input screening, the movement step, powerup and oxygen
// timers, revival, teleporting, liquids and the body's shapes; and the
// players' damage and death.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "ActionQueues.h"
#include "csalerts.h"
#include "csstrings.h"
#include "devices.h"
#include "action_flags.h"
#include "game_states.h"
#include "inventory_screens.h"
#include "items.h"
#include "map_geometry.h"
#include "media.h"
#include "monsters.h"
#include "objects.h"
#include "physics.h"
#include "placement.h"
#include "player.h"
#include "projectiles.h"
#include "solenari2.h"
#include "weapons.h"
#include "world_services.h"

namespace {

// Game types whose rules the update follows: a ball carrier (or the
// game's target player) may not run.
const int16 _game_type_team_flags = 2;
const int16 _game_type_target_player = 4;
const int16 _game_type_team_ball = 6;
// Compared for equality with the game's kill limit, which here serves as a mark for the kind of
// game and not as a number of kills.
const int16 HILL_KILL_LIMIT = 819; // a ball game played on the hills
// Where the target player of a game type sits among the game-rule words of
// dynamic_world, after the target point's x and y.
const int GAME_RULE_TARGET_PLAYER = 2;

// The explosion that marks a player whose machine left.
const int16 DISCONNECTION_PROJECTILE_TYPE = 32;
const _fixed DISCONNECTION_DAMAGE_SCALE = 10 * FIXED_ONE;

// The delays count ticks. An ordinary death sets 30; the dying penalty replaces that with 330, and
// the suicide penalty is added on top. With both options on, a suicide waits 330 + 450 = 780
// ticks, or 26 seconds at thirty ticks a second.
const int16 REINCARNATION_DELAY = 30;
const int16 DYING_PENALTY_DELAY = 330;
const int16 SUICIDE_PENALTY = 450;
// Above this amount a hit without a death action of its own kills hard.
const int16 SOFT_DEATH_LIMIT = 75;

const int16 BREATHING_PERIOD = 900;
// The offset shifts the warnings away from multiples of 450. The sum of oxygen and offset must be
// a multiple of 450 below 1800, so with oxygen falling by one a tick the warnings come at 1050,
// 600 and 150.
const int16 OXYGEN_WARNING_PERIOD = 450;
const int16 OXYGEN_WARNING_OFFSET = 300;
const int16 OXYGEN_WARNING_LIMIT = 1800;
// A constant of its own: changing the "energy" attribute of the settings does not change what a
// revived player gets.
const int16 REVIVED_ENERGY = 150;

const world_distance TELEPORT_CLEARANCE = 1024;
const world_distance ITEM_DROP_DISTANCE = 256;
const int ITEM_DROP_TRIES = 5;

// Transfer modes of the body (the renderer's numbers).
const int16 _xfer_invisibility = 2;
const int16 _xfer_subtle_invisibility = 3;
const int16 _xfer_invincibility = 7;
const int16 _xfer_fold_in = 13;
const int16 _xfer_fold_out = 14;
const int16 TELEPORTING_TRANSFER_PERIOD = 16;
// In its last ten seconds a powerup flickers off on these fifths of a
// second.
const int16 LAST_FLICKER_TICK = 300;
// Each number stands for five ticks of the remaining time: 2 covers ticks 10 to 14 and 46 covers
// 230 to 234. The gaps shrink from nine to two towards the end, so the flicker quickens as the
// powerup runs out.
const int16 flicker_fifths[] = {2, 4, 7, 11, 16, 22, 29, 37, 46};

// A body's object is solid: other bodies run into it.
const uint16 _object_is_solid = 0x0010;

// The fixed shapes of a player burning to death (collection 4).
const shape_ref FLAMING_DYING_SHAPE = 0x408;
const shape_ref FLAMING_DEAD_SHAPE = 0x407;

const int16 FIRING_LEVELS = 3;

inline int16 player_count() { return dynamic_world->player_count; }
inline int16 game_type() { return dynamic_world->game_information.game_type; }
inline int16 game_options() { return dynamic_world->game_information.game_options; }

// Callers do their sums in 32 bits and narrow them here, so 40000 becomes 32767 and doesn't wrap
// to a negative number.
inline int16 clamp16(int32 value)
{
  return int16(std::max<int32>(INT16_MIN, std::min<int32>(INT16_MAX, value)));
}

// Packs the frame into bits 0 to 7, the collection into bits 8 to 12 and the color table into bits
// 13 to 15. Frame 24 of collection 6 with color table 2 gives 0x4618. Larger values are cut to
// their field and do not spill into the next one.
inline shape_ref build_shape(int16 collection, int16 color_table, int16 frame)
{
  return shape_ref((frame & 0xFF) | ((collection & 0x1F) << 8) | ((color_table & 7) << 13));
}

inline monster_data* body_of(const player_data* player) { return get_monster_data(player->monster_index); }
inline object_data* body_object_of(const player_data* player) { return get_object_data(player->object_index); }

inline bool polygon_exists(int16 polygon_index)
{
  return polygon_index >= 0 && polygon_index < dynamic_world->polygon_count;
}

// The display follows one player, so a change to somebody else's oxygen needs no redraw.
void mark_oxygen_changed(int16 player_index)
{
  if (player_index == current_player_index)
    services().flag_oxygen_redraw();
}

// ---- Input ----

// The player's flags for this tick, after a departed machine, teleporting
// and terminals have had their say.
uint32 screened_flags(int16 player_index, player_data* player, uint32 flags, bool predictive)
{
  // The departure is announced and marked once, in a real tick. A predictive pass only blanks the
  // flags, because it must leave no lasting effects behind. Once netdead is set, later input from
  // that player is ignored whatever it holds.
  if (flags == NET_DEAD_ACTION_FLAG || player->netdead) {
    if (!predictive && !player->netdead) {
      // A player who is already dead leaves without the explosion.
      if (!PLAYER_IS_DEAD(player))
        detonate_projectile(player->location, player->camera_polygon_index, DISCONNECTION_PROJECTILE_TYPE, NONE,
                            NONE, DISCONNECTION_DAMAGE_SCALE);
      screen_message("%.32s has become disconnected", player->name);
      player->netdead = true;
    }
    flags = 0;
  }
  if (PLAYER_IS_TELEPORTING(player))
    flags = 0;
  // The terminal gets the keys before they are cleared, so they work its pages and don't move the
  // player. For a player who is teleporting they are already zero by now.
  if (services().player_at_terminal(player_index)) {
    if (!predictive) {
      services().terminal_handle_keys(player_index, flags);
      services().count_down_terminal_phase(player_index);
    }
    flags = 0;
  }

  // Liquid is judged by the physics flags left from the last movement step, as this tick's step
  // has not run yet.
  const bool swimming = (player->variables.flags & _head_below_media) && player_settings.CanSwim;
  const bool may_not_run =
      (game_type() == _game_type_target_player &&
       player_index == dynamic_world->game_rule_state[GAME_RULE_TARGET_PLAYER]) ||
      ((game_type() == _game_type_team_flags || game_type() == _game_type_team_ball) &&
       carried_ball_color(player_index) != NONE);
  // A swimmer keeps the run bit despite the ban, because the next step turns it into swimming
  // upward. Clearing it here would leave a ball carrier unable to rise in liquid.
  if (may_not_run && !swimming)
    flags &= ~_af_run_swim;
  if (swimming && (flags & _af_run_swim))
    flags = (flags & ~_af_run_swim) | _af_swim_upward;
  return flags;
}

// ---- Timers and oxygen ----

void update_powerup_timers(int16 player_index, player_data* player)
{
  if (player->invisibility_duration > 0)
    --player->invisibility_duration;
  if (player->invincibility_duration > 0)
    --player->invincibility_duration;
  if (player->infravision_duration > 0)
    --player->infravision_duration;

  // The delay is lowered before it is tested, so the message for zero comes on the very tick
  // revival becomes possible. With thirty ticks a second the countdown shows 3, 2 and 1 at 90, 60
  // and 30 ticks. Zero has to be tested first, since it would also pass the remainder test.
  if (player->reincarnation_delay > 0) {
    --player->reincarnation_delay;
    const bool penalized = (game_options() & (_dying_is_penalized | _suicide_is_penalized)) != 0;
    if (penalized && player_index == local_player_index) {
      if (player->reincarnation_delay == 0)
        screen_message("You may rise to fight again");
      else if (player->reincarnation_delay < 4 * WORLD_TICK_RATE &&
               player->reincarnation_delay % WORLD_TICK_RATE == 0)
        screen_message("%d...", player->reincarnation_delay / WORLD_TICK_RATE);
    }
  }

  // The view is narrowed only on the tick the timer reaches zero. revive_player clears the timer
  // directly, skipping this step, and so restores the view itself.
  if (player->extravision_duration > 0) {
    --player->extravision_duration;
    if (player->extravision_duration == 0 && player_index == current_player_index)
      services().set_fov_target_extra(false);
  }
}

void update_oxygen(int16 player_index, player_data* player, uint32 flags)
{
  const bool losing_air =
      (static_world->environment_flags & _environment_vacuum) || (player->variables.flags & _head_below_media);
  // The negation is done in 32 bits: a depletion of -32768 would become 32768, which clamp16
  // brings down to 32767. The field is shared, so it holds the change of whichever player was
  // updated last.
  player_settings.OxygenChange =
      losing_air ? clamp16(-int32(player_settings.OxygenDepletion)) : player_settings.OxygenReplenishment;
  const int32 change = player_settings.OxygenChange;

  if (losing_air) {
    // Empty oxygen ends the work here, so suffocation strikes on the tick the supply runs out and
    // not again on each tick after it.
    if (player->suit_oxygen <= 0)
      return;
    const int32 oxygen = player->suit_oxygen;
    if (oxygen % BREATHING_PERIOD == 0)
      services().play_sound(services().breathing_sound(), nullptr, NONE, FIXED_ONE);
    if (oxygen + OXYGEN_WARNING_OFFSET < OXYGEN_WARNING_LIMIT &&
        (oxygen + OXYGEN_WARNING_OFFSET) % OXYGEN_WARNING_PERIOD == 0)
      services().play_sound(services().oxygen_warning_sound(), nullptr, NONE, FIXED_ONE);

    int32 losses = 1;
    const bool triggers = (flags & (_af_trigger | _af_second_trigger)) != 0;
    // On the two hardest settings handled here, effort costs extra air. At 3, firing doubles the
    // loss; at 4, running and firing each add one share. With a change of -1, a player who does
    // both at 4 goes from 100 to 97 in one tick.
    switch (dynamic_world->game_information.difficulty_level) {
      case 3:
        losses += triggers ? 1 : 0;
        break;
      case 4:
        losses += ((flags & _af_run_swim) ? 1 : 0) + (triggers ? 1 : 0);
        break;
      default:
        break;
    }
    player->suit_oxygen = clamp16(oxygen + losses * change);
    mark_oxygen_changed(player_index);

    if (player->suit_oxygen <= 0) {
      damage_definition suffocation = damage_definition();
      suffocation.type = _damage_suffocation;
      suffocation.flags = 0;
      // One more than the energy left, since player_take_damage kills only below zero: a player
      // with 40 energy gets a base of 41. The clamp guards the addition at the top of the 16-bit
      // range.
      suffocation.base = clamp16(int32(player->suit_energy) + 1);
      suffocation.random = 0;
      suffocation.scale = FIXED_ONE;
      player_take_damage(player->monster_index, NONE, NONE, suffocation, NONE);
    }
  } else if (player->suit_oxygen < PLAYER_MAXIMUM_OXYGEN) {
    // Adding in 32 bits and then taking the smaller value stops a large replenishment from
    // overflowing or passing the maximum.
    player->suit_oxygen = clamp16(std::min<int32>(int32(player->suit_oxygen) + change, PLAYER_MAXIMUM_OXYGEN));
    mark_oxygen_changed(player_index);
  }
}

void update_microphone(int16 player_index, uint32 flags)
{
  int16& speaking = dynamic_world->speaking_player_index;
  if (flags & _af_microphone) {
    // One player speaks at a time. Players are updated in index order, so if two press on the same
    // tick the lower index gets the microphone, and the other must wait until it is free.
    if (speaking == NONE) {
      speaking = player_index;
      if (player_index == local_player_index)
        services().set_microphone_indicator(true);
    }
  } else if (speaking == player_index) {
    // Only the speaker's own release frees the microphone; other players not pressing the key
    // change nothing.
    speaking = NONE;
    if (player_index == local_player_index)
      services().set_microphone_indicator(false);
  }
}

// ---- Revival ----

void revive_player(int16 player_index)
{
  player_data* player = player_data_at(size_t(player_index));
  monster_data* monster = body_of(player);

  object_location location = object_location();
  const int16 team = start_team_for_game(player->team);
  // A start of the player's team is tried first, then any start. For a player without a team the
  // first call has already asked for any start, so it isn't repeated.
  if (choose_player_start(player_count(), team, &location) == NONE &&
      (team == NONE || choose_player_start(player_count(), NONE, &location) == NONE)) {
    // A map without starts: the body rises where it fell.
    const object_data* fallen = body_object_of(player);
    location.location = fallen->location;
    location.location.z = 0;
    location.polygon_index = fallen->polygon;
  }

  monster->action = _monster_is_moving;
  // Remembered because the monster's object index is about to be replaced while the old body still
  // has to be dealt with. The monster itself is kept and only gets a new object.
  const int16 old_object_index = monster->object_index;
  // The torso goes first, whatever happens to the body. That also frees a slot, which counts in
  // the test below.
  remove_parasitic_object(old_object_index);
  // The new body needs two slots; with the objects full but for the torso's,
  // the old body goes rather than staying as a corpse.
  if (free_object_slot_count() < 2)
    remove_object(old_object_index);
  else
    turn_object_into_garbage(old_object_index);

  const int16 object_index = new_object_at_location(location, 0);
  vassert(object_index!=NONE);
  object_data* object = get_object_data(object_index);
  SET_OBJECT_OWNER(object, _object_is_monster);
  object->flags |= _object_is_solid;
  // The permutation links the object back to its monster, as the monster's object index links the
  // other way.
  object->permutation = player->monster_index;
  attach_parasitic_object(object_index, 0, location.yaw);
  // The monster and the player both hold the body's index. They must agree, because some code here
  // reaches the body through one and some through the other.
  monster->object_index = player->object_index = object_index;

  initialize_player_physics_variables(player_index);

  player->control_panel_side_index = NONE;
  player->suit_oxygen = PLAYER_MAXIMUM_OXYGEN;
  player->suit_energy = REVIVED_ENERGY;
  // The dead flag has to be cleared before update_player_shapes runs below, since that function
  // leaves a dead player's body alone and the new object would keep its placeholder shape 0.
  player->flags &= uint16(~(_player_pulled_by_interlevel_teleport | _player_is_teleporting |
                            _player_is_totally_dead | _player_is_dead));
  player->weapon_intensity_decay = 0;
  player->invisibility_duration = player->invincibility_duration = 0;
  player->infravision_duration = player->extravision_duration = 0;

  give_initial_items(player_index);
  // Gives the new body its real legs and torso at once, without moving the animation on; the
  // regular tick does that.
  update_player_shapes(player_index, false);
  apply_level_stripping(player_index);

  if (player_index == current_player_index) {
    services().update_hud(-1);
    services().chase_cam_request_reset();
    services().restore_default_fov();
  }
  // The script is told last, when the player is complete again, and sees the final energy, items
  // and body.
  services().script_hook_player_revived(player_index);
}

// ---- Teleporting ----

// At the middle of a teleport: to another level, or to a polygon of this
// one.
void make_teleport_move(int16 player_index, player_data* player)
{
  const int16 destination = player->teleporting_destination;
  // Levels are stored as the bitwise complement to keep them apart from polygon indexes: -1 means
  // level 0 and -4 means level 3. Complementing again recovers the number, and level 0 can still
  // be told from polygon 0.
  if (destination < 0) {
    const int16 level = int16(~destination);
    if (level == EPILOGUE_LEVEL_NUMBER) {
      // The game is won: the game flow turns this into the epilogue.
      services().request_game_state(_showing_epilogue);
    } else {
      services().request_game_state(_change_level);
      services().set_change_level_destination(level);
    }
    return;
  }
  // A destination from the map (a teleporter's permutation, a terminal)
  // that names no polygon goes nowhere.
  if (destination == NO_TELEPORTATION_DESTINATION || !polygon_exists(destination))
    return;

  const polygon_data* polygon = polygon_data_at(destination);
  world_coord3d location = {polygon->center.x, polygon->center.y, polygon->floor_height};
  damage_definition clearing = damage_definition();
  clearing.type = _damage_teleporter;
  // The landing place is cleared before the player is moved there, so that the arriving player
  // isn't yet standing in the blast.
  damage_monsters_in_radius(NONE, NONE, location, destination, TELEPORT_CLEARANCE, clearing, NONE);
  translate_object(player->object_index, location, destination);
  initialize_player_physics_variables(player_index);
  if (player_index == current_player_index)
    services().chase_cam_request_reset();
}

void finish_teleport_fold(int16 player_index, player_data* player)
{
  if (player_index == current_player_index)
    services().begin_fold_effect(false);
  sound_at_object(player->object_index, services().teleport_in_sound());
  // Without this the old destination would look like a new request to update_teleport once the
  // phase ends, and another teleport would start by itself.
  player->teleporting_destination = NO_TELEPORTATION_DESTINATION;
}

void start_teleport(int16 player_index, player_data* player, const polygon_data* polygon)
{
  player->flags |= _player_is_teleporting;
  body_of(player)->action = _monster_is_teleporting;
  player->teleporting_phase = 0;
  player->delay_before_teleport = 0;
  // A destination that is already set wins over the polygon. An automatic exit's permutation is a
  // level, so it is complemented: level 5 becomes -6, which make_teleport_move reads as a change
  // of level.
  if (player->teleporting_destination == NO_TELEPORTATION_DESTINATION)
    player->teleporting_destination =
        polygon->type == _polygon_is_automatic_exit ? int16(~polygon->permutation) : polygon->permutation;

  // Within a level only the traveller is affected, so the fold effect is shown only if that player
  // is the one being viewed.
  if (player->teleporting_destination >= 0) {
    sound_at_object(player->object_index, services().teleport_out_sound());
    if (player_index == current_player_index)
      services().begin_fold_effect(true);
    return;
  }
  // Everybody goes to the other level.
  services().begin_fold_effect(true);
  if (current_player)
    sound_at_object(current_player->object_index, services().teleport_out_sound());
  // The others are pulled along on their own phase counter. They fold in step but make no move
  // themselves; the teleporting player's midpoint requests the new level for all.
  for (int16 i = 0; i < player_count(); ++i) {
    if (i == player_index)
      continue;
    player_data* other = player_data_at(size_t(i));
    other->interlevel_teleport_phase = 0;
    other->flags |= _player_pulled_by_interlevel_teleport;
    body_of(other)->action = _monster_is_teleporting;
  }
}

void update_teleport(int16 player_index, player_data* player)
{
  // Being pulled comes before a teleport of the player's own, whose phase then stands still. The
  // end of the pull clears both flags, so the interrupted teleport doesn't resume.
  if (PLAYER_IS_PULLED_ALONG(player)) {
    ++player->interlevel_teleport_phase;
    if (player->interlevel_teleport_phase == TELEPORTING_MIDPOINT + 1) {
      finish_teleport_fold(player_index, player);
    } else if (player->interlevel_teleport_phase == TELEPORTING_DURATION) {
      body_of(player)->action = _monster_is_moving;
      player->flags &= uint16(~(_player_pulled_by_interlevel_teleport | _player_is_teleporting));
    }
    return;
  }

  if (PLAYER_IS_TELEPORTING(player)) {
    ++player->teleporting_phase;
    // The move comes at the midpoint and the fold back in starts one tick later, so the player is
    // seen unfolding at the new place.
    if (player->teleporting_phase == TELEPORTING_MIDPOINT) {
      make_teleport_move(player_index, player);
    } else if (player->teleporting_phase == TELEPORTING_MIDPOINT + 1) {
      finish_teleport_fold(player_index, player);
    } else if (player->teleporting_phase == TELEPORTING_DURATION) {
      body_of(player)->action = _monster_is_moving;
      player->flags &= uint16(~_player_is_teleporting);
    }
    return;
  }

  const object_data* object = body_object_of(player);
  const polygon_data* polygon = polygon_data_at(object->polygon);
  bool counting = true;
  // A destination set beforehand counts down wherever the player is. Otherwise the player must
  // rest on a teleporter, or on an automatic exit once the level is no longer unfinished.
  if (player->teleporting_destination == NO_TELEPORTATION_DESTINATION) {
    const physics_variables& v = player->variables;
    const bool teleporter = polygon->type == _polygon_is_teleporter ||
                            (polygon->type == _polygon_is_automatic_exit && level_completion_state() != _level_unfinished);
    // Neither position nor facing may have changed since the last step, and the body must be on
    // the floor: turning on the spot, or passing above in the air, doesn't count.
    const bool at_rest = v.position.x == v.last_position.x && v.position.y == v.last_position.y &&
                         v.position.z == v.last_position.z && v.direction == v.last_direction &&
                         object->location.z == polygon->floor_height;
    counting = teleporter && at_rest;
  }
  if (!counting)
    return;
  // The teleport starts when the delay falls below zero, so a delay of 0 starts it on this tick
  // and a delay of 30 on the thirty-first tick of counting.
  player->delay_before_teleport = int16(player->delay_before_teleport - 1);
  if (player->delay_before_teleport < 0)
    start_teleport(player_index, player, polygon);
}

// ---- Liquids ----

void play_liquid_sound(const player_data* player, int16 media_index, int16 kind)
{
  sound_at_object(player->object_index, get_media_sound(media_index, kind));
}

void update_liquid_effects(int16 player_index, player_data* player)
{
  const object_data* object = body_object_of(player);
  const int16 media_index = polygon_data_at(object->polygon)->media_index;
  const media_data* media = media_index == NONE ? nullptr : media_data_at(size_t(uint16(media_index)));
  // Comparing these flags with the old ones finds the moments of entering and leaving, so those
  // sounds play once and not on every tick in the liquid.
  const uint16 flags = player->variables.flags;
  const uint16 old_flags = player->variables.old_flags;
  const bool head_under = (flags & _head_below_media) != 0;
  const bool feet_under = (flags & _feet_below_media) != 0;

  // Done before the early return, so that leaving liquid for a polygon without any still takes the
  // fade off.
  if (player_index == current_player_index)
    services().set_liquid_fade_effect(head_under && media ? get_media_submerged_fade_effect(media_index) : NONE);
  if (!media)
    return;

  if (feet_under) {
    // With only the feet under, the current stops pushing at half the speed it would give a
    // submerged player.
    const int32 current = head_under ? media->current_magnitude : media->current_magnitude >> 1;
    // Only the low 22 bits of the sum count, which 32-bit arithmetic would
    // give too.
    const int64 vx = std::llabs(int64(player->variables.external_velocity.x));
    const int64 vy = std::llabs(int64(player->variables.external_velocity.y));
    // The length is estimated as the larger part plus half the smaller, which needs no square
    // root. Velocities of 6400 and 3200 give 6400 + 1600 = 8000, and shifting right by six makes a
    // speed of 125.
    const int32 speed = int32(((std::max(vx, vy) + (std::min(vx, vy) >> 1)) & 0x3FFFFF) >> 6);
    // The push stops once the player drifts as fast as the current, so the speed doesn't build up
    // without end. A corpse isn't pushed.
    if (!PLAYER_IS_DEAD(player) && speed < current)
      accelerate_player(player->monster_index, 0, NORMALIZE_ANGLE(media->current_direction + HALF_CIRCLE),
                        world_distance(media->current_magnitude >> 2));

    // Wading costs a quarter of the full damage. A null result means there is no damage to deal on
    // this tick.
    if (const damage_definition* damage = get_media_damage(media_index, head_under ? FIXED_ONE : FIXED_ONE / 4))
      player_take_damage(player->monster_index, NONE, NONE, *damage, NONE);

    // A player who goes under in a single step gets the head sound alone, without the feet sound
    // as well.
    if (!(old_flags & _feet_below_media) && !head_under)
      play_liquid_sound(player, media_index, _media_sound_feet_entering);
    if (head_under && !(old_flags & _head_below_media))
      play_liquid_sound(player, media_index, _media_sound_head_entering);
    if (!head_under && (old_flags & _head_below_media))
      play_liquid_sound(player, media_index, _media_sound_head_leaving);
  } else if (old_flags & _feet_below_media) {
    play_liquid_sound(player, media_index, _media_sound_feet_leaving);
  }

  if ((flags & _step_completed) && feet_under && !head_under)
    play_liquid_sound(player, media_index, _media_sound_splashing);
}

// ---- The end of a death ----

void drop_item_unit(const object_data* body, int16 item_type)
{
  const int16 kind = item_type_kind(item_type);
  bool drop;
  // When the dead keep their items, only units of kind _item are dropped, and only with more than
  // one player. Otherwise everything is dropped except about half the ammunition. The random
  // number is drawn for ammunition alone, so changing the order of these tests would shift the
  // draws that follow.
  if (game_options() & _dead_players_keep_items)
    drop = kind == _item && player_count() > 1;
  else
    drop = kind != _ammunition || (next_global_random() & 1) == 0;

  // Up to five random points are tried, since a point may lie in no polygon and the item may not
  // be created. A unit that isn't to be dropped skips the loop and goes straight to the removal
  // below.
  for (int attempt = 0; drop && attempt < ITEM_DROP_TRIES; ++attempt) {
    world_coord3d point;
    int16 polygon_index = NONE;
    random_point_near(body->location, body->polygon, ITEM_DROP_DISTANCE, point, polygon_index);
    if (polygon_index == NONE)
      continue;
    object_location location = object_location();
    location.location = point;
    location.location.z = 0; // on the floor
    location.polygon_index = polygon_index;
    if (new_item(location, item_type) != NONE)
      return;
  }
  // Placement may bring it back elsewhere.
  object_was_removed(_object_is_item, item_type);
}

// Lowers the count of balls in play as well, which a ball that is merely dropped must not do.
void remove_ball_from_game(player_data* player, int16 ball_item)
{
  player->items[ball_item] = NONE;
  int16& count = dynamic_world->current_item_count[ball_item];
  count = int16(count - 1);
}

void drop_the_ball(int16 player_index, player_data* player, const object_data* body)
{
  const int16 color = carried_ball_color(player_index);
  if (color == NONE)
    return;
  const int16 ball_item = int16(BALL_ITEM_BASE + color);
  const bool team_game = game_type() == _game_type_team_flags || game_type() == _game_type_team_ball;
  const int16 supporting = player->supporting_polygon_index;
  const polygon_data* ground = polygon_exists(supporting) ? polygon_data_at(supporting) : nullptr;
  // The ball leaves the game if its carrier dies on a hill in a hill game, or on another team's
  // base. Anywhere else it is thrown from the body as a projectile and stays in play. The ground
  // is null when there is no supporting polygon, and then the ball is thrown.
  if (team_game && ground && dynamic_world->game_information.kill_limit == HILL_KILL_LIMIT &&
      ground->type == _polygon_is_hill) {
    remove_ball_from_game(player, ball_item);
  } else if (team_game && ground && ground->type == _polygon_is_base && ground->permutation != player->team) {
    remove_ball_from_game(player, ball_item);
  } else {
    new_ball_projectile(body->location, body->polygon, player->monster_index, 0, ball_item);
    player->items[ball_item] = NONE;
  }
}

// Runs once, when the death animation has played through: the body becomes a corpse, and the items
// are dropped or removed.
void finish_death(int16 player_index, player_data* player)
{
  player->flags |= _player_is_totally_dead;
  set_player_death_shapes(player_index, false);

  // The starting equipment is taken away before the dropping begins, so dying repeatedly doesn't
  // fill the level with it. A player with five magazines and three in the table has two left to
  // drop.
  for (const player_initial_item& initial : player_initial_items) {
    int16& count = player->items[initial.item_type];
    if (count > 0)
      count = int16(count - 1);
  }

  const object_data* body = body_object_of(player);
  drop_the_ball(player_index, player, body);
  for (int16 item_type = 0; item_type < NUMBER_OF_ITEMS; ++item_type) {
    // Balls were dealt with by drop_the_ball and must not be dropped a second time as ordinary
    // items.
    if (item_type >= BALL_ITEM_BASE && item_type <= _item_green_ball)
      continue;
    // A count of NONE is negative, so an item the player never had makes no turns here.
    for (int16 unit = player->items[item_type]; unit > 0; --unit)
      drop_item_unit(body, item_type);
    player->items[item_type] = NONE;
  }
  // One call with NONE at the end covers the whole inventory, in place of one for each item.
  inventory_changed_by_item(player_index, NONE);
}

// ---- Body shapes ----

void body_transfer_mode(const player_data* player, int16& mode, int16& period)
{
  // Folding comes before any powerup look. The body folds out up to the midpoint, where the player
  // is moved, and folds in from there on.
  if (PLAYER_IS_PULLED_ALONG(player) || PLAYER_IS_TELEPORTING(player)) {
    const int16 phase = PLAYER_IS_PULLED_ALONG(player) ? player->interlevel_teleport_phase : player->teleporting_phase;
    mode = phase < TELEPORTING_MIDPOINT ? _xfer_fold_out : _xfer_fold_in;
    period = TELEPORTING_TRANSFER_PERIOD;
    return;
  }
  const int16 invisibility_mode = player->invisibility_duration > player_powerup_durations.InvisibilityDuration
                                      ? _xfer_subtle_invisibility
                                      : _xfer_invisibility;
  int16 timer = 0;
  mode = NONE;
  // Invincibility hides invisibility when both are running, and its timer is then the one that
  // decides the flicker.
  if (player->invincibility_duration > 0) {
    timer = player->invincibility_duration;
    mode = _xfer_invincibility;
  } else if (player->invisibility_duration > 0) {
    timer = player->invisibility_duration;
    mode = invisibility_mode;
  }
  period = 1;
  // At 12 ticks left, 12 / 5 is 2, which is in the list, so the look is off for that tick. If both
  // powerups are running, the invisible look shows through in those moments; with one, the body
  // looks normal.
  if (timer >= 1 && timer < LAST_FLICKER_TICK &&
      std::find(std::begin(flicker_fifths), std::end(flicker_fifths), int16(timer / 5)) != std::end(flicker_fifths))
    mode = (player->invincibility_duration == 0 || player->invisibility_duration == 0) ? NONE : invisibility_mode;
}

void set_body_part(int16 object_index, shape_ref shape, int16 mode, int16 period)
{
  object_data* object = get_object_data(object_index);
  // The phase restarts only when the mode really changes. This runs on every tick, so resetting it
  // each time would hold the effect at its first step.
  if (object->transfer_mode != mode) {
    object->transfer_mode = mode;
    object->transfer_period = period;
    object->transfer_phase = 0;
  }
  if (object->shape != shape)
    set_object_shape_and_transfer_mode(object_index, shape, NONE);
}

} // namespace

// ---- The tick ----

void update_players(ActionQueues* queues, bool predictive)
{
  // A predictive pass runs input and movement only, so timers, weapons, damage and this counter
  // advance just once per real tick.
  if (!predictive) {
    if (local_player_index != NONE && services().player_at_terminal(local_player_index))
      local_player_ticks_since_terminal = 0;
    else if (local_player_ticks_since_terminal < INT32_MAX)
      ++local_player_ticks_since_terminal;
  }

  for (int16 player_index = 0; player_index < player_count(); ++player_index) {
    player_data* player = player_data_at(size_t(player_index));
    // Flags are taken from the queue in both kinds of pass, one set for each player, so the queue
    // handed in must belong to the kind of pass being run.
    const uint32 flags = screened_flags(player_index, player, queues->dequeue(player_index), predictive);
    update_player_physics(player_index, flags, predictive);
    if (predictive)
      continue;

    update_powerup_timers(player_index, player);
    // Comes before the test for death below, so a player who suffocates on this tick no longer
    // picks up items or fires.
    update_oxygen(player_index, player, flags);
    update_microphone(player_index, flags);

    if (!PLAYER_IS_DEAD(player)) {
      swipe_nearby_items(player_index);
      update_player_weapons(player_index, flags);
      update_action_key(player_index, (flags & _af_action) != 0);
      // The bit flips the map, so it must be set for a single tick; two ticks in a row would open
      // the map and close it again.
      if (flags & _af_auto_map)
        player->flags ^= _player_shows_overhead_map;
      if (player->supporting_polygon_index != NONE)
        apply_polygon_damage(player->supporting_polygon_index, player->monster_index);
    } else {
      player->flags &= uint16(~_player_shows_overhead_map);
      // The body must have finished dying. With several players it must also have come to rest,
      // while a lone player can go back to the saved game at once.
      if (PLAYER_IS_TOTALLY_DEAD(player) && (flags & _af_action) &&
          (player->variables.action == _player_stationary || player_count() == 1)) {
        if (player->reincarnation_delay == 0) {
          if (player_count() == 1)
            services().request_game_state(_revert_game);
          else
            revive_player(player_index);
        } else if (player_index == local_player_index && player->reincarnation_delay / WORLD_TICK_RATE > 3) {
          screen_message("%d penalty seconds remain", player->reincarnation_delay / WORLD_TICK_RATE);
        }
      }
      // Weapons and the action key are still updated for the dead, but with nothing pressed, so
      // whatever was held counts as released.
      update_player_weapons(player_index, 0);
      update_action_key(player_index, false);
    }

    update_teleport(player_index, player);
    update_liquid_effects(player_index, player);
    // Comes last so that the shapes show this tick's action, teleport phase and weapon pose. This
    // call can also end a death through finish_death.
    update_player_shapes(player_index, true);
  }
}

// ---- Damage and death ----

void player_take_damage(int16 monster_index, int16 aggressor_index, int16 aggressor_type,
                        const damage_definition& damage, int16 projectile_index)
{
  (void)aggressor_type;
  const int16 player_index = player_of_monster(monster_index);
  player_data* player = player_data_at(size_t(player_index));
  const int16 amount = damage_amount(damage);

  int16 type = damage.type;
  // The change of type happens before the response is looked up, so an absorbed hit gets the sound
  // and fade of _damage_absorbed and skips all the bookkeeping of damage.
  if (player->invincibility_duration > 0 && type != player_settings.Vulnerability)
    type = _damage_absorbed;

  const damage_response_definition* response = nullptr;
  for (const damage_response_definition& candidate : damage_response_definitions) {
    if (candidate.type == type) {
      response = &candidate;
      break;
    }
  }
  // An unknown type only brings a warning. The response stays null, so the uses below test it, and
  // the hit still costs energy.
  vwarn(response, format_into_buffer(shared_text_buffer, "can't react to damage type #%d", type));

  if (type != _damage_absorbed) {
    int16 aggressor_player_index = NONE;
    // Nobody is credited with a hit on the dead.
    if (aggressor_index != NONE && !PLAYER_IS_DEAD(player)) {
      const monster_data* aggressor = get_monster_data(aggressor_index);
      if (MONSTER_IS_PLAYER(aggressor)) {
        aggressor_player_index = player_of_monster(aggressor_index);
        player_data* attacker = player_data_at(size_t(aggressor_player_index));
        // The victim keeps one slot per attacker, while the attacker keeps a single total. Damage
        // to oneself counts as friendly fire too, since attacker and victim then share a team.
        player->damage_taken[aggressor_player_index].damage += amount;
        attacker->total_damage_given.damage += amount;
        team_damage_taken[player->team].damage += amount;
        team_damage_given[attacker->team].damage += amount;
        if (player->team == attacker->team)
          team_friendly_fire[player->team].damage += amount;
      } else {
        player->monster_damage_taken.damage += amount;
        team_monster_damage_taken[player->team].damage += amount;
      }
    }

    if (type == _damage_oxygen_drain) {
      // The upper limit matters when a negative amount refills the oxygen: 30000 plus 5000 would
      // not fit 16 bits.
      player->suit_oxygen = int16(std::min<int32>(int32(player->suit_oxygen) - amount, INT16_MAX));
      services().script_hook_player_damaged(player_index, aggressor_player_index, aggressor_index, type, amount,
                                 projectile_index);
      if (player->suit_oxygen < 0)
        player->suit_oxygen = 0;
      mark_oxygen_changed(player_index);
    } else {
      // A heal to the top and then a hit must not wrap around.
      player->suit_energy = clamp16(int32(player->suit_energy) - amount);
      // The script is called between the loss and the test for death, so it sees energy below
      // zero, and the energy in place after the call decides whether the player dies.
      services().script_hook_player_damaged(player_index, aggressor_player_index, aggressor_index, type, amount,
                                 projectile_index);
      // Exactly zero is survived: from 150 energy a hit of 150 leaves the player alive and a hit
      // of 151 kills.
      if (player->suit_energy < 0) {
        // An energy drain can empty the suit but not kill.
        if (type == _damage_energy_drain) {
          player->suit_energy = 0;
        } else {
          // A corpse can still be hit. It isn't killed or counted again, but its energy and oxygen
          // are set back to zero.
          if (!PLAYER_IS_DEAD(player)) {
            const int16 death_sound = response ? response->death_sound : int16(NONE);
            sound_at_object(player->object_index, death_sound);
            int16 action = response ? response->death_action : int16(NONE);
            // A hit of 75 kills softly and one of 76 kills hard, unless the response names its own
            // action, as fire and lava do.
            if (action == NONE)
              action = amount > SOFT_DEATH_LIMIT ? _monster_is_dying_hard : _monster_is_dying_soft;
            // Sets the dead flag, so the ordinary hit sound further down is not played over the
            // death sound.
            kill_player(player_index, aggressor_player_index, action);

            // A death without a player behind it, suffocation and harmful liquids included, goes
            // into the monsters' column.
            if (aggressor_player_index == NONE) {
              ++player->monster_damage_taken.kills;
              ++team_monster_damage_taken[player->team].kills;
            } else if (services().net_game_player_killed(player_index, aggressor_player_index)) {
              player_data* attacker = player_data_at(size_t(aggressor_player_index));
              ++player->damage_taken[aggressor_player_index].kills;
              ++team_damage_taken[player->team].kills;
              // A suicide is entered in the victim's own slot but brings no kill to the player or
              // the team as attackers.
              if (aggressor_player_index != player_index) {
                ++attacker->total_damage_given.kills;
                ++team_damage_given[attacker->team].kills;
              }
              if (attacker->team == player->team)
                ++team_friendly_fire[player->team].kills;
            }
            services().script_hook_player_killed(player_index, aggressor_player_index, action, projectile_index);
          }
          player->suit_oxygen = 0;
          mark_oxygen_changed(player_index);
          player->suit_energy = 0;
        }
      }
    }
  }

  if (response) {
    if (!PLAYER_IS_DEAD(player))
      sound_at_object(player->object_index, response->sound);
    if (player_index == current_player_index) {
      // Only a hit above the threshold gets the stronger fade: fists with a threshold of 40 start
      // fade 5 at 40 points and fade 6 at 41. A threshold of NONE keeps the plain fade for any
      // amount.
      if (response->fade != NONE)
        services().start_world_fade(response->threshold != NONE && amount > response->threshold ? int16(response->fade + 1)
                                                                                       : response->fade);
      if (amount != 0)
        services().flag_energy_redraw();
    }
  }
  // Applies to absorbed hits as well: being struck throws the player out of a terminal even when
  // no energy is lost.
  if (services().player_at_terminal(player_index))
    services().kick_player_from_terminal(player_index);
}

void kill_player(int16 player_index, int16 aggressor_player_index, int16 death_action)
{
  player_data* player = player_data_at(size_t(player_index));
  monster_data* monster = body_of(player);
  object_data* object = body_object_of(player);

  // Charged weapons are discharged before the reset, which would otherwise leave no charge to let
  // go.
  discharge_charged_weapons(player_index);
  reset_player_weapons(player_index);

  SET_OBJECT_OWNER(object, _object_is_normal);
  // The action has to be stored before set_player_death_shapes is called, because that function
  // chooses the shape from it.
  monster->action = death_action;
  monster_died(player->monster_index);

  set_player_death_shapes(player_index, true);
  // The death shapes show a whole body on the legs' object, so the torso is hidden. It stays
  // attached until revive_player removes it.
  SET_OBJECT_INVISIBILITY(get_object_data(object->parasitic_object), true);

  player->reincarnation_delay = REINCARNATION_DELAY;
  player->flags |= _player_is_dead;
  if (game_options() & _dying_is_penalized)
    player->reincarnation_delay = DYING_PENALTY_DELAY;
  // Added to whichever delay was set above, so a suicide costs 30 + 450 ticks when dying itself
  // isn't penalized.
  if (aggressor_player_index == player_index && (game_options() & _suicide_is_penalized))
    player->reincarnation_delay = int16(player->reincarnation_delay + SUICIDE_PENALTY);
}

// Called twice for a death: with dying set when the player falls, and without it when finish_death
// leaves the corpse. Both calls read the monster's action, so it must not change in between or the
// corpse wouldn't match the fall.
void set_player_death_shapes(int16 player_index, bool dying)
{
  player_data* player = player_data_at(size_t(player_index));
  const monster_data* monster = body_of(player);
  shape_ref shape;
  if (monster->action == _monster_is_dying_flaming) {
    shape = dying ? FLAMING_DYING_SHAPE : FLAMING_DEAD_SHAPE;
  } else {
    // Any action other than flaming or hard gets the soft shapes, so an action added to the damage
    // table would look soft too.
    const bool hard = monster->action == _monster_is_dying_hard;
    const int16 frame = dying ? (hard ? player_shapes.dying_hard : player_shapes.dying_soft)
                              : (hard ? player_shapes.dead_hard : player_shapes.dead_soft);
    shape = build_shape(player_shapes.collection, player->team, frame);
  }
  if (dying)
    set_object_shape_and_transfer_mode(player->object_index, shape, NONE);
  else
    randomize_object_sequence(player->object_index, shape);
}

void update_player_shapes(int16 player_index, bool animate)
{
  player_data* player = player_data_at(size_t(player_index));
  object_data* legs = body_object_of(player);

  // A dead player's body keeps the shapes given by set_player_death_shapes; setting legs and torso
  // here would undo them on the next tick.
  if (!PLAYER_IS_DEAD(player)) {
    int16 mode, period;
    body_transfer_mode(player, mode, period);

    int16 pose = 0, level = 0;
    player_weapon_pose(player_index, &pose, &level);
    vassert_msg(pose >= 0 && pose < PLAYER_TORSO_SHAPE_COUNT,
                format_into_buffer(shared_text_buffer, "Pseudo Weapon Type out of range: %d", pose));
    // The choice below treats any level other than 0 and 1 as firing, so this check is what
    // catches a level out of range.
    vassert(level >= 0 && level < FIRING_LEVELS);
    vassert(player->variables.action>=0 && player->variables.action<NUMBER_OF_PLAYER_ACTIONS);
    const int16* torsos = level == 0 ? player_shapes.torsos
                          : level == 1 ? player_shapes.charging_torsos
                                       : player_shapes.firing_torsos;
    // The legs wear the team's color and the torso the player's own, which is why the color tables
    // differ while the collection is the same.
    const shape_ref legs_shape =
        build_shape(player_shapes.collection, player->team, player_shapes.legs[player->variables.action]);
    const shape_ref torso_shape = build_shape(player_shapes.collection, player->color, torsos[pose]);
    const int16 torso_index = legs->parasitic_object;
    set_body_part(player->object_index, legs_shape, mode, period);
    // Both parts get the same mode and period, so the body folds or flickers as one.
    set_body_part(torso_index, torso_shape, mode, period);
  }

  if (!animate)
    return;
  const bool teleporting = PLAYER_IS_TELEPORTING(player);
  // Legs stand still in the air unless the player is teleporting, and a finished corpse keeps its
  // frame.
  if (!PLAYER_IS_TOTALLY_DEAD(player) && !(player->variables.action == _player_airborne && !teleporting))
    animate_object(player->object_index);

  // The wrap flag tells that the death sequence has run through. It is tested after
  // animate_object, so the corpse appears on the tick the sequence ends. finish_death sets the
  // totally dead flag, which keeps this from happening twice.
  if (PLAYER_IS_DEAD(player) && !teleporting && !PLAYER_IS_TOTALLY_DEAD(player) &&
      (legs->flags & _object_animation_wrapped))
    finish_death(player_index, player);
}
