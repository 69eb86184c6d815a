// The sample scenario's terminals, read back by the engine's terminal code:
// their groups, faces and colours, the encoded relay, the checkpoint's goal
// and the teleports' destinations.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "level_compiler.h"
#include "map.h"
#include "sample_levels.h"
#include "scenario_writer.h"
#include "terminal_fixtures.h"
#include "terminals.h"

using namespace scenario;

namespace {

// Compiles the sample levels, unpacks the second one's terminal records into the engine's terminal
// code, and checks the two records it gets back. The first is checked for its group types, its
// font changes and the things its groups refer to, the second for being encoded in storage and
// readable once fetched. Unpacking has to come before any record is fetched, and the reset comes
// last, when the record pointers are no longer used.
TEST(SampleTerminals, EmberWorksHasAConsoleAndAnEncodedRelay)
{
  const compiled_level ember = compile_levels(sample_levels())[1];
  ASSERT_TRUE(unpack_terminal_records(ember.terminals.data(), int32(ember.terminals.size())));
  ASSERT_EQ(2, terminal_record_count());

  const terminal_record* console = get_indexed_terminal_data(0);
  // Sets drop repeats, so the sizes below count distinct colours and faces, not font changes.
  std::set<int16> types, colours, faces;
  for (const terminal_groupings& g : console->groupings)
    types.insert(g.type);
  for (const text_face_data& f : console->font_changes) {
    colours.insert(f.color);
    faces.insert(f.face);
  }
  for (int16 type : {_logon_group, _information_group, _checkpoint_group, _pict_group, _logoff_group,
                     _interlevel_teleport_group, _success_group, _unfinished_group, _end_group})
    EXPECT_EQ(1u, types.count(type)) << "group type " << type;
  EXPECT_GE(colours.size(), 4u) << "text in several colours";
  EXPECT_GE(faces.size(), 4u) << "plain, bold, italic and underlined";
  // Strictly rising: two font changes at the same place in the text would fail.
  for (size_t i = 1; i < console->font_changes.size(); ++i)
    EXPECT_LT(console->font_changes[i - 1].index, console->font_changes[i].index);

  // The checkpoint's goal lies on the level; the pictures are the level's own.
  for (const terminal_groupings& g : console->groupings) {
    if (g.type == _checkpoint_group) {
      bool goal = false;
      // What permutation means depends on the group's type; for a checkpoint it must equal the
      // index of a saved goal among the level's objects.
      for (const map_object& o : ember.objects)
        goal = goal || (o.type == _saved_goal && o.index == g.permutation);
      EXPECT_TRUE(goal) << "checkpoint " << g.permutation;
    }
    if (g.type == _pict_group || g.type == _logon_group) {
      EXPECT_EQ(1, g.permutation) << "the Ember Works plan";
    }
    if (g.type == _interlevel_teleport_group) {
      EXPECT_EQ(2, g.permutation) << "on to the Tidewell Arena, whose gate ends the game";
    }
  }
  EXPECT_FALSE(ember.picture.empty());

  // The relay is stored encoded and reads plainly once fetched.
  const std::string stored(ember.terminals.begin(), ember.terminals.end());
  // The stored bytes must lack the phrase, or finding it in the fetched text would prove nothing
  // about the decoding.
  EXPECT_EQ(std::string::npos, stored.find("TRANSIT RELAY"));
  const terminal_record* relay = get_indexed_terminal_data(1);
  const std::string text(relay->text.begin(), relay->text.begin() + relay->text_length());
  EXPECT_NE(std::string::npos, text.find("TRANSIT RELAY"));
  bool teleport = false;
  for (const terminal_groupings& g : relay->groupings)
    if (g.type == _intralevel_teleport_group) {
      teleport = true;
      EXPECT_GE(g.permutation, 0);
      // Here permutation is a polygon index, valid from 0 to the polygon count less one.
      EXPECT_LT(size_t(g.permutation), ember.polygons.size());
    }
  EXPECT_TRUE(teleport);
  reset_terminal_states();
}

} // namespace
