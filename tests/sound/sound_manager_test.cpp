// The sound manager on a small map: which channel a sound takes, its volume
// and pan from where it is heard, loading within the budget, ambient sounds
// and the sounds element.
#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "fake_machine_clock.h"
#include "fork_fixtures.h"
#include "interface.h"
#include "log_capture.h"
#include "map.h"
#include "map_sounds.h"
#include "media.h"
#include "mixer.h"
#include "shell_options.h"
#include "sound_fixtures.h"
#include "objects.h"
#include "player.h"
#include "preferences.h"
#include "sound_definitions.h"
#include "sound_manager.h"
#include "sound_manager_private.h"
#include "standin_records.h"
#include "world.h"
#include "world_fixtures.h"
#include "zml_fixtures.h"

namespace {

// This must exceed the highest index a test plays. It also serves as the first index outside the
// table in the test of bad groups.
const int16 SOUND_COUNT = 210;
// A default group is a header of 22 bytes followed by 42 samples of one byte.
const int32 GROUP_BYTES = 64;
const int32 HEADER_BYTES = 22;
const uint16 STEREO_AND_TRACKING = _stereo_flag | _dynamic_tracking_flag;

// What a test may vary in a sound. The length is that of one permutation with its header, so three
// permutations of 64 bytes make a group of 192.
struct definition_options {
  int16 behavior = 1;
  uint16 flags = 0;
  uint16 chance = 0;
  int16 permutations = 1;
  int32 length = GROUP_BYTES;
};

// Rooms 0, 1 and 2 of 1024 along +x, a wall between rooms 1 and 2, the
// viewed player's camera in room 0 facing +x; every sound has a group of
// its own in the file's bytes.
class SoundManager : public testing::Test {
protected:
  // The map and the player come first, since volume and pan are worked out from them. The
  // definitions have to be filled in before start, which writes them to the sounds file.
  void SetUp() override
  {
    install_three_rooms_with_a_wall(builder);
    medias.assign_zeroed(2);
    ambient_sound_images.assign_zeroed(0);
    dynamic_world->ambient_sound_image_count = 0;
    map_objects.assign_zeroed(0);
    initialize_players();
    dynamic_world->player_count = 1;
    current_player_index = 0;
    current_player = &players[0];
    listen_at(point3d(512, 512, 500), 0, 0);
    // Outside a game in progress the place of a source is ignored, and tests of distance and pan
    // would hear full volume throughout.
    set_pending_game_state(_game_in_progress);

    definitions.assign(size_t(SOUND_COUNT), sound_definition());
    // No file is written during this loop, because installed is still false. The one installation
    // for the 210 sounds comes with start.
    for (int16 i = 0; i < SOUND_COUNT; ++i)
      define(i, definition_options());
    start(STEREO_AND_TRACKING);
  }

  // The manager is stopped before the map storage is released, so it no longer needs liquids or
  // objects that are gone.
  void TearDown() override
  {
    stop_sound_manager();
    // One test turns this option on. Left on, it would keep sound off in the tests after it.
    option_nosound = false;
    current_player_index = NONE;
    current_player = nullptr;
    initialize_players();
    medias.release();
    map_objects.release();
    clear_sound_manager_requests();
    clear_interface_and_screen_records();
  }

  // Starts the manager with these flags, 8 channels and volume 4, as
  // start-up does with a sounds file on the data path.
  void start(uint16 flags, int16 channels = 8, int16 volume = 4)
  {
    // The preferences begin from the defaults at each start, so nothing a test changed before a
    // second start carries over.
    preferences = sound_preferences_data();
    default_sound_parameters(&preferences);
    preferences.flags = flags;
    preferences.channel_count = channels;
    preferences.volume = volume;
    start_sound_manager(preferences);
    install();
  }

  // Writes the test's sounds into a sounds file and reads it: the file's own
  // definitions are placeholders, which the test's replace, their groups in
  // the bytes behind the placeholders'.
  void install()
  {
    std::vector<uint8> file = placeholder_sounds_file(SOUND_COUNT);
    // Offsets in definitions count from the start of group_bytes. In the file those bytes follow
    // the placeholders, so this length has to be added to each.
    const int32 base = int32(file.size());
    file.insert(file.end(), group_bytes.begin(), group_bytes.end());
    write_bytes(sounds_folder.file("Sounds"), file);
    FileSpecifier sounds(sounds_folder.file("Sounds"));
    ASSERT_TRUE(open_sound_file(sounds));
    for (int16 i = 0; i < SOUND_COUNT; ++i) {
      // The entry is replaced in the live table after the file has been read, so the test's values
      // do not pass through the checks made on opening.
      sound_definition* d = get_sound_definition(i);
      ASSERT_NE(nullptr, d);
      *d = definitions[size_t(i)];
      // The base is added to the table's copy alone. The fixture's own definition keeps its
      // relative offset, so installing again does not add it twice.
      d->group_offset += base;
    }
    installed = true;
  }

  // Gives the sound a group of its own at the end of the file's bytes.
  void define(int16 index, const definition_options& options)
  {
    // Rebuilds the sound from nothing and appends new sample bytes. Bytes from an earlier
    // definition of the same index stay behind unused, so the offsets of other sounds remain
    // valid.
    sound_definition& d = definitions[size_t(index)];
    EXPECT_EQ(nullptr, d.ptr) << "defined again while loaded";
    d = sound_definition();
    d.sound_code = 0;
    d.behavior_index = options.behavior;
    d.flags = options.flags;
    d.chance = options.chance;
    d.permutations = options.permutations;
    // The offset is taken before the bytes are appended, so it points at the first permutation.
    d.group_offset = int32(group_bytes.size());
    d.single_length = options.length;
    d.total_length = options.length * options.permutations;
    for (int16 p = 0; p < options.permutations; ++p) {
      d.sound_offsets[p] = p * options.length;
      // A standard header: 8-bit mono at 22050 Hz, no loop, the samples after it.
      std::vector<uint8> permutation(size_t(options.length > 0 ? options.length : 0), uint8(0x80 + index));
      // The header counts the samples behind it: 64 - 22 = 42 for the default length.
      const uint32 samples = uint32(options.length - HEADER_BYTES);
      const uint32 rate = uint32(22050) << 16;
      // A length too short for a header leaves just filler bytes. Writing the fields regardless
      // would run past the end of the vector.
      if (options.length >= HEADER_BYTES) {
        // Both fields are stored high byte first, the sample count at 4 and the rate at 8. The two
        // loop points at 12 and 16 are zero, which means no loop.
        for (int b = 0; b < 4; ++b) {
          permutation[size_t(4 + b)] = uint8(samples >> (24 - 8 * b));
          permutation[size_t(8 + b)] = uint8(rate >> (24 - 8 * b));
          permutation[size_t(12 + b)] = permutation[size_t(16 + b)] = 0;
        }
        permutation[20] = 0;
      }
      group_bytes.insert(group_bytes.end(), permutation.begin(), permutation.end());
    }
    // Once a file is in use a new definition must be written and read again. That stops whatever
    // plays, so a test defines its sounds before it plays them.
    if (installed)
      install();
  }

  // Both the camera's place and its polygon matter: distance comes from the first, and whether a
  // wall lies between from the second. The facing turns the pan.
  static void listen_at(world_coord3d point, int16 polygon, angle facing)
  {
    players[0].camera_location = point;
    players[0].camera_polygon_index = polygon;
    players[0].facing = facing;
  }

  // Plays the sound from the source and checks what the mixer was given.
  static void expect_heard(int16 sound_index, const world_location3d& source, int16 left, int16 right)
  {
    // A channel is required even where the expected volume is 0: a sound too far away to be heard
    // still starts.
    play_sound(sound_index, &source, NONE, FIXED_ONE);
    const mixer_channel* m = mixer_playing(sound_index);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(left, m->left_volume);
    EXPECT_EQ(right, m->right_volume);
    // Unloading after the check lets the same sound be played again at once, without the limit on
    // quick restarts.
    stop_all_sounds_and_unload();
  }

  // The mixer channel that plays the sound, or null.
  static const mixer_channel* mixer_playing(int16 sound_index)
  {
    // The mixer knows no sound numbers. A channel belongs to a sound if its data pointer lies
    // inside the bytes loaded for it, so a sound that is not loaded is on no channel. The index
    // must be valid.
    const sound_definition* d = get_sound_definition(sound_index);
    // Eight normal channels are followed by four ambient ones.
    for (int16 i = 0; i < 12; ++i) {
      const mixer_channel* m = &mixer_channels[i];
      if (m->active && d->ptr && m->data >= d->ptr && m->data < d->ptr + d->size)
        return m;
    }
    return nullptr;
  }
  // Turns the channel's address into its number, or gives -1 if the sound is not playing.
  static int channel_of(int16 sound_index)
  {
    const mixer_channel* m = mixer_playing(sound_index);
    return m ? int(m - &mixer_channels[0]) : -1;
  }

  // The test's sounds with offsets relative to group_bytes. They are the source from which install
  // fills the live table.
  std::vector<sound_definition> definitions;
  std::vector<uint8> group_bytes;
  ScratchFolder sounds_folder;
  // Tells define whether the sounds file must be written again.
  bool installed = false;
  sound_preferences_data preferences;
  world_map_builder builder;
};

// ---- Volume and pan ----

TEST_F(SoundManager, StereoPanGoesBetweenFourDirectionsLinearly)
{
  // A full turn is 512 steps. Between two of the four fixed directions both sides move in a
  // straight line: angle 64 lies halfway from 192, 192 to 384, 64 and gives 288, 128. At 511 one
  // step is left to go, hence 191 and 193.
  struct pan_case {
    angle a;
    int16 volume, left, right;
  };
  // q = v/4, h = 1.5v, m = 0.75v at 0, 128, 256, 384.
  const pan_case cases[] = {
      {0, 256, 192, 192},   {128, 256, 384, 64},  {256, 256, 256, 256}, {384, 256, 64, 384},
      {64, 256, 288, 128},  {192, 256, 320, 160}, {320, 256, 160, 320}, {448, 256, 128, 288},
      {511, 256, 191, 193}, {128, 100, 150, 25},  {256, 0, 0, 0},
  };
  for (const pan_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "a " << c.a << " volume " << c.volume);
    sound_variables v{c.volume, 0, 0, 1};
    angle_and_volume_to_stereo(c.a, c.volume, v);
    EXPECT_EQ(c.left, v.left_volume);
    EXPECT_EQ(c.right, v.right_volume);
  }
  // Without the stereo flag the same call gives both sides the plain volume, even at an angle that
  // pans hard.
  start(_dynamic_tracking_flag);
  sound_variables mono{200, 0, 0, 1};
  angle_and_volume_to_stereo(128, 200, mono);
  EXPECT_EQ(200, mono.left_volume) << "mono output is not panned";
  EXPECT_EQ(200, mono.right_volume);
}

TEST_F(SoundManager, VolumeFollowsTheBehavioursCurveOverDistance)
{
  // Behaviour 0 falls from the listener to silence at 5120. Behaviour 1 is full up to 1024 and
  // silent at 10240, so 5632, halfway between, gives 128. Behaviour 2 is full up to 2048 and sinks
  // to 32 at 15360, then stays there: halfway, at 8704, it gives 144.
  struct distance_case {
    int16 behavior;
    world_distance distance;
    int16 volume;
  };
  const distance_case cases[] = {
      {0, 0, 256},    {0, 2560, 128},   {0, 5120, 0},     {0, 6000, 0},     {1, 0, 256},
      {1, 1024, 256}, {1, 5632, 128},   {1, 10240, 0},    {1, 12000, 0},    {2, 2048, 256},
      {2, 8704, 144}, {2, 15360, 32},   {2, 20000, 32},
  };
  for (const distance_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "behaviour " << c.behavior << " at " << c.distance);
    definition_options o;
    o.behavior = c.behavior;
    define(7, o);
    // Straight above the listener: no pan.
    expect_heard(7, {point3d(512, 512, world_distance(500 + c.distance)), 0}, c.volume, c.volume);
  }
}

TEST_F(SoundManager, PanFollowsTheDirectionFromTheListenersFacing)
{
  // The angle used is the direction from the source to the listener less the listener's facing.
  // Here that direction is 256, so facing 128 gives angle 128 and the pair 384, 64, and facing 256
  // gives angle 0 and 192, 192.
  struct direction_case {
    angle facing;
    int16 left, right;
  };
  // The source lies 1024 along +x: full volume for a normal sound.
  const direction_case cases[] = {
      {0, 256, 256}, {128, 384, 64}, {256, 192, 192}, {384, 64, 384}, {64, 320, 160}, {448, 160, 320},
  };
  const world_location3d source = {point3d(1536, 512, 500), 1};
  for (const direction_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "facing " << c.facing);
    listen_at(point3d(512, 512, 500), 0, c.facing);
    expect_heard(8, source, c.left, c.right);
  }
}

TEST_F(SoundManager, WallsAndLiquidsChooseTheCurveAsTheDefinitionAllows)
{
  // With no obstruction a normal sound 2048 away has 256 * (10240 - 2048) / 9216 = 227. The same
  // distance behind the wall gives 91.
  struct obstruction_case {
    const char* name;
    world_coord3d listener, source;
    int16 source_polygon;
    bool liquid;
    uint16 flags;
    int16 volume;
  };
  // The two flags work apart from each other: the one against obstruction lifts the effect of the
  // wall but not that of a liquid, and the media flag restores full volume in the liquid cases.
  const obstruction_case cases[] = {
      {"open, 2048 away", point3d(512, 512, 500), point3d(512, 512, 2548), 0, false, 0, 227},
      {"behind the wall", point3d(512, 512, 500), point3d(2560, 512, 500), 2, false, 0, 91},
      {"behind the wall, never obstructed", point3d(512, 512, 500), point3d(2560, 512, 500), 2, false,
       _sound_cannot_be_obstructed, 227},
      {"a liquid surface between", point3d(512, 512, 500), point3d(512, 512, 100), 0, true, 0, 120},
      {"a liquid surface between, not muffled", point3d(512, 512, 500), point3d(512, 512, 100), 0, true,
       _sound_cannot_be_media_obstructed, 256},
      {"a liquid surface between, never obstructed", point3d(512, 512, 500), point3d(512, 512, 100), 0, true,
       _sound_cannot_be_obstructed, 120},
      {"both under one liquid", point3d(512, 512, 300), point3d(512, 512, 100), 0, true, 0, 128},
      {"both under one liquid, not muffled", point3d(512, 512, 300), point3d(512, 512, 100), 0, true,
       _sound_cannot_be_media_obstructed, 256},
  };
  for (const obstruction_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Liquid from the case before is removed and the rooms are freed of it, so that a dry case is
    // dry whatever the order.
    medias.assign_zeroed(2);
    for (int16 p = 0; p < 3; ++p)
      polygon_data_at(p)->media_index = NONE;
    if (c.liquid) {
      // The surface lies at height 400 in room 0. A listener at 500 is above it and one at 300
      // below, while the source at 100 is below in both.
      ASSERT_NE(NONE, add_still_liquid(400, {0}));
    }
    listen_at(c.listener, 0, 0);
    definition_options o;
    o.flags = c.flags;
    define(9, o);
    expect_heard(9, {c.source, c.source_polygon}, c.volume, c.volume);
  }
}

TEST_F(SoundManager, WithoutAGameInProgressASoundWithASourceIsCentredAtFullVolume)
{
  // The source lies behind the wall and far off, yet both sides are at 256: with a menu showing
  // there is no listener to measure from.
  set_pending_game_state(_display_main_menu);
  expect_heard(10, {point3d(2560, 512, 500), 2}, 256, 256);
}

TEST_F(SoundManager, ADirectionalSoundIsPannedByItsDirectionAndPlaysAtItsVolume)
{
  // A direction of NONE means no pan, so both sides get the volume that was passed.
  play_directional_sound(11, NONE, 100, FIXED_ONE);
  const mixer_channel* m = mixer_playing(11);
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(100, m->left_volume);
  EXPECT_EQ(100, m->right_volume);
  stop_all_sounds_and_unload();
  listen_at(point3d(512, 512, 500), 0, 100);
  // 228 less the facing of 100 is 128, where the left side has one and a half times the volume and
  // the right a quarter: 150 and 25.
  play_directional_sound(11, 228, 100, FIXED_ONE);
  m = mixer_playing(11);
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(150, m->left_volume) << "128 from the listener's facing";
  EXPECT_EQ(25, m->right_volume);
}

// What the mixer makes of a sound played from the source: the summed
// magnitudes of the left and right samples of one callback buffer.
std::pair<int64, int64> mixed_energy(int16 sound_index, const world_location3d& source)
{
  // Needs a device opened as 16-bit stereo, because the buffer is laid out and summed as pairs of
  // 16-bit samples.
  play_sound(sound_index, &source, NONE, FIXED_ONE);
  std::vector<int16> out(size_t(2 * MIXER_BUFFER_FRAMES));
  // The callback takes its length in bytes, not in samples. Calling it directly stands in for the
  // audio device asking for a buffer.
  mixer_callback(nullptr, reinterpret_cast<uint8*>(out.data()), int(out.size() * sizeof(int16)));
  stop_all_sounds_and_unload();
  int64 left = 0, right = 0;
  for (size_t i = 0; i < out.size(); i += 2) {
    // The sample is widened to int before the sign changes, so -32768 does not overflow.
    left += out[i] < 0 ? -out[i] : out[i];
    right += out[i + 1] < 0 ? -out[i + 1] : out[i + 1];
  }
  return {left, right};
}

TEST_F(SoundManager, TheMixerHearsDirectionAndWallsInItsOutput)
{
  start(STEREO_AND_TRACKING | _16bit_sound_flag);
  definition_options o;
  // At one sample per output frame, twice the buffer's frames keep the sound from ending inside
  // the buffer, which would lower the sums.
  o.length = HEADER_BYTES + 2 * MIXER_BUFFER_FRAMES;
  define(30, o);
  const world_location3d ahead = {point3d(1536, 512, 500), 1};
  const std::pair<int64, int64> straight = mixed_energy(30, ahead);
  // Each sample is (0x80 + 30 - 128) × 256 at full volume and master 256.
  EXPECT_EQ(int64(30 * 256) * MIXER_BUFFER_FRAMES, straight.first);
  EXPECT_EQ(straight.first, straight.second);

  listen_at(point3d(512, 512, 500), 0, 128);
  const std::pair<int64, int64> turned = mixed_energy(30, ahead);
  // The volumes are 384 and 64, a ratio of 6, so a factor of 4 leaves room for rounding.
  EXPECT_GT(turned.first, 4 * turned.second) << "louder on the left";

  listen_at(point3d(512, 512, 500), 0, 0);
  const std::pair<int64, int64> open = mixed_energy(30, {point3d(512, 512, 2548), 0});
  const std::pair<int64, int64> walled = mixed_energy(30, {point3d(2560, 512, 500), 2});
  // The volumes behind this are 227 in the open and 91 behind the wall, about 2.5 to 1.
  EXPECT_GT(open.first, 2 * walled.first) << "quieter behind the wall at the same distance";
  EXPECT_GT(walled.first, 0);
}

// ---- Channels ----

TEST_F(SoundManager, ANewSoundTakesTheChannelTheRulesChooseWhenAllAreBusy)
{
  struct busy {
    int16 behavior, volume;
  };
  // A case gives the eight sounds already playing, the new request and the channel it should take.
  struct channel_case {
    const char* name;
    std::vector<busy> playing; // channels 0..7; a volume of 0 leaves it stopped
    int16 behavior, volume;
    int expected; // -1: no channel
  };
  const std::vector<busy> eight_normal(8, busy{1, 256});
  // The quietest of these is the 100 on channel 2, which a louder sound of the same behaviour
  // replaces.
  std::vector<busy> varied = {{1, 200}, {1, 150}, {1, 100}, {1, 250}, {1, 220}, {1, 180}, {1, 120}, {1, 240}};
  std::vector<busy> one_stopped = eight_normal;
  one_stopped[5].volume = 0;
  std::vector<busy> quiet_first = eight_normal;
  quiet_first[0].behavior = 0;
  // A sound of equal behaviour is turned away when what plays is louder by more than 42: 256 is
  // above 200 + 42 = 242. A lower behaviour finds no channel among higher ones, however loud it
  // is.
  const channel_case cases[] = {
      {"all loud, a quiet sound", std::vector<busy>(8, busy{2, 256}), 0, 256, -1},
      {"all louder by more than 42", std::vector<busy>(8, busy{1, 256}), 1, 200, -1},
      {"equal ones: the first", eight_normal, 1, 256, 0},
      {"the quietest of equal behaviour", varied, 1, 256, 2},
      {"a stopped channel wins", one_stopped, 1, 256, 5},
      {"a lower behaviour of the same volume", quiet_first, 2, 256, 1},
      {"a higher behaviour replaces any", std::vector<busy>(8, busy{0, 256}), 1, 10, 0},
  };
  for (const channel_case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int16 i = 0; i < 8; ++i) {
      definition_options o;
      o.behavior = c.playing[size_t(i)].behavior;
      define(int16(20 + i), o);
    }
    definition_options o;
    o.behavior = c.behavior;
    define(40, o);
    // Defining reads the sounds file again, which stops every sound: all
    // are defined before any plays.
    for (int16 i = 0; i < 8; ++i) {
      // The sounds are started in order on free channels, so sound 20 + i lands on channel i. The
      // assertion checks this before the rules are tried.
      play_directional_sound(int16(20 + i), NONE, c.playing[size_t(i)].volume, FIXED_ONE);
      ASSERT_EQ(i, channel_of(int16(20 + i)));
    }
    // A start at volume 0 still takes a channel, so the channel meant to be stopped has to be
    // switched off by hand.
    for (int16 i = 0; i < 8; ++i)
      if (c.playing[size_t(i)].volume == 0)
        mixer_channels[i].active = false;

    play_directional_sound(40, NONE, c.volume, FIXED_ONE);
    EXPECT_EQ(c.expected, channel_of(40));
    for (int16 i = 0; i < 8; ++i) {
      // A new sound may displace one other at most. The rest must still hold their own data on
      // their own channels.
      if (i != c.expected && c.playing[size_t(i)].volume != 0) {
        EXPECT_EQ(i, channel_of(int16(20 + i))) << "channel " << i << " plays on";
      }
    }
    stop_all_sounds_and_unload();
  }
}

TEST_F(SoundManager, TheSameSoundRestartsOnlyAsItsFlagsAndItsAgeAllow)
{
  FakeMachineClock clock(5000);
  // This local name hides the fixture's flag of the same name inside the test. The define calls
  // below still use the member.
  ScopedMachineClock installed(clock);
  struct restart_case {
    const char* name;
    uint16 flags;
    uint32 later_ms;
    bool restarted; // the second play cut the first
    bool overlapped; // it took a second channel
  };
  // The limit is exclusive: 83 ms after the first start the second request is dropped, and at 84
  // ms it starts the sound over.
  const restart_case cases[] = {
      {"within 83 ms", 0, 83, false, false},
      {"after 83 ms", 0, 84, true, false},
      {"never restarted", _sound_cannot_be_restarted, 1000, false, false},
      {"may overlap", _sound_does_not_self_abort, 10, false, true},
  };
  for (const restart_case& c : cases) {
    SCOPED_TRACE(c.name);
    definition_options o;
    o.flags = c.flags;
    define(12, o);
    play_sound(12, nullptr, NONE, FIXED_ONE);
    ASSERT_EQ(0, channel_of(12));
    // A start writes the real sample count, 42, into this field. If the 7 is still there
    // afterwards, the first play was not cut off.
    mixer_channels[0].length = 7; // the mixer's mark on the first start
    clock.advance(c.later_ms);
    play_sound(12, nullptr, NONE, FIXED_ONE);
    EXPECT_EQ(c.restarted, mixer_channels[0].length != 7);
    EXPECT_EQ(c.overlapped, mixer_channels[1].active);
    stop_all_sounds_and_unload();
  }
}

TEST_F(SoundManager, AChanceOfHalfPlaysAboutHalfTheRequests)
{
  definition_options o;
  // Half of 65536, so a request is played or dropped with even odds.
  o.chance = 32768;
  define(13, o);
  int played = 0;
  for (int i = 0; i < 1000; ++i) {
    play_sound(13, nullptr, NONE, FIXED_ONE);
    played += channel_of(13) >= 0 ? 1 : 0;
    // Stopping the sound clears the channel, so a request dropped by chance is not counted because
    // the play before it is still running.
    stop_sounds(NONE, 13);
  }
  // For 1000 even draws the spread is about 16, so limits 100 away from the expected 500 are not
  // reached by ordinary luck.
  EXPECT_GT(played, 400);
  EXPECT_LT(played, 600);
}

TEST_F(SoundManager, WithMoreSoundsEveryPermutationPlaysBeforeAnyRepeats)
{
  start(STEREO_AND_TRACKING | _more_sounds_flag);
  definition_options o;
  o.permutations = 3;
  // The sound is played again at once without time passing, which the limit on quick restarts
  // would otherwise refuse.
  o.flags = _sound_does_not_self_abort;
  define(14, o);
  for (int round = 0; round < 3; ++round) {
    std::vector<bool> seen(3, false);
    for (int i = 0; i < 3; ++i) {
      play_sound(14, nullptr, NONE, FIXED_ONE);
      const mixer_channel* m = &mixer_channels[0];
      const sound_definition* d = get_sound_definition(14);
      ASSERT_TRUE(m->active);
      // The mixer's data starts behind the permutation's header. Taking off those 22 bytes leaves
      // a multiple of 64, and dividing by 64 gives the permutation: offset 128 is the third.
      const int32 offset = int32(m->data - d->ptr) - HEADER_BYTES;
      ASSERT_EQ(0, offset % GROUP_BYTES);
      seen[size_t(offset / GROUP_BYTES)] = true;
      EXPECT_EQ(GROUP_BYTES - HEADER_BYTES, m->length) << "the permutation's own samples";
      stop_sounds(NONE, 14);
    }
    EXPECT_EQ(std::vector<bool>(3, true), seen) << "round " << round;
  }
  // Starting again installs the same definitions, so sound 14 still has three permutations. Now
  // one is loaded and played, and the size is 64 instead of 192.
  start(STEREO_AND_TRACKING);
  play_sound(14, nullptr, NONE, FIXED_ONE);
  EXPECT_EQ(get_sound_definition(14)->ptr + HEADER_BYTES, mixer_channels[0].data)
      << "without more sounds: the first";
  EXPECT_EQ(GROUP_BYTES, get_sound_definition(14)->size) << "and only the first is loaded";
}

TEST_F(SoundManager, ASoundOnAnObjectFollowsItUntilDetached)
{
  objects.assign_zeroed(40);
  object_data& object = objects[33];
  // The manager looks the object up when it follows a sound, so the slot must be in use for its
  // location to count.
  MARK_SLOT_AS_USED(&object);
  object.location = point3d(512, 512, 500 + 1024);
  object.polygon = 0;
  {
    // The location is only lent for the call, as the world lends it.
    const world_location3d lent = {object.location, object.polygon};
    play_sound(15, &lent, 33, FIXED_ONE);
  }
  const mixer_channel* m = mixer_playing(15);
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(256, m->left_volume);
  // The sound began at 1024, where it is at full volume. At 5632 it is halfway down the curve,
  // which gives 128.
  object.location.z = 500 + 5632;
  update_tracked_sounds();
  EXPECT_EQ(128, m->left_volume) << "followed";
  detach_sounds_from_object(33);
  // At this distance a sound still following the object would fall to 0, so the 128 that stays
  // shows that the tie is cut.
  object.location.z = 500 + 10240;
  update_tracked_sounds();
  EXPECT_EQ(128, m->left_volume) << "played on from where it last was";
  // Stopping by identifier finds nothing, because detaching also took the object's number off the
  // sound.
  stop_sounds(33, NONE);
  EXPECT_TRUE(m->active) << "no longer the object's";

  // An object that is gone leaves its sound where it was.
  stop_all_sounds_and_unload();
  object.location.z = 500 + 1024;
  sound_at_object(33, 15);
  // The slot is freed while the sound plays. The move that follows must be ignored, since the
  // location may by then belong to another object.
  MARK_SLOT_AS_FREE(&object);
  object.location.z = 500 + 5632;
  update_tracked_sounds();
  EXPECT_EQ(256, mixer_playing(15)->left_volume);

  // A sound at a place (no identifier) stays where it began.
  world_location3d place = {point3d(512, 512, 500 + 1024), 0};
  play_sound(16, &place, NONE, FIXED_ONE);
  // The caller's record changes after the call. The sound must keep the place it had on starting.
  place.point.z = 500 + 5632;
  update_tracked_sounds();
  EXPECT_EQ(256, mixer_playing(16)->left_volume);

  // Without dynamic tracking nothing follows.
  start(_stereo_flag);
  MARK_SLOT_AS_USED(&object);
  object.location.z = 500 + 1024;
  sound_at_object(33, 15);
  object.location.z = 500 + 5632;
  update_tracked_sounds();
  EXPECT_EQ(256, mixer_playing(15)->left_volume);
  // TearDown does not release the objects, so the test that made them does.
  objects.release();
}

TEST_F(SoundManager, StopsMatchByIdentifierAndBySound)
{
  // An identifier or sound of NONE matches anything, and a sound stops when both match. Object 2
  // with sound 17 therefore stops just the third, and NONE for both stops the lot.
  struct stop_case {
    int16 identifier, sound_index;
    std::vector<int> left_playing; // of the four below
  };
  // Sounds 17 and 18 on objects 1 and 2.
  const stop_case cases[] = {
      {1, NONE, {2, 3}}, {NONE, 18, {0, 2}}, {2, 17, {0, 1, 3}}, {NONE, NONE, {}}, {5, NONE, {0, 1, 2, 3}},
  };
  for (const stop_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "identifier " << c.identifier << " sound " << c.sound_index);
    world_location3d places[4] = {{point3d(600, 512, 500), 0}, {point3d(601, 512, 500), 0},
                                  {point3d(602, 512, 500), 0}, {point3d(603, 512, 500), 0}};
    const int16 sounds[4] = {17, 18, 17, 18};
    const int16 objects[4] = {1, 1, 2, 2};
    // The sounds are defined in a loop of their own, since a definition made later would stop
    // those already playing. Two of each play at once, which needs the flag against self abort.
    for (int i = 0; i < 4; ++i) {
      definition_options o;
      o.flags = _sound_does_not_self_abort;
      define(sounds[i], o);
    }
    for (int i = 0; i < 4; ++i)
      play_sound(sounds[i], &places[i], objects[i], FIXED_ONE);
    stop_sounds(c.identifier, c.sound_index);
    std::vector<int> playing;
    for (int16 i = 0; i < 4; ++i)
      if (mixer_channels[i].active)
        playing.push_back(i);
    EXPECT_EQ(c.left_playing, playing);
    stop_all_sounds_and_unload();
  }
}

// ---- Loading ----

TEST_F(SoundManager, TheBudgetReleasesTheLeastRecentlyPlayedAndStopsWhatPlaysIt)
{
  FakeMachineClock clock(1000);
  ScopedMachineClock installed(clock);
  // Stereo and tracking alone: 307200 bytes, twice for the capabilities.
  const int32 big = 300000;
  definition_options o;
  o.length = big;
  o.flags = _sound_does_not_self_abort;
  for (int16 i = 50; i < 53; ++i)
    define(i, o);
  play_sound(50, nullptr, NONE, FIXED_ONE);
  // The clock moves between the two plays, so that sound 50 is plainly the older one.
  clock.advance(10);
  play_sound(51, nullptr, NONE, FIXED_ONE);
  clock.advance(10);
  ASSERT_TRUE(mixer_channels[0].active);
  // The queued header points into the group about to be released. If it were not cleared, the
  // mixer would go on to freed memory.
  mixer_channels[0].next_header = get_sound_definition(50)->ptr; // as if one were queued
  load_sound(52);
  EXPECT_EQ(nullptr, get_sound_definition(50)->ptr) << "played longest ago";
  EXPECT_NE(nullptr, get_sound_definition(51)->ptr);
  EXPECT_NE(nullptr, get_sound_definition(52)->ptr);
  EXPECT_FALSE(mixer_channels[0].active) << "its channel stopped before the data went";
  EXPECT_EQ(nullptr, mixer_channels[0].next_header);
  EXPECT_TRUE(mixer_channels[1].active);

  stop_all_sounds_and_unload();
  for (int16 i = 0; i < SOUND_COUNT; ++i)
    EXPECT_EQ(nullptr, get_sound_definition(i)->ptr);
  EXPECT_FALSE(mixer_channels[1].active);
}

TEST_F(SoundManager, BadGroupsAndPermutationsPlayNothingWithAWarning)
{
  LogCapture log;
  struct bad_case {
    const char* name;
    int32 group_offset, length;
    int16 permutations;
    int32 permutation_offset;
    bool loads;
    const char* warning;
  };
  const bad_case cases[] = {
      {"a group beyond the file", 1 << 30, GROUP_BYTES, 1, 0, false, "read_sound_from_file(#60) got error #-1"},
      {"a negative length", 0, -5, 1, 0, false, "read_sound_from_file(#60) got error #-1"},
      {"a group beyond the budget", 0, 1 << 30, 1, 0, false, "read_sound_from_file(#60) got error #-1"},
      {"no permutations", 0, GROUP_BYTES, 0, 0, true, nullptr},
      {"too many permutations", 0, GROUP_BYTES, 6, 0, true, nullptr},
      {"a header beyond the group", 0, GROUP_BYTES, 1, GROUP_BYTES, true, nullptr},
      {"a header before the group", 0, GROUP_BYTES, 1, -4, true, nullptr},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.name);
    define(60, definition_options());
    sound_definition& d = *get_sound_definition(60);
    // The live entry is changed after the file was installed, so the checks made on opening cannot
    // refuse it first and the ones made on loading and playing are reached.
    d.group_offset = c.group_offset;
    d.single_length = d.total_length = c.length;
    d.permutations = c.permutations;
    d.sound_offsets[0] = c.permutation_offset;
    play_sound(60, nullptr, NONE, FIXED_ONE);
    EXPECT_FALSE(mixer_channels[0].active);
    // In the first three cases the group itself cannot be read. In the others the bytes are
    // loaded, and it is the permutation count or offset that keeps the sound from starting.
    EXPECT_EQ(c.loads, d.ptr != nullptr);
    if (c.warning) {
      EXPECT_NE(std::string::npos, log.body().find(c.warning)) << log.body();
    }
    stop_all_sounds_and_unload();
  }
  play_sound(SOUND_COUNT, nullptr, NONE, FIXED_ONE);
  play_sound(-2, nullptr, NONE, FIXED_ONE);
  // The behaviour is out of range but the sound data is sound, so it still plays, on the first
  // free channel.
  get_sound_definition(61)->behavior_index = 99;
  play_sound(61, nullptr, NONE, FIXED_ONE);
  EXPECT_EQ(0, channel_of(61)) << "a behaviour beyond the table is the loudest";
}

// A group whose sample header no mixer can play is not kept: the sound
// stays silent, and the player is told once that the sounds file is damaged.
TEST_F(SoundManager, AnUnplayableSampleHeaderSilencesItsSoundAndNamesTheFile)
{
  define(60, definition_options());
  const size_t header = size_t(definitions[60].group_offset);
  // Byte 20 of a sample header is its encoding. The change is made in the fixture's bytes, so it
  // takes effect with the install that follows.
  group_bytes[header + 20] = 0x42; // no such encoding
  install();
  testing::internal::CaptureStderr();
  play_sound(60, nullptr, NONE, FIXED_ONE);
  play_sound(60, nullptr, NONE, FIXED_ONE);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(mixer_channels[0].active);
  EXPECT_EQ(nullptr, get_sound_definition(60)->ptr);
  // The definition is emptied at the first attempt, so the second play does not read the file
  // again and prints nothing.
  EXPECT_EQ(NONE, get_sound_definition(60)->sound_code) << "not read again";
  const std::string named =
      "The sounds file \"" + sounds_folder.file("Sounds") + "\" is damaged; some sounds will not play.\n";
  EXPECT_NE(std::string::npos, said.find(named)) << said;
  EXPECT_EQ(said.find(named), said.rfind(named)) << "once: " << said;
  // Two lines are expected in all, one naming the file and one from the mixer. Taking off the
  // first leaves 1.
  EXPECT_EQ(1u, std::count(said.begin(), said.end(), '\n') - 1) << "the mixer's word on the header, once: " << said;
}

TEST_F(SoundManager, AnAmbientSoundIsNotLoadedWithAmbientSoundsOff)
{
  definition_options o;
  o.flags = _sound_is_ambient;
  define(62, o);
  // The request is dropped because the ambient flag is not among those the fixture starts with.
  // The new start adds it, and the same call then plays.
  play_sound(62, nullptr, NONE, FIXED_ONE);
  EXPECT_EQ(-1, channel_of(62));
  start(STEREO_AND_TRACKING | _ambient_sound_flag);
  play_sound(62, nullptr, NONE, FIXED_ONE);
  EXPECT_EQ(0, channel_of(62));
}

// ---- Ambient sounds ----

TEST_F(SoundManager, AnAmbientImageLoopsOnAnAmbientChannelWithACopyQueued)
{
  start(STEREO_AND_TRACKING | _ambient_sound_flag);
  ambient_sound_images.assign_zeroed(1);
  dynamic_world->ambient_sound_image_count = 1;
  ambient_sound_images[0] = {0, 0, 200}; // type 0: sound 90
  // The image is heard because the listener's camera is in room 0.
  polygon_data_at(0)->ambient_sound_image_index = 0;

  update_ambient_sounds();
  mixer_channel* m = &mixer_channels[8];
  ASSERT_TRUE(m->active) << "the first ambient channel, after the eight normal ones";
  const sound_definition* d = get_sound_definition(90);
  EXPECT_EQ(d->ptr + HEADER_BYTES, m->data);
  // The next copy is queued while the first still plays, so the loop goes on without a gap.
  EXPECT_EQ(d->ptr, m->next_header) << "a second copy queued";
  EXPECT_EQ(200, m->left_volume);
  EXPECT_EQ(200, m->right_volume);

  // These two lines do the mixer's part by hand: it has taken the queued copy and counted one
  // buffer as ended. The update must answer by queuing another.
  m->next_header = nullptr; // the mixer chained it and counted one ended
  ++*m->ended_buffer_count;
  update_ambient_sounds();
  EXPECT_EQ(d->ptr, m->next_header) << "each copy that ends is replaced";

  ambient_sound_images[0].volume = 100;
  // A new volume is set on the running channel at the next update, without starting the sound
  // over.
  update_ambient_sounds();
  EXPECT_EQ(100, m->left_volume);

  stop_sounds(17, NONE);
  EXPECT_TRUE(m->active) << "stopping by identifier leaves the ambient channels";
  polygon_data_at(0)->ambient_sound_image_index = NONE;
  // The channel is given back at the first update in which the image is no longer found.
  update_ambient_sounds();
  EXPECT_FALSE(m->active) << "a source no longer heard is freed";
}

TEST_F(SoundManager, AtMostFourAmbientSoundsPlayAndOneSoundsSourcesAddUpWithACap)
{
  start(STEREO_AND_TRACKING | _ambient_sound_flag);
  // Six sources in room 0 of types 1..6 (sounds 91..96), quieter and
  // quieter; then two more of type 1.
  const int16 volumes[] = {250, 240, 230, 220, 60, 50};
  for (int i = 0; i < 6; ++i) {
    map_object source = map_object();
    source.type = _saved_sound_source;
    source.index = int16(1 + i);
    // For a sound source the facing field holds its volume. The source is put at the listener's
    // own place, so distance takes nothing away.
    source.facing = volumes[i];
    source.polygon_index = 0;
    source.location = point3d(512, 512, 500);
    map_objects.push_back(source);
  }
  // The polygon keeps the position in map_indexes where its list of sources starts. The list runs
  // on until NONE, which is why one is appended after the six.
  polygon_data_at(0)->sound_source_indexes = int16(map_indexes.size());
  for (int16 i = 0; i < 6; ++i)
    map_indexes.push_back(i);
  map_indexes.push_back(NONE);
  dynamic_world->map_index_count = int16(map_indexes.size());
  dynamic_world->map_object_count = int16(map_objects.size());

  update_ambient_sounds();
  // Four ambient channels are there for six sounds, so the two quietest, 60 and 50, are left out.
  std::vector<int16> heard;
  for (int16 i = 8; i < 12; ++i) {
    const mixer_channel* m = &mixer_channels[i];
    if (m->active)
      heard.push_back(m->left_volume);
  }
  EXPECT_EQ((std::vector<int16>{250, 240, 230, 220}), heard);

  // The same sound from the first three sources: summed, capped at 384.
  for (map_object& o : map_objects)
    o.index = 1;
  // The three volumes add up to 200 + 150 + 100 = 450, which is cut to 384.
  map_objects[0].facing = 200;
  map_objects[1].facing = 150;
  map_objects[2].facing = 100;
  const size_t first = size_t(polygon_data_at(0)->sound_source_indexes);
  // Writing NONE over the fourth index ends the list after three sources.
  map_indexes[first + 3] = NONE;
  update_ambient_sounds();
  EXPECT_EQ(384, mixer_channels[8].left_volume) << "on the channel it had";
  for (int16 i = 9; i < 12; ++i)
    EXPECT_FALSE(mixer_channels[i].active);
  // A later one alone louder than the cap keeps its own volume.
  map_objects[0].facing = 300;
  // The sum is again over the cap, but this source alone has 400. The cap limits what adding gives
  // and does not make a single loud source quieter.
  map_objects[1].facing = 400;
  map_indexes[first + 2] = NONE;
  update_ambient_sounds();
  EXPECT_EQ(400, mixer_channels[8].left_volume);
}

// ---- Device and volume ----

TEST_F(SoundManager, VolumeZeroClosesTheDeviceAndKeepsItClosed)
{
  sound_preferences_data silent = preferences;
  silent.volume = 0;
  set_sound_manager_parameters(&silent);
  play_sound(19, nullptr, NONE, FIXED_ONE);
  EXPECT_EQ(-1, channel_of(19));
  sound_preferences_data again = silent;
  // Raising the volume does not open the device again by itself, so the second play finds no
  // channel either.
  again.volume = 5;
  set_sound_manager_parameters(&again);
  play_sound(19, nullptr, NONE, FIXED_ONE);
  EXPECT_EQ(-1, channel_of(19)) << "a closed device stays closed";
}

// The listener hears each request with its arguments as it is made, with
// sound on or off; the recorder behind it keeps them in order.
TEST_F(SoundManager, TheListenerHearsEveryRequestOnOrOff)
{
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    if (!on)
      stop_sound_manager();
    // The records are cleared after the manager has been stopped, so that whatever stopping may
    // send is not counted among the six.
    clear_sound_manager_requests();
    const world_location3d place = {point3d(600, 512, 500), 0};
    play_sound(17, &place, 3, FIXED_ONE / 2);
    play_directional_sound(18, 64, 200, FIXED_ONE);
    stop_sounds(3, 17);
    detach_sounds_from_object(3);
    load_sound(19);
    stop_all_sounds_and_unload();
    const std::vector<sound_manager_request>& heard = sound_manager_requests();
    // One record is expected for each call, in the order of the calls, and the count is the same
    // when the manager is off.
    ASSERT_EQ(6u, heard.size());
    EXPECT_EQ(sound_manager_request::played, heard[0].kind);
    EXPECT_EQ(17, heard[0].sound_index);
    EXPECT_TRUE(heard[0].has_source);
    EXPECT_EQ(600, heard[0].source.point.x);
    EXPECT_EQ(3, heard[0].identifier);
    EXPECT_EQ(FIXED_ONE / 2, heard[0].pitch);
    EXPECT_EQ(sound_manager_request::directional, heard[1].kind);
    EXPECT_EQ(18, heard[1].sound_index);
    EXPECT_EQ(64, heard[1].direction);
    EXPECT_EQ(200, heard[1].volume);
    EXPECT_EQ(sound_manager_request::stopped, heard[2].kind);
    EXPECT_EQ(3, heard[2].identifier);
    EXPECT_EQ(17, heard[2].sound_index);
    EXPECT_EQ(sound_manager_request::detached, heard[3].kind);
    EXPECT_EQ(3, heard[3].identifier);
    EXPECT_EQ(sound_manager_request::loaded, heard[4].kind);
    EXPECT_EQ(19, heard[4].sound_index);
    EXPECT_EQ(sound_manager_request::all_stopped_and_unloaded, heard[5].kind);
  }
  // A listener of its own takes the requests from the one it replaces,
  // which it gets back.
  static int played = 0;
  played = 0;
  // The callbacks this listener does not want are null, and the stop request below shows that a
  // null one is passed over.
  const sound_request_listener counting = {
      [](int16, const world_location3d*, int16, _fixed) { ++played; }, nullptr, nullptr, nullptr, nullptr, nullptr};
  clear_sound_manager_requests();
  const sound_request_listener* kept = set_sound_request_listener(&counting);
  play_sound(17, nullptr, NONE, FIXED_ONE);
  stop_sounds(NONE, NONE);
  // Setting a listener returns the one in place before, so a caller can put it back and check that
  // nobody else changed it.
  EXPECT_EQ(&counting, set_sound_request_listener(kept));
  EXPECT_EQ(1, played);
  EXPECT_TRUE(sound_manager_requests().empty());
}

TEST_F(SoundManager, ParametersAreClampedInTheCallersRecord)
{
  sound_preferences_data wild = preferences;
  wild.channel_count = 20;
  wild.volume = -3;
  wild.pitch = 0;
  wild.flags = 0xFFFF;
  // The limits are written back into the record that was passed: 20 channels become 8, a volume of
  // -3 becomes 0, a pitch of 0 becomes 1, and the flags keep just the bits in 0x13B.
  set_sound_manager_parameters(&wild);
  EXPECT_EQ(8, wild.channel_count);
  EXPECT_EQ(0, wild.volume);
  EXPECT_EQ(1, wild.pitch);
  EXPECT_EQ(0x13B, wild.flags);
}

TEST_F(SoundManager, TheDeviceOpensInTheFormatThePreferencesGive)
{
  struct format_case {
    uint16 flags;
    _fixed pitch;
    int32 frequency;
    bool sixteen_bit, stereo;
  };
  // The frequency is 22050 times the whole part of the pitch. Two and a little gives 44100, and a
  // half, whose whole part is 0, is raised to 1 and gives 22050.
  const format_case cases[] = {
      {_stereo_flag, FIXED_ONE, 22050, false, true},
      {_16bit_sound_flag, 2 * FIXED_ONE + 5, 44100, true, false},
      {_stereo_flag | _16bit_sound_flag, FIXED_ONE / 2, 22050, true, true}, // never a rate of 0
  };
  for (const format_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " pitch " << c.pitch);
    default_sound_parameters(&preferences);
    preferences.flags = c.flags;
    preferences.pitch = c.pitch;
    start_sound_manager(preferences);
    ASSERT_TRUE(sound_device_is_open());
    EXPECT_EQ(c.frequency, mixer_output.frequency);
    EXPECT_EQ(c.sixteen_bit, mixer_output.sixteen_bit);
    EXPECT_EQ(c.stereo, mixer_output.stereo);
    EXPECT_EQ(128, mixer_master_volume.load()) << "64 for each step of the volume";
  }
}

TEST_F(SoundManager, WithTheNoSoundOptionSoundStaysOffForTheRun)
{
  // The option has to be set before the start, which then leaves the manager uninitialised.
  option_nosound = true;
  start(STEREO_AND_TRACKING);
  EXPECT_FALSE(sound_device_is_open());
  play_sound(21, nullptr, NONE, FIXED_ONE);
  EXPECT_EQ(-1, channel_of(21));
  option_nosound = false;
  // Clearing the option later changes nothing: switching sound on does not initialise the manager,
  // so no device opens.
  set_sound_active(true);
  EXPECT_FALSE(sound_device_is_open()) << "not initialized any more";
}

TEST_F(SoundManager, MasterVolumeStepsAndTheTestSoundPlaysABoundedTime)
{
  FakeMachineClock clock(1000);
  ScopedMachineClock installed(clock);
  EXPECT_EQ(256, mixer_master_volume.load());
  // Each step adds 64 to the master volume, so going from 4 to 5 takes it from 256 to 320. The
  // sound passed along is played so that the change can be heard.
  EXPECT_TRUE(raise_master_volume(&preferences, 22));
  EXPECT_EQ(5, preferences.volume);
  EXPECT_EQ(320, mixer_master_volume.load());
  EXPECT_EQ(0, channel_of(22)) << "the sound is heard";
  preferences.volume = 8;
  // 8 is the highest step and 0 the lowest. At either end the call reports false, which tells the
  // caller that nothing changed.
  EXPECT_FALSE(raise_master_volume(&preferences, 22));
  preferences.volume = 1;
  EXPECT_TRUE(lower_master_volume(&preferences, 22));
  EXPECT_EQ(0, preferences.volume);
  EXPECT_FALSE(lower_master_volume(&preferences, 22));
  set_sound_manager_volume(4);
  EXPECT_EQ(256, mixer_master_volume.load());

  // Nothing here ends the sound, as with a looping one: the wait ends.
  stop_all_sounds_and_unload();
  // No mixer callback runs here, so the sound cannot end by itself. The wait has to stop on its
  // own after delays of 5000 ms in all.
  play_sound_at_volume(12, 23);
  const std::vector<uint32> delays = clock.delays();
  ASSERT_FALSE(delays.empty());
  uint32 waited = 0;
  for (uint32 d : delays)
    waited += d;
  EXPECT_EQ(5000u, waited);
  EXPECT_FALSE(sound_is_playing(23)) << "a sound that outlasts the wait is stopped";
  EXPECT_EQ(-1, channel_of(23));
  EXPECT_EQ(256, mixer_master_volume.load()) << "back to the preference";
  const size_t before = clock.delays().size();
  play_sound_at_volume(0, 23);
  // At volume 0 there is nothing to hear, so the call returns without waiting.
  EXPECT_EQ(before, clock.delays().size());
}

TEST_F(SoundManager, InterfaceAndPurposeSoundsAreTheConfiguredIndexes)
{
  EXPECT_EQ(143, interface_button_sound(0));
  EXPECT_EQ(5, interface_button_sound(1));
  EXPECT_EQ(11, interface_button_sound(2));
  // Three buttons are configured, 0 to 2, and a number beyond them gives NONE instead of reading
  // past the table.
  EXPECT_EQ(NONE, interface_button_sound(3));
  const int16 expected[] = {141, 142, 143, 1, 2, 19, 20, 3, 198, 6, 7, 18, 198};
  const int16 actual[] = {terminal_logon_sound(), terminal_logoff_sound(), terminal_page_sound(),
                          teleport_in_sound(),    teleport_out_sound(),    got_powerup_sound(),
                          got_item_sound(),       crunched_sound(),        exploding_sound(),
                          breathing_sound(),      oxygen_warning_sound(),  adjust_volume_sound(),
                          ogl_reset_sound()};
  for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i)
    EXPECT_EQ(expected[i], actual[i]) << i;
  // The types 5 and -1 lie on either side of the table of five and give NONE.
  const int16 random_expected[] = {107, 175, 176, 29, 4, NONE, NONE};
  const int16 random_types[] = {0, 1, 2, 3, 4, 5, -1};
  for (size_t i = 0; i < 7; ++i)
    EXPECT_EQ(random_expected[i], random_sound_index(random_types[i]));
}

// ---- The sounds element ----

class SoundsElement : public testing::Test {
protected:
  // The parser's tables are global, so changes made by one test are put back here before the next.
  void TearDown() override { get_sounds_parser()->reset_descendant_values(); }
  bool parse(const std::string& body, const std::string& attributes = "")
  {
    // The root and its flag are static because the sounds parser is shared and should be attached
    // once, not again with each call.
    static XML_ElementParser root("solenari");
    static bool attached = false;
    if (!attached) {
      root.attach_child(get_sounds_parser());
      attached = true;
    }
    // Errors from the call before are dropped, so reported speaks of the latest parse alone.
    block.interpret_errors.clear();
    return parse_block(block, &root, "<solenari><sounds" + attributes + ">" + body + "</sounds></solenari>");
  }
  // Looks for the text anywhere in a message, so a test can name just the part that matters.
  bool reported(const std::string& text) const
  {
    for (const std::string& e : block.interpret_errors)
      if (e.find(text) != std::string::npos)
        return true;
    return false;
  }
  RecordingDataBlock block;
};

TEST_F(SoundsElement, AttributesSetTheSpecialSounds)
{
  parse("", " got_item=\"30\" button_failure=\"-1\" teleport_in=\"77\"");
  EXPECT_EQ(30, got_item_sound());
  EXPECT_EQ(NONE, interface_button_sound(1));
  EXPECT_EQ(77, teleport_in_sound());
  parse("", " volume=\"3\"");
  EXPECT_TRUE(reported("unrecognized tag"));
  // The attributes are set back by hand to 20, 5 and 1, the values
  // InterfaceAndPurposeSoundsAreTheConfiguredIndexes expects.
  parse("", " got_item=\"20\" button_failure=\"5\" teleport_in=\"1\"");
}

TEST_F(SoundsElement, AmbientAndRandomTablesChangeAndAResetPutsThemBack)
{
  parse("<ambient index=\"27\" sound=\"5\"/><random index=\"4\" sound=\"-1\"/>");
  EXPECT_EQ(5, ambient_sound_definitions[27]);
  EXPECT_EQ(NONE, random_sound_index(4));
  struct refused {
    const char* element;
    const char* error;
  };
  // Index 28 is one past the last ambient entry used above, and a sound of -2 is one below NONE,
  // the lowest value allowed. Both index and sound must be given.
  const refused cases[] = {
      {"<ambient index=\"28\" sound=\"5\"/>", "out of range"},
      {"<ambient index=\"3\"/>", "attributes missing"},
      {"<random sound=\"3\"/>", "attributes missing"},
      {"<random index=\"2\" sound=\"-2\"/>", "out of range"},
      {"<random index=\"2\" sound=\"1\" pitch=\"2\"/>", "unrecognized tag"},
  };
  for (const refused& c : cases) {
    SCOPED_TRACE(c.element);
    parse(c.element);
    EXPECT_TRUE(reported(c.error));
  }
  // The last two cases name index 2, one with a bad sound and one with an unknown attribute. The
  // value must still be 176, so nothing is stored until the whole element is accepted.
  EXPECT_EQ(176, random_sound_index(2)) << "a refused element changes nothing";
  get_sounds_parser()->reset_descendant_values();
  EXPECT_EQ(101, ambient_sound_definitions[27]);
  EXPECT_EQ(4, random_sound_index(4));
}

TEST_F(SoundsElement, SoundOptionsAreRecordedReplacedAndCleared)
{
  // Index and slot together identify an option. Without a slot the first and third elements share
  // one, so the third overwrites the first in its place, and the second stays apart in slot 2.
  parse("<sound index=\"3\" file=\"a.wav\"/><sound index=\"3\" slot=\"2\" file=\"b.wav\"/>"
        "<sound index=\"3\" file=\"c.wav\"/>");
  ASSERT_EQ(2u, custom_sound_options().size());
  EXPECT_EQ("c.wav", custom_sound_options()[0].file) << "same index and slot: replaced";
  EXPECT_EQ(2, custom_sound_options()[1].slot);
  parse("<sound slot=\"1\"/>");
  EXPECT_TRUE(reported("attributes missing"));
  parse("<sound index=\"1\" slot=\"5\"/>");
  EXPECT_TRUE(reported("out of range"));
  parse("<sound_clear/>");
  EXPECT_TRUE(custom_sound_options().empty());
  parse("<sound index=\"9\"/>");
  // A reset empties the recorded options just as the sound_clear element does.
  get_sounds_parser()->reset_descendant_values();
  EXPECT_TRUE(custom_sound_options().empty());
}

} // namespace
