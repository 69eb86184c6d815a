// View, field-of-view and landscape settings and the view font.
#ifndef CORVANE_VIEWCONTROL_H
#define CORVANE_VIEWCONTROL_H

#include "cstypes.h"

class XML_ElementParser;
struct FontDescriptor;

// ---- Field of view and view switches ----

// Angles in degrees.
float normal_fov_setting();
float extra_fov_setting();
float tunnel_fov_setting();
// Whether the configured angle fixes the horizontal extent.
bool fov_fixes_horizontal();

bool map_view_setting();
bool fold_effect_setting();
bool static_effect_setting();

// Eases current towards target by the rate, never past it; true when it
// changed.  Called once per drawn frame.
bool adjust_field_of_view(float& current, float target);

// ---- Landscapes ----

struct landscape_options {
  int16 horizontal_exponent;
  int16 vertical_exponent;
  int16 aspect_exponent;
  bool vertical_repeat;
  int16 azimuth; // 512 to the turn
};

// The options for a landscape texture: the first entry of its collection
// for its frame or for every frame, else the defaults.
const landscape_options* get_landscape_options(uint16 texture);

// ---- The view font ----

// Opened on the first call.
FontDescriptor* get_view_font();

// ---- Configuration ----

// The "view" and "landscapes" elements for the configuration tree.
XML_ElementParser* get_view_parser();
XML_ElementParser* get_landscapes_parser();

#endif
