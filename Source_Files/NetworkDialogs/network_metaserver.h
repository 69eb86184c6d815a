// The program's connection to the internet lobby: the login, the room's
// player and game lists, chat, broadcasts, keep-alives and announcements.
// Everything runs on the main thread.
#ifndef CORVANE_NETWORK_METASERVER_H
#define CORVANE_NETWORK_METASERVER_H

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CommunicationsChannel.h"
#include "Message.h"
#include "cstypes.h"
#include "metaserver_messages.h"

// Where and as whom the standard login goes.
struct metaserver_settings {
  enum { kPasswordLength = 16 };
  std::string host;
  uint16 port;
  std::string user;
  std::string password;
};

// The lobby's host name and guest password are the program's own choice; the
// host is a reserved name until a lobby service is run for this program, so
// that a login never reaches anyone else's server.
extern const char* const kDefaultMetaserverHost;
const uint16 kDefaultMetaserverPort = 6321;
extern const char* const kDefaultMetaserverUser;
extern const char* const kDefaultMetaserverPassword;

// The settings the standard login uses; they start at the defaults.
metaserver_settings& current_metaserver_settings();
void default_metaserver_settings(metaserver_settings& settings);

// Rows keyed by an unsigned 32-bit identifier, iterated in ascending order,
// kept up to date by rows that each carry a verb: 0 add, 1 delete, 2 refresh.
template <typename T>
class MaintainedList {
public:
  typedef std::map<uint32, T> rows_type;
  void process_updates(const std::vector<T>& updates);
  const rows_type& rows() const { return m_rows; }
  size_t size() const { return m_rows.size(); }
  void clear() { m_rows.clear(); }

private:
  rows_type m_rows;
};

class MetaserverClient {
public:
  // The one observer of the lists, chat and broadcasts.
  class NotificationAdapter {
  public:
    virtual void players_in_room_changed() = 0;
    virtual void games_in_room_changed() = 0;
    virtual void received_chat_message(const std::string& sender_name, uint32 sender_id, const std::string& text) = 0;
    virtual void received_broadcast_message(const std::string& text) = 0;
    virtual ~NotificationAdapter() {}
  };

  typedef MaintainedList<MetaserverPlayerInfo> PlayersInRoom;
  typedef MaintainedList<GameListMessage::GameListEntry> GamesInRoom;

  // How long each wait of the login lasts, in all and without incoming data.
  static const uint32 kLoginWaitMs = 30000;
  static const uint32 kLoginInactivityMs = 10000;

  MetaserverClient();
  ~MetaserverClient();
  MetaserverClient(const MetaserverClient&) = delete;
  MetaserverClient& operator=(const MetaserverClient&) = delete;

  // Logs in and enters the first room; raises
  // CommunicationsChannel::FailedToReceiveSpecificMessageException when any
  // awaited message does not come, when the room list is empty and when the
  // room's address is no place to connect to.  A client still connected from
  // an earlier login disconnects first.
  void connect(const std::string& host_name, uint16 port, const std::string& user_name,
               const std::string& password);
  void disconnect();
  bool is_connected() const;

  void set_player_name(const std::string& name) { m_player_name = name; }
  void set_player_team_name(const std::string& name) { m_team_name = name; }
  void set_notification_adapter(NotificationAdapter* adapter) { m_adapter = adapter; }
  NotificationAdapter* notification_adapter() const { return m_adapter; }
  const std::string& player_name() const { return m_player_name; }

  const PlayersInRoom& players_in_room() const { return m_players_in_room; }
  const GamesInRoom& games_in_room() const { return m_games_in_room; }
  const std::vector<MetaserverRoomInfo>& rooms() const { return m_rooms; }
  uint32 player_id() const { return m_player_id; }

  void send_chat_message(const std::string& text);
  void announce_game(uint16 game_port, const MetaserverGameInfo& description);
  void announce_game_started(uint32 value);
  void send_dataless_105();
  void send_dataless_110();
  void send_dataless_113();

  // Sends and receives, then hands the received messages to the handlers.
  void pump();
  static void pump_all();

  // The login's waits; the tests shorten them.
  void set_login_waits(uint32 overall_ms, uint32 inactivity_ms);

private:
  template <typename T>
  std::unique_ptr<T> await();
  void send(const Message& message);

  void handle_unexpected_message(Message* message, CommunicationsChannel* channel);
  void handle_chat_message(ChatMessage* message, CommunicationsChannel* channel);
  void handle_keep_alive_message(Message* message, CommunicationsChannel* channel);
  void handle_broadcast_message(BroadcastMessage* message, CommunicationsChannel* channel);
  void handle_player_list_message(PlayerListMessage* message, CommunicationsChannel* channel);
  void handle_room_list_message(RoomListMessage* message, CommunicationsChannel* channel);
  void handle_game_list_message(GameListMessage* message, CommunicationsChannel* channel);

  std::unique_ptr<CommunicationsChannel> m_channel;
  std::unique_ptr<MessageInflater> m_inflater;
  std::unique_ptr<MessageDispatcher> m_dispatcher;
  std::unique_ptr<MessageHandler> m_unexpected_message_handler;
  std::unique_ptr<MessageHandler> m_chat_message_handler;
  std::unique_ptr<MessageHandler> m_keep_alive_message_handler;
  std::unique_ptr<MessageHandler> m_broadcast_message_handler;
  std::unique_ptr<MessageHandler> m_player_list_message_handler;
  std::unique_ptr<MessageHandler> m_room_list_message_handler;
  std::unique_ptr<MessageHandler> m_game_list_message_handler;
  std::vector<MetaserverRoomInfo> m_rooms;
  PlayersInRoom m_players_in_room;
  GamesInRoom m_games_in_room;
  std::string m_player_name;
  std::string m_team_name;
  NotificationAdapter* m_adapter = nullptr;
  uint32 m_player_id = 0;
  uint32 m_login_wait_ms = kLoginWaitMs;
  uint32 m_login_inactivity_ms = kLoginInactivityMs;

  static std::set<MetaserverClient*> instances;
};

// Whether a room server's address (network byte order) is one to connect
// to: not port 0, not the unspecified or the broadcast address.
bool metaserver_room_address_is_usable(const IPaddress& address);

#endif
