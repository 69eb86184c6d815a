// The built-in monster definitions, one per type.
//
// Each entry reads, line by line:
//   collection, vitality, immunities, weaknesses,
//   flags,
//   class, friends, enemies,
//   sound pitch; activation, friendly activation, blocked shot, kill, apology, friendly fire, flaming and
//     random sounds; random sound mask,
//   carried item, radius, height, hover height, largest drop, largest step, kick scale,
//   impact effect, melee impact effect, contrail effect,
//   half visual arc, half vertical arc, visual range, dark visual range, intelligence,
//   speed, gravity, terminal velocity, door retry mask,
//   shrapnel radius, shrapnel damage,
//   sequences: being hit, dying hard, dying soft, dead hard, dead soft, stationary, moving, teleporting in and out,
//   attack frequency,
//   melee attack, ranged attack: {projectile, repetitions, error, range, sequence, forward, sideways, height}.
//
// Sounds are the sound definitions' numbers, sequences those of the body's
// block in its collection (monster_definitions.h), effects and projectiles
// the types their tables define.
#include "monster_definitions.h"

#include "effects.h"
#include "items.h"
#include "projectiles.h"

namespace {

// Packs a collection number and a colour table into one value: the collection sits in the low five
// bits, the table above them. Table 0 leaves the number as it is, table 1 adds 32 and table 4, the
// highest asked for here, adds 128. The collection must stay below 32, or its upper bits would
// merge with the table's under the OR and name another table without any error. Variants of one
// body, such as the five fighter types, differ here in the table alone.
constexpr int16 coll(int collection, int colour_table) { return int16(collection | (colour_table << 5)); }

// Gives a damage type its own bit, so that several can be ORed into the immunities and weaknesses
// words: type 0 gives 1, type 3 gives 8. The type has to lie between 0 and 31, since a shift by a
// negative count or by 32 or more is undefined. The cast comes before the shift so that type 31
// lands in the top bit of an unsigned word.
constexpr uint32 damage_bit(int type) { return uint32(1) << type; }

// Factions, as class masks.
constexpr uint32 ALLIES = monster_class_bit(_class_player) | monster_class_bit(_class_vesk) |
                          monster_class_bit(_class_madd) | monster_class_bit(_class_possessed_drone);
// Every entry whose class is named here has this mask as its friends and the other three factions
// as its enemies. Adding a class therefore does two things at once: these entries befriend it, and
// the vesks, the possessed drone, the yetis and the defenders, which name INVADERS among their
// enemies, turn on it. The class decides the side, not the body: possessed drones have a class of
// their own that is left out here, while explodavesks are listed although they share the crew's
// collection.
constexpr uint32 INVADERS = monster_class_bit(_class_fighter) | monster_class_bit(_class_trooper) |
                            monster_class_bit(_class_hunter) | monster_class_bit(_class_enforcer) |
                            monster_class_bit(_class_juggernaut) | monster_class_bit(_class_drone) |
                            monster_class_bit(_class_compiler) | monster_class_bit(_class_cyborg) |
                            monster_class_bit(_class_explodavesk);
// Ticks and yetis name each other as friends, but their enemies differ from entry to entry. The
// minor and major ticks have an empty enemy mask, the kamikaze tick lists ALLIES only, and the
// yetis list ALLIES and INVADERS. No native lists GUARDIANS and no defender lists NATIVES, so
// these two factions leave each other out on both sides. Keep the masks in step if that is to
// change.
constexpr uint32 NATIVES = monster_class_bit(_class_tick) | monster_class_bit(_class_yeti);
// A faction of one class, kept as a mask so that it combines with the others in the enemy fields.
// The juggernauts take their shapes from the defenders' collection yet have a class of their own
// that belongs to INVADERS, so they and the defenders are enemies in spite of the shared artwork.
constexpr uint32 GUARDIANS = monster_class_bit(_class_defender);
// Has all 32 bits set, so a class added later is covered without an edit here. Only the marine's
// entry takes it as its enemies, and there it overlaps the friends mask, because the ALLIES bits
// are set in both. In the other entries the friends and enemies masks share no bit, so code that
// tests the two in a particular order can give a different answer for the marine alone.
constexpr uint32 EVERYONE = 0xFFFFFFFF;

// Flag sets shared by many types.
constexpr uint32 CREW = _monster_sees_without_looking | _monster_is_never_skipped | _monster_keeps_its_height |
                        _monster_can_die_in_flames | _monster_waits_after_attacking |
                        _monster_waits_before_first_attack;
// For bodies that go on foot, which may step into these two liquids but get neither the lava nor
// the goo flag. The lava yeti is the exception among the walkers: it names _monster_enters_lava by
// itself, so the water and sewage flags stay clear for it. The marine's entry carries no liquid
// flag at all.
constexpr uint32 WADES = _monster_enters_water | _monster_enters_sewage;
// Goes with every entry that has _monster_flies or _monster_floats, and with no other. A new flyer
// or floater that lacked it would have its liquid flags clear, although its fellows may cross all
// four liquids named here. The flag only concerns entering: immunity to lava damage is a separate
// bit, which of all the entries the lava yeti alone has.
constexpr uint32 OVER_ANY_LIQUID = _monster_enters_water | _monster_enters_sewage | _monster_enters_lava |
                                   _monster_enters_goo;
// The immunities of bodies that need no air: compilers, drones, cyborgs, hunters, defenders and
// juggernauts. Those entries also name fusion as their weakness, except the two juggernauts, whose
// weakness field is 0. Flame is not part of the set, so the flame cyborgs, the mega cyborg and the
// juggernauts OR it in for themselves. The vacvesks do not use this mask; they take the
// suffocation bit alone and remain open to oxygen drain.
constexpr uint32 MACHINE = damage_bit(_damage_suffocation) | damage_bit(_damage_oxygen_drain);

// Sound definitions by number.
enum {
  // The values are written out because they are the sound definitions' own numbers and have gaps:
  // 52 is followed by 54, and 55 by 71. If the enumerators were left to count on their own, each
  // entry after a gap would ask for a neighbouring sound. This one fills the activation slot of
  // the four fighters and the tiny Vhuul, which plays it at HIGH_PITCH.
  _snd_fighter_activate = 52,
  // Fills the flaming slot of the same five fighter entries, each of which also carries
  // _monster_can_die_in_flames. Every entry in the table with a sound in that slot has the flag.
  // The reverse does not hold: the marine, the enforcers and the troopers have the flag and leave
  // the slot at NONE.
  _snd_fighter_scream = 54,
  // A random sound needs a mask beside it, and here the mask is 15. Its four low bits leave 16
  // equally likely values of a random number, so any single one of them comes up once in 16 draws.
  // Entries with NONE as their random sound have a mask of 0, so set or clear the two fields
  // together.
  _snd_fighter_chatter = 55,
  // Shared by all five drone entries, the big ones and the possessed one included, as their only
  // sound. The possessed drone fights for ALLIES yet has NONE as its friendly activation sound, so
  // nothing in its sound fields sets it apart from a hostile drone.
  _snd_drone_activate = 71,
  // Used by the crew and also by the explodavesk, which keeps this scream while its activation and
  // random sounds come from _snd_assimilated_vesk_chatter. Changing the number here therefore
  // changes friend and foe alike.
  _snd_vesk_scream = 79,
  // Stands in two slots of the explodavesk's entry, activation and random, so one edit here alters
  // both. The slots for friendly activation, blocked shots, kills, apologies and friendly fire
  // stay NONE in that entry, although its body is the crew's.
  _snd_assimilated_vesk_chatter = 82,
  // The crew's random sound, under the same mask of 15 as the fighters' chatter. It comes last of
  // the eight sound slots, although its number is the lowest of the seven that run from 83 to 89.
  _snd_vesk_trash_talk = 83,
  // The apology slot is the fifth of the eight. Entries are filled by position, and the numeric
  // order here is not the slot order: a crew entry reads 85, 89, 86, 88, 84, 87, 79, 83. Copying
  // the names down in the order of this list would compile, since all are plain integer constants,
  // and would attach the wrong sound to most events.
  _snd_vesk_apology = 84,
  // The crew's first slot, separate from the friendly activation slot that follows it. Most
  // talkative types fill only the first: the vesks and the vacvesks on the crew's side are the
  // only entries with something other than NONE in the second.
  _snd_vesk_activation = 85,
  // Goes in the blocked shot slot, the third. Only entries built on the CREW flags fill this slot;
  // other armed types, such as the troopers, have NONE there and so have no sound for a blocked
  // shot.
  _snd_vesk_clear = 86,
  // Goes in the friendly fire slot, the sixth, directly after the apology. The two slots are
  // distinct and have distinct numbers, 84 and 87, so take care not to swap them when adding a
  // crew type.
  _snd_vesk_angry = 87,
  // Goes in the kill slot, the fourth. The green, blue, security and tiny vesks all name it; the
  // tiny one differs in pitch, not in number, so no second set of sounds is needed for the
  // half-size body.
  _snd_vesk_secure = 88,
  // Placed in the friendly activation slot, the second, though it has the highest number of the
  // crew's set. The slot, not the name or the number, settles which event an entry ties it to.
  _snd_vesk_kill_the_player = 89,
  // Serves the minor, major and mega hunters. The mega hunter is drawn enlarged but keeps a pitch
  // of FIXED_ONE, as do the big drones and the mega cyborg: only the half-size types change pitch,
  // so size and pitch must be set separately.
  _snd_hunter_activate = 150,
  // The one sound in the two enforcer entries. Their remaining slots are NONE and their random
  // mask is 0, even though they carry _monster_can_die_in_flames, which shows that the flag can
  // stand without a flaming sound.
  _snd_enforcer_activate = 157,
  // Fills the flaming slot of the sewage, water and tiny yetis. The lava yeti has NONE there, in
  // keeping with the rest of its entry: it is immune to flame and lacks
  // _monster_can_die_in_flames.
  _snd_flickta_dying = 168,
  // The random sound of all three ticks, with two different masks. The minor and major ticks use
  // 15 and the kamikaze tick uses 7, which keeps three bits instead of four. A given masked value
  // then turns up once in 8 draws rather than once in 16, twice as often.
  _snd_tick_chatter = 182,
  // The kamikaze tick's activation sound. The minor and major ticks leave that slot at NONE, which
  // matches their empty enemy masks; the kamikaze is the only tick with enemies to be roused
  // against.
  _snd_tick_flapping = 184,
  // The activation sound of both juggernauts and the only sound they have. Their entries also set
  // _monster_waits_before_first_attack, a flag otherwise found only in the CREW set, so a change
  // to either entry should keep the sound and that flag together.
  _snd_juggernaut_warning = 197,
  // From here on the vacvesk numbers run 125 above the vesk ones, name for name: 79 becomes 204,
  // 82 becomes 207 and 89 becomes 214. The offset is a quick check on any number edited in either
  // set. This scream is shared by the three vacvesks of the crew and the explodavacvesk.
  _snd_vacvesk_scream = 204,
  // Used twice in the explodavacvesk's entry, as its activation and its random sound, just as 82
  // is in the explodavesk's.
  _snd_assimilated_vacvesk_chatter = 207,
  // The random sound of the green, blue and security vacvesks, with the mask of 15. There is no
  // tiny vacvesk, so this set is heard only at the normal pitch.
  _snd_vacvesk_trash_talk = 208,
  // Belongs in the fifth slot. A vacvesk entry reads 210, 214, 211, 213, 209, 212, 204, 208, the
  // vesk order with 125 added to each.
  _snd_vacvesk_apology = 209,
  // First slot of the three crew vacvesks. The explodavacvesk has the chatter in this place, so
  // the activation sound differs between the two sides that wear this body.
  _snd_vacvesk_activation = 210,
  // Third slot, for blocked shots. The explodavacvesk leaves it at NONE, having no ranged attack
  // whose shot could be blocked.
  _snd_vacvesk_clear = 211,
  // Sixth slot, for friendly fire. As with the vesks, it sits between the apology and the scream
  // in the entries, not beside its numeric neighbours.
  _snd_vacvesk_angry = 212,
  // Fourth slot, for kills, between the blocked shot and apology sounds.
  _snd_vacvesk_secure = 213,
  // Second slot, for friendly activation. A new crew type in a vacuum suit has to name all eight
  // of these slots, since the entries are positional and a missing value would shift the fields
  // behind it.
  _snd_vacvesk_kill_the_player = 214
};

// Sequences of a body that starts at sequence 0.
const uint16 STILL = _body_stationary, MOVE = _body_moving, HIT = _body_being_hit, HARD = _body_dying_hard,
             SOFT = _body_dying_soft, HARD_DEAD = _body_dead_hard, SOFT_DEAD = _body_dead_soft,
             MELEE = _body_melee_attack, RANGED = _body_ranged_attack, IN = _body_teleporting_in,
             OUT = _body_teleporting_out;
// Offset of the juggernaut's block of sequences within the collection it shares with the
// defenders, whose own block starts at 0. Add it to each sequence of a juggernaut entry, the
// attack sequences included, or the juggernaut would show a defender's shape. NONE_SHAPE must be
// left without it: the sum would no longer equal the marker for a missing sequence and would be
// taken for a real one. That is why the soft dead field of both juggernauts stands bare.
const uint16 JUGGERNAUT = JUGGERNAUT_BODY;

// The NONE projectile is what marks a missing attack. The zeros cannot do so, because real attacks
// hold them too: the pistol vesks have 0 repetitions and the staff has 0 error. The sequence is
// NONE as well, since 0 is a usable sequence number. Six entries have this in both places: the
// marine, the two harmless ticks and the three types that explode on contact. Entries with
// _monster_tries_ranged_first need a real attack in both places, and each of the six that set the
// flag has them.
constexpr attack_definition NO_ATTACK = {NONE, 0, 0, 0, NONE, 0, 0, 0};
// Goes with a shrapnel radius of NONE, and each entry that gives a radius gives explosion damage
// instead, so change the two fields together. For the kamikaze tick, the explodavesk and the
// explodavacvesk the shrapnel is the only harm their entries define, as both of their attacks are
// empty; putting this value there would leave them with nothing to hurt a target with. The
// possessed drone's blast has 0 where the others have _alien_damage.
constexpr damage_definition NO_SHRAPNEL = {NONE, 0, 0, 0, 0};

// One and a half times the normal pitch, written as a sum so that it stays in fixed point and
// needs no floating-point conversion. The tiny Vhuul, tiny vesk and tiny yeti use it, the same
// three that carry _monster_is_half_size. Neither setting implies the other, and the radius and
// height are given separately too: the tiny yeti has 128 and 512 against the full-size 256 and
// 1024.
const _fixed HIGH_PITCH = FIXED_ONE + FIXED_ONE / 2;
// One world unit, short enough to keep the table in columns. Fractions of it are integer divisions
// that drop the remainder: with a WORLD_ONE of 1024, W / 120 is 8, W / 300 is 3 and W / 400 is 2,
// so small speeds and gravities move in coarse steps and a slightly larger divisor may change
// nothing. Multiples reach 20 * W, or 20480; 32 * W would be 32768, one more than a signed 16-bit
// distance can hold. Plain numbers such as 204 and 819 do not follow W if it changes.
const world_distance W = WORLD_ONE;
// The two ends of the 16-bit range, so that no ledge counts as too deep or too high for a flyer.
// Drops are negative and steps positive: a walker's -W and W / 3 become -32768 and 32767 here.
// Every entry with _monster_flies uses both. The compilers float instead of flying and have
// ordinary limits, -2 * W and W / 2, so a ledge can still stop them.
const world_distance FLYER_DROP = INT16_MIN, FLYER_STEP = INT16_MAX;

} // namespace

// Indexed by monster type, so an entry's place is its identity and the order must follow the type
// numbers, 0 to 46. One entry too many fails to compile, but one too few leaves a zero-filled tail
// without an error, and zero is not NONE: such a type would have attacks and sounds numbered 0.
// Each entry that may be promoted is directly followed by its major form, which may be demoted;
// keep such pairs adjacent. The array is not const, so its values can be altered while the program
// runs.
monster_definition monster_definitions[NUMBER_OF_MONSTER_TYPES] = {
    // 0 marine: a player's body, whose shapes the players' own settings give
    {coll(_collection_marine, 0), 20, 0, 0,
     _monster_is_never_skipped | _monster_can_die_in_flames,
     monster_class_bit(_class_player), ALLIES, EVERYONE,
     FIXED_ONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     NONE, 204, 819, 0, -W, W / 3, FIXED_ONE * 3 / 4,
     _effect_marine_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 16 * W, 16 * W, 2,
     14, 8, 73, 31,
     NONE, NO_SHRAPNEL,
     NONE_SHAPE, NONE_SHAPE, NONE_SHAPE, NONE_SHAPE, NONE_SHAPE, NONE_SHAPE, NONE_SHAPE, NONE_SHAPE, NONE_SHAPE,
     1,
     NO_ATTACK,
     NO_ATTACK},

    // 1 minor tick: a harmless flyer
    {coll(_collection_tick, 0), 10, 0, 0,
     _monster_flies | _monster_may_be_promoted | _monster_falls_when_dying | OVER_ANY_LIQUID,
     monster_class_bit(_class_tick), NATIVES, 0,
     FIXED_ONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, _snd_tick_chatter, 15,
     NONE, 102, 205, W / 3, FLYER_DROP, FLYER_STEP, 2 * FIXED_ONE,
     _effect_tick_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, QUARTER_CIRCLE, 8 * W, 2 * W, 2,
     W / 20, W / 300, W / 20, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, NONE_SHAPE, STILL, MOVE, IN, OUT,
     60,
     NO_ATTACK,
     NO_ATTACK},

    // 2 major tick
    {coll(_collection_tick, 1), 20, 0, 0,
     _monster_flies | _monster_may_be_demoted | _monster_falls_when_dying | OVER_ANY_LIQUID,
     monster_class_bit(_class_tick), NATIVES, 0,
     FIXED_ONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, _snd_tick_chatter, 15,
     NONE, 102, 205, W / 3, FLYER_DROP, FLYER_STEP, 2 * FIXED_ONE,
     _effect_tick_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, QUARTER_CIRCLE, 8 * W, 2 * W, 2,
     W / 18, W / 300, W / 20, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, NONE_SHAPE, STILL, MOVE, IN, OUT,
     60,
     NO_ATTACK,
     NO_ATTACK},

    // 3 kamikaze tick: flies into its target and bursts
    {coll(_collection_tick, 2), 10, 0, 0,
     _monster_flies | _monster_is_alien | _monster_explodes_on_contact | _monster_falls_when_dying | OVER_ANY_LIQUID,
     monster_class_bit(_class_tick), NATIVES, ALLIES,
     FIXED_ONE, _snd_tick_flapping, NONE, NONE, NONE, NONE, NONE, NONE, _snd_tick_chatter, 7,
     NONE, 102, 205, 0, FLYER_DROP, FLYER_STEP, 2 * FIXED_ONE,
     _effect_tick_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, QUARTER_CIRCLE, 10 * W, 2 * W, 4,
     W / 12, W / 300, W / 16, 63,
     W, {_damage_explosion, _alien_damage, 40, 10, FIXED_ONE},
     HIT, HARD, SOFT, NONE_SHAPE, NONE_SHAPE, STILL, MOVE, IN, OUT,
     30,
     NO_ATTACK,
     NO_ATTACK},

    // 4 minor compiler: floats over floors and liquids, fires bolts
    {coll(_collection_compiler, 0), 160, MACHINE, damage_bit(_damage_fusion),
     _monster_is_alien | _monster_may_be_promoted | _monster_floats | OVER_ANY_LIQUID,
     monster_class_bit(_class_compiler), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     NONE, 204, 819, 0, -2 * W, W / 2, FIXED_ONE / 2,
     _effect_compiler_sparks, _effect_compiler_sparks, NONE,
     QUARTER_CIRCLE, QUARTER_CIRCLE, 15 * W, 15 * W, 8,
     W / 24, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, NONE_SHAPE, NONE_SHAPE, STILL, MOVE, IN, OUT,
     60,
     NO_ATTACK,
     {_projectile_compiler_bolt_minor, 0, 4, 12 * W, RANGED, 0, 0, 614}},

    // 5 major compiler
    {coll(_collection_compiler, 1), 200, MACHINE, damage_bit(_damage_fusion),
     _monster_is_alien | _monster_may_be_demoted | _monster_floats | OVER_ANY_LIQUID,
     monster_class_bit(_class_compiler), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     NONE, 204, 819, 0, -2 * W, W / 2, FIXED_ONE / 2,
     _effect_compiler_sparks, _effect_compiler_sparks, NONE,
     QUARTER_CIRCLE, QUARTER_CIRCLE, 15 * W, 15 * W, 8,
     W / 20, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, NONE_SHAPE, NONE_SHAPE, STILL, MOVE, IN, OUT,
     45,
     NO_ATTACK,
     {_projectile_compiler_bolt_major, 1, 4, 12 * W, RANGED, 0, 0, 614}},

    // 6 minor invisible compiler: seen as a shimmer
    {coll(_collection_compiler, 2), 160, MACHINE, damage_bit(_damage_fusion),
     _monster_is_alien | _monster_may_be_promoted | _monster_floats | _monster_is_subtly_invisible | OVER_ANY_LIQUID,
     monster_class_bit(_class_compiler), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     NONE, 204, 819, 0, -2 * W, W / 2, FIXED_ONE / 2,
     _effect_compiler_sparks, _effect_compiler_sparks, NONE,
     QUARTER_CIRCLE, QUARTER_CIRCLE, 15 * W, 15 * W, 8,
     W / 24, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, NONE_SHAPE, NONE_SHAPE, STILL, MOVE, IN, OUT,
     60,
     NO_ATTACK,
     {_projectile_compiler_bolt_minor, 0, 4, 12 * W, RANGED, 0, 0, 614}},

    // 7 major invisible compiler: not seen at all
    {coll(_collection_compiler, 3), 200, MACHINE, damage_bit(_damage_fusion),
     _monster_is_alien | _monster_may_be_demoted | _monster_floats | _monster_is_invisible | OVER_ANY_LIQUID,
     monster_class_bit(_class_compiler), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     NONE, 204, 819, 0, -2 * W, W / 2, FIXED_ONE / 2,
     _effect_compiler_sparks, _effect_compiler_sparks, NONE,
     QUARTER_CIRCLE, QUARTER_CIRCLE, 15 * W, 15 * W, 8,
     W / 20, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, NONE_SHAPE, NONE_SHAPE, STILL, MOVE, IN, OUT,
     45,
     NO_ATTACK,
     {_projectile_compiler_bolt_major, 1, 4, 12 * W, RANGED, 0, 0, 614}},

    // 8 minor fighter: a staff at close quarters
    {coll(_collection_fighter, 0), 40, 0, 0,
     _monster_is_alien | _monster_may_be_promoted | _monster_goes_berserk | _monster_can_die_in_flames | WADES,
     monster_class_bit(_class_fighter), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_fighter_activate, NONE, NONE, NONE, NONE, NONE, _snd_fighter_scream, _snd_fighter_chatter, 15,
     NONE, 204, 819, 0, -W, W / 3, FIXED_ONE,
     _effect_fighter_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 12 * W, 3 * W, 3,
     W / 16, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     45,
     {_projectile_staff, 0, 0, W, MELEE, 0, 0, W / 2},
     NO_ATTACK},

    // 9 major fighter
    {coll(_collection_fighter, 1), 80, 0, 0,
     _monster_is_alien | _monster_may_be_demoted | _monster_goes_berserk | _monster_can_die_in_flames | WADES,
     monster_class_bit(_class_fighter), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_fighter_activate, NONE, NONE, NONE, NONE, NONE, _snd_fighter_scream, _snd_fighter_chatter, 15,
     NONE, 204, 819, 0, -W, W / 3, FIXED_ONE,
     _effect_fighter_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 12 * W, 3 * W, 4,
     W / 13, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     30,
     {_projectile_staff, 1, 0, W, MELEE, 0, 0, W / 2},
     NO_ATTACK},

    // 10 minor projectile fighter: throws bolts from its staff, fights up close too
    {coll(_collection_fighter, 2), 40, 0, 0,
     _monster_is_alien | _monster_may_be_promoted | _monster_goes_berserk | _monster_can_die_in_flames |
         _monster_tries_ranged_first | WADES,
     monster_class_bit(_class_fighter), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_fighter_activate, NONE, NONE, NONE, NONE, NONE, _snd_fighter_scream, _snd_fighter_chatter, 15,
     NONE, 204, 819, 0, -W, W / 3, FIXED_ONE,
     _effect_fighter_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 12 * W, 3 * W, 3,
     W / 16, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     45,
     {_projectile_staff, 0, 0, W, MELEE, 0, 0, W / 2},
     {_projectile_staff_bolt, 0, 2, 12 * W, RANGED, 0, 0, 614}},

    // 11 major projectile fighter
    {coll(_collection_fighter, 3), 80, 0, 0,
     _monster_is_alien | _monster_may_be_demoted | _monster_goes_berserk | _monster_can_die_in_flames |
         _monster_tries_ranged_first | WADES,
     monster_class_bit(_class_fighter), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_fighter_activate, NONE, NONE, NONE, NONE, NONE, _snd_fighter_scream, _snd_fighter_chatter, 15,
     NONE, 204, 819, 0, -W, W / 3, FIXED_ONE,
     _effect_fighter_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 12 * W, 3 * W, 4,
     W / 13, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     30,
     {_projectile_staff, 1, 0, W, MELEE, 0, 0, W / 2},
     {_projectile_staff_bolt, 1, 2, 12 * W, RANGED, 0, 0, 614}},

    // 12 green vesk: the crew, armed with pistols
    {coll(_collection_vesk, 0), 20, 0, 0,
     CREW | WADES,
     monster_class_bit(_class_vesk), ALLIES, INVADERS | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_vesk_activation, _snd_vesk_kill_the_player, _snd_vesk_clear, _snd_vesk_secure, _snd_vesk_apology,
     _snd_vesk_angry, _snd_vesk_scream, _snd_vesk_trash_talk, 15,
     NONE, 204, 819, 0, -W, W / 3, FIXED_ONE,
     _effect_vesk_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 15 * W, 2 * W, 8,
     W / 20, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     60,
     NO_ATTACK,
     {_projectile_pistol_bullet, 0, 6, 12 * W, RANGED, 0, 0, 600}},

    // 13 blue vesk
    {coll(_collection_vesk, 1), 20, 0, 0,
     CREW | WADES,
     monster_class_bit(_class_vesk), ALLIES, INVADERS | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_vesk_activation, _snd_vesk_kill_the_player, _snd_vesk_clear, _snd_vesk_secure, _snd_vesk_apology,
     _snd_vesk_angry, _snd_vesk_scream, _snd_vesk_trash_talk, 15,
     NONE, 204, 819, 0, -W, W / 3, FIXED_ONE,
     _effect_vesk_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 15 * W, 2 * W, 8,
     W / 20, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     60,
     NO_ATTACK,
     {_projectile_pistol_bullet, 0, 6, 12 * W, RANGED, 0, 0, 600}},

    // 14 security vesk: rifles, and a magazine to leave behind
    {coll(_collection_vesk, 2), 25, 0, 0,
     CREW | WADES,
     monster_class_bit(_class_vesk), ALLIES, INVADERS | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_vesk_activation, _snd_vesk_kill_the_player, _snd_vesk_clear, _snd_vesk_secure, _snd_vesk_apology,
     _snd_vesk_angry, _snd_vesk_scream, _snd_vesk_trash_talk, 15,
     _item_magnum_magazine, 204, 819, 0, -W, W / 3, FIXED_ONE,
     _effect_vesk_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 15 * W, 2 * W, 8,
     W / 18, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     45,
     NO_ATTACK,
     {_projectile_rifle_bullet, 2, 8, 12 * W, RANGED, 0, 0, 600}},

    // 15 explodavesk: a crewman turned, who bursts on touching its target
    {coll(_collection_vesk, 3), 20, 0, 0,
     _monster_is_alien | _monster_explodes_on_contact | _monster_can_die_in_flames | WADES,
     monster_class_bit(_class_explodavesk), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_assimilated_vesk_chatter, NONE, NONE, NONE, NONE, NONE, _snd_vesk_scream,
     _snd_assimilated_vesk_chatter, 15,
     NONE, 204, 819, 0, -W, W / 3, FIXED_ONE,
     _effect_vesk_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 12 * W, 2 * W, 4,
     W / 14, W / 120, W / 14, 63,
     W, {_damage_explosion, _alien_damage, 80, 20, FIXED_ONE},
     HIT, HARD, NONE_SHAPE, NONE_SHAPE, NONE_SHAPE, STILL, MOVE, IN, OUT,
     30,
     NO_ATTACK,
     NO_ATTACK},

    // 16 minor drone: a flying gun that crashes when shot down
    {coll(_collection_drone, 0), 40, MACHINE, damage_bit(_damage_fusion),
     _monster_flies | _monster_is_alien | _monster_may_be_promoted | _monster_falls_when_dying | OVER_ANY_LIQUID,
     monster_class_bit(_class_drone), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_drone_activate, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     NONE, 256, 512, W / 2, FLYER_DROP, FLYER_STEP, FIXED_ONE,
     _effect_drone_sparks, _effect_drone_sparks, _effect_falling_machine_smoke,
     QUARTER_CIRCLE, QUARTER_CIRCLE, 12 * W, 3 * W, 4,
     W / 16, W / 300, W / 20, 63,
     W / 2, {_damage_explosion, _alien_damage, 10, 10, FIXED_ONE},
     HIT, HARD, SOFT, HARD_DEAD, NONE_SHAPE, STILL, MOVE, IN, OUT,
     45,
     NO_ATTACK,
     {_projectile_minor_hummer, 1, 4, 10 * W, RANGED, 0, 0, 256}},

    // 17 major drone
    {coll(_collection_drone, 1), 70, MACHINE, damage_bit(_damage_fusion),
     _monster_flies | _monster_is_alien | _monster_may_be_demoted | _monster_falls_when_dying | OVER_ANY_LIQUID,
     monster_class_bit(_class_drone), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_drone_activate, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     NONE, 256, 512, W / 2, FLYER_DROP, FLYER_STEP, FIXED_ONE,
     _effect_drone_sparks, _effect_drone_sparks, _effect_falling_machine_smoke,
     QUARTER_CIRCLE, QUARTER_CIRCLE, 12 * W, 3 * W, 5,
     W / 14, W / 300, W / 20, 63,
     W / 2, {_damage_explosion, _alien_damage, 10, 10, FIXED_ONE},
     HIT, HARD, SOFT, HARD_DEAD, NONE_SHAPE, STILL, MOVE, IN, OUT,
     40,
     NO_ATTACK,
     {_projectile_major_hummer, 1, 4, 10 * W, RANGED, 0, 0, 256}},

    // 18 big minor drone: the drone body drawn enlarged
    {coll(_collection_drone, 2), 150, MACHINE, damage_bit(_damage_fusion),
     _monster_flies | _monster_is_alien | _monster_may_be_promoted | _monster_falls_when_dying | _monster_is_enlarged |
         _monster_is_never_skipped | OVER_ANY_LIQUID,
     monster_class_bit(_class_drone), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_drone_activate, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     NONE, 384, 768, W / 2, FLYER_DROP, FLYER_STEP, FIXED_ONE / 2,
     _effect_drone_sparks, _effect_drone_sparks, _effect_falling_machine_smoke,
     QUARTER_CIRCLE, QUARTER_CIRCLE, 14 * W, 3 * W, 5,
     W / 18, W / 300, W / 20, 63,
     W, {_damage_explosion, _alien_damage, 30, 10, FIXED_ONE},
     HIT, HARD, SOFT, HARD_DEAD, NONE_SHAPE, STILL, MOVE, IN, OUT,
     45,
     NO_ATTACK,
     {_projectile_minor_hummer, 2, 4, 12 * W, RANGED, 0, 0, 384}},

    // 19 big major drone
    {coll(_collection_drone, 3), 250, MACHINE, damage_bit(_damage_fusion),
     _monster_flies | _monster_is_alien | _monster_may_be_demoted | _monster_falls_when_dying | _monster_is_enlarged |
         _monster_is_never_skipped | OVER_ANY_LIQUID,
     monster_class_bit(_class_drone), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_drone_activate, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     NONE, 384, 768, W / 2, FLYER_DROP, FLYER_STEP, FIXED_ONE / 2,
     _effect_drone_sparks, _effect_drone_sparks, _effect_falling_machine_smoke,
     QUARTER_CIRCLE, QUARTER_CIRCLE, 14 * W, 3 * W, 6,
     W / 16, W / 300, W / 20, 63,
     W, {_damage_explosion, _alien_damage, 30, 10, FIXED_ONE},
     HIT, HARD, SOFT, HARD_DEAD, NONE_SHAPE, STILL, MOVE, IN, OUT,
     40,
     NO_ATTACK,
     {_projectile_major_hummer, 2, 4, 12 * W, RANGED, 0, 0, 384}},

    // 20 possessed drone: a drone won over to the crew's side
    {coll(_collection_drone, 4), 100, MACHINE, damage_bit(_damage_fusion),
     _monster_flies | _monster_falls_when_dying | _monster_is_never_skipped | OVER_ANY_LIQUID,
     monster_class_bit(_class_possessed_drone), ALLIES, INVADERS | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_drone_activate, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     NONE, 256, 512, W / 2, FLYER_DROP, FLYER_STEP, FIXED_ONE,
     _effect_drone_sparks, _effect_drone_sparks, _effect_falling_machine_smoke,
     QUARTER_CIRCLE, QUARTER_CIRCLE, 14 * W, 4 * W, 8,
     W / 14, W / 300, W / 20, 63,
     W / 2, {_damage_explosion, 0, 10, 10, FIXED_ONE},
     HIT, HARD, SOFT, HARD_DEAD, NONE_SHAPE, STILL, MOVE, IN, OUT,
     40,
     NO_ATTACK,
     {_projectile_orvastel_hummer, 1, 2, 12 * W, RANGED, 0, 0, 256}},

    // 21 minor cyborg: slow and heavy, lobs bouncing balls
    {coll(_collection_cyborg, 0), 300, MACHINE, damage_bit(_damage_fusion),
     _monster_is_alien | _monster_may_be_promoted | _monster_holds_fire_behind_it | WADES,
     monster_class_bit(_class_cyborg), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     NONE, 307, 1126, 0, -W, W / 3, FIXED_ONE / 4,
     _effect_cyborg_sparks, _effect_cyborg_sparks, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 14 * W, 3 * W, 4,
     W / 24, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     60,
     NO_ATTACK,
     {_projectile_minor_cyborg_ball, 0, 0, 12 * W, RANGED, 0, 0, 800}},

    // 22 major cyborg
    {coll(_collection_cyborg, 1), 450, MACHINE, damage_bit(_damage_fusion),
     _monster_is_alien | _monster_may_be_demoted | _monster_holds_fire_behind_it | WADES,
     monster_class_bit(_class_cyborg), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     NONE, 307, 1126, 0, -W, W / 3, FIXED_ONE / 4,
     _effect_cyborg_sparks, _effect_cyborg_sparks, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 14 * W, 3 * W, 5,
     W / 22, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     50,
     NO_ATTACK,
     {_projectile_major_cyborg_ball, 1, 0, 12 * W, RANGED, 0, 0, 800}},

    // 23 minor flame cyborg: a flamethrower at close range
    {coll(_collection_cyborg, 2), 300, MACHINE | damage_bit(_damage_flame), damage_bit(_damage_fusion),
     _monster_is_alien | _monster_may_be_promoted | _monster_holds_fire_behind_it | WADES,
     monster_class_bit(_class_cyborg), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     NONE, 307, 1126, 0, -W, W / 3, FIXED_ONE / 4,
     _effect_cyborg_sparks, _effect_cyborg_sparks, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 14 * W, 3 * W, 4,
     W / 24, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     60,
     {_projectile_flamethrower_burst, 2, 0, 2 * W, MELEE, W / 4, 0, 700},
     {_projectile_minor_cyborg_ball, 0, 0, 12 * W, RANGED, 0, 0, 800}},

    // 24 major flame cyborg
    {coll(_collection_cyborg, 3), 450, MACHINE | damage_bit(_damage_flame), damage_bit(_damage_fusion),
     _monster_is_alien | _monster_may_be_demoted | _monster_holds_fire_behind_it | WADES,
     monster_class_bit(_class_cyborg), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     NONE, 307, 1126, 0, -W, W / 3, FIXED_ONE / 4,
     _effect_cyborg_sparks, _effect_cyborg_sparks, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 14 * W, 3 * W, 5,
     W / 22, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     50,
     {_projectile_flamethrower_burst, 3, 0, 2 * W, MELEE, W / 4, 0, 700},
     {_projectile_major_cyborg_ball, 1, 0, 12 * W, RANGED, 0, 0, 800}},

    // 25 minor enforcer: bursts of alien weapon fire; leaves the weapon behind
    {coll(_collection_enforcer, 0), 120, 0, 0,
     _monster_is_alien | _monster_may_be_promoted | _monster_can_die_in_flames | WADES,
     monster_class_bit(_class_enforcer), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_enforcer_activate, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     _item_alien_weapon, 204, 870, 0, -W, W / 3, FIXED_ONE * 3 / 4,
     _effect_enforcer_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 12 * W, 3 * W, 5,
     W / 16, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     60,
     NO_ATTACK,
     {_projectile_alien_weapon, 4, 8, 10 * W, RANGED, W / 4, 0, 614}},

    // 26 major enforcer
    {coll(_collection_enforcer, 1), 160, 0, 0,
     _monster_is_alien | _monster_may_be_demoted | _monster_can_die_in_flames | WADES,
     monster_class_bit(_class_enforcer), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_enforcer_activate, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     _item_alien_weapon, 204, 870, 0, -W, W / 3, FIXED_ONE * 3 / 4,
     _effect_enforcer_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 12 * W, 3 * W, 6,
     W / 14, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     45,
     NO_ATTACK,
     {_projectile_alien_weapon, 6, 8, 10 * W, RANGED, W / 4, 0, 614}},

    // 27 minor hunter: armoured, bursts when destroyed
    {coll(_collection_hunter, 0), 200, MACHINE, damage_bit(_damage_fusion),
     _monster_is_alien | _monster_may_be_promoted | WADES,
     monster_class_bit(_class_hunter), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_hunter_activate, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     NONE, 256, 922, 0, -2 * W, W / 2, FIXED_ONE / 2,
     _effect_hunter_sparks, _effect_hunter_sparks, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 14 * W, 3 * W, 6,
     W / 14, W / 120, W / 14, 63,
     W, {_damage_explosion, _alien_damage, 30, 10, FIXED_ONE},
     HIT, HARD, SOFT, NONE_SHAPE, SOFT_DEAD, STILL, MOVE, IN, OUT,
     50,
     NO_ATTACK,
     {_projectile_hunter, 1, 4, 12 * W, RANGED, 0, W / 8, 700}},

    // 28 major hunter
    {coll(_collection_hunter, 1), 300, MACHINE, damage_bit(_damage_fusion),
     _monster_is_alien | _monster_may_be_demoted | WADES,
     monster_class_bit(_class_hunter), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_hunter_activate, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     NONE, 256, 922, 0, -2 * W, W / 2, FIXED_ONE / 2,
     _effect_hunter_sparks, _effect_hunter_sparks, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 14 * W, 3 * W, 7,
     W / 12, W / 120, W / 14, 63,
     W, {_damage_explosion, _alien_damage, 30, 10, FIXED_ONE},
     HIT, HARD, SOFT, NONE_SHAPE, SOFT_DEAD, STILL, MOVE, IN, OUT,
     40,
     NO_ATTACK,
     {_projectile_hunter, 2, 4, 12 * W, RANGED, 0, W / 8, 700}},

    // 29 minor trooper: rifle fire; leaves a magazine
    {coll(_collection_trooper, 0), 110, 0, 0,
     _monster_is_alien | _monster_may_be_promoted | _monster_goes_berserk | _monster_can_die_in_flames | WADES,
     monster_class_bit(_class_trooper), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     _item_assault_rifle_magazine, 204, 870, 0, -W, W / 3, FIXED_ONE * 3 / 4,
     _effect_trooper_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 14 * W, 3 * W, 6,
     W / 15, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     45,
     NO_ATTACK,
     {_projectile_trooper_bullet, 3, 6, 12 * W, RANGED, W / 4, 0, 614}},

    // 30 major trooper: rifle fire up close, grenades from afar
    {coll(_collection_trooper, 1), 200, 0, 0,
     _monster_is_alien | _monster_may_be_demoted | _monster_goes_berserk | _monster_can_die_in_flames |
         _monster_tries_ranged_first | WADES,
     monster_class_bit(_class_trooper), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     _item_assault_grenade_magazine, 204, 870, 0, -W, W / 3, FIXED_ONE * 3 / 4,
     _effect_trooper_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 14 * W, 3 * W, 7,
     W / 13, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     40,
     {_projectile_trooper_bullet, 4, 6, 3 * W, MELEE, W / 4, 0, 614},
     {_projectile_trooper_grenade, 0, 2, 12 * W, RANGED, W / 4, 0, 614}},

    // 31 mega cyborg: the cyborg body enlarged, with twin launchers
    {coll(_collection_cyborg, 4), 1500, MACHINE | damage_bit(_damage_flame), damage_bit(_damage_fusion),
     _monster_is_alien | _monster_is_never_skipped | _monster_is_enlarged | _monster_fires_in_pairs |
         _monster_holds_fire_behind_it | _monster_tries_ranged_first | WADES,
     monster_class_bit(_class_cyborg), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     NONE, 460, 1536, 0, -W, W / 2, FIXED_ONE / 8,
     _effect_cyborg_sparks, _effect_cyborg_sparks, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 16 * W, 4 * W, 8,
     W / 20, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     45,
     {_projectile_flamethrower_burst, 3, 0, 3 * W, MELEE, W / 3, W / 4, 1000},
     {_projectile_major_cyborg_ball, 2, 2, 14 * W, RANGED, 0, W / 4, 1100}},

    // 32 mega hunter: the hunter body enlarged
    {coll(_collection_hunter, 2), 1500, MACHINE, damage_bit(_damage_fusion),
     _monster_is_alien | _monster_is_never_skipped | _monster_is_enlarged | _monster_fires_in_pairs | WADES,
     monster_class_bit(_class_hunter), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_hunter_activate, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     NONE, 384, 1229, 0, -2 * W, W / 2, FIXED_ONE / 8,
     _effect_hunter_sparks, _effect_hunter_sparks, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 16 * W, 4 * W, 8,
     W / 12, W / 120, W / 14, 63,
     2 * W, {_damage_explosion, _alien_damage, 80, 20, FIXED_ONE},
     HIT, HARD, SOFT, NONE_SHAPE, SOFT_DEAD, STILL, MOVE, IN, OUT,
     40,
     NO_ATTACK,
     {_projectile_hunter, 2, 4, 14 * W, RANGED, 0, W / 6, 1000}},

    // 33 sewage yeti: lurks under sewage, claws and spits
    {coll(_collection_yeti, 0), 150, 0, 0,
     _monster_is_alien | _monster_goes_berserk | _monster_can_die_in_flames | _monster_wakes_under_liquids |
         _monster_tries_ranged_first | WADES,
     monster_class_bit(_class_yeti), NATIVES, ALLIES | INVADERS,
     FIXED_ONE, NONE, NONE, NONE, NONE, NONE, NONE, _snd_flickta_dying, NONE, 0,
     NONE, 256, 1024, 0, -2 * W, W / 2, FIXED_ONE / 2,
     _effect_sewage_yeti_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 10 * W, 2 * W, 4,
     W / 12, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     45,
     {_projectile_yeti, 0, 0, W, MELEE, 0, 0, 700},
     {_projectile_sewage_yeti, 0, 4, 8 * W, RANGED, 0, 0, 800}},

    // 34 water yeti: lurks under water, claws only
    {coll(_collection_yeti, 1), 150, 0, 0,
     _monster_is_alien | _monster_goes_berserk | _monster_can_die_in_flames | _monster_wakes_under_liquids | WADES,
     monster_class_bit(_class_yeti), NATIVES, ALLIES | INVADERS,
     FIXED_ONE, NONE, NONE, NONE, NONE, NONE, NONE, _snd_flickta_dying, NONE, 0,
     NONE, 256, 1024, 0, -2 * W, W / 2, FIXED_ONE / 2,
     _effect_yeti_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 10 * W, 2 * W, 4,
     W / 11, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     30,
     {_projectile_yeti, 1, 0, W, MELEE, 0, 0, 700},
     NO_ATTACK},

    // 35 lava yeti: lurks under lava, which cannot hurt it
    {coll(_collection_yeti, 2), 200, damage_bit(_damage_flame) | damage_bit(_damage_lava), 0,
     _monster_is_alien | _monster_goes_berserk | _monster_wakes_under_liquids | _monster_tries_ranged_first |
         _monster_enters_lava,
     monster_class_bit(_class_yeti), NATIVES, ALLIES | INVADERS,
     FIXED_ONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     NONE, 256, 1024, 0, -2 * W, W / 2, FIXED_ONE / 2,
     _effect_lava_yeti_embers, NONE, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 10 * W, 2 * W, 4,
     W / 12, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     45,
     {_projectile_yeti, 0, 0, W, MELEE, 0, 0, 700},
     {_projectile_lava_yeti, 0, 4, 8 * W, RANGED, 0, 0, 800}},

    // 36 minor defender: a flying guardian of its own ground
    {coll(_collection_defender, 0), 160, MACHINE, damage_bit(_damage_fusion),
     _monster_flies | _monster_is_alien | _monster_may_be_promoted | _monster_falls_when_dying | OVER_ANY_LIQUID,
     monster_class_bit(_class_defender), GUARDIANS, ALLIES | INVADERS,
     FIXED_ONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     NONE, 307, 717, W / 3, FLYER_DROP, FLYER_STEP, FIXED_ONE / 2,
     _effect_defender_sparks, _effect_defender_sparks, _effect_falling_machine_smoke,
     QUARTER_CIRCLE, QUARTER_CIRCLE, 14 * W, 4 * W, 6,
     W / 16, W / 300, W / 20, 63,
     W, {_damage_explosion, _alien_damage, 30, 10, FIXED_ONE},
     HIT, HARD, SOFT, HARD_DEAD, NONE_SHAPE, STILL, MOVE, IN, OUT,
     45,
     NO_ATTACK,
     {_projectile_minor_defender, 1, 2, 12 * W, RANGED, 0, 0, 358}},

    // 37 major defender
    {coll(_collection_defender, 1), 240, MACHINE, damage_bit(_damage_fusion),
     _monster_flies | _monster_is_alien | _monster_may_be_demoted | _monster_falls_when_dying | OVER_ANY_LIQUID,
     monster_class_bit(_class_defender), GUARDIANS, ALLIES | INVADERS,
     FIXED_ONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     NONE, 307, 717, W / 3, FLYER_DROP, FLYER_STEP, FIXED_ONE / 2,
     _effect_defender_sparks, _effect_defender_sparks, _effect_falling_machine_smoke,
     QUARTER_CIRCLE, QUARTER_CIRCLE, 14 * W, 4 * W, 7,
     W / 14, W / 300, W / 20, 63,
     W, {_damage_explosion, _alien_damage, 30, 10, FIXED_ONE},
     HIT, HARD, SOFT, HARD_DEAD, NONE_SHAPE, STILL, MOVE, IN, OUT,
     40,
     NO_ATTACK,
     {_projectile_major_defender, 1, 2, 12 * W, RANGED, 0, 0, 358}},

    // 38 minor juggernaut: a flying fortress whose fall lays the ground waste
    {coll(_collection_defender, 2), 2500, MACHINE | damage_bit(_damage_flame), 0,
     _monster_flies | _monster_is_alien | _monster_may_be_promoted | _monster_is_never_skipped |
         _monster_falls_when_dying | _monster_fires_in_pairs | _monster_dies_in_a_blast |
         _monster_holds_fire_behind_it | _monster_waits_before_first_attack | OVER_ANY_LIQUID,
     monster_class_bit(_class_juggernaut), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_juggernaut_warning, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     NONE, 768, 1536, W, FLYER_DROP, FLYER_STEP, 0,
     _effect_juggernaut_sparks, _effect_juggernaut_sparks, _effect_falling_machine_smoke,
     QUARTER_CIRCLE, QUARTER_CIRCLE, 20 * W, 5 * W, 8,
     W / 24, W / 400, W / 30, 63,
     3 * W, {_damage_explosion, _alien_damage, 350, 50, FIXED_ONE},
     JUGGERNAUT + HIT, JUGGERNAUT + HARD, JUGGERNAUT + SOFT, JUGGERNAUT + HARD_DEAD, NONE_SHAPE, JUGGERNAUT + STILL,
     JUGGERNAUT + MOVE, JUGGERNAUT + IN, JUGGERNAUT + OUT,
     60,
     NO_ATTACK,
     {_projectile_juggernaut_rocket, 1, 4, 15 * W, JUGGERNAUT + RANGED, 0, W / 4, 768}},

    // 39 major juggernaut: guided missiles from afar, rockets up close
    {coll(_collection_defender, 3), 5000, MACHINE | damage_bit(_damage_flame), 0,
     _monster_flies | _monster_is_alien | _monster_may_be_demoted | _monster_is_never_skipped |
         _monster_falls_when_dying | _monster_fires_in_pairs | _monster_dies_in_a_blast |
         _monster_holds_fire_behind_it | _monster_waits_before_first_attack | OVER_ANY_LIQUID,
     monster_class_bit(_class_juggernaut), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_juggernaut_warning, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0,
     NONE, 768, 1536, W, FLYER_DROP, FLYER_STEP, 0,
     _effect_juggernaut_sparks, _effect_juggernaut_sparks, _effect_falling_machine_smoke,
     QUARTER_CIRCLE, QUARTER_CIRCLE, 20 * W, 5 * W, 8,
     W / 20, W / 400, W / 30, 63,
     3 * W, {_damage_explosion, _alien_damage, 350, 50, FIXED_ONE},
     JUGGERNAUT + HIT, JUGGERNAUT + HARD, JUGGERNAUT + SOFT, JUGGERNAUT + HARD_DEAD, NONE_SHAPE, JUGGERNAUT + STILL,
     JUGGERNAUT + MOVE, JUGGERNAUT + IN, JUGGERNAUT + OUT,
     50,
     {_projectile_juggernaut_rocket, 1, 4, 5 * W, JUGGERNAUT + MELEE, 0, W / 4, 768},
     {_projectile_juggernaut_missile, 0, 2, 20 * W, JUGGERNAUT + RANGED, 0, W / 4, 768}},

    // 40 tiny Vhuul: a small cousin of the fighters, drawn half size
    {coll(_collection_fighter, 4), 20, 0, 0,
     _monster_is_alien | _monster_can_die_in_flames | _monster_is_half_size | WADES,
     monster_class_bit(_class_fighter), INVADERS, ALLIES | NATIVES | GUARDIANS,
     HIGH_PITCH, _snd_fighter_activate, NONE, NONE, NONE, NONE, NONE, _snd_fighter_scream, _snd_fighter_chatter, 15,
     NONE, 102, 410, 0, -W, W / 4, 2 * FIXED_ONE,
     _effect_fighter_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 10 * W, 2 * W, 3,
     W / 14, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     30,
     {_projectile_staff, 0, 0, W / 2, MELEE, 0, 0, W / 4},
     NO_ATTACK},

    // 41 tiny vesk: the vesk body half size, with its fists
    {coll(_collection_vesk, 4), 10, 0, 0,
     CREW | _monster_is_half_size | WADES,
     monster_class_bit(_class_vesk), ALLIES, INVADERS | NATIVES | GUARDIANS,
     HIGH_PITCH, _snd_vesk_activation, _snd_vesk_kill_the_player, _snd_vesk_clear, _snd_vesk_secure, _snd_vesk_apology,
     _snd_vesk_angry, _snd_vesk_scream, _snd_vesk_trash_talk, 15,
     NONE, 102, 410, 0, -W, W / 4, 2 * FIXED_ONE,
     _effect_vesk_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 12 * W, 2 * W, 8,
     W / 24, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     60,
     {_projectile_fist, 0, 0, W / 2, MELEE, 0, 0, W / 5},
     NO_ATTACK},

    // 42 tiny yeti: the yeti body half size
    {coll(_collection_yeti, 3), 40, 0, 0,
     _monster_is_alien | _monster_goes_berserk | _monster_can_die_in_flames | _monster_is_half_size | WADES,
     monster_class_bit(_class_yeti), NATIVES, ALLIES | INVADERS,
     HIGH_PITCH, NONE, NONE, NONE, NONE, NONE, NONE, _snd_flickta_dying, NONE, 0,
     NONE, 128, 512, 0, -W, W / 4, 2 * FIXED_ONE,
     _effect_yeti_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 8 * W, 2 * W, 3,
     W / 11, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     30,
     {_projectile_yeti, 0, 0, W / 2, MELEE, 0, 0, 350},
     NO_ATTACK},

    // 43 green vacvesk: the crew in vacuum suits, with fusion pistols
    {coll(_collection_vacvesk, 0), 25, damage_bit(_damage_suffocation), 0,
     CREW | WADES,
     monster_class_bit(_class_vesk), ALLIES, INVADERS | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_vacvesk_activation, _snd_vacvesk_kill_the_player, _snd_vacvesk_clear, _snd_vacvesk_secure,
     _snd_vacvesk_apology, _snd_vacvesk_angry, _snd_vacvesk_scream, _snd_vacvesk_trash_talk, 15,
     NONE, 204, 819, 0, -W, W / 3, FIXED_ONE,
     _effect_vacvesk_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 15 * W, 2 * W, 8,
     W / 20, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     60,
     NO_ATTACK,
     {_projectile_fusion_bolt_minor, 0, 4, 12 * W, RANGED, 0, 0, 600}},

    // 44 blue vacvesk
    {coll(_collection_vacvesk, 1), 25, damage_bit(_damage_suffocation), 0,
     CREW | WADES,
     monster_class_bit(_class_vesk), ALLIES, INVADERS | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_vacvesk_activation, _snd_vacvesk_kill_the_player, _snd_vacvesk_clear, _snd_vacvesk_secure,
     _snd_vacvesk_apology, _snd_vacvesk_angry, _snd_vacvesk_scream, _snd_vacvesk_trash_talk, 15,
     NONE, 204, 819, 0, -W, W / 3, FIXED_ONE,
     _effect_vacvesk_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 15 * W, 2 * W, 8,
     W / 20, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     60,
     NO_ATTACK,
     {_projectile_fusion_bolt_minor, 0, 4, 12 * W, RANGED, 0, 0, 600}},

    // 45 security vacvesk: rapid fusion fire, and a magazine to leave behind
    {coll(_collection_vacvesk, 2), 30, damage_bit(_damage_suffocation), 0,
     CREW | WADES,
     monster_class_bit(_class_vesk), ALLIES, INVADERS | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_vacvesk_activation, _snd_vacvesk_kill_the_player, _snd_vacvesk_clear, _snd_vacvesk_secure,
     _snd_vacvesk_apology, _snd_vacvesk_angry, _snd_vacvesk_scream, _snd_vacvesk_trash_talk, 15,
     _item_plasma_magazine, 204, 819, 0, -W, W / 3, FIXED_ONE,
     _effect_vacvesk_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 15 * W, 2 * W, 8,
     W / 18, W / 120, W / 14, 63,
     NONE, NO_SHRAPNEL,
     HIT, HARD, SOFT, HARD_DEAD, SOFT_DEAD, STILL, MOVE, IN, OUT,
     45,
     NO_ATTACK,
     {_projectile_fusion_bolt_minor, 2, 4, 12 * W, RANGED, 0, 0, 600}},

    // 46 explodavacvesk: the explodavesk in a vacuum suit
    {coll(_collection_vacvesk, 3), 25, damage_bit(_damage_suffocation), 0,
     _monster_is_alien | _monster_explodes_on_contact | _monster_can_die_in_flames | WADES,
     monster_class_bit(_class_explodavesk), INVADERS, ALLIES | NATIVES | GUARDIANS,
     FIXED_ONE, _snd_assimilated_vacvesk_chatter, NONE, NONE, NONE, NONE, NONE, _snd_vacvesk_scream,
     _snd_assimilated_vacvesk_chatter, 15,
     NONE, 204, 819, 0, -W, W / 3, FIXED_ONE,
     _effect_vacvesk_blood_splash, NONE, NONE,
     QUARTER_CIRCLE, EIGHTH_CIRCLE, 12 * W, 2 * W, 4,
     W / 14, W / 120, W / 14, 63,
     W, {_damage_explosion, _alien_damage, 80, 20, FIXED_ONE},
     HIT, HARD, NONE_SHAPE, NONE_SHAPE, NONE_SHAPE, STILL, MOVE, IN, OUT,
     30,
     NO_ATTACK,
     NO_ATTACK},
};
