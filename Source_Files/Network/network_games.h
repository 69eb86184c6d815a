// The network game types' rules.
#ifndef CORVANE_NETWORK_GAMES_H
#define CORVANE_NETWORK_GAMES_H

// Whether the game type plays with a ball.
bool game_type_uses_ball();

#endif
