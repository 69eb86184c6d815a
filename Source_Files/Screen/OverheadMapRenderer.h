// The overhead map's walk over the level and its drawing hooks, and the
// configuration both read.
#ifndef CORVANE_OVERHEAD_MAP_RENDERER_H
#define CORVANE_OVERHEAD_MAP_RENDERER_H

#include <vector>

#include "ColorParser.h"
#include "overhead_map.h"
#include "screen_drawing.h"

struct SDL_Surface;

const int OVERHEAD_MAP_SCALES = 4;
const int NUMBER_OF_POLYGON_COLORS = 10;
const int NUMBER_OF_MAP_LINE_TYPES = 3;
const int NUMBER_OF_THINGS = 5;
const int NUMBER_OF_MONSTER_TYPES_SHOWN = 47;
const int NUMBER_OF_COLLECTIONS_SHOWN = 32;
const int NUMBER_OF_ANNOTATION_FONTS = OVERHEAD_MAP_SCALES;

// Polygon colours.
enum {
  _polygon_color,
  _polygon_platform_color,
  _polygon_liquid_0_color,
  _polygon_liquid_1_color,
  _polygon_liquid_3_color,
  _polygon_liquid_4_color,
  _polygon_liquid_2_color,
  _polygon_unused_color,
  _polygon_minor_ouch_color,
  _polygon_major_ouch_color
};
// Line definitions.
enum { _solid_line, _elevation_line, _control_panel_line };
// Thing definitions.
enum { _civilian_thing, _monster_thing, _item_thing, _projectile_thing, _checkpoint_thing };
// Thing shapes.
enum { _rectangle_thing, _circle_thing };
// Automap modes.
enum { _automap_normal, _automap_clear_all, _automap_set_all };

struct line_definition {
  rgb_color color;
  int16 line_width[OVERHEAD_MAP_SCALES];
};

struct thing_definition {
  rgb_color color;
  int16 shape;
  int16 radius[OVERHEAD_MAP_SCALES];
};

struct OvhdMap_CfgDataStruct {
  rgb_color polygon_colors[NUMBER_OF_POLYGON_COLORS];
  line_definition line_definitions[NUMBER_OF_MAP_LINE_TYPES];
  thing_definition thing_definitions[NUMBER_OF_THINGS];
  int16 monster_displays[NUMBER_OF_MONSTER_TYPES_SHOWN];      // NONE, or a thing
  int16 dead_monster_displays[NUMBER_OF_COLLECTIONS_SHOWN];   // by collection
  int16 player_entity_front, player_entity_rear, player_entity_rear_theta;
  rgb_color annotation_color;
  FontDescriptor annotation_fonts[NUMBER_OF_ANNOTATION_FONTS]; // by scale
  rgb_color map_name_color;
  FontDescriptor map_name_font;
  int16 map_name_offset;
  rgb_color path_color;
  bool show_aliens, show_items, show_projectiles, show_paths;
};

// The one configuration, as ZML leaves it.
OvhdMap_CfgDataStruct& overhead_map_configuration();
// The automap mode (0 normal, 1 nothing seen, 2 everything seen).
int16& overhead_map_automap_mode();

// Walks the level and draws through the hooks, which do nothing here.
class OverheadMapClass {
public:
  OvhdMap_CfgDataStruct* ConfigPtr = nullptr;

  OverheadMapClass() = default;
  virtual ~OverheadMapClass() = default;
  void render(const overhead_map_data* data);

protected:
  virtual void open_map_pass() {}
  virtual void close_map_pass() {}
  virtual void open_polygon_pass() {}
  virtual void paint_polygon(int16 /*vertex_count*/, const int16* /*endpoint_indexes*/, const rgb_color& /*color*/) {}
  virtual void close_polygon_pass() {}
  virtual void open_line_pass() {}
  virtual void paint_line(int16 /*line_index*/, const rgb_color& /*color*/, int16 /*pen_size*/) {}
  virtual void close_line_pass() {}
  virtual void open_thing_pass() {}
  virtual void paint_thing(const world_point2d& /*center*/, const rgb_color& /*color*/, int16 /*shape*/,
                           int16 /*radius*/) {}
  virtual void close_thing_pass() {}
  virtual void paint_player_arrow(const world_point2d& /*center*/, angle /*facing*/, const rgb_color& /*color*/,
                                  int16 /*shrink*/, int16 /*front*/, int16 /*rear*/, int16 /*rear_theta*/) {}
  virtual void paint_annotation(const world_point2d& /*location*/, const rgb_color& /*color*/,
                                const char* /*text*/, FontDescriptor& /*font*/, bool /*centered*/) {}
  virtual void start_path_trace(const rgb_color& /*color*/) {}
  virtual void paint_path_step(int16 /*step*/, const world_point2d& /*location*/) {}
  virtual void end_path_trace() {}

private:
  void transform_endpoints(const overhead_map_data& data);
  void draw_polygons();
  void draw_lines(int16 scale);
  void draw_annotations(const overhead_map_data& data);
  void draw_paths(const overhead_map_data& data);
  void draw_things(const overhead_map_data& data);
  void draw_map_name(const overhead_map_data& data);
  bool polygon_on_screen(int16 polygon_index) const;
  bool polygon_seen(int16 polygon_index) const;
  world_point2d screen_point(const overhead_map_data& data, world_distance x, world_distance y) const;

  std::vector<uint8> saved_line_bits, saved_polygon_bits;
};

// The hooks drawn into the drawing surface.
class OverheadMap_SDL_Class : public OverheadMapClass {
public:
  void paint_polygon(int16 vertex_count, const int16* endpoint_indexes, const rgb_color& color) override;
  void paint_line(int16 line_index, const rgb_color& color, int16 pen_size) override;
  void paint_thing(const world_point2d& center, const rgb_color& color, int16 shape, int16 radius) override;
  void paint_player_arrow(const world_point2d& center, angle facing, const rgb_color& color, int16 shrink,
                          int16 front, int16 rear, int16 rear_theta) override;
  void paint_annotation(const world_point2d& location, const rgb_color& color, const char* text,
                        FontDescriptor& font, bool centered) override;
  void start_path_trace(const rgb_color& color) override;
  void paint_path_step(int16 step, const world_point2d& location) override;

private:
  std::vector<world_point2d> polygon_points;
  uint32 path_pixel = 0;
  world_point2d previous_path_point = {0, 0};
};

// Colours become pixels of the surface's format.
uint32 overhead_map_pixel(SDL_Surface* surface, const rgb_color& color);

#endif
