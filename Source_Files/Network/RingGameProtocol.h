// The ring protocol: the players form a ring in topology order and one ring
// packet goes round it, each player taking the others' action flags out of it
// and putting its own in; the server paces the rounds.
//
// The ring's state is one machine (RingMachine) whose outside is a RingHost:
// datagrams out, the local input, the action queues, the timer tasks, the
// clock and the lock of the timer tasks.  The program's one ring protocol
// object drives a machine on the real socket, input and timer tasks; tests
// drive several machines over a simulated network.
#ifndef CORVANE_RING_GAME_PROTOCOL_H
#define CORVANE_RING_GAME_PROTOCOL_H

#include <atomic>
#include <cstdio>

#include "cstypes.h"
#include "network.h"
#include "network_private.h"

class XML_ElementParser;

// The "ring_protocol" element of the preferences.
struct ring_preferences {
  bool accept_packets_from_anyone = false; // not only from the neighbours
  bool adapt_to_latency = true;
  int16 latency_hold_ticks = 60;           // at least 2
};
const int16 MINIMUM_LATENCY_HOLD_TICKS = 2;
// The preferences' values, read by every game's start.
ring_preferences& current_ring_preferences();

// The ring's timer tasks and their periods.
enum ring_task_kind { ring_resend_task, ring_server_task, ring_input_task, NUMBER_OF_RING_TASKS };
const int32 RING_RESEND_PERIOD_MS = 40;
const int32 RING_SERVER_PERIOD_MS = 33;
const int32 RING_INPUT_PERIOD_MS = 33;

// Resends of an unacknowledged ring packet before its receiver is cut out.
const int16 RING_RESENDS_BEFORE_CUT_OUT = 49;
// A ring in which no packet has come for this long has lost its packet.
const uint32 RING_STALL_TIMEOUT_MS = 1000;
// The longest waits of a game's start and stop.
const uint32 RING_START_TIMEOUT_MS = 50000;
const uint32 RING_STOP_TIMEOUT_MS = 3000;
// The local flag queue holds at most this many flags.
const int16 RING_LOCAL_QUEUE_CAPACITY = 16;
// A backlog of queued local flags past this drops the oldest.
const int32 RING_BACKLOG_LIMIT = 29;
// The largest adaptive latency.
const int32 RING_MAXIMUM_LATENCY = 16;

// What a ring machine needs from around it.
class RingHost {
public:
  virtual ~RingHost() {}
  // Sends the frame's datagram to the address.
  virtual void transmit(const DDPFrame& frame, const IPaddress& address) = 0;
  // One word of the local player's input, read now.
  virtual uint32 read_local_flags() = 0;
  // Hands a player's flags to the game (and to a film being recorded).
  virtual void queue_flags(int16 player_index, const uint32* flags, int16 count) = 0;
  // Starts the task, or restarts it (its period counted from now) when it
  // exists; stops it.  A task calls RingMachine::run_task.
  virtual void start_task(ring_task_kind task) = 0;
  virtual void stop_task(ring_task_kind task) = 0;
  // Milliseconds, wrapping; and a short wait of the main thread that lets
  // the other threads (or the simulated network) go on.
  virtual uint32 now_ms() = 0;
  virtual void yield() = 0;
  // The lock the packet handler and the tasks run under, taken by the main
  // thread's operations while they change the ring's state.
  virtual void lock() = 0;
  virtual void unlock() = 0;
  // The distribution type's entry, or null.
  virtual const NetDistributionInfo* find_distribution(int16 type) = 0;
  // Tells the user that the game could not start.
  virtual void report_start_failure() = 0;
  // Log lines from the packet handler and the tasks (not the main thread).
  virtual void log_line(int level, const char* format, ...) __attribute__((format(printf, 3, 4))) = 0;
};

class RingMachine {
public:
  explicit RingMachine(RingHost& host);
  ~RingMachine();
  RingMachine(const RingMachine&) = delete;
  RingMachine& operator=(const RingMachine&) = delete;

  // The operations of a game protocol.
  bool open(std::atomic<int16>* net_state);
  void close_timers();
  void release();
  void distribute_lossy(int16 type, const uint8* bytes, int16 length, bool deliver_locally);
  bool start_game(TopologyRecord* topology, int32 starting_tick, int16 local_player_index,
                  int16 server_player_index);
  bool stop_game();
  int32 net_time() const;
  void handle_packet(const DDPPacketBuffer* packet);

  // start_game and stop_game in two halves: what they do before their wait,
  // and the wait with what follows it.  Several machines in one thread are
  // started and stopped through them.
  void begin_start_game(TopologyRecord* topology, int32 starting_tick, int16 local_player_index,
                        int16 server_player_index);
  bool finish_start_game();
  void begin_stop_game();
  bool finish_stop_game();

  // One run of a timer task; false ends the task.
  bool run_task(ring_task_kind task);

  // The settings of the next start (a copy of the preferences' by default).
  void set_preferences(const ring_preferences& preferences) { next_settings = preferences; }

  // What tests and the world read of the state.
  bool is_open() const { return opened; }
  bool is_server() const { return i_am_server; }
  int16 server_index() const { return server; }
  int16 upring_index() const { return upring_player; }
  int16 downring_index() const;
  int32 latency() const { return current_latency.load(); }
  int16 resends() const { return retries; }
  bool acknowledged() const { return ack_received.load(); }
  bool active() const { return ring_active.load(); }
  // The tick after the server's last round of the level, once a round has
  // said that the server ends the level; -1 before.  The level ends there on
  // every machine, also on one whose own end of the level has not come;
  // net_time goes no further.
  int32 level_end_tick() const { return last_round_end_tick.load(); }
  int16 local_queue_count() const { return int16((queue_write - queue_read + QUEUE_SLOTS) % QUEUE_SLOTS); }

private:
  static const int16 QUEUE_SLOTS = RING_LOCAL_QUEUE_CAPACITY + 1;

  int16 state() const;
  // The sequence after the last accepted one; a peer's sequence may be the
  // largest there is.
  int32 next_sequence() const { return int32(uint32(last_sequence) + 1u); }
  void set_state(int16 value);
  bool from_live_player(const IPaddress& address) const;
  bool player_in_ring(int16 index) const;
  int16 next_in_ring(int16 index) const;
  int16 previous_in_ring(int16 index) const;
  void send_packet(int32 sequence, bool forwarded, int16 tag);
  void acknowledge(int32 sequence);
  void accept_ring_packet(int32 sequence);
  void play_round(int32 sequence);
  void queue_round_flags();
  void put_local_flags_in();
  void stamp_as_server();
  void adapt_latency();
  void handle_distribution(const DDPPacketBuffer* packet);
  void queue_local_flag();
  bool resend();
  bool serve();
  bool read_input();
  void cut_out_upring();

  RingHost& host;
  bool opened = false;
  std::atomic<int16>* net_state = nullptr;
  DDPFrame* ring_frame = nullptr;
  DDPFrame* ack_frame = nullptr;
  // distribute_lossy sends from the main thread, the packet handler forwards
  // on the receive thread: a frame each.
  DDPFrame* distribution_frame = nullptr;
  DDPFrame* forward_frame = nullptr;

  ring_preferences next_settings;
  ring_preferences settings;

  TopologyRecord* topology = nullptr;
  int16 local_index = 0;
  IPaddress upring_address = {0, 0};
  IPaddress downring_address = {0, 0};
  int16 upring_player = 0;
  int32 last_sequence = 0;
  std::atomic<bool> ack_received{false};
  bool server_has_flags = false;
  bool packet_held = false;
  std::atomic<bool> accepting_packets{false};
  std::atomic<bool> ring_active{false};
  int16 retries = 0;
  int16 flags_required = 1;
  bool i_am_server = false;
  int16 server = 0;
  std::atomic<int32> local_net_time{0};
  int32 starting_tick = 0;
  uint32 last_accepted_at = 0; // when a ring packet was last accepted
  bool in_handler = false;
  bool putting_flags_in = false;

  // The packet being worked on, and the one the server holds.
  NetPacket packet;
  uint32 packet_flags[MAXIMUM_FLAGS_PER_NET_PACKET];
  NetPacket held_packet;
  uint32 held_flags[MAXIMUM_FLAGS_PER_NET_PACKET];

  uint32 local_queue[QUEUE_SLOTS];
  int16 queue_read = 0;
  int16 queue_write = 0;
  int32 local_backlog = 0;

  std::atomic<int32> current_latency{0};
  int32 latency_maximum = 0;
  int32 latency_second_maximum = 0;
  int32 latency_maximum_tick = 0;

  // flags_required of the last round this machine queued, and the flags
  // queued per player this level.
  int16 last_round_flags_required = 0;
  bool starting_round = false;
  int32 queued_flags[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS];
  std::atomic<int32> last_round_end_tick{-1};
};

// The program's one ring protocol.
class RingGameProtocol : public NetworkGameProtocol {
public:
  explicit RingGameProtocol(RingHost& host) : machine(host) {}
  bool open(std::atomic<int16>* net_state) override { return machine.open(net_state); }
  void close_timers() override { machine.close_timers(); }
  void release() override { machine.release(); }
  void distribute_lossy(int16 type, const uint8* bytes, int16 length, bool deliver_locally) override
  {
    machine.distribute_lossy(type, bytes, length, deliver_locally);
  }
  bool start_game(TopologyRecord* topology, int32 starting_tick, int16 local_player_index,
                  int16 server_player_index) override;
  bool stop_game(bool, int32) override { return machine.stop_game(); }
  int32 net_time() override { return machine.net_time(); }
  void handle_packet(DDPPacketBuffer* packet) override { machine.handle_packet(packet); }

  RingMachine machine;
};

// The process's one ring protocol object, on the real socket, input and timer
// tasks.
NetworkGameProtocol* ring_game_protocol();
// Its machine.
RingMachine& ring_machine();

#endif
