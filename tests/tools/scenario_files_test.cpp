#include <gtest/gtest.h>

#include "scenario_writer.h"

TEST(ScenarioFiles, Placeholder) { SUCCEED(); }
