// The interface's front door: start-up, the marks for redrawing HUD parts,
// the inventory screens, and the "interface" element with its children.
#include "game_window.h"

#include "HUDRenderer_SW.h"
#include "XML_IndexedDefinitionParser.h"
#include "ColorParser.h"
#include "items.h"
#include "map.h"
#include "motion_sensor.h"
#include "network.h"
#include "player.h"
#include "screen.h"
#include "screen_drawing.h"
#include "shapes.h"

namespace {

// Borrowed, not owned: whoever installs a listener must keep it alive until another, or null,
// takes its place.
const interface_listener* listener = nullptr;

// The interface settings, changed only by ZML and never reset.
bool motion_sensor_shown = true;
// Written when a "grimwatch" element's attributes are done; NONE until then.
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
  // The score screen has no item kind to count, so it is answered before the screen number is used
  // as one.
  if (screen == _score_screen)
    return true;
  // Room for each item type once, so the list cannot outgrow the arrays. Only the count is used;
  // the lists themselves are dropped.
  int16 types[NUMBER_OF_ITEMS], counts[NUMBER_OF_ITEMS];
  return list_player_items_of_kind(player_index, screen, types, counts, NUMBER_OF_ITEMS) > 0;
}

} // namespace

// Returning the old listener lets a caller put it back when its own is no longer wanted.
const interface_listener* set_interface_listener(const interface_listener* new_listener)
{
  const interface_listener* old = listener;
  listener = new_listener;
  return old;
}

const interface_listener* current_interface_listener() { return listener; }

void init_game_interface()
{
  initialize_motion_sensor(SENSOR_MOUNT_SHAPE, SENSOR_VIRGIN_MOUNT_SHAPE, SENSOR_ALIEN_SHAPE, SENSOR_FRIEND_SHAPE,
                           SENSOR_ENEMY_SHAPE, SENSOR_NETWORK_COMPASS_SHAPE, SENSOR_SIDE_LENGTH);
}

void redraw_interface_panel()
{
  // The listener hears of the redraw even in a full-screen view, where the panels are not drawn;
  // the refresh hook runs in both cases as well.
  tell_interface_listener(&interface_listener::interface_panel_redrawn);
  if (!game_window_is_full_screen())
    draw_hud_panels();
  screen_refresh_hook();
}

// Like the three calls after it, this only tells the listener and sets a mark; nothing is drawn
// here, so several calls between two HUD updates cost one redraw.
void flag_weapon_redraw()
{
  tell_interface_listener(&interface_listener::weapon_redraw_flagged);
  hud_dirty.weapon = true;
}

void flag_ammo_redraw()
{
  tell_interface_listener(&interface_listener::ammo_redraw_flagged);
  hud_dirty.ammo = true;
}

void flag_energy_redraw()
{
  tell_interface_listener(&interface_listener::energy_redraw_flagged);
  hud_dirty.shield = true;
}

void flag_oxygen_redraw()
{
  tell_interface_listener(&interface_listener::oxygen_redraw_flagged);
  hud_dirty.oxygen = true;
}

void request_interface_collection(bool load)
{
  tell_interface_listener(&interface_listener::interface_collection_requested, load);
  request_collection(_interface_collection, load);
}

void set_microphone_indicator(bool on)
{
  tell_interface_listener(&interface_listener::microphone_indicator_set, on);
  set_network_microphone_state(on);
}

void show_scores_inventory_screen(int16 player_index)
{
  // Without the option bit the call does nothing, so callers need not test the game's options
  // first.
  if (!(dynamic_world->game_information.game_options & _game_shows_scores))
    return;
  switch_inventory_screen(player_index, _score_screen);
  mark_inventory_dirty(player_data_at(size_t(player_index)));
}

// The world has changed the player's record already when it tells the HUD;
// doing it again changes nothing.
void inventory_item_changed(int16 player_index, int16 item_type)
{
  tell_interface_listener(&interface_listener::inventory_item_changed, player_index, item_type);
  turn_inventory_to_item(player_index, item_type);
}

void force_inventory_screen(int16 player_index, int16 screen)
{
  tell_interface_listener(&interface_listener::inventory_screen_forced, player_index, screen);
  show_inventory_screen(player_index, screen);
}

void pick_inventory_screen(int16 direction)
{
  // Works on the current player, whereas the other inventory calls here are given an index.
  const int16 player_index = current_player_index;
  player_data* player = player_data_at(size_t(player_index));
  // The score screen joins the cycle only when there is more than one player. The number n is the
  // length of the cycle, so the modulus below wraps within it.
  const int16 n = dynamic_world->player_count > 1 ? int16(NUMBER_OF_ITEM_TYPES + 1) : NUMBER_OF_ITEM_TYPES;
  const int16 current = int16(player->interface_flags & INVENTORY_SCREEN_MASK);
  // Forward tests s+1 .. s+n-1, backward s+n-1 .. s+1; without a stop the
  // last one tested is taken.
  int16 chosen = NONE, tested = current;
  for (int16 step = 1; step < n && chosen == NONE; ++step) {
    // Going back is done by adding n - step, which keeps the operand of % from going negative.
    // With n = 7 and current = 5, forward tests 6, 0, 1, 2, 3, 4 and backward tests 4, 3, 2, 1, 0,
    // 6.
    const int16 k = direction > 0 ? step : int16(n - step);
    tested = int16((current + k) % n);
    if (inventory_screen_has_items(player_index, tested))
      chosen = tested;
  }
  // If no screen has items, tested is the far end of the walk: in the example above 4 when going
  // forward and 6 when going back.
  switch_inventory_screen(player_index, chosen != NONE ? chosen : tested);
  mark_inventory_dirty(player);
}

bool interface_motion_sensor_shown() { return motion_sensor_shown; }
int16 interface_oath_string_set() { return oath_string_set; }

// The "interface" element and its children.

namespace {

// Collects the value in pending and stores it only once the attributes are done. As pending starts
// at NONE for each element, an element without the attribute clears an earlier setting.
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
      // NONE is accepted as the lowest value, so a script can switch the string set off
      // explicitly.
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

// The definition the "ammo" elements change: the one of the last completed
// "weapon" element.
weapon_interface_data* ammo_target = nullptr;

constexpr XML_RecordField<weapon_interface_data> weapon_fields[] = {
    xml_uint16_field("shape", &weapon_interface_data::weapon_panel_shape),
    xml_int16_field("start_y", &weapon_interface_data::weapon_name_start_y),
    xml_int16_field("end_y", &weapon_interface_data::weapon_name_end_y),
    xml_int16_field("start_x", &weapon_interface_data::weapon_name_start_x),
    xml_int16_field("end_x", &weapon_interface_data::weapon_name_end_x),
    xml_int16_field("top", &weapon_interface_data::standard_weapon_panel_top),
    xml_int16_field("left", &weapon_interface_data::standard_weapon_panel_left),
    xml_boolean_field("multiple", &weapon_interface_data::multi_weapon),
};

class XML_WeaponDisplayParser
    : public XML_IndexedDefinitionParser<weapon_interface_data, MAXIMUM_WEAPON_INTERFACE_DEFINITIONS> {
public:
  XML_WeaponDisplayParser() : XML_IndexedDefinitionParser("weapon", weapon_interface_definitions, weapon_fields) {}

protected:
  // Nothing is stored here beyond the pointer: it remembers the record just handled, so that the
  // "ammo" children that follow know which weapon to change.
  void store_values(weapon_interface_data& record) override { ammo_target = &record; }
};

// The position of "index" in ammo_fields, by which value_of finds it; that entry must stay first
// in the table.
enum { AMMO_INDEX_FIELD };
// The range 0 to 1 given for "index" is what keeps the subscript into ammo_data within the two
// displays of a weapon.
constexpr XML_RecordField<weapon_interface_ammo_data> ammo_fields[] = {
    xml_required_int16_value<weapon_interface_ammo_data>("index", 0, 1),
    xml_int16_field("type", &weapon_interface_ammo_data::type),
    xml_int16_field("left", &weapon_interface_ammo_data::screen_left),
    xml_int16_field("top", &weapon_interface_ammo_data::screen_top),
    xml_int16_field("across", &weapon_interface_ammo_data::ammo_across),
    xml_int16_field("down", &weapon_interface_ammo_data::ammo_down),
    xml_int16_field("delta_x", &weapon_interface_ammo_data::delta_x),
    xml_int16_field("delta_y", &weapon_interface_ammo_data::delta_y),
    xml_uint16_field("bullet_shape", &weapon_interface_ammo_data::bullet_shape),
    xml_uint16_field("empty_shape", &weapon_interface_ammo_data::empty_shape),
    xml_boolean_field("right_to_left", &weapon_interface_ammo_data::right_to_left),
};

class XML_AmmoDisplayParser : public XML_RecordParser<weapon_interface_ammo_data> {
public:
  XML_AmmoDisplayParser() : XML_RecordParser("ammo", ammo_fields) {}

protected:
  weapon_interface_ammo_data* record_to_change() override
  {
    // Null until a "weapon" element has been handled. Setting the error text and returning null
    // gives the caller no record to write to.
    if (!ammo_target) {
      set_error_string("no weapon display to change");
      return nullptr;
    }
    return &ammo_target->ammo_data[value_of(AMMO_INDEX_FIELD)];
  }
};

class XML_InterfaceParser : public XML_ElementParser {
public:
  XML_InterfaceParser() : XML_ElementParser("interface") {}
  bool on_start() override
  {
    // The colour and font parsers in the tree come from elsewhere, so they are bound each time the
    // element starts, before any child can use them.
    bind_interface_color_and_font_parsers();
    return true;
  }
  bool on_attribute(const char* tag, const char* value) override
  {
    // Written straight to the setting, so an element without this attribute leaves the sensor as
    // it was.
    if (xml_names_equal(tag, "motion_sensor"))
      return read_boolean_value(value, motion_sensor_shown);
    set_unrecognized_tag_error();
    return false;
  }
};

} // namespace

XML_ElementParser* interface_parser_tree()
{
  // The tree keeps pointers to these parsers, so they are static. They are linked once, on the
  // first call, and later calls return the same tree.
  static XML_InterfaceParser interface;
  static XML_GrimwatchParser grimwatch;
  static XML_WeaponDisplayParser weapon;
  static XML_AmmoDisplayParser ammo;
  static XML_ElementParser* const tree =
      xml_build_tree({{&interface,
                       {&grimwatch, &weapon, get_interface_rect_parser(), get_color_parser(), get_font_parser()}},
                      {&weapon, {&ammo}}});
  return tree;
}
