// The save command and the saved-game file choice.
#include "find_files.h"

#include <cstdio>

#include "csalerts.h"
#include "csstrings.h"

namespace {

// String set 131, entry 0: "Save game as:".
const int16 PROMPT_STRINGS_SET = 131;
const int16 SAVE_GAME_PROMPT = 0;

saved_game_services services = {};

// Both entry points fetch the table through here, so a table lacking one of its six calls is
// caught before the game is paused, not halfway through a save.
const saved_game_services& installed_services()
{
  vassert(services.pause_game && services.resume_game && services.hide_mouse_cursor && services.choose_save_slot &&
          services.choose_saved_game_slot && services.write_saved_game);
  return services;
}

} // namespace

void set_saved_game_services(const saved_game_services& installed) { services = installed; }

// True only when a slot was chosen and the write succeeded; backing out of the choice gives false,
// the same as a failed write. Nothing between the pause and the resume returns early, so the game
// runs on again in either case.
bool save_game_command() {
  const saved_game_services& game = installed_services();
  fputs("save_game\n", stdout);
  game.pause_game();

  char prompt[SHARED_TEXT_BUFFER_SIZE];
  get_cstring_copy(prompt, PROMPT_STRINGS_SET, SAVE_GAME_PROMPT);
  FileSpecifier file;
  bool saved = false;
  if (game.choose_save_slot(file, _file_type_saved_game, prompt, ""))
    saved = game.write_saved_game(file);

  game.hide_mouse_cursor();
  game.resume_game();
  return saved;
}

bool choose_saved_game_file(FileSpecifier& file) {
  return installed_services().choose_saved_game_slot(file, _file_type_saved_game, nullptr);
}

void finish_saved_game_file(FileSpecifier&) {}
