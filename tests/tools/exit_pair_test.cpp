// The exit pair the scenario builder writes for games that run from start to
// end on their own: a single-player game on its level 0 changes to level 1
// and then ends with the epilogue, without a single key, and neither level
// has a picture for a chapter screen to wait on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../world/game_fixture.h"
#include "map_file_reader.h"
#include "sample_levels.h"
#include "scenario_writer.h"
#include "world_call_recorder.h"

using namespace scenario;

namespace {

class ExitPair : public GameFixture {
protected:
  // Ticks of a player standing still until the world asks the game flow for
  // another state; that state, or 0 when none came.
  static int32 tick_until_state_request(const world_call_recorder& heard, int limit)
  {
    for (int t = 0; t < limit; ++t) {
      tick_players(1);
      const std::vector<std::vector<int32>> requests = heard.numbers_of(&world_services::request_game_state);
      if (!requests.empty())
        return requests.back().at(0);
    }
    return 0;
  }
};

TEST_F(ExitPair, TheGameRunsThroughBothLevelsToTheEpilogue)
{
  std::string error;
  ASSERT_TRUE(write_sample_scenario(dir.path(), error)) << error;
  choose_map(dir.file(SAMPLE_EXIT_PAIR_FILE_NAME));
  ASSERT_TRUE(start_single_game(0));
  EXPECT_EQ("Threshold", std::string(static_world->level_name));

  ASSERT_EQ(_change_level, tick_until_state_request(heard, 60));
  EXPECT_EQ((std::vector<std::vector<int32>>{{1}}), heard.numbers_of(&world_services::set_change_level_destination));

  set_pending_game_state(_game_in_progress, true);
  const entry_point next = entry_for(1);
  ASSERT_TRUE(change_level(&next, false));
  EXPECT_EQ("Last Step", std::string(static_world->level_name));
  heard.clear();
  EXPECT_EQ(_showing_epilogue, tick_until_state_request(heard, 60));
  EXPECT_TRUE(heard.calls_of(&world_services::set_change_level_destination).empty());
}

TEST_F(ExitPair, NeitherLevelHoldsAPicture)
{
  std::string error;
  ASSERT_TRUE(write_sample_scenario(dir.path(), error)) << error;
  const mapread::map_file file = mapread::parse(mapread::read_file(dir.file(SAMPLE_EXIT_PAIR_FILE_NAME)), error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_EQ(2u, file.levels.size());
  for (const mapread::level_entry& level : file.levels) {
    EXPECT_EQ(nullptr, level.find("pict"));
    EXPECT_EQ(nullptr, level.find("clut"));
  }
  // Both are offered to a single player.
  const std::vector<level> levels = exit_pair_levels();
  for (const level& l : levels)
    EXPECT_NE(0u, l.entry_point_flags & ENTRY_SOLO) << l.name;
}

} // namespace
