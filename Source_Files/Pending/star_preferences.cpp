// Stands in for the star protocol's settings (StarGameProtocol.cpp): the
// defaults, in force from the start.
#include "network_star.h"

const HubPreferences kDefaultHubPreferences = {600, 90, 15, 150, 2, 75, 1, 15};
const SpokePreferences kDefaultSpokePreferences = {2700, 150, 15, 90, 45, true};
HubPreferences sHubPreferences = kDefaultHubPreferences;
SpokePreferences sSpokePreferences = kDefaultSpokePreferences;
