// The level script's instructions on the local player, the map's tags,
// lights and platforms, the interface and sound, and the queues through
// which a script steers the local player's input.
#include <cstring>

#include "ActionQueues.h"
#include "Logging.h"
#include "action_flags.h"
#include "devices.h"
#include "items.h"
#include "lightsource.h"
#include "map.h"
#include "monsters.h"
#include "objects.h"
#include "platforms.h"
#include "player.h"
#include "script_interpreter.h"
#include "script_state.h"
#include "weapons.h"
#include "world.h"
#include "world_services.h"

namespace {

// ---- The local player ----

const uint16 _player_is_script_controlled = 0x8000;
// A dead or dying player is neither hurt nor disabled by a script.
const uint16 _player_out_of_the_script_s_reach = _player_is_dead | _player_is_totally_dead;

// Whether the refusal to act in a game of several players was noted.
bool several_players_noted = false;

// The player whose input this machine supplies, or null.  In a game of more
// than one player every machine has its own local player: a script acting
// on it would change a different player on each machine and split the
// worlds, so it acts on none (noted once a game).
player_data* scripted_player()
{
  // Both pointers are tested first, so the handlers that go through here do nothing when there is
  // no world or no player array.
  if (!dynamic_world || !players)
    return nullptr;
  const int16 count = dynamic_world->player_count;
  // Stops at the count, before the local index is looked at: with two players the answer is null
  // on every machine, whichever player is local.
  if (count > 1) {
    if (!several_players_noted)
      logNote("the level script acts on no player in a game of %d players", int(count));
    several_players_noted = true;
    return nullptr;
  }
  // Seeing a game of at most one player arms the note again, so a later game of several players is
  // logged afresh.
  several_players_noted = false;
  // The index is signed and becomes a size_t below, so a negative one has to be turned away here
  // or it would turn into a huge offset.
  if (local_player_index < 0 || local_player_index >= count)
    return nullptr;
  return player_data_at(size_t(local_player_index));
}

// ---- Operands ----

inline int16 saturated_int16(int32 value)
{
  // Clamps instead of wrapping: 40000 gives 32767 and -40000 gives -32768, where a bare cast would
  // turn 40000 into -25536.
  return value > INT16_MAX ? int16(INT16_MAX) : value < INT16_MIN ? int16(INT16_MIN) : int16(value);
}

// Modes 0 to 3 read operand 1 (bit 0) and operand 2 (bit 1) through
// variables; the others do nothing.
inline bool two_operand_mode(int16 mode) { return mode >= 0 && mode <= 3; }

// The value of op1 in mode 0, of var(op1) in mode 1; false in other modes.
bool first_operand_of_modes_0_1(int16 mode, float op1, float& value)
{
  // In any other mode value is left as it was, so a caller sets it beforehand and goes by the
  // returned bool.
  if (mode == 0)
    value = op1;
  else if (mode == 1)
    value = get_script_variable(script_truncate(op1));
  else
    return false;
  return true;
}

// The first operand of the "get" instructions on polygons and lights: op1
// in mode 2, var(op1) in mode 3; false in other modes.
bool first_operand_of_modes_2_3(int16 mode, float op1, float& value)
{
  // These instructions write their result to the variable that op2 names, so bit 1 is set in both
  // accepted modes and bit 0 alone decides how op1 is read.
  if (mode == 2)
    value = op1;
  else if (mode == 3)
    value = get_script_variable(script_truncate(op1));
  else
    return false;
  return true;
}

// The index comes as a float because operands do; it is cut to a whole number here so that the
// handlers can pass op2 or op1 straight on.
void set_variable(float index, float value) { set_script_variable(script_truncate(index), value); }

// Half a unit either side of zero still counts as off: 0.5 and -0.5 are off, 0.6 and -1 are on.
inline bool state_is_on(float state) { return state < -0.5f || state > 0.5f; }

// ---- The map ----

bool polygon_exists(int32 index)
{
  // The index must lie within both the world's own count and the array's length, as the two are
  // kept separately. The sign is tested before the cast to unsigned.
  return index >= 0 && index < dynamic_world->polygon_count && size_t(index) < map_polygons.size();
}

// The platform of a platform polygon, or null.
platform_data* platform_of_polygon(int32 polygon_index)
{
  if (!polygon_exists(polygon_index))
    return nullptr;
  const polygon_data* polygon = polygon_data_at(polygon_index);
  // The permutation is taken as a platform index only once the type is known to be a platform, so
  // this test must come before it is read.
  if (polygon->type != _polygon_is_platform)
    return nullptr;
  const int32 platform_index = polygon->permutation;
  // The index comes from map data, so it is checked against the count and the array before use; a
  // polygon with a bad one is treated as having no platform.
  if (platform_index < 0 || platform_index >= dynamic_world->platform_count ||
      size_t(platform_index) >= platforms.size())
    return nullptr;
  return platform_data_at(platform_index);
}

// The pointer must lead into the platforms array, since the index is its distance from the first
// element.
int16 platform_index_of(const platform_data* platform) { return int16(platform - platforms.data()); }

// One lit light or one active platform with the tag is enough. The lights are searched first, and
// a tag that nothing carries is off.
bool tag_is_on(int32 tag)
{
  for (size_t index = 0; index < lights.size(); ++index) {
    const light_data& light = lights[index];
    // The slot test comes first so that a tag left in a free slot does not count.
    if (SLOT_IS_USED(&light) && light.static_data.tag == tag && light_is_on(index))
      return true;
  }
  // A negative count is made zero before the conversion, which would otherwise turn it into a huge
  // unsigned number.
  const size_t platform_count = dynamic_world->platform_count > 0 ? size_t(dynamic_world->platform_count) : 0;
  for (size_t index = 0; index < platform_count && index < platforms.size(); ++index) {
    const platform_data& platform = platforms[index];
    if (platform.tag == tag && (platform.dynamic_flags & _platform_is_active))
      return true;
  }
  return false;
}

// ---- The script's action queues ----

const unsigned int SCRIPT_QUEUE_SIZE = 1024;
// Made at start-up so that no tick allocates; handed to the world from the
// first Player_Control on.
ActionQueues* script_action_queues = nullptr;
// Raised by player_control and not lowered by any function here; until then
// get_script_action_queues answers null even though the queues exist.
bool script_action_queues_in_use = false;

// The position in this table is the code a script uses: 0 moves forward, 10 is the second trigger.
// Reordering or inserting entries changes what existing scripts do.
const action_flags player_control_flags[] = {
    _af_move_forward, _af_move_backward, _af_sidestep_left, _af_sidestep_right, _af_turn_left, _af_turn_right,
    _af_look_up,      _af_look_down,     _af_action,        _af_trigger,        _af_second_trigger,
};
const int32 NUMBER_OF_PLAYER_CONTROL_FLAGS = int32(sizeof(player_control_flags) / sizeof(player_control_flags[0]));
// These codes follow on from the table's eleven entries, 0 to 10. player_control tries the table
// first, so a twelfth entry there would take code 11 away from _start_queue.
enum { _start_queue = 11, _stop_queue = 12, _reset_queue = 13 };
const int32 MAXIMUM_PLAYER_CONTROL_COUNT = 1024;

// ---- The handlers ----

void inflict_damage(int32, int16 mode, float op1, float, float)
{
  // Mode 1 alone reads a variable; every other mode takes op1 as the amount itself.
  const float amount = mode == 1 ? get_script_variable(script_truncate(op1)) : op1;
  player_data* player = scripted_player();
  if (!player || (player->flags & _player_out_of_the_script_s_reach))
    return;
  // Value-initialised, so a field not set below starts at zero and not at whatever was on the
  // stack.
  damage_definition damage = damage_definition();
  damage.type = _damage_crushing;
  damage.flags = 1;
  damage.base = saturated_int16(script_truncate(amount));
  damage.random = 0;
  damage.scale = FIXED_ONE;
  player_take_damage(player->monster_index, NONE, NONE, damage, NONE);
}

void enable_player(int32, int16, float, float, float)
{
  // Unlike disable_player this does not look at the death flags: clearing the bit is done for a
  // dead player too.
  if (player_data* player = scripted_player())
    player->flags = uint16(player->flags & ~_player_is_zombie);
}

void disable_player(int32, int16, float, float, float)
{
  player_data* player = scripted_player();
  if (player && !(player->flags & _player_out_of_the_script_s_reach))
    player->flags = uint16(player->flags | _player_is_zombie);
}

// The view size Hide_Interface replaced.
int16 saved_view_size = 2;

void hide_interface(int32, int16, float, float, float)
{
  // A negative size means there is nothing to change; the call then ends before the saved size is
  // overwritten.
  const int16 size = services().view_size();
  if (size < 0)
    return;
  saved_view_size = size;
  const int16 without_hud = services().view_size_without_hud(size);
  if (without_hud >= 0 && without_hud != size)
    services().apply_view_size(without_hud);
}

void show_interface(int32, int16, float, float, float)
{
  const int16 size = services().view_size();
  // A size that maps to itself is one already without the panels. In any other size they are
  // showing, so the script's request is dropped and the saved size is not applied.
  if (size < 0 || services().view_size_without_hud(size) != size)
    return;
  // Without an earlier hide_interface this is the starting value, 2.
  services().apply_view_size(saved_view_size);
  services().draw_hud_panels();
}

void set_tag_state(int32, int16 mode, float op1, float op2, float)
{
  if (!two_operand_mode(mode))
    return;
  // Each bit of the mode covers its own operand: in mode 2, op1 is the tag itself and op2 names
  // the variable that holds the state.
  const int16 tag = saturated_int16(script_truncate(script_operand(mode, 0, op1)));
  const bool on = state_is_on(script_operand(mode, 1, op2));
  // Lights, platforms and panels are all given the same tag and state, so that the switches on the
  // walls agree with what they control.
  switch_tagged_lights(tag, on);
  request_tagged_platforms_state(tag, on);
  update_panels_for_target(_panel_is_tag_switch, tag, on);
}

void get_tag_state(int32, int16 mode, float op1, float op2, float)
{
  // The tag is read from a variable in mode 3 only, and taken from op1 otherwise. No mode is
  // refused, so op2's variable always receives 1 or 0.
  const float tag = mode == 3 ? get_script_variable(script_truncate(op1)) : op1;
  set_variable(op2, tag_is_on(script_round_down(tag)) ? 1.0f : 0.0f);
}

void get_life(int32, int16 mode, float op1, float, float)
{
  // In mode 0 op1 is a plain number and names no variable to store into. With no player to read,
  // the variable keeps its old value.
  if (mode == 0)
    return;
  if (const player_data* player = scripted_player())
    set_variable(op1, float(player->suit_energy));
}

void set_life(int32, int16 mode, float op1, float, float)
{
  float value = 0.0f;
  if (first_operand_of_modes_0_1(mode, op1, value)) {
    // The int16 range is the only limit applied: a script may set any energy within it, negative
    // values included, and 40000 is stored as 32767.
    if (player_data* player = scripted_player())
      player->suit_energy = saturated_int16(script_round_down(value));
  }
  // Reached in every case, even when the mode was refused or there was no player to change.
  services().flag_energy_redraw();
}

void get_oxygen(int32, int16 mode, float op1, float, float)
{
  if (mode == 0)
    return;
  if (const player_data* player = scripted_player())
    set_variable(op1, float(player->suit_oxygen));
}

void set_oxygen(int32, int16 mode, float op1, float, float)
{
  float value = 0.0f;
  if (first_operand_of_modes_0_1(mode, op1, value)) {
    if (player_data* player = scripted_player())
      player->suit_oxygen = saturated_int16(script_round_down(value));
  }
  services().flag_oxygen_redraw();
}

void add_item(int32, int16 mode, float op1, float, float)
{
  float value = 0.0f;
  if (!first_operand_of_modes_0_1(mode, op1, value))
    return;
  const int32 type = script_round_down(value);
  // The range is checked on the full 32 bits before the cast to int16, which could otherwise fold
  // a large number onto a valid item.
  if (type < 0 || type >= NUMBER_OF_ITEMS || !item_definition_at(int16(type)))
    return;
  // The call serves as a test: a player coming back also means local_player_index is in range for
  // the line below.
  if (scripted_player())
    give_item_to_player(local_player_index, int16(type));
}

// The weapon whose item type the script names.
int16 weapon_of_item(int32 item_type)
{
  // The numbers are item types, not weapon indices. One that is not listed, such as 2, selects the
  // fist.
  switch (item_type) {
  case 1: return _weapon_magnum;
  case 3: return _weapon_plasma_pistol;
  case 5: return _weapon_assault_rifle;
  case 8: return _weapon_missile_launcher;
  case 15: return _weapon_flamethrower;
  case 13: return _weapon_alien_weapon;
  case 22: return _weapon_shotgun;
  case 34: return _weapon_smg;
  default: return _weapon_fist;
  }
}

void select_weapon(int32, int16 mode, float op1, float, float)
{
  float value = 0.0f;
  // A mode other than 0 or 1 is not ignored as it is in add_item: it selects the fist.
  const int16 weapon = first_operand_of_modes_0_1(mode, op1, value) ? weapon_of_item(script_round_down(value))
                                                                    : int16(_weapon_fist);
  if (scripted_player())
    switch_to_weapon(local_player_index, weapon);
}

void teleport_player(int32, int16 mode, float op1, float, float)
{
  float value = 0.0f;
  // An unaccepted mode falls back to polygon 0, which is then checked like any other destination.
  const int32 polygon_index = first_operand_of_modes_0_1(mode, op1, value) ? script_round_down(value) : 0;
  // A negative destination would name a level.
  if (!polygon_exists(polygon_index))
    return;
  player_data* player = scripted_player();
  if (!player)
    return;
  // The player and its monster are changed together below, so a missing or free slot ends the call
  // before either has been touched.
  monster_data* body = monster_slot_at(player->monster_index);
  if (!body || SLOT_IS_FREE(body))
    return;
  player->flags = uint16(player->flags | _player_is_teleporting);
  body->action = _monster_is_teleporting;
  // The cast follows the check above; the phase and the delay are set to zero so that nothing is
  // carried over from an earlier teleport.
  player->teleporting_destination = int16(polygon_index);
  player->teleporting_phase = 0;
  player->delay_before_teleport = 0;
  services().begin_fold_effect(true);
  sound_at_object(player->object_index, services().teleport_out_sound());
}

void set_platform_state(int32, int16 mode, float op1, float op2, float)
{
  if (!two_operand_mode(mode))
    return;
  const int32 polygon_index = script_truncate(script_operand(mode, 0, op1));
  platform_data* platform = platform_of_polygon(polygon_index);
  if (!platform)
    return;
  // Compared with exactly zero, not through state_is_on: a state of 0.3 activates a platform but
  // would leave a light off.
  const bool active = script_operand(mode, 1, op2) != 0.0f;
  request_platform_state(platform_index_of(platform), active);
  // The panels are looked up by the polygon's index, while the request above takes the platform's
  // own index; the two must not be swapped.
  update_panels_for_target(_panel_is_platform_switch, int16(polygon_index), active);
}

void get_platform_state(int32, int16 mode, float op1, float op2, float)
{
  float polygon = 0.0f;
  if (!first_operand_of_modes_2_3(mode, op1, polygon))
    return;
  // When the polygon has no platform the variable is not written, so the script still finds its
  // former value there.
  if (const platform_data* platform = platform_of_polygon(script_truncate(polygon)))
    set_variable(op2, (platform->dynamic_flags & _platform_is_active) ? 1.0f : 0.0f);
}

// A light index from a script: negative values wrap round as unsigned.
size_t script_light_index(float value) { return size_t(uint32(script_truncate(value))); }

void set_light_state(int32, int16 mode, float op1, float op2, float)
{
  if (!two_operand_mode(mode))
    return;
  const size_t light_index = script_light_index(script_operand(mode, 0, op1));
  // The only range check here: an index of -1 has become 4294967295, and a null answer is what
  // stops it from reaching switch_light.
  if (!get_light_data(light_index))
    return;
  const bool on = state_is_on(script_operand(mode, 1, op2));
  switch_light(light_index, on);
  update_panels_for_target(_panel_is_light_switch, int16(light_index), on);
}

void get_light_state(int32, int16 mode, float op1, float op2, float)
{
  float light = 0.0f;
  if (!first_operand_of_modes_2_3(mode, op1, light))
    return;
  const size_t light_index = script_light_index(light);
  if (get_light_data(light_index))
    set_variable(op2, light_is_on(light_index) ? 1.0f : 0.0f);
}

void get_player_poly(int32, int16 mode, float op1, float, float)
{
  // op1 has to name the variable that receives the polygon, so no mode but 1 is accepted.
  if (mode != 1)
    return;
  if (const player_data* player = scripted_player())
    set_variable(op1, float(player->supporting_polygon_index));
}

void remove_item(int32, int16 mode, float op1, float, float)
{
  float value = 0.0f;
  if (!first_operand_of_modes_0_1(mode, op1, value))
    return;
  const int32 type = script_truncate(value);
  if (type < 0 || type >= NUMBER_OF_ITEMS)
    return;
  const item_definition* definition = item_definition_at(int16(type));
  player_data* player = scripted_player();
  if (!definition || !player)
    return;
  // Ammunition alone is counted down, by one a call and not below zero. An item of another kind
  // keeps its count, though the change is still reported below.
  if (player->items[type] > 0 && definition->item_kind == _ammunition)
    player->items[type] = int16(player->items[type] - 1);
  services().inventory_item_changed(local_player_index, int16(type));
}

void player_control(int32, int16 mode, float op1, float op2, float)
{
  if (mode != 1 && mode != 3)
    return;
  // In both accepted modes op1 names a variable, so the code is never a plain number; bit 1 of the
  // mode decides only how the count is read.
  const int32 code = script_truncate(get_script_variable(script_truncate(op1)));
  int32 count = script_truncate(mode == 3 ? get_script_variable(script_truncate(op2)) : op2);
  // A count of -5 becomes 0 and one of 5000 becomes 1024, which bounds the loop below.
  count = count < 0 ? 0 : count > MAXIMUM_PLAYER_CONTROL_COUNT ? MAXIMUM_PLAYER_CONTROL_COUNT : count;
  player_data* player = scripted_player();
  if (!player)
    return;
  // From here on the queues are handed out, even if the code turns out to be unknown and nothing
  // is queued.
  script_action_queues_in_use = true;

  if (code >= 0 && code < NUMBER_OF_PLAYER_CONTROL_FLAGS) {
    // Only as many as the queue has room for: one more would wrap it round
    // and lose every flag it holds.
    const unsigned int held = script_action_queues->count_available(local_player_index);
    // One slot must stay empty. With a queue size of 1024 and 10 flags held there is room for
    // 1013, and whatever the count asks beyond that is dropped.
    const int32 room = int32(script_action_queues->queue_size() - 1 - held);
    const action_flags flags = player_control_flags[code];
    for (int32 i = 0; i < count && i < room; ++i)
      script_action_queues->enqueue(local_player_index, &flags, 1);
    return;
  }
  // Starting and stopping change just the player's bit and leave queued flags in place; resetting
  // empties the queues and leaves the bit, so a controlled player stays controlled. The count
  // plays no part in these.
  switch (code) {
  case _start_queue: player->flags = uint16(player->flags | _player_is_script_controlled); break;
  case _stop_queue: player->flags = uint16(player->flags & ~_player_is_script_controlled); break;
  case _reset_queue: script_action_queues->reset_all(); break;
  default: break;
  }
}

void play_sound(int32, int16 mode, float op1, float op2, float)
{
  if (!two_operand_mode(mode))
    return;
  const int16 sound = saturated_int16(script_truncate(script_operand(mode, 0, op1)));
  // The pitch is fixed point with 16 fractional bits: 1.0 becomes 65536 and 1.5 becomes 98304.
  const _fixed pitch = script_truncate(script_operand(mode, 1, op2) * 65536.0f);
  services().play_sound(sound, nullptr, NONE, pitch);
}

void start_fade(int32, int16 mode, float op1, float, float)
{
  float value = 0.0f;
  if (first_operand_of_modes_0_1(mode, op1, value))
    services().start_world_fade(saturated_int16(script_truncate(value)));
}

// The platform flag each of the control instructions reads or writes.
uint32 control_flag_of(int32 opcode)
{
  // Opcodes 100 and 101 get and set the player's flag, 102 and 103 the monsters'. One pair of
  // handlers serves all four and tells them apart here.
  return opcode <= 101 ? _platform_is_player_controllable : _platform_is_monster_controllable;
}

void get_platform_control(int32 opcode, int16 mode, float op1, float op2, float)
{
  float polygon = 0.0f;
  if (!first_operand_of_modes_2_3(mode, op1, polygon))
    return;
  // The permission lies in the static flags, apart from the dynamic flags that hold whether the
  // platform is active.
  if (const platform_data* platform = platform_of_polygon(script_truncate(polygon)))
    set_variable(op2, (platform->static_flags & control_flag_of(opcode)) ? 1.0f : 0.0f);
}

void set_platform_control(int32 opcode, int16 mode, float op1, float op2, float)
{
  if (!two_operand_mode(mode))
    return;
  platform_data* platform = platform_of_polygon(script_truncate(script_operand(mode, 0, op1)));
  if (!platform)
    return;
  const uint32 flag = control_flag_of(opcode);
  // The state is cut to a whole number first, so 0.9 clears the flag while 1 and -1 set it. The
  // platform's other flags are kept.
  if (script_truncate(script_operand(mode, 1, op2)) == 0)
    platform->static_flags &= ~flag;
  else
    platform->static_flags |= flag;
}

void get_platform_speed(int32, int16 mode, float op1, float op2, float)
{
  float polygon = 0.0f;
  if (!first_operand_of_modes_2_3(mode, op1, polygon))
    return;
  if (const platform_data* platform = platform_of_polygon(script_truncate(polygon)))
    set_variable(op2, float(platform->speed));
}

void set_platform_speed(int32, int16 mode, float op1, float op2, float)
{
  if (!two_operand_mode(mode))
    return;
  platform_data* platform = platform_of_polygon(script_truncate(script_operand(mode, 0, op1)));
  // A speed beyond int16 is clamped, and a negative one is stored as given.
  if (platform)
    platform->speed = saturated_int16(script_truncate(script_operand(mode, 1, op2)));
}

// The soundtrack and the fog, which this system does not have.
void does_nothing(int32, int16, float, float, float) {}

} // namespace

// Callers must be ready for null, which is the answer until a script has used player_control with
// a local player to act on.
ActionQueues* get_script_action_queues() { return script_action_queues_in_use ? script_action_queues : nullptr; }

void empty_script_action_queues()
{
  // The queues may not have been made yet. Emptying them does not withdraw them: they are still
  // handed out if they were before.
  if (script_action_queues)
    script_action_queues->reset_all();
}

void install_world_instructions()
{
  // Made once and kept, so a further call only registers the handlers again and leaves queued
  // flags alone.
  if (!script_action_queues)
    script_action_queues = new ActionQueues(MAXIMUM_NUMBER_OF_PLAYERS, SCRIPT_QUEUE_SIZE, true);

  // The numbers are the opcodes written in scripts, so each must stay with its handler;
  // control_flag_of also depends on those from 100 to 103.
  set_script_handler(4, inflict_damage);
  set_script_handler(6, enable_player);
  set_script_handler(7, disable_player);
  set_script_handler(9, hide_interface);
  set_script_handler(10, show_interface);
  set_script_handler(11, set_tag_state);
  set_script_handler(12, get_tag_state);
  set_script_handler(23, get_life);
  set_script_handler(24, set_life);
  set_script_handler(25, get_oxygen);
  set_script_handler(26, set_oxygen);
  set_script_handler(29, add_item);
  set_script_handler(30, select_weapon);
  set_script_handler(57, teleport_player);
  set_script_handler(81, set_platform_state);
  set_script_handler(82, get_platform_state);
  set_script_handler(83, set_light_state);
  set_script_handler(84, get_light_state);
  set_script_handler(85, get_player_poly);
  set_script_handler(90, remove_item);
  set_script_handler(91, player_control);
  set_script_handler(92, play_sound);
  set_script_handler(99, start_fade);
  set_script_handler(100, get_platform_control);
  set_script_handler(101, set_platform_control);
  set_script_handler(102, get_platform_control);
  set_script_handler(103, set_platform_control);
  set_script_handler(104, get_platform_speed);
  set_script_handler(105, set_platform_speed);
  for (int32 opcode : {52, 53, 54, 55, 56, 76, 77, 78, 79, 86, 87, 88, 89})
    set_script_handler(opcode, does_nothing);
}
