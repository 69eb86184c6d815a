// Addresses and ports the system chooses for a test, free a moment ago.
#ifndef CORVANE_TEST_FREE_PORTS_H
#define CORVANE_TEST_FREE_PORTS_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "cstypes.h"

// An IPv4 address of the host and port, both in host order.
inline sockaddr_in ipv4_address(uint32 host, uint16 port)
{
  sockaddr_in address;
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(host);
  address.sin_port = htons(port);
  return address;
}

// Binds the socket to a port the system picks on the host (an address in
// host order); the port, 0 when either call fails. The address is left
// holding what was bound.
inline uint16 bind_chosen_port(int descriptor, uint32 host, sockaddr_in& address)
{
  address = ipv4_address(host, 0);
  socklen_t size = sizeof address;
  if (descriptor >= 0 && bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    return ntohs(address.sin_port);
  return 0;
}

// A port on 127.0.0.1 for sockets of the type (SOCK_STREAM, SOCK_DGRAM).
inline uint16 free_loopback_port(int type)
{
  const int descriptor = socket(AF_INET, type, 0);
  sockaddr_in address;
  const uint16 port = bind_chosen_port(descriptor, INADDR_LOOPBACK, address);
  if (descriptor >= 0)
    close(descriptor);
  return port;
}

#endif
