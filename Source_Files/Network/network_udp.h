// The game's one UDP socket: its receive thread hands every datagram to the
// game protocol's packet handler, and frames are sent through it.
#ifndef CORVANE_NETWORK_UDP_H
#define CORVANE_NETWORK_UDP_H

#include <SDL/SDL_net.h>

#include "cstypes.h"
#include "network_data_formats.h"

// The protocol type of every game datagram.
const uint8 kPROTOCOL_TYPE = 69;

// A datagram to send, owned by the protocol that allocated it.
struct DDPFrame {
  uint16 data_size; // bytes of data to send, at most ddpMaxData
  uint8 data[ddpMaxData];
  UDPsocket socket; // the socket open when the frame was allocated
};

// The received datagram the packet handler is given: one record, reused for
// every datagram and touched only under the timer-task mutex.
struct DDPPacketBuffer {
  uint8 protocol_type;       // kPROTOCOL_TYPE
  IPaddress source_address;  // the sender's host and port, in network byte order
  int16 datagram_size;       // bytes in data
  uint8 data[ddpMaxData];
};

// Runs on the receive thread, holding the timer-task mutex.
typedef void (*PacketHandlerProcPtr)(DDPPacketBuffer* packet);

// Called when the network is entered and left; nothing to do, 0.
int16 NetDDPOpen();
int16 NetDDPClose();

// Opens the socket on the port (network byte order) and starts the receive
// thread with the handler; 0, or -1 when the socket or the thread could not be
// had. A socket must not already be open.
int16 NetDDPBindSocket(const int16* port, PacketHandlerProcPtr handler);
// Stops the receive thread (within one 1000 ms wait) and closes the socket;
// the port is not used. Safe when nothing is open. Must not be called while
// holding the timer-task mutex: the receive thread may be waiting for it.
int16 NetDDPCloseSocket(int16 port);

// A zero-filled frame, or null when memory is short.
DDPFrame* NetDDPAllocateFrame();
void NetDDPFreeFrame(DDPFrame* frame);
// Sends the frame's data to the address on the open socket; 0 when sent, -1
// when nothing was sent (also when no socket is open). Any thread may send.
int16 NetDDPTransmitFrame(DDPFrame* frame, const IPaddress* address, int16 protocol_type);

// The calls with which the receive thread takes and releases the timer-task
// mutex around the handler; null puts take_mytm_mutex and release_mytm_mutex
// back. A datagram for which the take fails is dropped. Tests use it to make
// the take fail.
typedef bool (*udp_mutex_call)();
void set_udp_handler_mutex_calls(udp_mutex_call take, udp_mutex_call release);

#endif
