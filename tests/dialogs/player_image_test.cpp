// The player figure over the sample shapes file: its random choices kept
// between redraws, the parts placed at their key points, the setters that
// rebuild only what changed, the selectors that leave a part out, and the
// one player collection shared by every figure.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "FileHandler.h"
#include "csalerts.h"
#include "player.h"
#include "player_image.h"
#include "sample_shapes.h"
#include "shapes.h"
#include "wad_fixtures.h"
#include "world.h"

namespace {

// Figures are drawn from a sample shapes file written once per suite, then judged by the 16-bit
// pixels they leave and by their own selectors, dirty flags and valid flags. The fixture counts
// the figures it builds and logs what the shapes module is asked to load. Random choices are
// repeated by noting a generator value and stepping the generator back to it. Tests that need
// broken shapes alter a copy of the collection and install it before building a figure. Teardown
// destroys the figures first, so that the last one's release happens while the log still exists.
static_assert(!std::is_copy_constructible<PlayerImage>::value && !std::is_copy_assignable<PlayerImage>::value,
              "a figure owns its surfaces");

// Forms the high byte of a shape descriptor: sequence 3 of this collection is 6 << 8 | 3, or
// 0x0603.
const int16 PLAYER_COLLECTION = 6;
const int WIDTH = 160, HEIGHT = 160;
const int16 AT_X = 80, AT_Y = 100;
// Red 1, green 2, blue 1 under the masks used in drawn(). A figure pixel of exactly this value
// would count as unpainted.
const uint16 BACKGROUND = 0x0841;

// What the shapes module was asked, in order: its requests and its loads.
std::vector<std::string>* shapes_calls = nullptr;
void record_collection_request(int16 collection_code, bool load)
{
  // The log belongs to the running test, so calls that arrive while no log is set are dropped.
  if (shapes_calls)
    shapes_calls->push_back("request_collection " + std::to_string(collection_code) + (load ? " load" : " unload"));
}
void record_collections_load(bool)
{
  if (shapes_calls)
    shapes_calls->push_back("load_needed_collections");
}
const shapes_request_listener requests_and_loads = {record_collection_request, nullptr, record_collections_load,
                                                    nullptr, nullptr};

// The local generator has no seed to set: its value is its state, so a
// test notes the value and steps the generator round its cycle back to it.
uint16 mark_generator() { return next_local_random(); }
void rewind_generator(uint16 mark)
{
  // At most 65536 steps, the number of 16-bit values, so a mark the generator never returns to
  // ends the loop instead of hanging. On success the next draw is the one that followed the mark.
  for (int32 i = 0; i < 65536 && next_local_random() != mark; ++i) {
  }
}
// Whether f draws nothing from the generator.
template <typename F> bool draws_nothing(F f)
{
  // If f draws nothing, the value read after it is the direct successor of the mark, and rewinding
  // to the mark yields that successor again. A single draw inside f would shift the first reading
  // by one step and the two would differ. The generator is left one step past the mark.
  const uint16 mark = mark_generator();
  f();
  const uint16 after = next_local_random();
  rewind_generator(mark);
  return after == next_local_random();
}

// Pixels row by row without padding: (x, y) is at y * WIDTH + x. It is empty if the surface could
// not be made.
typedef std::vector<uint16> picture;

// The figure drawn at (AT_X, AT_Y) onto a 16-bit surface of one colour.
picture drawn(PlayerImage& figure)
{
  SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, WIDTH, HEIGHT, 16, 0xF800, 0x07E0, 0x001F, 0);
  EXPECT_NE(nullptr, s);
  if (!s)
    return picture();
  SDL_FillRect(s, nullptr, BACKGROUND);
  figure.draw_at(s, AT_X, AT_Y);
  picture p(size_t(WIDTH * HEIGHT));
  // The pitch is in bytes and may include padding, so the source row is found through pitch / 2
  // rather than WIDTH.
  for (int y = 0; y < HEIGHT; ++y)
    for (int x = 0; x < WIDTH; ++x)
      p[size_t(y * WIDTH + x)] = static_cast<const uint16*>(s->pixels)[y * (s->pitch / 2) + x];
  SDL_FreeSurface(s);
  return p;
}

size_t painted(const picture& p)
{
  size_t n = 0;
  for (uint16 v : p)
    n += v != BACKGROUND;
  return n;
}

// Part rectangles are relative to the drawing point, and their right and bottom edges are
// excluded. With r.x = -10 and r.w = 20, x runs from 70 to 89.
bool inside(const PlayerImage::part_rectangle& r, int x, int y)
{
  return x >= AT_X + r.x && x < AT_X + r.x + r.w && y >= AT_Y + r.y && y < AT_Y + r.y + r.h;
}

// Every selector fixed, to the standing figure facing the viewer.
void fix_all(PlayerImage& f, int16 legs_action = 0, int16 torso_action = 0)
{
  // A selector left at NONE is chosen at random at the next draw, so all nine are set here.
  // Brightness is not touched and keeps its default.
  f.set_legs_view(0);
  f.set_torso_view(0);
  f.set_legs_color(0);
  f.set_torso_color(0);
  f.set_legs_action(legs_action);
  f.set_torso_action(torso_action);
  f.set_pseudo_weapon(0);
  f.set_legs_frame(0);
  f.set_torso_frame(0);
}

class PlayerFigure : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    scratch = new wadfx::scratch_dir;
    const std::string path = scratch->file("Shapes");
    wadfx::write_file(path, scenario::sample_shapes_file_bytes());
    FileSpecifier file(path);
    // ASSERT_TRUE only returns from this function, which is why the check comes last, with nothing
    // after it to be skipped.
    ASSERT_TRUE(read_collection_headers(file));
  }
  static void TearDownTestSuite()
  {
    // The shapes module lets go of the file before the folder holding it is disposed of.
    forget_shapes_file();
    delete scratch;
    scratch = nullptr;
  }
  void SetUp() override
  {
    set_world_pixel_format(16, 16);
    // The former listener is kept so that TearDown can put it back. The log starts empty because
    // each test gets a fixture object of its own.
    previous_listener = set_shapes_request_listener(&requests_and_loads);
    shapes_calls = &calls;
  }
  void TearDown() override
  {
    // This comes first because destroying the last figure requests an unload, which the listener
    // writes to the calls member.
    figures.clear();
    set_shapes_request_listener(previous_listener);
    shapes_calls = nullptr;
    // Installing null hands back whatever collection is in place, the file's or a test's altered
    // copy, and it is deleted here. The next test then starts with none loaded.
    delete install_collection(PLAYER_COLLECTION, nullptr);
    load_needed_collections(false);
    EXPECT_EQ(0, PlayerImage::instance_count());
  }

  // A counted figure, as a widget builds one.
  PlayerImage& figure()
  {
    figures.emplace_back(new PlayerImage);
    // Destroying a figure takes one off the instance count, so every construction has to be
    // matched by this call or the count checked in TearDown is wrong.
    PlayerImage::add_instance();
    // The reference outlives later calls to figure(): the vector may move its pointers as it
    // grows, but not the figures they point to.
    return *figures.back();
  }

  // The player collection as a copy in memory, which the test may damage
  // and then install in place of the file's.
  static shape_collection* player_collection_copy()
  {
    // No figure exists yet to bring the collection in, so it is requested and loaded by hand.
    request_collection(PLAYER_COLLECTION, true);
    load_needed_collections(false);
    const shape_collection* loaded = collection_definition(PLAYER_COLLECTION);
    EXPECT_NE(nullptr, loaded);
    // The caller owns the copy until it passes it to install().
    return loaded ? new shape_collection(*loaded) : nullptr;
  }
  static void install(shape_collection* c)
  {
    // The displaced collection is returned and deleted, so pointers into it must not be used
    // afterwards. The new one belongs to the shapes module until TearDown takes it out.
    delete install_collection(PLAYER_COLLECTION, c);
    build_collection_color_tables();
  }

  static wadfx::scratch_dir* scratch;
  std::vector<std::string> calls;
  const shapes_request_listener* previous_listener = nullptr;
  std::vector<std::unique_ptr<PlayerImage>> figures;
};

wadfx::scratch_dir* PlayerFigure::scratch = nullptr;

TEST_F(PlayerFigure, ANewFigureLeavesEverythingOpen)
{
  PlayerImage f;
  PlayerImage::add_instance();
  for (int16 v : {f.get_legs_view(), f.get_torso_view(), f.get_legs_color(), f.get_torso_color(),
                  f.get_legs_action(), f.get_torso_action(), f.get_pseudo_weapon(), f.get_legs_frame(),
                  f.get_torso_frame()})
    EXPECT_EQ(NONE, v);
  // Both parts start dirty and not valid: building waits for the first draw.
  EXPECT_TRUE(f.is_legs_dirty() && f.is_torso_dirty());
  EXPECT_FALSE(f.is_legs_valid() || f.is_torso_valid());
}

TEST_F(PlayerFigure, RandomChoicesAreMadeOnceAndKept)
{
  // The mark is taken before the figure is built, so that the replay below covers construction as
  // well as drawing.
  const uint16 mark = mark_generator();
  PlayerImage& f = figure();
  const picture first = drawn(f);
  ASSERT_TRUE(f.is_legs_valid());
  ASSERT_TRUE(f.is_torso_valid());
  EXPECT_GT(painted(first), 50u);
  // Every choice stored, in its range.
  EXPECT_GE(f.get_legs_action(), 0);
  // Five legs actions, three torso actions and twelve pseudo-weapons. The first value past each
  // range, 5, 3 and 12, is tried in SelectorsOutOfRangeLeaveTheirPartOut.
  EXPECT_LE(f.get_legs_action(), 4);
  EXPECT_GE(f.get_torso_action(), 0);
  EXPECT_LE(f.get_torso_action(), 2);
  EXPECT_GE(f.get_pseudo_weapon(), 0);
  EXPECT_LE(f.get_pseudo_weapon(), 11);
  for (int16 v : {f.get_legs_view(), f.get_torso_view(), f.get_legs_color(), f.get_torso_color()}) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 7);
  }
  // Only the lower bound is checked, as the upper one depends on the sequence chosen.
  EXPECT_GE(f.get_legs_frame(), 0);
  EXPECT_GE(f.get_torso_frame(), 0);

  // Redrawing draws nothing from the generator and the same pixels.
  picture second;
  EXPECT_TRUE(draws_nothing([&] { second = drawn(f); }));
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, drawn(f));

  // The generator where it stood chooses the same figure.
  rewind_generator(mark);
  PlayerImage& again = figure();
  EXPECT_EQ(first, drawn(again));
}

TEST_F(PlayerFigure, PartsSitAtTheLegsKeyPointAndTheTorsoOrigin)
{
  PlayerImage& f = figure();
  fix_all(f);
  const picture both = drawn(f);
  ASSERT_TRUE(f.is_legs_valid() && f.is_torso_valid());
  EXPECT_EQ(both, drawn(f));

  const player_shape_definitions& shapes = *player_shape_table();
  const shape_animation_data* legs = sequence_animation_info(uint16(PLAYER_COLLECTION << 8 | shapes.legs[0]));
  const shape_animation_data* torso = sequence_animation_info(uint16(PLAYER_COLLECTION << 8 | shapes.torsos[0]));
  ASSERT_TRUE(legs && torso);
  // Index 0 is the first frame of view 0, which is what fix_all selects.
  const low_level_shape_record* lf = collection_low_level_shape(PLAYER_COLLECTION, legs->low_level_shape_indexes[0]);
  const low_level_shape_record* tf = collection_low_level_shape(PLAYER_COLLECTION, torso->low_level_shape_indexes[0]);
  ASSERT_TRUE(lf && tf);
  const bitmap_record* lb = collection_bitmap(PLAYER_COLLECTION, lf->bitmap_index);
  const bitmap_record* tb = collection_bitmap(PLAYER_COLLECTION, tf->bitmap_index);
  ASSERT_TRUE(lb && tb);

  const PlayerImage::part_rectangle& l = f.get_legs_rectangle();
  const PlayerImage::part_rectangle& t = f.get_torso_rectangle();
  // The key point lands on the drawing point, so the rectangle starts that far to the left and
  // above it. A key_x of 10 gives l.x = -10, and the legs begin at x = 70.
  EXPECT_EQ(-lf->key_x, l.x);
  EXPECT_EQ(-lf->key_y, l.y);
  EXPECT_EQ(lb->width, l.w);
  EXPECT_EQ(lb->height, l.h);
  // The torso is placed by its own origin instead of a key point.
  EXPECT_EQ(-tf->origin_x, t.x);
  EXPECT_EQ(-tf->origin_y, t.y);
  EXPECT_EQ(tb->width, t.w);
  EXPECT_EQ(tb->height, t.h);

  // The torso alone, the legs left out by a frame they lack.
  PlayerImage& torso_only = figure();
  fix_all(torso_only);
  torso_only.set_legs_frame(5);
  const picture alone = drawn(torso_only);
  EXPECT_FALSE(torso_only.is_legs_valid());

  // Nothing outside the two parts; the legs paint where the torso does
  // not, and the torso is drawn over the legs: where the torso alone
  // paints, the whole figure shows the torso's pixel.
  size_t from_legs = 0, from_torso = 0;
  for (int y = 0; y < HEIGHT; ++y)
    for (int x = 0; x < WIDTH; ++x) {
      const size_t i = size_t(y * WIDTH + x);
      if (alone[i] != BACKGROUND) {
        ++from_torso;
        EXPECT_TRUE(inside(t, x, y)) << x << "," << y;
        EXPECT_EQ(alone[i], both[i]) << x << "," << y;
      } else if (both[i] != BACKGROUND) {
        ++from_legs;
        EXPECT_TRUE(inside(l, x, y)) << x << "," << y;
      }
    }
  // Without these counts the loop would also pass on two blank pictures.
  EXPECT_GT(from_legs, 0u);
  EXPECT_GT(from_torso, 0u);
}

TEST_F(PlayerFigure, ColourAndBrightnessChangeThePixels)
{
  PlayerImage& f = figure();
  fix_all(f);
  const picture plain = drawn(f);
  f.set_legs_color(1);
  f.set_torso_color(1);
  const picture team = drawn(f);
  EXPECT_NE(plain, team) << "another colour table";
  // Another colour table recolours the same shape, so the number of painted pixels must hold while
  // their values change.
  EXPECT_EQ(painted(plain), painted(team));
  f.set_legs_brightness(0.25f);
  f.set_torso_brightness(0.25f);
  const picture dim = drawn(f);
  EXPECT_NE(team, dim);
  EXPECT_EQ(painted(team), painted(dim));
}

TEST_F(PlayerFigure, ASetterRebuildsOnlyItsPartAndOnlyOnAChange)
{
  // The legs flag names the part the setter affects: true for the legs, false for the torso. The
  // other part must stay clean.
  struct setter_case {
    const char* name;
    void (*set)(PlayerImage&);
    bool legs;
  };
  const setter_case cases[] = {
      {"legs view", [](PlayerImage& f) { f.set_legs_view(1); }, true},
      {"torso view", [](PlayerImage& f) { f.set_torso_view(1); }, false},
      {"legs colour", [](PlayerImage& f) { f.set_legs_color(2); }, true},
      {"torso colour", [](PlayerImage& f) { f.set_torso_color(2); }, false},
      {"legs action", [](PlayerImage& f) { f.set_legs_action(1); }, true},
      {"torso action", [](PlayerImage& f) { f.set_torso_action(2); }, false},
      {"pseudo-weapon", [](PlayerImage& f) { f.set_pseudo_weapon(3); }, false},
      {"legs frame", [](PlayerImage& f) { f.set_legs_frame(1); }, true},
      {"torso frame", [](PlayerImage& f) { f.set_torso_frame(1); }, false},
      {"legs brightness", [](PlayerImage& f) { f.set_legs_brightness(0.5f); }, true},
      {"torso brightness", [](PlayerImage& f) { f.set_torso_brightness(0.5f); }, false},
  };
  for (const setter_case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerImage& f = figure();
    fix_all(f);
    // Drawing clears the flags that fix_all raised, so whatever is dirty afterwards comes from the
    // setter under test.
    drawn(f);
    c.set(f);
    EXPECT_EQ(c.legs, f.is_legs_dirty());
    EXPECT_EQ(!c.legs, f.is_torso_dirty());
    // A second draw clears the flag again. Setting the same value must then leave both parts
    // clean.
    drawn(f);
    c.set(f);
    EXPECT_FALSE(f.is_legs_dirty() || f.is_torso_dirty()) << "the same value again";
  }

  // The colour it already has: the torso is not built again.
  PlayerImage& f = figure();
  fix_all(f);
  drawn(f);
  f.set_torso_color(0);
  EXPECT_FALSE(f.is_torso_dirty());
}

TEST_F(PlayerFigure, SelectorsOutOfRangeLeaveTheirPartOut)
{
  // Building a figure loads the player collection, which the sequence lookups below need.
  figure();
  const player_shape_definitions& shapes = *player_shape_table();
  // Legs action 1 is the one fix_all selects for these cases, so its frame count is the first
  // frame number out of range.
  const shape_animation_data* moving = sequence_animation_info(uint16(PLAYER_COLLECTION << 8 | shapes.legs[1]));
  const shape_animation_data* torso = sequence_animation_info(uint16(PLAYER_COLLECTION << 8 | shapes.torsos[0]));
  ASSERT_TRUE(moving && torso);
  struct selector_case {
    const char* name;
    void (*set)(PlayerImage&, int16);
    int16 value;
    bool legs;
  };
  const selector_case cases[] = {
      {"legs frame at the frames per view", [](PlayerImage& f, int16 v) { f.set_legs_frame(v); },
       moving->frames_per_view, true},
      {"negative legs frame", [](PlayerImage& f, int16 v) { f.set_legs_frame(v); }, -2, true},
      {"legs action 5", [](PlayerImage& f, int16 v) { f.set_legs_action(v); }, 5, true},
      {"negative legs action", [](PlayerImage& f, int16 v) { f.set_legs_action(v); }, -3, true},
      {"legs view 8", [](PlayerImage& f, int16 v) { f.set_legs_view(v); }, 8, true},
      {"negative legs view", [](PlayerImage& f, int16 v) { f.set_legs_view(v); }, -2, true},
      {"legs colour 8", [](PlayerImage& f, int16 v) { f.set_legs_color(v); }, 8, true},
      {"negative legs colour", [](PlayerImage& f, int16 v) { f.set_legs_color(v); }, -5, true},
      {"torso action 3", [](PlayerImage& f, int16 v) { f.set_torso_action(v); }, 3, false},
      {"negative torso action", [](PlayerImage& f, int16 v) { f.set_torso_action(v); }, -2, false},
      {"pseudo-weapon 12", [](PlayerImage& f, int16 v) { f.set_pseudo_weapon(v); }, 12, false},
      {"negative pseudo-weapon", [](PlayerImage& f, int16 v) { f.set_pseudo_weapon(v); }, -2, false},
      {"torso frame at the frames per view", [](PlayerImage& f, int16 v) { f.set_torso_frame(v); },
       torso->frames_per_view, false},
      {"torso view 8", [](PlayerImage& f, int16 v) { f.set_torso_view(v); }, 8, false},
  };
  for (const selector_case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerImage& f = figure();
    fix_all(f, 1, 0);
    c.set(f, c.value);
    picture p;
    EXPECT_TRUE(draws_nothing([&] { p = drawn(f); })) << "fixed choices draw nothing";
    // Exactly one part is missing: with c.legs true the legs must be invalid and the torso valid,
    // otherwise the reverse.
    EXPECT_NE(c.legs, f.is_legs_valid());
    EXPECT_EQ(c.legs, f.is_torso_valid());
    EXPECT_GT(painted(p), 0u) << "the other part is drawn";
    // A part that failed to build is also marked clean. Only a changed selector makes it dirty
    // again.
    EXPECT_FALSE(f.is_legs_dirty() || f.is_torso_dirty()) << "not tried again at the next draw";
  }
}

TEST_F(PlayerFigure, SequencesWithoutFramesOrViewsDrawNothingOfThem)
{
  shape_collection* c = player_collection_copy();
  ASSERT_NE(nullptr, c);
  const player_shape_definitions& shapes = *player_shape_table();
  // Every legs sequence without frames; the resting torsos with one view.
  for (int16 s : shapes.legs) {
    shape_animation_data& a = c->sequences[size_t(s)].animation;
    // The count and the index list are changed together so that they agree; likewise below, where
    // the list is cut to the frames of a single view.
    a.frames_per_view = 0;
    a.low_level_shape_indexes.clear();
  }
  for (int16 s : shapes.torsos) {
    shape_animation_data& a = c->sequences[size_t(s)].animation;
    a.number_of_views = 1;
    a.low_level_shape_indexes.resize(size_t(a.frames_per_view));
  }
  install(c);

  // At random: the legs are given up after their attempts; the torso is
  // drawn again until it is one that exists.
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    PlayerImage& f = figure();
    const picture p = drawn(f);
    EXPECT_FALSE(f.is_legs_valid());
    ASSERT_TRUE(f.is_torso_valid());
    // Action 0 is the resting torso. Its other views are gone, so a random choice survives only
    // with view 0 or with another action.
    EXPECT_TRUE(f.get_torso_action() != 0 || f.get_torso_view() == 0) << "a resting torso has view 0 only";
    EXPECT_EQ(NONE, f.get_legs_frame()) << "nothing stored for the legs";
    EXPECT_GT(painted(p), 0u);
  }

  // Fixed: a frame of a sequence without frames, and a view a sequence
  // lacks, draw nothing.
  PlayerImage& f = figure();
  fix_all(f);
  f.set_torso_view(6);
  drawn(f);
  EXPECT_FALSE(f.is_legs_valid());
  EXPECT_FALSE(f.is_torso_valid());
  // A failed part is not lost for good: a selector that exists again makes the next draw build it.
  f.set_torso_view(0);
  drawn(f);
  EXPECT_TRUE(f.is_torso_valid());
}

TEST_F(PlayerFigure, MissingShapesAreDrawnAgainOnlyWhileChosenAtRandom)
{
  shape_collection* c = player_collection_copy();
  ASSERT_NE(nullptr, c);
  const player_shape_definitions& shapes = *player_shape_table();
  // The firing torsos name frames the collection does not have.
  for (int16 s : shapes.firing_torsos)
    for (int16& index : c->sequences[size_t(s)].animation.low_level_shape_indexes)
      index = int16(c->low_level_shapes.size() + 7);
  install(c);

  PlayerImage& fixed = figure();
  // Torso action 2 selects the firing torsos. Being fixed, it cannot be swapped for another
  // action, so the torso is left out.
  fix_all(fixed, 0, 2);
  drawn(fixed);
  EXPECT_FALSE(fixed.is_torso_valid());
  EXPECT_TRUE(fixed.is_legs_valid());

  for (int i = 0; i < 6; ++i) {
    PlayerImage& f = figure();
    drawn(f);
    ASSERT_TRUE(f.is_torso_valid()) << i;
    // A random choice that lands on action 2 fails and is made again, so a valid torso must show
    // another action.
    EXPECT_NE(2, f.get_torso_action());
  }
}

TEST_F(PlayerFigure, ARandomViewIsNeverFromBehind)
{
  std::vector<int> seen(8, 0);
  PlayerImage& f = figure();
  for (int i = 0; i < 2000; ++i) {
    // One pick sets the legs and the torso to the same view.
    f.pick_random_view();
    const int16 view = f.get_legs_view();
    ASSERT_EQ(view, f.get_torso_view());
    ASSERT_TRUE(view >= 0 && view <= 7);
    ++seen[size_t(view)];
  }
  // Views 3, 4 and 5 are excluded, which leaves 0, 1, 2, 6 and 7. Over 2000 picks each of those
  // five should turn up.
  EXPECT_EQ(0, seen[3] + seen[4] + seen[5]);
  for (int v : {0, 1, 2, 6, 7})
    EXPECT_GT(seen[size_t(v)], 0) << v;

  // A view it already has leaves the parts as they were.
  int kept = 0;
  for (int i = 0; i < 50; ++i) {
    // Drawn before each pick, so that the dirty flags afterwards reflect that pick alone.
    drawn(f);
    const int16 view = f.get_legs_view();
    f.pick_random_view();
    const bool changed = f.get_legs_view() != view;
    EXPECT_EQ(changed, f.is_legs_dirty());
    EXPECT_EQ(changed, f.is_torso_dirty());
    kept += !changed;
  }
  // At least one pick must have repeated the view, or the unchanged case was never tried.
  EXPECT_GT(kept, 0);
}

TEST_F(PlayerFigure, FiguresShareOneLoadOfThePlayerCollection)
{
  EXPECT_EQ(nullptr, collection_definition(PLAYER_COLLECTION));
  {
    // Plain locals in a block, so that both figures are destroyed at its end and the release can
    // be checked after it.
    PlayerImage first;
    PlayerImage::add_instance();
    EXPECT_EQ((std::vector<std::string>{"request_collection 6 load", "load_needed_collections"}), calls);
    EXPECT_NE(nullptr, collection_definition(PLAYER_COLLECTION));
    PlayerImage second;
    PlayerImage::add_instance();
    EXPECT_EQ(2u, calls.size()) << "the second figure loads nothing";
    EXPECT_EQ(2, PlayerImage::instance_count());
    drawn(first);
    drawn(second);
    EXPECT_TRUE(first.is_legs_valid() && second.is_torso_valid());
  }
  EXPECT_EQ(0, PlayerImage::instance_count());
  EXPECT_EQ((std::vector<std::string>{"request_collection 6 load", "load_needed_collections",
                                      "request_collection 6 unload"}),
            calls)
      << "released once, with the last figure";
  // The unload request only marks the collection; its definition stays in memory until
  // load_needed_collections runs.
  EXPECT_NE(nullptr, collection_definition(PLAYER_COLLECTION)) << "until the next load";
  load_needed_collections(false);
  EXPECT_EQ(nullptr, collection_definition(PLAYER_COLLECTION));
}

} // namespace
