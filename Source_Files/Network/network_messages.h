// The messages that a gatherer and its joiners exchange over their channels
// before and between levels: the handshake, the joiner's identity and
// capabilities, admission, the topology, the level data, chat, colour
// changes, warnings and the chat identities of the other joiners.
//
// Bodies are big-endian fields one after another; texts travel as
// zero-terminated strings, and a length-prefixed text in memory travels
// without its length byte.  A peer's message is checked as it decodes: one
// whose fields are out of range does not decode, so it reaches a
// dispatcher's default handler as a raw message and never a typed handler.
#ifndef CORVANE_NETWORK_MESSAGES_H
#define CORVANE_NETWORK_MESSAGES_H

#include <cstddef>
#include <string>

#include "Message.h"
#include "cstypes.h"
#include "network.h"
#include "network_capabilities.h"

class AIStream;
class AOStream;

enum {
  kHELLO_MESSAGE = 700,
  kJOINER_INFO_MESSAGE = 701,
  kJOIN_PLAYER_MESSAGE = 702,
  kCAPABILITIES_MESSAGE = 703,
  kACCEPT_JOIN_MESSAGE = 704,
  kTOPOLOGY_MESSAGE = 705,
  kMAP_MESSAGE = 706,
  kPHYSICS_MESSAGE = 707,
  kLUA_MESSAGE = 708,
  kCHAT_MESSAGE = 709,
  kEND_GAME_DATA_MESSAGE = 711,
  kCHANGE_COLORS_MESSAGE = 712,
  kSERVER_WARNING_MESSAGE = 713,
  kCLIENT_INFO_MESSAGE = 714
};

// The longest text a message carries, its zero byte included.
const size_t kMaxStringSize = 1024;
// What the receivers read a joiner's name, a player's name and a level's
// name with: at most one character less arrives.
const size_t kJoinerNameCapacity = 32;
const size_t kPlayerNameCapacity = 33;
const size_t kLevelNameCapacity = 63;

// The admission (the identifier the joiner receives) and the end of a
// level's data.
typedef TemplatizedSimpleMessage<kJOIN_PLAYER_MESSAGE, int16> JoinPlayerMessage;
typedef DatalessMessage<kEND_GAME_DATA_MESSAGE> EndGameDataMessage;

// The text and one zero byte.  With a capacity, at most capacity - 1
// characters go, so that the receiver reading with that capacity finds the
// zero byte where it ends.
void write_string(AOStream& stream, const char* text);
void write_string(AOStream& stream, const char* text, size_t capacity);
// A length-prefixed text's characters and one zero byte, likewise bounded.
void write_pstring(AOStream& stream, const unsigned char* text);
void write_pstring(AOStream& stream, const unsigned char* text, size_t capacity);

// Reads bytes until a zero byte or until capacity - 1 characters are
// stored, consuming one byte more than it stores, and zero-terminates the
// buffer (of capacity bytes).  True when the zero byte ended the text;
// false when it was cut, the rest of it left in the stream.  A body that
// ends first raises AStream::failure.
bool read_string(AIStream& stream, char* buffer, size_t capacity);
bool read_string(AIStream& stream, std::string& text, size_t capacity);
// The same into a length-prefixed buffer of capacity bytes (a length byte
// and at most capacity - 1 characters, and never more than 255).
bool read_pstring(AIStream& stream, unsigned char* buffer, size_t capacity);

// One player record; false when its name did not arrive whole.
void write_topology_player(AOStream& stream, const TopologyPlayerRecord& player);
bool read_topology_player(AIStream& stream, TopologyPlayerRecord& player);

// Whether a colour or team is one of the eight; whether a name holds only
// printable characters.
bool is_player_color_or_team(int16 value);
bool is_clean_player_name(const unsigned char* pstring);

// The gatherer's first message on a new connection: its protocol
// identification.
class HelloMessage : public SmallMessageHelper {
public:
  enum { kType = kHELLO_MESSAGE };
  HelloMessage() {}
  explicit HelloMessage(const std::string& version) : m_version(version) {}

  MessageTypeID type() const override { return kType; }
  HelloMessage* clone() const override { return new HelloMessage(*this); }
  bool inflate_body(AIStream& stream) override;
  void deflate_body(AOStream& stream) const override;

  const std::string& version() const { return m_version; }

private:
  std::string m_version;
};

// A joiner's answer to the hello: who it is and its identification.
// Decodes only with a colour and team of the eight and a clean name.
class JoinerInfoMessage : public SmallMessageHelper {
public:
  enum { kType = kJOINER_INFO_MESSAGE };
  JoinerInfoMessage();
  JoinerInfoMessage(const prospective_joiner_info* info, const std::string& version);

  MessageTypeID type() const override { return kType; }
  JoinerInfoMessage* clone() const override { return new JoinerInfoMessage(*this); }
  bool inflate_body(AIStream& stream) override;
  void deflate_body(AOStream& stream) const override;

  const prospective_joiner_info* info() const { return &m_info; }
  const std::string& version() const { return m_version; }

private:
  prospective_joiner_info m_info;
  std::string m_version;
};

// Capability entries in key order.
class CapabilitiesMessage : public SmallMessageHelper {
public:
  enum { kType = kCAPABILITIES_MESSAGE };
  CapabilitiesMessage() {}
  explicit CapabilitiesMessage(const Capabilities* capabilities) : m_capabilities(*capabilities) {}

  MessageTypeID type() const override { return kType; }
  CapabilitiesMessage* clone() const override { return new CapabilitiesMessage(*this); }
  bool inflate_body(AIStream& stream) override;
  void deflate_body(AOStream& stream) const override;

  const Capabilities* capabilities() const { return &m_capabilities; }

private:
  Capabilities m_capabilities;
};

// A joiner's answer to its admission, with its player record.  Decodes only
// with a colour, desired colour and team of the eight and a clean name that
// arrived whole.
class AcceptJoinMessage : public SmallMessageHelper {
public:
  enum { kType = kACCEPT_JOIN_MESSAGE };
  AcceptJoinMessage();
  AcceptJoinMessage(bool accepted, const TopologyPlayerRecord* player);

  MessageTypeID type() const override { return kType; }
  AcceptJoinMessage* clone() const override { return new AcceptJoinMessage(*this); }
  bool inflate_body(AIStream& stream) override;
  void deflate_body(AOStream& stream) const override;

  bool accepted() const { return m_accepted; }
  const TopologyPlayerRecord* player() const { return &m_player; }

private:
  bool m_accepted;
  TopologyPlayerRecord m_player;
};

// The whole topology, always with eight player records.  Decodes only when
// it holds 1 to 8 players with distinct identifiers, 0 (the gatherer) among
// them, a game type of the eight, colours and teams of the eight, and every
// text arrived whole.
class TopologyMessage : public SmallMessageHelper {
public:
  enum { kType = kTOPOLOGY_MESSAGE };
  TopologyMessage();
  explicit TopologyMessage(const TopologyRecord* topology);

  MessageTypeID type() const override { return kType; }
  TopologyMessage* clone() const override { return new TopologyMessage(*this); }
  bool inflate_body(AIStream& stream) override;
  void deflate_body(AOStream& stream) const override;

  const TopologyRecord* topology() const { return &m_topology; }

private:
  TopologyRecord m_topology;
};

// One line of chat.
class NetworkChatMessage : public SmallMessageHelper {
public:
  enum { kType = kCHAT_MESSAGE };
  enum { kMaxChatDataSize = 1024 };
  // Target types: every player of a running game, every gathered joiner.
  enum { kTargetPlayers = 0, kTargetClients = 3 };

  // At most 1023 characters of the text are kept; null is an empty text.
  NetworkChatMessage(const char* text = nullptr, int16 sender_id = 0, int16 target_type = 0,
                     int16 target_id = -1);

  MessageTypeID type() const override { return kType; }
  NetworkChatMessage* clone() const override { return new NetworkChatMessage(*this); }
  bool inflate_body(AIStream& stream) override;
  void deflate_body(AOStream& stream) const override;

  const char* chat_text() const { return m_chat_text; }
  int16 sender_id() const { return m_sender_id; }
  int16 target_type() const { return m_target_type; }
  int16 target_id() const { return m_target_id; }

private:
  char m_chat_text[kMaxChatDataSize];
  int16 m_sender_id;
  int16 m_target_type;
  int16 m_target_id;
};

// A joiner asks for another colour and team.  Decodes only with both of the
// eight.
class ChangeColorsMessage : public SmallMessageHelper {
public:
  enum { kType = kCHANGE_COLORS_MESSAGE };
  ChangeColorsMessage(int16 color = 0, int16 team = 0) : m_color(color), m_team(team) {}

  MessageTypeID type() const override { return kType; }
  ChangeColorsMessage* clone() const override { return new ChangeColorsMessage(*this); }
  bool inflate_body(AIStream& stream) override;
  void deflate_body(AOStream& stream) const override;

  int16 color() const { return m_color; }
  int16 team() const { return m_team; }

private:
  int16 m_color;
  int16 m_team;
};

// A text for the joiner's user.
class ServerWarningMessage : public SmallMessageHelper {
public:
  enum { kType = kSERVER_WARNING_MESSAGE };
  enum { kNoReason = 0, kJoinerUngatherable = 1 };

  ServerWarningMessage() : m_reason(kNoReason) {}
  // A text of kMaxStringSize characters or more is a fatal check.
  ServerWarningMessage(const std::string& text, uint16 reason);

  MessageTypeID type() const override { return kType; }
  ServerWarningMessage* clone() const override { return new ServerWarningMessage(*this); }
  bool inflate_body(AIStream& stream) override;
  void deflate_body(AOStream& stream) const override;

  const std::string& text() const { return m_text; }
  uint16 reason() const { return m_reason; }

private:
  std::string m_text;
  uint16 m_reason;
};

// The chat identity of one of the gatherer's connections: added, updated or
// removed.
class ClientInfoMessage : public SmallMessageHelper {
public:
  enum { kType = kCLIENT_INFO_MESSAGE };
  enum { kAdd = 0, kUpdate = 1, kRemove = 2 };

  ClientInfoMessage() : m_info{std::string(), 0, 0}, m_action(kAdd), m_stream_id(0) {}
  ClientInfoMessage(int16 stream_id, const ClientChatInfo* info, int16 action)
      : m_info(*info), m_action(action), m_stream_id(stream_id)
  {
  }

  MessageTypeID type() const override { return kType; }
  ClientInfoMessage* clone() const override { return new ClientInfoMessage(*this); }
  bool inflate_body(AIStream& stream) override;
  void deflate_body(AOStream& stream) const override;

  const ClientChatInfo* info() const { return &m_info; }
  int16 action() const { return m_action; }
  int16 stream_id() const { return m_stream_id; }

private:
  ClientChatInfo m_info;
  int16 m_action;
  int16 m_stream_id;
};

// Teaches the inflater one prototype of every gathering message, after a
// plain chunk of data for each of the types 0 to 9.
void teach_gathering_message_prototypes(MessageInflater* inflater);

#endif
