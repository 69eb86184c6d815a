/*
 * Runs a networked level by sending one packet round a ring of players, so that the machines queue
 * the same action flags. handle_packet checks a datagram and hands it to accept_ring_packet, which
 * takes the level through forming, starting, rounds and ending. Timer tasks collect local input,
 * let the server pace the rounds, and resend a packet until it is acknowledged or its receiver is
 * cut out. A successful open must come before a start, and each begin half before its finish half.
 * The last part binds the machine to the program's socket, timers and preferences.
 */
#include "RingGameProtocol.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "Logging.h"
#include "XML_ElementParser.h"
#include "csalerts.h"
#include "csmisc.h"
#include "input_task.h"
#include "mytm.h"
#include "network_data_formats.h"
#include "player.h"

namespace {

// The gone player's flags for a whole batch.
const uint32 dead_flags[MAXIMUM_UPDATES_PER_PACKET] = {
    NET_DEAD_ACTION_FLAG, NET_DEAD_ACTION_FLAG, NET_DEAD_ACTION_FLAG, NET_DEAD_ACTION_FLAG,
    NET_DEAD_ACTION_FLAG, NET_DEAD_ACTION_FLAG, NET_DEAD_ACTION_FLAG, NET_DEAD_ACTION_FLAG,
    NET_DEAD_ACTION_FLAG, NET_DEAD_ACTION_FLAG, NET_DEAD_ACTION_FLAG, NET_DEAD_ACTION_FLAG,
    NET_DEAD_ACTION_FLAG, NET_DEAD_ACTION_FLAG, NET_DEAD_ACTION_FLAG, NET_DEAD_ACTION_FLAG};

// Host and port must both match, so players behind one host are told apart by their ports.
bool same_address(const IPaddress& a, const IPaddress& b) { return a.host == b.host && a.port == b.port; }

// The topology's gone marks are written on the receive thread and read on the
// main thread.
bool is_net_dead(const TopologyPlayerRecord& player) { return __atomic_load_n(&player.net_dead, __ATOMIC_ACQUIRE) != 0; }
// The release store pairs with the acquire load in is_net_dead: a thread that sees the mark also
// sees what was written before it.
void mark_net_dead(TopologyPlayerRecord& player) { __atomic_store_n(&player.net_dead, uint8(1), __ATOMIC_RELEASE); }

// A gone player's count is -1 but takes no words in the packet. With counts 2, -1 and 3, the third
// player's flags start at word 2, not at word 1.
int32 words_of(int16 count) { return count > 0 ? count : 0; }

// Clears a flag on leaving a scope, so that a re-entry check holds on every
// way out.
struct entered_scope {
  bool& flag;
  explicit entered_scope(bool& f) : flag(f) { flag = true; }
  ~entered_scope() { flag = false; }
};

} // namespace

RingMachine::RingMachine(RingHost& h) : host(h)
{
  std::memset(&packet, 0, sizeof packet);
  std::memset(&held_packet, 0, sizeof held_packet);
  std::memset(packet_flags, 0, sizeof packet_flags);
  std::memset(held_flags, 0, sizeof held_flags);
  std::memset(local_queue, 0, sizeof local_queue);
  std::memset(queued_flags, 0, sizeof queued_flags);
}

RingMachine::~RingMachine()
{
  if (opened)
    release();
}

// The state lives in a word owned by the caller of open. Until open supplies one, the state reads
// as netUninitialized and set_state does nothing.
int16 RingMachine::state() const { return net_state ? net_state->load() : int16(netUninitialized); }

void RingMachine::set_state(int16 value)
{
  if (net_state)
    net_state->store(value);
}

// May be called again while open: the frames are kept, but the state word is replaced and the
// topology dropped, so a new start is needed. If one frame cannot be allocated, the rest are given
// back and the machine stays closed.
bool RingMachine::open(std::atomic<int16>* state_word)
{
  net_state = state_word;
  if (!opened) {
    ring_frame = NetDDPAllocateFrame();
    ack_frame = NetDDPAllocateFrame();
    distribution_frame = NetDDPAllocateFrame();
    forward_frame = NetDDPAllocateFrame();
    if (!ring_frame || !ack_frame || !distribution_frame || !forward_frame) {
      release();
      return false;
    }
  }
  opened = true;
  accepting_packets.store(false);
  ring_active.store(false);
  topology = nullptr;
  return true;
}

void RingMachine::close_timers()
{
  // The tasks are started and stopped under the host's lock, which for the real host is the
  // timer-task mutex.
  host.lock();
  for (int task = 0; task < NUMBER_OF_RING_TASKS; ++task)
    host.stop_task(ring_task_kind(task));
  host.unlock();
}

void RingMachine::release()
{
  // Both gates close before the frames are freed, since handle_packet turns datagrams away once
  // accepting_packets is false.
  accepting_packets.store(false);
  ring_active.store(false);
  NetDDPFreeFrame(ring_frame);
  NetDDPFreeFrame(ack_frame);
  NetDDPFreeFrame(distribution_frame);
  NetDDPFreeFrame(forward_frame);
  ring_frame = ack_frame = distribution_frame = forward_frame = nullptr;
  topology = nullptr;
  opened = false;
}

// Any index may be passed, even one read from a datagram: without a topology, or out of range, the
// answer is false.
bool RingMachine::player_in_ring(int16 index) const
{
  if (!topology || index < 0 || index >= topology->player_count)
    return false;
  const TopologyPlayerRecord& player = topology->players[index];
  return player.identifier != -1 && !is_net_dead(player);
}

// Walks upward from the index, wrapping at the player count, to the first player still in the
// ring. The local player counts as present whatever its record says, so the walk ends there at the
// latest. With 4 players, local player 1 and player 2 gone, the next after 1 is 3.
int16 RingMachine::next_in_ring(int16 index) const
{
  const int16 count = topology->player_count;
  for (int16 step = 1; step <= count; ++step) {
    const int16 candidate = int16((index + step) % count);
    if (candidate == local_index || player_in_ring(candidate))
      return candidate;
  }
  return local_index;
}

int16 RingMachine::previous_in_ring(int16 index) const
{
  const int16 count = topology->player_count;
  for (int16 step = 1; step <= count; ++step) {
    // Adding the count keeps the left side of % from going negative: for index 0, step 1 and 4
    // players it gives 3.
    const int16 candidate = int16((index - step + count) % count);
    if (candidate == local_index || player_in_ring(candidate))
      return candidate;
  }
  return local_index;
}

// Finds the previous player by address, because a change-ring packet replaces only the address.
// The result is -1 when no player has that address.
int16 RingMachine::downring_index() const
{
  if (!topology)
    return local_index;
  for (int16 i = 0; i < topology->player_count; ++i)
    if (same_address(topology->players[i].udp_address, downring_address))
      return i;
  return -1;
}

// The first player with the address decides. The local player is accepted even when marked gone,
// as in next_in_ring.
bool RingMachine::from_live_player(const IPaddress& address) const
{
  for (int16 i = 0; i < topology->player_count; ++i)
    if (same_address(topology->players[i].udp_address, address))
      return i == local_index || player_in_ring(i);
  return false;
}

bool RingMachine::start_game(TopologyRecord* players, int32 tick, int16 local_player_index, int16 server_player_index)
{
  begin_start_game(players, tick, local_player_index, server_player_index);
  return finish_start_game();
}

void RingMachine::begin_start_game(TopologyRecord* players, int32 tick, int16 local_player_index,
                                   int16 server_player_index)
{
  vassert(opened);
  vassert(players && players->player_count >= 1 && players->player_count <= MAXIMUM_NUMBER_OF_NETWORK_PLAYERS);
  vassert(local_player_index >= 0 && local_player_index < players->player_count);
  vassert(server_player_index >= 0 && server_player_index < players->player_count);

  // The level's state is reset under the lock, because timer tasks of the level before may still
  // be running and use the same fields.
  host.lock();
  // The level runs on its own copy of the settings, taken here.
  settings = next_settings;
  topology = players;
  local_index = local_player_index;
  flags_required = 1;
  queue_read = queue_write = 0;
  local_backlog = 0;
  last_sequence = 0;
  retries = 0;
  server_has_flags = false;
  packet_held = false;
  starting_tick = tick;
  local_net_time.store(tick);
  current_latency.store(0);
  latency_maximum = latency_second_maximum = latency_maximum_tick = 0;
  last_round_flags_required = 0;
  starting_round = false;
  std::memset(queued_flags, 0, sizeof queued_flags);
  last_round_end_tick.store(-1);
  ack_received.store(false);
  // An empty frame tells resend that nothing has been sent yet this level, so it does not send the
  // last packet of the level before.
  ring_frame->data_size = 0;
  last_accepted_at = host.now_ms();
  accepting_packets.store(true);
  ring_active.store(true);

  // A server gone in an earlier level serves no more: the next player of the
  // ring does, the same one on every machine.
  server = player_in_ring(server_player_index) || server_player_index == local_index
               ? server_player_index
               : next_in_ring(server_player_index);

  // Packets come from the previous player in the ring (downring) and go to the next one (upring);
  // acknowledgements travel the other way.
  const int16 downring = previous_in_ring(local_index);
  upring_player = next_in_ring(local_index);
  downring_address = topology->players[downring].udp_address;
  upring_address = topology->players[upring_player].udp_address;

  set_state(netStarting);

  i_am_server = server == local_index;
  if (i_am_server) {
    std::memset(&packet, 0, sizeof packet);
    packet.packet_type = RING_PHASE_FORMING;
    packet.server_index = uint8(local_index);
    packet.flags_required = 1;
    // Players gone from the game take no part: their flags are the gone
    // player's from the first round on.
    for (int16 i = 0; i < topology->player_count; ++i)
      packet.action_flag_count[i] = int16(i == local_index || player_in_ring(i) ? 0 : -1);
    // The first packet has sequence 1, above the last_sequence of 0 set at the start, so the
    // receiver takes it as new. It answers no received packet, hence no acknowledgement goes
    // downring.
    send_packet(1, false, tagRING_PACKET);
  }
  host.unlock();
}

// Polls until accept_ring_packet makes the state netActive, which happens when the starting packet
// arrives. On timeout both gates are closed and the state goes to netDown, so a late packet cannot
// start the level.
bool RingMachine::finish_start_game()
{
  const uint32 began = host.now_ms();
  while (state() != netActive) {
    // The unsigned difference stays right when the millisecond clock wraps: from 4294967290 to 10
    // it gives 16.
    if (host.now_ms() - began >= RING_START_TIMEOUT_MS) {
      host.report_start_failure();
      accepting_packets.store(false);
      ring_active.store(false);
      set_state(netDown);
      return false;
    }
    host.yield();
  }
  return true;
}

// Only changes the state. The server acts on it in stamp_as_server, by asking for a round of no
// flags and then sending the ending packet; the other players go on passing packets until that one
// comes.
void RingMachine::begin_stop_game()
{
  const int16 now = state();
  if (now == netStarting || now == netActive)
    set_state(netStopping);
}

bool RingMachine::finish_stop_game()
{
  if (state() == netStopping) {
    const uint32 began = host.now_ms();
    // Waits both for the ending packet, which clears ring_active, and for the acknowledgement of
    // the last packet sent, so that the next player is not left without it. The timeout bounds the
    // wait if either fails to come.
    while ((ring_active.load() || !ack_received.load()) && host.now_ms() - began < RING_STOP_TIMEOUT_MS)
      host.yield();
  }
  // exchange returns the old value, so the result is true only if the ring had already ended by
  // itself. A missing acknowledgement alone does not make it false.
  const bool wound_down = !ring_active.exchange(false);
  accepting_packets.store(false);
  set_state(netDown);
  return wound_down;
}

bool RingMachine::stop_game()
{
  const int16 now = state();
  // In any other state no ring is running, so there is nothing to wait for.
  if (now != netStarting && now != netActive && now != netStopping) {
    accepting_packets.store(false);
    ring_active.store(false);
    set_state(netDown);
    return true;
  }
  begin_stop_game();
  return finish_stop_game();
}

// The tick the world may run to: local time less the latency, but not past the end of the last
// round. Time 100 with latency 3 gives 97, and a last round ending at 95 lowers that to 95. A
// latency below 2 is ignored, and an end of -1 means it is not known yet.
int32 RingMachine::net_time() const
{
  const int32 latency_now = current_latency.load();
  const int32 time = local_net_time.load();
  const int32 allowed = latency_now >= 2 ? int32(uint32(time) - uint32(latency_now)) : time;
  // No world runs past the server's last round.
  const int32 end = last_round_end_tick.load();
  return end >= 0 && end < allowed ? end : allowed;
}

// Sends the current packet upring and starts the wait for its acknowledgement. The datagram stays
// in ring_frame, from which resend repeats it and cut_out_upring rebuilds it. With forwarded set,
// the packet just taken is acknowledged downring first.
void RingMachine::send_packet(int32 sequence, bool forwarded, int16 tag)
{
  ring_frame->data_size = write_ring_datagram(ring_frame->data, tag, sequence, packet, packet_flags);
  if (forwarded)
    acknowledge(last_sequence);
  // Cleared before transmitting, so that an acknowledgement arriving at once is not wiped out. The
  // server's readiness and any held packet are used up by this send.
  ack_received.store(false);
  server_has_flags = false;
  packet_held = false;
  retries = 0;
  host.start_task(ring_resend_task);
  host.transmit(*ring_frame, upring_address);
}

void RingMachine::acknowledge(int32 sequence)
{
  ack_frame->data_size = write_acknowledgement_datagram(ack_frame->data, sequence);
  host.transmit(*ack_frame, downring_address);
}

void RingMachine::handle_packet(const DDPPacketBuffer* received)
{
  vassert_msg(!in_handler, "Assertion failed: !already_here");
  // Marks the handler as entered until any of the returns below. The handler fills shared members
  // such as packet, so a nested call would overwrite them in the middle of a round.
  entered_scope here(in_handler);

  if (!accepting_packets.load() || !topology || received->datagram_size <= 7 ||
      received->protocol_type != kPROTOCOL_TYPE)
    return;
  const int32 size = received->datagram_size;
  NetPacketHeader header;
  if (!read_datagram_header(received->data, size, header))
    return;

  switch (header.tag) {
  case tagCHANGE_RING_PACKET:
  case tagRING_PACKET: {
    if (!ring_active.load())
      return;
    const bool from_anyone = settings.accept_packets_from_anyone;
    if (header.tag == tagCHANGE_RING_PACKET) {
      // Only a player of the game may become the previous one.
      if (!from_live_player(received->source_address))
        return;
    } else if (!from_anyone && !same_address(received->source_address, downring_address)) {
      return;
    }
    int16 flag_count = 0;
    // Decodes straight into packet and packet_flags, even for a repeated datagram. Code that needs
    // an older packet must therefore keep its own copy, as held_packet and ring_frame do.
    const ring_datagram_check check = read_ring_datagram(received->data, size, topology->player_count, header,
                                                         packet, packet_flags, flag_count);
    if (check.fault != ring_datagram_sound) {
      if (check.fault == ring_datagram_bad_flags_required && check.value > MAXIMUM_UPDATES_PER_PACKET)
        host.log_line(logWarningLevel, "the server asked for %d flags.  bastard.  fucking ram doubler.",
                      int(check.value));
      else if (check.fault == ring_datagram_bad_count)
        host.log_line(logWarningLevel, "action_flag_count[%d] = %d", int(check.index), int(check.value));
      return;
    }
    // The previous player changes only after the datagram has proved sound.
    if (header.tag == tagCHANGE_RING_PACKET)
      downring_address = received->source_address;
    // A sequence already taken means the sender missed the acknowledgement. It is acknowledged
    // again but not played, since playing it would queue its flags twice.
    if (header.sequence <= last_sequence) {
      acknowledge(header.sequence);
      return;
    }
    last_accepted_at = host.now_ms();
    accept_ring_packet(header.sequence);
    break;
  }
  case tagACKNOWLEDGEMENT:
    if (!settings.accept_packets_from_anyone && !same_address(received->source_address, upring_address))
      return;
    // Only the acknowledgement of the packet last sent counts; a late one for an earlier packet
    // must not stop the resending.
    if (header.sequence == next_sequence())
      ack_received.store(true);
    break;
  case tagLOSSY_DISTRIBUTION:
    handle_distribution(received);
    break;
  case tagLOSSLESS_DISTRIBUTION:
    vpause("received lossless distribution packet. not implemented.");
    break;
  default:
    break;
  }
}

void RingMachine::handle_distribution(const DDPPacketBuffer* received)
{
  if (!from_live_player(received->source_address))
    return;
  NetPacketHeader header;
  NetDistributionPacket distribution;
  const uint8* data = nullptr;
  if (!read_distribution_datagram(received->data, received->datagram_size, topology->player_count, header,
                                  distribution, data))
    return;
  // Data that names no other player of the ring as its sender would go
  // round for ever.
  const int16 sender = distribution.first_player_index;
  if (sender == local_index || !player_in_ring(sender))
    return;
  // A type that is unknown here, or not lossy, is not delivered but is still passed on, since
  // players further round may know it.
  const NetDistributionInfo* info = host.find_distribution(distribution.distribution_type);
  if (info && info->lossy && info->distribution_proc)
    info->distribution_proc(data, distribution.data_size, sender);
  // The data stops at the player just before its sender. With players 0, 1 and 2 and data from 0,
  // player 1 forwards it to 2, and 2 does not, because its upring player is 0.
  if (sender != upring_player) {
    forward_frame->data_size = write_distribution_datagram(forward_frame->data, tagLOSSY_DISTRIBUTION, distribution, data);
    host.transmit(*forward_frame, upring_address);
  }
}

// The type must be registered, or the assertion fails. Local delivery happens before the lock is
// taken, so the distribution procedure does not run under it.
void RingMachine::distribute_lossy(int16 type, const uint8* bytes, int16 length, bool deliver_locally)
{
  const NetDistributionInfo* info = host.find_distribution(type);
  vassert_msg(info != nullptr, "Assertion failed: theInfo != NULL");
  if (deliver_locally && info->distribution_proc)
    info->distribution_proc(bytes, length, local_index);
  // The upring player changes on the receive thread and the tasks.
  host.lock();
  if (opened && topology) {
    const NetDistributionPacket distribution = {type, local_index, length};
    const uint16 size = write_distribution_datagram(
        distribution_frame->data, info->lossy ? tagLOSSY_DISTRIBUTION : tagLOSSLESS_DISTRIBUTION, distribution, bytes);
    if (size > 0) {
      distribution_frame->data_size = size;
      host.transmit(*distribution_frame, upring_address);
    }
  }
  host.unlock();
}

// Works in two steps: the first switch applies the packet's phase to this machine, and on the
// server may change the type; the second acts on the resulting type. Thus the server turns a
// forming packet that has come back into the starting one and sends that.
void RingMachine::accept_ring_packet(int32 sequence)
{
  const int32 previous_sequence = last_sequence;
  last_sequence = sequence;
  // Taken from each packet, so a player that took over as server becomes known to the others as
  // its packet goes round.
  server = packet.server_index;

  if (settings.adapt_to_latency)
    adapt_latency();

  switch (packet.packet_type) {
  case RING_PHASE_FORMING:
    if (i_am_server) {
      packet.packet_type = RING_PHASE_STARTING;
      host.start_task(ring_server_task);
    }
    break;
  case RING_PHASE_STARTING:
    set_state(netActive);
    // Once the starting packet is back at the server, every player still in the ring has had it.
    // It becomes the first round, which play_round handles below.
    if (i_am_server) {
      packet.packet_type = RING_PHASE_ROUND;
      starting_round = true;
    }
    else
      host.start_task(ring_input_task);
    break;
  case RING_PHASE_ENDING:
    if (state() != netStopping && !i_am_server && state() == netActive) {
      // The server has ended the level: its last round has come, so this
      // machine's level ends with it too, whether or not its own end came.
      if (last_round_end_tick.load() < 0)
        last_round_end_tick.store(starting_tick + queued_flags[local_index]);
      set_state(netStopping);
    }
    if (state() == netStopping) {
      // From here handle_packet refuses ring packets, but acknowledgements still get in and resend
      // still repeats the packet sent below.
      ring_active.store(false);
      if (i_am_server) {
        packet.packet_type = RING_PHASE_ENDED;
        // Back round the ring: every player had it, whether or not the
        // acknowledgement came (a ring of one never sends itself one).
        ack_received.store(true);
      }
    }
    break;
  default:
    break;
  }

  switch (packet.packet_type) {
  case RING_PHASE_FORMING:
  case RING_PHASE_STARTING:
    send_packet(next_sequence(), true, tagRING_PACKET);
    break;
  case RING_PHASE_ENDING:
    if (state() != netStopping) {
      // This machine is not ready to end, so the packet is treated as not received: no
      // acknowledgement goes out, and with the old sequence restored a resent copy is looked at
      // afresh.
      last_sequence = previous_sequence;
      return;
    }
    send_packet(next_sequence(), true, tagRING_PACKET);
    break;
  case RING_PHASE_ENDED:
    // The ending packet has completed its lap, so it is acknowledged but not sent on.
    acknowledge(last_sequence);
    break;
  case RING_PHASE_ROUND:
    play_round(sequence);
    break;
  default:
    break;
  }
}

// Sets the latency to the largest recent number of flags per round, capped at
// RING_MAXIMUM_LATENCY. A rise takes effect at once, a fall only after the hold. With maximum 5
// from tick 100, second 3 and a hold of 60, a round of 2 at tick 161 drops the maximum to 3 and
// restarts the hold from 161.
void RingMachine::adapt_latency()
{
  const int32 n = packet.flags_required;
  const int32 t = packet.server_time;
  // A server time not later than the maximum's own tick brings nothing new, as when the server's
  // clock has not moved between rounds.
  if (t <= latency_maximum_tick)
    return;
  if (n > latency_maximum) {
    latency_second_maximum = latency_maximum;
    latency_maximum = n;
    latency_maximum_tick = t;
  } else if (n == latency_maximum) {
    latency_maximum_tick = t;
  } else if (n > latency_second_maximum) {
    latency_second_maximum = n;
  }
  // Widened to 64 bits so that the difference of two ticks cannot overflow.
  if (int64(t) - latency_maximum_tick > settings.latency_hold_ticks) {
    latency_maximum = latency_second_maximum;
    latency_second_maximum = 0;
    latency_maximum_tick = t;
  }
  const int32 latency_now = std::min(latency_maximum, RING_MAXIMUM_LATENCY);
  if (latency_now != current_latency.load()) {
    current_latency.store(latency_now);
    host.log_line(logDumpLevel, "tick %d: setting adaptive latency to %d", int(t), int(latency_now));
  }
}

// Queues one batch for each player from the packet as it arrived. The local player's flags are
// queued here too, after their full lap, and not when they are put in; so this must run before
// put_local_flags_in replaces them.
void RingMachine::queue_round_flags()
{
  // The server's first round is the start coming back: it carries no
  // player's flags yet, so none is queued for a gone player either.
  const int16 required = starting_round ? int16(0) : packet.flags_required;
  starting_round = false;
  const int16 count = topology->player_count;
  const int16 round_server = packet.server_index;
  int32 offset = 0;
  for (int16 i = 0; i < count; ++i) {
    const int16 carried = packet.action_flag_count[i];
    if (carried == -1) {
      TopologyPlayerRecord& player = topology->players[i];
      // A player is first seen gone one round later by the machines that
      // come before it in the round than by those after it, which queued
      // its batch of that round already (as the gone player's): those
      // before it queue that batch now, so every machine holds the same.
      if (!is_net_dead(player)) {
        // Positions count from the server. With 4 players and server 2, player 3 is at 1 and
        // player 1 at 3, so if player 1 is newly gone, machine 3 comes before it and queues the
        // extra batch.
        const int16 position = int16((i - round_server + count) % count);
        const int16 own_position = int16((local_index - round_server + count) % count);
        if (local_index != round_server && i != round_server && own_position < position &&
            last_round_flags_required > 0) {
          host.queue_flags(i, dead_flags, last_round_flags_required);
          queued_flags[i] += last_round_flags_required;
        }
        mark_net_dead(player);
      }
      // A gone player gets as many flags as the round asks for, so its queue keeps pace with the
      // others although the packet carries no words for it.
      if (required > 0)
        host.queue_flags(i, dead_flags, required);
      queued_flags[i] += required;
    } else {
      if (carried > 0)
        host.queue_flags(i, packet_flags + offset, carried);
      offset += carried;
      queued_flags[i] += carried;
    }
  }
  last_round_flags_required = required;
  // A round of no flags is the server's last: the level ends where every
  // machine's flags end.
  if (packet.flags_required == 0 && last_round_end_tick.load() < 0)
    last_round_end_tick.store(starting_tick + queued_flags[local_index]);
}

void RingMachine::play_round(int32)
{
  queue_round_flags();
  // The server has too little local input for the next round. The packet is set aside as a copy,
  // because later datagrams overwrite packet, and serve sends it on once the flags are there.
  if (i_am_server && !server_has_flags) {
    held_packet = packet;
    std::memcpy(held_flags, packet_flags, sizeof held_flags);
    packet_held = true;
    return;
  }
  server_has_flags = false;
  if (i_am_server)
    stamp_as_server();
  put_local_flags_in();
  send_packet(next_sequence(), true, tagRING_PACKET);
}

// Opens the next lap with the server's index, time and the number of flags each player must put
// in. That number is what the server has queued, so its own input rate paces the ring. When
// stopping, one lap asks for 0 flags, and when it is back the next lap is the ending packet.
void RingMachine::stamp_as_server()
{
  packet.server_index = uint8(local_index);
  packet.server_time = local_net_time.load();
  if (state() == netStopping) {
    if (packet.flags_required == 0)
      packet.packet_type = RING_PHASE_ENDING;
    else
      packet.flags_required = 0;
  } else {
    packet.flags_required = local_queue_count();
  }
}

// Replaces the local player's flags from the previous lap with as many as this round requires. The
// flags lie in player order without gaps, so a change in number shifts those of later players.
// With counts 2, 1 and 3, local player 1 and 2 required, the last three words move from word 3 to
// word 4, and the new flags fill words 2 and 3.
void RingMachine::put_local_flags_in()
{
  vassert_msg(!putting_flags_in, "Assertion failed: already_here == false");
  entered_scope here(putting_flags_in);

  const int16 count = topology->player_count;
  int32 offset = 0;
  for (int16 i = 0; i < local_index; ++i)
    offset += words_of(packet.action_flag_count[i]);
  int32 after = 0;
  for (int16 i = int16(local_index + 1); i < count; ++i)
    after += words_of(packet.action_flag_count[i]);
  const int32 had = words_of(packet.action_flag_count[local_index]);
  const int16 required = packet.flags_required;
  // Checked before anything moves, since the resized packet must still fit in packet_flags.
  vassert(offset + required + after <= MAXIMUM_FLAGS_PER_NET_PACKET);
  if (had != required && after > 0)
    std::memmove(packet_flags + offset + required, packet_flags + offset + had, size_t(after) * sizeof(uint32));

  for (int16 k = 0; k < required; ++k) {
    if (queue_read != queue_write) {
      packet_flags[offset + k] = local_queue[queue_read];
      queue_read = int16((queue_read + 1) % QUEUE_SLOTS);
    } else {
      // The round's count must be met exactly, so when the queue runs dry the input is read on the
      // spot.
      packet_flags[offset + k] = host.read_local_flags();
    }
  }

  // Adds up the flags left over in successive rounds; an empty queue resets the sum. Once it
  // passes the limit, the oldest flag is dropped, which shortens the delay between local input and
  // its sending.
  const int16 left = local_queue_count();
  if (left > 0)
    local_backlog += left;
  else
    local_backlog = 0;
  if (local_backlog > RING_BACKLOG_LIMIT) {
    queue_read = int16((queue_read + 1) % QUEUE_SLOTS);
    local_backlog = 0;
  }

  // The other machines follow the server's clock; between packets queue_local_flag moves theirs
  // on.
  if (!i_am_server)
    local_net_time.store(packet.server_time);
  packet.action_flag_count[local_index] = required;
}

void RingMachine::queue_local_flag()
{
  // With the queue full, neither the flag nor the clock advances, so a stalled ring also holds
  // back local time.
  if (local_queue_count() > RING_LOCAL_QUEUE_CAPACITY - 1)
    return;
  local_queue[queue_write] = host.read_local_flags();
  queue_write = int16((queue_write + 1) % QUEUE_SLOTS);
  local_net_time.fetch_add(1);
}

// Entry point of the timer tasks. A task that fires before a topology is set, or after the state
// went to netDown, touches nothing and answers false.
bool RingMachine::run_task(ring_task_kind task)
{
  if (!opened || !topology || state() == netDown)
    return false;
  switch (task) {
  case ring_resend_task:
    return resend();
  case ring_server_task:
    return serve();
  case ring_input_task:
    return read_input();
  default:
    return false;
  }
}

// Queues one flag and, once enough are there, releases the round that play_round set aside. If no
// packet is held, server_has_flags stays set and lets the next arriving one go straight on.
bool RingMachine::serve()
{
  queue_local_flag();
  if (local_queue_count() < flags_required)
    return true;
  server_has_flags = true;
  if (packet_held) {
    // The held copy comes back first, because packet may by now hold a later datagram; the stamp
    // and local flags then go into the round that is really due.
    packet = held_packet;
    std::memcpy(packet_flags, held_flags, sizeof packet_flags);
    stamp_as_server();
    put_local_flags_in();
    send_packet(next_sequence(), true, tagRING_PACKET);
  }
  return true;
}

bool RingMachine::read_input()
{
  queue_local_flag();
  return true;
}

bool RingMachine::resend()
{
  // Nothing sent yet this level (a task of the level before may still run).
  if (ring_frame->data_size == 0)
    return true;
  if (ack_received.load()) {
    retries = 0;
    // A ring that has stopped going round lost its packet with a player that
    // went away before resending it: every player sends its last packet
    // again, the living ones acknowledge it again (or take it, when it was
    // the one lost), and the one before the gone player cuts it out.
    const uint32 now = host.now_ms();
    if (state() == netActive && now - last_accepted_at > RING_STALL_TIMEOUT_MS) {
      // Restarting the stall clock gives the ring a full timeout to recover before this happens
      // again. Clearing the acknowledgement makes the calls that follow count retries, so a silent
      // next player is cut out in the end.
      last_accepted_at = now;
      ack_received.store(false);
      host.transmit(*ring_frame, upring_address);
    }
    return true;
  }
  ++retries;
  const int16 now = state();
  // While starting, nobody is cut out however many resends it takes, as a player may not have
  // begun yet; finish_start_game has its own timeout.
  if (retries <= RING_RESENDS_BEFORE_CUT_OUT || now == netStarting) {
    host.transmit(*ring_frame, upring_address);
    return true;
  }
  if (now == netStopping) {
    // When stopping, a silent next player is not replaced. The ring counts as ended, which lets
    // finish_stop_game see ring_active cleared, and the packet goes out one last time.
    ring_active.store(false);
    host.transmit(*ring_frame, upring_address);
    return false;
  }
  cut_out_upring();
  return true;
}

void RingMachine::cut_out_upring()
{
  retries = 0;
  const int16 gone = upring_player;
  // The gone player is not marked yet, but the search begins just past it and stops at the local
  // player at the latest. With 4 players, local player 1 and player 2 gone, the packet now goes to
  // 3; with nobody else left it comes back to this machine.
  upring_player = next_in_ring(gone);
  upring_address = topology->players[upring_player].udp_address;

  // The packet sent last, from its frame: it may have been overwritten by
  // datagrams that came since.
  NetPacketHeader header;
  int16 flag_count = 0;
  const ring_datagram_check check = read_ring_datagram(ring_frame->data, ring_frame->data_size, topology->player_count,
                                                       header, packet, packet_flags, flag_count);
  vassert(check.fault == ring_datagram_sound);

  // The player before a gone server takes over its work: it swaps the input task for the server
  // task and puts its own index and time in the packet, from which the others learn of the change.
  if (gone == server && !i_am_server) {
    i_am_server = true;
    server = local_index;
    host.stop_task(ring_input_task);
    host.start_task(ring_server_task);
    packet.server_time = local_net_time.load();
    packet.server_index = uint8(local_index);
  }

  int32 offset = 0;
  for (int16 i = 0; i < gone; ++i)
    offset += words_of(packet.action_flag_count[i]);
  const int32 removed = words_of(packet.action_flag_count[gone]);
  if (removed > 0) {
    // Closes the gap left by the gone player's flags. With counts 2, 3 and 1 and player 1 gone,
    // offset is 2, removed 3 and after 1, so word 5 moves down to word 2.
    const int32 after = flag_count - offset - removed;
    std::memmove(packet_flags + offset, packet_flags + offset + removed, size_t(after) * sizeof(uint32));
  }
  // The -1 goes round with the packet, and each machine marks the player gone in queue_round_flags
  // when it arrives, this one included.
  packet.action_flag_count[gone] = -1;

  // The change-ring tag lets the new next player accept the packet although it comes from an
  // address other than its previous player's. If it already had this sequence or a later one,
  // handle_packet only acknowledges it.
  ring_frame->data_size =
      write_ring_datagram(ring_frame->data, tagCHANGE_RING_PACKET, next_sequence(), packet, packet_flags);
  host.transmit(*ring_frame, upring_address);
}

bool RingGameProtocol::start_game(TopologyRecord* topology, int32 starting_tick, int16 local_player_index,
                                  int16 server_player_index)
{
  // A machine the topology does not hold (its index is then the player
  // count) takes no part in the game.
  if (!topology || topology->player_count < 1 || topology->player_count > MAXIMUM_NUMBER_OF_NETWORK_PLAYERS ||
      local_player_index < 0 || local_player_index >= topology->player_count || server_player_index < 0 ||
      server_player_index >= topology->player_count) {
    logError("the ring cannot start: player %d of %d, server %d", int(local_player_index),
             topology ? int(topology->player_count) : 0, int(server_player_index));
    return false;
  }
  // Must come before the start, which copies the settings for the level.
  machine.set_preferences(current_ring_preferences());
  return machine.start_game(topology, starting_tick, local_player_index, server_player_index);
}

// ---- The program's ring: the real socket, input and timer tasks ----

namespace {

ring_preferences ring_settings;

// The timer callbacks carry no object, so plain functions reach the machine through system_ring.
// They are declared here for start_task and defined once system_ring exists.
bool run_resend_task();
bool run_server_task();
bool run_input_task();

class SystemRingHost : public RingHost {
public:
  void transmit(const DDPFrame& frame, const IPaddress& address) override
  {
    NetDDPTransmitFrame(const_cast<DDPFrame*>(&frame), &address, kPROTOCOL_TYPE);
  }
  uint32 read_local_flags() override { return parse_keymap(); }
  void queue_flags(int16 player_index, const uint32* flags, int16 count) override
  {
    record_and_queue_flags(player_index, flags, count);
  }
  void start_task(ring_task_kind task) override
  {
    // Both tables are indexed by ring_task_kind, so their order must follow that enumeration.
    static const timer_func callbacks[NUMBER_OF_RING_TASKS] = {run_resend_task, run_server_task, run_input_task};
    static const int32 periods[NUMBER_OF_RING_TASKS] = {RING_RESEND_PERIOD_MS, RING_SERVER_PERIOD_MS,
                                                        RING_INPUT_PERIOD_MS};
    // A task that exists is restarted instead of created a second time; send_packet relies on this
    // when it starts the resend task for each packet.
    if (tasks[task])
      restart_timer_task(tasks[task]);
    else
      tasks[task] = start_timer_task(periods[task], callbacks[task]);
  }
  void stop_task(ring_task_kind task) override { tasks[task] = stop_timer_task(tasks[task]); }
  uint32 now_ms() override { return current_machine_clock().ticks_ms(); }
  void yield() override { current_machine_clock().delay_ms(2); }
  void lock() override { take_mytm_mutex(); }
  void unlock() override { release_mytm_mutex(); }
  const NetDistributionInfo* find_distribution(int16 type) override { return find_distribution_type(type); }
  void report_start_failure() override { show_string_set_alert(infoError, 132, 6, 0); }
  void log_line(int level, const char* format, ...) override
  {
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The finished line is passed as an argument to "%s", so a percent sign in it is not read as a
    // format. vsnprintf cuts it to 255 characters.
    current_logger()->log_message_off_main_thread(logDomain, level, CS_FILE, __LINE__, "%s", line);
  }

private:
  // Under the timer-task mutex; the tasks live until the network is left.
  timer_task_proc tasks[NUMBER_OF_RING_TASKS] = {};
};

// Defined before the ring that is built on it, since objects in one source are constructed in
// order.
SystemRingHost system_host;
RingGameProtocol system_ring(system_host);

bool run_resend_task() { return system_ring.machine.run_task(ring_resend_task); }
bool run_server_task() { return system_ring.machine.run_task(ring_server_task); }
bool run_input_task() { return system_ring.machine.run_task(ring_input_task); }

// The "ring_protocol" element: each attribute at most once; a hold below 2
// is refused and the value before it kept.
class XML_RingConfigurationParser : public XML_ElementParser {
public:
  XML_RingConfigurationParser() : XML_ElementParser("ring_protocol") {}

  bool on_start() override
  {
    // Clears the marks for each element, so an attribute is refused only when repeated within one
    // element.
    seen_anyone = seen_adapt = seen_hold = false;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    // read_once comes first, so a repeated attribute is refused before its value can reach
    // ring_settings. The two switches are stored directly, while the hold waits for its range
    // check.
    if (xml_names_equal(tag, "accept_packets_from_anyone"))
      return read_once(seen_anyone) && read_boolean_value(value, ring_settings.accept_packets_from_anyone);
    if (xml_names_equal(tag, "adapt_to_latency"))
      return read_once(seen_adapt) && read_boolean_value(value, ring_settings.adapt_to_latency);
    if (xml_names_equal(tag, "latency_hold_ticks")) {
      if (!read_once(seen_hold))
        return false;
      int16 read = 0;
      if (!read_int16_value(value, read)) {
        // An unreadable value counts as not given, so on_attributes_done does not store a hold
        // left over from before.
        seen_hold = false;
        return false;
      }
      hold = read;
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }

  bool on_attributes_done() override
  {
    if (!seen_hold)
      return true;
    if (hold < MINIMUM_LATENCY_HOLD_TICKS) {
      logWarning("improper value %d for attribute latency_hold_ticks of <ring_protocol>; must be at least 2.  "
                 "using default of %d",
                 int(hold), int(ring_settings.latency_hold_ticks));
      set_bad_number_error();
      return false;
    }
    ring_settings.latency_hold_ticks = hold;
    return true;
  }

private:
  bool seen_anyone = false;
  bool seen_adapt = false;
  bool seen_hold = false;
  int16 hold = 0;
};

XML_RingConfigurationParser ring_parser;

const char* true_or_false(bool value) { return value ? "true" : "false"; }

} // namespace

// Gives out the settings themselves, not a copy. A change reaches the ring when
// RingGameProtocol::start_game next passes them on.
ring_preferences& current_ring_preferences() { return ring_settings; }

NetworkGameProtocol* ring_game_protocol() { return &system_ring; }

RingMachine& ring_machine() { return system_ring.machine; }

XML_ElementParser* ring_configuration_parser() { return &ring_parser; }

void ring_default_preferences() { ring_settings = ring_preferences(); }

// Writes the element under the names that XML_RingConfigurationParser reads, so the two must be
// changed together.
void ring_write_preferences(FILE* file)
{
  fprintf(file, "  <ring_protocol\n");
  fprintf(file, "    accept_packets_from_anyone=\"%s\"\n", true_or_false(ring_settings.accept_packets_from_anyone));
  fprintf(file, "    adapt_to_latency=\"%s\"\n", true_or_false(ring_settings.adapt_to_latency));
  fprintf(file, "    latency_hold_ticks=\"%hd\"\n", ring_settings.latency_hold_ticks);
  fprintf(file, "  />\n");
}
