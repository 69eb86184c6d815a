// The sample shapes file: every collection loads through the engine at
// either depth, every sequence the world's tables name has frames, the
// sample levels' textures and landscapes are there, and the independent
// checker finds the file sound and finds each damage done to it, which the
// engine's loader refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <sys/wait.h>

#include "FileHandler.h"
#include "HUDRenderer.h"
#include "csalerts.h"
#include "level_compiler.h"
#include "media_files.h"
#include "own_programs.h"
#include "sample_levels.h"
#include "sample_shapes.h"
#include "scenario_writer.h"
#include "shapes.h"
#include "texture_environments.h"
#include "wad_fixtures.h"

using namespace scenario;

namespace {

// Files are handled as raw bytes here, so the damage test can reckon a field's offset and
// overwrite it without going through the engine's structures.
typedef std::vector<uint8> byte_list;

// Goes through int16 so that the sign survives: bytes FF FF give -1, the value the damage test
// expects to mark a packed bitmap. Nothing checks the range, so at + 1 must lie inside the list.
int32 be16(const byte_list& b, size_t at) { return int16(uint16((b[at] << 8) | b[at + 1])); }
int32 be32(const byte_list& b, size_t at)
{
  // Each byte is widened to uint32 before it is shifted; a plain uint8 would be promoted to int,
  // and a top byte of 0x80 or more would run into the sign bit.
  return int32((uint32(b[at]) << 24) | (uint32(b[at + 1]) << 16) | (uint32(b[at + 2]) << 8) | uint32(b[at + 3]));
}
// Writes the low 16 bits, high byte first, and so undoes be16: -3 becomes FF FD. The list is
// overwritten in place and never grows, so later offsets stay good.
void put16(byte_list& b, size_t at, int32 v)
{
  b[at] = uint8(v >> 8);
  b[at + 1] = uint8(v);
}
void put32(byte_list& b, size_t at, int32 v)
{
  // The shift runs 24, 16, 8, 0, which puts the highest byte first: -20 is written as FF FF FF EC.
  for (int i = 0; i < 4; ++i)
    b[at + size_t(i)] = uint8(uint32(v) >> (24 - 8 * i));
}

// The status stays -1 when the checker could not be started or did not exit by itself, which keeps
// that apart from the 0 and 1 the tests expect of it.
struct check_result {
  int status = -1;
  std::string output;
};

check_result run_shapes_check(const std::string& path)
{
  check_result result;
  // The path is quoted because the damaged files have spaces in their names. The error stream is
  // folded into the output, so a test finds a message whichever stream it was written to.
  const std::string command = ownprog::command(CORVANE_SHAPES_CHECK) + " '" + path + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return result;
  char buffer[512];
  // Reads until the checker closes its end, before pclose waits for it. A line longer than the
  // buffer comes in pieces, which the appending joins again.
  while (std::fgets(buffer, sizeof buffer, pipe))
    result.output += buffer;
  // pclose gives a wait status, not an exit code, so it has to be taken apart before it can be
  // compared with 0 or 1.
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The search goes on one character after each find, so overlapping finds count too: "aa" is in
// "aaa" twice.
int count_of(const std::string& text, const std::string& what)
{
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

// The sample file's bytes are built once and shared by all the tests, which must leave them as
// they are: damage is done to a copy. The engine's own shapes state is global, so it is put back
// after each test. A test first calls install, which reads the headers, and then load_all, which
// loads what those headers describe.
class SampleShapes : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    bytes = new byte_list(sample_shapes_file_bytes());
    scratch = new wadfx::scratch_dir;
  }
  static void TearDownTestSuite()
  {
    delete bytes;
    delete scratch;
  }
  // An error left pending by earlier work would otherwise fail the test that expects none after
  // loading.
  void SetUp() override { game_error_clear(); }
  void TearDown() override
  {
    // Lets go of the scratch file's headers and sets 16 bits again, since a test may have ended at
    // 8; the next test then starts from the same state whatever order they run in.
    forget_shapes_file();
    set_world_pixel_format(16, 16);
    game_error_clear();
  }

  // Reads the headers of a file of these bytes.
  std::string install(const byte_list& file, const char* name = "Shapes")
  {
    const std::string path = scratch->file(name);
    wadfx::write_file(path, file);
    FileSpecifier file_spec(path);
    // Only for files whose headers are good. The damage test writes its files itself, because some
    // of them must be refused at this very step.
    EXPECT_TRUE(read_collection_headers(file_spec));
    return path;
  }
  void load_all(int16 depth)
  {
    // The depth comes before the loading because it decides which of a collection's two versions
    // is read. Only collections the sample has are requested.
    set_world_pixel_format(depth, depth);
    for (int16 c = 0; c < MAXIMUM_COLLECTIONS; ++c)
      if (sample_collection_present(c))
        request_collection(c, true);
    load_needed_collections(false);
  }

  // Where collection c's version lies in the file.
  static size_t version_at(int16 c, bool sixteen) { return size_t(be32(*bytes, size_t(c) * 32 + (sixteen ? 12 : 4))); }

  static byte_list* bytes;
  static wadfx::scratch_dir* scratch;
};

byte_list* SampleShapes::bytes = nullptr;
wadfx::scratch_dir* SampleShapes::scratch = nullptr;

// Loads everything twice and holds the colours in memory against the description of the version
// that depth should have picked. Since the two versions must also differ in some colour, loading
// the wrong one cannot pass unseen.
TEST_F(SampleShapes, EveryCollectionLoadsAtEitherDepthWithItsOwnColours)
{
  install(*bytes);
  for (int16 depth : {8, 16}) {
    SCOPED_TRACE(depth);
    load_all(depth);
    EXPECT_FALSE(game_error_pending());
    for (int16 c = 0; c < MAXIMUM_COLLECTIONS; ++c) {
      if (!sample_collection_present(c)) {
        EXPECT_EQ(nullptr, collection_definition(c)) << c;
        continue;
      }
      const shape_collection* loaded = collection_definition(c);
      ASSERT_NE(nullptr, loaded) << c;
      const sample_collection_versions v = sample_collection(c);
      const shape_collection_description& wanted = depth == 8 ? v.eight : v.sixteen;
      const shape_collection_description& other = depth == 8 ? v.sixteen : v.eight;
      ASSERT_EQ(int16(wanted.color_tables.size()), loaded->clut_count) << c;
      bool differs = false;
      for (size_t j = 0; j < wanted.color_tables[0].size(); ++j) {
        const shape_color& w = wanted.color_tables[0][j];
        const collection_color& got = loaded->colors[j];
        EXPECT_EQ(w.red, got.red) << c << " colour " << j;
        EXPECT_EQ(w.blue, got.blue) << c << " colour " << j;
        // Gathered over the whole table: single colours may agree between the versions, but not
        // all of them.
        differs = differs || w.red != other.color_tables[0][j].red || w.green != other.color_tables[0][j].green;
      }
      EXPECT_TRUE(differs) << "the two versions of collection " << c << " have the same colours";
      EXPECT_NE(nullptr, collection_shading_tables(c, 0)) << c;
    }
    // Without this the second depth could find the first one's collections still loaded.
    release_all_collections();
  }
}

TEST_F(SampleShapes, EverySequenceTheWorldNamesHasItsFrames)
{
  install(*bytes);
  load_all(16);
  const std::vector<sequence_use> uses = sample_sequence_uses();
  ASSERT_FALSE(uses.empty());
  for (const sequence_use& u : uses) {
    SCOPED_TRACE(testing::Message() << "collection " << u.collection << " sequence " << u.sequence);
    const sequence_record* s = collection_sequence(u.collection, u.sequence);
    ASSERT_NE(nullptr, s);
    const shape_animation_data& a = s->animation;
    ASSERT_GE(a.frames_per_view, 1);
    // The index list holds a frame for every view in turn, so eight actual views of four frames
    // each need 32 entries.
    ASSERT_EQ(size_t(actual_view_count(a.number_of_views)) * size_t(a.frames_per_view),
              a.low_level_shape_indexes.size());
    // NONE means no key frame; otherwise it counts within one view, from 0 to frames_per_view - 1.
    EXPECT_TRUE(a.key_frame == NONE || (a.key_frame >= 0 && a.key_frame < a.frames_per_view)) << a.key_frame;
    if (u.role == sequence_role::melee || u.role == sequence_role::ranged || u.role == sequence_role::dying) {
      EXPECT_NE(NONE, a.key_frame) << "the attack or death happens at its key frame";
    }
    EXPECT_EQ(NONE, a.transfer_mode) << "the object's own transfer mode shows";
    for (int16 index : a.low_level_shape_indexes) {
      // A sequence names low-level shapes, and each of those names its bitmap, so both steps must
      // lead somewhere before the picture can be looked at.
      const low_level_shape_record* frame = collection_low_level_shape(u.collection, index);
      ASSERT_NE(nullptr, frame) << index;
      const bitmap_record* b = collection_bitmap(u.collection, frame->bitmap_index);
      ASSERT_NE(nullptr, b) << index;
      EXPECT_TRUE(b->uses & _bitmap_draws_as_sprite);
      EXPECT_LT(frame->world_left, frame->world_right);
      // World heights grow upward, so the top is the greater number, unlike the left and right
      // edges.
      EXPECT_GT(frame->world_top, frame->world_bottom);
    }
  }
  EXPECT_EQ(8, collection_definition(6)->clut_count) << "a colour table per team";
}

TEST_F(SampleShapes, TheSampleLevelsTexturesAndLandscapesAreThere)
{
  install(*bytes);
  load_all(16);
  std::vector<uint16> textures;
  std::set<int16> environments, landscapes;
  // Collects from the compiled levels all the texture names first. The set of landscapes must be
  // complete before the textures are checked, since it decides below which of them count as sky.
  for (const compiled_level& l : compile_levels(sample_levels())) {
    environments.insert(l.info.environment_code);
    landscapes.insert(l.info.landscape);
    for (const polygon_data& p : l.polygons) {
      textures.push_back(p.floor_texture);
      textures.push_back(p.ceiling_texture);
    }
    for (const side_data& s : l.sides)
      for (const side_texture_definition* t : {&s.primary_texture, &s.secondary_texture, &s.transparent_texture})
        textures.push_back(t->texture);
    for (const media_data& m : l.liquids)
      textures.push_back(m.texture);
  }
  size_t named = 0;
  for (uint16 t : textures) {
    if (t == NONE_SHAPE)
      continue;
    ++named;
    SCOPED_TRACE(testing::Message() << std::hex << t);
    bitmap_record* b = nullptr;
    // Only the bitmap is wanted, so no place is given for the shading tables.
    shape_bitmap_and_shading(shape_collection_code_of(t), shape_frame_of(t), &b, nullptr, _shading_normal);
    ASSERT_NE(nullptr, b);
    // An open sky shows the landscape itself, drawn by its own mapping.
    const int16 collection = shape_collection_of(t);
    if (collection >= FIRST_LANDSCAPE_COLLECTION && landscapes.count(int16(collection - FIRST_LANDSCAPE_COLLECTION)))
      EXPECT_TRUE(b->flags & _COLUMN_ORDER_BIT);
    else
      EXPECT_TRUE(b->uses & _bitmap_draws_as_texture);
  }
  // Keeps the loop above from passing merely because the levels named few textures or none.
  EXPECT_GT(named, 100u);
  for (int16 e : environments)
    for (int16 c = 0; c < MAXIMUM_COLLECTIONS; ++c)
      if (collection_in_environment(c, e)) {
        EXPECT_NE(nullptr, collection_definition(c)) << "environment " << e << " collection " << c;
      }
  for (int16 l : landscapes) {
    const shape_collection* c = collection_definition(int16(FIRST_LANDSCAPE_COLLECTION + l));
    ASSERT_NE(nullptr, c) << l;
    const bitmap_record& b = c->bitmaps[0];
    EXPECT_TRUE(b.flags & _COLUMN_ORDER_BIT);
    // A power of two shares no bit with the number below it: 256 & 255 is 0, while 300 & 299 is
    // 296.
    EXPECT_EQ(0, b.height & (b.height - 1)) << "a landscape's height is a power of two";
  }
}

// Walls have no holes (a 0 would show the colour list's white); sprites are
// not empty; no two wall textures of a collection are alike.
TEST_F(SampleShapes, PicturesHaveNoHolesAndAreNotBlank)
{
  for (int16 c = 0; c < MAXIMUM_COLLECTIONS; ++c) {
    if (!sample_collection_present(c))
      continue;
    // Works on the description the file is made from, so neither the file nor the loader takes
    // part in this test.
    const shape_collection_description d = sample_collection(c).sixteen;
    for (size_t i = 0; i < d.bitmaps.size(); ++i) {
      const shape_bitmap& b = d.bitmaps[i];
      size_t opaque = 0;
      for (uint8 p : b.pixels) {
        opaque += p != 0;
        ASSERT_LT(size_t(p), d.color_tables[0].size()) << c << " " << i << ": a pixel no colour names";
      }
      // Packed bitmaps are sprites and may be largely see-through, but more than a fiftieth must
      // be drawn: over 200 of 10000 pixels. The others must have no 0 pixel at all.
      if (b.packed)
        EXPECT_GT(opaque, b.pixels.size() / 50) << "collection " << c << " bitmap " << i << " is nearly empty";
      else
        EXPECT_EQ(b.pixels.size(), opaque) << "collection " << c << " texture " << i << " has holes";
    }
    if (d.type != 1)
      continue;
    // With j below i each pair is compared once and no texture with itself.
    for (size_t i = 0; i < d.bitmaps.size(); ++i)
      for (size_t j = 0; j < i; ++j)
        EXPECT_FALSE(d.bitmaps[i].pixels == d.bitmaps[j].pixels) << c << ": textures " << j << " and " << i;
  }
}

TEST_F(SampleShapes, TheProgramWritesTheSameBytesEveryTime)
{
  const std::string directory = scratch->file("scenario");
  const std::string command = ownprog::command(CORVANE_BUILD_SCENARIO) + " '" + directory + "' >/dev/null 2>&1";
  ASSERT_EQ(0, std::system(command.c_str()));
  EXPECT_TRUE(wadfx::read_file(directory + "/" + SAMPLE_SHAPES_FILE_NAME) == *bytes);
  // The file written by a separate process and a second build inside this one must both equal the
  // bytes built at the start, so nothing may depend on the process or on an earlier call.
  EXPECT_TRUE(sample_shapes_file_bytes() == *bytes);
}

TEST_F(SampleShapes, TheCheckerFindsTheFileSound)
{
  const check_result r = run_shapes_check(install(*bytes));
  EXPECT_EQ(0, r.status) << r.output;
  int versions = 0;
  // Each collection present has an 8-bit and a 16-bit version, and the checker's report is
  // expected to say "collection " once for each version.
  for (int16 c = 0; c < MAXIMUM_COLLECTIONS; ++c)
    versions += sample_collection_present(c) ? 2 : 0;
  EXPECT_EQ(versions, count_of(r.output, "collection "));
  EXPECT_NE(std::string::npos, r.output.find(std::to_string(versions) + " versions"));
  EXPECT_EQ(0, count_of(r.output, "damaged"));
  EXPECT_NE(std::string::npos, r.output.find("collection 17 16-bit type 1")) << r.output;
  EXPECT_NE(std::string::npos, r.output.find("21 bitmaps (21 textures, 0 packed)")) << r.output;
}

// Damage done to collection 2's 8-bit version (the fighters'), found by
// walking the file: the checker names it, and the engine's loader refuses
// that collection alone, with the game error.
TEST_F(SampleShapes, DamageIsReportedByTheCheckerAndRefusedByTheLoader)
{
  const int16 C = 2;
  const size_t v = version_at(C, false);
  const byte_list& b = *bytes;
  // Offsets inside a version count from its start. The field at 28 leads to the bitmap table,
  // whose first entry leads to the first bitmap; the sequences are reached the same way from the
  // field at 16.
  const size_t bitmap0 = v + size_t(be32(b, v + size_t(be32(b, v + 28))));
  // Skips the 26-byte header and the four-byte column slots: a width of 64 gives 26 + 65 * 4 = 286
  // bytes.
  const size_t run0 = bitmap0 + 26 + (size_t(be16(b, bitmap0)) + 1) * 4; // packed columns: width + 1 slots
  const size_t sequence0 = v + size_t(be32(b, v + size_t(be32(b, v + 16))));
  // This is the place of the table's first entry, not of a shape, because the case below
  // overwrites the entry itself.
  const size_t low_table = v + size_t(be32(b, v + 22));
  const int32 length = be32(b, size_t(C) * 32 + 8);
  // The run cases only make sense in a packed bitmap; in any other, run0 would point into
  // unrelated bytes.
  ASSERT_EQ(-1, be16(b, bitmap0 + 4)) << "the first bitmap is packed";
  // Each case spoils one field, with width giving its size in bytes. The values sit close to the
  // limits where that matters: an offset 100 bytes before the end of the file leaves too little
  // room for the version, and a bitmap table at length - 2 has its first four-byte entry cut by
  // the end.
  const struct {
    const char* what;
    size_t at;
    int width;
    int32 value;
    bool in_headers; // refused as the headers are read, else as the collection loads
  } cases[] = {
      {"version past the end of the file", size_t(C) * 32 + 4, 4, int32(b.size()) - 100, true},
      {"version longer than the file", size_t(C) * 32 + 8, 4, int32(b.size()), true},
      {"negative version offset", size_t(C) * 32 + 4, 4, -20, true},
      {"negative colour count", v + 6, 2, -3, false},
      {"nine colour tables", v + 8, 2, 9, false},
      {"colours before the version", v + 10, 4, -64, false},
      {"a huge bitmap count", v + 26, 2, 30000, false},
      {"the bitmap table past the end", v + 28, 4, length - 2, false},
      {"a low-level shape past the end", low_table, 4, length - 10, false},
      {"a sequence's negative view code", sequence0 + 38, 2, -5, false},
      {"a sequence's frames past the end", sequence0 + 40, 2, 32000, false},
      {"a sequence's negative frame count", sequence0 + 40, 2, -1, false},
      {"a bitmap of negative width", bitmap0, 2, -5, false},
      {"a run past its column", run0 + 2, 2, 1000, false},
      {"a run's first row after its last", run0, 2, 900, false},
      {"a negative run start", run0, 2, -4, false},
  };
  int n = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    byte_list damaged = b;
    if (k.width == 2)
      put16(damaged, k.at, k.value);
    else
      put32(damaged, k.at, k.value);
    // A file of its own: each file's damage is told once.
    const std::string path = scratch->file("Damaged Shapes " + std::to_string(n++));
    wadfx::write_file(path, damaged);
    const check_result r = run_shapes_check(path);
    EXPECT_EQ(1, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("damaged: collection 2 (8-bit)")) << r.output;

    // The loader refuses the file whole, as a missing one.
    FileSpecifier file(path);
    if (k.in_headers) {
      EXPECT_FALSE(read_collection_headers(file));
      continue;
    }
    ASSERT_TRUE(read_collection_headers(file));
    // The damage is in the 8-bit version, which is not the one read at 16 bits.
    set_world_pixel_format(8, 8);
    request_collection(C, true);
    // The loader ends the process, so it is run in a child that must exit with 1. The parent
    // carries on with the damaged headers and the request still in place, hence the fresh install
    // after it.
    EXPECT_EXIT(load_needed_collections(false), testing::ExitedWithCode(1),
                "The shapes file \".*Damaged Shapes [0-9]+\" is damaged; Corvane cannot go on without it");
    install(b); // the good headers, the load request with them
  }

  // A file cut inside its versions, and one too short for its headers.
  for (size_t cut : {v + 100, size_t(700)}) {
    const std::string path = scratch->file("Cut Shapes");
    wadfx::write_file(path, byte_list(b.begin(), b.begin() + std::ptrdiff_t(cut)));
    const check_result r = run_shapes_check(path);
    EXPECT_EQ(1, r.status) << cut << r.output;
    EXPECT_NE(std::string::npos, r.output.find("damaged")) << r.output;
  }
}

// The interface collection holds what the HUD draws at the sizes its
// displays take: bars as high as their rectangles, rows of rounds as wide as
// their counts, the sensor's square mounts in rows, compass quadrants inside
// the mount.
TEST_F(SampleShapes, TheInterfaceShapesFitTheHud)
{
  install(*bytes);
  load_all(16);
  // Gives null for a frame the collection lacks, so a missing shape fails its own check and is not
  // followed further.
  const auto bitmap_of = [](uint16 frame) -> const bitmap_record* {
    const low_level_shape_record* f = collection_low_level_shape(0, int16(frame));
    return f ? collection_bitmap(0, f->bitmap_index) : nullptr;
  };
  const int16 bar_height = int16(interface_rectangle_at(2)->bottom - interface_rectangle_at(2)->top);
  for (uint16 frame = 0; frame < 10; ++frame) {
    SCOPED_TRACE(frame);
    const bitmap_record* b = bitmap_of(frame);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(bar_height, b->height);
    // Frames 2, 4, 6 and 9 are 8 pixels wide and the other bar pieces 180.
    EXPECT_EQ(frame == 2 || frame == 4 || frame == 6 || frame == 9 ? 8 : 180, b->width);
  }
  for (const weapon_interface_data& d : weapon_interface_definitions) {
    // 0xFFFF stands for a weapon with no panel. Any other panel must end inside the 640 by 480
    // screen from where it is placed.
    if (d.weapon_panel_shape != 0xFFFF) {
      const bitmap_record* b = bitmap_of(d.weapon_panel_shape);
      ASSERT_NE(nullptr, b) << d.weapon_panel_shape;
      EXPECT_LE(d.standard_weapon_panel_left + b->width, 640);
      EXPECT_LE(d.standard_weapon_panel_top + b->height, 480);
    }
    for (const weapon_interface_ammo_data& a : d.ammo_data) {
      if (a.type != _uses_bullets)
        continue;
      for (uint16 shape : {a.bullet_shape, a.empty_shape}) {
        SCOPED_TRACE(shape);
        const bitmap_record* b = bitmap_of(shape);
        ASSERT_NE(nullptr, b);
        // One picture holds a whole row of rounds: ten across at a spacing of 8 must be 80 wide.
        // The empty row has to match the full one, since both are held to the same measure.
        EXPECT_EQ(a.ammo_across * a.delta_x, b->width);
        EXPECT_EQ(a.delta_y, b->height);
      }
    }
  }
  for (uint16 mount : {10, 11}) {
    const bitmap_record* b = bitmap_of(mount);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(123, b->width);
    EXPECT_EQ(123, b->height);
    EXPECT_FALSE(b->flags & _COLUMN_ORDER_BIT) << "the sensor works on rows";
  }
  for (uint16 blip = 12; blip < 30; ++blip)
    EXPECT_NE(nullptr, bitmap_of(blip)) << blip;
  // Left and top of each quadrant inside the 123-pixel mount, in the order of frames 51 to 54. A
  // quadrant placed at 61 may be at most 62 pixels that way, one at 36 at most 87.
  const int16 corners[][2] = {{36, 36}, {61, 36}, {36, 61}, {61, 61}};
  for (uint16 q = 0; q < 4; ++q) {
    const bitmap_record* b = bitmap_of(uint16(51 + q));
    ASSERT_NE(nullptr, b);
    EXPECT_LE(corners[q][0] + b->width, 123);
    EXPECT_LE(corners[q][1] + b->height, 123);
  }
  EXPECT_NE(nullptr, bitmap_of(30)) << "the network panel";
  EXPECT_NE(nullptr, bitmap_of(38)) << "the second pistol";
  EXPECT_NE(nullptr, bitmap_of(42)) << "its empty place";
  EXPECT_NE(nullptr, bitmap_of(48)) << "two shotguns";
}

} // namespace
