// Selectors, toggles and the slider.
#ifndef CORVANE_W_SELECT_H
#define CORVANE_W_SELECT_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "widget.h"

// A name and one label out of a list ended by a null pointer; the user steps
// through the labels. The name and the label texts are the caller's and must
// outlive the widget.
class w_select : public widget {
public:
  typedef std::function<void(w_select*)> selection_changed_proc;

  // A null array, or one starting with null, gives no labels; a selection not
  // below a given array's count becomes 0.
  w_select(const char* name, uint32 selection, const char* const* labels);
  ~w_select() override;

  int16 layout() override;
  void draw(SDL_Surface* s) const override;
  void press(int x, int y) override;
  void event(SDL_Event& e) override;

  // Plays the step sound, marks the widget dirty and runs the callback.
  virtual void selection_changed();

  size_t get_selection() const { return selection; }
  // s must be a label's index (any value with no labels).
  void set_selection(size_t s, bool notify = false);
  // Keeps the selection when it is still a label's, else 0; never notifies.
  void set_labels(const char* const* new_labels);
  // The strings of the set from index 0 up to the first missing one; no
  // labels when the set is missing or empty.
  void set_labels_stringset(int16 string_set_id);
  const char* const* get_labels() const { return labels; }
  uint32 get_num_labels() const { return num_labels; }
  void set_selection_changed_callback(const selection_changed_proc& proc) { selection_changed_callback = proc; }

  // The widest label, or the width of the no-labels text.
  int max_label_width() const;

protected:
  // One step back (-1) or forward (+1), wrapping; then selection_changed.
  void step(int direction);

  const char* name;
  const char* const* labels;
  uint32 num_labels;
  bool labels_are_owned;
  uint32 selection;
  int16 label_x;
  selection_changed_proc selection_changed_callback;

private:
  void release_labels();
  void count_labels();

  // The texts behind labels set from a string set.
  std::vector<std::string> owned_texts;
};

// An on/off selector; index 0 is off.
class w_toggle : public w_select {
public:
  static const char* const onoff_labels[];

  w_toggle(const char* name, bool selection, const char* const* labels = onoff_labels);
};

// A toggle that enables its dependent widgets while its selection equals the
// enabling value, and disables them otherwise.
class w_enabling_toggle : public w_toggle {
public:
  w_enabling_toggle(const char* name, bool selection, bool enabling_value = true,
                    const char* const* labels = onoff_labels);

  void selection_changed() override;
  // Applied from the next change of the selection on; not owned.
  void add_dependent_widget(widget* w);

protected:
  std::vector<widget*> dependents;
  bool enable_value;
};

// A selector over the player colours that shows a swatch of the colour.
class w_player_color : public w_select {
public:
  w_player_color(const char* name, int selection);
  void draw(SDL_Surface* s) const override;
};

// A name and a horizontal slider over positions 0 .. number of positions - 1.
// Drawn with the theme's slider pictures; where the theme has none for the
// trough (all three parts missing) or for the thumb, that part is drawn
// plainly in the value colours, so that the position shows.
class w_slider : public widget {
public:
  // At least two positions.
  w_slider(const char* name, int num_positions, int selection);
  ~w_slider() override;

  int16 layout() override;
  void draw(SDL_Surface* s) const override;
  void press(int x, int y) override;
  void pointer_move(int x, int y) override;
  void event(SDL_Event& e) override;

  // After a step by keys or pad and at the end of a drag; nothing here.
  virtual void selection_changed() {}

  int get_selection() const { return selection; }
  // Clamped to the positions; moves the thumb; does not notify.
  void set_selection(int s);
  bool is_dragging() const { return thumb_dragging; }
  int32 get_thumb_x() const { return thumb_x; }
  int16 get_slider_x() const { return slider_x; }
  int32 get_trough_width() const { return trough_width; }

protected:
  const char* name;
  int16 slider_x;
  int32 selection;
  int32 num_items;
  bool thumb_dragging;
  int32 thumb_x;
  int32 trough_width;
  int32 thumb_drag_x;
  SDL_Surface* slider_l;
  SDL_Surface* slider_c;
  SDL_Surface* slider_r;
  SDL_Surface* thumb;

private:
  int thumb_width() const;
  bool plain_trough;
  bool plain_thumb;
};

#endif
