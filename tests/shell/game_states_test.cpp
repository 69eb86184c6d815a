// The game states, the interface idle step, the main menu and the game flow,
// driven through the dispatcher with a clock of our own.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <ostream>

#include <string>
#include <vector>

#include "fake_machine_clock.h"
#include "../world/game_fixture.h"
#include "csmisc.h"
#include "fades.h"
#include "find_files.h"
#include "font_fixtures.h"
#include "fork_fixtures.h"
#include "images.h"
#include "images_fixtures.h"
#include "images_writer.h"
#include "display_area.h"
#include "films.h"
#include "game_flow.h"
#include "gp2x_buttons.h"
#include "held_buttons.h"
#include "input_source.h"
#include "input_task.h"
#include "interface.h"
#include "main_loop.h"
#include "screen_drawing.h"
#include "mixer.h"
#include "sound_fixtures.h"
#include "solenari2.h"
#include "standin_records.h"
#include "ViewControl.h"

namespace {

uint32 clock_now = 0;
uint32 clock_step = 1;
uint32 test_clock()
{
  uint32 t = clock_now;
  clock_now += clock_step;
  return t;
}

std::vector<int16> states_seen;
void note_state(int16, int16 new_state) { states_seen.push_back(new_state); }

int count_seen(int16 state) { return int(std::count(states_seen.begin(), states_seen.end(), state)); }

const uint32 PICT_TYPE = four_chars("PICT"), CLUT_TYPE = four_chars("clut");


std::string save_target;
bool pick_save_target(FileSpecifier& file, int16, const char*, const char*)
{
  file = FileSpecifier(save_target);
  return true;
}
bool no_saved_game(FileSpecifier&, int16, const FileSpecifier*) { return false; }
void nothing() {}

const uint32 START_BUTTON = 1u << 8;

// The handheld's button word, one word of the queue per reading, then the
// held one.
class QueuedButtons : public ScriptedInputSource {
public:
  bool button_word(uint32& word) override
  {
    if (words.empty()) {
      word = held;
    } else {
      word = words.front();
      words.pop_front();
    }
    return true;
  }
  std::deque<uint32> words;
  uint32 held = 0;
};
QueuedButtons buttons;

class GameStates : public GameFixture {
protected:
  void SetUp() override
  {
    GameFixture::SetUp();
    take_game_flow_requests(false);
    clock_now = 1000;
    clock_step = 1;
    install_function_clock(test_clock);
    game_state = game_state_data();
    game_state.state = _display_main_menu;
    states_seen.clear();
    set_game_state_observer(note_state);
    clear_interface_and_screen_records();
    buttons.words.clear();
    buttons.held = 0;
    set_input_source(&buttons);
    allocate_recording_queues();
  }
  void TearDown() override
  {
    end_film();
    if (get_keyboard_controller_status())
      set_keyboard_controller_status(false);
    forget_shown_pictures();
    set_game_state_observer(nullptr);
    set_input_source(nullptr);
    install_function_clock(nullptr);
    take_game_flow_requests(true);
    set_saved_game_services(saved_game_services());
    GameFixture::TearDown();
  }

  // The film a game left recording or replaying is ended.
  static void end_film()
  {
    if (film_is_recording())
      finish_film();
    if (film_is_replaying())
      stop_replay();
  }

  static SDL_Event key(SDLKey sym, SDLMod mod = KMOD_NONE)
  {
    SDL_Event event = SDL_Event();
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    return event;
  }
  static void press(SDLKey sym, SDLMod mod = KMOD_NONE)
  {
    SDL_Event event = key(sym, mod);
    dispatch_event(event);
  }

  // Two levels: the first's exit leads to the second, whose exit ends the
  // game; beside the map, the chapter pictures of both with their colours.
  void choose_two_level_map()
  {
    const std::string map = write_map({exit_room("One", 1), exit_room("Two", 256)});
    std::vector<fixture_resource> chapters;
    for (int16 id : {1500, 1501}) {
      chapters.push_back({PICT_TYPE, id, bytes(16, 0), ""});
      chapters.push_back({CLUT_TYPE, id, bytes(2056, 0), ""});
    }
    // Level 1's chapter has a sound: format 2, one buffer command, its
    // standard header at 14 with 4 samples.
    bytes sound = {0, 2, 0, 0, 0, 1, 0x80, 0x51, 0, 0, 0, 0, 0, 14, 0xA5};
    sound.resize(40, 0x80);
    std::fill(sound.begin() + 26, sound.begin() + 35, 0); // no loop, encoding 0
    chapters.push_back({four_chars("snd "), 1501, sound, ""});
    write_bytes(map + ".resources", build_resource_fork(chapters));
    choose_map(map);
  }


  void start_game_from_the_menu()
  {
    show_main_menu();
    press(SDLK_n);
    ASSERT_EQ(_game_in_progress, get_game_state());
  }
};

// Text drawn in the main menu: what, where, in which pixel value.
struct drawn_text {
  std::string text;
  int16 x, y;
  uint32 pixel;
  bool operator==(const drawn_text& other) const
  {
    return text == other.text && x == other.x && y == other.y && pixel == other.pixel;
  }
};
std::ostream& operator<<(std::ostream& out, const drawn_text& t)
{
  return out << '"' << t.text << "\" at " << t.x << "," << t.y << " pixel " << t.pixel;
}
std::vector<drawn_text> texts_drawn;
void note_text(const char* text, size_t length, int16 x, int16 y, uint32 pixel)
{
  texts_drawn.push_back({std::string(text, length), x, y, pixel});
}

// The pointer of a pressed button: one reading of the queue per call; once
// the queue is spent the button is up. Each reading also notes the screen's
// pixel at the probe point, as the reader found it.
struct pointer_reading {
  uint8 buttons;
  int x, y;
};
class ScriptedPointer : public QueuedButtons {
public:
  uint8 mouse_state(int* x, int* y) override
  {
    pointer_reading r = {0, last_x, last_y};
    if (!readings.empty()) {
      r = readings.front();
      readings.pop_front();
    } else {
      ++reads_past_the_end;
    }
    last_x = r.x;
    last_y = r.y;
    if (x)
      *x = r.x;
    if (y)
      *y = r.y;
    if (probe)
      seen.push_back(probe());
    return r.buttons;
  }
  std::deque<pointer_reading> readings;
  int last_x = 0, last_y = 0;
  int reads_past_the_end = 0;
  uint32 (*probe)() = nullptr;
  std::vector<uint32> seen;
};
ScriptedPointer pointer;

const uint8 LEFT = SDL_BUTTON(SDL_BUTTON_LEFT);

// The main menu on a 640x480 screen of 32 bits, with the sample fonts and an
// images file whose released menu picture is blue and pressed one green.
class MainMenuScreen : public GameStates {
protected:
  void SetUp() override
  {
    GameStates::SetUp();
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
    screen = SDL_SetVideoMode(640, 480, 32, SDL_SWSURFACE);
    ASSERT_NE(nullptr, screen) << SDL_GetError();
    fonts.reset(new fontfx::fonts_directory);
    font_spec_update(*get_view_font());
    ASSERT_NE(nullptr, get_view_font()->info);
    open_images_file({menu_picture(1100, {0, 0, 255}), menu_picture(1101, {0, 255, 0})});
    // The film the items 6 and 7 look for lives here: none yet.
    kept_local_data_dir = local_data_dir;
    local_data_dir = FileSpecifier(dir.file("Local"));
    ASSERT_TRUE(local_data_dir.create_directory());
    texts_drawn.clear();
    kept_text_observer = set_text_drawing_observer(note_text);
    pointer.readings.clear();
    pointer.reads_past_the_end = 0;
    pointer.seen.clear();
    pointer.probe = nullptr;
    set_input_source(&pointer);
  }
  void TearDown() override
  {
    set_text_drawing_observer(kept_text_observer);
    local_data_dir = kept_local_data_dir;
    open_images_file({});
    fonts.reset();
    GameStates::TearDown();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  static fixture_resource menu_picture(int16 id, scenario::rgb8 colour)
  {
    scenario::indexed_picture picture;
    picture.width = 640;
    picture.height = 480;
    picture.palette = {colour};
    picture.pixels.assign(size_t(640 * 480), 0);
    return {PICT_TYPE, id, scenario::pict_8bit_bytes(picture), ""};
  }
  static int view_font_width(const char* text)
  {
    const FontDescriptor* font = get_view_font();
    return text_pixel_width(text, font->info, uint16(font->style));
  }
  uint32 rgb(uint8 r, uint8 g, uint8 b) const { return SDL_MapRGB(screen->format, r, g, b); }
  static uint32 pixel(int x, int y)
  {
    SDL_Surface* s = SDL_GetVideoSurface();
    return static_cast<const uint32*>(s->pixels)[y * s->pitch / 4 + x] & 0xFFFFFF;
  }
  // A mouse-button press at (x, y) as the main loop hands it on.
  static void click(int16 x, int16 y)
  {
    SDL_Event event = SDL_Event();
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = uint16(x);
    event.button.y = uint16(y);
    dispatch_event(event);
  }

  SDL_Surface* screen = nullptr;
  std::unique_ptr<fontfx::fonts_directory> fonts;
  text_drawing_observer kept_text_observer = nullptr;
  FileSpecifier kept_local_data_dir;
};

} // namespace

TEST_F(GameStates, RequestsInAGameEnterTheTransitionStatesAndElsewhereTakeTheStateAsAsked)
{
  const struct {
    int16 from;
    int16 requested;
    int16 state;
    int32 phase;
  } rows[] = {
      {_game_in_progress, _showing_epilogue, _begin_display_of_epilogue, 0},
      {_game_in_progress, _switch_demo, _switch_demo, 0},
      {_game_in_progress, _revert_game, _revert_game, 0},
      {_game_in_progress, _change_level, _change_level, 0},
      {_display_main_menu, _quitting, _quitting, 77},
      {_showing_intro, _quitting, _quitting, 77},
      {_showing_credits, _display_main_menu, _display_main_menu, 77},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.requested);
    game_state.state = row.from;
    game_state.phase = 77;
    request_game_state(row.requested);
    EXPECT_EQ(row.state, get_game_state());
    EXPECT_EQ(row.phase, game_state.phase);
  }
}

TEST_F(GameStates, TheIdleStepCountsWholeTicksAndDropsTheRest)
{
  clock_step = 0;
  game_state.state = _showing_credits;
  game_state.phase = 27000;
  game_state.last_ticks_on_idle = 0;
  // 100 ms make three ticks.
  clock_now = 100;
  interface_idle();
  EXPECT_EQ(26997, game_state.phase);
  EXPECT_EQ(100u, game_state.last_ticks_on_idle);
  // 20 ms make none and are kept; 40 make one and the other 6 ms are dropped.
  clock_now = 120;
  interface_idle();
  EXPECT_EQ(26997, game_state.phase);
  EXPECT_EQ(100u, game_state.last_ticks_on_idle);
  clock_now = 140;
  interface_idle();
  EXPECT_EQ(26996, game_state.phase);
  EXPECT_EQ(140u, game_state.last_ticks_on_idle);
  // A phase for ever is never counted down.
  game_state.phase = INDEFINITE_PHASE;
  clock_now = 5000;
  interface_idle();
  EXPECT_EQ(INDEFINITE_PHASE, game_state.phase);
}

TEST_F(GameStates, AnIntroWithoutPicturesLeadsToTheMainMenu)
{
  initialize_game_state();
  for (int pass = 0; pass < 5 && get_game_state() != _display_main_menu; ++pass)
    interface_idle();
  ASSERT_EQ(_display_main_menu, get_game_state());
  EXPECT_EQ(_showing_intro, states_seen.front());
  EXPECT_EQ(900, game_state.phase);
  EXPECT_EQ(1, game_state.main_menu_display_count);
  const display_area menu_area = current_display_area();
  EXPECT_EQ(160, menu_area.x);
  EXPECT_EQ(0, menu_area.y);
  EXPECT_EQ(320, menu_area.width);
  EXPECT_EQ(240, menu_area.height);

}

TEST_F(GameStates, AQuitEventDuringTheIntroEndsWithoutTheMainMenu)
{
  initialize_game_state();
  ASSERT_EQ(_showing_intro, get_game_state());
  SDL_Event quit = SDL_Event();
  quit.type = SDL_QUIT;
  dispatch_event(quit);
  EXPECT_EQ(_quitting, get_game_state());
  EXPECT_EQ(std::vector<int16>({_showing_intro, _quitting}), states_seen);
}

TEST_F(GameStates, MainMenuKeysPerformTheirItems)
{
  const struct {
    SDLKey key;
    int16 state;
    int32 phase;
  } rows[] = {
      {SDLK_q, _quitting, 0},
      // Without the credits' pictures the timer runs out at once, so the next
      // idle step tries the next picture.
      {SDLK_c, _showing_credits, 0},
      {SDLK_x, _display_main_menu, 900},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    show_main_menu();
    press(row.key);
    EXPECT_EQ(row.state, get_game_state());
    EXPECT_EQ(row.phase, game_state.phase);
  }
}

TEST_F(GameStates, IntroPicturesFadeInTurnAndAMissingOneIsPassedOver)
{
  std::vector<fixture_resource> pictures;
  for (int16 id : {1000, 1002}) {
    pictures.push_back({PICT_TYPE, id, bytes(16, 0), ""});
    pictures.push_back({CLUT_TYPE, id, bytes(2056, 0), ""});
  }
  open_images_file(pictures);
  initialize_game_state();
  EXPECT_EQ(_showing_intro, get_game_state());
  EXPECT_EQ(0, game_state.current_screen);
  EXPECT_EQ(_fade_long_cinematic_fade_in, running_screen_fade_type()) << "the first picture fades in";

  // 215 ticks later the next picture is due; 1001 is missing.
  clock_now += 215 * 1000 / 30 + 40;
  interface_idle();
  EXPECT_EQ(1, game_state.current_screen);
  EXPECT_TRUE(screen_fade_done()) << "the fade ended with its picture";
  EXPECT_EQ(0, game_state.phase) << "so the next step tries the one after";

  interface_idle();
  EXPECT_EQ(2, game_state.current_screen);
  EXPECT_EQ(_showing_intro, get_game_state());
  EXPECT_EQ(_fade_long_cinematic_fade_in, running_screen_fade_type()) << "the first closed, the third fades in";

  // A key during the fade stops it; the next ends the picture.
  press(SDLK_SPACE);
  EXPECT_TRUE(screen_fade_done());
  EXPECT_EQ(_showing_intro, get_game_state());
  leave_menu_picture();
  open_images_file({});
}

TEST_F(GameStates, NewGameStartsASinglePlayerGameOnTheFirstLevel)
{
  choose_two_level_map();
  start_game_from_the_menu();
  EXPECT_EQ(_single_player, get_game_user());
  EXPECT_EQ(30, game_state.phase);
  EXPECT_TRUE(get_keyboard_controller_status());
  EXPECT_EQ(0, dynamic_world->current_level_number);
  EXPECT_EQ(1, dynamic_world->player_count);
  EXPECT_EQ(0x96, dynamic_world->game_information.game_options);
  EXPECT_EQ(1, count_seen(_showing_chapter)) << "the chapter screen of level 0";
  ASSERT_TRUE(film_is_recording()) << "the game is recorded";
  int16 players = 0, level = NONE, version = 0;
  uint32 checksum = 0;
  player_start_data starts[MAXIMUM_NUMBER_OF_PLAYERS];
  game_setup_data setup;
  get_recording_header_data(&players, &level, &checksum, &version, starts, &setup);
  EXPECT_EQ(1, players);
  EXPECT_EQ(0, level);
}

TEST_F(GameStates, ALevelChangeGoesToTheNextLevelAndTheLastExitShowsTheEpilogue)
{
  started_sound_manager sound_manager; // the chapter's sound is played
  choose_two_level_map();
  start_game_from_the_menu();

  // The world asks for the level change and names the level.
  request_game_state(_change_level);
  set_change_level_destination(1);
  EXPECT_EQ(_change_level, get_game_state());
  // The sound resource's channel, as if a picture's sound were still playing.
  mixer_channels[RESOURCE_MIXER_CHANNEL].active = true;
  mixer_channels[RESOURCE_MIXER_CHANNEL].data = nullptr;
  mixer_channels[RESOURCE_MIXER_CHANNEL].length = 0;
  EXPECT_TRUE(advance_to_pending_level());
  EXPECT_EQ(_game_in_progress, get_game_state());
  EXPECT_EQ(1, dynamic_world->current_level_number);
  EXPECT_TRUE(get_keyboard_controller_status());
  EXPECT_EQ(2, count_seen(_showing_chapter)) << "the chapter screen of level 1 too";
  EXPECT_NE(nullptr, mixer_channels[RESOURCE_MIXER_CHANNEL].data) << "with its sound";
  EXPECT_GT(mixer_channels[RESOURCE_MIXER_CHANNEL].length, 0) << "with its sound";
  EXPECT_FALSE(mixer_channels[RESOURCE_MIXER_CHANNEL].active) << "the chapter's end stopped the sound resource";
  EXPECT_FALSE(advance_to_pending_level()) << "only in _change_level";

  // The game is won: the game ends, the epilogue's state has no picture to
  // show, and the next idle step shows the main menu.
  states_seen.clear();
  request_game_state(_showing_epilogue);
  interface_idle();
  EXPECT_EQ(_showing_epilogue, get_game_state());
  EXPECT_FALSE(get_keyboard_controller_status());
  interface_idle();
  EXPECT_EQ(std::vector<int16>({_begin_display_of_epilogue, _showing_epilogue, _display_main_menu}), states_seen);
}

TEST_F(GameStates, PauseAndResumeSwitchTheInputTask)
{
  ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
  SDL_Surface* screen = SDL_SetVideoMode(640, 480, 16, SDL_SWSURFACE);
  ASSERT_NE(nullptr, screen) << SDL_GetError();
  choose_two_level_map();
  start_game_from_the_menu();
  const uint32 white = SDL_MapRGB(screen->format, 255, 255, 255);
  SDL_FillRect(screen, nullptr, white);
  press(SDLK_p, KMOD_LALT);
  EXPECT_FALSE(get_keyboard_controller_status());
  // The view is shaded: every other pixel black, the HUD area untouched.
  const auto at = [screen](int x, int y) {
    return uint32(static_cast<const uint16*>(screen->pixels)[y * screen->pitch / 2 + x]);
  };
  EXPECT_EQ(0u, at(0, 0));
  EXPECT_EQ(white, at(1, 0));
  EXPECT_EQ(white, at(0, 1));
  EXPECT_EQ(0u, at(1, 1));
  EXPECT_EQ(white, at(0, 320)) << "the HUD";
  press(SDLK_p, KMOD_LALT);
  EXPECT_TRUE(get_keyboard_controller_status());
  EXPECT_EQ(_game_in_progress, get_game_state());
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(GameStates, StartPausesAndTheGameResumesOnlyHalfASecondAfterThePauseMenu)
{
  choose_two_level_map();
  start_game_from_the_menu();
  // START opens the pause menu and is still held as it opens; released and
  // pressed again, it leaves the menu.
  heldfx::HeldButtons held([] { return clock_now; });
  held.set_path(heldfx::HANDHELD_PATH);
  held.hold(START_BUTTON, 300).pause(500).tap(START_BUTTON);
  set_input_source(&held);
  const uint32 pressed_at = clock_now;
  SDL_Event button = SDL_Event();
  button.type = SDL_JOYBUTTONDOWN;
  handle_state_input(button);
  EXPECT_FALSE(held.ran_out);
  EXPECT_TRUE(get_keyboard_controller_status());
  EXPECT_GE(clock_now - pressed_at, 800u + 500u) << "the second press, and half a second after it";
  EXPECT_EQ(_game_in_progress, get_game_state());
}

// The START held as play begins (the Return that closed the dialog before the
// game) pauses nothing until it has been let go.
TEST_F(GameStates, AStartHeldAsPlayBeginsPausesOnlyOnceReleased)
{
  choose_two_level_map();
  buttons.held = START_BUTTON;
  start_game_from_the_menu();
  ASSERT_EQ(_game_in_progress, get_game_state());
  SDL_Event button = SDL_Event();
  button.type = SDL_JOYBUTTONDOWN;
  // Were it taken for a press, the menu would open and close again.
  heldfx::HeldButtons still_held([] { return clock_now; });
  still_held.set_path(heldfx::HANDHELD_PATH);
  still_held.hold(START_BUTTON, 300).pause(500).tap(START_BUTTON);
  set_input_source(&still_held);
  uint32 before = clock_now;
  handle_state_input(button);
  EXPECT_LT(clock_now - before, 100u) << "no pause menu while the first START is held";
  set_input_source(&buttons);
  buttons.held = 0;
  handle_state_input(button);

  heldfx::HeldButtons held([] { return clock_now; });
  held.set_path(heldfx::HANDHELD_PATH);
  held.hold(START_BUTTON, 300).pause(500).tap(START_BUTTON);
  set_input_source(&held);
  before = clock_now;
  handle_state_input(button);
  EXPECT_FALSE(held.ran_out);
  EXPECT_GE(clock_now - before, 800u + 500u) << "a new press pauses";
  EXPECT_EQ(_game_in_progress, get_game_state());
}

TEST_F(GameStates, SaveFromThePauseMenuAndLoadTheGameBack)
{
  choose_two_level_map();
  start_game_from_the_menu();
  save_target = dir.file("Save 1");
  saved_game_services services;
  services.pause_game = nothing;
  services.resume_game = nothing;
  services.hide_mouse_cursor = nothing;
  services.choose_save_slot = pick_save_target;
  services.choose_saved_game_slot = no_saved_game;
  services.write_saved_game = write_saved_game;
  set_saved_game_services(services);

  // The pause menu answers its save entry: X on the first entry.
  player_data_at(0)->suit_energy = 123;
  heldfx::HeldButtons held([] { return clock_now; });
  held.set_path(heldfx::HANDHELD_PATH);
  held.tap(START_BUTTON).pause(500).tap(GP2X_X);
  set_input_source(&held);
  SDL_Event button = SDL_Event();
  button.type = SDL_JOYBUTTONDOWN;
  handle_state_input(button);
  EXPECT_FALSE(held.ran_out);
  set_input_source(&buttons);
  FileSpecifier saved(save_target);
  ASSERT_TRUE(saved.exists());
  EXPECT_EQ(_game_in_progress, get_game_state());

  // End the game, then load it back; the saved game finds its map on the
  // search path.
  const std::vector<FileSpecifier> search_path = data_search_path;
  data_search_path.assign(1, FileSpecifier(dir.path()));
  player_data_at(0)->suit_energy = 5;
  press(SDLK_q, KMOD_LALT);
  ASSERT_EQ(_display_main_menu, get_game_state());
  EXPECT_FALSE(get_keyboard_controller_status());
  ASSERT_TRUE(load_saved_game(saved));
  EXPECT_EQ(_game_in_progress, get_game_state());
  EXPECT_EQ(_single_player, get_game_user());
  EXPECT_EQ(123, player_data_at(0)->suit_energy);
  EXPECT_EQ(0, local_player_index);
  data_search_path = search_path;
}

TEST_F(GameStates, GameErrorsShowTheirAlertTexts)
{
  const struct {
    int16 type;
    int16 code;
    const char* text;
  } rows[] = {
      {gameError, errServerDied, "The gathering computer has quit the game"},
      {gameError, errUnsyncOnLevelChange, "Sorry, Corvane was unable to gracefully exit from the network game."},
      {gameError, errUnknownWadVersion, "A game related error occurred"},
      {systemError, 2, "A system error occurred"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    game_error_set(row.type, row.code);
    testing::internal::CaptureStderr();
    report_game_error();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find(row.text)) << err;
    EXPECT_FALSE(game_error_pending());
  }
}

TEST_F(GameStates, DuringAGameEventsAreHandledAtMostOnceIn167Milliseconds)
{
  ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
  start_world_subsystems(); // the world tick runs in the idle step
  choose_two_level_map();
  start_game_from_the_menu();
  SDL_Event drained;
  while (SDL_PollEvent(&drained)) {
  }
  clock_step = 0;
  const bool shown = position_display_on;

  clock_now = 100000;
  main_loop_pass(); // a batch is handled now
  clock_now += 100;
  SDL_Event f10 = key(SDLK_F10);
  ASSERT_EQ(0, SDL_PushEvent(&f10));
  main_loop_pass();
  EXPECT_EQ(shown, position_display_on) << "100 ms after the last batch the key stays queued";
  clock_now += 66;
  main_loop_pass();
  EXPECT_EQ(shown, position_display_on) << "166 ms";
  clock_now += 1;
  main_loop_pass();
  EXPECT_NE(shown, position_display_on) << "167 ms: the key is handled";
  position_display_on = shown;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(GameStates, GameMenuItemsActByWhoPlays)
{
  const struct {
    const char* name;
    int16 user;
    int16 item;
    int16 state;          // afterwards
    bool input_on;        // the input task afterwards
    const char* film_end; // the film call that ends the game, or nullptr
  } rows[] = {
      {"single player pauses", _single_player, 1, _game_in_progress, false, nullptr},
      {"network pause does nothing", _network_player, 1, _game_in_progress, true, nullptr},
      {"network save does nothing", _network_player, 2, _game_in_progress, true, nullptr},
      {"a demo ends at pause", _demo, 1, _display_main_menu, false, "stop_replay"},
      {"a replay pauses", _replay, 1, _game_in_progress, false, nullptr},
      {"a replay ends at save", _replay, 2, _display_main_menu, false, "stop_replay"},
      {"item 3 does nothing", _single_player, 3, _game_in_progress, true, nullptr},
      {"item 4 ends the game", _single_player, 4, _display_main_menu, false, "finish_film"},
      {"item 5 ends a replay", _replay, 5, _display_main_menu, false, "stop_replay"},
  };
  choose_two_level_map();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (get_game_state() != _game_in_progress) {
      end_film(); // a row played as a replay leaves the recording open
      start_game_from_the_menu();
    } else if (!get_keyboard_controller_status()) {
      resume_game();
    }
    game_state.user = row.user;
    clear_interface_and_screen_records();
    do_menu_item(GAME_MENU, row.item, false);
    EXPECT_EQ(row.state, get_game_state());
    EXPECT_EQ(row.input_on, get_keyboard_controller_status());
    // Rows played as a replay only claim to be one: no film replays, and the
    // game's own recording goes on under them.
    if (row.film_end && std::string(row.film_end) == "finish_film") {
      EXPECT_FALSE(film_is_recording());
    }
    if (row.film_end) {
      EXPECT_FALSE(film_is_replaying());
    }
  }
}

TEST_F(GameStates, EscapeEndsASinglePlayerGameButNotRightAfterATerminal)
{
  choose_two_level_map();
  start_game_from_the_menu();
  local_player_ticks_since_terminal = 30;
  press(SDLK_ESCAPE);
  EXPECT_EQ(_game_in_progress, get_game_state());
  local_player_ticks_since_terminal = 31;
  press(SDLK_ESCAPE);
  EXPECT_EQ(_display_main_menu, get_game_state());
}

namespace {
// The Exit button's rectangle is 16: top 263, left 500, bottom 294, right 585.
const int16 EXIT_X = 540, EXIT_Y = 278, BESIDE_EXIT_X = 495;
uint32 pixel_in_exit_button()
{
  SDL_Surface* s = SDL_GetVideoSurface();
  return static_cast<const uint32*>(s->pixels)[EXIT_Y * s->pitch / 4 + EXIT_X] & 0xFFFFFF;
}
} // namespace

TEST_F(MainMenuScreen, ClearingTheScreenFillsItWithInterfaceColourTwo)
{
  SDL_FillRect(screen, nullptr, rgb(1, 2, 3));
  clear_screen();
  SDL_Color colour;
  interface_color_to_sdl(2, colour);
  const uint32 expected = rgb(colour.r, colour.g, colour.b) & 0xFFFFFF;
  for (const auto& at : {std::make_pair(0, 0), std::make_pair(639, 479), std::make_pair(320, 240)})
    EXPECT_EQ(expected, pixel(at.first, at.second));
  // Drawing that was sent elsewhere stays there; the screen is cleared all the same.
  SDL_Surface* elsewhere = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 4, 32, 0xFF0000, 0xFF00, 0xFF, 0);
  ASSERT_NE(nullptr, elsewhere);
  SDL_FillRect(screen, nullptr, rgb(1, 2, 3));
  redirect_drawing_to_surface(elsewhere);
  restore_drawing_surface();
  clear_screen();
  EXPECT_EQ(expected, pixel(100, 100));
  EXPECT_EQ(screen, current_drawing_surface());
  SDL_FreeSurface(elsewhere);
}

TEST_F(MainMenuScreen, AButtonPressedAndReleasedOverItRunsItsItem)
{
  show_main_menu();
  const uint32 black = rgb(0, 0, 0) & 0xFFFFFF, blue = rgb(0, 0, 255) & 0xFFFFFF,
               green = rgb(0, 255, 0) & 0xFFFFFF;
  // Down over the button, away from it, back, then up over it.
  pointer.readings = {{LEFT, EXIT_X, EXIT_Y}, {LEFT, 10, 10}, {LEFT, EXIT_X + 20, EXIT_Y + 5},
                      {0, EXIT_X, EXIT_Y}};
  pointer.probe = pixel_in_exit_button;
  click(EXIT_X, EXIT_Y);
  EXPECT_EQ(0, pointer.reads_past_the_end) << "the tracking ends with the release";
  EXPECT_EQ((std::vector<uint32>{green, green, blue, green}), pointer.seen)
      << "pressed at the click, released while the pointer is away, pressed again on its return";
  EXPECT_EQ(blue, pixel_in_exit_button()) << "drawn released at the end";
  EXPECT_EQ(black, pixel(BESIDE_EXIT_X, EXIT_Y)) << "only the button's rectangle is drawn";
  EXPECT_EQ(_quitting, get_game_state()) << "Exit ran";
}

TEST_F(MainMenuScreen, AButtonReleasedAwayFromItDoesNothing)
{
  show_main_menu();
  const uint32 blue = rgb(0, 0, 255) & 0xFFFFFF, green = rgb(0, 255, 0) & 0xFFFFFF;
  pointer.readings = {{LEFT, EXIT_X, EXIT_Y}, {LEFT, 100, 400}, {0, 100, 400}};
  pointer.probe = pixel_in_exit_button;
  click(EXIT_X, EXIT_Y);
  EXPECT_EQ(0, pointer.reads_past_the_end);
  EXPECT_EQ((std::vector<uint32>{green, green, blue}), pointer.seen);
  EXPECT_EQ(blue, pixel_in_exit_button());
  EXPECT_EQ(_display_main_menu, get_game_state());
  EXPECT_EQ(900, game_state.phase);
}

// A quit while a menu button is held down lets the button go at once,
// without its item, and is kept for the main loop.
TEST_F(MainMenuScreen, AQuitWhileAButtonIsHeldEndsTheTrackingWithoutTheItem)
{
  show_main_menu();
  pointer.readings = {{LEFT, EXIT_X, EXIT_Y}, {LEFT, EXIT_X, EXIT_Y}, {LEFT, EXIT_X, EXIT_Y}};
  SDL_Event quit = SDL_Event();
  quit.type = SDL_QUIT;
  ASSERT_EQ(0, SDL_PushEvent(&quit));
  click(EXIT_X, EXIT_Y);
  EXPECT_EQ(3u, pointer.readings.size()) << "the pointer is not followed";
  EXPECT_EQ(_display_main_menu, get_game_state()) << "the item did not run";
  EXPECT_TRUE(take_quit_request()) << "the quit is kept";
}

TEST_F(MainMenuScreen, ClicksOnADisabledItemOrNoButtonAreIgnored)
{
  show_main_menu();
  ASSERT_FALSE(main_menu_item_enabled(6) || main_menu_item_enabled(7)) << "no film to replay or save";
  const uint32 black = rgb(0, 0, 0) & 0xFFFFFF;
  const struct {
    int16 x, y;
    const char* what;
  } rows[] = {
      // Rectangles 13 (item 7) and 15 (item 9, the credits) share this
      // point; the first one names the item, and it is disabled.
      {370, 345, "item 7 before the credits' rectangle"},
      {400, 395, "item 6, replaying the last film"},
      {5, 5, "no rectangle"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    pointer.readings = {{0, row.x, row.y}};
    click(row.x, row.y);
    EXPECT_EQ(1u, pointer.readings.size()) << "the pointer is not followed";
    EXPECT_EQ(black, pixel(row.x, row.y)) << "no button drawn";
    EXPECT_EQ(_display_main_menu, get_game_state());
  }
  // Just below the shared row the credits' rectangle alone holds the point.
  pointer.readings = {{0, 370, 344}};
  click(370, 344);
  EXPECT_EQ(_showing_credits, get_game_state());
}

TEST_F(MainMenuScreen, TheEntriesAndTheBuildTextAreDrawnInTheViewFont)
{
  show_main_menu();
  // The four entries centred in the view font at 50, 70, 90 and 110, the
  // first lit red; the build text at the bottom right, in grey.
  const uint32 white = rgb(255, 255, 255), red = rgb(255, 0, 0), grey = rgb(64, 64, 64);
  const char* build = "SDL GP2X Oct 23 2006";
  const std::vector<drawn_text> expected = {
      {"New Game", int16((640 - view_font_width("New Game")) / 2), 50, red},
      {"Load Game", int16((640 - view_font_width("Load Game")) / 2), 70, white},
      {"Options", int16((640 - view_font_width("Options")) / 2), 90, white},
      {"Exit", int16((640 - view_font_width("Exit")) / 2), 110, white},
      {build, int16(640 - view_font_width(build)), int16(480 - get_view_font()->line_height / 3), grey},
  };
  EXPECT_EQ(expected, texts_drawn);
  EXPECT_LT(view_font_width("Exit"), view_font_width("Load Game")) << "the font's own widths";

  // The highlight moved: the entries drawn again, the second one red.
  texts_drawn.clear();
  game_state.highlighted_main_menu_entry = 1;
  testing::internal::CaptureStdout();
  draw_main_menu_entries();
  EXPECT_EQ("Load Game\n", testing::internal::GetCapturedStdout()) << "the lit entry is also written out";
  ASSERT_EQ(4u, texts_drawn.size());
  EXPECT_EQ(white, texts_drawn[0].pixel);
  EXPECT_EQ(red, texts_drawn[1].pixel);
  EXPECT_EQ("Load Game", texts_drawn[1].text);
}

namespace {
// The main menu run by main-loop passes while the buttons are held as a
// person holds them: through the handheld's registers, or the keyboard with
// the key events SDL sends as a key goes down.
class MainMenuPresses : public MainMenuScreen, public testing::WithParamInterface<heldfx::button_path> {
protected:
  void SetUp() override
  {
    MainMenuScreen::SetUp();
    held.set_path(GetParam());
    set_input_source(&held);
  }
  // Main-loop passes until the script is over.
  void play()
  {
    uint32 before = 0;
    const uint32 end = clock_now + 5000;
    while (!held.ran_out && clock_now < end && get_game_state() == _display_main_menu) {
      const uint32 now = held.word_now();
      if (GetParam() == heldfx::KEYBOARD_PATH) {
        for (const auto& key : {std::make_pair(GP2X_DOWN, SDLK_DOWN), std::make_pair(GP2X_X, SDLK_x)}) {
          if ((now & key.first) && !(before & key.first)) {
            SDL_Event down = GameStates::key(key.second);
            ASSERT_EQ(0, SDL_PushEvent(&down));
          }
        }
      }
      before = now;
      main_loop_pass();
    }
  }
  heldfx::HeldButtons held{[] { return clock_now; }};
};

INSTANTIATE_TEST_SUITE_P(BothButtonPaths, MainMenuPresses, testing::ValuesIn(heldfx::button_paths()),
                         [](const testing::TestParamInfo<heldfx::button_path>& info) {
                           return std::string(heldfx::path_name(info.param));
                         });
} // namespace

// One press moves the highlight one entry, however long it is held up to
// the repeat's delay; held on, it moves again every while.
TEST_P(MainMenuPresses, OnePressIsOneStepAndAHeldOneRepeats)
{
  clock_step = 2;
  const struct {
    uint32 milliseconds;
    int16 entry;
  } holds[] = {{80, 1}, {300, 1}, {500, 2}, {800, 3}};
  for (const auto& h : holds) {
    SCOPED_TRACE(h.milliseconds);
    show_main_menu();
    game_state.highlighted_main_menu_entry = 0;
    held.clear();
    held.pause(100).hold(GP2X_DOWN, h.milliseconds);
    play();
    EXPECT_EQ(h.entry, game_state.highlighted_main_menu_entry);
    EXPECT_EQ(_display_main_menu, get_game_state());
  }
}

// The X that stored a scheme, or a key of the game just ended, may still
// be held as the menu shows: it takes no entry before it is let go.
TEST_P(MainMenuPresses, AButtonHeldAsTheMenuShowsActsOnlyAfterItsRelease)
{
  clock_step = 2;
  held.clear();
  held.hold(GP2X_X, 400);
  show_main_menu();
  game_state.highlighted_main_menu_entry = 3; // Exit
  play();
  EXPECT_EQ(_display_main_menu, get_game_state());
  held.clear();
  held.pause(100).tap(GP2X_X);
  play();
  EXPECT_EQ(_quitting, get_game_state());
}

// A key pressed while a navigation button is held is handled once: the
// button alone reaches the state's handler again.
TEST_F(GameStates, AKeyIsHandledOnceWhileAButtonIsHeld)
{
  choose_two_level_map();
  start_game_from_the_menu();
  buttons.held = GP2X_UP;
  const bool shown = position_display_on;
  press(SDLK_F10);
  EXPECT_NE(shown, position_display_on);
  position_display_on = shown;
  buttons.held = 0;
}

// SIGTERM, SIGINT and a quit taken by the pause menu end the game as the
// window's close does: the film is finished whole and the program quits.
TEST_F(MainMenuScreen, SignalsAndAQuitInAMenuEndTheGameAndKeepItsFilm)
{
  const struct {
    const char* what;
    int signal; // 0: the window's close, while the pause menu is open
  } quits[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"a quit in the pause menu", 0}};
  install_quit_signal_handlers();
  start_world_subsystems(); // the world tick runs in the idle step
  choose_two_level_map();
  for (const auto& q : quits) {
    SCOPED_TRACE(q.what);
    game_state = game_state_data();
    game_state.state = _display_main_menu;
    end_film();
    start_game_from_the_menu();
    ASSERT_TRUE(film_is_recording());
    for (int pass = 0; pass < 20; ++pass)
      main_loop_pass();
    if (q.signal) {
      raise(q.signal);
    } else {
      SDL_Event quit = SDL_Event();
      quit.type = SDL_QUIT;
      ASSERT_EQ(0, SDL_PushEvent(&quit));
      heldfx::HeldButtons held([] { return clock_now; });
      held.set_path(heldfx::HANDHELD_PATH);
      held.hold(START_BUTTON, 100);
      set_input_source(&held);
      SDL_Event button = SDL_Event();
      button.type = SDL_JOYBUTTONDOWN;
      handle_state_input(button);
      EXPECT_FALSE(held.ran_out) << "the menu left at once";
      set_input_source(&pointer);
      EXPECT_EQ(_game_in_progress, get_game_state());
    }
    main_loop_pass();
    EXPECT_EQ(_quitting, get_game_state());
    EXPECT_FALSE(film_is_recording());
    FileSpecifier film;
    get_default_film_file(film);
    const bytes written = read_bytes(film.get_path());
    ASSERT_GT(written.size(), 352u);
    const uint32 length = uint32(written[0]) << 24 | uint32(written[1]) << 16 | uint32(written[2]) << 8 | written[3];
    EXPECT_EQ(written.size(), length) << "the header's length is the file's";
  }
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
}
