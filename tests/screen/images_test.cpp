// The picture sources: the images file and the map file, in resource forks
// and in wads, their depth variants and colour tables; the colour cube;
// scaling and tiling; pictures drawn centred and scrolled on the screen.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "csalerts.h"
#include "cscluts.h"
#include "csmisc.h"
#include "fork_fixtures.h"
#include "images.h"
#include "images_fixtures.h"
#include "images_writer.h"
#include "picture_resources.h"
#include "resource_fork_writer.h"
#include "resource_manager.h"
#include "screen_drawing.h"
#include "shapes.h"
#include "wad_writer.h"

namespace {

using scenario::indexed_picture;
using scenario::resource_plan;

// Resource forks name a picture "PICT" in capitals, while the wad tests below use the tag "pict";
// "clut" is spelled alike in both.
const uint32 PICT = scenario::tag_code("PICT"), CLUT = scenario::tag_code("clut");

// A picture whose width tells which one it is; each column its own colour.
indexed_picture striped(int16 width, int16 height = 4)
{
  // No colour here is black or white, since red and green add up to 255, so the screen tests can
  // tell picture from background.
  indexed_picture p;
  p.width = width;
  p.height = height;
  // Entry 200 is red 200, green 55 and blue 88, because 600 wraps at 256. The colour table tests
  // work out their expected values from this formula.
  for (int i = 0; i < 256; ++i)
    p.palette.push_back({uint8(i), uint8(255 - i), uint8(i * 3)});
  // Pixels are stored row after row, each row shifted by two entries, so a wrong row shows as well
  // as a wrong column: pixel (99, 49) holds 99 + 98 = 197.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.pixels.push_back(uint8((x + 2 * y) & 255));
  return p;
}

// The width is what the look-up tests read back, so give each resource of a test a width of its
// own.
resource_plan picture_resource(int16 id, int16 width) { return {PICT, id, scenario::pict_8bit_bytes(striped(width))}; }

// The width of the picture a look-up gives; 0 for none.
int width_of(bool (*look_up)(int16, ResourceBlock&), int16 id)
{
  // A picture that is found but gives no surface counts as -1, so a test that expects 0 passes
  // only when the look-up itself finds nothing.
  ResourceBlock block;
  if (!look_up(id, block))
    return 0;
  SDL_Surface* s = picture_resource_to_surface(block);
  const int w = s ? s->w : -1;
  if (s)
    SDL_FreeSurface(s);
  return w;
}

// The pixel format and the attached scenario file live outside the fixture and outlast a test, so
// TearDown must put them back.
class Pictures : public testing::Test {
protected:
  void TearDown() override
  {
    // Attaching a file that was never written leaves the next test without a map. This has to
    // happen here, while the folder member still exists.
    set_world_pixel_format(16, 16);
    FileSpecifier none(folder.file("none"));
    attach_scenario_images(none);
  }

  // Opens an images file of these resources as start-up does.
  static void open_images_file(const std::vector<resource_plan>& resources)
  {
    // Turns the plans into the form the shared fixture takes. The leading :: in the call below is
    // needed, because the member of the same name would otherwise hide the global function.
    std::vector<fixture_resource> plain;
    for (const resource_plan& r : resources)
      plain.push_back({r.type, r.id, bytes(r.data.begin(), r.data.end()), ""});
    ::open_images_file(plain);
  }
  // A map file whose pictures lie in a resource fork beside it.
  void attach_map_with(const std::vector<resource_plan>& resources)
  {
    // The map itself is 64 zero bytes, so the pictures can come only from the fork beside it. A
    // failed ASSERT leaves this helper alone; the calling test runs on.
    std::string error;
    write_bytes(folder.file("Map"), bytes(64, 0));
    ASSERT_TRUE(scenario::write_resource_file(folder.file("Map.resources"), resources, error)) << error;
    FileSpecifier map(folder.file("Map"));
    attach_scenario_images(map);
  }

  ScratchFolder folder;
};

} // namespace

TEST_F(Pictures, TheDeepestVariantTheScreenCanShowIsChosen)
{
  // In the images file the 16-bit variant lies 1000 above the plain id and the 32-bit one 2000
  // above, so 1000 has all three depths and 1001 lacks the deepest.
  open_images_file({picture_resource(1000, 10), picture_resource(2000, 20), picture_resource(3000, 30),
                    picture_resource(1001, 11), picture_resource(2001, 21)});
  // A missing variant falls back to the next shallower one: at 32 bits picture 1001 has no 3001,
  // so 2001 with width 21 is given. At 8 bits only the plain id will do.
  const struct {
    int16 depth, id;
    int width;
  } rows[] = {{8, 1000, 10}, {16, 1000, 20}, {32, 1000, 30}, {32, 1001, 21}, {16, 1001, 21}, {8, 1001, 11}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.depth) + " bits, picture " + std::to_string(row.id));
    set_world_pixel_format(row.depth, row.depth);
    EXPECT_TRUE(images_file_has_picture(row.id));
    EXPECT_EQ(row.width, width_of(images_file_picture, row.id));
  }
  EXPECT_FALSE(images_file_has_picture(1002));
  EXPECT_EQ(0, width_of(images_file_picture, 1002));
}

TEST_F(Pictures, OpeningASourceLeavesNoGameErrorOfTheFormItIsNot)
{
  // The pending error is global state, so it is cleared first; otherwise an error from an earlier
  // test could fail the check below.
  game_error_clear();
  open_images_file({picture_resource(1000, 10)});
  EXPECT_FALSE(game_error_pending()) << "a resource fork is no wad, and that is no error";

  scenario::wad_plan wad;
  wad.tags = {{scenario::tag_code("pict"), scenario::wad_pict_bytes(striped(7), 16)}};
  std::string error;
  ASSERT_TRUE(scenario::write_wad_file(folder.file("Wad map"), {wad}, scenario::wad_file_options(), error)) << error;
  // An error is set on purpose before the attachment, to show that a successful opening neither
  // clears it nor puts another in its place.
  game_error_set(gameError, errUnknownWadVersion);
  FileSpecifier map(folder.file("Wad map"));
  attach_scenario_images(map);
  // Pictures in a wad file are numbered by the position of their wad, so the only wad here is
  // picture 0.
  EXPECT_TRUE(scenario_has_picture(0));
  int16 type = 0;
  EXPECT_EQ(errUnknownWadVersion, game_error_get(&type)) << "a wad is no resource fork; the error before stays";
  EXPECT_EQ(gameError, type);
  game_error_clear();

  // Forty bytes of 7 make neither a fork nor a wad. Here the error must stay pending, and the test
  // then clears it so that it does not reach later ones.
  FileSpecifier neither(folder.file("neither"));
  write_bytes(folder.file("neither"), bytes(40, 7));
  attach_scenario_images(neither);
  EXPECT_FALSE(scenario_has_picture(0));
  EXPECT_TRUE(game_error_pending()) << "a file that is neither says why";
  game_error_clear();
}

static size_t count_of(const std::string& text, const std::string& part)
{
  // The search goes on one character after each hit, so overlapping matches count too: "aa" occurs
  // twice in "aaa".
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

// A picture its file lists but that does not decode, and a resource file
// beside the map that does not open, are named once, with what is shown
// instead; a picture that is simply not there is no damage.
TEST_F(Pictures, DamagedPicturesAndADamagedForkBesideTheMapAreNamedOnce)
{
  set_world_pixel_format(8, 8);
  std::vector<uint8> spoiled = scenario::pict_8bit_bytes(striped(9));
  // The first ten bytes, the size and frame of a QuickDraw picture, stay whole. The resource is
  // therefore still listed and found, and only decoding it fails.
  std::fill(spoiled.begin() + 10, spoiled.end(), 0xAB); // opcodes no picture has
  open_images_file({picture_resource(1000, 10), {PICT, 1001, spoiled}});
  // Google Test allows one stderr capture at a time, so each one is read back before the next
  // begins.
  testing::internal::CaptureStderr();
  SDL_Surface* whole = images_file_picture_surface(1000);
  EXPECT_NE(nullptr, whole);
  SDL_FreeSurface(whole);
  // Three failures follow but only one message may come of them: 1002 is absent and stays silent,
  // and the second request for 1001 must not report again.
  EXPECT_EQ(nullptr, images_file_picture_surface(1002)) << "not there";
  EXPECT_EQ(nullptr, images_file_picture_surface(1001));
  EXPECT_EQ(nullptr, images_file_picture_surface(1001));
  const std::string said = testing::internal::GetCapturedStderr();
  // The two counts together show that the single damage message is the one about the images file.
  EXPECT_EQ(1u, count_of(said, "\" is damaged; some pictures will not show.\n")) << said;
  EXPECT_EQ(1u, count_of(said, "The images file \"")) << said;

  // The map's pictures beside it.
  attach_map_with({{PICT, 1500, spoiled}});
  // The map's fork gets a message of its own, even though the images file has been reported
  // already.
  testing::internal::CaptureStderr();
  EXPECT_EQ(nullptr, scenario_picture_surface(1500));
  EXPECT_EQ(1u, count_of(testing::internal::GetCapturedStderr(),
                         "The map's resource file \"" + folder.file("Map.resources") +
                             "\" is damaged; some pictures will not show.\n"));

  // A fork beside the map that is no resource file (nor is the map).
  write_bytes(folder.file("Other map"), bytes(200, 0x41));
  // With the fork as unreadable as the map, nothing can be opened at all, and the message ends
  // differently from the one for a single bad picture.
  write_bytes(folder.file("Other map.resources"), bytes(300, 0x41));
  FileSpecifier other(folder.file("Other map"));
  testing::internal::CaptureStderr();
  attach_scenario_images(other);
  // Attaching the same map again meets the same damaged fork and must not name it a second time.
  attach_scenario_images(other);
  const std::string said_of_fork = testing::internal::GetCapturedStderr();
  EXPECT_EQ(1u, count_of(said_of_fork, "The map's resource file \"" + folder.file("Other map.resources") +
                                           "\" is damaged; playing without its pictures and sounds.\n"))
      << said_of_fork;
}

TEST_F(Pictures, TheMapFilesVariantsLieTenAndTwentyThousandOn)
{
  EXPECT_FALSE(scenario_has_picture(1500)) << "no map file attached";
  // The map's variants lie 10000 and 20000 above the plain id. Picture 2500 is a decoy: with the
  // images file's offset of 1000 it would be taken for the 16-bit variant of 1500, and width 99
  // would give that away.
  attach_map_with({picture_resource(1500, 15), picture_resource(11500, 25), picture_resource(21500, 35),
                   picture_resource(2500, 99)});
  set_world_pixel_format(32, 32);
  EXPECT_EQ(35, width_of(scenario_picture, 1500));
  set_world_pixel_format(16, 16);
  EXPECT_EQ(25, width_of(scenario_picture, 1500));
  // At 16 bits there is no 12500, so 2500 is given as a plain picture of its own.
  EXPECT_EQ(99, width_of(scenario_picture, 2500)) << "the images file's offsets are not the map's";
  set_world_pixel_format(8, 8);
  EXPECT_EQ(15, width_of(scenario_picture, 1500));
}

TEST_F(Pictures, AWadMapFileCarriesPicturesColourTablesTextsAndSounds)
{
  // The three wads become pictures 0, 1 and 2 in the order they are handed to write_wad_file.
  const indexed_picture p = striped(12, 3);
  scenario::wad_plan with_clut, without_clut, deep;
  with_clut.tags = {{scenario::tag_code("pict"), scenario::wad_pict_bytes(p, 8)},
                    {scenario::tag_code("clut"), scenario::wad_clut_bytes(p.palette)}};
  without_clut.tags = {{scenario::tag_code("pict"), scenario::wad_pict_bytes(p, 8)}};
  // A 16-bit picture carries its colours in its pixels, so this wad needs no "clut" tag and its
  // picture still loads.
  deep.tags = {{scenario::tag_code("pict"), scenario::wad_pict_bytes(striped(7), 16)},
               {scenario::tag_code("text"), {'h', 'i'}},
               {scenario::tag_code("snd "), {1, 2, 3}}};
  std::string error;
  ASSERT_TRUE(scenario::write_wad_file(folder.file("Wad map"), {with_clut, without_clut, deep},
                                       scenario::wad_file_options(), error))
      << error;
  FileSpecifier map(folder.file("Wad map"));
  attach_scenario_images(map);

  EXPECT_TRUE(scenario_has_picture(0));
  EXPECT_EQ(12, width_of(scenario_picture, 0));
  EXPECT_TRUE(scenario_has_picture(1)) << "it holds the tag";
  EXPECT_EQ(0, width_of(scenario_picture, 1)) << "but an 8-bit picture without its colours is missing";
  EXPECT_EQ(7, width_of(scenario_picture, 2));
  EXPECT_FALSE(scenario_has_picture(3));

  ResourceBlock text, sound;
  ASSERT_TRUE(scenario_text_resource(2, text));
  // The string is built from pointer and length, because the tag holds just two bytes and no
  // closing zero.
  EXPECT_EQ(std::string("hi"), std::string(static_cast<const char*>(text.get_pointer()), text.get_length()));
  ASSERT_TRUE(scenario_sound_resource(2, sound));
  EXPECT_EQ(3u, sound.get_length());
  EXPECT_FALSE(scenario_text_resource(0, text));

  // Colours are read from the file only at 8 bits; at a greater depth a grey ramp would come back
  // and the checks on entry 200 would fail.
  set_world_pixel_format(8, 8);
  color_table* colors = colors_for_picture(SCENARIO_FILE_SELECTOR, 0);
  ASSERT_NE(nullptr, colors);
  EXPECT_EQ(256, colors->color_count);
  // Multiplying by 257 stretches a byte over 16 bits, so that 255 becomes 65535. Entry 200 thus
  // has red 51400 and, from 255 - 200 = 55, green 14135.
  EXPECT_EQ(200 * 257, colors->colors[200].red);
  EXPECT_EQ(55 * 257, colors->colors[200].green);
  // colors_for_picture hands over a new table, and the caller must delete it.
  delete colors;
  EXPECT_EQ(nullptr, colors_for_picture(SCENARIO_FILE_SELECTOR, 1));
}

TEST_F(Pictures, ColourTablesAreThePicturesAtEightBitsAndGreyRampsAbove)
{
  const indexed_picture p = striped(9);
  // The table is cut to the first five palette entries, so a count of 5 proves that it was read
  // from this resource and is not a full table of 256.
  open_images_file({picture_resource(1000, 9), {CLUT, 1000, scenario::clut_resource_bytes(
                                                                std::vector<scenario::rgb8>(p.palette.begin(),
                                                                                            p.palette.begin() + 5))}});
  set_world_pixel_format(8, 8);
  color_table* table = colors_for_picture(IMAGES_FILE_SELECTOR, 1000);
  ASSERT_NE(nullptr, table);
  EXPECT_EQ(5, table->color_count);
  EXPECT_EQ(3 * 257, table->colors[3].red);
  EXPECT_EQ(252 * 257, table->colors[3].green);
  delete table;

  set_world_pixel_format(16, 16);
  table = colors_for_picture(IMAGES_FILE_SELECTOR, 1000);
  ASSERT_NE(nullptr, table);
  EXPECT_EQ(256, table->color_count);
  // Above 8 bits the resource is ignored and entry i is grey at i * 257, which runs from 0 to
  // 65535.
  for (int i : {0, 1, 128, 255}) {
    EXPECT_EQ(i * 257, table->colors[i].red);
    EXPECT_EQ(i * 257, table->colors[i].blue);
  }
  delete table;
  // The grey ramp is given only for a picture that exists; an unknown id yields no table at this
  // depth either.
  EXPECT_EQ(nullptr, colors_for_picture(IMAGES_FILE_SELECTOR, 1001));
  EXPECT_EQ(nullptr, colors_for_picture(SCENARIO_FILE_SELECTOR, 1000)) << "no map file";
  // The death test runs the call in a child process, so the program ending there does not stop
  // this one. The text is matched against what the child writes to stderr.
  EXPECT_DEATH(colors_for_picture(2, 1000), "Invalid resource-file selector: 2");
}

TEST(ColorCube, SixLevelsOfEachComponentBlueInnermost)
{
  color_table* cube = make_color_cube();
  ASSERT_NE(nullptr, cube);
  EXPECT_EQ(216, cube->color_count);
  // An entry's index is 36 * red + 6 * green + blue with levels 0 to 5, each level worth 51. The
  // last row is index 94: levels 2, 3 and 4 give 102, 153 and 204.
  const struct {
    int index;
    uint16 red, green, blue;
  } rows[] = {{0, 0, 0, 0},
              {1, 0, 0, 51 * 257},
              {6, 0, 51 * 257, 0},
              {36, 51 * 257, 0, 0},
              {215, 65535, 65535, 65535},
              {36 * 2 + 6 * 3 + 4, 102 * 257, 153 * 257, 204 * 257}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.index);
    EXPECT_EQ(row.red, cube->colors[row.index].red);
    EXPECT_EQ(row.green, cube->colors[row.index].green);
    EXPECT_EQ(row.blue, cube->colors[row.index].blue);
  }
  delete cube;
}

// ---- Scaling and tiling ----

namespace {

// A surface of that depth whose pixel values count up from 1.
SDL_Surface* counting_surface(int depth, int width, int height)
{
  // An 8-bit surface takes no colour masks, because its pixels are indices into a palette.
  SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, depth, depth == 8 ? 0 : 0xFF0000,
                                        depth == 8 ? 0 : 0x00FF00, depth == 8 ? 0 : 0x0000FF, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // A 4 by 2 surface holds the values 1 to 8. Zero is left out, so a pixel that was never
      // written cannot pass for a copied one.
      const uint32 v = uint32(1 + x + width * y);
      // Rows are reached through the pitch and not the width, since SDL pads them to four bytes:
      // seven 24-bit pixels fill 21 bytes of a 24-byte row.
      memcpy(static_cast<uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel, &v,
             s->format->BytesPerPixel);
    }
  return s;
}

uint32 pixel(SDL_Surface* s, int x, int y)
{
  // The copy fills only BytesPerPixel bytes, so the rest of v must be zero beforehand for two
  // pixels to compare equal.
  uint32 v = 0;
  memcpy(&v, static_cast<uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
  return v;
}

} // namespace

TEST(SurfaceSizes, ScalingSamplesTheNearestPixelAndTilingRepeats)
{
  // These depths cover pixels of one, two, three and four bytes.
  for (int depth : {8, 16, 24, 32}) {
    SCOPED_TRACE(depth);
    SDL_Surface* s = counting_surface(depth, 4, 2);
    // Only palette entry 7 is changed, and it is looked up again in the scaled surface to show
    // that the palette was copied.
    if (depth == 8) {
      SDL_Color red = {255, 0, 0, 0};
      SDL_SetColors(s, &red, 7, 1);
    }
    // Each target pixel takes the source pixel at its scaled-down position, rounded down: (7, 3)
    // reads (7 * 4 / 8, 3 * 2 / 4) = (3, 1), which holds 8.
    SDL_Surface* doubled = scale_surface(s, 8, 4);
    ASSERT_NE(nullptr, doubled);
    EXPECT_EQ(s->format->BitsPerPixel, doubled->format->BitsPerPixel);
    // Three bytes a pixel too (a 24-bit theme picture keeps its pixels).
    EXPECT_EQ(pixel(s, 0, 0), pixel(doubled, 1, 1));
    EXPECT_EQ(pixel(s, 3, 1), pixel(doubled, 7, 3));
    EXPECT_NE(0u, pixel(doubled, 7, 3));
    EXPECT_EQ(pixel(s, 2, 0), pixel(doubled, 4, 0));
    if (depth == 8) {
      EXPECT_EQ(255, doubled->format->palette->colors[7].r) << "the palette goes along";
    }
    // Shrinking drops pixels and does not blend them: target (1, 0) reads source (2, 0), value 3,
    // unchanged.
    SDL_Surface* halved = scale_surface(s, 2, 1);
    ASSERT_NE(nullptr, halved);
    EXPECT_EQ(pixel(s, 2, 0), pixel(halved, 1, 0));

    // Seven by five is no multiple of four by two, so the last copies are cut off at the right and
    // bottom edges.
    SDL_Surface* tiled = tile_surface_to_size(s, 7, 5);
    ASSERT_NE(nullptr, tiled);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x)
        EXPECT_EQ(pixel(s, x % 4, y % 2), pixel(tiled, x, y)) << x << "," << y;

    EXPECT_EQ(nullptr, scale_surface(s, 0, 3)) << "no surface of no size";
    EXPECT_EQ(nullptr, scale_surface(s, 3, -1));
    EXPECT_EQ(nullptr, tile_surface_to_size(s, 0, 0));
    // The width is chosen per depth so that a row takes about 70000 bytes, more than the 65535 a
    // 16-bit pitch can hold; at 32 bits that is 17500 pixels.
    EXPECT_EQ(nullptr, scale_surface(s, 70000 / s->format->BytesPerPixel, 1)) << "a row past the 16-bit pitch";
    SDL_FreeSurface(tiled);
    SDL_FreeSurface(halved);
    SDL_FreeSurface(doubled);
    SDL_FreeSurface(s);
  }
}

// ---- On the screen ----

namespace {

// The dummy video driver's 640x480 screen at 16 bits.
class OnTheScreen : public Pictures {
protected:
  void SetUp() override
  {
    // A failed ASSERT in SetUp makes Google Test skip the test body, so tests may use screen
    // without checking it.
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
    screen = SDL_SetVideoMode(640, 480, 16, SDL_SWSURFACE);
    ASSERT_NE(nullptr, screen) << SDL_GetError();
    white = SDL_MapRGB(screen->format, 255, 255, 255);
    // White marks what no drawing has touched, as distinct from the black that the centring lays
    // around a picture.
    SDL_FillRect(screen, nullptr, white);
  }
  void TearDown() override
  {
    // The screen surface belongs to SDL and goes with the video subsystem, so it is not freed
    // here.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    Pictures::TearDown();
  }
  uint32 at(int x, int y) const { return pixel(screen, x, y); }
  uint32 color(const indexed_picture& p, int x, int y) const
  {
    // The expected colour goes through the screen's own format, because 16 bits cannot hold all of
    // a 24-bit colour.
    const scenario::rgb8 c = p.palette[p.pixels[size_t(y) * p.width + x]];
    return SDL_MapRGB(screen->format, c.red, c.green, c.blue);
  }

  SDL_Surface* screen = nullptr;
  uint32 white = 0;

  // A clock that moves on 10 ms at every reading.
  class SteppingClock : public machine_clock {
  public:
    // Every reading moves time on, so a loop that polls the clock comes to its end without any
    // real waiting.
    uint32 ticks_ms() override { return now += 10; }
    void delay_ms(uint32 ms) override { now += ms; }
    uint32 now = 0;
  };
};

} // namespace

TEST_F(OnTheScreen, APictureIsCentredOnBlackOrDrawnInsideTheClipAlone)
{
  const indexed_picture p = striped(100, 50);
  ResourceBlock block;
  const std::vector<uint8> bytes = scenario::pict_8bit_bytes(p);
  // The vector frees its own buffer, so the block is given a separate copy.
  void* copy = malloc(bytes.size());
  memcpy(copy, bytes.data(), bytes.size());
  block.set_data(copy, uint32(bytes.size()));

  blit_picture_centered(block);
  // The picture starts at ((640 - 100) / 2, (480 - 50) / 2) = (270, 215) and ends at (369, 264);
  // column 370 is the first one past it.
  EXPECT_EQ(color(p, 0, 0), at(270, 215));
  EXPECT_EQ(color(p, 99, 49), at(369, 264));
  EXPECT_EQ(SDL_MapRGB(screen->format, 0, 0, 0), at(0, 0)) << "the rest is black";
  EXPECT_EQ(SDL_MapRGB(screen->format, 0, 0, 0), at(370, 215));

  SDL_FillRect(screen, nullptr, white);
  // The order is top, left, bottom, right, with the last two outside the clip. The picture keeps
  // its centred place, so screen (300, 220) shows its pixel (30, 5).
  limit_drawing_to_rect(220, 300, 240, 330);
  blit_picture_centered(block);
  limit_drawing_to_rect(int16(0x8000), 0, 0, 0);
  EXPECT_EQ(color(p, 30, 5), at(300, 220));
  EXPECT_EQ(color(p, 59, 24), at(329, 239));
  EXPECT_EQ(white, at(299, 220)) << "nothing outside the clip";
  EXPECT_EQ(white, at(330, 239));
  EXPECT_EQ(white, at(300, 240));
  // This point lies within the picture's place but outside the clip, so neither the picture nor
  // the black ground may have reached it.
  EXPECT_EQ(white, at(270, 215));
}

TEST_F(OnTheScreen, OnlyAPictureLargerThanTheScreenScrollsAndItStopsAtItsFarEdge)
{
  const indexed_picture fits = striped(640, 480), wide = striped(641, 480);
  attach_map_with({{PICT, 1600, scenario::pict_8bit_bytes(fits)}, {PICT, 1601, scenario::pict_8bit_bytes(wide)}});
  SteppingClock clock;
  // The clock is a local object, so the former one must be put back before the test returns. For
  // that reason the checks in between are EXPECTs, which do not leave the function.
  const machine_clock* kept = set_machine_clock(&clock);
  scroll_scenario_picture(1600, false);
  EXPECT_EQ(white, at(0, 0)) << "a picture of the screen's size is not shown";
  // The clock moves whenever it is read or asked to delay, so zero means that it was not used at
  // all.
  EXPECT_EQ(0u, clock.now) << "nor waited for";

  scroll_scenario_picture(1601, false);
  // The picture is one column wider than the screen, so the scroll ends after a single pixel, with
  // columns 1 to 640 in view.
  EXPECT_EQ(color(wide, 1, 0), at(0, 0)) << "one pixel on";
  EXPECT_EQ(color(wide, 640, 479), at(639, 479));
  // Time advances 10 ms at each reading, and the end may be noticed a few readings late, so a
  // range is checked instead of an exact value.
  EXPECT_GE(clock.now, 50u);
  EXPECT_LT(clock.now, 100u) << "it ends after 50 ms";
  set_machine_clock(const_cast<machine_clock*>(kept));
}
