// Stand-in for the ring protocol, which is not built yet.
#include "network_private.h"

namespace {

// Stands in for the ring protocol: it opens and closes, and no game starts.
class StandinRingProtocol : public NetworkGameProtocol {
public:
  bool open(std::atomic<int16>* net_state) override
  {
    state = net_state;
    return true;
  }
  void close_timers() override {}
  void release() override { state = nullptr; }
  void distribute_lossy(int16, const uint8*, int16, bool) override {}
  bool start_game(TopologyRecord*, int32, int16, int16) override { return false; }
  bool stop_game(bool, int32) override
  {
    if (state)
      state->store(netDown);
    return true;
  }
  int32 net_time() override { return 0; }
  void handle_packet(DDPPacketBuffer*) override {}

private:
  std::atomic<int16>* state = nullptr;
};

} // namespace

NetworkGameProtocol* ring_game_protocol()
{
  static StandinRingProtocol protocol;
  return &protocol;
}
