// View, field-of-view and landscape settings, their ZML elements, and the
// view font.
#include "ViewControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "XML_IndexedDefinitionParser.h"
#include "collection_lists_clear.h"
#include "csalerts.h"
#include "screen_drawing.h"
#include "shapes.h"

namespace {

struct fov_settings_data {
  float normal, extra, tunnel;
  float rate; // degrees per drawn frame
  bool fix_h_not_v;
};

struct view_settings_data {
  bool map, fold_effect, static_effect;
};

fov_settings_data fov_settings = {80.0f, 130.0f, 30.0f, 1.66666666f, false};
view_settings_data view_settings = {true, true, true};

FontDescriptor view_font = [] {
  FontDescriptor font = FontDescriptor();
  std::strcpy(font.name, "Monaco");
  font.size = 12;
  font.style = 0;
  std::strcpy(font.file, "#4");
  return font;
}();
bool view_font_opened = false;

const int16 EVERY_FRAME = -1;

const landscape_options default_landscape_options = {1, 1, 0, false, 0};

struct landscape_entry {
  int16 frame; // EVERY_FRAME for the whole collection
  landscape_options options;
};
std::vector<landscape_entry> landscape_lists[MAXIMUM_COLLECTIONS];

// ---- "fov" ----

class XML_FOVParser : public XML_ElementParser {
public:
  XML_FOVParser() : XML_ElementParser("fov") {}

  bool on_start() override
  {
    if (!original) {
      original.reset(new (std::nothrow) fov_settings_data(fov_settings));
      if (!original)
        assertion_failure("ViewControl", 206, "Assertion failed: original_FOV_settings");
    }
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "normal"))
      return read_angle(value, fov_settings.normal);
    if (xml_names_equal(tag, "extra"))
      return read_angle(value, fov_settings.extra);
    if (xml_names_equal(tag, "tunnel"))
      return read_angle(value, fov_settings.tunnel);
    if (xml_names_equal(tag, "rate"))
      return read_rate(value, fov_settings.rate);
    if (xml_names_equal(tag, "fix_h_not_v"))
      return read_boolean_value(value, fov_settings.fix_h_not_v);
    set_unrecognized_tag_error();
    return false;
  }

  bool on_reset_values() override
  {
    if (original) {
      fov_settings = *original;
      original.reset();
    }
    return true;
  }

private:
  // An angle outside 0..180 is refused and the setting kept: the frame's
  // projection turns it into tangents, arcsines and integers, and a huge one
  // would overflow them.
  bool read_angle(const char* value, float& setting)
  {
    float angle = 0;
    if (!read_float_value(value, angle))
      return false;
    if (!(angle >= 0.0f && angle <= 180.0f)) {
      set_out_of_range_error();
      return false;
    }
    setting = angle;
    return true;
  }

  // A rate outside 0..180 is kept and reported: the easing only steps toward
  // a target and never past it, and takes a negative rate as positive.
  bool read_rate(const char* value, float& setting)
  {
    float rate = 0;
    if (!read_float_value(value, rate))
      return false;
    setting = rate;
    if (!(rate >= 0.0f && rate <= 180.0f)) {
      set_out_of_range_error();
      return false;
    }
    return true;
  }

  std::unique_ptr<fov_settings_data> original;
};

// ---- "view" ----

class XML_ViewParser : public XML_ElementParser {
public:
  XML_ViewParser() : XML_ElementParser("view") {}

  bool on_start() override
  {
    if (!original) {
      original.reset(new (std::nothrow) view_settings_data(view_settings));
      if (!original)
        assertion_failure("ViewControl", 268, "Assertion failed: original_view_settings");
    }
    bind_font_parser(&view_font, 0);
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "map"))
      return read_boolean_value(value, view_settings.map);
    if (xml_names_equal(tag, "fold_effect"))
      return read_boolean_value(value, view_settings.fold_effect);
    if (xml_names_equal(tag, "static_effect"))
      return read_boolean_value(value, view_settings.static_effect);
    set_unrecognized_tag_error();
    return false;
  }

  bool on_reset_values() override
  {
    if (original) {
      view_settings = *original;
      original.reset();
    }
    return true;
  }

private:
  std::unique_ptr<view_settings_data> original;
};

// ---- "landscape" and "clear" ----

// Degrees into angle units, after bringing them into 0..360: fmod keeps the
// remainder exact for any finite value, so no huge azimuth overflows the
// conversion.
int16 azimuth_from_degrees(float degrees)
{
  double a = std::fmod(double(degrees), 360.0);
  if (a < 0)
    a += 360.0;
  return int16(a / 360.0 * 512.0 + 0.5);
}

class XML_LandscapeParser : public XML_ElementParser {
public:
  XML_LandscapeParser() : XML_ElementParser("landscape") {}

  bool on_start() override
  {
    working = default_landscape_options;
    frame = EVERY_FRAME;
    frame_refused = false;
    collection = NONE;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "coll"))
      return read_bounded(value, collection, 0, MAXIMUM_COLLECTIONS - 1);
    if (xml_names_equal(tag, "frame")) {
      // Refused, the element keeps no entry: the frame would otherwise stay
      // the wildcard and take the whole collection.
      frame_refused = !read_bounded(value, frame, 0, 255);
      return !frame_refused;
    }
    if (xml_names_equal(tag, "horiz_exp"))
      return read_int16_value(value, working.horizontal_exponent);
    if (xml_names_equal(tag, "vert_exp"))
      return read_int16_value(value, working.vertical_exponent);
    if (xml_names_equal(tag, "ogl_asprat_exp"))
      return read_int16_value(value, working.aspect_exponent);
    if (xml_names_equal(tag, "vert_repeat"))
      return read_boolean_value(value, working.vertical_repeat);
    if (xml_names_equal(tag, "azimuth")) {
      float degrees = 0;
      if (!read_float_value(value, degrees))
        return false;
      working.azimuth = azimuth_from_degrees(degrees);
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }

  bool on_end() override
  {
    if (collection == NONE) {
      set_attributes_missing_error();
      return false;
    }
    if (frame_refused)
      return true;
    std::vector<landscape_entry>& list = landscape_lists[collection];
    for (landscape_entry& entry : list) {
      if (entry.frame == frame) {
        entry.options = working;
        return true;
      }
    }
    list.push_back({frame, working});
    return true;
  }

  bool on_reset_values() override
  {
    for (std::vector<landscape_entry>& list : landscape_lists)
      list.clear();
    return true;
  }

private:
  // Kept only when within the bounds.
  bool read_bounded(const char* value, int16& target, int16 minimum, int16 maximum)
  {
    int16 read = 0;
    if (!read_bounded_int16_value(value, read, minimum, maximum))
      return false;
    target = read;
    return true;
  }

  landscape_options working = default_landscape_options;
  int16 frame = EVERY_FRAME;
  bool frame_refused = false;
  int16 collection = NONE;
};

XML_FOVParser fov_parser;
XML_ViewParser view_parser;
XML_LandscapeParser landscape_parser;
XML_CollectionListsClearParser<landscape_entry> landscape_clear_parser(landscape_lists);
XML_ElementParser landscapes_parser("landscapes");

} // namespace

float normal_fov_setting() { return fov_settings.normal; }
float extra_fov_setting() { return fov_settings.extra; }
float tunnel_fov_setting() { return fov_settings.tunnel; }
bool fov_fixes_horizontal() { return fov_settings.fix_h_not_v; }

bool map_view_setting() { return view_settings.map; }
bool fold_effect_setting() { return view_settings.fold_effect; }
bool static_effect_setting() { return view_settings.static_effect; }

bool adjust_field_of_view(float& current, float target)
{
  // Called every frame, where the handheld has no FPU: an angle that has
  // reached its target (the same bits) stays without a floating-point
  // comparison.  Equal bits compare equal or, as no number, unordered; either
  // way nothing changes.  The rate is made positive only where it is used.
  uint32 current_bits, target_bits;
  std::memcpy(&current_bits, &current, sizeof current_bits);
  std::memcpy(&target_bits, &target, sizeof target_bits);
  if (current_bits == target_bits)
    return false;
  if (fov_settings.rate < 0)
    fov_settings.rate = -fov_settings.rate;
  const float rate = fov_settings.rate;
  if (current > target) {
    current = std::max(current - rate, target);
    return true;
  }
  if (current < target) {
    current = std::min(current + rate, target);
    return true;
  }
  return false;
}

const landscape_options* get_landscape_options(uint16 texture)
{
  const int collection = (texture >> 8) & 0x1F;
  const int16 frame = int16(texture & 0xFF);
  for (const landscape_entry& entry : landscape_lists[collection])
    if (entry.frame == frame || entry.frame == EVERY_FRAME)
      return &entry.options;
  return &default_landscape_options;
}

FontDescriptor* get_view_font()
{
  if (!view_font_opened) {
    font_spec_first_open(view_font);
    view_font_opened = true;
  }
  return &view_font;
}

XML_ElementParser* get_view_parser()
{
  static XML_ElementParser* const tree = xml_build_tree({{&view_parser, {&fov_parser, get_font_parser()}}});
  return tree;
}

XML_ElementParser* get_landscapes_parser()
{
  static XML_ElementParser* const tree =
      xml_build_tree({{&landscapes_parser, {&landscape_parser, &landscape_clear_parser}}});
  return tree;
}
