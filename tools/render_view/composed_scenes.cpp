// Whole game screens of the sample scenario, composed on SDL's display.
#include "composed_scenes.h"

#include <SDL.h>

#include <cstring>

#include "FileHandler.h"
#include "fades.h"
#include "game_window.h"
#include "images.h"
#include "input_task.h"
#include "items.h"
#include "map.h"
#include "player.h"
#include "preferences.h"
#include "render.h"
#include "render_scene.h"
#include "screen.h"
#include "screen_drawing.h"
#include "sdl_fonts.h"
#include "shapes.h"
#include "terminals.h"
#include "weapons.h"

namespace render_view {

namespace {

// The machine clock: a millisecond a read, so that busy waits end, and a
// tick's worth for each world tick; never the wall's.
uint32 counted_milliseconds = 0;
uint32 counting_clock() { return ++counted_milliseconds; }
const uint32 TICK_MILLISECONDS = 1000 / 30;

class counting_machine_clock : public machine_clock {
public:
  uint32 ticks_ms() override { return counting_clock(); }
  void delay_ms(uint32 ms) override { counted_milliseconds += ms; }
};

const int16 CHAPTER_PICTURE_BASE = 1500; // plus the level

// The weapons readied, by name, and the items that arm the player for them.
struct readied_weapon {
  const char* name;
  int16 weapon;
};
const readied_weapon readied_weapons[] = {
    {"fist", _weapon_fist},
    {"magnum", _weapon_magnum},
    {"plasma_pistol", _weapon_plasma_pistol},
    {"assault_rifle", _weapon_assault_rifle},
    {"missile_launcher", _weapon_missile_launcher},
    {"flamethrower", _weapon_flamethrower},
    {"alien_weapon", _weapon_alien_weapon},
    {"shotgun", _weapon_shotgun},
    {"smg", _weapon_smg},
};
const int16 weapon_items[] = {_item_magnum,       _item_plasma_pistol, _item_assault_rifle, _item_missile_launcher,
                              _item_flamethrower, _item_alien_weapon,  _item_shotgun,       _item_smg};
const int16 ammunition_items[] = {_item_magnum_magazine,          _item_plasma_magazine,
                                  _item_assault_rifle_magazine,   _item_assault_grenade_magazine,
                                  _item_missile_launcher_magazine, _item_flamethrower_canister,
                                  _item_alien_weapon_magazine,    _item_shotgun_magazine,
                                  _item_smg_ammo};

void arm_local_player()
{
  for (int16 item : weapon_items)
    give_item_to_player(local_player_index, item);
  for (int16 item : ammunition_items)
    for (int copy = 0; copy < 2; ++copy)
      give_item_to_player(local_player_index, item);
}

// Each tick composes its frame, as the game's main loop does.
bool run_ticks(trace::scripted_game& game, int16 count, action_flags flags, std::string& error)
{
  for (int16 t = 0; t < count; ++t) {
    counted_milliseconds += TICK_MILLISECONDS;
    if (!game.tick({flags}, error))
      return false;
    render_screen(1);
  }
  return true;
}

} // namespace

std::vector<composed_scene> composed_scenes()
{
  // Long enough for a weapon to come up and the HUD to settle.
  const tick_run settle = {60, 0};
  std::vector<composed_scene> scenes;
  // Ember Works from the foundry's start, each weapon readied.
  for (const readied_weapon& w : readied_weapons) {
    composed_scene s;
    s.name = std::string("hud_") + w.name;
    s.weapon = w.weapon;
    s.runs = {settle};
    scenes.push_back(s);
  }
  // The foundry's map after the map key, walked a little.
  composed_scene map;
  map.name = "overhead_map";
  map.view = composed_view::overhead_map;
  map.runs = {{1, _af_auto_map}, {20, _af_move_forward}, settle};
  scenes.push_back(map);
  // The foundry's console past its logon: the log in several faces and
  // colours; then the west walk's checkpoint map, and the plan beside its
  // notes.
  const struct {
    const char* name;
    int16 presses;
  } pages[] = {{"terminal_page", 1}, {"terminal_checkpoint", 2}, {"terminal_picture", 3}};
  for (const auto& page : pages) {
    composed_scene terminal;
    terminal.name = page.name;
    terminal.view = composed_view::terminal;
    terminal.terminal_presses = page.presses;
    terminal.runs = {settle};
    scenes.push_back(terminal);
  }
  // The Cistern Gate's hall: shots wake the creatures around it, which show
  // on the sensor as they move.
  composed_scene sensor;
  sensor.name = "motion_sensor_blips";
  sensor.view = composed_view::motion_sensor;
  sensor.level = 0;
  sensor.runs = {settle, {10, _af_trigger}, settle};
  scenes.push_back(sensor);
  // The red flash of a hard hit, eight ticks into its 750 milliseconds.
  composed_scene flash;
  flash.name = "fade_big_red";
  flash.view = composed_view::fade;
  flash.fade_type = _fade_big_red;
  flash.runs = {settle, {8, 0}};
  scenes.push_back(flash);
  // The chapter pictures of the Cistern Gate (stored at 8 bits) and of
  // Ember Works (at 32).
  for (int16 level = 0; level < 2; ++level) {
    composed_scene chapter;
    chapter.name = level == 0 ? "chapter_cistern_gate" : "chapter_ember_works";
    chapter.view = composed_view::chapter;
    chapter.level = level;
    scenes.push_back(chapter);
  }
  return scenes;
}

void video_surface_picture(rgb_image& out)
{
  SDL_Surface* s = SDL_GetVideoSurface();
  out = rgb_image();
  if (!s)
    return;
  out.width = s->w;
  out.height = s->h;
  out.pixels.assign(size_t(s->w) * size_t(s->h) * 3, 0);
  const SDL_PixelFormat& f = *s->format;
  // Above 8 bits the display shows each component through its ramp.
  Uint16 ramps[3][256];
  const bool ramped = f.BytesPerPixel > 1 && SDL_GetGammaRamp(ramps[0], ramps[1], ramps[2]) == 0;
  const auto shown = [&](int ramp, uint8 value) { return ramped ? uint8(ramps[ramp][value] >> 8) : value; };
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) < 0)
    return;
  uint8* to = out.pixels.data();
  for (int y = 0; y < s->h; ++y) {
    const uint8* row = static_cast<const uint8*>(s->pixels) + size_t(y) * size_t(s->pitch);
    for (int x = 0; x < s->w; ++x, to += 3) {
      if (f.BytesPerPixel == 1) {
        const SDL_Color& c = f.palette->colors[row[x]];
        to[0] = c.r;
        to[1] = c.g;
        to[2] = c.b;
        continue;
      }
      uint32 pixel = 0;
      if (f.BytesPerPixel == 2) {
        uint16 p16;
        memcpy(&p16, row + 2 * x, 2);
        pixel = p16;
      } else {
        memcpy(&pixel, row + 4 * x, 4);
      }
      to[0] = shown(0, scaled_component(pixel, f.Rmask, f.Rshift));
      to[1] = shown(1, scaled_component(pixel, f.Gmask, f.Gshift));
      to[2] = shown(2, scaled_component(pixel, f.Bmask, f.Bshift));
    }
  }
  if (SDL_MUSTLOCK(s))
    SDL_UnlockSurface(s);
}

composed_screen::composed_screen() = default;

composed_screen::~composed_screen()
{
  game.reset();
  if (shapes_read)
    forget_shapes_file();
  if (fonts_opened)
    close_interface_fonts();
  release_world_surface();
  if (clock)
    set_machine_clock(kept_clock);
  if (video_started)
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool composed_screen::open(const std::string& scenario_directory, std::string& error)
{
  directory = scenario_directory;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) {
      error = std::string("no display: ") + SDL_GetError();
      return false;
    }
    video_started = true;
  }
  counted_milliseconds = 0;
  clock.reset(new counting_machine_clock());
  kept_clock = set_machine_clock(clock.get());
  trace::start_trace_world();

  // The handheld's mode: the default view size with the HUD, doubled, at
  // 16 bits.
  screen_mode_data mode = screen_mode_data();
  mode.size = 2;
  mode.high_resolution = false;
  mode.bit_depth = 16;
  mode.gamma_level = 2;
  initialize_screen(&mode);

  const std::vector<FileSpecifier> kept_path = data_search_path;
  data_search_path = {FileSpecifier(directory)};
  open_fonts_file();
  open_interface_fonts();
  fonts_opened = true;
  start_images_access();
  data_search_path = kept_path;

  FileSpecifier shapes(directory + "/Shapes");
  shapes_read = true;
  if (!read_collection_headers(shapes)) {
    error = "cannot read the shapes file " + directory + "/Shapes";
    return false;
  }
  initialize_terminal_manager();
  return true;
}

bool composed_screen::compose(const composed_scene& s, rgb_image& frame, std::string& error)
{
  game.reset(new trace::scripted_game());
  trace::game_start start;
  start.map_path = directory + "/Map";
  start.level = s.level;
  start.game_options = _monsters_replenish; // monsters are placed
  if (!game->start(start, error))
    return false;

  // The game screen entered as a game starts.
  reset_screen_state();
  enter_screen();
  redraw_interface_panel();

  if (s.view == composed_view::hud) {
    arm_local_player();
    // Picking the weapons up may have readied this one already.
    if (s.weapon != NONE && !switch_to_weapon(local_player_index, s.weapon) &&
        get_player_weapon_data(local_player_index)->desired_weapon != s.weapon) {
      error = "weapon " + std::to_string(s.weapon) + " could not be readied";
      return false;
    }
  }
  for (size_t r = 0; r < s.runs.size(); ++r) {
    // The fade begins after the first run, once the screen has settled.
    if (r == 1 && s.view == composed_view::fade)
      start_world_fade(s.fade_type);
    if (!run_ticks(*game, s.runs[r].ticks, s.runs[r].flags, error))
      return false;
  }

  if (s.view == composed_view::chapter) {
    // As a game begins: the picture shown from black and faded in to its
    // colours (a grey ramp at 16 bits).
    const int16 picture = int16(CHAPTER_PICTURE_BASE + s.level);
    if (!scenario_has_picture(picture)) {
      error = "the map file has no picture " + std::to_string(picture);
      return false;
    }
    std::unique_ptr<color_table> colors(colors_for_picture(SCENARIO_FILE_SELECTOR, picture));
    if (!colors) {
      error = "the map file has no colour table for picture " + std::to_string(picture);
      return false;
    }
    run_screen_fade_to_end(_fade_start_cinematic_fade_in, colors.get());
    show_scenario_picture(picture);
    run_screen_fade_to_end(_fade_long_cinematic_fade_in, colors.get());
    video_surface_picture(frame);
    return true;
  }

  if (s.view == composed_view::terminal) {
    if (!get_indexed_terminal_data(s.terminal)) {
      error = "the level has no terminal " + std::to_string(s.terminal);
      return false;
    }
    open_terminal(local_player_index, s.terminal, 0);
    for (int16 press = 0; press < s.terminal_presses; ++press) {
      terminal_handle_keys(local_player_index, _terminal_next_state);
      terminal_handle_keys(local_player_index, 0);
    }
  }

  render_screen(1);
  video_surface_picture(frame);
  return true;
}

} // namespace render_view
