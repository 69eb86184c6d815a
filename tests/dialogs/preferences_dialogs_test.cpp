// The preference dialogs driven headless: each opened, changed and accepted
// with the preferences file read back; cancelling changes and saves nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "csalerts.h"
#include "dialog_driver.h"
#include "fake_machine_clock.h"
#include "fork_fixtures.h"
#include "game_wad.h"
#include "input_task.h"
#include "key_sets.h"
#include "preference_widgets.h"
#include "preferences.h"
#include "preferences_dialogs.h"
#include "preferences_fixture.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"
#include "mixer.h"
#include "sound_fixtures.h"
#include "sound_manager.h"
#include "wad_fixtures.h"

namespace {

using dialogfx::push_key;

// An index past the end or a widget of another type is reported as a failed expectation and yields
// null, so the index constants below are checked against the real layout wherever a test goes
// through this function.
template <class T>
T* widget_at(dialog& d, size_t index)
{
  EXPECT_LT(index, d.get_widgets().size());
  // The index is tested again because EXPECT_LT reports and carries on; without the second test a
  // bad index would read past the vector.
  T* w = index < d.get_widgets().size() ? dynamic_cast<T*>(d.get_widgets()[index]) : nullptr;
  EXPECT_NE(w, nullptr) << "widget " << index;
  return w;
}

// Relies on the dialog ending with its accept button followed by its cancel button: with 10
// widgets, accept is 8 and cancel is 9. A widget added after them breaks the scripts that use
// these helpers.
size_t accept_index(const dialog& d) { return d.get_widgets().size() - 2; }
size_t cancel_index(const dialog& d) { return d.get_widgets().size() - 1; }

// Focuses the widget and presses it with Return, as a user would.
dialogfx::step press(size_t index)
{
  // The index is captured by value because the step runs later, after press has returned. What the
  // key did is looked at in the step that follows, not in this one.
  return [index](dialog& d) {
    d.activate_widget(index, true);
    push_key(SDLK_RETURN);
  };
}
dialogfx::step press_accept()
{
  // The index is worked out when the step runs, since the dialog, and so its number of widgets, is
  // not known while the script is being written.
  return [](dialog& d) { press(accept_index(d))(d); };
}
dialogfx::step press_cancel()
{
  return [](dialog& d) { press(cancel_index(d))(d); };
}
// One step of a selector or a slider by the cursor keys.
dialogfx::step step_widget(size_t index, SDLKey direction)
{
  // Focus comes first because the key goes to the focused widget. One key moves the value by one
  // position: difficulty 2 becomes 3 with SDLK_RIGHT.
  return [index, direction](dialog& d) {
    d.activate_widget(index, true);
    push_key(direction);
  };
}

// Alerts are recorded instead of shown.
std::vector<std::string> alerts_shown;
// The kind is dropped. The message is kept as it arrives, including a suffix such as " (error 0)",
// which the expected texts must therefore contain.
void record_alert(const char* message, alert_kind) { alerts_shown.push_back(message); }

// Adds an alert recorder, a dialog environment and a driver to the preferences fixture. Tests that
// run several dialogs in a loop make a fresh driver for each run instead of using the member.
class PreferenceDialogs : public PreferencesTest {
protected:
  void SetUp() override
  {
    PreferencesTest::SetUp();
    // The list is shared by the whole file, so alerts left by an earlier test would otherwise be
    // counted in this one.
    alerts_shown.clear();
    // The former handler is kept so that TearDown can put it back; otherwise the recorder would
    // stay installed for tests that run later in the program.
    previous_alert_form = set_alert_dialog_form(record_alert);
  }
  void TearDown() override
  {
    // Undone in the reverse order of SetUp, while the base fixture is still set up.
    set_alert_dialog_form(previous_alert_form);
    PreferencesTest::TearDown();
  }

  // A save is recognised by the file's existence alone. A test that wants to see a second save
  // must delete the file first, as the sound test does.
  bool saved() const { return path_exists(preferences_path()); }
  // The records as the file has them: the defaults, then the file.
  void read_back()
  {
    // A failed assertion leaves only this helper, so the calling test still runs its remaining
    // expectations, then against the records in memory.
    ASSERT_TRUE(saved());
    load();
  }
  std::string file_text() const { return read_preferences(); }

  // Declared before the driver, so it is constructed first and destroyed after it.
  dialogfx::dialog_environment env;
  dialogfx::dialog_driver driver;
  alert_dialog_form previous_alert_form = nullptr;
};

std::string player_name()
{
  // The name is a counted string: byte 0 holds the length and the text starts at byte 1, so "Bo"
  // is stored as 2, 'B', 'o'. No terminator is needed to read it.
  return std::string(reinterpret_cast<const char*>(player_prefs->name + 1), player_prefs->name[0]);
}

void set_player_name(const std::string& name)
{
  // The length must fit in one byte and the text in the rest of the field; neither is checked
  // here, so callers pass short names.
  player_prefs->name[0] = uint8(name.size());
  std::memcpy(player_prefs->name + 1, name.data(), name.size());
}

// ---- Player ----

enum { PLAYER_DIFFICULTY = 2, PLAYER_NAME = 5, PLAYER_COLOR = 6, PLAYER_TEAM = 7 };

// The script empties the name, types "Bo", moves two selectors and returns to the name field. No
// step presses the accept button, so the values can only be stored if Return in the field accepts
// the dialog.
TEST_F(PreferenceDialogs, PlayerNameFieldEnablesAcceptAndReturnAccepts)
{
  set_player_name("Ada");
  player_prefs->difficulty_level = 2;
  // Both flags start as the opposite of what is expected, so a step that never ran makes the test
  // fail.
  bool enabled_while_empty = true, enabled_after_typing = false;
  std::string shown_name;
  driver
      .then([&](dialog& d) {
        shown_name = widget_at<w_text_entry>(d, PLAYER_NAME)->get_text();
        d.activate_widget(PLAYER_NAME, true);
        // 21 is the control code of Ctrl-U: 'U' is 85, less 64.
        push_key(SDLK_u, KMOD_LCTRL, 21); // empties the field
      })
      .then([&](dialog& d) {
        // Read one step after the Ctrl-U, once the dialog has handled the key.
        enabled_while_empty = d.widget_by_id(1)->enabled;
        push_key(SDLK_b, KMOD_NONE, 'B');
      })
      .then([&](dialog& d) {
        enabled_after_typing = d.widget_by_id(1)->enabled;
        push_key(SDLK_o, KMOD_NONE, 'o');
      })
      .then(step_widget(PLAYER_DIFFICULTY, SDLK_RIGHT))
      .then(step_widget(PLAYER_COLOR, SDLK_RIGHT))
      .then([](dialog& d) {
        d.activate_widget(PLAYER_NAME, true);
        push_key(SDLK_RETURN);
      });
  driver.install();
  player_dialog(nullptr);

  EXPECT_EQ("Ada", shown_name);
  EXPECT_FALSE(enabled_while_empty);
  EXPECT_TRUE(enabled_after_typing);
  EXPECT_EQ(0u, driver.steps_left()) << "Return in the name field closed the dialog";
  EXPECT_EQ("Bo", player_name());
  // Loading starts from the defaults and then applies the file, so the expectations after this
  // line test what was written and not what was still in memory.
  read_back();
  EXPECT_EQ("Bo", player_name());
  EXPECT_EQ(3, player_prefs->difficulty_level);
  EXPECT_EQ(1, player_prefs->color);
}

// Runs seven dialogs twice, cancelled after a change and accepted without one. Both must leave the
// five records byte for byte as they were and write no file.
TEST_F(PreferenceDialogs, EachDialogCancelledOrAcceptedUntouchedSavesNothing)
{
  set_preferences_defaults();
  // Accepting rebuilds the flag word once something has changed, which drops 0x0004. Untouched,
  // the dialog must not store the rebuilt word, and this bit shows whether it did.
  sound_prefs->flags = 0x003F; // with 0x0004, which the dialog does not show
  // Storing what the selector shows would turn 32 into 8, although the user changed nothing.
  graphics_prefs->screen_mode.bit_depth = 32; // shown as "8 Bit"
  const struct {
    const char* name;
    void (*run)(void*);
    bool accept;
  } cases[] = {
      {"player", player_dialog, true},       {"player", player_dialog, false},
      {"graphics", graphics_dialog, false},  {"graphics", graphics_dialog, true},
      {"rendering", rendering_options_dialog_demux, false},
      {"rendering", rendering_options_dialog_demux, true},
      {"sound", sound_dialog, false},        {"sound", sound_dialog, true},
      {"controls", controls_dialog, false},  {"controls", controls_dialog, true},
      {"keyboard", keyboard_dialog, false},  {"keyboard", keyboard_dialog, true},
      {"environment", environment_dialog, false}, {"environment", environment_dialog, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.accept ? " accepted" : " cancelled"));
    // Copies of the whole records, taken anew for each case. Comparing them as raw bytes also
    // finds a change in a field that the dialog does not show.
    const graphics_preferences_data graphics = *graphics_prefs;
    const player_preferences_data player = *player_prefs;
    const input_preferences_data input = *input_prefs;
    const sound_preferences_data sound = *sound_prefs;
    const environment_preferences_data environment = *environment_prefs;
    // A driver of its own for each case, so that steps left over from a failed case cannot run in
    // the next dialog.
    dialogfx::dialog_driver script;
    // A change first, which cancelling must drop; accepting goes untouched.
    if (!c.accept)
      script.then([](dialog& d) {
        d.activate_first_widget();
        push_key(SDLK_RIGHT);
      });
    script.then(c.accept ? press_accept() : press_cancel());
    script.install();
    // With a null argument the rendering options open directly, without a graphics dialog to ask
    // for the renderer.
    c.run(nullptr);
    EXPECT_EQ(0u, script.steps_left());
    // The file is not removed between cases, so a save in one case also fails the cases after it.
    EXPECT_FALSE(saved());
    EXPECT_EQ(0, std::memcmp(&graphics, graphics_prefs, sizeof(graphics)));
    EXPECT_EQ(0, std::memcmp(&player, player_prefs, sizeof(player)));
    EXPECT_EQ(0, std::memcmp(&input, input_prefs, sizeof(input)));
    EXPECT_EQ(0, std::memcmp(&sound, sound_prefs, sizeof(sound)));
    EXPECT_EQ(0, std::memcmp(&environment, environment_prefs, sizeof(environment)));
  }
}

// ---- Graphics ----

enum { GRAPHICS_RENDERER = 2, GRAPHICS_SIZE = 3, GRAPHICS_FULLSCREEN = 4, GRAPHICS_GAMMA = 5, GRAPHICS_OPTIONS = 7 };

// Moves size from 2 to 3 and gamma from 3 to 2, turns fullscreen on, and changes the colour depth
// from 16 to 8 in the nested options dialog. The single accept of the graphics dialog must then
// save all four.
TEST_F(PreferenceDialogs, GraphicsStoresSizeAndGammaAndKeepsSoftwareRendering)
{
  graphics_prefs->screen_mode.size = 2;
  graphics_prefs->screen_mode.gamma_level = 3;
  graphics_prefs->screen_mode.bit_depth = 16;
  graphics_prefs->screen_mode.fullscreen = false;
  // These start with values that the expectations reject, so a first step that does not run is
  // noticed.
  bool renderer_focusable = true;
  size_t renderer_shows = 99;
  int opened_options = 0;
  driver
      .then([&](dialog& d) {
        w_select* renderer = widget_at<w_select>(d, GRAPHICS_RENDERER);
        renderer_focusable = renderer->accepts_focus();
        renderer_shows = renderer->get_selection();
        // The rendering options find the renderer selector by this identifier; the next test
        // builds a dialog around that fact.
        EXPECT_EQ(1000, renderer->identifier);
      })
      .then(step_widget(GRAPHICS_SIZE, SDLK_RIGHT)) // "640x480 (no HUD)"
      .then(step_widget(GRAPHICS_GAMMA, SDLK_LEFT))
      .then(press(GRAPHICS_FULLSCREEN))
      .then(press(GRAPHICS_OPTIONS))
      // The software options open: "Color Depth" to 8 bits, then ACCEPT.
      .then([&](dialog& d) {
        ++opened_options;
        // The graphics dialog contains a widget with identifier 1000, so finding none shows that
        // this step runs in the nested dialog.
        EXPECT_EQ(nullptr, d.widget_by_id(1000)) << "a dialog of its own";
        // The step is made and called on the spot, so the key is pushed within this step. Widget 2
        // here is counted in the nested dialog.
        step_widget(2, SDLK_RIGHT)(d);
      })
      .then(press_accept())
      .then(press_accept());
  // Of the two accepts at the end of the script, the first closes the nested options and the
  // second closes the graphics dialog.
  driver.install();
  graphics_dialog(nullptr);

  EXPECT_FALSE(renderer_focusable);
  EXPECT_EQ(0u, renderer_shows);
  EXPECT_EQ(1, opened_options);
  EXPECT_EQ(0u, driver.steps_left());
  const screen_mode_data& mode = graphics_prefs->screen_mode;
  EXPECT_EQ(3, mode.size);
  EXPECT_EQ(2, mode.gamma_level);
  EXPECT_EQ(8, mode.bit_depth);
  EXPECT_EQ(0, mode.acceleration);
  EXPECT_TRUE(mode.fullscreen);
  ASSERT_TRUE(saved());
  // The file's text is searched as well, because a wrongly named attribute would go unnoticed if
  // the reader and the writer shared the mistake.
  const std::string text = file_text();
  EXPECT_NE(std::string::npos, text.find("scmode_size=\"3\""));
  EXPECT_NE(std::string::npos, text.find("scmode_gamma=\"2\""));
  EXPECT_NE(std::string::npos, text.find("scmode_bitdepth=\"8\""));
}

// The options open when the renderer selector stands at 0 and do nothing when it stands at 1.
TEST_F(PreferenceDialogs, RenderingOptionsOpenOnlyForSoftware)
{
  const struct {
    uint32 rendering_system;
    bool opens;
  } cases[] = {{0, true}, {1, false}};
  for (const auto& c : cases) {
    // A dialog holding just a selector with identifier 1000 is enough, since its selection is what
    // decides. It is never run itself.
    dialog graphics;
    w_select* renderer = new w_select("Rendering System", c.rendering_system, nullptr);
    renderer->identifier = 1000;
    graphics.append_widget(renderer);
    dialogfx::dialog_driver script;
    bool opened = false;
    // If no dialog opens, neither step runs and the flag stays false, which is what the second
    // case expects.
    script.then([&](dialog&) { opened = true; }).then(press_cancel());
    script.install();
    rendering_options_dialog_demux(&graphics);
    EXPECT_EQ(c.opens, opened) << c.rendering_system;
  }
}

// ---- Sound ----

enum {
  // Positions in the order the sound dialog lays out its widgets. A widget inserted there shifts
  // the numbers of those after it.
  SOUND_QUALITY = 2,
  SOUND_STEREO = 3,
  SOUND_PANNING = 4,
  SOUND_AMBIENT = 5,
  SOUND_MORE = 6,
  SOUND_BUTTONS = 7,
  SOUND_CHANNELS = 8,
  SOUND_VOLUME = 9
};

// Active panning needs stereo, so switching panning on or stereo off moves the other toggle too.
// The opposite presses leave the partner alone, which the last two cases check.
TEST_F(PreferenceDialogs, StereoAndActivePanningHoldEachOther)
{
  const struct {
    bool stereo, panning;
    size_t pressed;
    bool stereo_after, panning_after;
  } cases[] = {
      {false, false, SOUND_PANNING, true, true},  // panning on turns stereo on
      {true, true, SOUND_STEREO, false, false},   // stereo off turns panning off
      {false, false, SOUND_STEREO, true, false},  // stereo on alone
      {true, true, SOUND_PANNING, true, false},   // panning off alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "stereo " << c.stereo << ", panning " << c.panning << ", pressed " << c.pressed);
    // The word holds nothing but the two bits under test, so each case starts from exactly the
    // state in its row.
    sound_prefs->flags = uint16((c.stereo ? _stereo_flag : 0) | (c.panning ? _dynamic_tracking_flag : 0));
    // Preset to the opposite of the expected values, so the step that reads the toggles must have
    // run.
    bool stereo_shown = !c.stereo_after, panning_shown = !c.panning_after;
    dialogfx::dialog_driver script;
    script.then(press(c.pressed))
        .then([&](dialog& d) {
          // Read before the accept: the partner must change while the dialog is open, not only in
          // the stored flags.
          stereo_shown = widget_at<w_select>(d, SOUND_STEREO)->get_selection() != 0;
          panning_shown = widget_at<w_select>(d, SOUND_PANNING)->get_selection() != 0;
        })
        .then(press_accept());
    script.install();
    sound_dialog(nullptr);
    EXPECT_EQ(c.stereo_after, stereo_shown);
    EXPECT_EQ(c.panning_after, panning_shown);
    EXPECT_EQ(c.stereo_after, (sound_prefs->flags & _stereo_flag) != 0);
    EXPECT_EQ(c.panning_after, (sound_prefs->flags & _dynamic_tracking_flag) != 0);
  }
  // The toggles are destroyed with the dialog, so a pointer kept after it would dangle.
  EXPECT_EQ(nullptr, stereo_toggle_widget) << "not kept past the dialog";
  EXPECT_EQ(nullptr, dynamic_toggle_widget);
}

// Checks how accepting rebuilds the stored values: flags from the toggles, one modifier bit from
// the button sounds, and the volume only when the slider was moved.
TEST_F(PreferenceDialogs, SoundRebuildsTheFlagWordAndStoresOnlyAMovedVolume)
{
  // Volume 8 lies beyond the slider's last position, 7.
  sound_prefs->volume = 8;
  sound_prefs->channel_count = 4;
  // Quality is stepped up while stereo and ambient stay on, so the rebuilt word is those two flags
  // plus the 16-bit one.
  sound_prefs->flags = 0x0004 | _stereo_flag | _ambient_sound_flag;
  // Pressing the button-sounds toggle adds 0x0010: 0x0021 becomes 0x0031, and the two bits owned
  // by other settings survive.
  input_prefs->modifiers = 0x0021;
  driver.then(step_widget(SOUND_QUALITY, SDLK_RIGHT))
      .then(press(SOUND_BUTTONS))
      .then(step_widget(SOUND_CHANNELS, SDLK_LEFT))
      .then(press_accept());
  driver.install();
  sound_dialog(nullptr);
  EXPECT_EQ(0u, driver.steps_left());
  EXPECT_EQ(uint16(_16bit_sound_flag | _stereo_flag | _ambient_sound_flag), sound_prefs->flags)
      << "0x0004 is dropped by the rebuilt word";
  EXPECT_EQ(uint16(0x0031), input_prefs->modifiers) << "only the button-sounds bit changes";
  EXPECT_EQ(3, sound_prefs->channel_count);
  EXPECT_EQ(8, sound_prefs->volume) << "an untouched slider keeps the stored volume";
  read_back();
  EXPECT_EQ(8, sound_prefs->volume);
  EXPECT_EQ(3, sound_prefs->channel_count);
  EXPECT_EQ(uint16(0x0031), input_prefs->modifiers);

  // Moving the slider stores its position.
  std::remove(preferences_path().c_str());
  // The file was just removed, so read_back proves a second save. The stored 8 opens the slider at
  // its last position, 7, and two steps left give 5.
  dialogfx::dialog_driver again;
  again.then(step_widget(SOUND_VOLUME, SDLK_LEFT)).then(step_widget(SOUND_VOLUME, SDLK_LEFT)).then(press_accept());
  again.install();
  sound_dialog(nullptr);
  EXPECT_EQ(5, sound_prefs->volume);
  read_back();
  EXPECT_EQ(5, sound_prefs->volume);
}

// A machine clock that notes the master volume at the first delay of each
// wait for the test sound; the dialog's own pauses, with no test sound
// playing, are not noted.
class volume_noting_clock : public FakeMachineClock {
public:
  // The flag makes this note one volume per wait, however many delays the wait consists of. It
  // stays set until the test clears it between steps.
  void delay_ms(uint32 ms) override
  {
    if (!waiting && sound_is_playing(VOLUME_TEST_SOUND)) {
      volumes.push_back(mixer_master_volume.load());
      waiting = true;
    }
    // Noted or not, the delay is passed on to the base clock.
    FakeMachineClock::delay_ms(ms);
  }
  // Master volumes in the order of the waits, one for each wait noted.
  std::vector<int16> volumes;
  bool waiting = false;
};

// Steps the slider from 5 to 4, back to 5 and up to 6, then cancels. The mixer's master volume is
// 64 for each slider position, so the waits must note 256, 320 and 384.
TEST_F(PreferenceDialogs, EachVolumeStepPlaysTheTestSoundAtTheNewVolumeForABoundedTime)
{
  started_sound_manager sound_manager;
  ASSERT_TRUE(sound_device_is_open());
  // Declared before the scope that installs it, so the clock is still alive when that scope ends
  // and removes it.
  volume_noting_clock clock;
  ScopedMachineClock installed(clock);
  sound_prefs->volume = 5;
  // The stored volume and the running sound manager are both set to 5, so slider and mixer agree
  // before the first step.
  set_sound_manager_volume(5);
  dialogfx::sound_recorder sounds;
  std::vector<bool> playing_after_step;
  // Runs after the key has been handled. It checks that the test sound has stopped and readies the
  // clock to note the next wait.
  auto after_step = [&](dialog&) {
    playing_after_step.push_back(sound_is_playing(VOLUME_TEST_SOUND));
    clock.waiting = false;
  };
  driver.then(step_widget(SOUND_VOLUME, SDLK_LEFT))
      .then(after_step)
      .then(step_widget(SOUND_VOLUME, SDLK_RIGHT))
      .then(after_step)
      .then(step_widget(SOUND_VOLUME, SDLK_RIGHT))
      .then(after_step)
      .then(press_cancel());
  driver.install();
  sound_dialog(nullptr);

  int test_sounds = 0;
  // The recorder may also hold the dialog's own sounds, so the test sound is counted by its
  // number; a true comparison adds 1.
  for (int16 sound : sounds.sounds())
    test_sounds += sound == VOLUME_TEST_SOUND;
  EXPECT_EQ(3, test_sounds);
  EXPECT_EQ((std::vector<int16>{64 * 4, 64 * 5, 64 * 6}), clock.volumes)
      << "the paused device never ends a sound: each wait gives up";
  EXPECT_EQ((std::vector<bool>{false, false, false}), playing_after_step) << "the sound does not play on";
  // Cancelling must undo the trial volume in the mixer as well: 384 goes back to 320.
  EXPECT_EQ(64 * 5, mixer_master_volume.load()) << "back to the stored volume";
  EXPECT_EQ(5, sound_prefs->volume);
}

// ---- The main dialog ----

TEST_F(PreferenceDialogs, MainDialogSavesWhenItOpensAndReturnCloses)
{
  std::vector<std::string> buttons_focused;
  bool saved_on_open = false;
  driver
      .then([&](dialog& d) {
        // Read in the first step, before a key is pressed, so the save can only come from opening
        // the dialog.
        saved_on_open = saved();
        // With nine widgets the last index is 8, so Up from the first button reaches it by
        // wrapping.
        EXPECT_EQ(9u, d.get_widgets().size());
        EXPECT_EQ(2, dialogfx::focused_index(d)) << "PLAYER first";
        push_key(SDLK_UP);
      })
      .then([&](dialog& d) {
        EXPECT_EQ(8, dialogfx::focused_index(d)) << "up from PLAYER wraps to RETURN";
        push_key(SDLK_RETURN);
      })
      .then([&](dialog&) { ADD_FAILURE() << "still open"; });
  driver.install();
  preferences_dialog(nullptr);
  EXPECT_TRUE(saved_on_open);
  // The step left over is the one that would have reported the dialog as still open.
  EXPECT_EQ(1u, driver.steps_left());
}

// ---- Controls ----

enum {
  // Positions in the controls dialog's layout. The numbers left out, such as 6 and 11, are
  // positions that no test here addresses.
  CONTROLS_MOUSE = 2,
  CONTROLS_INVERT = 3,
  CONTROLS_VERTICAL = 4,
  CONTROLS_HORIZONTAL = 5,
  CONTROLS_RUN = 7,
  CONTROLS_SWIM = 8,
  CONTROLS_SWITCH = 9,
  CONTROLS_RECENTER = 10,
  CONTROLS_KEYBOARD = 13
};

// Presses two toggles but neither slider. Accepting must store the modifiers and leave both
// sensitivities exactly as they were, even where the slider shows something else.
TEST_F(PreferenceDialogs, ControlsKeepUntouchedSensitivitiesAndRebuildTheModifiers)
{
  input_prefs->sens_vertical = 70000; // no position gives it
  input_prefs->sens_horizontal = 0;   // opens at position 500
  // This is 0x8051. The dialog keeps 0x0010, the button-sounds bit that belongs to the sound
  // dialog, and 0x0001 from its toggle, and drops 0x0040 and 0x8000.
  input_prefs->modifiers = 0x0010 | 0x0001 | 0x0040 | 0x8000;
  int horizontal_opened_at = -1, vertical_opened_at = -1;
  driver
      .then([&](dialog& d) {
        vertical_opened_at = widget_at<w_slider>(d, CONTROLS_VERTICAL)->get_selection();
        horizontal_opened_at = widget_at<w_slider>(d, CONTROLS_HORIZONTAL)->get_selection();
      })
      .then(press(CONTROLS_SWITCH)) // Auto-Switch Weapons off
      .then(press(CONTROLS_INVERT))
      .then(press_accept());
  driver.install();
  controls_dialog(nullptr);
  // Position 500 stands for 65536, as the next test shows, so 70000 opens a little above it.
  EXPECT_EQ(510, vertical_opened_at);
  EXPECT_EQ(500, horizontal_opened_at);
  EXPECT_EQ(70000, input_prefs->sens_vertical);
  // The slider opened at 500, which would store 65536; the 0 must survive because the slider was
  // not moved.
  EXPECT_EQ(0, input_prefs->sens_horizontal);
  EXPECT_EQ(uint16(0x0010 | 0x0001 | 0x0004 | 0x0008), input_prefs->modifiers)
      << "0x0010 kept, bits above 0x0020 cleared";
  EXPECT_FALSE(single_player_film_recording_allowed());
  EXPECT_EQ(nullptr, mouse_control_widget);
  read_back();
  EXPECT_EQ(70000, input_prefs->sens_vertical);
  // The two presses bring in 0x0004 and 0x0008 between them: 0x0010 + 0x0008 + 0x0004 + 0x0001 is
  // 0x001D.
  EXPECT_EQ(uint16(0x001D), input_prefs->modifiers);
}

// Both sensitivities start away from the expected results, so the values found afterwards must
// come from the slider positions.
TEST_F(PreferenceDialogs, MovedSensitivitySlidersStoreTheMapping)
{
  input_prefs->sens_vertical = 70000;
  input_prefs->sens_horizontal = 70000;
  driver
      .then([](dialog& d) {
        // The positions are set directly, which spares a cursor key for each position between the
        // start and the target.
        widget_at<w_slider>(d, CONTROLS_VERTICAL)->set_selection(500);
        widget_at<w_slider>(d, CONTROLS_HORIZONTAL)->set_selection(615);
      })
      .then(press_accept());
  driver.install();
  controls_dialog(nullptr);
  EXPECT_EQ(65536, input_prefs->sens_vertical);
  // Position 615 comes close to double the value at 500 without hitting it exactly, hence the
  // tolerance.
  EXPECT_NEAR(131072, input_prefs->sens_horizontal, 1500);
  read_back();
  EXPECT_EQ(65536, input_prefs->sens_vertical);
}

// ---- Keyboard ----

enum { FIRST_KEY = 2, KEY_DEFAULTS = 24 };
// Places in the keycodes array. The key fields follow the same order from widget 2 on, so
// TURN_LEFT, at 2, is edited by widget 4.
const int MOVE_FORWARD = 0, TURN_LEFT = 2, TRIGGER = 13, SECOND_TRIGGER = 14;

// The keyboard dialog opened from the controls dialog, with its own steps;
// the controls dialog is then cancelled.
void run_keyboard_from_controls(dialogfx::dialog_driver& driver, bool mouse_control,
                                const std::vector<dialogfx::step>& keyboard_steps)
{
  // The keyboard steps must include one that closes the keyboard dialog, because the cancel added
  // after them is meant for the controls dialog.
  driver.then([mouse_control](dialog& d) {
    // The toggle is set but never accepted: the keyboard dialog has to follow its state in the
    // open controls dialog, not the stored preferences.
    widget_at<w_toggle>(d, CONTROLS_MOUSE)->set_selection(mouse_control ? 1 : 0);
    press(CONTROLS_KEYBOARD)(d);
  });
  for (const dialogfx::step& s : keyboard_steps)
    driver.then(s);
  driver.then(press_cancel());
  driver.install();
  controls_dialog(nullptr);
  EXPECT_EQ(0u, driver.steps_left());
}

std::vector<int16> key_codes()
{
  // A copy rather than a pointer, so that a layout taken before a dialog can be compared with the
  // one after it.
  return std::vector<int16>(input_prefs->keycodes, input_prefs->keycodes + NUMBER_OF_KEYS);
}

// First offers F5 to the forward field, which must refuse it and keep its key. Then gives the
// forward key to the turn-left field, which must take it and leave the forward field with 0, no
// key.
TEST_F(PreferenceDialogs, KeyFieldsRefuseReservedKeysAndGiveUpDuplicates)
{
  set_default_keys(input_prefs->keycodes, 0);
  const std::vector<int16> before = key_codes();
  const int16 forward_key = before[MOVE_FORWARD];
  std::vector<int> shown_after_refusal;
  dialogfx::text_recorder texts;
  run_keyboard_from_controls(
      driver, false,
      {press(FIRST_KEY + MOVE_FORWARD), [](dialog&) { push_key(SDLK_F5); },
       [&](dialog& d) { shown_after_refusal.push_back(widget_at<w_key>(d, FIRST_KEY + MOVE_FORWARD)->get_key()); },
       press(FIRST_KEY + TURN_LEFT),
       [&](dialog&) {
         // Cleared just before the key, so that the search in the next step finds nothing drawn
         // earlier.
         texts.clear();
         push_key(SDLKey(forward_key));
       },
       [&](dialog& d) {
         shown_after_refusal.push_back(widget_at<w_key>(d, FIRST_KEY + MOVE_FORWARD)->get_key());
         // Redrawn at once, showing no key.
         const dialogfx::drawn_text* shown = texts.last(w_key::key_name(0));
         ASSERT_NE(nullptr, shown);
         // Other fields could show the same text, so the drawing is tied to this field by lying
         // within the height of its row.
         const SDL_Rect& r = d.get_widgets()[FIRST_KEY + MOVE_FORWARD]->rect;
         EXPECT_GE(shown->y, r.y);
         EXPECT_LT(shown->y, r.y + r.h);
       },
       press_accept()});
  // One alert in all, from the F5. Taking a key away from another field raises none.
  ASSERT_EQ(1u, alerts_shown.size());
  EXPECT_EQ("Sorry, that key is already used for a special game function. (error 0)", alerts_shown[0]);
  EXPECT_EQ((std::vector<int>{forward_key, 0}), shown_after_refusal);
  std::vector<int16> expected = before;
  expected[TURN_LEFT] = forward_key;
  expected[MOVE_FORWARD] = 0;
  EXPECT_EQ(expected, key_codes());
  // The live bindings must have changed along with the preferences.
  EXPECT_EQ(forward_key, current_key_bindings()[TURN_LEFT].offset);
  read_back();
  EXPECT_EQ(expected, key_codes());
}

TEST_F(PreferenceDialogs, EveryReservedKeyHasItsAlert)
{
  const struct {
    SDLKey key;
    int entry;
  } cases[] = {{SDLK_COMMA, 10},     {SDLK_PERIOD, 10},   {SDLK_MINUS, 11},     {SDLK_EQUALS, 11},
               {SDLK_LEFTBRACKET, 12}, {SDLK_RIGHTBRACKET, 12}, {SDLK_BACKSPACE, 13}, {SDLK_QUESTION, 13},
               {SDLK_BACKSLASH, 13}, {SDLK_F1, 13},       {SDLK_F12, 13}};
  const char* const texts[] = {"Sorry, that key is already used to adjust the sound volume.",
                               "Sorry, that key is already used for zooming in the overhead map view.",
                               "Sorry, that key is already used for scrolling the inventory.",
                               "Sorry, that key is already used for a special game function."};
  clear_key_widgets();
  // The field stands outside a dialog and is given keys directly. It starts with 'e', which must
  // survive the refusals.
  w_prefs_key field("Action", 'e');
  for (const auto& c : cases) {
    // Emptied for each key, so the count of one below belongs to that key alone.
    alerts_shown.clear();
    field.set_key(c.key);
    EXPECT_EQ('e', field.get_key()) << c.key;
    ASSERT_EQ(1u, alerts_shown.size()) << c.key;
    // Entries run from 10 to 13 and the texts from 0 to 3: the comma's entry 10 takes the first
    // text, F1's entry 13 the last.
    EXPECT_EQ(std::string(texts[c.entry - 10]) + " (error 0)", alerts_shown[0]);
  }
  // Escape never reaches set_key while binding; given directly it is refused.
  alerts_shown.clear();
  field.set_key(SDLK_ESCAPE);
  EXPECT_EQ(1u, alerts_shown.size());
  // F13 lies just past the reserved F1 to F12, so it shows that the field still accepts a key
  // after all the refusals.
  field.set_key(SDLK_F13);
  EXPECT_EQ(SDLK_F13, field.get_key());
}

TEST_F(PreferenceDialogs, DefaultsFollowTheMouseControlToggle)
{
  int16 key_set_0[NUMBER_OF_KEYS];
  set_default_keys(key_set_0, 0);
  // Written out in full, while the other layout is taken from set_default_keys. The order is that
  // of the keycodes array.
  const std::vector<int16> mouse_layout = {119, 120, 276, 275, 97,  100, 113, 101, 273, 274, 256,
                                           99,  122, 65,  67,  303, 304, 306, 115, 9,   96};
  const struct {
    bool mouse_control;
    std::vector<int16> expected;
  } cases[] = {{false, std::vector<int16>(key_set_0, key_set_0 + NUMBER_OF_KEYS)}, {true, mouse_layout}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mouse_control);
    // Fills the array with 330 upwards, so a slot that the defaults button skipped would stand
    // out.
    for (int i = 0; i < NUMBER_OF_KEYS; ++i)
      input_prefs->keycodes[i] = int16(330 + i); // none of either layout
    dialogfx::dialog_driver script;
    run_keyboard_from_controls(script, c.mouse_control, {press(KEY_DEFAULTS), press_accept()});
    EXPECT_EQ(c.expected, key_codes());
  }
  // The last case ran with mouse control on, so these are entries 13 and 14 of the mouse layout.
  EXPECT_EQ(65, input_prefs->keycodes[TRIGGER]);
  EXPECT_EQ(67, input_prefs->keycodes[SECOND_TRIGGER]);
}

TEST_F(PreferenceDialogs, KeyboardAcceptedUntouchedRebuildsTheBindingsWithoutSaving)
{
  set_default_keys(input_prefs->keycodes, 0);
  input_prefs->keycodes[MOVE_FORWARD] = 'o';
  install_key_bindings(input_prefs->keycodes);
  int16 other[NUMBER_OF_KEYS];
  set_default_keys(other, 1);
  // The live bindings now disagree with the preferences, where forward is 'o'. Only the accepted
  // dialog can bring 'o' back, even though nothing was edited and nothing is saved.
  install_key_bindings(other);
  run_keyboard_from_controls(driver, false, {press_accept()});
  EXPECT_EQ('o', current_key_bindings()[MOVE_FORWARD].offset);
  EXPECT_FALSE(saved());
}

// ---- Environment ----

enum { ENV_MAP = 2, ENV_THEME = 6 };

// Builds a small data directory for the choosers: one map at the top, one in "Maps" and one theme
// in "Themes/Plain", with the top map as the current one.
class EnvironmentDialog : public PreferenceDialogs {
protected:
  void SetUp() override
  {
    PreferenceDialogs::SetUp();
    // The directories must exist before the files are written into them. If the command fails, the
    // assertion ends SetUp and the test body is not run.
    ASSERT_EQ(0, run_command("mkdir -p '" + scratch.file("Maps") + "' '" + scratch.file("Themes/Plain") + "'"));
    write_map(scratch.file("Map"), 0x11111111);
    write_map(scratch.file("Maps/Second"), 0x22222222);
    write_bytes(scratch.file("Themes/Plain/theme.zml"), text("<solenari><theme></theme></solenari>\n"));
    std::strcpy(environment_prefs->map_file, scratch.file("Map").c_str());
    environment_prefs->map_checksum = 0x11111111;
    // This directory is not created, so the current theme is missing from the theme chooser's
    // list.
    std::strcpy(environment_prefs->theme_dir, scratch.file("Themes/Default").c_str());
  }
  void TearDown() override
  {
    // Releases a map that a test applied, before the base fixture is torn down.
    unset_map_file();
    PreferenceDialogs::TearDown();
  }
  static bytes text(const std::string& t) { return bytes(t.begin(), t.end()); }
  static int run_command(const std::string& command) { return std::system(command.c_str()); }
  void write_map(const std::string& path, uint32_t checksum)
  {
    wadfx::layout map = wadfx::one_wad(4, {{wadfx::code("PNTS"), wadfx::pattern(16, checksum)}});
    // Set by hand, so a test can expect the same number in map_checksum after choosing the file.
    map.checksum = checksum;
    wadfx::write_file(path, wadfx::build(map).bytes);
  }
};

// The chooser's list in a dialog, or null.
w_env_list* chooser_list(dialog& d)
{
  // The list is recognised by its type because its position in the chooser is not fixed here.
  // Callers treat null as a sign that another dialog is open.
  for (widget* w : d.get_widgets())
    if (w_env_list* list = dynamic_cast<w_env_list*>(w))
      return list;
  return nullptr;
}

// Returns the number of widgets when the widget is absent, an index that no widget has.
size_t index_of(const dialog& d, const widget* w)
{
  const std::vector<widget*>& all = d.get_widgets();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == w)
      return i;
  return all.size();
}

// The chooser's rows as shown: headings end in "/", file rows are indented.
std::vector<std::string> shown_rows(const w_env_list& list)
{
  // A heading "Maps" is written as "Maps/" and a file row "Second" as "  Second", so one
  // comparison covers name, indent and whether the row can be chosen.
  std::vector<std::string> texts;
  for (const env_item& r : list.get_items())
    texts.push_back(std::string(r.indent ? "  " : "") + r.name + (r.selectable ? "" : "/"));
  return texts;
}

// In the chooser: highlights the first row of that name and presses the list.
dialogfx::step choose_row(const std::string& name)
{
  // The name is copied into the step, which runs after choose_row has returned.
  return [name](dialog& d) {
    w_env_list* list = chooser_list(d);
    ASSERT_NE(nullptr, list);
    const std::vector<env_item>& rows = list->get_items();
    for (size_t i = 0; i < rows.size(); ++i) {
      if (name == rows[i].name) {
        // The row is highlighted directly and the Return then chooses it. The loop ends at the
        // first match, so a later row of the same name is never taken.
        list->set_selection(i);
        press(index_of(d, list))(d);
        return;
      }
    }
    ADD_FAILURE() << "no row " << name;
  };
}

enum { MAIN_ENVIRONMENT = 6, MAIN_RETURN = 8 };

// Goes from the main dialog through the environment dialog to the map chooser and back out, step
// by step. Unlike a new theme, a new map must leave the main dialog open.
TEST_F(EnvironmentDialog, ChangingTheMapAppliesItAndReturnsToThePreferences)
{
  std::vector<std::string> rows;
  size_t highlighted = 99;
  bool back_in_main = false;
  driver.then(press(MAIN_ENVIRONMENT))
      .then(press(ENV_MAP))
      .then([&](dialog& d) {
        w_env_list* list = chooser_list(d);
        ASSERT_NE(nullptr, list);
        // Recorded before choosing, since the choice closes the chooser and its list with it.
        rows = shown_rows(*list);
        highlighted = list->get_selection();
        choose_row("Second")(d);
      })
      .then([](dialog& d) {
        EXPECT_STREQ("Second", widget_at<w_env_select>(d, ENV_MAP)->get_item_label());
        press_accept()(d);
      })
      .then([&](dialog& d) {
        // The main dialog is recognised by its nine widgets, RETURN being the last at index 8.
        back_in_main = d.get_widgets().size() == MAIN_RETURN + 1;
        press(MAIN_RETURN)(d);
      });
  driver.install();
  preferences_dialog(nullptr);

  EXPECT_EQ(0u, driver.steps_left());
  // The top directory's heading is the last part of its path: for "/tmp/abc" it is "abc". That
  // puts the current map, "Map", in row 3, after two headings and "Second".
  EXPECT_TRUE(back_in_main);
  // The maps of "Maps" beneath one heading, the data directory's beneath another.
  const std::string scratch_leaf = scratch.path().substr(scratch.path().rfind('/') + 1);
  EXPECT_EQ((std::vector<std::string>{"Maps/", "  Second", scratch_leaf + "/", "  Map"}), rows)
      << "directories come first in a listing";
  EXPECT_EQ(3u, highlighted) << "the current map's row";
  EXPECT_EQ(scratch.file("Maps/Second"), environment_prefs->map_file);
  EXPECT_EQ(0x22222222u, environment_prefs->map_checksum);
  ASSERT_TRUE(map_file_is_set());
  EXPECT_EQ(scratch.file("Maps/Second"), current_map_file().get_path_string()) << "applied at once";
  read_back();
  EXPECT_EQ(scratch.file("Maps/Second"), environment_prefs->map_file);
}

// Accepting a different theme must end the main dialog as well, so the script's last step, which
// only notes that it ran, must never run.
TEST_F(EnvironmentDialog, ChoosingAnotherThemeClosesThePreferencesToo)
{
  std::vector<std::string> rows;
  size_t highlighted = 99;
  bool main_pumped_again = false;
  driver.then(press(MAIN_ENVIRONMENT))
      .then(press(ENV_THEME))
      .then([&](dialog& d) {
        w_env_list* list = chooser_list(d);
        ASSERT_NE(nullptr, list);
        // Row 0 is a heading, so the press that follows must leave the chooser open; the next step
        // picks "Plain" from the same list.
        rows = shown_rows(*list);
        highlighted = list->get_selection();
        // A heading row is highlighted but cannot be chosen.
        press(index_of(d, list))(d);
      })
      .then(choose_row("Plain"))
      .then(press_accept())
      .then([&](dialog&) { main_pumped_again = true; });
  driver.install();
  preferences_dialog(nullptr);

  EXPECT_EQ((std::vector<std::string>{"Themes/", "  Plain"}), rows);
  EXPECT_EQ(0u, highlighted) << "the current theme is not listed: row 0";
  EXPECT_FALSE(main_pumped_again);
  EXPECT_EQ(scratch.file("Themes/Plain"), environment_prefs->theme_dir);
  read_back();
  EXPECT_EQ(scratch.file("Themes/Plain"), environment_prefs->theme_dir);
}

TEST_F(EnvironmentDialog, AMapPathOf300CharactersIsStoredAsItsFirst255)
{
  // One slash and 299 letters make 300 characters. The stored path keeps the slash and 254
  // letters, while the label, which lacks the slash, keeps 255 letters.
  const std::string long_path = "/" + std::string(299, 'p');
  driver
      .then([&](dialog& d) {
        w_env_select* map = widget_at<w_env_select>(d, ENV_MAP);
        map->set_path(long_path.c_str());
        EXPECT_EQ(std::string(255, 'p'), map->get_item_label()) << "the leaf is cut to its field";
      })
      .then(press_accept());
  driver.install();
  environment_dialog(nullptr);
  EXPECT_EQ(long_path.substr(0, 255), std::string(environment_prefs->map_file));
}

TEST_F(EnvironmentDialog, AChooserWithoutCandidatesKeepsTheFile)
{
  // Narrows the search to "Maps", which holds one map and nothing that the sounds chooser could
  // list.
  data_search_path = {FileSpecifier(scratch.file("Maps"))};
  // Starts with an entry so that an empty result proves the step ran.
  std::vector<std::string> rows = {"unset"};
  driver.then(press(5)) // Sounds: there are none
      .then([&](dialog& d) {
        rows = shown_rows(*chooser_list(d));
        push_key(SDLK_RETURN); // the list has the focus: nothing to choose
      })
      .then(press_cancel())
      .then(press_accept());
  // Return on the empty list leaves the chooser open, so the cancel closes the chooser and the
  // accept then closes the environment dialog.
  driver.install();
  environment_dialog(nullptr);
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(0u, driver.steps_left());
  // Nothing was chosen, so accepting has nothing to store.
  EXPECT_FALSE(saved());
}

} // namespace
