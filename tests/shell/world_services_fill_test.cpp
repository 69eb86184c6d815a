// The table of the world's services that the shell puts in place.
#include <gtest/gtest.h>

#include "world_services.h"
#include "world_services_fill.h"

namespace {

TEST(WorldServices, TheShellsTableIsInPlaceAndNullPutsTheEmptyOneBack)
{
  EXPECT_EQ(&services(), &presentation_world_services());
  set_world_services(nullptr);
  EXPECT_EQ(&services(), &empty_world_services());
  install_presentation_world_services();
  EXPECT_EQ(&services(), &presentation_world_services());
}

} // namespace
