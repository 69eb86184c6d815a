#include "gp2x_menus.h"

#include <cstdio>
#include <cstring>

#include <SDL.h>

#include "AtomicFileWriter.h"
#include "FileHandler.h"
#include "Packing.h"
#include "ViewControl.h"
#include "csmisc.h"
#include "display_area.h"
#include "game_wad.h"
#include "game_window.h"
#include "gp2x_buttons.h"
#include "input_task.h"
#include "interface.h"
#include "main_loop.h"
#include "menu_text.h"
#include "preferences.h"
#include "screen.h"
#include "screen_drawing.h"
#include "sdl_fonts.h"

// ---- Actions and schemes ----

const control_scheme_action control_scheme_actions[NUMBER_OF_CONTROL_ACTIONS] = {
    {0, ":Nothing"},
    {int32(_af_look_ahead), ":Center"},
    {int32(_af_look_up), ":Look Up"},
    {int32(_af_look_down), ":Look Down"},
    {int32(_af_turn_left), ":Turn Left"},
    {int32(_af_turn_right), ":Turn Right"},
    {int32(_af_move_forward), ":Forward"},
    {int32(_af_move_backward), ":Backward"},
    {int32(_af_sidestep_left), ":Sidestep Left"},
    {int32(_af_sidestep_right), ":Sidestep Right"},
    {int32(_af_trigger), ":Primary Fire"},
    {int32(_af_second_trigger), ":Secondary Fire"},
    {int32(_af_next_weapon), ":Weapons+"},
    {int32(_af_previous_weapon), ":Weapons-"},
    {int32(_af_action), ":Action"},
    {int32(_af_auto_map), ":Toggle Map"},
    {TOGGLE_LOOK_ACTION, ":Toggle Look"},
    {HOLD_LOOK_ACTION, ":Hold Look"},
};

namespace {
int action_index(int32 value)
{
  for (int i = 0; i < NUMBER_OF_CONTROL_ACTIONS; ++i)
    if (control_scheme_actions[i].value == value)
      return i;
  return NUMBER_OF_CONTROL_ACTIONS;
}

const char* action_label(int32 value)
{
  int index = action_index(value);
  return control_scheme_actions[index < NUMBER_OF_CONTROL_ACTIONS ? index : 0].label;
}

const int32 LOOK_UP = int32(_af_look_up), LOOK_DOWN = int32(_af_look_down);
const int32 TURN_LEFT = int32(_af_turn_left), TURN_RIGHT = int32(_af_turn_right);
const int32 FORWARD = int32(_af_move_forward), BACKWARD = int32(_af_move_backward);
const int32 SIDESTEP_LEFT = int32(_af_sidestep_left), SIDESTEP_RIGHT = int32(_af_sidestep_right);
const int32 FIRE = int32(_af_trigger), SECOND_FIRE = int32(_af_second_trigger);
const int32 NEXT_WEAPON = int32(_af_next_weapon), PREVIOUS_WEAPON = int32(_af_previous_weapon);
const int32 ACTION = int32(_af_action), MAP = int32(_af_auto_map), CENTER = int32(_af_look_ahead);

const char* const scheme_labels[] = {":Default", ":Default Swap", ":Skarn2X", ":Custom"};
const char* const button_labels[NUMBER_OF_GP2X_BUTTONS] = {"UP", "DOWN", "LEFT", "RIGHT", "SELECT", "CLICK", "VOL-",
                                                           "VOL+", "A",  "B",    "X",    "Y",     "L",     "R"};
} // namespace

int cycle_action(int32 value, int step)
{
  int index = action_index(value) + step;
  if (index > NUMBER_OF_CONTROL_ACTIONS - 1)
    return 0;
  if (index < 0)
    return NUMBER_OF_CONTROL_ACTIONS - 1;
  return index;
}

int32 gp2x_button_map[BUTTON_MAP_ROWS][2] = {};

const int32 builtin_control_schemes[NUMBER_OF_BUILTIN_SCHEMES][14][2] = {
    // Default
    {{LOOK_UP, 0}, {LOOK_DOWN, 0}, {TURN_LEFT, 0}, {TURN_RIGHT, 0}, {MAP, 0}, {CENTER, 0}, {ACTION, 0},
     {NEXT_WEAPON, 0}, {SIDESTEP_LEFT, 0}, {SIDESTEP_RIGHT, 0}, {BACKWARD, 0}, {FORWARD, 0}, {SECOND_FIRE, 0},
     {FIRE, 0}},
    // Default Swap
    {{FORWARD, 0}, {BACKWARD, 0}, {SIDESTEP_LEFT, 0}, {SIDESTEP_RIGHT, 0}, {MAP, 0}, {CENTER, 0}, {ACTION, 0},
     {NEXT_WEAPON, 0}, {TURN_LEFT, 0}, {TURN_RIGHT, 0}, {LOOK_DOWN, 0}, {LOOK_UP, 0}, {SECOND_FIRE, 0},
     {FIRE, 0}},
    // Skarn2X
    {{FORWARD, LOOK_UP}, {BACKWARD, LOOK_DOWN}, {TURN_LEFT, TURN_LEFT}, {TURN_RIGHT, TURN_RIGHT},
     {TOGGLE_LOOK_ACTION, 0}, {CENTER, 0}, {ACTION, 0}, {MAP, 0}, {PREVIOUS_WEAPON, 0}, {SECOND_FIRE, 0},
     {FIRE, 0}, {NEXT_WEAPON, 0}, {SIDESTEP_LEFT, 0}, {SIDESTEP_RIGHT, 0}},
};

void apply_control_scheme(uint16 scheme)
{
  if (scheme < NUMBER_OF_BUILTIN_SCHEMES)
    memcpy(gp2x_button_map, builtin_control_schemes[scheme], sizeof(builtin_control_schemes[scheme]));
}

// ---- The control-scheme file ----

const char* const control_scheme_file_name = "./gp2x.conf";

namespace {
// A value that is no action would reach the action flags as it stands.
int32 valid_action(int32 value)
{
  return action_index(value) < NUMBER_OF_CONTROL_ACTIONS ? value : 0;
}
} // namespace

bool read_control_scheme_file(const char* path)
{
  FILE* file = fopen(path, "rb");
  if (!file)
    return false;
  uint8 bytes[CONTROL_SCHEME_FILE_SIZE];
  size_t length = fread(bytes, 1, sizeof(bytes), file);
  fclose(file);

  const uint8* stored = bytes;
  if (length >= 2) {
    uint16 scheme;
    unpack_le_uint16(stored, scheme);
    input_prefs->control_scheme = scheme > CUSTOM_CONTROL_SCHEME ? CUSTOM_CONTROL_SCHEME : scheme;
    if (length >= 3)
      input_prefs->invert = *stored++ != 0;
  }
  // Only whole rows: half a row would pair one button's action with another's.
  stored = bytes + 3;
  size_t rows = length > 3 ? (length - 3) / 8 : 0;
  for (size_t row = 0; row < rows; ++row) {
    int32 primary, alternate;
    unpack_le_int32(stored, primary);
    unpack_le_int32(stored, alternate);
    gp2x_button_map[row][0] = valid_action(primary);
    gp2x_button_map[row][1] = valid_action(alternate);
  }
  apply_control_scheme(input_prefs->control_scheme);
  return length > 0;
}

bool write_control_scheme_file(const char* path)
{
  uint8 bytes[CONTROL_SCHEME_FILE_SIZE];
  uint8* stored = bytes;
  pack_le_uint16(stored, input_prefs->control_scheme);
  *stored++ = input_prefs->invert ? 1 : 0;
  for (int row = 0; row < BUTTON_MAP_ROWS; ++row) {
    pack_le_int32(stored, gp2x_button_map[row][0]);
    pack_le_int32(stored, gp2x_button_map[row][1]);
  }
  FileSpecifier target(path);
  return write_file_atomically(target,
                               [&](FileStream& stream) { return stream.write(int32(sizeof(bytes)), bytes); });
}

// ---- Drawing and timing ----

namespace {
const uint8 WHITE[3] = {255, 255, 255};
const uint8 RED[3] = {255, 0, 0};
const uint8 DARK_RED[3] = {200, 0, 0};
const uint8 GREY[3] = {200, 200, 200};
const uint8 DIM_GREY[3] = {155, 155, 155};

// A menu's input: every pass pumps SDL's events (so that the keyboard's
// state is current and a quit is heard) and reads the button word; the menu
// acts on the presses at most once per interval. A button held when the
// menu opens acts only once it has been released.
class MenuInput {
public:
  explicit MenuInput(uint32 interval_ms) : interval(interval_ms), presses(GP2X_PAD | GP2X_L | GP2X_R)
  {
    pump_events_while_blocked();
    last_acted = system_ticks_ms();
    presses.start_over(gp2x_read_buttons(), last_acted);
  }

  // The opening busy wait; what is pressed meanwhile acts after it.
  void wait(uint32 milliseconds)
  {
    const uint32 start = system_ticks_ms();
    while (!quit() && system_ticks_ms() - start < milliseconds)
      sample();
    last_acted = system_ticks_ms();
  }
  // True, with the buttons pressed, when the interval has passed since the
  // menu last acted.
  bool due(uint32& buttons)
  {
    sample();
    if (!pending || system_ticks_ms() - last_acted <= interval)
      return false;
    buttons = pending;
    pending = 0;
    last_acted = system_ticks_ms();
    return true;
  }
  // After a screen of its own, which read the buttons itself and was left
  // once its button was let go, the menu goes on: what is held now is a
  // new press.
  void resume()
  {
    last_acted = system_ticks_ms();
    presses.start_over(0, last_acted);
    pending = 0;
  }
  // The menu is left when the buttons that left it are let go, so that
  // what comes next does not take them for its own.
  void leave(uint32 buttons)
  {
    do
      sample();
    while (!quit() && (held & buttons));
  }
  bool quit() const { return quit_requested(); }

private:
  void sample()
  {
    pump_events_while_blocked();
    held = gp2x_read_buttons();
    pending |= presses.presses(held, system_ticks_ms());
  }

  uint32 interval;
  ButtonPresses presses;
  uint32 held = 0;
  uint32 pending = 0;
  uint32 last_acted = 0;
};

// Black on the window too: what was there before must not show through
// between the menu's lines.
void fill_black() { blank_screen(); }

void update_whole_screen()
{
  if (SDL_Surface* surface = SDL_GetVideoSurface())
    SDL_UpdateRect(surface, 0, 0, 0, 0);
}

void show_whole_surface() { gp2x_set_display_area(0, 0, 640, 480); }
void show_menu_area() { gp2x_set_display_area(160, 0, 320, 240); }
} // namespace

// ---- The slot lists ----

namespace {
const int NUMBER_OF_SLOTS = 10;

// The directory a list of that kind looks into and puts its result in.
FileSpecifier slot_directory(int16 kind, const FileSpecifier* preset, bool for_opening)
{
  FileSpecifier directory;
  if (kind == _file_type_saved_game)
    directory = saved_games_dir;
  else if (kind == _file_type_film)
    directory = recordings_dir;
  else if (for_opening && kind == _file_type_map)
    directory.set_to_first_data_dir();
  else if (for_opening && kind == 12 && preset) {
    preset->get_parent_directory(directory);
    if (!directory.exists_as_directory())
      directory = local_data_dir;
  } else
    directory = local_data_dir;
  return directory;
}

struct slot_line {
  bool exists;
  char text[64];
};

void slot_file(const FileSpecifier& directory, int slot, FileSpecifier& file)
{
  char name[16];
  snprintf(name, sizeof(name), "Save %i", slot);
  file = directory;
  file.append_part(name);
}

// Reads the ten slots of the directory; whether any exists.
bool list_slots(const FileSpecifier& directory, slot_line lines[NUMBER_OF_SLOTS])
{
  bool any = false;
  for (int n = 1; n <= NUMBER_OF_SLOTS; ++n) {
    FileSpecifier file;
    slot_file(directory, n, file);
    slot_line& line = lines[n - 1];
    line.exists = file.exists_as_file();
    if (line.exists)
      snprintf(line.text, sizeof(line.text), "Save %i - (%ui)", n, unsigned(file.get_modification_date()));
    else
      snprintf(line.text, sizeof(line.text), "Save %i - Empty", n);
    any = any || line.exists;
  }
  return any;
}

const int SLOT_TOP = 20, SLOT_SPACING = 15;
// Below the ten lines, one line's space after the last: between them it
// would cross two of them.
const int NO_SAVES_Y = SLOT_TOP + SLOT_SPACING * (NUMBER_OF_SLOTS + 1);

// The list's loop: the chosen slot (1..10), or 0 when cancelled.
int run_slot_list(MenuInput& input, const slot_line lines[NUMBER_OF_SLOTS], bool any, bool for_opening)
{
  int selected = 0;
  while (!input.quit()) {
    for (int i = 0; i < NUMBER_OF_SLOTS; ++i) {
      const uint8* colour;
      if (!for_opening)
        colour = i == selected ? RED : WHITE;
      else if (lines[i].exists)
        colour = i == selected ? RED : WHITE;
      else
        colour = i == selected ? DARK_RED : GREY;
      draw_centred_text(lines[i].text, SLOT_TOP + SLOT_SPACING * i, colour);
    }
    if (for_opening && !any)
      draw_centred_text("no saves found", NO_SAVES_Y, WHITE);

    uint32 buttons = 0;
    if (!input.due(buttons))
      continue;
    if ((buttons & GP2X_UP) && selected > 0)
      --selected;
    if ((buttons & GP2X_DOWN) && selected < NUMBER_OF_SLOTS - 1)
      ++selected;
    if ((buttons & GP2X_X) && (!for_opening || lines[selected].exists)) {
      input.leave(GP2X_X);
      return selected + 1;
    }
    if (buttons & GP2X_A) {
      input.leave(GP2X_A);
      return 0;
    }
  }
  return 0;
}
} // namespace

bool choose_saved_game_slot(FileSpecifier& file, int16 file_kind, const FileSpecifier* preset)
{
  FileSpecifier directory = slot_directory(file_kind, preset, true);
  MenuInput input(200);
  update_whole_screen();
  fill_black();
  input.wait(1000);
  show_menu_area();

  slot_line lines[NUMBER_OF_SLOTS];
  bool any = list_slots(directory, lines);
  int slot = run_slot_list(input, lines, any, true);
  if (slot)
    slot_file(directory, slot, file);
  show_whole_surface();
  return slot != 0;
}

bool choose_save_slot(FileSpecifier& file, int16 file_kind, const char*, const char*)
{
  FileSpecifier directory = slot_directory(file_kind, nullptr, false);
  MenuInput input(200);
  // 60 pixels right of the other lists, so the centred lines stand left of
  // the LCD's centre.
  gp2x_set_display_area(220, 0, 320, 240);
  update_whole_screen();
  fill_black();
  input.wait(1000);

  slot_line lines[NUMBER_OF_SLOTS];
  bool any = list_slots(directory, lines);
  int slot = run_slot_list(input, lines, any, false);
  if (slot)
    slot_file(directory, slot, file);
  show_whole_surface();
  return slot != 0;
}

// ---- The pause menu ----

namespace {
enum { SAVE_ENTRY, LOAD_ENTRY, OPTIONS_ENTRY, QUIT_ENTRY, NUMBER_OF_PAUSE_ENTRIES };
const char* const pause_entries[NUMBER_OF_PAUSE_ENTRIES] = {"Save Game", "Load Game", "Options", "Quit Game"};
const int8 SAVE_ITEM = 2, END_GAME_ITEM = 4;

// True when a saved game was picked and loaded. A slot that does not load
// has shown its alert, and the list comes back.
bool load_from_pause_menu()
{
  // A network game cannot be swapped for a saved one.
  if (game_is_networked)
    return false;
  FileSpecifier file;
  while (choose_saved_game_slot(file, _file_type_saved_game, nullptr))
    if (load_saved_game(file))
      return true;
  return false;
}
} // namespace

int8 run_pause_menu()
{
  MenuInput input(200);
  show_menu_area();
  fill_black();
  input.wait(500);

  int8 result = -1;
  int cursor = 0;
  while (result < 0 && !input.quit()) {
    for (int i = 0; i < NUMBER_OF_PAUSE_ENTRIES; ++i)
      draw_centred_text(pause_entries[i], 20 + 20 * i, i == cursor ? RED : WHITE);

    uint32 buttons = 0;
    if (!input.due(buttons))
      continue;
    if ((buttons & GP2X_UP) && cursor > 0)
      --cursor;
    if ((buttons & GP2X_DOWN) && cursor < NUMBER_OF_PAUSE_ENTRIES - 1)
      ++cursor;
    if (buttons & GP2X_X) {
      switch (cursor) {
      case SAVE_ENTRY:
        result = SAVE_ITEM;
        input.leave(GP2X_X);
        break;
      case LOAD_ENTRY:
        // Loading replaces the game at once: nothing is left to perform.
        if (load_from_pause_menu()) {
          result = 0;
        } else {
          show_menu_area();
          fill_black();
        }
        break;
      case OPTIONS_ENTRY:
        run_control_scheme_screen();
        fill_black();
        break;
      case QUIT_ENTRY:
        result = END_GAME_ITEM;
        input.leave(GP2X_X);
        break;
      }
      // The list or screen just left read the buttons itself.
      if (result < 0)
        input.resume();
    } else if (buttons & GP2X_START) {
      result = 0;
      input.leave(GP2X_START);
    }
  }
  if (result < 0)
    result = 0;

  show_whole_surface();
  blank_screen();
  recenter_mouse_pointer();
  update_hud(-1);
  return result;
}

// ---- The control-scheme screen ----

namespace {
const int SCHEME_ROW = 0, INVERT_ROW = 1, FIRST_BUTTON_ROW = 2, LAST_ROW = 15;

struct scheme_screen {
  int32 working[NUMBER_OF_GP2X_BUTTONS][2];
  uint16 scheme;
  bool invert;
  int cursor = 0;

  const int32* shown_row(int button) const
  {
    return scheme < NUMBER_OF_BUILTIN_SCHEMES ? builtin_control_schemes[scheme][button] : working[button];
  }

  void draw() const
  {
    int w = menu_text_width("Invert Y Axis") + 10;
    draw_menu_text("Control Scheme", 20, 20, cursor == SCHEME_ROW ? RED : WHITE);
    draw_menu_text(scheme_labels[scheme], w + 20, 20, cursor == SCHEME_ROW ? RED : WHITE);
    draw_menu_text("Invert Y Axis", 20, 32, cursor == INVERT_ROW ? RED : WHITE);
    draw_menu_text(invert ? ":Y" : ":N", w + 20, 32, cursor == INVERT_ROW ? RED : WHITE);
    for (int button = 0; button < NUMBER_OF_GP2X_BUTTONS; ++button) {
      int row = FIRST_BUTTON_ROW + button;
      const uint8* colour = cursor == row ? RED : scheme < NUMBER_OF_BUILTIN_SCHEMES ? DIM_GREY : WHITE;
      int y = 20 + 12 * row;
      draw_menu_text(button_labels[button], 20, y, colour);
      draw_menu_text(action_label(shown_row(button)[0]), w / 2 + 20, y, colour);
      draw_menu_text(action_label(shown_row(button)[1]), w / 2 + 150, y, colour);
    }
  }

  void handle(uint32 buttons)
  {
    int last = scheme == CUSTOM_CONTROL_SCHEME ? LAST_ROW : INVERT_ROW;
    if ((buttons & GP2X_UP) && cursor > 0)
      --cursor;
    if ((buttons & GP2X_DOWN) && cursor < last)
      ++cursor;
    int step = (buttons & GP2X_LEFT) ? -1 : (buttons & GP2X_RIGHT) ? 1 : 0;
    int alternate_step = (buttons & GP2X_L) ? -1 : (buttons & GP2X_R) ? 1 : 0;
    if (step || (alternate_step && cursor >= FIRST_BUTTON_ROW))
      fill_black();
    if (cursor == SCHEME_ROW && step) {
      if (step < 0 && scheme > 0)
        --scheme;
      if (step > 0 && scheme < CUSTOM_CONTROL_SCHEME)
        ++scheme;
    } else if (cursor == INVERT_ROW && step)
      invert = !invert;
    else if (cursor >= FIRST_BUTTON_ROW) {
      int32* row = working[cursor - FIRST_BUTTON_ROW];
      int primary = step ? cycle_action(row[0], step) : action_index(row[0]);
      int alternate = alternate_step ? cycle_action(row[1], alternate_step) : action_index(row[1]);
      // What rests under the cursor is stored as a table value: anything
      // else becomes nothing.
      row[0] = primary < NUMBER_OF_CONTROL_ACTIONS ? control_scheme_actions[primary].value : 0;
      row[1] = alternate < NUMBER_OF_CONTROL_ACTIONS ? control_scheme_actions[alternate].value : 0;
    }
  }

  void store() const
  {
    memcpy(gp2x_button_map, scheme < NUMBER_OF_BUILTIN_SCHEMES ? builtin_control_schemes[scheme] : working,
           sizeof(working));
    input_prefs->control_scheme = scheme;
    input_prefs->invert = invert;
    // The file is optional: a failure to write it keeps the old one.
    write_control_scheme_file();
  }
};
} // namespace

bool run_control_scheme_screen()
{
  MenuInput input(100);
  gp2x_set_display_area(0, 0, 320, 240);
  fill_black();
  input.wait(500);

  scheme_screen screen;
  memcpy(screen.working, gp2x_button_map, sizeof(screen.working));
  screen.scheme = input_prefs->control_scheme > CUSTOM_CONTROL_SCHEME ? CUSTOM_CONTROL_SCHEME
                                                                      : input_prefs->control_scheme;
  screen.invert = input_prefs->invert;

  bool stored = false;
  while (!input.quit()) {
    screen.draw();
    uint32 buttons = 0;
    if (!input.due(buttons))
      continue;
    screen.handle(buttons);
    if (buttons & GP2X_X) {
      screen.store();
      stored = true;
      input.leave(GP2X_X);
      break;
    }
    if (buttons & GP2X_START) {
      input.leave(GP2X_START);
      break;
    }
  }

  show_menu_area();
  fill_black();
  update_whole_screen();
  return stored;
}
