// The video mode, the view record and the composition of each game frame.
#ifndef CORVANE_SCREEN_H
#define CORVANE_SCREEN_H

#include <vector>

#include "cstypes.h"

struct SDL_Rect;
struct SDL_Surface;
struct color_table;
struct screen_mode_data;
struct screen_rectangle;
struct world_view_state;

// ---- The video mode ----

// The first call makes the colour tables, the view record and the world's
// bitmap header; every call takes the mode and opens the 640x480 screen.
void initialize_screen(screen_mode_data* mode);
// The colour tables, the view record and the bitmap header, made at once
// when a caller comes before initialize_screen.
void allocate_screen_records();
void open_display_surface(int16 width, int16 height, int16 depth);
// Takes the mode; with redraw the screen is blanked and the mouse centred.
void change_screen_mode(screen_mode_data* mode, bool redraw);
screen_mode_data* current_screen_mode();
void enter_screen();
void exit_screen();
// At each game start: scales, zoom, views, field of view and messages.
void reset_screen_state();
// The depths the world and the interface are drawn at: the display's.
int16 world_bit_depth();
int16 interface_bit_depth();

// ---- One frame ----

void render_screen(int16 ticks_elapsed);
// The viewed player's terminal, or the overhead map, in place of the world.
void render_terminal_view(world_view_state* view);
void render_overhead_view(world_view_state* view);
// The surface the world is drawn into; none before the first frame.
SDL_Surface* world_surface();
// Tests and tools: frees the world surface, as before the first frame.
void release_world_surface();
// Shadowed white text on the overlay's surface (the world surface).
void draw_shadowed_text(int16 x, int16 y, const char* text);

// A message formatted like printf, shown over the view for 210 frames.
void show_screen_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The message lines by age (0 the newest): frames left, and text.
int32 screen_message_countdown(int16 age);
const char* screen_message_text(int16 age);

// ---- Views, field of view and zoom ----

// The fold of a teleport on the view: arriving, or leaving.
void begin_fold_effect(bool leaving);
// The field of view eases toward the extravision value (or back to the
// normal one); at once at the viewed player's value.
void set_fov_target_extra(bool extra);
void restore_default_fov();
void set_fov_target_for_tunnel(bool on);
bool switch_tunnel_vision(bool on);
bool tunnel_vision_on();
// One step of zoom while it can go; whether it changed.
bool overhead_map_zoom_in();
bool overhead_map_zoom_out();
void set_overhead_view_mode(bool on);
void set_terminal_view_mode(bool on);

// ---- View sizes ----

int16 GetSizeWithHUD(int16 size);
int16 GetSizeWithoutHUD(int16 size);
// The active size shows no HUD.
bool game_window_is_full_screen();
// Sizes 0 to 2 centred in the 640x320 area; 3 the whole screen.
void view_size_destination_rect(int16 size, screen_rectangle* rect);

// ---- The whole screen ----

void apply_fullscreen_setting(bool on);
void flip_fullscreen();
// The HUD was redrawn: the next frame copies its area to the screen.
void flag_hud_blit();
void blit_hud_buffer(const SDL_Rect& destination);
// Fills the screen surface black and updates the whole screen.
void blank_screen();
// Black on every other pixel of the view area (the paused game).
void shade_world_window();
void fill_video_surface_black();
int16 video_surface_width();
int16 video_surface_height();
// The screen in BMP form.
bool screen_as_bmp(std::vector<uint8>& bytes);
void screen_new_game_hook();
void screen_refresh_hook();

// ---- Colours ----

// Allocated by the first initialize_screen.
extern color_table* uncorrected_color_table;
extern color_table* world_color_table;
extern color_table* visible_color_table;
extern color_table* interface_color_table;
void adopt_gamma_level(int16 level);
void install_world_colors(color_table* table);
void install_interface_colors(color_table* table);
void grey_ramp_color_table(color_table* table);
void push_colors_to_display(const color_table* table);
void present_color_tables(const color_table* interface_table, const color_table* world_table);
void redraw_hud_and_colors();

// Declared ahead of its module.
// Whether the active view size has no HUD; the HUD asks for its blit.
bool game_window_is_full_screen();
void flag_hud_blit();

#endif
