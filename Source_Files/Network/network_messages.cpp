// The gathering messages' bodies, field by field, and the checks their
// decoders make on a peer's values.
#include "network_messages.h"

#include <algorithm>
#include <cstring>

#include "AStream.h"
#include "csalerts.h"

namespace {

// Characters of a zero-terminated text within a buffer of size bytes.
size_t bounded_length(const char* text, size_t size) { return text ? strnlen(text, size) : 0; }

// Puts the characters on the stream followed by one zero byte, so "abc" takes four bytes. This is
// the single wire form for C and Pascal texts alike, and read_string takes both back. Callers pass
// a count that stops before any zero in the text.
void write_characters(AOStream& stream, const void* characters, size_t count)
{
  // A null text arrives here with a count of 0, so the pointer is never handed on and only the
  // closing zero is sent.
  if (count)
    stream.write_bytes(characters, count);
  stream << uint8(0);
}

// An address's host and port travel as they lie in the record: SDL_net keeps
// both in network byte order.
void write_address(AOStream& stream, const IPaddress& address)
{
  stream.write_bytes(&address.host, sizeof(address.host));
  stream.write_bytes(&address.port, sizeof(address.port));
}

// Must take host and port in the order write_address puts them. The raw bytes go straight into the
// record, since swapping them here would break the network byte order kept there.
void read_address(AIStream& stream, IPaddress& address)
{
  stream.read_bytes(&address.host, sizeof(address.host));
  stream.read_bytes(&address.port, sizeof(address.port));
}

bool acceptable_player_data(const player_info& data)
{
  return is_player_color_or_team(data.desired_color) && is_player_color_or_team(data.team) &&
         is_player_color_or_team(data.color);
}

// The order of the fields is the wire format: read_game_info has to change together with it. The
// two flags are cast to bool because the reader takes them into bool locals, and both ends must
// use the same stream form.
void write_game_info(AOStream& stream, const game_info& game)
{
  stream << game.initial_random_seed << game.net_game_type << game.time_limit << game.kill_limit
         << game.game_options << game.difficulty_level << bool(game.server_is_playing) << bool(game.allow_mic)
         << game.cheat_flags << game.level_number;
  // The smaller of the two sizes keeps the scan inside the record's own array and the sent name
  // within what read_game_info accepts.
  write_string(stream, game.level_name, std::min(kLevelNameCapacity, sizeof(game.level_name)));
  stream << game.trailing_settings[0] << game.trailing_settings[1];
}

// Returns false only when the level name was too long. The values themselves are judged later, in
// acceptable_topology.
bool read_game_info(AIStream& stream, game_info& game)
{
  bool server_is_playing = false, allow_mic = false;
  stream >> game.initial_random_seed >> game.net_game_type >> game.time_limit >> game.kill_limit >>
      game.game_options >> game.difficulty_level >> server_is_playing >> allow_mic >> game.cheat_flags >>
      game.level_number;
  game.server_is_playing = server_is_playing;
  game.allow_mic = allow_mic;
  static_assert(sizeof(game.level_name) >= kLevelNameCapacity, "the level name holds what a receiver keeps");
  // After an overlong name the stream stands in the middle of the text, so the settings read next
  // are meaningless. The false result makes TopologyMessage discard the whole record.
  const bool whole_name = read_string(stream, game.level_name, kLevelNameCapacity);
  stream >> game.trailing_settings[0] >> game.trailing_settings[1];
  return whole_name;
}

// What a joiner checks before a gatherer's topology replaces its own.
bool acceptable_topology(const TopologyRecord& topology)
{
  // Comes first because the count bounds the indexes into the player array below.
  if (topology.player_count < 1 || topology.player_count > MAXIMUM_NUMBER_OF_NETWORK_PLAYERS)
    return false;
  if (topology.game_data.net_game_type < 0 || topology.game_data.net_game_type > 7)
    return false;
  bool gatherer_present = false;
  for (int16 i = 0; i < topology.player_count; ++i) {
    const TopologyPlayerRecord& player = topology.players[i];
    if (!acceptable_player_data(player.player_data))
      return false;
    // Compares each player with those before it. With identifiers 0, 1, 1 the third player matches
    // the second and the topology is refused.
    for (int16 j = 0; j < i; ++j)
      if (topology.players[j].identifier == player.identifier)
        return false;
    // Identifier 0 marks the gatherer. As duplicates are refused, an accepted topology has exactly
    // one such player.
    if (player.identifier == 0)
      gatherer_present = true;
  }
  return gatherer_present;
}

} // namespace

// Sends a null text as an empty one. No limit is applied here, so the text should fit the capacity
// its receiver reads with.
void write_string(AOStream& stream, const char* text)
{
  write_characters(stream, text, text ? strlen(text) : 0);
}

// The capacity counts the closing zero: with 5, "level" goes out as "leve" and the zero. A
// receiver reading with the same capacity therefore always gets the text whole.
void write_string(AOStream& stream, const char* text, size_t capacity)
{
  vassert(capacity > 0);
  write_characters(stream, text, bounded_length(text, capacity - 1));
}

// A length byte holds at most 255, so 256 leaves room for the longest Pascal string and its zero.
void write_pstring(AOStream& stream, const unsigned char* text) { write_pstring(stream, text, 256); }

// Turns a length-prefixed text into the zero-terminated wire form. The length byte is read at
// once, so the text must not be null. At most capacity - 1 characters are sent, even if the length
// byte claims more.
void write_pstring(AOStream& stream, const unsigned char* text, size_t capacity)
{
  vassert(capacity > 0);
  // A zero among the characters ends the text for the receiver anyway.
  const size_t count = std::min(size_t(text[0]), capacity - 1);
  write_characters(stream, text + 1, bounded_length(reinterpret_cast<const char*>(text + 1), count));
}

// Stores at most capacity - 1 characters and always terminates them. With a capacity of 4, "abc"
// is whole, while "abcd" leaves "abc" and returns false. In that case the stream is left just
// after the "d", not at the end of the text, so fields read afterwards are out of step.
bool read_string(AIStream& stream, char* buffer, size_t capacity)
{
  vassert(capacity > 0);
  size_t stored = 0;
  bool whole = true;
  for (;;) {
    uint8 c;
    stream >> c;
    // Testing for the zero before testing for a full buffer is what lets a text of exactly
    // capacity - 1 characters count as whole.
    if (c == 0)
      break;
    if (stored == capacity - 1) {
      whole = false;
      break;
    }
    buffer[stored++] = char(c);
  }
  buffer[stored] = 0;
  return whole;
}

// The text is assigned even when it was cut short, so a caller that cares must look at the result.
// The capacity may not exceed the local buffer.
bool read_string(AIStream& stream, std::string& text, size_t capacity)
{
  vassert(capacity > 0 && capacity <= kMaxStringSize);
  char buffer[kMaxStringSize];
  const bool whole = read_string(stream, buffer, capacity);
  text = buffer;
  return whole;
}

// Rebuilds the length byte from the zero-terminated wire form. Limiting the capacity to 256 keeps
// the count at 255 or less, which fits that byte. Only count + 1 bytes are written: there is no
// closing zero, and the rest of the buffer stays as it was.
bool read_pstring(AIStream& stream, unsigned char* buffer, size_t capacity)
{
  vassert(capacity > 0);
  char text[256];
  const bool whole = read_string(stream, text, std::min(capacity, sizeof(text)));
  const size_t count = strlen(text);
  buffer[0] = uint8(count);
  memcpy(buffer + 1, text, count);
  return whole;
}

void write_topology_player(AOStream& stream, const TopologyPlayerRecord& player)
{
  write_address(stream, player.tcp_address);
  write_address(stream, player.udp_address);
  stream << player.identifier << player.stream_id << bool(player.net_dead);
  write_pstring(stream, player.player_data.name, kPlayerNameCapacity);
  stream << player.player_data.desired_color << player.player_data.team << player.player_data.color;
  stream.write_bytes(player.player_data.reserved, sizeof(player.player_data.reserved));
}

// Fills the record as it goes, even when the result is false, so callers decode into a local
// record and copy it only once it is accepted.
bool read_topology_player(AIStream& stream, TopologyPlayerRecord& player)
{
  read_address(stream, player.tcp_address);
  read_address(stream, player.udp_address);
  bool net_dead = false;
  stream >> player.identifier >> player.stream_id >> net_dead;
  player.net_dead = net_dead;
  // Ties the read limit to the real field size, so a change to one without the other does not
  // compile.
  static_assert(sizeof(player.player_data.name) == kPlayerNameCapacity, "a player's name field");
  const bool whole_name = read_pstring(stream, player.player_data.name, kPlayerNameCapacity);
  stream >> player.player_data.desired_color >> player.player_data.team >> player.player_data.color;
  stream.read_bytes(player.player_data.reserved, sizeof(player.player_data.reserved));
  return whole_name;
}

bool is_player_color_or_team(int16 value) { return value >= 0 && value <= 7; }

// Refuses control characters below 0x20 and the delete character 0x7F. Bytes from 0x80 up pass,
// and so does an empty name. The index is wider than a byte so that the loop also ends for a
// length of 255.
bool is_clean_player_name(const unsigned char* pstring)
{
  for (size_t i = 1; i <= pstring[0]; ++i)
    if (pstring[i] < 0x20 || pstring[i] == 0x7F)
      return false;
  return true;
}

bool HelloMessage::inflate_body(AIStream& stream)
{
  // A version that is too long is kept cut. Nothing follows it in the body, so the unread rest
  // cannot be mistaken for another field.
  read_string(stream, m_version, kMaxStringSize);
  return true;
}

void HelloMessage::deflate_body(AOStream& stream) const { write_string(stream, m_version.c_str(), kMaxStringSize); }

JoinerInfoMessage::JoinerInfoMessage() : m_info() {}

// Copies the record, so info must not be null but need not outlive the call.
JoinerInfoMessage::JoinerInfoMessage(const prospective_joiner_info* info, const std::string& version)
    : m_info(*info), m_version(version)
{
}

// Decodes into locals and sets the members only after all checks, so a refused body leaves the
// message as it was.
bool JoinerInfoMessage::inflate_body(AIStream& stream)
{
  prospective_joiner_info info = {};
  uint16 stream_id;
  stream >> stream_id;
  // The id travels unsigned and is cast back here: -1 is sent as 65535 and becomes -1 again.
  info.stream_id = int16(stream_id);
  static_assert(sizeof(info.name) == kJoinerNameCapacity, "a joiner's name field");
  const bool whole_name = read_pstring(stream, info.name, kJoinerNameCapacity);
  std::string version;
  read_string(stream, version, kMaxStringSize);
  stream >> info.color >> info.team;
  if (!whole_name || !is_clean_player_name(info.name) || !is_player_color_or_team(info.color) ||
      !is_player_color_or_team(info.team))
    return false;
  m_info = info;
  m_version = version;
  return true;
}

void JoinerInfoMessage::deflate_body(AOStream& stream) const
{
  stream << uint16(m_info.stream_id);
  write_pstring(stream, m_info.name, kJoinerNameCapacity);
  write_string(stream, m_version.c_str(), kMaxStringSize);
  stream << m_info.color << m_info.team;
}

bool CapabilitiesMessage::inflate_body(AIStream& stream)
{
  m_capabilities.clear();
  // The pairs carry no count in front; the end of the body ends the list. For that reason nothing
  // can be appended after them.
  while (stream.remaining() > 0) {
    std::string key;
    // The capacity keeps every key under the map's bound.
    read_string(stream, key, Capabilities::kMaxKeySize);
    stream >> m_capabilities[key];
  }
  return true;
}

void CapabilitiesMessage::deflate_body(AOStream& stream) const
{
  for (const auto& entry : m_capabilities) {
    write_string(stream, entry.first.c_str());
    stream << entry.second;
  }
}

AcceptJoinMessage::AcceptJoinMessage() : m_accepted(false), m_player() {}

// The player is copied even when the join is refused, so the pointer must not be null in either
// case.
AcceptJoinMessage::AcceptJoinMessage(bool accepted, const TopologyPlayerRecord* player)
    : m_accepted(accepted), m_player(*player)
{
}

bool AcceptJoinMessage::inflate_body(AIStream& stream)
{
  bool accepted = false;
  TopologyPlayerRecord player = {};
  stream >> accepted;
  const bool whole_name = read_topology_player(stream, player);
  // Applies to refusals too, as the record is always sent. A zeroed record passes: its name is
  // empty and its colors are 0.
  if (!whole_name || !is_clean_player_name(player.player_data.name) || !acceptable_player_data(player.player_data))
    return false;
  m_accepted = accepted;
  m_player = player;
  return true;
}

void AcceptJoinMessage::deflate_body(AOStream& stream) const
{
  stream << m_accepted;
  write_topology_player(stream, m_player);
}

TopologyMessage::TopologyMessage() : m_topology() {}

TopologyMessage::TopologyMessage(const TopologyRecord* topology) : m_topology(*topology) {}

bool TopologyMessage::inflate_body(AIStream& stream)
{
  TopologyRecord topology = {};
  stream >> topology.tag >> topology.player_count >> topology.next_identifier;
  bool whole = read_game_info(stream, topology.game_data);
  // Reads every slot of the array, whatever player_count says, because deflate_body writes them
  // all.
  for (TopologyPlayerRecord& player : topology.players)
    whole = read_topology_player(stream, player) && whole;
  if (!whole || !acceptable_topology(topology))
    return false;
  m_topology = topology;
  return true;
}

void TopologyMessage::deflate_body(AOStream& stream) const
{
  stream << m_topology.tag << m_topology.player_count << m_topology.next_identifier;
  write_game_info(stream, m_topology.game_data);
  for (const TopologyPlayerRecord& player : m_topology.players)
    write_topology_player(stream, player);
}

NetworkChatMessage::NetworkChatMessage(const char* text, int16 sender_id, int16 target_type, int16 target_id)
    : m_sender_id(sender_id), m_target_type(target_type), m_target_id(target_id)
{
  // Longer texts are cut to leave room for the zero, and a null text becomes an empty message.
  const size_t count = bounded_length(text, kMaxChatDataSize - 1);
  if (count)
    memcpy(m_chat_text, text, count);
  m_chat_text[count] = 0;
}

bool NetworkChatMessage::inflate_body(AIStream& stream)
{
  int16 sender_id, target_type, target_id;
  stream >> sender_id >> target_type >> target_id;
  char text[kMaxChatDataSize];
  read_string(stream, text, sizeof(text));
  m_sender_id = sender_id;
  m_target_type = target_type;
  m_target_id = target_id;
  // Copies only the used part of the local buffer, the + 1 being its closing zero.
  memcpy(m_chat_text, text, strlen(text) + 1);
  return true;
}

void NetworkChatMessage::deflate_body(AOStream& stream) const
{
  stream << m_sender_id << m_target_type << m_target_id;
  write_string(stream, m_chat_text, sizeof(m_chat_text));
}

bool ChangeColorsMessage::inflate_body(AIStream& stream)
{
  int16 color, team;
  stream >> color >> team;
  // Both values are checked before either is stored, so a bad team cannot leave a new color
  // behind.
  if (!is_player_color_or_team(color) || !is_player_color_or_team(team))
    return false;
  m_color = color;
  m_team = team;
  return true;
}

void ChangeColorsMessage::deflate_body(AOStream& stream) const { stream << m_color << m_team; }

ServerWarningMessage::ServerWarningMessage(const std::string& text, uint16 reason) : m_reason(reason)
{
  const std::string& s = text;
  // Strictly less, so that the closing zero still fits and deflate_body sends the text uncut.
  vassert(s.length() < kMaxStringSize);
  m_text = text;
}

bool ServerWarningMessage::inflate_body(AIStream& stream)
{
  stream >> m_reason;
  read_string(stream, m_text, kMaxStringSize);
  return true;
}

void ServerWarningMessage::deflate_body(AOStream& stream) const
{
  stream << m_reason;
  write_string(stream, m_text.c_str(), kMaxStringSize);
}

bool ClientInfoMessage::inflate_body(AIStream& stream)
{
  stream >> m_stream_id >> m_action >> m_info.color >> m_info.team;
  read_string(stream, m_info.name, kMaxStringSize);
  return true;
}

void ClientInfoMessage::deflate_body(AOStream& stream) const
{
  stream << m_stream_id << m_action << m_info.color << m_info.team;
  write_string(stream, m_info.name.c_str(), kMaxStringSize);
}

// Default-constructed messages serve as the prototypes, which is why the message classes need
// constructors without arguments. A new gathering message has to be added here as well.
void teach_gathering_message_prototypes(MessageInflater* inflater)
{
  vassert(inflater);
  for (MessageTypeID type = 0; type < 10; ++type)
    inflater->learn_message_prototype(BigChunkOfDataMessage(type));
  inflater->learn_message_prototype(AcceptJoinMessage());
  inflater->learn_message_prototype(EndGameDataMessage());
  inflater->learn_message_prototype(HelloMessage());
  inflater->learn_message_prototype(JoinerInfoMessage());
  inflater->learn_message_prototype(JoinPlayerMessage());
  inflater->learn_message_prototype(LuaMessage());
  inflater->learn_message_prototype(MapMessage());
  inflater->learn_message_prototype(NetworkChatMessage());
  inflater->learn_message_prototype(PhysicsMessage());
  inflater->learn_message_prototype(CapabilitiesMessage());
  inflater->learn_message_prototype(TopologyMessage());
  inflater->learn_message_prototype(ChangeColorsMessage());
  inflater->learn_message_prototype(ServerWarningMessage());
  inflater->learn_message_prototype(ClientInfoMessage());
}
