// The built-in effect definitions, one per type.
//
// Each entry reads: collection, sequence, sound pitch, flags, the longest
// random delay before it shows (0: none), the sound played when the delay
// ends.  Effects that end by themselves end with their animation; splashes
// are drawn with the liquid's surface.  The teleport shimmers' values are
// the ones the teleport operations rely on.
#include "effect_definitions.h"

namespace {

const int16 FX = EFFECTS_COLLECTION;
const int16 TELEPORT = TELEPORT_COLLECTION;
const uint16 ENDS = _effect_ends_with_animation;
const int16 _snd_teleport_in = 1;

constexpr int16 SEQ(int type) { return int16(FIRST_EFFECT_SEQUENCE + type); }

} // namespace

effect_definition effect_definitions[NUMBER_OF_EFFECT_TYPES] = {
    {FX, SEQ(_effect_rocket_explosion), FIXED_ONE, ENDS, 0, NONE}, // 0 rocket explosion
    {FX, SEQ(_effect_rocket_contrail), FIXED_ONE, ENDS, 0, NONE}, // 1 rocket contrail
    {FX, SEQ(_effect_grenade_explosion), FIXED_ONE, ENDS, 0, NONE}, // 2 grenade explosion
    {FX, SEQ(_effect_grenade_contrail), FIXED_ONE, ENDS, 0, NONE}, // 3 grenade contrail
    {FX, SEQ(_effect_bullet_ricochet), FIXED_ONE, ENDS, 0, NONE}, // 4 bullet ricochet
    {FX, SEQ(_effect_alien_weapon_ricochet), FIXED_ONE, ENDS, 0, NONE}, // 5 alien weapon ricochet
    {FX, SEQ(_effect_flamethrower_burst), FIXED_ONE, ENDS, 0, NONE}, // 6 flamethrower burst
    {FX, SEQ(_effect_fighter_bolt_detonation), FIXED_ONE, ENDS, 0, NONE}, // 7 fighter bolt detonation
    {FX, SEQ(_effect_marine_blood_splash), FIXED_ONE, ENDS, 0, NONE}, // 8 marine blood splash
    {FX, SEQ(_effect_fighter_blood_splash), FIXED_ONE, ENDS, 0, NONE}, // 9 fighter blood splash
    {FX, SEQ(_effect_vesk_blood_splash), FIXED_ONE, ENDS, 0, NONE}, // 10 vesk blood splash
    {FX, SEQ(_effect_compiler_sparks), FIXED_ONE, ENDS, 0, NONE}, // 11 compiler sparks
    {FX, SEQ(_effect_cyborg_sparks), FIXED_ONE, ENDS, 0, NONE}, // 12 cyborg sparks
    {FX, SEQ(_effect_drone_sparks), FIXED_ONE, ENDS, 0, NONE}, // 13 drone sparks
    {FX, SEQ(_effect_hunter_sparks), FIXED_ONE, ENDS, 0, NONE}, // 14 hunter sparks
    {FX, SEQ(_effect_trooper_blood_splash), FIXED_ONE, ENDS, 0, NONE}, // 15 trooper blood splash
    {FX, SEQ(_effect_enforcer_blood_splash), FIXED_ONE, ENDS, 0, NONE}, // 16 enforcer blood splash
    {FX, SEQ(_effect_yeti_blood_splash), FIXED_ONE, ENDS, 0, NONE}, // 17 yeti blood splash
    {FX, SEQ(_effect_sewage_yeti_blood_splash), FIXED_ONE, ENDS, 0, NONE}, // 18 sewage yeti blood splash
    {FX, SEQ(_effect_lava_yeti_embers), FIXED_ONE, ENDS, 0, NONE}, // 19 lava yeti embers
    {FX, SEQ(_effect_defender_sparks), FIXED_ONE, ENDS, 0, NONE}, // 20 defender sparks
    {FX, SEQ(_effect_juggernaut_sparks), FIXED_ONE, ENDS, 0, NONE}, // 21 juggernaut sparks
    {FX, SEQ(_effect_tick_blood_splash), FIXED_ONE, ENDS, 0, NONE}, // 22 tick blood splash
    {FX, SEQ(_effect_vacvesk_blood_splash), FIXED_ONE, ENDS, 0, NONE}, // 23 vacvesk blood splash
    {FX, SEQ(_effect_falling_machine_smoke), FIXED_ONE, ENDS, 4, NONE}, // 24 falling machine smoke
    {FX, SEQ(_effect_minor_compiler_bolt_detonation), FIXED_ONE, ENDS, 0, NONE}, // 25 minor compiler bolt detonation
    {FX, SEQ(_effect_major_compiler_bolt_detonation), FIXED_ONE, ENDS, 0, NONE}, // 26 major compiler bolt detonation
    {FX, SEQ(_effect_major_compiler_bolt_contrail), FIXED_ONE, ENDS, 0, NONE}, // 27 major compiler bolt contrail
    {FX, SEQ(_effect_lamp_breaking), FIXED_ONE, ENDS, 0, NONE}, // 28 lamp breaking
    {FX, SEQ(_effect_minor_fusion_detonation), FIXED_ONE, ENDS, 0, NONE}, // 29 minor fusion detonation
    {FX, SEQ(_effect_major_fusion_detonation), FIXED_ONE, ENDS, 0, NONE}, // 30 major fusion detonation
    {FX, SEQ(_effect_major_fusion_contrail), FIXED_ONE, ENDS, 0, NONE}, // 31 major fusion contrail
    // 32 teleport object in: shows the object when its shimmer ends
    {TELEPORT, 0, FIXED_ONE, _effect_ends_with_transfer_cycle | _effect_shows_teleported_object, 30,
     _snd_teleport_in},
    {TELEPORT, 0, FIXED_ONE, _effect_ends_with_transfer_cycle, 0, NONE}, // 33 teleport object out
    {FX, SEQ(_effect_small_water_splash), FIXED_ONE, ENDS | _effect_is_drawn_as_liquid, 0, NONE}, // 34 small water splash
    {FX, SEQ(_effect_medium_water_splash), FIXED_ONE, ENDS | _effect_is_drawn_as_liquid, 0, NONE}, // 35 medium water splash
    {FX, SEQ(_effect_large_water_splash), FIXED_ONE, ENDS | _effect_is_drawn_as_liquid, 0, NONE}, // 36 large water splash
    {FX, SEQ(_effect_large_water_emergence), FIXED_ONE, ENDS | _effect_is_drawn_as_liquid, 0, NONE}, // 37 large water emergence
    {FX, SEQ(_effect_small_lava_splash), FIXED_ONE, ENDS | _effect_is_drawn_as_liquid, 0, NONE}, // 38 small lava splash
    {FX, SEQ(_effect_medium_lava_splash), FIXED_ONE, ENDS | _effect_is_drawn_as_liquid, 0, NONE}, // 39 medium lava splash
    {FX, SEQ(_effect_large_lava_splash), FIXED_ONE, ENDS | _effect_is_drawn_as_liquid, 0, NONE}, // 40 large lava splash
    {FX, SEQ(_effect_large_lava_emergence), FIXED_ONE, ENDS | _effect_is_drawn_as_liquid, 0, NONE}, // 41 large lava emergence
    {FX, SEQ(_effect_small_sewage_splash), FIXED_ONE, ENDS | _effect_is_drawn_as_liquid, 0, NONE}, // 42 small sewage splash
    {FX, SEQ(_effect_medium_sewage_splash), FIXED_ONE, ENDS | _effect_is_drawn_as_liquid, 0, NONE}, // 43 medium sewage splash
    {FX, SEQ(_effect_large_sewage_splash), FIXED_ONE, ENDS | _effect_is_drawn_as_liquid, 0, NONE}, // 44 large sewage splash
    {FX, SEQ(_effect_large_sewage_emergence), FIXED_ONE, ENDS | _effect_is_drawn_as_liquid, 0, NONE}, // 45 large sewage emergence
    {FX, SEQ(_effect_small_goo_splash), FIXED_ONE, ENDS | _effect_is_drawn_as_liquid, 0, NONE}, // 46 small goo splash
    {FX, SEQ(_effect_medium_goo_splash), FIXED_ONE, ENDS | _effect_is_drawn_as_liquid, 0, NONE}, // 47 medium goo splash
    {FX, SEQ(_effect_large_goo_splash), FIXED_ONE, ENDS | _effect_is_drawn_as_liquid, 0, NONE}, // 48 large goo splash
    {FX, SEQ(_effect_large_goo_emergence), FIXED_ONE, ENDS | _effect_is_drawn_as_liquid, 0, NONE}, // 49 large goo emergence
    {FX, SEQ(_effect_minor_defender_detonation), FIXED_ONE, ENDS, 0, NONE}, // 50 minor defender detonation
    {FX, SEQ(_effect_major_defender_detonation), FIXED_ONE, ENDS, 0, NONE}, // 51 major defender detonation
    {FX, SEQ(_effect_hunter_bolt_detonation), FIXED_ONE, ENDS, 0, NONE}, // 52 hunter bolt detonation
    {FX, SEQ(_effect_minor_energy_drain_detonation), FIXED_ONE, ENDS, 0, NONE}, // 53 minor energy drain detonation
    {FX, SEQ(_effect_major_energy_drain_detonation), FIXED_ONE, ENDS, 0, NONE}, // 54 major energy drain detonation
    {FX, SEQ(_effect_oxygen_drain_detonation), FIXED_ONE, ENDS, 0, NONE}, // 55 oxygen drain detonation
    {FX, SEQ(_effect_minor_hummer_explosion), FIXED_ONE, ENDS, 0, NONE}, // 56 minor hummer explosion
    {FX, SEQ(_effect_major_hummer_explosion), FIXED_ONE, ENDS, 0, NONE}, // 57 major hummer explosion
    {FX, SEQ(_effect_orvastel_hummer_explosion), FIXED_ONE, ENDS, 0, NONE}, // 58 orvastel hummer explosion
    {FX, SEQ(_effect_cyborg_ball_explosion), FIXED_ONE, ENDS, 0, NONE}, // 59 cyborg ball explosion
    {FX, SEQ(_effect_cyborg_ball_contrail), FIXED_ONE, ENDS, 0, NONE}, // 60 cyborg ball contrail
    {FX, SEQ(_effect_juggernaut_missile_contrail), FIXED_ONE, ENDS, 0, NONE}, // 61 juggernaut missile contrail
    {FX, SEQ(_effect_trooper_bullet_ricochet), FIXED_ONE, ENDS, 0, NONE}, // 62 trooper bullet ricochet
    {FX, SEQ(_effect_sewage_yeti_bolt_detonation), FIXED_ONE, ENDS, 0, NONE}, // 63 sewage yeti bolt detonation
    {FX, SEQ(_effect_lava_yeti_bolt_detonation), FIXED_ONE, ENDS, 0, NONE}, // 64 lava yeti bolt detonation
    {FX, SEQ(_effect_overloaded_fusion_explosion), FIXED_ONE / 2, ENDS, 0, NONE}, // 65 overloaded fusion explosion
    {FX, SEQ(_effect_armageddon_explosion), FIXED_ONE / 2, ENDS, 0, NONE}, // 66 armageddon explosion
    {FX, SEQ(_effect_small_slime_splash), FIXED_ONE, ENDS | _effect_is_drawn_as_liquid, 0, NONE}, // 67 small slime splash
    {FX, SEQ(_effect_medium_slime_splash), FIXED_ONE, ENDS | _effect_is_drawn_as_liquid, 0, NONE}, // 68 medium slime splash
    {FX, SEQ(_effect_large_slime_splash), FIXED_ONE, ENDS | _effect_is_drawn_as_liquid, 0, NONE}, // 69 large slime splash
    {FX, SEQ(_effect_large_slime_emergence), FIXED_ONE, ENDS | _effect_is_drawn_as_liquid, 0, NONE}, // 70 large slime emergence
    {FX, SEQ(_effect_fist_impact), FIXED_ONE, ENDS, 0, NONE}, // 71 fist impact
    {FX, SEQ(_effect_metallic_clang), FIXED_ONE, _effect_is_sound_only, 0, NONE}, // 72 metallic clang
};
