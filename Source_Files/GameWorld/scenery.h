// Scenery: the fixed decorations of a level, their definitions, creation,
// destruction and animation, and the "scenery" element.
#ifndef CORVANE_SCENERY_H
#define CORVANE_SCENERY_H

#include "map.h"

class XML_ElementParser;
struct object_location;

const int NUMBER_OF_SCENERY_DEFINITIONS = 61;

// Definition flags.
const uint16 _scenery_is_solid = 0x0001;
const uint16 _scenery_is_animated = 0x0002; // carried, read by nothing
const uint16 _scenery_can_be_destroyed = 0x0004;

struct scenery_definition {
  uint16 flags;
  shape_ref shape;
  world_distance radius; // for collisions of a solid one
  world_distance height; // negative: it reaches down from its location
  int16 destroyed_effect; // NONE for none
  shape_ref destroyed_shape;
};

// Null for a type outside 0..60.
scenery_definition* scenery_definition_at(int16 type);

// Level load: a scenery object of the type at the location; NONE for a type
// outside the table or when no object can be made.
int16 new_scenery(const object_location& location, int16 type);
// A detonation reached the object: a destroyable one takes its destroyed
// shape, makes its effect and is scenery no longer.
void damage_scenery(int16 object_index);
// Both 0 for a type outside the table.
void get_scenery_dimensions(int16 type, world_distance& radius, world_distance& height);

// Level entry: random still frames are chosen, every other scenery object is
// listed for animation.
void randomize_scenery_shapes();
// One tick of every listed object.
void animate_scenery();
// A new level's reset: the list goes with the old level's objects.
void forget_animated_scenery();

// The "scenery" element with its "object" child.
XML_ElementParser* scenery_parser_tree();

#endif
