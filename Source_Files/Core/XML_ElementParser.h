// Base of every ZML element parser, with the name rules, the value readers
// and the UTF-8 text decoding shared by the parsers that keep text.
#ifndef CORVANE_XML_ELEMENTPARSER_H
#define CORVANE_XML_ELEMENTPARSER_H

#include <string>
#include <vector>

#include "cstypes.h"

// Names compare without regard to ASCII case over their first n characters
// (or up to a common terminating zero before that). Every element and
// attribute name goes through this with the default of 32.
const size_t XML_NAME_COMPARE_LENGTH = 32;
bool xml_names_equal(const char* a, const char* b, size_t n = XML_NAME_COMPARE_LENGTH);

// "1", "t", "true" give true; "0", "f", "false" give false, in any case.
// Anything else fails and leaves value alone.
bool parse_boolean_text(const char* text, bool& value);

// Decodes UTF-8 into 8-bit characters: a character below 32, equal to 127 or
// above 255 becomes '$'; a byte that cannot start a character is dropped, and
// a sequence broken by a byte that is not a continuation byte is dropped
// together with that byte. Writes at most max characters; returns how many.
int decode_utf8_to_8bit(const char* in, int count, char* out, int max);
// The same into a length-prefixed text (max at most 255).
int utf8_to_pstring(const char* in, int count, unsigned char* target, int max = 255);
// The same followed by a terminating zero, so target holds max + 1 bytes.
int utf8_to_cstring(const char* in, int count, char* target, int max);

class XML_ElementParser {
public:
  // The name text is copied. The unnamed root parser has the empty name.
  explicit XML_ElementParser(const char* name);
  XML_ElementParser(const XML_ElementParser&) = delete;
  XML_ElementParser& operator=(const XML_ElementParser&) = delete;

  // Events, in the order the driver calls them; false refuses and the error
  // string says why. The base versions accept everything.
  virtual bool on_start();
  virtual bool on_end();
  virtual bool on_attribute(const char* tag, const char* value);
  virtual bool on_attributes_done();
  // Character data inside the element: UTF-8, not terminated, possibly in
  // several pieces.
  virtual bool on_text(const char* text, int length);
  // Restores the built-in values this parser changed.
  virtual bool on_reset_values();
  // Frees the name and the list of children, never the children.
  virtual ~XML_ElementParser();

  // Appends the child unless one of the same name is attached already.
  void attach_child(XML_ElementParser* child);
  // The first attached child of that name, else what adopt_unknown_child
  // offers (none for ordinary parsers).
  XML_ElementParser* lookup_child(const char* name);
  bool has_name(const char* name) const;
  const char* get_name() const { return name.c_str(); }
  const std::vector<XML_ElementParser*>& get_children() const { return children; }

  // on_reset_values of every child in attachment order, each followed by its
  // own descendants; this parser itself is not reset.
  void reset_descendant_values();

  // The enclosing element's parser, set by the driver each time this
  // parser's element opens (a shared parser has several possible parents).
  XML_ElementParser* get_parent() const { return parent; }
  void set_parent(XML_ElementParser* p) { parent = p; }

  const char* get_error_string() const { return error_string; }

  // Value readers. Each returns true on success; otherwise it sets the error
  // string and returns false. Numbers are read like sscanf: leading blanks
  // skipped, an optional sign, digits (for floats a fraction and exponent
  // too), anything after ignored. A number that does not fit the target type
  // is refused with "out of range" and leaves the target alone; a text
  // without a number at its start is "bad numerical value" and leaves it
  // alone. The bounded readers store a number that fits the type but not the
  // bounds before refusing it with "out of range": an owner reads into a
  // local and keeps the value only when the reader succeeds.
  bool read_boolean_value(const char* text, bool& value);
  bool read_boolean_value_as_short(const char* text, int16& value);
  bool read_boolean_value_as_int(const char* text, int32& value);
  bool read_int16_value(const char* text, int16& value);
  bool read_uint16_value(const char* text, uint16& value);
  bool read_int32_value(const char* text, int32& value);
  bool read_uint32_value(const char* text, uint32& value);
  // "nan" and "inf" are "bad numerical value"; a finite number too large for
  // a float is "out of range".
  bool read_float_value(const char* text, float& value);
  bool read_bounded_int16_value(const char* text, int16& value, int16 minimum, int16 maximum);
  bool read_bounded_uint16_value(const char* text, uint16& value, uint16 minimum, uint16 maximum);
  bool read_bounded_int32_value(const char* text, int32& value, int32 minimum, int32 maximum);
  bool read_bounded_uint32_value(const char* text, uint32& value, uint32 minimum, uint32 maximum);

  // Refusals: each stores a pointer to its text as the error string.
  void set_unrecognized_tag_error() { error_string = "unrecognized tag"; }
  void set_attributes_missing_error() { error_string = "attributes missing"; }
  void set_bad_number_error() { error_string = "bad numerical value"; }
  void set_out_of_range_error() { error_string = "out of range"; }
  void set_bad_boolean_error() { error_string = "bad boolean value"; }
  // A parser's own reason; the text must outlive the report (a literal).
  void set_error_string(const char* text) { error_string = text; }

protected:
  // For an attribute that may be given once: false, with the refusal set,
  // when seen says it was given already; else seen is set.
  bool read_once(bool& seen)
  {
    if (seen) {
      error_string = "attribute multiply specified";
      return false;
    }
    seen = true;
    return true;
  }

  // Called by lookup_child when no attached child has the name: a parser
  // that takes elements it cannot name in advance returns one here.
  virtual XML_ElementParser* adopt_unknown_child(const char* name);

private:
  std::string name;
  std::vector<XML_ElementParser*> children;
  const char* error_string;
  XML_ElementParser* parent = nullptr;
};

#endif
