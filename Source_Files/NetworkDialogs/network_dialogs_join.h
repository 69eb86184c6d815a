// The logic of the join dialog: the player's name, colour and team, the
// gatherer to join (typed as an address or chosen among those found on the
// local network), the join's progress as the network layer reports it, and
// the chat once connected. The front end builds the widgets and their
// wrappers, hands the wrappers over and runs the modal loop.
#ifndef CORVANE_NETWORK_DIALOGS_JOIN_H
#define CORVANE_NETWORK_DIALOGS_JOIN_H

#include <SDL/SDL_net.h>

#include <memory>
#include <string>
#include <vector>

#include "network.h"
#include "network_dialogs_sdl_wrappers.h"

struct SSLP_ServiceInstance;

// What the join dialog asks of the network layer and of service location;
// tests put their own in.
class JoinNetwork {
public:
  virtual ~JoinNetwork() {}
  virtual bool connect_to_gatherer(const player_info& player, const char* host);
  virtual int16 poll_join_state();
  // The game the gatherer sent, or null.
  virtual const game_info* game_data();
  virtual void change_colors(int16 color, int16 team);
  virtual void set_chat_callbacks(ChatCallbacks* callbacks);
  virtual void send_chat(const std::string& text);
  // The gatherer joined without an address; null: none.
  virtual void retarget_join(const IPaddress* address);
  // Service location reports found, renamed and lost gatherers to
  // gatherer_found and gatherer_lost, from inside pump.
  virtual void start_locating();
  virtual void stop_locating();
  virtual void pump();
  // The internet lobby: whether one can be run here, and the address of
  // the game the player chose in it (port 0: none). Throws when the lobby
  // cannot be reached or logged into.
  virtual bool has_lobby();
  virtual IPaddress choose_internet_game();
  virtual void show_lobby_failure();
};

// Service location's reports (gatherer_found and gatherer_lost) reach the
// living dialog here; false when no dialog heard them.
bool join_gatherer_found(const SSLP_ServiceInstance& instance);
bool join_gatherer_lost(const SSLP_ServiceInstance& instance);

// A gatherer found on the local network.
struct found_gatherer {
  std::string name; // printable characters only
  IPaddress address; // network byte order
};

// The join result: 0 nothing joined, 1 joined but no game started, 2 a new
// game started, 3 a saved game resumed.
enum { kJoinNothing = 0, kJoinJoined = 1, kJoinGameStarted = 2, kJoinGameResumed = 3 };

// Join addresses and player names are cut to these.
const size_t kJoinAddressMaxChars = 255;

class JoinDialog : public ChatCallbacks {
public:
  // Starts locating gatherers; the network defaults to the real one.
  explicit JoinDialog(JoinNetwork* network = nullptr);
  ~JoinDialog() override;
  JoinDialog(const JoinDialog&) = delete;
  JoinDialog& operator=(const JoinDialog&) = delete;

  // The dialog on the screen, with its widgets handed over; the network
  // defaults to the real one.
  static std::unique_ptr<JoinDialog> create(JoinNetwork* network = nullptr);

  // Prepares the widgets, runs the dialog and returns the join result.
  int runJoin();
  // Every pass of the modal loop.
  void gathererSearch();
  void joinPressed();
  void findInternetGame();
  void colourChanged();
  void gathererChosen();
  void chatTargetChanged();
  void chatEntryKey(char key);
  void sendChatLine();
  void chat_line_received(const char* name, const char* text) override;

  int join_result() const { return result; }
  bool is_accepted() const { return accepted; }
  bool is_connected() const { return connected; }
  const std::vector<found_gatherer>& found_gatherers() const { return gatherers; }
  const ChatHistory& players_chat() const { return players_chat_history; }

  // Service location's reports (through join_gatherer_found and
  // join_gatherer_lost); a renamed gatherer is found again.
  void gatherer_found(const SSLP_ServiceInstance& instance);
  void gatherer_lost(const SSLP_ServiceInstance& instance);

  // The widgets, handed over by the front end before runJoin and deleted
  // with the dialog. Any may be left null.
  ButtonWidget* cancel_widget = nullptr;
  ButtonWidget* join_widget = nullptr;
  ButtonWidget* find_internet_game_widget = nullptr;
  JoinAddressWidget* address_widget = nullptr;
  JoinByAddressWidget* by_address_widget = nullptr;
  NameWidget* name_widget = nullptr;
  ColourWidget* colour_widget = nullptr;
  TeamWidget* team_widget = nullptr;
  StaticTextWidget* message_widget = nullptr;
  // The found gatherers: entry 0 is none, then one per gatherer.
  SelectorWidget* gatherers_widget = nullptr;
  // The gatherer JOIN will connect to.
  StaticTextWidget* target_widget = nullptr;
  PlayersInGameWidget* players_widget = nullptr;
  EditTextWidget* chat_entry_widget = nullptr;
  SelectorWidget* chat_target_widget = nullptr;
  HistoricTextboxWidget* chat_view_widget = nullptr;

  // Re-reads the address entry, the toggle and the chosen gatherer into
  // the target line and JOIN's activity; the front end calls it when the
  // entry or the toggle changes.
  void update_join_target();

protected:
  // The modal loop, which calls gathererSearch on every pass.
  virtual void Run() = 0;
  // Ends the loop, with success when the join result is 2 or more.
  virtual void Stop() = 0;
  // Opens the chat once the connection is made.
  virtual void connectedToGatherer();

private:
  void set_message(const std::string& text);
  void show_gatherers();
  void acceptance_step();
  bool joins_by_address() const;
  std::string typed_address() const;
  // The chosen gatherer's index in gatherers, or -1.
  int chosen_gatherer() const;

  JoinNetwork* network;
  int result = kJoinNothing;
  bool accepted = false;
  bool connected = false;
  std::vector<found_gatherer> gatherers;
  // The address of the gatherer the player chose, while he has one.
  bool has_choice = false;
  IPaddress choice = IPaddress();
  ChatHistory players_chat_history;
};

// A colour or team from a selector, as 0 to 7 (0 for anything else).
int16 clamp_player_colour(int value);

#endif
