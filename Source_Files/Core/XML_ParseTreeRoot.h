// The configuration tree: the unnamed root, its one child "solenari", and
// under it the root element parser of every configurable subsystem.
#ifndef CORVANE_XML_PARSETREEROOT_H
#define CORVANE_XML_PARSETREEROOT_H

class XML_ElementParser;

// Builds the tree; start-up calls it once before the first ZML file is read.
void setup_configuration_tree();
// Every parser of the tree restores its built-in values (each level start,
// before the ZML files are read again).
void reset_configuration_values();

// The unnamed root, whose child is "solenari": where ZML files, the theme
// and the level scripts are parsed from.
XML_ElementParser* get_configuration_tree_root();
// The "solenari" element itself.
XML_ElementParser* get_solenari_parser();

#endif
