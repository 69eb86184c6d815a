// The report shared by the stand-ins that report their calls by name.
#include "standin_hooks.h"

int32 (*standin_world_call)(const char*, const int32*, size_t, const char*, int32) = nullptr;

int32 report_standin_call(const char* name, std::initializer_list<int32> arguments, int32 answer, const char* text)
{
  return standin_world_call ? standin_world_call(name, arguments.begin(), arguments.size(), text, answer) : answer;
}
