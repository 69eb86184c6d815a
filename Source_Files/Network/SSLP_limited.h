// Service location: gatherers announce their games on the local network and
// joiners find them, over UDP port 15367 with 80-byte packets.  Main thread
// only; everything, callbacks included, runs inside these calls and
// sslp_pump_activity.
#ifndef CORVANE_SSLP_LIMITED_H
#define CORVANE_SSLP_LIMITED_H

#include <SDL/SDL_net.h>

#include "SSLP_sockets.h"
#include "cstypes.h"

const uint16 SSLP_PORT = 15367;
const int SSLP_MAX_TYPE_LENGTH = 32;
const int SSLP_MAX_NAME_LENGTH = 32;

struct SSLP_ServiceInstance {
  // Zero-padded; not zero-terminated when all 32 are used.
  char sslpsi_type[SSLP_MAX_TYPE_LENGTH];
  char sslpsi_name[SSLP_MAX_NAME_LENGTH];
  IPaddress sslpsi_address; // network byte order
};

typedef void (*SSLP_Service_Instance_Status_Changed_Callback)(const SSLP_ServiceInstance* instance);

// Found and name-changed instances may be kept until they are lost or
// locating stops; a lost one is freed as soon as its callback returns.
void SSLP_Locate_Service_Instances(const char* inServiceType,
                                   SSLP_Service_Instance_Status_Changed_Callback inFoundCallback,
                                   SSLP_Service_Instance_Status_Changed_Callback inLostCallback,
                                   SSLP_Service_Instance_Status_Changed_Callback inNameChangedCallback);
void SSLP_Stop_Locating_Service_Instances(const char* inServiceType);
void SSLP_Allow_Service_Discovery(const SSLP_ServiceInstance* inServiceInstance);
void SSLP_Disallow_Service_Discovery(const SSLP_ServiceInstance* inServiceInstance);
void SSLP_Hint_Service_Discovery(const SSLP_ServiceInstance* inServiceInstance, const IPaddress* inAddress);
void sslp_pump_activity();

bool SSLPint_Enter();
void SSLPint_Exit();

bool enable_broadcast_on_socket(SSLPsocket inSocket);
int broadcast_packet_on_socket(SSLPsocket inSocket, UDPpacket* inPacket);
bool disable_broadcast_on_socket(SSLPsocket inSocket);

// ---- The packet ----
const int SIZEOF_SSLP_Packet = 80;
const uint32 SSLP_MAGIC = 0x73736c70;        // "sslp"
const uint32 SSLP_VERSION = 1;
const uint32 SSLPP_MESSAGE_FIND = 0x66696e64; // "find"
const uint32 SSLPP_MESSAGE_HAVE = 0x68617665; // "have"
const uint32 SSLPP_MESSAGE_LOST = 0x6c6f7374; // "lost"

struct SSLP_Packet {
  uint32 sslpp_magic;
  uint32 sslpp_version;
  uint32 sslpp_message;
  uint16 sslpp_service_port; // host byte order here, big-endian on the wire
  uint16 sslpp_reserved;
  char sslpp_service_type[SSLP_MAX_TYPE_LENGTH];
  char sslpp_service_name[SSLP_MAX_NAME_LENGTH];
};

// Between the record and the 80 bytes at data.
void sslp_pack_packet(const SSLP_Packet& packet, uint8* data);
void sslp_unpack_packet(const uint8* data, SSLP_Packet& packet);

// ---- Limits against a flood of peers ----
// Datagrams taken from the socket in one pump; the rest wait for the next.
const int SSLP_MAX_PACKETS_PER_PUMP = 32;
// Instances kept in the found list; a HAVE from a new one beyond is dropped.
const int SSLP_MAX_FOUND_INSTANCES = 64;

// ---- The module's surroundings, replaceable for tests ----
// The clock in ms; null puts SDL_GetTicks back.
void sslp_set_clock(uint32 (*ticks)());
// The socket calls; null puts the system's back.  Only while inactive.
void sslp_set_socket_calls(const sslp_socket_calls* calls);
// The port the module binds and the port its broadcasts and hints without a
// port go to (host byte order); 0 puts SSLP_PORT back.  Only while inactive.
void sslp_set_ports(uint16 bound_port, uint16 destination_port);
// Fills the broadcast table as the interfaces would (at most 8 kept);
// count -1 empties it so that the next setup lists the interfaces again.
void sslp_set_broadcast_table(const uint32* hosts, int count);
// The time of the last periodic send back to 0, as at program start.
void sslp_reset_periodic_send_time();
// The port of the module's socket (host byte order), 0 while inactive.
uint16 sslp_bound_port();
// How many instances the found list holds.
int sslp_found_instance_count();
// The behaviours in force: 0x01 locating, 0x02 answering, 0x04 hinting.
int sslp_behaviors_desired();

#endif
