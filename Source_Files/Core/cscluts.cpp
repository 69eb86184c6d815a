/*
 * Decodes a stored big-endian colour lookup table into a color_table, reading through an SDL
 * memory stream. The entry count is limited both by the table's capacity and by the whole entries
 * present in the data.
 */
#include "cscluts.h"

#include <algorithm>

#include <SDL/SDL_endian.h>
#include <SDL/SDL_rwops.h>

#include "csalerts.h"
#include "resource_manager.h"

namespace {

// Seed (4), flags (2), entry count minus 1 (2).
const uint32 CLUT_HEADER_SIZE = 8;
const uint32 CLUT_COUNT_OFFSET = 6;
// Value or index (2), red, green, blue (2 each).
const uint32 CLUT_ENTRY_SIZE = 8;

} // namespace

void build_color_table(color_table* table, ResourceBlock& clut) {
  // Nothing past the largest table is read.
  const uint32 length = std::min<uint32>(clut.get_length(), CLUT_HEADER_SIZE + CLUT_ENTRY_SIZE * MAXIMUM_COLORS_PER_TABLE);
  SDL_RWops* p = SDL_RWFromConstMem(clut.get_pointer(), static_cast<int>(length));
  vassert(p);

  int count = 0;
  if (length >= CLUT_HEADER_SIZE) {
    SDL_RWseek(p, CLUT_COUNT_OFFSET, RW_SEEK_SET);
    // The sum is made in int, so a stored 0xFFFF becomes 65536 and is cut to 256 instead of
    // wrapping to 0.
    count = std::min(static_cast<int>(SDL_ReadBE16(p)) + 1, MAXIMUM_COLORS_PER_TABLE);
    const uint32 entries_present = (length - CLUT_HEADER_SIZE) / CLUT_ENTRY_SIZE;
    count = static_cast<int>(std::min<uint32>(static_cast<uint32>(count), entries_present));
  }
  table->color_count = static_cast<int16>(count);

  for (int i = 0; i < count; i++) {
    rgb_entry& entry = table->colors[i];
    // Skips the stored value or index: an entry's place in the data decides its slot.
    SDL_RWseek(p, 2, RW_SEEK_CUR);
    entry.red = SDL_ReadBE16(p);
    entry.green = SDL_ReadBE16(p);
    entry.blue = SDL_ReadBE16(p);
  }

  SDL_RWclose(p);
}
