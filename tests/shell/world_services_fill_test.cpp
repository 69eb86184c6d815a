// The table of the world's services that the shell puts in place.
#include <gtest/gtest.h>

#include "network.h"
#include "network_games.h"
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

// The world reaches the network through the shell's table: each entry is the
// network's own function, or calls it (none is left on the empty table's
// answer).
TEST(WorldServices, TheShellsTableCallsTheNetworksFunctions)
{
  const world_services& table = presentation_world_services();
  EXPECT_NE(table.net_load_next_level, empty_world_services().net_load_next_level);
  EXPECT_EQ(table.net_game_player_killed, &net_game_player_killed);
  EXPECT_EQ(table.net_get_net_time, &net_get_net_time);
  // Outside the network the topology's and the protocol's entries answer as
  // one machine alone.
  ASSERT_FALSE(net_is_entered());
  EXPECT_EQ(table.net_get_local_player_index(), 0);
  EXPECT_EQ(table.NetGetNumberOfPlayers(), 1);
  EXPECT_TRUE(table.net_start_protocol());
  EXPECT_EQ(table.net_process_messages_in_game, &net_process_messages_in_game);
  EXPECT_EQ(table.prepare_net_game_level, &prepare_net_game_level);
  EXPECT_EQ(table.score_net_game_tick, &score_net_game_tick);
  EXPECT_EQ(table.net_game_over, &net_game_over);
  EXPECT_EQ(table.game_type_uses_ball, &game_type_uses_ball);
  EXPECT_NE(table.set_in_game_chat_receiver, empty_world_services().set_in_game_chat_receiver);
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
