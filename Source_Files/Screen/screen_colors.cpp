// The screen's colour tables on their way to the display: the palette at 8
// bits, gamma ramps above.
#include <SDL.h>

#include "cscluts.h"
#include "fades.h"
#include "game_window.h"
#include "screen.h"
#include "preference_records.h"
#include "shell_options.h"

namespace {

void table_to_sdl_colors(const color_table& table, SDL_Color* colors)
{
  for (int i = 0; i < 256; ++i) {
    // Table components have 16 bits and SDL's have 8, so the high byte is kept: 0x80FF becomes
    // 0x80.
    colors[i].r = uint8(table.colors[i].red >> 8);
    colors[i].g = uint8(table.colors[i].green >> 8);
    colors[i].b = uint8(table.colors[i].blue >> 8);
    colors[i].unused = 0;
  }
}

// The tables' counts come from data: only 0..256 entries are real.
int table_count(const color_table& table)
{
  return table.color_count < 0 ? 0 : table.color_count > 256 ? 256 : table.color_count;
}

} // namespace

void grey_ramp_color_table(color_table* table)
{
  table->color_count = 256;
  for (int i = 0; i < 256; ++i) {
    // Multiplying by 257 puts the byte in both halves of the 16 bits: 128 gives 0x8080 and 255
    // gives 65535, so the ramp covers the full range.
    table->colors[i].red = table->colors[i].green = table->colors[i].blue = uint16(i * 257);
  }
}

void push_colors_to_display(const color_table* table)
{
  // Without a video surface there is no display to take the colours (and
  // SDL's gamma call would touch video state that does not exist).
  SDL_Surface* screen = SDL_GetVideoSurface();
  if (!screen)
    return;
  if (world_bit_depth() == 8) {
    SDL_Color colors[256];
    table_to_sdl_colors(*table, colors);
    // Only the physical palette changes here; the logical one, which SDL maps blits through, is
    // left to present_color_tables.
    SDL_SetPalette(screen, SDL_PHYSPAL, colors, 0, 256);
    return;
  }
  if (option_nogamma)
    return;
  // SDL reads 256 entries per channel, so those past the table's count stay zero.
  Uint16 red[256] = {}, green[256] = {}, blue[256] = {};
  const int count = table_count(*table);
  for (int i = 0; i < count; ++i) {
    red[i] = table->colors[i].red;
    green[i] = table->colors[i].green;
    blue[i] = table->colors[i].blue;
  }
  SDL_SetGammaRamp(red, green, blue);
}

void present_color_tables(const color_table* interface_table, const color_table* world_table)
{
  if (interface_bit_depth() == 8 && interface_table) {
    SDL_Color colors[256];
    table_to_sdl_colors(*interface_table, colors);
    if (SDL_Surface* screen = SDL_GetVideoSurface())
      SDL_SetPalette(screen, SDL_LOGPAL, colors, 0, 256);
    if (SDL_Surface* hud = hud_buffer_surface())
      SDL_SetColors(hud, colors, 0, 256);
  }
  if (world_table)
    push_colors_to_display(world_table);
}

namespace {
// The interface table gets the colours before gamma correction, the other two after it. This
// replaces what install_interface_colors stored, so a separate interface table has to be installed
// after the world's.
void rebuild_from_uncorrected()
{
  *interface_color_table = *uncorrected_color_table;
  // Starting from the uncorrected table each time keeps gamma changes from adding up.
  gamma_correct_color_table(uncorrected_color_table, world_color_table, current_screen_mode()->gamma_level);
  *visible_color_table = *world_color_table;
}
} // namespace

void install_world_colors(color_table* table)
{
  allocate_screen_records();
  // Above 8 bits the table ends up as a gamma ramp, not a palette, so a grey ramp takes the place
  // of the caller's colours.
  if (world_bit_depth() == 8 && table)
    *uncorrected_color_table = *table;
  else
    grey_ramp_color_table(uncorrected_color_table);
  rebuild_from_uncorrected();
  present_color_tables(interface_color_table, world_color_table);
}

void install_interface_colors(color_table* table)
{
  allocate_screen_records();
  // A null table leaves the interface colours alone, and nothing reaches the display until
  // present_color_tables runs.
  if (table)
    *interface_color_table = *table;
}

void adopt_gamma_level(int16 level)
{
  allocate_screen_records();
  current_screen_mode()->gamma_level = level;
  gamma_correct_color_table(uncorrected_color_table, world_color_table, level);
  end_screen_fade();
  *visible_color_table = *world_color_table;
  present_color_tables(interface_color_table, world_color_table);
  change_screen_mode(current_screen_mode(), false);
  set_liquid_fade_effect(NONE);
}

void redraw_hud_and_colors()
{
  allocate_screen_records();
  redraw_interface_panel();
  present_color_tables(interface_color_table, world_color_table);
}
