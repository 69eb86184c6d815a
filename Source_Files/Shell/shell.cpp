#include "shell.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include <SDL.h>
#include <SDL_net.h>

#include "FileHandler.h"
#include "TextStrings.h"
#include "XML_Loader_SDL.h"
#include "XML_ParseTreeRoot.h"
#include "mytm.h"
#include "platform_menu.h"
#include "shell_options.h"

namespace {

bool shutdown_done = false;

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

} // namespace

void initialize_application()
{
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

  mytm_initialize();
}

void shutdown_application()
{
  if (shutdown_done)
    return;
  shutdown_done = true;
  SDLNet_Quit();
  SDL_Quit();
  hand_back_to_platform_menu();
}
