// The sample scenario's pictures: the images file's intro pictures and HUD
// panel and the map's chapter, end and terminal pictures are found where
// the game looks for them, decode with their colour tables, and read the
// same in ImageMagick as in the engine.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "cscluts.h"
#include "fork_fixtures.h"
#include "images.h"
#include "images_writer.h"
#include "media_files.h"
#include "picture_resources.h"
#include "resource_manager.h"
#include "sample_levels.h"
#include "scenario_writer.h"
#include "shapes.h"

namespace {

// Writes a sample scenario into a scratch folder once for the whole suite, then checks its
// pictures against a fixed table of ids, sources and sizes. Each table entry says whether the
// picture comes from the images file or the scenario, and that flag picks the lookup, the fetch
// and the colour table selector. One test decodes the table at 8, 16 and 32 bits; the other
// compares sampled pixels with ImageMagick's output. Both rely on the suite setup having opened
// the images file and attached the map, and both share the one static folder.
struct sample_picture {
  bool from_images_file;
  int16 id;
  int width, height;
};

class SamplePictures : public testing::Test {
protected:
  static void SetUpTestSuite()
  {
    folder = new ScratchFolder;
    std::string error;
    ASSERT_TRUE(scenario::write_sample_scenario(folder->file("data"), error)) << error;
    // The search path is global, so it is swapped only around start_images_access(), which then
    // sees the scratch data folder as its sole entry, and is put back straight after.
    const std::vector<FileSpecifier> kept = data_search_path;
    data_search_path.assign(1, FileSpecifier(folder->file("data")));
    start_images_access();
    data_search_path = kept;
    FileSpecifier map(folder->file("data/Map"));
    attach_scenario_images(map);
  }
  static void TearDownTestSuite()
  {
    // Attach a path that nothing here writes, so the map in the scratch folder is no longer the
    // attached file when the folder object is deleted.
    FileSpecifier none(folder->file("none"));
    attach_scenario_images(none);
    delete folder;
    folder = nullptr;
  }
  // The pixel format is global and the depth loop ends at 32; resetting it here also covers a test
  // that an ASSERT ended early.
  void TearDown() override { set_world_pixel_format(16, 16); }

  static std::vector<sample_picture> pictures()
  {
    std::vector<sample_picture> all;
    for (int i = 0; i < scenario::SAMPLE_INTRO_PICTURE_COUNT; ++i)
      all.push_back({true, int16(scenario::SAMPLE_INTRO_PICTURE + i), 640, 480});
    all.push_back({true, scenario::SAMPLE_HUD_PANEL_PICTURE, 640, 160});
    // One chapter picture per sample level, with ids running on from the first: level 2 has
    // SAMPLE_CHAPTER_PICTURE + 2.
    for (size_t level = 0; level < scenario::sample_levels().size(); ++level)
      all.push_back({false, int16(scenario::SAMPLE_CHAPTER_PICTURE + level), 640, 480});
    all.push_back({false, scenario::SAMPLE_END_PICTURE, 640, 480});
    all.push_back({false, int16(scenario::SAMPLE_END_PICTURE + 1), 640, 480});
    all.push_back({false, scenario::SAMPLE_TERMINAL_PICTURE, 160, 120});
    all.push_back({false, int16(scenario::SAMPLE_TERMINAL_PICTURE + 1), 400, 300});
    return all;
  }
  static bool fetch(const sample_picture& p, ResourceBlock& block)
  {
    return p.from_images_file ? images_file_picture(p.id, block) : scenario_picture(p.id, block);
  }

  static ScratchFolder* folder;
};
ScratchFolder* SamplePictures::folder = nullptr;

} // namespace

TEST_F(SamplePictures, EachPictureDecodesAtEachDepthWithItsColourTable)
{
  for (int16 depth : {int16(8), int16(16), int16(32)}) {
    set_world_pixel_format(depth, depth);
    for (const sample_picture& p : pictures()) {
      SCOPED_TRACE(std::to_string(p.id) + " at " + std::to_string(depth) + " bits");
      EXPECT_TRUE(p.from_images_file ? images_file_has_picture(p.id) : scenario_has_picture(p.id));
      ResourceBlock block;
      ASSERT_TRUE(fetch(p, block));
      SDL_Surface* s = picture_resource_to_surface(block);
      ASSERT_NE(nullptr, s);
      EXPECT_EQ(p.width, s->w);
      EXPECT_EQ(p.height, s->h);
      SDL_FreeSurface(s);
      color_table* colors = colors_for_picture(p.from_images_file ? IMAGES_FILE_SELECTOR : SCENARIO_FILE_SELECTOR, p.id);
      ASSERT_NE(nullptr, colors) << "the game flow needs it to show the picture";
      EXPECT_GT(colors->color_count, 1);
      // The table belongs to the caller here, so each pass of the loop frees its own.
      delete colors;
    }
  }
}

TEST_F(SamplePictures, ImageMagickReadsThemAsTheEngineDoes)
{
  if (!path_exists("/usr/bin/convert"))
    GTEST_SKIP() << "ImageMagick's convert is not installed (tools/install-deps.sh installs it)";
  set_world_pixel_format(16, 16); // the HUD panel's 16-bit variant among them
  for (const sample_picture& p : pictures()) {
    SCOPED_TRACE(p.id);
    ResourceBlock block;
    ASSERT_TRUE(fetch(p, block));
    const uint8* data = static_cast<const uint8*>(block.get_pointer());
    // A PICT file starts with a 512-byte header that the resource form lacks; zeros stand in for
    // it so that convert finds the picture data at the right offset.
    bytes file(512, 0);
    file.insert(file.end(), data, data + block.get_length());
    write_bytes(folder->file("picture.pict"), file);
    ASSERT_EQ(0, system(("/usr/bin/convert '" + folder->file("picture.pict") + "' -depth 8 'rgb:" +
                         folder->file("picture.rgb") + "'")
                            .c_str()));
    const bytes rgb = read_bytes(folder->file("picture.rgb"));
    SDL_Surface* s = picture_resource_to_surface(block);
    ASSERT_NE(nullptr, s);
    // The rgb: output is bare pixels, three bytes each with no header or row padding, so its
    // length alone confirms the dimensions: 160 by 120 gives 57600 bytes.
    ASSERT_EQ(size_t(s->w) * s->h * 3, rgb.size());
    // 1-5-5-5 pixels widen their own way in each: within one step of 8.
    const int slack = s->format->BitsPerPixel == 16 ? 8 : 0;
    int wrong = 0;
    // Sampling every seventh row and third column keeps the comparison short.
    for (int y = 0; y < s->h; y += 7)
      for (int x = 0; x < s->w; x += 3) {
        uint32 v = 0;
        // Rows are found by pitch, which may exceed width times pixel size. Copying only
        // BytesPerPixel bytes into the zeroed value relies on a little-endian host for 8 and
        // 16-bit pixels.
        memcpy(&v, static_cast<uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
               s->format->BytesPerPixel);
        uint8 r, g, b;
        SDL_GetRGB(v, s->format, &r, &g, &b);
        const uint8* m = &rgb[3 * (size_t(y) * s->w + x)];
        // The count rises only on a mismatch, because && stops first otherwise. The first three
        // are reported in detail and the rest are just counted for the check below.
        if ((std::abs(m[0] - r) > slack || std::abs(m[1] - g) > slack || std::abs(m[2] - b) > slack) && ++wrong < 4)
          ADD_FAILURE() << x << "," << y << ": engine " << int(r) << " " << int(g) << " " << int(b) << ", ImageMagick "
                        << int(m[0]) << " " << int(m[1]) << " " << int(m[2]);
      }
    EXPECT_EQ(0, wrong);
    SDL_FreeSurface(s);
  }
}
