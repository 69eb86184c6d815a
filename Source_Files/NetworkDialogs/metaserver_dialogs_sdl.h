// The lobby dialog "LOCATE NETWORK GAMES": the SDL form of the lobby user
// interface, with the room's players and games, the lobby chat, a chat entry
// and CANCEL.
#ifndef CORVANE_METASERVER_DIALOGS_SDL_H
#define CORVANE_METASERVER_DIALOGS_SDL_H

#include "metaserver_dialogs.h"
#include "sdl_dialogs.h"

class w_players_in_room;
class w_text_entry;
class w_text_box;
class w_button;

class SdlMetaserverClientUi : public MetaserverClientUi {
public:
  SdlMetaserverClientUi();
  // The wrappers go first, then the dialog with its widgets.
  ~SdlMetaserverClientUi() override;

  // Runs the dialog modally, pumping every lobby client on each pass; its
  // own cancel (Escape) leaves the join address zero.
  void run() override;
  void stop() override;
  // The dialog's processing function.
  void pump();

protected:
  // The widgets, in the order the dialog stacks them.
  struct lobby_widgets {
    widget* title;
    widget* top_space;
    w_players_in_room* players;
    w_items_in_room<GameListMessage::GameListEntry>* games;
    widget* middle_space;
    w_text_box* chat_display;
    w_text_entry* chat_entry;
    widget* bottom_space;
    w_button* cancel;
  };

  dialog m_dialog;

private:
  explicit SdlMetaserverClientUi(const lobby_widgets& widgets);
  static lobby_widgets build_widgets();

  w_items_in_room<GameListMessage::GameListEntry>* m_games;
};

#endif
