#include "simulated_star_network.h"

#include <SDL/SDL_endian.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "csalerts.h"

namespace {

// The main loop's task, beside the hub's and the spoke's.
const int MAIN_LOOP_TASK = 2;
const int TASK_KINDS = 3;
const uint32 MAIN_LOOP_PERIOD_MS = 10;
const uint32 BRIEF_WAIT_MS = 10;
// Two minutes of the virtual clock in one stop.
const uint32 MOST_BRIEF_WAITS = 12000;

uint32 read_be32(const uint8* p) { return (uint32(p[0]) << 24) | (uint32(p[1]) << 16) | (uint32(p[2]) << 8) | p[3]; }

} // namespace

struct SimulatedStarNetwork::machine_host : public StarHost, public SimulatedDatagramNetwork::Endpoint {
  SimulatedStarNetwork& network;
  const int index;
  const int players;
  std::unique_ptr<StarHub> hub;
  StarSpoke spoke;
  std::vector<std::unique_ptr<star_flags_queue>> queues;
  WritableTickBasedActionQueue* queue_pointers[STAR_MACHINES_AT_MOST] = {};
  bool connected[STAR_MACHINES_AT_MOST] = {};
  star_machine_record seen;
  uint32 task_period = kStarTaskPeriodMs;
  int lock_depth = 0;
  bool spoke_running = false;
  bool hub_running = false;
  uint32 words_this_tick = 0;
  // As the spoke is to keep them: the value last requested, and the ticks
  // still to skip (positive) or the words still owed (negative).
  int32 requested_adjustment = 0;
  int32 outstanding_adjustment = 0;

  machine_host(SimulatedStarNetwork& n, int i, int player_count, int32 queue_ticks)
      : network(n), index(i), players(player_count), spoke(*this)
  {
    if (i == 0)
      hub.reset(new StarHub(*this));
    for (int p = 0; p < player_count; ++p) {
      queues.emplace_back(new star_flags_queue(queue_ticks + 1));
      queue_pointers[p] = queues.back().get();
      connected[p] = true;
    }
  }

  void needs_lock(bool held)
  {
    if ((lock_depth > 0) != held)
      ++seen.lock_misuses;
  }

  void transmit(const DDPFrame& frame, const IPaddress& address) override
  {
    needs_lock(true);
    network.net.send(index, frame.data, frame.data_size, address);
  }
  uint32 read_local_flags() override
  {
    needs_lock(true);
    ++words_this_tick;
    return script_word(index, seen.words_read++);
  }
  void start_task(star_task_kind task) override { network.net.start_task(index, task, task_period); }
  void stop_task(star_task_kind task) override { network.net.stop_task(index, task); }
  void purge_finished_tasks() override { needs_lock(false); }
  bool lock() override
  {
    ++lock_depth;
    return true;
  }
  void unlock() override
  {
    if (lock_depth == 0)
      ++seen.failed_unlocks;
    else
      --lock_depth;
  }
  void wait_briefly() override
  {
    // Waiting with the lock held would stop every task of this machine.
    needs_lock(false);
    if (lock_depth > 0)
      return;
    // A wait that never ends would hang the test; it fails it instead.
    if (++network.brief_waits > MOST_BRIEF_WAITS) {
      std::fprintf(stderr, "machine %d waited %u ms of the virtual clock and is still waiting\n", index,
                   unsigned(MOST_BRIEF_WAITS * BRIEF_WAIT_MS));
      std::abort();
    }
    network.net.run_for(BRIEF_WAIT_MS);
  }
  void mark_player_net_dead_in_topology(size_t player_index) override
  {
    needs_lock(true);
    if (player_index >= size_t(players))
      return;
    if (seen.net_dead_marks[player_index]++ == 0)
      seen.net_dead_marked_at[player_index] = queues[player_index]->getWriteTick();
  }
  void deliver_lossy_data_to_handler(const uint8* data, int16 length, int16, uint8) override
  {
    needs_lock(true);
    ++seen.lossy_chunks;
    for (int16 i = 0; i < length; ++i)
      seen.lossy_bytes += data[i];
  }

  // A hub packet's timing request as the spoke takes it: applied when the
  // value differs from the one it remembers, and then in force in place of
  // what was outstanding; a packet without one makes it forget the value.
  void note_timing_request(const DDPPacketBuffer& packet)
  {
    if (packet.datagram_size < 10 || read_be32(packet.data) != kHubToSpokeGameDataPacketV1Magic)
      return;
    const uint16 tag = uint16((packet.data[8] << 8) | packet.data[9]);
    if (tag != kTimingAdjustmentMessageType || packet.datagram_size < 11) {
      requested_adjustment = 0;
      return;
    }
    const int32 value = int8(packet.data[10]);
    if (value == requested_adjustment)
      return;
    ++seen.timing_requests;
    if (value < 0)
      seen.requested_extra_words += -value;
    else
      seen.requested_skipped_ticks += value;
    requested_adjustment = value;
    outstanding_adjustment = value;
  }

  // A spoke tick read that many words: at most one and the words owed, or
  // none while ticks are to be skipped.  A tick with no room reads none and
  // leaves the debt as it was.
  void note_words_of_tick(uint32 words)
  {
    if (outstanding_adjustment >= 1) {
      seen.words_in_skipped_ticks += words;
      --outstanding_adjustment;
      return;
    }
    const int32 wanted = 1 - outstanding_adjustment;
    if (int32(words) > wanted)
      seen.words_beyond_requests += words - uint32(wanted);
    if (words > 0)
      outstanding_adjustment = -std::max(0, wanted - int32(words));
  }

  void receive(const DDPPacketBuffer& packet) override
  {
    lock();
    if (hub)
      hub->hub_received_packet(packet);
    else {
      if (spoke_running)
        note_timing_request(packet);
      spoke.spoke_received_packet(packet);
    }
    unlock();
  }

  bool run_task(int task) override
  {
    if (task == _star_hub_task && hub) {
      lock();
      ++seen.hub_ticks;
      const bool going_on = hub->hub_tick();
      unlock();
      return going_on;
    }
    if (task == _star_spoke_task) {
      words_this_tick = 0;
      lock();
      ++seen.spoke_ticks;
      const bool going_on = spoke.spoke_tick();
      unlock();
      if (words_this_tick == 0)
        ++seen.ticks_without_words;
      else
        seen.extra_words += words_this_tick - 1;
      if (!hub)
        note_words_of_tick(words_this_tick);
      return going_on;
    }
    if (task == MAIN_LOOP_TASK && spoke_running) {
      // The world runs a tick once every player's flags for it are here and
      // the net time has passed it.
      seen.net_time = spoke.spoke_net_time();
      for (;;) {
        const int32 tick = network.first_tick + seen.world_ticks;
        if (tick >= seen.net_time)
          break;
        bool present = true;
        for (int p = 0; p < players; ++p)
          present = present && queues[size_t(p)]->getWriteTick() > tick;
        if (!present)
          break;
        ++seen.world_ticks;
      }
      return true;
    }
    return false;
  }
};

SimulatedStarNetwork::SimulatedStarNetwork(int machine_count, uint32 seed, const simulated_faults& faults,
                                           int32 queue_ticks)
    : net(seed, faults, TASK_KINDS)
{
  vassert(machine_count >= 1 && machine_count <= STAR_MACHINES_AT_MOST && queue_ticks >= 1);
  for (int i = 0; i < machine_count; ++i) {
    machines.emplace_back(new machine_host(*this, i, machine_count, queue_ticks));
    net.add_endpoint(*machines.back(), address_of(i));
  }
}

SimulatedStarNetwork::~SimulatedStarNetwork()
{
  // Stops what still runs, so that nothing is left waiting on a host.
  for (auto& host : machines)
    if (host->spoke_running) {
      host->spoke_running = false;
      host->spoke.spoke_stop(false);
    }
  if (machines[0]->hub_running) {
    machines[0]->hub_running = false;
    machines[0]->hub->hub_stop(false, 0);
  }
}

IPaddress SimulatedStarNetwork::address_of(int i)
{
  IPaddress address;
  address.host = SDL_SwapBE32(0x0A000001u + uint32(i));
  address.port = SDL_SwapBE16(4226);
  return address;
}

StarHub& SimulatedStarNetwork::hub() { return *machines[0]->hub; }

StarSpoke& SimulatedStarNetwork::spoke(int i) { return machines[size_t(i)]->spoke; }

const star_machine_record& SimulatedStarNetwork::record(int i) const { return machines[size_t(i)]->seen; }

const star_flags_queue& SimulatedStarNetwork::queue(int m, int player) const
{
  return *machines[size_t(m)]->queues[size_t(player)];
}

void SimulatedStarNetwork::set_task_period(int machine, uint32 period_ms)
{
  vassert(period_ms > 0);
  machines[size_t(machine)]->task_period = period_ms;
}

void SimulatedStarNetwork::start_all(int32 start_tick, const std::vector<int>& left_out)
{
  first_tick = start_tick;
  const IPaddress* pointers[STAR_MACHINES_AT_MOST] = {};
  for (int i = 0; i < machine_count(); ++i) {
    player_addresses[i] = address_of(i);
    pointers[i] = &player_addresses[i];
  }
  machine_host& gatherer = *machines[0];
  gatherer.hub->hub_start(start_tick, size_t(machine_count()), pointers, 0, &gatherer.spoke);
  gatherer.hub_running = true;
  for (int i = 0; i < machine_count(); ++i)
    if (std::find(left_out.begin(), left_out.end(), i) == left_out.end())
      start_spoke(i);
}

void SimulatedStarNetwork::start_spoke(int machine)
{
  machine_host& host = *machines[size_t(machine)];
  host.spoke.spoke_start(address_of(0), first_tick, size_t(machine_count()), host.queue_pointers, host.connected,
                         size_t(machine), machine == 0 ? machines[0]->hub.get() : nullptr);
  host.spoke_running = true;
  net.start_task(machine, MAIN_LOOP_TASK, MAIN_LOOP_PERIOD_MS);
}

void SimulatedStarNetwork::stop_machine(int machine)
{
  machine_host& host = *machines[size_t(machine)];
  if (host.spoke_running) {
    host.spoke_running = false;
    host.spoke.spoke_stop(false);
  }
  if (host.hub_running) {
    host.hub_running = false;
    host.hub->hub_stop(false, 0);
  }
  net.stop_task(machine, MAIN_LOOP_TASK);
  net.silence(machine);
}

void SimulatedStarNetwork::stop_all(bool graceful, int32 smallest_post_game_tick)
{
  // The gatherer first, as its game ends; the others go on answering the
  // hub meanwhile, as they would until their own games end.
  machine_host& gatherer = *machines[0];
  if (gatherer.spoke_running) {
    gatherer.spoke_running = false;
    gatherer.spoke.spoke_stop(graceful);
  }
  if (gatherer.hub_running) {
    gatherer.hub_running = false;
    brief_waits = 0;
    gatherer.hub->hub_stop(graceful, smallest_post_game_tick);
  }
  net.stop_task(0, MAIN_LOOP_TASK);
  for (int i = 1; i < machine_count(); ++i) {
    machine_host& host = *machines[size_t(i)];
    if (host.spoke_running) {
      host.spoke_running = false;
      host.spoke.spoke_stop(graceful);
    }
    net.stop_task(i, MAIN_LOOP_TASK);
  }
}

void SimulatedStarNetwork::distribute_lossy(int machine, int16 type, const uint8* data, uint16 length,
                                            bool deliver_locally)
{
  machines[size_t(machine)]->spoke.spoke_distribute_lossy(type, data, length, deliver_locally);
}

void SimulatedStarNetwork::inject(int to, const IPaddress& from, const uint8* data, size_t size)
{
  net.inject(to, from, data, size);
}
