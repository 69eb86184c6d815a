// Weapons: their definitions, the players' weapon states, the configuration
// of shell casings and weapon order (weapons.cpp, weapon_definitions.cpp),
// the per-tick update of triggers, firing, reloading and switching
// (weapon_update.cpp), and the weapons in hand with their shell casings
// (weapons_in_hand.cpp).
#ifndef CORVANE_WEAPONS_H
#define CORVANE_WEAPONS_H

#include <cstddef>

#include "cstypes.h"

class XML_ElementParser;
struct stored_layout;

const size_t SIZEOF_weapon_definition = 134;
const size_t SIZEOF_trigger_definition = 36;
const size_t SIZEOF_player_weapon_data = 472;
const size_t SIZEOF_weapon_data = 38;
const size_t SIZEOF_trigger_data = 16;
const size_t SIZEOF_shell_casing_data = 22;

const int NUMBER_OF_WEAPONS = 10;
const int NUMBER_OF_TRIGGERS = 2;
const int NUMBER_OF_SHELL_CASING_TYPES = 5;
const int MAXIMUM_SHELL_CASINGS = 4;

enum { _primary_weapon, _secondary_weapon };

// The built-in weapons, the index of each in the table.
enum {
  _weapon_fist,
  _weapon_magnum,
  _weapon_plasma_pistol,
  _weapon_assault_rifle,
  _weapon_missile_launcher,
  _weapon_flamethrower,
  _weapon_alien_weapon,
  _weapon_shotgun,
  _weapon_ball,
  _weapon_smg,
};

// Weapon classes.
enum {
  _class_melee,
  _class_single_trigger,
  _class_alternate_fire,
  _class_two_fisted,
  _class_two_triggers,
  NUMBER_OF_WEAPON_CLASSES
};

// Definition flags.
const uint16 _weapon_is_automatic = 0x1;
const uint16 _weapon_disappears_after_use = 0x2;
const uint16 _weapon_overloads = 0x8;
const uint16 _weapon_has_random_ammo_on_pickup = 0x10;
const uint16 _weapon_reloads_in_one_hand = 0x40;
const uint16 _weapon_fires_out_of_phase = 0x80;
const uint16 _weapon_fires_under_media = 0x100;
const uint16 _weapon_triggers_share_ammo = 0x200;
const uint16 _weapon_secondary_has_angular_flipping = 0x400;

// The item of the ball weapon, whatever the colour carried.
const int16 BALL_WEAPON_ITEM_TYPE = 27;
// A trigger whose projectile type is this fires nothing.
const int16 NO_PROJECTILE_FIRED = 1000;

// Trigger states.
enum {
  _weapon_idle,
  _weapon_raising,
  _weapon_lowering,
  _weapon_charging,
  _weapon_charged,
  _weapon_firing,
  _weapon_recovering,
  _weapon_awaiting_reload,
  _weapon_loading,
  _weapon_finishing_loading,
  _weapon_twin_lowering,
  _weapon_twin_preparing_reload,
  _weapon_twin_waiting_down,
  _weapon_twin_making_room,
  _weapon_twin_centering,
  _weapon_twin_waiting_to_reload,
  NUMBER_OF_TRIGGER_STATES
};

// weapon_data flags.
const uint16 _weapon_primary_held = 0x1;
const uint16 _primary_weapon_is_valid = 0x2;
const uint16 _secondary_weapon_is_valid = 0x4;
const uint16 _wants_twofist = 0x8;
const uint16 _flip_state = 0x10;

// shell_casing_data flags.
const uint16 _shell_casing_is_used = 0x8000;
const uint16 _shell_casing_is_reversed = 0x1;

struct trigger_definition {
  int16 rounds_per_magazine;
  int16 ammunition_type;
  int16 ticks_per_round;
  int16 recovery_ticks;
  int16 charging_ticks;
  int16 recoil_magnitude;
  int16 firing_sound;
  int16 click_sound;
  int16 charging_sound;
  int16 release_sound;
  int16 reloading_sound;
  int16 charged_sound;
  int16 projectile_type;
  int16 theta_error;
  int16 dx;
  int16 dz;
  int16 shell_casing_type;
  int16 burst_count;
};

struct weapon_definition {
  int16 item_type;
  int16 powerup_type;
  int16 weapon_class;
  int16 flags;
  _fixed firing_light_intensity;
  int16 firing_intensity_decay_ticks;
  _fixed idle_height;
  _fixed vertical_amplitude;
  _fixed kick_height;
  _fixed reload_height;
  _fixed idle_width;
  _fixed horizontal_amplitude;
  int16 collection;
  int16 idle_shape;
  int16 firing_shape;
  int16 reloading_shape;
  int16 spare_shape;
  int16 charging_shape;
  int16 charged_shape;
  int16 ready_ticks;
  int16 await_reload_ticks;
  int16 loading_ticks;
  int16 finish_loading_ticks;
  int16 powerup_ticks;
  trigger_definition weapons_by_trigger[NUMBER_OF_TRIGGERS];
};

struct shell_casing_definition {
  int16 collection;
  int16 shape;
  _fixed x0, y0;
  _fixed vx0, vy0;
  _fixed dvx, dvy;
};

struct trigger_data {
  int16 state;
  int16 phase;
  int16 rounds_loaded;
  int16 shots_fired;
  int16 shots_hit;
  int16 ticks_since_last_shot;
  int16 ticks_firing;
  uint16 sequence; // frame in bits 12-15, ticks into it in bits 0-11
};

struct weapon_data {
  int16 weapon_type;
  uint16 flags;
  uint16 unused;
  trigger_data triggers[NUMBER_OF_TRIGGERS];
};

struct shell_casing_data {
  int16 type;
  int16 frame;
  uint16 flags;
  _fixed x, y; // fractions of the view, y upward from the bottom
  _fixed vx, vy;
};

struct player_weapon_data {
  int16 current_weapon;
  int16 desired_weapon;
  weapon_data weapons[NUMBER_OF_WEAPONS];
  shell_casing_data shell_casings[MAXIMUM_SHELL_CASINGS];
};

extern const stored_layout weapon_definition_layout;
extern const stored_layout player_weapon_data_layout;

// ---- The tables ----

// The built-in rows; the live table starts as a copy and is what physics
// files, ZML and the level preparation change.
extern const weapon_definition builtin_weapon_definitions[NUMBER_OF_WEAPONS];
extern const shell_casing_definition builtin_shell_casing_definitions[NUMBER_OF_SHELL_CASING_TYPES];
extern const int16 builtin_weapon_ordering[NUMBER_OF_WEAPONS];

extern weapon_definition weapon_definition_table[NUMBER_OF_WEAPONS];
extern shell_casing_definition shell_casing_definitions[NUMBER_OF_SHELL_CASING_TYPES];
extern int16 weapon_ordering_array[NUMBER_OF_WEAPONS];

// The number of weapon types in the table.
int16 get_number_of_weapon_types();

// Accessors, fatal out of range.
player_weapon_data* get_player_weapon_data(int16 player_index);
weapon_definition* get_weapon_definition(int16 weapon_index);
shell_casing_definition* get_shell_casing_definition(int16 type);
trigger_definition* get_trigger_definition(int16 weapon_index, int16 which_trigger);
trigger_data* get_trigger(int16 player_index, int16 weapon_index, int16 which_trigger);
weapon_data* get_current_weapon(int16 player_index);
weapon_definition* get_current_weapon_definition(int16 player_index);
trigger_data* get_current_trigger(int16 player_index, int16 which_trigger);
trigger_definition* get_current_trigger_definition(int16 player_index, int16 which_trigger);

// ---- Player records ----

// The players' weapon records, once at start.
void allocate_player_weapons();
// Every player's weapon record zeroed, as at start: a new game's players
// begin without the shots and casings of the last game's.
void clear_player_weapons();
// Every weapon of the player put back to its start; the weapon light is the
// player "light" setting again.  Shots counted and casings stay.
void reset_player_weapons(int16 player_index);
// The record zeroed, reset, and its casings freed.
void initialize_player_weapons(int16 player_index);
void reset_trigger(trigger_data& trigger);

bool player_has_weapon_up(int16 player_index);
// The weapon's place in the order; NONE for NONE.
int16 weapon_order_index(int16 weapon_index);
bool weapon_allowed_in_level(int16 weapon_index);
int16 weapon_wanted_by_player(int16 player_index);
// The rounds the HUD shows for the trigger; NONE when it shows none.
int16 trigger_rounds_for_display(int16 player_index, int16 weapon_index, int16 which_trigger);
// Adds a hit to the trigger the code names (weapon * 2 + trigger).
void count_weapon_hit(int16 player_index, int16 code);
// Logs the player's weapon states.
void dump_player_weapons(int16 player_index);

// Asks for (or releases) the weapons' shapes collections and those of their
// projectiles.
void mark_weapon_collections(bool load);
// At level entry: weapons the level forbids are put away, and the timings
// left to the shapes are taken from them.
void prepare_weapons_for_level();

// ---- Stored forms ----

// Count stored definitions into the first entries of the table, or the
// first Count entries packed.
const uint8* unpack_weapon_definition(const uint8* Stream, size_t Count);
uint8* pack_weapon_definition(uint8* Stream, size_t Count);
// What is wrong with a definition, or nullptr.  In play (a saved game's
// definitions) the cycles that level entry takes from the shapes may hold
// whatever the shapes gave them.
const char* weapon_definition_fault(const weapon_definition& definition, bool in_play = false);
// Whether Count stored definitions may replace the first entries of the
// table (no more than it holds, every one sound: ammunition and item types,
// projectiles, casings, sequences, classes and the timings the weapons
// divide by or dispatch on); nothing is copied.  On a refusal *bad_type
// (when given) is the first bad entry, or -1 for a bad count, and *reason
// (when given) says what is wrong with it.
bool weapon_definitions_are_valid(const uint8* Stream, size_t Count, int16* bad_type = nullptr,
                                  const char** reason = nullptr);
// The same for definitions as a game in play holds them (a saved game's).
bool weapon_definitions_in_play_are_valid(const uint8* Stream, size_t Count, int16* bad_type = nullptr,
                                          const char** reason = nullptr);
// Count stored weapon states, one per player, into the players' records,
// or the first Count players' states packed.
const uint8* unpack_player_weapon_data(const uint8* Stream, size_t Count);
uint8* pack_player_weapon_data(uint8* Stream, size_t Count);
// What is wrong with Count stored weapon states of a saved game, or
// nullptr; then *bad_index (when given) is the first bad player.
const char* restored_player_weapons_fault(const uint8* Stream, size_t Count, size_t* bad_index = nullptr);

// The "weapons" element for the configuration tree.
XML_ElementParser* weapons_parser_tree();

// ---- The per-tick update ----

// One tick of the player's weapons from the flags (0 for a dead player).
void update_player_weapons(int16 player_index, uint32 action_flags);
// An item was added to the player's inventory.
void weapons_on_item_gained(int16 player_index, int16 item_type);
// Makes the weapon the desired one; whether it did.
bool switch_to_weapon(int16 player_index, int16 weapon_index);
void select_next_best_weapon(int16 player_index);
void cycle_weapon(int16 player_index, bool forward);
// Fires every charged trigger.
void discharge_charged_weapons(int16 player_index);
// Takes the carried ball away.
void remove_carried_ball(int16 player_index);

// The triggers the class of the weapon handles: first and end (exclusive),
// and which of them the flags pull (either may be null).
void triggers_to_update(int16 player_index, int16 weapon_index, uint32 action_flags, int16* first, int16* end,
                        bool* pulled);
bool weapon_has_ammunition(int16 player_index, int16 weapon_index);
bool firing_continues_in_idle(int16 player_index, int16 which_trigger);
bool secondary_trigger_busy(int16 player_index);
// Plays the sound at the player's body with the pitch.
void play_weapon_sound(int16 player_index, int16 sound_index, _fixed pitch);

// ---- Weapons in hand ----

// One image of the weapons in hand, as the renderer draws it.
struct weapon_view_data {
  int16 collection;
  int16 shape;
  int16 frame;
  _fixed vertical_position, horizontal_position;
  int16 vertical_positioning_mode, horizontal_positioning_mode;
  int16 transfer_mode;
  _fixed transfer_phase;
  uint8 flip_horizontal, flip_vertical;
  int16 Frame, NextFrame, Phase, Ticks;
};

// The count-th image of the viewed player's weapons and casings; the
// renderer starts at 0 and calls until false.
bool weapon_in_hand_view_data(int16& count, weapon_view_data& data);
// With a null record: whether the viewed player has an n-th drawable casing;
// with one, fills it and steps the casing's frame.
bool shell_casing_view_data(weapon_view_data* data, int16 n);
// First step of the weapons' tick.
void move_shell_casings(int16 player_index);
void throw_shell_casing(int16 player_index, int16 which_trigger);
// What the torso shows: the weapon pose 0..11 and the firing level 0..2.
void player_weapon_pose(int16 player_index, int16* weapon_pose, int16* firing_level);
// Moves a position by a random shake of the 16.16 intensity.
void shake_weapon_position(_fixed intensity, _fixed& vertical, _fixed& horizontal);

#endif
