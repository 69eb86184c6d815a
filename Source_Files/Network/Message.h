// Typed messages of the TCP message channels, their raw form on the wire,
// the inflater that decodes raw bodies by type, and the handlers that route
// decoded messages.
//
// On the wire a message is a 16-bit type and a body of bytes; in memory
// that form is an UninflatedMessage.  Deflating encodes a typed message into
// it, inflating decodes it back.  A raw message answers 0xFFFF as its type,
// so one that did not decode reaches only a handler meant for raw messages
// (or a default handler), never one meant for a real type.
#ifndef CORVANE_MESSAGE_H
#define CORVANE_MESSAGE_H

#include <cstddef>
#include <map>

#include "AStream.h"
#include "cstypes.h"

class CommunicationsChannel;
class UninflatedMessage;

typedef uint16 MessageTypeID;

// What a raw (undecoded) message answers as its type.
const MessageTypeID kUninflatedMessageType = 0xFFFF;

class Message {
public:
  virtual MessageTypeID type() const = 0;
  // Fills this message from the raw message's body; true on success.  May
  // raise AStream::failure when the body is shorter than the fields.
  virtual bool inflate_from(const UninflatedMessage& raw) = 0;
  // A new raw message (the caller's) of this message's type and body.
  virtual UninflatedMessage* deflate() const = 0;
  // A new copy (the caller's).
  virtual Message* clone() const = 0;
  virtual ~Message() {}
};

// A message in transit: its type on the wire and a body of exactly length
// bytes, owned.
class UninflatedMessage : public Message {
public:
  // The body's bytes are left for the caller to fill.
  UninflatedMessage(MessageTypeID inflated_type, uint32 length);
  ~UninflatedMessage() override;
  UninflatedMessage(const UninflatedMessage&) = delete;
  UninflatedMessage& operator=(const UninflatedMessage&) = delete;

  MessageTypeID type() const override { return kUninflatedMessageType; }
  // Copies another raw message's type, length and bytes.
  bool inflate_from(const UninflatedMessage& raw) override;
  UninflatedMessage* deflate() const override;
  UninflatedMessage* clone() const override;

  MessageTypeID inflated_type() const { return m_inflated_type; }
  uint32 length() const { return m_length; }
  // Null when the length is 0.
  uint8* buffer() { return m_buffer; }
  const uint8* buffer() const { return m_buffer; }

private:
  MessageTypeID m_inflated_type;
  uint32 m_length;
  uint8* m_buffer;
};

// Base of the messages whose body is a sequence of big-endian fields.
// Subclasses supply type, clone and the two body operations.
class SmallMessageHelper : public Message {
public:
  // The longest body a small message encodes to.
  static const size_t kMaximumBodySize = 4096;

  // Reads the fields from the raw body; bytes left after the last field are
  // ignored, a short body raises AStream::failure.
  bool inflate_from(const UninflatedMessage& raw) override;
  // Raises AStream::failure when the body would pass kMaximumBodySize.
  UninflatedMessage* deflate() const override;

  virtual bool inflate_body(AIStream& stream) = 0;
  virtual void deflate_body(AOStream& stream) const = 0;
};

// An opaque body of any length under a type fixed at construction.
class BigChunkOfDataMessage : public Message {
public:
  explicit BigChunkOfDataMessage(MessageTypeID type, const uint8* bytes = nullptr, uint32 length = 0);
  ~BigChunkOfDataMessage() override;
  BigChunkOfDataMessage(const BigChunkOfDataMessage& other);
  BigChunkOfDataMessage& operator=(const BigChunkOfDataMessage&) = delete;

  MessageTypeID type() const override { return m_type; }
  // Takes the raw body whatever its type; the stored type stays.
  bool inflate_from(const UninflatedMessage& raw) override;
  UninflatedMessage* deflate() const override;
  BigChunkOfDataMessage* clone() const override;

  // Replaces the bytes; a length of 0 leaves no buffer.
  void copy_buffer_from(const uint8* bytes, uint32 length);
  const uint8* buffer() const { return m_buffer; }
  uint32 length() const { return m_length; }

private:
  MessageTypeID m_type;
  uint32 m_length;
  uint8* m_buffer;
};

// The level data: a map, the physics and a network script, each opaque.
class MapMessage : public BigChunkOfDataMessage {
public:
  enum { kType = 706 };
  explicit MapMessage(const uint8* bytes = nullptr, uint32 length = 0) : BigChunkOfDataMessage(kType, bytes, length) {}
  MapMessage* clone() const override { return new MapMessage(*this); }
};

class PhysicsMessage : public BigChunkOfDataMessage {
public:
  enum { kType = 707 };
  explicit PhysicsMessage(const uint8* bytes = nullptr, uint32 length = 0)
      : BigChunkOfDataMessage(kType, bytes, length) {}
  PhysicsMessage* clone() const override { return new PhysicsMessage(*this); }
};

class LuaMessage : public BigChunkOfDataMessage {
public:
  enum { kType = 708 };
  explicit LuaMessage(const uint8* bytes = nullptr, uint32 length = 0) : BigChunkOfDataMessage(kType, bytes, length) {}
  LuaMessage* clone() const override { return new LuaMessage(*this); }
};

// A message of type N without a body; it decodes only from (N, no bytes).
template <MessageTypeID N>
class DatalessMessage : public Message {
public:
  enum { kType = N };
  MessageTypeID type() const override { return N; }
  bool inflate_from(const UninflatedMessage& raw) override;
  UninflatedMessage* deflate() const override { return new UninflatedMessage(N, 0); }
  DatalessMessage* clone() const override { return new DatalessMessage; }
};

template <MessageTypeID N>
bool DatalessMessage<N>::inflate_from(const UninflatedMessage& raw)
{
  return raw.inflated_type() == N && raw.length() == 0;
}

// One value as its body, under a type chosen at construction.  The value
// type is one the streams read and write (int16 in this program).
template <typename T>
class SimpleMessage : public SmallMessageHelper {
public:
  explicit SimpleMessage(MessageTypeID type, T value = T()) : m_type(type), m_value(value) {}

  MessageTypeID type() const override { return m_type; }
  SimpleMessage* clone() const override { return new SimpleMessage(*this); }
  bool inflate_body(AIStream& stream) override;
  void deflate_body(AOStream& stream) const override;

  T value() const { return m_value; }
  void set_value(T value) { m_value = value; }

private:
  MessageTypeID m_type;
  T m_value;
};

template <typename T>
bool SimpleMessage<T>::inflate_body(AIStream& stream)
{
  stream >> m_value;
  return true;
}

template <typename T>
void SimpleMessage<T>::deflate_body(AOStream& stream) const
{
  stream << m_value;
}

// A SimpleMessage whose type is fixed by the class.
template <MessageTypeID N, typename T>
class TemplatizedSimpleMessage : public SimpleMessage<T> {
public:
  enum { kType = N };
  explicit TemplatizedSimpleMessage(T value = T()) : SimpleMessage<T>(N, value) {}
  MessageTypeID type() const override { return N; }
  TemplatizedSimpleMessage* clone() const override { return new TemplatizedSimpleMessage(*this); }
};

// Receives messages from a channel.  A handler never takes ownership of the
// message it is given.
class MessageHandler {
public:
  virtual void handle(Message* message, CommunicationsChannel* channel) = 0;
  virtual ~MessageHandler() {}
};

// Calls a plain function with the message as an M (null when it is not
// one) and the channel; a null function ignores every message, and a null
// message calls nothing.
template <typename M, typename C = CommunicationsChannel>
class TypedMessageHandlerFunction : public MessageHandler {
public:
  typedef void (*function_type)(M* message, C* channel);
  explicit TypedMessageHandlerFunction(function_type function) : m_function(function) {}

  void handle(Message* message, CommunicationsChannel* channel) override
  {
    if (m_function && message)
      m_function(dynamic_cast<M*>(message), channel);
  }

private:
  function_type m_function;
};

// Calls a member function of an object, as TypedMessageHandlerFunction
// calls its function; nothing happens while either is unset.
template <typename T, typename M, typename C = CommunicationsChannel>
class MessageHandlerMethod : public MessageHandler {
public:
  typedef void (T::*method_type)(M* message, C* channel);
  MessageHandlerMethod(T* object, method_type method) : m_object(object), m_method(method) {}

  void handle(Message* message, CommunicationsChannel* channel) override
  {
    if (m_object && m_method && message)
      (m_object->*m_method)(dynamic_cast<M*>(message), channel);
  }

private:
  T* m_object;
  method_type m_method;
};

// Routes each message by its type to the handler registered for it, else to
// the default handler, else nowhere.  The handlers stay their owners'.
class MessageDispatcher : public MessageHandler {
public:
  // A null handler removes the type's entry.
  void registerHandler(MessageHandler* handler, MessageTypeID type);
  // Null: messages of unregistered types are ignored.
  void set_default_handler(MessageHandler* handler) { m_default_handler = handler; }
  void handle(Message* message, CommunicationsChannel* channel) override;

private:
  std::map<MessageTypeID, MessageHandler*> m_handlers;
  MessageHandler* m_default_handler = nullptr;
};

// Decodes raw messages by their type through one prototype per type, which
// the inflater owns.
class MessageInflater {
public:
  MessageInflater() = default;
  ~MessageInflater();
  MessageInflater(const MessageInflater&) = delete;
  MessageInflater& operator=(const MessageInflater&) = delete;

  // Stores a clone of the prototype under its own type.
  void learn_message_prototype(const Message& prototype);
  // Stores a clone under the type, deleting one stored there before.
  void learn_prototype_for_type(MessageTypeID type, const Message& prototype);
  void remove_prototype_for_type(MessageTypeID type);

  // Never null, the caller's: the decoded message, or a copy of the raw one
  // (type 0xFFFF) when no prototype decodes it.
  Message* inflate(const UninflatedMessage& raw) const;

private:
  std::map<MessageTypeID, Message*> m_prototypes;
};

#endif
