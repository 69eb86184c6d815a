// The star's hub and spokes over the simulated network: for many seeds,
// with and without loss, duplicates and reordering, every machine holds the
// same flags for every player and tick and its world runs to the same
// hashes; players that leave before or during the game are net-dead on every
// machine from the same tick; a spoke that loses the hub goes on alone;
// timing requests are taken once each; lossy data is relayed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "network_star.h"
#include "simulated_star_network.h"
#include "star_world_replay.h"

namespace {

simulated_faults faults_of(int loss, int duplicates, uint32 delay, uint32 jitter)
{
  simulated_faults faults;
  faults.loss_percent = loss;
  faults.duplicate_percent = duplicates;
  faults.delay_ms = delay;
  faults.jitter_ms = jitter;
  return faults;
}

const simulated_faults kClean = faults_of(0, 0, 2, 0);
// 10 % loss, 5 % duplicates, and delays of 2 to 14 ms that reorder.
const simulated_faults kLossy = faults_of(10, 5, 2, 12);

std::string describe(int machines, uint32 seed, const simulated_faults& faults)
{
  return std::to_string(machines) + " machines, seed " + std::to_string(seed) + ", " +
         std::to_string(faults.loss_percent) + " % loss";
}

std::vector<int> machines_but(int count, const std::vector<int>& gone)
{
  std::vector<int> left;
  for (int i = 0; i < count; ++i)
    if (std::find(gone.begin(), gone.end(), i) == gone.end())
      left.push_back(i);
  return left;
}

// The ticks every one of the machines holds for every player.
int32 common_write_tick(const SimulatedStarNetwork& network, const std::vector<int>& machines)
{
  int32 common = INT32_MAX;
  for (int m : machines)
    for (int p = 0; p < network.machine_count(); ++p)
      common = std::min(common, network.queue(m, p).getWriteTick());
  return common;
}

// The machines hold the same flags for every player and tick they all hold;
// the first machine's write tick of each player is where the others' are.
void expect_same_flags(const SimulatedStarNetwork& network, const std::vector<int>& machines)
{
  for (int p = 0; p < network.machine_count(); ++p) {
    const star_flags_queue& first = network.queue(machines[0], p);
    EXPECT_EQ(network.start_tick(), first.getReadTick()) << "player " << p;
    for (size_t i = 1; i < machines.size(); ++i) {
      const star_flags_queue& other = network.queue(machines[i], p);
      EXPECT_EQ(network.start_tick(), other.getReadTick()) << "player " << p << " on machine " << machines[i];
      const int32 end = std::min(first.getWriteTick(), other.getWriteTick());
      for (int32 tick = network.start_tick(); tick < end; ++tick)
        if (first.peek(tick) != other.peek(tick)) {
          ADD_FAILURE() << "player " << p << " tick " << tick << ": machine " << machines[0] << " holds " << std::hex
                        << first.peek(tick) << ", machine " << std::dec << machines[i] << std::hex << " "
                        << other.peek(tick);
          break;
        }
    }
  }
}

// A machine's own flags are its script's words, one after the other.
void expect_own_words_in_order(const SimulatedStarNetwork& network, int m)
{
  const star_flags_queue& own = network.queue(m, m);
  for (int32 tick = own.getReadTick(); tick < own.getWriteTick(); ++tick) {
    const uint32 word = own.peek(tick);
    if (word == NET_DEAD_ACTION_FLAG)
      continue;
    const bool in_order = (word >> 24) == uint32(m + 1) &&
                          (tick == own.getReadTick() || own.peek(tick - 1) == NET_DEAD_ACTION_FLAG ||
                           word == own.peek(tick - 1) + 1);
    if (!in_order) {
      ADD_FAILURE() << "machine " << m << " tick " << tick << " holds its word " << std::hex << word;
      return;
    }
  }
}

// Where the player's net-dead flags begin in the machine's queue (its write
// tick when they do not); every later tick is net-dead too.
int32 first_net_dead_tick(const SimulatedStarNetwork& network, int m, int player)
{
  const star_flags_queue& q = network.queue(m, player);
  int32 first = q.getWriteTick();
  for (int32 tick = q.getReadTick(); tick < q.getWriteTick(); ++tick)
    if (q.peek(tick) == NET_DEAD_ACTION_FLAG) {
      first = tick;
      break;
    }
  for (int32 tick = first; tick < q.getWriteTick(); ++tick)
    if (q.peek(tick) != NET_DEAD_ACTION_FLAG) {
      ADD_FAILURE() << "machine " << m << " player " << player << " has flags again at tick " << tick << " after "
                    << first;
      break;
    }
  return first;
}

// Every machine's world, played from its own queues up to the tick, runs
// to the same hashes.
void expect_same_worlds(const SimulatedStarNetwork& network, const std::vector<int>& machines, int32 until)
{
  std::vector<uint64> first;
  for (size_t i = 0; i < machines.size(); ++i) {
    std::vector<std::vector<uint32>> flags(size_t(network.machine_count()));
    for (int p = 0; p < network.machine_count(); ++p)
      for (int32 tick = network.start_tick(); tick < until; ++tick)
        flags[size_t(p)].push_back(network.queue(machines[i], p).peek(tick));
    const std::vector<uint64> hashes = replayed_world_hashes(flags);
    if (i == 0) {
      first = hashes;
      continue;
    }
    ASSERT_EQ(first.size(), hashes.size());
    for (size_t tick = 0; tick < hashes.size(); ++tick)
      if (hashes[tick] != first[tick]) {
        ADD_FAILURE() << "machine " << machines[i] << "'s world differs from machine " << machines[0]
                      << "'s after tick " << tick;
        break;
      }
  }
}

void expect_lock_kept(const SimulatedStarNetwork& network)
{
  for (int m = 0; m < network.machine_count(); ++m) {
    EXPECT_EQ(0u, network.record(m).lock_misuses) << "machine " << m;
    EXPECT_EQ(0u, network.record(m).failed_unlocks) << "machine " << m;
  }
}

// The gatherer ends its game where its world is; the hub waits until every
// player still there has acknowledged every tick before it.
void stop_gracefully(SimulatedStarNetwork& network)
{
  network.stop_all(true, network.start_tick() + network.record(0).world_ticks);
}

// Every machine's queues hold the game's ticks that far.
bool in_game(const SimulatedStarNetwork& network, int32 ticks)
{
  return common_write_tick(network, machines_but(network.machine_count(), {})) >= network.start_tick() + ticks;
}

struct agreement_case {
  int machines;
  simulated_faults faults;
};

} // namespace

TEST(StarNetwork, EveryMachineHoldsTheSameFlagsAndWorldForManySeeds)
{
  std::vector<agreement_case> cases;
  for (int machines = 2; machines <= 8; ++machines) {
    cases.push_back({machines, kClean});
    cases.push_back({machines, kLossy});
  }
  for (const agreement_case& c : cases)
    for (uint32 seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(describe(c.machines, seed, c.faults));
      SimulatedStarNetwork network(c.machines, seed, c.faults);
      network.start_all(0);
      // The pregame (longer with losses, while every queue is full), then
      // five seconds of the game.
      ASSERT_TRUE(network.run_until([&] { return in_game(network, 150); }, 40000)) << "the game hardly ran";
      const std::vector<int> all = machines_but(c.machines, {});
      const int32 common = common_write_tick(network, all);
      expect_same_flags(network, all);
      for (int m : all) {
        expect_own_words_in_order(network, m);
        EXPECT_GT(network.record(m).world_ticks, 120) << "machine " << m;
        for (int p = 0; p < c.machines; ++p) {
          EXPECT_EQ(network.queue(m, p).getWriteTick(), first_net_dead_tick(network, m, p))
              << "player " << p << " on machine " << m;
          EXPECT_EQ(0u, network.record(m).net_dead_marks[p]) << "player " << p << " on machine " << m;
        }
      }
      // The worlds of one lossy run of each size.
      if (seed == 1 && c.faults.loss_percent > 0)
        expect_same_worlds(network, all, common);
      stop_gracefully(network);
      expect_lock_kept(network);
    }
}

TEST(StarNetwork, TheSameSeedRunsTheSameGame)
{
  std::vector<std::vector<uint32>> runs(2);
  std::vector<uint32> datagrams(2);
  for (size_t run = 0; run < 2; ++run) {
    SimulatedStarNetwork network(5, 7, kLossy);
    network.set_tap([&](const simulated_datagram&) { ++datagrams[run]; });
    network.start_all(0);
    network.run_for(12000);
    for (int m = 0; m < 5; ++m)
      for (int p = 0; p < 5; ++p) {
        const star_flags_queue& q = network.queue(m, p);
        runs[run].push_back(uint32(q.getWriteTick()));
        for (int32 tick = q.getReadTick(); tick < q.getWriteTick(); ++tick)
          runs[run].push_back(q.peek(tick));
      }
    network.stop_all(false, 0);
  }
  EXPECT_GT(datagrams[0], 1000u);
  EXPECT_EQ(datagrams[0], datagrams[1]);
  EXPECT_EQ(runs[0], runs[1]);
}

TEST(StarNetwork, PlayersGoneBeforeAndDuringTheGameAreNetDeadEverywhereFromTheSameTick)
{
  const simulated_faults cases[] = {kClean, kLossy};
  for (const simulated_faults& faults : cases)
    for (uint32 seed = 11; seed <= 12; ++seed) {
      SCOPED_TRACE(describe(6, seed, faults));
      // Machine 3 never starts; machine 4 stops in the pregame, machine 5
      // in the game.
      SimulatedStarNetwork network(6, seed, faults);
      network.start_all(0, {3});
      network.run_for(2000);
      for (int m = 0; m < 6; ++m)
        if (m != 3) {
          ASSERT_EQ(network.start_tick(), network.queue(m, m).getWriteTick()) << "machine " << m << " is in the game";
        }
      network.stop_machine(4);
      // The hub's patience before the game (20 s), then the game.
      ASSERT_TRUE(network.run_until([&] { return network.queue(0, 0).getWriteTick() > network.start_tick() + 90; },
                                    40000));
      network.stop_machine(5);
      // The hub's patience in the game (3 s), then the game.
      network.run_for(10000);

      const std::vector<int> left = machines_but(6, {3, 4, 5});
      expect_same_flags(network, left);
      const int32 common = common_write_tick(network, left);
      EXPECT_GT(common, network.start_tick() + 200);
      const int32 in_game_death = first_net_dead_tick(network, 0, 5);
      EXPECT_GT(in_game_death, network.start_tick() + 45);
      EXPECT_LT(in_game_death, common);
      for (int m : left) {
        EXPECT_EQ(network.start_tick(), first_net_dead_tick(network, m, 3)) << "machine " << m;
        EXPECT_EQ(network.start_tick(), first_net_dead_tick(network, m, 4)) << "machine " << m;
        EXPECT_EQ(in_game_death, first_net_dead_tick(network, m, 5)) << "machine " << m;
        for (int gone = 3; gone <= 5; ++gone) {
          EXPECT_EQ(1u, network.record(m).net_dead_marks[gone]) << "player " << gone << " on machine " << m;
          EXPECT_EQ(first_net_dead_tick(network, m, gone), network.record(m).net_dead_marked_at[gone])
              << "player " << gone << " on machine " << m;
        }
        for (int p : left)
          EXPECT_EQ(0u, network.record(m).net_dead_marks[p]) << "player " << p << " on machine " << m;
      }
      expect_same_worlds(network, left, common);
      stop_gracefully(network);
      expect_lock_kept(network);
    }
}

TEST(StarNetwork, ASpokeThatLosesTheHubGoesOnAloneWithNetDeadFlags)
{
  const simulated_faults cases[] = {kClean, kLossy};
  for (const simulated_faults& faults : cases) {
    SCOPED_TRACE(describe(4, 21, faults));
    SimulatedStarNetwork network(4, 21, faults);
    network.start_all(0);
    ASSERT_TRUE(network.run_until([&] { return in_game(network, 60); }, 30000));
    network.cut_off(2);
    const star_machine_record& alone = network.record(2);
    const int32 own_before = network.queue(2, 2).getWriteTick();
    // The spoke's patience in the game is 150 ticks; it goes on for ten
    // seconds after.
    network.run_for(15000);

    const star_flags_queue& own = network.queue(2, 2);
    EXPECT_GT(own.getWriteTick(), own_before + 250) << "its input goes on";
    expect_own_words_in_order(network, 2);
    EXPECT_GE(alone.net_time, own.getWriteTick() - 1);
    EXPECT_GT(alone.world_ticks, own.getWriteTick() - network.start_tick() - 10) << "its world goes on";
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(1u, alone.net_dead_marks[p]) << "player " << p;
      if (p == 2)
        continue;
      const int32 gone = first_net_dead_tick(network, 2, p);
      EXPECT_LT(gone, own_before + 30) << "player " << p;
      EXPECT_GE(network.queue(2, p).getWriteTick(), own.getWriteTick() - 1) << "player " << p;
    }

    // The others go on without it, net-dead from one tick.
    const std::vector<int> left = {0, 1, 3};
    expect_same_flags(network, left);
    const int32 dead = first_net_dead_tick(network, 0, 2);
    EXPECT_LT(dead, common_write_tick(network, left));
    for (int m : left) {
      EXPECT_EQ(dead, first_net_dead_tick(network, m, 2)) << "machine " << m;
      EXPECT_EQ(1u, network.record(m).net_dead_marks[2]) << "machine " << m;
    }
    // Up to the cut, the lone machine holds what the others hold.
    for (int p = 0; p < 4; ++p)
      for (int32 tick = network.start_tick(); tick < std::min(dead, first_net_dead_tick(network, 2, 0)); ++tick)
        if (p != 2 && network.queue(2, p).peek(tick) != network.queue(0, p).peek(tick)) {
          ADD_FAILURE() << "player " << p << " tick " << tick;
          break;
        }
    stop_gracefully(network);
    expect_lock_kept(network);
  }
}

TEST(StarNetwork, EverySpokeGoesOnAloneWhenTheGathererFallsSilent)
{
  SimulatedStarNetwork network(5, 31, kLossy);
  network.start_all(0);
  ASSERT_TRUE(network.run_until([&] { return in_game(network, 60); }, 30000));
  network.silence(0);
  network.run_for(14000);
  for (int m = 1; m < 5; ++m) {
    SCOPED_TRACE("machine " + std::to_string(m));
    const star_flags_queue& own = network.queue(m, m);
    EXPECT_GT(own.getWriteTick(), network.start_tick() + 250);
    for (int p = 0; p < 5; ++p) {
      EXPECT_EQ(1u, network.record(m).net_dead_marks[p]) << "player " << p;
      if (p != m) {
        EXPECT_LT(first_net_dead_tick(network, m, p), network.start_tick() + 120) << "player " << p;
        EXPECT_GE(network.queue(m, p).getWriteTick(), own.getWriteTick() - 1) << "player " << p;
      }
    }
  }
  network.stop_all(false, 0);
  expect_lock_kept(network);
}

TEST(StarNetwork, TimingRequestsAreTakenOnceEach)
{
  // Machine 2's clock runs slow, machine 3's fast: the hub asks the first
  // for extra words and the second to skip ticks, again and again.
  const simulated_faults cases[] = {kClean, faults_of(10, 5, 2, 0), kLossy};
  for (const simulated_faults& faults : cases) {
    SCOPED_TRACE(describe(4, 41, faults));
    SimulatedStarNetwork network(4, 41, faults);
    network.set_task_period(2, 36);
    network.set_task_period(3, 31);
    network.start_all(0);
    network.run_for(60000);

    const star_machine_record& slow = network.record(2);
    const star_machine_record& fast = network.record(3);
    EXPECT_GT(slow.timing_requests, 2u);
    EXPECT_GT(slow.requested_extra_words, 10);
    EXPECT_GT(fast.timing_requests, 2u);
    EXPECT_GT(fast.requested_skipped_ticks, 10);
    EXPECT_GT(slow.extra_words, 10u);
    EXPECT_GT(fast.ticks_without_words, 10u);
    // Never a word more than the requests in force allowed, none in a tick
    // to be skipped.
    for (int m = 1; m < 4; ++m) {
      EXPECT_EQ(0u, network.record(m).words_beyond_requests) << "machine " << m;
      EXPECT_EQ(0u, network.record(m).words_in_skipped_ticks) << "machine " << m;
    }
    // Both keep the gatherer's pace.
    const int32 pace = int32(network.record(0).words_read);
    EXPECT_NEAR(pace, int32(slow.words_read), 40);
    EXPECT_NEAR(pace, int32(fast.words_read), 40);
    const std::vector<int> all = machines_but(4, {});
    expect_same_flags(network, all);
    EXPECT_GT(common_write_tick(network, all), network.start_tick() + 1400);
    stop_gracefully(network);
    expect_lock_kept(network);
  }
}

TEST(StarNetwork, LossyDataReachesEveryOtherMachine)
{
  SimulatedStarNetwork network(5, 51, kClean);
  network.start_all(0);
  network.run_for(5000);
  const uint8 chunk[] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int m = 0; m < 5; ++m) {
    network.distribute_lossy(m, 3, chunk, uint16(sizeof chunk), false);
    network.run_for(200);
  }
  network.distribute_lossy(1, 3, chunk, uint16(sizeof chunk), true);
  network.run_for(500);
  for (int m = 0; m < 5; ++m) {
    const uint32 expected = 5u;
    EXPECT_EQ(expected, network.record(m).lossy_chunks) << "machine " << m;
    EXPECT_EQ(expected * 36u, network.record(m).lossy_bytes) << "machine " << m;
  }
  stop_gracefully(network);
  expect_lock_kept(network);
}

TEST(StarNetwork, TheReplayedWorldsTellOneChangedWord)
{
  std::vector<std::vector<uint32>> flags(3);
  for (uint32 tick = 0; tick < 120; ++tick)
    for (uint32 p = 0; p < 3; ++p)
      flags[p].push_back(SimulatedStarNetwork::script_word(int(p), tick));
  flags[2][100] = NET_DEAD_ACTION_FLAG;
  const std::vector<uint64> once = replayed_world_hashes(flags);
  ASSERT_EQ(120u, once.size());
  EXPECT_EQ(once, replayed_world_hashes(flags));
  flags[1][60] = SimulatedStarNetwork::script_word(1, 61);
  const std::vector<uint64> changed = replayed_world_hashes(flags);
  EXPECT_EQ(std::vector<uint64>(once.begin(), once.begin() + 60), std::vector<uint64>(changed.begin(), changed.begin() + 60));
  EXPECT_NE(once[60], changed[60]);
  EXPECT_NE(once.back(), changed.back());
}
