// Animated textures: sequences read from "animated_textures", stepped once a
// tick, and the frames they put in place of a surface's texture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animated_textures.h"
#include "shapes.h"
#include "zml_fixtures.h"

namespace {

// Feeds sequence markup to the animated texture parser and checks which texture descriptor comes
// back for a given one as ticks pass. The fixture installs a collection in memory and hangs the
// parser under its own root; sequence() builds markup for parse(), which returns the complaints,
// and shown() samples and steps. Sequences live outside the fixture and pile up with each reading,
// so a case that follows another on the same frames clears first. Descriptors pack the collection
// above an 8-bit frame number, and 0xFFFF means nothing is drawn.
const int16 COLLECTION = 3;
const int16 FRAMES_IN_COLLECTION = 16;

// The low 8 bits hold the frame and the collection sits above them, so frame 5 gives 0x0305. The
// colour table bits, from bit 13 up, stay 0.
uint16 texture(int16 frame) { return uint16(COLLECTION << 8 | frame); }

// Collection 3 built in memory with 16 frames; every list is cleared at the
// end.
class AnimatedTextures : public ::testing::Test {
protected:
  AnimatedTextures()
  {
    shape_collection* c = new shape_collection();
    c->low_level_shapes.resize(size_t(FRAMES_IN_COLLECTION));
    // install_collection takes the new collection and hands back the one it replaces, which the
    // caller must delete.
    delete install_collection(COLLECTION, c);
    root.attach_child(animated_textures_parser());
  }
  ~AnimatedTextures() override
  {
    // The sequences outlast this object and would still act in the next test, so they are emptied
    // while the parser is still attached to root.
    parse("<animated_textures><clear/></animated_textures>");
    delete install_collection(COLLECTION, nullptr);
  }

  // The interpret errors' messages (after the last ": ").
  std::vector<std::string> parse(const std::string& text)
  {
    RecordingDataBlock block;
    parse_block(block, &root, text);
    // Malformed markup fails the test here; complaints about well-formed markup are returned for
    // the caller to compare.
    EXPECT_TRUE(block.parse_errors.empty());
    std::vector<std::string> messages;
    // Searching from the end keeps just the message itself, even if the text before it also
    // contains a colon and a space.
    for (const std::string& error : block.interpret_errors)
      messages.push_back(error.substr(error.rfind(": ") + 2));
    return messages;
  }

  // One sequence of collection 3 from its attributes and frames.
  std::vector<std::string> sequence(const std::string& attributes, const std::vector<int>& frames)
  {
    std::string text = "<animated_textures><sequence coll=\"3\" " + attributes + ">";
    for (int f : frames)
      text += "<frame index=\"" + std::to_string(f) + "\"/>";
    return parse(text + "</sequence></animated_textures>");
  }

  // The frame shown for frame on this and the following ticks.
  std::vector<int> shown(int16 frame, int ticks)
  {
    // Each frame is sampled before the step, so the first entry is the state on entry. The
    // sequences are left advanced by ticks steps. The mask keeps the frame number alone, so a
    // 0xFFFF would appear as 255.
    std::vector<int> frames;
    for (int i = 0; i < ticks; ++i) {
      frames.push_back(animate_texture_descriptor(texture(frame)) & 0xFF);
      step_all_animated_textures();
    }
    return frames;
  }

  // An empty braced list cannot be passed straight to ASSERT_EQ, whose template parameters need a
  // typed value.
  static std::vector<std::string> none() { return {}; }

  XML_ElementParser root{""};
};

} // namespace

TEST_F(AnimatedTextures, SequencesStepForwardBackwardOrStandStill)
{
  // A positive numticks is the ticks each frame lasts, a negative one runs the list backward, and
  // 0 holds it still. Backward, the first tick already changes the frame: with -2, frame 5 shows
  // once and then 7 twice. Frame phases wrap by the list's length: of 3 frames, 65535 leaves 0 and
  // starts at 5, while 4 leaves 1 and starts at 6.
  const struct {
    const char* attributes;
    std::vector<int> frames;
    std::vector<int> shown;
  } cases[] = {
      {"numticks=\"2\"", {5, 6, 7}, {5, 5, 6, 6, 7, 7, 5, 5}},
      {"numticks=\"-2\"", {5, 6, 7}, {5, 7, 7, 6, 6, 5, 5, 7}},
      {"numticks=\"1\"", {5, 6, 7}, {5, 6, 7, 5, 6, 7, 5, 6}},
      {"numticks=\"-1\"", {5, 6, 7}, {5, 7, 6, 5, 7, 6, 5, 7}},
      {"numticks=\"0\"", {5, 6, 7}, {5, 5, 5, 5, 5, 5, 5, 5}},
      {"numticks=\"0\" framephase=\"2\"", {5, 6, 7}, {7, 7, 7, 7, 7, 7, 7, 7}},
      {"numticks=\"3\"", {9}, {9, 9, 9, 9, 9, 9, 9, 9}},
      // Tick phase 5 of 2 ticks a frame: the third frame, one tick spent.
      {"numticks=\"2\" tickphase=\"5\"", {5, 6, 7}, {7, 5, 5, 6, 6, 7, 7, 5}},
      // Backward, 5 / -2 is -2: frame phase -2 (taken unsigned, modulo 3: 2)
      // and tick phase 1.
      {"numticks=\"-2\" tickphase=\"5\"", {5, 6, 7}, {7, 7, 6, 6, 5, 5, 7, 7}},
      {"numticks=\"2\" framephase=\"65535\"", {5, 6, 7}, {5, 5, 6, 6, 7, 7, 5, 5}},
      {"numticks=\"1\" framephase=\"4\"", {5, 6, 7}, {6, 7, 5, 6, 7, 5, 6, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    ASSERT_EQ(none(), sequence(c.attributes, c.frames));
    // The first listed frame stands at place 0, so what it shows is the frame phase's place with
    // no offset added.
    EXPECT_EQ(c.shown, shown(int16(c.frames[0]), int(c.shown.size())));
    // Without this the first case's sequence would go on deciding for frame 5, since earlier
    // sequences win.
    parse("<animated_textures><clear/></animated_textures>");
  }
}

TEST_F(AnimatedTextures, EveryFrameOfTheListMovesWithTheSequence)
{
  ASSERT_EQ(none(), sequence("numticks=\"1\"", {5, 6, 7}));
  // A frame's own place is added to the phase: 6 stands at place 1 and so shows places 1, 2, 0, 1.
  EXPECT_EQ((std::vector<int>{6, 7, 5, 6}), shown(6, 4));
  // Frames not in the list are left as they are.
  EXPECT_EQ((std::vector<int>{8, 8, 8}), shown(8, 3));
}

TEST_F(AnimatedTextures, AFrameListedTwiceCountsFromItsLastPlace)
{
  // Counted from its first place, frame 5 would show 5, 6, 5, 7, 5 instead, so the second value
  // tells the two apart.
  ASSERT_EQ(none(), sequence("numticks=\"1\"", {5, 6, 5, 7}));
  // Frame 5 stands at place 2: it shows places 2, 3, 0, 1.
  EXPECT_EQ((std::vector<int>{5, 7, 5, 6, 5}), shown(5, 5));
}

TEST_F(AnimatedTextures, ASelectedFrameAloneIsReplaced)
{
  ASSERT_EQ(none(), sequence("numticks=\"1\" select=\"6\"", {5, 6, 7}));
  for (int tick = 0; tick < 4; ++tick) {
    SCOPED_TRACE(tick);
    // With select the place of the frame in the list is not added: frame 6 starts at place 0,
    // which is 5, and is back there at tick 3.
    EXPECT_EQ(texture(int16(5 + tick % 3)), animate_texture_descriptor(texture(6)));
    EXPECT_EQ(texture(5), animate_texture_descriptor(texture(5)));
    EXPECT_EQ(texture(7), animate_texture_descriptor(texture(7)));
    step_all_animated_textures();
  }
  // The selected frame need not be in the list.
  parse("<animated_textures><clear/></animated_textures>");
  ASSERT_EQ(none(), sequence("numticks=\"1\" select=\"12\"", {1, 2}));
  EXPECT_EQ((std::vector<int>{1, 2, 1}), shown(12, 3));
}

TEST_F(AnimatedTextures, TheFirstSequenceThatTakesAFrameDecidesAndReadingAgainAddsAgain)
{
  ASSERT_EQ(none(), sequence("numticks=\"0\"", {5, 6}));
  // Alone, this one would turn 5 into 9, because place 0 plus phase 1 is place 1. For frame 9,
  // place 1 plus 1 wraps to place 0, which is 5.
  ASSERT_EQ(none(), sequence("numticks=\"0\" framephase=\"1\"", {5, 9}));
  EXPECT_EQ(texture(5), animate_texture_descriptor(texture(5)));
  EXPECT_EQ(texture(5), animate_texture_descriptor(texture(9))) << "only the second takes frame 9";
  // Read again, the same text adds two more records; the first still decides.
  ASSERT_EQ(none(), sequence("numticks=\"0\" framephase=\"1\"", {5, 6}));
  // The sequence just added would give 6, so a 5 shows that the search stops at the earliest
  // match.
  EXPECT_EQ(texture(5), animate_texture_descriptor(texture(5)));
  // A configuration reset keeps them: only "clear" empties the lists.
  root.reset_descendant_values();
  EXPECT_EQ(texture(5), animate_texture_descriptor(texture(9)));
}

TEST_F(AnimatedTextures, TheColourTableBitsAreDroppedAndFramesPastTheCollectionDrawNothing)
{
  // Frame 16 is accepted on reading although the collection ends at 15; the limit is applied when
  // a frame is to be shown.
  ASSERT_EQ(none(), sequence("numticks=\"1\"", {2, 15, 16}));
  // No sequence of collection 4; a colour table 5 of collection 3.
  EXPECT_EQ(0xFFFF, animate_texture_descriptor(0x0408)) << "collection 4 is not loaded";
  // 0xA000 is colour table 5 shifted up 13 bits. Frame 4 is in no sequence, yet the bits are still
  // removed.
  EXPECT_EQ(texture(4), animate_texture_descriptor(uint16(0xA000 | texture(4))));
  EXPECT_EQ(0xFFFF, animate_texture_descriptor(0xFFFF));
  EXPECT_EQ(0xFFFF, animate_texture_descriptor(texture(16))) << "frame 16 of a collection of 16";
  // Frame 200 belongs to no sequence, so the limit also holds for frames that are not animated.
  EXPECT_EQ(0xFFFF, animate_texture_descriptor(texture(200)));
  // Frame 2 shows 2, 15, then 16, which the collection lacks.
  EXPECT_EQ(texture(2), animate_texture_descriptor(uint16(0xE000 | texture(2))));
  step_all_animated_textures();
  EXPECT_EQ(texture(15), animate_texture_descriptor(texture(2)));
  step_all_animated_textures();
  EXPECT_EQ(0xFFFF, animate_texture_descriptor(texture(2)));
}

TEST_F(AnimatedTextures, ACollectionThatIsNotLoadedDrawsNothing)
{
  delete install_collection(COLLECTION, nullptr);
  // Frame 0 exists in the fixture's collection, so only the removal can account for 0xFFFF.
  EXPECT_EQ(0xFFFF, animate_texture_descriptor(texture(0)));
}

TEST_F(AnimatedTextures, RefusedElementsAddNothing)
{
  // Messages are expected in the order they arise. A required attribute with a refused value is
  // reported for the value and then again as missing: 40000 exceeds a signed 16-bit number, so
  // numticks counts as not given. Likewise a refused frame is not counted, which leaves its
  // sequence without frames.
  const struct {
    const char* text;
    std::vector<std::string> messages;
  } cases[] = {
      {"<sequence numticks=\"1\"><frame index=\"1\"/></sequence>", {"attributes missing"}},
      {"<sequence coll=\"3\"><frame index=\"1\"/></sequence>", {"attributes missing"}},
      {"<sequence coll=\"32\" numticks=\"1\"><frame index=\"1\"/></sequence>", {"out of range", "attributes missing"}},
      {"<sequence coll=\"3\" numticks=\"40000\"><frame index=\"1\"/></sequence>",
       {"out of range", "attributes missing"}},
      {"<sequence coll=\"3\" numticks=\"one\"><frame index=\"1\"/></sequence>",
       {"bad numerical value", "attributes missing"}},
      {"<sequence coll=\"3\" numticks=\"1\"/>", {"no frames specified"}},
      {"<sequence coll=\"3\" numticks=\"1\"><frame/></sequence>", {"attributes missing", "no frames specified"}},
      {"<sequence coll=\"3\" numticks=\"1\"><frame index=\"255\"/></sequence>",
       {"out of range", "no frames specified"}},
      {"<sequence coll=\"3\" numticks=\"1\"><frame index=\"-1\"/></sequence>",
       {"out of range", "no frames specified"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.messages, parse(std::string("<animated_textures>") + c.text + "</animated_textures>"));
    step_all_animated_textures();
    EXPECT_EQ(texture(1), animate_texture_descriptor(texture(1))) << "no sequence was added";
  }
  // A frame with an unknown attribute besides its index still counts.
  EXPECT_EQ((std::vector<std::string>{"unrecognized tag"}),
            parse("<animated_textures><sequence coll=\"3\" numticks=\"1\"><frame index=\"1\" at=\"2\"/>"
                  "<frame index=\"2\"/></sequence></animated_textures>"));
  EXPECT_EQ((std::vector<int>{1, 2, 1}), shown(1, 3));

  // Bad values of the optional attributes are reported; the sequence is
  // still added with the defaults for them.
  parse("<animated_textures><clear/></animated_textures>");
  // 70000 is past the 65535 that an unsigned 16-bit phase can hold.
  EXPECT_EQ((std::vector<std::string>{"out of range", "bad numerical value", "unrecognized tag"}),
            parse("<animated_textures><sequence coll=\"3\" numticks=\"1\" framephase=\"70000\" select=\"x\""
                  " speed=\"2\"><frame index=\"4\"/><frame index=\"5\"/></sequence></animated_textures>"));
  // Frame 4 first shows itself and then alternates with 5, as phase 0 and no selected frame give.
  EXPECT_EQ((std::vector<int>{4, 5, 4}), shown(4, 3));
}

TEST_F(AnimatedTextures, ClearEmptiesOneCollectionOrAll)
{
  const std::string two = "<animated_textures>"
                          "<sequence coll=\"3\" numticks=\"0\" framephase=\"1\"><frame index=\"1\"/><frame index=\"2\"/></sequence>"
                          "<sequence coll=\"4\" numticks=\"0\" framephase=\"1\"><frame index=\"1\"/><frame index=\"2\"/></sequence>"
                          "</animated_textures>";
  // Collection 4 must be loaded too, or its descriptors would come back as 0xFFFF whatever its
  // sequences say. Four shapes are enough for frames 1 and 2.
  shape_collection* other = new shape_collection();
  other->low_level_shapes.resize(4);
  delete install_collection(4, other);
  ASSERT_EQ(none(), parse(two));
  // With numticks 0 and phase 1, frame 1 is replaced by 2 without any step, so an unchanged 1
  // later means the sequence is gone.
  EXPECT_EQ(texture(2), animate_texture_descriptor(texture(1)));
  EXPECT_EQ(0x0402, animate_texture_descriptor(0x0401));

  EXPECT_EQ(none(), parse("<animated_textures><clear coll=\"4\"/></animated_textures>"));
  EXPECT_EQ(texture(2), animate_texture_descriptor(texture(1)));
  EXPECT_EQ(0x0401, animate_texture_descriptor(0x0401));

  // A collection named but refused clears nothing.
  EXPECT_EQ((std::vector<std::string>{"out of range"}),
            parse("<animated_textures><clear coll=\"99\"/></animated_textures>"));
  // Were the refused number treated like an absent one, collection 3 would have been emptied and
  // frame 1 would show itself.
  EXPECT_EQ(texture(2), animate_texture_descriptor(texture(1)));

  // Collection 3 still has its earlier sequence, so it now holds two and the clear below has to
  // remove both.
  ASSERT_EQ(none(), parse(two));
  EXPECT_EQ(none(), parse("<animated_textures><clear/></animated_textures>"));
  EXPECT_EQ(texture(1), animate_texture_descriptor(texture(1)));
  EXPECT_EQ(0x0401, animate_texture_descriptor(0x0401));
  // The fixture's destructor removes collection 3 alone, so this one is taken out and freed here.
  delete install_collection(4, nullptr);
}
