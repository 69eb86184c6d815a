// Films: recording the players' action flags and replaying them.
#ifndef CORVANE_FILMS_H
#define CORVANE_FILMS_H

#include <cstddef>

#include "cstypes.h"
#include "game_wad.h"
#include "map.h"
#include "player.h"

class FileSpecifier;

// One player's film queue: words waiting to be written to the film, or read
// from it and waiting for the game. Empty when the indexes are equal, so at
// most MAXIMUM_QUEUE_SIZE - 1 words wait.
const int MAXIMUM_QUEUE_SIZE = 512;
struct recording_queue {
  int16 read_index;
  int16 write_index;
  uint32* buffer;
};

// Words a full block holds, and the count of the end pair.
const int RECORD_CHUNK_SIZE = 256;
const int16 END_OF_RECORDING_INDICATOR = RECORD_CHUNK_SIZE + 1;
// One pair of a block: a count, then the word.
const size_t SIZEOF_film_pair = 6;

// The film file's header, first in the file.
struct recording_header {
  int32 length; // of the whole file
  int16 num_players;
  int16 level_number;
  uint32 map_checksum;
  int16 version;
  player_start_data starts[MAXIMUM_NUMBER_OF_PLAYERS];
  game_setup_data game_information;
};
const size_t SIZEOF_recording_header = 352;
const size_t SIZEOF_player_start_data = 40;

const uint8* unpack_recording_header(const uint8* stream, recording_header* objects, size_t count);
uint8* pack_recording_header(uint8* stream, const recording_header* objects, size_t count);

// What is wrong with a header read from a film file of file_size bytes, or
// nullptr when it can be replayed as far as its fields go.
const char* recording_header_fault(const recording_header& header, int32 file_size);

// The film file in the local data directory ("Corvane Recording").
void get_default_film_file(FileSpecifier& file);

void set_recording_header_data(int16 number_of_players, int16 level_number, uint32 map_checksum, int16 version,
                               const player_start_data* starts, const game_setup_data* setup);
void get_recording_header_data(int16* number_of_players, int16* level_number, uint32* map_checksum,
                               int16* version, player_start_data* starts, game_setup_data* setup);
// Begins the film; false when its file could not be made (the game runs
// unrecorded).
bool start_recording();
// Once after every world tick: writes or reads one chunk of flags per player
// when the film queues call for it.
void service_film_queues();
// Empties the eight film queues, unless a film is recorded or replayed: its
// words still to be written, or read and not yet played, belong to the film
// across a level change.  Called before the game's own queues are emptied:
// the words the game drops unplayed are taken out of a film being recorded
// and handed again to the game by a film being replayed.
void reset_recording_queues();
// Stops the film being recorded; nothing when none is.
void finish_film();
// Starts the film being recorded over from its header; nothing when none is.
void rewind_film_recording();

// The film to replay: picked from the recordings (prompt), else the film file
// when it exists.
bool choose_film_to_replay(bool prompt, FileSpecifier& file);
// Opens the film for replaying; false, with the alert shown, when it cannot
// be replayed.
bool setup_for_replay_from_file(FileSpecifier& file);
void stop_replay();
bool has_recording_file();
void save_film_as();
bool find_demo_film();

// The film state as the input task sees it.
bool film_is_valid();
bool film_is_recording();
bool film_is_replaying();
bool film_read_last_chunk();
int16 get_replay_speed();
void set_replay_speed(int16 speed);
// Whether the film being recorded (or last recorded) was cut short because a
// queue was full.
bool film_was_cut_short();
// A queue is full: the film ends here, with what it holds.
void cut_film_short();

recording_queue* get_player_recording_queue(int16 player_index);
int16 get_recording_queue_size(int16 player_index);

// Start-up: the eight queues; the film state cleared.
void allocate_recording_queues();

#endif
