// What the instruction handlers see of the level script's interpreter: the
// compiled instructions, the event traps, the variables and the call stack.
#ifndef CORVANE_SCRIPT_STATE_H
#define CORVANE_SCRIPT_STATE_H

#include <cstddef>

#include "cstypes.h"

// One compiled line: opcode 0 marks a line that did not compile; bit 0 of the
// mode says operand 1 names a variable, bit 1 operand 2, bit 2 operand 3.
struct compiled_instruction {
  int32 opcode;
  int16 mode;
  float op1, op2, op3;
};

// The value of an operand that was not written.
const float SCRIPT_NO_OPERAND = -32767.0f;

enum script_trap_number {
  _trap_idle = 1,
  _trap_load,
  _trap_init,
  _trap_tag_switch,
  _trap_light_switch,
  _trap_platform_switch,
  _trap_terminal_enter,
  _trap_terminal_exit,
  _trap_pattern_buffer,
  _trap_got_item,
  _trap_light_activated,
  _trap_platform_activated,
  NUMBER_OF_SCRIPT_TRAPS // entry 0 is never used
};

struct script_event_trap {
  int16 current;   // the procedure's next instruction
  int32 start;     // its first instruction
  bool armed;
  int32 value;     // the value of the last event of this trap
  bool has_procedure;
  uint32 wait;     // script clock (ms) before which it does not run; 0 none
};

const int32 NUMBER_OF_SCRIPT_OPCODES = 115;
const int32 NUMBER_OF_SCRIPT_VARIABLES = 64;
const int32 SCRIPT_CALL_STACK_SIZE = 255;

typedef void (*script_instruction_handler)(int32 opcode, int16 mode, float op1, float op2, float op3);

// ---- The script ----
// Compiles a copy of the text (length bytes) in place of the running script;
// with no text only discards it.  0 while the name tables are not filled.
int load_script_text(const char* text, size_t length);
void discard_script();
// Runs one instruction; 0 when the index is outside the list.
int execute_script_instruction(int32 index);
const compiled_instruction* script_instruction_list(int32* count);

// ---- Flow ----
int32 script_instruction_pointer();
void set_script_instruction_pointer(int32 index);
int16 current_script_trap();
bool script_exclusive_run();
void set_script_exclusive_run(bool on);
// Runs the rest of the current trap's procedure at once, from the instruction
// pointer, until the block ends (Block_Start).
void run_script_block();
// The most instructions one run at once (the load or init procedure, a block)
// may take before its trap is stopped.
const int32 SCRIPT_AT_ONCE_LIMIT = 100000;

// ---- Traps ----
script_event_trap& script_trap(int16 number);
bool script_trap_active(int16 number);
void arm_script_trap(int16 number);
// current = start, wait 0, not armed.
void reset_script_trap(int16 number);
void set_current_trap_wait(uint32 ms);
// The clock trap waits are measured on: the world's ticks in milliseconds.
uint32 script_clock_ms();

// ---- Variables and the call stack ----
void define_script_variable(float value);
void set_script_variable(int32 index, float value);
float get_script_variable(int32 index);
void push_script_return(int32 index);
int32 pop_script_return();

// ---- Handlers ----
// Fills one opcode's entry of the handler table.
void set_script_handler(int32 opcode, script_instruction_handler handler);

// Each group of instructions fills its own entries.
void install_flow_instructions();
void install_camera_instructions();
void install_world_instructions();
void install_monster_instructions();

// Releases the cameras and paths of the running script (by discard_script).
void discard_script_cameras();
// Level entry stops a camera that was showing.
void clear_script_camera_active();

// ---- Operands ----
// The one conversion of a script's float to an integer: toward zero, NaN 0,
// out-of-range values held at the ends of int32.
inline int32 script_truncate(float value)
{
  if (!(value == value))
    return 0;
  if (value >= 2147483648.0f)
    return INT32_MAX;
  if (value <= -2147483648.0f)
    return INT32_MIN;
  return int32(value);
}
// The same, rounded down first.
inline int32 script_round_down(float value)
{
  const int32 t = script_truncate(value);
  return (float(t) > value && t != INT32_MIN) ? t - 1 : t;
}
// An operand read through a variable when the mode's bit is set.
inline float script_operand(int16 mode, int bit, float value)
{
  return (mode >= 0 && (mode & (1 << bit))) ? get_script_variable(script_truncate(value)) : value;
}

#endif
