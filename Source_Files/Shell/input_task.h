// Action flags from the keys and buttons, and the input task.
#ifndef CORVANE_INPUT_TASK_H
#define CORVANE_INPUT_TASK_H

#include "action_flags.h"
#include "cstypes.h"

class XML_ElementParser;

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
