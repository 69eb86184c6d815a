// Effect records: short-lived objects that only show and sound.
#ifndef CORVANE_EFFECTS_H
#define CORVANE_EFFECTS_H

#include "map.h"
#include "stored_record.h"

const int NUMBER_OF_EFFECT_TYPES = 73;
const size_t SIZEOF_effect_data = 32;

// Effect types: explosions, splashes, sparks, blood and contrails.  The
// liquids' built-in splashes name 34 to 49 and 67 to 70, the scenery's
// breaking lamp 28; the teleport operations rely on 32 and 33.
enum {
  _effect_rocket_explosion,
  _effect_rocket_contrail,
  _effect_grenade_explosion,
  _effect_grenade_contrail,
  _effect_bullet_ricochet,
  _effect_alien_weapon_ricochet,
  _effect_flamethrower_burst,
  _effect_fighter_bolt_detonation,
  _effect_marine_blood_splash, // 8
  _effect_fighter_blood_splash,
  _effect_vesk_blood_splash,
  _effect_compiler_sparks,
  _effect_cyborg_sparks,
  _effect_drone_sparks,
  _effect_hunter_sparks,
  _effect_trooper_blood_splash,
  _effect_enforcer_blood_splash,
  _effect_yeti_blood_splash,
  _effect_sewage_yeti_blood_splash,
  _effect_lava_yeti_embers,
  _effect_defender_sparks,
  _effect_juggernaut_sparks,
  _effect_tick_blood_splash,
  _effect_vacvesk_blood_splash,
  _effect_falling_machine_smoke, // 24
  _effect_minor_compiler_bolt_detonation,
  _effect_major_compiler_bolt_detonation,
  _effect_major_compiler_bolt_contrail,
  _effect_lamp_breaking, // 28
  _effect_minor_fusion_detonation,
  _effect_major_fusion_detonation,
  _effect_major_fusion_contrail,
  _effect_teleport_object_in, // 32
  _effect_teleport_object_out,
  _effect_small_water_splash, // 34
  _effect_medium_water_splash,
  _effect_large_water_splash,
  _effect_large_water_emergence,
  _effect_small_lava_splash, // 38
  _effect_medium_lava_splash,
  _effect_large_lava_splash,
  _effect_large_lava_emergence,
  _effect_small_sewage_splash, // 42
  _effect_medium_sewage_splash,
  _effect_large_sewage_splash,
  _effect_large_sewage_emergence,
  _effect_small_goo_splash, // 46
  _effect_medium_goo_splash,
  _effect_large_goo_splash,
  _effect_large_goo_emergence,
  _effect_minor_defender_detonation, // 50
  _effect_major_defender_detonation,
  _effect_hunter_bolt_detonation,
  _effect_minor_energy_drain_detonation,
  _effect_major_energy_drain_detonation,
  _effect_oxygen_drain_detonation,
  _effect_minor_hummer_explosion,
  _effect_major_hummer_explosion,
  _effect_orvastel_hummer_explosion,
  _effect_cyborg_ball_explosion,
  _effect_cyborg_ball_contrail, // 60
  _effect_juggernaut_missile_contrail,
  _effect_trooper_bullet_ricochet,
  _effect_sewage_yeti_bolt_detonation,
  _effect_lava_yeti_bolt_detonation,
  _effect_overloaded_fusion_explosion,
  _effect_armageddon_explosion,
  _effect_small_slime_splash, // 67: the fifth liquid's
  _effect_medium_slime_splash,
  _effect_large_slime_splash,
  _effect_large_slime_emergence,
  _effect_fist_impact,
  _effect_metallic_clang, // 72
  EFFECT_TYPE_COUNT
};
static_assert(EFFECT_TYPE_COUNT == NUMBER_OF_EFFECT_TYPES, "one name per effect type");

struct effect_data {
  int16 type;
  int16 object_index;
  uint16 flags;
  int16 data;  // for the teleport effects: the object being teleported
  int16 delay; // ticks before the effect shows
};

// Sized by the dynamic limits.
extern world_array<effect_data> effects;

// ---- The definition ----

const size_t SIZEOF_effect_definition = 14;

// Definition flags.
const uint16 _effect_ends_with_animation = 0x01;
const uint16 _effect_ends_with_transfer_cycle = 0x02;
const uint16 _effect_is_sound_only = 0x04; // no object, only the sequence's first sound
const uint16 _effect_shows_teleported_object = 0x08; // when it ends, the object named by data
const uint16 _effect_is_drawn_as_liquid = 0x10; // its object gets _object_is_drawn_as_liquid

// The object flag that definition flag gives: the renderer draws the object
// as part of a liquid's surface.
const uint16 _object_is_drawn_as_liquid = 0x0080;

struct effect_definition {
  int16 collection; // with colour table bits
  int16 shape;      // sequence in the collection
  _fixed sound_pitch;
  uint16 flags;
  int16 delay; // a random delay below this many ticks, 0 none
  int16 delay_sound;
};

extern const stored_layout effect_data_layout;
extern const stored_layout effect_definition_layout;

// ---- Accessors ----

// The definition of a type 0..72; null for any other type.
effect_definition* effect_definition_at(int16 type);
// The record of a used slot; any other index is fatal.
effect_data* get_effect_data(int16 effect_index);

// ---- Operations ----

// Makes an effect of the type at the place; its index, or NONE (also for a
// sound-only effect, for polygon NONE and for a type without a definition).
int16 new_effect(const world_coord3d* origin, int16 polygon_index, int16 type, angle facing);
// One world tick of every effect.
void update_effects();
void remove_effect(int16 effect_index);
// At level exit: every effect that ends by itself goes.
void remove_ending_effects();
// The arrival shimmer of a hidden object, which shows it when it ends.
void teleport_object_in(int16 object_index);
// The departure shimmer of an object, which is hidden at once.
void teleport_object_out(int16 object_index);
// Requests (load) or releases the type's collection; NONE and a type without
// a definition are ignored.
void mark_effect_collections(int16 type, bool load);

// ---- Stored forms ----

// 'FXpx' of the physics data: Count stored definitions to or from the first
// entries of the table.
const uint8* unpack_effect_definitions(const uint8* Stream, size_t Count);
uint8* pack_effect_definitions(uint8* Stream, size_t Count);
// What is wrong with a definition that came from outside, or nullptr.
const char* effect_definition_fault(const effect_definition& definition);
// Whether Count stored definitions may replace the first entries of the
// table (no more than it holds, every one sound); nothing is copied.  On a
// refusal *bad_type (when given) is the first bad entry, or -1 for a bad
// count, and *reason (when given) says what is wrong with it.
bool effect_definitions_are_valid(const uint8* Stream, size_t Count, int16* bad_type = nullptr,
                                  const char** reason = nullptr);
// 'fx  ' of saved games.
const uint8* unpack_effect_data(const uint8* Stream, effect_data* Objects, size_t Count);
uint8* pack_effect_data(uint8* Stream, const effect_data* Objects, size_t Count);
// What is wrong with the count restored records of a saved game, which holds
// object_count stored objects, or nullptr; then *bad_index (when given) is
// the first bad record.  A used record names a type in range, an object that
// is an effect naming it back, a teleported object in range (or none) and a
// delay that is not negative; every effect object a used record naming it.
const char* restored_effects_fault(const effect_data* records, size_t count, const object_data* stored_objects,
                                   size_t object_count, size_t* bad_index = nullptr);

#endif
