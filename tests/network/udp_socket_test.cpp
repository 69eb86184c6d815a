// The game's UDP socket over loopback, on a port the test chooses: datagrams
// reach the handler whole with their senders, frames go out whole also when
// sent from several threads at once, the handler runs holding the timer-task
// mutex, a datagram is dropped with a log line when that mutex cannot be taken
// or when it is longer than the game's datagrams, and closing ends the
// receive thread and frees the port.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <SDL/SDL_net.h>

#include "Logging.h"
#include "log_capture.h"
#include "loopback_peer.h"
#include "mytm.h"
#include "network_udp.h"
#include "thread_gate.h"

namespace {

const auto kPatience = std::chrono::seconds(20);

struct received {
  uint8 protocol_type;
  IPaddress source;
  byte_list bytes;
};

// What the handler was given, for the test thread to wait on.
struct handler_record {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<received> datagrams;

  void clear()
  {
    std::lock_guard<std::mutex> hold(lock);
    datagrams.clear();
  }
  size_t count()
  {
    std::lock_guard<std::mutex> hold(lock);
    return datagrams.size();
  }
  // True once count datagrams came.
  bool wait_for(size_t count)
  {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_until(hold, std::chrono::steady_clock::now() + kPatience,
                              [&] { return datagrams.size() >= count; });
  }
};
handler_record handled;

void record_datagram(DDPPacketBuffer* packet)
{
  received r;
  r.protocol_type = packet->protocol_type;
  r.source = packet->source_address;
  r.bytes.assign(packet->data, packet->data + packet->datagram_size);
  {
    std::lock_guard<std::mutex> hold(handled.lock);
    handled.datagrams.push_back(r);
  }
  handled.changed.notify_all();
}

// A counter the mutex calls of a test raise, to be waited on.
struct attempt_count {
  std::mutex lock;
  std::condition_variable changed;
  int attempts = 0;

  void raise()
  {
    {
      std::lock_guard<std::mutex> hold(lock);
      ++attempts;
    }
    changed.notify_all();
  }
  bool wait_for(int count)
  {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_until(hold, std::chrono::steady_clock::now() + kPatience,
                              [&] { return attempts >= count; });
  }
};
attempt_count takes;

bool failing_take()
{
  takes.raise();
  return false;
}
bool counted_take()
{
  takes.raise();
  return take_mytm_mutex();
}

// A plain socket of the system's on 127.0.0.1, at a port of the kernel's.
struct plain_socket {
  int fd = -1;
  uint16 port = 0; // host order

  plain_socket()
  {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      return;
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~plain_socket()
  {
    if (fd >= 0)
      close(fd);
  }
  bool send_to(uint16 to_port, const byte_list& bytes)
  {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(to_port);
    return sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address) ==
           ssize_t(bytes.size());
  }
  // The next datagram, or false when none came in time.
  bool receive(byte_list& bytes)
  {
    pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, int(std::chrono::milliseconds(kPatience).count())) != 1)
      return false;
    bytes.resize(65536);
    const ssize_t length = recv(fd, bytes.data(), bytes.size(), 0);
    if (length < 0)
      return false;
    bytes.resize(size_t(length));
    return true;
  }
};

IPaddress loopback(uint16 port)
{
  IPaddress address;
  address.host = htonl(INADDR_LOOPBACK);
  address.port = htons(port);
  return address;
}

size_t thread_count()
{
  size_t count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks))
      if (entry->d_name[0] != '.')
        ++count;
    closedir(tasks);
  }
  return count;
}

bool thread_count_becomes(size_t count)
{
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (thread_count() != count) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

byte_list pattern(size_t size, uint8 seed)
{
  byte_list bytes(size);
  for (size_t i = 0; i < size; ++i)
    bytes[i] = uint8(seed + 7 * i);
  return bytes;
}

class UdpSocket : public testing::Test {
protected:
  uint16 port = 0; // host order

  void SetUp() override
  {
    ASSERT_EQ(SDLNet_Init(), 0);
    mytm_initialize();
    handled.clear();
    {
      std::lock_guard<std::mutex> hold(takes.lock);
      takes.attempts = 0;
    }
    // Another program may take the chosen port first: choose again.
    for (int attempt = 0; attempt < 20 && port == 0; ++attempt) {
      const uint16 chosen = free_udp_port();
      const int16 wire_port = int16(htons(chosen));
      if (NetDDPBindSocket(&wire_port, record_datagram) == 0)
        port = chosen;
    }
    ASSERT_NE(port, 0);
  }

  void TearDown() override
  {
    NetDDPCloseSocket(0);
    set_udp_handler_mutex_calls(nullptr, nullptr);
    SDLNet_Quit();
  }
};

TEST_F(UdpSocket, DatagramsReachTheHandlerWholeWithTheirSender)
{
  plain_socket sender;
  ASSERT_NE(sender.port, 0);
  // A 7-byte datagram is no game datagram, but the socket hands on whatever
  // came; the protocols judge.
  const std::vector<size_t> sizes = {1, 7, 8, 44, size_t(ddpMaxData)};
  for (size_t i = 0; i < sizes.size(); ++i)
    ASSERT_TRUE(sender.send_to(port, pattern(sizes[i], uint8(i))));
  ASSERT_TRUE(handled.wait_for(sizes.size()));

  std::lock_guard<std::mutex> hold(handled.lock);
  ASSERT_EQ(handled.datagrams.size(), sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    const received& r = handled.datagrams[i];
    EXPECT_EQ(r.protocol_type, kPROTOCOL_TYPE);
    EXPECT_EQ(r.source.host, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(r.source.port, htons(sender.port));
    EXPECT_EQ(r.bytes, pattern(sizes[i], uint8(i))) << sizes[i];
  }
}

TEST_F(UdpSocket, ADatagramLongerThanTheGamesIsDroppedAndLogged)
{
  LogCapture log;
  set_log_threshold(logDomain, logDumpLevel + 1);
  plain_socket sender;
  ASSERT_TRUE(sender.send_to(port, pattern(size_t(ddpMaxData) + 1, 1)));
  ASSERT_TRUE(sender.send_to(port, pattern(4000, 2)));
  ASSERT_TRUE(sender.send_to(port, pattern(9, 3)));
  // One thread takes the datagrams in order: when the last is handled, the
  // two before it were seen.
  ASSERT_TRUE(handled.wait_for(1));
  EXPECT_EQ(handled.count(), 1u);
  {
    std::lock_guard<std::mutex> hold(handled.lock);
    EXPECT_EQ(handled.datagrams[0].bytes, pattern(9, 3));
  }
  const std::string text = log.body();
  const std::string line = "incoming packet dropped: longer than 1500 bytes";
  const size_t first = text.find(line);
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find(line, first + 1), std::string::npos) << text;
}

TEST_F(UdpSocket, FramesGoOutWhole)
{
  DDPFrame* frame = NetDDPAllocateFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->data_size, 0);
  for (int i = 0; i < ddpMaxData; ++i)
    ASSERT_EQ(frame->data[i], 0) << i;

  plain_socket receiver;
  for (size_t size : {size_t(0), size_t(8), size_t(ddpMaxData)}) {
    const byte_list bytes = pattern(size, uint8(size));
    std::copy(bytes.begin(), bytes.end(), frame->data);
    frame->data_size = uint16(size);
    const IPaddress to = loopback(receiver.port);
    ASSERT_EQ(NetDDPTransmitFrame(frame, &to, kPROTOCOL_TYPE), 0);
    byte_list got;
    ASSERT_TRUE(receiver.receive(got)) << size;
    EXPECT_EQ(got, bytes) << size;
  }

  // To itself: the handler sees the socket's own port as the sender.
  const byte_list own = pattern(32, 5);
  std::memcpy(frame->data, own.data(), own.size());
  frame->data_size = uint16(own.size());
  const IPaddress self = loopback(port);
  ASSERT_EQ(NetDDPTransmitFrame(frame, &self, kPROTOCOL_TYPE), 0);
  ASSERT_TRUE(handled.wait_for(1));
  {
    std::lock_guard<std::mutex> hold(handled.lock);
    EXPECT_EQ(handled.datagrams[0].bytes, own);
    EXPECT_EQ(handled.datagrams[0].source.port, htons(port));
  }
  NetDDPFreeFrame(frame);
  NetDDPFreeFrame(nullptr);
}

TEST_F(UdpSocket, SendsFromSeveralThreadsAtOnceKeepTheirOwnBytes)
{
  plain_socket receiver;
  const IPaddress to = loopback(receiver.port);
  const int senders = 4, rounds = 40;
  // Every round the senders send one frame each at the same moment; the
  // test thread takes the round's datagrams before the next begins, so that
  // none is lost to a full receive buffer.
  ThreadGate gate(senders + 1);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int s = 0; s < senders; ++s)
    threads.emplace_back([&, s] {
      DDPFrame* frame = NetDDPAllocateFrame();
      for (int round = 0; round < rounds; ++round) {
        const size_t size = 2 + size_t((s * 131 + round * 37) % (ddpMaxData - 2));
        byte_list bytes = pattern(size, uint8(s * 50 + round));
        bytes[0] = uint8(s);
        bytes[1] = uint8(round);
        std::memcpy(frame->data, bytes.data(), size);
        frame->data_size = uint16(size);
        gate.meet();
        if (NetDDPTransmitFrame(frame, &to, kPROTOCOL_TYPE) != 0)
          ++failures;
        gate.meet();
      }
      NetDDPFreeFrame(frame);
    });

  std::vector<std::vector<bool>> seen(senders, std::vector<bool>(rounds, false));
  for (int round = 0; round < rounds; ++round) {
    gate.meet();
    for (int k = 0; k < senders; ++k) {
      byte_list got;
      if (!receiver.receive(got) || got.size() < 2 || got[0] >= senders || got[1] != round) {
        ADD_FAILURE() << "round " << round << ": a datagram missing or out of its round";
        continue;
      }
      const int s = got[0];
      const size_t size = 2 + size_t((s * 131 + round * 37) % (ddpMaxData - 2));
      byte_list bytes = pattern(size, uint8(s * 50 + round));
      bytes[0] = uint8(s);
      bytes[1] = uint8(round);
      EXPECT_EQ(got, bytes) << "sender " << s << " round " << round;
      EXPECT_FALSE(seen[s][round]) << "sender " << s << " round " << round << " twice";
      seen[s][round] = true;
    }
    gate.meet();
  }
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(failures.load(), 0);
}

// The timer-task mutex held by the test thread for as long as it lives.
struct held_timer_mutex {
  bool held = take_mytm_mutex();
  void release()
  {
    if (held)
      release_mytm_mutex();
    held = false;
  }
  ~held_timer_mutex() { release(); }
};

TEST_F(UdpSocket, TheHandlerRunsHoldingTheTimerTaskMutex)
{
  set_udp_handler_mutex_calls(counted_take, nullptr);
  held_timer_mutex mutex;
  ASSERT_TRUE(mutex.held);
  plain_socket sender;
  ASSERT_TRUE(sender.send_to(port, pattern(12, 1)));
  // The receive thread has the datagram and waits for the mutex.
  ASSERT_TRUE(takes.wait_for(1));
  EXPECT_EQ(handled.count(), 0u);
  mutex.release();
  ASSERT_TRUE(handled.wait_for(1));
  EXPECT_EQ(handled.count(), 1u);
}

TEST_F(UdpSocket, ADatagramIsDroppedAndLoggedWhenTheMutexCannotBeTaken)
{
  LogCapture log;
  set_log_threshold(logDomain, logDumpLevel + 1);
  set_udp_handler_mutex_calls(failing_take, nullptr);
  plain_socket sender;
  ASSERT_TRUE(sender.send_to(port, pattern(20, 1)));
  ASSERT_TRUE(takes.wait_for(1));

  // The thread goes on listening: the next datagram, with the mutex back,
  // reaches the handler, and only that one.
  set_udp_handler_mutex_calls(nullptr, nullptr);
  ASSERT_TRUE(sender.send_to(port, pattern(21, 2)));
  ASSERT_TRUE(handled.wait_for(1));
  {
    std::lock_guard<std::mutex> hold(handled.lock);
    ASSERT_EQ(handled.datagrams.size(), 1u);
    EXPECT_EQ(handled.datagrams[0].bytes, pattern(21, 2));
  }
  EXPECT_NE(log.body().find("could not take mytm mutex - incoming packet dropped"), std::string::npos)
      << log.body();
}

TEST_F(UdpSocket, ClosingEndsTheReceiveThreadAndFreesThePort)
{
  const size_t with_socket = thread_count();
  EXPECT_EQ(NetDDPCloseSocket(0), 0);
  // A joined thread can stay listed for a moment after it woke its joiner.
  EXPECT_TRUE(thread_count_becomes(with_socket - 1));
  // Closing again, with nothing open, does nothing.
  EXPECT_EQ(NetDDPCloseSocket(0), 0);

  DDPFrame* frame = NetDDPAllocateFrame();
  frame->data_size = 8;
  const IPaddress self = loopback(port);
  EXPECT_EQ(NetDDPTransmitFrame(frame, &self, kPROTOCOL_TYPE), -1);

  {
    // The port is free for any socket.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }

  // And the socket opens on it again, with a thread of its own.
  const int16 wire_port = int16(htons(port));
  ASSERT_EQ(NetDDPBindSocket(&wire_port, record_datagram), 0);
  EXPECT_TRUE(thread_count_becomes(with_socket));
  ASSERT_EQ(NetDDPTransmitFrame(frame, &self, kPROTOCOL_TYPE), 0);
  ASSERT_TRUE(handled.wait_for(1));
  NetDDPFreeFrame(frame);
}

TEST_F(UdpSocket, OpeningAndClosingTheNetworkReportSuccess)
{
  EXPECT_EQ(NetDDPOpen(), 0);
  EXPECT_EQ(NetDDPClose(), 0);
}

void ignore_datagram(DDPPacketBuffer*) {}

TEST(UdpSocketDeathTest, BindingASecondSocketStopsTheProgram)
{
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(
      {
        SDLNet_Init();
        const int16 any_port = 0;
        NetDDPBindSocket(&any_port, ignore_datagram);
        NetDDPBindSocket(&any_port, ignore_datagram);
      },
      "Assertion failed: !sUDPPacketBuffer");
}

} // namespace
