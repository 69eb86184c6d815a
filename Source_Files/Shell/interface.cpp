// The game state record, its timers and the picture sequences, and the
// handheld's main menu.
#include "interface.h"

#include <cstdio>

#include "csalerts.h"
#include "cscluts.h"
#include "csmisc.h"
#include "fades.h"
#include "films.h"
#include "find_files.h"
#include "game_flow.h"
#include "game_wad.h"
#include "preferences_dialogs.h"
#include "sdl_dialogs.h"
#include "game_window.h"
#include "display_area.h"
#include "gp2x_buttons.h"
#include "images.h"
#include "input_source.h"
#include "input_task.h"
#include "Logging.h"
#include "main_loop.h"
#include "menu_text.h"
#include "music.h"
#include "preferences.h"
#include "resource_manager.h"
#include "screen.h"
#include "screen_drawing.h"
#include "shapes.h"
#include "solenari2.h"
#include "sound_manager.h"
#include "XML_LevelScript.h"


// Shared by nearly everything below. The phase counts down in thirtieths of a second and
// interface_idle acts when it runs out; current_screen is the index within a picture sequence, or
// the level number during _change_level.
game_state_data game_state = {};

namespace {

// Indexed directly by game state, so the rows must keep the order of the state values. Each row
// holds the first picture's number, the number of pictures and the time for each: the intro shows
// 1000 to 1002 for 215 ticks, about 7 seconds each. A count of 0 makes the callers pass over the
// sequence.
const screen_data display_screens[NUMBER_OF_SCREENS] = {
    {1000, 3, 215},               // _showing_intro
    {1100, 1, 0},                 // _display_main_menu
    {1500, 0, 7000},              // _showing_chapter
    {1200, 0, 300},               // _showing_prologue
    {1300, 1, INDEFINITE_PHASE},  // _showing_epilogue
    {1400, 7, 27000},             // _showing_credits
    {1001, 1, 300},               // _showing_demo_interlude
    {1800, 0, INDEFINITE_PHASE},  // _showing_closing
};

void (*state_observer)(int16, int16) = nullptr;
// While this is set, requests for a new state or level go to it and leave the record here
// untouched.
const game_flow_requests* taken_requests = nullptr;

// The colour table of the picture on screen and the depth it was built at,
// and its working copy while the interface fade runs on it.
color_table* current_picture_clut = nullptr;
int16 current_picture_clut_depth = 0;
color_table* animated_color_table = nullptr;
bool interface_fade_in_progress = false;
int16 screen_bit_depth() { return current_world_pixel_format().bit_depth; }

// Once a picture was shown, a missing picture no longer moves the sequence on.
bool shown_a_picture = false;

const char* const main_menu_entries[] = {"New Game", "Load Game", "Options", "Exit"};
void draw_main_menu();

// Stamps the clock along with the phase, so time spent loading or waiting beforehand is not taken
// off the new phase.
void picture_timer(int32 phase)
{
  game_state.phase = phase;
  game_state.last_ticks_on_idle = system_ticks_ms();
}

} // namespace

const screen_data* get_screen_data(int16 index)
{
  vassert(index >= 0 && index < NUMBER_OF_SCREENS);
  return &display_screens[index];
}

void set_game_flow_requests(const game_flow_requests* requests) { taken_requests = requests; }
const game_flow_requests* get_game_flow_requests() { return taken_requests; }

void set_game_state_observer(void (*observer)(int16, int16)) { state_observer = observer; }

void set_game_state(int16 new_state)
{
  int16 old_state = game_state.state;
  // Stored before the observer runs, so the observer already reads the new state through
  // get_game_state.
  game_state.state = new_state;
  if (state_observer)
    state_observer(old_state, new_state);
}

int16 get_game_state() { return game_state.state; }
int16 get_game_user() { return game_state.user; }

bool game_is_played_live()
{
  vassert(game_state.state == _game_in_progress || game_state.state == _switch_demo);
  return game_state.user == _single_player || game_state.user == _network_player;
}

void set_change_level_destination(int16 level_number)
{
  if (taken_requests) {
    taken_requests->set_change_level_destination(level_number);
    return;
  }
  // current_screen doubles as the destination level, which holds only in this state, so
  // _change_level has to be requested first.
  vassert(game_state.state == _change_level);
  game_state.current_screen = level_number;
}

void request_game_state(int16 new_state)
{
  if (taken_requests) {
    taken_requests->request_game_state(new_state);
    return;
  }
  // With no game running there is nothing to wind up: the state changes at once and the phase is
  // left as it was.
  if (game_state.state != _game_in_progress) {
    set_game_state(new_state);
    return;
  }
  // During a game, most requests only mark the state and set the phase to 0; the work is then done
  // by run_expiry_action from interface_idle, not inside the caller. Quitting and returning to the
  // menu finish the game right here.
  switch (new_state) {
  case _showing_epilogue:
    set_game_state(_begin_display_of_epilogue);
    game_state.phase = 0;
    break;
  case _quitting:
    finish_game(false);
    display_quit_screens();
    break;
  case _returning_to_menu:
    finish_game(true);
    break;
  case _switch_demo:
  case _revert_game:
  case _change_level:
    set_game_state(new_state);
    game_state.phase = 0;
    break;
  default:
    vassert_msg(false, "Assertion failed: false");
  }
}

namespace {

void expire_switch_demo()
{
  switch (game_state.user) {
  case _demo: {
    // In this file finish_game gets false where the caller goes on to a screen of its own, as
    // here, and true where nothing follows the call.
    finish_game(false);
    set_game_state(_showing_demo_interlude);
    game_state.current_screen = 0;
    const screen_data* interlude = get_screen_data(_showing_demo_interlude);
    if (interlude->screen_count == 0) {
      show_main_menu();
    } else {
      picture_timer(interlude->duration);
      display_screen(interlude->screen_base);
    }
    break;
  }
  case _replay:
    finish_game(true);
    break;
  default:
    vassert_msg(false, "Assertion failed: false");
  }
}

void expire_revert_game()
{
  if (revert_single_player_game()) {
    set_game_state(_game_in_progress);
    // 450 ticks are 15 seconds; during a game the phase is merely refilled when it runs out.
    picture_timer(450);
    redraw_interface_panel();
  } else {
    report_game_error();
    finish_game(true);
  }
}

void expire_begin_epilogue()
{
  finish_game(false);
  play_intro_music();
  // Keeps the music fed for about 10 ms before the movie and picture calls below.
  uint32 start = system_ticks_ms();
  while (system_ticks_ms() - start < 10)
    music_idle();
  set_game_state(_showing_epilogue);
  game_state.current_screen = 0;
  // With the phase at 0, the first idle pass after the movie and the end screens calls
  // next_game_screen. The epilogue row has one screen, so index 1 is past its end and the main
  // menu follows.
  picture_timer(0);
  hide_mouse_cursor();
  select_end_movie();
  int16 first = 0;
  int16 count = 0;
  select_end_screens(&first, &count);
  // Each call blocks until its picture is done and then puts _showing_epilogue back, so the state
  // holds across the loop.
  for (int16 i = 0; i < count; ++i)
    show_scenario_screen(int16(1500 + first + i), true, true);
  show_mouse_cursor();
}

void expire_demo_attempt()
{
  // If no demo starts, the next attempt comes after 900 ticks, 30 seconds.
  if (!begin_game(_demo, false))
    game_state.phase = 900;
}

void run_expiry_action()
{
  switch (game_state.state) {
  case _showing_intro:
  case _showing_prologue:
  case _showing_epilogue:
  case _showing_credits:
  case _showing_closing:
    next_game_screen();
    break;
  case _display_main_menu:
  case _showing_demo_interlude:
    expire_demo_attempt();
    break;
  case _game_in_progress:
    game_state.phase = 450;
    break;
  case _returning_to_menu:
    show_main_menu();
    break;
  case _switch_demo:
    expire_switch_demo();
    break;
  case _revert_game:
    expire_revert_game();
    break;
  case _begin_display_of_epilogue:
    expire_begin_epilogue();
    break;
  case _showing_chapter:
  case _quitting:
  case _change_level:
  case _network_game_over:
  default:
    logNote("Chapter heading...");
    break;
  }
}

} // namespace

void interface_idle()
{
  uint32 now = system_ticks_ms();
  // Under 34 ms this gives 0 ticks and the stamp is left alone, so short passes add up. 100 ms
  // gives 3 ticks; 50 ms gives 1, and the remainder is dropped when the stamp moves.
  int16 ticks = int16(uint32((now - game_state.last_ticks_on_idle) * 30u / 1000u));
  // A phase of 0 is acted on at once, without waiting for a whole tick; skip_current_picture and
  // request_game_state rely on this.
  if (ticks != 0 || game_state.phase == 0) {
    if (game_state.phase != INDEFINITE_PHASE) {
      game_state.phase -= ticks;
      game_state.last_ticks_on_idle = now;
      if (game_state.phase <= 0)
        run_expiry_action();
    } else {
      // The stamp keeps moving, so a phase set directly later is not charged for the time spent
      // here.
      game_state.last_ticks_on_idle = now;
    }
  }

  // The state is read afresh, since the expiry action may just have started or ended a game.
  if (game_state.state == _game_in_progress) {
    world_tick_result result = world_tick();
    // The world is ticked either way, but drawn only while the controller is on and something
    // changed.
    if (get_keyboard_controller_status() && result.changed)
      render_screen(result.ticks);
  } else if (interface_fade_in_progress) {
    if (!step_screen_fade())
      stop_interface_fade();
  }
}

void initialize_game_state()
{
  game_state.user = _single_player;
  game_state.current_screen = 0;
  game_state.main_menu_display_count = 0;
  set_game_state(_showing_intro);
  clear_screen();
  const screen_data* intro = get_screen_data(_showing_intro);
  if (intro->screen_count == 0) {
    show_main_menu();
  } else {
    play_intro_music();
    picture_timer(intro->duration);
    display_screen(intro->screen_base);
  }
}

void next_game_screen()
{
  stop_interface_fade();
  game_state.current_screen += 1;
  const screen_data* data = get_screen_data(game_state.state);
  if (game_state.current_screen < data->screen_count) {
    // A missing picture gets a phase of 0, so the next idle pass steps on to the one after it.
    if (images_file_has_picture(int16(data->screen_base + game_state.current_screen))) {
      picture_timer(data->duration);
      display_screen(data->screen_base);
    } else {
      picture_timer(0);
    }
    return;
  }
  // The closing pictures lead to _quitting, with the music faded out; other sequences lead back to
  // the menu.
  if (game_state.state == _showing_closing) {
    close_picture_with_fade(int16(data->screen_base + game_state.current_screen), true);
    set_game_state(_quitting);
  } else {
    show_main_menu();
  }
}

void display_screen(int16 base)
{
  int16 picture = int16(base + game_state.current_screen);
  if (images_file_has_picture(picture)) {
    // The running fade uses the current colour table, so it has to end before that table is closed
    // and replaced.
    stop_interface_fade();
    // Fades the old picture out and frees its table; the pointer would otherwise be overwritten
    // below and the table leaked.
    if (current_picture_clut)
      close_picture_with_fade(picture, false);
    current_picture_clut = colors_for_picture(IMAGES_FILE_SELECTOR, picture);
    if (current_picture_clut) {
      current_picture_clut_depth = screen_bit_depth();
      if (current_picture_clut_depth == 8)
        push_colors_to_display(current_picture_clut);
      run_screen_fade_to_end(_fade_start_cinematic_fade_in, current_picture_clut);
      show_images_picture(picture);
      shown_a_picture = true;
      hide_mouse_cursor();
      vassert(!interface_fade_in_progress);
      // The working copy lives until stop_interface_fade deletes it. begin_screen_fade only starts
      // the fade; interface_idle steps it, so the shell keeps running while the picture comes up.
      animated_color_table = new color_table;
      copy_color_table(animated_color_table, current_picture_clut);
      interface_fade_in_progress = true;
      begin_screen_fade(_fade_long_cinematic_fade_in, current_picture_clut, animated_color_table);
      return;
    }
  }
  logNote("Didn't draw: %d;g", picture);
  // Before the first picture was shown a missing one moves the sequence on,
  // so that a picture-less start still reaches the main menu.
  if (!shown_a_picture)
    next_game_screen();
}

// Takes effect on the next interface_idle, which treats the phase as run out.
void skip_current_picture() { game_state.phase = 0; }

void forget_shown_pictures() { shown_a_picture = false; }

void stop_interface_fade()
{
  if (!interface_fade_in_progress)
    return;
  // The fade must end before the table it animates is deleted.
  end_screen_fade();
  interface_fade_in_progress = false;
  vassert(animated_color_table);
  delete animated_color_table;
  animated_color_table = nullptr;
  // A fade stopped half way leaves its colours in the 8-bit palette, so the picture's full colours
  // are put back.
  if (screen_bit_depth() == 8 && current_picture_clut)
    push_colors_to_display(current_picture_clut);
  // display_screen hid the cursor, and the menu needs it again.
  if (game_state.state == _display_main_menu)
    show_mouse_cursor();
}

// Blocks until the fade-out is over. A picture's colour table must be loaded; afterwards it is
// freed and the pointer is null, which other functions here test to see whether a picture is up.
void close_picture_with_fade(int16 picture, bool fade_music)
{
  vassert(current_picture_clut);
  // The table was built for another depth, so it is built again for the present one; if that
  // fails, the old table stays in use.
  if (screen_bit_depth() != current_picture_clut_depth) {
    if (color_table* rebuilt = colors_for_picture(IMAGES_FILE_SELECTOR, picture)) {
      delete current_picture_clut;
      current_picture_clut = rebuilt;
      current_picture_clut_depth = screen_bit_depth();
    }
  }
  hide_mouse_cursor();
  color_table fading;
  copy_color_table(&fading, current_picture_clut);
  if (fade_music)
    fade_out_music(500);
  begin_screen_fade(_fade_cinematic_fade_out, current_picture_clut, &fading);
  // Nothing else runs during this loop, so the music is fed from here.
  while (step_screen_fade())
    music_idle();
  if (fade_music) {
    // The music's fade may outlast the picture's, so it is waited for before the music is stopped.
    while (music_is_playing())
      music_idle();
    stop_music();
  }
  clear_screen();
  run_screen_fade_to_end(_fade_end_cinematic_fade_out, current_picture_clut);
  delete current_picture_clut;
  current_picture_clut = nullptr;
}

// Clears the way for a dialog or a film; with no picture up, only the palette step is left.
void leave_menu_picture()
{
  if (current_picture_clut)
    close_picture_with_fade(1100, true);
  if (screen_bit_depth() == 8) {
    // At 8 bits the palette still belongs to the picture, so a general colour cube replaces it.
    if (color_table* cube = make_color_cube()) {
      push_colors_to_display(cube);
      delete cube;
    }
  }
}

void clear_screen()
{
  // Drawing is sent to the screen for this fill only; the earlier target has to be restored, or
  // later drawing would land in the wrong place.
  redirect_drawing_to_screen();
  fill_rect_with_interface_color(nullptr, 2);
  restore_drawing_surface();
}

void display_quit_screens()
{
  const screen_data* closing = get_screen_data(_showing_closing);
  // The closing row holds 0 screens, so with the present table this goes straight to _quitting.
  if (closing->screen_count == 0) {
    game_state.phase = 0;
    set_game_state(_quitting);
    return;
  }
  set_game_state(_showing_closing);
  game_state.current_screen = 0;
  game_state.user = _single_player;
  picture_timer(closing->duration);
  display_screen(closing->screen_base);
}

// Shows one scenario picture from start to finish and returns only when it is over. Unlike
// display_screen it does not depend on interface_idle, so it can be called in the middle of a
// level change or the epilogue.
void show_scenario_screen(int16 picture, bool fade_world_first, bool slow)
{
  // Once a quit is pending the pictures are passed over.
  if (quit_requested() || !scenario_has_picture(picture))
    return;
  // The state is _showing_chapter only while the picture is up; the caller's state comes back at
  // the end, also when no colour table could be made.
  int16 remembered = game_state.state;
  set_game_state(_showing_chapter);
  stop_all_sounds();
  if (fade_world_first) {
    run_screen_fade_to_end(_fade_cinematic_fade_out, world_color_table);
    clear_screen();
  }
  current_picture_clut = colors_for_picture(SCENARIO_FILE_SELECTOR, picture);
  if (current_picture_clut) {
    current_picture_clut_depth = screen_bit_depth();
    if (current_picture_clut_depth == 8)
      push_colors_to_display(current_picture_clut);
    run_screen_fade_to_end(_fade_start_cinematic_fade_in, current_picture_clut);
    show_scenario_picture(picture);
    // Declared outside the sound test so that the data lives until stop_sound_resource below.
    ResourceBlock sound;
    if (scenario_sound_resource(picture, sound))
      play_sound_resource(sound);
    run_screen_fade_to_end(_fade_long_cinematic_fade_in, current_picture_clut);
    scroll_scenario_picture(picture, slow);
    // A slow picture waits for a press without limit; others go on by themselves.
    wait_for_press_while_blocked(slow ? WAIT_WITHOUT_LIMIT : 10000);
    close_picture_with_fade(picture, false);
    stop_sound_resource();
  }
  set_game_state(remembered);
}

void redraw_current_picture()
{
  if (game_state.state == _display_main_menu) {
    // Whatever was drawn over the menu (a dialog, a list) goes with it.
    draw_main_menu();
  } else if (current_picture_clut) {
    const screen_data* data = get_screen_data(game_state.state);
    show_images_picture(int16(data->screen_base + game_state.current_screen));
  }
}

void refresh_screen_on_activation()
{
  // A range test, so it depends on the picture states being numbered without a gap from
  // _showing_intro to _showing_closing.
  if (game_state.state >= _showing_intro && game_state.state <= _showing_closing) {
    redraw_current_picture();
  } else if (game_state.state == _game_in_progress) {
    redraw_hud_and_colors();
  }
}

namespace {
// The menu on a black screen: its entries and the build text.
void draw_main_menu()
{
  blank_screen();
  draw_main_menu_entries();
  const char* build = "SDL GP2X Oct 23 2006";
  const uint8 grey[3] = {64, 64, 64};
  // The text's own width is taken off the screen width, which puts it against the right edge.
  draw_menu_text(build, video_surface_width() - menu_text_width(build),
                 video_surface_height() - menu_font_height() / 3, grey);
}
} // namespace

void show_main_menu()
{
  gp2x_set_display_area(160, 0, 320, 240);
  wait_while_blocked(500);
  // Set after the wait, so the menu gets its full 30 seconds before a demo is tried.
  picture_timer(900);
  game_state.current_screen = 0;
  set_game_state(_display_main_menu);
  game_state.user = _single_player;
  // Only the first display of the menu starts the music; later returns leave it silent if it has
  // ended.
  if (!music_is_playing() && game_state.main_menu_display_count == 0)
    play_intro_music();
  draw_main_menu();
  game_state.main_menu_display_count += 1;
  // The button that led here (X of a menu just left, a key of the game just
  // ended) does not act in the menu before it is let go.
  reset_main_menu_input();
}

void draw_main_menu_entries()
{
  const uint8 white[3] = {255, 255, 255}, red[3] = {255, 0, 0};
  for (int16 i = 0; i < 4; ++i) {
    const char* text = main_menu_entries[i];
    bool lit = i == game_state.highlighted_main_menu_entry;
    // The entries stand 20 pixels apart, at heights 50, 70, 90 and 110.
    draw_centred_text(text, 50 + 20 * i, lit ? red : white);
    if (lit) {
      printf("%s\n", text);
      fflush(stdout);
    }
  }
}

void highlight_main_menu_entry(int16 entry)
{
  uint32 now = system_ticks_ms();
  // A change within 50 ms of the last accepted one is dropped, not queued, so a held direction
  // steps at a limited pace and the caller has to ask again.
  if (now - game_state.last_highlight_change > 50) {
    game_state.highlighted_main_menu_entry = entry;
    game_state.last_highlight_change = now;
  }
}

bool main_menu_item_enabled(int16 item)
{
  switch (item) {
  // Replaying and saving the last film both need a recording to exist.
  case 6:
  case 7:
    return has_recording_file();
  case 11:
    return false;
  default:
    return true;
  }
}

void run_preferences_from_menu()
{
  // A copy of the mode from before the dialog; the reference below reads the same record
  // afterwards, and comparing the two shows what was changed.
  screen_mode_data mode = graphics_prefs->screen_mode;
  preferences_dialog(nullptr);
  screen_mode_data& now = graphics_prefs->screen_mode;
  if (now.bit_depth == mode.bit_depth) {
    if (now.size != mode.size || now.acceleration != mode.acceleration ||
        now.high_resolution != mode.high_resolution || now.fullscreen != mode.fullscreen ||
        now.gamma_level != mode.gamma_level)
      change_screen_mode(&now, true);
  } else {
    // A new bit depth needs the menu drawn again from the start; other changes only switch the
    // mode, and no change does nothing.
    clear_screen();
    change_screen_mode(&now, true);
    show_main_menu();
  }
}

namespace {

// Rectangles 7 to 18 belong to items 1 to 12, so item 5 uses rectangle 11. The two lookups below
// convert in opposite directions and must agree.
const int16 FIRST_MAIN_MENU_RECTANGLE = 7, LAST_MAIN_MENU_RECTANGLE = 18;

bool rectangle_contains(const screen_rectangle* rectangle, int x, int y)
{
  // Right and bottom edges are left out, so a point on the border of two touching rectangles
  // belongs to one of them only.
  return x >= rectangle->left && x < rectangle->right && y >= rectangle->top && y < rectangle->bottom;
}

// The item of the first menu rectangle holding the point, or NONE.
int16 main_menu_button_at(int x, int y)
{
  for (int16 index = FIRST_MAIN_MENU_RECTANGLE; index <= LAST_MAIN_MENU_RECTANGLE; ++index)
    if (rectangle_contains(interface_rectangle_at(index), x, y))
      return int16(index - FIRST_MAIN_MENU_RECTANGLE + 1);
  return NONE;
}

const screen_rectangle* main_menu_button_rectangle(int16 item)
{
  return interface_rectangle_at(int16(item + FIRST_MAIN_MENU_RECTANGLE - 1));
}

// The menu picture, pressed or released, inside the item's rectangle only.
void draw_main_menu_button(int16 item, bool pressed)
{
  const screen_rectangle* rectangle = main_menu_button_rectangle(item);
  limit_drawing_to_rect(rectangle->top, rectangle->left, rectangle->bottom, rectangle->right);
  show_images_picture(pressed ? 1101 : 1100);
  // Takes the limit off again; otherwise later drawing would stay confined to this button.
  limit_drawing_to_rect(-1, 0, 0, 0);
}

// Follows the pointer while the left button stays down, the button drawn
// pressed while the pointer is over it; true when it was released over it.
bool track_main_menu_button(int16 item)
{
  const screen_rectangle* rectangle = main_menu_button_rectangle(item);
  bool inside = true;
  draw_main_menu_button(item, true);
  for (;;) {
    // A quit lets the button go without its item.
    if (pump_events_while_blocked()) {
      inside = false;
      break;
    }
    int x = 0, y = 0;
    const uint8 buttons = input_mouse_state(&x, &y);
    const bool now_inside = rectangle_contains(rectangle, x, y);
    // The position read together with the release decides, so letting go just outside cancels the
    // item even if the button is still drawn pressed.
    if (!(buttons & SDL_BUTTON(SDL_BUTTON_LEFT))) {
      inside = now_inside;
      break;
    }
    // Drawn again only when the pointer crosses the edge, not on every pass.
    if (now_inside != inside) {
      inside = now_inside;
      draw_main_menu_button(item, inside);
    }
    // Keeps the loop from taking the whole processor while the button is held.
    current_machine_clock().delay_ms(10);
  }
  draw_main_menu_button(item, false);
  return inside;
}

void do_main_menu_item(int16 item, bool shift_and_control)
{
  switch (item) {
  case 1:
    begin_game(_single_player, shift_and_control);
    break;
  case 2:
    choose_and_load_saved_game();
    break;
  case 3:
    handle_network_game(true);
    break;
  case 4:
    handle_network_game(false);
    break;
  case 5:
    run_preferences_from_menu();
    // Restarts the count, so time spent in the dialog does not bring on a demo straight after it.
    picture_timer(900);
    break;
  case 6:
    if (!begin_game(_replay, false))
      show_main_menu();
    break;
  case 7:
    // The picture is closed before the film dialog opens, and show_main_menu brings the menu back
    // whether or not a film was saved.
    leave_menu_picture();
    show_mouse_cursor();
    save_film_as();
    hide_mouse_cursor();
    show_main_menu();
    break;
  case 8:
    leave_menu_picture();
    if (!begin_game(_replay, true))
      show_main_menu();
    break;
  case 9:
    set_game_state(_showing_credits);
    game_state.current_screen = 0;
    game_state.user = _single_player;
    // The same length and first picture as the credits row of display_screens; a change there has
    // to be made here too.
    picture_timer(27000);
    display_screen(1400);
    break;
  case 10:
    display_quit_screens();
    break;
  case 11:
    break;
  case 12:
    // The same as item 1 with its modifier keys held.
    begin_game(_single_player, true);
    break;
  default:
    vassert_msg(false, "Assertion failed: false");
  }
}

void end_game_from_menu()
{
  render_screen(0);
  // Goes through request_game_state, so a handler set for requests decides how the game ends.
  request_game_state(_returning_to_menu);
}

void do_game_menu_item(int16 item)
{
  int16 user = game_state.user;
  vassert_msg(user >= _single_player && user <= _replay, "Assertion failed: false");
  switch (item) {
  case 1:
    if (user == _network_player)
      break;
    if (user == _demo) {
      finish_game(true);
    } else if (get_keyboard_controller_status()) {
      pause_game();
    } else {
      resume_game();
    }
    break;
  case 2:
    if (user == _single_player) {
      save_game_command();
      // The save screens were drawn over the game, so the panel and the screen are put back
      // afterwards.
      clear_screen();
      redraw_interface_panel();
      screen_refresh_hook();
    } else if (user == _demo || user == _replay) {
      finish_game(true);
    }
    break;
  case 3:
    break;
  case 4:
  case 5:
    end_game_from_menu();
    break;
  default:
    vassert_msg(false, "Assertion failed: false");
  }
}

} // namespace

void do_menu_item(int16 menu, int16 item, bool shift_and_control)
{
  if (menu == MAIN_MENU)
    do_main_menu_item(item, shift_and_control);
  else if (menu == GAME_MENU)
    do_game_menu_item(item);
  else
    vassert_msg(false, "Assertion failed: false");
}

void handle_menu_mouse_click(int16 x, int16 y, bool shift_and_control)
{
  switch (game_state.state) {
  case _showing_intro:
  case _showing_chapter:
  case _showing_prologue:
  case _showing_epilogue:
  case _showing_credits:
  case _showing_closing:
    skip_current_picture();
    break;
  case _display_main_menu: {
    int16 item = main_menu_button_at(x, y);
    if (item == NONE || !main_menu_item_enabled(item))
      break;
    // Ends a fade still running and puts the full colours up before the button is drawn over the
    // picture.
    stop_interface_fade();
    if (track_main_menu_button(item))
      do_menu_item(MAIN_MENU, item, shift_and_control);
    break;
  }
  case _showing_demo_interlude:
    // A click ends the interlude and goes to the menu instead of waiting for the next demo.
    show_main_menu();
    break;
  default:
    break;
  }
}
