// The alerts' dialog form: a title, the message broken into lines, and one
// button.
#ifndef CORVANE_ALERT_DIALOG_H
#define CORVANE_ALERT_DIALOG_H

#include "csalerts.h"

// "WARNING" with "OK" for an information alert, "ERROR" with "QUIT" for a
// fatal one; returns when the button was pressed.
void run_alert_dialog(const char* message, alert_kind kind);

#endif
