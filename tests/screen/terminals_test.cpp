// Terminals: their stored records and the players' states, the order of
// their groups, the keys that page through them, their phases, teleports
// and sounds.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "game_wad.h"
#include "log_capture.h"
#include "map.h"
#include "player.h"
#include "script_state.h"
#include "script_watch.h"
#include "screen_drawing.h"
#include "standin_records.h"
#include "terminal_fixtures.h"
#include "terminals.h"

namespace {

// Checks terminals from their stored bytes to what a reading player's state becomes. Fixtures are
// packed to big-endian records and unpacked into the level's terminals. A player then opens one,
// and key flags or counted ticks move his state from group to group until he leaves. The
// terminals, player states, sound requests and script events are globals, so SetUp resets them for
// each test and a terminal must be loaded before it is opened. The tests read results from player
// 0's state, the requested sounds, the exit events and the log.
class Terminals : public testing::Test {
protected:
  void SetUp() override
  {
    allocate_world_records();
    dynamic_world->player_count = 1;
    players[0] = player_data();
    players[0].object_index = NONE;
    // The teleport groups leave a destination that is already set alone, so each test has to start
    // with none.
    players[0].teleporting_destination = NO_TELEPORTATION_DESTINATION;
    game_is_networked = true; // the stored line counts, unless a test says
    reset_terminal_states();
    clear_sound_manager_requests();
    clear_interface_and_screen_records();
    load_script_watch();
  }
  void TearDown() override
  {
    load_script_text(nullptr, 0);
    reset_terminal_states();
    // These are globals of the whole test program, so they are put back for tests outside this
    // fixture.
    game_is_networked = false;
    dynamic_world->player_count = 0;
  }

  // Goes through the stored form, not straight into records, so each fixture also has to pass the
  // checks made on unpacking. A failed ASSERT here returns from this helper only; the calling test
  // is marked as failed but runs on.
  static void load(const std::vector<terminal_fixture>& terminals)
  {
    const std::vector<uint8> bytes = pack_terminal_fixtures(terminals);
    ASSERT_TRUE(unpack_terminal_records(bytes.data(), int32(bytes.size())));
  }
  static void load(const terminal_fixture& terminal) { load(std::vector<terminal_fixture>{terminal}); }

  static const player_terminal_data& state() { return *get_player_terminal_data(0); }
  // A call with flags 0 is not idle: groups such as sounds and teleports act during key handling,
  // so keys(0) lets the current group do its work without a key.
  static void keys(uint32 flags) { terminal_handle_keys(0, flags); }
};

// A terminal of the groups, each with one line of its own text.
terminal_fixture groups_of(const std::vector<int16>& types, int16 maximum_lines = 1)
{
  terminal_fixture t;
  for (size_t i = 0; i < types.size(); ++i) {
    // Taken before the text is appended, since the length is the new size less this start.
    const int16 start = int16(t.text.size());
    t.text += "Group " + std::to_string(i) + "\r";
    t.groups.push_back(terminal_group(types[i], start, int16(t.text.size() - size_t(start)), 0, 0, maximum_lines));
  }
  return t;
}

// ---- Stored forms ----

TEST_F(Terminals, ATerminalRecordIsPackedFieldByField)
{
  // Nearly every field has its own value, so two fields read in the wrong order would show up.
  // Numbers are two bytes, high byte first: 0x00, 0x63 is permutation 99.
  const std::vector<uint8> stored = {
      0x00, 0x24,             // total length: 10 + 12 + 6 + 8
      0x00, 0x00,             // flags
      0x00, 0x07,             // lines per page
      0x00, 0x01,             // one group
      0x00, 0x01,             // one font change
      0x00, 0x02, 0x00, 0x04, 0x00, 0x63, 0x00, 0x01, 0x00, 0x06, 0x00, 0x05, // group
      0x00, 0x03, 0x00, 0x01, 0x00, 0x06,                                     // font change
      'A', 'b', 'c', 'd', 'e', 'f', 'g', 0x0D,                                // text
  };
  ASSERT_TRUE(unpack_terminal_records(stored.data(), int32(stored.size())));
  ASSERT_EQ(1, terminal_record_count());
  const terminal_record* t = get_indexed_terminal_data(0);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(7, t->lines_per_page);
  ASSERT_EQ(1u, t->groupings.size());
  const terminal_groupings& g = t->groupings[0];
  EXPECT_EQ(_center_object, g.flags);
  EXPECT_EQ(_information_group, g.type);
  EXPECT_EQ(99, g.permutation);
  EXPECT_EQ(1, g.start_index);
  EXPECT_EQ(6, g.length);
  EXPECT_EQ(5, g.maximum_line_count);
  ASSERT_EQ(1u, t->font_changes.size());
  EXPECT_EQ(3, t->font_changes[0].index);
  EXPECT_EQ(_bold_text, t->font_changes[0].face);
  EXPECT_EQ(6, t->font_changes[0].color);
  EXPECT_EQ(8, t->text_length());

  // Packing again must give the very bytes that came in, total length included.
  ASSERT_EQ(int32(stored.size()), packed_terminal_data_size());
  EXPECT_EQ(stored, packed_level_terminals());
  EXPECT_EQ(nullptr, get_indexed_terminal_data(1));
  EXPECT_EQ(nullptr, get_indexed_terminal_data(-1));
}

TEST_F(Terminals, APlayersStateIsTwentyBytes)
{
  // Fields with different bytes show both their order and their width: the last one takes four
  // bytes, 0A first, and the others two.
  player_terminal_data* t = get_player_terminal_data(1);
  *t = {0x0101, 0x0202, _reading_terminal, 0x0303, 1, 0x0404, 0x0505, 0x0606, int32(0x0A0B0C0D)};
  std::vector<uint8> bytes(2 * SIZEOF_player_terminal_data);
  save_player_terminal_states(bytes.data(), 2);
  const std::vector<uint8> second = {0x01, 0x01, 0x02, 0x02, 0x00, 0x00, 0x03, 0x03, 0x00, 0x01,
                                     0x04, 0x04, 0x05, 0x05, 0x06, 0x06, 0x0A, 0x0B, 0x0C, 0x0D};
  EXPECT_EQ(second, std::vector<uint8>(bytes.begin() + 20, bytes.end()));
  // The first player, away: no flags, no phase, away, no group, no key.
  const std::vector<uint8> first = {0, 0, 0xFF, 0xFF, 0, 1, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(first, std::vector<uint8>(bytes.begin(), bytes.begin() + 20));

  // Without this the states written above would still be in place, and the checks below would pass
  // even if nothing were loaded.
  reset_terminal_states();
  load_player_terminal_states(bytes.data(), 2);
  EXPECT_EQ(0x0404, get_player_terminal_data(1)->current_line);
  EXPECT_TRUE(player_at_terminal(1));
  EXPECT_FALSE(player_at_terminal(0));
}

TEST_F(Terminals, AStoredStateNeitherReadingNorAwayIsAway)
{
  std::vector<uint8> bytes(SIZEOF_player_terminal_data, 0);
  // The state is the two bytes at offset 4. Left at zero it would mean reading, as the record of
  // the second player above shows, so only the 7 makes this player count as away.
  bytes[5] = 7; // state 7
  load_player_terminal_states(bytes.data(), 1);
  EXPECT_FALSE(player_at_terminal(0));
}

// One damaged terminal drops all of them, including those unpacked before, and is reported in the
// log rather than being fatal.
TEST_F(Terminals, DamagedTerminalDataLeavesTheLevelWithoutTerminals)
{
  // One group and one font change give 36 bytes, and the cases rely on these offsets: head 0 to 9,
  // group 10 to 21, font change 22 to 27, text 28 to 35. For instance, 0xFF at byte 16 makes the
  // group's start -256, and 0x40 at byte 19 makes its length 64 in a text of 8.
  terminal_fixture good = groups_of({_information_group});
  good.faces = {{0, 0, 3}};
  const std::vector<uint8> sound = pack_terminal_fixtures({good});
  const struct {
    const char* name;
    // Lambdas that capture nothing convert to this plain function pointer, so each case changes
    // only the bytes it is given.
    void (*damage)(std::vector<uint8>&);
  } cases[] = {
      {"a head cut short", [](std::vector<uint8>& b) { b.resize(7); }},
      {"a total shorter than its records", [](std::vector<uint8>& b) { b[1] = 20; }},
      {"a total beyond the chunk", [](std::vector<uint8>& b) { b[1] = uint8(b[1] + 1); }},
      {"more groups than the bytes", [](std::vector<uint8>& b) { b[7] = 9; }},
      {"a group starting before the text", [](std::vector<uint8>& b) { b[16] = 0xFF; }},
      {"a group running past the text", [](std::vector<uint8>& b) { b[19] = 0x40; }},
      {"a font change past the text", [](std::vector<uint8>& b) { b[23] = 0x40; }},
      {"a colour outside 0..7", [](std::vector<uint8>& b) { b[27] = 8; }},
      {"a negative colour", [](std::vector<uint8>& b) { b[26] = 0xFF; }},
      {"a second terminal cut short", [](std::vector<uint8>& b) { b.insert(b.end(), {0x00, 0x30, 0x00}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Loaded afresh for each case, so that the count of 0 below proves the earlier terminal was
    // dropped and was not simply absent.
    ASSERT_TRUE(unpack_terminal_records(sound.data(), int32(sound.size())));
    ASSERT_EQ(1, terminal_record_count());
    std::vector<uint8> damaged = sound;
    c.damage(damaged);
    LogCapture log;
    EXPECT_FALSE(unpack_terminal_records(damaged.data(), int32(damaged.size())));
    EXPECT_EQ(0, terminal_record_count());
    EXPECT_EQ(0, packed_terminal_data_size());
    EXPECT_NE(std::string::npos, log.body().find("the level has no terminals"));
  }
}

TEST_F(Terminals, AnEncodedTextIsDecodedOnceOnFirstUse)
{
  terminal_fixture t = groups_of({_information_group});
  t.text = "Secret orders\r";
  // The group still has the 8 characters of "Group 0\r", so its length is set to the 14 of the new
  // text.
  t.groups[0].length = int16(t.text.size());
  // As stored: each group of four bytes xored with 5A C3 96 3C, the two
  // bytes left over with A5 ("Secr" 53 65 63 72 -> 09 A6 F5 4E, ...).
  const std::vector<uint8> text = {0x09, 0xA6, 0xF5, 0x4E, 0x3F, 0xB7, 0xB6,
                                   0x53, 0x28, 0xA7, 0xF3, 0x4E, 0xD6, 0xA8};
  std::vector<uint8> encoded(t.text.begin(), t.text.end());
  // Xor is its own inverse, so the same call encodes and decodes. The 14 bytes are three groups of
  // four and two left over, which covers both rules.
  toggle_terminal_text_encoding(encoded.data(), encoded.size());
  EXPECT_EQ(text, encoded) << "the scenario builder stores it so";
  t.text.assign(text.begin(), text.end());
  t.flags = _text_is_encoded_flag;
  load(t);

  // Taken before the first get_indexed_terminal_data, because that call is what decodes the text.
  const std::vector<uint8> unused = packed_level_terminals();
  EXPECT_EQ(text, std::vector<uint8>(unused.end() - 14, unused.end())) << "stored as it came until used";
  EXPECT_EQ(_text_is_encoded_flag, unused[3]);
  // The second pass matters: decoding twice would turn the text back into its encoded form. The
  // cleared flag is what marks it as done.
  for (int use = 0; use < 2; ++use) {
    const terminal_record* record = get_indexed_terminal_data(0);
    EXPECT_EQ("Secret orders\r", std::string(record->text.begin(), record->text.begin() + record->text_length()));
    EXPECT_EQ(0, record->flags & _text_is_encoded_flag);
  }
  // A saved game keeps it decoded.
  const std::vector<uint8> saved = packed_level_terminals();
  EXPECT_EQ(0, saved[3]);
  EXPECT_EQ("Secret orders\r", std::string(saved.end() - 14, saved.end()));
}

// ---- Opening and the order of groups ----

TEST_F(Terminals, TheLevelsStateChoosesTheFirstGroup)
{
  // Reading starts at the group just after the marker that is chosen, not at the marker. State 0
  // opens group 1 after the unfinished marker, state 1 opens group 4 after the success marker, and
  // states 2 and 5 open the same group as state 0.
  load(groups_of({_unfinished_group, _information_group, _end_group, _success_group, _information_group,
                  _end_group}));
  const struct {
    int16 completion;
    int16 group;
  } cases[] = {{0, 1}, {1, 4}, {2, 1}, {5, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.completion);
    open_terminal(0, 0, c.completion);
    ASSERT_TRUE(player_at_terminal(0));
    EXPECT_EQ(c.group, state().current_group);
    EXPECT_EQ(0, state().current_line);
    EXPECT_EQ(c.completion, state().level_completion_state);
    EXPECT_EQ(-1, state().last_action_flag);
    EXPECT_TRUE(state().flags & _terminal_is_dirty);
    leave_terminal(0);
  }
}

TEST_F(Terminals, ATerminalWithoutRecordOnlyPlaysTheLogonSound)
{
  load(groups_of({_information_group}));
  // One past the last index and a negative one.
  for (int16 id : {int16(1), int16(-3)}) {
    clear_sound_manager_requests();
    open_terminal(0, id, 0);
    EXPECT_FALSE(player_at_terminal(0));
    EXPECT_EQ(std::vector<int16>{terminal_logon_sound()}, take_sound_manager_plays());
  }
}

TEST_F(Terminals, TheNextKeyMovesOnAtTheLastLineAndLeavesAfterTheLastGroup)
{
  load(groups_of({_information_group, _information_group}, 3));
  open_terminal(0, 0, 0);
  const int16 page = get_indexed_terminal_data(0)->lines_per_page;
  ASSERT_EQ(10, page);

  keys(_terminal_line_down);
  EXPECT_EQ(1, state().current_line);
  keys(_terminal_page_down);
  EXPECT_EQ(1, state().current_group) << "past the last line, with a group after";
  EXPECT_EQ(0, state().current_line);
  keys(0);
  EXPECT_EQ(0, state().current_line) << "no key, no change";

  keys(_terminal_page_down);
  EXPECT_EQ(0, state().current_line) << "the last group: paging down past its end is undone";
  EXPECT_TRUE(player_at_terminal(0));
  // These are all the sounds requested since SetUp, so neither opening the terminal nor the other
  // key calls may add one.
  EXPECT_EQ(std::vector<int16>(2, terminal_page_sound()), take_sound_manager_plays());

  keys(_terminal_next_state);
  EXPECT_FALSE(player_at_terminal(0));
  EXPECT_EQ(std::vector<int32>{0}, take_script_event(_trap_terminal_exit));
}

TEST_F(Terminals, ScrollingAboveTheFirstLineShowsTheGroupBefore)
{
  load(groups_of({_information_group, _sound_group, _information_group}, 4));
  open_terminal(0, 0, 0);
  keys(_terminal_next_state);
  ASSERT_EQ(1, state().current_group);
  keys(0); // the sound group acts at the next key handling
  ASSERT_EQ(2, state().current_group);
  keys(_terminal_line_down);
  keys(_terminal_page_up);
  EXPECT_EQ(0, state().current_group);
  EXPECT_EQ(0, state().current_line);

  // A logon group before is not gone back to: the line stays at 0.
  load(groups_of({_logon_group, _information_group}, 4));
  open_terminal(0, 0, 0);
  keys(_terminal_next_state);
  ASSERT_EQ(1, state().current_group);
  keys(_terminal_line_up);
  EXPECT_EQ(1, state().current_group);
  EXPECT_EQ(0, state().current_line);
}

TEST_F(Terminals, LaterKeysOverrideEarlierOnesAndLeaveWins)
{
  // Thirty lines leave room for whole pages, so the line reached tells which key counted: 1 for a
  // line, 10 for a page.
  load(groups_of({_information_group, _information_group}, 30));
  open_terminal(0, 0, 0);
  keys(_terminal_line_down | _terminal_page_down | _terminal_page_up);
  EXPECT_EQ(0, state().current_line) << "page up last: from line 0 to above it, back to 0";
  keys(_terminal_line_down | _terminal_page_down);
  EXPECT_EQ(10, state().current_line) << "a page, not a line";
  keys(_terminal_page_down | _terminal_page_up);
  EXPECT_EQ(0, state().current_line) << "page up is tested after page down";
  keys(_terminal_page_down | _any_abort_key_mask);
  EXPECT_FALSE(player_at_terminal(0));
}

TEST_F(Terminals, ALogonScreenMovesOnByItselfAfterSixtyTicks)
{
  load(groups_of({_logon_group, _information_group, _logoff_group}));
  open_terminal(0, 0, 0);
  EXPECT_EQ(std::vector<int16>{terminal_logon_sound()}, take_sound_manager_plays());
  EXPECT_EQ(60, state().phase);
  // One tick short of the phase: the group may change only on the sixtieth.
  for (int tick = 0; tick < 59; ++tick)
    count_down_terminal_phase(0);
  EXPECT_EQ(0, state().current_group);
  count_down_terminal_phase(0);
  EXPECT_EQ(1, state().current_group);
  EXPECT_EQ(NONE, state().phase);
  count_down_terminal_phase(0);
  EXPECT_EQ(1, state().current_group) << "no phase, no countdown";

  keys(_terminal_next_state);
  EXPECT_EQ(2, state().current_group);
  // Only the last sound is looked at, as the key press may have requested one of its own before
  // it.
  EXPECT_EQ(terminal_logoff_sound(), take_sound_manager_plays().back());
  for (int tick = 0; tick < 60; ++tick)
    count_down_terminal_phase(0);
  EXPECT_FALSE(player_at_terminal(0)) << "past the last group";
}

TEST_F(Terminals, ATimedGroupWaitsItsTicks)
{
  terminal_fixture t = groups_of({_timed_group, _information_group});
  // For a timed group the permutation is the number of ticks to wait.
  t.groups[0].permutation = 3;
  load(t);
  open_terminal(0, 0, 0);
  EXPECT_EQ(3, state().phase);
  for (int tick = 0; tick < 3; ++tick)
    count_down_terminal_phase(0);
  EXPECT_EQ(1, state().current_group);
}

TEST_F(Terminals, RunningIntoAMarkerWarnsAndStopsThere)
{
  // A marker is a place to start from, not a page to read. Arriving at it with a key leaves the
  // reader standing on it, not on the group after.
  load(groups_of({_information_group, _success_group, _information_group}, 2));
  open_terminal(0, 0, 0);
  LogCapture log;
  keys(_terminal_next_state);
  EXPECT_NE(std::string::npos, log.body().find("You shouldn't be coming to this group"));
  EXPECT_EQ(1, state().current_group);
  EXPECT_EQ(0, state().current_line);
  EXPECT_EQ(2, state().maximum_line) << "kept from the group before";
}

TEST_F(Terminals, TeleportGroupsSetTheDestinationAndLeave)
{
  terminal_fixture t = groups_of({_interlevel_teleport_group, _intralevel_teleport_group});
  t.groups[0].permutation = 4;
  t.groups[1].permutation = 12;
  load(t);

  open_terminal(0, 0, 0);
  // Opening only selects the group; the teleport is set when keys are next handled.
  keys(0);
  EXPECT_FALSE(player_at_terminal(0));
  // A level is stored as its complement, ~4 = -5, and a place within the level as the plain
  // number, 12 below, so the sign tells them apart. It also shows that the second group was not
  // run, as that would have asked for 12.
  EXPECT_EQ(~4, players[0].teleporting_destination);
  EXPECT_EQ(15, players[0].delay_before_teleport);

  // The second group on its own.
  t.groups.erase(t.groups.begin());
  load(t);
  // Needed because a destination still set from the first part would be kept, and the 12 would
  // never be stored.
  players[0].teleporting_destination = NO_TELEPORTATION_DESTINATION;
  players[0].delay_before_teleport = 0;
  open_terminal(0, 0, 0);
  keys(0);
  EXPECT_FALSE(player_at_terminal(0));
  EXPECT_EQ(12, players[0].teleporting_destination);

  // A player already on his way keeps where he goes.
  players[0].teleporting_destination = 30;
  players[0].delay_before_teleport = 5;
  open_terminal(0, 0, 0);
  keys(0);
  // The terminal is left even though its own teleport is not taken up.
  EXPECT_FALSE(player_at_terminal(0));
  EXPECT_EQ(30, players[0].teleporting_destination);
}

TEST_F(Terminals, SoundAndTagGroupsActThenMoveOn)
{
  terminal_fixture t = groups_of({_sound_group, _tag_group, _information_group});
  t.groups[0].permutation = 77;
  t.groups[1].permutation = 3;
  load(t);
  open_terminal(0, 0, 0);
  EXPECT_TRUE(take_sound_manager_plays().empty()) << "entering the group plays nothing";
  // Each key handling runs one such group and stops at the next, so two calls are needed to get
  // from the sound past the tag to the text.
  keys(0);
  EXPECT_EQ(std::vector<int16>{77}, take_sound_manager_plays());
  EXPECT_EQ(1, state().current_group);
  keys(0);
  EXPECT_EQ(2, state().current_group);
}

TEST_F(Terminals, AnEndGroupLeaves)
{
  load(groups_of({_end_group, _information_group}));
  // Unlike teleports and sounds, an end group takes effect on opening, with no key handling in
  // between, and the exit event is still sent.
  open_terminal(0, 0, 0);
  EXPECT_FALSE(player_at_terminal(0));
  EXPECT_EQ(std::vector<int32>{0}, take_script_event(_trap_terminal_exit));
}

TEST_F(Terminals, AHurtPlayerIsKickedOnce)
{
  load(groups_of({_information_group}));
  open_terminal(0, 0, 0);
  kick_player_from_terminal(0);
  EXPECT_EQ(1u, take_script_event(_trap_terminal_exit).size());
  // Taking the events above emptied them, so anything found after this second kick would come from
  // it alone.
  kick_player_from_terminal(0);
  EXPECT_FALSE(player_at_terminal(0));
  EXPECT_TRUE(take_script_event(_trap_terminal_exit).empty()) << "once";
  leave_terminal(0);
  EXPECT_TRUE(take_script_event(_trap_terminal_exit).empty()) << "nobody was reading";
}

TEST_F(Terminals, ASavedGameRestoresATerminalMidPage)
{
  load(groups_of({_information_group, _information_group}, 40));
  open_terminal(0, 0, 0);
  keys(_terminal_page_down);
  keys(_terminal_line_down);
  ASSERT_EQ(11, state().current_line);
  // Both halves are needed: the records hold the text and groups, while the player's state holds
  // only his place in them.
  const std::vector<uint8> records = packed_level_terminals();
  std::vector<uint8> states(SIZEOF_player_terminal_data);
  save_player_terminal_states(states.data(), 1);

  reset_terminal_states();
  ASSERT_FALSE(player_at_terminal(0));
  ASSERT_TRUE(unpack_terminal_records(records.data(), int32(records.size())));
  load_player_terminal_states(states.data(), 1);
  ASSERT_TRUE(player_at_terminal(0));
  EXPECT_EQ(0, state().current_group);
  EXPECT_EQ(11, state().current_line);
  keys(_terminal_page_down);
  EXPECT_EQ(21, state().current_line);
  // While lines remain, the next key moves one page like page down: 21 + 10 = 31, still below 40.
  keys(_terminal_next_state);
  EXPECT_EQ(31, state().current_line);
}

TEST_F(Terminals, SinglePlayerGamesCountLinesAndFitThePageToTheFont)
{
  game_is_networked = false;
  terminal_fixture t;
  t.text = "one\rtwo\rthree\r";
  // The stored count of 99 is wrong on purpose, so a result of 3 can only come from counting the
  // lines of the text.
  t.groups = {terminal_group(_information_group, 0, int16(t.text.size()), 0, 0, 99)};
  load(t);
  open_terminal(0, 0, 0);
  EXPECT_EQ(3, state().maximum_line) << "counted, not stored";
  const int16 line_height = interface_font_line_height(4);
  // A font that is not open has height 0, and the division must not be reached then. With a height
  // of 12, 284 / 12 gives 23, less one is 22 lines.
  if (line_height > 0) {
    EXPECT_EQ((320 - 36) / line_height - 1, get_indexed_terminal_data(0)->lines_per_page);
  }
}

TEST_F(Terminals, TheKeysThatOpenedTheTerminalAreNotNew)
{
  load(groups_of({_information_group}));
  local_player_index = 0;
  std::vector<uint8> key_state(SDLK_LAST, 0);
  // Space is already down when the terminal opens and stays down, so it must give no flag either
  // now or when page down joins it.
  key_state[SDLK_SPACE] = 1;
  open_terminal(0, 0, 0);
  EXPECT_EQ(0u, terminal_key_flags(key_state.data()));
  key_state[SDLK_PAGEDOWN] = 1;
  EXPECT_EQ(_terminal_page_down, terminal_key_flags(key_state.data()));
  // Everything is let go, space included, so the table starts with no key held.
  key_state.assign(SDLK_LAST, 0);
  EXPECT_EQ(0u, terminal_key_flags(key_state.data()));
  // The arrow keys move by pages here, not by lines.
  const struct {
    SDLKey key;
    uint32 flag;
  } table[] = {{SDLK_UP, _terminal_page_up},       {SDLK_PAGEUP, _terminal_page_up},
               {SDLK_DOWN, _terminal_page_down},   {SDLK_TAB, _terminal_next_state},
               {SDLK_KP_ENTER, _terminal_next_state}, {SDLK_RETURN, _terminal_next_state},
               {SDLK_ESCAPE, _any_abort_key_mask}};
  for (const auto& c : table) {
    key_state[c.key] = 1;
    EXPECT_EQ(c.flag, terminal_key_flags(key_state.data())) << c.key;
    // Only a new press gives a flag, and letting go gives none. It also leaves the next key of the
    // table as the only one down.
    key_state[c.key] = 0;
    EXPECT_EQ(0u, terminal_key_flags(key_state.data()));
  }
  // TearDown does not put this global back, so the test does it itself.
  local_player_index = NONE;
}

} // namespace
