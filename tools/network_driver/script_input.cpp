// The local player's input from a script.
#include "script_input.h"

bool script_input::action_word(uint32& word)
{
  long held = held_words.load();
  while (held > 0 && !held_words.compare_exchange_weak(held, held - 1)) {
  }
  if (held > 0) {
    word = 0;
    return true;
  }
  const long tick = next_tick.fetch_add(1);
  word = script.at(size_t(player), size_t(tick));
  return true;
}
