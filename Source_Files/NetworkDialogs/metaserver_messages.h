// The lobby's messages and the records they carry.
//
// Bodies are big-endian fields one after another.  Texts travel as their
// bytes and one zero byte; a padded field of width N holds a text's first N
// bytes and zeros up to N.  A received body is outside input: every field is
// bound-checked against what remains, so a body cut short inside a field
// leaves the message undecoded (it reaches the client only as a raw message),
// and a text is bounded by the end of its body.
#ifndef CORVANE_METASERVER_MESSAGES_H
#define CORVANE_METASERVER_MESSAGES_H

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include <SDL_net.h>

#include "Message.h"
#include "cstypes.h"

// The lobby's message types.
enum {
  kROOM_LIST_MESSAGE = 0,
  kPLAYER_LIST_MESSAGE = 1,
  kGAME_LIST_MESSAGE = 2,
  kDENIAL_MESSAGE = 3,
  kSALT_MESSAGE = 6,
  kLOGIN_SUCCESSFUL_MESSAGE = 7,
  kSET_PLAYER_DATA_MESSAGE = 8,
  kID_AND_LIMIT_MESSAGE = 9,
  kBROADCAST_MESSAGE = 10,
  kPASSWORD_ACCEPTED_MESSAGE = 12,
  kLOGIN_AND_PLAYER_INFO_MESSAGE = 100,
  kROOM_LOGIN_MESSAGE = 101,
  kNAME_AND_TEAM_MESSAGE = 103,
  kCREATE_GAME_MESSAGE = 104,
  kDATALESS_105_MESSAGE = 105,
  kPASSWORD_MESSAGE = 109,
  kDATALESS_110_MESSAGE = 110,
  kDATALESS_113_MESSAGE = 113,
  kSTART_GAME_MESSAGE = 114,
  kLOCALIZATION_MESSAGE = 115,
  kMETASERVER_CHAT_MESSAGE = 200,
  kKEEP_ALIVE_MESSAGE = 202
};

// Widths of the fixed parts.
const size_t kLoginTokenSize = 32;
const size_t kSaltSize = 16;
const size_t kPaddedFieldWidth = 32;
const size_t kRoomEntrySize = 24;
const size_t kPlayerDataBlockFixedSize = 38;
const size_t kPlayerEntryFixedSize = 62;
const size_t kGameListEntryHeaderSize = 32;
const size_t kGameInfoFixedSize = 568;

// The constants that a login and a game description carry: the product name
// in capitals, the build's date ("Mmm dd yyyy") and time ("hh:mm:ss"), and
// the game description's mark.
extern const char* const kMetaserverProductName;
extern const char* const kMetaserverBuildDate;
extern const char* const kMetaserverBuildTime;
const uint32 kGameDescriptionMark = 0x43525631; // "CRV1"

// A colour as three 16-bit components.
struct metaserver_rgb_color {
  uint16 red;
  uint16 green;
  uint16 blue;
};

// One room of the lobby's room list; the address is in network byte order,
// as it came.
struct MetaserverRoomInfo {
  uint16 room_id = 0;
  uint16 number_1 = 0;
  uint16 number_2 = 0;
  uint16 number_3 = 0;
  IPaddress address = {0, 0};
};

// One player of the current lobby room.
struct MetaserverPlayerInfo {
  uint16 verb = 0;
  uint16 number_1 = 0;
  uint32 player_id = 0;
  uint32 number_2 = 0;
  uint16 number_3 = 0;
  uint16 number_4 = 0;
  uint8 extra_byte_1 = 0;
  uint8 extra_byte_2 = 0;
  metaserver_rgb_color color = {0, 0, 0};
  metaserver_rgb_color team_color = {0, 0, 0};
  std::string name;
  std::string team_name;
};

// The description of one announced game.
struct MetaserverGameInfo {
  int16 game_type = 0;
  uint32 time_limit = 0;
  int32 aux_number = 0;
  int16 difficulty = 0;
  int16 max_players = 8;
  bool has_teams = false;
  bool closed = false;
  bool running = false;
  uint8 player_count = 1;
  std::string name = "Untitled Game";
  std::string map_name = "Unspecified Map";
};

// Writes min(length, width) bytes of data, then zeros up to width.
void write_padded_bytes(AOStream& stream, const uint8* data, size_t length, size_t width);
void write_padded_string(AOStream& stream, const char* text, size_t width);
// The text's bytes up to its first zero byte, then one zero byte.
void write_c_string(AOStream& stream, const std::string& text);
// The bytes up to the next zero byte, which is consumed.  A body that ends
// first raises AStream::failure.
void read_c_string(AIStream& stream, std::string& text);
// Removes every bar followed by a lower-case p, i or b, in one pass.
void strip_style_markers(std::string& text);
// The player colour's components; an index outside 0 to 7 is brought into
// range first (a hand-edited preferences file may hold any value).
void player_color_to_rgb(int16 index, metaserver_rgb_color& color);
// The player data block, with the colours of the player preferences.
void write_player_data_block(AOStream& stream, const std::string& player_name, const std::string& team_name);
void read_room_info(AIStream& stream, MetaserverRoomInfo& room);
void read_token(AIStream& stream, uint8 token[kLoginTokenSize]);
void read_metaserver_player_info(AIStream& stream, MetaserverPlayerInfo& player);
void write_game_info(AOStream& stream, const MetaserverGameInfo& info);
void read_game_info(AIStream& stream, MetaserverGameInfo& info);

// The names the text forms use; "Unknown" outside the tables.
const char* room_name_for_id(uint16 room_id);
const char* metaserver_game_type_name(int16 game_type);
const char* metaserver_difficulty_name(int16 difficulty);

// Base of the lobby's messages that the client only receives: it never
// encodes one.
class ReceivedMetaserverMessage : public SmallMessageHelper {
public:
  void deflate_body(AOStream& stream) const override;
};

// Base of the lobby's messages that the client only sends: it never decodes
// one.
class SentMetaserverMessage : public SmallMessageHelper {
public:
  bool inflate_body(AIStream& stream) override;
};

class RoomListMessage : public ReceivedMetaserverMessage {
public:
  enum { kType = kROOM_LIST_MESSAGE };
  MessageTypeID type() const override { return kType; }
  RoomListMessage* clone() const override { return new RoomListMessage(*this); }
  bool inflate_body(AIStream& stream) override;
  const std::vector<MetaserverRoomInfo>& rooms() const { return m_rooms; }

private:
  std::vector<MetaserverRoomInfo> m_rooms;
};

class PlayerListMessage : public ReceivedMetaserverMessage {
public:
  enum { kType = kPLAYER_LIST_MESSAGE };
  MessageTypeID type() const override { return kType; }
  PlayerListMessage* clone() const override { return new PlayerListMessage(*this); }
  bool inflate_body(AIStream& stream) override;
  const std::vector<MetaserverPlayerInfo>& players() const { return m_players; }

private:
  std::vector<MetaserverPlayerInfo> m_players;
};

class GameListMessage : public ReceivedMetaserverMessage {
public:
  // One announced game of the lobby's game list.
  struct GameListEntry {
    uint32 game_id = 0;
    uint8 host_address[4] = {0, 0, 0, 0};
    uint16 port = 0;
    uint8 verb = 0;
    uint8 extra_byte = 0;
    uint32 number_1 = 0;
    uint32 number_2 = 0;
    uint16 number_3 = 0;
    MetaserverGameInfo game_info;
  };

  enum { kType = kGAME_LIST_MESSAGE };
  MessageTypeID type() const override { return kType; }
  GameListMessage* clone() const override { return new GameListMessage(*this); }
  bool inflate_body(AIStream& stream) override;
  const std::vector<GameListEntry>& entries() const { return m_entries; }

private:
  std::vector<GameListEntry> m_entries;
};

void read_game_list_entry(AIStream& stream, GameListMessage::GameListEntry& entry);

class DenialMessage : public ReceivedMetaserverMessage {
public:
  enum { kType = kDENIAL_MESSAGE };
  MessageTypeID type() const override { return kType; }
  DenialMessage* clone() const override { return new DenialMessage(*this); }
  bool inflate_body(AIStream& stream) override;
  int32 code() const { return m_code; }
  const std::string& text() const { return m_text; }

private:
  int32 m_code = 0;
  std::string m_text;
};

class SaltMessage : public ReceivedMetaserverMessage {
public:
  enum { kType = kSALT_MESSAGE };
  MessageTypeID type() const override { return kType; }
  SaltMessage* clone() const override { return new SaltMessage(*this); }
  bool inflate_body(AIStream& stream) override;
  int16 value() const { return m_value; }
  const uint8* salt() const { return m_salt; }

private:
  int16 m_value = 0;
  uint8 m_salt[kSaltSize] = {};
};

class LoginSuccessfulMessage : public ReceivedMetaserverMessage {
public:
  enum { kType = kLOGIN_SUCCESSFUL_MESSAGE };
  MessageTypeID type() const override { return kType; }
  LoginSuccessfulMessage* clone() const override { return new LoginSuccessfulMessage(*this); }
  bool inflate_body(AIStream& stream) override;
  int32 number() const { return m_number; }
  int16 short_number() const { return m_short_number; }
  const uint8* token() const { return m_token; }

private:
  int32 m_number = 0;
  int16 m_short_number = 0;
  uint8 m_token[kLoginTokenSize] = {};
};

// Any body is accepted; nothing of it is kept.
class SetPlayerDataMessage : public ReceivedMetaserverMessage {
public:
  enum { kType = kSET_PLAYER_DATA_MESSAGE };
  MessageTypeID type() const override { return kType; }
  SetPlayerDataMessage* clone() const override { return new SetPlayerDataMessage(*this); }
  bool inflate_body(AIStream&) override { return true; }
};

class IDAndLimitMessage : public ReceivedMetaserverMessage {
public:
  enum { kType = kID_AND_LIMIT_MESSAGE };
  MessageTypeID type() const override { return kType; }
  IDAndLimitMessage* clone() const override { return new IDAndLimitMessage(*this); }
  bool inflate_body(AIStream& stream) override;
  uint32 player_id() const { return m_player_id; }
  int16 limit() const { return m_limit; }

private:
  uint32 m_player_id = 0;
  int16 m_limit = 0;
};

class BroadcastMessage : public ReceivedMetaserverMessage {
public:
  enum { kType = kBROADCAST_MESSAGE };
  MessageTypeID type() const override { return kType; }
  BroadcastMessage* clone() const override { return new BroadcastMessage(*this); }
  bool inflate_body(AIStream& stream) override;
  const std::string& text() const { return m_text; }

private:
  std::string m_text;
};

class LoginAndPlayerInfoMessage : public SentMetaserverMessage {
public:
  enum { kType = kLOGIN_AND_PLAYER_INFO_MESSAGE };
  LoginAndPlayerInfoMessage(const std::string& login_name, const std::string& player_name,
                            const std::string& team_name)
      : m_login_name(login_name), m_player_name(player_name), m_team_name(team_name)
  {
  }
  MessageTypeID type() const override { return kType; }
  LoginAndPlayerInfoMessage* clone() const override { return new LoginAndPlayerInfoMessage(*this); }
  void deflate_body(AOStream& stream) const override;

private:
  std::string m_login_name;
  std::string m_player_name;
  std::string m_team_name;
};

class LocalizationMessage : public SentMetaserverMessage {
public:
  enum { kType = kLOCALIZATION_MESSAGE };
  MessageTypeID type() const override { return kType; }
  LocalizationMessage* clone() const override { return new LocalizationMessage(*this); }
  void deflate_body(AOStream& stream) const override;
};

class RoomLoginMessage : public SentMetaserverMessage {
public:
  enum { kType = kROOM_LOGIN_MESSAGE };
  RoomLoginMessage(const uint8 token[kLoginTokenSize], const std::string& login_name);
  MessageTypeID type() const override { return kType; }
  RoomLoginMessage* clone() const override { return new RoomLoginMessage(*this); }
  void deflate_body(AOStream& stream) const override;

private:
  uint8 m_token[kLoginTokenSize];
  std::string m_login_name;
};

class NameAndTeamMessage : public SentMetaserverMessage {
public:
  enum { kType = kNAME_AND_TEAM_MESSAGE };
  NameAndTeamMessage(const std::string& player_name, const std::string& team_name)
      : m_player_name(player_name), m_team_name(team_name)
  {
  }
  MessageTypeID type() const override { return kType; }
  NameAndTeamMessage* clone() const override { return new NameAndTeamMessage(*this); }
  void deflate_body(AOStream& stream) const override;

private:
  std::string m_player_name;
  std::string m_team_name;
};

class CreateGameMessage : public SentMetaserverMessage {
public:
  enum { kType = kCREATE_GAME_MESSAGE };
  CreateGameMessage(uint16 game_port, const MetaserverGameInfo& game_info)
      : m_game_port(game_port), m_game_info(game_info)
  {
  }
  MessageTypeID type() const override { return kType; }
  CreateGameMessage* clone() const override { return new CreateGameMessage(*this); }
  void deflate_body(AOStream& stream) const override;

private:
  uint16 m_game_port;
  MetaserverGameInfo m_game_info;
};

class StartGameMessage : public SentMetaserverMessage {
public:
  enum { kType = kSTART_GAME_MESSAGE };
  explicit StartGameMessage(uint32 value) : m_value(value) {}
  MessageTypeID type() const override { return kType; }
  StartGameMessage* clone() const override { return new StartGameMessage(*this); }
  void deflate_body(AOStream& stream) const override;

private:
  uint32 m_value;
};

// Chat travels both ways: a line the client sends carries the colour of
// the player preferences; a received one keeps what came.
class ChatMessage : public SmallMessageHelper {
public:
  enum { kType = kMETASERVER_CHAT_MESSAGE };
  // The inflater's prototype.
  ChatMessage() = default;
  ChatMessage(uint32 sender_id, const std::string& sender_name, const std::string& text);
  MessageTypeID type() const override { return kType; }
  ChatMessage* clone() const override { return new ChatMessage(*this); }
  bool inflate_body(AIStream& stream) override;
  void deflate_body(AOStream& stream) const override;

  const metaserver_rgb_color& color() const { return m_color; }
  uint32 sender_id() const { return m_sender_id; }
  const std::string& sender_name() const { return m_sender_name; }
  const std::string& text() const { return m_text; }

private:
  metaserver_rgb_color m_color = {0, 0, 0};
  uint32 m_sender_id = 0;
  std::string m_sender_name;
  std::string m_text;
};

typedef DatalessMessage<kPASSWORD_ACCEPTED_MESSAGE> PasswordAcceptedMessage;
typedef DatalessMessage<kKEEP_ALIVE_MESSAGE> KeepAliveMessage;
typedef DatalessMessage<kDATALESS_105_MESSAGE> Dataless105Message;
typedef DatalessMessage<kDATALESS_110_MESSAGE> Dataless110Message;
typedef DatalessMessage<kDATALESS_113_MESSAGE> Dataless113Message;

// The text forms of the logs.
std::ostream& operator<<(std::ostream& out, const MetaserverPlayerInfo& player);
std::ostream& operator<<(std::ostream& out, const PlayerListMessage& message);
std::ostream& operator<<(std::ostream& out, const MetaserverRoomInfo& room);
std::ostream& operator<<(std::ostream& out, const RoomListMessage& message);
std::ostream& operator<<(std::ostream& out, const GameListMessage::GameListEntry& entry);
std::ostream& operator<<(std::ostream& out, const MetaserverGameInfo& info);

#endif
