/*
 * One shared input line: activate_input opens it with a callback, which enter calls with the typed
 * text and abort with none.
 */
#ifndef CORVANE_CONSOLE_H
#define CORVANE_CONSOLE_H

#include "cstypes.h"

// Declared ahead of its module.
#include <functional>
#include <string>
class Console {
public:
  static Console* shared();
  void activate_input(std::function<void(const std::string&)> callback, const std::string& prompt);
  void key(char ch);
  void backspace();
  void enter();
  void abort();
  bool input_active() const { return m_active; }

private:
  bool m_active = false;
};

#endif
