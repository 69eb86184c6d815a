// The table of the world's services that the shell puts in place.
#include <gtest/gtest.h>

#include "preference_records.h"
#include "screen.h"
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

// The level script's interface instructions ask the screen for these.
TEST(WorldServices, TheViewSizeIsTheScreenModesAndItsSizeWithoutTheHUDTheScreensOwn)
{
  const world_services& table = presentation_world_services();
  const int16 kept = current_screen_mode()->size;
  current_screen_mode()->size = 1;
  EXPECT_EQ(table.view_size(), 1);
  EXPECT_EQ(table.view_size_without_hud(1), GetSizeWithoutHUD(1));
  EXPECT_EQ(table.view_size_without_hud(3), 3);
  current_screen_mode()->size = kept;
}

} // namespace
