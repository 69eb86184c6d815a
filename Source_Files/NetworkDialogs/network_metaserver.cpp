// The lobby client: its login, its handlers and its sends.
#include "network_metaserver.h"

#include <algorithm>
#include <cstring>

#include <netinet/in.h>

#include "Logging.h"

// Logs in to a lobby server, moves on to the first room it offers, and from then on turns incoming
// messages into list updates and adapter calls. One channel serves both connections in turn:
// connect() blocks while it awaits each login reply by type, then hands the channel to the
// dispatcher. After that nothing arrives until pump() or pump_all() is called regularly, which
// runs the handlers registered in the constructor. The handlers update the lists first and tell
// the adapter afterwards.
const char* const kDefaultMetaserverHost = "lobby.corvane.invalid";
const char* const kDefaultMetaserverUser = "guest";
const char* const kDefaultMetaserverPassword = "corvane-guest-16";

std::set<MetaserverClient*> MetaserverClient::instances;

void default_metaserver_settings(metaserver_settings& settings)
{
  settings.host = kDefaultMetaserverHost;
  settings.port = kDefaultMetaserverPort;
  settings.user = kDefaultMetaserverUser;
  settings.password = kDefaultMetaserverPassword;
}

metaserver_settings& current_metaserver_settings()
{
  // Built on the first call and returned by reference, so a change made through one caller is seen
  // by every later one.
  static metaserver_settings settings = [] {
    metaserver_settings defaults;
    default_metaserver_settings(defaults);
    return defaults;
  }();
  return settings;
}

namespace {

// These overloads let the one template below read the ID and verb of either row type.
uint32 list_item_id(const MetaserverPlayerInfo& row) { return row.player_id; }
uint32 list_item_id(const GameListMessage::GameListEntry& row) { return row.game_id; }
// Only the low eight bits of a player's verb count: 0x0102 is read as 2, a refresh.
uint8 list_item_verb(const MetaserverPlayerInfo& row) { return uint8(row.verb & 0xFF); }
uint8 list_item_verb(const GameListMessage::GameListEntry& row) { return row.verb; }

enum { kAddVerb = 0, kDeleteVerb = 1, kRefreshVerb = 2 };

} // namespace

// Applies the rows in the order received, so later rows win: an add of ID 7 followed by a delete
// of ID 7 in the same batch leaves no row 7. Rows not mentioned stay as they were.
template <typename T>
void MaintainedList<T>::process_updates(const std::vector<T>& updates)
{
  for (const T& row : updates) {
    const uint32 id = list_item_id(row);
    const uint8 verb = list_item_verb(row);
    switch (verb) {
    case kAddVerb:
      // erase() returns how many rows it removed, 0 or 1, so one call both tests for the ID and
      // clears the old row.
      if (m_rows.erase(id))
        logNote("received instruction to add item with same ID (%d) as known item; using the new one only",
                int32(id));
      m_rows[id] = row;
      break;
    case kDeleteVerb:
      if (!m_rows.erase(id))
        logNote("received instruction to delete unknown item (ID %d)", int32(id));
      break;
    case kRefreshVerb:
      // An unknown ID is only logged; the row is stored either way, so a refresh and an add leave
      // the same result.
      if (!m_rows.erase(id))
        logNote("received instruction to refresh unknown item (ID %d); treating it as an add", int32(id));
      m_rows[id] = row;
      break;
    // Only this row is skipped; those after it are still applied.
    default:
      logNote("unknown list item verb %d - ignored", int(verb));
      break;
    }
  }
}

// process_updates() is defined here and not in the header, so each row type used elsewhere needs
// its instantiation here, or the program will not link.
template class MaintainedList<MetaserverPlayerInfo>;
template class MaintainedList<GameListMessage::GameListEntry>;

bool metaserver_room_address_is_usable(const IPaddress& address)
{
  // No byte swapping is needed: zero and the all-ones broadcast address read the same in either
  // byte order.
  return address.port != 0 && address.host != INADDR_ANY && address.host != INADDR_BROADCAST;
}

MetaserverClient::MetaserverClient()
    : m_channel(new CommunicationsChannel), m_inflater(new MessageInflater), m_dispatcher(new MessageDispatcher)
{
  // The inflater must know each type that connect() awaits as well as those the dispatcher
  // handles; a new message type needs its prototype added here.
  m_inflater->learn_message_prototype(RoomListMessage());
  m_inflater->learn_message_prototype(PlayerListMessage());
  m_inflater->learn_message_prototype(GameListMessage());
  m_inflater->learn_message_prototype(DenialMessage());
  m_inflater->learn_message_prototype(SaltMessage());
  m_inflater->learn_message_prototype(LoginSuccessfulMessage());
  m_inflater->learn_message_prototype(SetPlayerDataMessage());
  m_inflater->learn_message_prototype(IDAndLimitMessage());
  m_inflater->learn_message_prototype(BroadcastMessage());
  m_inflater->learn_message_prototype(PasswordAcceptedMessage());
  m_inflater->learn_message_prototype(ChatMessage());
  m_inflater->learn_message_prototype(KeepAliveMessage());

  typedef MetaserverClient C;
  m_unexpected_message_handler.reset(new MessageHandlerMethod<C, Message>(this, &C::handle_unexpected_message));
  m_chat_message_handler.reset(new MessageHandlerMethod<C, ChatMessage>(this, &C::handle_chat_message));
  m_keep_alive_message_handler.reset(new MessageHandlerMethod<C, Message>(this, &C::handle_keep_alive_message));
  m_broadcast_message_handler.reset(
      new MessageHandlerMethod<C, BroadcastMessage>(this, &C::handle_broadcast_message));
  m_player_list_message_handler.reset(
      new MessageHandlerMethod<C, PlayerListMessage>(this, &C::handle_player_list_message));
  m_room_list_message_handler.reset(
      new MessageHandlerMethod<C, RoomListMessage>(this, &C::handle_room_list_message));
  m_game_list_message_handler.reset(
      new MessageHandlerMethod<C, GameListMessage>(this, &C::handle_game_list_message));

  // The channel and dispatcher get plain pointers, while this client keeps ownership of the
  // inflater and handlers, which must therefore outlive their use.
  m_channel->set_message_inflater(m_inflater.get());
  m_dispatcher->set_default_handler(m_unexpected_message_handler.get());
  m_dispatcher->registerHandler(m_broadcast_message_handler.get(), kBROADCAST_MESSAGE);
  m_dispatcher->registerHandler(m_chat_message_handler.get(), kMETASERVER_CHAT_MESSAGE);
  m_dispatcher->registerHandler(m_keep_alive_message_handler.get(), kKEEP_ALIVE_MESSAGE);
  m_dispatcher->registerHandler(m_player_list_message_handler.get(), kPLAYER_LIST_MESSAGE);
  m_dispatcher->registerHandler(m_room_list_message_handler.get(), kROOM_LIST_MESSAGE);
  m_dispatcher->registerHandler(m_game_list_message_handler.get(), kGAME_LIST_MESSAGE);
  instances.insert(this);
}

// Members are destroyed in reverse order of declaration, which would leave m_channel, declared
// first, until after the objects it points to; hence the explicit reset at the end.
MetaserverClient::~MetaserverClient()
{
  disconnect();
  instances.erase(this);
  // The channel goes first: it holds the inflater and a handler.
  m_channel.reset();
}

void MetaserverClient::set_login_waits(uint32 overall_ms, uint32 inactivity_ms)
{
  m_login_wait_ms = overall_ms;
  m_login_inactivity_ms = inactivity_ms;
}

// The returned message belongs to the caller. The limits apply to each wait separately: connect()
// makes seven, so with the default 30000 ms a slow login may block for up to 210 seconds, besides
// the time spent connecting.
template <typename T>
std::unique_ptr<T> MetaserverClient::await()
{
  return std::unique_ptr<T>(
      m_channel->receive_specific_message_or_throw<T>(m_login_wait_ms, m_login_inactivity_ms));
}

void MetaserverClient::connect(const std::string& host_name, uint16 port, const std::string& user_name,
                               const std::string& password)
{
  // A channel may connect only when unconnected: a client still in a room,
  // or left connected by a login that failed late, starts afresh.
  if (m_channel->isConnected())
    m_channel->disconnect();
  // Each room visit sends its lists whole; rows of an earlier one (this
  // client's former self among them) would never be deleted.
  m_players_in_room.clear();
  m_games_in_room.clear();

  // Until the login is complete the channel's handler is the one that only logs, so messages
  // passed to it reach neither the lists nor the adapter.
  m_channel->set_message_handler(m_unexpected_message_handler.get());
  m_channel->connect_by_name(host_name.c_str(), port);
  m_channel->enqueue_outgoing_message(LoginAndPlayerInfoMessage(user_name, m_player_name, m_team_name));

  std::unique_ptr<SaltMessage> salt = await<SaltMessage>();
  // A password shorter than the block is padded with zeros and a longer one is cut. Each byte is
  // then XORed with the salt byte at the same place: 0x67 with 0x21 gives 0x46.
  uint8 block[kSaltSize] = {};
  std::memcpy(block, password.data(), std::min(password.size(), sizeof(block)));
  for (size_t i = 0; i < sizeof(block); ++i)
    block[i] ^= salt->salt()[i];
  m_channel->enqueue_outgoing_message(BigChunkOfDataMessage(kPASSWORD_MESSAGE, block, sizeof(block)));

  std::unique_ptr<PasswordAcceptedMessage> accepted = await<PasswordAcceptedMessage>();
  m_channel->enqueue_outgoing_message(LocalizationMessage());
  std::unique_ptr<LoginSuccessfulMessage> login = await<LoginSuccessfulMessage>();
  // Awaited for its place in the sequence; its content is not read.
  std::unique_ptr<SetPlayerDataMessage> player_data = await<SetPlayerDataMessage>();
  std::unique_ptr<RoomListMessage> room_list = await<RoomListMessage>();
  // Passed to the dispatcher by hand, since the channel does not use it yet; this fills m_rooms,
  // which is read just below.
  m_dispatcher->handle(room_list.get(), m_channel.get());
  // The same channel goes on to the room server, and it must be unconnected before it can connect
  // again.
  m_channel->disconnect();

  if (m_rooms.empty()) {
    logNote("Metaserver offered no room");
    throw CommunicationsChannel::FailedToReceiveSpecificMessageException();
  }
  const IPaddress room = m_rooms.front().address;
  if (!metaserver_room_address_is_usable(room)) {
    // Address and port lie in memory in network order, so reading them bytewise prints correctly
    // on any machine: port bytes 24 and 177 give 24 * 256 + 177 = 6321.
    const uint8* host = reinterpret_cast<const uint8*>(&room.host);
    const uint8* port_bytes = reinterpret_cast<const uint8*>(&room.port);
    logNote("Metaserver refused to connect to room server %u.%u.%u.%u:%u", unsigned(host[0]), unsigned(host[1]),
            unsigned(host[2]), unsigned(host[3]), unsigned(port_bytes[0]) << 8 | unsigned(port_bytes[1]));
    throw CommunicationsChannel::FailedToReceiveSpecificMessageException();
  }
  m_channel->connect(room);
  // The token from the first server identifies this login to the room server, so it has to outlast
  // the first connection.
  m_channel->enqueue_outgoing_message(RoomLoginMessage(login->token(), user_name));
  m_channel->enqueue_outgoing_message(NameAndTeamMessage(m_player_name, m_team_name));

  std::unique_ptr<IDAndLimitMessage> id = await<IDAndLimitMessage>();
  m_player_id = id->player_id();
  std::unique_ptr<DenialMessage> denial = await<DenialMessage>();
  // From here on pump() delivers to the registered handlers.
  m_channel->set_message_handler(m_dispatcher.get());
}

void MetaserverClient::disconnect() { m_channel->disconnect(); }

bool MetaserverClient::is_connected() const { return m_channel->isConnected(); }

void MetaserverClient::send(const Message& message)
{
  // A text too long for one message is not sent; the lobby cannot be told
  // about it, and the program goes on.
  try {
    m_channel->enqueue_outgoing_message(message);
  } catch (const AStream::failure&) {
    logNote("Metaserver message %i too long to send", int(message.type()));
  }
}

// Sends under the ID the room assigned during connect(). Nothing is reported to the adapter here.
void MetaserverClient::send_chat_message(const std::string& text)
{
  send(ChatMessage(m_player_id, m_player_name, text));
}

void MetaserverClient::announce_game(uint16 game_port, const MetaserverGameInfo& description)
{
  send(CreateGameMessage(game_port, description));
}

void MetaserverClient::announce_game_started(uint32 value) { send(StartGameMessage(value)); }
void MetaserverClient::send_dataless_105() { send(Dataless105Message()); }
void MetaserverClient::send_dataless_110() { send(Dataless110Message()); }
void MetaserverClient::send_dataless_113() { send(Dataless113Message()); }

void MetaserverClient::pump()
{
  // Input is taken in before dispatching, so messages that arrive in this call are handled in it
  // too.
  m_channel->pump();
  m_channel->dispatch_incoming_messages();
}

void MetaserverClient::pump_all()
{
  // A copy: a handler's adapter may make or destroy other clients.
  const std::set<MetaserverClient*> clients = instances;
  // If the first client's handler destroys the second, the copy still holds that pointer, but the
  // lookup in instances fails and it is skipped. A client made meanwhile normally waits for the
  // next call.
  for (MetaserverClient* client : clients)
    if (instances.count(client))
      client->pump();
}

void MetaserverClient::handle_unexpected_message(Message* message, CommunicationsChannel*)
{
  logNote("Metaserver received message ID %i", int(message->type()));
  if (message->type() == kUninflatedMessageType) {
    // An uninflated message wraps another type, so the wrapped ID and length are logged as well.
    const UninflatedMessage* raw = dynamic_cast<const UninflatedMessage*>(message);
    if (raw)
      logNote("-- internal ID %i, length %i", int(raw->inflated_type()), int(raw->length()));
  }
}

void MetaserverClient::handle_chat_message(ChatMessage* message, CommunicationsChannel*)
{
  if (message && m_adapter)
    m_adapter->received_chat_message(message->sender_name(), message->sender_id(), message->text());
}

void MetaserverClient::handle_keep_alive_message(Message*, CommunicationsChannel* channel)
{
  if (channel)
    channel->enqueue_outgoing_message(KeepAliveMessage());
}

void MetaserverClient::handle_broadcast_message(BroadcastMessage* message, CommunicationsChannel*)
{
  if (message && m_adapter)
    m_adapter->received_broadcast_message(message->text());
}

void MetaserverClient::handle_player_list_message(PlayerListMessage* message, CommunicationsChannel*)
{
  if (!message)
    return;
  // Rows change before the adapter is told, so it can read the new list from within the call. It
  // is told once per message, however many rows came.
  m_players_in_room.process_updates(message->players());
  if (m_adapter)
    m_adapter->players_in_room_changed();
}

// Replaces the rooms outright, where players and games are merged row by row, and does not notify
// the adapter.
void MetaserverClient::handle_room_list_message(RoomListMessage* message, CommunicationsChannel*)
{
  if (message)
    m_rooms = message->rooms();
}

void MetaserverClient::handle_game_list_message(GameListMessage* message, CommunicationsChannel*)
{
  if (!message)
    return;
  m_games_in_room.process_updates(message->entries());
  if (m_adapter)
    m_adapter->games_in_room_changed();
}
