// The world's outward calls in the order they were heard in: each a step,
// an entry of the world's table by its member, so that an entry that does
// not exist does not compile.
#ifndef CORVANE_HEARD_STEPS_H
#define CORVANE_HEARD_STEPS_H

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "world_call_recorder.h"

struct heard_step {
  heard_step() = default; // no step
  template <typename Entry>
  heard_step(Entry world_services::*member) : service(world_call_recorder::place(member))
  {
  }
  static heard_step of(const world_call& call);

  size_t service = SIZE_MAX; // the entry's place; SIZE_MAX for no step
  bool operator==(const heard_step& other) const { return service == other.service; }
  bool operator!=(const heard_step& other) const { return !(*this == other); }
};
std::ostream& operator<<(std::ostream& out, const heard_step& step);

// The steps heard since the recorders were last cleared, in order, those of
// the filter only when one is given.
std::vector<heard_step> heard_steps(const world_call_recorder& heard, const std::vector<heard_step>& filter = {});
// Whether the steps come in this order among those heard (others between).
bool heard_in_order(const world_call_recorder& heard, const std::vector<heard_step>& steps);

#endif
