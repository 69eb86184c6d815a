// One machine's game, run tick by tick on the flags that reach the game's
// queues: from the network protocol in a network game, from the input task
// in a game alone.  Each tick runs only once every player's flags for it
// have come, and exactly one tick runs at a time, so that the world can be
// hashed after each.
//
//   driver::driven_game game;
//   if (!game.start(settings, networked, error)) ...
//   driver::tick_report report;
//   while (game.step(report, error) != driver::driven_game::failed) ...
//
// The game is played as the shell plays a network game: prediction on,
// the players' starts and the set-up from the topology (or, alone, from
// the settings), a game in progress in the game flow.  Once the world
// leaves the level the game goes on to the level it asked for, as the
// shell takes a network game there (the protocol stopped, the next level's
// data sent or awaited, the protocol started again).
#ifndef CORVANE_DRIVEN_GAME_H
#define CORVANE_DRIVEN_GAME_H

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ActionQueues.h"
#include "FileHandler.h"
#include "cstypes.h"
#include "network.h"
#include "plain_animations.h"
#include "trace_events.h"

namespace driver {

struct game_settings {
  std::string map_path;
  // The set-up of a game alone, and the gatherer's for a network game.
  game_info info = game_info();
  // The local player of a game alone.
  player_info player = player_info();
  bool plain_animations = false;
  // In a network game, called before the protocol starts, at every level.
  std::function<void()> protocol_starting;
};

struct tick_report {
  long tick = 0;
  uint64 hash = 0;
  // Every player's flags of the tick.
  std::vector<action_flags> flags;
  // What happened in the tick, in order: players gone, levels left and
  // entered, and with every_event the world's own events.
  std::vector<std::string> events;
};

class driven_game {
public:
  driven_game() = default;
  ~driven_game();
  driven_game(const driven_game&) = delete;
  driven_game& operator=(const driven_game&) = delete;

  // A new game on the map file's level of the set-up.  Networked: the
  // players and the set-up of the topology (the network gathered or
  // joined, its game about to start).  False with the reason.
  bool start(const game_settings& settings, bool networked, std::string& error);

  enum step_result {
    waiting, // not every player's flags for the next tick are here yet
    ticked,  // one tick ran: the report tells it
    ended,   // the world ended the game (the report tells the last tick)
    failed   // a level could not be entered, or the world misbehaved
  };
  step_result step(tick_report& report, bool every_event, std::string& error);

  // The state after the start, as tick 0.
  tick_report start_report(bool every_event);

  // Ends a network game's level exchange (the protocol stopped); true when
  // it stopped cleanly.  Nothing for a game alone.
  bool stop_protocol();

  int16 players() const { return player_count; }
  long ticks() const { return ticks_run; }

private:
  bool enter_next_level(tick_report& report, std::string& error);
  void fill_report(tick_report& report, bool every_event);

  bool networked = false;
  std::function<void()> protocol_starting;
  int16 player_count = 0;
  long ticks_run = 0;
  // Flags taken out of the game's queues, ahead of the world, per player.
  std::deque<action_flags> staged[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS];
  bool gone[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS] = {};
  std::vector<uint16> kept_projectile_flags;
  std::unique_ptr<trace::plain_animations> animated;
  std::unique_ptr<trace::world_events> events;
  std::vector<FileSpecifier> kept_search_path;
  FileSpecifier kept_saved_games;
  bool paths_kept = false;
  int16 kept_state = 0, kept_user = 0;
  bool state_kept = false;
};

} // namespace driver

#endif
