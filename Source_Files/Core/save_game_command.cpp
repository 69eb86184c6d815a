// The save command and the saved-game file choice.
#include "find_files.h"

#include <cstdio>

#include "csstrings.h"
#include "saved_game_services.h"
#include "shell_services.h"

namespace {

// String set 131, entry 0: "Save game as:".
const int16 PROMPT_STRINGS_SET = 131;
const int16 SAVE_GAME_PROMPT = 0;

} // namespace

bool save_game_command() {
  fputs("save_game\n", stdout);
  pause_game();

  char prompt[SHARED_TEXT_BUFFER_SIZE];
  get_cstring_copy(prompt, PROMPT_STRINGS_SET, SAVE_GAME_PROMPT);
  FileSpecifier file;
  bool saved = false;
  if (choose_save_slot(file, _file_type_saved_game, prompt, ""))
    saved = write_saved_game(file);

  hide_mouse_cursor();
  resume_game();
  return saved;
}

bool choose_saved_game_file(FileSpecifier& file) {
  return choose_saved_game_slot(file, _file_type_saved_game, nullptr);
}

void finish_saved_game_file(FileSpecifier&) {}
