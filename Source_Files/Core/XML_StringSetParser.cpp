// The "stringset" element and its "string" children: ZML adds string sets
// and replaces their entries.
#include <cstring>

#include "TextStrings.h"
#include "XML_ElementParser.h"

static const char INDEX_NOT_FOUND[] = "\"index\" attribute not found";
static const char FORMAT_MISMATCH[] = "text does not keep the conversions of the format it replaces";

namespace {

class XML_StringSetParser : public XML_ElementParser {
public:
  XML_StringSetParser() : XML_ElementParser("stringset") {}

  // The set the "string" children write into; none while the element has
  // no valid index.
  bool has_set = false;
  int16 set_id = 0;

  bool on_start() override
  {
    has_set = false;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    if (!xml_names_equal(tag, "index")) {
      set_unrecognized_tag_error();
      return false;
    }
    int16 id;
    if (!read_int16_value(value, id)) return false;
    find_or_create_string_set(id);
    set_id = id;
    has_set = true;
    return true;
  }

  bool on_attributes_done() override
  {
    if (has_set) return true;
    set_error_string(INDEX_NOT_FOUND);
    return false;
  }
};

XML_StringSetParser StringSetParser;

class XML_StringParser : public XML_ElementParser {
public:
  XML_StringParser() : XML_ElementParser("string") {}

  bool on_start() override
  {
    has_index = false;
    length = 0;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    if (!xml_names_equal(tag, "index")) {
      set_unrecognized_tag_error();
      return false;
    }
    int16 entry;
    // Entries are numbered from 0 up.
    if (!read_bounded_int16_value(value, entry, 0, INT16_MAX)) return false;
    index = entry;
    has_index = true;
    return true;
  }

  bool on_attributes_done() override
  {
    if (has_index) return true;
    set_error_string(INDEX_NOT_FOUND);
    return false;
  }

  // Expat splits the text at entity references and line breaks; the pieces
  // together are the entry, cut at 255 characters.
  bool on_text(const char* text, int text_length) override
  {
    length += decode_utf8_to_8bit(text, text_length, reinterpret_cast<char*>(entry_text + 1) + length,
                                  MAXIMUM_LENGTH - length);
    return true;
  }

  bool on_end() override
  {
    // A string without its own index, or inside a set that was refused, has
    // nowhere to go; its element was reported already.
    if (!has_index || !StringSetParser.has_set) return true;
    entry_text[0] = uint8(length);
    entry_text[1 + length] = 0;
    if (!string_replacement_allowed(StringSetParser.set_id, index, reinterpret_cast<char*>(entry_text + 1))) {
      set_error_string(FORMAT_MISMATCH);
      return false;
    }
    put_pstring_in_set(StringSetParser.set_id, index, entry_text);
    return true;
  }

private:
  static const int MAXIMUM_LENGTH = 255;
  bool has_index = false;
  int16 index = 0;
  int length = 0;
  unsigned char entry_text[1 + MAXIMUM_LENGTH + 1] = {};
};

XML_StringParser StringParser;

} // namespace

XML_ElementParser* get_string_sets_parser()
{
  StringSetParser.attach_child(&StringParser);
  return &StringSetParser;
}
