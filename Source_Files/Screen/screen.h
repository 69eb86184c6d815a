// The game view on the screen: its messages and its teleport fold.
#ifndef CORVANE_SCREEN_H
#define CORVANE_SCREEN_H

// A message formatted like printf, shown over the view for a while.
void show_screen_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The fold of a teleport on the view: arriving, or leaving.
void begin_fold_effect(bool leaving);

// Declared ahead of its module.
// Fills the screen surface black and updates the whole screen.
void blank_screen();
#include <vector>
struct screen_mode_data;
void render_screen(int16 ticks_elapsed);

struct world_view_state;
// The viewed player's terminal, or the overhead map, in place of the world.
void render_terminal_view(world_view_state* view);
void render_overhead_view(world_view_state* view);
void reset_screen();
void enter_screen();
void exit_screen();
void darken_world_window();
void screen_refresh_hook();
void change_screen_mode(screen_mode_data* mode, bool redraw);
bool screen_mode_in_use_is_fullscreen();
void toggle_fullscreen();
void set_tunnel_vision(bool on);
bool tunnel_vision_on();
void fill_screen_with_interface_color(int16 color_index);
void fill_video_surface_black();
void draw_view_font_text(const char* text, int16 x, int16 y, uint8 red, uint8 green, uint8 blue);
int16 view_font_text_width(const char* text);
int16 view_font_height();
int16 video_surface_width();
int16 video_surface_height();
int16 main_menu_button_at(int16 x, int16 y);
bool track_main_menu_button(int16 item);
bool screen_as_bmp(std::vector<uint8>& bytes);
struct graphics_preferences_data;
struct SDL_Surface;
// The surface the world is drawn into; none before the screen opens.
SDL_Surface* world_pixels_surface();
void initialize_screen(screen_mode_data* mode);
// The field of view eases toward the extravision value (or back to the
// normal one); at once at the viewed player's value.
void set_fov_target_extra(bool extra);
void restore_default_fov();
struct screen_rectangle;
// The place of view size 0..3 on the 640 by 480 screen.
void view_size_destination_rect(int16 size, screen_rectangle* rectangle);

// Declared ahead of its module.
// Whether the active view size has no HUD; the HUD asks for its blit.
bool game_window_is_full_screen();
void flag_hud_blit();

#endif
