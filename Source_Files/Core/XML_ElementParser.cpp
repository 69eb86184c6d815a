// Element parser base, value readers and ZML text decoding.
#include "XML_ElementParser.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "csalerts.h"

namespace {

// Works on ASCII letters alone, whatever the locale, so a byte above 127 passes through unchanged
// and only equals itself.
char ascii_lower(char c)
{
  return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// The blanks sscanf skips before a number.
bool is_scan_blank(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Any magnitude above this fits none of the target types; the scan stops
// growing there so that long digit runs cannot overflow.
const int64 SCAN_SATURATION = int64(1) << 40;

// Leading blanks, an optional sign, at least one decimal digit; the rest of
// the text is ignored. False when no number starts the text.
bool scan_integer(const char* text, int64& value)
{
  if (!text) return false;
  const char* p = text;
  while (is_scan_blank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = (*p == '-');
    ++p;
  }
  // An empty text, a lone sign or a blank after the sign ("- 5") ends here, before value is
  // touched.
  if (*p < '0' || *p > '9') return false;
  int64 magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // The test comes before the multiplication, so magnitude stays below about 1.1e13. Fourteen
    // nines stop growing at 9999999999999, the last digit is skipped, and the result is still too
    // large for every target type.
    if (magnitude < SCAN_SATURATION) magnitude = magnitude * 10 + (*p - '0');
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

} // namespace

bool xml_names_equal(const char* a, const char* b, size_t n)
{
  // Two null names are equal, but a null name never equals an empty one.
  if (!a || !b) return a == b;
  for (size_t i = 0; i < n; ++i) {
    char ca = ascii_lower(a[i]);
    char cb = ascii_lower(b[i]);
    if (ca != cb) return false;
    // Both texts end here, so the loop must stop before it reads past their terminators.
    if (ca == 0) return true;
  }
  return true;
}

// The whole text must match, since the comparison includes the terminating zero: " 1" and "10"
// both fail. No blanks are skipped here, unlike in the number readers.
bool parse_boolean_text(const char* text, bool& value)
{
  if (!text) return false;
  static const char* const true_texts[] = {"1", "t", "true"};
  static const char* const false_texts[] = {"0", "f", "false"};
  for (const char* t : true_texts) {
    if (xml_names_equal(text, t)) {
      value = true;
      return true;
    }
  }
  for (const char* t : false_texts) {
    if (xml_names_equal(text, t)) {
      value = false;
      return true;
    }
  }
  return false;
}

// Works as a small state machine over the bytes. Its state is local to one call, so a character
// split between two calls is lost: the first call writes nothing for its head and the second drops
// its tail. Pieces of text have to be joined before they are decoded.
int decode_utf8_to_8bit(const char* in, int count, char* out, int max)
{
  if (!in || !out || count <= 0 || max <= 0) return 0;
  int written = 0;
  int pending = 0; // continuation bytes still expected; -1 after a dropped byte
  uint32 value = 0;
  for (int i = 0; i < count && written < max; ++i) {
    uint8 c = uint8(in[i]);
    bool whole = false;
    if (pending <= 0) {
      if (c < 0x80) {
        value = c;
        whole = true;
      } else if (c >= 0xC0 && c <= 0xDF) {
        pending = 1;
        value = c & 0x1F;
      } else if (c >= 0xE0 && c <= 0xEF) {
        pending = 2;
        value = c & 0x0F;
      } else if (c >= 0xF0 && c <= 0xF7) {
        pending = 3;
        value = c & 0x07;
      } else if (c >= 0xF8 && c <= 0xFB) {
        pending = 4;
        value = c & 0x03;
      } else if (c == 0xFC || c == 0xFD) {
        pending = 5;
        // The longest form carries 1 + 5 * 6 = 31 bits, which value can hold.
        value = c & 0x01;
      } else {
        pending = -1;
      }
    } else if (c >= 0x80 && c <= 0xBF) {
      // Each continuation byte adds six low bits. For C3 A9, the lead leaves 3, and (3 << 6) |
      // 0x29 gives 233, written as one byte.
      value = (value << 6) | (c & 0x3F);
      if (--pending == 0) whole = true;
    } else {
      pending = -1;
    }
    if (whole) {
      // Tabs and line breaks are below 32, so they become '$' as well.
      out[written++] = (value < 32 || value == 127 || value > 255) ? '$' : char(uint8(value));
    }
  }
  return written;
}

int utf8_to_pstring(const char* in, int count, unsigned char* target, int max)
{
  // The text starts after the length byte, so target needs max + 1 bytes.
  int Len = decode_utf8_to_8bit(in, count, reinterpret_cast<char*>(target + 1), max);
  vassert(Len < 256);
  target[0] = uint8(Len);
  return Len;
}

int utf8_to_cstring(const char* in, int count, char* target, int max)
{
  int Len = decode_utf8_to_8bit(in, count, target, max);
  // When max is 0 or less nothing is decoded and only this zero is written, so target must have
  // room for at least one byte.
  target[Len] = 0;
  return Len;
}

XML_ElementParser::XML_ElementParser(const char* name_text)
    : name(name_text ? name_text : ""), error_string("initial error string")
{
}

XML_ElementParser::~XML_ElementParser() = default;

bool XML_ElementParser::on_start() { return true; }
bool XML_ElementParser::on_end() { return true; }
bool XML_ElementParser::on_attribute(const char*, const char*) { return true; }
bool XML_ElementParser::on_attributes_done() { return true; }
bool XML_ElementParser::on_text(const char*, int) { return true; }
bool XML_ElementParser::on_reset_values() { return true; }

XML_ElementParser* XML_ElementParser::adopt_unknown_child(const char*) { return nullptr; }

// Names are compared over 32 characters, so a child that differs from an attached one only after
// that is silently left out. The parent pointer is not set here.
void XML_ElementParser::attach_child(XML_ElementParser* child)
{
  vassert(child);
  for (XML_ElementParser* existing : children) {
    if (existing->has_name(child->get_name())) return;
  }
  children.push_back(child);
}

XML_ElementParser* XML_ElementParser::lookup_child(const char* child_name)
{
  for (XML_ElementParser* child : children) {
    if (child->has_name(child_name)) return child;
  }
  return adopt_unknown_child(child_name);
}

bool XML_ElementParser::has_name(const char* other) const
{
  return xml_names_equal(name.c_str(), other);
}

// Walks depth first without noting visited parsers. A parser shared by several parents is reset
// once for each path to it, so on_reset_values must bear repeated calls, and a cycle among the
// children would never end.
void XML_ElementParser::reset_descendant_values()
{
  for (XML_ElementParser* child : children) {
    child->on_reset_values();
    child->reset_descendant_values();
  }
}

bool XML_ElementParser::read_boolean_value(const char* text, bool& value)
{
  if (parse_boolean_text(text, value)) return true;
  set_bad_boolean_error();
  return false;
}

bool XML_ElementParser::read_boolean_value_as_short(const char* text, int16& value)
{
  // The flag is read only after a successful read, so a refusal leaves value as it was.
  bool flag;
  if (!read_boolean_value(text, flag)) return false;
  value = flag ? 1 : 0;
  return true;
}

bool XML_ElementParser::read_boolean_value_as_int(const char* text, int32& value)
{
  bool flag;
  if (!read_boolean_value(text, flag)) return false;
  value = flag ? 1 : 0;
  return true;
}

namespace {

// Reads an integer into a target of type T, refusing one that T cannot hold.
template <typename T>
bool read_integer_into(XML_ElementParser& parser, const char* text, T& value, int64 type_min, int64 type_max)
{
  int64 wide;
  if (!scan_integer(text, wide)) {
    parser.set_bad_number_error();
    return false;
  }
  // The range is checked while the number is still 64 bits wide. For an int16, 40000 is refused
  // here instead of wrapping to -25536, and "-1" is refused for unsigned types.
  if (wide < type_min || wide > type_max) {
    parser.set_out_of_range_error();
    return false;
  }
  value = T(wide);
  return true;
}

// With bounds 0 to 10 on an int16, "12" is stored and then refused, while "40000" is refused by
// the type check and never stored.
template <typename T>
bool read_bounded_integer_into(XML_ElementParser& parser, const char* text, T& value, int64 type_min,
                               int64 type_max, T minimum, T maximum)
{
  if (!read_integer_into(parser, text, value, type_min, type_max)) return false;
  if (value < minimum || value > maximum) {
    // The target keeps the number: some owners read it before they refuse.
    parser.set_out_of_range_error();
    return false;
  }
  return true;
}

} // namespace

bool XML_ElementParser::read_int16_value(const char* text, int16& value)
{
  return read_integer_into(*this, text, value, INT16_MIN, INT16_MAX);
}

bool XML_ElementParser::read_uint16_value(const char* text, uint16& value)
{
  return read_integer_into(*this, text, value, 0, UINT16_MAX);
}

bool XML_ElementParser::read_int32_value(const char* text, int32& value)
{
  return read_integer_into(*this, text, value, INT32_MIN, INT32_MAX);
}

bool XML_ElementParser::read_uint32_value(const char* text, uint32& value)
{
  return read_integer_into(*this, text, value, 0, UINT32_MAX);
}

bool XML_ElementParser::read_float_value(const char* text, float& value)
{
  if (!text) {
    set_bad_number_error();
    return false;
  }
  // strtod sets errno on a range error but does not clear it, so an old ERANGE would make "inf"
  // look like an overflow below.
  errno = 0;
  char* end = nullptr;
  double wide = std::strtod(text, &end);
  if (end == text) {
    set_bad_number_error();
    return false;
  }
  if (!std::isfinite(wide)) {
    // An overflowing text is a number too large; "nan" and "inf" are none.
    if (errno == ERANGE) set_out_of_range_error();
    else set_bad_number_error();
    return false;
  }
  // "1e39" is finite as a double but too large for a float, so it must be caught before the
  // conversion. Numbers too small for a float are not refused and may become 0.
  if (std::fabs(wide) > double(FLT_MAX)) {
    set_out_of_range_error();
    return false;
  }
  value = float(wide);
  return true;
}

bool XML_ElementParser::read_bounded_int16_value(const char* text, int16& value, int16 minimum, int16 maximum)
{
  return read_bounded_integer_into(*this, text, value, INT16_MIN, INT16_MAX, minimum, maximum);
}

bool XML_ElementParser::read_bounded_uint16_value(const char* text, uint16& value, uint16 minimum,
                                                  uint16 maximum)
{
  return read_bounded_integer_into(*this, text, value, 0, UINT16_MAX, minimum, maximum);
}

bool XML_ElementParser::read_bounded_int32_value(const char* text, int32& value, int32 minimum, int32 maximum)
{
  return read_bounded_integer_into(*this, text, value, INT32_MIN, INT32_MAX, minimum, maximum);
}

// The bounds are compared as uint32, so limits above INT32_MAX, such as 3000000000, work as given.
bool XML_ElementParser::read_bounded_uint32_value(const char* text, uint32& value, uint32 minimum,
                                                  uint32 maximum)
{
  return read_bounded_integer_into(*this, text, value, 0, UINT32_MAX, minimum, maximum);
}
