// Whom the viewer may watch in a replayed film: a replay lets the view move
// to a player of any team, where the game it was recorded from kept the view
// on the local player's own team.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../world/game_fixture.h"
#include "FileHandler.h"
#include "films.h"
#include "game_flow.h"
#include "input_task.h"
#include "interface.h"
#include "player.h"
#include "wad.h"

namespace {

const int16 VIEW_EVERY_TEAM = 0x40;

class FilmViewing : public GameFixture {
protected:
  void SetUp() override
  {
    GameFixture::SetUp();
    kept_dirs = {local_data_dir, recordings_dir};
    local_data_dir = FileSpecifier(dir.path());
    recordings_dir = FileSpecifier(dir.file("Recordings"));
    ASSERT_TRUE(recordings_dir.create_directory());
    // A film finds its map on the search path.
    kept_search_path = data_search_path;
    data_search_path = {FileSpecifier(dir.path())};
    take_game_flow_requests(false);
    game_state = game_state_data();
    game_state.state = _display_main_menu;
    allocate_recording_queues();

    // One room with a start for team 0 and one for team 1, its checksum
    // stored so that the film finds it.
    level_records room = exit_room("Arena", 0);
    room.polygons[0].type = 0;
    room.objects.push_back(player_start(1, 0, 300, 300));
    path = write_map({room});
    FileSpecifier map(path);
    FileStream stream;
    ASSERT_TRUE(map.open_file_for_update(stream));
    ASSERT_TRUE(store_wad_checksum(stream));
    ASSERT_TRUE(stream.close());
    choose_map(path);

    starts[0] = start_for(0, 0, 0, "Red");
    starts[1] = start_for(1, 1, 1, "Blue");
    setup = setup_with_seed(9);
  }
  void TearDown() override
  {
    if (film_is_recording())
      finish_film();
    if (get_keyboard_controller_status())
      set_keyboard_controller_status(false);
    take_game_flow_requests(true);
    data_search_path = kept_search_path;
    local_data_dir = kept_dirs[0];
    recordings_dir = kept_dirs[1];
    GameFixture::TearDown();
  }

  std::vector<FileSpecifier> kept_dirs;
  std::vector<FileSpecifier> kept_search_path;
  std::string path;
  player_start_data starts[MAXIMUM_NUMBER_OF_PLAYERS] = {};
  game_setup_data setup = game_setup_data();
};

TEST_F(FilmViewing, AReplayLetsTheViewMoveToAPlayerOfAnotherTeam)
{
  // The game itself: player 0 of team 0 watches only its own team.
  const entry_point entry = entry_for(0);
  ASSERT_TRUE(new_game(2, false, &setup, starts, &entry));
  ASSERT_EQ(2, dynamic_world->player_count);
  EXPECT_EQ(0x10, dynamic_world->game_information.game_options);
  ASSERT_EQ(0, current_player_index);
  cycle_viewed_player();
  EXPECT_EQ(0, current_player_index) << "player 1 is of another team";

  // Its film, replayed: the same start with every team on view.
  set_recording_header_data(2, 0, map_file_checksum(), 0, starts, &setup);
  ASSERT_TRUE(start_recording());
  finish_film();
  forget_games();
  choose_map(path);
  ASSERT_TRUE(begin_game(_replay, false));
  ASSERT_TRUE(film_is_replaying());
  ASSERT_EQ(2, dynamic_world->player_count);
  EXPECT_EQ(0x10 | VIEW_EVERY_TEAM, dynamic_world->game_information.game_options);
  ASSERT_EQ(0, current_player_index);
  cycle_viewed_player();
  EXPECT_EQ(1, current_player_index);
  cycle_viewed_player();
  EXPECT_EQ(0, current_player_index) << "and round again";
  finish_game(true);
  EXPECT_FALSE(film_is_replaying());
}

} // namespace
