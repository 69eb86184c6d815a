// Element parsers that record what the ZML driver hands them, and helpers
// that parse a text or write a file for the loader.
#ifndef CORVANE_TEST_ZML_FIXTURES_H
#define CORVANE_TEST_ZML_FIXTURES_H

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "XML_DataBlock.h"
#include "XML_ElementParser.h"

// One event per line: "start P", "attr P a=1", "done P", "text P [x]",
// "end P", "reset P" (P is the parser's name).
class RecordingParser : public XML_ElementParser {
public:
  RecordingParser(const char* name, std::vector<std::string>& events) : XML_ElementParser(name), events(events) {}

  bool on_start() override;
  bool on_end() override;
  bool on_attribute(const char* tag, const char* value) override;
  bool on_attributes_done() override;
  bool on_text(const char* text, int length) override;
  bool on_reset_values() override;

  // Attribute names refused with "refused attribute".
  std::set<std::string> refused_attributes;
  bool refuse_start = false, refuse_done = false, refuse_end = false, refuse_text = false;
  // Drop events for blank character data between elements.
  bool skip_blank_text = true;

private:
  void record(const std::string& event);
  std::vector<std::string>& events;
};

// A data block that keeps what it would write, besides writing it.
class RecordingDataBlock : public XML_DataBlock {
public:
  std::vector<std::string> interpret_errors;
  std::vector<std::string> parse_errors;

protected:
  void on_interpret_error(const char* message) override;
  void on_parse_error(const char* text, int line) override;
};

// Parses text from root through a data block named source (none: nullptr).
bool parse_block(XML_DataBlock& block, XML_ElementParser* root, const std::string& text,
                 const char* source = "[test]");

// How many of a refused text's errors the reasons account for.
enum class zml_errors_named {
  every_one,   // one error for each reason, nothing more
  first_ones,  // the first errors, one for each reason; more may follow
};

// Whether the errors reported for a refused text hold the reasons, error i
// holding reason i.
testing::AssertionResult reported_reasons(const std::vector<std::string>& errors,
                                          const std::vector<std::string>& reasons,
                                          zml_errors_named named = zml_errors_named::every_one);

// A fresh empty directory for the running test, removed by its destructor.
class ScratchDirectory {
public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& path() const { return dir; }
  // Writes bytes to path()/relative, making the directories on the way.
  std::string write(const std::string& relative, const std::string& bytes) const;
  std::string make_directory(const std::string& relative) const;

private:
  std::string dir;
};

#endif
