// The ZML parse driver over Expat.
#include "XML_Configure.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>

#include <expat.h>

#include "csalerts.h"

namespace {

const char REPEATED_ATTRIBUTE[] = "attribute multiply specified";

// What of a name counts when names are compared: its first
// XML_NAME_COMPARE_LENGTH characters, ASCII letters in lower case. Two names
// are equal for xml_names_equal exactly when their keys are.
std::string name_key(const char* name)
{
  std::string key;
  for (size_t i = 0; i < XML_NAME_COMPARE_LENGTH && name[i]; ++i) {
    char c = name[i];
    key.push_back((c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c);
  }
  return key;
}

// The position (in text order) of the first attribute whose name an earlier
// attribute of the element already has; -1 when the names are all distinct.
// Sorted, so that an element with very many attributes costs n log n.
ptrdiff_t first_repeated_attribute(const char** attributes)
{
  if (!attributes || !attributes[0] || !attributes[2]) return -1;
  std::vector<std::pair<std::string, size_t>> names;
  for (size_t i = 0; attributes[2 * i]; ++i)
    names.emplace_back(name_key(attributes[2 * i]), i);
  ptrdiff_t first = -1;
  std::sort(names.begin(), names.end());
  for (size_t i = 1; i < names.size(); ++i) {
    if (names[i].first != names[i - 1].first) continue;
    if (first < 0 || ptrdiff_t(names[i].second) < first) first = ptrdiff_t(names[i].second);
  }
  return first;
}

} // namespace

XML_Configure::~XML_Configure()
{
  if (parser) XML_ParserFree(parser);
}

int XML_Configure::current_line() const
{
  return parser ? int(XML_GetCurrentLineNumber(parser)) : 0;
}

void XML_Configure::report_interpret_error(const char* format, ...)
{
  char message[256];
  va_list args;
  va_start(args, format);
  vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  ++interpret_error_count;
  on_interpret_error(message);
}

bool XML_Configure::parse()
{
  if (!CurrentElement) return false;
  XML_ElementParser* const start_element = CurrentElement;

  parser = XML_ParserCreate(nullptr);
  if (!parser) return false;
  XML_SetUserData(parser, this);
  XML_SetElementHandler(parser, start_element_handler, end_element_handler);
  XML_SetCharacterDataHandler(parser, character_data_handler);
  interpret_error_count = 0;
  LastOne = true;
  open_elements.clear();

  // Every way out restores the element the parse began at: a syntax error
  // can stop the text inside an element, and the next text through this
  // driver must not be looked up from there.
  auto finish = [&](bool result) {
    XML_ParserFree(parser);
    parser = nullptr;
    open_elements.clear();
    CurrentElement = start_element;
    return result;
  };

  bool first_chunk = true;
  for (;;) {
    if (!fetch_next_chunk()) {
      on_read_error();
      return finish(false);
    }
    if (first_chunk && LastOne && BufLen <= 0 && empty_text_is_nothing()) return finish(true);
    first_chunk = false;

    if (XML_Parse(parser, Buffer, BufLen > 0 ? BufLen : 0, LastOne) == XML_STATUS_ERROR) {
      on_parse_error(XML_ErrorString(XML_GetErrorCode(parser)), current_line());
      return finish(false);
    }
    if (should_abort()) return finish(false);
    if (LastOne) return finish(interpret_error_count == 0);
  }
}

void XML_Configure::start_element_handler(void* data, const char* tag, const char** attributes)
{
  static_cast<XML_Configure*>(data)->on_start_element(tag, attributes);
}

void XML_Configure::end_element_handler(void* data, const char* tag)
{
  static_cast<XML_Configure*>(data)->on_end_element(tag);
}

void XML_Configure::character_data_handler(void* data, const char* text, int length)
{
  static_cast<XML_Configure*>(data)->on_character_data(text, length);
}

void XML_Configure::on_start_element(const char* tag, const char** attributes)
{
  int line = current_line();
  XML_ElementParser* child = CurrentElement->lookup_child(tag);
  if (child) {
    open_elements.push_back(CurrentElement);
    child->set_parent(CurrentElement);
    CurrentElement = child;
  } else {
    open_elements.push_back(nullptr);
    // Read on as if the text stood in the enclosing element.
    report_interpret_error("Error at line %d: element of type %s has no child of type %s", line,
                           CurrentElement->get_name(), tag);
  }

  XML_ElementParser* element = CurrentElement;
  if (!element->on_start())
    report_interpret_error("Error at line %d in starting with element of type %s: %s", line, tag,
                           element->get_error_string());

  // Expat tells "index" from "INDEX", the parsers do not: with a name given
  // twice, which value was meant is unknown, and a parser that keeps one flag
  // per name would take the second value under the first one's check. The
  // element is refused whole: its parser has had on_start (so it holds
  // nothing of an earlier element) and hears none of the attributes.
  const ptrdiff_t repeat = first_repeated_attribute(attributes);
  if (repeat >= 0) {
    const char* const* a = attributes + 2 * repeat;
    const char* Value = a[1];
    vassert(Value);
    element->set_error_string(REPEATED_ATTRIBUTE);
    report_interpret_error("Error at line %d with element of type %s, attribute tag %s and value %s: %s", line, tag,
                           a[0], Value, element->get_error_string());
    return;
  }

  for (const char** a = attributes; a && a[0]; a += 2) {
    const char* Value = a[1];
    vassert(Value);
    if (!element->on_attribute(a[0], Value))
      report_interpret_error("Error at line %d with element of type %s, attribute tag %s and value %s: %s", line,
                             tag, a[0], Value, element->get_error_string());
  }

  if (!element->on_attributes_done())
    report_interpret_error("Error at line %d in handling the attributes of element of type %s: %s", line, tag,
                           element->get_error_string());
}

void XML_Configure::on_end_element(const char* tag)
{
  // Expat nests the tags; an end without a matching start cannot arrive.
  if (open_elements.empty()) return;
  XML_ElementParser* enclosing = open_elements.back();
  open_elements.pop_back();
  if (!enclosing) return;

  XML_ElementParser* element = CurrentElement;
  if (!element->on_end())
    report_interpret_error("Error at line %d in finishing with element of type %s: %s", current_line(), tag,
                           element->get_error_string());
  CurrentElement = enclosing;
}

void XML_Configure::on_character_data(const char* text, int length)
{
  XML_ElementParser* element = CurrentElement;
  if (!element->on_text(text, length))
    report_interpret_error("Error at line %d in character data for element of type %s: %s", current_line(),
                           element->get_name(), element->get_error_string());
}
