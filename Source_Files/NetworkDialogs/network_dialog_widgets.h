// The widgets of the network dialogs.
#ifndef CORVANE_NETWORK_DIALOG_WIDGETS_H
#define CORVANE_NETWORK_DIALOG_WIDGETS_H

#include "widget.h"

// Declared ahead of its module.
// The players of a network game: the gathered players of the topology, or
// the post-game ranking.
class w_players_in_game2 : public widget {
public:
  explicit w_players_in_game2(bool postgame);
  void draw(SDL_Surface* s) const override;
  bool accepts_focus() const override { return false; }
  // Rebuilds the entries from the topology (topology_mode) or the game world,
  // and marks the widget dirty.
  void refresh_from_game();

  bool topology_mode;
  bool postgame;
};

#endif
