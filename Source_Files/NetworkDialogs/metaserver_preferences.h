// The "metaserver" element of the preferences' "network" element: the
// lobby's host, port, user and guest password.
#ifndef CORVANE_METASERVER_PREFERENCES_H
#define CORVANE_METASERVER_PREFERENCES_H

#include <cstdio>

class XML_ElementParser;

XML_ElementParser* metaserver_configuration_parser();
// Puts the lobby settings back to their defaults.
void metaserver_default_preferences();
void metaserver_write_preferences(FILE* file);

#endif
