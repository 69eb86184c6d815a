// Control panels: switches, terminals, rechargers and pattern buffers on the
// map's sides, used with the action key or hit by projectiles, and the
// switches that follow the lights and platforms they control.
#ifndef CORVANE_DEVICES_H
#define CORVANE_DEVICES_H

#include "map.h"

class XML_ElementParser;

// Panel classes.
enum {
  _panel_is_oxygen_refuel,
  _panel_is_shield_refuel,
  _panel_is_double_shield_refuel,
  _panel_is_triple_shield_refuel,
  _panel_is_light_switch,    // permutation: a light
  _panel_is_platform_switch, // permutation: the platform's polygon
  _panel_is_tag_switch,      // permutation: a tag (0 none)
  _panel_is_pattern_buffer,  // permutation: handed to the level script
  _panel_is_computer_terminal, // permutation: the terminal
  NUMBER_OF_CONTROL_PANEL_CLASSES
};

const int NUMBER_OF_CONTROL_PANEL_DEFINITIONS = 54;

// Side flags of panels, besides _control_panel_status and
// _side_is_control_panel.
const uint16 _side_is_repair_switch = 0x0004;     // the mission counts it
const uint16 _side_is_lighted_switch = 0x0010;    // usable only in light
const uint16 _side_switch_can_be_destroyed = 0x0020;
const uint16 _side_switch_can_only_be_hit_by_projectiles = 0x0040;

// A panel's sounds.
enum {
  _activating_sound,
  _deactivating_sound,
  _unusable_sound,
  NUMBER_OF_CONTROL_PANEL_SOUNDS
};

struct control_panel_definition {
  int16 panel_class;
  uint16 flags; // not used
  int16 collection;
  int16 active_shape, inactive_shape;
  int16 sounds[NUMBER_OF_CONTROL_PANEL_SOUNDS]; // NONE for none
  _fixed sound_pitch;
  int16 item; // taken by a tag switch, NONE for none
};

// How far panels reach and how fast rechargers charge.
struct control_panel_settings_definition {
  int32 reach;        // world distance (1024 to a world unit)
  int16 horiz;        // the weight of the height difference in that distance
  int16 single_energy, single_energy_rate;
  int16 double_energy, double_energy_rate;
  int16 triple_energy, triple_energy_rate;
};

// Null outside 0..53.
control_panel_definition* control_panel_definition_at(int16 type);
const control_panel_settings_definition& control_panel_settings();

// ---- Using panels ----

// The action key: the panel or platform the player aims at is used.
void update_action_key(int16 player_index, bool pressed);
void change_panel_state(int16 player_index, int16 side_index);
// Once per world tick: rechargers in use and pattern-buffer saves.
void update_control_panels();
void hit_control_panel_with_projectile(int16 polygon_index, int16 line_index);
// Every switch of the class (light or platform switch) whose permutation is
// the target takes the state, with its sound and texture.
void update_panels_for_target(int16 panel_class, int16 target, bool active);

// ---- Levels ----

// After a level is loaded: each panel's state from what it controls.
void initialize_control_panels();
// For the mission: a repair switch not yet done.
bool untoggled_repair_switch_exists();

// ---- Single panels ----

void set_control_panel_texture(int16 side_index);
void play_control_panel_sound(int16 side_index, int16 sound_kind);
bool switch_can_be_toggled(int16 side_index, bool player_hit);
// The line's side facing the polygon, when it is a panel with a definition.
bool line_side_has_control_panel(int16 line_index, int16 polygon_index, int16* side_index);
// Whether the line's centre lies within reach of the monster's middle.
bool switch_within_reach(int16 monster_index, int16 line_index, int32 reach);

// The "control_panels" element for the configuration tree.
XML_ElementParser* control_panels_parser_tree();

#endif
