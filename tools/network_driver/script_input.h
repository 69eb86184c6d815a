// The local player's input from a script of action flags: every word the
// input side reads (parse_keymap, from the input task or from a network
// protocol's timer task) is the script's next word for that player, so
// that the n-th word read is the player's flags for the n-th tick played.
//
//   trace::flag_script script = ...;
//   script_input input(script);
//   input.set_player(local_index);
//   set_input_source(&input);
#ifndef CORVANE_SCRIPT_INPUT_H
#define CORVANE_SCRIPT_INPUT_H

#include <atomic>

#include "input_source.h"
#include "trace_script.h"

class script_input : public ScriptedInputSource {
public:
  explicit script_input(const trace::flag_script& script) : script(script) {}

  // The player whose lines are read; the reading starts again at its first
  // tick.  Before the game starts, while no word is read.
  void set_player(int player_index)
  {
    player = player_index;
    next_tick.store(0);
  }
  // Words read so far.
  long words_read() const { return next_tick.load(); }
  // The next count words read hold nothing and take no word of the script:
  // the ticks a protocol samples before the level's first (the star's
  // pregame).  While no protocol runs.
  void hold_nothing_for(long count) { held_words.store(count); }

  // Called on whichever thread reads the input: past the script's end the
  // player holds nothing.
  bool action_word(uint32& word) override;

private:
  const trace::flag_script& script;
  int player = 0;
  std::atomic<long> next_tick{0};
  std::atomic<long> held_words{0};
};

#endif
