// The named save: saving the running game without asking for a file.
#ifndef CORVANE_PREPROCESS_MAP_SHARED_H
#define CORVANE_PREPROCESS_MAP_SHARED_H

// Saves into a file named after the level, or with overwrite_recent into the
// last file saved to; false when the game could not be saved.
bool save_game_named(bool overwrite_recent);

#endif
