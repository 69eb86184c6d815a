// Lists: level choosers, string lists, text boxes and lists over copies of items.
#ifndef CORVANE_W_LIST_H
#define CORVANE_W_LIST_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "widget.h"
#include "sdl_dialogs.h"
#include "game_wad.h"

// A scrolling list in the theme's list frame with a scroll thumb. Rows are
// drawn by the families; the base keeps the selection and the scrolling.
class w_list_base : public widget {
public:
  w_list_base(uint16 width, size_t shown);
  ~w_list_base() override;

  void draw(SDL_Surface* s) const override;
  void pointer_move(int x, int y) override;
  void press(int x, int y) override;
  void event(SDL_Event& e) override;

  virtual bool is_item_selectable(size_t) { return true; }
  // An item was chosen (pressed).
  virtual void item_selected() = 0;
  virtual void draw_items(SDL_Surface* s) const = 0;

  // After the item set changed: selection and top back to 0, thumb resized.
  void new_items();
  // Selects and scrolls the item into view; s must be below the item count.
  void set_selection(size_t s);
  void set_top_item(size_t t);
  // Scrolls so that the item is in the middle of the visible rows.
  void center_item(size_t i);

  size_t get_selection() const { return selection; }
  size_t get_top_item() const { return top; }
  size_t get_num_items() const { return num_items; }
  size_t get_shown() const { return shown; }
  bool is_dragging() const { return dragging; }
  // The trough and the thumb, relative to the widget's top-left corner.
  int16 get_trough_x() const { return trough_x; }
  int16 get_trough_y() const { return trough_y; }
  uint16 get_trough_w() const { return trough_w; }
  uint16 get_trough_h() const { return trough_h; }
  uint16 get_thumb_h() const { return thumb_h; }
  int16 get_thumb_y() const { return thumb_y; }
  uint16 get_row_height() const { return row_height; }

protected:
  // Calls fn(index, x, y, width, selected) for each visible row of the first
  // count items.
  template <class F>
  void for_each_visible_row(size_t count, F fn) const
  {
    size_t visible = shown < num_items ? shown : num_items;
    int16 x = int16(rect.x + get_dialog_space(7));
    uint16 width = uint16(rect.w - get_dialog_space(7) - get_dialog_space(8));
    for (size_t i = top; i < top + visible && i < count; i++)
      fn(i, x, int16(rect.y + get_dialog_space(6) + (i - top) * row_height), width, i == selection && active);
  }

  // A row's text with its baseline at y + ascent, clipped to the row.
  void draw_row_text(SDL_Surface* s, const char* text, int16 x, int16 y, uint16 width, bool selected) const;

  uint32 selection;
  uint16 row_height;
  uint32 num_items;
  uint32 shown;
  uint32 top;
  bool dragging;
  int16 trough_x;
  int16 trough_y;
  uint16 trough_w;
  uint16 trough_h;
  uint16 thumb_h;
  uint16 min_thumb_h;
  int16 thumb_y;
  int32 drag_offset;

  // Corners are the theme's; the edges are stretched copies the list owns.
  SDL_Surface* frame_tl;
  SDL_Surface* frame_t;
  SDL_Surface* frame_tr;
  SDL_Surface* frame_l;
  SDL_Surface* frame_r;
  SDL_Surface* frame_bl;
  SDL_Surface* frame_b;
  SDL_Surface* frame_br;
  // Top, centre and bottom are the theme's; the stretches are owned.
  SDL_Surface* thumb_t;
  SDL_Surface* thumb_tc;
  SDL_Surface* thumb_c;
  SDL_Surface* thumb_bc;
  SDL_Surface* thumb_b;
};

// A list over the caller's vector, which must stay alive and unchanged while
// the list exists (or new_items runs after a change).
template <class T>
class w_list : public w_list_base {
public:
  w_list(const std::vector<T>& items, uint16 width, size_t shown, size_t selection)
      : w_list_base(width, shown), items(&items)
  {
    num_items = uint32(items.size());
    new_items();
    set_selection(selection);
    center_item(selection);
  }

  void draw_items(SDL_Surface* s) const override
  {
    for_each_visible_row(items->size(), [&](size_t i, int16 x, int16 y, uint16 width, bool selected) {
      draw_item((*items)[i], s, x, y, width, selected);
    });
  }

  virtual void draw_item(const T& item, SDL_Surface* s, int16 x, int16 y, uint16 width, bool selected) const = 0;

protected:
  const std::vector<T>* items;
};

// Chooses a level entry; choosing one closes the dialog with 0.
class w_levels : public w_list<entry_point> {
public:
  w_levels(const std::vector<entry_point>& levels, dialog* d, uint16 width, size_t shown, size_t selection,
           bool show_numbers);
  // 400 pixels wide, 8 rows, the first entry selected, numbers shown.
  w_levels(const std::vector<entry_point>& levels, dialog* d);

  void item_selected() override;
  void draw_item(const entry_point& item, SDL_Surface* s, int16 x, int16 y, uint16 width,
                 bool selected) const override;

private:
  dialog* parent;
  bool show_numbers;
};

// Chooses a string (the pop-up's nested dialog); choosing one closes the
// dialog with 0. 400 pixels wide, 8 rows.
class w_string_list : public w_list<std::string> {
public:
  w_string_list(const std::vector<std::string>& strings, dialog* d, size_t selection);

  void item_selected() override;
  void draw_item(const std::string& item, SDL_Surface* s, int16 x, int16 y, uint16 width,
                 bool selected) const override;

private:
  dialog* parent;
};

// Holds the text box's lines; a base so that they exist before the list
// that points at them.
struct text_box_lines {
  std::vector<std::string> lines;
};

// Word-wrapped lines of text, newest shown; never highlights a row.
class w_text_box : private text_box_lines, public w_list<std::string> {
public:
  w_text_box(uint16 width, size_t shown);

  // Adds the text as word-wrapped lines and scrolls to the newest.
  void append_text(const std::string& text);
  // Erases every line.
  void clear_text();
  const std::vector<std::string>& get_lines() const { return lines; }

  bool accepts_focus() const override { return true; }
  void item_selected() override {}
  void draw_item(const std::string& item, SDL_Surface* s, int16 x, int16 y, uint16 width,
                 bool selected) const override;
};

// A list over its own copy of items; choosing one hands it to the callback.
template <class T>
class w_items_in_room : public w_list_base {
public:
  typedef std::function<void(const T&)> item_chosen_proc;

  w_items_in_room(item_chosen_proc chosen, uint16 width, size_t shown)
      : w_list_base(width, shown), item_chosen(chosen)
  {
    new_items();
  }

  // The list takes a copy; the caller then redraws the dialog's dirty widgets.
  void set_items(const std::vector<T>& new_set)
  {
    items = new_set;
    num_items = uint32(items.size());
    new_items();
  }
  const std::vector<T>& get_items() const { return items; }
  void set_item_chosen_callback(item_chosen_proc chosen) { item_chosen = chosen; }

  void item_selected() override
  {
    if (item_chosen && selection < items.size())
      item_chosen(items[selection]);
  }

  void draw_items(SDL_Surface* s) const override
  {
    for_each_visible_row(items.size(), [&](size_t i, int16 x, int16 y, uint16 width, bool selected) {
      draw_item(items[i], s, x, y, width, selected);
    });
  }

  virtual void draw_item(const T& item, SDL_Surface* s, int16 x, int16 y, uint16 width, bool selected) const
  {
    std::string name = list_item_name(item); // declared beside T
    draw_row_text(s, name.c_str(), x, y, width, selected);
  }

protected:
  std::vector<T> items;
  item_chosen_proc item_chosen;
};

#endif
