// Runs one machine of a network game headless and prints the world state
// hash after every tick, so that the machines of one game can be compared.
// The usage text below says how.
#include <SDL.h>
#include <SDL/SDL_net.h>
#include <unistd.h>

#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "SSLP_limited.h"
#include "command_line.h"
#include "driven_game.h"
#include "input_source.h"
#include "input_task.h"
#include "map.h"
#include "mytm.h"
#include "network.h"
#include "network_session.h"
#include "network_star.h"
#include "preferences.h"
#include "script_input.h"
#include "trace_script.h"
#include "world_hash.h"

namespace {

// Goes to standard output with status 0 for --help, and to standard error after the reason when
// usage_error prints it. The defaults in brackets are written by hand, so they have to be kept in
// step with the values main starts from.
const char USAGE[] =
    "usage: network_driver MODE [OPTION...] MAP-FILE LEVEL SCRIPT\n"
    "Runs one machine of a game on level LEVEL (counted from 0) of the map file,\n"
    "without a window or sound, and prints the world state hash after the start\n"
    "and after every tick:\n"
    "  TICK HASH [FLAGS...]   the world after TICK ticks (with --flags, every\n"
    "                         player's action flags of the tick, in hexadecimal);\n"
    "                         in a network game the hash leaves out the one bit\n"
    "                         that is each machine's own (a projectile's fly-by\n"
    "                         sound played for its player)\n"
    "  TICK - WHAT            what happened in the tick: \"player P gone\" from the\n"
    "                         first tick of a player the protocol declared gone,\n"
    "                         the levels left and entered, the game's end\n"
    "The local player's input is the script's lines for the local player's index\n"
    "in the game (the world trace's scripts; see world_trace --help): the n-th\n"
    "word the game reads is the script's word of the n-th tick (the words the star\n"
    "protocol reads before a level's first tick, for its pregame, hold nothing).\n"
    "\n"
    "Modes:\n"
    "  --alone                a game of this machine alone, its input read by the\n"
    "                         input task as the shell reads it\n"
    "  --gather N             gathers N players (this machine's included, 1 to 8)\n"
    "                         on the game port and starts the game as player 0\n"
    "  --join ADDRESS         joins the game gathered at the address\n"
    "  --find NAME            finds by service location the gatherer announcing\n"
    "                         itself as NAME and joins it (no other gatherer)\n"
    "\n"
    "Options:\n"
    "  --ticks T              plays T ticks (as many as the script has), then ends\n"
    "                         the game\n"
    "  --name NAME            the local player's name (\"Player\")\n"
    "  --announce NAME        the name a gatherer announces itself under by service\n"
    "                         location while it gathers (\"Virive\")\n"
    "  --color C, --team T    the local player's colour and team, 0 to 7 (0)\n"
    "  --seed S               the game's random seed, 0 to 65535 (1)\n"
    "  --difficulty D         0 to 4 (2)\n"
    "  --game-type G          0 to 7 (0)\n"
    "  --time-limit T         the game's length in ticks (none)\n"
    "  --monsters             monsters are placed\n"
    "  --plain-animations     every shape sequence animates plainly (no shapes file)\n"
    "  --flags                the players' flags on each tick's line\n"
    "  --events               the world's own events as well\n"
    "  --parts                after each tick's line, \"TICK parts NAME=HASH...\", the\n"
    "                         hash of each part of the world, to find a difference\n"
    "  --wait S               how many seconds to wait for the players to gather\n"
    "                         or for the next tick's flags before giving up (30)\n"
    "  --protocol P           the game protocol, \"star\" or \"ring\" (what default\n"
    "                         preferences play: \"star\")\n"
    "\n"
    "The gatherer's options set the game; a joiner takes the gatherer's.  The game\n"
    "ends after its ticks, when the world ends it, or on SIGTERM or SIGINT: then\n"
    "the protocol is stopped, the network left, and \"TICK - ended\" told.  The\n"
    "exit status is 0 after a clean end, 1 after a failure, 2 for a wrong command.\n";

// A signal handler may only write a volatile sig_atomic_t portably, so the handler sets this and
// does nothing else. Main reads it between steps and also hands it to the gathering and joining
// calls; it is not cleared again.
volatile std::sig_atomic_t stop_requested = 0;
void request_stop(int) { stop_requested = 1; }

// Main points this at a duplicate of the first standard output before the engine starts. Result
// lines must go through it, because a plain printf ends up on standard error from then on.
FILE* out = stdout;

// Returns the exit status, so that main can leave with "return usage_error(...)" in one step.
int usage_error(const std::string& why)
{
  std::fprintf(stderr, "network_driver: %s\n%s", why.c_str(), USAGE);
  return 2;
}

// Set by --parts. It stands outside main because print_report reads it.
bool with_parts = false;

// Writes one tick's lines in a fixed order: the hash with any flags, the parts, then the events.
// The parts are asked for here and do not come from the report, so this has to run before the game
// steps on.
void print_report(const driver::tick_report& report, bool with_flags)
{
  // The hash is padded to 16 digits, so 0x1a prints as 000000000000001a and the outputs of two
  // machines can be compared as text.
  std::fprintf(out, "%ld %016" PRIx64, report.tick, report.hash);
  if (with_flags)
    for (action_flags flags : report.flags)
      std::fprintf(out, " %08" PRIx32, uint32(flags));
  std::fprintf(out, "\n");
  if (with_parts) {
    std::fprintf(out, "%ld parts", report.tick);
    for (const world_hash_part& part : world_state_hash_parts())
      std::fprintf(out, " %s=%016" PRIx64, part.name.c_str(), part.hash);
    std::fprintf(out, "\n");
  }
  for (const std::string& event : report.events)
    std::fprintf(out, "%ld - %s\n", report.tick, event.c_str());
  // Into a pipe or a file, stdio would hold lines back until its buffer filled. Flushing at each
  // tick lets a reader follow the game, and keeps the lines if the process is killed.
  std::fflush(out);
}

// For what main itself knows, such as how the game ended, in the same "TICK - WHAT" form
// print_report gives to events.
void tell(long tick, const std::string& what)
{
  std::fprintf(out, "%ld - %s\n", tick, what.c_str());
  std::fflush(out);
}

// no_mode means that none has been given yet: the argument loop refuses a second mode by it, and
// main refuses to start while it still stands.
enum mode_kind { no_mode, alone_mode, gather_mode, join_mode, find_mode };

} // namespace

// Reads the arguments and the script before it touches the engine, so a wrong command or script
// ends without SDL started. Then it sets up preferences and input, starts or joins the game,
// prints a report for each tick and takes everything down again.
int main(int argc, char** argv)
{
  mode_kind mode = no_mode;
  // The gatherer announces itself under this name, as hosting does.
  std::string announced_name = "Virive", sought_name;
  long gather_count = 0;
  std::string join_address;
  // Minus one means "not given". --ticks accepts 0 and up, so no argument can produce it, and the
  // script's length replaces it further down.
  long ticks = -1;
  long wait_seconds = 30;
  int16 protocol = _network_game_protocol_star;
  bool with_flags = false, every_event = false;
  std::string name = "Player";
  long color = 0, team = 0;
  driver::game_settings settings;
  // A reference into settings: the options write straight into what the game is started with.
  game_info& info = settings.info;
  info.initial_random_seed = 1;
  info.difficulty_level = 2;
  // The largest 32-bit signed value, which stands for no limit.
  info.time_limit = 0x7FFFFFFF;
  info.server_is_playing = 1;
  info.trailing_settings[0] = 1;
  std::string positional[3];
  int positional_count = 0;

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // How many arguments follow this one. An option that needs a value matches only when there is
    // at least one: with "--seed" as the last argument left is 0, its branch is passed over, and
    // the "unknown or incomplete" branch reports it.
    const int left = argc - i - 1;
    long value = 0;
    if (arg == "-h" || arg == "--help") {
      std::printf("%s", USAGE);
      return 0;
    } else if ((arg == "--alone" || arg == "--gather" || arg == "--join" || arg == "--find") && mode != no_mode) {
      // Tested before the single modes, so this also refuses the same mode given twice.
      return usage_error("one mode only");
    } else if (arg == "--alone") {
      mode = alone_mode;
    } else if (arg == "--gather" && left >= 1) {
      // The increment takes the value out of the loop's way, so a value that starts with a dash is
      // still read as a value and not as an option.
      if (!trace::read_number(argv[++i], 1, MAXIMUM_NUMBER_OF_NETWORK_PLAYERS, gather_count))
        return usage_error("--gather takes 1 to 8 players");
      mode = gather_mode;
    } else if (arg == "--join" && left >= 1) {
      join_address = argv[++i];
      mode = join_mode;
    } else if (arg == "--find" && left >= 1) {
      sought_name = argv[++i];
      if (sought_name.empty() || sought_name.size() > size_t(SSLP_MAX_NAME_LENGTH))
        return usage_error("a gatherer's name has 1 to 32 characters");
      mode = find_mode;
    } else if (arg == "--announce" && left >= 1) {
      announced_name = argv[++i];
      if (announced_name.empty() || announced_name.size() > size_t(SSLP_MAX_NAME_LENGTH))
        return usage_error("a gatherer's name has 1 to 32 characters");
    } else if (arg == "--ticks" && left >= 1) {
      if (!trace::read_number(argv[++i], 0, trace::MAXIMUM_SCRIPT_TICKS, ticks))
        return usage_error("--ticks takes 0 to " + std::to_string(trace::MAXIMUM_SCRIPT_TICKS));
    } else if (arg == "--name" && left >= 1) {
      name = argv[++i];
      // The name is later copied behind a length byte with no further check, so this limit is what
      // keeps that copy in bounds.
      if (name.empty() || name.size() > size_t(MAX_NET_PLAYER_NAME_LENGTH))
        return usage_error("a name has 1 to 32 characters");
    } else if (arg == "--color" && left >= 1) {
      if (!trace::read_number(argv[++i], 0, 7, color))
        return usage_error("--color takes 0 to 7");
    } else if (arg == "--team" && left >= 1) {
      if (!trace::read_number(argv[++i], 0, 7, team))
        return usage_error("--team takes 0 to 7");
    } else if (arg == "--seed" && left >= 1) {
      if (!trace::read_number(argv[++i], 0, 65535, value))
        return usage_error("--seed takes 0 to 65535");
      // The range check comes first, so the narrowing loses nothing: 65535 is the largest value 16
      // unsigned bits hold.
      info.initial_random_seed = uint16(value);
    } else if (arg == "--difficulty" && left >= 1) {
      if (!trace::read_number(argv[++i], 0, 4, value))
        return usage_error("--difficulty takes 0 to 4");
      info.difficulty_level = int16(value);
    } else if (arg == "--game-type" && left >= 1) {
      if (!trace::read_number(argv[++i], 0, 7, value))
        return usage_error("--game-type takes 0 to 7");
      info.net_game_type = int16(value);
    } else if (arg == "--time-limit" && left >= 1) {
      if (!trace::read_number(argv[++i], 0, 0x7FFFFFFF, value))
        return usage_error("--time-limit takes a number of ticks");
      info.time_limit = int32(value);
    } else if (arg == "--monsters") {
      // Adds one bit and leaves the other option bits as they are.
      info.game_options = int16(info.game_options | _monsters_replenish);
    } else if (arg == "--plain-animations") {
      settings.plain_animations = true;
    } else if (arg == "--flags") {
      with_flags = true;
    } else if (arg == "--parts") {
      with_parts = true;
    } else if (arg == "--events") {
      every_event = true;
    } else if (arg == "--wait" && left >= 1) {
      if (!trace::read_number(argv[++i], 1, 3600, wait_seconds))
        return usage_error("--wait takes 1 to 3600 seconds");
    } else if (arg == "--protocol" && left >= 1) {
      const std::string word = argv[++i];
      if (word != "star" && word != "ring")
        return usage_error("--protocol takes star or ring");
      protocol = word == "star" ? _network_game_protocol_star : _network_game_protocol_ring;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is too short for this branch and counts as a positional argument.
      return usage_error("unknown or incomplete option \"" + arg + "\"");
    } else if (positional_count < 3) {
      positional[positional_count++] = arg;
    } else {
      return usage_error("too many arguments");
    }
  }
  if (mode == no_mode)
    return usage_error("a mode is needed: --alone, --gather N, --join ADDRESS or --find NAME");
  if (positional_count != 3)
    return usage_error("a map file, a level and a script are needed");
  long level = 0;
  // The upper bound is the largest int16, the type the level number is stored in below.
  if (!trace::read_number(positional[1].c_str(), 0, 32767, level))
    return usage_error("the level is a number from 0");
  settings.map_path = positional[0];
  info.level_number = int16(level);

  std::string text, error;
  if (!trace::read_text(positional[2], text)) {
    std::fprintf(stderr, "network_driver: cannot read the script \"%s\"\n", positional[2].c_str());
    return 1;
  }
  trace::flag_script script;
  if (!trace::parse_flag_script(text, MAXIMUM_NUMBER_OF_NETWORK_PLAYERS, script, error)) {
    std::fprintf(stderr, "network_driver: %s: %s\n", positional[2].c_str(), error.c_str());
    return 1;
  }
  if (ticks < 0)
    ticks = long(script.length());

  // The lines above are this program's; whatever the engine prints goes to
  // standard error.
  const int kept_stdout = dup(STDOUT_FILENO);
  // The order matters: the original output is duplicated and opened as a stream first, and only
  // then is descriptor 1 pointed at standard error. The other way round, the duplicate would lead
  // to standard error too.
  if (kept_stdout < 0 || !(out = fdopen(kept_stdout, "w")) || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    std::fprintf(stderr, "network_driver: cannot set standard output aside\n");
    return 1;
  }

  // Installed before any gathering, so a signal during the wait for players sets the flag and does
  // not kill the process.
  std::signal(SIGTERM, request_stop);
  std::signal(SIGINT, request_stop);
  // Only the timer part of SDL is started, since there is no window or sound.
  if (SDL_Init(SDL_INIT_TIMER) < 0 || SDLNet_Init() < 0) {
    std::fprintf(stderr, "network_driver: SDL does not start: %s\n", SDL_GetError());
    return 1;
  }
  mytm_initialize();
  // The records the game and the network read, set without a preferences
  // file (its defaults look for the data files on the data path).
  *input_prefs = input_preferences_data();
  set_default_keys(input_prefs->keycodes, 0);
  input_prefs->input_device = _keyboard_or_game_pad;
  *network_prefs = network_preferences_data();
  network_prefs->game_protocol = protocol;
  // Both protocols get their defaults, whichever of them is played.
  star_default_preferences();
  ring_default_preferences();
  player_info& player = settings.player;
  // Names are a length byte followed by the characters: "Player" stores 6 and then its six
  // letters, with no terminator written here.
  player.name[0] = uint8(name.size());
  std::memcpy(player.name + 1, name.data(), name.size());
  player.desired_color = player.color = int16(color);
  player.team = int16(team);
  // The network's handshake reads the local player's preferences.
  player_prefs->name[0] = player.name[0];
  std::memcpy(player_prefs->name + 1, player.name + 1, player.name[0]);
  player_prefs->color = int16(color);
  player_prefs->team = int16(team);

  // The engine is given a pointer to this local object, so it has to outlive the game. The pointer
  // is taken back at the end of main.
  script_input input(script);
  set_input_source(&input);
  // The star samples the local input for its pregame too, before the
  // level's first tick: the script starts with the level's first tick.
  if (protocol == _network_game_protocol_star)
    settings.protocol_starting = [&input] { input.hold_nothing_for(kStarPregameTicks); };
  initialize_keyboard_controller();
  set_keyboard_controller_status(true);

  // At most 3600 seconds, so 3,600,000 milliseconds, which fits easily.
  const uint32 wait_ms = uint32(wait_seconds) * 1000;
  int status = 0;
  {
    // The braces end the game's lifetime before the keyboard controller is turned off and the
    // input source removed below.
    driver::driven_game game;
    bool networked = false;
    bool started = false;
    if (mode == alone_mode) {
      // The script holds lines for several players, so the input must know whose to read before
      // the game starts. A lone machine is player 0; a networked one learns its index only after
      // gathering.
      input.set_player(0);
      started = game.start(settings, false, error);
    } else {
      networked = true;
      const bool gathered =
          mode == gather_mode
              ? driver::gather_players(int16(gather_count), settings, announced_name, wait_ms, stop_requested, error)
          : mode == find_mode ? driver::find_and_join_game(sought_name, settings, wait_ms, stop_requested, error)
                              : driver::join_game(join_address, settings, wait_ms, stop_requested, error);
      // The protocol reads the local player's input from its start on.
      if (gathered)
        input.set_player(net_get_local_player_index());
      // The game is started only when gathering succeeded; otherwise the error that is printed is
      // the one from gathering.
      started = gathered && game.start(settings, true, error);
    }
    if (!started) {
      std::fprintf(stderr, "network_driver: %s\n", error.c_str());
      if (networked)
        driver::leave_network();
      return 1;
    }
    // The world before its first tick, so that a difference in the starting state shows apart from
    // one that play causes.
    driver::tick_report report = game.start_report(every_event);
    print_report(report, with_flags);

    // Taken after the start, so the time spent gathering does not count against the wait for the
    // first tick.
    uint32 last_tick_at = SDL_GetTicks();
    std::string ending = "ended";
    // With --ticks 0 the loop is not entered and only the starting report is printed.
    while (game.ticks() < ticks) {
      if (stop_requested) {
        // The status stays 0: a signal is an ordinary end, told in the last line.
        ending = "ended on a signal";
        break;
      }
      // The result is failed, waiting when the tick could not be played yet, ended when this tick
      // was the last, or otherwise a tick played.
      const driver::driven_game::step_result result = game.step(report, every_event, error);
      if (result == driver::driven_game::failed) {
        std::fprintf(stderr, "network_driver: %s\n", error.c_str());
        status = 1;
        break;
      }
      if (result == driver::driven_game::waiting) {
        // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFFF0
        // to 0x10 it gives 32.
        if (SDL_GetTicks() - last_tick_at > wait_ms) {
          std::fprintf(stderr, "network_driver: no flags for tick %ld came within %ld s\n", game.ticks() + 1,
                       wait_seconds);
          status = 1;
          break;
        }
        // Gives up the processor for a moment instead of spinning. The continue then skips the
        // report, as no tick was played.
        SDL_Delay(1);
        continue;
      }
      last_tick_at = SDL_GetTicks();
      print_report(report, with_flags);
      // Tested after printing, so the tick that ends the game still gets its line.
      if (result == driver::driven_game::ended)
        break;
    }
    // Failures inside the loop break out of it and do not return, so they come through here as
    // well and the network is left in every such case.
    if (networked) {
      const bool clean = game.stop_protocol();
      tell(game.ticks(), clean ? "the protocol stopped cleanly" : "the protocol did not stop cleanly");
      driver::leave_network();
    }
    // After a failure the reason is already on standard error, and no ending line is written.
    if (status == 0)
      tell(game.ticks(), ending);
  }
  set_keyboard_controller_status(false);
  set_input_source(nullptr);
  // Lines that could not be written, on a full disk for example, turn a good status into 1, so a
  // cut-off output is not taken for a complete one.
  return std::fflush(out) == 0 ? status : 1;
}
