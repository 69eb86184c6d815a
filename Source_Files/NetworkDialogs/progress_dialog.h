// The progress dialog: one line of text while level data travels or shape
// collections load.
#ifndef CORVANE_PROGRESS_DIALOG_H
#define CORVANE_PROGRESS_DIALOG_H

#include "cstypes.h"

// The message index is an entry of string set 143.
void open_progress_dialog(int16 message_index);
void set_progress_dialog_message(int16 message_index);
void close_progress_dialog();
void reset_progress_bar();
void draw_progress_bar(int32 done, int32 total);

#endif
