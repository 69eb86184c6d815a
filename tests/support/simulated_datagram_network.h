// Datagrams between endpoints in one process, with a virtual clock: each
// datagram takes a delay and is lost, duplicated and reordered by a seeded
// generator; periodic tasks of the endpoints run on the same clock.  Every
// run with the same seed is the same run.  Nothing allocates once the
// endpoints are added, so that a game over it can be counted for
// allocations.
#ifndef CORVANE_TEST_SIMULATED_DATAGRAM_NETWORK_H
#define CORVANE_TEST_SIMULATED_DATAGRAM_NETWORK_H

#include <cstddef>
#include <functional>
#include <vector>

#include "network_udp.h"

struct simulated_faults {
  int loss_percent = 0;
  int duplicate_percent = 0;
  uint32 delay_ms = 1;  // every datagram's least delay
  uint32 jitter_ms = 0; // up to this much more, which reorders datagrams
};

// One datagram on its way, as a tap sees it when it is sent.
struct simulated_datagram {
  int from; // the sending endpoint, -1 for one injected from outside
  int to;   // the receiving endpoint, -1 for an address of no endpoint
  const uint8* data;
  uint16 size;
};

class SimulatedDatagramNetwork {
public:
  class Endpoint {
  public:
    virtual ~Endpoint() {}
    // A datagram has arrived.
    virtual void receive(const DDPPacketBuffer& packet) = 0;
    // The task is due; false ends it.
    virtual bool run_task(int task) = 0;
  };

  SimulatedDatagramNetwork(uint32 seed, const simulated_faults& faults, int tasks_per_endpoint);

  // Before the run: the endpoint answers datagrams to the address; its
  // index, counted from 0.
  int add_endpoint(Endpoint& endpoint, const IPaddress& address);
  int endpoint_count() const { return int(endpoints.size()); }
  // The endpoint of the address, -1 for none.
  int endpoint_at(const IPaddress& address) const;
  const IPaddress& address_of_endpoint(int i) const { return endpoints[size_t(i)].address; }

  const simulated_faults& faults() const { return link; }
  void set_faults(const simulated_faults& faults) { link = faults; }

  // Sends the data from the endpoint to the address, through the faults.
  void send(int from, const uint8* data, uint16 size, const IPaddress& to);
  // Hands a datagram to an endpoint now, from the address.
  void inject(int to, const IPaddress& from, const uint8* data, size_t size);
  // Sees every datagram sent, before the faults take it; null for none.
  void set_tap(std::function<void(const simulated_datagram&)> tap) { sent_tap = std::move(tap); }

  // The task runs every period_ms from period_ms from now on, until stopped.
  void start_task(int endpoint, int task, uint32 period_ms);
  void stop_task(int endpoint, int task);
  bool task_running(int endpoint, int task) const;

  // A silenced endpoint sends nothing, receives nothing and runs no tasks.
  void silence(int endpoint) { endpoints[size_t(endpoint)].silenced = true; }
  bool silenced(int endpoint) const { return endpoints[size_t(endpoint)].silenced; }
  // A cut-off endpoint runs its tasks, but its datagrams to and from the
  // others are lost.
  void cut_off(int endpoint) { endpoints[size_t(endpoint)].cut_off = true; }

  uint32 now() const { return clock; }
  // Runs the datagrams and the tasks due up to that much later.
  void run_for(uint32 ms);
  // Runs until the condition holds (tested after every event), at most
  // limit_ms; whether it held.
  bool run_until(const std::function<bool()>& condition, uint32 limit_ms);

  // The endpoint whose receive runs now, -1 outside one.
  static int delivering_endpoint();

private:
  struct endpoint_record {
    Endpoint* endpoint = nullptr;
    IPaddress address = {0, 0};
    bool silenced = false;
    bool cut_off = false;
  };
  struct task_record {
    bool scheduled = false;
    uint32 due = 0;
    uint32 period = 0;
  };
  struct pending_datagram {
    bool used = false;
    uint32 due = 0;
    uint64 order = 0;
    int to = -1;
    IPaddress source = {0, 0};
    uint16 size = 0;
    uint8 data[ddpMaxData];
  };

  void enqueue(int to, const IPaddress& source, const uint8* data, uint16 size, uint32 delay);
  void deliver(int slot);
  bool run_next_event(uint32 until);
  uint32 next_random();

  std::vector<endpoint_record> endpoints;
  std::vector<task_record> tasks; // tasks_per_endpoint for each endpoint
  int tasks_per_endpoint;
  std::vector<pending_datagram> in_flight;
  std::vector<int> used_slots; // of in_flight
  std::vector<int> free_slots;
  simulated_faults link;
  uint32 random_state;
  uint32 clock = 1000;
  uint64 next_order = 0;
  std::function<void(const simulated_datagram&)> sent_tap;
};

#endif
