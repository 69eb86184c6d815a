// A star game in one process over the simulated datagram network: machine 0
// is the gatherer, with the hub beside its spoke; every other machine runs a
// spoke alone.  Each machine is a StarHost of its own, with its own lock, its
// own tasks on the virtual clock (the hub's and the spoke's every 33 ms
// under the lock, and a main loop that reads the net time without it) and
// its own queue per player, big enough to keep every tick of a run, so that
// a test can read back every machine's flags per player and tick.  The
// local input is a script: machine m's n-th word is script_word(m, n).
// Nothing allocates once the network is built.
#ifndef CORVANE_TEST_SIMULATED_STAR_NETWORK_H
#define CORVANE_TEST_SIMULATED_STAR_NETWORK_H

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "network_star.h"
#include "simulated_datagram_network.h"

typedef ConcreteTickBasedCircularQueue<uint32> star_flags_queue;

const int STAR_MACHINES_AT_MOST = 8;

// What one machine's host saw.
struct star_machine_record {
  uint32 spoke_ticks = 0;
  uint32 hub_ticks = 0;
  uint32 words_read = 0;
  // Spoke ticks that read no word, and words read beyond one in a tick.
  uint32 ticks_without_words = 0;
  uint32 extra_words = 0;
  // Timing requests in the hub packets the spoke received, counted as the
  // spoke is to take them: once for each change of the value requested,
  // the new value replacing what was still outstanding.  Their sums; and,
  // against what the requests in force allowed, words read beyond them and
  // words read in ticks they said to skip.
  uint32 timing_requests = 0;
  int32 requested_extra_words = 0;
  int32 requested_skipped_ticks = 0;
  uint32 words_beyond_requests = 0;
  uint32 words_in_skipped_ticks = 0;
  // Calls made against the interface's rule on the lock: with the lock
  // where it must not be held, or without it where it must.
  uint32 lock_misuses = 0;
  uint32 failed_unlocks = 0;
  // The net time as the main loop last read it, and the ticks its world
  // has run (every player's flags present, below the net time).
  int32 net_time = 0;
  int32 world_ticks = 0;
  // mark_player_net_dead_in_topology: how often for each player, and the
  // write tick of the player's queue at the first.
  uint32 net_dead_marks[STAR_MACHINES_AT_MOST] = {};
  int32 net_dead_marked_at[STAR_MACHINES_AT_MOST] = {};
  // Lossy data handed over: chunks, and the sum of their bytes.
  uint32 lossy_chunks = 0;
  uint32 lossy_bytes = 0;
};

class SimulatedStarNetwork {
public:
  // machine_count players, player i on machine i at 10.0.0.(i+1), port
  // 4226; queue_ticks bounds the ticks each machine keeps per player.
  SimulatedStarNetwork(int machine_count, uint32 seed, const simulated_faults& faults = simulated_faults(),
                       int32 queue_ticks = 1 << 12);
  ~SimulatedStarNetwork();

  int machine_count() const { return int(machines.size()); }
  static IPaddress address_of(int i);
  static uint32 script_word(int machine, uint32 n) { return (uint32(machine + 1) << 24) | (n & 0xFFFFFFu); }
  StarHub& hub();
  StarSpoke& spoke(int i);
  const star_machine_record& record(int i) const;
  // The flags machine m holds for the player: every tick from the start
  // tick to its write tick.
  const star_flags_queue& queue(int m, int player) const;
  int32 start_tick() const { return first_tick; }

  // Before the start: the machine's tasks run every period_ms (a clock
  // that runs slow or fast).
  void set_task_period(int machine, uint32 period_ms);
  void set_faults(const simulated_faults& faults) { net.set_faults(faults); }
  // Sees every datagram sent, before the faults take it.
  void set_tap(std::function<void(const simulated_datagram&)> tap) { net.set_tap(std::move(tap)); }

  // The hub starts, then every machine's spoke but those left out, which
  // start_spoke may start later.
  void start_all(int32 start_tick = 0, const std::vector<int>& left_out = {});
  void start_spoke(int machine);
  // The machine's spoke stops (after a last packet); then it is silent.
  void stop_machine(int machine);
  // The machine sends and receives nothing; its tasks stop (the machine is
  // gone without a word), or with cut_off go on (its network is gone).
  void silence(int machine) { net.silence(machine); }
  void cut_off(int machine) { net.cut_off(machine); }
  // Every spoke still running stops, then the hub; graceful waits for every
  // tick before the post-game tick to be acknowledged.
  void stop_all(bool graceful, int32 smallest_post_game_tick);

  // Lossy data from the machine's spoke (main thread, without the lock).
  void distribute_lossy(int machine, int16 type, const uint8* data, uint16 length, bool deliver_locally);
  void inject(int to, const IPaddress& from, const uint8* data, size_t size);

  uint32 now() const { return net.now(); }
  void run_for(uint32 ms) { net.run_for(ms); }
  bool run_until(const std::function<bool()>& condition, uint32 limit_ms) { return net.run_until(condition, limit_ms); }

private:
  struct machine_host;
  std::vector<std::unique_ptr<machine_host>> machines;
  SimulatedDatagramNetwork net;
  int32 first_tick = 0;
  IPaddress player_addresses[STAR_MACHINES_AT_MOST] = {};
  uint32 brief_waits = 0;
  friend struct machine_host;
};

#endif
