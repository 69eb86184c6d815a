// Colour tables, gamma and fades.
#ifndef CORVANE_FADES_H
#define CORVANE_FADES_H

class XML_ElementParser;

// The "faders" element for the configuration tree.
XML_ElementParser* faders_parser_tree();

#endif
