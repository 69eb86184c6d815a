// The whole game, start-up to exit, in a child process with the dummy
// drivers, in a fresh working directory holding the sample scenario with the
// exit pair as its map: the main menu appears, a new game records a film and
// runs through both levels to the epilogue, the main menu returns, the film
// replays to the same world at the same ticks, and Exit ends with status 0.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#include "films.h"
#include "films_support.h"
#include "fork_fixtures.h"
#include "Logging.h"
#include "input_source.h"
#include "interface.h"
#include "main_loop.h"
#include "map.h"
#include "sample_levels.h"
#include "scenario_writer.h"
#include "shell.h"
#include "sdl_dialogs.h"
#include "fake_machine_clock.h"
#include "standin_records.h"
#include "world_call_recorder.h"
#include "world_hash.h"
#include "program_child.h"

namespace {

// ---- The child: the program's own main, watched ----

typedef std::map<std::pair<int16, int32>, uint64> hashes_by_tick; // (level, tick) -> world

struct watched_run {
  int menus_shown = 0;
  std::set<int16> states_seen[4]; // by the menus shown before
  hashes_by_tick hashes[4];       // by the menus shown before: the game, then its replay
  bool film_recorded = false;
} watched;

uint32 clock_ms = 0;
uint32 moving_clock() { return clock_ms += 1; }

void note_state(int16, int16 new_state)
{
  if (new_state == _display_main_menu && watched.menus_shown < 3)
    ++watched.menus_shown;
  watched.states_seen[watched.menus_shown].insert(new_state);
}

void note_world_tick(const world_call& call)
{
  if (!world_call_recorder::is(call, &world_services::script_hook_world_tick) || !dynamic_world)
    return;
  // Only the ticks are wanted: what else was heard goes.
  world_call_recorder::listening()->clear();
  if (film_is_recording())
    watched.film_recorded = true;
  // A replay lets the viewer see every team (game option 0x40): that bit
  // aside, the world is the game's.
  const int16 options = dynamic_world->game_information.game_options;
  dynamic_world->game_information.game_options = int16(options & ~0x40);
  watched.hashes[watched.menus_shown][{dynamic_world->current_level_number, dynamic_world->tick_count}] =
      world_state_hash();
  dynamic_world->game_information.game_options = options;
}

void push_key(SDLKey key)
{
  SDL_Event event = SDL_Event();
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = key;
  SDL_PushEvent(&event);
}

// Writes what it saw to the report file, then ends as the program does.
[[noreturn]] void play_whole_game(const std::string& report_path)
{
  ScriptedInputSource nothing_held;
  set_input_source(&nothing_held);
  install_function_clock(moving_clock);
  set_game_state_observer(note_state);
  world_call_recorder heard;
  heard.set_probe(note_world_tick);
  take_game_flow_requests(false); // the world's requests go to the real game flow

  // The sample maps' warning alert (and any other dialog) is accepted at once.
  set_dialog_pass_hook([](dialog& d) { d.close_with(0); });
  initialize_application();
  // The menu's own keys: N begins a game; the film is replayed by the
  // menu's replay item; Q quits.
  int acted_on = 0;
  long passes = 0;
  while (get_game_state() != _quitting && ++passes < 5000000) {
    if (get_game_state() == _display_main_menu && acted_on < watched.menus_shown) {
      acted_on = watched.menus_shown;
      if (acted_on == 1)
        push_key(SDLK_n);
      else if (acted_on == 2)
        do_menu_item(MAIN_MENU, 6, false);
      else
        push_key(SDLK_q);
    }
    main_loop_pass();
  }

  std::ofstream report(report_path);
  report << "menus " << watched.menus_shown << "\n";
  report << "recorded " << watched.film_recorded << "\n";
  for (int run = 1; run <= 2; ++run) {
    report << "run " << run << " states";
    for (int16 state : watched.states_seen[run])
      report << " " << state;
    report << "\n";
    for (const auto& entry : watched.hashes[run])
      report << "hash " << run << " " << entry.first.first << " " << entry.first.second << " " << entry.second
             << "\n";
  }
  report.close();
  std::exit(0);
}

// ---- The parent ----

struct report_data {
  int menus = 0;
  bool recorded = false;
  std::set<int> states[3];
  hashes_by_tick hashes[3];
};

report_data read_report(const std::string& path)
{
  report_data data;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "menus") {
      words >> data.menus;
    } else if (kind == "recorded") {
      words >> data.recorded;
    } else if (kind == "run") {
      int run = 0;
      std::string label;
      words >> run >> label;
      int state = 0;
      while (run >= 1 && run <= 2 && words >> state)
        data.states[run].insert(state);
    } else if (kind == "hash") {
      int run = 0, level = 0;
      long tick = 0;
      uint64 hash = 0;
      words >> run >> level >> tick >> hash;
      if (run >= 1 && run <= 2)
        data.hashes[run][{int16(level), int32(tick)}] = hash;
    }
  }
  return data;
}

TEST(WholeGame, StartsPlaysBothLevelsToTheEpilogueReplaysItsFilmAndExits)
{
  ScratchFolder dir;
  std::string error;
  const std::string data = dir.file("data");
  ASSERT_TRUE(scenario::write_sample_scenario(data, error)) << error;
  ASSERT_TRUE(scenario::write_levels(data + "/Map", scenario::exit_pair_levels(), error)) << error;
  // The sample map's pictures are not the exit pair's.
  ASSERT_EQ(0, unlink((data + "/Map.resources").c_str()));
  const std::string report = dir.file("report.txt");

  const pid_t child = start_program_child(dir.path(), [&report] { play_whole_game(report); });
  ASSERT_NE(-1, child);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(0, WEXITSTATUS(status)) << "Exit ends the program with status 0";

  // Start-up made its folders and wrote the preferences.
  for (const char* made : {"data/Saved Games", "data/Recordings", "data/ZML", "data/Themes", "data/Corvane Preferences"})
    EXPECT_TRUE(path_exists(dir.file(made))) << made;

  const report_data seen = read_report(report);
  const bytes child_out = read_bytes(dir.file("stdout.txt")), child_err = read_bytes(dir.file("stderr.txt"));
  SCOPED_TRACE("the program's output:\n" + std::string(child_out.begin(), child_out.end()) + "\nits errors:\n" +
               std::string(child_err.begin(), child_err.end()));
  EXPECT_EQ(3, seen.menus) << "the menu at start, after the game, after the replay";
  EXPECT_TRUE(seen.recorded) << "the game was recorded";
  EXPECT_EQ(1u, seen.states[1].count(_game_in_progress));
  EXPECT_EQ(1u, seen.states[1].count(_change_level)) << "level 0's exit leads to level 1";
  EXPECT_EQ(1u, seen.states[1].count(_showing_epilogue)) << "level 1's exit ends the game";
  EXPECT_EQ(1u, seen.states[2].count(_game_in_progress)) << "the film replays";

  // The replay's world at every tick the game had.
  const hashes_by_tick& game = seen.hashes[1];
  const hashes_by_tick& replay = seen.hashes[2];
  ASSERT_FALSE(game.empty());
  std::set<int16> levels;
  size_t compared = 0;
  for (const auto& entry : game) {
    levels.insert(entry.first.first);
    auto found = replay.find(entry.first);
    if (found == replay.end())
      continue;
    ++compared;
    EXPECT_EQ(entry.second, found->second) << "level " << entry.first.first << " tick " << entry.first.second;
  }
  EXPECT_EQ(game.size(), compared) << "the replay reached every tick of the game";
  EXPECT_EQ((std::set<int16>{0, 1}), levels);

  // The log was written out before the end.
  const bytes log = read_bytes(dir.file("Corvane Log.txt"));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ('\n', char(log.back()));
}

} // namespace
