// The one-line text input that opens over a running game (the chat line of
// network games) and hands the finished line to a callback.
#ifndef CORVANE_CONSOLE_H
#define CORVANE_CONSOLE_H

#include <functional>
#include <string>

class Console {
public:
  typedef std::function<void(const std::string&)> callback_type;

  // The one instance, made on first use, closed and empty.
  static Console* shared();

  // Opens the input with the prompt; opening an open console is a
  // programming error.
  void activate_input(const callback_type& callback, const std::string& prompt);
  // Appends one character (1 to 127; others are not text of the line).
  void key(char c);
  // Removes the last character, if any.
  void backspace();
  // Finishes the line: the callback receives it and the console closes.
  void enter();
  // Cancels the line: the callback receives an empty line and the console
  // closes.
  void abort();
  // Empties the typed text; the shown line is the prompt again.
  void clear();

  // Read directly by the main loop, the input task and the frame.
  callback_type m_callback;
  std::string m_buffer;
  std::string m_displayBuffer; // prompt, a blank, the text and "_"
  std::string m_prompt;
  bool m_active = false;

private:
  Console() = default;
  // Drops the callback, closes the input and gives the keys back to the
  // game.
  void close_input();
};

#endif
