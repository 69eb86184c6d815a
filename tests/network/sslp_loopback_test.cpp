// Service location over the system's sockets on the loopback address, with
// a Python peer (sslp_peer.py) that writes and reads the packets with struct.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <SDL/SDL.h>

#include "SSLP_limited.h"
#include "datagram_bytes.h"
#include "free_ports.h"
#include "log_capture.h"
#include "sslp_fixture.h"

namespace {

// Milliseconds of real time a wait may last. pump_until_heard takes it as it is; read_line adds
// 5000, so that at 15 seconds it outlasts the ten seconds the tests ask the peer to wait.
const int kWaitMs = 10000;

std::string hex_of_text(const std::string& text)
{
  return hex_of(reinterpret_cast<const uint8*>(text.data()), text.size());
}

uint16 free_udp_port() { return free_loopback_port(SOCK_DGRAM); }

// sslp_peer.py --peer, spoken to line by line.
class PythonPeer {
public:
  explicit PythonPeer(uint16 module_port)
  {
    // If either pipe fails the object stays at its defaults, and the port of 0 stops the test in
    // SetUp.
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0)
      return;
    child = fork();
    if (child == 0) {
      dup2(to_child[0], STDIN_FILENO);
      dup2(from_child[1], STDOUT_FILENO);
      // The child gives up its copies of the parent's ends. While it held the write end of its own
      // input, closing that pipe in the parent could not read as end of file.
      close(to_child[1]);
      close(from_child[0]);
      const std::string script = std::string(CORVANE_SOURCE_DIR) + "/tests/network/sslp_peer.py";
      const std::string port = std::to_string(module_port);
      execlp("python3", "python3", script.c_str(), "--peer", port.c_str(), static_cast<char*>(nullptr));
      // Reached only when python3 could not be started. _exit leaves the exit handlers and
      // buffered output copied from the parent alone; the parent then reads end of file and keeps
      // port 0.
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    input = to_child[1];
    output = from_child[0];
    // The peer speaks first, with a line such as "port 40123". Waiting for it here means that the
    // port is known before any test gives it to the module.
    const std::string first = read_line();
    if (first.compare(0, 5, "port ") == 0)
      peer_port = uint16(std::stoi(first.substr(5)));
  }
  ~PythonPeer()
  {
    // Both the quit line and the closed pipe tell the peer to end. The waitpid after them has no
    // time limit, and it reaps the child so that no zombie is left.
    if (input >= 0) {
      const char quit[] = "quit\n";
      (void)!write(input, quit, sizeof quit - 1);
      close(input);
    }
    if (output >= 0)
      close(output);
    if (child > 0) {
      int status = 0;
      waitpid(child, &status, 0);
    }
  }
  // The object owns two descriptors and a child process; a copy would close and wait for them a
  // second time.
  PythonPeer(const PythonPeer&) = delete;
  PythonPeer& operator=(const PythonPeer&) = delete;

  uint16 port() const { return peer_port; }

  // One line out, one line back, with "" for a short write, a timeout or a peer that has gone. The
  // module is not pumped meanwhile, so this suits only replies that need nothing more from it.
  std::string ask(const std::string& line)
  {
    const std::string text = line + "\n";
    if (write(input, text.data(), text.size()) != ssize_t(text.size()))
      return "";
    return read_line();
  }

  // While the peer waits for a datagram the module must be pumped.
  std::string receive_while_pumping(double seconds)
  {
    // The seconds go out as std::to_string prints a double: 10 becomes "receive 10.000000".
    const std::string text = "receive " + std::to_string(seconds) + "\n";
    if (write(input, text.data(), text.size()) != ssize_t(text.size()))
      return "";
    return read_line(true);
  }

private:
  // Returns the next line without its newline. One read can bring more than a line, so the rest
  // stays in buffered for the next call: from "sent\ngot" it returns "sent" and keeps "got".
  std::string read_line(bool pumping = false)
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs + 5000);
    for (;;) {
      const size_t end = buffered.find('\n');
      if (end != std::string::npos) {
        const std::string line = buffered.substr(0, end);
        buffered.erase(0, end + 1);
        return line;
      }
      if (std::chrono::steady_clock::now() > deadline)
        return "";
      if (pumping)
        sslp_pump_activity();
      pollfd ready = {output, POLLIN, 0};
      // While pumping, poll waits 1 ms at most so that the module gets its turn often. Otherwise
      // 100 ms is enough, as waking without data serves only to check the deadline.
      if (poll(&ready, 1, pumping ? 1 : 100) > 0) {
        char bytes[4096];
        const ssize_t count = read(output, bytes, sizeof bytes);
        if (count <= 0)
          return "";
        buffered.append(bytes, size_t(count));
      }
    }
  }

  pid_t child = -1;
  int input = -1, output = -1;
  uint16 peer_port = 0;
  std::string buffered;
};

// At file level because the module's callbacks are plain functions that are given only the
// instance. SetUp empties it for the next test.
std::vector<sslp_heard> heard;
void hear(char kind, const SSLP_ServiceInstance* instance)
{
  heard.push_back({kind, sslp_text(instance->sslpsi_type), sslp_text(instance->sslpsi_name),
                   instance->sslpsi_address.host, SDL_SwapBE16(instance->sslpsi_address.port), instance});
}
void on_found(const SSLP_ServiceInstance* instance) { hear('f', instance); }
void on_lost(const SSLP_ServiceInstance* instance) { hear('l', instance); }
void on_renamed(const SSLP_ServiceInstance* instance) { hear('r', instance); }

// Stands still unless a test moves it, so however long a test really takes, no instance grows
// stale and no second periodic send falls due.
uint32 fake_now = 0;
uint32 fake_ticks() { return fake_now; }

// Pumps until count callbacks were made, or the deadline passed.
bool pump_until_heard(size_t count)
{
  // Measured on the real steady clock, since the module's fake one does not advance here.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (heard.size() < count && std::chrono::steady_clock::now() < deadline) {
    sslp_pump_activity();
    SDL_Delay(1);
  }
  return heard.size() >= count;
}

std::string packet_hex(uint32 message, uint16 port, const char* type, const char* name)
{
  return hex_of(sslp_packet_bytes(message, port, type, name));
}

// Joins the module to the Python peer: the module binds module_port and sends to the peer's port,
// with loopback as its only broadcast address, so a broadcast is one datagram to the peer.
class ServiceLocationLoopback : public testing::Test {
protected:
  LogCapture log;
  // Must be declared before peer, whose constructor passes this port to the script; members are
  // initialised in the order of their declaration.
  uint16 module_port = free_udp_port();
  PythonPeer peer{module_port};

  void SetUp() override
  {
    ASSERT_NE(module_port, 0);
    ASSERT_NE(peer.port(), 0) << "python3 and tests/network/sslp_peer.py are needed";
    set_log_threshold(logDomain, logDumpLevel + 1);
    heard.clear();
    fake_now = 100000;
    sslp_set_clock(fake_ticks);
    sslp_set_ports(module_port, peer.port());
    const uint32 loopback = htonl(INADDR_LOOPBACK);
    sslp_set_broadcast_table(&loopback, 1);
    // With the last send forgotten, the first pump at 100000 already owes a periodic send.
    sslp_reset_periodic_send_time();
  }
  void TearDown() override
  {
    // Ends only what the test left running, because both calls assert that their behaviour is on.
    // Disallowing still broadcasts a LOST, so the ports and the table are put back after it.
    if (sslp_behaviors_desired() & 0x01)
      SSLP_Stop_Locating_Service_Instances(kGameType);
    if (sslp_behaviors_desired() & 0x02)
      SSLP_Disallow_Service_Discovery(nullptr);
    sslp_set_clock(nullptr);
    sslp_set_ports(0, 0);
    // A count of -1 makes the module list the interfaces itself when it next needs them, while 0
    // would mean an empty table.
    sslp_set_broadcast_table(nullptr, -1);
    sslp_reset_periodic_send_time();
  }
  bool logged(const std::string& text) const { return log.body().find(text) != std::string::npos; }
  std::string from_module(const std::string& hex)
  {
    // The peer's answer to "receive": byte count, sender's port, bytes in hex. Two digits make a
    // byte, so the 160 digits of a packet give "got 80".
    return "got " + std::to_string(hex.size() / 2) + " " + std::to_string(module_port) + " " + hex;
  }
};

} // namespace

TEST(ServiceLocationPacket, MatchesThePythonStructEncoder)
{
  struct packet_case {
    uint32 message;
    const char* kind;
    uint16 port;
    std::string type, name;
  };
  // Covers ports at both ends of the range, an empty type, and texts of 32 bytes that fill their
  // fields with no terminator, one of them outside ASCII.
  const packet_case cases[] = {
      {SSLPP_MESSAGE_FIND, "find", 0, kGameType, ""},
      {SSLPP_MESSAGE_HAVE, "have", 4226, kGameType, "Virive"},
      {SSLPP_MESSAGE_LOST, "lost", 65535, std::string(32, 'T'), std::string(32, '\xe9')},
      {SSLPP_MESSAGE_HAVE, "have", 1, "", "x"},
  };
  std::vector<std::string> lines;
  std::vector<std::string> ours;
  for (const packet_case& c : cases) {
    lines.push_back(std::string(c.kind) + " " + std::to_string(c.port) + " " + hex_of_text(c.type) + " " +
                    hex_of_text(c.name));
    SSLP_Packet packet;
    std::memset(&packet, 0, sizeof packet);
    packet.sslpp_magic = SSLP_MAGIC;
    packet.sslpp_version = SSLP_VERSION;
    packet.sslpp_message = c.message;
    packet.sslpp_service_port = c.port;
    // Copied by length, so 32 bytes fit without a terminator and shorter texts keep the zeros set
    // above. A case must not exceed 32.
    std::memcpy(packet.sslpp_service_type, c.type.data(), c.type.size());
    std::memcpy(packet.sslpp_service_name, c.name.data(), c.name.size());
    uint8 data[SIZEOF_SSLP_Packet];
    sslp_pack_packet(packet, data);
    ours.push_back(hex_of(data, sizeof data));
  }
  EXPECT_EQ(run_struct_script("sslp_peer.py", lines), ours);
}

TEST_F(ServiceLocationLoopback, ALocatorFindsRenamesAndLosesAPythonGatherer)
{
  SSLP_Locate_Service_Instances(kGameType, on_found, on_lost, on_renamed);
  sslp_pump_activity(); // the periodic FIND
  EXPECT_EQ(peer.ask("receive 10"), from_module(packet_hex(SSLPP_MESSAGE_FIND, 0, kGameType, nullptr)));
  // The foreign HAVE goes first: once the second is heard, the first has been read and its
  // rejection logged.
  EXPECT_EQ(peer.ask("send have 'Another Game' Elsewhere 4300"), "sent");
  EXPECT_EQ(peer.ask("send have 'Corvane Veilpass V1' Virive 4226"), "sent");
  ASSERT_TRUE(pump_until_heard(1));
  EXPECT_EQ(heard[0].kind, 'f');
  EXPECT_EQ(heard[0].name, "Virive");
  EXPECT_EQ(heard[0].host, htonl(INADDR_LOOPBACK));
  EXPECT_EQ(heard[0].port, 4226);
  EXPECT_TRUE(logged("wrong service type (Another Game != Corvane Veilpass V1)"));
  // The same host and port under a new name is a rename; port 4227 below makes a different
  // instance.
  EXPECT_EQ(peer.ask("send have 'Corvane Veilpass V1' Renamed 4226"), "sent");
  EXPECT_EQ(peer.ask("send have 'Corvane Veilpass V1' Second 4227"), "sent");
  ASSERT_TRUE(pump_until_heard(3));
  EXPECT_EQ(heard[1].kind, 'r');
  EXPECT_EQ(heard[1].name, "Renamed");
  EXPECT_EQ(heard[2].kind, 'f');
  EXPECT_EQ(heard[2].port, 4227);
  EXPECT_EQ(peer.ask("send lost 'Corvane Veilpass V1' Renamed 4226"), "sent");
  ASSERT_TRUE(pump_until_heard(4));
  EXPECT_EQ(heard[3].kind, 'l');
  EXPECT_EQ(heard[3].port, 4226);
  EXPECT_EQ(sslp_found_instance_count(), 1);
}

TEST_F(ServiceLocationLoopback, DatagramsOfAnyLengthButEightyAreToldApart)
{
  SSLP_Locate_Service_Instances(kGameType, on_found, on_lost, on_renamed);
  const std::string have = packet_hex(SSLPP_MESSAGE_HAVE, 4226, kGameType, "Virive");
  // The packet is 160 hex digits, so 158 make 79 bytes, two more make 81, and 2 * 1320 more make
  // 80 + 1320 = 1400. The sound packet goes last, so hearing it shows that the others were dealt
  // with.
  EXPECT_EQ(peer.ask("raw " + have.substr(0, 158)), "sent");
  EXPECT_EQ(peer.ask("raw " + have + "00"), "sent");
  EXPECT_EQ(peer.ask("raw " + have + std::string(2 * 1320, 'a')), "sent");
  EXPECT_EQ(peer.ask("raw " + have), "sent");
  ASSERT_TRUE(pump_until_heard(1));
  EXPECT_EQ(heard.size(), 1u);
  EXPECT_TRUE(logged("packet has wrong len (79)"));
  EXPECT_TRUE(logged("packet has wrong len (81)"));
  EXPECT_TRUE(logged("packet has wrong len (1400)"));
}

TEST_F(ServiceLocationLoopback, AGathererAnnouncesAnswersAndWithdraws)
{
  SSLP_ServiceInstance instance;
  std::memset(&instance, 0, sizeof instance);
  std::strncpy(instance.sslpsi_type, kGameType, 32);
  std::strncpy(instance.sslpsi_name, "Virive", 32);
  instance.sslpsi_address.port = SDL_SwapBE16(4226);
  SSLP_Allow_Service_Discovery(&instance);
  const std::string have = packet_hex(SSLPP_MESSAGE_HAVE, 4226, kGameType, "Virive");
  // Allowing sends its HAVE at once, without a pump, so a plain ask can collect it.
  EXPECT_EQ(peer.ask("receive 10"), from_module(have));
  EXPECT_EQ(peer.ask("decode " + have), "sslp 1 have 4226 0 " + hex_of_text(kGameType) +
                                            std::string(2 * 13, '0') + " " + hex_of_text("Virive") +
                                            std::string(2 * 26, '0'));
  // A FIND of another type first: the only answer is to the second.
  EXPECT_EQ(peer.ask("send find 'Another Game' '' 0"), "sent");
  EXPECT_EQ(peer.ask("send find 'Corvane Veilpass V1' '' 0"), "sent");
  // The FIND is read and answered only inside a pump, hence the pumping variant.
  EXPECT_EQ(peer.receive_while_pumping(10), from_module(have));
  EXPECT_TRUE(logged("type mismatch (Another Game != Corvane Veilpass V1)"));
  SSLP_Disallow_Service_Discovery(&instance);
  EXPECT_EQ(peer.ask("receive 10"), from_module(packet_hex(SSLPP_MESSAGE_LOST, 4226, kGameType, "Virive")));
}

TEST(ServiceLocationSockets, TheServicePortTakenTheModuleTakesAnyOther)
{
  // Held here, or by another program: either way the module cannot have it.
  const int holder = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(holder, 0);
  sockaddr_in address = ipv4_address(INADDR_ANY, SSLP_PORT);
  const bool held = bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  // An empty table keeps this test from broadcasting on the real network.
  sslp_set_broadcast_table(nullptr, 0);
  SSLP_Locate_Service_Instances(kGameType, nullptr, nullptr, nullptr);
  EXPECT_EQ(sslp_behaviors_desired(), 0x01);
  EXPECT_NE(sslp_bound_port(), 0);
  EXPECT_NE(sslp_bound_port(), SSLP_PORT) << (held ? "held by the test" : "held by another program");
  SSLP_Stop_Locating_Service_Instances(kGameType);
  EXPECT_EQ(sslp_bound_port(), 0);
  sslp_set_broadcast_table(nullptr, -1);
  close(holder);
}

TEST(ServiceLocationSockets, ASocketOfItsOwnBroadcastsAndTellsADatagramsWholeSize)
{
  const sslp_socket_calls& calls = sslp_system_sockets();
  SSLPsocket receiver = calls.open(0);
  SSLPsocket sender = calls.open(0);
  ASSERT_TRUE(receiver && sender);
  EXPECT_TRUE(calls.set_broadcast(sender, true));
  EXPECT_TRUE(calls.set_broadcast(sender, false));
  UDPpacket* packet = SDLNet_AllocPacket(200);
  ASSERT_TRUE(packet);
  EXPECT_EQ(calls.receive(receiver, packet), -1) << "none waiting: no wait either";
  std::memset(packet->data, 0xA5, 200);
  packet->len = 200;
  packet->address.host = htonl(INADDR_LOOPBACK);
  packet->address.port = calls.local_port(receiver);
  ASSERT_EQ(calls.send(sender, packet), 1);
  // Smaller than the 200 bytes sent: the call must return the datagram's whole size while len is
  // cut to the 81 the packet holds. That difference is how an overlong datagram can be recognised.
  UDPpacket* small = SDLNet_AllocPacket(81);
  ASSERT_TRUE(small);
  int size = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while ((size = calls.receive(receiver, small)) < 0 && std::chrono::steady_clock::now() < deadline)
    SDL_Delay(1);
  EXPECT_EQ(size, 200);
  EXPECT_EQ(small->len, 81) << "only what the packet holds";
  // local_port gives the port in the same byte order as address.port, so the two compare without a
  // swap.
  EXPECT_EQ(small->address.port, calls.local_port(sender));
  EXPECT_EQ(small->address.host, htonl(INADDR_LOOPBACK));
  SDLNet_FreePacket(small);
  SDLNet_FreePacket(packet);
  calls.close(sender);
  calls.close(receiver);
}
