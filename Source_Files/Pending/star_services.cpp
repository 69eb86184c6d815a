// Stand-ins for the star's hub and for the star's settings, until the hub
// and the star protocol object are built.
#include "network_star.h"

// Stand in for the settings the star protocol's element sets: the defaults.
const HubPreferences kDefaultHubPreferences = {600, 90, 15, 150, 2, 75, 1, 15};
const SpokePreferences kDefaultSpokePreferences = {2700, 150, 15, 90, 45, true};
HubPreferences sHubPreferences = kDefaultHubPreferences;
SpokePreferences sSpokePreferences = kDefaultSpokePreferences;

// Stand in for the hub: it takes no packets and runs no task.
StarHub::StarHub(StarHost&) : mState(nullptr) {}
StarHub::~StarHub() {}
void StarHub::hub_start(int32, size_t, const IPaddress* const*, size_t, StarSpoke*) {}
void StarHub::hub_stop(bool, int32) {}
void StarHub::hub_received_packet(const DDPPacketBuffer&) {}
bool StarHub::hub_tick() { return true; }
bool StarHub::hub_is_active() const { return false; }
