// The motion sensor of the HUD.
#ifndef CORVANE_MOTION_SENSOR_H
#define CORVANE_MOTION_SENSOR_H

class XML_ElementParser;

// The "motion_sensor" element for the configuration tree.
XML_ElementParser* motion_sensor_parser_tree();

#endif
