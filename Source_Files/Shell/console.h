// The in-game console: a one-line text input over a running game.
#ifndef CORVANE_CONSOLE_H
#define CORVANE_CONSOLE_H

// Declared ahead of its module.
class Console {
public:
  static Console* shared();
  bool m_active = false;
};

#endif
