/*
 * Finds a free vertical place for each new box by sweeping the sorted left and right edges to
 * collect the earlier boxes that share its columns, then raising it past them; its own edges and
 * final place are kept for later calls.
 */
#include "TextLayoutHelper.h"

#include <cassert>
#include <set>

int TextLayoutHelper::reserveSpaceFor(int inLeft, unsigned int inWidth, int inLowestBottom, unsigned int inHeight)
{
  assert(0 <= static_cast<int>(inHeight));
  const size_t mine = reservations.size();
  std::set<size_t> active;

  size_t at = 0;
  for (; at < edges.size() && edges[at].x <= inLeft; ++at) {
    if (edges[at].is_start)
      active.insert(edges[at].reservation);
    else
      active.erase(edges[at].reservation);
  }
  edges.insert(edges.begin() + long(at), Edge{inLeft, mine, true});
  ++at;

  const int right = inLeft + int(inWidth);
  for (; at < edges.size() && edges[at].x < right; ++at)
    if (edges[at].is_start)
      active.insert(edges[at].reservation);
  edges.insert(edges.begin() + long(at), Edge{right, mine, false});

  // Each overlap moves v strictly up to a box's top, so this ends.
  const int height = int(inHeight);
  int v = inLowestBottom;
  for (bool moved = true; moved;) {
    moved = false;
    for (size_t r : active) {
      const Reservation& box = reservations[r];
      // Boxes may touch: against a box from 90 to 100, a new one of height 10 starting at 95 moves
      // to 90 and then passes. The scan restarts after a move because the set is not ordered by
      // height.
      if (box.upper > v - height && box.lower < v) {
        v = box.lower;
        moved = true;
        break;
      }
    }
  }
  reservations.push_back(Reservation{v, v - height});
  return v;
}
