// The visibility tree on small hand-made maps: which polygons a camera sees,
// the nodes of the tree, the clip records of doors, steps and lines behind
// the camera, rays through vertices, and damaged maps that must not stop
// the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "map.h"
#include "stage_maps.h"
#include "world_hash.h"

using namespace viewfx;

namespace {

RenderVisTree& tree() { return render_visibility_tree; }

bool same_clip(const endpoint_clip& c, uint16 flags, int16 x, int32 i, int32 j)
{
  return c.flags == flags && c.x == x && c.vector.i == i && c.vector.j == j;
}

// The endpoint clips made beyond the view's two borders.
std::vector<endpoint_clip> made_endpoint_clips()
{
  return std::vector<endpoint_clip>(tree().endpoint_clips.begin() + 2, tree().endpoint_clips.end());
}

const visibility_node* node_of(int16 polygon)
{
  for (const visibility_node& n : tree().nodes)
    if (n.polygon_index == polygon)
      return &n;
  return nullptr;
}

class VisibilityTree : public ::testing::Test {
protected:
  world_map_builder map;
  world_view_state view;
};

} // namespace

TEST_F(VisibilityTree, ClosedRoomSeesOnlyItself)
{
  const int16 room = install_closed_room(map);
  view = test_view(point3d(512, 512, 512), room, 0);
  start_test_frame(view);
  tree().build_visibility_tree();

  ASSERT_EQ(1u, tree().nodes.size());
  EXPECT_EQ(room, tree().nodes[0].polygon_index);
  EXPECT_EQ(NONE, tree().nodes[0].children);
  EXPECT_EQ(0, tree().nodes[0].clipping_endpoint_count);
  EXPECT_EQ(0, tree().nodes[0].clipping_line_count);
  EXPECT_EQ(std::set<int16>{room}, visible_polygons());
  EXPECT_EQ(0u, tree().polygon_queue_size);

  // The view's own borders and nothing else.
  ASSERT_EQ(2u, tree().endpoint_clips.size());
  EXPECT_TRUE(same_clip(tree().endpoint_clips[0], _clip_left, 0, SCALE, -160));
  EXPECT_TRUE(same_clip(tree().endpoint_clips[1], _clip_right, SCREEN_WIDTH, -SCALE, -160));
  ASSERT_EQ(1u, tree().line_clips.size());
  const line_clip& border = tree().line_clips[0];
  EXPECT_EQ(_clip_up | _clip_down, border.flags);
  EXPECT_EQ(0, border.x0);
  EXPECT_EQ(SCREEN_WIDTH, border.x1);
  EXPECT_EQ(0, border.top_y);
  EXPECT_EQ(SCREEN_HEIGHT, border.bottom_y);
  EXPECT_EQ(-SCALE, border.top_vector.i);
  EXPECT_EQ(-80, border.top_vector.j);
  EXPECT_EQ(SCALE, border.bottom_vector.i);
  EXPECT_EQ(-80, border.bottom_vector.j);

  // Every vertex visited; the two in front have columns, at the view's
  // edges (depth 512, lateral -512 and +512).
  const int16 front_left = map.endpoint_at(point2d(1024, 0)), front_right = map.endpoint_at(point2d(1024, 1024));
  for (int16 e = 0; e < 4; ++e) {
    EXPECT_TRUE(TEST_RENDER_FLAG(e, _endpoint_has_been_visited)) << e;
    EXPECT_EQ(e == front_left || e == front_right, TEST_RENDER_FLAG(e, _endpoint_has_been_transformed)) << e;
  }
  EXPECT_EQ(0, tree().endpoint_columns[size_t(front_left)]);
  EXPECT_EQ(SCREEN_WIDTH, tree().endpoint_columns[size_t(front_right)]);
  EXPECT_EQ(512, map_endpoints[size_t(front_left)].transformed.x);
  EXPECT_EQ(-512, map_endpoints[size_t(front_left)].transformed.y);

  // The rays end at the three walls ahead and beside; the wall behind is
  // never reached.  They are seen on the automap too.
  struct wall {
    world_point2d a, b;
    bool seen;
  } walls[] = {{point2d(0, 0), point2d(1024, 0), true},
               {point2d(1024, 0), point2d(1024, 1024), true},
               {point2d(1024, 1024), point2d(0, 1024), true},
               {point2d(0, 1024), point2d(0, 0), false}};
  for (const wall& w : walls) {
    const int16 line = map.line_between(w.a, w.b);
    const int16 side = map_lines[size_t(line)].clockwise_polygon_side_index;
    EXPECT_EQ(w.seen, TEST_RENDER_FLAG(side, _side_is_visible)) << line;
    EXPECT_EQ(w.seen, (automap_lines[size_t(line) / 8] >> (line % 8) & 1) != 0) << line;
  }
  EXPECT_TRUE(automap_polygons[0] & 1);
}

TEST_F(VisibilityTree, DoorAndRoomBeyondAreSeenThroughTheirOpenings)
{
  const door_map m = install_door_map(map);
  view = test_view(point3d(500, 530, 512), m.a, 0);
  start_test_frame(view);
  tree().build_visibility_tree();

  // A holds the camera, B is seen through A's door and C through B; D lies
  // behind the camera.
  EXPECT_EQ((std::set<int16>{m.a, m.b, m.c}), visible_polygons());
  ASSERT_EQ(3u, tree().nodes.size());
  const visibility_node& root = tree().nodes[0];
  ASSERT_NE(NONE, root.children);
  const visibility_node& b = tree().nodes[size_t(root.children)];
  EXPECT_EQ(m.b, b.polygon_index);
  EXPECT_EQ(NONE, b.siblings);
  EXPECT_EQ(0, b.parent);
  ASSERT_NE(NONE, b.children);
  const visibility_node& c = tree().nodes[size_t(b.children)];
  EXPECT_EQ(m.c, c.polygon_index);
  EXPECT_EQ(root.children, c.parent);

  // A's door jambs narrow nothing (B's walls beyond them are in sight);
  // B's far jambs at depth 1036, lateral -146 and +110, narrow C to
  // columns 160 - 23360/1036 = 138 and 160 + 17600/1036 = 176.  Both come
  // from rays that hit the jamb exactly and went on to one side.
  EXPECT_EQ(0, b.clipping_endpoint_count);
  ASSERT_EQ(2, c.clipping_endpoint_count);
  const endpoint_clip& left = tree().endpoint_clips[size_t(c.clipping_endpoints[0])];
  const endpoint_clip& right = tree().endpoint_clips[size_t(c.clipping_endpoints[1])];
  EXPECT_TRUE(same_clip(left, _clip_left, 138, 1036, -146));
  EXPECT_TRUE(same_clip(right, _clip_right, 176, -1036, -110));
  EXPECT_EQ(2u, made_endpoint_clips().size());

  // Floors and ceilings are level: no line clips the view.
  EXPECT_EQ(1u, tree().line_clips.size());
  EXPECT_EQ(0, c.clipping_line_count);
}

TEST_F(VisibilityTree, StepsAndLintelsMakeLineClips)
{
  struct step_case {
    const char* name;
    world_distance door_floor, door_ceiling;
    uint16 flags;            // of the clip of A's door and of B's far line
    int16 row_a, row_b;      // bottom y for floors, top y for ceilings
    int32 vector_a, vector_b; // the vectors' first components
  } cases[] = {
      // A floor 384 up: 80 + 160*128/540 = 117 at A's door, 80 + 160*128/1036 = 99 beyond.
      {"step up", 384, 1024, _clip_down, 117, 99, 540, 1036},
      // A ceiling 256 above the eye: 80 - 160*256/540 = 5, 80 - 160*256/1036 = 41.
      {"lintel", 0, 768, _clip_up, 5, 41, -540, -1036},
  };
  for (const step_case& k : cases) {
    SCOPED_TRACE(k.name);
    world_map_builder builder;
    const door_map m = install_door_map(builder, k.door_floor, k.door_ceiling);
    view = test_view(point3d(500, 530, 512), m.a, 0);
    start_test_frame(view);
    tree().build_visibility_tree();

    const int16 near_line = builder.line_between(point2d(1040, 384), point2d(1040, 640));
    const int16 far_line = builder.line_between(point2d(1536, 384), point2d(1536, 640));
    ASSERT_TRUE(TEST_RENDER_FLAG(near_line, _line_has_clip_data));
    ASSERT_TRUE(TEST_RENDER_FLAG(far_line, _line_has_clip_data));
    ASSERT_EQ(3u, tree().line_clips.size());
    const line_clip& a = tree().line_clips[size_t(tree().line_clip_indexes[size_t(near_line)])];
    const line_clip& b = tree().line_clips[size_t(tree().line_clip_indexes[size_t(far_line)])];
    EXPECT_EQ(k.flags, a.flags);
    EXPECT_EQ(k.flags, b.flags);
    // The door spans columns 117..192 at A, 138..176 at B's far end.
    EXPECT_EQ(117, a.x0);
    EXPECT_EQ(192, a.x1);
    EXPECT_EQ(138, b.x0);
    EXPECT_EQ(176, b.x1);
    if (k.flags == _clip_down) {
      EXPECT_EQ(k.row_a, a.bottom_y);
      EXPECT_EQ(k.row_b, b.bottom_y);
      EXPECT_EQ(k.vector_a, a.bottom_vector.i);
      EXPECT_EQ(-128, a.bottom_vector.j);
    } else {
      EXPECT_EQ(k.row_a, a.top_y);
      EXPECT_EQ(k.row_b, b.top_y);
      EXPECT_EQ(k.vector_a, a.top_vector.i);
      EXPECT_EQ(-256, a.top_vector.j);
    }
    EXPECT_EQ(k.vector_b, k.flags == _clip_down ? b.bottom_vector.i : b.top_vector.i);

    // B's node carries its door's line, C's node the far line.
    const visibility_node* nb = node_of(m.b);
    const visibility_node* nc = node_of(m.c);
    ASSERT_TRUE(nb && nc);
    ASSERT_EQ(1, nb->clipping_line_count);
    EXPECT_EQ(tree().line_clip_indexes[size_t(near_line)], nb->clipping_lines[0]);
    ASSERT_EQ(1, nc->clipping_line_count);
    EXPECT_EQ(tree().line_clip_indexes[size_t(far_line)], nc->clipping_lines[0]);
  }
}

TEST_F(VisibilityTree, ASlantedLinesClipVectorsComeFromItsNearerEnd)
{
  // Room A's far wall slants from depth 540 to 640 in front of the camera at
  // (500, 512, 512); the room beyond it has floor 384 and ceiling 768. The
  // nearer end gives the lowest top row, 80 - 160*256/540 = 5 (16 at the far
  // end), and the highest bottom row, 80 + 160*128/540 = 117 (112), so both
  // vectors take its depth. Once with the nearer end at the wall's start,
  // once at its other end; the columns are 160 -+ 160*512/540 and
  // 160 +- 160*512/640.
  const struct {
    const char* name;
    world_distance start_x, end_x; // of the wall, from y = 0 to y = 1024
    int16 x0, x1;
  } cases[] = {
      {"nearer at y = 0", 1040, 1140, 9, 288},
      {"nearer at y = 1024", 1140, 1040, 32, 311},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world_map_builder builder;
    const int16 a =
        builder.add_polygon({point2d(0, 0), point2d(c.start_x, 0), point2d(c.end_x, 1024), point2d(0, 1024)});
    builder.add_polygon({point2d(c.start_x, 0), point2d(2048, 0), point2d(2048, 1024), point2d(c.end_x, 1024)}, 384,
                        768);
    builder.install();
    open_joined_lines();
    view = test_view(point3d(500, 512, 512), a, 0);
    start_test_frame(view);
    tree().build_visibility_tree();

    const int16 wall = builder.line_between(point2d(c.start_x, 0), point2d(c.end_x, 1024));
    ASSERT_TRUE(TEST_RENDER_FLAG(wall, _line_has_clip_data));
    const line_clip& clip = tree().line_clips[size_t(tree().line_clip_indexes[size_t(wall)])];
    EXPECT_EQ(_clip_up | _clip_down, clip.flags);
    EXPECT_EQ(c.x0, clip.x0);
    EXPECT_EQ(c.x1, clip.x1);
    EXPECT_EQ(5, clip.top_y);
    EXPECT_EQ(-540, clip.top_vector.i);
    EXPECT_EQ(-256, clip.top_vector.j);
    EXPECT_EQ(117, clip.bottom_y);
    EXPECT_EQ(540, clip.bottom_vector.i);
    EXPECT_EQ(-128, clip.bottom_vector.j);
  }
}

TEST_F(VisibilityTree, LineWithAnEndpointBehindTheCameraNarrowsNothing)
{
  // Two long rooms side by side, the far one a step up; the camera stands
  // near the start of the line between them, whose first end lies behind it.
  const int16 near_room = map.add_rectangle(0, 0, 2048, 512);
  const int16 far_room = map.add_rectangle(0, 512, 2048, 1024, 256);
  map.install();
  open_joined_lines();
  view = test_view(point3d(100, 256, 512), near_room, 0);
  start_test_frame(view);
  tree().build_visibility_tree();

  EXPECT_EQ((std::set<int16>{near_room, far_room}), visible_polygons());
  const int16 line = map.line_between(point2d(0, 512), point2d(2048, 512));
  ASSERT_TRUE(TEST_RENDER_FLAG(line, _line_has_clip_data));
  EXPECT_EQ(0, tree().line_clips[size_t(tree().line_clip_indexes[size_t(line)])].flags);
  const visibility_node* beyond = node_of(far_room);
  ASSERT_TRUE(beyond);
  ASSERT_EQ(1, beyond->clipping_line_count);
  EXPECT_EQ(tree().line_clip_indexes[size_t(line)], beyond->clipping_lines[0]);
}

TEST_F(VisibilityTree, RayThatMissesAPolygonFindsNoExit)
{
  const door_map m = install_door_map(map);
  view = test_view(point3d(500, 530, 512), m.a, 0);
  start_test_frame(view);
  tree().build_visibility_tree();

  // Room D lies wholly to the left of a ray from the camera along +y.
  int16 polygon = m.d, clip_endpoint = NONE, clip_line = 7;
  const wide_point2d along_y = {0, 1};
  EXPECT_EQ(0, tree().follow_ray_through_polygon(polygon, along_y, clip_endpoint, clip_line, 0));
  EXPECT_EQ(NONE, polygon);
  EXPECT_EQ(NONE, clip_line);
  EXPECT_TRUE(TEST_RENDER_FLAG(m.d, _polygon_is_visible));

  // Through B's far jamb (1536, 384) from inside B: the ray splits there
  // with bias 0, and with bias 1 goes on into C with a left clip, the clip
  // endpoint met on the way.
  const int16 jamb = map.endpoint_at(point2d(1536, 384));
  const wide_point2d toward_jamb = {1036, -146};
  for (int16 bias : {0, 1, 2}) {
    SCOPED_TRACE(bias);
    polygon = m.b;
    clip_endpoint = jamb;
    const uint16 flags = tree().follow_ray_through_polygon(polygon, toward_jamb, clip_endpoint, clip_line, bias);
    EXPECT_EQ(bias == 0 ? _split_ray : bias == 1 ? _clip_left : 0, flags);
    EXPECT_EQ(bias == 1 ? m.c : NONE, polygon);
    EXPECT_EQ(jamb, clip_endpoint);
  }
}

TEST_F(VisibilityTree, DamagedMapsEndRaysInsteadOfStopping)
{
  // B's far jamb is missing from C's vertices: the ray that would clip C
  // there ends, and C is seen through what is left.
  {
    world_map_builder builder;
    const door_map m = install_door_map(builder, 0, 1024, false);
    const int16 stray = builder.add_endpoint(1536, 380);
    builder.install();
    open_joined_lines();
    polygon_data* c = polygon_data_at(m.c);
    for (int i = 0; i < c->vertex_count; ++i)
      if (c->endpoint_indexes[i] == builder.endpoint_at(point2d(1536, 384)))
        c->endpoint_indexes[i] = stray;
    view = test_view(point3d(500, 530, 512), m.a, 0);
    start_test_frame(view);
    tree().build_visibility_tree();
    EXPECT_EQ((std::set<int16>{m.a, m.b, m.c}), visible_polygons());
    const visibility_node* nc = node_of(m.c);
    ASSERT_TRUE(nc);
    ASSERT_EQ(1, nc->clipping_endpoint_count);
    EXPECT_EQ(_clip_right, tree().endpoint_clips[size_t(nc->clipping_endpoints[0])].flags);
  }

  // B's far wall claims A as its neighbour: a ray would cross A, B, A, B …
  // for ever; it ends where it would come back.
  {
    world_map_builder builder;
    const int16 a = builder.add_rectangle(0, 0, 1024, 1024);
    const int16 b = builder.add_rectangle(1024, 0, 2048, 1024);
    builder.install();
    open_joined_lines();
    const int16 far_wall = builder.line_between(point2d(2048, 0), point2d(2048, 1024));
    line_data_at(far_wall)->flags = TRANSPARENT_LINE_BIT;
    polygon_data* pb = polygon_data_at(b);
    for (int i = 0; i < pb->vertex_count; ++i)
      if (pb->line_indexes[i] == far_wall)
        pb->adjacent_polygon_indexes[i] = a;
    view = test_view(point3d(512, 500, 512), a, 0);
    start_test_frame(view);
    tree().build_visibility_tree();
    const wide_point2d straight_on = {1, 0};
    tree().cast_view_ray(straight_on, NONE, 0, 0);
    EXPECT_EQ((std::set<int16>{a, b}), visible_polygons());
    EXPECT_EQ(2u, tree().nodes.size());
  }

  // The camera's polygon is detached: nothing is seen from its vertices,
  // but the rays along the view's edges still go out of it.
  {
    world_map_builder builder;
    const door_map m = install_door_map(builder);
    polygon_data_at(m.a)->flags |= POLYGON_IS_DETACHED;
    view = test_view(point3d(500, 530, 512), m.a, 0);
    start_test_frame(view);
    tree().build_visibility_tree();
    EXPECT_EQ(std::set<int16>{m.a}, visible_polygons());
  }
}

TEST_F(VisibilityTree, NodeKeepsAtMostSixClippingLines)
{
  // An octagon whose eight edges all open, a step up, into one polygon Q
  // around it (a damaged map: Q overlaps it).  Rays out through every edge
  // reach the same node of Q, each through a line of its own.
  std::vector<world_point2d> octagon = {point2d(2560, 2048), point2d(2410, 2410), point2d(2048, 2560),
                                        point2d(1686, 2410), point2d(1536, 2048), point2d(1686, 1686),
                                        point2d(2048, 1536), point2d(2410, 1686)};
  const int16 p = map.add_polygon(octagon);
  const int16 q = map.add_rectangle(0, 0, 4096, 4096, 256);
  map.install();
  polygon_data* pp = polygon_data_at(p);
  for (int i = 0; i < 8; ++i) {
    pp->adjacent_polygon_indexes[i] = q;
    line_data* line = line_data_at(pp->line_indexes[i]);
    line->flags = TRANSPARENT_LINE_BIT;
    line->highest_adjacent_floor = 256;
    line->lowest_adjacent_ceiling = 1024;
  }
  view = test_view(point3d(2048, 2048, 512), p, 0);
  start_test_frame(view);
  tree().build_visibility_tree();

  for (int i = 0; i < 8; ++i) {
    const world_point2d& a = octagon[size_t(i)];
    const world_point2d& b = octagon[size_t((i + 1) % 8)];
    const wide_point2d toward_middle = {(int32(a.x) + b.x) / 2 - 2048, (int32(a.y) + b.y) / 2 - 2048};
    tree().cast_view_ray(toward_middle, NONE, 0, 0);
  }

  for (int i = 0; i < 8; ++i)
    EXPECT_TRUE(TEST_RENDER_FLAG(pp->line_indexes[i], _line_has_clip_data)) << i;
  const visibility_node* nq = node_of(q);
  ASSERT_TRUE(nq);
  EXPECT_EQ(MAXIMUM_CLIPPING_LINES_PER_NODE, nq->clipping_line_count);
  std::set<int16> distinct(nq->clipping_lines, nq->clipping_lines + nq->clipping_line_count);
  EXPECT_EQ(size_t(MAXIMUM_CLIPPING_LINES_PER_NODE), distinct.size());
  for (int16 k : distinct)
    EXPECT_TRUE(k > 0 && size_t(k) < tree().line_clips.size()) << k;
  // What follows the six slots is untouched.
  EXPECT_EQ(0, nq->parent);
  EXPECT_EQ(NONE, nq->children);
  EXPECT_EQ(2u, tree().nodes.size());
}

TEST_F(VisibilityTree, LinksHoldWhileTheNodesGrow)
{
  // A grid of 8 x 8 open rooms seen from a corner: far more nodes than the
  // builder reserves, so the node array moves while rays are followed.
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y)
      map.add_rectangle(world_distance(x * 512), world_distance(y * 512), world_distance(x * 512 + 512),
                        world_distance(y * 512 + 512));
  map.install();
  open_joined_lines();
  view = test_view(point3d(100, 130, 512), 0, 32);
  start_test_frame(view);
  tree().build_visibility_tree();

  const std::vector<visibility_node>& nodes = tree().nodes;
  ASSERT_GT(nodes.size(), 64u);
  std::set<int16> reached;
  for (size_t k = 0; k < nodes.size(); ++k) {
    const visibility_node& n = nodes[k];
    reached.insert(n.polygon_index);
    // Children point back at their parent, and their reference at the
    // link that names them.
    for (int32 c = n.children; c != NONE; c = nodes[size_t(c)].siblings) {
      const visibility_node& child = nodes[size_t(c)];
      EXPECT_EQ(int32(k), child.parent);
      const visibility_node& holder = nodes[size_t(child.reference_node)];
      EXPECT_EQ(c, child.reference_is_sibling ? holder.siblings : holder.children);
    }
    // Every node is found from the sort tree's root by its polygon.
    int32 at = 0;
    while (at != NONE && nodes[size_t(at)].polygon_index != n.polygon_index)
      at = nodes[size_t(at)].polygon_index < n.polygon_index ? nodes[size_t(at)].greater : nodes[size_t(at)].less;
    ASSERT_NE(NONE, at);
    bool chained = false;
    for (; at != NONE; at = nodes[size_t(at)].shared) {
      EXPECT_EQ(n.polygon_index, nodes[size_t(at)].polygon_index);
      chained = chained || at == int32(k);
    }
    EXPECT_TRUE(chained) << k;
  }
  EXPECT_EQ(visible_polygons(), reached);
}

TEST_F(VisibilityTree, DrawingLeavesTheWorldHashAsItWas)
{
  const int16 room = install_closed_room(map);
  const uint64 before = world_state_hash();
  view = test_view(point3d(512, 512, 512), room, 0);
  start_test_frame(view);
  tree().build_visibility_tree();
  // The tree wrote view-space points and their high bits into the endpoints.
  bool written = false;
  for (int16 e = 0; e < 4; ++e)
    written = written || endpoint_data_at(e)->transformed.x != 0 || endpoint_data_at(e)->transformed.y != 0;
  ASSERT_TRUE(written);
  EXPECT_EQ(before, world_state_hash());
}
