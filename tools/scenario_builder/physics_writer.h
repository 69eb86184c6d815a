// Writes the physics-model file: one wad of data version 0 holding the
// definition tables that have a stored form, in their owners' stored forms:
// the monster definitions as the table stands (in the builder's program, the
// built-in values: it loads no physics) and the built-in player physics
// models; and the CRC-32 of the whole file in the header's checksum field,
// by which the preferences find it again.
//
// Its first tag is 'MNpx', which is how the engine knows a physics file.
// The effect, projectile and weapon definitions have no stored form yet:
// their tags ('FXpx', 'PRpx', 'WPpx') are left out, which every reader takes
// as a tag of no records, and a tag of no records changes nothing, so the
// file never replaces those tables with zeros.
#ifndef CORVANE_PHYSICS_WRITER_H
#define CORVANE_PHYSICS_WRITER_H

#include <string>
#include <vector>

#include "wad_writer.h"

namespace scenario {

// The wad's tags in the importer's order: 'MNpx' (47 monster definitions),
// then 'PXpx' (the 2 physics models).
std::vector<level_tag> physics_file_tags();

// Writes the file through a temporary beside it; false, with the reason in
// error, when anything failed (an old file is then left as it was).
bool write_physics_file(const std::string& path, std::string& error);

} // namespace scenario

#endif
