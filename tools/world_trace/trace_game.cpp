// Scripted games.
//
// The world runs with prediction switched on throughout: then the world tick
// heeds no clock and runs one real tick for each round of flags, and with
// the local player's flags alone ahead it predicts, as on a network
// player's machine.
#include "trace_game.h"

#include <algorithm>
#include <cstring>

#include "FileHandler.h"
#include "csalerts.h"
#include "dynamic_limits.h"
#include "game_wad.h"
#include "import_definitions.h"
#include "map.h"
#include "player.h"
#include "solenari2.h"
#include "trace_program.h"
#include "world.h"
#include "world_services.h"

namespace trace {

std::string game_error_text(const std::string& what)
{
  int16 type = 0;
  const int16 code = game_error_get(&type);
  std::string text = what;
  if (game_error_pending())
    text += " (game error " + std::to_string(code) + " of type " + std::to_string(type) + ")";
  game_error_clear();
  return text;
}

void start_trace_world()
{
  static bool started = false;
  if (!started) {
    start_world_subsystems();
    // As the shell starts them: no player reads a terminal.
    services().allocate_player_terminal_states();
    started = true;
  }
  resize_dynamic_limit_arrays();
}

scripted_game::~scripted_game()
{
  set_world_prediction(false);
  // Taken away in the order opposite to their start's.
  events.reset();
  animated.reset();
  if (player_count > 0)
    initialize_players();
  if (search_path_kept)
    data_search_path = kept_search_path;
  if (saved_games_kept)
    saved_games_dir = kept_saved_games;
  if (state_kept)
    program::put_back_game_state(kept_state, kept_user);
  if (shapes_read)
    program::forget_shapes_file();
}

bool find_map_file(const std::string& path, FileSpecifier& map, FileSpecifier& directory, std::string& error)
{
  map = FileSpecifier(path);
  if (!map.exists_as_file() || map.get_file_type() != _file_type_map) {
    error = "\"" + path + "\" is no map file";
    return false;
  }
  std::string folder, leaf;
  map.split_into_directory_and_leaf(folder, leaf);
  directory = FileSpecifier(folder.empty() ? "." : folder);
  return true;
}

bool scripted_game::start(const game_start& start, std::string& error)
{
  start_trace_world();
  if (start.players < 1 || start.players > MAXIMUM_NUMBER_OF_PLAYERS) {
    error = "a game has 1 to " + std::to_string(MAXIMUM_NUMBER_OF_PLAYERS) + " players, not " +
            std::to_string(start.players);
    return false;
  }
  FileSpecifier map, directory;
  if (!find_map_file(start.map_path, map, directory, error))
    return false;
  // A saved game finds its map file again on the search path.
  if (!search_path_kept) {
    kept_search_path = data_search_path;
    search_path_kept = true;
  }
  data_search_path = {directory};
  if (!saved_games_kept) {
    kept_saved_games = saved_games_dir;
    saved_games_kept = true;
  }
  saved_games_dir = directory;
  saved_games_dir.append_part("Saved Games");
  if (!saved_games_dir.exists())
    saved_games_dir.create_directory();

  // The world's rules for a game played live (save points, terminals) ask
  // for a game in progress; a caller that runs the game flow itself keeps
  // its own.
  if (!state_kept && program::enter_game_in_progress(kept_state, kept_user))
    state_kept = true;
  if (start.plain_animations && !start.shapes_path.empty()) {
    error = "plain animations are for games without a shapes file";
    return false;
  }
  if (!start.shapes_path.empty()) {
    shapes_read = true;
    if (!program::read_shapes_file(start.shapes_path)) {
      error = "cannot read the shapes file \"" + start.shapes_path + "\"";
      return false;
    }
  }

  // The definitions as the program started them: a game writes into them
  // (timings derived from its weapons' sequences, the damage scales of
  // detonations), and each scripted game starts as the program's first.
  restore_builtin_physics_definitions();
  game_is_networked = false;
  initialize_players();
  reset_level_loader_state();
  game_error_clear();
  select_map_file(map);

  game_setup_data setup = game_setup_data();
  setup.initial_random_seed = start.seed;
  setup.difficulty_level = start.difficulty;
  setup.game_type = start.game_type;
  setup.game_options = start.game_options;
  std::vector<player_start_data> starts(size_t(start.players));
  for (int16 i = 0; i < start.players; ++i) {
    player_start_data& s = starts[size_t(i)];
    s = player_start_data();
    s.team = s.color = int16(i % NUMBER_OF_TEAM_COLORS);
    s.identifier = i;
    snprintf(s.name, sizeof s.name, "Player %d", int(i));
  }
  entry_point entry = entry_point();
  entry.level_number = start.level;

  player_count = 0;
  ticks_run = 0;
  local_ahead.clear();
  // The events are heard on top of the animations: the later goes first.
  events.reset();
  if (start.plain_animations && !animated)
    animated.reset(new plain_animations);
  else if (!start.plain_animations)
    animated.reset();
  events.reset(new world_events);
  if (!new_game(start.players, false, &setup, starts.data(), &entry)) {
    error = game_error_text(("level " + std::to_string(start.level) + " of \"" + start.map_path +
                             "\" could not be played")
                                .c_str());
    return false;
  }
  set_world_prediction(true);
  player_count = start.players;
  return true;
}

uint32 scripted_game::predicted_ticks() const { return world_predicted_tick_count(); }

bool scripted_game::finished() const { return events && events->ending() != world_events::still_playing; }

std::vector<std::string> scripted_game::take_events()
{
  return events ? events->take() : std::vector<std::string>();
}

bool scripted_game::enter_next_level(std::string& error)
{
  if (!events || events->ending() != world_events::level_left) {
    error = "the world left no level";
    return false;
  }
  const int16 level = events->next_level();
  // The events of the level left stay told; the game is played again.
  const std::vector<std::string> told = events->take();
  events.reset();
  events.reset(new world_events);
  for (const std::string& what : told)
    events->tell(what);
  entry_point entry = entry_point();
  entry.level_number = level;
  if (!change_level(&entry, false)) {
    error = game_error_text(("level " + std::to_string(level) + " could not be entered").c_str());
    return false;
  }
  events->tell("level " + std::to_string(level) + " entered");
  return true;
}

bool scripted_game::tick(const std::vector<action_flags>& flags, std::string& error)
{
  if (player_count == 0) {
    error = "no game was started";
    return false;
  }
  if (finished()) {
    error = "tick " + std::to_string(ticks_run + 1) + ": the game is finished";
    return false;
  }
  ActionQueues* queues = real_action_queues();
  for (int16 i = 0; i < player_count; ++i) {
    const action_flags word = size_t(i) < flags.size() ? flags[size_t(i)] : 0;
    if (i == local_player_index && !local_ahead.empty()) {
      if (word != local_ahead.front()) {
        error = "tick " + std::to_string(ticks_run + 1) + ": the local player's flags differ from those predicted";
        return false;
      }
      local_ahead.pop_front();
      continue;
    }
    queues->enqueue(i, &word, 1);
  }
  const world_tick_result result = world_tick();
  const bool asked_to_end = events && events->ending() != world_events::still_playing;
  if (result.ticks != 1 && !asked_to_end) {
    error = "tick " + std::to_string(ticks_run + 1) + ": the world ran " + std::to_string(result.ticks) +
            " ticks (a level change or the end of the game stops it)";
    return false;
  }
  ++ticks_run;
  if (events && events->take_save_point_use()) {
    // A failed save sets the player's last save back to 0.
    const player_data* player = player_data_at(size_t(local_player_index));
    events->tell(player->ticks_at_last_successful_save != 0 ? "the game is saved" : "the game could not be saved");
  }
  if (asked_to_end) {
    if (events->ending() == world_events::level_left)
      events->tell("level " + std::to_string(events->next_level()) + " is next");
    for (int16 i = 0; i < player_count; ++i) {
      const player_data* player = player_data_at(size_t(i));
      events->tell("player " + std::to_string(i) + (PLAYER_IS_DEAD(player) ? " dead" : " alive") + ", energy " +
                   std::to_string(player->suit_energy) + ", oxygen " + std::to_string(player->suit_oxygen));
    }
    return true;
  }
  if (world_predicted_tick_count() != local_ahead.size()) {
    error = "tick " + std::to_string(ticks_run) + ": " + std::to_string(world_predicted_tick_count()) +
            " ticks predicted ahead, not " + std::to_string(local_ahead.size());
    return false;
  }
  return true;
}

bool scripted_game::predict(action_flags local_flags, std::string& error)
{
  if (player_count < 2) {
    error = "prediction needs a second player, whose flags the local player runs ahead of";
    return false;
  }
  if (local_player_index < 0 || local_player_index >= player_count) {
    error = "the game has no local player";
    return false;
  }
  real_action_queues()->enqueue(local_player_index, &local_flags, 1);
  local_ahead.push_back(local_flags);
  const world_tick_result result = world_tick();
  if (result.ticks != 0 || !result.changed || world_predicted_tick_count() != local_ahead.size()) {
    error = "tick " + std::to_string(ticks_run) + ": the world did not predict tick " +
            std::to_string(ticks_run + int32(local_ahead.size()));
    return false;
  }
  return true;
}

bool scripted_game::save_and_restore(const std::string& path, std::string& error)
{
  if (player_count == 0) {
    error = "no game was started";
    return false;
  }
  if (!local_ahead.empty()) {
    error = "a game is not saved while predicted ticks are applied";
    return false;
  }
  FileSpecifier file(path);
  if (!write_saved_game(file)) {
    error = game_error_text(("the game could not be saved as \"" + path + "\"").c_str());
    return false;
  }
  if (!restore_saved_game(file)) {
    error = game_error_text(("the saved game \"" + path + "\" could not be restored").c_str());
    return false;
  }
  // As the shell resumes a saved game: the saved players keep their
  // starts, the first is this machine's.
  select_local_player(0);
  select_viewed_player(0);
  if (!enter_level(true)) {
    error = game_error_text("the restored level could not be entered");
    return false;
  }
  set_world_prediction(true);
  return true;
}

} // namespace trace
