// What a scripted game's world tells while it runs: the calls of its script
// hooks (a player hurt or killed, a monster killed, a switch, recharger,
// save point or terminal used, an item taken) and its calls into the game
// flow (the level left through an exit, the game won or over, a dead
// player's wish to start again).  While a world_events lives it takes both, passes every call on
// to the listener and the flow that were set before, and keeps a line of
// text for each event:
//
//   trace::world_events events;
//   ... ticks ...
//   for (const std::string& what : events.take()) ...   // "monster 3 (type 8) killed by player 0"
//
// A killer is named only when it is a player ("monster 3 (type 8) killed"
// when another monster or the world killed it); a hit names the monster
// that struck, or "the world".
//   if (events.ending() == trace::world_events::level_left) ... events.next_level() ...
//
// One at a time.
#ifndef CORVANE_TRACE_EVENTS_H
#define CORVANE_TRACE_EVENTS_H

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cstypes.h"

namespace trace {

class world_events {
public:
  // What ended the game being played, as the world asked the game flow.
  enum ending_kind {
    still_playing,
    level_left,   // an exit or a terminal took the players to another level
    game_won,     // to the epilogue
    game_over     // the game ended (back to the menu, or the next demo)
  };

  world_events();
  ~world_events();
  world_events(const world_events&) = delete;
  world_events& operator=(const world_events&) = delete;

  // The events told since the last take, in order.
  std::vector<std::string> take();
  // Adds an event of the caller's own.
  void tell(const std::string& what) { pending.push_back(what); }

  ending_kind ending() const { return end; }
  // The level asked for when the level was left.
  int16 next_level() const { return destination; }
  // A save point was used since the last call (its hook came); the player's
  // record then says whether the save was written.
  bool take_save_point_use();

  // For the program's side (trace_program.h): each script hook that tells
  // of an event, with the hook's own arguments; a game flow request, and
  // whether the level is being left.
  static void heard_player_damaged(int16 player_index, int16 aggressor_player_index, int16 aggressor_monster_index,
                                   int16 damage_type, int16 damage_amount, int16 projectile_index);
  static void heard_player_killed(int16 player_index, int16 aggressor_player_index, int16 death_action,
                                  int16 projectile_index);
  static void heard_monster_killed(int16 monster_index, int16 aggressor_player_index, int16 projectile_index);
  static void heard_player_revived(int16 player_index);
  static void heard_light_switch_used(int16 light_index, int16 player_index);
  static void heard_platform_switch_used(int16 polygon_index, int16 player_index);
  static void heard_tag_switch_used(int16 tag, int16 player_index);
  static void heard_recharge_started(int16 panel_class, int16 player_index, int16 side_index);
  static void heard_recharge_stopped(int16 panel_class, int16 player_index, int16 side_index);
  static void heard_pattern_buffer_used(int16 permutation);
  static void heard_terminal_entered(int16 terminal_id);
  static void heard_terminal_exited(int16 terminal_id);
  static void heard_item_gained(int16 item_type, int16 player_index);
  static void heard_state_request(int16 new_state);
  static void heard_destination(int16 level_number);
  static bool leaving_level();

private:
  std::vector<std::string> pending;
  ending_kind end = still_playing;
  int16 destination = NONE;
  bool save_point_used = false;
  bool revert_told = false;
  // The monsters already told as killed: (monster, its object), since a
  // slot is used again by a later monster.
  std::set<std::pair<int16, int16>> killed;
};

} // namespace trace

#endif
