// The field-of-view and view settings with their "view" and "fov" elements,
// the easing of the field of view, the per-texture landscape options with
// "landscapes", and the view font.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ViewControl.h"
#include "font_fixtures.h"
#include "screen_drawing.h"
#include "zml_fixtures.h"

namespace {

// The two roots under an unnamed root, as the configuration tree hangs them;
// the destructor runs a configuration reset, which puts every setting back.
class ViewSettings : public ::testing::Test {
protected:
  ViewSettings()
  {
    root.attach_child(get_view_parser());
    root.attach_child(get_landscapes_parser());
  }
  ~ViewSettings() override { root.reset_descendant_values(); }

  // Parses the text; the interpret errors it raised, their messages only
  // (the part after the last ": ").
  std::vector<std::string> parse(const std::string& text)
  {
    RecordingDataBlock block;
    parse_block(block, &root, text);
    EXPECT_TRUE(block.parse_errors.empty()) << block.parse_errors.front();
    std::vector<std::string> messages;
    for (const std::string& error : block.interpret_errors)
      messages.push_back(error.substr(error.rfind(": ") + 2));
    return messages;
  }

  static std::vector<std::string> none() { return {}; }
  static std::vector<std::string> one(const char* message) { return {message}; }

  XML_ElementParser root{""};
};

struct fov_values {
  float normal, extra, tunnel;
  bool fix_h_not_v;
};

void expect_fov(const fov_values& expected)
{
  EXPECT_FLOAT_EQ(expected.normal, normal_fov_setting());
  EXPECT_FLOAT_EQ(expected.extra, extra_fov_setting());
  EXPECT_FLOAT_EQ(expected.tunnel, tunnel_fov_setting());
  EXPECT_EQ(expected.fix_h_not_v, fov_fixes_horizontal());
}

// How far one easing step moves 0 toward 100: the rate in use.
float rate_in_use()
{
  float current = 0;
  adjust_field_of_view(current, 100);
  return current;
}

bool same_options(const landscape_options& a, const landscape_options& b)
{
  return a.horizontal_exponent == b.horizontal_exponent && a.vertical_exponent == b.vertical_exponent &&
         a.aspect_exponent == b.aspect_exponent && a.vertical_repeat == b.vertical_repeat && a.azimuth == b.azimuth;
}

const landscape_options DEFAULTS = {1, 1, 0, false, 0};

} // namespace

TEST_F(ViewSettings, BuiltInValuesAndAFovElementChangingThemUntilTheReset)
{
  expect_fov({80, 130, 30, false});
  EXPECT_NEAR(5.0 / 3.0, rate_in_use(), 1e-6);
  EXPECT_TRUE(map_view_setting());
  EXPECT_TRUE(fold_effect_setting());
  EXPECT_TRUE(static_effect_setting());

  EXPECT_EQ(none(), parse("<view map=\"false\" fold_effect=\"0\" static_effect=\"F\">"
                          "<fov normal=\"90\" extra=\"150.5\" tunnel=\"20\" rate=\"4\" fix_h_not_v=\"true\"/>"
                          "</view>"));
  expect_fov({90, 150.5f, 20, true});
  EXPECT_FLOAT_EQ(4, rate_in_use());
  EXPECT_FALSE(map_view_setting());
  EXPECT_FALSE(fold_effect_setting());
  EXPECT_FALSE(static_effect_setting());

  // A second file changes them again; the reset goes back past both to the
  // values the first start saw.
  EXPECT_EQ(none(), parse("<view map=\"true\"><fov normal=\"100\"/></view>"));
  expect_fov({100, 150.5f, 20, true});
  root.reset_descendant_values();
  expect_fov({80, 130, 30, false});
  EXPECT_NEAR(5.0 / 3.0, rate_in_use(), 1e-6);
  EXPECT_TRUE(map_view_setting());
  EXPECT_TRUE(fold_effect_setting());
  EXPECT_TRUE(static_effect_setting());

  // The copy was forgotten: the next start takes a new one, of the built-in
  // values again, and a second reset restores those.
  EXPECT_EQ(none(), parse("<view><fov tunnel=\"45\"/></view>"));
  root.reset_descendant_values();
  expect_fov({80, 130, 30, false});
}

TEST_F(ViewSettings, BadFovAndViewValuesAreReportedAndLeaveTheSettings)
{
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"<view><fov normal=\"wide\"/></view>", "bad numerical value"},
      {"<view><fov extra=\"nan\"/></view>", "bad numerical value"},
      {"<view><fov tunnel=\"1e60\"/></view>", "out of range"},
      {"<view><fov normal=\"181\"/></view>", "out of range"},
      {"<view><fov extra=\"-1\"/></view>", "out of range"},
      {"<view><fov fix_h_not_v=\"yes\"/></view>", "bad boolean value"},
      {"<view><fov zoom=\"2\"/></view>", "unrecognized tag"},
      {"<view map=\"sometimes\"/>", "bad boolean value"},
      {"<view overhead=\"1\"/>", "unrecognized tag"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(one(c.message), parse(c.text));
    expect_fov({80, 130, 30, false});
    EXPECT_TRUE(map_view_setting());
  }
  // The ends of the range are angles like any other.
  EXPECT_EQ(none(), parse("<view><fov normal=\"0\" extra=\"180\"/></view>"));
  expect_fov({0, 180, 30, false});
}

TEST_F(ViewSettings, ARateOutOfRangeIsReportedButKeptAndANegativeOneEasesAsPositive)
{
  EXPECT_EQ(one("out of range"), parse("<view><fov rate=\"-2\"/></view>"));
  float current = 80;
  EXPECT_TRUE(adjust_field_of_view(current, 130));
  EXPECT_FLOAT_EQ(82, current);
  EXPECT_TRUE(adjust_field_of_view(current, 30));
  EXPECT_FLOAT_EQ(80, current);
}

TEST_F(ViewSettings, TheFieldOfViewEasesByTheRateAndStopsAtTheTarget)
{
  const struct {
    float current, target;
    float after;
    bool changed;
  } cases[] = {
      {80, 130, 80 + 5.0f / 3.0f, true}, {130, 80, 130 - 5.0f / 3.0f, true}, {80, 81, 81, true},
      {81, 80, 80, true},                 {80, 80, 80, false},               {30, 30, 30, false},
      {0.0f, -0.0f, 0.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.current) + " -> " + std::to_string(c.target));
    float current = c.current;
    EXPECT_EQ(c.changed, adjust_field_of_view(current, c.target));
    EXPECT_FLOAT_EQ(c.after, current);
  }
  // About thirty frames take it from normal to extravision, each below the
  // target until it lands on it exactly.
  float current = 80;
  int frames = 0;
  while (adjust_field_of_view(current, 130) && frames < 100) {
    ++frames;
    EXPECT_LE(current, 130.0f);
  }
  EXPECT_GE(frames, 30);
  EXPECT_LE(frames, 31);
  EXPECT_EQ(130.0f, current);
  // No number is neither above nor below the target, whatever its bits.
  float no_number = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(adjust_field_of_view(no_number, no_number));
  EXPECT_FALSE(adjust_field_of_view(no_number, 80));
  EXPECT_TRUE(std::isnan(no_number));
}

TEST_F(ViewSettings, LandscapeOptionsPerCollectionAndFrame)
{
  EXPECT_TRUE(same_options(DEFAULTS, *get_landscape_options(0x0503)));
  EXPECT_EQ(none(), parse("<landscapes>"
                          "<landscape coll=\"5\" frame=\"3\" horiz_exp=\"2\" vert_exp=\"3\" ogl_asprat_exp=\"-1\""
                          " vert_repeat=\"true\" azimuth=\"-90\"/>"
                          "<landscape coll=\"6\" azimuth=\"450\"/>"
                          "</landscapes>"));
  const landscape_options frame3 = {2, 3, -1, true, 384};
  EXPECT_TRUE(same_options(frame3, *get_landscape_options(0x0503)));
  EXPECT_TRUE(same_options(frame3, *get_landscape_options(0xE503))) << "the colour-table bits are not the frame's";
  EXPECT_TRUE(same_options(DEFAULTS, *get_landscape_options(0x0504)));
  EXPECT_TRUE(same_options(DEFAULTS, *get_landscape_options(0x0703)));
  const landscape_options every = {1, 1, 0, false, 128};
  EXPECT_TRUE(same_options(every, *get_landscape_options(0x0600)));
  EXPECT_TRUE(same_options(every, *get_landscape_options(0x06FF)));

  // The same collection and frame again: the options are replaced, the
  // defaults filling what the new element leaves out.
  EXPECT_EQ(none(), parse("<landscapes><landscape coll=\"5\" frame=\"3\" horiz_exp=\"4\"/></landscapes>"));
  const landscape_options replaced = {4, 1, 0, false, 0};
  EXPECT_TRUE(same_options(replaced, *get_landscape_options(0x0503)));

  // The reset empties every list.
  root.reset_descendant_values();
  EXPECT_TRUE(same_options(DEFAULTS, *get_landscape_options(0x0503)));
  EXPECT_TRUE(same_options(DEFAULTS, *get_landscape_options(0x0600)));
}

TEST_F(ViewSettings, TheFirstMatchingEntryWinsAWildcardBeforeAFrame)
{
  EXPECT_EQ(none(), parse("<landscapes><landscape coll=\"2\" horiz_exp=\"7\"/>"
                          "<landscape coll=\"2\" frame=\"3\" horiz_exp=\"9\"/></landscapes>"));
  EXPECT_EQ(7, get_landscape_options(0x0203)->horizontal_exponent);
  EXPECT_EQ(7, get_landscape_options(0x0204)->horizontal_exponent);
  // The other way round, the frame's own entry comes first.
  root.reset_descendant_values();
  EXPECT_EQ(none(), parse("<landscapes><landscape coll=\"2\" frame=\"3\" horiz_exp=\"9\"/>"
                          "<landscape coll=\"2\" horiz_exp=\"7\"/></landscapes>"));
  EXPECT_EQ(9, get_landscape_options(0x0203)->horizontal_exponent);
  EXPECT_EQ(7, get_landscape_options(0x0204)->horizontal_exponent);
}

TEST_F(ViewSettings, AzimuthsComeIntoOneTurnAndRoundToAngleUnits)
{
  const struct {
    const char* degrees;
    int16 units;
  } cases[] = {
      {"0", 0}, {"90", 128}, {"-90", 384}, {"450", 128}, {"-720", 0}, {"359.9", 512}, {"1", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees);
    EXPECT_EQ(none(), parse(std::string("<landscapes><landscape coll=\"1\" azimuth=\"") + c.degrees +
                            "\"/></landscapes>"));
    EXPECT_EQ(c.units, get_landscape_options(0x0100)->azimuth);
  }
}

TEST_F(ViewSettings, ALandscapeWithoutItsCollectionIsRefusedEvenAfterOneThatHadIt)
{
  EXPECT_EQ(one("attributes missing"), parse("<landscapes><landscape coll=\"4\" horiz_exp=\"5\"/>"
                                             "<landscape frame=\"1\" horiz_exp=\"6\"/></landscapes>"));
  EXPECT_EQ(5, get_landscape_options(0x0401)->horizontal_exponent);
  for (int16 collection = 0; collection < 32; ++collection)
    if (collection != 4) {
      EXPECT_TRUE(same_options(DEFAULTS, *get_landscape_options(uint16(collection << 8 | 1)))) << collection;
    }
}

TEST_F(ViewSettings, RefusedLandscapeAttributes)
{
  const struct {
    const char* text;
    std::vector<std::string> messages;
  } cases[] = {
      {"<landscape coll=\"32\"/>", {"out of range", "attributes missing"}},
      {"<landscape coll=\"-1\"/>", {"out of range", "attributes missing"}},
      {"<landscape coll=\"x\"/>", {"bad numerical value", "attributes missing"}},
      {"<landscape coll=\"3\" frame=\"256\"/>", {"out of range"}},
      {"<landscape coll=\"3\" horiz_exp=\"40000\"/>", {"out of range"}},
      {"<landscape coll=\"3\" vert_repeat=\"2\"/>", {"bad boolean value"}},
      {"<landscape coll=\"3\" azimuth=\"east\"/>", {"bad numerical value"}},
      {"<landscape coll=\"3\" tilt=\"1\"/>", {"unrecognized tag"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.messages, parse(std::string("<landscapes>") + c.text + "</landscapes>"));
  }
  // A refused frame leaves no entry behind: it would stand for every frame.
  EXPECT_TRUE(same_options(DEFAULTS, *get_landscape_options(0x0300)));
  // Other refused values leave the default in the entry.
  EXPECT_EQ(none(), parse("<landscapes><landscape coll=\"3\" frame=\"7\"/></landscapes>"));
  EXPECT_TRUE(same_options(DEFAULTS, *get_landscape_options(0x0307)));
}

TEST_F(ViewSettings, ClearEmptiesOneCollectionOrAll)
{
  const std::string three = "<landscapes><landscape coll=\"1\" horiz_exp=\"2\"/><landscape coll=\"2\" horiz_exp=\"3\"/>"
                            "<landscape coll=\"31\" frame=\"255\" horiz_exp=\"4\"/></landscapes>";
  EXPECT_EQ(none(), parse(three));
  EXPECT_EQ(none(), parse("<landscapes><clear coll=\"2\"/></landscapes>"));
  EXPECT_EQ(2, get_landscape_options(0x0100)->horizontal_exponent);
  EXPECT_EQ(1, get_landscape_options(0x0200)->horizontal_exponent);
  EXPECT_EQ(4, get_landscape_options(0x1FFF)->horizontal_exponent);

  // A collection named but refused clears nothing.
  EXPECT_EQ(one("out of range"), parse("<landscapes><clear coll=\"40\"/></landscapes>"));
  EXPECT_EQ(2, get_landscape_options(0x0100)->horizontal_exponent);
  EXPECT_EQ(one("unrecognized tag"), parse("<landscapes><clear frame=\"1\"/></landscapes>"));

  EXPECT_EQ(none(), parse("<landscapes><clear/></landscapes>"));
  EXPECT_EQ(1, get_landscape_options(0x0100)->horizontal_exponent);
  EXPECT_EQ(1, get_landscape_options(0x1FFF)->horizontal_exponent);

  // Entries come back after a clear as new ones.
  EXPECT_EQ(none(), parse(three));
  EXPECT_EQ(3, get_landscape_options(0x0200)->horizontal_exponent);
}

TEST(ViewFont, MonacoTwelveFromFamilyFourOpenedOnFirstUse)
{
  fontfx::fonts_directory fonts;
  FontDescriptor* font = get_view_font();
  ASSERT_NE(nullptr, font);
  EXPECT_STREQ("Monaco", font->name);
  EXPECT_EQ(12, font->size);
  EXPECT_EQ(0, font->style);
  EXPECT_STREQ("#4", font->file);
  EXPECT_NE(nullptr, font->info);
  EXPECT_EQ(font, get_view_font()) << "one descriptor, opened once";
}
