// Places text labels without overlap: each reserves a box, pushed up above
// the boxes reserved before it that share its columns.
#ifndef CORVANE_TEXT_LAYOUT_HELPER_H
#define CORVANE_TEXT_LAYOUT_HELPER_H

#include <cstddef>
#include <vector>

class TextLayoutHelper {
public:
  // The lowest bottom line, at or above inStartPosition (smaller is
  // higher), where a box of that width and height overlaps no earlier box;
  // the box is reserved there.
  int reserveSpaceFor(int inLeft, unsigned int inWidth, int inLowestBottom, unsigned int inHeight);

private:
  struct Reservation {
    int upper; // the bottom line the box stands on
    int lower; // upper less the height: the box's top
  };
  struct Edge {
    int x;
    size_t reservation;
    bool is_start;
  };
  std::vector<Edge> edges; // sorted by x
  std::vector<Reservation> reservations;
};

#endif
