// Drawing the viewed player's terminal: the frame with its bands, the text
// pages with their font changes, pictures and checkpoint maps.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "TextStrings.h"
#include "csstrings.h"
#include "images.h"
#include "map.h"
#include "map_geometry.h"
#include "overhead_map.h"
#include "player.h"
#include "resource_manager.h"
#include "screen_drawing.h"
#include "sdl_fonts.h"
#include "terminal_text.h"
#include "terminals.h"

namespace {

// Index of the interface font used for the pages and the band texts. Measuring and drawing both
// have to use it, or lines would break in the wrong places.
const int16 TERMINAL_FONT = 4;
const int16 MESSAGE_FONT = 5;
const int16 BORDER_HEIGHT = 18;
const int16 BORDER_INSET = 3;
const int16 TEXT_INSET_ACROSS = 9;
// In a frame without vertical offset this clears the 18 pixel band and leaves 9 pixels more, the
// same margin as at the sides.
const int16 TEXT_INSET_DOWN = 27;
// Taken off each side of an information page in addition to the ordinary text inset.
const int16 INFORMATION_INSET = 63;

// The face the terminal text is measured and drawn in: its style bits and
// its colour (0..7).
struct text_face {
  int16 style = 0;
  int16 color = 0;
};
// Shared by measuring and drawing: set_text_face changes it, while draw_text_piece,
// group_text_width and terminal_font_glyph_width read it. draw_computer_text puts the earlier
// value back when it is done, so a page's face does not leak into the next measurement.
text_face current_face;

int16 rect_width(const screen_rectangle& r) { return int16(r.right - r.left); }
int16 rect_height(const screen_rectangle& r) { return int16(r.bottom - r.top); }

// Terminal colours sit in the interface colour table from entry 18 on, so colour 3 is entry 21.
// The value is mapped for the current drawing surface, which must exist.
uint32 text_pixel(int16 color)
{
  SDL_Color c;
  interface_color_to_sdl(int16(18 + color), c);
  return SDL_MapRGB(current_drawing_surface()->format, c.r, c.g, c.b);
}

// A text of a string set that serves as a format, or the built-in one when
// the set's text does not take the same arguments.
const char* format_text(int16 set, int16 index, const char* builtin)
{
  const char* text = get_cstring_from_set(set, index);
  // The result goes to snprintf or strftime as the format. A replaced text that expects other
  // arguments would make the call read values that were not passed, hence the fallback.
  return text && string_replacement_allowed(set, index, text) ? text : builtin;
}

void fill_black(const screen_rectangle& r)
{
  // An inverted rectangle has a negative size, which the unsigned cast would turn into a huge one:
  // -1 would become 65535. Clamped to 0, it fills nothing.
  SDL_Rect area = {Sint16(r.left), Sint16(r.top), Uint16(std::max<int>(0, rect_width(r))),
                   Uint16(std::max<int>(0, rect_height(r)))};
  SDL_FillRect(current_drawing_surface(), &area, SDL_MapRGB(current_drawing_surface()->format, 0, 0, 0));
}

// A message in white, centred in the rectangle, in the message font.
void draw_centered_message(const screen_rectangle& r, const char* text)
{
  const sdl_font_info* font = interface_font_info(MESSAGE_FONT);
  const uint16 style = interface_font_style(MESSAGE_FONT);
  const int16 x = int16(r.left + (rect_width(r) - text_pixel_width(text, font, style)) / 2);
  // The baseline goes a quarter of a line below the middle, so that the letters straddle it. A
  // rectangle with top 50 and height 100 and a line height of 12 gives 50 + 50 + 3 = 103.
  const int16 y = int16(r.top + rect_height(r) / 2 + interface_font_line_height(MESSAGE_FONT) / 4);
  draw_text_string(current_drawing_surface(), text, strlen(text), x, y, SDL_MapRGB(current_drawing_surface()->format, 255, 255, 255), font,
                   style);
}

// The terminal's clock: game time since the start of an unlimited game, on
// a calendar of its own.
std::string terminal_clock_text()
{
  const int32 remaining = dynamic_world ? dynamic_world->game_information.game_time_remaining : 0x7FFFFFFF;
  // The remaining time counts down from 0x7FFFFFFF at 30 ticks a second, so 900 ticks played move
  // the clock by 30 seconds. The subtraction is done in 64 bits because a negative remainder would
  // overflow 32.
  const time_t seconds = time_t((int64(0x7FFFFFFF) - remaining) / 30 + 800070137);
  struct tm when;
  if (!localtime_r(&seconds, &when))
    return std::string();
  // tm_year counts from 1900, so %Y prints 2337 whatever date the seconds fell on.
  when.tm_year = 437;
  when.tm_yday = 0;
  when.tm_isdst = 0;
  char text[101];
  // strftime gives 0 when the result does not fit the buffer, and the clock is then an empty text.
  const size_t length = strftime(text, sizeof(text), format_text(135, 9, "%H%M %m.%d.%Y"), &when);
  return std::string(text, length);
}

// Draws one text at each end of a band. With clock set, the right text is the time and right_entry
// is not read, which is why the header can pass 0 for it.
void draw_band_texts(const screen_rectangle& band, int16 left_entry, int16 right_entry, bool clock)
{
  const screen_rectangle inset = {band.top, int16(band.left + BORDER_INSET), band.bottom,
                                  int16(band.right - BORDER_INSET)};
  char text[256];
  draw_text_in_rect(get_cstring_copy(text, 135, left_entry), &inset, 0x02, TERMINAL_FONT, 17);
  if (clock) {
    const std::string time = terminal_clock_text();
    draw_text_in_rect(time.c_str(), &inset, 0x02 | 0x04, TERMINAL_FONT, 17);
  } else {
    // The buffer is reused here, which works because the left text has already been drawn from it.
    draw_text_in_rect(get_cstring_copy(text, 135, right_entry), &inset, 0x02 | 0x04, TERMINAL_FONT, 17);
  }
}

// Called twice for a page: without bands it fills the whole area as a background before the
// contents, and with bands it paints header and footer after them, over anything that reached into
// those strips.
void draw_terminal_borders(const view_terminal_data& frame, bool with_bands, int16 group_type)
{
  const screen_rectangle border = {int16(frame.top + frame.vertical_offset), frame.left,
                                   int16(frame.bottom - frame.vertical_offset), frame.right};
  if (!with_bands) {
    fill_rect_with_interface_color(&border, 2);
    return;
  }
  const bool logging = group_type == _logon_group || group_type == _logoff_group;
  const screen_rectangle header = {border.top, border.left, int16(border.top + BORDER_HEIGHT), border.right};
  fill_rect_with_interface_color(&header, 16);
  // Logon and logoff pages have header texts of their own; any other type, including NONE when
  // there is no group, takes entry 4.
  draw_band_texts(header, group_type == _logon_group ? 1 : group_type == _logoff_group ? 7 : 4, 0, true);
  const screen_rectangle footer = {int16(border.bottom - BORDER_HEIGHT), border.left, border.bottom, border.right};
  fill_rect_with_interface_color(&footer, 16);
  draw_band_texts(footer, logging ? 2 : 5, logging ? 3 : 6, false);
}

void set_text_face(const text_face_data& change)
{
  // Only these three bits are let through, since the result is later passed to draw_text_string as
  // its style.
  current_face.style = int16(change.face & (_bold_text | _italic_text | _underline_text));
  current_face.color = change.color;
}

// Draws the bytes from from up to, but not including, to in the current face, and moves x by the
// advances drawn so that the next piece joins on. An empty or backward range draws nothing, which
// lets callers pass pieces without checking them.
void draw_text_piece(const terminal_record& record, int32 from, int32 to, int16& x, int16 y)
{
  if (to <= from)
    return;
  x = int16(x + draw_text_string(current_drawing_surface(), reinterpret_cast<const char*>(record.text.data()) + from,
                                 size_t(to - from), x, y, text_pixel(current_face.color),
                                 interface_font_info(TERMINAL_FONT), uint16(current_face.style)));
}

void draw_computer_text(const terminal_record& record, const terminal_groupings& group,
                        const screen_rectangle& area, int16 first_line)
{
  const text_face saved = current_face;
  current_face = text_face();
  // The lines are laid out under one face, the font's own style, before any font change is
  // applied. The face therefore has to be set before page_line_ranges is called.
  current_face.style = int16(interface_font_style(TERMINAL_FONT));
  const std::vector<text_range> lines = page_line_ranges(record, group, rect_width(area), first_line);
  if (!lines.empty()) {
    // The change in effect where the page begins.
    const text_face_data* in_effect = nullptr;
    // The last match in the list wins. For a group starting at 100 and a page starting at 150,
    // changes at 100 and 140 leave the one at 140 in effect. Changes before the group are ignored,
    // so a face does not carry over from an earlier group, and one exactly at 150 is left to the
    // line loop.
    for (const text_face_data& change : record.font_changes)
      if (change.index >= group.start_index && change.index < lines.front().start)
        in_effect = &change;
    if (in_effect)
      set_text_face(*in_effect);
    else
      current_face.style = current_face.color = 0;

    const int16 line_height = interface_font_line_height(TERMINAL_FONT);
    for (size_t line = 0; line < lines.size(); ++line) {
      const text_range& range = lines[line];
      int16 x = area.left;
      // Text is placed by its baseline, so the first line lies one line height below the top: a
      // top of 27 and a height of 12 give 39.
      const int16 y = int16(area.top + int32(line + 1) * line_height);
      int32 piece = range.start;
      // Splits the line at its font changes. A line from 0 to 20 with a change at 5 is drawn as 0
      // to 5 in the old face and 5 to 20 in the new one, which then stays in force for the
      // following lines.
      for (const text_face_data& change : record.font_changes) {
        if (change.index < range.start || change.index >= range.end)
          continue;
        // The text before the change must be drawn before the face is switched. Two changes at one
        // index give an empty piece between them, and the later one holds.
        draw_text_piece(record, piece, change.index, x, y);
        set_text_face(change);
        piece = std::max(piece, int32(change.index));
      }
      draw_text_piece(record, piece, range.end, x, y);
    }
  }
  current_face = saved;
}

// The picture in its part of the frame, shrunk to fit; the frame becomes
// the drawn rectangle.
void draw_terminal_picture(int16 picture_id, screen_rectangle& frame, int16 flags)
{
  SDL_Surface* picture = scenario_picture_surface(picture_id);
  if (!picture) {
    // Without a size the object gets the whole frame when centred, or else its half. The caller's
    // frame is left as it was on this path.
    const screen_rectangle bounds = calculate_bounds_for_object(frame, flags, -1, -1);
    fill_black(bounds);
    char message[256];
    snprintf(message, sizeof(message), format_text(128, 25, "Picture %d was not found!"), int(picture_id));
    draw_centered_message(bounds, message);
    return;
  }
  const screen_rectangle bounds = calculate_bounds_for_object(frame, flags, int16(std::min(picture->w, 0x7FFF)),
                                                              int16(std::min(picture->h, 0x7FFF)));
  // Handed back through the reference: logon and logoff pages place their text below the bottom of
  // this rectangle.
  frame = fit_picture_rectangle(bounds, picture->w, picture->h);
  SDL_Rect destination = {Sint16(frame.left), Sint16(frame.top), Uint16(rect_width(frame)),
                          Uint16(rect_height(frame))};
  SDL_Surface* shown = picture;
  if (rect_width(frame) != picture->w || rect_height(frame) != picture->h)
    shown = scale_surface(picture, rect_width(frame), rect_height(frame));
  // When scaling yields no surface, nothing is drawn, but the original is still freed below.
  if (shown)
    SDL_BlitSurface(shown, nullptr, current_drawing_surface(), &destination);
  // Only a scaled copy is a separate surface. Freeing shown without this test would free an
  // unscaled picture twice.
  if (shown != picture)
    SDL_FreeSurface(shown);
  SDL_FreeSurface(picture);
}

// The map around the checkpoint's goals, or the message that there are none.
void draw_checkpoint(int16 goal, const screen_rectangle& bounds, const view_terminal_data& frame)
{
  int32 sum_x = 0, sum_y = 0, count = 0;
  // The stored count is held between 0 and the size of the object list, so the loop cannot run
  // past its end.
  const size_t objects_placed = std::min(map_objects.size(), size_t(std::max<int16>(0, dynamic_world->map_object_count)));
  for (size_t i = 0; i < objects_placed; ++i) {
    const map_object& object = map_objects[i];
    if (object.type == _saved_goal && object.index == goal) {
      sum_x += object.location.x;
      sum_y += object.location.y;
      ++count;
    }
  }
  world_point2d origin = {0, 0};
  int16 polygon = NONE;
  if (count > 0) {
    // The map centres on the average of the matching goals: x values of 1000 and 3000 give 2000.
    origin = {world_distance(sum_x / count), world_distance(sum_y / count)};
    polygon = locate_point_polygon(origin);
  }
  // Reached both when no goal matches and when the average point lies in no polygon, as can happen
  // with goals spread around a gap.
  if (polygon == NONE) {
    fill_black(bounds);
    char message[256];
    snprintf(message, sizeof(message), format_text(128, 24, "Checkpoint %d was not found!"), int(goal));
    draw_centered_message(bounds, message);
    return;
  }
  overhead_map_data request;
  request.mode = _rendering_checkpoint_map;
  request.scale = 1;
  request.origin = origin;
  request.origin_polygon_index = polygon;
  // These two are the centre as a screen position, not half a size: bounds from 100 to 300 give
  // 200. Likewise width and height below receive the right and bottom edges.
  request.half_width = int16(bounds.left + rect_width(bounds) / 2);
  request.half_height = int16(bounds.top + rect_height(bounds) / 2);
  request.width = bounds.right;
  request.height = bounds.bottom;
  request.top = bounds.top;
  request.left = bounds.left;
  // The map may draw only inside its bounds. Afterwards the limit goes back to the frame, because
  // the text beside the map is drawn next and would otherwise be cut away.
  limit_drawing_to_rect(bounds.top, bounds.left, bounds.bottom, bounds.right);
  render_overhead_map(&request);
  limit_drawing_to_rect(frame.top, frame.left, frame.bottom, frame.right);
}

int16 group_text_width(const terminal_record& record, const terminal_groupings& group)
{
  // The group's text is copied because text_pixel_width needs a terminating zero, which a group
  // inside the record need not have. The start and length must lie within the record's text.
  const std::string text(reinterpret_cast<const char*>(record.text.data()) + group.start_index,
                         size_t(group.length));
  return int16(text_pixel_width(text.c_str(), interface_font_info(TERMINAL_FONT),
                                uint16(current_face.style)));
}

} // namespace

// Shrinks a picture in proportion until it fits, never enlarges it, and centres it. A 640 by 480
// picture in bounds of 320 by 200 becomes 266 by 200, starting 27 pixels from the left edge.
screen_rectangle fit_picture_rectangle(const screen_rectangle& bounds, int32 width, int32 height)
{
  const int32 bw = std::max<int32>(rect_width(bounds), 1);
  const int32 bh = std::max<int32>(rect_height(bounds), 1);
  int32 w = std::max<int32>(width, 1);
  int32 h = std::max<int32>(height, 1);
  if (w > bw || h > bh) {
    // The side that overflows most fills the bounds; never down to nothing.
    if (int64(w) * bh > int64(h) * bw) {
      h = std::max<int32>(1, int32(int64(h) * bw / w));
      w = bw;
    } else {
      w = std::max<int32>(1, int32(int64(w) * bh / h));
      h = bh;
    }
  }
  const int16 left = int16(bounds.left + (bw - w) / 2);
  const int16 top = int16(bounds.top + (bh - h) / 2);
  return {top, left, int16(top + h), int16(left + w)};
}

// A frame of 640 by 320 leaves 622 by 266 for the contents.
screen_rectangle terminal_text_area(const screen_rectangle& frame)
{
  return {int16(frame.top + TEXT_INSET_DOWN), int16(frame.left + TEXT_INSET_ACROSS),
          int16(frame.bottom - TEXT_INSET_DOWN), int16(frame.right - TEXT_INSET_ACROSS)};
}

screen_rectangle calculate_bounds_for_object(const screen_rectangle& frame, int16 flags, int16 picture_width,
                                             int16 picture_height)
{
  screen_rectangle bounds = frame;
  const int16 width = rect_width(frame);
  const int16 height = rect_height(frame);
  if (flags & _center_object) {
    // Only a known size that fits is centred. A size of -1 or an oversized picture keeps the whole
    // frame, and fit_picture_rectangle does the shrinking later.
    if (picture_width >= 0 && picture_height >= 0 && picture_width <= width && picture_height <= height) {
      bounds.left = int16(bounds.left + (width - picture_width) / 2);
      bounds.right = int16(bounds.right - (width - picture_width) / 2);
      bounds.top = int16(bounds.top + (height - picture_height) / 2);
      bounds.bottom = int16(bounds.bottom - (height - picture_height) / 2);
    }
  } else if (flags & _draw_object_on_right) {
    // Each half stops 4 pixels short of the middle. In a frame from 0 to 640 the left half ends at
    // 316 and the right half starts at 324, leaving 8 pixels between picture and text.
    bounds.left = int16(frame.right - width / 2 + 4);
  } else {
    bounds.right = int16(frame.left + width / 2 - 4);
  }
  return bounds;
}

// Gives the half that calculate_bounds_for_object leaves free for the same flags, so the two must
// keep the same 4 pixel margin. With a centred object the text gets the whole frame.
screen_rectangle calculate_bounds_for_text_box(const screen_rectangle& frame, int16 flags)
{
  screen_rectangle bounds = frame;
  const int16 width = rect_width(frame);
  if (flags & _center_object)
    return bounds;
  if (flags & _draw_object_on_right)
    bounds.right = int16(frame.left + width / 2 - 4);
  else
    bounds.left = int16(frame.right - width / 2 + 4);
  return bounds;
}

// The answer depends on current_face, so the same character can measure differently before and
// after a font change.
int terminal_font_glyph_width(uint8 character)
{
  return glyph_advance(character, interface_font_info(TERMINAL_FONT), uint16(current_face.style));
}

// Finds where the line starting at start ends; end is the first index of the next line. True means
// that no text is left, with end equal to start. On false, end lies beyond start, and the loops
// that walk line by line rely on that to finish. The text needs a closing zero byte, which stops
// the scan.
bool calculate_line(const terminal_record& record, int32 width, int32 start, int32& end,
                    terminal_glyph_width glyph_width)
{
  const uint8* text = record.text.data();
  const int32 length = record.text_length();
  if (start < 0 || start >= length || text[start] == 0) {
    end = start;
    return true;
  }
  int32 sum = 0;
  int32 i = start;
  while (true) {
    const uint8 c = text[i];
    if (c == 0) {
      end = i;
      return false;
    }
    ++i;
    // The return belongs to the line it ends, so the next line starts after it. A lone return is
    // thus a line of its own.
    if (c == '\r') {
      end = i;
      return false;
    }
    // The character that brings the sum to the width has already been passed: with 10 pixel glyphs
    // and a width of 35 the loop stops after the fourth, at a sum of 40.
    sum += glyph_width(c);
    if (sum >= width)
      break;
  }
  if (text[i] == ' ') {
    end = i + 1;
    return false;
  }
  // Goes back to the last space, which stays at the end of this line so that the next one begins
  // with a word. Without a space after the first character, the word is cut at i.
  for (int32 k = i - 1; k > start; --k)
    if (text[k] == ' ') {
      end = k + 1;
      return false;
    }
  end = i;
  return false;
}

std::vector<text_range> page_line_ranges(const terminal_record& record, const terminal_groupings& group,
                                         int32 width, int16 first_line, terminal_glyph_width glyph_width)
{
  std::vector<text_range> lines;
  const int32 group_end = int32(group.start_index) + group.length;
  int32 position = group.start_index;
  int32 end = position;
  // Line starts depend on the breaks before them, so the skipped lines are measured from the
  // group's start. Skipping past the end of the text gives an empty list, and draw_computer_text
  // then draws nothing.
  for (int16 skipped = 0; skipped < first_line; ++skipped) {
    if (calculate_line(record, width, position, end, glyph_width))
      return lines;
    position = end;
  }
  // A line runs to a return, the width or the text's end, which may lie in
  // the groups after this one: it is cut at this group's end.
  for (int16 line = 0; line < record.lines_per_page && position < group_end; ++line) {
    if (calculate_line(record, width, position, end, glyph_width))
      break;
    end = std::min(end, group_end);
    lines.push_back({position, end});
    position = end;
  }
  return lines;
}

// Counts from start to the end of the text or a zero byte, without regard to group ends. The cap
// of 0x7FFF keeps the count within the int16 result.
int16 count_total_lines(const terminal_record& record, int32 width, int32 start, terminal_glyph_width glyph_width)
{
  int32 lines = 0;
  int32 end = start;
  while (lines < 0x7FFF && !calculate_line(record, width, start, end, glyph_width)) {
    ++lines;
    start = end;
  }
  return int16(lines);
}

// Redraws the viewed player's terminal only while it is marked dirty, in a fixed order:
// background, the group's contents, then the bands. The mark is cleared at the end, so later calls
// do nothing until it is set again.
void render_computer_interface(const view_terminal_data* frame)
{
  if (current_player_index < 0 || current_player_index >= MAXIMUM_NUMBER_OF_PLAYERS || !current_drawing_surface())
    return;
  player_terminal_data* t = get_player_terminal_data(current_player_index);
  if (t->state == _no_terminal_state || !(t->flags & _terminal_is_dirty))
    return;
  limit_drawing_to_rect(frame->top, frame->left, frame->bottom, frame->right);
  const terminal_record* record = get_indexed_terminal_data(t->terminal_id);
  // A missing record or a group index out of range leaves group null. The page contents are then
  // skipped and only the bands are drawn.
  const terminal_groupings* group =
      record && t->current_group >= 0 && size_t(t->current_group) < record->groupings.size()
          ? &record->groupings[size_t(t->current_group)]
          : nullptr;
  const int16 type = group ? group->type : NONE;
  if (t->state == _reading_terminal && group) {
    draw_terminal_borders(*frame, false, type);
    const screen_rectangle whole = {frame->top, frame->left, frame->bottom, frame->right};
    const screen_rectangle area = terminal_text_area(whole);
    switch (type) {
      case _logon_group:
      case _logoff_group: {
        screen_rectangle picture = area;
        draw_terminal_picture(group->permutation, picture, _center_object);
        screen_rectangle text = area;
        text.top = picture.bottom;
        // Only the left edge moves. In an area 622 wide a text of 200 starts 211 further right,
        // which leaves 411 for the line.
        text.left = int16(text.left + (rect_width(area) - group_text_width(*record, *group)) / 2);
        draw_computer_text(*record, *group, text, 0);
        break;
      }
      case _information_group: {
        screen_rectangle text = area;
        text.left = int16(text.left + INFORMATION_INSET);
        text.right = int16(text.right - INFORMATION_INSET);
        draw_computer_text(*record, *group, text, t->current_line);
        break;
      }
      case _checkpoint_group:
        // The map and the text take opposite halves from the same flags, or both the whole area
        // when the object is centred.
        draw_checkpoint(group->permutation, calculate_bounds_for_object(area, group->flags, -1, -1), *frame);
        draw_computer_text(*record, *group, calculate_bounds_for_text_box(area, group->flags), t->current_line);
        break;
      case _pict_group: {
        screen_rectangle picture = area;
        draw_terminal_picture(group->permutation, picture, group->flags);
        draw_computer_text(*record, *group, calculate_bounds_for_text_box(area, group->flags), t->current_line);
        break;
      }
      default:
        break;
    }
  }
  draw_terminal_borders(*frame, true, type);
  limit_drawing_to_rect(-1, 0, 0, 0);
  t->flags &= int16(~_terminal_is_dirty);
}
