// The game datagrams' records and whole datagrams: pinned by bytes written out
// from their layouts, read and written by an encoder of Python's struct in
// both directions, and datagrams cut short, too long or holding counts and
// indexes out of range refused.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "datagram_bytes.h"
#include "network_data_formats.h"

namespace {

// Builds a packet for the tests from its field values. A player the list leaves out keeps a count
// of 0, which is what the reader demands of slots past the game's players. The list may hold at
// most MAXIMUM_NUMBER_OF_NETWORK_PLAYERS counts, as the loop copies them without a bound of its
// own.
NetPacket packet_of(uint8 phase, uint8 server, int32 time, int16 required, std::vector<int16> counts)
{
  NetPacket packet;
  // Clearing first gives the counts not listed a known 0; otherwise they would be indeterminate
  // and the byte comparisons would vary from run to run.
  std::memset(&packet, 0, sizeof packet);
  packet.packet_type = phase;
  packet.server_index = server;
  packet.server_time = time;
  packet.flags_required = required;
  for (size_t i = 0; i < counts.size(); ++i)
    packet.action_flag_count[i] = counts[i];
  return packet;
}

TEST(DatagramRecords, PackToTheBytesOfTheirLayoutsAndBack)
{
  uint8 out[32];

  const NetPacketHeader header = {9, -2};
  // The high byte comes first and nothing pads the 16-bit tag from the 32-bit sequence: 9 becomes
  // 00 09 and -2 becomes FF FF FF FE, 6 bytes in all, whatever the struct takes in memory.
  const byte_list header_bytes = {0x00, 0x09, 0xFF, 0xFF, 0xFF, 0xFE};
  // The packers and unpackers return the position just past the bytes they handled, so checking it
  // against the start plus 6 pins the size of the record as well as its contents.
  EXPECT_EQ(pack_NetPacketHeader(out, &header, 1), out + 6);
  EXPECT_EQ(hex_of(out, 6), hex_of(header_bytes));
  NetPacketHeader header_in;
  EXPECT_EQ(unpack_NetPacketHeader(header_bytes.data(), &header_in, 1), header_bytes.data() + 6);
  EXPECT_EQ(header_in.tag, 9);
  EXPECT_EQ(header_in.sequence, -2);

  // The two 8-bit fields, then a time with its top bit set, and every count
  // from a gone player's -1 to the largest, 16.
  const NetPacket packet = packet_of(3, 7, int32(0x80000001u), 16, {1, -1, 16, 0, 2, 0, 0, 5});
  // 24 bytes: phase and server take 1 each, the time 4, the required flags 2 and the eight counts
  // 2 each, 1 + 1 + 4 + 2 + 16.
  const byte_list packet_bytes = {0x03, 0x07, 0x80, 0x00, 0x00, 0x01, 0x00, 0x10, 0x00, 0x01, 0xFF, 0xFF,
                                  0x00, 0x10, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05};
  EXPECT_EQ(pack_NetPacket(out, &packet, 1), out + 24);
  EXPECT_EQ(hex_of(out, 24), hex_of(packet_bytes));
  NetPacket packet_in;
  EXPECT_EQ(unpack_NetPacket(packet_bytes.data(), &packet_in, 1), packet_bytes.data() + 24);
  EXPECT_EQ(packet_in.packet_type, 3);
  EXPECT_EQ(packet_in.server_index, 7);
  EXPECT_EQ(packet_in.server_time, int32(0x80000001u));
  EXPECT_EQ(packet_in.flags_required, 16);
  for (int i = 0; i < MAXIMUM_NUMBER_OF_NETWORK_PLAYERS; ++i)
    EXPECT_EQ(packet_in.action_flag_count[i], packet.action_flag_count[i]) << i;

  const NetDistributionPacket distribution = {-3, 7, 1484};
  // -3 is FF FD in 16 bits, and 1484 is 05 CC, since 5 * 256 + 204 = 1484.
  const byte_list distribution_bytes = {0xFF, 0xFD, 0x00, 0x07, 0x05, 0xCC};
  EXPECT_EQ(pack_NetDistributionPacket(out, &distribution, 1), out + 6);
  EXPECT_EQ(hex_of(out, 6), hex_of(distribution_bytes));
  NetDistributionPacket distribution_in;
  unpack_NetDistributionPacket(distribution_bytes.data(), &distribution_in, 1);
  EXPECT_EQ(distribution_in.distribution_type, -3);
  EXPECT_EQ(distribution_in.first_player_index, 7);
  EXPECT_EQ(distribution_in.data_size, 1484);

  const network_audio_header audio = {0, NETWORK_AUDIO_FOR_TEAM_ONLY};
  const byte_list audio_bytes = {0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(pack_network_audio_header(out, &audio, 1), out + 8);
  EXPECT_EQ(hex_of(out, 8), hex_of(audio_bytes));
  // Nonzero reserved bits are handed over as they came, not cleared or refused, and flags with
  // only the top bit set must survive as an unsigned value.
  const byte_list reserved_bytes = {0xDE, 0xAD, 0xBE, 0xEF, 0x80, 0, 0, 0};
  network_audio_header audio_in;
  unpack_network_audio_header(reserved_bytes.data(), &audio_in, 1);
  EXPECT_EQ(audio_in.reserved, 0xDEADBEEFu);
  EXPECT_EQ(audio_in.flags, 0x80000000u);

  const uint32 flags[2] = {0x11223344u, 0xFFFFFFFEu};
  // The last argument here is a length in bytes, unlike the record count the other packers take: 8
  // means two 32-bit flags.
  EXPECT_EQ(pack_action_flags(out, flags, 8), out + 8);
  EXPECT_EQ(hex_of(out, 8), "11223344fffffffe");
  uint32 flags_in[2];
  EXPECT_EQ(unpack_action_flags(out, flags_in, 8), out + 8);
  EXPECT_EQ(flags_in[0], flags[0]);
  EXPECT_EQ(flags_in[1], flags[1]);
}

// A ring packet of three players: two flags, a gone player, one flag.
const byte_list ring_bytes = {
    0x00, 0x02, 0x7F, 0xFF, 0xFF, 0xFF, 0x00, 0x00,                                     // tag 2, sequence, unused
    0x02, 0x01, 0x00, 0x01, 0x23, 0x45, 0x00, 0x01,                                     // phase, server, time, required
    0x00, 0x02, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // counts
    0x11, 0x22, 0x33, 0x44, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00};              // flags
// The flags stand in player order with no separators: the first two belong to player 0 and the
// third to player 2, because player 1's count of -1 adds none. Only the counts tell whose flag is
// whose.
const uint32 ring_flags[3] = {0x11223344u, 0xFFFFFFFFu, 0x80000000u};

TEST(Datagrams, AreWrittenAsTheirLayoutsGiveAndReadBack)
{
  uint8 datagram[ddpMaxData];

  const NetPacket packet = packet_of(2, 1, 0x12345, 1, {2, -1, 1});
  // 44 bytes: 8 for the header with its two unused bytes, 24 for the packet and 3 * 4 for the
  // flags. The assertion stops the test on another size, before 44 bytes of the buffer are
  // compared.
  ASSERT_EQ(write_ring_datagram(datagram, tagCHANGE_RING_PACKET, 0x7FFFFFFF, packet, ring_flags), 44);
  EXPECT_EQ(hex_of(datagram, 44), hex_of(ring_bytes));
  NetPacketHeader header;
  NetPacket packet_in;
  uint32 flags_in[MAXIMUM_FLAGS_PER_NET_PACKET];
  // Starts at a value no sound packet gives, so the check for 3 below shows that the reader set
  // it.
  int16 flag_count = -1;
  // The number of players, 3, is passed in because the datagram does not carry it; the reader
  // needs it to judge the server index and the counts.
  const ring_datagram_check check = read_ring_datagram(ring_bytes.data(), 44, 3, header, packet_in, flags_in,
                                                       flag_count);
  EXPECT_EQ(check.fault, ring_datagram_sound);
  EXPECT_EQ(header.tag, tagCHANGE_RING_PACKET);
  EXPECT_EQ(header.sequence, 0x7FFFFFFF);
  EXPECT_EQ(packet_in.packet_type, RING_PHASE_ROUND);
  EXPECT_EQ(packet_in.server_index, 1);
  EXPECT_EQ(packet_in.server_time, 0x12345);
  EXPECT_EQ(packet_in.action_flag_count[1], -1);
  ASSERT_EQ(flag_count, 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(flags_in[i], ring_flags[i]) << i;

  // An acknowledgement is a header alone: tag 1, the sequence in 4 bytes and the two unused bytes
  // as zeros.
  ASSERT_EQ(write_acknowledgement_datagram(datagram, 5), 8);
  EXPECT_EQ(hex_of(datagram, 8), "0001000000050000");
  ASSERT_TRUE(read_datagram_header(datagram, 8, header));
  EXPECT_EQ(header.tag, tagACKNOWLEDGEMENT);
  EXPECT_EQ(header.sequence, 5);

  const NetDistributionPacket distribution = {1, 3, 3};
  const uint8 data[3] = {'a', 'b', 'c'};
  // 19 bytes: the 8-byte header, 6 bytes of distribution fields, 2 zero bytes, then the 3 bytes of
  // data from offset 16. The writer takes no sequence and puts 0 in its place.
  ASSERT_EQ(write_distribution_datagram(datagram, tagLOSSY_DISTRIBUTION, distribution, data), 19);
  EXPECT_EQ(hex_of(datagram, 19), "00080000000000000001000300030000616263");
  NetDistributionPacket distribution_in;
  const uint8* data_in = nullptr;
  // First player 3 is the last valid index in a game of 4.
  ASSERT_TRUE(read_distribution_datagram(datagram, 19, 4, header, distribution_in, data_in));
  EXPECT_EQ(header.tag, tagLOSSY_DISTRIBUTION);
  EXPECT_EQ(header.sequence, 0);
  EXPECT_EQ(distribution_in.distribution_type, 1);
  EXPECT_EQ(distribution_in.first_player_index, 3);
  EXPECT_EQ(distribution_in.data_size, 3);
  // The reader gives a pointer into the datagram and copies nothing, so the data can be used only
  // as long as the buffer lives and is not written over.
  EXPECT_EQ(data_in, datagram + 16);

  // A network-audio datum: its header, then the sound.
  const byte_list datum = {0, 0, 0, 0, 0, 0, 0, 1, 0x80, 0x7F};
  network_audio_header audio;
  const uint8* sound = nullptr;
  int32 sound_size = -1;
  ASSERT_TRUE(read_network_audio_datum(datum.data(), 10, audio, sound, sound_size));
  EXPECT_EQ(audio.flags, NETWORK_AUDIO_FOR_TEAM_ONLY);
  // As with a distribution, the sound is a view into the datum; its size is what remains after the
  // 8-byte header, 10 - 8 = 2.
  EXPECT_EQ(sound, datum.data() + 8);
  EXPECT_EQ(sound_size, 2);
}

// The fields of a ring datagram as the encoder prints them.
std::string ring_fields(const NetPacketHeader& header, const NetPacket& packet, const uint32* flags, int flag_count)
{
  std::ostringstream out;
  // The two 8-bit fields are cast to int because a stream would print them as characters instead
  // of numbers.
  out << header.tag << ' ' << header.sequence << ' ' << int(packet.packet_type) << ' ' << int(packet.server_index)
      << ' ' << packet.server_time << ' ' << packet.flags_required;
  // All eight counts are printed, including the zeros past the game's players, so the line has a
  // fixed number of fields before the flags begin.
  for (int i = 0; i < MAXIMUM_NUMBER_OF_NETWORK_PLAYERS; ++i)
    out << ' ' << packet.action_flag_count[i];
  for (int i = 0; i < flag_count; ++i)
    out << ' ' << flags[i];
  return out.str();
}

// One ring datagram in unpacked form. The player count is kept beside the packet since it never
// travels in it, and the flags must number the sum of the positive counts, as the writer is given
// no separate length for them.
struct ring_case {
  int16 player_count;
  NetPacketHeader header;
  NetPacket packet;
  std::vector<uint32> flags;
};

// Makes 40 valid ring packets that both directions of the Python comparison use. The values have
// to stay within what read_ring_datagram accepts, because one of the tests requires each case to
// be read as sound.
std::vector<ring_case> ring_cases()
{
  case_values values(26);
  std::vector<ring_case> cases;
  for (int n = 0; n < 40; ++n) {
    ring_case c;
    // Runs through 1 to 8 players and starts again: case 0 has one player, case 7 eight, case 8
    // one. The 40 cases thus cover each game size five times.
    c.player_count = int16(1 + n % MAXIMUM_NUMBER_OF_NETWORK_PLAYERS);
    c.header = {int16(n % 3 == 0 ? tagCHANGE_RING_PACKET : tagRING_PACKET), int32(values.next())};
    std::vector<int16> counts;
    for (int i = 0; i < c.player_count; ++i)
      // The extremes come up in the first cases, the rest at random.
      counts.push_back(int16(n == 0 ? -1 : n == 1 ? MAXIMUM_UPDATES_PER_PACKET : values.below(18) - 1));
    // The server is drawn from the game's own players, since an index equal to the player count is
    // refused. C++ leaves the order in which these arguments are evaluated open, but the expected
    // results come from the stored case and so do not depend on it.
    c.packet = packet_of(uint8(values.below(NUMBER_OF_RING_PHASES)), uint8(values.below(c.player_count)),
                         int32(values.next()), int16(values.below(MAXIMUM_UPDATES_PER_PACKET + 1)), counts);
    // Adds as many flags as the counts call for. A count of -1 or 0 skips the inner loop, so case
    // 0 has no flags, while case 1, with two players of 16, has 32.
    for (int16 count : counts)
      for (int k = 0; k < count; ++k)
        c.flags.push_back(values.next());
    cases.push_back(c);
  }
  return cases;
}

TEST(Datagrams, PythonStructReadsTheDatagramsWeWrite)
{
  // The two lists run in parallel: expected[i] is the answer wanted for lines[i], so a push to one
  // needs a push to the other.
  std::vector<std::string> lines;
  std::vector<std::string> expected;
  uint8 datagram[ddpMaxData];

  for (const ring_case& c : ring_cases()) {
    const uint16 size = write_ring_datagram(datagram, c.header.tag, c.header.sequence, c.packet, c.flags.data());
    // Before any flag come 8 bytes of header and 24 of packet, hence 32. Checking the size here
    // also guards the hex conversion that uses it.
    ASSERT_EQ(size, 32 + 4 * c.flags.size());
    lines.push_back("unpack ring " + hex_of(datagram, size));
    expected.push_back(ring_fields(c.header, c.packet, c.flags.data(), int(c.flags.size())));
  }

  case_values values(9);
  for (int32 sequence : {0, 1, -1, 0x7FFFFFFF, int32(values.next())}) {
    // The buffer is filled while the arguments are evaluated, which is complete before hex_of
    // reads it, and the writer's return value serves as the length.
    lines.push_back("unpack ack " + hex_of(datagram, write_acknowledgement_datagram(datagram, sequence)));
    expected.push_back("1 " + std::to_string(sequence));
  }

  // The sizes run from no data up to a full datagram. The cast to int gives the braced list one
  // element type, which the range loop needs to deduce it.
  for (int16 data_size : {0, 1, 17, 700, int(MAXIMUM_DISTRIBUTION_DATA_SIZE)}) {
    byte_list data;
    for (int i = 0; i < data_size; ++i)
      data.push_back(uint8(values.next()));
    const NetDistributionPacket distribution = {int16(values.next()), int16(values.below(8)), data_size};
    // Odd sizes go out as lossless and even ones as lossy, so 1 and 17 cover one tag and 0 and 700
    // the other.
    const int16 tag = data_size % 2 ? tagLOSSLESS_DISTRIBUTION : tagLOSSY_DISTRIBUTION;
    const uint16 size = write_distribution_datagram(datagram, tag, distribution, data.data());
    ASSERT_EQ(size, 16 + data_size);
    lines.push_back("unpack distribution " + hex_of(datagram, size));
    expected.push_back(std::to_string(tag) + " 0 " + std::to_string(distribution.distribution_type) + " " +
                       std::to_string(distribution.first_player_index) + " " + std::to_string(data_size) + " " +
                       hex_of(data));
  }

  for (uint32 flags : {0u, 1u, 0xFFFFFFFFu}) {
    const network_audio_header audio = {0, flags};
    // The returned end is where the sound starts; one byte is appended there, and the length is
    // then taken from the moved pointer.
    uint8* end = pack_network_audio_header(datagram, &audio, 1);
    *end++ = 0x80;
    lines.push_back("unpack audio " + hex_of(datagram, size_t(end - datagram)));
    expected.push_back("0 " + std::to_string(flags) + " 80");
  }

  // All requests go through a single call, and answers are matched to them by position.
  const std::vector<std::string> answers = run_datagram_struct(lines);
  // An assertion, because the loop indexes expected and lines by the number of answers; it also
  // makes the test fail, not pass with nothing compared, when the script gives no output.
  ASSERT_EQ(answers.size(), expected.size()) << "python3 and tests/network/datagram_struct.py must run";
  for (size_t i = 0; i < answers.size(); ++i)
    EXPECT_EQ(answers[i], expected[i]) << lines[i];
}

TEST(Datagrams, WeReadTheDatagramsPythonStructWrites)
{
  // Kept in a variable because the cases are walked twice, once to write the requests and once to
  // check the answers.
  const std::vector<ring_case> rings = ring_cases();
  std::vector<std::string> lines;
  for (const ring_case& c : rings) {
    std::ostringstream line;
    line << "pack ring " << ring_fields(c.header, c.packet, c.flags.data(), int(c.flags.size()));
    lines.push_back(line.str());
  }
  case_values values(10);
  struct distribution_case {
    int16 tag, type, first;
    byte_list data;
  };
  std::vector<distribution_case> distributions;
  for (int16 data_size : {0, 5, 333, int(MAXIMUM_DISTRIBUTION_DATA_SIZE)}) {
    distribution_case d = {tagLOSSY_DISTRIBUTION, int16(values.next()), int16(values.below(8)), {}};
    for (int i = 0; i < data_size; ++i)
      d.data.push_back(uint8(values.next()));
    distributions.push_back(d);
    // The literal 8 is the value of tagLOSSY_DISTRIBUTION, the tag stored in the case and compared
    // after reading.
    lines.push_back("pack distribution 8 " + std::to_string(d.type) + " " + std::to_string(d.first) + " " +
                    hex_of(d.data));
  }
  lines.push_back("pack ack -7");
  // 4294967295 is the largest 32-bit value, 0xFFFFFFFF, for the reserved field; then come flags of
  // 1 and two bytes of sound.
  lines.push_back("pack audio 4294967295 1 00ff");

  const std::vector<std::string> answers = run_datagram_struct(lines);
  ASSERT_EQ(answers.size(), lines.size()) << "python3 and tests/network/datagram_struct.py must run";

  // Walks the answers in the order the requests were pushed: the ring cases, the distributions,
  // the acknowledgement, the audio. Adding a request in the middle means reading its answer at the
  // same place below.
  size_t at = 0;
  for (const ring_case& c : rings) {
    const byte_list datagram = bytes_of_hex(answers[at++]);
    NetPacketHeader header;
    NetPacket packet;
    uint32 flags[MAXIMUM_FLAGS_PER_NET_PACKET];
    int16 flag_count = 0;
    const ring_datagram_check check =
        read_ring_datagram(datagram.data(), int32(datagram.size()), c.player_count, header, packet, flags, flag_count);
    // at has already moved on, so at - 1 names the request that gave this datagram. Stopping here
    // keeps the fields of a refused packet from being compared.
    ASSERT_EQ(check.fault, ring_datagram_sound) << lines[at - 1];
    // Comparing the printed forms covers the header, the packet and the flags at once, and a
    // mismatch shows both lines in full.
    EXPECT_EQ(ring_fields(header, packet, flags, flag_count),
              ring_fields(c.header, c.packet, c.flags.data(), int(c.flags.size())));
  }
  for (const distribution_case& d : distributions) {
    const byte_list datagram = bytes_of_hex(answers[at++]);
    NetPacketHeader header;
    NetDistributionPacket distribution;
    const uint8* data = nullptr;
    // Eight players are claimed because the first player was drawn for a game of up to eight; a
    // smaller number would refuse some of the cases.
    ASSERT_TRUE(read_distribution_datagram(datagram.data(), int32(datagram.size()), 8, header, distribution, data));
    EXPECT_EQ(header.tag, d.tag);
    EXPECT_EQ(header.sequence, 0);
    EXPECT_EQ(distribution.distribution_type, d.type);
    EXPECT_EQ(distribution.first_player_index, d.first);
    EXPECT_EQ(hex_of(data, size_t(distribution.data_size)), hex_of(d.data));
  }
  const byte_list ack = bytes_of_hex(answers[at++]);
  NetPacketHeader header;
  ASSERT_TRUE(read_datagram_header(ack.data(), int32(ack.size()), header));
  EXPECT_EQ(header.tag, tagACKNOWLEDGEMENT);
  EXPECT_EQ(header.sequence, -7);
  const byte_list datum = bytes_of_hex(answers[at++]);
  network_audio_header audio;
  const uint8* sound = nullptr;
  int32 sound_size = 0;
  ASSERT_TRUE(read_network_audio_datum(datum.data(), int32(datum.size()), audio, sound, sound_size));
  EXPECT_EQ(audio.reserved, 0xFFFFFFFFu);
  EXPECT_EQ(audio.flags, 1u);
  EXPECT_EQ(hex_of(sound, size_t(sound_size)), "00ff");
}

TEST(Datagrams, TooShortOrTooLongAreRefused)
{
  // One byte more than the largest payload, so that even the oversized length of 1501 describes
  // memory that exists. Its zeros also read as a distribution with no data and first player 0.
  byte_list big(ddpMaxData + 1, 0);
  NetPacketHeader header;
  struct sized {
    int32 size;
    bool taken;
  };
  // Only a datagram with its whole header and no more than the largest
  // payload is one of the game's: an acknowledgement of 8 bytes is, one of 7
  // is not.
  for (const sized& s : std::vector<sized>{{-1, false}, {0, false}, {7, false}, {8, true}, {1500, true}, {1501, false}})
    EXPECT_EQ(read_datagram_header(big.data(), s.size, header), s.taken) << s.size;

  NetPacket packet;
  uint32 flags[MAXIMUM_FLAGS_PER_NET_PACKET];
  int16 flag_count = 0;
  byte_list ring = ring_bytes;
  // Zeros pad the 44-byte packet to 1501 bytes, so the longer sizes below pass a true length.
  ring.resize(ddpMaxData + 1, 0);
  const struct {
    int32 size;
    ring_datagram_fault fault;
  } ring_sizes[] = {
      {7, ring_datagram_truncated},     {31, ring_datagram_truncated}, // no whole packet
      {43, ring_datagram_truncated},                                   // the last flag cut short
      {44, ring_datagram_sound},        {48, ring_datagram_sound},     // bytes past the flags are not read
      {1500, ring_datagram_sound},      {1501, ring_datagram_oversized},
  };
  for (const auto& s : ring_sizes) {
    const ring_datagram_check check = read_ring_datagram(ring.data(), s.size, 3, header, packet, flags, flag_count);
    EXPECT_EQ(check.fault, s.fault) << s.size;
    // A refusal must leave a flag count of 0. The 1501-byte case shows this best: the sound reads
    // before it left the count at 3, so the reader has to reset it.
    if (s.fault != ring_datagram_sound) {
      EXPECT_EQ(flag_count, 0) << s.size;
    }
  }

  NetDistributionPacket distribution;
  const uint8* data = nullptr;
  // 14 bytes hold all the fields of a distribution with no data, and its first player is valid in
  // a game of 4. It is refused for length alone, as the two bytes after the fields are part of the
  // 16 required.
  const byte_list small = bytes_of_hex("0008000000000000000100030000");
  EXPECT_FALSE(read_distribution_datagram(small.data(), 14, 4, header, distribution, data));
  EXPECT_FALSE(read_distribution_datagram(big.data(), 15, 4, header, distribution, data));
  EXPECT_TRUE(read_distribution_datagram(big.data(), 16, 4, header, distribution, data)); // no data
  EXPECT_FALSE(read_distribution_datagram(big.data(), 1501, 4, header, distribution, data));

  network_audio_header audio;
  const uint8* sound = nullptr;
  int32 sound_size = -1;
  EXPECT_FALSE(read_network_audio_datum(big.data(), 7, audio, sound, sound_size));
  // Sizes are signed, so a negative one has to be refused as such and not be taken for a huge
  // unsigned length.
  EXPECT_FALSE(read_network_audio_datum(big.data(), -1, audio, sound, sound_size));
  EXPECT_TRUE(read_network_audio_datum(big.data(), 8, audio, sound, sound_size));
  EXPECT_EQ(sound_size, 0);
}

TEST(Datagrams, RingPacketsWithCountsOrIndexesOutOfRangeAreRefused)
{
  // The pinned ring packet of three players with one field changed.
  struct change {
    const char* what;
    // Offset from the start of the datagram: 8 is the phase, 9 the server, 14 the required flags,
    // and the count of player p is at 16 + 2 * p, so 22 is player 3.
    size_t offset;
    std::vector<uint8> bytes;
    ring_datagram_fault fault;
    // The player whose count is at fault; it is 0 for the faults that concern no count.
    int16 index;
    // The offending value as read, or for a truncated packet the size of the datagram. With player
    // 0 raised to 16 the counts ask for 16 + 0 + 1 = 17 flags, 32 + 68 = 100 bytes, and the 44
    // present are reported.
    int32 value;
  } changes[] = {
      {"phase 5", 8, {5}, ring_datagram_bad_phase, 0, 5},
      {"phase 255", 8, {255}, ring_datagram_bad_phase, 0, 255},
      {"server past the players", 9, {3}, ring_datagram_bad_server, 0, 3},
      {"17 flags required", 14, {0x00, 0x11}, ring_datagram_bad_flags_required, 0, 17},
      {"-1 flags required", 14, {0xFF, 0xFF}, ring_datagram_bad_flags_required, 0, -1},
      {"a count of -2", 18, {0xFF, 0xFE}, ring_datagram_bad_count, 1, -2},
      {"a count of 17", 20, {0x00, 0x11}, ring_datagram_bad_count, 2, 17},
      {"a count for no player", 22, {0x00, 0x01}, ring_datagram_bad_count, 3, 1},
      {"a gone player past the players", 30, {0xFF, 0xFF}, ring_datagram_bad_count, 7, -1},
      {"counts past the flags held", 16, {0x00, 0x10}, ring_datagram_truncated, 0, 44},
      {"a player adding no flags", 20, {0x00, 0x00}, ring_datagram_sound, 0, 0},
  };
  for (const change& c : changes) {
    // A fresh copy for each row, so that one change is tested at a time and the fault can come
    // only from it.
    byte_list datagram = ring_bytes;
    std::memcpy(&datagram[c.offset], c.bytes.data(), c.bytes.size());
    NetPacketHeader header;
    NetPacket packet;
    uint32 flags[MAXIMUM_FLAGS_PER_NET_PACKET];
    int16 flag_count = 0;
    const ring_datagram_check check =
        read_ring_datagram(datagram.data(), int32(datagram.size()), 3, header, packet, flags, flag_count);
    EXPECT_EQ(check.fault, c.fault) << c.what;
    EXPECT_EQ(check.index, c.index) << c.what;
    EXPECT_EQ(check.value, c.value) << c.what;
  }

  // A full packet: 8 players of 16 flags each.
  NetPacket full = packet_of(2, 7, 0, 16, {16, 16, 16, 16, 16, 16, 16, 16});
  std::vector<uint32> all_flags(MAXIMUM_FLAGS_PER_NET_PACKET, 0xA5A5A5A5u);
  uint8 datagram[ddpMaxData];
  const uint16 size = write_ring_datagram(datagram, tagRING_PACKET, 1, full, all_flags.data());
  // 8 * 16 = 128 flags make 32 + 512 = 544 bytes, well below the largest payload: the flag array
  // fills up before the datagram does.
  EXPECT_EQ(size, 32 + 4 * MAXIMUM_FLAGS_PER_NET_PACKET);
  NetPacketHeader header;
  NetPacket packet;
  uint32 flags[MAXIMUM_FLAGS_PER_NET_PACKET];
  int16 flag_count = 0;
  EXPECT_EQ(read_ring_datagram(datagram, size, 8, header, packet, flags, flag_count).fault, ring_datagram_sound);
  EXPECT_EQ(flag_count, MAXIMUM_FLAGS_PER_NET_PACKET);
  // The same packet in a game of seven names a server and a count past them.
  EXPECT_EQ(read_ring_datagram(datagram, size, 7, header, packet, flags, flag_count).fault, ring_datagram_bad_server);
}

TEST(Datagrams, ADistributionsDataMustFitItsDatagram)
{
  // The extra byte past the largest payload is a guard: filled with 0x5A, it shows whether the
  // writer runs over the end.
  uint8 datagram[ddpMaxData + 1];
  std::memset(datagram, 0x5A, sizeof datagram);
  byte_list data(MAXIMUM_DISTRIBUTION_DATA_SIZE + 1, 0x33);

  // More than one datagram carries, or a negative size, is not written.
  for (int16 size : {int16(MAXIMUM_DISTRIBUTION_DATA_SIZE + 1), int16(-1), int16(0x7FFF)}) {
    const NetDistributionPacket distribution = {1, 0, size};
    // A refused write returns 0 and must leave the buffer as it was, so the size has to be checked
    // before the first byte is stored.
    EXPECT_EQ(write_distribution_datagram(datagram, tagLOSSY_DISTRIBUTION, distribution, data.data()), 0) << size;
    EXPECT_EQ(datagram[0], 0x5A) << size;
  }
  const NetDistributionPacket largest = {1, 2, MAXIMUM_DISTRIBUTION_DATA_SIZE};
  // The largest data and the 16 bytes in front of it fill a datagram exactly: 1484 + 16 = 1500.
  ASSERT_EQ(write_distribution_datagram(datagram, tagLOSSY_DISTRIBUTION, largest, data.data()), ddpMaxData);
  EXPECT_EQ(datagram[ddpMaxData], 0x5A);

  NetPacketHeader header;
  NetDistributionPacket distribution;
  const uint8* in = nullptr;
  EXPECT_TRUE(read_distribution_datagram(datagram, ddpMaxData, 4, header, distribution, in));
  EXPECT_EQ(distribution.data_size, MAXIMUM_DISTRIBUTION_DATA_SIZE);
  // The datagram one byte short of the data its header claims.
  EXPECT_FALSE(read_distribution_datagram(datagram, ddpMaxData - 1, 4, header, distribution, in));

  // Sizes and first players in the distribution header of a 19-byte datagram
  // of a game of four.
  struct field {
    const char* what;
    // Within the datagram the first player is at offset 10 and the data size at 12, both 16 bits
    // with the high byte first.
    size_t offset;
    uint8 high, low;
    bool taken;
  } fields[] = {
      {"the data it holds", 12, 0x00, 0x03, true},
      {"less data than it holds", 12, 0x00, 0x02, true},
      {"a byte more than it holds", 12, 0x00, 0x04, false},
      {"a negative size", 12, 0xFF, 0xFF, false},
      {"the largest size", 12, 0x7F, 0xFF, false},
      {"the last player", 10, 0x00, 0x03, true},
      {"a player past the game's", 10, 0x00, 0x04, false},
      {"a negative player", 10, 0xFF, 0xFF, false},
  };
  for (const field& f : fields) {
    // Type 1, first player 3, size 3 and the data abc. It is rebuilt for each row so only the
    // field under test differs, and the data pointer is cleared so a value left from an earlier
    // row cannot hide a change.
    byte_list bytes = bytes_of_hex("00080000000000000001000300030000616263");
    bytes[f.offset] = f.high;
    bytes[f.offset + 1] = f.low;
    in = nullptr;
    EXPECT_EQ(read_distribution_datagram(bytes.data(), 19, 4, header, distribution, in), f.taken) << f.what;
    if (f.taken) {
      // Whatever size is accepted, the 16 bytes and the data must end within the 19 received. A
      // size of 2 passes and leaves one byte unused; a size of 4 would need 20.
      EXPECT_LE(16 + distribution.data_size, 19) << f.what;
    } else {
      // On refusal the reader must leave the data pointer untouched, so a caller is not handed a
      // view into a datagram that was turned down.
      EXPECT_EQ(in, nullptr) << f.what;
    }
  }
}

TEST(DatagramsDeathTest, FlagsOfALengthThatIsNoWholeWordStopTheProgram)
{
  // In this style GoogleTest starts the test program afresh for the child instead of only forking,
  // which avoids trouble with threads already running. It has to be set before the first
  // EXPECT_DEATH.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  uint8 bytes[8] = {0};
  uint32 flags[2] = {0, 0};
  // The length is in bytes and must be a multiple of 4: 6 leaves 2 over and 3 leaves 3. The text
  // is matched against what the dying child prints to standard error, so it depends on the wording
  // of the assertion.
  EXPECT_DEATH(pack_action_flags(bytes, flags, 6), "Assertion failed: length % sizeof");
  EXPECT_DEATH(unpack_action_flags(bytes, flags, 3), "Assertion failed: length % sizeof");
}

} // namespace
