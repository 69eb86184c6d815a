// The start-level chooser: the oath, then the levels to start at.
#include <cstring>
#include <string>

#include "game_flow.h"
#include "game_wad.h"
#include "game_window.h"
#include "screen.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"
#include "TextStrings.h"

namespace {

const int OATH_FONT = 4;
const int OATH_COLOR = 1;
const int QUOTE_COLOR = 8;
const char QUOTE_PREFIX[] = "[QUOTE]";

// The built-in oath; 0xD2..0xD5 are the interface font's curly quotes.
struct oath_line {
  const char* text; // none: a spacer
  int color;
};
const oath_line BUILT_IN_OATH[] = {
    {"Before proceeding any further, you", OATH_COLOR},
    {"must take the oath of the grimwatch:", OATH_COLOR},
    {nullptr, 0},
    {"\xD2I pledge to punch all switches,", QUOTE_COLOR},
    {"to never shoot where I could use grenades,", QUOTE_COLOR},
    {"to admit the existence of no level", QUOTE_COLOR},
    {"except Total Carnage,", QUOTE_COLOR},
    {"to never use Caps Lock as my \xD4run\xD5 key,", QUOTE_COLOR},
    {"and to never, ever, leave a single Vesk alive.\xD3", QUOTE_COLOR},
};

void append_spacer(dialog& d) { d.append_widget(new w_spacer(get_dialog_space(4))); }

void append_text(dialog& d, const char* text, int color) { d.append_widget(new w_static_text(text, OATH_FONT, color)); }

// Uses the interface's string set when it has at least one string, and the built-in oath
// otherwise; the two are never mixed.
void append_oath(dialog& d)
{
  int16 set = interface_oath_string_set();
  // The test for -1 comes first so that the other calls see only a real set number. No set, a
  // missing set and an empty one all give 0.
  size_t count = set != -1 && string_set_exists(set) ? count_strings_in_set(set) : 0;
  if (count == 0) {
    for (const oath_line& line : BUILT_IN_OATH) {
      if (line.text)
        append_text(d, line.text, line.color);
      else
        append_spacer(d);
    }
    return;
  }
  for (size_t i = 0; i < count; i++) {
    const char* text = get_cstring_from_set(set, int16(i));
    if (!text || !*text)
      append_spacer(d);
    else if (strncmp(text, QUOTE_PREFIX, strlen(QUOTE_PREFIX)) == 0)
      append_text(d, text + strlen(QUOTE_PREFIX), QUOTE_COLOR);
    else
      append_text(d, text, OATH_COLOR);
  }
}

}

// Returns the chosen level's number, or -1 when the player cancels or there is no level to choose.
int16 run_start_level_dialog(const std::vector<entry_point>& levels)
{
  dialog d;
  append_oath(d);
  append_spacer(d);
  append_text(d, "Start at level:", OATH_COLOR);
  // Kept in a variable because the selection is read from the widget after the dialog has run.
  w_levels* list = new w_levels(levels, &d);
  d.append_widget(list);
  append_spacer(d);
  d.append_widget(new w_button("CANCEL", close_dialog_reject, &d));

  // The chooser stands alone: the main menu under it is cleared, and drawn
  // again when it ends.
  blank_screen();
  // The empty list is tested after the dialog has run, so the oath is shown even then, and the
  // indexing below is never reached without a level.
  if (d.run_modal(true) != 0 || levels.empty())
    return -1;
  // The selection is a position in the list, not a level number: with levels numbered 0, 4 and 9,
  // selection 1 returns 4.
  return levels[list->get_selection()].level_number;
}
