// The sample scenario's shapes file: wall, floor and ceiling textures of the
// texture environments the sample levels use, their landscapes, and sprites
// with sequences for every monster, player, item, projectile, effect,
// scenery type and weapon in hand that the world's definition tables name.
// Each collection has an 8-bit and a 16-bit version; the 8-bit version's
// colours are coarser, so the two differ in their colour tables only.
#ifndef CORVANE_SCENARIO_SAMPLE_SHAPES_H
#define CORVANE_SCENARIO_SAMPLE_SHAPES_H

#include <vector>

#include "shapes_writer.h"

namespace scenario {

// What a sequence of the sample shapes shows.
enum class sequence_role {
  stand,
  move,
  hit,
  dying,
  dead,
  melee,
  ranged,
  teleport_in,
  teleport_out,
  legs,
  torso,
  torso_firing,
  projectile,
  effect,
  item,
  scenery,
  scenery_broken,
  weapon_idle,
  weapon_firing,
  weapon_reloading,
  weapon_charging,
  shell_casing,
  shimmer,
  flaming_dying,
  flaming_dead
};

// One sequence named by the world's tables: the first table to name a
// (collection, sequence) decides its role.
struct sequence_use {
  int16 collection, sequence;
  sequence_role role;
  int16 variant; // the type, weapon or pose it is drawn for
};
std::vector<sequence_use> sample_sequence_uses();

// The collections of the sample shapes file.
const int16 SAMPLE_WALL_COLLECTIONS[] = {17, 18, 19};
const int16 SAMPLE_LANDSCAPE_COLLECTIONS[] = {27, 28, 29};
bool sample_collection_present(int16 collection);
// Frames of each wall collection: textures 0 to SAMPLE_WALL_FRAMES - 1.
const int16 SAMPLE_WALL_FRAMES = 21;

// A collection's two versions (empty descriptions for a collection the file
// lacks).
struct sample_collection_versions {
  shape_collection_description eight, sixteen;
};
sample_collection_versions sample_collection(int16 collection);

// The whole file.
std::vector<uint8> sample_shapes_file_bytes();

} // namespace scenario

#endif
