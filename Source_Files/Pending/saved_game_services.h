// Stand-ins for the saved-game writer.
#ifndef CORVANE_PENDING_SAVED_GAME_SERVICES_H
#define CORVANE_PENDING_SAVED_GAME_SERVICES_H

class FileSpecifier;

bool write_saved_game(FileSpecifier& target);

#endif
