// The local player's input from a script.
#include "script_input.h"

bool script_input::action_word(uint32& word)
{
  const long tick = next_tick.fetch_add(1);
  word = script.at(size_t(player), size_t(tick));
  return true;
}
