// The physics-model file and the import of physics tags.
#include "import_definitions.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FileHandler.h"
#include "Logging.h"
#include "csalerts.h"
#include "effects.h"
#include "game_wad.h"
#include "monsters.h"
#include "physics.h"
#include "projectiles.h"
#include "wad.h"
#include "weapons.h"
#include "world_services.h"


namespace {

const int16 ALERT_STRINGS = 128;
const int16 EXTERNAL_PHYSICS_WARNING = 15;

// ---- The five tables ----

struct physics_tag_kind {
  uint32 tag;
  size_t size;
  // A function rather than a number because two of the limits, for physics models and weapon
  // types, come from getters; it is asked anew at each check.
  int16 (*table_size)();
  const uint8* (*unpack)(const uint8*, size_t);
  uint8* (*pack)(uint8*, size_t);
  // Judges records still in their packed form, before any of them reaches a table. On refusal it
  // may name the bad record and the reason through the two pointers.
  bool (*valid)(const uint8*, size_t, int16*, const char**);
  // For the definitions as a game in play holds them (a saved game's).
  bool (*valid_in_play)(const uint8*, size_t, int16*, const char**);
  const char* record_name; // for the log, as the size checks name them
  const char* limit_name;
  const char* what;
};

int16 monster_table_size() { return NUMBER_OF_MONSTER_TYPES; }
int16 effect_table_size() { return NUMBER_OF_EFFECT_TYPES; }
int16 projectile_table_size() { return NUMBER_OF_PROJECTILE_TYPES; }

// The models hold no index: whole records within the table are all they
// need.
bool physics_models_are_valid(const uint8* Stream, size_t Count, int16* bad_type, const char** reason)
{
  const char* fault = physics_constants_table_fault(Stream, Count * SIZEOF_physics_constants);
  // A fault here concerns the table as a whole, so no single record is named. The reason is
  // written only on a fault, which leaves the caller's default text alone otherwise.
  if (bad_type)
    *bad_type = NONE;
  if (fault && reason)
    *reason = fault;
  return fault == nullptr;
}

// A row's position is its identity: staged tags and the kept built-in tables both refer to a kind
// by its index here. The rows follow the same order as physics_tags_in_import_order, so keep the
// two in step. Only weapons have a separate check for a game in play.
const physics_tag_kind kinds[NUMBER_OF_PHYSICS_TAGS] = {
    {MONSTER_PHYSICS_TAG, SIZEOF_monster_definition, monster_table_size, unpack_monster_definitions,
     pack_monster_definitions, monster_definitions_are_valid, monster_definitions_are_valid, "monster_definition", "NUMBER_OF_MONSTER_TYPES",
     "monster definition"},
    {EFFECTS_PHYSICS_TAG, SIZEOF_effect_definition, effect_table_size, unpack_effect_definitions,
     pack_effect_definitions, effect_definitions_are_valid, effect_definitions_are_valid, "effect_definition", "NUMBER_OF_EFFECT_TYPES",
     "effect definition"},
    {PROJECTILE_PHYSICS_TAG, SIZEOF_projectile_definition, projectile_table_size, unpack_projectile_definitions,
     pack_projectile_definitions, projectile_definitions_are_valid, projectile_definitions_are_valid, "projectile_definition",
     "NUMBER_OF_PROJECTILE_TYPES", "projectile definition"},
    {PHYSICS_PHYSICS_TAG, SIZEOF_physics_constants, get_number_of_physics_models, unpack_physics_constants,
     pack_physics_constants, physics_models_are_valid, physics_models_are_valid, "physics_constants", "get_number_of_physics_models()",
     "physics model"},
    {WEAPONS_PHYSICS_TAG, SIZEOF_weapon_definition, get_number_of_weapon_types, unpack_weapon_definition,
     pack_weapon_definition, weapon_definitions_are_valid, weapon_definitions_in_play_are_valid, "weapon_definition", "get_number_of_weapon_types()",
     "weapon definition"},
};

// A tag's code as text for the log; unprintable bytes become '?'.
void tag_text(uint32 tag, char text[5])
{
  // The highest byte comes first: 0x41420043 gives "AB?C", its zero byte shown as a question mark.
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = (unsigned char)((tag >> (24 - 8 * i)) & 0xFF);
    text[i] = (c >= 32 && c < 127) ? char(c) : '?';
  }
  text[4] = 0;
}

// Declared apart from the definition to carry the attribute, which lets the compiler check the
// arguments from the fourth on against the format.
bool refuse_tag(physics_refusal& refusal, uint32 tag, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool refuse_tag(physics_refusal& refusal, uint32 tag, const char* format, ...)
{
  // Fills in the refusal and always returns false, so that a check can return the call itself. A
  // reason too long for its buffer is cut short.
  refusal.tag = tag;
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(refusal.reason, sizeof(refusal.reason), format, arguments);
  va_end(arguments);
  return false;
}

// ---- The built-in tables ----

// Every table in its stored form as the program started it: taken at the
// first call here, which start-up makes when it chooses the physics file,
// before any import or game changes a table.
struct builtin_tables {
  // Indexed like kinds. Keeping the packed form lets a restore go through the same unpack
  // functions as an import.
  std::vector<uint8> bytes[NUMBER_OF_PHYSICS_TAGS];
  bool taken = false;
};

builtin_tables& builtins()
{
  static builtin_tables tables;
  return tables;
}

void keep_builtin_tables()
{
  builtin_tables& tables = builtins();
  // A second capture would record imported definitions as the built-in ones, so only the first
  // call packs the tables.
  if (tables.taken)
    return;
  for (size_t k = 0; k < NUMBER_OF_PHYSICS_TAGS; ++k) {
    const size_t count = size_t(kinds[k].table_size());
    tables.bytes[k].assign(count * kinds[k].size, 0);
    kinds[k].pack(tables.bytes[k].data(), count);
  }
  tables.taken = true;
}

// ---- The physics file ----

FileSpecifier& physics_file()
{
  static FileSpecifier file;
  return file;
}

bool external_physics_warning_given = false;

void warn_about_external_physics()
{
  // The flag is tested first, so the service is no longer asked once the warning has been shown.
  // When the service declines, the flag stays clear and a later load asks again.
  if (external_physics_warning_given || !services().non_vantro_warning())
    return;
  external_physics_warning_given = true;
  show_string_set_alert(infoError, ALERT_STRINGS, EXTERNAL_PHYSICS_WARNING, 0);
}

const char* const PHYSICS_FILE_KIND = "physics file";
const char* const PHYSICS_FILE_DAMAGED = "is damaged";
const char* const PHYSICS_FILE_FALLBACK = "playing with the built-in physics";

// Wad 0 of the physics file when it can be read and is of data version 0
// or 1 (release it); nullptr otherwise, with what is wrong with the file in
// problem when it is there but cannot be used.  The open and the header read
// may leave an error pending.
loaded_wad* read_physics_wad(int16& data_version, const char*& problem)
{
  problem = nullptr;
  FileSpecifier& file = physics_file();
  // An empty path means that no file was chosen. That is not a problem to report, so the caller
  // goes on quietly with the built-in tables.
  if (file.get_path_string().empty())
    return nullptr;
  FileStream stream;
  loaded_wad* wad = nullptr;
  if (open_wad_for_reading(file, stream)) {
    wad_header header;
    if (!load_wad_header(stream, &header)) {
      problem = PHYSICS_FILE_DAMAGED;
    } else if (header.data_version >= 2) {
      problem = "is of a version this game cannot read";
    } else {
      // Set only on the way to a wad, so the caller may rely on it only when a wad comes back.
      data_version = header.data_version;
      wad = load_indexed_wad(stream, &header, 0, true);
      if (!wad)
        problem = PHYSICS_FILE_DAMAGED;
    }
    close_wad_file(stream);
  } else if (file.exists()) {
    problem = "cannot be read";
  }
  return wad;
}

} // namespace

const uint32 physics_tags_in_import_order[NUMBER_OF_PHYSICS_TAGS] = {
    MONSTER_PHYSICS_TAG, EFFECTS_PHYSICS_TAG, PROJECTILE_PHYSICS_TAG, PHYSICS_PHYSICS_TAG, WEAPONS_PHYSICS_TAG};

// Checks every tag before any table changes, so an import happens whole or not at all. The staged
// records are pointers to the wad's data, not copies: the wad must stay alive until
// install_physics_tags has run.
bool stage_physics_tags(loaded_wad* wad, staged_physics& staged, physics_refusal& refusal, bool in_play)
{
  staged = staged_physics();
  refusal = physics_refusal();
  for (size_t k = 0; k < NUMBER_OF_PHYSICS_TAGS; ++k) {
    const physics_tag_kind& kind = kinds[k];
    char name[5];
    tag_text(kind.tag, name);
    int32 length = 0;
    const uint8* data = extract_tag_data(wad, kind.tag, &length);
    // An absent or empty tag is no fault; its table simply keeps what it holds.
    if (!data || length <= 0)
      continue;
    // Only whole records are accepted: with records of 100 bytes, a tag of 250 would leave 50 over
    // and be refused, while 300 gives a count of 3.
    if (size_t(length) % kind.size != 0) {
      // Drops the tags already accepted, so that nothing of a refused wad can be installed.
      staged = staged_physics();
      return refuse_tag(refusal, kind.tag, "Assertion failed: count*SIZEOF_%s == data_length ('%s', %ld bytes)",
                        kind.record_name, name, long(length));
    }
    const size_t count = size_t(length) / kind.size;
    // Fewer records than the table has are accepted; unpack is then given just that count.
    if (count > size_t(kind.table_size())) {
      staged = staged_physics();
      return refuse_tag(refusal, kind.tag, "Assertion failed: count <= %s ('%s', %lu records)", kind.limit_name,
                        name, (unsigned long)count);
    }
    // Definitions replace the table in place: one bad record refuses the
    // whole wad.
    int16 bad_type = NONE;
    const char* reason = "it cannot be used";
    if (!(in_play ? kind.valid_in_play : kind.valid)(data, count, &bad_type, &reason)) {
      staged = staged_physics();
      return refuse_tag(refusal, kind.tag, "%s #%d: %s", kind.what, int(bad_type), reason);
    }
    // Each kind is staged at most once, so tag_count cannot pass NUMBER_OF_PHYSICS_TAGS.
    staged.tags[staged.tag_count++] = {k, data, count};
  }
  return true;
}

void install_physics_tags(const staged_physics& staged)
{
  if (staged.empty())
    return;
  // The last moment to capture the built-in tables, as the loop below overwrites them.
  keep_builtin_tables();
  for (size_t i = 0; i < staged.tag_count; ++i) {
    const staged_physics::tag& tag = staged.tags[i];
    kinds[tag.kind].unpack(tag.records, tag.count);
  }
}

// Lays the wad's records over whatever the tables hold now, without restoring the built-in ones
// first. A refused wad changes no table and leaves a game error pending.
bool import_physics_wad(loaded_wad* wad)
{
  vassert(wad);
  staged_physics staged;
  physics_refusal refusal;
  if (!stage_physics_tags(wad, staged, refusal)) {
    logError("refusing damaged physics: %s", refusal.reason);
    game_error_set(gameError, errUnknownWadVersion);
    return false;
  }
  install_physics_tags(staged);
  return true;
}

void restore_builtin_physics_definitions()
{
  keep_builtin_tables();
  const builtin_tables& tables = builtins();
  // The record count is worked out from the kept bytes, so it is the table's size at the time of
  // capture.
  for (size_t k = 0; k < NUMBER_OF_PHYSICS_TAGS; ++k)
    kinds[k].unpack(tables.bytes[k].data(), tables.bytes[k].size() / kinds[k].size);
}

// Only notes the choice; the definitions change when load_physics_file runs.
void select_physics_file(FileSpecifier& file)
{
  keep_builtin_tables();
  physics_file() = file;
}

void load_physics_file()
{
  int16 data_version = 0;
  const char* problem = nullptr;
  loaded_wad* wad = read_physics_wad(data_version, problem);
  // A missing or unreadable file is no fault of the game's.
  game_error_clear();

  // Done before the wad is judged, so every way out below leaves complete tables, and tags the
  // file lacks keep their built-in definitions.
  restore_builtin_physics_definitions();
  if (!wad) {
    // No problem is set when no file was chosen or the chosen one does not exist; neither is
    // reported.
    if (problem)
      report_data_file_problem(PHYSICS_FILE_KIND, physics_file().get_path(), problem, PHYSICS_FILE_FALLBACK);
    return;
  }
  staged_physics staged;
  physics_refusal refusal;
  if (stage_physics_tags(wad, staged, refusal)) {
    // Reached only for physics that passed the checks, so a refused file brings the damage report
    // and not this warning as well.
    if (data_version != 0)
      warn_about_external_physics();
    install_physics_tags(staged);
  } else {
    logError("refusing the physics file: %s", refusal.reason);
    report_data_file_problem(PHYSICS_FILE_KIND, physics_file().get_path(), PHYSICS_FILE_DAMAGED,
                             PHYSICS_FILE_FALLBACK);
    // Set after the earlier clearing, so this refusal is still pending when the function returns.
    game_error_set(gameError, errUnknownWadVersion);
  }
  // Must follow the install, which reads the records out of this wad.
  release_wad(wad);
}

uint8* flat_physics_data(int32& length)
{
  length = 0;
  FileSpecifier& file = physics_file();
  if (file.get_path_string().empty())
    return nullptr;
  // Takes wad 0, the same one read_physics_wad loads. The records are not checked here but on
  // import, in flat_physics_to_definitions.
  uint8* data = wad_to_flat_data(file, false, 0);
  if (data)
    length = flat_wad_data_length(data);
  return data;
}

// Takes the buffer over: a caller must not free it after a false result, since it may already have
// been freed here.
bool flat_physics_to_definitions(uint8* data, int32 length)
{
  if (!data)
    return false;
  wad_header header;
  loaded_wad* wad = wad_from_flat_data(data, length, &header);
  if (!wad) {
    free(data);
    return false;
  }
  const bool imported = import_physics_wad(wad);
  release_wad(wad);
  return imported;
}

// Lets the next load of external physics show the warning again.
void reset_physics_file_warning() { external_physics_warning_given = false; }
