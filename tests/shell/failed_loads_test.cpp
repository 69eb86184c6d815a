// Loads that fail: one failure shows one alert, the one that says what is
// wrong, whether a saved game or a new game's level does not load; and a
// saved game that does not load in the middle of a game leaves that game as
// it was, to go on once the pause menu is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>

#include "../world/game_fixture.h"
#include "FileHandler.h"
#include "csmisc.h"
#include "fake_machine_clock.h"
#include "films.h"
#include "game_flow.h"
#include "gp2x_buttons.h"
#include "held_buttons.h"
#include "input_source.h"
#include "input_task.h"
#include "interface.h"
#include "main_loop.h"
#include "wad.h"
#include "world_hash.h"

namespace {

uint32 clock_now = 0;
// Every reading moves the clock on, so that the menus' waits end.
uint32 test_clock() { return clock_now += 10; }
uint32 clock_reading() { return clock_now; }

const char CORRUPTED[] = "has been corrupted";
const char READ_ERROR[] = "error occurred while attempting to read from your map or saved game file";

size_t occurrences(const std::string& text, const std::string& part)
{
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++n;
  return n;
}

class FailedLoads : public GameFixture {
protected:
  void SetUp() override
  {
    GameFixture::SetUp();
    kept_dirs = {local_data_dir, saved_games_dir, recordings_dir};
    local_data_dir = FileSpecifier(dir.path());
    saved_games_dir = FileSpecifier(dir.file("Saved Games"));
    recordings_dir = FileSpecifier(dir.file("Recordings"));
    ASSERT_TRUE(saved_games_dir.create_directory());
    ASSERT_TRUE(recordings_dir.create_directory());
    kept_search_path = data_search_path;
    // A saved game finds its map on the search path.
    data_search_path = {FileSpecifier(dir.path())};
    clock_now = 1000;
    install_function_clock(test_clock);
    // The game flow's own requests, not the world tests' keeper of them.
    take_game_flow_requests(false);
    game_state = game_state_data();
    game_state.state = _display_main_menu;
    script.set_path(heldfx::HANDHELD_PATH);
    set_input_source(&script);
    allocate_recording_queues();
  }
  void TearDown() override
  {
    if (film_is_recording())
      finish_film();
    if (get_keyboard_controller_status())
      set_keyboard_controller_status(false);
    set_input_source(nullptr);
    take_game_flow_requests(true);
    install_function_clock(nullptr);
    data_search_path = kept_search_path;
    local_data_dir = kept_dirs[0];
    saved_games_dir = kept_dirs[1];
    recordings_dir = kept_dirs[2];
    GameFixture::TearDown();
  }

  // A map with its checksum, so that its saved games find it.
  void choose_map_with_checksum(const std::vector<level_records>& levels)
  {
    const std::string path = write_map(levels);
    FileSpecifier map(path);
    FileStream stream;
    ASSERT_TRUE(map.open_file_for_update(stream));
    ASSERT_TRUE(store_wad_checksum(stream));
    ASSERT_TRUE(stream.close());
    choose_map(path);
  }

  // A game begun as the main menu begins one: recorded, in progress.
  void begin_recorded_game()
  {
    choose_map_with_checksum({exit_room("Start", 0)});
    ASSERT_TRUE(begin_game(_single_player, false));
    ASSERT_EQ(get_game_state(), _game_in_progress);
    ASSERT_TRUE(film_is_recording());
  }

  std::string slot(const char* name) const
  {
    FileSpecifier file = saved_games_dir;
    file.append_part(name);
    return file.get_path_string();
  }

  // Saves the running game into the slot, then in a copy of it damages what
  // the level loader checks: the first trigger of weapon 0 in state 32, which
  // no trigger has.
  void save_good_and_damaged(const char* good, const char* damaged)
  {
    FileSpecifier file(slot(good));
    ASSERT_TRUE(write_saved_game(file));
    std::vector<uint8> bytes = wadfx::read_file(file.get_path());
    const char code[] = "weap";
    auto at = std::search(bytes.begin(), bytes.end(), code, code + 4);
    ASSERT_NE(at, bytes.end());
    // The entry's header (tag, next, length, offset), then its data.
    const size_t data = size_t(at - bytes.begin()) + 16;
    bytes.at(data + 10) = 0;
    bytes.at(data + 11) = 32;
    wadfx::write_file(slot(damaged), bytes);
  }

  std::vector<FileSpecifier> kept_dirs;
  std::vector<FileSpecifier> kept_search_path;
  heldfx::HeldButtons script{clock_reading};
};

TEST_F(FailedLoads, OneFailureShowsOneAlertThatSaysWhatIsWrong)
{
  begin_recorded_game();
  save_good_and_damaged("Save 1", "Save 2");
  wadfx::write_file(slot("Save 3"), {1, 2, 3}); // no saved game at all
  finish_game(true);
  ASSERT_EQ(get_game_state(), _display_main_menu);

  // A damaged level, in a new game.
  level_records broken = exit_room("Broken", 0);
  broken.lines.at(0).endpoint_indexes[0] = 900;
  const std::string broken_map = write_map({broken}, "Broken map");

  const struct {
    const char* what;
    std::function<bool()> load;
    const char* alert;
  } rows[] = {
      {"a saved game of a damaged level",
       [this] {
         FileSpecifier file(slot("Save 2"));
         return load_saved_game(file);
       },
       CORRUPTED},
      {"a file that is no saved game",
       [this] {
         FileSpecifier file(slot("Save 3"));
         return load_saved_game(file);
       },
       READ_ERROR},
      {"a new game on a damaged level",
       [&broken_map] {
         choose_map(broken_map);
         return begin_game(_single_player, false);
       },
       CORRUPTED},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const uint32 before = alerts_shown();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(row.load());
    const std::string alerts = testing::internal::GetCapturedStderr();
    EXPECT_EQ(alerts_shown() - before, 1u) << alerts;
    EXPECT_EQ(occurrences(alerts, "INFO: "), 1u) << alerts;
    EXPECT_NE(alerts.find(row.alert), std::string::npos) << alerts;
    EXPECT_FALSE(game_error_pending());
    EXPECT_EQ(get_game_state(), _display_main_menu);
  }
}

// The pause menu's Load Game on a damaged slot: its alert, the list again,
// A leaves it, START the pause menu; the game goes on from where it was,
// still recorded.
TEST_F(FailedLoads, ADamagedSlotLoadedInAGameLeavesTheGameAsItWas)
{
  begin_recorded_game();
  dynamic_world->tick_count = 40;
  save_good_and_damaged("Save 2", "Save 1");
  dynamic_world->tick_count = 300;
  const std::vector<world_hash_part> before = world_state_hash_parts();
  const std::string map_before = current_map_file().get_path_string();

  script.clear();
  script.hold(GP2X_START, 200)
      .pause(600)
      .taps({GP2X_DOWN, GP2X_X})
      .pause(1100)
      .tap(GP2X_X) // slot 1: the damaged one
      .pause(1100)
      .tap(GP2X_A)
      .pause(600)
      .tap(GP2X_START);
  SDL_Event button = SDL_Event();
  button.type = SDL_JOYBUTTONDOWN;
  testing::internal::CaptureStderr();
  handle_state_input(button);
  const std::string alerts = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(script.ran_out);

  EXPECT_EQ(occurrences(alerts, "INFO: "), 1u) << alerts;
  EXPECT_NE(alerts.find(CORRUPTED), std::string::npos) << alerts;
  EXPECT_EQ(get_game_state(), _game_in_progress);
  EXPECT_TRUE(get_keyboard_controller_status()) << "the game resumed";
  EXPECT_EQ(dynamic_world->tick_count, 300);
  EXPECT_EQ(differing_world_hash_parts(before, world_state_hash_parts()), "");
  EXPECT_EQ(current_map_file().get_path_string(), map_before);
  EXPECT_TRUE(film_is_recording());
  EXPECT_FALSE(game_error_pending());
}

// The pause menu's Load Game of a good slot replaces the game in progress:
// that game's film ends whole with what was played, a replay stops, and the
// saved game goes on unrecorded.
TEST_F(FailedLoads, ASavedGameLoadedInAGameEndsThatGamesFilm)
{
  const struct {
    const char* what;
    bool replay;
  } rows[] = {{"a recorded game", false}, {"a replay", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    begin_recorded_game();
    FileSpecifier good(slot("Save 1"));
    ASSERT_TRUE(write_saved_game(good));
    if (row.replay) {
      finish_game(true);
      ASSERT_TRUE(begin_game(_replay, false));
      ASSERT_TRUE(film_is_replaying());
    }
    set_keyboard_controller_status(false); // as the pause menu leaves it

    EXPECT_TRUE(load_saved_game(good));
    EXPECT_EQ(get_game_state(), _game_in_progress);
    EXPECT_EQ(get_game_user(), _single_player);
    EXPECT_FALSE(film_is_valid()) << "the loaded game is recorded or fed by the film";
    const std::vector<uint8> film = wadfx::read_file(dir.file("Corvane Recording"));
    ASSERT_GE(film.size(), 352u);
    EXPECT_EQ(uint32(film[0]) << 24 | uint32(film[1]) << 16 | uint32(film[2]) << 8 | film[3], film.size())
        << "the film's length is its own";
    finish_game(true);
  }
}

} // namespace
