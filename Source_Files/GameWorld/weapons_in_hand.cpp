// The weapons in hand as the renderer draws them over the view, the shell
// casings they throw, and the pose the player's torso shows.  The display
// steps the sequences of the weapons in hand and the casings' frames at its
// own pace; none of that feeds back into the game.
#include "weapons.h"

#include <algorithm>
#include <cstdlib>

#include "csalerts.h"
#include "objects.h"
#include "physics.h"
#include "player.h"
#include "world.h"
#include "world_services.h"

namespace {

// Fractions of the view, 16.16.
const _fixed ONE_AND_A_HALF = 98304;
// Positions are 16.16 fractions of the view, so this is 4.0. Weapon images measure downward, and a
// larger vertical value puts the image lower.
const _fixed FAR_BELOW = 262144;
const _fixed EIGHTH = 8192;
const _fixed QUARTER = 16384;
const _fixed SWING_DROP = 4096;
const int16 STILL_VIEW_KIND = 10;
const int16 CHARGED_PHASE_COUNT = 1800;
const int16 POSITIONING_MODE = 1;
const int16 PAIR_POSE = 10, SHOTGUN_PAIR_POSE = 11;

// Mask 0x6. Comparing the masked flags with HANDS tests for both hands at once, while comparing
// them with a single bit tests for that hand alone.
const uint16 HANDS = _primary_weapon_is_valid | _secondary_weapon_is_valid;

inline player_data* player_at(int16 player_index) { return player_data_at(size_t(player_index)); }

// Builds the descriptor with the collection in the high byte and the sequence in the low byte, so
// collection 3 and sequence 5 give 0x0305. The result can be null, for NONE or from the lookup,
// and callers test it before use.
shape_animation_data* weapon_sequence(const weapon_definition& definition, int16 sequence)
{
  if (sequence == NONE)
    return nullptr;
  return services().sequence_animation_info(uint16((sequence & 0xFF) | ((definition.collection & 0xFF) << 8)));
}

int16 items_held(int16 player_index, int16 item_type)
{
  return item_type >= 0 && item_type < NUMBER_OF_ITEMS ? player_at(player_index)->items[item_type] : int16(NONE);
}

// The frame-list entry of a frame of the sequence's first view; NONE
// without one.
int16 frame_entry(const shape_animation_data& animation, int32 frame)
{
  // The negative test has to come before the cast to size_t, which would turn -1 into a huge
  // index. The size test then covers lists shorter than the frame count.
  if (frame < 0 || size_t(frame) >= animation.low_level_shape_indexes.size())
    return NONE;
  return animation.low_level_shape_indexes[size_t(frame)];
}

// The images of the weapon in hand before the casings: the trigger each
// shows and whether it is mirrored; how many.
int16 weapon_images(int16 player_index, int16 triggers[2], bool mirrored[2])
{
  const weapon_definition* definition = get_current_weapon_definition(player_index);
  const weapon_data* weapon = get_current_weapon(player_index);
  mirrored[0] = mirrored[1] = false;
  switch (definition->weapon_class) {
  case _class_single_trigger:
    triggers[0] = _primary_weapon;
    return 1;
  case _class_alternate_fire:
    // Both triggers share one image here, so the secondary trigger's state drives the picture
    // while that trigger is busy.
    triggers[0] = secondary_trigger_busy(player_index) ? int16(_secondary_weapon) : int16(_primary_weapon);
    return 1;
  case _class_two_triggers: {
    const trigger_data& second = weapon->triggers[_secondary_weapon];
    // The secondary trigger takes over the single image only with the flipping flag set and while
    // it fires, recovers or runs on in idle. Otherwise the primary trigger's state is shown, even
    // if the secondary one is active.
    const bool second_shows =
        (definition->flags & _weapon_secondary_has_angular_flipping) &&
        (second.state == _weapon_firing || second.state == _weapon_recovering ||
         (second.state == _weapon_idle && firing_continues_in_idle(player_index, _secondary_weapon)));
    triggers[0] = second_shows ? int16(_secondary_weapon) : int16(_primary_weapon);
    return 1;
  }
  case _class_melee:
  case _class_two_fisted:
    // A pair needs two of the item in the inventory and both hands marked valid. With either
    // missing, one image is drawn.
    if (items_held(player_index, definition->item_type) >= 2 && (weapon->flags & HANDS) == HANDS) {
      triggers[0] = _primary_weapon;
      triggers[1] = _secondary_weapon;
      mirrored[1] = true;
      return 2;
    }
    // A weapon held only in the second hand becomes image 0 but keeps the secondary trigger's
    // state, and it is mirrored to look held in that hand.
    if (weapon->flags & _secondary_weapon_is_valid) {
      triggers[0] = _secondary_weapon;
      mirrored[0] = true;
    } else {
      triggers[0] = _primary_weapon;
    }
    return 1;
  default:
    return 0;
  }
}

// Whether the trigger's firing sequence runs on while the weapon idles.
bool shows_firing_in_idle(int16 player_index, int16 which_trigger)
{
  const weapon_definition* definition = get_current_weapon_definition(player_index);
  // The primary trigger needs just the automatic flag, while the secondary one needs the flipping
  // flag as well. The picture choice and the sequence step in weapon_image both ask this function,
  // so the two agree.
  const bool runs_on = (definition->flags & _weapon_is_automatic) &&
                       (which_trigger == _primary_weapon ||
                        (definition->flags & _weapon_secondary_has_angular_flipping));
  return runs_on && firing_continues_in_idle(player_index, which_trigger);
}

// The display's step of the idle sequence, with its sounds.
void step_idle_sequence(int16 player_index, trigger_data& trigger, shape_animation_data& animation)
{
  // The floor of 1 is written into the animation record itself. Without it a zero would make every
  // call advance a frame.
  if (animation.ticks_per_frame < 1)
    animation.ticks_per_frame = 1;
  int32 frame = trigger.sequence >> 12;
  int32 ticks = trigger.sequence & 0x0FFF;
  // The tick count rests at ticks_per_frame after a frame change and is wrapped on the next call.
  // With 3 ticks per frame the stored ticks run 1, 2, 3, 1, 2, 3, and the frame advances at each
  // 3.
  if (ticks >= animation.ticks_per_frame)
    ticks -= animation.ticks_per_frame;
  ++ticks;
  if (ticks >= animation.ticks_per_frame) {
    ++frame;
    // The frame has four bits in the packed sequence, so 15 is the highest that can be stored,
    // however long the animation is. A loop frame outside the animation falls back to 0.
    if (frame >= animation.frames_per_view || frame > 15) {
      if (animation.last_frame_sound != NONE)
        play_weapon_sound(player_index, animation.last_frame_sound, FIXED_ONE);
      frame = animation.loop_frame >= 0 && animation.loop_frame < animation.frames_per_view ? animation.loop_frame : 0;
    }
    if (frame == 0 && animation.first_frame_sound != NONE)
      play_weapon_sound(player_index, animation.first_frame_sound, FIXED_ONE);
    // A key frame equal to the frame count plus the current frame also matches: with 8 frames, a
    // key frame of 8 sounds at frame 0. These sounds sit inside the frame change, so they play
    // once per frame and not on each tick.
    if ((frame == animation.key_frame || animation.key_frame == animation.frames_per_view + frame) &&
        animation.key_frame_sound != NONE)
      play_weapon_sound(player_index, animation.key_frame_sound, FIXED_ONE);
  }
  trigger.sequence = uint16(((frame & 0xF) << 12) | (ticks & 0x0FFF));
}

// The fist that swings while the other one punches.
void swing_fist(const weapon_data& weapon, const weapon_definition& definition, int16 image, _fixed& vertical,
                _fixed& horizontal)
{
  // This relies on image and trigger numbers being the same when both fists are drawn: image 0 is
  // the primary trigger and image 1 the secondary.
  const int16 other_index = int16(1 - image);
  const trigger_data& other = weapon.triggers[other_index];
  if (other.state != _weapon_firing && other.state != _weapon_recovering)
    return;
  const trigger_definition& other_definition = definition.weapons_by_trigger[other_index];
  const int32 T = other_definition.ticks_per_round + other_definition.recovery_ticks;
  const int32 g = (2 * T) / 3;
  // No swing for a cycle that leaves nothing to divide by.
  if (g <= 0 || T - g <= 0)
    return;
  // Turns the phase, which is the ticks left in the state, into ticks since the punch began. With
  // 6 firing and 6 recovery ticks, phase 2 is tick 4 when firing and tick 10 when recovering.
  const int32 d = other.state == _weapon_firing ? other_definition.ticks_per_round - other.phase : T - other.phase;
  const int32 u = image == 0 ? 1 : -1;
  // For that cycle of 12, g is 8. Tick 4 gives 4 * 8192 / 8 = 4096 sideways and 2048 down. Tick 10
  // gives 2 * 8192 / 4 = 4096 again, on the way back. Both branches reach the full distance at
  // tick 8, so there is no jump.
  if (d < g) {
    horizontal += u * d * EIGHTH / g;
    vertical += d * SWING_DROP / g;
  } else {
    horizontal += u * (T - d) * EIGHTH / (T - g);
    vertical += (T - d) * SWING_DROP / (T - g);
  }
}

// A fraction p of distance over divisor ticks; nothing without ticks.
inline _fixed part_of(int32 p, _fixed distance, int32 divisor) { return divisor != 0 ? p * distance / divisor : 0; }

// Fills the image; false when it is not drawn.
bool weapon_image(int16 player_index, int16 image, int16 which_trigger, bool mirrored, weapon_view_data& data)
{
  const player_data* player = player_at(player_index);
  const weapon_definition& definition = *get_current_weapon_definition(player_index);
  weapon_data& weapon = *get_current_weapon(player_index);
  trigger_data& trigger = weapon.triggers[which_trigger];
  const trigger_definition& trigger_definition = definition.weapons_by_trigger[which_trigger];
  const bool both_up = (weapon.flags & HANDS) == HANDS;
  const int32 p = trigger.phase;

  _fixed vertical = definition.idle_height;
  _fixed horizontal = definition.idle_width;
  // Paired weapons sit an eighth of the view either side of the idle position. The making-room and
  // centering states below slide against this same offset.
  if (definition.weapon_class == _class_two_fisted && both_up) {
    horizontal += image == 0 ? EIGHTH : -EIGHTH;
  } else if (definition.weapon_class == _class_melee) {
    if (!both_up) {
      horizontal += QUARTER;
    } else {
      horizontal += image == 0 ? QUARTER : -QUARTER;
      swing_fist(weapon, definition, image, vertical, horizontal);
    }
  }

  // The bob follows the player's step phase, with its size scaled by the step amplitude. The
  // secondary trigger uses the cosine table, a quarter cycle off, so paired weapons do not move in
  // step.
  const int32 i = NORMALIZE_ANGLE(player->variables.step_phase >> 7);
  const int32 a = player->variables.step_amplitude;
  const int32 v = which_trigger == _primary_weapon ? sine_table[i] : cosine_table[NORMALIZE_ANGLE(i + HALF_CIRCLE)];
  const int32 h = which_trigger == _primary_weapon ? sine_table[i] : cosine_table[i];
  // The shift by 16 removes the 16.16 scale of the amplitude product and the shift by 10 removes
  // that of the trigonometry tables. A positive sine of the elevation lowers the weapon.
  vertical += sine_table[NORMALIZE_ANGLE(player->elevation)] * 8 + ((v * ((a * definition.vertical_amplitude) >> 16)) >> 10);
  horizontal += (h * ((a * definition.horizontal_amplitude) >> 16)) >> 10;

  const bool has_reloading_shape = definition.reloading_shape != NONE;
  // The distance from the idle height to 1.5, where the weapon is below the view. Raising,
  // lowering and reloading without a shape of its own all move over it.
  const _fixed drop = ONE_AND_A_HALF - definition.idle_height;
  int16 sequence = definition.idle_shape;
  switch (trigger.state) {
  case _weapon_idle:
    if (shows_firing_in_idle(player_index, which_trigger))
      sequence = definition.firing_shape;
    break;
  case _weapon_raising:
    // The phase is the part still to climb. With a drop of 32768 and 10 ready ticks, phase 10 is
    // the full drop below idle, phase 5 is 16384 below, and phase 0 is in place.
    vertical += part_of(p, drop, definition.ready_ticks);
    break;
  case _weapon_lowering:
  case _weapon_twin_lowering:
    // Measured up from the bottom: a full phase gives the idle height and phase 0 gives 1.5. This
    // assigns instead of adding, so the bob has no effect on the height while lowering.
    vertical = ONE_AND_A_HALF - part_of(p, drop, definition.ready_ticks);
    break;
  case _weapon_charging:
    if (definition.charging_shape != NONE)
      sequence = definition.charging_shape;
    break;
  case _weapon_charged: {
    // An overloading weapon shakes harder as its phase runs down: 1800 gives no shake, 900 gives
    // 32768 or half strength, and 0 gives full. Other weapons shake at full strength throughout.
    const _fixed intensity = (definition.flags & _weapon_overloads)
                                 ? _fixed(((CHARGED_PHASE_COUNT - p) * FIXED_ONE) / CHARGED_PHASE_COUNT)
                                 : FIXED_ONE;
    shake_weapon_position(intensity, vertical, horizontal);
    if (definition.charged_shape != NONE)
      sequence = definition.charged_shape;
    break;
  }
  case _weapon_firing:
    // The kick lifts the weapon from nothing at a full phase to the whole kick height at phase 0.
    // Recovery starts from that height and takes it back to nothing, so the two states join
    // smoothly.
    vertical -= part_of(trigger_definition.ticks_per_round - p, definition.kick_height,
                        trigger_definition.ticks_per_round);
    sequence = definition.firing_shape;
    break;
  case _weapon_recovering:
    vertical -= part_of(p, definition.kick_height, trigger_definition.recovery_ticks);
    sequence = definition.firing_shape;
    break;
  case _weapon_awaiting_reload:
    if (has_reloading_shape) {
      vertical = definition.reload_height;
      sequence = definition.reloading_shape;
    } else {
      // Without a reloading shape the weapon sinks out of view here, is left out while loading,
      // and climbs back in the finishing state. Phase 0 here and the full phase there are both the
      // whole drop.
      vertical += part_of(definition.await_reload_ticks - p, drop, definition.await_reload_ticks);
    }
    break;
  case _weapon_loading:
    if (!has_reloading_shape)
      return false; // out of view
    vertical = definition.reload_height;
    sequence = definition.reloading_shape;
    break;
  case _weapon_finishing_loading:
    if (has_reloading_shape) {
      vertical = definition.reload_height;
      sequence = definition.reloading_shape;
    } else {
      vertical += part_of(p, drop, definition.finish_loading_ticks);
    }
    break;
  case _weapon_twin_waiting_down:
    // The image is put far below the view but still counts as drawn. Returning false would end the
    // renderer's run before it reached the other hand and the casings.
    vertical = FAR_BELOW;
    break;
  case _weapon_twin_making_room:
    if (definition.weapon_class == _class_two_fisted) {
      // Cancels the pair offset at a full phase and fades to nothing, so the weapon moves from the
      // centre to its side. Centering runs the other way and ends with the offset cancelled.
      const _fixed slide = part_of(p, EIGHTH, definition.ready_ticks);
      horizontal += which_trigger == _secondary_weapon ? slide : -slide;
    }
    break;
  case _weapon_twin_centering:
    if (definition.weapon_class == _class_two_fisted) {
      const _fixed slide = part_of(definition.ready_ticks - p, EIGHTH, definition.ready_ticks);
      horizontal += which_trigger == _secondary_weapon ? slide : -slide;
    }
    break;
  case _weapon_twin_preparing_reload:
  case _weapon_twin_waiting_to_reload:
    break;
  default:
    // A trigger state without a case of its own stops here, so a new state needs one even if it
    // changes nothing.
    vassert(false);
  }

  // The display's own steps of the sequences.
  const bool idle_firing = trigger.state == _weapon_idle && shows_firing_in_idle(player_index, which_trigger);
  // Automatic fire moves one frame per drawn image and clears the tick bits, without regard to
  // ticks_per_frame. Non-automatic firing is not stepped here at all.
  const bool automatic_firing =
      (definition.flags & _weapon_is_automatic) &&
      (which_trigger == _primary_weapon || (definition.flags & _weapon_secondary_has_angular_flipping)) &&
      (trigger.state == _weapon_firing || trigger.state == _weapon_recovering || idle_firing);
  if (automatic_firing) {
    if (const shape_animation_data* firing = weapon_sequence(definition, definition.firing_shape)) {
      int32 frame = (trigger.sequence >> 12) + 1;
      if (frame >= firing->frames_per_view || frame > 15)
        frame = 0;
      trigger.sequence = uint16((frame & 0xF) << 12);
    }
  } else if (trigger.state == _weapon_idle) {
    shape_animation_data* idle = weapon_sequence(definition, definition.idle_shape);
    // Idle sequences of this view kind keep their frame and play no sounds.
    if (idle && idle->frames_per_view > 0 && idle->number_of_views != STILL_VIEW_KIND)
      step_idle_sequence(player_index, trigger, *idle);
  }

  const shape_animation_data* animation = weapon_sequence(definition, sequence);
  // Read after the stepping above, so the new frame is the one drawn. The stored frame may belong
  // to a longer sequence than the one now shown, hence the range test.
  const int32 frame = trigger.sequence >> 12;
  if (!animation || frame >= animation->frames_per_view)
    return false;
  data.collection = definition.collection;
  data.shape = sequence;
  data.frame = frame_entry(*animation, frame);
  data.vertical_position = vertical;
  data.horizontal_position = horizontal;
  data.vertical_positioning_mode = data.horizontal_positioning_mode = POSITIONING_MODE;
  data.flip_horizontal = mirrored ? 1 : 0;
  data.flip_vertical = 0;
  return true;
}

} // namespace

// At FIXED_ONE the vertical offset runs from -2048 to 2047 and the horizontal one from -512 to
// 511.
void shake_weapon_position(_fixed intensity, _fixed& vertical, _fixed& horizontal)
{
  const uint32 strength = uint32(intensity);
  // Below 16 the shifted range would be zero, and the remainder would divide by zero. The
  // horizontal limit of 64 guards its shift by 6 in the same way.
  if (strength > 15) {
    const int32 range = int32(strength >> 4);
    vertical += std::rand() % range - range / 2;
  }
  if (strength >= 64) {
    const int32 range = int32(strength >> 6);
    horizontal += std::rand() % range - range / 2;
  }
}

// Numbers the weapon images first and the casings after them. The count goes up only on success,
// and the caller should pass the same data through a whole frame, since the second weapon image
// does not set the transfer fields.
bool weapon_in_hand_view_data(int16& count, weapon_view_data& data)
{
  const int16 player_index = current_player_index;
  if (player_index == NONE || !player_has_weapon_up(player_index))
    return false;
  int16 triggers[2] = {NONE, NONE};
  bool mirrored[2] = {false, false};
  const int16 images = weapon_images(player_index, triggers, mirrored);
  if (count >= images) {
    // Casings are numbered from 0 after the weapon images: with two images, a count of 3 asks for
    // casing 1.
    if (!shell_casing_view_data(&data, int16(count - images)))
      return false;
    ++count;
    return true;
  }
  if (!weapon_image(player_index, count, triggers[count], mirrored[count], data))
    return false;
  if (count == 0) {
    // The first image of a frame takes the body's transfer mode and frame
    // values, as the viewer sees the body; the later ones keep them.
    const player_data* player = player_at(player_index);
    shape_and_transfer_mode body;
    object_view_shape({player->camera_location.x, player->camera_location.y}, player->object_index, body);
    if (body.collection_code == NONE)
      return false;
    data.transfer_mode = body.transfer_mode;
    data.transfer_phase = body.transfer_phase;
    data.Frame = body.frame;
    data.NextFrame = body.next_frame;
    data.Phase = body.ticks_since_last_update;
    data.Ticks = body.ticks_per_frame;
  }
  ++count;
  return true;
}

// The index n counts casings that are in use and have an animation, not slots, so gaps in the
// array are skipped.
bool shell_casing_view_data(weapon_view_data* data, int16 n)
{
  const int16 player_index = current_player_index;
  if (player_index == NONE || n < 0)
    return false;
  player_weapon_data* weapons = get_player_weapon_data(player_index);
  int16 seen = 0;
  for (shell_casing_data& casing : weapons->shell_casings) {
    if (!(casing.flags & _shell_casing_is_used))
      continue;
    const shell_casing_definition* definition = get_shell_casing_definition(casing.type);
    const shape_animation_data* animation =
        services().sequence_animation_info(uint16((definition->shape & 0xFF) | ((definition->collection & 0xFF) << 8)));
    if (!animation || animation->frames_per_view < 1)
      continue;
    // The counter must go up even when the casing is passed over, or no n above 0 would be found.
    if (seen++ != n)
      continue;
    // A pure query leaves before the frame step, so asking does not animate the casing.
    if (!data)
      return true;
    int32 frame = casing.frame + 1;
    // This also brings a random starting frame back to 0 when the animation has fewer frames than
    // the thrower picked from.
    if (frame < 0 || frame >= animation->frames_per_view)
      frame = 0;
    casing.frame = int16(frame);
    data->collection = definition->collection;
    data->shape = definition->shape;
    data->frame = frame_entry(*animation, frame);
    // Casings measure y upward from the bottom, while the view data measures downward, so 0.25
    // becomes 0.75.
    data->vertical_position = FIXED_ONE - casing.y;
    data->horizontal_position = casing.x;
    data->vertical_positioning_mode = data->horizontal_positioning_mode = POSITIONING_MODE;
    data->transfer_mode = 0;
    data->transfer_phase = 0;
    data->flip_horizontal = data->flip_vertical = 0;
    data->Frame = int16(frame);
    data->NextFrame = frame + 1 < animation->frames_per_view ? int16(frame + 1) : int16(0);
    data->Phase = 0;
    data->Ticks = 1;
    return true;
  }
  return false;
}

// Puts a casing into the first free slot. When all the slots are in use none is thrown, and those
// in flight are left alone.
void throw_shell_casing(int16 player_index, int16 which_trigger)
{
  int16 type = get_current_trigger_definition(player_index, which_trigger)->shell_casing_type;
  if (type == NONE)
    return;
  const uint16 hands = get_current_weapon(player_index)->flags & HANDS;
  bool reversed = false;
  // Type 1 depends on the hands: with the second hand alone it is thrown mirrored, and with both
  // hands it becomes type 2 for the secondary trigger or 3 for the primary. Other types are used
  // as they are.
  if (type == 1) {
    if (hands == _secondary_weapon_is_valid)
      reversed = true;
    else if (hands == HANDS)
      type = which_trigger == _secondary_weapon ? 2 : 3;
  }
  player_weapon_data* weapons = get_player_weapon_data(player_index);
  for (shell_casing_data& casing : weapons->shell_casings) {
    if (casing.flags & _shell_casing_is_used)
      continue;
    const shell_casing_definition* definition = get_shell_casing_definition(type);
    casing.type = type;
    casing.flags = uint16(_shell_casing_is_used | (reversed ? _shell_casing_is_reversed : 0));
    casing.vx = reversed ? -definition->vx0 : definition->vx0;
    casing.vy = definition->vy0;
    // Presentation only: the local generator, so casings differ between
    // machines.
    casing.frame = int16(next_local_random() % 8);
    // Scatters the start by up to almost half a tick of movement: a vx of 1024 and a random 128
    // add 256. It uses the casing's own vx, set above, so a reversed casing scatters the other
    // way.
    casing.x = definition->x0 + ((casing.vx * int32(next_local_random() % 256)) >> 9);
    casing.y = definition->y0 + ((definition->vy0 * int32(next_local_random() % 256)) >> 9);
    return;
  }
}

void move_shell_casings(int16 player_index)
{
  player_weapon_data* weapons = get_player_weapon_data(player_index);
  for (shell_casing_data& casing : weapons->shell_casings) {
    if (!(casing.flags & _shell_casing_is_used))
      continue;
    const shell_casing_definition* definition = get_shell_casing_definition(casing.type);
    // The position moves by the old velocity before the velocity changes, so the first tick uses
    // the starting velocity unaltered. A reversed casing also has its sideways acceleration
    // mirrored.
    casing.x += casing.vx;
    casing.y += casing.vy;
    casing.vx += (casing.flags & _shell_casing_is_reversed) ? -definition->dvx : definition->dvx;
    casing.vy += definition->dvy;
    // As unsigned, a negative x becomes a very large number, so one test catches both sides of the
    // view. Height is not tested: a casing below the view keeps its slot until it leaves sideways.
    if (uint32(casing.x) >= uint32(FIXED_ONE))
      casing.flags = uint16(casing.flags & ~_shell_casing_is_used);
  }
}

// Both outputs are set before the first return, so a player with no weapon up gets pose 0 and
// level 0.
void player_weapon_pose(int16 player_index, int16* weapon_pose, int16* firing_level)
{
  *weapon_pose = 0;
  *firing_level = 0;
  if (!player_has_weapon_up(player_index))
    return;
  const player_weapon_data* weapons = get_player_weapon_data(player_index);
  const weapon_definition* definition = get_current_weapon_definition(player_index);
  const weapon_data* weapon = get_current_weapon(player_index);
  *weapon_pose = weapons->current_weapon;
  // A pair replaces the weapon's own number with a pose after the last of them, with a separate
  // one for shotguns.
  if (definition->weapon_class == _class_two_fisted && (weapon->flags & HANDS) == HANDS)
    *weapon_pose = weapons->current_weapon == _weapon_shotgun ? SHOTGUN_PAIR_POSE : PAIR_POSE;
  int16 first = 0, end = 0;
  // Called just for the range of triggers this class handles. Flags of 0 and a null last argument
  // leave out what is being pulled.
  triggers_to_update(player_index, weapons->current_weapon, 0, &first, &end, nullptr);
  int16 level = 0;
  for (int16 t = first; t < end; ++t) {
    int16 this_level = 0;
    switch (weapon->triggers[t].state) {
    case _weapon_idle: {
      // Unlike the drawing code, this does not ask for the automatic flag itself and leaves the
      // rest to firing_continues_in_idle.
      const bool may_run_on =
          t == _primary_weapon || (definition->flags & _weapon_secondary_has_angular_flipping);
      this_level = may_run_on && firing_continues_in_idle(player_index, t) ? 2 : 0;
      break;
    }
    case _weapon_charging:
    case _weapon_charged:
      this_level = 1;
      break;
    case _weapon_firing:
    case _weapon_recovering:
      this_level = 2;
      break;
    default:
      vassert(weapon->triggers[t].state < NUMBER_OF_TRIGGER_STATES);
      break;
    }
    // The busiest trigger wins: one charging at level 1 and one firing at level 2 give 2.
    level = std::max(level, this_level);
  }
  *firing_level = level;
}
