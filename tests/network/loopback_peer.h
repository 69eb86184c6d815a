// The far end of a message channel in tests: a plain socket on the loopback
// address, written and read byte for byte as the test says.
#ifndef CORVANE_TEST_LOOPBACK_PEER_H
#define CORVANE_TEST_LOOPBACK_PEER_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "datagram_bytes.h"

typedef std::vector<uint8_t> byte_string;

// A listening socket on 127.0.0.1 at a port the kernel picks.
class LoopbackListener {
public:
  LoopbackListener();
  ~LoopbackListener();
  uint16_t port() const { return listening_port; }
  // The next connection's socket (blocking until one is made), or -1.
  int accept_one();

private:
  int descriptor = -1;
  uint16_t listening_port = 0;
};

// One connected socket, non-blocking.
class LoopbackPeer {
public:
  explicit LoopbackPeer(int descriptor);
  ~LoopbackPeer();
  bool valid() const { return descriptor >= 0; }
  int socket_descriptor() const { return descriptor; }
  // Writes every byte (one write when it fits the socket).
  bool write_all(const byte_string& bytes);
  // Writes what the socket takes now; the count written.
  size_t write_some(const uint8_t* bytes, size_t count);
  // Appends what has arrived to the bytes; false once the channel closed.
  bool read_available(byte_string& bytes);
  // Closes; with reset, the channel sees a connection reset.
  void close(bool reset = false);

private:
  int descriptor;
};

// Connects to 127.0.0.1 at the port; the socket, non-blocking, or -1.
int connect_to_loopback(uint16_t port);
// A port of 127.0.0.1 that nothing listens on just now.
uint16_t unused_loopback_port();
// A UDP port no socket holds at the moment: the kernel's pick, given back.
uint16_t free_udp_port();

// Calls step until done answers true or 10 s pass; whether done answered true.
bool poll_until(const std::function<void()>& step, const std::function<bool()>& done);

inline std::string hex_of_bytes(const byte_string& bytes) { return hex_of(bytes); }

#endif
