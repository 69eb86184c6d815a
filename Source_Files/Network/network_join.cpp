// The joiner's side of gathering: it reaches the gatherer, answers its hello
// with who it is and what it can do, confirms its admission, follows every
// change of the topology until the game starts, and keeps the chat
// identities of the other joiners.  The join dialog drives it through
// net_poll_join_state; during the game the same handlers run from the
// protocol's message pump.  Everything here runs on the main thread.
#include <algorithm>
#include <cstring>
#include <memory>

#include "CommunicationsChannel.h"
#include "Logging.h"
#include "Message.h"
#include "csalerts.h"
#include "csmisc.h"
#include "network.h"
#include "network_messages.h"
#include "network_private.h"
#include "preference_records.h"

namespace {

// The string set from which the alerts of the join are taken; the numbers below pick the entry.
const int16 kNetworkErrors = 132;
enum {
  kAlertGathererNotResponding = 2,
  kAlertGameCancelled = 3,
  kAlertIncompatibleGatherer = 9,
  kAlertConnectionLost = 13,
  kAlertCannotLookUpGatherer = 14
};

// A connection attempt that took longer fails the join; attempts are due
// this far apart.
const uint32 kConnectTimeoutMs = 3000;
const uint32 kConnectRetryMs = 5000;

// Null until net_connect_to_gatherer and again after net_destroy_connection_to_gatherer. Once the
// join is past netConnecting, net_poll_join_state treats null like a lost connection.
std::unique_ptr<CommunicationsChannel> connection_to_server;
IPaddress join_target = {0, 0};
// While false, net_poll_join_state makes no attempt and remains in netConnecting.
bool join_target_valid = false;
uint32 next_join_attempt_ms = 0;
// The handlers' view of the join, apart from netState: they write their outcome here, and
// net_poll_join_state turns it into its result and the new netState. It also tells waiting for the
// hello from waiting for admission, which are both netJoining in netState.
int16 join_status = netDown;

// Made once and shared by each connection in turn; the channels hold only a plain pointer to it.
MessageDispatcher* joiner_dispatcher = nullptr;
bool resuming_game = false;

// The colour and team a joiner sends: a preference outside the eight (the
// preferences file reads any value) goes as 0, which the gatherer takes.
int16 sendable_color_or_team(int16 value) { return is_player_color_or_team(value) ? value : 0; }

// The local player's record, or null while the topology does not hold it.
TopologyPlayerRecord* local_player_record()
{
  if (!local_player_index_is_valid() || localPlayerIndex >= MAXIMUM_NUMBER_OF_NETWORK_PLAYERS)
    return nullptr;
  return &topology->players[localPlayerIndex];
}

// Does not close the connection or touch netState; the poll that dispatched the message returns
// the error and moves netState.
void end_join_with_alert(int16 alert)
{
  show_string_set_alert(infoError, kNetworkErrors, alert, 0);
  join_status = netJoinErrorOccurred;
}

void handle_hello_message(HelloMessage* message, CommunicationsChannel* channel)
{
  // Taken only as the first step after connecting. A second hello finds join_status already moved
  // on and is logged.
  if (join_status != netAwaitingHello) {
    logNote("unexpected hello message received (netState is %i)", int(netState.load()));
    return;
  }
  if (message->version() != net_protocol_identification()) {
    end_join_with_alert(kAlertIncompatibleGatherer);
    return;
  }
  prospective_joiner_info info = {};
  // The length byte is limited to the room in info.name, one byte of which holds the length
  // itself.
  const size_t name_length = std::min<size_t>(player_prefs->name[0], sizeof(info.name) - 1);
  info.name[0] = uint8(name_length);
  memcpy(info.name + 1, player_prefs->name + 1, name_length);
  info.color = sendable_color_or_team(player_prefs->color);
  info.team = sendable_color_or_team(player_prefs->team);
  channel->enqueue_outgoing_message(JoinerInfoMessage(&info, net_protocol_identification()));
  join_status = netJoining;
}

// What the gatherer can do is not examined; its message only prompts the answer. join_status stays
// netJoining because the gatherer's admission is still to come.
void handle_capabilities_message(CapabilitiesMessage*, CommunicationsChannel* channel)
{
  if (join_status != netJoining) {
    logNote("unexpected capabilities message received (netState is %i)", int(netState.load()));
    return;
  }
  channel->enqueue_outgoing_message(CapabilitiesMessage(&net_local_capabilities()));
}

void handle_join_player_message(JoinPlayerMessage* message, CommunicationsChannel* channel)
{
  if (join_status != netJoining) {
    logNote("unexpected join player message received (netState is %i)", int(netState.load()));
    return;
  }
  // The record comes from the topology net_connect_to_gatherer built out of the local player's
  // data.
  TopologyPlayerRecord* local = local_player_record();
  if (!local) {
    logNote("join player message received without a local player; ending the join");
    end_join_with_alert(kAlertIncompatibleGatherer);
    return;
  }
  net_set_use_netscript(false);
  localPlayerIdentifier = message->value();
  local->identifier = message->value();
  local->net_dead = 0;
  // Colours are corrected in a copy, so the local record keeps the player's preferences as they
  // are while the gatherer, which refuses values outside the eight, gets ones it accepts.
  TopologyPlayerRecord sent = *local;
  sent.player_data.desired_color = sendable_color_or_team(sent.player_data.desired_color);
  sent.player_data.team = sendable_color_or_team(sent.player_data.team);
  sent.player_data.color = sendable_color_or_team(sent.player_data.color);
  channel->enqueue_outgoing_message(AcceptJoinMessage(true, &sent));
  // Makes the poll return netWaiting and set netState to it, which handle_topology_message
  // requires.
  join_status = netWaiting;
}

// Replaces the local topology as a whole and reports through join_status what the tag says has
// happened. Every check on the gatherer's record comes before the copy, so a topology without one
// leaves the old in place.
void handle_topology_message(TopologyMessage* message, CommunicationsChannel* channel)
{
  if (netState != netWaiting) {
    logNote("unexpected topology message received (netState is %i)", int(netState.load()));
    return;
  }
  // The decoder lets through only a topology that holds the gatherer.
  const TopologyRecord& received = *message->topology();
  // The gatherer is the player with identifier 0; it is searched for and not taken to be entry 0.
  int16 server_index = 0;
  while (server_index < received.player_count && received.players[server_index].identifier != 0)
    ++server_index;
  if (server_index == received.player_count) {
    end_join_with_alert(kAlertIncompatibleGatherer);
    return;
  }

  *topology = received;
  // The gatherer's host is taken from the live connection, an address that is known to reach it
  // from here. The UDP port stays as received.
  const IPaddress peer = channel->peer_address();
  topology->players[server_index].tcp_address = peer;
  topology->players[server_index].udp_address.host = peer.host;
  find_local_player_index();
  if (!local_player_record()) {
    // The gatherer no longer counts this machine among its players.
    end_join_with_alert(kAlertConnectionLost);
    return;
  }

  // Added, dropped and changed are passing events: the poll returns them to the dialog while
  // netState stays netWaiting. The start and cancel tags end the waiting.
  switch (topology->tag) {
    case TOPOLOGY_TAG_PLAYER_ADDED:
      join_status = netPlayerAdded;
      break;
    case TOPOLOGY_TAG_CANCELLED:
      join_status = netCancelled;
      show_string_set_alert(infoError, kNetworkErrors, kAlertGameCancelled, 0);
      break;
    case TOPOLOGY_TAG_START_GAME:
      net_set_resuming_game(false);
      join_status = netStarting;
      break;
    case TOPOLOGY_TAG_PLAYER_DROPPED:
      join_status = netPlayerDropped;
      break;
    case TOPOLOGY_TAG_PLAYER_CHANGED:
      join_status = netPlayerChanged;
      break;
    case TOPOLOGY_TAG_RESUME_GAME:
      net_set_resuming_game(true);
      join_status = netStartingResumeGame;
      break;
    // join_status keeps the netWaiting that the poll set beforehand, so the dialog sees no event,
    // although the new topology is already in place.
    default:
      logNote("topology message received with unknown tag %i; ignoring", int(topology->tag));
      break;
  }
}

void handle_client_info_message(ClientInfoMessage* message, CommunicationsChannel*)
{
  const int16 state = netState;
  // A range test that relies on the order of the state constants, with netJoining the lowest and
  // netActive the highest one allowed.
  if (state < netJoining || state > netActive) {
    logNote("unexpected client info message received (netState is %i)", int(state));
    return;
  }
  const int16 stream_id = message->stream_id();
  auto found = client_chat_info.find(stream_id);
  switch (message->action()) {
    case ClientInfoMessage::kAdd:
      if (found != client_chat_info.end()) {
        logNote("add message for client that already exists (%i)", int(stream_id));
        // The newer identity wins. The iterator is not used again after this erase; the entry is
        // made anew below.
        client_chat_info.erase(found);
      }
      client_chat_info[stream_id].reset(new ClientChatInfo(*message->info()));
      break;
    case ClientInfoMessage::kUpdate:
      // An update for an unknown id is dropped, as is a removal; only an add creates an entry.
      if (found != client_chat_info.end())
        *found->second = *message->info();
      break;
    case ClientInfoMessage::kRemove:
      if (found != client_chat_info.end())
        client_chat_info.erase(found);
      break;
    default:
      logNote("unknown client info message action %i", int(message->action()));
      break;
  }
}

// The sender id is looked up in the topology during the game and among the chat identities before
// it. A line whose sender is not found is logged and not shown.
void handle_chat_message(NetworkChatMessage* message, CommunicationsChannel*)
{
  ChatCallbacks* callbacks = net_chat_callbacks();
  if (!callbacks)
    return;
  const int16 state = netState;
  if (state == netActive) {
    for (int16 i = 0; topology && i < topology->player_count; ++i) {
      const TopologyPlayerRecord& player = topology->players[i];
      if (player.stream_id == message->sender_id()) {
        const std::string name(reinterpret_cast<const char*>(player.player_data.name + 1), player.player_data.name[0]);
        callbacks->chat_line_received(name.c_str(), message->chat_text());
        return;
      }
    }
    logNote("chat message from %i, player not found", int(message->sender_id()));
  } else if (state == netJoining || state == netWaiting) {
    auto found = client_chat_info.find(message->sender_id());
    if (found == client_chat_info.end()) {
      logNote("chat message from %i, player not found", int(message->sender_id()));
      return;
    }
    callbacks->chat_line_received(found->second->name.c_str(), message->chat_text());
  } else {
    logDebug("non in-game chat message received; ignoring");
  }
}

// Only informs the player: the join goes on with the connection open and join_status unchanged.
void handle_server_warning_message(ServerWarningMessage* message, CommunicationsChannel*)
{
  show_alert_dialog(message->text().c_str(), infoError);
}

// Gets the types without a handler, and messages that could not be decoded, which arrive as
// UninflatedMessage. Most are only logged, but two cases end the join.
void handle_unexpected_message(Message* message, CommunicationsChannel*)
{
  // Whatever is not a hello at this point shows that the other end does not speak this protocol.
  if (join_status == netAwaitingHello) {
    end_join_with_alert(kAlertIncompatibleGatherer);
  } else if (const auto* raw = dynamic_cast<const UninflatedMessage*>(message)) {
    // A topology that failed its checks is a gatherer this machine cannot
    // follow.
    if (raw->inflated_type() == kTOPOLOGY_MESSAGE && netState == netWaiting) {
      logNote("topology message refused: its players or settings are out of range");
      end_join_with_alert(kAlertIncompatibleGatherer);
    }
  }
  logNote("unexpected message ID %i received", int(message->type()));
}

// The dispatcher keeps pointers to these objects, so they live as long as the program and not
// inside net_make_joiner_dispatcher.
TypedMessageHandlerFunction<HelloMessage> hello_handler(handle_hello_message);
TypedMessageHandlerFunction<JoinPlayerMessage> join_player_handler(handle_join_player_message);
TypedMessageHandlerFunction<CapabilitiesMessage> capabilities_handler(handle_capabilities_message);
TypedMessageHandlerFunction<TopologyMessage> topology_handler(handle_topology_message);
TypedMessageHandlerFunction<NetworkChatMessage> chat_handler(handle_chat_message);
TypedMessageHandlerFunction<ServerWarningMessage> server_warning_handler(handle_server_warning_message);
TypedMessageHandlerFunction<ClientInfoMessage> client_info_handler(handle_client_info_message);
TypedMessageHandlerFunction<Message> unexpected_handler(handle_unexpected_message);

} // namespace

// Calling it again does nothing. It has to run before net_connect_to_gatherer, which hands the
// dispatcher to the new channel.
void net_make_joiner_dispatcher()
{
  if (!joiner_dispatcher) {
    joiner_dispatcher = new MessageDispatcher;
    joiner_dispatcher->set_default_handler(&unexpected_handler);
    joiner_dispatcher->registerHandler(&hello_handler, kHELLO_MESSAGE);
    joiner_dispatcher->registerHandler(&join_player_handler, kJOIN_PLAYER_MESSAGE);
    // The level data comes over the same connection, so its handlers share this dispatcher.
    register_level_data_handlers(joiner_dispatcher);
    joiner_dispatcher->registerHandler(&chat_handler, kCHAT_MESSAGE);
    joiner_dispatcher->registerHandler(&capabilities_handler, kCAPABILITIES_MESSAGE);
    joiner_dispatcher->registerHandler(&server_warning_handler, kSERVER_WARNING_MESSAGE);
    joiner_dispatcher->registerHandler(&client_info_handler, kCLIENT_INFO_MESSAGE);
    joiner_dispatcher->registerHandler(&topology_handler, kTOPOLOGY_MESSAGE);
  }
}

void net_reset_join_state()
{
  join_status = netDown;
  // Makes the first attempt due at once; without it a time left from an earlier join could delay
  // it.
  next_join_attempt_ms = system_ticks_ms();
}

CommunicationsChannel* net_connection_to_gatherer() { return connection_to_server.get(); }

void net_destroy_connection_to_gatherer() { connection_to_server.reset(); }

// Shared by both roles: the gatherer sets it on entering gathering, a joiner when the start or
// resume tag arrives.
bool net_resuming_game() { return resuming_game; }
void net_set_resuming_game(bool resuming) { resuming_game = resuming; }

// Only prepares the join; the connection itself is attempted in net_poll_join_state. A null host
// keeps the current target or leaves it to net_retarget_join. On a failed lookup it returns false
// before the connection, netState and topology are touched.
bool net_connect_to_gatherer(const void* player_data, int16 player_data_size, const char* host)
{
  if (host) {
    const int error = SDLNet_ResolveHost(&join_target, host, net_game_port());
    if (error != 0) {
      show_string_set_alert(infoError, kNetworkErrors, kAlertCannotLookUpGatherer, error);
      return false;
    }
    join_target_valid = true;
  }
  connection_to_server.reset(new CommunicationsChannel);
  connection_to_server->set_message_handler(joiner_dispatcher);
  connection_to_server->set_message_inflater(net_message_inflater());
  netState = netConnecting;
  // Without game data: the topology serves only to hold the local player until the gatherer's
  // replaces it.
  build_topology(nullptr, 0, player_data, player_data_size);
  return true;
}

void net_retarget_join(const IPaddress* address)
{
  if (address) {
    join_target.host = address->host;
    // The address structure holds its port in network byte order, so a little-endian machine swaps
    // it: 0x1234 is stored as 0x3412.
    join_target.port = SDL_SwapBE16(net_game_port());
    join_target_valid = true;
  } else {
    // No address suspends the attempts without ending the join; a later call with one resumes
    // them.
    join_target_valid = false;
  }
}

// Advances the join by one step and returns what the dialog should react to; -1 means the current
// state has nothing to poll. The branches pick a result, and netState is changed in one place at
// the end.
int16 net_poll_join_state()
{
  logContext("updating network join status");
  int16 result = -1;
  CommunicationsChannel* channel = connection_to_server.get();
  switch (netState.load()) {
    case netConnecting: {
      const uint32 start = system_ticks_ms();
      // The signed difference stays right when the millisecond counter wraps: with a due time of
      // 0xFFFFFFF0 and a start of 5 it is 21, so the attempt is due.
      if (int32(start - next_join_attempt_ms) < 0) {
        result = netConnecting;
        break;
      }
      if (join_target_valid && channel && !channel->isConnected())
        channel->connect(join_target);
      const uint32 now = system_ticks_ms();
      if (channel && channel->isConnected()) {
        join_status = netAwaitingHello;
        result = netJoining;
      } else if (now - start > kConnectTimeoutMs) {
        show_string_set_alert(infoError, kNetworkErrors, kAlertGathererNotResponding, 3);
        result = netJoinErrorOccurred;
      } else {
        result = netConnecting;
      }
      // Counted from the end of the attempt, so a slow one does not use up the pause: ending at
      // 12000, it allows the next at 17000.
      next_join_attempt_ms = now + kConnectRetryMs;
      break;
    }
    case netJoining:
      if (!channel || !channel->isConnected()) {
        show_string_set_alert(infoError, kNetworkErrors, kAlertConnectionLost, 0);
        result = netJoinErrorOccurred;
        break;
      }
      channel->pump();
      channel->dispatch_incoming_messages();
      // Of the two steps inside netJoining, waiting for the hello and for admission, the dialog
      // sees only netJoining; it learns of the change when the joiner is admitted or fails.
      result = join_status == netWaiting ? netWaiting
               : join_status == netJoinErrorOccurred ? netJoinErrorOccurred
                                                     : netJoining;
      break;
    case netWaiting:
      if (!channel || !channel->isConnected()) {
        show_string_set_alert(infoError, kNetworkErrors, kAlertConnectionLost, 0);
        result = netJoinErrorOccurred;
        break;
      }
      // Clears the event of the previous poll, which would otherwise be reported again when no
      // message has come.
      join_status = netWaiting;
      channel->pump();
      // One message at a time, because join_status holds a single event: if two players were added
      // in one dispatch, the dialog would hear of only one.
      channel->dispatch_one_incoming_message();
      result = join_status;
      break;
    default:
      break;
  }

  // The caller still gets netStartingResumeGame and can tell the two starts apart, while netState
  // takes the ordinary netStarting. The three player events and -1 leave netState as it is.
  if (result == netStartingResumeGame)
    netState = netStarting;
  else if (result != netPlayerAdded && result != netPlayerDropped && result != netPlayerChanged && result != -1)
    netState = result;
  return result;
}

// Nothing is changed locally; the new colours show when the gatherer's topology comes back.
// Outside netWaiting the request is dropped.
void net_joiner_change_colors(int16 color, int16 team)
{
  if (netState == netWaiting && connection_to_server)
    connection_to_server->enqueue_outgoing_message(ChangeColorsMessage(color, team));
}

void net_joiner_send_chat(const char* text, int16 target_type)
{
  vassert(connection_to_server);
  // The sender id of 0 is a filler: the gatherer relays the line under the stream id it gave this
  // connection.
  connection_to_server->enqueue_outgoing_message(NetworkChatMessage(text, 0, target_type, -1));
}

void net_cancel_join()
{
  vassert_msg(netState == netConnecting || netState == netJoining || netState == netWaiting ||
                  netState == netCancelled || netState == netJoinErrorOccurred,
              "Assertion failed: netState==netConnecting||netState==netJoining||netState==netWaiting||"
              "netState==netCancelled||netState==netJoinErrorOccurred");
}

void net_game_setting_stub(int16, int16) {}
