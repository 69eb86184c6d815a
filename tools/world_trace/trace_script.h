// Scripts of action flags for scripted games: a readable text of lines, each
// holding the keys one player (or every player) holds for a number of ticks.
//
//   # a comment runs to the end of its line
//   player 1        the lines below are player 1's (players count from 0)
//   player all      the lines below are every player's
//   20 forward turn_left
//   5               five ticks with nothing held
//   3 0x00008000    a flags word given as a number
//   16 yaw+8        turning exactly 8 angle units a tick (yaw-8 the other
//                   way; pitch+N and pitch-N likewise look up and down),
//                   as a mouse turns; the turn stops at once with yaw+0
//
//   define volley   a named step: the lines up to "end" (no "player" lines)
//   2 fire
//   8
//   end
//   3 volley        the step three times ("volley" alone: once)
//
// Before any "player" line the lines are player 0's.  Each player's lines
// follow one another in time; a player whose lines end before another's holds
// nothing for the rest.  A step is defined before its first use.
#ifndef CORVANE_TRACE_SCRIPT_H
#define CORVANE_TRACE_SCRIPT_H

#include <string>
#include <vector>

#include "ActionQueues.h"

namespace trace {

// A tick count on one line is at most this (an hour of play).
const long MAXIMUM_TICKS_PER_LINE = 108000;
// A whole script is at most this many ticks long.
const long MAXIMUM_SCRIPT_TICKS = 1080000;

// The flags of every player for every tick: flags[player][tick].
struct flag_script {
  std::vector<std::vector<action_flags>> flags;

  // The longest player's ticks.
  size_t length() const;
  // The player's flags at the tick: 0 past the end of its lines.
  action_flags at(size_t player, size_t tick) const;
};

// The words a script line may hold, with their flags, one per line, for
// usage texts.
std::string action_word_list();

// The flags a word names (an action word or a number), or false.
bool action_word_flags(const std::string& word, action_flags& flags);

// Reads the script for the players.  False with the line and what is wrong
// with it in error.
bool parse_flag_script(const std::string& text, int player_count, flag_script& script, std::string& error);

} // namespace trace

#endif
