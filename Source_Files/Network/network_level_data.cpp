// The level data of a network game.  At the start of every level the
// gatherer sends each joiner the physics, the level and, when one is set, the
// network script, closes the set with an end-of-data message and plays the
// level from the very same data; each joiner waits for the set and enters the
// level from it.  Everything here runs on the main thread while the world is
// stopped between levels.
//
// What a joiner receives comes from a peer: it goes only into the flat map
// and physics loaders, which refuse what is damaged, with the length the
// message carried.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "CommunicationsChannel.h"
#include "Logging.h"
#include "csalerts.h"
#include "csmisc.h"
#include "game_wad.h"
#include "import_definitions.h"
#include "network.h"
#include "network_messages.h"
#include "network_private.h"
#include "progress_dialog.h"

namespace {

const int16 kNetworkErrors = 132;
enum { kAlertMapNotReceived = 4, kAlertGathererTooSlow = 5, kAlertMapReceiveFailed = 15 };

// Progress texts (string set 143).
enum {
  kSendingMapToPlayer = 0,
  kSendingMapToPlayers = 1,
  kWaitingForMap = 3,
  kSendingEnvironmentToPlayer = 4,
  kSendingEnvironmentToPlayers = 5
};

const uint32 kAwaitOverallMs = 60000;
const uint32 kAwaitInactivityMs = 30000;
const uint32 kFlushOverallMs = 30000;
const uint32 kFlushInactivityMs = 30000;
const uint32 kSendingMsPerPlayer = 70000;

// A byte buffer from malloc, as the flat loaders take them over.
struct flat_buffer {
  uint8* data = nullptr;
  int32 length = 0;

  void release()
  {
    free(data);
    data = nullptr;
    length = 0;
  }
  // A copy of the bytes; none for an empty message.
  void replace(const uint8* bytes, uint32 count)
  {
    release();
    if (count == 0 || count > uint32(INT32_MAX))
      return;
    data = static_cast<uint8*>(malloc(count));
    if (!data)
      return;
    memcpy(data, bytes, count);
    length = int32(count);
  }
  // Hands the buffer over; this one is left empty.
  uint8* take(int32* taken_length)
  {
    uint8* taken = data;
    if (taken_length)
      *taken_length = length;
    data = nullptr;
    length = 0;
    return taken;
  }
};

// The gatherer's network script.
std::unique_ptr<uint8[]> netscript_buffer;
int32 netscript_length = 0;
bool use_netscript = false;

// What the joiner received for the coming level.
flat_buffer received_physics, received_map, received_netscript;

void store_level_data(flat_buffer& buffer, const char* kind, BigChunkOfDataMessage* message)
{
  const int16 state = netState.load();
  if (state != netStarting && state != netDown) {
    logNote("unexpected %s message received (netState is %i)", kind, int(state));
    return;
  }
  buffer.replace(message->buffer(), message->length());
}

void handle_physics_message(PhysicsMessage* message, CommunicationsChannel*)
{
  store_level_data(received_physics, "physics", message);
}

void handle_map_message(MapMessage* message, CommunicationsChannel*)
{
  store_level_data(received_map, "map", message);
}

void handle_lua_message(LuaMessage* message, CommunicationsChannel*)
{
  store_level_data(received_netscript, "lua", message);
}

TypedMessageHandlerFunction<PhysicsMessage> physics_handler(handle_physics_message);
TypedMessageHandlerFunction<MapMessage> map_handler(handle_map_message);
TypedMessageHandlerFunction<LuaMessage> lua_handler(handle_lua_message);

// The channel of the gatherer's client under the stream id, or null when the
// client is gone.
CommunicationsChannel* client_channel(int16 stream_id)
{
  Client* client = client_for_stream(stream_id);
  return client ? client->channel.get() : nullptr;
}

void release_received_data()
{
  received_physics.release();
  received_map.release();
  received_netscript.release();
}

} // namespace

void register_level_data_handlers(MessageDispatcher* dispatcher)
{
  dispatcher->registerHandler(&map_handler, kMAP_MESSAGE);
  dispatcher->registerHandler(&physics_handler, kPHYSICS_MESSAGE);
  dispatcher->registerHandler(&lua_handler, kLUA_MESSAGE);
}

void net_set_netscript(uint8* buffer, int32 length)
{
  netscript_buffer.reset(buffer);
  netscript_length = buffer && length > 0 ? length : 0;
}

void net_set_use_netscript(bool use) { use_netscript = use; }

bool net_uses_netscript() { return use_netscript; }

bool send_level_data(const uint8* buffer, int32 length, bool with_physics)
{
  const uint32 start = system_ticks_ms();
  const int16 player_count = topology->player_count;
  const bool one_joiner = player_count == 2;
  const int16 environment_message = one_joiner ? kSendingEnvironmentToPlayer : kSendingEnvironmentToPlayers;
  const int16 map_message = one_joiner ? kSendingMapToPlayer : kSendingMapToPlayers;
  open_progress_dialog(environment_message);

  int32 physics_length = 0;
  uint8* physics = with_physics ? flat_physics_data(physics_length) : nullptr;

  for (int16 i = 0; i < player_count; ++i) {
    const TopologyPlayerRecord& player = topology->players[i];
    if (i == localPlayerIndex || player.net_dead || player.identifier == -1)
      continue;
    // A client dropped while the data was queued is no longer there.
    CommunicationsChannel* channel = client_channel(player.stream_id);
    if (!channel)
      continue;
    set_progress_dialog_message(environment_message);
    if (physics)
      channel->enqueue_outgoing_message(PhysicsMessage(physics, uint32(physics_length)));
    set_progress_dialog_message(map_message);
    reset_progress_bar();
    channel->enqueue_outgoing_message(MapMessage(buffer, length > 0 ? uint32(length) : 0));
    if (use_netscript)
      channel->enqueue_outgoing_message(LuaMessage(netscript_buffer.get(), uint32(netscript_length)));
    channel->enqueue_outgoing_message(EndGameDataMessage());
  }

  for (int16 i = 0; i < player_count; ++i) {
    if (i == localPlayerIndex)
      continue;
    Client* client = client_for_stream(topology->players[i].stream_id);
    if (!client)
      continue;
    if (client->channel)
      client->channel->flush_outgoing_messages(false, kFlushOverallMs, kFlushInactivityMs);
    client->state = Client::_ingame;
  }

  bool too_slow = false;
  if (system_ticks_ms() - start > uint32(player_count) * kSendingMsPerPlayer) {
    show_string_set_alert(infoError, kNetworkErrors, kAlertGathererTooSlow, 0);
    free(physics);
    too_slow = true;
  } else {
    if (physics && !flat_physics_to_definitions(physics, physics_length))
      logError("the physics sent to the other players could not be loaded here");
    const int32 total = length * (player_count - 1);
    draw_progress_bar(total, total);
  }
  close_progress_dialog();
  return too_slow;
}

uint8* net_await_game_data(bool load_physics, int32* length)
{
  if (length)
    *length = 0;
  open_progress_dialog(kWaitingForMap);
  CommunicationsChannel* channel = net_connection_to_gatherer();
  std::unique_ptr<Message> end(
      channel ? channel->receive_specific_message(kEND_GAME_DATA_MESSAGE, kAwaitOverallMs, kAwaitInactivityMs)
              : nullptr);
  draw_progress_bar(10, 10);
  close_progress_dialog();

  if (!end) {
    release_received_data();
    show_string_set_alert(infoError, kNetworkErrors, kAlertMapNotReceived, 1);
    return nullptr;
  }
  if (load_physics && received_physics.data) {
    int32 physics_length = 0;
    uint8* physics = received_physics.take(&physics_length);
    if (!flat_physics_to_definitions(physics, physics_length)) {
      // Playing on with other physics than the gatherer's would part the
      // worlds: the level is not entered.
      logError("the physics received from the gatherer were refused");
      release_received_data();
      net_set_use_netscript(false);
      return nullptr;
    }
  }
  uint8* map = received_map.take(length);
  net_set_use_netscript(received_netscript.data != nullptr);
  received_netscript.release();
  return map;
}

bool net_load_next_level(int16 level_number)
{
  entry_point entry = {};
  entry.level_number = level_number;
  if (localPlayerIndex == SERVER_PLAYER_INDEX) {
    // The gatherer's own map file: a level it cannot read (the pending game
    // error says why) is not sent.
    uint8* wad = flat_map_data_for_level(&entry);
    if (!wad) {
      logError("level %d could not be read for the other players", int(level_number));
      return false;
    }
    const int32 length = flat_map_data_length(wad);
    send_level_data(wad, length, true);
    return flat_map_to_level(wad, length);
  }
  int32 length = 0;
  uint8* wad = net_await_game_data(true, &length);
  if (!wad) {
    show_string_set_alert(infoError, kNetworkErrors, kAlertMapReceiveFailed, 0);
    return false;
  }
  return flat_map_to_level(wad, length);
}
