// Plain animations as the renderer's collections, which the world and the
// renderer both read.
#include "plain_animations.h"

#include "csalerts.h"
#include "shapes.h"

namespace trace {

namespace {

bool live = false;

// Every sequence a shape reference can name, alike.
shape_collection* plain_collection()
{
  shape_collection* c = new shape_collection();
  sequence_record sequence = sequence_record();
  sequence.animation = plain_animation_record();
  c->sequences.assign(MAXIMUM_SHAPES_PER_COLLECTION, sequence);
  return c;
}

} // namespace

// The collections installed before.
struct plain_animations::kept_animations {
  shape_collection* collections[MAXIMUM_COLLECTIONS];
};

plain_animations::plain_animations() : kept(new kept_animations)
{
  vassert_msg(!live, "one set of plain animations at a time");
  live = true;
  for (int16 i = 0; i < MAXIMUM_COLLECTIONS; ++i)
    kept->collections[i] = install_collection(i, plain_collection());
}

plain_animations::~plain_animations()
{
  for (int16 i = 0; i < MAXIMUM_COLLECTIONS; ++i)
    delete install_collection(i, kept->collections[i]);
  live = false;
}

} // namespace trace
