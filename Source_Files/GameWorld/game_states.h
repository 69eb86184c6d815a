// The game flow's states; the world asks for some of them and tests for one.
#ifndef CORVANE_GAME_STATES_H
#define CORVANE_GAME_STATES_H

// Game states.
enum {
  _showing_intro,
  _display_main_menu,
  _showing_chapter,
  _showing_prologue,
  _showing_epilogue,
  _showing_credits,
  _showing_demo_interlude,
  _showing_closing,
  _game_in_progress,
  _quitting,
  _returning_to_menu,
  _switch_demo,
  _revert_game,
  _change_level,
  _begin_display_of_epilogue,
  _network_game_over
};

#endif
