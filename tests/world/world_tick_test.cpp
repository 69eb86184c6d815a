// The world tick: the fixed order of one tick's updates, the supply of
// flags, pacing by the input or network clock, level changes and the end of
// the game, prediction and its undo, level entry and exit, and the rules of
// polygon entries, damage amounts, harmful floors and the mission state.
#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ActionQueues.h"
#include "ChaseCam.h"
#include "animated_textures.h"
#include "chase_cam_probe.h"
#include "zml_fixtures.h"
#include "devices.h"
#include "effects.h"
#include "fade_watch.h"
#include "fake_machine_clock.h"
#include "game_wad.h"
#include "input_task.h"
#include "interface.h"
#include "items.h"
#include "lightsource.h"
#include "log_capture.h"
#include "map.h"
#include "map_constructors.h"
#include "map_geometry.h"
#include "music.h"
#include "music_fixtures.h"
#include "media.h"
#include "monsters.h"
#include "objects.h"
#include "physics.h"
#include "placement.h"
#include "platforms.h"
#include "player.h"
#include "projectiles.h"
#include "scenery.h"
#include "shapes.h"
#include "texture_environments.h"
#include "solenari2.h"
#include "heard_steps.h"
#include "script_watch.h"
#include "script_interpreter.h"
#include "script_state.h"
#include "standin_records.h"
#include "world.h"
#include "world_call_recorder.h"
#include "world_fixtures.h"
#include "weapons.h"
#include "wad_fixtures.h"
#include "world_hash.h"
#include "world_parts.h"

namespace {

const shape_ref CRATE_SHAPE = 0x0102;

lighting_function_specification lighting(int16 function, int16 period, _fixed intensity)
{
  lighting_function_specification s = lighting_function_specification();
  s.function = function;
  s.period = period;
  s.intensity = intensity;
  return s;
}

// Off at 0; switched on it climbs linearly to 1.0 over 4 ticks and stays.
static_light_data switchable_light(bool active)
{
  static_light_data d = static_light_data();
  d.flags = active ? _light_is_initially_active : 0;
  d.becoming_active = lighting(_linear_lighting_function, 4, FIXED_ONE);
  d.primary_active = lighting(_constant_lighting_function, 100, FIXED_ONE);
  d.secondary_active = lighting(_constant_lighting_function, 100, FIXED_ONE);
  d.becoming_inactive = lighting(_linear_lighting_function, 4, 0);
  d.primary_inactive = lighting(_constant_lighting_function, 100, 0);
  d.secondary_inactive = lighting(_constant_lighting_function, 100, 0);
  return d;
}

// A floor that a player's entry raises from 0 to 512.
static_platform_data player_lift()
{
  static_platform_data d = static_platform_data();
  d.type = 3;
  d.static_flags = _platform_is_player_controllable | _platform_comes_from_floor;
  d.speed = 32;
  d.delay = 30;
  d.maximum_height = 512;
  d.minimum_height = 0;
  return d;
}

std::string as_regex(const std::string& text)
{
  std::string pattern;
  for (char c : text) {
    if (std::string("[](){}.*+?^$|\\").find(c) != std::string::npos)
      pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// The flags queued for each player, and how many real ticks had run when
// the recorders were last cleared.  Each real tick uses one queued flag of
// every player, in order, and calls the script's world-tick hook once.
struct queued_flags {
  std::vector<uint32> queued[MAXIMUM_NUMBER_OF_PLAYERS];
  size_t ticks_at_clear = 0;
};
queued_flags flag_ledger;

// The world's outward calls while a test runs.
std::unique_ptr<world_call_recorder> heard;

size_t real_ticks_since_clear() { return heard->calls_of(&world_services::script_hook_world_tick).size(); }

// The flags the real ticks since the recorders were cleared used for the
// player (a flag of the level script in place of a real one still uses it).
std::vector<uint32> real_flags_used_by(int16 player_index)
{
  const std::vector<uint32>& queued = flag_ledger.queued[player_index];
  const size_t from = std::min(flag_ledger.ticks_at_clear, queued.size());
  const size_t to = std::min(flag_ledger.ticks_at_clear + real_ticks_since_clear(), queued.size());
  return std::vector<uint32>(queued.begin() + ptrdiff_t(from), queued.begin() + ptrdiff_t(to));
}

// The world's calls of the entry with exactly these arguments.
template <typename Entry>
int count_calls(Entry world_services::*member, const std::vector<int32>& arguments = {})
{
  return heard->count_of(member, arguments);
}

// The world's calls since the recorders were cleared, but for the clock's
// count asked and the film's queues served, which come whether a tick runs
// or not.
std::vector<heard_step> steps_besides_the_pacing()
{
  std::vector<heard_step> steps;
  for (const heard_step& step : heard_steps(*heard))
    if (step != &world_services::get_input_tick_count && step != &world_services::service_film_queues)
      steps.push_back(step);
  return steps;
}

// The players and their bodies: all that a prediction may change.
std::vector<world_hash_part> players_and_bodies()
{
  std::vector<world_hash_part> parts;
  for (const world_hash_part& part : world_state_hash_parts())
    if (world_part_named(part.name.c_str())->predicted)
      parts.push_back(part);
  return parts;
}

// The level's placement rules, packed as a map holds them and read back;
// none by default.
void install_placement_rules(const object_frequency_definition* monster_rules = nullptr)
{
  object_frequency_definition rules[2 * MAXIMUM_OBJECT_TYPES] = {};
  if (monster_rules)
    std::copy(monster_rules, monster_rules + MAXIMUM_OBJECT_TYPES, rules);
  std::vector<uint8> bytes(2 * MAXIMUM_OBJECT_TYPES * SIZEOF_object_frequency_definition);
  pack_object_frequency_definition(bytes.data(), rules, 2 * MAXIMUM_OBJECT_TYPES);
  placement_from_map(bytes.data(), bytes.data() + MAXIMUM_OBJECT_TYPES * SIZEOF_object_frequency_definition);
}

// A monster type whose definition names sounds of its own, so that loading
// its sounds shows.
int16 monster_type_with_sounds()
{
  for (int16 type = 1; type < NUMBER_OF_MONSTER_TYPES; ++type) {
    const monster_definition* d = monster_definition_at(type);
    if (d->activation_sound != NONE || d->kill_sound != NONE || d->random_sound != NONE)
      return type;
  }
  return NONE;
}

void clear_recorders()
{
  flag_ledger.ticks_at_clear += real_ticks_since_clear();
  clear_interface_and_screen_records();
  heard->clear();
  clear_shapes_collection_requests();
}

// A world of three rooms of 1024 along +x, with players whose bodies the
// players' update moves by their flags.
class WorldTick : public testing::Test {
protected:
  void SetUp() override
  {
    builder = world_map_builder();
    heard.reset();
    heard.reset(new world_call_recorder);
    start_world_subsystems();
    reset_world_for_new_game();
    real_action_queues()->reset_all();
    clear_interface_and_screen_records();
    flag_ledger = queued_flags();
    monsters.zero_all();
    game_is_networked = false;
    set_world_prediction(false);
    set_pending_game_state(_game_in_progress);
    set_pending_game_played_live(true);
    set_pending_input_tick_count(0);
    // The network's answers as one machine gives them, whatever the
    // engine's network answers.
    heard->answer(&world_services::net_get_net_time, 0);
    heard->answer(&world_services::net_game_over, false);
    heard->answer(&world_services::net_start_protocol, true);
    local_player_index = NONE;
    local_player = nullptr;
    current_player_index = NONE;
    current_player = nullptr;
    random_seed_store(0x2468);
    clear_recorders();
  }
  void TearDown() override
  {
    set_world_prediction(false);
    load_script_text(nullptr, 0);
    set_pending_game_state(_game_in_progress);
    local_player_index = NONE;
    local_player = nullptr;
    current_player_index = NONE;
    current_player = nullptr;
    game_is_networked = false;
    reset_all_action_queues();
    monsters.zero_all();
    initialize_players();
    install_placement_rules();
    map_objects.release();
    dynamic_world->game_information.game_options = 0;
    lights.release();
    medias.release();
    platforms.release();
    clear_recorders();
    clear_shape_animations();
    heard.reset();
  }

  // The rooms, with the level's one player start (team 0) in room 0.
  void install_rooms(int count = 3)
  {
    builder.add_corridor(count, 0, 0, 1024, 1024, 0, 1024);
    builder.install();
    static_world->physics_model = 0;
    static_world->environment_flags = 0;
    lights.assign_zeroed(4);
    medias.assign_zeroed(2);
    platforms.assign_zeroed(4);
    map_objects.assign_zeroed(1);
    map_objects[0].type = _saved_player;
    map_objects[0].index = 0;
    map_objects[0].polygon_index = 0;
    map_objects[0].location = point3d(512, 512, 0);
  }

  // A player made by the players' module (its body in the next free
  // monster slot, the player index while no other monster is made), the
  // body then moved to location and turned to facing, at rest.
  static int16 add_player(world_coord3d location, int16 polygon_index, angle facing = 0)
  {
    const int16 index = player_create(0, 0, dynamic_world->player_count);
    EXPECT_NE(NONE, index);
    EXPECT_EQ(index, players[index].monster_index);
    translate_object(players[index].object_index, location, polygon_index);
    get_object_data(players[index].object_index)->facing = facing;
    initialize_player_physics_variables(index);
    return index;
  }

  static void select_local(int16 index)
  {
    local_player_index = current_player_index = index;
    local_player = current_player = &players[index];
  }

  static void queue(int16 player_index, const std::vector<uint32>& flags)
  {
    real_action_queues()->enqueue(player_index, flags.data(), flags.size());
    std::vector<uint32>& queued = flag_ledger.queued[player_index];
    queued.insert(queued.end(), flags.begin(), flags.end());
  }
  static void heartbeat(int32 ahead) { set_pending_input_tick_count(dynamic_world->tick_count + ahead); }

  world_map_builder builder;
};

// ---- The order of one tick ----

const int16 ITEM_FRAME_SOUND = 77;
const int16 SCENERY_FRAME_SOUND = 78;
const int16 ANIMATED_SCENERY = 1;
// The random-sound type of the image, and the sound it plays.
const int16 RANDOM_IMAGE_TYPE = 3;
const int16 RANDOM_IMAGE_SOUND = 29;

// What the modules had done when each step was reached.
struct step_snapshot {
  heard_step step;
  _fixed light_intensity;
  world_distance liquid_height;
  world_distance platform_floor;
  int16 oxygen;            // a recharger's work
  _fixed player_x;         // the players' update
  int16 monsters_placed;   // placement
  size_t random_sounds;    // the random sound image
  uint16 item_sequence;    // the items' animation
  world_distance projectile_x; // the projectiles' flight
  int16 effect_delay;          // the effects' update
  uint16 texture;              // an animated texture's frame
  world_distance camera_x;     // the chase camera
};
std::vector<step_snapshot> snapshots;
const int16 TEXTURE_COLLECTION = 5;
const uint16 ANIMATED_TEXTURE = 0x0501;

// Frames 1 and 2 of the texture collection taking turns every tick, in a
// collection of 8 frames built in memory; both go again at the end.
class alternating_texture {
public:
  alternating_texture()
  {
    shape_collection* textures = new shape_collection();
    textures->low_level_shapes.resize(8);
    delete install_collection(TEXTURE_COLLECTION, textures);
    root.attach_child(animated_textures_parser());
    parsed = parse_block(block, &root,
                         "<animated_textures><sequence coll=\"5\" numticks=\"1\">"
                         "<frame index=\"1\"/><frame index=\"2\"/></sequence></animated_textures>");
  }
  ~alternating_texture()
  {
    parse_block(block, &root, "<animated_textures><clear/></animated_textures>");
    delete install_collection(TEXTURE_COLLECTION, nullptr);
  }
  bool parsed = false;

private:
  RecordingDataBlock block;
  XML_ElementParser root{""};
};

world_distance chase_cam_x()
{
  world_coord3d position = {0, 0, 0};
  int16 polygon_index;
  angle yaw, pitch;
  chase_cam_where(position, polygon_index, yaw, pitch);
  return position.x;
}
int16 placed_type = NONE;
int16 animated_item = NONE;
int16 flying_projectile = NONE;
int16 waiting_effect = NONE;

// The directional sounds the world played (a sound of none plays nothing).
size_t directional_sounds()
{
  size_t count = 0;
  for (const std::vector<int32>& numbers : heard->numbers_of(&world_services::play_directional_sound))
    count += numbers.at(0) != NONE;
  return count;
}

// A fade of 250 ms begun on tables of its own, and a clock past its end:
// its next step ends it, so whether it still runs says whether the screen
// fade was stepped since.
class steppable_fade {
public:
  steppable_fade() : scoped(clock)
  {
    forget_screen_fades();
    begin_screen_fade(_fade_red, &base, &animated);
    clock.advance(300);
  }
  ~steppable_fade() { forget_screen_fades(); }
  bool stepped() const { return screen_fade_done(); }

private:
  FakeMachineClock clock;
  ScopedMachineClock scoped;
  color_table base = {}, animated = {};
};

// Whether the screen fade had been stepped when the HUD heard of the ticks.
bool fade_stepped_before_the_hud = false;

// The tick's own steps that the world's table takes, and the marks that
// the players and the panels make on their way, which show when those ran.
const std::vector<heard_step> OBSERVED_STEPS = {
    &world_services::show_screen_message,
    &world_services::script_hook_world_tick,
    &world_services::net_process_messages_in_game,
    &world_services::flag_oxygen_redraw,
    &world_services::flag_ammo_redraw,
    &world_services::score_net_game_tick,
    &world_services::advance_to_pending_level,
    &world_services::update_hud};

void take_snapshot(const heard_step& step)
{
  if (step == &world_services::update_hud)
    fade_stepped_before_the_hud = screen_fade_done();
  if (std::find(OBSERVED_STEPS.begin(), OBSERVED_STEPS.end(), step) == OBSERVED_STEPS.end())
    return;
  snapshots.push_back({step, current_light_intensity(0), media_data_at(0)->height, platform_data_at(0)->floor_height,
                       players[0].suit_oxygen, players[0].variables.position.x,
                       dynamic_world->current_monster_count[placed_type], directional_sounds(),
                       get_object_data(animated_item)->sequence,
                       get_object_data(get_projectile_data(flying_projectile)->object_index)->location.x,
                       get_effect_data(waiting_effect)->delay, animate_texture_descriptor(ANIMATED_TEXTURE),
                       chase_cam_x()});
}
void take_world_snapshot(const world_call& call) { take_snapshot(heard_step::of(call)); }

// One tick of a world that holds every kind of object, each caught in the
// middle of something, and what the modules had done when each observed
// step was reached.  Each test below takes two neighbours in the tick's
// order and shows what would go wrong if they swapped.
class WorldTickOrder : public WorldTick {
protected:
  void SetUp() override
  {
    WorldTick::SetUp();
    stage();
    if (HasFatalFailure())
      return;
    run_observed_tick();
  }
  void TearDown() override
  {
    fade.reset();
    camera.reset();
    texture.reset();
    if (animated_scenery_object != NONE)
      remove_object(animated_scenery_object);
    randomize_scenery_shapes();
    WorldTick::TearDown();
  }

  void stage()
  {
    install_rooms();
    // A light switched on and climbing, a liquid that follows it, a lift that
    // is on its way up, and a random sound in the listener's polygon.
    ASSERT_EQ(0, new_light(switchable_light(false)));
    ASSERT_TRUE(switch_light(0, true));
    media_data water = media_data();
    water.light_index = 0;
    water.low = 0;
    water.high = 400;
    ASSERT_EQ(0, new_media(water));
    ASSERT_EQ(0, new_platform(player_lift(), 2));
    ASSERT_TRUE(set_platform_state(0, true, NONE));
    random_sound_images.assign_zeroed(1);
    dynamic_world->random_sound_image_count = 1;
    random_sound_images[0].sound_index = RANDOM_IMAGE_TYPE;
    random_sound_images[0].period = 30;
    polygon_data_at(0)->random_sound_image_index = 0;

    select_local(add_player(point3d(512, 512, 0), 0));
    // The player stands at an oxygen recharger in use (definition 0).
    const int16 recharger = adjacent_side_of_line(0, builder.line_between(point2d(0, 1024), point2d(1024, 1024)));
    ASSERT_NE(NONE, recharger);
    side_data_at(recharger)->flags = _side_is_control_panel;
    side_data_at(recharger)->control_panel_type = 0;
    ASSERT_EQ(_panel_is_oxygen_refuel, control_panel_definition_at(0)->panel_class);
    players[0].control_panel_side_index = recharger;
    // One tick's charge from full, so that the air the players' update gives
    // does not blur the recharger's.
    players[0].suit_oxygen = PLAYER_MAXIMUM_OXYGEN - 30;
    // This tick is a placement pass, and a monster below its minimum has a
    // saved place in the next room; monsters are in play.
    placed_type = monster_type_with_sounds();
    ASSERT_NE(NONE, placed_type);
    object_frequency_definition monster_rules[MAXIMUM_OBJECT_TYPES] = {};
    monster_rules[placed_type].minimum_count = 1;
    monster_rules[placed_type].maximum_count = 1;
    install_placement_rules(monster_rules);
    const map_object start = map_objects[0];
    map_objects.assign_zeroed(2);
    map_objects[0] = start;
    map_objects[1].type = _saved_monster;
    map_objects[1].index = placed_type;
    map_objects[1].polygon_index = 1;
    map_objects[1].location = point3d(1300, 800, 0);
    map_objects[1].flags = 0x0001; // made hidden: it teleports in as it wakes
    dynamic_world->game_information.game_options = 0x0010; // monsters replenish
    dynamic_world->game_information.difficulty_level = 2; // no monster is left out
    // An awake monster in the last room, which the monsters' update walks.
    object_location awake_place = object_location();
    awake_place.location = point3d(2500, 500, 0);
    awake_place.polygon_index = 2;
    const int16 awake = create_monster(awake_place, _monster_minor_fighter);
    ASSERT_NE(NONE, awake);
    monster_set_active(awake);
    dynamic_world->tick_count = PLACEMENT_PERIOD;
    // An item in the next room whose shape animates, with a sound at its
    // first frame.
    shape_animation_data animation = shape_animation_data();
    animation.number_of_views = 1;
    animation.frames_per_view = 4;
    animation.ticks_per_frame = 1;
    animation.first_frame_sound = ITEM_FRAME_SOUND;
    install_shape_animation(item_shape(_item_plasma_magazine), animation);
    object_location item_place = object_location();
    item_place.location = point3d(1800, 200, 0);
    item_place.polygon_index = 1;
    animated_item = new_item(item_place, _item_plasma_magazine);
    ASSERT_NE(NONE, animated_item);
    // A scenery object in the last corner of the last room whose shape
    // animates too, with a first-frame sound of its own.
    shape_animation_data scenery_animation = animation;
    scenery_animation.first_frame_sound = SCENERY_FRAME_SOUND;
    ASSERT_NE(item_shape(_item_plasma_magazine), scenery_definition_at(ANIMATED_SCENERY)->shape);
    install_shape_animation(scenery_definition_at(ANIMATED_SCENERY)->shape, scenery_animation);
    object_location scenery_place = object_location();
    scenery_place.location = point3d(2950, 950, 0);
    scenery_place.polygon_index = 2;
    animated_scenery_object = new_scenery(scenery_place, ANIMATED_SCENERY);
    ASSERT_NE(NONE, animated_scenery_object);
    randomize_scenery_shapes();
    // A rocket crossing the first room clear of the player, and a shimmer
    // waiting to show.
    flying_projectile = new_projectile(point3d(100, 100, 512), 0, point3d(1, 0, 0), 0, _projectile_rocket, NONE, NONE,
                                       NONE, FIXED_ONE);
    ASSERT_NE(NONE, flying_projectile);
    const world_coord3d shimmer_place = point3d(700, 700, 0);
    waiting_effect = new_effect(&shimmer_place, 0, _effect_teleport_object_in, 0);
    ASSERT_NE(NONE, waiting_effect);
    get_effect_data(waiting_effect)->delay = 5;

    // The magnum in hand, idle with a full magazine: the player fires as it
    // walks, and the ammunition display hears of the round in the players'
    // update.
    player_weapon_data* weapons = get_player_weapon_data(0);
    weapons->current_weapon = weapons->desired_weapon = _weapon_magnum;
    weapons->weapons[_weapon_magnum].flags = _primary_weapon_is_valid;
    weapons->weapons[_weapon_magnum].triggers[0] = {_weapon_idle, 1000, 8, 0, 0, 100, 0, 0};

    // A texture animating every tick, and the chase camera following the
    // player, 200 units behind where its spring would put it.
    texture.reset(new alternating_texture);
    ASSERT_TRUE(texture->parsed);
    camera.reset(new chase_cam_probe);
  }

  void run_observed_tick()
  {
    queue(0, {_af_move_forward | _af_trigger});
    heartbeat(1);
    light_before = current_light_intensity(0);
    liquid_before = media_data_at(0)->height;
    floor_before = platform_data_at(0)->floor_height;
    oxygen_before = players[0].suit_oxygen;
    x_before = players[0].variables.position.x;
    sequence_before = get_object_data(animated_item)->sequence;
    projectile_before = get_object_data(get_projectile_data(flying_projectile)->object_index)->location.x;
    texture_before = animate_texture_descriptor(ANIMATED_TEXTURE);
    camera_before = chase_cam_x();
    clear_recorders();

    // A level script whose idle procedure shows a message in every tick.
    const char script[] = "_procedure idle\nDebug_Message 1\n";
    ASSERT_EQ(1, load_script_text(script, strlen(script)));
    arm_script_trap(_trap_idle);

    snapshots.clear();
    fade.reset(new steppable_fade);
    fade_stepped_before_the_hud = true;
    heard->set_probe(take_world_snapshot);
    result = world_tick();
    heard->set_probe(nullptr);
  }

  // What had run when the step was reached.
  static const step_snapshot& at(const heard_step& step)
  {
    static const step_snapshot none = {heard_step(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const step_snapshot& seen : snapshots)
      if (seen.step == step)
        return seen;
    ADD_FAILURE() << step << " was not reached";
    return none;
  }

  // Whether the snapshot shows the lights, liquids and platforms as before
  // the tick (false) or as after it (true); EXPECT_ fails on a mixture.
  void expect_machinery(const step_snapshot& seen, bool moved) const
  {
    EXPECT_EQ(moved ? current_light_intensity(0) : light_before, seen.light_intensity);
    EXPECT_EQ(moved ? media_data_at(0)->height : liquid_before, seen.liquid_height);
    EXPECT_EQ(moved ? platform_data_at(0)->floor_height : floor_before, seen.platform_floor);
  }
  void expect_panels(const step_snapshot& seen, bool charged) const
  {
    EXPECT_EQ(charged ? players[0].suit_oxygen : oxygen_before, seen.oxygen);
  }
  void expect_players(const step_snapshot& seen, bool moved) const
  {
    EXPECT_EQ(moved ? players[0].variables.position.x : x_before, seen.player_x);
  }
  // Projectiles, monsters' placement, the random sound, the items, effects,
  // the textures and the camera: all that follows the players' update.
  void expect_the_rest(const step_snapshot& seen, bool run) const
  {
    EXPECT_EQ(run, seen.projectile_x != projectile_before) << "the projectile's flight";
    EXPECT_EQ(run ? 4 : 5, seen.effect_delay) << "the effect's wait";
    EXPECT_EQ(run ? 1 : 0, seen.monsters_placed) << "placement";
    EXPECT_EQ(run ? 1u : 0u, seen.random_sounds) << "the random sound image";
    EXPECT_EQ(run ? get_object_data(animated_item)->sequence : sequence_before, seen.item_sequence)
        << "the items' animation";
    EXPECT_EQ(run ? 0x0502 : 0x0501, seen.texture) << "the animated textures";
    EXPECT_EQ(run ? chase_cam_x() : camera_before, seen.camera_x) << "the chase camera";
  }

  int16 animated_scenery_object = NONE;
  std::unique_ptr<alternating_texture> texture;
  std::unique_ptr<chase_cam_probe> camera;
  std::unique_ptr<steppable_fade> fade;
  world_tick_result result = {};
  _fixed light_before = 0;
  world_distance liquid_before = 0, floor_before = 0;
  int16 oxygen_before = 0;
  _fixed x_before = 0;
  uint16 sequence_before = 0;
  world_distance projectile_before = 0;
  uint16 texture_before = 0;
  world_distance camera_before = 0;
};

// The steps the world's table sees, in the tick's order, in one real tick.
TEST_F(WorldTickOrder, TheObservedStepsComeInTheirOrderOnceEach)
{
  std::vector<heard_step> steps;
  for (const step_snapshot& seen : snapshots)
    steps.push_back(seen.step);
  EXPECT_EQ(OBSERVED_STEPS, steps);
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(1, result.ticks);
  EXPECT_EQ(std::vector<uint32>{_af_move_forward | _af_trigger}, real_flags_used_by(0)) << "one real tick";
  EXPECT_EQ(1, count_calls(&world_services::update_hud, {1}));
  EXPECT_EQ(PLACEMENT_PERIOD + 1, dynamic_world->tick_count);
}

// The level script and then the network's messages act on the world as the
// last tick left it; run after the lights, a script that switches a light
// or a peer's message would act on a tick half done.
TEST_F(WorldTickOrder, TheScriptAndTheNetworkComeBeforeTheLights)
{
  ASSERT_NE(light_before, current_light_intensity(0)) << "the light climbs in this tick";
  for (const heard_step& step : std::vector<heard_step>{&world_services::show_screen_message, &world_services::script_hook_world_tick,
                                                       &world_services::net_process_messages_in_game}) {
    SCOPED_TRACE(step);
    const step_snapshot& seen = at(step);
    expect_machinery(seen, false);
    expect_panels(seen, false);
    expect_players(seen, false);
    expect_the_rest(seen, false);
  }
}

// A liquid's height follows its light; run before the lights, it would
// follow the intensity of the tick before and lag one tick behind.
TEST_F(WorldTickOrder, LightsComeBeforeTheLiquidsThatFollowThem)
{
  const _fixed light_after = current_light_intensity(0);
  ASSERT_GT(light_after, light_before);
  EXPECT_EQ(world_distance((400 * light_after) >> 16), media_data_at(0)->height)
      << "the liquid follows its light in the same tick";
}

// Lights, liquids and platforms have moved when the control panels charge
// the player; swapped, the panel's redraw mark would still see the lift
// where the last tick left it.
TEST_F(WorldTickOrder, PlatformsComeBeforeTheControlPanels)
{
  ASSERT_NE(floor_before, platform_data_at(0)->floor_height);
  ASSERT_GT(players[0].suit_oxygen, oxygen_before) << "the recharger gave air";
  const step_snapshot& seen = at(&world_services::flag_oxygen_redraw);
  expect_machinery(seen, true);
  expect_panels(seen, true);
}

// The recharger's air is in before the player moves; with the players'
// update first, the walk would already show at the panel's redraw mark.
TEST_F(WorldTickOrder, ControlPanelsComeBeforeThePlayers)
{
  ASSERT_NE(x_before, players[0].variables.position.x) << "the player walked";
  const step_snapshot& seen = at(&world_services::flag_oxygen_redraw);
  expect_panels(seen, true);
  expect_players(seen, false);
  expect_the_rest(seen, false);
}

// The player has walked when it fires (the ammunition mark comes from the
// shot in the players' update), and nothing after the players has run:
// with projectiles, effects or placement first, their work would show at
// the shot, and they would act on where the player stood the tick before.
TEST_F(WorldTickOrder, ThePlayersComeBeforeProjectilesMonstersEffectsAndPlacement)
{
  ASSERT_EQ(1, dynamic_world->current_monster_count[placed_type]) << "the monster was placed";
  ASSERT_NE(sequence_before, get_object_data(animated_item)->sequence) << "the item animated";
  const step_snapshot& seen = at(&world_services::flag_ammo_redraw);
  expect_machinery(seen, true);
  expect_panels(seen, true);
  expect_players(seen, true);
  expect_the_rest(seen, false);
}

// The random sound image plays, then the scenery animates, then the items:
// swapped, the sounds of one tick would reach the mixer in another order,
// and with every channel busy another sound would get the last one.
TEST_F(WorldTickOrder, TheRandomSoundThenTheSceneryThenTheItemsAnimation)
{
  std::vector<int16> sounds;
  for (const world_call& call : heard->calls()) {
    if (!world_call_recorder::is(call, &world_services::play_sound) &&
        !world_call_recorder::is(call, &world_services::play_directional_sound))
      continue;
    const int16 sound = int16(call.numbers.at(0));
    if (sound == RANDOM_IMAGE_SOUND || sound == SCENERY_FRAME_SOUND || sound == ITEM_FRAME_SOUND)
      sounds.push_back(sound);
  }
  EXPECT_EQ((std::vector<int16>{RANDOM_IMAGE_SOUND, SCENERY_FRAME_SOUND, ITEM_FRAME_SOUND}), sounds);
}

// Every object, the animated textures and the chase camera have moved
// before the network game's scoring, which then counts this tick's world
// (swapped, the scoring would count the one before); the camera follows
// the player's move of this tick.
TEST_F(WorldTickOrder, EveryObjectTheTexturesAndTheCameraComeBeforeTheScoring)
{
  EXPECT_EQ(0x0501, texture_before);
  EXPECT_NE(camera_before, chase_cam_x());
  EXPECT_GT(chase_cam_x(), players[0].camera_location.x) << "the spring lags behind the player";
  const step_snapshot& seen = at(&world_services::score_net_game_tick);
  expect_machinery(seen, true);
  expect_panels(seen, true);
  expect_players(seen, true);
  expect_the_rest(seen, true);
}

// The pending level change comes last in the tick, after the scoring, and
// the HUD hears of the ticks once they are all done; the screen fade steps
// after the HUD's update (swapped, the fade would already be over when the
// HUD hears of the ticks).
TEST_F(WorldTickOrder, TheLevelChangeEndsTheTickAndTheFadeStepsAfterTheHud)
{
  for (const heard_step& step :
       std::vector<heard_step>{&world_services::advance_to_pending_level, &world_services::update_hud}) {
    SCOPED_TRACE(step);
    const step_snapshot& seen = at(step);
    expect_machinery(seen, true);
    expect_panels(seen, true);
    expect_players(seen, true);
    expect_the_rest(seen, true);
  }
  EXPECT_FALSE(fade_stepped_before_the_hud) << "the screen fade steps after the HUD's update";
  EXPECT_TRUE(fade->stepped()) << "and after the ticks";
}

TEST_F(WorldTick, WithoutAFlagForEveryPlayerNoTickRuns)
{
  install_rooms();
  add_player(point3d(512, 512, 0), 0);
  add_player(point3d(1536, 512, 0), 1);
  dynamic_world->game_information.game_time_remaining = 100;
  queue(0, {1, 2, 3});
  heartbeat(3);
  clear_recorders();
  const world_tick_result result = world_tick();
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(0, result.ticks);
  EXPECT_EQ(std::vector<heard_step>{}, steps_besides_the_pacing());
  EXPECT_EQ(3u, real_action_queues()->count_available(0)) << "nothing is taken while a player has none";
  EXPECT_EQ(0, dynamic_world->tick_count);
  EXPECT_EQ(100, dynamic_world->game_information.game_time_remaining);
}

// ---- Pacing ----

TEST_F(WorldTick, RealTicksRunOnlyWhileTheClockIsAheadOfTheWorld)
{
  const struct {
    const char* name;
    bool networked;
    bool prediction;
    int32 input_ahead;
    int32 net_ahead;
    int flags;
    int16 ticks;
  } cases[] = {
      {"the input count allows three of five", false, false, 3, 0, 5, 3},
      {"the flags allow three", false, false, 5, 0, 3, 3},
      {"the input count at the tick count", false, false, 0, 0, 4, 0},
      {"the input count behind the world", false, false, -2, 0, 4, 0},
      {"a network game follows the net time", true, false, 9, 2, 5, 2},
      {"a network game at its net time", true, false, 9, 0, 5, 0},
      {"prediction heeds no clock", false, true, 0, 0, 4, 4},
      {"prediction in a network game heeds no clock", true, true, -3, -3, 4, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    install_rooms();
    select_local(add_player(point3d(512, 512, 0), 0));
    dynamic_world->tick_count = 1000;
    dynamic_world->game_information.game_time_remaining = 50;
    game_is_networked = c.networked;
    set_world_prediction(c.prediction);
    set_pending_input_tick_count(1000 + c.input_ahead);
    heard->answer(&world_services::net_get_net_time, 1000 + c.net_ahead);
    std::vector<uint32> flags;
    for (int i = 0; i < c.flags; ++i)
      flags.push_back(uint32(0x100 + i));
    queue(0, flags);

    const steppable_fade fade;
    const world_tick_result result = world_tick();
    EXPECT_EQ(c.ticks, result.ticks);
    EXPECT_EQ(c.ticks > 0, result.changed);
    EXPECT_EQ(1000 + c.ticks, dynamic_world->tick_count);
    EXPECT_EQ(50 - c.ticks, dynamic_world->game_information.game_time_remaining);
    EXPECT_EQ(std::vector<uint32>(flags.begin(), flags.begin() + c.ticks), real_flags_used_by(0))
        << "one real tick of the players for each tick run";
    EXPECT_EQ(c.ticks > 0 ? 1 : 0, count_calls(&world_services::update_hud, {c.ticks})) << "the HUD hears the ticks run";
    EXPECT_EQ(c.ticks > 0, fade.stepped()) << "the screen fade steps after ticks that ran";
    EXPECT_EQ(0u, world_predicted_tick_count()) << "every local flag was used";
  }
}

TEST_F(WorldTick, AFlagMovedWhileTheClockHoldsWaitsForTheNextCall)
{
  install_rooms();
  add_player(point3d(512, 512, 0), 0);
  queue(0, {0xA, 0xB});
  heartbeat(0);
  EXPECT_EQ(0, world_tick().ticks);
  EXPECT_EQ(1u, real_action_queues()->count_available(0)) << "the first flag moved to the world's queues";
  heartbeat(2);
  EXPECT_EQ(2, world_tick().ticks);
  EXPECT_EQ((std::vector<uint32>{0xA, 0xB}), real_flags_used_by(0));
}

TEST_F(WorldTick, AFlagOfTheScriptReplacesTheRealOneWhichIsStillTaken)
{
  install_rooms();
  select_local(add_player(point3d(512, 512, 0), 0));
  // The script's init walks the player forward for one tick; the real flags
  // would have it stand still.
  const std::string script = "_procedure init\ncode: Define 0\nPlayer_Control code 1\nEnd\n";
  ASSERT_EQ(1, load_script_text(script.c_str(), script.size()));
  run_script_level_events(false);
  ActionQueues* queued = get_script_action_queues();
  ASSERT_NE(nullptr, queued);
  ASSERT_EQ(1u, queued->count_available(0));
  queue(0, {0, 0});
  heartbeat(2);
  const _fixed x_before = players[0].variables.position.x;
  EXPECT_EQ(2, world_tick().ticks);
  EXPECT_GT(players[0].variables.position.x, x_before) << "the scripted flag was used";
  EXPECT_EQ((std::vector<uint32>{0, 0}), real_flags_used_by(0)) << "the real one taken all the same";
  EXPECT_EQ(0u, real_action_queues()->count_available(0));
  EXPECT_EQ(0u, queued->count_available(0));
  discard_script();
}

// ---- Level changes and the end of the game ----

int score_steps = 0;
void change_level_on_the_second_tick(const world_call& call)
{
  if (world_call_recorder::is(call, &world_services::score_net_game_tick) && ++score_steps == 2)
    set_pending_game_state(_change_level);
}

TEST_F(WorldTick, ALevelChangeEndsTheCallWithoutHUDOrPrediction)
{
  install_rooms();
  select_local(add_player(point3d(512, 512, 0), 0));
  set_world_prediction(true);
  queue(0, {1, 2, 3, 4, 5});
  score_steps = 0;
  const steppable_fade fade;
  heard->set_probe(change_level_on_the_second_tick);
  const world_tick_result result = world_tick();
  heard->set_probe(nullptr);
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(0, result.ticks);
  EXPECT_EQ(1, dynamic_world->tick_count) << "the tick that changed the level does not count";
  EXPECT_EQ(_game_in_progress, pending_game_state());
  EXPECT_EQ((std::vector<uint32>{1, 2}), real_flags_used_by(0)) << "two real ticks of the players";
  EXPECT_EQ(3u, real_action_queues()->count_available(0));
  EXPECT_EQ(0u, world_predicted_tick_count()) << "three local flags wait, but nothing is predicted";
  EXPECT_EQ(0, count_calls(&world_services::update_hud, {2}));
  EXPECT_FALSE(fade.stepped()) << "nor is the screen fade stepped";
}

TEST_F(WorldTick, TheEndOfTheGameAsksForTheMenuInALiveGameAndTheNextDemoInAReplay)
{
  for (bool live : {true, false}) {
    SCOPED_TRACE(live ? "live" : "replay");
    TearDown();
    SetUp();
    install_rooms();
    add_player(point3d(512, 512, 0), 0);
    dynamic_world->game_information.game_time_remaining = 9;
    set_pending_game_played_live(live);
    heard->answer(&world_services::net_game_over, true);
    queue(0, {1, 2});
    heartbeat(2);
    const world_tick_result result = world_tick();
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(0, result.ticks);
    EXPECT_EQ(0, dynamic_world->tick_count);
    EXPECT_EQ(9, dynamic_world->game_information.game_time_remaining);
    EXPECT_EQ(live ? _returning_to_menu : _switch_demo, pending_game_state());
    EXPECT_EQ(1, count_calls(&world_services::request_game_state, {live ? _returning_to_menu : _switch_demo}));
    EXPECT_EQ(0, count_calls(&world_services::update_hud, {1}));
  }
}

// ---- Prediction ----

class WorldPrediction : public WorldTick {
protected:
  void SetUp() override
  {
    WorldTick::SetUp();
    install_rooms();
    // Far enough apart that neither body's walk runs into the other.
    select_local(add_player(point3d(900, 150, 0), 0));
    add_player(point3d(1100, 700, 0), 1);
    set_world_prediction(true);
    game_is_networked = true;
  }
};

// Each flag moves a body its own way, so that where the players end up
// tells which flags their ticks used.
const uint32 LOCAL_FLAGS[] = {_af_move_forward,
                              _af_move_forward | _af_turn_left,
                              _af_move_backward,
                              _af_sidestep_left,
                              _af_move_forward | _af_run_swim,
                              _af_turn_right,
                              _af_sidestep_right | _af_move_forward,
                              _af_move_backward | _af_turn_left};
const uint32 OTHER_FLAGS[] = {_af_move_backward | _af_sidestep_left, _af_move_forward | _af_turn_right};

// The players' update alone, predictive, once for each local flag, the
// other player given its flag every time: what a prediction must come to.
void predict_by_hand(std::vector<uint32> local, uint32 other)
{
  for (uint32 flag : local) {
    ActionQueues queues(MAXIMUM_NUMBER_OF_PLAYERS, 2, true);
    queues.enqueue(0, &flag, 1);
    queues.enqueue(1, &other, 1);
    update_players(&queues, true);
  }
}

TEST_F(WorldPrediction, LocalFlagsAheadOfTheOthersArePredictedOnceEach)
{
  const uint32* L = LOCAL_FLAGS;
  const uint32* O = OTHER_FLAGS;
  queue(0, {L[0]});
  queue(1, {O[0]});
  EXPECT_EQ(1, world_tick().ticks);
  clear_recorders();

  // Five local flags and none from player 1: five predicted ticks, player 1
  // repeating the flag of its last real tick.
  queue(0, {L[1], L[2], L[3], L[4], L[5]});
  world_tick_result result = world_tick();
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(0, result.ticks);
  EXPECT_EQ(5u, world_predicted_tick_count());
  const std::vector<world_hash_part> five = players_and_bodies();
  EXPECT_EQ(5u, real_action_queues()->count_available(0)) << "predicted flags are only peeked";
  EXPECT_TRUE(real_flags_used_by(0).empty()) << "no real tick";
  EXPECT_EQ(0, count_calls(&world_services::update_hud, {0}));
  clear_recorders();

  // Seven now: two more, from where the prediction stopped.
  queue(0, {L[6], L[7]});
  result = world_tick();
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(7u, world_predicted_tick_count());
  const std::vector<world_hash_part> seven = players_and_bodies();
  clear_recorders();

  result = world_tick();
  EXPECT_FALSE(result.changed) << "nothing new to predict";
  EXPECT_EQ("", differing_world_hash_parts(seven, players_and_bodies()));
  clear_recorders();

  // Player 1's flag arrives: the prediction is undone, one real tick runs,
  // and the six local flags left are predicted anew.
  queue(1, {O[1]});
  result = world_tick();
  EXPECT_EQ(1, result.ticks);
  EXPECT_EQ(std::vector<uint32>{L[1]}, real_flags_used_by(0));
  EXPECT_EQ(std::vector<uint32>{O[1]}, real_flags_used_by(1));
  EXPECT_EQ(6u, world_predicted_tick_count());
  const std::vector<world_hash_part> anew = players_and_bodies();

  // The same world, its players run by hand on the flags each prediction
  // should have used, comes to the same players and bodies.
  TearDown();
  SetUp();
  queue(0, {L[0]});
  queue(1, {O[0]});
  ASSERT_EQ(1, world_tick().ticks);
  predict_by_hand({L[1], L[2], L[3], L[4], L[5]}, O[0]);
  EXPECT_EQ("", differing_world_hash_parts(five, players_and_bodies()));
  predict_by_hand({L[6], L[7]}, O[0]);
  EXPECT_EQ("", differing_world_hash_parts(seven, players_and_bodies()));

  TearDown();
  SetUp();
  queue(0, {L[0]});
  queue(1, {O[0]});
  ASSERT_EQ(1, world_tick().ticks);
  queue(0, {L[1]});
  queue(1, {O[1]});
  ASSERT_EQ(1, world_tick().ticks);
  ASSERT_EQ(0u, world_predicted_tick_count());
  predict_by_hand({L[2], L[3], L[4], L[5], L[6], L[7]}, O[1]);
  EXPECT_EQ("", differing_world_hash_parts(anew, players_and_bodies()));
  EXPECT_NE("", differing_world_hash_parts(five, anew)) << "the flags move the players apart";
}

TEST_F(WorldPrediction, TheWorldHashTellsAPredictionAndResettingTheQueuesForgetsIt)
{
  const std::vector<world_hash_part> real = world_state_hash_parts();
  queue(0, {0, 0, 0});
  world_tick();
  ASSERT_EQ(3u, world_predicted_tick_count());
  EXPECT_NE(std::string::npos, differing_world_hash_parts(real, world_state_hash_parts()).find("prediction"));
  reset_all_action_queues();
  EXPECT_EQ(0u, world_predicted_tick_count());
  EXPECT_EQ(0u, real_action_queues()->count_available(0));
  EXPECT_EQ(std::string::npos, differing_world_hash_parts(real, world_state_hash_parts()).find("prediction"));
}

// The prediction keeps copies of the parts the world's list marks as
// predicted and nothing else: a predicted tick that wrote anywhere else
// would leave its mark after the undo.
TEST_F(WorldPrediction, APredictionWritesOnlyIntoThePartsItKeepsCopiesOf)
{
  const std::vector<world_hash_part> real = world_state_hash_parts();
  queue(0, {_af_move_forward | _af_turn_left, _af_trigger, _af_action | _af_sidestep_left});
  world_tick();
  ASSERT_EQ(3u, world_predicted_tick_count());
  const std::vector<world_hash_part> predicted = world_state_hash_parts();
  ASSERT_EQ(real.size(), predicted.size());
  std::set<std::string> differing;
  for (size_t i = 0; i < real.size(); ++i)
    if (real[i].hash != predicted[i].hash)
      differing.insert(real[i].name);
  EXPECT_EQ(1u, differing.count("players")) << "the prediction moved the player";
  EXPECT_EQ(1u, differing.erase("prediction"));
  for (const std::string& name : differing)
    EXPECT_TRUE(world_part_named(name.c_str())->predicted) << name << " is written by a predicted tick";
}

TEST_F(WorldPrediction, UndoingKeepsTheInventoryScreenTheHUDChoseMeanwhile)
{
  queue(0, {_af_move_forward, _af_move_forward, _af_move_forward});
  const player_data real = players[0];
  world_tick();
  ASSERT_NE(real.variables.position.x, players[0].variables.position.x) << "the prediction moved the player";
  players[0].interface_flags = 0x8003;
  players[0].interface_decay = 17;
  queue(1, {0});
  ASSERT_EQ(1, world_tick().ticks);
  EXPECT_EQ(0x8003, players[0].interface_flags);
  EXPECT_EQ(16, players[0].interface_decay) << "kept, then counted down once by the real tick's scoring";
}

// Runs a walk of both players, the local one's flags arriving three calls
// before the other's when predicting, all at once when not, and returns the
// world's hash parts after every flag was used.
std::vector<world_hash_part> walk(bool predict, int* predicted_calls)
{
  const int TICKS = 60;
  auto local_flags = [](int t) -> uint32 {
    return _af_move_forward | (t % 7 < 2 ? _af_turn_left : 0) | (t % 11 == 0 ? _af_run_swim : 0);
  };
  auto other_flags = [](int t) -> uint32 { return _af_move_backward | (t % 5 < 2 ? _af_sidestep_left : 0); };
  *predicted_calls = 0;
  if (!predict) {
    for (int t = 0; t < TICKS; ++t) {
      const uint32 a = local_flags(t), b = other_flags(t);
      real_action_queues()->enqueue(0, &a, 1);
      real_action_queues()->enqueue(1, &b, 1);
    }
    set_pending_input_tick_count(dynamic_world->tick_count + TICKS);
    heard->answer(&world_services::net_get_net_time, dynamic_world->tick_count + TICKS);
    EXPECT_EQ(TICKS, world_tick().ticks);
    return world_state_hash_parts();
  }
  const int LAG = 3;
  for (int call = 0; call < TICKS + LAG; ++call) {
    if (call < TICKS) {
      const uint32 a = local_flags(call);
      real_action_queues()->enqueue(0, &a, 1);
    }
    if (call >= LAG) {
      const uint32 b = other_flags(call - LAG);
      real_action_queues()->enqueue(1, &b, 1);
    }
    // A call that leaves predicted ticks applied and changed the world ran
    // some: a real tick would have undone those before it.
    const world_tick_result result = world_tick();
    if (result.changed && world_predicted_tick_count() > 0)
      ++*predicted_calls;
  }
  EXPECT_EQ(0u, world_predicted_tick_count());
  return world_state_hash_parts();
}

TEST_F(WorldPrediction, PredictingAndUndoingLeavesTheWorldAsWithoutPrediction)
{
  // Objects before, between and after the bodies in the rooms' lists, so
  // that each body must go back to its own place in its list.
  auto setup = [this]() {
    TearDown();
    WorldTick::SetUp();
    install_rooms();
    ASSERT_NE(NONE, new_object_in_polygon(point3d(100, 100, 0), 0, CRATE_SHAPE, 0));
    select_local(add_player(point3d(900, 150, 0), 0));
    ASSERT_NE(NONE, new_object_in_polygon(point3d(200, 900, 0), 0, CRATE_SHAPE, 0));
    add_player(point3d(1100, 700, 0), 1);
    ASSERT_NE(NONE, new_object_in_polygon(point3d(1900, 900, 0), 1, CRATE_SHAPE, 0));
    game_is_networked = true;
  };

  setup();
  set_world_prediction(false);
  int unused = 0;
  const std::vector<world_hash_part> plain = walk(false, &unused);
  const int16 local_polygon = get_object_data(players[0].object_index)->polygon;
  const int16 other_polygon = get_object_data(players[1].object_index)->polygon;
  EXPECT_NE(0, local_polygon) << "the local player walked out of the first room";
  EXPECT_EQ(0, other_polygon) << "the other player backed into the first room";

  setup();
  set_world_prediction(true);
  int predicted_calls = 0;
  const std::vector<world_hash_part> predicted = walk(true, &predicted_calls);
  EXPECT_GT(predicted_calls, 50);
  EXPECT_EQ("", differing_world_hash_parts(plain, predicted));
}

TEST_F(WorldPrediction, MismatchesFoundWhenUndoingAreLoggedOnly)
{
  queue(0, {1, 2});
  world_tick();
  const int32 tick_count = dynamic_world->tick_count;
  const uint16 seed = get_random_seed();
  dynamic_world->tick_count += 1;
  random_seed_store(uint16(seed + 5));
  LogCapture log;
  queue(1, {0});
  EXPECT_EQ(1, world_tick().ticks);
  EXPECT_NE(log.body().find("saved tick count " + std::to_string(tick_count) + " != dynamic_world->tick_count " +
                            std::to_string(tick_count + 1)),
            std::string::npos)
      << log.body();
  EXPECT_NE(log.body().find("saved random seed " + std::to_string(seed) + " != get_random_seed() " +
                            std::to_string(uint16(seed + 5))),
            std::string::npos)
      << log.body();
}

TEST_F(WorldPrediction, AWorldWithoutPlayersNeitherLoopsNorPredicts)
{
  monsters.zero_all();
  initialize_players();
  local_player_index = 0;
  clear_recorders();
  const world_tick_result result = world_tick();
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(0, result.ticks);
  EXPECT_EQ(0, dynamic_world->tick_count);
  EXPECT_EQ(std::vector<heard_step>{}, steps_besides_the_pacing());

  // Outside prediction the clock paces it, as far as it is ahead; the count
  // of ticks run holds at what 16 bits tell.
  set_world_prediction(false);
  game_is_networked = false;
  heartbeat(3);
  EXPECT_EQ(3, world_tick().ticks);
  heartbeat(40000);
  const world_tick_result far = world_tick();
  EXPECT_TRUE(far.changed);
  EXPECT_EQ(INT16_MAX, far.ticks);
  EXPECT_EQ(40003, dynamic_world->tick_count);
}

typedef WorldPrediction WorldPredictionDeathTest;

TEST_F(WorldPredictionDeathTest, ABodyThatChangedIdentityDuringAPredictionHalts)
{
  const struct {
    const char* text;
    void (*change)();
  } cases[] = {
      {"Assertion failed: player->monster_index == sSavedPlayerData[i].monster_index",
       [] { players[1].monster_index = 0; }},
      {"Assertion failed: get_monster_data(sSavedPlayerData[i].monster_index)->object_index == "
       "sSavedPlayerMonsterData[i].object_index",
       [] { monsters[0].object_index = players[1].object_index; }},
      {"Assertion failed: get_object_data(sSavedPlayerMonsterData[i].object_index)->parasitic_object == "
       "sSavedPlayerObjectData[i].parasitic_object",
       [] { get_object_data(players[0].object_index)->parasitic_object = NONE; }},
  };
  queue(0, {1, 2});
  world_tick();
  ASSERT_EQ(2u, world_predicted_tick_count());
  queue(1, {0});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DEATH(
        {
          c.change();
          world_tick();
        },
        as_regex(c.text));
  }
}

// ---- Level entry and exit ----

// At each call of the world's table: the collections asked for or
// released so far and the sounds loaded so far.
struct level_step {
  heard_step name;
  size_t collection_requests;
  size_t sounds_loaded;
};
std::vector<level_step> level_steps;

// The sounds the world had loaded, one at a time or in lists (a sound of
// none loads nothing).
size_t sounds_loaded()
{
  size_t count = 0;
  for (const world_call& call : heard->calls())
    if (world_call_recorder::is(call, &world_services::load_sound) ||
        world_call_recorder::is(call, &world_services::load_sounds))
      for (int32 sound : call.numbers)
        count += sound != NONE;
  return count;
}

// The collections the shapes module was asked for or to release since the
// recorders were cleared, in order (the interface's among them, which the
// world asks for by its own entry): each its whole code and whether it is
// to be loaded.
std::vector<std::vector<int32>> collection_requests()
{
  std::vector<std::vector<int32>> requests;
  for (const shapes_collection_request& request : shapes_collection_requests())
    requests.push_back({request.collection_code, request.load});
  return requests;
}

// Whether a screen fade still ran when the level's chat receiver was set.
bool fade_ran_at_the_chat_callbacks = false;

// Whether music played when the chat receiver was removed, and when the
// sounds were stopped, as the level was left.
bool music_at_the_chat_callbacks = false;
bool music_at_the_sounds_stop = false;

void note_level_step(const heard_step& name)
{
  level_steps.push_back({name, collection_requests().size(), sounds_loaded()});
  if (name == &world_services::set_in_game_chat_receiver) {
    fade_ran_at_the_chat_callbacks = !screen_fade_done();
    music_at_the_chat_callbacks = music_is_playing();
  }
  if (name == &world_services::stop_sounds)
    music_at_the_sounds_stop = music_is_playing();
}
void note_world_level_step(const world_call& call) { note_level_step(heard_step::of(call)); }
// The world's steps, for as long as it lives.
struct level_steps_noted {
  level_steps_noted() { heard->set_probe(note_world_level_step); }
  ~level_steps_noted() { heard->set_probe(nullptr); }
};

const level_step* level_step_named(const heard_step& name)
{
  for (const level_step& step : level_steps)
    if (step.name == name)
      return &step;
  return nullptr;
}

// The collections the environment, the placed monsters and the players (with
// their weapons, items and interface) ask for or release, in that order, as
// the modules themselves mark them; the number of the environment's.
std::vector<std::vector<int32>> level_collections(bool load, size_t* environment_count)
{
  clear_recorders();
  mark_environment_collections(static_world->environment_code, load);
  *environment_count = collection_requests().size();
  mark_placed_monster_collections(load);
  mark_player_collections(load);
  const std::vector<std::vector<int32>> requests = collection_requests();
  clear_recorders();
  return requests;
}

TEST_F(WorldTick, EnteringALevelAsksForItsCollectionsAndResetsTheQueues)
{
  install_rooms();
  select_local(add_player(point3d(512, 512, 0), 0));
  static_world->environment_code = 1;
  // A monster type the level's rules place from the start.
  const int16 placed = monster_type_with_sounds();
  ASSERT_NE(NONE, placed);
  object_frequency_definition monster_rules[MAXIMUM_OBJECT_TYPES] = {};
  monster_rules[placed].initial_count = 1;
  install_placement_rules(monster_rules);
  queue(0, {1, 2});
  heartbeat(0);
  world_tick();
  dynamic_world->tick_count = 77;
  // The weapons ask for theirs and their projectiles'.
  clear_recorders();
  mark_weapon_collections(true);
  const size_t weapon_count = collection_requests().size();
  ASSERT_GT(weapon_count, size_t(NUMBER_OF_WEAPONS));
  size_t environment_count = 0;
  const std::vector<std::vector<int32>> expected = level_collections(true, &environment_count);
  ASSERT_GT(environment_count, 0u) << "the environment's collections";
  ASSERT_EQ(environment_count + 4 + weapon_count, expected.size())
      << "the monster's, the players', the weapons', the items' and the interface's";
  EXPECT_EQ(0, expected.back().at(0)) << "the interface's last";
  EXPECT_EQ(monster_definition_at(placed)->collection, expected[environment_count].at(0));
  EXPECT_EQ(player_shapes.collection, expected[environment_count + 1].at(0));
  clear_recorders();

  load_script_watch();
  level_steps.clear();
  const steppable_fade fade;
  set_liquid_fade_effect(2);
  {
    const level_steps_noted noted;
    ASSERT_TRUE(enter_level(false));
  }
  const std::vector<heard_step> entry_steps = {&world_services::request_interface_collection,
                                               &world_services::stop_sounds,
                                               &world_services::load_needed_collections,
                                               // the level script's load and init procedures
                                               &world_services::show_screen_message,
                                               &world_services::show_screen_message,
                                               &world_services::script_hook_level_entered,
                                               &world_services::set_in_game_chat_receiver};
  EXPECT_EQ(entry_steps, heard_steps(*heard, entry_steps));
  EXPECT_TRUE(fade_ran_at_the_chat_callbacks);
  EXPECT_TRUE(fade.stepped()) << "then the screen fade ends";
  // The environment's, then the placed monster's, then the players' (the
  // weapons' with them), then everything asked for is loaded, and then the
  // placed monster's sounds.
  EXPECT_EQ(expected, collection_requests());
  ASSERT_NE(nullptr, level_step_named(&world_services::request_interface_collection));
  EXPECT_EQ(expected.size() - 1, level_step_named(&world_services::request_interface_collection)->collection_requests)
      << "every other collection before the interface's";
  ASSERT_NE(nullptr, level_step_named(&world_services::load_needed_collections));
  EXPECT_EQ(expected.size(), level_step_named(&world_services::load_needed_collections)->collection_requests);
  EXPECT_EQ(0u, level_step_named(&world_services::load_needed_collections)->sounds_loaded);
  // The level script's load procedure shows its message.
  ASSERT_NE(nullptr, level_step_named(&world_services::show_screen_message));
  EXPECT_GT(level_step_named(&world_services::show_screen_message)->sounds_loaded, 0u) << "the placed monster's sounds";
  EXPECT_EQ(sounds_loaded(), level_step_named(&world_services::show_screen_message)->sounds_loaded);
  EXPECT_EQ(1, count_calls(&world_services::request_interface_collection, {1}));
  EXPECT_EQ(std::vector<int32>{0}, level_entries_heard(*heard));
  EXPECT_EQ(1, count_calls(&world_services::set_in_game_chat_receiver, {1})) << "the in-game receiver";
  EXPECT_EQ(NONE, current_liquid_fade_effect()) << "and the liquid tint goes";

  // The queues are empty, the flag that waited in the world's too, and the
  // input count follows the world's.
  EXPECT_EQ(0u, real_action_queues()->count_available(0));
  EXPECT_EQ(77, get_input_tick_count());
  set_pending_input_tick_count(80);
  clear_recorders();
  EXPECT_EQ(0, world_tick().ticks);
  EXPECT_TRUE(real_flags_used_by(0).empty());
}

TEST_F(WorldTick, RestoringOrPlayingAloneSkipsTheGameTypesLevelSetUp)
{
  install_rooms();
  add_player(point3d(512, 512, 0), 0);
  add_player(point3d(1536, 512, 0), 1);
  const struct {
    bool restoring;
    int16 players;
    int set_ups;
  } cases[] = {{false, 2, 1}, {true, 2, 0}, {false, 1, 0}};
  load_script_watch();
  for (const auto& c : cases) {
    dynamic_world->player_count = c.players;
    clear_recorders();
    ASSERT_TRUE(enter_level(c.restoring));
    EXPECT_EQ(c.set_ups, count_calls(&world_services::prepare_net_game_level));
    EXPECT_EQ(std::vector<int32>{c.restoring}, level_entries_heard(*heard));
  }
}

TEST_F(WorldTick, ALevelWhoseNetworkProtocolCannotStartIsLeftAgain)
{
  install_rooms();
  add_player(point3d(512, 512, 0), 0);
  const int16 placed = monster_type_with_sounds();
  ASSERT_NE(NONE, placed);
  object_frequency_definition monster_rules[MAXIMUM_OBJECT_TYPES] = {};
  monster_rules[placed].minimum_count = 1;
  install_placement_rules(monster_rules);
  size_t environment_count = 0;
  const std::vector<std::vector<int32>> released = level_collections(false, &environment_count);
  const std::vector<std::vector<int32>> asked = level_collections(true, &environment_count);
  game_is_networked = true;
  heard->answer(&world_services::net_start_protocol, false);
  // A projectile in flight and an effect that ends by itself go with the
  // level; one that never ends stays until the level's objects are dropped.
  const int16 rocket = new_projectile(point3d(100, 100, 512), 0, point3d(1, 0, 0), 0, _projectile_rocket, NONE,
                                      NONE, NONE, FIXED_ONE);
  ASSERT_NE(NONE, rocket);
  const world_coord3d place = point3d(700, 700, 0);
  const int16 ending = new_effect(&place, 0, _effect_rocket_explosion, 0);
  const int16 lasting = new_effect(&place, 0, _effect_bullet_ricochet, 0);
  ASSERT_NE(NONE, ending);
  ASSERT_NE(NONE, lasting);
  effect_definition* ricochet = effect_definition_at(_effect_bullet_ricochet);
  const uint16 ricochet_flags = ricochet->flags;
  ricochet->flags = 0;
  clear_recorders();

  // A level song plays until the level is left, between the chat receiver
  // and the sounds.
  wadfx::scratch_dir music_dir;
  const musicfx::bytes song = musicfx::synthesised("-r 22050 -b 16 -c 2 -t wav", "0.2");
  wadfx::write_file(music_dir.file("song"), wadfx::byte_vector(song.begin(), song.end()));
  set_pending_sound_device_open(true);
  musicfx::set_level_playlist({FileSpecifier(music_dir.file("song"))});
  start_level_music();
  music_idle();
  ASSERT_TRUE(music_is_playing());

  level_steps.clear();
  {
    const level_steps_noted noted;
    EXPECT_FALSE(enter_level(false));
  }
  EXPECT_TRUE(music_at_the_chat_callbacks);
  EXPECT_FALSE(music_at_the_sounds_stop);
  EXPECT_FALSE(music_is_playing());
  music_idle();
  EXPECT_FALSE(music_is_playing()) << "closed, no next song";
  musicfx::set_level_playlist({});
  set_pending_sound_device_open(false);
  ricochet->flags = ricochet_flags;
  EXPECT_TRUE(SLOT_IS_FREE(&projectiles[size_t(rocket)]));
  EXPECT_TRUE(SLOT_IS_FREE(&effects[size_t(ending)]));
  EXPECT_TRUE(SLOT_IS_USED(&effects[size_t(lasting)]));
  const std::vector<heard_step> exit_steps = {&world_services::request_interface_collection,
                                              &world_services::script_hook_level_leaving,
                                              &world_services::script_hook_level_cleanup,
                                              &world_services::set_in_game_chat_receiver,
                                              &world_services::stop_sounds};
  std::vector<heard_step> steps = exit_steps;
  steps.push_back(&world_services::net_start_protocol);
  steps = heard_steps(*heard, steps);
  ASSERT_GE(steps.size(), exit_steps.size());
  EXPECT_EQ(exit_steps, std::vector<heard_step>(steps.end() - ptrdiff_t(exit_steps.size()), steps.end()));
  EXPECT_EQ(1, count_calls(&world_services::net_start_protocol));
  EXPECT_EQ(1, count_calls(&world_services::request_interface_collection, {0}));
  EXPECT_EQ(1, count_calls(&world_services::set_in_game_chat_receiver, {0})) << "the receiver removed";
  EXPECT_EQ(2, count_calls(&world_services::stop_sounds, {NONE, NONE})) << "once as the collections load, once as the level is left";
  // What was asked for is released again, the environment's first, then
  // the placed monster's, then the players'; all before the script hooks.
  std::vector<std::vector<int32>> both = asked;
  both.insert(both.end(), released.begin(), released.end());
  EXPECT_EQ(both, collection_requests());
  ASSERT_NE(nullptr, level_step_named(&world_services::script_hook_level_leaving));
  EXPECT_EQ(both.size(), level_step_named(&world_services::script_hook_level_leaving)->collection_requests);
}

// ---- Polygon entries ----

enum entry_effect {
  nothing,
  light_0_on,
  light_1_off,
  lift_active,
  lift_inactive,
  alert_visible,
  alert_invisible,
  items_revealed,
  explored
};

TEST_F(WorldTick, EnteringAPolygonActsByItsType)
{
  const int16 LIFT_POLYGON = 2;
  const struct {
    const char* name;
    int16 type;
    int16 permutation;
    bool by_player;
    bool lift_running;
    entry_effect effect;
  } cases[] = {
      {"a light-on trigger, by a player", _polygon_is_light_on_trigger, 0, true, false, light_0_on},
      {"a light-on trigger, by a monster", _polygon_is_light_on_trigger, 0, false, false, light_0_on},
      {"a light-off trigger, by a player", _polygon_is_light_off_trigger, 1, true, false, light_1_off},
      {"a light-off trigger, by a monster", _polygon_is_light_off_trigger, 1, false, false, light_1_off},
      {"a light trigger naming no light", _polygon_is_light_on_trigger, 9, true, false, nothing},
      {"a light trigger naming a negative light", _polygon_is_light_off_trigger, -3, true, false, nothing},
      {"a platform-on trigger, by a player", _polygon_is_platform_on_trigger, LIFT_POLYGON, true, false, lift_active},
      {"a platform-on trigger, by a monster", _polygon_is_platform_on_trigger, LIFT_POLYGON, false, false, nothing},
      {"a platform-off trigger, by a player", _polygon_is_platform_off_trigger, LIFT_POLYGON, true, true,
       lift_inactive},
      {"a platform-off trigger, by a monster", _polygon_is_platform_off_trigger, LIFT_POLYGON, false, true, nothing},
      {"a platform trigger naming no polygon", _polygon_is_platform_on_trigger, 99, true, false, nothing},
      {"a platform trigger naming a polygon of no platform", _polygon_is_platform_on_trigger, 1, true, false,
       nothing},
      {"a platform polygon naming no platform", _polygon_is_platform, 5, true, false, nothing},
      {"a visible monster trigger", _polygon_is_visible_monster_trigger, 0, true, false, alert_visible},
      {"a visible monster trigger, by a monster", _polygon_is_visible_monster_trigger, 0, false, false, nothing},
      {"an invisible monster trigger", _polygon_is_invisible_monster_trigger, 0, true, false, alert_invisible},
      {"a dual monster trigger", _polygon_is_dual_monster_trigger, 0, true, false, alert_invisible},
      {"an item trigger", _polygon_is_item_trigger, 0, true, false, items_revealed},
      {"an item trigger, by a monster", _polygon_is_item_trigger, 0, false, false, nothing},
      {"a polygon to explore", _polygon_must_be_explored, 0, true, false, explored},
      {"a polygon to explore, by a monster", _polygon_must_be_explored, 0, false, false, nothing},
      {"a teleporter", _polygon_is_teleporter, 1, true, false, nothing},
      {"a major ouch", _polygon_is_major_ouch, 0, true, false, nothing},
      {"a normal polygon", _polygon_is_normal, 0, true, false, nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    install_rooms();
    add_player(point3d(512, 512, 0), 0);
    ASSERT_EQ(0, new_light(switchable_light(false)));
    ASSERT_EQ(1, new_light(switchable_light(true)));
    ASSERT_EQ(0, new_platform(player_lift(), LIFT_POLYGON));
    if (c.lift_running) {
      ASSERT_TRUE(set_platform_state(0, true, NONE));
      update_platforms(); // a platform changes state once a tick
    }
    polygon_data_at(1)->permutation = 9; // no platform
    polygon_data_at(0)->type = c.type;
    polygon_data_at(0)->permutation = c.permutation;
    // A hidden item in the next room, in reach of an item trigger.
    object_location hidden_place = object_location();
    hidden_place.location = point3d(1500, 300, 0);
    hidden_place.polygon_index = 1;
    hidden_place.flags = _object_location_is_invisible;
    const int16 hidden = new_item(hidden_place, _item_plasma_magazine);
    ASSERT_NE(NONE, hidden);
    ASSERT_TRUE(OBJECT_IS_INVISIBLE(get_object_data(hidden)));
    // Two dormant monsters in the room, one of them hidden: a monster
    // trigger wakes the one in sight, and the invisible kind both.
    object_location monster_place = object_location();
    monster_place.location = point3d(800, 200, 0);
    const int16 in_sight = create_monster(monster_place, _monster_minor_fighter);
    monster_place.location = point3d(200, 800, 0);
    monster_place.flags = _object_location_is_invisible;
    const int16 out_of_sight = create_monster(monster_place, _monster_minor_fighter);
    ASSERT_NE(NONE, in_sight);
    ASSERT_NE(NONE, out_of_sight);
    const uint64 before = world_state_hash();

    handle_polygon_entry(NONE, 0, c.by_player ? 0 : NONE);

    EXPECT_EQ(c.effect == light_0_on ? _light_becoming_active : _light_primary_inactive, get_light_data(0)->state);
    EXPECT_EQ(c.effect == light_1_off ? _light_becoming_inactive : _light_primary_active, get_light_data(1)->state);
    EXPECT_EQ(c.effect == lift_active || (c.lift_running && c.effect != lift_inactive), platform_is_active(0));
    EXPECT_EQ(c.effect == explored ? int16(_polygon_is_normal) : c.type, polygon_data_at(0)->type);
    EXPECT_EQ(c.effect == alert_visible || c.effect == alert_invisible,
              MONSTER_IS_ACTIVE(get_monster_data(in_sight)));
    EXPECT_EQ(c.effect == alert_invisible, MONSTER_IS_ACTIVE(get_monster_data(out_of_sight)));
    // A revealed item arrives with its shimmer, hidden until it ends.
    bool arriving = false;
    for (const effect_data& effect : effects)
      arriving = arriving || (SLOT_IS_USED(&effect) && effect.type == _effect_teleport_object_in &&
                              effect.data == hidden);
    EXPECT_EQ(c.effect == items_revealed, arriving);
    EXPECT_TRUE(OBJECT_IS_INVISIBLE(get_object_data(hidden)));
    if (c.effect == nothing) {
      EXPECT_EQ(before, world_state_hash());
    }
  }
}

TEST_F(WorldTick, EnteringAPlatformTellsItWhetherAPlayerCame)
{
  install_rooms();
  add_player(point3d(512, 512, 0), 0);
  ASSERT_EQ(0, new_platform(player_lift(), 1));
  handle_polygon_entry(0, 1, NONE);
  EXPECT_FALSE(platform_is_active(0)) << "monsters do not control this lift";
  handle_polygon_entry(0, 1, 0);
  EXPECT_TRUE(platform_is_active(0));
  // Polygons outside the map are no polygons.
  const uint64 before = world_state_hash();
  for (int16 polygon : {int16(NONE), int16(3), int16(-7), int16(INT16_MAX)})
    handle_polygon_entry(0, polygon, 0);
  EXPECT_EQ(before, world_state_hash());
}

// ---- Damage ----

TEST_F(WorldTick, DamageAmountsFollowBaseRandomScaleAndDifficulty)
{
  install_rooms();
  const struct {
    const char* name;
    int16 flags, base, random;
    _fixed scale;
    int16 difficulty;
    int16 amount;
  } cases[] = {
      {"difficulty 0 halves alien damage, rounding up", 1, 10, 0, FIXED_ONE, 0, 5},
      {"difficulty 1 takes a quarter", 1, 10, 0, FIXED_ONE, 1, 8},
      {"difficulty 2 keeps it", 1, 10, 0, FIXED_ONE, 2, 10},
      {"difficulty 4 keeps it", 1, 10, 0, FIXED_ONE, 4, 10},
      {"other damage is never scaled by difficulty", 0, 10, 0, FIXED_ONE, 0, 10},
      {"an odd amount at difficulty 0", 1, 7, 0, FIXED_ONE, 0, 4},
      {"a negative amount at difficulty 0", 1, -7, 0, FIXED_ONE, 0, -3},
      {"the scale in 16.16", 0, 10, 0, FIXED_ONE / 4, 2, 2},
      {"a scale of 10", 0, 15, 0, 10 * FIXED_ONE, 2, 150},
      {"a great hit is held, not wrapped round into a heal", 0, 20000, 0, 2 * FIXED_ONE, 2, INT16_MAX},
      {"a great heal likewise", 0, -20000, 0, 2 * FIXED_ONE, 2, INT16_MIN},
      {"the sum of base and random part is held too", 0, INT16_MAX, 0, FIXED_ONE, 2, INT16_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dynamic_world->game_information.difficulty_level = c.difficulty;
    const damage_definition d = {_damage_projectile, c.flags, c.base, c.random, c.scale};
    const uint16 seed = get_random_seed();
    EXPECT_EQ(c.amount, damage_amount(d));
    EXPECT_EQ(seed, get_random_seed()) << "no random part, no draw";
  }

  // A random part is one draw of the global generator, its remainder by the
  // random range added to the base.
  dynamic_world->game_information.difficulty_level = 2;
  for (int16 random : {int16(7), int16(-7), int16(1), int16(30000)}) {
    SCOPED_TRACE(random);
    random_seed_store(0x4321);
    const int32 part = int32(next_global_random()) % random;
    random_seed_store(0x4321);
    const damage_definition d = {_damage_projectile, 0, 100, random, FIXED_ONE};
    EXPECT_EQ(int16(100 + part), damage_amount(d));
    random_seed_store(0x4321);
    next_global_random();
    const uint16 after_one_draw = get_random_seed();
    random_seed_store(0x4321);
    damage_amount(d);
    EXPECT_EQ(after_one_draw, get_random_seed());
  }
  const damage_definition held = {_damage_projectile, 0, INT16_MAX, 30000, FIXED_ONE};
  random_seed_store(0x4321);
  EXPECT_EQ(INT16_MAX, damage_amount(held));
}

TEST_F(WorldTick, HarmfulFloorsHurtAtTheirRates)
{
  // A body's hurt, as the players' damage reports it.
  static constexpr auto HIT = &world_services::script_hook_player_damaged;
  const struct {
    const char* name;
    int16 type;
    world_distance height_above_floor;
    int hits;
    int16 damage_type;
    int16 base;
  } cases[] = {
      {"lava under a standing body: every 16 ticks", _polygon_is_minor_ouch, 0, 3, _damage_lava, 15},
      {"lava under a hovering body: never", _polygon_is_minor_ouch, 1, 0, _damage_lava, 15},
      {"goo under a standing body: every 8 ticks", _polygon_is_major_ouch, 0, 6, _damage_goo, 7},
      {"goo under a hovering body: every 8 ticks", _polygon_is_major_ouch, 300, 6, _damage_goo, 7},
      {"a plain floor", _polygon_is_normal, 0, 0, 0, 0},
      {"a teleporter", _polygon_is_teleporter, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    install_rooms();
    polygon_data_at(1)->floor_height = 100;
    add_player(point3d(1536, 512, world_distance(100 + c.height_above_floor)), 1);
    polygon_data_at(1)->type = c.type;
    // Ticks 0 to 47.
    std::vector<int32> hit_ticks;
    for (int32 tick = 0; tick < 48; ++tick) {
      dynamic_world->tick_count = tick;
      const size_t before = heard->calls_of(HIT).size();
      apply_polygon_damage(1, 0);
      if (heard->calls_of(HIT).size() > before)
        hit_ticks.push_back(tick);
    }
    ASSERT_EQ(size_t(c.hits), hit_ticks.size());
    for (size_t i = 0; i < hit_ticks.size(); ++i)
      EXPECT_EQ(int32(i) * (48 / c.hits), hit_ticks[i]);
    // The body's player hurt by nobody, by the floor's damage scaled by
    // the difficulty as alien damage is.
    const damage_definition expected = {c.damage_type, _alien_damage, c.base, 0, FIXED_ONE};
    for (const std::vector<int32>& hit : heard->numbers_of(HIT)) {
      EXPECT_EQ((std::vector<int32>{0, NONE, NONE, c.damage_type, damage_amount(expected), NONE}), hit);
    }
  }
  // A polygon index outside the map hurts nobody.
  dynamic_world->tick_count = 0;
  clear_recorders();
  apply_polygon_damage(NONE, 0);
  apply_polygon_damage(3, 0);
  EXPECT_TRUE(heard->calls_of(HIT).empty());
}

// ---- The mission ----

TEST_F(WorldTick, TheMissionStateFollowsTheLevelsGoals)
{
  int16 alien_type = NONE;
  for (int16 type = 1; type < NUMBER_OF_MONSTER_TYPES && alien_type == NONE; ++type)
    if (monster_definition_at(type)->flags & _monster_is_alien)
      alien_type = type;
  ASSERT_NE(NONE, alien_type);

  const struct {
    const char* name;
    int16 mission;
    int aliens;
    bool unexplored;
    bool key_items;
    bool repair_left;
    int16 counter_a, counter_b;
    int16 state;
  } cases[] = {
      {"no goals", 0, 20, true, true, false, 9, 0, _level_finished},
      {"extermination with 8 aliens left", _mission_extermination, 8, false, false, false, 0, 0, _level_finished},
      {"extermination with 9 aliens left", _mission_extermination, 9, false, false, false, 0, 0, _level_unfinished},
      {"exploration with a polygon left", _mission_exploration, 0, true, false, false, 0, 0, _level_unfinished},
      {"exploration done", _mission_exploration, 20, false, true, false, 0, 0, _level_finished},
      {"retrieval with a key item left", _mission_retrieval, 0, false, true, false, 0, 0, _level_unfinished},
      {"repair with a switch left", _mission_repair, 0, false, false, true, 0, 0, _level_unfinished},
      {"repair with a switch left fails even with counters over", _mission_repair | _mission_level_counters, 0, false,
       false, true, 10, 2, _level_unfinished},
      {"counters: more than half", _mission_level_counters, 0, false, false, false, 3, 5, _level_failed},
      {"counters: half, rounded toward zero", _mission_level_counters, 0, false, false, false, 2, 5,
       _level_finished},
      {"counters with a goal unmet", _mission_level_counters | _mission_retrieval, 0, false, true, false, 9, 0,
       _level_unfinished},
      {"every goal met", 0x1F, 8, false, false, false, 1, 2, _level_finished},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    install_rooms();
    for (int i = 0; i < c.aliens; ++i) {
      monster_data& monster = monsters[size_t(10 + i)];
      MARK_SLOT_AS_USED(&monster);
      monster.type = alien_type;
    }
    if (c.unexplored)
      polygon_data_at(2)->type = _polygon_must_be_explored;
    if (c.key_items) {
      ASSERT_EQ(_item, item_type_kind(_item_uplink_chip));
      object_location place = object_location();
      place.location = point3d(2500, 500, 0);
      place.polygon_index = 2;
      ASSERT_NE(NONE, new_item(place, _item_uplink_chip));
    }
    // A repair switch (a tag switch, definition 6) on room 1's far wall:
    // flipped unless one is to be left.
    side_data* repair = side_data_at(
        adjacent_side_of_line(1, builder.line_between(point2d(1024, 1024), point2d(2048, 1024))));
    ASSERT_EQ(_panel_is_tag_switch, control_panel_definition_at(6)->panel_class);
    repair->flags = _side_is_control_panel | _side_is_repair_switch | (c.repair_left ? 0 : _control_panel_status);
    repair->control_panel_type = 6;
    static_world->mission_flags = c.mission;
    dynamic_world->level_counter_a = c.counter_a;
    dynamic_world->level_counter_b = c.counter_b;
    EXPECT_EQ(c.state, level_completion_state());
  }
}

} // namespace
