// Writes the sample scenario into a directory: its map files, the physics
// file and the shapes, sounds, images and fonts files start-up opens:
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
