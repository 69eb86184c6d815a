// The gatherer's side of gathering: one client per joiner's connection, the
// joiner's identification and capabilities checked, the joiners the dialog
// admits added to the topology when they accept, every change of the
// topology sent to all of them, chat relayed before and during the game, and
// the game started, resumed or cancelled.  Everything runs on the main thread.
#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "CommunicationsChannel.h"
#include "Logging.h"
#include "Message.h"
#include "TextStrings.h"
#include "csalerts.h"
#include "network_messages.h"
#include "network_private.h"
#include "preference_records.h"
#include "screen.h"

// Keyed by stream id, each entry owns its Client, so erasing one destroys the client together with
// its channel and handlers. net_poll_new_joiner adds the entries; a plain Client pointer is good
// only until its entry is erased.
client_map_type client_map;

namespace {

// Not reset between gatherings, so that no stream id is used twice in a run.
int next_stream_id = 1;
// Set from net_enter_gathering until net_stop_accepting_joiners or net_release_gathering. While it
// is null, net_poll_new_joiner takes no new connections but goes on serving the clients it has.
std::unique_ptr<CommunicationsChannelListener> listener;
// Handed in with each net_admit_joiner call; until the first admission recolor does nothing.
net_color_function color_function = nullptr;
GatherCallbacks* gather_callbacks = nullptr;
ChatCallbacks* chat_callbacks = nullptr;
// The client whose messages are being dispatched, or whose loss is being
// handled: the callbacks may drop it, and then it is destroyed only once
// that is done.
Client* busy_client = nullptr;
// Set by net_drop_joiner and read by pump_client once dispatching is over. pump_client clears it
// before each dispatch, so a value left by one client does not reach the next.
bool busy_client_dropped = false;

// The first byte of the source is the length and capacity is the size of the whole array, that
// byte included. A length that claims more is cut: with a capacity of 32, a length byte of 40
// yields 31 characters.
std::string string_of_pstring(const unsigned char* pstring, size_t capacity)
{
  const size_t length = std::min<size_t>(pstring[0], capacity - 1);
  return std::string(reinterpret_cast<const char*>(pstring + 1), length);
}

// The states that count are those of Client::is_pregame. A client still in _awaiting_capabilities
// is passed over and gets the full list of identities from handle_capabilities instead.
void send_to_pregame_clients(const Message& message)
{
  for (auto& entry : client_map)
    if (entry.second->is_pregame())
      entry.second->channel->enqueue_outgoing_message(message);
}

// The client whose line is being relayed is not left out, so a joiner sees its own chat only when
// it comes back from here.
void send_to_ingame_clients(const Message& message)
{
  for (auto& entry : client_map)
    if (entry.second->state == Client::_ingame)
      entry.second->channel->enqueue_outgoing_message(message);
}

// Only stream_id is filled in; the name and every other field are zero, so a callback has to find
// its player by the stream id.
void notify(void (GatherCallbacks::*operation)(prospective_joiner_info*), int16 stream_id)
{
  if (!gather_callbacks)
    return;
  prospective_joiner_info player = {};
  player.stream_id = stream_id;
  (gather_callbacks->*operation)(&player);
}

// The count is read at the time of the call, so a new player must already be included in it:
// handle_accept_join raises player_count first.
void recolor(int16 player_index)
{
  if (color_function)
    color_function(player_index, topology->player_count);
}

// Sends the whole topology rather than the difference, with the tag telling the joiners what
// happened. Recipients are chosen by their records, not by Client state, so a joiner just added
// gets the message as well. Works only while netState is netGathering.
void distribute_topology(int16 tag)
{
  vassert_msg(netState.load() == netGathering, "Assertion failed: netState == netGathering");
  topology->tag = tag;
  // Built after the tag is stored, since the tag travels inside the topology, and built once for
  // all recipients.
  const TopologyMessage message(topology);
  for (int16 i = 0; i < topology->player_count; ++i) {
    const TopologyPlayerRecord& player = topology->players[i];
    if (i == localPlayerIndex || player.identifier == -1)
      continue;
    // A record can outlive its connection for a while; such a player is passed over.
    Client* client = client_for_stream(player.stream_id);
    if (client)
      client->channel->enqueue_outgoing_message(message);
  }
}

// The player of the topology (from entry 1 on) that the client's stream id
// names; -1 when none does.
int16 gathered_player_of(int16 stream_id)
{
  for (int16 i = 1; i < topology->player_count; ++i)
    if (topology->players[i].stream_id == stream_id)
      return i;
  return -1;
}

// Tells others about the loss but does not destroy the client, which is left to the caller. States
// not named below cause no callback: a client in _connected was not yet offered to the dialog, and
// one refused in handle_accept_join was reported there, so its place is not freed twice.
void handle_loss(Client* client)
{
  const auto info = client_chat_info.find(client->stream_id);
  if (info != client_chat_info.end()) {
    // Sent before the erase, because the message is built from the entry that the erase destroys.
    send_to_pregame_clients(ClientInfoMessage(client->stream_id, info->second.get(), ClientInfoMessage::kRemove));
    client_chat_info.erase(info);
  }
  // An admitted joiner that never answered holds a place in the dialog's
  // count until it hears of the loss.
  if (client->state == Client::_offered || client->state == Client::_awaiting_accept_join) {
    notify(&GatherCallbacks::onJoinerDropped, client->stream_id);
  } else if (client->state == Client::_awaiting_map) {
    const int16 index = gathered_player_of(client->stream_id);
    if (index < 0) {
      logNote("a client in state _awaiting_map dropped, but was not found in the topology");
      return;
    }
    // Closes the gap so that the players stay contiguous. With four players and index 1, entries 2
    // and 3 move to 1 and 2 and the count falls to 3.
    std::copy(topology->players + index + 1, topology->players + topology->player_count, topology->players + index);
    --topology->player_count;
    // Records may have moved, and distribute_topology uses localPlayerIndex to leave out this
    // machine, so the index is found anew before sending.
    find_local_player_index();
    notify(&GatherCallbacks::onGatheredPlayerDropped, client->stream_id);
    distribute_topology(TOPOLOGY_TAG_PLAYER_DROPPED);
  }
}

// A client about to be destroyed: its chat identity goes, and the dialog and
// the joiners hear of it as its state says.
void handle_disconnected(Client* client)
{
  // Marks the client busy so that a callback calling net_drop_joiner for it does not erase the map
  // entry here. The caller, net_poll_new_joiner, erases it afterwards through its own iterator.
  busy_client = client;
  handle_loss(client);
  busy_client = nullptr;
}

// Pumps the client's channel and dispatches what it received; false when the
// client is to be destroyed (its connection is gone, or it was dropped while
// its messages were dispatched).
bool pump_client(Client* client)
{
  // Messages are dispatched before the connection is tested, so what a joiner sent just before
  // closing is still handled.
  client->channel->pump();
  busy_client = client;
  // Cleared before the dispatch, because handlers reach the dialog's callbacks, and those may call
  // net_drop_joiner for this very client.
  busy_client_dropped = false;
  client->channel->dispatch_incoming_messages();
  busy_client = nullptr;
  if (busy_client_dropped)
    return false;
  if (!client->channel->isConnected()) {
    handle_disconnected(client);
    return false;
  }
  return true;
}

// The name of the player with the stream id, or null.
const unsigned char* name_of_player_with_stream(int16 stream_id)
{
  // Searches from entry 0, unlike gathered_player_of. The pointer leads into the topology, so it
  // is good only until the records move or change.
  for (int16 i = 0; i < topology->player_count; ++i)
    if (topology->players[i].stream_id == stream_id)
      return topology->players[i].player_data.name;
  return nullptr;
}

void tell_chat_line(const std::string& name, const char* text)
{
  if (chat_callbacks)
    chat_callbacks->chat_line_received(name.c_str(), text);
}

} // namespace

// The pointer is borrowed from client_map; null means that the joiner is gone, which callers treat
// as an ordinary case.
Client* client_for_stream(int stream_id)
{
  const auto found = client_map.find(stream_id);
  return found == client_map.end() ? nullptr : found->second.get();
}

// Takes ownership of the channel. The handlers are bound to this object's address and are
// registered by plain pointer, so they have to live as long as the dispatcher uses them, and the
// Client must stay where it was created.
Client::Client(CommunicationsChannel* joiner_channel, int16 stream) : channel(joiner_channel), stream_id(stream)
{
  dispatcher.reset(new MessageDispatcher);
  joiner_info_handler.reset(
      new MessageHandlerMethod<Client, JoinerInfoMessage>(this, &Client::handle_joiner_info));
  unexpected_handler.reset(new MessageHandlerMethod<Client, Message>(this, &Client::handle_unexpected));
  capabilities_handler.reset(
      new MessageHandlerMethod<Client, CapabilitiesMessage>(this, &Client::handle_capabilities));
  accept_join_handler.reset(
      new MessageHandlerMethod<Client, AcceptJoinMessage>(this, &Client::handle_accept_join));
  chat_handler.reset(new MessageHandlerMethod<Client, NetworkChatMessage>(this, &Client::handle_chat));
  change_colors_handler.reset(
      new MessageHandlerMethod<Client, ChangeColorsMessage>(this, &Client::handle_change_colors));
  dispatcher->registerHandler(joiner_info_handler.get(), JoinerInfoMessage::kType);
  // Receives the message types for which no handler is registered here; handle_unexpected logs
  // them and leaves the state alone.
  dispatcher->set_default_handler(unexpected_handler.get());
  dispatcher->registerHandler(capabilities_handler.get(), CapabilitiesMessage::kType);
  dispatcher->registerHandler(accept_join_handler.get(), AcceptJoinMessage::kType);
  dispatcher->registerHandler(chat_handler.get(), NetworkChatMessage::kType);
  dispatcher->registerHandler(change_colors_handler.get(), ChangeColorsMessage::kType);
  channel->set_message_handler(dispatcher.get());
}

Client::~Client()
{
  // The channel goes first because it was given a plain pointer to the dispatcher, which must not
  // disappear while the channel still exists.
  channel.reset();
  capabilities.clear();
}

// Covers the states from the completed capability check up to the wait for the map.
// _awaiting_capabilities is left out, so a client there neither receives pre-game broadcasts nor
// has its chat relayed; _ungatherable is included, so a joiner that cannot play may still chat.
bool Client::is_pregame() const
{
  return state == _connected || state == _offered || state == _ungatherable || state == _awaiting_accept_join ||
         state == _awaiting_map;
}

void Client::handle_unexpected(Message* message, CommunicationsChannel*)
{
  logNote("unexpected message type %i received\n", int(message->type()));
}

// Answers the joiner's reply to the hello: it records the name, announces the chat identity and
// sends this machine's capabilities. The joiner's own capabilities then continue the exchange in
// handle_capabilities.
void Client::handle_joiner_info(JoinerInfoMessage* message, CommunicationsChannel*)
{
  if (netState.load() != netGathering) {
    logNote("unexpected joiner info message received (netState is %i)", int(netState.load()));
    return;
  }
  // Once admitted, the joiner's identity is the one the topology holds.
  if (state == _awaiting_accept_join || state == _awaiting_map || state == _ingame || state == _disconnect) {
    logNote("unexpected joiner info message received (state is %i)", int(state));
    return;
  }
  if (message->version() != net_protocol_identification()) {
    // Only marked here, since destroying the client would destroy the handler that is running. The
    // second loop of net_poll_new_joiner removes it.
    state = _disconnect;
    return;
  }
  const prospective_joiner_info* info = message->info();
  // The length byte comes from the joiner, so it is limited to what the name array can hold after
  // its own length byte.
  const size_t length = std::min<size_t>(info->name[0], sizeof(name) - 1);
  name[0] = uint8(length);
  std::memcpy(name + 1, info->name + 1, length);

  std::unique_ptr<ClientChatInfo> chat(new ClientChatInfo{string_of_pstring(name, sizeof(name)), info->color,
                                                          info->team});
  // The announcement is built before the move below, which leaves chat empty.
  const ClientInfoMessage announcement(stream_id, chat.get(), ClientInfoMessage::kAdd);
  client_chat_info[stream_id] = std::move(chat);
  send_to_pregame_clients(announcement);

  channel->enqueue_outgoing_message(CapabilitiesMessage(&net_local_capabilities()));
  state = _awaiting_capabilities;
}

// Returns true when no requirement fails; a value of 0 counts as lacking the capability. If
// kGatherable is 0 the answer is false without a warning, whatever warn says. Otherwise the first
// failed check picks the string sent to the joiner.
bool Client::capabilities_indicate_player_is_gatherable(bool warn)
{
  if (capabilities.value_of(Capabilities::kGatherable) == 0)
    return false;
  // The protocol this gatherer plays, as its own capabilities name it.
  int16 warning = 0;
  // The joiner must support the one protocol in use, not both. If this machine has kStar, a joiner
  // whose kStar is 0 gets warning 16 even when its kRing is set; without kStar here, only kRing is
  // looked at.
  if (net_local_capabilities().has(Capabilities::kStar)) {
    if (capabilities.value_of(Capabilities::kStar) == 0)
      warning = 16;
  } else if (capabilities.value_of(Capabilities::kRing) == 0) {
    warning = 17;
  }
  // Asked only when a netscript is in use, and only if the protocol check passed, so at most one
  // warning is sent.
  if (!warning && net_uses_netscript() && capabilities.value_of(Capabilities::kLua) == 0)
    warning = 18;
  if (!warning)
    return true;
  if (warn) {
    // The string set may have no such entry; the joiner then gets an empty text.
    const char* text = get_cstring_from_set(132, warning);
    channel->enqueue_outgoing_message(
        ServerWarningMessage(text ? text : "", ServerWarningMessage::kJoinerUngatherable));
  }
  return false;
}

void Client::handle_capabilities(CapabilitiesMessage* message, CommunicationsChannel*)
{
  if (state != _awaiting_capabilities) {
    logNote("unexpected capabilities message received (state is %i)", int(state));
    return;
  }
  // Stored before the check, which reads the member and not the message.
  capabilities = *message->capabilities();
  // Either result is a pre-game state, so the joiner takes part in chat from here on. Only
  // _connected is offered to the dialog by net_poll_new_joiner.
  state = capabilities_indicate_player_is_gatherable(true) ? _connected : _ungatherable;
  // Brings the newcomer up to date with every identity known so far, its own and the gatherer's
  // entry 0 included. Later changes reach it through send_to_pregame_clients.
  for (const auto& entry : client_chat_info)
    channel->enqueue_outgoing_message(
        ClientInfoMessage(int16(entry.first), entry.second.get(), ClientInfoMessage::kAdd));
}

// The answer to the JoinPlayerMessage from net_admit_joiner. Only here does a joiner enter the
// topology; until then it has no more than a reserved identifier.
void Client::handle_accept_join(AcceptJoinMessage* message, CommunicationsChannel*)
{
  if (state != _awaiting_accept_join) {
    logNote("unexpected accept join message received (state is %i)", int(state));
    return;
  }
  if (!message->accepted()) {
    show_string_set_alert(infoError, 132, 0, 0);
    state = _ungatherable;
    // The place the dialog kept for it is free again.
    notify(&GatherCallbacks::onJoinerDropped, stream_id);
    return;
  }
  const TopologyPlayerRecord* record = message->player();
  // The joiner enters the topology only with the identifier it was sent, a
  // colour and team of the eight and a clean name, and only while the game
  // has room; else its connection is closed and its join fails.
  const char* refusal = nullptr;
  // Checked again although net_admit_joiner asserts it, because several joiners can be admitted
  // before the first of them answers.
  if (topology->player_count >= MAXIMUM_NUMBER_OF_NETWORK_PLAYERS)
    refusal = "the game is full";
  else if (record->identifier != admitted_identifier)
    refusal = "its identifier is not the one it was given";
  else if (!is_player_color_or_team(record->player_data.desired_color) ||
           !is_player_color_or_team(record->player_data.color) || !is_player_color_or_team(record->player_data.team))
    refusal = "its colour or team is out of range";
  else if (record->player_data.name[0] > MAX_NET_PLAYER_NAME_LENGTH || !is_clean_player_name(record->player_data.name))
    refusal = "its name is not clean";
  if (refusal) {
    logNote("accept join message from %i refused: %s", int(stream_id), refusal);
    // The dialog is told at once, while the client itself stays until net_poll_new_joiner removes
    // it. handle_loss makes no callback for _disconnect, so the dialog hears of it once.
    state = _disconnect;
    notify(&GatherCallbacks::onJoinerDropped, stream_id);
    return;
  }

  // The new record goes just past the last one: with three players, indices 0 to 2, the joiner
  // gets index 3 and the count becomes 4.
  const int16 index = topology->player_count;
  TopologyPlayerRecord& player = topology->players[index];
  player = *record;
  std::memset(player.player_data.reserved, 0, sizeof(player.player_data.reserved));
  // The fields from here on are the gatherer's to decide and replace what the joiner sent. The
  // stream id matters most, as gathered_player_of and distribute_topology find the client by it.
  player.stream_id = stream_id;
  player.net_dead = 0;
  // The host is the one the connection really comes from, not the one the joiner named. For UDP
  // only the host is replaced; the port stays as the joiner sent it.
  player.tcp_address = channel->peer_address();
  player.udp_address.host = player.tcp_address.host;
  ++topology->player_count;

  recolor(index);
  find_local_player_index();
  // Comes after recolor, so that the topology goes out with any colour the dialog's function has
  // settled.
  distribute_topology(TOPOLOGY_TAG_PLAYER_ADDED);
  state = _awaiting_map;
  notify(&GatherCallbacks::onJoinerAccepted, stream_id);
}

// Relays a line to the clients in the same phase, the sender included, and shows it on this
// machine. The relayed message carries this client's stream id rather than the id in the received
// one, so the receivers can look up the speaker.
void Client::handle_chat(NetworkChatMessage* message, CommunicationsChannel*)
{
  if (state == _ingame) {
    if (netState.load() != netActive)
      return;
    if (message->target_type() != NetworkChatMessage::kTargetPlayers) {
      logDebug("in-game chat message currently only supports sending messages to all players; not relaying");
      return;
    }
    send_to_ingame_clients(NetworkChatMessage(message->chat_text(), stream_id, NetworkChatMessage::kTargetPlayers, -1));
    if (chat_callbacks) {
      // The speaker's record may be gone from the topology; the line has then been relayed but is
      // not shown here.
      const unsigned char* sender = name_of_player_with_stream(stream_id);
      if (sender)
        tell_chat_line(string_of_pstring(sender, sizeof(player_info::name)), message->chat_text());
    }
  } else if (is_pregame()) {
    if (message->target_type() != NetworkChatMessage::kTargetClients) {
      logDebug("pre-game chat currently only supports sending messages to all players; not relaying");
      return;
    }
    send_to_pregame_clients(NetworkChatMessage(message->chat_text(), stream_id, NetworkChatMessage::kTargetClients, -1));
    const auto info = client_chat_info.find(stream_id);
    if (info != client_chat_info.end())
      tell_chat_line(info->second->name, message->chat_text());
    else
      logNote("chat message from %i, player not found", int(stream_id));
  } else {
    logDebug("non in-game/pre-game chat message received; ignoring");
  }
}

// A joiner's colours are kept twice: in its chat identity, which exists before admission, and in
// its topology record once it has accepted. The first is updated in any pre-game state, the second
// only in _awaiting_map.
void Client::handle_change_colors(ChangeColorsMessage* message, CommunicationsChannel*)
{
  const int16 color = message->color();
  const int16 team = message->team();
  if (!is_pregame()) {
    logNote("unexpected change colors message received (state is %i)", int(state));
    return;
  }
  // Both values are checked before either copy is touched, so a refused message changes nothing.
  if (!is_player_color_or_team(color) || !is_player_color_or_team(team)) {
    logNote("change colors message from %i refused: colour %i or team %i out of range", int(stream_id), int(color),
            int(team));
    return;
  }
  const auto info = client_chat_info.find(stream_id);
  if (info != client_chat_info.end()) {
    info->second->color = color;
    info->second->team = team;
    send_to_pregame_clients(ClientInfoMessage(stream_id, info->second.get(), ClientInfoMessage::kUpdate));
  } else {
    logNote("change colors message received, but client chat info does not exist for %i", int(stream_id));
  }

  if (state != _awaiting_map)
    return;
  const int16 index = gathered_player_of(stream_id);
  if (index < 0) {
    logNote("a client in state _awaiting_map requested a color change, but was not found in the topology");
    return;
  }
  player_info& player = topology->players[index].player_data;
  // Sending the topology to everyone is worth it only for a real change. If a joiner repeats its
  // current choice, the identity update above still goes out, but no topology and no callback
  // follow.
  if (player.desired_color != color || player.team != team) {
    player.desired_color = color;
    player.team = team;
    recolor(index);
    find_local_player_index();
    distribute_topology(TOPOLOGY_TAG_PLAYER_CHANGED);
    notify(&GatherCallbacks::onGatheredPlayerChanged, stream_id);
  }
}

// The object is not owned: it has to exist for as long as it is set. Null turns the notices off.
void net_set_gather_callbacks(GatherCallbacks* callbacks) { gather_callbacks = callbacks; }

// The topology is built before netState becomes netGathering, the state in which it may be
// distributed. A port that cannot be listened on is logged, and gathering begins all the same.
bool net_enter_gathering(const void* game_data, int16 game_data_size, const void* player_data,
                         int16 player_data_size, bool resuming)
{
  net_set_resuming_game(resuming);
  build_topology(game_data, game_data_size, player_data, player_data_size);

  listener.reset(new CommunicationsChannelListener(net_game_port()));
  if (!listener->isListening())
    logError("unable to listen for joiners on port %d", int(net_game_port()));
  netState.store(netGathering);

  // Id 0 stands for the gatherer in chat. Stream ids given to joiners start at 1, so the two do
  // not collide.
  client_chat_info[0].reset(new ClientChatInfo{string_of_pstring(player_prefs->name, sizeof(player_prefs->name)),
                                               player_prefs->color, player_prefs->team});
  return true;
}

// Meant to be called repeatedly: one call accepts at most one connection, serves every client and
// offers at most one joiner. True means that joiner was filled in.
bool net_poll_new_joiner(prospective_joiner_info* joiner)
{
  if (listener) {
    CommunicationsChannel* channel = listener->accept_connection();
    // The accepted channel belongs to this function until a Client takes it, so one that is
    // already closed must be deleted here.
    if (channel && !channel->isConnected()) {
      delete channel;
    } else if (channel) {
      channel->set_message_inflater(net_message_inflater());
      const int stream_id = next_stream_id++;
      Client* client = new Client(channel, int16(stream_id));
      client_map[stream_id].reset(client);
      // The hello starts the exchange; the joiner answers it with its identity, handled in
      // handle_joiner_info.
      channel->enqueue_outgoing_message(HelloMessage(net_protocol_identification()));
    }
  }

  for (auto it = client_map.begin(); it != client_map.end();) {
    Client* client = it->second.get();
    // The comma expression lets both ways of losing a client end in false, so each leads to the
    // same erase. The iterator comes from erase, as the old one is no longer valid.
    if (client->channel->isConnected() ? pump_client(client) : (handle_disconnected(client), false))
      ++it;
    else
      it = client_map.erase(it);
  }

  // Runs after all messages have been handled, so clients marked _disconnect during dispatch are
  // removed in the same call unless an earlier entry is offered first and ends the loop.
  for (auto it = client_map.begin(); it != client_map.end();) {
    Client* client = it->second.get();
    if (client->state == Client::_disconnect) {
      handle_disconnected(client);
      it = client_map.erase(it);
      continue;
    }
    if (client->state == Client::_connected) {
      joiner->stream_id = client->stream_id;
      std::memcpy(joiner->name, client->name, sizeof(joiner->name));
      joiner->gathering = false;
      // Keeps the joiner from being offered again on the next call. Others in _connected wait for
      // later calls.
      client->state = Client::_offered;
      return true;
    }
    ++it;
  }
  return false;
}

// Reserves an identifier and invites the joiner; the topology gains a player only when
// handle_accept_join takes the answer. The result is true even if the joiner has left meanwhile,
// so it does not prove that an invitation was sent.
bool net_admit_joiner(const prospective_joiner_info* joiner, net_color_function colors)
{
  vassert_msg(netState.load() == netGathering, "Assertion failed: netState == netGathering");
  vassert_msg(topology->player_count < MAXIMUM_NUMBER_OF_NETWORK_PLAYERS,
              "Assertion failed: topology->player_count < MAXIMUM_NUMBER_OF_NETWORK_PLAYERS");
  color_function = colors;
  Client* client = client_for_stream(joiner->stream_id);
  if (!client) {
    logNote("admitted joiner %i is no longer connected", int(joiner->stream_id));
    return true;
  }
  // The identifier is the joiner's from now on, whether or not it accepts:
  // two joiners admitted one after the other never share one.
  client->admitted_identifier = topology->next_identifier++;
  client->channel->enqueue_outgoing_message(JoinPlayerMessage(client->admitted_identifier));
  client->state = Client::_awaiting_accept_join;
  return true;
}

// May be called from within a callback. A client whose messages are being dispatched is only
// flagged, since erasing it would destroy the channel and handler still in use further up the call
// stack; pump_client then reports it for removal.
void net_drop_joiner(int16 stream_id)
{
  const auto found = client_map.find(stream_id);
  if (found == client_map.end())
    return;
  if (found->second.get() == busy_client) {
    busy_client_dropped = true;
    return;
  }
  client_map.erase(found);
}

void net_stop_accepting_joiners() { listener.reset(); }

void net_change_colors(int16 color, int16 team)
{
  const int16 state = netState.load();
  vassert_msg(state == netWaiting || state == netGathering,
              "Assertion failed: netState == netWaiting || netState == netGathering");
  // In netWaiting this machine is a joiner and its topology is a copy, so it only asks; the change
  // takes effect when the gatherer's next topology arrives.
  if (state == netWaiting) {
    net_joiner_change_colors(color, team);
    return;
  }
  if (!local_player_index_is_valid())
    return;
  player_info& me = topology->players[localPlayerIndex].player_data;
  if (me.desired_color != color || me.team != team) {
    me.desired_color = color;
    me.team = team;
    recolor(localPlayerIndex);
    find_local_player_index();
    distribute_topology(TOPOLOGY_TAG_PLAYER_CHANGED);
  }
}

// Settles the final order of the players and tells the joiners to start. Each player's position is
// its index in the game, so no record may move once this topology is sent.
bool net_start_game()
{
  vassert_msg(netState.load() == netGathering, "Assertion failed: netState == netGathering");
  if (!net_resuming_game()) {
    // Entry 0 keeps its place and the rest are sorted by descending host address. With two players
    // there is only one record to sort, so the step is left out. Players with equal addresses stay
    // in the order they joined.
    if (topology->player_count > 2)
      std::stable_sort(topology->players + 1, topology->players + topology->player_count,
                       [](const TopologyPlayerRecord& a, const TopologyPlayerRecord& b) {
                         // Hosts are stored in network byte order; ntohl makes the comparison
                         // numeric and the same on every machine.
                         return ntohl(a.udp_address.host) > ntohl(b.udp_address.host);
                       });
    find_local_player_index();
  }
  // A resumed game keeps the order in which the players were gathered; the tag tells the joiners
  // which kind of start this is.
  distribute_topology(net_resuming_game() ? TOPOLOGY_TAG_RESUME_GAME : TOPOLOGY_TAG_START_GAME);
  return true;
}

void net_abort_gathering() { distribute_topology(TOPOLOGY_TAG_CANCELLED); }

// Destroys all clients and their connections directly, without handle_loss, so neither the dialog
// nor the other joiners get a notice for each one.
void net_release_gathering()
{
  client_map.clear();
  listener.reset();
}

// The route depends on the role. The gatherer, with identifier 0, sends straight to the clients
// and shows its own line, as it is not a client itself. A joiner sends only to the gatherer and
// sees its line when that is relayed back.
void SendChatMessage(const std::string& line)
{
  // One byte of the limit is kept for the terminating zero; longer lines are cut.
  const std::string text = line.substr(0, NetworkChatMessage::kMaxChatDataSize - 1);
  const int16 state = netState.load();
  if (state == netActive && localPlayerIdentifier == 0) {
    send_to_ingame_clients(NetworkChatMessage(text.c_str(), 0, NetworkChatMessage::kTargetPlayers, -1));
    if (local_player_index_is_valid())
      tell_chat_line(string_of_pstring(topology->players[localPlayerIndex].player_data.name,
                                       sizeof(player_info::name)),
                     text.c_str());
  } else if (state == netGathering) {
    send_to_pregame_clients(NetworkChatMessage(text.c_str(), 0, NetworkChatMessage::kTargetClients, -1));
    const auto me = client_chat_info.find(0);
    if (me != client_chat_info.end())
      tell_chat_line(me->second->name, text.c_str());
  } else if (state == netActive) {
    net_joiner_send_chat(text.c_str(), NetworkChatMessage::kTargetPlayers);
  } else if (state == netJoining || state == netWaiting) {
    net_joiner_send_chat(text.c_str(), NetworkChatMessage::kTargetClients);
  } else {
    logDebug("SendChatMessage called but non in-game/pre-game chat messages are not yet implemented");
  }
}

std::string net_chat_prompt() { return string_of_pstring(player_prefs->name, sizeof(player_prefs->name)) + ":"; }

InGameChatCallbacks* InGameChatCallbacks::instance()
{
  // Created on first use and not deleted, so the pointer stays good until the program ends.
  static InGameChatCallbacks* receiver = new InGameChatCallbacks;
  return receiver;
}

void InGameChatCallbacks::chat_line_received(const char* name, const char* text)
{
  show_screen_message("%s: %s", name, text);
}

// Not owned, like the gather callbacks. With null no line is shown here, but the gatherer goes on
// relaying chat between the joiners.
void net_set_chat_callbacks(ChatCallbacks* callbacks) { chat_callbacks = callbacks; }

ChatCallbacks* net_chat_callbacks() { return chat_callbacks; }
