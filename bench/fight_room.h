// The fight room of the benchmarks: one wide hall where a line of the
// crew's vesk faces a line of fighters, each side the other's enemy, and a
// player watches from the south wall.
#ifndef CORVANE_BENCH_FIGHT_ROOM_H
#define CORVANE_BENCH_FIGHT_ROOM_H

#include <string>

#include "cstypes.h"

namespace bench {

// Writes the fight room, with monsters_per_side monsters on each side, as a
// map file at the path; false with the reason.
bool write_fight_room(const std::string& path, int16 monsters_per_side, std::string& error);

} // namespace bench

#endif
