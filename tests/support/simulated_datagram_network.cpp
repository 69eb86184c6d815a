/*
 * Carries datagrams between endpoints and runs their periodic tasks on a clock of its own, without
 * real waiting. send applies the faults and queues a datagram with a due time; run_for and
 * run_until take the earliest event through run_next_event, move the clock to it and call the
 * endpoint. Those calls may send or start tasks in turn, which later passes pick up. Losses,
 * delays and duplicates draw on one random state, so a seed repeats a run as long as the calls and
 * faults are the same.
 */
#include "simulated_datagram_network.h"

#include <cstring>

#include "csalerts.h"

namespace {

// -1 while nothing is being delivered; running a task doesn't set it. Every network in the process
// shares it.
int current_delivery = -1;

struct delivering_scope {
  int before;
  explicit delivering_scope(int endpoint) : before(current_delivery) { current_delivery = endpoint; }
  ~delivering_scope() { current_delivery = before; }
};

const size_t IN_FLIGHT_CAPACITY = 1024;

} // namespace

SimulatedDatagramNetwork::SimulatedDatagramNetwork(uint32 seed, const simulated_faults& faults,
                                                   int task_kinds)
    : tasks_per_endpoint(task_kinds), in_flight(IN_FLIGHT_CAPACITY), link(faults), random_state(seed)
{
  vassert(task_kinds >= 0);
  used_slots.reserve(IN_FLIGHT_CAPACITY);
  free_slots.reserve(IN_FLIGHT_CAPACITY);
  for (size_t i = IN_FLIGHT_CAPACITY; i > 0; --i)
    free_slots.push_back(int(i - 1));
}

int SimulatedDatagramNetwork::add_endpoint(Endpoint& endpoint, const IPaddress& address)
{
  endpoint_record record;
  record.endpoint = &endpoint;
  record.address = address;
  endpoints.push_back(record);
  // Tasks lie endpoint by endpoint: with 3 kinds, task 1 of endpoint 2 is at 7. Growing at the end
  // leaves earlier places as they were.
  tasks.resize(endpoints.size() * size_t(tasks_per_endpoint));
  return int(endpoints.size()) - 1;
}

int SimulatedDatagramNetwork::endpoint_at(const IPaddress& address) const
{
  int found = -1;
  for (size_t i = 0; i < endpoints.size(); ++i)
    if (endpoints[i].address.host == address.host && endpoints[i].address.port == address.port)
      found = int(i);
  // With several endpoints on one address, the last added gets the datagrams.
  return found;
}

int SimulatedDatagramNetwork::delivering_endpoint() { return current_delivery; }

uint32 SimulatedDatagramNetwork::next_random()
{
  random_state = random_state * 1664525u + 1013904223u;
  return random_state >> 8;
}

void SimulatedDatagramNetwork::send(int from, const uint8* data, uint16 size, const IPaddress& address)
{
  if (from >= 0 && endpoints[size_t(from)].silenced)
    return;
  const int to = endpoint_at(address);
  // The tap hears datagrams that are then lost, cut off or addressed to nobody (to is -1), but
  // none from a silenced sender.
  if (sent_tap)
    sent_tap({from, to, data, size});
  if (to < 0)
    return;
  if ((from >= 0 && endpoints[size_t(from)].cut_off) || endpoints[size_t(to)].cut_off)
    return;
  // Draws lie in 0 to 99, so 100 loses everything. At 0 no number is drawn, so switching loss on
  // shifts the later draws.
  if (link.loss_percent > 0 && int(next_random() % 100) < link.loss_percent)
    return;
  const IPaddress source = from >= 0 ? endpoints[size_t(from)].address : IPaddress{0, 0};
  const uint32 jitter = link.jitter_ms + 1;
  // A delay of 50 with jitter 20 gives 50 to 70. A duplicate draws its own delay, so it can arrive
  // before the first copy.
  enqueue(to, source, data, size, link.delay_ms + next_random() % jitter);
  if (link.duplicate_percent > 0 && int(next_random() % 100) < link.duplicate_percent)
    enqueue(to, source, data, size, link.delay_ms + next_random() % jitter);
}

void SimulatedDatagramNetwork::enqueue(int to, const IPaddress& source, const uint8* data, uint16 size,
                                       uint32 delay)
{
  // A full network drops the datagram, as a full socket buffer would.
  if (free_slots.empty() || size > ddpMaxData)
    return;
  const int index = free_slots.back();
  free_slots.pop_back();
  used_slots.push_back(index);
  pending_datagram& slot = in_flight[size_t(index)];
  slot.used = true;
  slot.due = clock + delay;
  slot.order = next_order++;
  slot.to = to;
  slot.source = source;
  slot.size = size;
  std::memcpy(slot.data, data, size);
}

void SimulatedDatagramNetwork::deliver(int index)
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
  endpoint_record& record = endpoints[size_t(datagram.to)];
  if (record.silenced)
    return;
  // The slot is already free and a send from inside receive may refill it, so the endpoint gets a
  // copy.
  DDPPacketBuffer buffer;
  buffer.protocol_type = kPROTOCOL_TYPE;
  buffer.source_address = datagram.source;
  buffer.datagram_size = int16(datagram.size);
  std::memcpy(buffer.data, datagram.data, datagram.size);
  delivering_scope scope(datagram.to);
  record.endpoint->receive(buffer);
}

void SimulatedDatagramNetwork::inject(int to, const IPaddress& from, const uint8* data, size_t size)
{
  // Goes straight to the endpoint: no queue, no faults, and silenced or cut_off aren't looked at.
  vassert(size <= size_t(ddpMaxData));
  DDPPacketBuffer buffer;
  buffer.protocol_type = kPROTOCOL_TYPE;
  buffer.source_address = from;
  buffer.datagram_size = int16(size);
  std::memcpy(buffer.data, data, size);
  delivering_scope scope(to);
  endpoints[size_t(to)].endpoint->receive(buffer);
}

void SimulatedDatagramNetwork::start_task(int endpoint, int task, uint32 period_ms)
{
  vassert(task >= 0 && task < tasks_per_endpoint && period_ms > 0);
  task_record& record = tasks[size_t(endpoint * tasks_per_endpoint + task)];
  record.scheduled = true;
  record.period = period_ms;
  record.due = clock + period_ms;
}

void SimulatedDatagramNetwork::stop_task(int endpoint, int task)
{
  tasks[size_t(endpoint * tasks_per_endpoint + task)].scheduled = false;
}

bool SimulatedDatagramNetwork::task_running(int endpoint, int task) const
{
  return tasks[size_t(endpoint * tasks_per_endpoint + task)].scheduled;
}

// The earliest event due by until: a datagram, or else a task, in the order
// they were made due; false when none is.
bool SimulatedDatagramNetwork::run_next_event(uint32 until)
{
  pending_datagram* datagram = nullptr;
  int datagram_index = -1;
  for (int index : used_slots) {
    pending_datagram& slot = in_flight[size_t(index)];
    // Signed differences order times across the wrap of the clock: due 0xFFFFFFF0 and until 0x10
    // differ by -32, so the datagram is due. Equal times go by order of sending.
    if (int32(slot.due - until) <= 0 &&
        (!datagram || int32(slot.due - datagram->due) < 0 ||
         (slot.due == datagram->due && slot.order < datagram->order))) {
      datagram = &slot;
      datagram_index = index;
    }
  }
  task_record* task = nullptr;
  size_t task_index = 0;
  for (size_t i = 0; i < tasks.size(); ++i)
    if (tasks[i].scheduled && int32(tasks[i].due - until) <= 0 && (!task || int32(tasks[i].due - task->due) < 0)) {
      task = &tasks[i];
      task_index = i;
    }
  // At equal times the datagram goes before the task.
  if (datagram && (!task || int32(datagram->due - task->due) <= 0)) {
    if (int32(datagram->due - clock) > 0)
      clock = datagram->due;
    deliver(datagram_index);
    return true;
  }
  if (!task)
    return false;
  if (int32(task->due - clock) > 0)
    clock = task->due;
  // Set before the task runs, so that a start_task from inside it has the last word on the due
  // time.
  task->due += task->period;
  const int endpoint = int(task_index) / tasks_per_endpoint;
  if (endpoints[size_t(endpoint)].silenced)
    return true;
  if (!endpoints[size_t(endpoint)].endpoint->run_task(int(task_index) % tasks_per_endpoint))
    tasks[task_index].scheduled = false;
  return true;
}

void SimulatedDatagramNetwork::run_for(uint32 ms)
{
  const uint32 until = clock + ms;
  while (run_next_event(until)) {
  }
  clock = until;
}

bool SimulatedDatagramNetwork::run_until(const std::function<bool()>& condition, uint32 limit_ms)
{
  const uint32 until = clock + limit_ms;
  while (!condition()) {
    if (!run_next_event(until)) {
      // With nothing left to run, the clock jumps to the limit and the condition is tried once
      // more there.
      if (clock == until)
        return condition();
      clock = until;
    }
  }
  return true;
}
