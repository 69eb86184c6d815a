/*
 * Reduces recorded world calls to their places in the table, so that they can be printed, filtered
 * and compared by service alone.
 */
#include "heard_steps.h"

#include <algorithm>

heard_step heard_step::of(const world_call& call)
{
  heard_step step;
  step.service = call.service;
  return step;
}

std::ostream& operator<<(std::ostream& out, const heard_step& step)
{
  if (step.service == SIZE_MAX)
    return out << "(no step)";
  return out << "world_services::" << world_call_recorder::name_of(step.service);
}

std::vector<heard_step> heard_steps(const world_call_recorder& heard, const std::vector<heard_step>& filter)
{
  std::vector<heard_step> steps;
  for (const world_call& call : heard.calls()) {
    const heard_step step = heard_step::of(call);
    if (filter.empty() || std::find(filter.begin(), filter.end(), step) != filter.end())
      steps.push_back(step);
  }
  return steps;
}

// Each heard step is compared with the next wanted one only: A, X, B satisfies A, B. A step wanted
// twice must be heard twice, and an empty list is satisfied at once.
bool heard_in_order(const world_call_recorder& heard, const std::vector<heard_step>& steps)
{
  size_t next = 0;
  for (const heard_step& step : heard_steps(heard))
    if (next < steps.size() && step == steps[next])
      ++next;
  return next == steps.size();
}
