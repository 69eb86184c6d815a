/*
 * Runs the hub and the spokes of a star game on one thread, with an array of datagrams in place of
 * a network. A step ticks the running tasks under each machine's lock flag; what they transmit is
 * judged and queued by send(), and deliver() then hands it to its machine, whose answers join the
 * same array. The action flags that come out of the spokes' queues are recorded by player, and
 * agreement() compares those records between machines. start() has to come before the first step,
 * because it sets the read ticks that drain_queues() checks against. stop() keeps stepping the lab
 * while the hub waits.
 */
#include "star_lab.h"

#include <SDL/SDL_endian.h>
#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
// Without the sanitizer's header the two macros only evaluate their arguments, so deliver() needs
// no conditional code.
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fuzz_support.h"

namespace fuzz {

namespace {

// drain_queues() empties the queues at the end of each step, so the slots need to hold only the
// ticks that gather between two drains.
const int32 QUEUE_SLOTS = 64;
// The most flags kept for one player on one machine. Draining goes on past it without recording,
// so agreement() compares at most the first 4096 ticks.
const size_t RECORDED_FLAGS = 4096;
// The array is allocated once at this size and never grows, so the reference that deliver() holds
// stays valid while answers are appended. When it is full, send() loses the datagram as a network
// might.
const size_t IN_FLIGHT = 512;
// Deliveries in one step: far more than eight machines send in one.
const int DELIVERIES_PER_STEP = 4096;
// A graceful stop waits for every silent player to become net-dead: the
// pregame limit of 600 hub ticks, and a margin.
const int STOP_WAITS = 4000;
// The same port that address_of() has as its default, so a stranger differs from a player by its
// host alone.
const uint16 GAME_PORT = 4226;

uint32 read_be32(const uint8* p) { return uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | p[3]; }
uint16 read_be16(const uint8* p) { return uint16(p[0] << 8 | p[1]); }

// The text stands in one static buffer and lasts until the next call, so a fault has to be used
// before another datagram is judged.
const char* said(const char* format, int value)
{
  static char text[96];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

bool same_address(const IPaddress& a, const IPaddress& b) { return a.host == b.host && a.port == b.port; }

// The lossy chunk whose length stands at at: the datagram's first, its
// header of header bytes and at most a chunk's data, all within the
// datagram.  Null when it holds, with at at the chunk and length its length.
const char* lossy_chunk_fault(const uint8* data, size_t size, int header, size_t& at, bool& lossy, uint16& length)
{
  if (lossy)
    return "two lossy chunks";
  if (at + 2 > size)
    return "a lossy chunk's length cut short";
  length = read_be16(data + at);
  at += 2;
  // The length counts the chunk's header with its data. With a header of 3 bytes, 3 (no data) to
  // 1283 pass; 2 and 1284 do not.
  if (length < header || length - header > int(kStarLossyBytes))
    return said("a lossy chunk of length %d", length);
  if (at + length > size)
    return "a lossy chunk cut short";
  lossy = true;
  return nullptr;
}

} // namespace

// Walks the message list with a cursor and keeps its order: at most one timing adjustment, which
// comes first, then at most one net-dead message for a player, then at most one lossy chunk. The
// end tag must follow, and after it either nothing or a flags section.
const char* star_hub_datagram_fault(const uint8* data, size_t size, int player_count)
{
  // 8 bytes of header and the 2 of an end tag are the least a packet can hold, so the magic can be
  // read without another check.
  if (size < 10)
    return "shorter than a hub packet";
  if (size > size_t(ddpMaxData))
    return "longer than a frame";
  if (read_be32(data) != kHubToSpokeGameDataPacketV1Magic)
    return "not a hub packet";
  size_t at = 8;
  bool timing = false, lossy = false;
  bool dead[STAR_LAB_PLAYERS] = {};
  for (;;) {
    if (at + 2 > size)
      return "the message list has no end";
    const uint16 tag = read_be16(data + at);
    at += 2;
    if (tag == kEndOfMessagesMessageType)
      break;
    if (tag == kTimingAdjustmentMessageType) {
      if (timing || lossy || std::count(dead, dead + STAR_LAB_PLAYERS, true) > 0)
        return "a timing adjustment out of its place";
      if (at + 1 > size)
        return "a timing adjustment cut short";
      const int8 value = int8(data[at]);
      if (value == 0 || value == -128)
        return said("a timing adjustment of %d", value);
      timing = true;
      at += 1;
    } else if (tag == kPlayerNetDeadMessageType) {
      if (lossy)
        return "a net-dead message after the lossy data";
      if (at + 5 > size)
        return "a net-dead message cut short";
      const int player = data[at];
      // This also keeps the index into dead within its array, provided that player_count is no
      // more than STAR_LAB_PLAYERS.
      if (player >= player_count)
        return said("a net-dead message for player %d", player);
      if (dead[player])
        return said("two net-dead messages for player %d", player);
      dead[player] = true;
      at += 5;
    } else if (tag == kHubToSpokeLossyByteStreamMessageType) {
      uint16 length = 0;
      if (const char* fault = lossy_chunk_fault(data, size, 3, at, lossy, length))
        return fault;
      // The sender is the last of the three header bytes. The read stays inside the datagram
      // because lossy_chunk_fault() has already refused lengths under 3 and chunks that run past
      // the end.
      if (data[at + 2] >= player_count)
        return said("a lossy chunk from player %d", data[at + 2]);
      at += length;
    } else {
      return said("an unknown tag %04x", tag);
    }
  }
  // What follows the end tag is a 4-byte tick and at least one 4-byte flag word, or nothing. So 0,
  // 8 and 12 bytes pass, while 4 and 10 do not.
  const size_t rest = size - at;
  if (rest != 0 && (rest < 8 || rest % 4 != 0))
    return said("a flags section of %d bytes", int(rest));
  return nullptr;
}

const char* star_spoke_datagram_fault(const uint8* data, size_t size, int player_index)
{
  if (size < 4)
    return "shorter than a magic";
  const uint32 magic = read_be32(data);
  if (magic == kSpokeToHubIdentification) {
    if (size != 6)
      return said("an identification of %d bytes", int(size));
    const int16 index = int16(read_be16(data + 4));
    return index == player_index ? nullptr : said("an identification of player %d", index);
  }
  if (magic != kSpokeToHubGameDataPacketV1Magic)
    return "neither a game packet nor an identification";
  if (size < 10)
    return "shorter than a game packet";
  // 8 of header, a chunk of 1280 bytes in 10 more, the end tag and 15 flags
  // with their tick.
  if (size > 1364)
    return said("a game packet of %d bytes", int(size));
  size_t at = 8;
  bool lossy = false;
  for (;;) {
    if (at + 2 > size)
      return "the message list has no end";
    const uint16 tag = read_be16(data + at);
    at += 2;
    if (tag == kEndOfMessagesMessageType)
      break;
    if (tag != kSpokeToHubLossyByteStreamMessageType)
      return said("an unknown tag %04x", tag);
    uint16 length = 0;
    if (const char* fault = lossy_chunk_fault(data, size, 6, at, lossy, length))
      return fault;
    at += length;
  }
  const size_t rest = size - at;
  // At most 15 flag words follow the tick: 64 bytes give (64 - 4) / 4 = 15 and pass, 68 give 16
  // and fail.
  if (rest != 0 && (rest < 8 || rest % 4 != 0 || (rest - 4) / 4 > 15))
    return said("a flags section of %d bytes", int(rest));
  return nullptr;
}

// Holds its own copy of the bytes, so a queued datagram does not depend on the sender's frame
// after send() returns.
struct StarLab::datagram {
  int to = 0;
  bool to_hub = false;
  IPaddress source = {0, 0};
  uint16 size = 0;
  uint8 data[ddpMaxData];
};

// The host that both the hub and the spoke of one machine call back into. It turns their requests
// into flags and lab calls, and fails when they break the rules of the lock.
struct StarLab::machine : public StarHost {
  StarLab& lab;
  int index;
  std::unique_ptr<StarHub> hub;
  StarSpoke spoke;
  std::vector<ConcreteTickBasedCircularQueue<uint32>> queues;
  std::vector<uint32> recorded[STAR_LAB_PLAYERS];
  // The read tick each queue should have, moved on only as the lab dequeues; another value means
  // that somebody else moved or reset the queue.
  int32 drained[STAR_LAB_PLAYERS] = {};
  // Once the spoke gave up on the hub (its own player marked net-dead), the
  // ticks from which its queues hold a game of its own.
  bool alone = false;
  int32 alone_from[STAR_LAB_PLAYERS] = {};
  bool hub_task = false, spoke_task = false;
  // Only a flag, since everything runs on one thread: it can show a wrong order of calls but never
  // blocks.
  bool locked = false;
  bool stopping = false;
  uint32 input_words = 0;

  machine(StarLab& l, int i, bool with_hub) : lab(l), index(i), spoke(*this)
  {
    if (with_hub)
      hub.reset(new StarHub(*this));
    // start() hands the spoke pointers to these queues, so the vector must not reallocate once it
    // is filled.
    queues.reserve(STAR_LAB_PLAYERS);
    for (int p = 0; p < STAR_LAB_PLAYERS; ++p) {
      queues.emplace_back(QUEUE_SLOTS);
      recorded[p].reserve(RECORDED_FLAGS);
    }
  }

  void transmit(const DDPFrame& frame, const IPaddress& address) override
  {
    if (!locked)
      fail("machine %d sent a datagram without the lock", index);
    // A machine with a hub has whatever it sends judged as the hub's, its own spoke's datagrams
    // included.
    lab.send(index, hub != nullptr, frame, address);
  }
  uint32 read_local_flags() override
  {
    ++input_words;
    // Each word tells whose it is and which read made it: machine 2's fifth read gives 0x03000005.
    // A flag queued for the wrong player or tick therefore shows in agreement().
    return uint32(index + 1) << 24 | (input_words & 0xFFFFFFu);
  }
  void start_task(star_task_kind task) override { (task == _star_hub_task ? hub_task : spoke_task) = true; }
  void stop_task(star_task_kind task) override { (task == _star_hub_task ? hub_task : spoke_task) = false; }
  void purge_finished_tasks() override
  {
    if (locked)
      fail("machine %d joins its tasks holding the lock", index);
  }
  bool lock() override
  {
    if (locked)
      fail("machine %d takes the lock twice", index);
    locked = true;
    return true;
  }
  void unlock() override
  {
    if (!locked)
      fail("machine %d gives back a lock it does not hold", index);
    locked = false;
  }
  void wait_briefly() override
  {
    if (locked)
      fail("machine %d waits holding the lock", index);
    if (!stopping)
      fail("machine %d waits outside a stop", index);
    // Runs a whole lab step inside the hub's stop. The step takes this machine's lock again to
    // tick it, which is why waiting with the lock held fails above.
    lab.wait_during_stop(index);
  }
  void mark_player_net_dead_in_topology(size_t player_index) override
  {
    if (!locked)
      fail("machine %d marks a player net-dead without the lock", index);
    if (player_index >= size_t(STAR_LAB_PLAYERS))
      fail("machine %d marks player %zu net-dead", index, player_index);
    // Only the first time counts, so alone_from keeps the ticks at which the shared game ended for
    // this machine.
    if (player_index == size_t(index) && !alone) {
      alone = true;
      for (int p = 0; p < STAR_LAB_PLAYERS; ++p)
        alone_from[p] = queues[size_t(p)].getWriteTick();
    }
  }
  void deliver_lossy_data_to_handler(const uint8* data, int16 length, int16, uint8 sender) override
  {
    if (length < 0 || size_t(length) > kStarLossyBytes)
      fail("machine %d delivers %d bytes of lossy data", index, length);
    // The sender is judged on untainted machines only, since an injected datagram may name a
    // player that does not exist.
    if (!lab.tainted[index] && sender >= STAR_LAB_PLAYERS)
      fail("machine %d delivers lossy data from player %d", index, sender);
    // Every byte read, so that a read outside the chunk shows.
    volatile uint32 sum = 0;
    for (int16 i = 0; i < length; ++i)
      sum = sum + data[i];
  }
};

StarLab::StarLab(const bool (&playing)[STAR_LAB_PLAYERS], bool without_hub, int32 start)
  : hub_runs(!without_hub), start_tick(start), in_flight(IN_FLIGHT)
{
  for (int i = 0; i < STAR_LAB_PLAYERS; ++i) {
    // Machine 0 exists only with a hub: without one it is passed over even when playing[0] is set.
    if (i == 0 && (without_hub || !playing[0]))
      continue;
    if (playing[i])
      machines[i].reset(new machine(*this, i, i == 0));
  }
  if (!without_hub && !machines[0])
    fail("a hub needs machine 0");
}

// Defined here because machine is incomplete in the header, and destroying a unique_ptr needs the
// whole type.
StarLab::~StarLab() = default;

IPaddress StarLab::address_of(int player, uint16 port)
{
  IPaddress address;
  address.host = SDL_SwapBE32(0x0A000001u + uint32(player));
  address.port = SDL_SwapBE16(port);
  return address;
}

IPaddress StarLab::stranger_address()
{
  IPaddress address;
  address.host = SDL_SwapBE32(0x0A000063u);
  address.port = SDL_SwapBE16(GAME_PORT);
  return address;
}

// The machine must exist, as plays() tells; hub() likewise needs a lab with a hub.
StarSpoke& StarLab::spoke(int i) { return machines[i]->spoke; }
StarHub& StarLab::hub() { return *machines[0]->hub; }

void StarLab::start()
{
  IPaddress addresses[STAR_LAB_PLAYERS];
  const IPaddress* pointers[STAR_LAB_PLAYERS];
  bool connected[STAR_LAB_PLAYERS];
  for (int i = 0; i < STAR_LAB_PLAYERS; ++i) {
    addresses[i] = address_of(i);
    pointers[i] = &addresses[i];
    connected[i] = true;
  }
  // The joiners first, the gatherer's machine last, hub before spoke.
  for (int i = STAR_LAB_PLAYERS - 1; i >= 0; --i) {
    machine* m = machines[i].get();
    if (!m)
      continue;
    if (m->hub)
      m->hub->hub_start(start_tick, STAR_LAB_PLAYERS, pointers, 0, &m->spoke);
    WritableTickBasedActionQueue* queues[STAR_LAB_PLAYERS];
    for (int p = 0; p < STAR_LAB_PLAYERS; ++p)
      queues[p] = &m->queues[size_t(p)];
    m->spoke.spoke_start(address_of(0), start_tick, STAR_LAB_PLAYERS, queues, connected, size_t(i),
                         m->hub ? m->hub.get() : nullptr);
    for (int p = 0; p < STAR_LAB_PLAYERS; ++p) {
      if (m->queues[size_t(p)].size() != 0)
        fail("machine %d starts with flags of player %d queued", i, p);
      m->drained[p] = m->queues[size_t(p)].getReadTick();
    }
  }
}

void StarLab::send(int from, bool from_hub, const DDPFrame& frame, const IPaddress& address)
{
  if (frame.data_size > ddpMaxData)
    fail("machine %d sends a frame of %u bytes", from, frame.data_size);
  const char* fault = from_hub ? star_hub_datagram_fault(frame.data, frame.data_size, STAR_LAB_PLAYERS)
                               : star_spoke_datagram_fault(frame.data, frame.data_size, from);
  if (fault)
    fail("machine %d (%s) sent a datagram of %u bytes: %s", from, from_hub ? "hub" : "spoke", frame.data_size,
         fault);
  int to = -1;
  if (from_hub) {
    // The search begins at player 1, so a hub's datagram to player 0's own host fails as one to no
    // player.
    for (int p = 1; p < STAR_LAB_PLAYERS && to < 0; ++p)
      if (address.host == address_of(p).host)
        to = p;
    if (to < 0)
      fail("the hub sent a datagram to a host of no player");
    if (address.port != address_of(to).port)
      to = -1; // a puppet's other port
  } else {
    if (!same_address(address, address_of(0)))
      fail("machine %d's spoke sent a datagram elsewhere than to the hub", from);
    to = 0;
  }
  // The checks above have run by now, so a datagram that is about to be lost is still judged.
  if (to < 0 || !machines[to] || (!from_hub && !hub_runs) || dropping || in_flight_count == IN_FLIGHT)
    return;
  datagram& d = in_flight[in_flight_count++];
  d.to = to;
  d.to_hub = !from_hub;
  d.source = address_of(from);
  d.size = frame.data_size;
  std::memcpy(d.data, frame.data, frame.data_size);
}

void StarLab::deliver(datagram& d)
{
  // Where the bytes end the record's buffer ends too, for the sanitizer.
  static DDPPacketBuffer* packet = new DDPPacketBuffer;
  machine& m = *machines[d.to];
  packet->protocol_type = kPROTOCOL_TYPE;
  packet->source_address = d.source;
  packet->datagram_size = int16(d.size);
  std::memcpy(packet->data, d.data, d.size);
  // The bytes past the datagram are left from earlier ones, so a read there would go unnoticed
  // without the poison. It is lifted afterwards because the next datagram may be longer and is
  // copied over them.
  ASAN_POISON_MEMORY_REGION(packet->data + d.size, ddpMaxData - d.size);
  m.lock();
  if (d.to_hub)
    m.hub->hub_received_packet(*packet);
  else
    m.spoke.spoke_received_packet(*packet);
  m.unlock();
  ASAN_UNPOISON_MEMORY_REGION(packet->data + d.size, ddpMaxData - d.size);
}

void StarLab::inject(int to, bool to_hub, const IPaddress& source, const uint8* data, size_t size)
{
  if (!machines[to] || (to_hub && !machines[to]->hub))
    return;
  static datagram d;
  d.to = to;
  d.to_hub = to_hub;
  d.source = source;
  // Longer input is cut to a frame. The datagram skips the queue and is handled at once; answers
  // to it wait in in_flight for the next step.
  d.size = uint16(std::min(size, size_t(ddpMaxData)));
  std::memcpy(d.data, data, d.size);
  deliver(d);
}

void StarLab::run_tasks()
{
  if (machines[0] && machines[0]->hub_task) {
    machine& m = *machines[0];
    m.lock();
    m.hub->hub_tick();
    m.unlock();
  }
  for (auto& m : machines) {
    if (!m || !m->spoke_task)
      continue;
    m->lock();
    m->spoke.spoke_tick();
    m->unlock();
  }
}

void StarLab::drain_queues()
{
  for (int i = 0; i < STAR_LAB_PLAYERS; ++i) {
    machine* m = machines[i].get();
    if (!m)
      continue;
    for (int p = 0; p < STAR_LAB_PLAYERS; ++p) {
      ConcreteTickBasedCircularQueue<uint32>& queue = m->queues[size_t(p)];
      if (queue.getReadTick() != m->drained[p])
        fail("machine %d's queue of player %d was reset to %d", i, p, queue.getReadTick());
      while (queue.size() > 0) {
        // Past the limit the flags are still dequeued, since a queue left full would hold up the
        // spoke.
        if (m->recorded[p].size() < RECORDED_FLAGS)
          m->recorded[p].push_back(queue.peek(queue.getReadTick()));
        queue.dequeue();
        ++m->drained[p];
      }
    }
  }
}

void StarLab::step(bool drop)
{
  dropping = drop;
  run_tasks();
  // Only what the tasks send is dropped. Answers to an earlier injected datagram, and those sent
  // during the deliveries below, still arrive.
  dropping = false;
  // What the deliveries send goes on in the same step.
  size_t next = 0;
  int delivered = 0;
  // The count is read anew each time round because a delivery may append. Slots are not used twice
  // within a step, so one step hands on at most 512 datagrams.
  while (next < in_flight_count && delivered < DELIVERIES_PER_STEP) {
    deliver(in_flight[next++]);
    ++delivered;
  }
  in_flight_count = 0;
  drain_queues();
}

void StarLab::wait_during_stop(int)
{
  // The counter is never set back, so the limit holds for all waits of one lab together.
  if (++stop_waits > STOP_WAITS)
    fail("the hub's graceful stop waited %d times", stop_waits);
  step();
}

void StarLab::stop_spoke(int i)
{
  machine* m = machines[i].get();
  m->spoke.spoke_stop(true);
  if (m->spoke_task)
    fail("machine %d's spoke task runs on after its stop", i);
  // The last packet of a stop goes out.
  size_t next = 0;
  while (next < in_flight_count)
    deliver(in_flight[next++]);
  in_flight_count = 0;
  drain_queues();
}

void StarLab::stop()
{
  // The gatherer's machine first, as its world ends: the others' spokes
  // still run while the hub waits for their acknowledgements.
  if (machines[0])
    stop_spoke(0);
  if (hub_runs) {
    machine& m = *machines[0];
    m.stopping = true;
    m.hub->hub_stop(true, m.queues[0].getWriteTick());
    m.stopping = false;
    if (m.hub_task)
      fail("the hub task runs on after its stop");
    if (m.hub->hub_is_active())
      fail("the hub is active after its stop");
  }
  for (int i = 1; i < STAR_LAB_PLAYERS; ++i)
    if (machines[i])
      stop_spoke(i);
}

void StarLab::agreement() const
{
  for (int a = 0; a < STAR_LAB_PLAYERS; ++a) {
    if (!machines[a] || tainted[a])
      continue;
    for (int b = a + 1; b < STAR_LAB_PLAYERS; ++b) {
      if (!machines[b] || tainted[b])
        continue;
      for (int p = 0; p < STAR_LAB_PLAYERS; ++p) {
        const std::vector<uint32>& x = machines[a]->recorded[p];
        const std::vector<uint32>& y = machines[b]->recorded[p];
        // Records are compared over their common length, cut where either machine went on alone.
        // With a start tick of 100 and records of 30 and 25 flags the end is 125, or 110 if one
        // was alone from tick 110.
        int32 end = start_tick + int32(std::min(x.size(), y.size()));
        if (machines[a]->alone)
          end = std::min(end, machines[a]->alone_from[p]);
        if (machines[b]->alone)
          end = std::min(end, machines[b]->alone_from[p]);
        for (int32 tick = start_tick; tick < end; ++tick) {
          const uint32 u = x[size_t(tick - start_tick)], v = y[size_t(tick - start_tick)];
          // A player the others found silent plays on by itself until it
          // finds them silent too.
          if ((p == a || p == b) && (u == NET_DEAD_ACTION_FLAG || v == NET_DEAD_ACTION_FLAG))
            break;
          if (u != v)
            fail("machines %d and %d differ on player %d's flags for tick %d: %08x and %08x", a, b, p, tick, u, v);
        }
      }
    }
  }
}

void use_star_limits(bool short_limits)
{
  static const HubPreferences SHORT_HUB_LIMITS = {40, 12, 4, 8, 1, 5, 1, 4};
  static const SpokePreferences SHORT_SPOKE_LIMITS = {60, 20, 4, 6, 2, true};
  // The preferences are globals, so a choice holds for every lab in the process until the next
  // call.
  sHubPreferences = short_limits ? SHORT_HUB_LIMITS : kDefaultHubPreferences;
  sSpokePreferences = short_limits ? SHORT_SPOKE_LIMITS : kDefaultSpokePreferences;
}

void play_star_records(StarLab& lab, const uint8* data, size_t size, size_t at,
                       const std::function<void(uint8 selector, const uint8* bytes, size_t length)>& inject)
{
  static const int STEPS_AFTER[4] = {0, 1, 5, 45};
  while (at + 3 <= size) {
    const uint8 selector = data[at];
    size_t length = size_t(data[at + 1]) << 8 | data[at + 2];
    at += 3;
    length = std::min(length, size - at);
    inject(selector, data + at, length);
    at += length;
    // Selector 0x60 has 2 in bits 4-5, which gives 5 steps, and bit 6 set, so what the tasks send
    // in them is lost.
    for (int s = 0; s < STEPS_AFTER[(selector >> 4) & 3]; ++s)
      lab.step((selector & 0x40) != 0);
  }
}

} // namespace fuzz
