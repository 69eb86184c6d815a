// Stand-ins for what the input side reads from modules not built yet: the
// terminals' keys.
#include "input_standins.h"
#include "terminals.h"

uint32 standin_terminal_keys = 0;

// Stands in for the terminals' keys: what a test sets.
uint32 terminal_key_flags(const uint8*) { return standin_terminal_keys; }
