// The gathering messages: bodies pinned by bytes written out from the field
// tables, cross-checked with an encoder written with Python's struct
// (gather_message_struct.py), the string forms' bounds, and the checks that
// keep a peer's out-of-range records from decoding.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AStream.h"
#include "Message.h"
#include "datagram_bytes.h"
#include "network.h"
#include "network_capabilities.h"
#include "network_messages.h"

namespace {

std::string hex_text(const std::string& text) { return text.empty() ? "-" : hex_of(byte_list(text.begin(), text.end())); }

// Encodes a message and returns its bare bytes. The deflated message belongs to the caller, hence
// the unique_ptr. The type check is an EXPECT because ASSERT cannot be used in a function that
// returns a value.
byte_list body_of(const Message& message)
{
  std::unique_ptr<UninflatedMessage> raw(message.deflate());
  EXPECT_EQ(raw->inflated_type(), message.type());
  return byte_list(raw->buffer(), raw->buffer() + raw->length());
}

std::unique_ptr<UninflatedMessage> raw_message(MessageTypeID type, const byte_list& body)
{
  std::unique_ptr<UninflatedMessage> raw(new UninflatedMessage(type, uint32(body.size())));
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  if (!body.empty())
    memcpy(raw->buffer(), body.data(), body.size());
  return raw;
}

// The inflater the network layer uses.
const MessageInflater& gathering_inflater()
{
  // Built and taught once, on first use, then shared by all the tests here and left undeleted
  // until the process ends.
  static MessageInflater* inflater = [] {
    MessageInflater* made = new MessageInflater;
    teach_gathering_message_prototypes(made);
    return made;
  }();
  return *inflater;
}

// The caller owns the result. A body that does not decode comes back as a message of type
// kUninflatedMessageType, not as null, so tests look at the type or cast with as. The raw message
// made here is gone when the function returns.
std::unique_ptr<Message> inflated(MessageTypeID type, const byte_list& body)
{
  return std::unique_ptr<Message>(gathering_inflater().inflate(*raw_message(type, body)));
}

// Null when the message is of another class, which is how the tests notice a body that stayed raw.
// The pointer is borrowed: it dangles once the unique_ptr is given another message.
template <typename M>
M* as(const std::unique_ptr<Message>& message)
{
  return dynamic_cast<M*>(message.get());
}

// Length byte first, then the characters, with no terminator. Nothing is bounded here, so the
// caller must keep the text within the field; old bytes past the new length stay as they were.
void set_pstring(unsigned char* field, const std::string& text)
{
  field[0] = uint8(text.size());
  memcpy(field + 1, text.data(), text.size());
}

// Believes the length byte, so the field must hold at least that many characters after it.
std::string pstring_text(const unsigned char* field) { return std::string(reinterpret_cast<const char*>(field + 1), field[0]); }

IPaddress address_of(uint8 a, uint8 b, uint8 c, uint8 d, uint16 port)
{
  IPaddress address;
  address.host = SDL_SwapBE32((uint32(a) << 24) | (uint32(b) << 16) | (uint32(c) << 8) | d);
  address.port = SDL_SwapBE16(port);
  return address;
}

// Undoes the swap of address_of before taking the number apart, highest byte first.
std::string dotted(const IPaddress& address)
{
  const uint32 host = SDL_SwapBE32(address.host);
  return std::to_string(host >> 24) + "." + std::to_string((host >> 16) & 255) + "." +
         std::to_string((host >> 8) & 255) + "." + std::to_string(host & 255);
}

TopologyPlayerRecord sample_player(int16 identifier, const std::string& name, int16 colour, int16 team)
{
  TopologyPlayerRecord player = {};
  player.tcp_address = address_of(10, 0, 0, uint8(2 + identifier), uint16(40000 + identifier));
  player.udp_address = address_of(192, 168, 1, uint8(20 + identifier), 4226);
  player.identifier = identifier;
  player.stream_id = int16(identifier * 3);
  player.net_dead = identifier == 2;
  set_pstring(player.player_data.name, name);
  player.player_data.desired_color = colour;
  player.player_data.team = team;
  // One past the desired colour, wrapping at 8, so swapping the two fields cannot go unnoticed: 4
  // gives 5 and 7 gives 0.
  player.player_data.color = int16((colour + 1) % 8);
  return player;
}

// A topology that decodes as it stands: identifiers run from 0 to count - 1, so player 0 is the
// gatherer, and colours and teams stay in 0 to 7. Records from count on are left zero. The count
// must not pass 8, the size of the array.
TopologyRecord sample_topology(int16 count)
{
  TopologyRecord topology = {};
  topology.tag = TOPOLOGY_TAG_PLAYER_ADDED;
  topology.player_count = count;
  topology.next_identifier = count;
  game_info& game = topology.game_data;
  game.initial_random_seed = 0xBEEF;
  game.net_game_type = 3;
  game.time_limit = 0x7FFFFFFF;
  game.kill_limit = 25;
  // Has its top bit set, so it is negative as an int16, and a decoder that widened or swapped it
  // wrongly would show.
  game.game_options = int16(0x8201);
  game.difficulty_level = 2;
  game.server_is_playing = 1;
  game.allow_mic = 0;
  game.cheat_flags = 5;
  game.level_number = 7;
  strcpy(game.level_name, "Eastern Vault");
  game.trailing_settings[0] = 1;
  game.trailing_settings[1] = 0;
  for (int16 i = 0; i < count; ++i)
    topology.players[i] = sample_player(i, "Player " + std::to_string(i), int16(i % 8), int16((7 - i) % 8));
  return topology;
}

// The Python encoder's words for a player record, from the record's values.
std::string player_words(const TopologyPlayerRecord& p)
{
  std::string reserved = hex_of(p.player_data.reserved, sizeof(p.player_data.reserved));
  // The words follow the order of the fields on the wire, and the ports are swapped back to plain
  // numbers. A field added to the record has to be added here and in the script at the same place.
  return dotted(p.tcp_address) + " " + std::to_string(SDL_SwapBE16(p.tcp_address.port)) + " " + dotted(p.udp_address) +
         " " + std::to_string(SDL_SwapBE16(p.udp_address.port)) + " " + std::to_string(p.identifier) + " " +
         std::to_string(p.stream_id) + " " + std::to_string(p.net_dead) + " " +
         hex_text(pstring_text(p.player_data.name)) + " " + std::to_string(p.player_data.desired_color) + " " +
         std::to_string(p.player_data.team) + " " + std::to_string(p.player_data.color) + " " + reserved;
}

std::string topology_words(const TopologyRecord& t)
{
  const game_info& g = t.game_data;
  std::string words = "topology " + std::to_string(t.tag) + " " + std::to_string(t.player_count) + " " +
                      std::to_string(t.next_identifier) + " " + std::to_string(g.initial_random_seed) + " " +
                      std::to_string(g.net_game_type) + " " + std::to_string(g.time_limit) + " " +
                      std::to_string(g.kill_limit) + " " + std::to_string(g.game_options) + " " +
                      std::to_string(g.difficulty_level) + " " + std::to_string(g.server_is_playing) + " " +
                      std::to_string(g.allow_mic) + " " + std::to_string(g.cheat_flags) + " " +
                      std::to_string(g.level_number) + " " + hex_text(g.level_name) + " " +
                      std::to_string(g.trailing_settings[0]) + " " + std::to_string(g.trailing_settings[1]);
  // Goes through all eight records, not just player_count of them, because the unused ones are
  // part of the body as well.
  for (const TopologyPlayerRecord& p : t.players)
    words += " " + player_words(p);
  return words;
}

byte_list concatenated(std::initializer_list<byte_list> parts)
{
  byte_list all;
  for (const byte_list& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Text as it travels: the characters and a zero byte, with no length in front. Passing false
// leaves the zero off, for bodies that must run out in the middle of a text.
byte_list text_bytes(const std::string& text, bool terminated = true)
{
  byte_list bytes(text.begin(), text.end());
  if (terminated)
    bytes.push_back(0);
  return bytes;
}

// A player record's bytes written out from its field table.
byte_list hand_player(const byte_list& tcp, const byte_list& udp, int16 identifier, int16 stream, uint8 dead,
                      const std::string& name, int16 desired, int16 team, int16 colour)
{
  // The cast to uint16 comes before the shift so that a negative value gives its two's complement
  // bytes: -1 becomes FF FF.
  auto be16 = [](int16 v) { return byte_list{uint8(uint16(v) >> 8), uint8(v)}; };
  // Seventeen bytes stand before the name: two addresses of six, two int16s and the dead byte.
  // After the name's zero byte come three int16s and ten reserved bytes. Later tests compute their
  // offsets from this layout. Note the parentheses in byte_list(10, 0): ten zeros, where braces
  // would give the two bytes 10 and 0.
  return concatenated({tcp, udp, be16(identifier), be16(stream), {dead}, text_bytes(name), be16(desired), be16(team),
                       be16(colour), byte_list(10, 0)});
}

Capabilities local_ring_capabilities()
{
  Capabilities capabilities;
  capabilities[Capabilities::kGameworld] = 1;
  capabilities[Capabilities::kSpeex] = 1;
  capabilities[Capabilities::kRing] = 1;
  capabilities[Capabilities::kGatherable] = 1;
  return capabilities;
}

} // namespace

TEST(GatherMessages, SmallBodiesArePinnedByHand)
{
  EXPECT_EQ(body_of(HelloMessage("Corvane Veilpass V1")), text_bytes("Corvane Veilpass V1"));
  EXPECT_EQ(body_of(JoinPlayerMessage(0x0102)), byte_list({0x01, 0x02}));
  EXPECT_EQ(body_of(ChangeColorsMessage(3, 6)), byte_list({0, 3, 0, 6}));
  EXPECT_EQ(body_of(EndGameDataMessage()), byte_list());
  EXPECT_EQ(EndGameDataMessage().type(), 711);
  // Sender, kind of target and target identifier take two bytes each before the text; the
  // identifier -1 travels as FF FF.
  EXPECT_EQ(body_of(NetworkChatMessage("hi", 4, NetworkChatMessage::kTargetClients, -1)),
            byte_list({0, 4, 0, 3, 0xFF, 0xFF, 'h', 'i', 0}));
  EXPECT_EQ(body_of(ServerWarningMessage("No.", ServerWarningMessage::kJoinerUngatherable)),
            byte_list({0, 1, 'N', 'o', '.', 0}));
  ClientChatInfo chat = {"Ann", 2, 5};
  // The name comes last on the wire although it is the first field of ClientChatInfo: stream
  // 0x0203, action 2, colour 2, team 5, then the text.
  EXPECT_EQ(body_of(ClientInfoMessage(0x0203, &chat, ClientInfoMessage::kRemove)),
            byte_list({2, 3, 0, 2, 0, 2, 0, 5, 'A', 'n', 'n', 0}));

  prospective_joiner_info joiner = {};
  joiner.stream_id = -2; // travels as the uint16 0xFFFE
  set_pstring(joiner.name, "Bo");
  joiner.color = 7;
  joiner.team = 1;
  joiner.gathering = true; // stays local
  EXPECT_EQ(body_of(JoinerInfoMessage(&joiner, "V1")), byte_list({0xFF, 0xFE, 'B', 'o', 0, 'V', '1', 0, 0, 7, 0, 1}));

  Capabilities capabilities;
  // No count is sent, so no capabilities means no bytes at all, and a decoder has to read pairs
  // until the body ends.
  EXPECT_EQ(body_of(CapabilitiesMessage(&capabilities)), byte_list());
  // Entered in reverse on purpose of the check below: the body lists the keys in sorted order,
  // Gameworld before Ring, whatever the order of insertion.
  capabilities["Ring"] = 1;
  capabilities["Gameworld"] = 1;
  EXPECT_EQ(body_of(CapabilitiesMessage(&capabilities)),
            concatenated({text_bytes("Gameworld"), {0, 0, 0, 1}, text_bytes("Ring"), {0, 0, 0, 1}}));
}

TEST(GatherMessages, PlayerRecordAndTopologyArePinnedByHand)
{
  TopologyPlayerRecord player = sample_player(1, "Ann", 4, 6);
  player.player_data.color = 5;
  const byte_list record =
      hand_player({10, 0, 0, 3, 0x9C, 0x41}, {192, 168, 1, 21, 0x10, 0x82}, 1, 3, 0, "Ann", 4, 6, 5);
  EXPECT_EQ(body_of(AcceptJoinMessage(true, &player)), concatenated({{1}, record}));
  // A refusal carries the whole player record too; only the first byte differs.
  EXPECT_EQ(body_of(AcceptJoinMessage(false, &player)), concatenated({{0}, record}));

  TopologyRecord topology = sample_topology(1);
  topology.players[0] = player;
  topology.players[0].identifier = 0;
  const byte_list game = concatenated({{0x00, 0x03, 0x00, 0x01, 0x00, 0x01}, // tag, count, next identifier
                                       {0xBE, 0xEF, 0x00, 0x03},             // seed, game type
                                       {0x7F, 0xFF, 0xFF, 0xFF},             // time limit
                                       {0x00, 0x19, 0x82, 0x01, 0x00, 0x02}, // kills, options, difficulty
                                       {0x01, 0x00, 0x00, 0x05, 0x00, 0x07}, // server, mic, cheats, level
                                       text_bytes("Eastern Vault"),
                                       {0x00, 0x01, 0x00, 0x00}});
  const byte_list first =
      hand_player({10, 0, 0, 3, 0x9C, 0x41}, {192, 168, 1, 21, 0x10, 0x82}, 0, 3, 0, "Ann", 4, 6, 5);
  // The seven unused records travel too, as they lie.
  const byte_list unused = hand_player({0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0, 0, 0, "", 0, 0, 0);
  // The game part is 44 bytes: 6, then 20 of settings, 14 for the level name with its zero byte
  // and 4 for the trailing settings. Ann's record is 37 bytes and each unused one 34, so the body
  // comes to 44 + 37 + 7 * 34 = 319.
  byte_list expected = concatenated({game, first});
  for (int i = 1; i < 8; ++i)
    expected = concatenated({expected, unused});
  EXPECT_EQ(body_of(TopologyMessage(&topology)), expected);
}

TEST(GatherMessages, BodiesAgreeWithPythonStruct)
{
  std::vector<std::unique_ptr<Message>> messages;
  std::vector<std::string> cases;
  // Takes ownership of the message and keeps both vectors in step: the script's answer is matched
  // to its message by index alone. The bodies are encoded after the loop below has ended, so a
  // message must not depend on the locals it was built from.
  auto add = [&](Message* message, const std::string& words) {
    messages.emplace_back(message);
    cases.push_back(words);
  };

  add(new HelloMessage("Corvane Veilpass V1"), "hello " + hex_text("Corvane Veilpass V1"));
  add(new HelloMessage(""), "hello -");
  for (int16 id : {int16(1), int16(-1), int16(32767)})
    add(new JoinPlayerMessage(id), "join_player " + std::to_string(id));
  const Capabilities ring = local_ring_capabilities();
  // The keys are given to the script unsorted, while the C++ body holds them sorted, so the two
  // agree only if the script sorts them as well.
  add(new CapabilitiesMessage(&ring), "capabilities " + hex_text("Speex") + "=1 " + hex_text("Ring") + "=1 " +
                                          hex_text("Gatherable") + "=1 " + hex_text("Gameworld") + "=1");
  Capabilities odd;
  // A key byte above 0x7F must sort after the ASCII keys, so both sides have to compare bytes as
  // unsigned. The values cover all bits set, zero, and four different bytes that show their order:
  // 0x01020304 is 16909060.
  odd["\xD5z"] = 0xFFFFFFFF;
  odd["Lua"] = 0;
  odd["L"] = 0x01020304;
  add(new CapabilitiesMessage(&odd),
      "capabilities " + hex_text("\xD5z") + "=4294967295 " + hex_text("Lua") + "=0 " + hex_text("L") + "=16909060");
  Capabilities none;
  add(new CapabilitiesMessage(&none), "capabilities");

  case_values values(26);
  for (int i = 0; i < 4; ++i) {
    const int16 count = int16(1 + values.below(8));
    TopologyRecord topology = sample_topology(count);
    topology.tag = int16(values.below(11));
    topology.game_data.initial_random_seed = uint16(values.next());
    topology.game_data.time_limit = int32(values.next());
    topology.game_data.game_options = int16(values.next());
    topology.game_data.allow_mic = uint8(values.below(2));
    // Random values stay within what the decoder accepts, such as teams under 8, because each body
    // must also decode at the end of the test.
    for (int16 p = 0; p < count; ++p) {
      topology.players[p].player_data.team = int16(values.below(8));
      // Sets the port as it lies in memory, without a swap. Any 16 bits will do, since
      // player_words swaps the same bits back for the script.
      topology.players[p].udp_address.port = uint16(values.next());
      topology.players[p].player_data.reserved[p] = uint8(values.next()); // reserved bytes travel as they lie
    }
    topology.players[0].identifier = 0;
    // Thirty-two characters is the longest name a player record keeps, placed in the last used
    // record.
    set_pstring(topology.players[count - 1].player_data.name, std::string(32, char('a' + i)));
    add(new TopologyMessage(&topology), topology_words(topology));

    const TopologyPlayerRecord& player = topology.players[count - 1];
    add(new AcceptJoinMessage(i % 2 == 0, &player), std::string("accept_join ") + (i % 2 == 0 ? "1 " : "0 ") +
                                                        player_words(player));

    prospective_joiner_info joiner = {};
    joiner.stream_id = int16(values.next());
    // Lengths 31, 30, 29 and 28. A joiner's name field holds 31 characters, one fewer than a
    // player record's.
    set_pstring(joiner.name, std::string(31 - i, char('A' + i)));
    joiner.color = int16(values.below(8));
    joiner.team = int16(values.below(8));
    add(new JoinerInfoMessage(&joiner, "Corvane Veilpass V1"),
        "joiner_info " + std::to_string(uint16(joiner.stream_id)) + " " + hex_text(pstring_text(joiner.name)) + " " +
            hex_text("Corvane Veilpass V1") + " " + std::to_string(joiner.color) + " " + std::to_string(joiner.team));

    const int16 sender = int16(values.next()), target = int16(values.next());
    // From 1 to 1023 characters; a longer line would be shortened on sending and no longer match
    // its words.
    const std::string line(size_t(values.below(1023)) + 1, char('0' + i));
    add(new NetworkChatMessage(line.c_str(), sender, int16(i), target),
        "chat " + std::to_string(sender) + " " + std::to_string(i) + " " + std::to_string(target) + " " +
            hex_text(line));

    const int16 colour = int16(values.below(8)), team = int16(values.below(8));
    add(new ChangeColorsMessage(colour, team),
        "change_colours " + std::to_string(colour) + " " + std::to_string(team));

    // Stays under 1024 characters, where the constructor would assert.
    const std::string warning(size_t(values.below(1023)), char('w' + i));
    const uint16 reason = uint16(values.next());
    add(new ServerWarningMessage(warning, reason), "warning " + std::to_string(reason) + " " + hex_text(warning));

    ClientChatInfo chat = {std::string(size_t(values.below(1023)), char('n' + i)), int16(values.next()),
                           int16(values.next())};
    const int16 stream = int16(values.next()), action = int16(values.below(3));
    // The words put the name last, as the body does, and not first as in the struct.
    add(new ClientInfoMessage(stream, &chat, action), "client_info " + std::to_string(stream) + " " +
                                                          std::to_string(action) + " " + std::to_string(chat.color) +
                                                          " " + std::to_string(chat.team) + " " + hex_text(chat.name));
  }
  add(new EndGameDataMessage(), "dataless");

  // One run of the script encodes all the cases and returns a line of hex for each.
  const std::vector<std::string> python = run_struct_script("gather_message_struct.py", cases);
  // Has to stop the test: the loop below indexes python by case, and a missing interpreter gives
  // too few lines.
  ASSERT_EQ(python.size(), cases.size()) << "python3 must be installed";
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].substr(0, 80));
    const byte_list ours = body_of(*messages[i]);
    EXPECT_EQ(hex_of(ours), python[i]);
    // The Python bytes decode to the same message, which encodes them again.
    std::unique_ptr<Message> decoded = inflated(messages[i]->type(), bytes_of_hex(python[i]));
    // Compared by type, since a body that fails to decode gives a raw message and not null.
    // Stopping here keeps the next line from reporting a misleading difference.
    ASSERT_EQ(decoded->type(), messages[i]->type());
    EXPECT_EQ(hex_of(body_of(*decoded)), python[i]);
  }
}

TEST(GatherMessages, DecodedFieldsAreTheSentOnes)
{
  TopologyRecord topology = sample_topology(8);
  set_pstring(topology.players[5].player_data.name, std::string(32, 'x'));
  std::unique_ptr<Message> message = inflated(705, body_of(TopologyMessage(&topology)));
  const TopologyMessage* decoded = as<TopologyMessage>(message);
  ASSERT_NE(decoded, nullptr);
  // A reference into the message, so it is good only until message is assigned again further down.
  const TopologyRecord& t = *decoded->topology();
  EXPECT_EQ(t.tag, topology.tag);
  EXPECT_EQ(t.player_count, 8);
  EXPECT_EQ(t.game_data.initial_random_seed, 0xBEEF);
  EXPECT_EQ(t.game_data.game_options, int16(0x8201));
  EXPECT_STREQ(t.game_data.level_name, "Eastern Vault");
  EXPECT_EQ(t.game_data.trailing_settings[0], 1);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const TopologyPlayerRecord& a = topology.players[i];
    const TopologyPlayerRecord& b = t.players[i];
    EXPECT_EQ(b.tcp_address.host, a.tcp_address.host);
    EXPECT_EQ(b.tcp_address.port, a.tcp_address.port);
    EXPECT_EQ(b.udp_address.host, a.udp_address.host);
    EXPECT_EQ(b.udp_address.port, a.udp_address.port);
    EXPECT_EQ(b.identifier, a.identifier);
    EXPECT_EQ(b.stream_id, a.stream_id);
    EXPECT_EQ(b.net_dead, a.net_dead);
    EXPECT_EQ(pstring_text(b.player_data.name), pstring_text(a.player_data.name));
    EXPECT_EQ(b.player_data.desired_color, a.player_data.desired_color);
    EXPECT_EQ(b.player_data.team, a.player_data.team);
    EXPECT_EQ(b.player_data.color, a.player_data.color);
  }

  // A net_dead byte that is not 1 reads as true.
  TopologyPlayerRecord player = sample_player(3, "Cy", 1, 2);
  byte_list body = body_of(AcceptJoinMessage(true, &player));
  // One byte for accepted, then 16 for the two addresses, the identifier and the stream, which
  // puts net_dead at offset 17.
  body[1 + 16] = 0x40;
  message = inflated(704, body);
  ASSERT_NE(as<AcceptJoinMessage>(message), nullptr);
  EXPECT_TRUE(as<AcceptJoinMessage>(message)->accepted());
  // The value is brought to 1, and does not stay 0x40.
  EXPECT_EQ(as<AcceptJoinMessage>(message)->player()->net_dead, 1);

  prospective_joiner_info joiner = {};
  joiner.stream_id = 9;
  set_pstring(joiner.name, std::string(31, 'j'));
  joiner.color = 6;
  joiner.team = 0;
  message = inflated(701, body_of(JoinerInfoMessage(&joiner, "Corvane Veilpass V1")));
  const JoinerInfoMessage* info = as<JoinerInfoMessage>(message);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(pstring_text(info->info()->name), std::string(31, 'j'));
  EXPECT_EQ(info->version(), "Corvane Veilpass V1");
  EXPECT_EQ(info->info()->color, 6);
  // The flag is not in the body, so a decoded joiner has it cleared.
  EXPECT_FALSE(info->info()->gathering);

  // Ring comes before Gameworld here, so decoding does not rely on the sorted order in which
  // bodies are sent.
  message = inflated(703, concatenated({text_bytes("Ring"), {0, 0, 0, 1}, text_bytes("Gameworld"), {0, 0, 0, 2}}));
  ASSERT_NE(as<CapabilitiesMessage>(message), nullptr);
  const Capabilities& got = *as<CapabilitiesMessage>(message)->capabilities();
  EXPECT_EQ(got.size(), 2u);
  EXPECT_EQ(got.value_of("Gameworld"), 2u);
  EXPECT_EQ(got.value_of("Ring"), 1u);
  message = inflated(703, {});
  ASSERT_NE(as<CapabilitiesMessage>(message), nullptr);
  EXPECT_TRUE(as<CapabilitiesMessage>(message)->capabilities()->empty());
}

// The texts' bounds: what a sender shortens, what a receiver cuts.
TEST(GatherMessages, TextsKeepToTheirCapacities)
{
  // A chat line of 2000 characters carries its first 1023; a null line is empty.
  const std::string long_line(2000, 'c');
  NetworkChatMessage chat(long_line.c_str(), 1, 0, -1);
  EXPECT_EQ(std::string(chat.chat_text()), long_line.substr(0, 1023));
  // Six bytes of header, 1023 characters and the zero byte, 1030 in all.
  EXPECT_EQ(body_of(chat).size(), 6u + 1023u + 1u);
  EXPECT_STREQ(NetworkChatMessage(nullptr).chat_text(), "");
  EXPECT_EQ(NetworkChatMessage().target_id(), -1);

  // Names longer than the receivers keep are shortened on sending, so that
  // the fields after them still decode.
  TopologyPlayerRecord player = sample_player(1, "", 1, 1);
  // The whole field is filled, so the 32 characters expected back are real ones even though the
  // length byte claims 40.
  memset(player.player_data.name + 1, 'n', 32);
  player.player_data.name[0] = 40; // a length past the field's 32 characters
  std::unique_ptr<Message> message = inflated(704, body_of(AcceptJoinMessage(true, &player)));
  ASSERT_NE(as<AcceptJoinMessage>(message), nullptr);
  EXPECT_EQ(pstring_text(as<AcceptJoinMessage>(message)->player()->player_data.name), std::string(32, 'n'));
  // The team lies after the name, so a right value here shows that the shortened name left the
  // reader at the proper place.
  EXPECT_EQ(as<AcceptJoinMessage>(message)->player()->player_data.team, 1);

  prospective_joiner_info joiner = {};
  // The same with the joiner's smaller field: a length of 40 is cut to 31 characters.
  memset(joiner.name + 1, 'k', 31);
  joiner.name[0] = 40;
  joiner.color = 2;
  joiner.team = 3;
  message = inflated(701, body_of(JoinerInfoMessage(&joiner, "V1")));
  ASSERT_NE(as<JoinerInfoMessage>(message), nullptr);
  EXPECT_EQ(pstring_text(as<JoinerInfoMessage>(message)->info()->name), std::string(31, 'k'));
  EXPECT_EQ(as<JoinerInfoMessage>(message)->info()->team, 3);

  TopologyRecord topology = sample_topology(2);
  memset(topology.game_data.level_name, 'L', sizeof(topology.game_data.level_name)); // no terminator at all
  message = inflated(705, body_of(TopologyMessage(&topology)));
  ASSERT_NE(as<TopologyMessage>(message), nullptr);
  // The name is cut to 62 characters, and the setting after it still reads 1, so the encoder wrote
  // a terminator where the field had none.
  EXPECT_EQ(std::string(as<TopologyMessage>(message)->topology()->game_data.level_name), std::string(62, 'L'));
  EXPECT_EQ(as<TopologyMessage>(message)->topology()->game_data.trailing_settings[0], 1);

  // Reading with capacity N keeps N - 1 characters and consumes one more.
  struct read_case {
    const char* what;
    byte_list bytes;
    size_t capacity;
    std::string kept;
    // True when the zero byte was among the bytes read. With capacity 5, "abcd" ends on its fifth
    // byte and is whole; "abcde" uses the fifth byte on its e, keeps "abcd", and leaves the zero
    // byte unread. With capacity 1 the only byte read is dropped.
    bool whole;
    size_t consumed;
  } cases[] = {
      {"a text under the capacity", text_bytes("abc"), 5, "abc", true, 4},
      {"a text of capacity - 1 characters", text_bytes("abcd"), 5, "abcd", true, 5},
      {"a text of the capacity", text_bytes("abcde"), 5, "abcd", false, 5},
      {"a longer text", text_bytes("abcdefgh"), 5, "abcd", false, 5},
      {"an empty text", text_bytes(""), 5, "", true, 1},
      {"capacity 1", text_bytes("ab"), 1, "", false, 1},
  };
  for (const read_case& c : cases) {
    SCOPED_TRACE(c.what);
    AIStreamBE stream(c.bytes.data(), c.bytes.size());
    char buffer[16];
    // Filled with a nonzero byte, so that a terminator the reader failed to write would show as
    // extra characters.
    memset(buffer, 0x55, sizeof(buffer));
    EXPECT_EQ(read_string(stream, buffer, c.capacity), c.whole);
    EXPECT_EQ(std::string(buffer), c.kept);
    EXPECT_EQ(stream.tellg(), c.consumed);

    // A fresh stream, because the first reader has moved the other one. Both readers must agree on
    // what they keep and consume, differing only in how they store it.
    AIStreamBE again(c.bytes.data(), c.bytes.size());
    unsigned char field[16];
    EXPECT_EQ(read_pstring(again, field, c.capacity), c.whole);
    EXPECT_EQ(pstring_text(field), c.kept);
    EXPECT_EQ(again.tellg(), c.consumed);
  }
  const byte_list unterminated = text_bytes("abc", false);
  // Three bytes and no zero in a buffer of eight: the stream runs out before either the terminator
  // or the capacity stops the reading, and that throws instead of returning false.
  AIStreamBE stream(unterminated.data(), unterminated.size());
  char buffer[8];
  EXPECT_THROW(read_string(stream, buffer, sizeof(buffer)), AStream::failure);
}

// Messages that end early, or whose values no peer may send, stay raw: a
// dispatcher hands them to its default handler only.
TEST(GatherMessages, ShortOrHostileBodiesDoNotDecode)
{
  std::vector<std::pair<std::string, std::unique_ptr<UninflatedMessage>>> refused;
  // Only collects. The bodies are decoded and dispatched together in the loop near the end, with
  // the text as the trace of a failure.
  auto refuse = [&](const std::string& what, MessageTypeID type, const byte_list& body) {
    refused.emplace_back(what, raw_message(type, body));
  };

  refuse("a hello without its zero byte", 700, text_bytes("Corvane Veilpass V1", false));
  refuse("an empty hello", 700, {});
  refuse("a capability key without its value", 703, concatenated({text_bytes("Ring"), {0, 0, 0, 1}, text_bytes("Star")}));
  // Three bytes of value where four are needed.
  refuse("a capability value cut short", 703, concatenated({text_bytes("Ring"), {0, 0, 1}}));
  refuse("an identifier cut short", 702, {7});
  refuse("a colour change cut short", 712, {0, 1, 0});
  refuse("a warning without its text", 713, {0, 1});
  // Stream, action, colour and team are complete; only the text is absent.
  refuse("a client without its name", 714, {0, 1, 0, 0, 0, 2, 0, 3});
  refuse("a chat line without its zero byte", 709, concatenated({{0, 1, 0, 0, 0xFF, 0xFF}, text_bytes("hi", false)}));
  // A message without data accepts no bytes, so even one left over keeps it raw.
  refuse("the end of the level data with a body", 711, {0});

  // Just below the range 0 to 7, just above it, and far above. The encoder writes such values
  // unchecked, so body_of can be used to make the bodies; the limits are applied in decoding.
  for (int16 colour : {int16(-1), int16(8), int16(0x7FFF)}) {
    refuse("a colour change to colour " + std::to_string(colour), 712, body_of(ChangeColorsMessage(colour, 0)));
    refuse("a colour change to team " + std::to_string(colour), 712, body_of(ChangeColorsMessage(0, colour)));
  }

  // A joiner's record: colours and team of the eight, a clean name that ends
  // within its field.
  prospective_joiner_info joiner = {};
  set_pstring(joiner.name, "Dee");
  joiner.color = 1;
  joiner.team = 2;
  {
    // Each case starts again from a good record, so exactly one field is wrong and the refusal can
    // have no other cause.
    prospective_joiner_info j = joiner;
    j.color = 8;
    refuse("a joiner of colour 8", 701, body_of(JoinerInfoMessage(&j, "V1")));
    j = joiner;
    j.team = -1;
    refuse("a joiner of team -1", 701, body_of(JoinerInfoMessage(&j, "V1")));
    j = joiner;
    set_pstring(j.name, "D\x1b[2J");
    refuse("a joiner's name with a control character", 701, body_of(JoinerInfoMessage(&j, "V1")));
    // Written by hand, because JoinerInfoMessage would shorten the name to 31 characters on
    // sending and the body would decode.
    byte_list long_name = concatenated({{0, 1}, text_bytes(std::string(40, 'd')), text_bytes("V1"), {0, 1, 0, 2}});
    refuse("a joiner's name past its field", 701, long_name);
    refuse("a joiner cut short", 701, concatenated({{0, 1}, text_bytes("Dee"), text_bytes("V1"), {0, 1, 0}}));
  }
  const TopologyPlayerRecord player = sample_player(2, "Eve", 3, 4);
  {
    TopologyPlayerRecord p = player;
    p.player_data.desired_color = 9;
    refuse("a record of desired colour 9", 704, body_of(AcceptJoinMessage(true, &p)));
    p = player;
    p.player_data.color = -3;
    refuse("a record of colour -3", 704, body_of(AcceptJoinMessage(true, &p)));
    p = player;
    p.player_data.team = 8;
    refuse("a record of team 8", 704, body_of(AcceptJoinMessage(true, &p)));
    p = player;
    set_pstring(p.player_data.name, "E\tve");
    refuse("a record's name with a tab", 704, body_of(AcceptJoinMessage(true, &p)));
    p = player;
    set_pstring(p.player_data.name, "E\x7Fve");
    refuse("a record's name with a delete", 704, body_of(AcceptJoinMessage(true, &p)));
    byte_list body = body_of(AcceptJoinMessage(true, &player));
    // Lacks just the last reserved byte.
    refuse("a record cut short", 704, byte_list(body.begin(), body.end() - 1));
    // The name runs on past 32 characters into the fields after it.
    byte_list spliced(body.begin(), body.begin() + 18);
    spliced = concatenated({spliced, text_bytes(std::string(33, 'e')), byte_list(16, 0)});
    refuse("a record's name past its field", 704, spliced);
  }

  // A topology: 1 to 8 players with distinct identifiers, the gatherer's 0
  // among them; a game type, colours and teams of the eight; whole texts.
  const TopologyRecord topology = sample_topology(4);
  struct topology_case {
    const char* what;
    // Changes one field of a good topology of four players with identifiers 0 to 3. A plain
    // function pointer is enough, as the lambdas capture nothing.
    void (*spoil)(TopologyRecord&);
  } topologies[] = {
      {"no players", [](TopologyRecord& t) { t.player_count = 0; }},
      {"nine players", [](TopologyRecord& t) { t.player_count = 9; }},
      {"a negative count", [](TopologyRecord& t) { t.player_count = -1; }},
      {"a huge count", [](TopologyRecord& t) { t.player_count = 0x7FFF; }},
      {"game type 8", [](TopologyRecord& t) { t.game_data.net_game_type = 8; }},
      {"game type -1", [](TopologyRecord& t) { t.game_data.net_game_type = -1; }},
      {"no gatherer", [](TopologyRecord& t) { t.players[0].identifier = 4; }},
      {"two players sharing an identifier", [](TopologyRecord& t) { t.players[3].identifier = 1; }},
      {"two gatherers", [](TopologyRecord& t) { t.players[2].identifier = 0; }},
      {"a player of colour 8", [](TopologyRecord& t) { t.players[3].player_data.color = 8; }},
      {"a player of desired colour -1", [](TopologyRecord& t) { t.players[1].player_data.desired_color = -1; }},
      {"a player of team 12", [](TopologyRecord& t) { t.players[2].player_data.team = 12; }},
  };
  for (const topology_case& c : topologies) {
    // A new copy for each case, so the changes do not add up. A count of 9 or 0x7FFF goes out only
    // as a number, since the body holds eight records whatever the count is.
    TopologyRecord t = topology;
    c.spoil(t);
    refuse(std::string("a topology with ") + c.what, 705, body_of(TopologyMessage(&t)));
  }
  const byte_list good = body_of(TopologyMessage(&topology));
  refuse("a topology cut short", 705, byte_list(good.begin(), good.end() - 1));
  // Half the body ends within the records, which shows that a count of 4 does not excuse the other
  // records from being there.
  refuse("a topology without its unused records", 705, byte_list(good.begin(), good.begin() + good.size() / 2));
  {
    // The level name runs on past 62 characters.
    const size_t name_at = 6 + 20;
    byte_list spliced(good.begin(), good.begin() + name_at);
    // The 14 bytes left out are "Eastern Vault" and its zero byte; 70 characters take their place
    // and the rest of the body follows unchanged.
    spliced = concatenated({spliced, text_bytes(std::string(70, 'v')), byte_list(good.begin() + name_at + 14, good.end())});
    refuse("a topology whose level name runs on", 705, spliced);
  }
  {
    // The last name runs on, and the record with it past the body's end.
    TopologyRecord t = topology;
    set_pstring(t.players[7].player_data.name, "zz");
    byte_list body = body_of(TopologyMessage(&t));
    // Counted from the end: ten reserved bytes, three int16s, and the three bytes of "zz" with its
    // zero.
    const size_t last_name_at = body.size() - 6 - 10 - 3;
    ASSERT_EQ(body[last_name_at], 'z');
    // With its terminator gone the name ends one byte later, on the first zero of the desired
    // colour. Every field after it moves by one and the last reserved byte is missing. Record 7 is
    // unused here, so unused records must be complete too.
    body[last_name_at + 2] = 'z'; // the name's zero byte
    refuse("a topology whose last record runs past the body", 705, body);
  }

  // Notes the type of each message it is handed. It ignores the channel, which is why the
  // dispatcher can be given null below.
  struct Counter : MessageHandler {
    void handle(Message* message, CommunicationsChannel*) override { heard.push_back(message->type()); }
    std::vector<MessageTypeID> heard;
  } typed, fallback;
  MessageDispatcher dispatcher;
  // A handler for each type from 700 to 714, so a refused message that was still sent on by its
  // wire type would be heard in typed.
  for (MessageTypeID type = 700; type <= 714; ++type)
    dispatcher.registerHandler(&typed, type);
  dispatcher.set_default_handler(&fallback);
  for (const auto& entry : refused) {
    SCOPED_TRACE(entry.first);
    std::unique_ptr<Message> message(gathering_inflater().inflate(*entry.second));
    ASSERT_EQ(message->type(), kUninflatedMessageType);
    dispatcher.handle(message.get(), nullptr);
  }
  EXPECT_TRUE(typed.heard.empty());
  // One call for each refused body: none was lost and none was delivered twice.
  EXPECT_EQ(fallback.heard.size(), refused.size());

  // The same records within bounds decode: the checks refuse only what is out.
  TopologyRecord edge = sample_topology(8);
  // The identifiers become 5, 1, 2, 3, 4, 0, 6 and -1: still distinct and with one 0 among them,
  // which is all that is asked of them. A negative one is allowed.
  edge.players[0].identifier = 5;
  edge.players[5].identifier = 0; // the gatherer need not be first
  edge.players[7].identifier = -1;
  edge.game_data.net_game_type = 7;
  edge.players[7].player_data.team = 7;
  edge.players[6].player_data.color = 0;
  // Bytes from 0x80 up, the space and the tilde are all accepted in a name; the refused names
  // above held control characters or 0x7F.
  set_pstring(edge.players[1].player_data.name, "\xD5\xA0 \x80~");
  EXPECT_EQ(inflated(705, body_of(TopologyMessage(&edge)))->type(), 705);
  TopologyRecord one = sample_topology(1);
  one.players[3].player_data.color = -5; // unused records are not looked at
  one.players[3].identifier = 0;
  EXPECT_EQ(inflated(705, body_of(TopologyMessage(&one)))->type(), 705);
  EXPECT_EQ(inflated(712, body_of(ChangeColorsMessage(7, 0)))->type(), 712);
  prospective_joiner_info empty_name = joiner;
  // A name may be empty; only its length limit and its characters are checked.
  empty_name.name[0] = 0;
  EXPECT_EQ(inflated(701, body_of(JoinerInfoMessage(&empty_name, "V1")))->type(), 701);
}

TEST(GatherMessages, TheNetworkLayerLearnsEveryPrototype)
{
  // Types 0 to 9 share one class, so the type has to be carried by the message itself. Each must
  // come back with its own number and the three bytes it was given.
  for (MessageTypeID type = 0; type < 10; ++type) {
    std::unique_ptr<Message> message = inflated(type, {1, 2, 3});
    auto* chunk = dynamic_cast<BigChunkOfDataMessage*>(message.get());
    ASSERT_NE(chunk, nullptr) << type;
    EXPECT_EQ(chunk->type(), type);
    EXPECT_EQ(chunk->length(), 3u);
  }
  TopologyRecord topology = sample_topology(2);
  TopologyPlayerRecord player = sample_player(1, "Fay", 0, 0);
  prospective_joiner_info joiner = {};
  joiner.name[0] = 0;
  Capabilities capabilities = local_ring_capabilities();
  ClientChatInfo chat = {"Gil", 1, 1};
  struct learned_case {
    MessageTypeID type;
    byte_list body;
    // A class cannot be stored in a table, so each row brings a small function that tries the
    // cast. Type and class are both checked, since a prototype registered under the wrong number
    // could pass one of the two.
    bool (*is_class)(Message*);
  } learned[] = {
      {700, body_of(HelloMessage("x")), [](Message* m) { return dynamic_cast<HelloMessage*>(m) != nullptr; }},
      {701, body_of(JoinerInfoMessage(&joiner, "x")),
       [](Message* m) { return dynamic_cast<JoinerInfoMessage*>(m) != nullptr; }},
      {702, {0, 1}, [](Message* m) { return dynamic_cast<JoinPlayerMessage*>(m) != nullptr; }},
      {703, body_of(CapabilitiesMessage(&capabilities)),
       [](Message* m) { return dynamic_cast<CapabilitiesMessage*>(m) != nullptr; }},
      {704, body_of(AcceptJoinMessage(true, &player)),
       [](Message* m) { return dynamic_cast<AcceptJoinMessage*>(m) != nullptr; }},
      {705, body_of(TopologyMessage(&topology)),
       [](Message* m) { return dynamic_cast<TopologyMessage*>(m) != nullptr; }},
      {706, {9}, [](Message* m) { return dynamic_cast<MapMessage*>(m) != nullptr; }},
      {707, {9}, [](Message* m) { return dynamic_cast<PhysicsMessage*>(m) != nullptr; }},
      {708, {9}, [](Message* m) { return dynamic_cast<LuaMessage*>(m) != nullptr; }},
      {709, body_of(NetworkChatMessage("x")),
       [](Message* m) { return dynamic_cast<NetworkChatMessage*>(m) != nullptr; }},
      {711, {}, [](Message* m) { return dynamic_cast<EndGameDataMessage*>(m) != nullptr; }},
      {712, {0, 1, 0, 1}, [](Message* m) { return dynamic_cast<ChangeColorsMessage*>(m) != nullptr; }},
      {713, body_of(ServerWarningMessage("x", 1)),
       [](Message* m) { return dynamic_cast<ServerWarningMessage*>(m) != nullptr; }},
      {714, body_of(ClientInfoMessage(3, &chat, 0)),
       [](Message* m) { return dynamic_cast<ClientInfoMessage*>(m) != nullptr; }},
  };
  for (const learned_case& c : learned) {
    std::unique_ptr<Message> message = inflated(c.type, c.body);
    EXPECT_EQ(message->type(), c.type);
    EXPECT_TRUE(c.is_class(message.get())) << c.type;
  }
  // 710 lies between taught types and 10 just past the chunk types; with no prototype for them,
  // both stay raw.
  EXPECT_EQ(inflated(710, {})->type(), kUninflatedMessageType);
  EXPECT_EQ(inflated(10, {1})->type(), kUninflatedMessageType);

  // The prototypes are empty.
  EXPECT_EQ(NetworkChatMessage().sender_id(), 0);
  EXPECT_EQ(HelloMessage().version(), "");
}

TEST(GatherMessages, CapabilityKeysAndWarningsAreBounded)
{
  Capabilities capabilities;
  // Reading through the index is not a pure lookup: it adds the key with value 0. The lookup by
  // value_of below returns 0 as well but adds nothing.
  EXPECT_EQ(capabilities["Star"], 0u);
  EXPECT_TRUE(capabilities.has("Star")); // indexing creates the entry
  EXPECT_FALSE(capabilities.has("Ring"));
  EXPECT_EQ(capabilities.value_of("Ring"), 0u);
  EXPECT_FALSE(capabilities.has("Ring"));
  capabilities[std::string(1023, 'k')] = 5;
  // Star and the long key; asking for Ring has left no entry.
  EXPECT_EQ(capabilities.size(), 2u);

  // A key of 1025 characters arriving is cut at 1023 (the 1024th consumed)
  // and its rest read as the value, never reaching the map's bound.
  const byte_list body = concatenated({text_bytes(std::string(1025, 'k')), {0, 0}});
  std::unique_ptr<Message> message = inflated(703, body);
  ASSERT_NE(as<CapabilitiesMessage>(message), nullptr);
  // After 1024 bytes of the key, four are left: the last k, the key's zero byte and the two zeros.
  // Read as a value, highest byte first, they give 0x6B000000, as k is 0x6B. Unlike an overlong
  // player name, an overlong key is cut and the message still decodes.
  EXPECT_EQ(as<CapabilitiesMessage>(message)->capabilities()->value_of(std::string(1023, 'k')), 0x6B000000u);

  // A death test runs its statement in a child process, so the map here is unchanged. The text is
  // a regular expression, hence the escaped parentheses. The limit leaves 1023 characters as the
  // longest key, the length used above.
  EXPECT_DEATH(capabilities[std::string(1024, 'k')], "Assertion failed: k.length\\(\\) < kMaxKeySize");
  EXPECT_DEATH(ServerWarningMessage(std::string(1024, 'w'), 1), "Assertion failed: s.length\\(\\) < kMaxStringSize");
  // The longest warning the constructor takes, one character below the assertion.
  EXPECT_EQ(ServerWarningMessage(std::string(1023, 'w'), 1).text().size(), 1023u);
}
