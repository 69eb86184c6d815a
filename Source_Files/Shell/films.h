// Films: recording the players' action flags and replaying them.
#ifndef CORVANE_FILMS_H
#define CORVANE_FILMS_H

// Once after every world tick: writes or reads one chunk of flags per player
// when the film queues call for it.
void service_film_queues();
// Empties the eight film queues.
void reset_recording_queues();
// Stops the film being recorded; nothing when none is.
void finish_film();
// Starts the film being recorded over from its header; nothing when none is.
void rewind_film_recording();

// Declared ahead of its module.
#include "cstypes.h"
class FileSpecifier;
struct player_start_data;
struct game_setup_data;
void set_recording_header_data(int16 players, int16 level, uint32 map_checksum, int16 version,
                               const player_start_data* starts, const game_setup_data* setup);
bool start_recording();
bool choose_film_to_replay(bool prompt, FileSpecifier& film);
bool setup_for_replay_from_file(FileSpecifier& film);
void get_recording_header_data(int16* players, int16* level, uint32* map_checksum, int16* version,
                               player_start_data* starts, game_setup_data* setup);
void stop_replay();
bool has_recording_file();
void save_film_as();
bool find_demo_film();

#endif
