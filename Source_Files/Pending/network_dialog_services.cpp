// Stand-ins for the network dialogs: the players widget shows nothing.
#include "network_dialog_widgets.h"

#include "standin_hooks.h"

// Stand in for the players widget: an empty box; a refresh is only reported.
w_players_in_game2::w_players_in_game2(bool postgame) : topology_mode(false), postgame(postgame)
{
  rect.w = 600;
  rect.h = postgame ? 338 : 142;
}
void w_players_in_game2::draw(SDL_Surface*) const {}
void w_players_in_game2::refresh_from_game()
{
  report_standin_call("w_players_in_game2::refresh_from_game", {topology_mode});
  dirty = true;
}
