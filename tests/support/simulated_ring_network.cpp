#include "simulated_ring_network.h"

#include <SDL/SDL_endian.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "csalerts.h"

namespace {

int current_delivery = -1;

struct delivering_scope {
  int before;
  explicit delivering_scope(int machine) : before(current_delivery) { current_delivery = machine; }
  ~delivering_scope() { current_delivery = before; }
};

const int LOG_LINES_KEPT = 64;
const size_t IN_FLIGHT_CAPACITY = 1024;

} // namespace

struct SimulatedRingNetwork::machine_host : public RingHost {
  SimulatedRingNetwork& network;
  int index;
  RingMachine machine;
  TopologyRecord topology;
  std::atomic<int16> net_state{netDown};
  bool silenced = false;
  bool task_scheduled[NUMBER_OF_RING_TASKS] = {};
  uint32 task_due[NUMBER_OF_RING_TASKS] = {};
  uint32 input_words = 0;
  size_t start_failures = 0;
  std::vector<std::vector<uint32>> queued;
  char log[LOG_LINES_KEPT][160];
  int log_count = 0;

  machine_host(SimulatedRingNetwork& n, int i) : network(n), index(i), machine(*this)
  {
    std::memset(&topology, 0, sizeof topology);
    std::memset(log, 0, sizeof log);
  }

  void transmit(const DDPFrame& frame, const IPaddress& address) override
  {
    if (!silenced)
      network.send(index, frame, address);
  }
  uint32 read_local_flags() override
  {
    ++input_words;
    return (uint32(index + 1) << 20) | (input_words & 0xFFFFFu);
  }
  void queue_flags(int16 player, const uint32* flags, int16 count) override
  {
    std::vector<uint32>& kept = queued[size_t(player)];
    for (int16 i = 0; i < count && kept.size() < kept.capacity(); ++i)
      kept.push_back(flags[i]);
  }
  void start_task(ring_task_kind task) override
  {
    static const uint32 periods[NUMBER_OF_RING_TASKS] = {RING_RESEND_PERIOD_MS, RING_SERVER_PERIOD_MS,
                                                         RING_INPUT_PERIOD_MS};
    task_scheduled[task] = true;
    task_due[task] = network.clock + periods[task];
  }
  void stop_task(ring_task_kind task) override { task_scheduled[task] = false; }
  uint32 now_ms() override { return network.clock; }
  void yield() override { network.run_for(2); }
  void lock() override {}
  void unlock() override {}
  const NetDistributionInfo* find_distribution(int16 type) override
  {
    for (int i = 0; i < network.distribution_count; ++i)
      if (network.distribution_types[i] == type)
        return &network.distributions[i];
    return nullptr;
  }
  void report_start_failure() override { ++start_failures; }
  void log_line(int, const char* format, ...) override
  {
    va_list args;
    va_start(args, format);
    vsnprintf(log[log_count % LOG_LINES_KEPT], sizeof log[0], format, args);
    va_end(args);
    ++log_count;
  }
};

SimulatedRingNetwork::SimulatedRingNetwork(int machine_count, uint32 seed, const ring_network_faults& faults,
                                           size_t flags_capacity)
    : in_flight(IN_FLIGHT_CAPACITY), link(faults), random_state(seed)
{
  used_slots.reserve(IN_FLIGHT_CAPACITY);
  free_slots.reserve(IN_FLIGHT_CAPACITY);
  for (size_t i = IN_FLIGHT_CAPACITY; i > 0; --i)
    free_slots.push_back(int(i - 1));
  vassert(machine_count >= 1 && machine_count <= MAXIMUM_NUMBER_OF_NETWORK_PLAYERS);
  TopologyRecord players;
  std::memset(&players, 0, sizeof players);
  players.player_count = int16(machine_count);
  players.next_identifier = int16(machine_count);
  for (int i = 0; i < machine_count; ++i) {
    TopologyPlayerRecord& player = players.players[i];
    player.udp_address = player.tcp_address = address_of(i);
    player.identifier = int16(i);
    player.stream_id = int16(i);
  }
  for (int i = 0; i < machine_count; ++i) {
    machines.emplace_back(new machine_host(*this, i));
    machine_host& host = *machines.back();
    host.topology = players;
    host.queued.resize(size_t(machine_count));
    for (std::vector<uint32>& kept : host.queued)
      kept.reserve(flags_capacity);
    vassert(host.machine.open(&host.net_state));
  }
}

SimulatedRingNetwork::~SimulatedRingNetwork() = default;

RingMachine& SimulatedRingNetwork::machine(int i) { return machines[size_t(i)]->machine; }

TopologyRecord& SimulatedRingNetwork::topology(int i) { return machines[size_t(i)]->topology; }

int16 SimulatedRingNetwork::state(int i) const { return machines[size_t(i)]->net_state.load(); }

IPaddress SimulatedRingNetwork::address_of(int i)
{
  IPaddress address;
  address.host = SDL_SwapBE32(0x0A000001u + uint32(i));
  address.port = SDL_SwapBE16(4226);
  return address;
}

void SimulatedRingNetwork::set_preferences(const ring_preferences& preferences)
{
  for (auto& host : machines)
    host->machine.set_preferences(preferences);
}

const std::vector<uint32>& SimulatedRingNetwork::flags(int machine_index, int player) const
{
  return machines[size_t(machine_index)]->queued[size_t(player)];
}

uint32 SimulatedRingNetwork::input_words_read(int machine_index) const { return machines[size_t(machine_index)]->input_words; }

size_t SimulatedRingNetwork::start_failures(int machine_index) const
{
  return machines[size_t(machine_index)]->start_failures;
}

std::vector<std::string> SimulatedRingNetwork::log_lines(int machine_index) const
{
  const machine_host& host = *machines[size_t(machine_index)];
  std::vector<std::string> lines;
  const int first = host.log_count > LOG_LINES_KEPT ? host.log_count - LOG_LINES_KEPT : 0;
  for (int i = first; i < host.log_count; ++i)
    lines.push_back(host.log[i % LOG_LINES_KEPT]);
  return lines;
}

void SimulatedRingNetwork::silence(int i) { machines[size_t(i)]->silenced = true; }

int SimulatedRingNetwork::delivering_machine() { return current_delivery; }

void SimulatedRingNetwork::register_distribution(int16 type, NetDistributionProc handler)
{
  vassert(distribution_count < 4);
  distribution_types[distribution_count] = type;
  distributions[distribution_count] = {true, handler};
  ++distribution_count;
}

uint32 SimulatedRingNetwork::next_random()
{
  random_state = random_state * 1664525u + 1013904223u;
  return random_state >> 8;
}

void SimulatedRingNetwork::send(int from, const DDPFrame& frame, const IPaddress& address)
{
  int to = -1;
  for (int i = 0; i < machine_count(); ++i)
    if (address_of(i).host == address.host && address_of(i).port == address.port)
      to = i;
  if (sent_tap)
    sent_tap({from, to, frame.data, frame.data_size});

  // A round the server sends anew.
  if (from >= 0 && machines[size_t(from)]->machine.is_server() && frame.data_size >= RING_FLAGS_OFFSET) {
    NetPacketHeader header;
    unpack_NetPacketHeader(frame.data, &header, 1);
    if ((header.tag == tagRING_PACKET || header.tag == tagCHANGE_RING_PACKET) &&
        frame.data[RING_PACKET_OFFSET] == RING_PHASE_ROUND && header.sequence > last_round_sequence) {
      last_round_sequence = header.sequence;
      ++round_count;
    }
  }

  if (to < 0)
    return;
  if (link.loss_percent > 0 && int(next_random() % 100) < link.loss_percent)
    return;
  const IPaddress source = address_of(from);
  const uint32 jitter = link.jitter_ms + 1;
  enqueue(from, to, source, frame.data, frame.data_size, link.delay_ms + next_random() % jitter);
  if (link.duplicate_percent > 0 && int(next_random() % 100) < link.duplicate_percent)
    enqueue(from, to, source, frame.data, frame.data_size, link.delay_ms + next_random() % jitter);
}

void SimulatedRingNetwork::enqueue(int from, int to, const IPaddress& source, const uint8* data, uint16 size,
                                   uint32 delay)
{
  // A full network drops the datagram, as a full socket buffer would.
  if (free_slots.empty())
    return;
  const int index = free_slots.back();
  free_slots.pop_back();
  used_slots.push_back(index);
  pending_datagram& slot = in_flight[size_t(index)];
  slot.used = true;
  slot.due = clock + delay;
  slot.order = next_order++;
  slot.from = from;
  slot.to = to;
  slot.source = source;
  slot.size = size;
  std::memcpy(slot.data, data, size);
}

void SimulatedRingNetwork::deliver(int index)
{
  for (size_t i = 0; i < used_slots.size(); ++i)
    if (used_slots[i] == index) {
      used_slots[i] = used_slots.back();
      used_slots.pop_back();
      break;
    }
  free_slots.push_back(index);
  pending_datagram& datagram = in_flight[size_t(index)];
  datagram.used = false;
  machine_host& host = *machines[size_t(datagram.to)];
  if (host.silenced)
    return;
  DDPPacketBuffer buffer;
  buffer.protocol_type = kPROTOCOL_TYPE;
  buffer.source_address = datagram.source;
  buffer.datagram_size = int16(datagram.size);
  std::memcpy(buffer.data, datagram.data, datagram.size);
  delivering_scope scope(datagram.to);
  host.machine.handle_packet(&buffer);
}

void SimulatedRingNetwork::inject(int to, const IPaddress& from, const uint8* data, size_t size)
{
  vassert(size <= size_t(ddpMaxData));
  DDPPacketBuffer buffer;
  buffer.protocol_type = kPROTOCOL_TYPE;
  buffer.source_address = from;
  buffer.datagram_size = int16(size);
  std::memcpy(buffer.data, data, size);
  delivering_scope scope(to);
  machines[size_t(to)]->machine.handle_packet(&buffer);
}

// The earliest event due by until: a datagram, or else a task, in the order
// they were made due; false when none is.
bool SimulatedRingNetwork::run_next_event(uint32 until)
{
  pending_datagram* datagram = nullptr;
  int datagram_index = -1;
  for (int index : used_slots) {
    pending_datagram& slot = in_flight[size_t(index)];
    if (int32(slot.due - until) <= 0 &&
        (!datagram || int32(slot.due - datagram->due) < 0 ||
         (slot.due == datagram->due && slot.order < datagram->order))) {
      datagram = &slot;
      datagram_index = index;
    }
  }
  machine_host* task_host = nullptr;
  int task = -1;
  for (auto& host : machines)
    for (int t = 0; t < NUMBER_OF_RING_TASKS; ++t)
      if (host->task_scheduled[t] && int32(host->task_due[t] - until) <= 0 &&
          (!task_host || int32(host->task_due[t] - task_host->task_due[task]) < 0)) {
        task_host = host.get();
        task = t;
      }
  if (datagram && (!task_host || int32(datagram->due - task_host->task_due[task]) <= 0)) {
    if (int32(datagram->due - clock) > 0)
      clock = datagram->due;
    deliver(datagram_index);
    return true;
  }
  if (!task_host)
    return false;
  if (int32(task_host->task_due[task] - clock) > 0)
    clock = task_host->task_due[task];
  static const uint32 periods[NUMBER_OF_RING_TASKS] = {RING_RESEND_PERIOD_MS, RING_SERVER_PERIOD_MS,
                                                       RING_INPUT_PERIOD_MS};
  task_host->task_due[task] += periods[task];
  if (task_host->silenced)
    return true;
  if (!task_host->machine.run_task(ring_task_kind(task)))
    task_host->task_scheduled[task] = false;
  return true;
}

void SimulatedRingNetwork::run_for(uint32 ms)
{
  const uint32 until = clock + ms;
  while (run_next_event(until)) {
  }
  clock = until;
}

bool SimulatedRingNetwork::run_until(const std::function<bool()>& condition, uint32 limit_ms)
{
  const uint32 until = clock + limit_ms;
  while (!condition()) {
    if (!run_next_event(until)) {
      if (clock == until)
        return condition();
      clock = until;
    }
  }
  return true;
}

bool SimulatedRingNetwork::start_all(int32 starting_tick)
{
  for (int i = machine_count() - 1; i >= 1; --i)
    if (!machines[size_t(i)]->silenced)
      machine(i).begin_start_game(&topology(i), starting_tick, int16(i), 0);
  machine(0).begin_start_game(&topology(0), starting_tick, 0, 0);
  if (!machine(0).finish_start_game())
    return false;
  return run_until(
      [this] {
        for (int i = 0; i < machine_count(); ++i)
          if (!machines[size_t(i)]->silenced && state(i) != netActive)
            return false;
        return true;
      },
      5000);
}

bool SimulatedRingNetwork::stop_all()
{
  bool wound_down = true;
  for (int i = 0; i < machine_count(); ++i)
    if (!machines[size_t(i)]->silenced)
      machine(i).begin_stop_game();
  for (int i = 0; i < machine_count(); ++i)
    if (!machines[size_t(i)]->silenced)
      wound_down = machine(i).finish_stop_game() && wound_down;
  return wound_down;
}
