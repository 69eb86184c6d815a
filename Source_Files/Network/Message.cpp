// Raw messages, the small and the opaque message bases, the dispatcher and
// the inflater.
#include "Message.h"

#include <cstring>

// A length of 0 allocates nothing and leaves the buffer null, which is why the copies elsewhere
// test the length or the pointer before memcpy.
UninflatedMessage::UninflatedMessage(MessageTypeID inflated_type, uint32 length)
    : m_inflated_type(inflated_type), m_length(length), m_buffer(length ? new uint8[length] : nullptr)
{
}

UninflatedMessage::~UninflatedMessage() { delete[] m_buffer; }

bool UninflatedMessage::inflate_from(const UninflatedMessage& raw)
{
  if (&raw == this)
    return true;
  // The copy is made before the old body is freed, so if the allocation throws, this message still
  // has its old type, length and bytes.
  uint8* copy = raw.m_length ? new uint8[raw.m_length] : nullptr;
  if (copy)
    memcpy(copy, raw.m_buffer, raw.m_length);
  delete[] m_buffer;
  m_buffer = copy;
  m_length = raw.m_length;
  m_inflated_type = raw.m_inflated_type;
  return true;
}

// The clone keeps the wire type in m_inflated_type, not the 0xFFFF that type() answers, so a raw
// message deflates to what it came from.
UninflatedMessage* UninflatedMessage::deflate() const { return clone(); }

UninflatedMessage* UninflatedMessage::clone() const
{
  UninflatedMessage* copy = new UninflatedMessage(m_inflated_type, m_length);
  if (m_length)
    memcpy(copy->m_buffer, m_buffer, m_length);
  return copy;
}

bool SmallMessageHelper::inflate_from(const UninflatedMessage& raw)
{
  AIStreamBE stream(raw.buffer(), raw.length());
  return inflate_body(stream);
}

UninflatedMessage* SmallMessageHelper::deflate() const
{
  // The body's length is known only once deflate_body has written it, so the fields go into a
  // scratch buffer first. An int16 value leaves tellp() at 2, and the raw message then gets
  // exactly 2 bytes. The raw message is allocated last, so a failure raised by deflate_body leaks
  // nothing.
  uint8 scratch[kMaximumBodySize] = {};
  AOStreamBE stream(scratch, sizeof(scratch));
  deflate_body(stream);
  const uint32 length = uint32(stream.tellp());
  UninflatedMessage* raw = new UninflatedMessage(type(), length);
  if (length)
    memcpy(raw->buffer(), scratch, length);
  return raw;
}

// The members start as an empty body because copy_buffer_from frees whatever m_buffer holds.
BigChunkOfDataMessage::BigChunkOfDataMessage(MessageTypeID type, const uint8* bytes, uint32 length)
    : m_type(type), m_length(0), m_buffer(nullptr)
{
  copy_buffer_from(bytes, length);
}

// Each copy gets its own bytes, since both destructors free theirs; the clone methods rely on
// this.
BigChunkOfDataMessage::BigChunkOfDataMessage(const BigChunkOfDataMessage& other)
    : Message(), m_type(other.m_type), m_length(0), m_buffer(nullptr)
{
  copy_buffer_from(other.m_buffer, other.m_length);
}

BigChunkOfDataMessage::~BigChunkOfDataMessage() { delete[] m_buffer; }

void BigChunkOfDataMessage::copy_buffer_from(const uint8* bytes, uint32 length)
{
  // The new bytes may be this message's own.
  uint8* copy = length ? new uint8[length] : nullptr;
  if (copy)
    memcpy(copy, bytes, length);
  delete[] m_buffer;
  m_buffer = copy;
  m_length = length;
}

bool BigChunkOfDataMessage::inflate_from(const UninflatedMessage& raw)
{
  copy_buffer_from(raw.buffer(), raw.length());
  return true;
}

UninflatedMessage* BigChunkOfDataMessage::deflate() const
{
  UninflatedMessage* raw = new UninflatedMessage(m_type, m_length);
  if (m_length)
    memcpy(raw->buffer(), m_buffer, m_length);
  return raw;
}

BigChunkOfDataMessage* BigChunkOfDataMessage::clone() const { return new BigChunkOfDataMessage(*this); }

void MessageDispatcher::registerHandler(MessageHandler* handler, MessageTypeID type)
{
  if (handler)
    m_handlers[type] = handler;
  else
    m_handlers.erase(type);
}

// A null message goes to the default handler, if there is one, still as null. Entries found in the
// map are not null, since registerHandler erases a type instead of storing null.
void MessageDispatcher::handle(Message* message, CommunicationsChannel* channel)
{
  MessageHandler* handler = m_default_handler;
  if (message) {
    auto found = m_handlers.find(message->type());
    if (found != m_handlers.end())
      handler = found->second;
  }
  if (handler)
    handler->handle(message, channel);
}

MessageInflater::~MessageInflater()
{
  for (auto& entry : m_prototypes)
    delete entry.second;
}

void MessageInflater::learn_message_prototype(const Message& prototype)
{
  learn_prototype_for_type(prototype.type(), prototype);
}

void MessageInflater::learn_prototype_for_type(MessageTypeID type, const Message& prototype)
{
  // Cloning before the delete allows the prototype passed in to be the one already stored under
  // this type.
  Message* copy = prototype.clone();
  Message*& slot = m_prototypes[type];
  delete slot;
  slot = copy;
}

void MessageInflater::remove_prototype_for_type(MessageTypeID type)
{
  auto found = m_prototypes.find(type);
  if (found == m_prototypes.end())
    return;
  delete found->second;
  m_prototypes.erase(found);
}

Message* MessageInflater::inflate(const UninflatedMessage& raw) const
{
  auto found = m_prototypes.find(raw.inflated_type());
  if (found != m_prototypes.end() && found->second) {
    // Declared outside the try block so that a clone left half filled, by a false result or by an
    // exception, is deleted below. The stored prototype itself is not decoded into.
    Message* message = nullptr;
    // Whatever a body makes a decoder raise is a decoding failure: the raw
    // copy goes on in its place.
    try {
      message = found->second->clone();
      if (message && message->inflate_from(raw))
        return message;
    } catch (...) {
    }
    delete message;
  }
  return raw.clone();
}
