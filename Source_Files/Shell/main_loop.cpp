// The main loop, its event throttle and the dispatch of keys and buttons to
// the current game state.
#include "main_loop.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "AtomicFileWriter.h"
#include "ChaseCam.h"
#include "FileHandler.h"
#include "cheats.h"
#include "console.h"
#include "csmisc.h"
#include "fades.h"
#include "find_files.h"
#include "game_flow.h"
#include "game_wad.h"
#include "game_window.h"
#include "display_area.h"
#include "gp2x_buttons.h"
#include "gp2x_menus.h"
#include "input_source.h"
#include "input_task.h"
#include "interface.h"
#include "key_sets.h"
#include "music.h"
#include "network.h"
#include "overhead_map.h"
#include "player.h"
#include "preferences.h"
#include "crosshairs.h"
#include "screen.h"
#include "sdl_dialogs.h"
#include "shapes.h"
#include "shell.h"
#include "sound_manager.h"
#include "terminals.h"
#include "world.h"


bool fps_display_on = false;
bool position_display_on = false;

namespace {

// When a pass in _game_in_progress or _change_level last went on to handle events with the console
// closed; main_loop_pass measures its throttle from here.
uint32 last_event_time = 0;

const uint32 WAIT_POLL_INTERVAL_MS = 10;

// GP2X button bits.
enum {
  BUTTON_UP = 0,
  BUTTON_LEFT = 2,
  BUTTON_DOWN = 4,
  BUTTON_RIGHT = 6,
  BUTTON_START = 8,
  BUTTON_SELECT = 9,
  BUTTON_L = 10,
  BUTTON_R = 11,
  BUTTON_A = 12,
  BUTTON_B = 13,
  BUTTON_X = 14,
  BUTTON_Y = 15,
  BUTTON_VOL_DOWN = 22,
  BUTTON_VOL_UP = 23,
  BUTTON_CLICK = 27
};

constexpr uint32 bit(int b) { return uint32(1) << b; }

// While one of these is held, main_loop_pass sends a made-up button event on every pass, since a
// button held down brings no further events of its own.
const uint32 SYNTHETIC_EVENT_BUTTONS = bit(BUTTON_UP) | bit(BUTTON_LEFT) | bit(BUTTON_DOWN) | bit(BUTTON_RIGHT) |
                                       bit(BUTTON_START) | bit(BUTTON_SELECT) | bit(BUTTON_L) | bit(BUTTON_R) |
                                       bit(BUTTON_A) | bit(BUTTON_B) | bit(BUTTON_X) | bit(BUTTON_Y) |
                                       bit(BUTTON_VOL_DOWN) | bit(BUTTON_VOL_UP) | bit(BUTTON_CLICK);
// START and CLICK act once per dispatch; the others repeat.
const uint32 REPEATED_BUTTONS = SYNTHETIC_EVENT_BUTTONS & ~(bit(BUTTON_START) | bit(BUTTON_CLICK));

bool alt_or_meta(SDLMod mod) { return (mod & (KMOD_ALT | KMOD_META)) != 0; }

// The keys the in-game key handler acts on.
const SDLKey in_game_keys[] = {SDLK_BACKSPACE, SDLK_ESCAPE, SDLK_COMMA,    SDLK_PERIOD,      SDLK_MINUS,
                               SDLK_EQUALS,    SDLK_SLASH,  SDLK_QUESTION, SDLK_LEFTBRACKET, SDLK_RIGHTBRACKET,
                               SDLK_BACKSLASH, SDLK_F1,     SDLK_F2,       SDLK_F3,          SDLK_F4,
                               SDLK_F5,        SDLK_F6,     SDLK_F7,       SDLK_F8,          SDLK_F9,
                               SDLK_F10,       SDLK_F11,    SDLK_F12};
// The keys a terminal reads while the local player reads one.
const SDLKey terminal_keys[] = {SDLK_UP,       SDLK_DOWN,   SDLK_PAGEUP, SDLK_PAGEDOWN, SDLK_TAB,
                                SDLK_KP_ENTER, SDLK_RETURN, SDLK_SPACE,  SDLK_ESCAPE};

// The main menu's highlight moves by presses of UP and DOWN.
ButtonPresses main_menu_presses(GP2X_UP | GP2X_DOWN);

// A quit asked for by a signal; the handler may only set this.
volatile sig_atomic_t quit_signal = 0;
// A quit taken from SDL's queue by a menu, a dialog or a wait.
bool quit_event_taken = false;

void note_quit_signal(int) { quit_signal = 1; }

// A quit ends the program as Quit does: a game still on is finished first,
// its film kept, also in the states a game passes through between ticks.
// The quit stays pending meanwhile, so that nothing on the way (a wait, a
// dialog) holds it up.
void end_at_quit()
{
  request_quit();
  switch (game_state.state) {
  case _quitting:
    break;
  case _switch_demo:
  case _revert_game:
  case _change_level:
  case _begin_display_of_epilogue:
    finish_game(false);
    display_quit_screens();
    break;
  default:
    request_game_state(_quitting);
    break;
  }
  // Taken back only now, when the state has moved on; left pending, it would bring the next pass
  // back into end_at_quit.
  take_quit_request();
}

bool is_key(const SDL_Event& event) { return event.type == SDL_KEYDOWN; }

const int16 SOUND_SUCCESS = 0; // indexes into the interface's button sounds
const int16 SOUND_FAILURE = 1;
const int16 SOUND_INOPERATIVE = 2;
const int16 SOUND_VOLUME = 18;

void play_button_sound(int16 which)
{
  // SOUND_VOLUME is passed to play_sound as it is, while the other values are looked up through
  // interface_button_sound first.
  if (input_prefs->modifiers & _inputmod_use_button_sounds)
    play_sound(which == SOUND_VOLUME ? SOUND_VOLUME : interface_button_sound(which), nullptr, NONE, FIXED_ONE);
}

void main_menu_input(SDL_Event& event, uint32 held)
{
  const uint32 buttons = main_menu_presses.presses(held, system_ticks_ms());
  if (!screen_fade_done())
    stop_interface_fade();
  int16 item = NONE;
  if (is_key(event)) {
    SDLKey key = event.key.keysym.sym;
    switch (key) {
    case SDLK_n: item = 1; break;
    case SDLK_o: item = 2; break;
    case SDLK_g: item = 3; break;
    case SDLK_j: item = 4; break;
    case SDLK_p: item = 5; break;
    case SDLK_r: item = 8; break;
    case SDLK_c: item = 9; break;
    case SDLK_q: item = 10; break;
    case SDLK_F9: save_screenshot(); break;
    case SDLK_RETURN:
      if (alt_or_meta(event.key.keysym.mod))
        flip_fullscreen();
      break;
    default: break;
    }
  }
  // DOWN counts +1 and UP -1, so both together leave the entry where it is. The clamp stops at the
  // ends without wrapping: DOWN on entry 3 gives 4, which becomes 3 again.
  int move = int((buttons & bit(BUTTON_DOWN)) != 0) - int((buttons & bit(BUTTON_UP)) != 0);
  if (buttons & (bit(BUTTON_UP) | bit(BUTTON_DOWN))) {
    int entry = game_state.highlighted_main_menu_entry + move;
    entry = entry < 0 ? 0 : entry > 3 ? 3 : entry;
    highlight_main_menu_entry(int16(entry));
    draw_main_menu_entries();
  }
  // X chooses the highlighted entry and replaces an item chosen by a key in the same call. Entry 2
  // opens a screen of its own and has no menu item, so it returns before do_menu_item.
  if (buttons & bit(BUTTON_X)) {
    switch (game_state.highlighted_main_menu_entry) {
    case 0:
      gp2x_set_display_area(0, 0, 640, 480);
      item = 1;
      break;
    case 1:
      item = 2;
      break;
    case 2:
      run_control_scheme_screen();
      show_main_menu();
      return;
    default:
      item = 10;
      break;
    }
  }
  if (item != NONE)
    do_menu_item(MAIN_MENU, item, shift_and_control_held());
}

// START held since play began, not yet released.
bool start_held_since_reset = false;

// Play input in order of precedence: START opens the pause menu, then the Alt or Meta shortcuts,
// then handle_game_key. A START already held when play began is ignored until one call sees it up,
// so the press that led into the game does not pause it.
void game_input(SDL_Event& event, uint32 buttons)
{
  if (!(buttons & bit(BUTTON_START)))
    start_held_since_reset = false;
  else if (!start_held_since_reset) {
    pause_game();
    int8 result = run_pause_menu();
    // Waits half a second with the game still paused; a quit ends the wait early.
    wait_while_blocked(500);
    resume_game();
    // A positive result is an item of the game menu and is carried out after play has resumed;
    // zero or less just goes on playing.
    if (result > 0)
      do_menu_item(GAME_MENU, result, shift_and_control_held());
    return;
  }
  if (is_key(event) && alt_or_meta(event.key.keysym.mod)) {
    switch (event.key.keysym.sym) {
    case SDLK_p: do_menu_item(GAME_MENU, 1, shift_and_control_held()); return;
    case SDLK_s: do_menu_item(GAME_MENU, 2, shift_and_control_held()); return;
    case SDLK_r: do_menu_item(GAME_MENU, 3, shift_and_control_held()); return;
    case SDLK_c: do_menu_item(GAME_MENU, 4, shift_and_control_held()); return;
    case SDLK_q: do_menu_item(GAME_MENU, 5, shift_and_control_held()); return;
    case SDLK_RETURN: flip_fullscreen(); return;
    default: break;
    }
  }
  handle_game_key(event);
}

void apply_screen_mode_from_keys()
{
  // The mode comes from the preferences, but full screen or window from the mode in use, so that a
  // size or resolution key does not switch between the two.
  screen_mode_data mode = graphics_prefs->screen_mode;
  mode.fullscreen = current_screen_mode()->fullscreen;
  change_screen_mode(&mode, true);
  render_screen(0);
  preferences_save();
}

// Keeps the volume within 0 to 8. At 8 a step of +1 gives 9 and is cut back to 8: the sound is
// still played as an answer to the key, but the unchanged preferences are not written.
void change_volume(int step)
{
  int16 old = sound_prefs->volume;
  int16 next = int16(old + step);
  if (next < 0)
    next = 0;
  if (next > 8)
    next = 8;
  sound_prefs->volume = next;
  set_sound_manager_volume(next);
  play_button_sound(SOUND_VOLUME);
  if (next != old)
    preferences_save();
}

void chat_line_finished(const std::string& line) { SendChatMessage(line); }

} // namespace

// Shift and Ctrl must both be down, and Alt or Meta held with them makes it false.
bool shift_and_control_held()
{
  SDLMod mod = input_modifier_state();
  return (mod & KMOD_SHIFT) && (mod & KMOD_CTRL) && !(mod & (KMOD_ALT | KMOD_META));
}

void stop_all_sounds() { stop_sounds(NONE, NONE); }

// The buttons as play sees them. Keys that already have a meaning of their own are marked in a
// table and left out of the reading, so that one key does not act both as itself and as a button.
// With the console active that is the whole keyboard, so typed text presses no buttons.
uint32 game_button_word()
{
  uint8 taken[SDLK_LAST];
  if (Console::shared()->m_active) {
    memset(taken, 1, sizeof(taken));
    return gp2x_read_buttons_leaving_out(taken);
  }
  memset(taken, 0, sizeof(taken));
  const key_binding* bindings = current_key_bindings();
  // A binding may hold any code; one outside 0 to SDLK_LAST - 1 is bound to nothing, and marking
  // it would write past the table.
  for (int k = 0; k < NUMBER_OF_KEYS; ++k)
    if (bindings[k].offset >= 0 && bindings[k].offset < int32(SDLK_LAST))
      taken[bindings[k].offset] = 1;
  for (SDLKey key : in_game_keys)
    taken[key] = 1;
  if (local_player_index >= 0 && local_player_index < MAXIMUM_NUMBER_OF_PLAYERS &&
      player_at_terminal(local_player_index))
    for (SDLKey key : terminal_keys)
      taken[key] = 1;
  return gp2x_read_buttons_leaving_out(taken);
}

uint32 state_button_word()
{
  return game_state.state == _game_in_progress ? game_button_word() : gp2x_read_buttons();
}

void reset_main_menu_input() { main_menu_presses.start_over(gp2x_read_buttons(), system_ticks_ms()); }
void reset_game_input() { start_held_since_reset = (game_button_word() & bit(BUTTON_START)) != 0; }

void install_quit_signal_handlers()
{
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  action.sa_handler = note_quit_signal;
  // A signal in the middle of a read or a write does not fail it.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

void request_quit() { quit_event_taken = true; }

// A signal and an SDL quit event are kept apart because the handler may touch only its own flag;
// either one counts.
bool quit_requested() { return quit_signal != 0 || quit_event_taken; }

// Clears both flags together, so a signal and a quit event that arrive before the same call count
// as one quit.
bool take_quit_request()
{
  if (!quit_requested())
    return false;
  quit_signal = 0;
  quit_event_taken = false;
  return true;
}

// Empties SDL's queue and drops everything but a quit, so keys pressed during the wait do not
// reach the game afterwards. The result also covers a quit that came by signal or was already
// pending.
bool pump_events_while_blocked()
{
  SDL_Event event;
  while (SDL_PollEvent(&event))
    if (event.type == SDL_QUIT)
      request_quit();
  return quit_requested();
}

// Events are pumped before the time is looked at, so even a wait of 0 ms empties the queue once.
void wait_while_blocked(uint32 milliseconds)
{
  const uint32 start = system_ticks_ms();
  while (!pump_events_while_blocked() && system_ticks_ms() - start < milliseconds) {
  }
}

// True for a key, mouse or joystick press, which is used up here; false when the time runs out or
// a quit is pending. The quit is left pending for the main loop to act on.
bool wait_for_press_while_blocked(uint32 timeout_ms)
{
  machine_clock& clock = current_machine_clock();
  const uint32 start = clock.ticks_ms();
  while (!quit_requested() && (timeout_ms == WAIT_WITHOUT_LIMIT || clock.ticks_ms() - start < timeout_ms)) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      switch (event.type) {
      case SDL_QUIT:
        request_quit();
        break;
      case SDL_KEYDOWN:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_JOYBUTTONDOWN:
        return true;
      default:
        break;
      }
    }
    // The pause keeps the wait from spinning; after a quit it is skipped so that the loop ends at
    // once.
    if (!quit_requested())
      clock.delay_ms(WAIT_POLL_INTERVAL_MS);
  }
  return false;
}

// Upkeep of music, network audio and tracked sounds. main_loop_pass calls it just on passes that
// handle events, so the event throttle holds for it too.
void idle_step()
{
  music_idle();
  network_speaker_idle_proc();
  network_microphone_idle_proc();
  update_tracked_sounds();
}

void dispatch_event(SDL_Event& event)
{
  switch (event.type) {
  case SDL_ACTIVEEVENT:
    // SDL_APPACTIVE with gain means the window has come back from being minimized; a change of
    // keyboard or mouse focus alone redraws nothing.
    if ((event.active.state & SDL_APPACTIVE) && event.active.gain)
      refresh_screen_on_activation();
    break;
  case SDL_KEYDOWN:
  case SDL_JOYBUTTONDOWN:
    handle_state_input(event);
    break;
  case SDL_MOUSEBUTTONDOWN:
    handle_menu_mouse_click(int16(event.button.x), int16(event.button.y), shift_and_control_held());
    break;
  case SDL_QUIT:
    end_at_quit();
    break;
  default:
    break;
  }
  // Held buttons reach the state's handler again, the event's key not: a
  // key is handled once.
  if (event.type != SDL_NOEVENT && (state_button_word() & REPEATED_BUTTONS)) {
    // A blank button event makes is_key false, so the handlers look at the held buttons alone. The
    // buttons were read anew for this, because the first handler may have changed the state, and
    // with it which keys count as buttons.
    SDL_Event again = SDL_Event();
    again.type = SDL_JOYBUTTONDOWN;
    handle_state_input(again);
  }
}

// Sends input to the handler of the current state, which takes the buttons from the word read here
// and not from the event. In a picture state, a call during a fade stops the fade, and a call with
// no fade running skips the picture.
void handle_state_input(SDL_Event& event)
{
  uint32 buttons = state_button_word();
  switch (game_state.state) {
  case _showing_intro:
  case _showing_chapter:
  case _showing_prologue:
  case _showing_epilogue:
  case _showing_credits:
  case _showing_closing:
    if (!screen_fade_done())
      stop_interface_fade();
    else
      skip_current_picture();
    break;
  case _display_main_menu:
    main_menu_input(event, buttons);
    break;
  case _showing_demo_interlude:
    stop_interface_fade();
    show_main_menu();
    break;
  case _game_in_progress:
    game_input(event, buttons);
    break;
  default:
    break;
  }
}

// Goes through cheats, then the console, then the game's keys. Button events come here as well,
// with the key SDLK_UNKNOWN; they can still become a volume key below or end a demo in the default
// case.
void handle_game_key(SDL_Event& event)
{
  bool key_event = is_key(event);
  SDLKey key = key_event ? event.key.keysym.sym : SDLK_UNKNOWN;
  if (key_event && !game_is_networked && (event.key.keysym.mod & KMOD_CTRL) && cheats_enabled) {
    // SDL's codes for letters are their ASCII codes, so the low byte is the typed letter: SDLK_a
    // is 97, 'a'. This comes before the console test, so the letters are matched while the console
    // is open too.
    int16 code = match_cheat_keyword(int(key) & 0xFF);
    if (code != -1)
      handle_cheat(code);
  }

  Console* console = Console::shared();
  // An active console takes all further keys, so typing triggers no game key, and button events
  // are dropped. Only the ASCII codes 1 to 127 are entered: 'A' (65) goes in, an accented letter
  // such as 233 does not.
  if (console->m_active) {
    if (!key_event)
      return;
    switch (key) {
    case SDLK_RETURN: console->enter(); break;
    case SDLK_ESCAPE: console->abort(); break;
    case SDLK_BACKSPACE:
    case SDLK_DELETE: console->backspace(); break;
    default:
      if (event.key.keysym.unicode >= 1 && event.key.keysym.unicode <= 127)
        console->key(char(event.key.keysym.unicode));
      break;
    }
    return;
  }

  uint32 buttons = game_button_word();
  // L with a volume button stands for the comma or period key and replaces the event's own key;
  // with both volume buttons held, down wins.
  if (buttons & bit(BUTTON_L)) {
    if (buttons & bit(BUTTON_VOL_DOWN))
      key = SDLK_COMMA;
    else if (buttons & bit(BUTTON_VOL_UP))
      key = SDLK_PERIOD;
  }

  bool live = game_is_played_live();
  switch (key) {
  case SDLK_BACKSPACE:
    cycle_viewed_player();
    render_screen(0);
    break;
  case SDLK_ESCAPE:
    if (live) {
      // For 30 ticks, one second, after a terminal Escape does nothing, so that the press which
      // leaves a terminal does not also ask to quit the game.
      if (local_player_ticks_since_terminal <= 30)
        break;
      if (game_is_networked)
        show_screen_message("If you wish to quit, press Alt+Q.");
      else
        do_menu_item(GAME_MENU, 5, false);
    } else {
      do_menu_item(GAME_MENU, 5, false);
    }
    break;
  case SDLK_COMMA:
    change_volume(-1);
    break;
  case SDLK_PERIOD:
    change_volume(+1);
    break;
  case SDLK_MINUS:
    play_button_sound(overhead_map_zoom_out() ? SOUND_SUCCESS : SOUND_FAILURE);
    break;
  case SDLK_EQUALS:
    play_button_sound(overhead_map_zoom_in() ? SOUND_SUCCESS : SOUND_FAILURE);
    break;
  // A slash counts only with Shift held, where it is the question mark on many keyboards;
  // SDLK_QUESTION needs no Shift.
  case SDLK_SLASH:
  case SDLK_QUESTION:
    if (key == SDLK_SLASH && !(key_event && (event.key.keysym.mod & KMOD_SHIFT)))
      break;
    play_button_sound(SOUND_SUCCESS);
    fps_display_on = !fps_display_on;
    break;
  case SDLK_LEFTBRACKET:
    // The bracket keys page through the inventory in live play; in a demo or replay they change
    // its speed instead.
    if (live) {
      play_button_sound(SOUND_SUCCESS);
      pick_inventory_screen(-1);
    } else {
      decrement_replay_speed();
    }
    break;
  case SDLK_RIGHTBRACKET:
    if (live) {
      play_button_sound(SOUND_SUCCESS);
      pick_inventory_screen(1);
    } else {
      increment_replay_speed();
    }
    break;
  case SDLK_BACKSLASH:
    if (game_is_networked) {
      Console::shared()->activate_input(chat_line_finished, net_chat_prompt());
      play_button_sound(SOUND_SUCCESS);
    } else {
      play_button_sound(SOUND_FAILURE);
    }
    break;
  case SDLK_F1:
    if (graphics_prefs->screen_mode.size > 0) {
      play_button_sound(SOUND_SUCCESS);
      graphics_prefs->screen_mode.size -= 1;
      apply_screen_mode_from_keys();
    } else {
      play_button_sound(SOUND_FAILURE);
    }
    break;
  case SDLK_F2:
    // Tested before the step, so the largest size reached is 3: from 2 the key goes to 3, and at 3
    // it is refused. F1 stops at 0 in the same way.
    if (graphics_prefs->screen_mode.size <= 2) {
      play_button_sound(SOUND_SUCCESS);
      graphics_prefs->screen_mode.size += 1;
      apply_screen_mode_from_keys();
    } else {
      play_button_sound(SOUND_FAILURE);
    }
    break;
  case SDLK_F3:
    play_button_sound(SOUND_SUCCESS);
    graphics_prefs->screen_mode.high_resolution = !graphics_prefs->screen_mode.high_resolution;
    apply_screen_mode_from_keys();
    break;
  case SDLK_F4:
    play_button_sound(SOUND_INOPERATIVE);
    break;
  case SDLK_F5:
    // The sound tells whether the chase camera is on; the side is swapped either way.
    play_button_sound(chase_cam_on() ? SOUND_SUCCESS : SOUND_INOPERATIVE);
    chase_cam_swap_side();
    break;
  case SDLK_F6:
    play_button_sound(SOUND_SUCCESS);
    chase_cam_set_on(!chase_cam_on());
    break;
  case SDLK_F7:
    play_button_sound(SOUND_SUCCESS);
    switch_tunnel_vision(!tunnel_vision_on());
    break;
  case SDLK_F8:
    play_button_sound(SOUND_SUCCESS);
    crosshair_set_on(!crosshair_is_on());
    break;
  case SDLK_F9:
    save_screenshot();
    break;
  case SDLK_F10:
    play_button_sound(SOUND_SUCCESS);
    position_display_on = !position_display_on;
    break;
  case SDLK_F11:
    if (graphics_prefs->screen_mode.gamma_level > 0) {
      play_button_sound(SOUND_SUCCESS);
      graphics_prefs->screen_mode.gamma_level -= 1;
      adopt_gamma_level(graphics_prefs->screen_mode.gamma_level);
      preferences_save();
    } else {
      play_button_sound(SOUND_FAILURE);
    }
    break;
  case SDLK_F12:
    // As with the size, the test comes before the step: level 6 becomes 7, and 7 is refused. The
    // new level is adopted directly, without the change of screen mode that F1 to F3 make.
    if (graphics_prefs->screen_mode.gamma_level <= 6) {
      play_button_sound(SOUND_SUCCESS);
      graphics_prefs->screen_mode.gamma_level += 1;
      adopt_gamma_level(graphics_prefs->screen_mode.gamma_level);
      preferences_save();
    } else {
      play_button_sound(SOUND_FAILURE);
    }
    break;
  default:
    // Input without a meaning of its own ends a demo, buttons included: a held A arrives as
    // SDLK_UNKNOWN and leads back to the menu. In live play and replays it does nothing.
    if (get_game_user() == _demo)
      request_game_state(_returning_to_menu);
    break;
  }
}

// Takes the first free number from 0000 up: with 0000 and 0002 present the new picture is 0001.
// Nothing is written when the screen cannot be turned into a bitmap.
void save_screenshot()
{
  FileSpecifier file;
  for (unsigned n = 0;; ++n) {
    char name[32];
    snprintf(name, sizeof(name), "Screenshot_%04u.bmp", n);
    file = local_data_dir;
    file.append_part(name);
    if (!file.exists())
      break;
  }
  std::vector<uint8> bmp;
  if (!screen_as_bmp(bmp))
    return;
  // Written whole or not at all; a failure is not reported.
  write_file_atomically(file, [&](FileStream& out) { return out.write(int32(bmp.size()), bmp.data()); });
}

// One turn of the program: a pending quit first, then events, then held buttons, then the periodic
// task and interface_idle. A pass that ends in a quit does none of the later steps.
void main_loop_pass()
{
  if (quit_requested()) {
    end_at_quit();
    return;
  }
  bool wait = false;
  bool handle_events = true;
  switch (game_state.state) {
  case _game_in_progress:
  case _change_level:
    // An active console lifts the throttle, so typed keys are taken on every pass.
    if (!Console::shared()->m_active) {
      uint32 now = system_ticks_ms();
      // Events are handled once the full interval has gone by: with an interval of 30, 29 ms skips
      // them and 30 ms does not. The unsigned difference stays right when the clock wraps: from
      // 0xFFFFFFF0 to 0x10 is 32 ms.
      if (now - last_event_time <= GAME_EVENT_INTERVAL - 1) {
        // Pumping keeps SDL's key state current for the button reading below, while the events
        // stay queued for a later pass.
        SDL_PumpEvents();
        handle_events = false;
      } else {
        last_event_time = now;
      }
    }
    break;
  case _returning_to_menu:
  case _switch_demo:
  case _revert_game:
    wait = true;
    break;
  default:
    // With no fade running the pass may wait for input; during a fade it must not, or the fade
    // would advance in jerks.
    wait = screen_fade_done();
    break;
  }

  SDL_Event event;
  if (handle_events) {
    idle_step();
    event.type = SDL_NOEVENT;
    bool got = SDL_PollEvent(&event) != 0;
    // With nothing to do, sleeps up to three times 10 ms and stops at the first event. If none
    // comes, SDL_NOEVENT is dispatched, which has no effect. Without the wait, the queue is
    // emptied in one go.
    if (wait && !got) {
      for (int i = 0; i < 3 && !got; ++i) {
        current_machine_clock().delay_ms(10);
        got = SDL_PollEvent(&event) != 0;
      }
      dispatch_event(event);
    } else {
      while (got) {
        dispatch_event(event);
        event.type = SDL_NOEVENT;
        got = SDL_PollEvent(&event) != 0;
      }
    }
  }

  // Read after the events, which may have changed the state, and also on passes that skip them, so
  // held buttons act on every pass.
  const uint32 held = state_button_word();
  // A press in the main menu is a button going down: its release is seen
  // here, whether or not an event comes with it.
  if (game_state.state == _display_main_menu)
    main_menu_presses.note_releases(held);
  if (held & SYNTHETIC_EVENT_BUTTONS) {
    SDL_Event synthetic;
    synthetic.type = SDL_JOYBUTTONDOWN;
    synthetic.jbutton.which = 0;
    synthetic.jbutton.button = 0;
    synthetic.jbutton.state = SDL_PRESSED;
    // dispatch_event may run the handler twice for this one event: a held A reaches it a second
    // time through the repeat, START alone does not.
    dispatch_event(synthetic);
  }
  run_periodic_task();
  interface_idle();
}

void main_loop()
{
  last_event_time = 0;
  while (get_game_state() != _quitting)
    main_loop_pass();
}

// Tries again after unloading the sounds, and once more after unloading the shape collections, so
// each is given up only when memory is short. The last try can still fail, so callers must expect
// a null pointer; the memory comes from malloc and is released with free.
void* allocate_with_purge(size_t size)
{
  void* memory = std::malloc(size);
  if (memory)
    return memory;
  stop_all_sounds_and_unload();
  memory = std::malloc(size);
  if (memory)
    return memory;
  unload_all_collections();
  return std::malloc(size);
}
