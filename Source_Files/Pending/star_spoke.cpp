// Stands in for the star's spoke (network_star_spoke.cpp): it does nothing and
// hears nothing, so that the hub links and runs with a null local spoke.
#include "network_star.h"

StarSpoke::StarSpoke(StarHost&) : mState(nullptr) {}
StarSpoke::~StarSpoke() {}
void StarSpoke::spoke_start(const IPaddress&, int32, size_t, WritableTickBasedActionQueue* const*, const bool*, size_t,
                            StarHub*) {}
void StarSpoke::spoke_stop(bool) {}
int32 StarSpoke::spoke_net_time() { return 0; }
void StarSpoke::spoke_distribute_lossy(int16, const uint8*, uint16, bool) {}
void StarSpoke::spoke_received_packet(const DDPPacketBuffer&) {}
bool StarSpoke::spoke_tick() { return true; }
