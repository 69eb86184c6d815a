// The world does not depend on what shows it: a film of a game played on the
// sample scenario, replayed with the presentation in place and its frames
// drawn between ticks as the program draws them, and replayed again with
// the table of services that does nothing and no frame drawn, gives the same
// world on every tick.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ActionQueues.h"
#include "films.h"
#include "films_support.h"
#include "font_fixtures.h"
#include "game_flow.h"
#include "game_states.h"
#include "game_wad.h"
#include "input_source.h"
#include "input_task.h"
#include "images.h"
#include "interface.h"
#include "key_sets.h"
#include "map.h"
#include "media_files.h"
#include "player.h"
#include "preferences.h"
#include "screen.h"
#include "screen_drawing.h"
#include "shapes.h"
#include "solenari2.h"
#include "terminal_fixtures.h"
#include "trace_game.h"
#include "world_alone_services.h"
#include "world_call_recorder.h"
#include "world_hash.h"
#include "world_services.h"
#include "world_services_fill.h"

namespace {

// The default key set's codes.
enum held_key {
  FORWARD = 264,
  TURN_LEFT = 260,
  TURN_RIGHT = 262,
  SIDESTEP_LEFT = 122,
  NEXT_WEAPON = 265,
  TRIGGER = 32,
  SECOND_TRIGGER = 308,
  ACTION = 9,
  AUTO_MAP = 109,
};

// What the player holds from one step of the game to the step before the
// next row's.  On level 0 from the start in the hall: the lift's switch on
// the north wall, along the west wall to the door to the walkway, the tide's
// switch on the walkway's west wall, shots with both triggers across the walkway and the
// overhead map shown a while, magazines picked up on the way.  On level 1,
// once the game flow has moved the players there, out through the foundry
// onto the hot plates, a last volley, and a stand on the plates until they
// kill; the countdown to rising again is told on the screen.
struct held_keys_row {
  int from;
  std::vector<int> keys;
};
const std::vector<held_keys_row> route = {
    {0, {TURN_RIGHT}},
    {45, {FORWARD}},
    {62, {}},
    {64, {ACTION}},
    {65, {TURN_LEFT}},
    {89, {FORWARD}},
    {117, {SIDESTEP_LEFT}},
    {150, {}},
    {153, {TURN_LEFT}},
    {177, {SIDESTEP_LEFT}},
    {211, {FORWARD}},
    {236, {}},
    {237, {ACTION}},
    {238, {}},
    {250, {FORWARD}},
    {286, {TURN_RIGHT}},
    {310, {FORWARD}},
    {336, {}},
    {338, {ACTION}},
    {339, {TURN_RIGHT}},
    {383, {TRIGGER, AUTO_MAP}},
    {384, {TRIGGER}},
    {410, {NEXT_WEAPON}},
    {411, {SECOND_TRIGGER}},
    {430, {AUTO_MAP}},
    {431, {}},
    {452, {FORWARD}},
    {509, {TURN_RIGHT}},
    {533, {FORWARD}},
    {575, {}},
    {600, {TRIGGER, TURN_LEFT}},
    {640, {}},
};
// The steps played in all, and the one after which the game flow takes the
// players to the next level.
const int STEPS = 800;
const int32 LEVEL_CHANGE_AT = 450;

// The same on level 0; on level 1 west into the console's niche and the
// console read, page by page.
std::vector<held_keys_row> route_to_the_console()
{
  std::vector<held_keys_row> rows;
  for (const held_keys_row& row : route)
    if (row.from < LEVEL_CHANGE_AT)
      rows.push_back(row);
  const std::vector<held_keys_row> level_1 = {
      {452, {TURN_LEFT}}, {497, {FORWARD}}, {530, {}},     {540, {ACTION}}, {541, {}}, {560, {ACTION}},
      {561, {}},          {580, {ACTION}},  {581, {}},     {600, {ACTION}}, {601, {}}, {620, {ACTION}},
      {621, {}},          {640, {ACTION}},  {641, {}},
  };
  rows.insert(rows.end(), level_1.begin(), level_1.end());
  return rows;
}

ScriptedInputSource held;

void hold_keys_for_step(const std::vector<held_keys_row>& rows, int step)
{
  held.release_all_keys();
  const held_keys_row* row = &rows.front();
  for (const held_keys_row& r : rows)
    if (r.from <= step)
      row = &r;
  for (int key : row->keys)
    held.keys[key] = 1;
}

// The world after each tick, by the ticks played in all.
struct played_game {
  std::map<int32, std::vector<world_hash_part>> after;
  int32 ticks = 0;
  std::set<int16> levels;
  int frames = 0;
  void note()
  {
    after[ticks] = world_state_hash_parts();
    levels.insert(dynamic_world->current_level_number);
  }
};

// The film's words for each player, read from the file by its layout (a
// header, then blocks of {count, word} pairs in passes over the players, a
// final block of each ending in the end pair).
std::vector<std::vector<action_flags>> film_words(const filmfx::bytes& film)
{
  std::vector<std::vector<action_flags>> words;
  if (film.size() < SIZEOF_recording_header)
    return words;
  const int16 players = int16((film[4] << 8) | film[5]);
  if (players < 1 || players > MAXIMUM_NUMBER_OF_PLAYERS)
    return words;
  words.resize(size_t(players));
  std::vector<bool> ended(size_t(players), false);
  size_t at = SIZEOF_recording_header;
  for (bool any = true; any;) {
    any = false;
    for (size_t p = 0; p < words.size(); ++p) {
      if (ended[p])
        continue;
      any = true;
      for (int in_block = 0; in_block < RECORD_CHUNK_SIZE;) {
        if (at + SIZEOF_film_pair > film.size())
          return {};
        const int16 count = int16((film[at] << 8) | film[at + 1]);
        const action_flags word = filmfx::load32(film, at + 2);
        at += SIZEOF_film_pair;
        if (count == END_OF_RECORDING_INDICATOR) {
          ended[p] = true;
          break;
        }
        if (count < 1 || in_block + count > RECORD_CHUNK_SIZE)
          return {};
        words[p].insert(words[p].end(), size_t(count), word);
        in_block += count;
      }
    }
  }
  return words;
}

// The table of a world without its presentation, but for the collections
// the levels load: their sequences are the animations the world steps, kept
// behind the table as the shapes module keeps them.
world_services world_with_its_animations()
{
  world_services table = world_alone_services();
  table.request_collection = &request_collection;
  table.request_collection_strip = &request_collection_strip;
  table.load_needed_collections = [](bool) { load_needed_collections(false); };
  return table;
}

class FilmPresentation : public testing::Test {
protected:
  void SetUp() override
  {
    kept_game_state = game_state;
    held.release_all_keys();
    set_input_source(&held);
    allocate_recording_queues();
    *input_prefs = input_preferences_data();
    set_default_keys(input_prefs->keycodes, 0);
    install_key_bindings(input_prefs->keycodes);
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
    mode = screen_mode_data();
    mode.size = 2;
    mode.bit_depth = 16;
    mode.gamma_level = 2;
    testing::internal::CaptureStdout();
    initialize_screen(&mode);
    testing::internal::GetCapturedStdout();
    {
      // The HUD's panel and the terminals' pictures, as start-up opens them.
      filmfx::sample_on_data_path sample;
      start_images_access();
    }
    fonts.reset(new fontfx::fonts_directory);
    open_interface_fonts();
    start.map_path = filmfx::sample_map_path();
    start.shapes_path = filmfx::sample_directory() + "/" + scenario::SAMPLE_SHAPES_FILE_NAME;
    start.seed = 41;
    start.difficulty = 3;
    start.game_options = _suicide_is_penalized; // so that the countdown is told
  }
  void TearDown() override
  {
    install_presentation_world_services();
    if (get_keyboard_controller_status())
      set_keyboard_controller_status(false);
    set_input_source(nullptr);
    game_state = kept_game_state;
    filmfx::forget_the_game();
    reset_terminal_states();
    close_interface_fonts();
    fonts.reset();
    release_world_surface();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // The level change the game flow makes after that many ticks: with the
  // program's input and screen, as the flow makes it, or the world's alone.
  static void change_level_after(int32 played, bool in_the_program)
  {
    if (played != LEVEL_CHANGE_AT)
      return;
    entry_point entry = entry_point();
    entry.level_number = 1;
    if (!in_the_program) {
      ASSERT_TRUE(change_level(&entry, false));
      return;
    }
    set_keyboard_controller_status(false);
    ASSERT_TRUE(change_level(&entry, false));
    set_keyboard_controller_status(true);
    start_game(game_state.user, true);
  }

  // One pass of the program's idle loop in a game: the input task's tick,
  // the world's ticks, and the frame drawn when the world changed (unless
  // no frame is to be drawn).
  static world_tick_result play_pass(played_game& game_played, bool drawn = true)
  {
    input_controller();
    const world_tick_result r = world_tick();
    if (r.changed && drawn) {
      render_screen(r.ticks);
      ++game_played.frames;
    }
    return r;
  }

  // The game played from the keys and recorded, its frames drawn.
  played_game record(const std::vector<held_keys_row>& keys)
  {
    played_game game_played;
    trace::scripted_game game;
    std::string error;
    EXPECT_TRUE(game.start(start, error)) << error;
    player_start_data starts[MAXIMUM_NUMBER_OF_PLAYERS] = {};
    std::snprintf(starts[0].name, sizeof starts[0].name, "Player 0");
    set_recording_header_data(1, start.level, map_file_checksum(), 0, starts, &dynamic_world->game_information);
    EXPECT_TRUE(start_recording());
    start_game(_single_player, false);
    sync_input_tick_count();
    game_played.note();
    for (int step = 0; step < STEPS; ++step) {
      hold_keys_for_step(keys, step);
      const world_tick_result r = play_pass(game_played);
      for (int16 t = 0; t < r.ticks; ++t) {
        ++game_played.ticks;
        change_level_after(game_played.ticks, true);
      }
      if (r.ticks > 0)
        game_played.note();
    }
    set_keyboard_controller_status(false);
    finish_film();
    exit_screen();
    return game_played;
  }

  // The film replayed by the shell's replay, with the real presentation and
  // its frames drawn, or none.
  played_game replay_presented(world_call_recorder& heard, bool drawn)
  {
    played_game game_played;
    filmfx::sample_on_data_path sample;
    FileSpecifier film(films.film_path());
    EXPECT_TRUE(setup_for_replay_from_file(film));
    film_start = from_film();
    trace::scripted_game game;
    std::string error;
    EXPECT_TRUE(game.start(film_start, error)) << error;
    heard.clear();
    start_game(_replay, false);
    sync_input_tick_count();
    game_played.note();
    for (int pass = 0; pass < 4 * STEPS && game_state.state != _switch_demo; ++pass) {
      std::memset(held.keys, 1, sizeof held.keys); // a replay ignores the keys
      const world_tick_result r = play_pass(game_played, drawn);
      for (int16 t = 0; t < r.ticks; ++t) {
        ++game_played.ticks;
        change_level_after(game_played.ticks, true);
      }
      if (r.ticks > 0)
        game_played.note();
    }
    EXPECT_EQ(_switch_demo, game_state.state) << "the film ran out";
    set_keyboard_controller_status(false);
    stop_replay();
    exit_screen();
    return game_played;
  }

  // The film's words fed to the world tick by tick, on the table that does
  // nothing, no frame drawn.
  played_game replay_alone()
  {
    played_game game_played;
    const std::vector<std::vector<action_flags>> words = film_words(wadfx::read_file(films.film_path()));
    EXPECT_EQ(1u, words.size());
    if (words.size() != 1)
      return game_played;
    const world_services alone = world_with_its_animations();
    set_world_services(&alone);
    {
      trace::scripted_game game;
      std::string error;
      EXPECT_TRUE(game.start(film_start, error)) << error;
      game_played.note();
      for (action_flags word : words[0]) {
        if (!game.tick({word}, error)) {
          ADD_FAILURE() << error;
          break;
        }
        ++game_played.ticks;
        change_level_after(game_played.ticks, false);
        game_played.note();
      }
    }
    install_presentation_world_services();
    return game_played;
  }

  // The game the film's header starts.
  trace::game_start from_film() const { return filmfx::recorded_game_start(start); }

  filmfx::film_directory films;
  std::unique_ptr<fontfx::fonts_directory> fonts;
  trace::game_start start;
  // The game the film's header starts, read when the film is replayed.
  trace::game_start film_start;
  screen_mode_data mode;
  game_state_data kept_game_state = game_state_data();
};

// The entries of the table the film must have made the world call, so that
// it shows the presentation at work inside the tick.
struct exercised_service {
  const char* name;
  size_t place;
};
const exercised_service exercised[] = {
    {"play_sound", world_call_recorder::place(&world_services::play_sound)},
    {"inventory_item_changed", world_call_recorder::place(&world_services::inventory_item_changed)},
    {"start_world_fade", world_call_recorder::place(&world_services::start_world_fade)},
    {"show_screen_message", world_call_recorder::place(&world_services::show_screen_message)},
    {"update_hud", world_call_recorder::place(&world_services::update_hud)},
    {"flag_weapon_redraw", world_call_recorder::place(&world_services::flag_weapon_redraw)},
    {"flag_ammo_redraw", world_call_recorder::place(&world_services::flag_ammo_redraw)},
    {"flag_energy_redraw", world_call_recorder::place(&world_services::flag_energy_redraw)},
    {"script_hook_item_gained", world_call_recorder::place(&world_services::script_hook_item_gained)},
    {"script_hook_light_switch_used", world_call_recorder::place(&world_services::script_hook_light_switch_used)},
    {"script_hook_platform_switch_used",
     world_call_recorder::place(&world_services::script_hook_platform_switch_used)},
    {"script_hook_player_killed", world_call_recorder::place(&world_services::script_hook_player_killed)},
    {"script_hook_player_damaged", world_call_recorder::place(&world_services::script_hook_player_damaged)},
    {"script_hook_projectile_detonated",
     world_call_recorder::place(&world_services::script_hook_projectile_detonated)},
};

// The same world, part by part, after every tick the first game played.
void expect_same_worlds(const char* what, const played_game& expected, const played_game& seen)
{
  SCOPED_TRACE(what);
  EXPECT_EQ(expected.ticks, seen.ticks);
  int differing = 0;
  for (const auto& tick : expected.after) {
    const auto other = seen.after.find(tick.first);
    ASSERT_NE(seen.after.end(), other) << "tick " << tick.first;
    const std::string parts = differing_world_hash_parts(tick.second, other->second);
    // The first few, then only their number.
    if (!parts.empty() && ++differing <= 3)
      ADD_FAILURE() << "tick " << tick.first << ": " << parts;
  }
  EXPECT_EQ(0, differing) << "ticks whose worlds differ";
}

TEST_F(FilmPresentation, AFilmReplaysToTheSameWorldWithThePresentationDrawnAndWithNone)
{
  const played_game recorded = record(route);
  ASSERT_EQ(STEPS, recorded.ticks);
  EXPECT_EQ((std::set<int16>{0, 1}), recorded.levels);

  played_game presented;
  {
    world_call_recorder heard(presentation_world_services());
    presented = replay_presented(heard, true);
    for (const exercised_service& service : exercised) {
      size_t calls = 0;
      for (const world_call& call : heard.calls())
        calls += call.service == service.place;
      EXPECT_NE(0u, calls) << service.name << " was never called: the film misses what it is for";
    }
  }
  EXPECT_LT(STEPS / 2, presented.frames) << "frames were drawn between the ticks";
  const played_game alone = replay_alone();
  EXPECT_EQ(0, alone.frames);

  expect_same_worlds("the film replayed with its frames drawn", recorded, presented);
  expect_same_worlds("the film replayed by the world alone", presented, alone);
}

// A terminal is the screen's: its reading state is kept and stepped behind
// the table, and the world alone has none.  Read from a film with the
// presentation in place, it leaves the same world whether its pages and
// the rest of the frames were drawn or not.
TEST_F(FilmPresentation, AFilmThatReadsATerminalReplaysToTheSameWorldWithFramesDrawnAndWithNone)
{
  const played_game recorded = record(route_to_the_console());
  ASSERT_EQ(STEPS, recorded.ticks);

  played_game drawn;
  {
    world_call_recorder heard(presentation_world_services());
    drawn = replay_presented(heard, true);
    EXPECT_FALSE(heard.calls_of(&world_services::open_terminal).empty()) << "the console was read";
    EXPECT_FALSE(heard.calls_of(&world_services::terminal_handle_keys).empty()) << "the keys went to it";
  }
  EXPECT_LT(STEPS / 2, drawn.frames);
  played_game undrawn;
  {
    world_call_recorder heard(presentation_world_services());
    undrawn = replay_presented(heard, false);
  }
  EXPECT_EQ(0, undrawn.frames);

  expect_same_worlds("the film replayed with its frames drawn", recorded, drawn);
  expect_same_worlds("the film replayed with no frame drawn", drawn, undrawn);
}

} // namespace
