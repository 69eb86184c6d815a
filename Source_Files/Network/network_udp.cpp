#include "network_udp.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include <SDL/SDL.h>
#include <SDL/SDL_thread.h>

#include "Logging.h"
#include "csalerts.h"
#include "mytm.h"

// The receive thread is no main thread: it logs through the other entry.
#define udpLog(level, ...) \
  current_logger()->log_message_off_main_thread(logDomain, (level), CS_FILE, __LINE__, __VA_ARGS__)

namespace {

// Set up and torn down on the main thread, with the receive thread stopped;
// between the two the receive thread is the only reader of the socket.
UDPsocket sSocket = nullptr;
// The receive thread's packet, one byte longer than any datagram of the game
// so that a longer one shows as such instead of arriving cut short.
UDPpacket* sUDPPacketBuffer = nullptr;
SDLNet_SocketSet sSocketSet = nullptr;
SDL_Thread* sReceivingThread = nullptr;
std::atomic<bool> sKeepListening{false};
std::atomic<PacketHandlerProcPtr> sPacketHandler{nullptr};

// Sends come from the main thread, timer tasks and the packet handler: one at
// a time through the one sending packet, and never on a socket being closed.
std::mutex sSendLock;
UDPpacket* sSendPacket = nullptr; // under sSendLock
UDPsocket sSendSocket = nullptr;  // under sSendLock

std::atomic<udp_mutex_call> sTakeMutex{take_mytm_mutex};
std::atomic<udp_mutex_call> sReleaseMutex{release_mytm_mutex};

DDPPacketBuffer ddpPacketBuffer; // under the timer-task mutex

// How long the thread waits after the socket set failed, so that a lasting
// failure does not spin.
const uint32 kCheckFailureDelay = 100;

int receive_thread(void*)
{
  // A thread raises itself: from outside, the system thread behind an SDL
  // thread cannot be named on every platform.
  if (!boost_current_thread_priority())
    udpLog(logWarningLevel, "warning: BoostThreadPriority() failed; network performance may suffer\n");

  for (;;) {
    const int ready = SDLNet_CheckSockets(sSocketSet, 1000);
    if (!sKeepListening.load())
      break;
    if (ready < 0)
      SDL_Delay(kCheckFailureDelay);
    if (ready <= 0 || SDLNet_UDP_Recv(sSocket, sUDPPacketBuffer) != 1)
      continue;

    const int length = sUDPPacketBuffer->len;
    if (length < 0 || length > ddpMaxData) {
      udpLog(logDebugLevel, "incoming packet dropped: longer than %d bytes", int(ddpMaxData));
      continue;
    }
    if (!sTakeMutex.load()()) {
      udpLog(logDebugLevel, "could not take mytm mutex - incoming packet dropped");
      continue;
    }
    ddpPacketBuffer.protocol_type = kPROTOCOL_TYPE;
    ddpPacketBuffer.source_address = sUDPPacketBuffer->address;
    ddpPacketBuffer.datagram_size = int16(length);
    std::memcpy(ddpPacketBuffer.data, sUDPPacketBuffer->data, size_t(length));
    sPacketHandler.load()(&ddpPacketBuffer);
    sReleaseMutex.load()();
  }
  return 0;
}

void free_socket_state()
{
  {
    std::lock_guard<std::mutex> hold(sSendLock);
    sSendSocket = nullptr;
    if (sSendPacket)
      SDLNet_FreePacket(sSendPacket);
    sSendPacket = nullptr;
  }
  if (sSocketSet)
    SDLNet_FreeSocketSet(sSocketSet);
  sSocketSet = nullptr;
  if (sUDPPacketBuffer)
    SDLNet_FreePacket(sUDPPacketBuffer);
  sUDPPacketBuffer = nullptr;
  if (sSocket)
    SDLNet_UDP_Close(sSocket);
  sSocket = nullptr;
  sPacketHandler.store(nullptr);
}

} // namespace

int16 NetDDPOpen() { return 0; }

int16 NetDDPClose() { return 0; }

int16 NetDDPBindSocket(const int16* port, PacketHandlerProcPtr handler)
{
  vassert(handler);
  vassert(!sUDPPacketBuffer);

  sUDPPacketBuffer = SDLNet_AllocPacket(ddpMaxData + 1);
  UDPpacket* send_packet = SDLNet_AllocPacket(ddpMaxData);
  {
    std::lock_guard<std::mutex> hold(sSendLock);
    sSendPacket = send_packet;
  }
  if (!sUDPPacketBuffer || !send_packet) {
    free_socket_state();
    return -1;
  }
  sSocket = SDLNet_UDP_Open(SDL_SwapBE16(uint16(*port)));
  if (!sSocket) {
    free_socket_state();
    return -1;
  }
  sSocketSet = SDLNet_AllocSocketSet(1);
  if (!sSocketSet || SDLNet_UDP_AddSocket(sSocketSet, sSocket) < 0) {
    free_socket_state();
    return -1;
  }
  sPacketHandler.store(handler);
  sKeepListening.store(true);
  {
    std::lock_guard<std::mutex> hold(sSendLock);
    sSendSocket = sSocket;
  }
  sReceivingThread = SDL_CreateThread(receive_thread, nullptr);
  if (!sReceivingThread) {
    sKeepListening.store(false);
    free_socket_state();
    return -1;
  }
  return 0;
}

int16 NetDDPCloseSocket(int16)
{
  sKeepListening.store(false);
  if (sReceivingThread)
    SDL_WaitThread(sReceivingThread, nullptr);
  sReceivingThread = nullptr;
  free_socket_state();
  return 0;
}

DDPFrame* NetDDPAllocateFrame()
{
  DDPFrame* frame = new (std::nothrow) DDPFrame();
  if (frame)
    frame->socket = sSocket;
  return frame;
}

void NetDDPFreeFrame(DDPFrame* frame) { delete frame; }

int16 NetDDPTransmitFrame(DDPFrame* frame, const IPaddress* address, int16)
{
  vassert(frame->data_size <= ddpMaxData);
  std::lock_guard<std::mutex> hold(sSendLock);
  if (!sSendSocket || !sSendPacket)
    return -1;
  std::memcpy(sSendPacket->data, frame->data, frame->data_size);
  sSendPacket->len = frame->data_size;
  sSendPacket->address = *address;
  return SDLNet_UDP_Send(sSendSocket, -1, sSendPacket) ? 0 : -1;
}

void set_udp_handler_mutex_calls(udp_mutex_call take, udp_mutex_call release)
{
  sTakeMutex.store(take ? take : take_mytm_mutex);
  sReleaseMutex.store(release ? release : release_mytm_mutex);
}
