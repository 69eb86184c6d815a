// The framed, non-blocking TCP message channel and its listener.
#include "CommunicationsChannel.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <SDL.h>

#include "Packing.h"
#include "csalerts.h"
#include "csmisc.h"

namespace {

// SDL_net 1.2 keeps a socket's descriptor behind its opaque handle, second
// after the ready flag, and offers no call that answers it.  The descriptor
// read from there is used only after the system confirms it is a socket
// with the handle's own peer.
struct sdl_net_tcp_socket_head {
  int ready;
  int channel;
};

// Gives the descriptor behind the handle, or -1 as soon as one check fails, so the caller never
// changes flags on a number that is not this connection.
int connected_descriptor(TCPsocket socket)
{
  const IPaddress* peer = SDLNet_TCP_GetPeerAddress(socket);
  if (!peer)
    return -1;
  const int descriptor = reinterpret_cast<const sdl_net_tcp_socket_head*>(socket)->channel;
  struct stat status;
  if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISSOCK(status.st_mode))
    return -1;
  sockaddr_in address;
  socklen_t size = sizeof(address);
  // SDL_net's IPaddress and sockaddr_in both hold host and port in network byte order, so they
  // compare directly without swapping.
  if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&address), &size) != 0 || address.sin_family != AF_INET ||
      address.sin_addr.s_addr != peer->host || address.sin_port != peer->port)
    return -1;
  return descriptor;
}

// Connected sockets of a channel never block: a pump takes only what the
// socket can do at once.
bool make_non_blocking(TCPsocket socket)
{
  const int descriptor = connected_descriptor(socket);
  return descriptor >= 0 && fcntl(descriptor, F_SETFL, O_NONBLOCK) == 0;
}

// The later of two clock readings is the one fewer milliseconds ago.
uint32 milliseconds_since_later(uint32 now, uint32 a, uint32 b) { return std::min(uint32(now - a), uint32(now - b)); }

// The step of both waiting loops; a time-out or an arrival can be noticed about 50 ms late.
void nap() { current_machine_clock().delay_ms(50); }

} // namespace

CommunicationsChannel::CommunicationsChannel() { reset_activity_times(); }

CommunicationsChannel::CommunicationsChannel(TCPsocket socket)
{
  reset_activity_times();
  m_socket = socket;
  m_connected = socket != nullptr;
}

CommunicationsChannel::~CommunicationsChannel() { disconnect(); }

void CommunicationsChannel::reset_activity_times()
{
  m_last_receive_ms = m_last_send_ms = system_ticks_ms();
}

// Takes over the socket whatever the outcome: one that cannot be made non-blocking is closed here,
// so callers must not close or use it after a false answer.
bool CommunicationsChannel::take_socket(TCPsocket socket)
{
  if (!make_non_blocking(socket)) {
    SDLNet_TCP_Close(socket);
    return false;
  }
  m_socket = socket;
  m_connected = true;
  reset_activity_times();
  return true;
}

void CommunicationsChannel::connect(const IPaddress& address)
{
  vassert(!isConnected());
  // SDL_net opens a listening socket, not a connection, for these hosts.
  if (address.host == INADDR_ANY || address.host == INADDR_NONE)
    return;
  // SDLNet_TCP_Open takes a non-const pointer, hence the copy.
  IPaddress target = address;
  TCPsocket socket = SDLNet_TCP_Open(&target);
  if (socket)
    take_socket(socket);
}

void CommunicationsChannel::connect_by_name(const char* host_name, uint16 port)
{
  IPaddress address;
  if (!host_name || SDLNet_ResolveHost(&address, host_name, port) != 0)
    return;
  connect(address);
}

void CommunicationsChannel::disconnect()
{
  lose_connection();
  m_incoming.clear();
}

// Can run in the middle of a transfer and more than once. It frees the outgoing queue and the
// pending message, so after transfer_failed the pumps must return without touching the front
// message or the body buffer.
void CommunicationsChannel::lose_connection()
{
  if (m_socket) {
    SDLNet_TCP_Close(m_socket);
    m_socket = nullptr;
  }
  m_connected = false;
  m_incoming_header_count = 0;
  m_pending_body_count = 0;
  m_outgoing_header_count = 0;
  m_outgoing_body_count = 0;
  m_pending.reset();
  m_outgoing.clear();
}

void CommunicationsChannel::enqueue_outgoing_message(const Message& message)
{
  if (!isConnected())
    return;
  std::unique_ptr<UninflatedMessage> raw(message.deflate());
  m_outgoing.push_back(std::move(raw));
}

void CommunicationsChannel::pump()
{
  // If sending ends the connection, pump_receiving finds the channel unconnected and does nothing.
  pump_sending();
  pump_receiving();
}

CommunicationsChannel::transfer_result CommunicationsChannel::receive_bytes(uint8* destination, uint32 expected,
                                                                            uint32& count)
{
  // An empty body completes here. Asking the socket for 0 bytes would return 0, which below means
  // that the peer closed.
  if (count >= expected)
    return transfer_complete;
  const int result = SDLNet_TCP_Recv(m_socket, destination + count, int(expected - count));
  // Saved at once, since the calls that follow may change errno.
  const int error = errno;
  if (result > 0) {
    // The count outlives the pump, so a transfer resumes where it stopped: if 3 of 8 header bytes
    // came, the next pump asks for 5 at offset 3.
    count += uint32(result);
    m_last_receive_ms = system_ticks_ms();
    return count >= expected ? transfer_complete : transfer_incomplete;
  }
  if (result == 0) {
    lose_connection();
    return transfer_failed;
  }
  if (error == EAGAIN || error == EWOULDBLOCK)
    return transfer_incomplete;
  printf("theResult == %d ; errno == %d ; strerror() == %s ; SDL_GetError() == %s\n", result, error, strerror(error),
         SDL_GetError());
  fflush(stdout);
  lose_connection();
  return transfer_failed;
}

CommunicationsChannel::transfer_result CommunicationsChannel::send_bytes(const uint8* source, uint32 length,
                                                                         uint32& count)
{
  if (count >= length)
    return transfer_complete;
  // A result of 0 is judged by errno alone, so an EAGAIN left by an earlier call must not pass for
  // a full socket.
  errno = 0;
  const int result = SDLNet_TCP_Send(m_socket, source + count, int(length - count));
  const int error = errno;
  if (result > 0) {
    count += uint32(result);
    m_last_send_ms = system_ticks_ms();
    return count >= length ? transfer_complete : transfer_incomplete;
  }
  // SDL_net answers 0, not a negative count, when the first send of its loop
  // fails: only a full socket lets the message wait for the next pump.
  if (result == 0 && (error == EAGAIN || error == EWOULDBLOCK))
    return transfer_incomplete;
  lose_connection();
  return transfer_failed;
}

void CommunicationsChannel::pump_sending()
{
  while (isConnected() && !m_outgoing.empty()) {
    UninflatedMessage& front = *m_outgoing.front();
    // A count of 0 means that nothing of this frame has gone out, so the header is built now, or
    // rebuilt with the same bytes. The length it carries includes the header: a 20-byte body gives
    // 28.
    if (m_outgoing_header_count == 0) {
      uint8* p = m_outgoing_header;
      p = pack_be_uint16(p, kFrameMagic);
      p = pack_be_uint16(p, front.inflated_type());
      pack_be_uint32(p, front.length() + kHeaderLength);
    }
    if (m_outgoing_header_count < kHeaderLength) {
      if (send_bytes(m_outgoing_header, kHeaderLength, m_outgoing_header_count) != transfer_complete)
        return;
      // Reached only on the pass that completes the header. A later pump resuming the body skips
      // this block and keeps its count.
      m_outgoing_body_count = 0;
    }
    if (send_bytes(front.buffer(), front.length(), m_outgoing_body_count) != transfer_complete)
      return;
    m_outgoing.pop_front();
    // Back to 0 only once the whole frame is sent; this makes the next pass build a header for the
    // next message.
    m_outgoing_header_count = 0;
  }
}

void CommunicationsChannel::pump_receiving()
{
  while (isConnected()) {
    // A pending message means that the header has been read and the body is still coming, so a
    // resumed pump goes straight to the body.
    if (!m_pending) {
      if (receive_bytes(m_incoming_header, kHeaderLength, m_incoming_header_count) != transfer_complete)
        return;
      const uint8* p = m_incoming_header;
      uint16 magic, type;
      uint32 total_length;
      p = unpack_be_uint16(p, magic);
      p = unpack_be_uint16(p, type);
      unpack_be_uint32(p, total_length);
      // Unsigned, so that a total under 8 is refused as too long.
      const uint32 body_length = total_length - kHeaderLength;
      // A total of 5, for example, wraps to 4294967293, far above the limit of 4194304.
      if (magic != kFrameMagic || body_length > kMaximumBodyLength) {
        lose_connection();
        return;
      }
      // The size comes from the peer, so a failed allocation ends this connection instead of
      // reaching the caller of the pump.
      try {
        m_pending.reset(new UninflatedMessage(type, body_length));
      } catch (const std::bad_alloc&) {
        lose_connection();
        return;
      }
      m_pending_body_count = 0;
    }
    if (receive_bytes(m_pending->buffer(), m_pending->length(), m_pending_body_count) != transfer_complete)
      return;
    // The move leaves m_pending null, which makes the next pass read a new header. With an
    // inflater, the raw form is freed at the end of this pass.
    std::unique_ptr<UninflatedMessage> raw(std::move(m_pending));
    if (m_inflater)
      m_incoming.emplace_back(m_inflater->inflate(*raw));
    else
      m_incoming.emplace_back(std::move(raw));
    m_incoming_header_count = 0;
    m_pending_body_count = 0;
  }
}

bool CommunicationsChannel::dispatch_one_incoming_message()
{
  if (m_incoming.empty())
    return false;
  // Out of the queue first: a handler may disconnect the channel, which
  // empties the queue.
  std::unique_ptr<Message> message(std::move(m_incoming.front()));
  m_incoming.pop_front();
  if (m_handler)
    m_handler->handle(message.get(), this);
  return true;
}

void CommunicationsChannel::dispatch_incoming_messages()
{
  // The queue is tested anew each time, so messages that a handler's own pump brings in are
  // dispatched too, and a handler that disconnects ends the loop.
  while (dispatch_one_incoming_message()) {
  }
}

Message* CommunicationsChannel::receive_message(uint32 overall_timeout_ms, uint32 inactivity_timeout_ms)
{
  const uint32 start = system_ticks_ms();
  // Pumping before the first time check lets a time-out of 0 still collect what has already
  // arrived.
  pump();
  for (;;) {
    const uint32 now = system_ticks_ms();
    // Counted from the later of the last receipt and this call's start, so earlier silence does
    // not count: with start 10000, last receipt 4000 and now 10050, only 50 ms have passed.
    if (milliseconds_since_later(now, m_last_receive_ms, start) >= inactivity_timeout_ms)
      break;
    if (uint32(now - start) >= overall_timeout_ms)
      break;
    if (!isConnected() || !m_incoming.empty())
      break;
    nap();
    pump();
  }
  // Tested whatever ended the loop, so a message that came just before a time-out or a lost
  // connection is still returned.
  if (m_incoming.empty())
    return nullptr;
  Message* message = m_incoming.front().release();
  m_incoming.pop_front();
  return message;
}

Message* CommunicationsChannel::receive_specific_message(MessageTypeID type, uint32 overall_timeout_ms,
                                                         uint32 inactivity_timeout_ms)
{
  const uint32 start = system_ticks_ms();
  for (;;) {
    const uint32 elapsed = system_ticks_ms() - start;
    // Keeps the subtraction below from wrapping: 1200 ms into a limit of 3000, the next wait gets
    // 1800. Unlike receive_message, a limit of 0 returns without pumping.
    if (elapsed >= overall_timeout_ms)
      return nullptr;
    // Each call starts its own inactivity period, so messages of other types prolong the wait,
    // though never past the overall limit.
    std::unique_ptr<Message> message(receive_message(overall_timeout_ms - elapsed, inactivity_timeout_ms));
    if (!message)
      return nullptr;
    if (message->type() == type)
      return message.release();
    // The handler may disconnect the channel here; the message is already out of the queue, and
    // the next receive_message then returns null.
    if (m_handler)
      m_handler->handle(message.get(), this);
  }
}

void CommunicationsChannel::flush_outgoing_messages(bool dispatch_incoming, uint32 overall_timeout_ms,
                                                    uint32 inactivity_timeout_ms)
{
  const uint32 start = system_ticks_ms();
  for (;;) {
    const uint32 now = system_ticks_ms();
    // Tested before the first pump, so a time-out of 0 sends nothing. Inactivity is measured by
    // bytes sent; what arrives does not extend the wait.
    if (!isConnected() || m_outgoing.empty() || uint32(now - start) >= overall_timeout_ms ||
        milliseconds_since_later(now, m_last_send_ms, start) >= inactivity_timeout_ms)
      return;
    nap();
    pump();
    // Handlers may queue replies, which this flush then waits for as well. Without dispatching,
    // received messages stay queued.
    if (dispatch_incoming)
      dispatch_incoming_messages();
  }
}

bool CommunicationsChannel::is_message_available()
{
  // On a lost connection this does nothing, and messages received before the loss still count.
  pump();
  return !m_incoming.empty();
}

IPaddress CommunicationsChannel::peer_address() const
{
  IPaddress address = {0, 0};
  const IPaddress* peer = m_socket ? SDLNet_TCP_GetPeerAddress(m_socket) : nullptr;
  if (peer)
    address = *peer;
  return address;
}

CommunicationsChannelListener::CommunicationsChannelListener(uint16 port)
{
  IPaddress address;
  // With this host SDL_net opens a listening socket; the port must be in network byte order.
  address.host = INADDR_ANY;
  address.port = SDL_SwapBE16(port);
  m_socket = SDLNet_TCP_Open(&address);
}

CommunicationsChannelListener::~CommunicationsChannelListener()
{
  if (m_socket)
    SDLNet_TCP_Close(m_socket);
}

CommunicationsChannel* CommunicationsChannelListener::accept_connection()
{
  if (!m_socket)
    return nullptr;
  SDLNet_SocketSet set = SDLNet_AllocSocketSet(1);
  if (!set)
    return nullptr;
  SDLNet_TCP_AddSocket(set, m_socket);
  // A time-out of 0 only polls. SDLNet_CheckSockets sets the ready flag that SDLNet_SocketReady
  // reads, so it must come first.
  const bool pending = SDLNet_CheckSockets(set, 0) > 0 && SDLNet_SocketReady(m_socket);
  SDLNet_FreeSocketSet(set);
  if (!pending)
    return nullptr;
  CommunicationsChannel* channel = new CommunicationsChannel;
  // The result can be ignored: a refused socket is already closed and the channel stays
  // unconnected, which the caller learns from isConnected.
  if (TCPsocket accepted = SDLNet_TCP_Accept(m_socket))
    channel->take_socket(accepted);
  return channel;
}
