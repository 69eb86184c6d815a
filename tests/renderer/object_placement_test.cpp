// Object placement: an object's screen rectangle and its node, objects too
// near or invisible, scaled sprites, parasites at their host's key point,
// liquids, sprites reaching into a neighbouring polygon, the limit on render
// objects, and the order of overlapping objects in the nodes' lists.
#include <gtest/gtest.h>

#include <vector>

#include "dynamic_limits.h"
#include "map.h"
#include "media.h"
#include "objects.h"
#include "stage_maps.h"

using namespace viewfx;

namespace {

RenderPlaceObjs& placer() { return render_object_placer; }
RenderSortPoly& sorter() { return render_polygon_sorter; }

const int16 SLOT = 8;
// Frames: 0 a plain sprite, 1 the same drawing its parasites after it,
// 2 one whose bitmap is missing, 3 a wide one, 4 a tall one, 5 mirrored
// both ways.
std::vector<low_level_shape_record> frames()
{
  low_level_shape_record missing = sprite_frame(-128, 128, 256, 0);
  missing.bitmap_index = 99;
  low_level_shape_record lit = sprite_frame(-128, 128, 256, 0, 0, 0, 200);
  lit.minimum_light_intensity = 0x4000;
  return {lit,
          sprite_frame(-128, 128, 256, 0, _SHAPE_PARASITE_AFTER_HOST_BIT, 0, 200),
          missing,
          sprite_frame(-256, 256, 256, 0),
          sprite_frame(-128, 128, 1024, 0),
          sprite_frame(-128, 128, 256, 0, _X_MIRRORED_BIT | _Y_MIRRORED_BIT)};
}

struct rect {
  int16 x0, y0, x1, y1;
  bool operator==(const rect& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
};
std::ostream& operator<<(std::ostream& out, const rect& r)
{
  return out << "(" << r.x0 << "," << r.y0 << ")-(" << r.x1 << "," << r.y1 << ")";
}
rect rect_of(const render_object& r) { return {r.rectangle.x0, r.rectangle.y0, r.rectangle.x1, r.rectangle.y1}; }

// The render objects of a sorted node's list, first first.
std::vector<int32> list_of_node(int32 node)
{
  std::vector<int32> list;
  for (int32 r = sorter().SortedNodes[size_t(node)].objects; r != NONE && list.size() <= placer().RenderObjects.size();
       r = placer().RenderObjects[size_t(r)].next_object)
    list.push_back(r);
  return list;
}

// A room 4096 square, the camera at (512, 2048), 512 up, looking along +x.
// An object straight ahead at distance d, on the floor, lands at
// columns 160 -+ 160*128/d and rows 80 + 160*(512 - 256)/d .. 80 + 160*512/d.
class ObjectPlacement : public ::testing::Test {
protected:
  void SetUp() override
  {
    room = map.add_rectangle(0, 0, 4096, 4096);
    map.install();
    view = test_view(point3d(512, 2048, 512), room, 0);
  }
  int16 object_at(world_distance x, world_distance y, int16 frame, world_distance z = 0, uint16 flags = 0)
  {
    const int16 o = new_object_in_polygon(point3d(x, y, z), room, sprites.shape(frame), 0);
    EXPECT_NE(NONE, o);
    get_object_data(o)->flags |= flags;
    return o;
  }
  void run()
  {
    start_test_frame(view);
    build_sort_and_place();
  }

  sprite_collection sprites{SLOT, frames()};
  world_map_builder map;
  int16 room = NONE;
  world_view_state view;
};

} // namespace

TEST_F(ObjectPlacement, ObjectAheadBecomesARectangleInItsPolygon)
{
  object_at(1536, 2048, 0);
  object_at(1536, 2048, 5);
  run();

  ASSERT_EQ(2u, placer().RenderObjects.size());
  for (const render_object& r : placer().RenderObjects) {
    // Depth 1024: columns 160 -+ 20, rows 80 + 40 .. 80 + 80.
    EXPECT_EQ((rect{140, 120, 180, 160}), rect_of(r));
    EXPECT_EQ(1024, r.rectangle.depth);
    EXPECT_EQ(0, r.node);
    EXPECT_EQ(sorter().SortedNodes[0].clipping_windows, r.clipping_windows);
    EXPECT_EQ(32767, r.liquid_surface_row);
    EXPECT_EQ(0, r.rectangle.flags);
  }
  // The room's lights are off: the frame's minimum light shows.
  const render_object& lit = placer().RenderObjects[1];
  const render_object& mirrored = placer().RenderObjects[0];
  EXPECT_EQ(collection_bitmap(SLOT, 0), lit.rectangle.texture);
  EXPECT_EQ(0x4000, lit.rectangle.ambient_shade);
  EXPECT_FALSE(lit.rectangle.flip_horizontal || lit.rectangle.flip_vertical);
  EXPECT_EQ(collection_bitmap(SLOT, 5), mirrored.rectangle.texture);
  EXPECT_TRUE(mirrored.rectangle.flip_horizontal && mirrored.rectangle.flip_vertical);
  EXPECT_EQ(2u, list_of_node(0).size());
}

TEST_F(ObjectPlacement, TooNearInvisibleOrWithoutABitmapIsNotDrawn)
{
  struct near_case {
    const char* name;
    world_distance distance;
    int16 frame;
    uint16 flags;
    bool drawn;
  } cases[] = {
      {"50 in front", 50, 0, 0, false},
      {"51 in front", 51, 0, 0, true},
      {"behind", -200, 0, 0, false},
      {"invisible", 1024, 0, _object_is_invisible, false},
      {"bitmap missing", 1024, 2, 0, false},
  };
  for (const near_case& k : cases) {
    SCOPED_TRACE(k.name);
    map.install();
    object_at(world_distance(512 + k.distance), 2048, k.frame, 0, k.flags);
    run();
    EXPECT_EQ(k.drawn ? 1u : 0u, placer().RenderObjects.size());
  }
}

TEST_F(ObjectPlacement, EnlargedAndTinyObjectsAreScaled)
{
  struct scale_case {
    const char* name;
    uint16 flags;
    rect expected;
  } cases[] = {
      {"plain", 0, {140, 120, 180, 160}},
      // 1.25 times: extents -160..160, top 320.
      {"enlarged", _object_is_enlarged, {135, 110, 185, 160}},
      // Half: -64..64, top 128.
      {"tiny", _object_is_tiny, {150, 140, 170, 160}},
      {"both: enlarged wins", _object_is_enlarged | _object_is_tiny, {135, 110, 185, 160}},
  };
  for (const scale_case& k : cases) {
    SCOPED_TRACE(k.name);
    map.install();
    object_at(1536, 2048, 0, 0, k.flags);
    run();
    ASSERT_EQ(1u, placer().RenderObjects.size());
    EXPECT_EQ(k.expected, rect_of(placer().RenderObjects[0]));
  }

  low_level_shape_record shape = sprite_frame(-100, 101, 40, -7, 0x1234, 9, -9);
  low_level_shape_record copy;
  EXPECT_EQ(&shape, RenderPlaceObjs::rescale_shape_extents(&shape, copy, 0));
  const low_level_shape_record* scaled = RenderPlaceObjs::rescale_shape_extents(&shape, copy, _object_is_enlarged);
  ASSERT_EQ(&copy, scaled);
  EXPECT_EQ(0x1234, scaled->flags);
  // v + (v >> 2), the shift arithmetic.
  EXPECT_EQ(-125, scaled->world_left);
  EXPECT_EQ(126, scaled->world_right);
  EXPECT_EQ(50, scaled->world_top);
  EXPECT_EQ(-9, scaled->world_bottom);
  EXPECT_EQ(11, scaled->world_x0);
  EXPECT_EQ(-12, scaled->world_y0);
  scaled = RenderPlaceObjs::rescale_shape_extents(&shape, copy, _object_is_tiny);
  EXPECT_EQ(-50, scaled->world_left);
  EXPECT_EQ(-4, scaled->world_bottom);
  EXPECT_EQ(nullptr, RenderPlaceObjs::rescale_shape_extents(nullptr, copy, _object_is_tiny));
}

TEST_F(ObjectPlacement, ParasiteRidesAtItsHostsKeyPoint)
{
  struct parasite_case {
    const char* name;
    int16 host_frame;
    bool host_first;
  } cases[] = {{"parasite drawn first", 0, false}, {"host drawn first", 1, true}};
  for (const parasite_case& k : cases) {
    SCOPED_TRACE(k.name);
    map.install();
    // The room holds a liquid: the parasite, which has no polygon of its
    // own until its host moves, is not cut by it.
    medias.assign_zeroed(1);
    MARK_SLOT_AS_USED(&medias[0]);
    medias[0].height = 256;
    polygon_data_at(room)->media_index = 0;
    const int16 host = object_at(1536, 2048, k.host_frame);
    attach_parasitic_object(host, sprites.shape(0), 0);
    run();

    ASSERT_EQ(2u, placer().RenderObjects.size());
    const render_object& h = placer().RenderObjects[0];
    const render_object& p = placer().RenderObjects[1];
    EXPECT_EQ((rect{140, 120, 180, 160}), rect_of(h));
    // 200 up from the host's feet: rows 80 + 160*312/1024 = 128 and
    // 80 + 160*56/1024 = 88.
    EXPECT_EQ((rect{140, 88, 180, 128}), rect_of(p));
    EXPECT_EQ(120, h.liquid_surface_row);
    EXPECT_EQ(32767, p.liquid_surface_row);
    EXPECT_EQ(h.clipping_windows, p.clipping_windows);
    EXPECT_EQ(0, p.node);
    EXPECT_EQ(k.host_first ? (std::vector<int32>{0, 1}) : (std::vector<int32>{1, 0}), list_of_node(0));
  }
  medias.assign_zeroed(0);
}

TEST_F(ObjectPlacement, LiquidSurfaceRowUnlessTheObjectIgnoresLiquids)
{
  struct liquid_case {
    const char* name;
    uint16 flags;
    world_distance height;
    int16 row;
  } cases[] = {
      {"surface 256 below the eye", 0, 256, 120},
      {"surface above the eye", 0, 768, 40},
      {"not cut by liquids", _object_is_not_cut_by_liquids, 256, 32767},
  };
  for (const liquid_case& k : cases) {
    SCOPED_TRACE(k.name);
    map.install();
    medias.assign_zeroed(1);
    MARK_SLOT_AS_USED(&medias[0]);
    medias[0].height = k.height;
    polygon_data_at(room)->media_index = 0;
    object_at(1536, 2048, 0, 0, k.flags);
    run();
    ASSERT_EQ(1u, placer().RenderObjects.size());
    EXPECT_EQ(k.row, placer().RenderObjects[0].liquid_surface_row);
  }
  medias.assign_zeroed(0);
}

TEST_F(ObjectPlacement, RenderObjectsStopAtTheRenderedLimit)
{
  uint16 limits[NUMBER_OF_DYNAMIC_LIMITS], original[NUMBER_OF_DYNAMIC_LIMITS];
  for (size_t i = 0; i < NUMBER_OF_DYNAMIC_LIMITS; ++i)
    limits[i] = original[i] = requested_dynamic_limit_value(i);
  limits[_dynamic_limit_rendered] = 2;
  map.install();
  request_dynamic_limits(limits);
  ASSERT_EQ(2, dynamic_limit_value(_dynamic_limit_rendered));

  for (int i = 0; i < 4; ++i)
    object_at(world_distance(1536 + 256 * i), 2048, 0);
  run();
  EXPECT_EQ(2u, placer().RenderObjects.size());

  map.install();
  request_dynamic_limits(original);
  EXPECT_EQ(original[_dynamic_limit_rendered], dynamic_limit_value(_dynamic_limit_rendered));
}

TEST_F(ObjectPlacement, OverlappingObjectsListFarthestFirst)
{
  // Tall sprites straight ahead at 1024, 1536 and 2048 all overlap; one far
  // off to the side overlaps none.
  const world_distance distances[] = {1024, 2048, 1536};
  for (int order = 0; order < 2; ++order) {
    SCOPED_TRACE(order);
    map.install();
    for (int i = 0; i < 3; ++i)
      object_at(world_distance(512 + distances[order == 0 ? i : 2 - i]), 2048, 4);
    object_at(1536, 2048 + 900, 4);
    run();
    ASSERT_EQ(4u, placer().RenderObjects.size());
    const std::vector<int32> list = list_of_node(0);
    ASSERT_EQ(4u, list.size());
    // The overlapping three in order of depth, wherever the fourth went.
    std::vector<int32> overlapping;
    for (int32 r : list)
      if (placer().RenderObjects[size_t(r)].rectangle.x0 < 200)
        overlapping.push_back(placer().RenderObjects[size_t(r)].rectangle.depth);
    EXPECT_EQ((std::vector<int32>{2048, 1536, 1024}), overlapping);
  }
}

TEST_F(ObjectPlacement, InsertionKeepsOverlappingObjectsInDepthOrderAcrossNodes)
{
  // Three nodes, 0 drawn first; objects laid out by hand, all overlapping
  // unless placed apart.
  struct placed {
    int32 depth;
    int32 base_node;
    bool apart;
  };
  struct insertion_case {
    const char* name;
    std::vector<placed> objects;       // inserted in this order
    std::vector<std::vector<int32>> lists; // each node's list of object indexes
  } cases[] = {
      {"one node", {{300, 1, false}, {100, 1, false}, {200, 1, false}}, {{}, {0, 2, 1}, {}}},
      // A farther object in a later node takes the new one after it.
      {"after a farther one", {{500, 2, false}, {300, 1, false}}, {{}, {}, {0, 1}}},
      // A nearer object in an earlier node takes the new one in front of it.
      {"before a nearer one", {{100, 0, false}, {300, 1, false}}, {{1, 0}, {}, {}}},
      {"apart: its own node", {{100, 0, false}, {300, 1, true}}, {{0}, {1}, {}}},
      {"equal depths count as neither", {{300, 0, false}, {300, 1, false}}, {{0}, {1}, {}}},
  };
  placer().RSPtr = &sorter();
  for (const insertion_case& k : cases) {
    SCOPED_TRACE(k.name);
    sorter().SortedNodes.assign(3, sorted_node{0, NONE, NONE});
    placer().RenderObjects.clear();
    for (const placed& o : k.objects) {
      render_object r = render_object();
      r.node = r.clipping_windows = r.next_object = NONE;
      r.rectangle.x0 = o.apart ? 200 : 0;
      r.rectangle.x1 = o.apart ? 300 : 100;
      r.rectangle.y0 = 0;
      r.rectangle.y1 = 100;
      r.rectangle.depth = o.depth;
      placer().RenderObjects.push_back(r);
      const int32 base[1] = {o.base_node};
      placer().insert_render_object(int32(placer().RenderObjects.size() - 1), base, 1);
    }
    for (int32 n = 0; n < 3; ++n) {
      EXPECT_EQ(k.lists[size_t(n)], list_of_node(n)) << n;
      for (int32 r : list_of_node(n))
        EXPECT_EQ(n, placer().RenderObjects[size_t(r)].node);
    }
  }
}

TEST(ObjectBaseNodes, WideSpriteReachesIntoTheNextPolygon)
{
  struct reach_case {
    const char* name;
    world_distance beyond_floor;
    world_distance object_z;
    int count;
  } cases[] = {
      {"level floors", 0, 0, 2},
      // Seen from above, a floor more than 512 over the feet stops it.
      {"floor far above the feet", 600, 0, 1},
      {"floor just 512 above", 512, 0, 2},
      // Seen from below, a lower floor stops it.
      {"floor below, seen from below", -100, 700, 1},
  };
  sprite_collection sprites(SLOT, frames());
  for (const reach_case& k : cases) {
    SCOPED_TRACE(k.name);
    world_map_builder map;
    const int16 a = map.add_rectangle(0, 0, 2048, 1024);
    const int16 b = map.add_rectangle(0, 1024, 2048, 2048, k.beyond_floor);
    map.install();
    open_joined_lines();
    world_view_state view = test_view(point3d(256, 512, 512), a, 0);
    start_test_frame(view);
    build_and_sort();
    placer().RenderObjects.clear();

    // 24 short of the line between the rooms: the wide sprite's half-width
    // of 256 reaches over it on its left extent's side.
    const int16 o = new_object_in_polygon(point3d(1536, 1000, k.object_z), a, sprites.shape(3), 0);
    int32 base[MAXIMUM_OBJECT_BASE_NODES];
    int count = 0;
    const int32 made = placer().make_render_object(nullptr, 0, 0, base, &count, o);
    ASSERT_NE(NONE, made);
    ASSERT_EQ(k.count, count);
    EXPECT_EQ(sorter().sorted_node_of_polygon(a), base[0]);
    if (count == 2) {
      EXPECT_EQ(sorter().sorted_node_of_polygon(b), base[1]);
    }

    // Drawn in the nearer of the two, through a window made from both.
    placer().make_object_clipping_windows(made, base, count);
    placer().insert_render_object(made, base, count);
    const render_object& r = placer().RenderObjects[size_t(made)];
    EXPECT_EQ(sorter().sorted_node_of_polygon(a), r.node);
    EXPECT_EQ((std::vector<window_rows>{{0, 320, 0, 160}}), windows_from(r.clipping_windows));
    if (count == 2) {
      EXPECT_NE(sorter().SortedNodes[size_t(base[0])].clipping_windows, r.clipping_windows);
    }
  }
}

TEST(ObjectWindows, WindowsOfSeveralNodesCombine)
{
  struct window_case {
    const char* name;
    std::vector<window_rows> firsts; // the first window of each base node
    std::vector<window_rows> expected;
  } cases[] = {
      {"apart: one each", {{0, 100, 10, 150}, {150, 200, 20, 140}}, {{150, 200, 10, 150}, {0, 100, 10, 150}}},
      {"overlapping: the later left and the first right", {{0, 100, 10, 150}, {50, 200, 20, 140}},
       {{50, 100, 10, 150}}},
      {"one node without windows", {{30, 60, 5, 100}, {-1, -1, 0, 0}}, {{30, 60, 5, 100}}},
  };
  world_view_state view = test_view(point3d(0, 0, 0), 0, 0);
  placer().view = &view;
  placer().RSPtr = &sorter();
  placer().RVPtr = &render_visibility_tree;
  for (const window_case& k : cases) {
    SCOPED_TRACE(k.name);
    render_visibility_tree.clipping_windows.clear();
    sorter().SortedNodes.clear();
    std::vector<int32> base;
    for (const window_rows& w : k.firsts) {
      sorted_node node = {0, NONE, NONE};
      if (w.x0 >= 0) {
        clipping_window window = clipping_window();
        window.x0 = w.x0;
        window.x1 = w.x1;
        window.top_y = w.top_y;
        window.bottom_y = w.bottom_y;
        window.next = NONE;
        node.clipping_windows = int32(render_visibility_tree.clipping_windows.size());
        render_visibility_tree.clipping_windows.push_back(window);
      }
      base.push_back(int32(sorter().SortedNodes.size()));
      sorter().SortedNodes.push_back(node);
    }
    placer().RenderObjects.assign(1, render_object());
    placer().RenderObjects[0].next_object = NONE;
    placer().RenderObjects[0].rectangle.depth = 1000;
    placer().make_object_clipping_windows(0, base.data(), int(base.size()));
    EXPECT_EQ(k.expected, windows_from(placer().RenderObjects[0].clipping_windows));
  }
}
