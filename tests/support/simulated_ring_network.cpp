/*
 * Runs real ring machines against a virtual network by giving each one a host that answers its
 * calls. A frame leaves a machine through its host's transmit, passes the round counter in send
 * and enters the datagram network, which brings it to another host's receive and so to that
 * machine's packet handler. Timer tasks take the same way back through run_task. A machine that
 * waits yields into the network, so events of all machines, its own included, can run nested
 * inside its call.
 */
#include "simulated_ring_network.h"

#include <SDL/SDL_endian.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "csalerts.h"

namespace {

const int LOG_LINES_KEPT = 64;

// Indexed by ring_task_kind in start_task, so the entries must stand in the order of that
// enumeration.
const uint32 task_periods[NUMBER_OF_RING_TASKS] = {RING_RESEND_PERIOD_MS, RING_SERVER_PERIOD_MS,
                                                   RING_INPUT_PERIOD_MS};

} // namespace

// The machine, the datagram network and the state pointer given to open all refer into this
// object, so it must stay at one address; the network holds each by unique_ptr for that.
struct SimulatedRingNetwork::machine_host : public RingHost, public SimulatedDatagramNetwork::Endpoint {
  SimulatedRingNetwork& network;
  int index;
  RingMachine machine;
  TopologyRecord topology;
  std::atomic<int16> net_state{netDown};
  uint32 input_words = 0;
  size_t start_failures = 0;
  std::vector<std::vector<uint32>> queued;
  char log[LOG_LINES_KEPT][160];
  int log_count = 0;

  // The machine gets *this while the members declared after it are still unconstructed, so its
  // constructor must not call back into the host.
  machine_host(SimulatedRingNetwork& n, int i) : network(n), index(i), machine(*this)
  {
    std::memset(&topology, 0, sizeof topology);
    std::memset(log, 0, sizeof log);
  }

  void transmit(const DDPFrame& frame, const IPaddress& address) override
  {
    network.send(index, frame, address);
  }
  uint32 read_local_flags() override
  {
    // The machine's number sits above a 20-bit count, so a word tells who read it and when:
    // machine 1's third read gives 0x200003.
    ++input_words;
    return (uint32(index + 1) << 20) | (input_words & 0xFFFFFu);
  }
  void queue_flags(int16 player, const uint32* flags, int16 count) override
  {
    std::vector<uint32>& kept = queued[size_t(player)];
    // Stops at the reserved capacity, so push_back never reallocates; flags beyond it are dropped.
    for (int16 i = 0; i < count && kept.size() < kept.capacity(); ++i)
      kept.push_back(flags[i]);
  }
  void start_task(ring_task_kind task) override { network.net.start_task(index, task, task_periods[task]); }
  void stop_task(ring_task_kind task) override { network.net.stop_task(index, task); }
  uint32 now_ms() override { return network.net.now(); }
  // Moves the virtual clock on by 2 ms, so a loop that waits by yielding sees datagrams arrive and
  // tasks run.
  void yield() override { network.run_for(2); }
  void lock() override {}
  void unlock() override {}
  // Searches the table all machines share; for a type registered twice the first entry wins, and
  // an unknown type gives null.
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
    // Overwrites the oldest slot once all are full, and cuts a line to 159 characters.
    vsnprintf(log[log_count % LOG_LINES_KEPT], sizeof log[0], format, args);
    va_end(args);
    ++log_count;
  }

  void receive(const DDPPacketBuffer& packet) override { machine.handle_packet(&packet); }
  bool run_task(int task) override { return machine.run_task(ring_task_kind(task)); }
};

SimulatedRingNetwork::SimulatedRingNetwork(int machine_count, uint32 seed, const ring_network_faults& faults,
                                           size_t flags_capacity)
    : net(seed, faults, NUMBER_OF_RING_TASKS)
{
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
    // Endpoints are added in machine order, so that an endpoint's index is also its machine's;
    // every later call to net relies on this.
    net.add_endpoint(host, address_of(i));
    host.topology = players;
    host.queued.resize(size_t(machine_count));
    for (std::vector<uint32>& kept : host.queued)
      kept.reserve(flags_capacity);
    vassert(host.machine.open(&host.net_state));
  }
}

// Defined here because unique_ptr needs the complete machine_host to delete it.
SimulatedRingNetwork::~SimulatedRingNetwork() = default;

RingMachine& SimulatedRingNetwork::machine(int i) { return machines[size_t(i)]->machine; }

TopologyRecord& SimulatedRingNetwork::topology(int i) { return machines[size_t(i)]->topology; }

int16 SimulatedRingNetwork::state(int i) const { return machines[size_t(i)]->net_state.load(); }

IPaddress SimulatedRingNetwork::address_of(int i)
{
  IPaddress address;
  // Host and port are stored in network byte order; machine 2 becomes 10.0.0.3.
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
  // log_count keeps growing past the buffer: after 70 lines this starts at 6 and reads slots 6 to
  // 63, then 0 to 5, oldest first.
  const int first = host.log_count > LOG_LINES_KEPT ? host.log_count - LOG_LINES_KEPT : 0;
  for (int i = first; i < host.log_count; ++i)
    lines.push_back(host.log[i % LOG_LINES_KEPT]);
  return lines;
}

void SimulatedRingNetwork::silence(int i) { net.silence(i); }

int SimulatedRingNetwork::delivering_machine() { return SimulatedDatagramNetwork::delivering_endpoint(); }

void SimulatedRingNetwork::register_distribution(int16 type, NetDistributionProc handler)
{
  vassert(distribution_count < 4);
  distribution_types[distribution_count] = type;
  distributions[distribution_count] = {true, handler};
  ++distribution_count;
}

void SimulatedRingNetwork::send(int from, const DDPFrame& frame, const IPaddress& address)
{
  // A round the server sends anew.
  if (!net.silenced(from) && machines[size_t(from)]->machine.is_server() && frame.data_size >= RING_FLAGS_OFFSET) {
    NetPacketHeader header;
    unpack_NetPacketHeader(frame.data, &header, 1);
    // Only a sequence above the highest counted so far is a new round, so resends don't count: 5,
    // 5, 6 adds two. The mark is shared by all machines, so it carries over when another one
    // becomes server.
    if ((header.tag == tagRING_PACKET || header.tag == tagCHANGE_RING_PACKET) &&
        frame.data[RING_PACKET_OFFSET] == RING_PHASE_ROUND && header.sequence > last_round_sequence) {
      last_round_sequence = header.sequence;
      ++round_count;
    }
  }
  // Faults apply from here on, so a round whose packet is lost has still been counted.
  net.send(from, frame.data, frame.data_size, address);
}

void SimulatedRingNetwork::inject(int to, const IPaddress& from, const uint8* data, size_t size)
{
  net.inject(to, from, data, size);
}

void SimulatedRingNetwork::run_for(uint32 ms) { net.run_for(ms); }

bool SimulatedRingNetwork::run_until(const std::function<bool()>& condition, uint32 limit_ms)
{
  return net.run_until(condition, limit_ms);
}

bool SimulatedRingNetwork::start_all(int32 starting_tick)
{
  // The others begin before machine 0 does, and only machine 0 goes through finish_start_game; if
  // that fails, the rest are not waited for.
  for (int i = machine_count() - 1; i >= 1; --i)
    if (!net.silenced(i))
      machine(i).begin_start_game(&topology(i), starting_tick, int16(i), 0);
  machine(0).begin_start_game(&topology(0), starting_tick, 0, 0);
  if (!machine(0).finish_start_game())
    return false;
  return run_until(
      [this] {
        // Silenced machines are passed over, or one of them could hold the wait to its limit.
        for (int i = 0; i < machine_count(); ++i)
          if (!net.silenced(i) && state(i) != netActive)
            return false;
        return true;
      },
      5000);
}

bool SimulatedRingNetwork::stop_all()
{
  bool wound_down = true;
  // Every machine begins to stop before any is finished, since finishing one may run the network
  // for all.
  for (int i = 0; i < machine_count(); ++i)
    if (!net.silenced(i))
      machine(i).begin_stop_game();
  // The call stands left of &&, so each remaining machine is still finished after an earlier one
  // has failed.
  for (int i = 0; i < machine_count(); ++i)
    if (!net.silenced(i))
      wound_down = machine(i).finish_stop_game() && wound_down;
  return wound_down;
}
