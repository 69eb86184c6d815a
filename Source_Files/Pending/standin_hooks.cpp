// The observer that the stand-ins of several modules share.
#include "standin_hooks.h"

void (*standin_step_called)(const char*, int32) = nullptr;

// Reports a stand-in's step to the observer, when one is set.
void standin_step(const char* step, int32 argument)
{
  if (standin_step_called)
    standin_step_called(step, argument);
}
