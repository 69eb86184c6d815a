// Fuzz target: the byte stream a peer sends down a message channel, over a
// real loopback TCP connection.  The channel frames, inflates (with the
// opaque, dataless and one-value messages the network layer knows) and
// dispatches everything that arrives until the peer closes; then every
// message it handed out must be whole and its body within the bound.  The
// seeds (corpus/message_stream/seed-*) are frames written by
// tests/network/frame_encoder.py.
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_net.h>

#include "CommunicationsChannel.h"
#include "Message.h"
#include "fuzz_support.h"
#include "loopback.h"

namespace {

class CheckingHandler : public MessageHandler {
public:
  void handle(Message* message, CommunicationsChannel*) override
  {
    if (!message)
      fuzz::fail("a null message was dispatched");
    ++count;
    if (auto* raw = dynamic_cast<UninflatedMessage*>(message)) {
      if (raw->type() != 0xFFFF)
        fuzz::fail("a raw message answered type %u", unsigned(raw->type()));
      check_body(raw->buffer(), raw->length());
    } else if (auto* chunk = dynamic_cast<BigChunkOfDataMessage*>(message)) {
      check_body(chunk->buffer(), chunk->length());
    }
    // A decoded message deflates back to a body the channel would send.
    UninflatedMessage* again = message->deflate();
    check_body(again->buffer(), again->length());
    delete again;
  }

  static void check_body(const uint8_t* bytes, uint32 length)
  {
    if (length > CommunicationsChannel::kMaximumBodyLength)
      fuzz::fail("a body of %u bytes passed the bound", unsigned(length));
    if ((length == 0) != (bytes == nullptr))
      fuzz::fail("a body of %u bytes with%s a buffer", unsigned(length), bytes ? "" : "out");
    // Touching every byte lets the sanitizers see a short buffer.
    volatile uint8_t sum = 0;
    for (uint32 i = 0; i < length; ++i)
      sum = uint8_t(sum + bytes[i]);
  }

  size_t count = 0;
};

MessageInflater& inflater()
{
  static MessageInflater* shared = nullptr;
  if (!shared) {
    shared = new MessageInflater;
    for (MessageTypeID type = 0; type < 10; ++type)
      shared->learn_message_prototype(BigChunkOfDataMessage(type));
    shared->learn_message_prototype(DatalessMessage<711>());
    shared->learn_message_prototype(TemplatizedSimpleMessage<702, int16>());
    shared->learn_message_prototype(MapMessage());
    shared->learn_message_prototype(PhysicsMessage());
    shared->learn_message_prototype(LuaMessage());
  }
  return *shared;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static bool prepared = false;
  if (!prepared) {
    fuzz::prepare_network_process();
    prepared = true;
  }
  fuzz::loopback_listener& l = fuzz::listener();
  CommunicationsChannel channel;
  IPaddress address;
  SDLNet_ResolveHost(&address, "127.0.0.1", l.port);
  // A long run leaves the loopback's ports waiting out their closed
  // connections; a connect refused for want of one is tried again.
  for (int attempt = 0; !channel.isConnected() && attempt < 5000; ++attempt) {
    if (attempt > 0)
      SDL_Delay(1);
    const fuzz::TimerSignalHeld held;
    channel.connect(address);
  }
  const int peer = accept(l.descriptor, nullptr, nullptr);
  if (!channel.isConnected() || peer < 0)
    fuzz::fail("no loopback connection");
  fcntl(peer, F_SETFL, O_NONBLOCK);

  CheckingHandler handler;
  channel.set_message_inflater(&inflater());
  channel.set_message_handler(&handler);
  size_t written = 0;
  bool closed = false;
  // The peer writes what the socket takes, then closes; the channel pumps
  // and dispatches until its connection ends.
  for (unsigned round = 0; channel.isConnected(); ++round) {
    if (written < size) {
      const ssize_t n = send(peer, data + written, size - written, MSG_NOSIGNAL);
      if (n > 0)
        written += size_t(n);
      else if (errno != EAGAIN && errno != EWOULDBLOCK)
        written = size;
    } else if (!closed) {
      close(peer);
      closed = true;
    }
    channel.pump();
    channel.dispatch_incoming_messages();
    if (round > 1000000)
      fuzz::fail("the channel never saw its peer close");
  }
  channel.dispatch_incoming_messages();
  if (!closed)
    close(peer);
  return 0;
}
