// The overhead map.
#ifndef CORVANE_OVERHEAD_MAP_H
#define CORVANE_OVERHEAD_MAP_H

class XML_ElementParser;

// The "overhead_map" element for the configuration tree.
XML_ElementParser* overhead_map_parser_tree();

// Declared ahead of its module.
bool zoom_overhead_map_out();
bool zoom_overhead_map_in();
// Clears or sets every automap bit when the automap mode asks it; each frame.
void apply_automap_mode();

#endif
