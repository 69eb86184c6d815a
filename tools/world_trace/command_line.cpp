/*
 * Reads numbers and whole texts for the command line, answering false on failure and leaving the
 * message to the caller.
 */
#include "command_line.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace trace {

bool read_number(const char* text, long low, long high, long& value)
{
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  // strtol gives 0 for an empty text and stops at the first character that is no digit, so both
  // cases are tested: "12x" leaves end at "x".
  if (!*text || !end || *end || n < low || n > high)
    return false;
  value = n;
  return true;
}

bool read_text(const std::string& name, std::string& text)
{
  if (name == "-") {
    std::ostringstream all;
    all << std::cin.rdbuf();
    text = all.str();
    return !std::cin.bad();
  }
  std::ifstream in(name, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  // An empty file sets a failure on the string stream, not on in, and so counts as read.
  return !in.bad();
}

} // namespace trace
