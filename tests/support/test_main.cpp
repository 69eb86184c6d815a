// The main of every test program.
#include <gtest/gtest.h>

#include "own_programs.h"

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  ownprog::route_death_tests_through_emulator();
  return RUN_ALL_TESTS();
}
