// The built-in projectile definitions, one per type.
//
// Each entry reads, line by line:
//   collection, sequence; detonation effect, liquid detonation kind (0 small
//     .. 3 the largest splash), contrail effect, ticks between contrails,
//     most contrails; promotion when fired below a liquid surface,
//   radius, area of effect, damage {type, flags, base, random, scale},
//   flags,
//   speed, maximum range, sound pitch, fly-by sound, rebound sound.
//
// Sequences are those of the effects collection (effect_definitions.h);
// sounds the sound definitions' numbers.  Short-range attacks (staffs, fists,
// claws, drains) are invisible and end within a few world units.
#include "projectile_definitions.h"

#include "effect_definitions.h"
#include "effects.h"

namespace {

const int16 FX = EFFECTS_COLLECTION;
const world_distance W = WORLD_ONE;
const int16 ITEMS = 7; // the items' collection, whose shape the ball takes

constexpr int16 SEQ(int type) { return int16(FIRST_PROJECTILE_SEQUENCE + type); }

// Liquid detonation kinds.
const int16 SMALL_SPLASH = 0, MEDIUM_SPLASH = 1, LARGE_SPLASH = 2;

// Sound definitions by number.
enum {
  _snd_grenade_flyby = 40,
  _snd_fusion_flyby = 43,
  _snd_rocket_flyby = 46,
  _snd_fighter_projectile_flyby = 58,
  _snd_compiler_projectile_flyby = 62,
  _snd_cyborg_projectile_bounce = 68,
  _snd_cyborg_projectile_flyby = 70,
  _snd_drone_projectile_flyby = 77,
  _snd_ball_bounce = 138,
  _snd_hunter_projectile_flyby = 156,
  _snd_enforcer_projectile_flyby = 160,
  _snd_sewage_yeti_projectile_flyby = 165,
  _snd_lava_yeti_projectile_flyby = 167,
  _snd_defender_projectile_flyby = 179
};

constexpr damage_definition damage(int16 type, int16 base, int16 random, int16 flags = 0)
{
  return damage_definition{type, flags, base, random, FIXED_ONE};
}
constexpr damage_definition alien_damage(int16 type, int16 base, int16 random)
{
  return damage(type, base, random, _alien_damage);
}

const uint32 BULLET = _projectile_shows_monster_impact | _projectile_usually_passes_transparent_sides;
const uint32 MELEE = _projectile_shows_monster_impact | _projectile_shows_melee_impact;
const uint32 ALIEN = _projectile_speed_follows_difficulty;

// The ball: double gravity, rebounds, ignores liquids, becomes an item, goes
// on through monsters and works control panels.
const uint32 BALL = _projectile_feels_double_gravity | _projectile_rebounds_from_floors | _projectile_ignores_liquids |
                    _projectile_becomes_item | _projectile_passes_through_monsters |
                    _projectile_works_control_panels;
static_assert(BALL == 0x01E480, "the ball's flags");

} // namespace

projectile_definition projectile_definitions[NUMBER_OF_PROJECTILE_TYPES] = {
    // 0 rocket
    {FX, SEQ(_projectile_rocket), _effect_rocket_explosion, LARGE_SPLASH, _effect_rocket_contrail, 1, NONE, NONE,
     W / 8, W, damage(_damage_explosion, 250, 50),
     0,
     W / 4, NONE, FIXED_ONE, _snd_rocket_flyby, NONE},
    // 1 grenade
    {FX, SEQ(_projectile_grenade), _effect_grenade_explosion, MEDIUM_SPLASH, _effect_grenade_contrail, 1, 8, NONE,
     0, W * 3 / 4, damage(_damage_explosion, 80, 20),
     _projectile_feels_gravity,
     W / 5, NONE, FIXED_ONE, _snd_grenade_flyby, NONE},
    // 2 pistol bullet
    {FX, SEQ(_projectile_pistol_bullet), _effect_bullet_ricochet, SMALL_SPLASH, NONE, 0, 0, NONE,
     0, 0, damage(_damage_projectile, 20, 8),
     BULLET,
     W, NONE, FIXED_ONE, NONE, NONE},
    // 3 rifle bullet: below a liquid surface it goes on as a bullet that
    // crosses it
    {FX, SEQ(_projectile_rifle_bullet), _effect_bullet_ricochet, SMALL_SPLASH, NONE, 0, 0, _projectile_smg_bullet,
     0, 0, damage(_damage_projectile, 9, 6),
     BULLET,
     W, NONE, FIXED_ONE, NONE, NONE},
    // 4 shotgun bullet
    {FX, SEQ(_projectile_shotgun_bullet), _effect_bullet_ricochet, SMALL_SPLASH, NONE, 0, 0, _projectile_smg_bullet,
     0, 0, damage(_damage_shotgun, 20, 4),
     BULLET,
     W, NONE, FIXED_ONE, NONE, NONE},
    // 5 staff: the fighters' blow
    {NONE, 0, _effect_fist_impact, NONE, NONE, 0, 0, NONE,
     0, 0, alien_damage(_damage_staff, 40, 10),
     MELEE | _projectile_has_no_horizontal_error | _projectile_has_no_vertical_error,
     W / 3, W, FIXED_ONE, NONE, NONE},
    // 6 staff bolt
    {FX, SEQ(_projectile_staff_bolt), _effect_fighter_bolt_detonation, SMALL_SPLASH, NONE, 0, 0, NONE,
     0, 0, alien_damage(_damage_staff, 20, 5),
     _projectile_shows_monster_impact | ALIEN,
     W / 8, NONE, FIXED_ONE, _snd_fighter_projectile_flyby, NONE},
    // 7 flamethrower burst: burns the first thing it meets once, then only
    // shows until its animation ends
    {FX, SEQ(_projectile_flamethrower_burst), _effect_flamethrower_burst, SMALL_SPLASH, NONE, 0, 0, NONE,
     W / 8, 0, damage(_damage_flame, 4, 4),
     _projectile_ends_with_animation | _projectile_is_persistent | _projectile_sometimes_passes_transparent_sides,
     W / 3, 2 * W, FIXED_ONE, NONE, NONE},
    // 8 minor compiler bolt
    {FX, SEQ(_projectile_compiler_bolt_minor), _effect_minor_compiler_bolt_detonation, MEDIUM_SPLASH, NONE, 0, 0,
     NONE,
     0, 0, alien_damage(_damage_compiler, 40, 10),
     ALIEN,
     W / 8, NONE, FIXED_ONE, _snd_compiler_projectile_flyby, NONE},
    // 9 major compiler bolt: guided
    {FX, SEQ(_projectile_compiler_bolt_major), _effect_major_compiler_bolt_detonation, MEDIUM_SPLASH,
     _effect_major_compiler_bolt_contrail, 2, NONE, NONE,
     0, 0, alien_damage(_damage_compiler, 40, 10),
     _projectile_is_guided | ALIEN,
     W / 12, NONE, FIXED_ONE, _snd_compiler_projectile_flyby, NONE},
    // 10 alien weapon
    {FX, SEQ(_projectile_alien_weapon), _effect_alien_weapon_ricochet, SMALL_SPLASH, NONE, 0, 0, NONE,
     0, 0, alien_damage(_damage_alien_weapon, 20, 8),
     BULLET | ALIEN,
     W / 4, NONE, FIXED_ONE, _snd_enforcer_projectile_flyby, NONE},
    // 11 minor fusion bolt: charges the switches it hits
    {FX, SEQ(_projectile_fusion_bolt_minor), _effect_minor_fusion_detonation, MEDIUM_SPLASH, NONE, 0, 0, NONE,
     0, 0, damage(_damage_fusion, 30, 10),
     _projectile_works_control_panels | _projectile_usually_passes_transparent_sides,
     W / 4, NONE, FIXED_ONE, _snd_fusion_flyby, NONE},
    // 12 major fusion bolt
    {FX, SEQ(_projectile_fusion_bolt_major), _effect_major_fusion_detonation, LARGE_SPLASH,
     _effect_major_fusion_contrail, 1, 1, NONE,
     0, W / 2, damage(_damage_fusion, 80, 20),
     _projectile_works_control_panels,
     W / 4, NONE, FIXED_ONE, _snd_fusion_flyby, NONE},
    // 13 hunter bolt
    {FX, SEQ(_projectile_hunter), _effect_hunter_bolt_detonation, SMALL_SPLASH, NONE, 0, 0, NONE,
     0, 0, alien_damage(_damage_hunter, 15, 5),
     _projectile_shows_monster_impact | ALIEN,
     W / 4, NONE, FIXED_ONE, _snd_hunter_projectile_flyby, NONE},
    // 14 fist
    {NONE, 0, _effect_fist_impact, NONE, NONE, 0, 0, NONE,
     0, 0, damage(_damage_fists, 50, 10),
     MELEE | _projectile_has_no_horizontal_error | _projectile_has_no_vertical_error,
     W / 4, W * 3 / 4, FIXED_ONE, NONE, NONE},
    // 15 armageddon sphere
    {FX, SEQ(_projectile_armageddon_sphere), _effect_armageddon_explosion, LARGE_SPLASH, NONE, 0, 0, NONE,
     W / 4, 2 * W, damage(_damage_explosion, 500, 100),
     0,
     W / 8, NONE, FIXED_ONE / 2, NONE, NONE},
    // 16 armageddon electricity
    {FX, SEQ(_projectile_armageddon_electricity), _effect_minor_fusion_detonation, SMALL_SPLASH, NONE, 0, 0, NONE,
     0, W / 2, damage(_damage_fusion, 30, 10),
     _projectile_wanders_sideways | _projectile_wanders_vertically,
     W / 8, 8 * W, FIXED_ONE, NONE, NONE},
    // 17 juggernaut rocket
    {FX, SEQ(_projectile_juggernaut_rocket), _effect_rocket_explosion, LARGE_SPLASH, _effect_rocket_contrail, 1,
     NONE, NONE,
     W / 8, W, alien_damage(_damage_explosion, 250, 50),
     ALIEN,
     W / 4, NONE, FIXED_ONE, _snd_rocket_flyby, NONE},
    // 18 trooper bullet
    {FX, SEQ(_projectile_trooper_bullet), _effect_trooper_bullet_ricochet, SMALL_SPLASH, NONE, 0, 0, NONE,
     0, 0, alien_damage(_damage_projectile, 15, 4),
     BULLET | ALIEN,
     W, NONE, FIXED_ONE, NONE, NONE},
    // 19 trooper grenade
    {FX, SEQ(_projectile_trooper_grenade), _effect_grenade_explosion, MEDIUM_SPLASH, _effect_grenade_contrail, 1, 8,
     NONE,
     0, W / 2, alien_damage(_damage_explosion, 40, 20),
     _projectile_feels_gravity | ALIEN,
     W / 5, NONE, FIXED_ONE, _snd_grenade_flyby, NONE},
    // 20 minor defender bolt
    {FX, SEQ(_projectile_minor_defender), _effect_minor_defender_detonation, MEDIUM_SPLASH, NONE, 0, 0, NONE,
     0, 0, alien_damage(_damage_defender, 30, 8),
     ALIEN,
     W / 4, NONE, FIXED_ONE, _snd_defender_projectile_flyby, NONE},
    // 21 major defender bolt: guided
    {FX, SEQ(_projectile_major_defender), _effect_major_defender_detonation, MEDIUM_SPLASH, NONE, 0, 0, NONE,
     0, 0, alien_damage(_damage_defender, 40, 10),
     _projectile_is_guided | ALIEN,
     W / 4, NONE, FIXED_ONE, _snd_defender_projectile_flyby, NONE},
    // 22 juggernaut missile: guided
    {FX, SEQ(_projectile_juggernaut_missile), _effect_rocket_explosion, LARGE_SPLASH,
     _effect_juggernaut_missile_contrail, 2, NONE, NONE,
     W / 8, W, alien_damage(_damage_explosion, 200, 50),
     _projectile_is_guided | ALIEN,
     W / 5, NONE, FIXED_ONE, _snd_rocket_flyby, NONE},
    // 23 minor energy drain
    {NONE, 0, _effect_minor_energy_drain_detonation, NONE, NONE, 0, 0, NONE,
     0, 0, alien_damage(_damage_energy_drain, 4, 0),
     _projectile_shows_melee_impact,
     W / 3, W, FIXED_ONE, NONE, NONE},
    // 24 major energy drain
    {NONE, 0, _effect_major_energy_drain_detonation, NONE, NONE, 0, 0, NONE,
     0, 0, alien_damage(_damage_energy_drain, 8, 0),
     _projectile_shows_melee_impact,
     W / 3, W, FIXED_ONE, NONE, NONE},
    // 25 oxygen drain
    {NONE, 0, _effect_oxygen_drain_detonation, NONE, NONE, 0, 0, NONE,
     0, 0, alien_damage(_damage_oxygen_drain, 4, 0),
     _projectile_shows_melee_impact,
     W / 3, W, FIXED_ONE, NONE, NONE},
    // 26 minor hummer
    {FX, SEQ(_projectile_minor_hummer), _effect_minor_hummer_explosion, MEDIUM_SPLASH, NONE, 0, 0, NONE,
     0, 0, alien_damage(_damage_drone, 20, 10),
     ALIEN,
     W / 8, NONE, FIXED_ONE, _snd_drone_projectile_flyby, NONE},
    // 27 major hummer: guided
    {FX, SEQ(_projectile_major_hummer), _effect_major_hummer_explosion, MEDIUM_SPLASH, NONE, 0, 0, NONE,
     0, 0, alien_damage(_damage_drone, 20, 10),
     _projectile_is_guided | ALIEN,
     W / 8, NONE, FIXED_ONE, _snd_drone_projectile_flyby, NONE},
    // 28 orvastel hummer: guided
    {FX, SEQ(_projectile_orvastel_hummer), _effect_orvastel_hummer_explosion, MEDIUM_SPLASH, NONE, 0, 0, NONE,
     0, 0, alien_damage(_damage_drone, 30, 10),
     _projectile_is_guided | ALIEN,
     W / 8, NONE, FIXED_ONE, _snd_drone_projectile_flyby, NONE},
    // 29 minor cyborg ball: bounces along the floor
    {FX, SEQ(_projectile_minor_cyborg_ball), _effect_cyborg_ball_explosion, MEDIUM_SPLASH, _effect_cyborg_ball_contrail,
     4, NONE, NONE,
     0, W / 2, alien_damage(_damage_explosion, 30, 10),
     _projectile_feels_gravity | _projectile_rebounds_from_floors | ALIEN,
     W / 8, NONE, FIXED_ONE, _snd_cyborg_projectile_flyby, _snd_cyborg_projectile_bounce},
    // 30 major cyborg ball: bounces and is guided
    {FX, SEQ(_projectile_major_cyborg_ball), _effect_cyborg_ball_explosion, MEDIUM_SPLASH, _effect_cyborg_ball_contrail,
     4, NONE, NONE,
     0, W / 2, alien_damage(_damage_explosion, 40, 10),
     _projectile_is_guided | _projectile_feels_gravity | _projectile_rebounds_from_floors | ALIEN,
     W / 8, NONE, FIXED_ONE, _snd_cyborg_projectile_flyby, _snd_cyborg_projectile_bounce},
    // 31 the ball of the ball games: it shows the item it carries and
    // detonates into that item
    {ITEMS, 0, NONE, NONE, NONE, 0, 0, NONE,
     W / 8, 0, damage(NONE, 0, 0),
     BALL,
     0, NONE, FIXED_ONE, NONE, _snd_ball_bounce},
    // 32 minor fusion dispersal
    {NONE, 0, _effect_minor_fusion_detonation, NONE, NONE, 0, 0, NONE,
     0, W, damage(_damage_fusion, 30, 20),
     0,
     0, NONE, FIXED_ONE, NONE, NONE},
    // 33 major fusion dispersal
    {NONE, 0, _effect_major_fusion_detonation, NONE, NONE, 0, 0, NONE,
     0, W * 3 / 2, damage(_damage_fusion, 60, 20),
     0,
     0, NONE, FIXED_ONE, NONE, NONE},
    // 34 overloaded fusion dispersal
    {NONE, 0, _effect_overloaded_fusion_explosion, NONE, NONE, 0, 0, NONE,
     0, 2 * W, damage(_damage_fusion, 500, 100),
     0,
     0, NONE, FIXED_ONE, NONE, NONE},
    // 35 yeti claws
    {NONE, 0, _effect_fist_impact, NONE, NONE, 0, 0, NONE,
     0, 0, alien_damage(_damage_yeti_claws, 25, 10),
     MELEE | _projectile_has_no_horizontal_error | _projectile_has_no_vertical_error,
     W / 4, W, FIXED_ONE, NONE, NONE},
    // 36 sewage yeti bolt: lobbed
    {FX, SEQ(_projectile_sewage_yeti), _effect_sewage_yeti_bolt_detonation, SMALL_SPLASH, NONE, 0, 0, NONE,
     0, 0, alien_damage(_damage_yeti_projectile, 20, 10),
     _projectile_feels_half_gravity | ALIEN,
     W / 8, NONE, FIXED_ONE, _snd_sewage_yeti_projectile_flyby, NONE},
    // 37 lava yeti bolt: lobbed
    {FX, SEQ(_projectile_lava_yeti), _effect_lava_yeti_bolt_detonation, SMALL_SPLASH, NONE, 0, 0, NONE,
     0, W / 4, alien_damage(_damage_flame, 25, 10),
     _projectile_feels_half_gravity | ALIEN,
     W / 8, NONE, FIXED_ONE, _snd_lava_yeti_projectile_flyby, NONE},
    // 38 smg bullet: flies on below liquid surfaces and through them
    {FX, SEQ(_projectile_smg_bullet), _effect_bullet_ricochet, SMALL_SPLASH, NONE, 0, 0, NONE,
     0, 0, damage(_damage_projectile, 9, 6),
     BULLET | _projectile_crosses_liquid_surfaces,
     W, NONE, FIXED_ONE, NONE, NONE},
};
