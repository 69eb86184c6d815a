// Several ring machines in one process over the simulated datagram network:
// datagrams take a delay, and are lost, duplicated and reordered by a seeded
// generator; the timer tasks run on its virtual clock.  Every run with the
// same seed is the same run.  Nothing allocates once the network is built,
// so that a game's rounds can be counted for allocations.
#ifndef CORVANE_TEST_SIMULATED_RING_NETWORK_H
#define CORVANE_TEST_SIMULATED_RING_NETWORK_H

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "RingGameProtocol.h"
#include "simulated_datagram_network.h"

typedef simulated_faults ring_network_faults;

class SimulatedRingNetwork {
public:
  // Machine i is player i of a topology of machine_count players at
  // 10.0.0.(i+1), port 4226; each machine has its own copy of the topology.
  // flags_capacity bounds the flags kept per machine and player.
  SimulatedRingNetwork(int machine_count, uint32 seed, const ring_network_faults& faults = ring_network_faults(),
                       size_t flags_capacity = 1 << 15);
  ~SimulatedRingNetwork();

  int machine_count() const { return int(machines.size()); }
  RingMachine& machine(int i);
  TopologyRecord& topology(int i);
  int16 state(int i) const;
  static IPaddress address_of(int i);
  void set_faults(const ring_network_faults& faults) { net.set_faults(faults); }
  void set_preferences(const ring_preferences& preferences);

  uint32 now() const { return net.now(); }
  // Runs the datagrams and the tasks due up to that much later.
  void run_for(uint32 ms);
  // Runs until the condition holds (tested after every event), at most
  // limit_ms; whether it held.
  bool run_until(const std::function<bool()>& condition, uint32 limit_ms);

  // Every machine starts the level, the server (machine 0) last, through its
  // own wait; true when every machine not silenced is active.
  bool start_all(int32 starting_tick = 0);
  // Every machine stops, the server first; true when every stop wound down.
  bool stop_all();

  // A silenced machine sends nothing, receives nothing and runs no tasks.
  void silence(int i);
  // Hands a datagram to a machine now, from the address.
  void inject(int to, const IPaddress& from, const uint8* data, size_t size);
  // Sees every datagram sent, before the faults take it; null for none.
  void set_tap(std::function<void(const simulated_datagram&)> tap) { net.set_tap(std::move(tap)); }

  // The flags each machine queued for each player, in order.
  const std::vector<uint32>& flags(int machine_index, int player) const;
  // The local input words each machine read.
  uint32 input_words_read(int machine_index) const;
  size_t start_failures(int machine_index) const;
  // The log lines of a machine's packet handler and tasks, the last 64.
  std::vector<std::string> log_lines(int machine_index) const;
  // Rounds of the game: ring packets of phase 2 that a server sent anew.
  uint32 rounds() const { return round_count; }
  // The machine whose packet handler runs now, -1 outside one: for the
  // handlers of distribution types.
  static int delivering_machine();

  // The distribution types every machine knows.
  void register_distribution(int16 type, NetDistributionProc handler);

private:
  struct machine_host;

  void send(int from, const DDPFrame& frame, const IPaddress& address);

  SimulatedDatagramNetwork net;
  std::vector<std::unique_ptr<machine_host>> machines;
  uint32 round_count = 0;
  int32 last_round_sequence = 0;
  NetDistributionInfo distributions[4];
  int16 distribution_types[4];
  int distribution_count = 0;
  friend struct machine_host;
};

#endif
