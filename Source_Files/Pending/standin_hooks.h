// What the stand-ins let tests watch and steer.  Each stand-in calls its
// observer when one is set and otherwise does only the least its callers
// need; the program sets none.  The recorders in tests/support set them.
// Each observer goes with its stand-in.
#ifndef CORVANE_STANDIN_HOOKS_H
#define CORVANE_STANDIN_HOOKS_H

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

#include "cstypes.h"
#include "damage_definition.h"
#include "shapes.h"
#include "sound_definitions.h"
#include "sound_manager.h"
#include "world.h"




// The stand-ins that report by name: each reports its call with its integer
// arguments (and a text where it has one), and answers what the observer
// returns; the stand-in's own answer is handed to the observer and kept
// without one.
extern int32 (*standin_world_call)(const char* name, const int32* arguments, size_t count, const char* text,
                                   int32 answer);
int32 report_standin_call(const char* name, std::initializer_list<int32> arguments, int32 answer = 0,
                          const char* text = nullptr);
// The same, for stand-ins that answer yes or no.
inline bool standin_says(const char* name, std::initializer_list<int32> arguments = {}, int32 answer = 0)
{
  return report_standin_call(name, arguments, answer) != 0;
}

#endif
