// The HUD's drawing logic: what each part of the panel shows for the viewed
// player, drawn only through the virtual primitives that a drawing class
// supplies.
#ifndef CORVANE_HUDRENDERER_H
#define CORVANE_HUDRENDERER_H

#include "cstypes.h"
#include "world.h"

#include "screen_drawing.h"

// Ammunition displays: nothing, an energy gauge, rows of bullets.
enum { _unused_interface_data = 0, _uses_energy = 1, _uses_bullets = 2 };

// One trigger's ammunition display.  For a gauge, across is the full value,
// delta_x and delta_y its size, bullet_shape and empty_shape the interface
// colours of its frame and filled part and of its empty part.
struct weapon_interface_ammo_data {
  int16 type;
  int16 screen_left, screen_top;
  int16 ammo_across, ammo_down;
  int16 delta_x, delta_y;
  uint16 bullet_shape, empty_shape;
  bool right_to_left;
};

// One weapon's display.  A name rectangle side of -1 is interface
// rectangle 6's side.
struct weapon_interface_data {
  int16 item_id;
  uint16 weapon_panel_shape; // 0xFFFF none
  int16 weapon_name_start_y, weapon_name_end_y;
  int16 weapon_name_start_x, weapon_name_end_x;
  int16 standard_weapon_panel_top, standard_weapon_panel_left;
  bool multi_weapon;
  weapon_interface_ammo_data ammo_data[2];
};

const int16 MAXIMUM_WEAPON_INTERFACE_DEFINITIONS = 10;
extern weapon_interface_data weapon_interface_definitions[MAXIMUM_WEAPON_INTERFACE_DEFINITIONS];

// The HUD's interface rectangles, colours and fonts.
enum {
  _player_name_rect = 0,
  _oxygen_rect = 1,
  _shield_rect = 2,
  _motion_sensor_rect = 3,
  _inventory_rect = 5,
  _weapon_display_rect = 6
};
enum {
  _inventory_text_color = 3,
  _inventory_header_background_color = 4,
  _inventory_background_color = 5,
  _invalid_weapon_color = 15,
  PLAYER_COLOR_BASE_INDEX = 6
};
enum {
  _interface_font = 0,
  _weapon_name_font = 1,
  _player_name_font = 2,
  _interface_item_count_font = 3
};

// The four parts that are redrawn when marked.
struct hud_dirty_flags {
  bool ammo, weapon, shield, oxygen;
};
extern hud_dirty_flags hud_dirty;

class HUD_Class {
public:
  HUD_Class() = default;
  HUD_Class(const HUD_Class&) = delete;
  HUD_Class& operator=(const HUD_Class&) = delete;
  virtual ~HUD_Class() {}

  // One update: each part that is marked (every part with -1) is drawn;
  // true when anything was.
  bool draw_dirty_parts(int16 ticks);

  // The parts, each forced by its argument (ticks -1 forces).
  void draw_inventory(bool force);
  void draw_weapon_display(bool force);
  void draw_ammo_display(bool force);
  void draw_trigger_ammo(int16 trigger);
  void draw_energy_bar(int16 ticks);
  void draw_oxygen_bar(int16 ticks);
  void draw_network_extras(int16 ticks);

  // The drawing steps.
  void draw_bar(const screen_rectangle& rectangle, int16 width, uint16 end_cap_shape, uint16 full_bar_shape,
                uint16 background_shape);
  void draw_player_name();
  void draw_inventory_header(const char* text);
  void draw_inventory_right_text(const char* text);
  void draw_inventory_item(const char* name, int16 count, int16 line, bool erase_whole_line, bool usable);

  // The motion sensor's step of one update.
  virtual void refresh_motion_sensor(int16 ticks) = 0;
  // The motion sensor's primitives.
  virtual void sweep_motion_sensor(int16 ticks) = 0;
  virtual void paint_sensor_shape(int16 x, int16 y, uint16 shape, bool draw) = 0;
  virtual void erase_sensor_blip(world_point2d position, uint16 shape) = 0;
  virtual void draw_sensor_blip(world_point2d position, uint16 shape) = 0;
  // The drawing primitives on the current drawing surface.
  virtual void blit_shape_to_rect(uint16 shape, const screen_rectangle& destination,
                                  const screen_rectangle* source) = 0;
  virtual void blit_shape_at(uint16 shape, int16 x, int16 y, bool flag) = 0;
  virtual void draw_text_box(const char* text, const screen_rectangle& rectangle, int16 flags, int16 font_index,
                             int16 color_index) = 0;
  virtual void fill_color_rect(const screen_rectangle& rectangle, int16 color_index) = 0;
  virtual void frame_color_rect(const screen_rectangle& rectangle, int16 color_index) = 0;
  virtual void open_sensor_clip() = 0;
  virtual void close_sensor_clip() = 0;

protected:
  bool drawn = false;
};

// The inventory rectangle's lines of interface font 0; line 0 is the header.
int16 inventory_line_count();
screen_rectangle inventory_line_rect(int16 line);

// The oxygen bar's countdown to its next redraw, in ticks.
extern int16 hud_oxygen_countdown;

#endif
