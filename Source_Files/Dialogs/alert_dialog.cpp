// The alerts' dialog form.
#include "alert_dialog.h"

#include <cstdio>
#include <string>
#include <vector>

#include "interface.h"
#include "screen.h"
#include "sdl_dialogs.h"
#include "sdl_fonts.h"
#include "sdl_widgets.h"

namespace {

// Theme indexes the alert dialog uses.
const int ALERT_TITLE_FONT = 0;
const int ALERT_TITLE_COLOR = 1;
const int ALERT_TEXT_FONT = 4;
const int ALERT_TEXT_COLOR = 8;
const size_t ALERT_SPACE = 4;

} // namespace

void run_alert_dialog(const char* message, alert_kind kind)
{
  const bool fatal = (kind == fatalError);
  if (!dialog_surface) {
    // The screen is open but the dialogs are not yet: the alert is told as
    // without a screen.
    fprintf(stderr, "%s: %s\n", fatal ? "FATAL" : "INFO", message);
    return;
  }
  dialog* d = new dialog;
  d->append_widget(new w_static_text(fatal ? "ERROR" : "WARNING", ALERT_TITLE_FONT, ALERT_TITLE_COLOR));
  d->append_widget(new w_spacer(get_dialog_space(ALERT_SPACE)));

  uint16 style = 0;
  const sdl_font_info* font = get_dialog_font(ALERT_TEXT_FONT, style);
  const std::vector<std::string> lines = break_alert_message(
      message, ALERT_LINE_WIDTH, [font, style](uint8 c) { return glyph_advance(c, font, style); });
  for (const std::string& line : lines)
    d->append_widget(new w_static_text(line.c_str(), ALERT_TEXT_FONT, ALERT_TEXT_COLOR));

  d->append_widget(new w_spacer(get_dialog_space(ALERT_SPACE)));
  d->append_widget(new w_button(fatal ? "QUIT" : "OK", close_dialog_accept, d));

  // Alone on the screen: whatever it would stand over (the main menu, a
  // slot list) is cleared first and drawn again after it.
  if (!top_dialog)
    blank_screen();
  show_mouse_cursor();
  d->run_modal(true);

  if (!fatal && top_dialog == nullptr)
    refresh_screen_on_activation();
  delete d;
}
