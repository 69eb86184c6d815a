// The preferences file: the element parsers that read it into the records,
// the load with its validation, start-up, the writer, and applying the
// environment's files.
#include "preferences.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <SDL_keysym.h>

#include "AtomicFileWriter.h"
#include "ColorParser.h"
#include "FileHandler.h"
#include "Logging.h"
#include "TextStrings.h"
#include "XML_DataBlock.h"
#include "XML_IndexedDefinitionParser.h"
#include "csalerts.h"
#include "find_files.h"
#include "game_wad.h"
#include "gp2x_menus.h"
#include "import_definitions.h"
#include "input_task.h"
#include "metaserver_preferences.h"
#include "network.h"
#include "shapes.h"
#include "sound_manager.h"

namespace {

// Numbers in the file are C-locale numbers ("0.5", never "0,5"): while it
// lives, this thread reads and prints them so whatever the user's locale.
class c_locale_scope {
public:
  // newlocale returns zero when it fails; the thread then keeps its own locale and the destructor
  // has nothing to undo.
  c_locale_scope() : c_locale(newlocale(LC_ALL_MASK, "C", locale_t(0)))
  {
    // uselocale changes the calling thread's locale, not the whole process's, and returns the one
    // it replaced, which the destructor puts back.
    if (c_locale)
      previous = uselocale(c_locale);
  }
  ~c_locale_scope()
  {
    if (c_locale) {
      // The thread must leave the C locale before it is freed, since a locale in use may not be
      // freed.
      uselocale(previous);
      freelocale(c_locale);
    }
  }
  // A copy would free the same locale twice and restore the old one too early.
  c_locale_scope(const c_locale_scope&) = delete;
  c_locale_scope& operator=(const c_locale_scope&) = delete;

private:
  locale_t c_locale;
  locale_t previous = locale_t(0);
};

// A preferences file is a few kilobytes; anything far beyond is not one,
// and is not read into memory.
const int32 MAXIMUM_PREFERENCES_FILE_LENGTH = 1 << 22;

// Key codes that name a key; anything else from the file is no key at all,
// since the input code indexes its key state by the code.
const int16 LAST_KEY_CODE = SDLK_LAST - 1;

// A value the program cannot take gives way to its default on its own;
// the rest of the file stands.
void note_value_out_of_range(const char* what, long value, long default_value)
{
  // Logs and does nothing else: both callers have put the default into the record before they come
  // here.
  logNote("preferences: %s of %ld is out of range; the default %ld is used instead", what, value, default_value);
}

// One attribute of a record-filling element: its name, its form and the
// field it fills. Ranges are checked once the whole file is read.
struct attribute_binding {
  // The form must match the field's real type: the pointer is untyped, and read_into casts it by
  // the form without a check. A bool bound as int16_field would have two bytes written over its
  // one.
  enum kind { int16_field, uint16_field, int32_field, uint32_field, boolean_field, float_field, terminated_text,
              prefixed_text, ignored };
  const char* name;
  kind form;
  void* field;
  int32 length; // texts: the most characters
};

typedef std::vector<attribute_binding> (*binding_table)();

// An element whose attributes fill record fields through a table. The
// table is built on first use: the records' addresses never change.
class XML_RecordPrefsParser : public XML_ElementParser {
public:
  // The parsers are objects at namespace scope, so this can run before main; it just stores the
  // function, and the record pointers are read at the first attribute.
  XML_RecordPrefsParser(const char* name, binding_table table) : XML_ElementParser(name), table(table) {}

  bool on_attribute(const char* tag, const char* value) override
  {
    // An empty list means not built yet, so a table function should return at least one row, or it
    // would be run again for each attribute.
    if (bindings.empty())
      bindings = table();
    for (const attribute_binding& binding : bindings) {
      if (xml_names_equal(tag, binding.name))
        return read_into(binding, value);
    }
    return true; // unknown attributes are accepted and ignored
  }

protected:
  // The text forms take whatever they get and cut it to the row's length; numbers and booleans are
  // the forms that can be refused, and the reader's answer is passed on as the result.
  bool read_into(const attribute_binding& binding, const char* value)
  {
    switch (binding.form) {
    case attribute_binding::int16_field:
      return read_int16_value(value, *static_cast<int16*>(binding.field));
    case attribute_binding::uint16_field:
      return read_uint16_value(value, *static_cast<uint16*>(binding.field));
    case attribute_binding::int32_field:
      return read_int32_value(value, *static_cast<int32*>(binding.field));
    case attribute_binding::uint32_field:
      return read_uint32_value(value, *static_cast<uint32*>(binding.field));
    case attribute_binding::boolean_field:
      return read_boolean_value(value, *static_cast<bool*>(binding.field));
    case attribute_binding::float_field:
      return read_float_value(value, *static_cast<float*>(binding.field));
    case attribute_binding::terminated_text:
      // Looks at 65536 bytes of the value at most. The length in the row leaves out the
      // terminator: 255 characters for a 256-byte field.
      utf8_to_cstring(value, int(strnlen(value, 65536)), static_cast<char*>(binding.field), binding.length);
      return true;
    case attribute_binding::prefixed_text:
      // Here the length leaves out the leading count byte: 32 characters for the 33-byte name
      // field.
      utf8_to_pstring(value, int(strnlen(value, 65536)), static_cast<unsigned char*>(binding.field),
                      binding.length);
      return true;
    case attribute_binding::ignored:
      return true;
    }
    return true;
  }

private:
  binding_table table;
  std::vector<attribute_binding> bindings;
};

typedef attribute_binding ab;

// A name that write_graphics prints must stand here too. on_attribute accepts an unknown name in
// silence, so a mismatch would lose the setting at the next load without any message. The same
// holds for the other tables and their writers.
std::vector<attribute_binding> graphics_bindings()
{
  screen_mode_data& mode = graphics_prefs->screen_mode;
  return {
      {"scmode_size", ab::int16_field, &mode.size, 0},
      {"scmode_accel", ab::int16_field, &mode.acceleration, 0},
      {"scmode_highres", ab::boolean_field, &mode.high_resolution, 0},
      {"scmode_fullscreen", ab::boolean_field, &mode.fullscreen, 0},
      {"scmode_bitdepth", ab::int16_field, &mode.bit_depth, 0},
      {"scmode_gamma", ab::int16_field, &mode.gamma_level, 0},
      {"experimental_rendering", ab::boolean_field, &graphics_prefs->experimental_rendering, 0},
      {"double_corpse_limit", ab::boolean_field, &graphics_prefs->double_corpse_limit, 0},
  };
}

// Colour, team and difficulty can take any int16 at this point; validate_preferences puts back the
// default for those outside their range once the file has been read.
std::vector<attribute_binding> player_bindings()
{
  player_preferences_data& p = *player_prefs;
  return {
      {"name", ab::prefixed_text, p.name, PREFERENCES_NAME_LENGTH},
      {"color", ab::int16_field, &p.color, 0},
      {"team", ab::int16_field, &p.team, 0},
      {"last_time_ran", ab::uint32_field, &p.last_time_ran, 0},
      {"difficulty", ab::int16_field, &p.difficulty_level, 0},
      {"bkgd_music", ab::boolean_field, &p.background_music, 0},
  };
}

// The chase camera and crosshair fields have no entry in preference_ranges, so a number that can
// be read stands as the file gives it.
std::vector<attribute_binding> chase_cam_bindings()
{
  chase_cam_data& c = player_prefs->chase_cam;
  return {
      {"behind", ab::int16_field, &c.behind, 0},       {"upward", ab::int16_field, &c.upward, 0},
      {"rightward", ab::int16_field, &c.rightward, 0}, {"flags", ab::int16_field, &c.flags, 0},
      {"damping", ab::float_field, &c.damping, 0},     {"spring", ab::float_field, &c.spring, 0},
      {"opacity", ab::float_field, &c.opacity, 0},
  };
}

std::vector<attribute_binding> crosshair_bindings()
{
  crosshair_data& c = player_prefs->crosshairs;
  return {
      {"thickness", ab::int16_field, &c.thickness, 0}, {"from_center", ab::int16_field, &c.from_center, 0},
      {"length", ab::int16_field, &c.length, 0},       {"shape", ab::int16_field, &c.shape, 0},
      {"opacity", ab::float_field, &c.opacity, 0},
  };
}

// The sensitivities are raw fixed-point integers: the file holds the number as it is in memory,
// not a decimal fraction. The device is read here, but force_handheld_settings replaces it after
// the load.
std::vector<attribute_binding> input_bindings()
{
  input_preferences_data& i = *input_prefs;
  return {
      {"device", ab::int16_field, &i.input_device, 0},
      {"modifiers", ab::uint16_field, &i.modifiers, 0},
      {"sens_horizontal", ab::int32_field, &i.sens_horizontal, 0},
      {"sens_vertical", ab::int32_field, &i.sens_vertical, 0},
      {"mouse_acceleration", ab::boolean_field, &i.mouse_acceleration, 0},
      {"controlsetup", ab::uint16_field, &i.control_scheme, 0},
      {"invert", ab::boolean_field, &i.invert, 0},
  };
}

std::vector<attribute_binding> sound_bindings()
{
  sound_preferences_data& s = *sound_prefs;
  return {
      {"channels", ab::int16_field, &s.channel_count, 0},
      {"volume", ab::int16_field, &s.volume, 0},
      {"music_volume", ab::int16_field, &s.music_volume, 0},
      {"flags", ab::uint16_field, &s.flags, 0},
  };
}

// The protocol has no row because its value is a word, which XML_NetworkPrefsParser handles before
// it turns to this table. The two texts take 255 characters, one less than their fields, to leave
// room for the terminator.
std::vector<attribute_binding> network_bindings()
{
  network_preferences_data& n = *network_prefs;
  const int32 text_length = PREFERENCES_PATH_LENGTH - 1;
  return {
      {"microphone", ab::boolean_field, &n.allow_microphone, 0},
      {"untimed", ab::boolean_field, &n.game_is_untimed, 0},
      {"type", ab::int16_field, &n.type, 0},
      {"game_type", ab::int16_field, &n.game_type, 0},
      {"difficulty", ab::int16_field, &n.difficulty_level, 0},
      {"game_options", ab::uint16_field, &n.game_options, 0},
      {"time_limit", ab::int32_field, &n.time_limit, 0},
      {"kill_limit", ab::int16_field, &n.kill_limit, 0},
      {"entry_point", ab::int16_field, &n.entry_point, 0},
      {"autogather", ab::boolean_field, &n.autogather, 0},
      {"join_by_address", ab::boolean_field, &n.join_by_address, 0},
      {"join_address", ab::terminated_text, n.join_address, text_length},
      {"local_game_port", ab::uint16_field, &n.game_port, 0},
      {"use_speex_netmic_encoder", ab::boolean_field, &n.use_speex_encoder, 0},
      {"speex_encoder_quality", ab::uint16_field, &n.speex_encoder_quality, 0},
      {"speex_encoder_complexity", ab::uint16_field, &n.speex_encoder_complexity, 0},
      {"use_netscript", ab::boolean_field, &n.use_netscript, 0},
      {"netscript_file", ab::terminated_text, n.netscript_file, text_length},
      {"cheat_flags", ab::uint16_field, &n.cheat_flags, 0},
      {"advertise_on_metaserver", ab::boolean_field, &n.advertise_on_metaserver, 0},
  };
}

// Paths and search keys are separate rows: environment_apply tries the path first and uses the
// checksum or date when the path leads to no file.
std::vector<attribute_binding> environment_bindings()
{
  environment_preferences_data& e = *environment_prefs;
  const int32 text_length = PREFERENCES_PATH_LENGTH - 1;
  return {
      {"map_file", ab::terminated_text, e.map_file, text_length},
      {"physics_file", ab::terminated_text, e.physics_file, text_length},
      {"shapes_file", ab::terminated_text, e.shapes_file, text_length},
      {"sounds_file", ab::terminated_text, e.sounds_file, text_length},
      {"theme_dir", ab::terminated_text, e.theme_dir, text_length},
      {"map_checksum", ab::uint32_field, &e.map_checksum, 0},
      {"physics_checksum", ab::uint32_field, &e.physics_checksum, 0},
      {"shapes_mod_date", ab::uint32_field, &e.shapes_mod_date, 0},
      {"sounds_mod_date", ab::uint32_field, &e.sounds_mod_date, 0},
      {"group_by_directory", ab::boolean_field, &e.group_by_directory, 0},
      {"reduce_singletons", ab::boolean_field, &e.reduce_singletons, 0},
      {"non_vantro_warning", ab::boolean_field, &e.non_vantro_warning, 0},
  };
}

// "sensitivity" sets both axes at once.
class XML_InputPrefsParser : public XML_RecordPrefsParser {
public:
  XML_InputPrefsParser() : XML_RecordPrefsParser("input", input_bindings) {}
  // Attributes take effect in the order they arrive: sensitivity followed by sens_vertical leaves
  // the vertical axis with its own value, while the other order overwrites it. write_input prints
  // the two axes and not this shorthand.
  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "sensitivity")) {
      int32 sensitivity;
      if (!read_int32_value(value, sensitivity))
        return false;
      input_prefs->sens_horizontal = sensitivity;
      input_prefs->sens_vertical = sensitivity;
      return true;
    }
    return XML_RecordPrefsParser::on_attribute(tag, value);
  }
};

// The protocol by name.
class XML_NetworkPrefsParser : public XML_RecordPrefsParser {
public:
  XML_NetworkPrefsParser() : XML_RecordPrefsParser("network", network_bindings) {}
  // A word other than ring or star is an error and leaves the protocol as it was, so the record
  // still holds one of the two enum values.
  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "game_protocol")) {
      if (xml_names_equal(value, "ring")) {
        network_prefs->game_protocol = _network_game_protocol_ring;
        return true;
      }
      if (xml_names_equal(value, "star")) {
        network_prefs->game_protocol = _network_game_protocol_star;
        return true;
      }
      set_error_string("unknown game protocol");
      return false;
    }
    return XML_RecordPrefsParser::on_attribute(tag, value);
  }
};

// The crosshair colour goes through a one-colour list of its own, so that a
// refused colour element leaves the colour as it was.
class XML_CrosshairsPrefsParser : public XML_RecordPrefsParser {
public:
  XML_CrosshairsPrefsParser() : XML_RecordPrefsParser("crosshairs", crosshair_bindings) {}
  // The colour parser is one object shared with the void and landscapes elements, so it has to be
  // bound again whenever one of them starts. Beginning with the present colour means that an
  // element without a colour child writes the same colour back in on_end.
  bool on_start() override
  {
    colour = player_prefs->crosshairs.color;
    bind_color_parser(&colour, 0);
    return true;
  }
  bool on_end() override
  {
    player_prefs->crosshairs.color = colour;
    return true;
  }

private:
  rgb_color colour = {0, 0, 0};
};

// The colour child of "void" is read and dropped.
class XML_VoidPrefsParser : public XML_ElementParser {
public:
  XML_VoidPrefsParser() : XML_ElementParser("void") {}
  bool on_start() override
  {
    // Without this binding the shared colour parser would still lead to the target of an earlier
    // element, and a colour meant to be dropped could land there.
    bind_color_parser(&dropped, 0);
    return true;
  }
  bool on_end() override { return true; }

private:
  rgb_color dropped = {0, 0, 0};
};

// Eight landscape colours, read and dropped.
class XML_LandscapePrefsParser : public XML_ElementParser {
public:
  XML_LandscapePrefsParser() : XML_ElementParser("landscapes") {}
  bool on_start() override
  {
    std::memset(colours, 0, sizeof(colours));
    // The count must agree with the size of the array, since the colour children are stored into
    // it.
    bind_color_parser(colours, 8);
    return true;
  }
  bool on_end() override { return true; }

private:
  rgb_color colours[8];
};

// Texture settings are not used: the element is always an error.
class XML_TexturePrefsParser : public XML_ElementParser {
public:
  XML_TexturePrefsParser() : XML_ElementParser("texture") {}
  bool on_start() override
  {
    for (bool& p : present)
      p = false;
    return true;
  }
  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "index")) {
      set_error_string("texture settings are not used");
      return false;
    }
    static const char* const names[4] = {"near_filter", "far_filter", "resolution", "color_format"};
    for (int i = 0; i < 4; ++i) {
      if (xml_names_equal(tag, names[i])) {
        if (!read_int16_value(value, values[i]))
          return false;
        present[i + 1] = true;
        return true;
      }
    }
    return true;
  }
  bool on_attributes_done() override
  {
    // present[0] stands for the index and stays false, because an index attribute is refused
    // above; an element without one is refused here instead.
    if (!present[0]) {
      set_attributes_missing_error();
      return false;
    }
    return true;
  }

private:
  bool present[5] = {false, false, false, false, false}; // index, then the four values
  int16 values[4] = {0, 0, 0, 0};
};

// Collects index and action in either order and writes the record once both are there, so an
// incomplete element leaves the button's old action alone. With index 2 and action left_trigger,
// mouse_button_actions[2] becomes 1.
class XML_MouseButtonPrefsParser : public XML_ElementParser {
public:
  XML_MouseButtonPrefsParser() : XML_ElementParser("mouse_button") {}
  bool on_start() override
  {
    // One parser object handles the mouse_button elements in turn; without the reset a missing
    // attribute would go unnoticed and take the previous element's value.
    index_seen = action_seen = false;
    return true;
  }
  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "index")) {
      int16 number;
      // The bounds 0 to 4 keep the write in on_attributes_done inside the record's array.
      if (!read_bounded_int16_value(value, number, 0, MAXIMUM_MOUSE_BUTTONS - 1))
        return false;
      index = number;
      index_seen = true;
      return true;
    }
    if (xml_names_equal(tag, "action")) {
      // The position in this list is the number stored, so its order must follow the mouse button
      // enum; mouse_button_action_name does the reverse when the file is written.
      static const char* const names[3] = {"none", "left_trigger", "right_trigger"};
      for (int16 a = 0; a < 3; ++a) {
        if (xml_names_equal(value, names[a])) {
          action = a;
          action_seen = true;
          return true;
        }
      }
      set_error_string("unknown mouse button action");
      return false;
    }
    return true;
  }
  bool on_attributes_done() override
  {
    if (!index_seen || !action_seen) {
      set_attributes_missing_error();
      return false;
    }
    input_prefs->mouse_button_actions[index] = action;
    return true;
  }

private:
  int16 index = 0;
  int16 action = 0;
  bool index_seen = false;
  bool action_seen = false;
};

// Binds one of the 21 actions to a key. Like the mouse button parser it needs both attributes, but
// a number that names no key is not an error: the action then takes its default key and the log
// gets a note.
class XML_KeyPrefsParser : public XML_ElementParser {
public:
  XML_KeyPrefsParser() : XML_ElementParser("sdl_key") {}
  bool on_start() override
  {
    index_seen = value_seen = false;
    return true;
  }
  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "index")) {
      int16 number;
      // An index outside 0 to 20 is refused, since it picks the entry of keycodes that gets
      // written.
      if (!read_bounded_int16_value(value, number, 0, NUMBER_OF_KEYS - 1))
        return false;
      index = number;
      index_seen = true;
      return true;
    }
    if (xml_names_equal(tag, "value")) {
      // Wider than a key code, so that any number names no key rather
      // than being refused and leaving the old binding.
      if (!read_int32_value(value, key_code))
        return false;
      value_seen = true;
      return true;
    }
    return true;
  }
  bool on_attributes_done() override
  {
    if (!index_seen || !value_seen) {
      set_attributes_missing_error();
      return false;
    }
    // A value of 40000 fits int32 but is above any int16 key code, so it ends up here, as does -1.
    // The test must come before the cast below, which could turn 40000 into a negative code.
    if (key_code < 0 || key_code > LAST_KEY_CODE) {
      // Not a key, and the input code indexes its key state by the code:
      // the action gets its default key, as any value out of its range does.
      int16 defaults[NUMBER_OF_KEYS];
      // The defaults go into a local array so that the bindings already read for other actions
      // stay as they are.
      set_default_keys(defaults, 0);
      input_prefs->keycodes[index] = defaults[index];
      char what[32];
      snprintf(what, sizeof(what), "sdl_key %d", int(index));
      note_value_out_of_range(what, key_code, defaults[index]);
      return true;
    }
    input_prefs->keycodes[index] = int16(key_code);
    return true;
  }

private:
  int16 index = 0;
  int32 key_code = 0;
  bool index_seen = false;
  bool value_seen = false;
};

// The top element: a file in which it never starts is no preferences file.
class XML_SolePrefsParser : public XML_ElementParser {
public:
  XML_SolePrefsParser() : XML_ElementParser("sole_prefs") {}
  // Set at the start tag, so a sole_prefs element with refused values inside still counts.
  // read_and_parse clears the flag before each parse, because this parser outlives a single load.
  bool on_start() override
  {
    started = true;
    return true;
  }
  bool started = false;
};

// Tells a text that is not well-formed from one whose elements refused a
// value: only the first cannot be read through.
class preferences_data_block : public XML_DataBlock {
public:
  bool syntax_error = false;
  std::string syntax_error_text;

protected:
  void on_parse_error(const char* text, int line) override
  {
    syntax_error = true;
    char where[64];
    snprintf(where, sizeof(where), " at line %d", line);
    // The text and line are kept for the reason that read_and_parse reports. A null text becomes
    // an empty one, since a std::string may not be built from null.
    syntax_error_text = std::string(text ? text : "") + where;
    XML_DataBlock::on_parse_error(text, line);
  }
};

// Stands above the document: its one child is sole_prefs, and parsing starts from here.
XML_ElementParser root_parser("");
XML_SolePrefsParser sole_prefs_parser;
XML_RecordPrefsParser graphics_parser("graphics", graphics_bindings);
XML_VoidPrefsParser void_parser;
XML_LandscapePrefsParser landscape_parser;
XML_TexturePrefsParser texture_parser;
XML_RecordPrefsParser player_parser("player", player_bindings);
XML_RecordPrefsParser chase_cam_parser("chase_cam", chase_cam_bindings);
XML_CrosshairsPrefsParser crosshairs_parser;
XML_InputPrefsParser input_parser;
XML_MouseButtonPrefsParser mouse_button_parser;
// This and mac_fsspec_parser are plain base-class parsers with no link to the records, so nothing
// those elements hold reaches the settings.
XML_ElementParser mac_key_parser("mac_key");
XML_KeyPrefsParser key_parser;
XML_RecordPrefsParser sound_parser("sound", sound_bindings);
XML_NetworkPrefsParser network_parser;
XML_ElementParser mac_fsspec_parser("mac_fsspec");
XML_RecordPrefsParser environment_parser("environment", environment_bindings);

// Kept between loads, with the tree attached by link_parsers; read_and_parse gives it a new buffer
// and clears its error mark for each reading.
preferences_data_block preferences_block;
bool parsers_linked = false;

// Each entry gives a parent and its children. The colour parser hangs under three parents and
// mac_fsspec_parser under two, so these are shared objects, and the parent's on_start decides
// where a colour goes. This has to run before the first parse, which preferences_load sees to, and
// once is enough.
void link_parsers()
{
  xml_build_tree({
      {&root_parser, {&sole_prefs_parser}},
      {&sole_prefs_parser,
       {&graphics_parser, &player_parser, &input_parser, &sound_parser, &network_parser, &environment_parser}},
      {&graphics_parser, {&void_parser, &landscape_parser, &texture_parser}},
      {&void_parser, {get_color_parser()}},
      {&landscape_parser, {get_color_parser()}},
      {&player_parser, {&chase_cam_parser, &crosshairs_parser}},
      {&crosshairs_parser, {get_color_parser()}},
      {&input_parser, {&mouse_button_parser, &mac_key_parser, &key_parser}},
      {&network_parser,
       {star_configuration_parser(), ring_configuration_parser(), metaserver_configuration_parser(),
        &mac_fsspec_parser}},
      {&environment_parser, {&mac_fsspec_parser}},
  });
  preferences_block.CurrentElement = &root_parser;
  preferences_block.set_source_name("[Preferences]");
  parsers_linked = true;
}

// ---- Ranges ----

// The records whose fields have ranges, or copies of them.
struct record_set {
  graphics_preferences_data* graphics;
  player_preferences_data* player;
  input_preferences_data* input;
  sound_preferences_data* sound;
  network_preferences_data* network;
};

// A 16-bit field of a record, signed or not.
struct field_ref {
  // One of the two pointers is set, by the constructor that fits the field, and the other stays
  // null. value() widens either kind to int32, so an unsigned 65535 stays 65535 and is not
  // compared as -1.
  field_ref(int16& field) : signed_field(&field) {}
  field_ref(uint16& field) : unsigned_field(&field) {}
  int32 value() const { return signed_field ? int32(*signed_field) : int32(*unsigned_field); }
  // Both references must be of the same kind, because the branch looks at this one's pointer
  // alone; validate_preferences gets the two from the same rule, which ensures it.
  void take_from(const field_ref& other) const
  {
    if (signed_field)
      *signed_field = *other.signed_field;
    else
      *unsigned_field = *other.unsigned_field;
  }
  int16* signed_field = nullptr;
  uint16* unsigned_field = nullptr;
};

// A field's range: minimum to maximum, and when valid is given, only the
// values it accepts among them.
struct range_rule {
  const char* name; // element and attribute
  // Takes the record set as a parameter so that one rule finds the field both in the live records
  // and in the copies of the defaults.
  field_ref (*field)(const record_set&);
  int32 minimum;
  int32 maximum;
  bool (*valid)(int32);
};

// Needed beside the range 8 to 32, which would let 24 through: 24 fails here, and the depth goes
// back to its default of 16.
bool is_bit_depth(int32 depth) { return depth == 8 || depth == 16 || depth == 32; }

// Every ranged field of the file. The view size and the input device are
// forced after every reading, and the mouse button actions and the protocol
// are read by name, so none of them can stand out of range.
const range_rule preference_ranges[] = {
    {"graphics scmode_accel", [](const record_set& r) { return field_ref(r.graphics->screen_mode.acceleration); }, 0,
     1, nullptr},
    {"graphics scmode_bitdepth", [](const record_set& r) { return field_ref(r.graphics->screen_mode.bit_depth); }, 8,
     32, is_bit_depth},
    {"graphics scmode_gamma", [](const record_set& r) { return field_ref(r.graphics->screen_mode.gamma_level); }, 0,
     7, nullptr},
    {"player color", [](const record_set& r) { return field_ref(r.player->color); }, 0, 7, nullptr},
    {"player team", [](const record_set& r) { return field_ref(r.player->team); }, 0, 7, nullptr},
    {"player difficulty", [](const record_set& r) { return field_ref(r.player->difficulty_level); }, 0, 4, nullptr},
    {"input controlsetup", [](const record_set& r) { return field_ref(r.input->control_scheme); }, 0, 3, nullptr},
    {"sound channels", [](const record_set& r) { return field_ref(r.sound->channel_count); }, 0, 8, nullptr},
    {"sound volume", [](const record_set& r) { return field_ref(r.sound->volume); }, 0, 8, nullptr},
    {"network type", [](const record_set& r) { return field_ref(r.network->type); }, 0, 3, nullptr},
    {"network game_type", [](const record_set& r) { return field_ref(r.network->game_type); }, 0, 7, nullptr},
    {"network difficulty", [](const record_set& r) { return field_ref(r.network->difficulty_level); }, 0, 4, nullptr},
    {"network game_protocol", [](const record_set& r) { return field_ref(r.network->game_protocol); }, 0, 1,
     nullptr},
};

// The defaults every reading starts from, kept to put back the fields the
// file gave out of range.
struct default_records {
  graphics_preferences_data graphics;
  player_preferences_data player;
  input_preferences_data input;
  sound_preferences_data sound;
  network_preferences_data network;

  // Copies the live records, so it must be built after set_preferences_defaults and before the
  // file is parsed; any later it would hold the file's values instead of the defaults.
  default_records()
      : graphics(*graphics_prefs), player(*player_prefs), input(*input_prefs), sound(*sound_prefs),
        network(*network_prefs)
  {
  }
  // The pointers lead into this object, so the set is usable for as long as the object lives.
  record_set records() { return {&graphics, &player, &input, &sound, &network}; }
};

// Values that the rest of the program cannot take.
void validate_preferences(default_records& defaults)
{
  const record_set live = {graphics_prefs, player_prefs, input_prefs, sound_prefs, network_prefs};
  const record_set fallback = defaults.records();
  for (const range_rule& rule : preference_ranges) {
    const field_ref field = rule.field(live);
    const int32 value = field.value();
    if (value >= rule.minimum && value <= rule.maximum && (!rule.valid || rule.valid(value)))
      continue;
    // The refused number was copied out above, so the note can name both: a player colour of 9,
    // against a range of 0 to 7, becomes 0, and the log gives the 9 and the 0.
    const field_ref default_field = rule.field(fallback);
    field.take_from(default_field);
    note_value_out_of_range(rule.name, value, default_field.value());
  }
  // Either value passes its own range, but the pair is not accepted: acceleration 1 with 8 bits is
  // raised to 16 bits. This follows the loop because it compares values that the loop may have
  // replaced.
  screen_mode_data& mode = graphics_prefs->screen_mode;
  if (mode.acceleration == 1 && mode.bit_depth == 8)
    mode.bit_depth = 16;
}

// The handheld has one screen mode and no mouse.
void force_handheld_settings()
{
  // Runs after the file is read, so these four values win over both the file and the defaults,
  // which ask for high resolution. A later save writes the forced values unless something changes
  // them in between.
  input_prefs->input_device = _keyboard_or_game_pad;
  graphics_prefs->screen_mode.fullscreen = false;
  graphics_prefs->screen_mode.high_resolution = false;
  graphics_prefs->screen_mode.size = 2;
}

// ---- Reading ----

// What a reading of the file came to.
struct reading {
  // Unreadable: not read through to its end, so that a rewrite would lose
  // what it holds.
  enum outcome { read_through, unreadable } result = read_through;
  bool errors = false; // read through, with values refused
  std::string why;     // unreadable: for the log
};

// strerror(0) would read like a message of success, so zero gets words of its own.
std::string error_text(int error) { return error ? std::strerror(error) : "unknown error"; }

// Reads the whole file into memory and parses it.
reading read_and_parse(FileStream& stream)
{
  reading r;
  // Every early return below leaves this result in place; it changes at the end, once the text has
  // been parsed through and sole_prefs was seen.
  r.result = reading::unreadable;
  int32 length = 0;
  if (!stream.get_length(length) || length < 0) {
    r.why = "its length cannot be found (" + error_text(stream.get_error()) + ")";
    return r;
  }
  if (length == 0) {
    r.why = "it is empty";
    return r;
  }
  // The limit is 1 << 22, or 4194304 bytes. The test stands before the allocation, so an oversized
  // file costs no memory.
  if (length > MAXIMUM_PREFERENCES_FILE_LENGTH) {
    r.why = "it is " + std::to_string(length) + " bytes long, far too long to be one";
    return r;
  }
  // One byte more than the file keeps the text zero-terminated; BufLen below gives the length
  // without it.
  std::vector<char> buffer(size_t(length) + 1, 0);
  if (!stream.read(length, buffer.data())) {
    r.why = "it cannot be read (" + error_text(stream.get_error()) + ")";
    return r;
  }
  stream.close();
  // The block and the top parser live for the whole run, so marks left by an earlier reading have
  // to be cleared first.
  preferences_block.syntax_error = false;
  sole_prefs_parser.started = false;
  preferences_block.Buffer = buffer.data();
  preferences_block.BufLen = length;
  const bool clean = preferences_block.parse();
  // The buffer dies with this function, and the long-lived block must not keep its address.
  preferences_block.Buffer = nullptr;
  preferences_block.BufLen = 0;
  // Tested before the top element, because a syntax error is the more exact reason and can also be
  // what kept sole_prefs from starting.
  if (preferences_block.syntax_error) {
    r.why = "it is not a well-formed file: " + preferences_block.syntax_error_text;
    return r;
  }
  if (!sole_prefs_parser.started) {
    r.why = "its top element is not sole_prefs";
    return r;
  }
  r.result = reading::read_through;
  // When parse answers false without a syntax error, some element refused a value; the file as a
  // whole still counts as read.
  r.errors = !clean;
  return r;
}

// The file the save writes.
FileSpecifier saved_preferences_file()
{
  // Entry 4 of the same string set that preferences_load uses, so loading and saving start from
  // one name. A missing string is replaced by an empty one because append_part is not to be handed
  // a null.
  const char* file_name = get_cstring_from_set(DEFAULT_FILE_NAMES_SET, 4);
  FileSpecifier file = preferences_dir;
  file.append_part(file_name ? file_name : "");
  return file;
}

// Compares device and inode, so two spellings of a path, or a symbolic link and its target, count
// as one file. False when either path cannot be examined.
bool same_file(const char* a, const char* b)
{
  struct stat first, second;
  return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// Compares in steps of 4096 bytes. Two equal files of 10000 bytes take reads of 4096, 4096 and
// 1808, and the short read ends the loop; at 8192 bytes a read of zero ends it. A file that cannot
// be opened gives false.
bool same_bytes(const std::string& a, const std::string& b)
{
  FILE* first = fopen(a.c_str(), "rb");
  FILE* second = first ? fopen(b.c_str(), "rb") : nullptr;
  bool same = first && second;
  char one[4096], other[4096];
  while (same) {
    const size_t got = fread(one, 1, sizeof(one), first);
    // The counts are compared first, so memcmp runs just over bytes that both reads delivered.
    same = fread(other, 1, sizeof(other), second) == got && std::memcmp(one, other, got) == 0;
    if (got < sizeof(one)) {
      // A short read means either the end of the file or an error. An error must not pass for
      // equality, or a damaged file could be taken for one that is kept already.
      same = same && !ferror(first) && !ferror(second);
      break;
    }
  }
  if (first)
    fclose(first);
  if (second)
    fclose(second);
  return same;
}

// Names for damaged files kept aside: ".unreadable", then ".unreadable-2"
// and on, so that a damaged file never takes the place of an older one.
const int MAXIMUM_KEPT_FILES = 99;

std::string kept_file_name(const std::string& path, int n)
{
  return n == 1 ? path + ".unreadable" : path + ".unreadable-" + std::to_string(n);
}

// Sets a damaged file aside before a save can replace it; where its bytes
// are afterwards (its own path when no save replaces it), or empty when
// they could not be kept.
std::string keep_unreadable_file(FileSpecifier& file)
{
  FileSpecifier saved = saved_preferences_file();
  const std::string path = file.get_path_string();
  // A damaged file found elsewhere, for instance on the data path, is not the one a save replaces,
  // so it stays where it is and its own path is the answer.
  if (!same_file(path.c_str(), saved.get_path()))
    return path;
  for (int n = 1; n <= MAXIMUM_KEPT_FILES; ++n) {
    const std::string kept = kept_file_name(path, n);
    struct stat status;
    // rename would replace an existing file without a word, so the name is tested first. lstat
    // does not follow links, so even a link that leads nowhere counts as a taken name.
    if (lstat(kept.c_str(), &status) == 0) {
      // The same damaged bytes can turn up at more than one start; finding them under an earlier
      // name keeps copies from piling up.
      if (same_bytes(path, kept))
        return kept; // kept already
      continue;
    }
    // ENOENT means that the name is free. After any other error it cannot be told whether
    // something is there, so the search stops.
    if (errno != ENOENT)
      break;
    if (std::rename(path.c_str(), kept.c_str()) == 0)
      return kept;
    logError("Couldn't move the damaged preferences file to \"%s\": %s", kept.c_str(),
             error_text(errno).c_str());
    // A copy leaves the original in place, which is enough: a save may then replace it without
    // loss. When the copy fails too, no further name is tried.
    FileSpecifier copy(kept);
    if (copy.copy_contents_from(file))
      return kept;
    break;
  }
  logError("The damaged preferences file \"%s\" could not be kept aside", path.c_str());
  return std::string();
}

// What the player is told about the preferences at start-up, once the
// dialogs can show it; empty when there is nothing to tell.
std::string preferences_notice;

void tell_about_unreadable_file(const FileSpecifier& file, const reading& r, const std::string& kept)
{
  // The exact reason goes to the log alone. The player gets the plainer text below, on standard
  // error at once and in a dialog when show_preferences_notice takes it from preferences_notice.
  logError("The preferences file \"%s\" cannot be read: %s", file.get_path(), r.why.c_str());
  std::string text =
      "Corvane could not read its preferences file (it is damaged), so some or all settings are back to their "
      "defaults. ";
  if (kept.empty())
    text += "The damaged file could not be kept.";
  else
    text += "The damaged file is kept as \"" + kept + "\".";
  logError("%s", text.c_str());
  fprintf(stderr, "%s\n", text.c_str());
  preferences_notice = text;
}

} // namespace

// Defaults come first, then the file over them, then the range check, then the handheld's fixed
// values; a later step overrides an earlier one, so the order must stay. Without a file the last
// two steps still run, on the defaults.
void preferences_load()
{
  if (!parsers_linked)
    link_parsers();
  // Lives to the end of the function, so that the parse below reads "0.5" the same way under a
  // locale with a decimal comma.
  c_locale_scope numbers_in_c_locale;

  set_preferences_defaults();
  // Taken between setting the defaults and reading the file; validate_preferences restores single
  // fields from it.
  default_records defaults;

  const char* file_name = get_cstring_from_set(DEFAULT_FILE_NAMES_SET, 4);
  if (!file_name)
    file_name = "";
  FileSpecifier file = preferences_dir;
  file.append_part(file_name);
  file.append_part(".txt");
  FileStream stream;
  bool from_data_path = false;
  bool opened = file.open_file(stream);
  // The preferences directory is tried first and the data path is the fallback. After a success
  // here, file names the one found there, which the messages and keep_unreadable_file then work
  // with.
  if (!opened && find_in_data_path(file, file_name)) {
    from_data_path = true;
    opened = file.open_file(stream);
  }

  if (opened) {
    const reading r = read_and_parse(stream);
    // An early return of read_and_parse can leave the stream open; it is closed here before
    // keep_unreadable_file may rename the file.
    if (stream.is_open())
      stream.close();
    if (r.result == reading::unreadable) {
      tell_about_unreadable_file(file, r, keep_unreadable_file(file));
    } else if (r.errors) {
      show_alert_dialog(from_data_path
                            ? "There were default preferences-file parsing errors (see Corvane Log.txt for details)"
                            : "There were preferences-file parsing errors (see Corvane Log.txt for details)",
                        infoError);
    }
  }

  validate_preferences(defaults);
  // An absent or refused file has been settled by the defaults and the messages above, so it must
  // not remain as the game's pending error.
  game_error_clear();
  force_handheld_settings();
}

void show_preferences_notice()
{
  if (preferences_notice.empty())
    return;
  std::string text;
  // Swapping empties the stored notice before the dialog opens, so a second call finds nothing to
  // show.
  text.swap(preferences_notice);
  show_alert_dialog(text.c_str(), infoError);
}

void initialize_preferences()
{
  logContext("initializing preferences");
  static bool initialized = false;
  if (initialized)
    return;
  // Set before the load, so a call made while the load is running returns at once instead of
  // starting another.
  initialized = true;
  preferences_load(); // links the parsers on its first call
  // "./gp2x.conf" replaces the scheme and inversion just read and chooses
  // the button map; without one the preferences' scheme chooses it.
  if (!read_control_scheme_file())
    apply_control_scheme(input_prefs->control_scheme);
}

namespace {

// The file the field names, or one found by its checksum or date on the
// data search path.
bool find_environment_file(FileSpecifier& file, const char* path, file_type_code type, bool by_checksum,
                           uint32 key)
{
  // A bounded copy with a terminator of its own, so a field filled to its last byte is still not
  // read past its end; 255 characters are the most that count.
  char bounded[PREFERENCES_PATH_LENGTH];
  std::strncpy(bounded, path, PREFERENCES_PATH_LENGTH - 1);
  bounded[PREFERENCES_PATH_LENGTH - 1] = 0;
  file = FileSpecifier(bounded);
  // An existing file at the stored path is taken without comparing its checksum or date; those
  // come into use when the path is empty or leads to no file.
  if (bounded[0] && file.exists_as_file())
    return true;
  // The key is a checksum for map and physics files and a modification date for shapes and sounds;
  // by_checksum tells which search fits it.
  return by_checksum ? search_wad_by_checksum(file, type, key) : search_file_by_date(file, type, int32(key));
}

} // namespace

void environment_apply()
{
  // Without a map file the default map is selected, while for physics, shapes and sounds a failed
  // search skips the step and leaves in use what was there before.
  environment_preferences_data& e = *environment_prefs;
  FileSpecifier file;
  if (find_environment_file(file, e.map_file, _file_type_map, true, e.map_checksum))
    select_map_file(file);
  else
    select_default_map();
  if (find_environment_file(file, e.physics_file, _file_type_physics, true, e.physics_checksum)) {
    select_physics_file(file);
    load_physics_file();
  }
  if (find_environment_file(file, e.shapes_file, _file_type_shapes, false, e.shapes_mod_date))
    read_collection_headers(file);
  if (find_environment_file(file, e.sounds_file, _file_type_sounds, false, e.sounds_mod_date)) {
    // The old file's groups go first: its table is about to be discarded.
    stop_all_sounds_and_unload();
    open_sound_file(file);
  }
}

const char* bool_text(bool value) { return value ? "true" : "false"; }

// XML 1.0 allows few control characters, even as references, so codes below 32 become a dollar
// sign and are lost for the next load. The five markup characters get their named entities, and
// codes from 127 up a hexadecimal reference (xe9 for 0xE9), which keeps the file plain ASCII
// whatever the text holds.
void write_escaped_char(FILE* file, uint8 c)
{
  if (c < 32)
    fputs("$", file);
  else if (c == '"')
    fputs("&quot;", file);
  else if (c == '&')
    fputs("&amp;", file);
  else if (c == '\'')
    fputs("&apos;", file);
  else if (c == '<')
    fputs("&lt;", file);
  else if (c == '>')
    fputs("&gt;", file);
  else if (c >= 127)
    fprintf(file, "&#x%x;", unsigned(c));
  else
    fputc(c, file);
}

void write_terminated_text_attribute(FILE* file, const char* prefix, const char* text, const char* suffix)
{
  fputs(prefix, file);
  // Stops at the terminator or after 256 characters, the size of the record's path fields, so a
  // field without a terminator is not read past its end.
  for (size_t i = 0; i < PREFERENCES_PATH_LENGTH && text[i]; ++i)
    write_escaped_char(file, uint8(text[i]));
  fputs(suffix, file);
}

void write_prefixed_text_attribute(FILE* file, const char* prefix, const unsigned char* text, const char* suffix)
{
  fputs(prefix, file);
  // The first byte is the count and the characters start at index 1: a count of 3 writes text[1]
  // to text[3]. No terminator is looked for.
  for (int i = 1; i <= text[0]; ++i)
    write_escaped_char(file, text[i]);
  fputs(suffix, file);
}

// A channel of 65535 comes out as 1.000000 and one of 32768 as 0.500008. %f prints the thread's
// decimal point, so a caller that writes the file must hold a c_locale_scope, as preferences_save
// does.
void write_color_element(FILE* file, const rgb_color& color, const char* prefix, const char* suffix)
{
  const float scale = 1.0f / 65535.0f;
  fprintf(file, "%s<color red=\"%f\" green=\"%f\" blue=\"%f\"/>%s", prefix, double(float(color.red) * scale),
          double(float(color.green) * scale), double(float(color.blue) * scale), suffix);
}

namespace {

void write_graphics(FILE* f)
{
  const screen_mode_data& mode = graphics_prefs->screen_mode;
  fprintf(f, "<graphics\n");
  fprintf(f, "  scmode_size=\"%hd\"\n", mode.size);
  fprintf(f, "  scmode_accel=\"%hd\"\n", mode.acceleration);
  fprintf(f, "  scmode_highres=\"%s\"\n", bool_text(mode.high_resolution));
  fprintf(f, "  scmode_fullscreen=\"%s\"\n", bool_text(mode.fullscreen));
  fprintf(f, "  scmode_bitdepth=\"%hd\"\n", mode.bit_depth);
  fprintf(f, "  scmode_gamma=\"%hd\"\n", mode.gamma_level);
  // Kept over a restart like every other setting the file can carry.
  fprintf(f, "  double_corpse_limit=\"%s\"\n", bool_text(graphics_prefs->double_corpse_limit));
  fprintf(f, "></graphics>\n\n");
}

// The attributes must be out before the start tag is closed; chase_cam and crosshairs follow as
// child elements, the shape that link_parsers sets up for reading. The name is free text and goes
// through the escaping writer.
void write_player(FILE* f)
{
  const player_preferences_data& p = *player_prefs;
  fprintf(f, "<player\n");
  write_prefixed_text_attribute(f, "  name=\"", p.name, "\"\n");
  fprintf(f, "  color=\"%hd\"\n", p.color);
  fprintf(f, "  team=\"%hd\"\n", p.team);
  fprintf(f, "  last_time_ran=\"%" PRIu32 "\"\n", p.last_time_ran);
  fprintf(f, "  difficulty=\"%hd\"\n", p.difficulty_level);
  fprintf(f, "  bkgd_music=\"%s\"\n", bool_text(p.background_music));
  fprintf(f, ">\n");
  const chase_cam_data& c = p.chase_cam;
  fprintf(f, "  <chase_cam behind=\"%hd\" upward=\"%hd\" rightward=\"%hd\" flags=\"%hd\"\n", c.behind, c.upward,
          c.rightward, c.flags);
  fprintf(f, "    damping=\"%f\" spring=\"%f\" opacity=\"%f\"/>\n", double(c.damping), double(c.spring),
          double(c.opacity));
  const crosshair_data& x = p.crosshairs;
  fprintf(f, "  <crosshairs\n");
  fprintf(f, "    thickness=\"%hd\" from_center=\"%hd\" length=\"%hd\"\n", x.thickness, x.from_center, x.length);
  fprintf(f, "    shape=\"%hd\" opacity=\"%f\"\n", x.shape, double(x.opacity));
  fprintf(f, "  >\n");
  // Written as a child element, not as attributes, because the crosshairs parser reads the colour
  // through the shared colour parser.
  write_color_element(f, x.color, "    ", "\n");
  fprintf(f, "  </crosshairs>\n");
  fprintf(f, "</player>\n\n");
}

// The reverse of the word list in XML_MouseButtonPrefsParser. The two must change together, or a
// saved word would be refused at the next load. A number outside the enum is written as none.
const char* mouse_button_action_name(int16 action)
{
  switch (action) {
  case _mouse_button_fires_left_trigger:
    return "left_trigger";
  case _mouse_button_fires_right_trigger:
    return "right_trigger";
  default:
    return "none";
  }
}

void write_input(FILE* f)
{
  const input_preferences_data& i = *input_prefs;
  fprintf(f, "<input\n");
  fprintf(f, "  device=\"%hd\"\n", i.input_device);
  fprintf(f, "  modifiers=\"%hu\"\n", i.modifiers);
  fprintf(f, "  sens_horizontal=\"%" PRId32 "\"\n", i.sens_horizontal);
  fprintf(f, "  sens_vertical=\"%" PRId32 "\"\n", i.sens_vertical);
  fprintf(f, "  mouse_acceleration=\"%s\"\n", bool_text(i.mouse_acceleration));
  fprintf(f, "  controlsetup=\"%hu\"\n", i.control_scheme);
  fprintf(f, "  invert=\"%s\"\n", bool_text(i.invert));
  fprintf(f, ">\n");
  // The two loops write an entry for each of the 5 buttons and 21 keys, changed or not, so a load
  // of this file replaces the default bindings as a whole.
  for (int16 b = 0; b < MAXIMUM_MOUSE_BUTTONS; ++b)
    fprintf(f, "  <mouse_button index=\"%hd\" action=\"%s\"/>\n", b,
            mouse_button_action_name(i.mouse_button_actions[b]));
  for (int16 k = 0; k < NUMBER_OF_KEYS; ++k)
    fprintf(f, "  <sdl_key index=\"%hd\" value=\"%hd\"/>\n", k, i.keycodes[k]);
  fprintf(f, "</input>\n\n");
}

void write_sound(FILE* f)
{
  const sound_preferences_data& s = *sound_prefs;
  fprintf(f, "<sound\n");
  fprintf(f, "  channels=\"%hd\"\n", s.channel_count);
  fprintf(f, "  volume=\"%hd\"\n", s.volume);
  fprintf(f, "  music_volume=\"%hd\"\n", s.music_volume);
  // The word is written whole, so bits without a name in the record's header survive a load and a
  // save.
  fprintf(f, "  flags=\"%hu\"\n", s.flags);
  fprintf(f, "/>\n\n");
}

void write_network(FILE* f)
{
  const network_preferences_data& n = *network_prefs;
  fprintf(f, "<network\n");
  fprintf(f, "  microphone=\"%s\"\n", bool_text(n.allow_microphone));
  fprintf(f, "  untimed=\"%s\"\n", bool_text(n.game_is_untimed));
  fprintf(f, "  type=\"%hd\"\n", n.type);
  fprintf(f, "  game_type=\"%hd\"\n", n.game_type);
  fprintf(f, "  difficulty=\"%hd\"\n", n.difficulty_level);
  fprintf(f, "  game_options=\"%hu\"\n", n.game_options);
  fprintf(f, "  time_limit=\"%" PRId32 "\"\n", n.time_limit);
  fprintf(f, "  kill_limit=\"%hd\"\n", n.kill_limit);
  fprintf(f, "  entry_point=\"%hd\"\n", n.entry_point);
  fprintf(f, "  autogather=\"%s\"\n", bool_text(n.autogather));
  fprintf(f, "  join_by_address=\"%s\"\n", bool_text(n.join_by_address));
  write_terminated_text_attribute(f, "  join_address=\"", n.join_address, "\"\n");
  fprintf(f, "  local_game_port=\"%hu\"\n", n.game_port);
  // Whatever is not the ring protocol is written as star, so the word is one that the parser
  // accepts.
  fprintf(f, "  game_protocol=\"%s\"\n", n.game_protocol == _network_game_protocol_ring ? "ring" : "star");
  fprintf(f, "  use_speex_netmic_encoder=\"%s\"\n", bool_text(n.use_speex_encoder));
  fprintf(f, "  speex_encoder_quality=\"%hu\"\n", n.speex_encoder_quality);
  fprintf(f, "  speex_encoder_complexity=\"%hu\"\n", n.speex_encoder_complexity);
  fprintf(f, "  use_netscript=\"%s\"\n", bool_text(n.use_netscript));
  write_terminated_text_attribute(f, "  netscript_file=\"", n.netscript_file, "\"\n");
  fprintf(f, "  cheat_flags=\"%hu\"\n", n.cheat_flags);
  fprintf(f, "  advertise_on_metaserver=\"%s\"\n", bool_text(n.advertise_on_metaserver));
  fprintf(f, ">\n");
  // These write the settings that the network modules keep themselves, read back by the parsers
  // that link_parsers hangs under network, so they must come between its start and end tags.
  star_write_preferences(f);
  ring_write_preferences(f);
  metaserver_write_preferences(f);
  fprintf(f, "</network>\n\n");
}

// Paths go through the escaping writer, as a file name may hold an ampersand or a quote. Checksums
// and dates are printed unsigned to match the uint32 rows of environment_bindings; a signed form
// would print large ones as negative.
void write_environment(FILE* f)
{
  const environment_preferences_data& e = *environment_prefs;
  fprintf(f, "<environment\n");
  write_terminated_text_attribute(f, "  map_file=\"", e.map_file, "\"\n");
  write_terminated_text_attribute(f, "  physics_file=\"", e.physics_file, "\"\n");
  write_terminated_text_attribute(f, "  shapes_file=\"", e.shapes_file, "\"\n");
  write_terminated_text_attribute(f, "  sounds_file=\"", e.sounds_file, "\"\n");
  write_terminated_text_attribute(f, "  theme_dir=\"", e.theme_dir, "\"\n");
  fprintf(f, "  map_checksum=\"%" PRIu32 "\"\n", e.map_checksum);
  fprintf(f, "  physics_checksum=\"%" PRIu32 "\"\n", e.physics_checksum);
  fprintf(f, "  shapes_mod_date=\"%" PRIu32 "\"\n", e.shapes_mod_date);
  fprintf(f, "  sounds_mod_date=\"%" PRIu32 "\"\n", e.sounds_mod_date);
  fprintf(f, "  group_by_directory=\"%s\"\n", bool_text(e.group_by_directory));
  fprintf(f, "  reduce_singletons=\"%s\"\n", bool_text(e.reduce_singletons));
  fprintf(f, "  non_vantro_warning=\"%s\"\n", bool_text(e.non_vantro_warning));
  fprintf(f, ">\n");
  fprintf(f, "</environment>\n\n");
}

// The whole file's text, built in memory so that it reaches the disk in one
// checked write.
bool preferences_text(std::string& text)
{
  char* buffer = nullptr;
  size_t length = 0;
  // The stream allocates and enlarges the buffer by itself. Buffer and length are dependable once
  // fclose has run, and the buffer is then this function's to free.
  FILE* f = open_memstream(&buffer, &length);
  if (!f)
    return false;
  fprintf(f, "<!-- Preferences file for the Solenari Open Source \"Corvane\" engine -->\n\n");
  fprintf(f, "<sole_prefs>\n\n");
  write_graphics(f);
  write_player(f);
  write_input(f);
  write_sound(f);
  write_network(f);
  write_environment(f);
  fprintf(f, "</sole_prefs>\n\n");
  // The stream's error mark stays set once raised, so one test after the last print covers the
  // writers above. fclose flushes what is left and can fail as well, so its answer counts too.
  bool written = !ferror(f);
  if (fclose(f) != 0)
    written = false;
  if (written && buffer)
    text.assign(buffer, length);
  free(buffer);
  return written && buffer;
}

} // namespace

bool preferences_save()
{
  // Covers preferences_text below: its %f prints must give "0.500000" with a point, whatever the
  // user's locale, for the next load to read them.
  c_locale_scope numbers_in_c_locale;
  FileSpecifier file = saved_preferences_file();
  printf("Pref File: %s\n", file.get_path());

  // Taken before the write, which may change the game's pending error, so that an error the caller
  // already had can be put back at the end.
  int16 pending_type = 0;
  const bool error_was_pending = game_error_pending();
  const int16 pending_code = game_error_get(&pending_type);

  std::string text;
  // When the text cannot be built, the write is skipped and the old file is not touched.
  bool saved = preferences_text(text) &&
               write_file_atomically(file, [&text](FileStream& stream) {
                 return stream.write(int32(text.size()), text.data());
               });
  if (!saved) {
    // Also on standard error: a full disk takes the log's lines too. Nothing
    // marks the records saved, so the next change writes them all again.
    const std::string text = "Couldn't save the preferences to \"" + file.get_path_string() +
                             "\": " + error_text(file.get_error()) +
                             ". The settings stay in effect; the next change tries to save them again.";
    logError("%s", text.c_str());
    fprintf(stderr, "%s\n", text.c_str());
  }
  // The failure is the caller's answer and the log's; it must not stand as
  // the game's pending error.
  if (error_was_pending)
    game_error_set(pending_type, pending_code);
  else
    game_error_clear();
  return saved;
}
