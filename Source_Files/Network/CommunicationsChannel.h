// Typed messages over one TCP connection, framed, sent and received without
// ever blocking on the socket; and the listener that makes channels of
// incoming connections.
//
// A frame is an 8-byte big-endian header (magic 0xDEAD, the message's type,
// the total length: 8 plus the body's) and the body.  A peer's header with
// another magic, a total under 8 or a body past kMaximumBodyLength ends the
// connection, as a peer's close or a socket error does; the messages that
// came whole before it stay queued.  Everything here runs on the main thread.
#ifndef CORVANE_COMMUNICATIONS_CHANNEL_H
#define CORVANE_COMMUNICATIONS_CHANNEL_H

#include <deque>
#include <memory>
#include <stdexcept>

#include <SDL_net.h>

#include "Message.h"
#include "cstypes.h"

class CommunicationsChannel {
public:
  // Raised by receive_specific_message_or_throw.
  class FailedToReceiveSpecificMessageException : public std::runtime_error {
  public:
    FailedToReceiveSpecificMessageException() : std::runtime_error("Did not receive message of expected specific type") {}
  };

  static const uint16 kFrameMagic = 0xDEAD;
  static const uint32 kHeaderLength = 8;
  // The longest body a peer may send.
  static const uint32 kMaximumBodyLength = 0x400000;

  CommunicationsChannel();
  // Over an accepted socket (the channel's from now on); connected when it
  // is not null.  The socket is not switched to non-blocking here.
  explicit CommunicationsChannel(TCPsocket socket);
  virtual ~CommunicationsChannel();
  CommunicationsChannel(const CommunicationsChannel&) = delete;
  CommunicationsChannel& operator=(const CommunicationsChannel&) = delete;

  bool isConnected() const { return m_connected; }

  // Neither is owned; either may be null.  Without an inflater received
  // messages are queued raw; without a handler dispatching drops them.
  void set_message_inflater(MessageInflater* inflater) { m_inflater = inflater; }
  void set_message_handler(MessageHandler* handler) { m_handler = handler; }

  // Connects, waiting for the connection; fatal when already connected.  On
  // failure the channel stays as it was, unconnected.
  void connect(const IPaddress& address);
  // The same after resolving the name; nothing happens when it does not resolve.
  void connect_by_name(const char* host_name, uint16 port);
  // Closes the socket and drops everything queued or half-received.
  void disconnect();

  // Queues the message's deflated form for the next pump; the caller keeps
  // its message.  Dropped when not connected.  A small message whose body
  // does not fit raises AStream::failure, and nothing is queued.
  void enqueue_outgoing_message(const Message& message);

  // Sends what the socket takes now, then receives what it holds.
  void pump();

  // Hands the oldest received message to the handler and deletes it; false
  // when none is queued.
  bool dispatch_one_incoming_message();
  void dispatch_incoming_messages();

  // The oldest received message, the caller's, or null; it waits (pumping
  // every 50 ms) until one is queued, the overall time-out or the inactivity
  // time-out ends, or the channel is disconnected.
  Message* receive_message(uint32 overall_timeout_ms, uint32 inactivity_timeout_ms);
  // The first received message of the type, the caller's, or null.  Every
  // message of another type that comes first goes to the handler and is
  // deleted.
  Message* receive_specific_message(MessageTypeID type, uint32 overall_timeout_ms, uint32 inactivity_timeout_ms);
  // The same for the type of the class T (T::kType), as a T; raises
  // FailedToReceiveSpecificMessageException when none came or it is not a T.
  template <typename T>
  T* receive_specific_message_or_throw(uint32 overall_timeout_ms, uint32 inactivity_timeout_ms);

  // Waits (pumping every 50 ms, dispatching received messages when asked)
  // until everything queued is sent, a time-out ends or the channel is
  // disconnected.
  void flush_outgoing_messages(bool dispatch_incoming, uint32 overall_timeout_ms, uint32 inactivity_timeout_ms);

  // Pumps; whether a received message is queued.
  bool is_message_available();

  // The peer's host and port; host and port 0 when not connected.
  IPaddress peer_address() const;

private:
  enum transfer_result { transfer_complete, transfer_incomplete, transfer_failed };

  void reset_activity_times();
  // A peer's close, a socket error or a refused header: the socket, the
  // half-received message and everything unsent go; the messages received
  // whole stay queued, for their owner to take or dispatch.
  void lose_connection();
  bool take_socket(TCPsocket socket);
  void pump_sending();
  void pump_receiving();
  transfer_result receive_bytes(uint8* destination, uint32 expected, uint32& count);
  transfer_result send_bytes(const uint8* source, uint32 length, uint32& count);

  bool m_connected = false;
  TCPsocket m_socket = nullptr;
  MessageInflater* m_inflater = nullptr;
  MessageHandler* m_handler = nullptr;

  uint8 m_incoming_header[kHeaderLength] = {};
  uint32 m_incoming_header_count = 0;
  std::unique_ptr<UninflatedMessage> m_pending;
  uint32 m_pending_body_count = 0;
  uint32 m_last_receive_ms = 0;
  std::deque<std::unique_ptr<Message>> m_incoming;

  uint8 m_outgoing_header[kHeaderLength] = {};
  uint32 m_outgoing_header_count = 0;
  uint32 m_outgoing_body_count = 0;
  uint32 m_last_send_ms = 0;
  std::deque<std::unique_ptr<UninflatedMessage>> m_outgoing;

  friend class CommunicationsChannelListener;
};

template <typename T>
T* CommunicationsChannel::receive_specific_message_or_throw(uint32 overall_timeout_ms, uint32 inactivity_timeout_ms)
{
  Message* message = receive_specific_message(MessageTypeID(T::kType), overall_timeout_ms, inactivity_timeout_ms);
  T* typed = dynamic_cast<T*>(message);
  if (!typed) {
    delete message;
    throw FailedToReceiveSpecificMessageException();
  }
  return typed;
}

// Listens on every local address at one port.
class CommunicationsChannelListener {
public:
  explicit CommunicationsChannelListener(uint16 port);
  ~CommunicationsChannelListener();
  CommunicationsChannelListener(const CommunicationsChannelListener&) = delete;
  CommunicationsChannelListener& operator=(const CommunicationsChannelListener&) = delete;

  // Whether the port could be opened.
  bool isListening() const { return m_socket != nullptr; }

  // A channel (the caller's) over the next pending connection, or null at
  // once when none is pending.  A failed accept gives an unconnected channel.
  CommunicationsChannel* accept_connection();

private:
  TCPsocket m_socket;
};

#endif
