// The script's instructions: the flow, variable, timer and message group.
#include <limits>

#include "TextStrings.h"
#include "map.h"
#include "script_state.h"
#include "world.h"
#include "world_services.h"

namespace {

int32 script_timer_start = 0; // the world's tick at the last Timer_Start

// var(x): the variable whose index is x truncated.
float var(float x) { return get_script_variable(script_truncate(x)); }
void set_var(float x, float value) { set_script_variable(script_truncate(x), value); }

// A set or an index past int16 names no entry, never a wrapped one.
int16 held_to_int16(int32 value) { return int16(value < -32768 ? -32768 : value > 32767 ? 32767 : value); }

void jump_to(float target) { set_script_instruction_pointer(script_round_down(target)); }

// Within an exclusive run a wait has no effect. Otherwise the trap is given the clock reading at
// which the wait ends: a negative span counts as 0, and a sum past the largest uint32 is held
// there, since a wrapped one would lie in the past.
void wait_ticks(int32, int16 mode, float op1, float, float)
{
  if (script_exclusive_run())
    return;
  const int32 ms = script_truncate(mode == 1 ? var(op1) : op1);
  const uint32 now = script_clock_ms();
  const uint32 span = ms > 0 ? uint32(ms) : 0;
  set_current_trap_wait(span > std::numeric_limits<uint32>::max() - now ? std::numeric_limits<uint32>::max()
                                                                         : now + span);
}

void jump(int32, int16 mode, float op1, float, float) { jump_to(mode == 1 ? var(op1) : op1); }

void script_end(int32, int16, float, float, float) { discard_script(); }

// Only op1 is handed on. The variable's index was fixed by the compiler, which numbers the
// labelled Define lines from 0 in text order.
void define(int32, int16, float op1, float, float) { define_script_variable(op1); }

// op1 is the destination and has to be a variable, which modes 1 and 3 grant; op2 is a number in
// mode 1 and a variable in mode 3. Other modes change nothing.
void add(int32, int16 mode, float op1, float op2, float)
{
  if (mode == 1)
    set_var(op1, var(op1) + op2);
  else if (mode == 3)
    set_var(op1, var(op1) + var(op2));
}

void subtract(int32, int16 mode, float op1, float op2, float)
{
  if (mode == 1)
    set_var(op1, var(op1) - op2);
  else if (mode == 3)
    set_var(op1, var(op1) - var(op2));
}

void set(int32, int16 mode, float op1, float op2, float)
{
  if (mode == 1)
    set_var(op1, op2);
  else if (mode == 3)
    set_var(op1, var(op2));
}

// The conditional jumps: A is op1, B op2, the target op3, each through a
// variable by its mode bit.
template <bool (*holds)(float, float)>
void jump_if(int32, int16 mode, float op1, float op2, float op3)
{
  // The compiler marks an unusable mode with -1. In mode 5, for example, A and the target are read
  // from variables and B is the number itself.
  if (mode < 0 || mode > 7)
    return;
  if (holds(script_operand(mode, 0, op1), script_operand(mode, 1, op2)))
    jump_to(script_operand(mode, 2, op3));
}
bool equal(float a, float b) { return a == b; }
bool greater(float a, float b) { return a > b; }
bool less(float a, float b) { return a < b; }
bool not_equal(float a, float b) { return a != b; }

void call(int32, int16 mode, float op1, float, float)
{
  // The pointer must be saved before jump_to overwrites it.
  push_script_return(script_instruction_pointer());
  jump_to(mode == 1 ? var(op1) : op1);
}

void return_from_call(int32, int16, float, float, float)
{
  const int32 to = pop_script_return();
  // On -1 the pointer is left where it is.
  if (to != -1)
    set_script_instruction_pointer(to);
}

void end(int32, int16, float, float, float) { reset_script_trap(current_script_trap()); }

void get_my_value(int32, int16 mode, float op1, float, float)
{
  if (mode != 0)
    set_var(op1, float(script_trap(current_script_trap()).value));
}

void block_start(int32, int16, float, float, float) { run_script_block(); }

// Clears the flag that wait_ticks tests, so waits count again.
void block_end(int32, int16, float, float, float) { set_script_exclusive_run(false); }

void get_random(int32, int16 mode, float op1, float, float)
{
  // The cast keeps the number between 0 and 65535, which a float holds exactly.
  if (mode == 1)
    set_var(op1, float(uint16(next_global_random())));
}

void debug_message(int32, int16 mode, float op1, float op2, float op3)
{
  screen_message("%hd: %f %f %f", mode, double(script_operand(mode, 0, op1)), double(script_operand(mode, 1, op2)),
                 double(script_operand(mode, 2, op3)));
}

// op1 is taken as a variable whatever the mode. The value is truncated first, so 0.5 counts as 0
// and becomes 1.
void not_of(int32, int16, float op1, float, float) { set_var(op1, script_truncate(var(op1)) == 0 ? 1.0f : 0.0f); }

// The timer counts the world's ticks: the input's count differs from machine
// to machine in a network game and between a film and its replay, and a
// script that tests it would split the worlds.
int32 world_ticks() { return dynamic_world ? dynamic_world->tick_count : 0; }

void timer_start(int32, int16 mode, float, float, float)
{
  if (mode == 0)
    script_timer_start = world_ticks();
}

void timer_get(int32, int16 mode, float op1, float, float)
{
  if (mode == 1)
    set_var(op1, float(world_ticks() - script_timer_start));
}

void timer_stop(int32, int16 mode, float, float, float)
{
  // With the start back at 0, timer_get gives the world's own tick count.
  if (mode == 0)
    script_timer_start = 0;
}

void display_message(int32, int16 mode, float op1, float op2, float)
{
  if (mode < 0 || mode > 3)
    return;
  // A set of 70000 becomes 32767; a plain cast would make it 4464, another set's number.
  const int16 set = held_to_int16(script_truncate(script_operand(mode, 0, op1)));
  const int16 index = held_to_int16(script_truncate(script_operand(mode, 1, op2)));
  const char* text = get_cstring_from_set(set, index);
  // The text goes through %s, so a percent sign in it is printed as it stands.
  screen_message("%s", text ? text : "");
}

} // namespace

void install_flow_instructions()
{
  // The numbers are the opcodes that the predefined names yield and compile_script stores.
  // compile_script also tests for 13 to tell variables from labels, so that one must change in
  // both places.
  set_script_handler(3, wait_ticks);
  set_script_handler(5, jump);
  set_script_handler(8, script_end);
  set_script_handler(13, define);
  set_script_handler(14, add);
  set_script_handler(15, subtract);
  set_script_handler(16, jump_if<equal>);
  set_script_handler(17, set);
  set_script_handler(18, call);
  set_script_handler(19, return_from_call);
  set_script_handler(20, jump_if<greater>);
  set_script_handler(21, jump_if<less>);
  set_script_handler(22, jump_if<not_equal>);
  set_script_handler(27, end);
  set_script_handler(28, get_my_value);
  set_script_handler(31, block_start);
  set_script_handler(32, block_end);
  set_script_handler(80, get_random);
  set_script_handler(93, debug_message);
  set_script_handler(98, not_of);
  set_script_handler(107, timer_start);
  set_script_handler(108, timer_get);
  set_script_handler(109, timer_stop);
  set_script_handler(110, display_message);
}
