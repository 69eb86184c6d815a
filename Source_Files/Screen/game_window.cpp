// The interface's front door: start-up, the marks for redrawing HUD parts,
// the inventory screens, and the "interface" element with its children.
#include "game_window.h"

#include <initializer_list>

#include "HUDRenderer_SW.h"
#include "XML_ElementParser.h"
#include "ColorParser.h"
#include "XML_TableBackup.h"
#include "items.h"
#include "map.h"
#include "motion_sensor.h"
#include "network.h"
#include "player.h"
#include "screen.h"
#include "screen_drawing.h"
#include "shapes.h"

namespace {

interface_call_observer call_observer = nullptr;

void tell(const char* name, std::initializer_list<int32> arguments)
{
  tell_interface_call(name, arguments.begin(), arguments.size());
}

// The interface settings, changed only by ZML and never reset.
bool motion_sensor_shown = true;
int16 oath_string_set = NONE;

const int16 _interface_collection = 0;
const int16 _game_shows_scores = 0x100;

// The interface collection's sensor shapes.
const uint16 SENSOR_MOUNT_SHAPE = 10, SENSOR_VIRGIN_MOUNT_SHAPE = 11;
const uint16 SENSOR_ALIEN_SHAPE = 12, SENSOR_FRIEND_SHAPE = 18, SENSOR_ENEMY_SHAPE = 24;
const uint16 SENSOR_NETWORK_COMPASS_SHAPE = 51;
const int16 SENSOR_SIDE_LENGTH = 123;

// The screen shows something when it is the score screen or the player
// carries something of that kind.
bool inventory_screen_has_items(int16 player_index, int16 screen)
{
  if (screen == _score_screen)
    return true;
  int16 types[NUMBER_OF_ITEMS], counts[NUMBER_OF_ITEMS];
  return list_player_items_of_kind(player_index, screen, types, counts, NUMBER_OF_ITEMS) > 0;
}

} // namespace

interface_call_observer set_interface_call_observer(interface_call_observer observer)
{
  interface_call_observer old = call_observer;
  call_observer = observer;
  return old;
}

void tell_interface_call(const char* name, const int32* arguments, size_t count)
{
  if (call_observer)
    call_observer(name, arguments, count);
}

void init_game_interface()
{
  initialize_motion_sensor(SENSOR_MOUNT_SHAPE, SENSOR_VIRGIN_MOUNT_SHAPE, SENSOR_ALIEN_SHAPE, SENSOR_FRIEND_SHAPE,
                           SENSOR_ENEMY_SHAPE, SENSOR_NETWORK_COMPASS_SHAPE, SENSOR_SIDE_LENGTH);
}

void redraw_interface_panel()
{
  tell("redraw_interface_panel", {});
  if (!game_window_is_full_screen())
    draw_hud_panels();
  screen_refresh_hook();
}

void flag_weapon_redraw()
{
  tell("flag_weapon_redraw", {});
  hud_dirty.weapon = true;
}

void flag_ammo_redraw()
{
  tell("flag_ammo_redraw", {});
  hud_dirty.ammo = true;
}

void flag_energy_redraw()
{
  tell("flag_energy_redraw", {});
  hud_dirty.shield = true;
}

void flag_oxygen_redraw()
{
  tell("flag_oxygen_redraw", {});
  hud_dirty.oxygen = true;
}

void request_interface_collection(bool load)
{
  tell("request_interface_collection", {load});
  request_collection(_interface_collection, load);
}

void set_microphone_indicator(bool on)
{
  tell("set_microphone_indicator", {on});
  set_network_microphone_state(on);
}

void show_scores_inventory_screen(int16 player_index)
{
  if (!(dynamic_world->game_information.game_options & _game_shows_scores))
    return;
  switch_inventory_screen(player_index, _score_screen);
  mark_inventory_dirty(player_data_at(size_t(player_index)));
}

// The world has changed the player's record already when it tells the HUD;
// doing it again changes nothing.
void inventory_item_changed(int16 player_index, int16 item_type)
{
  tell("inventory_item_changed", {player_index, item_type});
  turn_inventory_to_item(player_index, item_type);
}

void force_inventory_screen(int16 player_index, int16 screen)
{
  tell("force_inventory_screen", {player_index, screen});
  show_inventory_screen(player_index, screen);
}

void pick_inventory_screen(int16 direction)
{
  const int16 player_index = current_player_index;
  player_data* player = player_data_at(size_t(player_index));
  const int16 n = dynamic_world->player_count > 1 ? int16(NUMBER_OF_ITEM_TYPES + 1) : NUMBER_OF_ITEM_TYPES;
  const int16 current = int16(player->interface_flags & INVENTORY_SCREEN_MASK);
  // Forward tests s+1 .. s+n-1, backward s+n-1 .. s+1; without a stop the
  // last one tested is taken.
  int16 chosen = NONE, tested = current;
  for (int16 step = 1; step < n && chosen == NONE; ++step) {
    const int16 k = direction > 0 ? step : int16(n - step);
    tested = int16((current + k) % n);
    if (inventory_screen_has_items(player_index, tested))
      chosen = tested;
  }
  switch_inventory_screen(player_index, chosen != NONE ? chosen : tested);
  mark_inventory_dirty(player);
}

bool interface_motion_sensor_shown() { return motion_sensor_shown; }
int16 interface_oath_string_set() { return oath_string_set; }

// The "interface" element and its children.

namespace {

class XML_GrimwatchParser : public XML_ElementParser {
public:
  XML_GrimwatchParser() : XML_ElementParser("grimwatch") {}
  bool on_start() override
  {
    pending = NONE;
    return true;
  }
  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "stringset_index")) {
      int16 index;
      if (!read_bounded_int16_value(value, index, NONE, 32767))
        return false;
      pending = index;
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }
  bool on_attributes_done() override
  {
    oath_string_set = pending;
    return true;
  }

private:
  int16 pending = NONE;
};

// Reads one attribute into a pending field and marks it given; false when
// the tag is not the field's or its value is refused.
struct attribute_reader {
  XML_ElementParser& parser;
  const char* tag;
  const char* value;
  bool handled = false, ok = true;

  template <typename T, typename Read>
  void field(const char* name, T& pending, bool& given, Read read)
  {
    if (handled || !xml_names_equal(tag, name))
      return;
    handled = true;
    T read_value = pending;
    ok = read(value, read_value);
    if (ok) {
      pending = read_value;
      given = true;
    }
  }
  void int16_field(const char* name, int16& pending, bool& given)
  {
    field(name, pending, given, [this](const char* v, int16& p) { return parser.read_int16_value(v, p); });
  }
  void uint16_field(const char* name, uint16& pending, bool& given)
  {
    field(name, pending, given, [this](const char* v, uint16& p) { return parser.read_uint16_value(v, p); });
  }
  void boolean_field(const char* name, bool& pending, bool& given)
  {
    field(name, pending, given, [this](const char* v, bool& p) { return parser.read_boolean_value(v, p); });
  }
  void bounded_field(const char* name, int16& pending, bool& given, int16 minimum, int16 maximum)
  {
    field(name, pending, given, [this, minimum, maximum](const char* v, int16& p) {
      return parser.read_bounded_int16_value(v, p, minimum, maximum);
    });
  }
  bool result()
  {
    if (!handled)
      parser.set_unrecognized_tag_error();
    return handled && ok;
  }
};

template <typename T>
void apply(T& target, const T& pending, bool given)
{
  if (given)
    target = pending;
}

// The definition the "ammo" elements change: the one of the last completed
// "weapon" element.
weapon_interface_data* ammo_target = nullptr;

class XML_AmmoDisplayParser : public XML_ElementParser {
public:
  XML_AmmoDisplayParser() : XML_ElementParser("ammo") {}
  bool on_start() override
  {
    given = fields_given();
    return true;
  }
  bool on_attribute(const char* tag, const char* value) override
  {
    attribute_reader r{*this, tag, value};
    r.bounded_field("index", index, given.index, 0, 1);
    r.int16_field("type", pending.type, given.type);
    r.int16_field("left", pending.screen_left, given.left);
    r.int16_field("top", pending.screen_top, given.top);
    r.int16_field("across", pending.ammo_across, given.across);
    r.int16_field("down", pending.ammo_down, given.down);
    r.int16_field("delta_x", pending.delta_x, given.delta_x);
    r.int16_field("delta_y", pending.delta_y, given.delta_y);
    r.uint16_field("bullet_shape", pending.bullet_shape, given.bullet_shape);
    r.uint16_field("empty_shape", pending.empty_shape, given.empty_shape);
    r.boolean_field("right_to_left", pending.right_to_left, given.right_to_left);
    return r.result();
  }
  bool on_attributes_done() override
  {
    if (!given.index) {
      set_attributes_missing_error();
      return false;
    }
    if (!ammo_target) {
      set_error_string("no weapon display to change");
      return false;
    }
    weapon_interface_ammo_data& a = ammo_target->ammo_data[index];
    apply(a.type, pending.type, given.type);
    apply(a.screen_left, pending.screen_left, given.left);
    apply(a.screen_top, pending.screen_top, given.top);
    apply(a.ammo_across, pending.ammo_across, given.across);
    apply(a.ammo_down, pending.ammo_down, given.down);
    apply(a.delta_x, pending.delta_x, given.delta_x);
    apply(a.delta_y, pending.delta_y, given.delta_y);
    apply(a.bullet_shape, pending.bullet_shape, given.bullet_shape);
    apply(a.empty_shape, pending.empty_shape, given.empty_shape);
    apply(a.right_to_left, pending.right_to_left, given.right_to_left);
    return true;
  }

private:
  struct fields_given {
    bool index = false, type = false, left = false, top = false, across = false, down = false, delta_x = false,
         delta_y = false, bullet_shape = false, empty_shape = false, right_to_left = false;
  };
  fields_given given;
  int16 index = 0;
  weapon_interface_ammo_data pending = {};
};

class XML_WeaponDisplayParser : public XML_ElementParser {
public:
  XML_WeaponDisplayParser() : XML_ElementParser("weapon"), backup(weapon_interface_definitions) {}
  bool on_start() override
  {
    backup.keep_original();
    given = fields_given();
    return true;
  }
  bool on_attribute(const char* tag, const char* value) override
  {
    attribute_reader r{*this, tag, value};
    r.bounded_field("index", index, given.index, 0, MAXIMUM_WEAPON_INTERFACE_DEFINITIONS - 1);
    r.uint16_field("shape", pending.weapon_panel_shape, given.shape);
    r.int16_field("start_y", pending.weapon_name_start_y, given.start_y);
    r.int16_field("end_y", pending.weapon_name_end_y, given.end_y);
    r.int16_field("start_x", pending.weapon_name_start_x, given.start_x);
    r.int16_field("end_x", pending.weapon_name_end_x, given.end_x);
    r.int16_field("top", pending.standard_weapon_panel_top, given.top);
    r.int16_field("left", pending.standard_weapon_panel_left, given.left);
    r.boolean_field("multiple", pending.multi_weapon, given.multiple);
    return r.result();
  }
  bool on_attributes_done() override
  {
    if (!given.index) {
      set_attributes_missing_error();
      return false;
    }
    weapon_interface_data& d = weapon_interface_definitions[index];
    apply(d.weapon_panel_shape, pending.weapon_panel_shape, given.shape);
    apply(d.weapon_name_start_y, pending.weapon_name_start_y, given.start_y);
    apply(d.weapon_name_end_y, pending.weapon_name_end_y, given.end_y);
    apply(d.weapon_name_start_x, pending.weapon_name_start_x, given.start_x);
    apply(d.weapon_name_end_x, pending.weapon_name_end_x, given.end_x);
    apply(d.standard_weapon_panel_top, pending.standard_weapon_panel_top, given.top);
    apply(d.standard_weapon_panel_left, pending.standard_weapon_panel_left, given.left);
    apply(d.multi_weapon, pending.multi_weapon, given.multiple);
    ammo_target = &d;
    return true;
  }
  bool on_reset_values() override
  {
    backup.restore_original();
    return true;
  }

private:
  struct fields_given {
    bool index = false, shape = false, start_y = false, end_y = false, start_x = false, end_x = false, top = false,
         left = false, multiple = false;
  };
  XML_TableBackup<weapon_interface_data, MAXIMUM_WEAPON_INTERFACE_DEFINITIONS> backup;
  fields_given given;
  int16 index = 0;
  weapon_interface_data pending = {};
};

class XML_InterfaceParser : public XML_ElementParser {
public:
  XML_InterfaceParser() : XML_ElementParser("interface") {}
  bool on_start() override
  {
    bind_interface_color_and_font_parsers();
    return true;
  }
  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "motion_sensor"))
      return read_boolean_value(value, motion_sensor_shown);
    set_unrecognized_tag_error();
    return false;
  }
};

} // namespace

XML_ElementParser* interface_parser_tree()
{
  static XML_InterfaceParser interface;
  static XML_GrimwatchParser grimwatch;
  static XML_WeaponDisplayParser weapon;
  static XML_AmmoDisplayParser ammo;
  static bool attached = false;
  if (!attached) {
    interface.attach_child(&grimwatch);
    weapon.attach_child(&ammo);
    interface.attach_child(&weapon);
    interface.attach_child(get_interface_rect_parser());
    interface.attach_child(get_color_parser());
    interface.attach_child(get_font_parser());
    attached = true;
  }
  return &interface;
}
