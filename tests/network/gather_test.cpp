// The gatherer as a state machine, driven message by message by joiners
// written in the test over loopback TCP: the handshake and the capability
// check, admission and acceptance with the identifier reserved at admission,
// the hostile records refused, colour changes, joiners leaving, the start
// with its sort by host, the cancel, and chat relayed before and during the
// game.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Logging.h"
#include "log_capture.h"
#include "network_fixture.h"
#include "screen_probe.h"
#include "test_joiner.h"
#include "world_services.h"
#include "world_services_fill.h"

namespace {

// Plays the joiners' side of a gathering over loopback connections and checks what the gatherer
// answers, stores and reports. The fixture enters gathering, then each test sends numbered
// messages and pumps net_poll_new_joiner while it waits for a frame, a state or a log line. The
// helpers build on one another: handshaken brings a joiner to its offer, admitted on to its
// identifier, gathered into the topology. Callbacks and recolour calls are recorded as strings in
// lists that outlast a single step, so tests clear them, and the joiners' queued frames, before a
// step whose effects they compare exactly.
const char* const kIdentification = "Corvane Veilpass V1";

// All four callbacks write to one list, so a comparison with an expected list checks kind, stream
// id and order together, and also that no other callback came.
struct heard_callbacks : GatherCallbacks {
  std::vector<std::string> events;
  void onJoinerAccepted(prospective_joiner_info* p) override { events.push_back("accepted " + std::to_string(p->stream_id)); }
  void onJoinerDropped(prospective_joiner_info* p) override { events.push_back("dropped " + std::to_string(p->stream_id)); }
  void onGatheredPlayerDropped(prospective_joiner_info* p) override
  {
    events.push_back("gathered dropped " + std::to_string(p->stream_id));
  }
  void onGatheredPlayerChanged(prospective_joiner_info* p) override
  {
    events.push_back("changed " + std::to_string(p->stream_id));
  }
};

struct heard_chat : ChatCallbacks {
  std::vector<std::string> lines;
  void chat_line_received(const char* name, const char* text) override
  {
    lines.push_back(std::string(name) + ": " + text);
  }
};

// record_recolor is a plain function with no fixture to write to, so its record lives at file
// level and would carry over from one test to the next if SetUp did not clear it.
std::vector<std::string> recolored;
// Written as index/count: "1/2" is the player in slot 1 of a topology of two, "0/2" the gatherer
// itself.
void record_recolor(int16 index, int16 count)
{
  recolored.push_back(std::to_string(index) + "/" + std::to_string(count));
}

player_info player_named(const std::string& name, int16 colour, int16 team)
{
  player_info player = {};
  // The name is length-prefixed: byte 0 holds the length and the text starts at byte 1, so
  // "Warden" gives 6 and then its six letters. The text must fit the field, as nothing here cuts
  // it.
  player.name[0] = uint8(name.size());
  std::memcpy(player.name + 1, name.data(), name.size());
  player.desired_color = colour;
  player.color = colour;
  player.team = team;
  return player;
}

// Fills what an honest joiner would send. Stream id, net_dead and both hosts keep the defaults of
// wire_player; a test that wants to lie about them sets them on the result.
wire_player record_of(int16 identifier, const std::string& name, int16 colour, int16 team, uint16 udp_port = 5000)
{
  wire_player player;
  player.identifier = identifier;
  player.name = name;
  player.desired_color = colour;
  player.color = colour;
  player.team = team;
  // The port travels high byte first whatever the machine's own order: 0x2345 becomes 0x23, 0x45.
  player.udp_port[0] = uint8(udp_port >> 8);
  player.udp_port[1] = uint8(udp_port);
  return player;
}

std::string host_of(const uint8* host)
{
  return std::to_string(host[0]) + "." + std::to_string(host[1]) + "." + std::to_string(host[2]) + "." +
         std::to_string(host[3]);
}

// The body of message 714. In these tests action 0 lists an identity, 1 announces changed colours
// and 2 tells that a joiner left.
struct client_info {
  int16 stream_id, action, colour, team;
  std::string name;
};
client_info read_client_info(const wire_frame& frame)
{
  // The reads must follow the order on the wire: four 16-bit values, then the text.
  body_reader reader(frame.body);
  client_info info;
  info.stream_id = reader.i16();
  info.action = reader.i16();
  info.colour = reader.i16();
  info.team = reader.i16();
  info.name = reader.text();
  // Fails on a body that is too short as well as on one with bytes left over, so a field added to
  // or lost from the message shows up here.
  EXPECT_TRUE(!reader.failed && reader.at_end());
  return info;
}

// The body of message 709. The tests use target type 3 for a pre-game line to all and 0 for a line
// during the game, both with target -1.
struct chat_line {
  int16 sender, target_type, target;
  std::string text;
};
chat_line read_chat(const wire_frame& frame)
{
  body_reader reader(frame.body);
  chat_line line;
  line.sender = reader.i16();
  line.target_type = reader.i16();
  line.target = reader.i16();
  line.text = reader.text();
  EXPECT_TRUE(!reader.failed && reader.at_end());
  return line;
}

class GatherTest : public NetworkTest {
protected:
  void SetUp() override
  {
    NetworkTest::SetUp();
    // Copied before name_player and the lines after it change the global preferences; TearDown
    // puts this copy back.
    kept_player = *player_prefs;
    name_player("Warden");
    player_prefs->color = 2;
    player_prefs->team = 3;
    recolored.clear();
    net_set_gather_callbacks(&callbacks);
    net_set_chat_callbacks(&chat);
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(net_enter_network());
    game = {};
    std::strcpy(game.level_name, "Cistern Gate");
    // The same name, colour and team as in the preferences above, so the gatherer is Warden, 2, 3
    // wherever a test meets it.
    const player_info me = player_named("Warden", 2, 3);
    ASSERT_TRUE(net_enter_gathering(&game, int16(sizeof(game)), &me, int16(sizeof(me)), resuming()));
  }
  void TearDown() override
  {
    // The joiners go first, before the base class takes the network down.
    joiners.clear();
    // Both receivers are members of this fixture and die with it, so the network must let go of
    // them here.
    net_set_gather_callbacks(nullptr);
    net_set_chat_callbacks(nullptr);
    NetworkTest::TearDown();
    *player_prefs = kept_player;
  }
  // Read by SetUp, where virtual dispatch already reaches the derived class; a call from the
  // constructor would not.
  virtual bool resuming() const { return false; }

  void poll()
  {
    prospective_joiner_info offer = {};
    // Takes every waiting offer, not just one, and appends it to offered, which only grows. Tests
    // pass this function as the pump of their waits, so an offer that comes up while they wait for
    // something else is kept.
    while (net_poll_new_joiner(&offer))
      offered.push_back(offer);
  }
  std::function<void()> polling()
  {
    return [this] { poll(); };
  }

  // A joiner that connected and passed the handshake; it was offered to the
  // dialog.  Its stream id is the one the hello's answer carries.
  TestJoiner& handshaken(const std::string& name, int16 colour = 1, int16 team = 1,
                         const char* source_host = "127.0.0.1")
  {
    // Held through a pointer so that the reference returned stays valid when later joiners make
    // the vector grow.
    joiners.emplace_back(new TestJoiner(port, source_host));
    TestJoiner& joiner = *joiners.back();
    EXPECT_TRUE(joiner.connected());
    wire_frame hello;
    EXPECT_TRUE(joiner.await(700, hello, polling()));
    // Counted before the joiner introduces itself, so that its own offer can be told from those of
    // earlier joiners.
    const size_t offers = offered.size();
    joiner.send(701, joiner_info_body(0, name, kIdentification, colour, team));
    wire_frame capabilities;
    EXPECT_TRUE(joiner.await(703, capabilities, polling()));
    joiner.send(703, capabilities_body({{"Gameworld", 1}, {"Gatherable", 1}, {"Ring", 1}, {"Speex", 1}}));
    // Waits for the offer itself, not only for the capabilities to be sent; this is what lets a
    // caller use stream_of_last_offer straight afterwards.
    EXPECT_TRUE(poll_until(polling(), [&] { return offered.size() > offers; }));
    return joiner;
  }
  // Names the newest offer, so it must be read before the next handshake, which would replace it.
  // Gives -1 when nothing has been offered.
  int16 stream_of_last_offer() const { return offered.empty() ? -1 : offered.back().stream_id; }

  // Admits the joiner (the last offered one unless a stream id is given) and
  // answers the identifier it receives.
  int16 admitted(TestJoiner& joiner, int16 stream_id)
  {
    prospective_joiner_info info = {};
    // Only the stream id is filled in; it is enough to tell the gatherer which joiner is meant.
    info.stream_id = stream_id;
    // The recolour function handed over here is not only for the admission: the tests see it
    // called when the player enters the topology and again when colours change.
    EXPECT_TRUE(net_admit_joiner(&info, record_recolor));
    wire_frame admission;
    EXPECT_TRUE(joiner.await(702, admission, polling()));
    body_reader reader(admission.body);
    const int16 identifier = reader.i16();
    // The admission carries the identifier and nothing else.
    EXPECT_TRUE(reader.at_end());
    return identifier;
  }

  // A joiner taken into the topology.
  TestJoiner& gathered(const std::string& name, int16 colour = 1, int16 team = 1,
                       const char* source_host = "127.0.0.1")
  {
    TestJoiner& joiner = handshaken(name, colour, team, source_host);
    const int16 stream_id = stream_of_last_offer();
    const int16 identifier = admitted(joiner, stream_id);
    // Read before the acceptance is sent, since the wait below looks for exactly one player more.
    const int16 count = topology->player_count;
    joiner.send(704, accept_join_body(true, record_of(identifier, name, colour, team)));
    EXPECT_TRUE(poll_until(polling(), [&] { return topology->player_count == count + 1; }));
    wire_frame added;
    // Waits until the joiner has been sent a topology as well. Those that announce later joiners
    // still reach it, which is why tests clear its frames or pick a topology by tag.
    EXPECT_TRUE(joiner.await(705, added, polling()));
    return joiner;
  }

  // The next topology of the tag the joiner receives; those of other tags
  // before it are passed over.
  wire_topology topology_received(TestJoiner& joiner, int16 tag)
  {
    wire_frame frame;
    wire_topology received;
    // Ends when await gives up. The failure added then does not stop the test, and the caller gets
    // the last topology read, or a default one, which is why some tests check the tag again.
    while (joiner.await(705, frame, polling())) {
      EXPECT_TRUE(read_topology(frame.body, received));
      if (received.tag == tag)
        return received;
    }
    ADD_FAILURE() << "no topology of tag " << tag;
    return received;
  }
  // The next chat identity of the action the joiner receives.
  client_info client_info_received(TestJoiner& joiner, int16 action)
  {
    wire_frame frame;
    // Identities of other actions are dropped on the way, so a test that needs two of them must
    // ask in the order they arrive.
    while (joiner.await(714, frame, polling())) {
      const client_info info = read_client_info(frame);
      if (info.action == action)
        return info;
    }
    ADD_FAILURE() << "no chat identity of action " << action;
    return client_info{};
  }

  player_preferences_data kept_player;
  heard_callbacks callbacks;
  heard_chat chat;
  game_info game;
  std::vector<prospective_joiner_info> offered;
  std::vector<std::unique_ptr<TestJoiner>> joiners;
};

TEST_F(GatherTest, AJoinerIsGreetedCheckedAndOfferedWithEveryChatIdentity)
{
  EXPECT_EQ(netState.load(), netGathering);
  TestJoiner joiner(port);
  ASSERT_TRUE(joiner.connected());
  wire_frame hello;
  ASSERT_TRUE(joiner.await(700, hello, polling()));
  // The hello is the identification text and nothing more.
  EXPECT_EQ(hex_of(hello.body), hex_of(body_writer().text(kIdentification).bytes));

  joiner.send(701, joiner_info_body(0, "Ilse", kIdentification, 4, 5));
  wire_frame capabilities;
  ASSERT_TRUE(joiner.await(703, capabilities, polling()));
  // The gatherer's own, in key order.
  EXPECT_EQ(hex_of(capabilities.body),
            hex_of(capabilities_body({{"Gameworld", 1}, {"Gatherable", 1}, {"Ring", 1}, {"Speex", 1}})));
  // Knowing the joiner's name is not enough: it is offered only after its own capabilities have
  // come in.
  EXPECT_TRUE(offered.empty());

  // Speex is left out here and the joiner is still offered, so a missing Speex does not bar it.
  joiner.send(703, capabilities_body({{"Gameworld", 1}, {"Gatherable", 1}, {"Ring", 1}}));
  ASSERT_TRUE(poll_until(polling(), [&] { return !offered.empty(); }));
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(offered[0].name + 1), offered[0].name[0]), "Ilse");
  EXPECT_FALSE(offered[0].gathering);
  const int16 stream_id = offered[0].stream_id;
  // Stream id 0 stands for the gatherer in the chat identities below, so a joiner's starts at 1.
  EXPECT_GE(stream_id, 1);

  // Every chat identity, its own included, after its capabilities.
  wire_frame first, second;
  ASSERT_TRUE(joiner.await(714, first, polling()));
  ASSERT_TRUE(joiner.await(714, second, polling()));
  // The gatherer's identity comes first, then the joiner's own, which lets the joiner learn its
  // stream id.
  const client_info gatherer = read_client_info(first), itself = read_client_info(second);
  EXPECT_EQ(gatherer.stream_id, 0);
  EXPECT_EQ(gatherer.action, 0);
  EXPECT_EQ(gatherer.name, "Warden");
  EXPECT_EQ(gatherer.colour, 2);
  EXPECT_EQ(gatherer.team, 3);
  EXPECT_EQ(itself.stream_id, stream_id);
  EXPECT_EQ(itself.name, "Ilse");
  EXPECT_EQ(itself.colour, 4);
  EXPECT_EQ(itself.team, 5);

  // Offered once only.
  poll();
  EXPECT_EQ(offered.size(), 1u);
}

TEST_F(GatherTest, AJoinerWithAnotherIdentificationIsClosedWithoutAnswer)
{
  TestJoiner joiner(port);
  wire_frame hello;
  ASSERT_TRUE(joiner.await(700, hello, polling()));
  joiner.send(701, joiner_info_body(0, "Ilse", "Corvane Veilpass V0", 4, 5));
  EXPECT_TRUE(joiner.await_close(polling()));
  // The hello was already taken by await, so an empty list means that not even the capabilities
  // were sent before the close.
  EXPECT_TRUE(joiner.frames.empty());
  EXPECT_TRUE(offered.empty());
  EXPECT_TRUE(client_map.empty());
}

TEST_F(GatherTest, AJoinerOfAnotherProtocolIsWarnedAndNeverOffered)
{
  TestJoiner joiner(port);
  wire_frame hello, capabilities;
  ASSERT_TRUE(joiner.await(700, hello, polling()));
  joiner.send(701, joiner_info_body(0, "Ilse", kIdentification, 4, 5));
  ASSERT_TRUE(joiner.await(703, capabilities, polling()));
  // Star takes the place of Ring; the other two capabilities match, so the protocol alone decides
  // the outcome.
  joiner.send(703, capabilities_body({{"Gameworld", 1}, {"Gatherable", 1}, {"Star", 1}}));
  wire_frame warning;
  ASSERT_TRUE(joiner.await(713, warning, polling()));
  body_reader reader(warning.body);
  EXPECT_EQ(reader.i16(), 1);
  EXPECT_EQ(reader.text(), "The gatherer is using the ring protocol, but your configuration is set to star. You will "
                           "not appear in the list of available players.");
  // The absence of an offer cannot be waited for, so the gatherer gets a fixed number of rounds in
  // which a wrong one could appear.
  for (int i = 0; i < 20; ++i)
    poll();
  EXPECT_TRUE(offered.empty());
  // The joiner is kept as a client, marked ungatherable, not disconnected.
  ASSERT_EQ(client_map.size(), 1u);
  EXPECT_EQ(client_map.begin()->second->state, Client::_ungatherable);

  // Not gatherable at all: no warning.
  TestJoiner other(port);
  ASSERT_TRUE(other.await(700, hello, polling()));
  other.send(701, joiner_info_body(0, "Teo", kIdentification, 4, 5));
  ASSERT_TRUE(other.await(703, capabilities, polling()));
  other.send(703, capabilities_body({{"Ring", 1}}));
  wire_frame listed;
  // The identities come after the joiner's capabilities, so once one is here the gatherer has
  // handled that message and the check for a warning means something. It also shows that such a
  // joiner still takes part in the chat.
  ASSERT_TRUE(other.await(714, listed, polling()));
  for (int i = 0; i < 20; ++i)
    poll();
  // Pulls in what has arrived but has not been read yet; without it a warning could go unnoticed.
  other.read();
  for (const wire_frame& frame : other.frames)
    EXPECT_NE(frame.type, 713);
  EXPECT_TRUE(offered.empty());
}

TEST_F(GatherTest, AnAcceptedJoinerEntersTheTopologyWithTheAddressesTheGathererSees)
{
  // Connects from an address other than the default, so that the address seen on the connection
  // can be told from the ones in the record.
  TestJoiner& joiner = handshaken("Ilse", 4, 5, "127.0.0.6");
  const int16 stream_id = stream_of_last_offer();
  EXPECT_EQ(admitted(joiner, stream_id), 1);
  EXPECT_EQ(client_for_stream(stream_id)->state, Client::_awaiting_accept_join);

  wire_player record = record_of(1, "Ilse", 4, 5, 0x2345);
  // From here the record makes claims the gatherer must not take over: another stream id, a dead
  // connection and hosts that begin with 10. Of its addresses only the UDP port, 0x2345, is
  // expected in the topology, as the connection cannot show it.
  record.stream_id = 77;
  record.net_dead = 1;
  record.tcp_host[0] = 10;
  record.udp_host[0] = 10;
  joiner.send(704, accept_join_body(true, record));
  const wire_topology received = topology_received(joiner, TOPOLOGY_TAG_PLAYER_ADDED);
  EXPECT_EQ(received.tag, TOPOLOGY_TAG_PLAYER_ADDED);
  EXPECT_EQ(received.player_count, 2);
  EXPECT_EQ(received.next_identifier, 2);
  EXPECT_EQ(received.level_name, "Cistern Gate");
  EXPECT_EQ(received.players[0].name, "Warden");
  EXPECT_EQ(received.players[0].identifier, 0);
  const wire_player& added = received.players[1];
  EXPECT_EQ(added.identifier, 1);
  EXPECT_EQ(added.stream_id, stream_id);
  EXPECT_EQ(added.net_dead, 0);
  EXPECT_EQ(added.name, "Ilse");
  EXPECT_EQ(host_of(added.tcp_host), "127.0.0.6");
  // The bytes are joined high first, and the result must be the port the joiner's socket really
  // has.
  EXPECT_EQ((added.tcp_port[0] << 8) | added.tcp_port[1], joiner.local_port());
  EXPECT_EQ(host_of(added.udp_host), "127.0.0.6");
  EXPECT_EQ((added.udp_port[0] << 8) | added.udp_port[1], 0x2345);

  // The joiner has moved on from _awaiting_accept_join, checked above, so its answer is no longer
  // awaited.
  EXPECT_EQ(client_for_stream(stream_id)->state, Client::_awaiting_map);
  EXPECT_EQ(callbacks.events, std::vector<std::string>({"accepted " + std::to_string(stream_id)}));
  EXPECT_EQ(recolored, std::vector<std::string>({"1/2"}));
  EXPECT_EQ(localPlayerIndex, 0);
}

TEST_F(GatherTest, AJoinerThatDeclinesIsNotGathered)
{
  TestJoiner& joiner = handshaken("Ilse");
  const int16 stream_id = stream_of_last_offer();
  admitted(joiner, stream_id);
  joiner.send(704, accept_join_body(false, record_of(1, "Ilse", 1, 1)));
  // A joiner that declines stays a client, unlike one that closes its connection, whose lookup
  // gives nullptr.
  ASSERT_TRUE(poll_until(polling(), [&] { return client_for_stream(stream_id)->state == Client::_ungatherable; }));
  EXPECT_EQ(topology->player_count, 1);
  // The dialog hears of it, so that the place it kept is free again.
  EXPECT_EQ(callbacks.events, std::vector<std::string>({"dropped " + std::to_string(stream_id)}));
}

TEST_F(GatherTest, AnAdmittedJoinerThatLeavesBeforeAnsweringIsDropped)
{
  TestJoiner& joiner = handshaken("Ilse");
  const int16 stream_id = stream_of_last_offer();
  admitted(joiner, stream_id);
  joiner.close();
  // The client entry goes with the connection, though the joiner never reached the topology.
  ASSERT_TRUE(poll_until(polling(), [&] { return client_for_stream(stream_id) == nullptr; }));
  EXPECT_EQ(topology->player_count, 1);
  EXPECT_EQ(callbacks.events, std::vector<std::string>({"dropped " + std::to_string(stream_id)}));
}

TEST_F(GatherTest, TwoJoinersAdmittedAtOnceReceiveTwoIdentifiers)
{
  TestJoiner& first = handshaken("Ilse");
  const int16 first_stream = stream_of_last_offer();
  TestJoiner& second = handshaken("Teo");
  const int16 second_stream = stream_of_last_offer();
  const int16 first_identifier = admitted(first, first_stream);
  const int16 second_identifier = admitted(second, second_stream);
  // Both identifiers are given out while the topology still holds the gatherer alone, so they
  // cannot come from the player count, which would have yielded the same one twice.
  EXPECT_EQ(first_identifier, 1);
  EXPECT_EQ(second_identifier, 2);

  // The second answers first; each keeps its own identifier.
  second.send(704, accept_join_body(true, record_of(second_identifier, "Teo", 1, 1)));
  ASSERT_TRUE(poll_until(polling(), [&] { return topology->player_count == 2; }));
  first.send(704, accept_join_body(true, record_of(first_identifier, "Ilse", 1, 1)));
  ASSERT_TRUE(poll_until(polling(), [&] { return topology->player_count == 3; }));
  // Slots follow the order of acceptance, identifiers that of admission: Teo answered first and
  // has slot 1 with identifier 2, Ilse slot 2 with identifier 1.
  EXPECT_EQ(topology->players[1].identifier, 2);
  EXPECT_EQ(topology->players[2].identifier, 1);
  EXPECT_EQ(topology->next_identifier, 3);
}

TEST_F(GatherTest, HostileAcceptancesNeverEnterTheTopology)
{
  struct hostile {
    const char* what;
    // Added to the identifier the joiner was given: with 3 given, an offset of 1 sends 4. The
    // value -100 is a marker for sending 0, the gatherer's own identifier.
    int16 identifier_offset;
    int16 colour, team;
    std::string name;
    bool closes; // refused by the gatherer; else the record never decodes
  } cases[] = {
      {"an identifier it was not sent", 1, 1, 1, "Ilse", true},
      {"the gatherer's identifier", -100, 1, 1, "Ilse", true},
      {"colour 8", 0, 8, 1, "Ilse", false},
      {"team -1", 0, 1, -1, "Ilse", false},
      {"a control character in the name", 0, 1, 1, std::string("Il\x07se"), false},
      {"a name of 40 characters", 0, 1, 1, std::string(40, 'n'), false},
  };
  for (const hostile& c : cases) {
    SCOPED_TRACE(c.what);
    TestJoiner& joiner = handshaken("Ilse");
    const int16 stream_id = stream_of_last_offer();
    const int16 identifier = admitted(joiner, stream_id);
    const int16 sent = c.identifier_offset == -100 ? int16(0) : int16(identifier + c.identifier_offset);
    // Made anew for each case and before the record is sent, so that the line looked for belongs
    // to this case and cannot be missed.
    LogCapture log;
    joiner.send(704, accept_join_body(true, record_of(sent, c.name, c.colour, c.team)));
    if (c.closes) {
      EXPECT_TRUE(joiner.await_close(polling()));
      EXPECT_EQ(client_for_stream(stream_id), nullptr);
      EXPECT_NE(log.body().find("accept join message from " + std::to_string(stream_id) + " refused"),
                std::string::npos);
    } else {
      ASSERT_TRUE(poll_until(polling(), [&] {
        // A record that does not decode is logged under type 65535, not 704. The connection stays
        // open, so this line is the only sign that the record has been handled.
        return log.body().find("unexpected message type 65535 received") != std::string::npos;
      }));
      EXPECT_EQ(client_for_stream(stream_id)->state, Client::_awaiting_accept_join);
    }
    // Stays at 1 through all the cases, although joiners whose record did not decode remain
    // connected while the next ones are tried.
    EXPECT_EQ(topology->player_count, 1);
    // A refused joiner is dropped for the dialog; one whose record never
    // decoded is still awaited.
    if (c.closes)
      EXPECT_EQ(callbacks.events, std::vector<std::string>({"dropped " + std::to_string(stream_id)}));
    else
      EXPECT_TRUE(callbacks.events.empty());
    // The comparison above is exact, so a drop left in the list would fail the next case.
    callbacks.events.clear();
  }
}

TEST_F(GatherTest, AnAcceptanceWhenEightArePlayingIsRefused)
{
  // Six joiners gathered: seven players.  Two more admitted at once.
  for (int i = 0; i < 6; ++i)
    gathered("Player" + std::to_string(i));
  ASSERT_EQ(topology->player_count, 7);
  TestJoiner& seventh = handshaken("Seventh");
  const int16 seventh_stream = stream_of_last_offer();
  TestJoiner& eighth = handshaken("Eighth");
  const int16 eighth_stream = stream_of_last_offer();
  // Both are admitted while seven are playing, so admission does not hold a place; the limit of
  // eight takes effect when the acceptance arrives.
  const int16 seventh_identifier = admitted(seventh, seventh_stream);
  const int16 eighth_identifier = admitted(eighth, eighth_stream);

  seventh.send(704, accept_join_body(true, record_of(seventh_identifier, "Seventh", 1, 1)));
  ASSERT_TRUE(poll_until(polling(), [&] { return topology->player_count == 8; }));
  LogCapture log;
  eighth.send(704, accept_join_body(true, record_of(eighth_identifier, "Eighth", 1, 1)));
  EXPECT_TRUE(eighth.await_close(polling()));
  EXPECT_EQ(topology->player_count, 8);
  // The close alone could have another cause; the log line ties it to the full game.
  EXPECT_NE(log.body().find("refused: the game is full"), std::string::npos);
  for (int16 i = 0; i < 8; ++i)
    EXPECT_NE(topology->players[i].identifier, eighth_identifier);
}

TEST_F(GatherTest, ColourChangesAreAnnouncedAndAGatheredOnesReachTheTopology)
{
  // The watcher is offered but never gathered, which shows that colour changes reach the chat
  // identities of joiners outside the topology too.
  TestJoiner& watcher = handshaken("Watcher");
  TestJoiner& joiner = gathered("Ilse", 1, 1);
  const int16 stream_id = int16(topology->players[1].stream_id);
  joiner.frames.clear();
  // Reads what is already waiting before the clear; otherwise the identities sent as Ilse arrived
  // would turn up later among the frames this test looks at.
  watcher.read();
  watcher.frames.clear();
  recolored.clear();

  joiner.send(712, change_colors_body(6, 7));
  const wire_topology changed = topology_received(joiner, TOPOLOGY_TAG_PLAYER_CHANGED);
  EXPECT_EQ(changed.tag, TOPOLOGY_TAG_PLAYER_CHANGED);
  EXPECT_EQ(changed.players[1].desired_color, 6);
  EXPECT_EQ(changed.players[1].team, 7);
  EXPECT_EQ(recolored, std::vector<std::string>({"1/2"}));
  EXPECT_EQ(callbacks.events.back(), "changed " + std::to_string(stream_id));
  const client_info info = client_info_received(watcher, 1);
  EXPECT_EQ(info.stream_id, stream_id);
  EXPECT_EQ(info.action, 1);
  EXPECT_EQ(info.colour, 6);
  EXPECT_EQ(info.team, 7);

  // The same colours again change nothing in the topology.
  const size_t events = callbacks.events.size();
  joiner.send(712, change_colors_body(6, 7));
  // The identity is announced again even though nothing changed. Waiting for it also shows that
  // the repeated message was handled before the events are counted.
  EXPECT_EQ(client_info_received(watcher, 1).colour, 6);
  EXPECT_EQ(callbacks.events.size(), events);

  // Out of range: never decodes, nothing changes.
  LogCapture log;
  joiner.send(712, change_colors_body(8, 0));
  joiner.send(712, change_colors_body(0, -3));
  ASSERT_TRUE(poll_until(polling(), [&] {
    const std::string body = log.body();
    // True only when the text occurs twice, once for each bad message: with one occurrence both
    // searches give the same position, with none both give npos.
    return body.find("unexpected message type 65535") != body.rfind("unexpected message type 65535");
  }));
  EXPECT_EQ(topology->players[1].player_data.desired_color, 6);
  EXPECT_EQ(topology->players[1].player_data.team, 7);
  // The chat identity is held apart from the topology, so it is checked on its own.
  EXPECT_EQ(client_chat_info[stream_id]->color, 6);
}

TEST_F(GatherTest, TheGatherersOwnColourChangeReachesTheJoiners)
{
  TestJoiner& joiner = gathered("Ilse");
  recolored.clear();
  // Takes a direct call in place of message 712, yet ends in the same tagged topology and the same
  // recolour call, here for slot 0.
  net_change_colors(5, 6);
  const wire_topology changed = topology_received(joiner, TOPOLOGY_TAG_PLAYER_CHANGED);
  EXPECT_EQ(changed.tag, TOPOLOGY_TAG_PLAYER_CHANGED);
  EXPECT_EQ(changed.players[0].desired_color, 5);
  EXPECT_EQ(changed.players[0].team, 6);
  EXPECT_EQ(recolored, std::vector<std::string>({"0/2"}));
  // No callback for the local player.
  EXPECT_EQ(callbacks.events.size(), 1u);
}

TEST_F(GatherTest, JoinersThatLeaveAreForgotten)
{
  TestJoiner& stays = gathered("Stays");
  TestJoiner& leaves = gathered("Leaves");
  // Slot 2, as the second joiner gathered; read before it leaves, since the slot is gone
  // afterwards.
  const int16 leaving_stream = topology->players[2].stream_id;
  TestJoiner& offered_one = handshaken("Offered");
  const int16 offered_stream = stream_of_last_offer();
  stays.frames.clear();

  leaves.close();
  const wire_topology dropped = topology_received(stays, TOPOLOGY_TAG_PLAYER_DROPPED);
  EXPECT_EQ(dropped.tag, TOPOLOGY_TAG_PLAYER_DROPPED);
  EXPECT_EQ(dropped.player_count, 2);
  EXPECT_EQ(dropped.players[1].name, "Stays");
  EXPECT_EQ(callbacks.events.back(), "gathered dropped " + std::to_string(leaving_stream));
  // Action 2 carries the stream id of the one that left, so the others can forget its identity.
  EXPECT_EQ(client_info_received(stays, 2).stream_id, leaving_stream);
  EXPECT_EQ(client_chat_info.count(leaving_stream), 0u);

  offered_one.close();
  ASSERT_TRUE(poll_until(polling(), [&] { return client_for_stream(offered_stream) == nullptr; }));
  // A joiner outside the topology is reported as "dropped", a gathered one as "gathered dropped";
  // the dialog gets two different callbacks.
  EXPECT_EQ(callbacks.events.back(), "dropped " + std::to_string(offered_stream));

  // A dropped joiner leaves its chat identity; nobody is told.
  const int16 staying_stream = topology->players[1].stream_id;
  // Differs from a joiner that closes: the client entry goes at once, with no poll in between, but
  // the chat identity stays.
  net_drop_joiner(staying_stream);
  EXPECT_EQ(client_for_stream(staying_stream), nullptr);
  EXPECT_EQ(client_chat_info.count(staying_stream), 1u);
}

TEST_F(GatherTest, TheStartSortsTheJoinersByHostHighestFirst)
{
  TestJoiner& a = gathered("Five", 1, 1, "127.0.0.5");
  TestJoiner& b = gathered("Nine", 1, 1, "127.0.0.9");
  TestJoiner& c = gathered("Seven", 1, 1, "127.0.0.7");
  for (TestJoiner* j : {&a, &b, &c})
    j->frames.clear();
  // Joined as 5, 9, 7 by the last byte of the host, the joiners must come out as 9, 7, 5. The
  // gatherer keeps slot 0 whatever its address, so localPlayerIndex still holds.
  ASSERT_TRUE(net_start_game());
  for (TestJoiner* j : {&a, &b, &c}) {
    const wire_topology started = topology_received(*j, TOPOLOGY_TAG_START_GAME);
    EXPECT_EQ(started.players[0].name, "Warden");
    EXPECT_EQ(started.players[1].name, "Nine");
    EXPECT_EQ(started.players[2].name, "Seven");
    EXPECT_EQ(started.players[3].name, "Five");
  }
  EXPECT_EQ(localPlayerIndex, 0);
}

TEST_F(GatherTest, OneJoinerIsNotSortedAndACancelReachesEveryJoiner)
{
  TestJoiner& a = gathered("Only", 1, 1, "127.0.0.5");
  a.frames.clear();
  net_abort_gathering();
  // The cancelled topology still lists both players: the cancel is an announcement and empties
  // nothing, so the start below still finds the joiner in slot 1.
  EXPECT_EQ(topology_received(a, TOPOLOGY_TAG_CANCELLED).player_count, 2);
  ASSERT_TRUE(net_start_game());
  EXPECT_EQ(topology_received(a, TOPOLOGY_TAG_START_GAME).players[1].name, "Only");
}

// Runs the same SetUp, but enters gathering with the resume flag set.
class ResumedGatherTest : public GatherTest {
  bool resuming() const override { return true; }
};

TEST_F(ResumedGatherTest, AResumedGameIsNeverSorted)
{
  TestJoiner& a = gathered("Five", 1, 1, "127.0.0.5");
  TestJoiner& b = gathered("Nine", 1, 1, "127.0.0.9");
  TestJoiner& c = gathered("Seven", 1, 1, "127.0.0.7");
  a.frames.clear();
  ASSERT_TRUE(net_start_game());
  // A resumed game starts under a tag of its own, and the players keep the order in which they
  // joined: 5, 9, 7.
  const wire_topology resumed = topology_received(a, TOPOLOGY_TAG_RESUME_GAME);
  EXPECT_EQ(resumed.players[1].name, "Five");
  EXPECT_EQ(resumed.players[2].name, "Nine");
  EXPECT_EQ(resumed.players[3].name, "Seven");
  (void)b;
  (void)c;
}

TEST_F(GatherTest, PreGameChatIsRelayedToEveryGatheredJoinerTheSenderToo)
{
  // The speaker has only passed the handshake, so chat before the game does not require a place in
  // the topology.
  TestJoiner& speaker = handshaken("Ilse");
  const int16 speaker_stream = stream_of_last_offer();
  TestJoiner& listener = gathered("Teo");
  // The sender is sent as 0, the gatherer's id; the relayed line must carry the speaker's stream
  // id instead, so a joiner cannot speak under another's name.
  speaker.send(709, chat_body(0, 3, -1, "hello all"));
  for (TestJoiner* j : {&speaker, &listener}) {
    wire_frame relayed;
    ASSERT_TRUE(j->await(709, relayed, polling()));
    const chat_line line = read_chat(relayed);
    EXPECT_EQ(line.sender, speaker_stream);
    EXPECT_EQ(line.target_type, 3);
    EXPECT_EQ(line.target, -1);
    EXPECT_EQ(line.text, "hello all");
  }
  EXPECT_EQ(chat.lines, std::vector<std::string>({"Ilse: hello all"}));

  // Only to all; a line to the players of a game is not relayed.
  LogCapture log;
  // Lowers the bar to trace level for the notice awaited below, which is the only sign that the
  // line was handled and not passed on.
  set_log_threshold(logDomain, logTraceLevel);
  speaker.send(709, chat_body(0, 0, -1, "not relayed"));
  ASSERT_TRUE(poll_until(polling(), [&] {
    return log.body().find("pre-game chat currently only supports sending messages to all players; not relaying") !=
           std::string::npos;
  }));
  reset_log_settings();
  EXPECT_EQ(chat.lines.size(), 1u);

  // The gatherer's own line.
  SendChatMessage("from the warden");
  for (TestJoiner* j : {&speaker, &listener}) {
    wire_frame relayed;
    ASSERT_TRUE(j->await(709, relayed, polling()));
    const chat_line line = read_chat(relayed);
    // The gatherer speaks under stream id 0, and its line goes to its own chat receiver as well as
    // to the joiners.
    EXPECT_EQ(line.sender, 0);
    EXPECT_EQ(line.target_type, 3);
    EXPECT_EQ(line.text, "from the warden");
  }
  EXPECT_EQ(chat.lines.back(), "Warden: from the warden");
}

TEST_F(GatherTest, InGameChatIsRelayedOnlyWhileTheGameRuns)
{
  TestJoiner& speaker = gathered("Ilse");
  TestJoiner& listener = gathered("Teo");
  const int16 speaker_stream = topology->players[1].stream_id;
  // The test sends no map, so the clients are put into the in-game state by hand.
  for (auto& entry : client_map)
    entry.second->state = Client::_ingame;
  ASSERT_TRUE(net_start_game());
  netState.store(netActive);
  speaker.frames.clear();
  listener.frames.clear();

  speaker.send(709, chat_body(0, 0, -1, "in game"));
  for (TestJoiner* j : {&speaker, &listener}) {
    wire_frame relayed;
    // During the game the messages are pumped by net_process_messages_in_game, not by polling for
    // new joiners.
    ASSERT_TRUE(j->await(709, relayed, [] { net_process_messages_in_game(); }));
    const chat_line line = read_chat(relayed);
    EXPECT_EQ(line.sender, speaker_stream);
    EXPECT_EQ(line.target_type, 0);
    EXPECT_EQ(line.target, -1);
    EXPECT_EQ(line.text, "in game");
  }
  EXPECT_EQ(chat.lines, std::vector<std::string>({"Ilse: in game"}));

  SendChatMessage(std::string(2000, 'x'));
  wire_frame own;
  ASSERT_TRUE(listener.await(709, own, [] { net_process_messages_in_game(); }));
  // A line is cut to 1023 characters, so 977 of the 2000 are lost. The gatherer's own receiver
  // gets the same shortened text as the joiners.
  EXPECT_EQ(read_chat(own).text, std::string(1023, 'x'));
  EXPECT_EQ(chat.lines.back(), "Warden: " + std::string(1023, 'x'));

  // Between levels nothing is relayed.
  netState.store(netDown);
  speaker.send(709, chat_body(0, 0, -1, "between levels"));
  // Silence cannot be awaited, so fifty rounds give the line time to arrive and be passed on by
  // mistake.
  for (int i = 0; i < 50; ++i)
    net_process_messages_in_game();
  netState.store(netGathering);
  listener.read();
  for (const wire_frame& frame : listener.frames)
    EXPECT_NE(frame.type, 709);
  // Still the two lines from the running game, so the gatherer's own receiver did not get the
  // third one either.
  EXPECT_EQ(chat.lines.size(), 2u);
}

TEST(InGameChat, TheWorldsReceiverShowsEachLineAmongTheScreensMessages)
{
  InGameChatCallbacks* receiver = InGameChatCallbacks::instance();
  // Every call must give the same receiver, as the comparisons below go by its address.
  EXPECT_EQ(InGameChatCallbacks::instance(), receiver);
  const world_services& table = presentation_world_services();
  table.set_in_game_chat_receiver(true);
  EXPECT_EQ(net_chat_callbacks(), receiver);
  // Empties the messages shown by earlier tests, so the line found below can only come from this
  // call.
  reset_screen_probe();
  net_chat_callbacks()->chat_line_received("Ilse", "behind you");
  ASSERT_FALSE(shown_screen_messages().empty());
  EXPECT_EQ(shown_screen_messages().back(), "Ilse: behind you");
  // Switching the receiver off leaves none installed, rather than bringing back an earlier one.
  table.set_in_game_chat_receiver(false);
  EXPECT_EQ(net_chat_callbacks(), nullptr);
}

TEST(GatherChatPrompt, IsTheLocalNameAndAColon)
{
  const player_preferences_data kept = *player_prefs;
  // The prompt is taken from the name in the preferences, so no network has to be running.
  name_player("Ilse");
  EXPECT_EQ(net_chat_prompt(), "Ilse:");
  *player_prefs = kept;
}

} // namespace
