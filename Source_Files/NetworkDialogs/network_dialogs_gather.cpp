// The gather dialog's logic over the network layer and the lobby client.
#include "network_dialogs_gather.h"

#include <vector>

#include "Logging.h"
#include "network_dialogs.h" // sslp_pump
#include "network_private.h" // topology
#include "sdl_widgets.h"
#include "w_list.h"
#include "w_text_entry.h"

// Moves each joiner through two containers: polling puts it in ungathered_joiners, admission
// shifts it to admitted_joiners, and the network layer's callbacks take it out once it is accepted
// or dropped. Capacity is judged by the layer's player count plus the admitted set. runGather must
// install the callbacks before the modal loop, which drives idle for polling and automatic
// admission, and takes them off afterwards. Chat from the players and from the lobby lands in two
// separate histories, of which the text box shows one at a time. The colour functions at the end
// work on plain player records and on the topology, apart from the dialog.
ChatHistory players_chat_history;

namespace {

const int16 NUMBER_OF_COLORS = 8;

// Both ends are checked because the value is used as an array index: -1 and 8 are refused, 0 and 7
// pass.
bool is_color(int16 value) { return value >= 0 && value < NUMBER_OF_COLORS; }

// A joiner's record as it may be shown: a name no longer than its field,
// a colour and team that index the colour tables.
void bound_joiner(prospective_joiner_info& joiner)
{
  // name[0] is the length byte of a Pascal string, so the longest text the field can hold is its
  // size less that one byte. A larger length would make readers run past the record.
  if (joiner.name[0] > sizeof(joiner.name) - 1)
    joiner.name[0] = uint8(sizeof(joiner.name) - 1);
  if (!is_color(joiner.color))
    joiner.color = 0;
  if (!is_color(joiner.team))
    joiner.team = 0;
}

int16 lowest_free_color(const bool* taken)
{
  // With 0, 1 and 3 taken this returns 2. The caller marks the colour as taken, since nothing is
  // recorded here.
  for (int16 color = 0; color < NUMBER_OF_COLORS; ++color)
    if (!taken[color])
      return color;
  return 0; // never with at most eight players
}

} // namespace

// ---- The network layer ----

int16 NetworkGatherLayer::number_of_players() { return NetGetNumberOfPlayers(); }
void NetworkGatherLayer::pump_service_location() { sslp_pump(); }
bool NetworkGatherLayer::poll_new_joiner(prospective_joiner_info* joiner) { return net_poll_new_joiner(joiner); }
bool NetworkGatherLayer::admit_joiner(const prospective_joiner_info& joiner, net_color_function colors)
{
  return net_admit_joiner(&joiner, colors);
}
void NetworkGatherLayer::drop_joiner(int16 stream_id) { net_drop_joiner(stream_id); }
void NetworkGatherLayer::set_gather_callbacks(GatherCallbacks* callbacks) { net_set_gather_callbacks(callbacks); }
void NetworkGatherLayer::set_chat_callbacks(ChatCallbacks* callbacks) { net_set_chat_callbacks(callbacks); }
void NetworkGatherLayer::send_chat(const std::string& line) { SendChatMessage(line); }

// Without a lobby client the answer is false, which makes runGather choose the joiners' chat and
// sendChatLine use the network layer.
bool NetworkGatherLayer::lobby_is_connected() { return lobby && lobby->is_connected(); }
void NetworkGatherLayer::pump_lobby() { MetaserverClient::pump_all(); }
void NetworkGatherLayer::send_lobby_chat(const std::string& line)
{
  if (lobby)
    lobby->send_chat_message(line);
}
void NetworkGatherLayer::set_lobby_adapter(MetaserverClient::NotificationAdapter* adapter)
{
  if (lobby)
    lobby->set_notification_adapter(adapter);
}
void NetworkGatherLayer::end_lobby()
{
  if (!lobby)
    return;
  // The adapter comes off before the disconnect, so that nothing the client reports while closing
  // is sent to the dialog.
  lobby->set_notification_adapter(nullptr);
  lobby->disconnect();
}

// ---- The dialog ----

GatherDialog::GatherDialog(GatherNetwork& network_layer, ChatHistory& internet_history)
    : network(network_layer), internet_chat(internet_history)
{
}

GatherDialog::~GatherDialog()
{
  // The callbacks go first, since they redraw and refill widgets that the next step deletes. The
  // lobby connection is ended here and not in runGather, so it lasts as long as the dialog object
  // does.
  remove_callbacks();
  delete_widgets();
  network.end_lobby();
  ungathered_joiners.clear();
}

void GatherDialog::delete_widgets()
{
  delete m_cancelWidget;
  delete m_startWidget;
  delete m_autogatherWidget;
  delete m_ungatheredWidget;
  delete m_pigWidget;
  delete m_chatEntryWidget;
  delete m_chatChoiceWidget;
  delete m_chatWidget;
  m_cancelWidget = m_startWidget = nullptr;
  m_autogatherWidget = nullptr;
  m_ungatheredWidget = nullptr;
  m_pigWidget = nullptr;
  m_chatEntryWidget = nullptr;
  m_chatChoiceWidget = nullptr;
  m_chatWidget = nullptr;
}

void GatherDialog::remove_callbacks()
{
  // After its end the network layer and the lobby client no longer reach
  // the dialog.
  if (callbacks_installed) {
    network.set_gather_callbacks(nullptr);
    network.set_chat_callbacks(nullptr);
    callbacks_installed = false;
  }
  if (lobby_adapter_installed) {
    network.set_lobby_adapter(nullptr);
    lobby_adapter_installed = false;
  }
}

bool GatherDialog::runGather()
{
  // Each widget is optional, so a front end may leave some out. The lambdas capture this, which
  // holds because the dialog owns the widgets and deletes them itself.
  if (m_chatChoiceWidget) {
    m_chatChoiceWidget->set_labels({"with joiners", "with Internet players"});
    m_chatChoiceWidget->set_callback([this](int value) { chatTargetChanged(value); });
  }
  if (m_cancelWidget)
    m_cancelWidget->set_callback([this] { Stop(false); });
  if (m_startWidget)
    m_startWidget->set_callback([this] { playPressed(); });
  if (m_ungatheredWidget)
    m_ungatheredWidget->set_callback([this](prospective_joiner_info joiner) { gatherJoiner(joiner); });
  if (m_chatEntryWidget)
    m_chatEntryWidget->set_enter_callback([this](char key) { chatEntryKey(key); });

  // PLAY stays off until onJoinerAccepted sees more than one player in the game.
  if (m_startWidget)
    m_startWidget->deactivate();
  network.set_gather_callbacks(this);
  // The history is shared and outlives the dialog, so old lines are cleared, and before the chat
  // callbacks go in, so that no line of this gathering is lost.
  players_chat_history.clear();
  network.set_chat_callbacks(this);
  callbacks_installed = true;

  // The connection is looked at once, here. It settles the first chat target, and without a
  // connection the selector is locked on the joiners.
  if (network.lobby_is_connected()) {
    network.set_lobby_adapter(this);
    lobby_adapter_installed = true;
    if (m_chatChoiceWidget)
      m_chatChoiceWidget->set_value(kGatherChatWithInternet);
    internet_chat.clear();
    if (m_chatWidget)
      m_chatWidget->attach_history(&internet_chat);
  } else {
    if (m_chatChoiceWidget) {
      m_chatChoiceWidget->deactivate();
      m_chatChoiceWidget->set_value(kGatherChatWithJoiners);
    }
    internet_chat.clear();
    if (m_chatWidget)
      m_chatWidget->attach_history(&players_chat_history);
  }

  // Run returns only when the modal loop has ended. The callbacks are removed straight after it,
  // so none arrives between the closing and the destructor.
  const bool start = Run();
  remove_callbacks();
  return start;
}

void GatherDialog::idle()
{
  // This runs on every pass, with or without automatic gathering, so lobby messages and new
  // joiners keep coming in. At most one new joiner is taken per pass.
  network.pump_lobby();
  prospective_joiner_info joiner;
  pollNewJoiner(&joiner);

  if (!autogather_is_on())
    return;
  // A copy: gathering erases from the map.
  const joiner_map waiting = ungathered_joiners;
  for (const auto& entry : waiting) {
    // gatherJoiner makes the same test, but stopping here avoids one log note for each waiting
    // joiner on each pass while the game is full. A joiner that is not admitted stays in the map
    // and is tried again on the next pass.
    if (network.number_of_players() + int(admitted_joiners.size()) >= MAXIMUM_NUMBER_OF_NETWORK_PLAYERS)
      break;
    gatherJoiner(entry.second);
  }
}

bool GatherDialog::pollNewJoiner(prospective_joiner_info* joiner)
{
  network.pump_service_location();
  if (!network.poll_new_joiner(joiner))
    return false;
  // The record is bounded before it is stored, so the list and any later admission work from the
  // corrected copy. The caller's record is corrected as well.
  bound_joiner(*joiner);
  // The stream id is the key: a second record with the same id replaces the first instead of
  // adding a row.
  ungathered_joiners[joiner->stream_id] = *joiner;
  rebuild_joiner_list();
  return true;
}

bool GatherDialog::gatherJoiner(const prospective_joiner_info& joiner)
{
  // Joiners admitted but not yet accepted will take their places too.
  if (network.number_of_players() + int(admitted_joiners.size()) >= MAXIMUM_NUMBER_OF_NETWORK_PLAYERS) {
    logNote("joiner %i not admitted: the game is full", int(joiner.stream_id));
    return false;
  }
  // Nothing is moved until the layer has agreed, so a refused joiner keeps its row. The colour
  // function is handed over for the layer to call.
  if (!network.admit_joiner(joiner, reassign_player_colors))
    return false;
  admitted_joiners.insert(joiner.stream_id);
  ungathered_joiners.erase(joiner.stream_id);
  rebuild_joiner_list();
  return true;
}

void GatherDialog::playPressed()
{
  // Joiners still waiting are dropped from the network layer before the dialog closes for the
  // start, as they have no part in the game.
  for (const auto& entry : ungathered_joiners)
    network.drop_joiner(entry.first);
  Stop(true);
}

void GatherDialog::chatTargetChanged(int value)
{
  if (m_chatWidget)
    m_chatWidget->attach_history(value != kGatherChatWithJoiners ? &internet_chat : &players_chat_history);
}

void GatherDialog::chatEntryKey(char key)
{
  // 13 is the carriage return, so other keys pass without effect.
  if (key == 13)
    sendChatLine();
}

void GatherDialog::sendChatLine()
{
  if (!m_chatEntryWidget)
    return;
  const std::string line = m_chatEntryWidget->component->get_text();
  // The lobby gets the line only if it is the chosen target and still connected. In all other
  // cases, a missing selector included, the line goes to the players.
  if (m_chatChoiceWidget && m_chatChoiceWidget->get_value() == kGatherChatWithInternet && network.lobby_is_connected())
    network.send_lobby_chat(line);
  else
    network.send_chat(line);
  m_chatEntryWidget->component->set_text("");
}

void GatherDialog::onJoinerAccepted(prospective_joiner_info* player)
{
  if (player)
    admitted_joiners.erase(player->stream_id);
  if (m_startWidget && network.number_of_players() > 1)
    m_startWidget->activate();
  refresh_players();
}

void GatherDialog::onJoinerDropped(prospective_joiner_info* player)
{
  // The joiner may have been waiting or already admitted. Erasing an id that is absent does
  // nothing, so both containers are cleared without asking which one held it.
  if (player) {
    ungathered_joiners.erase(player->stream_id);
    admitted_joiners.erase(player->stream_id);
  }
  rebuild_joiner_list();
}

void GatherDialog::onGatheredPlayerDropped(prospective_joiner_info* player)
{
  if (player)
    admitted_joiners.erase(player->stream_id);
  // PLAY goes off again once one player or none is left, the reverse of the test in
  // onJoinerAccepted.
  if (m_startWidget && network.number_of_players() <= 1)
    m_startWidget->deactivate();
  refresh_players();
}

void GatherDialog::onGatheredPlayerChanged(prospective_joiner_info*) { refresh_players(); }

void GatherDialog::chat_line_received(const char* name, const char* text)
{
  // Null becomes empty text, because building a std::string from a null pointer is undefined. A
  // null name with the text "hi" gives ": hi".
  players_chat_history.append(std::string(name ? name : "") + ": " + (text ? text : ""));
}

void GatherDialog::received_chat_message(const std::string& sender_name, uint32, const std::string& text)
{
  // The line is kept even while the box shows the players' chat, and is there when the target is
  // switched.
  internet_chat.append(sender_name + ": " + text);
}

void GatherDialog::received_broadcast_message(const std::string& text) { internet_chat.append(text); }

void GatherDialog::rebuild_joiner_list()
{
  if (!m_ungatheredWidget || !m_ungatheredWidget->list)
    return;
  std::vector<prospective_joiner_info> rows;
  rows.reserve(ungathered_joiners.size());
  // The map is ordered by stream id, so the rows are too, whatever the order of arrival.
  for (const auto& entry : ungathered_joiners)
    rows.push_back(entry.second);
  m_ungatheredWidget->list->set_items(rows);
}

void GatherDialog::refresh_players()
{
  if (m_pigWidget)
    m_pigWidget->redraw();
}

bool GatherDialog::autogather_is_on() const
{
  // A missing link in the widget chain reads as off, so joiners are then admitted by hand only.
  return m_autogatherWidget && m_autogatherWidget->wrapped && m_autogatherWidget->wrapped->component &&
         m_autogatherWidget->wrapped->component->get_selection() != 0;
}

// ---- Colours ----

void reassign_colors(player_info* players, int16 player_count, int16 game_options)
{
  if (player_count < 0)
    player_count = 0;
  if (player_count > MAXIMUM_NUMBER_OF_NETWORK_PLAYERS)
    player_count = MAXIMUM_NUMBER_OF_NETWORK_PLAYERS;

  bool taken[NUMBER_OF_COLORS] = {};
  bool assigned[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS] = {};

  // Wishes are served first, in player order, and the rest fill the gaps. Wishes 2, 2 and 9 give
  // the first player 2, then the second 0 and the third 1. Filling in the same pass could hand out
  // a colour that a later player wished for.
  if (game_options & GATHER_FORCE_UNIQUE_TEAMS) {
    for (int16 i = 0; i < player_count; ++i) {
      const int16 wish = players[i].desired_color;
      if (is_color(wish) && !taken[wish]) {
        players[i].color = players[i].team = wish;
        taken[wish] = true;
        assigned[i] = true;
      }
    }
    for (int16 i = 0; i < player_count; ++i) {
      if (assigned[i])
        continue;
      const int16 color = lowest_free_color(taken);
      players[i].color = players[i].team = color;
      taken[color] = true;
      assigned[i] = true;
    }
    return;
  }

  // A team that is none is team 0, so that every player gets a colour and
  // the team indexes the team tables.
  for (int16 i = 0; i < player_count; ++i)
    if (!is_color(players[i].team))
      players[i].team = 0;

  // Teams are served in order, each one's wishes and then its gaps, before the next team is looked
  // at. With two players of team 0 both wishing 5 and one of team 1 wishing 0, the first gets 5,
  // the second 0, and the third finds 0 taken and gets 1.
  for (int16 team = 0; team < NUMBER_OF_COLORS; ++team) {
    for (int16 i = 0; i < player_count; ++i) {
      const int16 wish = players[i].desired_color;
      if (players[i].team == team && is_color(wish) && !taken[wish]) {
        players[i].color = wish;
        taken[wish] = true;
        assigned[i] = true;
      }
    }
    for (int16 i = 0; i < player_count; ++i) {
      if (players[i].team != team || assigned[i])
        continue;
      const int16 color = lowest_free_color(taken);
      players[i].color = color;
      taken[color] = true;
      assigned[i] = true;
    }
  }
}

void reassign_player_colors(int16, int16 player_count)
{
  if (!topology)
    return;
  // The count is cut to the smallest of the argument, the topology's own count and the array size,
  // because it bounds the reads and writes below.
  if (player_count > topology->player_count)
    player_count = topology->player_count;
  if (player_count > MAXIMUM_NUMBER_OF_NETWORK_PLAYERS)
    player_count = MAXIMUM_NUMBER_OF_NETWORK_PLAYERS;
  if (player_count <= 0)
    return;
  // The work is done on copies, and only colour and team are written back, so the players' wishes
  // stay as they were for the next call.
  player_info players[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS];
  for (int16 i = 0; i < player_count; ++i)
    players[i] = topology->players[i].player_data;
  reassign_colors(players, player_count, topology->game_data.game_options);
  for (int16 i = 0; i < player_count; ++i) {
    topology->players[i].player_data.color = players[i].color;
    topology->players[i].player_data.team = players[i].team;
  }
}
