// The named save: saving the running game without asking for a file, as the
// pattern buffers do.
#ifndef CORVANE_PREPROCESS_MAP_SHARED_H
#define CORVANE_PREPROCESS_MAP_SHARED_H

// Saves into a new file named after the level, in the directory of the last
// saved game; with overwrite_recent into the last file saved to or loaded,
// unless that is still the default "Untitled Game".  Says on the screen what
// it did.  False when the game could not be saved.
bool save_game_named(bool overwrite_recent);

#endif
