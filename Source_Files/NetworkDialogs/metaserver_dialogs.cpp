// The lobby's logic above its client: the shared client, the lobby chat, the
// standard login, the lobby user interface and the game announcer.
#include "metaserver_dialogs.h"

#include <cstring>

#include "csalerts.h"
#include "csstrings.h"
#include "preference_records.h"
#include "sdl_dialogs.h"
#include "w_room_lists.h"
#include "w_text_entry.h"

// One MetaserverClient serves both the lobby and the game announcer; it is made on first use and
// swapped for a fresh one when the lobby is cancelled. GetJoinAddressByRunning logs it in,
// registers the interface as its adapter, wires the widget callbacks and then blocks in run().
// Meanwhile adapter calls carry rows and chat to the widgets, and widget callbacks send chat or
// end the visit. The address stays zero unless a game is chosen.
MetaserverClient* metaserver_client = nullptr;
ChatHistory internet_chat_history;

MetaserverClient& ensure_metaserver_client()
{
  if (!metaserver_client)
    metaserver_client = new MetaserverClient();
  return *metaserver_client;
}

// Deleting null does nothing, so this also works before the first use. A reference obtained
// earlier from ensure_metaserver_client dangles afterwards.
void replace_metaserver_client()
{
  delete metaserver_client;
  metaserver_client = new MetaserverClient();
}

void default_metaserver_login(MetaserverClient& client)
{
  // Without preferences the client logs in with an empty name.
  client.set_player_name(player_prefs ? pstring_to_std_string(player_prefs->name) : std::string());
  client.set_player_team_name(std::string());
  const metaserver_settings& settings = current_metaserver_settings();
  client.connect(settings.host, settings.port, settings.user, settings.password);
}

namespace {

template <typename List>
void redraw_list(List* list)
{
  // A list that no dialog owns has nowhere to draw, so only its items change.
  if (list && list->owner)
    list->owner->draw_dirty_widgets();
}

} // namespace

void PlayersInRoomWidget::set_items(const std::vector<MetaserverPlayerInfo>& items)
{
  component->set_items(items);
  redraw_list(component);
}

void GameListWidget::set_items(const std::vector<GameListMessage::GameListEntry>& items)
{
  component->set_items(items);
  redraw_list(component);
}

MetaserverClientUi::MetaserverClientUi(PlayersInRoomWidget* players, GameListWidget* games,
                                       EditTextWidget* chat_entry, HistoricTextboxWidget* chat_display,
                                       ButtonWidget* cancel)
    : m_players_list(players), m_games_list(games), m_chat_entry(chat_entry), m_chat_display(chat_display),
      m_cancel_button(cancel), m_join_address()
{
}

MetaserverClientUi::~MetaserverClientUi()
{
  // The client outlives the lobby (the join dialog keeps pumping it); it
  // must not reach this object once it is gone.
  if (metaserver_client && metaserver_client->notification_adapter() == this)
    metaserver_client->set_notification_adapter(nullptr);
}

IPaddress MetaserverClientUi::GetJoinAddressByRunning()
{
  // Set before the login, so an object whose login threw cannot be run again; each visit needs a
  // new one.
  system_assert(!m_used);
  m_used = true;
  std::memset(&m_join_address, 0, sizeof(m_join_address));

  // This can throw, so it comes before the adapter and callbacks are set; a failed login leaves
  // neither behind.
  default_metaserver_login(ensure_metaserver_client());
  metaserver_client->set_notification_adapter(this);

  m_games_list->set_callback([this](GameListMessage::GameListEntry entry) { game_chosen(entry); });
  m_chat_entry->set_enter_callback([this](char code) { chat_entry_key(code); });
  m_cancel_button->set_callback([this] { cancel_pressed(); });

  // The history is global, so without this the chat of an earlier visit would show again.
  internet_chat_history.clear();
  m_chat_display->attach_history(&internet_chat_history);

  run();
  return m_join_address;
}

void MetaserverClientUi::players_in_room_changed()
{
  std::vector<MetaserverPlayerInfo> rows;
  for (const auto& row : metaserver_client->players_in_room().rows())
    rows.push_back(row.second);
  m_players_list->set_items(rows);
}

void MetaserverClientUi::games_in_room_changed()
{
  std::vector<GameListMessage::GameListEntry> rows;
  for (const auto& row : metaserver_client->games_in_room().rows())
    rows.push_back(row.second);
  m_games_list->set_items(rows);
}

void MetaserverClientUi::received_chat_message(const std::string& sender_name, uint32, const std::string& text)
{
  internet_chat_history.append(sender_name + ": " + text);
}

void MetaserverClientUi::received_broadcast_message(const std::string& text) { internet_chat_history.append(text); }

void MetaserverClientUi::game_chosen(GameListMessage::GameListEntry entry)
{
  // Both as stored: the host's bytes in network order, the port in host order.
  std::memcpy(&m_join_address.host, entry.host_address, sizeof(entry.host_address));
  m_join_address.port = entry.port;
  // The address must be stored first, because GetJoinAddressByRunning returns it once run() ends.
  stop();
}

void MetaserverClientUi::chat_entry_key(char code)
{
  if (code == 13)
    send_chat_line();
}

void MetaserverClientUi::send_chat_line()
{
  const char* text = m_chat_entry->component->get_text();
  metaserver_client->send_chat_message(text ? text : "");
  m_chat_entry->component->set_text("");
}

void MetaserverClientUi::cancel_pressed()
{
  // The join address is left alone here, so it is still zero from the start of the visit.
  replace_metaserver_client();
  stop();
}

IPaddress choose_internet_game()
{
  std::unique_ptr<MetaserverClientUi> ui = MetaserverClientUi::create();
  IPaddress address = {};
  // A maker may return no interface; the caller then sees the same zero address as when no game is
  // chosen.
  if (ui)
    address = ui->GetJoinAddressByRunning();
  return address;
}

InternetGameAnnouncer::InternetGameAnnouncer(const game_info& info)
{
  MetaserverClient& client = ensure_metaserver_client();
  default_metaserver_login(client);

  MetaserverGameInfo description;
  description.game_type = info.net_game_type;
  description.time_limit = uint32(info.time_limit);
  description.aux_number = 0;
  description.difficulty = info.difficulty_level;
  description.max_players = 8;
  // Teams are off when bit 0x0400 is set: options of 0x0400 give false, 0 gives true.
  description.has_teams = !(info.game_options & 0x0400);
  description.closed = false;
  description.running = false;
  description.player_count = 1;
  description.name = client.player_name() + "'s Game";
  // strnlen keeps the read inside level_name when the name fills it without a terminator.
  description.map_name = std::string(info.level_name, strnlen(info.level_name, sizeof(info.level_name)));
  client.announce_game(DEFAULT_GAME_PORT, description);
}
