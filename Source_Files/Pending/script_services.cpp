// Stand-ins for the script's action queues.
#include "script_interpreter.h"
#include "script_state.h"
#include "standin_hooks.h"

ActionQueues* standin_script_action_queues = nullptr;

// Stands in for the script's action queues: none unless a test sets them.
ActionQueues* get_script_action_queues() { return standin_script_action_queues; }
