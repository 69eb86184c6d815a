// The handheld's menus driven by buttons held as a person holds them, on a
// clock that moves on every read, through the desktop keyboard and through
// the handheld's register window: the slot lists (what they show, where they
// look, what they pick), the pause menu's entries (its "Load Game" loads and
// never saves), the control-scheme screen, presses and buttons held as a
// menu opens, a quit while one is open, a slot that does not load, and the
// control-scheme file written, read back, short, damaged.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "../world/game_fixture.h"
#include "AtomicFileWriter.h"
#include "FileHandler.h"
#include "display_area.h"
#include "file_faults.h"
#include "font_fixtures.h"
#include "game_flow.h"
#include "game_wad.h"
#include "gp2x_buttons.h"
#include "game_window.h"
#include "gp2x_menus.h"
#include "fake_machine_clock.h"
#include "input_source.h"
#include "held_buttons.h"
#include "input_task.h"
#include "interface.h"
#include "main_loop.h"
#include "menu_text.h"
#include "preferences.h"
#include "screen_drawing.h"
#include "sdl_fonts.h"
#include "ViewControl.h"
#include "wad.h"
#include "wad_fixtures.h"

namespace {

using wadfx::byte_vector;

// The area is copied at the moment of drawing, since the menus put the whole surface back as they
// leave. A test run after the menu closed can still tell in which area a line was drawn.
struct drawn_text {
  int32 x, y;
  uint32 pixel;
  display_area area;
};

// What the menus drew and how often the HUD was updated, kept by the
// observers.
struct menu_record {
  // The fake clock's time in milliseconds. It lives in the record, so assigning a fresh
  // menu_record sets the clock back to 0 along with the texts and the HUD count.
  uint32 now = 0;
  // Keyed by the text itself: a line drawn again in another colour replaces its earlier entry, so
  // the tests see the colour the line had last.
  std::map<std::string, drawn_text> texts; // the last drawing of each text
  int hud_updates = 0;
};
// The observers and clocks are plain functions without state of their own, so they reach the
// running fixture's record through this pointer. observe_text and clock_now use it unchecked: it
// must be set before a text is drawn or the clock is read.
menu_record* record = nullptr;

void observe_text(const char* text, size_t length, int16 x, int16 y, uint32 pixel)
{
  // The string is built from pointer and length, so the text need not end in a zero byte.
  record->texts[std::string(text, length)] = {x, y, pixel, current_display_area()};
}

void observe_hud_update(int16)
{
  // The tear-down clears the pointer before it puts the old interface listener back, so an update
  // in between must find nothing to count.
  if (record)
    ++record->hud_updates;
}
// Only the HUD update, the first of the twelve callbacks, is observed.
const interface_listener hud_updates = {observe_hud_update, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr,            nullptr, nullptr, nullptr, nullptr, nullptr};

// Reads the time without moving it. The button script is timed with this one, while the clock
// installed for the program moves on with each read, so asking the script for its buttons costs no
// time.
uint32 clock_now() { return record->now; }

// The opening waits of the screens.
const uint32 LIST_OPENS_MS = 1000, PAUSE_MENU_OPENS_MS = 500, SCHEME_SCREEN_OPENS_MS = 500;

// Not a testing::Test itself, so that it can be joined both to a parameterised test and to
// GameFixture. The deriving class has to call set_up_menus and tear_down_menus from its own SetUp
// and TearDown.
class MenuFixture {
protected:
  // Order matters here: the values to restore are copied before they are replaced, and the record
  // is set before the clock that counts in it is installed. A failed ASSERT returns from this
  // method alone, and TearDown still runs afterwards.
  void set_up_menus()
  {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // The expected positions below are worked out for a width of 640, and 32 bits a pixel let
    // all_pixels_are read the surface as uint32 values.
    surface = SDL_SetVideoMode(640, 480, 32, SDL_SWSURFACE);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    // Copied in one assignment, so tear_down_menus can tell by the size, 3 or 0, whether the
    // directories were replaced at all.
    kept_dirs = {local_data_dir, saved_games_dir, recordings_dir};
    // Local data is the scratch directory itself and the other two lie inside it, so the same slot
    // name can exist in the three places independently and the user's own saves stay out of reach.
    local_data_dir = FileSpecifier(menus_dir.path());
    saved_games_dir = FileSpecifier(menus_dir.file("Saved Games"));
    recordings_dir = FileSpecifier(menus_dir.file("Recordings"));
    ASSERT_TRUE(saved_games_dir.create_directory());
    ASSERT_TRUE(recordings_dir.create_directory());
    kept_prefs = *input_prefs;
    // kept_map is an array member, so sizeof gives the whole table of BUTTON_MAP_ROWS rows, not
    // the size of a pointer.
    memcpy(kept_map, gp2x_button_map, sizeof(kept_map));
    kept_interface_listener = set_interface_listener(&hud_updates);
    kept_text_observer = set_text_drawing_observer(observe_text);
    // The menus write in the view font, opened from the sample fonts.
    fonts.reset(new fontfx::fonts_directory);
    font_spec_update(*get_view_font());
    record = &menu;
    // A loop that waits by reading the clock ends without real waiting: with 10 ms added per read,
    // a wait of 1000 ms is over after 100 reads.
    install_function_clock([] { return uint32(record->now += 10); });
    set_input_source(&script);
  }
  // Undoes set_up_menus. The script and the clock go first, as both read the time through record,
  // which is cleared after them.
  void tear_down_menus()
  {
    // Drops a quit a failed test may have left pending, as it would cancel the first menu of the
    // next test.
    take_quit_request();
    set_input_source(nullptr);
    install_function_clock(nullptr);
    record = nullptr;
    set_interface_listener(kept_interface_listener);
    set_text_drawing_observer(kept_text_observer);
    fonts.reset();
    memcpy(gp2x_button_map, kept_map, sizeof(kept_map));
    *input_prefs = kept_prefs;
    // With fewer than three entries the set-up stopped before replacing the directories, and there
    // is nothing to put back.
    if (kept_dirs.size() == 3) {
      local_data_dir = kept_dirs[0];
      saved_games_dir = kept_dirs[1];
      recordings_dir = kept_dirs[2];
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // A new script: the screen's opening wait, then a tap of each word.
  void press(uint32 opening_ms, std::initializer_list<uint32> words)
  {
    // Without this the taps would be added behind those of the script before.
    script.clear();
    script.pause(opening_ms).taps(words);
  }
  // Mapped through the surface's own format, so the result can be compared with the pixel values
  // the text observer recorded.
  uint32 pixel(uint8 r, uint8 g, uint8 b) const { return SDL_MapRGB(surface->format, r, g, b); }
  bool all_pixels_are(uint32 value) const
  {
    // The pitch is a row's length in bytes, padding included; divided by 4 it gives the step
    // between rows in uint32 pixels.
    for (int y = 0; y < surface->h; ++y)
      for (int x = 0; x < surface->w; ++x)
        if (static_cast<const uint32*>(surface->pixels)[y * surface->pitch / 4 + x] != value)
          return false;
    return true;
  }
  bool drawn(const std::string& text) const { return menu.texts.count(text) != 0; }
  drawn_text at(const std::string& text) const
  {
    // A text that was not drawn gives position -1, -1 and an empty area, so the expectation fails
    // instead of the test crashing. Using find rather than [] keeps the lookup from adding an
    // entry that drawn() would then report.
    auto found = menu.texts.find(text);
    return found == menu.texts.end() ? drawn_text{-1, -1, 0, {0, 0, 0, 0}} : found->second;
  }
  // Makes a slot file that exists but holds just three bytes, which is enough for the lists: they
  // show its name and its modification time. That time is set by hand, so the expected line is
  // known in advance.
  static void make_file(const FileSpecifier& directory, const char* name, time_t modified)
  {
    FileSpecifier file = directory;
    file.append_part(name);
    wadfx::write_file(file.get_path(), {1, 2, 3});
    utimbuf times = {modified, modified};
    ASSERT_EQ(utime(file.get_path(), &times), 0);
  }
  // Builds the expected path with the same append_part that make_file uses, so the two agree on
  // the separator.
  static std::string in(const FileSpecifier& directory, const char* name)
  {
    FileSpecifier file = directory;
    file.append_part(name);
    return file.get_path_string();
  }
  // Puts the event into SDL's queue, where the program finds it the next time it reads events.
  // SDL_PushEvent gives 0 on success.
  static void push_quit()
  {
    SDL_Event quit = SDL_Event();
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 0);
  }

  wadfx::scratch_dir menus_dir;
  SDL_Surface* surface = nullptr;
  // Built on clock_now, so presses and pauses are measured on the same clock the menus wait on.
  heldfx::HeldButtons script{clock_now};
  menu_record menu;
  // Empty until the set-up has taken the three directories, in the order local data, saved games,
  // recordings; the tear-down relies on that order.
  std::vector<FileSpecifier> kept_dirs;
  input_preferences_data kept_prefs;
  int32 kept_map[BUTTON_MAP_ROWS][2];
  const interface_listener* kept_interface_listener = nullptr;
  text_drawing_observer kept_text_observer = nullptr;
  // Held by pointer so the sample fonts exist only between set-up and tear-down, not for the
  // fixture's whole life.
  std::unique_ptr<fontfx::fonts_directory> fonts;
};

// Every menu test runs with the buttons from the desktop keyboard and from
// the handheld's register window.
class HandheldMenus : public testing::TestWithParam<heldfx::button_path>, public MenuFixture {
protected:
  void SetUp() override
  {
    set_up_menus();
    script.set_path(GetParam());
  }
  void TearDown() override { tear_down_menus(); }
};

// The name generator puts the button path into the test's name, so a failure tells which of the
// two ways of delivering buttons went wrong.
INSTANTIATE_TEST_SUITE_P(BothButtonPaths, HandheldMenus, testing::ValuesIn(heldfx::button_paths()),
                         [](const testing::TestParamInfo<heldfx::button_path>& info) {
                           return std::string(heldfx::path_name(info.param));
                         });

// ---- The slot lists ----

TEST_P(HandheldMenus, LoadListShowsItsSlotsAndTakesOnlyAnExistingOne)
{
  // The time given here comes back in the slot's line, as "(1234567890i)".
  make_file(saved_games_dir, "Save 3", 1234567890);
  // X on the empty first slot does nothing; two down, X takes slot 3.
  press(LIST_OPENS_MS, {GP2X_X, GP2X_DOWN, GP2X_DOWN, 0, GP2X_X});
  FileSpecifier chosen;
  ASSERT_TRUE(choose_saved_game_slot(chosen, _file_type_saved_game, nullptr));
  // The list must have been left by a scripted tap, not because the script came to its end.
  EXPECT_FALSE(script.ran_out);
  EXPECT_EQ(chosen.get_path_string(), in(saved_games_dir, "Save 3"));

  // Slot lines start at 20 and lie 15 apart: slot 3 is at 20 + 2 * 15 = 50 and slot 10 at 20 + 9 *
  // 15 = 155.
  const drawn_text three = at("Save 3 - (1234567890i)");
  EXPECT_EQ(three.y, 50);
  EXPECT_EQ(three.pixel, pixel(255, 0, 0)) << "selected last";
  // The list's area is 320 wide from 160, so it is centred on the surface: 160 + 320 / 2 = 320,
  // half of 640.
  EXPECT_EQ(three.area.x, 160);
  EXPECT_EQ(three.area.width, 320);
  // Slot 1 was selected first. Grey shows it was drawn again as unselected after DOWN moved away.
  EXPECT_EQ(at("Save 1 - Empty").pixel, pixel(200, 200, 200));
  EXPECT_EQ(at("Save 1 - Empty").y, 20);
  EXPECT_EQ(at("Save 10 - Empty").y, 155);
  // Centred on the surface in the view font.
  const FontDescriptor* font = get_view_font();
  ASSERT_NE(font->info, nullptr);
  // Measured with the same font and style the menus write in, so the expected x follows the font
  // instead of being a fixed number.
  const int width = text_pixel_width("Save 10 - Empty", font->info, uint16(font->style));
  // The text has 15 characters. More than 4 pixels for each on average shows that a real font was
  // measured, since a width of 0 would make the centring check below meaningless.
  EXPECT_GT(width, 15 * 4);
  EXPECT_EQ(at("Save 10 - Empty").x, (640 - width) / 2);
  EXPECT_FALSE(drawn("no saves found"));
  EXPECT_EQ(current_display_area().width, 640) << "the whole surface again";
}

// With the directory empty, X has nothing to take on slot 1 or slot 2, so the list has to stay
// open until A cancels it.
TEST_P(HandheldMenus, LoadListWithoutSavesOnlyCancelsAndSaysSoBelowItsLines)
{
  press(LIST_OPENS_MS, {GP2X_X, GP2X_DOWN, GP2X_X, GP2X_A});
  // Filled beforehand so that a cancelled list can be seen to leave the caller's value as it was.
  FileSpecifier chosen("untouched");
  EXPECT_FALSE(choose_saved_game_slot(chosen, _file_type_saved_game, nullptr));
  EXPECT_FALSE(script.ran_out);
  EXPECT_EQ(chosen.get_path_string(), FileSpecifier("untouched").get_path_string());
  // Slot 2 is where the one DOWN left the selection. Its red is 200, against 255 for a selected
  // slot that holds a file.
  EXPECT_EQ(at("Save 2 - Empty").pixel, pixel(200, 0, 0)) << "an empty slot selected is dark red";
  EXPECT_EQ(current_display_area().height, 480);
  // Not across two of the lines: below the last, a line's space apart.
  EXPECT_EQ(at("no saves found").y, 185);
  // 185 - 155 = 30, two line steps of 15. That has to cover two font heights, or the message would
  // touch the last slot line.
  EXPECT_GE(at("no saves found").y - at("Save 10 - Empty").y, 2 * menu_font_height());
}

// Each file lies in one directory and under its own slot number. A list that looked into a wrong
// directory would find the chosen slot empty, and X would take nothing.
TEST_P(HandheldMenus, EachListLooksIntoTheDirectoryOfItsKind)
{
  // A film in slot 2 only, a saved game in slot 5 only, a local file in 7.
  make_file(recordings_dir, "Save 2", 1000);
  make_file(saved_games_dir, "Save 5", 2000);
  make_file(local_data_dir, "Save 7", 3000);
  struct kind_case {
    int16 kind;
    // DOWN taps from slot 1, so the slot reached is down + 1: 1 for slot 2, 4 for slot 5, 6 for
    // slot 7.
    int down;
    const char* name;
    const char* line;
    const FileSpecifier* directory;
  };
  // Films and saved games have directories of their own; physics stands for a kind without one,
  // which falls back to the local data directory.
  const kind_case cases[] = {
      {_file_type_film, 1, "Save 2", "Save 2 - (1000i)", &recordings_dir},
      {_file_type_saved_game, 4, "Save 5", "Save 5 - (2000i)", &saved_games_dir},
      {_file_type_physics, 6, "Save 7", "Save 7 - (3000i)", &local_data_dir},
  };
  for (const kind_case& c : cases) {
    // Forgets the lines of the row before, so drawn() below speaks of this list alone.
    menu.texts.clear();
    script.clear();
    script.pause(LIST_OPENS_MS);
    for (int i = 0; i < c.down; ++i)
      script.tap(GP2X_DOWN);
    script.tap(GP2X_X);
    FileSpecifier chosen;
    EXPECT_TRUE(choose_saved_game_slot(chosen, c.kind, nullptr)) << c.kind;
    EXPECT_EQ(chosen.get_path_string(), in(*c.directory, c.name))
        << c.kind;
    EXPECT_TRUE(drawn(c.line)) << c.kind;
    EXPECT_FALSE(script.ran_out) << c.kind;
  }
}

// When a preset file is given, its directory decides where the list looks, and the kind does not.
TEST_P(HandheldMenus, LoadListOfAPresetFileLooksBesideIt)
{
  FileSpecifier elsewhere(menus_dir.file("elsewhere"));
  ASSERT_TRUE(elsewhere.create_directory());
  make_file(elsewhere, "Save 1", 500);
  FileSpecifier preset = elsewhere;
  // This file is not created: its directory is all that counts.
  preset.append_part("some film");
  // At this point Save 1 exists in "elsewhere" and not in the local data directory, so a list
  // looking in the wrong place would ignore the X.
  press(LIST_OPENS_MS, {GP2X_X});
  FileSpecifier chosen;
  ASSERT_TRUE(choose_saved_game_slot(chosen, 12, &preset));
  EXPECT_EQ(chosen.get_path_string(), in(elsewhere, "Save 1"));

  // A preset in a directory that does not exist: the local data directory.
  make_file(local_data_dir, "Save 1", 600);
  // "gone" is not created, which makes the list fall back to the local data directory, where Save
  // 1 now exists too.
  FileSpecifier missing(menus_dir.file("gone/some film"));
  press(LIST_OPENS_MS, {GP2X_X});
  // chosen still holds the first result, so the check also shows that a new choice replaces it.
  ASSERT_TRUE(choose_saved_game_slot(chosen, 12, &missing));
  EXPECT_EQ(chosen.get_path_string(), in(local_data_dir, "Save 1"));
}

// Unlike the load list, X takes an empty slot here as well as one that already holds a file.
TEST_P(HandheldMenus, SaveListTakesAnySlotOfItsKindsDirectory)
{
  make_file(saved_games_dir, "Save 2", 4000);
  struct save_case {
    int16 kind;
    std::vector<uint32> words;
    const FileSpecifier* directory;
    const char* name;
  };
  // The rows take an empty slot, an occupied one, slot 3 after an UP that is ignored at the top,
  // and a slot of a kind without a directory of its own.
  const save_case cases[] = {
      {_file_type_saved_game, {GP2X_X}, &saved_games_dir, "Save 1"},
      {_file_type_saved_game, {GP2X_DOWN, GP2X_X}, &saved_games_dir, "Save 2"},
      {_file_type_film, {GP2X_UP, GP2X_DOWN, GP2X_DOWN, GP2X_X}, &recordings_dir, "Save 3"},
      {_file_type_map, {GP2X_X}, &local_data_dir, "Save 1"},
  };
  for (const save_case& c : cases) {
    menu.texts.clear();
    script.clear();
    script.pause(LIST_OPENS_MS);
    for (uint32 word : c.words)
      script.tap(word);
    FileSpecifier chosen;
    EXPECT_TRUE(choose_save_slot(chosen, c.kind, "Save", "")) << c.kind << " " << c.name;
    EXPECT_EQ(chosen.get_path_string(), in(*c.directory, c.name)) << c.kind;
    EXPECT_EQ(current_display_area().width, 640);
  }
  // What the list showed last: its own directory, saved at 220.
  EXPECT_EQ(at("Save 1 - Empty").area.x, 220);
  // An empty slot can be taken here, so selected it is full red and unselected white, where the
  // load list shows dark red and grey. Save 2 reads as empty because this last list was of the
  // local data directory, not of the saved games.
  EXPECT_EQ(at("Save 1 - Empty").pixel, pixel(255, 0, 0));
  EXPECT_EQ(at("Save 2 - Empty").pixel, pixel(255, 255, 255));

  // A cancels wherever the selection stands.
  press(LIST_OPENS_MS, {GP2X_DOWN, GP2X_DOWN, GP2X_DOWN, GP2X_A});
  FileSpecifier chosen;
  EXPECT_FALSE(choose_save_slot(chosen, _file_type_saved_game, "Save", ""));
}

// Files exist only at the two ends. If the selection wrapped round, two UPs would land on slot 9
// and twelve DOWNs on slot 3, both empty, and X would take nothing there.
TEST_P(HandheldMenus, SelectionStopsAtBothEndsOfTheList)
{
  make_file(saved_games_dir, "Save 1", 10);
  make_file(saved_games_dir, "Save 10", 20);
  struct end_case {
    std::vector<uint32> words;
    const char* name;
  };
  // Nine DOWNs reach slot 10; the other three of the twelve press against the end.
  const end_case cases[] = {
      {{GP2X_UP, GP2X_UP, GP2X_X}, "Save 1"},
      {std::vector<uint32>(12, GP2X_DOWN), "Save 10"},
  };
  for (const end_case& c : cases) {
    script.clear();
    script.pause(LIST_OPENS_MS);
    for (uint32 word : c.words)
      script.tap(word);
    script.tap(GP2X_X);
    FileSpecifier chosen;
    ASSERT_TRUE(choose_saved_game_slot(chosen, _file_type_saved_game, nullptr)) << c.name;
    EXPECT_EQ(chosen.get_path_string(), in(saved_games_dir, c.name));
  }
}

// One press is one step however long it is held; held on, it repeats.
TEST_P(HandheldMenus, APressIsOneStepAndAButtonHeldOnRepeats)
{
  // Tested on the save list, because it takes empty slots: whichever slot the selection reaches
  // can be chosen and read from the path.
  struct hold_case {
    uint32 milliseconds;
    // For a short hold both bounds are 2, one step from slot 1. For the long one they leave room
    // for the repeat rate: at least four steps, to slot 5, and at most the end of the list.
    int lowest, highest; // the slot chosen then
  };
  const hold_case cases[] = {
      {80, 2, 2},
      {300, 2, 2},
      {1500, 5, 10},
  };
  for (const hold_case& c : cases) {
    script.clear();
    // The pause releases DOWN before X is tapped, so the selection has come to rest when the slot
    // is chosen.
    script.pause(LIST_OPENS_MS).hold(GP2X_DOWN, c.milliseconds).pause(200).tap(GP2X_X);
    FileSpecifier chosen;
    ASSERT_TRUE(choose_save_slot(chosen, _file_type_saved_game, "Save", "")) << c.milliseconds;
    EXPECT_FALSE(script.ran_out) << c.milliseconds;
    const std::string name = chosen.get_path_string();
    // The number follows the last space. The search runs from the end because "Saved Games" and
    // "Save" put other spaces in the path: ".../Saved Games/Save 5" gives 5.
    const int slot = std::stoi(name.substr(name.rfind(' ') + 1));
    EXPECT_GE(slot, c.lowest) << c.milliseconds << " ms";
    EXPECT_LE(slot, c.highest) << c.milliseconds << " ms";
  }
}

// ---- The pause menu ----

TEST_P(HandheldMenus, PauseMenuEntriesGiveTheirItems)
{
  const uint32 opens = PAUSE_MENU_OPENS_MS;
  struct pause_case {
    const char* what;
    std::vector<uint32> words;
    // What run_pause_menu returns for its caller to carry out: 2 for saving, 4 for quitting the
    // game, 0 when nothing is left to do.
    int8 item;
  };
  // The entries stand in the order Save Game, Load Game, Options, Quit Game, so three DOWNs reach
  // the last and two more change nothing.
  const pause_case cases[] = {
      {"START leaves", {0, GP2X_START}, 0},
      {"Save Game saves", {GP2X_X}, 2},
      {"UP at the top stays", {GP2X_UP, GP2X_UP, GP2X_X}, 2},
      {"Quit Game ends the game", {GP2X_DOWN, GP2X_DOWN, GP2X_DOWN, GP2X_X}, 4},
      {"DOWN at the bottom stays", {GP2X_DOWN, GP2X_DOWN, GP2X_DOWN, GP2X_DOWN, GP2X_DOWN, GP2X_X}, 4},
  };
  for (const pause_case& c : cases) {
    // Clears the texts and the HUD count of the row before and sets the clock back to 0. The
    // assignment is made in place, so record goes on pointing here.
    menu = menu_record();
    script.clear();
    script.pause(opens);
    for (uint32 word : c.words)
      script.tap(word);
    // Painted white first, so a black surface afterwards can only come from the menu blanking it.
    SDL_FillRect(surface, nullptr, pixel(255, 255, 255));
    EXPECT_EQ(run_pause_menu(), c.item) << c.what;
    EXPECT_FALSE(script.ran_out) << c.what;
    // Leaving shows the whole surface, blanks it and redraws the HUD.
    EXPECT_EQ(current_display_area().width, 640) << c.what;
    EXPECT_GE(menu.hud_updates, 1) << c.what;
    EXPECT_TRUE(all_pixels_are(pixel(0, 0, 0))) << c.what;
  }
  // The texts are those of the last row, which ended on Quit Game. Entries lie 20 apart: 20 for
  // the first, 20 + 3 * 20 = 80 for the fourth.
  EXPECT_EQ(at("Save Game").y, 20);
  EXPECT_EQ(at("Quit Game").y, 80);
  EXPECT_EQ(at("Quit Game").pixel, pixel(255, 0, 0));
  EXPECT_EQ(at("Options").pixel, pixel(255, 255, 255));

  // Options and back, then START; Load Game cancelled comes back, then Save.
  const struct {
    const char* what;
    int8 item;
  } nested[] = {{"Options and back", 0}, {"Load Game cancelled", 2}};
  script.clear();
  // The first START leaves the control-scheme screen and the second the pause menu, which gives 0.
  // If the screen's START closed the pause menu as well, the result would be the same, but the
  // second START would go unused.
  script.pause(opens).taps({GP2X_DOWN, GP2X_DOWN, GP2X_X}).pause(SCHEME_SCREEN_OPENS_MS).taps({GP2X_START, GP2X_START});
  EXPECT_EQ(run_pause_menu(), nested[0].item) << nested[0].what;
  EXPECT_FALSE(script.ran_out) << nested[0].what;
  script.clear();
  // A cancels the list and the pause menu returns with Load Game still selected, so one UP reaches
  // Save Game and X gives 2.
  script.pause(opens).taps({GP2X_DOWN, GP2X_X}).pause(LIST_OPENS_MS).taps({GP2X_A, GP2X_UP, GP2X_X});
  EXPECT_EQ(run_pause_menu(), nested[1].item) << nested[1].what;
  EXPECT_FALSE(script.ran_out) << nested[1].what;
}

// The START that opened the menu is still held as it opens: the menu stays
// until START is pressed again.
TEST_P(HandheldMenus, TheStartThatOpenedThePauseMenuDoesNotCloseIt)
{
  script.clear();
  // Held for 700 ms, START outlasts the menu's opening wait of 500 ms and is still down when the
  // menu begins to listen. The second press comes at 700 + 300 = 1000 ms.
  script.hold(GP2X_START, 700).pause(300).tap(GP2X_START);
  // The clock need not stand at 0 here, so the time spent in the menu is taken as a difference.
  const uint32 opened = record->now;
  EXPECT_EQ(run_pause_menu(), 0);
  EXPECT_FALSE(script.ran_out);
  EXPECT_GE(record->now - opened, 1000u) << "left by the second press, not the first";
}

// A quit (the window closed, SIGTERM) while a menu is open leaves it as
// cancelled, at once, and is kept for the main loop.
TEST_P(HandheldMenus, AQuitLeavesEveryMenuAndWaitsForTheMainLoop)
{
  // Gives the load list something X could take, so an unheard quit would show as a choice rather
  // than a cancel.
  make_file(saved_games_dir, "Save 1", 100);
  const struct {
    const char* what;
    // The menus report a cancel differently, the pause menu with 0 and the others with false; the
    // wrappers turn that into one true.
    std::function<bool()> run; // whether the menu answered as cancelled
  } menus[] = {
      {"pause menu", [] { return run_pause_menu() == 0; }},
      {"load list",
       [] {
         FileSpecifier file;
         return !choose_saved_game_slot(file, _file_type_saved_game, nullptr);
       }},
      {"save list",
       [] {
         FileSpecifier file;
         return !choose_save_slot(file, _file_type_saved_game, "Save", "");
       }},
      {"control-scheme screen", [] { return !run_control_scheme_screen(); }},
  };
  for (const auto& m : menus) {
    // Were the quit not heard, X would pick the first entry.
    press(300, {GP2X_X, GP2X_X});
    // Queued before the menu runs, so the menu's own reading of events has to find it.
    push_quit();
    const uint32 opened = record->now;
    EXPECT_TRUE(m.run()) << m.what;
    // The first X is scripted at 300 ms, so leaving earlier means no button had a part in it.
    EXPECT_LT(record->now - opened, 300u) << m.what << ": left before the first press";
    // Looking at the request does not use it up, and the menu must not have taken it.
    // take_quit_request then clears it, which also leaves the next row without a pending quit.
    EXPECT_TRUE(quit_requested()) << m.what;
    EXPECT_TRUE(take_quit_request());
    EXPECT_FALSE(quit_requested());
  }
}

TEST_P(HandheldMenus, PauseMenuOfANetworkGameLoadsNothing)
{
  make_file(saved_games_dir, "Save 1", 100);
  // A global that outlives the test. Nothing before the line that clears it can return early, as
  // the checks between are EXPECT and not ASSERT.
  game_is_networked = true;
  // With the entry dead, both X taps pass without effect on Load Game and START closes the menu.
  press(PAUSE_MENU_OPENS_MS, {GP2X_DOWN, GP2X_X, GP2X_X, GP2X_START});
  EXPECT_EQ(run_pause_menu(), 0);
  game_is_networked = false;
  EXPECT_FALSE(script.ran_out);
  EXPECT_FALSE(drawn("Save 1 - (100i)")) << "no list was shown";
}

// A game on a map file with its checksum, saved by the world's writer into
// the first slot.
class PauseMenuLoad : public GameFixture, public MenuFixture {
protected:
  // The game fixture is set up first and torn down last, with the menus' replaced directories and
  // clock inside its life.
  void SetUp() override
  {
    GameFixture::SetUp();
    kept_search_path = data_search_path;
    // Data files are looked for in the game fixture's own directory alone, so the map belonging to
    // a saved game is found there or not at all.
    data_search_path = {FileSpecifier(dir.path())};
    set_up_menus();
  }
  void TearDown() override
  {
    tear_down_menus();
    // A game the test loaded took the controller.
    if (get_keyboard_controller_status())
      set_keyboard_controller_status(false);
    data_search_path = kept_search_path;
    GameFixture::TearDown();
  }
  // A game saved into the slot at tick 77, its file dated 1000; the world
  // then runs on to tick 500.
  void save_a_game(const char* slot_name)
  {
    const std::string map_path = write_map({exit_room("Start", 0)});
    {
      // The checksum goes into the map file before the map is chosen, and the block ends the
      // stream's life before the file is opened again for the game.
      FileSpecifier map(map_path);
      FileStream stream;
      ASSERT_TRUE(map.open_file_for_update(stream));
      ASSERT_TRUE(store_wad_checksum(stream));
      ASSERT_TRUE(stream.close());
    }
    choose_map(map_path);
    ASSERT_TRUE(start_single_game(0, 99));
    // The tick count serves as a marker: 77 is in the saved file and 500 in the running world, so
    // reading 77 later proves that a load took place.
    dynamic_world->tick_count = 77;
    FileSpecifier slot(in(saved_games_dir, slot_name));
    ASSERT_TRUE(write_saved_game(slot));
    // Kept to show later, byte by byte, that loading did not write to the slot.
    saved = wadfx::read_file(slot.get_path());
    ASSERT_FALSE(saved.empty());
    // A date far in the past: writing the slot again would give it the current time, even if the
    // bytes came out the same.
    utimbuf times = {1000, 1000};
    ASSERT_EQ(utime(slot.get_path(), &times), 0);
    dynamic_world->tick_count = 500;
  }
  std::vector<FileSpecifier> kept_search_path;
  byte_vector saved;
};

TEST_F(PauseMenuLoad, LoadGameLoadsTheChosenSaveAndNeverSaves)
{
  save_a_game("Save 1");
  FileSpecifier slot(in(saved_games_dir, "Save 1"));

  // Load Game, then slot 1 in the list.
  script.clear();
  script.pause(PAUSE_MENU_OPENS_MS).taps({GP2X_DOWN, GP2X_X}).pause(LIST_OPENS_MS).tap(GP2X_X);
  // The load is carried out inside the menu, so 0 is returned. A 2 here would make the caller save
  // over the game just loaded.
  EXPECT_EQ(run_pause_menu(), 0) << "nothing more to perform, above all not the save command";
  EXPECT_FALSE(script.ran_out);
  EXPECT_EQ(dynamic_world->tick_count, 77) << "the saved game was loaded";
  EXPECT_EQ(wadfx::read_file(slot.get_path()), saved);
  struct stat status;
  ASSERT_EQ(stat(slot.get_path(), &status), 0);
  EXPECT_EQ(status.st_mtime, 1000) << "the slot was written again";
  EXPECT_TRUE(drawn("Save 1 - (1000i)"));
  // One name in the directory: no second slot and no leftover file was written either.
  EXPECT_EQ(wadfx::file_names(saved_games_dir.get_path()), std::vector<std::string>{"Save 1"});
}

// A slot whose file does not load shows its alert, and the list comes back
// for another choice: from the pause menu and from the main menu.
TEST_F(PauseMenuLoad, ASlotThatDoesNotLoadGivesItsAlertAndTheListGoesOn)
{
  // The good save is in slot 2 and the one that cannot load in slot 1, where the list opens, so
  // the failure comes first.
  save_a_game("Save 2");
  make_file(saved_games_dir, "Save 1", 2000); // three bytes: no saved game
  const struct {
    const char* what;
    std::function<void()> load;
  } entries[] = {
      {"pause menu", [] { EXPECT_EQ(run_pause_menu(), 0); }},
      {"main menu", [] { choose_and_load_saved_game(); }},
  };
  for (const auto& entry : entries) {
    // The game the row before loaded is over.
    if (get_keyboard_controller_status())
      set_keyboard_controller_status(false);
    // Put back to 500, as the row before left 77 behind and the check below would pass without a
    // load.
    dynamic_world->tick_count = 500;
    script.clear();
    // The pause menu needs DOWN and X to reach the list; from the main menu the list opens
    // directly.
    if (std::string(entry.what) == "pause menu")
      script.pause(PAUSE_MENU_OPENS_MS).taps({GP2X_DOWN, GP2X_X});
    // Slot 1 first, then (the list shown again) slot 2.
    script.pause(LIST_OPENS_MS).tap(GP2X_X).pause(LIST_OPENS_MS).taps({GP2X_DOWN, GP2X_X});
    // The alert's text comes out on stderr here, so it is captured there while the menus run.
    testing::internal::CaptureStderr();
    entry.load();
    const std::string alerts = testing::internal::GetCapturedStderr();
    EXPECT_NE(alerts.find("while attempting to read from your map or saved game file"), std::string::npos) << entry.what << ": " << alerts;
    EXPECT_FALSE(script.ran_out) << entry.what;
    EXPECT_EQ(dynamic_world->tick_count, 77) << entry.what << ": slot 2 was loaded";
    EXPECT_EQ(get_game_state(), _game_in_progress) << entry.what;
  }
}

// ---- The control-scheme screen ----

class ControlSchemeScreen : public HandheldMenus {
protected:
  // The screen stores to "gp2x.conf" in the current directory. The test therefore moves into the
  // scratch directory, where conf() looks for the file, and starts from scheme 0 without
  // inversion.
  void SetUp() override
  {
    HandheldMenus::SetUp();
    // Called with a null buffer, getcwd allocates the string itself, which is why TearDown frees
    // it.
    kept_cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(menus_dir.path().c_str()), 0);
    input_prefs->control_scheme = 0;
    input_prefs->invert = false;
    apply_control_scheme(0);
  }
  void TearDown() override
  {
    // The scratch directory must not be the current one any more when it is removed.
    if (kept_cwd) {
      EXPECT_EQ(chdir(kept_cwd), 0);
    }
    free(kept_cwd);
    HandheldMenus::TearDown();
  }
  // Empty when nothing was stored, which StartLeavesWithoutStoring relies on.
  byte_vector conf() const { return wadfx::read_file(menus_dir.file("gp2x.conf")); }
  // Hides the fixture's press and fills in this screen's opening wait.
  void press(std::initializer_list<uint32> words) { MenuFixture::press(SCHEME_SCREEN_OPENS_MS, words); }
  char* kept_cwd = nullptr;
};

// GoogleTest instantiates by suite name, so the instantiation for HandheldMenus does not reach
// this derived suite.
INSTANTIATE_TEST_SUITE_P(BothButtonPaths, ControlSchemeScreen,
                         testing::ValuesIn(heldfx::button_paths()),
                         [](const testing::TestParamInfo<heldfx::button_path>& info) {
                           return std::string(heldfx::path_name(info.param));
                         });

TEST_P(ControlSchemeScreen, SchemeAndInversionRowsStepWithinTheirRange)
{
  struct step_case {
    const char* what;
    uint16 scheme;
    std::vector<uint32> words;
    uint16 stored_scheme;
    bool stored_invert;
  };
  // Schemes run from 0, Default, to 3, Custom, and stop at both ends. Row 0 holds the scheme and
  // row 1 the inversion, which LEFT and RIGHT both flip. With a built-in scheme the cursor goes no
  // further than row 1, so after three DOWNs a LEFT still flips the inversion.
  const step_case cases[] = {
      {"LEFT from Default stays", 0, {GP2X_LEFT, GP2X_X}, 0, false},
      {"RIGHT from Custom stays", 3, {GP2X_RIGHT, GP2X_X}, 3, false},
      {"RIGHT twice", 0, {GP2X_RIGHT, GP2X_RIGHT, GP2X_X}, 2, false},
      {"DOWN from row 1 stays on row 1", 1, {GP2X_DOWN, GP2X_DOWN, GP2X_DOWN, GP2X_LEFT, GP2X_X}, 1, true},
      {"the inversion toggles twice", 1, {GP2X_DOWN, GP2X_RIGHT, GP2X_LEFT, GP2X_X}, 1, false},
  };
  for (const step_case& c : cases) {
    input_prefs->control_scheme = c.scheme;
    input_prefs->invert = false;
    script.clear();
    script.pause(SCHEME_SCREEN_OPENS_MS);
    for (uint32 word : c.words)
      script.tap(word);
    EXPECT_TRUE(run_control_scheme_screen()) << c.what;
    EXPECT_FALSE(script.ran_out) << c.what;
    EXPECT_EQ(input_prefs->control_scheme, c.stored_scheme) << c.what;
    EXPECT_EQ(input_prefs->invert, c.stored_invert) << c.what;
  }
}

TEST_P(ControlSchemeScreen, StoringSchemeOneWithInversionWritesTheFile)
{
  // The built-in schemes cover 14 rows, 0 to 13. Values in rows 14 and 15 show that choosing such
  // a scheme leaves these two rows alone and that they reach the file.
  gp2x_button_map[14][0] = int32(_af_action);
  gp2x_button_map[15][1] = int32(_af_trigger);
  press({GP2X_RIGHT, GP2X_DOWN, GP2X_RIGHT, GP2X_X});
  ASSERT_TRUE(run_control_scheme_screen());
  EXPECT_EQ(current_display_area().x, 160) << "back to the menu's area";

  // The file, by bytes: scheme 1, inverted, then the 16 rows little-endian.
  byte_vector expected = {0x01, 0x00, 0x01};
  for (int row = 0; row < BUTTON_MAP_ROWS; ++row)
    for (int column = 0; column < 2; ++column) {
      int32 value = row < 14 ? builtin_control_schemes[1][row][column] : 0;
      if (row == 14 && column == 0)
        value = int32(_af_action);
      if (row == 15 && column == 1)
        value = int32(_af_trigger);
      // Lowest byte first, written out by hand so the expectation does not depend on the machine's
      // byte order.
      for (int b = 0; b < 4; ++b)
        expected.push_back(uint8(uint32(value) >> (8 * b)));
    }
  // 3 bytes of header and 16 rows of two 4-byte values: 3 + 16 * 2 * 4 = 131.
  ASSERT_EQ(expected.size(), size_t(CONTROL_SCHEME_FILE_SIZE));
  EXPECT_EQ(wadfx::hex(conf()), wadfx::hex(expected));
  // UP gives Forward in scheme 1: 0x8000 as 00 80 00 00.
  EXPECT_EQ(wadfx::hex(byte_vector(expected.begin() + 3, expected.begin() + 11)), "0080000000000000");
}

TEST_P(ControlSchemeScreen, StartLeavesWithoutStoring)
{
  // The same changes as in the storing test, left with START instead of X: both must be dropped
  // and no file written.
  press({GP2X_RIGHT, GP2X_DOWN, GP2X_RIGHT, GP2X_START});
  EXPECT_FALSE(run_control_scheme_screen());
  EXPECT_EQ(input_prefs->control_scheme, 0);
  EXPECT_FALSE(input_prefs->invert);
  EXPECT_TRUE(conf().empty());
}

// The X that chose "Options" is still held as the screen opens: it stores
// nothing until X is pressed again.
TEST_P(ControlSchemeScreen, TheXThatOpenedTheScreenDoesNotStore)
{
  script.clear();
  // X is down from 0 to 800 ms, past the opening wait of 500 ms. Had the held X counted, scheme 0
  // would have been stored before RIGHT was tapped.
  script.hold(GP2X_X, 800).pause(100).taps({GP2X_RIGHT, GP2X_X});
  EXPECT_TRUE(run_control_scheme_screen());
  EXPECT_FALSE(script.ran_out);
  EXPECT_EQ(input_prefs->control_scheme, 1) << "stored by the second X, after RIGHT";
}

TEST_P(ControlSchemeScreen, CustomButtonRowsCycleRoundTheActionTable)
{
  input_prefs->control_scheme = CUSTOM_CONTROL_SCHEME;
  // Zero is the action Nothing, so the entries not set below start from there.
  memset(gp2x_button_map, 0, sizeof(gp2x_button_map));
  gp2x_button_map[1][0] = HOLD_LOOK_ACTION;  // DOWN
  gp2x_button_map[2][0] = 0x12345;           // LEFT: no action
  gp2x_button_map[2][1] = int32(_af_action); // LEFT's alternate
  gp2x_button_map[3][1] = 0x777;             // RIGHT's alternate: no action, never visited
  // Row 2 (UP): LEFT from Nothing gives Hold Look; R steps its alternate to
  // Center. Row 3 (DOWN): RIGHT from Hold Look gives Nothing. Row 4 (LEFT):
  // resting there clears the unknown primary; L steps Action back.
  press({GP2X_DOWN, GP2X_DOWN, GP2X_LEFT, GP2X_R, GP2X_DOWN, GP2X_RIGHT, GP2X_DOWN, GP2X_L, GP2X_X});
  ASSERT_TRUE(run_control_scheme_screen());
  EXPECT_FALSE(script.ran_out);
  // Screen row 2 is map row 0. LEFT and RIGHT step the primary, L and R the alternate: LEFT goes
  // from index 0 round to 17, Hold Look, and R from index 0 to 1.
  EXPECT_EQ(gp2x_button_map[0][0], HOLD_LOOK_ACTION);
  EXPECT_EQ(gp2x_button_map[0][1], int32(_af_look_ahead));
  EXPECT_EQ(gp2x_button_map[1][0], 0);
  // No key changed this primary. The cursor coming to rest on the row was enough to turn the
  // unknown value into 0.
  EXPECT_EQ(gp2x_button_map[2][0], 0);
  EXPECT_EQ(gp2x_button_map[2][1], int32(_af_previous_weapon));
  EXPECT_EQ(gp2x_button_map[3][1], 0x777) << "a row the cursor never rested on";
  EXPECT_EQ(input_prefs->control_scheme, CUSTOM_CONTROL_SCHEME);
  EXPECT_EQ(conf().size(), size_t(CONTROL_SCHEME_FILE_SIZE));
}

TEST_P(ControlSchemeScreen, BuiltInSchemesShowGreyButtonRowsTheCustomOneWhite)
{
  input_prefs->control_scheme = 2;
  // START at once: the screen has drawn itself, and neither scheme is changed or stored.
  press({GP2X_START});
  EXPECT_FALSE(run_control_scheme_screen());
  EXPECT_EQ(at(":Skarn2X").pixel, pixel(255, 0, 0));
  EXPECT_EQ(at("SELECT").pixel, pixel(155, 155, 155));
  EXPECT_EQ(at(":Toggle Look").pixel, pixel(155, 155, 155));
  // Rows lie 12 apart from 20, with UP on row 2 at 44 and R on row 15 at 200.
  EXPECT_EQ(at("UP").y, 20 + 12 * 2);
  EXPECT_EQ(at("R").y, 20 + 12 * 15);
  // w = width of "Invert Y Axis" in the view font + 10.
  const FontDescriptor* font = get_view_font();
  const int w = text_pixel_width("Invert Y Axis", font->info, uint16(font->style)) + 10;
  // "Invert Y Axis" has 13 characters, so with the added 10 this asks for more than 4 pixels a
  // character, which an unmeasured text would not give.
  EXPECT_GT(w, 13 * 4 + 10);
  EXPECT_EQ(at(":N").x, w + 20);
  EXPECT_EQ(at(":Weapons-").x, w / 2 + 20);
  EXPECT_EQ(at(":Look Down").x, w / 2 + 150) << "DOWN's alternate in scheme 2";
  // This screen draws from the surface's left edge, unlike the menu it returns to, whose area
  // starts at 160.
  EXPECT_EQ(at("Control Scheme").area.x, 0);

  // Without this the grey SELECT of the first run could stand in for a missing one in the second.
  menu.texts.clear();
  input_prefs->control_scheme = CUSTOM_CONTROL_SCHEME;
  press({GP2X_START});
  EXPECT_FALSE(run_control_scheme_screen());
  EXPECT_EQ(at("SELECT").pixel, pixel(255, 255, 255));
}

TEST(ControlSchemeActions, CycleWrapsAndUnknownValuesCountAsPastTheEnd)
{
  struct cycle_case {
    int32 value;
    int step, index;
  };
  // The last index is 17. A known value steps from its place: 0x8000 is at 6 and gives 7. An
  // unknown one counts as 18, so a step back gives 17 and a step forward wraps to 0.
  const cycle_case cases[] = {
      {0, 1, 1},     {0, -1, 17},      {HOLD_LOOK_ACTION, 1, 0}, {HOLD_LOOK_ACTION, -1, 16},
      {0x8000, 1, 7}, {0x12345, -1, 17}, {0x12345, 1, 0},        {int32(_af_auto_map), 1, 16},
  };
  for (const cycle_case& c : cases)
    EXPECT_EQ(cycle_action(c.value, c.step), c.index) << c.value << " " << c.step;
  // Fixes the table's order, on which the steps above and the custom-row test depend.
  EXPECT_STREQ(control_scheme_actions[17].label, ":Hold Look");
  EXPECT_EQ(control_scheme_actions[13].value, 0x10000000);
}

// ---- The control-scheme file ----

class ControlSchemeFile : public testing::Test {
protected:
  // These tests need neither a surface nor buttons: reading and writing the file touches just the
  // preferences and the button map, so those are all that is kept and put back.
  void SetUp() override
  {
    kept_prefs = *input_prefs;
    memcpy(kept_map, gp2x_button_map, sizeof(kept_map));
    input_prefs->control_scheme = 0;
    input_prefs->invert = false;
    memset(gp2x_button_map, 0, sizeof(gp2x_button_map));
  }
  void TearDown() override
  {
    memcpy(gp2x_button_map, kept_map, sizeof(kept_map));
    *input_prefs = kept_prefs;
  }
  std::string path() const { return dir.file("gp2x.conf"); }
  // A custom map of distinct actions, as the screen would store it.
  static void fill_custom_map()
  {
    for (int row = 0; row < BUTTON_MAP_ROWS; ++row) {
      // Taken from the action table, as the reader turns unknown values into 0. The shift by 5
      // makes a row's two values differ, so swapped columns would show; the remainder keeps the
      // index inside the table.
      gp2x_button_map[row][0] = control_scheme_actions[row % NUMBER_OF_CONTROL_ACTIONS].value;
      gp2x_button_map[row][1] = control_scheme_actions[(row + 5) % NUMBER_OF_CONTROL_ACTIONS].value;
    }
  }
  wadfx::scratch_dir dir;
  input_preferences_data kept_prefs;
  int32 kept_map[BUTTON_MAP_ROWS][2];
};

TEST_F(ControlSchemeFile, CustomMapComesBackExactlyAsWritten)
{
  fill_custom_map();
  int32 written[BUTTON_MAP_ROWS][2];
  memcpy(written, gp2x_button_map, sizeof(written));
  input_prefs->control_scheme = CUSTOM_CONTROL_SCHEME;
  input_prefs->invert = true;
  ASSERT_TRUE(write_control_scheme_file(path().c_str()));
  EXPECT_EQ(wadfx::read_file(path()).size(), size_t(CONTROL_SCHEME_FILE_SIZE));

  // Wiped, so what is compared below can only have come from the file.
  memset(gp2x_button_map, 0, sizeof(gp2x_button_map));
  input_prefs->control_scheme = 0;
  input_prefs->invert = false;
  ASSERT_TRUE(read_control_scheme_file(path().c_str()));
  EXPECT_EQ(input_prefs->control_scheme, CUSTOM_CONTROL_SCHEME);
  EXPECT_TRUE(input_prefs->invert);
  EXPECT_EQ(memcmp(gp2x_button_map, written, sizeof(written)), 0);
}

TEST_F(ControlSchemeFile, BuiltInSchemeReplacesTheButtonRowsOnly)
{
  // The header holds the scheme in two bytes, low one first, and the inversion in the third. The
  // 128 zero bytes after it are 16 rows of 8.
  byte_vector bytes = {0x02, 0x00, 0x00};
  for (int i = 0; i < 128; ++i)
    bytes.push_back(0);
  // Row 14 begins at byte 3 + 14 * 8 = 115, and byte 118 is the highest of its primary: 0x04 there
  // makes 0x04000000.
  bytes[3 + 14 * 8] = 0x00; // row 14 primary: 0x4000000, Action
  bytes[3 + 14 * 8 + 3] = 0x04;
  wadfx::write_file(path(), bytes);
  ASSERT_TRUE(read_control_scheme_file(path().c_str()));
  EXPECT_EQ(input_prefs->control_scheme, 2);
  // The zero rows in the file are passed over in favour of the scheme's own table, while row 14,
  // outside that table, comes from the file.
  EXPECT_EQ(memcmp(gp2x_button_map, builtin_control_schemes[2], sizeof(builtin_control_schemes[2])), 0);
  EXPECT_EQ(gp2x_button_map[14][0], int32(_af_action));
}

TEST_F(ControlSchemeFile, ShortDamagedAndOutOfRangeFilesAreReadOnlyAsFarAsTheyHold)
{
  // The fields after the bytes are what has to stand in memory once they were read.
  struct file_case {
    const char* what;
    byte_vector bytes;
    uint16 scheme;
    bool invert;
    int32 up_primary, up_alternate, down_primary;
  };
  // Each starts from scheme 1 not inverted, the map all Look Up.
  const int32 up = int32(_af_look_up), fire = int32(_af_trigger);
  // In the row of one whole entry, 00 00 00 01 read low byte first is 0x01000000, the trigger. The
  // scheme bytes 00 01 make 256, which is clamped to 3; reading the low byte alone would give 0.
  // In the last row, 1 and 0x7FFFFFFF are no actions and become 0.
  const file_case cases[] = {
      {"empty", {}, 1, false, up, up, up},
      {"one byte", {0x03}, 1, false, up, up, up},
      {"only the scheme", {0x03, 0x00}, 3, false, up, up, up},
      {"scheme 9 is clamped to the custom one", {0x09, 0x00, 0x01}, 3, true, up, up, up},
      {"a scheme past 255 too", {0x00, 0x01, 0x00}, 3, false, up, up, up},
      {"half a row is not copied", {0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00}, 3, true, up, up, up},
      {"one whole row", {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01}, 3, false, fire, fire, up},
      {"a value that is no action is nothing",
       {0x03, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x01, 0x00,
        0x00, 0x00, 0x00},
       3, false, 0, 0, fire},
  };
  for (const file_case& c : cases) {
    input_prefs->control_scheme = 1;
    input_prefs->invert = false;
    // Look Up everywhere, a value the test files do not contain, so an entry the file did not
    // reach can be told from one that was read.
    for (auto& row : gp2x_button_map)
      row[0] = row[1] = up;
    wadfx::write_file(path(), c.bytes);
    read_control_scheme_file(path().c_str());
    EXPECT_EQ(input_prefs->control_scheme, c.scheme) << c.what;
    EXPECT_EQ(input_prefs->invert, c.invert) << c.what;
    if (c.scheme == CUSTOM_CONTROL_SCHEME) {
      EXPECT_EQ(gp2x_button_map[0][0], c.up_primary) << c.what;
      EXPECT_EQ(gp2x_button_map[0][1], c.up_alternate) << c.what;
      EXPECT_EQ(gp2x_button_map[1][0], c.down_primary) << c.what;
      // None of the files reaches row 15, so it keeps its starting value.
      EXPECT_EQ(gp2x_button_map[15][1], up) << c.what;
    } else {
      // A file too short to hold the scheme leaves scheme 1 in force, and its table replaces the
      // Look Up entries all the same.
      EXPECT_EQ(memcmp(gp2x_button_map, builtin_control_schemes[1], sizeof(builtin_control_schemes[1])), 0)
          << c.what;
    }
  }
  // A missing file changes nothing at all.
  input_prefs->control_scheme = 3;
  gp2x_button_map[0][0] = fire;
  // Here not even a built-in scheme's table is applied, unlike with an empty file.
  EXPECT_FALSE(read_control_scheme_file(dir.file("none").c_str()));
  EXPECT_EQ(input_prefs->control_scheme, 3);
  EXPECT_EQ(gp2x_button_map[0][0], fire);
}

TEST_F(ControlSchemeFile, FailedWriteKeepsTheOldFile)
{
  input_prefs->control_scheme = 2;
  ASSERT_TRUE(write_control_scheme_file(path().c_str()));
  const byte_vector old = wadfx::read_file(path());
  // Another scheme, so the new file's bytes would differ from the old ones if they got through.
  input_prefs->control_scheme = 1;
  // The rename that puts the new file in place fails.
  auto kept_rename = file_layer_rename;
  // File operations go through replaceable function pointers, and a lambda without captures
  // converts to one. errno is set as a failing rename would set it.
  file_layer_rename = [](const char*, const char*) {
    errno = EIO;
    return -1;
  };
  EXPECT_FALSE(write_control_scheme_file(path().c_str()));
  // Put back before the checks, so that the failing rename does not reach later tests.
  file_layer_rename = kept_rename;
  // The new contents go to another name first and replace the old file by the rename, so a failure
  // at that step leaves the old bytes whole. The listing below shows that the other name was
  // removed too.
  EXPECT_EQ(wadfx::read_file(path()), old);
  EXPECT_EQ(wadfx::file_names(dir.path()), std::vector<std::string>{"gp2x.conf"});
}

} // namespace
