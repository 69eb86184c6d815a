// Fuzz target: a level script's text as a map file carries it, compiled,
// entered as a level (load and init), then run for a few hundred ticks with
// every kind of event raised along the way.
//
// Whatever the text, nothing may trap, level entry must end with no run at
// once left open, and the interpreter's own bounds must hold.
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "level_harness.h"
#include "map.h"
#include "script_interpreter.h"
#include "script_state.h"

namespace {

const int32 TICKS = 300;

void raise_an_event(int32 tick)
{
  const int16 value = int16(tick * 7);
  switch (tick % 10) {
  case 0: raise_tag_switch_event(value); break;
  case 1: raise_light_switch_event(value); break;
  case 2: raise_platform_switch_event(value); break;
  case 3: raise_terminal_enter_event(value); break;
  case 4: raise_terminal_exit_event(value); break;
  case 5: raise_pattern_buffer_event(value); break;
  case 6: raise_got_item_event(value); break;
  case 7: raise_light_activated_event(value); break;
  case 8: raise_platform_activated_event(value); break;
  default: break;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const bool prepared = [] {
    fuzz::prepare_process();
    return true;
  }();
  (void)prepared;
  fuzz::reset_world();
  fill_script_name_tables();

  const bool restoring = size > 0 && (data[0] & 1);
  if (load_script_text(reinterpret_cast<const char*>(data), size) != 1)
    fuzz::fail("a script was refused with the name tables filled");
  run_script_level_events(restoring);
  if (script_exclusive_run())
    fuzz::fail("level entry left a run at once open");

  for (int32 tick = 1; tick <= TICKS && script_has_instructions(); ++tick) {
    dynamic_world->tick_count = tick;
    raise_an_event(tick);
    run_script_tick();
    for (int16 t = 1; t < NUMBER_OF_SCRIPT_TRAPS; ++t) {
      const script_event_trap& trap = script_trap(t);
      if (trap.armed && !trap.has_procedure)
        fuzz::fail("trap %d is armed without a procedure", t);
    }
  }
  load_script_text(nullptr, 0);
  if (script_has_instructions())
    fuzz::fail("a discarded script still has instructions");
  return 0;
}
