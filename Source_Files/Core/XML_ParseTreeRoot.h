// The configuration tree: the unnamed root, its one child "solenari", and
// under it the root element parser of every configurable subsystem.
#ifndef CORVANE_XML_PARSETREEROOT_H
#define CORVANE_XML_PARSETREEROOT_H

#include <cstddef>

class XML_ElementParser;

// Hangs "solenari" under the root and the subsystems' root parsers under it,
// in the given order, which is the order of lookup and of resetting; a
// parser named like one attached already is passed over.  Start-up builds
// the tree before the first ZML file is read.
void attach_configuration_roots(XML_ElementParser* const* root_parsers, size_t count);
// Every parser of the tree restores its built-in values (each level start,
// before the ZML files are read again).
void reset_configuration_values();

// The unnamed root, whose child is "solenari": where ZML files, the theme
// and the level scripts are parsed from.
XML_ElementParser* get_configuration_tree_root();
// The "solenari" element itself.
XML_ElementParser* get_solenari_parser();

#endif
