// Map sounds: the listener, the ambient sources audible there by liquid,
// platform and sound-source object, obstruction by walls and liquids, the
// random sound images with their periods and the local generator, and the
// sounds played at places of the map.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "interface.h"
#include "lightsource.h"
#include "map.h"
#include "map_geometry.h"
#include "map_sounds.h"
#include "media.h"
#include "platforms.h"
#include "player.h"
#include "world.h"
#include "world_call_recorder.h"
#include "world_fixtures.h"

namespace {

// Builds a small map with one listener and compares what the sound code reports or plays with
// hand-computed lists. Ambient sources arrive through a callback that gathers them into a vector,
// while played sounds are read back from a recorder standing in for the world's service table. The
// fixture's helpers put liquids, platforms and sound-source objects into the global map records,
// which the code under test then reads. Sources added with add_source are not heard until
// list_sources writes them into the map indexes. Table-driven tests rebuild the whole fixture
// between cases, since those records are shared.
const _fixed HALF = FIXED_ONE / 2;

// One reported ambient source. Without has_source the sound has no place, and source and
// source_polygon carry no meaning.
struct heard {
  bool has_source;
  world_coord3d source;
  int16 source_polygon;
  int16 sound;
  int16 volume;
};

// Place and polygon count only when there is a source, so two placeless sounds are equal by sound
// and volume alone.
bool operator==(const heard& a, const heard& b)
{
  if (a.has_source != b.has_source || a.sound != b.sound || a.volume != b.volume)
    return false;
  return !a.has_source || (a.source.x == b.source.x && a.source.y == b.source.y && a.source.z == b.source.z &&
                           a.source_polygon == b.source_polygon);
}

// Lets a failed comparison of source lists print readable entries instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const heard& h)
{
  out << "{sound " << h.sound << ", volume " << h.volume;
  if (h.has_source)
    out << ", at (" << h.source.x << ", " << h.source.y << ", " << h.source.z << ") in #" << h.source_polygon;
  return out << "}";
}

// A sound without a place, as the callback reports it when given a null source: an ambient image
// or the liquid the listener is under.
heard everywhere(int16 sound, int16 volume) { return {false, world_coord3d(), NONE, sound, volume}; }
heard at(world_coord3d point, int16 polygon, int16 sound, int16 volume) { return {true, point, polygon, sound, volume}; }

// Callback for enumerate_ambient_sources; data must point to a vector of heard. The source may be
// null, so its point and polygon are read only after a check. It also expects the listener passed
// in to be the very pointer sound_listener_location returns.
void record_source(void* data, world_location3d* source, world_location3d* listener, int16 sound, int16 volume)
{
  std::vector<heard>* list = static_cast<std::vector<heard>*>(data);
  EXPECT_EQ(sound_listener_location(), listener);
  heard h{source != nullptr, source ? source->point : world_coord3d(), source ? source->polygon_index : int16(NONE),
          sound, volume};
  list->push_back(h);
}

// Runs one enumeration and returns the reports in the order they came; the tests compare that
// order too.
std::vector<heard> ambient_sources()
{
  std::vector<heard> list;
  enumerate_ambient_sources(&list, record_source);
  return list;
}

// A sound played in a direction: the sound, its direction, volume and pitch.
struct directional_sound {
  int16 sound_index;
  angle direction;
  int16 volume;
  _fixed pitch;
};

// One step of a 16-bit shift-register generator: shift right, and xor with 0xB400 if the bit
// shifted out was 1. So 2 becomes 1, 1 becomes 0xB400, and 0 would stay 0 for good. The tests use
// it to predict the draws of the local generator.
inline uint16 local_step(uint16 seed) { return uint16((seed >> 1) ^ ((seed & 1) ? 0xB400 : 0)); }

// A light with the same constant function in all six of its states, so its intensity stays the
// same whichever state it is in.
static_light_data steady(_fixed intensity)
{
  static_light_data d = static_light_data();
  d.flags = _light_is_initially_active;
  lighting_function_specification* all[] = {&d.primary_active,   &d.secondary_active,   &d.becoming_active,
                                            &d.primary_inactive, &d.secondary_inactive, &d.becoming_inactive};
  for (lighting_function_specification* f : all) {
    f->function = _constant_lighting_function;
    f->period = 30;
    f->intensity = intensity;
  }
  return d;
}

// Rooms 0, 1 and 2 of 1024 along +x (floors 0, 64, 0; ceilings 1024, 900,
// 1024), a wall between rooms 1 and 2, and the viewed player's camera in
// room 0.
class MapSounds : public testing::Test {
protected:
  // The map comes first, as the later lines write into the world it installs. The lists get two
  // slots each, so a test can make at most two liquids or platforms.
  void SetUp() override
  {
    install_three_rooms_with_a_wall(builder);
    lights.assign_zeroed(2);
    medias.assign_zeroed(2);
    platforms.assign_zeroed(2);
    // The indexes are asserted because sound sources name a light by its number: light 0 is at
    // full intensity, light 1 at half.
    ASSERT_EQ(0, new_light(steady(FIXED_ONE)));
    ASSERT_EQ(1, new_light(steady(HALF)));
    ambient_sound_images.assign_zeroed(2);
    dynamic_world->ambient_sound_image_count = 2;
    // Image 0 plays sound 11 at volume 200, image 1 sound 12 at 100. With a count of 2, index 2 is
    // the first bad one.
    ambient_sound_images[0] = {0, 11, 200};
    ambient_sound_images[1] = {0, 12, 100};
    random_sound_images.assign_zeroed(2);
    dynamic_world->random_sound_image_count = 2;
    map_objects.assign_zeroed(0);

    initialize_players();
    dynamic_world->player_count = 1;
    current_player_index = 0;
    current_player = &players[0];
    listen_at(point3d(512, 512, 500), 0);
    world_calls.answer(&world_services::get_game_state, _game_in_progress);
    world_calls.clear();
  }
  // Puts the shared globals back, including the viewed player that some tests set to null.
  // Table-driven tests also call it between cases, so it must leave a state from which SetUp can
  // run again.
  void TearDown() override
  {
    world_calls.answer(&world_services::get_game_state, _game_in_progress);
    current_player_index = NONE;
    current_player = nullptr;
    initialize_players();
    lights.release();
    medias.release();
    platforms.release();
    map_objects.release();
    world_calls.clear();
  }

  // Moves the listener, whose place is taken from the camera of the viewed player, not from the
  // player's body.
  static void listen_at(world_coord3d point, int16 polygon)
  {
    players[0].camera_location = point;
    players[0].camera_polygon_index = polygon;
  }

  // A liquid of type water whose surface is at height, in the polygons.
  static int16 add_liquid(world_distance height, std::vector<int16> polygons, uint16 flags = 0)
  {
    const int16 index = add_still_liquid(height, polygons, flags);
    EXPECT_NE(NONE, index);
    return index;
  }

  // A sound-source map object, listed for polygon listed_for.
  static int16 add_source(int16 listed_for, world_coord3d location, int16 polygon, int16 sound, int16 facing,
                          uint16 flags = 0)
  {
    // The facing field carries the loudness. Zero or more is the volume itself, so 150 is heard at
    // 150; a negative value names a light, so -1 takes the volume from light 1.
    map_object source = map_object();
    source.type = _saved_sound_source;
    source.index = sound;
    source.facing = facing;
    source.polygon_index = polygon;
    source.location = location;
    source.flags = flags;
    map_objects.push_back(source);
    const int16 index = int16(map_objects.size() - 1);
    // Only noted here; the polygon learns of the source when list_sources runs.
    listed[listed_for].push_back(index);
    return index;
  }

  // Writes the lists of add_source into the map indexes, each ended by NONE.
  static void list_sources()
  {
    for (auto& entry : listed) {
      // The polygon stores where its run begins, so this must be read before the run's entries are
      // appended.
      polygon_data_at(entry.first)->sound_source_indexes = int16(map_indexes.size());
      for (int16 index : entry.second)
        map_indexes.push_back(index);
      map_indexes.push_back(NONE);
    }
    // The counts in dynamic_world have to follow the lists, because the walk over a run stops at
    // map_index_count even if more entries exist.
    dynamic_world->map_index_count = int16(map_indexes.size());
    dynamic_world->map_object_count = int16(map_objects.size());
    // The notes are static and outlive a test; left in place, they would be written again by the
    // next call, naming objects of an earlier map.
    listed.clear();
  }

  // The directional sounds the world played, in order (a sound of none
  // plays nothing).
  std::vector<directional_sound> directional_sounds() const
  {
    std::vector<directional_sound> sounds;
    // The recorded numbers are the sound, direction, volume and pitch, in that order.
    for (const std::vector<int32>& n : world_calls.numbers_of(&world_services::play_directional_sound))
      if (n.at(0) != NONE)
        sounds.push_back({int16(n[0]), angle(n.at(1)), int16(n.at(2)), _fixed(n.at(3))});
    return sounds;
  }
  // The sounds played at a place or an object, those of none left out.
  std::vector<world_call> sounds_played() const
  {
    std::vector<world_call> sounds;
    for (const world_call& call : world_calls.calls_of(&world_services::play_sound))
      if (call.numbers.at(0) != NONE)
        sounds.push_back(call);
    return sounds;
  }

  // Static because the static helpers use it, and those are called from lambdas that capture
  // nothing.
  static std::map<int16, std::vector<int16>> listed;
  world_map_builder builder;
  // The sound manager picks one of a random sound's variants; here each
  // sound is its own.
  static world_services sounds_as_given()
  {
    // Takes a copy of the current service table and replaces one entry, so the other services
    // behave as before.
    world_services table = services();
    table.random_sound_index = [](int16 sound_index) { return sound_index; };
    return table;
  }
  // What the world calls through its table during the test.
  world_call_recorder world_calls{sounds_as_given()};
};

std::map<int16, std::vector<int16>> MapSounds::listed;

// ---- The listener ----

TEST_F(MapSounds, ThereIsAListenerOnlyWhileAGameIsInProgress)
{
  polygon_data_at(0)->ambient_sound_image_index = 0;
  // Room 2 lies behind the wall, so this place gives a nonzero flag while a game is in progress.
  // That makes the zero expected in the other states meaningful.
  const world_location3d somewhere = {point3d(2500, 500, 0), 2};

  world_location3d* listener = sound_listener_location();
  ASSERT_NE(nullptr, listener);
  EXPECT_EQ(512, listener->point.x);
  EXPECT_EQ(500, listener->point.z);
  EXPECT_EQ(0, listener->polygon_index);
  EXPECT_EQ(_sound_was_obstructed, sound_obstruction_flags(&somewhere));

  for (int16 state : {_showing_intro, _display_main_menu, _change_level, _revert_game}) {
    SCOPED_TRACE(state);
    world_calls.answer(&world_services::get_game_state, state);
    EXPECT_EQ(nullptr, sound_listener_location());
    EXPECT_TRUE(ambient_sources().empty());
    EXPECT_EQ(0, sound_obstruction_flags(&somewhere));
  }

  world_calls.answer(&world_services::get_game_state, _game_in_progress);
  current_player = nullptr;
  EXPECT_EQ(nullptr, sound_listener_location()) << "no viewed player";
  // The player is put back first, so the next check can fail to find a listener only because of
  // the bad polygon.
  current_player = &players[0];
  listen_at(point3d(512, 512, 500), 17);
  EXPECT_EQ(nullptr, sound_listener_location()) << "a camera outside the map";
}

// ---- Ambient sources ----

TEST_F(MapSounds, TheListenersPolygonIsHeardByItsImageLiquidAndPlatform)
{
  // Stand for the sounds of liquid 0 and platform 0, which exist only once
  // a case made them.
  const int16 OVER = -100, UNDER = -101, MOVING = -102;
  // Each case arranges a fresh map and lists the expected reports in order. The listener stands at
  // height 500 in room 0, so a surface at 100 is below it and one at 800 above it.
  const struct {
    const char* name;
    std::function<void()> arrange;
    std::vector<heard> expected;
  } cases[] = {
      {"nothing to hear", [] {}, {}},
      {"an ambient image", [] { polygon_data_at(0)->ambient_sound_image_index = 1; }, {everywhere(12, 100)}},
      {"a liquid below the listener, its surface heard under the listener",
       [] {
         polygon_data_at(0)->ambient_sound_image_index = 0;
         add_liquid(100, {0});
       },
       {everywhere(11, 200), at(point3d(512, 512, 100), 0, OVER, 256)}},
      {"a liquid sunk below a floor that hides it",
       [] { add_liquid(-50, {0}, 0x0001); },
       {}},
      {"a liquid sunk below a floor that lets it be heard",
       [] { add_liquid(-50, {0}); },
       {at(point3d(512, 512, -50), 0, OVER, 256)}},
      {"a listener under the surface hears only the liquid",
       [] {
         // The image is set here although it is not expected: under the surface, the liquid's own
         // sound replaces it.
         polygon_data_at(0)->ambient_sound_image_index = 0;
         add_liquid(800, {0});
       },
       {everywhere(UNDER, 256)}},
      {"a moving platform, heard on the floor under the listener",
       [] {
         ASSERT_EQ(0, new_platform(static_platform_data(), 0));
         platform_data_at(0)->dynamic_flags = _platform_is_active | _platform_is_moving;
       },
       {at(point3d(512, 512, 0), 0, MOVING, 256)}},
      {"an active platform at rest",
       [] {
         ASSERT_EQ(0, new_platform(static_platform_data(), 0));
         platform_data_at(0)->dynamic_flags = _platform_is_active;
       },
       {}},
      {"a moving platform under water is heard too",
       [] {
         ASSERT_EQ(0, new_platform(static_platform_data(), 0));
         platform_data_at(0)->dynamic_flags = _platform_is_active | _platform_is_moving;
         add_liquid(800, {0});
       },
       {everywhere(UNDER, 256), at(point3d(512, 512, 0), 0, MOVING, 256)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once, so the old map is torn down before a new one is
    // built. Without this, liquids and platforms of earlier cases would still be heard.
    TearDown();
    SetUp();
    c.arrange();
    // The table is const, so the placeholders are replaced in a copy.
    std::vector<heard> expected = c.expected;
    for (heard& h : expected) {
      // The negative placeholders become real sound numbers now that arrange has made the liquid
      // or platform.
      if (h.sound == OVER || h.sound == UNDER)
        h.sound = get_media_sound(0, h.sound == OVER ? _media_sound_ambient_over : _media_sound_ambient_under);
      else if (h.sound == MOVING)
        h.sound = platform_moving_sound(0);
      // A sound of NONE would make the case pass or fail for the wrong reason, so it is ruled out
      // first.
      EXPECT_NE(NONE, h.sound);
    }
    EXPECT_EQ(expected, ambient_sources());
  }
}

TEST_F(MapSounds, ABadAmbientImageIndexIsForgottenOnFirstUse)
{
  // There are two images, so 2 is one past the last. The enumeration reports nothing and
  // overwrites the polygon's index with NONE.
  polygon_data_at(0)->ambient_sound_image_index = 2;
  EXPECT_TRUE(ambient_sources().empty());
  EXPECT_EQ(NONE, polygon_data_at(0)->ambient_sound_image_index);
}

TEST_F(MapSounds, SoundSourcesAreHeardByTheirPlaceVolumeAndPlatform)
{
  // A surface at 300 in room 1 lifts the floating source there: 300 + 5 = 305.
  add_liquid(300, {1});
  ASSERT_EQ(0, new_platform(static_platform_data(), 2));
  const int16 MOVING = platform_moving_sound(0);
  add_source(0, point3d(100, 200, 10), 0, 30, 150);
  // Heights are stored relative to the floor of the source's room. Room 1 has its floor at 64, so
  // 64 + 10 = 74, and light 1 at half gives volume 128.
  add_source(0, point3d(1100, 200, 10), 1, 31, -1); // light 1 at half
  // Measured from the ceiling instead: 900 - 40 = 860.
  add_source(0, point3d(1200, 200, -40), 1, 32, 90, _sound_source_hangs_from_ceiling);
  add_source(0, point3d(1300, 200, 5), 1, 33, 80, _sound_source_floats_on_liquid);
  // Room 0 has no liquid, so the floating flag has no effect and the height counts from the floor
  // at 0, giving 5.
  add_source(0, point3d(300, 200, 5), 0, 34, 70, _sound_source_floats_on_liquid); // no liquid there
  add_source(0, point3d(2500, 200, 0), 2, 35, 60, _sound_source_is_on_platform);
  list_sources();

  // The platform at rest: its source is silent.
  const std::vector<heard> at_rest = {
      at(point3d(100, 200, 10), 0, 30, 150),   at(point3d(1100, 200, 74), 1, 31, 128),
      at(point3d(1200, 200, 860), 1, 32, 90),  at(point3d(1300, 200, 305), 1, 33, 80),
      at(point3d(300, 200, 5), 0, 34, 70),
  };
  EXPECT_EQ(at_rest, ambient_sources());

  // Moving, it is heard with the platform's sound at the listener's height.
  platform_data_at(0)->dynamic_flags = _platform_is_moving;
  std::vector<heard> moving = at_rest;
  // The source's own sound 35 is replaced by the platform's, while its volume 60 is kept. It comes
  // last because it was added last.
  moving.push_back(at(point3d(2500, 200, 500), 2, MOVING, 60));
  EXPECT_EQ(moving, ambient_sources());
}

TEST_F(MapSounds, ASubmergedListenerHearsOnlySourcesUnderItsOwnLiquid)
{
  // Both surfaces are at 800 but belong to different liquids, so the source in room 1 is ruled out
  // by which liquid covers it, not by height.
  const int16 pond = add_liquid(800, {0});
  add_liquid(800, {1});
  const int16 UNDER = get_media_sound(pond, _media_sound_ambient_under);
  ASSERT_NE(NONE, UNDER);
  add_source(0, point3d(100, 100, 10), 0, 40, 100);  // under the listener's liquid
  add_source(0, point3d(100, 100, 900), 0, 41, 100); // above it
  add_source(0, point3d(1500, 100, 10), 1, 42, 100); // under another liquid
  add_source(0, point3d(2500, 100, 10), 2, 43, 100); // under none
  list_sources();
  EXPECT_EQ((std::vector<heard>{everywhere(UNDER, 256), at(point3d(100, 100, 10), 0, 40, 100)}), ambient_sources());

  // Out of the water the listener hears them all.
  listen_at(point3d(512, 512, 900), 0);
  // The four sources and the surface of the pond, which is now below the listener.
  EXPECT_EQ(5u, ambient_sources().size());
}

TEST_F(MapSounds, TheSourceListStopsAtABadEntryAndAtTheEndOfTheMapIndexes)
{
  add_source(0, point3d(100, 100, 0), 0, 50, 100);
  list_sources();
  // 50, then an entry naming no map object, then a source never reached.
  const int16 start = polygon_data_at(0)->sound_source_indexes;
  // The run becomes 0, 99, 0, NONE. Entry 99 names no object, and the valid 0 behind it would show
  // up as a second report if the walk merely skipped the bad entry.
  map_indexes.insert(map_indexes.begin() + start + 1, {int16(99), int16(0)});
  // Raised to the new size, so that the bad entry ends the walk and not the count.
  dynamic_world->map_index_count = int16(map_indexes.size());
  EXPECT_EQ((std::vector<heard>{at(point3d(100, 100, 0), 0, 50, 100)}), ambient_sources());

  // A run that would go on past the map index count stops there.
  map_indexes.assign_zeroed(0);
  map_objects.assign_zeroed(0);
  add_source(0, point3d(100, 100, 0), 0, 51, 100);
  add_source(0, point3d(200, 100, 0), 0, 52, 100);
  // Written by hand without a closing NONE, leaving the count as the one thing that can end the
  // run.
  for (int16 index : {int16(0), int16(1)})
    map_indexes.push_back(index);
  polygon_data_at(0)->sound_source_indexes = 0;
  // Two entries exist but one is counted, so source 52 must not be heard.
  dynamic_world->map_index_count = 1;
  // These sources were put into the indexes directly; their notes are dropped so that no later
  // list_sources writes them again.
  listed.clear();
  EXPECT_EQ((std::vector<heard>{at(point3d(100, 100, 0), 0, 51, 100)}), ambient_sources());
}

// ---- Obstruction ----

TEST_F(MapSounds, ObstructionByWallsAndLiquids)
{
  // Liquid surfaces are at 400, so a height of 100 is under and 500 or 700 above. A wall outranks
  // the liquids: with it in the way, no liquid flag is expected, even with both ends submerged.
  const struct {
    const char* name;
    world_coord3d source;
    int16 source_polygon;
    world_distance listener_z;
    bool liquid_in_0, liquid_in_1, liquid_in_2;
    bool shared_liquid; // rooms 0 and 1 under one liquid
    uint16 flags;
  } cases[] = {
      {"an open line, no liquid", point3d(1500, 500, 100), 1, 500, false, false, false, false, 0},
      {"a source in the listener's own room", point3d(100, 100, 100), 0, 500, false, false, false, false, 0},
      {"a wall between", point3d(2500, 500, 100), 2, 500, false, false, false, false, _sound_was_obstructed},
      {"a wall between, whatever the liquids", point3d(2500, 500, 100), 2, 100, true, true, true, false,
       _sound_was_obstructed},
      {"both under one liquid", point3d(1500, 500, 100), 1, 100, true, true, false, true, _sound_was_media_muffled},
      {"both under different liquids", point3d(1500, 500, 100), 1, 100, true, true, false, false,
       _sound_was_media_obstructed},
      {"only the source under", point3d(1500, 500, 100), 1, 500, true, true, false, true,
       _sound_was_media_obstructed},
      {"only the listener under", point3d(1500, 500, 700), 1, 100, true, true, false, true,
       _sound_was_media_obstructed},
      {"liquids below both", point3d(1500, 500, 700), 1, 500, true, true, false, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.shared_liquid) {
      // One liquid for both rooms gives them the same media index; the separate calls below give
      // two liquids at equal height. That difference decides between muffled and obstructed.
      add_liquid(400, {0, 1});
    } else {
      if (c.liquid_in_0)
        add_liquid(400, {0});
      if (c.liquid_in_1)
        add_liquid(400, {1});
    }
    // Room 2 borrows liquid 0, as both liquid slots are taken. This relies on room 0 having a
    // liquid in the same case.
    if (c.liquid_in_2)
      polygon_data_at(2)->media_index = 0;
    listen_at(point3d(512, 512, c.listener_z), 0);
    const world_location3d source = {c.source, c.source_polygon};
    EXPECT_EQ(c.flags, sound_obstruction_flags(&source));
  }
}

// ---- Random sound images ----

TEST_F(MapSounds, ARandomImagePlaysOnItsFirstTickAndThenEveryPeriodPlusOne)
{
  // The direction 77 is set both times; with the non-directional flag, NONE must be played
  // instead.
  for (bool directional : {true, false}) {
    SCOPED_TRACE(directional ? "directional" : "not directional");
    random_sound_image_data& image = random_sound_images[0];
    // Clears what the previous round left, above all the phase, so the sound is due on the first
    // tick again.
    image = random_sound_image_data();
    image.flags = directional ? 0 : _sound_image_is_non_directional;
    image.sound_index = 3; // a random-sound type: it plays sound 29
    image.volume = 120;
    image.direction = 77;
    image.pitch = FIXED_ONE + 5;
    image.period = 30;
    polygon_data_at(0)->random_sound_image_index = 0;
    world_calls.clear();
    // The sound manager's sound of that type.
    world_calls.answer(&world_services::random_sound_index, 29);
    // The world's seed must come out unchanged, since drawing from it for sound would alter what
    // happens in the game.
    const uint16 seed = get_random_seed();

    std::vector<int> played;
    for (int tick = 0; tick < 100; ++tick) {
      // A play is noticed by the record growing during this tick.
      const size_t before = directional_sounds().size();
      update_random_sound_image();
      if (directional_sounds().size() > before)
        played.push_back(tick);
    }
    // Playing sets the phase to the period, here 30. Thirty silent ticks count it down, and the
    // tick after them plays, hence steps of 31.
    EXPECT_EQ((std::vector<int>{0, 31, 62, 93}), played);
    for (const directional_sound& call : directional_sounds()) {
      EXPECT_EQ(29, call.sound_index);
      EXPECT_EQ(120, call.volume);
      EXPECT_EQ(directional ? 77 : NONE, call.direction);
      EXPECT_EQ(FIXED_ONE + 5, call.pitch);
    }
    EXPECT_EQ(seed, get_random_seed()) << "presentation never draws the world's generator";
  }
}

TEST_F(MapSounds, ARandomImageVariesByTheLocalGeneratorInItsOrder)
{
  random_sound_image_data& image = random_sound_images[1];
  image.sound_index = 4;
  image.volume = 100;
  image.delta_volume = 50;
  image.direction = 500;
  image.delta_direction = 100;
  image.pitch = FIXED_ONE;
  image.delta_pitch = HALF;
  image.period = 40;
  image.delta_period = 20;
  polygon_data_at(0)->random_sound_image_index = 1;
  const uint16 global_seed = get_random_seed();

  // The local generator's next draws, in the order volume, direction, pitch
  // and period.
  const uint16 state = next_local_random();
  // The draws are chained, so a changed order or an extra draw inside the update would shift the
  // values checked below.
  const uint16 r1 = local_step(state), r2 = local_step(r1), r3 = local_step(r2), r4 = local_step(r3);
  update_random_sound_image();
  const std::vector<directional_sound> calls = directional_sounds();
  ASSERT_EQ(1u, calls.size());
  // The variation is added on top and stays below the delta, so the volume lies between 100 and
  // 149.
  EXPECT_EQ(100 + r1 % 50, calls[0].volume);
  // Directions wrap at 512: a draw of 20 gives 520, which becomes 8.
  EXPECT_EQ((500 + r2 % 100) & 511, calls[0].direction);
  EXPECT_EQ(FIXED_ONE + _fixed(r3 % HALF), calls[0].pitch);
  // The wait until the next play, between 40 and 59 ticks, is kept in the image's phase.
  EXPECT_EQ(40 + r4 % 20, image.phase);
  EXPECT_EQ(100, image.volume) << "the stored values stay";
  EXPECT_EQ(500, image.direction);
  EXPECT_EQ(FIXED_ONE, image.pitch);
  EXPECT_EQ(global_seed, get_random_seed());

  // Without variations only the period's draw remains.
  image.delta_volume = image.delta_direction = 0;
  image.delta_pitch = 0;
  // Makes the image due at once; otherwise the update would just count down.
  image.phase = 0;
  const uint16 s = next_local_random();
  update_random_sound_image();
  EXPECT_EQ(40 + local_step(s) % 20, image.phase);
  // The generator stands two steps after s: one taken by the update, one by this call.
  EXPECT_EQ(local_step(local_step(s)), next_local_random()) << "one draw";
}

TEST_F(MapSounds, OnlyTheListenersPolygonsImageRunsAndABadOneIsForgotten)
{
  random_sound_images[0].period = 10;
  // The image belongs to room 1 while the listener is in room 0, so its phase must not move during
  // the 30 ticks.
  polygon_data_at(1)->random_sound_image_index = 0;
  for (int tick = 0; tick < 30; ++tick)
    update_random_sound_image();
  EXPECT_TRUE(directional_sounds().empty());
  EXPECT_EQ(0, random_sound_images[0].phase);

  polygon_data_at(0)->random_sound_image_index = 2;
  update_random_sound_image();
  EXPECT_EQ(NONE, polygon_data_at(0)->random_sound_image_index);
  EXPECT_TRUE(directional_sounds().empty());
  // With no viewed player there is no listener, and the update has to return without touching a
  // polygon.
  current_player = nullptr;
  update_random_sound_image();
}

// ---- Sounds at places ----

TEST_F(MapSounds, SoundsAtAPointAPolygonsCentreAndASide)
{
  const world_coord3d point = point3d(700, 300, 40);
  play_world_sound(0, &point, 70);
  play_polygon_sound(1, 71);
  // The line at x = 1024 between rooms 0 and 1, with its middle at y = 512.
  const int16 line = builder.line_between(point2d(1024, 0), point2d(1024, 1024));
  ASSERT_NE(NONE, line);
  const int16 side = line_data_at(line)->clockwise_polygon_side_index;
  ASSERT_NE(NONE, side);
  // A pitch of one and a half differs from the FIXED_ONE of the two calls above, so it shows that
  // the argument is passed on.
  play_side_sound(side, 72, 3 * HALF);
  // A sound of NONE must not count as played; sounds_played leaves such calls out, so three
  // remain.
  play_polygon_sound(1, NONE);

  EXPECT_TRUE(world_calls.calls_of(&world_services::play_directional_sound).empty());
  const std::vector<world_call> calls = sounds_played();
  ASSERT_EQ(3u, calls.size());
  // The polygon's sound is at the centre of room 1, on its floor at 64. The side's is halfway
  // between 64 and 900, at 482.
  const struct {
    int16 sound;
    world_coord3d at;
    int16 polygon;
    _fixed pitch;
  } expected[] = {
      {70, point, 0, FIXED_ONE},
      {71, point3d(1536, 512, 64), 1, FIXED_ONE},
      {72, point3d(1024, 512, (64 + 900) / 2), side_data_at(side)->polygon_index, 3 * HALF},
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(expected[i].sound);
    EXPECT_EQ((std::vector<int32>{expected[i].sound, NONE, expected[i].pitch}), calls[i].numbers)
        << "the sound, no object, its pitch";
    ASSERT_TRUE(calls[i].has_location);
    EXPECT_EQ(expected[i].at.x, calls[i].location.point.x);
    EXPECT_EQ(expected[i].at.y, calls[i].location.point.y);
    EXPECT_EQ(expected[i].at.z, calls[i].location.point.z);
    EXPECT_EQ(expected[i].polygon, calls[i].location.polygon_index);
  }
}

} // namespace
