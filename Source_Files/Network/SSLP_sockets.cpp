/*
 * Implements the table of socket calls on BSD sockets, with one heap record per open UDP socket to
 * hold its descriptor. A record made by open_socket passes through the option, send and receive
 * calls until close_socket ends both descriptor and record, after which the pointer must not be
 * used. Addresses and ports move between UDPpacket and sockaddr_in without swapping, since both
 * hold network byte order. Failures come back as null, 0, false or -1.
 */
#include "SSLP_sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

struct SSLPsocket_record {
  int descriptor;
};

namespace {

SSLPsocket open_socket(uint16 port)
{
  const int descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (descriptor < 0)
    return nullptr;
  sockaddr_in address;
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = port;
  const int flags = ::fcntl(descriptor, F_GETFL, 0);
  // A failed flag read is tested here too, so that one branch closes the descriptor for all three
  // failures.
  if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || flags < 0 ||
      ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0) {
    ::close(descriptor);
    return nullptr;
  }
  // The nothrow form gives null instead of an exception, which would skip the close below and leak
  // the descriptor.
  SSLPsocket socket = new (std::nothrow) SSLPsocket_record{descriptor};
  if (!socket)
    ::close(descriptor);
  return socket;
}

void close_socket(SSLPsocket socket)
{
  if (!socket)
    return;
  ::close(socket->descriptor);
  delete socket;
}

uint16 socket_port(SSLPsocket socket)
{
  sockaddr_in address;
  socklen_t size = sizeof address;
  if (!socket || ::getsockname(socket->descriptor, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
      address.sin_family != AF_INET)
    return 0;
  return address.sin_port;
}

bool set_socket_broadcast(SSLPsocket socket, bool on)
{
  if (!socket || socket->descriptor < 0)
    return false;
  const int value = on ? 1 : 0;
  return ::setsockopt(socket->descriptor, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0;
}

int send_packet(SSLPsocket socket, UDPpacket* packet)
{
  // A len beyond maxlen would make sendto read past the packet's buffer.
  if (!socket || !packet || packet->len < 0 || packet->len > packet->maxlen)
    return 0;
  sockaddr_in address;
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = packet->address.host;
  address.sin_port = packet->address.port;
  const ssize_t sent = ::sendto(socket->descriptor, packet->data, size_t(packet->len), 0,
                                reinterpret_cast<const sockaddr*>(&address), sizeof address);
  return sent == ssize_t(packet->len) ? 1 : 0;
}

int receive_packet(SSLPsocket socket, UDPpacket* packet)
{
  if (!socket || !packet || packet->maxlen < 0)
    return -1;
  sockaddr_in address;
  socklen_t size = sizeof address;
  ssize_t received;
  do {
    // recvfrom overwrites size with the source address's length, so each retry after a signal has
    // to set it again.
    size = sizeof address;
    // MSG_TRUNC: the datagram's whole size, also when the buffer cut it.
    received = ::recvfrom(socket->descriptor, packet->data, size_t(packet->maxlen), MSG_TRUNC,
                          reinterpret_cast<sockaddr*>(&address), &size);
  } while (received < 0 && errno == EINTR);
  if (received < 0)
    return -1;
  // With maxlen 80, a 200-byte datagram gives len 80 and returns 200. An empty datagram gives len
  // 0 and returns 0, distinct from -1.
  packet->len = received < packet->maxlen ? int(received) : packet->maxlen;
  if (size >= socklen_t(sizeof address) && address.sin_family == AF_INET) {
    packet->address.host = address.sin_addr.s_addr;
    packet->address.port = address.sin_port;
  } else {
    packet->address.host = 0;
    packet->address.port = 0;
  }
  return int(received); // a UDP datagram's size fits
}

int interface_broadcast_hosts(uint32* hosts, int capacity)
{
  ifaddrs* interfaces = nullptr;
  if (::getifaddrs(&interfaces) != 0)
    return 0;
  // The hosts are copied out as plain values, so the list can be freed right after.
  const int count = sslp_collect_broadcast_hosts(interfaces, hosts, capacity);
  ::freeifaddrs(interfaces);
  return count;
}

// Positional initializers: the order must match the fields of sslp_socket_calls.
const sslp_socket_calls system_calls = {open_socket,  close_socket,   socket_port,
                                        set_socket_broadcast, send_packet, receive_packet,
                                        interface_broadcast_hosts};

} // namespace

const sslp_socket_calls& sslp_system_sockets() { return system_calls; }

int sslp_collect_broadcast_hosts(const ifaddrs* interfaces, uint32* hosts, int capacity)
{
  int count = 0;
  for (const ifaddrs* entry = interfaces; entry && count < capacity; entry = entry->ifa_next) {
    // The flag is tested first because on point-to-point interfaces the same field can hold the
    // peer's address.
    if (!(entry->ifa_flags & IFF_BROADCAST) || !entry->ifa_broadaddr || entry->ifa_broadaddr->sa_family != AF_INET)
      continue;
    sockaddr_in broadcast;
    // Copied rather than cast, which avoids alignment and aliasing trouble.
    std::memcpy(&broadcast, entry->ifa_broadaddr, sizeof broadcast);
    hosts[count++] = broadcast.sin_addr.s_addr;
  }
  return count;
}
