// A scripted game in a program of the whole engine: the world's events are
// heard where the shell hears them (the terminals tell their own there),
// the game state is the game flow's, and shapes files and collections are
// the renderer's.
#include "trace_program.h"

#include "FileHandler.h"
#include "interface.h"
#include "script_hooks.h"
#include "shapes.h"
#include "trace_events.h"

namespace trace {
namespace program {

namespace {

script_hook_observer kept_observer = nullptr;
const game_flow_requests* kept_requests = nullptr;

void observe(const char* name, const int32* arguments, size_t count)
{
  world_events::heard_hook(name, arguments, count);
  if (kept_observer)
    kept_observer(name, arguments, count);
}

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

bool advance_level()
{
  if (kept_requests)
    return kept_requests->advance_to_pending_level();
  return world_events::leaving_level();
}

} // namespace

void hear_world_events()
{
  kept_observer = get_script_hook_observer();
  kept_requests = get_game_flow_requests();
  set_script_hook_observer(observe);
  static const game_flow_requests requests = {request_state, set_destination, advance_level};
  set_game_flow_requests(&requests);
}

void stop_hearing_world_events()
{
  set_script_hook_observer(kept_observer);
  set_game_flow_requests(kept_requests);
  kept_observer = nullptr;
  kept_requests = nullptr;
}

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
  unload_all_collections();
  ::forget_shapes_file();
}

} // namespace program
} // namespace trace
