#include "heard_steps.h"

#include <algorithm>
#include <utility>

#include "standin_records.h"

heard_step heard_step::of(const world_call& call)
{
  heard_step step("");
  step.service = call.service;
  return step;
}

std::ostream& operator<<(std::ostream& out, const heard_step& step)
{
  if (step.service == SIZE_MAX)
    return out << step.standin;
  return out << "world_services::" << world_call_recorder::name_of(step.service);
}

std::vector<heard_step> heard_steps(const world_call_recorder& heard, const std::vector<heard_step>& filter)
{
  std::vector<std::pair<uint32, heard_step>> all;
  for (const named_call& call : named_calls())
    all.push_back({call.order, heard_step(call.name)});
  for (const world_call& call : heard.calls())
    all.push_back({call.order, heard_step::of(call)});
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<heard_step> steps;
  for (const auto& entry : all)
    if (filter.empty() || std::find(filter.begin(), filter.end(), entry.second) != filter.end())
      steps.push_back(entry.second);
  return steps;
}

bool heard_in_order(const world_call_recorder& heard, const std::vector<heard_step>& steps)
{
  size_t next = 0;
  for (const heard_step& step : heard_steps(heard))
    if (next < steps.size() && step == steps[next])
      ++next;
  return next == steps.size();
}
