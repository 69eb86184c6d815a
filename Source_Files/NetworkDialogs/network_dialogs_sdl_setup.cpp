// The "SETUP NETWORK GAME" dialog: its two pages of controls, the setup
// logic's callbacks wired to them, and the controls as the logic addresses
// them by item number.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "csdialogs.h"
#include "network_dialogs.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"

namespace {

const int16 SECTION_ITEM = 400;
// The section selector's first label, General, goes with page 401 and its second, More Stuff, with
// 402, so the labels and these numbers have to stay in the same order.
const int GENERAL_PAGE = 401;
const int MORE_STUFF_PAGE = 402;

const int16 OK_ITEM = 1;
const int16 CANCEL_ITEM = 2;

const int16 kEndConditionTypeStringSetID = 147;

// Theme fonts, colours and spaces of the dialog's texts.
const int TITLE_FONT = 0, TITLE_COLOR = 1;
const int MESSAGE_FONT = 4, MESSAGE_COLOR = 8;
const int SPACER_SPACE = 4;

const int16 INVALID_SETUP_SOUND = 26;
const int NAME_LENGTH = 32;

// The dialog with the controls the setup logic sees. The texts that the
// dialog's selects and entries show from the logic are kept here, so they
// outlive the widgets (members are destroyed in reverse order: the dialog
// first).
class SetupDialog : public SetupDialogControls {
public:
  SetupDialog() : d(new dialog) {}

  dialog& get_dialog() { return *d; }

  int get_selector_value(int16 item) override { return QQ_get_selector_control_value(d.get(), item); }

  // A w_select is set here after a range check; every other kind of control goes through the QQ
  // call, which gets the value unchecked by this method.
  void set_selector_value(int16 item, int value) override
  {
    // A select takes only one of its labels' indexes; a value from a
    // hand-edited preferences file that is none selects the first.
    if (w_select* select = dynamic_cast<w_select*>(d->widget_by_id(item))) {
      // The sign is tested first because a negative value cast to uint32 would become a huge
      // number. With three labels, 2 is kept, while 3 and -1 both become 0.
      const bool is_label = value >= 0 && uint32(value) < select->get_num_labels();
      select->set_selection(is_label ? size_t(value) : 0, false);
      return;
    }
    QQ_set_selector_control_value(d.get(), item, value);
    mark_dirty(item);
  }

  // The select is given bare pointers, so the strings behind them are held in kept_labels under
  // the item number until the next call for that item or the end of the dialog.
  void set_selector_labels(int16 item, const std::vector<std::string>& labels) override
  {
    if (w_select* select = dynamic_cast<w_select*>(d->widget_by_id(item))) {
      // The new texts are in place before the select lets go of the old.
      std::unique_ptr<select_labels> texts(new select_labels(labels));
      select->set_labels(texts->pointers.data());
      // Moving the unique_ptr leaves the select_labels object where it is, so the pointers just
      // handed to the select stay good. The assignment also frees the texts kept earlier for this
      // item.
      kept_labels[item] = std::move(texts);
      return;
    }
    QQ_set_selector_control_labels(d.get(), item, labels);
    mark_dirty(item);
  }

  bool get_boolean_value(int16 item) override { return QQ_get_boolean_control_value(d.get(), item); }
  void set_boolean_value(int16 item, bool value) override
  {
    QQ_set_boolean_control_value(d.get(), item, value);
    mark_dirty(item);
  }

  void set_control_activity(int16 item, bool active) override
  {
    QQ_set_control_activity(d.get(), item, active);
    mark_dirty(item);
  }

  long get_number(int16 item) override { return QQ_extract_number_from_text_control(d.get(), item); }
  void set_number(int16 item, long number) override
  {
    QQ_insert_number_into_text_control(d.get(), item, number);
    mark_dirty(item);
  }

  // Static texts are read directly from the widget; any other control is read through the QQ call.
  std::string get_text(int16 item) override
  {
    if (w_static_text* text = dynamic_cast<w_static_text*>(d->widget_by_id(item)))
      return text->get_text();
    return QQ_copy_string_from_text_control(d.get(), item);
  }
  void set_text(int16 item, const std::string& text) override
  {
    QQ_copy_string_to_text_control(d.get(), item, text);
    mark_dirty(item);
  }

  // Does nothing when the item is absent or is not a text entry. Otherwise the entry gets a
  // pointer into a copy kept in kept_names, so the caller's string may go away after the call.
  void set_control_label(int16 item, const std::string& label) override
  {
    w_text_entry* entry = dynamic_cast<w_text_entry*>(d->widget_by_id(item));
    if (!entry)
      return;
    std::unique_ptr<std::string> name(new std::string(label));
    entry->set_name(name->c_str());
    // Replacing the kept copy frees the previous name, so this comes after set_name has given the
    // entry the new one.
    kept_names[item] = std::move(name);
  }

private:
  // An owned copy of the labels with a null-terminated array of pointers into it: two labels give
  // three pointers, the last null. The texts must not change once the pointers are taken, and a
  // copied object would still point into the original's strings, which is why it is kept behind a
  // unique_ptr.
  struct select_labels {
    explicit select_labels(const std::vector<std::string>& labels) : texts(labels)
    {
      // Walks the member's copy, not the labels argument, whose strings may be gone once the
      // constructor returns.
      for (const std::string& text : texts)
        pointers.push_back(text.c_str());
      // Even an empty list leaves this one entry, so the array always has an end marker.
      pointers.push_back(nullptr);
    }
    std::vector<std::string> texts;
    std::vector<const char*> pointers;
  };

  // Flags a control changed from code for redrawing; an item the dialog does not have is ignored.
  void mark_dirty(int16 item)
  {
    if (widget* w = d->widget_by_id(item))
      w->dirty = true;
  }

  std::map<int16, std::unique_ptr<select_labels>> kept_labels;
  std::map<int16, std::unique_ptr<std::string>> kept_names;
  std::unique_ptr<dialog> d;
};

// Returns the widget under its own type, so a control can be created, numbered and appended in one
// expression.
template <class W>
W* with_id(W* w, int16 id)
{
  w->identifier = id;
  return w;
}

template <class W>
W* full_width(W* w)
{
  w->set_full_width();
  return w;
}

w_spacer* spacer() { return new w_spacer(get_dialog_space(SPACER_SPACE)); }
w_static_text* message_text(const char* text) { return new w_static_text(text, MESSAGE_FONT, MESSAGE_COLOR); }

// Creates the controls in the order they are appended and gives the ones the logic addresses their
// item numbers. It sets no stored values; fill_setup_dialog does that afterwards. The callbacks
// keep pointers to the setup and its dialog, so the setup must live for as long as the dialog
// runs.
void build_setup_dialog(SetupDialog& setup)
{
  dialog& d = setup.get_dialog();
  // The callbacks capture this pointer by value; capturing the local itself by reference would
  // leave them dangling once this function returns.
  SetupDialogControls* controls = &setup;
  auto general = [&d](widget* w) { d.append_widget_on_tab(w, GENERAL_PAGE); };
  auto more_stuff = [&d](widget* w) { d.append_widget_on_tab(w, MORE_STUFF_PAGE); };

  d.append_widget(new w_static_text("SETUP NETWORK GAME", TITLE_FONT, TITLE_COLOR));
  w_tab_popup* section = with_id(new w_tab_popup("Section"), SECTION_ITEM);
  section->set_labels({"General", "More Stuff"});
  section->set_selection(0);
  d.append_widget(section);
  d.append_widget(spacer());

  general(message_text("Appearance"));
  w_text_entry* name = with_id(new w_text_entry("Name", NAME_LENGTH, ""), iSETUP_NAME);
  name->set_enter_pressed_callback(press_default_button);
  general(name);
  general(with_id(new w_player_color("Color", 0), iSETUP_COLOR));
  general(with_id(new w_player_color("Team Color", 0), iSETUP_TEAM));
  general(spacer());

  general(message_text("Game Options"));
  general(with_id(new w_button("CHOOSE MAP", [controls](void*) { choose_map_pressed(*controls); }, &d),
                  iSETUP_CHOOSE_MAP));
  general(full_width(with_id(message_text("NAME OF MAP"), iSETUP_MAP_NAME)));
  general(full_width(with_id(new w_select_popup("Level"), iSETUP_LEVEL)));
  general(full_width(with_id(
      new w_select_popup("Game Type", [controls](void*) { game_type_changed(*controls); }, &d), iSETUP_GAME_TYPE)));
  general(with_id(new w_select("Difficulty", 0, nullptr), iSETUP_DIFFICULTY));
  general(spacer());

  w_select* ends_at = full_width(with_id(new w_select("Game Ends At", 0, nullptr), iSETUP_END_CONDITION));
  // The labels have to be in place before a value is set: set_selector_value checks against the
  // label count, so a select without labels turns any value into 0.
  ends_at->set_labels_stringset(kEndConditionTypeStringSetID);
  ends_at->set_selection_changed_callback([controls](w_select*) { limit_type_changed(*controls); });
  general(ends_at);
  general(with_id(new w_number_entry("Time Limit (minutes)", 0), iSETUP_TIME_LIMIT));
  general(with_id(new w_number_entry("(score limit)", 0), iSETUP_SCORE_LIMIT));
  general(spacer());

  general(with_id(new w_toggle("Aliens", false), iSETUP_ALIENS));
  w_toggle* teams = with_id(new w_toggle("Teams", false), iSETUP_TEAMS);
  teams->set_selection_changed_callback([controls](w_select*) { teams_toggled(*controls); });
  general(teams);
  general(with_id(new w_toggle("Dead Players Drop Items", false), iSETUP_DEAD_PLAYERS_DROP_ITEMS));
  general(with_id(new w_toggle("Penalize Dying (10 seconds)", false), iSETUP_PENALIZE_DYING));
  general(with_id(new w_toggle("Penalize Suicide (15 seconds)", false), iSETUP_PENALIZE_SUICIDE));
  general(spacer());
  general(with_id(new w_toggle("Advertise Game on Internet", false), iSETUP_ADVERTISE));

  w_toggle* netscript = with_id(new w_toggle("Use Netscript", false), iSETUP_USE_NETSCRIPT);
  netscript->set_selection_changed_callback([controls](w_select*) { use_netscript_toggled(*controls); });
  more_stuff(netscript);
  more_stuff(full_width(with_id(message_text(""), iSETUP_NETSCRIPT_NAME)));
  more_stuff(spacer());
  more_stuff(with_id(new w_toggle("Allow Microphone", false), iSETUP_ALLOW_MICROPHONE));
  more_stuff(with_id(new w_toggle("Live Carnage Reporting", false), iSETUP_LIVE_CARNAGE));
  more_stuff(with_id(new w_toggle("Disable Motion Sensor", false), iSETUP_DISABLE_MOTION_SENSOR));
  more_stuff(spacer());
  more_stuff(with_id(new w_toggle("Allow Zoom", false), iSETUP_ALLOW_ZOOM));
  more_stuff(with_id(new w_toggle("Allow Crosshairs", false), iSETUP_ALLOW_CROSSHAIRS));
  more_stuff(with_id(new w_toggle("Allow Ravelle", false), iSETUP_ALLOW_CHASE_CAM));

  d.append_widget(spacer());
  dialog* running = &d;
  // OK closes the dialog only when the setup is valid; otherwise it plays a sound and leaves the
  // dialog open for correction. The 0 it closes with is what run_netgame_setup_dialog takes as
  // acceptance.
  d.append_widget(with_id(new w_left_button("OK",
                                            [controls, running](void*) {
                                              if (setup_dialog_is_valid(*controls))
                                                running->close_with(0);
                                              else
                                                play_ui_sound(INVALID_SETUP_SOUND);
                                            },
                                            &d),
                          OK_ITEM));
  d.append_widget(with_id(new w_right_button("CANCEL", close_dialog_reject, &d), CANCEL_ITEM));

  // Matches the section selector's initial selection of 0; changing one means changing the other.
  d.set_current_tab(GENERAL_PAGE);
}

} // namespace

// Returns true when the player accepts the setup. On any other ending it returns false before
// read_setup_dialog, the one call given player, game and advertise, so those keep their values.
bool run_netgame_setup_dialog(player_info* player, game_info* game, bool resuming, bool& advertise)
{
  SetupDialog setup;
  build_setup_dialog(setup);
  // Filling works by item number, so it needs the controls already built.
  fill_setup_dialog(setup, false, resuming);
  QQ_enable_control(&setup.get_dialog(), OK_ITEM);
  if (setup.get_dialog().run_modal(true) != 0)
    return false;
  // The results are read from the widgets themselves, so this has to happen while setup is still
  // alive.
  read_setup_dialog(setup, player, game, false, resuming, advertise);
  return true;
}
