// The program's game socket in tests: bound at a free UDP port of its own,
// and a poll of the wall clock, which the timer tasks and the receive thread
// run on.
#ifndef CORVANE_TEST_GAME_SOCKET_FIXTURE_H
#define CORVANE_TEST_GAME_SOCKET_FIXTURE_H

#include <arpa/inet.h>

#include <SDL/SDL.h>

#include "loopback_peer.h"
#include "network_udp.h"

// Binds the game socket with the handler at a free port; the port, or 0 when
// no attempt bound.
inline uint16 bind_game_socket_at_free_port(PacketHandlerProcPtr handler)
{
  for (int attempt = 0; attempt < 20; ++attempt) {
    const uint16 chosen = free_udp_port();
    const int16 wire_port = int16(htons(chosen));
    if (NetDDPBindSocket(&wire_port, handler) == 0)
      return chosen;
  }
  return 0;
}

// Polls the condition for up to the seconds; whether it answered true.
template <typename F> bool within_seconds(int seconds, F condition)
{
  for (int waited = 0; waited < seconds * 200; ++waited) {
    if (condition())
      return true;
    SDL_Delay(5);
  }
  return condition();
}

#endif
