// Service location's own UDP socket: it must broadcast, and SDL_net's
// UDPsocket keeps its descriptor to itself.  Packets stay SDL_net's UDPpacket
// records.  The calls go through a table so that tests can put a network of
// their own in its place.
#ifndef CORVANE_SSLP_SOCKETS_H
#define CORVANE_SSLP_SOCKETS_H

#include <SDL/SDL_net.h>

#include "cstypes.h"

struct ifaddrs;

struct SSLPsocket_record;
typedef SSLPsocket_record* SSLPsocket;

struct sslp_socket_calls {
  // A socket bound to the port (network byte order; 0 for any free port) on
  // every address, non-blocking; null when it cannot be had.
  SSLPsocket (*open)(uint16 port);
  void (*close)(SSLPsocket socket);
  // The bound port, network byte order.
  uint16 (*local_port)(SSLPsocket socket);
  // SO_BROADCAST on or off; false when it cannot be set.
  bool (*set_broadcast)(SSLPsocket socket, bool on);
  // Sends len bytes of the packet's data to its address; 1 when sent, else 0.
  int (*send)(SSLPsocket socket, UDPpacket* packet);
  // Takes the next waiting datagram: at most maxlen bytes of it into the
  // packet's data, len the bytes kept, address its source; answers the
  // datagram's whole size (more than len when it was cut), -1 when none is
  // waiting or the socket failed.
  int (*receive)(SSLPsocket socket, UDPpacket* packet);
  // Up to capacity IPv4 broadcast addresses of the machine's interfaces,
  // network byte order; the count.
  int (*broadcast_hosts)(uint32* hosts, int capacity);
};

// The calls over the system's sockets.
const sslp_socket_calls& sslp_system_sockets();

// The broadcast addresses of the interfaces in the list that are IPv4 and
// have one (IFF_BROADCAST), in list order, up to capacity; the count.
int sslp_collect_broadcast_hosts(const ifaddrs* interfaces, uint32* hosts, int capacity);

#endif
