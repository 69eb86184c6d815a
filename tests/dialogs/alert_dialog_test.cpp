// The alerts' dialog form: title, message lines and button, in that order.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "alert_dialog.h"
#include "dialog_driver.h"
#include "main_loop.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"

namespace {

TEST(AlertDialog, TitleLinesAndButtonFollowTheKind)
{
  dialogfx::dialog_environment env;
  // The message is broken at the 320-pixel column of the message font.
  const std::string long_message = std::string(30, 'a') + " " + std::string(20, 'b');
  const struct {
    alert_kind kind;
    std::string message;
    std::vector<std::string> shown;
  } cases[] = {
      {infoError, "Short text.", {"WARNING", "Short text.", "[OK]"}},
      {fatalError, "Short text.", {"ERROR", "Short text.", "[QUIT]"}},
      {infoError, long_message, {"WARNING", std::string(30, 'a'), std::string(20, 'b'), "[OK]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> shown;
    dialogfx::text_recorder drawn;
    dialogfx::dialog_driver driver;
    // The button has the focus: Return presses it.
    driver.then([&](dialog& d) {
      for (widget* w : d.get_widgets()) {
        if (auto* t = dynamic_cast<w_static_text*>(w))
          shown.push_back(t->get_text());
        else if (dynamic_cast<w_button*>(w))
          shown.push_back(w == d.get_active_widget() ? "[focused]" : "[not focused]");
      }
      dialogfx::push_key(SDLK_RETURN);
    });
    driver.install();
    run_alert_dialog(c.message.c_str(), c.kind);
    EXPECT_EQ(driver.passes(), 1) << "the button closes the alert";
    EXPECT_EQ(top_dialog, nullptr);
    ASSERT_EQ(shown.size(), c.shown.size());
    EXPECT_EQ(shown.back(), "[focused]");
    const std::string label = c.shown.back().substr(1, c.shown.back().size() - 2);
    EXPECT_NE(drawn.last(label), nullptr) << label;
    for (size_t i = 0; i + 1 < c.shown.size(); ++i)
      EXPECT_EQ(shown[i], c.shown[i]);
  }
}

// However a fatal alert is left, the program ends with status 1: by its
// button, by the window's close, by SIGTERM or SIGINT while it shows.
enum way_out { BY_ITS_BUTTON, BY_THE_WINDOWS_CLOSE, BY_SIGTERM, BY_SIGINT };

[[noreturn]] void leave_a_fatal_alert(way_out way)
{
  dialogfx::dialog_environment env;
  install_quit_signal_handlers();
  set_alert_dialog_form(run_alert_dialog);
  dialogfx::dialog_driver driver;
  driver.then([way](dialog&) {
    switch (way) {
    case BY_ITS_BUTTON:
      dialogfx::push_key(SDLK_RETURN);
      break;
    case BY_THE_WINDOWS_CLOSE: {
      SDL_Event quit = SDL_Event();
      quit.type = SDL_QUIT;
      dialogfx::push_event(quit);
      break;
    }
    case BY_SIGTERM:
      raise(SIGTERM);
      break;
    case BY_SIGINT:
      raise(SIGINT);
      break;
    }
  });
  // Left open by anything else, the alert would end with the script's end.
  driver.then([](dialog&) { std::exit(4); });
  driver.install();
  show_alert_dialog("The file could not be read.", fatalError);
  std::exit(3);
}

TEST(AlertDialogDeathTest, AFatalAlertEndsWithStatusOneHoweverItIsLeft)
{
  const struct {
    const char* what;
    way_out way;
  } ways[] = {{"its button", BY_ITS_BUTTON},
              {"the window's close", BY_THE_WINDOWS_CLOSE},
              {"SIGTERM", BY_SIGTERM},
              {"SIGINT", BY_SIGINT}};
  for (const auto& w : ways) {
    SCOPED_TRACE(w.what);
    EXPECT_EXIT(leave_a_fatal_alert(w.way), testing::ExitedWithCode(1), "");
  }
}

// In a fresh process: the screen is open, the dialogs are not.
TEST(AlertDialogDeathTest, AnAlertBeforeTheDialogsAreUpGoesToStandardError)
{
  // A forked child would inherit the dialogs the tests before opened.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(
      {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        SDL_SetVideoMode(640, 480, 16, SDL_SWSURFACE);
        run_alert_dialog("Too early.", infoError);
        run_alert_dialog("Still too early.", fatalError);
        std::exit(3);
      },
      testing::ExitedWithCode(3), "INFO: Too early.\nFATAL: Still too early.\n");
}

} // namespace
