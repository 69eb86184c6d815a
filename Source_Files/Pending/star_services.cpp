// Stand-ins for the star's hub, until the hub is built.
#include "network_star.h"

// Stand in for the hub: it takes no packets and runs no task.
StarHub::StarHub(StarHost&) : mState(nullptr) {}
StarHub::~StarHub() {}
void StarHub::hub_start(int32, size_t, const IPaddress* const*, size_t, StarSpoke*) {}
void StarHub::hub_stop(bool, int32) {}
void StarHub::hub_received_packet(const DDPPacketBuffer&) {}
bool StarHub::hub_tick() { return true; }
bool StarHub::hub_is_active() const { return false; }
