/*
 * Puts a network held in memory and a clock set by hand under service location. The socket
 * functions share one sslp_fake_sockets through a file-wide pointer: arrive queues datagrams that
 * fake_receive hands out in order, and fake_send records what goes out. The module's callbacks end
 * up in heard_calls. SetUp points at the test's sockets before it installs the functions, and
 * TearDown stops the module while they are still in place, then clears the pointer.
 */
#include "sslp_fixture.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

const char* const kGameType = "Corvane Veilpass V1";

namespace {

// Set from SetUp to the end of TearDown and null otherwise, so the socket functions may run only
// in between.
sslp_fake_sockets* fake = nullptr;
uint32 fake_now = 0;
std::vector<sslp_heard> heard_calls;

// Only its address matters: a handle that is not null, is never read through, and can be compared
// in each call.
char socket_token;
SSLPsocket fake_socket() { return reinterpret_cast<SSLPsocket>(&socket_token); }

SSLPsocket fake_open(uint16 port)
{
  fake->opened_ports.push_back(SDL_SwapBE16(port));
  logNote("test socket: open on port %d", int(SDL_SwapBE16(port)));
  // Zero is the same in both byte orders, so the port is tested unswapped. A refused attempt has
  // already been recorded above.
  if (fake->refuse_every_port || (port != 0 && fake->refuse_bound_port))
    return nullptr;
  ++fake->open_sockets;
  return fake_socket();
}

void fake_close(SSLPsocket socket)
{
  EXPECT_EQ(socket, fake_socket());
  logNote("test socket: closed");
  --fake->open_sockets;
}

uint16 fake_local_port(SSLPsocket) { return SDL_SwapBE16(SSLP_PORT); }

bool fake_set_broadcast(SSLPsocket, bool on)
{
  fake->broadcast_on = on;
  return true;
}

int fake_send(SSLPsocket socket, UDPpacket* packet)
{
  EXPECT_EQ(socket, fake_socket());
  // Copies the bytes, so the record stays as sent when the packet is used again.
  fake->sent.push_back({byte_list(packet->data, packet->data + packet->len), packet->address});
  logNote("test socket: sent %d bytes", packet->len);
  return 1;
}

int fake_receive(SSLPsocket socket, UDPpacket* packet)
{
  EXPECT_EQ(socket, fake_socket());
  if (fake->incoming.empty())
    return -1;
  ++fake->receives;
  const sslp_datagram datagram = fake->incoming.front();
  fake->incoming.pop_front();
  // Cuts to the room in the packet but returns the full size: 100 bytes into a maxlen of 80 give a
  // len of 80 and an answer of 100.
  const int kept = std::min(int(datagram.bytes.size()), packet->maxlen);
  std::copy(datagram.bytes.begin(), datagram.bytes.begin() + kept, packet->data);
  packet->len = kept;
  packet->address = datagram.address;
  return int(datagram.bytes.size());
}

int fake_broadcast_hosts(uint32* hosts, int capacity)
{
  ++fake->interface_listings;
  int count = 0;
  // Hosts beyond the capacity are left out of both the array and the count.
  for (uint32 host : fake->interface_hosts)
    if (count < capacity)
      hosts[count++] = host;
  return count;
}

const sslp_socket_calls fake_calls = {fake_open,  fake_close,   fake_local_port,     fake_set_broadcast,
                                      fake_send, fake_receive, fake_broadcast_hosts};

uint32 fake_ticks() { return fake_now; }

// Text and address are copied as they stand during the call; the pointer is kept too, so a test
// can tell whether two calls were about the same instance.
void hear(char kind, const SSLP_ServiceInstance* instance)
{
  logNote("test callback: %c", kind);
  heard_calls.push_back({kind, sslp_text(instance->sslpsi_type), sslp_text(instance->sslpsi_name),
                         instance->sslpsi_address.host, SDL_SwapBE16(instance->sslpsi_address.port), instance});
}
void on_found(const SSLP_ServiceInstance* instance) { hear('f', instance); }
void on_lost(const SSLP_ServiceInstance* instance) { hear('l', instance); }
void on_renamed(const SSLP_ServiceInstance* instance) { hear('r', instance); }

void put32(byte_list& bytes, uint32 value)
{
  for (int shift = 24; shift >= 0; shift -= 8)
    bytes.push_back(uint8(value >> shift));
}

// Fills exactly 32 bytes: null gives all zeros, and a text of 32 or more characters leaves no
// closing zero.
void put_text(byte_list& bytes, const char* text)
{
  const size_t length = text ? strnlen(text, 32) : 0;
  for (size_t i = 0; i < 32; ++i)
    bytes.push_back(i < length ? uint8(text[i]) : 0);
}

} // namespace

uint32 sslp_host(const char* dotted) { return inet_addr(dotted); }

byte_list sslp_packet_bytes(uint32 message, uint16 port, const char* type, const char* name)
{
  // The packet comes to 80 bytes: these 8, the message in 4, the port in 2, two zeros and two
  // texts of 32. Port 4226 is written as 0x10, 0x82.
  byte_list bytes = {'s', 's', 'l', 'p', 0, 0, 0, 1};
  put32(bytes, message);
  bytes.push_back(uint8(port >> 8));
  bytes.push_back(uint8(port));
  bytes.push_back(0);
  bytes.push_back(0);
  put_text(bytes, type);
  put_text(bytes, name);
  return bytes;
}

std::string sslp_text(const char* field, size_t length) { return std::string(field, strnlen(field, length)); }

void ServiceLocationTest::SetUp()
{
  fake = &sockets;
  heard_calls.clear();
  fake_now = 100000;
  set_log_threshold(logDomain, logDumpLevel + 1);
  sslp_set_socket_calls(&fake_calls);
  sslp_set_clock(fake_ticks);
  sslp_set_ports(0, 0);
  const uint32 table[] = {sslp_host("10.0.0.255"), sslp_host("192.168.1.255")};
  sslp_set_broadcast_table(table, 2);
  sslp_reset_periodic_send_time();
}

void ServiceLocationTest::TearDown()
{
  // Each behavior is stopped only if still on, and before the socket count is checked, so a test
  // may end without stopping them itself.
  if (sslp_behaviors_desired() & 0x01)
    SSLP_Stop_Locating_Service_Instances(kGameType);
  if (sslp_behaviors_desired() & 0x02)
    SSLP_Disallow_Service_Discovery(nullptr);
  EXPECT_EQ(sockets.open_sockets, 0);
  sslp_set_socket_calls(nullptr);
  sslp_set_clock(nullptr);
  sslp_set_ports(0, 0);
  sslp_set_broadcast_table(nullptr, -1);
  sslp_reset_periodic_send_time();
  fake = nullptr;
}

void ServiceLocationTest::set_now(uint32 ms) { fake_now = ms; }
uint32 ServiceLocationTest::now() const { return fake_now; }

void ServiceLocationTest::arrive(const byte_list& bytes, const char* host, uint16 port)
{
  IPaddress source;
  source.host = sslp_host(host);
  source.port = SDL_SwapBE16(port);
  sockets.incoming.push_back({bytes, source});
}

// A null type means kGameType. The port goes inside the packet, while the datagram's source port
// stays at arrive's default.
void ServiceLocationTest::arrive_have(const char* name, uint16 port, const char* host, const char* type,
                                      uint32 message)
{
  arrive(sslp_packet_bytes(message, port, type ? type : kGameType, name), host);
}

void ServiceLocationTest::locate() { SSLP_Locate_Service_Instances(kGameType, on_found, on_lost, on_renamed); }

void ServiceLocationTest::allow(const char* name, uint16 port)
{
  SSLP_ServiceInstance instance;
  // Also leaves the host at zero, which nothing below sets.
  std::memset(&instance, 0, sizeof instance);
  std::strncpy(instance.sslpsi_type, kGameType, sizeof instance.sslpsi_type);
  std::strncpy(instance.sslpsi_name, name, sizeof instance.sslpsi_name);
  instance.sslpsi_address.port = SDL_SwapBE16(port);
  SSLP_Allow_Service_Discovery(&instance);
}

std::vector<sslp_heard>& ServiceLocationTest::heard() { return heard_calls; }

bool ServiceLocationTest::logged(const std::string& text) const { return log.body().find(text) != std::string::npos; }
