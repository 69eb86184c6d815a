// Plain animations in the world's table of services, laid over the table in
// place: with no renderer, the world alone reads its animations there.
#include "plain_animations.h"

#include "csalerts.h"
#include "world_services.h"

namespace trace {

struct plain_animations::kept_animations {
  const world_services* before;
  world_services table;
};

namespace {

bool live = false;

shape_animation_data* plain_sequence(uint16)
{
  static shape_animation_data record = plain_animation_record();
  return &record;
}

} // namespace

plain_animations::plain_animations() : kept(new kept_animations)
{
  vassert_msg(!live, "one set of plain animations at a time");
  live = true;
  kept->before = &services();
  kept->table = *kept->before;
  kept->table.sequence_animation_info = plain_sequence;
  // A plain sequence plays no sounds.
  kept->table.for_each_sequence_sound = [](int16, void (*)(int16)) {};
  set_world_services(&kept->table);
}

plain_animations::~plain_animations()
{
  vassert_msg(&services() == &kept->table, "a table laid over the plain animations' was not taken away first");
  set_world_services(kept->before);
  live = false;
}

} // namespace trace
