/*
 * XORs whole groups of four with a repeating mask and leftovers with 0xA5; a second call restores
 * them.
 */
#include "terminal_text_encoding.h"

void toggle_terminal_text_encoding(uint8* text, size_t length)
{
  static const uint8 group_mask[4] = {0x5A, 0xC3, 0x96, 0x3C};
  const size_t whole = length - length % 4;
  for (size_t i = 0; i < whole; ++i)
    text[i] ^= group_mask[i % 4];
  for (size_t i = whole; i < length; ++i)
    text[i] ^= 0xA5;
}
