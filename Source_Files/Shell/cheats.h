// Cheat keywords.
#ifndef CORVANE_CHEATS_H
#define CORVANE_CHEATS_H

class XML_ElementParser;

// The "cheats" element for the configuration tree.
XML_ElementParser* get_cheats_parser();

#endif
