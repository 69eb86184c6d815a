// The configuration tree's root elements: every configurable subsystem's
// root parser under "solenari".
#ifndef CORVANE_CONFIGURATION_TREE_H
#define CORVANE_CONFIGURATION_TREE_H

// Builds the tree; start-up calls it once before the first ZML file is read
// (calling it again changes nothing).
void setup_configuration_tree();

#endif
