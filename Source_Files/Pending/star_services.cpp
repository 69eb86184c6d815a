// Stand-ins for the star's settings, until the star protocol object is built.
#include "network_star.h"

// Stand in for the settings the star protocol's element sets: the defaults.
const HubPreferences kDefaultHubPreferences = {600, 90, 15, 150, 2, 75, 1, 15};
const SpokePreferences kDefaultSpokePreferences = {2700, 150, 15, 90, 45, true};
HubPreferences sHubPreferences = kDefaultHubPreferences;
SpokePreferences sSpokePreferences = kDefaultSpokePreferences;
