// The shared "damage" element. Each attribute goes into the bound record as
// soon as it is read; a refused value never reaches it.
#include "DamageParser.h"

#include <climits>

#include "XML_ElementParser.h"
#include "csalerts.h"
#include "damage_definition.h"

namespace {

// Damage types run from none (-1) to the last of the 24 types.
const int16 LAST_DAMAGE_TYPE = 23;
const float MAXIMUM_SCALE = 32768.0f;

class XML_DamageParser : public XML_ElementParser {
public:
  XML_DamageParser() : XML_ElementParser("damage") {}

  bool on_attribute(const char* tag, const char* value) override
  {
    vassert(DamagePtr);
    if (xml_names_equal(tag, "type")) {
      int16 type;
      if (!read_bounded_int16_value(value, type, -1, LAST_DAMAGE_TYPE)) return false;
      DamagePtr->type = type;
      return true;
    }
    if (xml_names_equal(tag, "flags")) {
      int16 flags;
      if (!read_bounded_int16_value(value, flags, 0, 1)) return false;
      DamagePtr->flags = flags;
      return true;
    }
    if (xml_names_equal(tag, "base")) return read_int16_value(value, DamagePtr->base);
    if (xml_names_equal(tag, "random")) return read_int16_value(value, DamagePtr->random);
    if (xml_names_equal(tag, "scale")) {
      float f;
      if (!read_float_value(value, f)) return false;
      if (f < -MAXIMUM_SCALE || f > MAXIMUM_SCALE) {
        set_out_of_range_error();
        return false;
      }
      DamagePtr->scale = scale_to_fixed(f);
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }

  // Nearest 16.16 value, halves away from 0. -32768.0 is the smallest 16.16
  // value; 32768.0 is one past the largest and takes the largest.
  static _fixed scale_to_fixed(float f)
  {
    double magnitude = double(f < 0 ? -f : f) * 65536.0 + 0.5;
    int64 rounded = f < 0 ? -int64(magnitude) : int64(magnitude);
    if (rounded > INT32_MAX) rounded = INT32_MAX;
    if (rounded < INT32_MIN) rounded = INT32_MIN;
    return _fixed(rounded);
  }

  damage_definition* DamagePtr = nullptr;
};

XML_DamageParser DamageParser;

} // namespace

XML_ElementParser* get_damage_parser()
{
  return &DamageParser;
}

void bind_damage_parser(damage_definition* damage)
{
  DamageParser.DamagePtr = damage;
}
