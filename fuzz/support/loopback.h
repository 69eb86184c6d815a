// What the fuzz targets over a loopback TCP connection share: SDL and
// SDL_net started with the process, and one listener on 127.0.0.1.
#ifndef CORVANE_FUZZ_LOOPBACK_H
#define CORVANE_FUZZ_LOOPBACK_H

#include <cstdint>

namespace fuzz {

// Once per process, before the first input: prepare_process, then SDL and
// SDL_net.
void prepare_network_process();

struct loopback_listener {
  int descriptor = -1;
  uint16_t port = 0;
};

// Listens on 127.0.0.1 at a port the kernel picks; made on the first call,
// the same listener after.
loopback_listener& listener();

} // namespace fuzz

#endif
