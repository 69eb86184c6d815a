// The built-in key sets, the player's key bindings and the "keyboard"
// element that edits the built-in sets.
#include "key_sets.h"

#include <cstring>

#include "XML_IndexedDefinitionParser.h"
#include "csalerts.h"
#include "input_task.h"

namespace {

struct key_definition {
  int16 offset; // SDL key code
  action_flags action_flag;
};

// The flag column, in key order; the same in every set.
const action_flags key_flags[NUMBER_OF_KEYS] = {
    _af_move_forward,     _af_move_backward, _af_turn_left,        _af_turn_right,      _af_sidestep_left,
    _af_sidestep_right,   _af_glance_left,   _af_glance_right,     _af_look_up,         _af_look_down,
    _af_look_ahead,       _af_previous_weapon, _af_next_weapon,    _af_trigger,         _af_second_trigger,
    _af_sidestep_modifier, _af_run_swim,     _af_look_modifier,    _af_action,          _af_auto_map,
    _af_microphone};

// The key codes of the three sets as the program starts.
const int16 builtin_key_codes[NUMBER_OF_KEY_SETUPS][NUMBER_OF_KEYS] = {
    {264, 261, 260, 262, 122, 120, 97, 115, 100, 99, 118, 263, 265, 32, 308, 304, 306, 310, 9, 109, 96},
    {273, 274, 276, 275, 122, 120, 97, 115, 100, 99, 118, 59, 39, 32, 308, 304, 306, 310, 9, 109, 96},
    {111, 108, 107, 59, 122, 120, 97, 115, 100, 99, 118, 105, 112, 32, 308, 304, 306, 310, 9, 109, 96}};

key_definition key_sets[NUMBER_OF_KEY_SETUPS][NUMBER_OF_KEYS];
bool key_sets_ready = false;

void reset_key_sets()
{
  for (int s = 0; s < NUMBER_OF_KEY_SETUPS; ++s)
    for (int k = 0; k < NUMBER_OF_KEYS; ++k)
      key_sets[s][k] = key_definition{builtin_key_codes[s][k], key_flags[k]};
  key_sets_ready = true;
}

void ensure_key_sets()
{
  if (!key_sets_ready)
    reset_key_sets();
}

key_binding bindings[NUMBER_OF_KEYS];
int16 key_set_being_edited = 0;
// Whether the enclosing "keyboard" element named its set: the keys of one
// that did not must not change the set edited before.
bool edited_set_named = false;

} // namespace

action_flags key_set_flag(int16 row)
{
  if (row < 0 || row >= NUMBER_OF_KEYS)
    assertion_failure(__FILE__, __LINE__, "row < NUMBER_OF_KEYS");
  return key_flags[row];
}

void install_key_bindings(const int16* key_codes)
{
  ensure_key_sets();
  for (int k = 0; k < NUMBER_OF_KEYS; ++k)
    bindings[k] = key_binding{key_codes[k], key_sets[0][k].action_flag};
}

const key_binding* current_key_bindings() { return bindings; }

void set_default_keys(int16* key_codes, int16 which_default)
{
  if (which_default < 0 || which_default >= NUMBER_OF_KEY_SETUPS)
    assertion_failure(__FILE__, __LINE__, "which_default >= 0 && which_default < NUMBER_OF_KEY_SETUPS");
  ensure_key_sets();
  for (int k = 0; k < NUMBER_OF_KEYS; ++k)
    key_codes[k] = key_sets[which_default][k].offset;
}

int16 find_key_setup(const int16* key_codes)
{
  ensure_key_sets();
  for (int16 s = 0; s < NUMBER_OF_KEY_SETUPS; ++s) {
    bool same = true;
    for (int k = 0; k < NUMBER_OF_KEYS && same; ++k)
      same = key_sets[s][k].offset == key_codes[k];
    if (same)
      return s;
  }
  return -1;
}

namespace {

// "key": one row of the set the enclosing "keyboard" names. One refused
// attribute refuses the whole key: the set stays as it was. Any code is
// kept: one outside the key-state array binds nothing.
enum { KEY_INDEX_FIELD };
constexpr XML_RecordField<key_definition> key_fields[] = {
    xml_required_int16_value<key_definition>("index", 0, NUMBER_OF_KEYS - 1),
    xml_required(xml_int16_field("sdl", &key_definition::offset)),
    xml_ignored_field<key_definition>("mac"),
};

class XML_KeyParser : public XML_RecordParser<key_definition> {
public:
  XML_KeyParser() : XML_RecordParser("key", key_fields, XML_RefusalRule::refuse_element)
  {
    refusal_text = "a key with a refused attribute";
  }

protected:
  key_definition* record_to_change() override
  {
    if (!edited_set_named) {
      set_error_string("a key outside a keyboard element with its set");
      return nullptr;
    }
    ensure_key_sets();
    return &key_sets[key_set_being_edited][value_of(KEY_INDEX_FIELD)];
  }
};

class XML_KeyboardParser : public XML_ElementParser {
public:
  XML_KeyboardParser() : XML_ElementParser("keyboard") {}

  bool on_start() override
  {
    have_set = false;
    edited_set_named = false;
    return true;
  }
  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "set")) {
      int16 set = 0;
      if (!read_bounded_int16_value(value, set, 0, NUMBER_OF_KEY_SETUPS - 1))
        return false;
      key_set_being_edited = set;
      have_set = edited_set_named = true;
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }
  bool on_attributes_done() override
  {
    if (!have_set) {
      set_attributes_missing_error();
      return false;
    }
    return true;
  }
  bool on_end() override
  {
    edited_set_named = false;
    return true;
  }
  bool on_reset_values() override
  {
    reset_key_sets();
    key_set_being_edited = 0;
    return true;
  }

private:
  bool have_set = false;
};

XML_KeyParser key_parser;
XML_KeyboardParser keyboard_parser;

} // namespace

XML_ElementParser* get_keyboard_parser()
{
  static XML_ElementParser* const tree = xml_build_tree({{&keyboard_parser, {&key_parser}}});
  return tree;
}
