// The HUD drawn on SDL surfaces: the HUD buffer, the panel picture, and the
// one HUD object whose primitives draw through the screen's drawing layer.
#ifndef CORVANE_HUDRENDERER_SW_H
#define CORVANE_HUDRENDERER_SW_H

#include "HUDRenderer.h"

struct SDL_Surface;

class HUD_SW_Class : public HUD_Class {
public:
  void refresh_motion_sensor(int16 ticks) override;
  void sweep_motion_sensor(int16 ticks) override;
  void paint_sensor_shape(int16 x, int16 y, uint16 shape, bool draw) override;
  void erase_sensor_blip(world_point2d position, uint16 shape) override;
  void draw_sensor_blip(world_point2d position, uint16 shape) override;
  void blit_shape_to_rect(uint16 shape, const screen_rectangle& destination, const screen_rectangle* source) override;
  void blit_shape_at(uint16 shape, int16 x, int16 y, bool flag) override;
  void draw_text_box(const char* text, const screen_rectangle& rectangle, int16 flags, int16 font_index,
                     int16 color_index) override;
  void fill_color_rect(const screen_rectangle& rectangle, int16 color_index) override;
  void frame_color_rect(const screen_rectangle& rectangle, int16 color_index) override;
  void open_sensor_clip() override {}
  void close_sensor_clip() override {}
};

extern HUD_SW_Class HUD_SW;

// The HUD buffer: 640x480 in the display's format, the HUD in its rows 320
// to 479; none until the first update after the display opened.
extern SDL_Surface* HUD_Buffer;
const int16 HUD_AREA_TOP = 320, HUD_AREA_WIDTH = 640, HUD_AREA_HEIGHT = 160;
// Makes the buffer when there is none; a fatal alert when it cannot be made.
void ensure_hud_buffer();
// The display is reopened: the next update makes the buffer again.
void release_hud_buffer();

// The panel picture, then every part.
void draw_hud_panels();

#endif
