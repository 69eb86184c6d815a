/*
 * Finds services of one named type on the local network and announces one of the program's own,
 * with small fixed-size datagrams over a single UDP socket. The bits of sBehaviorsDesired tie it
 * together: starting the first behaviour opens the socket and receiving packet, ending the last
 * one frees them, and each bit is set only once its packet is ready. Starting and stopping prepare
 * or withdraw packets, while sslp_pump_activity does the repeated sending, the receiving and the
 * ageing of found instances, so the program has to call it regularly. Received datagrams pass from
 * there through handle_received_packet to one handler per message. The user's callbacks run inside
 * the pump and may stop behaviours, so code that follows a callback must not rely on the list, the
 * packets or the socket still being there.
 */
#include "SSLP_limited.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <SDL/SDL.h>

#include "Logging.h"
#include "csalerts.h"
#include "stored_record.h"

// The preconditions, checked in every build.  A null check prints its
// pointer's null as "__null" whichever null the compiler has.
#define sslp_assert(expression) system_assert(expression)
#define sslp_assert_not_null(pointer) system_assert_as((pointer) != nullptr, #pointer " != __null")

namespace {

constexpr stored_field SSLP_Packet_fields[] = {
    STORED_INTEGER(SSLP_Packet, sslpp_magic),        STORED_INTEGER(SSLP_Packet, sslpp_version),
    STORED_INTEGER(SSLP_Packet, sslpp_message),      STORED_INTEGER(SSLP_Packet, sslpp_service_port),
    STORED_INTEGER(SSLP_Packet, sslpp_reserved),     STORED_CHARACTERS(SSLP_Packet, sslpp_service_type),
    STORED_CHARACTERS(SSLP_Packet, sslpp_service_name),
};
STORED_LAYOUT(SSLP_Packet);

// A received datagram one byte longer than a packet still shows as longer.
const int kReceivingPacketSize = SIZEOF_SSLP_Packet + 1;
const int kMaxBroadcastAddresses = 8;
const uint32 kPeriodicSendInterval = 4999; // a send once more than this has passed
const uint32 kStaleInstanceAge = 20000;    // dropped once heard longer ago than this

// A node of the found list; it owns mInstance. The callbacks are given that same pointer, which
// stays valid until the instance is lost or locating stops.
struct SSLPint_FoundInstance {
  SSLP_ServiceInstance* mInstance;
  uint32 mLastHeard;
  SSLPint_FoundInstance* mNext;
};

uint32 system_ticks() { return SDL_GetTicks(); }

// The surroundings.
uint32 (*sTicks)() = system_ticks;
// Replaced only while no behaviour is active, because a socket has to be closed by the same set of
// calls that opened it.
const sslp_socket_calls* sSockets = &sslp_system_sockets();
// Both ports are kept in host order and swapped where they reach a socket or an address.
uint16 sBoundPort = SSLP_PORT;
uint16 sDestinationPort = SSLP_PORT;

SSLPsocket sSocketDescriptor = nullptr;
UDPpacket* sReceivingPacket = nullptr;
UDPpacket* sLocatePacket = nullptr;
// Kept beside its packed form because handle_have and handle_lost compare the type of incoming
// messages with it.
SSLP_Packet sLocateRecord;
UDPpacket* sResponsePacket = nullptr;
SSLP_Packet sResponseRecord;
UDPpacket* sHintPacket = nullptr;
// Zero means no socket is open. 0x04 is never set without 0x02: hinting first allows discovery,
// and disallowing discovery clears both.
int sBehaviorsDesired = 0x00; // 0x01 locating, 0x02 answering FIND requests, 0x04 hinting

SSLP_Service_Instance_Status_Changed_Callback sFoundCallback = nullptr;
SSLP_Service_Instance_Status_Changed_Callback sLostCallback = nullptr;
SSLP_Service_Instance_Status_Changed_Callback sNameChangedCallback = nullptr;

SSLPint_FoundInstance* sFoundInstances = nullptr; // newest first
int sFoundInstanceCount = 0;
// Shared by the FIND broadcast and the hint, and left alone when a behaviour starts, so a new one
// may wait up to about five seconds for its first periodic send.
uint32 sTimeLastPeriodicSend = 0;

uint32 sBroadcastAddresses[kMaxBroadcastAddresses];
int sBroadcastAddressCount = 0;
bool sBroadcastTableFilled = false;

// The comparison ends at the first terminator, so whatever follows it in a field is ignored, and a
// text that fills the field needs no terminator.
bool same_text(const char* a, const char* b, int length) { return std::strncmp(a, b, size_t(length)) == 0; }

// Copies with zero padding, at most length characters.
void copy_text(char* to, const char* from, int length)
{
  // The whole field is sent later, so the bytes behind a short text must be zero. A text of length
  // characters or more is cut and left without a terminator.
  std::memset(to, 0, size_t(length));
  std::memcpy(to, from, strnlen(from, size_t(length)));
}

// Takes the port in host order. The type and name are copied at full field length, so a given
// pointer must have that many readable bytes; a shorter string has to go through copy_text first.
// Null leaves the field zero.
SSLP_Packet make_record(uint32 message, uint16 port, const char* type, const char* name)
{
  SSLP_Packet record;
  std::memset(&record, 0, sizeof record);
  record.sslpp_magic = SSLP_MAGIC;
  record.sslpp_version = SSLP_VERSION;
  record.sslpp_message = message;
  record.sslpp_service_port = port;
  record.sslpp_reserved = 0;
  if (type)
    std::memcpy(record.sslpp_service_type, type, SSLP_MAX_TYPE_LENGTH);
  if (name)
    std::memcpy(record.sslpp_service_name, name, SSLP_MAX_NAME_LENGTH);
  return record;
}

void put_record(UDPpacket* packet, const SSLP_Packet& record)
{
  sslp_pack_packet(record, packet->data);
  packet->len = SIZEOF_SSLP_Packet;
}

// The HAVE of an instance, destined for the service's port.
void fill_response(UDPpacket* packet, SSLP_Packet& record, const SSLP_ServiceInstance* instance)
{
  // An instance holds its port in network order, a record in host order. On a little-endian
  // machine port 5000 (0x1388) reads as 0x8813 in the instance and is swapped back to 5000 here;
  // instance_of does the reverse.
  record = make_record(SSLPP_MESSAGE_HAVE, SDL_SwapBE16(instance->sslpsi_address.port), instance->sslpsi_type,
                       instance->sslpsi_name);
  put_record(packet, record);
  // Only a placeholder: broadcasting puts in each broadcast host in turn, an answer takes the
  // asker's address, and a hint takes the address it was given.
  packet->address.host = 0;
  packet->address.port = SDL_SwapBE16(sDestinationPort);
}

// The entry must already be out of the list, since nothing here repairs the links.
void free_found_instance(SSLPint_FoundInstance* entry)
{
  delete entry->mInstance;
  delete entry;
  --sFoundInstanceCount;
}

// Drops the entries without calling the lost callback.
void flush_found_instances()
{
  logContext("flushing out all found SSLP service instances");
  while (sFoundInstances) {
    SSLPint_FoundInstance* entry = sFoundInstances;
    sFoundInstances = entry->mNext;
    free_found_instance(entry);
  }
}

// Host and port alone identify an instance, so one that changes its name is still the same entry.
// *previous is written only when an entry is found, and is null when that entry is the head.
SSLPint_FoundInstance* find_instance(const IPaddress& address, SSLPint_FoundInstance** previous)
{
  SSLPint_FoundInstance* before = nullptr;
  for (SSLPint_FoundInstance* entry = sFoundInstances; entry; entry = entry->mNext) {
    if (entry->mInstance->sslpsi_address.host == address.host &&
        entry->mInstance->sslpsi_address.port == address.port) {
      if (previous)
        *previous = before;
      return entry;
    }
    before = entry;
  }
  return nullptr;
}

void unlink_instance(SSLPint_FoundInstance* entry, SSLPint_FoundInstance* previous)
{
  if (previous)
    previous->mNext = entry->mNext;
  else
    sFoundInstances = entry->mNext;
}

// Hands the unlinked entry to the lost callback, then frees it.
void lose_instance(SSLPint_FoundInstance* entry)
{
  // The entry is already unlinked here, so a callback that stops locating flushes the rest of the
  // list without freeing this entry, and the line below frees it exactly once.
  if (sLostCallback && (sBehaviorsDesired & 0x01))
    sLostCallback(entry->mInstance);
  free_found_instance(entry);
}

void sslp_remove_stale_instances(uint32 now)
{
  logContext("removing stale SSLP service instances");
  // From the head again after each loss: the callback may stop locating,
  // which empties the list.
  for (;;) {
    SSLPint_FoundInstance* previous = nullptr;
    SSLPint_FoundInstance* entry = sFoundInstances;
    // The unsigned difference stays right when the clock wraps: heard at 0xFFFFFF00 and now
    // 0x00000100 gives an age of 512 ms. An age of 20000 stays, 20001 goes.
    while (entry && uint32(now - entry->mLastHeard) <= kStaleInstanceAge) {
      previous = entry;
      entry = entry->mNext;
    }
    if (!entry)
      return;
    unlink_instance(entry, previous);
    lose_instance(entry);
  }
}

// The instance a HAVE or LOST describes: its type and name, the sender's
// host and the port it names.
SSLP_ServiceInstance instance_of(const SSLP_Packet& record, const IPaddress& source)
{
  SSLP_ServiceInstance instance;
  std::memcpy(instance.sslpsi_type, record.sslpp_service_type, SSLP_MAX_TYPE_LENGTH);
  std::memcpy(instance.sslpsi_name, record.sslpp_service_name, SSLP_MAX_NAME_LENGTH);
  instance.sslpsi_address.host = source.host;
  // Back to network order, so that find_instance can compare it directly with the stored
  // addresses.
  instance.sslpsi_address.port = SDL_SwapBE16(record.sslpp_service_port);
  return instance;
}

void handle_find(const SSLP_Packet& record, const IPaddress& source)
{
  logContext("dealing with an SSLP FIND request");
  if (!(sBehaviorsDesired & 0x02)) {
    logTrace("we are not responding to FIND requests");
    return;
  }
  if (!same_text(record.sslpp_service_type, sResponseRecord.sslpp_service_type, SSLP_MAX_TYPE_LENGTH)) {
    logDebug("type mismatch (%.32s != %.32s)", record.sslpp_service_type, sResponseRecord.sslpp_service_type);
    return;
  }
  // The prepared answer goes straight to the asker's host and port, not to everyone. The packet
  // keeps that address afterwards, which is why SSLP_Disallow_Service_Discovery sets the port
  // again.
  sResponsePacket->address = source;
  sSockets->send(sSocketDescriptor, sResponsePacket);
  logTrace("tried to send response");
}

void handle_have(const SSLP_Packet& record, const IPaddress& source, uint32 now)
{
  logContext("processing an SSLP HAVE message");
  if (!(sBehaviorsDesired & 0x01)) {
    logTrace("we are not currently locating instances");
    return;
  }
  if (!same_text(record.sslpp_service_type, sLocateRecord.sslpp_service_type, SSLP_MAX_TYPE_LENGTH)) {
    logDebug("wrong service type (%.32s != %.32s)", record.sslpp_service_type, sLocateRecord.sslpp_service_type);
    return;
  }
  const SSLP_ServiceInstance instance = instance_of(record, source);
  logTrace("Found an instance!  %.32s, %.32s, %x:%d", instance.sslpsi_type, instance.sslpsi_name,
           unsigned(SDL_SwapBE32(instance.sslpsi_address.host)), int(SDL_SwapBE16(instance.sslpsi_address.port)));
  // A repeated HAVE only renews the time, which is what keeps an instance from going stale. This
  // comes before the limit below, so known instances are still renewed when the list is full.
  if (SSLPint_FoundInstance* known = find_instance(instance.sslpsi_address, nullptr)) {
    known->mLastHeard = now;
    if (!same_text(known->mInstance->sslpsi_name, instance.sslpsi_name, SSLP_MAX_NAME_LENGTH)) {
      // Changed in place, so the pointer given to the found callback shows the new name. The entry
      // is not touched after the callback, which may have freed it by stopping locating.
      std::memcpy(known->mInstance->sslpsi_name, instance.sslpsi_name, SSLP_MAX_NAME_LENGTH);
      if (sNameChangedCallback)
        sNameChangedCallback(known->mInstance);
    }
    logTrace("service already known");
    return;
  }
  if (sFoundInstanceCount >= SSLP_MAX_FOUND_INSTANCES) {
    logDebug("too many SSLP service instances found (%d); dropping %.32s at %x:%d", sFoundInstanceCount,
             instance.sslpsi_name, unsigned(SDL_SwapBE32(instance.sslpsi_address.host)),
             int(SDL_SwapBE16(instance.sslpsi_address.port)));
    return;
  }
  SSLP_ServiceInstance* copy = new (std::nothrow) SSLP_ServiceInstance(instance);
  // If only the second allocation fails, the copy is deleted below and the list is unchanged; the
  // next HAVE from that instance tries again.
  SSLPint_FoundInstance* entry = copy ? new (std::nothrow) SSLPint_FoundInstance{copy, now, sFoundInstances} : nullptr;
  if (!entry) {
    delete copy;
    logDebug("no memory for a found SSLP service instance");
    return;
  }
  // Linked and counted before the callback, so that a callback which stops locating frees this
  // entry along with the others.
  sFoundInstances = entry;
  ++sFoundInstanceCount;
  if (sFoundCallback)
    sFoundCallback(copy);
  else
    logDebug("no 'found instance' callback registered");
}

void handle_lost(const SSLP_Packet& record, const IPaddress& source)
{
  logContext("processing an SSLP LOST message");
  if (!(sBehaviorsDesired & 0x01) ||
      !same_text(record.sslpp_service_type, sLocateRecord.sslpp_service_type, SSLP_MAX_TYPE_LENGTH))
    return;
  const SSLP_ServiceInstance instance = instance_of(record, source);
  logTrace("Lost an instance...  %.32s, %.32s, %x:%d\n", instance.sslpsi_type, instance.sslpsi_name,
           unsigned(SDL_SwapBE32(instance.sslpsi_address.host)), int(SDL_SwapBE16(instance.sslpsi_address.port)));
  SSLPint_FoundInstance* previous = nullptr;
  // The host compared is the sender's own, so a LOST only removes an instance on the host it came
  // from. The name plays no part in the match.
  if (SSLPint_FoundInstance* entry = find_instance(instance.sslpsi_address, &previous)) {
    unlink_instance(entry, previous);
    lose_instance(entry);
  }
}

// The datagram in sReceivingPacket, size bytes long (more than it holds
// when it was cut).
void handle_received_packet(int size, uint32 now)
{
  logContext("processing a received SSLP packet");
  // A receive result of zero also ends here and is dropped as a wrong length.
  if (size != SIZEOF_SSLP_Packet || sReceivingPacket->len != SIZEOF_SSLP_Packet) {
    logDebug("packet has wrong len (%d)", size);
    return;
  }
  SSLP_Packet record;
  sslp_unpack_packet(sReceivingPacket->data, record);
  if (record.sslpp_magic != SSLP_MAGIC) {
    logDebug("wrong magic (%x)", unsigned(record.sslpp_magic));
    return;
  }
  if (record.sslpp_version != SSLP_VERSION) {
    logDebug("packet has wrong version (%d)", int(record.sslpp_version));
    return;
  }
  const IPaddress source = sReceivingPacket->address;
  switch (record.sslpp_message) {
    case SSLPP_MESSAGE_FIND:
      handle_find(record, source);
      break;
    case SSLPP_MESSAGE_HAVE:
      handle_have(record, source, now);
      break;
    case SSLPP_MESSAGE_LOST:
      handle_lost(record, source);
      break;
    default:
      logDebug("unknown SSLP message type (%x)", unsigned(record.sslpp_message));
      break;
  }
}

} // namespace

void sslp_pack_packet(const SSLP_Packet& packet, uint8* data) { pack_records(SSLP_Packet_layout, data, &packet, 1); }

void sslp_unpack_packet(const uint8* data, SSLP_Packet& packet)
{
  unpack_records(SSLP_Packet_layout, data, &packet, 1);
}

bool SSLPint_Enter()
{
  logContext("setting up SSLP");
  // The usual port is tried first, then whichever one the system gives. Locating works from such a
  // port too, because handle_find answers to the address and port a FIND came from.
  sSocketDescriptor = sSockets->open(SDL_SwapBE16(sBoundPort));
  if (!sSocketDescriptor)
    sSocketDescriptor = sSockets->open(0);
  if (!sSocketDescriptor)
    return false;
  // Also fills the broadcast table the first time. The result is not checked: setup goes on
  // without broadcasting.
  enable_broadcast_on_socket(sSocketDescriptor);
  sReceivingPacket = SDLNet_AllocPacket(kReceivingPacketSize);
  if (!sReceivingPacket) {
    sSockets->close(sSocketDescriptor);
    sSocketDescriptor = nullptr;
    return false;
  }
  // Callers set their bit only after this function has succeeded.
  sslp_assert(sBehaviorsDesired == 0x00);
  return true;
}

void SSLPint_Exit()
{
  logContext("shutting down SSLP");
  sslp_assert(sBehaviorsDesired == 0x00);
  sSockets->close(sSocketDescriptor);
  sSocketDescriptor = nullptr;
  SDLNet_FreePacket(sReceivingPacket);
  sReceivingPacket = nullptr;
}

void SSLP_Locate_Service_Instances(const char* inServiceType,
                                   SSLP_Service_Instance_Status_Changed_Callback inFoundCallback,
                                   SSLP_Service_Instance_Status_Changed_Callback inLostCallback,
                                   SSLP_Service_Instance_Status_Changed_Callback inNameChangedCallback)
{
  logContext("starting to locate SSLP service instances");
  sslp_assert(inServiceType);
  sslp_assert(!(sBehaviorsDesired & 0x01));
  // Only the first behaviour opens the socket; later ones share it. On failure the bit stays clear
  // and none of the callbacks is kept.
  if (sBehaviorsDesired == 0x00 && !SSLPint_Enter())
    return;
  sLocatePacket = SDLNet_AllocPacket(SIZEOF_SSLP_Packet);
  if (!sLocatePacket) {
    logDebug("no memory for the SSLP FIND packet");
    // No behaviour set means this very call opened the socket, so it closes it again; otherwise
    // another behaviour is still using it.
    if (sBehaviorsDesired == 0x00)
      SSLPint_Exit();
    return;
  }
  sFoundCallback = inFoundCallback;
  sLostCallback = inLostCallback;
  sNameChangedCallback = inNameChangedCallback;
  char type[SSLP_MAX_TYPE_LENGTH];
  copy_text(type, inServiceType, SSLP_MAX_TYPE_LENGTH);
  sLocateRecord = make_record(SSLPP_MESSAGE_FIND, 0, type, nullptr);
  put_record(sLocatePacket, sLocateRecord);
  sLocatePacket->address.host = 0;
  sLocatePacket->address.port = SDL_SwapBE16(sDestinationPort);
  // Nothing is sent here; the first FIND goes out from the pump.
  sBehaviorsDesired |= 0x01;
}

// Valid only after a successful start of locating, as the assertion requires.
void SSLP_Stop_Locating_Service_Instances(const char* /*inServiceType*/)
{
  logContext("ceasing attempts to locate SSLP service instances");
  sslp_assert(sBehaviorsDesired & 0x01);
  // Cleared before the flush and the shutdown: SSLPint_Exit asserts that no behaviour is left.
  sBehaviorsDesired &= ~0x01;
  SDLNet_FreePacket(sLocatePacket);
  sLocatePacket = nullptr;
  sFoundCallback = sLostCallback = sNameChangedCallback = nullptr;
  flush_found_instances();
  if (sBehaviorsDesired == 0x00)
    SSLPint_Exit();
}

void SSLP_Allow_Service_Discovery(const SSLP_ServiceInstance* inServiceInstance)
{
  logContext("starting to allow SSLP service discovery");
  sslp_assert_not_null(inServiceInstance);
  sslp_assert(!(sBehaviorsDesired & (0x02 | 0x04)));
  if (sBehaviorsDesired == 0x00 && !SSLPint_Enter())
    return;
  sResponsePacket = SDLNet_AllocPacket(SIZEOF_SSLP_Packet);
  sslp_assert_not_null(sResponsePacket);
  // The instance's contents are copied into the record, so the caller's object is not needed
  // afterwards.
  fill_response(sResponsePacket, sResponseRecord, inServiceInstance);
  // Announced once straight away, so locators need not wait for their next FIND; after this the
  // packet is sent only in answer to one.
  broadcast_packet_on_socket(sSocketDescriptor, sResponsePacket);
  sBehaviorsDesired |= 0x02;
}

void SSLP_Disallow_Service_Discovery(const SSLP_ServiceInstance* /*inServiceInstance*/)
{
  logContext("disallowing SSLP service discovery");
  sslp_assert(sBehaviorsDesired & 0x02);
  if (sBehaviorsDesired & 0x04) {
    SSLP_Packet lost;
    // No record of the hint is kept, so it is recovered from its packet and sent back to the same
    // address as a LOST with the same port, type and name.
    sslp_unpack_packet(sHintPacket->data, lost);
    lost.sslpp_message = SSLPP_MESSAGE_LOST;
    put_record(sHintPacket, lost);
    sSockets->send(sSocketDescriptor, sHintPacket);
    SDLNet_FreePacket(sHintPacket);
    sHintPacket = nullptr;
    sBehaviorsDesired &= ~0x04;
  }
  sBehaviorsDesired &= ~0x02;
  sResponseRecord.sslpp_message = SSLPP_MESSAGE_LOST;
  put_record(sResponsePacket, sResponseRecord);
  // Answering a FIND may have left an asker's port in the packet. The host needs no such reset,
  // since broadcasting replaces it.
  sResponsePacket->address.port = SDL_SwapBE16(sDestinationPort);
  broadcast_packet_on_socket(sSocketDescriptor, sResponsePacket);
  SDLNet_FreePacket(sResponsePacket);
  sResponsePacket = nullptr;
  if (sBehaviorsDesired == 0x00)
    SSLPint_Exit();
}

// Only one address is hinted at a time: calling again refills the same packet with the new
// instance and address. inAddress must not be null.
void SSLP_Hint_Service_Discovery(const SSLP_ServiceInstance* inServiceInstance, const IPaddress* inAddress)
{
  logContext("starting to hint SSLP service discovery");
  if (!(sBehaviorsDesired & 0x02))
    SSLP_Allow_Service_Discovery(inServiceInstance);
  // Without a socket there is nothing to hint through.
  if (!(sBehaviorsDesired & 0x02))
    return;
  if (!(sBehaviorsDesired & 0x04)) {
    sHintPacket = SDLNet_AllocPacket(SIZEOF_SSLP_Packet);
    sslp_assert_not_null(sHintPacket);
  }
  SSLP_Packet record;
  fill_response(sHintPacket, record, inServiceInstance);
  sHintPacket->address.host = inAddress->host;
  // A given port is already in network order and is used as it is; zero selects the usual
  // destination port.
  sHintPacket->address.port = inAddress->port != 0 ? inAddress->port : SDL_SwapBE16(sDestinationPort);
  sBehaviorsDesired |= 0x04;
}

void sslp_pump_activity()
{
  if (sBehaviorsDesired == 0x00)
    return;
  logContext("pumping SSLP protocol activity");
  // One reading serves the whole pump, both for ageing instances and for stamping those heard in
  // it.
  const uint32 now = sTicks();
  // With the last send at 1000, a pump at 5999 sends nothing and one at 6000 does. The unsigned
  // difference keeps this right across a wrap of the clock.
  if ((sBehaviorsDesired & (0x01 | 0x04)) && uint32(now - sTimeLastPeriodicSend) > kPeriodicSendInterval) {
    if (sBehaviorsDesired & 0x01) {
      broadcast_packet_on_socket(sSocketDescriptor, sLocatePacket);
      // Ageing is checked only with the periodic send, so an instance outlives its limit a little.
      // Last heard at 1000, with sends at 20000 and 25000, it has age 19000 at the first and
      // stays, and 24000 at the second and goes.
      sslp_remove_stale_instances(now);
    }
    // A lost callback may have ended every behaviour.
    if (sBehaviorsDesired & 0x04)
      sSockets->send(sSocketDescriptor, sHintPacket);
    sTimeLastPeriodicSend = now;
  }
  // A callback may end locating and answering, and with them the socket.
  for (int taken = 0; taken < SSLP_MAX_PACKETS_PER_PUMP && (sBehaviorsDesired & (0x01 | 0x02)); ++taken) {
    // A negative size ends the reading. The limit on datagrams per pump keeps steady traffic from
    // holding the caller here.
    const int size = sSockets->receive(sSocketDescriptor, sReceivingPacket);
    if (size < 0)
      break;
    handle_received_packet(size, now);
  }
}

bool enable_broadcast_on_socket(SSLPsocket inSocket)
{
  if (!sBroadcastTableFilled) {
    // The system is asked once and the result is kept for later sockets. A count out of range
    // becomes an empty table, and the flag is set even then, so there is no retry.
    sBroadcastAddressCount = sSockets->broadcast_hosts(sBroadcastAddresses, kMaxBroadcastAddresses);
    if (sBroadcastAddressCount < 0 || sBroadcastAddressCount > kMaxBroadcastAddresses)
      sBroadcastAddressCount = 0;
    sBroadcastTableFilled = true;
  }
  return inSocket && sSockets->set_broadcast(inSocket, true);
}

int broadcast_packet_on_socket(SSLPsocket inSocket, UDPpacket* inPacket)
{
  // The host is put back at the end, so the caller's packet comes out unchanged. The result counts
  // the addresses sent to, and is zero with an empty table.
  const uint32 host = inPacket->address.host;
  int sent = 0;
  for (int i = 0; i < sBroadcastAddressCount; ++i) {
    inPacket->address.host = sBroadcastAddresses[i];
    if (sSockets->send(inSocket, inPacket) == 1)
      ++sent;
  }
  inPacket->address.host = host;
  return sent;
}

bool disable_broadcast_on_socket(SSLPsocket inSocket) { return inSocket && sSockets->set_broadcast(inSocket, false); }

void sslp_set_clock(uint32 (*ticks)()) { sTicks = ticks ? ticks : system_ticks; }

void sslp_set_socket_calls(const sslp_socket_calls* calls)
{
  // An open socket belongs to the present set of calls, so they may be exchanged only while none
  // is open.
  sslp_assert(sBehaviorsDesired == 0x00);
  sSockets = calls ? calls : &sslp_system_sockets();
}

// Ports are in host order, and zero selects SSLP_PORT. Prepared packets already carry the
// destination port, hence the change only while no behaviour is active.
void sslp_set_ports(uint16 bound_port, uint16 destination_port)
{
  sslp_assert(sBehaviorsDesired == 0x00);
  sBoundPort = bound_port ? bound_port : SSLP_PORT;
  sDestinationPort = destination_port ? destination_port : SSLP_PORT;
}

void sslp_set_broadcast_table(const uint32* hosts, int count)
{
  // A negative count empties the table and lets the next enable_broadcast_on_socket ask the system
  // again; zero gives a table that is filled but empty, so broadcasts go nowhere. Hosts past the
  // eighth are ignored.
  sBroadcastTableFilled = count >= 0;
  sBroadcastAddressCount = 0;
  for (int i = 0; i < count && i < kMaxBroadcastAddresses; ++i)
    sBroadcastAddresses[sBroadcastAddressCount++] = hosts[i];
}

// Lets the next pump send at once, provided the clock already reads more than 4999.
void sslp_reset_periodic_send_time() { sTimeLastPeriodicSend = 0; }

uint16 sslp_bound_port() { return sSocketDescriptor ? SDL_SwapBE16(sSockets->local_port(sSocketDescriptor)) : 0; }

int sslp_found_instance_count() { return sFoundInstanceCount; }

int sslp_behaviors_desired() { return sBehaviorsDesired; }
