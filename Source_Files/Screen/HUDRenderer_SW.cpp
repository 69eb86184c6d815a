// The HUD drawn into the HUD buffer through the screen's drawing layer.
#include "HUDRenderer_SW.h"

#include <SDL.h>

#include "csalerts.h"
#include "game_window.h"
#include "images.h"
#include "map.h"
#include "motion_sensor.h"
#include "player.h"
#include "resource_manager.h"
#include "screen.h"

HUD_SW_Class HUD_SW;
SDL_Surface* HUD_Buffer = nullptr;

namespace {

const int16 HUD_PANEL_PICTURE = 1700;
const int16 OUT_OF_MEMORY_STRING_SET = 128, OUT_OF_MEMORY_ENTRY = 14;
const int16 _motion_sensor_disabled = 0x20;

// The panel picture, kept for the life of the program once loaded; a load
// that failed is not tried again.
SDL_Surface* panel_picture = nullptr;
bool panel_picture_missing = false;

// The HUD waits for the display, whose format its buffer takes, and for a
// world with a viewed player.
bool hud_can_draw() { return SDL_GetVideoSurface() && dynamic_world && current_player; }

// Draws the parts into the buffer; whether anything was drawn.
bool draw_parts_into_buffer(int16 ticks)
{
  // The primitives draw on the current drawing surface, so the parts must be drawn between the
  // redirect and the restore; without the restore, later drawing would still land in the HUD
  // buffer.
  redirect_drawing_to_hud();
  const bool drawn = HUD_SW.draw_dirty_parts(ticks);
  restore_drawing_surface();
  return drawn;
}

} // namespace

void ensure_hud_buffer()
{
  if (HUD_Buffer)
    return;
  // This surface only supplies the size: SDL_DisplayFormat returns a new copy in the display's
  // format, so the first one is freed whether or not the conversion worked.
  SDL_Surface* plain = SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 480, 8, 0xFF, 0xFF, 0xFF, 0xFF);
  if (plain) {
    HUD_Buffer = SDL_DisplayFormat(plain);
    SDL_FreeSurface(plain);
  }
  if (!HUD_Buffer)
    show_string_set_alert(fatalError, OUT_OF_MEMORY_STRING_SET, OUT_OF_MEMORY_ENTRY, -1);
}

SDL_Surface* hud_buffer_surface() { return HUD_Buffer; }

void release_hud_buffer()
{
  if (HUD_Buffer)
    SDL_FreeSurface(HUD_Buffer);
  // Cleared so that ensure_hud_buffer does not take the freed surface for a usable one.
  HUD_Buffer = nullptr;
}

void update_hud(int16 ticks_elapsed)
{
  // The listener is told before the tests below, so it also hears of updates that draw nothing.
  tell_interface_listener(&interface_listener::hud_updated, ticks_elapsed);
  if (!hud_can_draw() || game_window_is_full_screen())
    return;
  ensure_hud_buffer();
  if (draw_parts_into_buffer(ticks_elapsed) || ticks_elapsed == NONE)
    flag_hud_blit();
}

// The picture goes down first and may cover parts drawn earlier, so the parts are then forced with
// NONE. Unlike update_hud, this does not stop for a full-screen game window.
void draw_hud_panels()
{
  if (!hud_can_draw())
    return;
  ensure_hud_buffer();
  if (!panel_picture && !panel_picture_missing) {
    panel_picture = images_file_picture_surface(HUD_PANEL_PICTURE);
    panel_picture_missing = panel_picture == nullptr;
  }
  if (panel_picture) {
    // SDL_BlitSurface takes only the position from this rectangle; the width and height neither
    // scale nor cut the picture.
    SDL_Rect destination = {0, Sint16(HUD_AREA_TOP), Uint16(HUD_AREA_WIDTH), Uint16(HUD_AREA_HEIGHT)};
    SDL_BlitSurface(panel_picture, nullptr, HUD_Buffer, &destination);
  }
  draw_parts_into_buffer(NONE);
  flag_hud_blit();
}

// Hiding the sensor also sets the disabled bit in the game's own options, and nothing here clears
// it. The scan must come before the change test, which decides whether the mount is painted.
void HUD_SW_Class::refresh_motion_sensor(int16 ticks)
{
  game_setup_data& game = dynamic_world->game_information;
  if (!interface_motion_sensor_shown())
    game.game_options = int16(game.game_options | _motion_sensor_disabled);
  if (game.game_options & _motion_sensor_disabled)
    return;
  if (ticks == NONE) {
    clear_motion_sensor(current_player_index);
    // A forced update counts as drawn even if the scan then finds nothing changed.
    drawn = true;
  }
  motion_sensor_scan(ticks);
  if (motion_sensor_changed()) {
    drawn = true;
    const screen_rectangle* r = interface_rectangle_at(_motion_sensor_rect);
    blit_shape_at(motion_sensor_mount_shape(), r->left, r->top, false);
  }
}

void HUD_SW_Class::blit_shape_to_rect(uint16 shape, const screen_rectangle& destination, const screen_rectangle* source)
{
  draw_shape_in_rect(shape, &destination, source);
}

void HUD_SW_Class::blit_shape_at(uint16 shape, int16 x, int16 y, bool) { draw_shape_at(shape, x, y); }

void HUD_SW_Class::draw_text_box(const char* text, const screen_rectangle& rectangle, int16 flags, int16 font_index,
                                 int16 color_index)
{
  draw_text_in_rect(text, &rectangle, flags, font_index, color_index);
}

void HUD_SW_Class::fill_color_rect(const screen_rectangle& rectangle, int16 color_index)
{
  fill_rect_with_interface_color(&rectangle, color_index);
}

void HUD_SW_Class::frame_color_rect(const screen_rectangle& rectangle, int16 color_index)
{
  frame_interface_rect(&rectangle, color_index);
}
