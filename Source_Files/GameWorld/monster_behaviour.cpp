// Monsters coming into the world, waking and sleeping, their actions and
// modes, and the per-tick update of every monster that is no player's body:
// physics, animation, the target-search and path rotas, the action dispatch
// and the removal of the dead.
//
// The order of the global random draws here is part of the game: films and
// network games replay it.
#include "monsters.h"

#include <algorithm>

#include "Logging.h"
#include "csalerts.h"
#include "effects.h"
#include "flood_map.h"
#include "items.h"
#include "map_geometry.h"
#include "media.h"
#include "object_positions.h"
#include "objects.h"
#include "pathfinding.h"
#include "placement.h"
#include "player.h"
#include "solenari2.h"
#include "world_services.h"

namespace {

// Object flags a monster's object takes from its definition.
const uint16 _object_is_solid = 0x0010;
const uint16 _object_is_enlarged = 0x0200;
const uint16 _object_is_half_size = 0x0100;
const int16 _xfer_invisibility = 2;
const int16 _xfer_subtle_invisibility = 3;

// Flags an activation keeps: the used bit, a path request, the teleport-out
// and demotion marks and the hurt-by-target mark; the active bit is set.
const uint16 _monster_flags_kept_at_activation = 0xD3E3;

// Map object flags of the placing location.
const uint16 _map_object_is_blind = 0x0004;
const uint16 _map_object_is_deaf = 0x0008;
const uint16 _map_object_teleports_out = 0x0010;

// Activation mode 2 heads for a goal polygon.
const int16 _activation_seeks_goal = 2;

// The shapes of a flaming death and of what is left of it.
const shape_ref FLAMING_DYING_SHAPE = 0x0408;
const shape_ref FLAMING_DEAD_SHAPE = 0x0407;

const int16 _fade_monster_blast = 9;

// Liquid detonation kinds of a body crossing the surface.
const int16 _media_detonation_body_entering = 2;
const int16 _media_detonation_body_leaving = 3;

// How far above a liquid's surface floaters and flyers keep.
const world_distance LIQUID_FLOAT_CLEARANCE = 64;

// Packs the low byte of the collection above the sequence: collection 0x12 and sequence 3 give
// 0x1203. The sequence is not masked, so a value above 0xFF would spill into the collection's
// byte.
inline shape_ref monster_shape(const monster_definition* definition, uint16 sequence)
{
  return shape_ref(((definition->collection & 0xFF) << 8) | sequence);
}

// The two modes in which target_index steers hovering, paths and attacks. A lost lock keeps its
// target_index too, but only the search rota still looks at it.
inline bool locked_or_losing(const monster_data* monster)
{
  return monster->mode == _monster_locked || monster->mode == _monster_losing_lock;
}

// Waiting to attack again does not count: such a monster may sink and build paths, which a monster
// in mid-attack may not.
inline bool attacking(const monster_data* monster)
{
  return monster->action == _monster_is_attacking_close || monster->action == _monster_is_attacking_far;
}

// The monster's target while it is a used record; null otherwise (a record
// from outside may name one that went).
monster_data* target_of(const monster_data* monster)
{
  monster_data* target = monster_slot_at(monster->target_index);
  return target && SLOT_IS_USED(target) ? target : nullptr;
}

// Each step costs 1 whatever the polygon's size, and only the polygon being entered is looked at;
// a zone border gets -1 in place of a step cost.
int32 goal_flood_cost(int16, int16, int16 destination_polygon_index, void*)
{
  return polygon_data_at(destination_polygon_index)->type == _polygon_is_zone_border ? -1 : 1;
}

// The first goal polygon a breadth-first flood from the polygon reaches.
int16 nearest_goal_polygon(int16 polygon_index)
{
  // The first call starts the flood from the polygon; the calls with NONE carry the same flood on,
  // until it has no polygon left to give.
  for (int16 p = flood_step(polygon_index, NO_FLOOD_COST_LIMIT, goal_flood_cost, _breadth_first, nullptr);
       p != NONE; p = flood_step(NONE, NO_FLOOD_COST_LIMIT, goal_flood_cost, _breadth_first, nullptr)) {
    if (polygon_data_at(p)->type == _polygon_is_goal)
      return p;
  }
  return NONE;
}

// The liquid of a polygon, or null.
const media_data* polygon_media(const polygon_data* polygon)
{
  // Going through uint16 keeps a negative index from being sign-extended into a huge size_t: -2
  // becomes 65534. NONE has been taken out before that.
  return polygon->media_index == NONE ? nullptr : media_data_at(size_t(uint16(polygon->media_index)));
}

} // namespace

// ---- Creation ----

int16 create_monster(const object_location& location, int16 type)
{
  // The type comes from the level's objects and placement rules.
  if (type < 0 || type >= NUMBER_OF_MONSTER_TYPES)
    return NONE;
  const monster_definition* definition = monster_definition_at(type);
  const int16 difficulty = dynamic_world->game_information.difficulty_level;
  const bool easy = difficulty == 0 || difficulty == 1;

  // On the two easy levels some aliens are left out. The counter is shared by all types and kept
  // in the world: at difficulty 0 every fourth such alien is refused (counter 4, 8, 12), at
  // difficulty 1 every eighth. A refused one is not counted as placed.
  if ((definition->flags & _monster_is_alien) && !(definition->flags & _monster_is_never_skipped) && easy) {
    dynamic_world->monster_skip_counter = int16(dynamic_world->monster_skip_counter + 1);
    if ((dynamic_world->monster_skip_counter & (difficulty == 0 ? 3 : 7)) == 0)
      return NONE;
  }

  // A neighbouring type takes over only when it is a monster's: never the
  // players' body type, never beyond the table.
  int16 final_type = type;
  uint16 creation_flags = _monster_never_activated;
  // The demotion flag is asked first, so a type with both flags is not promoted even on the hard
  // levels. At difficulty 0 every second candidate drops one type, at difficulty 1 every fourth.
  // The counter also advances when the neighbouring type is refused.
  if (definition->flags & _monster_may_be_demoted) {
    if (easy) {
      dynamic_world->monster_demotion_counter = int16(dynamic_world->monster_demotion_counter + 1);
      if ((dynamic_world->monster_demotion_counter & (difficulty == 0 ? 1 : 3)) == 0 && type - 1 > _monster_marine) {
        final_type = int16(type - 1);
        creation_flags = _monster_never_activated | _monster_was_demoted;
      }
    }
  } else if ((definition->flags & _monster_may_be_promoted) && (difficulty == 3 || difficulty == 4)) {
    dynamic_world->monster_demotion_counter = int16(dynamic_world->monster_demotion_counter + 1);
    // At difficulty 3 the mask is 1 and every second candidate is promoted; at difficulty 4 the
    // mask is 0, so the test holds each time.
    if ((dynamic_world->monster_demotion_counter & (difficulty == 3 ? 1 : 0)) == 0 &&
        type + 1 < NUMBER_OF_MONSTER_TYPES) {
      final_type = int16(type + 1);
      creation_flags = _monster_never_activated | _monster_was_promoted;
    }
  }
  // From here the definition is that of the type really made, so shape, flags and pitch agree with
  // monster->type. The placed type stays in use only for the count at the end.
  definition = monster_definition_at(final_type);

  int16 monster_index = NONE;
  // The lowest free slot is taken; a null from monster_slot_at marks the end of the array.
  for (int16 i = 0; monster_slot_at(i); ++i) {
    if (SLOT_IS_FREE(monster_slot_at(i))) {
      monster_index = i;
      break;
    }
  }
  if (monster_index == NONE)
    return NONE;
  // The players' bodies still to be made keep their slots (objects.h).
  const int16 kept = player_bodies_with_room_kept();
  // One slot more than the kept number must be free: with 2 kept, a third is needed. Counting can
  // start at monster_index because every slot below it is in use, and it stops as soon as the
  // answer is known.
  if (kept > 0 && final_type != _monster_marine) {
    int16 free_slots = 0;
    for (int16 i = monster_index; monster_slot_at(i) && free_slots <= kept; ++i)
      if (SLOT_IS_FREE(monster_slot_at(i)))
        ++free_slots;
    if (free_slots <= kept)
      return NONE;
  }
  // A player's body has no sequences of its own (the players' settings give
  // its shapes), and an object without a shape would be made hidden.
  const shape_ref shape = final_type == _monster_marine && definition->stationary_shape == NONE_SHAPE
                              ? monster_shape(definition, 0)
                              : monster_shape(definition, definition->stationary_shape);
  // The object is made only after the refusals above, so none of those returns leaves an object
  // behind without a monster.
  const int16 object_index = new_object_at_location(location, shape);
  if (object_index == NONE)
    return NONE;

  // Fields not set here keep the fill until the first activation sets them.
  monster_data* monster = monster_slot_at(monster_index);
  // Every byte is 0x80, so a two-byte field reads as 0x8080 in either byte order. The record
  // therefore starts out the same whatever the slot held before. Fields such as path and
  // target_index mean nothing until monster_set_active writes them.
  uint8 fill[SIZEOF_monster_data];
  std::fill(std::begin(fill), std::end(fill), uint8(0x80));
  unpack_monster_data(fill, monster, 1);
  // The top four bits of the location's flags hold the mode: flags of 0x2000 give 2, the mode that
  // heads for a goal.
  monster->activation_mode = int16(location.flags >> 12);
  uint16 flags = creation_flags;
  if (location.flags & _map_object_is_blind)
    flags |= _monster_is_blind;
  if (location.flags & _map_object_is_deaf)
    flags |= _monster_is_deaf;
  if (location.flags & _map_object_teleports_out)
    flags |= _monster_teleports_out_when_deactivated;
  monster->flags = flags;
  // NONE means the vitality has not been given yet. The first activation works it out from the
  // difficulty, and later ones find a real value and leave wounds as they are.
  monster->vitality = NONE;
  monster->type = final_type;
  monster->object_index = object_index;

  object_data* object = get_object_data(object_index);
  // The goal is looked for once, from the polygon the new object stands in; build_monster_path
  // heads for its centre while the monster is unlocked.
  monster->goal_polygon_index =
      monster->activation_mode == _activation_seeks_goal ? nearest_goal_polygon(object->polygon) : int16(NONE);
  monster->sound_location = object->location;
  monster->sound_polygon_index = object->polygon;
  // The used mark lives in the flags, so it has to follow the assignment of the whole field above,
  // which would wipe it.
  MARK_SLOT_AS_USED(monster);

  if (definition->flags & _monster_is_invisible)
    object->transfer_mode = _xfer_invisibility;
  // Tested after plain invisibility, so a type with both flags ends up with the subtle transfer
  // mode.
  if (definition->flags & _monster_is_subtly_invisible)
    object->transfer_mode = _xfer_subtle_invisibility;
  if (definition->flags & _monster_is_enlarged)
    object->flags |= _object_is_enlarged;
  if (definition->flags & _monster_is_half_size)
    object->flags |= _object_is_half_size;
  // Together with the owner set below, this leads from the object back to its monster's slot.
  object->permutation = monster_index;
  object->sound_pitch = definition->sound_pitch;
  SET_OBJECT_OWNER(object, _object_is_monster);
  object->flags |= _object_is_solid;
  object_positions_monster_made(final_type);

  // Counted as placed: a promoted or demoted monster stands for its type.
  object_was_created(_object_is_monster, type);
  return monster_index;
}

// ---- Activation and deactivation ----

void monster_set_active(int16 monster_index)
{
  // Wakes a sleeping monster that is not a player's body. It can return with the monster still
  // asleep, so a caller that relies on the result has to ask MONSTER_IS_ACTIVE afterwards, as
  // update_dormant_monster does.
  monster_data* monster = get_monster_data(monster_index);
  vassert(!MONSTER_IS_ACTIVE(monster));
  vassert(!MONSTER_IS_PLAYER(monster));
  object_data* object = get_object_data(monster->object_index);
  monster_definition* definition = monster_definition_at(monster->type);

  const bool hidden = OBJECT_IS_INVISIBLE(object);
  // A hidden monster sleeps on while its top is below the surface. Standing at 0 with height 800
  // it stays asleep under a liquid at 1000, but wakes with the liquid at 800 or lower.
  if (hidden && !(definition->flags & _monster_wakes_under_liquids)) {
    const media_data* media = polygon_media(polygon_data_at(object->polygon));
    if (media && object->location.z + definition->height < media->height)
      return;
  }

  monster->flags = uint16((monster->flags & _monster_flags_kept_at_activation) | MONSTER_IS_ACTIVE_BIT);
  // The old value is overwritten without being freed: monster_set_inactive has already released
  // the path of a monster put to sleep, and a new monster holds only the fill here.
  monster->path = NONE;
  monster->target_index = NONE;
  monster->mode = _monster_unlocked;
  // This changes the shared definition, so it lasts for all monsters of the type. It keeps the
  // remainder below from dividing by zero.
  if (definition->attack_frequency == 0)
    definition->attack_frequency = 1;
  // The random draw is made only for types that do not wait before their first attack, so the flag
  // also decides how many draws a waking costs. The others start at a random point below
  // attack_frequency, which spreads the first attacks of a group that wakes together.
  monster->ticks_since_attack = (definition->flags & _monster_waits_before_first_attack)
                                    ? definition->attack_frequency
                                    : int16(int32(next_global_random()) % definition->attack_frequency);
  monster->desired_height = object->location.z;
  monster->last_alert_tick = 0;
  // A height chosen to fail the range test in move_monster_vertically, so that a real one is drawn
  // there when a flyer first needs it.
  monster->random_flight_height = 0x7FFF;
  monster->external_velocity = 0;
  monster->vertical_velocity = 0;

  // Only aliens are scaled. A vitality of 100 becomes 50, 75, 100, 125 or 150 at difficulties 0 to
  // 4. The shifted part is rounded down, so 25 becomes 13 at difficulty 0.
  if (monster->vitality == NONE) {
    int16 vitality = definition->vitality;
    if (definition->flags & _monster_is_alien) {
      switch (dynamic_world->game_information.difficulty_level) {
      case 0: vitality = int16(vitality - (vitality >> 1)); break;
      case 1: vitality = int16(vitality - (vitality >> 2)); break;
      case 3: vitality = int16(vitality + (vitality >> 2)); break;
      case 4: vitality = int16(vitality + (vitality >> 1)); break;
      default: break;
      }
    }
    monster->vitality = vitality;
  }

  // The action is set before the path request because monster_needs_path reads it, and in a new
  // monster that field still holds the fill.
  monster_change_action(monster_index, _monster_is_stationary);
  monster_needs_path(monster_index, true);
  if (hidden)
    teleport_object_in(monster->object_index);
  handle_polygon_entry(object->polygon, object->polygon, NONE);
}

void monster_set_inactive(int16 monster_index)
{
  monster_data* monster = get_monster_data(monster_index);
  vassert(MONSTER_IS_ACTIVE(monster));
  // Puts an active monster to sleep, though one call may not be enough: a monster still in motion,
  // or one that has to teleport out first, is still active when this returns.
  const bool teleports_out = (monster->flags & _monster_teleports_out_when_deactivated) != 0;
  if (teleports_out)
    monster->external_velocity = monster->vertical_velocity = 0;
  // Sleeping monsters get no physics, so one put to sleep in mid-fall or while being pushed would
  // hang where it is. It stays awake until it has come to rest.
  if (monster->external_velocity != 0 || monster->vertical_velocity != 0)
    return;
  // Only the teleport is started here. The monster must stay active for its animation to run, and
  // update_monster_action removes it at the key frame.
  if (teleports_out && monster->action != _monster_is_teleporting_out) {
    monster_change_action(monster_index, _monster_is_teleporting_out);
    return;
  }
  monster_change_action(monster_index, _monster_is_stationary);
  // The path must be released now, since the next activation sets the field to NONE without
  // freeing it.
  if (monster->path != NONE) {
    free_path(monster->path);
    monster->path = NONE;
  }
  monster->flags = uint16(monster->flags & ~MONSTER_IS_ACTIVE_BIT);
}

// ---- Actions, modes and paths ----

void monster_change_action(int16 monster_index, int16 action)
{
  // Looks up the sequence for the action in the monster's definition and changes action and shape
  // together. If the type has no such sequence, nothing changes and the old action goes on, so a
  // caller cannot take the new action for granted.
  monster_data* monster = get_monster_data(monster_index);
  const monster_definition* definition = monster_definition_at(monster->type);
  uint16 sequence = NONE_SHAPE;
  switch (action) {
  case _monster_is_stationary:
  case _monster_is_waiting_to_attack_again: sequence = definition->stationary_shape; break;
  case _monster_is_moving: sequence = definition->moving_shape; break;
  case _monster_is_attacking_close: sequence = uint16(definition->melee_attack.attack_shape); break;
  case _monster_is_attacking_far: sequence = uint16(definition->ranged_attack.attack_shape); break;
  case _monster_is_being_hit: sequence = definition->hit_shape; break;
  case _monster_is_dying_hard: sequence = definition->hard_dying_shape; break;
  case _monster_is_dying_soft: sequence = definition->soft_dying_shape; break;
  case _monster_is_teleporting_in: sequence = definition->teleport_in_shape; break;
  case _monster_is_teleporting_out: sequence = definition->teleport_out_shape; break;
  // A flaming death has no sequence in the definition; one shape shared by all types is used for
  // it below.
  case _monster_is_dying_flaming: break;
  default:
    logMessageAt(logNoteLevel, "what is monster action #%d?", int(action));
    vassert(false);
  }
  shape_ref shape = action == _monster_is_dying_flaming ? FLAMING_DYING_SHAPE : NONE_SHAPE;
  if (action != _monster_is_dying_flaming) {
    if (sequence == NONE_SHAPE)
      return;
    shape = monster_shape(definition, sequence);
  }
  if (shape == NONE_SHAPE)
    return;

  monster->action = action;
  set_object_shape_and_transfer_mode(monster->object_index, shape, NONE);

  // These effects belong to the moment a hard death begins. update_dying_monster also comes
  // through here when a falling body has landed and its soft death turns into a hard one.
  if (action == _monster_is_dying_hard) {
    if (definition->flags & _monster_falls_when_dying)
      detonate_monster_shrapnel(monster_index);
    if (definition->flags & _monster_dies_in_a_blast) {
      services().start_world_fade(_fade_monster_blast);
      services().play_sound(services().exploding_sound(), nullptr, NONE, FIXED_ONE);
    }
  }
}

void monster_change_mode(int16 monster_index, int16 mode, int16 target_index)
{
  monster_data* monster = get_monster_data(monster_index);
  // A monster that gives up its lock with no path to follow asks for one, without being stopped.
  // The test needs the old mode, so it must come before the mode is written at the end.
  if (mode != _monster_locked && monster->mode == _monster_locked && monster->path == NONE)
    monster_needs_path(monster_index, false);
  switch (mode) {
  case _monster_locked:
    monster->target_index = target_index;
    monster->flags = uint16(monster->flags & ~_monster_target_hurt_it);
    break;
  // target_index is left alone in both modes, so that the search rota can look for the same target
  // again and renew the lock.
  case _monster_losing_lock:
  case _monster_lost_lock: break;
  case _monster_unlocked: monster->target_index = NONE; break;
  default: vassert(false);
  }
  monster->mode = mode;
}

void monster_needs_path(int16 monster_index, bool stop)
{
  // Only sets the request; update_active_monster builds the path later. Without stop the monster
  // goes on along its present path until then. With stop the path is freed and a moving monster
  // stands still, while other actions, such as being hit, run on.
  monster_data* monster = get_monster_data(monster_index);
  if (stop) {
    if (monster->path != NONE) {
      free_path(monster->path);
      monster->path = NONE;
    }
    if (monster->action == _monster_is_moving)
      monster_change_action(monster_index, _monster_is_stationary);
  }
  monster->flags = uint16(monster->flags | _monster_needs_path);
}

// ---- The per-tick update ----

namespace {

// Gravity, flight, liquids and landing; returns the object's height before.
world_distance move_monster_vertically(int16 monster_index, monster_data* monster, object_data* object,
                                       const monster_definition* definition)
{
  const polygon_data* polygon = polygon_data_at(object->polygon);
  const media_data* media = polygon_media(polygon);
  const bool dying = MONSTER_IS_DYING(monster);
  // A dying floater or flyer loses its flight here and falls like a walker. The value keeps the
  // flag bits themselves, which the landing rules below tell apart.
  const uint32 free_flight = dying ? 0 : definition->flags & (_monster_floats | _monster_flies);

  world_distance gravity = definition->gravity;
  if (static_world->environment_flags & _environment_low_gravity)
    gravity = world_distance(gravity >> 1);
  world_distance floor = polygon->floor_height;
  // For floaters and flyers the surface stands in for the floor: with the floor at 0 and the
  // liquid at 512 they keep to 576. Walkers keep the real floor and wade.
  if (media && free_flight && media->height > floor)
    floor = world_distance(media->height + LIQUID_FLOAT_CLEARANCE);

  const world_distance old_height = object->location.z;
  // Damage is dealt once the object's base is below the surface. It may start the monster's death,
  // which is why dying is asked again below, while free_flight keeps the earlier answer for this
  // tick.
  if (media && old_height < media->height) {
    if (const damage_definition* damage = get_media_damage(polygon->media_index, FIXED_ONE))
      monster_take_damage(monster_index, NONE, NONE, nullptr, damage, NONE);
  }

  world_distance desired = monster->desired_height;
  if (desired == NONE || MONSTER_IS_DYING(monster))
    desired = polygon->floor_height;
  world_distance height = object->location.z;
  const bool rising = desired > height;
  const bool sinking = desired < height;
  int32 velocity = monster->vertical_velocity;
  const int32 terminal = definition->terminal_velocity;
  // Without flight, a fall gains speed up to the terminal velocity: at -95 with gravity 10 and a
  // limit of 100 the result is -100. A desired height above the body, as when the floor has risen,
  // is taken at once and the speed is dropped.
  if (!free_flight) {
    if (sinking)
      velocity = std::max(velocity - gravity, -terminal);
    if (rising) {
      velocity = 0;
      height = desired;
    }
  } else {
    // An attacking floater or flyer gains no downward speed, but may still be sped upwards.
    if (sinking && !attacking(monster))
      velocity = std::max(velocity - gravity, -terminal);
    if (rising)
      velocity = std::min(velocity + gravity, terminal);
  }

  // The sum is made in int32 so that it cannot wrap in a world_distance. The ceiling bound comes
  // second and so has the last word where the space is lower than the body.
  int32 next = std::max<int32>(height + velocity, polygon->floor_height);
  next = std::min<int32>(next, polygon->ceiling_height - definition->height);
  object->location.z = world_distance(next);

  // Walkers and pure floaters stop dead at the desired height: falling from 30 at -50 towards 0,
  // they end at 0 with no speed left.
  if (free_flight == 0 || free_flight == _monster_floats) {
    if (desired >= object->location.z && velocity < 0) {
      velocity = 0;
      object->location.z = desired;
    }
    if (object->location.z >= desired && velocity > 0 && rising) {
      velocity = 0;
      object->location.z = desired;
    }
  }
  // Flyers keep half their speed when they reach the desired height: a rise of 20 becomes 10 and
  // carries them past it on the next tick, so they bob around the height and do not stop at it.
  if (free_flight & _monster_flies) {
    if (desired >= object->location.z && sinking) {
      velocity >>= 1;
      object->location.z = desired;
    }
    if (object->location.z >= desired && rising) {
      velocity >>= 1;
      object->location.z = desired;
    }
  }
  monster->vertical_velocity = world_distance(velocity);

  // The desired height was read at the top, so what is set from here on guides the next tick. For
  // floaters the floor here is the one raised above the liquid.
  if (!(free_flight & _monster_flies)) {
    monster->desired_height = floor;
  } else if (locked_or_losing(monster) && target_of(monster)) {
    const monster_data* target = target_of(monster);
    const object_data* target_object = get_object_data(target->object_index);
    const monster_definition* target_definition = monster_definition_at(target->type);
    // Lines up the middles of the two bodies and adds the preferred hover height. With the target
    // at 1000, heights of 800 and 400 and a preference of 100, the result is 1000 + 200 + 100 =
    // 1300. It is then kept a quarter of the flyer's height off the floor and its whole height
    // below the ceiling.
    int32 hover = target_object->location.z + (target_definition->height - definition->height) / 2 +
                  definition->preferred_hover_height;
    hover = std::max<int32>(hover, floor + definition->height / 4);
    hover = std::min<int32>(hover, polygon->ceiling_height - definition->height);
    monster->desired_height = world_distance(hover);
  } else {
    // A flyer without a target keeps its random height until the floor or ceiling of its polygon
    // rules it out. With floor 0, ceiling 2048 and height 512 the new one is drawn below 1536. If
    // the body has no room to spare, the floor is taken and no random number is drawn.
    if (monster->random_flight_height < floor || monster->random_flight_height > polygon->ceiling_height) {
      const int32 span = int32(polygon->ceiling_height) - floor - definition->height;
      monster->random_flight_height =
          world_distance(floor + (span >= 1 ? int32(next_global_random()) % span : 0));
    }
    monster->desired_height = monster->random_flight_height;
  }
  return old_height;
}

// A splash where the body crossed the liquid's surface this tick.
void splash_monster(const object_data* object, world_distance old_height)
{
  const polygon_data* polygon = polygon_data_at(object->polygon);
  const media_data* media = polygon_media(polygon);
  if (!media)
    return;
  int16 kind = NONE;
  // A body exactly at the surface counts as out of the liquid: going from 90 to 100 with the
  // surface at 100 is leaving, and going from 100 to 90 is entering.
  if (old_height < media->height && object->location.z >= media->height)
    kind = _media_detonation_body_leaving;
  else if (old_height >= media->height && object->location.z < media->height)
    kind = _media_detonation_body_entering;
  if (kind == NONE)
    return;
  int16 effect = NONE;
  get_media_detonation_effect(polygon->media_index, kind, effect);
  if (effect == NONE)
    return;
  // The splash is placed at the surface, not at the body's own height, which may already be well
  // past it.
  const world_coord3d at = {object->location.x, object->location.y, media->height};
  new_effect(&at, object->polygon, effect, object->facing);
}

// A new path towards what the mode says.
void build_monster_path(int16 monster_index, monster_data* monster, const monster_definition* definition)
{
  if (monster->path != NONE) {
    free_path(monster->path);
    monster->path = NONE;
  }
  // Cleared before the rest because the mode change after a failed build may set the request
  // again, and that one has to last.
  monster->flags = uint16(monster->flags & ~_monster_needs_path);
  const object_data* object = get_object_data(monster->object_index);

  // A lost lock ends here, so the switch below needs no case for it.
  if (monster->mode == _monster_lost_lock)
    monster_change_mode(monster_index, _monster_unlocked, NONE);
  world_point2d destination = {0, 0};
  int16 destination_polygon = NONE;
  switch (monster->mode) {
  case _monster_unlocked:
    if (monster->goal_polygon_index != NONE) {
      destination = polygon_data_at(monster->goal_polygon_index)->center;
      destination_polygon = monster->goal_polygon_index;
    }
    break;
  case _monster_locked:
  case _monster_losing_lock: {
    // The draw is made only for types with a mask. A mask of 15 plays the sound when the four low
    // bits are all zero, about once in sixteen paths.
    if (definition->random_sound_mask && (next_global_random() & definition->random_sound_mask) == 0)
      sound_at_object(monster->object_index, definition->random_sound);
    // If the target's record is no longer in use, the destination polygon stays NONE and the path
    // is built without a destination.
    const monster_data* target = target_of(monster);
    if (!target)
      break;
    const object_data* target_object = get_object_data(target->object_index);
    if (!(definition->flags & _monster_runs_from_target)) {
      destination = {target_object->location.x, target_object->location.y};
      destination_polygon = MONSTER_IS_PLAYER(target) ? supporting_polygon_of_monster(monster->target_index)
                                                      : target_object->polygon;
    } else {
      // For a monster that runs away this is a direction, not a place: the vector from the target
      // to itself. At (500, 200) with the target at (300, 600) it is (200, -400). The destination
      // polygon stays NONE.
      destination = {world_distance(object->location.x - target_object->location.x),
                     world_distance(object->location.y - target_object->location.y)};
    }
    break;
  }
  default: vassert(false);
  }

  monster_pathfinding_data datum = {definition, destination_polygon != NONE};
  const world_point2d source = {object->location.x, object->location.y};
  monster->path = build_path(source, object->polygon, destination, destination_polygon,
                             world_distance(3 * definition->radius), monster_path_cost, &datum);
  if (monster->path == NONE) {
    // A monster being hit keeps that action; its last frame sets it moving again.
    if (monster->action != _monster_is_being_hit)
      monster_change_action(monster_index, _monster_is_stationary);
    // If the monster was locked, this change finds no path and sets the request again, so another
    // build is tried on a later tick.
    monster_change_mode(monster_index, _monster_unlocked, NONE);
  } else {
    monster_follow_path(monster_index);
  }
}

// The leftovers of a death that has shown its last frame, and the slot
// freed.
void finish_dying(monster_data* monster, const monster_definition* definition)
{
  object_data* object = get_object_data(monster->object_index);
  uint16 corpse = NONE_SHAPE;
  switch (monster->action) {
  case _monster_is_dying_soft:
    if (definition->soft_dead_shape != NONE_SHAPE)
      corpse = monster_shape(definition, definition->soft_dead_shape);
    break;
  case _monster_is_dying_hard:
    if (definition->hard_dead_shape != NONE_SHAPE)
      corpse = monster_shape(definition, definition->hard_dead_shape);
    break;
  default: corpse = FLAMING_DEAD_SHAPE; break;
  }

  // Only a soft death leaves the carried item. This must come before the object is removed or
  // turned into garbage, since its position is read here.
  if (monster->action == _monster_is_dying_soft && definition->carried_item_type != NONE) {
    world_coord3d at;
    int16 polygon_index = NONE;
    random_point_near(object->location, object->polygon, definition->radius, at, polygon_index);
    if (polygon_index != NONE) {
      const int16 type = polygon_data_at(polygon_index)->type;
      // No item is left where it could not be reached or would not stay put in the ordinary way:
      // impassable polygons, platforms and teleporters are passed over, and the item is then not
      // made at all.
      if (type != _polygon_is_item_impassable && type != _polygon_is_monster_impassable &&
          type != _polygon_is_platform && type != _polygon_is_teleporter) {
        object_location location = object_location();
        location.location = {at.x, at.y, 0};
        location.polygon_index = polygon_index;
        new_item(location, definition->carried_item_type);
      }
    }
  }

  if (corpse == NONE_SHAPE) {
    remove_object(monster->object_index);
  } else {
    turn_object_into_garbage(monster->object_index);
    randomize_object_sequence(monster->object_index, corpse);
  }

  // Undoes the change of type so that the count matches the one create_monster made: a type 5
  // demoted to 4 was counted as 5 and is taken off as 5. The flags have to be read before the slot
  // is freed.
  int16 placed_type = monster->type;
  if (monster->flags & _monster_was_promoted)
    placed_type = int16(placed_type - 1);
  else if (monster->flags & _monster_was_demoted)
    placed_type = int16(placed_type + 1);
  object_was_removed(_object_is_monster, placed_type);
  MARK_SLOT_AS_FREE(monster);
}

void update_dying_monster(int16 monster_index, monster_data* monster, const monster_definition* definition,
                          bool key_frame, bool last_frame)
{
  object_data* object = get_object_data(monster->object_index);
  // A falling body stays in its soft death until it has no push left and lies at its desired
  // height, leaving a contrail on the way if it has one. Then it changes to the hard death. The
  // early return keeps the animation's last frame from ending the death in the air.
  if ((definition->flags & _monster_falls_when_dying) && monster->action == _monster_is_dying_soft) {
    if (monster->external_velocity == 0 && object->location.z == monster->desired_height)
      monster_change_action(monster_index, _monster_is_dying_hard);
    else if (definition->contrail_effect != NONE)
      new_effect(&object->location, object->polygon, definition->contrail_effect, object->facing);
    return;
  }
  // A key frame reported while the sequence stands at frame 0 does not set off the shrapnel.
  if (key_frame && GET_SEQUENCE_FRAME(object->sequence) != 0)
    detonate_monster_shrapnel(monster_index);
  if (last_frame)
    finish_dying(monster, definition);
}

void update_monster_action(int16 monster_index, monster_data* monster, const monster_definition* definition,
                           bool key_frame, bool last_frame)
{
  switch (monster->action) {
  case _monster_is_stationary:
  case _monster_is_waiting_to_attack_again:
  case _monster_is_moving: monster_walk(monster_index); break;

  case _monster_is_attacking_close:
  case _monster_is_attacking_far:
    // The lock is checked again at the key frame: an attack whose target has been given up plays
    // to its end without firing.
    if (key_frame && MONSTER_IS_ACTIVE(monster) && locked_or_losing(monster))
      fire_monster_attack(monster_index);
    if (last_frame) {
      // The count is used up only below zero: from 0, the first finished animation ends the attack
      // without asking try_monster_attack for another.
      monster->attack_repetitions = int16(monster->attack_repetitions - 1);
      const bool used_up = monster->attack_repetitions < 0;
      if (used_up || !try_monster_attack(monster_index)) {
        const bool waits =
            used_up && (definition->flags & _monster_waits_after_attacking) && locked_or_losing(monster);
        // The order matters: the stopping path request turns a moving monster stationary until its
        // new path is built, but leaves a waiting one waiting. The pause is given only when the
        // repetitions ran out, not when a further attack could not be made.
        monster_change_action(monster_index, waits ? _monster_is_waiting_to_attack_again : _monster_is_moving);
        monster_needs_path(monster_index, true);
        monster->ticks_since_attack = 0;
      }
    }
    break;

  case _monster_is_being_hit:
    apply_external_velocity(monster_index);
    if (last_frame) {
      // Here the request comes before the change of action. The other way round, its stop would
      // turn the moving action back to stationary.
      monster_needs_path(monster_index, true);
      monster_change_action(monster_index, _monster_is_moving);
      monster->external_velocity = 0;
    }
    break;

  case _monster_is_dying_hard:
  case _monster_is_dying_soft:
  case _monster_is_dying_flaming:
    apply_external_velocity(monster_index);
    update_dying_monster(monster_index, monster, definition, key_frame, last_frame);
    break;

  case _monster_is_teleporting_in:
    if (last_frame) {
      // The action is also written directly because monster_change_action leaves it alone for a
      // type without a moving shape, which would otherwise stay in the teleport.
      monster->action = _monster_is_moving;
      monster_change_action(monster_index, _monster_is_moving);
      monster_retarget(monster_index, find_monster_target(monster_index, false));
    }
    break;

  case _monster_is_teleporting_out:
    // The action is set by hand, without a dying shape, before monster_died is called. The body
    // goes within the same tick and finish_dying is not run, so there is no corpse and no carried
    // item. The slot is freed last because the calls before it need the record and its object.
    if (key_frame) {
      monster->action = _monster_is_dying_soft;
      monster_died(monster_index);
      teleport_object_out(monster->object_index);
      remove_object(monster->object_index);
      MARK_SLOT_AS_FREE(monster);
    }
    break;

  default: vassert(false);
  }
}

// The rota cursors and whether each rota is still open this tick.
struct monster_rotas {
  // The search rota opens every tick, the path rota only when move_monsters opens it. An open rota
  // closes once it has served a monster, and the taken marks tell whether its cursor should start
  // over.
  bool search_open = true;
  bool search_taken = false;
  bool path_open = false;
  bool path_taken = false;
};

void update_dormant_monster(int16 i, monster_data* monster, monster_rotas& rotas)
{
  // At most one monster searches for a target in a tick, awake or asleep, and only one past the
  // cursor. Blind monsters do not search in their sleep.
  if (!rotas.search_open || (monster->flags & _monster_is_blind) || i <= dynamic_world->target_search_cursor)
    return;
  const int16 target = find_monster_target(i, false);
  monster_retarget(i, target);
  // Retargeting may have woken the monster, but need not have, so both its activity and its lock
  // are checked before others are alerted.
  if (MONSTER_IS_ACTIVE(monster) && locked_or_losing(monster))
    alert_nearby_monsters(target, i, 0x01);
  // The turn is spent even when no target was found; otherwise a monster that sees nothing would
  // hold up those after it.
  rotas.search_open = false;
  rotas.search_taken = true;
  dynamic_world->target_search_cursor = i;
}

void update_active_monster(int16 i, monster_data* monster, monster_rotas& rotas)
{
  object_data* object = get_object_data(monster->object_index);
  const monster_definition* definition = monster_definition_at(monster->type);

  apply_polygon_damage(object->polygon, i);
  monster->flags = uint16(monster->flags & ~_monster_was_blocked);

  const world_distance old_height = move_monster_vertically(i, monster, object, definition);

  const world_distance h = definition->height;
  // The sound comes from the middle of the body, with the half rounded up: a height of 801 adds
  // 401.
  monster->sound_location = {object->location.x, object->location.y, world_distance(object->location.z + h - h / 2)};
  monster->sound_polygon_index = object->polygon;

  splash_monster(object, old_height);

  bool key_frame = false, last_frame = false;
  const bool floats_or_flies = (definition->flags & (_monster_floats | _monster_flies)) != 0;
  // While a body is pushed or falling its animation stands still and both frame marks stay false,
  // so no attack fires and no death ends before it comes to rest. Floaters and flyers are animated
  // in motion too, except while a hit is pushing them.
  if ((monster->external_velocity == 0 && monster->vertical_velocity == 0) ||
      (floats_or_flies && !(monster->action == _monster_is_being_hit && monster->external_velocity != 0))) {
    animate_object(monster->object_index);
    key_frame = (object->flags & _object_reached_key_frame) != 0;
    last_frame = (object->flags & _object_animation_wrapped) != 0;
  }

  if (rotas.search_open && i > dynamic_world->target_search_cursor && !MONSTER_IS_DYING(monster) &&
      monster->mode != _monster_locked) {
    // A monster that is losing or has lost its lock only looks for its old target again; it does
    // not pick a new one here. The turn is spent either way.
    if (monster->mode == _monster_losing_lock || monster->mode == _monster_lost_lock) {
      if (target_of(monster) && monster_can_see(i, monster->target_index, false))
        monster_retarget(i, monster->target_index);
    } else {
      monster_retarget(i, find_monster_target(i, false));
    }
    rotas.search_open = false;
    rotas.search_taken = true;
    dynamic_world->target_search_cursor = i;
  }

  // A monster that has no path builds one at once, without waiting for its turn; one that still
  // has a path to follow waits for the rota. While the rota is open, a build out of turn uses it
  // up as well and moves the cursor to this monster.
  if ((monster->flags & _monster_needs_path) && !MONSTER_IS_DYING(monster) && !attacking(monster) &&
      ((rotas.path_open && i > dynamic_world->path_build_cursor) || monster->path == NONE)) {
    build_monster_path(i, monster, definition);
    if (rotas.path_open) {
      dynamic_world->path_build_cursor = i;
      rotas.path_open = false;
      rotas.path_taken = true;
    }
  }

  // Asked again because damage, retargeting and path building have run since move_monsters looked.
  if (MONSTER_IS_ACTIVE(monster))
    update_monster_action(i, monster, definition, key_frame, last_frame);
}

} // namespace

void move_monsters()
{
  // The neighbourhood queries of the pass find the objects by where they
  // stand, in the order the lists hold them.
  const ObjectPositionPass positions;
  monster_rotas rotas;
  // New paths for monsters that still have one are built on every fourth tick only, one monster at
  // a time.
  rotas.path_open = (dynamic_world->tick_count & 3) == 0;
  const bool path_rota_was_open = rotas.path_open;

  for (size_t slot = 0;; ++slot) {
    // Most slots are free: they are passed over in a loop of their own.  The
    // bound is read anew after each monster, whose acts may change the array.
    const size_t count = monster_slot_count();
    slot = next_used_slot(monsters.data(), slot, count);
    if (slot >= count)
      break;
    const int16 i = int16(slot);
    monster_data* monster = monsters.data() + slot;
    if (monster->type == _monster_marine)
      continue;
    if (!MONSTER_IS_ACTIVE(monster)) {
      update_dormant_monster(i, monster, rotas);
      continue;
    }
    // An active monster whose object is hidden gets no update at all: no physics, no animation, no
    // turn in the rotas.
    if (OBJECT_IS_INVISIBLE(get_object_data(monster->object_index)))
      continue;
    update_active_monster(i, monster, rotas);
  }

  // No monster past the cursor took a turn, so the round starts again on the next tick. With
  // searchers in slots 2, 5 and 9, three ticks serve them in that order, the fourth serves none
  // and resets the cursor, and the fifth comes back to 2.
  if (!rotas.search_taken)
    dynamic_world->target_search_cursor = NONE;
  // Reset only on a tick when the rota was open; otherwise each of the closed ticks in between
  // would throw the cursor back to the start.
  if (path_rota_was_open && !rotas.path_taken)
    dynamic_world->path_build_cursor = NONE;

  // The count of killed civilians fades by one at a time: every 128 ticks at difficulty 0, up to
  // every 2048 at difficulty 4. A difficulty outside the table gives a mask of 0, which lowers the
  // count on every tick.
  if (dynamic_world->civilians_killed_by_players) {
    static const int32 masks[] = {0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF};
    const int16 difficulty = dynamic_world->game_information.difficulty_level;
    const int32 mask = difficulty >= 0 && difficulty < 5 ? masks[difficulty] : 0;
    if ((dynamic_world->tick_count & mask) == 0)
      dynamic_world->civilians_killed_by_players = int16(dynamic_world->civilians_killed_by_players - 1);
  }
}
