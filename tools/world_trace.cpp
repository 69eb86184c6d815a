// Plays a game by script and prints the world state hash after every tick,
// so that runs, saved games, predictions and machines can be compared.  The
// usage text below says how.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "command_line.h"
#include "map.h"
#include "player.h"
#include "trace_run.h"
#include "trace_script.h"

namespace {

// The text stops at "The keys:" because both places that print it follow it at once with
// action_word_list. The ranges are written out by hand here, so a change to the bounds checked in
// main has to be made in this text as well.
const char USAGE[] =
    "usage: world_trace [OPTION...] MAP-FILE LEVEL SCRIPT\n"
    "Starts a new game on level LEVEL (counted from 0) of the map file, feeds it the\n"
    "action flags of the script (a file, or - for standard input) one tick at a\n"
    "time and prints the world state hash after the start and after every tick:\n"
    "  TICK HASH              the world after TICK real ticks\n"
    "  TICK HASH restored     the same tick once the game was saved and resumed\n"
    "  TICK HASH +P           with P ticks of the local player predicted on top\n"
    "\n"
    "Options:\n"
    "  --players N            players in the game, 1 to 8 (1); player i is of team\n"
    "                         and colour i, player 0 is this machine's\n"
    "  --ticks T              run T ticks (as many as the script has)\n"
    "  --seed S               the game's random seed, 0 to 32767 (1)\n"
    "  --difficulty D         0 to 4 (2)\n"
    "  --monsters             monsters are placed (the game option that replenishes them)\n"
    "  --plain-animations     every shape sequence animates in 4 frames of 2 ticks, its\n"
    "                         key frame the third (no shapes file is read), so that\n"
    "                         monsters strike, fall and effects end\n"
    "  --shapes FILE          the level's shapes collections come from the shapes\n"
    "                         file, so that sequences animate as in the game\n"
    "  --events               after a tick's line, a line \"TICK - WHAT\" for each\n"
    "                         thing the world told: players hurt or killed,\n"
    "                         monsters killed, switches, rechargers, save points\n"
    "                         and terminals used, items taken, the level left\n"
    "  --save-at K FILE       after tick K save the game as FILE and resume from it\n"
    "  --predict K N          after tick K player 0 runs N ticks ahead of the others,\n"
    "                         as a network player's machine predicts (2 players or more)\n"
    "\n"
    "A script is lines of a tick count and the keys held for those ticks:\n"
    "  20 forward turn_left   20 ticks walking forward and turning left\n"
    "  5                      5 ticks with nothing held\n"
    "  1 0x04000000           a flags word as a hexadecimal number\n"
    "  player 1               the lines below are player 1's\n"
    "  player all             the lines below are every player's\n"
    "  # a comment            from # to the end of the line\n"
    "  define NAME ... end    a named step: the lines between, run by a line\n"
    "                         \"NAME\" (once) or \"N NAME\" (N times)\n"
    "Before any \"player\" line the lines are player 0's. Each player's lines follow\n"
    "one another in time; a player whose lines end early holds nothing after.\n"
    "\n"
    "The game is a single-player game in progress; a save point saves it in\n"
    "\"Saved Games\" beside the map file. Once the world leaves the level (an exit,\n"
    "a terminal's teleport) or the game is won or over, the trace ends with that\n"
    "tick, whatever the script holds after it.\n"
    "\n"
    "The keys:\n";

// Prints to standard error, which keeps standard output for trace lines alone. The value returned
// is main's exit code: 2 for a bad command line, against 1 for a script that cannot be read or
// parsed, a run that fails or output that cannot be flushed.
int usage_error(const std::string& why)
{
  std::fprintf(stderr, "world_trace: %s\n%s%s", why.c_str(), USAGE, trace::action_word_list().c_str());
  return 2;
}

} // namespace

int main(int argc, char** argv)
{
  // Starts out with the defaults of trace_options. The loop below overwrites just what the command
  // line names, so an option given twice with different values counts by its last one.
  trace::trace_options options;
  std::string positional[3];
  int positional_count = 0;
  // Options and the three plain arguments may come in any order. An option that takes values moves
  // i past them itself, so that they are not looked at again as arguments.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The number of arguments after this one. An option with too few of them fails its own test
    // and drops to the "unknown or incomplete" case: with "--save-at 5" at the end of the line,
    // left is 1, the test wants 2, and argv is not read past its last argument.
    const int left = argc - i - 1;
    long value = 0, second = 0;
    if (arg == "-h" || arg == "--help") {
      std::printf("%s%s", USAGE, trace::action_word_list().c_str());
      return 0;
    } else if (arg == "--players" && left >= 1) {
      // The value is read as a long and checked against its bounds before it is narrowed, here and
      // for the options below, so a number such as 65537 is refused and cannot wrap round to 1 as
      // an int16.
      if (!trace::read_number(argv[++i], 1, MAXIMUM_NUMBER_OF_PLAYERS, value))
        return usage_error("--players takes 1 to 8");
      options.start.players = int16(value);
    } else if (arg == "--ticks" && left >= 1) {
      if (!trace::read_number(argv[++i], 0, trace::MAXIMUM_SCRIPT_TICKS, value))
        return usage_error("--ticks takes 0 to " + std::to_string(trace::MAXIMUM_SCRIPT_TICKS));
      options.ticks = value;
    } else if (arg == "--seed" && left >= 1) {
      if (!trace::read_number(argv[++i], 0, 32767, value))
        return usage_error("--seed takes 0 to 32767");
      options.start.seed = int16(value);
    } else if (arg == "--difficulty" && left >= 1) {
      if (!trace::read_number(argv[++i], 0, 4, value))
        return usage_error("--difficulty takes 0 to 4");
      options.start.difficulty = int16(value);
    } else if (arg == "--monsters") {
      // The flag is added with an or, which keeps whatever other game options the defaults hold.
      options.start.game_options = int16(options.start.game_options | _monsters_replenish);
    } else if (arg == "--plain-animations") {
      options.start.plain_animations = true;
    } else if (arg == "--shapes" && left >= 1) {
      options.start.shapes_path = argv[++i];
    } else if (arg == "--events") {
      options.events = true;
    } else if (arg == "--save-at" && left >= 2) {
      // The first step of i takes the tick and the second, below, takes the file name. The name is
      // stored without being opened, so a bad path does not show up while the arguments are read.
      if (!trace::read_number(argv[++i], 0, trace::MAXIMUM_SCRIPT_TICKS, value))
        return usage_error("--save-at takes a tick and a file");
      options.save_at = value;
      options.save_path = argv[++i];
    } else if (arg == "--predict" && left >= 2) {
      // Both numbers are read at offsets from i, which moves only after the two have passed. The
      // count starts at 1, while the tick may be 0, the world after the start.
      if (!trace::read_number(argv[i + 1], 0, trace::MAXIMUM_SCRIPT_TICKS, value) ||
          !trace::read_number(argv[i + 2], 1, trace::MAXIMUM_SCRIPT_TICKS, second))
        return usage_error("--predict takes a tick and a count of at least 1");
      i += 2;
      options.predict_at = value;
      options.predict_count = second;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" has size 1 and passes on to the plain arguments, where it can name standard
      // input as the script. Anything longer that starts with a dash is refused here, so a level
      // of "-1" is reported as an unknown option.
      return usage_error("unknown or incomplete option \"" + arg + "\"");
    } else if (positional_count < 3) {
      // Filled in the order given: map file, level, script. A fourth plain argument ends in the
      // error below, so the index stays within the array.
      positional[positional_count++] = arg;
    } else {
      return usage_error("too many arguments");
    }
  }
  if (positional_count != 3)
    return usage_error("a map file, a level and a script are needed");
  long level = 0;
  // The level is held as text until all three arguments are known to be there. The upper bound is
  // the largest int16, which makes the cast below exact; whether the map has such a level is not
  // checked here.
  if (!trace::read_number(positional[1].c_str(), 0, 32767, level))
    return usage_error("the level is a number from 0");
  options.start.map_path = positional[0];
  options.start.level = int16(level);

  std::string text;
  // From here on a failure gets one line on standard error and exit code 1, without the usage
  // text, since the command line itself was well formed.
  if (!trace::read_text(positional[2], text)) {
    std::fprintf(stderr, "world_trace: cannot read the script \"%s\"\n", positional[2].c_str());
    return 1;
  }
  trace::flag_script script;
  std::string error;
  // Parsing waits until the whole command line is read because it needs the final player count:
  // "--players 2" may stand after the script's name and still count.
  if (!trace::parse_flag_script(text, options.start.players, script, error)) {
    std::fprintf(stderr, "world_trace: %s: %s\n", positional[2].c_str(), error.c_str());
    return 1;
  }

  std::vector<trace::trace_line> lines;
  // The result is kept and looked at only after the loop, so whatever lines run_trace has filled
  // in are printed even when it fails. The error then follows them.
  const bool ran = trace::run_trace(options, script, lines, error);
  for (const trace::trace_line& line : lines)
    std::printf("%s\n", trace::format_trace_line(line).c_str());
  if (!ran) {
    std::fprintf(stderr, "world_trace: %s\n", error.c_str());
    return 1;
  }
  // Lines still in the buffer are written out here. If that fails, on a full disk for instance,
  // the exit code is 1, and a script comparing traces does not take a cut-off one for complete.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
