// The node rasterizer: the clip against one window edge on hand-made vertex
// lists, and the pieces a sorted polygon gives a recording rasterizer for
// its surfaces, liquids, walls by side type and sprites.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Rasterizer_SW.h"
#include "RenderRasterize.h"
#include "lightsource.h"
#include "log_capture.h"
#include "map.h"
#include "media.h"
#include "raster_fixtures.h"
#include "world_fixtures.h"
#include "stage_maps.h"
#include "render_buffers.h"

using namespace rasterfx;

namespace {

std::vector<clip_vertex> clip(std::vector<clip_vertex> v, const clip_vector& edge, uint16 flag,
                              clip_coordinate coordinate)
{
  const int16 count = int16(v.size());
  v.resize(MAXIMUM_VERTICES_PER_CLIPPED_PIECE);
  const int16 n = clip_vertex_list(v.data(), count, edge, flag, coordinate, 758);
  v.resize(size_t(n));
  return v;
}

std::string describe(const std::vector<clip_vertex>& v)
{
  std::string s;
  for (const clip_vertex& c : v)
    s += "(" + std::to_string(c.depth) + "," + std::to_string(c.lateral) + "," + std::to_string(c.height) + " f" +
         std::to_string(c.flags) + ")";
  return s;
}

const uint16 L = _clip_left, R = _clip_right, U = _clip_up, D = _clip_down;

} // namespace

// Crossings worked out by hand from the normalised 16.16 fraction: n and d
// from the end with the smaller coordinate, n doubled up to 16 times.
TEST(ClipVertexList, CasesAgainstOneEdge)
{
  // A left edge at 45 degrees: inside where lateral >= -depth.
  const clip_vector left{1, -1};
  // A bottom edge for a 32-pixel scale, 24 rows below the horizon: inside
  // where 32 height + 24 depth >= 0.
  const clip_vector bottom{32, -24};
  struct {
    const char* what;
    std::vector<clip_vertex> in;
    clip_vector edge;
    uint16 flag;
    clip_coordinate coordinate;
    std::vector<clip_vertex> out;
  } cases[] = {
      {"all inside", {{100, 0, 0, 0}, {300, 0, 0, 0}, {200, -150, 0, 0}}, left, L, _clip_by_lateral,
       {{100, 0, 0, 0}, {300, 0, 0, 0}, {200, -150, 0, 0}}},
      {"a vertex on the edge stays", {{100, 0, 0, 0}, {300, 0, 0, 0}, {200, -200, 0, 0}}, left, L, _clip_by_lateral,
       {{100, 0, 0, 0}, {300, 0, 0, 0}, {200, -200, 0, 0}}},
      {"all outside", {{100, -200, 0, 0}, {300, -400, 0, 0}, {200, -500, 0, 0}}, left, L, _clip_by_lateral, {}},
      // t = 65536 * 200 / 500 and * 200 / 300, truncated; the new points keep
      // the flags their two neighbours share.
      {"one outside",
       {{100, 0, 0, 0}, {300, 0, 0, U | D}, {200, -400, 0, U}},
       left,
       L,
       _clip_by_lateral,
       {{100, 0, 0, 0}, {300, 0, 0, U | D}, {239, -241, 0, U | L}, {133, -134, 0, L}}},
      // The two near corners of a floor 512 below, 682.67 deep at the edge.
      {"a run across the list's end",
       {{512, -512, -512, 0}, {1536, -512, -512, 0}, {1536, 512, -512, 0}, {512, 512, -512, 0}},
       bottom,
       D,
       _clip_by_height,
       {{1536, -512, -512, 0}, {1536, 512, -512, 0}, {682, 512, -512, D}, {682, -512, -512, D}}},
      // A wall's corners at different heights: the crossings take their
      // height along the edge they cut.
      {"a wall's lower corners",
       {{1000, -100, 300, 0}, {1000, 100, 300, R}, {1000, 100, -900, R}, {1000, -100, -900, 0}},
       bottom,
       D,
       _clip_by_height,
       {{1000, -100, 300, 0}, {1000, 100, 300, R}, {1000, 100, -750, R | D}, {1000, -100, -750, D}}},
      // Differences that wrap 16 bits leave nothing to divide by.
      {"a crossing that cannot be computed",
       {{70000, 0, 0, 0}, {4464, -65536, 0, 0}, {70000, 100, 0, 0}}, left, L, _clip_by_lateral, {}},
  };
  for (const auto& c : cases) {
    const std::vector<clip_vertex> got = clip(c.in, c.edge, c.flag, c.coordinate);
    EXPECT_EQ(describe(c.out), describe(got)) << c.what;
  }
}

TEST(ClipVertexList, OverflowDropsThePieceWithAWarning)
{
  LogCapture log;
  // Twelve vertices on a circle, one of them outside the edge: thirteen
  // would be left.
  std::vector<clip_vertex> v;
  const int32 corners[12][2] = {{1000, 0},    {966, 259},   {866, 500},  {707, 707},  {500, 866},   {259, 966},
                                {0, 1000},    {-259, 966},  {-500, 866}, {-707, 707}, {-866, 500},  {-966, 259}};
  for (const auto& c : corners)
    v.push_back({c[0] + 3000, c[1], 0, 0});
  // Inside where lateral <= 990: the top vertex alone is outside.
  const clip_vector right{-1, 0};
  std::vector<clip_vertex> list = v;
  for (clip_vertex& c : list)
    c.lateral -= 990;
  const std::vector<clip_vertex> got = clip(list, right, R, _clip_by_lateral);
  EXPECT_TRUE(got.empty());
  EXPECT_NE(std::string::npos, log.body().find("RenderRasterize:758: vertex overflow or underflow (#13);g;"))
      << log.body();

  // Eleven with one outside still fit.
  list.erase(list.begin() + 3);
  EXPECT_EQ(12u, clip(list, right, R, _clip_by_lateral).size());
}

TEST(ClipWallEdge, EndsOfAWallBase)
{
  const clip_vector left{1, -1};
  clip_vertex a{100, 0, 0, 0}, b{300, -400, 0, U};
  ASSERT_TRUE(clip_wall_edge(a, b, left, L));
  EXPECT_EQ(describe({{100, 0, 0, 0}, {200, -200, 0, L}}), describe({a, b}));
  clip_vertex c{100, -300, 0, 0}, d{300, -400, 0, 0};
  EXPECT_FALSE(clip_wall_edge(c, d, left, L));
  clip_vertex e{100, 0, 0, 0}, f{300, 0, 0, 0};
  ASSERT_TRUE(clip_wall_edge(e, f, left, L));
  EXPECT_EQ(describe({{100, 0, 0, 0}, {300, 0, 0, 0}}), describe({e, f}));
}

namespace {

const uint16 MISSING_TEXTURE = 0x0505; // collection 5 stays empty

// Collection 1: 64 frames of one texture, for the primitives' textures.
texture_collection surface_textures()
{
  return texture_collection(1, 64, 1, [](int32, int32, int32) { return uint8(3); }, {{0xFFFF, 0x8000, 0}});
}

// Collection 0 for pictures: frame 1 the walls, 2 the floors, 3 the
// ceilings, in reds, greens and blues, checked in squares of 32 texels.
const uint16 WALL = 1, FLOOR = 2, CEILING = 3;
texture_collection scene_textures()
{
  return texture_collection(
      0, 4, 4, [](int32 b, int32 column, int32 row) { return uint8(3 + 2 * (b == 0 ? 0 : b - 1) + ((column / 32 + row / 32) & 1)); },
      {{0xFFFF, 0x2000, 0x2000}, {0x9000, 0, 0}, {0x2000, 0xFFFF, 0x2000}, {0, 0x9000, 0}, {0x2000, 0x2000, 0xFFFF},
       {0, 0, 0x9000}});
}

// Which of the scene's textures a pixel shows: the channel that stands out.
int32 scene_texture_of(uint32 pixel)
{
  const world_pixel_format& f = current_world_pixel_format();
  const uint32 red = ((pixel & f.red_mask) >> f.red_shift) << f.red_loss;
  const uint32 green = ((pixel & f.green_mask) >> f.green_shift) << f.green_loss;
  const uint32 blue = ((pixel & f.blue_mask) >> f.blue_shift) << f.blue_loss;
  if (red > 2 * green && red > 2 * blue)
    return WALL;
  if (green > 2 * red && green > 2 * blue)
    return FLOOR;
  if (blue > 2 * red && blue > 2 * green)
    return CEILING;
  return 0;
}

// Two rooms along +x, 1024 square, floor 0 and ceiling 1024, the camera in
// the middle of the first at half height, looking along +x through a 64x48
// view: the second room lies from 512 to 1536 ahead and 512 to either side.
class NodeRasterizer : public testing::Test {
protected:
  world_view_state view;
  RecordingRasterizer raster;
  RenderRasterize nodes;
  RenderVisTree tree;
  RenderSortPoly sorter;
  RenderPlaceObjs placer;
  std::vector<int16> rooms;
  texture_collection frames = surface_textures();

  void SetUp() override
  {
    allocate_world_records();
    world_map_builder map;
    rooms = map.add_corridor(2, 0, 0, 1024, 1024);
    map.install();
    medias.release();
    lights.assign_zeroed(2);
    for (int i = 0; i < 2; ++i) {
      MARK_SLOT_AS_USED(&lights[size_t(i)]);
      lights[size_t(i)].intensity = i == 0 ? 0x8000 : 0x4000;
    }
    for (int16 p : rooms) {
      polygon_data* polygon = polygon_data_at(p);
      polygon->floor_texture = 0x0101;
      polygon->ceiling_texture = 0x0102;
      polygon->floor_lightsource_index = 0;
      polygon->ceiling_lightsource_index = 1;
      polygon->floor_origin = point2d(10, 20);
      polygon->ceiling_origin = point2d(30, 40);
    }
    view = make_view(64, 48);
    view.origin = point3d(512, 512, 512);
    view.origin_polygon_index = rooms[0];
    raster.destination = nullptr;
    nodes.view = &view;
    nodes.RasPtr = &raster;
    nodes.RSPtr = &sorter;
    nodes.RPOPtr = &placer;
    sorter.RVPtr = &tree;
    tree.clipping_windows.clear();
    render_flags.assign(64, 0);
    transform_endpoints();
  }
  void TearDown() override
  {
    medias.release();
    lights.release();
    render_flags.clear();
  }

  // What the visibility tree does for every endpoint of the frame.
  void transform_endpoints()
  {
    for (int16 e = 0; e < dynamic_world->endpoint_count; ++e) {
      endpoint_data* endpoint = endpoint_data_at(e);
      world_point2d p = endpoint->vertex;
      point_to_local_frame_wide(p, point2d(view.origin.x, view.origin.y), view.yaw, endpoint->flags);
      endpoint->transformed = p;
    }
  }

  clipping_window whole_view() const
  {
    clipping_window w{};
    w.left = {view.left_edge.x, view.left_edge.y};
    w.right = {view.right_edge.x, view.right_edge.y};
    w.top = {view.top_edge.x, view.top_edge.y};
    w.bottom = {view.bottom_edge.x, view.bottom_edge.y};
    w.x0 = 0;
    w.x1 = view.screen_width;
    w.top_y = 0;
    w.bottom_y = view.screen_height;
    w.next = NONE;
    return w;
  }

  // Appends windows chained one to the next; the first's index, NONE for none.
  int32 add_windows(const std::vector<clipping_window>& windows)
  {
    int32 first = NONE;
    for (size_t i = 0; i < windows.size(); ++i) {
      clipping_window w = windows[i];
      w.next = i + 1 < windows.size() ? int32(tree.clipping_windows.size() + 1) : NONE;
      if (i == 0)
        first = int32(tree.clipping_windows.size());
      tree.clipping_windows.push_back(w);
    }
    return first;
  }

  // The node of a room, seen through the whole view, with its sprites each
  // seen through the whole view too.
  void add_node(int16 polygon, int windows = 1, const std::vector<render_object>& objects = {})
  {
    sorted_node node{polygon, NONE, add_windows(std::vector<clipping_window>(size_t(windows), whole_view()))};
    for (size_t i = objects.size(); i-- > 0;) {
      render_object o = objects[i];
      o.node = int32(sorter.SortedNodes.size());
      o.clipping_windows = add_windows({whole_view()});
      o.next_object = node.objects;
      node.objects = int32(placer.RenderObjects.size());
      placer.RenderObjects.push_back(o);
    }
    sorter.SortedNodes.push_back(node);
  }

  // The side of the room's far wall (at x = 2048 for the second room).
  side_data* far_side(int16 polygon)
  {
    const int16 side = polygon_data_at(polygon)->side_indexes[1];
    render_flags[size_t(side)] |= 0x0008;
    return side_data_at(side);
  }
  line_data* far_line(int16 polygon) { return line_data_at(polygon_data_at(polygon)->line_indexes[1]); }

  static std::string points(const textured_polygon& p)
  {
    std::string s;
    for (int i = 0; i < p.vertex_count; ++i)
      s += "(" + std::to_string(p.vertices[i].x) + "," + std::to_string(p.vertices[i].y) + ")";
    return s;
  }

  static render_object sprite(int16 liquid_row = 32767)
  {
    render_object o{};
    o.rectangle.x0 = 20;
    o.rectangle.x1 = 30;
    o.rectangle.y0 = 10;
    o.rectangle.y1 = 40;
    o.rectangle.transfer_mode = _textured_transfer;
    o.liquid_surface_row = liquid_row;
    return o;
  }
};

} // namespace

TEST_F(NodeRasterizer, ProjectsTheRoomAhead)
{
  side_data* side = far_side(rooms[1]);
  side->type = 0;
  side->primary_texture = {100, 1030, 0x0103};
  side->primary_lightsource_index = 0;
  side->ambient_delta = 0x1000;
  side->transparent_texture.texture = 0xFFFF;
  add_node(rooms[1]);
  nodes.rasterize_sorted_nodes();

  ASSERT_EQ(2u, raster.horizontal.size()) << "a ceiling and a floor";
  const textured_polygon& ceiling = raster.horizontal[0];
  const textured_polygon& floor = raster.horizontal[1];
  EXPECT_EQ("(8,0)(56,0)(42,14)(22,14)", points(ceiling));
  EXPECT_EQ(0x0102, ceiling.shape_descriptor);
  EXPECT_EQ(30 + 512, ceiling.origin_x);
  EXPECT_EQ(40 + 512, ceiling.origin_y);
  EXPECT_EQ(512, ceiling.origin_z);
  EXPECT_EQ(0x4000, ceiling.ambient_shade);
  EXPECT_EQ("(22,34)(42,34)(56,48)(8,48)", points(floor));
  EXPECT_EQ(0x0101, floor.shape_descriptor);
  EXPECT_EQ(10 + 512, floor.origin_x);
  EXPECT_EQ(-512, floor.origin_z);
  EXPECT_EQ(0x8000, floor.ambient_shade);
  EXPECT_EQ(collection_bitmap(1, 0), floor.texture);
  EXPECT_EQ(collection_shading_tables(1, 0), floor.shading_tables);
  EXPECT_EQ(_textured_transfer, floor.transfer_mode);
  EXPECT_EQ(0, floor.flags);

  ASSERT_EQ(1u, raster.vertical.size());
  const textured_polygon& wall = raster.vertical[0];
  EXPECT_EQ("(22,14)(42,14)(42,34)(22,34)", points(wall));
  EXPECT_EQ(0x0103, wall.shape_descriptor);
  EXPECT_EQ(0, wall.vector_x);
  EXPECT_EQ(1024, wall.vector_y);
  EXPECT_EQ(-1024, wall.vector_z);
  EXPECT_EQ(1536, wall.origin_x);
  EXPECT_EQ(-512 - 100, wall.origin_y);
  EXPECT_EQ((1030 & 1023) + 512, wall.origin_z);
  EXPECT_EQ(0x9000, wall.ambient_shade);
  // Ceiling first, then the walls, then the floor.
  EXPECT_EQ(std::vector<std::string>({"draw_horizontal_polygon", "draw_vertical_polygon", "draw_horizontal_polygon"}),
            raster.calls);
}

TEST_F(NodeRasterizer, InfravisionAndMissingTextures)
{
  view.shading_mode = 1;
  side_data* side = far_side(rooms[1]);
  side->type = 0;
  side->primary_texture = {0, 0, MISSING_TEXTURE};
  side->transparent_texture.texture = 0xFFFF;
  polygon_data_at(rooms[1])->ceiling_texture = 0xFFFF;
  add_node(rooms[1]);
  nodes.rasterize_sorted_nodes();
  ASSERT_EQ(1u, raster.horizontal.size());
  EXPECT_EQ(_SHADELESS_BIT, raster.horizontal[0].flags);
  EXPECT_EQ(collection_tint_table(1, 0), raster.horizontal[0].shading_tables);
  EXPECT_EQ(0x0101, raster.horizontal[0].shape_descriptor);
  EXPECT_TRUE(raster.vertical.empty());
}

// A light plus the side's delta is held to 0..1.
TEST_F(NodeRasterizer, WallLightIsClamped)
{
  side_data* side = far_side(rooms[1]);
  side->type = 0;
  side->primary_texture = {0, 0, 0x0103};
  side->primary_lightsource_index = 0;
  side->transparent_texture.texture = 0xFFFF;
  add_node(rooms[1]);
  for (_fixed delta : {0x10000, -0x10000}) {
    raster.vertical.clear();
    side->ambient_delta = delta;
    nodes.rasterize_sorted_nodes();
    ASSERT_EQ(1u, raster.vertical.size());
    EXPECT_EQ(delta > 0 ? 0x10000 : 0, raster.vertical[0].ambient_shade);
  }
}

TEST_F(NodeRasterizer, SplitSideDrawsTwoPiecesAndTheTransparentOne)
{
  side_data* side = far_side(rooms[1]);
  line_data* line = far_line(rooms[1]);
  line->highest_adjacent_floor = 256;
  line->lowest_adjacent_ceiling = 768;
  side->type = 4;
  side->primary_texture = {0, 0, 0x0110};
  side->secondary_texture = {0, 0, 0x0111};
  side->transparent_texture = {0, 0, 0x0112};
  add_node(rooms[1]);
  nodes.rasterize_sorted_nodes();
  ASSERT_EQ(3u, raster.vertical.size());
  // Below: floor to the higher floor across (256 - 512); above: the lower
  // ceiling across (768 - 512) to the ceiling; the see-through piece between.
  EXPECT_EQ(0x0111, raster.vertical[0].shape_descriptor);
  EXPECT_EQ("(22,29)(42,29)(42,34)(22,34)", points(raster.vertical[0]));
  EXPECT_EQ(-256, raster.vertical[0].origin_z);
  EXPECT_EQ(0x0110, raster.vertical[1].shape_descriptor);
  EXPECT_EQ("(22,14)(42,14)(42,19)(22,19)", points(raster.vertical[1]));
  EXPECT_EQ(512, raster.vertical[1].origin_z);
  EXPECT_EQ(0x0112, raster.vertical[2].shape_descriptor);
  EXPECT_EQ("(22,19)(42,19)(42,29)(22,29)", points(raster.vertical[2]));
  EXPECT_EQ(256, raster.vertical[2].origin_z);
}

TEST_F(NodeRasterizer, WallsBySideType)
{
  side_data* side = far_side(rooms[1]);
  line_data* line = far_line(rooms[1]);
  line->highest_adjacent_floor = 256;
  line->lowest_adjacent_ceiling = 768;
  side->primary_texture = {0, 0, 0x0110};
  side->transparent_texture.texture = 0xFFFF;
  struct {
    int16 type;
    const char* piece;
  } cases[] = {{0, "(22,14)(42,14)(42,34)(22,34)"}, {1, "(22,14)(42,14)(42,19)(22,19)"},
               {2, "(22,29)(42,29)(42,34)(22,34)"}, {3, ""}};
  add_node(rooms[1]);
  for (const auto& c : cases) {
    raster.vertical.clear();
    side->type = c.type;
    nodes.rasterize_sorted_nodes();
    if (*c.piece) {
      ASSERT_EQ(1u, raster.vertical.size()) << c.type;
      EXPECT_EQ(c.piece, points(raster.vertical[0])) << c.type;
    } else {
      EXPECT_TRUE(raster.vertical.empty()) << "a side type the map should not hold draws nothing";
    }
  }
  // A side the tree did not see is not drawn.
  raster.vertical.clear();
  side->type = 0;
  render_flags[size_t(polygon_data_at(rooms[1])->side_indexes[1])] = 0;
  nodes.rasterize_sorted_nodes();
  EXPECT_TRUE(raster.vertical.empty());
}

TEST_F(NodeRasterizer, FloorAtCeilingHeightDrawsOnlyItsObjects)
{
  side_data* side = far_side(rooms[1]);
  side->type = 0;
  side->primary_texture = {0, 0, 0x0110};
  side->transparent_texture.texture = 0xFFFF;
  polygon_data_at(rooms[1])->floor_height = 700;
  polygon_data_at(rooms[1])->ceiling_height = 700;
  add_node(rooms[1], 2, {sprite()});
  nodes.rasterize_sorted_nodes();
  EXPECT_TRUE(raster.horizontal.empty());
  EXPECT_TRUE(raster.vertical.empty());
  ASSERT_EQ(1u, raster.rectangles.size());
}

TEST_F(NodeRasterizer, CameraAtCeilingOrFloorHeight)
{
  add_node(rooms[1]);
  view.origin.z = 1024;
  nodes.rasterize_sorted_nodes();
  ASSERT_EQ(1u, raster.horizontal.size());
  EXPECT_EQ(0x0101, raster.horizontal[0].shape_descriptor) << "only the floor";
  raster.horizontal.clear();
  view.origin.z = 0;
  nodes.rasterize_sorted_nodes();
  ASSERT_EQ(1u, raster.horizontal.size());
  EXPECT_EQ(0x0102, raster.horizontal[0].shape_descriptor) << "only the ceiling";
}

TEST_F(NodeRasterizer, LiquidSurfaces)
{
  medias.assign_zeroed(1);
  media_data& liquid = medias[0];
  liquid.flags = SLOT_IS_USED_BIT;
  liquid.height = 300;
  liquid.texture = 0x0120;
  liquid.transfer_mode = 0;
  liquid.origin_x = 5;
  liquid.origin_y = 6;
  polygon_data_at(rooms[1])->media_index = 0;
  polygon_data_at(rooms[1])->media_lightsource_index = 1;
  add_node(rooms[0], 1, {sprite()});
  add_node(rooms[1], 1, {sprite(30)});

  struct {
    const char* what;
    world_distance camera_z;
    bool under;
    world_distance liquid_height;
    std::vector<uint16> surfaces; // in drawing order
    std::vector<std::pair<int16, int16>> sprites; // clip top and bottom
  } cases[] = {
      // The camera's own room shows no floor or ceiling at this height.
      {"above: the liquid is the second room's floor", 512, false, 300, {0x0102, 0x0120}, {{0, 48}, {0, 30}}},
      {"below: rooms without liquid are skipped, the surface is the ceiling", 200, true, 300, {0x0120, 0x0101},
       {{30, 48}}},
      {"below, the floor at the surface: skipped", 200, true, 0, {}, {}},
      {"above, the liquid to the ceiling: skipped", 512, false, 1024, {}, {{0, 48}}},
      {"below, the liquid to the ceiling: drawn as it is", 200, true, 1024, {0x0102, 0x0101}, {{30, 48}}},
  };
  for (const auto& c : cases) {
    raster.horizontal.clear();
    raster.rectangles.clear();
    view.origin.z = c.camera_z;
    view.under_liquid = c.under;
    liquid.height = c.liquid_height;
    nodes.rasterize_sorted_nodes();
    std::vector<uint16> surfaces;
    for (const textured_polygon& p : raster.horizontal)
      surfaces.push_back(p.shape_descriptor);
    EXPECT_EQ(c.surfaces, surfaces) << c.what;
    std::vector<std::pair<int16, int16>> sprites;
    for (const textured_rectangle& r : raster.rectangles)
      sprites.push_back({r.clip_top, r.clip_bottom});
    EXPECT_EQ(c.sprites, sprites) << c.what;
  }
  // The liquid's surface: its origin and height, the polygon's liquid light.
  view.origin.z = 512;
  view.under_liquid = false;
  liquid.height = 300;
  raster.horizontal.clear();
  nodes.rasterize_sorted_nodes();
  const textured_polygon& surface = raster.horizontal.back();
  EXPECT_EQ(5 + 512, surface.origin_x);
  EXPECT_EQ(6 + 512, surface.origin_y);
  EXPECT_EQ(300 - 512, surface.origin_z);
  EXPECT_EQ(0x4000, surface.ambient_shade);
}

TEST_F(NodeRasterizer, SpritesThroughEachOfTheirWindows)
{
  add_node(rooms[1], 0);
  render_object o = sprite();
  o.rectangle.depth = 900;
  clipping_window a = whole_view(), b = whole_view();
  a.x0 = 3;
  a.x1 = 25;
  a.top_y = 2;
  a.bottom_y = 40;
  b.x0 = 25;
  b.x1 = 60;
  b.top_y = 7;
  b.bottom_y = 33;
  o.clipping_windows = add_windows({a, b});
  o.next_object = NONE;
  sorter.SortedNodes[0].objects = 0;
  placer.RenderObjects.push_back(o);
  render_object hidden = sprite();
  hidden.clipping_windows = NONE; // no window: not drawn
  hidden.next_object = NONE;
  placer.RenderObjects[0].next_object = 1;
  placer.RenderObjects.push_back(hidden);
  nodes.rasterize_sorted_nodes();
  EXPECT_TRUE(raster.horizontal.empty()) << "a node without windows draws no surfaces";
  ASSERT_EQ(2u, raster.rectangles.size());
  EXPECT_EQ(3, raster.rectangles[0].clip_left);
  EXPECT_EQ(25, raster.rectangles[0].clip_right);
  EXPECT_EQ(2, raster.rectangles[0].clip_top);
  EXPECT_EQ(40, raster.rectangles[0].clip_bottom);
  EXPECT_EQ(25, raster.rectangles[1].clip_left);
  EXPECT_EQ(33, raster.rectangles[1].clip_bottom);
  EXPECT_EQ(900, raster.rectangles[1].depth);
  EXPECT_EQ(20, raster.rectangles[1].x0);
}

// The sprites of a node are drawn in their list's order, after the node.
TEST_F(NodeRasterizer, SpritesInListOrderAfterTheirNode)
{
  render_object far = sprite(), near = sprite();
  far.rectangle.depth = 2000;
  near.rectangle.depth = 1000;
  add_node(rooms[1], 1, {far, near});
  nodes.rasterize_sorted_nodes();
  ASSERT_EQ(2u, raster.rectangles.size());
  EXPECT_EQ(2000, raster.rectangles[0].depth);
  EXPECT_EQ(1000, raster.rectangles[1].depth);
  EXPECT_EQ("draw_rectangle", raster.calls.back());
  EXPECT_EQ("draw_horizontal_polygon", raster.calls[raster.calls.size() - 3]);
}

// Pieces clipped by a window narrower than the view take the window's
// columns where they were clipped.
TEST_F(NodeRasterizer, NarrowWindow)
{
  side_data* side = far_side(rooms[1]);
  side->type = 0;
  side->primary_texture = {0, 0, 0x0110};
  side->transparent_texture.texture = 0xFFFF;
  clipping_window w = whole_view();
  // Columns 30 to 36: edges through the camera and the points at depth 32,
  // laterals -2 and 4.
  w.left = {32, -2};
  w.right = {-32, -4};
  w.x0 = 30;
  w.x1 = 36;
  sorter.SortedNodes.push_back(sorted_node{rooms[1], NONE, add_windows({w})});
  nodes.rasterize_sorted_nodes();
  ASSERT_EQ(1u, raster.vertical.size());
  EXPECT_EQ("(30,14)(36,14)(36,34)(30,34)", points(raster.vertical[0]));
  ASSERT_EQ(2u, raster.horizontal.size());
  for (const textured_polygon& p : raster.horizontal)
    for (int i = 0; i < p.vertex_count; ++i) {
      EXPECT_GE(p.vertices[i].x, 30);
      EXPECT_LE(p.vertices[i].x, 36);
    }
}

TEST(NodeRasterizerDeath, ViewSorterAndRasterizerMustBeSet)
{
  world_view_state view = make_view(64, 48);
  RecordingRasterizer raster;
  RenderVisTree tree;
  RenderSortPoly sorting;
  sorting.RVPtr = &tree;
  RenderSortPoly* sorter = &sorting;
  struct {
    world_view_state* view;
    RenderSortPoly* sorter;
    RasterizerClass* rasterizer;
    const char* message;
  } cases[] = {
      {nullptr, sorter, &raster, "RenderRasterize:64: Assertion failed: view"},
      {&view, nullptr, &raster, "RenderRasterize:65: Assertion failed: RSPtr"},
      {&view, sorter, nullptr, "RenderRasterize:66: Assertion failed: RasPtr"},
  };
  for (const auto& c : cases) {
    RenderRasterize nodes;
    nodes.view = c.view;
    nodes.RSPtr = c.sorter;
    nodes.RasPtr = c.rasterizer;
    EXPECT_DEATH(nodes.rasterize_sorted_nodes(), c.message);
  }
}

namespace {
const uint32 SENTINEL_PIXEL = 0xEEEEEEEE;
} // namespace

// The node rasterizer's pieces drawn by the software rasterizer: a corridor
// of three rooms seen from inside its first fills the whole view with
// ceiling above, floor below and walls to the sides, without a crack.
TEST_F(NodeRasterizer, CorridorDrawnWhole)
{
  allocate_world_records();
  world_map_builder map;
  rooms = map.add_corridor(3, 0, 0, 1024, 1024);
  map.install();
  view = make_view(320, 160, 20);
  view.origin = point3d(300, 400, 600);
  transform_endpoints();
  for (int16 s = 0; s < dynamic_world->side_count; ++s) {
    render_flags[size_t(s)] |= 0x0008;
    side_data* side = side_data_at(s);
    side->type = 0;
    side->transparent_texture.texture = 0xFFFF;
    side->primary_texture.texture = (line_data_at(side->line_index)->flags & SOLID_LINE_BIT) ? 1 : 0xFFFF;
  }
  for (int16 p : rooms) {
    polygon_data_at(p)->floor_texture = FLOOR;
    polygon_data_at(p)->ceiling_texture = CEILING;
  }
  world_depth_for_test world_depth(16);
  texture_collection textures = scene_textures();
  bitmap_record surface = make_surface(320, 160, 16, 0xEEEE, 0);
  Rasterizer_SW_Class software;
  allocate_texture_scratch();
  software.destination = &surface;
  software.attach_view(&view);
  nodes.RasPtr = &software;
  for (int i = 2; i >= 0; --i)
    add_node(rooms[size_t(i)]);
  nodes.rasterize_sorted_nodes();

  int32 undrawn = 0;
  for (int32 y = 0; y < 160; ++y)
    for (int32 x = 0; x < 320; ++x)
      undrawn += pixel_at(surface, x, y) == 0xEEEE;
  EXPECT_EQ(0, undrawn);
  auto texture_at = [&](int32 x, int32 y) { return scene_texture_of(pixel_at(surface, x, y)); };
  EXPECT_EQ(CEILING, texture_at(160, 2)) << "ceiling above";
  EXPECT_EQ(FLOOR, texture_at(160, 157)) << "floor below";
  EXPECT_EQ(WALL, texture_at(2, 80)) << "wall to the left";
  EXPECT_EQ(WALL, texture_at(317, 80)) << "wall to the right";
}

namespace {

// Every side textured as a map's would be: solid lines full walls, and on
// see-through lines the faces of a step up or a lower ceiling across.
void texture_the_sides()
{
  for (int16 s = 0; s < dynamic_world->side_count; ++s) {
    side_data* side = side_data_at(s);
    const line_data* line = line_data_at(side->line_index);
    const polygon_data* polygon = polygon_data_at(side->polygon_index);
    side->transparent_texture.texture = 0xFFFF;
    side->primary_texture.texture = 1;
    side->secondary_texture.texture = 1;
    if (!(line->flags & TRANSPARENT_LINE_BIT)) {
      side->type = 0;
      continue;
    }
    const bool step = polygon->floor_height < line->highest_adjacent_floor;
    const bool lintel = polygon->ceiling_height > line->lowest_adjacent_ceiling;
    side->type = step && lintel ? 4 : step ? 2 : lintel ? 1 : 0;
    if (side->type == 0)
      side->primary_texture.texture = 0xFFFF;
  }
}

} // namespace

// The whole way from the map: the visibility tree, the sort and the
// placement make the nodes and windows, and both rasterizers draw them.
// Through a door with a step up and a lower lintel into the room beyond,
// every pixel is drawn.
TEST(NodeRasterizerStages, RoomsThroughADoor)
{
  allocate_world_records();
  world_map_builder map;
  const viewfx::door_map rooms = viewfx::install_door_map(map, 256, 768);
  for (int16 p = 0; p < dynamic_world->polygon_count; ++p) {
    polygon_data_at(p)->floor_texture = FLOOR;
    polygon_data_at(p)->ceiling_texture = CEILING;
  }
  texture_the_sides();
  lights.assign_zeroed(1);
  MARK_SLOT_AS_USED(&lights[0]);
  lights[0].intensity = 0xC000;
  world_view_state view = viewfx::test_view(point3d(200, 500, 500), rooms.a, 12);
  viewfx::start_test_frame(view);
  viewfx::build_sort_and_place();
  ASSERT_EQ(std::vector<int16>({rooms.c, rooms.b, rooms.a}), viewfx::sorted_polygons());

  world_depth_for_test world_depth(32);
  texture_collection textures = scene_textures();
  bitmap_record surface = make_surface(viewfx::SCREEN_WIDTH, viewfx::SCREEN_HEIGHT, 32, SENTINEL_PIXEL, 0);
  Rasterizer_SW_Class software;
  allocate_texture_scratch();
  software.destination = &surface;
  software.attach_view(&view);
  RenderRasterize nodes;
  nodes.view = &view;
  nodes.RSPtr = &render_polygon_sorter;
  nodes.RPOPtr = &render_object_placer;
  nodes.RasPtr = &software;
  nodes.rasterize_sorted_nodes();

  int32 undrawn = 0;
  for (int32 y = 0; y < surface.height; ++y)
    for (int32 x = 0; x < surface.width; ++x)
      undrawn += pixel_at(surface, x, y) == SENTINEL_PIXEL;
  EXPECT_EQ(0, undrawn);
  // Down the middle of the door: the lintel, the door's ceiling, the far
  // room's wall, the door's floor, the step.
  auto texture_at = [&](int32 y) { return scene_texture_of(pixel_at(surface, 137, y)); };
  EXPECT_EQ(std::vector<int32>({WALL, CEILING, WALL, FLOOR, WALL}),
            std::vector<int32>({texture_at(15), texture_at(38), texture_at(60), texture_at(120), texture_at(145)}));
  lights.release();
}
