// Stand-ins for the network dialogs: the progress dialog and the players
// widget show nothing.
#include "network_dialog_widgets.h"
#include "progress_dialog.h"

#include "standin_hooks.h"

// Stand in for the progress dialog: the calls are only reported.
void open_progress_dialog(int16 message_index) { report_standin_call("open_progress_dialog", {message_index}); }
void set_progress_dialog_message(int16 message_index)
{
  report_standin_call("set_progress_dialog_message", {message_index});
}
void close_progress_dialog() { report_standin_call("close_progress_dialog", {}); }
void reset_progress_bar() {}
void draw_progress_bar(int32, int32) {}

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
