// The map's level scripts: the document of text resource 128 read into one
// list of scripts, each a list of commands run at the start of its level.
#include "XML_LevelScript.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "FileHandler.h"
#include "Logging.h"
#include "XML_DataBlock.h"
#include "XML_ElementParser.h"
#include "XML_ParseTreeRoot.h"
#include "csmisc.h"
#include "find_files.h"
#include "map_file_texts.h"
#include "resource_manager.h"
#include "script_state.h"
#include "world_services.h"

namespace {

// The type decides who acts on a command: run_level_script handles the first three,
// find_level_movie the last.
enum level_command_type { _zml_command, _vhuultran_command, _music_command, _movie_command };

// Negative, so that they cannot meet the index of a "level" element, which is read as 0 or more.
const int32 END_SCRIPT = -1;
const int32 DEFAULT_SCRIPT = -2;
const int32 RESTORE_SCRIPT = -3;
const int16 LEVEL_SCRIPT_RESOURCE = 128;
// Outside the 0 to 32767 that the "resource" attribute accepts, so no id from the document can
// equal it.
const int16 NO_RESOURCE = INT16_MIN; // 0x8000
// A file name from the map keeps at most 255 characters.
const size_t COMMAND_FILE_NAME_SIZE = 256;

struct level_command {
  int32 type;
  int16 resource_id;
  char file_name[COMMAND_FILE_NAME_SIZE];
  float size;
};

// One script. The index is a level number or one of the negative constants above, and
// select_level_script looks for it before adding an entry, so an index occurs once in the list.
struct level_script_entry {
  int32 index;
  std::vector<level_command> commands;
  bool random_order;
};

std::vector<level_script_entry> level_scripts;
// The entry parsed commands go to; -1 none.
int32 current_level_script = -1;

int16 end_screen_index = 99;
int16 end_screen_count = 1;

bool level_movie_found = false;
FileSpecifier level_movie_file;
// Negative while no size is known; get_level_movie then leaves the caller's size alone.
float level_movie_size = -1.0f;

bool script_text_loaded = false;
// The first level start keeps the configuration read at start-up.
bool skip_next_config_reset = true;

XML_DataBlock level_script_data_block;
// The map file the scripts came from, whose text resources their commands
// name: the one before while its restore script runs.
FileSpecifier level_script_map;

// Returns the place in the list, not the script's own index: the default script, index -2, may
// well be at place 0.
int32 find_level_script(int32 index)
{
  for (size_t i = 0; i < level_scripts.size(); ++i)
    if (level_scripts[i].index == index)
      return int32(i);
  return -1;
}

// Makes the entry current; false (none current) when the map has none.
bool make_current(int32 index)
{
  current_level_script = find_level_script(index);
  return current_level_script >= 0;
}

// The pointer goes into the vector, and an entry added by select_level_script may move the
// storage, so use it at once and do not keep it.
level_script_entry* current_entry()
{
  return current_level_script >= 0 ? &level_scripts[size_t(current_level_script)] : nullptr;
}

// ---- The parser tree ----

// "zml", "vhuultran", "music" and "movie".  The attributes an element does
// not give keep the values of the element of that name before it.
class XML_LSCommandParser : public XML_ElementParser {
public:
  XML_LSCommandParser(const char* name, int32 type) : XML_ElementParser(name), type(type) { file_name[0] = '\0'; }

  bool on_start() override
  {
    // The flag alone is cleared. After a movie element with size 2.0, a second one that gives just
    // a file is stored with size 2.0 as well.
    given = false;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "resource")) {
      int16 id = 0;
      if (!read_bounded_int16_value(value, id, 0, INT16_MAX))
        return false;
      resource_id = id;
      given = true;
      return true;
    }
    if (xml_names_equal(tag, "file")) {
      // A name of 300 characters is cut to 255, which leaves the last byte for the terminator.
      const size_t length = strnlen(value, COMMAND_FILE_NAME_SIZE - 1);
      memcpy(file_name, value, length);
      file_name[length] = '\0';
      given = true;
      return true;
    }
    if (xml_names_equal(tag, "size")) {
      float value_read = 0.0f;
      if (!read_float_value(value, value_read))
        return false;
      // A size does not set the flag, so an element with a size and neither a resource nor a file
      // is refused.
      size = value_read;
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }

  bool on_attributes_done() override
  {
    if (!given) {
      set_attributes_missing_error();
      return false;
    }
    // The enclosing script element has made its entry current by now, through select_level_script;
    // the command is appended there, so commands run in document order.
    level_script_entry* entry = current_entry();
    if (!entry) {
      set_error_string("no level script to add the command to");
      return false;
    }
    level_command command;
    command.type = type;
    command.resource_id = resource_id;
    memcpy(command.file_name, file_name, sizeof(file_name));
    command.size = size;
    entry->commands.push_back(command);
    return true;
  }

private:
  int32 type;
  bool given = false;
  int16 resource_id = NO_RESOURCE;
  char file_name[COMMAND_FILE_NAME_SIZE];
  float size = -1.0f;
};

class XML_GeneralLevelScriptParser : public XML_ElementParser {
public:
  explicit XML_GeneralLevelScriptParser(const char* name) : XML_ElementParser(name) {}
};

class XML_LevelScriptParser : public XML_GeneralLevelScriptParser {
public:
  XML_LevelScriptParser() : XML_GeneralLevelScriptParser("level") {}

  bool on_start() override
  {
    given = false;
    return true;
  }

  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "index")) {
      int16 index = 0;
      if (!read_bounded_int16_value(value, index, 0, INT16_MAX))
        return false;
      // Selected as soon as the index is read, so the child elements find their entry. Two "level"
      // elements with the same index add to one list.
      select_level_script(index);
      given = true;
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }

  bool on_attributes_done() override
  {
    if (given)
      return true;
    set_attributes_missing_error();
    return false;
  }

private:
  bool given = false;
};

// "end", "default" and "restore": any attribute is taken and ignored.
class XML_SpecialLevelScriptParser : public XML_GeneralLevelScriptParser {
public:
  XML_SpecialLevelScriptParser(const char* name, int32 index) : XML_GeneralLevelScriptParser(name), index(index) {}

  bool on_start() override
  {
    // Done at the start of the element because its index is fixed by the constructor and needs no
    // attribute.
    select_level_script(index);
    return true;
  }

private:
  int32 index;
};

class XML_RandomOrderParser : public XML_ElementParser {
public:
  XML_RandomOrderParser() : XML_ElementParser("random_order") {}

  bool on_attribute(const char* tag, const char* value) override
  {
    if (xml_names_equal(tag, "on")) {
      bool on = false;
      if (!read_boolean_value(value, on))
        return false;
      level_script_entry* entry = current_entry();
      if (!entry) {
        set_error_string("no level script to set the order of");
        return false;
      }
      // Stored with the script and put into effect when run_level_script runs it; a script without
      // this element keeps the false it was made with.
      entry->random_order = on;
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }
};

class XML_EndScreenParser : public XML_ElementParser {
public:
  XML_EndScreenParser() : XML_ElementParser("end_screens") {}

  bool on_attribute(const char* tag, const char* value) override
  {
    int16 number = 0;
    if (xml_names_equal(tag, "index")) {
      if (!read_int16_value(value, number))
        return false;
      // One setting for the whole map, not for a script. The index may be any int16, while the
      // count below must not be negative.
      end_screen_index = number;
      return true;
    }
    if (xml_names_equal(tag, "count")) {
      if (!read_bounded_int16_value(value, number, 0, INT16_MAX))
        return false;
      end_screen_count = number;
      return true;
    }
    set_unrecognized_tag_error();
    return false;
  }
};

XML_ElementParser level_script_root("");
XML_ElementParser levels_parser("solenari_levels");
XML_LevelScriptParser level_parser;
XML_SpecialLevelScriptParser end_parser("end", END_SCRIPT);
XML_SpecialLevelScriptParser default_parser("default", DEFAULT_SCRIPT);
XML_SpecialLevelScriptParser restore_parser("restore", RESTORE_SCRIPT);
XML_EndScreenParser end_screens_parser;
// One parser object serves the element under all four kinds of script, so the attribute values it
// keeps carry over from one script to the next, not just within a script.
XML_LSCommandParser zml_parser("zml", _zml_command);
XML_LSCommandParser vhuultran_parser("vhuultran", _vhuultran_command);
XML_LSCommandParser music_parser("music", _music_command);
XML_RandomOrderParser random_order_parser;
XML_LSCommandParser movie_parser("movie", _movie_command);
bool tree_built = false;

// ---- Running the commands ----

// The map's text resource of the command, when it has one with bytes.
bool command_resource(const level_command& command, ResourceBlock& block)
{
  // Music and movie commands work from their file name, so a resource id on them is not looked up.
  if (command.type != _zml_command && command.type != _vhuultran_command)
    return false;
  if (command.resource_id == NO_RESOURCE)
    return false;
  return map_file_text_resource(level_script_map, command.resource_id, block);
}

// The parser's length is signed, so a longer block is cut: 3000000000 bytes are passed as
// 2147483647.
int32 block_length(ResourceBlock& block)
{
  const uint32 length = block.get_length();
  return length > uint32(INT32_MAX) ? INT32_MAX : int32(length);
}

// The file of the data search path a command names; the name must stay
// inside the data directories.
bool locate_command_file(const level_command& command, FileSpecifier& file)
{
  if (command.file_name[0] == '\0')
    return false;
  if (!data_file_name_is_safe(command.file_name)) {
    logNote("the level script's file name \"%s\" leaves the data directories; skipped", command.file_name);
    return false;
  }
  return file.locate_in_data_path(command.file_name);
}

void find_level_movie(int32 index)
{
  // With no such script the earlier result stands. That is how the default script's movie serves a
  // level that has none of its own.
  if (!make_current(index))
    return;
  for (const level_command& command : level_scripts[size_t(current_level_script)].commands) {
    if (command.type != _movie_command)
      continue;
    // Each movie command replaces the result of the one before, so the last in the list decides.
    level_movie_found = locate_command_file(command, level_movie_file);
    if (level_movie_found)
      level_movie_size = command.size;
  }
}

// ---- The playlist ----

// Marsaglia's KISS generator, all arithmetic modulo 2^32.
struct kiss_generator {
  // The state of four parts: z and w are multiply-with-carry, jsr is a xorshift and jcong a linear
  // congruence. A jsr of 0 would stay 0 for good, so seeding changes z and leaves jsr alone.
  uint32 z, w, jsr, jcong;

  uint32 next()
  {
    jsr ^= jsr << 17;
    jsr ^= jsr >> 13;
    jsr ^= jsr << 5;
    // The low half is multiplied and the high half added as the carry. The starting z, 362436069,
    // has halves 5530 and 21989 and becomes 36969 * 21989 + 5530 = 812916871.
    z = 36969u * (z & 0xFFFFu) + (z >> 16);
    w = 18000u * (w & 0xFFFFu) + (w >> 16);
    jcong = 69069u * jcong + 1234567u;
    return (((z << 16) + w) ^ jcong) + jsr;
  }
  void discard(int steps)
  {
    for (int i = 0; i < steps; ++i)
      next();
  }
};

const int PLAYLIST_WARM_UP_STEPS = 256;

// The same fixed state on each call, already warmed up, so a sequence can be repeated from a known
// seed.
kiss_generator program_start_generator()
{
  kiss_generator g = {362436069u, 521288629u, 123456789u, 380116160u};
  g.discard(PLAYLIST_WARM_UP_STEPS);
  return g;
}

std::vector<FileSpecifier> level_playlist;
bool playlist_random_order = false;
int32 playlist_index = 0;
kiss_generator playlist_generator = program_start_generator();

// Mixes the clock value into the state as it stands instead of starting afresh, then runs the
// generator on so that the change in z has spread before a song is drawn.
void seed_from(uint32 ms)
{
  playlist_index = 0;
  playlist_generator.z ^= ms;
  playlist_generator.discard(PLAYLIST_WARM_UP_STEPS);
}

} // namespace

XML_ElementParser* get_level_script_parser()
{
  if (!tree_built) {
    // Guards against attaching the children twice, since callers ask for the root again for each
    // map.
    tree_built = true;
    level_script_root.attach_child(&levels_parser);
    XML_ElementParser* const scripts[] = {&level_parser, &end_parser, &default_parser, &restore_parser};
    for (XML_ElementParser* script : scripts) {
      levels_parser.attach_child(script);
      script->attach_child(&zml_parser);
      script->attach_child(&vhuultran_parser);
      script->attach_child(&music_parser);
      script->attach_child(&random_order_parser);
      script->attach_child(&movie_parser);
    }
    // After "restore", before nothing: the elements' order of lookup.
    levels_parser.attach_child(&end_screens_parser);
  }
  return &level_script_root;
}

void select_level_script(int32 script_index)
{
  current_level_script = find_level_script(script_index);
  if (current_level_script >= 0)
    return;
  level_script_entry entry;
  entry.index = script_index;
  // Songs play in the order queued unless a random_order element says otherwise.
  entry.random_order = false;
  level_scripts.push_back(entry);
  current_level_script = int32(level_scripts.size() - 1);
}

void run_map_script(FileSpecifier& map_file)
{
  // Set before the lookup below, which reads from this file, and kept for the text resources that
  // the commands ask for later.
  level_script_map = map_file;
  // Cleared before anything is read, so a map without the resource ends up with no scripts rather
  // than those of the map before.
  level_scripts.clear();
  current_level_script = -1;
  end_screen_index = 99;
  end_screen_count = 1;
  XML_ElementParser* root = get_level_script_parser();

  ResourceBlock block;
  if (map_file_text_resource(level_script_map, LEVEL_SCRIPT_RESOURCE, block)) {
    level_script_data_block.set_source_name("[Map Script]");
    level_script_data_block.CurrentElement = root;
    level_script_data_block.Buffer = static_cast<const char*>(block.get_pointer());
    level_script_data_block.BufLen = block_length(block);
    level_script_data_block.parse();
  }
  // Released after parsing and not earlier, because the parser's buffer points into the block.
  block.unload();
}

void run_restore_level_scripts()
{
  // The restore script runs second, so its settings win over those of the default script.
  run_level_script(DEFAULT_SCRIPT);
  run_level_script(RESTORE_SCRIPT);
}

void run_level_script(int32 script_index)
{
  if (!make_current(script_index))
    return;
  // Each script that runs sets the order anew: a level's script without random_order turns off
  // what the default script turned on, while a level with no script leaves it.
  playlist_random_order = level_scripts[size_t(current_level_script)].random_order;

  // By place: a ZML block cannot add to the list, but the entry is looked up
  // afresh for each command all the same.
  const int32 at = current_level_script;
  for (size_t i = 0; i < level_scripts[size_t(at)].commands.size(); ++i) {
    const level_command command = level_scripts[size_t(at)].commands[i];
    ResourceBlock block;
    const bool has_data = command_resource(command, block);
    switch (command.type) {
    case _vhuultran_command:
      // Set on success and not cleared on failure, so text loaded by the default script still
      // counts when the level's own fails to load.
      if (has_data && load_script_text(static_cast<const char*>(block.get_pointer()), block.get_length()) == 1)
        script_text_loaded = true;
      break;
    case _music_command: {
      FileSpecifier song;
      // Songs are queued in command order; one whose file is not found is passed over and the
      // script goes on.
      if (locate_command_file(command, song))
        append_to_level_playlist(song);
      break;
    }
    case _zml_command:
      if (has_data) {
        char source_name[64];
        // Names the block for the parser, as in "[Map Rsrc 200 for Level -2]" for a command of the
        // default script.
        snprintf(source_name, sizeof(source_name), "[Map Rsrc %hd for Level %d]", command.resource_id,
                 int(script_index));
        level_script_data_block.set_source_name(source_name);
        // The block is read with the configuration tree, not the level-script tree, so its
        // elements change settings and not the list of scripts.
        level_script_data_block.CurrentElement = get_configuration_tree_root();
        level_script_data_block.Buffer = static_cast<const char*>(block.get_pointer());
        level_script_data_block.BufLen = block_length(block);
        level_script_data_block.parse();
      }
      break;
    default:
      break;
    }
    block.unload();
  }
}

void start_level_scripts(int16 level_index)
{
  script_text_loaded = false;
  services().fade_out_music(500);
  // Emptied before the scripts run, as their music commands append to it.
  empty_level_playlist();
  if (skip_next_config_reset) {
    skip_next_config_reset = false;
  } else {
    services().reset_configuration_values();
    services().load_zml_scripts();
  }
  // The default script goes first, so its songs come ahead of the level's and the level's settings
  // have the last word.
  run_level_script(DEFAULT_SCRIPT);
  run_level_script(level_index);
  // Draws the seed from the clock and puts the next song back to the first, after run_level_script
  // has queued the songs.
  reseed_level_playlist();
  // A level without a script command runs no script.
  if (!script_text_loaded)
    load_script_text(nullptr, 0);
  // Last, because the playlist has to be filled and seeded before music starts.
  services().start_level_music();
}

void select_level_movie(int16 level)
{
  level_movie_found = false;
  level_movie_size = -1.0f;
  // The default script is searched first so that a movie of the level replaces it.
  find_level_movie(DEFAULT_SCRIPT);
  find_level_movie(level);
}

void select_end_movie()
{
  level_movie_found = false;
  level_movie_size = -1.0f;
  find_level_movie(DEFAULT_SCRIPT);
  find_level_movie(END_SCRIPT);
}

bool get_level_movie(FileSpecifier& movie, float* size)
{
  if (!level_movie_found)
    return false;
  movie = level_movie_file;
  // The caller's size is left untouched when the movie has none, so it should hold a default
  // beforehand.
  if (size && level_movie_size >= 0.0f)
    *size = level_movie_size;
  return true;
}

void select_end_screens(int16* first_picture, int16* count)
{
  *first_picture = end_screen_index;
  *count = end_screen_count;
}

// ---- The playlist ----

bool next_song_in_playlist(FileSpecifier& song)
{
  const uint32 songs = uint32(level_playlist.size());
  if (songs == 0)
    return false;
  // A single song is returned without drawing a random value or moving the index.
  if (songs == 1) {
    song = level_playlist[0];
    return true;
  }
  if (playlist_random_order)
    playlist_index = int32(playlist_generator.next() % songs);
  const int32 i = playlist_index;
  // With three songs the index goes 1, 2, 3; at 3 it is past the end, so the first song is given
  // again and the index becomes 1. In random order the index is drawn before this, so a later
  // change to queue order goes on after the last song drawn.
  const bool in_list = i >= 0 && uint32(i) < songs;
  playlist_index = in_list ? i + 1 : 1;
  song = level_playlist[in_list ? size_t(i) : 0];
  return true;
}

void append_to_level_playlist(const FileSpecifier& song) { level_playlist.push_back(song); }

void empty_level_playlist()
{
  // The order setting and the generator's state are left as they are.
  level_playlist.clear();
  playlist_index = 0;
}

void reseed_level_playlist() { seed_from(system_ticks_ms()); }

void set_playlist_random_order(bool random_order) { playlist_random_order = random_order; }

// Draws from the same state as the random song order, so a call here changes which songs follow.
uint32 next_playlist_random() { return playlist_generator.next(); }

void seed_playlist_generator(uint32 ms)
{
  // Going back to the fixed state first makes the sequence depend on ms alone, unlike
  // reseed_level_playlist, which builds on the current state.
  playlist_generator = program_start_generator();
  seed_from(ms);
}
