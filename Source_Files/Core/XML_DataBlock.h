// Parses one block of ZML text in memory: the preferences, the level scripts
// that maps carry.
#ifndef CORVANE_XML_DATABLOCK_H
#define CORVANE_XML_DATABLOCK_H

#include <string>

#include "XML_Configure.h"

class XML_DataBlock : public XML_Configure {
public:
  // Set the source name, CurrentElement, Buffer and BufLen, then parse().
  // A block of no bytes (or no buffer with a length of 0) is nothing to
  // parse: parse() then returns true and calls no parser.
  void set_source_name(const char* name) { source_name = name ? name : ""; has_source_name = name != nullptr; }
  const char* get_source_name() const { return has_source_name ? source_name.c_str() : "[]"; }

protected:
  bool fetch_next_chunk() override;
  void on_read_error() override;
  void on_parse_error(const char* text, int line) override;
  void on_interpret_error(const char* message) override;
  bool should_abort() override;
  bool empty_text_is_nothing() const override { return true; }

private:
  std::string source_name;
  bool has_source_name = false;
};

#endif
