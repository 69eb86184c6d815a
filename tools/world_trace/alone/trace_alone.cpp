// A scripted game in a program of the world alone: the world's events are
// heard in its table of services, and the game flow's answers given there,
// each in a table laid over the one in place; no shapes file is read.
#include "trace_program.h"

#include "csalerts.h"
#include "game_states.h"
#include "trace_events.h"
#include "world_services.h"

namespace trace {
namespace program {

namespace {

world_services behind;
const world_services* before = nullptr;
world_services hearing_table;

// A script hook of integer arguments, told by the table's own name of it.
template <auto Entry, typename = decltype(Entry)>
struct hook_heard;

template <auto Entry, typename... Arguments>
struct hook_heard<Entry, void (*world_services::*)(Arguments...)> {
  static const char* name;
  static void call(Arguments... arguments)
  {
    const int32 numbers[] = {int32(arguments)...};
    world_events::heard_hook(name, numbers, sizeof...(Arguments));
    (behind.*Entry)(arguments...);
  }
};

template <auto Entry, typename... Arguments>
const char* hook_heard<Entry, void (*world_services::*)(Arguments...)>::name = nullptr;

#define HEAR_HOOK(entry)                                                                                               \
  do {                                                                                                                 \
    hook_heard<&world_services::entry>::name = #entry;                                                                 \
    hearing_table.entry = hook_heard<&world_services::entry>::call;                                                    \
  } while (false)

} // namespace

void hear_world_events()
{
  before = &services();
  behind = *before;
  hearing_table = behind;
  HEAR_HOOK(script_hook_player_damaged);
  HEAR_HOOK(script_hook_player_killed);
  HEAR_HOOK(script_hook_monster_killed);
  HEAR_HOOK(script_hook_player_revived);
  HEAR_HOOK(script_hook_light_switch_used);
  HEAR_HOOK(script_hook_platform_switch_used);
  HEAR_HOOK(script_hook_tag_switch_used);
  HEAR_HOOK(script_hook_recharge_started);
  HEAR_HOOK(script_hook_recharge_stopped);
  HEAR_HOOK(script_hook_pattern_buffer_used);
  HEAR_HOOK(script_hook_terminal_entered);
  HEAR_HOOK(script_hook_item_gained);
  hearing_table.request_game_state = [](int16 new_state) {
    world_events::heard_state_request(new_state);
    behind.request_game_state(new_state);
  };
  hearing_table.set_change_level_destination = [](int16 level_number) {
    world_events::heard_destination(level_number);
    behind.set_change_level_destination(level_number);
  };
  // No game flow stands behind to decide: the level is left once asked.
  hearing_table.advance_to_pending_level = []() {
    behind.advance_to_pending_level();
    return world_events::leaving_level();
  };
  set_world_services(&hearing_table);
}

void stop_hearing_world_events()
{
  vassert_msg(&services() == &hearing_table, "a table laid over the events' was not taken away first");
  set_world_services(before);
  before = nullptr;
}

namespace {

const world_services* before_game = nullptr;
world_services game_table;

} // namespace

// The world alone is always in a game; here it is one played live by a
// single player, as the game flow would answer.
bool enter_game_in_progress(int16& kept_state, int16& kept_user)
{
  before_game = &services();
  game_table = *before_game;
  game_table.get_game_state = []() -> int16 { return _game_in_progress; };
  game_table.game_is_played_live = []() { return true; };
  set_world_services(&game_table);
  kept_state = kept_user = 0;
  return true;
}

void put_back_game_state(int16, int16)
{
  vassert_msg(&services() == &game_table, "a table laid over the game's was not taken away first");
  set_world_services(before_game);
  before_game = nullptr;
}

bool read_shapes_file(const std::string&) { return false; }

void forget_shapes_file() {}

} // namespace program
} // namespace trace
