/*
 * Edits one line of typed text and hands it to a callback. activate_input opens the line, key and
 * backspace change it, and enter or abort ends it through close_input. m_displayBuffer shadows
 * m_buffer with the prompt in front and a '_' cursor at its end.
 */
#include "console.h"

#include <cassert>

#include <SDL.h>

#include "Logging.h"

Console* Console::shared()
{
  static Console* instance = new Console();
  return instance;
}

void Console::activate_input(const callback_type& callback, const std::string& prompt)
{
  assert(!m_active);
  m_callback = callback;
  m_buffer.clear();
  m_prompt = prompt;
  m_displayBuffer = m_prompt + " _";
  m_active = true;
  // Typed text needs repeats and the characters the keys stand for.
  SDL_EnableKeyRepeat(500, 30);
  SDL_EnableUNICODE(1);
}

void Console::key(char c)
{
  const unsigned char code = static_cast<unsigned char>(c);
  if (code < 1 || code > 127)
    return;
  m_buffer += c;
  if (!m_displayBuffer.empty())
    m_displayBuffer.erase(m_displayBuffer.size() - 1);
  m_displayBuffer += c;
  m_displayBuffer += '_';
}

void Console::backspace()
{
  if (m_buffer.empty())
    return;
  m_buffer.erase(m_buffer.size() - 1);
  // Takes off the last character and the cursor together, then puts the cursor back.
  m_displayBuffer.erase(m_displayBuffer.size() >= 2 ? m_displayBuffer.size() - 2 : 0);
  m_displayBuffer += '_';
}

void Console::enter()
{
  // Runs while input is still active, so the callback must not call activate_input, which asserts
  // that it is not.
  if (m_callback)
    m_callback(std::string(m_buffer));
  else
    logNote("console enter activated, but no callback set");
  m_buffer.clear();
  m_displayBuffer.clear();
  close_input();
}

void Console::abort()
{
  m_buffer.clear();
  m_displayBuffer.clear();
  // The buffer is already empty: an empty string tells the callback of the abort.
  if (m_callback)
    m_callback(m_buffer);
  else
    logNote("console abort activated, but no callback set");
  close_input();
}

void Console::clear()
{
  m_buffer.clear();
  m_displayBuffer = m_prompt + " _";
}

void Console::close_input()
{
  m_callback = nullptr;
  m_active = false;
  SDL_EnableKeyRepeat(0, 0);
  SDL_EnableUNICODE(0);
}
