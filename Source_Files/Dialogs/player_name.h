// The "player_name" configuration element: a stored name with a default.
#ifndef CORVANE_PLAYER_NAME_H
#define CORVANE_PLAYER_NAME_H

#include <string>

class XML_ElementParser;

// Sets the stored name to its default, "Solenari Player", and returns the
// "player_name" element parser.
XML_ElementParser* get_player_name_parser();

// The stored name (at most 255 characters); nothing in the game reads it,
// ZML files may carry it.
std::string stored_player_name();

#endif
