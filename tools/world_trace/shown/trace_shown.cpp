// A scripted game in a program of the whole engine: the world's events are
// heard where the shell hears them (the terminals tell their own there),
// the game state is the game flow's, and shapes files and collections are
// the renderer's.
#include "trace_program.h"

#include <type_traits>

#include "FileHandler.h"
#include "interface.h"
#include "script_hooks.h"
#include "shapes.h"
#include "trace_events.h"

namespace trace {
namespace program {

namespace {

// Both pointers are filled by hear_world_events and cleared by stop_hearing_world_events. Either
// may be null while events are heard, when nothing was set before, so each use tests it first.
const script_hook_listener* kept_listener = nullptr;
const game_flow_requests* kept_requests = nullptr;

// Each hook told to the events, then passed on to the listener set before.
template <auto Entry, auto Heard, typename = decltype(Entry)>
struct passing;

// The argument types are taken from the type of the hook's member pointer, which gives on the very
// signature its field wants. A hook that does not return void matches no definition and fails to
// compile.
template <auto Entry, auto Heard, typename... Arguments>
struct passing<Entry, Heard, void (*script_hook_listener::*)(Arguments...)> {
  static void on(Arguments... arguments)
  {
    // A hook paired with nullptr has no event to tell. The test is made at compile time because a
    // call through nullptr would not compile.
    if constexpr (!std::is_null_pointer_v<decltype(Heard)>)
      Heard(arguments...);
    // The former listener may be missing, or may have left this one hook empty.
    if (kept_listener && kept_listener->*Entry)
      (kept_listener->*Entry)(arguments...);
  }
};

template <auto Entry, auto Heard>
constexpr auto pass = &passing<Entry, Heard>::on;

// Hooks that tell no event are filled in too: this table takes the former listener's place, and an
// empty entry would cut that listener off from the hook. A hook added to script_hook_listener
// needs a line here for the same reason, as the empty braces leave it null.
const script_hook_listener hearing = [] {
  using l = script_hook_listener;
  using e = world_events;
  script_hook_listener h = {};
  h.light_activated = pass<&l::light_activated, nullptr>;
  h.platform_activated = pass<&l::platform_activated, nullptr>;
  h.player_revived = pass<&l::player_revived, &e::heard_player_revived>;
  h.player_killed = pass<&l::player_killed, &e::heard_player_killed>;
  h.monster_killed = pass<&l::monster_killed, &e::heard_monster_killed>;
  h.player_damaged = pass<&l::player_damaged, &e::heard_player_damaged>;
  h.recharge_started = pass<&l::recharge_started, &e::heard_recharge_started>;
  h.recharge_stopped = pass<&l::recharge_stopped, &e::heard_recharge_stopped>;
  h.tag_switch_used = pass<&l::tag_switch_used, &e::heard_tag_switch_used>;
  h.light_switch_used = pass<&l::light_switch_used, &e::heard_light_switch_used>;
  h.platform_switch_used = pass<&l::platform_switch_used, &e::heard_platform_switch_used>;
  h.terminal_entered = pass<&l::terminal_entered, &e::heard_terminal_entered>;
  h.terminal_exited = pass<&l::terminal_exited, &e::heard_terminal_exited>;
  h.pattern_buffer_used = pass<&l::pattern_buffer_used, &e::heard_pattern_buffer_used>;
  h.item_gained = pass<&l::item_gained, &e::heard_item_gained>;
  h.item_created = pass<&l::item_created, nullptr>;
  h.projectile_detonated = pass<&l::projectile_detonated, nullptr>;
  h.world_ticked = pass<&l::world_ticked, nullptr>;
  h.level_entered = pass<&l::level_entered, nullptr>;
  h.level_leaving = pass<&l::level_leaving, nullptr>;
  h.level_cleaned_up = pass<&l::level_cleaned_up, nullptr>;
  return h;
}();

// The event is noted before the request goes on, so world_events already knows the new ending
// while the former flow acts on it.
void request_state(int16 new_state)
{
  world_events::heard_state_request(new_state);
  if (kept_requests)
    kept_requests->request_game_state(new_state);
}

void set_destination(int16 level_number)
{
  world_events::heard_destination(level_number);
  if (kept_requests)
    kept_requests->set_change_level_destination(level_number);
}

// A flow set before decides by itself. Without one, the answer is yes once a change of level has
// been requested and no later request has replaced that ending.
bool advance_level()
{
  if (kept_requests)
    return kept_requests->advance_to_pending_level();
  return world_events::leaving_level();
}

} // namespace

void hear_world_events()
{
  // The former listener comes back from the call that replaces it, but the former requests have to
  // be fetched before the new ones are set.
  kept_listener = set_script_hook_listener(&hearing);
  kept_requests = get_game_flow_requests();
  // Static, so that the address handed over stays valid after this function returns. The three
  // functions stand in the order of the struct's fields.
  static const game_flow_requests requests = {request_state, set_destination, advance_level};
  set_game_flow_requests(&requests);
}

// Puts the former pair back without looking at what is in place, so anything set since
// hear_world_events is replaced as well.
void stop_hearing_world_events()
{
  set_script_hook_listener(kept_listener);
  set_game_flow_requests(kept_requests);
  kept_listener = nullptr;
  kept_requests = nullptr;
}

// On false nothing is changed and the two kept values are not written, so they are fit for
// put_back_game_state only after true.
bool enter_game_in_progress(int16& kept_state, int16& kept_user)
{
  if (game_state.state == _game_in_progress || game_state.state == _switch_demo)
    return false;
  kept_state = game_state.state;
  kept_user = game_state.user;
  game_state.state = _game_in_progress;
  game_state.user = _single_player;
  return true;
}

void put_back_game_state(int16 state, int16 user)
{
  game_state.state = state;
  game_state.user = user;
}

bool read_shapes_file(const std::string& path)
{
  FileSpecifier shapes(path);
  return read_collection_headers(shapes);
}

void forget_shapes_file()
{
  // The collections are unloaded before the file is forgotten. The leading colons below pick the
  // engine's function of the same name; without them this function would call itself without end.
  unload_all_collections();
  ::forget_shapes_file();
}

} // namespace program
} // namespace trace
