// Fuzz target: datagrams fed to a running ring of three machines over the
// simulated network.  The input is a list of records, each a selector byte
// (bits 0-1: sent from machine 0, 1, 2 or an address of no player; bit 2:
// let the network run 20 ms after it), a big-endian 16-bit length and that
// many bytes (cut at the input's end and at the largest datagram); every
// record goes to machine 1 while the game runs.
//
// What must hold: nothing is read or written outside a datagram or the
// ring's own buffers (the sanitizers), no check of the ring's own state
// fails, distributions reach their handler only from another player of the
// game with their bytes inside the datagram, the latency stays 0 to 16, and
// the game then stops with every machine down.
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "simulated_ring_network.h"

namespace {

const uint8* distribution_end = nullptr;

void heard(const uint8* bytes, int16 length, int16 player)
{
  const int machine = SimulatedRingNetwork::delivering_machine();
  if (machine < 0)
    return;
  if (player < 0 || player > 2 || player == machine)
    fuzz::fail("machine %d heard a distribution from player %d", machine, player);
  if (length < 0 || length > MAXIMUM_DISTRIBUTION_DATA_SIZE)
    fuzz::fail("a distribution of %d bytes", length);
  // Touch every byte, so that a read past the datagram shows.
  uint32 sum = 0;
  for (int16 i = 0; i < length; ++i)
    sum += bytes[i];
  distribution_end = bytes + length + (sum & 0);
}

void check_latency(SimulatedRingNetwork& network)
{
  for (int i = 0; i < network.machine_count(); ++i) {
    const int32 latency = network.machine(i).latency();
    if (latency < 0 || latency > RING_MAXIMUM_LATENCY)
      fuzz::fail("machine %d has a latency of %d", i, latency);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static bool prepared = false;
  if (!prepared) {
    fuzz::prepare_process();
    prepared = true;
  }
  if (size > 16384)
    return 0;

  SimulatedRingNetwork network(3, 5, ring_network_faults(), 4096);
  network.register_distribution(1, heard);
  if (!network.start_all())
    fuzz::fail("the ring did not start");
  network.run_for(200);

  size_t at = 0;
  while (at + 3 <= size) {
    const uint8 selector = data[at];
    size_t length = size_t(data[at + 1]) << 8 | data[at + 2];
    at += 3;
    length = std::min(length, size - at);
    const size_t sent = std::min(length, size_t(ddpMaxData));
    const int from = selector & 3;
    const IPaddress source = SimulatedRingNetwork::address_of(from == 3 ? 6 : from);
    network.inject(1, source, data + at, sent);
    at += length;
    if (selector & 4)
      network.run_for(20);
    check_latency(network);
  }

  network.run_for(3000);
  check_latency(network);
  network.stop_all();
  for (int i = 0; i < network.machine_count(); ++i)
    if (network.state(i) != netDown)
      fuzz::fail("machine %d is in state %d after the stop", i, network.state(i));
  return 0;
}
