// The sounds ZML element: the special sounds the program asks for by name,
// the ambient and random sound tables, and recorded custom sounds.
#include <cstring>

#include "XML_ElementParser.h"
#include "XML_TableBackup.h"
#include "sound_manager.h"
#include "sound_manager_private.h"

namespace {

// The longest custom sound file name kept.
const size_t MAXIMUM_CUSTOM_SOUND_FILE_LENGTH = 256;
const int16 MAXIMUM_CUSTOM_SOUND_SLOT = 4;

// These values index both special_sound_names and special_sounds, so a new entry must take the
// same position in all three, ahead of NUMBER_OF_SPECIAL_SOUNDS, which sizes both arrays.
enum {
  _terminal_logon, _terminal_logoff, _terminal_page, _teleport_in, _teleport_out, _got_powerup, _got_item,
  _crunched, _exploding, _breathing, _oxygen_warning, _adjust_volume, _button_success, _button_failure,
  _button_inoperative, _ogl_reset, NUMBER_OF_SPECIAL_SOUNDS
};

// Each name is also the attribute that XML_SoundsParser accepts, so renaming one changes what a
// ZML file must write.
const char* const special_sound_names[NUMBER_OF_SPECIAL_SOUNDS] = {
    "terminal_logon", "terminal_logoff", "terminal_page", "teleport_in",    "teleport_out",   "got_powerup",
    "got_item",       "crunched",        "exploding",     "breathing",      "oxygen_warning", "adjust_volume",
    "button_success", "button_failure",  "button_inoperative", "ogl_reset"};

// Starting values by enum position: _teleport_in is 3, so teleport_in_sound() gives 1 until a
// teleport_in attribute overwrites that entry.
int16 special_sounds[NUMBER_OF_SPECIAL_SOUNDS] = {141, 142, 143, 1, 2, 19, 20, 3, 198, 6, 7, 18, 143, 5, 11, 198};

std::vector<custom_sound_option>& recorded_options()
{
  // Built on the first call, so the list exists whichever of the parsers or custom_sound_options()
  // asks for it first.
  static std::vector<custom_sound_option> options;
  return options;
}

// "ambient" and "random": an index into the table and the sound it plays.
template <size_t N>
class XML_SoundTableParser : public XML_ElementParser {
public:
  // Holds the caller's table by reference, so a parsed element changes the shared table itself; N
  // comes from the table and also sets the highest index accepted.
  XML_SoundTableParser(const char* name, int16 (&table)[N]) : XML_ElementParser(name), table(table), backup(table) {}

  bool on_start() override
  {
    // Must come before on_attributes_done writes to the table, so that on_reset_values has the
    // earlier values to put back.
    backup.keep_original();
    // One parser object serves every element of its name, so flags left from the previous element
    // would otherwise count for this one.
    has_index = has_sound = refused = false;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    bool read = false;
    // The bound of N - 1 is what keeps table[index] inside the array: the ambient table has 28
    // entries, so it takes 0 to 27.
    if (std::strcmp(tag, "index") == 0)
      read = has_index = read_bounded_int16_value(value, index, 0, int16(N - 1));
    else if (std::strcmp(tag, "sound") == 0)
      read = has_sound = read_bounded_int16_value(value, sound, -1, INT16_MAX);
    else
      set_unrecognized_tag_error();
    // A refusal sticks: a good attribute after a bad one does not make the element usable again.
    refused = refused || !read;
    return read;
  }

  // An element with a refused attribute changes nothing.
  bool on_attributes_done() override
  {
    // Returns true although nothing was stored, because on_attribute has already reported failure
    // for the bad attribute; the missing-attribute error is kept for elements that simply lack
    // one.
    if (refused)
      return true;
    if (!has_index || !has_sound) {
      set_attributes_missing_error();
      return false;
    }
    table[index] = sound;
    return true;
  }

  bool on_reset_values() override
  {
    backup.restore_original();
    return true;
  }

private:
  int16 (&table)[N];
  XML_TableBackup<int16, N> backup;
  bool has_index = false, has_sound = false, refused = false;
  int16 index = 0, sound = NONE;
};

class XML_CustomSoundParser : public XML_ElementParser {
public:
  XML_CustomSoundParser() : XML_ElementParser("sound") {}

  bool on_start() override
  {
    has_index = refused = false;
    // Gives the optional attributes their defaults: an element with only an index is recorded with
    // slot 0 and an empty file name.
    option = custom_sound_option{0, 0, std::string()};
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    // Starts true, unlike in the table parser, because the file attribute has no failing case: a
    // name that is too long is cut to the maximum length, not refused.
    bool read = true;
    if (std::strcmp(tag, "index") == 0)
      read = has_index = read_int16_value(value, option.index);
    else if (std::strcmp(tag, "slot") == 0)
      read = read_bounded_int16_value(value, option.slot, 0, MAXIMUM_CUSTOM_SOUND_SLOT);
    else if (std::strcmp(tag, "file") == 0)
      option.file.assign(value, strnlen(value, MAXIMUM_CUSTOM_SOUND_FILE_LENGTH));
    else {
      set_unrecognized_tag_error();
      read = false;
    }
    refused = refused || !read;
    return read;
  }

  bool on_attributes_done() override
  {
    if (refused)
      return true;
    if (!has_index) {
      set_attributes_missing_error();
      return false;
    }
    // Index and slot together identify an option. A second element with index 5 and slot 1
    // replaces the first one where it stands, while index 5 with slot 2 is added as a new entry.
    for (custom_sound_option& kept : recorded_options())
      if (kept.index == option.index && kept.slot == option.slot) {
        kept = option;
        return true;
      }
    recorded_options().push_back(option);
    return true;
  }

  bool on_reset_values() override
  {
    recorded_options().clear();
    return true;
  }

private:
  bool has_index = false, refused = false;
  custom_sound_option option{0, 0, std::string()};
};

// Drops the options recorded so far, so the position of the element matters: sound elements parsed
// after it are kept. The ambient, random and special sounds are untouched.
class XML_SoundClearParser : public XML_ElementParser {
public:
  XML_SoundClearParser() : XML_ElementParser("sound_clear") {}
  bool on_start() override
  {
    recorded_options().clear();
    return true;
  }
};

class XML_SoundsParser : public XML_ElementParser {
public:
  XML_SoundsParser() : XML_ElementParser("sounds") {}

  bool on_attribute(const char* tag, const char* value) override
  {
    // Writes straight into the matching entry of special_sounds, with no range check on the sound
    // index beyond its being read as an int16.
    for (int i = 0; i < NUMBER_OF_SPECIAL_SOUNDS; ++i)
      if (std::strcmp(tag, special_sound_names[i]) == 0)
        return read_int16_value(value, special_sounds[i]);
    set_unrecognized_tag_error();
    return false;
  }
};

} // namespace

// Hands out the live list, not a copy: a later sound or sound_clear element changes it and can
// invalidate iterators and references into it.
const std::vector<custom_sound_option>& custom_sound_options() { return recorded_options(); }

XML_ElementParser* get_sounds_parser()
{
  static XML_SoundsParser sounds;
  static XML_SoundTableParser<NUMBER_OF_AMBIENT_SOUND_DEFINITIONS> ambient("ambient", ambient_sound_definitions);
  static XML_SoundTableParser<NUMBER_OF_RANDOM_SOUND_DEFINITIONS> random("random", random_sound_definitions);
  static XML_CustomSoundParser sound;
  static XML_SoundClearParser clear;
  // The parsers are static and shared by all calls, so the children are attached on the first call
  // only; later calls return the same tree.
  static bool attached = false;
  if (!attached) {
    sounds.attach_child(&ambient);
    sounds.attach_child(&random);
    sounds.attach_child(&sound);
    sounds.attach_child(&clear);
    attached = true;
  }
  return &sounds;
}

// This and the getters below read the table on each call, so a value changed by ZML shows at the
// next call; callers should not cache it.
int16 terminal_logon_sound() { return special_sounds[_terminal_logon]; }
int16 terminal_logoff_sound() { return special_sounds[_terminal_logoff]; }
int16 terminal_page_sound() { return special_sounds[_terminal_page]; }
int16 teleport_in_sound() { return special_sounds[_teleport_in]; }
int16 teleport_out_sound() { return special_sounds[_teleport_out]; }
int16 got_powerup_sound() { return special_sounds[_got_powerup]; }
int16 got_item_sound() { return special_sounds[_got_item]; }
int16 crunched_sound() { return special_sounds[_crunched]; }
int16 exploding_sound() { return special_sounds[_exploding]; }
int16 breathing_sound() { return special_sounds[_breathing]; }
int16 oxygen_warning_sound() { return special_sounds[_oxygen_warning]; }
int16 adjust_volume_sound() { return special_sounds[_adjust_volume]; }
int16 button_success_sound() { return special_sounds[_button_success]; }
int16 button_failure_sound() { return special_sounds[_button_failure]; }
int16 button_inoperative_sound() { return special_sounds[_button_inoperative]; }
int16 ogl_reset_sound() { return special_sounds[_ogl_reset]; }
