// The modal dialog framework and the dialog theme.
#ifndef CORVANE_SDL_DIALOGS_H
#define CORVANE_SDL_DIALOGS_H

#include <SDL.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cstypes.h"
#include "find_files.h"

class widget;
class w_text_entry;
class XML_ElementParser;
class FileSpecifier;
struct sdl_font_info;

// A modal dialog: widgets stacked from top to bottom, centred on the screen
// in the theme's frame, run until a widget or a key closes it. Every dialog
// draws into the one shared dialog surface.
class dialog {
public:
  typedef std::function<void(dialog*)> processing_proc;

  dialog();
  // Deletes the widgets.
  ~dialog();
  dialog(const dialog&) = delete;
  dialog& operator=(const dialog&) = delete;

  // The dialog owns the widget from then on; shown on every tab.
  void append_widget(widget* w);
  void append_widget_on_tab(widget* w, int tab);

  // 0 accepted, -1 cancelled.
  int run_modal(bool play_sounds);
  // The three steps of run_modal, for dialogs that stay open while other work goes on.
  void start(bool play_sound);
  bool pump_events();
  int end_run(bool play_sound);

  void close_with(int value);
  widget* widget_by_id(int16 id) const;
  void set_processing_function(const processing_proc& proc) { processing_function = proc; }
  // A dialog that only its owner may close leaves Escape and START alone; a
  // quit of the program still closes it.
  void set_quit_keys_ignored(bool ignored) { quit_keys_ignored = ignored; }

  void redraw_all();
  void draw_dirty_widgets();
  void draw_widget(widget* w, bool update);
  void update_on_screen();

  void event(SDL_Event& e);
  void activate_widget(size_t index, bool draw);
  void activate_first_widget();
  void focus_previous();
  void focus_next();
  void deactivate_active_widget(bool draw);
  int widget_index_at(int x, int y) const;

  // The tab shown; widgets of other tabs are neither drawn nor focused.
  int get_current_tab() const { return current_tab; }
  void set_current_tab(int tab) { current_tab = tab; }
  bool widget_is_visible(size_t index) const;
  const std::vector<widget*>& get_widgets() const { return widgets; }
  widget* get_active_widget() const { return active_widget; }
  int get_result() const { return result; }
  bool is_done() const { return done; }

  SDL_Rect rect;

private:
  void layout();

  std::vector<widget*> widgets;
  std::vector<int> widget_tabs;
  int current_tab;
  widget* active_widget;
  unsigned int active_widget_num;
  int result;
  bool done;
  bool quit_keys_ignored;
  bool cursor_was_visible;
  int saved_unicode_state;
  dialog* parent_dialog;
  processing_proc processing_function;
  SDL_Surface* frame_images[8];
};

// The dialog started last and not yet ended; null while none runs.
extern dialog* top_dialog;

// Button actions: close the dialog passed as argument with 0 and -1.
void close_dialog_accept(void* dialog_argument);
void close_dialog_reject(void* dialog_argument);
// Text-entry callbacks: Return presses widget 1 of the entry's dialog; widget
// 1 is enabled while the entry holds text.
void press_default_button(w_text_entry* entry);
void enable_default_button_if_text(w_text_entry* entry);

// The handheld's buttons pressed in the event being handled, as dialogs and
// widgets read them: a button acts once as it goes down, and the pad, held,
// again after 400 ms and then every 150 ms (ButtonPresses). What is held as
// a dialog starts, or as the dialog above it ends, acts only once it has
// been let go. The pump hands every press to the dialog as an event of its
// own; on any other event none is pressed. Only the handheld's real buttons
// count: a desktop's keyboard arrives as key events, its held arrows
// repeating at the same pace. Tests hold buttons through the shell's input
// source (input_source.h).
uint32 dialog_button_presses();

// Tests: called with the dialog at the start of every pass of
// dialog::pump_events (before the buttons are read and an event polled), so
// that a test can push events, hold buttons, look at the dialog or close it.
// Empty in the program; an empty hook removes it.
typedef std::function<void(dialog&)> dialog_pass_hook;
void set_dialog_pass_hook(const dialog_pass_hook& hook);

// ---- The theme ----

enum {
  NUM_DIALOG_SPACES = 21,
  NUM_DIALOG_FONTS = 7,
  NUM_DIALOG_COLORS = 13,
  NUM_DIALOG_IMAGES = 28
};

// The shared 640x480 16-bit surface every dialog draws into.
extern SDL_Surface* dialog_surface;

// Creates the dialog surface, the default font and image, and loads the theme.
void initialize_dialogs(FileSpecifier& theme_dir);
void load_theme(FileSpecifier& theme_dir);
// While a dialog is open the old theme's pictures and fonts are kept (its
// frames and widgets still draw with them) until the last dialog ends.
void unload_theme();
// Frees them; called when the last open dialog ends.
void release_retired_theme();

uint16 get_dialog_space(size_t which);
const sdl_font_info* get_dialog_font(int which, uint16& style);
// A pixel value of the dialog surface.
uint32 get_dialog_color(int which);
// With width and height 0 the theme's own surface, never to be freed by the
// caller; otherwise a new surface, scaled or tiled to that size, that the
// caller frees. A length of 0 means the image's own.
SDL_Surface* get_dialog_image(int which, int width = 0, int height = 0);
// Whether the theme's picture for which loaded; without it the image is the
// default one, which draws nothing.
bool dialog_image_is_loaded(int which);
uint32 get_dialog_player_color(int16 colour);
void play_ui_sound(int16 sound);

// The "theme" element parser with its children.
XML_ElementParser* build_theme_parser_tree();

// Collects the directories holding a "theme.zml".
class FindThemes : public FileFinder {
public:
  explicit FindThemes(std::vector<FileSpecifier>& themes) : themes(&themes) {}
  bool on_found(FileSpecifier& file) override;

private:
  std::vector<FileSpecifier>* themes;
};

#endif
