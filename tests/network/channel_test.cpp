// The message channel over real loopback TCP, against a plain socket that
// writes and reads the frames byte for byte; frames cross-checked with an
// encoder written with Python's struct (frame_encoder.py).
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_net.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "CommunicationsChannel.h"
#include "Message.h"
#include "fake_machine_clock.h"
#include "fork_fixtures.h"
#include "loopback_peer.h"

namespace {

// The two small message types most tests send: 702 carries one 16-bit number and 711 has no body.
// With MapMessage, type 706, they are the types the fixture's inflater learns; others arrive
// undecoded.
typedef TemplatizedSimpleMessage<702, int16> IdentifierMessage;
typedef DatalessMessage<711> EndOfLevelDataMessage;

// Frames made by the Python encoder from its words.
byte_string python_frames(const std::vector<std::string>& words)
{
  std::vector<std::string> arguments = {std::string(CORVANE_SOURCE_DIR) + "/tests/network/frame_encoder.py"};
  arguments.insert(arguments.end(), words.begin(), words.end());
  // The one-line program drops its own first argument, so the encoder finds its path and words in
  // sys.argv as if started directly, and the run name makes its main block run.
  const std::string hex =
      python_output("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')\n",
                    arguments);
  // An EXPECT, because a fatal assertion cannot be used in a function that returns a value. The
  // test is marked as failed and goes on with no bytes.
  EXPECT_FALSE(hex.empty()) << "python3 must be installed";
  return bytes_of_hex(hex);
}

// What a handler was given, one line per message.
std::string describe(Message* message)
{
  // Null is a normal input here, since the receive methods return it when a wait ends without a
  // message. Other results look like "702:258" for a number, "706:a0a1a2" for a body in hex, "711"
  // for a type alone, and "raw 711:00" for a frame that was not decoded.
  if (!message)
    return "null";
  if (auto* raw = dynamic_cast<UninflatedMessage*>(message))
    return "raw " + std::to_string(raw->inflated_type()) + ":" +
           hex_of_bytes(byte_string(raw->buffer(), raw->buffer() + raw->length()));
  if (auto* simple = dynamic_cast<IdentifierMessage*>(message))
    return std::to_string(simple->type()) + ":" + std::to_string(simple->value());
  if (auto* chunk = dynamic_cast<BigChunkOfDataMessage*>(message))
    return std::to_string(chunk->type()) + ":" +
           hex_of_bytes(byte_string(chunk->buffer(), chunk->buffer() + chunk->length()));
  return std::to_string(message->type());
}

class Recorder : public MessageHandler {
public:
  void handle(Message* message, CommunicationsChannel* channel) override
  {
    // Stores a description rather than the pointer, so the tests do not depend on how long the
    // message lives after the call.
    heard.push_back(describe(message));
    last_channel = channel;
  }
  std::vector<std::string> heard;
  CommunicationsChannel* last_channel = nullptr;
};

// The socket of this process connected to the port (its peer's port).
int descriptor_with_peer_port(uint16_t port)
{
  // Tries each descriptor in turn, because SDL_net does not give out the one behind its socket.
  // Listening sockets have no peer, so getpeername fails and they are passed over. The accepted
  // end of the same connection does not match either: its peer port is the one the system chose
  // for the connecting side.
  for (int fd = 0; fd < 1024; ++fd) {
    struct stat status;
    sockaddr_in address;
    // Set anew for each descriptor, since getpeername overwrites it with the size it filled in.
    socklen_t size = sizeof(address);
    if (fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode) &&
        getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0 && address.sin_family == AF_INET &&
        ntohs(address.sin_port) == port)
      return fd;
  }
  return -1;
}

IPaddress loopback(uint16_t port)
{
  IPaddress address;
  // Stores host and port in network byte order, which is why the tests read ports back with
  // SDLNet_Read16.
  SDLNet_ResolveHost(&address, "127.0.0.1", port);
  return address;
}

// Connects a channel to a plain socket on the loopback interface and gives it an inflater and a
// recording handler. Everything runs in one thread, so bytes move only when a test pumps the
// channel or works the peer. Pumping sends queued frames and queues received ones; dispatching
// hands queued messages to the recorder, while the receive methods give a message straight to the
// caller.
class ChannelTest : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    // Without the parachute SDL installs no handlers of its own for fatal signals, so a crash
    // reaches the test runner as it is.
    SDL_Init(SDL_INIT_NOPARACHUTE);
    SDLNet_Init();
  }

  void SetUp() override
  {
    ASSERT_NE(listener.port(), 0);
    // Connecting before accepting works in one thread, because the system completes the connection
    // while it waits in the listener's queue.
    channel.connect(loopback(listener.port()));
    ASSERT_TRUE(channel.isConnected());
    peer.reset(new LoopbackPeer(listener.accept_one()));
    ASSERT_TRUE(peer->valid());
    // Only learned types are decoded. The tests rely on 4242 being left out, which makes its
    // frames arrive raw.
    inflater.learn_message_prototype(IdentifierMessage());
    inflater.learn_message_prototype(EndOfLevelDataMessage());
    inflater.learn_message_prototype(MapMessage());
    channel.set_message_inflater(&inflater);
    channel.set_message_handler(&recorder);
  }

  // Pumps and dispatches until the handler has heard count messages.
  bool pump_until_heard(size_t count)
  {
    // The poll also stops when the connection ends, so that a broken test does not wait for the
    // whole limit. The count is therefore checked again, and a lost connection with too few
    // messages gives false.
    return poll_until(
        [&] {
          channel.pump();
          channel.dispatch_incoming_messages();
        },
        [&] { return recorder.heard.size() >= count || !channel.isConnected(); }) &&
           recorder.heard.size() >= count;
  }

  // Pumps until the peer has read count bytes; what it read.
  byte_string pump_until_peer_reads(size_t count)
  {
    // Returns whatever was read, which may be fewer bytes than asked for if the poll gives up;
    // callers compare the contents or the size.
    byte_string got;
    poll_until(
        [&] {
          channel.pump();
          peer->read_available(got);
        },
        [&] { return got.size() >= count; });
    return got;
  }

  bool pump_until_disconnected()
  {
    return poll_until([&] { channel.pump(); }, [&] { return !channel.isConnected(); });
  }

  LoopbackListener listener;
  CommunicationsChannel channel;
  MessageInflater inflater;
  Recorder recorder;
  // Held by pointer so that a test can replace it after connecting the channel again.
  std::unique_ptr<LoopbackPeer> peer;
};

} // namespace

TEST_F(ChannelTest, SendsFramesAsPinnedAndAsPythonStructPacksThem)
{
  const uint8 map_bytes[] = {1, 2, 3, 4, 5};
  // All four messages are queued before the first pump, so the test also covers their order on the
  // wire.
  channel.enqueue_outgoing_message(EndOfLevelDataMessage());
  channel.enqueue_outgoing_message(IdentifierMessage(-3));
  channel.enqueue_outgoing_message(MapMessage(map_bytes, 5));
  channel.enqueue_outgoing_message(BigChunkOfDataMessage(9));

  // Each frame starts with two bytes DE AD, then two bytes of type and four of total length, high
  // byte first. The length counts the header: for 702 it is 8 + 2 = 0x0A, and the body FF FD is -3
  // as a 16-bit number.
  const byte_string pinned = {
      0xDE, 0xAD, 0x02, 0xC7, 0x00, 0x00, 0x00, 0x08,                               // 711, empty
      0xDE, 0xAD, 0x02, 0xBE, 0x00, 0x00, 0x00, 0x0A, 0xFF, 0xFD,                   // 702, -3
      0xDE, 0xAD, 0x02, 0xC2, 0x00, 0x00, 0x00, 0x0D, 0x01, 0x02, 0x03, 0x04, 0x05, // 706
      0xDE, 0xAD, 0x00, 0x09, 0x00, 0x00, 0x00, 0x08,                               // 9, empty
  };
  const byte_string sent = pump_until_peer_reads(pinned.size());
  EXPECT_EQ(hex_of_bytes(sent), hex_of_bytes(pinned));
  // In the encoder's words "-" stands for an empty body. Comparing with both the literal bytes and
  // the encoder guards against one mistake made in channel and encoder alike.
  EXPECT_EQ(hex_of_bytes(sent), hex_of_bytes(python_frames({"frame", "711", "-", "frame", "702", "fffd", "frame",
                                                             "706", "0102030405", "frame", "9", "-"})));
}

TEST_F(ChannelTest, QueuesSeveralFramesOfOneReadInOrderWithinOnePump)
{
  // Python's frames in one write: decoded, undecodable and unknown types.
  ASSERT_TRUE(peer->write_all(python_frames({"frame", "702", "0102", "frame", "711", "-", "frame", "706", "a0a1a2",
                                             "frame", "711", "00", "frame", "4242", "beef", "frame", "702", "05"})));
  // Counts the pumps that left something to dispatch. One means that a single pump queued all six
  // frames and not one frame per call.
  size_t pumps_with_messages = 0;
  ASSERT_TRUE(poll_until(
      [&] {
        channel.pump();
        if (channel.dispatch_one_incoming_message()) {
          ++pumps_with_messages;
          channel.dispatch_incoming_messages();
        }
      },
      [&] { return !recorder.heard.empty(); }));
  EXPECT_EQ(pumps_with_messages, 1u);
  // Bytes 01 02 make 258. Type 711 with a body and 702 with one byte do not fit their classes, and
  // 4242 was never learned; all three are passed on raw in their place instead of being dropped.
  EXPECT_EQ(recorder.heard, std::vector<std::string>({"702:258", "711", "706:a0a1a2", "raw 711:00", "raw 4242:beef",
                                                      "raw 702:05"}));
  EXPECT_EQ(recorder.last_channel, &channel);
  EXPECT_TRUE(channel.isConnected());
}

TEST_F(ChannelTest, FramesSplitByteByByteYieldWholeMessages)
{
  const byte_string frames = python_frames({"frame", "702", "7fff", "frame", "706", "00112233445566778899"});
  // The first frame is 8 header bytes and 2 of body, so nothing may be heard after any of its
  // first nine bytes.
  const size_t first_end = 10;
  for (size_t i = 0; i < frames.size(); ++i) {
    ASSERT_EQ(peer->write_some(&frames[i], 1), 1u);
    channel.pump();
    channel.dispatch_incoming_messages();
    if (i + 1 < first_end) {
      ASSERT_TRUE(recorder.heard.empty()) << "after byte " << i;
    }
    // Only upper limits are checked inside the loop, since a byte just written may not have
    // reached the channel yet. The wait after the loop collects what is still on its way.
    if (i + 1 < frames.size()) {
      ASSERT_LE(recorder.heard.size(), 1u) << "after byte " << i;
    }
  }
  ASSERT_TRUE(pump_until_heard(2));
  EXPECT_EQ(recorder.heard, std::vector<std::string>({"702:32767", "706:00112233445566778899"}));
  EXPECT_TRUE(channel.isConnected());
}

// Each case: a valid frame, then a header the channel must refuse; the
// connection ends and the frame received whole before it stays.
TEST_F(ChannelTest, RefusedHeadersEndTheConnectionKeepingWholeFrames)
{
  // The header words are magic, type and total length. The total includes the 8 header bytes, so
  // anything below 8 is impossible, and the largest accepted total is 4194304 + 8 = 4194312;
  // 4194313 is one too many.
  struct refusal {
    const char* what;
    std::vector<std::string> header;
  } refusals[] = {
      {"another magic", {"header", "0xDEAE", "702", "10"}},
      {"a magic of zero", {"header", "0", "702", "10"}},
      {"a total length of 7", {"header", "0xDEAD", "702", "7"}},
      {"a total length of 0", {"header", "0xDEAD", "702", "0"}},
      {"a body of one byte past the bound", {"header", "0xDEAD", "706", "4194313"}},
      {"a body of the largest length", {"header", "0xDEAD", "706", "0xFFFFFFFF"}},
  };
  for (const refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    // The first case uses the connection made in SetUp. Each later one connects again, because the
    // case before ended the connection; the same channel is reused with its inflater and handler.
    if (!channel.isConnected()) {
      recorder.heard.clear();
      channel.connect(loopback(listener.port()));
      ASSERT_TRUE(channel.isConnected());
      peer.reset(new LoopbackPeer(listener.accept_one()));
    }
    std::vector<std::string> words = {"frame", "702", "0001"};
    words.insert(words.end(), r.header.begin(), r.header.end());
    ASSERT_TRUE(peer->write_all(python_frames(words)));
    ASSERT_TRUE(pump_until_disconnected());
    // Dispatched only after the connection has ended: the good frame must still be in the queue.
    channel.dispatch_incoming_messages();
    EXPECT_EQ(recorder.heard, std::vector<std::string>({"702:1"}));
    // The peer sees the close.
    byte_string ignored;
    EXPECT_TRUE(poll_until([] {}, [&] { return !peer->read_available(ignored); }));
  }
}

TEST_F(ChannelTest, BodyOfExactlyTheBoundIsAccepted)
{
  const uint32 length = CommunicationsChannel::kMaximumBodyLength;
  // Pins the bound itself, since the totals in the refusal cases are written out as numbers that
  // depend on it.
  ASSERT_EQ(length, 4194304u);
  byte_string frame = python_frames({"header", "0xDEAD", "706", std::to_string(length + 8)});
  // The factor 7 alone would repeat every 256 bytes. Adding i >> 12 shifts the pattern by one
  // every 4096 bytes, so a block that is lost, doubled or misplaced shows up in the comparison.
  for (uint32 i = 0; i < length; ++i)
    frame.push_back(uint8(i * 7 + (i >> 12)));
  size_t written = 0;
  Message* received = nullptr;
  ASSERT_TRUE(poll_until(
      [&] {
        // Writes only what the socket takes at the moment and continues from there on the next
        // turn. Writer and reader share one thread, so waiting for all four megabytes to be
        // written would leave nobody to read them.
        written += peer->write_some(frame.data() + written, frame.size() - written);
        // There is no explicit pump in this loop: asking whether a message is available takes in
        // the waiting bytes itself.
        if (channel.is_message_available())
          received = channel.receive_message(0, 0);
      },
      [&] { return received || !channel.isConnected(); }));
  std::unique_ptr<Message> message(received);
  auto* map = dynamic_cast<MapMessage*>(message.get());
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->length(), length);
  // A plain comparison, so a failure does not print two bodies of four megabytes.
  EXPECT_TRUE(byte_string(map->buffer(), map->buffer() + length) == byte_string(frame.begin() + 8, frame.end()));
  EXPECT_TRUE(channel.isConnected());
}

// Each case: a whole frame, then the peer closes (or resets) after some bytes
// of the next one.
TEST_F(ChannelTest, PeerEndingMidFrameLosesOnlyTheUnfinishedFrame)
{
  const byte_string whole = python_frames({"frame", "706", "0a0b"});
  const byte_string next = python_frames({"frame", "706", "0102030405060708"});
  struct ending {
    const char* what;
    // The next frame has 16 bytes, 8 of header and 8 of body, so 12 stops it after four body
    // bytes.
    size_t bytes_of_next;
    bool reset;
  } endings[] = {
      {"between frames", 0, false},
      {"inside the header", 3, false},
      {"after the header", 8, false},
      {"inside the body", 12, false},
      {"reset inside the body", 12, true},
  };
  for (const ending& e : endings) {
    SCOPED_TRACE(e.what);
    if (!channel.isConnected()) {
      channel.connect(loopback(listener.port()));
      ASSERT_TRUE(channel.isConnected());
      peer.reset(new LoopbackPeer(listener.accept_one()));
    }
    byte_string bytes = whole;
    bytes.insert(bytes.end(), next.begin(), next.begin() + long(e.bytes_of_next));
    ASSERT_TRUE(peer->write_all(bytes));
    // A reset throws away what the channel has not read yet: let it read.
    if (e.reset) {
      // Waiting for the whole frame to be queued makes sure it is out of the socket before the
      // reset discards what is left there.
      ASSERT_TRUE(poll_until([&] { channel.pump(); }, [&] { return channel.is_message_available(); }));
    }
    peer->close(e.reset);
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(pump_until_disconnected());
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // A reset prints one line, checked only at its start because the SDL error text after it may
    // vary; 104 is the Linux number for a connection reset. An ordinary close prints nothing.
    if (e.reset)
      EXPECT_EQ(printed.rfind("theResult == -1 ; errno == 104 ; strerror() == Connection reset by peer ; "
                              "SDL_GetError() == ",
                              0),
                0u)
          << printed;
    else
      EXPECT_EQ(printed, "");
    // The whole frame can still be taken; nothing of the unfinished one comes.
    std::unique_ptr<Message> message(channel.receive_message(1000, 1000));
    EXPECT_EQ(describe(message.get()), "706:0a0b");
    // With no time allowed, null shows that the queue is empty: the begun frame was not passed on
    // in part.
    message.reset(channel.receive_message(0, 0));
    EXPECT_EQ(message, nullptr);
  }
}

TEST_F(ChannelTest, DisconnectDropsEverythingAndSendsNothingMore)
{
  ASSERT_TRUE(peer->write_all(python_frames({"frame", "711", "-", "frame", "706", "0102"})));
  ASSERT_TRUE(poll_until([&] { channel.pump(); }, [&] { return channel.is_message_available(); }));
  // Leaves messages waiting in both directions when the channel is disconnected.
  channel.enqueue_outgoing_message(IdentifierMessage(5));
  channel.disconnect();
  EXPECT_FALSE(channel.isConnected());
  // Unlike a connection ended by the peer, where whole frames can still be taken, a call to
  // disconnect also empties the incoming queue.
  EXPECT_FALSE(channel.dispatch_one_incoming_message());
  EXPECT_FALSE(channel.is_message_available());
  // Queuing and pumping on a channel that is not connected is allowed and has no effect.
  channel.enqueue_outgoing_message(IdentifierMessage(6));
  channel.pump();
  EXPECT_TRUE(recorder.heard.empty());
  const IPaddress none = channel.peer_address();
  EXPECT_EQ(none.host, 0u);
  EXPECT_EQ(none.port, 0);
  // The peer reads only the end of the connection.
  byte_string got;
  // Reads until the end of the connection and gathers every byte on the way, so an empty result
  // shows that neither 5 nor 6 was sent.
  EXPECT_TRUE(poll_until([] {}, [&] { return !peer->read_available(got); }));
  EXPECT_TRUE(got.empty());
}

TEST_F(ChannelTest, FailedSendEndsTheConnection)
{
  // Our side can no longer send while the peer is still there to read from:
  // the send fails with nothing to receive.
  const int descriptor = descriptor_with_peer_port(listener.port());
  ASSERT_GE(descriptor, 0);
  // Closes only the sending half, so the next write fails while reading would still find an open,
  // silent connection.
  ASSERT_EQ(shutdown(descriptor, SHUT_WR), 0);
  channel.enqueue_outgoing_message(IdentifierMessage(1));
  channel.pump();
  EXPECT_FALSE(channel.isConnected());

  // A reset peer: whichever side meets it first ends the connection.
  channel.connect(loopback(listener.port()));
  ASSERT_TRUE(channel.isConnected());
  peer.reset(new LoopbackPeer(listener.accept_one()));
  peer->close(true);
  std::vector<uint8> data(65536, 0x11);
  const MapMessage map(data.data(), uint32(data.size()));
  ::testing::internal::CaptureStdout();
  // A new message is queued on every turn so that each pump has something to send. The end may be
  // noticed by a read or by a write, so the printed text is captured but not compared.
  EXPECT_TRUE(poll_until(
      [&] {
        channel.enqueue_outgoing_message(map);
        channel.pump();
      },
      [&] { return !channel.isConnected(); }));
  ::testing::internal::GetCapturedStdout();
}

TEST_F(ChannelTest, HandlerMayDisconnectTheChannelItIsGiven)
{
  class Disconnecting : public MessageHandler {
  public:
    void handle(Message* message, CommunicationsChannel* channel) override
    {
      heard.push_back(describe(message));
      // Disconnects while the channel is in the middle of dispatching. The dispatch must then
      // stop: the second message is dropped with the queue and is not handed over.
      channel->disconnect();
    }
    std::vector<std::string> heard;
  } disconnecting;
  channel.set_message_handler(&disconnecting);
  ASSERT_TRUE(peer->write_all(python_frames({"frame", "702", "0001", "frame", "702", "0002"})));
  ASSERT_TRUE(poll_until([&] { channel.pump(); }, [&] { return channel.is_message_available(); }));
  channel.dispatch_incoming_messages();
  EXPECT_EQ(disconnecting.heard, std::vector<std::string>({"702:1"}));
  EXPECT_FALSE(channel.isConnected());
}

TEST_F(ChannelTest, ReceiveMessageWaitsForTheOldestWithinItsTimeOuts)
{
  ASSERT_TRUE(peer->write_all(python_frames({"frame", "702", "0003", "frame", "711", "-"})));
  ASSERT_TRUE(poll_until([&] { channel.pump(); }, [&] { return channel.is_message_available(); }));

  // Already queued: taken even with no time at all, and not dispatched.
  std::unique_ptr<Message> message(channel.receive_message(0, 0));
  EXPECT_EQ(describe(message.get()), "702:3");
  message.reset(channel.receive_message(0, 0));
  EXPECT_EQ(describe(message.get()), "711");
  EXPECT_TRUE(recorder.heard.empty());

  // A quiet peer: the inactivity time-out, then the overall one, ends the wait.
  ReadingMachineClock clock;
  // The channel's waits are measured on this clock for the rest of the test, and the test reads
  // its start and end times from the same one.
  ScopedMachineClock installed(clock);
  uint32 start = clock.ticks_ms();
  // The first argument limits the whole wait and the second the time without activity. Here 200 ms
  // of silence ends it long before 100000; in the next call the overall 300 ms comes first. The
  // upper limits allow for some overshoot.
  EXPECT_EQ(channel.receive_message(100000, 200), nullptr);
  uint32 waited = clock.ticks_ms() - start;
  EXPECT_GE(waited, 200u);
  EXPECT_LT(waited, 400u);
  start = clock.ticks_ms();
  EXPECT_EQ(channel.receive_message(300, 100000), nullptr);
  waited = clock.ticks_ms() - start;
  EXPECT_GE(waited, 300u);
  EXPECT_LT(waited, 500u);
  EXPECT_TRUE(channel.isConnected());

  // A closed peer ends it at once.
  peer->close();
  start = clock.ticks_ms();
  EXPECT_EQ(channel.receive_message(1000000, 1000000), nullptr);
  // Far below the million allowed, so it was the closed connection that ended the wait and not a
  // time-out.
  EXPECT_LT(clock.ticks_ms() - start, 100000u);
  EXPECT_FALSE(channel.isConnected());
}

TEST_F(ChannelTest, WaitForOneTypeDispatchesThoseBeforeItAndKeepsThoseAfter)
{
  ASSERT_TRUE(peer->write_all(python_frames(
      {"frame", "702", "0001", "frame", "4242", "00", "frame", "706", "0102", "frame", "711", "-", "frame", "702",
       "0002", "frame", "711", "-"})));
  ASSERT_TRUE(poll_until([&] { channel.pump(); }, [&] { return channel.is_message_available(); }));
  // Goes through the queue in order: 702, 4242 and 706 go to the handler, the first 711 is
  // returned, and the 702 and 711 behind it stay queued.
  std::unique_ptr<Message> message(channel.receive_specific_message(711, 5000, 5000));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->type(), 711);
  EXPECT_EQ(recorder.heard, std::vector<std::string>({"702:1", "raw 4242:00", "706:0102"}));

  // A raw message never answers a wait for its inflated type.
  recorder.heard.clear();
  ASSERT_TRUE(peer->write_all(python_frames({"frame", "702", "05", "frame", "702", "0007"})));
  // Returns the 702 with value 2 left over from the first part, so nothing has been dispatched
  // yet.
  message.reset(channel.receive_specific_message(702, 5000, 5000));
  EXPECT_EQ(describe(message.get()), "702:2");
  // On the way to the 7 the left-over 711 goes to the handler, and so does the one-byte 702: it
  // could not be decoded and does not count as a 702, although its frame carries that number.
  message.reset(channel.receive_specific_message(702, 5000, 5000));
  EXPECT_EQ(describe(message.get()), "702:7");
  EXPECT_EQ(recorder.heard, std::vector<std::string>({"711", "raw 702:05"}));

  // The typed form hands back the class it waits for.
  ASSERT_TRUE(peer->write_all(python_frames({"frame", "706", "ff", "frame", "711", "-"})));
  // Returns the message already as its own class; the 706 in front of it still goes to the
  // handler.
  std::unique_ptr<EndOfLevelDataMessage> end(channel.receive_specific_message_or_throw<EndOfLevelDataMessage>(5000,
                                                                                                           5000));
  EXPECT_EQ(end->type(), 711);
  EXPECT_EQ(recorder.heard.back(), "706:ff");
}

TEST_F(ChannelTest, WaitForOneTypeTimesOutHavingPassedOnEveryOther)
{
  ASSERT_TRUE(peer->write_all(python_frames({"frame", "702", "0001", "frame", "706", "ab", "frame", "702", "0002"})));
  ASSERT_TRUE(poll_until([&] { channel.pump(); }, [&] { return channel.is_message_available(); }));

  ReadingMachineClock clock;
  ScopedMachineClock installed(clock);
  uint32 start = clock.ticks_ms();
  // The overall limit of 1000 ms ends this wait. The messages passed over on the way have been
  // dispatched and are not put back in the queue.
  EXPECT_EQ(channel.receive_specific_message(711, 1000, 100000), nullptr);
  const uint32 waited = clock.ticks_ms() - start;
  EXPECT_GE(waited, 1000u);
  EXPECT_LT(waited, 1200u);
  EXPECT_EQ(recorder.heard, std::vector<std::string>({"702:1", "706:ab", "702:2"}));
  EXPECT_TRUE(channel.isConnected());
  // No time at all: nothing is even looked at.
  EXPECT_EQ(channel.receive_specific_message(711, 0, 100000), nullptr);

  try {
    channel.receive_specific_message_or_throw<EndOfLevelDataMessage>(500, 500);
    // Reached only if the call returns: where the plain form gives null after a time-out, this one
    // must throw.
    ADD_FAILURE() << "no exception";
  } catch (const CommunicationsChannel::FailedToReceiveSpecificMessageException& e) {
    EXPECT_STREQ(e.what(), "Did not receive message of expected specific type");
  }
}

TEST_F(ChannelTest, FlushWaitsForTheQueueToDrainOrForTheTimeOuts)
{
  // The peer reads nothing: megabytes past the sockets' buffers (kept small
  // here) stay queued until the inactivity time-out ends the flush.
  const int descriptor = descriptor_with_peer_port(listener.port());
  ASSERT_GE(descriptor, 0);
  // Both buffers are made small so that three megabytes cannot disappear into them; otherwise the
  // flush could finish without the peer reading anything.
  const int small = 64 * 1024;
  ASSERT_EQ(setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small)), 0);
  ASSERT_EQ(setsockopt(peer->socket_descriptor(), SOL_SOCKET, SO_RCVBUF, &small, sizeof(small)), 0);
  std::vector<uint8> data(1024 * 1024);
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = uint8(i ^ (i >> 11));
  const MapMessage map(data.data(), uint32(data.size()));
  const size_t count = 3;
  for (size_t i = 0; i < count; ++i)
    channel.enqueue_outgoing_message(map);
  ASSERT_TRUE(peer->write_all(python_frames({"frame", "702", "0009"})));
  {
    // The clock is installed for this block only, so the polling that follows runs on the usual
    // one again.
    ReadingMachineClock clock;
    ScopedMachineClock installed(clock);
    const uint32 start = clock.ticks_ms();
    // With true as its first argument the flush also dispatches what arrives while it waits, so
    // the recorder hears the peer's 702 without a separate dispatch.
    channel.flush_outgoing_messages(true, 100000, 300);
    const uint32 waited = clock.ticks_ms() - start;
    // The inactivity limit counts from the last progress, so the wait may be longer than 300 ms by
    // the time in which bytes still moved. It must end before the overall limit.
    EXPECT_GE(waited, 300u);
    EXPECT_LT(waited, 100000u);
  }
  EXPECT_TRUE(channel.isConnected());
  EXPECT_EQ(recorder.heard, std::vector<std::string>({"702:9"}));

  // Read by the peer, everything arrives, in order and whole.
  const byte_string got = pump_until_peer_reads(count * (8 + data.size()));
  ASSERT_EQ(got.size(), count * (8 + data.size()));
  for (size_t k = 0; k < count; ++k) {
    const size_t at = k * (8 + data.size());
    // Type 0x02c2 is 706, and the length 0x00100008 is 1048576 bytes of body plus 8 of header.
    // Finding it at each multiple of that size shows that the frames follow one another without a
    // gap.
    EXPECT_EQ(hex_of_bytes(byte_string(got.begin() + long(at), got.begin() + long(at) + 8)), "dead02c200100008");
    EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin() + long(at) + 8)) << k;
  }

  // A small message drains on the first pump of the flush.
  channel.enqueue_outgoing_message(IdentifierMessage(1));
  channel.flush_outgoing_messages(false, 10000, 10000);
  // The test does not dispatch or pump between the flush and this read, and the ten bytes are the
  // 8-byte header with the number 1.
  EXPECT_EQ(hex_of_bytes(pump_until_peer_reads(10)), "dead02be0000000a0001");
}

TEST_F(ChannelTest, ConnectingRefusesWhatIsNoConnection)
{
  // The death test runs the call in a child process, so the failed assertion ends only the child
  // and the channel here is still connected.
  EXPECT_DEATH(channel.connect(loopback(listener.port())), "Assertion failed: !isConnected\\(\\)");

  IPaddress peer_of_channel = channel.peer_address();
  EXPECT_EQ(peer_of_channel.host, htonl(INADDR_LOOPBACK));
  EXPECT_EQ(SDLNet_Read16(&peer_of_channel.port), listener.port());

  const int descriptor = descriptor_with_peer_port(listener.port());
  ASSERT_GE(descriptor, 0);
  // A blocking socket would let a pump hang on a quiet peer, so the flag is checked on the
  // descriptor itself.
  EXPECT_EQ(fcntl(descriptor, F_GETFL) & O_NONBLOCK, O_NONBLOCK);

  channel.disconnect();
  CommunicationsChannel other;
  // A port on which nothing listens, so the connection is refused.
  const uint16_t unused = unused_loopback_port();
  other.connect(loopback(unused));
  EXPECT_FALSE(other.isConnected());
  // Names under "invalid" are reserved and never resolve, so this fails in the name lookup and not
  // in connecting.
  other.connect_by_name("no-such-host.invalid", listener.port());
  EXPECT_FALSE(other.isConnected());
  other.connect_by_name(nullptr, listener.port());
  EXPECT_FALSE(other.isConnected());

  // SDL_net would open these as listeners of their own.
  IPaddress any;
  any.host = INADDR_ANY;
  SDLNet_Write16(unused, &any.port);
  other.connect(any);
  EXPECT_FALSE(other.isConnected());
  // Confirms from outside that the refused address did not leave a listening socket behind.
  EXPECT_EQ(connect_to_loopback(unused), -1);

  // The failed attempts have left this channel usable: it can still make a good connection.
  other.connect_by_name("127.0.0.1", listener.port());
  EXPECT_TRUE(other.isConnected());
}

// Does not use the fixture, so it initialises SDL and SDL_net itself and may be run alone.
TEST(ChannelListener, AcceptsWithoutWaitingAndMakesNonBlockingChannels)
{
  SDL_Init(SDL_INIT_NOPARACHUTE);
  SDLNet_Init();
  std::unique_ptr<CommunicationsChannelListener> listener;
  uint16_t port = 0;
  // Another process may take the port between finding it free and listening on it, so a few fresh
  // ports are tried.
  for (int attempt = 0; attempt < 5 && !(listener && listener->isListening()); ++attempt) {
    port = unused_loopback_port();
    listener.reset(new CommunicationsChannelListener(port));
  }
  ASSERT_TRUE(listener->isListening());
  // Nobody has connected yet: the call must return null at once instead of waiting for someone.
  EXPECT_EQ(listener->accept_connection(), nullptr);

  CommunicationsChannel joiner;
  joiner.connect_by_name("127.0.0.1", port);
  ASSERT_TRUE(joiner.isConnected());
  std::unique_ptr<CommunicationsChannel> accepted;
  ASSERT_TRUE(poll_until([&] { accepted.reset(listener->accept_connection()); }, [&] { return accepted != nullptr; }));
  ASSERT_TRUE(accepted->isConnected());
  EXPECT_EQ(listener->accept_connection(), nullptr);

  IPaddress joiner_address = accepted->peer_address();
  // Both ends of the connection are in this process. Looking for the joiner's port as the peer
  // finds the accepted end, whose own blocking mode is to be checked.
  const int descriptor = descriptor_with_peer_port(SDLNet_Read16(&joiner_address.port));
  ASSERT_GE(descriptor, 0);
  EXPECT_EQ(fcntl(descriptor, F_GETFL) & O_NONBLOCK, O_NONBLOCK);

  // Messages both ways, decoded on each side.
  MessageInflater inflater;
  inflater.learn_message_prototype(IdentifierMessage());
  joiner.set_message_inflater(&inflater);
  // Both channels share one inflater, so it must outlive their use of it here.
  accepted->set_message_inflater(&inflater);
  accepted->enqueue_outgoing_message(IdentifierMessage(42));
  // One pump on the sending side puts the message on the wire; the receiving side pumps for itself
  // while it waits.
  accepted->pump();
  std::unique_ptr<Message> message(joiner.receive_specific_message(702, 10000, 10000));
  EXPECT_EQ(describe(message.get()), "702:42");
  joiner.enqueue_outgoing_message(IdentifierMessage(-42));
  joiner.pump();
  message.reset(accepted->receive_specific_message(702, 10000, 10000));
  EXPECT_EQ(describe(message.get()), "702:-42");

  // A port already taken leaves a listener without a socket, which accepts nothing.
  CommunicationsChannelListener second(port);
  // The first listener still holds the port, so the second gets no socket. Its constructor does
  // not report this; isListening has to be asked.
  EXPECT_FALSE(second.isListening());
  EXPECT_EQ(second.accept_connection(), nullptr);
}
