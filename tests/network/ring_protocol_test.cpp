// The ring protocol's machines over the simulated network: the ring forms and
// starts, every machine holds the same flags for every player and tick with
// and without loss, duplicates are acknowledged again and queued once, a
// silent player is cut out after its resends and the server handed on, the
// latency adapts, the level ends on the server's last round, and hostile
// datagrams are dropped.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RingGameProtocol.h"
#include "datagram_bytes.h"
#include "network_data_formats.h"
#include "player.h"
#include "simulated_ring_network.h"

namespace {

// Every machine but the silenced ones holds the same flags for every player,
// as far as the shortest of them goes; with whole set, of the same length.
void expect_same_flags(SimulatedRingNetwork& network, const std::vector<int>& machines, bool whole)
{
  // The first machine listed is the measure for the others, so the list must not be empty. The
  // loop takes in silenced players as well, because the survivors hold flags for them too.
  for (int player = 0; player < network.machine_count(); ++player) {
    const std::vector<uint32>& first = network.flags(machines[0], player);
    for (size_t m = 1; m < machines.size(); ++m) {
      const std::vector<uint32>& other = network.flags(machines[m], player);
      if (whole) {
        EXPECT_EQ(other.size(), first.size()) << "player " << player << " on machine " << machines[m];
      }
      // Only ticks that both machines hold are compared, since a machine still playing may be some
      // rounds behind.
      const size_t common = std::min(first.size(), other.size());
      for (size_t tick = 0; tick < common; ++tick) {
        if (first[tick] != other[tick]) {
          ADD_FAILURE() << "player " << player << " tick " << tick << ": machine " << machines[0] << " holds "
                        << std::hex << first[tick] << ", machine " << machines[m] << " " << other[tick];
          // One report for each player and machine is enough: after the first difference the later
          // ticks would mostly repeat it.
          break;
        }
      }
    }
  }
}

std::vector<int> all_machines(const SimulatedRingNetwork& network)
{
  std::vector<int> machines;
  for (int i = 0; i < network.machine_count(); ++i)
    machines.push_back(i);
  return machines;
}

// The local words of a machine, in the order it read them: its own flags
// must arrive everywhere in that order.
// (A backlog of local flags drops the oldest, so words may be missing.)
void expect_own_words_in_order(const SimulatedRingNetwork& network, int machine_index)
{
  const std::vector<uint32>& own = network.flags(machine_index, machine_index);
  // A word holds the machine index plus one above bit 20 and a rising count below it. Machine 1
  // starts from 0x200000, so 0x200001 followed by 0x200003 passes with a word missing, while
  // 0x200003 followed by 0x200002 fails.
  uint32 last = uint32(machine_index + 1) << 20;
  for (size_t i = 0; i < own.size(); ++i) {
    if ((own[i] >> 20) != uint32(machine_index + 1) || own[i] <= last) {
      ADD_FAILURE() << "machine " << machine_index << " word " << i << " is " << std::hex << own[i];
      return;
    }
    last = own[i];
  }
}

// The taps see raw bytes; this unpacks the header so that they can pick datagrams by tag and
// sequence.
NetPacketHeader header_of(const simulated_datagram& d)
{
  NetPacketHeader header;
  unpack_NetPacketHeader(d.data, &header, 1);
  return header;
}

// Declared here because the cut-out test uses it long before its definition. The default for
// extra_words stands only in this declaration, as C++ does not allow it to be given again at the
// definition.
std::vector<uint8> ring_datagram(int16 tag, int32 sequence, uint8 phase, uint8 server, int16 required,
                                 std::vector<int16> counts, int extra_words = 0);

struct ring_game_case {
  int machines;
  ring_network_faults faults;
  const char* name;
};

// Loss and duplicates are percentages, delay and jitter are milliseconds: faults_of(10, 10, 2, 12)
// loses 10 %, doubles 10 %, and delays by 2 ms with a jitter of 12 ms.
ring_network_faults faults_of(int loss, int duplicates, uint32 delay, uint32 jitter)
{
  ring_network_faults faults;
  faults.loss_percent = loss;
  faults.duplicate_percent = duplicates;
  faults.delay_ms = delay;
  faults.jitter_ms = jitter;
  return faults;
}

} // namespace

TEST(RingProtocol, TwoPlayersHaveOneNeighbourUpringAndDownring)
{
  SimulatedRingNetwork network(2, 7);
  ASSERT_TRUE(network.start_all());
  for (int i = 0; i < 2; ++i) {
    // In a ring of two the same machine is both neighbours: 1 - i gives 1 for machine 0 and 0 for
    // machine 1.
    EXPECT_EQ(network.machine(i).upring_index(), 1 - i);
    EXPECT_EQ(network.machine(i).downring_index(), 1 - i);
  }
  EXPECT_TRUE(network.machine(0).is_server());
  EXPECT_FALSE(network.machine(1).is_server());
  network.run_for(2000);
  EXPECT_GT(network.rounds(), 30u);
  EXPECT_GT(network.flags(1, 0).size(), 30u);
  // The game is stopped before the flags are compared, because equal lengths can be asked for only
  // once every machine has reached the end of the level.
  EXPECT_TRUE(network.stop_all());
  expect_same_flags(network, {0, 1}, true);
  expect_own_words_in_order(network, 0);
  expect_own_words_in_order(network, 1);
  EXPECT_EQ(network.state(0), netDown);
  EXPECT_EQ(network.state(1), netDown);
}

TEST(RingProtocol, TheLastPlayerLeftGoesOnAlone)
{
  // With machine 1 gone the server itself survives; with machine 0 gone the survivor must also
  // take over as server.
  for (int gone : {1, 0}) {
    SCOPED_TRACE("gone " + std::to_string(gone));
    const int survivor = 1 - gone;
    SimulatedRingNetwork network(2, 43);
    ASSERT_TRUE(network.start_all());
    network.run_for(1000);
    network.silence(gone);
    network.run_for(4000);
    EXPECT_TRUE(network.machine(survivor).is_server());
    // A ring of one closes on itself, so the survivor is its own upring neighbour.
    EXPECT_EQ(network.machine(survivor).upring_index(), survivor);
    EXPECT_TRUE(network.topology(survivor).players[gone].net_dead);
    // Counted after the cut-out, so the growth checked below comes from playing alone and not from
    // the rounds before it.
    const size_t alone = network.flags(survivor, survivor).size();
    network.run_for(1000);
    EXPECT_GT(network.flags(survivor, survivor).size(), alone + 20);
    EXPECT_EQ(network.flags(survivor, gone).back(), NET_DEAD_ACTION_FLAG);
    // Only the survivor is stopped, in the two steps of begin and finish, since the silenced
    // machine can take no part.
    network.machine(survivor).begin_stop_game();
    EXPECT_TRUE(network.machine(survivor).finish_stop_game());
    // The world never waits for the gone player's flags.
    EXPECT_GE(network.flags(survivor, gone).size(), network.flags(survivor, survivor).size());
  }
}

TEST(RingProtocol, TheServersFirstDatagramHoldsTheFormingRing)
{
  SimulatedRingNetwork network(3, 1);
  std::vector<uint8> first;
  // The tap must be in place before start_all, because the first datagram goes out while the ring
  // is forming. Later datagrams from machine 0 are passed over once first holds something.
  network.set_tap([&](const simulated_datagram& d) {
    if (first.empty() && d.from == 0)
      first.assign(d.data, d.data + d.size);
  });
  // The starting tick 1234 is 0x04D2 and would stand out in the bytes; the forming datagram
  // expected below does not carry it.
  ASSERT_TRUE(network.start_all(1234));
  // Tag 0, sequence 1; phase 0 from server 0 at no time yet, one flag
  // required, no flags.
  const byte_list expected = {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                              0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(hex_of(first), hex_of(expected));
  // The same bytes are also read by a separate unpacker. Its fourteen numbers are the tag,
  // sequence, phase, server, time and flags required, then the eight flag counts.
  const std::vector<std::string> answers = run_datagram_struct({"unpack ring " + hex_of(first)});
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], "0 1 0 0 0 1 0 0 0 0 0 0 0 0");
}

TEST(RingProtocol, EveryMachineHoldsTheSameFlagsForEveryPlayerAndTick)
{
  const ring_game_case cases[] = {
      {2, faults_of(0, 0, 1, 0), "2 machines"},
      {4, faults_of(0, 0, 1, 0), "4 machines"},
      {8, faults_of(0, 0, 1, 0), "8 machines"},
      {2, faults_of(10, 0, 1, 0), "2 machines, 10 % loss"},
      {4, faults_of(10, 0, 1, 0), "4 machines, 10 % loss"},
      {8, faults_of(10, 0, 1, 0), "8 machines, 10 % loss"},
      {4, faults_of(10, 10, 2, 12), "4 machines, loss, duplicates, reordering"},
      {8, faults_of(10, 10, 2, 12), "8 machines, loss, duplicates, reordering"},
      {8, faults_of(0, 30, 5, 30), "8 machines, duplicates and reordering"},
  };
  for (const ring_game_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets a fresh network with the same second argument, so the cases differ only in
    // their machine count and faults.
    SimulatedRingNetwork network(c.machines, 42, c.faults);
    ASSERT_TRUE(network.start_all(100));
    network.run_for(4000);
    EXPECT_GT(network.rounds(), 10u);
    network.stop_all();
    // Full lengths are compared here, so a flag lost on the way and never made good would fail
    // even if all the flags before it agree.
    expect_same_flags(network, all_machines(network), true);
    for (int i = 0; i < c.machines; ++i) {
      expect_own_words_in_order(network, i);
      EXPECT_EQ(network.state(i), netDown);
      // Each tick takes one flag of the machine's own, starting at tick 100: with 150 flags held,
      // the level must end at tick 250.
      EXPECT_EQ(network.machine(i).level_end_tick(), 100 + int32(network.flags(i, i).size())) << i;
      // Loss must not be taken for silence: resends have to make up for it before any player is
      // cut out.
      for (int p = 0; p < c.machines; ++p)
        EXPECT_FALSE(network.topology(i).players[p].net_dead) << i << " " << p;
    }
    // The game went on at the server's pace: about one tick a server tick.
    EXPECT_GT(network.flags(0, 0).size(), 60u);
  }
}

TEST(RingProtocol, ADuplicatePacketIsAcknowledgedAgainAndQueuedOnce)
{
  SimulatedRingNetwork network(3, 3);
  std::vector<uint8> round;
  std::vector<int32> acks_from_1;
  // Two things are caught: the first packet of the round phase from machine 0 to machine 1, kept
  // whole for replay, and the sequence of each acknowledgement machine 1 sends. Packets of the
  // forming ring are left out by the phase check.
  network.set_tap([&](const simulated_datagram& d) {
    const NetPacketHeader header = header_of(d);
    if (d.to == 1 && d.from == 0 && header.tag == tagRING_PACKET && round.empty() &&
        d.data[RING_PACKET_OFFSET] == RING_PHASE_ROUND)
      round.assign(d.data, d.data + d.size);
    if (d.from == 1 && header.tag == tagACKNOWLEDGEMENT)
      acks_from_1.push_back(header.sequence);
  });
  ASSERT_TRUE(network.start_all());
  network.run_for(1000);
  ASSERT_FALSE(round.empty());
  NetPacketHeader header;
  unpack_NetPacketHeader(round.data(), &header, 1);

  // These are copies. A reference to the flags would follow later changes and the comparison could
  // not fail.
  std::vector<std::vector<uint32>> before;
  for (int p = 0; p < 3; ++p)
    before.push_back(network.flags(1, p));
  // Forgets the acknowledgements of normal play, so that the counts below belong to the replayed
  // packet alone.
  acks_from_1.clear();
  // The replay comes from the address of machine 0, the downring neighbour, so it looks like a
  // resend. It is handled at once, which is why the answer can be checked without running the
  // network.
  network.inject(1, SimulatedRingNetwork::address_of(0), round.data(), round.size());
  ASSERT_EQ(acks_from_1.size(), 1u);
  EXPECT_EQ(acks_from_1[0], header.sequence);
  for (int p = 0; p < 3; ++p)
    EXPECT_EQ(network.flags(1, p), before[size_t(p)]) << p;

  // Again: acknowledged again, still not queued.
  network.inject(1, SimulatedRingNetwork::address_of(0), round.data(), round.size());
  // The list was not cleared in between, so two means one acknowledgement for each replay.
  EXPECT_EQ(acks_from_1.size(), 2u);
  for (int p = 0; p < 3; ++p)
    EXPECT_EQ(network.flags(1, p), before[size_t(p)]) << p;
  network.stop_all();
  expect_same_flags(network, all_machines(network), true);
}

TEST(RingProtocol, ASilentPlayerIsCutOutAfterItsResendsAndTheGameGoesOn)
{
  SimulatedRingNetwork network(3, 5);
  int32 cut_sequence = -1;
  int sends_to_gone = 0;
  int32 gone_sequence = -1;
  // Machine 1 sends ring packets to machine 2 throughout normal play, so counting must wait for
  // this. The first sequence seen afterwards is the one that goes unanswered, and only its sends
  // are counted.
  bool silenced = false;
  network.set_tap([&](const simulated_datagram& d) {
    const NetPacketHeader header = header_of(d);
    if (silenced && d.from == 1 && d.to == 2 && header.tag == tagRING_PACKET) {
      if (gone_sequence < 0)
        gone_sequence = header.sequence;
      if (header.sequence == gone_sequence)
        ++sends_to_gone;
    }
    // The ring runs 0, 1, 2 and back to 0. A change-ring packet from 1 straight to 0 therefore
    // means that 1 has given up on 2.
    if (d.from == 1 && d.to == 0 && header.tag == tagCHANGE_RING_PACKET && cut_sequence < 0)
      cut_sequence = header.sequence;
  });
  ASSERT_TRUE(network.start_all());
  network.run_for(1000);
  network.silence(2);
  silenced = true;
  ASSERT_TRUE(network.run_until([&] { return cut_sequence >= 0; }, 5000));
  // The last packet, sent once and resent 49 times, then sent on past the
  // gone player with the next sequence.
  EXPECT_EQ(sends_to_gone, 1 + RING_RESENDS_BEFORE_CUT_OUT);
  // The packet that goes past machine 2 carries the very sequence that machine 2 never
  // acknowledged: the check is for equality.
  EXPECT_EQ(cut_sequence, gone_sequence);
  EXPECT_EQ(network.machine(1).upring_index(), 0);

  const size_t survivor_flags = network.flags(0, 0).size();
  network.run_for(2000);
  // The cut shows from the other side as well: machine 0 used to receive from machine 2 and now
  // receives from machine 1.
  EXPECT_EQ(network.machine(0).downring_index(), 1);
  EXPECT_GT(network.flags(0, 0).size(), survivor_flags + 30);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(network.topology(i).players[2].net_dead) << i;
    EXPECT_EQ(network.flags(i, 2).back(), NET_DEAD_ACTION_FLAG) << i;
  }
  // The gone player's address hands over nothing any more.
  const std::vector<uint8> from_gone = ring_datagram(2, 1000000, 2, 0, 1, {1, 1, 1});
  // Tag 2 is a hand-over, which would move the downring if it were accepted. Sequence 1000000 is
  // far ahead of the game, so the packet cannot be passed over as an old one.
  network.inject(0, SimulatedRingNetwork::address_of(2), from_gone.data(), from_gone.size());
  EXPECT_EQ(network.machine(0).downring_index(), 1);
  EXPECT_TRUE(network.stop_all());
  expect_same_flags(network, {0, 1}, true);
  // The gone player's real flags end at the same tick everywhere.
  const std::vector<uint32>& gone = network.flags(0, 2);
  size_t real = 0;
  // Counts the flags before the first NET_DEAD_ACTION_FLAG. The loop after it makes sure that no
  // real flag follows a dead one.
  while (real < gone.size() && gone[real] != NET_DEAD_ACTION_FLAG)
    ++real;
  for (size_t i = real; i < gone.size(); ++i)
    ASSERT_EQ(gone[i], NET_DEAD_ACTION_FLAG) << i;
  EXPECT_GT(real, 20u);
}

TEST(RingProtocol, ACutOutInARingOfFourLeavesEverySurvivorTheSameFlagsTickForTick)
{
  // Machine 3 goes silent: machine 2 cuts it out, and machines 1 and 2 (after
  // the server, before the gone player) see it gone one round later than the
  // server does.  Varying flags per round (delay) makes the batches differ.
  for (int gone : {3, 2, 1}) {
    // The player before the gone one makes the cut: machine 2 for 3, machine 1 for 2, and the
    // server itself for 1.
    SCOPED_TRACE("gone " + std::to_string(gone));
    SimulatedRingNetwork network(4, 11, faults_of(0, 0, 9, 6));
    ASSERT_TRUE(network.start_all());
    network.run_for(1500);
    network.silence(gone);
    network.run_for(4000);
    std::vector<int> survivors;
    for (int i = 0; i < 4; ++i)
      if (i != gone)
        survivors.push_back(i);
    for (int i : survivors)
      EXPECT_TRUE(network.topology(i).players[gone].net_dead) << i;
    EXPECT_TRUE(network.stop_all());
    expect_same_flags(network, survivors, true);
    // This game starts at tick 0, so the end tick equals the number of flags held, with nothing to
    // add.
    for (int i : survivors)
      EXPECT_EQ(network.machine(i).level_end_tick(), int32(network.flags(i, i).size())) << i;
  }
}

TEST(RingProtocol, TheServerGoneSilentIsHandedOnToThePlayerBeforeIt)
{
  // Silent at some moment of the game, and silent just as the round it sent
  // was lost: then no player holds the packet to resend, the ring stalls and
  // every player sends its last packet again.
  for (bool round_lost : {false, true}) {
    SCOPED_TRACE(round_lost ? "its round lost" : "at some moment");
    const ring_network_faults faults = faults_of(5, 5, 2, 4);
    SimulatedRingNetwork network(4, 13, faults);
    ASSERT_TRUE(network.start_all());
    network.run_for(1000);
    if (round_lost) {
      bool armed = true;
      network.set_tap([&](const simulated_datagram& d) {
        if (armed && d.from == 0 && header_of(d).tag == tagRING_PACKET && d.data[RING_PACKET_OFFSET] == RING_PHASE_ROUND) {
          armed = false;
          network.silence(0);
          // Set from inside the tap, the full loss also takes the round being sent, so no player
          // receives it. Clearing armed first makes this happen once only.
          network.set_faults(faults_of(100, 0, 2, 0));
        }
      });
      ASSERT_TRUE(network.run_until([&] { return !armed; }, 1000));
      // The faults go back to the milder ones as soon as the round is lost; under full loss the
      // survivors could never pass the server on.
      network.set_faults(faults);
      // The tap refers to armed, which ends with this block, so it must be removed before the
      // network runs again.
      network.set_tap(nullptr);
    } else {
      network.silence(0);
    }
    // Machine 3 sends to machine 0 in this ring, so it is the one that finds the server silent and
    // takes its place.
    ASSERT_TRUE(network.run_until([&] { return network.machine(3).is_server(); }, 5000));
    const size_t flags_at_hand_over = network.flags(1, 1).size();
    network.run_for(2000);
    EXPECT_GT(network.flags(1, 1).size(), flags_at_hand_over + 30);
    for (int i = 1; i < 4; ++i) {
      // Machines 1 and 2 must agree on the new server as well; one that still named machine 0
      // would wait for a player who is gone.
      EXPECT_EQ(network.machine(i).server_index(), 3) << i;
      EXPECT_TRUE(network.topology(i).players[0].net_dead) << i;
    }
    EXPECT_FALSE(network.machine(1).is_server());
    EXPECT_FALSE(network.machine(2).is_server());
    // The new server ends the level as the old one would have.
    EXPECT_TRUE(network.stop_all());
    expect_same_flags(network, {1, 2, 3}, true);
    for (int i = 1; i < 4; ++i)
      EXPECT_EQ(network.state(i), netDown);
  }
}

TEST(RingProtocol, ALevelAfterACutOutStartsWithoutTheGonePlayer)
{
  SimulatedRingNetwork network(4, 17);
  ASSERT_TRUE(network.start_all());
  network.run_for(1000);
  network.silence(2);
  // Long enough for the cut-out to finish, so the level ends with machine 2 already marked as
  // gone.
  network.run_for(4000);
  ASSERT_TRUE(network.stop_all());
  expect_same_flags(network, {0, 1, 3}, true);
  // The flags of both levels are kept in one list, so the length after the first level is the tick
  // at which the second one starts.
  const size_t first_level = network.flags(0, 0).size();

  // The next level: the gone player is left out of the ring, its flags are
  // the gone player's from the first round on.
  ASSERT_TRUE(network.start_all(int32(first_level)));
  // Checked straight after the start: machine 1 sends to 3 at once and need not use up its resends
  // on machine 2 again.
  EXPECT_EQ(network.machine(1).upring_index(), 3);
  network.run_for(2000);
  ASSERT_TRUE(network.stop_all());
  expect_same_flags(network, {0, 1, 3}, true);
  EXPECT_EQ(network.flags(0, 2).back(), NET_DEAD_ACTION_FLAG);
  EXPECT_GT(network.flags(0, 0).size(), first_level + 30);
}

TEST(RingProtocol, AJoinerWhoseLevelHasNotEndedEndsItOnTheServersLastRound)
{
  SimulatedRingNetwork network(3, 19);
  ASSERT_TRUE(network.start_all(50));
  network.run_for(1500);
  // Only the server's level ends: the joiners take its last round as theirs
  // and are not cut out for waiting.
  network.machine(0).begin_stop_game();
  EXPECT_TRUE(network.machine(0).finish_stop_game());
  for (int i = 1; i < 3; ++i) {
    // The joiners have not been asked to stop, yet the server's last round has already put them in
    // this state.
    EXPECT_EQ(network.state(i), netStopping) << i;
    EXPECT_EQ(network.machine(i).level_end_tick(), 50 + int32(network.flags(i, i).size())) << i;
    EXPECT_EQ(network.machine(i).level_end_tick(), network.machine(0).level_end_tick()) << i;
    // The time has come up to the end tick, so the world can play out the whole level but go no
    // further.
    EXPECT_EQ(network.machine(i).net_time(), network.machine(i).level_end_tick()) << i;
  }
  // The joiners now wait for three seconds with the server already stopped, which gives a mistaken
  // cut-out time to show.
  network.run_for(3000);
  for (int i = 0; i < 3; ++i)
    for (int p = 0; p < 3; ++p)
      EXPECT_FALSE(network.topology(i).players[p].net_dead) << i << " " << p;
  // The joiners' own stop, coming this late, must still succeed on the end they already took.
  for (int i = 1; i < 3; ++i)
    EXPECT_TRUE(network.machine(i).stop_game()) << i;
  expect_same_flags(network, all_machines(network), true);
}

TEST(RingProtocol, AStartThatNeverFormsFailsAfterItsWait)
{
  SimulatedRingNetwork network(2, 23);
  network.silence(1);
  const uint32 began = network.now();
  // The call returns only when the wait is over and moves the simulated clock on meanwhile, which
  // is why now() can measure it.
  EXPECT_FALSE(network.machine(0).start_game(&network.topology(0), 0, 0, 0));
  EXPECT_GE(network.now() - began, RING_START_TIMEOUT_MS);
  EXPECT_EQ(network.start_failures(0), 1u);
  // A failed start leaves nothing half running: the state is down again and the machine is not
  // active.
  EXPECT_EQ(network.state(0), netDown);
  EXPECT_FALSE(network.machine(0).active());
}

TEST(RingProtocol, TheLatencyFollowsTheFlagsTheServerNeedsUnlessTurnedOff)
{
  struct latency_case {
    bool adapt;
    uint32 delay;
    // Bounds on the latency seen on every machine. With adapting turned off both are 0, so the
    // latency must never leave zero, even with slow rounds.
    int32 least, most;
  } cases[] = {
      {true, 1, 0, 1},    // rounds faster than input: one flag a round
      {false, 1, 0, 0},
      {true, 30, 3, 16},  // a round of 4 hops of 30 ms: flags pile up
      {false, 30, 0, 0},
  };
  for (const latency_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.adapt) + " " + std::to_string(c.delay));
    SimulatedRingNetwork network(4, 29, faults_of(0, 0, c.delay, 0));
    ring_preferences preferences;
    preferences.adapt_to_latency = c.adapt;
    // The preferences are given before the start, so the whole game runs under them.
    network.set_preferences(preferences);
    ASSERT_TRUE(network.start_all());
    // Both begin outside the range expected, so the first reading counted replaces them.
    int32 least = 99, most = -1;
    for (int step = 0; step < 100; ++step) {
      network.run_for(30);
      for (int i = 0; i < 4; ++i) {
        // The lowest value counts only from step 41 on, after more than a second of play, because
        // the latency first has to climb from its start. The highest value counts from the first
        // step.
        least = std::min(least, step > 40 ? network.machine(i).latency() : least);
        most = std::max(most, network.machine(i).latency());
      }
    }
    EXPECT_GE(least, c.least);
    EXPECT_LE(most, c.most);
    const int32 latency = network.machine(1).latency();
    const int32 raw = network.machine(1).net_time() + (latency >= 2 ? latency : 0);
    EXPECT_EQ(network.machine(1).net_time(), latency >= 2 ? raw - latency : raw);
    network.stop_all();
    expect_same_flags(network, all_machines(network), true);
  }
}

TEST(RingProtocol, TheLatencyHoldsItsMaximumForTheHoldTicksThenDecays)
{
  SimulatedRingNetwork network(4, 31, faults_of(0, 0, 30, 0));
  ring_preferences preferences;
  // 2 is the shortest hold the preferences accept; the default of 60 would keep the old maximum in
  // force for much longer.
  preferences.latency_hold_ticks = 2;
  network.set_preferences(preferences);
  ASSERT_TRUE(network.start_all());
  network.run_for(2000);
  const int32 slow = network.machine(2).latency();
  EXPECT_GE(slow, 3);
  // Fast rounds again: the maximum decays within a few server ticks.
  network.set_faults(faults_of(0, 0, 1, 0));
  network.run_for(2000);
  // With 30 ms a hop the latency was at least 3; with 1 ms a hop it must come down to the 0 or 1
  // of a fast ring.
  EXPECT_LE(network.machine(2).latency(), 1);
  network.stop_all();
  expect_same_flags(network, all_machines(network), true);
}

namespace {

struct heard_distribution {
  int machine;
  int16 sender;
  std::string bytes;
};
// Shared by every machine of the network, because hear is a plain function with no argument for a
// test's own data. Each check has to clear it first.
std::vector<heard_distribution> heard;

void hear(const uint8* bytes, int16 length, int16 player)
{
  heard.push_back({SimulatedRingNetwork::delivering_machine(), player,
                   std::string(reinterpret_cast<const char*>(bytes), size_t(length))});
}

std::vector<uint8> distribution_datagram(int16 tag, int16 type, int16 first, const std::string& data,
                                         int16 claimed_size = -1)
{
  uint8 datagram[ddpMaxData];
  const NetDistributionPacket distribution = {type, first, int16(data.size())};
  const uint16 size =
      write_distribution_datagram(datagram, tag, distribution, reinterpret_cast<const uint8*>(data.data()));
  std::vector<uint8> bytes(datagram, datagram + size);
  // The size is overwritten after the datagram is built, high byte first, so that it can disagree
  // with the data: "xy" with a claimed size of 3 announces one byte more than it carries. The
  // default of -1 keeps the true size.
  if (claimed_size >= 0) {
    bytes[12] = uint8(claimed_size >> 8);
    bytes[13] = uint8(claimed_size);
  }
  return bytes;
}

} // namespace

TEST(RingProtocol, DistributionsGoRoundTheRingOnceFromLivePlayersOnly)
{
  SimulatedRingNetwork network(4, 37);
  network.register_distribution(1, hear);
  ASSERT_TRUE(network.start_all());
  network.run_for(300);

  heard.clear();
  const uint8 sound[] = {'a', 'b', 'c'};
  network.machine(1).distribute_lossy(1, sound, 3, true);
  network.run_for(200);
  // Four entries are one for each machine. A fifth would mean that the data went on past the point
  // where its round was complete.
  ASSERT_EQ(heard.size(), 4u);
  for (size_t i = 0; i < heard.size(); ++i) {
    EXPECT_EQ(heard[i].sender, 1);
    EXPECT_EQ(heard[i].bytes, "abc");
  }
  EXPECT_EQ(heard[0].machine, -1); // the local delivery, outside a handler
  EXPECT_EQ(heard[1].machine, 2);
  EXPECT_EQ(heard[2].machine, 3);
  EXPECT_EQ(heard[3].machine, 0);

  struct refused_case {
    const char* why;
    IPaddress from;
    std::vector<uint8> datagram;
  };
  // The network has four machines, so address 6 belongs to no player.
  IPaddress stranger = SimulatedRingNetwork::address_of(6);
  const std::vector<uint8> whole = distribution_datagram(tagLOSSY_DISTRIBUTION, 1, 0, "x");
  // Each datagram goes to machine 2 and has one thing wrong with it. All but the first come from
  // machine 1, the proper downring neighbour, so the address is not what gets them refused.
  const refused_case refused[] = {
      {"from no player", stranger, distribution_datagram(tagLOSSY_DISTRIBUTION, 1, 0, "x")},
      {"data past the datagram", SimulatedRingNetwork::address_of(1),
       distribution_datagram(tagLOSSY_DISTRIBUTION, 1, 0, "xy", 3)},
      {"from the receiver itself", SimulatedRingNetwork::address_of(1),
       distribution_datagram(tagLOSSY_DISTRIBUTION, 1, 2, "x")},
      {"from no player index", SimulatedRingNetwork::address_of(1),
       distribution_datagram(tagLOSSY_DISTRIBUTION, 1, 4, "x")},
      {"from a negative index", SimulatedRingNetwork::address_of(1),
       distribution_datagram(tagLOSSY_DISTRIBUTION, 1, -1, "x")},
      {"cut short", SimulatedRingNetwork::address_of(1),
       std::vector<uint8>(whole.begin(), whole.begin() + 12)},
  };
  for (const refused_case& c : refused) {
    SCOPED_TRACE(c.why);
    heard.clear();
    network.inject(2, c.from, c.datagram.data(), c.datagram.size());
    // All machines write to the same list, so running on also shows a datagram that machine 2 did
    // not deliver but passed to the next player.
    network.run_for(100);
    EXPECT_TRUE(heard.empty());
  }
  // An unknown type is carried on but heard by none.
  heard.clear();
  const std::vector<uint8> unknown = distribution_datagram(tagLOSSY_DISTRIBUTION, 5, 1, "x");
  network.inject(2, SimulatedRingNetwork::address_of(1), unknown.data(), unknown.size());
  network.run_for(100);
  EXPECT_TRUE(heard.empty());

  // A gone player's data names no player of the ring.
  network.silence(3);
  network.run_for(4000);
  ASSERT_TRUE(network.topology(1).players[3].net_dead);
  heard.clear();
  const std::vector<uint8> from_gone = distribution_datagram(tagLOSSY_DISTRIBUTION, 1, 3, "x");
  // It arrives from machine 0, a live neighbour, so only the sender index 3 inside the data can be
  // the reason to drop it.
  network.inject(1, SimulatedRingNetwork::address_of(0), from_gone.data(), from_gone.size());
  network.run_for(100);
  EXPECT_TRUE(heard.empty());
  network.stop_all();
}

namespace {

// A ring datagram with the given fields, its flags zero.
std::vector<uint8> ring_datagram(int16 tag, int32 sequence, uint8 phase, uint8 server, int16 required,
                                 std::vector<int16> counts, int extra_words)
{
  // Bytes not set below, such as the time at 10 to 13, stay zero. The counts are written before
  // the vector grows, so they must fit below RING_FLAGS_OFFSET.
  std::vector<uint8> bytes(RING_FLAGS_OFFSET, 0);
  bytes[0] = uint8(tag >> 8);
  bytes[1] = uint8(tag);
  // High byte first: sequence 1000000 is 0x000F4240 and is written as 00 0F 42 40.
  for (int i = 0; i < 4; ++i)
    bytes[size_t(2 + i)] = uint8(uint32(sequence) >> (24 - 8 * i));
  bytes[8] = phase;
  bytes[9] = server;
  bytes[14] = uint8(required >> 8);
  bytes[15] = uint8(required);
  int words = extra_words;
  for (size_t i = 0; i < counts.size(); ++i) {
    bytes[16 + 2 * i] = uint8(counts[i] >> 8);
    bytes[17 + 2 * i] = uint8(counts[i]);
    // Only positive counts add flag words. Counts of 1, 17 and 1 give 19 words or 76 bytes, so a
    // count that is too high comes with all its data and is refused for its value, not for a short
    // datagram.
    if (counts[i] > 0)
      words += counts[i];
  }
  bytes.resize(bytes.size() + 4 * size_t(words > 0 ? words : 0), 0);
  return bytes;
}

} // namespace

TEST(RingProtocol, MalformedAndStrayRingDatagramsAreDroppedAndTheGameGoesOn)
{
  SimulatedRingNetwork network(3, 41);
  ASSERT_TRUE(network.start_all());
  network.run_for(500);
  const IPaddress downring = SimulatedRingNetwork::address_of(0);
  const IPaddress stranger = SimulatedRingNetwork::address_of(5);
  // Far beyond what half a second of play reaches. A sequence already seen would be acknowledged
  // as a duplicate, and the cases below expect no answer.
  const int32 next = 1000000;

  struct dropped_case {
    const char* why;
    IPaddress from;
    std::vector<uint8> datagram;
    const char* log;
  };
  std::vector<uint8> short_of_flags = ring_datagram(0, next, 2, 0, 1, {1, 1, 1});
  // The counts announce three flag words and this leaves two.
  short_of_flags.resize(short_of_flags.size() - 4);
  // A case with nullptr as its log checks only that nothing is answered, queued or changed, and
  // leaves the log alone.
  const dropped_case cases[] = {
      {"phase 5", downring, ring_datagram(0, next, 5, 0, 1, {1, 1, 1}), nullptr},
      {"17 flags required", downring, ring_datagram(0, next, 2, 0, 17, {1, 1, 1}),
       "the server asked for 17 flags.  bastard.  fucking ram doubler."},
      {"a negative flags required", downring, ring_datagram(0, next, 2, 0, -1, {1, 1, 1}), nullptr},
      {"a count of 17", downring, ring_datagram(0, next, 2, 0, 1, {1, 17, 1}), "action_flag_count[1] = 17"},
      {"a count of -2", downring, ring_datagram(0, next, 2, 0, 1, {1, 1, -2}), "action_flag_count[2] = -2"},
      {"a count for no player", downring, ring_datagram(0, next, 2, 0, 1, {1, 1, 1, 1}), "action_flag_count[3] = 1"},
      {"flags past the datagram", downring, short_of_flags, nullptr},
      {"a server of no player", downring, ring_datagram(0, next, 2, 7, 1, {1, 1, 1}), nullptr},
      {"7 bytes", downring, std::vector<uint8>(7, 0), nullptr},
      {"from no neighbour", stranger, ring_datagram(0, next, 2, 0, 1, {1, 1, 1}), nullptr},
      {"a hand-over from no player", stranger, ring_datagram(2, next, 2, 0, 1, {1, 1, 1}), nullptr},
      {"an acknowledgement from no neighbour", stranger, ring_datagram(1, next, 2, 0, 1, {1, 1, 1}), nullptr},
  };
  for (const dropped_case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<std::vector<uint32>> before;
    for (int p = 0; p < 3; ++p)
      before.push_back(network.flags(1, p));
    bool answered = false;
    // No time is run while this tap is set, so normal traffic cannot set answered; only a direct
    // reply to the injected datagram can.
    network.set_tap([&](const simulated_datagram& d) { answered = answered || d.from == 1; });
    network.inject(1, c.from, c.datagram.data(), c.datagram.size());
    network.set_tap(nullptr);
    EXPECT_FALSE(answered);
    for (int p = 0; p < 3; ++p)
      EXPECT_EQ(network.flags(1, p), before[size_t(p)]);
    // This matters most for the hand-over from a stranger, which must not make machine 1 listen to
    // a new neighbour.
    EXPECT_EQ(network.machine(1).downring_index(), 0);
    if (c.log) {
      const std::vector<std::string> lines = network.log_lines(1);
      ASSERT_FALSE(lines.empty());
      // Only the last line is compared, as earlier cases have left their own lines in the same
      // log.
      EXPECT_EQ(lines.back(), c.log);
    }
  }
  // A hand-over from a player of the game moves the downring.
  const std::vector<uint8> hand_over = ring_datagram(2, 5, 2, 0, 1, {1, 1, 1});
  // Machine 2 is the upring neighbour of machine 1 and not its downring, yet its hand-over is
  // taken because it is a live player. The low sequence of 5 does not stop it.
  network.inject(1, SimulatedRingNetwork::address_of(2), hand_over.data(), hand_over.size());
  EXPECT_EQ(network.machine(1).downring_index(), 2);
  network.stop_all();
}
