// Films: the start of a game and every player's action flags, written in
// run-length blocks while the game is played and fed back to replay it.
#include "films.h"

#include <cstdlib>
#include <cstring>

#include "ActionQueues.h"
#include "FileHandler.h"
#include "Logging.h"
#include "Packing.h"
#include "csalerts.h"
#include "csstrings.h"
#include "gp2x_menus.h"
#include "map_constructors.h"
#include "stored_record.h"

// ---- The stored header ----

constexpr stored_field player_start_data_fields[] = {
    STORED_INTEGER(player_start_data, team),
    STORED_INTEGER(player_start_data, identifier),
    STORED_INTEGER(player_start_data, color),
    // Moved whole: a name without its terminator is refused, not cut.
    STORED_CHARACTERS(player_start_data, name),
};
STORED_LAYOUT(player_start_data);

constexpr stored_field recording_header_fields[] = {
    STORED_INTEGER(recording_header, length),
    STORED_INTEGER(recording_header, num_players),
    STORED_INTEGER(recording_header, level_number),
    STORED_INTEGER(recording_header, map_checksum),
    STORED_INTEGER(recording_header, version),
    STORED_RECORD(recording_header, starts, player_start_data),
    STORED_RECORD(recording_header, game_information, game_setup_data),
};
STORED_LAYOUT(recording_header);

STORED_FORM_ROUTINES(recording_header, vassert)

const char* recording_header_fault(const recording_header& header, int32 file_size)
{
  // Checked first because num_players bounds the loop over starts below and, during the replay,
  // the loops over the queues.
  if (header.num_players < 1 || header.num_players > MAXIMUM_NUMBER_OF_PLAYERS)
    return "its number of players is not 1 to 8";
  // The cast keeps the comparison signed; against an unsigned size a negative length would turn
  // into a huge one and pass.
  if (header.length < int32(SIZEOF_recording_header))
    return "its length is shorter than its header";
  if (header.length > file_size)
    return "its length is past the end of its file";
  if (header.level_number < 0)
    return "its level number is negative";
  // The network game's rules know the eight game types only.
  if (header.game_information.game_type < 0 || header.game_information.game_type > 7)
    return "its game type is not 0 to 7";
  // Looks at the slots in use only; the names in the remaining slots may hold anything.
  for (int16 i = 0; i < header.num_players; ++i) {
    if (!std::memchr(header.starts[i].name, 0, sizeof header.starts[i].name))
      return "a player's name has no terminator";
  }
  return nullptr;
}

// ---- The film state ----

namespace {

// Holds 100 pairs of 6 bytes, but a refill may end inside a pair; read_from_cache carries the
// remainder over.
const int32 DISK_CACHE_SIZE = 600;
// Room for the worst block: 256 runs of one word each, or 255 such runs and the end pair.
const size_t CHUNK_BUFFER_SIZE = RECORD_CHUNK_SIZE * SIZEOF_film_pair;
// Free space a block pass needs, per player.
const uint32 FREE_SPACE_PER_PLAYER = 2048;

// The alert of a film that cannot be read.
const char* const BROKEN_FILM_TEXT = "This film is damaged and cannot be replayed.";

// The one film of the program, recorded or replayed. The two game_is_being flags choose what the
// queue functions do, and valid guards against setting up a film while another is in use.
struct replay_private_data {
  bool valid;
  // While recording, its length grows with each block written; while replaying, its length is
  // where the film's data end.
  recording_header header;
  int16 replay_speed;
  bool game_is_being_replayed;
  bool game_is_being_recorded;
  bool have_read_last_chunk;
  // Outlives the film: cut_film_short sets it and the next start_recording clears it.
  bool cut_short;
  // Null until allocate_recording_queues has run; get_player_recording_queue asserts on it.
  recording_queue* recording_queues;

  // Held only during a replay: allocated once the header and map are accepted, freed by
  // stop_replay.
  uint8* fsread_buffer;
  int32 cache_start;   // first unread byte in the cache
  int32 bytes_in_cache;
  // Counts the header too, so that it can be compared with header.length.
  int32 file_position; // bytes read from the file so far

  FileSpecifier film_file;
  FileStream film_stream;
  // Allocated by the first block written, then kept for all later ones.
  uint8* chunk_buffer;
};

replay_private_data replay;
uint32 queue_buffers[MAXIMUM_NUMBER_OF_PLAYERS][MAXIMUM_QUEUE_SIZE];
// Ring buffers: equal indices mean empty, so a queue can hold at most MAXIMUM_QUEUE_SIZE - 1
// words.
recording_queue queues[MAXIMUM_NUMBER_OF_PLAYERS];

// Resets the bookkeeping only; the stream, the buffers and cut_short are left to their own owners.
void clear_replay_state()
{
  replay.valid = false;
  replay.header = recording_header();
  replay.replay_speed = 1;
  replay.game_is_being_replayed = false;
  replay.game_is_being_recorded = false;
  replay.have_read_last_chunk = false;
  replay.cache_start = replay.bytes_in_cache = replay.file_position = 0;
}

void empty_queues()
{
  for (recording_queue& q : queues)
    q.read_index = q.write_index = 0;
}

void check_player(int16 player_index)
{
  if (player_index < 0 || player_index >= MAXIMUM_NUMBER_OF_PLAYERS)
    assertion_failure(__FILE__, __LINE__, "player_index >= 0 && player_index < MAXIMUM_NUMBER_OF_PLAYERS");
}

uint8* chunk_buffer()
{
  if (!replay.chunk_buffer) {
    replay.chunk_buffer = static_cast<uint8*>(std::malloc(CHUNK_BUFFER_SIZE));
    if (!replay.chunk_buffer)
      show_string_set_alert(fatalError, 128, 14, 0);
  }
  return replay.chunk_buffer;
}

// Writes at the stream's current position: the start of a new film, or position 0 after
// finish_film has moved back there.
bool write_header()
{
  uint8 bytes[SIZEOF_recording_header];
  pack_recording_header(bytes, &replay.header, 1);
  return replay.film_stream.write(int32(sizeof bytes), bytes);
}

// One block of the player's waiting words: a full one of 256, or his final
// one ending with the end pair.
bool write_block(int16 player_index)
{
  // Takes up to 256 words off the queue and packs them as pairs of a run length and a word. Three
  // waiting words A A B become (2, A), (1, B) and the end pair.
  recording_queue& q = queues[player_index];
  const int16 waiting = get_recording_queue_size(player_index);
  const int16 n = waiting < RECORD_CHUNK_SIZE ? waiting : int16(RECORD_CHUNK_SIZE);
  uint8* buffer = chunk_buffer();
  uint8* p = buffer;
  int16 i = 0;
  while (i < n) {
    const uint32 word = q.buffer[q.read_index];
    int16 run = 0;
    // The limit on i keeps a run inside its block; equal words beyond the 256th start a new run in
    // the next one.
    while (i < n && q.buffer[q.read_index] == word) {
      q.read_index = int16((q.read_index + 1) % MAXIMUM_QUEUE_SIZE);
      ++run;
      ++i;
    }
    pack_be_int16(p, run);
    pack_be_uint32(p, word);
  }
  // A block of exactly 256 words carries no end pair, since the reader stops by counting. An empty
  // queue yields the end pair alone.
  if (n < RECORD_CHUNK_SIZE) {
    pack_be_int16(p, END_OF_RECORDING_INDICATOR);
    pack_be_uint32(p, 0);
  }
  // The packing calls advance p, so its distance from the buffer's start is the block's size.
  const int32 size = int32(p - buffer);
  if (!replay.film_stream.write(size, buffer)) {
    logError("the film could not be written (error %d)", int(replay.film_stream.get_error()));
    return false;
  }
  // Only bytes that were written count, which keeps the header's length equal to the file's;
  // finish_film compares the two.
  replay.header.length += size;
  return true;
}

bool every_queue_holds_a_block()
{
  // With no players the loop below would find nothing short and answer true, and finish_film would
  // then write passes forever.
  if (replay.header.num_players < 1)
    return false;
  for (int16 p = 0; p < replay.header.num_players; ++p)
    if (get_recording_queue_size(p) < RECORD_CHUNK_SIZE)
      return false;
  return true;
}

// ---- Reading ----

// k bytes (2 or 4) from the cache; false when the film's data ended first.
bool read_from_cache(uint8* out, int32 k)
{
  // Refills when fewer than k bytes are unread. With 2 left and 4 wanted, the 2 move to the front
  // and up to 598 more are read behind them.
  if (replay.bytes_in_cache < k) {
    std::memmove(replay.fsread_buffer, replay.fsread_buffer + replay.cache_start, size_t(replay.bytes_in_cache));
    replay.cache_start = 0;
    int32 wanted = DISK_CACHE_SIZE - replay.bytes_in_cache;
    // Bounded by the length in the header, so bytes that follow the film's data in the file are
    // not read.
    const int32 left = replay.header.length - replay.file_position;
    if (wanted > left)
      wanted = left;
    if (wanted > 0) {
      if (!replay.film_stream.read(wanted, replay.fsread_buffer + replay.bytes_in_cache)) {
        // The file changed under the replay: its data end here.
        replay.file_position = replay.header.length;
        wanted = 0;
      }
      replay.file_position += wanted;
      replay.bytes_in_cache += wanted;
    }
    if (replay.bytes_in_cache < k)
      return false;
  }
  std::memcpy(out, replay.fsread_buffer + replay.cache_start, size_t(k));
  replay.cache_start += k;
  replay.bytes_in_cache -= k;
  return true;
}

// Stops further reading but leaves the film open; words already queued can still be played.
void end_broken_film(const char* what, int num_flags, int count)
{
  logError("the film is broken: %s (num_flags = %d, count = %d)", what, num_flags, count);
  replay.have_read_last_chunk = true;
}

// Undoes write_block: expands pairs into the player's queue until 256 words are in or the film's
// data end. Blocks carry no player number, so the calls must follow the order of writing.
void read_block(int16 player_index)
{
  recording_queue& q = queues[player_index];
  int num_flags = 0;
  while (num_flags < RECORD_CHUNK_SIZE && !replay.have_read_last_chunk) {
    uint8 bytes[SIZEOF_film_pair];
    // Data that stop between pairs or inside one end the reading just as the end pair does.
    if (!read_from_cache(bytes, 2) || !read_from_cache(bytes + 2, 4)) {
      replay.have_read_last_chunk = true;
      break;
    }
    const uint8* s = bytes;
    int16 count;
    uint32 word;
    unpack_be_int16(s, count);
    unpack_be_uint32(s, word);
    // Tested before the range checks, because this count is a marker and not a run length.
    if (count == END_OF_RECORDING_INDICATOR) {
      replay.have_read_last_chunk = true;
      break;
    }
    // A zero count would add nothing, and a negative one would lower num_flags and let the block
    // run past 256 words.
    if (count <= 0) {
      end_broken_film("a pair without words", num_flags, count);
      break;
    }
    // After 200 words a run of 56 just fills the block; one of 57 is refused before any of it is
    // queued.
    if (num_flags + count > RECORD_CHUNK_SIZE) {
      end_broken_film("a pair past the end of its block", num_flags, count);
      break;
    }
    for (int16 i = 0; i < count; ++i) {
      q.buffer[q.write_index] = word;
      q.write_index = int16((q.write_index + 1) % MAXIMUM_QUEUE_SIZE);
    }
    num_flags += count;
  }
}

// Ends a replay being set up: the film closed, the state idle.
void refuse_replay()
{
  // Both refusals come before the read cache is allocated; free accepts the null pointer.
  replay.film_stream.close();
  std::free(replay.fsread_buffer);
  replay.fsread_buffer = nullptr;
  replay.valid = false;
  replay.game_is_being_replayed = false;
}

} // namespace

// ---- Queues ----

void allocate_recording_queues()
{
  // Must run before any other queue function. It closes a film left open, resets the state and
  // ties each queue to its fixed buffer.
  if (replay.film_stream.is_open())
    replay.film_stream.close();
  clear_replay_state();
  for (int p = 0; p < MAXIMUM_NUMBER_OF_PLAYERS; ++p)
    queues[p] = recording_queue{0, 0, queue_buffers[p]};
  replay.recording_queues = queues;
}

recording_queue* get_player_recording_queue(int16 player_index)
{
  if (!replay.recording_queues)
    assertion_failure(__FILE__, __LINE__, "replay.recording_queues");
  check_player(player_index);
  return &replay.recording_queues[player_index];
}

int16 get_recording_queue_size(int16 player_index)
{
  const recording_queue* q = get_player_recording_queue(player_index);
  // Adding the size keeps the difference positive once the write index has wrapped: write 2 and
  // read MAXIMUM_QUEUE_SIZE - 3 give 5 words.
  return int16((q->write_index - q->read_index + MAXIMUM_QUEUE_SIZE) % MAXIMUM_QUEUE_SIZE);
}

void reset_recording_queues()
{
  // Without a film nothing has to match the game's own queues, so the words are simply forgotten.
  if (!replay.game_is_being_recorded && !replay.game_is_being_replayed) {
    empty_queues();
    return;
  }
  // The game is about to drop the words it was given and has not played (a
  // level change in the middle of them): a film being recorded keeps none of
  // them, and a film being replayed hands them to the game again, so that
  // the film holds, and replays, exactly the words played.
  ActionQueues* given = real_action_queues();
  for (int16 p = 0; p < replay.header.num_players; ++p) {
    recording_queue& q = queues[p];
    // A player whose words nobody gives (a zombie) reads as a full queue.
    const unsigned int available = given->count_available(p);
    if (available == 0 || available >= given->queue_size())
      continue;
    const int32 dropped = int32(available);
    const int32 waiting = get_recording_queue_size(p);
    if (replay.game_is_being_recorded) {
      // The unplayed words are the newest, so the write index steps back over them: 40 waiting and
      // 10 dropped leave 30. If more are dropped than wait here, some are already in the file.
      if (dropped <= waiting)
        q.write_index = int16((q.write_index - dropped + MAXIMUM_QUEUE_SIZE) % MAXIMUM_QUEUE_SIZE);
      else
        logError("the film holds %d words of player %d that the game did not play", int(dropped - waiting), int(p));
    } else if (waiting + dropped < MAXIMUM_QUEUE_SIZE) {
      // Stepping the read index back brings words already handed out into the queue again. The
      // test above requires the sum to stay below the ring's size, as a full ring would look
      // empty.
      q.read_index = int16((q.read_index - dropped + MAXIMUM_QUEUE_SIZE) % MAXIMUM_QUEUE_SIZE);
    } else {
      logError("%d replayed words of player %d are lost", int(dropped), int(p));
    }
  }
}

// ---- State queries ----

bool film_is_valid() { return replay.valid; }
bool film_is_recording() { return replay.game_is_being_recorded; }
bool film_is_replaying() { return replay.game_is_being_replayed; }
// Also true after a broken or shortened film. Words may still wait in the queues then, so it does
// not by itself mean that the replay is over.
bool film_read_last_chunk() { return replay.have_read_last_chunk; }
int16 get_replay_speed() { return replay.replay_speed; }
// Holds the speed within -5 to 5; a request for 9 is stored as 5.
void set_replay_speed(int16 speed)
{
  if (speed < -5)
    speed = -5;
  if (speed > 5)
    speed = 5;
  replay.replay_speed = speed;
}
bool film_was_cut_short() { return replay.cut_short; }

// Keeps what was recorded so far as a finished film. A second call does nothing, since finish_film
// ends the recording.
void cut_film_short()
{
  if (!replay.game_is_being_recorded)
    return;
  replay.cut_short = true;
  finish_film();
}

// ---- Recording ----

void get_default_film_file(FileSpecifier& file)
{
  char name[256];
  file.set_to_local_data_dir();
  file.append_part(get_cstring_copy(name, 129, 8));
}

// Has to come before start_recording, which writes this header to the file and after which the
// assertion here fails.
void set_recording_header_data(int16 number_of_players, int16 level_number, uint32 map_checksum, int16 version,
                               const player_start_data* starts, const game_setup_data* setup)
{
  if (replay.valid)
    assertion_failure(__FILE__, __LINE__, "!replay.valid");
  if (number_of_players < 1 || number_of_players > MAXIMUM_NUMBER_OF_PLAYERS)
    assertion_failure(__FILE__, __LINE__, "number_of_players >= 1 && number_of_players <= MAXIMUM_NUMBER_OF_PLAYERS");
  replay.header = recording_header();
  // The length starts at the header alone; write_block adds each block to it.
  replay.header.length = int32(SIZEOF_recording_header);
  replay.header.num_players = number_of_players;
  replay.header.level_number = level_number;
  replay.header.map_checksum = map_checksum;
  replay.header.version = version;
  for (int16 i = 0; i < number_of_players; ++i) {
    replay.header.starts[i] = starts[i];
    // recording_header_fault refuses a film with an unterminated name, so the terminator is forced
    // here.
    replay.header.starts[i].name[PLAYER_START_NAME_SIZE - 1] = 0;
  }
  replay.header.game_information = *setup;
}

// Null pointers are skipped. The starts array must have room for the header's whole array, not
// just for the players in the game.
void get_recording_header_data(int16* number_of_players, int16* level_number, uint32* map_checksum,
                               int16* version, player_start_data* starts, game_setup_data* setup)
{
  if (!replay.valid)
    assertion_failure(__FILE__, __LINE__, "replay.valid");
  if (number_of_players)
    *number_of_players = replay.header.num_players;
  if (level_number)
    *level_number = replay.header.level_number;
  if (map_checksum)
    *map_checksum = replay.header.map_checksum;
  if (version)
    *version = replay.header.version;
  if (starts)
    std::memcpy(starts, replay.header.starts, sizeof replay.header.starts);
  if (setup)
    *setup = replay.header.game_information;
}

bool start_recording()
{
  if (replay.valid)
    assertion_failure(__FILE__, __LINE__, "!replay.valid");
  replay.valid = true;
  replay.cut_short = false;
  empty_queues();
  get_default_film_file(replay.film_file);
  // There is one default film, so each recording replaces the last; save_film_as is what keeps a
  // copy.
  if (replay.film_file.exists())
    replay.film_file.remove();
  if (!replay.film_file.create(_file_type_film) || !replay.film_file.open_file(replay.film_stream, true))
    return false;
  replay.game_is_being_recorded = true;
  return write_header();
}

void service_film_queues()
{
  if (replay.game_is_being_recorded) {
    // A pass writes one block for each player in turn, so it waits until the slowest queue has 256
    // words.
    if (!every_queue_holds_a_block())
      return;
    uint32 free_space = 0;
    // Two players need more than 4096 bytes free. A block takes at most 1536 bytes, so the margin
    // covers the pass; otherwise the words stay queued for a later call.
    if (!replay.film_file.get_free_space(free_space) ||
        free_space <= FREE_SPACE_PER_PLAYER * uint32(replay.header.num_players))
      return;
    for (int16 p = 0; p < replay.header.num_players; ++p)
      write_block(p);
  } else if (replay.game_is_being_replayed) {
    // One queue that still holds a full block delays the reading for all, as blocks lie in player
    // order. A pass therefore leaves at most 255 + 256 = 511 words in a queue.
    for (int16 p = 0; p < replay.header.num_players; ++p)
      if (get_recording_queue_size(p) >= RECORD_CHUNK_SIZE)
        return;
    for (int16 p = 0; p < replay.header.num_players; ++p)
      read_block(p);
  }
}

void finish_film()
{
  if (replay.game_is_being_recorded) {
    // Whole passes first, so that no waiting word is lost, then the final
    // blocks.
    while (every_queue_holds_a_block())
      for (int16 p = 0; p < replay.header.num_players; ++p)
        write_block(p);
    for (int16 p = 0; p < replay.header.num_players; ++p)
      write_block(p);
    replay.game_is_being_recorded = false;
    int32 length = 0;
    // The header written at the start gave only its own size as the length, so it is overwritten
    // now that the total is known. Until then the file does not describe its blocks.
    if (!replay.film_stream.set_position(0) || !write_header())
      logError("the film's header could not be rewritten (error %d)", int(replay.film_stream.get_error()));
    else if (!replay.film_stream.get_length(length) || length != replay.header.length)
      logError("the film holds %d bytes, its header says %d", int(length), int(replay.header.length));
    if (!replay.film_stream.close())
      logError("the film could not be closed (error %d)", int(replay.film_stream.get_error()));
  }
  replay.valid = false;
}

void rewind_film_recording()
{
  if (!replay.game_is_being_recorded)
    return;
  // The file is open for writing only: the header comes from memory.
  replay.film_stream.close();
  replay.film_file.remove();
  // The earlier blocks went with the deleted file; the rest of the header still describes the game
  // being started over.
  replay.header.length = int32(SIZEOF_recording_header);
  empty_queues();
  if (!replay.film_file.create(_file_type_film) || !replay.film_file.open_file(replay.film_stream, true) ||
      !write_header()) {
    logError("the film could not be started over (error %d)", int(replay.film_file.get_error()));
    replay.film_stream.close();
    // Later passes then do nothing, and the game goes on without a film.
    replay.game_is_being_recorded = false;
  }
}

// ---- Replaying ----

bool choose_film_to_replay(bool prompt, FileSpecifier& file)
{
  if (prompt)
    return choose_saved_game_slot(file, _file_type_film, nullptr);
  get_default_film_file(file);
  return file.exists_as_file();
}

bool setup_for_replay_from_file(FileSpecifier& file)
{
  if (replay.valid)
    assertion_failure(__FILE__, __LINE__, "!replay.valid");
  FileSpecifier film = file;
  if (!film.open_file(replay.film_stream, false))
    return false;
  replay.film_file = film;
  replay.valid = true;
  replay.game_is_being_replayed = true;
  replay.have_read_last_chunk = false;

  uint8 bytes[SIZEOF_recording_header];
  int32 file_size = 0;
  const char* fault = nullptr;
  // The size is checked before the read, so a file too short for a header is reported as such.
  if (!replay.film_stream.get_length(file_size) || file_size < int32(SIZEOF_recording_header) ||
      !replay.film_stream.read(int32(sizeof bytes), bytes)) {
    fault = "it is shorter than a film's header";
  } else {
    unpack_recording_header(bytes, &replay.header, 1);
    fault = recording_header_fault(replay.header, file_size);
  }
  // Nothing from the header is used before this point; its player count and length steer all later
  // reading.
  if (fault) {
    logError("the film \"%s\" cannot be replayed: %s", film.get_path(), fault);
    refuse_replay();
    show_alert_dialog(BROKEN_FILM_TEXT, infoError);
    return false;
  }

  if (!select_map_by_checksum(replay.header.map_checksum)) {
    refuse_replay();
    show_string_set_alert(infoError, 128, 30, 0);
    return false;
  }

  replay.fsread_buffer = static_cast<uint8*>(std::malloc(DISK_CACHE_SIZE));
  if (!replay.fsread_buffer)
    assertion_failure(__FILE__, __LINE__, "replay.fsread_buffer");
  replay.replay_speed = 1;
  replay.cache_start = replay.bytes_in_cache = 0;
  // The header has been read already and counts towards header.length.
  replay.file_position = int32(SIZEOF_recording_header);
  empty_queues();
  return true;
}

// Asserts on valid, so it must not follow a refused setup, which has already cleared it.
void stop_replay()
{
  if (!replay.valid)
    assertion_failure(__FILE__, __LINE__, "replay.valid");
  if (replay.game_is_being_replayed) {
    replay.game_is_being_replayed = false;
    replay.film_stream.close();
    std::free(replay.fsread_buffer);
    replay.fsread_buffer = nullptr;
  }
  replay.valid = false;
}

bool has_recording_file()
{
  FileSpecifier file;
  get_default_film_file(file);
  return file.exists_as_file();
}

void save_film_as()
{
  FileSpecifier film;
  get_default_film_file(film);
  if (!film.exists_as_file())
    return;
  char prompt[256], default_name[256];
  get_cstring_copy(prompt, 131, 1);
  get_cstring_copy(default_name, 129, 8);
  FileSpecifier target;
  // A dismissed dialog ends here with nothing copied; the default film stays in place either way.
  if (!choose_save_slot(target, _file_type_film, prompt, default_name))
    return;
  if (!target.copy_contents_from(film))
    show_string_set_alert(infoError, 128, 7, int(target.get_error()));
}

bool find_demo_film() { return false; }
