// Writes the sample scenario's map files and physics file into a directory:
//   build_scenario DIRECTORY
#include <cstdio>
#include <string>

#include "scenario_writer.h"

int main(int argc, char** argv)
{
  if (argc != 2 || std::string(argv[1]).empty() || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: build_scenario DIRECTORY\n");
    return 2;
  }
  std::string error;
  if (!scenario::write_sample_scenario(argv[1], error)) {
    std::fprintf(stderr, "build_scenario: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
