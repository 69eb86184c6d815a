// Once a game runs, the star's hub allocates nothing per tick or per packet:
// its queues, its frame, its lossy buffers and its arrival windows are of
// fixed size, and the address map is built by the identifications.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "counted_allocations.h"
#include "network_star.h"
#include "star_datagrams_in_place.h"

namespace {

const int kPlayers = 8;

int32 read_ack(const uint8* data) { return int32((uint32(data[4]) << 24) | (data[5] << 16) | (data[6] << 8) | data[7]); }

// Sends nowhere; remembers what the hub has of each player (the
// acknowledgement of its last packet) and whether a net-dead announcement
// went out.
class QuietHubHost : public InertStarHost {
public:
  void transmit(const DDPFrame& frame, const IPaddress& address) override
  {
    ++sent;
    const int player = int(ntohl(address.host) - 0x7F000001u);
    if (player > 0 && player < kPlayers)
      hub_has[player] = read_ack(frame.data);
    for (size_t i = 0; i + 2 < frame.data_size; ++i) {
      if (frame.data[i] == 0x4E && frame.data[i + 1] == 0x44 && frame.data[i + 2] < kPlayers)
        announced[frame.data[i + 2]] = true;
    }
  }
  uint32 read_local_flags() override { return 0; }
  void mark_player_net_dead_in_topology(size_t) override {}
  void deliver_lossy_data_to_handler(const uint8*, int16, int16, uint8) override {}

  int sent = 0;
  int32 hub_has[kPlayers] = {};
  bool announced[kPlayers] = {};
};

// A spoke's game packet, written in place.
struct spoke_packet : datagram_in_place {
  spoke_packet(const IPaddress& from, int32 ack) : datagram_in_place(from)
  {
    buffer.protocol_type = kPROTOCOL_TYPE;
    u32(kSpokeToHubGameDataPacketV1Magic);
    u32(uint32(ack));
  }
};

class HubPreferencesScope {
public:
  HubPreferencesScope() { sHubPreferences = kDefaultHubPreferences; }
  ~HubPreferencesScope() { sHubPreferences = kDefaultHubPreferences; }
};

} // namespace

TEST(StarHubAllocations, TicksAndPacketsAllocateNothingOnceTheGameRuns)
{
  HubPreferencesScope preferences;
  // Short limits, so that players die within the test.
  sHubPreferences.mPregameTicksBeforeNetDeath = 20;
  sHubPreferences.mInGameTicksBeforeNetDeath = 20;

  QuietHubHost host;
  StarHub hub(host);
  IPaddress addresses[kPlayers];
  const IPaddress* pointers[kPlayers];
  for (int i = 0; i < kPlayers; ++i) {
    addresses[i].host = htonl(0x7F000001u + uint32(i));
    addresses[i].port = htons(4226);
    pointers[i] = &addresses[i];
  }
  const int32 start = 0;
  hub.hub_start(start, kPlayers, pointers, 0, nullptr);
  IPaddress local;
  std::memset(&local, 0, sizeof local);
  for (int16 i = 1; i < kPlayers; ++i) {
    DDPPacketBuffer identification;
    std::memset(&identification, 0, sizeof identification);
    identification.source_address = addresses[i];
    const uint8 bytes[6] = {0x53, 0x48, 0x49, 0x44, 0, uint8(i)};
    std::memcpy(identification.data, bytes, sizeof bytes);
    identification.datagram_size = sizeof bytes;
    hub.hub_received_packet(identification);
  }

  // Every step each speaking player hands in its flags up to tick t from
  // what the hub has of it, and acknowledges what the hub has completed (as
  // far as the hub's packets tell); player 3 runs a tick ahead (so timing
  // requests come and go), player 2 sends a chunk of lossy data now and then;
  // player 7 is silent from the start, player 6 from tick -30 on.
  int32 t = start - kStarPregameTicks;
  for (int p = 0; p < kPlayers; ++p)
    host.hub_has[p] = t;
  auto silent = [&](int p) { return p == 7 || (p == 6 && t >= -30); };
  auto play_to = [&](int32 last) {
    for (; t < last; ++t) {
      const DDPPacketBuffer* to_local = nullptr;
      if (hub.hub_local_packets_handed(&to_local) > 0)
        host.hub_has[0] = read_ack(to_local->data);
      int32 complete = t + 1;
      for (int p = 0; p < kPlayers; ++p) {
        if (!host.announced[p])
          complete = std::min(complete, host.hub_has[p]);
      }
      for (int p = 0; p < kPlayers; ++p) {
        if (silent(p))
          continue;
        spoke_packet packet(p == 0 ? local : addresses[p], complete);
        if (p == 2 && t % 5 == 0) {
          packet.u16(kSpokeToHubLossyByteStreamMessageType);
          packet.u16(40 + 6);
          packet.u16(1);
          packet.u32(0xFF);
          for (int i = 0; i < 40; ++i)
            packet.u8(uint8(i));
        }
        packet.u16(kEndOfMessagesMessageType);
        const int32 first = host.hub_has[p];
        packet.u32(uint32(first));
        for (int32 k = first; k <= t + (p == 3 ? 1 : 0); ++k)
          packet.u32(uint32(p << 24) | uint32(k & 0xFFFF));
        hub.hub_received_packet(packet.done());
      }
      hub.hub_tick();
    }
  };

  play_to(-40);
  ASSERT_TRUE(host.announced[7]);
  const int sent_before = host.sent;
  size_t allocations = 0;
  {
    allocation_count counting;
    play_to(200);
    allocations = counting.count();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_TRUE(host.announced[6]);
  // The game went on: the five players left got packets nearly every step,
  // and the hub has everyone's flags up to the last tick.
  EXPECT_GT(host.sent, sent_before + 4 * 240);
  for (int p = 1; p < 6; ++p)
    EXPECT_EQ(host.hub_has[p], p == 3 ? 201 : 200) << p;
  EXPECT_TRUE(hub.hub_is_active());
  hub.hub_stop(false, 0);
}
