// The lobby's messages: bodies pinned by bytes written out from the field
// tables, a cross-check against an encoder of struct alone
// (metaserver_struct.py), the decoders' refusals of bodies cut short, the
// style markers and the text forms.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ColorParser.h"
#include "datagram_bytes.h"
#include "metaserver_messages.h"
#include "preference_records.h"
#include "screen_drawing.h"

namespace {

// The caller owns what deflate returns, hence the unique_ptr. Checking the type here means that
// each test of a body also pins the ID it would travel under.
byte_list body_of(const Message& message)
{
  std::unique_ptr<UninflatedMessage> raw(message.deflate());
  EXPECT_EQ(raw->inflated_type(), message.type());
  return byte_list(raw->buffer(), raw->buffer() + raw->length());
}

// Decodes as the client's inflater does: null when the body does not decode.
template <typename T>
std::unique_ptr<T> decoded(const byte_list& body)
{
  // The inflater is taught T alone, so another kind of message cannot be what makes a body decode.
  MessageInflater inflater;
  inflater.learn_message_prototype(T());
  // The raw message takes its ID from T, which lets tests pass in nothing but the body.
  UninflatedMessage raw(MessageTypeID(T::kType), uint32(body.size()));
  // An empty vector may give a null data pointer, which memcpy must not be handed even for zero
  // bytes.
  if (!body.empty())
    std::memcpy(raw.buffer(), body.data(), body.size());
  std::unique_ptr<Message> message(inflater.inflate(raw));
  // Whatever was inflated but is not a T gives null here and stays with message, which frees it.
  // Ownership moves on only after the cast has succeeded, so nothing is freed twice or lost.
  T* typed = dynamic_cast<T*>(message.get());
  if (typed)
    message.release();
  return std::unique_ptr<T>(typed);
}

// SDL_net's readers take a mutable pointer.
uint16 port_of(const IPaddress& address)
{
  // The stored port is in network byte order; the SDL_net reader turns it into a plain number
  // whatever the machine's own order.
  IPaddress copy = address;
  return SDLNet_Read16(&copy.port);
}

uint32 host_of(const IPaddress& address)
{
  IPaddress copy = address;
  return SDLNet_Read32(&copy.host);
}

byte_list bytes_of(const std::string& text) { return byte_list(text.begin(), text.end()); }

// Joins two pieces of a body, so an expected body can be written as a sum of its fields from left
// to right. The left side is taken by value and grows in place of the caller's list.
byte_list operator+(byte_list a, const byte_list& b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

byte_list zeros(size_t count) { return byte_list(count, 0); }

// Each 16-bit part goes high byte first: 0x1234 becomes 12 34.
byte_list rgb_bytes(const metaserver_rgb_color& c)
{
  return {uint8(c.red >> 8), uint8(c.red), uint8(c.green >> 8), uint8(c.green), uint8(c.blue >> 8), uint8(c.blue)};
}

// Expected colours are looked up with the game's own function rather than written as numbers, so
// these tests hold whatever shades the palette has.
metaserver_rgb_color rgb_of(int16 index)
{
  rgb_color rgb;
  player_color_rgb(index, rgb);
  return {rgb.red, rgb.green, rgb.blue};
}

// An empty text becomes "-", so that it still fills its place in the space-separated lines given
// to the struct script.
std::string hex_text(const std::string& text)
{
  return text.empty() ? "-" : hex_of(reinterpret_cast<const uint8*>(text.data()), text.size());
}

std::string words_of(const metaserver_rgb_color& c)
{
  return std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue);
}

// The player preferences' colours, put back afterwards.
class MetaserverMessages : public testing::Test {
protected:
  void SetUp() override { saved = *player_prefs; }
  void TearDown() override { *player_prefs = saved; }
  // Call this before building a message. No message here is handed a colour; those in the bodies
  // come from these global preferences, so a test that depends on them has to use this fixture.
  void set_colours(int16 color, int16 team)
  {
    player_prefs->color = color;
    player_prefs->team = team;
  }

private:
  player_preferences_data saved;
};

// The player data block as written out from its table.
byte_list data_block(const std::string& player, const std::string& team, int16 color, int16 team_color)
{
  // The fixed part is 4 + 6 + 2 + 6 + 4 + 2 + 14 = 38 bytes, and each text adds its length and a
  // zero. "Bob" with an empty team gives 38 + 4 + 1 = 43.
  return zeros(4) + rgb_bytes(rgb_of(color)) + zeros(2) + rgb_bytes(rgb_of(team_color)) + zeros(4) +
         byte_list{0x13, 0x88} + zeros(14) + bytes_of(player) + zeros(1) + bytes_of(team) + zeros(1);
}

TEST_F(MetaserverMessages, LoginAndPlayerInfoIsTheLoginHeaderAndTheDataBlock)
{
  set_colours(2, 5);
  // Forty characters for a field of 32: the name must be cut to 32 bytes, with no closing zero.
  const std::string login_name(40, 'g');
  const byte_list body = body_of(LoginAndPlayerInfoMessage(login_name, "Bob", ""));
  // The header is 16 bytes followed by four padded fields of 32: product name (7 + 25), build date
  // (11 + 21), build time (8 + 24) and login name, 144 in all. Its first 16 bytes end with the
  // length of the data block, here 43.
  const byte_list expected =
      byte_list{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 43} + bytes_of("CORVANE") + zeros(25) +
      bytes_of(kMetaserverBuildDate) + zeros(21) + bytes_of(kMetaserverBuildTime) + zeros(24) +
      bytes_of(std::string(32, 'g')) + data_block("Bob", "", 2, 5);
  EXPECT_EQ(hex_of(body), hex_of(expected));
  EXPECT_EQ(body.size(), 144u + 43u);

  // An empty login name is 32 zeros; the block's length counts both texts.
  const byte_list empty = body_of(LoginAndPlayerInfoMessage("", "Ann", "Reds"));
  // The login name is the last of the four fields, at 16 + 3 * 32 = 112.
  EXPECT_EQ(hex_of(byte_list(empty.begin() + 112, empty.begin() + 144)), hex_of(zeros(32)));
  // The length is kept high byte first in bytes 14 and 15. The 40 is the block's 38 fixed bytes
  // plus the closing zeros of the two texts.
  EXPECT_EQ(empty[14] * 256 + empty[15], 40 + 3 + 4);
  EXPECT_EQ(empty.size(), 144u + 47u);
}

TEST_F(MetaserverMessages, BuildConstantsHaveTheirForms)
{
  // The expected login body pads the date with 21 zeros and the time with 24, which fills fields
  // of 32 only if the texts have 11 and 8 characters.
  ASSERT_EQ(std::strlen(kMetaserverBuildDate), 11u);
  EXPECT_EQ(kMetaserverBuildDate[3], ' ');
  EXPECT_EQ(kMetaserverBuildDate[6], ' ');
  ASSERT_EQ(std::strlen(kMetaserverBuildTime), 8u);
  EXPECT_EQ(kMetaserverBuildTime[2], ':');
  EXPECT_EQ(kMetaserverBuildTime[5], ':');
}

TEST_F(MetaserverMessages, NameAndTeamIsTheDataBlockAlone)
{
  set_colours(7, 0);
  EXPECT_EQ(hex_of(body_of(NameAndTeamMessage("Zed", "Blue"))), hex_of(data_block("Zed", "Blue", 7, 0)));
}

TEST_F(MetaserverMessages, ColoursOutsideTheEightAreBroughtIntoRangeNotFatal)
{
  // Values below 0 become 0 and values above 7 become 7, each colour by itself: a colour of 300
  // with team 3 sends 7 and 3. The int16 extremes are there so that the limiting cannot overflow.
  struct colour_case {
    int16 color, team, sent_color, sent_team;
  } cases[] = {{8, -1, 7, 0}, {32767, -32768, 7, 0}, {300, 3, 7, 3}};
  for (const colour_case& c : cases) {
    set_colours(c.color, c.team);
    EXPECT_EQ(hex_of(body_of(NameAndTeamMessage("a", ""))), hex_of(data_block("a", "", c.sent_color, c.sent_team)))
        << c.color << " " << c.team;
    // A chat message takes the player's colour from the same preferences and has to limit it in
    // the same way.
    const ChatMessage chat(1, "a", "b");
    EXPECT_EQ(hex_of(rgb_bytes(chat.color())), hex_of(rgb_bytes(rgb_of(c.sent_color))));
  }
}

TEST_F(MetaserverMessages, FixedLoginMessagesAreTheirBytes)
{
  EXPECT_EQ(hex_of(body_of(LocalizationMessage())), "00000001000000020000000300000000");
  // The game's identifier comes first, high byte first, with eight zero bytes after it.
  EXPECT_EQ(hex_of(body_of(StartGameMessage(0x01020304))), "010203040000000000000000");

  uint8 token[kLoginTokenSize];
  // Every token byte is different, so a shifted or reordered copy would show.
  for (size_t i = 0; i < sizeof(token); ++i)
    token[i] = uint8(0xA0 + i);
  const byte_list token_bytes(token, token + sizeof(token));
  // The token goes out whole with no length before it. The login name that follows is a zero-ended
  // text here, not the padded 32-byte field of the login header.
  EXPECT_EQ(hex_of(body_of(RoomLoginMessage(token, "guest"))), hex_of(token_bytes + bytes_of("guest") + zeros(1)));

  // The dataless messages the client sends and answers have no body.
  EXPECT_EQ(body_of(KeepAliveMessage()).size(), 0u);
  EXPECT_EQ(body_of(Dataless105Message()).size(), 0u);
  EXPECT_EQ(KeepAliveMessage().type(), 202);
  EXPECT_EQ(Dataless113Message().type(), 113);
}

// The description of a default game: 24 bytes of settings, 532 zeros and 12 more bytes make 568,
// and the two default texts with their zeros add 14 and 16, so 598 in all. The pair FF FF is the
// teams field of a game without teams.
byte_list default_game_bytes()
{
  return zeros(2) + byte_list{0, 0} + zeros(4) + zeros(4) + zeros(4) + byte_list{0, 0, 0, 8} + zeros(2) +
         byte_list{0xFF, 0xFF} + zeros(16 + 6 + 510) + byte_list{0x43, 0x52, 0x56, 0x31} + zeros(4) +
         byte_list{0, 0, 1, 0} + bytes_of("Untitled Game") + zeros(1) + bytes_of("Unspecified Map") + zeros(1);
}

TEST_F(MetaserverMessages, GameDescriptionAndCreateGameAreTheirBytes)
{
  const MetaserverGameInfo defaults;
  const byte_list body = body_of(CreateGameMessage(4226, defaults));
  // The port and two zero bytes come before the 598 bytes of the description.
  EXPECT_EQ(body.size(), 602u);
  EXPECT_EQ(hex_of(body), hex_of(byte_list{0x10, 0x82, 0, 0} + default_game_bytes()));

  MetaserverGameInfo game;
  game.game_type = 3;
  // The top bit is set in the time limit and the next number is negative, so a wrong width or a
  // lost sign would change the bytes.
  game.time_limit = 0x80000001u;
  game.aux_number = -2;
  game.difficulty = 4;
  game.max_players = 8;
  // With teams the field holds 8 instead of FF FF.
  game.has_teams = true;
  // Closed is the bit 0x10 and running the bit 0x01 of the flags, which together give the 0x11 in
  // the expected bytes; the player count 5 follows them.
  game.closed = true;
  game.running = true;
  game.player_count = 5;
  game.name = "A";
  // An empty map name still writes its closing zero, so the body ends in two zeros: the one after
  // "A" and this one.
  game.map_name = "";
  const byte_list full = body_of(CreateGameMessage(1, game));
  const byte_list expected = byte_list{0, 1, 0, 0} + zeros(2) + byte_list{0, 3} + zeros(4) +
                             byte_list{0x80, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE, 0, 4, 0, 8} + zeros(2) +
                             byte_list{0, 8} + zeros(532) + byte_list{0x43, 0x52, 0x56, 0x31} + zeros(4) +
                             byte_list{0, 0x11, 5, 0} + bytes_of("A") + zeros(1) + zeros(1);
  EXPECT_EQ(hex_of(full), hex_of(expected));
}

TEST_F(MetaserverMessages, ChatIsItsBytesBothWays)
{
  set_colours(1, 1);
  // On the way out the "|p" stays in the text; markers are taken out on the receiving side alone.
  const byte_list body = body_of(ChatMessage(0x11223344, "Al", "hi |pthere"));
  const byte_list expected = zeros(4) + rgb_bytes(rgb_of(1)) + zeros(6) + byte_list{0x11, 0x22, 0x33, 0x44} +
                             zeros(4) + bytes_of("Al") + zeros(1) + bytes_of("hi |pthere") + zeros(1);
  EXPECT_EQ(hex_of(body), hex_of(expected));

  // Received: the text loses its style markers, the sender keeps them.
  const byte_list received = byte_list{0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC} + zeros(6) +
                             byte_list{0, 0, 0, 9} + zeros(4) + bytes_of("|bBo|b") + zeros(1) +
                             bytes_of("a|ib|P") + zeros(1);
  std::unique_ptr<ChatMessage> chat = decoded<ChatMessage>(received);
  ASSERT_TRUE(chat);
  // The four FF bytes before the colour have no part in the result, so the colour must be read
  // from offset 4.
  EXPECT_EQ(chat->color().red, 0x1234);
  EXPECT_EQ(chat->color().green, 0x5678);
  EXPECT_EQ(chat->color().blue, 0x9ABC);
  EXPECT_EQ(chat->sender_id(), 9u);
  EXPECT_EQ(chat->sender_name(), "|bBo|b");
  // "|i" is removed, while "|P" with a capital letter is no marker and stays.
  EXPECT_EQ(chat->text(), "ab|P");
}

TEST_F(MetaserverMessages, AWrittenBodyPastTheOutputBufferRaises)
{
  // The failure leaves the encoder as an exception, so whoever deflates a long text has to expect
  // it. The 4000-character text still fits: 24 fixed bytes, 2 for "a" and 4001 for the text, 4027
  // together.
  EXPECT_THROW(body_of(ChatMessage(1, "a", std::string(5000, 'x'))), AStream::failure);
  EXPECT_EQ(body_of(ChatMessage(1, "a", std::string(4000, 'x'))).size(), 24u + 2u + 4001u);
}

TEST(MetaserverTexts, StyleMarkersGoInOnePass)
{
  // A bar goes only together with a b, i or p right after it, and what is left is not looked at
  // again. In "||pp" the first bar is followed by a bar and stays, "|p" goes, and the last p
  // stays. The result "|p" looks like a marker but is kept.
  const struct {
    const char* before;
    const char* after;
  } cases[] = {{"x|py|iz", "xyz"}, {"||p", "|"},     {"||pp", "|p"},     {"|P", "|P"},
               {"|x", "|x"},       {"end|", "end|"}, {"|b|i|p", ""},     {"", ""},
               {"a|", "a|"},       {"|||b", "||"}};
  for (const auto& c : cases) {
    std::string text = c.before;
    strip_style_markers(text);
    EXPECT_EQ(text, c.after) << c.before;
  }
}

TEST(MetaserverTexts, WrittenTextsEndAtTheirFirstZeroAndPaddedFieldsFill)
{
  uint8 buffer[64];
  AOStreamBE out(buffer, sizeof(buffer));
  // The explicit length 5 puts a zero inside the string; writing must stop there, or the reader
  // would take "cd" for the next text.
  write_c_string(out, std::string("ab\0cd", 5));
  write_c_string(out, "");
  // A text that fills its field gets no closing zero, while a shorter one is padded with zeros to
  // the field's width. The pieces of the expected string below stand for the four writes in turn.
  write_padded_string(out, "abcdef", 4);
  write_padded_string(out, "xy", 4);
  EXPECT_EQ(hex_of(buffer, out.tellp()), "616200" "00" "61626364" "78790000");
}

TEST(MetaserverTexts, ReadTextsStopAtTheZeroAndAtTheBodysEnd)
{
  const uint8 bytes[] = {'h', 'i', 0, 0, 'n', 'o'};
  AIStreamBE in(bytes, sizeof(bytes));
  std::string text = "old";
  // The first read ends at the first zero, the second finds the next zero at once and must empty
  // the text, and the third meets "no" without a zero and raises.
  read_c_string(in, text);
  EXPECT_EQ(text, "hi");
  read_c_string(in, text);
  EXPECT_EQ(text, "");
  EXPECT_THROW(read_c_string(in, text), AStream::failure);

  // With the stream's exceptions off, a missing zero leaves the text alone
  // and the stream failed, never a walk past the end.
  AIStreamBE quiet(bytes + 4, 2);
  quiet.exceptions(AStream::goodbit);
  text = "kept";
  read_c_string(quiet, text);
  EXPECT_EQ(text, "kept");
  EXPECT_TRUE(quiet.fail());
}

// One entry is 24 bytes: 14 of fields and 10 of filler. The filler is 0xEE, so reading it as a
// field would give a wrong number.
byte_list room_bytes(uint16 id, const byte_list& host, uint16 port, uint16 n1, uint16 n2, uint16 n3)
{
  return byte_list{uint8(id >> 8), uint8(id), uint8(n1 >> 8), uint8(n1)} + host +
         byte_list{uint8(port >> 8), uint8(port), uint8(n2 >> 8), uint8(n2), uint8(n3 >> 8), uint8(n3)} +
         byte_list(10, 0xEE);
}

TEST(MetaserverReceived, RoomListsDecodeWholeEntriesOnly)
{
  // A body of no bytes is a valid list of no rooms, not a failure.
  std::unique_ptr<RoomListMessage> empty = decoded<RoomListMessage>({});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->rooms().empty());

  const byte_list two = room_bytes(3, {127, 0, 0, 1}, 6322, 10, 20, 30) + room_bytes(40, {10, 1, 2, 3}, 1, 0, 0, 0);
  std::unique_ptr<RoomListMessage> rooms = decoded<RoomListMessage>(two);
  ASSERT_TRUE(rooms);
  ASSERT_EQ(rooms->rooms().size(), 2u);
  const MetaserverRoomInfo& first = rooms->rooms()[0];
  EXPECT_EQ(first.room_id, 3);
  EXPECT_EQ(first.number_1, 10);
  EXPECT_EQ(first.number_2, 20);
  EXPECT_EQ(first.number_3, 30);
  // Host and port as they came, in network byte order.
  const uint8* host = reinterpret_cast<const uint8*>(&first.address.host);
  const uint8* port = reinterpret_cast<const uint8*>(&first.address.port);
  EXPECT_EQ(hex_of(host, 4), "7f000001");
  // 18b2 is 6322, since 0x18 * 256 + 0xB2 = 6144 + 178.
  EXPECT_EQ(hex_of(port, 2), "18b2");
  EXPECT_EQ(port_of(first.address), 6322);

  // With entries of 24 bytes, each of these sizes leaves part of an entry at the end. The whole
  // body is refused then; at 30 and 47 not even the complete first entry is kept.
  for (size_t size : {30u, 1u, 23u, 47u})
    EXPECT_FALSE(decoded<RoomListMessage>(byte_list(two.begin(), two.begin() + size))) << size;
}

TEST(MetaserverReceived, LoginAnswersDecodeFromTheirFixedParts)
{
  byte_list salt = byte_list{0x80, 0x01};
  for (int i = 0; i < 16; ++i)
    salt.push_back(uint8(i * 3));
  // The fixed part is 18 bytes, a 16-bit number and the salt. Two bytes more are put up with, but
  // 17 are refused.
  std::unique_ptr<SaltMessage> decoded_salt = decoded<SaltMessage>(salt + byte_list{9, 9});
  ASSERT_TRUE(decoded_salt);
  EXPECT_EQ(decoded_salt->value(), int16(0x8001));
  EXPECT_EQ(hex_of(decoded_salt->salt(), kSaltSize), hex_of(byte_list(salt.begin() + 2, salt.end())));
  EXPECT_FALSE(decoded<SaltMessage>(byte_list(salt.begin(), salt.begin() + 17)));

  byte_list token;
  for (int i = 0; i < 32; ++i)
    token.push_back(uint8(255 - i));
  // Four bytes of number, two of short number, two that are not read, then the 32 bytes of token:
  // 40 in all, and one fewer fails.
  const byte_list success = byte_list{0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x07, 0xAB, 0xCD} + token;
  std::unique_ptr<LoginSuccessfulMessage> login = decoded<LoginSuccessfulMessage>(success);
  ASSERT_TRUE(login);
  EXPECT_EQ(login->number(), -2);
  EXPECT_EQ(login->short_number(), 7);
  EXPECT_EQ(hex_of(login->token(), kLoginTokenSize), hex_of(token));
  EXPECT_FALSE(decoded<LoginSuccessfulMessage>(byte_list(success.begin(), success.end() - 1)));

  // The last two bytes are not looked at but must be there: the same body with seven bytes is
  // refused.
  std::unique_ptr<IDAndLimitMessage> id = decoded<IDAndLimitMessage>({0xDE, 0xAD, 0xBE, 0xEF, 0, 8, 1, 1});
  ASSERT_TRUE(id);
  EXPECT_EQ(id->player_id(), 0xDEADBEEFu);
  EXPECT_EQ(id->limit(), 8);
  EXPECT_FALSE(decoded<IDAndLimitMessage>({0xDE, 0xAD, 0xBE, 0xEF, 0, 8, 1}));

  std::unique_ptr<DenialMessage> denial = decoded<DenialMessage>(byte_list{0, 0, 0, 5} + bytes_of("no |pway") + zeros(1));
  ASSERT_TRUE(denial);
  EXPECT_EQ(denial->code(), 5);
  // A denial's text keeps its style markers, while a broadcast's below loses them.
  EXPECT_EQ(denial->text(), "no |pway");
  // A text without its closing zero spoils the message; it is not taken as ending with the body.
  EXPECT_FALSE(decoded<DenialMessage>(byte_list{0, 0, 0, 5} + bytes_of("open")));

  // This message is accepted whatever its body holds, from none to 5000 bytes.
  for (const byte_list& any : {byte_list{}, byte_list{1}, byte_list(5000, 7)})
    EXPECT_TRUE(decoded<SetPlayerDataMessage>(any));

  std::unique_ptr<BroadcastMessage> broadcast = decoded<BroadcastMessage>(bytes_of("|iNews|p!") + zeros(1));
  ASSERT_TRUE(broadcast);
  EXPECT_EQ(broadcast->text(), "News!");
  // An empty body lacks even the closing zero of an empty text.
  EXPECT_FALSE(decoded<BroadcastMessage>({}));

  EXPECT_TRUE(decoded<PasswordAcceptedMessage>({}));
  // A message defined without a body is refused as soon as it carries a single byte.
  EXPECT_FALSE(decoded<PasswordAcceptedMessage>({0}));
  EXPECT_TRUE(decoded<KeepAliveMessage>({}));
  EXPECT_FALSE(decoded<KeepAliveMessage>({1, 2}));
}

// Each entry has 62 fixed bytes and two zero-ended texts. Bytes of 0xEE are skipped by the
// decoder, and the fields between them get different values, so a read from a wrong offset shows.
byte_list player_bytes(uint16 verb, uint32 id, const std::string& name, const std::string& team)
{
  return byte_list{uint8(verb >> 8), uint8(verb), 0x01, 0x02, 0xEE, 0xEE, 0xEE, 0xEE, uint8(id >> 24),
                   uint8(id >> 16), uint8(id >> 8), uint8(id), 0, 0, 0, 3, 0xEE, 0x00, 0x04, 0x00, 0x05} +
         byte_list{0xEE, 0xEE, 0xEE, 0xEE, 0x06, 0xEE, 0x07} + byte_list{0x11, 0x11, 0x22, 0x22, 0x33, 0x33} +
         byte_list{0xEE, 0xEE} + byte_list{0x44, 0x44, 0x55, 0x55, 0x66, 0x66} + byte_list(20, 0xEE) +
         bytes_of(name) + zeros(1) + bytes_of(team) + zeros(1);
}

TEST(MetaserverReceived, PlayerListsReadEveryEntryToTheEnd)
{
  const byte_list one = player_bytes(2, 0x01020304, "", "");
  // The helper's own size is checked first, 62 + 1 + 1, so that a slip in it is not mistaken for a
  // decoder's error.
  ASSERT_EQ(one.size(), 64u);
  std::unique_ptr<PlayerListMessage> list = decoded<PlayerListMessage>(one);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->players().size(), 1u);
  const MetaserverPlayerInfo& p = list->players()[0];
  EXPECT_EQ(p.verb, 2);
  EXPECT_EQ(p.number_1, 0x0102);
  EXPECT_EQ(p.player_id, 0x01020304u);
  EXPECT_EQ(p.number_2, 3u);
  EXPECT_EQ(p.number_3, 4);
  EXPECT_EQ(p.number_4, 5);
  EXPECT_EQ(p.extra_byte_1, 6);
  EXPECT_EQ(p.extra_byte_2, 7);
  EXPECT_EQ(p.color.red, 0x1111);
  EXPECT_EQ(p.color.blue, 0x3333);
  EXPECT_EQ(p.team_color.green, 0x5555);
  // The byte cut off is the closing zero of the empty team name.
  EXPECT_FALSE(decoded<PlayerListMessage>(byte_list(one.begin(), one.end() - 1)));

  // A marker in the name goes, one in the team stays; a cut second entry
  // spoils the whole list.
  const byte_list two = one + player_bytes(0, 9, "|bAce", "|bRed");
  std::unique_ptr<PlayerListMessage> both = decoded<PlayerListMessage>(two);
  ASSERT_TRUE(both);
  ASSERT_EQ(both->players().size(), 2u);
  EXPECT_EQ(both->players()[1].name, "Ace");
  EXPECT_EQ(both->players()[1].team_name, "|bRed");
  EXPECT_FALSE(decoded<PlayerListMessage>(one + byte_list(40, 0)));
  EXPECT_TRUE(decoded<PlayerListMessage>({}));
}

byte_list game_entry_bytes(uint32 id, uint16 team_field, uint16 flags, const std::string& name)
{
  return byte_list{uint8(id >> 24), uint8(id >> 16), uint8(id >> 8), uint8(id), 192, 0, 2, 7, 0x10, 0x82, 2, 9,
                   0, 0, 0, 1, 0, 0, 0, 2, 0, 3} +
         byte_list(10, 0xEE) + byte_list{0xEE, 0xEE, 0, 5, 0xEE, 0xEE, 0xEE, 0xEE, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 7,
                                         0, 2, 0, 6, 0xEE, 0xEE, uint8(team_field >> 8), uint8(team_field)} +
         byte_list(532, 0xEE) + byte_list{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE} +
         byte_list{uint8(flags >> 8), uint8(flags), 4, 0xEE} + bytes_of(name) + zeros(1) + bytes_of("|pMap") +
         zeros(1);
}

TEST(MetaserverReceived, GameListsReadTheirDescriptions)
{
  // The value 0xFFFF alone means no teams; 0 and 0xFFFE both mean teams. The flags 0xFFEE set
  // every bit except 0x10 and 0x01, so the other bits must not make a game closed or running.
  const struct {
    uint16 team_field, flags;
    bool teams, closed, running;
  } cases[] = {{0xFFFF, 0x0000, false, false, false},
               {8, 0x0011, true, true, true},
               {0, 0xFFEE, true, false, false},
               {0xFFFE, 0x0001, true, false, true}};
  for (const auto& c : cases) {
    std::unique_ptr<GameListMessage> list = decoded<GameListMessage>(game_entry_bytes(77, c.team_field, c.flags, "G"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->entries().size(), 1u);
    const GameListMessage::GameListEntry& e = list->entries()[0];
    EXPECT_EQ(e.game_info.has_teams, c.teams) << c.team_field;
    EXPECT_EQ(e.game_info.closed, c.closed) << c.flags;
    EXPECT_EQ(e.game_info.running, c.running) << c.flags;
  }

  const byte_list two = game_entry_bytes(1, 0xFFFF, 0, "One") + game_entry_bytes(0xFFFFFFFF, 0xFFFF, 0, "Two");
  std::unique_ptr<GameListMessage> list = decoded<GameListMessage>(two);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->entries().size(), 2u);
  const GameListMessage::GameListEntry& e = list->entries()[0];
  EXPECT_EQ(e.game_id, 1u);
  EXPECT_EQ(hex_of(e.host_address, 4), "c0000207");
  EXPECT_EQ(e.port, 4226);
  EXPECT_EQ(e.verb, 2);
  EXPECT_EQ(e.extra_byte, 9);
  EXPECT_EQ(e.number_1, 1u);
  EXPECT_EQ(e.number_2, 2u);
  EXPECT_EQ(e.number_3, 3);
  EXPECT_EQ(e.game_info.game_type, 5);
  EXPECT_EQ(e.game_info.time_limit, 0xFFFFFFFFu);
  EXPECT_EQ(e.game_info.aux_number, 7);
  EXPECT_EQ(e.game_info.difficulty, 2);
  EXPECT_EQ(e.game_info.max_players, 6);
  EXPECT_EQ(e.game_info.player_count, 4);
  EXPECT_EQ(e.game_info.name, "One");
  EXPECT_EQ(e.game_info.map_name, "|pMap");
  // Entries carry no length, so the second name comes out right only if reading the first stopped
  // exactly behind its map name.
  EXPECT_EQ(list->entries()[1].game_info.name, "Two");
  EXPECT_FALSE(decoded<GameListMessage>(byte_list(two.begin(), two.end() - 1)));
  // Forty bytes end just inside the first description, after the 32 bytes before it.
  EXPECT_FALSE(decoded<GameListMessage>(byte_list(two.begin(), two.begin() + 40)));
}

TEST(MetaserverTextForms, RecordsAndListsAreWrittenForTheLog)
{
  MetaserverGameInfo game;
  std::ostringstream defaults;
  defaults << game;
  EXPECT_EQ(defaults.str(),
            "Untitled Game : Unspecified Map (0) : Every Man for Himself : Kindergarten : 0 : 1/8 : Open : Not "
            "Running : No Teams");

  // Neither 9 nor -1 has a name, and both must print as "Unknown" instead of reaching outside a
  // table. Both 32-bit fields hold all ones, yet one prints as 4294967295 and the other as -1: the
  // text form writes one unsigned and the other signed.
  game.game_type = 9;
  game.difficulty = -1;
  game.time_limit = 0xFFFFFFFFu;
  game.aux_number = -1;
  game.closed = game.running = game.has_teams = true;
  std::ostringstream odd;
  odd << game;
  EXPECT_EQ(odd.str(), "Untitled Game : Unspecified Map (4294967295) : Unknown : Unknown : -1 : 1/8 : Closed : "
                       "Running : Teams");

  GameListMessage::GameListEntry entry;
  entry.game_id = 12;
  // The last byte, 250, must print as a number; a uint8 sent to a stream unconverted would come
  // out as a character.
  const uint8 host[4] = {10, 0, 0, 250};
  std::memcpy(entry.host_address, host, 4);
  entry.port = 4226;
  entry.verb = 1;
  entry.extra_byte = 2;
  entry.number_1 = 3;
  entry.number_2 = 4;
  entry.number_3 = 5;
  entry.game_info.game_type = 7;
  entry.game_info.difficulty = 4;
  std::ostringstream entry_text;
  entry_text << entry;
  EXPECT_EQ(entry_text.str(), "1 : 12 : 10.0.0.250:4226 : 2 : 3 : 4 : 5 : Untitled Game : Unspecified Map (0) : Tag "
                              ": Total Carnage : 0 : 1/8 : Open : Not Running : No Teams");

  std::unique_ptr<PlayerListMessage> players =
      decoded<PlayerListMessage>(player_bytes(0, 5, "Ann", "T") + player_bytes(1, 6, "", ""));
  ASSERT_TRUE(players);
  std::ostringstream players_text;
  players_text << *players;
  // The 258 is the 0x0102 that player_bytes puts in every entry. Colours are left out of the text
  // form, and empty names still keep their separators.
  EXPECT_EQ(players_text.str(), "PlayerListMessage: 2 elements\n0; 258; 5; 3; 4; 5; 6; 7; Ann; T\n"
                                "1; 258; 6; 3; 4; 5; 6; 7; ; \n");

  std::unique_ptr<RoomListMessage> rooms =
      decoded<RoomListMessage>(room_bytes(0, {1, 2, 3, 4}, 5, 6, 7, 8) + room_bytes(30, {1, 2, 3, 4}, 5, 6, 7, 8));
  ASSERT_TRUE(rooms);
  std::ostringstream rooms_text;
  rooms_text << *rooms;
  // The third number is printed first: entries built with 6, 7, 8 read "8 : 6 : 7". The name of
  // room 0 is looked up, so the test does not depend on its wording.
  EXPECT_EQ(rooms_text.str(), std::string("RoomListMessage: 2 elements\n") + room_name_for_id(0) +
                                  " : 8 : 6 : 7\nUnknown : 8 : 6 : 7\n");
  // Identifier 29 is the last one with a name, and 30 falls just outside.
  EXPECT_STRNE(room_name_for_id(29), "Unknown");
  EXPECT_STREQ(room_name_for_id(30), "Unknown");
}

TEST(MetaserverMessagesDeathTest, AReceivedOnlyMessageIsNeverEncoded)
{
  // Encoding a message that is only ever received stops the program at an assertion. EXPECT_DEATH
  // runs it in a child process, and the suite's name ending in DeathTest makes googletest run it
  // ahead of the ordinary suites.
  EXPECT_DEATH(body_of(RoomListMessage()), "Assertion failed: false");
}

TEST(MetaserverReceived, SentOnlyMessagesNeverDecode)
{
  // Sixteen bytes is the length this message has when sent, so the refusal is not a matter of
  // size.
  EXPECT_FALSE(decoded<LocalizationMessage>(byte_list(16, 0)).get());
}

// The same messages from an encoder of struct alone.
TEST_F(MetaserverMessages, BodiesAgreeWithAStructEncoder)
{
  // Set before the messages are built, and written into the script's lines from the same lookup,
  // so both encoders work from the same colours.
  set_colours(4, 6);
  const std::string colours = words_of(rgb_of(4)) + " " + words_of(rgb_of(6));
  // The two lists grow in step: cases[i] describes sent[i]. The lines for received messages come
  // after all of those, and the checks below depend on that order.
  std::vector<std::unique_ptr<Message>> sent;
  std::vector<std::string> cases;

  // Longer than the 32-byte field. The script gets the full name, so both encoders have to cut it
  // for themselves.
  const std::string long_name(45, 'L');
  sent.emplace_back(new LoginAndPlayerInfoMessage("guest", "Pat", "Team"));
  cases.push_back("login " + hex_text("guest") + " " + hex_text("Pat") + " " + hex_text("Team") + " " + colours +
                  " " + hex_text(kMetaserverProductName) + " " + hex_text(kMetaserverBuildDate) + " " +
                  hex_text(kMetaserverBuildTime));
  sent.emplace_back(new LoginAndPlayerInfoMessage(long_name, "", ""));
  cases.push_back("login " + hex_text(long_name) + " - - " + colours + " " + hex_text(kMetaserverProductName) + " " +
                  hex_text(kMetaserverBuildDate) + " " + hex_text(kMetaserverBuildTime));
  sent.emplace_back(new LocalizationMessage);
  cases.push_back("localization");
  uint8 token[kLoginTokenSize];
  for (size_t i = 0; i < sizeof(token); ++i)
    token[i] = uint8(i * 7 + 1);
  sent.emplace_back(new RoomLoginMessage(token, "guest"));
  cases.push_back("room_login " + hex_of(token, sizeof(token)) + " " + hex_text("guest"));
  sent.emplace_back(new NameAndTeamMessage("Pat", ""));
  cases.push_back("name_and_team " + hex_text("Pat") + " - " + colours);
  MetaserverGameInfo game;
  game.game_type = 2;
  game.time_limit = 54000;
  game.difficulty = 3;
  game.max_players = 6;
  game.has_teams = true;
  game.name = "Night";
  game.map_name = "Cistern";
  sent.emplace_back(new CreateGameMessage(4226, game));
  cases.push_back("create_game 4226 2 54000 0 3 6 1 0 0 1 " + hex_text("Night") + " " + hex_text("Cistern"));
  // The highest port, to show that it is written as an unsigned 16-bit number.
  sent.emplace_back(new CreateGameMessage(65535, MetaserverGameInfo()));
  cases.push_back("create_game 65535 0 0 0 0 8 0 0 0 1 " + hex_text("Untitled Game") + " " +
                  hex_text("Unspecified Map"));
  sent.emplace_back(new StartGameMessage(0xFFFFFFFFu));
  cases.push_back("start_game 4294967295");
  sent.emplace_back(new ChatMessage(77, "Pat", "hello"));
  cases.push_back("chat " + words_of(rgb_of(4)) + " 77 " + hex_text("Pat") + " " + hex_text("hello"));

  // Received messages: the encoder's bytes, decoded here.
  cases.push_back("room_list 1 2 127.0.0.1 6321 3 4 29 0 10.9.8.7 1 0 65535");
  // After the eight leading numbers come the two colours, 1 2 3 and 4 5 6, in different values so
  // that swapped parts or swapped colours would show. The second player has the highest identifier
  // and empty names.
  cases.push_back("player_list 0 1 42 2 3 4 5 6 1 2 3 4 5 6 " + hex_text("x|pY") + " " + hex_text("|iT") +
                  " 2 0 4294967295 0 0 0 0 0 0 0 0 0 0 0 - -");
  cases.push_back("game_list 9 192.0.2.1 4226 0 1 2 3 4 5 600 0 4 8 0 1 0 3 " + hex_text("G") + " " +
                  hex_text("M"));
  cases.push_back("denial 7 " + hex_text("bad"));
  cases.push_back("salt -3 00112233445566778899aabbccddeeff");
  cases.push_back("login_successful -1 -2 " + hex_of(token, sizeof(token)));
  // An identifier above the signed 32-bit range together with a negative limit: the first must
  // stay unsigned and the second signed.
  cases.push_back("id_and_limit 4000000000 -5");
  cases.push_back("broadcast " + hex_text("|bhi"));

  // One run of the script answers all cases, one line for each. The size check has to be an
  // ASSERT, since the loops below index the result and would run past its end if the script had
  // failed.
  const std::vector<std::string> python = run_struct_script("metaserver_struct.py", cases);
  ASSERT_EQ(python.size(), cases.size()) << "python3 must be installed";
  for (size_t i = 0; i < sent.size(); ++i)
    EXPECT_EQ(hex_of(body_of(*sent[i])), python[i]) << cases[i];

  // The answers for received messages start behind those for sent ones, and each decode takes the
  // next through next++. The blocks below must therefore stay in the order in which their cases
  // were added.
  size_t next = sent.size();
  std::unique_ptr<RoomListMessage> rooms = decoded<RoomListMessage>(bytes_of_hex(python[next++]));
  ASSERT_TRUE(rooms);
  ASSERT_EQ(rooms->rooms().size(), 2u);
  EXPECT_EQ(rooms->rooms()[0].room_id, 1);
  EXPECT_EQ(port_of(rooms->rooms()[0].address), 6321);
  EXPECT_EQ(host_of(rooms->rooms()[0].address), 0x7F000001u);
  EXPECT_EQ(rooms->rooms()[1].room_id, 29);
  EXPECT_EQ(rooms->rooms()[1].number_3, 65535);

  std::unique_ptr<PlayerListMessage> players = decoded<PlayerListMessage>(bytes_of_hex(python[next++]));
  ASSERT_TRUE(players);
  ASSERT_EQ(players->players().size(), 2u);
  std::ostringstream players_text;
  players_text << *players;
  // The name "x|pY" lost its marker and the team "|iT" kept its own.
  EXPECT_EQ(players_text.str(), "PlayerListMessage: 2 elements\n0; 1; 42; 2; 3; 4; 5; 6; xY; |iT\n"
                                "2; 0; 4294967295; 0; 0; 0; 0; 0; ; \n");
  EXPECT_EQ(players->players()[0].color.blue, 3);
  EXPECT_EQ(players->players()[0].team_color.red, 4);

  std::unique_ptr<GameListMessage> games = decoded<GameListMessage>(bytes_of_hex(python[next++]));
  ASSERT_TRUE(games);
  ASSERT_EQ(games->entries().size(), 1u);
  std::ostringstream games_text;
  games_text << games->entries()[0];
  EXPECT_EQ(games_text.str(), "0 : 9 : 192.0.2.1:4226 : 1 : 2 : 3 : 4 : G : M (0) : Defense : Total Carnage : 600 : "
                              "3/8 : Closed : Not Running : No Teams");

  std::unique_ptr<DenialMessage> denial = decoded<DenialMessage>(bytes_of_hex(python[next++]));
  ASSERT_TRUE(denial);
  EXPECT_EQ(denial->code(), 7);
  EXPECT_EQ(denial->text(), "bad");
  std::unique_ptr<SaltMessage> salt = decoded<SaltMessage>(bytes_of_hex(python[next++]));
  ASSERT_TRUE(salt);
  EXPECT_EQ(salt->value(), -3);
  EXPECT_EQ(hex_of(salt->salt(), kSaltSize), "00112233445566778899aabbccddeeff");
  std::unique_ptr<LoginSuccessfulMessage> login = decoded<LoginSuccessfulMessage>(bytes_of_hex(python[next++]));
  ASSERT_TRUE(login);
  EXPECT_EQ(login->number(), -1);
  EXPECT_EQ(login->short_number(), -2);
  EXPECT_EQ(hex_of(login->token(), kLoginTokenSize), hex_of(token, sizeof(token)));
  std::unique_ptr<IDAndLimitMessage> id = decoded<IDAndLimitMessage>(bytes_of_hex(python[next++]));
  ASSERT_TRUE(id);
  EXPECT_EQ(id->player_id(), 4000000000u);
  EXPECT_EQ(id->limit(), -5);
  std::unique_ptr<BroadcastMessage> broadcast = decoded<BroadcastMessage>(bytes_of_hex(python[next++]));
  ASSERT_TRUE(broadcast);
  EXPECT_EQ(broadcast->text(), "hi");
}

} // namespace
