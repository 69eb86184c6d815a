// Fuzz target: a lobby message body as the lobby client receives it.  The
// first input byte picks one of the twelve types the client decodes; the rest
// is the body, in a buffer of exactly its size, decoded by an inflater with
// the client's prototypes.
//
// What must hold: nothing is read outside the body; a body that decodes is
// whole entries (a room list 24 bytes each, a player entry at least 64, a
// game entry at least 600); no text holds a zero byte or is longer than the
// body; the text forms write and the maintained lists take the rows.  The
// seeds (corpus/metaserver_messages/seed-*) are written by
// tests/network/metaserver_seeds.py.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "metaserver_messages.h"
#include "network_metaserver.h"

namespace {

const MessageTypeID kTypes[] = {kROOM_LIST_MESSAGE,        kPLAYER_LIST_MESSAGE,     kGAME_LIST_MESSAGE,
                                kDENIAL_MESSAGE,           kSALT_MESSAGE,            kLOGIN_SUCCESSFUL_MESSAGE,
                                kSET_PLAYER_DATA_MESSAGE,  kID_AND_LIMIT_MESSAGE,    kBROADCAST_MESSAGE,
                                kPASSWORD_ACCEPTED_MESSAGE, kMETASERVER_CHAT_MESSAGE, kKEEP_ALIVE_MESSAGE};

MessageInflater& inflater()
{
  static MessageInflater* shared = nullptr;
  if (!shared) {
    shared = new MessageInflater;
    shared->learn_message_prototype(RoomListMessage());
    shared->learn_message_prototype(PlayerListMessage());
    shared->learn_message_prototype(GameListMessage());
    shared->learn_message_prototype(DenialMessage());
    shared->learn_message_prototype(SaltMessage());
    shared->learn_message_prototype(LoginSuccessfulMessage());
    shared->learn_message_prototype(SetPlayerDataMessage());
    shared->learn_message_prototype(IDAndLimitMessage());
    shared->learn_message_prototype(BroadcastMessage());
    shared->learn_message_prototype(PasswordAcceptedMessage());
    shared->learn_message_prototype(ChatMessage());
    shared->learn_message_prototype(KeepAliveMessage());
  }
  return *shared;
}

void check_text(const std::string& text, size_t body_length, const char* what)
{
  if (text.size() >= body_length + 1 || std::memchr(text.data(), 0, text.size()))
    fuzz::fail("%s of %zu bytes from a body of %zu", what, text.size(), body_length);
}

void check(const Message& message, size_t length)
{
  std::ostringstream out;
  if (auto* rooms = dynamic_cast<const RoomListMessage*>(&message)) {
    if (rooms->rooms().size() * kRoomEntrySize != length)
      fuzz::fail("%zu rooms from a body of %zu", rooms->rooms().size(), length);
    out << *rooms;
  } else if (auto* players = dynamic_cast<const PlayerListMessage*>(&message)) {
    if (players->players().size() * (kPlayerEntryFixedSize + 2) > length)
      fuzz::fail("%zu players from a body of %zu", players->players().size(), length);
    for (const MetaserverPlayerInfo& player : players->players()) {
      check_text(player.name, length, "a player's name");
      check_text(player.team_name, length, "a team's name");
    }
    out << *players;
    MaintainedList<MetaserverPlayerInfo> list;
    list.process_updates(players->players());
    if (list.size() > players->players().size())
      fuzz::fail("a list of %zu rows from %zu", list.size(), players->players().size());
  } else if (auto* games = dynamic_cast<const GameListMessage*>(&message)) {
    if (games->entries().size() * (kGameListEntryHeaderSize + kGameInfoFixedSize + 2) > length)
      fuzz::fail("%zu games from a body of %zu", games->entries().size(), length);
    for (const GameListMessage::GameListEntry& entry : games->entries()) {
      check_text(entry.game_info.name, length, "a game's name");
      check_text(entry.game_info.map_name, length, "a map's name");
      out << entry << "\n";
    }
    MaintainedList<GameListMessage::GameListEntry> list;
    list.process_updates(games->entries());
    if (list.size() > games->entries().size())
      fuzz::fail("a list of %zu rows from %zu", list.size(), games->entries().size());
  } else if (auto* denial = dynamic_cast<const DenialMessage*>(&message)) {
    check_text(denial->text(), length, "a denial");
  } else if (auto* broadcast = dynamic_cast<const BroadcastMessage*>(&message)) {
    check_text(broadcast->text(), length, "a broadcast");
  } else if (auto* chat = dynamic_cast<const ChatMessage*>(&message)) {
    check_text(chat->sender_name(), length, "a sender's name");
    check_text(chat->text(), length, "a chat line");
    // A received line goes back out as it came when the client relays it.
    UninflatedMessage* again = chat->deflate();
    delete again;
  } else if (dynamic_cast<const SaltMessage*>(&message)) {
    if (length < 2 + kSaltSize)
      fuzz::fail("a salt from a body of %zu", length);
  } else if (dynamic_cast<const LoginSuccessfulMessage*>(&message)) {
    if (length < 8 + kLoginTokenSize)
      fuzz::fail("a token from a body of %zu", length);
  }
  std::unique_ptr<Message> copy(message.clone());
  if (!copy || copy->type() != message.type())
    fuzz::fail("a copy of type %u", unsigned(message.type()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::prepare_process();
  if (size < 1)
    return 0;
  const MessageTypeID type = kTypes[data[0] % (sizeof(kTypes) / sizeof(kTypes[0]))];
  const size_t length = size - 1;
  UninflatedMessage raw(type, uint32(length));
  if (length)
    std::memcpy(raw.buffer(), data + 1, length);
  std::unique_ptr<Message> message(inflater().inflate(raw));
  if (message->type() == kUninflatedMessageType)
    return 0;
  if (message->type() != type)
    fuzz::fail("type %u decoded as %u", unsigned(type), unsigned(message->type()));
  check(*message, length);
  return 0;
}
