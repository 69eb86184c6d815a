// Tracing scripted games.
#include "trace_run.h"

#include <cinttypes>
#include <cstdio>

#include "world_hash.h"

namespace trace {

namespace {

std::vector<action_flags> flags_at(const flag_script& script, int16 players, long tick)
{
  std::vector<action_flags> flags(static_cast<size_t>(players));
  for (int16 p = 0; p < players; ++p)
    flags[size_t(p)] = script.at(size_t(p), size_t(tick));
  return flags;
}

} // namespace

bool run_trace(const trace_options& options, const flag_script& script, std::vector<trace_line>& lines,
               std::string& error)
{
  lines.clear();
  // Any negative count takes the length of the longest player's list of flags.
  const long ticks = options.ticks >= 0 ? options.ticks : long(script.length());
  if (options.save_at >= 0 && options.save_path.empty()) {
    error = "a save needs a file to save to";
    return false;
  }
  // A save exactly at the last tick is allowed: the loop below saves before it checks for the end.
  if (options.save_at > ticks) {
    error = "the save comes after the last tick";
    return false;
  }
  if (options.predict_at >= 0 && options.predict_count < 1) {
    error = "a prediction runs at least one tick ahead";
    return false;
  }
  // With 10 ticks, a prediction of 2 at tick 8 passes and one of 3 is refused, as tick 11 would
  // never be run for real.
  if (options.predict_at >= 0 && options.predict_at + options.predict_count > ticks) {
    error = "the prediction runs past the last tick";
    return false;
  }

  scripted_game game;
  if (!game.start(options.start, error))
    return false;
  auto record = [&lines, &game, &options](bool restored) {
    lines.push_back({long(game.real_ticks()), game.predicted_ticks(), restored, world_state_hash(), ""});
    // Taken even when no event lines are wanted, so that they do not pile up in the game.
    const std::vector<std::string> events = game.take_events();
    if (options.events)
      for (const std::string& event : events)
        lines.push_back({long(game.real_ticks()), 0, false, 0, event});
  };
  record(false);
  // Here tick is the number of real ticks already run. A game that finishes ends the loop before a
  // save or prediction due at that same count.
  for (long tick = 0; !game.finished(); ++tick) {
    // The save goes before a prediction at the same count, because save_and_restore refuses while
    // predicted ticks are applied. For the same reason a prediction of 2 at tick 3 makes a save at
    // tick 4 fail.
    if (tick == options.save_at) {
      if (!game.save_and_restore(options.save_path, error))
        return false;
      record(true);
    }
    if (tick == options.predict_at) {
      for (long ahead = 0; ahead < options.predict_count; ++ahead) {
        // These are the flags that flags_at hands over for player 0 later; tick() compares the two
        // and fails if they differ.
        if (!game.predict(script.at(0, size_t(tick + ahead)), error))
          return false;
        record(false);
      }
    }
    if (tick == ticks)
      break;
    if (!game.tick(flags_at(script, options.start.players, tick), error))
      return false;
    record(false);
  }
  return true;
}

std::string format_trace_line(const trace_line& line)
{
  if (!line.event.empty())
    return std::to_string(line.tick) + " - " + line.event;
  char text[64];
  snprintf(text, sizeof text, "%ld %016" PRIx64, line.tick, line.hash);
  std::string formatted = text;
  if (line.restored)
    formatted += " restored";
  if (line.predicted != 0)
    formatted += " +" + std::to_string(line.predicted);
  return formatted;
}

} // namespace trace
