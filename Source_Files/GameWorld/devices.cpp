// Control panels: definitions, aiming with the action key, what each class
// does, rechargers and pattern buffers per tick, projectile hits, switches
// following their lights and platforms, and the "control_panels" element.
#include "devices.h"

#include <cmath>
#include <cstring>

#include "XML_IndexedDefinitionParser.h"
#include "csalerts.h"
#include "csstrings.h"
#include "game_wad.h"
#include "game_states.h"
#include "items.h"
#include "lightsource.h"
#include "map_geometry.h"
#include "monsters.h"
#include "platforms.h"
#include "player.h"
#include "preprocess_map_shared.h"
#include "script_interpreter.h"
#include "solenari2.h"
#include "world_services.h"

namespace {

// How far ahead the action key looks, and how near a door must be.
const world_distance MAXIMUM_ACTIVATION_RANGE = 3072;
// This is the reach given to switch_within_reach for doors. Panels use the configurable reach of
// the settings record instead.
const int32 MAXIMUM_PLATFORM_ACTIVATION_RANGE = 3072;

// Charging stops at this level. At 30 units a tick, an empty suit needs 360 ticks at the panel.
const int16 MAXIMUM_SUIT_OXYGEN = 10800;
const int16 OXYGEN_PER_CHARGING_TICK = 30;

// Ticks between pattern-buffer saves, and of a network save's delay.
const int32 MINIMUM_TICKS_BETWEEN_SAVES = 60;
// Both limits are compared with "greater than": a network save begun at tick 100 completes at tick
// 111, and a new one may begin 61 ticks after the last stamp.
const int32 NETWORK_SAVE_DELAY = 10;

// A lighted switch works above three quarters of full light.
const _fixed LIGHTED_SWITCH_INTENSITY = 3 * FIXED_ONE / 4;

// The largest reach the element takes, in world units.
const float MAXIMUM_REACH_UNITS = 32767.0f;
// The upper bound of the pitch attribute before it is scaled to fixed point. scaled_real holds the
// scaled result to 32 bits.
const float MAXIMUM_PITCH = 32768.0f;

// Gives a pitch in eighths of normal: PITCH(9) is 9/8 of FIXED_ONE, used for the double recharger,
// and PITCH(10) is 10/8, for the triple one.
constexpr _fixed PITCH(int eighths)
{
  return _fixed(eighths * (FIXED_ONE / 8));
}

// ---- Built-in definitions ----

constexpr control_panel_definition panel(int16 panel_class, int16 collection, int16 active, int16 inactive,
                                         int16 activating, int16 deactivating, int16 unusable,
                                         _fixed pitch = FIXED_ONE, int16 item = NONE)
{
  return {panel_class, 0, collection, active, inactive, {activating, deactivating, unusable}, pitch, item};
}

// Sound indexes.
enum : int16 {
  _snd_energy_refuel = 9,
  _snd_oxygen_refuel = 10,
  _snd_cant_toggle_switch = 11,
  _snd_switch_on = 12,
  _snd_switch_off = 13,
  _snd_chip_insertion = 15,
  _snd_pattern_buffer = 16,
  _snd_destroy_control_panel = 17,
  _snd_vhuul_switch_off = 194,
  _snd_vhuul_switch_on = 195
};

// Marks a sound slot that has no sound, which keeps the table rows below short.
constexpr int16 X = NONE;

// The eleven panels of each collection after the first; the Vhuul
// collection's switches sound their own.
#define PANEL_GROUP(c, on, off)                                                                          \
  panel(_panel_is_shield_refuel, c, 2, 3, _snd_energy_refuel, X, X),                                     \
      panel(_panel_is_double_shield_refuel, c, 2, 3, _snd_energy_refuel, X, X, PITCH(9)),                \
      panel(_panel_is_triple_shield_refuel, c, 2, 3, _snd_energy_refuel, X, X, PITCH(10)),               \
      panel(_panel_is_light_switch, c, 0, 1, on, off, _snd_cant_toggle_switch),                          \
      panel(_panel_is_platform_switch, c, 0, 1, on, off, _snd_cant_toggle_switch),                       \
      panel(_panel_is_tag_switch, c, 0, 1, on, off, _snd_cant_toggle_switch),                            \
      panel(_panel_is_pattern_buffer, c, 4, 4, _snd_pattern_buffer, X, X),                               \
      panel(_panel_is_computer_terminal, c, 4, 4, X, X, X),                                              \
      panel(_panel_is_oxygen_refuel, c, 2, 3, _snd_oxygen_refuel, X, X),                                 \
      panel(_panel_is_tag_switch, c, 0, 1, _snd_chip_insertion, X, X, FIXED_ONE, _item_uplink_chip),     \
      panel(_panel_is_tag_switch, c, 1, 0, _snd_destroy_control_panel, X, X)

// A side's control_panel_type is an index into this table, so rows must keep their places. The
// first collection has ten rows, 0 to 9. The groups of eleven follow: 18 at 10 to 20, 19 at 21 to
// 31, 21 at 32 to 42 and 20 at 43 to 53.
control_panel_definition control_panel_definitions[NUMBER_OF_CONTROL_PANEL_DEFINITIONS] = {
    panel(_panel_is_oxygen_refuel, 17, 2, 3, _snd_oxygen_refuel, X, X),
    panel(_panel_is_shield_refuel, 17, 2, 3, _snd_energy_refuel, X, X),
    panel(_panel_is_double_shield_refuel, 17, 2, 3, _snd_energy_refuel, X, X, PITCH(9)),
    panel(_panel_is_tag_switch, 17, 0, 1, _snd_chip_insertion, X, X, FIXED_ONE, _item_uplink_chip),
    panel(_panel_is_light_switch, 17, 0, 1, _snd_switch_on, _snd_switch_off, _snd_cant_toggle_switch),
    panel(_panel_is_platform_switch, 17, 0, 1, _snd_switch_on, _snd_switch_off, _snd_cant_toggle_switch),
    panel(_panel_is_tag_switch, 17, 0, 1, _snd_switch_on, _snd_switch_off, _snd_cant_toggle_switch),
    panel(_panel_is_pattern_buffer, 17, 4, 4, _snd_pattern_buffer, X, X),
    panel(_panel_is_computer_terminal, 17, 4, 4, X, X, X),
    panel(_panel_is_tag_switch, 17, 1, 0, _snd_destroy_control_panel, X, X),
    PANEL_GROUP(18, _snd_switch_on, _snd_switch_off),
    PANEL_GROUP(19, _snd_switch_on, _snd_switch_off),
    PANEL_GROUP(21, _snd_vhuul_switch_on, _snd_vhuul_switch_off),
    PANEL_GROUP(20, _snd_switch_on, _snd_switch_off),
};

#undef PANEL_GROUP

// The live settings. ControlPanelsParser overwrites them in place and keeps a copy to restore on
// reset.
control_panel_settings_definition control_panel_settings_record = {1536, 2, 150, 1, 300, 2, 450, 3};

// ---- Records from the map ----

// The sides the loops visit: none before a level has any (the lights and
// platforms may switch without one).
size_t side_bound()
{
  // The empty test comes first so that dynamic_world is not touched when there are no sides. After
  // it, the smaller of the world's count and the vector's size is the bound, and a negative count
  // is taken as none.
  if (map_sides.empty())
    return 0;
  const size_t count = size_t(dynamic_world->side_count > 0 ? dynamic_world->side_count : 0);
  return count < map_sides.size() ? count : map_sides.size();
}

bool side_exists(int16 side_index)
{
  return side_index >= 0 && size_t(side_index) < side_bound();
}

// Null when the side's type lies outside the table, so callers must test the result unless a
// caller of theirs already has.
const control_panel_definition* definition_of(const side_data* side)
{
  return control_panel_definition_at(side->control_panel_type);
}

bool panel_is_active(const side_data* side)
{
  return (side->flags & _control_panel_status) != 0;
}

void set_panel_active(side_data* side, bool active)
{
  side->flags = uint16(active ? (side->flags | _control_panel_status) : (side->flags & ~_control_panel_status));
}

// The platform of a platform switch: its permutation names the platform's
// polygon.  NONE when the map names none.
int16 platform_of_polygon(int16 polygon_index)
{
  // The index is tested against both the world's count and the vector's size, so a count that
  // disagrees with the stored records cannot lead past their end.
  if (polygon_index < 0 || polygon_index >= dynamic_world->polygon_count ||
      size_t(polygon_index) >= map_polygons.size())
    return NONE;
  const polygon_data* polygon = polygon_data_at(polygon_index);
  // The link must hold both ways: the polygon names the platform and that platform names the same
  // polygon. Otherwise the permutation is not trusted and the result is NONE.
  if (polygon->type != _polygon_is_platform || polygon->permutation < 0 ||
      polygon->permutation >= dynamic_world->platform_count || size_t(polygon->permutation) >= platforms.size() ||
      platforms[size_t(polygon->permutation)].polygon_index != polygon_index)
    return NONE;
  return polygon->permutation;
}

// The index passes through uint16, so a negative one becomes a large positive one (-1 becomes
// 65535) before it reaches the accessor.
player_data* player_record(int16 player_index)
{
  return player_data_at(size_t(uint16(player_index)));
}

// Lets use_recharger keep a panel lit when one player leaves it while another is still charging
// there.
bool player_uses_side(int16 side_index)
{
  for (int16 i = 0; i < dynamic_world->player_count; ++i) {
    if (player_record(i)->control_panel_side_index == side_index)
      return true;
  }
  return false;
}

// A range test, which relies on the recharger classes being consecutive, with oxygen first and
// triple shield last.
bool is_recharger(int16 panel_class)
{
  return panel_class >= _panel_is_oxygen_refuel && panel_class <= _panel_is_triple_shield_refuel;
}

// Ticks from a save to now, wide enough for any restored tick.
int64 ticks_since(int32 tick)
{
  return int64(dynamic_world->tick_count) - int64(tick);
}

// ---- Switches ----

// A light, platform or tag switch changes to the inverse of its state, for a
// player (with the item a tag switch takes and the level-script hooks) or
// for a projectile (player_index NONE).
void toggle_switch(int16 side_index, int16 player_index)
{
  // The definition is used without a null test: change_panel_state and
  // hit_control_panel_with_projectile, which lead here, have both made sure that the side has one.
  side_data* side = side_data_at(side_index);
  const control_panel_definition* definition = definition_of(side);
  const bool was_active = panel_is_active(side);
  const bool state = !was_active;
  const int16 target = side->control_panel_permutation;
  bool changed = false;

  switch (definition->panel_class) {
  case _panel_is_light_switch:
    // This case and the next leave the panel's own flag and texture alone.
    // update_panels_for_target sets those for the panels that share a class and target.
    changed = switch_light(size_t(uint16(target)), state);
    // The event is raised even when the light did not change, and for projectiles too. The script
    // hook needs a player and is left out for them.
    raise_light_switch_event(target);
    if (player_index != NONE)
      services().script_hook_light_switch_used(target, player_index);
    break;

  case _panel_is_platform_switch: {
    const int16 platform_index = platform_of_polygon(target);
    // The NONE test guards the request, so a switch whose polygon has no valid platform changes
    // nothing and makes no sound, though its event is still raised.
    changed = platform_index != NONE && request_platform_state(platform_index, state);
    raise_platform_switch_event(target);
    if (player_index != NONE)
      services().script_hook_platform_switch_used(target, player_index);
    break;
  }

  case _panel_is_tag_switch: {
    if (player_index != NONE && definition->item != NONE) {
      // A switch that takes an item stays on once given it.
      if (was_active || !try_and_subtract_player_item(player_index, definition->item))
        return;
    }
    // Both results are stored before they are combined. Calling the functions inside the condition
    // would let a changed light skip the platforms.
    const bool lights_changed = switch_tagged_lights(target, state);
    const bool platforms_changed = request_tagged_platforms_state(target, state);
    // A switch with tag 0 flips by itself. With another tag it flips only if some light or
    // platform responded, so it does not show a state that nothing took on.
    if (target == 0 || platforms_changed || lights_changed) {
      set_panel_active(side, state);
      set_control_panel_texture(side_index);
      changed = true;
    }
    raise_tag_switch_event(target);
    if (player_index != NONE)
      services().script_hook_tag_switch_used(target, player_index);
    break;
  }

  default:
    return;
  }

  // The sound follows the state before the switch: one that was active plays its deactivating
  // sound.
  if (changed)
    play_control_panel_sound(side_index, was_active ? _deactivating_sound : _activating_sound);
}

// The pattern buffer's save completes: for this machine's player the game is
// saved, for another the players are told.
void finish_pattern_buffer_save(int16 player_index)
{
  // Reached from a second press in use_pattern_buffer or from update_control_panels once the delay
  // has passed.
  player_data* player = player_record(player_index);
  const int16 side_index = player->control_panel_side_index;
  if (side_exists(side_index))
    play_control_panel_sound(side_index, _activating_sound);
  // The player is released and the time stamped before the save is made, so the record no longer
  // shows a pending save when save_game_named runs.
  player->control_panel_side_index = NONE;
  player->ticks_at_last_successful_save = dynamic_world->tick_count;
  if (player_index == local_player_index) {
    save_game_named(true);
  } else {
    // The stored name may fill its whole length with no terminator, so the copy has room for one
    // more byte and strnlen stops at the limit.
    char name[MAXIMUM_PLAYER_NAME_LENGTH + 1];
    const size_t length = strnlen(player->name, MAXIMUM_PLAYER_NAME_LENGTH);
    memcpy(name, player->name, length);
    name[length] = '\0';
    screen_message("%s has saved the game", name);
  }
}

void use_pattern_buffer(int16 player_index, int16 side_index)
{
  // The lockout tested here is that of this machine's player, whichever player pressed the key.
  if (!services().game_is_played_live() || (local_player && (local_player->flags & _player_panel_lockout)))
    return;
  player_data* player = player_record(player_index);
  side_data* side = side_data_at(side_index);

  // In a network game the first press only occupies the panel and stamps the time.
  // update_control_panels completes the save after the delay, or a second press on the same panel
  // does so at once.
  if (game_is_networked) {
    if (player->control_panel_side_index == side_index) {
      finish_pattern_buffer_save(player_index);
    } else if (ticks_since(player->ticks_at_last_successful_save) > MINIMUM_TICKS_BETWEEN_SAVES) {
      // The stamp does double duty: it starts the completion delay, and it keeps this player from
      // starting at another pattern buffer within the minimum interval.
      player->control_panel_side_index = side_index;
      player->ticks_at_last_successful_save = dynamic_world->tick_count;
    }
    return;
  }

  // Outside a network game the save happens within the press, and control_panel_side_index is not
  // used.
  if (ticks_since(player->ticks_at_last_successful_save) <= MINIMUM_TICKS_BETWEEN_SAVES)
    return;
  play_control_panel_sound(side_index, _activating_sound);
  raise_pattern_buffer_event(side->control_panel_permutation);
  services().script_hook_pattern_buffer_used(side->control_panel_permutation);
  // Stamped before the save is attempted. On failure it goes back to 0, so that a retry need not
  // wait out the interval once the world is more than 60 ticks old.
  player->ticks_at_last_successful_save = dynamic_world->tick_count;
  // A save point names its file itself: there is no dialog in the middle of
  // play.
  if (!save_game_named(true))
    player->ticks_at_last_successful_save = 0;
}

void use_terminal(int16 player_index, int16 side_index)
{
  const player_data* player = player_record(player_index);
  // Nothing opens unless the game is in progress, nor while the player is locked out of panels or
  // is viewing the overhead map.
  if (services().get_game_state() != _game_in_progress ||
      (player->flags & (_player_panel_lockout | _player_shows_overhead_map)))
    return;
  const int16 terminal = side_data_at(side_index)->control_panel_permutation;
  // The event and the script hook come before the terminal opens, so scripts hear of the visit
  // first.
  raise_terminal_enter_event(terminal);
  services().script_hook_terminal_entered(terminal);
  services().open_terminal(player_index, terminal, level_completion_state());
}

void use_recharger(int16 player_index, int16 side_index, int16 panel_class)
{
  player_data* player = player_record(player_index);
  side_data* side = side_data_at(side_index);
  // Each use toggles: a player already on this side leaves it, another occupies it.
  // update_control_panels relies on this to end a charge by calling change_panel_state again.
  if (player->control_panel_side_index == side_index) {
    player->control_panel_side_index = NONE;
    services().script_hook_recharge_stopped(panel_class, player_index, side_index);
  } else {
    player->control_panel_side_index = side_index;
    services().script_hook_recharge_started(panel_class, player_index, side_index);
  }
  // Asked after the player's own index has changed, so the answer includes the arrival or
  // departure just made.
  const bool in_use = player_uses_side(side_index);
  set_panel_active(side, in_use);
  // The idle frame is set here, but the active one is left to update_control_panels, which sets it
  // on a tick that really charges.
  if (!in_use)
    set_control_panel_texture(side_index);
}

// One tick of a recharger the player stands still at; false when nothing
// was charged.
bool charge_player(player_data* player, int16 panel_class)
{
  const physics_variables& v = player->variables;
  // Facing and position must both equal those of the last tick, so turning on the spot interrupts
  // a charge as walking does.
  const bool still = v.direction == v.last_direction && v.position.x == v.last_position.x &&
                     v.position.y == v.last_position.y && v.position.z == v.last_position.z;
  if (!still)
    return false;

  if (panel_class == _panel_is_oxygen_refuel) {
    // A full suit counts as nothing charged, which makes the caller end the use.
    if (player->suit_oxygen > MAXIMUM_SUIT_OXYGEN - 1)
      return false;
    player->suit_oxygen = int16(player->suit_oxygen + OXYGEN_PER_CHARGING_TICK);
    services().flag_oxygen_redraw();
    return true;
  }

  // Read anew on each tick, so a settings change takes effect even during a charge.
  const control_panel_settings_definition& settings = control_panel_settings_record;
  int16 level = 0, rate = 0;
  switch (panel_class) {
  case _panel_is_shield_refuel:
    level = settings.single_energy, rate = settings.single_energy_rate;
    break;
  case _panel_is_double_shield_refuel:
    level = settings.double_energy, rate = settings.double_energy_rate;
    break;
  case _panel_is_triple_shield_refuel:
    level = settings.triple_energy, rate = settings.triple_energy_rate;
    break;
  default:
    vassert(false);
  }
  // A stronger charge is left as it is: with a single level of 150, a player at 300 gets false
  // here and loses nothing.
  if (player->suit_energy >= level)
    return false;
  // Summed in 32 bits so that a high level and rate cannot wrap an int16, then held to the level:
  // 149 plus a rate of 2 becomes 150 when the level is 150.
  const int32 energy = int32(player->suit_energy) + rate;
  player->suit_energy = int16(energy > level ? level : energy);
  services().flag_energy_redraw();
  return true;
}

// ---- The "control_panels" element ----

// Reads a real number within its bounds into value; false, with the
// parser's error, otherwise.
bool read_bounded_real(XML_ElementParser& parser, const char* text, float minimum, float maximum, float& value)
{
  float v = 0;
  if (!parser.read_float_value(text, v))
    return false;
  // Written as a negated "within" test so that a NaN, for which both comparisons are false, is
  // refused as well. value stays untouched on failure.
  if (!(v >= minimum && v <= maximum)) {
    parser.set_out_of_range_error();
    return false;
  }
  value = v;
  return true;
}

// x * scale + 0.5 rounded down, held to what 32 bits keep.
int32 scaled_real(float x, double scale)
{
  // Halves round up: 2.5 at a scale of 1 gives 3. The upper bound is tested before the cast
  // because converting a double that int32 cannot hold is undefined. There is no lower test, as
  // both callers pass values from 0 up.
  const double v = std::floor(double(x) * scale + 0.5);
  return v >= double(INT32_MAX) ? INT32_MAX : int32(v);
}

// Reads one sound of a panel: "type" picks the slot and "which" the sound. It writes into the
// record that the enclosing panel parser has bound, so it works only as that parser's child.
class XML_ControlPanelSoundParser : public XML_ElementParser {
public:
  XML_ControlPanelSoundParser() : XML_ElementParser("sound") {}

  bool on_start() override
  {
    // One parser object serves all the sound elements, so what the last one gave must be forgotten
    // here.
    type_given = which_given = false;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    int16 v = 0;
    if (xml_names_equal(tag, "type")) {
      // The bound keeps type a valid index into the record's sounds array, which
      // on_attributes_done uses without a further test.
      if (!read_bounded_int16_value(value, v, 0, NUMBER_OF_CONTROL_PANEL_SOUNDS - 1))
        return false;
      type = v;
      type_given = true;
      return true;
    }
    if (xml_names_equal(tag, "which")) {
      // NONE is accepted, so a panel's sound can be removed.
      if (!read_bounded_int16_value(value, v, NONE, INT16_MAX))
        return false;
      which = v;
      which_given = true;
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }

  bool on_attributes_done() override
  {
    // Both attributes are required. The write waits until here because they may come in either
    // order.
    if (!type_given || !which_given) {
      set_attributes_missing_error();
      return false;
    }
    vassert(record);
    record->sounds[type] = which;
    return true;
  }

  control_panel_definition* record = nullptr;

private:
  bool type_given = false, which_given = false;
  int16 type = 0, which = NONE;
};

XML_ControlPanelSoundParser PanelSoundParser;

// The limits match the packing in set_control_panel_texture: 31 is the largest collection in its
// five bits and 255 the largest frame in its eight.
constexpr XML_RecordField<control_panel_definition> panel_fields[] = {
    xml_int16_field("type", &control_panel_definition::panel_class, 0, NUMBER_OF_CONTROL_PANEL_CLASSES - 1),
    xml_int16_field("coll", &control_panel_definition::collection, 0, 31),
    xml_int16_field("active_frame", &control_panel_definition::active_shape, 0, 255),
    xml_int16_field("inactive_frame", &control_panel_definition::inactive_shape, 0, 255),
    xml_int16_field("item", &control_panel_definition::item, NONE, NUMBER_OF_DEFINED_ITEMS - 1),
};

// The indexed base class handles the attributes in panel_fields. This class adds the pitch, which
// is a real number and not an int16, and passes the chosen record on to the sound parser.
class XML_ControlPanelParser
    : public XML_IndexedDefinitionParser<control_panel_definition, NUMBER_OF_CONTROL_PANEL_DEFINITIONS> {
public:
  XML_ControlPanelParser() : XML_IndexedDefinitionParser("panel", control_panel_definitions, panel_fields) {}

  bool on_start() override
  {
    // Cleared for each panel, or a pitch read for one would be stored into the next.
    pitch_given = false;
    return XML_IndexedDefinitionParser::on_start();
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    // Names other than "pitch" go to the base class, which also judges the unknown ones.
    if (!xml_names_equal(tag, "pitch"))
      return XML_IndexedDefinitionParser::on_attribute(tag, value);
    float v = 0;
    if (!read_bounded_real(*this, value, 0.0f, MAXIMUM_PITCH, v))
      return false;
    pitch = scaled_real(v, FIXED_ONE);
    pitch_given = true;
    return true;
  }

protected:
  // PanelSoundParser is shared by all panels, so it has to be pointed at the current record for
  // its sounds to land there.
  void bind_children(control_panel_definition& record) override { PanelSoundParser.record = &record; }
  void store_values(control_panel_definition& record) override
  {
    // An element without a pitch leaves the record's present one in place.
    if (pitch_given)
      record.sound_pitch = pitch;
  }

private:
  bool pitch_given = false;
  _fixed pitch = FIXED_ONE;
};

XML_ControlPanelParser PanelParser;

// Reads the reach and charge settings from the outer element. Attributes are gathered first and
// stored together in on_attributes_done, so the live record does not change while they are being
// read.
class XML_ControlPanelsParser : public XML_ElementParser {
public:
  XML_ControlPanelsParser() : XML_ElementParser("control_panels") {}

  bool on_start() override
  {
    // The copy is taken only on the first element since the last reset. A later one must not
    // replace it, since the record may already hold changed values.
    if (!original) {
      original_settings = control_panel_settings_record;
      original = true;
    }
    reach_given = false;
    for (bool& g : given)
      g = false;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "reach")) {
      float v = 0;
      // Zero is allowed and puts every panel out of the action key's reach, as switch_within_reach
      // then refuses at once.
      if (!read_bounded_real(*this, value, 0.0f, MAXIMUM_REACH_UNITS, v))
        return false;
      reach = scaled_real(v, WORLD_ONE);
      reach_given = true;
      return true;
    }
    // The table drives seven int16 attributes with one loop. Index i ties together the name, the
    // value read and its given flag.
    for (size_t i = 0; i < FIELD_COUNT; ++i) {
      if (!xml_names_equal(tag, fields[i].name))
        continue;
      int16 v = 0;
      if (!read_bounded_int16_value(value, v, fields[i].minimum, INT16_MAX))
        return false;
      values[i] = v;
      given[i] = true;
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }

  bool on_attributes_done() override
  {
    if (reach_given)
      control_panel_settings_record.reach = reach;
    for (size_t i = 0; i < FIELD_COUNT; ++i) {
      if (given[i])
        control_panel_settings_record.*fields[i].target = values[i];
    }
    return true;
  }

  bool on_reset_values() override
  {
    // Clearing the flag makes the next element take a fresh copy. With no element since the last
    // reset there is nothing to restore.
    if (original) {
      control_panel_settings_record = original_settings;
      original = false;
    }
    return true;
  }

private:
  // Pairs an attribute name with the settings member it fills and the lowest value it accepts.
  struct field {
    const char* name;
    int16 control_panel_settings_definition::*target;
    // A negative rate would drain the shields it charges.
    int16 minimum;
  };
  static constexpr size_t FIELD_COUNT = 7;
  static constexpr field fields[FIELD_COUNT] = {
      {"horiz", &control_panel_settings_definition::horiz, INT16_MIN},
      {"single_energy", &control_panel_settings_definition::single_energy, INT16_MIN},
      {"single_energy_rate", &control_panel_settings_definition::single_energy_rate, 0},
      {"double_energy", &control_panel_settings_definition::double_energy, INT16_MIN},
      {"double_energy_rate", &control_panel_settings_definition::double_energy_rate, 0},
      {"triple_energy", &control_panel_settings_definition::triple_energy, INT16_MIN},
      {"triple_energy_rate", &control_panel_settings_definition::triple_energy_rate, 0},
  };

  bool original = false;
  control_panel_settings_definition original_settings = control_panel_settings_definition();
  bool reach_given = false;
  int32 reach = 0;
  bool given[FIELD_COUNT] = {};
  int16 values[FIELD_COUNT] = {};
};

XML_ControlPanelsParser ControlPanelsParser;

} // namespace

// The cast turns a negative type into a large one (-1 becomes 65535), so a single comparison
// refuses both ends of the range.
control_panel_definition* control_panel_definition_at(int16 type)
{
  return uint16(type) < NUMBER_OF_CONTROL_PANEL_DEFINITIONS ? &control_panel_definitions[type] : nullptr;
}

const control_panel_settings_definition& control_panel_settings()
{
  return control_panel_settings_record;
}

// ---- Using panels ----

void update_action_key(int16 player_index, bool pressed)
{
  if (!pressed)
    return;
  const player_data* player = player_record(player_index);
  const world_point2d origin = {player->location.x, player->location.y};
  world_point2d destination;
  // The end point lies along the player's facing, and elevation plays no part in it. Height counts
  // later, in switch_within_reach.
  move_point_clipped(origin, destination, player->facing, MAXIMUM_ACTIVATION_RANGE);

  enum { no_target, platform_target, panel_target } target_kind = no_target;
  int16 target = NONE;
  polygon_walk walk(player->camera_polygon_index, origin, destination);
  for (int16 line_index; (line_index = walk.exit_line()) != NONE;) {
    const int16 polygon_index = walk.polygon_index();
    const int16 across = polygon_across_line(polygon_index, line_index);
    // A line with nothing behind it ends the walk, but only after the panel test below, since a
    // panel may sit on that solid wall.
    bool done = across == NONE;
    if (across != NONE && polygon_data_at(across)->type == _polygon_is_platform &&
        switch_within_reach(player->monster_index, line_index, MAXIMUM_PLATFORM_ACTIVATION_RANGE)) {
      const int16 platform_index = platform_of_polygon(across);
      // Other platforms do not stop the walk, so a panel beyond a lift can still be found.
      if (platform_index != NONE && platform_is_player_door(platform_index)) {
        target_kind = platform_target;
        target = platform_index;
        done = true;
      }
    }
    int16 side_index = NONE;
    // The side is looked up from the polygon being left, so only a panel that faces the player
    // counts. One out of reach does not stop the walk.
    if (switch_within_reach(player->monster_index, line_index, control_panel_settings_record.reach) &&
        line_side_has_control_panel(line_index, polygon_index, &side_index)) {
      // A panel on the line wins over a door behind it; one that cannot be
      // used leaves nothing to use.
      if (switch_can_be_toggled(side_index, true)) {
        target_kind = panel_target;
        target = side_index;
      } else {
        target_kind = no_target;
      }
      break;
    }
    if (done || !walk.cross(line_index))
      break;
  }

  if (target_kind == platform_target)
    player_use_platform(player_index, target);
  else if (target_kind == panel_target)
    change_panel_state(player_index, target);
}

// Sends a use to the handler of the panel's class. Reach and usability are not tested here:
// update_action_key has done so for a key press, and update_control_panels calls this for a panel
// already in use.
void change_panel_state(int16 player_index, int16 side_index)
{
  const control_panel_definition* definition = definition_of(side_data_at(side_index));
  if (!definition)
    return;
  switch (definition->panel_class) {
  case _panel_is_light_switch:
  case _panel_is_platform_switch:
  case _panel_is_tag_switch:
    toggle_switch(side_index, player_index);
    break;
  case _panel_is_pattern_buffer:
    use_pattern_buffer(player_index, side_index);
    break;
  case _panel_is_computer_terminal:
    use_terminal(player_index, side_index);
    break;
  case _panel_is_oxygen_refuel:
  case _panel_is_shield_refuel:
  case _panel_is_double_shield_refuel:
  case _panel_is_triple_shield_refuel:
    use_recharger(player_index, side_index, definition->panel_class);
    break;
  default:
    break;
  }
}

// Runs the uses that last longer than one press: pending network saves and rechargers. Each is
// found through the player's control_panel_side_index.
void update_control_panels()
{
  for (int16 player_index = 0; player_index < dynamic_world->player_count; ++player_index) {
    player_data* player = player_record(player_index);
    const int16 side_index = player->control_panel_side_index;
    // An index beyond the present sides is skipped, and the player's record keeps it.
    if (side_index == NONE || !side_exists(side_index))
      continue;
    const control_panel_definition* definition = definition_of(side_data_at(side_index));
    if (!definition)
      continue;

    if (definition->panel_class == _panel_is_pattern_buffer) {
      if (ticks_since(player->ticks_at_last_successful_save) > NETWORK_SAVE_DELAY)
        finish_pattern_buffer_save(player_index);
    } else if (is_recharger(definition->panel_class)) {
      // A charging tick sets the active frame and calls for the sound again. The first tick
      // without a charge, because the player moved or is full, ends the use.
      if (charge_player(player, definition->panel_class)) {
        set_control_panel_texture(side_index);
        play_control_panel_sound(side_index, _activating_sound);
      } else {
        // The player still occupies this side, so this second use makes use_recharger release it
        // and fire the stop hook.
        change_panel_state(player_index, side_index);
        // Stopping a sound of NONE would stop every sound.
        const int16 sound = definition->sounds[_activating_sound];
        if (sound != NONE)
          services().stop_sounds(NONE, sound);
      }
    } else {
      // A restored game or a changed definition can leave a player on a
      // panel that is neither: the use ends.
      player->control_panel_side_index = NONE;
    }
  }
}

// Only light, platform and tag switches respond, because toggle_switch returns for other classes.
// One that takes an item is refused by switch_can_be_toggled, as a projectile has none to give.
void hit_control_panel_with_projectile(int16 polygon_index, int16 line_index)
{
  int16 side_index = NONE;
  if (!line_side_has_control_panel(line_index, polygon_index, &side_index) ||
      !switch_can_be_toggled(side_index, false))
    return;
  toggle_switch(side_index, NONE);
}

// Brings the panels of one class and target into line with a new state, so several switches for
// the same light or platform agree. The sound plays at each matching panel.
void update_panels_for_target(int16 panel_class, int16 target, bool active)
{
  for (size_t index = 0; index < side_bound(); ++index) {
    side_data* side = &map_sides[index];
    const control_panel_definition* definition = definition_of(side);
    if (!(side->flags & _side_is_control_panel) || !definition || definition->panel_class != panel_class ||
        side->control_panel_permutation != target)
      continue;
    play_control_panel_sound(int16(index), active ? _activating_sound : _deactivating_sound);
    set_panel_active(side, active);
    set_control_panel_texture(int16(index));
  }
}

// ---- Levels ----

void initialize_control_panels()
{
  // Must run once the lights and platforms are in place, since their switches take their state
  // from them.
  for (size_t index = 0; index < side_bound(); ++index) {
    side_data* side = &map_sides[index];
    if (!(side->flags & _side_is_control_panel))
      continue;
    const control_panel_definition* definition = definition_of(side);
    if (!definition) {
      // A type outside the table loses its panel flag, so the other functions pass the side over
      // as plain wall.
      side->flags = uint16(side->flags & ~_side_is_control_panel);
      continue;
    }
    // Stays false for rechargers, pattern buffers and terminals, so a status bit stored in the map
    // is cleared for them.
    bool active = false;
    switch (definition->panel_class) {
    case _panel_is_platform_switch: {
      const int16 platform_index = platform_of_polygon(side->control_panel_permutation);
      active = platform_index != NONE && platform_is_active(platform_index);
      break;
    }
    case _panel_is_light_switch:
      active = light_is_on(size_t(uint16(side->control_panel_permutation)));
      break;
    case _panel_is_tag_switch:
      // A tag switch has no single target to ask, so the map's own status bit stands.
      active = panel_is_active(side);
      break;
    default:
      break;
    }
    set_panel_active(side, active);
    set_control_panel_texture(int16(index));
  }
}

// True while at least one repair switch is still to be used. It stops at the first one found and
// is false when the level has none.
bool untoggled_repair_switch_exists()
{
  for (size_t index = 0; index < side_bound(); ++index) {
    const side_data* side = &map_sides[index];
    const control_panel_definition* definition = definition_of(side);
    if (!(side->flags & _side_is_control_panel) || !(side->flags & _side_is_repair_switch) || !definition)
      continue;
    // A platform switch is judged by whether its platform can still be worked, not by its status
    // bit. One with no valid platform does not count.
    if (definition->panel_class == _panel_is_platform_switch) {
      const int16 platform_index = platform_of_polygon(side->control_panel_permutation);
      if (platform_index != NONE && platform_switch_usable(platform_index))
        return true;
    } else if (!panel_is_active(side)) {
      return true;
    }
  }
  return false;
}

// ---- Single panels ----

void set_control_panel_texture(int16 side_index)
{
  side_data* side = side_data_at(side_index);
  const control_panel_definition* definition = definition_of(side);
  if (!definition)
    return;
  const int16 frame = panel_is_active(side) ? definition->active_shape : definition->inactive_shape;
  // The frame takes the low eight bits and the collection the five above: collection 18 with frame
  // 2 is 18 * 256 + 2 = 4610.
  side->primary_texture.texture = shape_ref((frame & 0xFF) | ((definition->collection & 0x1F) << 8));
}

void play_control_panel_sound(int16 side_index, int16 sound_kind)
{
  if (sound_kind < 0 || sound_kind >= NUMBER_OF_CONTROL_PANEL_SOUNDS)
    return;
  const side_data* side = side_data_at(side_index);
  const control_panel_definition* definition = definition_of(side);
  // The line index comes from the map and is checked before its centre is looked up. A bad one
  // leaves the panel silent.
  if (!definition || side->line_index < 0 || side->line_index >= dynamic_world->line_count)
    return;
  world_location3d source;
  // The sound comes from the middle of the side's line, in the polygon the side belongs to.
  find_line_center(side->line_index, source.point);
  source.polygon_index = side->polygon_index;
  services().play_sound(definition->sounds[sound_kind], &source, NONE, definition->sound_pitch);
}

// Decides whether a player (player_hit true) or a projectile may work a panel. It also has
// effects: it may play the unusable sound or use up a destructible switch, so it should be called
// once per attempt.
bool switch_can_be_toggled(int16 side_index, bool player_hit)
{
  side_data* side = side_data_at(side_index);
  const control_panel_definition* definition = definition_of(side);
  bool valid = definition != nullptr;
  if (side->flags & _side_is_lighted_switch)
    valid = valid && current_light_intensity(size_t(uint16(side->primary_lightsource_index))) >
                         LIGHTED_SWITCH_INTENSITY;
  if (definition && definition->item != NONE && !player_hit)
    valid = false;
  if (player_hit && (side->flags & _side_switch_can_only_be_hit_by_projectiles))
    valid = false;
  // The flag goes before the switch has acted, yet this use still works, because toggle_switch
  // goes by the panel type and not by the flag. Later lookups no longer find a panel here.
  if (valid && (side->flags & _side_switch_can_be_destroyed))
    side->flags = uint16(side->flags & ~_side_is_control_panel);
  // A projectile that fails makes no sound.
  if (!valid && player_hit)
    play_control_panel_sound(side_index, _unusable_sound);
  return valid;
}

// Finds the side of the line that faces the given polygon. side_index is written only when the
// result is true, so the caller's value survives a failure.
bool line_side_has_control_panel(int16 line_index, int16 polygon_index, int16* side_index)
{
  const line_data* line = line_data_at(line_index);
  int16 side = NONE;
  if (line->clockwise_polygon_owner == polygon_index)
    side = line->clockwise_polygon_side_index;
  else if (line->counterclockwise_polygon_owner == polygon_index)
    side = line->counterclockwise_polygon_side_index;
  // A polygon that owns neither side of a line it names is a damaged map:
  // that line holds no panel for it.
  if (!side_exists(side))
    return false;
  const side_data* record = side_data_at(side);
  if (!(record->flags & _side_is_control_panel) || !definition_of(record))
    return false;
  *side_index = side;
  return true;
}

bool switch_within_reach(int16 monster_index, int16 line_index, int32 reach)
{
  // Without this, a negative reach would become a huge unsigned number below and everything would
  // be near enough.
  if (reach <= 0)
    return false;
  const object_data* object = get_object_data(get_monster_data(monster_index)->object_index);
  world_distance radius = 0, height = 0;
  get_monster_dimensions(monster_index, &radius, &height);
  world_coord3d centre;
  find_line_center(line_index, centre);
  // Summed in 64 bits: the weighted height difference alone may pass 32.
  const int64 dx = int64(object->location.x) - centre.x;
  const int64 dy = int64(object->location.y) - centre.y;
  // Height is taken from the middle of the monster and weighted by horiz. With horiz 2, 800 across
  // and 600 up give 640000 + 1440000 = 2080000, inside a reach of 1536 (2359296).
  const int64 dz = int64(control_panel_settings_record.horiz) *
                   (int64(object->location.z) + height / 2 - centre.z);
  const uint64 distance_squared = uint64(dx * dx) + uint64(dy * dy) + uint64(dz * dz);
  // Squares are compared, so no root is needed. A distance of exactly the reach is outside.
  return distance_squared < uint64(reach) * uint64(reach);
}

XML_ElementParser* control_panels_parser_tree()
{
  // Nests sound in panel and panel in control_panels. The parsers are objects of this file, so the
  // caller must not delete the one returned.
  PanelParser.attach_child(&PanelSoundParser);
  ControlPanelsParser.attach_child(&PanelParser);
  return &ControlPanelsParser;
}
