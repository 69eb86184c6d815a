// The dialog theme: the theme file's elements and their errors, pictures
// and fonts of a theme directory, damaged input, the image accessor, and
// the theme finder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ColorParser.h"
#include "dialog_driver.h"
#include "fonts_writer.h"
#include "resource_fork_writer.h"
#include "screen_drawing.h"
#include "sdl_dialogs.h"
#include "sdl_fonts.h"
#include "sdl_widgets.h"
#include "wad_fixtures.h"
#include "wad_writer.h"
#include "zml_fixtures.h"

namespace {

// Colours are compared as pixels of the dialog surface, which is coarser than 8 bits a component:
// red keeps five bits there, so 128 is stored as 16, and red values from 128 to 135 compare equal.
uint32 pixel_of(uint8 r, uint8 g, uint8 b) { return SDL_MapRGB(dialog_surface->format, r, g, b); }

// A theme directory of a theme.zml holding body inside "solenari"/"theme".
void write_theme(const wadfx::scratch_dir& dir, const std::string& body)
{
  // The body goes in as it is, unescaped, so it can hold several elements side by side.
  const std::string text = "<solenari><theme>" + body + "</theme></solenari>\n";
  wadfx::write_file(dir.file("theme.zml"), wadfx::byte_vector(text.begin(), text.end()));
}

void load(const wadfx::scratch_dir& dir)
{
  // A theme is named by its directory. The theme file, its pictures and its resources are all
  // found from there.
  FileSpecifier f(dir.path());
  load_theme(f);
}

// A 24-bit picture of the given pixels, one row.
void write_bmp(const std::string& path, const std::vector<uint32>& row, int height = 1)
{
  // With these masks a pixel reads as 0xRRGGBB, the form in which the tests give their colours.
  SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, int(row.size()), height, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  // The same row is repeated for the whole height. Copying the first three bytes of each value
  // takes the low 24 bits, which relies on a little-endian host.
  for (int y = 0; y < height; ++y)
    for (size_t x = 0; x < row.size(); ++x)
      memcpy(static_cast<uint8*>(s->pixels) + y * s->pitch + x * 3, &row[x], 3);
  // A failed assertion leaves this helper alone, not the test that called it, and gtest allows it
  // here because the function returns void.
  ASSERT_EQ(SDL_SaveBMP(s, path.c_str()), 0);
  SDL_FreeSurface(s);
}

uint32 pixel_at(SDL_Surface* s, int x, int y)
{
  // Starts at 0 so that the bytes a 16-bit or 24-bit pixel does not fill stay clear and the value
  // can be compared directly.
  uint32 v = 0;
  memcpy(&v, static_cast<uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
  return v;
}

bool is_default_image(SDL_Surface* s)
{
  return s && s->w == 1 && s->h == 1 && (s->flags & SDL_SRCCOLORKEY) && pixel_at(s, 0, 0) == s->format->colorkey;
}

class DialogTheme : public testing::Test {
protected:
  void TearDown() override
  {
    // The next test starts from the defaults again.
    wadfx::scratch_dir empty;
    // The theme lives outside the fixture and would carry over into the next test. Loading a
    // directory without a theme file brings back the default colours, spaces and pictures, and it
    // happens while the environment still exists.
    load(empty);
  }
  dialogfx::dialog_environment env;
};

TEST_F(DialogTheme, DefaultsStandWithoutATheme)
{
  wadfx::scratch_dir empty;
  load(empty);
  // The order follows the theme's elements: 0 to 3 are the frame's top, left, right and bottom, 4
  // the spacer, 5 the item, 6 to 9 the list, 10 to 13 its trough, 14 to 16 the slider and 17 to 20
  // the button.
  const uint16 spaces[NUM_DIALOG_SPACES] = {6, 6, 6, 6, 8, 16, 2, 2, 18, 2, 0, 16, 0, 16, 0, 0, 0, 0, 0, 0, 14};
  for (size_t i = 0; i < NUM_DIALOG_SPACES; ++i)
    EXPECT_EQ(get_dialog_space(i), spaces[i]) << i;
  EXPECT_EQ(get_dialog_color(0), pixel_of(0, 0, 0));
  EXPECT_EQ(get_dialog_color(2), pixel_of(192, 0, 0));
  EXPECT_EQ(get_dialog_color(4), pixel_of(32, 32, 255));
  EXPECT_EQ(get_dialog_color(12), pixel_of(96, 96, 96));
  for (int i = 0; i < NUM_DIALOG_IMAGES; ++i)
    EXPECT_TRUE(is_default_image(get_dialog_image(i, 0, 0))) << i;
  EXPECT_EQ(dialog_surface->w, 640);
  EXPECT_EQ(dialog_surface->h, 480);
  EXPECT_EQ(dialog_surface->format->BitsPerPixel, 16);
  // Pins the layout in which red has the five bits above ten others. The colour comparisons are
  // made at this precision.
  EXPECT_EQ(dialog_surface->format->Rmask, 0x7C00u);
}

TEST_F(DialogTheme, TheThemeFilesElementsSetTheirEntriesAndRefuseBadOnes)
{
  struct entry_case {
    const char* name;
    std::string body;
    // The index counts through all elements: background 0, title 1, button from 2, label from 4,
    // item from 6, message 8 and text entry from 9. Index 2 of the text entry is therefore colour
    // 11.
    std::vector<std::pair<int, uint32>> colours; // index, pixel
    // A pair may name a space the row does not set, to show that it keeps its default. In the row
    // with the bad number, top and right are taken although left between them is refused.
    std::vector<std::pair<size_t, uint16>> spaces;
  };
  // Components are fractions of 255 held to the range: 0.5 gives 128, 1.2 gives 255 and -0.5 gives
  // 0.
  const entry_case cases[] = {
      {"a background colour alone",
       "<background><color red=\"0.5\" green=\"0\" blue=\"1\"/></background>",
       {{0, pixel_of(128, 0, 255)}, {1, pixel_of(192, 192, 192)}, {8, pixel_of(255, 255, 255)}},
       {{0, 6}, {5, 16}}},
      {"an index past the background's one colour",
       "<background><color index=\"1\" red=\"1\" green=\"1\" blue=\"1\"/></background>",
       {{0, pixel_of(0, 0, 0)}, {1, pixel_of(192, 192, 192)}},
       {}},
      {"a colour without blue", "<title><color red=\"1\" green=\"0\"/></title>", {{1, pixel_of(192, 192, 192)}}, {}},
      {"components held to 0..255, colours counted from the element's first",
       "<button><color index=\"1\" red=\"1.2\" green=\"-0.5\" blue=\"0.5\"/></button>"
       "<text_entry><color index=\"2\" red=\"0\" green=\"0\" blue=\"1\"/></text_entry>"
       "<label><color index=\"1\" red=\"1\" green=\"1\" blue=\"0\"/></label>"
       "<item><color index=\"0\" red=\"0\" green=\"1\" blue=\"1\"/></item>"
       "<message><color red=\"0\" green=\"0\" blue=\"0\"/></message>",
       {{2, pixel_of(192, 0, 0)},
        {3, pixel_of(255, 0, 128)},
        {5, pixel_of(255, 255, 0)},
        {6, pixel_of(0, 255, 255)},
        {8, pixel_of(0, 0, 0)},
        {11, pixel_of(0, 0, 255)}},
       {}},
      {"containers ignore attributes",
       "<title anything=\"at all\"><color red=\"1\" green=\"0\" blue=\"0\"/></title>",
       {{1, pixel_of(255, 0, 0)}},
       {}},
      {"every space attribute",
       "<frame top=\"1\" left=\"2\" right=\"3\" bottom=\"4\"/><spacer height=\"5\"/><item space=\"6\"/>"
       "<list top=\"7\" left=\"8\" right=\"9\" bottom=\"10\"><trough top=\"11\" right=\"12\" bottom=\"13\" "
       "width=\"14\"/></list><slider top=\"15\" left=\"16\" right=\"17\"/>"
       "<button top=\"18\" left=\"19\" right=\"20\" height=\"65535\"/>",
       {},
       {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 11},
        {11, 12}, {12, 13}, {13, 14}, {14, 15}, {15, 16}, {16, 17}, {17, 18}, {18, 19}, {19, 20}, {20, 65535}}},
      {"a bad number leaves only its own space",
       "<frame top=\"20\" right=\"9\" left=\"wide\"/>", {}, {{0, 20}, {2, 9}, {1, 6}, {3, 6}}},
      {"an attribute the element does not know", "<spacer depth=\"3\"/>", {}, {{4, 8}}},
  };
  for (const entry_case& c : cases) {
    SCOPED_TRACE(c.name);
    // A row can expect defaults even after an earlier row changed them, because each load starts
    // again from the defaults. The second row wants black at colour 0, which the first had set to
    // something else.
    wadfx::scratch_dir dir;
    write_theme(dir, c.body);
    // Refused rows make the loader write to stderr. The text is taken away to keep the test's
    // output readable and is not checked here.
    testing::internal::CaptureStderr();
    load(dir);
    testing::internal::GetCapturedStderr();
    for (const auto& colour : c.colours)
      EXPECT_EQ(get_dialog_color(colour.first), colour.second) << "colour " << colour.first;
    for (const auto& space : c.spaces)
      EXPECT_EQ(get_dialog_space(space.first), space.second) << "space " << space.first;
  }
}

TEST_F(DialogTheme, ParsingErrorsAreReportedAndDamagedFilesLeaveTheDefaults)
{
  struct file_case {
    const char* name;
    std::string text;
    bool reported;
  };
  // The row of binary bytes gives its length of 10 because it begins with a zero byte, at which a
  // plain literal would end and leave the string empty.
  const file_case cases[] = {
      {"out of range", "<solenari><theme><frame><image index=\"8\" file=\"x.bmp\"/></frame></theme></solenari>", true},
      {"attributes missing", "<solenari><theme><frame><image index=\"0\"/></frame></theme></solenari>", true},
      {"bad boolean", "<solenari><theme><frame><image index=\"0\" file=\"x.bmp\" scale=\"maybe\"/></frame></theme></solenari>",
       true},
      {"cut short", "<solenari><theme><background><color red=\"0.5\" gre", true},
      {"not text at all", std::string("\x00\xff\xfe<<>>\x01\x02\x03", 10), true},
      {"empty", "", false},
  };
  for (const file_case& c : cases) {
    SCOPED_TRACE(c.name);
    wadfx::scratch_dir dir;
    wadfx::write_file(dir.file("theme.zml"), wadfx::byte_vector(c.text.begin(), c.text.end()));
    testing::internal::CaptureStderr();
    load(dir);
    const std::string said = testing::internal::GetCapturedStderr();
    // A row that is not marked as reported places no condition on what was written.
    if (c.reported) {
      EXPECT_NE(said.find("There were parsing errors in configuration file"), std::string::npos) << said;
    }
    // The file cut short had already given a red of 0.5, but its colour element never ended, so
    // nothing of it reaches the theme.
    EXPECT_EQ(get_dialog_color(0), pixel_of(0, 0, 0));
    EXPECT_EQ(get_dialog_space(0), 6);
    EXPECT_TRUE(is_default_image(get_dialog_image(0, 0, 0)));
  }
}

TEST_F(DialogTheme, RefusedColoursFontsAndImagesNameTheirReasonsAndChangeNothing)
{
  // The nameless root holds the theme's parsers directly, which is why the texts below begin at
  // the theme element without the outer one that a theme file has.
  XML_ElementParser root("");
  root.attach_child(build_theme_parser_tree());
  // A refused attribute refuses its element again when the attributes are
  // done, with the same reason.
  const struct {
    const char* body;
    // Reasons are listed in the order they come. A missing attribute is noticed just at the end of
    // the element and so appears once.
    std::vector<std::string> reasons;
  } rows[] = {
      {"<title><color index=\"1\" red=\"1\" green=\"1\" blue=\"1\"/></title>", {"out of range", "out of range"}},
      {"<title><color red=\"x\" green=\"1\" blue=\"1\"/></title>", {"bad numerical value", "bad numerical value"}},
      {"<title><color red=\"1\" green=\"1\" blue=\"1\" alpha=\"1\"/></title>",
       {"unrecognized tag", "unrecognized tag"}},
      {"<title><color red=\"1\" green=\"1\"/></title>", {"attributes missing"}},
      {"<title><font id=\"4\"/></title>", {"attributes missing"}},
      {"<title><font id=\"4\" size=\"x\"/></title>", {"bad numerical value", "bad numerical value"}},
      {"<title><font id=\"4\" size=\"9\" style=\"3000000000\"/></title>", {"out of range", "out of range"}},
      {"<title><font id=\"4\" size=\"9\" face=\"1\"/></title>", {"unrecognized tag", "unrecognized tag"}},
      {"<frame><image index=\"8\" file=\"x.bmp\"/></frame>", {"out of range", "out of range"}},
      {"<frame><image file=\"x.bmp\"/></frame>", {"attributes missing"}},
      {"<frame><image index=\"0\" file=\"x.bmp\" scale=\"maybe\"/></frame>", {"bad boolean value", "bad boolean value"}},
  };
  // Taken before the first row. Several rows ask for white in the title, so a colour applied in
  // spite of the error would show as a difference.
  const uint32 title_colour = get_dialog_color(1);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.body);
    RecordingDataBlock block;
    EXPECT_FALSE(parse_block(block, &root, std::string("<theme>") + row.body + "</theme>"));
    std::vector<std::string> reasons;
    for (const std::string& error : block.interpret_errors)
      reasons.push_back(error.substr(error.rfind(": ") + 2));
    EXPECT_EQ(row.reasons, reasons);
    EXPECT_EQ(title_colour, get_dialog_color(1));
  }
}

TEST_F(DialogTheme, PicturesLoadKeyedOnCyanAndStretchByTheirScaleFlag)
{
  // Written as 0xRRGGBB, the form write_bmp takes. Cyan is the colour that the loader makes
  // transparent.
  const uint32 red = 0xFF0000, green = 0x00FF00, cyan = 0x00FFFF;
  wadfx::scratch_dir dir;
  write_bmp(dir.file("ends.bmp"), {red, cyan, green}, 2);
  write_bmp(dir.file("middle.bmp"), {red, green});
  write_theme(dir, "<button><image index=\"0\" file=\"ends.bmp\"/><image index=\"1\" file=\"middle.bmp\" "
                   "scale=\"true\"/><image index=\"2\" file=\"middle.bmp\"/></button>");
  load(dir);

  // Picture numbers run on across the elements, and the button's begin at 25, so its three are 25,
  // 26 and 27.
  SDL_Surface* left = get_dialog_image(25, 0, 0);
  ASSERT_EQ(left->w, 3);
  EXPECT_EQ(left->h, 2);
  // A width and height of 0 ask for the picture at its own size. The same surface comes back each
  // time and must not be freed by the caller.
  EXPECT_EQ(left, get_dialog_image(25, 0, 0)) << "the theme's own, shared";
  EXPECT_TRUE(left->flags & SDL_SRCCOLORKEY);
  EXPECT_EQ(left->format->colorkey, SDL_MapRGB(left->format, 0, 255, 255));

  struct stretch_case {
    int image;
    // A 0 keeps that side at the picture's own length: width 0 with height 3 turns the 2 by 1
    // picture into 2 by 3.
    int width, height;
    int w, h;
    // The pixels expected in the top row. When empty, just the size and the transparency are
    // checked.
    std::vector<uint32> row;
  };
  // Both 26 and 27 come from the same two pixels, red and green. Scaling to 4 doubles each one,
  // while tiling to 5 repeats the pair and cuts the last repeat after red.
  const stretch_case cases[] = {
      {26, 4, 0, 4, 1, {red, red, green, green}}, // scaled: 24-bit pixels kept
      {27, 5, 0, 5, 1, {red, green, red, green, red}}, // tiled
      {27, 0, 3, 2, 3, {red, green}},
      {26, -7, 0, 1, 1, {red}}, // a length driven below 1 still gives a surface of its own
      {3, 100, 0, 100, 1, {}}, // the default image, stretched
  };
  for (const stretch_case& c : cases) {
    // Puts both numbers into the trace as one: picture 26 at width 4 reads as 26004.
    SCOPED_TRACE(c.image * 1000 + c.width);
    SDL_Surface* made = get_dialog_image(c.image, c.width, c.height);
    ASSERT_NE(made, nullptr);
    // A stretched picture is a new surface that belongs to the caller, unlike the shared one, and
    // so it is freed at the end of each pass.
    EXPECT_NE(made, get_dialog_image(c.image, 0, 0));
    EXPECT_EQ(made->w, c.w);
    EXPECT_EQ(made->h, c.h);
    EXPECT_TRUE(made->flags & SDL_SRCCOLORKEY);
    // The expected colour is mapped into the format of the surface that came back, so the check
    // does not depend on its depth.
    for (size_t x = 0; x < c.row.size(); ++x)
      EXPECT_EQ(pixel_at(made, int(x), 0),
                SDL_MapRGB(made->format, uint8(c.row[x] >> 16), uint8(c.row[x] >> 8), uint8(c.row[x])))
          << x;
    SDL_FreeSurface(made);
  }
}

TEST_F(DialogTheme, DamagedOrOutsidePicturesFallBackToTheInvisibleImage)
{
  wadfx::scratch_dir outside;
  write_bmp(outside.file("good.bmp"), {0xFF0000, 0x00FF00});
  wadfx::scratch_dir dir;
  write_bmp(dir.file("good.bmp"), {0xFF0000, 0x00FF00});
  const wadfx::byte_vector good = wadfx::read_file(dir.file("good.bmp"));
  // A bitmap begins with a 14 byte file header and a 40 byte info header. Having more than 54
  // bytes means there are pixels too, and that the bytes changed below exist.
  ASSERT_GT(good.size(), 54u);

  // Ends 26 bytes into the 40 byte info header, so the header itself is incomplete.
  wadfx::byte_vector truncated(good.begin(), good.begin() + 40);
  // Two pixels take 6 bytes, padded to 8. Without the last four the row breaks off inside its
  // second pixel.
  wadfx::byte_vector short_rows(good.begin(), good.end() - 4);
  // Bytes 18 to 21 hold the width, lowest byte first. The file still has just one row of two
  // pixels behind the claim.
  wadfx::byte_vector huge = good;
  huge[18] = 0x00, huge[19] = 0x00, huge[20] = 0x01, huge[21] = 0x00; // 65536 wide
  wadfx::byte_vector negative_width = good;
  // Sets the top bit of the width, so that 2 becomes 0x80000002, which is negative as a signed
  // number.
  negative_width[21] = 0x80;
  wadfx::byte_vector odd_depth = good;
  // Byte 28 is the number of bits per pixel, and 7 is not a depth that bitmaps have.
  odd_depth[28] = 7;
  wadfx::byte_vector compressed = good;
  compressed[30] = 1; // RLE8 at 24 bits
  wadfx::byte_vector many_colours = good;
  // At 8 bits a pixel can name 256 colours, but the count at byte 46 claims 65535, a palette far
  // longer than the file.
  many_colours[28] = 8;
  many_colours[46] = 0xFF, many_colours[47] = 0xFF;
  wadfx::byte_vector offset_past_end = good;
  // Byte 10 begins the offset of the pixels, which now reads 65535 and points beyond the end of
  // the file.
  offset_past_end[10] = 0xFF, offset_past_end[11] = 0xFF;
  // The signature is right but the rest just counts upwards, and the 30 bytes in all are fewer
  // than the two headers need.
  const wadfx::byte_vector garbage = {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                      21, 22, 23, 24, 25, 26, 27, 28};
  const struct {
    const char* file;
    wadfx::byte_vector bytes;
  } damaged[] = {
      {"truncated.bmp", truncated},   {"short.bmp", short_rows},         {"huge.bmp", huge},
      {"negative.bmp", negative_width}, {"depth.bmp", odd_depth},        {"rle.bmp", compressed},
      {"colours.bmp", many_colours},  {"offset.bmp", offset_past_end},   {"garbage.bmp", garbage},
      {"empty.bmp", {}},
  };
  std::string body = "<frame>";
  int index = 0;
  for (const auto& d : damaged) {
    wadfx::write_file(dir.file(d.file), d.bytes);
    body += "<image index=\"" + std::to_string(index++) + "\" file=\"" + d.file + "\"/>";
  }
  body += "</frame><list>";
  // These try to leave the theme's directory by a path through the parent, by a full path and by a
  // parent step hidden behind "./", and one names a file that does not exist. The first reaches a
  // real picture if both scratch directories share a parent.
  const std::string names[] = {"../" + outside.path().substr(outside.path().rfind('/') + 1) + "/good.bmp",
                               outside.file("good.bmp"), "missing.bmp", "./../good.bmp"};
  int list_index = 0;
  for (const std::string& name : names)
    body += "<image index=\"" + std::to_string(list_index++) + "\" file=\"" + name + "\"/>";
  body += "<image index=\"7\" file=\"good.bmp\"/></list>";
  write_theme(dir, body);
  testing::internal::CaptureStderr();
  load(dir);
  testing::internal::GetCapturedStderr();

  for (int i = 0; i < index; ++i)
    EXPECT_TRUE(is_default_image(get_dialog_image(i, 0, 0))) << damaged[i].file;
  // The list's pictures follow the frame's eight, so index 0 of the list is picture 8.
  for (int i = 0; i < list_index; ++i)
    EXPECT_TRUE(is_default_image(get_dialog_image(8 + i, 0, 0))) << names[i];
  // Index 7 of the list is picture 8 + 7 = 15. It shows that refused neighbours do not stop a good
  // picture from loading.
  EXPECT_EQ(get_dialog_image(15, 0, 0)->w, 2) << "the sound picture beside them loads";

  // Dialogs and buttons draw with them all the same.
  dialog d;
  d.append_widget(new w_button("OK", close_dialog_accept, &d));
  dialogfx::dialog_driver driver;
  driver.then(dialogfx::key(SDLK_RETURN));
  // Return presses the one button, so a result of 0 means that the dialog ran and closed normally
  // with the invisible pictures in place.
  EXPECT_EQ(driver.run(d), 0);
}

TEST_F(DialogTheme, FontsComeFromTheThemeAndWhatEachAsksForOutlivesTheTheme)
{
  // Starts at an odd value so that the check for 0 proves the call wrote the style.
  uint16 style = 99;
  const sdl_font_info* fallback = get_dialog_font(6, style);
  EXPECT_EQ(style, 0);
  ASSERT_NE(fallback, nullptr);
  // Opening the same font again gives the same pointer, which lets the fallback be identified by
  // comparison. The extra opening is paired with a release below.
  sdl_font_info* monaco_12 = open_bitmap_font(font_request{4, 0, 12});
  EXPECT_EQ(fallback, monaco_12) << "the default font is family 4 at size 12";
  release_bitmap_font(monaco_12);

  // Theme A: a title font in the theme's own resources, an item font in the
  // sample Fonts file, and a message font that does not exist.
  wadfx::scratch_dir a;
  std::string error;
  // Family 77 exists just in this theme's resource file, with one strike at size 18. It can be
  // opened while theme A is loaded and no longer once another theme takes its place.
  ASSERT_TRUE(scenario::write_resource_file(
      a.file("resources"),
      {{scenario::tag_code("FOND"), 77, scenario::font_family_bytes(77, {18})},
       {scenario::tag_code("NFNT"), scenario::font_strike_id(77, 18), scenario::font_strike_bytes(18)}},
      error))
      << error;
  write_theme(a, "<title><font id=\"77\" size=\"18\" style=\"1\"/></title><item><font id=\"4\" size=\"9\"/></item>"
                 "<message><font id=\"999\" size=\"12\"/></message><label><font id=\"4\"/></label>");
  testing::internal::CaptureStderr();
  load(a);
  testing::internal::GetCapturedStderr();
  // Fonts have a numbering of their own, different from the colours: title 0, label 2, item 3 and
  // message 4.
  const sdl_font_info* title = get_dialog_font(0, style);
  EXPECT_EQ(style, 1);
  EXPECT_NE(title, fallback);
  // The fallback is a size 12 font, so a line height above 12 points to the theme's larger strike.
  EXPECT_GT(title->ascent + title->descent + title->leading, 12) << "the size-18 strike";
  const sdl_font_info* item = get_dialog_font(3, style);
  EXPECT_EQ(style, 0);
  EXPECT_NE(item, fallback);
  // The height is kept as a number, since the font object behind the pointer may not survive the
  // next load.
  const int item_height = item->ascent + item->descent + item->leading;
  EXPECT_EQ(get_dialog_font(4, style), fallback) << "a font that does not open falls back";
  EXPECT_EQ(get_dialog_font(2, style), fallback) << "a font without a size is refused";

  // Theme B names no fonts: the fonts they asked for stand, A's resources are gone.
  wadfx::scratch_dir b;
  // A theme that names no fonts leaves the earlier requests in force, unlike colours and spaces,
  // which return to their defaults.
  write_theme(b, "<background><color red=\"0\" green=\"0\" blue=\"0\"/></background>");
  testing::internal::CaptureStderr();
  load(b);
  testing::internal::GetCapturedStderr();
  // The title's request still stands but can no longer be met, so it falls back just as a font
  // that never existed does.
  EXPECT_EQ(get_dialog_font(0, style), fallback) << "family 77 lived in A's resources";
  const sdl_font_info* item_again = get_dialog_font(3, style);
  EXPECT_NE(item_again, fallback) << "the item font asked for was kept";
  // Compared by line height and not by pointer, because the font may have been opened again for
  // the new theme.
  EXPECT_EQ(item_again->ascent + item_again->descent + item_again->leading, item_height);

  // Put the fonts back for the other tests.
  wadfx::scratch_dir reset;
  // Font requests outlast a load, so the empty theme loaded in TearDown would not clear them.
  // Asking for id 0 at size 0 does. The label needs no reset, as its request was refused.
  write_theme(reset, "<title><font id=\"0\" size=\"0\"/></title><item><font id=\"0\" size=\"0\"/></item>"
                     "<message><font id=\"0\" size=\"0\"/></message>");
  testing::internal::CaptureStderr();
  load(reset);
  testing::internal::GetCapturedStderr();
}

TEST_F(DialogTheme, FrameCornersAndButtonEndsWiderThanTheirWidgetsLeaveTheSharedImagesAlone)
{
  wadfx::scratch_dir dir;
  // The corner picture is 40 pixels square. With margins of 0 and an empty button, the two corners
  // side by side would leave 0 - 80 = -80 pixels for the edge between them.
  std::vector<uint32> wide(40, 0x808080);
  write_bmp(dir.file("corner.bmp"), wide, 40);
  write_bmp(dir.file("edge.bmp"), {0x404040});
  write_theme(dir, "<frame top=\"0\" left=\"0\" right=\"0\" bottom=\"0\"><image index=\"0\" file=\"corner.bmp\"/>"
                   "<image index=\"2\" file=\"corner.bmp\"/><image index=\"5\" file=\"corner.bmp\"/>"
                   "<image index=\"7\" file=\"corner.bmp\"/><image index=\"1\" file=\"edge.bmp\"/>"
                   "<image index=\"3\" file=\"edge.bmp\" scale=\"1\"/><image index=\"4\" file=\"edge.bmp\"/>"
                   "<image index=\"6\" file=\"edge.bmp\"/></frame><button><image index=\"0\" file=\"corner.bmp\"/>"
                   "<image index=\"1\" file=\"edge.bmp\"/><image index=\"2\" file=\"corner.bmp\"/></button>");
  load(dir);
  // The shared pointers are kept so that the end of the test can tell whether the theme still
  // holds the very same surfaces.
  SDL_Surface* corner = get_dialog_image(0, 0, 0);
  SDL_Surface* middle = get_dialog_image(26, 0, 0);
  ASSERT_EQ(corner->w, 40);
  // The second run draws with the same pictures again, which would go wrong if the first had freed
  // one of them.
  for (int run = 0; run < 2; ++run) {
    dialog d;
    w_button* b = new w_button("", close_dialog_accept, &d);
    d.append_widget(b);
    EXPECT_EQ(b->rect.w, 0);
    dialogfx::dialog_driver driver;
    // The dialog's width is looked at from inside the run, when it has been laid out. The step
    // then pushes Return itself, so that the button closes the dialog.
    driver.then([&](dialog& running) {
      EXPECT_EQ(running.rect.w, 0);
      dialogfx::push_key(SDLK_RETURN);
    });
    EXPECT_EQ(driver.run(d), 0);
  }
  // Still the theme's, still whole (a freed one would trouble the sanitizer).
  EXPECT_EQ(get_dialog_image(0, 0, 0), corner);
  EXPECT_EQ(corner->w, 40);
  EXPECT_EQ(get_dialog_image(26, 0, 0), middle);
  EXPECT_EQ(middle->w, 1);
}

TEST_F(DialogTheme, PlayerColoursAreTheInterfaceColoursFromSix)
{
  rgb_color* colours = interface_color_list();
  // The list is the live one that drawing reads from, so the entry is saved here and put back as
  // soon as it has been checked.
  const rgb_color kept = colours[6];
  // Components have 16 bits and the high byte is used: 0x1234 gives 0x12 and 0xABCD gives 0xAB.
  colours[6] = {0x1234, 0xABCD, 0xFFFF};
  EXPECT_EQ(get_dialog_player_color(0), pixel_of(0x12, 0xAB, 0xFF));
  colours[6] = kept;
  // Player 7 takes entry 6 + 7 = 13.
  const rgb_color last = colours[13];
  EXPECT_EQ(get_dialog_player_color(7), pixel_of(uint8(last.red >> 8), uint8(last.green >> 8), uint8(last.blue >> 8)));
}

TEST(FindThemes, ListsTheDirectoriesHoldingATheme)
{
  wadfx::scratch_dir root;
  // Parents come before their children, as C must exist before C/sub can be made.
  for (const char* d : {"A", "B", "C", "C/sub", "D"})
    ASSERT_TRUE(FileSpecifier(root.file(d)).create_directory()) << d;
  // The file name has to match exactly. B has a capital letter, D has a longer name and an
  // unrelated file, and C holds a theme just in its subdirectory, so C itself is not listed.
  for (const char* f : {"A/theme.zml", "B/Theme.zml", "C/sub/theme.zml", "D/theme.zml.old", "D/other.zml"})
    wadfx::write_file(root.file(f), {'x'});
  std::vector<FileSpecifier> themes;
  FindThemes finder(themes);
  FileSpecifier top(root.path());
  // The search returns false although it finds themes. What it found arrives in the vector given
  // to the constructor.
  EXPECT_FALSE(finder.search(top, _file_type_none, true));
  std::vector<std::string> found;
  for (const FileSpecifier& t : themes) {
    found.push_back(t.get_path_string());
    EXPECT_EQ(t.get_error(), 0);
  }
  // Compares whole lists, so the order counts as well as the names.
  EXPECT_EQ(found, (std::vector<std::string>{root.file("A"), root.file("C/sub")}));
}

} // namespace

namespace {

TEST_F(DialogTheme, AbsurdSpacesMakeAnOddDialogButNoCrash)
{
  // SDL rectangles hold 16-bit positions. 65535 wraps to -1 there and 40000 to -25536, while two
  // margins of 30000 fit one by one but add up to 60000, past the signed limit of 32767.
  const char* themes[] = {
      "<frame top=\"65535\" left=\"65535\" right=\"65535\" bottom=\"65535\"/>"
      "<button left=\"65535\" right=\"65535\" height=\"65535\"/><spacer height=\"65535\"/>",
      "<frame left=\"65535\"/>",
      "<frame right=\"65535\"/>",
      "<frame left=\"30000\" right=\"30000\"/>",
      "<frame left=\"40000\" top=\"40000\"/><button left=\"40000\"/>",
      "<button right=\"33000\"/>",
  };
  for (const char* theme : themes) {
    SCOPED_TRACE(theme);
    wadfx::scratch_dir dir;
    write_theme(dir, theme);
    load(dir);
    dialog d;
    d.append_widget(new w_static_text("text", 4, 8));
    // The spacer takes its height from the loaded theme, so the first row's 65535 reaches the
    // layout through a widget too.
    d.append_widget(new w_spacer(get_dialog_space(4)));
    w_button* b = new w_button("OK", close_dialog_accept, &d);
    b->set_full_width();
    d.append_widget(b);
    // Narrower than the button it leaves room for.
    w_static_text* reduced = new w_static_text("reduced", 4, 8);
    reduced->set_full_width();
    // The button has to exist by now, as its width is what is taken off this text.
    reduced->reduce_width_by(*b);
    d.append_widget(reduced);
    // These two have no callback. The Return below goes to the OK button, which comes before them.
    d.append_widget(new w_left_button("LEFT", nullptr, nullptr));
    d.append_widget(new w_right_button("RIGHT", nullptr, nullptr));
    dialogfx::dialog_driver driver;
    driver.then(dialogfx::key(SDLK_RETURN));
    // A result of 0 shows that the dialog was laid out, drawn and still answered its button.
    EXPECT_EQ(driver.run(d), 0);
  }
}

} // namespace

namespace {

TEST_F(DialogTheme, AThemeLoadedFromAnOpenDialogLeavesTheOpenDialogsTheirPictures)
{
  // Theme A draws frames and buttons with pictures; B has none.
  wadfx::scratch_dir a, b;
  write_bmp(a.file("piece.bmp"), {0x808080, 0x404040}, 3);
  std::string body = "<frame>";
  for (int i = 0; i < 8; ++i)
    body += "<image index=\"" + std::to_string(i) + "\" file=\"piece.bmp\"/>";
  body += "</frame><button><image index=\"0\" file=\"piece.bmp\"/><image index=\"2\" file=\"piece.bmp\"/></button>"
          "<title><font id=\"4\" size=\"18\"/></title>";
  write_theme(a, body);
  // An empty body is a valid theme that names no pictures, so loading it takes all of A's away.
  write_theme(b, "");
  load(a);
  // Makes sure that A's pictures are really in use. With the default images there would be nothing
  // to lose.
  ASSERT_EQ(get_dialog_image(25, 0, 0)->w, 2);

  // The outer dialog's button opens the inner one, whose ACCEPT loads B as
  // the environment dialog does, then closes both.
  dialog outer, inner;
  outer.append_widget(new w_static_text("Outer", 0, 1));
  // The outer dialog waits inside this callback for as long as the inner one runs, and it closes
  // just when the inner one was accepted.
  w_button* more = new w_button("MORE", [&](void*) {
    if (inner.run_modal(true) == 0)
      outer.close_with(0);
  }, nullptr);
  outer.append_widget(more);
  // Both dialogs are open when B is loaded, so A's surfaces and fonts have to last until the outer
  // one has closed as well.
  inner.append_widget(new w_button("ACCEPT", [&](void*) {
    load(b);
    inner.close_with(0);
  }, nullptr));
  dialogfx::dialog_driver driver;
  // One script serves both dialogs: the first Return presses MORE, and the second is met by the
  // inner dialog's own loop and presses ACCEPT.
  driver.then(dialogfx::key(SDLK_RETURN)).then(dialogfx::key(SDLK_RETURN));
  // The inner dialog's end redraws the outer one with A's frame, button
  // ends and title font, which the sanitizer would see freed.
  EXPECT_EQ(driver.run(outer), 0);
  // Two passes match the two steps, so neither dialog needed a further key to close.
  EXPECT_EQ(driver.passes(), 2);
  EXPECT_TRUE(is_default_image(get_dialog_image(25, 0, 0))) << "B is the theme now";

  // With no dialog open the old theme goes at once.
  load(a);
  // Nothing holds on to A this time, so its pictures can be given up during this call.
  load(b);
  EXPECT_TRUE(is_default_image(get_dialog_image(0, 0, 0)));
}

} // namespace
