// The weapons' tick, as transition tables: a trigger's states through
// raising, firing, recovering and reloading, with and without ammunition;
// the two-fisted choreography; switching, by hand and on pick-up, with
// automatic switching on and off; and the edge cases of firing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "input_task.h"
#include "effects.h"
#include "items.h"
#include "map_geometry.h"
#include "player_fixture.h"
#include "projectile_definitions.h"
#include "projectiles.h"
#include "standin_records.h"
#include "weapons.h"

namespace {

// A player made with the initial items (a magnum, fists, three magazines)
// and timings that make the tables short: the magnum fires for 3 ticks and
// recovers for 2, and readies in 10; its three reload phases are 5 each.
class WeaponWorld : public PlayerWorld {
protected:
  // The table is copied before its edits, so that TearDown can put the original back. The player
  // is added last, into a world whose timings are already short.
  void SetUp() override
  {
    PlayerWorld::SetUp();
    std::copy(std::begin(weapon_definition_table), std::end(weapon_definition_table), saved);
    // Both triggers of these three weapons get a five-tick cycle, 3 firing and 2 recovering. The
    // plasma pistol, the assault rifle and the ball keep the table's timings, so their tests allow
    // more ticks for a change of weapon or ask the definition for its ready_ticks.
    for (int16 w : {_weapon_magnum, _weapon_shotgun, _weapon_fist}) {
      for (trigger_definition& t : weapon_definition_table[w].weapons_by_trigger) {
        t.ticks_per_round = 3;
        t.recovery_ticks = 2;
      }
    }
    add_player();
  }
  // The definition table is global. Tests change burst counts, timings and even a weapon class in
  // it, and without this copy back those changes would reach the tests that run later.
  void TearDown() override
  {
    std::copy(std::begin(saved), std::end(saved), weapon_definition_table);
    PlayerWorld::TearDown();
  }

  // ticks ticks with the same flags for player 0.
  void run(uint32 flags, int ticks)
  {
    for (int i = 0; i < ticks; ++i)
      tick({flags});
  }

  static player_weapon_data* weapons() { return get_player_weapon_data(0); }
  // A reference into the live player data, so the tests write through it to set up a state as well
  // as read it.
  static trigger_data& trigger(int16 weapon, int16 which) { return weapons()->weapons[weapon].triggers[which]; }
  // Counts the projectiles recorded since the last clear_calls. A test that doesn't clear first
  // must compare with an earlier count.
  static size_t shots() { return made_projectiles().size(); }

  weapon_definition saved[NUMBER_OF_WEAPONS];
};

// One row of a table: the flags of some ticks, then what the weapons show.
struct step {
  const char* what;
  // Held down for the whole of the row's ticks, not just pressed on the first.
  uint32 flags;
  int ticks;
  // A change of weapon shows in desired first. current follows once the old weapon is down, and is
  // NONE until the first one comes up.
  int16 current, desired;
  int16 state0, state1;   // of the current weapon's triggers
  int16 rounds0, rounds1; // the same
  // Magnum magazines, whichever weapon is current.
  int16 magazines;
};

// Checks the state that the ticks run so far have left; it advances nothing itself. The row's name
// is put in the trace, so a failure tells which row of a table it belongs to.
void expect_step(const step& s)
{
  SCOPED_TRACE(s.what);
  const player_weapon_data* w = get_player_weapon_data(0);
  EXPECT_EQ(s.current, w->current_weapon);
  EXPECT_EQ(s.desired, w->desired_weapon);
  // NONE can't index the weapons. A row with no current weapon therefore has its states and rounds
  // unchecked, as in the "made" row below.
  if (w->current_weapon != NONE) {
    const weapon_data& weapon = w->weapons[w->current_weapon];
    EXPECT_EQ(s.state0, weapon.triggers[0].state);
    EXPECT_EQ(s.state1, weapon.triggers[1].state);
    EXPECT_EQ(s.rounds0, weapon.triggers[0].rounds_loaded);
    EXPECT_EQ(s.rounds1, weapon.triggers[1].rounds_loaded);
  }
  EXPECT_EQ(s.magazines, player_data_at(0)->items[_item_magnum_magazine]);
}

const int16 M = _weapon_magnum;
const int16 F = _weapon_fist;
const uint32 FIRE = _af_trigger;
const uint32 FIRE2 = _af_second_trigger;
const int16 idle = _weapon_idle, raising = _weapon_raising, lowering = _weapon_lowering,
            firing = _weapon_firing, recovering = _weapon_recovering, awaiting = _weapon_awaiting_reload,
            loading = _weapon_loading, finishing = _weapon_finishing_loading;

// ---- One gun ----

TEST_F(WeaponWorld, ATriggerFiresRecoversAndReloadsWhileThereIsAmmunitionThenGivesWay)
{
  // Before the first tick the magnum is wanted but not yet in hand.
  expect_step({"made", 0, 0, NONE, M, idle, idle, 8, 0, 3});
  // The rows are cumulative: each starts from the state the one before it left. A shot uses its
  // round on the first tick, turns to recovering on the third and is idle on the fifth, so 30 held
  // ticks make six shots and take 7 rounds to 1. After the eighth shot the same five ticks end in
  // awaiting instead of idle. The magazine is deducted together with the loading of the rounds, at
  // the end of the second reload phase, not when the reload starts.
  const step steps[] = {
      {"the magnum comes up", 0, 1, M, M, raising, idle, 8, 0, 3},
      {"and is ready", 0, 10, M, M, idle, idle, 8, 0, 3},
      {"a shot", FIRE, 1, M, M, firing, idle, 7, 0, 3},
      {"held: the shot runs its course", FIRE, 2, M, M, recovering, idle, 7, 0, 3},
      {"recovered", 0, 2, M, M, idle, idle, 7, 0, 3},
      // Six more shots of five ticks each, the last one's recovery short.
      {"six more", FIRE, 30, M, M, idle, idle, 1, 0, 3},
      {"the last round", FIRE, 1, M, M, firing, idle, 0, 0, 3},
      {"an empty gun reloads when it has recovered", 0, 4, M, M, awaiting, idle, 0, 0, 3},
      {"the magazine goes in", 0, 5, M, M, loading, idle, 0, 0, 3},
      {"and is loaded at the end of loading", 0, 5, M, M, finishing, idle, 8, 0, 2},
      {"ready again", 0, 5, M, M, idle, idle, 8, 0, 2},
  };
  for (const step& s : steps) {
    run(s.flags, s.ticks);
    expect_step(s);
  }
  EXPECT_EQ(8u, shots()) << "one projectile per round";
  // The reload in between doesn't reset this count.
  EXPECT_EQ(8, trigger(M, 0).shots_fired);

  // Without magazines the empty gun gives way to the next best weapon.
  player_data_at(0)->items[_item_magnum_magazine] = 0;
  // One round is put back so that a single shot empties the gun again, this time with nothing to
  // reload from.
  trigger(M, 0).rounds_loaded = 1;
  // The choice falls on the tick that would otherwise have started a reload. While the magnum goes
  // down, current is still M and desired is already F; ten ticks later current changes, and from
  // then on the states and rounds in the rows are those of the fists.
  const step dry[] = {
      {"the last round", FIRE, 1, M, M, firing, idle, 0, 0, 0},
      {"no magazine: the fists are wanted and the magnum goes down", 0, 4, M, F, lowering, idle, 0, 0, 0},
      {"the fists come up once it is down", 0, 10, F, F, raising, idle, 1, 1, 0},
      {"and are ready", 0, 10, F, F, idle, idle, 1, 1, 0},
  };
  for (const step& s : dry) {
    run(s.flags, s.ticks);
    expect_step(s);
  }
}

// The rounds are removed by hand while the gun is idle, so no recovery ends and starts a reload or
// a change of weapon. Pulling the trigger then has to deal with an empty gun directly.
TEST_F(WeaponWorld, AnEmptyGunWithoutMagazinesClicksAndLeavesItsTriggerIdle)
{
  // One tick starts the magnum rising and ten ready it. Many tests below open with the same 11
  // ticks.
  run(0, 11);
  trigger(M, 0).rounds_loaded = 0;
  player_data_at(0)->items[_item_magnum_magazine] = NONE;
  clear_calls();
  run(FIRE, 1);
  EXPECT_EQ(0u, shots());
  EXPECT_EQ(idle, trigger(M, 0).state);
  // Compares the whole list, so a second click or another sound in that tick would fail as well.
  EXPECT_EQ(std::vector<int16>{get_weapon_definition(M)->weapons_by_trigger[0].click_sound}, sounds());

  // A burst clicks once for each of its rounds.
  weapon_definition_table[M].weapons_by_trigger[0].burst_count = 3;
  clear_calls();
  // A tick with the trigger up separates the two pulls.
  run(0, 1);
  run(FIRE, 1);
  EXPECT_EQ(3u, sounds().size());
}

// A burst count of 0 still fires one round. Otherwise the shots are the smaller of burst and
// loaded: a burst of 3 with 2 loaded makes 2 projectiles and leaves 0.
TEST_F(WeaponWorld, ABurstFiresNoMoreRoundsThanAreLoaded)
{
  const struct {
    int16 burst;
    int16 loaded;
    size_t shots;
    int16 left;
  } cases[] = {
      {0, 8, 1, 7},
      {3, 8, 3, 5},
      {3, 3, 3, 0},
      {3, 2, 2, 0},
      {5, 1, 1, 0},
  };
  clear_calls();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "burst " << c.burst << " of " << c.loaded << " loaded");
    weapon_definition_table[M].weapons_by_trigger[0].burst_count = c.burst;
    // Raises the magnum in the first case; in the later ones it is already up and just idles.
    run(0, 11);
    ASSERT_EQ(idle, trigger(M, 0).state);
    trigger(M, 0).rounds_loaded = c.loaded;
    trigger(M, 0).shots_fired = 0;
    // The record is cleared once, before the loop, so each case measures its own shots as a
    // difference.
    const size_t before = shots();
    run(FIRE, 1);
    EXPECT_EQ(c.shots, shots() - before);
    // Counts rounds, not pulls of the trigger: one pull with a burst of 3 adds 3.
    EXPECT_EQ(int16(c.shots), trigger(M, 0).shots_fired);
    EXPECT_EQ(c.left, trigger(M, 0).rounds_loaded);
    // Emptying the gun changes nothing yet. The reload waits until the shot has recovered, and
    // takes 4 + 15 = 19 of the 30 ticks below. Three of the cases empty the gun, which the three
    // initial magazines just cover.
    EXPECT_EQ(firing, trigger(M, 0).state);
    // The trigger recovers before the next case; an emptied one reloads.
    run(0, 30);
  }
}

// The item count is set first and the weapons are told afterwards; the call itself adds nothing to
// the inventory. It starts the reload at once, before another tick has run.
TEST_F(WeaponWorld, PickingUpAMagazineReloadsTheEmptyGunInHand)
{
  run(0, 11);
  trigger(M, 0).rounds_loaded = 0;
  player_data_at(0)->items[_item_magnum_magazine] = 1;
  weapons_on_item_gained(0, _item_magnum_magazine);
  EXPECT_EQ(awaiting, trigger(M, 0).state);
  // Two phases of 5 ticks, awaiting and loading, are enough for the rounds to be in. The third
  // phase is still to come.
  run(0, 10);
  EXPECT_EQ(8, trigger(M, 0).rounds_loaded);
  EXPECT_EQ(0, player_data_at(0)->items[_item_magnum_magazine]);
}

// ---- Two guns ----

TEST_F(WeaponWorld, ASecondMagnumIsReadiedByItsOwnButtonAndTheTwoFireOutOfStep)
{
  run(0, 11);
  // Unlike the tests that write the count and then call weapons_on_item_gained, this goes through
  // the whole pick-up, which also loads the second trigger. The gun is held but not yet raised.
  EXPECT_TRUE(give_item_to_player(0, _item_magnum));
  EXPECT_EQ(8, trigger(M, 1).rounds_loaded) << "the second gun comes loaded";
  const int16 room = _weapon_twin_making_room;
  // With both buttons down the right gun fires on the first tick. The left one is held back on the
  // second, as 2 of 5 is less than half, and fires on the third. Each gun uses its own rounds,
  // hence 7 and 7 at the end.
  const step steps[] = {
      {"the second button asks for the second gun, and does not fire", FIRE2, 1, M, M, room, raising, 8, 8, 3},
      {"the first slides aside as the second comes up", 0, 10, M, M, idle, idle, 8, 8, 3},
      // Both buttons: the left gun waits until the right one is past half
      // its five-tick cycle.
      {"the right gun fires", FIRE | FIRE2, 1, M, M, firing, idle, 7, 8, 3},
      {"the left one waits", FIRE | FIRE2, 1, M, M, firing, idle, 7, 8, 3},
      {"then fires as the right one recovers", FIRE | FIRE2, 1, M, M, recovering, firing, 7, 7, 3},
  };
  for (const step& s : steps) {
    run(s.flags, s.ticks);
    expect_step(s);
  }
  EXPECT_EQ(_primary_weapon_is_valid | _secondary_weapon_is_valid | _weapon_primary_held,
            weapons()->weapons[M].flags);
  EXPECT_EQ(2u, shots());
}

TEST_F(WeaponWorld, APairReloadsOneGunAtATimeWhileTheOtherWaitsDown)
{
  give_item_to_player(0, _item_magnum);
  run(0, 11);
  // The pull that readies the second gun fires neither, so both are still full when the pair is
  // up.
  run(FIRE2, 1);
  run(0, 10);
  ASSERT_EQ(_primary_weapon_is_valid | _secondary_weapon_is_valid, weapons()->weapons[M].flags);
  trigger(M, 0).rounds_loaded = 1;
  const int16 waiting = _weapon_twin_waiting_to_reload, preparing = _weapon_twin_preparing_reload,
              twin_lowering = _weapon_twin_lowering, down = _weapon_twin_waiting_down;
  // The reload of one gun of a pair adds the other's way down and up: after the wait begins it
  // takes 1 + 10 + 5 + 5 + 5 + 10 = 36 ticks until both are idle. The left gun keeps its 8 rounds
  // throughout, and one magazine is used.
  const step steps[] = {
      {"the right gun's last round", FIRE, 1, M, M, firing, idle, 0, 8, 3},
      {"empty, it waits for the pair to reload", 0, 4, M, M, waiting, idle, 0, 8, 3},
      {"the left one goes down and the right gets ready", 0, 1, M, M, preparing, twin_lowering, 0, 8, 3},
      {"the left one is down", 0, 10, M, M, awaiting, down, 0, 8, 3},
      {"the right one loads", 0, 5, M, M, loading, down, 0, 8, 3},
      {"and is loaded", 0, 5, M, M, finishing, down, 8, 8, 2},
      {"ready again while the left one still waits", 0, 5, M, M, idle, raising, 8, 8, 2},
      {"the left one back up", 0, 10, M, M, idle, idle, 8, 8, 2},
  };
  for (const step& s : steps) {
    run(s.flags, s.ticks);
    expect_step(s);
  }
}

TEST_F(WeaponWorld, APairWithOneEmptyHandAndNoMagazinesFiresOnWithTheOtherCentred)
{
  give_item_to_player(0, _item_magnum);
  run(0, 11);
  run(FIRE2, 1);
  run(0, 10);
  // Taken away after the pair is up, so that running dry is the one thing the rows show.
  player_data_at(0)->items[_item_magnum_magazine] = 0;
  trigger(M, 0).rounds_loaded = 1;
  const int16 centering = _weapon_twin_centering;
  // The desired weapon stays M: the magnum still has rounds in the other hand, so there is no
  // change of weapon as there was with a single empty gun.
  const step steps[] = {
      {"the right gun's last round", FIRE, 1, M, M, firing, idle, 0, 8, 0},
      {"it goes down, the left one slides to the middle", 0, 4, M, M, lowering, centering, 0, 8, 0},
      {"one gun left", 0, 10, M, M, idle, idle, 0, 8, 0},
  };
  for (const step& s : steps) {
    run(s.flags, s.ticks);
    expect_step(s);
  }
  // The empty hand has lost its flag. The trigger left is still number 1; it doesn't move into the
  // place of number 0.
  EXPECT_EQ(_secondary_weapon_is_valid, weapons()->weapons[M].flags);
  // Either button fires the gun left.
  clear_calls();
  // The first button now reaches trigger 1, whose rounds go from 8 to 7.
  run(FIRE, 1);
  EXPECT_EQ(1u, shots());
  EXPECT_EQ(7, trigger(M, 1).rounds_loaded);
}

// Both guns are put straight into the end of their recovery, empty, because the case needs them to
// start reloading on the same tick.
TEST_F(WeaponWorld, TwoShotgunsReloadingOnTheirOwnFromTheLastMagazineLeaveTheSecondEmpty)
{
  const int16 S = _weapon_shotgun;
  player_data_at(0)->items[_item_shotgun] = 2;
  player_data_at(0)->items[_item_shotgun_magazine] = 1;
  player_weapon_data* w = weapons();
  // Setting current and desired alike skips the lowering and raising that a change of weapon would
  // take.
  w->current_weapon = w->desired_weapon = S;
  w->weapons[S].flags = _primary_weapon_is_valid | _secondary_weapon_is_valid;
  for (int16 t = 0; t < NUMBER_OF_TRIGGERS; ++t)
    trigger(S, t) = {_weapon_recovering, 1, 0, 0, 0, 100, 0, 0};
  // Both hands find the magazine when they start; only one gets it.
  run(0, 1);
  // Starting a reload reserves nothing: both triggers see the count of 1 and go on. It is looked
  // at again when the rounds go in, where trigger 0 takes the magazine and trigger 1 finds none.
  EXPECT_EQ(awaiting, trigger(S, 0).state);
  EXPECT_EQ(awaiting, trigger(S, 1).state);
  run(0, 15);
  EXPECT_EQ(10, trigger(S, 0).rounds_loaded);
  EXPECT_EQ(0, trigger(S, 1).rounds_loaded) << "no magazine was left for it";
  EXPECT_EQ(0, player_data_at(0)->items[_item_shotgun_magazine]);
  // The gun left empty still finishes its reload and doesn't hang in a loading state.
  EXPECT_EQ(idle, trigger(S, 1).state);
}

// ---- Switching ----

TEST_F(WeaponWorld, CyclingGoesByTheOrderAndSkipsWhatIsNotHeldOrEmpty)
{
  run(0, 11);
  // Written directly, without telling the weapons, so that the pick-up doesn't switch to the
  // shotgun before the cycling starts.
  player_data_at(0)->items[_item_shotgun] = 1;
  trigger(_weapon_shotgun, 0).rounds_loaded = 2;
  player_data_at(0)->items[_item_flamethrower] = 1; // held but empty, no canisters
  // Cycling counts from the desired weapon, not the current one. The five rows take one tick each
  // while the magnum needs ten to go down, so it is current throughout; yet the second step goes
  // on from the shotgun to the fists, passing the flamethrower. In the last row forward gives the
  // shotgun and back returns to the magnum.
  const struct {
    uint32 flags;
    int16 desired;
  } rows[] = {
      {_af_next_weapon, _weapon_shotgun},
      {_af_next_weapon, F},
      {_af_previous_weapon, _weapon_shotgun},
      {_af_previous_weapon, M},
      // Both in one tick: forward first, then back.
      {_af_next_weapon | _af_previous_weapon, M},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.flags);
    run(r.flags, 1);
    EXPECT_EQ(r.desired, weapons()->desired_weapon);
  }
  // Nothing cycles away from the ball.
  weapons()->desired_weapon = _weapon_ball;
  run(_af_next_weapon, 1);
  EXPECT_EQ(_weapon_ball, weapons()->desired_weapon);
}

TEST_F(WeaponWorld, ABetterWeaponPickedUpIsReadiedUnlessAutomaticSwitchingIsOff)
{
  const struct {
    const char* what;
    uint16 player_flags;
    uint32 held; // flags while it is picked up
    int16 item;
    int16 desired;
  } rows[] = {
      {"a later weapon", 0, 0, _item_shotgun, _weapon_shotgun},
      {"automatic switching off", _player_identifier_bit_15, 0, _item_shotgun, M},
      {"while firing", 0, FIRE, _item_shotgun, M},
      {"an earlier weapon while the gun has rounds", 0, 0, _item_knife, M},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // Rebuilds the world for each row, or the items and the desired weapon of one row would decide
    // the next. TearDown comes first, so that these calls pair up with the SetUp and TearDown that
    // the test framework makes around the test.
    TearDown();
    SetUp();
    run(0, 11);
    player_data_at(0)->flags |= r.player_flags;
    // With FIRE held, this tick leaves the magnum firing at the moment the item arrives.
    run(r.held, 1);
    int16& count = player_data_at(0)->items[r.item];
    // The count of an item not held may be NONE, so it is raised to 0 before one is added.
    count = int16(std::max<int16>(count, 0) + 1);
    weapons_on_item_gained(0, r.item);
    // The choice is made in the call itself, so no tick is needed before the check.
    EXPECT_EQ(r.desired, weapons()->desired_weapon);
  }
  // An earlier weapon is readied when the one in hand has nothing left.
  TearDown();
  SetUp();
  run(0, 11);
  // With no rounds and no magazines the magnum has nothing to offer, so the order no longer
  // protects it. The last row above, with the same knife and a loaded magnum, keeps M.
  trigger(M, 0).rounds_loaded = 0;
  player_data_at(0)->items[_item_magnum_magazine] = NONE;
  weapons()->weapons[M].triggers[0].state = _weapon_firing; // no reload started
  weapons_on_item_gained(0, _item_knife);
  EXPECT_EQ(F, weapons()->desired_weapon);
}

// ---- Firing's edge cases ----

TEST_F(WeaponWorld, UnderALiquidAWeaponThatCannotFireThereDoesNothing)
{
  run(0, 11);
  flood_room(0, 2000);
  clear_calls();
  run(FIRE, 1);
  EXPECT_EQ(0u, shots());
  const trigger_definition& magnum = get_weapon_definition(M)->weapons_by_trigger[0];
  // Other sounds may play in this tick, so the two that matter are counted rather than the list
  // being expected empty.
  const std::vector<int16> played = sounds();
  EXPECT_EQ(0, std::count(played.begin(), played.end(), magnum.click_sound)) << "not even a click";
  EXPECT_EQ(0, std::count(played.begin(), played.end(), magnum.firing_sound));
  EXPECT_EQ(8, trigger(M, 0).rounds_loaded);
  EXPECT_EQ(idle, trigger(M, 0).state);
  // Confirms the setup: the head really was below the surface, so the silence isn't due to some
  // other reason.
  EXPECT_NE(0, player_data_at(0)->variables.flags & _head_below_media);
}

TEST_F(WeaponWorld, AShotAlertsTheMonstersPushesTheShooterAndLightsTheWeapon)
{
  run(0, 11);
  // A dormant fighter in the next room, out of sight behind the shooter.
  object_location place = object_location();
  place.location = point3d(1536, 512, 0);
  place.polygon_index = 1;
  const int16 listener = create_monster(place, _monster_minor_fighter);
  ASSERT_NE(NONE, listener);
  // The fighter has to be dormant here, or finding it active later would prove nothing about the
  // shot.
  ASSERT_FALSE(MONSTER_IS_ACTIVE(get_monster_data(listener)));
  clear_calls();
  // A copy from before the shot, so that the difference afterwards is the recoil alone.
  const auto pushed_from = player_data_at(0)->variables.external_velocity;
  run(FIRE, 1);
  // The recoil pushes the shooter backwards, after its movement this tick.
  const angle backwards = angle(NORMALIZE_ANGLE(player_data_at(0)->facing + HALF_CIRCLE));
  // Kept in integer steps, with the shift and the later division by 16 in this order, since each
  // drops its remainder and the comparison below is exact.
  const int32 push = (cosine_table[0] * 10 * 64) >> 16;
  const auto pushed_to = player_data_at(0)->variables.external_velocity;
  EXPECT_EQ(int32(cosine_table[backwards]) * push / 16, pushed_to.x - pushed_from.x);
  EXPECT_EQ(int32(sine_table[backwards]) * push / 16, pushed_to.y - pushed_from.y);
  const std::vector<int16> made = made_projectiles();
  ASSERT_EQ(1u, made.size());
  const projectile_data* shot = get_projectile_data(made[0]);
  EXPECT_EQ(_projectile_pistol_bullet, shot->type);
  // Adding the half circle before normalising, and taking it off below, gives a signed difference
  // across the wrap. A shot at FULL_CIRCLE - 1 from a player facing 0 comes out as -1, not as
  // almost a full turn.
  const int32 aside = NORMALIZE_ANGLE(get_object_data(shot->object_index)->facing - player_data_at(0)->facing + HALF_CIRCLE);
  EXPECT_LE(std::abs(aside - HALF_CIRCLE), 1) << "within the trigger's spread";
  EXPECT_EQ(player_data_at(0)->monster_index, shot->owner_index);
  EXPECT_EQ(NONE, shot->target_index) << "no target unless shots are guided";
  EXPECT_EQ(FIXED_ONE, shot->damage_scale);
  EXPECT_EQ(3, player_data_at(0)->weapon_intensity_decay);
  // The shot woke the fighter, which now hunts the shooter.
  EXPECT_TRUE(MONSTER_IS_ACTIVE(get_monster_data(listener)));
  EXPECT_EQ(player_data_at(0)->monster_index, get_monster_data(listener)->target_index);
  // The light fades back over the decay ticks.
  run(0, 1);
  // The first tick after the shot still shows the full light, 49152 * 3 / 3 = 49152 above the
  // player's own luminosity.
  EXPECT_EQ(player_settings.PlayerSelfLuminosity + (49152 * 3) / 3, player_data_at(0)->weapon_intensity);
  run(0, 3);
  // Four ticks after the shot the count of 3 has stopped at 0.
  EXPECT_EQ(0, player_data_at(0)->weapon_intensity_decay);
}

TEST_F(WeaponWorld, AMuzzleBeyondTheWallFiresFromJustShortOfIt)
{
  run(0, 11);
  // Room 0's wall at y = 1024, 24 ahead of the body: the muzzle, 128 ahead,
  // would lie outside the map.
  move_body(0, point3d(512, 1000, 0));
  // Faces along y, towards the wall: an unchecked muzzle would be at 1000 + 128 = 1128.
  body_object(0)->facing = QUARTER_CIRCLE;
  // Follows the move and the turn, so that the player's physics starts from the new place and
  // facing.
  initialize_player_physics_variables(0);
  clear_calls();
  run(FIRE, 1);
  const std::vector<int16> made = made_projectiles();
  ASSERT_EQ(1u, made.size());
  // The projectile hasn't moved yet in the tick that makes it, so its object still stands at the
  // muzzle.
  const object_data* muzzle = get_object_data(get_projectile_data(made[0])->object_index);
  const world_point2d origin = {muzzle->location.x, muzzle->location.y};
  EXPECT_EQ(0, muzzle->polygon) << "in room 0";
  EXPECT_TRUE(point_in_polygon(0, origin)) << origin.x << ", " << origin.y;
  EXPECT_LT(origin.y, 1024);

  // In the open the muzzle is 128 ahead; one gun of a pair is not moved to
  // its side.
  move_body(0, point3d(512, 300, 0));
  body_object(0)->facing = 0;
  initialize_player_physics_variables(0);
  // More than the 4 ticks left of the first shot's cycle, so the trigger is idle again for the
  // second.
  run(0, 10);
  clear_calls();
  run(FIRE, 1);
  const std::vector<int16> open = made_projectiles();
  ASSERT_EQ(1u, open.size());
  const object_data* open_muzzle = get_object_data(get_projectile_data(open[0])->object_index);
  EXPECT_EQ(512 + 128, open_muzzle->location.x);
  EXPECT_EQ(300, open_muzzle->location.y);
  EXPECT_EQ(0, open_muzzle->polygon);
  // The muzzle sits the trigger's drop below the eye, well above the floor
  // the player stands on.
  const trigger_definition& magnum = weapon_definition_table[_weapon_magnum].weapons_by_trigger[0];
  EXPECT_EQ(player_data_at(0)->camera_location.z + magnum.dz, open_muzzle->location.z);
  EXPECT_GT(open_muzzle->location.z, 512);
  const angle heading = open_muzzle->facing;
  // The spread can carry the heading below 0, where it wraps to FULL_CIRCLE - 1.
  EXPECT_TRUE(heading <= 1 || heading >= FULL_CIRCLE - 1) << "along the facing, within the spread: " << heading;
}

TEST_F(WeaponWorld, AChargeLetGoEarlyIsAbandonedAndOnceChargedFires)
{
  player_data_at(0)->items[_item_plasma_pistol] = 1;
  weapons_on_item_gained(0, _item_plasma_pistol);
  ASSERT_TRUE(switch_to_weapon(0, _weapon_plasma_pistol));
  // Time for the magnum to go down and the pistol to come up; the asserts that follow check that
  // both are done.
  run(0, 40);
  ASSERT_EQ(_weapon_plasma_pistol, weapons()->current_weapon);
  trigger_data& second = trigger(_weapon_plasma_pistol, 1);
  ASSERT_EQ(idle, second.state);
  run(FIRE2, 1);
  EXPECT_EQ(_weapon_charging, second.state);
  clear_calls();
  // Letting go decides the outcome by the state at that moment: charging goes back to idle without
  // a shot, charged fires.
  run(0, 1);
  EXPECT_EQ(idle, second.state) << "abandoned";
  EXPECT_EQ(0u, shots());
  run(FIRE2, 16);
  EXPECT_EQ(_weapon_charged, second.state);
  clear_calls();
  run(0, 1);
  EXPECT_EQ(1u, shots());
  // The record was cleared just before the release, so entry 0 is the charged shot.
  EXPECT_EQ(_projectile_fusion_bolt_major, get_projectile_data(made_projectiles()[0])->type);
  EXPECT_EQ(16, second.rounds_loaded) << "a charged shot takes four rounds";
  // The cost of the second trigger's shot also shows on the first, so the two counts have to be
  // kept equal.
  EXPECT_EQ(16, trigger(_weapon_plasma_pistol, 0).rounds_loaded) << "the triggers share them";
}

TEST_F(WeaponWorld, AChargeHeldAMinuteOverloadsAndExplodesAtThePlayer)
{
  player_data_at(0)->items[_item_plasma_pistol] = 1;
  weapons_on_item_gained(0, _item_plasma_pistol);
  switch_to_weapon(0, _weapon_plasma_pistol);
  run(0, 40);
  ASSERT_EQ(_weapon_plasma_pistol, weapons()->current_weapon);
  run(FIRE2, 16);
  ASSERT_EQ(_weapon_charged, trigger(_weapon_plasma_pistol, 1).state);
  // The overload's blast shows in the effect its detonation leaves.
  const int16 blast = projectile_definitions[_projectile_overloaded_fusion_dispersal].detonation_effect;
  ASSERT_NE(NONE, blast);
  // Scans the effects afresh at each call. The slot check comes first, so that an unused slot
  // isn't counted by the type it holds.
  const auto blasts = [blast] {
    int count = 0;
    for (size_t i = 0; i < effects.size(); ++i)
      count += SLOT_IS_USED(&effects[i]) && effects[i].type == blast ? 1 : 0;
    return count;
  };
  clear_calls();
  // Stops one tick short, so that together with the single tick below it pins the overload to one
  // exact tick: the 1799th after the 16 that charged it.
  run(FIRE2, 1798);
  EXPECT_EQ(0, blasts());
  run(FIRE2, 1);
  EXPECT_EQ(1, blasts());
  EXPECT_EQ(idle, trigger(_weapon_plasma_pistol, 1).state);
}

TEST_F(WeaponWorld, AnAutomaticWeaponFiresEveryCycleAndPlaysItsReleaseAfterLongFire)
{
  player_data_at(0)->items[_item_assault_rifle] = 1;
  weapons_on_item_gained(0, _item_assault_rifle);
  ASSERT_TRUE(switch_to_weapon(0, _weapon_assault_rifle));
  // Two ticks a round give 20 / 2 = 10 shots, which leaves no room for a recovery between the
  // rounds of held fire.
  weapon_definition_table[_weapon_assault_rifle].weapons_by_trigger[0].ticks_per_round = 2;
  run(0, 40);
  ASSERT_EQ(_weapon_assault_rifle, weapons()->current_weapon);
  clear_calls();
  run(FIRE, 20);
  EXPECT_EQ(10u, shots()) << "one shot every two ticks";
  // The firing time is checked here because the release sound depends on long fire; the tick after
  // the trigger is let go sets it back to 0.
  EXPECT_GT(trigger(_weapon_assault_rifle, 0).ticks_firing, 15);
  clear_calls();
  run(0, 1);
  const int16 release = get_weapon_definition(_weapon_assault_rifle)->weapons_by_trigger[0].release_sound;
  std::vector<int16> played = sounds();
  EXPECT_EQ(1, std::count(played.begin(), played.end(), release));
  EXPECT_EQ(0, trigger(_weapon_assault_rifle, 0).ticks_firing);
  clear_calls();
  run(0, 1);
  played = sounds();
  EXPECT_EQ(0, std::count(played.begin(), played.end(), release)) << "once";
}

TEST_F(WeaponWorld, TheBallIsDroppedAtTheMuzzleWhenItsWeaponGoesDown)
{
  run(0, 11);
  player_data_at(0)->items[_item_violet_ball] = 1;
  // The weapons are told of the ball weapon's item type, not of the violet ball whose count was
  // raised. The colour is found from the inventory.
  weapons_on_item_gained(0, BALL_WEAPON_ITEM_TYPE);
  EXPECT_EQ(_weapon_ball, weapons()->desired_weapon) << "the ball weapon is readied at once";
  run(0, 30);
  ASSERT_EQ(_weapon_ball, weapons()->current_weapon);
  run(_af_next_weapon, 1);
  EXPECT_EQ(_weapon_ball, weapons()->desired_weapon) << "no cycling away from the ball";

  // A change of weapon (as the game rules make) lowers it and drops it.
  weapons()->desired_weapon = F;
  clear_calls();
  // One tick starts the lowering, and the ready_ticks that follow finish it. The drop and the
  // change to the fists come at the end.
  run(0, 1);
  EXPECT_EQ(lowering, trigger(_weapon_ball, 0).state);
  run(0, get_weapon_definition(_weapon_ball)->ready_ticks);
  const std::vector<int16> dropped = made_projectiles();
  ASSERT_EQ(1u, dropped.size());
  const projectile_data* ball = get_projectile_data(dropped[0]);
  EXPECT_EQ(_projectile_ball, ball->type);
  // The projectile carries the item type in its permutation, so the colour of the ball isn't lost
  // when it leaves the inventory.
  EXPECT_EQ(_item_violet_ball, ball->permutation);
  EXPECT_EQ(0, get_object_data(ball->object_index)->polygon) << "in room 0";
  EXPECT_EQ(NONE, player_data_at(0)->items[_item_violet_ball]);
  EXPECT_EQ(F, weapons()->current_weapon);
}

TEST_F(WeaponWorld, TakingTheBallAwayEmptiesItsWeaponAndReadiesAnother)
{
  run(0, 11);
  player_data_at(0)->items[_item_red_ball] = 1;
  weapons_on_item_gained(0, BALL_WEAPON_ITEM_TYPE);
  run(0, 30);
  ASSERT_EQ(_weapon_ball, weapons()->current_weapon);
  // Clears the record first, so that the notification and the projectiles checked below come from
  // the removal and what follows it.
  clear_calls();
  remove_carried_ball(0);
  EXPECT_EQ(NONE, player_data_at(0)->items[_item_red_ball]);
  EXPECT_EQ(0, trigger(_weapon_ball, 0).rounds_loaded);
  EXPECT_EQ(std::vector<int32>{_item_knife}, arguments(&world_services::inventory_item_changed, 1)) << "the weapons screen";
  // Chosen within the call, before a tick has run. The ball weapon stays current until it has been
  // lowered.
  EXPECT_EQ(M, weapons()->desired_weapon);
  run(0, 1);
  run(0, get_weapon_definition(_weapon_ball)->ready_ticks);
  // The weapon goes down with the same timing as in the test before, but the ball has already left
  // the inventory, so lowering it makes no projectile.
  EXPECT_TRUE(made_projectiles().empty()) << "nothing left to drop";
  EXPECT_EQ(M, weapons()->current_weapon);
}

TEST_F(WeaponWorld, AModelWithoutWeaponsLeavesTheWeaponsAlone)
{
  // A class of NONE in the table's first entry is what marks a model without weapons. It is set
  // before the reset, which would otherwise ready the magnum again.
  weapon_definition_table[0].weapon_class = NONE;
  reset_player_weapons(0);
  weapons_on_item_gained(0, _item_magnum);
  // Firing and cycling are both asked for, over more ticks than the magnum would need to come up
  // and shoot.
  run(FIRE | _af_next_weapon, 20);
  EXPECT_EQ(NONE, weapons()->current_weapon);
  EXPECT_EQ(NONE, weapons()->desired_weapon);
  EXPECT_EQ(0u, shots());
}

} // namespace
