// The game window and the interface's configuration.
#ifndef CORVANE_GAME_WINDOW_H
#define CORVANE_GAME_WINDOW_H

class XML_ElementParser;

// The "interface" element for the configuration tree.
XML_ElementParser* interface_parser_tree();

#endif
