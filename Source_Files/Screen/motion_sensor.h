// The motion sensor of the HUD: creatures near the viewed player as blips
// with fading trails, drawn into the 8-bit pixels of an interface shape.
#ifndef CORVANE_MOTION_SENSOR_H
#define CORVANE_MOTION_SENSOR_H

#include "cstypes.h"

class XML_ElementParser;

// The sensor's shapes (frames of the interface collection) and its side in
// pixels; each blip kind uses six frames from its first, one per trail age.
void initialize_motion_sensor(uint16 mount, uint16 virgin_mount, uint16 alien, uint16 friendly, uint16 enemy,
                              uint16 network_compass, int16 side_length);
// Resets the motion sensor for the player's view.
void clear_motion_sensor(int16 player_index);
// The rescan of the creatures nearby and then the sweep.
void motion_sensor_scan(int16 ticks_elapsed);
// Whether a sweep drew since the last call.
bool motion_sensor_changed();
// The shape the sweeps draw into.
uint16 motion_sensor_mount_shape();

// The sensor's settings: ticks between updates and between rescans, range
// in world distance units, world units per sensor pixel; and the kind shown
// of each monster type (0 friend, 1 alien, 2 enemy).
struct motion_sensor_settings {
  uint16 update_frequency;
  uint16 rescan_frequency;
  uint16 range;
  int16 scale;
};
motion_sensor_settings& get_motion_sensor_settings();
const int16 NUMBER_OF_MONSTER_DISPLAY_TYPES = 47;
extern int16 monster_display_types[NUMBER_OF_MONSTER_DISPLAY_TYPES];

// Tests: row y's span [x0, x1) of the round sensor.
void motion_sensor_region_span(int16 row, int16& x0, int16& x1);

// The "motion_sensor" element for the configuration tree.
XML_ElementParser* motion_sensor_parser_tree();

#endif
