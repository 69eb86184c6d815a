#include "shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include <SDL.h>
#include <SDL_net.h>

#include "FileHandler.h"
#include "Logging.h"
#include "TextStrings.h"
#include "XML_Loader_SDL.h"
#include "alert_dialog.h"
#include "configuration_tree.h"
#include "find_files.h"
#include "game_wad.h"
#include "fades.h"
#include "gp2x_buttons.h"
#include "gp2x_menus.h"
#include "images.h"
#include "input_task.h"
#include "interface.h"
#include "main_loop.h"
#include "music.h"
#include "preferences.h"
#include "screen.h"
#include "screen_drawing.h"
#include "sdl_dialogs.h"
#include "sdl_fonts.h"
#include "terminals.h"
#include "shapes.h"
#include "solenari2.h"
#include "sound_manager.h"
#include "mytm.h"
#include "platform_menu.h"
#include "shell_options.h"
#include "wad.h"

namespace {

bool shutdown_done = false;

// What Core asks of the subsystems above it.
void install_core_services()
{
  set_alert_dialog_form(run_alert_dialog);
  set_wad_purging_allocator(allocate_with_purge);
  saved_game_services services;
  services.pause_game = pause_game;
  services.resume_game = resume_game;
  services.hide_mouse_cursor = hide_mouse_cursor;
  services.choose_save_slot = choose_save_slot;
  services.choose_saved_game_slot = choose_saved_game_slot;
  services.write_saved_game = write_saved_game;
  set_saved_game_services(services);
}

void set_directories()
{
  FileSpecifier default_data_dir("./data");
  local_data_dir = FileSpecifier("./data");
  data_search_path.clear();
  data_search_path.push_back(default_data_dir);
  data_search_path.push_back(local_data_dir);
  preferences_dir = local_data_dir;
  saved_games_dir = local_data_dir;
  saved_games_dir.append_part("Saved Games");
  recordings_dir = local_data_dir;
  recordings_dir.append_part("Recordings");

  FileSpecifier zml_dir = local_data_dir;
  zml_dir.append_part("ZML");
  FileSpecifier themes_dir = local_data_dir;
  themes_dir.append_part("Themes");
  // A directory that cannot be made does not stop the start.
  for (FileSpecifier* dir : {&local_data_dir, &saved_games_dir, &recordings_dir, &zml_dir, &themes_dir})
    mkdir(dir->get_path(), 0777);
}

// The default music file, when there is one, is the intro music.
void initialize_intro_music()
{
  FileSpecifier file;
  if (get_default_music_file(file))
    set_intro_music_file(file);
}

} // namespace

void initialize_application()
{
  // Before SDL starts: SDL then keeps its own handlers, which post the quit
  // from inside the signal, out.
  install_quit_signal_handlers();
  Uint32 flags = SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK;
  if (!option_nosound)
    flags |= SDL_INIT_AUDIO;
  if (option_debug)
    flags |= SDL_INIT_NOPARACHUTE;
  if (SDL_Init(flags) < 0) {
    fprintf(stderr, "Couldn't initialize SDL (%s)\n", SDL_GetError());
    exit(1);
  }
  SDL_WM_SetCaption("Corvane", "Corvane");
  atexit(shutdown_application);
  install_core_services();
  gp2x_map_registers();

  SDL_JoystickOpen(0);
  printf("Joystick Inited\n");

  if (SDLNet_Init() < 0) {
    fprintf(stderr, "Couldn't initialize SDL_net (%s)\n", SDLNet_GetError());
    exit(1);
  }

  set_directories();

  setup_configuration_tree();
  load_zml_scripts();
  if (!string_set_exists(128) || !string_set_exists(129)) {
    fprintf(stderr, "Can't find required text strings (missing ZML?).\n");
    exit(1);
  }

  initialize_preferences();
  read_control_scheme_file();
  // The screen mode of the command line wins over the stored one.
  screen_mode_data& mode = graphics_prefs->screen_mode;
  mode.acceleration = 0;
  if (option_fullscreen)
    mode.fullscreen = true;
  if (option_windowed)
    mode.fullscreen = false;
  preferences_save();

  mytm_initialize();
  open_fonts_file();
  initialize_sound_manager(sound_prefs);
  initialize_intro_music();
  initialize_keyboard_controller();
  initialize_screen(&graphics_prefs->screen_mode);
  start_world_subsystems();
  open_interface_fonts();
  // The stored path need not be terminated.
  const char* theme_dir = environment_prefs->theme_dir;
  FileSpecifier theme(std::string(theme_dir, strnlen(theme_dir, sizeof(environment_prefs->theme_dir))));
  initialize_dialogs(theme);
  initialize_terminal_manager();
  initialize_shape_handler();
  allocate_fade_state();
  start_images_access();
  environment_apply();
  // A damaged preferences file set aside is told in the window too.
  show_preferences_notice();
  initialize_game_state();
}

void shutdown_application()
{
  if (shutdown_done)
    return;
  shutdown_done = true;
  gp2x_release_registers();
  SDLNet_Quit();
  SDL_Quit();
  // The menu program takes the process over: nothing buffered survives it.
  flush_log_file();
  fflush(nullptr);
  hand_back_to_platform_menu();
}
