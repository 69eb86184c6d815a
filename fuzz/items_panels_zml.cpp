// Fuzz target: the "items" and "control_panels" elements, then every item
// given to a player and every panel used by one.  The input is ZML text,
// parsed inside a <solenari> root that holds both elements.
//
// Whatever the text, the tables must keep to what the game can use: item
// kinds that can be picked up, panel classes, collections, frames, items and
// sounds in range, pitches, reach and recharge rates not negative; giving
// each item and using each panel type must not trap.  Each input starts from
// the built-in tables (the parsers' reset).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FileHandler.h"
#include "XML_Configure.h"
#include "XML_DataBlock.h"
#include "XML_ElementParser.h"
#include "devices.h"
#include "fuzz_support.h"
#include "game_wad.h"
#include "items.h"
#include "lightsource.h"
#include "map.h"
#include "monsters.h"
#include "objects.h"
#include "physics.h"
#include "player.h"
#include "world.h"

namespace {

// Ends the process through abort, so a broken rule stops the run as a crash on the input at hand;
// code after a call can rely on the tested condition.
[[noreturn]] void fail(const char* text)
{
  fprintf(stderr, "items_panels_zml: %s\n", text);
  abort();
}

// Malformed text is ordinary input here, so both error callbacks do nothing and the run goes on to
// check whatever the tables hold.
class QuietBlock : public XML_DataBlock {
protected:
  void on_interpret_error(const char*) override {}
  void on_parse_error(const char*, int) override {}
};

// Builds the element tree once and hands out the same one for each input. The flag keeps the two
// shared parser trees from being attached again on later calls. The element returned sits one
// level above solenari, since parsing starts at the parent of the document's root element.
XML_ElementParser& root()
{
  static XML_ElementParser parser("");
  static XML_ElementParser solenari("solenari");
  static bool attached = false;
  if (!attached) {
    solenari.attach_child(items_parser_tree());
    solenari.attach_child(control_panels_parser_tree());
    parser.attach_child(&solenari);
    attached = true;
  }
  return parser;
}

// Runs straight after parsing and before the tables are used, so a bad value is reported by its
// rule and not as a trap somewhere in the game code.
void check_tables()
{
  for (int16 type = 0; type < NUMBER_OF_DEFINED_ITEMS; ++type) {
    const item_definition* d = item_definition_at(type);
    if (d->item_kind != _weapon && d->item_kind != _ammunition && d->item_kind != _powerup &&
        d->item_kind != _item && d->item_kind != _ball)
      fail("an item kind that halts on pick-up");
    if (d->maximum_count_per_player < 0)
      fail("a negative maximum");
  }
  for (int16 type = 0; type < NUMBER_OF_CONTROL_PANEL_DEFINITIONS; ++type) {
    const control_panel_definition* d = control_panel_definition_at(type);
    if (d->panel_class < 0 || d->panel_class >= NUMBER_OF_CONTROL_PANEL_CLASSES)
      fail("a panel class out of range");
    if (d->collection < 0 || d->collection > 31 || d->active_shape < 0 || d->active_shape > 255 ||
        d->inactive_shape < 0 || d->inactive_shape > 255)
      fail("a panel shape out of range");
    // NONE itself passes, for a panel tied to no item; the sounds below have the same lower limit.
    if (d->item < NONE || d->item >= NUMBER_OF_DEFINED_ITEMS)
      fail("a panel item out of range");
    for (int16 sound : d->sounds)
      if (sound < NONE)
        fail("a panel sound out of range");
    if (d->sound_pitch < 0)
      fail("a negative pitch");
  }
  const control_panel_settings_definition& s = control_panel_settings();
  if (s.reach < 0 || s.single_energy_rate < 0 || s.double_energy_rate < 0 || s.triple_energy_rate < 0)
    fail("a negative reach or rate");
}

// One room with a light, a wall panel and a player's body in it.
int16 make_world()
{
  // The trigonometry tables and world records are made once per process; everything after this
  // block is rebuilt for each input.
  static bool started = false;
  if (!started) {
    build_trig_tables();
    allocate_world_records();
    started = true;
  }
  reset_world_for_new_game();
  objects.zero_all();
  static_world->physics_model = 0;
  // These counts must agree with the array sizes assigned below.
  dynamic_world->endpoint_count = 4;
  dynamic_world->line_count = 4;
  dynamic_world->side_count = 4;
  dynamic_world->polygon_count = 1;
  map_endpoints.assign_zeroed(4);
  map_lines.assign_zeroed(4);
  map_sides.assign_zeroed(4);
  map_polygons.assign_zeroed(1);
  // The single zeroed entry is polygon 0, so the room's neighbour list (first index 0, count 1)
  // names the room itself.
  map_indexes.assign_zeroed(1);
  dynamic_world->map_index_count = 1;
  const world_point2d corners[4] = {{0, 0}, {2048, 0}, {2048, 2048}, {0, 2048}};
  polygon_data& room = map_polygons[0];
  room.vertex_count = 4;
  room.ceiling_height = 1024;
  room.first_object = NONE;
  room.first_neighbor_index = 0;
  room.neighbor_count = 1;
  room.media_index = NONE;
  for (int i = 0; i < 4; ++i) {
    map_endpoints[size_t(i)].vertex = corners[i];
    line_data& line = map_lines[size_t(i)];
    line.endpoint_indexes[0] = int16(i);
    line.endpoint_indexes[1] = int16((i + 1) % 4);
    line.flags = SOLID_LINE_BIT;
    line.lowest_adjacent_ceiling = 1024;
    line.clockwise_polygon_owner = 0;
    line.clockwise_polygon_side_index = int16(i);
    line.counterclockwise_polygon_owner = NONE;
    line.counterclockwise_polygon_side_index = NONE;
    map_sides[size_t(i)].polygon_index = 0;
    map_sides[size_t(i)].line_index = int16(i);
    room.endpoint_indexes[i] = int16(i);
    room.line_indexes[i] = int16(i);
    room.side_indexes[i] = int16(i);
    room.adjacent_polygon_indexes[i] = NONE;
  }
  room.center = {1024, 1024};
  // As level entry sizes them: a save point writes them out.
  automap_lines.assign_zeroed(1);
  automap_polygons.assign_zeroed(1);
  lights.assign_zeroed(1);
  static_light_data light = static_light_data();
  light.flags = _light_is_initially_active;
  // All six phases get the same constant function and intensity, so switching the light changes
  // its state but not its brightness.
  for (lighting_function_specification* f : {&light.primary_active, &light.secondary_active, &light.becoming_active,
                                             &light.primary_inactive, &light.secondary_inactive,
                                             &light.becoming_inactive}) {
    f->function = _constant_lighting_function;
    f->period = 30;
    f->intensity = FIXED_ONE;
  }
  // The light table has one free slot, so this is light 0, the one the panel's side names later.
  new_light(light);

  monsters.zero_all();
  initialize_players();
  dynamic_world->player_count = 1;
  // The body is linked by hand: the object is marked as a monster's, monster 0 points to the
  // object, and player 0 points to both.
  MARK_SLOT_AS_USED(&monsters[0]);
  const int16 legs = new_object_in_polygon(world_coord3d{1024, 1024, 0}, 0, 0x0101, 0);
  if (legs == NONE)
    fail("no object for the body");
  SET_OBJECT_OWNER(get_object_data(legs), _object_is_monster);
  attach_parasitic_object(legs, 0x0101, 0);
  monsters[0].object_index = legs;
  players[0].monster_index = 0;
  players[0].object_index = legs;
  players[0].control_panel_side_index = NONE;
  players[0].suit_energy = 20;
  players[0].suit_oxygen = 100;
  for (int16& item : players[0].items)
    item = NONE;
  initialize_player_physics_variables(0);
  local_player_index = current_player_index = 0;
  local_player = current_player = &players[0];
  return legs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::prepare_process();
  // A save point saves over the game last saved: that is a scratch file.
  static const std::string saved_game = fuzz::scratch_file("Saved Game");
  set_revert_to_saved_game(FileSpecifier(saved_game));
  const std::string text = "<solenari>" + std::string(reinterpret_cast<const char*>(data), size) + "</solenari>";
  QuietBlock block;
  block.CurrentElement = &root();
  // The block only points into text, so the string has to outlive parse().
  block.Buffer = text.data();
  block.BufLen = int32(text.size());
  // The result is ignored on purpose: a document that fails part way must still leave tables that
  // pass the checks.
  block.parse();
  check_tables();

  make_world();
  // The loop starts at NONE and ends one past the last item, so an invalid type is tried at each
  // end. The second call meets an item the player may already hold, where the maximum count
  // matters.
  for (int16 type = NONE; type <= NUMBER_OF_DEFINED_ITEMS; ++type) {
    give_item_to_player(0, type);
    give_item_to_player(0, type);
  }
  int16 types[NUMBER_OF_DEFINED_ITEMS], counts[NUMBER_OF_DEFINED_ITEMS];
  for (int16 kind = 0; kind < NUMBER_OF_ITEM_KINDS; ++kind)
    list_player_items_of_kind(0, kind, types, counts, NUMBER_OF_DEFINED_ITEMS);
  count_inventory_lines(0);

  // Every panel type on the east wall, used, charged and hit.
  side_data& side = map_sides[1];
  for (int16 type = 0; type < NUMBER_OF_CONTROL_PANEL_DEFINITIONS; ++type) {
    // A plain assignment, so state flags left by the previous panel type are dropped.
    side.flags = _side_is_control_panel;
    side.control_panel_type = type;
    // The permutation follows the type, so a range of targets is tried instead of one fixed index.
    side.control_panel_permutation = type;
    side.primary_lightsource_index = 0;
    // The clock only moves forward between panels: type 3 starts at 1300 and ends its four ticks
    // at 1304, then type 4 starts at 1400.
    dynamic_world->tick_count = 1000 + 100 * type;
    update_action_key(0, true);
    for (int tick = 0; tick < 4; ++tick) {
      update_control_panels();
      ++dynamic_world->tick_count;
    }
    // Lets go of the panel, so that the next type does not start with this side still in use.
    players[0].control_panel_side_index = NONE;
    hit_control_panel_with_projectile(0, 1);
    switch_within_reach(0, 1, control_panel_settings().reach);
    // Energy starts at 20 and carries over from one panel type to the next, so a loss at any of
    // them shows here.
    if (players[0].suit_energy < 0)
      fail("a recharger drained the shields");
  }
  initialize_control_panels();
  untoggled_repair_switch_exists();

  // The tables and the parser tree outlive this call, so the input's changes are undone here.
  root().reset_descendant_values();
  monsters.zero_all();
  initialize_players();
  // The next input is parsed before its world is made; without this, that parse would run with the
  // old player still current.
  local_player_index = current_player_index = NONE;
  local_player = current_player = nullptr;
  return 0;
}
