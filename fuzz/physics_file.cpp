// Fuzz target: a physics-model file read as the shell reads one
// (load_physics_file), and the same bytes taken as physics a network host
// sent in the flat form (flat_physics_to_definitions).
//
// What must hold: the tables after a load depend on the file alone (the
// built-in tables, with the file's physics over them when they pass); a
// refused file leaves the built-in tables and the game error; an accepted
// one replaces the first N entries of a table with a tag of N records and
// leaves the rest built in, and gives the same tables once more in the flat
// form; refused flat physics change nothing.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FileHandler.h"
#include "csalerts.h"
#include "effects.h"
#include "fuzz_support.h"
#include "game_wad.h"
#include "import_definitions.h"
#include "monsters.h"
#include "physics.h"
#include "projectiles.h"
#include "wad.h"
#include "weapons.h"

namespace {

struct table_kind {
  uint32 tag;
  size_t record_size;
  size_t records;
  uint8* (*pack)(uint8*, size_t);
};

const table_kind& kind(size_t k)
{
  static const table_kind kinds[NUMBER_OF_PHYSICS_TAGS] = {
      {MONSTER_PHYSICS_TAG, SIZEOF_monster_definition, NUMBER_OF_MONSTER_TYPES, pack_monster_definitions},
      {EFFECTS_PHYSICS_TAG, SIZEOF_effect_definition, NUMBER_OF_EFFECT_TYPES, pack_effect_definitions},
      {PROJECTILE_PHYSICS_TAG, SIZEOF_projectile_definition, NUMBER_OF_PROJECTILE_TYPES,
       pack_projectile_definitions},
      {PHYSICS_PHYSICS_TAG, SIZEOF_physics_constants, size_t(get_number_of_physics_models()),
       pack_physics_constants},
      {WEAPONS_PHYSICS_TAG, SIZEOF_weapon_definition, size_t(get_number_of_weapon_types()), pack_weapon_definition},
  };
  return kinds[k];
}

typedef std::vector<std::vector<uint8>> tables;

tables tables_now()
{
  tables t(NUMBER_OF_PHYSICS_TAGS);
  for (size_t k = 0; k < NUMBER_OF_PHYSICS_TAGS; ++k) {
    t[k].assign(kind(k).records * kind(k).record_size, 0);
    kind(k).pack(t[k].data(), kind(k).records);
  }
  return t;
}

// The tables as the program starts them, taken before the first input.
const tables& builtin()
{
  static const tables t = tables_now();
  return t;
}

// The records of each physics tag in wad 0 of the file, as the importer
// would count them (0 for an absent tag); false when no wad 0 of data
// version 0 or 1 can be read.
bool tag_counts(FileSpecifier& file, size_t counts[NUMBER_OF_PHYSICS_TAGS])
{
  FileStream stream;
  if (!open_wad_for_reading(file, stream))
    return false;
  bool read = false;
  wad_header header;
  if (load_wad_header(stream, &header) && header.data_version < 2) {
    if (loaded_wad* wad = load_indexed_wad(stream, &header, 0, true)) {
      for (size_t k = 0; k < NUMBER_OF_PHYSICS_TAGS; ++k) {
        int32 length = 0;
        extract_tag_data(wad, kind(k).tag, &length);
        counts[k] = length > 0 ? size_t(length) / kind(k).record_size : 0;
      }
      release_wad(wad);
      read = true;
    }
  }
  close_wad_file(stream);
  return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::prepare_process();
  builtin();
  static const std::string path = fuzz::scratch_file("Physics Model");
  fuzz::write_scratch_file(path, data, size);

  // Whatever came before, the file alone decides.
  restore_builtin_physics_definitions();
  monster_definition_at(1)->vitality = int16(size);
  FileSpecifier file(path);
  select_physics_file(file);
  game_error_clear();
  load_physics_file();
  const tables loaded = tables_now();

  size_t counts[NUMBER_OF_PHYSICS_TAGS] = {0};
  const bool readable = tag_counts(file, counts);
  game_error_clear();
  bool accepted = false;
  if (!readable) {
    if (loaded != builtin())
      fuzz::fail("a file that is no physics wad changed the tables");
  } else {
    accepted = true;
    for (size_t k = 0; k < NUMBER_OF_PHYSICS_TAGS; ++k)
      accepted = accepted && counts[k] <= kind(k).records;
    if (!accepted && loaded != builtin())
      fuzz::fail("refused physics changed the tables");
    for (size_t k = 0; accepted && k < NUMBER_OF_PHYSICS_TAGS; ++k) {
      const size_t replaced = std::min(counts[k], kind(k).records) * kind(k).record_size;
      if (!std::equal(loaded[k].begin() + long(replaced), loaded[k].end(), builtin()[k].begin() + long(replaced)))
        fuzz::fail("tag %zu of %zu records changed entries past them", k, counts[k]);
    }
  }

  // The file in the flat form gives the same tables.
  if (loaded != builtin()) {
    int32 length = 0;
    uint8* flat = flat_physics_data(length);
    if (!flat)
      fuzz::fail("physics that were imported cannot be put in the flat form");
    restore_builtin_physics_definitions();
    if (!flat_physics_to_definitions(flat, length))
      fuzz::fail("the flat form of imported physics is refused");
    if (tables_now() != loaded)
      fuzz::fail("the flat form of the physics gives other tables");
  }

  // The input itself as a received flat buffer: refused, it changes nothing.
  const tables before = tables_now();
  uint8* received = static_cast<uint8*>(malloc(size ? size : 1));
  if (!received)
    return 0;
  if (size)
    memcpy(received, data, size);
  game_error_clear();
  if (!flat_physics_to_definitions(received, int32(std::min(size, size_t(INT32_MAX)))) && tables_now() != before)
    fuzz::fail("refused flat physics changed the tables");
  game_error_clear();
  return 0;
}
