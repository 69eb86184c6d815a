// Fuzz target: datagrams fed to a running hub of eight players, mixed with
// the game's ticks.  Machine 0 runs the hub and its own spoke; the first
// input byte tells which other players are played by spokes of their own
// (bit i - 1 for player i; the others are puppets that only the input
// speaks for) and, in bit 7, whether the game runs on short limits (net
// death within a second or two, small timing windows).  Then a list of
// records, each a selector byte, a big-endian 16-bit length and that many
// bytes (cut at the input's end and at the largest datagram), handed to the
// hub as a datagram from
//   bits 0-2  the host of that player (port 4226, or with bit 3 port 4227),
//   bit 7     or else from a host of no player;
// after which the game runs 0, 1, 5 or 45 ticks (bits 4-5), losing every
// datagram sent in them when bit 6 is set.  At the end the gatherer's
// machine stops its spoke and then its hub, gracefully, while the other
// spokes run on; then they stop.
//
// What must hold: besides the lab's checks (star_lab.h), no check of the
// hub's or the spokes' own state fails, the graceful stop ends, and the
// machines whose players' hosts sent nothing queued the same flags.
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
  bool plays[fuzz::STAR_LAB_PLAYERS] = {true};
  for (int i = 1; i < fuzz::STAR_LAB_PLAYERS; ++i)
    plays[i] = (header >> (i - 1)) & 1;

  fuzz::StarLab lab(plays, false, 0);
  lab.start();
  fuzz::play_star_records(lab, data, size, 1, [&](uint8 selector, const uint8* bytes, size_t length) {
    const int player = selector & 7;
    IPaddress source = fuzz::StarLab::address_of(player, (selector & 8) ? 4227 : 4226);
    if (selector & 0x80)
      source = fuzz::StarLab::stranger_address();
    else
      lab.taint(player);
    lab.inject(0, true, source, bytes, length);
  });
  lab.stop();
  lab.agreement();
  return 0;
}
