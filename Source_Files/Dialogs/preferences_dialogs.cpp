/*
 * Builds, runs and stores the preference dialogs. The main dialog offers the others as buttons;
 * each of those opens its widgets at the stored values and keeps raw pointers to the ones it must
 * read back. The dialog object owns the widgets, so these pointers hold until the function
 * returns. After ACCEPT the shown values are compared with the global preference records, changed
 * fields are written, and preferences_save follows if something changed; CANCEL leaves the records
 * alone. A nested dialog saves on its own, so cancelling the one beneath it does not undo what it
 * stored.
 */
#include "preferences_dialogs.h"

#include <cmath>
#include <cstring>
#include <string>

#include "cscluts.h"
#include "images.h"
#include "input_task.h"
#include "interface.h"
#include "preference_widgets.h"
#include "preferences.h"
#include "screen.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"
#include "sound_manager.h"
#include "wad.h"

namespace {

// ---- The blocks every preference dialog is built from ----

void add_title(dialog& d, const char* text)
{
  // append_widget hands the widget over to the dialog, whose destructor deletes it, so the
  // builders in these functions free none of their widgets.
  d.append_widget(new w_static_text(text, 0, 1));
}

void add_message(dialog& d, const char* text)
{
  d.append_widget(new w_static_text(text, 4, 8));
}

void add_spacer(dialog& d)
{
  d.append_widget(new w_spacer(get_dialog_space(4)));
}

// A button whose action is given the dialog that holds it.
void add_button(dialog& d, const char* text, void (*action)(void*))
{
  // The button keeps the dialog's address, so the dialog must stay in place for as long as its
  // buttons live.
  d.append_widget(new w_button(text, action, &d));
}

// The closing spacer and the ACCEPT and CANCEL row; returns ACCEPT.
w_button* add_accept_cancel(dialog& d)
{
  add_spacer(d);
  w_button* accept = new w_left_button("ACCEPT", close_dialog_accept, &d);
  d.append_widget(accept);
  d.append_widget(new w_right_button("CANCEL", close_dialog_reject, &d));
  // ACCEPT is returned so that a dialog can give it an identifier; player_dialog makes it 1, the
  // number the text entry callbacks look up.
  return accept;
}

// Every preference dialog runs on a blank screen; 0 means ACCEPT.
bool run_accepted(dialog& d)
{
  blank_screen();
  // CANCEL, Escape, START and a quit request all end the run with -1, so one comparison tells them
  // from ACCEPT's 0.
  return d.run_modal(true) == 0;
}

// Writes the field if the converted value differs and then raises changed. The flag is not lowered
// here, so one flag can gather the changes of a whole dialog. The value is converted to T before
// the comparison, so the field is checked against what it would really hold after the store, not
// against the wider type a widget returns.
template <typename T, typename V>
void store_if_different(T& field, V value, bool& changed)
{
  if (field != T(value)) {
    field = T(value);
    changed = true;
  }
}

// The position a slider of that many positions shows a value at.
int opening_position(int value, int positions)
{
  // With 8 positions a value of 12 opens at 7, -3 opens at 0, and 5 stays 5.
  return value < 0 ? 0 : (value >= positions ? positions - 1 : value);
}

// For the rendering system, screen size, brightness and channels, a label's place in its table is
// the number that is stored, so reordering such a table would change the meaning of saved
// preferences. The null pointer marks the end of a table.
const char* const rendering_labels[] = {"Software", "OpenGL", nullptr};
const char* const screen_size_labels[] = {"320x160",          "480x240",  "640x320",          "640x480 (no HUD)",
                                          "800x400",          "800x600 (no HUD)", "1024x512", "1024x768 (no HUD)",
                                          "1280x640",         "1280x1024 (no HUD)", "1600x800", "1600x1200 (no HUD)",
                                          nullptr};
const char* const brightness_labels[] = {"Darkest", "Darker",       "Dark",         "Normal", "Light",
                                         "Really Light", "Even Lighter", "Lightest", nullptr};
const char* const depth_labels[] = {"8 Bit", "16 Bit", nullptr};
const char* const resolution_labels[] = {"Low", "High", nullptr};
const char* const channel_labels[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", nullptr};

const int16 DIFFICULTY_STRINGS = 145;
// The identifier by which rendering_options_dialog_demux finds this selector in the open graphics
// dialog.
const int16 RENDERING_SYSTEM_WIDGET = 1000;
const int16 NAME_WIDGET = 2;
const int VOLUME_POSITIONS = 8;

// Runs parallel to input_prefs->keycodes and key_widgets: index i is the same key position in all
// three.
const char* const key_names[NUMBER_OF_KEYS] = {
    "Move Forward", "Move Backward", "Turn Left",       "Turn Right",  "Sidestep Left", "Sidestep Right",
    "Glance Left",  "Glance Right",  "Look Up",         "Look Down",   "Look Ahead",    "Previous Weapon",
    "Next Weapon",  "Trigger",       "2nd Trigger",     "Sidestep",    "Run/Swim",      "Look",
    "Action",       "Auto Map",      "Microphone"};

// Takes a void pointer because dialogs receive their opener as one; null, from a call without an
// opener, is passed over.
void redraw_dialog(void* d)
{
  if (d)
    static_cast<dialog*>(d)->redraw_all();
}

} // namespace

// ---- The mouse sensitivity mapping, in 32-bit floating point ----

int sensitivity_to_slider_position(_fixed sensitivity)
{
  // The field is 16.16 fixed point, so 65536 is 1.0. The logarithm needs a positive number, hence
  // the substitute for 0 and below. A sensitivity of 1.0 has logarithm 0 and lands at 3 * 166.67,
  // position 500. The result is not clamped; controls_dialog passes it through opening_position.
  float s = sensitivity > 0 ? float(sensitivity) / 65536.0f : 1.0f;
  return int((std::log(s) + 3.0f) * 166.66667f);
}

_fixed slider_position_to_sensitivity(int position)
{
  // The inverse mapping, e to the power of (position * 6 / 1000 - 3), brought back to 16.16 form.
  // Position 0 gives 3262, about 0.05, and position 999 gives about 19.97.
  return _fixed(std::exp(0.006f * float(position) - 3.0f) * 65536.0f);
}

// ---- The main dialog ----

void preferences_dialog(void*)
{
  preferences_save();
  SDL_Surface* screen = SDL_GetVideoSurface();
  // On an 8-bit screen pixels index a palette, so a colour cube is put there before the dialogs
  // draw. The table belongs to this function and is deleted once pushed; if none could be made,
  // the palette stays as it is.
  if (screen && screen->format->BitsPerPixel == 8) {
    if (color_table* cube = make_color_cube()) {
      push_colors_to_display(cube);
      delete cube;
    }
  }
  dialog d;
  add_title(d, "PREFERENCES");
  add_spacer(d);
  add_button(d, "PLAYER", player_dialog);
  add_button(d, "GRAPHICS", graphics_dialog);
  add_button(d, "SOUND", sound_dialog);
  add_button(d, "CONTROLS", controls_dialog);
  add_button(d, "ENVIRONMENT", environment_dialog);
  add_spacer(d);
  // RETURN closes with -1, as Escape does. The result is ignored, because the dialogs opened from
  // here have stored their own values.
  add_button(d, "RETURN", close_dialog_reject);
  blank_screen();
  d.run_modal(true);
  // Also reached when environment_dialog closes this dialog after a change of theme.
  show_main_menu();
}

// ---- Player ----

void player_dialog(void*)
{
  dialog d;
  add_title(d, "PLAYER SETTINGS");
  add_spacer(d);
  w_select* difficulty = new w_select("Difficulty", uint32(player_prefs->difficulty_level), nullptr);
  difficulty->set_labels_stringset(DIFFICULTY_STRINGS);
  d.append_widget(difficulty);
  add_spacer(d);
  add_message(d, "Appearance");
  w_text_entry* name = new w_text_entry("Name", PREFERENCES_NAME_LENGTH, nullptr);
  name->identifier = NAME_WIDGET;
  // Return in the name field presses ACCEPT, and ACCEPT is enabled or disabled by whether the
  // field has text. Both callbacks find the button by identifier 1.
  name->set_enter_pressed_callback(press_default_button);
  name->set_value_changed_callback(enable_default_button_if_text);
  d.append_widget(name);
  w_player_color* colour = new w_player_color("Color", player_prefs->color);
  d.append_widget(colour);
  w_player_color* team = new w_player_color("Team Color", player_prefs->team);
  d.append_widget(team);
  add_accept_cancel(d)->identifier = 1;

  char stored_name[PREFERENCES_NAME_LENGTH + 1];
  // The stored name is a length byte followed by the characters: "Bob" is 3, B, o, b. A length
  // beyond PREFERENCES_NAME_LENGTH is cut, so that the copy stays inside stored_name, which has
  // one more place for the closing zero.
  size_t stored_length = player_prefs->name[0];
  if (stored_length > size_t(PREFERENCES_NAME_LENGTH))
    stored_length = PREFERENCES_NAME_LENGTH;
  std::memcpy(stored_name, player_prefs->name + 1, stored_length);
  stored_name[stored_length] = 0;
  // The text goes in after ACCEPT has its identifier, so that the value-changed callback's lookup
  // of widget 1 can succeed.
  name->set_text(stored_name);

  if (!run_accepted(d))
    return;
  bool changed = false;
  const char* text = name->get_text();
  // The comparison is with the cut copy, not the raw field. The new name goes back in the same
  // form, length byte first, and the bytes after the new length keep their old contents.
  if (std::strncmp(text, stored_name, PREFERENCES_NAME_LENGTH) != 0) {
    size_t length = strnlen(text, PREFERENCES_NAME_LENGTH);
    player_prefs->name[0] = uint8(length);
    std::memcpy(player_prefs->name + 1, text, length);
    changed = true;
  }
  store_if_different(player_prefs->difficulty_level, difficulty->get_selection(), changed);
  store_if_different(player_prefs->color, colour->get_selection(), changed);
  store_if_different(player_prefs->team, team->get_selection(), changed);
  if (changed)
    preferences_save();
}

// ---- Graphics ----

void graphics_dialog(void* parent)
{
  screen_mode_data& mode = graphics_prefs->screen_mode;
  dialog d;
  add_title(d, "GRAPHICS SETUP");
  add_spacer(d);
  // Opened at 0 and disabled, so "Software" shows whatever acceleration is stored, and ACCEPT then
  // stores 0.
  w_select* renderer = new w_select("Rendering System", 0, rendering_labels);
  renderer->identifier = RENDERING_SYSTEM_WIDGET;
  renderer->set_enabled(false);
  d.append_widget(renderer);
  w_select* size = new w_select("Screen Size", uint32(mode.size), screen_size_labels);
  d.append_widget(size);
  w_toggle* fullscreen = new w_toggle("Fullscreen", mode.fullscreen);
  d.append_widget(fullscreen);
  w_select* gamma = new w_select("Brightness", uint32(mode.gamma_level), brightness_labels);
  d.append_widget(gamma);
  add_spacer(d);
  add_button(d, "RENDERING OPTIONS", rendering_options_dialog_demux);
  add_spacer(d);
  add_message(d, "This copy of Corvane was built without OpenGL support.");
  add_accept_cancel(d);
  if (!run_accepted(d))
    return;

  bool changed = false;
  // The display switches on ACCEPT, before the remaining fields are stored. The end of this
  // dialog's run has already redrawn the opener, so it is drawn once more after the switch.
  bool want_fullscreen = fullscreen->get_selection() != 0;
  if (want_fullscreen != mode.fullscreen) {
    mode.fullscreen = want_fullscreen;
    changed = true;
    apply_fullscreen_setting(want_fullscreen);
    redraw_dialog(parent);
  }
  store_if_different(mode.acceleration, renderer->get_selection(), changed);
  store_if_different(mode.size, size->get_selection(), changed);
  store_if_different(mode.gamma_level, gamma->get_selection(), changed);
  if (changed) {
    preferences_save();
    redraw_dialog(parent);
  }
}

void rendering_options_dialog_demux(void* graphics)
{
  dialog* g = static_cast<dialog*>(graphics);
  // Reads the choice on show in the graphics dialog, which is still open, and not the stored one.
  // A null argument, an identifier that is not found or a widget of another type all leave
  // renderer null, and the software options then open.
  w_select* renderer = g ? dynamic_cast<w_select*>(g->widget_by_id(RENDERING_SYSTEM_WIDGET)) : nullptr;
  if (renderer && renderer->get_selection() != 0)
    return; // no OpenGL options here
  screen_mode_data& mode = graphics_prefs->screen_mode;
  dialog d;
  add_title(d, "SOFTWARE RENDERING OPTIONS");
  add_spacer(d);
  w_toggle* depth = new w_toggle("Color Depth", mode.bit_depth == 16, depth_labels);
  d.append_widget(depth);
  w_toggle* resolution = new w_toggle("Resolution", mode.high_resolution, resolution_labels);
  d.append_widget(resolution);
  add_accept_cancel(d);
  if (!run_accepted(d))
    return;
  // These fields are stored and saved at this dialog's own ACCEPT; a CANCEL in the graphics dialog
  // afterwards does not take them back.
  bool changed = false;
  // The toggle shows 32 bits as "8 Bit": an untouched toggle keeps the depth.
  if (depth->get_selection() != size_t(mode.bit_depth == 16))
    store_if_different(mode.bit_depth, depth->get_selection() ? 16 : 8, changed);
  store_if_different(mode.high_resolution, resolution->get_selection() != 0, changed);
  if (changed)
    preferences_save();
}

// ---- Sound ----

void sound_dialog(void*)
{
  sound_preferences_data& sound = *sound_prefs;
  dialog d;
  add_title(d, "SOUND SETUP");
  add_spacer(d);
  w_toggle* quality = new w_toggle("Quality", (sound.flags & _16bit_sound_flag) != 0, depth_labels);
  d.append_widget(quality);
  w_stereo_toggle* stereo = new w_stereo_toggle("Stereo", (sound.flags & _stereo_flag) != 0);
  d.append_widget(stereo);
  w_dynamic_toggle* panning = new w_dynamic_toggle("Active Panning", (sound.flags & _dynamic_tracking_flag) != 0);
  d.append_widget(panning);
  // Set before the run because the linked toggles reach each other through these pointers. They
  // are cleared straight after it, on CANCEL as well, since the widgets are deleted with d and the
  // pointers would dangle.
  stereo_toggle_widget = stereo;
  dynamic_toggle_widget = panning;
  w_toggle* ambient = new w_toggle("Ambient Sounds", (sound.flags & _ambient_sound_flag) != 0);
  d.append_widget(ambient);
  w_toggle* more = new w_toggle("More Sounds", (sound.flags & _more_sounds_flag) != 0);
  d.append_widget(more);
  w_toggle* button_sounds =
      new w_toggle("Interface Button Sounds", (input_prefs->modifiers & _inputmod_use_button_sounds) != 0);
  d.append_widget(button_sounds);
  w_select* channels = new w_select("Channels", uint32(sound.channel_count), channel_labels);
  d.append_widget(channels);
  // A stored volume beyond the slider's positions stays unless the slider moves.
  const int volume_opened_at = opening_position(sound.volume, VOLUME_POSITIONS);
  // A stored 12 opens at 7; if 7 is selected at ACCEPT, the 12 stays in the record.
  w_volume_slider* volume = new w_volume_slider("Volume", VOLUME_POSITIONS, volume_opened_at);
  d.append_widget(volume);
  add_accept_cancel(d);
  bool accepted = run_accepted(d);
  stereo_toggle_widget = nullptr;
  dynamic_toggle_widget = nullptr;
  if (!accepted)
    return;

  uint16 flags = 0;
  if (quality->get_selection())
    flags |= _16bit_sound_flag;
  if (stereo->get_selection())
    flags |= _stereo_flag;
  if (panning->get_selection())
    flags |= _dynamic_tracking_flag;
  if (ambient->get_selection())
    flags |= _ambient_sound_flag;
  if (more->get_selection())
    flags |= _more_sounds_flag;
  // The word is rebuilt from what the dialog shows, but only when one of
  // those values changed: the other bits survive an untouched dialog.
  const uint16 shown_flags =
      _16bit_sound_flag | _stereo_flag | _dynamic_tracking_flag | _ambient_sound_flag | _more_sounds_flag;
  bool changed = false;
  // The mask limits the comparison to the five shown bits, so a stored bit outside them does not
  // count as a change by itself.
  if (flags != (sound.flags & shown_flags)) {
    sound.flags = flags;
    changed = true;
  }
  // This switch lives in the input preferences, in a word shared with the controls dialog, so its
  // one bit is replaced and the others are carried over. controls_dialog does the reverse and
  // carries over just this bit.
  uint16 modifiers = uint16(input_prefs->modifiers & ~_inputmod_use_button_sounds);
  if (button_sounds->get_selection())
    modifiers |= _inputmod_use_button_sounds;
  store_if_different(input_prefs->modifiers, modifiers, changed);
  store_if_different(sound.channel_count, channels->get_selection(), changed);
  if (volume->get_selection() != volume_opened_at)
    store_if_different(sound.volume, volume->get_selection(), changed);
  if (changed) {
    // The sound manager is given the new parameters before they are saved. This also happens when
    // the button sounds were the one thing changed.
    set_sound_manager_parameters(sound_prefs);
    preferences_save();
  }
}

// ---- Controls ----

void controls_dialog(void*)
{
  input_preferences_data& input = *input_prefs;
  dialog d;
  add_title(d, "CONTROLS");
  add_spacer(d);
  w_toggle* mouse = new w_toggle("Mouse Control", input.input_device != _keyboard_or_game_pad);
  d.append_widget(mouse);
  // DEFAULTS in the keyboard dialog, which opens on top of this one, reads the toggle through this
  // pointer to pick its layout, so it follows a choice that has not been accepted yet.
  mouse_control_widget = mouse;
  w_toggle* invert = new w_toggle("Invert Mouse", (input.modifiers & _inputmod_invert_mouse) != 0);
  d.append_widget(invert);
  // An untouched slider leaves its field exactly as it was, also a value no
  // position gives.
  const int vertical_opened_at =
      opening_position(sensitivity_to_slider_position(input.sens_vertical), SENSITIVITY_SLIDER_POSITIONS);
  const int horizontal_opened_at =
      opening_position(sensitivity_to_slider_position(input.sens_horizontal), SENSITIVITY_SLIDER_POSITIONS);
  // The opening position is clamped: a sensitivity of 0.01 works out at -267 and opens at 0.
  // ACCEPT compares with that clamped position.
  w_slider* vertical = new w_slider("Mouse Vertical Sensitivity", SENSITIVITY_SLIDER_POSITIONS, vertical_opened_at);
  d.append_widget(vertical);
  w_slider* horizontal =
      new w_slider("Mouse Horizontal Sensitivity", SENSITIVITY_SLIDER_POSITIONS, horizontal_opened_at);
  d.append_widget(horizontal);
  add_spacer(d);
  w_toggle* run = new w_toggle("Always Run", (input.modifiers & _inputmod_interchange_run_walk) != 0);
  d.append_widget(run);
  w_toggle* swim = new w_toggle("Always Swim", (input.modifiers & _inputmod_interchange_swim_sink) != 0);
  d.append_widget(swim);
  // The stored bits of this toggle and the next mean "don't", so each toggle shows the absence of
  // its bit, and ACCEPT sets the bit when the toggle is off.
  w_toggle* switch_weapons =
      new w_toggle("Auto-Switch Weapons", (input.modifiers & _inputmod_dont_switch_to_new_weapon) == 0);
  d.append_widget(switch_weapons);
  w_toggle* recenter = new w_toggle("Auto-Recenter View", (input.modifiers & _inputmod_dont_auto_recenter) == 0);
  d.append_widget(recenter);
  add_spacer(d);
  add_spacer(d);
  add_button(d, "CONFIGURE KEYBOARD", keyboard_dialog);
  add_spacer(d);
  add_message(d, "Warning: Auto-Switch Weapons and Auto-Recenter View");
  add_message(d, "are always ON in network play.  Turning either one OFF");
  add_message(d, "will also disable film recording for single-player games.");
  add_message(d, "Future versions of Corvane may lift these restrictions.");
  add_accept_cancel(d);
  bool accepted = run_accepted(d);
  // Cleared before the return on CANCEL, so that neither outcome leaves a pointer to a toggle that
  // is deleted with d.
  mouse_control_widget = nullptr;
  if (!accepted)
    return;

  bool changed = false;
  store_if_different(input.input_device, mouse->get_selection() ? _mouse_yaw_pitch : _keyboard_or_game_pad, changed);
  // Comparing positions and not values protects the stored number. A sensitivity of 2.0 is 131072
  // and opens at 615, but converting 615 back would store about 130660, although the slider had
  // not been moved.
  if (vertical->get_selection() != vertical_opened_at)
    store_if_different(input.sens_vertical, slider_position_to_sensitivity(vertical->get_selection()), changed);
  if (horizontal->get_selection() != horizontal_opened_at)
    store_if_different(input.sens_horizontal, slider_position_to_sensitivity(horizontal->get_selection()), changed);
  // The button sounds bit belongs to the sound dialog and is kept; the rest of the word is rebuilt
  // from the toggles here.
  uint16 modifiers = uint16(input.modifiers & _inputmod_use_button_sounds);
  if (run->get_selection())
    modifiers |= _inputmod_interchange_run_walk;
  if (swim->get_selection())
    modifiers |= _inputmod_interchange_swim_sink;
  if (!switch_weapons->get_selection())
    modifiers |= _inputmod_dont_switch_to_new_weapon;
  if (invert->get_selection())
    modifiers |= _inputmod_invert_mouse;
  if (!recenter->get_selection())
    modifiers |= _inputmod_dont_auto_recenter;
  store_if_different(input.modifiers, modifiers, changed);
  if (changed)
    preferences_save();
}

// ---- Keyboard ----

void keyboard_dialog(void*)
{
  clear_key_widgets();
  dialog d;
  add_title(d, "CONFIGURE KEYBOARD");
  add_spacer(d);
  for (int i = 0; i < NUMBER_OF_KEYS; ++i) {
    // Each field is entered in the table as well as in the dialog. Through the table a field can
    // take its key away from the others, and DEFAULTS can reach them all.
    key_widgets[i] = new w_prefs_key(key_names[i], input_prefs->keycodes[i]);
    d.append_widget(key_widgets[i]);
  }
  add_spacer(d);
  add_button(d, "DEFAULTS", set_key_widgets_to_defaults);
  add_accept_cancel(d);
  bool accepted = run_accepted(d);
  int16 codes[NUMBER_OF_KEYS];
  // The keys are copied out first because clear_key_widgets empties the table they are read
  // through. On CANCEL the copies go unused.
  for (int i = 0; i < NUMBER_OF_KEYS; ++i)
    codes[i] = int16(key_widgets[i]->get_key());
  clear_key_widgets();
  if (!accepted)
    return;
  bool changed = false;
  for (int i = 0; i < NUMBER_OF_KEYS; ++i)
    store_if_different(input_prefs->keycodes[i], codes[i], changed);
  // Runs on each ACCEPT, changed or not, and must follow the loop so that it is given the new
  // codes.
  install_key_bindings(input_prefs->keycodes);
  if (changed)
    preferences_save();
}

// ---- Environment ----

namespace {

// Stores the selector's path in the field (cut to fit) when it names another
// file; whether it did.
bool store_path_if_different(char* field, w_env_select* selector)
{
  // The copy is ended with a zero, so that a stored path filling the whole field still makes a
  // proper string for the comparison.
  char stored[PREFERENCES_PATH_LENGTH];
  std::memcpy(stored, field, PREFERENCES_PATH_LENGTH);
  stored[PREFERENCES_PATH_LENGTH - 1] = 0;
  if (FileSpecifier(stored) == selector->get_file())
    return false;
  const std::string& path = selector->get_file().get_path_string();
  size_t length = path.size() < size_t(PREFERENCES_PATH_LENGTH - 1) ? path.size() : size_t(PREFERENCES_PATH_LENGTH - 1);
  // Clearing the whole field first means that a shorter path leaves no tail of the old one, and
  // that at least one zero follows the longest path that fits.
  std::memset(field, 0, PREFERENCES_PATH_LENGTH);
  std::memcpy(field, path.data(), length);
  return true;
}

} // namespace

void environment_dialog(void* parent)
{
  environment_preferences_data& env = *environment_prefs;
  dialog d;
  add_title(d, "ENVIRONMENT SETTINGS");
  add_spacer(d);
  w_env_select* map = new w_env_select("Map", env.map_file, "AVAILABLE MAPS", _file_type_map, &d);
  d.append_widget(map);
  w_env_select* physics =
      new w_env_select("Physics", env.physics_file, "AVAILABLE PHYSICS MODELS", _file_type_physics, &d);
  d.append_widget(physics);
  w_env_select* shapes = new w_env_select("Shapes", env.shapes_file, "AVAILABLE SHAPES", _file_type_shapes, &d);
  d.append_widget(shapes);
  w_env_select* sounds = new w_env_select("Sounds", env.sounds_file, "AVAILABLE SOUNDS", _file_type_sounds, &d);
  d.append_widget(sounds);
  w_env_select* theme = new w_env_select("Theme", env.theme_dir, "AVAILABLE THEMES", THEME_FILE_TYPE, &d);
  d.append_widget(theme);
  add_accept_cancel(d);
  if (!run_accepted(d))
    return;

  bool changed = false;
  // The checksum is read from the selector's own file, which has the full path even where the copy
  // in the field was cut. Map and physics are recorded by checksum, shapes and sounds by
  // modification date.
  if (store_path_if_different(env.map_file, map)) {
    env.map_checksum = wad_file_checksum(map->get_file());
    changed = true;
  }
  if (store_path_if_different(env.physics_file, physics)) {
    env.physics_checksum = wad_file_checksum(physics->get_file());
    changed = true;
  }
  if (store_path_if_different(env.shapes_file, shapes)) {
    env.shapes_mod_date = uint32(shapes->get_file().get_modification_date());
    changed = true;
  }
  if (store_path_if_different(env.sounds_file, sounds)) {
    env.sounds_mod_date = uint32(sounds->get_file().get_modification_date());
    changed = true;
  }
  // Called in a statement of its own: as the right side of the || below it would be skipped once
  // changed was true, and the new theme path would not be stored.
  bool theme_changed = store_path_if_different(env.theme_dir, theme);
  changed = changed || theme_changed;
  if (changed)
    environment_apply();
  if (theme_changed) {
    // Loaded from the stored field, so the theme put in use is the one the preferences name.
    FileSpecifier theme_dir(env.theme_dir);
    load_theme(theme_dir);
  }
  if (changed)
    preferences_save();
  // An opener that is still running was laid out with the previous theme, so it is closed and not
  // left on show. For the main dialog this ends its run, and preferences_dialog goes on to the
  // main menu.
  if (theme_changed && parent)
    static_cast<dialog*>(parent)->close_with(0);
}
