// Fuzz target: datagrams fed to a running spoke of a game of eight players,
// mixed with the game's ticks.  The first input byte tells which player's
// spoke is fed (bits 0-2: player 1 + the value modulo 7), whether a hub runs
// at all (bit 3 clear: machine 0 runs the hub and its own spoke; set: the
// spoke is alone, and only the input answers it), whether the other players
// are played by spokes of their own (bit 4) or are puppets, and whether the
// game runs on short limits (bit 7).  Then a list of records, each a
// selector byte, a big-endian 16-bit length and that many bytes (cut at the
// input's end and at the largest datagram), handed to the spoke as a
// datagram from
//   bits 0-1  the hub's address (0), the hub's host on another port (1),
//             another player's address (2) or a host of no player (3);
// after which the game runs 0, 1, 5 or 45 ticks (bits 4-5), losing every
// datagram sent in them when bit 6 is set.  At the end the gatherer's
// machine stops its spoke and then its hub, gracefully, while the other
// spokes run on; then they stop.
//
// What must hold: besides the lab's checks (star_lab.h), no check of the
// spoke's own state or of its queues fails, the graceful stop ends, and the
// machines that were not fed queued the same flags.
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "star_lab.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::prepare_process();
  if (size < 1 || size > 16384)
    return 0;
  const uint8 header = data[0];
  fuzz::use_star_limits((header & 0x80) != 0);
  const int fed = 1 + (header & 7) % 7;
  const bool without_hub = (header & 8) != 0;
  bool plays[fuzz::STAR_LAB_PLAYERS] = {};
  for (int i = 0; i < fuzz::STAR_LAB_PLAYERS; ++i)
    plays[i] = !without_hub && (i == 0 || (header & 0x10));
  plays[fed] = true;

  fuzz::StarLab lab(plays, without_hub, 0);
  lab.taint(fed);
  lab.start();
  const int other = fed % 7 + 1;
  fuzz::play_star_records(lab, data, size, 1, [&](uint8 selector, const uint8* bytes, size_t length) {
    IPaddress source;
    switch (selector & 3) {
    case 0: source = fuzz::StarLab::address_of(0); break;
    case 1: source = fuzz::StarLab::address_of(0, 4227); break;
    case 2: source = fuzz::StarLab::address_of(other); break;
    default: source = fuzz::StarLab::stranger_address(); break;
    }
    lab.inject(fed, false, source, bytes, length);
  });
  lab.stop();
  lab.agreement();
  return 0;
}
