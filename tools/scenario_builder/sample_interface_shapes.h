// The sample shapes file's interface collection: the HUD's bars, the motion
// sensor's mount and blips, the network compass, ammunition rows and weapon
// pictures, each a row-ordered bitmap at the frame number the HUD draws.
#ifndef CORVANE_SCENARIO_SAMPLE_INTERFACE_SHAPES_H
#define CORVANE_SCENARIO_SAMPLE_INTERFACE_SHAPES_H

#include "shapes_writer.h"

namespace scenario {

const int16 SAMPLE_INTERFACE_COLLECTION = 0;
// The side of the sensor's mount, as the HUD configures it.
const int16 SAMPLE_SENSOR_SIDE = 123;

// The collection's 8-bit or 16-bit version (they differ in their colours).
shape_collection_description sample_interface_collection(bool eight_bit);

} // namespace scenario

#endif
