// The input task: one action_flags word per tick for the local player, from
// the keys, the handheld's buttons and the mouse, or from a film replayed.
#include "input_task.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ActionQueues.h"
#include "Logging.h"
#include "console.h"
#include "csalerts.h"
#include "csmisc.h"
#include "films.h"
#include "game_wad.h"
#include "gp2x_buttons.h"
#include "gp2x_menus.h"
#include "input_source.h"
#include "interface.h"
#include "key_sets.h"
#include "main_loop.h"
#include "map.h"
#include "physics.h"
#include "player.h"
#include "preferences.h"
#include "terminals.h"

namespace {

int32 input_tick_count = 0;
bool keyboard_controller_active = false;
// Runs left before the next replayed words at speeds of 0 and below. At speed -2 it is set to 3
// after a feed, so words go out on every third run.
int16 replay_phase = 0;

// Key states while the console is open: no keyboard key counts.
const uint8 zeroed_key_states[NUMBER_OF_KEY_STATES] = {};

// A double tap adds a second flag; a first-tick key gives its flag only on the tick it goes down,
// however long it is held.
enum { _double_tap, _first_tick_only };
// The latch counters run down from this; a press finds them here while the
// key was held on the tick before.
const int16 LATCH_HELD = 15;
// A key let go for 1 to 9 ticks leaves its counter at 14 down to 6, and the next press counts as a
// double tap. After 10 ticks the counter is 5 and the press is an ordinary one.
const int16 DOUBLE_TAP_EARLIEST = 6;

struct latched_key {
  int16 kind;
  uint32 mask;
  uint32 adds;
  int16 counter;
};
// Order matters: the double-tap rows come first, so an action flag added by a second run_swim tap
// still passes through the action row's first-tick latch in the same tick.
latched_key latched_keys[] = {{_double_tap, _af_look_modifier, _af_look_ahead, 0},
                              {_double_tap, _af_run_swim, _af_action, 0},
                              {_first_tick_only, _af_action, 0, 0},
                              {_first_tick_only, _af_next_weapon, 0, 0},
                              {_first_tick_only, _af_previous_weapon, 0, 0},
                              {_first_tick_only, _af_auto_map, 0, 0}};

const int NUMBER_OF_MAPPED_BUTTONS = 14;
const int32 ALTERNATE_WHILE_HELD = 998;
const int32 ALTERNATE_UNTIL_RELEASED = 999;

struct periodic_task {
  int32 period = 0;
  uint32 accumulated = 0;
  int32 last_run = 0;
  periodic_callback callback = nullptr;
};
periodic_task input_task;

bool exit_handler_registered = false;

void remove_input_controller_at_exit() { remove_input_controller(); }

// Works in two passes, because a selector button must set the column before the other buttons are
// looked up, whatever their order in the map.
uint32 button_actions(uint32 buttons)
{
  input_preferences_data* input = input_prefs;
  bool selector_was_998 = false;
  bool found_selector = false;
  for (int16 b = 0; b < NUMBER_OF_MAPPED_BUTTONS; ++b) {
    if (!gp2x_button_bit(buttons, b))
      continue;
    const int32 primary = gp2x_button_map[b][0];
    if (primary == ALTERNATE_WHILE_HELD || primary == ALTERNATE_UNTIL_RELEASED) {
      // The column is kept in the preferences record, so it outlasts the call unless the last
      // selector found was 998, which clears it again at the end.
      input->alternate_column = true;
      selector_was_998 = primary == ALTERNATE_WHILE_HELD;
      found_selector = true;
    }
  }
  uint32 flags = 0;
  for (int16 b = 0; b < NUMBER_OF_MAPPED_BUTTONS; ++b) {
    if (!gp2x_button_bit(buttons, b))
      continue;
    const int column = input->alternate_column ? 1 : 0;
    int32 action = gp2x_button_map[b][column];
    // A button mapped in one column only does the same thing in both.
    if (action == 0)
      action = gp2x_button_map[b][1 - column];
    // A selector is not an action; without this its number would be ORed in as flag bits.
    if (action == ALTERNATE_WHILE_HELD || action == ALTERNATE_UNTIL_RELEASED)
      continue;
    const uint32 bits = uint32(action);
    // The whole entry is compared, so an entry that combines a look flag with others is not
    // inverted.
    if (bits == _af_look_down && input->invert)
      flags |= _af_look_up;
    else if (bits == _af_look_up && input->invert)
      flags |= _af_look_down;
    else
      flags |= bits;
  }
  if (found_selector && selector_was_998)
    input->alternate_column = false;
  return flags;
}

// Runs once per word, since each run also moves the counters by one tick.
uint32 apply_latched_keys(uint32 flags)
{
  for (latched_key& key : latched_keys) {
    if (flags & key.mask) {
      if (key.kind == _double_tap) {
        if (key.counter >= DOUBLE_TAP_EARLIEST && key.counter < LATCH_HELD)
          flags |= key.adds;
      } else if (key.counter == LATCH_HELD) {
        // The flag was also there on the tick before, so it is taken out; the counter is refilled
        // below and the flag stays blocked until a tick without it.
        flags &= ~key.mask;
      }
      key.counter = LATCH_HELD;
    } else if (key.counter > 0) {
      --key.counter;
    }
  }
  return flags;
}

void check_player_index(int16 player_index)
{
  if (player_index < 0 || player_index >= MAXIMUM_NUMBER_OF_PLAYERS)
    assertion_failure(__FILE__, __LINE__, "player_index >= 0 && player_index < MAXIMUM_NUMBER_OF_PLAYERS");
}

// Moves words from the film's queues to the game's queues, the same number for each player, as the
// replay speed allows.
void feed_replayed_flags()
{
  const int16 speed = get_replay_speed();
  if (speed == -5)
    return;
  if (speed <= 0) {
    --replay_phase;
    if (replay_phase > 0)
      return;
  }
  // At speed 3 each run hands over three words per player; at 0 and below it is one word, with the
  // countdown spacing the runs.
  const int16 n = speed >= 1 ? speed : 1;
  int16 players = 0;
  get_recording_header_data(&players, nullptr, nullptr, nullptr, nullptr, nullptr);
  for (int16 p = 0; p < players; ++p) {
    // Every player is checked before any word moves, so one empty queue holds all players back and
    // they stay in step.
    if (get_recording_queue_size(p) == 0) {
      if (film_read_last_chunk()) {
        // Outside a running game request_game_state would set the state directly, so the end of a
        // film asks for _switch_demo in these two states only.
        const int16 state = get_game_state();
        if (state == _game_in_progress || state == _switch_demo)
          request_game_state(_switch_demo);
      }
      replay_phase = int16(1 - speed);
      return;
    }
  }
  ActionQueues* queues = real_action_queues();
  for (int16 p = 0; p < players; ++p) {
    recording_queue* queue = get_player_recording_queue(p);
    for (int16 i = 0; i < n; ++i) {
      if (queue->read_index == queue->write_index) {
        logNote("Dropping flag?");
        continue;
      }
      const action_flags word = queue->buffer[queue->read_index];
      queue->read_index = int16((queue->read_index + 1) % MAXIMUM_QUEUE_SIZE);
      queues->enqueue(p, &word, 1);
    }
  }
  input_tick_count += n;
  replay_phase = int16(1 - speed);
}

} // namespace

void initialize_keyboard_controller()
{
  std::printf("initialize_keyboard_controller\n");
  input_tick_count = 0;
  keyboard_controller_active = false;
  allocate_recording_queues();
  install_periodic_task(30, input_controller);
  if (!input_task.callback)
    assertion_failure(__FILE__, __LINE__, "input_task");
  // atexit keeps every registration, so the flag stops a second start-up from adding the handler
  // again.
  if (!exit_handler_registered) {
    std::atexit(remove_input_controller_at_exit);
    exit_handler_registered = true;
  }
  install_key_bindings(input_prefs->keycodes);
}

void set_keyboard_controller_status(bool active)
{
  keyboard_controller_active = active;
  if (active) {
    enter_mouse_mode(input_prefs->input_device);
    std::printf("Input Device: %i\n", int(input_prefs->input_device));
  } else {
    exit_mouse_mode(input_prefs->input_device);
  }
}

bool get_keyboard_controller_status() { return keyboard_controller_active; }

int32 get_input_tick_count() { return input_tick_count; }

void sync_input_tick_count() { input_tick_count = dynamic_world ? dynamic_world->tick_count : 0; }

void advance_input_tick_count(int32 count) { input_tick_count += count; }

action_flags parse_keymap()
{
  if (!keyboard_controller_active)
    return 0;
  uint32 whole_word = 0;
  if (input_action_word(whole_word))
    return whole_word;

  // A private copy, because the mouse buttons are written into it below and the source's array is
  // read-only.
  uint8 keys[NUMBER_OF_KEY_STATES];
  std::memcpy(keys, Console::shared()->m_active ? zeroed_key_states : input_key_state(), sizeof keys);
  const uint32 buttons = game_button_word();

  uint32 flags = button_actions(buttons);

  // Must come before the binding loop, which finds mouse buttons as ordinary key codes in this
  // array.
  mouse_buttons_to_keys(keys);
  const key_binding* bindings = current_key_bindings();
  for (int k = 0; k < NUMBER_OF_KEYS; ++k) {
    const int32 code = bindings[k].offset;
    if (code >= 0 && code < NUMBER_OF_KEY_STATES && keys[code])
      flags |= bindings[k].action_flag;
  }

  // The latches must see the keys as pressed. After the run/walk exchange below, run_swim could be
  // set while its key is up, and double taps would be misread.
  flags = apply_latched_keys(flags);

  if (input_prefs->input_device != _keyboard_or_game_pad) {
    _fixed yaw = 0, pitch = 0, forward = 0;
    test_mouse(yaw, pitch, forward);
    flags = encode_absolute_motion(flags, yaw, pitch, forward);
  }

  if (local_player) {
    const bool swimming = (local_player->variables.flags & _head_below_media) != 0;
    const uint16 modifier = swimming ? _inputmod_interchange_swim_sink : _inputmod_interchange_run_walk;
    // The exchange flips the flag: the key then turns running off instead of on. Which preference
    // counts depends on whether the player's head is under the surface.
    if (input_prefs->modifiers & modifier)
      flags ^= _af_run_swim;
    // At a terminal the word built so far is replaced, though the latches and the mouse have
    // already been run for this tick.
    if (player_at_terminal(local_player_index))
      flags = terminal_key_flags(keys);
  }
  return flags;
}

void record_and_queue_flags(int16 player_index, const action_flags* flags, int16 count)
{
  check_player_index(player_index);
  if (count > 0 && film_is_recording()) {
    recording_queue* queue = get_player_recording_queue(player_index);
    if (queue->write_index < 0 || queue->write_index >= MAXIMUM_QUEUE_SIZE)
      assertion_failure(__FILE__, __LINE__, "queue->write_index >= 0 && queue->write_index < MAXIMUM_QUEUE_SIZE");
    for (int16 i = 0; i < count; ++i) {
      const int16 next = int16((queue->write_index + 1) % MAXIMUM_QUEUE_SIZE);
      // One slot stays empty so that equal indexes can only mean an empty queue; the queue holds
      // MAXIMUM_QUEUE_SIZE - 1 words.
      if (next == queue->read_index) {
        // A full queue would wrap and lose every waiting word: the film ends
        // with what it holds instead, marked as cut short.
        logNote("blew recording queue for player %d", int(player_index));
        cut_film_short();
        break;
      }
      queue->buffer[queue->write_index] = flags[i];
      queue->write_index = next;
    }
  }
  // The game gets all the words even when the film had to end early.
  if (count > 0)
    real_action_queues()->enqueue(player_index, flags, size_t(count));
}

void increment_replay_speed()
{
  if (get_replay_speed() < 5)
    set_replay_speed(int16(get_replay_speed() + 1));
}

void decrement_replay_speed()
{
  if (get_replay_speed() > -5)
    set_replay_speed(int16(get_replay_speed() - 1));
}

bool input_controller()
{
  if (!keyboard_controller_active || !dynamic_world)
    return true;
  // When the world falls behind, no new words are made until it has caught up.
  if (input_tick_count - dynamic_world->tick_count > MAXIMUM_INPUT_LEAD)
    return true;
  if (game_is_networked)
    return true;
  if (film_is_replaying()) {
    feed_replayed_flags();
    return true;
  }
  const action_flags flags = parse_keymap();
  record_and_queue_flags(local_player_index, &flags, 1);
  ++input_tick_count;
  return true;
}

void install_periodic_task(int16 rate, periodic_callback callback)
{
  if (rate <= 0)
    assertion_failure(__FILE__, __LINE__, "rate > 0");
  // Whole milliseconds: 30 runs a second gives 33. A rate above 1000 gives 0, for which
  // run_periodic_task_at makes no calls.
  input_task.period = 1000 / rate;
  input_task.callback = callback;
  input_task.last_run = int32(system_ticks_ms());
  input_task.accumulated = 0;
}

void remove_periodic_task() { input_task.callback = nullptr; }

void run_periodic_task() { run_periodic_task_at(system_ticks_ms()); }

void run_periodic_task_at(uint32 now)
{
  if (!input_task.callback)
    return;
  // Unsigned subtraction keeps the elapsed time right when the clock wraps. A pass 100 ms late at
  // a period of 33 makes three calls and carries 1 ms over.
  input_task.accumulated += now - uint32(input_task.last_run);
  input_task.last_run = int32(now);
  bool first = true;
  while (input_task.period > 0 && input_task.accumulated >= uint32(input_task.period)) {
    input_task.accumulated -= uint32(input_task.period);
    // mouse_idle runs once per pass, before the first call; the caught-up calls do not repeat it.
    if (first && keyboard_controller_active)
      mouse_idle(input_prefs->input_device);
    first = false;
    input_task.callback();
  }
}

void remove_input_controller()
{
  // The task goes first, so no further words are produced while the film is being closed.
  remove_periodic_task();
  if (film_is_recording())
    finish_film();
  else if (film_is_replaying())
    stop_replay();
  else if (film_is_valid())
    finish_film();
}
