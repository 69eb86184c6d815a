// A trace: the world state hash of a scripted game after every tick.
//
// One line per state, in order: the state after the new game (tick 0), then
// after each real tick.  A game saved and resumed after tick K gives a
// second line for K, marked "restored", with the resumed world's hash.
// Predicted ticks run ahead after tick K give one line each for the world
// with them applied, marked "+P" for P predicted ticks on top of tick K's
// real state; the real ticks that follow, while the local player is still
// ahead, carry the predictions still applied in the same way.
//
//   0 83f1c0ad2e77b941
//   1 5a0e9d3c0b1f2e44
//   1 5a0e9d3c0b1f2e44 restored
//   1 0c9e1d7a44b2f310 +1
//   2 61d2f0a9c8e7b5a3
//
// With events, what the world told during a tick (trace_events.h) follows
// that tick's line, one line each:
//
//   57 0c9e1d7a44b2f310
//   57 - monster 3 (type 8) killed by player 0
//
// A game that the world finished (its level left through an exit, the game
// won or over) ends the trace at the tick that finished it,
// with the players' states as its last events, however long the script.
#ifndef CORVANE_TRACE_RUN_H
#define CORVANE_TRACE_RUN_H

#include <string>
#include <vector>

#include "cstypes.h"
#include "trace_game.h"
#include "trace_script.h"

namespace trace {

struct trace_options {
  game_start start;
  // Ticks to run; -1: as long as the script.
  long ticks = -1;
  // After this many real ticks the game is saved at save_path and resumed
  // from it; -1: never.
  long save_at = -1;
  std::string save_path;
  // After this many real ticks the local player runs predict_count ticks
  // ahead of the others; -1: never.
  long predict_at = -1;
  long predict_count = 0;
  // Event lines after the tick lines.
  bool events = false;
};

struct trace_line {
  long tick;       // real ticks run
  uint32 predicted; // predicted ticks applied on top
  bool restored;
  uint64 hash;
  // Not empty: an event line of the tick (no hash).
  std::string event;
};

// False, with the reason and the lines traced up to the fault, when the game
// could not start or a tick, the save or the prediction failed.
bool run_trace(const trace_options& options, const flag_script& script, std::vector<trace_line>& lines,
               std::string& error);

// "TICK HASH", then " restored" or " +P" when so; "TICK - EVENT" for an
// event.
std::string format_trace_line(const trace_line& line);

} // namespace trace

#endif
