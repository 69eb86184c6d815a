// The weapons' tick: each trigger of the weapon in hand is a small state
// machine counted in ticks (raised, lowered, charged, fired, recovered,
// reloaded, and for two-fisted weapons the choreography of both hands);
// cycling and changing weapons; picking up weapons and ammunition.
#include "weapons.h"

#include <algorithm>

#include "Logging.h"
#include "csalerts.h"
#include "csstrings.h"
#include "action_flags.h"
#include "inventory_screens.h"
#include "items.h"
#include "map_geometry.h"
#include "map_sounds.h"
#include "monsters.h"
#include "objects.h"
#include "physics.h"
#include "placement.h"
#include "player.h"
#include "projectiles.h"
#include "world_services.h"

namespace {

// An idle trigger's phase only counts down and restarts.
const int16 IDLE_PHASE_COUNT = 1000;
// The charged state lasts a minute.
const int16 CHARGED_PHASE_COUNT = 1800;
// Primary fire held longer than this plays the release sound when let go.
const int16 RELEASE_SOUND_TICKS = 15;
// The explosion of an overloaded charge, and the ball dropped.
const int16 OVERLOAD_PROJECTILE = _projectile_overloaded_fusion_dispersal;
const int16 DROPPED_BALL_PROJECTILE = _projectile_ball;
// Alerted when a weapon other than the fists fires.
const int16 FIRING_ALERT_FLAGS = 5;
// A fist never hits softer than this.
const _fixed MINIMUM_FIST_SCALE = FIXED_ONE / 8;
// The sideways turn of the alternating shots.
const angle FLIP_ANGLE = 32;
// The item kinds' screens the HUD turns to.
const int16 AMMUNITION_SCREEN_ITEM = _item_magnum_magazine;
const int16 WEAPON_SCREEN_ITEM = _item_knife;

// Mask for the hands that are up. Code tests (flags & HANDS) == HANDS for both hands, while a
// plain non-zero test would also accept a single hand.
const uint16 HANDS = _primary_weapon_is_valid | _secondary_weapon_is_valid;

inline player_data* player_at(int16 player_index) { return player_data_at(size_t(player_index)); }

inline uint16 hand_flag(int16 which_trigger)
{
  return which_trigger == _primary_weapon ? _primary_weapon_is_valid : _secondary_weapon_is_valid;
}

// These two classes share the rules for which hand is up and which button it obeys. Lowering one
// hand so that the other can reload belongs to the two-fisted class alone.
inline bool is_two_handed_class(int16 weapon_class)
{
  return weapon_class == _class_melee || weapon_class == _class_two_fisted;
}

// The count of an item held (NONE outside the inventory).
int16 items_held(int16 player_index, int16 item_type)
{
  // A slot emptied by use holds NONE rather than zero, so callers compare with "> 0", "< 1" or ">=
  // 2" and never test for zero alone.
  return item_type >= 0 && item_type < NUMBER_OF_ITEMS ? player_at(player_index)->items[item_type] : int16(NONE);
}

// Rounds loaded, no magazine needed, or a magazine to load.
bool trigger_can_be_readied(int16 player_index, const trigger_data& trigger, const trigger_definition& definition)
{
  // Unlike weapon_has_ammunition, this accepts an empty trigger whose ammunition type is NONE,
  // because such a trigger has no magazine to wait for.
  return trigger.rounds_loaded > 0 || definition.ammunition_type == NONE ||
         items_held(player_index, definition.ammunition_type) > 0;
}

// Rounds and the weapon's flags stay untouched. start_reload refuses any state but idle, so the
// ends of raising, firing and recovering pass through idle before they look at the rounds.
inline void make_idle(trigger_data& trigger)
{
  trigger.state = _weapon_idle;
  trigger.phase = IDLE_PHASE_COUNT;
  trigger.sequence = 0;
}

bool viewed(int16 player_index) { return player_index == current_player_index; }

int16 body_object_of(int16 player_index) { return player_at(player_index)->object_index; }

// The shapes of a sequence of the weapon's collection.
shape_animation_data* weapon_sequence(const weapon_definition& definition, int16 sequence)
{
  if (sequence == NONE)
    return nullptr;
  // The shape's descriptor is packed in 16 bits: the low byte of the sequence below, the low byte
  // of the collection above. Sequence 3 of collection 5 becomes 0x0503.
  return services().sequence_animation_info(uint16((sequence & 0xFF) | ((definition.collection & 0xFF) << 8)));
}

// One tick into the sequence: whether it entered a new frame.  Past the
// last frame the sequence stays there, or loops to the first.
bool advance_sequence(trigger_data& trigger, const weapon_definition& definition, int16 sequence, bool loops)
{
  // A weapon may have no shape for this sequence. The trigger's progress then stays as it is and
  // no new frame is reported, so sounds tied to a frame don't play.
  shape_animation_data* animation = weapon_sequence(definition, sequence);
  if (!animation)
    return false;
  if (animation->ticks_per_frame < 1)
    animation->ticks_per_frame = 1;
  // The trigger's sequence packs the frame in its top 4 bits and the ticks spent in that frame in
  // the low 12. With 3 ticks per frame, 0x2001 goes to 0x2002 and then to 0x3000, and the last
  // step returns true. Frames above 15 would not fit, hence the limit here.
  int32 frame = trigger.sequence >> 12;
  int32 ticks = (trigger.sequence & 0x0FFF) + 1;
  bool new_frame = false;
  if (ticks >= animation->ticks_per_frame) {
    ticks = 0;
    ++frame;
    new_frame = true;
    if (frame >= animation->frames_per_view || frame > 15) {
      if (loops) {
        frame = 0;
      } else {
        // The last frame is entered again with its tick count at zero, but it isn't reported as
        // new, so an animation held at its end gives no repeated signal.
        frame = std::max<int32>(0, std::min<int32>(animation->frames_per_view - 1, 15));
        new_frame = false;
      }
    }
  }
  trigger.sequence = uint16((frame << 12) | (ticks & 0x0FFF));
  return new_frame;
}

void fire_trigger(int16 player_index, int16 which_trigger, bool overload);
void start_reload_or_give_way(int16 player_index, int16 which_trigger);
bool start_reload(int16 player_index, int16 which_trigger);
void load_magazine(int16 player_index, int16 weapon_index, int16 which_trigger);
void after_trigger_cycle(int16 player_index, int16 which_trigger);
void ready_desired_weapon(int16 player_index);
void use_up_current_weapon_item(int16 player_index);
void change_weapon(int16 player_index);

} // namespace

// ---- Queries ----

void play_weapon_sound(int16 player_index, int16 sound_index, _fixed pitch)
{
  if (sound_index == NONE)
    return;
  // The pitch is lent to the player's body object for this one sound and then put back, so that
  // later sounds from the body keep their own pitch.
  object_data* body = get_object_data(body_object_of(player_index));
  const _fixed old_pitch = body->sound_pitch;
  body->sound_pitch = pitch;
  sound_at_object(body_object_of(player_index), sound_index);
  body->sound_pitch = old_pitch;
}

// In an alternate-fire weapon this holds back the primary while the secondary is anywhere from
// charging to recovering. It looks at the weapon in hand, so a caller asking about another weapon
// would get the wrong answer.
bool secondary_trigger_busy(int16 player_index)
{
  const int16 state = get_current_trigger(player_index, _secondary_weapon)->state;
  return state == _weapon_charging || state == _weapon_charged || state == _weapon_firing ||
         state == _weapon_recovering;
}

// An automatic weapon without recovery falls back to idle for a moment between two shots. This
// tells that gap from real rest, so the count of ticks spent firing isn't cut short. The trigger
// must be idle when it is called.
bool firing_continues_in_idle(int16 player_index, int16 which_trigger)
{
  const weapon_definition* definition = get_current_weapon_definition(player_index);
  const weapon_data* weapon = get_current_weapon(player_index);
  vassert(which_trigger == _primary_weapon ||
          (which_trigger == _secondary_weapon && (definition->flags & _weapon_secondary_has_angular_flipping)));
  vassert(weapon->triggers[which_trigger].state == _weapon_idle);
  return (definition->flags & _weapon_is_automatic) && (weapon->flags & _weapon_primary_held) &&
         weapon->triggers[which_trigger].ticks_since_last_shot < 4;
}

// Gives the triggers to handle as a half-open range, first up to but not including end, and which
// of them are pulled. Each of the three outputs may be null. Callers that need just the range pass
// zero action flags. An unknown class yields an empty range.
void triggers_to_update(int16 player_index, int16 weapon_index, uint32 action_flags, int16* first, int16* end,
                        bool* pulled)
{
  const weapon_definition* definition = get_weapon_definition(weapon_index);
  const weapon_data& weapon = get_player_weapon_data(player_index)->weapons[weapon_index];
  const bool primary = (action_flags & _af_trigger) != 0;
  const bool secondary = (action_flags & _af_second_trigger) != 0;
  int16 f = 0, e = 0;
  bool p[NUMBER_OF_TRIGGERS] = {false, false};
  switch (definition->weapon_class) {
  case _class_single_trigger:
    f = 0, e = 1;
    p[0] = primary || secondary;
    break;
  case _class_alternate_fire:
    f = 0, e = 2;
    // The secondary is not held back in the same way here; its charging checks in update_trigger
    // that the other trigger is idle.
    p[0] = primary && !secondary_trigger_busy(player_index);
    p[1] = secondary;
    break;
  case _class_two_triggers:
    f = 0, e = 2;
    p[0] = primary;
    p[1] = secondary;
    break;
  case _class_melee:
  case _class_two_fisted:
    // Both conditions are needed: two weapons may be owned while only one is up, and then the
    // range must cover that one hand.
    if (items_held(player_index, definition->item_type) >= 2 && (weapon.flags & HANDS) == HANDS) {
      f = 0, e = 2;
      p[0] = primary;
      p[1] = secondary;
    } else {
      // A lone hand obeys either button. With only the second hand up, f is 1 and e is 2, so the
      // range holds just the secondary trigger. With no hand flag set, it falls back to the
      // primary.
      f = (weapon.flags & _secondary_weapon_is_valid) ? 1 : 0;
      e = int16(f + 1);
      p[f] = primary || secondary;
    }
    break;
  default:
    break;
  }
  if (first)
    *first = f;
  if (end)
    *end = e;
  if (pulled)
    std::copy(p, p + NUMBER_OF_TRIGGERS, pulled);
}

// Decides whether a weapon is worth switching to. Fists always qualify; other weapons need one
// trigger with rounds loaded or a magazine held for it. A trigger that uses no magazine counts
// only while it has rounds.
bool weapon_has_ammunition(int16 player_index, int16 weapon_index)
{
  const weapon_definition* definition = get_weapon_definition(weapon_index);
  int16 triggers = 0;
  switch (definition->weapon_class) {
  case _class_melee:
    return true;
  case _class_single_trigger:
    triggers = 1;
    break;
  case _class_alternate_fire:
  case _class_two_fisted:
  case _class_two_triggers:
    triggers = 2;
    break;
  default:
    return false;
  }
  for (int16 t = 0; t < triggers; ++t) {
    const trigger_definition& trigger = definition->weapons_by_trigger[t];
    if (get_trigger(player_index, weapon_index, t)->rounds_loaded > 0 ||
        (trigger.ammunition_type != NONE && items_held(player_index, trigger.ammunition_type) > 0))
      return true;
  }
  return false;
}

// ---- Changing weapons ----

bool switch_to_weapon(int16 player_index, int16 weapon_index)
{
  player_weapon_data* data = get_player_weapon_data(player_index);
  // A weapon that is already desired counts as a refusal, which lets the searches below move on to
  // the next candidate.
  if (!weapon_allowed_in_level(weapon_index) || data->desired_weapon == weapon_index)
    return false;
  // The ball is exempt because a carried ball is counted under the item of its colour, not under
  // the weapon's own item type.
  if (weapon_index != _weapon_ball && items_held(player_index, get_weapon_definition(weapon_index)->item_type) < 1)
    return false;
  if (!weapon_has_ammunition(player_index, weapon_index))
    return false;
  // Only the wish is recorded. change_weapon lowers the old weapon over the following ticks, and
  // ready_desired_weapon raises the new one, so current_weapon still names the old weapon when
  // this returns.
  data->desired_weapon = weapon_index;
  if (viewed(player_index))
    services().flag_weapon_redraw();
  return true;
}

// Searches outward from the weapon in hand, first up the order and then down. From position 3 it
// tries 4, 5 and so on, then 2, 1 and 0. If nothing qualifies, the desired weapon stays as it was.
void select_next_best_weapon(int16 player_index)
{
  const int16 position = weapon_order_index(get_player_weapon_data(player_index)->current_weapon);
  for (int16 i = int16(position + 1); i < NUMBER_OF_WEAPONS; ++i)
    if (switch_to_weapon(player_index, weapon_ordering_array[i]))
      return;
  for (int16 i = int16(position - 1); i >= 0; --i)
    if (switch_to_weapon(player_index, weapon_ordering_array[i]))
      return;
}

void cycle_weapon(int16 player_index, bool forward)
{
  const player_weapon_data* data = get_player_weapon_data(player_index);
  // While a ball is in hand or on its way there, cycling is ignored, so these buttons can't put it
  // away.
  if (data->desired_weapon == _weapon_ball || data->current_weapon == _weapon_ball)
    return;
  // Counts from the desired weapon and not from the one in hand, so that further presses during
  // the lowering go on through the list instead of asking for the same neighbour again.
  const int16 d = weapon_order_index(data->desired_weapon);
  for (int16 i = 0; i < NUMBER_OF_WEAPONS - 1; ++i) {
    // Both directions wrap round. With ten weapons and d at 2, forward tries 3, 4, 5 and so on,
    // and backward tries 1, 0, 9. The second modulo keeps the backward index from going negative.
    const int16 position = forward ? int16((d + i + 1) % NUMBER_OF_WEAPONS)
                                   : int16(((d - i + 9) % NUMBER_OF_WEAPONS + NUMBER_OF_WEAPONS) % NUMBER_OF_WEAPONS);
    if (switch_to_weapon(player_index, weapon_ordering_array[position]))
      return;
  }
}

namespace {

// Makes the desired weapon current and starts raising it at once. The old weapon must be down by
// now, since its flags are wiped here with no further animation. A desired weapon of NONE leaves
// the hands empty.
void ready_desired_weapon(int16 player_index)
{
  player_weapon_data* data = get_player_weapon_data(player_index);
  vassert(data->desired_weapon != data->current_weapon);
  if (data->current_weapon != NONE)
    data->weapons[data->current_weapon].flags = 0;
  data->current_weapon = data->desired_weapon;
  if (data->current_weapon == NONE)
    return;
  weapon_data& weapon = data->weapons[data->current_weapon];
  weapon.flags = 0;
  const weapon_definition& definition = weapon_definition_table[data->current_weapon];
  bool up[NUMBER_OF_TRIGGERS] = {false, false};
  switch (definition.weapon_class) {
  case _class_alternate_fire:
  case _class_two_triggers:
    up[0] = up[1] = true;
    break;
  case _class_single_trigger:
    up[0] = true;
    break;
  case _class_melee:
  case _class_two_fisted:
    up[0] = true;
    // The primary hand comes up by default. With more than one weapon held and nothing to put in
    // the primary, a loaded secondary comes up alone; if the secondary is empty as well, both come
    // up. With exactly one held, the primary comes up whatever it contains.
    if (items_held(player_index, definition.item_type) != 1 &&
        !trigger_can_be_readied(player_index, weapon.triggers[0], definition.weapons_by_trigger[0])) {
      if (weapon.triggers[1].rounds_loaded > 0)
        up[0] = false;
      up[1] = true;
    }
    break;
  default:
    break;
  }
  for (int16 t = 0; t < NUMBER_OF_TRIGGERS; ++t) {
    if (!up[t])
      continue;
    trigger_data& trigger = weapon.triggers[t];
    trigger.state = _weapon_raising;
    trigger.phase = definition.ready_ticks;
    weapon.flags |= hand_flag(t);
    const int16 ammunition = definition.weapons_by_trigger[t].ammunition_type;
    // A weapon without a reloading shape has no reload to show, so its empty triggers are filled
    // while it is still coming up. The others go through start_reload once they are raised.
    if (trigger.rounds_loaded <= 0 && definition.reloading_shape == NONE && ammunition != NONE &&
        items_held(player_index, ammunition) > 0)
      load_magazine(player_index, data->current_weapon, t);
  }
}

// Lowering starts from idle or, turning round, from raising.
void start_lowering(trigger_data& trigger, const weapon_definition& definition)
{
  if (trigger.state == _weapon_lowering)
    return;
  if (trigger.state == _weapon_idle) {
    trigger.phase = definition.ready_ticks;
  } else {
    vassert(trigger.state == _weapon_raising);
    // Turning round mid-way keeps the height already reached. With ready_ticks of 10 and 7 ticks
    // of raising left, the weapon has risen for 3 ticks, so it takes 3 to go down.
    trigger.phase = int16(definition.ready_ticks - trigger.phase);
  }
  trigger.state = _weapon_lowering;
  trigger.sequence = 0;
}

// Runs once at the end of each tick's update and brings the weapon in hand closer to the desired
// one: it starts a lowering, turns one round, or brings up the second hand of a pair. The steps
// themselves are then counted down by update_trigger.
void change_weapon(int16 player_index)
{
  player_weapon_data* data = get_player_weapon_data(player_index);
  if (data->desired_weapon != data->current_weapon) {
    if (data->current_weapon == NONE) {
      ready_desired_weapon(player_index);
      return;
    }
    weapon_data& weapon = data->weapons[data->current_weapon];
    const weapon_definition& definition = weapon_definition_table[data->current_weapon];
    int16 first = 0, end = 0;
    triggers_to_update(player_index, data->current_weapon, 0, &first, &end, nullptr);
    for (int16 t = first; t < end; ++t) {
      trigger_data& trigger = weapon.triggers[t];
      // Every handled trigger has to be idle or raising before the weapon may go down. A shot, a
      // charge or a visible reload is finished first, and a lowering already under way is left to
      // run. The check is repeated next tick.
      if (trigger.state == _weapon_idle || trigger.state == _weapon_raising)
        continue;
      // The interrupted reload costs no magazine, because load_magazine takes it only when the
      // loading phase ends. A phase of 1 makes the lowering finish in the next tick.
      if (trigger.state == _weapon_loading && definition.reloading_shape == NONE) {
        // Out of view already: it goes down at once.
        for (trigger_data& both : weapon.triggers) {
          both.state = _weapon_lowering;
          both.phase = 1;
          both.sequence = 0;
        }
        return;
      }
      return;
    }
    for (int16 t = first; t < end; ++t)
      start_lowering(weapon.triggers[t], definition);
    return;
  }
  if (data->current_weapon == NONE)
    return;
  weapon_data& weapon = data->weapons[data->current_weapon];
  const weapon_definition& definition = weapon_definition_table[data->current_weapon];
  int16 first = 0, end = 0;
  triggers_to_update(player_index, data->current_weapon, 0, &first, &end, nullptr);
  // Starting from end > first keeps an empty range from counting as "all lowering" or "all idle".
  bool all_lowering = end > first, all_idle = end > first;
  for (int16 t = first; t < end; ++t) {
    all_lowering = all_lowering && weapon.triggers[t].state == _weapon_lowering;
    all_idle = all_idle && weapon.triggers[t].state == _weapon_idle;
  }
  if (all_lowering) {
    // The player came back to the weapon on its way down.
    for (int16 t = first; t < end; ++t) {
      trigger_data& trigger = weapon.triggers[t];
      if (trigger.state == _weapon_raising)
        continue;
      if (trigger.state == _weapon_idle) {
        trigger.phase = definition.ready_ticks;
      } else {
        if (trigger.state != _weapon_lowering) {
          format_into_buffer(shared_text_buffer, "State: %d phase: %d trigger: %d weapon: %d", trigger.state, trigger.phase, t,
                   data->current_weapon);
          vassert_msg(false, shared_text_buffer);
        }
        // The mirror of start_lowering: a weapon with ready_ticks of 10 and 4 ticks of lowering
        // left has gone down for 6, so it needs 6 to come back.
        trigger.phase = int16(definition.ready_ticks - trigger.phase);
      }
      trigger.sequence = 0;
      trigger.state = _weapon_raising;
      weapon.flags |= hand_flag(t);
    }
  } else if (is_two_handed_class(definition.weapon_class) && (weapon.flags & _wants_twofist) && all_idle) {
    // The hand flag of the newcomer is set at once, so from the next tick triggers_to_update
    // covers both hands. The hand already up moves aside for the same ready_ticks the other needs
    // to rise, and both become idle together. Waiting for idle keeps a shot or reload from being
    // cut off.
    int16 making_room, coming_up;
    if (weapon.flags & _primary_weapon_is_valid) {
      vassert_msg(!(weapon.flags & _secondary_weapon_is_valid), "Assertion failed: !SECONDARY_WEAPON_IS_VALID(weapon)");
      weapon.flags |= _secondary_weapon_is_valid;
      making_room = _primary_weapon, coming_up = _secondary_weapon;
    } else {
      weapon.flags |= _primary_weapon_is_valid;
      making_room = _secondary_weapon, coming_up = _primary_weapon;
    }
    weapon.triggers[making_room].state = _weapon_twin_making_room;
    weapon.triggers[making_room].phase = definition.ready_ticks;
    weapon.triggers[coming_up].state = _weapon_raising;
    weapon.triggers[coming_up].phase = definition.ready_ticks;
    weapon.flags = uint16(weapon.flags & ~_wants_twofist);
  }
}

// ---- Firing ----

void projectile_origin(int16 player_index, int16 which_trigger, angle angle_offset, world_coord3d& origin,
                       int16& origin_polygon, world_coord3d& vector)
{
  const player_data* player = player_at(player_index);
  const weapon_definition* definition = get_current_weapon_definition(player_index);
  const trigger_definition* trigger = get_current_trigger_definition(player_index, which_trigger);
  const uint16 hands = get_current_weapon(player_index)->flags & HANDS;
  // The triggers' drops (dz) are measured from the eye: from the feet every
  // muzzle would lie under the floor, and a shot aimed a little down would
  // strike the floor behind the shooter.
  origin = player->camera_location;
  origin.z = world_distance(origin.z + trigger->dz);
  move_point3d(origin, 128, player->facing, player->elevation);
  // A single weapon of a pair is held in the middle, so its sideways shift is left out. With both
  // hands up, each trigger's dx puts its muzzle on its own side.
  const bool one_of_a_pair = definition->weapon_class == _class_two_fisted && hands != HANDS && hands != 0;
  const bool only_second = definition->weapon_class != _class_two_fisted && hands == _secondary_weapon_is_valid;
  if (!one_of_a_pair && !only_second) {
    world_point2d flat = {origin.x, origin.y};
    move_point2d(flat, trigger->dx, angle(NORMALIZE_ANGLE(player->facing + QUARTER_CIRCLE)));
    origin.x = flat.x, origin.y = flat.y;
  }
  world_coord3d ahead = origin;
  move_point3d(ahead, 512, angle(NORMALIZE_ANGLE(player->facing + angle_offset)), player->elevation);
  // The direction is taken before the muzzle may be pulled back from a wall, so that correction
  // moves where the shot starts and not where it is heading. The angle offset turns only this
  // direction, not the muzzle's place.
  vector = {world_distance(ahead.x - origin.x), world_distance(ahead.y - origin.y),
            world_distance(ahead.z - origin.z)};

  const world_point2d camera = {player->camera_location.x, player->camera_location.y};
  const world_point2d muzzle = {origin.x, origin.y};
  // The walk goes from the eye to the muzzle, to find whether a wall stands between them. Without
  // it, a player pressed against a wall could create the projectile on the far side.
  polygon_walk walk(get_object_data(player->object_index)->polygon, camera, muzzle);
  int16 exit = NONE;
  for (int16 line; (line = walk.exit_line()) != NONE;) {
    if (!walk.cross(line)) {
      exit = line;
      break;
    }
  }
  if (exit == NONE && !walk.bounded()) {
    origin_polygon = walk.polygon_index();
    return;
  }
  // The muzzle lies beyond a wall: it comes back along the view's side line
  // to just short of the wall.
  world_distance back = 0;
  if (exit != NONE) {
    const line_data* line = line_data_at(exit);
    world_coord3d crossing;
    intersect_segment_with_line(endpoint_data_at(line->endpoint_indexes[0])->vertex,
                                endpoint_data_at(line->endpoint_indexes[1])->vertex, player->camera_location, origin,
                                crossing);
    // The distance is measured from the eye to the wall, less 50 units. A crossing 90 units away
    // puts the muzzle 40 units to the side.
    back = world_distance(point_distance_2d(camera, {crossing.x, crossing.y}) - 50);
  }
  world_point2d moved = camera;
  move_point2d(moved, back, angle(NORMALIZE_ANGLE(player->facing + QUARTER_CIRCLE)));
  origin.x = moved.x, origin.y = moved.y;
  // The shortened line is looked up afresh, because the polygon where the walk stopped need not be
  // the one that holds the corrected muzzle.
  origin_polygon = find_destination_polygon(camera, moved, get_object_data(player->object_index)->polygon);
  if (origin_polygon == NONE) {
    // A map that leaves no room for the muzzle: fire from the eye.
    origin = player->camera_location;
    origin_polygon = player->camera_polygon_index;
  }
}

// Asked for triggers that fire without charging. It settles only how the two triggers get in each
// other's way; rounds and media are checked in fire_trigger.
bool may_fire(int16 player_index, int16 which_trigger)
{
  const weapon_definition* definition = get_current_weapon_definition(player_index);
  const weapon_data* weapon = get_current_weapon(player_index);
  // The secondary waits while the primary is raised, lowered or reloaded, but may fire alongside
  // its shots. The primary has no such limit.
  if (definition->weapon_class == _class_two_triggers && which_trigger == _secondary_weapon) {
    const int16 state = weapon->triggers[_primary_weapon].state;
    return state == _weapon_idle || state == _weapon_firing || state == _weapon_recovering;
  }
  if (is_two_handed_class(definition->weapon_class) && (weapon->flags & HANDS) == HANDS) {
    const int16 twin_index = int16(1 - which_trigger);
    const trigger_data& twin = weapon->triggers[twin_index];
    const bool twin_busy = twin.state == _weapon_firing || twin.state == _weapon_recovering;
    if (!twin_busy)
      return true;
    // Without this flag the hands take strict turns: one may fire only after the other has
    // finished both firing and recovering.
    if (!(definition->flags & _weapon_fires_out_of_phase))
      return false;
    const trigger_definition& twin_definition = definition->weapons_by_trigger[twin_index];
    // T is the twin's whole cycle, and this hand may fire once more than half of it has passed.
    // With 6 ticks per round and 8 of recovery, T is 14. A twin recovering with 6 ticks left gives
    // e = 8, more than 7, so the shot goes; with 7 left it must wait.
    const int32 T = twin_definition.ticks_per_round + twin_definition.recovery_ticks;
    const int32 e = T - twin.phase;
    // During firing the phase doesn't include the recovery still to come, so that is taken off. In
    // the same example, a twin firing with 2 ticks left gives 14 - 2 - 8 = 4 ticks passed, too
    // few.
    if (twin.state == _weapon_firing)
      return e - definition->weapons_by_trigger[which_trigger].recovery_ticks > T / 2;
    return e > T / 2;
  }
  return true;
}

// Fires one shot or burst from the weapon in hand and puts the trigger into the firing state. The
// two early returns leave the state alone. A charged trigger let go under media therefore stays
// charged, and an empty idle one stays idle.
void fire_trigger(int16 player_index, int16 which_trigger, bool overload)
{
  player_data* player = player_at(player_index);
  const weapon_definition* definition = get_current_weapon_definition(player_index);
  const trigger_definition* trigger_definition = get_current_trigger_definition(player_index, which_trigger);
  weapon_data* weapon = get_current_weapon(player_index);
  trigger_data* trigger = &weapon->triggers[which_trigger];
  trigger_data* other = &weapon->triggers[1 - which_trigger];

  if ((player->variables.flags & _head_below_media) && !(definition->flags & _weapon_fires_under_media))
    return;
  const int16 count = trigger_definition->burst_count != 0 ? trigger_definition->burst_count : int16(1);
  // This comes before the check for rounds, so pulling an empty trigger alerts monsters too.
  if (definition->weapon_class != _class_melee)
    alert_nearby_monsters(player->monster_index, player->monster_index, FIRING_ALERT_FLAGS);
  if (trigger->rounds_loaded <= 0) {
    for (int16 i = 0; i < count; ++i)
      play_weapon_sound(player_index, trigger_definition->click_sound, FIXED_ONE);
    return;
  }
  angle offset = 0;
  if (which_trigger == _secondary_weapon && (definition->flags & _weapon_secondary_has_angular_flipping)) {
    // Each shot of such a secondary turns to the other side of the aim, and the flag remembers
    // which side is next.
    offset = (weapon->flags & _flip_state) ? FLIP_ANGLE : angle(-FLIP_ANGLE);
    weapon->flags ^= _flip_state;
  }
  world_coord3d origin, vector;
  int16 origin_polygon = NONE;
  // Worked out once for the whole burst: all its projectiles share one origin and one direction,
  // and the error angle passed to new_projectile is what can set them apart.
  projectile_origin(player_index, which_trigger, offset, origin, origin_polygon, vector);
  const _fixed damage_scale = definition->weapon_class == _class_melee
                                  ? std::max(player_forward_velocity_scale(player_index), MINIMUM_FIST_SCALE)
                                  : FIXED_ONE;
  const bool shares = (definition->flags & _weapon_triggers_share_ammo) != 0;
  // A burst never uses more rounds than are loaded: with a burst of 10 and 4 rounds left, four are
  // fired. The limit is fixed before the loop because the loop lowers the count.
  const int16 rounds = std::min(count, trigger->rounds_loaded);
  for (int16 i = 0; i < rounds; ++i) {
    trigger->shots_fired++;
    trigger->rounds_loaded--;
    if (viewed(player_index))
      services().flag_ammo_redraw();
    if (shares)
      other->rounds_loaded--;
    if (definition->weapon_class == _class_alternate_fire && which_trigger == _secondary_weapon &&
        trigger_definition->charging_ticks != 0) {
      // A charged secondary shot costs up to four rounds: the one already taken and as many as
      // three more. With 3 loaded, one is taken above and the remaining 2 here, leaving none. With
      // shared ammunition the primary's count is lowered by the same amount.
      const int16 extra = std::min<int16>(3, weapon->triggers[_secondary_weapon].rounds_loaded);
      weapon->triggers[_secondary_weapon].rounds_loaded = int16(weapon->triggers[_secondary_weapon].rounds_loaded - extra);
      if (shares)
        weapon->triggers[_primary_weapon].rounds_loaded =
            int16(weapon->triggers[_primary_weapon].rounds_loaded - extra);
    }
    // A trigger without a projectile still spends its rounds, makes its sound and recoils.
    if (trigger_definition->projectile_type != NO_PROJECTILE_FIRED) {
      const int16 type = trigger_definition->projectile_type;
      const int16 target = player_settings.PlayerShotsGuided && projectile_is_guided(type)
                               ? find_monster_target(player->monster_index, false)
                               : int16(NONE);
      new_projectile(origin, origin_polygon, vector,
                     angle(trigger_definition->theta_error + (overload ? 30 : 0)), type, player->monster_index,
                     get_monster_data(player->monster_index)->type, target, damage_scale);
    }
  }
  if (trigger_definition->shell_casing_type != NONE)
    throw_shell_casing(player_index, which_trigger);
  // From here the phase runs the shot: end_of_phase moves on to recovery or idle and then looks at
  // the rounds that are left.
  trigger->state = _weapon_firing;
  trigger->phase = trigger_definition->ticks_per_round;
  trigger->ticks_since_last_shot = 0;
  player->weapon_intensity_decay = definition->firing_intensity_decay_ticks;
  play_weapon_sound(player_index, trigger_definition->firing_sound, FIXED_ONE);
  const int32 g = trigger_definition->recoil_magnitude;
  if (g != 0) {
    const angle elevation = angle(NORMALIZE_ANGLE(player->elevation));
    // The recoil pushes against the aim, so a shot aimed upward pushes the player down as well as
    // back. Multiplying by 64 and shifting by 16 divides by 1024: a cosine entry of 1024 with a
    // recoil of 50 gives a push of 50.
    push_monster(player->monster_index, world_distance(-((sine_table[elevation] * g * 64) >> 16)),
                 angle(NORMALIZE_ANGLE(player->facing + HALF_CIRCLE)),
                 world_distance((cosine_table[elevation] * g * 64) >> 16));
  }
}

// ---- Reloading ----

void use_up_current_weapon_item(int16 player_index)
{
  const weapon_definition* definition = get_current_weapon_definition(player_index);
  vassert(definition->item_type >= 0 && definition->item_type < NUMBER_OF_ITEMS);
  int16 item_type = definition->item_type;
  // The weapon's definition knows only one ball item, so the colour actually carried decides which
  // slot is counted down.
  if (item_type_kind(item_type) == _ball) {
    const int16 color = carried_ball_color(player_index);
    if (color == NONE)
      return;
    item_type = int16(BALL_ITEM_BASE + color);
  }
  int16& count = player_at(player_index)->items[item_type];
  // A count that reaches zero becomes NONE: a single item goes from 1 to 0 to NONE, while 2
  // becomes 1.
  count = int16(count - 1);
  if (count <= 0)
    count = NONE;
  inventory_changed_by_item(player_index, AMMUNITION_SCREEN_ITEM);
}

// Returns true only if the trigger has begun to reload or to wait for its turn. It needs an idle
// trigger with no rounds. No magazine is taken yet; load_magazine does that when the loading phase
// ends.
bool start_reload(int16 player_index, int16 which_trigger)
{
  const weapon_definition* definition = get_current_weapon_definition(player_index);
  const trigger_definition* trigger_definition = get_current_trigger_definition(player_index, which_trigger);
  weapon_data* weapon = get_current_weapon(player_index);
  trigger_data& trigger = weapon->triggers[which_trigger];
  if (trigger.state != _weapon_idle || trigger.rounds_loaded > 0)
    return false;
  const int16 ammunition = trigger_definition->ammunition_type;
  if (ammunition < NONE || ammunition >= NUMBER_OF_ITEMS)
    return false;
  // With nothing left to load, a weapon that disappears after use is removed from the inventory
  // here. The false result then lets the caller look for another weapon.
  if (ammunition == NONE || items_held(player_index, ammunition) <= 0) {
    if (definition->flags & _weapon_disappears_after_use)
      use_up_current_weapon_item(player_index);
    return false;
  }
  if (definition->weapon_class == _class_two_fisted && !(definition->flags & _weapon_reloads_in_one_hand) &&
      (weapon->flags & HANDS) == HANDS) {
    trigger_data& twin = weapon->triggers[1 - which_trigger];
    // The hand that emptied first is the one to reload first. This hand goes down to free itself,
    // and the other gets ready over the same number of ticks.
    if (twin.state == _weapon_twin_waiting_to_reload) {
      trigger.state = _weapon_twin_lowering;
      trigger.phase = definition->ready_ticks;
      twin.state = _weapon_twin_preparing_reload;
      twin.phase = definition->ready_ticks;
    } else {
      // A phase of zero makes end_of_phase look again every tick, until the other hand is idle or
      // runs empty too.
      trigger.state = _weapon_twin_waiting_to_reload;
      trigger.phase = 0;
    }
  } else if (definition->await_reload_ticks != 0) {
    trigger.state = _weapon_awaiting_reload;
    trigger.phase = definition->await_reload_ticks;
  } else {
    trigger.state = _weapon_loading;
    trigger.phase = definition->loading_ticks;
  }
  trigger.sequence = 0;
  return true;
}

void load_magazine(int16 player_index, int16 weapon_index, int16 which_trigger)
{
  const weapon_definition* definition = get_weapon_definition(weapon_index);
  const trigger_definition* trigger_definition = get_trigger_definition(weapon_index, which_trigger);
  const int16 ammunition = trigger_definition->ammunition_type;
  vassert(ammunition >= 0 && ammunition < NUMBER_OF_ITEMS);
  player_data* player = player_at(player_index);
  // Both hands of a pair that reload on their own may start from the last
  // magazine: the second finds none left and stays empty.
  if (player->items[ammunition] <= 0)
    return;
  weapon_data& weapon = get_player_weapon_data(player_index)->weapons[weapon_index];
  // The count is set, not added to, so rounds still in the trigger would be lost. Callers load
  // only empty triggers. With shared ammunition one magazine fills both counts.
  weapon.triggers[which_trigger].rounds_loaded = trigger_definition->rounds_per_magazine;
  if (definition->flags & _weapon_triggers_share_ammo)
    weapon.triggers[1 - which_trigger].rounds_loaded = trigger_definition->rounds_per_magazine;
  player->items[ammunition]--;
  inventory_changed_by_item(player_index, AMMUNITION_SCREEN_ITEM);
  object_was_removed(_object_is_item, ammunition);
  if (viewed(player_index))
    services().flag_ammo_redraw();
  play_weapon_sound(player_index, trigger_definition->reloading_sound, FIXED_ONE);
}

void start_reload_or_give_way(int16 player_index, int16 which_trigger)
{
  if (!start_reload(player_index, which_trigger))
    select_next_best_weapon(player_index);
}

// Called when a trigger has come to rest after raising, firing or recovering. If it is empty, this
// starts a reload or a change of weapon as its class requires; with rounds left it does nothing.
void after_trigger_cycle(int16 player_index, int16 which_trigger)
{
  const weapon_definition* definition = get_current_weapon_definition(player_index);
  weapon_data* weapon = get_current_weapon(player_index);
  trigger_data& trigger = weapon->triggers[which_trigger];
  if (trigger.rounds_loaded > 0)
    return;
  const bool both_up = (weapon->flags & HANDS) == HANDS;
  switch (definition->weapon_class) {
  case _class_melee:
    // Each punch spends a round like any other shot, so the fist gets its one round back here.
    // Otherwise the next punch would only click.
    trigger.rounds_loaded = 1;
    break;
  case _class_single_trigger:
    start_reload_or_give_way(player_index, which_trigger);
    break;
  case _class_alternate_fire:
    // With shared ammunition the reload always runs on the primary trigger, and load_magazine then
    // fills both.
    start_reload_or_give_way(player_index, (definition->flags & _weapon_triggers_share_ammo) ? int16(_primary_weapon)
                                                                                           : which_trigger);
    break;
  case _class_two_fisted:
    if (!both_up) {
      start_reload_or_give_way(player_index, which_trigger);
    } else if (!start_reload(player_index, which_trigger)) {
      trigger_data& twin = weapon->triggers[1 - which_trigger];
      if (twin.rounds_loaded <= 0) {
        select_next_best_weapon(player_index);
      } else {
        // This hand goes down and the other slides to the middle.
        trigger.state = _weapon_lowering;
        // The primary is updated before the secondary. When the primary gives way, its twin's new
        // phase loses a tick in this same tick, so the primary starts one lower. With ready_ticks
        // of 10 both stand at 9 when the tick ends, and they finish together.
        trigger.phase = int16(definition->ready_ticks - (which_trigger == _primary_weapon ? 1 : 0));
        twin.state = _weapon_twin_centering;
        twin.phase = definition->ready_ticks;
        twin.sequence = 0;
      }
      trigger.sequence = 0;
    }
    break;
  case _class_two_triggers:
    if (!start_reload(player_index, which_trigger)) {
      const trigger_data& other = weapon->triggers[1 - which_trigger];
      // The weapon is given up only when the other trigger has no rounds and isn't reloading
      // either.
      const bool other_busy = other.rounds_loaded > 0 || other.state == _weapon_awaiting_reload ||
                              other.state == _weapon_loading || other.state == _weapon_finishing_loading;
      if (!other_busy)
        select_next_best_weapon(player_index);
    }
    break;
  default:
    break;
  }
}

// ---- The end of a trigger's phase ----

void end_of_phase(int16 player_index, int16 weapon_index, int16 which_trigger, int16 first, int16 end)
{
  // The weapon comes from weapon_index, not from current_weapon, because ready_desired_weapon may
  // change the latter half-way through. The references below go on naming the weapon whose phase
  // ended.
  player_weapon_data* data = get_player_weapon_data(player_index);
  const weapon_definition* definition = get_weapon_definition(weapon_index);
  weapon_data& weapon = data->weapons[weapon_index];
  trigger_data& trigger = weapon.triggers[which_trigger];
  trigger_data& twin = weapon.triggers[1 - which_trigger];
  const trigger_definition& trigger_definition = definition->weapons_by_trigger[which_trigger];
  player_data* player = player_at(player_index);
  switch (trigger.state) {
  case _weapon_idle:
    trigger.phase = IDLE_PHASE_COUNT;
    break;
  case _weapon_raising:
    make_idle(trigger);
    after_trigger_cycle(player_index, which_trigger);
    break;
  case _weapon_lowering:
    // Putting the ball away throws it. This has to come before ready_desired_weapon, since the
    // muzzle and the item to use up are both looked up from the weapon in hand.
    if (definition->item_type == BALL_WEAPON_ITEM_TYPE) {
      const int16 color = carried_ball_color(player_index);
      if (color != NONE) {
        world_coord3d origin, vector;
        int16 polygon = NONE;
        projectile_origin(player_index, _primary_weapon, 0, origin, polygon, vector);
        new_ball_projectile(origin, polygon, player->monster_index, get_monster_data(player->monster_index)->type,
                            int16(BALL_ITEM_BASE + color));
        use_up_current_weapon_item(player_index);
      }
    }
    // The next weapon comes up when the last handled trigger is down: the secondary, or the only
    // one in the range. If the desired weapon hasn't changed, just one hand of a pair is going
    // down and the weapon stays.
    if ((which_trigger == _secondary_weapon || end - first == 1) && data->desired_weapon != data->current_weapon)
      ready_desired_weapon(player_index);
    weapon.flags = uint16(weapon.flags & ~hand_flag(which_trigger));
    make_idle(trigger);
    break;
  case _weapon_charging:
    trigger.state = _weapon_charged;
    trigger.phase = CHARGED_PHASE_COUNT;
    break;
  case _weapon_charged:
    if (definition->flags & _weapon_overloads) {
      // The trigger is idle before the explosion, so if that leads to discharge_charged_weapons,
      // it finds no charge here to fire a second time.
      make_idle(trigger);
      const object_data* body = get_object_data(player->object_index);
      detonate_projectile(body->location, body->polygon, OVERLOAD_PROJECTILE, player->monster_index,
                          get_monster_data(player->monster_index)->type, FIXED_ONE);
    } else {
      // A weapon that doesn't overload may hold its charge for as long as the button is down.
      trigger.phase = CHARGED_PHASE_COUNT;
    }
    break;
  case _weapon_firing:
    if (trigger_definition.recovery_ticks != 0) {
      trigger.state = _weapon_recovering;
      trigger.phase = trigger_definition.recovery_ticks;
    } else {
      trigger.state = _weapon_idle;
      if (which_trigger == _primary_weapon && (definition->flags & _weapon_is_automatic) &&
          (weapon.flags & _weapon_primary_held)) {
        // The sequence is kept while the button stays down, so the brief idle between two
        // automatic shots doesn't reset it.
        trigger.phase = 4;
      } else {
        trigger.phase = 0;
        trigger.sequence = 0;
      }
      // The state is idle by now, as start_reload demands.
      after_trigger_cycle(player_index, which_trigger);
    }
    break;
  case _weapon_recovering:
    make_idle(trigger);
    after_trigger_cycle(player_index, which_trigger);
    break;
  case _weapon_awaiting_reload:
    vassert(definition->loading_ticks);
    trigger.state = _weapon_loading;
    trigger.phase = definition->loading_ticks;
    break;
  case _weapon_loading:
    if (definition->finish_loading_ticks != 0) {
      trigger.state = _weapon_finishing_loading;
      trigger.phase = definition->finish_loading_ticks;
    } else {
      make_idle(trigger);
    }
    // The rounds arrive at the end of loading, before any finishing phase. If the magazine has
    // gone meanwhile, the trigger comes to rest empty.
    load_magazine(player_index, weapon_index, which_trigger);
    break;
  case _weapon_finishing_loading:
  case _weapon_twin_making_room:
  case _weapon_twin_centering:
    make_idle(trigger);
    break;
  case _weapon_twin_lowering:
    trigger.state = _weapon_twin_waiting_down;
    // Long enough for the other hand's whole reload. With 5 ticks of waiting, 10 of loading and 5
    // of finishing, this hand stays down for 20 before it rises.
    trigger.phase =
        int16(definition->await_reload_ticks + definition->loading_ticks + definition->finish_loading_ticks);
    break;
  case _weapon_twin_preparing_reload:
    if (definition->await_reload_ticks != 0) {
      trigger.state = _weapon_awaiting_reload;
      trigger.phase = definition->await_reload_ticks;
    } else {
      trigger.state = _weapon_loading;
      trigger.phase = definition->loading_ticks;
    }
    break;
  case _weapon_twin_waiting_down:
    trigger.state = _weapon_raising;
    trigger.phase = definition->ready_ticks;
    break;
  case _weapon_twin_waiting_to_reload:
    // The other hand may finish its shot first. If that empties it, its own start_reload sees this
    // hand waiting and sets both in motion, so this branch isn't reached.
    if (twin.state != _weapon_idle) {
      trigger.phase = 0;
    } else {
      trigger.state = _weapon_twin_preparing_reload;
      trigger.phase = definition->ready_ticks;
      twin.state = _weapon_twin_lowering;
      twin.phase = definition->ready_ticks;
    }
    break;
  default:
    format_into_buffer(shared_text_buffer, "What the hell is state: %d?", trigger.state);
    vassert_msg(false, shared_text_buffer);
  }
}

// One tick of a handled trigger.
void update_trigger(int16 player_index, int16 weapon_index, int16 which_trigger, bool pulled, int16 first,
                    int16 end)
{
  // The order within the tick matters: the sequence advances for the state the tick began with,
  // then the button may change the state, then the counters move, and last an ended phase is dealt
  // with.
  player_data* player = player_at(player_index);
  const weapon_definition* definition = get_weapon_definition(weapon_index);
  weapon_data& weapon = get_player_weapon_data(player_index)->weapons[weapon_index];
  trigger_data& trigger = weapon.triggers[which_trigger];
  trigger_data& other = weapon.triggers[1 - which_trigger];
  const trigger_definition& trigger_definition = definition->weapons_by_trigger[which_trigger];
  const bool automatic = (definition->flags & _weapon_is_automatic) != 0;
  const bool display_animates_firing =
      automatic && (which_trigger == _primary_weapon ||
                    (definition->flags & _weapon_secondary_has_angular_flipping));

  // The sequence in hand.
  switch (trigger.state) {
  case _weapon_idle:
    break;
  case _weapon_charged: {
    const int16 sequence = definition->charged_shape != NONE ? definition->charged_shape : definition->idle_shape;
    if (advance_sequence(trigger, *definition, sequence, true)) {
      const shape_animation_data* animation = weapon_sequence(*definition, sequence);
      // The hum plays once per loop, as the key frame is entered, and not on every tick of that
      // frame.
      if (animation && (trigger.sequence >> 12) == animation->key_frame) {
        // An overloading charge warns by its pitch, which climbs from normal towards double. With
        // 900 of the 1800 ticks left, it is one and a half times the normal pitch.
        const _fixed pitch = (definition->flags & _weapon_overloads)
                                 ? _fixed(FIXED_ONE + ((CHARGED_PHASE_COUNT - trigger.phase) * FIXED_ONE) /
                                                          CHARGED_PHASE_COUNT)
                                 : FIXED_ONE;
        play_weapon_sound(player_index, trigger_definition.charged_sound, pitch);
      }
    }
    break;
  }
  case _weapon_firing:
  case _weapon_recovering:
    if (!display_animates_firing)
      advance_sequence(trigger, *definition, definition->firing_shape, false);
    break;
  case _weapon_awaiting_reload:
  case _weapon_loading:
  case _weapon_finishing_loading:
    if (definition->reloading_shape != NONE)
      advance_sequence(trigger, *definition, definition->reloading_shape, false);
    else
      trigger.sequence = 0;
    break;
  default:
    trigger.sequence = 0;
    break;
  }

  if (pulled) {
    if (trigger.state == _weapon_idle) {
      if (trigger_definition.charging_ticks == 0) {
        if (may_fire(player_index, which_trigger))
          fire_trigger(player_index, which_trigger, false);
      } else if (!(definition->weapon_class == _class_alternate_fire && other.state != _weapon_idle)) {
        // No round is spent yet. Letting go before the charge is complete cancels it at no cost,
        // and an alternate-fire weapon can't begin while its other trigger is at work.
        trigger.state = _weapon_charging;
        trigger.phase = trigger_definition.charging_ticks;
        play_weapon_sound(player_index, trigger_definition.charging_sound, FIXED_ONE);
      }
    }
    // Records the button and not the shot, so it is set even when the trigger was unable to fire.
    if (which_trigger == _primary_weapon)
      weapon.flags |= _weapon_primary_held;
  } else {
    // During a teleport a released button is ignored, so a charge is neither dropped nor fired by
    // it.
    if (!(player->flags & (_player_pulled_by_interlevel_teleport | _player_is_teleporting))) {
      if (trigger.state == _weapon_charging) {
        services().stop_sounds(player->object_index, trigger_definition.charging_sound);
        make_idle(trigger);
      } else if (trigger.state == _weapon_charged) {
        fire_trigger(player_index, which_trigger, false);
      }
    }
    if (which_trigger == _primary_weapon) {
      weapon.flags = uint16(weapon.flags & ~_weapon_primary_held);
      // This has to come before the counter is updated below, where a trigger that has come to
      // rest is set back to zero and the length of the burst is lost.
      if (trigger.ticks_firing > RELEASE_SOUND_TICKS) {
        trigger.ticks_firing = 0;
        if (!(player->variables.flags & _feet_below_media)) {
          const object_data* body = get_object_data(player->object_index);
          play_world_sound(body->polygon, &player->location, trigger_definition.release_sound);
        }
      }
    }
  }

  trigger.ticks_since_last_shot++;
  // The tick that starts a phase already counts. A shot with 3 ticks per round and no recovery
  // leaves 2, then 1, then 0, when the trigger goes idle. A held button fires again in the next
  // tick, which makes one shot every third tick.
  trigger.phase--;
  if (which_trigger == _primary_weapon && automatic &&
      (trigger.state == _weapon_firing || trigger.state == _weapon_recovering ||
       (trigger.state == _weapon_idle && firing_continues_in_idle(player_index, which_trigger))))
    trigger.ticks_firing++;
  else
    trigger.ticks_firing = 0;

  if (trigger.phase > 0)
    return;
  end_of_phase(player_index, weapon_index, which_trigger, first, end);
}

} // namespace

// ---- The tick ----

void update_player_weapons(int16 player_index, uint32 action_flags)
{
  move_shell_casings(player_index);
  // A physics model without weapons leaves them alone.
  if (weapon_definition_table[0].weapon_class == NONE)
    return;
  player_weapon_data* data = get_player_weapon_data(player_index);
  player_data* player = player_at(player_index);
  if (player_has_weapon_up(player_index)) {
    const int16 weapon_index = data->current_weapon;
    const weapon_definition* definition = get_weapon_definition(weapon_index);
    weapon_data& weapon = data->weapons[weapon_index];

    // A second weapon of a pair asked for by the missing hand's button.
    if (is_two_handed_class(definition->weapon_class) && data->desired_weapon == data->current_weapon &&
        items_held(player_index, definition->item_type) > 1) {
      // A press of the missing hand's button first asks for the second weapon. If that weapon has
      // nothing to fire or load, the press goes through to the hand that is up.
      if ((action_flags & _af_trigger) && !(weapon.flags & _primary_weapon_is_valid)) {
        vassert_msg(weapon.flags & _secondary_weapon_is_valid, "Assertion failed: SECONDARY_WEAPON_IS_VALID(weapon)");
        if (trigger_can_be_readied(player_index, weapon.triggers[0], definition->weapons_by_trigger[0])) {
          weapon.flags |= _wants_twofist;
          // The press is taken away because a lone hand obeys either button and would otherwise
          // fire. The wish stays in the flags until change_weapon finds the hand idle.
          action_flags &= ~_af_trigger;
        }
      } else if ((action_flags & _af_second_trigger) && !(weapon.flags & _secondary_weapon_is_valid)) {
        vassert_msg(weapon.flags & _primary_weapon_is_valid, "Assertion failed: PRIMARY_WEAPON_IS_VALID(weapon)");
        if (trigger_can_be_readied(player_index, weapon.triggers[1], definition->weapons_by_trigger[1])) {
          weapon.flags |= _wants_twofist;
          action_flags &= ~_af_second_trigger;
        }
      }
    }

    int16 first = 0, end = 0;
    bool pulled[NUMBER_OF_TRIGGERS] = {false, false};
    triggers_to_update(player_index, weapon_index, action_flags, &first, &end, pulled);

    if (player->weapon_intensity_decay > 0) {
      // The flash fades in a straight line. With 6 decay ticks, the weapon's light is added in
      // full first, then 5/6 of it, then 4/6. The divisor belongs to the weapon now in hand, which
      // may not be the one that fired, so zero has to be ruled out.
      if (definition->firing_intensity_decay_ticks != 0) {
        player->weapon_intensity = player_settings.PlayerSelfLuminosity +
                                   (definition->firing_light_intensity * player->weapon_intensity_decay) /
                                       definition->firing_intensity_decay_ticks;
        player->weapon_intensity_decay--;
      } else {
        player->weapon_intensity_decay = 0;
      }
    }

    // The range was fixed at the start of the tick. A hand flag set or cleared by one trigger's
    // phase changes which triggers are handled only from the next tick.
    for (int16 t = first; t < end; ++t)
      update_trigger(player_index, weapon_index, t, pulled[t], first, end);
  }

  if (action_flags & _af_next_weapon)
    cycle_weapon(player_index, true);
  if (action_flags & _af_previous_weapon)
    cycle_weapon(player_index, false);
  // Comes last, so that a wish from the cycling buttons, or from a trigger that ran empty above,
  // is acted on in the same tick.
  change_weapon(player_index);
}

// Fires each charge that is complete, with the wider spread of an overload. A charge still
// building up is left alone.
void discharge_charged_weapons(int16 player_index)
{
  if (!player_has_weapon_up(player_index))
    return;
  int16 first = 0, end = 0;
  triggers_to_update(player_index, get_player_weapon_data(player_index)->current_weapon, 0, &first, &end, nullptr);
  for (int16 t = first; t < end; ++t)
    if (get_current_trigger(player_index, t)->state == _weapon_charged)
      fire_trigger(player_index, t, true);
}

// Takes the ball away without throwing it, unlike the end of its lowering. The player must be
// carrying one, or the assertion fails.
void remove_carried_ball(int16 player_index)
{
  const int16 color = carried_ball_color(player_index);
  vassert_msg(color != NONE, "Assertion failed: ball_color!=NONE");
  const int16 item_type = int16(BALL_ITEM_BASE + color);
  if (player_has_weapon_up(player_index)) {
    weapon_data* weapon = get_current_weapon(player_index);
    weapon->weapon_type = _weapon_ball;
    weapon->triggers[0].rounds_loaded = weapon->triggers[1].rounds_loaded = 0;
  }
  // The slot is cleared before another weapon is chosen, so the ball is no longer in the inventory
  // by the time its weapon goes down.
  player_at(player_index)->items[item_type] = NONE;
  object_was_removed(_object_is_item, item_type);
  inventory_changed_by_item(player_index, WEAPON_SCREEN_ITEM);
  select_next_best_weapon(player_index);
}

// ---- Items gained ----

namespace {

void fill_trigger(int16 player_index, int16 weapon_index, int16 which_trigger)
{
  const weapon_definition* definition = get_weapon_definition(weapon_index);
  weapon_data& weapon = get_player_weapon_data(player_index)->weapons[weapon_index];
  trigger_data& trigger = weapon.triggers[which_trigger];
  // Resets the whole trigger, so a pickup also ends whatever state that trigger was in.
  reset_trigger(trigger);
  int16 rounds = definition->weapons_by_trigger[which_trigger].rounds_per_magazine;
  if (definition->flags & _weapon_has_random_ammo_on_pickup) {
    const int16 half = int16(rounds / 2);
    // A random fill gives between half a magazine and twice that half. A magazine of 20 gives 10
    // to 20, and one of 7 gives 3 to 6, because the half is rounded down.
    rounds = int16(half + next_global_random() % (half + 1));
  }
  trigger.rounds_loaded = rounds;
  // When both triggers are filled in turn and share ammunition, the count from the second call
  // stands for both.
  if (definition->flags & _weapon_triggers_share_ammo)
    weapon.triggers[1 - which_trigger].rounds_loaded = rounds;
}

} // namespace

// The new item must already be in the inventory: the count decides which hand of a pair is filled,
// and an ammunition pickup can start a reload only if the magazine is there to be found.
void weapons_on_item_gained(int16 player_index, int16 item_type)
{
  if (weapon_definition_table[0].weapon_class == NONE)
    return;
  player_weapon_data* data = get_player_weapon_data(player_index);
  const int16 kind = item_type_kind(item_type);
  if (kind == _weapon || kind == _ball) {
    int16 weapon_index = NONE;
    for (int16 w = 0; w < NUMBER_OF_WEAPONS && weapon_index == NONE; ++w)
      if (weapon_definition_table[w].item_type == item_type)
        weapon_index = w;
    if (weapon_index == NONE)
      return;
    const weapon_definition* definition = get_weapon_definition(weapon_index);
    switch (definition->weapon_class) {
    case _class_two_fisted:
      // The second weapon of a pair fills the other hand and leaves the rounds of the first as
      // they are.
      if (items_held(player_index, item_type) >= 2) {
        fill_trigger(player_index, weapon_index, _secondary_weapon);
        if (viewed(player_index)) {
          services().flag_ammo_redraw();
          services().flag_weapon_redraw();
        }
      } else {
        fill_trigger(player_index, weapon_index, _primary_weapon);
      }
      break;
    case _class_single_trigger:
      fill_trigger(player_index, weapon_index, _primary_weapon);
      break;
    case _class_melee:
    case _class_alternate_fire:
    case _class_two_triggers:
      fill_trigger(player_index, weapon_index, _primary_weapon);
      fill_trigger(player_index, weapon_index, _secondary_weapon);
      break;
    default:
      break;
    }
    // A change already under way isn't redirected by a pickup, except by the ball.
    if (!weapon_allowed_in_level(weapon_index) ||
        (weapon_index != _weapon_ball && data->desired_weapon != data->current_weapon))
      return;
    bool switch_now = false;
    const int16 current = data->current_weapon;
    if (current != NONE && weapon_order_index(weapon_index) <= weapon_order_index(current)) {
      // A weapon no higher in the order replaces the current one only if that has run out. This
      // also covers the second weapon of the pair already in hand.
      switch_now = !weapon_has_ammunition(player_index, current);
    } else if (current != NONE) {
      const weapon_data& held = data->weapons[current];
      const bool busy = held.triggers[0].state == _weapon_charging || held.triggers[0].state == _weapon_charged ||
                        held.triggers[1].state == _weapon_charging || held.triggers[1].state == _weapon_charged ||
                        (held.flags & _weapon_primary_held) ||
                        (player_at(player_index)->flags & _player_identifier_bit_15);
      // A better weapon waits for the player: it isn't drawn over a charge or a held trigger. The
      // ball comes up regardless.
      switch_now = weapon_index == _weapon_ball || !busy;
    } else {
      switch_now = true;
    }
    if (switch_now && !switch_to_weapon(player_index, weapon_index))
      logNote("Error! Unable to ready something I should: %d weapon: %d;g", player_index, weapon_index);
  } else if (kind == _ammunition) {
    if (data->current_weapon == NONE || data->current_weapon != data->desired_weapon)
      return;
    int16 first = 0, end = 0;
    triggers_to_update(player_index, data->current_weapon, 0, &first, &end, nullptr);
    // Only triggers resting empty for want of this ammunition start to reload. With both hands of
    // a pair empty, the first one waits and the second call sees that and starts the exchange,
    // unless the weapon reloads in one hand.
    for (int16 t = first; t < end; ++t) {
      const trigger_data* trigger = get_current_trigger(player_index, t);
      if (get_current_trigger_definition(player_index, t)->ammunition_type == item_type &&
          trigger->state == _weapon_idle && trigger->rounds_loaded <= 0 && !start_reload(player_index, t))
        logNote("Error reloading!?");
    }
  }
}
