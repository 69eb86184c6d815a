// Laying out a terminal's text: lines, the text area and its halves.
#ifndef CORVANE_TERMINAL_TEXT_H
#define CORVANE_TERMINAL_TEXT_H

#include "screen_drawing.h"
#include "terminals.h"

// The advance of a character in the terminal's font and face.
typedef int (*terminal_glyph_width)(uint8 character);
// Interface font 4 in the current face.
int terminal_font_glyph_width(uint8 character);

// Where the line that begins at start ends (the index after its last
// character) at the width; true when start is already at the end of the
// text.
bool calculate_line(const terminal_record& record, int32 width, int32 start, int32& end,
                    terminal_glyph_width glyph_width = terminal_font_glyph_width);

// Lines from the group's start to the end of the text at the width.
int16 count_total_lines(const terminal_record& record, int32 width, int32 start,
                        terminal_glyph_width glyph_width = terminal_font_glyph_width);

// The lines of a page of the group: the text ranges [first, second) of up
// to lines_per_page lines after first_line lines are skipped, each line cut
// at the group's end.
struct text_range {
  int32 start, end;
};
std::vector<text_range> page_line_ranges(const terminal_record& record, const terminal_groupings& group,
                                         int32 width, int16 first_line,
                                         terminal_glyph_width glyph_width = terminal_font_glyph_width);

// Where a picture of that size is drawn in the bounds: centred, and shrunk
// with its proportions kept when it does not fit.
screen_rectangle fit_picture_rectangle(const screen_rectangle& bounds, int32 width, int32 height);

// The picture's part of the frame by the group's flags; a picture size
// (width and height, or below 0 for none) centres it when centring is asked.
screen_rectangle calculate_bounds_for_object(const screen_rectangle& frame, int16 flags, int16 picture_width,
                                             int16 picture_height);
// The text's part: the whole area beside a centred picture, else the other
// half.
screen_rectangle calculate_bounds_for_text_box(const screen_rectangle& frame, int16 flags);

// The text area of a frame: inset 9 across and 27 down.
screen_rectangle terminal_text_area(const screen_rectangle& frame);

#endif
