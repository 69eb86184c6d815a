// The player's name and figure.
#ifndef CORVANE_PLAYER_NAME_H
#define CORVANE_PLAYER_NAME_H

class XML_ElementParser;

// Sets the default player name and returns the "player_name" element parser.
XML_ElementParser* get_player_name_parser();

#endif
