// The level data of a network game: the gatherer's network script, sent
// with every level.
#include <memory>

#include "network.h"
#include "network_private.h"

namespace {

std::unique_ptr<uint8[]> netscript_buffer;
int32 netscript_length = 0;
bool use_netscript = false;

} // namespace

void net_set_netscript(uint8* buffer, int32 length)
{
  netscript_buffer.reset(buffer);
  netscript_length = buffer && length > 0 ? length : 0;
}

void net_set_use_netscript(bool use) { use_netscript = use; }
