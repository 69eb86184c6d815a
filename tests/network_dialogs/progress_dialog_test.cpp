// The progress dialog: one line of string set 143, opened, changed and
// closed by the work it shows, never by the player.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "gp2x_buttons.h"
#include "progress_dialog.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"

namespace {

// The one line the open progress dialog shows; "" when there is none.
std::string shown_message()
{
  if (!top_dialog || top_dialog->get_widgets().size() != 1)
    return "";
  const auto* line = dynamic_cast<const w_static_text*>(top_dialog->get_widgets()[0]);
  return line ? line->get_text() : "";
}

std::vector<uint8> screen_pixels()
{
  SDL_Surface* s = SDL_GetVideoSurface();
  const uint8* p = static_cast<const uint8*>(s->pixels);
  return std::vector<uint8>(p, p + size_t(s->pitch) * size_t(s->h));
}

TEST(ProgressDialog, ShowsItsMessageAndDrawsAChangeAtTheNextHandledEvent)
{
  dialogfx::dialog_environment env;
  dialogfx::text_recorder drawn;
  open_progress_dialog(7);
  ASSERT_NE(top_dialog, nullptr);
  EXPECT_EQ(shown_message(), "Loading collections.");
  EXPECT_NE(drawn.last("Loading collections."), nullptr) << "drawn as it opens";
  EXPECT_FALSE(top_dialog->is_done());

  // No event waiting: the text changes, its drawing waits.
  set_progress_dialog_message(1);
  EXPECT_EQ(shown_message(), "Sending map to remote players.");
  EXPECT_EQ(drawn.last("Sending map to remote players."), nullptr);
  dialogfx::push_key(SDLK_a, KMOD_NONE, 'a');
  set_progress_dialog_message(1);
  EXPECT_NE(drawn.last("Sending map to remote players."), nullptr);

  close_progress_dialog();
  EXPECT_EQ(top_dialog, nullptr);

  // Opened again, with another message.
  open_progress_dialog(3);
  EXPECT_EQ(shown_message(), "Waiting for server to send map.");
  close_progress_dialog();
  EXPECT_EQ(top_dialog, nullptr);
}

// Escape and START close an ordinary dialog; the progress dialog stays
// open under the work that still changes and closes it.
TEST(ProgressDialog, TheQuitKeysLeaveItOpenWhileLevelDataMoves)
{
  dialogfx::dialog_environment env;
  {
    dialog ordinary;
    ordinary.append_widget(new w_static_text("ORDINARY", 4, 8));
    ordinary.start(false);
    dialogfx::push_key(SDLK_ESCAPE);
    EXPECT_TRUE(ordinary.pump_events());
    EXPECT_EQ(ordinary.get_result(), -1);
    ordinary.end_run(false);
  }

  dialogfx::text_recorder drawn;
  open_progress_dialog(2);
  dialog* progress = top_dialog;
  ASSERT_NE(progress, nullptr);
  dialogfx::push_key(SDLK_ESCAPE);
  set_progress_dialog_message(6);
  EXPECT_FALSE(progress->is_done()) << "Escape";
  env.input().hold_buttons(GP2X_START);
  set_progress_dialog_message(2);
  EXPECT_FALSE(progress->is_done()) << "START";
  env.input().hold_buttons(0);

  // It still pumps and draws its changes.
  drawn.clear();
  set_progress_dialog_message(6);
  dialogfx::push_key(SDLK_a, KMOD_NONE, 'a');
  set_progress_dialog_message(6);
  EXPECT_NE(drawn.last("Receiving environment information from server."), nullptr);
  EXPECT_EQ(top_dialog, progress);
  close_progress_dialog();
  EXPECT_EQ(top_dialog, nullptr);
}

// Opened over a running dialog (the gather dialog sending the level), it
// gives the screen back to that one as it closes.
TEST(ProgressDialog, ClosingReturnsToTheDialogBelow)
{
  dialogfx::dialog_environment env;
  dialog below;
  below.append_widget(new w_static_text("THE DIALOG BELOW", 4, 8));
  below.start(false);
  dialogfx::text_recorder drawn;
  open_progress_dialog(5);
  EXPECT_NE(top_dialog, &below);
  EXPECT_EQ(shown_message(), "Sending environment information to the other players.");
  close_progress_dialog();
  EXPECT_EQ(top_dialog, &below);
  EXPECT_NE(drawn.last("THE DIALOG BELOW"), nullptr) << "redrawn";
  EXPECT_FALSE(below.is_done());
  below.close_with(0);
  below.end_run(false);
  EXPECT_EQ(top_dialog, nullptr);
}

TEST(ProgressDialog, TheBarOperationsShowNothing)
{
  dialogfx::dialog_environment env;
  open_progress_dialog(0);
  const std::vector<uint8> before = screen_pixels();
  draw_progress_bar(5, 10);
  draw_progress_bar(10, 10);
  reset_progress_bar();
  EXPECT_EQ(screen_pixels(), before);
  EXPECT_EQ(shown_message(), "Sending map to remote player.");
  close_progress_dialog();
}

} // namespace
