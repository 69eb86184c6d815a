// The join dialog's logic; see network_dialogs_join.h.
#include "network_dialogs_join.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "SSLP_limited.h"
#include "csalerts.h"
#include "csstrings.h"
#include "metaserver_dialogs.h"
#include "network_dialogs.h"
#include "network_games.h"
#include "sdl_widgets.h"
#include "w_select.h"
#include "w_text_entry.h"

namespace {

enum { kJoinMessageStrings = 136, kColourNameStrings = 152 };
// The idle entry is shown when the dialog opens, the waiting entry once connect_to_gatherer has
// succeeded.
enum { kJoinMessageIdle = 0, kJoinMessageWaiting = 1 };
enum { kNetworkErrorStrings = 132, kLobbyUnreachable = 19 };

// The dialog that hears service location's reports.
JoinDialog* locating_dialog = nullptr;

// The host is stored in network byte order, so its bytes in memory are already in the order they
// are written, on any processor. The longest result has 15 characters and a closing zero, which
// fits the buffer.
std::string dotted_host(const IPaddress& address)
{
  const uint8* bytes = reinterpret_cast<const uint8*>(&address.host);
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}

// The port counts too: two gatherers on one host with different ports are separate entries.
bool same_address(const IPaddress& a, const IPaddress& b) { return a.host == b.host && a.port == b.port; }

// An instance's name: at most 32 bytes, stopped at a zero, anything not
// printable shown as '?'.
std::string instance_name(const SSLP_ServiceInstance& instance)
{
  std::string name;
  for (int i = 0; i < SSLP_MAX_NAME_LENGTH && instance.sslpsi_name[i] != '\0'; i++) {
    const unsigned char c = static_cast<unsigned char>(instance.sslpsi_name[i]);
    name += (c >= 32 && c < 127) ? char(c) : '?';
  }
  return name;
}

std::string gatherer_label(const found_gatherer& gatherer) { return gatherer.name + " at " + dotted_host(gatherer.address); }

// Used by a dialog that was constructed without a network layer of its own.
JoinNetwork real_network;
// The real network's search for gatherers, while a dialog locates.
std::unique_ptr<GathererLocator> gatherer_locator;

} // namespace

// The test is made on the int, before narrowing. Cast first, 65537 would become 1 and pass as a
// valid colour.
int16 clamp_player_colour(int value) { return (value >= 0 && value < MAXIMUM_NUMBER_OF_NETWORK_PLAYERS) ? int16(value) : 0; }

// ---- The real network layer ----

bool JoinNetwork::connect_to_gatherer(const player_info& player, const char* host)
{
  return net_connect_to_gatherer(&player, int16(sizeof player), host);
}
int16 JoinNetwork::poll_join_state() { return net_poll_join_state(); }
const game_info* JoinNetwork::game_data() { return net_get_game_data(); }
void JoinNetwork::change_colors(int16 color, int16 team) { net_change_colors(color, team); }
void JoinNetwork::set_chat_callbacks(ChatCallbacks* callbacks) { net_set_chat_callbacks(callbacks); }
void JoinNetwork::send_chat(const std::string& text) { SendChatMessage(text); }
void JoinNetwork::retarget_join(const IPaddress* address) { net_retarget_join(address); }
void JoinNetwork::start_locating()
{
  // The old locator is destroyed before the new one is constructed. With a single reset the new
  // one would be built while the old was still alive.
  gatherer_locator.reset();
  gatherer_locator.reset(new GathererLocator(true));
}
void JoinNetwork::stop_locating() { gatherer_locator.reset(); }
void JoinNetwork::pump() { sslp_pump(); }
bool JoinNetwork::has_lobby() { return true; }
IPaddress JoinNetwork::choose_internet_game() { return ::choose_internet_game(); }
void JoinNetwork::show_lobby_failure()
{
  show_string_set_alert(infoError, kNetworkErrorStrings, kLobbyUnreachable, 0);
}

bool join_gatherer_found(const SSLP_ServiceInstance& instance)
{
  // False tells the caller that no dialog took the report.
  if (!locating_dialog) return false;
  locating_dialog->gatherer_found(instance);
  return true;
}
bool join_gatherer_lost(const SSLP_ServiceInstance& instance)
{
  if (!locating_dialog) return false;
  locating_dialog->gatherer_lost(instance);
  return true;
}

// ---- The dialog ----

JoinDialog::JoinDialog(JoinNetwork* network_layer)
    : network(network_layer ? network_layer : &real_network)
{
  // Set before the search starts, so that a report arriving at once finds its dialog.
  locating_dialog = this;
  // Nothing is joined without an address until the player chooses a gatherer.
  network->retarget_join(nullptr);
  network->start_locating();
}

JoinDialog::~JoinDialog()
{
  // The search ends before the pointer is cleared and the widgets are deleted, because a report
  // refreshes the list and the button.
  network->stop_locating();
  // If a later dialog has registered itself in the meantime, its pointer must stay.
  if (locating_dialog == this) locating_dialog = nullptr;
  // The network layer must not reach a dialog that is gone.
  if (connected) network->set_chat_callbacks(nullptr);
  delete cancel_widget;
  delete join_widget;
  delete find_internet_game_widget;
  delete address_widget;
  delete by_address_widget;
  delete name_widget;
  delete colour_widget;
  delete team_widget;
  delete message_widget;
  delete gatherers_widget;
  delete target_widget;
  delete players_widget;
  delete chat_entry_widget;
  delete chat_target_widget;
  delete chat_view_widget;
}

void JoinDialog::set_message(const std::string& text)
{
  if (message_widget) message_widget->set_text(text);
}

int JoinDialog::runJoin()
{
  // Sets up whichever widgets the front end made, runs the modal loop and returns result.
  // gathererSearch is what sets that value, so CANCEL, which just stops the loop, leaves the
  // outcome of the last poll.
  if (chat_target_widget) chat_target_widget->set_labels({"with joiners/gatherer", "with Internet players"});
  if (colour_widget) colour_widget->wrapped->set_labels_from_stringset(kColourNameStrings);
  if (team_widget) team_widget->wrapped->set_labels_from_stringset(kColourNameStrings);

  if (cancel_widget) cancel_widget->set_callback([this] { Stop(); });
  if (join_widget) join_widget->set_callback([this] { joinPressed(); });
  if (find_internet_game_widget) {
    find_internet_game_widget->set_callback([this] { findInternetGame(); });
    if (!network->has_lobby()) find_internet_game_widget->deactivate();
  }
  if (gatherers_widget) gatherers_widget->set_callback([this](int) { gathererChosen(); });

  if (chat_target_widget) {
    chat_target_widget->set_value(0);
    chat_target_widget->deactivate();
    chat_target_widget->set_callback([this](int) { chatTargetChanged(); });
  }
  // The entry opens for typing in connectedToGatherer, since before that there is nobody to send
  // to.
  if (chat_entry_widget) {
    chat_entry_widget->deactivate();
    chat_entry_widget->set_enter_callback([this](char key) { chatEntryKey(key); });
  }

  char text[256];
  set_message(get_cstring_copy(text, kJoinMessageStrings, kJoinMessageIdle));
  // Fills the list with what is known so far and, through update_join_target, sets the first state
  // of the join button.
  show_gatherers();

  Run();
  return result;
}

bool JoinDialog::joins_by_address() const
{
  // A missing toggle counts as off, and the join then depends on the list.
  return by_address_widget && by_address_widget->wrapped && by_address_widget->wrapped->component &&
         by_address_widget->wrapped->component->get_selection() != 0;
}

std::string JoinDialog::typed_address() const
{
  if (!address_widget || !address_widget->wrapped || !address_widget->wrapped->component) return std::string();
  // The cut is made here, so the text shown as the target and the host passed to the connection
  // are the same string.
  return std::string(address_widget->wrapped->component->get_text()).substr(0, kJoinAddressMaxChars);
}

int JoinDialog::chosen_gatherer() const
{
  if (!has_choice) return -1;
  // The choice is remembered by address, not by row, since rows shift when a gatherer goes. If the
  // chosen one is in row 1 and row 0 is lost, it is found again in row 0. The result is -1 with no
  // choice or when its address is not listed.
  for (size_t i = 0; i < gatherers.size(); i++)
    if (same_address(gatherers[i].address, choice)) return int(i);
  return -1;
}

void JoinDialog::show_gatherers()
{
  if (gatherers_widget) {
    // Entry 0 is "None", so gatherer i stands at entry i + 1, and a chosen_gatherer of -1 selects
    // 0. The value is set again after the labels because the chosen row may have moved.
    std::vector<std::string> labels(1, "None");
    for (const found_gatherer& g : gatherers) labels.push_back(gatherer_label(g));
    gatherers_widget->set_labels(labels);
    gatherers_widget->set_value(chosen_gatherer() + 1);
  }
  update_join_target();
}

void JoinDialog::update_join_target()
{
  // Reports from the search still come in after the join has begun. Without this test they would
  // switch the join button back on.
  if (connected) return;
  std::string target;
  bool can_join = false;
  if (joins_by_address()) {
    const std::string address = typed_address();
    can_join = !address.empty();
    target = can_join ? "Joins " + address : "Type the gatherer's address";
  } else {
    const int chosen = chosen_gatherer();
    can_join = chosen >= 0;
    target = can_join ? "Joins " + gatherer_label(gatherers[size_t(chosen)]) : "Choose a gatherer to join";
  }
  if (target_widget) target_widget->set_text(target);
  if (join_widget) {
    if (can_join)
      join_widget->activate();
    else
      join_widget->deactivate();
  }
}

void JoinDialog::gathererChosen()
{
  if (connected || !gatherers_widget) return;
  // Undoes the shift made by "None": entry 0 gives -1 and falls to the branch that clears the
  // choice, entry 1 gives the first gatherer.
  const int index = gatherers_widget->get_value() - 1;
  if (index >= 0 && size_t(index) < gatherers.size()) {
    has_choice = true;
    choice = gatherers[size_t(index)].address;
    network->retarget_join(&choice);
  } else if (has_choice) {
    has_choice = false;
    network->retarget_join(nullptr);
  }
  update_join_target();
}

void JoinDialog::gatherer_found(const SSLP_ServiceInstance& instance)
{
  // A known address only has its name refreshed, so repeated reports add no rows. This comes
  // before the limit test, so a listed gatherer can still be renamed when the list is full.
  for (found_gatherer& g : gatherers) {
    if (same_address(g.address, instance.sslpsi_address)) {
      g.name = instance_name(instance);
      show_gatherers();
      return;
    }
  }
  // Further gatherers are ignored until one of the listed ones is lost.
  if (gatherers.size() >= size_t(SSLP_MAX_FOUND_INSTANCES)) return;
  found_gatherer g;
  g.name = instance_name(instance);
  g.address = instance.sslpsi_address;
  gatherers.push_back(g);
  show_gatherers();
}

void JoinDialog::gatherer_lost(const SSLP_ServiceInstance& instance)
{
  for (size_t i = 0; i < gatherers.size(); i++) {
    if (!same_address(gatherers[i].address, instance.sslpsi_address)) continue;
    // The entry is erased before show_gatherers runs, so the labels and the selected row are
    // worked out from the shortened list.
    gatherers.erase(gatherers.begin() + long(i));
    // A join under way keeps its target; otherwise the lost one is no longer
    // joined.
    if (has_choice && same_address(choice, instance.sslpsi_address) && !connected) {
      has_choice = false;
      network->retarget_join(nullptr);
    }
    show_gatherers();
    return;
  }
}

void JoinDialog::joinPressed()
{
  if (connected) return;
  const bool by_address = joins_by_address();
  const std::string address = typed_address();
  // Without an address only a gatherer the player chose is joined.
  if (by_address ? address.empty() : chosen_gatherer() < 0) {
    update_join_target();
    return;
  }
  // The list supplies the target in this mode, and the host passed below is null. In address mode
  // the typed host is passed instead.
  if (!by_address) network->retarget_join(&choice);

  // Value initialisation clears the record, so without a name widget the name is empty, not
  // leftover memory.
  player_info player = player_info();
  if (name_widget && name_widget->wrapped && name_widget->wrapped->component)
    copy_string_to_pstring(name_widget->wrapped->component->get_text(), player.name, MAX_NET_PLAYER_NAME_LENGTH);
  player.team = clamp_player_colour(team_widget ? team_widget->wrapped->get_value() : 0);
  player.desired_color = clamp_player_colour(colour_widget ? colour_widget->wrapped->get_value() : 0);
  if (name_widget) name_widget->store_value();

  // On failure nothing has been locked and connected is still false, so the player can change the
  // entries and try again.
  if (!network->connect_to_gatherer(player, by_address ? address.c_str() : nullptr)) return;

  // The player's choices have been sent, so their widgets are locked. Colour and team open again
  // in acceptance_step.
  if (name_widget) name_widget->wrapped->deactivate();
  if (colour_widget) colour_widget->wrapped->deactivate();
  if (team_widget) team_widget->wrapped->deactivate();
  if (address_widget) address_widget->wrapped->deactivate();
  if (by_address_widget) by_address_widget->wrapped->deactivate();
  if (join_widget) join_widget->deactivate();
  if (find_internet_game_widget) find_internet_game_widget->deactivate();
  if (gatherers_widget) gatherers_widget->deactivate();
  char text[256];
  set_message(get_cstring_copy(text, kJoinMessageStrings, kJoinMessageWaiting));
  // From here the target is fixed: choosing in the list, searching the lobby and joining again all
  // return at once. The destructor also relies on this flag to take the chat callbacks off.
  connected = true;
  connectedToGatherer();
}

void JoinDialog::findInternetGame()
{
  // Once a gatherer has been reached, or with no lobby, there is nothing to look for.
  if (connected || !network->has_lobby()) return;
  if (name_widget) name_widget->store_value();
  if (colour_widget) colour_widget->store_value();
  if (team_widget) team_widget->store_value();
  IPaddress game;
  try {
    game = network->choose_internet_game();
  } catch (...) {
    network->show_lobby_failure();
    return;
  }
  // Port 0 means that no game was chosen, so the toggle and the address field are left untouched.
  if (game.port == 0) return;
  // The game's own port is not used: joins go to the game port.
  if (by_address_widget && by_address_widget->wrapped && by_address_widget->wrapped->component)
    by_address_widget->wrapped->component->set_selection(1, false);
  if (address_widget && address_widget->wrapped && address_widget->wrapped->component)
    address_widget->wrapped->component->set_text(dotted_host(game).c_str());
  update_join_target();
  // joinPressed reads the toggle and the field just filled in, so a lobby game takes the same path
  // and the same checks as an address typed by hand.
  joinPressed();
}

void JoinDialog::connectedToGatherer()
{
  // Cleared before the callbacks are installed, so that the first line received is not wiped.
  players_chat_history.clear();
  if (chat_view_widget) chat_view_widget->attach_history(&players_chat_history);
  if (chat_entry_widget) chat_entry_widget->activate();
  network->set_chat_callbacks(this);
}

void JoinDialog::colourChanged()
{
  // Colour and team share this callback and are sent together, so changing one repeats the present
  // value of the other.
  network->change_colors(clamp_player_colour(colour_widget ? colour_widget->wrapped->get_value() : 0),
                         clamp_player_colour(team_widget ? team_widget->wrapped->get_value() : 0));
}

void JoinDialog::acceptance_step()
{
  // gathererSearch comes here at every player added, dropped or changed. The flag keeps the
  // message and the callbacks to the first of these.
  if (accepted) return;
  accepted = true;
  const game_info* game = network->game_data();
  // A game type the program does not know gets no message of its own.
  if (game && game->net_game_type >= 0 && game->net_game_type < NUMBER_OF_GAME_TYPES) {
    char text[GAME_TEXT_SIZE];
    game_type_join_message(text, game->net_game_type);
    set_message(text);
  }
  // The callback is installed only now, so no colour change goes to the network layer before the
  // gatherer has accepted the player.
  if (colour_widget) {
    colour_widget->wrapped->activate();
    colour_widget->wrapped->set_callback([this](int) { colourChanged(); });
  }
  if (team_widget) {
    team_widget->wrapped->activate();
    team_widget->wrapped->set_callback([this](int) { colourChanged(); });
  }
}

void JoinDialog::gathererSearch()
{
  // Service location is pumped before the status is polled, so reports about gatherers are handled
  // on each pass, during a join as well.
  network->pump();
  const int16 status = network->poll_join_state();
  switch (status) {
    case -1:
      result = kJoinNothing;
      break;
    case netConnecting:
    case netJoining:
    case netWaiting:
      result = kJoinJoined;
      break;
    case netStarting:
      result = kJoinGameStarted;
      Stop();
      break;
    // Both close the dialog with kJoinJoined. The two results that stand for a game come only from
    // netStarting and netStartingResumeGame.
    case netCancelled:
    case netJoinErrorOccurred:
      result = kJoinJoined;
      Stop();
      break;
    // Any of these shows that the gatherer has taken the player in. The list is redrawn each time,
    // while the acceptance step acts once.
    case netPlayerAdded:
    case netPlayerDropped:
    case netPlayerChanged:
      result = kJoinJoined;
      acceptance_step();
      if (players_widget) players_widget->redraw();
      break;
    case netStartingResumeGame:
      result = kJoinGameResumed;
      Stop();
      break;
    default:
      // Not a joiner's status: the join cannot be trusted any further.
      result = kJoinJoined;
      Stop();
      break;
  }
}

void JoinDialog::chatTargetChanged()
{
  if (chat_view_widget) chat_view_widget->attach_history(&players_chat_history);
}

void JoinDialog::chatEntryKey(char key)
{
  if (key == 13) sendChatLine();
}

void JoinDialog::sendChatLine()
{
  // Before the connection the typed text is left in the field.
  if (!chat_entry_widget || !chat_entry_widget->component || !connected) return;
  const std::string line = chat_entry_widget->component->get_text();
  // An empty line is not sent.
  if (!line.empty()) network->send_chat(line);
  chat_entry_widget->component->set_text("");
}

void JoinDialog::chat_line_received(const char* name, const char* text)
{
  // A null name or text is taken as empty, as a std::string must not be built from a null pointer.
  players_chat_history.append(std::string(name ? name : "") + ": " + (text ? text : ""));
}
