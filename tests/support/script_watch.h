// A level script that tells what the world asks of the script: its load
// procedure shows one screen message at each level entry, its init procedure
// another (init does not run when a saved game is resumed), and every event
// trap has a procedure, so that a raised event arms its trap.
#ifndef CORVANE_TEST_SCRIPT_WATCH_H
#define CORVANE_TEST_SCRIPT_WATCH_H

#include <vector>

#include <string>

#include "cstypes.h"
#include "fork_fixtures.h"
#include "world_call_recorder.h"

// Fills the script's name tables and loads the script in place of any other.
void load_script_watch();
// A map's text resources that load the script at every level start: its
// level-script document (128), whose default script loads it (from 129),
// with the map's other level scripts inside.
std::vector<fixture_resource> script_watch_resources(const std::string& more_level_scripts = "");
// The script loaded while it lives, none afterwards.
struct script_watch_loaded {
  script_watch_loaded();
  ~script_watch_loaded();
  script_watch_loaded(const script_watch_loaded&) = delete;
  script_watch_loaded& operator=(const script_watch_loaded&) = delete;
};
// The message of the load procedure: heard once at each level entry.
bool is_level_entry(const world_call& call);
// For each level entry heard, in order, whether it resumed a saved game
// (1: its init procedure did not run) or not (0).
std::vector<int32> level_entries_heard(const world_call_recorder& heard);
// The value of the event that armed the trap since the last take, none when
// it is not armed; the trap is disarmed.
std::vector<int32> take_script_event(int16 trap);

#endif
