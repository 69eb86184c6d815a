// The SDL network dialogs: the progress dialog.
#include "progress_dialog.h"

#include "TextStrings.h"
#include "csalerts.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"

// ---- The progress dialog ----

namespace {

const int16 kProgressStringSetID = 143;
const int PROGRESS_MESSAGE_FONT = 4;
const int PROGRESS_MESSAGE_COLOR = 8;

// Open from open_progress_dialog to close_progress_dialog, also when there
// is nothing to show it on (no dialogs set up: a tool or a test without a
// screen); the two pointers are then null.
bool progress_dialog_open = false;
dialog* progress_dialog = nullptr;
w_static_text* progress_message = nullptr;

const char* progress_text(int16 message_index)
{
  const char* text = get_cstring_from_set(kProgressStringSetID, message_index);
  return text ? text : "";
}

} // namespace

void open_progress_dialog(int16 message_index)
{
  vassert(!progress_dialog_open);
  progress_dialog_open = true;
  if (!dialog_surface)
    return;
  progress_dialog = new dialog;
  progress_message = new w_static_text(progress_text(message_index), PROGRESS_MESSAGE_FONT, PROGRESS_MESSAGE_COLOR);
  progress_dialog->append_widget(progress_message);
  // Only the work it shows ends it: a quit key pressed while level data
  // moves would leave it closed under the callers that still pump it.
  progress_dialog->set_quit_keys_ignored(true);
  progress_dialog->start(false);
  progress_dialog->pump_events();
}

void set_progress_dialog_message(int16 message_index)
{
  vassert(progress_dialog_open);
  if (!progress_dialog)
    return;
  progress_message->set_text(progress_text(message_index));
  progress_dialog->pump_events();
}

void close_progress_dialog()
{
  vassert(progress_dialog_open);
  progress_dialog_open = false;
  if (!progress_dialog)
    return;
  progress_dialog->close_with(0);
  progress_dialog->end_run(false);
  delete progress_dialog;
  progress_dialog = nullptr;
  progress_message = nullptr;
}

// This build draws no progress bar.
void draw_progress_bar(int32, int32) {}
void reset_progress_bar() {}
