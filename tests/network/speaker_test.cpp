// The network speaker: received audio checked and queued behind the noise,
// taken by the mixer's side, its eight buffers handed out and back, and the
// two threads filling and emptying the queues at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Logging.h"
#include "datagram_bytes.h"
#include "log_capture.h"
#include "net_game_world.h"
#include "network_private.h"
#include "network_speaker.h"

namespace {

// Feeds the network speaker at one end and reads it at the other: sound goes in bare through
// queue_network_speaker_data or behind a header through received_network_audio, and drain plays
// the mixer's part. The fixture opens the speaker before each test and closes it after. The
// expected counts include the noise, which comes ahead of the first block and again when the queue
// runs dry, so one queued block drains as three. The last test puts the two ends on separate
// threads and judges what it saw only after they join.
typedef std::vector<uint8> bytes;

// Searched for as a substring of the captured log, so it has to match the speaker's own wording.
const char* const NO_BUFFER_LINE = "No sound data buffer space available - audio discarded";

class NetworkSpeaker : public NetGameWorld {
protected:
  void SetUp() override
  {
    NetGameWorld::SetUp();
    open_network_speaker();
  }
  void TearDown() override
  {
    // Reverse order of SetUp: the speaker goes before the game world it was opened in.
    close_network_speaker();
    NetGameWorld::TearDown();
  }

  // Every block the mixer's side takes until it answers none, each buffer
  // handed back as the mixer does once it played it.
  static std::vector<bytes> drain(std::vector<uint32>* flags = nullptr)
  {
    std::vector<bytes> taken;
    network_audio_block block;
    while (dequeue_network_speaker_block(&block)) {
      // Copied before the release below, after which the speaker may fill the buffer with other
      // sound.
      taken.push_back(bytes(block.data, block.data + block.length));
      if (flags)
        flags->push_back(block.flags);
      // The noise comes without this flag and takes none of the buffers, so it must not be handed
      // back.
      if (block.flags & NETWORK_AUDIO_BLOCK_RELEASE)
        release_network_speaker_buffer(block.data);
      // Ends the loop if dequeuing never answers false; the fullest queue here gives ten blocks.
      if (taken.size() > 100)
        break;
    }
    return taken;
  }
  // Goes by length alone, so it tells noise from sound only where the test's sound has another
  // length.
  static bool is_noise(const bytes& block) { return block.size() == size_t(NETWORK_SPEAKER_NOISE_SIZE); }
};

// A network-audio datum: the reserved word and the flags, big-endian, then
// the sound.
bytes datum(uint32 reserved, uint32 flags, const bytes& sound)
{
  // Shifting makes the order the same on any host: a reserved word of 0x00000100 becomes 0, 0, 1,
  // 0.
  bytes d = {uint8(reserved >> 24), uint8(reserved >> 16), uint8(reserved >> 8), uint8(reserved),
             uint8(flags >> 24),    uint8(flags >> 16),    uint8(flags >> 8),    uint8(flags)};
  d.insert(d.end(), sound.begin(), sound.end());
  return d;
}

TEST_F(NetworkSpeaker, TheFirstBlockFollowsTheNoiseWhichPlaysOnceMoreWhenTheQueueRunsDry)
{
  queue_network_speaker_data(bytes{1, 2, 3}.data(), 3);
  queue_network_speaker_data(bytes{4}.data(), 1);
  std::vector<uint32> flags;
  const std::vector<bytes> taken = drain(&flags);
  ASSERT_EQ(4u, taken.size()) << "noise, two blocks, noise, then none";
  EXPECT_TRUE(is_noise(taken[0]));
  EXPECT_EQ((bytes{1, 2, 3}), taken[1]);
  EXPECT_EQ((bytes{4}), taken[2]);
  EXPECT_EQ(taken[0], taken[3]) << "the same noise both times";
  EXPECT_EQ((std::vector<uint32>{0, NETWORK_AUDIO_BLOCK_RELEASE, NETWORK_AUDIO_BLOCK_RELEASE, 0}), flags);

  network_audio_block block;
  EXPECT_FALSE(dequeue_network_speaker_block(&block)) << "stopped until new audio arrives";
  queue_network_speaker_data(bytes{5, 6}.data(), 2);
  const std::vector<bytes> again = drain();
  ASSERT_EQ(3u, again.size());
  EXPECT_TRUE(is_noise(again[0])) << "a new start begins with the noise again";
  EXPECT_EQ((bytes{5, 6}), again[1]);
}

TEST_F(NetworkSpeaker, WithEveryBufferInUseAudioIsDroppedUntilOneComesBack)
{
  LogCapture log;
  // One above the dump level, so that the line looked for below is not filtered out of the log.
  set_log_threshold(logDomain, logDumpLevel + 1);
  for (uint8 i = 0; i < NETWORK_SPEAKER_BUFFER_COUNT; ++i)
    queue_network_speaker_data(bytes{i}.data(), 1);
  EXPECT_EQ(std::string::npos, log.body().find(NO_BUFFER_LINE));
  queue_network_speaker_data(bytes{99}.data(), 1);
  EXPECT_NE(std::string::npos, log.body().find(NO_BUFFER_LINE));

  // The mixer takes the noise and the first block and hands that back.
  network_audio_block block;
  // The first call gives the noise, which frees nothing; the second gives block 0, whose buffer is
  // the only one to come back.
  ASSERT_TRUE(dequeue_network_speaker_block(&block));
  ASSERT_TRUE(dequeue_network_speaker_block(&block));
  ASSERT_EQ(1, block.length);
  EXPECT_EQ(0, block.data[0]);
  release_network_speaker_buffer(block.data);
  queue_network_speaker_data(bytes{100}.data(), 1);
  queue_network_speaker_data(bytes{101}.data(), 1); // none free again

  std::vector<bytes> taken = drain();
  // Blocks 1 to 7, then 100 in the buffer that came back, then the noise. The opening noise and
  // block 0 were taken above, which is why block i sits at i - 1.
  ASSERT_EQ(9u, taken.size());
  for (uint8 i = 1; i < NETWORK_SPEAKER_BUFFER_COUNT; ++i)
    EXPECT_EQ(bytes{i}, taken[i - 1]);
  EXPECT_EQ(bytes{100}, taken[7]) << "99 and 101 found no buffer";
  EXPECT_TRUE(is_noise(taken[8]));
  reset_log_settings();
}

TEST_F(NetworkSpeaker, ABlockFillsAtMostOneBuffer)
{
  LogCapture log;
  set_log_threshold(logDomain, logDumpLevel + 1);
  const bytes largest(NETWORK_SPEAKER_BUFFER_SIZE, 0x55);
  const bytes too_large(NETWORK_SPEAKER_BUFFER_SIZE + 1, 0x66);
  // Goes in first, so finding the largest allowed block right after the noise shows that this one
  // was not queued.
  queue_network_speaker_data(too_large.data(), int32(too_large.size()));
  queue_network_speaker_data(largest.data(), int32(largest.size()));
  // Lengths of zero and below queue nothing, not even an empty block, so the drain still gives
  // three.
  queue_network_speaker_data(largest.data(), 0);
  queue_network_speaker_data(largest.data(), -5);
  const std::vector<bytes> taken = drain();
  ASSERT_EQ(3u, taken.size());
  EXPECT_EQ(largest, taken[1]);
  EXPECT_NE(std::string::npos, log.body().find("2049 bytes is larger than a buffer"));
  reset_log_settings();
}

TEST_F(NetworkSpeaker, ReceivedAudioIsCheckedBeforeItIsQueued)
{
  add_players({{0}, {1}, {0}}); // the local player 0 is of team 0
  const bytes sound = {0x81, 0x7F, 0x80};
  // Bit 0 of the flags keeps the sound to the sender's team: player 2 shares team 0 with the local
  // player, player 1 does not. 0xFFFFFFFE sets all the other bits and must change nothing. With
  // three players, 3 is the first sender out of range.
  struct receive_case {
    const char* what;
    bytes data;
    int16 sender;
    bool queued;
  } cases[] = {
      {"plain audio", datum(0, 0, sound), 1, true},
      {"for the sender's team, of the same team", datum(0, 1, sound), 2, true},
      {"for the sender's team, of another team", datum(0, 1, sound), 1, false},
      {"other flags", datum(0, 0xFFFFFFFE, sound), 1, true},
      {"a reserved word", datum(0x00000100, 0, sound), 1, false},
      {"a header and nothing else", datum(0, 0, {}), 1, false},
      {"shorter than a header", bytes{0, 0, 0, 0, 0, 0, 0}, 1, false},
      {"no bytes", bytes{}, 1, false},
      {"a sender below the players", datum(0, 0, sound), -1, false},
      {"a sender past the players", datum(0, 0, sound), 3, false},
      {"a sender past any game", datum(0, 0, sound), 8, false},
      {"the local player itself", datum(0, 1, sound), 0, true},
  };
  for (const receive_case& c : cases) {
    SCOPED_TRACE(c.what);
    // A drained speaker stays stopped until new audio arrives, so without reopening a refused case
    // would give no blocks instead of the one noise expected below.
    close_network_speaker();
    open_network_speaker();
    received_network_audio(c.data.data(), int16(c.data.size()), c.sender);
    const std::vector<bytes> taken = drain();
    if (c.queued) {
      ASSERT_EQ(3u, taken.size());
      EXPECT_EQ(sound, taken[1]) << "what follows the header";
    } else {
      EXPECT_EQ(1u, taken.size()) << "only the noise of an empty queue";
    }
  }
}

// The datums as Python's struct writes them from the header's fields.
TEST_F(NetworkSpeaker, DatumsOfAnIndependentEncoderAreReadAsTheirFieldsSay)
{
  add_players({{0}, {1}});
  // Flags of 2 leave bit 0 clear, so the other team's sound is still heard. 2147483648 is
  // 0x80000000, which sets only the first byte of the reserved word.
  struct encoded_case {
    const char* line;
    const char* sound; // nullptr: not queued
  } cases[] = {
      {"pack audio 0 0 8180", "8180"},
      {"pack audio 0 2 7f7f7f", "7f7f7f"},
      {"pack audio 0 1 55", nullptr},          // for the sender's team, another team
      {"pack audio 1 0 55", nullptr},          // a reserved word
      {"pack audio 2147483648 0 11", nullptr}, // its high bit
  };
  std::vector<std::string> lines;
  for (const encoded_case& c : cases)
    lines.push_back(c.line);
  const std::vector<std::string> answers = run_datagram_struct(lines);
  // Answers are paired with cases by position, so the loop may index them only once the counts
  // agree.
  ASSERT_EQ(lines.size(), answers.size()) << "python3 and tests/network/datagram_struct.py must run";
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(cases[i].line);
    close_network_speaker();
    open_network_speaker();
    const byte_list d = bytes_of_hex(answers[i]);
    received_network_audio(d.data(), int16(d.size()), 1);
    const std::vector<bytes> taken = drain();
    if (cases[i].sound) {
      ASSERT_EQ(3u, taken.size());
      EXPECT_EQ(cases[i].sound, hex_of(taken[1]));
    } else {
      EXPECT_EQ(1u, taken.size());
    }
  }
}

TEST_F(NetworkSpeaker, AnOpenSpeakerTakesTheNetworkAudioDistributions)
{
  add_players({{0}, {0}});
  const NetDistributionInfo* audio = find_distribution_type(1);
  ASSERT_NE(nullptr, audio);
  EXPECT_TRUE(audio->lossy);
  const bytes d = datum(0, 0, {0x42, 0x43});
  // Called through the registered entry instead of by name, which shows that the distribution
  // leads to the speaker's queue.
  audio->distribution_proc(d.data(), int16(d.size()), 1);
  const std::vector<bytes> taken = drain();
  ASSERT_EQ(3u, taken.size());
  EXPECT_EQ((bytes{0x42, 0x43}), taken[1]);
  close_network_speaker();
  EXPECT_EQ(nullptr, find_distribution_type(1));
  // Left open again, as SetUp had it, for TearDown to close.
  open_network_speaker();
}

TEST_F(NetworkSpeaker, ClosingHandsEveryQueuedBufferBack)
{
  for (uint8 i = 0; i < NETWORK_SPEAKER_BUFFER_COUNT; ++i)
    queue_network_speaker_data(bytes{i}.data(), 1);
  close_network_speaker();
  network_audio_block block;
  EXPECT_FALSE(dequeue_network_speaker_block(&block)) << "nothing after the close";
  queue_network_speaker_data(bytes{1}.data(), 1);
  EXPECT_FALSE(dequeue_network_speaker_block(&block)) << "a closed speaker takes no audio";
  open_network_speaker();
  // All eight fit again only if the close gave back every buffer; one lost would make the drain
  // shorter than ten.
  for (uint8 i = 0; i < NETWORK_SPEAKER_BUFFER_COUNT; ++i)
    queue_network_speaker_data(bytes{i}.data(), 1);
  EXPECT_EQ(size_t(NETWORK_SPEAKER_BUFFER_COUNT + 2), drain().size());
}

// The receive thread queues numbered blocks while the audio thread takes
// and hands them back: every block taken is whole, and the numbers only grow
// (some are dropped while every buffer is in use).
TEST_F(NetworkSpeaker, TheReceiveAndAudioThreadsShareTheQueuesWithoutALock)
{
  const int BLOCKS = 3000;
  const int32 SIZE = 64;
  std::atomic<bool> done(false);
  std::thread receiver([&] {
    bytes block(SIZE);
    for (int n = 1; n <= BLOCKS; ++n) {
      // The number takes two bytes, 300 being 1 and 44, and the rest follow from it, so a block
      // mixed from two numbers shows: for 300, byte 2 must be 302 cut to 46.
      block[0] = uint8(n >> 8);
      block[1] = uint8(n);
      for (int32 i = 2; i < SIZE; ++i)
        block[size_t(i)] = uint8(n + i);
      queue_network_speaker_data(block.data(), SIZE);
      if (n % 8 == 0)
        std::this_thread::yield();
    }
    done = true;
  });
  int last = 0, taken = 0;
  // Gathered here and checked after the join, since an ASSERT that left the test with the thread
  // still joinable would end the program.
  bool whole = true, growing = true;
  network_audio_block block;
  for (;;) {
    if (!dequeue_network_speaker_block(&block)) {
      // Looked at only after an empty answer, so blocks still waiting are taken even when the
      // receiver has finished.
      if (done)
        break;
      std::this_thread::yield();
      continue;
    }
    if (!(block.flags & NETWORK_AUDIO_BLOCK_RELEASE))
      continue; // the noise
    const int n = block.data[0] << 8 | block.data[1];
    whole = whole && block.length == SIZE;
    for (int32 i = 2; i < block.length; ++i)
      whole = whole && block.data[i] == uint8(n + i);
    // Gaps are fine, as 5 then 9, but a number that repeats or goes back means a block was handed
    // out twice or out of order.
    growing = growing && n > last;
    last = n;
    ++taken;
    // Only after the last read of the data, because the receiver may refill the buffer at once.
    release_network_speaker_buffer(block.data);
  }
  receiver.join();
  // Takes whatever was queued between the last empty answer and the receiver's end.
  drain();
  EXPECT_TRUE(whole);
  EXPECT_TRUE(growing);
  // Without one block taken, the two checks above would hold for nothing.
  EXPECT_GT(taken, 0);
}

} // namespace
