// The records of the game datagrams and of network audio, big-endian and
// packed field by field, with the readers and writers of whole datagrams.
//
// A datagram comes from a peer: the readers check every size, count and index
// in it against the datagram and the game before anything of it is used, and
// a datagram that fails is refused whole.
#ifndef CORVANE_NETWORK_DATA_FORMATS_H
#define CORVANE_NETWORK_DATA_FORMATS_H

#include <cstddef>

#include "cstypes.h"
#include "network.h" // MAXIMUM_NUMBER_OF_NETWORK_PLAYERS: a ring packet's player slots

// The largest datagram payload, in both directions.
const int16 ddpMaxData = 1500;

// The most action flags one player adds to a ring round.
const int16 MAXIMUM_UPDATES_PER_PACKET = 16;
// The most action flags one ring packet carries.
const int MAXIMUM_FLAGS_PER_NET_PACKET = MAXIMUM_NUMBER_OF_NETWORK_PLAYERS * MAXIMUM_UPDATES_PER_PACKET;

// What a datagram is, by its header's tag.
enum {
  tagRING_PACKET = 0,
  tagACKNOWLEDGEMENT = 1,
  tagCHANGE_RING_PACKET = 2, // a ring packet from a new previous player
  tagLOSSY_DISTRIBUTION = 8,
  tagLOSSLESS_DISTRIBUTION = 9
};

// The phases of the ring (a ring packet's packet_type).
enum {
  RING_PHASE_FORMING = 0,
  RING_PHASE_STARTING = 1,
  RING_PHASE_ROUND = 2,
  RING_PHASE_ENDING = 3,
  RING_PHASE_ENDED = 4,
  NUMBER_OF_RING_PHASES
};

struct NetPacketHeader {
  int16 tag;
  int32 sequence; // 0 in distributions
};
const size_t SIZEOF_NetPacketHeader = 6;

struct NetPacket {
  uint8 packet_type;  // the ring phase
  uint8 server_index; // topology index of the ring's server
  int32 server_time;  // the server's net time when it sent the round
  int16 flags_required;
  // Flags carried per player, -1 for a player gone from the ring.
  int16 action_flag_count[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS];
};
const size_t SIZEOF_NetPacket = 24;

struct NetDistributionPacket {
  int16 distribution_type;
  int16 first_player_index; // topology index of the player that sent the data
  int16 data_size;          // bytes of data that follow
};
const size_t SIZEOF_NetDistributionPacket = 6;

// At the start of every network-audio distribution.
struct network_audio_header {
  uint32 reserved; // 0
  uint32 flags;
};
const size_t SIZEOF_network_audio_header = 8;
// The sound is for the sender's team only.
const uint32 NETWORK_AUDIO_FOR_TEAM_ONLY = 0x1;

// Count records to bytes and back; each returns the position after them and
// moves exactly Count times the record's size.
uint8* pack_NetPacketHeader(uint8* Stream, const NetPacketHeader* Objects, size_t Count);
const uint8* unpack_NetPacketHeader(const uint8* Stream, NetPacketHeader* Objects, size_t Count);
uint8* pack_NetPacket(uint8* Stream, const NetPacket* Objects, size_t Count);
const uint8* unpack_NetPacket(const uint8* Stream, NetPacket* Objects, size_t Count);
uint8* pack_NetDistributionPacket(uint8* Stream, const NetDistributionPacket* Objects, size_t Count);
const uint8* unpack_NetDistributionPacket(const uint8* Stream, NetDistributionPacket* Objects, size_t Count);
uint8* pack_network_audio_header(uint8* Stream, const network_audio_header* Objects, size_t Count);
const uint8* unpack_network_audio_header(const uint8* Stream, network_audio_header* Objects, size_t Count);

// Action flags, host words to big-endian words and back; the length is in
// bytes, a multiple of 4.
uint8* pack_action_flags(uint8* Stream, const uint32* flags, int32 length);
const uint8* unpack_action_flags(const uint8* Stream, uint32* flags, int32 length);

// Where the parts of a datagram lie. Every datagram starts with a header and
// two unused bytes; a datagram too short to hold them is no datagram of the
// game.
const int NET_DATAGRAM_HEADER_SIZE = 8;
const int ACKNOWLEDGEMENT_DATAGRAM_SIZE = 8;
const int RING_PACKET_OFFSET = 8;
const int RING_FLAGS_OFFSET = 32;
const int DISTRIBUTION_HEADER_OFFSET = 8;
const int DISTRIBUTION_DATA_OFFSET = 16;
// The most data one distribution datagram carries.
const int16 MAXIMUM_DISTRIBUTION_DATA_SIZE = ddpMaxData - DISTRIBUTION_DATA_OFFSET;

// The datagram writers fill a buffer of ddpMaxData bytes and return the
// datagram's size.

// A ring packet (tag 0 or 2) with the flags of every player in topology
// order, action_flag_count[i] words for player i. The counts are the
// caller's own and must lie in -1 to MAXIMUM_UPDATES_PER_PACKET.
uint16 write_ring_datagram(uint8* datagram, int16 tag, int32 sequence, const NetPacket& packet,
                           const uint32* action_flags);
// The acknowledgement of a ring packet's sequence.
uint16 write_acknowledgement_datagram(uint8* datagram, int32 sequence);
// A distribution (tag 8 or 9, sequence 0) of distribution.data_size bytes of
// data; 0, with nothing written, when that size is negative or more than one
// datagram carries.
uint16 write_distribution_datagram(uint8* datagram, int16 tag, const NetDistributionPacket& distribution,
                                   const uint8* data);

// The header of any game datagram; false when the datagram is shorter than
// NET_DATAGRAM_HEADER_SIZE or longer than ddpMaxData.
bool read_datagram_header(const uint8* datagram, int32 size, NetPacketHeader& header);

// Why a ring datagram was refused.
enum ring_datagram_fault {
  ring_datagram_sound,
  ring_datagram_truncated,           // shorter than a ring packet, or than the flags its counts give
  ring_datagram_oversized,           // longer than ddpMaxData
  ring_datagram_bad_phase,           // value: the phase
  ring_datagram_bad_server,          // value: the server index
  ring_datagram_bad_flags_required,  // value: flags_required
  ring_datagram_bad_count            // index: the player slot, value: its count
};
struct ring_datagram_check {
  ring_datagram_fault fault;
  int16 index;
  int32 value;
};

// A ring datagram (tag 0 or 2) of a game of player_count players (1 to 8):
// its header, its packet and its flags in host order, flag_count words player
// by player. Refused unless the phase is 0 to 4, the server is one of the
// players, flags_required is 0 to 16, each player's count is -1 to 16, the
// slots of no player hold 0, and the datagram holds every flag the counts
// give. Nothing of a refused datagram may be used.
ring_datagram_check read_ring_datagram(const uint8* datagram, int32 size, int16 player_count,
                                       NetPacketHeader& header, NetPacket& packet,
                                       uint32 (&action_flags)[MAXIMUM_FLAGS_PER_NET_PACKET], int16& flag_count);

// A distribution datagram (tag 8 or 9) of a game of player_count players: its
// header, its distribution header and its data (data_size bytes, inside the
// datagram). False when the datagram is shorter than a distribution or longer
// than ddpMaxData, when its data size is negative or more than the datagram
// holds, or when its first player is none of the players.
bool read_distribution_datagram(const uint8* datagram, int32 size, int16 player_count, NetPacketHeader& header,
                                NetDistributionPacket& distribution, const uint8*& data);

// The header and the sound of one network-audio datum; false when the datum
// is shorter than its header.
bool read_network_audio_datum(const uint8* datum, int32 size, network_audio_header& header, const uint8*& sound,
                              int32& sound_size);

#endif
