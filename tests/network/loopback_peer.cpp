/*
 * Gives tests both ends of a TCP connection on the loopback address, with the bytes under their
 * control. A listener binds to a port the kernel picks, and connect_to_loopback or accept_one then
 * yields a non-blocking descriptor, which a LoopbackPeer owns and closes. Reads and writes take
 * what the socket allows at the moment, and poll_until turns such single attempts into a bounded
 * wait.
 */
#include "loopback_peer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback_address(uint16_t port)
{
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

void set_non_blocking(int descriptor)
{
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
}

} // namespace

LoopbackListener::LoopbackListener()
{
  descriptor = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = loopback_address(0);
  socklen_t size = sizeof(address);
  // Port 0 lets the kernel choose, so getsockname must come after bind to learn the choice. If any
  // step fails, the port stays 0.
  if (descriptor < 0 || bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(descriptor, 8) != 0 || getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return;
  listening_port = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener()
{
  if (descriptor >= 0)
    ::close(descriptor);
}

int LoopbackListener::accept_one()
{
  const int accepted = accept(descriptor, nullptr, nullptr);
  if (accepted >= 0)
    set_non_blocking(accepted);
  return accepted;
}

LoopbackPeer::LoopbackPeer(int descriptor) : descriptor(descriptor) {}

LoopbackPeer::~LoopbackPeer() { close(); }

bool LoopbackPeer::write_all(const byte_string& bytes)
{
  size_t done = 0;
  // A full socket takes only part of the bytes, so done moves on by each partial write. Empty
  // input succeeds after one step.
  return poll_until([&] { done += write_some(bytes.data() + done, bytes.size() - done); },
                    [&] { return done == bytes.size(); });
}

size_t LoopbackPeer::write_some(const uint8_t* bytes, size_t count)
{
  if (count == 0)
    return 0;
  // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
  // would end the test process. Errors count as 0 bytes written.
  const ssize_t written = send(descriptor, bytes, count, MSG_NOSIGNAL);
  return written > 0 ? size_t(written) : 0;
}

bool LoopbackPeer::read_available(byte_string& bytes)
{
  uint8_t buffer[65536];
  for (;;) {
    const ssize_t got = recv(descriptor, buffer, sizeof(buffer), 0);
    if (got > 0)
      bytes.insert(bytes.end(), buffer, buffer + got);
    else if (got == 0)
      return false;
    else
      return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

void LoopbackPeer::close(bool reset)
{
  if (descriptor < 0)
    return;
  if (reset) {
    // Lingering for zero seconds makes close drop the connection with a reset instead of the usual
    // orderly end.
    linger abortive = {1, 0};
    setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive));
  }
  ::close(descriptor);
  // Makes a second close, such as the destructor's, do nothing.
  descriptor = -1;
}

int connect_to_loopback(uint16_t port)
{
  const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = loopback_address(port);
  if (descriptor < 0 || connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    if (descriptor >= 0)
      ::close(descriptor);
    return -1;
  }
  // Set only after connect, which would otherwise return before the connection is made.
  set_non_blocking(descriptor);
  return descriptor;
}

uint16_t unused_loopback_port()
{
  LoopbackListener listener;
  return listener.port();
}

uint16_t free_udp_port()
{
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

bool poll_until(const std::function<void()>& step, const std::function<bool()>& done)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    step();
    // Checked before the deadline, so step and done each run at least once.
    if (done())
      return true;
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    sched_yield();
  }
}

