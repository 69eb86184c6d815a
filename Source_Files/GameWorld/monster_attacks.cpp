// Monster attacks and every kind of damage that reaches a monster: starting
// an attack, aiming and firing it, taking a hit (players' bodies are handed
// to the players' damage), the kick that throws the body back, damage in a
// radius, shrapnel, and platforms crushing what no longer fits.
#include "monsters.h"

#include <algorithm>
#include <cstdint>

#include "csalerts.h"
#include "dynamic_limits.h"
#include "map_geometry.h"
#include "objects.h"
#include "physics.h"
#include "player.h"
#include "projectiles.h"
#include "solenari2.h"
#include "world_services.h"

namespace {

// Damage types whose deaths may be in flames.
bool burns(int16 damage_type)
{
  // This alone does not decide a burning death: hurt_monster also asks for the monster's
  // _monster_can_die_in_flames flag.
  return damage_type == _damage_flame || damage_type == _damage_alien_weapon || damage_type == _damage_lava;
}

// Vertical velocity a push may leave, either way.
const world_distance MAXIMUM_PUSHED_VERTICAL_VELOCITY = 204;
// A dying monster is thrown at least this hard.
const int32 MINIMUM_DYING_KICK = 128;
// The game type in which an explosion hurts its own maker last.
const int16 _game_of_rugby = 7;

// attack_none means that no attack was picked at all; attack_blocked means that one was picked but
// could not go. try_monster_attack reports true for the second and false for the first.
enum attack_outcome { attack_none, attack_blocked, attack_started };

// For indices that may be stale, such as a target or an aggressor that has since gone: a slot no
// longer in use gives null instead of a leftover record.
monster_data* used_monster(int16 monster_index)
{
  monster_data* monster = monster_slot_at(monster_index);
  return monster && SLOT_IS_USED(monster) ? monster : nullptr;
}

bool is_player_body(int16 monster_index)
{
  const monster_data* monster = used_monster(monster_index);
  return monster && MONSTER_IS_PLAYER(monster);
}

// The attack code trusts a monster's target_index only in these two modes.
inline bool locked_or_losing(const monster_data* monster)
{
  return monster->mode == _monster_locked || monster->mode == _monster_losing_lock;
}

inline world_point2d flat(const world_coord3d& p) { return {p.x, p.y}; }

// Repetitions of an attack at the game's difficulty.
int16 repetitions_for_difficulty(int16 repetitions)
{
  switch (dynamic_world->game_information.difficulty_level) {
  case 0:
  // On the two lowest levels 8 repetitions become 3, 3 become 1, and a single one becomes 0.
  case 1: return int16(repetitions > 3 ? repetitions / 2 - 1 : repetitions / 2);
  // One repetition less, but never reduced to none: 3 become 2, while 1 stays 1.
  case 2: return int16(repetitions > 1 ? repetitions - 1 : repetitions);
  default: return repetitions;
  }
}

// The 32-bit square root of a sum of squares that may exceed 32 bits.
int32 root_of(int64 sum_of_squares)
{
  // Larger sums are held at the 32-bit limit. A plain cast would wrap instead: 65536 squared would
  // become 0 and a far target would seem to be at no distance.
  return integer_sqrt(uint32(std::min<int64>(sum_of_squares, INT64_C(0xFFFFFFFF))));
}

// The gathered objects of every area damage in progress: a hit can make
// shrapnel go off, which damages an area of its own before the first one
// has been gone through.  Each call keeps its objects at the top while it
// works.  A monster starts to die once, so the nesting is at most one level
// per monster slot; the room for that is made at level entry, up to a bound:
// with large limits the worst case, gathering times monsters, would outgrow
// the machine's memory, and a chain deeper than the room made grows it.
std::vector<int16> area_damage_stack;
// Scratch list for one gathering. It is copied to the stack above before any damage is dealt, so a
// nested blast may refill it freely.
std::vector<int16> gathered;
// Counted in entries, not bytes, and a limit only on the room reserved ahead, not on how far the
// stack may grow.
const size_t MAXIMUM_AREA_DAMAGE_ROOM = 65536;

} // namespace

// ---- Attacks ----

int16 aim_monster_attack(int16 monster_index, int16 target_index, const attack_definition& attack,
                         world_coord3d& origin, world_coord3d* target_point, world_coord3d& vector, angle facing)
{
  // Finds the muzzle and the shot's direction, and returns the polygon the muzzle lies in. With a
  // target the vector leads to it and the elevation is stored in the monster; without one the
  // vector follows the facing and uses the stored elevation. Testing an attack therefore prepares
  // the later firing.
  monster_data* monster = get_monster_data(monster_index);
  const object_data* object = get_object_data(monster->object_index);

  origin = object->location;
  origin.z = world_distance(origin.z + attack.dz);
  world_point2d at = flat(origin);
  // The muzzle is shifted sideways by dy, at a right angle to the facing, then forward by dx.
  // Negating dy thus mirrors it to the other side of the body, which fire_monster_attack uses for
  // paired shots.
  move_point2d(at, attack.dy, NORMALIZE_ANGLE(facing + QUARTER_CIRCLE));
  move_point2d(at, attack.dx, NORMALIZE_ANGLE(facing));
  origin.x = at.x;
  origin.y = at.y;

  const monster_data* target = target_index == NONE ? nullptr : used_monster(target_index);
  if (target) {
    const object_data* target_object = get_object_data(target->object_index);
    const world_distance h = monster_definition_at(target->type)->height;
    world_coord3d aim = target_object->location;
    // Aims at about three quarters of the target's height, since an object's location is at its
    // feet: a height of 800 gives 200 + 400 = 600 above them.
    aim.z = world_distance(aim.z + h / 4 + h / 2);
    if (target_point)
      *target_point = aim;
    const int32 dx = int32(aim.x) - origin.x, dy = int32(aim.y) - origin.y, dz = int32(aim.z) - origin.z;
    vector = {world_distance(dx), world_distance(dy), world_distance(dz)};
    const int32 length = root_of(int64(dx) * dx + int64(dy) * dy);
    // The elevation is the slope times 1024: a target 512 higher at a horizontal distance of 2048
    // gives 256. A target straight above or below has no horizontal length, so it gets 0 instead
    // of a division by zero.
    monster->shot_elevation = length ? int16(dz * 1024 / length) : int16(0);
  } else {
    const angle theta = NORMALIZE_ANGLE(facing);
    vector = {cosine_table[theta], sine_table[theta], monster->shot_elevation};
  }
  // Traced from the body's centre, whose polygon is known, to the muzzle, which may already lie in
  // a neighbouring polygon or outside the map.
  return find_destination_polygon(flat(object->location), at, object->polygon);
}

namespace {

// Whether attack A at the target can go: started, blocked, or (for an
// attack that cannot leave at all) blocked as well; obstruction gets the
// monster the shot would hit first.
attack_outcome try_attack(int16 monster_index, monster_data* monster, const attack_definition& attack, bool melee,
                          int16& obstruction)
{
  // The caller must have made sure that the target is in use, because it is fetched here without a
  // check.
  const object_data* object = get_object_data(monster->object_index);
  const monster_data* target = get_monster_data(monster->target_index);
  const object_data* target_object = get_object_data(target->object_index);

  world_coord3d origin, target_point, vector;
  const int16 origin_polygon =
      aim_monster_attack(monster_index, monster->target_index, attack, origin, &target_point, vector, object->facing);
  const bool can_leave = preflight_projectile(origin, origin_polygon, target_point, attack.error, attack.type,
                                              monster_index, monster->type, &obstruction);
  // The relation value 2 stands for an enemy. An enemy in the way, which may be the target itself,
  // is a fair hit and does not block the attack.
  const bool hostile_in_the_way = obstruction != NONE && monster_relation(monster_index, obstruction) == 2;
  bool blocked = !can_leave;
  if (!blocked) {
    // A close attack goes when an enemy is hit first or the line to the target is clear; a friend
    // in between does not stop it. A ranged attack is stopped by anyone in the way who is not an
    // enemy, and needs the clear line only when nobody is.
    if (melee) {
      blocked = !hostile_in_the_way && line_is_obstructed(object->polygon, flat(object->location),
                                                          target_object->polygon, flat(target_object->location));
    } else {
      blocked = obstruction != NONE ? !hostile_in_the_way
                                    : line_is_obstructed(object->polygon, flat(object->location),
                                                         target_object->polygon, flat(target_object->location));
    }
  }
  if (blocked || uint16(attack.attack_shape) == NONE_SHAPE)
    return attack_blocked;
  return attack_started;
}

} // namespace

bool try_monster_attack(int16 monster_index)
{
  // Picks an attack by the target's distance and the monster's flags, tests it, and starts it by
  // changing the action; the projectile itself comes later from fire_monster_attack. The result is
  // true as soon as an attack was picked, even if it was blocked.
  monster_data* monster = get_monster_data(monster_index);
  const monster_definition* definition = monster_definition_at(monster->type);
  attack_outcome outcome = attack_none;
  int16 obstruction = NONE;

  // An inactive monster, one without a lock, or one whose target has gone gets no target and ends
  // as attack_none.
  const monster_data* target =
      MONSTER_IS_ACTIVE(monster) && locked_or_losing(monster) ? used_monster(monster->target_index) : nullptr;
  if (target) {
    object_data* object = get_object_data(monster->object_index);
    const object_data* target_object = get_object_data(target->object_index);
    const world_distance distance = point_distance_2d(flat(object->location), flat(target_object->location));
    const angle direction = angle_of_vector(int32(target_object->location.x) - object->location.x,
                                            int32(target_object->location.y) - object->location.y);
    // The target's bearing relative to the facing counts as behind from 192 to 320 inclusive: 192
    // gives 0 and 320 gives 128, but 321 gives 129 and fails. The mask wraps a smaller bearing
    // such as 191 round to the top of the range, so it fails too.
    const bool behind = ((int32(direction) - object->facing - 192) & (NUMBER_OF_ANGLES - 1)) < 129;

    const attack_definition* attack = nullptr;
    bool melee = false;
    if (!((definition->flags & _monster_holds_fire_behind_it) && behind)) {
      const attack_definition& close = definition->melee_attack;
      const attack_definition& far = definition->ranged_attack;
      // An attack already under way keeps its kind, and its range is not tested again, so a target
      // stepping back does not switch or cancel it here.
      if (monster->action == _monster_is_attacking_close) {
        attack = &close;
        melee = true;
      } else if (monster->action == _monster_is_attacking_far) {
        attack = &far;
      } else {
        const bool far_possible = far.type != NONE && distance < far.range;
        const bool close_possible = close.type != NONE && distance < close.range;
        if (close_possible) {
          // Within melee reach, a monster with this flag picks its ranged attack on an odd draw.
          // The draw stands last in the condition, so monsters it does not concern take no number
          // from the shared random sequence.
          if ((definition->flags & _monster_tries_ranged_first) && far.type != NONE && (next_global_random() & 1)) {
            attack = &far;
          } else {
            attack = &close;
            melee = true;
          }
        } else if (far_possible) {
          attack = &far;
        }
      }
    }

    if (attack) {
      outcome = try_attack(monster_index, monster, *attack, melee, obstruction);
      if (outcome == attack_started) {
        // The monster turns to its target only once the attack has started; the test above still
        // used the old facing for the muzzle.
        object->facing = direction;
        const int16 action = melee ? _monster_is_attacking_close : _monster_is_attacking_far;
        // Only a newly entered attack gets a fresh count; one still running keeps what is left of
        // it. The count is stored after the action change, so nothing the change does to that
        // field can replace it.
        if (monster->action != action) {
          const int16 repetitions = repetitions_for_difficulty(attack->repetitions);
          monster_change_action(monster_index, action);
          monster->attack_repetitions = repetitions;
        }
        // On difficulty level 4 a started attack leaves this counter running, so the time before
        // the attack still counts towards the next one.
        if (dynamic_world->game_information.difficulty_level != 4)
          monster->ticks_since_attack = 0;
      }
    }
  }

  // Without a started attack the counter restarts on every difficulty level, level 4 included.
  if (outcome != attack_started) {
    monster->ticks_since_attack = 0;
    // The sound is for a friendly player standing in the line of fire, 1 being the friendly
    // relation. The obstruction is still NONE when no attack was tested, and then nothing plays.
    if (is_player_body(obstruction) && monster_relation(monster_index, obstruction) == 1)
      sound_at_object(monster->object_index, definition->blocked_shot_sound);
  }
  return outcome != attack_none;
}

void fire_monster_attack(int16 monster_index)
{
  // Fires the attack that the current action stands for. The lock is checked again, since it may
  // have been lost after the attack started.
  monster_data* monster = get_monster_data(monster_index);
  const monster_definition* definition = monster_definition_at(monster->type);
  if (!MONSTER_IS_ACTIVE(monster) || !locked_or_losing(monster))
    return;
  // A copy, because the second shot of a pair flips dy and the monster's definition must keep its
  // own value.
  attack_definition attack;
  if (monster->action == _monster_is_attacking_close)
    attack = definition->melee_attack;
  else if (monster->action == _monster_is_attacking_far)
    attack = definition->ranged_attack;
  else
    return;
  if (attack.type == NONE)
    return;

  // The second shot of a pair leaves from the mirrored muzzle: a dy of 100 becomes -100.
  const int shots = (definition->flags & _monster_fires_in_pairs) ? 2 : 1;
  for (int shot = 0; shot < shots; ++shot) {
    if (shot == 1)
      attack.dy = world_distance(-attack.dy);
    world_coord3d origin, vector;
    const int16 facing = get_object_data(monster->object_index)->facing;
    // No target is passed, so the shot follows the monster's facing and the elevation stored when
    // the attack was tested. A target that has moved since is not aimed at anew, though its index
    // still goes to the projectile.
    const int16 polygon = aim_monster_attack(monster_index, NONE, attack, origin, nullptr, vector, facing);
    // A muzzle beyond the map's edge fires nothing.
    if (polygon != NONE)
      new_projectile(origin, polygon, vector, attack.error, attack.type, monster_index, monster->type,
                     monster->target_index, FIXED_ONE);
  }
}

// ---- Damage ----

namespace {

// The player whose body the monster is, or NONE.
int16 player_of_body(int16 monster_index)
{
  return is_player_body(monster_index) ? player_of_monster(monster_index) : int16(NONE);
}

// Books the same amounts for the player and for the player's team, so both totals stay in step.
// The index must name an existing player. A killing hit comes here twice, first with its damage
// and no kill, then with the kill and no damage.
void credit_player(int16 player_index, int32 damage, int16 kills)
{
  player_data* player = player_data_at(size_t(player_index));
  player->monster_damage_given.damage += damage;
  player->monster_damage_given.kills = int16(player->monster_damage_given.kills + kills);
  damage_record& team = team_monster_damage_given[player->team];
  team.damage += damage;
  team.kills = int16(team.kills + kills);
}

// The hit of a monster that is no player's body: vitality, death or pain.
void hurt_monster(int16 monster_index, monster_data* monster, const monster_definition* definition,
                  int16 aggressor_index, int16 damage_type, int32 amount, bool weak, int16 projectile_index)
{
  // A hit wakes an inactive monster before anything else, so the action changes below apply to an
  // active one.
  if (!MONSTER_IS_ACTIVE(monster))
    monster_set_active(monster_index);

  const int16 aggressor_player = player_of_body(aggressor_index);
  // The smaller of the two: a hit is credited with no more than it took.
  if (aggressor_player != NONE)
    credit_player(aggressor_player, std::min<int32>(monster->vitality, amount), 0);

  // Bounded both ways, so that no hit wraps round into health.
  monster->vitality = int16(std::max<int32>(std::min<int32>(int32(monster->vitality) - amount, 32767), -32768));

  if (monster->vitality < 1) {
    // Later hits on a body that is already dying still lower its vitality, but they choose no new
    // death, do not call monster_died again and count no second kill.
    if (!MONSTER_IS_DYING(monster)) {
      int16 death;
      if (burns(damage_type) && (definition->flags & _monster_can_die_in_flames)) {
        sound_at_object(monster->object_index, definition->flaming_sound);
        death = _monster_is_dying_flaming;
      } else {
        // A violent death follows from crushing, an explosion, a hit on a weakness, or the lack of
        // a soft dying shape. It still needs a hard dying shape: an explosion gives a monster
        // without one the soft death.
        const bool violent = damage_type == _damage_crushing || damage_type == _damage_explosion || weak ||
                             definition->soft_dying_shape == NONE_SHAPE;
        death = violent && definition->hard_dying_shape != NONE_SHAPE ? _monster_is_dying_hard
                                                                      : _monster_is_dying_soft;
        // This flag overrides the choice above: the death is soft even after an explosion, and the
        // small downward velocity starts the fall.
        if (definition->flags & _monster_falls_when_dying) {
          death = _monster_is_dying_soft;
          monster->vertical_velocity = -1;
        }
      }
      monster_change_action(monster_index, death);
      monster_died(monster_index);
      if (aggressor_player != NONE) {
        credit_player(aggressor_player, 0, 1);
        // Kept apart from the kill credited above, and counted only when a player's body made the
        // killing hit.
        if (definition->monster_class & monster_class_bit(_class_vesk))
          dynamic_world->civilians_killed_by_players = int16(dynamic_world->civilians_killed_by_players + 1);
      }
    }
    services().script_hook_monster_killed(monster_index, aggressor_player, projectile_index);
    return;
  }

  // Reached only by survivors: each such hit puts the monster into its being-hit action, whatever
  // it was doing.
  monster_change_action(monster_index, _monster_is_being_hit);
  // Below a quarter of the full vitality the monster goes berserk: with 200 in its definition, 49
  // sets the flag and 50 does not. Nothing here clears it again.
  if ((definition->flags & _monster_goes_berserk) && monster->vitality < (definition->vitality >> 2))
    monster->flags = uint16(monster->flags | _monster_is_berserk);
  if (aggressor_index != NONE) {
    // The reaction takes a 16-bit amount, so a larger hit is cut to 32767 rather than wrapping to
    // a negative one.
    monster_react_to(monster_index, aggressor_index, int16(std::max<int32>(std::min<int32>(amount, 32767), -32768)));
    if (is_player_body(aggressor_index) && monster_relation(monster_index, aggressor_index) == 1)
      sound_at_object(monster->object_index, definition->friendly_fire_sound);
  }
}

} // namespace

void monster_take_damage(int16 monster_index, int16 aggressor_index, int16 aggressor_type,
                         const world_coord3d* epicenter, const damage_definition* damage, int16 projectile_index)
{
  if (!damage)
    return;
  // Every hit passes through here: immunity and weakness first, then the sound of a friendly
  // aggressor, then the damage, then the kick. The damage must precede the kick, which depends on
  // whether this hit killed.
  monster_data* monster = get_monster_data(monster_index);
  const monster_definition* definition = monster_definition_at(monster->type);

  int32 amount = damage_amount(*damage);
  // Each damage type has one bit, so type 3 tests 8. A type outside 0 to 31 gets no bit, because
  // shifting by it would be undefined; it then meets neither immunity nor weakness.
  const uint32 bit = damage->type >= 0 && damage->type < 32 ? uint32(1) << damage->type : 0;
  // Immunity ends the whole hit: no damage, no sound and no kick.
  if (definition->immunities & bit)
    return;
  const bool weak = (definition->weaknesses & bit) != 0;
  // The doubled amount also feeds the kick below. A player's body is hurt from the unchanged
  // damage record instead, so there the doubling affects only the kick.
  if (weak)
    amount *= 2;

  // An aggressor that is gone by now plays and hears nothing.
  if (aggressor_index != NONE && !used_monster(aggressor_index))
    aggressor_index = NONE;
  // When the aggressor counts the victim as a friend, it plays its own apology sound, whether or
  // not the hit kills.
  if (aggressor_index != NONE && monster_relation(aggressor_index, monster_index) == 1) {
    const monster_data* aggressor = get_monster_data(aggressor_index);
    sound_at_object(aggressor->object_index, monster_definition_at(aggressor->type)->apology_sound);
  }

  if (!MONSTER_IS_PLAYER(monster))
    hurt_monster(monster_index, monster, definition, aggressor_index, damage->type, amount, weak, projectile_index);
  else
    player_take_damage(monster_index, aggressor_index, aggressor_type, *damage, projectile_index);

  // The kick.  The multiplier is bounded where it is configured, so the sum
  // stays well inside 32 bits and its truncation is defined.
  int32 kick = 0;
  bool vertical = false;
  if (const damage_kick_definition* entry = damage_kick_for(damage->type)) {
    kick = int32(float(entry->base) + entry->mult * float(amount));
    vertical = entry->vertical;
  }
  // A body that is dying is thrown with at least 128 even if its damage type has no kick entry;
  // the scale below still applies.
  if (MONSTER_IS_DYING(monster) && kick < MINIMUM_DYING_KICK)
    kick = MINIMUM_DYING_KICK;
  const int32 force = int32(uint32(int64(definition->external_velocity_scale) * kick));
  // A force below one whole unit is dropped, but a negative one is large when read as unsigned and
  // passes, pulling the body towards the epicentre. Without an epicentre there is no direction and
  // so no kick.
  if (uint32(force) >= uint32(FIXED_ONE) && epicenter) {
    const object_data* object = get_object_data(monster->object_index);
    const angle direction = angle_of_vector(int32(object->location.x) - epicenter->x,
                                            int32(object->location.y) - epicenter->y);
    // The scale is a fixed-point factor, so the shift leaves whole units: a scale of FIXED_ONE and
    // a kick of 40 give a push of 40.
    const int32 push = force >> FIXED_FRACTIONAL_BITS;
    int32 up = 0;
    if (vertical) {
      const int32 dx = int32(object->location.x) - epicenter->x;
      const int32 dy = int32(object->location.y) - epicenter->y;
      // Measured to the middle of the body, so a blast at floor level lifts a monster standing on
      // that floor.
      const int32 dz = int32(object->location.z) + definition->height / 2 - epicenter->z;
      const int32 distance = root_of(int64(dx) * dx + int64(dy) * dy + int64(dz) * dz);
      // The upward part is the push times the slope to the body: push 100, dz 300 and distance 500
      // give 60. The horizontal push is not reduced in return. At distance 0 there is no slope,
      // and the upward part stays 0.
      if (distance)
        up = int32(int64(push) * dz / distance);
    }
    push_monster(monster_index, world_distance(up), direction, world_distance(push));
  }
}

void push_monster(int16 monster_index, world_distance vertical_push, angle direction, world_distance push)
{
  monster_data* monster = get_monster_data(monster_index);
  // Players move by their own physics, so their push goes there and none of the monster fields
  // below are touched.
  if (MONSTER_IS_PLAYER(monster)) {
    accelerate_player(monster_index, vertical_push, direction, push);
    return;
  }
  object_data* object = get_object_data(monster->object_index);
  // The direction points away from the source of the push, so adding half a circle makes the
  // monster face where it came from.
  object->facing = NORMALIZE_ANGLE(direction + HALF_CIRCLE);
  monster->external_velocity = world_distance(monster->external_velocity + push);
  // The sum is formed in 32 bits and then bounded: 150 plus a push of 100 gives 204, not 250. The
  // bound applies to the total, so repeated blasts cannot build up more.
  monster->vertical_velocity = world_distance(
      std::max<int32>(-MAXIMUM_PUSHED_VERTICAL_VELOCITY,
                      std::min<int32>(MAXIMUM_PUSHED_VERTICAL_VELOCITY, int32(monster->vertical_velocity) + vertical_push)));
}

namespace {

// Whether the blast reaches the object, and then its damage.
void damage_in_radius(const object_data* object, int16 aggressor_index, int16 aggressor_type,
                      const world_coord3d& epicentre, int16 epicentre_polygon_index, world_distance radius,
                      const damage_definition& damage, int16 projectile_index)
{
  // A monster's object carries the monster's index in permutation, so only objects of monsters may
  // be passed in.
  const int16 monster_index = object->permutation;
  const monster_definition* definition = monster_definition_at(get_monster_data(monster_index)->type);
  const int32 distance = point_distance_2d(flat(epicentre), flat(object->location));
  // The blast reaches to the edge of the body: radius 1024 and a body radius of 256 include a
  // distance of 1200. Its height shrinks with distance: at 600 it spans 424 above and below the
  // epicentre, and the body must overlap that span. Last, no wall may stand between. Whoever is
  // reached takes the full damage, whatever the distance.
  if (distance < int32(radius) + definition->radius &&
      object->location.z < int32(epicentre.z) + radius - distance &&
      int32(epicentre.z) + distance - radius < int32(object->location.z) + definition->height &&
      !line_is_obstructed(epicentre_polygon_index, flat(epicentre), object->polygon, flat(object->location)))
    monster_take_damage(monster_index, aggressor_index, aggressor_type, &epicentre, &damage, projectile_index);
}

} // namespace

void damage_monsters_in_radius(int16 aggressor_index, int16 aggressor_type, const world_coord3d& epicentre,
                               int16 epicentre_polygon_index, world_distance radius,
                               const damage_definition& damage, int16 projectile_index)
{
  gathered.clear();
  gather_nearby_monsters(&gathered, dynamic_limit_value(_dynamic_limit_local_collision), epicentre_polygon_index,
                         false);
  // This call owns the entries from first up to end. Nested blasts add theirs after end and remove
  // them before they return.
  const size_t first = area_damage_stack.size();
  area_damage_stack.insert(area_damage_stack.end(), gathered.begin(), gathered.end());
  const size_t end = area_damage_stack.size();

  const monster_data* aggressor = aggressor_index == NONE ? nullptr : monster_slot_at(aggressor_index);
  // Only in this game type is the aggressor's own object singled out; otherwise this stays NONE
  // and the aggressor is hit in its turn like the others.
  const int16 own_body = dynamic_world->game_information.game_type == _game_of_rugby && aggressor &&
                                 SLOT_IS_USED(aggressor)
                             ? aggressor->object_index
                             : int16(NONE);
  bool own_body_gathered = false;
  // Goes by index, not by iterator, because a nested blast may make the vector grow and move its
  // storage.
  for (size_t i = first; i < end; ++i) {
    const int16 object_index = area_damage_stack[i];
    if (object_index == own_body) {
      own_body_gathered = true;
      continue;
    }
    damage_in_radius(get_object_data(object_index), aggressor_index, aggressor_type, epicentre,
                     epicentre_polygon_index, radius, damage, projectile_index);
  }
  // The aggressor is hurt only if it was gathered, and after everyone else, so its own death
  // cannot come before the hits it deals.
  if (own_body_gathered)
    damage_in_radius(get_object_data(own_body), aggressor_index, aggressor_type, epicentre, epicentre_polygon_index,
                     radius, damage, projectile_index);
  // Gives back only this call's entries; those of an enclosing blast lie below first and remain.
  area_damage_stack.resize(first);
}

void detonate_monster_shrapnel(int16 monster_index)
{
  const monster_data* monster = get_monster_data(monster_index);
  const monster_definition* definition = monster_definition_at(monster->type);
  // A radius of NONE marks a monster without shrapnel.
  if (definition->shrapnel_radius == NONE)
    return;
  const object_data* object = get_object_data(monster->object_index);
  // The blast has no aggressor, so its hits are credited to no player and provoke no one against
  // the dead monster.
  damage_monsters_in_radius(NONE, NONE, object->location, object->polygon, definition->shrapnel_radius,
                            definition->shrapnel_damage, NONE);
}

bool platform_fits_monsters(int16 polygon_index, world_distance new_floor_height, world_distance new_ceiling_height,
                            const damage_definition* crushing_damage)
{
  // Taken in 32 bits, so that extreme heights cannot wrap the difference.
  const int32 gap = int32(new_ceiling_height) - new_floor_height;
  bool fits = true;
  int16 next = polygon_data_at(polygon_index)->first_object;
  // Follows the polygon's chain of objects. The step count, one per object slot, ends the walk
  // even if a damaged chain runs in a circle.
  for (size_t steps = objects.size(); steps > 0 && next != NONE; --steps) {
    const object_data* object = get_object_data(next);
    if (GET_OBJECT_OWNER(object) == _object_is_monster && OBJECT_IS_VISIBLE(object)) {
      const int16 monster_index = object->permutation;
      // A monster exactly as tall as the gap does not fit: height 800 in a gap of 800 is crushed,
      // in 801 it is not.
      if (monster_definition_at(get_monster_data(monster_index)->type)->height >= gap) {
        fits = false;
        // Without damage this is a mere question and changes nothing. With it the walk goes on
        // after the first misfit, so each monster that is too tall is hurt.
        if (crushing_damage) {
          // There is neither an aggressor nor an epicentre, so the crushed body gets no kick and
          // nobody is credited.
          monster_take_damage(monster_index, NONE, NONE, nullptr, crushing_damage, NONE);
          sound_at_object(next, services().crunched_sound());
        }
      }
    }
    next = object->next_object;
  }
  // Bodies of dead players are asked about separately and only hold the platform up; no damage is
  // dealt for them here. Unlike above, a gap equal to the returned value is enough.
  if (gap < dead_player_in_polygon(polygon_index))
    fits = false;
  return fits;
}

void reserve_monster_buffers()
{
  // Reserves the room ahead so that blasts need not allocate in the middle of a tick. It reads the
  // dynamic limits, so these must be set before the call.
  const size_t gathering = dynamic_limit_value(_dynamic_limit_local_collision);
  gathered.reserve(gathering);
  const size_t monster_slots = dynamic_limit_value(_dynamic_limit_monsters);
  // One blast gathers at most the smaller of the two limits, and the extra one is the outermost
  // blast. Limits of 16 and 220 give 16 * 221 = 3536 entries; 64 and 1024 would give 65600 and are
  // held at 65536.
  area_damage_stack.reserve(
      std::min(std::min(gathering, monster_slots) * (monster_slots + 1), MAXIMUM_AREA_DAMAGE_ROOM));
}
