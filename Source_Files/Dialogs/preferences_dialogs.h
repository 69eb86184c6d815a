// The preference dialogs.
#ifndef CORVANE_PREFERENCES_DIALOGS_H
#define CORVANE_PREFERENCES_DIALOGS_H

// The main "PREFERENCES" dialog; the argument is ignored.
void preferences_dialog(void* arg);

#endif
