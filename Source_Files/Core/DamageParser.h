// The shared "damage" element: changes a bound damage definition.
#ifndef CORVANE_DAMAGEPARSER_H
#define CORVANE_DAMAGEPARSER_H

class XML_ElementParser;
struct damage_definition;

XML_ElementParser* get_damage_parser();
// The owner binds its record before each use, in its own element's
// on_start or on_attributes_done.
void bind_damage_parser(damage_definition* damage);

#endif
