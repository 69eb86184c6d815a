// Recording element parsers and ZML file helpers for the tests.
#include "zml_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// The hooks call this before they decide whether to refuse, so a refused event is in the list too
// and a test can see where parsing stopped.
void RecordingParser::record(const std::string& event)
{
  events.push_back(event);
}

bool RecordingParser::on_start()
{
  record(std::string("start ") + get_name());
  if (refuse_start) set_error_string("refused start");
  return !refuse_start;
}

bool RecordingParser::on_end()
{
  record(std::string("end ") + get_name());
  if (refuse_end) set_error_string("refused end");
  return !refuse_end;
}

bool RecordingParser::on_attribute(const char* tag, const char* value)
{
  record(std::string("attr ") + get_name() + " " + tag + "=" + value);
  // Refuses by the attribute's name alone, whatever its value.
  if (refused_attributes.count(tag)) {
    set_error_string("refused attribute");
    return false;
  }
  return true;
}

bool RecordingParser::on_attributes_done()
{
  record(std::string("done ") + get_name());
  if (refuse_done) set_error_string("refused done");
  return !refuse_done;
}

bool RecordingParser::on_text(const char* text, int length)
{
  // Built from the length, so the text needs no terminating zero.
  std::string piece(text, size_t(length));
  // An empty piece counts as blank. Blank text is accepted before refuse_text is looked at, so
  // layout between elements does not set off a refusal meant for real text.
  if (skip_blank_text && piece.find_first_not_of(" \t\r\n") == std::string::npos) return true;
  record(std::string("text ") + get_name() + " [" + piece + "]");
  if (refuse_text) set_error_string("refused text");
  return !refuse_text;
}

bool RecordingParser::on_reset_values()
{
  record(std::string("reset ") + get_name());
  return true;
}

// Keeps the message for the test, then lets the base class handle it as usual.
void RecordingDataBlock::on_interpret_error(const char* message)
{
  interpret_errors.push_back(message);
  XML_DataBlock::on_interpret_error(message);
}

void RecordingDataBlock::on_parse_error(const char* text, int line)
{
  parse_errors.push_back(std::string(text) + " @" + std::to_string(line));
  XML_DataBlock::on_parse_error(text, line);
}

testing::AssertionResult reported_reasons(const std::vector<std::string>& errors,
                                          const std::vector<std::string>& reasons, zml_errors_named named)
{
  std::string all;
  for (const std::string& e : errors)
    all += "\n  " + e;
  // Having at least as many errors as reasons also keeps errors[i] in range below. Two errors for
  // one reason fail under every_one; otherwise the second is ignored.
  const bool counts_fit =
      named == zml_errors_named::every_one ? errors.size() == reasons.size() : errors.size() >= reasons.size();
  if (!counts_fit)
    return testing::AssertionFailure() << errors.size() << " errors for " << reasons.size() << " reasons:" << all;
  // Reasons match by position: reason i must be part of error i, so order matters.
  for (size_t i = 0; i < reasons.size(); ++i)
    if (errors[i].find(reasons[i]) == std::string::npos)
      return testing::AssertionFailure() << "error " << i << " does not hold \"" << reasons[i] << "\":" << all;
  return testing::AssertionSuccess();
}

// The block points into text without copying it, so text must outlive any use of Buffer.
bool parse_block(XML_DataBlock& block, XML_ElementParser* root, const std::string& text, const char* source)
{
  block.set_source_name(source);
  block.CurrentElement = root;
  block.Buffer = text.data();
  block.BufLen = int32(text.size());
  return block.parse();
}

// Must be made inside a running test, as the name comes from it. A parameterised test has slashes
// in its name, so Rooms/Doors.Open/0 becomes scratch.Rooms_Doors.Open_0. Making a second one in
// the same test empties the first.
ScratchDirectory::ScratchDirectory()
{
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  dir = (fs::current_path() / ("scratch." + name)).string();
  // Clears what an interrupted run left behind.
  fs::remove_all(dir);
  fs::create_directories(dir);
}

ScratchDirectory::~ScratchDirectory()
{
  std::error_code ignored;
  // The form with an error code does not throw for a file it cannot delete, which would end the
  // program from a destructor.
  fs::remove_all(dir, ignored);
}

std::string ScratchDirectory::write(const std::string& relative, const std::string& bytes) const
{
  fs::path p = fs::path(dir) / relative;
  fs::create_directories(p.parent_path());
  // Binary mode keeps line endings as the test gave them.
  std::ofstream out(p, std::ios::binary);
  out << bytes;
  return p.string();
}

std::string ScratchDirectory::make_directory(const std::string& relative) const
{
  fs::path p = fs::path(dir) / relative;
  fs::create_directories(p);
  return p.string();
}
