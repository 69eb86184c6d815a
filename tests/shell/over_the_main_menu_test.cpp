// What stands on the screen over the main menu: an alert and the start-level
// chooser have the screen to themselves while they run (nothing of the menu
// shows beside them), and the whole menu is drawn again when they end.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <SDL.h>

#include "ViewControl.h"
#include "alert_dialog.h"
#include "dialog_driver.h"
#include "game_flow.h"
#include "interface.h"
#include "sdl_dialogs.h"
#include "screen_drawing.h"
#include "sdl_fonts.h"

namespace {

// Pixels that are not black on the screen, outside the rectangle.
int lit_pixels_outside(const SDL_Rect& inside)
{
  SDL_Surface* screen = SDL_GetVideoSurface();
  const uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
  int lit = 0;
  SDL_LockSurface(screen);
  for (int y = 0; y < screen->h; ++y)
    for (int x = 0; x < screen->w; ++x) {
      if (x >= inside.x && x < inside.x + inside.w && y >= inside.y && y < inside.y + inside.h)
        continue;
      const uint8* row = static_cast<const uint8*>(screen->pixels) + y * screen->pitch;
      uint32 value = 0;
      memcpy(&value, row + x * screen->format->BytesPerPixel, screen->format->BytesPerPixel);
      lit += value != black;
    }
  SDL_UnlockSurface(screen);
  return lit;
}

int lit_pixels() { return lit_pixels_outside({0, 0, 0, 0}); }

TEST(OverTheMainMenu, AlertsAndTheStartLevelChooserStandAloneAndTheMenuComesBack)
{
  dialogfx::dialog_environment env;
  font_spec_update(*get_view_font());
  const struct {
    const char* what;
    std::function<void()> run;
  } dialogs[] = {
      {"an alert", [] { run_alert_dialog("The saved game could not be read.", infoError); }},
      {"the start-level chooser", [] { EXPECT_EQ(choose_start_level(), -1); }},
  };
  game_state = game_state_data();
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.what);
    show_main_menu();
    const int menu = lit_pixels();
    ASSERT_GT(menu, 100) << "the entries and the build text are drawn";

    int beside = -1;
    dialogfx::dialog_driver driver;
    driver.then([&beside](dialog& shown) {
      // SDL draws the dialog's pointer into the screen: not counted.
      const int cursor = SDL_ShowCursor(SDL_DISABLE);
      beside = lit_pixels_outside(shown.rect);
      SDL_ShowCursor(cursor);
      shown.close_with(-1);
    });
    driver.install();
    d.run();
    EXPECT_EQ(beside, 0) << "nothing of the menu beside the dialog";
    EXPECT_EQ(top_dialog, nullptr);
    EXPECT_EQ(lit_pixels(), menu) << "the menu whole again, and nothing else";
  }
}

} // namespace
