// Fuzz target: a game datagram from a peer, read as each kind the ring takes
// (header, ring packet, distribution) and as a network-audio datum. The first
// input byte gives the game's player count (1 to 8); the rest is the datagram,
// in a buffer of exactly its size.
//
// What must hold: nothing is read outside the datagram; a ring packet read
// sound has its counts and server inside the game and writes back to the
// same bytes (the two unused ones aside) up to its last flag; a distribution
// read sound has its data inside the datagram and writes back its tag, its
// distribution header and its data; an audio datum's sound is what follows
// its header.
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "network_data_formats.h"

namespace {

// Bytes from to up to end the same in both.
void compare_written(const uint8* read, const uint8* written, size_t from, size_t end, const char* kind)
{
  for (size_t i = from; i < end; ++i)
    if (read[i] != written[i])
      fuzz::fail("%s written back differs at byte %zu: %02x, read %02x", kind, i, written[i], read[i]);
}

void read_ring(const std::vector<uint8>& datagram, int16 player_count)
{
  NetPacketHeader header;
  NetPacket packet;
  uint32 flags[MAXIMUM_FLAGS_PER_NET_PACKET];
  int16 flag_count = -1;
  const int32 size = int32(datagram.size());
  const ring_datagram_check check = read_ring_datagram(datagram.data(), size, player_count, header, packet, flags,
                                                       flag_count);
  if (check.fault != ring_datagram_sound) {
    if (flag_count != 0)
      fuzz::fail("a refused ring packet gave %d flags", flag_count);
    return;
  }
  if (packet.server_index >= player_count || packet.packet_type >= NUMBER_OF_RING_PHASES ||
      packet.flags_required < 0 || packet.flags_required > MAXIMUM_UPDATES_PER_PACKET)
    fuzz::fail("a ring packet read sound with phase %d, server %d, %d flags required", packet.packet_type,
               packet.server_index, packet.flags_required);
  int32 words = 0;
  for (int i = 0; i < MAXIMUM_NUMBER_OF_NETWORK_PLAYERS; ++i) {
    const int16 count = packet.action_flag_count[i];
    if (count < -1 || count > MAXIMUM_UPDATES_PER_PACKET || (i >= player_count && count != 0))
      fuzz::fail("a ring packet read sound with count %d for slot %d of %d players", count, i, player_count);
    words += count > 0 ? count : 0;
  }
  if (words != flag_count || RING_FLAGS_OFFSET + 4 * words > size)
    fuzz::fail("a ring packet of %d bytes read sound with %d flags (%d counted)", size, flag_count, words);
  uint8 written[ddpMaxData];
  const uint16 written_size = write_ring_datagram(written, header.tag, header.sequence, packet, flags);
  if (written_size != RING_FLAGS_OFFSET + 4 * words)
    fuzz::fail("a ring packet of %d flags written in %u bytes", words, written_size);
  // The unused bytes at 6 and 7 aside.
  compare_written(datagram.data(), written, 0, 6, "a ring packet");
  compare_written(datagram.data(), written, 8, written_size, "a ring packet");
}

void read_distribution(const std::vector<uint8>& datagram, int16 player_count)
{
  NetPacketHeader header;
  NetDistributionPacket distribution;
  const uint8* data = nullptr;
  const int32 size = int32(datagram.size());
  if (!read_distribution_datagram(datagram.data(), size, player_count, header, distribution, data))
    return;
  if (distribution.data_size < 0 || DISTRIBUTION_DATA_OFFSET + distribution.data_size > size ||
      data != datagram.data() + DISTRIBUTION_DATA_OFFSET)
    fuzz::fail("a distribution of %d bytes read sound with %d bytes of data", size, distribution.data_size);
  if (distribution.first_player_index < 0 || distribution.first_player_index >= player_count)
    fuzz::fail("a distribution from player %d of %d", distribution.first_player_index, player_count);
  uint8 written[ddpMaxData];
  const uint16 written_size = write_distribution_datagram(written, header.tag, distribution, data);
  if (written_size != DISTRIBUTION_DATA_OFFSET + distribution.data_size)
    fuzz::fail("a distribution of %d bytes of data written in %u bytes", distribution.data_size, written_size);
  // A distribution is written with sequence 0, whatever came: the tag, then
  // the distribution header.
  compare_written(datagram.data(), written, 0, 2, "a distribution");
  compare_written(datagram.data(), written, 8, 14, "a distribution");
  compare_written(datagram.data(), written, 16, written_size, "a distribution");
}

void read_audio(const std::vector<uint8>& datum)
{
  network_audio_header header;
  const uint8* sound = nullptr;
  int32 sound_size = -1;
  const int32 size = int32(datum.size());
  if (!read_network_audio_datum(datum.data(), size, header, sound, sound_size)) {
    if (size >= int32(SIZEOF_network_audio_header))
      fuzz::fail("an audio datum of %d bytes refused", size);
    return;
  }
  if (sound != datum.data() + SIZEOF_network_audio_header || sound_size != size - int32(SIZEOF_network_audio_header))
    fuzz::fail("an audio datum of %d bytes gave %d bytes of sound", size, sound_size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static bool prepared = false;
  if (!prepared) {
    fuzz::prepare_process();
    prepared = true;
  }
  // Past one byte more than any datagram, every size is refused alike.
  if (size < 1 || size > size_t(ddpMaxData) + 2)
    return 0;
  const int16 player_count = int16(1 + data[0] % MAXIMUM_NUMBER_OF_NETWORK_PLAYERS);
  const std::vector<uint8> datagram(data + 1, data + size);

  NetPacketHeader header;
  const bool has_header = read_datagram_header(datagram.data(), int32(datagram.size()), header);
  if (has_header != (datagram.size() >= size_t(NET_DATAGRAM_HEADER_SIZE) && datagram.size() <= size_t(ddpMaxData)))
    fuzz::fail("a datagram of %zu bytes read %s a header", datagram.size(), has_header ? "with" : "without");
  read_ring(datagram, player_count);
  read_distribution(datagram, player_count);
  read_audio(datagram);
  return 0;
}
