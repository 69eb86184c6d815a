// What a game's data may change about players: the settings record, the
// initial items, the damage responses, the powerups and the player shapes,
// with their built-in values and the "player" element.
#include <cmath>

#include "XML_ElementParser.h"
#include "XML_IndexedDefinitionParser.h"
#include "items.h"
#include "monsters.h"
#include "player.h"

// OxygenDepletion is kept as a positive amount, and update_oxygen turns its sign round. That
// function also writes OxygenChange for each player in turn, so the value given here lasts only
// until the first of those updates. Vulnerability names the one damage type that still hurts an
// invincible player.
player_settings_definition player_settings = {
    150,             // InitialEnergy
    10800,           // InitialOxygen
    37,              // StrippedEnergy
    150,             // SingleEnergy
    300,             // DoubleEnergy
    450,             // TripleEnergy
    FIXED_ONE / 2,   // PlayerSelfLuminosity
    true,            // CanSwim
    false,           // PlayerShotsGuided
    42,              // PlayerHalfVisArc
    42,              // PlayerHalfVertVisArc
    31.0f,           // PlayerVisRange
    31.0f,           // PlayerDarkVisRange
    1,               // OxygenDepletion
    0,               // OxygenReplenishment
    0,               // OxygenChange
    _damage_fusion,  // Vulnerability
};

// An entry stands for one unit, so repeating an item type raises its count: this table holds one
// magnum, three magazines and twelve knives. finish_death walks the same table and takes one unit
// off per entry before the rest is dropped.
player_initial_item player_initial_items[NUMBER_OF_PLAYER_INITIAL_ITEMS] = {
    {_item_magnum},          {_item_knife},          {_item_knife},          {_item_magnum_magazine},
    {_item_magnum_magazine}, {_item_magnum_magazine}, {_item_knife},          {_item_knife},
    {_item_knife},           {_item_knife},          {_item_knife},          {_item_knife},
    {_item_knife},           {_item_knife},          {_item_knife},          {_item_knife},
};

namespace {
// Fades and sounds the built-in responses name.
enum {
  // A response with a threshold also uses the fade numbered one higher. With _fade_yellow = 10 and
  // a threshold of 100, a hit of 100 starts fade 10 and a hit of 101 starts fade 11, so
  // renumbering one of these moves both.
  _fade_red = 5,
  _fade_yellow = 10,
  _fade_purple = 12,
  _fade_cyan = 13,
  _fade_white = 14,
  _fade_orange = 16,
  _fade_long_orange = 17,
  _fade_long_green = 19,
  _fade_static = 20,
  _fade_negative = 21,
  _fade_flicker_negative = 23,
  _fade_dodge_purple = 24,
  _fade_burn_cyan = 25,
  _fade_dodge_yellow = 26,
  _fade_burn_green = 27
};
enum { _snd_absorbed = 5, _snd_suffocation = 8, _snd_vesk_wail = 78, _snd_vesk_scream = 79 };
} // namespace

// The columns are type, threshold, fade, sound, death sound and death action. player_take_damage
// uses the first row whose type matches, so a second row of the same type would never be reached.
// NONE in the threshold column rules out the stronger fade, and NONE as the death action leaves
// the choice between a hard and a soft death to the size of the hit.
damage_response_definition damage_response_definitions[NUMBER_OF_DAMAGE_RESPONSE_DEFINITIONS] = {
    {_damage_explosion, 100, _fade_yellow, NONE, _snd_vesk_scream, _monster_is_dying_hard},
    {_damage_crushing, NONE, _fade_red, NONE, _snd_vesk_wail, _monster_is_dying_hard},
    {_damage_projectile, NONE, _fade_red, NONE, _snd_vesk_scream, NONE},
    {_damage_shotgun, NONE, _fade_red, NONE, _snd_vesk_scream, NONE},
    {_damage_staff, NONE, _fade_cyan, NONE, _snd_vesk_scream, NONE},
    {_damage_hulk_slap, NONE, _fade_cyan, NONE, _snd_vesk_scream, NONE},
    {_damage_absorbed, 100, _fade_white, _snd_absorbed, NONE, NONE},
    {_damage_teleporter, 100, _fade_white, _snd_absorbed, NONE, NONE},
    {_damage_flame, NONE, _fade_orange, NONE, _snd_vesk_wail, _monster_is_dying_flaming},
    {_damage_claws, NONE, _fade_red, NONE, _snd_vesk_scream, NONE},
    {_damage_compiler, NONE, _fade_static, NONE, _snd_vesk_scream, NONE},
    {_damage_alien_weapon, NONE, _fade_dodge_purple, NONE, _snd_vesk_wail, _monster_is_dying_flaming},
    {_damage_hunter, NONE, _fade_burn_green, NONE, _snd_vesk_scream, NONE},
    {_damage_fusion, 60, _fade_negative, NONE, _snd_vesk_scream, NONE},
    {_damage_fists, 40, _fade_red, NONE, _snd_vesk_scream, NONE},
    {_damage_yeti_claws, NONE, _fade_burn_cyan, NONE, _snd_vesk_scream, NONE},
    {_damage_yeti_projectile, NONE, _fade_dodge_yellow, NONE, _snd_vesk_scream, NONE},
    {_damage_defender, NONE, _fade_purple, NONE, _snd_vesk_scream, NONE},
    {_damage_lava, NONE, _fade_long_orange, NONE, _snd_vesk_wail, _monster_is_dying_flaming},
    {_damage_goo, NONE, _fade_long_green, NONE, _snd_vesk_wail, _monster_is_dying_flaming},
    {_damage_suffocation, NONE, NONE, NONE, _snd_suffocation, _monster_is_dying_soft},
    {_damage_energy_drain, NONE, NONE, NONE, NONE, NONE},
    {_damage_oxygen_drain, NONE, NONE, NONE, NONE, NONE},
    {_damage_drone, NONE, _fade_flicker_negative, NONE, _snd_vesk_scream, NONE},
};

// Durations are in ticks; at thirty ticks a second, 2100 is 70 seconds and 5400 is three minutes.
// InvisibilityDuration has a second use: body_transfer_mode compares the running timer with it to
// choose between the two looks of invisibility.
player_powerup_durations_definition player_powerup_durations = {2100, 1500, 5400, 5400};

player_powerup_definition player_powerups = {
    _item_invincibility_powerup, _item_invisibility_powerup,  _item_infravision_powerup,
    _item_extravision_powerup,   _item_triple_energy_powerup, _item_double_energy_powerup,
    _item_energy_powerup,        _item_oxygen_powerup,
};

// The entries after the collection are frame numbers, of which build_shape keeps the low eight
// bits. Legs are looked up by the player's physics action, and torsos by the weapon's pose in the
// row for its firing level. Pose 1, for example, shows frame 3 at rest and frame 4 when firing.
player_shape_definitions player_shapes = {
    6,                                           // collection
    9,  8,                                       // dying hard, dying soft
    11, 10,                                      // dead hard, dead soft
    {7, 0, 0, 24, 23},                           // legs by physics action
    {1, 3, 20, 26, 14, 12, 31, 16, 28, 33, 5, 18}, // torsos at rest
    {1, 3, 21, 26, 14, 12, 31, 16, 28, 33, 5, 18}, // charging
    {2, 4, 22, 27, 15, 13, 32, 17, 28, 34, 6, 19}, // firing
};

// Hands out the live record and not a copy, so the caller sees what "shape" elements change, and a
// write through the pointer changes what players look like.
player_shape_definitions* player_shape_table() { return &player_shapes; }

// ---- The "player" element ----

namespace {

const int16 LAST_ITEM_TYPE = NUMBER_OF_DEFINED_ITEMS - 1;
const int16 LAST_DAMAGE_TYPE = NUMBER_OF_DAMAGE_TYPES - 1;
// The largest whole light that still fits a signed 32-bit fixed value: 32767 * 65536 is
// 2147418112, while 32768 * 65536 would be one past the top.
const double MAXIMUM_LIGHT = 32767.0;
// build_shape has five bits for the collection, so 32 would wrap round to collection 0.
const int16 MAXIMUM_COLLECTION = 31;

// A single built-in record that ZML may change: the first element keeps a
// copy, the reset puts it back.
template <typename T>
class XML_RecordBackup {
public:
  // Keeps a reference, so the record must outlive this object. Nothing is copied until
  // keep_original is called.
  explicit XML_RecordBackup(T& record) : record(record) {}
  // Only the first call copies. If energy goes from 150 to 200 in one element and a second element
  // follows, copying again would save 200 and the built-in 150 would be lost.
  void keep_original()
  {
    if (!kept)
      original = record;
    kept = true;
  }
  // Without a kept copy this does nothing; otherwise the blank initial value of the copy would
  // overwrite the record. Clearing the mark lets the next element take a fresh copy.
  void restore_original()
  {
    if (kept)
      record = original;
    kept = false;
  }

private:
  T& record;
  T original = T();
  bool kept = false;
};

// A parser whose attributes each set one field of a single record at once.
template <typename T>
class XML_RecordParser : public XML_ElementParser {
public:
  XML_RecordParser(const char* name, T& record) : XML_ElementParser(name), backup(record) {}

  // The copy has to be taken before the first attribute, because the attributes write straight
  // into the live record.
  bool on_start() override
  {
    backup.keep_original();
    return true;
  }
  // Puts the whole record back, including fields that no attribute named.
  bool on_reset_values() override
  {
    backup.restore_original();
    return true;
  }

protected:
  // Reads a bounded 16-bit value and stores it only when it passed.
  bool read_field(const char* value, int16& field, int16 minimum, int16 maximum)
  {
    // The value is read into a local first, so a refused one leaves the field as it was.
    // Attributes of the same element that were already accepted stay in force until the reset.
    int16 v;
    if (!read_bounded_int16_value(value, v, minimum, maximum))
      return false;
    field = v;
    return true;
  }
  bool read_flag(const char* value, bool& field)
  {
    bool v;
    if (!read_boolean_value(value, v))
      return false;
    field = v;
    return true;
  }
  bool read_real(const char* value, float& field)
  {
    float v;
    if (!read_float_value(value, v))
      return false;
    field = v;
    return true;
  }

private:
  XML_RecordBackup<T> backup;
};

// Sets the general player settings. The 16-bit numbers go through a table of names, fields and
// limits, while the light, the flags and the ranges have their own branches because their types
// differ.
class XML_PlayerParser : public XML_RecordParser<player_settings_definition> {
public:
  XML_PlayerParser() : XML_RecordParser("player", player_settings) {}

  bool on_attribute(const char* tag, const char* value) override
  {
    player_settings_definition& s = player_settings;
    struct bounded {
      const char* name;
      int16 player_settings_definition::*field;
      int16 minimum, maximum;
    };
    // The first three rows refuse negative numbers, and the others but the last take the full
    // 16-bit range. Vulnerability may be NONE; then every hit whose type isn't itself NONE is
    // absorbed while the player is invincible.
    static const bounded numbers[] = {
        {"energy", &player_settings_definition::InitialEnergy, 0, INT16_MAX},
        {"oxygen", &player_settings_definition::InitialOxygen, 0, INT16_MAX},
        {"stripped", &player_settings_definition::StrippedEnergy, 0, INT16_MAX},
        {"single_energy", &player_settings_definition::SingleEnergy, INT16_MIN, INT16_MAX},
        {"double_energy", &player_settings_definition::DoubleEnergy, INT16_MIN, INT16_MAX},
        {"triple_energy", &player_settings_definition::TripleEnergy, INT16_MIN, INT16_MAX},
        {"half_visual_arc", &player_settings_definition::PlayerHalfVisArc, INT16_MIN, INT16_MAX},
        {"half_vertical_visual_arc", &player_settings_definition::PlayerHalfVertVisArc, INT16_MIN, INT16_MAX},
        {"oxygen_deplete", &player_settings_definition::OxygenDepletion, INT16_MIN, INT16_MAX},
        {"oxygen_replenish", &player_settings_definition::OxygenReplenishment, INT16_MIN, INT16_MAX},
        {"vulnerability", &player_settings_definition::Vulnerability, NONE, LAST_DAMAGE_TYPE},
    };
    for (const bounded& n : numbers) {
      // A matching name settles the result, even if its value is then refused, so names must be
      // unique across the table and the branches below.
      if (xml_names_equal(tag, n.name))
        return read_field(value, s.*n.field, n.minimum, n.maximum);
    }
    if (xml_names_equal(tag, "light")) {
      float light;
      if (!read_float_value(value, light))
        return false;
      // The limit is tested before the conversion, since a larger light would not fit the
      // fixed-point result.
      if (light < 0 || light > MAXIMUM_LIGHT) {
        set_out_of_range_error();
        return false;
      }
      // Adding one half before rounding down gives the nearest fixed value: a light of 0.5 becomes
      // floor(32768.5), which is 32768.
      s.PlayerSelfLuminosity = _fixed(std::floor(double(light) * 65536.0 + 0.5));
      return true;
    }
    if (xml_names_equal(tag, "can_swim"))
      return read_flag(value, s.CanSwim);
    if (xml_names_equal(tag, "guided"))
      return read_flag(value, s.PlayerShotsGuided);
    if (xml_names_equal(tag, "visual_range"))
      return read_real(value, s.PlayerVisRange);
    if (xml_names_equal(tag, "dark_visual_range"))
      return read_real(value, s.PlayerDarkVisRange);
    set_unrecognized_tag_error();
    return false;
  }
};

// Changes how long powerups last. Negative durations are refused, and timers already running on
// players are not touched, as only the shared record is written.
class XML_PowerupParser : public XML_RecordParser<player_powerup_durations_definition> {
public:
  XML_PowerupParser() : XML_RecordParser("powerup", player_powerup_durations) {}

  bool on_attribute(const char* tag, const char* value) override
  {
    player_powerup_durations_definition& d = player_powerup_durations;
    if (xml_names_equal(tag, "invisibility"))
      return read_field(value, d.InvisibilityDuration, 0, INT16_MAX);
    if (xml_names_equal(tag, "invincibility"))
      return read_field(value, d.InvincibilityDuration, 0, INT16_MAX);
    if (xml_names_equal(tag, "extravision"))
      return read_field(value, d.ExtravisionDuration, 0, INT16_MAX);
    if (xml_names_equal(tag, "infravision"))
      return read_field(value, d.InfravisionDuration, 0, INT16_MAX);
    set_unrecognized_tag_error();
    return false;
  }
};

// Chooses which item type acts as which powerup. NONE is allowed and leaves that powerup without
// an item type, and the upper limit keeps the number within the defined items.
class XML_PowerupAssignParser : public XML_RecordParser<player_powerup_definition> {
public:
  XML_PowerupAssignParser() : XML_RecordParser("powerup_assign", player_powerups) {}

  bool on_attribute(const char* tag, const char* value) override
  {
    static const struct {
      const char* name;
      int16 player_powerup_definition::*field;
    } assignments[] = {
        {"invincibility", &player_powerup_definition::Powerup_Invincibility},
        {"invisibility", &player_powerup_definition::Powerup_Invisibility},
        {"infravision", &player_powerup_definition::Powerup_Infravision},
        {"extravision", &player_powerup_definition::Powerup_Extravision},
        {"triple_energy", &player_powerup_definition::Powerup_TripleEnergy},
        {"double_energy", &player_powerup_definition::Powerup_DoubleEnergy},
        {"energy", &player_powerup_definition::Powerup_Energy},
        {"oxygen", &player_powerup_definition::Powerup_Oxygen},
    };
    for (const auto& a : assignments) {
      if (xml_names_equal(tag, a.name))
        return read_field(value, player_powerups.*a.field, NONE, LAST_ITEM_TYPE);
    }
    set_unrecognized_tag_error();
    return false;
  }
};

// "shape": all three attributes, then the entry of the table they name.
class XML_PlayerShapeParser : public XML_RecordParser<player_shape_definitions> {
public:
  XML_PlayerShapeParser() : XML_RecordParser("shape", player_shapes) {}

  bool on_start() override
  {
    // One parser object serves all "shape" elements in turn. Without this, an element that lacks
    // an attribute would pass with the value left by the one before.
    type_given = subtype_given = value_given = false;
    return XML_RecordParser::on_start();
  }

  bool on_attribute(const char* tag, const char* text) override
  {
    // The single = is meant: the mark is set only when the read succeeded, and the assignment's
    // own value, true, becomes the result of the line.
    if (xml_names_equal(tag, "type"))
      return read_field(text, type, 0, 4) && (type_given = true);
    // This limit is sized for the torso tables, which entry_for indexes without a further test.
    // The shorter tables are checked there.
    if (xml_names_equal(tag, "subtype"))
      return read_field(text, subtype, 0, PLAYER_TORSO_SHAPE_COUNT - 1) && (subtype_given = true);
    // The limit matches the eight bits that a frame gets in a shape number. A collection has a
    // tighter limit, which can be tested only once the type and subtype are known.
    if (xml_names_equal(tag, "value"))
      return read_field(text, value, 0, 255) && (value_given = true);
    set_unrecognized_tag_error();
    return false;
  }

  // The attributes may come in any order, so the entry is looked up only when all three are in.
  // Type 1, subtype 2 and value 30 change the third leg frame from 0 to 30; type 0 with subtype 5
  // names no entry and is out of range.
  bool on_attributes_done() override
  {
    if (!type_given || !subtype_given || !value_given) {
      set_attributes_missing_error();
      return false;
    }
    int16* entry = entry_for(type, subtype);
    if (!entry) {
      set_out_of_range_error();
      return false;
    }
    *entry = value;
    return true;
  }

private:
  // Returns null when the pair names no entry. It also looks at the member value, so that must
  // have been read before the call.
  int16* entry_for(int16 table, int16 index)
  {
    player_shape_definitions& s = player_shapes;
    switch (table) {
      case 0:
        switch (index) {
          case 0:
            return value <= MAXIMUM_COLLECTION ? &s.collection : nullptr;
          case 1:
            return &s.dying_hard;
          case 2:
            return &s.dying_soft;
          case 3:
            return &s.dead_hard;
          case 4:
            return &s.dead_soft;
          default:
            return nullptr;
        }
      case 1:
        // The subtype may be as high as the last torso pose, which is beyond the end of the legs
        // table.
        return index < NUMBER_OF_PLAYER_ACTIONS ? &s.legs[index] : nullptr;
      case 2:
        return &s.torsos[index];
      case 3:
        return &s.charging_torsos[index];
      case 4:
        return &s.firing_torsos[index];
      default:
        return nullptr;
    }
  }

  int16 type = 0, subtype = 0, value = 0;
  bool type_given = false, subtype_given = false, value_given = false;
};

// The range starts at 0, so NONE is refused: finish_death uses the item type directly as an index
// into the player's items.
constexpr XML_RecordField<player_initial_item> initial_item_fields[] = {
    {"type", XML_FieldReader::int16_number, 0, LAST_ITEM_TYPE, &player_initial_item::item_type, nullptr, true},
};

// The damage type is not among the fields, so data can change how a type is answered but not which
// type a row answers.
constexpr XML_RecordField<damage_response_definition> damage_response_fields[] = {
    xml_int16_field("threshold", &damage_response_definition::threshold),
    xml_int16_field("fade", &damage_response_definition::fade),
    xml_int16_field("sound", &damage_response_definition::sound),
    xml_int16_field("death_sound", &damage_response_definition::death_sound),
    xml_int16_field("death_action", &damage_response_definition::death_action),
};

XML_PlayerParser PlayerParser;
XML_IndexedDefinitionParser<player_initial_item, NUMBER_OF_PLAYER_INITIAL_ITEMS>
    ItemParser("item", player_initial_items, initial_item_fields);
XML_IndexedDefinitionParser<damage_response_definition, NUMBER_OF_DAMAGE_RESPONSE_DEFINITIONS>
    DamageParser("damage", damage_response_definitions, damage_response_fields);
XML_PowerupParser PowerupParser;
XML_PowerupAssignParser PowerupAssignParser;
XML_PlayerShapeParser PlayerShapeParser;

} // namespace

// Joins the five child elements to "player" and returns the root. The parsers are static objects,
// so the returned pointer stays valid for the whole run.
XML_ElementParser* player_parser_tree()
{
  PlayerParser.attach_child(&ItemParser);
  PlayerParser.attach_child(&DamageParser);
  PlayerParser.attach_child(&PowerupParser);
  PlayerParser.attach_child(&PowerupAssignParser);
  PlayerParser.attach_child(&PlayerShapeParser);
  return &PlayerParser;
}
