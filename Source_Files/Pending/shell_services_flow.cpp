// Stand-ins for what the game flow calls in modules not built yet: each
// reports its call and does the least its callers need.
#include <SDL.h>

#include "ChaseCam.h"
#include "XML_LevelScript.h"
#include "fades.h"
#include "find_files.h"
#include "game_wad.h"
#include "game_window.h"
#include "images.h"
#include "music.h"
#include "network.h"
#include "overhead_map.h"
#include "preferences.h"
#include "render.h"
#include "screen.h"
#include "sdl_dialogs.h"
#include "sdl_fonts.h"
#include "terminals.h"
#include "shapes.h"
#include "sound_manager.h"
#include "standin_hooks.h"

namespace {
bool call(const char* name, std::initializer_list<int32> arguments = {}, int32 answer = 0)
{
  return report_standin_call(name, arguments, answer) != 0;
}
} // namespace

// Stand in for the colour fades: each ends at once.
void run_screen_fade(int16 type) { call("run_screen_fade", {type}); }
void begin_screen_fade(int16 type) { call("begin_screen_fade", {type}); }
bool screen_fade_running() { return call("screen_fade_running"); }
void show_world_colors() { call("show_world_colors"); }
void change_gamma_level(int16 level) { call("change_gamma_level", {level}); }
void force_liquid_effect_updates(int16 count) { call("force_liquid_effect_updates", {count}); }

// Stand in for the images file and the map file's pictures: none.
bool images_picture_exists(int16 picture) { return call("images_picture_exists", {picture}); }
bool build_picture_color_table(int16 picture) { return call("build_picture_color_table", {picture}); }
void draw_full_screen_picture(int16 picture) { call("draw_full_screen_picture", {picture}); }
bool scenario_picture_exists(int16 picture) { return call("scenario_picture_exists", {picture}); }
void show_scenario_picture(int16 picture, bool slow) { call("show_scenario_picture", {picture, slow}); }

// Stand in for the HUD panel.
void draw_panels() { call("draw_panels"); }
void scroll_inventory(int16 direction) { call("scroll_inventory", {direction}); }

// Stand in for the music player: no music plays.
void start_intro_music() { call("start_intro_music"); }
void music_idle_proc() {}
void fade_out_music(int16 duration) { call("fade_out_music", {duration}); }
bool music_playing() { return false; }
void stop_music() { call("stop_music"); }

// Stand in for the sound manager's volume, tracked sounds and button sounds.
void update_tracked_sounds() {}
void set_sound_manager_volume(int16 volume) { call("set_sound_manager_volume", {volume}); }
int16 interface_button_sound(int16 which) { return int16(which + 1); }

// Stand in for the screen: nothing is drawn; the surface is 640 by 480 and
// the view font 6 pixels a character, 12 high.
void render_screen(int16 ticks) { call("render_screen", {ticks}); }
void reset_screen() { call("reset_screen"); }
void enter_screen() { call("enter_screen"); }
void exit_screen() { call("exit_screen"); }
void darken_world_window() { call("darken_world_window"); }
void screen_refresh_hook() { call("screen_refresh_hook"); }
void change_screen_mode(screen_mode_data*, bool) { call("change_screen_mode"); }
bool screen_mode_in_use_is_fullscreen() { return false; }
void toggle_fullscreen() { call("toggle_fullscreen"); }
void set_tunnel_vision(bool on) { call("set_tunnel_vision", {on}); }
bool tunnel_vision_on() { return false; }
void fill_screen_with_interface_color(int16 color_index) { call("fill_screen_with_interface_color", {color_index}); }
void fill_video_surface_black() { call("fill_video_surface_black"); }
void draw_view_font_text(const char* text, int16 x, int16 y, uint8 red, uint8 green, uint8 blue)
{
  report_standin_call("draw_view_font_text", {x, y, red, green, blue}, 0, text);
}
int16 view_font_text_width(const char* text) { return int16(6 * strlen(text)); }
int16 view_font_height() { return 12; }
int16 video_surface_width() { return 640; }
int16 video_surface_height() { return 480; }
int16 main_menu_button_at(int16 x, int16 y) { return int16(report_standin_call("main_menu_button_at", {x, y}, NONE)); }
bool track_main_menu_button(int16 item) { return call("track_main_menu_button", {item}, 1); }
bool screen_as_bmp(std::vector<uint8>&) { return false; }

// Stand in for the overhead map's zoom, the chase camera and the crosshair.
bool zoom_overhead_map_out() { return call("zoom_overhead_map_out"); }
bool zoom_overhead_map_in() { return call("zoom_overhead_map_in"); }
void chase_cam_switch_sides() { call("chase_cam_switch_sides"); }
void chase_cam_set_active(bool on) { call("chase_cam_set_active", {on}); }
void crosshair_set_active(bool on) { call("crosshair_set_active", {on}); }
bool crosshair_active() { return false; }

// Stand in for the shapes file: nothing is loaded.
void unload_all_collections() { call("unload_all_collections"); }

// Stand in for the level script's movies and end screens: none.
void select_level_movie(int16 level) { call("select_level_movie", {level}); }
void select_end_screens(int16* first_picture, int16* count)
{
  *first_picture = 0;
  *count = int16(report_standin_call("select_end_screens", {}, 0));
}

// Stand in for the preferences dialog and the start-level chooser, which
// takes the first level.
void handle_preferences() { call("handle_preferences"); }
int16 run_start_level_dialog(const std::vector<entry_point>& levels)
{
  return int16(report_standin_call("run_start_level_dialog", {int32(levels.size())}, levels.empty() ? -1 : 0));
}

// Stand in for the network games: none is gathered or joined.
const game_info* net_get_game_data() { return nullptr; }
void net_get_player_start(int16, player_start_data*) {}
bool net_start_game() { return false; }
bool net_stop_protocol() { return call("net_stop_protocol", {}, 1); }
void net_leave_network() { call("net_leave_network"); }
bool net_await_game_data(uint32*) { return false; }
bool net_load_received_level() { return false; }
void open_network_microphone() {}
void open_network_speaker() {}
void close_network_microphone() {}
void close_network_speaker() {}
void network_speaker_idle_proc() {}
void network_microphone_idle_proc() {}
void SendChatMessage(const std::string&) {}
std::string net_chat_prompt() { return ":"; }
bool host_network_game() { return call("host_network_game"); }
int join_network_game() { return int(report_standin_call("join_network_game", {}, 0)); }
void show_postgame_carnage_report() { call("show_postgame_carnage_report"); }

// Stand in for the start-up of the subsystems not built yet.
void initialize_fonts() { call("initialize_fonts"); }
void initialize_sound_manager(const sound_preferences_data*) { call("initialize_sound_manager"); }
void set_intro_music_file(FileSpecifier&) { call("set_intro_music_file"); }
void initialize_screen(screen_mode_data*) { call("initialize_screen"); }
void init_interface_fonts() { call("init_interface_fonts"); }
void initialize_dialogs(FileSpecifier&) { call("initialize_dialogs"); }
void initialize_terminal_manager() { call("initialize_terminal_manager"); }
void initialize_shape_handler() { call("initialize_shape_handler"); }
void initialize_fades() { call("initialize_fades"); }
void initialize_images_manager() { call("initialize_images_manager"); }
