// The logic of the gather dialog: the joiners waiting to be admitted, their
// admission by hand or automatically, the chat with the players and the
// lobby, PLAY and CANCEL. The front end builds the widgets and runs the
// modal loop.
#ifndef CORVANE_NETWORK_DIALOGS_GATHER_H
#define CORVANE_NETWORK_DIALOGS_GATHER_H

#include <map>
#include <memory>
#include <set>
#include <string>

#include "network.h"
#include "network_dialogs_sdl_wrappers.h"
#include "network_metaserver.h"
#include "widget_wrappers.h"

// What the gather dialog asks of the network layer and of the lobby client.
class GatherNetwork {
public:
  virtual ~GatherNetwork() {}

  virtual int16 number_of_players() = 0;
  virtual void pump_service_location() = 0;
  virtual bool poll_new_joiner(prospective_joiner_info* joiner) = 0;
  virtual bool admit_joiner(const prospective_joiner_info& joiner, net_color_function colors) = 0;
  virtual void drop_joiner(int16 stream_id) = 0;
  virtual void set_gather_callbacks(GatherCallbacks* callbacks) = 0;
  virtual void set_chat_callbacks(ChatCallbacks* callbacks) = 0;
  virtual void send_chat(const std::string& line) = 0;

  virtual bool lobby_is_connected() = 0;
  virtual void pump_lobby() = 0;
  virtual void send_lobby_chat(const std::string& line) = 0;
  virtual void set_lobby_adapter(MetaserverClient::NotificationAdapter* adapter) = 0;
  // Disconnects the lobby client, which stays ready for a new login.
  virtual void end_lobby() = 0;
};

// The network layer itself, and the lobby client it is given (none: the
// gathering is for players on the network only).
class NetworkGatherLayer : public GatherNetwork {
public:
  explicit NetworkGatherLayer(MetaserverClient* lobby_client = nullptr) : lobby(lobby_client) {}

  int16 number_of_players() override;
  void pump_service_location() override;
  bool poll_new_joiner(prospective_joiner_info* joiner) override;
  bool admit_joiner(const prospective_joiner_info& joiner, net_color_function colors) override;
  void drop_joiner(int16 stream_id) override;
  void set_gather_callbacks(GatherCallbacks* callbacks) override;
  void set_chat_callbacks(ChatCallbacks* callbacks) override;
  void send_chat(const std::string& line) override;

  bool lobby_is_connected() override;
  void pump_lobby() override;
  void send_lobby_chat(const std::string& line) override;
  void set_lobby_adapter(MetaserverClient::NotificationAdapter* adapter) override;
  void end_lobby() override;

private:
  MetaserverClient* lobby;
};

// The chat with the joiners and the gatherer.
extern ChatHistory players_chat_history;

// The chat target selector's entries.
enum { kGatherChatWithJoiners = 0, kGatherChatWithInternet = 1 };

class GatherDialog : public GatherCallbacks, public ChatCallbacks, public MetaserverClient::NotificationAdapter {
public:
  typedef std::map<int16, prospective_joiner_info> joiner_map;

  // The SDL dialog over the network layer and the shared lobby client.
  static std::unique_ptr<GatherDialog> create();

  ~GatherDialog() override;
  GatherDialog(const GatherDialog&) = delete;
  GatherDialog& operator=(const GatherDialog&) = delete;

  // Prepares and runs the dialog; true when the game is to start.
  bool runGather();
  // One pass of the modal loop.
  void idle();
  // A new joiner, stored and listed; false when none came.
  bool pollNewJoiner(prospective_joiner_info* joiner);
  // Admits the joiner; false (the joiner left listed) when the game has no
  // room for it, counting those admitted but not yet accepted.
  bool gatherJoiner(const prospective_joiner_info& joiner);
  void playPressed();
  void chatTargetChanged(int value);
  void chatEntryKey(char key);
  void sendChatLine();

  void onJoinerAccepted(prospective_joiner_info* player) override;
  void onJoinerDropped(prospective_joiner_info* player) override;
  void onGatheredPlayerDropped(prospective_joiner_info* player) override;
  void onGatheredPlayerChanged(prospective_joiner_info* player) override;

  void chat_line_received(const char* name, const char* text) override;

  void players_in_room_changed() override {}
  void games_in_room_changed() override {}
  void received_chat_message(const std::string& sender_name, uint32 sender_id, const std::string& text) override;
  void received_broadcast_message(const std::string& text) override;

  const joiner_map& ungathered() const { return ungathered_joiners; }
  // Joiners admitted whose acceptance has not come yet.
  size_t pending_admissions() const { return admitted_joiners.size(); }

protected:
  // The lobby's chat is kept in internet_history.
  GatherDialog(GatherNetwork& network_layer, ChatHistory& internet_history);

  // The modal dialog with idle as its processing function; true when it
  // closed for PLAY.
  virtual bool Run() = 0;
  virtual void Stop(bool start) = 0;

  // Deletes the widgets below and clears them, so a second call does nothing.
  void delete_widgets();

  // Made by the front end's constructor; the dialog deletes them.
  ButtonWidget* m_cancelWidget = nullptr;
  ButtonWidget* m_startWidget = nullptr;
  AutogatherWidget* m_autogatherWidget = nullptr;
  JoiningPlayerListWidget* m_ungatheredWidget = nullptr;
  PlayersInGameWidget* m_pigWidget = nullptr;
  EditTextWidget* m_chatEntryWidget = nullptr;
  SelectorWidget* m_chatChoiceWidget = nullptr;
  HistoricTextboxWidget* m_chatWidget = nullptr;

private:
  void rebuild_joiner_list();
  void refresh_players();
  bool autogather_is_on() const;
  void remove_callbacks();

  joiner_map ungathered_joiners;
  std::set<int16> admitted_joiners;
  GatherNetwork& network;
  ChatHistory& internet_chat;
  bool callbacks_installed = false;
  bool lobby_adapter_installed = false;
};

// Gives every player of the game a colour of its own from the players'
// wishes (and, with unique teams, the team of that colour). Wishes and teams
// outside 0 to 7 are no wishes and no team.
void reassign_colors(player_info* players, int16 player_count, int16 game_options);
// The colour function handed to the network layer with every admission.
void reassign_player_colors(int16 player_index, int16 player_count);

// The game option giving every player a team of its own.
const int16 GATHER_FORCE_UNIQUE_TEAMS = 0x400;

#endif
