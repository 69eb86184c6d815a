// Selectors, toggles, the player colour and the slider: layout, stepping by
// press, pad and keys, label replacement, the enabling toggle, the thumb.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "TextStrings.h"
#include "dialog_driver.h"
#include "gp2x_buttons.h"
#include "screen_drawing.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"
#include "select_drawing.h"
#include "wad_fixtures.h"
#include "widget_presses.h"

namespace {

SDL_Event key_down(SDLKey key)
{
  // Value-initialising clears the whole event, so the modifier state and the fields not set here
  // are zero rather than stack garbage.
  SDL_Event e = SDL_Event();
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  return e;
}

uint32 pixel_at(SDL_Surface* s, int x, int y)
{
  // The pitch counts bytes and may include padding, so it is halved to step rows in 16-bit pixels.
  // This holds for a surface of two bytes per pixel, such as dialog_surface in these tests, and
  // the coordinates are not checked.
  return static_cast<const uint16*>(s->pixels)[y * s->pitch / 2 + x];
}

// A BMP of one colour, 24 bits per pixel.
void write_bmp(const std::string& path, int w, int h)
{
  SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  // The slider drawing test maps the same 200, 40, 40 to recognise picture pixels, so the two
  // places must change together.
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 200, 40, 40));
  SDL_SaveBMP(s, path.c_str());
  SDL_FreeSurface(s);
}

// The slider's pictures a theme gives.
enum : unsigned { LEFT_END = 1, MIDDLE = 2, RIGHT_END = 4, THUMB = 8, TROUGH = LEFT_END | MIDDLE | RIGHT_END,
                  ALL_PICTURES = TROUGH | THUMB };

// A theme of slider spaces 15 and 16 (the thumb's travel), end pictures of
// end_width and a thumb of thumb_width pixels, of the pictures asked for.
void write_slider_theme(const wadfx::scratch_dir& dir, int left, int right, int end_width, int thumb_width,
                        unsigned pictures = ALL_PICTURES)
{
  // Both ends of the trough share this one file. The files are written whatever the mask says; the
  // mask decides which of them the theme refers to.
  write_bmp(dir.file("end.bmp"), end_width, 12);
  write_bmp(dir.file("middle.bmp"), 4, 12);
  write_bmp(dir.file("thumb.bmp"), thumb_width, 12);
  // left and right become the margins at either side of the thumb's travel, so with a slider 160
  // pixels wide, 4 and 6 leave a trough of 150.
  std::string zml = "<solenari><theme><slider top=\"2\" left=\"" + std::to_string(left) + "\" right=\"" +
                    std::to_string(right) + "\">";
  if (pictures & LEFT_END)
    zml += "<image index=\"0\" file=\"end.bmp\"/>";
  if (pictures & MIDDLE)
    zml += "<image index=\"1\" file=\"middle.bmp\"/>";
  if (pictures & RIGHT_END)
    zml += "<image index=\"2\" file=\"end.bmp\"/>";
  if (pictures & THUMB)
    zml += "<image index=\"3\" file=\"thumb.bmp\"/>";
  zml += "</slider></theme></solenari>\n";
  wadfx::write_file(dir.file("theme.zml"), wadfx::byte_vector(zml.begin(), zml.end()));
}

// The null pointer ends the list and is how its length is found. "Highest" has to stay the widest
// label, because the layout test measures it as the maximum.
const char* const three_labels[] = {"Low", "Middle", "Highest", nullptr};
const char* const one_label[] = {"Only", nullptr};
const char* const no_label[] = {nullptr};

class Selectors : public testing::Test {
protected:
  // The environment is held by pointer so that a derived fixture or a single test can build it
  // from another theme.
  void SetUp() override { env.reset(new dialogfx::dialog_environment()); }
  // Ending the environment here, before the fixture's members are destroyed, means the Slider
  // fixture's theme directory still exists while it shuts down.
  void TearDown() override { env.reset(); }
  ScriptedInputSource& buttons() { return env->input(); }

  std::unique_ptr<dialogfx::dialog_environment> env;
};

// Measures in the widget's own font and style, so expected positions follow the theme instead of
// fixed pixel counts.
int name_width(const widget& w, const char* text) { return text_pixel_width(text, w.font, w.style); }

TEST_F(Selectors, LayoutPutsTheNameValueGapOnTheCentreLine)
{
  const int gap = get_dialog_space(5);
  // Layout works relative to a centre line at x = 0. Alignment 0 puts the middle of the name-value
  // gap there, so the name ends at -(gap / 2); the other alignments centre the whole widget,
  // whatever the name's length.
  for (int alignment : {0, 1, 2, 3}) {
    SCOPED_TRACE(alignment);
    for (const char* name : {"X", "A much longer name"}) {
      w_select s(name, 1, three_labels);
      s.set_alignment(alignment);
      s.rect.y = 40;
      const int16 height = s.layout();
      const int label_width = s.max_label_width();
      EXPECT_EQ(label_width, name_width(s, "Highest"));
      EXPECT_EQ(s.rect.h, select_font_height(s.font));
      EXPECT_EQ(height, s.rect.h);
      // The width is made of the name, the gap, the widest label and 6 further pixels. It depends
      // on the widest label and not on the selected one, so stepping does not change it.
      EXPECT_EQ(s.rect.w, name_width(s, name) + gap + label_width + 6);
      if (alignment == 0)
        EXPECT_EQ(s.rect.x, -(gap / 2) - name_width(s, name));
      else
        EXPECT_EQ(s.rect.x, -(s.rect.w / 2));
    }
  }

  // With a label widget the selector takes no height and sits on its row.
  w_static_text label("Row", 0, 1);
  // The label's row ends at 10 + 30 = 40. The selector's bottom edge must land there, and the y of
  // 99 set beforehand must be overwritten.
  label.rect.y = 10;
  label.rect.h = 30;
  w_select shared("Shared", 0, three_labels);
  shared.set_label_widget(&label);
  shared.rect.y = 99;
  EXPECT_EQ(shared.layout(), 0);
  EXPECT_EQ(shared.rect.y + shared.rect.h, 40);
}

TEST_F(Selectors, InADialogTheGapLiesOnTheCentreLineAndCentredWidgetsAreCentred)
{
  dialog d;
  w_select* plain = new w_select("Name", 0, three_labels);
  w_select* long_name = new w_select("A far longer name", 0, one_label);
  w_select* centred = new w_select("Centred", 0, three_labels);
  centred->set_alignment(WIDGET_ALIGN_CENTER);
  d.append_widget(plain);
  d.append_widget(long_name);
  d.append_widget(centred);
  dialogfx::dialog_driver driver;
  // The checks run as a step of the driver because the dialog gives its widgets their final
  // positions when it is shown. The captured pointers are the widgets appended above.
  driver.then([&](dialog& shown) {
    const int left = get_dialog_space(1);
    // Spaces 1 and 2 are taken off as the left and right borders; the centre line halves what
    // remains, so unequal borders shift it from the middle of the dialog.
    const int available = shown.rect.w - left - get_dialog_space(2);
    const int centre = left + available / 2;
    const int half_gap = get_dialog_space(5) / 2;
    EXPECT_EQ(plain->rect.x + name_width(*plain, "Name") + half_gap, centre);
    EXPECT_EQ(long_name->rect.x + name_width(*long_name, "A far longer name") + half_gap, centre);
    EXPECT_EQ(centred->rect.x, left + (available - centred->rect.w) / 2);
    // Closing from the step ends the run, and the 0 passed here is the result checked after it.
    shown.close_with(0);
  });
  EXPECT_EQ(driver.run(d, false), 0);
}

// How a step is made: a press, a press of the pad in a dialog, a key.
enum class step_by { press, pad, key };

// Makes one step in the chosen way and checks that its event is consumed. It does not look at the
// selection, so it also serves selectors that have nothing to step through.
void step(w_select& s, ScriptedInputSource& buttons, step_by how, bool forward)
{
  if (how == step_by::press) {
    // A press carries no direction. A failed ASSERT leaves this helper but not the calling test,
    // so callers must leave out backward presses themselves.
    ASSERT_TRUE(forward) << "a press only steps forward";
    s.press(0, 0);
    return;
  }
  if (how == step_by::pad) {
    EXPECT_EQ(pressfx::press_buttons(buttons, s, forward ? GP2X_RIGHT : GP2X_LEFT), std::vector<uint8>{SDL_NOEVENT})
        << "one event for the press, consumed by the step";
    return;
  }
  // The event is handed over by reference: the widget marks it as used by changing its type to
  // SDL_NOEVENT, which keeps the dialog from acting on it again.
  SDL_Event e = key_down(forward ? SDLK_RIGHT : SDLK_LEFT);
  s.event(e);
  EXPECT_EQ(e.type, SDL_NOEVENT) << "the step consumes the event";
}

TEST_F(Selectors, StepsWrapAroundByPressPadAndKeysWithTheStepSound)
{
    // With three labels, forward from 2 gives 0 and back from 0 gives 2. With one label the step
    // ends where it began, yet it is still expected to notify and to sound.
    const struct {
    step_by how;
    bool forward;
    const char* const* labels;
    uint32 from;
    uint32 to;
  } cases[] = {
      {step_by::press, true, three_labels, 0, 1},   {step_by::press, true, three_labels, 2, 0},
      {step_by::pad, true, three_labels, 2, 0},     {step_by::pad, false, three_labels, 0, 2},
      {step_by::pad, false, three_labels, 2, 1},    {step_by::key, true, three_labels, 2, 0},
      {step_by::key, false, three_labels, 0, 2},    {step_by::key, true, three_labels, 1, 2},
      {step_by::press, true, one_label, 0, 0},      {step_by::pad, false, one_label, 0, 0},
      {step_by::key, true, one_label, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.how) << " forward " << c.forward << " from " << c.from);
    w_select s("Level", c.from, c.labels);
    // A new recorder for each case keeps the list to this step's sounds, so the comparison below
    // also fails on a second sound.
    dialogfx::sound_recorder sounds;
    int callbacks = 0;
    s.set_selection_changed_callback([&](w_select* changed) {
      EXPECT_EQ(changed, &s);
      callbacks++;
    });
    step(s, buttons(), c.how, c.forward);
    EXPECT_EQ(s.get_selection(), c.to);
    // One call is expected even for the single label, where the selection stays at 0. Stepping
    // differs here from set_selection, which does not notify when the value is unchanged.
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(s.dirty);
    EXPECT_EQ(sounds.sounds(), std::vector<int16>{143});
  }

  // A disabled selector ignores presses; other keys pass to the dialog.
  dialogfx::sound_recorder sounds;
  w_select s("Level", 1, three_labels);
  s.set_enabled(false);
  s.press(0, 0);
  EXPECT_EQ(s.get_selection(), 1u);
  SDL_Event other = key_down(SDLK_UP);
  s.event(other);
  // An unchanged type means the event was not consumed, so the dialog can still use the key, for
  // instance to move between widgets.
  EXPECT_EQ(other.type, SDL_KEYDOWN);
  EXPECT_EQ(s.get_selection(), 1u);
  EXPECT_TRUE(sounds.sounds().empty());
}

TEST_F(Selectors, WithoutLabelsNothingStepsAndTheNoOptionsTextIsShown)
{
    // A null array keeps the selection; an empty array resets it.
  w_select none("Map", 3, nullptr);
  EXPECT_EQ(none.get_selection(), 3u);
  EXPECT_EQ(none.get_num_labels(), 0u);
  w_select empty("Map", 3, no_label);
  EXPECT_EQ(empty.get_selection(), 0u);

  for (w_select* s : {&none, &empty}) {
    const uint32 before = uint32(s->get_selection());
    // Backward presses are skipped because step() asserts against them. The pad and key steps
    // still have to consume their events although there is nothing to select.
    for (step_by how : {step_by::press, step_by::pad, step_by::key})
      for (bool forward : {true, false})
        if (how != step_by::press || forward)
          step(*s, buttons(), how, forward);
    EXPECT_EQ(s->get_selection(), before);
    // The placeholder text counts as the widest label, so layout reserves room for it.
    EXPECT_EQ(s->max_label_width(), name_width(*s, "(no valid options)"));
    s->set_selection(17);
    EXPECT_EQ(s->get_selection(), 17u) << "any value passes without labels";
  }

  none.layout();
  // Created after the layout, so the two texts counted below come from draw alone: first the name,
  // then the placeholder.
  dialogfx::text_recorder drawn;
  none.draw(dialog_surface);
  ASSERT_EQ(drawn.texts().size(), 2u);
  EXPECT_EQ(drawn.texts()[0].text, "Map");
  EXPECT_EQ(drawn.texts()[1].text, "(no valid options)");
}

TEST_F(Selectors, ReplacingLabelsKeepsAValidSelectionAndNeverNotifies)
{
  const char* const two[] = {"One", "Two", nullptr};
  // Starts on the last of three labels, an index the two-label list does not have, so replacing
  // the labels must fall back to 0.
  w_select s("Pick", 2, three_labels);
  int callbacks = 0;
  s.set_selection_changed_callback([&](w_select*) { callbacks++; });
  s.set_labels(two);
  EXPECT_EQ(s.get_selection(), 0u) << "2 is no label of the new list";
  s.set_selection(1);
  // Index 1 exists in both lists and is kept, although its text goes from "Two" to "Middle": the
  // index is preserved, not the label.
  s.set_labels(three_labels);
  EXPECT_EQ(s.get_selection(), 1u);
  s.set_selection(2, false);
  EXPECT_EQ(callbacks, 0);
  // Notification needs both the flag and a changed value. The selection is already 2 here, so the
  // flag alone does nothing; the later change to 0 meets both conditions.
  s.set_selection(2, true);
  EXPECT_EQ(callbacks, 0) << "the same value does not notify";
  s.set_selection(0, true);
  EXPECT_EQ(callbacks, 1);

  // String sets: labels from index 0 up to the first missing index.
  const int16 set_id = 30123;
  // Index 2 is left out on purpose. Reading stops at that gap, so "Three" at index 3 is not
  // reached and two labels remain.
  put_string_in_set(set_id, 0, "Zero");
  put_string_in_set(set_id, 1, "One");
  put_string_in_set(set_id, 3, "Three");
  // Selects 2 while three labels are still in place, so that the shorter list from the string set
  // has to reset it to 0.
  s.set_selection(2);
  s.set_labels_stringset(set_id);
  EXPECT_EQ(s.get_num_labels(), 2u);
  EXPECT_STREQ(s.get_labels()[1], "One");
  EXPECT_EQ(s.get_labels()[2], nullptr);
  EXPECT_EQ(s.get_selection(), 0u);
  s.set_selection(1);
  // The labels stay valid when the set changes under them.
  put_string_in_set(set_id, 1, "Changed");
  // The old text shows that the selector holds its own copy of the strings and no pointers into
  // the set.
  EXPECT_STREQ(s.get_labels()[1], "One");
  delete_string_set(set_id);

  // The set no longer exists, which acts like an empty list: no labels, and the selection drops
  // from 1 to 0.
  s.set_labels_stringset(set_id);
  EXPECT_EQ(s.get_num_labels(), 0u);
  EXPECT_EQ(s.get_selection(), 0u);
  // The count is still 1 from the notified change above: neither the resets by new labels nor
  // set_selection without its second argument called back.
  EXPECT_EQ(callbacks, 1);

  w_player_color colour("Color", 5);
  ASSERT_EQ(colour.get_num_labels(), 8u);
  EXPECT_STREQ(colour.get_labels()[0], "Slate");
  EXPECT_STREQ(colour.get_labels()[7], "Green");
  EXPECT_EQ(colour.get_selection(), 5u);
}

TEST_F(Selectors, TogglesUseOffAndOnAndTheEnablingToggleSetsItsDependents)
{
  w_toggle off("Sound", false);
  EXPECT_EQ(off.get_selection(), 0u);
  EXPECT_STREQ(off.get_labels()[0], "Off");
  EXPECT_STREQ(off.get_labels()[1], "On");
  EXPECT_EQ(off.get_num_labels(), 2u);

  for (bool enabling_value : {true, false}) {
    SCOPED_TRACE(enabling_value);
    // The toggle starts at 0. With an enabling value of true, selection 1 enables the dependents;
    // with false, selection 0 does.
    w_enabling_toggle toggle("Network", false, enabling_value);
    w_toggle first("First", false), second("Second", false);
    toggle.add_dependent_widget(&first);
    toggle.add_dependent_widget(&second);
    // Adding the same widget twice must be harmless: it ends in the same state as the one added
    // once.
    toggle.add_dependent_widget(&first);
    EXPECT_TRUE(first.enabled) << "nothing applies before the selection changes";
    toggle.press(0, 0); // now 1
    EXPECT_EQ(first.enabled, enabling_value);
    EXPECT_EQ(second.enabled, enabling_value);
    toggle.press(0, 0); // back to 0
    EXPECT_EQ(first.enabled, !enabling_value);
    EXPECT_EQ(second.enabled, !enabling_value);
    // A change without notice applies nothing.
    toggle.set_selection(1, false);
    EXPECT_EQ(first.enabled, !enabling_value);
    toggle.set_selection(0, true);
    EXPECT_EQ(first.enabled, !enabling_value);
  }
}

TEST_F(Selectors, ThePlayerColourDrawsASwatchOfTheColour)
{
  w_player_color colour("Color", 1);
  colour.layout();
  colour.rect.x = 20;
  colour.rect.y = 30;
  // Clearing to the background first makes sure that a red pixel found below was drawn by this
  // widget and not left by earlier drawing.
  SDL_FillRect(dialog_surface, nullptr, get_dialog_color(0));
  colour.draw(dialog_surface);
  const int x = colour.rect.x + name_width(colour, "Color") + get_dialog_space(5);
  const uint32 red = get_dialog_player_color(1);
  // The swatch begins where a label would, after the name and the gap. It is 48 pixels wide,
  // offsets 0 to 47, and leaves a row free at the top and bottom; the checks probe both sides of
  // these limits.
  EXPECT_EQ(pixel_at(dialog_surface, x, colour.rect.y + 1), red);
  EXPECT_EQ(pixel_at(dialog_surface, x + 47, colour.rect.y + colour.rect.h - 2), red);
  EXPECT_NE(pixel_at(dialog_surface, x + 48, colour.rect.y + 1), red);
  EXPECT_NE(pixel_at(dialog_surface, x, colour.rect.y + colour.rect.h - 1), red);
}

// ---- The slider ----

class Slider : public Selectors {
protected:
  // Takes the place of the base SetUp instead of calling it, so just one environment is made. The
  // theme must be written before the environment is built from its directory.
  void SetUp() override
  {
    // Thumb travel starts 4 pixels in and ends 6 before the end; the thumb
    // is 10 wide: the trough is 150 wide and the thumb travels 140.
    write_slider_theme(theme_dir, 4, 6, 3, 10);
    env.reset(new dialogfx::dialog_environment(FileSpecifier(theme_dir.path())));
  }
  wadfx::scratch_dir theme_dir;
};

class counting_slider : public w_slider {
public:
  using w_slider::w_slider;
  // Overrides the widget's notification hook to count calls, which lets the tests tell a changed
  // selection from a reported one.
  void selection_changed() override { changes++; }
  int changes = 0;
};

TEST_F(Slider, LayoutAndThumbPositions)
{
  counting_slider s("Volume", 8, 3);
  s.layout();
  const int nw = name_width(s, "Volume");
  EXPECT_EQ(s.get_slider_x(), nw + get_dialog_space(5));
  EXPECT_EQ(s.rect.x, -(get_dialog_space(5) / 2) - nw);
  // The slider area adds 160 pixels after the name and gap, and the trough is that less the
  // margins: 160 - 4 - 6 = 150.
  EXPECT_EQ(s.rect.w, s.get_slider_x() + 160);
  EXPECT_EQ(s.get_trough_width(), 150);

  // The offset is 140 * selection / (positions - 1), rounded to nearest: three positions at 1 give
  // 140 / 2 = 70. Values out of range are stored clamped, so -5 becomes 0 and 99 becomes 7.
  const struct {
    int positions, selection, stored, offset;
  } cases[] = {
      {8, 0, 0, 0},    {8, 7, 7, 140},   {8, 3, 3, 60},  // 140 * 3 / 7 = 60
      {8, 1, 1, 20},   {3, 1, 1, 70},    {1000, 1, 1, 0}, // 0.14 rounds down
      {1000, 4, 4, 1}, // 0.56 rounds up
      {8, -5, 0, 0},   {8, 99, 7, 140},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.positions << " positions at " << c.selection);
    counting_slider t("Volume", c.positions, 0);
    t.layout();
    t.set_selection(c.selection);
    EXPECT_EQ(t.get_selection(), c.stored);
    EXPECT_EQ(t.get_thumb_x(), c.offset + 4 + t.get_slider_x());
    EXPECT_EQ(t.changes, 0) << "setting the selection does not notify";
  }
}

TEST_F(Slider, DraggingFollowsThePointerAndNotifiesOnlyOnRelease)
{
  counting_slider s("Volume", 8, 2);
  s.layout();
  const int sx = s.get_slider_x();
  // A press left of the slider area starts nothing.
  s.press(sx - 1, 0);
  EXPECT_FALSE(s.is_dragging());
  s.press(sx + 160, 0);
  EXPECT_FALSE(s.is_dragging());

  // Grab the thumb 3 pixels right of its left edge.
  const int grab = s.get_thumb_x() + 3;
  // The 3 pixels between the pointer and the thumb's left edge are kept for the whole drag, so the
  // thumb does not jump under the pointer. They are the 3 within the 7 of the moves below.
  s.press(grab, 0);
  ASSERT_TRUE(s.is_dragging());
  // Past the offset of 7, 18 pixels give 18 * 8 / 150 = 0.96, hence 0, and 19 give 1.01, hence 1.
  // The results beyond either end show that a drag continues outside the slider.
  const struct {
    int x;
    int selection;
  } moves[] = {
      // (x - slider x - 4 - 3) * 8 / 150, toward zero, clamped.
      {sx + 7 + 75, 4},   {sx + 7 + 149, 7}, {sx + 7 + 18, 0},  {sx + 7 + 19, 1},
      {sx + 7 + 1000, 7}, {sx - 200, 0},     {sx + 7 - 10, 0},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.x);
    s.pointer_move(m.x, 5);
    EXPECT_EQ(s.get_selection(), m.selection);
  }
  EXPECT_EQ(s.changes, 0);
  SDL_Event up = SDL_Event();
  up.type = SDL_MOUSEBUTTONUP;
  s.event(up);
  EXPECT_FALSE(s.is_dragging());
  EXPECT_EQ(s.changes, 1);
  s.pointer_move(sx + 7 + 149, 5);
  EXPECT_EQ(s.get_selection(), 0) << "no drag after the release";
  // A release without a drag must not notify, so the count stays at 1.
  s.event(up);
  EXPECT_EQ(s.changes, 1);

  s.set_enabled(false);
  s.press(grab, 0);
  EXPECT_FALSE(s.is_dragging());
}

TEST_F(Slider, KeysAndPadStepAndNotifyEachTime)
{
    counting_slider s("Volume", 8, 6);
  s.layout();
  SDL_Event right = key_down(SDLK_RIGHT);
  s.event(right);
  EXPECT_EQ(right.type, SDL_NOEVENT);
  EXPECT_EQ(s.get_selection(), 7);
  SDL_Event again = key_down(SDLK_RIGHT);
  s.event(again);
  EXPECT_EQ(s.get_selection(), 7) << "clamped at the last position";
  // The second key is clamped at 7 and still notifies: for a slider, notification follows the step
  // and not a change of value.
  EXPECT_EQ(s.changes, 2);

  // Seven presses go from 7 to 0 and the last two are clamped there. All nine notify, which with
  // the two keys gives 11, and unlike a selector the slider does not wrap.
  for (int i = 0; i < 9; i++)
    EXPECT_EQ(pressfx::press_buttons(buttons(), s, GP2X_LEFT), std::vector<uint8>{SDL_NOEVENT});
  EXPECT_EQ(s.get_selection(), 0);
  EXPECT_EQ(s.changes, 11);
  SDL_Event other = key_down(SDLK_UP);
  s.event(other);
  EXPECT_EQ(other.type, SDL_KEYDOWN);
  EXPECT_EQ(s.changes, 11);
}

TEST_F(Slider, FewerThanTwoPositionsAndANarrowTroughDoNotDivideByZero)
{
  // The thumb formula divides by positions - 1, which is 0 for one position and -1 for none. In
  // both cases the selection must stay 0 and the thumb at the start of its travel.
  for (int positions : {1, 0}) {
    counting_slider s("Volume", positions, 0);
    s.layout();
    s.set_selection(5);
    EXPECT_EQ(s.get_selection(), 0);
    EXPECT_EQ(s.get_thumb_x(), 4 + s.get_slider_x());
  }

  // Margins wider than the slider leave a one-pixel trough.
  write_slider_theme(theme_dir, 150, 100, 3, 10);
  FileSpecifier dir(theme_dir.path());
  // Rewriting the files alone changes nothing in the running environment, so the theme is loaded
  // again before the slider is made.
  load_theme(dir);
  counting_slider narrow("Volume", 8, 0);
  narrow.layout();
  EXPECT_EQ(narrow.get_trough_width(), 1);
  narrow.press(narrow.get_thumb_x(), 0);
  // The thumb was grabbed at its left edge, 150 pixels in, so the pointer is 9 past it: 9 * 8 / 1
  // = 72, clamped to 7.
  narrow.pointer_move(narrow.get_slider_x() + 159, 0);
  EXPECT_EQ(narrow.get_selection(), 7);
}

// A theme without slider pictures (the built-in tables) draws the slider
// plainly in the value colours: an outline over the thumb's travel and a
// thumb 8 pixels wide, filled; the pictures it has are drawn as they are.
TEST_F(Selectors, ASliderWithoutPicturesIsDrawnPlainly)
{
  const struct {
    const char* what;
    unsigned pictures;
    bool plain_trough, plain_thumb;
  } themes[] = {
      {"the built-in tables", 0, true, true},
      {"every picture", ALL_PICTURES, false, false},
      {"only the thumb", THUMB, true, false},
      {"only the trough", TROUGH, false, true},
      {"only the middle", MIDDLE, false, true},
  };
  for (const auto& t : themes) {
    SCOPED_TRACE(t.what);
    wadfx::scratch_dir dir;
    write_slider_theme(dir, 0, 0, 3, 10, t.pictures);
    // The old environment must be gone before the next is built. A single reset with new would
    // construct the second while the first still existed.
    env.reset();
    env.reset(new dialogfx::dialog_environment(FileSpecifier(dir.path())));
    // Colours belong to the loaded theme, so they are read again after each change of environment.
    const uint32 background = get_dialog_color(0);
    const uint32 value = get_dialog_color(6);
    // Mapped through the dialog surface's format, because the picture's 24-bit colour is compared
    // after conversion to 16-bit pixels.
    const uint32 picture = SDL_MapRGB(dialog_surface->format, 200, 40, 40);

    for (int position : {0, 3, 7}) {
      SCOPED_TRACE(position);
      w_slider s("Volume", 8, position);
      s.layout();
      s.rect.x = 40;
      s.rect.y = 20;
      SDL_FillRect(dialog_surface, nullptr, background);
      s.draw(dialog_surface);
      const int left = s.rect.x + s.get_slider_x();
      const int right = left + 159;
      const int middle_row = s.rect.y + s.rect.h / 2;
      const int thumb = s.rect.x + s.get_thumb_x();
      const int thumb_width = t.plain_thumb ? 8 : 10;
      // The margins are 0, so the thumb travels 160 less its own width. Doubling, adding 1 and
      // halving rounds to nearest in integers: a plain thumb at 3 gives 152 * 3 * 2 / 7 = 130, and
      // 131 / 2 = 65.
      EXPECT_EQ(s.get_thumb_x() - s.get_slider_x(), ((160 - thumb_width) * position * 2 / 7 + 1) / 2);

      // The thumb, across its width and down the row.
      const uint32 thumb_colour = t.plain_thumb ? value : picture;
      EXPECT_EQ(pixel_at(dialog_surface, thumb, s.rect.y + 2), thumb_colour);
      EXPECT_EQ(pixel_at(dialog_surface, thumb + thumb_width - 1, s.rect.y + s.rect.h - 1), thumb_colour);
      // At position 7 the thumb ends on the slider's last pixel, so there is nothing of the slider
      // to its right to compare.
      if (t.plain_thumb && position < 7) {
        EXPECT_NE(pixel_at(dialog_surface, thumb + thumb_width, middle_row - 1), value);
      }

      // The trough's ends, away from the thumb.
      const int end = position == 0 ? right : left;
      if (t.plain_trough) {
        EXPECT_EQ(pixel_at(dialog_surface, end, middle_row), value);
        // The outline is a third of the row high but at least 3 pixels, and centred: in a row of
        // 30 it would be 10 high and start 10 down.
        const int trough_top = s.rect.y + (s.rect.h - std::max(3, s.rect.h / 3)) / 2;
        // At position 3 a thumb 10 wide covers offsets 64 to 73, close to the midpoint at 79, so
        // the sample moves 40 to the right, well clear of it.
        EXPECT_EQ(pixel_at(dialog_surface, (left + right) / 2 + (position == 3 ? 40 : 0), trough_top), value);
        EXPECT_EQ(pixel_at(dialog_surface, end, s.rect.y), background) << "an outline, not the whole row";
      } else if (t.pictures & (end == left ? LEFT_END : RIGHT_END)) {
        // With the middle picture alone, neither branch applies: the trough is not drawn plainly
        // and no end picture exists to look for.
        EXPECT_EQ(pixel_at(dialog_surface, end, middle_row), picture);
      }
    }
  }

  // A disabled slider draws in the disabled colour.
  env.reset();
  env.reset(new dialogfx::dialog_environment());
  w_slider s("Volume", 8, 0);
  s.layout();
  s.rect.x = 40;
  s.rect.y = 20;
  s.set_enabled(false);
  SDL_FillRect(dialog_surface, nullptr, get_dialog_color(0));
  s.draw(dialog_surface);
  // At position 0 the thumb stands at the start of its travel, and its pixel must have colour 2 in
  // place of the value colour 6 used when enabled.
  EXPECT_EQ(pixel_at(dialog_surface, s.rect.x + s.get_thumb_x(), s.rect.y + 1), get_dialog_color(2));
}

} // namespace
