// The built-in weapons, shell casings and weapon order.
#include "weapons.h"

#include "items.h"
#include "projectiles.h"

namespace {

// Trigger columns in their stored order.
constexpr trigger_definition trigger(int16 rounds, int16 ammunition, int16 ticks_per_round, int16 recovery,
                                     int16 charging, int16 recoil, int16 firing_sound, int16 click_sound,
                                     int16 charging_sound, int16 release_sound, int16 reloading_sound,
                                     int16 charged_sound, int16 projectile, int16 theta_error, int16 dx, int16 dz,
                                     int16 casing, int16 burst)
{
  // The values fill trigger_definition by position, and all of them are int16, so two swapped
  // columns still compile. A change to the order of the struct's fields has to be repeated here
  // and in the parameter list together.
  return {rounds,         ammunition,  ticks_per_round, recovery,      charging,        recoil,
          firing_sound,   click_sound, charging_sound,  release_sound, reloading_sound, charged_sound,
          projectile,     theta_error, dx,              dz,            casing,          burst};
}

// The weapon columns; powerup type, spare shape and powerup ticks are the
// same in every row.
constexpr weapon_definition weapon(int16 item, int16 weapon_class, int16 flags, _fixed light, int16 decay,
                                   _fixed idle_height, _fixed vertical_amplitude, _fixed kick_height,
                                   _fixed reload_height, _fixed idle_width, _fixed horizontal_amplitude,
                                   int16 collection, int16 idle, int16 firing, int16 reloading, int16 charging,
                                   int16 charged, int16 ready, int16 await_reload, int16 loading, int16 finish,
                                   trigger_definition primary, trigger_definition secondary)
{
  // Filled by position like the trigger. The three constants are the columns that rows don't pass:
  // NONE in second place is the powerup type, NONE between reloading and charging is the spare
  // shape, and the 0 before the triggers is the powerup ticks. Moving one shifts every later value
  // into the wrong field, mostly without a compile error because the neighbours have the same
  // type.
  return {item,
          NONE,
          weapon_class,
          flags,
          light,
          decay,
          idle_height,
          vertical_amplitude,
          kick_height,
          reload_height,
          idle_width,
          horizontal_amplitude,
          collection,
          idle,
          firing,
          reloading,
          NONE,
          charging,
          charged,
          ready,
          await_reload,
          loading,
          finish,
          0,
          {primary, secondary}};
}

// A trigger that only swings or is never pulled.
constexpr trigger_definition fist_trigger = trigger(1, NONE, NONE, 10, 0, 0, NONE, NONE, NONE, NONE, NONE, NONE,
                                                    _projectile_fist, 0, 0, 0, NONE, 0);

// The two hands differ in dx alone: the table passes 42 for the first trigger and -42 for the
// second, so the shots start mirrored about the middle. Both name casing 1, the one-hand row of
// the casing table.
constexpr trigger_definition magnum_trigger(int16 dx)
{
  return trigger(8, _item_magnum_magazine, NONE, 10, 0, 10, 35, 23, NONE, NONE, 36, NONE, _projectile_pistol_bullet,
                 1, dx, -20, 1, 0);
}

// Both hands use this one record, so unlike the magnum's they share the same dx of 42. The last
// column is the burst of 10, separate from the 10 rounds in the first column.
constexpr trigger_definition shotgun_trigger = trigger(10, _item_shotgun_magazine, NONE, 10, 0, 25, 136, 23, NONE,
                                                       NONE, 137, NONE, _projectile_shotgun_bullet, 5, 42, -20,
                                                       NONE, 10);

// Casing 4 is an index into the shell casing table and picks its last row. The assault rifle names
// row 0 and the magnum row 1 in the same way, so reordering that table means changing these
// numbers too.
constexpr trigger_definition smg_trigger = trigger(32, _item_smg_ammo, NONE, 0, 0, 5, 30, 23, NONE, 135, 31, NONE,
                                                   _projectile_smg_bullet, 3, 0, -20, 4, 2);

// The round count is the one difference between the two triggers: 2000 for the first and 50 for
// the second. Both name the same magazine item, in keeping with the share-ammo flag on the
// weapon's row.
constexpr trigger_definition alien_weapon_trigger(int16 rounds)
{
  return trigger(rounds, _item_alien_weapon_magazine, NONE, 0, 0, 5, 158, NONE, NONE, NONE, NONE, NONE,
                 _projectile_alien_weapon, 1, 0, -160, NONE, 0);
}

} // namespace

// Position is a weapon's identity here, so rows must keep their places: the ball is row 8 and the
// submachine gun row 9. Each row has to supply two triggers, even for a single-trigger class. The
// missile launcher and the flamethrower fill the second place with the fist trigger, the
// submachine gun repeats its first, and the ball passes two that fire nothing and differ only in
// dz (-150 and 0). Where a row sets the share-ammo flag, as the plasma pistol and the alien weapon
// do, both triggers name the same magazine item.
const weapon_definition builtin_weapon_definitions[NUMBER_OF_WEAPONS] = {
    // Fists: both hands swing.
    weapon(_item_knife, _class_melee, _weapon_fires_under_media, 32768, 0, 69905, 4369, 4096, 0, 32768, 0, 1, 0, 1,
           0, NONE, NONE, 7, 0, 0, 0, fist_trigger, fist_trigger),
    // Magnum: two-fisted, firing out of step.
    weapon(_item_magnum, _class_two_fisted, _weapon_fires_out_of_phase, 49152, 3, 69905, 2621, 8192, 65536, 32768, 0,
           1, 2, 3, 4, NONE, NONE, 10, 5, 5, 5, magnum_trigger(42), magnum_trigger(-42)),
    // Plasma pistol: a charged second trigger that overloads; one charge
    // count for both.
    weapon(_item_plasma_pistol, _class_alternate_fire,
           _weapon_overloads | _weapon_fires_under_media | _weapon_triggers_share_ammo, 49152, 10, 65536, 2621, 8192,
           65536, 32768, 0, 1, 11, 12, NONE, NONE, 20, 10, 15, 15, 15,
           trigger(20, _item_plasma_magazine, NONE, 5, 0, 5, 41, 23, 44, NONE, NONE, NONE,
                   _projectile_fusion_bolt_minor, 1, 0, -80, NONE, 0),
           trigger(20, _item_plasma_magazine, 5, 4, 15, 20, 132, 23, 44, NONE, NONE, 133,
                   _projectile_fusion_bolt_major, 1, 0, 0, NONE, 0)),
    // Assault rifle: bullets and grenades.
    weapon(_item_assault_rifle, _class_two_triggers, _weapon_is_automatic, 49152, 6, 76458, 1872, 4096, 49152, 32768,
           0, 1, 8, 9, 10, NONE, NONE, 15, 10, 10, 10,
           trigger(52, _item_assault_rifle_magazine, NONE, 0, 0, 5, 37, 23, NONE, 135, 134, NONE,
                   _projectile_rifle_bullet, 10, 0, -20, 0, 0),
           trigger(7, _item_assault_grenade_magazine, 5, 17, 0, 40, 38, 23, NONE, NONE, NONE, NONE,
                   _projectile_grenade, 0, 0, -100, NONE, 0)),
    // Missile launcher.
    weapon(_item_missile_launcher, _class_single_trigger, 0, 65536, 10, 49152, 1310, 3276, 65536, 8192, 0, 1, 13, 14,
           NONE, NONE, NONE, 30, 30, 30, 30,
           trigger(2, _item_missile_launcher_magazine, 15, 3, 0, 100, 47, 23, NONE, NONE, NONE, NONE,
                   _projectile_rocket, 0, -256, 0, NONE, 0),
           fist_trigger),
    // Flamethrower.
    weapon(_item_flamethrower, _class_single_trigger, _weapon_is_automatic, 49152, 10, 65536, 1872, 4369, 32768,
           32768, 0, 1, 15, 17, NONE, NONE, NONE, 30, 20, 20, 20,
           trigger(210, _item_flamethrower_canister, NONE, 10, 0, 2, 48, NONE, NONE, NONE, NONE, NONE,
                   _projectile_flamethrower_burst, 0, 20, -50, NONE, 0),
           fist_trigger),
    // Alien weapon: used up when empty, a random load, alternating side
    // shots that share the load.
    weapon(_item_alien_weapon, _class_two_triggers,
           _weapon_is_automatic | _weapon_disappears_after_use | _weapon_has_random_ammo_on_pickup |
               _weapon_triggers_share_ammo | _weapon_secondary_has_angular_flipping,
           49152, 6, 76458, 1872, 4096, 49152, 32768, 0, 1, 21, 22, NONE, NONE, NONE, 15, 10, 10, 10,
           alien_weapon_trigger(2000), alien_weapon_trigger(50)),
    // Shotgun: two-fisted, each hand reloading on its own.
    weapon(_item_shotgun, _class_two_fisted, _weapon_reloads_in_one_hand, 49152, 3, 69905, 2621, 8192, 65536, 32768,
           0, 1, 5, 6, 7, NONE, NONE, 10, 5, 5, 5, shotgun_trigger, shotgun_trigger),
    // The ball: fires nothing.
    weapon(BALL_WEAPON_ITEM_TYPE, _class_single_trigger, 0, 0, 0, 69905, 4369, 4096, 0, 32768, 0, 6, 30, 30, 30, NONE,
           NONE, 7, 0, 0, 0,
           trigger(1, NONE, NONE, 10, 0, 0, NONE, NONE, NONE, NONE, NONE, NONE, NO_PROJECTILE_FIRED, 0, 0, -150,
                   NONE, 0),
           trigger(1, NONE, NONE, 10, 0, 0, NONE, NONE, NONE, NONE, NONE, NONE, NO_PROJECTILE_FIRED, 0, 0, 0, NONE,
                   0)),
    // Submachine gun: fires under liquids.
    weapon(_item_smg, _class_single_trigger, _weapon_is_automatic | _weapon_fires_under_media, 49152, 6, 76458, 1872,
           4096, 49152, 32768, 0, 1, 23, 24, 25, NONE, NONE, 15, 10, 10, 10, smg_trigger, smg_trigger),
};

// The trigger records refer to these rows by number, so their order is fixed. The two rows for a
// pair mirror each other: their third values, 16384 and 49152, lie equally far (16384) from 32768,
// and their fifth values are -4096 and 4096. The one-hand magnum differs from the right-hand row
// in the third value alone, 40960 against 49152.
const shell_casing_definition builtin_shell_casing_definitions[NUMBER_OF_SHELL_CASING_TYPES] = {
    {1, 19, 43690, 8192, 8192, 2048, 0, -256},   // rifle
    {1, 18, 40960, 16384, 4096, 2048, 0, -163},  // magnum, one hand
    {1, 18, 16384, 16384, -4096, 2048, 0, -163}, // magnum, left of a pair
    {1, 18, 49152, 16384, 4096, 2048, 0, -163},  // magnum, right of a pair
    {1, 26, 43690, 8192, 8192, 2048, 0, -256},   // submachine gun
};

// Holds weapon numbers in a sequence of its own, independent of the row order above: the shotgun
// comes fourth here, though its row is the eighth. Each of the ten weapons appears exactly once,
// and a change should keep it so, since a duplicate would push another weapon out of the list.
const int16 builtin_weapon_ordering[NUMBER_OF_WEAPONS] = {
    _weapon_fist,    _weapon_magnum,           _weapon_plasma_pistol, _weapon_shotgun, _weapon_assault_rifle,
    _weapon_smg,     _weapon_flamethrower,     _weapon_missile_launcher, _weapon_alien_weapon, _weapon_ball,
};

// A writable copy of the built-in rows; changes made to it leave the const table as it was. C++
// can't initialize an array from another array, so each row is named. A new weapon needs its entry
// here as well, or its row starts out zeroed, and zero is not the NONE that marks an absent item
// or shape. The definition must stay below the built-in table, because objects in one source file
// are initialized in order.
weapon_definition weapon_definition_table[NUMBER_OF_WEAPONS] = {
    builtin_weapon_definitions[0], builtin_weapon_definitions[1], builtin_weapon_definitions[2],
    builtin_weapon_definitions[3], builtin_weapon_definitions[4], builtin_weapon_definitions[5],
    builtin_weapon_definitions[6], builtin_weapon_definitions[7], builtin_weapon_definitions[8],
    builtin_weapon_definitions[9],
};

// Writable copies, row for row, so the casing numbers in the triggers mean the same row in either
// table. A sixth casing type would need its line here too.
shell_casing_definition shell_casing_definitions[NUMBER_OF_SHELL_CASING_TYPES] = {
    builtin_shell_casing_definitions[0], builtin_shell_casing_definitions[1], builtin_shell_casing_definitions[2],
    builtin_shell_casing_definitions[3], builtin_shell_casing_definitions[4],
};

// The writable order starts equal to the built-in one. An entry left out would become 0, which is
// itself a valid weapon row, so the omission would look like a duplicate and not like an empty
// place.
int16 weapon_ordering_array[NUMBER_OF_WEAPONS] = {
    builtin_weapon_ordering[0], builtin_weapon_ordering[1], builtin_weapon_ordering[2], builtin_weapon_ordering[3],
    builtin_weapon_ordering[4], builtin_weapon_ordering[5], builtin_weapon_ordering[6], builtin_weapon_ordering[7],
    builtin_weapon_ordering[8], builtin_weapon_ordering[9],
};
