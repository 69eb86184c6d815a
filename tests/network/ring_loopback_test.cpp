// The program's own ring protocol on the real socket, timer tasks, input and
// action queues: a game of one player goes round the loopback, its flags
// go to the game's queues, and it stops and is left cleanly.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include <SDL/SDL.h>
#include <SDL/SDL_net.h>

#include "ActionQueues.h"
#include "RingGameProtocol.h"
#include "game_socket_fixture.h"
#include "loopback_peer.h"
#include "map.h"
#include "mytm.h"
#include "network_udp.h"
#include "player.h"

namespace {

void to_the_ring(DDPPacketBuffer* packet) { ring_game_protocol()->handle_packet(packet); }

} // namespace

TEST(RingOnTheRealSocket, AGameOfOneGoesRoundTheLoopbackAndStops)
{
  SDL_Init(SDL_INIT_NOPARACHUTE);
  ASSERT_EQ(SDLNet_Init(), 0);
  mytm_initialize();
  // One player in the world, whose queue the flags go to.
  allocate_world_records();
  initialize_players();
  dynamic_world->player_count = 1;
  real_action_queues()->reset_all();

  const uint16 port = bind_game_socket_at_free_port(to_the_ring);
  ASSERT_NE(port, 0);

  NetworkGameProtocol* ring = ring_game_protocol();
  std::atomic<int16> state{netDown};
  ASSERT_TRUE(ring->open(&state));
  TopologyRecord topology;
  std::memset(&topology, 0, sizeof topology);
  topology.player_count = 1;
  topology.next_identifier = 1;
  topology.players[0].udp_address.host = htonl(INADDR_LOOPBACK);
  topology.players[0].udp_address.port = htons(port);

  EXPECT_TRUE(ring->start_game(&topology, 100, 0, 0));
  EXPECT_EQ(state.load(), netActive);
  EXPECT_TRUE(ring_machine().is_server());
  EXPECT_TRUE(within_seconds(20, [ring] { return ring->net_time() >= 110; }));
  EXPECT_TRUE(within_seconds(20, [] { return real_action_queues()->count_available(0) >= 5; }));

  EXPECT_TRUE(ring->stop_game(true, 0));
  EXPECT_EQ(state.load(), netDown);
  // The flags the game's queues were given for the player.
  EXPECT_GE(ring_machine().level_end_tick(), 109);

  ring->close_timers();
  purge_finished_timer_tasks(true);
  NetDDPCloseSocket(0);
  ring->release();
  SDLNet_Quit();
  real_action_queues()->reset_all();
  dynamic_world->player_count = 0;
}
