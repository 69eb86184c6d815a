// The motion sensor of the HUD.
#ifndef CORVANE_MOTION_SENSOR_H
#define CORVANE_MOTION_SENSOR_H

#include "cstypes.h"

class XML_ElementParser;

// Resets the motion sensor for the player's view.
void clear_motion_sensor(int16 player_index);

// The "motion_sensor" element for the configuration tree.
XML_ElementParser* motion_sensor_parser_tree();

#endif
