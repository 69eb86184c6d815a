// The network game types' rules over the world's players, polygons and team
// statistics.
#include "network_games.h"

#include <cstdio>
#include <cstdlib>

#include "TextStrings.h"
#include "csalerts.h"
#include "game_wad.h"
#include "game_window.h"
#include "items.h"
#include "map.h"
#include "network.h"
#include "player.h"
#include "weapons.h"
#include "world.h"

namespace {

// String sets of the scores' texts and of the game types' names.
const int16 SCORE_STRINGS = 140;
const int16 GAME_TYPE_STRINGS = 142;
// Entries of string set 140. The first three are formats filled in by format_graph_score_text, the
// fourth is the prefix for team graphs, and the rest are the legends get_score_legend_text chooses
// from.
enum {
  _flags_score_text = 0,
  _time_score_text = 1,
  _points_score_text = 2,
  _team_text = 3,
  _time_with_ball_legend = 4,
  _flags_captured_legend = 5,
  _time_it_legend = 6,
  _goals_legend = 7,
  _king_of_the_hill_legend = 8,
  _defense_legend = 9
};
enum { _accepted_into_game_text = 0, _accepted_into_cooperative_game_text = 2 };

// Game options the rules read.
const int16 _game_has_kill_limit = 0x0200;
// This kill limit makes a hill a goal in Capture the Flag and Rugby, and
// lets a player's own ball score in Capture the Flag.
const int16 HILL_GOAL_KILL_LIMIT = 819;
// The ball every Kill the Man With the Ball and Rugby game plays with.
const int16 GAME_BALL_COLOR = 1;
// Ticks the game runs on once a player reached the kill limit.
const int32 KILL_LIMIT_GRACE_TICKS = 60;
const int32 TICKS_PER_MINUTE = 1800;
const int32 TICKS_PER_SECOND = 30;

// Where the world keeps the game type's own state: the target point (the
// hill's centre) and the target player (the ball carrier or "it").
const int GAME_RULE_TARGET_X = 0;
const int GAME_RULE_TARGET_Y = 1;
const int GAME_RULE_TARGET_PLAYER = 2;

// Each team's game score, and a second value kept beside it.
struct team_score {
  int32 score;
  int32 spare;
};
// Kept outside the world's state, beside the players' own scores in netgame_parameters.
// score_point raises both together, and prepare_net_game_level clears only this table.
team_score team_scores[NUMBER_OF_TEAM_COLORS];

[[noreturn]] void unknown_game_type(const char* format, long type)
{
  char text[64];
  snprintf(text, sizeof(text), format, type);
  vhalt(text);
}

// The running game's type; fatal outside 0 to 7.
int16 running_game_type(const char* unknown_format = "What is game type %ld?")
{
  // Callers use the result in switches and table lookups without a check of their own. The format
  // differs only in the text a bad type is reported with; it must take one long.
  const int16 type = dynamic_world->game_information.game_type;
  if (type < 0 || type >= NUMBER_OF_GAME_TYPES)
    unknown_game_type(unknown_format, type);
  return type;
}

int16 player_count() { return dynamic_world->player_count; }
player_data* player_at(int16 index) { return player_data_at(size_t(index)); }

// A team's slot of the team tables: a team outside 0 to 7 counts as the
// nearest one.
int16 team_slot(int16 team)
{
  // Keeps indexing inside the tables: -1 becomes slot 0 and 9 becomes slot 7.
  return team < 0 ? 0 : team >= NUMBER_OF_TEAM_COLORS ? int16(NUMBER_OF_TEAM_COLORS - 1) : team;
}

// The polygon a player stands in, or null when it stands in none.
const polygon_data* standing_polygon(const player_data* player)
{
  const int16 index = player->supporting_polygon_index;
  // The index is held against both the world's count and the real length of the polygon list, so a
  // disagreement between the two cannot lead to a read past the end.
  if (index < 0 || index >= dynamic_world->polygon_count || size_t(index) >= map_polygons.size())
    return nullptr;
  return &map_polygons[size_t(index)];
}

bool on_hill(const player_data* player)
{
  const polygon_data* polygon = standing_polygon(player);
  return polygon && polygon->type == _polygon_is_hill;
}

// The target player, or NONE; a value that names no player (a damaged saved
// game) counts as none.
int16 target_player()
{
  const int16 target = dynamic_world->game_rule_state[GAME_RULE_TARGET_PLAYER];
  return target >= 0 && target < player_count() ? target : int16(NONE);
}
void set_target_player(int16 index) { dynamic_world->game_rule_state[GAME_RULE_TARGET_PLAYER] = index; }

int32 game_score(const player_data* player) { return player->netgame_parameters[0]; }

// The player's game score and its team's, one more.
void score_point(int16 player_index)
{
  player_data* player = player_at(player_index);
  // Slot 0 holds whatever the game type counts: captures or goals in the ball-carrying types,
  // ticks in the timed ones. The timed types call this once per tick, so 30 points make a second.
  player->netgame_parameters[0] += 1;
  team_scores[team_slot(player->team)].score += 1;
}

// NONE when the player stands in no base, else the base's team.
int16 base_team(const player_data* player)
{
  const polygon_data* polygon = standing_polygon(player);
  // For a base polygon the permutation field holds the team that owns it, which is why it can be
  // compared with player->team.
  return polygon && polygon->type == _polygon_is_base ? polygon->permutation : int16(NONE);
}

// Reads the number in kill_limit whether or not the kill limit option is set, so 819 selects the
// variant by itself.
bool hill_is_goal() { return dynamic_world->game_information.kill_limit == HILL_GOAL_KILL_LIMIT; }

// A flag is captured in the player's own base (or on a hill, in the
// variant) with a ball of another team (or any ball, in the variant).
void score_capture_the_flag()
{
  for (int16 i = 0; i < player_count(); ++i) {
    const player_data* player = player_at(i);
    const int16 ball = carried_ball_color(i);
    if (ball == NONE)
      continue;
    // Team 2 carrying ball 5 scores in base 2. Carrying its own ball 2 there it does not, unless
    // the hill variant is on, and then either ball scores in the base or on a hill.
    const bool at_goal = base_team(player) == player->team || (hill_is_goal() && on_hill(player));
    if (at_goal && (ball != player->team || hill_is_goal())) {
      score_point(i);
      // Taking the ball away makes a capture count once; otherwise the player would score again on
      // every tick spent at the goal.
      remove_carried_ball(i);
    }
  }
}

// The first carrier of the ball scores in another team's base (or on a
// hill, in the variant) and gives it up in its own without a score.
void score_rugby()
{
  // Worked out afresh each tick, so the compass stops pointing at a player who has lost the ball.
  set_target_player(NONE);
  for (int16 i = 0; i < player_count(); ++i) {
    if (!player_has_ball(i, GAME_BALL_COLOR))
      continue;
    const player_data* player = player_at(i);
    set_target_player(i);
    // A dead carrier stays the target, so the compass still leads to the body, but it can neither
    // score nor give up the ball.
    if (PLAYER_IS_DEAD(player))
      continue;
    const int16 base = base_team(player);
    if ((base != NONE && base != player->team) || (hill_is_goal() && on_hill(player))) {
      score_point(i);
      remove_carried_ball(i);
      set_target_player(NONE);
      break;
    }
    if (base == player->team) {
      remove_carried_ball(i);
      set_target_player(NONE);
      break;
    }
  }
}

// Minutes and seconds of the magnitude of a tick count.
void minutes_and_seconds(int32 ticks, long& minutes, long& seconds)
{
  // Widened before the sign is changed, since the smallest int32 has no positive counterpart. For
  // -2730 ticks the result is 1 minute and 91 - 60 = 31 seconds.
  const int64 magnitude = ticks < 0 ? -int64(ticks) : int64(ticks);
  minutes = long(magnitude / TICKS_PER_MINUTE);
  seconds = long(magnitude / TICKS_PER_SECOND - int64(minutes) * 60);
}

// The entry's text, empty when the set or the entry is missing.
const char* game_string(int16 set, int16 index)
{
  const char* text = get_cstring_from_set(set, index);
  return text ? text : "";
}

// share of total in percent; 0 when the total is 0.
int32 percentage(int32 share, int32 total) { return total ? int32(int64(share) * 100 / total) : 0; }

} // namespace

bool game_type_uses_ball()
{
  switch (running_game_type()) {
    case _game_of_capture_the_flag:
    case _game_of_kill_man_with_ball:
    case _game_of_rugby:
      return true;
    default:
      return false;
  }
}

bool game_type_has_scores()
{
  const int16 type = running_game_type();
  return type != _game_of_every_man_for_himself && type != _game_of_cooperative_play;
}

bool player_has_ball(int16 player_index, int16 color)
{
  if (color < 0 || color >= NUMBER_OF_BALL_COLORS)
    return false;
  // The colour is an offset from the light blue ball's item number, so the ball items must stay
  // consecutive and in colour order.
  return player_at(player_index)->items[_item_light_blue_ball + color] > 0;
}

int32 player_ranking_value(int16 player_index, int16* kills, int16* deaths)
{
  const player_data* player = player_at(player_index);
  int32 kill_count = 0;
  // Deaths start with those caused by monsters, and the loop adds those caused by each player, the
  // player itself included. A suicide is therefore a death but not a kill, because the kill sum
  // skips the player's own index.
  int32 death_count = player->monster_damage_taken.kills;
  int32 total_monster_damage = 0;
  for (int16 i = 0; i < player_count(); ++i) {
    const player_data* other = player_at(i);
    if (i != player_index)
      kill_count += other->damage_taken[player_index].kills;
    death_count += player->damage_taken[i].kills;
    total_monster_damage += other->monster_damage_given.damage;
  }
  *kills = int16(kill_count);
  *deaths = int16(death_count);

  switch (running_game_type()) {
    case _game_of_every_man_for_himself:
      return kill_count - death_count;
    case _game_of_cooperative_play:
      return percentage(player->monster_damage_given.damage, total_monster_damage);
    case _game_of_defense:
      // Team 0 defends: its value is the hill time still left to the best attacker, in ticks. With
      // a kill_limit of 10 seconds and a best attacker at 120 ticks, it is 300 - 120 = 180. The
      // flag lets the first attacker found set the maximum, whatever its score.
      if (player->team == 0) {
        int32 best_attacker = 0;
        bool any_attacker = false;
        for (int16 i = 0; i < player_count(); ++i) {
          const player_data* other = player_at(i);
          if (other->team != 0 && (!any_attacker || game_score(other) > best_attacker)) {
            best_attacker = game_score(other);
            any_attacker = true;
          }
        }
        return int32(dynamic_world->game_information.kill_limit) * 30 - best_attacker;
      }
      return game_score(player);
    case _game_of_tag:
      // Time spent as the target counts against a player, so it is negated to rank the shortest
      // time highest. The sign is dropped again when the value is formatted as a time.
      return -game_score(player);
    default:
      return game_score(player);
  }
}

int32 team_ranking_value(int16 team, int16* kills, int16* deaths)
{
  const int16 t = team_slot(team);
  *kills = team_damage_given[t].kills;
  *deaths = int16(team_damage_taken[t].kills + team_monster_damage_taken[t].kills);

  switch (running_game_type("What is game type %ld")) {
    case _game_of_every_man_for_himself:
      return int32(*kills) - *deaths;
    case _game_of_cooperative_play: {
      // The total runs over all teams, so each team's value is its share of the monster damage
      // given by everyone.
      int32 total = 0;
      for (const damage_record& given : team_monster_damage_given)
        total += given.damage;
      return percentage(team_monster_damage_given[t].damage, total);
    }
    case _game_of_defense:
      // The same rule as for players, but with team totals: ticks scored by teammates add up, so a
      // team's value can differ from that of its best player. Teams without players stay at 0.
      if (t == 0) {
        int32 best_attackers = team_scores[1].score;
        for (int16 i = 2; i < NUMBER_OF_TEAM_COLORS; ++i)
          if (team_scores[i].score > best_attackers)
            best_attackers = team_scores[i].score;
        return int32(dynamic_world->game_information.kill_limit) * 30 - best_attackers;
      }
      return team_scores[t].score;
    case _game_of_tag:
      return -team_scores[t].score;
    default:
      return team_scores[t].score;
  }
}

void sort_players_by_ranking(player_ranking* rankings)
{
  // Capped at the size of the local arrays. The caller's array must have room for this many
  // entries; nothing beyond them is written.
  const int16 count = player_count() < MAXIMUM_NUMBER_OF_PLAYERS ? player_count() : int16(MAXIMUM_NUMBER_OF_PLAYERS);
  int32 values[MAXIMUM_NUMBER_OF_PLAYERS];
  bool placed[MAXIMUM_NUMBER_OF_PLAYERS] = {};
  for (int16 i = 0; i < count; ++i) {
    int16 kills, deaths;
    values[i] = player_ranking_value(i, &kills, &deaths);
  }
  for (int16 k = 0; k < count; ++k) {
    int16 highest_index = NONE;
    // Each pass picks the highest value not yet placed. The comparison is strict, so equal players
    // keep their index order: values 5, 9, 5 give players 1, 0, 2.
    for (int16 i = 0; i < count; ++i)
      if (!placed[i] && (highest_index == NONE || values[i] > values[highest_index]))
        highest_index = i;
    vassert(highest_index != NONE);
    placed[highest_index] = true;
    rankings[k].player_index = highest_index;
    rankings[k].ranking = values[highest_index];
  }
}

void format_ranking_text(char* buffer, int32 ranking)
{
  switch (running_game_type()) {
    case _game_of_every_man_for_himself:
    case _game_of_capture_the_flag:
    case _game_of_rugby:
      snprintf(buffer, RANKING_TEXT_SIZE, "%ld", long(ranking));
      break;
    case _game_of_cooperative_play:
      snprintf(buffer, RANKING_TEXT_SIZE, "%ld%%", long(ranking));
      break;
    // The remaining types are timed, with values in ticks: 180 is written as 0:06, and a negative
    // Tag ranking shows without its minus sign.
    default: {
      long minutes, seconds;
      minutes_and_seconds(ranking, minutes, seconds);
      snprintf(buffer, RANKING_TEXT_SIZE, "%ld:%02ld", minutes, seconds);
      break;
    }
  }
}

// The formats come from string set 140, whose replacements must take the
// built-in texts' conversions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void format_graph_score_text(char* buffer, int32 value)
{
  // The first two types have no score, and for them the buffer is left untouched. Callers must not
  // read it afterwards unless they filled it before.
  switch (running_game_type()) {
    case _game_of_every_man_for_himself:
    case _game_of_cooperative_play:
      break;
    case _game_of_capture_the_flag:
      snprintf(buffer, GAME_TEXT_SIZE, game_string(SCORE_STRINGS, _flags_score_text), int(value));
      break;
    case _game_of_rugby:
      snprintf(buffer, GAME_TEXT_SIZE, game_string(SCORE_STRINGS, _points_score_text), int(value));
      break;
    default: {
      long minutes, seconds;
      minutes_and_seconds(value, minutes, seconds);
      // The conversions take int, hence the casts from long. A missing string yields an empty
      // format, and so an empty text rather than a failure.
      snprintf(buffer, GAME_TEXT_SIZE, game_string(SCORE_STRINGS, _time_score_text), int(minutes), int(seconds));
      break;
    }
  }
}

void game_type_join_message(char* buffer, int16 type)
{
  // The type comes from the caller, not from the running world, so it needs its own range check
  // before it selects a string.
  if (type < 0 || type >= NUMBER_OF_GAME_TYPES)
    unknown_game_type("What is game type %ld?", type);
  if (type == _game_of_cooperative_play) {
    snprintf(buffer, GAME_TEXT_SIZE, "%s", game_string(GAME_TYPE_STRINGS, _accepted_into_cooperative_game_text));
    return;
  }
  // The names are entries 1 and 3 to 8, beside the cooperative text.
  const int16 name_index = type == _game_of_every_man_for_himself ? int16(1) : int16(type + 1);
  snprintf(buffer, GAME_TEXT_SIZE, game_string(GAME_TYPE_STRINGS, _accepted_into_game_text),
           game_string(GAME_TYPE_STRINGS, name_index));
}
#pragma GCC diagnostic pop

bool get_score_legend_text(char* buffer, bool team_prefix)
{
  int16 legend;
  switch (running_game_type()) {
    case _game_of_capture_the_flag:
      legend = _flags_captured_legend;
      break;
    case _game_of_king_of_the_hill:
      legend = _king_of_the_hill_legend;
      break;
    case _game_of_kill_man_with_ball:
      legend = _time_with_ball_legend;
      break;
    case _game_of_defense:
      legend = _defense_legend;
      break;
    case _game_of_rugby:
      legend = _goals_legend;
      break;
    case _game_of_tag:
      legend = _time_it_legend;
      break;
    default:
      // Types without a score have no legend; the buffer is not written and the caller must go by
      // the result.
      return false;
  }
  if (team_prefix)
    snprintf(buffer, GAME_TEXT_SIZE, "%s %s", game_string(SCORE_STRINGS, _team_text),
             game_string(SCORE_STRINGS, legend));
  else
    snprintf(buffer, GAME_TEXT_SIZE, "%s", game_string(SCORE_STRINGS, legend));
  return true;
}

int32 entry_flags_for_game_type(int16 type)
{
  // Indexed by game type, so its order must follow the type numbers, and a new type needs an entry
  // here.
  static const int32 flags[NUMBER_OF_GAME_TYPES] = {4, 2, 8, 16, 8, 32, 64, 4};
  if (type < 0 || type >= NUMBER_OF_GAME_TYPES) {
    char text[64];
    snprintf(text, sizeof(text), "What is game type %lu?", static_cast<unsigned long>(uint16(type)));
    vhalt(text);
  }
  return flags[type];
}

uint16 compass_bits_for_player(int16 player_index)
{
  const player_data* player = player_at(player_index);
  world_point2d target;
  switch (running_game_type()) {
    case _game_of_king_of_the_hill:
    case _game_of_defense:
      if (on_hill(player))
        return 15;
      target.x = dynamic_world->game_rule_state[GAME_RULE_TARGET_X];
      target.y = dynamic_world->game_rule_state[GAME_RULE_TARGET_Y];
      break;
    case _game_of_kill_man_with_ball:
    case _game_of_rugby:
    case _game_of_tag: {
      // In Tag the target is known only from the world's state. In the ball games the item itself
      // decides, so a holder gets all four bits even before the tick has recorded it as the
      // target.
      const bool holds_target = running_game_type() == _game_of_tag ? target_player() == player_index
                                                                       : player_has_ball(player_index, GAME_BALL_COLOR);
      if (holds_target)
        return 15;
      if (target_player() == NONE)
        return 0;
      const player_data* carrier = player_at(target_player());
      target.x = carrier->location.x;
      target.y = carrier->location.y;
      break;
    }
    default:
      return 0;
  }

  const object_data* body = get_object_data(player->object_index);
  // The angle runs from the target to the player, and the coordinates are widened so the
  // difference does not wrap. Facing straight away from the target gives a = 0, which sets se and
  // sw, the rear pair. The mask brings negative differences back into one circle and needs
  // FULL_CIRCLE to be a power of two.
  const angle toward_player = angle_of_vector(int32(player->location.x) - target.x, int32(player->location.y) - target.y);
  const int32 a = (int32(body->facing) - toward_player) & (FULL_CIRCLE - 1);
  uint16 bits = 0;
  // Neighbouring ranges overlap, so a target near a boundary lights two quarters: 140 sets se and
  // ne, 200 only ne, and 256 sets ne and nw, with the target ahead.
  if (a < 160 || a > 480)
    bits |= _network_compass_se;
  if (a >= 97 && a <= 287)
    bits |= _network_compass_ne;
  if (a >= 225 && a <= 415)
    bits |= _network_compass_nw;
  if (a < 32 || a > 352)
    bits |= _network_compass_sw;
  return bits;
}

void score_net_game_tick()
{
  // With a single player there is nothing to compete for, so neither the scores nor the countdown
  // below move.
  if (player_count() <= 1)
    return;
  const int16 type = running_game_type("What is game type: %ld?");
  switch (type) {
    case _game_of_every_man_for_himself:
    case _game_of_cooperative_play:
      break;
    case _game_of_capture_the_flag:
      score_capture_the_flag();
      break;
    case _game_of_king_of_the_hill:
      // Every living player on a hill scores, so two teammates there earn their team 2 points a
      // tick.
      for (int16 i = 0; i < player_count(); ++i)
        if (!PLAYER_IS_DEAD(player_at(i)) && on_hill(player_at(i)))
          score_point(i);
      break;
    case _game_of_kill_man_with_ball:
      // Cleared first, so that a tick without a carrier leaves no stale target. Only the
      // lowest-numbered holder becomes the target and scores.
      set_target_player(NONE);
      for (int16 i = 0; i < player_count(); ++i)
        if (player_has_ball(i, GAME_BALL_COLOR)) {
          set_target_player(i);
          score_point(i);
          break;
        }
      break;
    case _game_of_defense:
      // Only the first living attacker counts.
      for (int16 i = 0; i < player_count(); ++i) {
        const player_data* player = player_at(i);
        if (player->team != 0 && !PLAYER_IS_DEAD(player)) {
          if (on_hill(player))
            score_point(i);
          break;
        }
      }
      break;
    case _game_of_rugby:
      score_rugby();
      break;
    case _game_of_tag: {
      const int16 it = target_player();
      if (it != NONE) {
        const uint16 flags = player_at(it)->flags;
        // The clock stops for the target only between the start of its death and the moment it is
        // totally dead; after that its time runs again, even before it revives.
        const bool dying = (flags & _player_is_dead) && !(flags & _player_is_totally_dead);
        if (!dying)
          score_point(it);
      }
      break;
    }
  }

  if (local_player_index >= 0 && local_player_index < player_count()) {
    player_data* local = player_at(local_player_index);
    local->interface_decay = int16(local->interface_decay - 1);
    // The countdown loses one each tick, and the local player's scores come up once it falls below
    // zero. Every Man for Himself shows them from net_game_player_killed instead.
    if (local->interface_decay < 0 && type != _game_of_every_man_for_himself)
      show_scores_inventory_screen(local_player_index);
  }
}

bool net_game_player_killed(int16 victim_index, int16 aggressor_player_index)
{
  if (player_count() > 1) {
    switch (running_game_type()) {
      case _game_of_tag: {
        const int16 it = target_player();
        // The victim becomes the target when it killed itself, was killed by the current target,
        // or when there is no target yet. With player 1 as the target, player 2 killed by player 3
        // changes nothing, while player 2 killed by player 1 takes over.
        if (victim_index != it &&
            (victim_index == aggressor_player_index || aggressor_player_index == it || it == NONE))
          set_target_player(victim_index);
        break;
      }
      case _game_of_every_man_for_himself:
        if (local_player_index >= 0 && local_player_index < player_count())
          show_scores_inventory_screen(local_player_index);
        break;
      default:
        break;
    }
  }
  return true;
}

bool net_game_over()
{
  game_setup_data& game = dynamic_world->game_information;
  // Only a network game runs out of time: any other ends with its player or
  // its film, however its clock was set.
  if (game_is_networked && game.game_time_remaining <= 0)
    return true;
  if (!(game.game_options & _game_has_kill_limit))
    return false;
  switch (running_game_type()) {
    case _game_of_capture_the_flag:
    case _game_of_rugby: {
      // The limit is on the sum over all players, not on any one of them: scores of 2, 1 and 2 end
      // a game with a limit of 5.
      int32 total = 0;
      for (int16 i = 0; i < player_count(); ++i)
        total += game_score(player_at(i));
      return total >= game.kill_limit;
    }
    case _game_of_defense:
      // Here the limit is in seconds of hill time, turned into ticks, and must be exceeded: with a
      // limit of 10, a score of 300 plays on and 301 ends the game.
      for (int16 i = 0; i < player_count(); ++i)
        if (game_score(player_at(i)) > int32(game.kill_limit) * 30)
          return true;
      return false;
    default:
      // The kill limit reached: the game ends once a short grace has run.
      for (int16 i = 0; i < player_count(); ++i) {
        const player_data* player = player_at(i);
        // A player's suicides are taken off its kills, so 12 kills with 2 of them its own count as
        // 10.
        if (int32(player->total_damage_given.kills) - player->damage_taken[i].kills >= game.kill_limit) {
          game.game_time_remaining = KILL_LIMIT_GRACE_TICKS;
          // Clearing the option keeps this branch from running again; otherwise each later call
          // would set the clock back to 60 ticks and the grace would never run out.
          game.game_options = int16(game.game_options & ~_game_has_kill_limit);
          break;
        }
      }
      return false;
  }
}

void prepare_net_game_level()
{
  for (team_score& team : team_scores)
    team = team_score();
  switch (running_game_type()) {
    case _game_of_king_of_the_hill:
    case _game_of_defense: {
      // The target is the average of all hill centres: hills at x 1000 and 3000 give 2000, which
      // need not lie on a hill. Without hills it is the origin, and the division by zero is
      // avoided.
      int32 x = 0, y = 0, hills = 0;
      for (int16 i = 0; i < dynamic_world->polygon_count && size_t(i) < map_polygons.size(); ++i) {
        const polygon_data& polygon = map_polygons[size_t(i)];
        if (polygon.type == _polygon_is_hill) {
          x += polygon.center.x;
          y += polygon.center.y;
          ++hills;
        }
      }
      dynamic_world->game_rule_state[GAME_RULE_TARGET_X] = hills ? world_distance(x / hills) : world_distance(0);
      dynamic_world->game_rule_state[GAME_RULE_TARGET_Y] = hills ? world_distance(y / hills) : world_distance(0);
      break;
    }
    case _game_of_kill_man_with_ball:
    case _game_of_rugby:
    case _game_of_tag:
      // Forgets the target of the previous level, so the compass shows nothing until a carrier is
      // found or, in Tag, until the first death names a target.
      set_target_player(NONE);
      break;
    default:
      break;
  }
}
