// The counts on the command lines of the programs whose instructions the
// bench scripts count.
#ifndef CORVANE_BENCH_RUN_ARGUMENTS_H
#define CORVANE_BENCH_RUN_ARGUMENTS_H

#include <cstdlib>

// A whole decimal number from low to high.
inline bool read_count(const char* text, long low, long high, long& value)
{
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return *text && end && !*end && value >= low && value <= high;
}

#endif
