// Fuzz target: the byte stream a gatherer sends a joiner, over a real
// loopback TCP connection.  The joiner connects, answers what it can and
// follows the join states until the stream ends; once the start topology
// has come it waits for the level data too.  Whatever arrives, the join ends
// in one of its statuses, the topology stays within its players and the
// local player index names one of them or the count.  The seeds
// (corpus/join_stream/seed-*) are frames written by tests/network/
// frame_encoder.py over bodies from tests/network/gather_message_struct.py.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_net.h>

#include "CommunicationsChannel.h"
#include "fuzz_support.h"
#include "loopback.h"
#include "network.h"
#include "network_private.h"

namespace {

void check_topology()
{
  if (!topology)
    fuzz::fail("the topology went away during a join");
  if (topology->player_count < 1 || topology->player_count > MAXIMUM_NUMBER_OF_NETWORK_PLAYERS)
    fuzz::fail("a topology of %d players was taken", int(topology->player_count));
  if (localPlayerIndex < 0 || localPlayerIndex > topology->player_count)
    fuzz::fail("the local player index %d is outside the topology", int(localPlayerIndex));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static bool entered = false;
  fuzz::loopback_listener& l = fuzz::listener();
  if (!entered) {
    fuzz::prepare_network_process();
    // The network's game port becomes the listener's, for the joiner's
    // connection and its UDP socket.
    set_net_game_port(l.port);
    if (!net_enter_network())
      fuzz::fail("the network could not be entered");
    // Left before the protocol objects made on the way in are destroyed.
    std::atexit([] { net_leave_network(); });
    entered = true;
  }
  // Every input is a new join from the network's entered state.
  netState = netDown;
  net_reset_join_state();
  player_info me = {};
  me.name[0] = 3;
  memcpy(me.name + 1, "Fuz", 3);
  if (!net_connect_to_gatherer(&me, sizeof(me), "127.0.0.1"))
    fuzz::fail("the joiner did not connect");
  // A long run leaves the loopback's ports waiting out their closed
  // connections; the joiner tries again, as it does after its retry delay,
  // while the connect is refused for want of one.
  int16 joining = netConnecting;
  for (int attempt = 0; joining == netConnecting && attempt < 5000; ++attempt) {
    if (attempt > 0) {
      SDL_Delay(1);
      net_reset_join_state();
    }
    const fuzz::TimerSignalHeld held;
    joining = net_poll_join_state();
  }
  if (joining != netJoining)
    fuzz::fail("the joiner did not connect (state %d)", int(joining));
  const int peer = accept(l.descriptor, nullptr, nullptr);
  if (peer < 0)
    fuzz::fail("no loopback connection");
  fcntl(peer, F_SETFL, O_NONBLOCK);
  // Each piece goes out as it is written, not held for the joiner's ack.
  const int no_delay = 1;
  setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof(no_delay));

  size_t written = 0;
  bool closed = false;
  uint8_t drain[4096];
  // Writes a little of the stream at a time, as a gatherer answers its
  // joiner step by step; reads and drops what the joiner answered, so that
  // neither side waits for the other and a close is a plain end of the
  // stream.
  auto write_some = [&] {
    if (written < size) {
      const size_t step = size - written < 64 ? size - written : 64;
      const ssize_t n = send(peer, data + written, step, MSG_NOSIGNAL);
      if (n > 0)
        written += size_t(n);
      else if (errno != EAGAIN && errno != EWOULDBLOCK)
        written = size;
    }
    while (recv(peer, drain, sizeof(drain), 0) > 0) {
    }
  };
  auto close_peer = [&] {
    while (written < size) {
      write_some();
      if (CommunicationsChannel* channel = net_connection_to_gatherer())
        channel->pump();
    }
    write_some();
    close(peer);
    closed = true;
  };
  for (unsigned round = 0;; ++round) {
    if (!closed)
      write_some();
    const int16 status = net_poll_join_state();
    check_topology();
    const int16 state = netState.load();
    if (state == netStarting) {
      // The rest of the stream is the level data.
      if (!closed)
        close_peer();
      int32 length = 0;
      free(net_await_game_data(false, &length));
      check_topology();
      break;
    }
    if (status == -1 || state == netJoinErrorOccurred || state == netCancelled)
      break;
    // Everything sent and taken: the gatherer goes, which ends the join.
    CommunicationsChannel* channel = net_connection_to_gatherer();
    if (!closed && written == size && channel && !channel->is_message_available())
      close_peer();
    if (round > 1000000)
      fuzz::fail("the join never ended (state %d)", int(state));
  }
  if (!closed)
    close(peer);
  net_destroy_connection_to_gatherer();
  return 0;
}
