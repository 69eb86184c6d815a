// The action flags built from keys, buttons and the mouse, and the input
// task that hands them to the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ActionQueues.h"
#include "XML_ElementParser.h"
#include "console.h"
#include "films.h"
#include "gp2x_buttons.h"
#include "gp2x_menus.h"
#include "input_source.h"
#include "input_task.h"
#include "main_loop.h"
#include "fake_machine_clock.h"
#include "interface.h"
#include "map.h"
#include "physics.h"
#include "player.h"
#include "preferences.h"
#include "solenari2.h"
#include "trace_game.h"
#include "standin_records.h"
#include "films_support.h"
#include "zml_fixtures.h"
#include "terminal_fixtures.h"
#include "terminals.h"
#include <SDL.h>

namespace {

// The machine clock in the tests: what they set.
uint32 test_clock_ms = 0;
// Handed to install_function_clock in SetUp, so time stands still until a test changes
// test_clock_ms, and mouse speeds and task periods come out exact.
uint32 read_test_clock() { return test_clock_ms; }

// Button indexes of the map, and their bits in the button word.
enum { B_UP, B_DOWN, B_LEFT, B_RIGHT, B_SELECT, B_CLICK, B_VOLDOWN, B_VOLUP, B_A, B_B, B_X, B_Y, B_L, B_R };
// Indexed by the enum above, so the two must keep the same order. B_SELECT, index 4, stands for
// bit 9, and button(B_SELECT) is therefore 0x200. Bit 8 is absent, which is why a test has to
// build that button by hand.
const int button_bits[14] = {0, 4, 2, 6, 9, 27, 22, 23, 12, 13, 14, 15, 10, 11};
uint32 button(int index) { return uint32(1) << button_bits[index]; }

// Puts the shared input state (source, clock, button map, key bindings, preferences, local player)
// into a known condition before a test and puts it back afterwards. Tests hold keys or buttons in
// source and then call parse_keymap, where one call stands for one tick of input.
class InputFlags : public testing::Test {
protected:
  void SetUp() override
  {
    install_function_clock(read_test_clock);
    source.release_all_keys();
    source.hold_buttons(0);
    set_input_source(&source);
    reset_terminal_states();
    std::memset(gp2x_button_map, 0, sizeof gp2x_button_map);
    Console::shared()->m_active = false;
    *input_prefs = input_preferences_data();
    // Changing keycodes alone does not bind anything: the bindings follow from
    // install_key_bindings, so the two calls go together here and wherever a test edits a key.
    set_default_keys(input_prefs->keycodes, 0);
    install_key_bindings(input_prefs->keycodes);
    // Tests point local_player at a player of their own, so the former pointer and index are kept
    // for TearDown.
    kept_local_player = local_player;
    kept_local_index = local_player_index;
    // Tests that depend on the player's state set their own. The others run parse_keymap without a
    // player.
    local_player = nullptr;
    allocate_recording_queues();
    // parse_keymap gives nothing while the controller is off, so it must be on before the loop
    // below and before a test's first key.
    set_keyboard_controller_status(true);
    // The latch counters live for the whole run: let them all run down.
    for (int i = 0; i < 20; ++i)
      parse_keymap();
  }
  void TearDown() override
  {
    set_keyboard_controller_status(false);
    reset_mouse_state();
    *input_prefs = input_preferences_data();
    std::memset(gp2x_button_map, 0, sizeof gp2x_button_map);
    // The source is a member of this fixture and is destroyed with it, so the program must let go
    // of the pointer first.
    set_input_source(nullptr);
    install_function_clock(nullptr);
    Console::shared()->m_active = false;
    local_player = kept_local_player;
    local_player_index = kept_local_index;
  }

  // The key is used as an index into the key states without a check, so it must be a real SDL key
  // code. Codes outside the array are tested through the bindings instead.
  void hold(int16 key, bool down = true) { source.keys[key] = down ? 1 : 0; }
  void release_all() { source.release_all_keys(); }

  ScriptedInputSource source;
  player_data* kept_local_player = nullptr;
  int16 kept_local_index = 0;
};

TEST_F(InputFlags, EveryKeyOfEveryBuiltInSetGivesItsFlag)
{
  // The rows follow the order of the key bindings: row 0 is forward, row 3 is turn right, row 13
  // the trigger and row 20 the microphone. Other tests change a binding by these row numbers.
  const uint32 expected[NUMBER_OF_KEYS] = {
      _af_move_forward, _af_move_backward,   _af_turn_left,     _af_turn_right,        _af_sidestep_left,
      _af_sidestep_right, _af_glance_left,   _af_glance_right,  _af_look_up,           _af_look_down,
      _af_look_ahead,   _af_previous_weapon, _af_next_weapon,   _af_trigger,           _af_second_trigger,
      _af_sidestep_modifier, _af_run_swim,   _af_look_modifier, _af_action,            _af_auto_map,
      _af_microphone};
  // The first four rows of each set, in the order forward, backward, left, right. The second set
  // has the arrow keys, 273 up, 274 down, 276 left and 275 right, so left comes before right
  // although its code is higher.
  const int16 codes[NUMBER_OF_KEY_SETUPS][4] = {{264, 261, 260, 262}, {273, 274, 276, 275}, {111, 108, 107, 59}};
  for (int16 set = 0; set < NUMBER_OF_KEY_SETUPS; ++set) {
    int16 keys[NUMBER_OF_KEYS];
    set_default_keys(keys, set);
    // The search goes from the 21 keys back to the number of the set. One differing key is enough
    // for no match, as the end of this test shows with -1.
    EXPECT_EQ(set, find_key_setup(keys));
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(codes[set][k], keys[k]) << "set " << set << " key " << k;
    install_key_bindings(keys);
    for (int k = 0; k < NUMBER_OF_KEYS; ++k) {
      SCOPED_TRACE(testing::Message() << "set " << set << " key " << k);
      EXPECT_EQ(expected[k], key_set_flag(int16(k)));
      hold(keys[k]);
      // Twice, with the key released between, so that the first-tick-only
      // and double-tap rows see a fresh press after a long gap.
      EXPECT_EQ(expected[k], parse_keymap());
      release_all();
      // Sixteen released ticks are more than the nine a double tap can span, so the next key's
      // press cannot be taken for a second tap.
      for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0u, parse_keymap());
    }
  }
  int16 keys[NUMBER_OF_KEYS];
  set_default_keys(keys, 0);
  // Turn right goes from 262 to 1, and the keys then equal none of the three sets.
  keys[3] = 1;
  EXPECT_EQ(-1, find_key_setup(keys));
}

TEST_F(InputFlags, KeyCodesOutsideTheKeyStatesBindNothing)
{
  // SDL's key states end at 322, so 323 is the first code past them. The others try a negative
  // code and both ends of the int16 range.
  for (int16 code : {int16(-1), int16(323), int16(400), int16(-32768), int16(32767)}) {
    SCOPED_TRACE(code);
    int16 keys[NUMBER_OF_KEYS];
    set_default_keys(keys, 0);
    keys[13] = code; // the trigger
    install_key_bindings(keys);
    // With every key state down, a trigger bit could come only from row 13, since no buttons are
    // held. A code that wrapped round or was cut to fit the array would show up here.
    std::memset(source.keys, 1, sizeof source.keys);
    const uint32 flags = parse_keymap();
    EXPECT_EQ(0u, flags & _af_trigger);
    EXPECT_NE(0u, flags & _af_move_forward) << "the other keys still count";
    release_all();
    for (int i = 0; i < 16; ++i)
      parse_keymap();
  }
}

TEST_F(InputFlags, FirstTickOnlyKeysGiveTheirBitOncePerPress)
{
  // The keys of set 0 on these rows: 9 is Tab, 265 and 263 are 9 and 7 on the keypad, and 109 is
  // M.
  const struct {
    int16 key;
    uint32 flag;
  } cases[] = {{9, _af_action}, {265, _af_next_weapon}, {263, _af_previous_weapon}, {109, _af_auto_map}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    hold(c.key);
    std::vector<uint32> seen;
    for (int i = 0; i < 4; ++i)
      seen.push_back(parse_keymap() & c.flag);
    EXPECT_EQ((std::vector<uint32>{c.flag, 0, 0, 0}), seen) << "held: the first tick alone";
    hold(c.key, false);
    // One tick with the key up is enough to arm it again. If the release fell between two calls of
    // parse_keymap, the key would still count as held.
    parse_keymap();
    hold(c.key);
    EXPECT_EQ(c.flag, parse_keymap() & c.flag) << "released one tick, pressed again";
    release_all();
    for (int i = 0; i < 16; ++i)
      parse_keymap();
  }
}

TEST_F(InputFlags, ADoubleTapAddsItsFlagOnlyAfterAShortGap)
{
  // Run/Swim tapped twice adds the action bit; Look tapped twice recentres.
  const struct {
    // 306 is the left Ctrl key and 310 the left Meta key in SDL's codes.
    int16 key;
    uint32 adds;
  } keys[] = {{306, _af_action}, {310, _af_look_ahead}};
  for (const auto& k : keys) {
    // The gap is the number of ticks the key is up between the two presses. Running from 1 to 12
    // covers both sides of the limit.
    for (int gap = 1; gap <= 12; ++gap) {
      SCOPED_TRACE(testing::Message() << "key " << k.key << " gap " << gap);
      hold(k.key);
      EXPECT_EQ(0u, parse_keymap() & k.adds) << "the first press";
      EXPECT_EQ(0u, parse_keymap() & k.adds) << "held";
      hold(k.key, false);
      for (int i = 0; i < gap; ++i)
        parse_keymap();
      hold(k.key);
      // The limit is inclusive: released for nine ticks, the second press still adds the bit, and
      // released for ten it is a first press again.
      const bool expected = gap <= 9;
      EXPECT_EQ(expected ? k.adds : 0u, parse_keymap() & k.adds);
      EXPECT_EQ(0u, parse_keymap() & k.adds) << "only on the press's first tick";
      // The rest after each round keeps the second press of one gap from pairing with the first
      // press of the next.
      release_all();
      for (int i = 0; i < 16; ++i)
        parse_keymap();
    }
  }
}

TEST_F(InputFlags, ButtonsTakeTheirColumnsAndSelectorsSwitchThem)
{
  // Column 0 is the primary action and column 1 the alternate. The values 998 and 999 are
  // selectors and not flags: they choose the column in which the other held buttons are looked up.
  gp2x_button_map[B_UP][0] = int32(_af_move_forward);
  gp2x_button_map[B_UP][1] = int32(_af_look_up);
  gp2x_button_map[B_DOWN][0] = 0;
  gp2x_button_map[B_DOWN][1] = int32(_af_move_backward); // the other column when its own is empty
  gp2x_button_map[B_SELECT][0] = 998;
  gp2x_button_map[B_X][0] = 999;
  gp2x_button_map[B_A][0] = int32(_af_trigger | _af_second_trigger); // several bits at once

  // The steps form one sequence, because the chosen column carries over from step to step. A held
  // 998 uses the alternate column without storing that, so alternate_after stays false. Pressing
  // 999 stores it in the preferences, where it outlasts the release until 998 clears it.
  const struct {
    const char* name;
    uint32 buttons;
    uint32 expected;
    bool alternate_after;
  } steps[] = {
      {"primary", button(B_UP), _af_move_forward, false},
      {"empty column falls back", button(B_DOWN), _af_move_backward, false},
      {"several bits", button(B_A), _af_trigger | _af_second_trigger, false},
      {"998 held", button(B_SELECT) | button(B_UP), _af_look_up, false},
      {"998 released", button(B_UP), _af_move_forward, false},
      {"999 pressed", button(B_X) | button(B_UP), _af_look_up, true},
      {"999 released, still alternate", button(B_UP), _af_look_up, true},
      {"998 ends 999", button(B_SELECT), 0, false},
      {"back to primary", button(B_UP), _af_move_forward, false},
      {"start is no mapped button", uint32(1) << 8, 0, false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    source.hold_buttons(s.buttons);
    // One call per step, since a second one would be a further tick with the selector still held.
    EXPECT_EQ(s.expected, parse_keymap());
    EXPECT_EQ(s.alternate_after, input_prefs->alternate_column);
  }
}

TEST_F(InputFlags, InvertedLookingSwapsTheButtonsButNotTheKeys)
{
  gp2x_button_map[B_UP][0] = int32(_af_look_up);
  gp2x_button_map[B_DOWN][0] = int32(_af_look_down);
  gp2x_button_map[B_L][0] = int32(_af_look_up | _af_trigger); // not exactly a look bit: left alone
  // The swap is made on the value found in the button map. A button that maps to look up and
  // trigger together keeps both bits, while a plain look up becomes look down. Looking by key is
  // the same with invert on. A key of 0 means that none is held.
  const struct {
    bool invert;
    uint32 buttons;
    int16 key;
    uint32 expected;
  } cases[] = {
      {false, button(B_UP), 0, _af_look_up},
      {false, button(B_DOWN), 0, _af_look_down},
      {true, button(B_UP), 0, _af_look_down},
      {true, button(B_DOWN), 0, _af_look_up},
      {true, button(B_L), 0, _af_look_up | _af_trigger},
      {true, 0, 100, _af_look_up},  // the Look Up key
      {true, 0, 99, _af_look_down}, // the Look Down key
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.invert << " " << c.buttons << " " << c.key);
    input_prefs->invert = c.invert;
    source.hold_buttons(c.buttons);
    release_all();
    if (c.key)
      hold(c.key);
    EXPECT_EQ(c.expected, parse_keymap());
  }
}

TEST_F(InputFlags, WhileTheConsoleIsOpenKeysGiveNothingButButtonsAct)
{
  gp2x_button_map[B_B][0] = int32(_af_trigger);
  // The key stays down to the end of the test, so its flag comes back on the first call after the
  // console closes, without a new press.
  hold(264);
  Console::shared()->m_active = true;
  EXPECT_EQ(0u, parse_keymap());
  source.hold_buttons(button(B_B));
  EXPECT_EQ(_af_trigger, parse_keymap());
  Console::shared()->m_active = false;
  EXPECT_EQ(_af_trigger | _af_move_forward, parse_keymap());
}

TEST_F(InputFlags, AlwaysRunAndAlwaysSwimFlipTheRunBit)
{
  // Static, because local_player still points at it after the test body ends, until TearDown puts
  // the former pointer back.
  static player_data player;
  player = player_data();
  local_player = &player;
  local_player_index = 0;
  // The run bit is the held key, flipped when the modifier for the player's surroundings is set:
  // run/walk in the open, swim/sink with the head under a liquid. With swim/sink set, under a
  // liquid and the key held, the two cancel and the bit is off. The modifier for the other
  // surroundings has no effect.
  const struct {
    uint16 modifiers;
    bool under_liquid;
    bool run_held;
    bool run_expected;
  } cases[] = {
      {0, false, false, false},
      {0, false, true, true},
      {_inputmod_interchange_run_walk, false, false, true},
      {_inputmod_interchange_run_walk, false, true, false},
      {_inputmod_interchange_run_walk, true, false, false}, // under a liquid the swim bit decides
      {_inputmod_interchange_swim_sink, true, false, true},
      {_inputmod_interchange_swim_sink, true, true, false},
      {_inputmod_interchange_swim_sink, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.modifiers << " " << c.under_liquid << " " << c.run_held);
    input_prefs->modifiers = c.modifiers;
    player.variables.flags = c.under_liquid ? _head_below_media : 0;
    release_all();
    if (c.run_held)
      hold(306);
    EXPECT_EQ(c.run_expected, (parse_keymap() & _af_run_swim) != 0);
    release_all();
    for (int i = 0; i < 16; ++i)
      parse_keymap();
  }
}

// Player 0 at a terminal of one page of notes.
void open_notes_terminal()
{
  terminal_fixture notes;
  notes.text = "Notes.";
  // One information group that starts at character 0 and covers the six characters of "Notes.", so
  // a longer text needs a longer group.
  notes.groups = {terminal_group(_information_group, 0, 6)};
  const std::vector<uint8> bytes = pack_terminal_fixtures({notes});
  // A failed ASSERT in this helper leaves the helper alone, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well.
  ASSERT_TRUE(unpack_terminal_records(bytes.data(), int32(bytes.size())));
  open_terminal(0, 0, 0);
  ASSERT_TRUE(player_at_terminal(0));
}

TEST_F(InputFlags, AtATerminalTheWordIsTheTerminalKeys)
{
  static player_data player;
  player = player_data();
  local_player = &player;
  local_player_index = 0;
  ASSERT_NO_FATAL_FAILURE(open_notes_terminal());

  // The key that opened the terminal is still down: it is not new.
  hold(SDLK_RETURN);
  EXPECT_EQ(0u, parse_keymap());
  release_all();
  EXPECT_EQ(0u, parse_keymap());
  hold(SDLK_RETURN);
  // The forward key is down together with Return, and its movement flag must not appear in the
  // word: the terminal's keys replace the game's bindings.
  hold(264);
  EXPECT_EQ(0x1000000u, parse_keymap());
  EXPECT_EQ(0u, parse_keymap()) << "held, it is pressed only once";
  release_all();
  // B gives the same bit as the Return key, 0x1000000. The buttons need no entry in
  // gp2x_button_map here, which SetUp has cleared.
  const struct {
    int button;
    uint32 flag;
  } buttons[] = {{B_L, 0x2}, {B_R, 0x4}, {B_B, 0x1000000}, {B_A, 0x4000000}};
  for (const auto& b : buttons) {
    source.hold_buttons(button(b.button));
    EXPECT_EQ(b.flag, parse_keymap()) << b.button;
    // Let go between buttons, so that the next one counts as a new press.
    source.hold_buttons(0);
    EXPECT_EQ(0u, parse_keymap());
  }

  leave_terminal(0);
  release_all();
  hold(264);
  EXPECT_EQ(_af_move_forward, parse_keymap());
  unpack_terminal_records(nullptr, 0);
}

TEST_F(InputFlags, TheMouseFillsTheAbsoluteFieldsWhereTheKeysLeaveRoom)
{
  // A sensitivity of FIXED_ONE and no acceleration leave the deltas unscaled, which makes the
  // numbers in the table work out by hand.
  input_prefs->sens_horizontal = input_prefs->sens_vertical = FIXED_ONE;
  input_prefs->mouse_acceleration = false;
  // The pointer's move from the centre of the 640 x 480 screen over that
  // many milliseconds gives the deltas, each (pixels << 16) / ms / 2: the
  // yaw, and upward motion as the pitch (device 1) or forward (device 2).
  const struct {
    int16 device;
    int dx, dy;
    uint32 ms;
    int16 key;
    uint32 expected;
  } cases[] = {
      {1, 0, 0, 10, 0, 0},
      {1, 1, 0, 327, 0, _af_absolute_yaw | (65u << ABSOLUTE_YAW_SHIFT)},  // yaw 100
      {1, -5, 0, 64, 0, _af_absolute_yaw | (59u << ABSOLUTE_YAW_SHIFT)},  // yaw -2560
      {1, 10, 0, 1, 0, _af_absolute_yaw | (96u << ABSOLUTE_YAW_SHIFT)},   // held at 0x4000
      {1, 1, 0, 327, 260, _af_turn_left}, // a turn key leaves no room for the yaw
      {1, 0, 1, 33, 0, _af_absolute_pitch | (17u << ABSOLUTE_PITCH_SHIFT)},  // pitch 992
      {1, 0, -3, 16, 0, _af_absolute_pitch | (13u << ABSOLUTE_PITCH_SHIFT)}, // pitch -6144
      {1, 0, 1, 33, 100, _af_look_up},
      {2, 0, 5, 32, 0, _af_absolute_position | (74u << ABSOLUTE_POSITION_SHIFT)}, // forward 5120
      {2, 0, 5, 32, 264, _af_move_forward},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "device " << c.device << ": " << c.dx << ", " << c.dy << " in " << c.ms
                                    << " ms, key " << c.key);
    // The device is changed with the controller off, because it is the switching on that enters
    // mouse mode for the new device.
    set_keyboard_controller_status(false);
    input_prefs->input_device = c.device;
    set_keyboard_controller_status(true); // enters mouse mode for the mouse
    test_clock_ms += 1000;
    mouse_idle(c.device); // the first sample after a long gap
    // The pointer is placed relative to the centre (320, 240). Screen y grows downwards, so
    // subtracting dy makes a positive dy an upward move.
    source.pointer_x = 320 + c.dx;
    source.pointer_y = 240 - c.dy;
    // The second sample divides the move by the time since the first, so the clock must advance by
    // exactly c.ms between the two.
    test_clock_ms += c.ms;
    mouse_idle(c.device);
    release_all();
    if (c.key)
      hold(c.key);
    EXPECT_EQ(c.expected, parse_keymap());
  }
  // The keyboard-only device never reads the mouse.
  set_keyboard_controller_status(false);
  input_prefs->input_device = _keyboard_or_game_pad;
  set_keyboard_controller_status(true);
  // Ten pixels off the centre in 1 ms, a move that gives the largest yaw with the mouse as the
  // device.
  source.pointer_x = 330;
  test_clock_ms += 1;
  mouse_idle(_keyboard_or_game_pad);
  release_all();
  EXPECT_EQ(0u, parse_keymap());
}

TEST_F(InputFlags, NothingWhileTheControllerIsOff)
{
  // The key stays down while the controller goes off and on again, and it counts at once when the
  // controller is back.
  hold(264);
  set_keyboard_controller_status(false);
  EXPECT_FALSE(get_keyboard_controller_status());
  EXPECT_EQ(0u, parse_keymap());
  set_keyboard_controller_status(true);
  EXPECT_EQ(_af_move_forward, parse_keymap());
}

// A source holding whole words (a played script) gives them as they are:
// no key, button, latch or terminal changes them, and none is given while
// the controller is off.
class WordSource : public ScriptedInputSource {
public:
  bool action_word(uint32& word) override
  {
    // False tells parse_keymap that there is no word for this tick, and the keys and buttons are
    // then read as usual.
    if (words.empty())
      return false;
    word = words.front();
    words.erase(words.begin());
    return true;
  }
  // Played from the front, one word for each successful call of action_word.
  std::vector<uint32> words;
};

TEST_F(InputFlags, ASourceOfWholeWordsGivesThemAsTheyStand)
{
  WordSource words;
  set_input_source(&words);
  // The forward key, a button and an open terminal are all in place, so if any of them were looked
  // at, the words would come out changed.
  words.press(SDLKey(264)); // forward, were the keys read
  words.hold_buttons(button(B_A));
  static player_data player;
  player = player_data();
  local_player = &player;
  local_player_index = 0;
  ASSERT_NO_FATAL_FAILURE(open_notes_terminal());
  // The double tap and first-tick-only bits, and a word of every bit.
  words.words = {_af_action, _af_action, _af_run_swim, 0, _af_run_swim, 0xFFFFFFFFu, 0};
  // The loop runs over a copy, because each parse_keymap takes the front word out of words.words.
  for (uint32 expected : std::vector<uint32>(words.words))
    EXPECT_EQ(expected, parse_keymap());
  leave_terminal(0);
  unpack_terminal_records(nullptr, 0);

  words.words = {_af_trigger};
  // The word must survive this call, so that switching the controller off does not swallow a step
  // of a script.
  set_keyboard_controller_status(false);
  EXPECT_EQ(0u, parse_keymap());
  EXPECT_EQ(1u, words.words.size()) << "no word is taken while the controller is off";
  set_keyboard_controller_status(true);
  EXPECT_EQ(_af_trigger, parse_keymap());
  // Once the source holds no word the keys count again.
  words.release_all_keys();
  words.hold_buttons(0);
  words.press(SDLKey(264));
  EXPECT_EQ(_af_move_forward, parse_keymap());
  // words is local to the test, so the fixture's source goes back in before it is destroyed.
  set_input_source(&source);
}

// ---- One meaning for each desktop key ----

// The desktop keyboard stands in for the handheld's buttons (no word is
// held by the source): during play a key the game reads itself is no
// button there.
class DesktopKeysInAGame : public InputFlags {
protected:
  void SetUp() override
  {
    // Runs before the possible skip, because TearDown runs after a skipped test too and needs the
    // values kept here.
    InputFlags::SetUp();
    if (platform_has_button_registers())
      GTEST_SKIP() << "the handheld's build reads its buttons from the registers alone";
    source.holds_buttons = false;
    // Must follow InputFlags::SetUp, which clears the button map. With an empty map acting would
    // see no button but START.
    apply_control_scheme(0);
  }
  // The buttons of the word that do something in a game: START, and those
  // the scheme gives an action.
  static uint32 acting(uint32 word)
  {
    // START is treated apart because it has no row in gp2x_button_map to look up.
    uint32 buttons = word & GP2X_START;
    for (int b = 0; b < NUMBER_OF_GP2X_BUTTONS; ++b)
      if (gp2x_button_bit(word, b) && (gp2x_button_map[b][0] || gp2x_button_map[b][1]))
        buttons |= word & ~(GP2X_START);
    return buttons;
  }
};

TEST_F(DesktopKeysInAGame, EveryDefaultKeyHasOneMeaning)
{
  // The keys of the in-game key handler.
  const std::vector<int> in_game = {SDLK_BACKSPACE, SDLK_ESCAPE, SDLK_COMMA, SDLK_PERIOD, SDLK_MINUS, SDLK_EQUALS,
                                    SDLK_SLASH, SDLK_LEFTBRACKET, SDLK_RIGHTBRACKET, SDLK_BACKSLASH, SDLK_F1,
                                    SDLK_F2, SDLK_F3, SDLK_F4, SDLK_F5, SDLK_F6, SDLK_F7, SDLK_F8, SDLK_F9, SDLK_F10,
                                    SDLK_F11, SDLK_F12};
  int16 keys[NUMBER_OF_KEYS];
  set_default_keys(keys, 0);
  // Counts three kinds of meaning for a key: rows that bind it, the in-game handler, and a button
  // with an action. Tab is bound to the action row and is also SELECT in the menus, so its count
  // stays at 1 only because game_button_word leaves bound keys out. A key bound in two rows would
  // count twice and fail.
  for (int key = 1; key < SDLK_LAST; ++key) {
    int meanings = 0;
    for (int16 code : keys)
      meanings += code == key;
    meanings += std::count(in_game.begin(), in_game.end(), key) > 0;
    release_all();
    hold(int16(key));
    meanings += acting(game_button_word()) != 0;
    EXPECT_LE(meanings, 1) << "key " << key;
  }
  // The keys that did two things: each gives its binding's flag alone.
  const struct {
    SDLKey key;
    uint32 flag;
  } bound[] = {{SDLK_TAB, _af_action}, {SDLK_x, _af_sidestep_right}, {SDLK_a, _af_glance_left},
               {SDLK_c, _af_look_down}};
  for (const auto& b : bound) {
    for (int i = 0; i < 16; ++i)
      parse_keymap();
    release_all();
    hold(int16(b.key));
    EXPECT_EQ(b.flag, parse_keymap()) << b.key;
    release_all();
  }
  // The menus still read them as the buttons.
  hold(SDLK_TAB);
  hold(SDLK_x);
  hold(SDLK_MINUS);
  hold(SDLK_EQUALS);
  EXPECT_EQ(GP2X_SELECT | GP2X_X | GP2X_VOL_DOWN | GP2X_VOL_UP, gp2x_read_buttons());
  // Tab and X are left out because they are bound, minus and equals because the in-game key
  // handler uses them.
  EXPECT_EQ(0u, game_button_word());
}

TEST_F(DesktopKeysInAGame, KeysLeftToTheButtonsAndWhereTheyAreNot)
{
  static player_data player;
  player = player_data();
  local_player = &player;
  local_player_index = 0;
  // Holds exactly the given keys, letting go of those from the call before, and returns the button
  // word for play.
  const auto word_of = [this](std::initializer_list<SDLKey> keys) {
    release_all();
    for (SDLKey key : keys)
      hold(int16(key));
    return game_button_word();
  };
  // The arrow keys are free to act as buttons because set 0 moves with the keypad.
  EXPECT_EQ(GP2X_UP | GP2X_LEFT, word_of({SDLK_UP, SDLK_LEFT}));
  EXPECT_EQ(GP2X_START, word_of({SDLK_RETURN}));
  EXPECT_EQ(GP2X_L | GP2X_R | GP2X_B | GP2X_Y, word_of({SDLK_l, SDLK_r, SDLK_b, SDLK_y}));
  EXPECT_EQ(0u, word_of({SDLK_RETURN, SDLK_LALT})) << "Alt+Return is full screen, not START";
  // A key the player binds is that action alone.
  input_prefs->keycodes[0] = SDLK_UP;
  install_key_bindings(input_prefs->keycodes);
  // Up is now the forward key and drops out of the word. Left is not bound and stays a button.
  EXPECT_EQ(GP2X_LEFT, word_of({SDLK_UP, SDLK_LEFT}));
  set_default_keys(input_prefs->keycodes, 0);
  install_key_bindings(input_prefs->keycodes);
  // The console takes every key.
  Console::shared()->m_active = true;
  EXPECT_EQ(0u, word_of({SDLK_UP, SDLK_RETURN, SDLK_y}));
  Console::shared()->m_active = false;
  // At a terminal its keys page it: Return is no START there.
  ASSERT_NO_FATAL_FAILURE(open_notes_terminal());
  // Return and Up belong to the terminal, but Y does nothing there and still reads as its button.
  EXPECT_EQ(GP2X_Y, word_of({SDLK_RETURN, SDLK_UP, SDLK_y}));
  leave_terminal(0);
  unpack_terminal_records(nullptr, 0);
  EXPECT_EQ(GP2X_START, word_of({SDLK_RETURN}));
}

// ---- The input task ----

class InputTask : public InputFlags {
protected:
  void SetUp() override
  {
    // The base clears local_player and switches the controller on, so it has to run before the
    // game starts and brings its own player.
    InputFlags::SetUp();
    trace::game_start start;
    start.map_path = filmfx::sample_map_path();
    std::string error;
    ASSERT_TRUE(game.start(start, error)) << error;
    // The input task paces the world, as in a game played live.
    set_world_prediction(false);
    local_player = kept_local_player_of_game = local_player;
    real_action_queues()->reset_all();
    game_is_networked = false;
    // Brings the input tick count level with the world's, so that a test begins with no lead.
    sync_input_tick_count();
  }
  void TearDown() override
  {
    real_action_queues()->reset_all();
    InputFlags::TearDown();
  }

  trace::scripted_game game;
  player_data* kept_local_player_of_game = nullptr;
};

TEST_F(InputTask, TheInputSideRunsAtMostFifteenTicksAheadOfTheWorld)
{
  hold(264);
  // Far more calls than the limit allows: the first fifteen each add a tick and a word, and the
  // remaining 25 add nothing.
  for (int i = 0; i < 40; ++i)
    input_controller();
  const int32 start = dynamic_world->tick_count;
  EXPECT_EQ(start + 15, get_input_tick_count());
  EXPECT_EQ(15u, real_action_queues()->count_available(0));
  dynamic_world->tick_count += 3; // the world catches up by three
  for (int i = 0; i < 40; ++i)
    input_controller();
  // The limit moves with the world: three ticks played make room for three more, from 15 to 18
  // past the start, however often the task runs.
  EXPECT_EQ(start + 18, get_input_tick_count());
  EXPECT_EQ(_af_move_forward, real_action_queues()->dequeue(0));
}

TEST_F(InputTask, NothingInANetworkGameOrWhileTheControllerIsOff)
{
  game_is_networked = true;
  input_controller();
  game_is_networked = false;
  set_keyboard_controller_status(false);
  input_controller();
  // Neither call may count a tick. A tick counted without its word would put the input side ahead
  // of its own queue.
  EXPECT_EQ(dynamic_world->tick_count, get_input_tick_count());
  EXPECT_EQ(0u, real_action_queues()->count_available(0));
  advance_input_tick_count(4);
  EXPECT_EQ(dynamic_world->tick_count + 4, get_input_tick_count());
}

TEST_F(InputTask, ReplaySpeedsFeedTheirWordsPerInputTick)
{
  // From 0 to 5 a tick feeds that many words, but at least one. At -1 a word comes every second
  // tick and at -2 every third, the first of them at once, which gives 1, 1, 1, 2, 2, 2. At -5 the
  // replay stands still.
  const struct {
    int16 speed;
    std::vector<int> words_after_each_tick; // words handed to the game so far, the world keeping up
  } cases[] = {
      {-5, {0, 0, 0, 0, 0, 0}}, {-2, {1, 1, 1, 2, 2, 2}}, {-1, {1, 1, 2, 2, 3, 3}}, {0, {1, 2, 3, 4, 5, 6}},
      {1, {1, 2, 3, 4, 5, 6}},  {3, {3, 6, 9, 12, 15, 18}}, {5, {5, 10, 15, 20, 25, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    real_action_queues()->reset_all();
    sync_input_tick_count();
    const int32 start = get_input_tick_count();
    ASSERT_TRUE(replay_fixture_begin(100));
    set_replay_speed(c.speed);
    std::vector<int> seen;
    for (size_t i = 0; i < c.words_after_each_tick.size(); ++i) {
      input_controller();
      // The world has to play the words as they come. At speed 5 six ticks feed 30 words, which
      // would otherwise run into the limit of fifteen ticks ahead.
      world_tick();
      seen.push_back(int(get_input_tick_count() - start));
    }
    EXPECT_EQ(c.words_after_each_tick, seen);
    EXPECT_EQ(start + c.words_after_each_tick.back(), get_input_tick_count());
    replay_fixture_end();
  }
}

TEST_F(InputTask, SpeedsStayWithinMinusFiveAndFive)
{
  set_replay_speed(1);
  // Ten steps up from 1 would reach 11 and twenty down from 5 would reach -15, so both limits are
  // hit with steps to spare.
  for (int i = 0; i < 10; ++i)
    increment_replay_speed();
  EXPECT_EQ(5, get_replay_speed());
  for (int i = 0; i < 20; ++i)
    decrement_replay_speed();
  EXPECT_EQ(-5, get_replay_speed());
  set_replay_speed(1);
}

TEST_F(InputTask, ThePeriodicTaskCatchesUpAndSamplesTheMouseOncePerPass)
{
  int runs = 0;
  // The task below is a lambda without a capture, which can reach the local count only through a
  // static pointer.
  static int* counter = nullptr;
  counter = &runs;
  // In mouse mode every sample of the mouse puts the pointer back at the
  // centre: the warps count the samples.
  set_keyboard_controller_status(false);
  input_prefs->input_device = _mouse_yaw_pitch;
  set_keyboard_controller_status(true);
  // The first period is measured from the clock at the time of installing, so this is set first.
  // 30 runs a second make a period of 33 ms, and the first run is due at 1033.
  test_clock_ms = 1000;
  install_periodic_task(30, [] {
    ++*counter;
    return true;
  });
  // Entering mouse mode may already have moved the pointer, so the samples are counted from here.
  const int samples = source.warps;
  run_periodic_task_at(1032);
  EXPECT_EQ(0, runs) << "33 ms make one period";
  test_clock_ms = 1033;
  run_periodic_task_at(1033);
  EXPECT_EQ(1, runs);
  EXPECT_EQ(samples + 1, source.warps);
  test_clock_ms = 1133;
  // 100 ms have passed since 1033: three periods take 99 of them, so the count goes from 1 to 4 in
  // a single call.
  run_periodic_task_at(1133); // a late pass: three periods and one ms
  EXPECT_EQ(4, runs);
  EXPECT_EQ(samples + 2, source.warps) << "once before the first run of a pass";
  remove_periodic_task();
  run_periodic_task_at(2000);
  EXPECT_EQ(4, runs);
}

TEST_F(InputTask, AFullRecordingQueueEndsTheFilmInsteadOfWrapping)
{
  recording_fixture_begin();
  // More words than the recording queue can hold, and nothing empties it in between.
  std::vector<action_flags> words(600);
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = action_flags(i + 1);
  for (size_t i = 0; i < words.size(); ++i)
    record_and_queue_flags(0, &words[i], 1);
  EXPECT_FALSE(film_is_recording());
  EXPECT_TRUE(film_was_cut_short());
  EXPECT_EQ(600u, real_action_queues()->count_available(0)) << "the game gets every word";
  // The 512th word finds no room and ends the film. It and the 88 after it go to the game alone,
  // and the 511 already recorded are not overwritten.
  EXPECT_EQ(511, recording_fixture_words()) << "every word the queue held is in the film";
  recording_fixture_end();
}

TEST_F(InputTask, StartingTheControllerResetsItAndBindsThePreferredKeys)
{
  // A count other than 0, so that the check for 0 below proves a reset.
  advance_input_tick_count(9);
  // The binding is not installed here: the trigger can answer to Return only if the start-up reads
  // the preferences itself.
  input_prefs->keycodes[13] = 13; // the trigger on Return
  // The start-up prints its own name. Capturing it checks the text and keeps it out of the test's
  // output.
  testing::internal::CaptureStdout();
  initialize_keyboard_controller();
  EXPECT_EQ("initialize_keyboard_controller\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ(0, get_input_tick_count());
  EXPECT_FALSE(get_keyboard_controller_status());
  EXPECT_FALSE(film_is_valid());
  set_keyboard_controller_status(true);
  hold(13);
  EXPECT_EQ(_af_trigger, parse_keymap());
  remove_periodic_task();
  // The start-up set the count to 0, so it is brought level with the world again.
  sync_input_tick_count();
}

TEST_F(InputTask, RemovingTheControllerEndsARecordingOrAReplay)
{
  recording_fixture_begin();
  const action_flags words[3] = {1, 1, 2};
  record_and_queue_flags(0, words, 3);
  remove_input_controller();
  EXPECT_FALSE(film_is_valid());
  // All three words count, the repeated 1 included.
  EXPECT_EQ(3, recording_fixture_words()) << "the film was finished with its words";
  recording_fixture_end();

  ASSERT_TRUE(replay_fixture_begin(10));
  remove_input_controller();
  EXPECT_FALSE(film_is_valid());
  EXPECT_FALSE(film_is_replaying());
  replay_fixture_end();
}

// ---- The "keyboard" element ----

TEST(KeyboardElement, KeysChangeTheEditedBuiltInSet)
{
  // The parser edits the built-in key sets themselves, so a change outlives the parse and must be
  // undone at the end of the test.
  XML_ElementParser* keyboard = get_keyboard_parser();
  ASSERT_NE(nullptr, keyboard->lookup_child("key"));
  XML_ElementParser root("");
  root.attach_child(keyboard);
  RecordingDataBlock block;
  ASSERT_TRUE(parse_block(block, &root,
                          "<keyboard set=\"1\"><key index=\"0\" sdl=\"119\" mac=\"13\"/>"
                          "<key index=\"20\" sdl=\"500\"/></keyboard>"));
  EXPECT_TRUE(block.interpret_errors.empty());
  int16 keys[NUMBER_OF_KEYS];
  set_default_keys(keys, 1);
  EXPECT_EQ(119, keys[0]);
  // 500 lies past SDL's last key code. The element accepts it, and it is the binding step that
  // finds no key for it.
  EXPECT_EQ(500, keys[20]) << "kept, and bound to nothing";
  set_default_keys(keys, 0);
  EXPECT_EQ(264, keys[0]) << "the other sets stay";

  const char* refused[] = {
      "<keyboard><key index=\"1\" sdl=\"1\"/></keyboard>",            // no set
      "<keyboard set=\"3\"><key index=\"1\" sdl=\"1\"/></keyboard>",  // no such set
      "<keyboard set=\"1\"><key index=\"21\" sdl=\"1\"/></keyboard>", // no such row
      "<keyboard set=\"1\"><key index=\"1\"/></keyboard>",
      "<keyboard set=\"1\"><key sdl=\"1\"/></keyboard>",
      "<keyboard set=\"1\"><key index=\"1\" sdl=\"x\"/></keyboard>",
      "<keyboard set=\"1\"><key index=\"1\" sdl=\"1\" code=\"2\"/></keyboard>",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    RecordingDataBlock bad;
    parse_block(bad, &root, text);
    // Some of these may fail while parsing and others while being interpreted, so an error in
    // either list is enough.
    EXPECT_FALSE(bad.interpret_errors.empty() && bad.parse_errors.empty());
    set_default_keys(keys, 1);
    // 274 is the built-in key of row 1. Comparing it shows that a refused element leaves no
    // half-made change behind.
    EXPECT_EQ(274, keys[1]) << "row 1 unchanged";
  }

  // Restores the built-in sets, here 273 in place of 119 and 96 in place of 500, so that later
  // tests see the original keys.
  keyboard->on_reset_values();
  set_default_keys(keys, 1);
  EXPECT_EQ(273, keys[0]);
  EXPECT_EQ(96, keys[20]);
}

TEST(KeyboardElement, RefusedKeysNameTheirReasons)
{
  XML_ElementParser root("");
  root.attach_child(get_keyboard_parser());
  // The reasons stand in the order they are reported, and one mistake can bring several: set 3 is
  // out of range, so the keyboard element counts as having no set, and the key inside it is
  // refused too. 70000 is more than an int16 key can hold and is refused, while a code such as 500
  // passes.
  const struct {
    const char* text;
    std::vector<std::string> reasons;
  } rows[] = {
      {"<keyboard><key index=\"1\" sdl=\"1\"/></keyboard>",
       {"attributes missing", "a key outside a keyboard element with its set"}},
      {"<keyboard set=\"3\"><key index=\"1\" sdl=\"1\"/></keyboard>",
       {"out of range", "attributes missing", "a key outside a keyboard element with its set"}},
      {"<keyboard set=\"1\"><key index=\"21\" sdl=\"1\"/></keyboard>", {"out of range", "a key with a refused attribute"}},
      {"<keyboard set=\"1\"><key index=\"1\"/></keyboard>", {"attributes missing"}},
      {"<keyboard set=\"1\"><key sdl=\"1\"/></keyboard>", {"attributes missing"}},
      {"<keyboard set=\"1\"><key index=\"1\" sdl=\"x\"/></keyboard>",
       {"bad numerical value", "a key with a refused attribute"}},
      {"<keyboard set=\"1\"><key index=\"1\" sdl=\"70000\"/></keyboard>",
       {"out of range", "a key with a refused attribute"}},
      {"<keyboard set=\"1\"><key index=\"1\" sdl=\"1\" code=\"2\"/></keyboard>",
       {"unrecognized tag", "a key with a refused attribute"}},
      {"<keyboard set=\"1\"><key code=\"2\"/></keyboard>", {"unrecognized tag", "a key with a refused attribute"}},
      {"<keyboard set=\"1\"><key index=\"1\" sdl=\"1\" mac=\"any text\"/></keyboard>", {}},
  };
  int16 keys[NUMBER_OF_KEYS];
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    RecordingDataBlock block;
    parse_block(block, &root, row.text);
    std::vector<std::string> reasons;
    // Keeps the part of the message after its last colon and space, so the table need not repeat
    // what comes before the reason.
    for (const std::string& error : block.interpret_errors)
      reasons.push_back(error.substr(error.rfind(": ") + 2));
    EXPECT_EQ(row.reasons, reasons);
    set_default_keys(keys, 1);
    // The last row is the one without a reason, and its key really changes to 1, with text in the
    // mac attribute doing no harm. The refused rows leave the built-in 274.
    EXPECT_EQ(row.reasons.empty() ? 1 : 274, keys[1]);
    // Undoes an accepted edit before the next row, so the rows do not depend on their order and
    // the sets are left as built in.
    root.reset_descendant_values();
  }
}

} // namespace
