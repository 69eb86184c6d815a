// A star game of up to eight machines in one process, for the star's fuzz
// targets: machine 0 runs the hub and its own spoke, every other machine that
// plays runs a spoke; a player that no machine plays is a puppet, whose
// datagrams only the fuzzer sends.  Everything runs on the calling thread:
// a step of the lab runs every task that runs once and hands every datagram
// on its way to its machine.  Datagrams from outside are injected with any
// source address.
//
// What the lab checks as it runs (a failed check aborts through fuzz::fail):
// every datagram sent has the layout of its kind and goes only to a player's
// host (a spoke only to the hub); lossy data handed to a handler is at most
// 1280 bytes; only players of the game are marked net-dead; the lock is
// never taken twice and never held while a stop waits; a graceful stop of
// the hub ends.  agreement() checks that the machines that no hostile
// datagram reached, nor any datagram from their players' hosts, queued the
// same flags for every player, up to where one of them went on alone (it
// gave up on the hub, or the others found its player silent).
#ifndef CORVANE_FUZZ_STAR_LAB_H
#define CORVANE_FUZZ_STAR_LAB_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "network_star.h"

namespace fuzz {

const int STAR_LAB_PLAYERS = 8;

// The layout of a datagram of each kind; null when it holds, else what
// breaks it.  Ticks and flags are not judged.
const char* star_hub_datagram_fault(const uint8* data, size_t size, int player_count);
const char* star_spoke_datagram_fault(const uint8* data, size_t size, int player_index);

class StarLab {
public:
  // plays[i]: machine i runs (player i's spoke; machine 0 the hub too,
  // unless without_hub).  Every player of the topology is connected.
  StarLab(const bool (&plays)[STAR_LAB_PLAYERS], bool without_hub, int32 start_tick);
  ~StarLab();
  StarLab(const StarLab&) = delete;
  StarLab& operator=(const StarLab&) = delete;

  static IPaddress address_of(int player, uint16 port = 4226);
  static IPaddress stranger_address();

  void start();
  // Runs the tasks once on every machine and then hands on the datagrams;
  // with drop, the datagrams sent in this step are lost.
  void step(bool drop = false);
  // A datagram from the source, to machine's hub (to_hub) or spoke, now.
  void inject(int machine, bool to_hub, const IPaddress& source, const uint8* data, size_t size);
  // The machine's player's flags no longer count in agreement(): a datagram
  // from its host reached the hub, or one from outside reached its spoke.
  void taint(int machine) { tainted[machine] = true; }
  // Machine 0's spoke stops, then the hub, gracefully, while the other
  // spokes run on; then the other spokes stop.
  void stop();
  // Fails unless the untainted machines agree on every player's flags.
  void agreement() const;

  bool plays(int machine) const { return machines[machine] != nullptr; }
  StarSpoke& spoke(int machine);
  StarHub& hub();

private:
  struct machine;
  struct datagram;
  void send(int from, bool from_hub, const DDPFrame& frame, const IPaddress& address);
  void deliver(datagram& d);
  void run_tasks();
  void drain_queues();
  void wait_during_stop(int machine);
  void stop_spoke(int machine);

  std::unique_ptr<machine> machines[STAR_LAB_PLAYERS];
  bool tainted[STAR_LAB_PLAYERS] = {};
  bool hub_runs;
  int32 start_tick;
  std::vector<datagram> in_flight;
  size_t in_flight_count = 0;
  bool dropping = false;
  int stop_waits = 0;
  friend struct machine;
};

// Short limits (net death within a second or two, small timing windows) or
// the defaults, for the hub and the spokes alike.
void use_star_limits(bool short_limits);

// The input's records from at on, each a selector byte, a big-endian 16-bit
// length and that many bytes (cut at the input's end), each given to inject;
// after each the lab steps 0, 1, 5 or 45 times (selector bits 4-5), losing
// the datagrams sent in them when bit 6 is set.
void play_star_records(StarLab& lab, const uint8* data, size_t size, size_t at,
                       const std::function<void(uint8 selector, const uint8* bytes, size_t length)>& inject);

} // namespace fuzz

#endif
