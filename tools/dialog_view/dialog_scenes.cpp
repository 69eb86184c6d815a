#include "dialog_scenes.h"

#include <SDL.h>

#include "FileHandler.h"
#include "alert_dialog.h"
#include "configuration_tree.h"
#include "sdl_dialogs.h"
#include "sdl_fonts.h"
#include "sdl_widgets.h"
#include "shell_clock.h"

namespace dialog_view {

namespace {

uint32 counted_milliseconds = 0;
uint32 counting_clock() { return ++counted_milliseconds; }

const char* const THEMES[] = {"Default", "Slate"};

std::string lower(std::string text)
{
  for (char& c : text)
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
  return text;
}

// A dialog of the simple widgets: a title, texts, a lone button and a pair
// side by side.
void run_button_dialog()
{
  dialog d;
  d.append_widget(new w_static_text("BUTTONS AND TEXTS", 0, 1));
  d.append_widget(new w_spacer(get_dialog_space(4)));
  d.append_widget(new w_static_text("A message in the message font,", 4, 8));
  d.append_widget(new w_static_text("and a name in the label font.", 2, 4));
  d.append_widget(new w_spacer(get_dialog_space(4)));
  d.append_widget(new w_button("A LONE BUTTON", close_dialog_accept, &d));
  d.append_widget(new w_spacer(get_dialog_space(4)));
  d.append_widget(new w_left_button("ACCEPT", close_dialog_accept, &d));
  d.append_widget(new w_right_button("CANCEL", close_dialog_reject, &d));
  d.run_modal(false);
}

void run_alert()
{
  run_alert_dialog("The alert breaks a long message into lines that fit the dialog, and waits for its one button.",
                   infoError);
}

// The dialog's rectangle of the screen as the dialog drew it (the display's
// gamma ramps, which the idle step's fades move, are left out); empty when
// it does not lie on the screen.
void screen_rectangle(const SDL_Rect& r, rgb_image& out)
{
  out = rgb_image();
  SDL_Surface* s = SDL_GetVideoSurface();
  if (!s || r.x < 0 || r.y < 0 || r.x + r.w > s->w || r.y + r.h > s->h)
    return;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) < 0)
    return;
  out.width = r.w;
  out.height = r.h;
  const int bpp = s->format->BytesPerPixel;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) {
      const uint8* p = static_cast<const uint8*>(s->pixels) + size_t(y) * s->pitch + size_t(x) * size_t(bpp);
      uint32 value = 0;
      for (int b = 0; b < bpp; ++b)
        value |= uint32(p[b]) << (SDL_BYTEORDER == SDL_LIL_ENDIAN ? 8 * b : 8 * (bpp - 1 - b));
      uint8 red, green, blue;
      SDL_GetRGB(value, s->format, &red, &green, &blue);
      out.pixels.insert(out.pixels.end(), {red, green, blue});
    }
  if (SDL_MUSTLOCK(s))
    SDL_UnlockSurface(s);
}

} // namespace

std::vector<dialog_scene> dialog_scenes()
{
  struct kind {
    const char* name;
    std::function<void()> run;
    std::vector<std::function<void(dialog&)>> steps;
  };
  const std::vector<kind> kinds = {
      {"alert", run_alert, {}},
      {"buttons", run_button_dialog, {}},
  };
  std::vector<dialog_scene> scenes;
  for (const kind& k : kinds)
    for (const char* theme : THEMES)
      scenes.push_back({std::string(k.name) + "_" + lower(theme), theme, k.run, k.steps});
  return scenes;
}

bool find_dialog_scene(const std::string& name, dialog_scene& scene)
{
  for (const dialog_scene& s : dialog_scenes())
    if (s.name == name) {
      scene = s;
      return true;
    }
  return false;
}

dialog_screen::dialog_screen() {}

dialog_screen::~dialog_screen()
{
  set_dialog_pass_hook(dialog_pass_hook());
  install_shell_clock(nullptr);
  if (video_started)
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool dialog_screen::open(const std::string& scenario_directory, std::string& error)
{
  directory = scenario_directory;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) {
      error = std::string("no display: ") + SDL_GetError();
      return false;
    }
    video_started = true;
  }
  SDL_Surface* screen = SDL_GetVideoSurface();
  if (!screen || screen->w != 640 || screen->h != 480 || screen->format->BitsPerPixel != 16)
    screen = SDL_SetVideoMode(640, 480, 16, SDL_SWSURFACE);
  if (!screen) {
    error = std::string("no 640x480 screen: ") + SDL_GetError();
    return false;
  }
  counted_milliseconds = 0;
  install_shell_clock(counting_clock);

  // The dialogs are set up once for the program, as start-up does; the
  // fonts file stays open with them.
  static bool dialogs_ready = false;
  if (!dialogs_ready) {
    const std::vector<FileSpecifier> kept_path = data_search_path;
    data_search_path = {FileSpecifier(directory)};
    open_fonts_file();
    data_search_path = kept_path;
    setup_configuration_tree();
    FileSpecifier theme(directory + "/Themes/" + THEMES[0]);
    initialize_dialogs(theme);
    dialogs_ready = true;
  }
  return true;
}

bool dialog_screen::capture(const dialog_scene& s, rgb_image& picture, std::string& error)
{
  FileSpecifier theme(directory + "/Themes/" + s.theme);
  load_theme(theme);

  size_t pass = 0;
  bool taken = false;
  set_dialog_pass_hook([&](dialog& d) {
    if (taken) {
      d.close_with(-1);
      return;
    }
    if (pass < s.steps.size()) {
      s.steps[pass++](d);
      return;
    }
    screen_rectangle(d.rect, picture);
    taken = true;
    d.close_with(-1);
  });
  s.run();
  set_dialog_pass_hook(dialog_pass_hook());
  if (!taken) {
    error = "the scene " + s.name + " ended before its picture";
    return false;
  }
  if (picture.width == 0) {
    error = "the dialog of " + s.name + " lies off the screen";
    return false;
  }
  return true;
}

} // namespace dialog_view
