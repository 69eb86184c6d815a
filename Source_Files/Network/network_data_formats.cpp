/*
 * Turns the records of ring, acknowledgement, distribution and network-audio messages into
 * big-endian bytes and back, and builds and checks whole datagrams from them. The field tables
 * describe the records for the pack and unpack routines, which the writers call in stream order,
 * starting with write_header. The readers check the size before the first unpack, and check a
 * count or data size before it decides how much more is read. No state is kept between calls:
 * results go to the caller's buffers and references.
 */
#include "network_data_formats.h"

#include <cstring>

#include "Packing.h"
#include "csalerts.h"
#include "stored_record.h"

namespace {

constexpr stored_field NetPacketHeader_fields[] = {
    STORED_INTEGER(NetPacketHeader, tag),
    STORED_INTEGER(NetPacketHeader, sequence),
};
STORED_LAYOUT(NetPacketHeader);

// The packed size is 1 + 1 + 4 + 2 + 8 * 2 = 24 bytes. The struct in memory may also hold padding,
// so it must go through these fields and never be copied whole.
constexpr stored_field NetPacket_fields[] = {
    STORED_INTEGER(NetPacket, packet_type),    STORED_INTEGER(NetPacket, server_index),
    STORED_INTEGER(NetPacket, server_time),    STORED_INTEGER(NetPacket, flags_required),
    STORED_INTEGER(NetPacket, action_flag_count),
};
STORED_LAYOUT(NetPacket);

constexpr stored_field NetDistributionPacket_fields[] = {
    STORED_INTEGER(NetDistributionPacket, distribution_type),
    STORED_INTEGER(NetDistributionPacket, first_player_index),
    STORED_INTEGER(NetDistributionPacket, data_size),
};
STORED_LAYOUT(NetDistributionPacket);

constexpr stored_field network_audio_header_fields[] = {
    STORED_INTEGER(network_audio_header, reserved),
    STORED_INTEGER(network_audio_header, flags),
};
STORED_LAYOUT(network_audio_header);

static_assert(RING_PACKET_OFFSET + SIZEOF_NetPacket == RING_FLAGS_OFFSET, "the flags follow the ring packet");
static_assert(DISTRIBUTION_HEADER_OFFSET + SIZEOF_NetDistributionPacket + 2 == DISTRIBUTION_DATA_OFFSET,
              "two unused bytes lie between the distribution's header and its data");
// With 8 players of 16 flags each this is 32 + 4 * 128 = 544 bytes.
static_assert(RING_FLAGS_OFFSET + 4 * MAXIMUM_FLAGS_PER_NET_PACKET < ddpMaxData,
              "the fullest ring packet fits one datagram");

// The header and the two unused bytes after it.
uint8* write_header(uint8* datagram, int16 tag, int32 sequence)
{
  // The packed header takes 6 bytes; the two zeros bring the body to offset 8, where the readers
  // look for it.
  const NetPacketHeader header = {tag, sequence};
  uint8* S = pack_NetPacketHeader(datagram, &header, 1);
  *S++ = 0;
  *S++ = 0;
  return S;
}

} // namespace

STORED_FORM_ROUTINES(NetPacketHeader, vassert)
STORED_FORM_ROUTINES(NetPacket, vassert)
STORED_FORM_ROUTINES(NetDistributionPacket, vassert)
STORED_FORM_ROUTINES(network_audio_header, vassert)

uint8* pack_action_flags(uint8* Stream, const uint32* flags, int32 length)
{
  vassert(length >= 0);
  vassert(length % sizeof(uint32) == 0);
  // The length counts bytes but the loop counts words: a length of 12 moves flags[0] to flags[2].
  for (int32 i = 0; i < length / 4; ++i)
    pack_be_uint32(Stream, flags[i]);
  return Stream;
}

const uint8* unpack_action_flags(const uint8* Stream, uint32* flags, int32 length)
{
  vassert(length >= 0);
  vassert(length % sizeof(uint32) == 0);
  for (int32 i = 0; i < length / 4; ++i)
    unpack_be_uint32(Stream, flags[i]);
  return Stream;
}

uint16 write_ring_datagram(uint8* datagram, int16 tag, int32 sequence, const NetPacket& packet,
                           const uint32* action_flags)
{
  // The flags lie end to end with no gaps, so their total is the sum of the positive counts. A
  // count of -1 marks a player gone and adds no words: counts 3, -1, 2 give 5 words, or 20 bytes.
  int32 flag_count = 0;
  for (int i = 0; i < MAXIMUM_NUMBER_OF_NETWORK_PLAYERS; ++i) {
    const int16 count = packet.action_flag_count[i];
    vassert(count >= -1 && count <= MAXIMUM_UPDATES_PER_PACKET);
    if (count > 0)
      flag_count += count;
  }
  uint8* S = write_header(datagram, tag, sequence);
  S = pack_NetPacket(S, &packet, 1);
  S = pack_action_flags(S, action_flags, 4 * flag_count);
  const ptrdiff_t size = S - datagram;
  vassert(size < ddpMaxData);
  return uint16(size);
}

uint16 write_acknowledgement_datagram(uint8* datagram, int32 sequence)
{
  return uint16(write_header(datagram, tagACKNOWLEDGEMENT, sequence) - datagram);
}

uint16 write_distribution_datagram(uint8* datagram, int16 tag, const NetDistributionPacket& distribution,
                                   const uint8* data)
{
  // Checked before the first write, so a refused distribution leaves the buffer as it was, and the
  // copy below cannot run past ddpMaxData: 16 + 1484 = 1500.
  if (distribution.data_size < 0 || distribution.data_size > MAXIMUM_DISTRIBUTION_DATA_SIZE)
    return 0;
  uint8* S = write_header(datagram, tag, 0);
  S = pack_NetDistributionPacket(S, &distribution, 1);
  *S++ = 0;
  *S++ = 0;
  if (distribution.data_size > 0)
    std::memcpy(S, data, size_t(distribution.data_size));
  return uint16(DISTRIBUTION_DATA_OFFSET + distribution.data_size);
}

bool read_datagram_header(const uint8* datagram, int32 size, NetPacketHeader& header)
{
  if (size < NET_DATAGRAM_HEADER_SIZE || size > ddpMaxData)
    return false;
  unpack_NetPacketHeader(datagram, &header, 1);
  return true;
}

ring_datagram_check read_ring_datagram(const uint8* datagram, int32 size, int16 player_count,
                                       NetPacketHeader& header, NetPacket& packet,
                                       uint32 (&action_flags)[MAXIMUM_FLAGS_PER_NET_PACKET], int16& flag_count)
{
  vassert(player_count >= 1 && player_count <= MAXIMUM_NUMBER_OF_NETWORK_PLAYERS);
  flag_count = 0;
  if (size > ddpMaxData)
    return {ring_datagram_oversized, 0, size};
  // The fixed part is 32 bytes, so both unpacks below stay inside the datagram. Whether the flags
  // fit can be told only after the counts are read.
  if (size < RING_FLAGS_OFFSET)
    return {ring_datagram_truncated, 0, size};
  unpack_NetPacketHeader(datagram, &header, 1);
  unpack_NetPacket(datagram + RING_PACKET_OFFSET, &packet, 1);

  // The phase and the server index are unsigned bytes, so an upper bound is enough for them; the
  // signed fields below need both bounds.
  if (packet.packet_type >= NUMBER_OF_RING_PHASES)
    return {ring_datagram_bad_phase, 0, packet.packet_type};
  if (packet.server_index >= player_count)
    return {ring_datagram_bad_server, 0, packet.server_index};
  if (packet.flags_required < 0 || packet.flags_required > MAXIMUM_UPDATES_PER_PACKET)
    return {ring_datagram_bad_flags_required, 0, packet.flags_required};
  int32 words = 0;
  for (int16 i = 0; i < MAXIMUM_NUMBER_OF_NETWORK_PLAYERS; ++i) {
    const int16 count = packet.action_flag_count[i];
    // Slots past player_count must hold exactly 0, not even -1. Together with the limit of 16 per
    // player this keeps words at 128 or less, which is what action_flags can hold.
    const bool allowed = i < player_count ? count >= -1 && count <= MAXIMUM_UPDATES_PER_PACKET : count == 0;
    if (!allowed)
      return {ring_datagram_bad_count, i, count};
    if (count > 0)
      words += count;
  }
  if (RING_FLAGS_OFFSET + 4 * words > size)
    return {ring_datagram_truncated, 0, size};
  unpack_action_flags(datagram + RING_FLAGS_OFFSET, action_flags, 4 * words);
  flag_count = int16(words);
  return {ring_datagram_sound, 0, 0};
}

bool read_distribution_datagram(const uint8* datagram, int32 size, int16 player_count, NetPacketHeader& header,
                                NetDistributionPacket& distribution, const uint8*& data)
{
  if (size < DISTRIBUTION_DATA_OFFSET || size > ddpMaxData)
    return false;
  // Unpacked into locals first, so the caller's header, distribution and data stay unchanged when
  // the datagram is refused.
  NetPacketHeader h;
  NetDistributionPacket d;
  unpack_NetPacketHeader(datagram, &h, 1);
  unpack_NetDistributionPacket(datagram + DISTRIBUTION_HEADER_OFFSET, &d, 1);
  // The size is already known to be at least 16, so the subtraction cannot go negative. A datagram
  // of 20 bytes allows a data_size of up to 4; bytes beyond data_size are tolerated.
  if (d.data_size < 0 || d.data_size > size - DISTRIBUTION_DATA_OFFSET)
    return false;
  if (d.first_player_index < 0 || d.first_player_index >= player_count)
    return false;
  header = h;
  distribution = d;
  // Points into the datagram itself, so it is valid only as long as the caller's buffer.
  data = datagram + DISTRIBUTION_DATA_OFFSET;
  return true;
}

bool read_network_audio_datum(const uint8* datum, int32 size, network_audio_header& header, const uint8*& sound,
                              int32& sound_size)
{
  if (size < int32(SIZEOF_network_audio_header))
    return false;
  unpack_network_audio_header(datum, &header, 1);
  sound = datum + SIZEOF_network_audio_header;
  // A datum that is only a header is accepted, with a sound_size of 0.
  sound_size = size - int32(SIZEOF_network_audio_header);
  return true;
}
