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

// A script hook told to the events, then to the table laid under.
template <auto Entry, auto Heard, typename = decltype(Entry)>
struct hook_heard;

template <auto Entry, auto Heard, typename... Arguments>
struct hook_heard<Entry, Heard, void (*world_services::*)(Arguments...)> {
  static void call(Arguments... arguments)
  {
    Heard(arguments...);
    (behind.*Entry)(arguments...);
  }
};

template <auto Entry, auto Heard>
void hear()
{
  hearing_table.*Entry = &hook_heard<Entry, Heard>::call;
}

} // namespace

void hear_world_events()
{
  before = &services();
  behind = *before;
  hearing_table = behind;
  hear<&world_services::script_hook_player_damaged, &world_events::heard_player_damaged>();
  hear<&world_services::script_hook_player_killed, &world_events::heard_player_killed>();
  hear<&world_services::script_hook_monster_killed, &world_events::heard_monster_killed>();
  hear<&world_services::script_hook_player_revived, &world_events::heard_player_revived>();
  hear<&world_services::script_hook_light_switch_used, &world_events::heard_light_switch_used>();
  hear<&world_services::script_hook_platform_switch_used, &world_events::heard_platform_switch_used>();
  hear<&world_services::script_hook_tag_switch_used, &world_events::heard_tag_switch_used>();
  hear<&world_services::script_hook_recharge_started, &world_events::heard_recharge_started>();
  hear<&world_services::script_hook_recharge_stopped, &world_events::heard_recharge_stopped>();
  hear<&world_services::script_hook_pattern_buffer_used, &world_events::heard_pattern_buffer_used>();
  hear<&world_services::script_hook_terminal_entered, &world_events::heard_terminal_entered>();
  hear<&world_services::script_hook_item_gained, &world_events::heard_item_gained>();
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
