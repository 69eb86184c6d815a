// Stand-ins for the network dialogs: the progress dialog shows nothing.
#include "progress_dialog.h"

#include "standin_hooks.h"

// Stand in for the progress dialog: the calls are only reported.
void open_progress_dialog(int16 message_index) { report_standin_call("open_progress_dialog", {message_index}); }
void set_progress_dialog_message(int16 message_index)
{
  report_standin_call("set_progress_dialog_message", {message_index});
}
void close_progress_dialog() { report_standin_call("close_progress_dialog", {}); }
void reset_progress_bar() {}
void draw_progress_bar(int32, int32) {}
