// The video mode, the view record and the composition of each game frame.
#include "screen.h"

#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ChaseCam.h"
#include "HUDRenderer_SW.h"
#include "Logging.h"
#include "ViewControl.h"
#include "console.h"
#include "crosshairs.h"
#include "csalerts.h"
#include "csmisc.h"
#include "display_area.h"
#include "fades.h"
#include "game_wad.h"
#include "game_window.h"
#include "gp2x_buttons.h"
#include "interface.h"
#include "main_loop.h"
#include "map.h"
#include "network.h"
#include "overhead_map.h"
#include "player.h"
#include "preference_records.h"
#include "render.h"
#include "screen_composition.h"
#include "screen_drawing.h"
#include "script_cameras.h"
#include "script_hooks.h"
#include "sdl_fonts.h"
#include "shapes.h"
#include "terminals.h"
#include "world_services.h"

namespace {

const int16 SCREEN_WIDTH = 640;
const int16 SCREEN_HEIGHT = 480;
// The frame rate is measured over this many stamps. The 20000 in frame_rate_text is this count
// times 1000 milliseconds, so the two must change together.
const int16 FRAME_RATE_STAMPS = 20;
const int16 SCREEN_MESSAGE_LINES = 7;
// A message's life is counted in drawn frames, not in time: draw_overlays takes one off per frame.
// At 30 frames a second 210 frames are 7 seconds; a slower display keeps the message longer.
const int32 SCREEN_MESSAGE_FRAMES = 210;

// One slot of the message ring. A countdown of zero means the slot is not drawn, though its text
// stays until the slot is used again.
struct screen_message_line {
  int32 countdown;
  char text[256];
};

// Four int16 fields leave no padding between them, which is what lets render_screen compare two
// records with memcmp. A field of another size could bring in padding bytes and false differences.
struct geometry_record {
  int16 y_offset, x_offset, height, width;
};

// Owned here: made by make_world_surface and freed by free_world_surface. Callers of
// world_surface() get a borrowed pointer that dies when the size or geometry of the view changes.
SDL_Surface* world_pixels = nullptr;
// Describes world_pixels to the renderer and borrows its pixels. It also serves as the mark that
// the records of allocate_screen_records exist.
bitmap_record* world_pixels_structure = nullptr;
screen_mode_data active_mode = {};
bool screen_initialized = false;
int16 world_depth = 16;
int16 interface_depth = 16;

// The geometry of the last frame. The start values match no real view, so the first frame counts
// as changed and sets the screen up.
geometry_record view_geometry = {-32768, -32768, -32768, -32768};
bool last_fullscreen = false;

uint32 frame_rate_ring[FRAME_RATE_STAMPS];
int16 frame_rate_index = 0;
int16 frame_rate_count = 0;

screen_message_line messages[SCREEN_MESSAGE_LINES];
// Starting at the last slot puts the first message in slot 0: (6 + 1) % 7 = 0.
int16 newest_message = 6;

// Set by flag_hud_blit and taken by render_screen, which copies the HUD after the world and then
// clears it.
bool hud_blit_pending = false;
bool in_game_screen = false;

// Where draw_shadowed_text writes. draw_overlays sets it anew for each frame; before the first one
// the surface is null and texts are dropped.
struct {
  SDL_Surface* surface;
  const sdl_font_info* font;
  uint16 style;
} overlay_text_target = {nullptr, nullptr, 0};

// The fatal checks of our own contracts: the caller passed a size that is
// not a row of the table.
void check_size(int16 size, const char* text)
{
  if (size < 0 || size >= NUMBER_OF_VIEW_SIZES) {
    fprintf(stderr, "Assertion failed: %s\n", text);
    abort();
  }
}

// A size read from the preferences that is no row becomes the nearest row.
int16 clamped_size(int16 size)
{
  if (size < 0)
    return 0;
  if (size >= NUMBER_OF_VIEW_SIZES)
    return int16(NUMBER_OF_VIEW_SIZES - 1);
  return size;
}

// Takes a copy of the mode and forces its size and gamma into range, with a warning, so that later
// table lookups by size hold. Null keeps the present mode, and passing active_mode itself just
// checks it again.
void adopt_mode(const screen_mode_data* mode)
{
  if (!mode)
    return;
  active_mode = *mode;
  if (active_mode.size != clamped_size(active_mode.size)) {
    logWarning("screen: view size %d is out of range", int(active_mode.size));
    active_mode.size = clamped_size(active_mode.size);
  }
  if (active_mode.gamma_level < 0 || active_mode.gamma_level > 7) {
    logWarning("screen: gamma level %d is out of range", int(active_mode.gamma_level));
    active_mode.gamma_level = active_mode.gamma_level < 0 ? int16(0) : int16(7);
  }
}

// Clipping comes first because SDL_UpdateRect must not be given an area outside the surface, and
// an all-zero rectangle would update the whole screen. An area with nothing left on the surface is
// skipped.
void update_clipped(SDL_Surface* surface, int32 x, int32 y, int32 width, int32 height)
{
  if (!surface)
    return;
  pixel_rect r = {x, y, width, height};
  if (clip_to_surface(r, surface->w, surface->h))
    SDL_UpdateRect(surface, Sint32(r.x), Sint32(r.y), Uint32(r.width), Uint32(r.height));
}

// A blit between surfaces of one format of 16 or 32 bits, the source
// without a colour key and opaque (an alpha flag with the opaque value and
// no alpha channel blends nothing), is SDL's plain copy of rows; it is made
// here, 64 bytes at a time on ARM.  Any other blit is SDL's.
void blit_frame_surface(SDL_Surface* source, const SDL_Rect& from, SDL_Surface* target, const SDL_Rect& to)
{
  const SDL_PixelFormat& a = *source->format;
  const SDL_PixelFormat& b = *target->format;
  const bool opaque = !(source->flags & SDL_SRCALPHA) || (a.alpha == SDL_ALPHA_OPAQUE && !a.Amask);
  // Equal depth is not enough for a plain copy: two 16-bit surfaces may place their colour bits
  // differently, so the masks are compared too. A surface that needs locking has no dependable
  // pixel pointer before the lock, so it is left to SDL.
  const bool plain = (a.BytesPerPixel == 2 || a.BytesPerPixel == 4) && a.BytesPerPixel == b.BytesPerPixel &&
                     a.BitsPerPixel == b.BitsPerPixel && a.Rmask == b.Rmask && a.Gmask == b.Gmask &&
                     a.Bmask == b.Bmask && a.Amask == b.Amask && !(source->flags & SDL_SRCCOLORKEY) && opaque &&
                     source != target && !SDL_MUSTLOCK(source) && !SDL_MUSTLOCK(target) &&
                     !source->locked && !target->locked;
  if (!plain) {
    // SDL_BlitSurface writes the clipped result back into the target rectangle, so it is given
    // copies and the caller's rectangles stay as they were.
    SDL_Rect f = from, t = to;
    SDL_BlitSurface(source, &f, target, &t);
    return;
  }
  pixel_rect r = {from.x, from.y, from.w, from.h};
  int32 x = to.x, y = to.y;
  // SDL's own blit honours the target's clip rectangle, so the direct copy must do so too.
  // clip_blit trims the source area and the target position together.
  const pixel_rect clip = {target->clip_rect.x, target->clip_rect.y, target->clip_rect.w, target->clip_rect.h};
  if (!clip_blit(r, x, y, source->w, source->h, clip))
    return;
  const pixel_plane in = {static_cast<uint8*>(source->pixels), source->pitch, source->w, source->h};
  const pixel_plane out = {static_cast<uint8*>(target->pixels), target->pitch, target->w, target->h};
  copy_pixels(in, r, out, x, y, int16(a.BytesPerPixel));
}

// Table components have 16 bits and SDL's have 8, so the high byte is kept: 0xFFFF becomes 255 and
// 0x7FFF becomes 127.
void color_table_to_sdl_colors(const color_table& table, SDL_Color* colors)
{
  for (int i = 0; i < 256; ++i) {
    colors[i].r = uint8(table.colors[i].red >> 8);
    colors[i].g = uint8(table.colors[i].green >> 8);
    colors[i].b = uint8(table.colors[i].blue >> 8);
    colors[i].unused = 0;
  }
}

// The world's depth is the screen's: the renderer writes pixels of that size
// into a surface of the screen's format, whatever depth the preferences ask.
void adopt_display_depth()
{
  // Must run after the display is opened, since it reads the depth SDL really gave and not the one
  // asked for. Without a display the depth is 16.
  SDL_Surface* main_surface = SDL_GetVideoSurface();
  int16 depth = 16;
  if (main_surface) {
    const int bits = main_surface->format->BitsPerPixel;
    depth = bits == 8 || bits == 32 ? int16(bits) : int16(16);
    if (bits != 8 && bits != 16 && bits != 32)
      logWarning("screen: the display has %d bits a pixel; the world is drawn at 16", bits);
  }
  // The preference is only compared for the note; active_mode keeps the depth that was asked for.
  if (active_mode.bit_depth != depth)
    logNote("screen: the world is drawn at %d bits, the display's depth", int(depth));
  world_depth = interface_depth = depth;
  // The display's format is handed on only when its depth is the one chosen. A 15-bit display
  // gives depth 16, so null is passed, because its format would not describe 16-bit pixels.
  set_world_pixel_format(depth, depth, main_surface && main_surface->format->BitsPerPixel == depth
                                           ? main_surface->format : nullptr);
}

void free_world_surface()
{
  if (world_pixels)
    SDL_FreeSurface(world_pixels);
  // Null makes a second call harmless and tells render_screen to make a new surface.
  world_pixels = nullptr;
}

int16 viewed_player_index() { return current_player_index; }

} // namespace

// ---- The colour tables and the view record ----

color_table* uncorrected_color_table = nullptr;
// These tables are null until allocate_screen_records has run; code that may come earlier has to
// test them, as open_display_surface does.
color_table* world_color_table = nullptr;
color_table* visible_color_table = nullptr;
color_table* interface_color_table = nullptr;

int16 world_bit_depth() { return world_depth; }
int16 interface_bit_depth() { return interface_depth; }

// ---- Opening the display ----

void open_display_surface(int16 width, int16 height, int16 depth)
{
  printf("screen_sdl->change_screen_mode_a(%i,%i,%i)\n", int(width), int(height), int(depth));
  // SDL frees the previous video surface itself.
  Uint32 flags = SDL_HWSURFACE | SDL_HWPALETTE;
  if (active_mode.fullscreen)
    flags |= SDL_FULLSCREEN;
  // The surface from an earlier call is no longer valid after this, which is why the functions
  // here ask SDL_GetVideoSurface again and keep no pointer of their own.
  SDL_Surface* screen = SDL_SetVideoMode(width, height, depth, flags);
  if (!screen) {
    fprintf(stderr, "Can't open video display (%s)\n", SDL_GetError());
    exit(1);
  }
  // A newly set 8-bit mode does not carry the interface colours, so they are installed again. The
  // table is null when the display is opened before the records exist.
  if (screen->format->BitsPerPixel == 8 && interface_color_table) {
    SDL_Color colors[256];
    color_table_to_sdl_colors(*interface_color_table, colors);
    SDL_SetColors(screen, colors, 0, 256);
  }
  release_hud_buffer();
}

// The records every call here may touch, made once: at start-up by
// initialize_screen, or by the first caller that comes before it.
void allocate_screen_records()
{
  // One pointer stands for the whole set, so a repeated call costs one test and resets nothing.
  // That is why so many functions here can start with this call.
  if (world_pixels_structure)
    return;
  uncorrected_color_table = new color_table();
  world_color_table = new color_table();
  visible_color_table = new color_table();
  interface_color_table = new color_table();
  world_pixels_structure = new bitmap_record();
  // describe_world_surface stores one entry more than the surface has rows, so this holds surfaces
  // up to 1200 rows without a new allocation.
  world_pixels_structure->row_offsets.reserve(1201);
  // The view record may already have been made elsewhere; it is then kept, and its fields below
  // are still set to their defaults.
  if (!world_view)
    world_view = new world_view_state();
  world_view->field_of_view = world_view->target_field_of_view = normal_fov_setting();
  world_view->overhead_map_scale = 3;
  world_view->tunnel_vision_active = false;
  world_view->overhead_map_active = false;
  world_view->terminal_mode_active = false;
  world_view->horizontal_scale = world_view->vertical_scale = 1;
  world_view->effect = _render_effect_none;
}

// The order matters: the mode is adopted before the display is opened, because opening reads the
// fullscreen flag, and the depth is adopted afterwards, because it is read from the new surface. A
// first call also installs the colour callbacks; a later one releases the loaded collections
// instead.
void initialize_screen(screen_mode_data* mode)
{
  if (!screen_initialized) {
    allocate_screen_records();
    set_color_table_installers(install_world_colors, install_interface_colors);
  } else {
    release_all_collections();
  }
  // A world surface made before, even before the first call, is the old
  // mode's; dropping it unfreed would leak it.
  free_world_surface();
  adopt_mode(mode);
  open_display_surface(SCREEN_WIDTH, SCREEN_HEIGHT, 16);
  adopt_display_depth();
  screen_initialized = true;
}

// Adopts the settings without opening the display again. With redraw the screen is blanked and the
// pointer centred; render_screen picks up the new size at its next frame.
void change_screen_mode(screen_mode_data* mode, bool redraw)
{
  adopt_mode(mode);
  if (redraw) {
    check_size(active_mode.size, "msize >= 0 && msize < NUMBER_OF_VIEW_SIZES");
    blank_screen();
    recenter_mouse_pointer();
  }
  // The old stamps would count the pause of the change as frame time, so the ring starts empty and
  // the display shows \"--\" until it is full again.
  frame_rate_index = 0;
  frame_rate_count = 0;
}

screen_mode_data* current_screen_mode() { return &active_mode; }

// Leaves the map and terminal views first, so that play starts in the world view whatever was
// showing before. The fullscreen state is recorded here so that the next frame does not take it
// for a change.
void enter_screen()
{
  allocate_screen_records();
  puts("screen_sdl->enter_screen()");
  if (world_view->overhead_map_active)
    set_overhead_view_mode(false);
  if (world_view->terminal_mode_active)
    set_terminal_view_mode(false);
  world_view->effect = _render_effect_none;
  in_game_screen = true;
  change_screen_mode(&active_mode, true);
  last_fullscreen = active_mode.fullscreen;
  // Clears SDL's record of held modifier keys, so that a key held while entering does not count as
  // still down in play.
  SDL_SetModState(KMOD_NONE);
}

// Leaving reopens the display at the depth the world was drawn in, where initialize_screen asks
// for 16. Clearing in_game_screen makes a later fullscreen change reopen the display directly.
void exit_screen()
{
  in_game_screen = false;
  puts("screen_sdl->exit_screen()");
  open_display_surface(SCREEN_WIDTH, SCREEN_HEIGHT, world_depth);
}

// Returns the view to its defaults and hides old messages by ending their countdowns; their texts
// are left in place. The display and the world surface are not touched.
void reset_screen_state()
{
  allocate_screen_records();
  world_view->horizontal_scale = world_view->vertical_scale = 1;
  world_view->overhead_map_scale = 3;
  world_view->overhead_map_active = false;
  world_view->terminal_mode_active = false;
  restore_default_fov();
  for (screen_message_line& line : messages)
    line.countdown = 0;
}

// ---- Field of view, maps and views ----

namespace {
// The field of view without tunnel vision: wide while the viewed player's extravision lasts,
// otherwise normal, also when there is no player.
float extra_or_normal_fov()
{
  const player_data* viewed = current_player;
  return viewed && viewed->extravision_duration ? extra_fov_setting() : normal_fov_setting();
}
} // namespace

// Sets the current value and the target together, so the view jumps at once. The two
// set_fov_target functions below change the target alone and leave the current value to catch up.
void restore_default_fov()
{
  allocate_screen_records();
  world_view->tunnel_vision_active = false;
  world_view->field_of_view = world_view->target_field_of_view = extra_or_normal_fov();
}

void set_fov_target_extra(bool extra)
{
  allocate_screen_records();
  world_view->target_field_of_view = extra ? extra_fov_setting() : normal_fov_setting();
}

// When tunnel vision is off, or the network game forbids zoom, the target falls back to what
// extravision allows and not simply to the normal field.
void set_fov_target_for_tunnel(bool on)
{
  allocate_screen_records();
  world_view->target_field_of_view = on && net_allows_zoom() ? tunnel_fov_setting() : extra_or_normal_fov();
}

// The flag follows the request even where zoom is forbidden; only the target field of view is held
// back by set_fov_target_for_tunnel.
bool switch_tunnel_vision(bool on)
{
  allocate_screen_records();
  world_view->tunnel_vision_active = on;
  set_fov_target_for_tunnel(on);
  return on;
}

bool tunnel_vision_on()
{
  allocate_screen_records();
  return world_view->tunnel_vision_active;
}

// The scale runs from 1 to 4 and starts at 3, so one step in reaches the limit. False means
// nothing changed, which a caller can use to choose its response.
bool overhead_map_zoom_in()
{
  allocate_screen_records();
  if (world_view->overhead_map_scale >= 4)
    return false;
  world_view->overhead_map_scale += 1;
  return true;
}

bool overhead_map_zoom_out()
{
  allocate_screen_records();
  if (world_view->overhead_map_scale <= 1)
    return false;
  world_view->overhead_map_scale -= 1;
  return true;
}

void set_overhead_view_mode(bool on)
{
  allocate_screen_records();
  world_view->overhead_map_active = on;
}

// Leaving a terminal restarts the frame-rate count through change_screen_mode, without blanking
// the screen. The terminal is marked dirty in both directions so that its contents are drawn
// afresh.
void set_terminal_view_mode(bool on)
{
  allocate_screen_records();
  if (!on)
    change_screen_mode(&active_mode, false);
  world_view->terminal_mode_active = on;
  mark_terminal_dirty(viewed_player_index());
}

void begin_fold_effect(bool leaving)
{
  allocate_screen_records();
  if (fold_effect_setting())
    begin_view_effect(world_view, leaving ? _render_effect_fold_out : _render_effect_fold_in);
}

int16 GetSizeWithHUD(int16 size)
{
  check_size(size, "Size >= 0 && Size < NUMBER_OF_VIEW_SIZES");
  return view_sizes[size].with_hud;
}

int16 GetSizeWithoutHUD(int16 size)
{
  check_size(size, "Size >= 0 && Size < NUMBER_OF_VIEW_SIZES");
  return view_sizes[size].without_hud;
}

// Tells whether the chosen view size has no HUD. It says nothing about the video mode's fullscreen
// flag.
bool game_window_is_full_screen()
{
  check_size(active_mode.size, "msize >= 0 && msize < NUMBER_OF_VIEW_SIZES");
  return !(view_sizes[active_mode.size].flags & _view_show_hud);
}

// Sizes 0 to 2 are centred in the 640 by 320 area above the HUD. Size 1 is 480 by 240: left (640 -
// 480) / 2 = 80, top (320 - 240) / 2 = 40, right 560, bottom 280. Other sizes get the whole 640 by
// 480 screen.
void view_size_destination_rect(int16 size, screen_rectangle* rect)
{
  static const int16 widths[3] = {320, 480, 640};
  static const int16 heights[3] = {160, 240, 320};
  if (size >= 0 && size < 3) {
    rect->left = int16((640 - widths[size]) / 2);
    rect->top = int16((320 - heights[size]) / 2);
    rect->right = int16(rect->left + widths[size]);
    rect->bottom = int16(rect->top + heights[size]);
  } else {
    *rect = {0, 0, SCREEN_HEIGHT, SCREEN_WIDTH};
  }
}

// ---- Fullscreen ----

void apply_fullscreen_setting(bool on)
{
  if (active_mode.fullscreen == on)
    return;
  active_mode.fullscreen = on;
  if (in_game_screen) {
    change_screen_mode(&active_mode, true);
  } else {
    open_display_surface(SCREEN_WIDTH, SCREEN_HEIGHT, world_depth);
    blank_screen();
  }
}

void flip_fullscreen()
{
  // In play the next frames repaint the screen by themselves; outside play nothing else would, so
  // a refresh is asked for here.
  apply_fullscreen_setting(!active_mode.fullscreen);
  if (!in_game_screen)
    refresh_screen_on_activation();
}

// ---- The HUD's blit ----

void flag_hud_blit()
{
  // Nothing is copied yet. Waiting for render_screen puts the HUD on the screen after the world,
  // so a blanked or redrawn frame cannot cover it.
  tell_interface_listener(&interface_listener::hud_blit_flagged);
  hud_blit_pending = true;
}

void blit_hud_buffer(const SDL_Rect& destination)
{
  SDL_Surface* main_surface = SDL_GetVideoSurface();
  SDL_Surface* hud = hud_buffer_surface();
  if (!hud || !main_surface)
    return;
  // The HUD lies in the bottom 160 rows of its 640 by 480 layout, from row 320 down.
  blit_frame_surface(hud, {0, 320, 640, 160}, main_surface, destination);
  update_clipped(main_surface, destination.x, destination.y, destination.w, destination.h);
}

// ---- Whole-screen drawing ----

SDL_Surface* world_surface() { return world_pixels; }
void release_world_surface() { free_world_surface(); }

void blank_screen()
{
  SDL_Surface* main_surface = SDL_GetVideoSurface();
  if (!main_surface)
    return;
  SDL_FillRect(main_surface, nullptr, SDL_MapRGB(main_surface->format, 0, 0, 0));
  // Four zeros mean the whole screen to SDL.
  SDL_UpdateRect(main_surface, 0, 0, 0, 0);
}

void fill_video_surface_black()
{
  // Unlike blank_screen this makes no update call, so the caller can draw more before showing the
  // result.
  SDL_Surface* main_surface = SDL_GetVideoSurface();
  if (main_surface)
    SDL_FillRect(main_surface, nullptr, SDL_MapRGB(main_surface->format, 0, 0, 0));
}

int16 video_surface_width()
{
  const SDL_Surface* screen = SDL_GetVideoSurface();
  return screen ? int16(screen->w) : SCREEN_WIDTH;
}
int16 video_surface_height()
{
  const SDL_Surface* screen = SDL_GetVideoSurface();
  return screen ? int16(screen->h) : SCREEN_HEIGHT;
}

// Shades the world's part of the screen in place and leaves the HUD rows as they are. Calling it
// twice without a new frame between works on pixels that are already shaded.
void shade_world_window()
{
  SDL_Surface* main_surface = SDL_GetVideoSurface();
  if (!main_surface)
    return;
  const view_size_entry& row = view_sizes[active_mode.size];
  const int16 hud = (row.flags & _view_show_hud) ? HUD_HEIGHT : 0;
  if (SDL_MUSTLOCK(main_surface) && SDL_LockSurface(main_surface) < 0)
    return;
  const pixel_plane plane = {static_cast<uint8*>(main_surface->pixels), main_surface->pitch, main_surface->w,
                             main_surface->h};
  const pixel_rect shaded = shade_pixels(plane, {0, 0, row.screen_width, row.screen_height - hud},
                                         int16(main_surface->format->BytesPerPixel),
                                         SDL_MapRGB(main_surface->format, 0, 0, 0));
  if (SDL_MUSTLOCK(main_surface))
    SDL_UnlockSurface(main_surface);
  // The update comes after the unlock because SDL_UpdateRect must not be called on a locked
  // screen.
  update_clipped(main_surface, shaded.x, shaded.y, shaded.width, shaded.height);
}

bool screen_as_bmp(std::vector<uint8>& bytes)
{
  SDL_Surface* main_surface = SDL_GetVideoSurface();
  if (!main_surface)
    return false;
  // Room for the headers, a palette and rows of up to four bytes a pixel.
  const size_t room = 2048 + size_t(main_surface->h) * (size_t(main_surface->w) * 4 + 4);
  // A memory stream cannot grow, so the buffer is made large enough beforehand and cut to the
  // written length below. For 640 by 480 this is 2048 + 480 * 2564 = 1232768 bytes.
  bytes.assign(room, 0);
  SDL_RWops* out = SDL_RWFromMem(bytes.data(), int(room));
  if (!out)
    return false;
  const int result = SDL_SaveBMP_RW(main_surface, out, 0);
  // The position after saving is the file's length. It has to be read before the close, which is
  // why SDL_SaveBMP_RW is told not to close the stream.
  const int written = SDL_RWtell(out);
  SDL_RWclose(out);
  if (result < 0 || written <= 0)
    return false;
  bytes.resize(size_t(written));
  return true;
}

// ---- Messages ----

void show_screen_message(const char* format, ...)
{
  // The new message takes the oldest slot, so an eighth message replaces the first even if that is
  // still showing.
  newest_message = int16((newest_message + 1) % SCREEN_MESSAGE_LINES);
  screen_message_line& line = messages[newest_message];
  line.countdown = SCREEN_MESSAGE_FRAMES;
  va_list arguments;
  va_start(arguments, format);
  // Longer texts are cut to 255 characters and still end in a zero.
  vsnprintf(line.text, sizeof(line.text), format, arguments);
  va_end(arguments);
}

// Age 0 is the newest message and 6 the oldest. Adding two rounds of the ring keeps the index from
// going negative: with slot 0 newest, age 1 gives (0 - 1 + 14) % 7 = 6.
int32 screen_message_countdown(int16 age)
{
  return messages[(newest_message - age + SCREEN_MESSAGE_LINES * 2) % SCREEN_MESSAGE_LINES].countdown;
}
const char* screen_message_text(int16 age)
{
  // Points into the ring itself, so the text changes when the slot is used for another message.
  return messages[(newest_message - age + SCREEN_MESSAGE_LINES * 2) % SCREEN_MESSAGE_LINES].text;
}

// ---- Hooks ----

void screen_new_game_hook() {}
void screen_refresh_hook() {}

// ---- Overlay texts ----

void draw_shadowed_text(int16 x, int16 y, const char* text)
{
  SDL_Surface* surface = overlay_text_target.surface;
  if (!surface || !text)
    return;
  const size_t length = strnlen(text, 255);
  // The black copy goes first, one pixel right and down, so that the white text lies over it and
  // stays readable on bright ground.
  draw_text_string(surface, text, length, int16(x + 1), int16(y + 1), SDL_MapRGB(surface->format, 0, 0, 0),
                   overlay_text_target.font, overlay_text_target.style);
  draw_text_string(surface, text, length, x, y, SDL_MapRGB(surface->format, 0xFF, 0xFF, 0xFF),
                   overlay_text_target.font, overlay_text_target.style);
}

namespace {

// The frame-rate text from the ring of the last stamps, the new one added.
void frame_rate_text(uint32 now, char* text, size_t size)
{
  frame_rate_ring[frame_rate_index] = now;
  frame_rate_index = int16((frame_rate_index + 1) % FRAME_RATE_STAMPS);
  if (frame_rate_count < FRAME_RATE_STAMPS)
    frame_rate_count += 1;
  // Until the ring is full its next slot holds no stamp of this run, so no rate can be given.
  if (frame_rate_count < FRAME_RATE_STAMPS) {
    snprintf(text, size, "--");
    return;
  }
  // After the step above the index stands on the oldest stamp. The unsigned difference stays right
  // when the millisecond counter wraps round to zero.
  const uint32 span = now - frame_rate_ring[frame_rate_index];
  // A zero span would divide by zero and counts as 30. A span of 1000 ms gives 20.00fps; one of
  // 500 ms gives 40, which is shown as 30.00fps.
  const float rate = span ? 20000.0f / float(span) : 30.0f;
  if (rate >= 30.0f)
    snprintf(text, size, "%lu%s", 30UL, ".00fps");
  else
    snprintf(text, size, "%3.2ffps", double(rate));
}

// A full circle is 512 units, so a unit is 360 / 512 = 0.703125 degrees. Angles past the half
// circle are shown as negative: 384 becomes -128, which is -90 degrees, while 256 stays 180.
double folded_degrees(angle a)
{
  int32 value = a;
  if (value > 256)
    value -= 512;
  return double(value) * 0.703125;
}

void draw_overlays(const world_view_state& view, bool at_terminal)
{
  FontDescriptor* font = get_view_font();
  // Set again for each frame because make_world_surface may just have replaced the surface.
  overlay_text_target.surface = world_pixels;
  overlay_text_target.font = font ? font->info : nullptr;
  overlay_text_target.style = font ? uint16(font->style) : 0;
  const int16 L = font ? font->line_height : 12;
  const int16 height = world_pixels ? int16(world_pixels->h) : 0;
  char text[256];

  if (!view.terminal_mode_active) {
    if (fps_display_on && !at_terminal) {
      frame_rate_text(system_ticks_ms(), text, sizeof(text));
      draw_shadowed_text(int16(L / 3), int16(height - L / 3), text);
    } else {
      // While the rate is hidden its ring is kept empty, so that turning it on does not measure
      // across the gap.
      frame_rate_index = 0;
      frame_rate_count = 0;
    }
    if (position_display_on) {
      const int16 x = int16(L / 3);
      // World coordinates have 1024 units to one, so 1536 is shown as 1.500.
      snprintf(text, sizeof(text), "X       = %8.3f", double(view.origin.x) / 1024.0);
      draw_shadowed_text(x, L, text);
      snprintf(text, sizeof(text), "Y       = %8.3f", double(view.origin.y) / 1024.0);
      draw_shadowed_text(x, int16(2 * L), text);
      snprintf(text, sizeof(text), "Z       = %8.3f", double(view.origin.z) / 1024.0);
      draw_shadowed_text(x, int16(3 * L), text);
      snprintf(text, sizeof(text), "Polygon = %8d", int(view.origin_polygon_index));
      draw_shadowed_text(x, int16(4 * L), text);
      snprintf(text, sizeof(text), "Yaw     = %8.3f", folded_degrees(view.yaw));
      draw_shadowed_text(x, int16(5 * L), text);
      snprintf(text, sizeof(text), "Pitch   = %8.3f", folded_degrees(view.pitch));
      draw_shadowed_text(x, int16(6 * L), text);
    }
  }

  int16 y = position_display_on ? int16(7 * L) : L;
  // Runs from the oldest slot to the newest, which puts the newest message lowest. Slots that have
  // run out take no line, so the rest move up.
  for (int16 k = SCREEN_MESSAGE_LINES - 1; k >= 0; --k) {
    screen_message_line& line =
        messages[(newest_message - k + SCREEN_MESSAGE_LINES) % SCREEN_MESSAGE_LINES];
    if (line.countdown > 0) {
      line.countdown -= 1;
      draw_shadowed_text(int16(L / 3), y, line.text);
      y = int16(y + L);
    }
  }

  const Console* console = Console::shared();
  if (console->m_active && !console->m_displayBuffer.empty())
    draw_shadowed_text(int16(L / 3), int16(height - L / 3), console->m_displayBuffer.c_str());
}

// A new world surface of the world size in the screen's format.
void make_world_surface(int16 width, int16 height)
{
  SDL_Surface* main_surface = SDL_GetVideoSurface();
  free_world_surface();
  // Taking the display's depth and masks makes the copy to the screen a plain one in
  // blit_frame_surface, with no conversion of pixels.
  const SDL_PixelFormat* f = main_surface->format;
  world_pixels = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, f->BitsPerPixel, f->Rmask, f->Gmask,
                                      f->Bmask, f->Amask);
  if (!world_pixels) {
    show_string_set_alert(fatalError, 128, 14, -1);
    exit(1);
  }
  if (world_pixels->format->BitsPerPixel == 8) {
    SDL_Color colors[256];
    color_table_to_sdl_colors(*world_color_table, colors);
    SDL_SetColors(world_pixels, colors, 0, 256);
  }
}

// Run for each frame, since the pixel pointer and the pitch belong to a surface that may have been
// replaced. The record borrows the pixels and must not outlive them.
void describe_world_surface()
{
  bitmap_record& b = *world_pixels_structure;
  b.width = int16(world_pixels->w);
  b.height = int16(world_pixels->h);
  b.bytes_per_row = int16(world_pixels->pitch);
  b.flags = 0;
  b.bit_depth = world_depth;
  b.external_pixels = static_cast<uint8*>(world_pixels->pixels);
  b.external_length = int32(world_pixels->pitch) * int32(world_pixels->h);
  b.row_offsets.assign(size_t(world_pixels->h) + 1, 0);
  fill_bitmap_row_addresses(b);
}

// In high resolution the world surface is copied one to one. Otherwise it is the small picture,
// and double_pixels writes it enlarged straight into the screen, which therefore has to be locked
// where SDL asks for it.
void copy_world_to_screen(const frame_geometry& g)
{
  SDL_Surface* main_surface = SDL_GetVideoSurface();
  if (g.high_resolution) {
    blit_frame_surface(world_pixels, {0, 0, Uint16(world_pixels->w), Uint16(world_pixels->h)}, main_surface,
                       {g.destination_x, g.destination_y, Uint16(g.view_width), Uint16(g.view_height)});
  } else {
    if (SDL_MUSTLOCK(main_surface) && SDL_LockSurface(main_surface) < 0)
      return;
    const pixel_plane source = {static_cast<uint8*>(world_pixels->pixels), world_pixels->pitch, world_pixels->w,
                                world_pixels->h};
    const pixel_plane screen = {static_cast<uint8*>(main_surface->pixels), main_surface->pitch, main_surface->w,
                                main_surface->h};
    double_pixels(source, screen, g.destination_x, g.destination_y,
                  int16(main_surface->format->BytesPerPixel));
    if (SDL_MUSTLOCK(main_surface))
      SDL_UnlockSurface(main_surface);
  }
  update_clipped(main_surface, g.destination_x, g.destination_y, g.view_width, g.view_height);
}

} // namespace

// Draws one frame: the view record is filled from the viewed player, the map and terminal modes
// are brought into line, the geometry is worked out, the world surface is remade if needed, and
// then the view, the overlays and the HUD are drawn in that order. Without a display, a view
// record or a player it does nothing.
void render_screen(int16 ticks_elapsed)
{
  SDL_Surface* main_surface = SDL_GetVideoSurface();
  if (!main_surface || !world_view || !current_player)
    return;
  world_view_state& view = *world_view;
  const player_data& viewed = *current_player;
  const int16 viewed_index = viewed_player_index();

  view.ticks_elapsed = ticks_elapsed;
  view.yaw = viewed.facing;
  view.pitch = viewed.elevation;
  view.shading_mode = viewed.infravision_duration ? _shading_infravision : _shading_normal;
  view.tick_count = dynamic_world ? uint32(dynamic_world->tick_count) : 0;
  view.carried_light_intensity = viewed.weapon_intensity;

  // The player's flag and the map setting decide; the view's own flag just follows them, and is
  // switched only when it differs.
  if ((viewed.flags & _player_shows_overhead_map) && map_view_setting()) {
    if (!view.overhead_map_active)
      set_overhead_view_mode(true);
  } else if (view.overhead_map_active) {
    set_overhead_view_mode(false);
  }

  const bool at_terminal = player_at_terminal(viewed_index);
  // The two branches run only on the frame where the player reaches or leaves a terminal, so the
  // display area is not set again for each frame.
  if (at_terminal && !view.terminal_mode_active) {
    gp2x_set_display_area(160, 40, 320, 240);
    set_terminal_view_mode(true);
  } else if (!at_terminal && view.terminal_mode_active) {
    gp2x_set_display_area(0, 0, 640, 480);
    set_terminal_view_mode(false);
  }

  check_size(active_mode.size, "msize >= 0 && msize < NUMBER_OF_VIEW_SIZES");
  // Has to follow the map and terminal switches above, because both flags shape the geometry.
  const frame_geometry g = compose_frame_geometry(active_mode.size, int16(main_surface->w), int16(main_surface->h),
                                                  view.terminal_mode_active, view.overhead_map_active,
                                                  active_mode.high_resolution);
  bool changed = false;
  if (active_mode.fullscreen != last_fullscreen) {
    last_fullscreen = active_mode.fullscreen;
    changed = true;
  }
  // The values stand in the record's field order: y offset, x offset, height, width.
  const geometry_record now = {g.view_y_offset, g.view_x_offset, g.view_height, g.view_width};
  if (memcmp(&now, &view_geometry, sizeof(now)) != 0) {
    view_geometry = now;
    changed = true;
  }

  view.screen_width = g.world_width;
  view.screen_height = g.world_height;
  view.reference_width = int16(2 * g.world_height);
  prepare_view_frame(&view);

  // A changed position at the same size also leads here, because the old picture would remain
  // visible around the new one. Blanking wipes the HUD as well, so its panel is redrawn when the
  // geometry has one.
  if (!world_pixels || world_pixels->w != g.world_width || world_pixels->h != g.world_height || changed) {
    blank_screen();
    if (g.hud_height)
      redraw_interface_panel();
    make_world_surface(g.world_width, g.world_height);
  }
  describe_world_surface();

  // The player's camera is the starting point. The hooks' camera comes first, then a script
  // camera, then the chase camera, and the first that is active decides.
  view.origin = viewed.camera_location;
  view.origin_polygon_index = viewed.camera_polygon_index;
  scripted_view camera;
  if (script_hook_camera_active()) {
    // The hooks' camera has the view.
  } else if (advance_script_camera(camera)) {
    view.origin = camera.location;
    view.origin_polygon_index = camera.polygon_index;
    view.yaw = camera.yaw;
    view.pitch = camera.pitch;
    view.weapons_in_hand_shown = false;
  } else {
    // The chase camera works on copies, so the player's view stays whole when it declines.
    world_coord3d position = view.origin;
    int16 polygon = view.origin_polygon_index;
    angle yaw = view.yaw, pitch = view.pitch;
    const bool chasing = chase_cam_where(position, polygon, yaw, pitch);
    if (chasing) {
      view.origin = position;
      view.origin_polygon_index = polygon;
      view.yaw = yaw;
      view.pitch = pitch;
    }
    // The weapon in hand belongs to the view through the player's eyes; from behind the player it
    // would float in front of the camera.
    view.weapons_in_hand_shown = !chasing;
  }

  // A terminal or the overhead map takes the world's place; the map shows
  // what the view sees, so the visibility is built for it too.
  begin_world_view(&view);
  apply_automap_mode();
  if (view.terminal_mode_active) {
    render_terminal_view(&view);
  } else {
    build_world_visibility(&view);
    if (view.overhead_map_active)
      render_overhead_view(&view);
    else
      rasterize_world_view(&view, world_pixels_structure);
  }

  // The crosshair and the overlays go into the world surface, so they must be drawn after the
  // world and before the copy to the screen. In low resolution they are enlarged with it.
  if (!view.overhead_map_active && !view.terminal_mode_active && net_allows_crosshair() && crosshair_is_on())
    draw_crosshair(world_pixels);
  draw_overlays(view, at_terminal);

  copy_world_to_screen(g);

  // The HUD goes straight to the screen, and only when it was flagged; on other frames the last
  // copy stays in place.
  if (hud_blit_pending) {
    blit_hud_buffer({g.hud_x, g.hud_y, Uint16(g.hud_width), Uint16(HUD_HEIGHT)});
    hud_blit_pending = false;
  }
}

void render_terminal_view(world_view_state* view)
{
  if (!world_pixels)
    return;
  // Drawing calls go to the world surface until restore_drawing_surface, so the pair must stay
  // together: a return between them would leave later drawing aimed at the wrong surface.
  redirect_drawing_to_world();
  const view_terminal_data frame = {0, 0, view->screen_height, view->screen_width, 0};
  render_computer_interface(&frame);
  restore_drawing_surface();
}

void render_overhead_view(world_view_state* view)
{
  if (!world_pixels)
    return;
  // The surface still holds the last frame, which would show through wherever the map draws
  // nothing.
  SDL_FillRect(world_pixels, nullptr, SDL_MapRGB(world_pixels->format, 0, 0, 0));
  overhead_map_data request = {};
  request.mode = _rendering_game_map;
  request.scale = view->overhead_map_scale;
  request.origin = {view->origin.x, view->origin.y};
  request.origin_polygon_index = view->origin_polygon_index;
  request.half_width = view->half_screen_width;
  request.half_height = view->half_screen_height;
  request.width = view->screen_width;
  request.height = view->screen_height;
  redirect_drawing_to_world();
  render_overhead_map(&request);
  restore_drawing_surface();
}
