/*
 * Starts SDL and SDL_net for targets that talk over TCP, and keeps one listening socket, made on
 * first use, for the rest of the process.
 */
#include "loopback.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <SDL.h>
#include <SDL_net.h>

#include "fuzz_support.h"

namespace fuzz {

void prepare_network_process()
{
  prepare_process();
  SDL_Init(SDL_INIT_NOPARACHUTE);
  SDLNet_Init();
}

loopback_listener& listener()
{
  static loopback_listener l;
  if (l.descriptor >= 0)
    return l;
  l.descriptor = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  // The zeroed address asks for port 0, so the kernel picks a free port at bind and getsockname
  // then reads it back.
  if (l.descriptor < 0 || bind(l.descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(l.descriptor, 4) != 0 || getsockname(l.descriptor, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    fail("no loopback listener: %s", strerror(errno));
  l.port = ntohs(address.sin_port);
  return l;
}

} // namespace fuzz
