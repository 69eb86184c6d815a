// Messages deflated and inflated by type, the inflater's fall-back to the
// raw form, and the routing of the dispatcher and the handler adapters.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "AStream.h"
#include "Message.h"
#include "fork_fixtures.h"

namespace {

typedef std::vector<uint8> bytes_t;
typedef TemplatizedSimpleMessage<702, int16> IdentifierMessage;
typedef DatalessMessage<711> EndOfLevelDataMessage;

// Copies the body out so that tests can compare it by value with a list of bytes.
bytes_t body_of(const UninflatedMessage& raw) { return bytes_t(raw.buffer(), raw.buffer() + raw.length()); }

// Builds a message as if it had just arrived: the type and size are given first, then the body is
// filled in through buffer(). An empty body skips memcpy, since data() of an empty vector may be
// null.
std::unique_ptr<UninflatedMessage> raw_message(MessageTypeID type, const bytes_t& body)
{
  std::unique_ptr<UninflatedMessage> raw(new UninflatedMessage(type, uint32(body.size())));
  if (!body.empty())
    memcpy(raw->buffer(), body.data(), body.size());
  return raw;
}

// A small message of two fields, and one whose decoder raises what a
// stream never does.
class PairMessage : public SmallMessageHelper {
public:
  enum { kType = 900 };
  // The defaults allow PairMessage() as a prototype and let ThrowingMessage be built without
  // arguments.
  PairMessage(int32 a = 0, uint16 b = 0) : a(a), b(b) {}
  MessageTypeID type() const override { return kType; }
  PairMessage* clone() const override { return new PairMessage(*this); }
  // Reads the fields in the order deflate_body writes them, four bytes of a and then two of b. It
  // always returns true, so a body that is too short has to be noticed by the stream, not by this
  // result.
  bool inflate_body(AIStream& stream) override
  {
    stream >> a >> b;
    return true;
  }
  void deflate_body(AOStream& stream) const override { stream << a << b; }
  int32 a;
  uint16 b;
};

// Overrides clone as well as the decoder: the inherited clone would produce a plain PairMessage,
// and the inflater would then decode with that one.
class ThrowingMessage : public PairMessage {
public:
  enum { kType = 901 };
  MessageTypeID type() const override { return kType; }
  ThrowingMessage* clone() const override { return new ThrowingMessage(*this); }
  // Throws before reading anything, so even a body of the right six bytes cannot be decoded.
  bool inflate_body(AIStream&) override { throw std::runtime_error("decoder gave up"); }
};

// A small message of any number of bytes, to reach the body's bound.
class PaddingMessage : public SmallMessageHelper {
public:
  explicit PaddingMessage(size_t count) : count(count) {}
  MessageTypeID type() const override { return 902; }
  PaddingMessage* clone() const override { return new PaddingMessage(*this); }
  bool inflate_body(AIStream&) override { return true; }
  void deflate_body(AOStream& stream) const override
  {
    // Byte i holds i modulo 256, so the expected value at any position can be worked out: position
    // 4095 holds 255.
    for (size_t i = 0; i < count; ++i)
      stream << uint8(i);
  }
  size_t count;
};

// Counts its clones' deletions through a shared counter.
class CountedMessage : public BigChunkOfDataMessage {
public:
  CountedMessage(MessageTypeID type, int* deletions) : BigChunkOfDataMessage(type), deletions(deletions) {}
  // The copy shares the counter's address, so deleting an original or any of its clones adds to
  // the same total.
  CountedMessage(const CountedMessage& other) : BigChunkOfDataMessage(other), deletions(other.deletions) {}
  ~CountedMessage() override { ++*deletions; }
  CountedMessage* clone() const override { return new CountedMessage(*this); }
  int* deletions;
};

} // namespace

TEST(Message, RawMessageAnswersTheUndecodedTypeAndCopiesWhole)
{
  auto raw = raw_message(706, {1, 2, 3});
  // type() answers 0xFFFF for a message still in raw form, while inflated_type() keeps the type
  // its bytes would decode to.
  EXPECT_EQ(raw->type(), 0xFFFF);
  EXPECT_EQ(raw->inflated_type(), 706);

  std::unique_ptr<UninflatedMessage> copy(raw->clone());
  std::unique_ptr<UninflatedMessage> deflated(raw->deflate());
  for (const UninflatedMessage* m : {copy.get(), deflated.get()}) {
    EXPECT_EQ(m->inflated_type(), 706);
    EXPECT_EQ(body_of(*m), bytes_t({1, 2, 3}));
    // Each copy needs a buffer of its own, since all three messages are deleted separately.
    EXPECT_NE(m->buffer(), raw->buffer());
  }

  // Starts with another type and no body, so both must be taken over from the source for the
  // checks to pass.
  UninflatedMessage other(5, 0);
  EXPECT_TRUE(other.inflate_from(*raw));
  EXPECT_EQ(other.inflated_type(), 706);
  EXPECT_EQ(body_of(other), bytes_t({1, 2, 3}));
  // Inflating from itself must leave the bytes intact, which an implementation that released its
  // buffer before copying would fail.
  EXPECT_TRUE(other.inflate_from(other));
  EXPECT_EQ(body_of(other), bytes_t({1, 2, 3}));
}

TEST(Message, SmallMessageBodiesArePinnedBigEndian)
{
  // -2 is 0xFFFFFFFE in two's complement. It goes out high byte first and 0xABCD follows without
  // padding, six bytes in all.
  std::unique_ptr<UninflatedMessage> pair(PairMessage(-2, 0xABCD).deflate());
  EXPECT_EQ(pair->inflated_type(), 900);
  EXPECT_EQ(body_of(*pair), bytes_t({0xFF, 0xFF, 0xFF, 0xFE, 0xAB, 0xCD}));

  std::unique_ptr<UninflatedMessage> identifier(IdentifierMessage(0x1234).deflate());
  EXPECT_EQ(identifier->inflated_type(), 702);
  EXPECT_EQ(body_of(*identifier), bytes_t({0x12, 0x34}));

  std::unique_ptr<UninflatedMessage> dataless(EndOfLevelDataMessage().deflate());
  EXPECT_EQ(dataless->inflated_type(), 711);
  EXPECT_EQ(dataless->length(), 0u);
}

TEST(Message, SimpleMessageBodyAgreesWithPythonStruct)
{
  // Zero, both signs and both ends of the int16 range. For example, -32768 must come out as 8000
  // and -1 as ffff.
  for (int16 value : {int16(0), int16(1), int16(-1), int16(702), int16(-32768), int16(32767)}) {
    std::unique_ptr<UninflatedMessage> raw(IdentifierMessage(value).deflate());
    // The format '>h' is a big-endian signed 16-bit value, an independent statement of the same
    // layout. print ends its output with a newline, which is why one is added to our text in the
    // comparison.
    const std::string python = python_output("import struct,sys\nprint(struct.pack('>h', int(sys.argv[1])).hex())\n",
                                             {std::to_string(value)});
    ASSERT_FALSE(python.empty()) << "python3 must be installed";
    std::string ours;
    for (uint8 b : body_of(*raw)) {
      static const char digits[] = "0123456789abcdef";
      ours += digits[b >> 4];
      ours += digits[b & 15];
    }
    EXPECT_EQ(ours + "\n", python) << value;
  }
}

TEST(Message, SmallMessageBodyIsBoundedAt4096Bytes)
{
  std::unique_ptr<UninflatedMessage> full(PaddingMessage(4096).deflate());
  EXPECT_EQ(full->length(), 4096u);
  // The last byte is checked as well as the length, to show that the body was written up to the
  // bound.
  EXPECT_EQ(full->buffer()[4095], uint8(4095));
  // One byte past the bound must throw, not hand back a body cut to 4096 bytes.
  EXPECT_THROW(PaddingMessage(4097).deflate(), AStream::failure);
}

TEST(Message, BigChunkCopiesItsBytesAndKeepsItsType)
{
  const uint8 data[] = {9, 8, 7};
  BigChunkOfDataMessage chunk(3, data, 3);
  EXPECT_EQ(chunk.type(), 3);
  EXPECT_NE(chunk.buffer(), data);

  auto raw = raw_message(706, {1, 2, 3, 4});
  EXPECT_TRUE(chunk.inflate_from(*raw));
  // Inflating replaces the body only: the chunk stays type 3 although the raw message carries 706.
  EXPECT_EQ(chunk.type(), 3);
  EXPECT_EQ(bytes_t(chunk.buffer(), chunk.buffer() + chunk.length()), bytes_t({1, 2, 3, 4}));

  // The source lies inside the chunk's own buffer, so the bytes must be copied before that buffer
  // is released. From 1, 2, 3, 4 the two bytes at offset 1 are 2, 3.
  chunk.copy_buffer_from(chunk.buffer() + 1, 2);
  EXPECT_EQ(bytes_t(chunk.buffer(), chunk.buffer() + chunk.length()), bytes_t({2, 3}));
  // A null source with length zero is the way to empty a chunk, and its buffer is null afterwards.
  chunk.copy_buffer_from(nullptr, 0);
  EXPECT_EQ(chunk.buffer(), nullptr);
  EXPECT_EQ(chunk.length(), 0u);

  MapMessage map(data, 3);
  std::unique_ptr<Message> copy(map.clone());
  // The clone is made through the base interface, so this shows that it is still a MapMessage and
  // not just a big chunk.
  ASSERT_NE(dynamic_cast<MapMessage*>(copy.get()), nullptr);
  std::unique_ptr<UninflatedMessage> deflated(copy->deflate());
  EXPECT_EQ(deflated->inflated_type(), 706);
  EXPECT_EQ(body_of(*deflated), bytes_t({9, 8, 7}));
  EXPECT_EQ(PhysicsMessage().type(), 707);
  EXPECT_EQ(LuaMessage().type(), 708);
}

// Each case: the raw message fed to an inflater that knows 702, 706 (a map),
// 711, 900 and 901, and whether it decodes.
TEST(MessageInflater, DecodesByTypeAndFallsBackToTheRawCopy)
{
  MessageInflater inflater;
  // The prototypes are temporaries that end with each statement, so the inflater has to keep
  // clones of them.
  inflater.learn_message_prototype(IdentifierMessage());
  inflater.learn_message_prototype(MapMessage());
  inflater.learn_message_prototype(EndOfLevelDataMessage());
  inflater.learn_message_prototype(PairMessage());
  inflater.learn_message_prototype(ThrowingMessage());

  // Bytes left over do not stop a 702 from decoding, but a 711 must have no body at all, so a
  // single byte keeps it raw. A map takes any length, including none.
  struct inflation_case {
    const char* what;
    MessageTypeID type;
    bytes_t body;
    MessageTypeID decoded_type; // 0xFFFF: stays raw
  } cases[] = {
      {"a short value", 702, {0xFF, 0xFE}, 702},
      {"a short value with bytes left over", 702, {0, 5, 1, 2}, 702},
      {"a short value cut short", 702, {0x01}, 0xFFFF},
      {"a map of any length", 706, bytes_t(10000, 0x5A), 706},
      {"an empty map", 706, {}, 706},
      {"the end of the level data", 711, {}, 711},
      {"the end of the level data with a body", 711, {0}, 0xFFFF},
      {"two fields", 900, {0, 0, 1, 0, 0, 7}, 900},
      {"two fields cut short", 900, {0, 0, 1, 0, 0}, 0xFFFF},
      {"a decoder that raises something else", 901, {0, 0, 0, 0, 0, 0}, 0xFFFF},
      {"a type without a prototype", 4242, {1, 2}, 0xFFFF},
  };
  for (const inflation_case& c : cases) {
    SCOPED_TRACE(c.what);
    auto raw = raw_message(c.type, c.body);
    std::unique_ptr<Message> message(inflater.inflate(*raw));
    // Failure to decode is not reported as null: the caller owns a message in every case and tells
    // the outcome from its type.
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->type(), c.decoded_type);
    if (c.decoded_type == 0xFFFF) {
      auto* copy = dynamic_cast<UninflatedMessage*>(message.get());
      ASSERT_NE(copy, nullptr);
      // The fallback must be a new object, because raw and message each delete what they hold.
      EXPECT_NE(copy, raw.get());
      EXPECT_EQ(copy->inflated_type(), c.type);
      EXPECT_EQ(body_of(*copy), c.body);
    }
  }

  // 0xFFFE read as a signed 16-bit value is -2, which shows that the sign survives decoding.
  auto raw = raw_message(702, {0xFF, 0xFE});
  std::unique_ptr<Message> decoded(inflater.inflate(*raw));
  EXPECT_EQ(static_cast<IdentifierMessage*>(decoded.get())->value(), -2);
  // The first four bytes give 0x80000001, with the sign bit set and the lowest bit too, so a wrong
  // byte order would show. The last two give 0xBEEF.
  raw = raw_message(900, {0x80, 0, 0, 1, 0xBE, 0xEF});
  decoded.reset(inflater.inflate(*raw));
  EXPECT_EQ(static_cast<PairMessage*>(decoded.get())->a, int32(0x80000001));
  EXPECT_EQ(static_cast<PairMessage*>(decoded.get())->b, 0xBEEF);
  raw = raw_message(706, {4, 5});
  decoded.reset(inflater.inflate(*raw));
  auto* map = dynamic_cast<MapMessage*>(decoded.get());
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(bytes_t(map->buffer(), map->buffer() + map->length()), bytes_t({4, 5}));
}

TEST(MessageInflater, PrototypesAreReplacedRemovedAndDeletedOnce)
{
  // Lives outside the block so that it is still there to count the destructors that run at the
  // block's end.
  int deletions = 0;
  {
    MessageInflater inflater;
    CountedMessage first(7, &deletions), second(7, &deletions);
    inflater.learn_message_prototype(first);
    EXPECT_EQ(deletions, 0);
    // The type given here is the key, whatever the message's own type. Key 7 is already taken, so
    // the old clone is deleted as the new one goes in.
    inflater.learn_prototype_for_type(7, second);
    EXPECT_EQ(deletions, 1); // the first clone
    // The same message under a second key gets its own clone, which removing type 7 later leaves
    // in place.
    inflater.learn_prototype_for_type(8, second);

    auto raw = raw_message(7, {1});
    // The result is a clone of the type 7 prototype, so resetting it raises the count from 1 to 2
    // while the prototype stays.
    std::unique_ptr<Message> message(inflater.inflate(*raw));
    EXPECT_EQ(message->type(), 7);
    message.reset();
    EXPECT_EQ(deletions, 2);

    inflater.remove_prototype_for_type(7);
    EXPECT_EQ(deletions, 3);
    // Removing a type that is already gone, or was never learned, changes nothing, so the count
    // stays at 3.
    inflater.remove_prototype_for_type(7);
    inflater.remove_prototype_for_type(1234);
    EXPECT_EQ(deletions, 3);
    message.reset(inflater.inflate(*raw));
    EXPECT_EQ(message->type(), 0xFFFF);
  }
  // The type 8 clone with the inflater, and the two of the test.
  EXPECT_EQ(deletions, 6);
}

namespace {

// One call of a handler. The pointers are not owned and serve to compare addresses, so entries
// mean something only while the test's messages exist.
struct heard {
  std::string by;
  Message* message;
  CommunicationsChannel* channel;
};
// Shared by all the handlers below, in order of arrival. Tests clear it before each stage so that
// counts and positions start from zero.
std::vector<heard> hearings;

class RecordingHandler : public MessageHandler {
public:
  explicit RecordingHandler(const char* name) : name(name) {}
  void handle(Message* message, CommunicationsChannel* channel) override
  {
    hearings.push_back({name, message, channel});
  }
  std::string name;
};

// The message can be null here, so it is recorded without being read.
void heard_identifier(IdentifierMessage* message, CommunicationsChannel* channel)
{
  hearings.push_back({"function", message, channel});
}

// Has no base class: MessageHandlerMethod needs only an object and a member function of matching
// signature.
struct Listener {
  void on_pair(PairMessage* message, CommunicationsChannel* channel)
  {
    hearings.push_back({"method", message, channel});
  }
  void on_any(Message* message, CommunicationsChannel* channel) { hearings.push_back({"any", message, channel}); }
};

} // namespace

TEST(MessageDispatcher, RoutesByTypeThenToTheDefault)
{
  hearings.clear();
  RecordingHandler identifiers("identifiers"), raw("raw"), fallback("default");
  MessageDispatcher dispatcher;
  // Stands for a channel by its address alone. The recording handlers store the pointer and never
  // look behind it.
  CommunicationsChannel* channel = reinterpret_cast<CommunicationsChannel*>(&dispatcher);
  dispatcher.registerHandler(&identifiers, 702);

  IdentifierMessage identifier(3);
  // Its type() is 0xFFFF and only its inflated type is 702, so a lookup by type() does not find
  // the handler for 702.
  auto undecoded = raw_message(702, {1});
  PairMessage pair;

  // No default: unregistered types and raw messages go nowhere.
  dispatcher.handle(&identifier, channel);
  dispatcher.handle(undecoded.get(), channel);
  dispatcher.handle(&pair, channel);
  ASSERT_EQ(hearings.size(), 1u);
  EXPECT_EQ(hearings[0].by, "identifiers");
  EXPECT_EQ(hearings[0].message, &identifier);
  EXPECT_EQ(hearings[0].channel, channel);

  // A raw message reaches the default, never the handler of its inflated type.
  hearings.clear();
  dispatcher.set_default_handler(&fallback);
  dispatcher.handle(undecoded.get(), channel);
  dispatcher.handle(&pair, channel);
  ASSERT_EQ(hearings.size(), 2u);
  EXPECT_EQ(hearings[0].by, "default");
  EXPECT_EQ(hearings[0].message, undecoded.get());
  EXPECT_EQ(hearings[1].by, "default");

  // A handler for 0xFFFF takes raw messages; a null registration falls back.
  hearings.clear();
  dispatcher.registerHandler(&raw, 0xFFFF);
  // Replaces the handler registered for 702 earlier, so the identifier now goes to the default.
  dispatcher.registerHandler(nullptr, 702);
  dispatcher.handle(undecoded.get(), channel);
  dispatcher.handle(&identifier, channel);
  ASSERT_EQ(hearings.size(), 2u);
  EXPECT_EQ(hearings[0].by, "raw");
  EXPECT_EQ(hearings[1].by, "default");

  // A dispatcher may route into another.
  hearings.clear();
  MessageDispatcher outer;
  // The pair matches 900 in the outer dispatcher and enters the inner one, which has no handler
  // for 900 and uses its default. The identifier finds neither a handler nor a default in the
  // outer one and is dropped, which leaves one hearing.
  outer.registerHandler(&dispatcher, 900);
  outer.handle(&pair, channel);
  outer.handle(&identifier, channel);
  ASSERT_EQ(hearings.size(), 1u);
  EXPECT_EQ(hearings[0].by, "default");
  EXPECT_EQ(hearings[0].message, &pair);
}

TEST(MessageHandlers, AdaptersDowncastAndIgnoreWhatIsUnset)
{
  hearings.clear();
  CommunicationsChannel* channel = reinterpret_cast<CommunicationsChannel*>(&hearings);
  IdentifierMessage identifier(1);
  PairMessage pair;

  TypedMessageHandlerFunction<IdentifierMessage> function(heard_identifier);
  function.handle(&identifier, channel);
  function.handle(&pair, channel); // not an identifier: the function gets null
  // A null message is not passed on, unlike one of the wrong type, which arrives as null. An
  // adapter without a function ignores its call too, so four calls leave two hearings.
  function.handle(nullptr, channel);
  TypedMessageHandlerFunction<IdentifierMessage> none(nullptr);
  none.handle(&identifier, channel);
  ASSERT_EQ(hearings.size(), 2u);
  EXPECT_EQ(hearings[0].message, &identifier);
  EXPECT_EQ(hearings[0].channel, channel);
  EXPECT_EQ(hearings[1].message, nullptr);

  hearings.clear();
  Listener listener;
  MessageHandlerMethod<Listener, PairMessage> method(&listener, &Listener::on_pair);
  // With Message itself as the target type, the downcast accepts every message, so this adapter
  // passes the identifier on unchanged.
  MessageHandlerMethod<Listener, Message> any(&listener, &Listener::on_any);
  MessageHandlerMethod<Listener, PairMessage> no_object(nullptr, &Listener::on_pair);
  MessageHandlerMethod<Listener, PairMessage> no_method(&listener, nullptr);
  method.handle(&pair, channel);
  method.handle(&identifier, channel);
  any.handle(&identifier, channel);
  no_object.handle(&pair, channel);
  no_method.handle(&pair, channel);
  // Five calls leave three hearings: two from method, the second with null for the wrong type, and
  // one from any. The adapters lacking an object or a method add none.
  ASSERT_EQ(hearings.size(), 3u);
  EXPECT_EQ(hearings[0].by, "method");
  EXPECT_EQ(hearings[0].message, &pair);
  EXPECT_EQ(hearings[1].message, nullptr);
  EXPECT_EQ(hearings[2].by, "any");
  EXPECT_EQ(hearings[2].message, &identifier);
}
