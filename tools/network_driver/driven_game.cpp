// One machine's game, tick by tick.
#include "driven_game.h"

#include <algorithm>
#include <cstring>

#include "csalerts.h"
#include "game_wad.h"
#include "import_definitions.h"
#include "input_task.h"
#include "map.h"
#include "mytm.h"
#include "player.h"
#include "projectiles.h"
#include "solenari2.h"
#include "trace_game.h"
#include "trace_program.h"
#include "world.h"
#include "world_hash.h"

namespace driver {

namespace {

// The game's set-up as the shell takes it from the network's game data.
void setup_from_game_info(const game_info& info, game_setup_data& setup, entry_point& entry)
{
  setup = game_setup_data();
  setup.game_time_remaining = info.time_limit;
  setup.game_type = info.net_game_type;
  setup.game_options = info.game_options;
  setup.cheat_flags = uint16(info.cheat_flags);
  setup.kill_limit = info.kill_limit;
  setup.initial_random_seed = int16(info.initial_random_seed);
  setup.difficulty_level = info.difficulty_level;
  entry = entry_point();
  entry.level_number = info.level_number;
  // The scan stops at the field's size, so a name that fills level_name without a terminator is
  // not read past its end.
  const size_t length = strnlen(info.level_name, sizeof info.level_name);
  // At most one byte less than the field is copied into the freshly reset entry, which leaves its
  // last byte as a terminator.
  std::memcpy(entry.level_name, info.level_name, std::min(length, sizeof entry.level_name - 1));
}

// A player's start from its set-up (the name a length byte and the text).
player_start_data start_of(const player_info& player, int16 identifier)
{
  player_start_data start = player_start_data();
  start.team = player.team;
  start.color = player.color;
  start.identifier = identifier;
  // The length byte is capped twice, by the longest network name and by the room in start.name
  // less one byte. A length byte of 5 copies name[1] to name[5], provided both caps allow it.
  const size_t length = std::min<size_t>(player.name[0], std::min<size_t>(MAX_NET_PLAYER_NAME_LENGTH,
                                                                          sizeof start.name - 1));
  std::memcpy(start.name, player.name + 1, length);
  return start;
}

// The world's hash as every machine of a network game computes it alike:
// the one bit of the world's records that is each machine's own (a
// projectile's fly-by sound played for this machine's player) is left out,
// cleared for the hash and put back.
uint64 shared_world_hash(std::vector<uint16>& kept_flags)
{
  kept_flags.clear();
  for (projectile_data& projectile : projectiles) {
    kept_flags.push_back(projectile.flags);
    projectile.flags = uint16(projectile.flags & ~_projectile_flyby_played);
  }
  const uint64 hash = world_state_hash();
  // The flags go back by position, so this walk must visit the same projectiles in the same order
  // as the first; hashing must not add or remove any in between.
  size_t i = 0;
  for (projectile_data& projectile : projectiles)
    projectile.flags = kept_flags[i++];
  return hash;
}

} // namespace

driven_game::~driven_game()
{
  set_world_prediction(false);
  events.reset();
  animated.reset();
  // player_count is set only once new_game has succeeded, so a game whose first start failed skips
  // this.
  if (player_count > 0)
    initialize_players();
  if (paths_kept) {
    data_search_path = kept_search_path;
    saved_games_dir = kept_saved_games;
  }
  if (state_kept)
    trace::program::put_back_game_state(kept_state, kept_user);
}

bool driven_game::start(const game_settings& settings, bool network_game, std::string& error)
{
  trace::start_trace_world();
  FileSpecifier map, directory;
  if (!trace::find_map_file(settings.map_path, map, directory, error))
    return false;
  // Saved games find their map file again on the search path.
  if (!paths_kept) {
    // Kept on the first start only: a second start on the same object would otherwise save the
    // paths the first one put in place, and the destructor would restore those.
    kept_search_path = data_search_path;
    kept_saved_games = saved_games_dir;
    paths_kept = true;
  }
  data_search_path = {directory};
  saved_games_dir = directory;
  saved_games_dir.append_part("Saved Games");
  if (!state_kept && trace::program::enter_game_in_progress(kept_state, kept_user))
    state_kept = true;

  restore_builtin_physics_definitions();
  game_is_networked = false;
  initialize_players();
  reset_level_loader_state();
  game_error_clear();
  select_map_file(map);

  networked = network_game;
  player_start_data starts[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS] = {};
  game_setup_data setup;
  entry_point entry;
  int16 count = 0;
  if (networked) {
    const game_info* info = net_get_game_data();
    if (!info) {
      error = "the network holds no game";
      return false;
    }
    count = NetGetNumberOfPlayers();
    // The count indexes starts here and later staged and gone, all of the same fixed size, so it
    // is checked before the first use.
    if (count < 1 || count > MAXIMUM_NUMBER_OF_NETWORK_PLAYERS) {
      error = "the network holds " + std::to_string(count) + " players";
      return false;
    }
    for (int16 i = 0; i < count; ++i)
      starts[i] = start_of(*net_get_player_data(i), net_get_player_identifier(i));
    setup_from_game_info(*info, setup, entry);
  } else {
    count = 1;
    starts[0] = start_of(settings.player, 0);
    setup_from_game_info(settings.info, setup, entry);
  }

  // The count stays 0 until new_game succeeds, so that step refuses to run if the level cannot be
  // loaded.
  player_count = 0;
  ticks_run = 0;
  for (std::deque<action_flags>& queue : staged)
    queue.clear();
  std::fill(std::begin(gone), std::end(gone), false);
  // Emptied first because reset(new ...) builds the new object before it destroys the old one;
  // this way two recorders never exist at once.
  events.reset();
  if (settings.plain_animations && !animated)
    animated.reset(new trace::plain_animations);
  events.reset(new trace::world_events);
  // A copy is kept because enter_next_level calls it again and has no settings at hand.
  protocol_starting = settings.protocol_starting;
  if (networked && protocol_starting)
    protocol_starting();
  if (!new_game(count, networked, &setup, starts, &entry)) {
    error = trace::game_error_text("level " + std::to_string(entry.level_number) + " of \"" + settings.map_path +
                            "\" could not be played");
    return false;
  }
  set_world_prediction(true);
  player_count = count;
  return true;
}

// Lines are added in a fixed order: players gone, then the world's events; step and
// enter_next_level append theirs afterwards. The recorder is emptied into heard even when
// every_event is off, and the lines are then dropped.
void driven_game::fill_report(tick_report& report, bool every_event)
{
  report.tick = ticks_run;
  report.hash = networked ? shared_world_hash(kept_projectile_flags) : world_state_hash();
  // The second condition covers start_report, whose report holds no flags yet.
  for (int16 i = 0; i < player_count && size_t(i) < report.flags.size(); ++i) {
    // gone remembers who was reported, so a player whose dead flag comes at ticks 40 and 41 is
    // named only at 40.
    if (report.flags[size_t(i)] == NET_DEAD_ACTION_FLAG && !gone[i]) {
      gone[i] = true;
      report.events.push_back("player " + std::to_string(i) + " gone");
    }
  }
  std::vector<std::string> heard = events->take();
  if (every_event)
    report.events.insert(report.events.end(), heard.begin(), heard.end());
}

tick_report driven_game::start_report(bool every_event)
{
  tick_report report;
  fill_report(report, every_event);
  report.events.insert(report.events.begin(), "players " + std::to_string(player_count) + ", local player " +
                                                  std::to_string(local_player_index));
  return report;
}

// Moves the waiting flags into staged, and once every player has at least one word, hands the
// world a single word per player, runs it and fills the report. A waiting result uses up no flags
// and leaves the tick count alone, so the caller can simply call again.
driven_game::step_result driven_game::step(tick_report& report, bool every_event, std::string& error)
{
  report = tick_report();
  if (player_count == 0 || !events) {
    error = "no game was started";
    return failed;
  }
  if (events->ending() != trace::world_events::still_playing) {
    error = "the game is over";
    return failed;
  }
  // Alone, the input task reads the next word as it does once a tick.
  if (!networked)
    input_controller();

  // The protocol queues flags under the timer-task mutex, from its own
  // threads: while it is held here nothing is queued behind the world's
  // back, and the world sees exactly one tick's flags.
  ActionQueues* real = real_action_queues();
  if (!take_mytm_mutex()) {
    error = "the timer-task mutex cannot be taken";
    return failed;
  }
  // Every queue is drained even after one is found empty. With three words for player 0 and none
  // for player 1, the three are staged and the step waits; when player 1's first word comes, one
  // tick runs and two words stay staged for player 0.
  bool ready = true;
  for (int16 i = 0; i < player_count; ++i) {
    while (real->count_available(i) > 0)
      staged[i].push_back(real->dequeue(i));
    ready = ready && !staged[i].empty();
  }
  if (!ready) {
    // The mutex has to be given up on this path too, or the protocol could not queue the flags
    // being waited for.
    release_mytm_mutex();
    return waiting;
  }
  // The real queues are empty after the drain, so one word put back per player limits the world to
  // one tick.
  for (int16 i = 0; i < player_count; ++i) {
    const action_flags flags = staged[i].front();
    staged[i].pop_front();
    real->enqueue(i, &flags, 1);
    report.flags.push_back(flags);
  }
  const world_tick_result result = world_tick();
  release_mytm_mutex();

  ++ticks_run;
  const trace::world_events::ending_kind ending = events->ending();
  // A tick count other than 1 is accepted only when the world has just ended the level or the
  // game. ticks_run is already raised, so the message names the tick that went wrong.
  if (result.ticks != 1 && ending == trace::world_events::still_playing) {
    error = "tick " + std::to_string(ticks_run) + ": the world ran " + std::to_string(result.ticks) + " ticks";
    return failed;
  }
  // Filled before any level change, so the hash is that of the level being left, not of the next
  // one.
  fill_report(report, every_event);
  switch (ending) {
  case trace::world_events::still_playing:
    return ticked;
  case trace::world_events::level_left:
    return enter_next_level(report, error) ? ticked : failed;
  case trace::world_events::game_won:
    report.events.push_back("the game is won");
    return ended;
  case trace::world_events::game_over:
    report.events.push_back("the game is over");
    return ended;
  }
  // Reached only if ending holds none of the listed values.
  return failed;
}

// Runs inside the step whose tick ended the level. ticks_run and gone are left as they are, so
// tick numbers run on across levels and a player already reported gone is not reported again.
bool driven_game::enter_next_level(tick_report& report, std::string& error)
{
  // Read now, since the recorder that knows the next level is replaced below.
  const int16 level = events->next_level();
  report.events.push_back("level " + std::to_string(level) + " is next");
  // The shell stops the protocol before the next level's data.
  if (networked && !stop_protocol()) {
    error = "tick " + std::to_string(ticks_run) + ": the protocol did not stop cleanly at the level's end";
    return false;
  }
  // Flags the protocol delivered past the level's end belong to no level.
  for (std::deque<action_flags>& queue : staged)
    queue.clear();
  // A fresh recorder takes the place of the one that holds the level's ending, which would make
  // the next step refuse to run.
  events.reset();
  events.reset(new trace::world_events);
  entry_point entry = entry_point();
  entry.level_number = level;
  if (networked && protocol_starting)
    protocol_starting();
  if (!change_level(&entry, false)) {
    error = trace::game_error_text("tick " + std::to_string(ticks_run) + ": level " + std::to_string(level) +
                            " could not be entered");
    return false;
  }
  report.events.push_back("level " + std::to_string(level) + " entered");
  return true;
}

bool driven_game::stop_protocol() { return networked ? net_stop_protocol() : true; }

} // namespace driver
