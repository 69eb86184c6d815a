// Fuzz target: datagrams fed to service location while it both locates and
// answers, over a network of the target's own (nothing reaches a real
// socket).  The input is a list of records, each a selector byte (bits 0-1:
// one of four sender hosts; bits 2-3: one of four sender ports; bits 4-7:
// how many 1024 ms the clock moves on before the pump), a length byte and
// that many bytes (cut at the input's end).  Every record is one datagram
// and one pump.
//
// What must hold: nothing is read or written outside a datagram or the
// module's own records (the sanitizers); the callbacks see only instances of
// the located type, a found one until it is lost, at most one per host and
// port, never more than the found list's cap; one pump takes at most its cap
// of datagrams; every datagram sent is 80 bytes of the module's own FIND,
// HAVE or LOST, and a HAVE goes only to a broadcast address or to the sender
// of a FIND; stopping leaves nothing behind.
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "Logging.h"
#include "SSLP_limited.h"
#include "fuzz_support.h"

namespace {

const char kType[] = "Corvane Veilpass V1";
const uint32 kBroadcastHost = 0xFF00000Au; // 10.0.0.255 in network byte order
const uint16 kOwnPort = 4226;

struct datagram {
  std::vector<uint8> bytes;
  IPaddress address;
};

std::deque<datagram> incoming;
std::vector<datagram> sent;
int receives_this_pump = 0;
uint32 now = 0;
char socket_token;

SSLPsocket fake_open(uint16) { return reinterpret_cast<SSLPsocket>(&socket_token); }
void fake_close(SSLPsocket) {}
uint16 fake_port(SSLPsocket) { return 0; }
bool fake_broadcast(SSLPsocket, bool) { return true; }

int fake_send(SSLPsocket, UDPpacket* packet)
{
  if (packet->len < 0 || packet->len > packet->maxlen)
    fuzz::fail("a send of %d bytes from a packet of %d", packet->len, packet->maxlen);
  sent.push_back({std::vector<uint8>(packet->data, packet->data + packet->len), packet->address});
  return 1;
}

int fake_receive(SSLPsocket, UDPpacket* packet)
{
  if (incoming.empty())
    return -1;
  ++receives_this_pump;
  const datagram next = incoming.front();
  incoming.pop_front();
  const int kept = int(next.bytes.size()) < packet->maxlen ? int(next.bytes.size()) : packet->maxlen;
  if (kept > 0)
    std::memcpy(packet->data, next.bytes.data(), size_t(kept));
  packet->len = kept;
  packet->address = next.address;
  return int(next.bytes.size());
}

int fake_hosts(uint32* hosts, int capacity)
{
  if (capacity < 1)
    return 0;
  hosts[0] = kBroadcastHost;
  return 1;
}

const sslp_socket_calls calls = {fake_open, fake_close, fake_port, fake_broadcast, fake_send, fake_receive, fake_hosts};

uint32 ticks() { return now; }

// What the callbacks have said is found, by host and port.
std::map<std::pair<uint32, uint16>, const SSLP_ServiceInstance*> found;

std::pair<uint32, uint16> key_of(const SSLP_ServiceInstance* instance)
{
  return {instance->sslpsi_address.host, instance->sslpsi_address.port};
}

void check_type(const SSLP_ServiceInstance* instance)
{
  char type[SSLP_MAX_TYPE_LENGTH];
  std::memset(type, 0, sizeof type);
  std::strncpy(type, kType, sizeof type);
  if (std::strncmp(instance->sslpsi_type, type, sizeof type) != 0)
    fuzz::fail("a callback told of an instance of another type");
}

void on_found(const SSLP_ServiceInstance* instance)
{
  check_type(instance);
  if (!found.emplace(key_of(instance), instance).second)
    fuzz::fail("an instance found twice");
  if (found.size() > size_t(SSLP_MAX_FOUND_INSTANCES))
    fuzz::fail("%zu instances found", found.size());
}

void on_renamed(const SSLP_ServiceInstance* instance)
{
  check_type(instance);
  const auto known = found.find(key_of(instance));
  if (known == found.end() || known->second != instance)
    fuzz::fail("a name changed of an instance not found");
}

void on_lost(const SSLP_ServiceInstance* instance)
{
  check_type(instance);
  const auto known = found.find(key_of(instance));
  if (known == found.end() || known->second != instance)
    fuzz::fail("an instance lost that was not found");
  found.erase(known);
}

const uint32 kHosts[4] = {0x0700000Au, 0x0800000Au, 0x0100007Fu, 0x00000000u};
const uint16 kPorts[4] = {0x0000u, 0x4040u, 0x073Cu, 0xFFFFu};

// The sends since the last look: the module's own packets only.
void check_sent(const std::vector<IPaddress>& finders)
{
  for (const datagram& d : sent) {
    if (d.bytes.size() != size_t(SIZEOF_SSLP_Packet))
      fuzz::fail("a datagram of %zu bytes sent", d.bytes.size());
    SSLP_Packet packet;
    sslp_unpack_packet(d.bytes.data(), packet);
    if (packet.sslpp_magic != SSLP_MAGIC || packet.sslpp_version != SSLP_VERSION || packet.sslpp_reserved != 0 ||
        std::strncmp(packet.sslpp_service_type, kType, SSLP_MAX_TYPE_LENGTH) != 0)
      fuzz::fail("a packet sent that is not the module's own");
    const bool broadcast = d.address.host == kBroadcastHost && d.address.port == SDL_SwapBE16(SSLP_PORT);
    if (packet.sslpp_message == SSLPP_MESSAGE_FIND) {
      if (!broadcast || packet.sslpp_service_port != 0)
        fuzz::fail("a FIND sent elsewhere than the broadcast address");
    } else if (packet.sslpp_message == SSLPP_MESSAGE_HAVE) {
      bool to_finder = false;
      for (const IPaddress& finder : finders)
        to_finder = to_finder || (finder.host == d.address.host && finder.port == d.address.port);
      if (packet.sslpp_service_port != kOwnPort || std::strncmp(packet.sslpp_service_name, "Virive", 32) != 0 ||
          !(broadcast || to_finder))
        fuzz::fail("a HAVE sent that is not the module's own answer");
    } else {
      fuzz::fail("a packet %08x sent while answering", unsigned(packet.sslpp_message));
    }
  }
  sent.clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static bool prepared = false;
  if (!prepared) {
    fuzz::prepare_process();
    // Every log line is formatted, so that its bounds are tried too.
    set_log_threshold(logDomain, logDumpLevel + 1);
    sslp_set_socket_calls(&calls);
    sslp_set_clock(ticks);
    prepared = true;
  }
  incoming.clear();
  sent.clear();
  found.clear();
  now = 50000;
  sslp_set_broadcast_table(nullptr, -1);
  sslp_reset_periodic_send_time();

  SSLP_Locate_Service_Instances(kType, on_found, on_lost, on_renamed);
  SSLP_ServiceInstance instance;
  std::memset(&instance, 0, sizeof instance);
  std::strncpy(instance.sslpsi_type, kType, sizeof instance.sslpsi_type);
  std::strncpy(instance.sslpsi_name, "Virive", sizeof instance.sslpsi_name);
  instance.sslpsi_address.port = SDL_SwapBE16(kOwnPort);
  SSLP_Allow_Service_Discovery(&instance);
  if (sslp_behaviors_desired() != 0x03)
    fuzz::fail("the module is not locating and answering");
  check_sent({});

  std::vector<IPaddress> finders;
  size_t at = 0;
  while (at + 2 <= size) {
    const uint8 selector = data[at];
    size_t length = data[at + 1];
    at += 2;
    if (length > size - at)
      length = size - at;
    datagram d;
    d.bytes.assign(data + at, data + at + length);
    d.address.host = kHosts[selector & 3];
    d.address.port = kPorts[(selector >> 2) & 3];
    at += length;
    if (length >= 12 && std::memcmp(d.bytes.data() + 8, "find", 4) == 0)
      finders.push_back(d.address);
    incoming.push_back(d);
    now += uint32(selector >> 4) * 1024u;
    receives_this_pump = 0;
    sslp_pump_activity();
    if (receives_this_pump > SSLP_MAX_PACKETS_PER_PUMP)
      fuzz::fail("one pump took %d datagrams", receives_this_pump);
    if (size_t(sslp_found_instance_count()) != found.size())
      fuzz::fail("the found list holds %d instances, the callbacks told of %zu", sslp_found_instance_count(),
                 found.size());
    check_sent(finders);
  }

  SSLP_Stop_Locating_Service_Instances(kType);
  SSLP_Disallow_Service_Discovery(&instance);
  if (sslp_behaviors_desired() != 0 || sslp_found_instance_count() != 0)
    fuzz::fail("stopping left the module active");
  // The withdrawal: one LOST to the broadcast address.
  if (sent.size() != 1 || sent[0].bytes.size() != size_t(SIZEOF_SSLP_Packet) ||
      std::memcmp(sent[0].bytes.data() + 8, "lost", 4) != 0)
    fuzz::fail("disallowing sent %zu datagrams, not one LOST", sent.size());
  return 0;
}
