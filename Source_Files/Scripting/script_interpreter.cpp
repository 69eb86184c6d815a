// The level script's interpreter: the compiled instructions, the event traps
// that enter its procedures, its variables and its call stack.
#include "script_interpreter.h"

#include <string>
#include <vector>

#include "Logging.h"
#include "map.h"
#include "script_cameras.h"
#include "script_compiler.h"
#include "script_state.h"

namespace {

std::vector<compiled_instruction> script_instructions;
script_event_trap script_traps[NUMBER_OF_SCRIPT_TRAPS];
// What an out-of-range trap number reads and writes.
script_event_trap no_trap;

int32 script_ip = 0;
int16 current_trap = -1;
bool exclusive_run = false;

float script_variables[NUMBER_OF_SCRIPT_VARIABLES];
int32 defined_variables = 0;

int32 script_call_stack[SCRIPT_CALL_STACK_SIZE];
int32 call_depth = 0;

script_instruction_handler script_handlers[NUMBER_OF_SCRIPT_OPCODES];

// Runs at once (level entry, blocks) nest; the instructions they ran since
// the outermost began, against the bound.
int32 at_once_depth = 0;
int32 at_once_steps = 0;

int run_script_tick_once();

// A trap keeps its position in 16 bits: one past them stays outside the
// list, never wrapping onto another instruction.
int16 kept_position(int32 index) { return index >= 0 && index <= 32767 ? int16(index) : int16(-1); }

bool trap_number_valid(int16 number) { return number > 0 && number < NUMBER_OF_SCRIPT_TRAPS; }

// One instruction of trap t: handlers see the index of the next one.
int step_trap(script_event_trap& trap)
{
  script_ip = trap.current;
  const int32 k = script_ip++;
  return execute_script_instruction(k);
}

// A run at once that reached the bound gives its trap's procedure up: it
// would only run away again.
void stop_runaway(int16 trap)
{
  logWarning("the level script's %s procedure ran %d instructions at once and was stopped",
             trap == _trap_load ? "load" : trap == _trap_init ? "init" : "block", int(SCRIPT_AT_ONCE_LIMIT));
  reset_script_trap(trap);
  script_trap(trap).has_procedure = false;
  exclusive_run = false;
}

struct at_once_run {
  at_once_run()
  {
    if (at_once_depth++ == 0)
      at_once_steps = 0;
  }
  ~at_once_run() { --at_once_depth; }
  // Counts one more step; false once the bound is reached.
  bool another() { return at_once_steps++ < SCRIPT_AT_ONCE_LIMIT; }
};

// The load or init procedure, to its end.
void run_level_entry_trap(int16 trap)
{
  arm_script_trap(trap);
  if (!script_trap_active(trap))
    return;
  current_trap = trap;
  exclusive_run = true;
  at_once_run run;
  int last = 1;
  while (script_trap_active(trap) && !script_instructions.empty() && last == 1) {
    if (!run.another()) {
      stop_runaway(trap);
      break;
    }
    last = run_script_tick_once();
  }
  exclusive_run = false;
}

void raise_event(int16 trap, int32 value)
{
  arm_script_trap(trap);
  script_traps[trap].value = value;
}

} // namespace

// ---- The script ----

int load_script_text(const char* text, size_t length)
{
  if (!script_name_tables_ready())
    return 0;
  discard_script();
  if (text && length) {
    std::string copy(text, length);
    compile_script(copy.c_str(), script_instructions);
    script_ip = 0;
    for (float& v : script_variables)
      v = 0.0f;
    defined_variables = 0;
    // A return left by the script before would lead into this one.
    call_depth = 0;
  }
  exclusive_run = false;
  return 1;
}

void discard_script()
{
  script_instructions.clear();
  discard_script_cameras();
  script_ip = 0;
  for (script_event_trap& trap : script_traps)
    trap = script_event_trap{};
}

bool script_has_instructions() { return !script_instructions.empty(); }

int execute_script_instruction(int32 index)
{
  if (index < 0 || index >= int32(script_instructions.size()))
    return 0;
  // A copy: the handler may discard the whole list.
  const compiled_instruction record = script_instructions[size_t(index)];
  if (record.opcode >= 1 && record.opcode < NUMBER_OF_SCRIPT_OPCODES && script_handlers[record.opcode])
    script_handlers[record.opcode](record.opcode, record.mode, record.op1, record.op2, record.op3);
  return 1;
}

const compiled_instruction* script_instruction_list(int32* count)
{
  *count = int32(script_instructions.size());
  return script_instructions.data();
}

// ---- The tick and level entry ----

namespace {
// One tick's run; 0 when an instruction index was outside the list.
int run_script_tick_once()
{
  if (exclusive_run) {
    if (!script_trap_active(current_trap)) {
      exclusive_run = false;
      return 1;
    }
    script_event_trap& trap = script_traps[current_trap];
    if (!step_trap(trap))
      return 0;
    if (script_trap_active(current_trap))
      trap.current = kept_position(script_ip);
    return 1;
  }
  const uint32 now = script_clock_ms();
  for (int16 t = 1; t < NUMBER_OF_SCRIPT_TRAPS && !script_instructions.empty(); ++t) {
    current_trap = t;
    script_event_trap& trap = script_traps[t];
    if (!script_trap_active(t) || !(trap.wait == 0 || now > trap.wait))
      continue;
    if (!step_trap(trap))
      return 0;
    if (script_trap_active(t)) {
      trap.current = kept_position(script_ip);
    } else if (t == _trap_idle) {
      reset_script_trap(t);
      arm_script_trap(t);
    }
    // A block begun inside a run at once goes on in that run.
    if (exclusive_run)
      break;
  }
  return 1;
}
} // namespace

void run_script_tick()
{
  run_script_tick_once();
  // The cameras go by the world's ticks, not by the frames drawn, so that a
  // script waiting for a path goes on at the same tick everywhere.
  step_script_camera();
}

void run_script_level_events(bool restoring)
{
  if (script_instructions.empty())
    return;
  clear_script_camera_active();
  run_level_entry_trap(_trap_load);
  if (restoring)
    exclusive_run = false;
  else
    run_level_entry_trap(_trap_init);
  arm_script_trap(_trap_idle);
  show_script_camera_at_entry();
}

void run_script_block()
{
  const int16 trap = current_trap;
  if (!script_trap_active(trap))
    return;
  script_traps[trap].current = kept_position(script_ip);
  const bool joined = at_once_depth > 0 && exclusive_run;
  exclusive_run = true;
  // Inside a run at once the block goes on in that run's own loop.
  if (joined)
    return;
  at_once_run run;
  while (exclusive_run && !script_instructions.empty()) {
    if (!script_trap_active(trap)) {
      exclusive_run = false;
      break;
    }
    if (!run.another()) {
      stop_runaway(trap);
      break;
    }
    if (!run_script_tick_once())
      break;
  }
}

// ---- Flow ----

int32 script_instruction_pointer() { return script_ip; }
void set_script_instruction_pointer(int32 index) { script_ip = index; }
int16 current_script_trap() { return current_trap; }
bool script_exclusive_run() { return exclusive_run; }
void set_script_exclusive_run(bool on) { exclusive_run = on; }

// ---- Traps ----

script_event_trap& script_trap(int16 number)
{
  if (trap_number_valid(number) || number == 0)
    return script_traps[number];
  no_trap = script_event_trap{};
  return no_trap;
}

bool script_trap_active(int16 number)
{
  return trap_number_valid(number) && script_traps[number].has_procedure && script_traps[number].armed;
}

void arm_script_trap(int16 number)
{
  if (trap_number_valid(number) && script_traps[number].has_procedure)
    script_traps[number].armed = true;
}

void reset_script_trap(int16 number)
{
  if (!trap_number_valid(number))
    return;
  script_event_trap& trap = script_traps[number];
  trap.current = kept_position(trap.start);
  trap.wait = 0;
  trap.armed = false;
}

void set_current_trap_wait(uint32 ms)
{
  if (trap_number_valid(current_trap))
    script_traps[current_trap].wait = ms;
}

uint32 script_clock_ms()
{
  if (!dynamic_world || dynamic_world->tick_count < 0)
    return 0;
  return uint32(int64(dynamic_world->tick_count) * 1000 / 30);
}

// ---- Variables and the call stack ----

void define_script_variable(float value)
{
  if (defined_variables < NUMBER_OF_SCRIPT_VARIABLES)
    script_variables[defined_variables++] = value;
}

void set_script_variable(int32 index, float value)
{
  if (index >= 0 && index < NUMBER_OF_SCRIPT_VARIABLES && index <= defined_variables)
    script_variables[index] = value;
}

float get_script_variable(int32 index)
{
  if (index >= 0 && index < NUMBER_OF_SCRIPT_VARIABLES && index <= defined_variables)
    return script_variables[index];
  return 0.0f;
}

void push_script_return(int32 index)
{
  if (call_depth < SCRIPT_CALL_STACK_SIZE)
    script_call_stack[call_depth++] = index;
}

int32 pop_script_return()
{
  if (call_depth == 0)
    return -1;
  return script_call_stack[--call_depth];
}

// ---- Handlers and the name tables ----

void set_script_handler(int32 opcode, script_instruction_handler handler)
{
  if (opcode >= 0 && opcode < NUMBER_OF_SCRIPT_OPCODES)
    script_handlers[opcode] = handler;
}

void fill_script_name_tables()
{
  fill_predefined_symbols();
  install_flow_instructions();
  install_world_instructions();
  install_monster_instructions();
  install_camera_instructions();
}

// ---- Events ----

void raise_tag_switch_event(int16 tag) { raise_event(_trap_tag_switch, tag); }
void raise_light_switch_event(int16 light_index) { raise_event(_trap_light_switch, light_index); }
void raise_platform_switch_event(int16 polygon_index) { raise_event(_trap_platform_switch, polygon_index); }
void raise_terminal_enter_event(int16 terminal_id) { raise_event(_trap_terminal_enter, terminal_id); }
void raise_terminal_exit_event(int16 terminal_id) { raise_event(_trap_terminal_exit, terminal_id); }
void raise_pattern_buffer_event(int16 permutation) { raise_event(_trap_pattern_buffer, permutation); }
void raise_got_item_event(int16 item_type) { raise_event(_trap_got_item, item_type); }
void raise_light_activated_event(int16 light_index) { raise_event(_trap_light_activated, light_index); }
void raise_platform_activated_event(int16 polygon_index) { raise_event(_trap_platform_activated, polygon_index); }
