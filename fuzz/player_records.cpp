// Fuzz target: the players of a saved game ('plyr'), as a restore reads
// them: whole records unpacked, then checked against a small game of 4
// polygons, 10 sides, 3 monster records (a fighter, a player's body and a
// free slot) and 3 stored objects (the body, its torso and a free slot).  A
// record that passes must be one the players' update can serve: its name
// ends within 32 characters and every index it keeps lies in that game,
// its body the living player's.  Packing what was read gives back the input's
// bytes, but for the name's last two bytes and the unused tail.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "map.h"
#include "monsters.h"
#include "player.h"

namespace {

const size_t POLYGONS = 4, SIDES = 10, MONSTERS = 3;
const size_t STORED_PART = 418; // the rest of a record is unused
const size_t NAME_OFFSET = 8;

bool in_game(int32 index, size_t count) { return index >= 0 && size_t(index) < count; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::prepare_process();
  const size_t count = std::min(size / SIZEOF_player_data, size_t(MAXIMUM_NUMBER_OF_PLAYERS));
  if (count == 0)
    return 0;
  std::vector<player_data> records(count);
  if (unpack_player_data(data, records.data(), count) != data + count * SIZEOF_player_data)
    fuzz::fail("unpacking %zu players did not read %zu bytes", count, count * SIZEOF_player_data);

  std::vector<uint8_t> again(count * SIZEOF_player_data);
  pack_player_data(again.data(), records.data(), count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* in = data + i * SIZEOF_player_data;
    const uint8_t* out = again.data() + i * SIZEOF_player_data;
    for (size_t b = 0; b < SIZEOF_player_data; ++b) {
      const bool cleared = b >= STORED_PART || b == NAME_OFFSET + 32 || b == NAME_OFFSET + 33;
      if (out[b] != (cleared ? 0 : in[b]))
        fuzz::fail("player %zu: byte %zu came back as %u, not %u", i, b, out[b], cleared ? 0u : in[b]);
    }
    if (strnlen(records[i].name, sizeof(records[i].name)) > size_t(MAXIMUM_PLAYER_NAME_LENGTH))
      fuzz::fail("player %zu: a name longer than 32 characters", i);
  }

  object_data stored[3] = {};
  stored[0].flags = SLOT_IS_USED_BIT | _object_is_monster;
  stored[0].parasitic_object = 1;
  stored[1].flags = SLOT_IS_USED_BIT;
  stored[1].parasitic_object = NONE;
  monster_data monsters_stored[MONSTERS] = {};
  monsters_stored[0].flags = SLOT_IS_USED_BIT;
  monsters_stored[0].type = 8;
  monsters_stored[0].object_index = 2;
  monsters_stored[1].flags = SLOT_IS_USED_BIT;
  monsters_stored[1].object_index = 0;
  size_t bad = count + 1;
  if (restored_players_fault(records.data(), count, POLYGONS, SIDES, monsters_stored, MONSTERS, stored, 3, &bad)) {
    // count: the body that no player owns.
    if (bad > count)
      fuzz::fail("a refusal that names player %zu of %zu", bad, count);
    return 0;
  }
  for (size_t i = 0; i < count; ++i) {
    const player_data& p = records[i];
    const bool usable = in_game(p.team, NUMBER_OF_TEAM_COLORS) && in_game(p.color, NUMBER_OF_TEAM_COLORS) &&
                        in_game(p.variables.action, NUMBER_OF_PLAYER_ACTIONS) && p.monster_index == 1 &&
                        p.object_index == 0 && !(p.flags & _player_is_dead) && (p.camera_polygon_index == NONE || in_game(p.camera_polygon_index, POLYGONS)) &&
                        (p.supporting_polygon_index == NONE || in_game(p.supporting_polygon_index, POLYGONS)) &&
                        (p.control_panel_side_index == NONE || in_game(p.control_panel_side_index, SIDES)) &&
                        (p.teleporting_destination < 0 || p.teleporting_destination == NO_TELEPORTATION_DESTINATION ||
                         in_game(p.teleporting_destination, POLYGONS));
    if (!usable)
      fuzz::fail("player %zu was taken with an index out of the game", i);
  }
  return 0;
}
