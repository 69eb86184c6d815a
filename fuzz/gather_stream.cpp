// Fuzz target: the byte stream a joiner sends to the gatherer, over a real
// loopback TCP connection to the gathering's listener.  The gatherer runs as
// its dialog runs it: it polls, and admits every joiner it is offered while
// the game has room; the stream is written 16 bytes a poll (so that the
// joiner's later messages come after its admission), then the joiner ends its
// sending and reads what it was sent.  What must hold: the topology the gatherer keeps has 1 to 8
// players, distinct identifiers below the next one, colours and teams of the
// eight and clean names; the gatherer itself stays its first player.  The
// seeds (corpus/gather_stream/seed-*) are joiners' sessions written by
// tests/network/gather_stream_seeds.py.
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_net.h>

#include "fuzz_support.h"
#include "loopback.h"
#include "mytm.h"
#include "network_messages.h"
#include "network_private.h"

namespace {

// A loopback port nothing listens on just now.
uint16_t free_port()
{
  const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  if (descriptor < 0 || bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    fuzz::fail("no loopback port: %s", strerror(errno));
  close(descriptor);
  return ntohs(address.sin_port);
}

void recolor(int16, int16) {}

void check_topology()
{
  if (topology->player_count < 1 || topology->player_count > MAXIMUM_NUMBER_OF_NETWORK_PLAYERS)
    fuzz::fail("the topology holds %d players", int(topology->player_count));
  if (topology->players[0].identifier != 0 || topology->players[0].stream_id != 0)
    fuzz::fail("the gatherer is no longer the first player");
  for (int16 i = 0; i < topology->player_count; ++i) {
    const TopologyPlayerRecord& player = topology->players[i];
    if (player.identifier < 0 || player.identifier >= topology->next_identifier)
      fuzz::fail("player %d has identifier %d, the next is %d", int(i), int(player.identifier),
                 int(topology->next_identifier));
    for (int16 j = 0; j < i; ++j)
      if (topology->players[j].identifier == player.identifier)
        fuzz::fail("players %d and %d share identifier %d", int(j), int(i), int(player.identifier));
    const player_info& data = player.player_data;
    if (!is_player_color_or_team(data.desired_color) || !is_player_color_or_team(data.color) ||
        !is_player_color_or_team(data.team))
      fuzz::fail("player %d has colour %d/%d and team %d", int(i), int(data.desired_color), int(data.color),
                 int(data.team));
    if (data.name[0] > MAX_NET_PLAYER_NAME_LENGTH || !is_clean_player_name(data.name))
      fuzz::fail("player %d has a name of %d characters that is not clean", int(i), int(data.name[0]));
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static bool prepared = false;
  if (!prepared) {
    fuzz::prepare_network_process();
    mytm_initialize();
    set_net_game_port(free_port());
    if (!net_enter_network())
      fuzz::fail("the network could not be entered");
    prepared = true;
  }
  // A fresh gathering on the entered network.
  net_release_gathering();
  client_chat_info.clear();
  netState.store(netDown);
  player_info gatherer = {};
  gatherer.name[0] = 6;
  std::memcpy(gatherer.name + 1, "Warden", 6);
  game_info game = {};
  net_enter_gathering(&game, int16(sizeof(game)), &gatherer, int16(sizeof(gatherer)), false);

  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(net_game_port());
  // A long run leaves the loopback's ports waiting out their closed
  // connections, and libFuzzer's timer interrupts a connect; either is
  // tried again on a new socket.
  int peer = -1;
  for (int attempt = 0; peer < 0; ++attempt) {
    const fuzz::TimerSignalHeld held;
    peer = socket(AF_INET, SOCK_STREAM, 0);
    if (peer >= 0 && connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
      break;
    const int error = errno;
    if (peer >= 0)
      close(peer);
    peer = -1;
    if ((error != EADDRNOTAVAIL && error != EINTR) || attempt >= 5000)
      fuzz::fail("no loopback connection: %s", strerror(error));
    SDL_Delay(1);
  }
  fcntl(peer, F_SETFL, O_NONBLOCK);
  const int no_delay = 1;
  setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof(no_delay));

  size_t written = 0;
  bool closed = false;
  // The gatherer has taken the connection once its hello (or its close)
  // reaches the joiner.  A joiner that closed before that would be dropped
  // unseen by the listener, and nothing would tell this loop it is gone.
  bool accepted = false;
  // The joiner writes what the socket takes, a piece a poll, then ends its
  // sending once the gatherer took it; the gatherer polls until its client
  // is gone.
  for (unsigned round = 0; !closed || !client_map.empty(); ++round) {
    if (written < size) {
      const size_t piece = size - written < 16 ? size - written : 16;
      const ssize_t n = send(peer, data + written, piece, MSG_NOSIGNAL);
      if (n > 0)
        written += size_t(n);
      else if (errno != EAGAIN && errno != EWOULDBLOCK)
        written = size;
      // The piece is at the gatherer's socket before the gatherer polls.
      int unsent = 1;
      for (int wait = 0; wait < 100000 && ioctl(peer, SIOCOUTQ, &unsent) == 0 && unsent > 0; ++wait)
        sched_yield();
    } else if (!closed && accepted) {
      // Only the joiner's sending ends: a close with the gatherer's messages
      // unread would reset the connection and lose what it had not read yet.
      shutdown(peer, SHUT_WR);
      closed = true;
    }
    uint8_t sink[4096];
    for (;;) {
      const ssize_t n = recv(peer, sink, sizeof(sink), 0);
      if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
        accepted = true;
      if (n <= 0)
        break;
    }
    prospective_joiner_info offered = {};
    while (net_poll_new_joiner(&offered))
      if (topology->player_count < MAXIMUM_NUMBER_OF_NETWORK_PLAYERS)
        net_admit_joiner(&offered, recolor);
    check_topology();
    if (round > 1000000)
      fuzz::fail("the gatherer never saw its joiner close");
  }
  close(peer);
  return 0;
}
