// The ZML parse driver: runs Expat over a text and hands each start tag,
// attribute, piece of character data and end tag to the parser of the open
// element. Refusals are counted and reported with their line; parsing goes on.
// An element that gives one attribute name twice (names compare as
// xml_names_equal does, so "index" and "INDEX" are one name) is refused
// whole with "attribute multiply specified": its parser gets on_start and
// then neither the attributes nor on_attributes_done.
#ifndef CORVANE_XML_CONFIGURE_H
#define CORVANE_XML_CONFIGURE_H

#include <vector>

#include "XML_ElementParser.h"
#include "cstypes.h"

struct XML_ParserStruct;

class XML_Configure {
public:
  XML_Configure() = default;
  XML_Configure(const XML_Configure&) = delete;
  XML_Configure& operator=(const XML_Configure&) = delete;
  virtual ~XML_Configure();

  // Parses the whole text from CurrentElement on. True when there was no
  // syntax error and no element refused anything. Whatever happens, the
  // current element is where it was before the call when the call returns,
  // so every parse through one driver starts from the same element.
  bool parse();

  // Formats the message (at most 255 characters), counts it and hands it to
  // on_interpret_error.
  void report_interpret_error(const char* format, ...) __attribute__((format(printf, 2, 3)));

  int32 get_interpret_error_count() const { return interpret_error_count; }

  // The parser of the innermost open element; the user sets it to the root
  // of its tree before parsing.
  XML_ElementParser* CurrentElement = nullptr;

  // The current chunk, set by fetch_next_chunk (a data block's user sets
  // them itself).
  const char* Buffer = nullptr;
  int32 BufLen = 0;

protected:
  // Sets Buffer, BufLen and LastOne; false when the data cannot be read.
  virtual bool fetch_next_chunk() = 0;
  virtual void on_read_error() {}
  virtual void on_parse_error(const char* text, int line) { (void)text; (void)line; }
  virtual void on_interpret_error(const char* message) { (void)message; }
  virtual bool should_abort() { return false; }
  // Whether a first and last chunk of no bytes is an empty text with nothing
  // to parse (true) rather than a document without its element.
  virtual bool empty_text_is_nothing() const { return false; }

  // The current chunk is the last one.
  bool LastOne = true;
  int32 interpret_error_count = 0;

private:
  static void start_element_handler(void* data, const char* tag, const char** attributes);
  static void end_element_handler(void* data, const char* tag);
  static void character_data_handler(void* data, const char* text, int length);

  void on_start_element(const char* tag, const char** attributes);
  void on_end_element(const char* tag);
  void on_character_data(const char* text, int length);
  int current_line() const;

  XML_ParserStruct* parser = nullptr;
  // One entry per open element of the text: for an element a parser took,
  // the element that was current when it opened (where its end returns to);
  // none for an element that no parser knew, whose end closes nothing.
  std::vector<XML_ElementParser*> open_elements;
};

#endif
