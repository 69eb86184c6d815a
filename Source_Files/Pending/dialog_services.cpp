// Stand-ins for the preference dialogs.
#include "preferences_dialogs.h"
#include "standin_hooks.h"

// Stands in for the preference dialogs.
void preferences_dialog(void*) { standin_says("preferences_dialog"); }
