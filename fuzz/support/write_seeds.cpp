// Writes the seed corpora of the fuzz targets with the project's own
// builders: the scenario builder's map files, the tests' level, wad and
// resource fork fixtures (AppleSingle through Python's struct, MacBinary II
// through tobin when it is there), and ZML texts for every element the
// configuration tree reads.
//
//   fuzz_seeds DIRECTORY [TARGET...]
//
// writes DIRECTORY/<target>/<seed> for the named targets, or for all.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "FileHandler.h"
#include "fonts_writer.h"
#include "fork_fixtures.h"
#include "images_writer.h"
#include "game_wad.h"
#include "input_task.h"
#include "level_fixtures.h"
#include "level_compiler.h"
#include "level_harness.h"
#include "lightsource.h"
#include "map.h"
#include "map_constructors.h"
#include "map_writer.h"
#include "effects.h"
#include "media.h"
#include "monsters.h"
#include "objects.h"
#include "physics.h"
#include "physics_models.h"
#include "projectiles.h"
#include "platforms.h"
#include "player.h"
#include "sample_levels.h"
#include "scenario_model.h"
#include "scenario_writer.h"
#include "sounds_writer.h"
#include "terminals.h"
#include "wad.h"
#include "weapons.h"
#include "wad_fixtures.h"
#include "theme_writer.h"

namespace {

typedef std::vector<uint8_t> byte_vector;

// One target's seed directory and the number of seeds written to it. main() makes one for each
// wanted target and judges the run by count().
class seed_sink {
public:
  // mkdir makes a single level, so the parent must exist already; main() sees to that. Its result
  // is ignored, which lets a second run write into the directories of the first.
  explicit seed_sink(const std::string& directory) : directory(directory) { mkdir(directory.c_str(), 0777); }
  void add(const std::string& name, const byte_vector& bytes)
  {
    // The builders below return an empty vector when they fail, so a fixture that could not be
    // made costs its own seed and not the whole run. It also means that no target gets an empty
    // file as a seed.
    if (bytes.empty()) {
      fprintf(stderr, "fuzz_seeds: %s/%s came out empty; left out\n", directory.c_str(), name.c_str());
      return;
    }
    wadfx::write_file(directory + "/" + name, bytes);
    ++written;
  }
  void add_text(const std::string& name, const std::string& text) { add(name, byte_vector(text.begin(), text.end())); }
  void add_file(const std::string& name, const std::string& path) { add(name, wadfx::read_file(path)); }
  int count() const { return written; }

private:
  std::string directory;
  int written = 0;
};

// ---- Map files ----

// The sample scenario's two map files, written into the scratch folder.
struct sample_maps {
  // Paths into the scratch folder, not contents, so the folder has to outlive their use.
  std::string current, version_1;
};

sample_maps write_sample_maps(const wadfx::scratch_dir& scratch)
{
  std::string error;
  // A failure is only reported here. The paths are returned all the same, and it is for the
  // callers' reads to find nothing there.
  if (!scenario::write_sample_scenario(scratch.path(), error))
    fprintf(stderr, "fuzz_seeds: the sample scenario could not be written: %s\n", error.c_str());
  return {scratch.file(scenario::SAMPLE_MAP_FILE_NAME), scratch.file(scenario::SAMPLE_MAP_VERSION_1_FILE_NAME)};
}

byte_vector map_file_bytes(const wadfx::scratch_dir& scratch, const std::vector<level_records>& levels, int16 version,
                           int16 data_version)
{
  // Every call writes to the same name, so the bytes are read back before returning. A caller that
  // needs two such maps on disk at once must store the bytes under names of its own, as
  // wad_flat_seeds() does.
  const std::string path = scratch.file("level map");
  std::string error;
  if (!write_map_file(path, levels, version, data_version, &error)) {
    fprintf(stderr, "fuzz_seeds: a fixture map could not be written: %s\n", error.c_str());
    return byte_vector();
  }
  return wadfx::read_file(path);
}

// The three rooms in the oldest data version: lights in the old form, no
// liquids.
level_records version_zero_level()
{
  level_records level = three_room_level();
  old_light_data on = old_light_data();
  on.mode = 1;
  on.period = 30;
  on.maximum_intensity = FIXED_ONE;
  // A copy of the first light, so the two differ in their mode alone.
  old_light_data off = on;
  off.mode = 0;
  level.old_lights = {on, off};
  // The new lights and the liquids are emptied so that the level carries its lights in the old
  // form only.
  level.lights.clear();
  level.medias.clear();
  return level;
}

// The three rooms carrying a map's own physics: one record of each kind.
level_records level_with_physics()
{
  level_records level = three_room_level();
  // Each tag is exactly one definition long, so each kind holds one record. Apart from the weapon
  // the contents are only filler bytes, not definitions from the game.
  level.raw_tags[MONSTER_PHYSICS_TAG] = wadfx::pattern(SIZEOF_monster_definition, 21);
  level.raw_tags[EFFECTS_PHYSICS_TAG] = wadfx::pattern(SIZEOF_effect_definition, 22);
  level.raw_tags[PROJECTILE_PHYSICS_TAG] = wadfx::pattern(SIZEOF_projectile_definition, 23);
  level.raw_tags[PHYSICS_PHYSICS_TAG] = wadfx::pattern(SIZEOF_physics_constants, 24);
  // The first built-in weapon, which the weapons' check accepts.
  std::vector<uint8> weapon(SIZEOF_weapon_definition);
  pack_weapon_definition(weapon.data(), 1);
  level.raw_tags[WEAPONS_PHYSICS_TAG] = weapon;
  return level;
}

// The three rooms with the short level information (86 bytes).
level_records level_with_short_information()
{
  level_records level = three_room_level();
  // Packed at the full size first and then cut, since pack_static_data() writes a whole record: 88
  // bytes become 86.
  std::vector<uint8> information(SIZEOF_static_data);
  pack_static_data(information.data(), &level.info, 1);
  information.resize(SIZEOF_static_data - 2);
  level.raw_tags[MAP_INFO_TAG] = information;
  return level;
}

// The level now in the world in its preprocessed form, or an empty record
// set when the fixture did not load.
level_records preprocessed(const level_records& fresh, int16 data_version)
{
  // Loading goes through the global world. It is cleared first so that nothing of the fixture
  // before stays in it, and the result is read back before another level can load.
  fuzz::reset_world();
  loaded_wad* wad = level_wad(fresh);
  const bool loaded = unpack_level_wad(wad, false, data_version);
  // The wad is given back on both paths, before the outcome is looked at.
  release_wad(wad);
  if (!loaded) {
    fprintf(stderr, "fuzz_seeds: a fixture level did not load\n");
    return level_records();
  }
  return preprocessed_from_world(fresh);
}

// A big level, as the largest maps are: a grid of rooms, side by side,
// with a light, a sound source and a piece of scenery here and there, in
// the form given.
byte_vector grid_map(const wadfx::scratch_dir& scratch, int side, scenario::level_form form)
{
  // Builds side * side rooms, so the 24 that the callers pass gives 576. Both ways to fail, an
  // exception from the compiler and a false from the writer, end in an empty vector.
  scenario::level grid;
  grid.name = "Grid";
  grid.form = form;
  const int16 light = grid.light(scenario::steady_light(1.0));
  scenario::room_plan room;
  room.ceiling = 2 * WORLD_ONE;
  room.floor_light = room.ceiling_light = light;
  // The corners are narrowed to world_distance, so side * WORLD_ONE has to fit that type.
  const world_distance size = WORLD_ONE;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // The floors go round 0, 1/8 and 2/8 of WORLD_ONE. Neighbours along x or y differ by one in
      // x + y, so no two rooms that share a side have the same floor height.
      room.floor = world_distance(((x + y) % 3) * WORLD_ONE / 8);
      const int16 made = grid.rectangle(world_distance(x * size), world_distance(y * size),
                                        world_distance((x + 1) * size), world_distance((y + 1) * size), room);
      const world_distance cx = world_distance(x * size + size / 2), cy = world_distance(y * size + size / 2);
      // Two different rules spread the extras, so some rooms get one, some both and many neither.
      // Room (3, 4) has the sum 7 and the product 12, and 12 % 11 is 1, so it gets a sound source
      // and scenery.
      if ((x + y) % 7 == 0)
        grid.sound_source(made, cx, cy, 3, 128);
      if ((x * y) % 11 == 1)
        grid.scenery(made, cx, cy, 2);
    }
  }
  // The player stands in the middle of the room at the grid's origin.
  grid.player_start(0, size / 2, size / 2, 0);
  std::vector<scenario::compiled_level> compiled;
  try {
    compiled = scenario::compile_levels({grid});
  } catch (const std::exception& e) {
    fprintf(stderr, "fuzz_seeds: the grid level is not sound: %s\n", e.what());
    return byte_vector();
  }
  const std::string path = scratch.file("grid map");
  std::string error;
  if (!scenario::write_map_file(path, compiled, scenario::map_file_options(), error)) {
    fprintf(stderr, "fuzz_seeds: the grid map could not be written: %s\n", error.c_str());
    return byte_vector();
  }
  return wadfx::read_file(path);
}

// ---- Saved games ----

// The running world as a saved game holds it, every record from the world.
level_records saved_world()
{
  // Starts from an empty record set, so whatever the saved game holds comes from the world and
  // nothing from the level it was loaded from.
  level_records saved = preprocessed_from_world(level_records());
  saved.saved_lights.assign(lights.begin(), lights.end());
  saved.medias.assign(medias.begin(), medias.end());
  saved.ambient.assign(ambient_sound_images.begin(), ambient_sound_images.end());
  saved.random.assign(random_sound_images.begin(), random_sound_images.end());
  // The placement table is made here and not taken from the world: 128 default entries, of which
  // only entry 1 asks for objects.
  saved.placement.assign(128, object_frequency_definition());
  saved.placement[1].initial_count = 2;
  // Runs before dynamic_world is packed and before its object count sizes the object record, so
  // the two agree in the saved game.
  recalculate_map_counts();

  std::vector<uint8> world(SIZEOF_dynamic_data);
  pack_dynamic_data(world.data(), dynamic_world, 1);
  saved.raw_tags[DYNAMIC_STRUCTURE_TAG] = world;
  const size_t object_count = size_t(dynamic_world->object_count);
  std::vector<uint8> object_bytes(object_count * SIZEOF_object_data);
  // With no objects the record stays empty and the packer is not called with an empty vector's
  // pointer.
  if (object_count)
    pack_object_data(object_bytes.data(), objects.data(), object_count);
  saved.raw_tags[OBJECT_STRUCTURE_TAG] = object_bytes;
  // The player and terminal records are as many as dynamic_world counts players, so player_count
  // must be set before this function is called. With no players both tags are present but empty.
  saved.raw_tags[PLAYER_STRUCTURE_TAG] =
      std::vector<uint8>(size_t(dynamic_world->player_count) * SIZEOF_player_data, 0);
  saved.raw_tags[TERMINAL_STATE_TAG] =
      std::vector<uint8>(size_t(dynamic_world->player_count) * SIZEOF_player_terminal_data, 0x33);
  saved.raw_tags[AUTOMAP_LINES] = std::vector<uint8>(automap_lines.begin(), automap_lines.end());
  saved.raw_tags[AUTOMAP_POLYGONS] = std::vector<uint8>(automap_polygons.begin(), automap_polygons.end());
  // Free records of the kinds a running game adds, one weapon state per player.
  saved.raw_tags[MONSTERS_STRUCTURE_TAG] = std::vector<uint8>(2 * SIZEOF_monster_data, 0);
  saved.raw_tags[EFFECTS_STRUCTURE_TAG] = std::vector<uint8>(SIZEOF_effect_data, 0);
  saved.raw_tags[PROJECTILES_STRUCTURE_TAG] = std::vector<uint8>(SIZEOF_projectile_data, 0);
  // Unlike the player record, the weapon state is left out altogether when there are no players.
  if (dynamic_world->player_count > 0) {
    std::vector<uint8> weapons(size_t(dynamic_world->player_count) * SIZEOF_player_weapon_data);
    pack_player_weapon_data(weapons.data(), size_t(dynamic_world->player_count));
    saved.raw_tags[WEAPON_STATE_TAG] = weapons;
  }
  return saved;
}

// Loads the level as a game would, then saves the world it made.
byte_vector saved_game_after(const wadfx::scratch_dir& scratch, const std::function<bool()>& load, int16 players,
                             int32 ticks)
{
  // Clears the world, so load() need not do so itself. A failed load gives an empty vector, which
  // the sink leaves out.
  fuzz::reset_world();
  if (!load()) {
    fprintf(stderr, "fuzz_seeds: a level to save did not load\n");
    return byte_vector();
  }
  // Set after loading, which may write dynamic_world, and before saved_world(), which sizes its
  // records by the player count.
  dynamic_world->player_count = players;
  dynamic_world->tick_count = ticks;
  // Marks a few bits so that the automap records are not all the same. The vectors may be empty
  // for a small level, hence the checks.
  if (!automap_lines.empty())
    automap_lines[0] = 0x05;
  if (!automap_polygons.empty())
    automap_polygons[0] = 0x02;
  return map_file_bytes(scratch, {saved_world()}, CURRENT_WADFILE_VERSION, SOLENARI_PERENNIS_DATA_VERSION);
}

// Loads into the world as it stands; clearing it first is the caller's part. The wad is released
// whether or not it unpacked.
bool load_fixture(const level_records& level, int16 data_version)
{
  loaded_wad* wad = level_wad(level);
  const bool loaded = unpack_level_wad(wad, false, data_version);
  release_wad(wad);
  return loaded;
}

bool load_from_map(const std::string& path, int16 level)
{
  FileSpecifier file(path);
  // Selecting a map file is global, so it stays selected after this call.
  select_map_file(file);
  return load_level(level);
}

// ---- The targets' seeds ----

void vhuultran_script_seeds(seed_sink& sink)
{
  // A script that ends by itself: load sets count to 3, and init's loop takes 1 away until count
  // is no longer above 0, so it jumps back twice. idle then calls the show routine, which stands
  // after the procedures.
  sink.add_text("flow.vhu",
                "count: Define 0\n"
                "_procedure load\n"
                "Set count 3\n"
                "End\n"
                "_procedure init\n"
                "Block_Start\n"
                "loop: Subtract count 1\n"
                "If_> count 0 loop\n"
                "Block_End\n"
                "End\n"
                "_procedure idle\n"
                "Wait_Ticks 500\n"
                "Call show\n"
                "Get_Random count\n"
                "Not count\n"
                "End\n"
                "show: Debug_Message count 1 2\n"
                "Display_Message 128 count\n"
                "Return\n");
  // Here the lines end in a carriage return and a line feed, a label stands before End, and Leap
  // has commas between its arguments.
  sink.add_text("events.vhu",
                "value: Define 0\r\n"
                "_procedure got_item\r\n"
                "Get_My_Value value\r\n"
                "If_= value 42 done\r\n"
                "Timer_Start\r\n"
                "Timer_Get value\r\n"
                "done: End\r\n"
                "_procedure tag_switch\r\n"
                "Script_End\r\n"
                "_report_errors false\r\n"
                "_procedure nothing\r\n"
                "Leap 1, 2, 3\r\n");
  // Each turn of the loop opens another Block_Start and none is closed. The last jump goes to a
  // number that does not fit 16 bits.
  sink.add_text("runaway.vhu",
                "_procedure load\n"
                "again: Block_Start\n"
                "Jump again\n"
                "_procedure idle\n"
                "Jump 70000\n");
  // A label of 300 letters, as many blanks and a number of 100 digits try the lengths of tokens
  // and lines. The literal is split after the escape because the a of the next word is a hex digit
  // and would be taken into it.
  sink.add_text("long-lines.vhu", std::string(300, 'x') + ":" + std::string(300, ' ') + "Jump " +
                                     std::string(100, '9') + "\x11" "after the end\n");
}

void level_fresh_seeds(seed_sink& sink)
{
  wadfx::scratch_dir scratch;
  const sample_maps maps = write_sample_maps(scratch);
  sink.add_file("sample-map-v4", maps.current);
  sink.add_file("sample-map-v1", maps.version_1);
  // The two numbers after the levels are the version of the wad file and that of its data. The
  // seeds here vary both, because the one does not follow from the other.
  sink.add("three-rooms-data-v0", map_file_bytes(scratch, {version_zero_level()}, 2, SOLENARI_ONE_DATA_VERSION));
  sink.add("three-rooms-data-v1", map_file_bytes(scratch, {three_room_level()}, 4, SOLENARI_TWO_DATA_VERSION));
  sink.add("three-rooms-data-v2-wad-v1",
           map_file_bytes(scratch, {three_room_level()}, 1, SOLENARI_PERENNIS_DATA_VERSION));
  // The fixture is loaded as the data version given to preprocessed() and then saved as the same
  // one, so the records and the version in the file agree.
  sink.add("single-room-preprocessed",
           map_file_bytes(scratch, {preprocessed(single_room_level(), SOLENARI_TWO_DATA_VERSION)}, 4,
                          SOLENARI_TWO_DATA_VERSION));
  // Two levels in one file, of which only the first carries physics of its own.
  sink.add("three-rooms-with-physics",
           map_file_bytes(scratch, {level_with_physics(), three_room_level()}, 4, SOLENARI_TWO_DATA_VERSION));
  sink.add("three-rooms-short-information",
           map_file_bytes(scratch, {level_with_short_information()}, 4, SOLENARI_TWO_DATA_VERSION));
  // The same 24 by 24 grid in both forms, so the two seeds differ in how the level is stored and
  // not in its plan.
  sink.add("grid-fresh", grid_map(scratch, 24, scenario::level_form::fresh));
  sink.add("grid-preprocessed", grid_map(scratch, 24, scenario::level_form::preprocessed));
  // A file that mixes the forms: its first level is preprocessed, its second fresh.
  sink.add("three-rooms-preprocessed",
           map_file_bytes(scratch, {preprocessed(three_room_level(), SOLENARI_TWO_DATA_VERSION), single_room_level()},
                          2, SOLENARI_TWO_DATA_VERSION));
}

void level_restore_seeds(seed_sink& sink)
{
  wadfx::scratch_dir scratch;
  const sample_maps maps = write_sample_maps(scratch);
  sink.add("three-rooms", saved_game_after(
                              scratch, [] { return load_fixture(three_room_level(), SOLENARI_TWO_DATA_VERSION); }, 1,
                              4321));
  // No players and no ticks: the player and terminal records come out empty and the weapon state
  // is missing.
  sink.add("single-room", saved_game_after(
                              scratch, [] { return load_fixture(single_room_level(), SOLENARI_TWO_DATA_VERSION); }, 0,
                              0));
  const std::string grid = scratch.file("grid");
  // Stored under a name that neither grid_map() nor map_file_bytes() writes to, because
  // saved_game_after() loads this file first and then writes a map in the same folder.
  wadfx::write_file(grid, grid_map(scratch, 24, scenario::level_form::fresh));
  sink.add("grid", saved_game_after(scratch, [grid] { return load_from_map(grid, 0); }, 1, 99));
  const std::string map = maps.current;
  // The levels differ in their tick counts as well: 7, 37 and 67.
  for (int16 level = 0; level < 3; ++level)
    sink.add("sample-level-" + std::to_string(level),
             saved_game_after(scratch, [map, level] { return load_from_map(map, level); }, 1, 30 * level + 7));
}

void wad_flat_seeds(seed_sink& sink)
{
  wadfx::scratch_dir scratch;
  const sample_maps maps = write_sample_maps(scratch);
  // The fixture and the oldest map are both needed in the loop below, so each gets a file of its
  // own; left in the file that map_file_bytes() writes, the second would replace the first.
  const std::string fixture = scratch.file("fixture map");
  wadfx::write_file(fixture, map_file_bytes(scratch, {three_room_level(), preprocessed(three_room_level(), 1)}, 4,
                                            SOLENARI_TWO_DATA_VERSION));
  const std::string oldest = scratch.file("oldest map");
  wadfx::write_file(oldest, map_file_bytes(scratch, {version_zero_level()}, 2, SOLENARI_ONE_DATA_VERSION));
  const std::string grid = scratch.file("grid");
  wadfx::write_file(grid, grid_map(scratch, 24, scenario::level_form::preprocessed));
  const struct {
    std::string path;
    const char* name;
    // How many levels to take from the file. The count is written by hand, so it has to follow
    // when the file gains or loses a level.
    int16 levels;
  } sources[] = {{maps.current, "sample-v4", 3},
                 {maps.version_1, "sample-v1", 3},
                 {fixture, "fixture", 2},
                 {oldest, "fixture-data-v0", 1},
                 {grid, "grid", 1}};
  for (const auto& source : sources) {
    for (int16 level = 0; level < source.levels; ++level) {
      FileSpecifier file(source.path);
      // The flat data belongs to the caller, who frees it once the sink has its copy. A level that
      // yields none is passed over, and the others still become seeds.
      uint8* flat = wad_to_flat_data(file, false, level);
      if (!flat)
        continue;
      const int32 length = flat_wad_data_length(flat);
      sink.add(std::string(source.name) + "-level-" + std::to_string(level), byte_vector(flat, flat + length));
      free(flat);
    }
  }
}

void wad_file_seeds(seed_sink& sink)
{
  using namespace wadfx;
  scratch_dir scratch;
  const sample_maps maps = write_sample_maps(scratch);
  sink.add_file("sample-map-v4", maps.current);
  sink.add_file("sample-map-v1", maps.version_1);

  // Three entries of different lengths, 40, 64 and 88 bytes. The version seeds and the wrapped
  // ones share them, so those seeds differ only in the form around the same contents.
  const std::vector<entry> entries = {{code("PNTS"), pattern(40, 1)}, {code("LINS"), pattern(64, 2)},
                                      {code("Minf"), pattern(88, 3)}};
  for (int16 version : {0, 1, 2, 4})
    sink.add("one-wad-v" + std::to_string(version), build(one_wad(version, entries)).bytes);

  // Three wads stored out of order, with application data beside each entry.
  layout shuffled;
  shuffled.version = 4;
  shuffled.data_version = 2;
  // The size declared for the directory has to be that of each wad's application data, the 74
  // bytes filled in below.
  shuffled.app_data_size = 74;
  for (int16 n = 0; n < 3; ++n) {
    wad w;
    w.index = n;
    // The first entry grows with the wad, 8, 12 and 16 bytes, so the wads have different lengths
    // and a mistaken offset cannot land on the right place by chance.
    w.entries = {{code("PNTS"), pattern(8 + 4 * size_t(n), uint32_t(n))}, {code("iidx"), pattern(6, 9)}};
    w.app_data = pattern(74, uint32_t(10 + n));
    shuffled.wads.push_back(w);
  }
  // Wad 2 comes first, then 0, then 1, so a reader that takes a wad's place for its index gets the
  // wrong one.
  shuffled.directory_order = {2, 0, 1};
  sink.add("three-wads-shuffled-v4", build(shuffled).bytes);

  // This layout and the two after it start as copies of shuffled. They keep its wads and
  // application data, and change only the fields set here and the order, which is cleared.
  layout directory_first = shuffled;
  directory_first.version = 2;
  directory_first.directory_first = true;
  directory_first.directory_order.clear();
  sink.add("directory-first-v2", build(directory_first).bytes);

  layout short_forms = shuffled;
  short_forms.version = 2;
  short_forms.entry_header_size = 12;
  short_forms.base_entry_size = 8;
  short_forms.directory_order.clear();
  sink.add("short-headers-v2", build(short_forms).bytes);

  layout version_1 = shuffled;
  version_1.version = 1;
  version_1.directory_order.clear();
  sink.add("app-data-v1", build(version_1).bytes);

  // The same wad wrapped as a Mac file: its data fork is the wad.
  const byte_vector plain = build(one_wad(4, entries)).bytes;
  const std::string applesingle = scratch.file("wrapped.as");
  // Each fork is given as its entry id, its offset in the file, its length and its bytes. Id 1 is
  // AppleSingle's data fork, placed here at offset 64.
  write_applesingle_with_python(applesingle, {{1, 64, uint32_t(plain.size()), plain}});
  sink.add_file("applesingle-v4", applesingle);
  ScratchFolder folder;
  const std::string macbinary = write_macbinary_with_tobin(folder, "wrapped", plain, bytes(), "maps", "26.A");
  // An empty path means that no MacBinary file was made, which is no error: the seed is left out
  // and the rest are still written.
  if (!macbinary.empty())
    sink.add_file("macbinary-v4", macbinary);
}

void resource_fork_seeds(seed_sink& sink)
{
  // The list has named and unnamed resources, a negative id, one without data, and several types
  // with several ids. The clut takes 8 bytes of header and four entries of 8, so 40 in all. The
  // FOND is built with 129, the id that the NFNT before it has.
  const std::vector<fixture_resource> resources = {
      {four_chars("TEXT"), 128, bytes{'L', 'e', 'v', 'e', 'l', ' ', '1'}, "Level Script"},
      {four_chars("TEXT"), 129, pattern_bytes(300, 2), ""},
      {four_chars("TEXT"), -5, bytes(), ""},
      {four_chars("PICT"), 1000, pattern_bytes(96, 3), "Title"},
      {four_chars("clut"), 130, pattern_bytes(8 + 8 * 4, 4), ""},
      {four_chars("snd "), 20, pattern_bytes(64, 5), ""},
      {four_chars("NFNT"), 129, build_test_nfnt(), "Font 8"},
      {four_chars("FOND"), 128, build_test_fond(129), "Font"},
  };
  const bytes fork = build_resource_fork(resources);
  sink.add("bare-fork", fork);
  sink.add("bare-fork-one-resource", build_resource_fork({resources[0]}));
  // Two references with the same id: the later one is loaded.
  sink.add("bare-fork-repeated-id", build_resource_fork({resources[0], {four_chars("TEXT"), 128, bytes{'B'}, ""}}));

  ScratchFolder folder;
  const std::string applesingle = folder.file("resources.as");
  const bytes data_fork = pattern_bytes(40, 6);
  // The data fork takes 40 bytes from 128 on and so ends at 168, clear of the resource fork at
  // 256. Id 2 is AppleSingle's resource fork.
  write_applesingle_with_python(applesingle, {{1, 128, uint32_t(data_fork.size()), data_fork},
                                              {2, 256, uint32_t(fork.size()), fork}});
  sink.add("applesingle", read_bytes(applesingle));
  const std::string macbinary = write_macbinary_with_tobin(folder, "resources", pattern_bytes(300, 7), fork);
  if (!macbinary.empty())
    sink.add("macbinary", read_bytes(macbinary));
  // The data fork is empty here, so the resource fork is all that the file holds.
  const std::string resource_only = write_macbinary_with_tobin(folder, "fork only", bytes(), fork);
  if (!resource_only.empty())
    sink.add("macbinary-resource-fork-only", read_bytes(resource_only));
}

void zml_config_seeds(seed_sink& sink)
{
  // The strings try the ways to write a character: as UTF-8 bytes, as a numbered reference, as a
  // named one and inside CDATA. The indices run from a negative set to 32767, the largest that 16
  // signed bits hold.
  sink.add_text("string-sets.zml",
                "<solenari>\n"
                "  <stringset index=\"128\">\n"
                "    <string index=\"17\">Something went wrong &amp; here is why</string>\n"
                "    <string index=\"0\">caf\xC3\xA9 &#233; &lt;b&gt;</string>\n"
                "  </stringset>\n"
                "  <stringset index=\"7201\"><string index=\"3\">line\none</string><string index=\"32767\">last</string>"
                "</stringset>\n"
                "  <stringset index=\"-4\"><string index=\"0\"><![CDATA[raw <text>]]></string></stringset>\n"
                "</solenari>\n");
  sink.add_text("dynamic-limits.zml",
                "<solenari><dynamic_limits>\n"
                "  <objects value=\"512\"/><monsters value=\"300\"/><paths value=\"40\"/>\n"
                "  <projectiles value=\"40\"/><effects value=\"80\"/><rendered value=\"96\"/>\n"
                "  <local_collision value=\"32\"/><global_collision value=\"64\"/>\n"
                "</dynamic_limits></solenari>\n");
  // Many attributes are left out on purpose, up to a shape with none at all, and some values are
  // negative, so that defaults and signs are read too.
  sink.add_text("map-features.zml",
                "<solenari>\n"
                "<liquids><liquid index=\"3\" submerged=\"0\" coll=\"17\" frame=\"4\" transfer=\"2\" damage_freq=\"15\">"
                "<sound type=\"6\" which=\"77\"/><effect type=\"1\" which=\"5\"/>"
                "<damage type=\"4\" flags=\"1\" base=\"10\" random=\"3\" scale=\"1.5\"/></liquid></liquids>\n"
                "<platforms><platform index=\"2\" moving=\"55\" item=\"-1\" start_extend=\"3\" obstructed=\"9\">"
                "<damage base=\"66\" scale=\"-0.5\"/></platform></platforms>\n"
                "<scenery><object index=\"12\" radius=\"44\" height=\"-100\" flags=\"3\" destruction=\"2\">"
                "<normal><shape coll=\"5\" clut=\"2\" seq=\"17\"/></normal>"
                "<destroyed><shape/></destroyed></object></scenery>\n"
                "<texture_loading landscapes=\"0\"><texture_env index=\"1\" which=\"6\" coll=\"9\"/></texture_loading>\n"
                "<texture_loading landscapes=\"1\"/>\n"
                "</solenari>\n");
  // The attribute names must stay as they are spelled here, the double h included, since an
  // attribute is found by its exact name. The second element names no domain.
  sink.add_text("logging.zml",
                "<solenari><logging>\n"
                "  <logging_domain domain=\"global\" threshhold=\"60\" show_locations=\"false\" flush=\"T\"/>\n"
                "  <logging_domain threshhold=\"5\"/>\n"
                "</logging></solenari>\n");
  sink.add_text("stand-in-elements.zml",
                "<solenari>\n"
                "<interface><color index=\"2\" red=\"1\" green=\"0.5\" blue=\"0\"/></interface>\n"
                "<player name=\"x\"><shield energy=\"300\"/></player><items><item index=\"3\"><shape coll=\"7\"/></item>"
                "</items>\n"
                "<weapons/><cheats on=\"1\"><cheat keyword=\"abc\"/></cheats><keyboard/><theme><font size=\"9\"/></theme>\n"
                "<damage_kicks/><control_panels/><sounds/><faders/><view/><landscapes/><infravision/>\n"
                "<motion_sensor/><overhead_map/><animated_textures/><player_name>Someone</player_name>\n"
                "</solenari>\n");
  // A whole theme as theme directories hold it.
  sink.add_text("sample-theme.zml", scenario::sample_theme_zml());
  // Mostly well-formed text with wrong contents: an element nobody knows, a set without index, an
  // index that is no number, 70000 where 16 bits end at 65535, a missing value. The attribute
  // given twice is different in kind, since XML itself forbids it.
  sink.add_text("errors.zml",
                "<solenari>\n"
                "<unknown a=\"1\"><solenari/></unknown>\n"
                "<stringset><string index=\"x\">no set</string></stringset>\n"
                "<dynamic_limits><objects value=\"70000\"/><objects/></dynamic_limits>\n"
                "<logging><logging_domain domain=\"a\" domain=\"b\"/></logging>\n"
                "<platforms><platform index=\"999\"/></platforms>\n"
                "<scenery><object index=\"1\"><normal><shape coll=\"40\" seq=\"1\"/></normal></object></scenery>\n"
                "</solenari>\n");
  // Ends inside the text with three elements still open.
  sink.add_text("unclosed.zml", "<solenari><stringset index=\"1\"><string index=\"0\">open");

  // A big file, as a configuration of many string sets is.
  std::string big = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<solenari>\n";
  // 40 sets of 50 strings make 2000 entries, in sets numbered 9000 to 9039, so the table grows far
  // beyond that of the other seeds.
  for (int set = 0; set < 40; ++set) {
    big += "<stringset index=\"" + std::to_string(9000 + set) + "\">\n";
    for (int entry = 0; entry < 50; ++entry)
      big += "  <string index=\"" + std::to_string(entry) + "\">Entry " + std::to_string(entry) + " of set " +
             std::to_string(set) + ": a text long enough to matter &#8364;</string>\n";
    big += "</stringset>\n";
  }
  big += "</solenari>\n";
  sink.add_text("many-string-sets.zml", big);
}

// A 'PXpx' tag behind its 16-bit length, then ticks of 4 bytes of action
// flags and a control byte (physics_tick.cpp).
struct physics_tick_input {
  byte_vector bytes;
  explicit physics_tick_input(const byte_vector& table)
  {
    // The length goes first, high byte first, in 16 bits, so a table must stay under 65536 bytes
    // or its length would be cut. It is the true length even for the ragged table below.
    bytes.push_back(uint8_t(table.size() >> 8));
    bytes.push_back(uint8_t(table.size()));
    bytes.insert(bytes.end(), table.begin(), table.end());
  }
  // Adds five bytes a tick, so 24 ticks add 120. It returns the object itself, so that runs of
  // different flags can be chained before the bytes are taken.
  physics_tick_input& ticks(int count, uint32 flags, uint8_t control = 0)
  {
    for (int t = 0; t < count; ++t) {
      // The highest byte goes first: shifts of 24, 16, 8 and 0.
      for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(flags >> shift));
      bytes.push_back(control);
    }
    return *this;
  }
};

byte_vector builtin_models_table(size_t models)
{
  // The packer takes the models from the global table, which a level with physics of its own may
  // have changed. All of them are set back to the built-in ones first, even when fewer are asked
  // for.
  for (int i = 0; i < NUMBER_OF_PHYSICS_MODELS; ++i)
    physics_models[i] = builtin_physics_models[i];
  // models must not exceed NUMBER_OF_PHYSICS_MODELS, the number of entries just filled in.
  byte_vector table(models * SIZEOF_physics_constants);
  pack_physics_constants(table.data(), models);
  return table;
}

void physics_tick_seeds(seed_sink& sink)
{
  const byte_vector both = builtin_models_table(NUMBER_OF_PHYSICS_MODELS);
  const byte_vector walking = builtin_models_table(1);
  // Up the step into the second room, running, then back while looking.
  sink.add("builtin-walk-up-step", physics_tick_input(both)
                                       .ticks(24, _af_move_forward)
                                       .ticks(16, _af_move_forward | _af_run_swim)
                                       .ticks(8, _af_move_backward | _af_look_up | _af_turn_left)
                                       .bytes);
  // No table of its own: the level runs with the built-in models.
  sink.add("no-table-sidestep", physics_tick_input(byte_vector())
                                    .ticks(8, _af_sidestep_left | _af_glance_right)
                                    .ticks(8, _af_sidestep_right | _af_look_down, 0x01)
                                    .ticks(8, _af_absolute_yaw | _af_absolute_pitch | _af_absolute_position)
                                    .bytes);
  // Pushed, dying and living again while the floor moves under the body.
  sink.add("walking-model-pushed", physics_tick_input(walking)
                                       .ticks(6, 0x7F7F7F7F, 0x04)
                                       .ticks(4, _af_move_forward, 0x02)
                                       .ticks(4, _af_move_forward, 0x02 | 0x08)
                                       .ticks(8, _af_turn_right | _af_look_ahead, 0x08)
                                       .bytes);
  // One byte short of the models.
  const byte_vector ragged(both.begin(), both.begin() + (NUMBER_OF_PHYSICS_MODELS * SIZEOF_physics_constants - 1));
  // The length in front says what the table really holds, so the fault is only that it is no whole
  // number of models.
  sink.add("table-of-wrong-length", physics_tick_input(ragged).ticks(2, _af_move_forward).bytes);
}


// ---- Physics files ----

// A physics file (data version 0) of the tags.
byte_vector physics_file_bytes(const std::vector<wadfx::entry>& entries)
{
  // one_wad() builds a layout of wad version 4; only the data version has to be changed for
  // physics.
  wadfx::layout layout = wadfx::one_wad(4, entries);
  layout.data_version = 0;
  return wadfx::build(layout).bytes;
}

// Works for any packer that takes a buffer and a count. The size must be what the packer writes
// for one record, for the buffer is made from it and nothing checks it afterwards.
template <typename Pack>
byte_vector packed_table(size_t count, size_t size, Pack pack)
{
  byte_vector bytes(count * size);
  pack(bytes.data(), count);
  return bytes;
}

// The seeds with the projectile and effect tags: all five built-in tables,
// a few records of each, and tables with one record naming an index out of
// range (an effect, a liquid detonation kind, a promotion; a negative delay).
void physics_file_seeds(seed_sink& sink)
{
  const byte_vector monsters_table =
      packed_table(NUMBER_OF_MONSTER_TYPES, SIZEOF_monster_definition, pack_monster_definitions);
  const byte_vector effects_table =
      packed_table(NUMBER_OF_EFFECT_TYPES, SIZEOF_effect_definition, pack_effect_definitions);
  const byte_vector projectiles_table =
      packed_table(NUMBER_OF_PROJECTILE_TYPES, SIZEOF_projectile_definition, pack_projectile_definitions);
  const byte_vector models_table = builtin_models_table(NUMBER_OF_PHYSICS_MODELS);
  const uint32 MN = wadfx::code("MNpx"), FX = wadfx::code("FXpx"), PR = wadfx::code("PRpx"),
               PX = wadfx::code("PXpx");
  sink.add("builtin-with-projectiles-and-effects",
           physics_file_bytes({{MN, monsters_table}, {FX, effects_table}, {PR, projectiles_table}, {PX, models_table}}));
  // The tables are cut at whole records, 5 effects and 3 projectiles, and the models are left out.
  // A reader meets tables shorter than its own and a tag that is missing.
  sink.add("few-projectiles-and-effects",
           physics_file_bytes({{MN, monsters_table},
                               {FX, byte_vector(effects_table.begin(), effects_table.begin() + 5 * SIZEOF_effect_definition)},
                               {PR, byte_vector(projectiles_table.begin(),
                                                projectiles_table.begin() + 3 * SIZEOF_projectile_definition)}}));
  // Projectile 2's detonation effect (offset 4), liquid kind (6) and
  // promotion (14); effect 4's delay (10).
  const struct {
    const char* name;
    uint32 tag;
    const byte_vector* table;
    // The offset in the whole table: the records before the chosen one, then the field within it.
    // For projectile 2's promotion that is 2 * SIZEOF_projectile_definition + 14.
    size_t at;
    int32_t value;
  } spoiled[] = {
      {"projectile-names-effect-73", PR, &projectiles_table, 2 * SIZEOF_projectile_definition + 4, 73},
      {"projectile-liquid-kind-4", PR, &projectiles_table, 2 * SIZEOF_projectile_definition + 6, 4},
      {"projectile-promoted-to-39", PR, &projectiles_table, 2 * SIZEOF_projectile_definition + 14, 39},
      {"effect-negative-delay", FX, &effects_table, 4 * SIZEOF_effect_definition + 10, -5},
  };
  for (const auto& s : spoiled) {
    // A fresh copy each time, so each seed has one spoiled field and the shared table stays as it
    // was for the next.
    byte_vector table = *s.table;
    wadfx::set_be16(table, s.at, s.value);
    sink.add(s.name, physics_file_bytes({{MN, monsters_table}, {s.tag, table}}));
  }
}

// Pictures at each depth and in the wad form, and a picture of one pixel
// map with two colour entries.
void pict_resource_seeds(seed_sink& sink)
{
  scenario::indexed_picture p;
  p.width = 19;
  p.height = 4;
  p.palette = {{0, 0, 0}, {250, 10, 10}, {10, 250, 10}, {90, 90, 250}};
  // Colours 0 to 3, all within the palette of four: pixel 7 gives 7 / 5 + 7 % 3 = 1 + 1 = 2. The
  // pattern is uneven, so the rows hold both short runs and changes for the packed forms.
  for (int i = 0; i < p.width * p.height; ++i)
    p.pixels.push_back(uint8((i / 5 + i % 3) % 4));
  sink.add("pict-8-bit", scenario::pict_8bit_bytes(p));
  sink.add("pict-16-bit", scenario::pict_16bit_bytes(p));
  sink.add("pict-32-bit-planes", scenario::pict_32bit_bytes(p));
  // The wad form carries no colours at 8 bits, so the clut's bytes are joined on behind the
  // picture.
  byte_vector wad8 = scenario::wad_pict_bytes(p, 8);
  const byte_vector clut = scenario::wad_clut_bytes(p.palette);
  wad8.insert(wad8.end(), clut.begin(), clut.end());
  sink.add("wad-pict-8-bit-with-clut", wad8);
  sink.add("wad-pict-16-bit", scenario::wad_pict_bytes(p, 16));
  // Rows of 3 bytes are too short for packing, which QuickDraw leaves out for rows under 8 bytes.
  // The pixels are cut to 3 * 3 = 9 to keep in step with the new size.
  p.width = 3;
  p.height = 3;
  p.pixels.resize(9);
  sink.add("pict-8-bit-unpacked-rows", scenario::pict_8bit_bytes(p));
}

// Theme pictures as SDL writes BMP files, at 8, 16, 24 and 32 bits.
void theme_picture_seeds(seed_sink& sink)
{
  wadfx::scratch_dir scratch;
  const std::string path = scratch.file("seed.bmp");
  // The masks are zero at 8 bits, where a pixel is an index into the palette. At 16 bits they give
  // five bits to each colour and leave the top bit unused.
  const struct {
    const char* name;
    int depth;
    uint32 red, green, blue;
  } forms[] = {
      {"bmp-8-bit", 8, 0, 0, 0},
      {"bmp-16-bit", 16, 0x7C00, 0x03E0, 0x001F},
      {"bmp-24-bit", 24, 0xFF0000, 0x00FF00, 0x0000FF},
      {"bmp-32-bit", 32, 0xFF0000, 0x00FF00, 0x0000FF},
  };
  for (const auto& form : forms) {
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 5, 3, form.depth, form.red, form.green, form.blue, 0);
    if (!s)
      continue;
    // Only an indexed surface has a palette to set. Three colours are enough, since the fill below
    // uses indices 0 to 2.
    if (form.depth == 8) {
      SDL_Color colours[3] = {{0, 255, 255, 0}, {200, 30, 30, 0}, {30, 30, 200, 0}};
      SDL_SetColors(s, colours, 0, 3);
    }
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) {
        SDL_Rect r = {int16(x), int16(y), 1, 1};
        // Filling one pixel at a time lets SDL deal with the pixel size, so the loop is the same
        // at each depth. The red goes up to 4 * 50 = 200, which fits a byte.
        SDL_FillRect(s, &r, form.depth == 8 ? uint32((x + y) % 3) : SDL_MapRGB(s->format, uint8(x * 50), 0, 255));
      }
    // SDL_SaveBMP() returns 0 when it succeeds. The same path serves each form, so the sink copies
    // the file before the next one is written over it.
    if (SDL_SaveBMP(s, path.c_str()) == 0)
      sink.add_file(form.name, path);
    SDL_FreeSurface(s);
  }
}

// The font target's inputs: a mode byte, then a strike (even) or a family
// (odd; its high bits choose the size asked for).
void bitmap_font_seeds(seed_sink& sink)
{
  auto with_mode = [](uint8_t mode, const byte_vector& data) {
    byte_vector b(1, mode);
    b.insert(b.end(), data.begin(), data.end());
    return b;
  };
  const byte_vector strike = scenario::font_strike_bytes(9);
  sink.add("strike-9", with_mode(0, strike));
  sink.add("strike-18", with_mode(0, scenario::font_strike_bytes(18)));
  byte_vector cut(strike.begin(), strike.begin() + long(strike.size() - 3));
  sink.add("strike-cut-short", with_mode(0, cut));
  byte_vector backwards = strike;
  // The place of entry 40 in a table of 16-bit values that starts at 26 + 540 = 566, so bytes 646
  // and 647 change.
  wadfx::set_be16(backwards, 26 + 540 + 2 * 40, 2);
  sink.add("strike-location-going-back", with_mode(0, backwards));
  byte_vector missing = strike;
  missing[760 + 2 * 10 + 1] = 255;
  sink.add("strike-missing-character", with_mode(0, missing));
  // Mode 9: the low bit says family, and the bits above hold 4. The next seed has mode 27 with 13
  // above the low bit. The sizes in the seeds' names, 9 and 18, are five more than those numbers.
  sink.add("family-asking-9", with_mode(1 | (4 << 1), scenario::font_family_bytes(9, {5, 9, 12, 18})));
  sink.add("family-asking-18", with_mode(1 | (13 << 1), scenario::font_family_bytes(9, {5, 9, 12, 18})));
  byte_vector too_many = scenario::font_family_bytes(9, {9});
  // The family was built with a single size, so a count of 40 promises far more entries than there
  // are bytes for.
  wadfx::set_be16(too_many, 52, 40);
  sink.add("family-counting-too-many", with_mode(1 | (4 << 1), too_many));
}

// The sample levels' terminals, the tests' notes, and a few shapes of
// damage.
void terminal_records_seeds(seed_sink& sink)
{
  const std::vector<scenario::compiled_level> levels = scenario::compile_levels(scenario::sample_levels());
  // Levels without terminals are passed over but still counted, so a seed's number is its level's
  // index and the names may have gaps.
  for (size_t n = 0; n < levels.size(); ++n)
    if (!levels[n].terminals.empty())
      sink.add("sample-level-" + std::to_string(n), levels[n].terminals);
  const byte_vector notes = three_room_level().terminals;
  sink.add("notes", notes);
  byte_vector doubled = notes;
  // The second copy is taken from notes and not from doubled, because a vector may not insert a
  // range of its own elements.
  doubled.insert(doubled.end(), notes.begin(), notes.end());
  sink.add("two-terminals", doubled);
  byte_vector long_group = notes;
  long_group[19] = 0x40; // the first group's length past the text
  sink.add("group-past-the-text", long_group);
  byte_vector cut = notes;
  // Takes 3 bytes off the end and leaves the lengths inside the record as they were, so they
  // promise more than is there.
  cut.resize(cut.size() - 3);
  sink.add("cut-short", cut);
}

// Small sounds files: two sources of three sounds (one without sound, one of
// three permutations), one source alone, the old layout, and a definition
// whose group runs past the end.
void sounds_file_seeds(seed_sink& sink)
{
  // One wave of unsigned 8-bit samples, whose silence is 0x80. tone16 holds six signed samples,
  // high byte first, whose silence is 0.
  const std::vector<uint8> tone = {0x80, 0xC0, 0xFF, 0xC0, 0x80, 0x40, 0x00, 0x40};
  const std::vector<uint8> tone16 = {0x00, 0x00, 0x40, 0x00, 0x7F, 0xFF, 0x40, 0x00, 0x00, 0x00, 0xC0, 0x00};
  // All the sounds start out empty. The first of each source stays so, which gives the file an
  // entry without sound.
  std::vector<std::vector<scenario::sound_entry>> sources(2, std::vector<scenario::sound_entry>(3));
  sources[0][1].permutations = {scenario::standard_sound_header_bytes(tone, 22050)};
  sources[0][2].permutations.assign(3, scenario::standard_sound_header_bytes(tone, 11025));
  // One byte longer than its two neighbours, so the permutations of this sound cannot be found by
  // a single length.
  sources[0][2].permutations[1].push_back(0x80);
  sources[1][1].permutations = {scenario::extended_sound_header_bytes(tone16, 22050)};
  sources[1][2].behavior = 2;
  sources[1][2].flags = 0x0041;
  sources[1][2].permutations = {scenario::extended_sound_header_bytes(tone16, 44100)};
  const std::vector<uint8> two = scenario::sounds_file_bytes(sources);
  sink.add("two-sources", byte_vector(two.begin(), two.end()));
  const std::vector<uint8> one = scenario::sounds_file_bytes({sources[0]});
  sink.add("one-source", byte_vector(one.begin(), one.end()));
  byte_vector old_layout(one.begin(), one.end());
  // Writes 3, the number of sounds, as a 16-bit value at offset 8 and zero in the one after it.
  // The rest of the one-source file stays as it is.
  old_layout[8] = 0;
  old_layout[9] = 3;
  old_layout[10] = old_layout[11] = 0;
  sink.add("old-layout", old_layout);
  byte_vector past_end(one.begin(), one.end());
  // Past 260 bytes before the definitions and the 64 of sound 0 lies sound 1, whose field at 20 is
  // thus at 344. Setting its highest byte puts the offset far beyond this small file.
  past_end[260 + 64 + 20] = 0x7F; // sound 1's group offset
  sink.add("group-past-end", past_end);
}

// 'snd ' resources of both formats with their buffer commands, and one whose
// command points past its end.
void sound_resource_seeds(seed_sink& sink)
{
  const std::vector<uint8> header = scenario::standard_sound_header_bytes({0x80, 0xFF, 0x00, 0x80}, 22050);
  // The last command's offset is the length of the commands themselves, 20 here and 22 in the
  // next, because the sound header is joined on right behind them. A change in the number of bytes
  // must change that offset too.
  const byte_vector format1 = {0, 1, 0, 1, 0, 5, 0, 0, 0, 0x80, 0, 1, 0x80, 0x51, 0, 0, 0, 0, 0, 20};
  const byte_vector format2 = {0, 2, 0, 0, 0, 2, 0x80, 0x51, 0, 0, 0, 0, 0, 22, 0, 3, 0, 0, 0, 0, 0, 0};
  // The offset here is 0x7F000000, far behind the few bytes of the resource, although a good
  // header still follows the command.
  const byte_vector past_end = {0, 2, 0, 0, 0, 1, 0x80, 0x51, 0, 0, 0x7F, 0, 0, 0};
  for (const auto& seed : {std::make_pair("format-1", format1), std::make_pair("format-2", format2),
                           std::make_pair("past-end", past_end)}) {
    byte_vector b = seed.second;
    b.insert(b.end(), header.begin(), header.end());
    sink.add(seed.first, b);
  }
}

// main() compares its arguments with these names and uses them for the directories as well. A
// target gets seeds only if it has an entry here.
const struct {
  const char* target;
  void (*write)(seed_sink&);
} SEED_WRITERS[] = {
    {"sounds_file", sounds_file_seeds},     {"sound_resource", sound_resource_seeds},
    {"pict_resource", pict_resource_seeds},
    {"terminal_records", terminal_records_seeds},
    {"wad_file", wad_file_seeds},           {"wad_flat", wad_flat_seeds},
    {"resource_fork", resource_fork_seeds}, {"zml_config", zml_config_seeds},
    {"level_fresh", level_fresh_seeds},     {"level_restore", level_restore_seeds},
    {"physics_tick", physics_tick_seeds},   {"physics_file", physics_file_seeds},
    {"bitmap_font", bitmap_font_seeds},     {"vhuultran_script", vhuultran_script_seeds},     {"theme_picture", theme_picture_seeds},
};

} // namespace

int main(int argc, char** argv)
{
  if (argc < 2) {
    fprintf(stderr, "usage: fuzz_seeds DIRECTORY [TARGET...]\n");
    return 2;
  }
  const std::string directory = argv[1];
  // Made before the loop, because each sink makes only the last level of its path.
  mkdir(directory.c_str(), 0777);
  int status = 0;
  for (const auto& writer : SEED_WRITERS) {
    // With no target named, all are wanted; otherwise a writer runs when one of the arguments is
    // exactly its name.
    bool wanted = argc == 2;
    for (int i = 2; i < argc; ++i)
      wanted = wanted || strcmp(argv[i], writer.target) == 0;
    if (!wanted)
      continue;
    seed_sink sink(directory + "/" + writer.target);
    writer.write(sink);
    printf("%s: %d seeds\n", writer.target, sink.count());
    // A target left with no seeds makes the run fail, but only at the end, so the others are still
    // written. A single seed left out does not change the status.
    if (sink.count() == 0)
      status = 1;
  }
  return status;
}
