// The lobby's message bodies and the text forms of their records.
#include "metaserver_messages.h"

#include <algorithm>
#include <cstring>

#include "ColorParser.h"
#include "csalerts.h"
#include "preference_records.h"
#include "screen_drawing.h"

// Turns lobby messages into bytes and back: sent ones write themselves in deflate_body, received
// ones read themselves in inflate_body, and chat does both. Shared helpers handle colors, strings,
// player blocks and game descriptions, so a game is laid out alike when it is announced and when
// it is listed. Fields are found by position alone, which is why unused ones are still written as
// zeros or read and dropped. List bodies are read record by record until no bytes remain.
const char* const kMetaserverProductName = "CORVANE";
const char* const kMetaserverBuildDate = "Dec 28 2026";
const char* const kMetaserverBuildTime = "04:00:00";

namespace {

const char* const kUnknownName = "Unknown";

// Indexed by game_type, so the order matters: 2 is "Capture the Flag".
const char* const kGameTypeNames[] = {"Every Man for Himself", "Cooperative Play", "Capture the Flag",
                                      "King of the Hill",      "Kill the Man With the Ball", "Defense",
                                      "Rugby",                 "Tag"};

const char* const kDifficultyNames[] = {"Kindergarten", "Easy", "Normal", "Major Damage", "Total Carnage"};

const char* const kRoomNames[] = {
    "Cistern",     "Foundry",    "Greenhouse", "Lantern Hall", "Quarry",     "Observatory", "Boiler Deck",
    "Reservoir",   "Catwalk",    "Archive",    "Salt Flats",   "Spillway",   "Kiln",        "Signal Tower",
    "Undercroft",  "Terrace",    "Gantry",     "Mill Race",    "Sluice",     "Vault",       "Atrium",
    "Rookery",     "Causeway",   "Dry Dock",   "Bellhouse",    "Orchard",    "Tannery",     "Lighthouse",
    "Switchyard",  "Cold Store"};

static_assert(sizeof(kRoomNames) / sizeof(kRoomNames[0]) == 30, "thirty room names");

// Stands in the team field of a game description for a game without teams.
const uint16 kNoTeams = 0xFFFF;
const uint16 kRunningFlag = 0x0001;
const uint16 kClosedFlag = 0x0010;

// Written in steps of at most 64 bytes: the 532 zeros of a game description take eight full steps
// and one of 20.
void write_zeros(AOStream& stream, size_t count)
{
  static const uint8 zeros[64] = {};
  while (count > 0) {
    const size_t step = std::min(count, sizeof(zeros));
    stream.write_bytes(zeros, step);
    count -= step;
  }
}

void write_color(AOStream& stream, const metaserver_rgb_color& color)
{
  stream << color.red << color.green << color.blue;
}

void read_color(AIStream& stream, metaserver_rgb_color& color)
{
  stream >> color.red >> color.green >> color.blue;
}

int16 preferences_color() { return player_prefs ? player_prefs->color : 0; }
int16 preferences_team() { return player_prefs ? player_prefs->team : 0; }

// The index is a long so that signed types and unsigned room ids both fit without changing value.
// With the 30 room names, 29 gives "Cold Store", while 30 or a negative index gives "Unknown".
template <size_t N>
const char* name_in(const char* const (&names)[N], long index)
{
  return index >= 0 && size_t(index) < N ? names[index] : kUnknownName;
}

} // namespace

// Writes exactly width bytes. Longer data is cut, and shorter data is filled up with zeros: 7
// bytes in a width of 32 are followed by 25 zeros. Data may be null when length is 0, since the
// write is then skipped.
void write_padded_bytes(AOStream& stream, const uint8* data, size_t length, size_t width)
{
  const size_t count = std::min(length, width);
  if (count > 0)
    stream.write_bytes(data, count);
  write_zeros(stream, width - count);
}

// Null text gives a field of zeros. Text as long as the width or longer leaves no room for a
// terminator, so a reader must rely on the width.
void write_padded_string(AOStream& stream, const char* text, size_t width)
{
  write_padded_bytes(stream, reinterpret_cast<const uint8*>(text), text ? std::strlen(text) : 0, width);
}

void write_c_string(AOStream& stream, const std::string& text)
{
  // Cut at the first zero byte inside the text. The reader stops there, and would take whatever
  // followed for the next field.
  const size_t length = std::min(text.size(), std::strlen(text.c_str()));
  if (length > 0)
    stream.write_bytes(text.data(), length);
  stream << uint8(0);
}

void read_c_string(AIStream& stream, std::string& text)
{
  // Bounded by the body: a step past its end fails the bound check (and
  // raises while the stream's mask asks it to).
  std::string read;
  uint8 byte = 0;
  for (;;) {
    stream >> byte;
    // The stream is checked before the byte, so a failed read is never appended as a character.
    if (!stream.good() || byte == 0)
      break;
    read += char(byte);
  }
  // The caller's text changes only when the terminator was reached; a string that runs off the end
  // of the body leaves it as it was.
  if (stream.good())
    text.swap(read);
}

// Removes the pairs |p, |i and |b in one pass. Any other bar stays, including one at the very end:
// "|bHi|x|" becomes "Hi|x|".
void strip_style_markers(std::string& text)
{
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '|' && i + 1 < text.size() && (text[i + 1] == 'p' || text[i + 1] == 'i' || text[i + 1] == 'b')) {
      ++i;
      continue;
    }
    result += text[i];
  }
  text.swap(result);
}

void player_color_to_rgb(int16 index, metaserver_rgb_color& color)
{
  rgb_color rgb;
  // Indexes outside 0 to 7 are clamped to the nearest end, so -1 gives color 0 and 9 gives color
  // 7.
  player_color_rgb(int16(std::min<int16>(7, std::max<int16>(0, index))), rgb);
  color.red = rgb.red;
  color.green = rgb.green;
  color.blue = rgb.blue;
}

// The names come from the caller, but both colors come from the local preferences, or are color 0
// when there are none. LoginAndPlayerInfoMessage states this block's length in advance, so a field
// added or removed here must change the count there too.
void write_player_data_block(AOStream& stream, const std::string& player_name, const std::string& team_name)
{
  metaserver_rgb_color color, team;
  player_color_to_rgb(preferences_color(), color);
  player_color_to_rgb(preferences_team(), team);
  stream << uint8(0) << int16(0) << uint8(0);
  write_color(stream, color);
  stream << int16(0);
  write_color(stream, team);
  stream << int16(0) << int16(0) << int16(5000);
  write_zeros(stream, 14);
  write_c_string(stream, player_name);
  write_c_string(stream, team_name);
}

void read_room_info(AIStream& stream, MetaserverRoomInfo& room)
{
  // The whole entry is checked first, so that a short one moves nothing.
  uint8 entry[kRoomEntrySize];
  stream.read_bytes(entry, sizeof(entry));
  AIStreamBE fields(entry, sizeof(entry));
  fields >> room.room_id >> room.number_1;
  uint8 host[4], port[2];
  // Copied as raw bytes because IPaddress keeps host and port in network byte order; reading them
  // with >> would turn them into host order.
  fields.read_bytes(host, sizeof(host));
  fields.read_bytes(port, sizeof(port));
  std::memcpy(&room.address.host, host, sizeof(host));
  std::memcpy(&room.address.port, port, sizeof(port));
  fields >> room.number_2 >> room.number_3;
}

void read_token(AIStream& stream, uint8 token[kLoginTokenSize]) { stream.read_bytes(token, kLoginTokenSize); }

void read_metaserver_player_info(AIStream& stream, MetaserverPlayerInfo& player)
{
  int32 ignored_long;
  uint8 ignored_byte;
  stream >> player.verb >> player.number_1 >> ignored_long >> player.player_id >> player.number_2 >> ignored_byte >>
      player.number_3 >> player.number_4 >> ignored_long >> player.extra_byte_1 >> ignored_byte >>
      player.extra_byte_2;
  read_color(stream, player.color);
  stream.ignore(2);
  read_color(stream, player.team_color);
  // As many bytes as write_player_data_block puts between the team color and the names: three
  // shorts and 14 zeros, 6 + 14.
  stream.ignore(20);
  read_c_string(stream, player.name);
  read_c_string(stream, player.team_name);
  // Only the player's name is stripped; the team name keeps its markers.
  strip_style_markers(player.name);
}

// Must stay in step with read_game_info field by field, since nothing in the layout says where a
// field begins.
void write_game_info(AOStream& stream, const MetaserverGameInfo& info)
{
  // The last field carries two facts: a game with teams writes its player limit there, for
  // instance 8, and one without writes 0xFFFF.
  stream << int16(0) << info.game_type << int32(0) << info.time_limit << info.aux_number << info.difficulty
         << info.max_players << int16(0) << uint16(info.has_teams ? uint16(info.max_players) : kNoTeams);
  write_zeros(stream, 16 + 6 + 510);
  // The flags combine by bits, so a game that is both running and closed writes 0x0011.
  stream << kGameDescriptionMark << int32(0)
         << uint16((info.running ? kRunningFlag : 0) | (info.closed ? kClosedFlag : 0)) << info.player_count
         << uint8(0);
  write_c_string(stream, info.name);
  write_c_string(stream, info.map_name);
}

void read_game_info(AIStream& stream, MetaserverGameInfo& info)
{
  int16 ignored_short;
  int32 ignored_long;
  uint16 team_field, flags;
  uint8 ignored_byte;
  stream >> ignored_short >> info.game_type >> ignored_long >> info.time_limit >> info.aux_number >>
      info.difficulty >> info.max_players >> ignored_short >> team_field;
  // The same 532 bytes that write_game_info fills with zeros.
  stream.ignore(16 + 6 + 510);
  // The first dropped long takes the place of kGameDescriptionMark; its value is not compared.
  stream >> ignored_long >> ignored_long >> flags >> info.player_count >> ignored_byte;
  read_c_string(stream, info.name);
  read_c_string(stream, info.map_name);
  // Any value but 0xFFFF counts as teams; the number itself is not kept.
  info.has_teams = team_field != kNoTeams;
  info.closed = (flags & kClosedFlag) != 0;
  info.running = (flags & kRunningFlag) != 0;
}

void read_game_list_entry(AIStream& stream, GameListMessage::GameListEntry& entry)
{
  int16 ignored_short;
  int32 ignored_long;
  stream >> entry.game_id;
  // The host's four bytes keep their stream order, while the port goes through >> and ends in host
  // order. game_chosen copies both as they are.
  stream.read_bytes(entry.host_address, sizeof(entry.host_address));
  stream >> entry.port >> entry.verb >> entry.extra_byte >> entry.number_1 >> entry.number_2 >> entry.number_3 >>
      ignored_long >> ignored_long >> ignored_short;
  read_game_info(stream, entry.game_info);
}

const char* room_name_for_id(uint16 room_id) { return name_in(kRoomNames, room_id); }
const char* metaserver_game_type_name(int16 game_type) { return name_in(kGameTypeNames, game_type); }
const char* metaserver_difficulty_name(int16 difficulty) { return name_in(kDifficultyNames, difficulty); }

// This and the next method close the direction a message does not travel. Writing a received
// message trips the assertion; reading into a sent one reports failure by returning false.
void ReceivedMetaserverMessage::deflate_body(AOStream&) const { vassert(false); }

bool SentMetaserverMessage::inflate_body(AIStream&) { return false; }

bool RoomListMessage::inflate_body(AIStream& stream)
{
  // Filled aside and swapped in at the end, so a read that raises leaves the earlier rooms in
  // place. An empty body gives an empty list.
  std::vector<MetaserverRoomInfo> rooms;
  // The body carries no count; entries follow one another until it is used up.
  while (stream.remaining() > 0) {
    rooms.emplace_back();
    read_room_info(stream, rooms.back());
  }
  m_rooms.swap(rooms);
  return true;
}

bool PlayerListMessage::inflate_body(AIStream& stream)
{
  std::vector<MetaserverPlayerInfo> players;
  // Entries differ in length because of their two strings, so each one starts where the previous
  // team name ended.
  while (stream.remaining() > 0) {
    players.emplace_back();
    read_metaserver_player_info(stream, players.back());
  }
  m_players.swap(players);
  return true;
}

bool GameListMessage::inflate_body(AIStream& stream)
{
  std::vector<GameListEntry> entries;
  while (stream.remaining() > 0) {
    entries.emplace_back();
    read_game_list_entry(stream, entries.back());
  }
  // As with rooms and players, the old entries go only once the whole body has been read.
  m_entries.swap(entries);
  return true;
}

bool DenialMessage::inflate_body(AIStream& stream)
{
  stream >> m_code;
  read_c_string(stream, m_text);
  return true;
}

bool SaltMessage::inflate_body(AIStream& stream)
{
  stream >> m_value;
  stream.read_bytes(m_salt, sizeof(m_salt));
  return true;
}

bool LoginSuccessfulMessage::inflate_body(AIStream& stream)
{
  int16 ignored;
  stream >> m_number >> m_short_number >> ignored;
  read_token(stream, m_token);
  return true;
}

bool IDAndLimitMessage::inflate_body(AIStream& stream)
{
  int16 ignored;
  stream >> m_player_id >> m_limit >> ignored;
  return true;
}

bool BroadcastMessage::inflate_body(AIStream& stream)
{
  read_c_string(stream, m_text);
  // Broadcast text is shown as it arrives here, so the style markers are taken out on reading.
  strip_style_markers(m_text);
  return true;
}

void LoginAndPlayerInfoMessage::deflate_body(AOStream& stream) const
{
  // Must equal what write_player_data_block writes. The 40 covers 38 bytes of fixed fields, with 6
  // for each color, and the two string terminators; names of 3 and 4 characters give 47. The
  // strlen calls stop at an embedded zero just as write_c_string does, so both agree on such
  // names.
  const size_t block_length = 40 + std::strlen(m_player_name.c_str()) + std::strlen(m_team_name.c_str());
  stream << int32(1) << int32(0) << int32(0) << int16(1) << uint16(block_length);
  write_padded_string(stream, kMetaserverProductName, kPaddedFieldWidth);
  write_padded_string(stream, kMetaserverBuildDate, kPaddedFieldWidth);
  write_padded_string(stream, kMetaserverBuildTime, kPaddedFieldWidth);
  // A login name longer than the field is cut here, whereas RoomLoginMessage sends the name at
  // full length.
  write_padded_string(stream, m_login_name.c_str(), kPaddedFieldWidth);
  write_player_data_block(stream, m_player_name, m_team_name);
}

void LocalizationMessage::deflate_body(AOStream& stream) const
{
  stream << int32(1) << int32(2) << int32(3) << int32(0);
}

RoomLoginMessage::RoomLoginMessage(const uint8 token[kLoginTokenSize], const std::string& login_name)
    : m_login_name(login_name)
{
  // The parameter is really a pointer, so the size must come from the constant; sizeof(token)
  // would give the size of a pointer. The caller must supply kLoginTokenSize bytes.
  std::memcpy(m_token, token, kLoginTokenSize);
}

void RoomLoginMessage::deflate_body(AOStream& stream) const
{
  stream.write_bytes(m_token, sizeof(m_token));
  write_c_string(stream, m_login_name);
}

void NameAndTeamMessage::deflate_body(AOStream& stream) const
{
  write_player_data_block(stream, m_player_name, m_team_name);
}

void CreateGameMessage::deflate_body(AOStream& stream) const
{
  stream << m_game_port << int16(0);
  write_game_info(stream, m_game_info);
}

void StartGameMessage::deflate_body(AOStream& stream) const { stream << m_value << int32(0) << int32(0); }

ChatMessage::ChatMessage(uint32 sender_id, const std::string& sender_name, const std::string& text)
    : m_sender_id(sender_id), m_sender_name(sender_name), m_text(text)
{
  // An outgoing line takes the local player's color when it is constructed, not when it is sent.
  // Reading a body replaces it with the sender's color.
  player_color_to_rgb(preferences_color(), m_color);
}

// Follows deflate_body field for field, dropping what that method writes as zeros; change the two
// together.
bool ChatMessage::inflate_body(AIStream& stream)
{
  int16 ignored_short;
  int32 ignored_long;
  stream >> ignored_short >> ignored_short;
  read_color(stream, m_color);
  stream >> ignored_short >> ignored_short >> ignored_short >> m_sender_id >> ignored_long;
  read_c_string(stream, m_sender_name);
  read_c_string(stream, m_text);
  // Only the text loses its style markers; the sender's name is kept as received.
  strip_style_markers(m_text);
  return true;
}

void ChatMessage::deflate_body(AOStream& stream) const
{
  stream << int16(0) << int16(0);
  write_color(stream, m_color);
  stream << int16(0) << int16(0) << int16(0) << m_sender_id << int32(0);
  write_c_string(stream, m_sender_name);
  write_c_string(stream, m_text);
}

std::ostream& operator<<(std::ostream& out, const MetaserverPlayerInfo& player)
{
  // The casts to unsigned print the byte fields as numbers; a stream would otherwise write them as
  // characters.
  return out << player.verb << "; " << player.number_1 << "; " << player.player_id << "; " << player.number_2
             << "; " << player.number_3 << "; " << player.number_4 << "; " << unsigned(player.extra_byte_1) << "; "
             << unsigned(player.extra_byte_2) << "; " << player.name << "; " << player.team_name;
}

std::ostream& operator<<(std::ostream& out, const PlayerListMessage& message)
{
  out << "PlayerListMessage: " << message.players().size() << " elements\n";
  for (const MetaserverPlayerInfo& player : message.players())
    out << player << "\n";
  return out;
}

std::ostream& operator<<(std::ostream& out, const MetaserverRoomInfo& room)
{
  return out << room_name_for_id(room.room_id) << " : " << room.number_3 << " : " << room.number_1 << " : "
             << room.number_2;
}

std::ostream& operator<<(std::ostream& out, const RoomListMessage& message)
{
  out << "RoomListMessage: " << message.rooms().size() << " elements\n";
  for (const MetaserverRoomInfo& room : message.rooms())
    out << room << "\n";
  return out;
}

std::ostream& operator<<(std::ostream& out, const GameListMessage::GameListEntry& entry)
{
  // The address is printed byte by byte in stored order, which is network order, so it reads as a
  // normal dotted address on any machine.
  return out << unsigned(entry.verb) << " : " << entry.game_id << " : " << unsigned(entry.host_address[0]) << "."
             << unsigned(entry.host_address[1]) << "." << unsigned(entry.host_address[2]) << "."
             << unsigned(entry.host_address[3]) << ":" << entry.port << " : " << unsigned(entry.extra_byte) << " : "
             << entry.number_1 << " : " << entry.number_2 << " : " << entry.number_3 << " : " << entry.game_info;
}

std::ostream& operator<<(std::ostream& out, const MetaserverGameInfo& info)
{
  // The time limit is printed as signed, so a limit of -1 that the announcer stored as 0xFFFFFFFF
  // shows as -1 again. A freshly announced game reads "1/8 : Open : Not Running" from its player
  // count on, followed by its teams setting.
  return out << info.name << " : " << info.map_name << " (" << uint32(info.aux_number)
             << ") : " << metaserver_game_type_name(info.game_type) << " : "
             << metaserver_difficulty_name(info.difficulty) << " : " << int32(info.time_limit) << " : "
             << unsigned(info.player_count) << "/" << uint16(info.max_players) << " : "
             << (info.closed ? "Closed" : "Open") << " : " << (info.running ? "Running" : "Not Running") << " : "
             << (info.has_teams ? "Teams" : "No Teams");
}
