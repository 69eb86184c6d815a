// The physics-model file: the definition tables read from it.
#ifndef CORVANE_IMPORT_DEFINITIONS_H
#define CORVANE_IMPORT_DEFINITIONS_H

// Reads the physics file into the definition tables again.
void load_physics_file();

#endif
