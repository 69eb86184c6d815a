// View, field-of-view and landscape settings.
#ifndef CORVANE_VIEWCONTROL_H
#define CORVANE_VIEWCONTROL_H

class XML_ElementParser;

// The "view" and "landscapes" elements for the configuration tree.
XML_ElementParser* get_view_parser();
XML_ElementParser* get_landscapes_parser();

#endif
