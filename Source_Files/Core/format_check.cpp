// Which built-in texts serve as printf or strftime formats, and whether a
// replacement for one of them takes the same arguments.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "TextStrings.h"
#include "builtin_strings.h"
#include "csalerts.h"

namespace {

struct format_entry {
  int16 set_id;
  int16 index;
};

// The entries our callers hand to printf or strftime as the format. The
// labels beside them in sets 140 and 153 are only ever arguments.
const format_entry format_entries[] = {
    {128, 24}, {128, 25},                           // terminal: missing checkpoint, missing picture
    {135, 9},                                       // terminal clock (strftime)
    {140, 0}, {140, 1}, {140, 2},                   // network game scores
    {142, 0},                                       // joined a game of '%s'
    {153, 0}, {153, 1}, {153, 2}, {153, 5}, {153, 6}, // post-game report
    {153, 7}, {153, 9}, {153, 12},
};

struct conversion {
  std::string specifier; // length modifier and conversion letter
  bool star_width = false;
  bool star_precision = false;
};

const unsigned MAXIMUM_FIELD = 255;

// Reads an optional run of digits; false when it exceeds MAXIMUM_FIELD.
bool read_field(const char*& p)
{
  unsigned value = 0;
  while (isdigit(static_cast<unsigned char>(*p))) {
    value = value * 10 + static_cast<unsigned>(*p - '0');
    if (value > MAXIMUM_FIELD)
      return false;
    ++p;
  }
  return true;
}

// Lists the conversions of text; false when a conversion is malformed, is
// positional, writes through a pointer (%n) or has an oversized field.
bool parse_conversions(const char* text, std::vector<conversion>& out)
{
  for (const char* p = text; *p; ++p) {
    if (*p != '%')
      continue;
    ++p;
    if (*p == '%')
      continue;

    conversion c;
    while (*p && strchr("-+ #0", *p))
      ++p;
    if (*p == '*') {
      c.star_width = true;
      ++p;
    } else if (!read_field(p)) {
      return false;
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        c.star_precision = true;
        ++p;
      } else if (!read_field(p)) {
        return false;
      }
    }
    if ((p[0] == 'h' && p[1] == 'h') || (p[0] == 'l' && p[1] == 'l')) {
      c.specifier.append(p, 2);
      p += 2;
    } else if (*p && strchr("hlLqjzt", *p)) {
      c.specifier += *p++;
    }
    // A letter ends the conversion; anything else ('$', the end of the
    // text, punctuation) leaves it malformed.
    if (!isalpha(static_cast<unsigned char>(*p)) || *p == 'n')
      return false;
    c.specifier += *p;
    out.push_back(c);
  }
  return true;
}

} // namespace

bool string_entry_is_format(int16 set_id, int16 index)
{
  for (const format_entry& entry : format_entries)
    if (entry.set_id == set_id && entry.index == index)
      return true;
  return false;
}

// Flags (-+ #0), width and precision may differ (each at most 255, and '*'
// only where the built-in text has it); length modifier and letter may not.
bool format_conversions_match(const char* builtin, const char* candidate)
{
  if (!builtin || !candidate)
    return false;
  std::vector<conversion> wanted, offered;
  if (!parse_conversions(builtin, wanted) || !parse_conversions(candidate, offered))
    return false;
  if (wanted.size() != offered.size())
    return false;
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (wanted[i].specifier != offered[i].specifier || wanted[i].star_width != offered[i].star_width ||
        wanted[i].star_precision != offered[i].star_precision)
      return false;
  }
  return true;
}

bool string_replacement_allowed(int16 set_id, int16 index, const char* candidate)
{
  if (!candidate)
    return false;
  if (!string_entry_is_format(set_id, index))
    return true;
  const char* builtin = get_builtin_string(set_id, index);
  vassert(builtin);
  return format_conversions_match(builtin, candidate);
}
