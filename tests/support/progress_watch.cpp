/*
 * Hears one-line progress dialogs through a hook on the dialog pump. The constructor readies
 * fonts, video and theme, empties SDL's event queue and installs the hook; the destructor takes it
 * out again. The last dialog and message seen tell a new message from a repeated pass.
 */
#include "progress_watch.h"

#include <SDL.h>

#include "FileHandler.h"
#include "configuration_tree.h"
#include "font_fixtures.h"
#include "sdl_dialogs.h"
#include "sdl_widgets.h"

progress_watch::progress_watch()
{
  static bool fonts_opened = false;
  if (!fonts_opened) {
    // The Fonts file stays open for the rest of the test program.
    static fontfx::fonts_directory fonts;
    setup_configuration_tree();
    fonts_opened = true;
  }
  video_started = !SDL_WasInit(SDL_INIT_VIDEO);
  if (video_started)
    SDL_InitSubSystem(SDL_INIT_VIDEO);
  if (!SDL_GetVideoSurface())
    SDL_SetVideoMode(640, 480, 16, SDL_SWSURFACE);
  FileSpecifier no_theme("/nonexistent-theme");
  initialize_dialogs(no_theme);
  SDL_Event e;
  while (SDL_PollEvent(&e))
    ;
  set_dialog_pass_hook([this](dialog& d) { on_pass(d); });
}

progress_watch::~progress_watch()
{
  // The hook holds this object's address, so it must not outlive it.
  set_dialog_pass_hook(dialog_pass_hook());
  SDL_Event e;
  while (SDL_PollEvent(&e))
    ;
  if (video_started)
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool progress_watch::dialog_open() const { return top_dialog != nullptr; }

void progress_watch::clear()
{
  shown.clear();
  dialog_count = 0;
  last_dialog = nullptr;
  last_message.clear();
}

void progress_watch::on_pass(dialog& d)
{
  if (d.get_widgets().size() != 1)
    return;
  const w_static_text* line = dynamic_cast<const w_static_text*>(d.get_widgets()[0]);
  if (!line)
    return;
  const std::string message = line->get_text();
  // "A" at two passes of one dialog is stored once; "A" in a second dialog is stored again.
  if (&d != last_dialog)
    ++dialog_count;
  else if (message == last_message)
    return;
  shown.push_back(message);
  last_dialog = &d;
  last_message = message;
}
