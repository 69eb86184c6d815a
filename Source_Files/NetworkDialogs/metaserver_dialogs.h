// The lobby as the dialogs use it: the one shared client, the lobby chat,
// the standard login, the lobby user interface's logic and the announcer
// that lists a hosted game in the lobby.
#ifndef CORVANE_METASERVER_DIALOGS_H
#define CORVANE_METASERVER_DIALOGS_H

#include <functional>
#include <memory>
#include <vector>

#include "network.h" // game_info
#include "network_dialogs_sdl_wrappers.h" // ButtonWidget
#include "network_metaserver.h"
#include "widget_wrappers.h"

class dialog;
class w_players_in_room;
template <typename T> class w_items_in_room;

// The client the dialogs share; null until first needed.
extern MetaserverClient* metaserver_client;
// Makes the shared client when there is none.
MetaserverClient& ensure_metaserver_client();
// Destroys the shared client, which closes its connection, and puts a fresh,
// unconnected one in its place.
void replace_metaserver_client();

// The lobby chat, shown by the lobby and the gather and join dialogs.
extern ChatHistory internet_chat_history;

// Names the client after the player and logs it in with the lobby settings.
// CommunicationsChannel::FailedToReceiveSpecificMessageException passes
// through.
void default_metaserver_login(MetaserverClient& client);

// The players of the lobby room.
class PlayersInRoomWidget {
public:
  explicit PlayersInRoomWidget(w_players_in_room* players) : component(players) {}
  virtual ~PlayersInRoomWidget() {}
  // Replaces the rows, puts selection and scroll back on the first row and
  // redraws what changed.
  virtual void set_items(const std::vector<MetaserverPlayerInfo>& items);

  w_players_in_room* component;
};

// The games announced in the lobby room; a chosen row reaches the callback.
class GameListWidget {
public:
  typedef std::function<void(GameListMessage::GameListEntry)> item_chosen_callback;

  explicit GameListWidget(w_items_in_room<GameListMessage::GameListEntry>* games) : component(games) {}
  virtual ~GameListWidget() {}
  virtual void set_items(const std::vector<GameListMessage::GameListEntry>& items);
  void set_callback(item_chosen_callback new_callback) { callback = new_callback; }
  void item_chosen(const GameListMessage::GameListEntry& entry)
  {
    if (callback)
      callback(entry);
  }

  w_items_in_room<GameListMessage::GameListEntry>* component;
  item_chosen_callback callback;
};

// One visit to the lobby: logs in, shows the room, relays chat and returns
// the address of the game the user picks.  The concrete interface builds the
// widgets and hands their wrappers over.
class MetaserverClientUi : public MetaserverClient::NotificationAdapter {
public:
  static std::unique_ptr<MetaserverClientUi> create();

  // Runs the lobby once; the address is zero when no game was chosen.  The
  // login's exception passes through, and the lobby is then not shown.
  IPaddress GetJoinAddressByRunning();

  void players_in_room_changed() override;
  void games_in_room_changed() override;
  void received_chat_message(const std::string& sender_name, uint32 sender_id, const std::string& text) override;
  void received_broadcast_message(const std::string& text) override;
  // Leaves the shared client without an adapter if it still names this one.
  ~MetaserverClientUi() override;

  // Shows the lobby and returns when it closes.
  virtual void run() = 0;
  // Closes the lobby with a normal result.
  virtual void stop() = 0;

protected:
  // Takes the wrappers.
  MetaserverClientUi(PlayersInRoomWidget* players, GameListWidget* games, EditTextWidget* chat_entry,
                     HistoricTextboxWidget* chat_display, ButtonWidget* cancel);

  void game_chosen(GameListMessage::GameListEntry entry);
  void chat_entry_key(char code);
  void send_chat_line();
  void cancel_pressed();

  std::unique_ptr<PlayersInRoomWidget> m_players_list;
  std::unique_ptr<GameListWidget> m_games_list;
  std::unique_ptr<EditTextWidget> m_chat_entry;
  std::unique_ptr<HistoricTextboxWidget> m_chat_display;
  std::unique_ptr<ButtonWidget> m_cancel_button;
  IPaddress m_join_address;
  bool m_used = false;
};

// What MetaserverClientUi::create makes in place of the lobby dialog while
// it is set: tests put a scripted interface here.  The program sets none.
typedef std::function<std::unique_ptr<MetaserverClientUi>()> lobby_interface_maker;
void set_lobby_interface_maker(const lobby_interface_maker& maker);

// Runs the lobby for the join dialog; the chosen game's address, zero when
// none.  The login's exception passes through once the interface is gone.
IPaddress choose_internet_game();

// Logs the shared client in and lists the hosted game in the lobby; the
// login's exception passes through.  Nothing more is said about the game.
class InternetGameAnnouncer {
public:
  explicit InternetGameAnnouncer(const game_info& info);
};

#endif
