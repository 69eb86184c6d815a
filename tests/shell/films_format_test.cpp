// The film file: its header's stored form, the blocks written from the
// queues, and films from outside that are damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "csalerts.h"
#include "films.h"
#include "films_support.h"
#include "input_task.h"

namespace {

using filmfx::bytes;

// Checks the film's stored form from both sides: words put in a player's recording queue must come
// out as the expected bytes, and films built byte by byte must be accepted, refused or cut off at
// the right place. Recording tests start a recording, fill the queues and call finish_film before
// they read the file, since its last block and length are checked only once it is closed. Replay
// tests write a file, open it with setup_for_replay_from_file and end with stop_replay, because
// the film and queue state is global and outlives a test. An independent checker run on the file
// backs up many of the results.
class Films : public testing::Test {
protected:
  // The queues must exist before get_player_recording_queue or service_film_queues is used, so
  // they are allocated ahead of each test.
  void SetUp() override
  {
    allocate_recording_queues();
  }

  // The words go through the player's queue as the input task puts them,
  // the world's update servicing the film after each.
  static void record_words(int16 player, const std::vector<uint32>& words)
  {
    // Servicing after each single word lets a block be written as soon as enough words wait, so a
    // long list does not pile up in the queue. The index wraps at MAXIMUM_QUEUE_SIZE, as the queue
    // is a ring.
    for (uint32 w : words) {
      recording_queue* q = get_player_recording_queue(player);
      q->buffer[q->write_index] = w;
      q->write_index = int16((q->write_index + 1) % MAXIMUM_QUEUE_SIZE);
      service_film_queues();
    }
  }
};

// The expected bytes are spelled out by hand, so packing and unpacking are each held to the format
// and not merely to each other; a matching mistake in both would still show.
TEST_F(Films, TheHeaderIsStoredAsItsFieldTableSays)
{
  recording_header header = recording_header();
  header.length = 0x01020304;
  header.num_players = 2;
  header.level_number = 7;
  header.map_checksum = 0xA1B2C3D4;
  header.version = 0;
  // Only two of the eight start slots are filled. The others stay zero but still take their full
  // place in the stored header.
  for (int i = 0; i < 2; ++i) {
    header.starts[i].team = int16(i + 1);
    header.starts[i].identifier = int16(0x4000 | i);
    header.starts[i].color = int16(i + 3);
    std::snprintf(header.starts[i].name, sizeof header.starts[i].name, "P%d", i);
  }
  header.game_information.game_time_remaining = 0x7FFFFFFF;
  header.game_information.game_type = 3;
  // The top bit is set to show that the options keep all 16 bits: 0x8041 is stored as 0x80, 0x41.
  header.game_information.game_options = int16(0x8041);
  header.game_information.cheat_flags = 0xFFFF; // not stored
  header.game_information.kill_limit = 10;
  header.game_information.initial_random_seed = -2;
  header.game_information.difficulty_level = 4;
  header.game_information.parameters[0] = 5;
  header.game_information.parameters[1] = 6;

  // Numbers are stored high byte first. This opening part is 14 bytes: length 4, players 2, level
  // 2, checksum 4, version 2.
  bytes expected = {0x01, 0x02, 0x03, 0x04, 0x00, 0x02, 0x00, 0x07, 0xA1, 0xB2, 0xC3, 0xD4, 0x00, 0x00};
  // Each slot takes 40 bytes: team, identifier and color at two bytes each, then a 34-byte name
  // padded with zeros. Eight slots make 320.
  for (int i = 0; i < 8; ++i) {
    const bytes start = {0, uint8(i < 2 ? i + 1 : 0), uint8(i < 2 ? 0x40 : 0), uint8(i < 2 ? i : 0), 0,
                         uint8(i < 2 ? i + 3 : 0)};
    expected.insert(expected.end(), start.begin(), start.end());
    bytes name(34, 0);
    if (i < 2) {
      name[0] = 'P';
      name[1] = uint8('0' + i);
    }
    expected.insert(expected.end(), name.begin(), name.end());
  }
  // The last 18 bytes hold the time, type, options, kill limit, seed, difficulty and two
  // parameters, so the header is 14 + 320 + 18 = 352 bytes. The seed -2 is stored as 0xFF, 0xFE.
  const bytes setup = {0x7F, 0xFF, 0xFF, 0xFF, 0, 3, 0x80, 0x41, 0, 10, 0xFF, 0xFE, 0, 4, 0, 5, 0, 6};
  expected.insert(expected.end(), setup.begin(), setup.end());
  ASSERT_EQ(SIZEOF_recording_header, expected.size());

  bytes packed(SIZEOF_recording_header);
  pack_recording_header(packed.data(), &header, 1);
  EXPECT_EQ(expected, packed);

  recording_header read = recording_header();
  unpack_recording_header(expected.data(), &read, 1);
  EXPECT_EQ(0x01020304, read.length);
  EXPECT_EQ(2, read.num_players);
  EXPECT_EQ(0xA1B2C3D4u, read.map_checksum);
  EXPECT_EQ(0x4001, read.starts[1].identifier);
  EXPECT_STREQ("P1", read.starts[1].name);
  EXPECT_EQ(-2, read.game_information.initial_random_seed);
  EXPECT_EQ(6, read.game_information.parameters[1]);
}

TEST_F(Films, BlocksHoldRunsOfWordsAndEndWithTheEndPair)
{
  // The runs are 200, 50 and 50 words, but the block ends at 256 and splits the last into 6 and
  // 44. That gives three pairs, then one pair and the end pair: 18 + 6 + 6 = 30 bytes.
  std::vector<uint32> three_hundred(300, 0x8000);
  for (size_t i = 200; i < 300; ++i)
    three_hundred[i] = i < 250 ? 0x2 : 0x4;
  // No two neighbours are equal, so every run is one word long and the block reaches its largest
  // size, 256 pairs of 6 bytes.
  std::vector<uint32> alternating(256);
  for (size_t i = 0; i < alternating.size(); ++i)
    alternating[i] = uint32(i % 2);
  const struct {
    const char* name;
    std::vector<uint32> words;
    size_t body_bytes;
  } cases[] = {
      {"300 ticks: a full block and a final one of 44 words", three_hundred, 3 * 6 + 6 + 6},
      {"256 equal words: one pair, then the end pair alone", std::vector<uint32>(256, 7), 6 + 6},
      {"256 alternating words: 256 pairs", alternating, 256 * 6 + 6},
      {"no words: the end pair alone", {}, 6},
      {"255 words: one final block", std::vector<uint32>(255, 9), 6 + 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    filmfx::film_directory films;
    ASSERT_TRUE(filmfx::start_one_player_recording(0, 0x1234));
    record_words(0, c.words);
    finish_film();
    EXPECT_FALSE(film_is_valid());
    const bytes written = wadfx::read_file(films.film_path());
    // 352 is the header's size; a pair is 6 bytes, a two-byte count and a four-byte word.
    ASSERT_EQ(352 + c.body_bytes, written.size());
    EXPECT_EQ(int32(written.size()), int32(filmfx::load32(written, 0))) << "the length field";
    filmfx::header_fields fields;
    fields.checksum = 0x1234;
    const bytes built = filmfx::film_bytes(fields, {c.words});
    // Only what follows the header is compared here; the length field has its own check above.
    EXPECT_TRUE(std::equal(written.begin() + 352, written.end(), built.begin() + 352, built.end()))
        << "the body as the field table gives it";
    const filmfx::check_result check = filmfx::run_film_check(films.film_path());
    EXPECT_EQ(0, check.status) << check.output;
    EXPECT_EQ(long(c.words.size()), filmfx::checked_words(check, 0)) << check.output;
  }
}

// Words are given to the players in turn, so player 0 reaches 256 one word before player 1. Blocks
// are numbered across players: 0 and 1 are the first pass, 2 and 3 the second, each with the
// remaining 300 - 256 = 44 words.
TEST_F(Films, PassesGiveEveryPlayerABlockInPlayerOrder)
{
  filmfx::film_directory films;
  player_start_data starts[2] = {};
  game_setup_data setup = game_setup_data();
  set_recording_header_data(2, 0, 0, 0, starts, &setup);
  ASSERT_TRUE(start_recording());
  std::vector<uint32> a(300, 1), b(300, 2);
  for (size_t i = 0; i < 300; ++i) {
    record_words(0, {a[i]});
    record_words(1, {b[i]});
  }
  finish_film();
  const filmfx::check_result check = filmfx::run_film_check(films.film_path());
  EXPECT_EQ(0, check.status) << check.output;
  EXPECT_NE(std::string::npos, check.output.find("block 0 player 0 words 256")) << check.output;
  EXPECT_NE(std::string::npos, check.output.find("block 1 player 1 words 256")) << check.output;
  EXPECT_NE(std::string::npos, check.output.find("block 3 player 1 words 44 pairs 1 end")) << check.output;
  EXPECT_EQ(300, filmfx::checked_words(check, 1));
}

TEST_F(Films, FinishingWritesEveryWaitingWordWhenTheDiskWasSlow)
{
  // The free space test held the blocks back: 400 words wait at the end.
  filmfx::film_directory films;
  ASSERT_TRUE(filmfx::start_one_player_recording(0, 0));
  recording_queue* q = get_player_recording_queue(0);
  // The words go in without servicing, so nothing is written until finish_film, which then has
  // more than one block to write: 256 words and 144. The index is not wrapped, so the queue needs
  // room for all 400 from where it starts.
  for (int i = 0; i < 400; ++i) {
    q->buffer[q->write_index] = uint32(i);
    q->write_index = int16(q->write_index + 1);
  }
  finish_film();
  const filmfx::check_result check = filmfx::run_film_check(films.film_path());
  EXPECT_EQ(0, check.status) << check.output;
  EXPECT_EQ(400, filmfx::checked_words(check, 0));
}

// ---- Damaged films ----

TEST_F(Films, DamagedHeadersAreRefusedWithAnAlertAndStartNothing)
{
  filmfx::sample_on_data_path sample;
  const uint32 checksum = filmfx::sample_map_checksum();
  auto film = [&](filmfx::header_fields f) {
    // A checksum left at zero is replaced by the sample map's, so that a refusal comes from the
    // damage and not from a map that cannot be found.
    f.checksum = f.checksum ? f.checksum : checksum;
    // A player count outside 1 to 8 still gets one player's words. Used as a size, -1 would turn
    // into an enormous vector.
    return filmfx::film_bytes(f, std::vector<std::vector<uint32>>(size_t(f.players > 0 && f.players <= 8 ? f.players : 1),
                                                                   std::vector<uint32>(10, 1)));
  };
  // The film is taken by value, so each patch damages a copy and the sound film stays whole for
  // the other cases and the last check.
  auto with = [](bytes b, size_t at, std::vector<uint8> patch) {
    for (size_t i = 0; i < patch.size(); ++i)
      b[at + i] = patch[i];
    return b;
  };
  filmfx::header_fields one;
  filmfx::header_fields none = one, nine = one, negative = one, unterminated = one;
  none.players = 0;
  nine.players = 9;
  negative.players = -1;
  unterminated.terminate_names = false;
  const bytes sound = film(one);
  // The patches go by header offset: length at 0, level at 6, checksum at 8, game type at 334 + 4
  // = 338. The length 0x15F is 351, one byte short of the header, and game type 8 is the first
  // past 0 to 7.
  const struct {
    const char* name;
    bytes film;
    bool broken; // else the map is missing
  } cases[] = {
      {"no players", film(none), true},
      {"nine players", film(nine), true},
      {"a negative player count", film(negative), true},
      {"a name without its terminator", film(unterminated), true},
      {"a length below the header", with(sound, 0, {0, 0, 1, 0x5F}), true},
      {"a negative length", with(sound, 0, {0xFF, 0xFF, 0xFF, 0xF0}), true},
      {"a length past the file", with(sound, 0, {0, 0, 0x10, 0}), true},
      {"a negative level", with(sound, 6, {0xFF, 0xFE}), true},
      {"a game type past the eight", with(sound, 338, {0, 8}), true},
      {"a negative game type", with(sound, 338, {0xFF, 0xFF}), true},
      {"shorter than the header", bytes(sound.begin(), sound.begin() + 200), true},
      {"empty", bytes(), true},
      {"an unknown map", with(sound, 8, {0xDE, 0xAD, 0xBE, 0xEF}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    filmfx::film_directory films;
    wadfx::write_file(films.film_path(), c.film);
    FileSpecifier file(films.film_path());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(setup_for_replay_from_file(file));
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(film_is_valid());
    EXPECT_FALSE(film_is_replaying());
    const std::string alert = c.broken ? "INFO: This film is damaged and cannot be replayed."
                                       : "INFO: Corvane was unable to find the map that this film was recorded "
                                         "on, so the film cannot be replayed.";
    // The alert must be the first thing shown, at position 0; searching again from position 1
    // would find a second one.
    EXPECT_EQ(0u, shown.find(alert)) << shown;
    EXPECT_EQ(std::string::npos, shown.find("INFO", 1)) << "one alert";
    if (c.broken) {
      EXPECT_EQ(1, filmfx::run_film_check(films.film_path()).status) << "the checker finds it damaged too";
    }
  }
  // The sound film itself replays.
  filmfx::film_directory films;
  wadfx::write_file(films.film_path(), sound);
  FileSpecifier file(films.film_path());
  // Shows that the film behind the patched cases is accepted as it stands, so their refusals are
  // due to the patches.
  EXPECT_TRUE(setup_for_replay_from_file(file));
  stop_replay();
}

TEST_F(Films, ADamagedBodyEndsTheReplayWhereItBreaks)
{
  filmfx::sample_on_data_path sample;
  filmfx::header_fields fields;
  fields.checksum = filmfx::sample_map_checksum();
  // Builds a film from raw count and word pairs, which allows counts the recorder would not write.
  // The stored length is the real size plus length_change, so it can be made to disagree with the
  // file.
  auto body = [&](std::vector<std::pair<int16, uint32>> pairs, int32 length_change = 0) {
    bytes b = filmfx::header_bytes(fields);
    for (const auto& p : pairs) {
      filmfx::put16(b, p.first);
      filmfx::put32(b, p.second);
    }
    const uint32 length = uint32(int32(b.size()) + length_change);
    b[0] = uint8(length >> 24);
    b[1] = uint8(length >> 16);
    b[2] = uint8(length >> 8);
    b[3] = uint8(length);
    return b;
  };
  bytes truncated = body({{5, 1}, {257, 0}});
  truncated.resize(truncated.size() - 9); // inside the first pair's word... and the end pair gone
  // The film was 352 + 12 = 364 bytes and is now 355, or 0x0163, so the two low length bytes are
  // rewritten to match. The break is then in the data, not in the length.
  truncated[3] = uint8(truncated.size());
  truncated[2] = uint8(truncated.size() >> 8);
  // A bad pair gives none of its words, and nothing after it is read: 200 then 100 would pass the
  // block's 256, so only 200 arrive. With the length cut by 12, the data ends after the first
  // pair, leaving 5. A count of 257 marks the end pair.
  const struct {
    const char* name;
    bytes film;
    int words;
  } cases[] = {
      {"sound", body({{5, 1}, {3, 2}, {257, 0}}), 8},
      {"a pair of no words", body({{5, 1}, {0, 2}, {3, 3}, {257, 0}}), 5},
      {"a negative count", body({{5, 1}, {-3, 2}, {257, 0}}), 5},
      {"a count past the block", body({{200, 1}, {100, 2}, {257, 0}}), 200},
      {"a count of the largest number", body({{32767, 1}, {257, 0}}), 0},
      {"data ending without the end pair", body({{5, 1}, {3, 2}}), 8},
      {"data ending inside a pair", truncated, 0},
      {"a length that ends the data early", body({{5, 1}, {3, 2}, {257, 0}}, -12), 5},
      {"a full block, then garbage", body({{256, 1}, {-1, 7}, {257, 0}}), 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    filmfx::film_directory films;
    wadfx::write_file(films.film_path(), c.film);
    FileSpecifier file(films.film_path());
    // The headers are sound, so each film must be accepted; the damage shows only as the blocks
    // are read.
    ASSERT_TRUE(setup_for_replay_from_file(file));
    int words = 0;
    // Stands in for the game, emptying the queue after each service so that there is room for
    // more. Ten rounds are plenty for the 256 words of the longest case.
    for (int round = 0; round < 10; ++round) {
      service_film_queues();
      recording_queue* q = get_player_recording_queue(0);
      while (q->read_index != q->write_index) {
        q->read_index = int16((q->read_index + 1) % MAXIMUM_QUEUE_SIZE);
        ++words;
      }
    }
    // A break in the data counts as the film's end, just as the end pair does, so a replay does
    // not wait for words that cannot come.
    EXPECT_TRUE(film_read_last_chunk());
    EXPECT_EQ(c.words, words);
    stop_replay();
    EXPECT_FALSE(film_is_valid());
  }
}

// Runs the same questions before and after a recording is made. With no film, saving must do
// nothing and show no alert, which would appear on stderr; afterwards the film just finished is
// the one chosen.
TEST_F(Films, WithoutAFilmFileThereIsNothingToReplayOrSave)
{
  filmfx::film_directory films;
  EXPECT_FALSE(has_recording_file());
  FileSpecifier chosen;
  EXPECT_FALSE(choose_film_to_replay(false, chosen));
  testing::internal::CaptureStderr();
  save_film_as();
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_FALSE(find_demo_film());
  ASSERT_TRUE(filmfx::start_one_player_recording(0, 0));
  finish_film();
  EXPECT_TRUE(has_recording_file());
  EXPECT_TRUE(choose_film_to_replay(false, chosen));
  EXPECT_EQ(films.film_path(), chosen.get_path_string());
}

} // namespace
