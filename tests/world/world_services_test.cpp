// The world's table of services: the empty table, and the recorder in front
// of another table (the shell's table: tests/shell).
#include <gtest/gtest.h>

#include "game_states.h"
#include "game_wad.h"
#include "map.h"
#include "world_call_recorder.h"
#include "world_services.h"

namespace {

TEST(WorldServices, TheEmptyTableDoesNothingAndAnswersNone)
{
  const world_services& none = empty_world_services();
  EXPECT_EQ(none.random_sound_index(5), NONE);
  EXPECT_EQ(none.got_item_sound(), NONE);
  EXPECT_FALSE(none.step_screen_fade());
  EXPECT_FALSE(none.player_at_terminal(0));
  EXPECT_FALSE(none.chase_cam_on());
  EXPECT_FALSE(none.advance_to_pending_level());
  EXPECT_FALSE(none.game_is_played_live());
  EXPECT_EQ(none.sequence_animation_info(0x0101), nullptr);
  EXPECT_EQ(none.packed_terminal_data_size(), 0);
  // A world on its own is always in a game.
  EXPECT_EQ(none.get_game_state(), _game_in_progress);
}

// Without a network the world is one machine: its one player is the local
// one, no level comes in, every kill counts, the protocol starts and the game
// never ends by itself; a ball is in play in the game types that have one.
TEST(WorldServices, TheEmptyTablesNetworkIsOneMachineAlone)
{
  allocate_world_records();
  const world_services& none = empty_world_services();
  EXPECT_EQ(none.net_get_local_player_index(), 0);
  EXPECT_EQ(none.NetGetNumberOfPlayers(), 1);
  const entry_point entry = entry_point();
  EXPECT_FALSE(none.net_load_next_level(&entry));
  EXPECT_TRUE(none.net_game_player_killed(0, 0));
  EXPECT_EQ(none.net_get_net_time(), 0);
  EXPECT_TRUE(none.net_start_protocol());
  EXPECT_FALSE(none.net_game_over());
  const int16 kept = dynamic_world->game_information.game_type;
  for (int16 type = 0; type < 8; ++type) {
    dynamic_world->game_information.game_type = type;
    EXPECT_EQ(none.game_type_uses_ball(), type == 2 || type == 4 || type == 6) << "game type " << type;
  }
  dynamic_world->game_information.game_type = kept;
}

// A test steers the network through the recorder: the answers it sets, and
// a call it has the table behind carry out; the level asked for is kept by
// its number.
TEST(WorldServices, ARecorderSteersTheNetworksAnswersAndKeepsTheLevelAskedFor)
{
  world_call_recorder heard(empty_world_services());
  heard.answer(&world_services::net_get_net_time, 41);
  heard.answer(&world_services::net_game_player_killed, false);
  heard.answer(&world_services::NetGetNumberOfPlayers, 3);
  EXPECT_EQ(services().net_get_net_time(), 41);
  EXPECT_FALSE(services().net_game_player_killed(1, 2));
  EXPECT_EQ(services().NetGetNumberOfPlayers(), 3);
  EXPECT_EQ(services().net_get_local_player_index(), 0) << "unanswered, the table behind answers";

  static int16 level_loaded;
  level_loaded = NONE;
  heard.act(&world_services::net_load_next_level, [](const entry_point* entry) {
    level_loaded = entry->level_number;
    return true;
  });
  entry_point entry = entry_point();
  entry.level_number = 6;
  EXPECT_TRUE(services().net_load_next_level(&entry));
  EXPECT_EQ(level_loaded, 6);
  services().set_in_game_chat_receiver(true);
  services().set_in_game_chat_receiver(false);
  EXPECT_EQ(heard.numbers_of(&world_services::net_load_next_level), (std::vector<std::vector<int32>>{{6}}));
  EXPECT_EQ(heard.numbers_of(&world_services::net_game_player_killed), (std::vector<std::vector<int32>>{{1, 2}}));
  EXPECT_EQ(heard.numbers_of(&world_services::set_in_game_chat_receiver),
            (std::vector<std::vector<int32>>{{1}, {0}}));
}

// This program links the world alone: no shell fills the table.
TEST(WorldServices, WithoutTheShellTheEmptyTableIsInPlace)
{
  EXPECT_EQ(&services(), &empty_world_services());
  world_services other = empty_world_services();
  set_world_services(&other);
  EXPECT_EQ(&services(), &other);
  set_world_services(nullptr);
  EXPECT_EQ(&services(), &empty_world_services());
}

TEST(WorldServices, ARecorderKeepsCallsInOrderAndAnswersAsTold)
{
  const world_services* before = &services();
  {
    world_call_recorder heard(empty_world_services());
    EXPECT_NE(&services(), before);
    world_location3d where{{10, -20, 30}, 4};
    services().play_sound(7, &where, 3, FIXED_ONE);
    screen_message("%d penalty seconds remain", 5);
    services().script_hook_projectile_detonated(1, 2, 3, world_coord3d{4, 5, 6});
    const int16 loads[] = {8, NONE, 9};
    services().load_sounds(loads, 3);
    EXPECT_EQ(services().random_sound_index(5), NONE);
    heard.answer(&world_services::random_sound_index, 12);
    EXPECT_EQ(services().random_sound_index(5), 12);

    const std::vector<world_call>& calls = heard.calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].service, world_call_recorder::place(&world_services::play_sound));
    EXPECT_EQ(calls[0].numbers, (std::vector<int32>{7, 3, FIXED_ONE}));
    ASSERT_TRUE(calls[0].has_location);
    EXPECT_EQ(calls[0].location.point.y, -20);
    EXPECT_EQ(calls[0].location.polygon_index, 4);
    EXPECT_EQ(calls[1].text, "5 penalty seconds remain");
    EXPECT_EQ(calls[2].numbers, (std::vector<int32>{1, 2, 3}));
    EXPECT_EQ(calls[2].location.point.z, 6);
    EXPECT_EQ(calls[3].numbers, (std::vector<int32>{8, NONE, 9}));
    EXPECT_EQ(heard.numbers_of(&world_services::random_sound_index), (std::vector<std::vector<int32>>{{5}, {5}}));
    EXPECT_TRUE(heard.heard_in_order(&world_services::play_sound, &world_services::load_sounds));
    EXPECT_FALSE(heard.heard_in_order(&world_services::load_sounds, &world_services::play_sound));

    // A recorder inside another hears alone; the call goes on to what the
    // outer one calls.
    {
      world_call_recorder inner;
      services().start_world_fade(7);
      EXPECT_EQ(inner.calls().size(), 1u);
    }
    EXPECT_TRUE(heard.calls_of(&world_services::start_world_fade).empty());
  }
  EXPECT_EQ(&services(), before);
}

TEST(WorldServices, AScreenMessageIsCutToOneLine)
{
  world_call_recorder heard(empty_world_services());
  const std::string long_text(400, 'x');
  screen_message("%s", long_text.c_str());
  ASSERT_EQ(heard.calls().size(), 1u);
  EXPECT_EQ(heard.calls()[0].text, std::string(SCREEN_MESSAGE_TEXT_SIZE - 1, 'x'));
}

} // namespace
