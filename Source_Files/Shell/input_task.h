// Action flags from the keys and buttons, and the input task.
#ifndef CORVANE_INPUT_TASK_H
#define CORVANE_INPUT_TASK_H

#include "cstypes.h"

class XML_ElementParser;

// The bits of one player's action_flags word for one tick.  The three
// absolute fields reuse the bits of the keys they stand for: bits 1-7 hold a
// yaw (bias 64) while _af_absolute_yaw is set, bits 9-13 a pitch (bias 16)
// while _af_absolute_pitch is, bits 15-21 a forward or backward value (bias
// 64) while _af_absolute_position is.
const uint32 _af_absolute_yaw = 0x00000001;
const uint32 _af_turn_left = 0x00000002;
const uint32 _af_turn_right = 0x00000004;
const uint32 _af_sidestep_modifier = 0x00000008;
const uint32 _af_glance_left = 0x00000010;
const uint32 _af_glance_right = 0x00000020;
const uint32 _af_absolute_pitch = 0x00000100;
const uint32 _af_look_up = 0x00000200;
const uint32 _af_look_down = 0x00000400;
const uint32 _af_look_ahead = 0x00000800;
const uint32 _af_absolute_position = 0x00004000;
const uint32 _af_move_forward = 0x00008000;
const uint32 _af_move_backward = 0x00010000;
const uint32 _af_run_swim = 0x00020000;
const uint32 _af_look_modifier = 0x00040000;
const uint32 _af_sidestep_left = 0x00400000;
const uint32 _af_sidestep_right = 0x00800000;
const uint32 _af_trigger = 0x01000000;
const uint32 _af_second_trigger = 0x02000000;
const uint32 _af_action = 0x04000000;
const uint32 _af_next_weapon = 0x08000000;
const uint32 _af_previous_weapon = 0x10000000;
const uint32 _af_auto_map = 0x20000000;
const uint32 _af_microphone = 0x40000000;

// The absolute fields: where each value sits and how wide it is.
const int ABSOLUTE_YAW_SHIFT = 1;
const uint32 ABSOLUTE_YAW_MASK = 0x7F;
const int ABSOLUTE_YAW_BIAS = 64;
const int ABSOLUTE_PITCH_SHIFT = 9;
const uint32 ABSOLUTE_PITCH_MASK = 0x1F;
const int ABSOLUTE_PITCH_BIAS = 16;
const int ABSOLUTE_POSITION_SHIFT = 15;
const uint32 ABSOLUTE_POSITION_MASK = 0x7F;
const int ABSOLUTE_POSITION_BIAS = 64;

typedef uint32 action_flags;

const int NUMBER_OF_KEY_SETUPS = 3;
// Keys of the SDL key-state array, mouse buttons 65 to 72 among them; a key
// code outside it is bound to nothing.
const int NUMBER_OF_KEY_STATES = 323;
// The input side stays at most this many ticks ahead of the world.
const int32 MAXIMUM_INPUT_LEAD = 14;

// Start-up: the bindings from the input preferences, the recording queues,
// the periodic input task, the handler at exit.
void initialize_keyboard_controller();
// The input task produces words only while the status is on; turning it on
// enters mouse mode for the input device, off leaves it.
void set_keyboard_controller_status(bool active);
bool get_keyboard_controller_status();

// Ticks of action flags the input side (local input or a film replayed) has
// produced so far; synced to the world's tick count whenever the queues are
// reset.
int32 get_input_tick_count();
void sync_input_tick_count();
void advance_input_tick_count(int32 count);

// One word of the local player's input, from the keys, the buttons and the
// mouse.
action_flags parse_keymap();
// Records the words into the player's film queue while a film is recorded,
// then hands them to the game.
void record_and_queue_flags(int16 player_index, const action_flags* flags, int16 count);

// The replay speed, -5 (paused) to 5.
void increment_replay_speed();
void decrement_replay_speed();

// The 21 bindings: key code i with the flag of row i of key set 0.
void install_key_bindings(const int16* key_codes);
// The 21 key codes of a built-in key set.
void set_default_keys(int16* key_codes, int16 which_default);
// The first built-in key set with exactly these 21 key codes, else -1.
int16 find_key_setup(const int16* key_codes);
// The flag of row i of the built-in key sets.
action_flags key_set_flag(int16 row);

// The "keyboard" element for the configuration tree.
XML_ElementParser* get_keyboard_parser();

// The periodic task that drives the input task from the main loop: rate runs
// a second, caught up when a pass comes late.
typedef bool (*periodic_callback)();
void install_periodic_task(int16 rate, periodic_callback callback);
void remove_periodic_task();
void run_periodic_task();
// The same at a given time of the machine clock (milliseconds).
void run_periodic_task_at(uint32 now);

// One run of the input task (what the periodic task calls).
bool input_controller();
// At exit: ends the periodic task and a film being recorded or replayed.
void remove_input_controller();

#endif
