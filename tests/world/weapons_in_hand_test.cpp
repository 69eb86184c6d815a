// The weapons in hand and their shell casings: rounds, ammunition shown and
// casings per shot for each weapon, the casings' flight, and the images the
// renderer is handed through raising, reloading and the pair's positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "input_task.h"
#include "items.h"
#include "player_fixture.h"
#include "projectiles.h"
#include "shapes.h"
#include "standin_records.h"
#include "weapons.h"

namespace {

// Drives the real firing, casing and view code against the shared weapon tables, so each test
// starts by putting a weapon up with ready(), which sets the player's state directly instead of
// playing the raise. Firing tests then tick or throw and count casings; drawing tests first
// register shapes with drawable() and collect the result with images(). The definition table is
// global and one test edits it, so SetUp copies it and TearDown puts it back.
class WeaponsInHand : public PlayerWorld {
protected:
  void SetUp() override
  {
    PlayerWorld::SetUp();
    std::copy(std::begin(weapon_definition_table), std::end(weapon_definition_table), saved);
    add_player();
    // Empties the casing slots, so that used_casings() starts from zero and the first casing
    // thrown can be looked for in slot 0.
    for (shell_casing_data& c : get_player_weapon_data(0)->shell_casings)
      c = shell_casing_data();
  }
  void TearDown() override
  {
    std::copy(std::begin(saved), std::end(saved), weapon_definition_table);
    PlayerWorld::TearDown();
  }

  // The weapon up and idle in the hands given, with its magazines loaded
  // and held.
  static void ready(int16 weapon, uint16 hands = _primary_weapon_is_valid)
  {
    player_weapon_data* w = get_player_weapon_data(0);
    w->current_weapon = w->desired_weapon = weapon;
    weapon_data& held = w->weapons[weapon];
    held.flags = hands;
    const weapon_definition* d = get_weapon_definition(weapon);
    // Carrying two of the item goes with both hands being valid; a gun in the left hand alone
    // still counts as one.
    player(0)->items[d->item_type] = (hands == (_primary_weapon_is_valid | _secondary_weapon_is_valid)) ? 2 : 1;
    for (int t = 0; t < NUMBER_OF_TRIGGERS; ++t) {
      held.triggers[t] = {_weapon_idle, 1000, d->weapons_by_trigger[t].rounds_per_magazine, 0, 0, 100, 0, 0};
      // Weapons without ammunition for a trigger have NONE here, which must not be used as an
      // index into the items.
      if (d->weapons_by_trigger[t].ammunition_type != NONE)
        player(0)->items[d->weapons_by_trigger[t].ammunition_type] = 5;
    }
  }
  static int used_casings()
  {
    int count = 0;
    for (const shell_casing_data& c : get_player_weapon_data(0)->shell_casings)
      count += (c.flags & _shell_casing_is_used) ? 1 : 0;
    return count;
  }
  // Packs a shape descriptor with the sequence in the low bits and the collection from bit 8 up:
  // collection 3, sequence 2 gives 0x0302.
  static uint16 shape_of(const weapon_definition& d, int16 sequence) { return uint16(sequence | (d.collection << 8)); }
  static shape_animation_data frames(int16 count)
  {
    shape_animation_data a = shape_animation_data();
    a.number_of_views = 1;
    a.frames_per_view = count;
    a.ticks_per_frame = 2;
    a.first_frame_sound = a.key_frame_sound = a.last_frame_sound = NONE;
    return a;
  }
  // Every sequence of the weapon drawable, and the player's body.
  void drawable(int16 weapon)
  {
    const weapon_definition& d = weapon_definition_table[weapon];
    // Shapes a weapon lacks are NONE, as the missile launcher's reloading shape is, and packing
    // NONE would give a meaningless descriptor.
    for (int16 sequence : {d.idle_shape, d.firing_shape, d.reloading_shape, d.charging_shape, d.charged_shape})
      if (sequence != NONE)
        install_shape_animation(shape_of(d, sequence), frames(3));
    shape_animation_data body = frames(1);
    // A value the weapon's own animations do not have, so a test can tell that the drawn weapon
    // took its transfer mode from the body.
    body.transfer_mode = 5;
    // The body and torso objects must already exist, so this can run only after add_player().
    install_shape_animation(body_object(0)->shape, body);
    install_shape_animation(torso(0)->shape, body);
  }
  // The images the renderer would draw now.
  static std::vector<weapon_view_data> images()
  {
    std::vector<weapon_view_data> drawn;
    weapon_view_data data = weapon_view_data();
    // The call advances count itself and returns false when nothing is left. The limit of ten
    // stops a call that never returns false from hanging the test. The same data is passed each
    // time, so a field the call leaves alone keeps its value from the image before.
    for (int16 count = 0; drawn.size() < 10 && weapon_in_hand_view_data(count, data);)
      drawn.push_back(data);
    return drawn;
  }

  weapon_definition saved[NUMBER_OF_WEAPONS];
};

// ---- Per shot ----

TEST_F(WeaponsInHand, EachWeaponUsesItsRoundsShowsThemAndThrowsItsCasingsPerShot)
{
  const struct {
    const char* name;
    int16 weapon;
    uint32 flags;
    // The index of the trigger whose magazine is read, which need not match the key pressed: the
    // missile launcher's row presses the second trigger and reads trigger 0.
    int16 trigger;
    int16 rounds_used; // from the trigger fired
    int16 casing;      // the type thrown, NONE for none
  } rows[] = {
      {"magnum", _weapon_magnum, _af_trigger, 0, 1, 1},
      {"shotgun: a burst of ten takes ten", _weapon_shotgun, _af_trigger, 0, 10, NONE},
      {"assault rifle", _weapon_assault_rifle, _af_trigger, 0, 1, 0},
      {"grenade", _weapon_assault_rifle, _af_second_trigger, 1, 1, NONE},
      {"submachine gun: two a shot", _weapon_smg, _af_trigger, 0, 2, 4},
      {"flamethrower", _weapon_flamethrower, _af_trigger, 0, 1, NONE},
      {"missile launcher", _weapon_missile_launcher, _af_second_trigger, 0, 1, NONE},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row gets a fresh world. The first TearDown here closes the SetUp the framework ran, and
    // the framework's final TearDown closes the last row's SetUp, so the pairs stay balanced.
    TearDown();
    SetUp();
    ready(r.weapon);
    const int16 before = get_trigger(0, r.weapon, r.trigger)->rounds_loaded;
    // Setting up may already have made calls, and the redraw count below must cover this one tick
    // only.
    clear_calls();
    tick({r.flags});
    const int16 after = get_trigger(0, r.weapon, r.trigger)->rounds_loaded;
    EXPECT_EQ(r.rounds_used, before - after);
    EXPECT_EQ(after, trigger_rounds_for_display(0, r.weapon, r.trigger)) << "the rounds shown";
    EXPECT_EQ(size_t(r.rounds_used), calls(&world_services::flag_ammo_redraw)) << "the ammunition display told each round";
    // A burst count of zero or less still fires one projectile. The number made is also limited by
    // the rounds loaded, so a burst of ten with six rounds would make six.
    const int burst = std::max<int16>(1, get_weapon_definition(r.weapon)->weapons_by_trigger[r.trigger].burst_count);
    EXPECT_EQ(size_t(std::min<int>(burst, before)), made_projectiles().size());
    EXPECT_EQ(r.casing == NONE ? 0 : 1, used_casings());
    if (r.casing != NONE) {
      EXPECT_EQ(r.casing, get_player_weapon_data(0)->shell_casings[0].type);
    }
  }
}

TEST_F(WeaponsInHand, APairsCasingsFlyFromTheHandThatFired)
{
  // A single gun throws type 1 from either hand, mirrored when it is the left. A pair has a type
  // of its own for each hand, 3 and 2, so neither is mirrored.
  const struct {
    uint16 hands;
    int16 trigger;
    int16 type;
    bool reversed;
  } rows[] = {
      {_primary_weapon_is_valid, 0, 1, false},
      {_secondary_weapon_is_valid, 1, 1, true},
      {_primary_weapon_is_valid | _secondary_weapon_is_valid, 0, 3, false},
      {_primary_weapon_is_valid | _secondary_weapon_is_valid, 1, 2, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.type);
    TearDown();
    SetUp();
    ready(_weapon_magnum, r.hands);
    throw_shell_casing(0, r.trigger);
    const shell_casing_data& c = get_player_weapon_data(0)->shell_casings[0];
    const shell_casing_definition& d = shell_casing_definitions[r.type];
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.reversed, (c.flags & _shell_casing_is_reversed) != 0);
    // Mirroring negates the sideways velocity only; the start is checked against the same x0 in
    // every row.
    EXPECT_EQ(r.reversed ? -d.vx0 : d.vx0, c.vx);
    EXPECT_EQ(d.vy0, c.vy);
    EXPECT_TRUE(c.frame >= 0 && c.frame < 8);
    // Spread from the start by up to half the first step.
    EXPECT_LE(std::abs(c.x - d.x0), std::abs(d.vx0) / 2);
    EXPECT_LE(std::abs(c.y - d.y0), std::abs(d.vy0) / 2);
  }
}

TEST_F(WeaponsInHand, FourCasingsFlyAtOnceAndEachLeavesAtTheViewsEdge)
{
  ready(_weapon_magnum);
  for (int i = 0; i < 5; ++i)
    throw_shell_casing(0, 0);
  EXPECT_EQ(4, used_casings()) << "a fifth is dropped";

  shell_casing_data& c = get_player_weapon_data(0)->shell_casings[0];
  const shell_casing_definition& d = shell_casing_definitions[1];
  // Fixed values replace the random spread, so the sums below are exact.
  c.x = 1000;
  c.y = 2000;
  c.vx = 300;
  c.vy = 400;
  move_shell_casings(0);
  // The position moves by the old velocity, and only then is the velocity changed: 1000 + 300 is
  // 1300, with no dvx in it yet.
  EXPECT_EQ(1300, c.x);
  EXPECT_EQ(2400, c.y);
  EXPECT_EQ(300 + d.dvx, c.vx);
  EXPECT_EQ(400 + d.dvy, c.vy);
  c.x = FIXED_ONE - 10;
  c.vx = 10;
  move_shell_casings(0);
  EXPECT_EQ(0, c.flags & _shell_casing_is_used) << "at 1.0 it has left";
  shell_casing_data& left = get_player_weapon_data(0)->shell_casings[1];
  left.x = 5;
  left.vx = -6;
  // 5 - 6 gives -1, just past the left edge. Slots 2 and 3 have now moved three times from their
  // own start and must still be in view for the count below.
  move_shell_casings(0);
  EXPECT_EQ(0, left.flags & _shell_casing_is_used) << "below 0 too";
  EXPECT_EQ(2, used_casings());
  // A reset leaves them flying.
  reset_player_weapons(0);
  EXPECT_EQ(2, used_casings());
}

// ---- The images in hand ----

TEST_F(WeaponsInHand, AWeaponWithoutAReloadingShapeDropsOutOfViewToReload)
{
  const int16 W = _weapon_missile_launcher;
  drawable(W);
  ready(W);
  const weapon_definition& d = weapon_definition_table[W];
  // The rows depend on this: the drop out of view stands in for a reloading animation.
  ASSERT_EQ(NONE, d.reloading_shape);
  throw_shell_casing(0, 0); // none for this weapon
  // Placed by hand in slot 2, with slots 0 and 1 empty, so the renderer has to pass over unused
  // slots to find it. Zero velocity keeps it at 100, 200.
  get_player_weapon_data(0)->shell_casings[2] = {0, 0, _shell_casing_is_used, 100, 200, 0, 0};
  const shell_casing_definition& casing = shell_casing_definitions[0];
  install_shape_animation(uint16(casing.shape | (casing.collection << 8)), frames(2));
  trigger_data& t = get_player_weapon_data(0)->weapons[W].triggers[0];
  // The distance from the idle height to 98304, where the weapon is fully lowered, so idle_height
  // + drop is 98304 and 98304 - drop is the idle height again.
  const _fixed drop = 98304 - d.idle_height;
  const struct {
    // The phase counts down to 0 within a state. Awaiting a reload and lowering therefore start at
    // the idle height and end fully dropped, while finishing a load and raising start dropped and
    // end at the idle height.
    int16 state, phase;
    size_t images; // weapon and casing
    _fixed vertical;
  } rows[] = {
      {_weapon_idle, 1000, 2, d.idle_height},
      {_weapon_awaiting_reload, d.await_reload_ticks, 2, d.idle_height},
      {_weapon_awaiting_reload, 0, 2, d.idle_height + drop},
      {_weapon_loading, 5, 0, 0}, // out of view, and the casings with it
      {_weapon_finishing_loading, d.finish_loading_ticks, 2, d.idle_height + drop},
      {_weapon_finishing_loading, 0, 2, d.idle_height},
      {_weapon_raising, d.ready_ticks, 2, d.idle_height + drop},
      {_weapon_lowering, d.ready_ticks, 2, 98304 - drop},
      {_weapon_lowering, 0, 2, 98304},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "state " << r.state << " phase " << r.phase);
    // State and phase are written directly and no tick is run, so each row looks at one exact
    // moment.
    t.state = r.state;
    t.phase = r.phase;
    t.sequence = 0;
    const std::vector<weapon_view_data> drawn = images();
    ASSERT_EQ(r.images, drawn.size());
    if (r.images == 0)
      continue;
    EXPECT_EQ(r.vertical, drawn[0].vertical_position);
    EXPECT_EQ(d.idle_width, drawn[0].horizontal_position);
    EXPECT_EQ(0, drawn[0].flip_horizontal);
    EXPECT_EQ(FIXED_ONE - 200, drawn[1].vertical_position) << "the casing, y upward";
    EXPECT_EQ(100, drawn[1].horizontal_position);
  }
}

TEST_F(WeaponsInHand, TwoGunsStandAnEighthEitherSideTheLeftMirroredAndSwayingTheOtherWay)
{
  const int16 W = _weapon_magnum;
  drawable(W);
  ready(W, _primary_weapon_is_valid | _secondary_weapon_is_valid);
  const weapon_definition& d = weapon_definition_table[W];
  // 8192 of a 65536 step. Divided by 128 it is entry 64 of the 512 in a full turn of the sine
  // table.
  player(0)->variables.step_phase = 64 * 128; // an eighth of the step
  player(0)->variables.step_amplitude = FIXED_ONE;
  player(0)->elevation = 0;
  const std::vector<weapon_view_data> drawn = images();
  ASSERT_EQ(2u, drawn.size());
  const int32 sway_v = (sine_table[64] * ((FIXED_ONE * d.vertical_amplitude) >> 16)) >> 10;
  // The left gun uses the cosine half a turn on, entry 320. At an eighth of a turn sine and cosine
  // are equal, so this is the right gun's sway with the sign reversed.
  const int32 sway_v_left = (cosine_table[64 + 256] * ((FIXED_ONE * d.vertical_amplitude) >> 16)) >> 10;
  EXPECT_EQ(d.idle_height + sway_v, drawn[0].vertical_position);
  // 8192 is an eighth of the view's width of 65536, so the two guns stand a quarter apart.
  EXPECT_EQ(d.idle_width + 8192, drawn[0].horizontal_position);
  EXPECT_EQ(0, drawn[0].flip_horizontal);
  EXPECT_EQ(d.idle_height + sway_v_left, drawn[1].vertical_position);
  EXPECT_EQ(d.idle_width - 8192, drawn[1].horizontal_position);
  EXPECT_EQ(1, drawn[1].flip_horizontal);
  EXPECT_EQ(5, drawn[0].transfer_mode) << "the body's";
  EXPECT_EQ(drawn[0].transfer_mode, drawn[1].transfer_mode) << "the second image carries the first's";
  EXPECT_EQ(d.collection, drawn[0].collection);
  EXPECT_EQ(d.idle_shape, drawn[0].shape);
}

TEST_F(WeaponsInHand, AFistSwingsOnlyWhenItsTwinsCycleCanBeShared)
{
  const int16 W = _weapon_fist;
  drawable(W);
  ready(W, _primary_weapon_is_valid | _secondary_weapon_is_valid);
  const weapon_definition& d = weapon_definition_table[W];
  // The left fist's swing is worked out from the right fist's trigger, so only this one is
  // changed; the left trigger stays idle as ready() left it.
  trigger_data& right = get_player_weapon_data(0)->weapons[W].triggers[0];
  const struct {
    // T is ticks_per_round plus recovery, and g is two thirds of it. Firing at phase 4 of 6 is 2
    // ticks in, so 2/6 of the way out: -2730 across. Recovering at phase 2 of 3 is 7 ticks in,
    // leaving 2 of the last 3: -5461. With T at 1 or less, g comes to 0 in whole numbers and
    // cannot be divided by.
    int16 ticks_per_round, recovery, state, phase;
    _fixed dx, dy; // of the left fist
  } rows[] = {
      // T = 9, g = 6: two ticks into the punch, a third of the way.
      {6, 3, _weapon_firing, 4, -8192 * 2 / 6, 4096 * 2 / 6},
      // Past two thirds: back again.
      {6, 3, _weapon_recovering, 2, -8192 * 2 / 3, 4096 * 2 / 3},
      // A cycle of one tick leaves nothing to share out: no swing, no halt.
      {1, 0, _weapon_firing, 1, 0, 0},
      {0, 0, _weapon_firing, 0, 0, 0},
      {-1, 0, _weapon_recovering, 0, 0, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.ticks_per_round << "/" << r.recovery);
    // Written to the global table, which TearDown restores; d refers to the same entry.
    weapon_definition_table[W].weapons_by_trigger[0].ticks_per_round = r.ticks_per_round;
    weapon_definition_table[W].weapons_by_trigger[0].recovery_ticks = r.recovery;
    right.state = r.state;
    right.phase = r.phase;
    right.sequence = 0;
    const std::vector<weapon_view_data> drawn = images();
    ASSERT_EQ(2u, drawn.size());
    // The left fist rests a quarter of the view to the left, and the swing is added to that.
    EXPECT_EQ(d.idle_width - 16384 + r.dx, drawn[1].horizontal_position);
    EXPECT_EQ(d.idle_height + r.dy, drawn[1].vertical_position);
  }
}

TEST_F(WeaponsInHand, NothingIsDrawnWithoutAWeaponUpOrABodyToView)
{
  drawable(_weapon_magnum);
  EXPECT_TRUE(images().empty()) << "no weapon up yet";
  ready(_weapon_magnum);
  EXPECT_EQ(1u, images().size());
  clear_shape_animations();
  drawable(_weapon_magnum);
  // Must follow drawable(), which installs a body of one frame. The weapon's shapes stay drawable,
  // so the empty body alone is what stops the image.
  install_shape_animation(body_object(0)->shape, frames(0));
  weapon_view_data data = weapon_view_data();
  int16 count = 0;
  EXPECT_FALSE(weapon_in_hand_view_data(count, data));
  EXPECT_EQ(0, count) << "not counted";
}

} // namespace
