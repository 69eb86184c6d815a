// A game played by script: a level of a map file, a new game of some
// players on it, and ticks of the world from flags handed over tick by tick,
// the way the shell and the network feed the game's queues.  The game can be
// saved and resumed from the saved game, and the local player can run ahead
// of the others on predicted ticks, which the next real tick undoes.
//
//   trace::scripted_game game;
//   trace::game_start start;
//   start.map_path = "data/Map";
//   start.players = 2;
//   if (!game.start(start, error)) ...
//   game.tick({_af_move_forward, 0}, error);
//   uint64 hash = world_state_hash();
//
// The game is played as the shell plays a single-player game: its state is
// a game in progress (unless the caller already runs one), and a save
// point writes the game into "Saved Games" beside the map file, made when
// missing.  What the world tells while it runs is kept as events
// (trace_events.h); once it asks the game flow to leave the level, to show
// the epilogue or to end the game, the game is finished and runs no more
// ticks (a dead player's wish to start again is told, and the game goes
// on).
//
// One game is played at a time: the world is the engine's one world.
#ifndef CORVANE_TRACE_GAME_H
#define CORVANE_TRACE_GAME_H

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ActionQueues.h"
#include "FileHandler.h"
#include "cstypes.h"
#include "plain_animations.h"
#include "trace_events.h"

namespace trace {

// The world's modules started, once per program: what the shell does at
// start-up before any game.
void start_trace_world();

// What failed, with the pending game error's code and type when there is one;
// the error is cleared.
std::string game_error_text(const std::string& what);

// The map file at the path and the directory it lies in ("." for none);
// false, with the error, when the path names no map file.
bool find_map_file(const std::string& path, FileSpecifier& map, FileSpecifier& directory, std::string& error);

struct game_start {
  std::string map_path;
  int16 level = 0;
  int16 players = 1; // 1 to 8: player i is of team and colour i
  int16 seed = 1;
  int16 difficulty = 2;
  int16 game_type = 0;
  int16 game_options = 0;
  // Every shape sequence animates plainly (plain_animations.h) while the
  // game lasts, since no shapes file is read.
  bool plain_animations = false;
  // A shapes file whose collections the level loads, so that every
  // sequence animates as in the game; empty: none (nothing animates
  // unless plain_animations).
  std::string shapes_path;
};

class scripted_game {
public:
  scripted_game() = default;
  // Switches prediction off, ends a started game's players (none is left
  // selected for the screen to draw) and puts back the data search path,
  // the saved games' folder and the game state.
  ~scripted_game();
  scripted_game(const scripted_game&) = delete;
  scripted_game& operator=(const scripted_game&) = delete;

  // A new game on the level.  False, with the reason, when the map file or
  // the start is refused.
  bool start(const game_start& start, std::string& error);

  // One real tick with flags[i] for player i (0 for players past the
  // list).  Flags the local player (player 0) already gave to predicted
  // ticks are used in their place; the flag given for it here must be the
  // same.  False when the world did not run exactly that tick (a level
  // change or the end of the game stopped it where the world did not ask
  // for one), when the game is finished, or when the flags do not match.
  bool tick(const std::vector<action_flags>& flags, std::string& error);

  // The world asked the game flow to leave the level (the tick that asked
  // counts) or to end the game: no more ticks can be run.
  bool finished() const;
  // After the world left the level: the players go on to the level it asked
  // for, as the game flow takes them there, and the game plays on.  False,
  // with the reason, when no level was left or the next could not be
  // entered.
  bool enter_next_level(std::string& error);
  // The events told since the last call, in order.
  std::vector<std::string> take_events();

  // One more predicted tick: the local player's flag for the next real tick
  // still to come is given ahead of the others', and the world runs the
  // players alone on it.  Needs a second player, whose flags lag behind.
  bool predict(action_flags local_flags, std::string& error);

  // Writes the game as a saved game at the path and resumes it from there,
  // as loading a saved game does.  Not while predicted ticks are applied.
  bool save_and_restore(const std::string& path, std::string& error);

  int32 real_ticks() const { return ticks_run; }
  // Predicted ticks applied now.
  uint32 predicted_ticks() const;

private:
  int16 player_count = 0;
  int32 ticks_run = 0;
  // The local player's flags already queued for predicted ticks.
  std::deque<action_flags> local_ahead;
  // The data search path before the game set its own.
  std::vector<FileSpecifier> kept_search_path;
  bool search_path_kept = false;
  std::unique_ptr<plain_animations> animated;
  std::unique_ptr<world_events> events;
  // The saved games' folder and the game state before the game set its own.
  FileSpecifier kept_saved_games;
  bool saved_games_kept = false;
  int16 kept_state = 0, kept_user = 0;
  bool state_kept = false;
  bool shapes_read = false;
};

} // namespace trace

#endif
