// View, field-of-view and landscape settings.
#ifndef CORVANE_VIEWCONTROL_H
#define CORVANE_VIEWCONTROL_H

class XML_ElementParser;

// Moves the field of view towards the extravision value (or back to normal).
void set_fov_target_extra(bool extra);
// The field of view at once at the viewed player's value.
void restore_default_fov();

// The "view" and "landscapes" elements for the configuration tree.
XML_ElementParser* get_view_parser();
XML_ElementParser* get_landscapes_parser();

// Declared ahead of its module.
#include "cstypes.h"
struct sdl_font_info;
// The view font, opened on first use, and its style.
const sdl_font_info* get_view_font(uint16& style);

#endif
