// The view-size table and the pixel work of composing a frame: where the
// view and the HUD lie on the screen, the doubling of a low-resolution world
// and the shading of a paused view.  Nothing here touches SDL's video state.
#ifndef CORVANE_SCREEN_COMPOSITION_H
#define CORVANE_SCREEN_COMPOSITION_H

#include "cstypes.h"

const int16 NUMBER_OF_VIEW_SIZES = 25;
const uint16 _view_show_hud = 0x0001;
const int16 HUD_HEIGHT = 160;

struct view_size_entry {
  int16 screen_width, screen_height;
  int16 view_width, view_height;
  int16 with_hud, without_hud; // size indexes
  uint16 flags;
};
extern const view_size_entry view_sizes[NUMBER_OF_VIEW_SIZES];

// Where one frame goes on a surface of the given size.
struct frame_geometry {
  int16 origin_x, origin_y;                 // the row's screen on the surface
  int16 view_x_offset, view_y_offset;       // from that origin
  int16 view_width, view_height;
  bool high_resolution;                     // false: the world is half size, doubled
  int16 world_width, world_height;          // the world surface's size
  int16 destination_x, destination_y;       // the view's corner on the surface
  int16 hud_x, hud_y, hud_width, hud_height; // height 0: no HUD
};

// The geometry of view size `size` (0..24, the caller's contract) for the
// terminal view, the overhead map or the world.
frame_geometry compose_frame_geometry(int16 size, int16 surface_width, int16 surface_height, bool terminal,
                                      bool overhead_map, bool high_resolution);

// A rectangle clipped to the surface; false when nothing is left.
struct pixel_rect {
  int32 x, y, width, height;
};
bool clip_to_surface(pixel_rect& rect, int32 surface_width, int32 surface_height);

// Writes every source pixel as a 2x2 block with the blocks' corner at (x, y)
// of the destination, for 1, 2 or 4 bytes a pixel; whatever falls outside the
// destination's width and height is left out.
struct pixel_plane {
  uint8* pixels;
  int32 pitch;
  int32 width, height;
};
void double_pixels(const pixel_plane& source, const pixel_plane& destination, int32 x, int32 y,
                   int16 bytes_per_pixel);

// A blit's rectangles as SDL clips them: `from` to the source's width and
// height (a cut on its left or top moving the corner (x, y) with it), then
// the corner and the size to the destination's clip rectangle; false when
// nothing is left.
bool clip_blit(pixel_rect& from, int32& x, int32& y, int32 source_width, int32 source_height, const pixel_rect& clip);

// The pixels of `from` (inside the source) to the corner (x, y) of the
// destination (the rectangle inside it), byte for byte, for 1, 2 or 4 bytes
// a pixel.
void copy_pixels(const pixel_plane& source, const pixel_rect& from, const pixel_plane& destination, int32 x, int32 y,
                 int16 bytes_per_pixel);

// Black on every other pixel of the rectangle (row i from column i mod 2),
// clipped to the plane; the rectangle actually shaded, empty when none.
pixel_rect shade_pixels(const pixel_plane& plane, pixel_rect area, int16 bytes_per_pixel, uint32 black);

#endif
