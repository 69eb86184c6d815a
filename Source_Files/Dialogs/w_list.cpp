// Lists: the scrolling arithmetic, frame and thumb, input, and the families'
// rows.
#include "w_list.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>

#include "gp2x_buttons.h"
#include "screen_drawing.h"
#include "sdl_fonts.h"

namespace {

int image_width(const SDL_Surface* s) { return s ? s->w : 0; }
int image_height(const SDL_Surface* s) { return s ? s->h : 0; }

void blit_at(SDL_Surface* image, SDL_Surface* s, int x, int y)
{
  if (!image)
    return;
  SDL_Rect dst = {Sint16(x), Sint16(y), Uint16(image->w), Uint16(image->h)};
  SDL_BlitSurface(image, nullptr, s, &dst);
}

// A frame edge stretched to a length along the edge; none when the length is
// not positive (a theme whose corners are larger than the list).
SDL_Surface* stretched_edge(int which, int length, bool horizontal)
{
  // A length of 0 would make get_dialog_image hand back the theme's own surface, which the
  // destructor would then free.
  if (length <= 0)
    return nullptr;
  return horizontal ? get_dialog_image(which, length, 0) : get_dialog_image(which, 0, length);
}

// Nulls the caller's pointer too, so a second call on it does nothing.
void free_owned(SDL_Surface*& s)
{
  if (s)
    SDL_FreeSurface(s);
  s = nullptr;
}

int font_height(const sdl_font_info* font)
{
  return font ? font->ascent + font->descent + font->leading : 0;
}

// Row texts are copied into buffers of this size before drawing.
const size_t ROW_TEXT_SIZE = 256;

}

// Sets up the geometry and pictures for an empty list. Whoever changes num_items must then call
// new_items, which sizes the thumb and creates its two stretched pieces. Trough and thumb
// positions are relative to the list's rectangle; draw adds rect.x and rect.y.
w_list_base::w_list_base(uint16 width, size_t shown_rows)
    : widget(3), selection(0), row_height(uint16(std::max(0, font_height(font)))), num_items(0),
      shown(uint32(shown_rows)), top(0), dragging(false), thumb_h(0), min_thumb_h(0), thumb_y(0), drag_offset(0),
      thumb_tc(nullptr), thumb_bc(nullptr)
{
  rect.w = width;
  // Rows of 16 with 8 shown and margins of 4 and 4 give 16 * 8 + 8 = 136.
  rect.h = uint16(get_dialog_space(6) + row_height * shown + get_dialog_space(9));

  trough_x = int16(rect.w - get_dialog_space(11));
  trough_y = int16(get_dialog_space(10));
  trough_w = get_dialog_space(13);
  // A theme whose trough margins exceed the list still gets a trough.
  int th = int(rect.h) - get_dialog_space(10) - get_dialog_space(12);
  // pointer_move divides by trough_h, so it must not be 0.
  trough_h = uint16(std::max(1, th));

  // The corners, like the unstretched thumb pieces below, belong to the theme and are not freed
  // here. The stretched edges belong to the list.
  frame_tl = get_dialog_image(8);
  frame_tr = get_dialog_image(10);
  frame_bl = get_dialog_image(13);
  frame_br = get_dialog_image(15);
  frame_t = stretched_edge(9, int(rect.w) - image_width(frame_tl) - image_width(frame_tr), true);
  frame_b = stretched_edge(14, int(rect.w) - image_width(frame_bl) - image_width(frame_br), true);
  frame_l = stretched_edge(11, int(rect.h) - image_height(frame_tl) - image_height(frame_bl), false);
  frame_r = stretched_edge(12, int(rect.h) - image_height(frame_tr) - image_height(frame_br), false);

  thumb_t = get_dialog_image(16);
  thumb_c = get_dialog_image(18);
  thumb_b = get_dialog_image(20);
  // The thumb is never smaller than its five pictures, 16 to 20, at their natural heights.
  int min_h = 0;
  for (int i = 16; i <= 20; i++)
    min_h += image_height(get_dialog_image(i));
  min_thumb_h = uint16(min_h);
}

w_list_base::~w_list_base()
{
  free_owned(frame_t);
  free_owned(frame_b);
  free_owned(frame_l);
  free_owned(frame_r);
  free_owned(thumb_tc);
  free_owned(thumb_bc);
}

void w_list_base::new_items()
{
  selection = 0;
  top = 0;
  dirty = true;

  int h;
  // The thumb covers the same share of the trough as the shown rows do of the items: a trough of
  // 100 with 8 of 32 items shown gives 25.
  if (num_items > shown)
    h = int(double(trough_h) * shown / num_items + 0.5);
  else
    h = trough_h;
  // The minimum is tested first and wins, so in a very short trough the thumb can be taller than
  // the trough.
  if (h < min_thumb_h)
    h = min_thumb_h;
  else if (h > trough_h)
    h = trough_h;
  thumb_h = uint16(h);

  free_owned(thumb_tc);
  free_owned(thumb_bc);
  // What the three fixed pieces leave over is split between the two stretched ones, the odd pixel
  // going to the lower: 21 becomes 10 and 11.
  int e = int(thumb_h) - image_height(thumb_t) - image_height(thumb_c) - image_height(thumb_b);
  // Always at least one row, so that the stretch is a surface of our own.
  int upper = std::max(1, e / 2);
  int lower = std::max(1, e / 2 + (e % 2 != 0 ? 1 : 0));
  thumb_tc = get_dialog_image(17, 0, upper);
  thumb_bc = get_dialog_image(19, 0, lower);

  // A thumb taller than the trough starts above it by the excess, so that their bottom ends meet;
  // set_top_item reaches the same position through its limit.
  int excess = int(trough_h) - int(thumb_h);
  thumb_y = int16(trough_y + (excess < 0 ? excess : 0));
}

void w_list_base::set_top_item(size_t t)
{
  // Stops where the last page is full: with 20 items and 8 shown, a request for 15 gives 12. A
  // list that fits stays at 0.
  uint32 new_top = num_items > shown ? uint32(std::min<size_t>(t, num_items - shown)) : 0;
  if (new_top != top) {
    top = new_top;
    dirty = true;
  }
  int y = num_items ? int(double(trough_h) * top / num_items + 0.5) : 0;
  // A thumb enlarged to its minimum height would otherwise run past the end of the trough.
  int limit = int(trough_h) - int(thumb_h);
  if (y > limit)
    y = limit;
  thumb_y = int16(y + trough_y);
}

void w_list_base::set_selection(size_t s)
{
  assert(num_items == 0 || s < num_items);
  if (s != selection) {
    selection = uint32(s);
    dirty = true;
  }
  // Scrolls no further than needed to show the selection. With 8 rows and top at 0, selecting item
  // 10 sets top to 3, which puts it on the last row.
  if (s < top)
    set_top_item(s);
  else if (s >= size_t(top) + shown)
    set_top_item(s - shown + 1);
}

void w_list_base::center_item(size_t i)
{
  // With 8 rows shown, item 10 puts 6 at the top and item 2 puts 0. The subtraction is guarded
  // because the sizes are unsigned; set_top_item limits the other end. The selection stays as it
  // is.
  size_t half = shown / 2;
  set_top_item(i > half ? i - half : 0);
}

void w_list_base::draw(SDL_Surface* s) const
{
  int x = rect.x, y = rect.y;
  blit_at(frame_tl, s, x, y);
  blit_at(frame_t, s, x + image_width(frame_tl), y);
  blit_at(frame_tr, s, x + image_width(frame_tl) + image_width(frame_t), y);
  blit_at(frame_l, s, x, y + image_height(frame_tl));
  blit_at(frame_r, s, x + rect.w - image_width(frame_r), y + image_height(frame_tr));
  blit_at(frame_bl, s, x, y + image_height(frame_tl) + image_height(frame_l));
  blit_at(frame_b, s, x + image_width(frame_bl), y + rect.h - image_height(frame_b));
  blit_at(frame_br, s, x + image_width(frame_bl) + image_width(frame_b),
          y + image_height(frame_tr) + image_height(frame_r));

  // The five pieces are stacked from thumb_y down, each moving the next by its own height.
  int ty = y + thumb_y;
  for (SDL_Surface* piece : {thumb_t, thumb_tc, thumb_c, thumb_bc, thumb_b}) {
    blit_at(piece, s, x + trough_x, ty);
    ty += image_height(piece);
  }

  draw_items(s);
}

void w_list_base::draw_row_text(SDL_Surface* s, const char* text, int16 x, int16 y, uint16 width,
                                bool selected) const
{
  // Longer texts are cut to 255 bytes.
  char copy[ROW_TEXT_SIZE];
  snprintf(copy, sizeof(copy), "%s", text);
  // Clips at the sides of the row only; the vertical range is the whole surface.
  limit_drawing_to_rect(0, x, int16(s->h), int16(x + width));
  draw_text_string(s, copy, strlen(copy), x, int16(y + (font ? font->ascent : 0)),
                   get_dialog_color(selected ? 7 : 6), font, style);
  // Opens the clip to the full int16 range again, or later text would still be cut to this row.
  limit_drawing_to_rect(-32768, -32768, 32767, 32767);
}

void w_list_base::pointer_move(int x, int y)
{
  if (dragging) {
    int32 d = y - drag_offset;
    // Handled apart because a negative distance would turn into a huge number when converted to
    // unsigned.
    if (d <= 0)
      set_top_item(0);
    else
      set_top_item(uint32(d) * num_items / trough_h);
    // While the thumb is dragged, rows under the pointer are not selected.
    return;
  }
  // Outside a drag, merely moving over the rows selects. The tests of row_height and num_items
  // protect the division and the num_items - 1 below.
  if (x >= get_dialog_space(7) && x < int(rect.w) - get_dialog_space(8) && y >= get_dialog_space(6) &&
      y < int(rect.h) - get_dialog_space(9) && row_height > 0 && num_items > 0) {
    size_t row = size_t(y - get_dialog_space(6)) / row_height;
    size_t item = top + row;
    // Below the last item the last one is taken: with 3 items, pointing at the sixth row selects
    // item 2.
    set_selection(item < num_items ? item : num_items - 1);
  }
}

void w_list_base::press(int x, int y)
{
  if (x >= trough_x && x < trough_x + trough_w && y >= trough_y && y < trough_y + trough_h) {
    dragging = true;
    dirty = true;
    drag_offset = y - thumb_y;
    return;
  }
  // Acts on the current selection, not on the point pressed; it is pointer_move that brings the
  // selection under the pointer.
  if (num_items > 0 && is_item_selectable(selection))
    item_selected();
}

void w_list_base::event(SDL_Event& e)
{
  uint32 buttons = dialog_button_presses();
  // Moves keep the selection inside the items; with none they do nothing.
  auto select = [this](size_t s) {
    if (num_items > 0)
      set_selection(std::min<size_t>(s, num_items - 1));
  };
  // Pages move the selection by the number of shown rows and stop at the ends. With 20 items and 8
  // shown, paging down goes from 5 to 13 and then to 19.
  auto page_up = [&]() { select(selection > shown ? selection - shown : 0); };
  auto page_down = [&]() {
    select(size_t(selection) + shown < size_t(num_items) - 1 ? size_t(selection) + shown : num_items - 1);
  };

  // One button acts per event, the earliest in this chain. Up and down also blank the event, even
  // at the end of the list, so the key switch below cannot move a second time.
  if (buttons & GP2X_UP) {
    if (selection > 0)
      set_selection(selection - 1);
    e.type = SDL_NOEVENT;
  } else if (buttons & GP2X_DOWN) {
    if (num_items > 0 && selection < num_items - 1)
      set_selection(selection + 1);
    e.type = SDL_NOEVENT;
  } else if (buttons & GP2X_L) {
    page_up();
  } else if (buttons & GP2X_R) {
    page_down();
  } else if (buttons & GP2X_A) {
    select(0);
  } else if (buttons & GP2X_B) {
    // With no items num_items - 1 wraps around, which does no harm because select then ignores its
    // argument.
    select(num_items - 1);
  }

  if (e.type == SDL_KEYDOWN) {
    switch (e.key.keysym.sym) {
    case SDLK_UP:
      if (selection > 0)
        set_selection(selection - 1);
      e.type = SDL_NOEVENT;
      break;
    case SDLK_DOWN:
      if (num_items > 0 && selection < num_items - 1)
        set_selection(selection + 1);
      e.type = SDL_NOEVENT;
      break;
    case SDLK_HOME:
      select(0);
      break;
    case SDLK_END:
      select(num_items - 1);
      break;
    case SDLK_PAGEUP:
      page_up();
      break;
    case SDLK_PAGEDOWN:
      page_down();
      break;
    default:
      break;
    }
  } else if (e.type == SDL_MOUSEBUTTONUP && dragging) {
    // Releasing the button ends the drag wherever the pointer is.
    dragging = false;
    dirty = true;
  }
}

// ---- Level entries ----

w_levels::w_levels(const std::vector<entry_point>& levels, dialog* d, uint16 width, size_t shown_rows,
                   size_t selection_index, bool numbers)
    : w_list<entry_point>(levels, width, shown_rows, selection_index), parent(d), show_numbers(numbers)
{
}

w_levels::w_levels(const std::vector<entry_point>& levels, dialog* d) : w_levels(levels, d, 400, 8, 0, true) {}

void w_levels::item_selected()
{
  // Closes the dialog as accepted; the choice stays in the list's selection.
  if (parent)
    parent->close_with(0);
}

void w_levels::draw_item(const entry_point& item, SDL_Surface* s, int16 x, int16 y, uint16 width,
                         bool selected) const
{
  // The name is a fixed field: read no further than it.
  std::string level_name(item.level_name, strnlen(item.level_name, sizeof(item.level_name)));
  char text[ROW_TEXT_SIZE];
  // Level numbers count from 0 but are shown from 1.
  if (show_numbers)
    snprintf(text, sizeof(text), "%d - %s", item.level_number + 1, level_name.c_str());
  else
    snprintf(text, sizeof(text), "%s", level_name.c_str());
  draw_row_text(s, text, x, y, width, selected);
}

// ---- Strings ----

w_string_list::w_string_list(const std::vector<std::string>& strings, dialog* d, size_t selection_index)
    : w_list<std::string>(strings, 400, 8, selection_index), parent(d)
{
}

void w_string_list::item_selected()
{
  if (parent)
    parent->close_with(0);
}

void w_string_list::draw_item(const std::string& item, SDL_Surface* s, int16 x, int16 y, uint16 width,
                              bool selected) const
{
  draw_row_text(s, item.c_str(), x, y, width, selected);
}

// ---- Text box ----

w_text_box::w_text_box(uint16 width, size_t shown_rows) : w_list<std::string>(lines, width, shown_rows, 0)
{
  // Replaces font 3 for measuring and drawing, while row_height keeps the value w_list_base took
  // from font 3.
  font = get_dialog_font(6, style);
}

// Breaks the text into lines that fit between the side margins, adds them and scrolls to the
// newest. The owner, if there is one, redraws once after the last line; an empty text adds no
// line.
void w_text_box::append_text(const std::string& text)
{
  size_t start = 0;
  for (;;) {
    if (start >= text.size()) {
      if (owner)
        owner->draw_dirty_widgets();
      return;
    }
    const char* rest = text.c_str() + start;
    size_t rest_length = text.size() - start;
    int room = int(rect.w) - get_dialog_space(7) - get_dialog_space(8);
    size_t n = chars_fitting_width(rest, room, font, style);
    // A box narrower than one glyph still takes a character per line.
    if (n == 0)
      n = 1;
    size_t end;
    if (n >= rest_length) {
      end = rest_length;
    } else {
      // The last space inside the fitting part, not the first character.
      end = n;
      // The space stays at the head of the next line. If seven characters fit, "abcd efgh ijkl"
      // becomes "abcd", " efgh" and " ijkl". Index 0 is left out because breaking there would add
      // empty lines without end. A word too long for the line is cut at n.
      for (size_t i = n - 1; i > 0; i--) {
        if (rest[i] == ' ') {
          end = i;
          break;
        }
      }
    }
    lines.push_back(std::string(rest, end));
    // The count must be set before new_items, which sizes the thumb by it. new_items also returns
    // to the top, so scrolling to the end comes after it.
    num_items = uint32(lines.size());
    new_items();
    if (num_items > shown)
      set_top_item(num_items - shown);
    start += end;
  }
}

void w_text_box::clear_text()
{
  lines.clear();
  num_items = 0;
  new_items();
}

void w_text_box::draw_item(const std::string& item, SDL_Surface* s, int16 x, int16 y, uint16, bool) const
{
  // The selected flag is ignored: text box lines look the same whether selected or not.
  draw_text_string(s, item.c_str(), item.size(), x, int16(y + (font ? font->ascent : 0)), get_dialog_color(8),
                   font, style);
}
