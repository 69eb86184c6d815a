// What the scripted-game programs read from their command lines: bounded
// numbers, and texts from a file or standard input.
#ifndef CORVANE_TRACE_COMMAND_LINE_H
#define CORVANE_TRACE_COMMAND_LINE_H

#include <string>

namespace trace {

// A whole decimal number from low to high; false for anything else.
bool read_number(const char* text, long low, long high, long& value);

// The whole of the named file, or of standard input for "-"; false when it
// cannot be read.
bool read_text(const std::string& name, std::string& text);

} // namespace trace

#endif
