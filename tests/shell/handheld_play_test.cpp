// The program played through the handheld's buttons alone, start-up to exit,
// in a child process with the dummy drivers: no key is pressed and no event
// pushed. The buttons are held as a person holds them and reach the program
// through the register window (on the handheld's build the program's own
// window reads them from the memory the test writes). The main menu begins a
// game; the pause menu saves it into a slot and then opens a damaged slot,
// whose alert the buttons dismiss; the game is ended and Exit ends the program.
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

#include "FileHandler.h"
#include "Logging.h"
#include "fake_machine_clock.h"
#include "fork_fixtures.h"
#include "gp2x_buttons.h"
#include "held_buttons.h"
#include "interface.h"
#include "main_loop.h"
#include "map.h"
#include "scenario_writer.h"
#include "sdl_dialogs.h"
#include "shell.h"
#include "standin_records.h"
#include "program_child.h"

namespace {

// ---- The child ----

uint32 clock_ms = 0;
uint32 moving_clock() { return clock_ms += 1; }
uint32 clock_now() { return clock_ms; }

// Long enough for every menu and list to open; the script never runs out
// while the program is still on its way.
const uint32 SETTLE_MS = 1500, STEP_MS = 400, WAIT_MS = 60000;

std::set<int16> states_seen;
void note_state(int16, int16 new_state) { states_seen.insert(new_state); }

bool dialog_seen = false;
int dialogs_forced = 0;
long dialog_passes = 0;

[[noreturn]] void play_by_buttons(const std::string& report_path, const std::string& saved_path)
{
  heldfx::HeldButtons held(clock_now);
  held.set_path(heldfx::HANDHELD_PATH);
  held.pause(WAIT_MS);
  set_input_source(&held);
  install_function_clock(moving_clock);
  set_game_state_observer(note_state);
  take_game_flow_requests(false);
  // Dialogs are left to the buttons; one that outlives every script is
  // closed, and the report says so.
  set_dialog_pass_hook([](dialog& d) {
    dialog_seen = true;
    if (++dialog_passes > 2000000) {
      ++dialogs_forced;
      d.close_with(0);
    }
  });
  initialize_application();

  int step = 0;
  int32 tick_saved = -1;
  int32 ticks_played = 0;
  bool damaged_load_survived = false;
  long passes = 0;
  while (get_game_state() != _quitting && ++passes < 5000000) {
    const int16 state = get_game_state();
    const bool playing = state == _game_in_progress && dynamic_world;
    if (playing)
      ticks_played = dynamic_world->tick_count;
    if (step == 0 && state == _display_main_menu) {
      // The first entry, "begin a new game", is the highlighted one.
      held.clear();
      held.tap(GP2X_X).pause(WAIT_MS);
      step = 1;
    } else if (step == 1 && playing && dynamic_world->tick_count >= 30) {
      // START for the pause menu, X on "Save Game", X on the first slot.
      held.clear();
      held.tap(GP2X_START).pause(SETTLE_MS).tap(GP2X_X).pause(SETTLE_MS).tap(GP2X_X).pause(WAIT_MS);
      step = 2;
    } else if (step == 2 && playing && path_exists(saved_path)) {
      tick_saved = dynamic_world->tick_count;
      step = 3;
    } else if (step == 3 && playing && dynamic_world->tick_count >= tick_saved + 30) {
      // "Load Game", down to the damaged second slot, X; X on the alert's
      // button; A leaves the list; down to "Quit Game", X.
      held.clear();
      held.tap(GP2X_START).pause(SETTLE_MS).tap(GP2X_DOWN).pause(STEP_MS).tap(GP2X_X).pause(SETTLE_MS);
      held.tap(GP2X_DOWN).pause(STEP_MS).tap(GP2X_X).pause(SETTLE_MS).tap(GP2X_X).pause(SETTLE_MS);
      held.tap(GP2X_A).pause(SETTLE_MS).tap(GP2X_DOWN).pause(STEP_MS).tap(GP2X_DOWN).pause(STEP_MS);
      held.tap(GP2X_X).pause(WAIT_MS);
      step = 4;
    } else if (step == 4 && state == _display_main_menu) {
      // Down to the last entry, "Exit".
      damaged_load_survived = ticks_played > tick_saved;
      held.clear();
      held.taps({GP2X_DOWN, GP2X_DOWN, GP2X_DOWN}).pause(STEP_MS).tap(GP2X_X).pause(WAIT_MS);
      step = 5;
    }
    main_loop_pass();
  }

  std::ofstream report(report_path);
  report << "step " << step << "\n";
  report << "saved_at " << tick_saved << "\n";
  report << "played " << ticks_played << "\n";
  report << "went_on " << damaged_load_survived << "\n";
  report << "dialog " << dialog_seen << "\n";
  report << "forced " << dialogs_forced << "\n";
  report << "ran_out " << held.ran_out << "\n";
  report << "states";
  for (int16 s : states_seen)
    report << " " << s;
  report << "\n";
  report.close();
  std::exit(0);
}

// ---- The parent ----

std::map<std::string, std::string> read_report(const std::string& path)
{
  std::map<std::string, std::string> values;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    if (space != std::string::npos)
      values[line.substr(0, space)] = line.substr(space + 1);
  }
  return values;
}

TEST(HandheldPlay, MenusAGameASaveAnAlertAndExitByTheButtonsAlone)
{
  ScratchFolder dir;
  std::string error;
  const std::string data = dir.file("data");
  ASSERT_TRUE(scenario::write_sample_scenario(data, error)) << error;
  // The second slot holds no saved game: opening it gives an alert.
  ASSERT_EQ(0, system(("mkdir -p '" + data + "/Saved Games'").c_str()));
  const std::string damaged = data + "/Saved Games/Save 2";
  {
    std::ofstream out(damaged, std::ios::binary);
    out << "no saved game at all";
  }
  const bytes damaged_bytes = read_bytes(damaged);
  const std::string saved = data + "/Saved Games/Save 1";
  const std::string report = dir.file("report.txt");

  const pid_t child =
      start_program_child(dir.path(), [&report] { play_by_buttons(report, "data/Saved Games/Save 1"); });
  ASSERT_NE(-1, child);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(0, WEXITSTATUS(status));

  std::map<std::string, std::string> seen = read_report(report);
  const bytes child_err = read_bytes(dir.file("stderr.txt"));
  const bytes log = read_bytes(dir.file("Corvane Log.txt"));
  SCOPED_TRACE("its errors:\n" + std::string(child_err.begin(), child_err.end()) + "\nits log:\n" +
               std::string(log.begin(), log.end()));
  EXPECT_EQ("5", seen["step"]) << "every step of the script was reached, the main menu after the game the last";
  EXPECT_NE("-1", seen["saved_at"]);
  EXPECT_EQ("1", seen["went_on"]) << "the game went on after the damaged slot";
  EXPECT_EQ("1", seen["dialog"]) << "the alert for the damaged slot";
  EXPECT_EQ("0", seen["forced"]) << "the buttons closed it";
  EXPECT_EQ("0", seen["ran_out"]) << "no screen needed more than the script";
  std::istringstream states(seen["states"]);
  std::set<int> state_set;
  for (int s; states >> s;)
    state_set.insert(s);
  EXPECT_EQ(1u, state_set.count(_game_in_progress));
  EXPECT_EQ(1u, state_set.count(_quitting));

  // The slot saved into holds a saved game; the damaged one is as it was.
  const bytes written = read_bytes(saved);
  EXPECT_GT(written.size(), damaged_bytes.size());
  EXPECT_EQ(damaged_bytes, read_bytes(damaged));
}

} // namespace
